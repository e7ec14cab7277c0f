#include "runtime/log.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/langtab.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"
#include "runtime/progenv.h"

const char *nl_funcname = "";
int nl_module = 0;
int nl_level = 0;
int nl_msgnum = 0;
int nl_line = 0;
const char *errstr = "";

int nl_loglevel = 0;
int nl_mask = 0;
int nl_highlog = 0;
int nlphighlog = 0;
long max_logsize = 100000;
char *(*pfngetpref)(const char *name) = mygetenv;

int log_mode = 0;
int log_debug = 0;
char *log_racine = nullptr;
FILE *log_fp = nullptr;
int log_fdlock = -1;
char process_str[1024];
char dirlog[1024];
char filename[1024];

// Module number of the log's own lines.
static constexpr int LOG_MODULE = 50;
static constexpr int FORMAT_MAX = 1024;

// The lock file is opened once per process: a child made by fork shares its
// parent's open lock description, and flock on a shared description would not keep
// the two apart, so a child opens the file again on its first line. A fork marks
// the lock as its parent's, so that a line need not ask the process id.
static pid_t lock_pid = 0;
static char lock_path[1024];
static volatile bool lock_inherited = false;
static void mark_lock_inherited() { lock_inherited = true; }

// SIGPIPE and SIGCHLD stay blocked while a line is written, so that a broken pipe or
// a child's end does not cut into it; the previous mask comes back at the end.
namespace {
class BlockLogSignals {
 public:
  BlockLogSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockLogSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockLogSignals(const BlockLogSignals &) = delete;
  BlockLogSignals &operator=(const BlockLogSignals &) = delete;

 private:
  sigset_t old_;
};

// The exclusive lock of shared mode, held from before the log file is chosen until
// after its stream is closed.
class SharedLogLock {
 public:
  SharedLogLock() : held_(log_mode != 1 || semlog_wait() == 0) {}
  ~SharedLogLock() {
    if (held_ && log_mode == 1) semlog_signal();
  }
  bool held() const { return held_; }
  SharedLogLock(const SharedLogLock &) = delete;
  SharedLogLock &operator=(const SharedLogLock &) = delete;

 private:
  bool held_;
};
}  // namespace

// printf appended to a string.
__attribute__((format(printf, 2, 0))) static void vappendf(std::string &out, const char *fmt, va_list ap) {
  char small[512];
  va_list again;
  va_copy(again, ap);
  int n = vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, n);
  } else {
    size_t at = out.size();
    out.resize(at + n + 1);
    vsnprintf(out.data() + at, n + 1, fmt, again);
    out.resize(at + n);
  }
  va_end(again);
}

__attribute__((format(printf, 2, 3))) static void appendf(std::string &out, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vappendf(out, fmt, ap);
  va_end(ap);
}

// printf into a fixed path buffer; false when it would not fit.
__attribute__((format(printf, 2, 3))) static bool pathf(char (&buf)[1024], const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return n >= 0 && static_cast<size_t>(n) < sizeof buf;
}

static void set_switches(int level) {
  nl_loglevel = level;
  nl_highlog = level >= 31 ? 1 : 0;
  nlphighlog = level >= 31 ? -1 : 0;
}

// Reads the decimal setting <prefix><suffix> through pfngetpref; false when unset.
static bool numeric_setting(const char *prefix, const char *suffix, long *value) {
  char name[1024];
  if (!pathf(name, "%s%s", prefix ? prefix : "", suffix)) return false;
  const char *v = pfngetpref ? pfngetpref(name) : nullptr;
  if (!v) return false;
  *value = strtol(v, nullptr, 10);
  return true;
}

// Local date and time of now as a log line starts: "yyyy/mm/dd HH:MM:SS ".
static std::string line_date() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  std::string date = nlstime(&tm, "%y/%m/%d %H:%M:%S");
  date += ' ';
  return date;
}

char logletter(int level) {
  switch (level) {
    case 10: return 'E';
    case 20: return 'I';
    case 30: return 'X';
    case 40:
    case 50: return 'V';
    case 60:
    case 80: return 'D';
    default: return '?';
  }
}

int xlog_setlevel(int level) {
  int previous = nl_loglevel;
  set_switches(level);
  return previous;
}

// Makes a log directory (and its missing parents) unless it is there already.
static int make_logdir(const char *path) {
  struct stat st;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    errstr = "Can't use Nlp log dir";
    return -1;
  }
  if (mymkpath(path, 0755) != 0) {
    errstr = "Can't create log dir";
    return -1;
  }
  return 0;
}

int set_dirlog() {
  char dir[1024];
  bool fits;
  if (geteuid() != 0)
    fits = myhome && nomapplic && pathf(dir, "%s/.%s", myhome, nomapplic);
  else
    fits = dirvusk && pathf(dir, "%s", dirvusk);
  char sub[1024];
  if (!fits || !pathf(sub, "%s/log", dir)) {
    errstr = "Can't create log dir";
    return -1;
  }
  if (make_logdir(sub) != 0) return -1;
  memcpy(dirlog, dir, sizeof dirlog);
  return 0;
}

static bool is_older(const struct stat &a, const struct stat &b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// Says on the error stream, where the log itself cannot be trusted, that a path of
// the log was refused because a symbolic link stands in its place.
static void refuse_link(const char *what, const char *path) {
  std::string text = std::string("Refusing the ") + what + " " + path + ": a symbolic link stands in its place\n";
  ssize_t n = write(2, text.data(), text.size());
  (void)n;
}

// Opens a file of the log (the log files, the lock file) without following a
// symbolic link in its place; the file gets the mode 0644 through the descriptor,
// whatever the umask, unless `mode_ok` says that it is there with that mode already.
// The descriptor, or -1 (a link is reported, errstr set).
static int open_log_path(const char *path, int flags, bool mode_ok, const char *what, const char *failure) {
  int fd = open(path, flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == ELOOP) refuse_link(what, path);
    errstr = failure;
    return -1;
  }
  if (!mode_ok) fchmod(fd, 0644);
  return fd;
}

// Chooses the log file to use now into `filename` and opens it for appending: the
// one being filled while it is below the limit, the other one once it is full, and
// when both are full the older one, emptied. The descriptor, or -1 (errstr set).
static int open_current_log(const char *logname) {
  if (!*dirlog && set_dirlog() != 0) return -1;
  char lg1[1024], lg2[1024];
  if (!logname || !pathf(lg1, "%s/log/%s.lg1", dirlog, logname) || !pathf(lg2, "%s/log/%s.lg2", dirlog, logname)) {
    errstr = "Can't open public log file";
    return -1;
  }
  const char *chosen = lg1;
  bool restart = false;
  // lstat: a link in place of a log file must not lend its target's size or age.
  struct stat s1, s2;
  const struct stat *known = nullptr;  // what the chosen file is, when it is there
  if (lstat(lg1, &s1) == 0) {
    bool full1 = s1.st_size >= max_logsize;
    known = full1 ? nullptr : &s1;
    if (lstat(lg2, &s2) != 0) {
      chosen = full1 ? lg2 : lg1;
    } else {
      bool full2 = s2.st_size >= max_logsize;
      if (!full1) {
        chosen = (full2 || is_older(s2, s1)) ? lg1 : lg2;  // equal times: .lg2
      } else if (!full2) {
        chosen = lg2;
      } else {
        chosen = is_older(s1, s2) ? lg1 : lg2;  // equal times: .lg2
        restart = true;
      }
      known = restart ? nullptr : chosen == lg1 ? &s1 : &s2;
    }
  }
  memcpy(filename, chosen, sizeof filename);
  if (restart) unlink(filename);
  const bool mode_ok = known && S_ISREG(known->st_mode) && (known->st_mode & 07777) == 0644;
  return open_log_path(filename, O_WRONLY | O_APPEND, mode_ok, "log file", "Can't open public log file");
}

int logopen(const char *logname, int debug) {
  logclose();
  if (debug) {
    log_fp = stderr;
    errno = 0;
    return 0;
  }
  int fd = open_current_log(logname);
  if (fd < 0) return -1;
  log_fp = fdopen(fd, "a");
  if (!log_fp) {
    close(fd);
    errstr = "Can't open public log file";
    return -1;
  }
  errno = 0;
  return 0;
}

void logclose() {
  if (log_fp && log_fp != stderr) fclose(log_fp);
  log_fp = nullptr;
}

// Opens the lock file at path into log_fdlock for this process.
static int open_lock(const char *path) {
  int fd = open_log_path(path, O_RDWR, false, "log lock file", "Can't find lock file");
  if (fd < 0) return -1;
  if (log_fdlock >= 0) close(log_fdlock);
  log_fdlock = fd;
  lock_pid = getpid();
  lock_inherited = false;
  static const bool watching = pthread_atfork(nullptr, nullptr, mark_lock_inherited) == 0;
  (void)watching;
  if (path != lock_path) snprintf(lock_path, sizeof lock_path, "%s", path);
  return 0;
}

int semlog_init(const char *logname) {
  if (log_fdlock >= 0 && lock_pid == getpid()) return 0;
  if (!*dirlog && set_dirlog() != 0) return -1;
  if (!logname || !pathf(filename, "%s/log/%s.lck", dirlog, logname)) {
    errstr = "Can't find lock file";
    return -1;
  }
  return open_lock(filename);
}

int semlog_wait() {
  if (log_fdlock < 0) return 0;
  if (lock_inherited && lock_pid != getpid() && open_lock(lock_path) != 0) return -1;
  // Only an interrupted call is tried again: any other error (a bad descriptor, no
  // locks left) would never clear.
  while (flock(log_fdlock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      errstr = "Can't find lock file";
      return -1;
    }
  }
  return 0;
}

int semlog_signal() {
  if (log_fdlock < 0) return 0;
  while (flock(log_fdlock, LOCK_UN) != 0)
    if (errno != EINTR) return -1;
  return 0;
}

// Writes the text that fill(text) makes on the log: in shared mode under the lock,
// appended with one write to the file chosen afresh, which is closed after; in
// private mode on the open stream, which is left for the other file first once it
// reached the size limit. 0 done, -1 when the log cannot be had (nothing written).
template <typename Fill>
static int with_log(Fill fill) {
  SharedLogLock lock;
  if (!lock.held()) return -1;
  std::string text;
  if (log_mode == 1 && !log_debug) {
    logclose();
    int fd = open_current_log(log_racine);
    if (fd < 0) return -1;
    fill(text);
    for (size_t at = 0; at < text.size();) {
      ssize_t n = write(fd, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(fd);
    return 0;
  }
  if (log_mode == 1) {
    if (logopen(log_racine, log_debug) != 0) return -1;
  } else if (!log_fp) {
    errstr = "Open the log file first";
    return -1;
  }
  struct stat st;
  if (log_fp != stderr && fstat(fileno(log_fp), &st) == 0 && st.st_size >= max_logsize) {
    logclose();
    if (logopen(log_racine, log_debug) != 0) return -1;
  }
  fill(text);
  fwrite(text.data(), 1, text.size(), log_fp);
  fflush(log_fp);
  if (log_mode == 1) logclose();
  return 0;
}

// Writes a whole line (text without its line end) with the date, the head from the
// guard variables and the end for the errno saved at the call.
static int emit_line(const std::string &text, int saved_errno) {
  int rc = with_log([&](std::string &line) {
    line = line_date();
    line.reserve(line.size() + text.size() + 128);
    char letter = logletter(nl_level);
    const char *func = nl_funcname ? nl_funcname : "";
    if (log_mode == 1) {
      if (nl_line)
        appendf(line, "%c%04d%04d %s %s [L%d]: ", letter, nl_module, nl_msgnum, process_str, func, nl_line);
      else
        appendf(line, "%c%04d%04d %s %s: ", letter, nl_module, nl_msgnum, process_str, func);
    } else {
      if (nl_line)
        appendf(line, "%c%04d%04d %s [L%d]: ", letter, nl_module, nl_msgnum, func, nl_line);
      else
        appendf(line, "%c%04d%04d %s: ", letter, nl_module, nl_msgnum, func);
    }
    nl_line = 0;
    line += text;
    if (saved_errno == 0)
      line += '\n';
    else if (saved_errno > 0 && strerrordesc_np(saved_errno))
      appendf(line, " (%d: %s)\n", saved_errno, strerror(saved_errno));
    else
      appendf(line, " (%d)\n", saved_errno);
  });
  errno = 0;
  return rc;
}

// A line end at the end of the text goes; every other one becomes a blank, so that
// one call gives one line.
static void one_line(std::string &s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  for (char &c : s)
    if (c == '\n') c = ' ';
}

// Where a format cut at n characters must end so as not to stop inside a conversion.
static size_t safe_cut(const char *fmt, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (fmt[i] != '%') {
      ++i;
      continue;
    }
    size_t start = i++;
    while (i < n && strchr("-+ #0'123456789.*hlLqjzt", fmt[i])) ++i;
    if (i >= n) return start;
    ++i;  // the conversion character
  }
  return n;
}

int nl_log(const char *fmt, ...) {
  BlockLogSignals blocked;
  int saved_errno = errno;
  errno = 0;
  if (!fmt) fmt = "";
  size_t len = strnlen(fmt, FORMAT_MAX + 1);
  std::string format(fmt, len > FORMAT_MAX ? safe_cut(fmt, FORMAT_MAX) : len);
  one_line(format);
  std::string text;
  va_list ap;
  va_start(ap, fmt);
  vappendf(text, format.c_str(), ap);
  va_end(ap);
  return emit_line(text, saved_errno);
}

int err_log(int priority, const char *fmt, ...) {
  int level;
  if (priority & 0x30) {
    level = 10;
  } else {
    switch (priority & ~0x70) {
      case 1:
      case 2: level = 20; break;
      case 3: level = 30; break;
      case 4:
      case 5: level = 40; break;
      case 6:
      case 7: level = 50; break;
      case 8: level = 60; break;
      default: level = 80; break;
    }
  }
  if (level > nl_loglevel) return 0;
  BlockLogSignals blocked;
  int saved_errno = errno;
  errno = 0;
  std::string text;
  va_list ap;
  va_start(ap, fmt);
  vappendf(text, fmt ? fmt : "", ap);
  va_end(ap);
  one_line(text);
  nl_funcname = "builtin";
  nl_module = 0;
  nl_level = level;
  nl_msgnum = 0;
  emit_line(text, saved_errno);
  return 0;
}

void assert_error(const char *file, int line) {
  if (nl_loglevel < 10 || nl_mask != 0) return;
  nl_funcname = "assert_error";
  nl_module = LOG_MODULE;
  nl_level = 10;
  nl_msgnum = 10;
  nl_log("Assertion failed at line %d in file %s", line, file ? file : "");
}

// Writes a text as it stands (no date, no head), the way a line is written.
static int write_plain(const std::string &text) {
  BlockLogSignals blocked;
  int rc = with_log([&](std::string &out) { out = text; });
  errno = 0;
  return rc;
}

int log_init2(int mode, const char *procname, const char *prefix, const char *logname, int debug,
              const char *extra) {
  long level = 20, mask = 0, size = 100000;
  numeric_setting(prefix, "LOGLEVEL", &level);
  numeric_setting(prefix, "MASK", &mask);
  set_switches(static_cast<int>(level));
  nl_mask = static_cast<int>(mask);

  log_debug = debug;
  log_mode = mode;
  char *racine = merge_str(logname ? logname : "", nullptr);
  if (!racine) {
    errstr = "Can't open public log file";
    return -1;
  }
  if (log_racine) xmfree(log_racine);
  log_racine = racine;
  nl_line = 0;
  numeric_setting(nullptr, "MAX_LOGSIZE", &size);
  max_logsize = size;

  if (mode != 1) {
    if (logopen(log_racine, debug) != 0) return -1;
  } else {
    if (semlog_init(log_racine) != 0) return -1;
    if (procname && *procname)
      snprintf(process_str, sizeof process_str, "%s (%ld)", procname, static_cast<long>(getpid()));
    else
      snprintf(process_str, sizeof process_str, "(%ld)", static_cast<long>(getpid()));
  }

  std::string banner;
  if (nl_loglevel >= 20) {
    std::string application;
    if (procname && *procname) {
      application = procname;
      if (extra && *extra) application.append(" ").append(extra);
    }
    // The date carries the blank that follows it in every line.
    appendf(banner, "\n********* %sSTART OF APPLICATION \"%s\", LOGLEVEL=\"%d\"", line_date().c_str(),
            application.c_str(), nl_loglevel);
    if (nl_mask) appendf(banner, ", MASK=\"%d\"", nl_mask);
    banner += '\n';
  }
  return write_plain(banner);
}

int log_init(int mode, const char *procname, const char *prefix, const char *logname, int debug) {
  return log_init2(mode, procname, prefix, logname, debug, nullptr);
}

void log_reset_defaults(const char *, const char *prefix) {
  long level = nl_loglevel, mask = nl_mask, size = max_logsize;
  int before = nl_loglevel;
  numeric_setting(prefix, "LOGLEVEL", &level);
  numeric_setting(prefix, "MASK", &mask);
  numeric_setting(nullptr, "MAX_LOGSIZE", &size);
  set_switches(static_cast<int>(level));
  nl_mask = static_cast<int>(mask);
  max_logsize = size;
  if (nl_loglevel == before) return;
  std::string note;
  appendf(note, ">>>>>>>>> LOG VARS RESET USING PREF, LOGLEVEL=\"%d\"", nl_loglevel);
  if (nl_mask) appendf(note, ", MASK=\"%d\"", nl_mask);
  note += '\n';
  write_plain(note);
}

int set_new_subdirlog(uid_t uid, gid_t gid, const char *name) {
  if (nl_logon(10)) {
    nl_funcname = "set_new_subdirlog";
    nl_module = LOG_MODULE;
    nl_level = 10;
    nl_msgnum = 20;
    nl_log("Change dirlog, next log in %s%clog%c%s%clog", dirlog, '/', '/', name ? name : "", '/');
  }
  char dir[1024], sub[1024];
  if (!name || !pathf(dir, "%s/log/%s", dirlog, name) || !pathf(sub, "%s/log", dir)) {
    errstr = "Can't create log dir";
    return 0;
  }
  // Gives a directory to the new owner; a refusal is noted and is no failure.
  auto give = [&](const char *path) {
    if (chown(path, uid, gid) != 0 && nl_logon(10)) {
      nl_funcname = "set_new_subdirlog";
      nl_module = LOG_MODULE;
      nl_level = 10;
      nl_msgnum = 30;
      nl_log("Can't chown %d:%d %s", static_cast<int>(uid), static_cast<int>(gid), path);
    }
  };
  if (make_logdir(dir) != 0) return 0;
  give(dir);
  memcpy(dirlog, dir, sizeof dirlog);
  if (make_logdir(sub) != 0) return 0;
  give(sub);
  return -1;
}

const char *signal_str(int sig) {
  static const struct {
    int number;
    const char *name;
  } names[] = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
      {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGBUS, "SIGBUS"},   {SIGSEGV, "SIGSEGV"}, {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGCONT, "SIGCONT"},
      {SIGCHLD, "SIGCHLD"}, {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"}, {SIGIO, "SIGIO"},     {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},
  };
  for (const auto &n : names)
    if (n.number == sig) return n.name;
  static char other[32];
  snprintf(other, sizeof other, "SIG:%d", sig);
  return other;
}
