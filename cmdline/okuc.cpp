// okuc: the command-line client. One command per process: scan and check the command
// line, read the preference file, open a session on the backup server, find the
// command's row, load its parameters, run its handler, write its results; the exit
// status tells which stage failed. Also the program hooks and the final report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/handle.h"
#include "client/objstream.h"
#include "cmdline/comtab.h"
#include "cmdline/describe.h"
#include "cmdline/help.h"
#include "cmdline/mlcutil.h"
#include "cmdline/options.h"
#include "cmdline/paramtext.h"
#include "cmdline/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/hooks.h"
#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

static int disp_func(FILE *stream, const char *text);
static void mysigexit(int sig);

// The client handle of a pipe-mode run, the display callback and the signal handler.
static struct {
  okuc_handle *handle;
  okuc_disp_fn disp;
  void (*sigexit)(int);
} pokuc = {nullptr, disp_func, mysigexit};

constexpr std::uint32_t OLDEST_REFUSED_VERSION = 2816;

static int disp_func(FILE *stream, const char *text) {
  if (stream) {
    std::fprintf(stream, "%s\n", text ? text : "");
    std::fflush(stream);
  }
  return 1;
}

void pspace(const char *text) { OKU_LOG(10, MLC_MOD_FRAME, 1, "%s\n", text ? text : ""); }
void xspace(const char *text, const char *) { pspace(text); }

void usage() {
  std::printf("okuc -help\n");
  std::fflush(stdout);
  myexit(0);
}

// The report of a failing status as text: what myexit prints before the exception
// printer runs, and whether that printer runs.
static std::string report_head(int status, bool *run_printer) {
  *run_printer = false;
  const int state = psess ? mlcsess_state(psess) : -1;
  if (status <= 9 || (state & MLC_ST_NOINFO)) return "";
  std::string text;
  if (char *error = pmlc ? mlcobj_error_string(pmlc) : nullptr) {
    text = "Error: " + std::string(error) + "\n";
    std::free(error);
  }
  if (state & MLC_ST_MOREINFO) {
    text += "Exiting with error value: [" + std::to_string(pmlc ? mlcobj_error(pmlc) : 0) + "]\n";
    *run_printer = true;
  } else {
    text += "okuc error: Add '-moreinfo' option to get more information\n";
  }
  return text;
}

// What a caught signal writes, kept ready before every stage that can block: a
// signal handler may neither allocate nor use the standard streams.
static char signal_report[4096];
static size_t signal_report_len = 0;

static void prepare_signal_report() {
  bool printer = false;
  std::string text = report_head(24, &printer);
  if (printer && pmlc && !mlcobj_exception(pmlc) && mlcobj_comment(pmlc))
    text += "okuc : " + std::string(mlcobj_comment(pmlc)) + "\n";
  signal_report_len = std::min(text.size(), sizeof signal_report);
  std::memcpy(signal_report, text.data(), signal_report_len);
}

static void mysigexit(int) {
  size_t done = 0;
  while (done < signal_report_len) {
    const ssize_t n = ::write(STDERR_FILENO, signal_report + done, signal_report_len - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  _exit(24);
}

void myexit(int status) {
  OKU_LOG(60, MLC_MOD_FRAME, 2, "Entering myexit(%d)", status);
  std::fflush(stdout);
  if (status > 9) {
    OKU_LOG(10, MLC_MOD_FRAME, 3, "BAD END");
    bool printer = false;
    const std::string text = report_head(status, &printer);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    if (printer && pmlc) {
      const mlc_func f = mlcobj_exception(pmlc);
      (f ? f : mlcexcept_exception)(pmlc);
    }
  } else {
    OKU_LOG(60, MLC_MOD_FRAME, 4, "NORMAL END.");
  }
  std::fflush(nullptr);
  free_iotools_resource();
  if (pmlc) mlcobj_free(pmlc);
  pmlc = nullptr;
  if (pokuc.handle) okuc_free(pokuc.handle);
  pokuc.handle = nullptr;
  if (psess) mlcsess_free(psess);
  psess = nullptr;
  std::exit(status);
}

// A failing stage: its status goes into the session and ends the run.
[[noreturn]] static void stage_failed(int status) {
  mlcsess_set_exit_status(psess, status);
  myexit(status);
}

// Names a failure of the server session that the stage's own error would hide: a
// lost connection (131) or an answer that cannot be read (132), with the client
// library's text as the comment unless the stage left one. False, and nothing
// changed, when the client handle records neither.
static bool name_session_fault(okuc_handle *h) {
  int code = 0;
  switch (okuc_last_fault(h)) {
    case OKUC_FAULT_LOST: code = 131; break;
    case OKUC_FAULT_UNREADABLE: code = 132; break;
    default: return false;
  }
  if (const char *request = okuc_unanswered(h)) {
    // The one line that says what the server left unanswered.
    char line[160];
    std::snprintf(line, sizeof line, "no answer to %s from the backup server within %d seconds", request,
                  okuc_answer_timeout);
    std::fprintf(stderr, "okuc: %s\n", line);
    mlcobj_fail(pmlc, code, nullptr, line);
    return true;
  }
  mlcobj_fail(pmlc, code, nullptr, mlcobj_comment(pmlc) ? nullptr : okuc_errmsg(okuc_last_error(h)));
  return true;
}

// The session could not be opened or its login not checked. The advice to verify
// the login information stays for the failures it can help with (no server, a
// refused login); a connection lost on the way or an unreadable answer says so.
[[noreturn]] static void connection_failed(okuc_handle *h) {
  if (!name_session_fault(h)) {
    mlcobj_fail(pmlc, 130);
    mlcobj_set_exception(pmlc, mlcexcept_connection_error);
  }
  stage_failed(18);
}

// A handler failed. Its error 200 has no text of its own; when the session failed
// under it, the report names that failure.
[[noreturn]] static void handler_failed(okuc_handle *h) {
  if (mlcobj_error(pmlc) == 200) name_session_fault(h);
  stage_failed(22);
}

static bool is_debug_who() {
  const char *object = mlcobj_object(pmlc), *action = mlcobj_type(pmlc);
  return object && action && std::strcmp(object, "debug") == 0 && std::strcmp(action, "who") == 0;
}

// The far end of an object's pipe, started by a backup or restore job: the pipe
// named after the exact word "-r" (copied to standard output) or "-w" (standard
// input copied into it). Each failing stage ends with its own status, so that the
// job sees a failed stream.
[[noreturn]] static void pipe_mode(bool reading) {
  okuc_handle *h = okuc_alloc(mlcsess_host(psess), mlcsess_login(psess), mlcsess_password(psess),
                              mlcsess_lang(psess), mlcsess_nlpport(psess));
  pokuc.handle = h;
  if (!h) {
    mlcobj_fail(pmlc, 2);
    stage_failed(16);
  }
  const int pos = mlc_getposition(reading ? "-r" : "-w", 1);
  const char *pipe = pos >= 0 ? mlcsess_argtab(psess, pos + 1) : nullptr;
  if (!pipe) stage_failed(16);
  if (!okuc_set_disp_func(h, pokuc.disp, stderr)) stage_failed(17);
  prepare_signal_report();
  if (!okuc_connect_2(h)) connection_failed(h);
  if (!(reading ? okuc_daemon_read(h, pipe) : okuc_daemon_write(h, pipe))) {
    mlcobj_fail(pmlc, 200, nullptr, okuc_errmsg(okuc_last_error(h)));
    handler_failed(h);
  }
  mlcobj_set_error(pmlc, 0);
  myexit(0);
}

// A standard descriptor that the caller left closed is held by /dev/null opened the
// other way round: its reads or writes still fail, and no log file or connection
// opened later takes its number (a pipe-mode copy would else go into it).
static void hold_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

int main(int argc, char **argv, char **envp) {
  hold_closed_standard_descriptors();
  myenviron = envp;
  errstr = nullptr;
  for (int sig : {SIGSEGV, SIGBUS, SIGHUP, SIGQUIT, SIGINT, SIGTERM}) oku_signal(sig, pokuc.sigexit);
  // A closed standard output must fail the write (error 90), not kill the run.
  oku_signal(SIGPIPE, SIG_IGN);
  if (!nlp_inienv2("OKUC", "okuc", "okuc", oku_version)) std::exit(255);
  nlargs(argc, argv, oku_version, "Okumen Command Line Mode");
  OKU_LOG(60, MLC_MOD_FRAME, 5, "Entering main().");

  psess = mlcsess_alloc();
  if (!psess) myexit(11);
  const bool too_many = argc > MLC_MAXARGS;
  mlcsess_set_nbarg(psess, argc);
  mlcsess_set_max_pos(psess, too_many ? -1 : argc - 1);
  if (!too_many) mlcsess_set_argtab(psess, argv, argc);
  mlcsess_set_used_arg(psess, 1);
  pmlc = mlcobj_alloc();
  if (!pmlc) stage_failed(12);
  mlcobj_set_error(pmlc, 1);
  if (too_many) {
    mlc_load_envvar(pmlc);
    mlcobj_fail(pmlc, 1, nullptr,
                ("The command line has more than " + std::to_string(MLC_MAXARGS) + " words").c_str());
    stage_failed(13);
  }
  prepare_signal_report();
  if (mlc_load_option(pmlc) < 0) stage_failed(13);
  if (mlc_check_option(pmlc) < 0) stage_failed(14);
  const int state = mlcsess_state(psess);
  if (state & MLC_ST_USAGE) okuc_usage(pmlc);
  if (state & MLC_ST_GETINFO) mlcprop_info(pmlc);
  if (mlc_init_pref(psess) < 0) {
    mlcobj_fail(pmlc, 120);
    stage_failed(15);
  }
  if (state & MLC_ST_READ) pipe_mode(true);
  if (state & MLC_ST_WRITE) pipe_mode(false);
  okuc_handle *h = okuc_alloc(mlcsess_host(psess), mlcsess_login(psess), mlcsess_password(psess),
                              mlcsess_lang(psess), mlcsess_nlpport(psess));
  if (!h || mlcobj_set_pokuc(pmlc, h) < 0) {
    if (h) okuc_free(h);
    mlcobj_fail(pmlc, 2);
    stage_failed(16);
  }
  if (!okuc_set_disp_func(h, pokuc.disp, mystderr)) stage_failed(17);
  prepare_signal_report();
  const bool connected = okuc_connect(h) != 0;
  const auto version = static_cast<std::uint32_t>(connected ? okuc_get_version(h) : 0);
  if (version) mlcsess_set_server_version(psess, version);
  const bool who = is_debug_who();
  if ((!connected || version == 0) && !who) connection_failed(h);
  if (!who && version <= OLDEST_REFUSED_VERSION) {
    mlcobj_fail(pmlc, 3, nullptr, "Okumen command line mode is available with Okumen 4.2 only !");
    stage_failed(25);
  }
  if (mlcobj_set_block(pmlc) < 0) stage_failed(20);
  if (mlc_before_func(pmlc) < 0) stage_failed(21);
  const mlc_func handler = mlcobj_func(pmlc) ? mlcobj_func(pmlc) : mlcexcept_exception;
  prepare_signal_report();
  if (handler(pmlc) < 0) handler_failed(h);
  prepare_signal_report();
  if (mlc_after_func(pmlc) < 0) stage_failed(23);
  mlcobj_set_error(pmlc, 0);
  myexit(mlcsess_exit_status(psess));
}
