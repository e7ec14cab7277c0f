// Opening the session of a client handle, the login check, switching the handle's
// service and reading the server version.
#include <cstdint>

#include "acx/client.h"
#include "acx/session.h"
#include "client/handle.h"
#include "client/primitives.h"
#include "client/wrapcall.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
constexpr int M_CONNECT = 3803;
constexpr int M_USERS = 3806;

// Opens a session to the handle's service into h->session; the transaction layer's
// refusal becomes 4 (login), 2 (transport connection) or 3, the last noted as a lost
// connection when the server closed and as an unreadable answer when it answered
// something else than its verdict.
// The session's connection waits for each packet of the server at most
// okuc_answer_timeout seconds, and takes answer vectors of at most okuc_answer_limit
// bytes.
bool open_session(okuc_handle *h) {
  const int process_bound = nlp_read_bound;
  nlp_read_bound = okuc_answer_timeout > 0 ? okuc_answer_timeout : 0;
  nlp_errno = 0;
  h->session = acx_connect(h->login, h->password, h->sessnumber, h->host, h->service, h->language);
  nlp_read_bound = process_bound;
  if (h->session) {
    acx_set_rcv_limit(h->session, okuc_answer_limit);
    return true;
  }
  const bool timed_out = nlp_errno == NLE_TIMEDOUT || nlp_read_timed_out();
  okuc_set_fault(h,
                 acx_errno == ACX_LOGIN     ? OKUC_BADLOGIN
                 : acx_errno == ACX_CONNECT ? OKUC_TCPCONNECT
                                            : OKUC_CONNECT,
                 acx_errno == ACX_PEERCLOSED || timed_out ? OKUC_FAULT_LOST
                 : acx_errno == ACX_PROTOCOL             ? OKUC_FAULT_UNREADABLE
                                                         : OKUC_FAULT_NONE);
  if (timed_out) okuc_set_unanswered(h, "the opening of the session");
  return false;
}

int connect_with(okuc_handle *h, int (*validate)(okuc_handle *, plist **), const char *func) {
  OKU_LOG(40, M_CONNECT, 10, "Entering");
  if (!okuc_valid(h)) {
    okuc_log_badend(nullptr, func, M_CONNECT, 20);
    return 0;
  }
  if (!h->service) {
    h->last_error = OKUC_TRANSACTION;
    okuc_log_badend(h, func, M_CONNECT, 30);
    return 0;
  }
  if (h->port != 0) nlpportnum = h->port;
  okuc_set_fault(h, OKUC_NOERROR, OKUC_FAULT_NONE);
  if (!open_session(h)) {
    okuc_log_badend(h, func, M_CONNECT, 40);
    return 0;
  }
  plist *users = nullptr;
  const int ok = validate(h, &users);
  freelist(users);
  if (!ok) {
    if (h->last_error == OKUC_NOERROR) h->last_error = OKUC_USRVALIDATE;
    okuc_log_badend(h, func, M_CONNECT, 50);
    return 0;
  }
  OKU_LOG(40, M_CONNECT, 60, "Normal end");
  return -1;
}

// The login checks: their refusals, and 12 when the primitive left no code.
constexpr Wrap USR_VALIDATE{
    "USR_VALIDATE", 2, M_USERS, {{1, OKUC_USR_LOCKED}, {4, OKUC_BADLOGIN}, {5, OKUC_NOTGRANTED}}, OKUC_USRVALIDATE};
constexpr Wrap USR_VALIDATE_EXPRESS{"USR_VALIDATE_EXPRESS", 2, M_USERS,
                                    {{1, OKUC_USR_LOCKED}, {4, OKUC_BADLOGIN}, {5, OKUC_NOTGRANTED}},
                                    OKUC_USRVALIDATE};
}  // namespace

int okuc_usr_validate(okuc_handle *h, plist **list) { return wrap_getlist(h, USR_VALIDATE, list); }

int okuc_usr_validate_express(okuc_handle *h, plist **list) { return wrap_getlist(h, USR_VALIDATE_EXPRESS, list); }

int okuc_connect(okuc_handle *h) { return connect_with(h, okuc_usr_validate, __func__); }

int okuc_connect_express(okuc_handle *h) { return connect_with(h, okuc_usr_validate_express, __func__); }

int okuc_connect_2(okuc_handle *h) {
  if (okuc_connect(h)) return -1;
  if (!okuc_valid(h) || h->last_error != OKUC_BADTRANS) return 0;
  // The handle keeps only the second session; the first one is ended here rather
  // than left open on the server until this process ends.
  acx_close(h->session);
  h->session = nullptr;
  return okuc_connect_express(h);
}

int okuc_set_server(okuc_handle *h, const char *service) {
  OKU_LOG(40, M_CONNECT, 70, "Entering");
  if (!okuc_valid(h) || !service) {
    if (okuc_valid(h)) h->last_error = OKUC_TRANSACTION;
    okuc_log_badend(okuc_valid(h) ? h : nullptr, __func__, M_CONNECT, 80);
    return 0;
  }
  char *copy = merge_str(service, nullptr);
  if (h->service) xmfree(h->service);
  h->service = copy;
  if (!copy) {
    h->last_error = OKUC_TRANSACTION;
    okuc_log_badend(h, __func__, M_CONNECT, 90);
    return 0;
  }
  if (h->session) {
    acx_close(h->session);
    h->session = nullptr;
    if (!open_session(h)) {
      okuc_log_badend(h, __func__, M_CONNECT, 100);
      return 0;
    }
  }
  OKU_LOG(40, M_CONNECT, 110, "Normal end");
  return -1;
}

int okuc_get_version(okuc_handle *h) {
  OKU_LOG(40, M_CONNECT, 120, "Entering");
  if (!okuc_valid(h) || !h->session) {
    okuc_log_badend_text(__func__, M_CONNECT, 130);
    return 0;
  }
  OKU_LOG(40, M_CONNECT, 140, "Normal end");
  return acx_server_version(h->session);
}
