// External programs: the action "call_prog" starts the command of a menu item or
// button through the shell and hands it the session (host, daemon port, login and
// password hash) in a fresh parameter file that only the user can read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/framework/session_state.h"
#include "console/xokumen/xokumen.h"
#include "nlp/nlpsettings.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/progenv.h"

static constexpr int LOG_MODULE = 1410;
static constexpr size_t COMMAND_MAX = 1023;

static int call_counter = 0;

// The temporary directory: TMPDIR when set, else the system's.
static std::string temp_dir() {
  const char *t = std::getenv("TMPDIR");
  return t && *t ? t : P_tmpdir;
}

// The text as one word of the shell: between single quotes, each quote closed,
// escaped and reopened.
static std::string shell_quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

static const char *text_or_empty(const char *t) { return t ? t : ""; }

int call_prog(gui_object *, const char *, int count, char **words) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, LOG_MODULE, 30, "Entering");
  if (count < 2 || !words || !words[1]) {
    char msg[DSP_MSG_TEXT_MAX];
    if (err_msg(msg, nullptr, 21, OKUX_MSG_TABLE)) xspace(msg, "MISSING_PARAM");
    return 0;
  }
  std::string command;
  for (int i = 1; i < count && words[i]; ++i) command += std::string(words[i]) + ' ';
  command += "-p ";
  ++call_counter;
  std::string path = temp_dir() + "/okux" + std::to_string(getpid()) + "_" + std::to_string(call_counter) + "XXXXXX";
  // The name's length is known before the file is made: a command that would be
  // too long starts nothing and leaves no file.
  if (command.size() + shell_quoted(path).size() > COMMAND_MAX) {
    OKU_LOG(10, LOG_MODULE, 31, "Bad end: %s", "command line too long");
    return 0;
  }
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    OKU_LOG(10, LOG_MODULE, 32, "Bad end: %s", "cannot create the parameter file");
    return 0;
  }
  FILE *f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(path.c_str());
    return 0;
  }
  std::fprintf(f, "NODE\t\"%s\"\n", text_or_empty(global_curhost));
  std::fprintf(f, "PORT\t\"%d\"\n", nlpportnum);
  std::fprintf(f, "LOGIN\t\"%s\"\n", text_or_empty(Gsession_login));
  std::fprintf(f, "PASSWORD\t\"%s\"\n", text_or_empty(Gsession_passwd));
  if (std::fclose(f) != 0) {
    unlink(path.c_str());
    return 0;
  }
  command += shell_quoted(path);
  const pid_t pid = fork();
  if (pid == 0) {
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    execve("/bin/sh", const_cast<char **>(argv), myenviron);
    _exit(127);
  }
  if (pid < 0) {
    OKU_LOG(10, LOG_MODULE, 33, "Bad end: %s", "fork failed");
    unlink(path.c_str());
    return 0;
  }
  OKU_LOG(40, LOG_MODULE, 34, "Normal end");
  return 0;
}
