// okumend, the host daemon: command line and mode words, the daemon's boot-table
// entry, then the main loop.
//   okumend [start|restart|stop|remove] [-v] [-d <product directory>] [-p <port>]
// Each mode word may also be written with a leading "-"; the last one counts and the
// default is "restart".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/server.h"
#include "acx/serverloop.h"
#include "daemon/mainloop.h"
#include "daemon/stop.h"
#include "nlp/nlpsettings.h"
#include "runtime/boottab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/version.h"

namespace {
enum class mode_word { start, restart, stop, remove };

constexpr int BOOT_START_PRIO = -1000;
constexpr int BOOT_STOP_PRIO = 1000;
// Longest "-d" value taken; a longer one is skipped.
constexpr size_t MAX_DIR_ARG = 1017;

bool is_word(const char *arg, const char *word) {
  return std::strcmp(arg, word) == 0 || (arg[0] == '-' && std::strcmp(arg + 1, word) == 0);
}

// The last path component of the program's own argv[0].
const char *program_base(const char *arg0) {
  const char *slash = std::strrchr(arg0, '/');
  return slash ? slash + 1 : arg0;
}

// Enters the daemon in the boot table, or updates its commands when they changed; a
// table that cannot be read or locked is left alone.
void enter_boot_table(const char *id, const std::string &startcmd) {
  boot_session *session = boot_init();
  if (!session) return;
  if (!boot_open_lock_read_table(session)) {
    boot_free_session(session);
    return;
  }
  const std::string stopcmd = startcmd + " stop";
  const char *owner = argv0 ? argv0 : "okumend";
  if (boot_entry *entry = boot_search_entry(session, owner, id)) {
    char *old = boot_get_start_cmd(entry);
    if (!old || startcmd != old) {
      boot_set_start_cmd(entry, startcmd.c_str());
      boot_set_stop_cmd(entry, stopcmd.c_str());
      boot_write_file(session);
    }
    if (old) xmfree(old);
  } else if (boot_entry *added = boot_add_entry(session)) {
    if (boot_set_id(added, id) && boot_set_owner(added, owner) && boot_set_start_prio(added, BOOT_START_PRIO) &&
        boot_set_stop_prio(added, BOOT_STOP_PRIO) && boot_set_start_cmd(added, startcmd.c_str()) &&
        boot_set_stop_cmd(added, stopcmd.c_str()))
      boot_write_file(session);
  }
  boot_close_free_file(session);
  boot_free_session(session);
}

[[noreturn]] void say_and_exit(const char *text, int status) {
  std::fprintf(stderr, "%s", text);
  exit(status);
}
}  // namespace

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okumend: Okumen Net Server");
  inimemlog();
  myargv = argv;

  mode_word mode = mode_word::restart;
  const char *dir = nullptr, *port_text = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (is_word(w, "start")) {
      mode = mode_word::start;
    } else if (is_word(w, "restart")) {
      mode = mode_word::restart;
    } else if (is_word(w, "stop")) {
      mode = mode_word::stop;
    } else if (is_word(w, "remove")) {
      mode = mode_word::remove;
    } else if (std::strcmp(w, "-v") == 0) {
      std::fprintf(stderr, "okumend V %s\n", oku_version);
      exit(0);
    } else if (std::strcmp(w, "-d") == 0) {
      if (i + 1 >= argc) continue;
      const char *value = argv[++i];
      if (std::strlen(value) > MAX_DIR_ARG) continue;
      // The private environment keeps the text itself, so it is never freed.
      if (char *text = merge_str("OKUMEN_DIR=", value)) {
        myputenv(text);
        dir = value;
      }
    } else if (std::strcmp(w, "-p") == 0) {
      if (i + 1 < argc) port_text = argv[++i];
    } else if (std::strcmp(w, "--version") == 0) {
      exit(0);
    }
  }

  if (!okumend_inienv()) doexit(1);
  if (port_text && std::atoi(port_text) != 0) nlpportnum = std::atoi(port_text);

  char msg[64];
  switch (mode) {
    case mode_word::start: {
      int used = nlp_port_used();
      if (used == -1) say_and_exit("okumend is already running.\n", 0);
      if (used != 0) say_and_exit("Can't start okumend: Permission denied.\n", 0);
      break;
    }
    case mode_word::stop:
    case mode_word::remove:
      stop_okumend(msg, mode == mode_word::stop ? 0 : -1);
      std::fprintf(stderr, "%s\n", msg);
      exit(0);
    case mode_word::restart: {
      int used = nlp_port_used();
      if (used == -2) say_and_exit("Can't start okumend: Permission denied.\n", -1);
      if (used == -1) {
        std::fprintf(stderr, "okumend is already running. Stopping it ...\n");
        if (!stop_okumend(msg, 0)) {
          std::fprintf(stderr, "%s\n", msg);
          exit(-1);
        }
      }
      break;
    }
  }

  // The boot-table entry: id the "-p" text (else the port), start command the
  // product's program with the "-d" and "-p" given.
  std::string id = port_text ? port_text : std::to_string(nlpportnum);
  std::string startcmd = std::string(dirvusk ? dirvusk : "") + "/bin/" + program_base(argv[0]);
  if (dir) startcmd += std::string(" -d ") + dir;
  if (port_text) startcmd += std::string(" -p ") + port_text;
  acx_set_server_id(merge_str(id.c_str(), nullptr));
  pfacx_stop = pfacx_stop_okumend;
  enter_boot_table(id.c_str(), startcmd);

  std::fputs("okumend is starting ...\n", stderr);
  mainboucle();
}
