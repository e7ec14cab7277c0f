// How the stand-in serves a transaction: the request is checked against its row
// (version, number and types of values) before anything acts, fault switches come
// next, then the row's behaviour; every request is logged before its answer goes out.
#pragma once

struct pacx;

// The service this process serves (the daemon's "-s" word).
extern const char *served_service;

// Declares every row of the served service that no UNDECLARED switch names; the
// number declared.
int declare_rows();
// The session-request hook: appends the session line to the request log before the
// session is answered (so that a client that got its session finds the line), and
// accepts every login: the login check is USR_VALIDATE's.
int log_session(const char *login, const char *passwd);
// The transaction handler of every row.
int serve_row(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
