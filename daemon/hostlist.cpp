// Host registration and the host-list transactions and old request codes.
#include "daemon/hostlist.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "daemon/daemontrans.h"
#include "daemon/hostentries.h"
#include "daemon/listxfer.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/version.h"

// Registers this host with the backup server and, on the backup server, serves the requests that
// read or change the host list. The client side sends its values in a fixed order and stores the
// id it gets back. The server side checks its role and the arguments, changes the list in memory
// and writes it to disk before reporting success. Handlers that change the list make a
// hostlist_change beforehand, so a failed write also takes back the change in memory. The handlers
// and the two registration calls return -1 for success and 0 otherwise.
static constexpr int HOSTLIST_MODULE = 4407;
// A reported point count of 0 stands for this many.
static constexpr int DEFAULT_POINTS = 1000;

namespace {

const char *remote(pacx *acx) {
  const char *h = acx_remotehost(acx);
  return h ? h : "";
}

const char *text(void *value) { return value ? static_cast<const char *>(value) : ""; }

// Sends the code; a failed send counts as code 1. -1 when code 0 went out, else 0.
int answer_code(pacx *acx, std::int32_t code, const char *trans) {
  // code is the caller's value by copy, so its address can be passed on and a failed send can
  // overwrite it with 1 without the caller seeing that.
  if (!answer_value(acx, &code, DTS_INT4)) {
    OKU_LOG(40, HOSTLIST_MODULE, 200, "Warning - error sending answer of %s to host %s", trans, remote(acx));
    code = HOSTLIST_BADARGS;
  }
  OKU_LOG(50, HOSTLIST_MODULE, 210, "Exiting %s %s OK", trans, code ? "NOT" : "");
  // A refusal that was sent properly still gives 0: code 2 that reaches the client is a delivered
  // answer, but not a completed transaction.
  return code ? 0 : -1;
}

bool types_are(int argc, const int *types, std::initializer_list<int> expected) {
  // The count is compared before a type is read, so the loop stays inside the received array. A
  // call with one argument tested against two expected types ends here.
  if (argc != static_cast<int>(expected.size())) return false;
  int i = 0;
  for (int t : expected)
    if (types[i++] != t) return false;
  return true;
}

// A host name a registration may bring: 1 to HOSTNAME_MAX letters, digits, '-', '.'
// or '_'.
bool host_name_ok(const char *s) {
  const size_t n = std::strlen(s);
  // The length is bounded at both ends: an empty name is refused, 254 characters pass and 255 do
  // not.
  if (n == 0 || n > HOSTNAME_MAX) return false;
  for (const char *p = s; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '.' && *p != '_') return false;
  return true;
}

// A version text: printable characters only, short enough for the list.
bool version_ok(const char *s) {
  // Both ends of the range 0x20 to 0x7e are accepted. Bytes from 0x80 up fail whether char is
  // signed (negative, so below 0x20) or unsigned (above 0x7e). An empty version skips the loop and
  // passes.
  for (const char *p = s; *p; ++p)
    if (*p < 0x20 || *p > 0x7e) return false;
  return std::strlen(s) <= HOSTLIST_TEXT_MAX;
}

// The values of a registration (OKU_NEWHOST, request code 74) that may enter the list;
// the address is not judged: one that does not parse is listed as all bits set.
bool registration_ok(const char *name, const char *vname, const char *version) {
  // An empty virtual name means that the host has none and is let through, while the host name
  // itself must not be empty.
  return host_name_ok(name) && (!*vname || host_name_ok(vname)) && version_ok(version);
}

char *prop(plist_elem *e, const char *name) {
  // xgetprop gives the address of the value's pointer, hence the second dereference. A null result
  // stands for a property the entry does not have.
  char **v = xgetprop(e, name);
  return v ? *v : nullptr;
}

// Two null pointers do not count as equal, so an entry without the property never matches a
// search.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// The entry OKU_DELHOST names: by name alone, the first whose VNAME is the name, else
// the first whose NOM is; with an id, the first whose VNAME or NOM is the name and
// whose ID is the id.
plist_elem *entry_to_delete(const char *name, const char *id) {
  if (!id) {
    // The whole list is searched by VNAME before NOM is tried, so a virtual name near the end wins
    // over a real name near the head.
    plist_elem *e = xlefind(hostlist, name, HOST_VNAME);
    return e ? e : xlefind(hostlist, name, HOST_NOM);
  }
  for (plist_elem *e = hostlist->elems; e && !plist_is_end_marker(e); e = e->next) {
    // Several entries can share a name. An id that does not match therefore moves on to the next
    // entry instead of ending the search.
    if (!same(prop(e, HOST_VNAME), name) && !same(prop(e, HOST_NOM), name)) continue;
    const char *eid = prop(e, HOST_ID);
    OKU_LOG(40, HOSTLIST_MODULE, 170, "Seen hostname '%s' with the ID : '%s'", name, eid ? eid : "");
    if (same(eid, id)) return e;
  }
  return nullptr;
}

// The name is compared only when the address is not 0; servliname must then point to a text.
bool server_unknown() { return hslinaddr == 0 || std::strcmp(servliname, "NOTDEFINED") == 0; }

// True when the backup server's daemon, as the settings name it, is this very daemon
// reached through another of this host's addresses (a loopback one, or an address of
// an interface): it listens on every address, and would wait on itself for ever.
bool server_is_this_daemon(int port) {
  if (port != nlpportnum) return false;
  if ((hslinaddr >> 24) == 127 || hslinaddr == hmyinaddr) return true;
  bool own = false;
  ifaddrs *list = nullptr;
  // When the interfaces cannot be listed, the server is taken for another machine and the
  // registration goes on.
  if (getifaddrs(&list) != 0) return false;
  // An interface may have no address, so the pointer is tested before the family. sin_addr is in
  // network order, which is why it is compared with nslinaddr and not with hslinaddr.
  for (ifaddrs *i = list; i && !own; i = i->ifa_next)
    own = i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
          reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr == nslinaddr;
  freeifaddrs(list);
  return own;
}

// The backup server enters itself.
int register_server() {
  // The clock is taken before the list is loaded, because loading enters the server itself and ids
  // made from then on start with srv_part_id.
  srv_part_id = std::time(nullptr);
  return loadhostlist();
}

// What the backup server answered to OKU_NEWHOST: an id is stored, a code logged.
void take_registration_answer(void **values, int *types) {
  // The caller has already checked that there is exactly one value, that it is not null and that
  // it is of one of the two types. Whatever is not a text is therefore read as a 32-bit code.
  if (types[0] == DTS_ASCIIZ) {
    store_client_id(text(values[0]));
    return;
  }
  const std::int32_t code = *static_cast<std::int32_t *>(values[0]);
  if (code == HOSTLIST_BADARGS)
    OKU_LOG(40, HOSTLIST_MODULE, 20, "Warning - declaration of new host name failed due to bad arguments");
  else if (code == HOSTLIST_NOT_SERVER)
    OKU_LOG(40, HOSTLIST_MODULE, 30, "Warning - declaration of new host name rejected by %s which is not server",
            servliname);
  else
    OKU_LOG(40, HOSTLIST_MODULE, 40, "Warning - declaration of new host name failed with code %d",
            static_cast<int>(code));
}

}  // namespace

int addselftohosts() {
  if (server_unknown()) return 0;
  if (nlp_is_server) return register_server();
  // A configured port of 0 stands for this daemon's own port number. The test comes before the
  // connection is opened, since the daemon would otherwise wait for an answer from itself.
  if (server_is_this_daemon(servliport ? servliport : nlpportnum)) {
    OKU_LOG(10, HOSTLIST_MODULE, 15, "Backup server %s is this daemon under another address; not registering",
            servliname);
    return 0;
  }
  pacx *acx = acx_connect_server_port("", "", 1, servliname, "OKUMEND", nullptr, servliport);
  if (!acx) {
    OKU_LOG(10, HOSTLIST_MODULE, 10, "Could not connect to %s", servliname);
    return 0;
  }
  if (acx_rexec(acx, "OKU_NEWHOST", acx_newid(), 1) != -1) {
    OKU_LOG(10, HOSTLIST_MODULE, 50, "Could not initiate OKU_NEWHOST transaction");
    acx_close(acx);
    return 0;
  }
  // myhostid has to be read before the values are built. If it stays empty, the server gives this
  // host a new id; otherwise its existing entry is looked up by that id.
  get_client_id();
  std::int32_t points = nlp_points(), port = nlpportnum;
  in_addr self{};
  self.s_addr = nmyinaddr;
  // inet_ntoa returns a static buffer that the next call overwrites, so the text is copied. The
  // string is not const because the argument vector takes plain void pointers.
  std::string addr = inet_ntoa(self);
  const char *vname = virtual_hostname ? virtual_hostname : "";
  if (*vname) OKU_LOG(10, HOSTLIST_MODULE, 60, "Host is using virtual hostname `%s'", vname);
  // The order and types here must match the list that oku_newhost tests with types_are; a value
  // moved on one side alone makes the server answer 1.
  void *values[7] = {&points,  localhost ? localhost : const_cast<char *>(""), addr.data(),
                     const_cast<char *>(oku_version), &port, myhostid, const_cast<char *>(vname)};
  int types[7] = {DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ, DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ};
  if (!acx_snd(acx, 7, values, types, -1, 1)) {
    OKU_LOG(40, HOSTLIST_MODULE, 70, "Warning - could not send OKU_NEWHOST request to %s", servliname);
    acx_close(acx);
    return 0;
  }
  int argc = 0, last = 0;
  void **answer = nullptr;
  int *atypes = nullptr;
  int result = 0;
  if (acx_rcv(acx, &argc, &answer, &atypes, &last, 1) == -1) {
    // The count is tested first, so types and values are looked at only when there is exactly one
    // of each.
    if (argc == 1 && (atypes[0] == DTS_ASCIIZ || atypes[0] == DTS_INT4) && answer[0]) {
      take_registration_answer(answer, atypes);
      // A refusal code also counts as answered: the result tells that the server replied, not that
      // it accepted the host.
      result = -1;
    } else {
      OKU_LOG(40, HOSTLIST_MODULE, 80, "Warning - unexpected answer to OKU_NEWHOST from %s", servliname);
    }
    dts_free(argc, answer, atypes, 1);
  } else {
    OKU_LOG(40, HOSTLIST_MODULE, 90, "Warning - no answer to OKU_NEWHOST from %s", servliname);
  }
  acx_close(acx);
  return result;
}

int old_addselftohosts(pconn *conn, std::uint16_t *err) {
  *err = 0;
  if (server_unknown()) return 0;
  if (nlp_is_server) return register_server();
  const int port = servliport ? servliport : nlpportnum;
  // The test applies only when this function would open the connection itself; a connection handed
  // in by the caller is used as it is.
  if (!conn && server_is_this_daemon(port)) return 0;
  pconn *own = nullptr;
  if (!conn) {
    // own marks a connection opened here. It alone is closed at the end, and one passed in stays
    // open for the caller.
    own = nlp_open(servliname, nullptr, port, err);
    if (!own) return 0;
    conn = own;
  }
  in_addr self{};
  self.s_addr = nmyinaddr;
  const std::string addr = inet_ntoa(self);
  int result = 0;
  if (rwrargs(conn, NR_NEWHOST, nlp_points(), localhost ? localhost : "", addr.c_str(), oku_version, nullptr)) {
    std::uint16_t code = 0, param = 0;
    // A refusal carries its reason in the parameter. A host that is not the server replies with
    // parameter 14, and that 14 ends up in *err.
    if (rrdhdr(conn, &code, &param, nullptr) == -1 && code == NR_OK)
      result = -1;
    else
      *err = code == NR_OK ? static_cast<std::uint16_t>(NLE_SOCKET) : param;
  } else {
    *err = NLE_SOCKET;
  }
  if (own) closeconn(own);
  return result;
}

int oku_newhost(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  // The buffer must start empty, since the received id is appended to it further down.
  char id[HOSTID_SIZE] = "";
  std::int32_t code = HOSTLIST_DONE;
  if (!nlp_is_server) {
    OKU_LOG(40, HOSTLIST_MODULE, 100, "Warning - received addhost request but not admin server");
    code = HOSTLIST_NOT_SERVER;
  } else if (!types_are(argc, types, {DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ, DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ}) ||
             !values[0] || !values[4] || !values[1] ||
             !registration_ok(text(values[1]), text(values[6]), text(values[3]))) {
    OKU_LOG(40, HOSTLIST_MODULE, 110, "Warning - received addhost request from host %s with bad arguments",
            remote(acx));
    code = HOSTLIST_BADARGS;
  } else {
    int points = *static_cast<std::int32_t *>(values[0]);
    // Example: a host that reports 0 points is entered with 1000, and one that reports 997 keeps
    // 997.
    if (points == 0) points = DEFAULT_POINTS;
    const char *name = text(values[1]);
    const char *addr_text = text(values[2]);
    const std::uint32_t naddr = inet_addr(addr_text);
    // At most 16 characters and the NUL are added, 17 of the 18 bytes. An empty id asks addhost
    // for a new one; in both cases addhost leaves the entry's id here and it is sent back below.
    std::strncat(id, text(values[5]), HOSTID_MAX);
    OKU_LOG(50, HOSTLIST_MODULE, 120, "Received host `%s', address is `%s', address (numeric) is `%lu'", name,
            addr_text, static_cast<unsigned long>(ntohl(naddr)));
    int changed = 0;
    // The copy has to be taken before addhost touches the list. When changed stays 0, for instance
    // because only the point count is new, nothing is written and the new count lives in memory
    // alone.
    hostlist_change change;
    addhost(id, name, *static_cast<std::int32_t *>(values[4]), text(values[6]), naddr, text(values[3]), points,
            &changed);
    // A host told its id must find it again after a restart.
    if (changed && !change.save()) code = HOSTLIST_BADARGS;
  }
  // The type of the answer tells the client the outcome: a text is the id, a number is a refusal.
  // take_registration_answer relies on this.
  bool sent = code == HOSTLIST_DONE ? answer_value(acx, id, DTS_ASCIIZ) : answer_value(acx, &code, DTS_INT4);
  if (!sent) code = HOSTLIST_BADARGS;
  OKU_LOG(50, HOSTLIST_MODULE, 130, "Exiting oku_newhost %s OK", code ? "NOT" : "");
  return code ? 0 : -1;
}

int oku_hostlist(pacx *acx, int, void **, int *, int, const char *, int) {
  OKU_LOG(50, HOSTLIST_MODULE, 140, "Request to send list to host `%s'", remote(acx));
  if (!nlp_is_server || !hostlist) {
    OKU_LOG(40, HOSTLIST_MODULE, 150, "Warning - received OKU_HOSTLIST from host %s but not admin server",
            remote(acx));
    // This request reports a wrong host with code 1, where the handlers that change the list use
    // 2.
    return answer_code(acx, HOSTLIST_BADARGS, "oku_hostlist");
  }
  if (!answer_value(acx, hostlist, DTS_LIST)) {
    OKU_LOG(40, HOSTLIST_MODULE, 160, "Warning - error list of hosts to host `%s'", remote(acx));
    return 0;
  }
  return -1;
}

int oku_newhostname_applied(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  std::int32_t code = HOSTLIST_DONE;
  if (!nlp_is_server || !hostlist) {
    OKU_LOG(40, HOSTLIST_MODULE, 180, "Warning - received OKU_NEWHOSTNAME_APPLIED but not admin server");
    code = HOSTLIST_NOT_SERVER;
  } else if (!types_are(argc, types, {DTS_ASCIIZ}) || !values[0]) {
    OKU_LOG(40, HOSTLIST_MODULE, 190, "Warning - received OKU_NEWHOSTNAME_APPLIED from host %s with bad arguments",
            remote(acx));
    code = HOSTLIST_BADARGS;
  } else if (plist_elem *e = xlefind(hostlist, text(values[0]), HOST_ID)) {
    hostlist_change change;
    // The file is written only when xremprop reports a removal, so a notice for an entry without
    // OLDNAME still gets code 0 and causes no write.
    if (xremprop(e, HOST_OLDNAME) && !change.save()) code = HOSTLIST_BADARGS;
  } else {
    OKU_LOG(40, HOSTLIST_MODULE, 220, "Warning - received OKU_NEWHOSTNAME_APPLIED with an unknown host ID %s",
            text(values[0]));
    code = HOSTLIST_UNKNOWN;
  }
  return answer_code(acx, code, "oku_newhostname_applied");
}

int oku_delhost(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  std::int32_t code = HOSTLIST_DONE;
  // The two forms exclude each other, since one needs exactly one argument and the other exactly
  // two. With both false the request is malformed.
  const bool by_name = types_are(argc, types, {DTS_ASCIIZ}) && values[0];
  const bool by_id = types_are(argc, types, {DTS_ASCIIZ, DTS_ASCIIZ}) && values[0] && values[1];
  if (!nlp_is_server || !hostlist) {
    OKU_LOG(40, HOSTLIST_MODULE, 230, "Warning - received OKU_DELHOST but not admin server");
    code = HOSTLIST_NOT_SERVER;
  } else if (!by_name && !by_id) {
    OKU_LOG(40, HOSTLIST_MODULE, 240, "Warning - received OKU_DELHOST from host %s with bad arguments", remote(acx));
    code = HOSTLIST_BADARGS;
  } else if (plist_elem *e = entry_to_delete(text(values[0]), by_id ? text(values[1]) : nullptr)) {
    hostlist_change change;
    // e was found before the removal and must not be used after this line. The save follows
    // without a test, because a removal always changes the list.
    xrmvelem(e, hostlist);
    if (!change.save()) code = HOSTLIST_BADARGS;
  } else {
    OKU_LOG(40, HOSTLIST_MODULE, 250, "Warning - received OKU_DELHOST with an unknown hostname %s", text(values[0]));
    code = HOSTLIST_UNKNOWN;
  }
  return answer_code(acx, code, "oku_delhost");
}

int sendhostlist(pconn *conn, std::uint16_t *param) {
  const char *host = conn->rhost ? conn->rhost : "";
  OKU_LOG(50, HOSTLIST_MODULE, 140, "Request to send list to host `%s'", host);
  if (!nlp_is_server || !hostlist) {
    *param = HOSTLIST_OLD_NOT_SERVER;
    if (!rwrhdr(conn, NR_NOTOK, HOSTLIST_OLD_NOT_SERVER, 0))
      OKU_LOG(40, HOSTLIST_MODULE, 260, "Warning - error transmitting request failure to host %s", host);
    return 0;
  }
  std::uint16_t err = 0;
  // NR_OK goes out ahead of the list, so a failure while the list is being written can no longer
  // be turned into NR_NOTOK; the caller learns of it through *param.
  if (!rwrhdr(conn, NR_OK, 0, 0)) {
    err = NLE_SOCKET;
  } else if (!rwritelist(conn, hostlist, &err)) {
    // err is the only thing tested below, so a failed write that set no code is given one here.
    if (!err) err = NLE_SOCKET;
  }
  if (err) {
    OKU_LOG(40, HOSTLIST_MODULE, 160, "Warning - error list of hosts to host `%s'", host);
    *param = err;
    return 0;
  }
  return -1;
}

int addhosttolist(pconn *conn, std::uint16_t *param) {
  const char *host = conn->rhost ? conn->rhost : "";
  char name[1024] = "", addr[16] = "", version[12] = "";
  // All three strings are needed. With fewer, the connection is taken as broken and no answer is
  // tried.
  if (rrdnxtarg(conn, name, static_cast<int>(sizeof name), addr, static_cast<int>(sizeof addr), version,
                static_cast<int>(sizeof version), nullptr) < 3) {
    OKU_LOG(10, HOSTLIST_MODULE, 270, "Warning - error receiving notification of new host");
    *param = NLE_SOCKET;
    return 0;
  }
  // The rule of OKU_NEWHOST: only the super-user of a host (a reserved source port)
  // registers it, and only with values the list can take.
  const int refusal = !conn->resvport ? NLE_AUTHFAIL : !registration_ok(name, "", version) ? NLE_PROTOCOL : 0;
  // The source port is judged before the texts, and both before the server role: a refused request
  // gets its refusal code even on a host that is not the server.
  if (refusal) {
    OKU_LOG(40, HOSTLIST_MODULE, 310, "Warning - addhost request from host %s refused (%s)", host, rerrmsg(refusal));
    if (!rwrhdr(conn, NR_NOTOK, refusal, 0))
      OKU_LOG(40, HOSTLIST_MODULE, 290, "Warning - error sending rejection of addhost request to new host %s", host);
    *param = static_cast<std::uint16_t>(refusal);
    return 0;
  }
  const std::uint32_t naddr = inet_addr(addr);
  OKU_LOG(50, HOSTLIST_MODULE, 120, "Received host `%s', address is `%s', address (numeric) is `%lu'", name, addr,
          static_cast<unsigned long>(ntohl(naddr)));
  if (!nlp_is_server || !hostlist) {
    OKU_LOG(40, HOSTLIST_MODULE, 280, "Warning - received addhost request from host %s but not admin server", host);
    if (!rwrhdr(conn, NR_NOTOK, HOSTLIST_OLD_NOT_SERVER, 0))
      OKU_LOG(40, HOSTLIST_MODULE, 290, "Warning - error sending rejection of addhost request to new host %s", host);
    *param = HOSTLIST_OLD_NOT_SERVER;
    return 0;
  }
  // *param carries the point count on entry and the error code on return, so it is read here
  // before it can be overwritten.
  const int points = *param ? *param : DEFAULT_POINTS;
  int changed = 0;
  hostlist_change change;
  oldaddhost(name, naddr, version, points, &changed);
  // The host is acknowledged only once the file holds it.
  if (changed && !change.save()) {
    if (!rwrhdr(conn, NR_NOTOK, NLE_OPENFILE, 0))
      OKU_LOG(40, HOSTLIST_MODULE, 290, "Warning - error sending rejection of addhost request to new host %s", host);
    *param = NLE_OPENFILE;
    return 0;
  }
  // The entry is already in the file at this point. If the acknowledgement fails, the host stays
  // listed although 0 is returned.
  if (!rwrhdr(conn, NR_OK, 0, 0)) {
    OKU_LOG(40, HOSTLIST_MODULE, 300, "Warning - error sending acknowledgement to new host %s", host);
    *param = NLE_SOCKET;
    return 0;
  }
  return -1;
}
