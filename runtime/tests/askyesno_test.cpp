#include "runtime/askyesno.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kQ[] = "Stop (y/N) ? : ";

// Reads a descriptor to its end, or for at most 10 seconds.
std::string drain(int fd) {
  std::string s;
  char buf[512];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

struct Asked {
  std::string shown;    // everything written on standard output
  std::string answers;  // per call "Y" (-1) or "N" (0), or "?" for anything else
};

// Calls askok `calls` times in a child whose standard input is a pipe holding the
// input (then closed) and whose standard output is collected; keyed calls pass
// the second argument as the preference reset does.
Asked ask_piped(const std::string &input, int calls, bool keyed = false) {
  int in[2], out[2], res[2];
  if (pipe(in) || pipe(out) || pipe(res)) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]), close(res[0]);
    std::string r;
    for (int i = 0; i < calls; ++i) {
      int a = keyed ? askok(kQ, "RAZPREF") : askok(kQ);
      r += a == -1 ? 'Y' : a == 0 ? 'N' : '?';
    }
    ssize_t n = write(res[1], r.data(), r.size());
    std::fflush(stdout);
    _exit(n == static_cast<ssize_t>(r.size()) ? 0 : 1);
  }
  close(in[0]), close(out[1]), close(res[1]);
  ssize_t w = write(in[1], input.data(), input.size());
  EXPECT_EQ(w, static_cast<ssize_t>(input.size()));
  close(in[1]);
  Asked a;
  a.shown = drain(out[0]);
  a.answers = drain(res[0]);
  close(out[0]), close(res[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  return a;
}

std::string times(int n, const std::string &s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(AskOk, AnswersFromAPipe) {
  struct Case {
    const char *what;
    std::string input;
    int calls;
    std::string answers;
    int questions;  // how often the question was written
  } cases[] = {
      {"y", "y\n", 1, "Y", 1},
      {"Y and more", "Yes please\n", 1, "Y", 1},
      {"n", "n\n", 1, "N", 1},
      {"any other character", "x\n", 1, "N", 1},
      {"a blank first is no", " y\n", 1, "N", 1},
      {"empty lines ask again", "\n\ny\n", 1, "Y", 3},
      {"a carriage return asks again", "\r\nn\n", 1, "N", 2},
      {"end of input", "", 1, "N", 1},
      {"end of input after an empty line", "\n", 1, "N", 2},
      {"last line without a new line", "y", 1, "Y", 1},
      {"each question takes its own line", "n\ny\nn\n", 3, "NYN", 3},
      {"end of input answers every later question", "y\n", 3, "YNN", 3},
      // The rest of a long line is no answer to the next question.
      {"long line", times(200, "x") + "y\ny\n", 2, "NY", 2},
      {"long line of y", "y" + times(300, "n") + "\nn\n", 2, "YN", 2},
  };
  for (const Case &c : cases) {
    for (bool keyed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (keyed ? " (with a key)" : ""));
      Asked a = ask_piped(c.input, c.calls, keyed);
      EXPECT_EQ(a.answers, c.answers);
      EXPECT_EQ(a.shown, times(c.questions, kQ));
    }
  }
}

// On a terminal, what was typed before the question is thrown away: a "y" typed
// ahead does not answer; the "n" typed after the question does.
TEST(AskOk, TypedAheadOnATerminalIsDiscarded) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) || unlockpt(master)) GTEST_SKIP() << "no pseudo-terminal";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  t.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
  ASSERT_EQ(write(master, "y\n", 2), 2);
  // Wait until the typed-ahead line has reached the terminal's input queue.
  int queued = 0;
  for (int i = 0; i < 500 && queued == 0; ++i) {
    ioctl(slave, FIONREAD, &queued);
    if (queued == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(queued, 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 0);
    dup2(out[1], 1);
    close(out[0]);
    int a = askok(kQ);
    std::fflush(stdout);
    _exit(a == -1 ? 10 : a == 0 ? 20 : 30);
  }
  close(out[1]);
  // The question shows, then the real answer is typed.
  std::string shown;
  char buf[256];
  for (int i = 0; i < 100 && shown.size() < sizeof kQ - 1; ++i) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(shown, kQ);
  ASSERT_EQ(write(master, "n\n", 2), 2);
  int st = 0;
  bool ended = false;
  for (int i = 0; i < 1000 && !(ended = waitpid(pid, &st, WNOHANG) == pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  ASSERT_TRUE(ended) << "askok did not return";
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 20) << st;
  close(out[0]), close(slave), close(master);
}

}  // namespace
