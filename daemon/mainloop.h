// Skeleton of the host daemon okumend: its start-up (environment, detaching, pid
// file, listening socket on the daemon port, its own transactions), the main loop that
// serves exactly one request of the packet protocol per accepted connection, the
// exit path with its restart, and the 300-second timer that starts okuper on the
// backup server.
#pragma once
#include <cstdint>

struct pacx;
struct pconn;

// The listening socket on the daemon port; -1 when closed.
extern int sigfd;
// -1 when the last wait for a connection ended at the okuper deadline, else 0.
extern int cron_timedout;
// The command line given to main, kept for the restart.
extern char **myargv;

// Environment set-up through nlp_inienv2 ("OKUMEND", "okumend", "okumend", the
// version text). -1, or 0 when it failed (logged).
int okumend_inienv();
// Start-up of the serving process: signals, detaching (unless NLP_NODAEMON), pid
// file, listening socket, host registration, the daemon's transactions and the purge
// of the process list. -1, or 0 (the pid file could not be written); a socket that
// cannot be opened takes the exit path.
int servdinit();
// servdinit, then one request per pass until the exit flag is set, then the exit path
// with status 1. Never returns.
[[noreturn]] void mainboucle();
// One pass of the main loop: waits until a connection comes, a waiting connection
// sends, a signal, a waiting connection's deadline or (on the backup server) the
// okuper deadline. A new connection joins the waiting ones (at most
// OKUMEND_MAX_WAITING, default 256: the oldest goes), each with OKUMEND_PEER_TIMEOUT
// seconds for its request; their bytes are taken side by side as they come, and a
// request is served once whole. A connection whose time is up is dropped and logged.
// okuper starts at every deadline, a multiple of 300 seconds of the clock.
void readsig();
// The exit path: closes the listening socket, restarts the daemon when asked to, and
// ends the process with the status.
[[noreturn]] void doexit(int status);
// Restart: starts the daemon program again with the same command line and
// environment, and ends this process 2 seconds later (status 0). Returns only when the
// new process could not be started (0).
int refork_okumend();
// Closes sigfd when it is open and sets it to -1.
void close_okumend_socket();
// The pid file's path, "<daemon dir>/<program name>.pid", into out (1024 bytes). -1,
// or 0 when the directory or the name is not known or the path does not fit.
int okumend_pidfile(char *out);
// Writes the pid file "<daemon dir>/okumend.pid" ("%u\n", mode 0644). -1 or 0.
int nlppidwrit();
// Detaches from the terminal; a non-zero argument catches SIGCHLD (sig_child).
void daemon_start(int catch_child);
// SIGCHLD action: reaps every finished child without blocking; a forked service
// leaves the count of its host (fork_reaped).
void sig_child(int sig);
// Handler of OKU_RESTART: answers with no values, closes the session and the
// listening socket and restarts the daemon; when no new daemon can be started the
// process ends with status 1.
int okumend_restart(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// Ends the session, closes the listening socket and restarts the daemon; when no new
// daemon can be started the process ends with status 1. Never returns.
[[noreturn]] void restart_okumend(pacx *acx);
// The daemon's pfacx_stop: the exit path with status 0.
void pfacx_stop_okumend();
