#include "runtime/syshelp.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

extern char **environ;

const char *nl_dirchars = "._+-@%&~:=";

namespace {
constexpr int kPipeSlots = 40;     // command-pipe table, indexed by the parent's descriptor
constexpr int kLastSignal = 32;    // signals saved around a command: 1 to 32
constexpr size_t kPathMax = 1024;  // longest path of the tree walk, longest file name
constexpr size_t kMkpathMax = 2048;

pid_t pipe_pids[kPipeSlots];
struct sigaction saved_actions[kLastSignal + 1];
unsigned saved_alarm;
int uname_counter;
volatile sig_atomic_t lock_timedout;

// The environment handed to commands: the private one, the process one before the
// program has set the private one up (a command without PATH would find nothing).
char **command_environ() { return myenviron ? myenviron : environ; }

// Exit status of a waited child: its code, -2 when a signal ended it, 0 when stopped.
int child_status(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return -2;
  return 0;
}

// Waits for one child, through interruptions; -1 when it cannot be waited for.
int wait_child(pid_t pid) {
  int st = 0;
  for (;;) {
    pid_t r = waitpid(pid, &st, 0);
    if (r >= 0) return child_status(st);
    if (errno != EINTR) return -1;
  }
}

// Makes one directory with exactly `mode`: mkdir filters it through the umask, so
// the mode is set again on the directory made here. A directory that appeared
// meanwhile (another process) counts as made. -1 done, 0 failed.
int make_dir(const char *path, int mode) {
  if (mkdir(path, mode) == 0) {
    // Through a descriptor of the directory just made: a link put in its place
    // meanwhile is not followed.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
    if (fd >= 0) close(fd);
    return ok ? -1 : 0;
  }
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? -1 : 0;
}

bool is_dir(const char *path, bool *exists) {
  struct stat st;
  *exists = stat(path, &st) == 0;
  return *exists && S_ISDIR(st.st_mode);
}

// Components of a path, runs of "/" counting as one separator.
std::vector<std::string_view> components(std::string_view p) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    size_t j = i;
    while (j < p.size() && p[j] != '/') ++j;
    if (j > i) out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string absname(const char *path) {
  std::string_view p(path);
  std::vector<std::string_view> comps = components(p);
  std::string cwd;
  bool absolute = !p.empty() && p[0] == '/';
  std::vector<std::string_view> out;
  if (!absolute && !comps.empty() && (comps[0] == "." || comps[0] == "..")) {
    cwd = mygetcwd();
    absolute = !cwd.empty() && cwd[0] == '/';
    out = components(cwd);
  }
  for (std::string_view c : comps) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  std::string r;
  for (std::string_view c : out) {
    if (absolute || !r.empty()) r.push_back('/');
    r.append(c.data(), c.size());
  }
  if (r.empty()) r.push_back('/');
  return r;
}

void report_whats(const std::string &text) { xspace(text.c_str(), "ERR_WHATS"); }

bool allowed_in_name(unsigned char c) {
  return std::isalnum(c) || (c && std::strchr("#+-.:_", c)) || (c && std::strchr(nl_dirchars, c));
}

// ---- tree walk ----
// Directory handles live in `depth` slots used in turn, one per level. A deeper
// level that needs an ancestor's slot closes the ancestor's handle; the ancestor
// opens its directory again when it resumes and skips the entries already seen.
struct Walk {
  oku_ftw_fn fn;
  int slots;
  std::vector<int> owner;  // level holding each slot, -1 free
  std::vector<DIR *> dirs;  // handle of each level on the current branch
};

DIR *open_level(Walk &w, const std::string &path, int level) {
  int slot = level % w.slots;
  int prev = w.owner[slot];
  if (prev >= 0 && prev != level && w.dirs[prev]) {
    closedir(w.dirs[prev]);
    w.dirs[prev] = nullptr;
  }
  DIR *d = opendir(path.c_str());
  if (static_cast<int>(w.dirs.size()) <= level) w.dirs.resize(level + 1, nullptr);
  w.dirs[level] = d;
  w.owner[slot] = d ? level : -1;
  return d;
}

void close_level(Walk &w, int level) {
  if (w.dirs[level]) closedir(w.dirs[level]);
  w.dirs[level] = nullptr;
  if (w.owner[level % w.slots] == level) w.owner[level % w.slots] = -1;
}

int walk_dir(Walk &w, const std::string &path, int level);

// Reads one object's status, calls fn, and walks it when it is a readable directory.
int walk_object(Walk &w, const std::string &path, int level) {
  struct stat st {};
  int type = 0;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != EACCES) return -1;
    type = 3;
  } else if (S_ISDIR(st.st_mode)) {
    if (open_level(w, path, level)) {
      type = 1;
    } else {
      if (errno != EACCES) return -1;
      type = 2;
    }
  }
  int r = w.fn(path.c_str(), &st, type);
  if (r == 0 && type == 1) return walk_dir(w, path, level);
  if (type == 1) close_level(w, level);
  return r;
}

int walk_dir(Walk &w, const std::string &path, int level) {
  long seen = 0;
  int result = 0;
  for (;;) {
    DIR *d = w.dirs[level];
    if (!d) {  // closed by a deeper level: reopen and skip what was read
      d = open_level(w, path, level);
      if (!d) return -1;
      for (long i = 0; i < seen; ++i) {
        if (!readdir(d)) break;
      }
    }
    errno = 0;
    struct dirent *e = readdir(d);
    if (!e) {
      if (errno != 0) result = -1;
      break;
    }
    ++seen;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string child = path + "/" + e->d_name;
    if (child.size() > kPathMax) {
      close_level(w, level);
      errno = ENAMETOOLONG;
      return -1;
    }
    int r = walk_object(w, child, level + 1);
    if (r != 0) {
      close_level(w, level);
      return r;
    }
  }
  close_level(w, level);
  return result;
}
}  // namespace

// ---- Commands and signals ----

void defsigsystem(int sig) { pfn_signal(sig, defsigsystem); }

void xsavesigs() {
  saved_alarm = pfn_alarm(0);
  for (int sig = 1; sig <= kLastSignal; ++sig) {
    // The whole action is kept (flags, mask, SA_SIGINFO handlers), so that what is
    // put back is exactly what was there; SIGKILL, SIGSTOP and the C library's own
    // signals cannot be read or changed and are left alone.
    if (sigaction(sig, nullptr, &saved_actions[sig]) != 0) continue;
    if (sig == SIGCHLD)
      pfn_signal(sig, SIG_DFL);
    else
      pfn_signal(sig, defsigsystem);
  }
}

void xrestsigs() {
  for (int sig = 1; sig <= kLastSignal; ++sig) sigaction(sig, &saved_actions[sig], nullptr);
  pfn_alarm(saved_alarm);
}

void xdflsigs() {
  for (int sig = 1; sig <= kLastSignal; ++sig) pfn_signal(sig, SIG_DFL);
  pfn_alarm(saved_alarm);
}

int myspecialsystem(const char *command) {
  xsavesigs();
  pid_t pid = fork();
  if (pid < 0) {
    OKU_LOG(10, 2, 250, "Fork error");
    xrestsigs();
    return -3;
  }
  if (pid == 0) {
    xdflsigs();
    execle("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr), command_environ());
    static const char msg[] = "\r\nerreur execle\r\n";
    (void)!write(2, msg, sizeof msg - 1);
    _exit(-1);
  }
  int r = wait_child(pid);
  xrestsigs();
  return r;
}

FILE *mypopen(const char *command, const char *mode) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
  bool reading = mode[0] == 'r';
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  int mine = reading ? fds[0] : fds[1];
  int theirs = reading ? fds[1] : fds[0];
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The command must not keep the caller's ends of earlier pipes open, or their
    // readers would never see an end of file.
    for (int fd = 0; fd < kPipeSlots; ++fd)
      if (pipe_pids[fd] != 0 && fd != theirs) close(fd);
    close(mine);
    int target = reading ? 1 : 0;
    if (theirs != target) {
      dup2(theirs, target);
      close(theirs);
    }
    execle("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr), command_environ());
    _exit(-1);
  }
  close(theirs);
  if (mine >= 0 && mine < kPipeSlots) pipe_pids[mine] = pid;
  FILE *f = fdopen(mine, reading ? "r" : "w");
  if (!f) {
    close(mine);
    if (mine < kPipeSlots) pipe_pids[mine] = 0;
    wait_child(pid);
  }
  return f;
}

int mypclose(FILE *stream) {
  if (!stream) return -1;
  int fd = fileno(stream);
  oku_sighandler old = pfn_signal(SIGPIPE, SIG_IGN);
  fclose(stream);
  if (old != SIG_ERR) pfn_signal(SIGPIPE, old);
  if (fd >= 0 && fd < kPipeSlots && pipe_pids[fd] != 0) {
    pid_t pid = pipe_pids[fd];
    pipe_pids[fd] = 0;
    return wait_child(pid);
  }
  return wait_child(-1);
}

// ---- Directories and paths ----

int mymkpath(const char *path, int mode) {
  if (!path || !*path) return -1;
  std::string p(path);
  bool exists;
  if (is_dir(p.c_str(), &exists)) return 0;
  if (exists) return -1;
  // Make every missing prefix, top down.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    if (p[i - 1] == '/') continue;  // a run of "/"
    if (i >= kMkpathMax) return -1;
    std::string prefix = p.substr(0, i);
    if (is_dir(prefix.c_str(), &exists)) continue;
    if (exists || !make_dir(prefix.c_str(), mode)) return -1;
  }
  return 0;
}

int mymkfilepath(const char *path, int mode) {
  if (!path) return -1;
  const char *slash = std::strrchr(path, '/');
  if (!slash || slash == path) return 0;
  return mymkpath(std::string(path, slash - path).c_str(), mode);
}

int chkpath(char *path, int mode) {
  OKU_LOG(40, 1, 70, "Entering with %s", path);
  char *slash = path && path[0] ? std::strrchr(path + 1, '/') : nullptr;
  if (!slash) return -1;
  *slash = '\0';
  int ok = -1;
  bool exists;
  if (!is_dir(path, &exists)) {
    if (exists)
      ok = 0;
    else if (!chkpath(path, mode) || !make_dir(path, mode))
      ok = 0;
  }
  *slash = '/';
  if (!ok) OKU_LOG(10, 1, 70, "Bad end");
  return ok;
}

int mymkdir(const char *path, int mode) { return mkdir(path, mode); }
DIR *myopendir(const char *path) { return opendir(path); }
int myclosedir(DIR *dir) { return dir ? closedir(dir) : 0; }

char *myreaddir(DIR *dir) {
  if (!dir) return nullptr;
  struct dirent *e = readdir(dir);
  return e ? e->d_name : nullptr;
}

char *mygetcwd() {
  static char cwd[1024];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  return cwd;
}

int mychdir(const char *path) { return path && chdir(path) == 0 ? -1 : 0; }

static char *to_dirsep(char *path, char sep) {
  if (!path) return path;
  char *w = path;
  for (const char *r = path; *r;) {
    if (*r == '/' || *r == '\\') {
      while (*r == '/' || *r == '\\') ++r;
      *w++ = sep;
    } else {
      *w++ = *r++;
    }
  }
  *w = '\0';
  return path;
}

char *tounixdir(char *path) { return to_dirsep(path, '/'); }
char *todosdir(char *path) { return to_dirsep(path, '\\'); }

int getabsname(const char *path, char *out) {
  std::string r = absname(path ? path : "");
  std::memcpy(out, r.c_str(), r.size() + 1);
  return -1;
}

int getrelnam(const char *from, const char *to, char *out) {
  std::vector<std::string_view> a = components(from ? from : "");
  std::vector<std::string_view> b = components(to ? to : "");
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  std::string r;
  if (k == a.size() && k == b.size()) {
    r = ".";
  } else {
    for (size_t i = k; i < a.size(); ++i) r += "../";
    for (size_t i = k; i < b.size(); ++i) {
      r += b[i];
      r += '/';
    }
    if (!r.empty()) r.pop_back();
  }
  std::memcpy(out, r.c_str(), r.size() + 1);
  return -1;
}

int whats(char *name) {
  if (!name) return 0;
  char *start = name;
  while (*start == ' ' || *start == '\t') ++start;
  std::memmove(name, start, std::strlen(start) + 1);
  for (char *p = name; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      *p = '\0';
      break;
    }
  }
  std::string abs = absname(name);
  size_t cut = abs.rfind('/');
  std::string dir = cut == std::string::npos ? "" : abs.substr(0, cut);
  std::string last = cut == std::string::npos ? abs : abs.substr(cut + 1);
  bool exists;
  if (!dir.empty() && !is_dir(dir.c_str(), &exists)) {
    report_whats("Can't access directory '" + dir + "'");
    return 0;
  }
  if (last.empty()) return 0;
  if (last.size() > kPathMax) {
    report_whats("File '" + last + "' name too large (Max:" + std::to_string(kPathMax) + ")");
    return 0;
  }
  bool ok = last[0] != '-';
  for (unsigned char c : last) ok = ok && allowed_in_name(c);
  if (!ok) {
    report_whats("'" + last + "': bad character");
    return 0;
  }
  return -1;
}

char *get_cpnt_name(char *name) {
  OKU_LOG(10, 1, 70, "Entering with %s", name);
  char *r = name;
  if (name) {
    for (char *p = name; *p; ++p)
      if ((*p == ':' || *p == '/') && p[1]) r = p + 1;
  }
  OKU_LOG(10, 1, 70, "Exiting with %s", r);
  return r;
}

char *bin_pathname(const char *name) {
  if (!name || !*name) return nullptr;
  std::string r = std::strchr(name, '/') ? std::string(name)
                                          : std::string(dirvusk ? dirvusk : "") + "/bin/" + name;
  return pool_copy(r.data(), r.size());
}

char *oku_basename_dirsep(char *path, int sep) {
  if (!path) return nullptr;
  size_t n = std::strlen(path);
  while (n > 0 && path[n - 1] == sep) path[--n] = '\0';
  char *last = std::strrchr(path, sep);
  return last ? last + 1 : path;
}

char *oku_basename(char *path) { return oku_basename_dirsep(path, '/'); }

char *oku_dirname_dirsep(char *path, int sep) {
  static char dot[] = ".";
  if (!path || !*path) return dot;
  size_t n = std::strlen(path);
  while (n > 1 && path[n - 1] == sep) --n;  // trailing separators
  while (n > 0 && path[n - 1] != sep) --n;  // last component
  if (n == 0) {
    std::strcpy(path, ".");
    return path;
  }
  while (n > 1 && path[n - 1] == sep) --n;  // the run before it
  path[n] = '\0';
  return path;
}

char *oku_dirname(char *path) { return oku_dirname_dirsep(path, '/'); }

char *myuname() {
  static char name[kPathMax + 16];
  const char *dir = mygetenv("TMPDIR");
  if (!dir || std::strcmp(dir, "(null)") == 0) dir = "/tmp";
  std::snprintf(name, sizeof name, "%s/N%05d%03d", dir, static_cast<int>(getpid()), uname_counter++);
  return name;
}

bool write_whole(int fd, const void *data, std::size_t n) {
  const char *p = static_cast<const char *>(data);
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// ---- Users and groups ----

int nametouid(const char *name, uid_t *uid) {
  struct passwd *pw = name ? getpwnam(name) : nullptr;
  *uid = pw ? pw->pw_uid : 0;
  return pw ? -1 : 0;
}

int nametogid(const char *name, gid_t *gid) {
  struct group *gr = name ? getgrnam(name) : nullptr;
  *gid = gr ? gr->gr_gid : 0;
  return gr ? -1 : 0;
}

static int copy_name(char *out, const char *name) {
  if (!name) {
    out[0] = '\0';
    return 0;
  }
  std::snprintf(out, 256, "%s", name);
  return -1;
}

int uidbyno(char *name, uid_t uid) {
  struct passwd *pw = getpwuid(uid);
  return copy_name(name, pw ? pw->pw_name : nullptr);
}

int gidbyno(char *name, gid_t gid) {
  struct group *gr = getgrgid(gid);
  return copy_name(name, gr ? gr->gr_name : nullptr);
}

uid_t my_getuid() { return getuid(); }

// ---- Tree walk and lock ----

int myftw(const char *root, oku_ftw_fn fn, int depth) {
  if (!root || !fn) return -1;
  Walk w;
  w.fn = fn;
  w.slots = depth < 1 ? 1 : depth;
  w.owner.assign(w.slots, -1);
  w.dirs.assign(1, nullptr);
  int r = walk_object(w, root, 0);
  for (DIR *d : w.dirs)
    if (d) closedir(d);
  return r;
}

void mycatchalrm(int) { lock_timedout = 1; }

int tolock(int fd, int type, int ms) {
  struct flock fl {};
  fl.l_type = static_cast<short>(type);
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file
  if (fcntl(fd, F_SETLK, &fl) == 0) return -1;
  int busy = errno == EAGAIN || errno == EACCES ? -2 : 0;
  if (ms <= 0 || busy == 0) return busy;

  struct sigaction act {}, oldact{};
  act.sa_handler = mycatchalrm;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no restart: the alarm must end the wait
  sigaction(SIGALRM, &act, &oldact);
  lock_timedout = 0;
  // alarm() and this timer are one and the same on this platform: what was armed
  // (by either) is read back here and armed again afterwards.
  // The timer fires again every 100 ms after the first time: should it expire just
  // before the wait begins, the next firing still ends the wait.
  struct itimerval it {}, oldit{}, off{};
  it.it_value.tv_sec = ms / 1000;
  it.it_value.tv_usec = (ms % 1000) * 1000;
  it.it_interval.tv_usec = 100000;
  setitimer(ITIMER_REAL, &it, &oldit);

  int r;
  for (;;) {
    if (fcntl(fd, F_SETLKW, &fl) == 0) {
      r = -1;
      break;
    }
    if (lock_timedout) {
      r = -2;
      break;
    }
    // Another signal broke the wait: the timer still runs, so wait again. Any
    // other error is a failure, never a reason to try again.
    if (errno != EINTR) {
      r = 0;
      break;
    }
  }

  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &oldact, nullptr);
  setitimer(ITIMER_REAL, &oldit, nullptr);
  return r;
}
