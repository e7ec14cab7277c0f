// Which backup (admin) server this host uses. OKU_GETSERVER tells it; this daemon
// does not change it: OKU_SETSERVER answers 4 (not allowed).
#pragma once

struct pacx;

// OKU_GETSERVER: answers DTS_ASCIIZ servliname. -1 when sent.
int oku_getserver(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// OKU_SETSERVER: answers DTS_INT4 4; 0 (failure).
int oku_setserver(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
