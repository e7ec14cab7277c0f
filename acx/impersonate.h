// The transaction "IMPERSONNATE" that every one-connection service declares: a
// client asks the service process to take on the local identity that the access
// rules and the user mapping give to a remote host and user it names.
#pragma once
#include "acx/session.h"

// Display-message table of the answers.
constexpr int ACX_IMPERSONNATE_TABLE = 4312;

// Handler of "IMPERSONNATE": request (host, user[, reserved-port flag]); answers one
// last vector (DTS_INT4 status, DTS_DSP_MESSAGE). Status 0 "Impersonation OK" (the
// process now runs as the mapped user), 1 malformed request, 2 the switch failed, 3
// access refused, 4 unknown user, 5 other refusal. The reserved-port flag the access
// rules see is the connection's own: a flag in the request is checked for its type
// only, so that no caller can claim a reserved port it did not use.
// -1 when the answer was sent, 0 else.
int acx_impersonnate_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name,
                           int version);

// Client side: runs "IMPERSONNATE" (number 0, version 1) on an open session with the
// three texts. -1 when the service answered status 0, 0 else.
int acx_rimpersonnate(pacx *acx, const char *rhost, const char *ruser, const char *resvport);
