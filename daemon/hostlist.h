// The host list of the backup network as the daemons speak of it: every daemon
// registers its host with the backup server's daemon at start-up and keeps the id it
// gets; the backup server's daemon enters itself directly and answers the transactions
// and old request codes that read and change the list (daemon/hostentries.h keeps the
// list itself). On any other host they answer that this is not the backup server.
#pragma once
#include <cstddef>
#include <cstdint>

struct pacx;
struct pconn;

// Answer codes of the host-list transactions (one DTS_INT4).
enum : int {
  HOSTLIST_DONE = 0,
  HOSTLIST_BADARGS = 1,
  HOSTLIST_NOT_SERVER = 2,
  HOSTLIST_UNKNOWN = 3,
};
// Parameter and error code of the old request codes on a host that is not the server.
constexpr int HOSTLIST_OLD_NOT_SERVER = 14;
// Longest name, virtual name or version text a registration may bring: what the
// list file's reader takes back whole.
constexpr int HOSTLIST_TEXT_MAX = 1023;
// Longest host name or virtual name a registration may bring (OKU_NEWHOST, request
// code 74); the characters are those of host names.
constexpr size_t HOSTNAME_MAX = 254;

// Registers this host: on the backup server, srv_part_id takes the clock and the list
// is loaded (loadhostlist); elsewhere OKU_NEWHOST goes to the backup server's daemon
// and the id it answers is stored in "nlp.id". Nothing is done while the server is
// unknown or "NOTDEFINED". -1 when the server answered (on the server: when the file
// was read), else 0.
int addselftohosts();
// The same with old request code 74 over the connection (null: a new one to the
// backup server's daemon), on the server as addselftohosts. -1 when the server
// answered NR_OK, else 0 with the transport code in *err.
int old_addselftohosts(pconn *conn, std::uint16_t *err);

// OKU_NEWHOST (points, name, dotted address, version, port, id, virtual name): the
// host's id (DTS_ASCIIZ) once it is entered, else DTS_INT4 1 or 2. A change that
// "rhost.lst" cannot take is undone and answered 1, as in the two handlers below.
int oku_newhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// OKU_HOSTLIST: the whole list (DTS_LIST), else DTS_INT4 1.
int oku_hostlist(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// OKU_NEWHOSTNAME_APPLIED (id): the entry's OLDNAME removed; DTS_INT4 0 to 3.
int oku_newhostname_applied(pacx *acx, int argc, void **values, int *types, int last, const char *name,
                            int version);
// OKU_DELHOST (name, or name and id): the entry removed; DTS_INT4 0 to 3.
int oku_delhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// Each handler gives -1 when its answer went out with code 0 (OKU_NEWHOST: the id).

// Old request code 9: NR_OK and the list in the old list form; elsewhere NR_NOTOK
// with parameter 14. -1 when all went out; 0 with the code in *param.
int sendhostlist(pconn *conn, std::uint16_t *param);
// Old request code 74 (*param the point count; strings name, dotted address,
// version): the host entered as one of the old protocol, answered NR_OK; elsewhere
// NR_NOTOK with parameter 14, and NR_NOTOK with 22 when "rhost.lst" cannot take the
// change (undone). -1, or 0 with the code in *param (16 when the strings could not be
// read: nothing answered).
int addhosttolist(pconn *conn, std::uint16_t *param);
