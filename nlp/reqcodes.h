// Vocabulary of the packet protocol: the 16-bit request codes that head every
// packet, their names as trace files and log lines show them, and the small
// transport error codes with their texts.
#pragma once

// ---- Request codes ----
// Codes below NR_FIRST_DATA_CODE are control codes: their packets never carry a payload.
enum : int {
  NULL_CODE = 0,
  HAVE_SERVICE = 1,
  NR_ACK = 2,            // recovery: answer to NR_REACCEPT and to every resent packet
  NR_GETPWD = 3,
  NR_NOPWD = 4,
  NR_CLOSE = 5,          // orderly close of a connection, header only
  NR_RESTART = 6,
  NR_ERROR = 7,
  NR_EOFN = 8,
  NR_HOSTLIST = 9,
  NR_GETPOINTS = 10,
  NR_NEWCRITS = 11,
  NR_LASTPKTRCV = 12,    // recovery: parameter = number of the last packet received whole
  NR_WRITEDONE = 13,     // recovery: end of the resent packets
  NR_REQ_CLOSE = 15,     // close request sent to the peer's recovery port
  NR_SERV_OPTIONS = 16,  // the daemon's option mask, in the parameter
  NR_REACCEPT = 62,      // first packet on a recovery connection
  NR_KEEPALIVE = 63,     // skipped by every header reader
  NR_FIRST_DATA_CODE = 64,
  NR_EXECUTE = 64,
  NR_FORK = 65,
  NR_NOTOK = 66,
  NR_OK = 67,
  NR_GIVEPWD = 68,
  NR_V4NOTGRANTED = 69,
  NR_RSIG = 72,
  NR_EOFWR = 73,
  NR_NEWHOST = 74,
  NR_FILERR = 75,
  NR_EOFERRS = 76,
  NR_CHECKHOST = 77,
  NR_GETSERVER = 78,
  NR_SETSERVER = 79,
  NR_NRDWR_OPTION = 80,
  NR_PINGHOST = 81,
  NR_HOST_INFO = 82,
  NR_QUERY_NAME = 83,
  NR_LAUNCH = 84,
  NR_NOTGRANTED = 85,
  NR_SSTARTED = 96,
  NR_SESSION = 97,       // strings: login, password hash, session number, language
  NR_START_TRANS = 98,
  NR_DCX_ARGV = 99,
  NR_ASCIIZ = 100,
  NR_DSP_MESSAGE = 101,
  NR_ELEM = 102,
  NR_ELEM_NEXT = 103,
  NR_INT4 = 104,
  NR_LIST = 105,
  NR_LIST_NEXT = 112,
  NR_MESSAGE = 113,
  NR_NOT_AN_ARG = 114,
  // Wire codes without a name in traces (written as "(0x73)" and so on).
  NR_SETOPTIONS = 115,
  NR_BINARY = 116,
  NR_BINARY_NEXT = 117,
  NR_SHM = 119,
  NR_XML = 120,
};

// Position (from 1) of the password hash among the strings of an NR_SESSION packet.
constexpr int NR_SESSION_PASSWD_INDEX = 2;

// ---- Transport error codes (texts through rerrmsg) ----
enum : int {
  NLE_AUTHFAIL = 4,     // "Authorization failure"
  NLE_NOSERVER = 5,     // "Server does not exist"
  NLE_FORK = 6,         // "Fork error"
  NLE_EXEC = 7,         // "Cannot execute program"
  NLE_NOUSER = 8,       // "Specified user does not exist"
  NLE_BADPASSWD = 9,    // "Password incorrect"
  NLE_BADCODE = 10,     // "Unexpected code found in packet header"
  NLE_NORHOST = 11,     // "Host not in remote hosts file for specified user"
  NLE_OPENFAIL = 15,    // "Connection open failed"
  NLE_SOCKET = 16,      // "Socket communication error": a write failed
  NLE_HOSTADDR = 18,    // "Trouble looking up host address"
  NLE_MEMORY = 19,      // "Memory error"
  NLE_SERVEXEC = 20,    // "Server execution failed"
  NLE_PROTOCOL = 21,    // "Protocol error"
  NLE_OPENFILE = 22,    // "Cannot open file"
  NLE_ACCESS = 23,      // "Access denied"
  NLE_READFILE = 24,    // "Trouble reading file - file truncated or missing"
  NLE_STAT = 25,        // "Cannot stat file"
  NLE_SHMAT = 28,       // "cannot attach shared memory pointer"
  NLE_READCOMM = 29,    // "cannot read data in communication"
  NLE_WRITECOMM = 30,   // "cannot write data in communication"
  NLE_FORKCHILD = 31,   // "Trouble forking child process"
  NLE_TOOBIG = 32,      // "Maximum size for tcp blocks exceeded"
  NLE_TIMEDOUT = 33,    // "Connection timed out"
  NLE_PEERCLOSED = 34,  // "Connection closed by peer"
};

// Name of a request code ("NR_OK"); a code without a name gives "(0x%02x)" in a
// buffer of this function that its next call overwrites.
const char *nr_code_str(int code);
// Trace form of a packet parameter, "(0x%02x:)", in a buffer of this function that
// its next call overwrites.
const char *nr_param_str(int param);
// Text of a transport error code; for a code outside the table the answer of
// pfnapplimsg when it is set and gives one, else "unknown error code `0x%02x'" in a
// buffer of this function that its next call overwrites.
const char *rerrmsg(int code);

// A program's own texts for error codes outside the table: the text, or null.
// Null unless the program sets it.
extern const char *(*pfnapplimsg)(int code);
