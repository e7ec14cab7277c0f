// Declaration of the daemon's transactions and the check of who calls them.
#include "daemon/daemontrans.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "acx/argvec.h"
#include "acx/peeraddr.h"
#include "acx/server.h"
#include "acx/serverloop.h"
#include "acx/session.h"
#include "daemon/adminserver.h"
#include "daemon/hostcheck.h"
#include "daemon/hostlist.h"
#include "daemon/mainloop.h"
#include "daemon/pluginlist.h"
#include "daemon/processlist.h"
#include "daemon/stop.h"
#include "nlp/ports.h"
#include "runtime/log.h"

// Registers the daemon's requests with the transaction layer and checks the caller of the
// restricted ones. One constant table drives both: declare_transactions gives an open entry its
// own handler and any other entry guarded_trans. That guard finds the entry again by the name it
// is called with, then either forwards the call unchanged or answers the entry's refusal code.
static constexpr int TRANS_MODULE = 4401;

namespace {
struct daemon_trans {
  const char *name;
  acx_trans_fn handler;
  int line;                    // failure point of a failed declaration
  daemon_trans_access access;
  int refusal;                 // DTS_INT4 answered to a caller that may not call it
};

// In the order of declaration. OKU_SETSERVER checks its caller itself.
const daemon_trans daemon_transactions[] = {
    {"OKU_GETSERVER", oku_getserver, 541, TRANS_OPEN, 0},
    {"OKU_SETSERVER", oku_setserver, 542, TRANS_OPEN, 0},
    {"OKU_PLUGINLIST", oku_pluginlist, 543, TRANS_OPEN, 0},
    {"ACX_STOP", acx_stop, 544, TRANS_RESERVED, 1},
    {"OKU_RESTART", okumend_restart, 545, TRANS_LOCAL_RESERVED, 1},
    {"OKU_PROCALIVE", oku_procalive, 546, TRANS_OPEN, 0},
    {"OKU_KILLPROC", oku_killproc, 547, TRANS_RESERVED, KILL_NOT_PERMITTED},
    {"OKU_CHECKHOST", oku_checkhost, 548, TRANS_OPEN, 0},
    {"OKU_NEWHOST", oku_newhost, 550, TRANS_RESERVED, 1},
    {"OKU_HOSTLIST", oku_hostlist, 551, TRANS_OPEN, 0},
    {"OKU_NEWPROCESS", oku_newprocess, 552, TRANS_LOCAL, 1},
    {"OKU_NEWHOSTNAME_APPLIED", oku_newhostname_applied, 553, TRANS_RESERVED, 1},
    {"OKU_DELHOST", oku_delhost, 554, TRANS_RESERVED, 1},
};

const daemon_trans *find_trans(const char *name) {
  for (const auto &t : daemon_transactions)
    if (name && std::strcmp(t.name, name) == 0) return &t;
  return nullptr;
}

bool allowed(const daemon_trans &t, pacx *acx) {
  switch (t.access) {
    case TRANS_OPEN: return true;
    case TRANS_RESERVED: return peer_is_reserved(acx);
    case TRANS_LOCAL: return peer_is_local(acx);
    case TRANS_LOCAL_RESERVED: return peer_is_local(acx) && peer_is_reserved(acx);
  }
  // Reached only by an access value that no case names, which is therefore refused.
  return false;
}

const char *access_text(daemon_trans_access access) {
  switch (access) {
    case TRANS_RESERVED: return "a reserved source port";
    case TRANS_LOCAL: return "this host";
    case TRANS_LOCAL_RESERVED: return "this host and a reserved source port";
    default: return "nothing";
  }
}

// Handler of every transaction that is not open: checks the caller, then runs the
// transaction's own handler, or answers its failure code.
int guarded_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version) {
  const daemon_trans *t = find_trans(name);
  // A null name or one not in the table ends here with 0 and no answer sent.
  if (!t) return 0;
  if (allowed(*t, acx)) return t->handler(acx, argc, values, types, last, name, version);
  OKU_LOG(10, TRANS_MODULE, 330, "Refused %s from host %s: it needs a caller on %s", name,
          acx_remotehost(acx) ? acx_remotehost(acx) : "", access_text(t->access));
  // For OKU_KILLPROC from an unreserved port, KILL_NOT_PERMITTED is sent and oku_killproc does not
  // run; the 0 is returned even when the answer went out.
  std::int32_t code = t->refusal;
  answer_value(acx, &code, DTS_INT4);
  return 0;
}

}  // namespace

// The type must match what value points to, as nothing here checks it: a 32-bit integer for
// DTS_INT4, the text itself for DTS_ASCIIZ.
int answer_value(pacx *acx, void *value, int type) {
  void *values[1] = {value};
  int types[1] = {type};
  return acx_snd(acx, 1, values, types, -1, 1);
}

void declare_transactions() {
  for (const auto &t : daemon_transactions) {
    if (!acx_add_trans(t.name, t.access == TRANS_OPEN ? t.handler : guarded_trans, 1)) {
      // The first failure ends the declaration, so later entries stay undeclared: if OKU_CHECKHOST
      // fails, nl_line becomes 548 and the five entries after it are skipped. The caller gets no
      // result, only nl_line and the log tell.
      nl_line = t.line;
      OKU_LOG(10, TRANS_MODULE, 340, "bad end: %s", errstr ? errstr : "No message");
      return;
    }
  }
}
