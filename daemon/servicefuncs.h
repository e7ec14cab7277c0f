// Service functions: an older way for a service started by the daemon to serve
// requests. Functions are registered by name; the loop `mainserv` reads NR_EXECUTE
// requests naming one, checks the caller's access once per function and calls it,
// and the function talks over the connection itself. Built in: RIMPERSONNATE (switch
// to a mapped local user), RGETTIME (the clock) and, only when the site enables it,
// REXEC (a shell command). Also `extpopen`, a shell command on three pipes.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <cstdio>

struct htab;
struct pconn;

// A service function: talks over the connection; -1 when its answer was sent, else 0.
using rserv_fn = int (*)(pconn *conn);

// One registered function (also chained from pnrfirst, newest first).
struct rxfunc {
  const char *name;  // the key: the caller's text, not copied
  rserv_fn fn;
  int access;        // RXF_UNCHECKED until the first call, then nlp_auth1's answer
  rxfunc *next;
};
constexpr int RXF_UNCHECKED = -2;

// The function table (201 chains, keyed by name), made by the first registration.
extern htab *hrxfunc;
// The records, newest first.
extern rxfunc *pnrfirst;
// -1 until rserver_myexit has caught a signal, then 0.
extern volatile std::sig_atomic_t firsttime;
// Non-zero once the built-in functions are registered.
extern int dfltloaded;

// The setting of "okumend.cfg" that registers REXEC: a number whose bit 1 is set.
// Honoured only in a settings file owned by the super-user and writable by no one
// else, since REXEC runs whatever command the caller sends.
constexpr const char *REXEC_SETTING = "NLP_ALLOW_REXEC";

// The connection record of a service started by the daemon, from its arguments
// ("-S" "-h" "-u" "-s" "-R"; the first argument is not read): a missing remote host
// is taken from the socket's peer ("unknown" when that fails), a missing user becomes
// "nobody", a missing service "unknown"; socket buffers set, recovery socket opened,
// marked as the called side. Null on failure ("Bad end", failure line 318).
pconn *inisconn(void *unused, int argc, char **argv);

// Serves NR_EXECUTE requests until one ends the loop. Returns what ended it: 5
// (NR_CLOSE received), 6 (NR_RESTART received), 7 (NR_ERROR: read failure, exit
// signal or the built-ins not registered), 85 (NR_NOTGRANTED: unknown function,
// access refused or an unexpected code, each answered), 66 (NR_NOTOK: a function
// failed, answered "Service execution fails" with parameter 20).
int mainserv(pconn *conn);

// Registers fn under name (not copied; the text must live as long as the table).
// -1 done; 0 when the table or record cannot be made or the name is taken.
int raddmfunc(rserv_fn fn, const char *name);
// The function registered under name, or null ("Request fails" logged).
rserv_fn rgetmfunc(const char *name);
// The name under which fn was registered, or null.
const char *rgetnamfunc(rserv_fn fn);
// Kept for services that call it: does nothing; -1.
int rsflshconn();
// The loop's signal action: a first signal (once the table exists) sets exitsig, so
// the loop ends at its next packet; any later one ends the process with status 1.
void rserver_myexit(int sig);

// REXEC: reads a command (at most 2047 characters), runs it through the shell and
// answers NR_OK with its exit status (low 16 bits) as parameter; NR_NOTOK "Cannot
// read command" when no command arrives.
int rscmdexec(pconn *conn);
// RIMPERSONNATE: answers NR_OK, reads service, host, user and reserved-port flag,
// and switches the process to the user the access rules map the caller to. The host
// and the reserved-port flag are the connection's own: the peer cannot claim more
// than it is. Answers NR_OK with 67 as parameter, or NR_NOTOK "Error in impersonnate"
// (the switch's error code as parameter; after a switch that failed half-way, code
// 23, the function fails so that the loop ends) or "Cannot read arguments".
int rsimpersonnate(pconn *conn);
// RGETTIME: answers NR_OK, parameter 0, with the clock in seconds as "%ld".
int rsgettime(pconn *conn);

// Runs "/bin/sh -c command" with the private environment on three pipes. Each slot
// given receives a stream: *in to write to the command's standard input, *out and
// *err to read its standard output and error (without err, its error goes to the
// output pipe). Slots are cleared first. The child's pid, or 0 when the pipes or the
// child could not be made.
pid_t extpopen(const char *command, FILE **in, FILE **out, FILE **err);
