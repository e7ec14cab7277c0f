// Programs run as processes by the end-to-end tests: waiting with a bound, a child's
// exit status, and a program run with its output collected (as "nobody" when asked).
#pragma once
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace daemontest {

using clock_type = std::chrono::steady_clock;

// Calls pred every 20 ms until it holds or `seconds` have passed.
inline bool wait_until(const std::function<bool()> &pred, int seconds = 20) {
  auto deadline = clock_type::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (clock_type::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Exit status of a process (signal n gives 128 + n), or -1 when it did not end within
// `seconds`.
inline int wait_exit(pid_t pid, int seconds) {
  int status = 0;
  bool done = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!done) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Drops the super-user's rights for good (to "nobody"); true when done.
inline bool become_nobody() {
  const passwd *pw = getpwnam("nobody");
  if (!pw) return false;
  return setgroups(1, &pw->pw_gid) == 0 && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a program (as "nobody" when asked and running as the super-user), its output
// collected; killed after `seconds`. With an input text, its standard input is a pipe
// that holds the text and then ends; without, it shares this process's.
inline Outcome run(std::vector<std::string> args, bool as_nobody = false, int seconds = 30,
                   const char *input = nullptr) {
  int out[2], err[2], in[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  if (input) {
    // Written before the program starts (the answers are short: the pipe holds them
    // all), so that a program that ends without reading costs no broken pipe here.
    if (pipe(in) != 0) return {};
    ssize_t n = write(in[1], input, std::strlen(input));
    close(in[1]);
    if (n != static_cast<ssize_t>(std::strlen(input))) return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (input) {
      dup2(in[0], 0);
      close(in[0]);
    }
    if (as_nobody && geteuid() == 0 && !become_nobody()) _exit(126);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (input) close(in[0]);
  Outcome r;
  auto deadline = clock_type::now() + std::chrono::seconds(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open_fds = 2; open_fds > 0 && clock_type::now() < deadline;) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (auto &f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(f.fd, buf, sizeof buf);
      if (n > 0) {
        (&f == &fds[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        close(f.fd);
        f.fd = -1;
        --open_fds;
      }
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) close(f.fd);
  r.status = wait_exit(pid, 1);
  if (r.status < 0) {
    kill(pid, SIGKILL);
    wait_exit(pid, 5);
  }
  return r;
}

}  // namespace daemontest
