// The client handle of the command-line client: who logs in to which host and
// service of the backup server, the open session, the code of the last failure, the
// display callback and the object-streaming pipe; its creation, release, connection,
// login check, service switch, and the client error codes with their texts.
#pragma once
#include <cstdint>
#include <cstdio>

struct pacx;
struct plist;

constexpr std::uint16_t OKUC_MAGIC = 0x7217;

// Client error codes (the handle's last error); texts through okuc_errmsg.
enum : int {
  OKUC_NOERROR = 0,           // "No error"
  OKUC_BADDESC = 1,           // "Invalid descriptor": okuc_last_error of a null handle
  OKUC_TCPCONNECT = 2,        // "TCP connection error"
  OKUC_CONNECT = 3,           // "Connection error"
  OKUC_BADLOGIN = 4,          // "Bad login"
  OKUC_NOCONNECTION = 5,      // "No connection"
  OKUC_NOTGRANTED = 7,        // "Not granted"
  OKUC_BADTRANS = 8,          // "Bad transaction"
  OKUC_CLOSED = 9,            // "Connection closed"
  OKUC_TCPWRITE = 10,         // "TCP write error"
  OKUC_TCPREAD = 11,          // "TCP read error"
  OKUC_USRVALIDATE = 12,      // "USR_VALIDATE error"
  OKUC_USR_LOCKED = 13,       // "USR file is locked"
  OKUC_TRANSACTION = 14,      // "Transaction error"
  OKUC_TP_LOCKED = 15,        // "Tape file is locked"
  OKUC_FIFO_CREATE = 16,      // "Can't create FIFO"
  OKUC_FIFO_OPEN = 17,        // "Can't open FIFO"
  OKUC_FIFO_UNKNOWN = 18,     // "Unknown Fifo"
  OKUC_FIFO_REMOVE = 19,      // "Can't remove FIFO"
  OKUC_SK_LOCKED = 20,        // "Savepack file is locked"
  OKUC_NOSERVER = 21,         // "No server define (OKUTRANS or OKUBKP)"
  OKUC_BKP_LOCKED = 22,       // "Backup file is locked"
  OKUC_DK_LOCKED = 23,        // "Drivepack file is locked"
  OKUC_PL_LOCKED = 24,        // "Pool file is locked"
  OKUC_DRV_LOCKED = 25,       // "Drive file is locked"
  OKUC_DRVTYPE_LOCKED = 26,   // "Drive type file is locked"
  OKUC_BKP_NOTACTIVE = 27,    // "Backup is not active"
  // Locked codes of further families; no text of their own ("Unknown error").
  OKUC_LIB_LOCKED = 29,
  OKUC_LIBTYPE_LOCKED = 30,
  OKUC_LIB_STOPREFUSED = 31,
  OKUC_LIBDRV_LOCKED = 32,
  OKUC_SLOT_LOCKED = 33,
  OKUC_JRNL_LOCKED = 34,
  OKUC_ROLE_LOCKED = 35,
  OKUC_SERVER_LOCKED = 36,
  OKUC_NAV_LOCKED = 37,
  OKUC_CLIENT_LOCKED = 38,
};

// What became of the exchange that left the last error, for a caller that tells the
// user what happened: nothing more to say (a refusal by the server, or a failure
// outside an exchange); the connection lost (the transaction could not be started,
// the request not sent or an answer not received, the peer closed); or an answer
// that arrived but could not be read (not a well-formed vector, or one without the
// expected shape while its status said nothing was refused).
enum okuc_fault : int { OKUC_FAULT_NONE = 0, OKUC_FAULT_LOST = 1, OKUC_FAULT_UNREADABLE = 2 };

// Receives each display message of the server's answers with the handle's stream.
using okuc_disp_fn = int (*)(FILE *stream, const char *text);

// One connection to the backup server. Every text is the handle's own pool copy;
// the handle owns its session.
struct okuc_handle {
  std::uint16_t magic;      // OKUC_MAGIC while valid
  char *login;
  char *password;           // crypt value; "" for an empty password; null for none
  char *language;
  char *host;
  char *service;            // "OKUTRANS" after creation
  int port;                 // daemon port; 0 keeps the process-wide one
  std::uint32_t sessnumber; // creation time in seconds
  int last_error;
  pacx *session;            // null while not connected
  okuc_disp_fn disp_func;   // null: display messages are dropped
  FILE *disp_stream;
  char *fifo_name;          // named pipe of object streaming, null until set
  int fifo_fd;              // -1 when not open
  int fifo_mode;            // open() flags: 0 reading, 1 writing
  std::uint32_t job_id;     // job serving the streamed object, 0 when none
  std::uint32_t job_port;
  okuc_fault fault;         // what became of the exchange behind fault_error
  int fault_error;          // the last error that the fault belongs to
  char unanswered[64];      // the request whose answer missed the answer bound, "" for
                            // none; belongs to the fault as well
};

// Bounds of every wait for the server and of what one answer may bring, taken by each
// session a handle opens: okuc_answer_timeout seconds for each packet of an answer
// (0: no bound; default 300), okuc_answer_limit bytes for one answer vector (a list,
// a binary value received whole; 0: no bound; default 256 MiB). A streamed object
// comes in many vectors and is not bounded as a whole.
extern int okuc_answer_timeout;
extern long okuc_answer_limit;

// Functions answer -1 for success and 0 for failure (the code in the handle's last
// error) unless said otherwise. A null handle or a bad magic fails without touching
// the handle.

// A new unconnected handle, or null (host or login null, no memory, hashing failed).
// password and language may be null; port 0 keeps the process-wide daemon port.
okuc_handle *okuc_alloc(const char *host, const char *login, const char *password, const char *language, int port);
// Closes the session and the pipe descriptor and releases everything.
int okuc_free(okuc_handle *h);
// A new pool text with the crypt value of a non-empty password, a copy of an empty
// one; null when hashing or allocation fails.
char *set_passwd(const char *password);
// Opens the session to the handle's service and checks the login (USR_VALIDATE;
// USR_VALIDATE_EXPRESS for the express variant). A failed check leaves the session open.
int okuc_connect(okuc_handle *h);
int okuc_connect_express(okuc_handle *h);
// okuc_connect, and on "Bad transaction" okuc_connect_express on a new session.
int okuc_connect_2(okuc_handle *h);
// Makes service the handle's service; an open session is replaced by one to the new
// service (no new login check).
int okuc_set_server(okuc_handle *h, const char *service);
// The version the service announced; 0 unconnected or on any failure.
int okuc_get_version(okuc_handle *h);
// The session number; 0 for a null handle.
std::uint32_t okuc_get_sessnumber(okuc_handle *h);
int okuc_set_disp_func(okuc_handle *h, okuc_disp_fn callback, FILE *stream);
// The last error; OKUC_BADDESC for a null or invalid handle.
int okuc_last_error(okuc_handle *h);
// What became of the exchange behind the last error; OKUC_FAULT_NONE when the last
// error is not the one the fault was recorded with, and for an invalid handle.
okuc_fault okuc_last_fault(const okuc_handle *h);
// The request whose answer did not come within okuc_answer_timeout, when that is what
// the last fault was ("the opening of the session" before any request); else null.
const char *okuc_unanswered(const okuc_handle *h);
// Notes the request whose answer missed the bound (after okuc_set_fault).
void okuc_set_unanswered(okuc_handle *h, const char *request);
// Static text of a client error code ("Unknown error" for a code without one).
const char *okuc_errmsg(int code);
// The login check: (status 0, message, the users' list) copied into *list.
int okuc_usr_validate(okuc_handle *h, plist **list);
int okuc_usr_validate_express(okuc_handle *h, plist **list);

// True for a handle made by okuc_alloc and not yet freed.
inline bool okuc_valid(const okuc_handle *h) { return h && h->magic == OKUC_MAGIC; }
// Makes code the last error and fault what became of its exchange.
void okuc_set_fault(okuc_handle *h, int code, okuc_fault fault);
// Logs "Bad end: <client error text>; <transaction layer text or empty>" at level 10
// under the caller's module and message number.
void okuc_log_badend(const okuc_handle *h, const char *func, int module, int msgnum);
// Logs "Bad end", or "Bad end: <text>" when a text is given, at level 10.
void okuc_log_badend_text(const char *func, int module, int msgnum, const char *text = nullptr);
