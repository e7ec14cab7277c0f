#include "testsupport/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace xtest {
namespace {
constexpr int kReadyTimeoutMs = 30000;
constexpr long kStopTimeoutMs = 5000;

// Servers started by this process and not stopped yet: an exit (myexit in a death
// test's child, for one) runs no destructor, so an exit handler stops them.
std::vector<XServer *> &live() {
  static auto *v = new std::vector<XServer *>;
  return *v;
}

void stop_all_at_exit() {
  auto copy = live();
  for (XServer *s : copy) s->stop();
}

bool is_dir(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

long ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

std::string XServer::font_path() {
  // Unscaled, so that a size the server lacks is really missing instead of being
  // scaled from another; the built-in fonts keep "fixed" and "cursor" available.
  static const char *dirs[] = {"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi"};
  std::string path;
  for (const char *d : dirs)
    if (is_dir(d)) path += std::string(d) + "/:unscaled,";
  return path + "built-ins";
}

XServer::XServer(int width, int height, int depth, const std::string &fonts) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  const std::string fp = fonts.empty() ? font_path() : fonts;
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The server must not outlive a test process killed by a signal.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      if (!std::getenv("OKU_XVFB_VERBOSE")) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
    }
    // The ready pipe goes to descriptor 3 without close-on-exec.
    if (fds[1] != 3) {
      dup2(fds[1], 3);
    } else {
      fcntl(3, F_SETFD, 0);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen.c_str(), "-fp",
           fp.c_str(), "-noreset", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  pid_ = pid;
  starter_ = getpid();
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(stop_all_at_exit); });
  live().push_back(this);

  // Xvfb writes the display number and a new line once it accepts connections.
  std::string number;
  auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    long left = kReadyTimeoutMs - ms_since(t0);
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char c;
    ssize_t r = read(fds[0], &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start (is the package xvfb installed?)";
    stop();
    return;
  }
  name_ = ":" + number;
}

XServer::~XServer() { stop(); }

Display *XServer::connect() const { return name_.empty() ? nullptr : XOpenDisplay(name_.c_str()); }

void XServer::stop() {
  auto &v = live();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (*it == this) {
      v.erase(it);
      break;
    }
  if (pid_ <= 0 || getpid() != starter_) return;
  kill(pid_, SIGTERM);
  auto t0 = std::chrono::steady_clock::now();
  // A process descriptor becomes readable when the process ends.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(std::max(0L, kStopTimeoutMs - ms_since(t0)))) < 0 && errno == EINTR) {
    }
    close(pidfd);
  }
  int status;
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}
}  // namespace xtest
