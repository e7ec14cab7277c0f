// The console against the stand-in backup server under a real daemon on 127.0.0.1,
// on a private X server: the product tree gets the toolkit's and the console's
// run-time files and the seeded roles; the console runs as a process of its own
// (fed a hand-over when it is a clone) and is stopped by its pid.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/xokumen/xokumen.h"
#include "testsupport/standin_fixture.h"
#include "testsupport/x_server.h"

namespace consoletest {

// The console's windows come and go while a test looks at them (a window manager's
// frames too): a window gone between two questions of the test's connection answers
// nothing, where Xlib's own handler would end the test process. Other errors go to
// Xlib's handler.
inline XErrorHandler xlib_error_handler = nullptr;
inline int tolerate_gone_windows(Display *d, XErrorEvent *e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
  return xlib_error_handler ? xlib_error_handler(d, e) : 0;
}

// The processes whose parent is that one: their ids and command lines (arguments
// separated by zero bytes).
inline std::vector<std::pair<pid_t, std::string>> children_of(pid_t parent) {
  std::vector<std::pair<pid_t, std::string>> found;
  for (const auto &e : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = testsupport::read_file(e.path().string() + "/stat");
    const size_t paren = stat.rfind(')');
    char state = 0;
    int ppid = 0;
    if (paren == std::string::npos || std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) != 2 ||
        ppid != parent)
      continue;
    found.emplace_back(std::stoi(e.path().filename()), testsupport::read_file(e.path().string() + "/cmdline"));
  }
  return found;
}

class Console : public standintest::Standin {
 protected:
  // The private X server's screen size (a console driven as a person would needs
  // room for its windows side by side).
  explicit Console(int width = 640, int height = 480) : xserver_(width, height) {}

  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(xserver_.started());
    seed("roles", standintest::seed_roles());
    {
      standintest::AsRoot root;
      // The product's message files, readable by the console.
      std::filesystem::create_directories(tree.path("lang"));
      tree.install_lang();
      chmod(tree.path("lang").c_str(), 0755);
      for (const auto &e : std::filesystem::directory_iterator(tree.path("lang"))) chmod(e.path().c_str(), 0644);
      for (const char *dir : {"gui", "xokumen"}) {
        const std::string to = tree.path(dir);
        std::filesystem::copy(std::string(OKU_PRODUCT_DIR) + "/" + dir, to,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        chmod(to.c_str(), 0755);
        for (const auto &e : std::filesystem::recursive_directory_iterator(to))
          chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
      }
    }
    setenv("DISPLAY", xserver_.display_name().c_str(), 1);
    setenv("DONT_TRAP_CORE", "1", 1);
    XErrorHandler before = XSetErrorHandler(tolerate_gone_windows);
    if (before != tolerate_gone_windows) xlib_error_handler = before;
  }

  void TearDown() override {
    stop_console();
    stop_twm();
    Standin::TearDown();
  }

  // twm on the test's X server, placing new windows where they ask to be and moving
  // a window by a drag of its title.
  void start_twm() {
    const std::string rc = tree.path("tmp/twmrc");
    std::ofstream(rc) << "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\nOpaqueMove\n"
                         "Button1 = : title : f.move\n";
    twm_ = fork();
    if (twm_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execlp("twm", "twm", "-display", xserver_.display_name().c_str(), "-f", rc.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    ASSERT_GT(twm_, 0);
    // twm runs once it has taken the root window's redirection.
    Display *probe = xserver_.connect();
    ASSERT_NE(probe, nullptr);
    bool up = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !up && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      XWindowAttributes a;
      XGetWindowAttributes(probe, DefaultRootWindow(probe), &a);
      up = (a.all_event_masks & SubstructureRedirectMask) != 0;
    }
    XCloseDisplay(probe);
    ASSERT_TRUE(up) << "twm did not start";
  }
  // twm notes a SIGTERM and acts on it when it next wakes: one that comes while it
  // is busy waits for an X event that may never come. It gets three seconds.
  void stop_twm() {
    if (twm_ <= 0) return;
    kill(twm_, SIGTERM);
    if (daemontest::wait_exit(twm_, 3) < 0) {
      kill(twm_, SIGKILL);
      waitpid(twm_, nullptr, 0);
    }
    twm_ = -1;
  }

  // Starts xokumen with the arguments; with a hand-over, its standard input is a
  // pipe that holds it (then closed). Descriptors 3 and 4 are open, as a console
  // that is no clone takes them over.
  void start_console(const std::vector<std::string> &args, const std::string *handover = nullptr) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    out_path_ = tree.path("tmp/console.out");
    console_ = fork();
    if (console_ == 0) {
      // Wholly the test body's user, so that the sanitizers can watch the process.
      const uid_t uid = geteuid();
      if (uid != getuid() && setresuid(uid, uid, uid) != 0) _exit(126);
      dup2(in[0], 0);
      const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 1);
      dup2(out, 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 3);
      dup2(null, 4);
      for (int fd = 5; fd < 64; ++fd) close(fd);
      std::vector<char *> argv{const_cast<char *>(XOKUMEN_BIN)};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    if (handover) {
      EXPECT_EQ(write(in[1], handover->data(), handover->size()), static_cast<ssize_t>(handover->size()));
    }
    close(in[1]);
  }

  // Runs a tour program of the main job (the console in its own process, a clone of
  // the login) with its words: as the test body's own user, descriptors 3 and 4 open,
  // waited for a bounded time. Its exit status, or -1 when it had to be killed.
  int run_tour(const std::string &program, const std::vector<std::string> &words, int seconds = 120) {
    const pid_t pid = fork();
    if (pid == 0) {
      const uid_t uid = geteuid();
      if (uid != getuid() && setresuid(uid, uid, uid) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 3);
      dup2(null, 4);
      std::vector<char *> argv{const_cast<char *>(program.c_str())};
      for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid < 0) return -1;
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The console's exit status, waited for a bounded time (-1 when it still runs).
  int wait_console(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (console_ > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(console_, &status, WNOHANG) == console_) {
        console_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  void stop_console() {
    if (console_ > 0) {
      kill(console_, SIGKILL);
      waitpid(console_, nullptr, 0);
      console_ = -1;
    }
  }

  // Waits (bounded) until the request log holds a line with each fragment, in order.
  bool wait_requests(const std::vector<std::string> &fragments, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const std::string log = requests();
      size_t at = 0;
      bool all = true;
      for (const std::string &f : fragments) {
        at = log.find(f, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
        at += f.size();
      }
      if (all) return true;
      if (std::chrono::steady_clock::now() >= end) {
        std::cerr << hang_report();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::string console_output() { return testsupport::read_file(out_path_); }
  // The console's log (its lines at the levels the settings ask for).
  // Both files of the log: a full one goes on in the other.
  std::string console_log() {
    const auto both = [&](const std::string &dir) {
      return testsupport::read_file(tree.path(dir + "/xokumen.lg1")) +
             testsupport::read_file(tree.path(dir + "/xokumen.lg2"));
    };
    std::string log = both("home/.xokumen/log");
    return log.empty() ? both("log") : log;
  }

  xtest::XServer xserver_;
  pid_t console_ = -1;
  pid_t twm_ = -1;
  std::string out_path_;
};

}  // namespace consoletest
