// Whether a daemon runs on this host and how to stop it (by its own ACX_STOP, by the
// pid of its pid file with SIGTERM then SIGKILL, and last by a scan of the process
// table), and the two transactions with which a peer asks about a process of the
// host or has it stopped (OKU_PROCALIVE, OKU_KILLPROC).
#pragma once
#include <sys/types.h>

struct pacx;
struct plist;

// Outcomes of stop_okumend, left in its message buffer (at least 40 bytes).
#define STOP_MSG_STOPPED "okumend successfully stopped"
#define STOP_MSG_NOT_RUNNING "okumend is not running."
#define STOP_MSG_DENIED "Can't stop okumend: Permission denied."
#define STOP_MSG_WONT_DIE "Can't stop existing okumend."
#define STOP_MSG_NO_PS "Command 'ps' not found"
#define STOP_MSG_FAILED "Can't stop okumend."

// Answer codes of OKU_PROCALIVE and OKU_KILLPROC (one DTS_INT4 each).
enum : int {
  PROC_BADARGS = 1,
  PROC_ALIVE = 2,
  PROC_NOT_ALIVE = 3,
  KILL_NOT_PERMITTED = 2,
  KILL_INVALID = 3,
  KILL_NO_SUCH = 4,
  KILL_BY_TERM = 5,
  KILL_BY_KILL = 6,
  KILL_STILL_RUNNING = 7,
};

// Whether the daemon port nlpportnum can be bound on all local addresses: 0 free,
// -1 in use (or the test itself failed), -2 binding is not permitted.
int nlp_port_used();

// Stops the running daemon (mode 0 stop, -1 remove: the daemon also drops its
// boot-table entry when it answers the polite stop). -1 success or 0; msg (may be
// null) holds one of the STOP_MSG_ texts.
int stop_okumend(char *msg, int mode);

// Stops one process: SIGTERM, and SIGKILL when it is still there after 10 seconds.
// -1 when it is gone (or never was), 0 with STOP_MSG_DENIED or STOP_MSG_WONT_DIE in
// msg (may be null).
int kill_okumend_process(pid_t pid, char *msg);

// Loads the output lines of the command (through a pipe) into the list, one element
// per line with the line as "PS_TEXT". -1, or 0 when the command gave nothing.
int loadpslist(const char *command, plist *list);

// True when pid is not 0 and the null signal can be sent to it.
int is_proc_alive(pid_t pid);

// Handlers of OKU_PROCALIVE (answer 2 running, 3 not, 1 bad arguments) and
// OKU_KILLPROC (answer 1 to 7 of the enum above; a pid below 2 is never signalled and
// answers KILL_INVALID). -1 when the answer was sent.
int oku_procalive(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int oku_killproc(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
