// Launched servers and the process list. This daemon keeps no process list and
// launches no server: the purge has nothing to do, OKU_NEWPROCESS records nothing,
// and NR_LAUNCH is closed without an answer.
#pragma once
#include <cstdint>

struct pacx;
struct pconn;

// Removes the servers that are gone from the process list: nothing to remove, -1.
int purge_processlist();

// OKU_NEWPROCESS: 1 for a request that is not (text, number, text, number), else 0
// without recording anything (as when the process list cannot be opened). -1 when 0
// was answered.
int oku_newprocess(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// NR_LAUNCH: closes the connection without an answer and fails with error code 5
// ("Server does not exist") in *param.
int nrlaunch(pconn *conn, std::uint16_t *param);
