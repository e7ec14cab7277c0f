// The daemon's list of launched multi-connection servers ("process.lst" in the
// directory "okumend" of the product directory): one element per server with its
// program's base name, identifier, listening port and process id. A session holds
// the file open and write-locked; a listed server counts as alive only when its process
// exists, holds its port and answers ACX_WHO_AM_I with its identifier.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <ctime>

struct okuml_doc;
struct okuml_node;
struct pacx;

// Attributes of a listed server, in the order they are set.
#define PROC_NAME "NAME"
#define PROC_ID "ID"
#define PROC_PORT "PORT"
#define PROC_PID "PID"

// The list document in memory; null before the first session.
extern okuml_doc *processlist;
// Clock time (seconds) of the last load or write of the file.
extern std::time_t last_load;
// Set when the list in memory differs from the file.
extern int savetodisk;
// The file opened by the current session: its descriptor (-1 when none) and stream.
extern int fd_;
extern FILE *handle;

// The path of the process list (built once), or null when the product directory's
// name is too long (logged; the next call tries again).
char *processfilename();
// Opens (creating it, mode 0600) and write-locks the file, waiting up to 20 seconds,
// and loads it unless the list in memory is still current; an unreadable or empty file
// gives an empty list to be written at the stop. -1, or 0 (logged, nothing held).
int process_session_start();
// Writes the list back when it changed (mode 0600), unlocks and closes. -1, or 0 when
// no session was open or the list could not be written (it stays marked changed).
int process_session_stop();
// True when the file's modification time is not earlier than last_load; 0 when the
// file cannot be examined.
int processfilechanged();

// The first element whose NAME and ID are these (decoded values compared), or null.
okuml_node *search_process(const char *name, const char *id);
// The server's port when it is alive, else 0.
int still_there(okuml_node *elem);
// A new text (xmfree) with the identifier that the server on that port of the local
// host answers to ACX_WHO_AM_I, or null (also for port 0).
char *call_who_am_i(int port);
// The port when the server is alive; else removes the element, sets savetodisk and
// gives 0.
int process_get_port(okuml_node *elem);
// Removes every dead element in a session of its own. -1, or 0 when no session could
// be started.
int purge_processlist();
// Appends an element (NAME, ID, PORT, PID) and sets savetodisk. -1, or 0 (logged).
int add_process(const char *name, int pid, const char *id, int port);

// Handler of OKU_NEWPROCESS (program base name, pid, identifier, port): answers one
// DTS_INT4, 0 recorded (or the list unavailable), 1 bad arguments or a refused
// registration (logged), 2 a live server of that name and identifier is listed. A
// registration is refused unless the process listens on that port and the caller is
// that process or one it started, and unless the user that made the caller's socket
// is the super-user or the process's own user; under the name of a program that a
// services line launches, the process must run that program, and a caller other than
// the super-user must be the user a launch of that service asked by it would run as.
// -1 when 0 was answered and sent, else 0.
int oku_newprocess(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
