// The demo program run as a process by the end-to-end tests: its files in a test's
// tree, its trace read by line with a bounded wait (and the windows it names), its
// error stream, its exit status, and its end by its pid when a test leaves it running.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "testsupport/product_tree.h"

namespace demotest {
// The demo's log below its product tree: in the product directory for the
// super-user, else in the home's.
inline const char *log_file() { return geteuid() == 0 ? "log/guidemo.lg1" : "home/.guidemo/log/guidemo.lg1"; }

// Copies files of the build's product directory (paths below it, "gui/gui.rsc") into
// a test's tree; with `images`, also the data widgets' images, which the demo finds
// along its image path under "gui/images".
inline void install_product_files(const testsupport::ProductTree &tree, const std::string &product_dir,
                                  std::initializer_list<const char *> files, bool images = false) {
  for (const char *f : files) tree.write(f, testsupport::read_file(product_dir + "/" + f));
  if (!images) return;
  for (const auto &image : std::filesystem::directory_iterator(product_dir + "/gui/images"))
    tree.write("gui/images/" + image.path().filename().string(), testsupport::read_file(image.path().string()));
}

// The window id at the end of a trace line "object <name> <kind> 0x<id>" (0 when
// there is none).
inline unsigned long window_of(const std::string &line) {
  const size_t at = line.rfind(" 0x");
  return at == std::string::npos ? 0 : std::stoul(line.substr(at + 3), nullptr, 16);
}

class DemoProcess {
 public:
  // Starts the program with those arguments (argument 0 included) in this
  // process's environment; started() tells whether the fork succeeded. The file run
  // is argument 0 unless a path is given.
  explicit DemoProcess(const std::vector<std::string> &args, const std::string &path = "") {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char *> argv;
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.empty() ? argv[0] : path.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (pid_ < 0) stop();
  }
  ~DemoProcess() { stop(); }
  DemoProcess(const DemoProcess &) = delete;
  DemoProcess &operator=(const DemoProcess &) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads the trace until a line beginning with the prefix arrives after the line
  // found last (the line, "" when the program ended or the time ran out first).
  // Every line read is kept in lines.
  std::string wait_line(const std::string &prefix, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (size_t i = seen_;;) {
      for (; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) {
          seen_ = i + 1;
          return lines[i];
        }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (out_ < 0 || left.count() <= 0) return "";
      read_some(static_cast<int>(left.count()));
    }
  }

  // The exit status (a signal n gives 128 + n), or -1 when the program did not end
  // within the time; the rest of both streams is read meanwhile.
  int wait_exit(int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      // Waits on the streams (closed ones are skipped): their end comes with the
      // program's.
      read_some(100);
    }
    while (read_some(0)) {
    }
    return status_;
  }

  // Stops the program now (SIGKILL by its pid) and reaps it.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
    out_ = err_ = -1;
  }

  // What the program said so far (its trace, then its error stream), for failure
  // messages.
  std::string transcript() const {
    std::string t;
    for (const std::string &l : lines) t += l + "\n";
    return t + err;
  }

  std::vector<std::string> lines;  // the trace's lines read so far
  std::string err;                 // the error stream read so far

 private:
  // One poll over both streams; true when something was read or a stream ended.
  bool read_some(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        (i == 0 ? out_ : err_) = -1;
      } else if (i == 0) {
        partial_.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = partial_.find('\n')) != std::string::npos; partial_.erase(0, nl + 1))
          lines.push_back(partial_.substr(0, nl));
      } else {
        err.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = -1;
  size_t seen_ = 0;
  std::string partial_;
};
}  // namespace demotest
