// Clone mode: a second console of the same session, started as a new process of
// this program that reads the session from a hand-over on its standard input; and
// the three small window actions that forward to the toolkit.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/framework/session_state.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gfunc.h"
#include "guikit/ghelp.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

static constexpr int LOG_MODULE = 1448;
static constexpr int READER_LOG_MODULE = 1410;  // the hand-over is read by the start-up
static constexpr size_t FIELD_MAX = 1023;

// ---- the hand-over ----

std::string clone_handover(const char *host, const char *login, const char *passwd, int port) {
  std::string out("<?", 2);
  out += '\0';
  for (const char *field : {host, login, passwd}) {
    if (field) out += field;
    out += '\0';
  }
  if (port) out += std::to_string(port);
  out += '\0';
  out += "?>";
  return out;
}

std::vector<std::string> clone_arguments(int argc, char **argv) {
  std::vector<std::string> args;
  bool has_clone = false, has_noinit = false;
  for (int i = 0; i < argc && argv[i]; ++i) {
    args.emplace_back(argv[i]);
    if (i == 0) continue;
    has_clone = has_clone || args.back() == "-clone";
    has_noinit = has_noinit || args.back() == "-noinitsheet";
  }
  if (!has_clone) args.emplace_back("-clone");
  if (!has_noinit) args.emplace_back("-noinitsheet");
  return args;
}

int clone(gui_object *, const char *, int, char **) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  // Built before the fork: the child only executes.
  const std::vector<std::string> args = clone_arguments(myargc, myargv);
  std::vector<char *> vec;
  for (const std::string &a : args) vec.push_back(const_cast<char *>(a.c_str()));
  vec.push_back(nullptr);
  char *path = bin_pathname(args.empty() ? "xokumen" : args[0].c_str());
  const std::string handover =
      clone_handover(global_curhost, Gsession_login, Gsession_passwd, Gsession_login ? nlpportnum : 0);

  int fds[2];
  if (pipe(fds) != 0) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", "pipe failed");
    xmfree(path);
    return 0;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    execve(path ? path : vec[0], vec.data(), myenviron);
    OKU_LOG(10, LOG_MODULE, 3, "exec failed");
    _exit(1);
  }
  if (pid > 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // A clone that could not be executed has closed the pipe already: the hand-over
    // is then lost, and the console must not die of the broken pipe. The previous
    // action (the transport's handler) comes back after the write.
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    if (!write_whole(1, handover.data(), handover.size())) OKU_LOG(20, LOG_MODULE, 4, "The session hand-over to the clone is lost");
    sigaction(SIGPIPE, &previous, nullptr);
  } else {
    OKU_LOG(10, LOG_MODULE, 5, "Bad end: %s", "fork failed");
    close(fds[0]);
    close(fds[1]);
  }
  dup2(3, 0);
  dup2(4, 1);
  xmfree(path);
  OKU_LOG(40, LOG_MODULE, 6, "Normal end");
  return 0;
}

// One byte of standard input: 0-255, or -1 at the end or on an error.
static int next_byte() {
  unsigned char c;
  for (;;) {
    const ssize_t n = read(0, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// Reads one field up to its zero byte into buf (1024 bytes); false at the end of the
// input or for a field longer than 1023 bytes.
static bool read_field(char *buf) {
  size_t len = 0;
  for (;;) {
    const int c = next_byte();
    if (c < 0) return false;
    if (c == 0) break;
    if (len == FIELD_MAX) return false;
    buf[len++] = static_cast<char>(c);
  }
  buf[len] = '\0';
  return true;
}

int parse_stdin(char *host, char *login, char *passwd) {
  if (!host || !login || !passwd) return 0;
  char port[FIELD_MAX + 1];
  int prev = -1;  // the byte before, in the search for "<?"
  for (;;) {
    OKU_LOG(40, READER_LOG_MODULE, 10, "__start state");
    for (;;) {
      const int c = next_byte();
      if (c < 0) return 0;
      if (prev == '<' && c == '?') break;
      prev = c;
    }
    if (next_byte() != 0) return 0;
    static constexpr const char *STATES[] = {"__curhost state", "__login state", "__passwd state",
                                             "__portnum state"};
    char *fields[] = {host, login, passwd, port};
    for (int i = 0; i < 4; ++i) {
      OKU_LOG(40, READER_LOG_MODULE, 11, "%s", STATES[i]);
      if (!read_field(fields[i])) return 0;
    }
    Gis_clone = std::atoi(port);
    OKU_LOG(40, READER_LOG_MODULE, 12, "__end state");
    const int c1 = next_byte();
    if (c1 < 0) return 0;
    if (c1 == '?') {
      const int c2 = next_byte();
      if (c2 < 0) return 0;
      if (c2 == '>') return -1;
      prev = c2;
    } else {
      prev = c1;
    }
  }
}

void install_handover(const char *host, const char *login, const char *passwd) {
  if (login && *login) {
    session_set_text(Gsession_login, login);
  } else {
    Gis_clone = 0;
  }
  session_set_text(Gsession_passwd, passwd ? passwd : "");
  if (host && *host) session_set_text(global_curhost, host);
}

// ---- window actions ----

int iconify(gui_object *, const char *, int, char **) {
  giconify();
  return 0;
}

int maximize(gui_object *, const char *, int, char **) {
  gmaximize();
  return 0;
}

int help(gui_object *, const char *, int, char **) {
  ghelp();
  return 0;
}

int clone_init() {
  add_func("clone", static_cast<int (*)(gui_object *, const char *, int, char **)>(clone));
  add_func("iconify", iconify);
  add_func("maximize", maximize);
  add_func("helpx", help);
  return -1;
}
