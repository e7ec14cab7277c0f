// The transaction primitives: one exchange routine that every primitive shares, and
// per primitive its request vector and the final answer shape it accepts.
#include "client/primitives.h"

#include <cstdint>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
constexpr int M_PRIM = 3805;

// A received final vector; its values are released with it unless handed over.
struct Answer {
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  Answer() = default;
  Answer(const Answer &) = delete;
  Answer &operator=(const Answer &) = delete;
  ~Answer() {
    if (values || types) dts_free(argc, values, types, -1);
  }
  int type(int i) const { return i < argc ? types[i] : 0; }
  // Leaves the values to the caller and releases the arrays only.
  void hand_over_values() {
    dts_free(argc, values, types, 0);
    values = nullptr;
    types = nullptr;
  }
};

// Up to four request values in order.
struct Request {
  int argc = 0;
  void *values[4] = {};
  int types[4] = {};
  void add(void *value, int type) {
    values[argc] = value;
    types[argc++] = type;
  }
  // Adds the optional first and second value, each present when its type (by_type)
  // or its value is given; false for a second value without a first.
  bool add_pair(void *value1, int type1, void *value2, int type2, bool by_type) {
    const bool first = by_type ? type1 != 0 : value1 != nullptr;
    const bool second = by_type ? type2 != 0 : value2 != nullptr;
    if (second && !first) return false;
    if (first) add(value1, type1);
    if (second) add(value2, type2);
    return true;
  }
};

void show_messages(okuc_handle *h, int argc, void **values, int *types) {
  if (!h->disp_func) return;
  for (int i = 0; i < 2 && i < argc; ++i)
    if (types[i] == DTS_DSP_MESSAGE && values[i]) h->disp_func(h->disp_stream, static_cast<char *>(values[i]));
}

bool fail(okuc_handle *h, int code, const char *func, okuc_fault fault = OKUC_FAULT_NONE) {
  if (code) okuc_set_fault(h, code, fault);
  okuc_log_badend(h, func, M_PRIM, 900);
  return false;
}

// What a failed start of a transaction says of the connection: the request could
// not be written or its answer not read (ACX_CONNECT), or the peer closed.
okuc_fault start_fault(int acx_code) {
  return acx_code == ACX_CONNECT || acx_code == ACX_PEERCLOSED ? OKUC_FAULT_LOST : OKUC_FAULT_NONE;
}

// What a failed receipt says: bytes that do not make a vector are an unreadable
// answer; a read that failed or ended early, a lost connection.
okuc_fault receive_fault(int acx_code) {
  switch (acx_code) {
    case ACX_PROTOCOL:
    case ACX_PARSE:
    case ACX_SYNTAX:
      return OKUC_FAULT_UNREADABLE;
    case ACX_NOMEM:
    case ACX_BADPARAM:
    case ACX_BADID:
      return OKUC_FAULT_NONE;
    default:
      return OKUC_FAULT_LOST;
  }
}

// A failed exchange whose server missed the answer bound: the request it waited for
// is noted with the lost connection. Returns `failed`.
bool unanswered(okuc_handle *h, const char *name, bool failed) {
  if (nlp_errno == NLE_TIMEDOUT || nlp_read_timed_out()) {
    h->fault = OKUC_FAULT_LOST;
    okuc_set_unanswered(h, name);
  }
  return failed;
}

// Steps shared by every primitive once its vector is built: transaction number,
// session, start, request, answers with their display messages. True with the
// final vector in ans.
bool exchange(okuc_handle *h, const char *name, int version, int argc, void **values, int *types, Answer &ans,
              const char *func) {
  const unsigned number = acx_newid();
  if (!h->session) return fail(h, OKUC_NOCONNECTION, func);
  if (acx_rexec(h->session, name, number, version) != -1) {
    int code = OKUC_CONNECT;
    switch (acx_errno) {
      case ACX_NOTRANS: code = OKUC_BADTRANS; break;
      case ACX_PEERCLOSED: code = OKUC_CLOSED; break;
      case ACX_NOTGRANTED: code = OKUC_NOTGRANTED; break;
      default: break;
    }
    return unanswered(h, name, fail(h, code, func, start_fault(acx_errno)));
  }
  if (!acx_snd(h->session, argc, values, types, -1, -1))
    return unanswered(h, name, fail(h, OKUC_TCPWRITE, func, OKUC_FAULT_LOST));
  for (int last = 0;;) {
    int n = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(h->session, &n, &v, &t, &last, -1))
      return unanswered(h, name, fail(h, OKUC_TCPREAD, func, receive_fault(acx_errno)));
    show_messages(h, n, v, t);
    if (last) {
      ans.argc = n;
      ans.values = v;
      ans.types = t;
      return true;
    }
    dts_free(n, v, t, -1);
  }
}

// Stores the status of a final answer that begins with one; true when it is 0.
bool status_zero(const Answer &ans, int *status) {
  if (ans.type(0) != DTS_INT4 || !ans.values[0]) return false;
  *status = *static_cast<std::int32_t *>(ans.values[0]);
  return *status == 0;
}

// Checks of steps 1 to 3: a valid handle, a service name where asked, the error and
// status reset. *status may point to the caller's integer or a local one.
bool begin(okuc_handle *h, bool needs_service, int *&status, int &local, const char *func) {
  OKU_LOG(40, M_PRIM, 10, "Entering");
  if (!status) status = &local;
  if (!okuc_valid(h)) {
    okuc_log_badend(nullptr, func, M_PRIM, 20);
    return false;
  }
  if (needs_service && !h->service) return fail(h, OKUC_TRANSACTION, func);
  h->last_error = OKUC_NOERROR;
  h->fault = OKUC_FAULT_NONE;
  *status = 0;
  return true;
}

int succeed() {
  OKU_LOG(40, M_PRIM, 30, "Normal end");
  return -1;
}

int refuse(okuc_handle *h, const char *func) {
  okuc_log_badend(h, func, M_PRIM, 40);
  return 0;
}

// A final answer that is not the one expected: a refusal when its status says so,
// else an answer that cannot be read.
int shape_error(okuc_handle *h, int status, const char *func) {
  fail(h, OKUC_TRANSACTION, func, status == 0 ? OKUC_FAULT_UNREADABLE : OKUC_FAULT_NONE);
  return 0;
}

// A copy of a received list into a new list; null when memory runs out.
plist *copy_of(void *value) {
  plist *copy = newlist();
  if (copy && !copy_list(static_cast<plist *>(value), copy)) {
    freelist(copy);
    copy = nullptr;
  }
  return copy;
}
// Steps 1 to 9 of the primitives whose request is an optional leading list and two
// optional values: false once refused or failed (logged), true with the final vector.
bool run_pair(okuc_handle *h, const char *name, int version, bool needs_service, plist *lead, void *value1,
              int type1, void *value2, int type2, bool by_type, int *&status, int &local, Answer &ans,
              const char *func) {
  if (!begin(h, needs_service, status, local, func)) return false;
  Request req;
  if (lead) req.add(lead, DTS_LIST);
  if (!req.add_pair(value1, type1, value2, type2, by_type)) return refuse(h, func);
  return exchange(h, name, version, req.argc, req.values, req.types, ans, func);
}
}  // namespace

int okuc_getlist(okuc_handle *h, const char *name, int version, plist **list, void *value1, int type1,
                 void *value2, int type2, int *status) {
  int local = 0;
  Answer ans;
  if (!run_pair(h, name, version, false, nullptr, value1, type1, value2, type2, true, status, local, ans, __func__))
    return 0;
  const bool zero = status_zero(ans, status);
  if (list && ans.argc >= 2 && (ans.type(1) == DTS_DSP_MESSAGE || ans.type(1) == DTS_ASCIIZ) && ans.values[1])
    OKU_LOG(40, M_PRIM, 50, "%s", static_cast<char *>(ans.values[1]));
  if (!zero || ans.argc != (list ? 3 : 2) || (list && ans.type(2) != DTS_LIST))
    return shape_error(h, *status, __func__);
  if (list) {
    plist *copy = copy_of(ans.values[2]);
    if (!copy) return refuse(h, __func__);
    *list = copy;
  }
  return succeed();
}

int okuc_setlist(okuc_handle *h, const char *name, int version, plist *list, void *value1, int type1,
                 void *value2, int type2, int *status) {
  int local = 0;
  Answer ans;
  if (!list) {
    if (begin(h, true, status, local, __func__)) refuse(h, __func__);
    return 0;
  }
  if (!run_pair(h, name, version, true, list, value1, type1, value2, type2, false, status, local, ans, __func__))
    return 0;
  if (!status_zero(ans, status) || ans.argc != 2) return shape_error(h, *status, __func__);
  return succeed();
}

int okuc_setarg(okuc_handle *h, const char *name, int version, void *value1, int type1, void *value2, int type2,
                void *value3, int type3, void *value4, int type4, int *status) {
  int local = 0;
  if (!begin(h, true, status, local, __func__)) return 0;
  void *const values[4] = {value1, value2, value3, value4};
  const int types[4] = {type1, type2, type3, type4};
  Request req;
  for (int i = 0; i < 4; ++i) {
    if (!values[i]) continue;
    if (req.argc != i) return refuse(h, __func__);
    req.add(values[i], types[i]);
  }
  Answer ans;
  if (!exchange(h, name, version, req.argc, req.values, req.types, ans, __func__)) return 0;
  if (!status_zero(ans, status) || ans.argc != 2) return shape_error(h, *status, __func__);
  return succeed();
}

int okuc_getarg(okuc_handle *h, const char *name, int version, int count, void **values, int *types, int *rcount,
                void ***rvalues, int **rtypes, int *status) {
  int local = 0;
  if (!begin(h, true, status, local, __func__)) return 0;
  Answer ans;
  if (!exchange(h, name, version, count, values, types, ans, __func__)) return 0;
  if (!status_zero(ans, status) || ans.argc < 2) return shape_error(h, *status, __func__);
  *rcount = ans.argc;
  *rvalues = ans.values;
  *rtypes = ans.types;
  ans.values = nullptr;
  ans.types = nullptr;
  return succeed();
}

int okuc_getxmllist(okuc_handle *h, const char *name, int version, okuml_doc **document, void *value1, int type1,
                    void *value2, int type2, int *status) {
  int local = 0;
  Answer ans;
  if (!run_pair(h, name, version, false, nullptr, value1, type1, value2, type2, true, status, local, ans, __func__))
    return 0;
  if (ans.argc != 1 || ans.type(0) != DTS_XML) {
    // A refusal answers a status in place of the document; the caller's status stays 0.
    int refused = 0;
    status_zero(ans, &refused);
    return shape_error(h, refused, __func__);
  }
  *document = static_cast<okuml_doc *>(ans.values[0]);
  ans.hand_over_values();
  return succeed();
}

int okuc_get2list(okuc_handle *h, const char *name, int version, plist **list1, plist **list2, void *value1,
                  int type1, void *value2, int type2, int *status) {
  int local = 0;
  Answer ans;
  if (!run_pair(h, name, version, false, nullptr, value1, type1, value2, type2, false, status, local, ans,
                __func__))
    return 0;
  const bool zero = status_zero(ans, status);
  if (!zero || ans.argc != (list1 ? 4 : 2)) return shape_error(h, *status, __func__);
  if (list1 && (ans.type(2) != DTS_LIST || (list2 && ans.type(3) != DTS_LIST)))
    return shape_error(h, *status, __func__);
  if (list1) {
    plist *first = copy_of(ans.values[2]);
    plist *second = list2 ? copy_of(ans.values[3]) : nullptr;
    if (!first || (list2 && !second)) {
      freelist(first);
      freelist(second);
      return refuse(h, __func__);
    }
    *list1 = first;
    if (list2) *list2 = second;
  }
  return succeed();
}
