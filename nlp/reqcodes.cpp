/*
 * Turns the numbers of the packet protocol into text for traces and messages. Two tables, built at
 * compile time and indexed directly by code, hold the known names and texts, and a null entry
 * marks a gap. Each lookup checks the range, then the entry, and falls back to formatting the
 * number into a static buffer; rerrmsg asks the program's hook before it does so. The buffers are
 * plain shared storage without a lock, so a formatted result must be used or copied before the
 * same function runs again.
 */
#include "nlp/reqcodes.h"

#include <cstdio>

// Asked by rerrmsg after its own table, so a program can add texts but not replace a built-in one.
// The returned pointer is handed on as it is and must stay valid while the caller uses it.
const char *(*pfnapplimsg)(int code) = nullptr;

namespace {
// Names indexed by request code; a gap has no name.
constexpr int kCodeTableSize = NR_XML + 1;
// The array starts out all null, which is what lets nr_code_str recognise a gap. A row whose code
// exceeds NR_XML would write past the end, which constant evaluation rejects, so a new highest
// code needs kCodeTableSize raised with it.
struct CodeNames {
  const char *name[kCodeTableSize] = {};
  constexpr CodeNames() {
    const struct {
      int code;
      const char *name;
    } rows[] = {
        {NULL_CODE, "NULL_CODE"},
        {HAVE_SERVICE, "HAVE_SERVICE"},
        {NR_ACK, "NR_ACK"},
        {NR_GETPWD, "NR_GETPWD"},
        {NR_NOPWD, "NR_NOPWD"},
        {NR_CLOSE, "NR_CLOSE"},
        {NR_RESTART, "NR_RESTART"},
        {NR_ERROR, "NR_ERROR"},
        {NR_EOFN, "NR_EOFN"},
        {NR_HOSTLIST, "NR_HOSTLIST"},
        {NR_GETPOINTS, "NR_GETPOINTS"},
        {NR_NEWCRITS, "NR_NEWCRITS"},
        {NR_LASTPKTRCV, "NR_LASTPKTRCV"},
        {NR_WRITEDONE, "NR_WRITEDONE"},
        {NR_REQ_CLOSE, "NR_REQ_CLOSE"},
        {NR_SERV_OPTIONS, "NR_SERV_OPTIONS"},
        {NR_REACCEPT, "NR_REACCEPT"},
        {NR_KEEPALIVE, "NR_KEEPALIVE"},
        {NR_EXECUTE, "NR_EXECUTE"},
        {NR_FORK, "NR_FORK"},
        {NR_NOTOK, "NR_NOTOK"},
        {NR_OK, "NR_OK"},
        {NR_GIVEPWD, "NR_GIVEPWD"},
        {NR_V4NOTGRANTED, "NR_V4NOTGRANTED"},
        {NR_RSIG, "NR_RSIG"},
        {NR_EOFWR, "NR_EOFWR"},
        {NR_NEWHOST, "NR_NEWHOST"},
        {NR_FILERR, "NR_FILERR"},
        {NR_EOFERRS, "NR_EOFERRS"},
        {NR_CHECKHOST, "NR_CHECKHOST"},
        {NR_GETSERVER, "NR_GETSERVER"},
        {NR_SETSERVER, "NR_SETSERVER"},
        {NR_NRDWR_OPTION, "NR_NRDWR_OPTION"},
        {NR_PINGHOST, "NR_PINGHOST"},
        {NR_HOST_INFO, "NR_HOST_INFO"},
        {NR_QUERY_NAME, "NR_QUERY_NAME"},
        {NR_LAUNCH, "NR_LAUNCH"},
        {NR_NOTGRANTED, "NR_NOTGRANTED"},
        {NR_SSTARTED, "NR_SSTARTED"},
        {NR_SESSION, "NR_SESSION"},
        {NR_START_TRANS, "NR_START_TRANS"},
        {NR_DCX_ARGV, "NR_DCX_ARGV"},
        {NR_ASCIIZ, "NR_ASCIIZ"},
        {NR_DSP_MESSAGE, "NR_DSP_MESSAGE"},
        {NR_ELEM, "NR_ELEM"},
        {NR_ELEM_NEXT, "NR_ELEM_NEXT"},
        {NR_INT4, "NR_INT4"},
        {NR_LIST, "NR_LIST"},
        {NR_LIST_NEXT, "NR_LIST_NEXT"},
        {NR_MESSAGE, "NR_MESSAGE"},
        {NR_NOT_AN_ARG, "NR_NOT_AN_ARG"},
        {NR_SHM, "NR_SHM"},
        {NR_XML, "NR_XML"},
    };
    // The code is the index, so rows may stand in any order; if two rows had the same code, the
    // later one would win.
    for (const auto &r : rows) name[r.code] = r.name;
  }
};
constexpr CodeNames kCodeNames;

// Texts indexed by transport error code; a gap has no text.
constexpr int kErrTableSize = NLE_PEERCLOSED + 1;
// Same scheme as CodeNames. Codes 12 to 14, for example, lie inside the range but have no row and
// stay null.
struct ErrTexts {
  const char *text[kErrTableSize] = {};
  constexpr ErrTexts() {
    const struct {
      int code;
      const char *text;
    } rows[] = {
        {NLE_AUTHFAIL, "Authorization failure"},
        {NLE_NOSERVER, "Server does not exist"},
        {NLE_FORK, "Fork error"},
        {NLE_EXEC, "Cannot execute program"},
        {NLE_NOUSER, "Specified user does not exist"},
        {NLE_BADPASSWD, "Password incorrect"},
        {NLE_BADCODE, "Unexpected code found in packet header"},
        {NLE_NORHOST, "Host not in remote hosts file for specified user"},
        {NLE_OPENFAIL, "Connection open failed"},
        {NLE_SOCKET, "Socket communication error"},
        {NLE_HOSTADDR, "Trouble looking up host address"},
        {NLE_MEMORY, "Memory error"},
        {NLE_SERVEXEC, "Server execution failed"},
        {NLE_PROTOCOL, "Protocol error"},
        {NLE_OPENFILE, "Cannot open file"},
        {NLE_ACCESS, "Access denied"},
        {NLE_READFILE, "Trouble reading file - file truncated or missing"},
        {NLE_STAT, "Cannot stat file"},
        {NLE_SHMAT, "cannot attach shared memory pointer"},
        {NLE_READCOMM, "cannot read data in communication"},
        {NLE_WRITECOMM, "cannot write data in communication"},
        {NLE_FORKCHILD, "Trouble forking child process"},
        {NLE_TOOBIG, "Maximum size for tcp blocks exceeded"},
        {NLE_TIMEDOUT, "Connection timed out"},
        {NLE_PEERCLOSED, "Connection closed by peer"},
    };
    for (const auto &r : rows) text[r.code] = r.text;
  }
};
constexpr ErrTexts kErrTexts;

// Each function keeps its own buffer, so one line may use a code name and a
// parameter form together.
char code_buf[16];
char param_buf[16];
char err_buf[48];
}  // namespace

const char *nr_code_str(int code) {
  // The range test must come first, as it guards the index. Code 115 is in range but has no row,
  // so it falls through and gives "(0x73)".
  if (code >= 0 && code < kCodeTableSize && kCodeNames.name[code]) return kCodeNames.name[code];
  // The cast prints a negative code as its bit pattern: -1 gives "(0xffffffff)", 12 characters and
  // the terminator, which fits the 16 bytes.
  std::snprintf(code_buf, sizeof code_buf, "(0x%02x)", static_cast<unsigned>(code));
  return code_buf;
}

const char *nr_param_str(int param) {
  std::snprintf(param_buf, sizeof param_buf, "(0x%02x:%s)", static_cast<unsigned>(param), "");
  return param_buf;
}

const char *rerrmsg(int code) {
  if (code >= 0 && code < kErrTableSize && kErrTexts.text[code]) return kErrTexts.text[code];
  if (pfnapplimsg) {
    // A null answer from the hook means it does not know the code either, and the generic text
    // follows: code 12 then gives "unknown error code `0x0c'".
    if (const char *t = pfnapplimsg(code)) return t;
  }
  std::snprintf(err_buf, sizeof err_buf, "unknown error code `0x%02x'", static_cast<unsigned>(code));
  return err_buf;
}
