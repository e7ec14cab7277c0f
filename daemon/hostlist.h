// The host list of the backup network and the registration of this host with the
// backup server's daemon. This daemon keeps no host list: it registers nowhere and
// answers every host-list request as a daemon that is not the backup server's.
#pragma once
#include <cstdint>

struct pacx;
struct pconn;

// Registers this host with the backup server's daemon: does nothing and answers 0.
int addselftohosts();

// OKU_NEWHOST, OKU_NEWHOSTNAME_APPLIED, OKU_DELHOST: answer DTS_INT4 2 (not the
// backup server's daemon). OKU_HOSTLIST: answers DTS_INT4 1. 0 (failure) each.
int oku_newhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int oku_hostlist(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int oku_newhostname_applied(pacx *acx, int argc, void **values, int *types, int last, const char *name,
                            int version);
int oku_delhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Old request codes 9 (NR_HOSTLIST) and 74 (NR_NEWHOST): answer NR_NOTOK with
// parameter 14 and fail with error code 14 in *param (74 reads its three strings
// first; when they cannot be read, nothing is answered and the code is 16).
int sendhostlist(pconn *conn, std::uint16_t *param);
int addhosttolist(pconn *conn, std::uint16_t *param);
