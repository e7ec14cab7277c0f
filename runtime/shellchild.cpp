// A shell command in a child process on three pipes.
#include "runtime/shellchild.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/progenv.h"

extern char **environ;

// In the child: fd becomes the standard descriptor `to`, kept across exec (dup2
// clears close-on-exec on the copy; every other end closes at exec).
static void take_as(int fd, int to) {
  if (fd == to)
    fcntl(to, F_SETFD, 0);
  else
    dup2(fd, to);
}

shell_child start_shell_child(const char *command, bool own_error, shell_exec_failed on_exec_failed) {
  shell_child c;
  int p[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  auto close_all = [&p] {
    for (auto &pp : p)
      for (int &fd : pp)
        if (fd >= 0) close(fd), fd = -1;
  };
  for (auto &pp : p)
    if (pipe2(pp, O_CLOEXEC) != 0) {
      close_all();
      c.fail = SHELL_CHILD_NO_PIPE;
      return c;
    }
  const pid_t pid = fork();
  if (pid < 0) {
    close_all();
    c.fail = SHELL_CHILD_NO_FORK;
    return c;
  }
  if (pid == 0) {
    take_as(p[0][0], 0);
    take_as(p[1][1], 1);
    take_as(own_error ? p[2][1] : p[1][1], 2);
    execle("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr), myenviron ? myenviron : environ);
    if (on_exec_failed) on_exec_failed(command, errno);
    _exit(128);
  }
  close(p[0][0]);
  close(p[1][1]);
  close(p[2][1]);
  c.pid = pid;
  c.in = p[0][1];
  c.out = p[1][0];
  c.err = p[2][0];
  return c;
}

void shell_child_streams(const shell_child &c, FILE **in, FILE **out, FILE **err) {
  const struct {
    FILE **slot;
    int fd;
    const char *mode;
  } ends[] = {{in, c.in, "w"}, {out, c.out, "r"}, {err, c.err, "r"}};
  for (const auto &e : ends) {
    if (e.slot) *e.slot = fdopen(e.fd, e.mode);
    if (!e.slot || !*e.slot) close(e.fd);
  }
}
