// Line input with time-outs on a pipe the test writes to: whole lines, lines left
// for the next read, the two time-outs, the end of the input, a read refused while
// one runs, and a dialog opened by the handler while input keeps arriving.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "guikit/gio.h"
#include "guikit/tests/gui_world.h"

namespace {
using clock_type = std::chrono::steady_clock;

int plain_handler(gio_data *rec, int mode) { return giogetline(rec, mode); }

// What a timer of the helper object does when it fires.
std::function<void(int)> &on_timer() {
  static std::function<void(int)> f;
  return f;
}

class LineInput : public guitest::World {
 protected:
  int rd = -1, wr = -1;
  gui_object *helper = nullptr;
  char line[64] = "";

  void SetUp() override {
    World::SetUp();
    ASSERT_EQ(init_gio(), -1);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    rd = p[0];
    wr = p[1];
    helper = alloc_xobject(GUI_SLEEP, "helper", sizeof(gui_object));
    ASSERT_NE(helper, nullptr);
    helper->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short w, intptr_t) {
      if (n == GM_TIMER && on_timer()) on_timer()(w);
      return n == GM_TIMER ? -1 : 0;
    };
  }
  void TearDown() override {
    on_timer() = nullptr;
    close_writer();
    if (rd >= 0) close(rd);
    World::TearDown();
  }
  void close_writer() {
    if (wr >= 0) close(wr);
    wr = -1;
  }
  void put(const std::string &text) { ASSERT_EQ(write(wr, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  int get(int line_timeout = 0, int nochar_timeout = 5000) {
    return gioget(plain_handler, rd, line, sizeof line, line_timeout, nochar_timeout);
  }
};

TEST_F(LineInput, ALineComesBackWithoutItsCarriageReturnAndLineFeed) {
  put("abc\r\n");
  EXPECT_EQ(get(), 0);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(is_in_gioget, 0);
  EXPECT_EQ(gioget_fd(), -1);
  EXPECT_EQ(io_data.count, 0);
}

TEST_F(LineInput, TheSecondOfTwoLinesComesAtOnceAtTheNextRead) {
  put("first\nsecond\n");
  EXPECT_EQ(get(), 0);
  EXPECT_STREQ(line, "first");
  // Nothing more is written: a wait would end with the no-character time-out (2).
  EXPECT_EQ(get(0, 2000), 0);
  EXPECT_STREQ(line, "second");
}

TEST_F(LineInput, APartialLineAndSilenceEndWithTheLineTimeOut) {
  xlog_setlevel(40);
  put("part");
  const auto t0 = clock_type::now();
  EXPECT_EQ(get(150, 0), 1);
  EXPECT_GE(clock_type::now() - t0, std::chrono::milliseconds(150));
  EXPECT_STREQ(line, "part");
  EXPECT_NE(logged().find("<line_max_time> timer as reached"), std::string::npos);
}

TEST_F(LineInput, NoInputEndsWithTheNoCharacterTimeOut) {
  xlog_setlevel(40);
  const auto t0 = clock_type::now();
  EXPECT_EQ(get(0, 150), 2);
  EXPECT_GE(clock_type::now() - t0, std::chrono::milliseconds(150));
  EXPECT_STREQ(line, "");
  EXPECT_NE(logged().find("<no_char_max_time> timer as reached"), std::string::npos);
}

TEST_F(LineInput, WithoutTimeOutsTheReadWaitsForInputOrItsEnd) {
  // The toolkit runs meanwhile: a timer writes the line, another one ends the input.
  on_timer() = [this](int n) {
    if (n == 1) put("late\n");
    if (n == 2) close_writer();
  };
  add_timer(helper, 1, 200, 0);
  EXPECT_EQ(get(0, 0), 0);
  EXPECT_STREQ(line, "late");
  add_timer(helper, 2, 100, 0);
  EXPECT_EQ(get(0, 0), 19);
}

TEST_F(LineInput, ALineLongerThanTheLineNeverCompletesAndEndsWithTheLineTimeOut) {
  char small[8];
  put(std::string(20, 'x') + "\n");
  EXPECT_EQ(gioget(plain_handler, rd, small, sizeof small, 150, 0), 1);
  EXPECT_STREQ(small, "xxxxxxx");
}

TEST_F(LineInput, AClosedWriterEndsTheRead) {
  put("no end");
  close_writer();
  EXPECT_EQ(get(0, 0), 19);
  EXPECT_EQ(gioget_fd(), -1);
}

TEST_F(LineInput, AReadFromInsideAHandlerIsRefused) {
  static int inner = -1;
  static int inner_rd = -1;
  inner_rd = rd;
  put("x\n");
  const int got = gioget(
      [](gio_data *rec, int mode) {
        char other[8];
        if (inner < 0) inner = gioget(plain_handler, inner_rd, other, sizeof other, 0, 0);
        return giogetline(rec, mode);
      },
      rd, line, sizeof line, 0, 5000);
  EXPECT_EQ(got, 0);
  EXPECT_STREQ(line, "x");
  EXPECT_EQ(inner, 9);
  EXPECT_NE(logged().find("Already in gioget. Would like to perform for fd=" + std::to_string(rd)), std::string::npos);
}

TEST_F(LineInput, ClosingTheDescriptorDuringTheReadEndsItWithTheError) {
  on_timer() = [this](int) {
    close(rd);
    rd = -1;
  };
  const int fd = rd;
  add_timer(helper, 1, 100, 0);
  EXPECT_EQ(gioget(plain_handler, fd, line, sizeof line, 0, 0), EBADF + 10);
}

TEST_F(LineInput, FlushDropsWhatIsWaitingAndTheBuffer) {
  put("one\ntwo\nthree");
  EXPECT_EQ(get(), 0);
  EXPECT_GT(io_data.count, 0);
  put("more");
  EXPECT_EQ(gioflush(rd), 4);
  EXPECT_EQ(io_data.count, 0);
  EXPECT_EQ(io_data.capacity, GIO_BUFSIZE);
  put("fresh\n");
  EXPECT_EQ(get(), 0);
  EXPECT_STREQ(line, "fresh");
}

// The handler opens a dialog (a nested loop of its own, here bounded by a timer)
// while a writer keeps sending: the deeper waits fill the buffer, then leave the
// descriptor out of select instead of waking at every pass.
TEST_F(LineInput, ADialogOpenedByTheHandlerDoesNotMakeTheLoopSpin) {
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(rd);
    const std::string block(4096, 'y');
    for (int i = 0; i < 100; ++i)
      if (write(wr, block.data(), block.size()) < 0) break;
    _exit(0);
  }
  close_writer();
  static gui_object *dialog_root = nullptr;
  dialog_root = root;
  static bool dialog_done = false;
  static int waits = 0;  // the dialog's waits that returned
  dialog_done = false;
  waits = 0;
  on_timer() = [](int) { dialog_done = true; };
  const int got = gioget(
      [](gio_data *rec, int mode) {
        static bool opened = false;
        if (!opened) {
          opened = true;
          add_timer(name_to_object("helper", 0), 1, 1500, 0);
          while (!dialog_done) {
            struct timeval now;
            gettimeofday(&now, nullptr);
            dispatch_all_gui_msg(dialog_root, &now);
            if (dialog_done) break;
            wait_for_msg(dialog_root, &now);
            ++waits;
          }
        }
        return giogetline(rec, mode);
      },
      rd, line, sizeof line, 100, 0);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  // No line feed ever comes: the line time-out ends the read with the first bytes.
  EXPECT_EQ(got, 1);
  EXPECT_EQ(std::string(line), std::string(sizeof line - 1, 'y'));
  // The deeper waits filled the buffer as far as a whole read fits.
  EXPECT_GT(io_data.count, GIO_BUFSIZE - GIO_READSIZE);
  // A hundred reads fill the buffer; a spinning loop would wake thousands of times.
  EXPECT_GE(waits, 50);
  EXPECT_LT(waits, 250);
}
}  // namespace
