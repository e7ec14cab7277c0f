// The journal: its files, its lock and the monthly archive.
#include "runtime/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/safefile.h"
#include "runtime/strutil.h"

char *jrnl_file = nullptr;
FILE *jrnl_fp = nullptr;
char cur_month[3] = "";
int jrnl_fdlock = -1;
char *jrnl_file2 = nullptr;
FILE *jrnl_fp2 = nullptr;
int dodup = 0;
unsigned Gsess_id = 0;
char journal_type[2] = "N";
int (*pfnjrnl_add)(char, int, int, char, const char *, ...) = nullptr;

namespace {
constexpr int MODULE = 52;
constexpr int PATH_MAX_LEN = 1024;
constexpr int TEXT_MAX = 1024;

bool jrnl_started = false;
// Year of cur_month, so that an archive made after that month ended is told
// apart from last year's archive of the same month.
int cur_year = 0;


void free_text(char *&p) {
  if (p) xmfree(p);
  p = nullptr;
}

struct tm now_tm() {
  time_t now = pfn_time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  return tm;
}

struct tm local_tm(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  return tm;
}

// The month of a broken-down time on two digits ("01" to "12").
void month_text(char *out, const struct tm &tm) {
  int m = tm.tm_mon + 1;
  out[0] = static_cast<char>('0' + m / 10);
  out[1] = static_cast<char>('0' + m % 10);
  out[2] = '\0';
}

// First second of the month after (year, month 1-12), local time.
time_t month_end(int year, int month) {
  struct tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;  // month is 1-based: this is the next month, mktime carries
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// Opens `file` with `flags`; when it has to be made, it gets mode 0644 whatever
// the process's file-creation mask, so that a journal made by the super-user is
// never writable by everyone.
int open_0644(const char *file, int flags) {
  int fd = safe_open(file, flags | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    fchmod(fd, 0644);
    return fd;
  }
  if (errno != EEXIST) return -1;
  return safe_open(file, flags, 0);
}

// "<dirapplic>/<nomapplic>_<month>.jl2"; false when it does not fit.
bool archive_name(char *out, const char *month) {
  int n = snprintf(out, PATH_MAX_LEN, "%s%c%s_%s.%s", dirapplic ? dirapplic : "", '/',
                   nomapplic ? nomapplic : "", month, "jl2");
  return n >= 0 && n < PATH_MAX_LEN;
}

// The journal text: the format cut at 1024 characters, a final line end dropped
// and the others made blanks, applied to the arguments. A line end coming from
// an argument would start a forged journal line, so it becomes a blank as well.
void journal_text(char *out, const char *format, va_list ap) {
  char fmt[TEXT_MAX + 1];
  snprintf(fmt, sizeof fmt, "%s", format ? format : "");
  size_t n = strlen(fmt);
  if (n && fmt[n - 1] == '\n') fmt[--n] = '\0';
  for (char *p = fmt; *p; ++p)
    if (*p == '\n') *p = ' ';
  vsnprintf(out, TEXT_MAX, fmt, ap);
  for (char *p = out; *p; ++p)
    if (*p == '\n') *p = ' ';
}
}  // namespace

// ---- Lock file ----

int semjrnl_init(const char *name) {
  if (jrnl_fdlock >= 0) return -1;
  char path[PATH_MAX_LEN];
  int n = snprintf(path, sizeof path, "%s%c%s.lck", dirapplic ? dirapplic : "", '/',
                   name ? name : "");
  if (n < 0 || n >= PATH_MAX_LEN) return 0;
  int fd = open_0644(path, O_RDWR);
  if (fd < 0) return 0;
  fchmod(fd, 0644);
  jrnl_fdlock = fd;
  return -1;
}

int semjrnl_wait() {
  if (jrnl_fdlock < 0) return -1;
  while (flock(jrnl_fdlock, LOCK_EX) != 0)
    if (errno != EINTR) {
      OKU_LOG(10, MODULE, 2, "cannot lock the journal");
      return 0;
    }
  return -1;
}

int semjrnl_signal() {
  if (jrnl_fdlock < 0) return -1;
  while (flock(jrnl_fdlock, LOCK_UN) != 0)
    if (errno != EINTR) return 0;
  return -1;
}

// ---- Streams ----

int jrnl_open2(const char *file, FILE **fp) {
  if (!file || !fp) return 0;
  FILE *f = nullptr;
  int fd = open_0644(file, O_RDWR | O_APPEND);
  if (fd >= 0) {
    f = fdopen(fd, "a+");
  } else if ((fd = open_0644(file, O_WRONLY | O_APPEND)) >= 0) {
    // Appending only: a journal we may not read is still never emptied.
    f = fdopen(fd, "a");
  }
  if (!f) {
    if (fd >= 0) close(fd);
    OKU_LOG(10, MODULE, 1, "Warning - cannot open public log file %s", file);
    return 0;
  }
  *fp = f;
  return -1;
}

int jrnl_open(const char *file) { return jrnl_open2(file, &jrnl_fp); }

void jrnl_close2(FILE **fp) {
  if (fp && *fp) {
    fclose(*fp);
    *fp = nullptr;
  }
}

void jrnl_close() { jrnl_close2(&jrnl_fp); }

// ---- Set-up ----

int jrnl_init(const char *prefix) {
  if (jrnl_started) return -1;
  char var[256];
  snprintf(var, sizeof var, "%sJRNLFILE", prefix ? prefix : "");
  const char *env = mygetenv(var);
  char path[PATH_MAX_LEN];
  if (env && *env)
    snprintf(path, sizeof path, "%s", env);
  else
    snprintf(path, sizeof path, "%s%c%s.%s", dirapplic ? dirapplic : "", '/',
             nomapplic ? nomapplic : "", "jl2");
  char *name = merge_str(path, nullptr);
  if (!name) return 0;
  free_text(jrnl_file);
  jrnl_file = name;

  struct tm now = now_tm();
  month_text(cur_month, now);
  cur_year = now.tm_year + 1900;

  if (!semjrnl_init(nomapplic)) {
    errstr = "Can't find lock file";
    return 0;
  }
  // A journal last changed in another month goes to that month's archive. This
  // is done under the lock: two processes starting together must not both move
  // it, the second one deleting the archive the first has just made.
  semjrnl_wait();
  struct stat st;
  if (stat(jrnl_file, &st) == 0) {
    struct tm changed = local_tm(st.st_ctime);
    if (changed.tm_mon != now.tm_mon) {
      char month[3];
      char archive[PATH_MAX_LEN];
      month_text(month, changed);
      if (archive_name(archive, month)) {
        unlink(archive);
        rename(jrnl_file, archive);
      }
    }
  }
  semjrnl_signal();
  jrnl_started = true;
  return -1;
}

// ---- Lines ----

int oku_jrnl(char type, int module, int msgnum, char jclass, const char *format, ...) {
  if (!jrnl_file) {
    OKU_LOG(10, MODULE, 3, "Bad end : journal not started");
    return 0;
  }
  if (!semjrnl_wait()) return 0;

  struct tm now = now_tm();
  char month[3];
  month_text(month, now);
  if (strcmp(month, cur_month) != 0) {
    char archive[PATH_MAX_LEN];
    if (!archive_name(archive, cur_month)) {
      semjrnl_signal();
      return 0;
    }
    // An archive made after the month this process last wrote in ended was made
    // by another process in this round: leave it. An older one is last year's and
    // is replaced (rename replaces it at once).
    struct stat st;
    bool archived = stat(archive, &st) == 0 && st.st_ctime >= month_end(cur_year, atoi(cur_month));
    if (!archived && access(jrnl_file, F_OK) == 0) rename(jrnl_file, archive);
    memcpy(cur_month, month, sizeof cur_month);
    cur_year = now.tm_year + 1900;
  }

  char text[TEXT_MAX];
  va_list ap;
  va_start(ap, format);
  journal_text(text, format, ap);
  va_end(ap);
  char date[DSP_DATE_MAX];
  dsp_msg_date(date);

  if (!jrnl_open(jrnl_file)) {
    semjrnl_signal();
    return 0;
  }
  if (dodup && jrnl_file2 && !jrnl_open2(jrnl_file2, &jrnl_fp2)) jrnl_fp2 = nullptr;
  // "%3.3d" and "%5.5d" print what "%03.3d" and "%05.5d" do: with a precision the
  // zero flag has no effect.
  bool written = true;
  FILE *streams[2] = {jrnl_fp, jrnl_fp2};
  for (FILE *f : streams)
    if (f) {
      int n = fprintf(f, "%c %s %c%3.3d%5.5d %c%u %s\n", 'A', date, type, module, msgnum,
                      jclass, Gsess_id, text);
      if ((fflush(f) != 0 || n < 0) && f == jrnl_fp) written = false;
    }
  jrnl_close();
  jrnl_close2(&jrnl_fp2);
  semjrnl_signal();
  if (!written) OKU_LOG(10, MODULE, 4, "Warning - cannot write public log file %s", jrnl_file);
  return written ? -1 : 0;
}

void open_session(unsigned sess_id) { Gsess_id = sess_id; }

void dup_jrnl(const char *file) {
  if (!file) return;
  char *copy = merge_str(file, nullptr);
  if (!copy) return;
  free_text(jrnl_file2);
  jrnl_file2 = copy;
  dodup = 1;
}

void stop_dup_jrnl() {
  dodup = 0;
  free_text(jrnl_file2);
}

char *get_jrnl_file() { return jrnl_file; }

void jrnl_end() { free_text(jrnl_file); }
