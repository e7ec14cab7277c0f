/*
 * Connects to the daemon of a host and has it start a service there. nlp_new_server_portnum
 * repeats nlp_open under an alarm until one try connects, then nlp_fork_server sends the NR_FORK
 * request over the same connection, and the caller receives the record. Failures are reported
 * through errstr, which bad_end logs and clears, so each level sets it anew. The caller's SIGALRM
 * handler and pending alarm are set aside during the work and put back on every way out.
 */
#include "nlp/openconn.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "nlp/badend.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

namespace {

constexpr int M_OPEN = 2005;
constexpr int NAME_ROOM = 1024;
constexpr int FORK_RESERVED = 76;     // head of the NR_FORK payload, read and ignored by the daemon
constexpr const char *FORK_VERSION = "4.3.0-1";
constexpr int FIRST_TRY_ALARM = 90;
constexpr int LATER_TRY_ALARM = 30;

// Separate static buffers, because nlp_fork_server holds both names at once; a later call for the
// same name overwrites its buffer.
char user_name[NAME_ROOM];
char group_name[NAME_ROOM];

void copy_name(char *dst, const char *src) {
  std::size_t n = std::strlen(src);
  if (n >= NAME_ROOM) n = NAME_ROOM - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

const char *or_null(const char *s) { return s ? s : "null"; }

// "Bad end: %s" with the failure text, which is then cleared.
void bad_end(int msgnum, int point) {
  nl_line = point;
  OKU_LOG(10, M_OPEN, msgnum, "Bad end: %s", errstr ? errstr : "<No Message>");
  errstr = nullptr;
}

}  // namespace

void open_catchalrm(int) {
  exitsig = -1;
  // Installed again for the next alarm, in case delivery put the default action back, which would
  // end the process.
  pfn_signal(SIGALRM, open_catchalrm);
}

char *nlp_get_user() {
  const passwd *pw = getpwuid(getuid());
  copy_name(user_name, pw && pw->pw_name ? pw->pw_name : "nobody");
  return user_name;
}

char *nlp_get_group() {
  const group *gr = getgrgid(getgid());
  copy_name(group_name, gr && gr->gr_name ? gr->gr_name : "nogroup");
  return group_name;
}

pconn *nlp_open(const char *host, const char *service, int port, std::uint16_t *err) {
  OKU_LOG(60, M_OPEN, 10, "Entering (host=%s, server=%s)", or_null(host), or_null(service));
  pconn *conn = alloc_pconn();
  if (!conn) {
    errstr = rerrmsg(NLE_MEMORY);
    bad_end(20, 53);
    return nullptr;
  }
  // Set before the host test so that a null host ends in the failure branch below.
  conn->sockfd = -1;
  conn->calling = -1;
  conn->flags |= PCONN_NOCLOSE;
  conn->rhost = host ? merge_str(host, nullptr) : nullptr;
  conn->service = service ? merge_str(service, nullptr) : nullptr;
  // An effective user of root passes the port negated, 617 as -617, so the sign carries that fact
  // to tcp_newopen.
  if (host) conn->sockfd = tcp_newopen(host, nullptr, geteuid() == 0 ? -port : port, 1);
  if (conn->sockfd >= 0) {
    // Like every socket of a connection, with the buffers of the settings: a send
    // buffer left to grow by itself could hold more than the retry stack keeps.
    setconnbufs(conn->sockfd);
    *err = 0;
    OKU_LOG(60, M_OPEN, 30, "Normal end");
    return conn;
  }
  *err = NLE_OPENFAIL;
  OKU_LOG(10, M_OPEN, 40, "Cannot open server %s on host %s", or_null(service), or_null(host));
  closeconn(conn);
  errstr = rerrmsg(NLE_OPENFAIL);
  bad_end(50, 70);
  return nullptr;
}

int nlp_fork_server(pconn *conn, const char *service, std::uint16_t *err) {
  OKU_LOG(60, M_OPEN, 60, "Entering (server=%s)", or_null(service));
  if (!service) service = "";
  const char *host = conn->rhost ? conn->rhost : "";
  setconnbufs(conn->sockfd);
  const char *user = nlp_get_user();
  const char *grp = nlp_get_group();
  // Reserved block, then the texts with their NULs and the 10 closing zero bytes.
  const std::size_t slen = std::strlen(service), ulen = std::strlen(user), glen = std::strlen(grp);
  const std::size_t vlen = std::strlen(FORK_VERSION);
  // For service "abc", user "bob" and group "dev": 76 + 4 + 4 + 4 + 1 + 1 + 8 + 10 = 108 bytes.
  // The two single bytes are the NULs of the empty texts.
  const std::size_t total = FORK_RESERVED + slen + 1 + ulen + 1 + glen + 1 + 1 + 1 + vlen + 1 + NLP_STRPKT_PAD;
  auto *buf = total <= 0x7fffffff ? static_cast<unsigned char *>(rxmalloc(static_cast<unsigned>(total))) : nullptr;
  if (!buf) {
    *err = NLE_MEMORY;
    OKU_LOG(10, M_OPEN, 70, "Cannot open server %s on host %s (%s)", service, host, rerrmsg(*err));
    errstr = rerrmsg(*err);
    bad_end(80, 148);
    return 0;
  }
  std::memset(buf, 0, total);
  unsigned char *p = buf + FORK_RESERVED;
  for (const char *text : {service, user, grp, "", "", FORK_VERSION}) {
    std::size_t n = std::strlen(text) + 1;
    std::memcpy(p, text, n);
    p += n;
  }
  // The request goes out unnumbered, whatever the record had agreed before.
  conn->options &= ~NLP_OPT_RECOVERY;
  conn->nxtpktnum = 0;
  int len = static_cast<int>(total);
  // buf goes along with rxmfree as its release function; it is not touched here after the call,
  // and a free added here could release it twice.
  if (rwrite(conn, NR_FORK, 0, buf, &len, buf, rxmfree, err) == 1) {
    *err = 0;
    OKU_LOG(60, M_OPEN, 90, "Normal end");
    return -1;
  }
  OKU_LOG(10, M_OPEN, 100, "Cannot open server %s on host %s (%s)", service, host, rerrmsg(*err));
  errstr = rerrmsg(*err);
  bad_end(110, 174);
  return 0;
}

pconn *nlp_new_server_portnum(const char *host, const char *service, int port, std::uint16_t *err) {
  OKU_LOG(60, M_OPEN, 120, "Entering (host=%s, server=%s)", or_null(host), or_null(service));
  if (port == 0) port = nlpportnum;
  const unsigned left = pfn_alarm(0);
  const oku_sighandler old_handler = pfn_signal(SIGALRM, SIG_IGN);
  // The alarm set here is stopped before the old handler returns, so it cannot fire into it. The
  // caller's alarm starts again with the seconds left on entry: 40 left stay 40, however long the
  // tries took.
  auto restore = [&] {
    pfn_alarm(0);
    pfn_signal(SIGALRM, old_handler == SIG_ERR ? SIG_DFL : old_handler);
    if (left) pfn_alarm(left);
  };
  auto fail = [&](int msgnum, int point) {
    bad_end(msgnum, point);
    restore();
    return nullptr;
  };

  const char *timeout_pref = nlppref("NLP_REOPEN_TIMEOUT");
  // -1 stands for an absent setting; "0" is kept and makes pfn_alarm(0), a try without an alarm.
  const int fixed_alarm = timeout_pref ? std::atoi(timeout_pref) : -1;
  const int tries = nlp_intpref("NLP_REOPEN_NBTRY");
  if (tries < 1) {
    *err = NLE_OPENFAIL;
    errstr = "No try allowed (NLP_REOPEN_NBTRY)";
    return fail(130, 283);
  }
  pconn *conn = nullptr;
  for (int i = 0; i < tries && !conn; ++i) {
    // Without the setting, three tries get 90, 30 and 30 seconds; with "20" each gets 20.
    const int seconds = fixed_alarm >= 0 ? fixed_alarm : i == 0 ? FIRST_TRY_ALARM : LATER_TRY_ALARM;
    pfn_signal(SIGALRM, open_catchalrm);
    pfn_alarm(static_cast<unsigned>(seconds));
    conn = nlp_open(host, service, port, err);
  }
  if (!conn) {
    errstr = rerrmsg(NLE_OPENFAIL);
    return fail(140, 273);
  }
  // A null service or "O3SERVER" needs only the connection itself, without a fork request.
  if (service && std::strcmp(service, "O3SERVER") != 0 && !nlp_fork_server(conn, service, err)) {
    closeconn(conn);
    errstr = rerrmsg(*err);
    return fail(150, 278);
  }
  // An alarm that went off during a call that succeeded must not make later reads
  // and writes give up.
  if (exitsig) exitsig = 0;
  restore();
  OKU_LOG(60, M_OPEN, 160, "Normal end");
  return conn;
}

pconn *nlp_new_server(const char *host, const char *service, std::uint16_t *err) {
  return nlp_new_server_portnum(host, service, nlpportnum, err);
}
