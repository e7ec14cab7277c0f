// Host checks: the name and address comparison and the ping.
#include "daemon/hostcheck.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "acx/argvec.h"
#include "acx/session.h"
#include "daemon/child.h"
#include "daemon/hostentries.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ping.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

static constexpr int CHECK_MODULE = 4408;

pid_t (*pfn_pingfork)() = fork;

namespace {

constexpr const char *NO_MESSAGE = "    No Message";
constexpr const char *TEST_OK = "    Test OK";
constexpr const char *CONNECTION_OK = "    Connection to host is OK";
constexpr const char *IN_LIST = "    Host already declared in the host list";
constexpr const char *NOT_IN_LIST = "    Host not yet declared in the host list";
constexpr const char *MEMORY_ERROR = ">>> Memory error.";

const char *text_of(const char *s) { return s ? s : ""; }

void set_text(char *text, const char *value) { std::snprintf(text, CHECKHOST_TEXT_SIZE, "%s", value); }

// Names are equal when their upper-case copies are, whole.
bool same_name(const char *a, const char *b) {
  std::string x = text_of(a), y = text_of(b);
  xupcase(x.data());
  xupcase(y.data());
  return x == y;
}

std::string dotted(std::uint32_t naddr) {
  in_addr a{};
  a.s_addr = naddr;
  return inet_ntoa(a);
}

// Outcome of comparing the addresses of a name with a dotted address.
enum class Resolved { Unknown, Match, NoMatch };

// Resolves the name and compares its addresses in order with addr; each one that
// differs becomes the text (a later match leaves it in place).
Resolved compare_addresses(const char *name, const char *addr, char *text) {
  struct hostent *h = mygethostbyname(text_of(name));
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list) return Resolved::Unknown;
  for (char **p = h->h_addr_list; *p; ++p) {
    std::uint32_t a;
    std::memcpy(&a, *p, sizeof a);
    std::string d = dotted(a);
    if (d == text_of(addr)) return Resolved::Match;
    set_text(text, d.c_str());
  }
  return Resolved::NoMatch;
}

int check(const checkhost_request &req, char *text) {
  set_text(text, NO_MESSAGE);
  if (req.test) {
    set_text(text, TEST_OK);
    return CHK_OK;
  }
  if (req.master) {
    if (!same_name(localhost, req.target_name)) {
      set_text(text, text_of(localhost));
      return CHK_TARGET_NAME;
    }
    // A target name that does not resolve here passes.
    if (compare_addresses(req.target_name, req.target_addr, text) == Resolved::NoMatch) return CHK_TARGET_ADDR;
    set_text(text, CONNECTION_OK);
  }
  if (!same_name(servliname, req.caller_server)) {
    set_text(text, servliname);
    return CHK_ADMIN_NAME;
  }
  std::string server_addr = dotted(nslinaddr);
  if (server_addr != text_of(req.caller_server_addr)) {
    set_text(text, server_addr.c_str());
    return CHK_ADMIN_ADDR;
  }
  switch (compare_addresses(req.caller_name, req.caller_addr, text)) {
    case Resolved::Unknown:
      set_text(text, text_of(req.caller_name));
      return req.master ? CHK_MASTER_UNKNOWN : CHK_CALLER_UNKNOWN;
    case Resolved::NoMatch:
      return req.master ? CHK_MASTER_ADDR : CHK_CALLER_ADDR;
    case Resolved::Match:
      break;
  }
  if (!nlp_is_server) return CHK_OK;
  if (std::uint32_t listed = getnlphostbyname(text_of(req.caller_name))) {
    std::string d = dotted(listed);
    if (d != text_of(req.caller_addr)) {
      set_text(text, d.c_str());
      return CHK_LIST_ADDR;
    }
  }
  const char *listed_name = getnlphostbyaddr(inet_addr(text_of(req.caller_addr)));
  if (!listed_name) {
    set_text(text, NOT_IN_LIST);
    return CHK_OK;
  }
  if (same_name(listed_name, req.caller_name)) {
    set_text(text, IN_LIST);
    return CHK_OK;
  }
  set_text(text, listed_name);
  return CHK_LIST_NAME;
}

const char *peer_of(const pconn *conn) { return conn && conn->rhost ? conn->rhost : "unknown"; }

}  // namespace

int checkhost_code(const checkhost_request &req, char *text) {
  try {
    return check(req, text);
  } catch (const std::bad_alloc &) {
    set_text(text, MEMORY_ERROR);
    return CHK_MEMORY;
  }
}

int checkhost_oldcode(int code) {
  if (code < CHK_ADMIN_NAME || code > CHK_TARGET_ADDR) return 0;
  // 2 -> 65 and 3 -> 67 (66 is NR_NOTOK itself); 4 to 11 -> 69 to 76.
  if (code == CHK_ADMIN_NAME) return 65;
  if (code == CHK_ADMIN_ADDR) return 67;
  return code + 65;
}

int oku_checkhost(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  static const int expected[8] = {DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ,
                                  DTS_ASCIIZ, DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ};
  char text[CHECKHOST_TEXT_SIZE];
  std::int32_t code = CHK_REJECTED;
  set_text(text, NO_MESSAGE);
  bool well_formed = argc == 8 && values && types;
  for (int i = 0; well_formed && i < 8; ++i) well_formed = types[i] == expected[i] && values[i];
  if (!well_formed) {
    OKU_LOG(40, CHECK_MODULE, 10, "Warning - received checkhost request with bad arguments");
  } else {
    auto str = [values](int i) { return static_cast<const char *>(values[i]); };
    checkhost_request req{*static_cast<std::int32_t *>(values[0]) != 0, str(1), str(2), str(3), str(4),
                          *static_cast<std::int32_t *>(values[5]) != 0, str(6), str(7)};
    code = checkhost_code(req, text);
  }
  void *answer[2] = {&code, text};
  int atypes[2] = {DTS_INT4, DTS_ASCIIZ};
  if (!acx_snd(acx, 2, answer, atypes, -1, 1)) {
    OKU_LOG(40, CHECK_MODULE, 20, "Warning - error sending acknowledgement to host %s",
            acx_remotehost(acx) ? acx_remotehost(acx) : "unknown");
    return 0;
  }
  return code == CHK_OK ? -1 : 0;
}

int checkhost(pconn *conn, std::uint16_t *param) {
  char test[10] = "", tname[256] = "", taddr[16] = "", cname[256] = "", caddr[16] = "", master[10] = "",
       sname[256] = "", saddr[16] = "";
  int n = rrdnxtarg(conn, test, 10, tname, 256, taddr, 16, cname, 256, caddr, 16, master, 10, sname, 256, saddr,
                    16, static_cast<char *>(nullptr));
  if (n < 1) {
    OKU_LOG(10, CHECK_MODULE, 30, "Cannot read the check request of host %s", peer_of(conn));
    closeconn(conn);
    *param = NLE_READCOMM;
    return 0;
  }
  checkhost_request req{std::atoi(test) != 0, tname, taddr, cname, caddr, std::atoi(master) != 0, sname, saddr};
  char text[CHECKHOST_TEXT_SIZE];
  int code = checkhost_code(req, text);
  int result = 0;
  if (code == CHK_OK) {
    // A failed write changes nothing: the check itself passed.
    rwrargs(conn, NR_OK, 0, text, OKU_SYSNAME, static_cast<char *>(nullptr));
    result = -1;
  } else if (int old = checkhost_oldcode(code)) {
    if (!rwrargs(conn, NR_NOTOK, old, text, static_cast<char *>(nullptr)))
      OKU_LOG(40, CHECK_MODULE, 20, "Warning - error sending acknowledgement to host %s", peer_of(conn));
    *param = NLE_HOSTADDR;
  } else {
    *param = NLE_MEMORY;
  }
  closeconn(conn);
  return result;
}

int pinghost(pconn *conn, std::uint16_t *param) {
  OKU_LOG(60, CHECK_MODULE, 40, "Entering");
  char host[1024] = "";
  if (rrdnxtarg(conn, host, static_cast<int>(sizeof host), static_cast<char *>(nullptr)) < 1 || !host[0]) {
    OKU_LOG(60, CHECK_MODULE, 50, "Can't know if we can reach host %s", host);
    rwrhdr(conn, NR_NOTOK, 0, 0);
    closeconn(conn);
    *param = NLE_READCOMM;
    return 0;
  }
  pid_t pid = pfn_pingfork();
  if (pid < 0) {
    // The daemon serves on: the caller is told that nothing is known.
    OKU_LOG(10, CHECK_MODULE, 60, "Cannot fork the ping of host %s", host);
    OKU_LOG(60, CHECK_MODULE, 50, "Can't know if we can reach host %s", host);
    rwrhdr(conn, NR_NOTOK, 0, 0);
    closeconn(conn);
    *param = NLE_FORKCHILD;
    return 0;
  }
  if (pid > 0) {
    conn->flags |= PCONN_NOCLOSE;
    closeconn(conn);
    OKU_LOG(60, CHECK_MODULE, 70, "Forked child %d", static_cast<int>(pid));
    return -1;
  }
  // The child: its own log lines, the ping, the answer, and the end of the process
  // (nothing of the daemon's loop runs here). It keeps nothing of the daemon's but the
  // connection, so that a slow ping never holds the daemon's port over a restart, and
  // a signal meant for the daemon's group just ends it.
  child_default_signals();
  int debug = log_debug;
  logclose();
  if (conn->sockfd != 3) {
    // Descriptor 3 takes the connection: the log must not take it for its lock file.
    if (log_fdlock == 3) log_fdlock = -1;
    if (dup2(conn->sockfd, 3) != 3) _exit(1);
    conn->sockfd = 3;
  }
  conn->rnxtsockfd = -1;
  child_close_from(4);
  log_init(1, "okumend", "OKUMEND", "okumend", debug);
  OKU_LOG(60, CHECK_MODULE, 80, "Child: Doing ping(%s)", host);
  int alive = nlp_ping(host);
  if (alive) {
    OKU_LOG(60, CHECK_MODULE, 90, "Host %s is alive", host);
    rwrhdr(conn, NR_OK, 0, 0);
  } else {
    OKU_LOG(60, CHECK_MODULE, 100, "Host %s is unreachable", host);
    rwrhdr(conn, NR_NOTOK, 0, 0);
  }
  closeconn(conn);
  logclose();
  _exit(0);
}
