// Drag and drop between two copies of a small toolkit application on one Xvfb: the
// pointer moved by XTest, each copy told what to do on its standard input and
// waited for through its trace lines.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/product_tree.h"
#include "testsupport/x_input.h"
#include "testsupport/x_server.h"

namespace {
using clock_type = std::chrono::steady_clock;

// One copy of the application: its commands written to its standard input, its
// lines read with a bounded wait; killed by its pid at the end.
class Peer {
 public:
  Peer(const std::string &x) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      setenv("DND_X", x.c_str(), 1);
      execl(DND_PROG_BIN, DND_PROG_BIN, static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Peer() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  void say(const std::string &cmd) {
    const std::string line = cmd + "\n";
    ASSERT_EQ(write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The next line, "" when none came within the bound.
  std::string line() {
    const auto deadline = clock_type::now() + std::chrono::seconds(20);
    for (;;) {
      if (size_t eol = buf_.find('\n'); eol != std::string::npos) {
        std::string l = buf_.substr(0, eol);
        buf_.erase(0, eol + 1);
        seen_.push_back(l);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
      if (left.count() <= 0) return "";
      struct pollfd pf = {from_, POLLIN, 0};
      if (poll(&pf, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The first line that begins with the prefix (lines before it are kept in seen()).
  std::string wait_for(const std::string &prefix) {
    for (std::string l = line(); !l.empty() || !buf_.empty(); l = line())
      if (l.rfind(prefix, 0) == 0) return l;
    return "";
  }
  std::string ask(const std::string &cmd, const std::string &answer_prefix) {
    say(cmd);
    return wait_for(answer_prefix);
  }
  const std::vector<std::string> &seen() const { return seen_; }
  void forget() { seen_.clear(); }
  Window window = 0;

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
  std::vector<std::string> seen_;
};

class DragAndDrop : public ::testing::Test {
 protected:
  DragAndDrop() : server_(1024, 480) {}
  void SetUp() override {
    ASSERT_TRUE(server_.started());
    setenv("DISPLAY", server_.display_name().c_str(), 1);
    tree.write("gui/gui.prf", testsupport::read_file(OKU_GUI_DATA_DIR "/gui.prf"));
    tree.write("gui/gui.rsc", testsupport::read_file(OKU_GUI_DATA_DIR "/gui.rsc"));
    tree.write("gstest/gstest_gui.prf", testsupport::read_file(GSTEST_DATA_DIR "/gstest_gui.prf"));
    tree.write("gstest/gstest.rsc", testsupport::read_file(GSTEST_DATA_DIR "/gstest.rsc"));
    input = server_.connect();
    ASSERT_NE(input, nullptr);
    a = std::make_unique<Peer>("0");
    b = std::make_unique<Peer>("500");
    for (Peer *p : {a.get(), b.get()}) {
      const std::string w = p->wait_for("window=");
      ASSERT_FALSE(w.empty());
      p->window = static_cast<Window>(std::stoul(w.substr(7)));
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
    if (input) XCloseDisplay(input);
  }
  // The pointer over the peer's shell, and the peer has taken the crossing.
  void point_into(Peer &p) {
    xtest::move_into(input, p.window, 30, 30);
    EXPECT_EQ(p.ask("ping", "pong"), "pong");
  }
  // The drag property of a window: its type name and its bytes ("" and "" when absent).
  std::pair<std::string, std::string> property_of(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom prop = XInternAtom(input, "OKUMEN_DND_PROPRETY", False);
    if (XGetWindowProperty(input, w, prop, 0, 100000, False, AnyPropertyType, &type, &format, &items, &after, &data) !=
            Success ||
        type == 0) {
      if (data) XFree(data);
      return {"", ""};
    }
    char *name = XGetAtomName(input, type);
    std::pair<std::string, std::string> out{name, std::string(reinterpret_cast<char *>(data), items)};
    XFree(name);
    XFree(data);
    return out;
  }
  // The property once it is the one expected, or as it is after five seconds. A peer
  // that answers the test has flushed its requests, but the server may still serve
  // this connection first: a reader's deletion and the content it writes back are
  // two requests, and the test can fall between them.
  std::pair<std::string, std::string> property_becomes(Window w, const std::pair<std::string, std::string> &expected) {
    auto seen = property_of(w);
    for (int i = 0; i < 250 && seen != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      seen = property_of(w);
    }
    return seen;
  }
  static std::pair<std::string, std::string> content(const std::string &text) { return {"OKUMEN_DND_TYPE", text}; }
  static std::string letters(size_t n) {
    std::string text(n, 'a');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
  }

  xtest::XServer server_;
  testsupport::ProductTree tree;
  Display *input = nullptr;
  std::unique_ptr<Peer> a, b;
};

TEST_F(DragAndDrop, TheContentPublishedByOneIsReadByTheOtherAndThePublisherIsTold) {
  point_into(*a);
  EXPECT_EQ(a->ask("publish host 1 obj", "published="), "published=-1");
  EXPECT_EQ(property_becomes(a->window, content(std::string("host 1 obj\0", 11))), content(std::string("host 1 obj\0", 11)));
  // B reads with the pointer over A's shell.
  EXPECT_EQ(b->ask("read", "read="), "read=-1 len=10 text=host 1 obj");
  EXPECT_EQ(property_becomes(a->window, content(std::string("host 1 obj\0", 11))), content(std::string("host 1 obj\0", 11)));
  EXPECT_EQ(a->wait_for("notify"), "notify");
}

TEST_F(DragAndDrop, NothingIsFoundOverTheOwnWindowsNorOverTheRoot) {
  // Before any shell was entered there is no drag window to publish on.
  EXPECT_EQ(b->ask("publish early", "published="), "published=0");
  point_into(*b);
  EXPECT_EQ(b->ask("publish mine", "published="), "published=-1");
  EXPECT_EQ(b->ask("read", "read="), "read=0 len=0 text=");
  xtest::move_to(input, 420, 400);
  EXPECT_EQ(b->ask("read", "read="), "read=0 len=0 text=");
  EXPECT_EQ(property_becomes(b->window, content(std::string("mine\0", 5))), content(std::string("mine\0", 5)));
}

TEST_F(DragAndDrop, AContentBeyondTwentyThousandBytesArrivesCutAndThePublisherIsNotTold) {
  point_into(*a);
  EXPECT_EQ(a->ask("publish_size 25000", "published="), "published=-1");
  EXPECT_EQ(b->ask("read", "read="), "read=-1 len=20000 text=" + letters(64));
  // X deletes a property on read only when nothing of it remains: the text written
  // back replaces it, cut too, and no deletion reaches A.
  const auto cut = content(letters(20000) + std::string(1, '\0'));
  EXPECT_EQ(property_becomes(a->window, cut), cut);
  a->forget();
  EXPECT_EQ(a->ask("ping", "pong"), "pong");
  for (const std::string &l : a->seen()) EXPECT_NE(l, "notify");
}

TEST_F(DragAndDrop, APropertyOfAnotherTypeGivesNoContentAndIsLeftAsItWas) {
  // A's drag window is set (and published empty) before another client writes.
  point_into(*a);
  const Atom prop = XInternAtom(input, "OKUMEN_DND_PROPRETY", False);
  static const char foreign[] = "foreign";
  XChangeProperty(input, a->window, prop, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(foreign), sizeof foreign - 1);
  XSync(input, False);
  EXPECT_EQ(b->ask("read", "read="), "read=0 len=0 text=");
  const std::pair<std::string, std::string> foreign_left{"STRING", "foreign"};
  EXPECT_EQ(property_becomes(a->window, foreign_left), foreign_left);
}
}  // namespace
