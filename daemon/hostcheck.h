// Network checks for other hosts. This daemon does not compare names and addresses:
// OKU_CHECKHOST answers code 1, request 77 is closed without an answer, and the ping
// of request 81 answers that the host could not be told unreachable (NR_OK).
#pragma once
#include <cstdint>

struct pacx;
struct pconn;

// OKU_CHECKHOST: answers DTS_INT4 1 and the text "    No Message"; 0 (failure).
int oku_checkhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// Request 77: closes the connection without an answer; 0.
int checkhost(pconn *conn, std::uint16_t *param);
// Request 81: answers a header-only NR_OK and closes the connection; -1.
int pinghost(pconn *conn, std::uint16_t *param);
