#include "runtime/log.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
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

// SIGPIPE and SIGCHLD stay blocked while a line goes to a stream (the error stream,
// the private log), so that a broken pipe or a child's end does not cut into the
// write; the previous mask comes back at the end. A shared-mode line needs no mask:
// a regular file raises no SIGPIPE, and what a signal can interrupt there (the wait
// for the lock, a short write) is taken up again under the lock.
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

// The buffer a line is made in, kept from line to line so that a line allocates no
// memory once it has grown (a very long line's room is given back). A line made
// while another one is being made (from a signal handler) gets a buffer of its own.
class LineBuffer {
 public:
  LineBuffer() : outer_(in_use_) {
    in_use_ = true;
    line_.clear();
  }
  ~LineBuffer() {
    in_use_ = outer_;
    if (!outer_ && kept_.capacity() > KEEP_MAX) std::string().swap(kept_);
  }
  std::string &operator*() { return line_; }
  std::string *operator->() { return &line_; }
  LineBuffer(const LineBuffer &) = delete;
  LineBuffer &operator=(const LineBuffer &) = delete;

 private:
  static constexpr size_t KEEP_MAX = 64 * 1024;
  static inline std::string kept_;
  static inline bool in_use_ = false;
  bool outer_;
  std::string own_;
  std::string &line_ = outer_ ? own_ : kept_;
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

// <dir>/log/<name><suffix> into a fixed path buffer, as pathf would make it but
// without a format to read on every line; false when it would not fit.
static bool log_path(char (&buf)[1024], const char *dir, const char *name, const char *suffix) {
  size_t at = 0;
  for (std::string_view part : {std::string_view(dir), std::string_view("/log/"), std::string_view(name),
                                std::string_view(suffix)}) {
    if (part.size() >= sizeof buf - at) return false;
    memcpy(buf + at, part.data(), part.size());
    at += part.size();
  }
  buf[at] = '\0';
  return true;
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

// Local date and time of now as a log line starts: "yyyy/mm/dd HH:MM:SS ". Lines
// come many to a second, so the text is made again only when the second changes or
// tzset changed the time zone.
static std::string_view line_date() {
  static time_t made_for = -1;
  static const char *zone_names[2];
  static long zone_offset;
  static char text[64];
  static size_t length;
  time_t now = time(nullptr);
  if (now != made_for || tzname[0] != zone_names[0] || tzname[1] != zone_names[1] || timezone != zone_offset) {
    struct tm tm;
    localtime_r(&now, &tm);
    const char *date = nlstime(&tm, "%y/%m/%d %H:%M:%S");
    length = strnlen(date, sizeof text - 1);
    memcpy(text, date, length);
    text[length++] = ' ';
    made_for = now;
    zone_names[0] = tzname[0];
    zone_names[1] = tzname[1];
    zone_offset = timezone;
  }
  return {text, length};
}

// Room left for the date at the start of a line made before the lock is taken; the
// date is put in under the lock, so that the dates of a file follow its order.
static constexpr size_t DATE_WIDTH = 20;

static void stamp_date(std::string &line) {
  std::string_view date = line_date();
  if (date.size() == DATE_WIDTH)
    memcpy(line.data(), date.data(), DATE_WIDTH);
  else
    line.replace(0, DATE_WIDTH, date);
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
  if (!logname || !log_path(lg1, dirlog, logname, ".lg1") || !log_path(lg2, dirlog, logname, ".lg2")) {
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
  memcpy(filename, chosen, strlen(chosen) + 1);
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
  if (!logname || !log_path(filename, dirlog, logname, ".lck")) {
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

// Writes a text on the log: in shared mode under the lock, appended with one write
// to the file chosen afresh, which is closed after; in private mode on the open
// stream, which is left for the other file first once it reached the size limit.
// A dated text starts with DATE_WIDTH bytes of room for the date, filled in just
// before the write. 0 done, -1 when the log cannot be had (nothing written).
static int with_log(std::string &text, bool dated) {
  const bool to_file = log_mode == 1 && !log_debug;
  std::optional<BlockLogSignals> blocked;
  if (!to_file) blocked.emplace();
  SharedLogLock lock;
  if (!lock.held()) return -1;
  if (to_file) {
    logclose();
    int fd = open_current_log(log_racine);
    if (fd < 0) return -1;
    if (dated) stamp_date(text);
    (void)write_whole(fd, text.data(), text.size());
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
  if (dated) stamp_date(text);
  fwrite(text.data(), 1, text.size(), log_fp);
  fflush(log_fp);
  if (log_mode == 1) logclose();
  return 0;
}

// A number as "%04d" prints it.
static void append_04d(std::string &out, int n) {
  if (n < 0 || n > 9999) {
    appendf(out, "%04d", n);
    return;
  }
  char digits[4] = {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                    static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  out.append(digits, sizeof digits);
}

// Starts a line with room for its date and the head from the guard variables:
// "<letter><module><message> [<process text> ]<function>[ [L<point>]]: ".
static void begin_line(std::string &line) {
  line.assign(DATE_WIDTH, ' ');
  line += logletter(nl_level);
  append_04d(line, nl_module);
  append_04d(line, nl_msgnum);
  line += ' ';
  if (log_mode == 1) {
    line += process_str;
    line += ' ';
  }
  line += nl_funcname ? nl_funcname : "";
  if (nl_line) {
    char point[16];
    auto end = std::to_chars(point, point + sizeof point, nl_line).ptr;
    line += " [L";
    line.append(point, end);
    line += ']';
  }
  line += ": ";
}

// Ends a line begun by begin_line and holding its text with the end for the errno
// saved at the call, and writes it; the failure point goes once it is written.
static int finish_line(std::string &line, int saved_errno) {
  if (saved_errno == 0)
    line += '\n';
  else if (saved_errno > 0 && strerrordesc_np(saved_errno))
    appendf(line, " (%d: %s)\n", saved_errno, strerror(saved_errno));
  else
    appendf(line, " (%d)\n", saved_errno);
  int rc = with_log(line, true);
  if (rc == 0) nl_line = 0;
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

// The text of a line is written on one line and drives no terminal that reads the
// log: every control character from `from` on (a line end or an escape that came
// with a peer's text, say) is written in C notation, "\n", "\r" and "\x" with two
// hexadecimal digits for the others. The tab stays: it neither ends a line nor
// starts a terminal sequence, and the list dumps indent with it.
static void escape_controls(std::string &s, size_t from) {
  auto control = [](unsigned char c) { return (c < 32 && c != '\t') || c == 127; };
  size_t i = from;
  while (i < s.size() && !control(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) return;
  std::string out(s, 0, i);
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!control(c)) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      static const char hex[] = "0123456789abcdef";
      const char code[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
      out.append(code, sizeof code);
    }
  }
  s.swap(out);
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
  int saved_errno = errno;
  errno = 0;
  const char *format = fmt ? fmt : "";
  size_t len = strnlen(format, FORMAT_MAX + 1);
  std::string changed;  // the format, when it is cut or loses line ends
  if (len > FORMAT_MAX || memchr(format, '\n', len)) {
    changed.assign(format, len > FORMAT_MAX ? safe_cut(format, FORMAT_MAX) : len);
    one_line(changed);
    format = changed.c_str();
  }
  LineBuffer line;
  begin_line(*line);
  const size_t text_at = line->size();
  va_list ap;
  va_start(ap, fmt);
  vappendf(*line, format, ap);
  va_end(ap);
  // Line ends that close the text are the line's own end, not text to show.
  while (line->size() > text_at && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  escape_controls(*line, text_at);
  return finish_line(*line, saved_errno);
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
  int saved_errno = errno;
  errno = 0;
  std::string text;
  va_list ap;
  va_start(ap, fmt);
  vappendf(text, fmt ? fmt : "", ap);
  va_end(ap);
  one_line(text);
  escape_controls(text, 0);
  nl_funcname = "builtin";
  nl_module = 0;
  nl_level = level;
  nl_msgnum = 0;
  LineBuffer line;
  begin_line(*line);
  *line += text;
  finish_line(*line, saved_errno);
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
static int write_plain(std::string &text) {
  int rc = with_log(text, false);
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
    appendf(banner, "\n********* %sSTART OF APPLICATION \"%s\", LOGLEVEL=\"%d\"", std::string(line_date()).c_str(),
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
