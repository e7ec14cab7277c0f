// The log: numbered text lines with date, level letter, module and message numbers.
// In shared mode several processes write one pair of files (.lg1/.lg2, used in turn
// at the size limit), each line under the exclusive lock of the log's lock file; in
// private mode one process keeps its own stream open. Unlike the rest of the
// library, the log's own operations return 0 for success and -1 for failure.
#pragma once
#include <cstdio>
#include <sys/types.h>

// Guard variables, set by every log call just before nl_log.
extern const char *nl_funcname;  // calling function
extern int nl_module;            // module number (four digits)
extern int nl_level;             // level of the line
extern int nl_msgnum;            // message number within the module (four digits)
extern int nl_line;              // failure point, printed as "[L%d]" once, then reset
extern const char *errstr;       // static text of the last failure ("Bad end: %s")

// Configuration.
extern int nl_loglevel;  // highest level written (0 until the log starts, then 20)
extern int nl_mask;      // non-zero silences every guarded call
extern int nl_highlog;   // 1 when nl_loglevel is 31 or more
extern int nlphighlog;   // the same switch as -1 or 0, for the transport
extern long max_logsize; // size at which the other log file is taken (100000)
// Look-up of the log settings: mygetenv at first, the preference look-up once a
// preference file has been read.
extern char *(*pfngetpref)(const char *name);

// Log state.
extern int log_mode;            // 1 shared mode, anything else private mode
extern int log_debug;           // non-zero: the log is the error stream
extern char *log_racine;        // base name of the log files
extern FILE *log_fp;            // the open log stream, or null
extern int log_fdlock;          // lock file descriptor, -1 when not open
extern char process_str[1024];  // process text of shared mode
extern char dirlog[1024];       // log directory
extern char filename[1024];     // path of the log or lock file being opened

// Starts the log: reads <prefix>LOGLEVEL, <prefix>MASK and MAX_LOGSIZE, opens the
// lock file (shared mode) or the log (private mode) and writes the banner when the
// level is 20 or more. 0 done, -1 failure (errstr set).
int log_init2(int mode, const char *procname, const char *prefix, const char *logname, int debug,
              const char *extra);
int log_init(int mode, const char *procname, const char *prefix, const char *logname, int debug);

// Writes one line with the guard variables and the printf-style text; errno at the
// call adds its number and text. The line ends of the format become blanks (one at
// its end goes); the control characters of the text but the tab, line ends that came
// with the arguments among them, are written escaped ("\n", "\r", "\x1b"). Returns 0, or -1 when the log cannot be opened
// (nothing written). Leaves errno 0 and nl_line 0.
__attribute__((format(printf, 1, 2))) int nl_log(const char *fmt, ...);

// Letter of a level: E, I, X, V, D, or ? for another number.
char logletter(int level);

// Opens the log file to use now into log_fp (the error stream when debug is set).
// 0 done, -1 failure (errstr set); leaves errno 0.
int logopen(const char *logname, int debug);
// Closes the log stream (never the error stream) and clears log_fp.
void logclose();

// Opens the lock file <log dir>/log/<name>.lck once per process. 0 or -1.
int semlog_init(const char *logname);
// Take and release the exclusive lock; 0 also when no lock file is open, -1 when
// the lock cannot be taken.
int semlog_wait();
int semlog_signal();

// Computes dirlog (product directory for the super-user, <home>/.<application>
// otherwise) and makes its "log" subdirectory. 0 or -1 (errstr set).
int set_dirlog();
// Moves the log into the subdirectory "log" of <log dir>/log/<name>, owned by the
// given user and group. -1 done, 0 failure.
int set_new_subdirlog(uid_t uid, gid_t gid, const char *name);

// Reads the level, mask and size limit again through pfngetpref, keeping each that
// is not found; a changed level is noted in the log.
void log_reset_defaults(const char *unused, const char *prefix);
// Sets nl_loglevel and the two switches; returns the previous level.
int xlog_setlevel(int level);

// Logs a formatted text under a priority number instead of a level; returns 0.
__attribute__((format(printf, 2, 3))) int err_log(int priority, const char *fmt, ...);
// Logs a failed assertion at level 10; execution continues.
void assert_error(const char *file, int line);
// Name of a signal ("SIGTERM"), or "SIG:<n>" in a static buffer for an unlisted one.
const char *signal_str(int sig);

// True when a line of this level is to be written: the guard that every call site
// tests before setting the guard variables.
inline bool nl_logon(int level) {
  return nl_mask == 0 && nl_loglevel >= level && (level <= 30 || nl_highlog);
}

// Every line names the function it stands for, but inside a lambda __func__ is
// "operator()": a function whose lambdas log opens with OKU_LOG_FUNCTION(), and the
// lines of its lambdas then carry its name. Elsewhere this null name leaves __func__.
inline constexpr const char *oku_log_function = nullptr;
#define OKU_LOG_FUNCTION() static constexpr const char *oku_log_function = __func__

// The guarded call: OKU_LOG(level, module, msgnum, format, arguments...), under the
// name of the calling function.
#define OKU_LOG(level, module, msgnum, ...)                                    \
  do {                                                                         \
    if (nl_logon(level)) {                                                     \
      nl_funcname = oku_log_function ? oku_log_function : __func__;            \
      nl_module = (module);                                                    \
      nl_level = (level);                                                      \
      nl_msgnum = (msgnum);                                                    \
      nl_log(__VA_ARGS__);                                                     \
    }                                                                          \
  } while (0)
