// Transport settings: the one start-up call of every program (nlp_inienv2), which
// builds the directories, environment, log and preferences, reads the daemon
// settings ("okumend.cfg", "admin.cfg", "portnum.cfg"), finds the local host and
// the backup server, and leaves the results in process-wide globals that the
// transport, the transaction layer and the daemon read for the life of the process.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/prefs.h"  // pnlplist: the daemon settings list filled here

struct plist;

// ---- Process-wide state set by nlp_inienv2 ----
extern char *dirnlp;               // the daemon directory (pool copy)
extern int nlpportnum;             // TCP port of the host daemon (617)
extern char servliname[256];       // the backup (admin) server's name
extern int servliport;             // its port, from "admin.cfg" only (0)
extern char *virtual_hostname;     // VIRTUAL_HOSTNAME, null when absent or empty
extern int nlpnodaemon;            // non-zero: the daemon stays in the foreground
extern int nlptimeout;             // NLP_TIMEOUT, shown in the connection log line
extern int maxtcpwrite;            // largest packet payload, 0 for no limit (65535)
extern char nlpconffile[1024];     // path of "okumend.cfg"
extern char *nlpprefenv;           // the environment prefix the program passed
extern char *localhost;            // the local host name (mygethostname)
extern uint32_t hmyinaddr, nmyinaddr;  // the local host's address, host/network order
extern uint32_t hslinaddr, nslinaddr;  // the backup server's address, host/network order
extern int nlp_is_server;          // -1: this host is the backup server, else 0

// ---- The transport's preferences ----
// Every key the transport reads through nlppref, with its default where the
// default is a plain number; keys whose default depends on the caller (BIND_LOOP_RETRY,
// NLP_RETRY_SIZE, NLP_REOPEN_TIMEOUT) or that are "not set" by default (SO_LINGER,
// NLP_PKT_DEBUG, the host-name keys) have none.
struct nlp_pref_default {
  const char *key;
  int value;
};
extern const nlp_pref_default nlp_pref_defaults[];
extern const int nlp_pref_count;
// A transport setting as a number (read as atoi): the setting when present, else
// the table's default, else 0.
int nlp_intpref(const char *key);
// Seconds a peer of the daemon gets for one message: for each message to the
// daemon's main loop, and for the start of the session with a service the daemon
// forked (handshake and session request). The setting OKUMEND_PEER_TIMEOUT when it
// is a positive number, else 10.
int okumend_peer_timeout();

// ---- Start-up ----
// Whole start-up of a transport program, once, before any other transport call:
// prefix in upper case ("OKUMEND"), application name (preference and trace files),
// program name (log name), version text for the log's banner (may be null).
// -1 success, 0 failure (nl_line holds the failure point).
int nlp_inienv2(const char *prefix, const char *applic, const char *progname, const char *version);
// nlp_inienv2 without a version text.
int nlp_inienv(const char *prefix, const char *applic, const char *progname);
// Finds the daemon directory into dirnlp (OKUMEND_DIR, else the first word of the
// system's "okumend" defaults file, else <product dir>/okumend) and exports it as
// OKUMEND_DIR into the private environment. -1, or 0 on failure.
int set_dirnlp();
// Transport defaults: maxtcpwrite, nlpportnum, servliname, nlpnodaemon,
// nlptimeout, an empty pnlplist; every application but "okumend" also searches the
// daemon directory for its preference files. -1, or 0 on failure.
int setup_nlpvars();
// Appends the keyword / quoted-value pairs of an open settings file to pnlplist in
// file order. -1 at the end of the file or at an item that cannot be a keyword (the
// rest is ignored); 0 on a value that is not quoted or no memory (the pairs read
// so far stay). The lexer's look-ahead is left as the caller had it.
int loadnlplist(FILE *f);
// Applies the daemon settings: PORT_NUMBER, ADMINSERVER, "admin.cfg", "portnum.cfg",
// NLP_NODAEMON (the environment wins) and VIRTUAL_HOSTNAME. -1, or 0 on failure.
int loadnlpvars(const char *prefix);
// The admin server the daemon settings name, into name (256 bytes): the first
// ADMINSERVER of the settings list, overridden by the first word of "<dir>/admin.cfg"
// up to a ":" (the number after it goes to *port when port is given and the file is
// read), "localhost" when neither names one. -1, or 0 for a name too long or a
// directory path too long ("Bad end" logged; name then holds what was found so far).
int nlp_adminserver(plist *settings, const char *dir, char *name, int *port);
// Longest server name accepted: what "admin.cfg" can carry for the transport.
constexpr int ADMIN_NAME_MAX = 254;
// -1 when name can be written into the settings as a server name: 1 to
// ADMIN_NAME_MAX characters, each a letter, digit, "." or "-". Else 0: a quote, a
// line feed, ":", "#" or a blank would change what the settings files say.
int valid_server_name(const char *name);
// Finds the local and the server addresses and whether this host is the server.
// -1 when both are known, else 0 (the globals keep what was found).
int init_inaddr();
// "(<system text>)" for a known errno, "(errno = %d)" for another non-zero one, ""
// for 0; in a static buffer that the next call overwrites.
const char *sys_err_str();
