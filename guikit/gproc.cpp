// Child processes and pipes: the start through the runtime's shell child, the
// command's output read under the wait loop's input watch, and its cancelling.
#include "guikit/gproc.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "runtime/hooks.h"
#include "runtime/shellchild.h"

static constexpr int MODULE = 826;
// How long a signalled command may take to end before the next step.
static constexpr std::chrono::milliseconds END_GRACE{1000};

// In the child of extpopen, after the shell could not be executed.
static void tell_exec_failed(const char *, int) {
  static const char text[] = "\r\nerror execlp\r\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, sizeof text - 1);
}

// The child started, or no child with the operator told why.
static shell_child start_child(const char *command, bool own_error, shell_exec_failed on_exec_failed) {
  const shell_child c = start_shell_child(command, own_error, on_exec_failed);
  if (c.fail == SHELL_CHILD_NO_PIPE) xspace("Can't create pipe", "FORK_ERR");
  if (c.fail == SHELL_CHILD_NO_FORK) xspace("Fork error", "FORK_ERR");
  return c;
}

pid_t proc_pipe_open(const char *command, int *in, int *out, int *err) {
  for (int *slot : {in, out, err})
    if (slot) *slot = 0;
  GUI_ASSERT(command, 0);
  const shell_child c = start_child(command, err != nullptr, nullptr);
  if (!c.pid) return 0;
  const struct {
    int *slot;
    int fd;
  } ends[] = {{in, c.in}, {out, c.out}, {err, c.err}};
  for (const auto &e : ends)
    if (e.slot)
      *e.slot = e.fd;
    else
      close(e.fd);
  return c.pid;
}

pid_t extpopen(const char *command, FILE **in, FILE **out, FILE **err) {
  for (FILE **slot : {in, out, err})
    if (slot) *slot = nullptr;
  GUI_ASSERT(command, 0);
  const shell_child c = start_child(command, err != nullptr, tell_exec_failed);
  if (!c.pid) return 0;
  shell_child_streams(c, in, out, err);
  return c.pid;
}

int proc_pipe_wait(int *status) {
  for (;;) {
    int st = 0;
    const pid_t pid = waitpid(-1, &st, WUNTRACED);
    if (pid < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (WIFSTOPPED(st)) continue;
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
    return pid;
  }
}

int proc_pipe_close(int fd) { return close(fd); }

int declare_file(int fd, proc_file *file) {
  GUI_ASSERT(file, 0);
  file->fd = fd;
  file->buf[0] = 0;
  file->pos = file->count = 0;
  file->state = PROC_FILE_OPEN;
  return -1;
}

// Ending a command.

// True once the child has ended: collected here (a zombie counts as ended), or
// already collected elsewhere (the toolkit's SIGCHLD handler reaps every child).
static bool child_gone(pid_t pid) {
  int st = 0;
  const pid_t r = waitpid(pid, &st, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

// Waits up to the grace for the child to end; pidfd (or -1) wakes the wait at its end.
static bool ends_within(pid_t pid, int pidfd, std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    if (child_gone(pid)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pidfd >= 0) {
      struct pollfd pf = {pidfd, POLLIN, 0};
      poll(&pf, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
}

// SIGTERM, then SIGKILL, each with its grace; true when the child is gone. A signal
// that fails because the child no longer exists counts as done.
static bool stop_child(pid_t pid) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0 && errno == ESRCH) return true;
  bool gone = child_gone(pid);
  for (int sig : {SIGTERM, SIGKILL}) {
    if (gone) break;
    if (kill(pid, sig) != 0) {
      gone = errno == ESRCH;
      break;
    }
    gone = ends_within(pid, pidfd, END_GRACE);
  }
  if (pidfd >= 0) close(pidfd);
  return gone;
}

static void close_file(proc_file &f) {
  if (f.fd > 0) close(f.fd);
  f.fd = -1;
}

int proc_cancel(proc_record *p) {
  if (!p || !p->pid) return 0;
  if (p->out.fd > 0) remove_input(p->out.fd);
  close_file(p->in);
  close_file(p->out);
  close_file(p->err);
  if (!stop_child(p->pid)) {
    OKU_LOG(10, MODULE, 0, "Can't kill process %d", p->pid);
    xspacef("BAD_PROC", "Can't cancel proc %d", p->pid);
    return 0;
  }
  p->pid = 0;
  post_msg(GM_PROC_DONE, nullptr, p->obj, 0, reinterpret_cast<intptr_t>(p));
  return -1;
}

// Starting a command for an object.

int i_start_process(const char *command, gui_object *obj, proc_record *p) {
  GUI_ASSERT(command && obj && p, 0);
  if (p->pid) {
    GUI_BAD_END(MODULE, "Perhaps another process is already running");
    return 0;
  }
  int in = 0, out = 0, err = 0;
  const pid_t pid = proc_pipe_open(command, &in, &out, &err);
  if (!pid) {
    xspacef("CANT_EXEC", "Can't execute command `%s'", command);
    return 0;
  }
  declare_file(in, &p->in);
  declare_file(out, &p->out);
  declare_file(err, &p->err);
  p->pid = pid;
  p->obj = obj;
  if (!add_input(obj, out, reinterpret_cast<intptr_t>(p))) {
    // Nobody would ever read its output.
    close_file(p->in);
    close_file(p->out);
    close_file(p->err);
    stop_child(pid);
    p->pid = 0;
    GUI_BAD_END(MODULE, "Can't watch the command's output");
    return 0;
  }
  return -1;
}

int start_process(const char *command, const char *name, proc_record *p) {
  gui_object *obj = name_to_object(name, 1);
  if (!obj) {
    OKU_LOG(10, MODULE, 0, "Bad end: no object `%s'", name ? name : "");
    return 0;
  }
  return i_start_process(command, obj, p);
}

// Reading the output.

int proc_read_desc(proc_record *p) {
  GUI_ASSERT(p, 0);
  proc_file &f = p->out;
  if (f.pos < f.count) {
    std::memmove(f.buf, f.buf + f.pos, static_cast<size_t>(f.count - f.pos));
    f.count -= f.pos;
  } else {
    f.count = 0;
  }
  f.pos = 0;
  const int room = PROC_BUFSIZE - f.count;
  // A full buffer is taken as a line of its own first (proc_get_line): reading now
  // would get nothing and look like the end of the output.
  if (room == 0) return -1;
  ssize_t n;
  do n = f.fd > 0 ? read(f.fd, f.buf + f.count, static_cast<size_t>(room)) : -1;
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    f.buf[f.count] = 0;
    f.state = PROC_FILE_ENDED;
    proc_cancel(p);
    return 0;
  }
  f.count += static_cast<int>(n);
  f.buf[f.count] = 0;
  return -1;
}

int proc_get_line(proc_record *p, char *line, int size) {
  GUI_ASSERT(p && line && size > 0, 0);
  proc_file &f = p->out;
  int n = 0, i = f.pos;
  while (i < f.count && f.buf[i] != '\n' && n < size - 1) line[n++] = f.buf[i++];
  line[n] = 0;
  if (i < f.count && f.buf[i] == '\n') {
    f.pos = i + 1;
    return -1;
  }
  const bool cut = n == size - 1 && i < f.count;        // longer than the caller's line
  const bool full = f.count - f.pos >= PROC_BUFSIZE;    // no room left to find its end
  const bool last = f.state == PROC_FILE_ENDED && n > 0;
  if (cut || full || last) {
    f.pos = i;
    return -1;
  }
  line[0] = 0;
  return 0;
}

int init_proc() { return -1; }
