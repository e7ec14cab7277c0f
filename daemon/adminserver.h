// Which admin server this host uses: another host may ask (OKU_GETSERVER), and the
// super-user of a host that the access rules trust with "SETSL" may move this host to
// another admin server (OKU_SETSERVER), which rewrites the settings and restarts the
// daemon so that it registers with the new server.
#pragma once
#include <cstdint>

struct pacx;
struct pconn;

// OKU_GETSERVER (version 1): answers one last vector, DTS_ASCIIZ servliname. -1 when
// sent, else 0.
int oku_getserver(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// OKU_SETSERVER (version 1): one DTS_ASCIIZ, the new admin server (host-name
// characters only). Answers one last vector, DTS_INT4: 67 done, 4 the caller is not
// the super-user of a host granted "SETSL" for "root" (reserved source port and access
// rules), 66 a bad request or settings that would not name the new server, or the
// rewrite's error code (21, 22, 30). After 67 the daemon restarts, unless the new
// server is this host and this daemon already serves as the backup server's. -1 when
// 67 was sent, else 0.
int oku_setserver(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Old-protocol forms (no request code of the main loop leads to them). getserver
// answers NR_OK, parameter 0, with servliname; setserver makes the checks of
// oku_setserver, takes the name from the request packet (already read), rewrites the
// settings and registers the host, answering a header-only NR_OK, or NR_NOTOK with
// the error code as parameter; it does not restart the daemon. -1, or 0 with the
// error code in *param (16 when a packet could not be written or the name read).
int getserver(pconn *conn, std::uint16_t *param);
int setserver(pconn *conn, std::uint16_t *param);
