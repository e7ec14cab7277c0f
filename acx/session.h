// Session objects of the transaction layer: one `pacx` per transport connection,
// carrying the peer's identity, the session credentials, the transaction in progress
// and the reading state of the argument vector being received. Also the layer's
// process-wide error codes and texts, the transaction-number counter, and the
// release and text dump of an argument vector.
#pragma once
#include <cstdint>
#include <cstdio>

struct xmem_arena;

struct pconn;
struct plist;
struct plist_elem;

constexpr std::uint32_t ACX_MAGIC = 0x24F6AEA8;

// Session status.
constexpr int ACX_NOT_CONNECTED = 1;  // also: a free slot of a server's table
constexpr int ACX_SESSION_OPEN = 2;
constexpr int ACX_IN_TRANSACTION = 3;

// Argument vector type codes. A negative code -n is a binary value of n bytes.
constexpr int DTS_ASCIIZ = 1;
constexpr int DTS_DSP_MESSAGE = 2;
constexpr int DTS_ELEM = 3;
constexpr int DTS_INT4 = 5;
constexpr int DTS_LIST = 6;
constexpr int DTS_MESSAGE = 7;
constexpr int DTS_NOT_AN_ARG = 8;
constexpr int DTS_SHM = 9;
constexpr int DTS_XML = 10;

// Reading states of a vector being received (dts_state of the session).
constexpr int DTS_INCOMPLETE = 1;
constexpr int DTS_READ_BINARY = 2;
constexpr int DTS_READ_ELEM = 3;
constexpr int DTS_READ_LIST = 4;
constexpr int DTS_WAIT = 5;

// Error codes of the layer (texts through acx_errstr).
enum : int {
  ACX_NOERROR = 0,        // "No error"
  ACX_BADFILENAME = 1,    // "Bad file name"
  ACX_BADID = 2,          // "Bad identifier": null or foreign session object
  ACX_LOGIN = 3,          // "Login incorrect"
  ACX_BADPARAM = 4,       // "Bad parameters"
  ACX_SYNTAX = 5,         // "Syntax error"
  ACX_NOTRANS = 6,        // "Transaction doesn't exist on server"
  ACX_BADTRANSNUM = 7,    // "Bad transaction number"
  ACX_PEERCLOSED = 8,     // "Connection closed by peer"
  ACX_FATAL = 9,          // "A fatal error has occured"
  ACX_CONNECT = 10,       // "Connexion error"
  ACX_PARSE = 11,         // "Parse error"
  ACX_NOMEM = 12,         // "Not enough memory"
  ACX_NOTCONNECTED = 13,  // "Not connected"
  ACX_NOTGRANTED = 14,    // "Not granted"
  ACX_PROTOCOL = 15,      // "Protocol error"
  ACX_READ = 16,          // "Read error"
  ACX_EOF = 17,           // "Unexpected end of file"
  ACX_WRITE = 18,         // "Write error"
  ACX_OLDLAYER = 19,      // "Error occured in the old x layer"
  ACX_OLDSERVER = 22,     // no text: the server is of the old protocol
};

struct pacx;
// Free hook of a session object, called last by acx_close.
using acx_free_fn = void (*)(pacx *);
// Release function of a sent binary value (the transport's release function type).
using acx_bin_free_fn = int (*)(void *);

// One session object. Texts are the object's own oku_malloc copies; the connection
// belongs to the object. A vector under way (argc, values, types) belongs to the
// object until acx_rcv hands it to the caller.
struct pacx {
  std::uint32_t magic;     // ACX_MAGIC while valid
  ::pconn *pconn;          // the transport connection; closed by acx_close
  int status;              // ACX_NOT_CONNECTED, ACX_SESSION_OPEN, ACX_IN_TRANSACTION
  char *remotehost;        // copy of the connection's remote host
  char *process;           // copy of the connection's service name
  int server_version;      // server version the connection holds
  unsigned session;        // session number
  char *transname;         // name of the current transaction
  unsigned transnum;       // number of the current transaction
  int transversion;        // version of the current transaction (server side)
  char *login;
  char *passwd;            // password text of the session request (already hashed)
  char *lang;              // language code ("EN" when none was given)
  // Reading state of the vector being received.
  int last;                // -1 last vector, 0 more follow
  int argc;
  int the_index;           // next argument to receive
  void **values;           // null when no vector is under way
  int *types;
  int dts_state;           // 0 or a DTS_INCOMPLETE ... DTS_WAIT state
  // The last element of the list under way when its reading stopped between two
  // chunks: the next chunk appends after it without walking the list again.
  ::plist_elem *rcv_list_tail;
  int bin_received;        // bytes of the current binary value received so far
  // Binary options.
  void *bin_buf;           // caller's buffer for binary values, or null
  int bin_bufsize;
  int bin_delivered;       // bytes placed in bin_buf by the current receive call
  int bin_pending;         // bytes of the current binary chunk not read yet
  acx_free_fn free_fn;     // called last by acx_close
  acx_bin_free_fn bin_free;  // release of a sent binary value; null: the caller's
  int bin_header_mode;     // nonzero: binary values carry 8 spare bytes for the header
  // Room of the binary block being received (the value grows with what arrives).
  int bin_capacity;
  // Bytes one received vector may bring (its packets' payloads, or the size a binary
  // value announces); 0: no limit. A vector that passes it is refused whole.
  long rcv_limit;
  long rcv_bytes;          // payload bytes of the vector under way so far
  // Arena of the acx_rcv call under way (null outside one): received properties are
  // carved from it, each still released on its own.
  xmem_arena *rcv_arena;
};

// Error code of the last failing operation of the layer.
extern int acx_errno;
// Code the peer gave with a refusal (the parameter of its answer).
extern int acx_serv_errno;
// Transport error code of the last failing transport call (texts: rerrmsg).
extern int nlp_errno;

// The rcv_limit that init_pacx gives each session from then on; 0, the default, lets
// vectors be as large as they come (services that carry bulk values). A process that
// takes only small values from peers it does not trust (the daemon) sets it once.
extern long acx_rcv_limit;

// Clears the three error codes, as every operation of the layer does on entry.
inline void acx_clear_errors() { acx_errno = nlp_errno = acx_serv_errno = 0; }

// ---- Objects ----

// A new object with every field 0 except pconn (set) and free_fn (acx_free); the
// three error codes are cleared. Null with acx_errno 12 when memory is exhausted.
pacx *acx_alloc(::pconn *conn);
// Makes the object valid over the connection: magic, status 1, copies of the
// connection's remote host and service name (a copy that cannot be made stays
// null), the connection, its server version, and the vector limit acx_rcv_limit.
void init_pacx(pacx *acx, ::pconn *conn);
// Ends the session: frees the texts, closes the connection (which tells the peer),
// releases a vector under way and calls the free hook. A null or foreign object
// sets acx_errno 2 and is left alone.
void acx_close(pacx *acx);
// Default free hook: clears the whole object and frees it.
void acx_free(pacx *acx);
// Sets the session's vector limit in bytes (0: none).
void acx_set_rcv_limit(pacx *acx, long bytes);
// Sets the release function of sent binary values (null: they stay the caller's).
void acx_set_bin_free(pacx *acx, acx_bin_free_fn fn);
// Next transaction number of the process: 1, 2, ...
unsigned acx_newid();

// ---- Error texts ----

// Text of a layer error code; a code without a text gives "(0x%02x)" in a buffer of
// this function that its next such call overwrites.
const char *acx_errstr(int code);
// "[T%03d: %s] [N%03d: %s]" (layer code and text, transport code and text of its
// low 16 bits), or "[T%03d: %s]" when the transport code is 0; in a 1024-byte
// buffer of this function that its next call overwrites.
const char *acx_errmsg(int acx_code, int nlp_code);

// ---- Vectors ----

// Releases a vector: with free_arg_content every value by its type (texts and
// integers freed, elements with freeelem, lists with freelist, documents with
// delete_okuml, binary and shared-memory blocks freed), then the two arrays (each
// cleared first). Without it only the arrays are freed. Returns -1.
int dts_free(int argc, void **values, int *types, int free_arg_content);
// Writes the text dump of a vector (the form the replay reads back) and flushes the
// stream; returns the result of the flush.
int dts_display(FILE *stream, int argc, void **values, int *types, int last);
// Parts of the dump: a list (its name is not written) and an element, each line
// led by the prefix.
void dts_display_list(const char *prefix, plist *list, FILE *stream);
void dts_display_elem(const char *prefix, plist_elem *elem, FILE *stream);
// Copies text into buffer with a backslash before every double quote and every
// backslash; buffer holds at least 2 * strlen(text) + 1 bytes. Returns buffer.
char *qstring(const char *text, char *buffer);

// ---- Accessors (a null object answers 0 or null) ----
char *acx_login(pacx *acx);
char *acx_passwd(pacx *acx);
char *acx_lang(pacx *acx);
unsigned acx_session(pacx *acx);
unsigned acx_transnum(pacx *acx);
char *acx_transname(pacx *acx);
int acx_transversion(pacx *acx);
char *acx_remotehost(pacx *acx);
char *acx_process(pacx *acx);
int acx_status(pacx *acx);
int acx_server_version(pacx *acx);
::pconn *acx_pconn(pacx *acx);
// The connection's socket; -1 for a null object or one without connection.
int acx_fd(pacx *acx);
// 1 when the object, its connection (alive) and a socket are there; else 0.
int acx_is_open(pacx *acx);

// True when the object is a valid session object.
inline bool acx_valid(const pacx *acx) { return acx && acx->magic == ACX_MAGIC; }
