// Wrappers of the journal and the tapes (log module 3807).
#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"

namespace {
constexpr int M = 3807;
// The journal has a locked code of its own; the tape rows below share OKUC_TP_LOCKED for status 1.
constexpr Wrap JRNL_LOAD_LOG{"JRNL_LOAD_LOG", 2, M, {{1, OKUC_JRNL_LOCKED}}};
constexpr Wrap TP_LIST_ALL{"TP_LIST_ALL", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_LIST_BY_POOL{"TP_LIST_BY_POOL", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_LIST_ONE{"TP_LIST_ONE", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_LIST_TYPE{"TP_LIST_TYPE", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_MODIFY{"TP_MODIFY", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_REMOVE{"TP_REMOVE", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_CREATE{"TP_CREATE", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_RECYCLE{"TP_RECYCLE", 2, M, {{1, OKUC_TP_LOCKED}}};
constexpr Wrap TP_STATISTICS{"TP_STATISTICS", 2, M, {{1, OKUC_TP_LOCKED}}};
}  // namespace

int okuc_jrnl_load_log(okuc_handle *h, plist **list, int month, const char *pattern) {
  // Integers are passed by address as DTS_INT4, so the value is put in a local of exactly four
  // bytes that lives until the call returns.
  std::int32_t cell = month;
  return wrap_getlist(h, JRNL_LOAD_LOG, list, &cell, DTS_INT4, arg(pattern), DTS_ASCIIZ);
}

int okuc_tp_list_all(okuc_handle *h, plist **list, int value) {
  std::int32_t cell = value;
  return wrap_getlist(h, TP_LIST_ALL, list, &cell, DTS_INT4);
}

int okuc_tp_list_pool(okuc_handle *h, plist **list, std::uint32_t pool) {
  // The transaction takes an integer ahead of the pool, and this wrapper fixes it at 0. The pool
  // follows as hexadecimal text: 26 becomes "1a".
  std::int32_t zero = 0;
  HexId id(pool);
  return wrap_getlist(h, TP_LIST_BY_POOL, list, &zero, DTS_INT4, id.text, DTS_ASCIIZ);
}

int okuc_tp_list_one(okuc_handle *h, plist **list, std::uint32_t tape) {
  HexId id(tape);
  return wrap_getlist(h, TP_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_tptype_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, TP_LIST_TYPE, list); }

// The second list goes along as an extra request value. No list comes back, just success or a code
// in the handle.
int okuc_tp_modify(okuc_handle *h, plist *list, plist *list2) {
  return wrap_setlist(h, TP_MODIFY, list, list2, DTS_LIST);
}

int okuc_tp_remove(okuc_handle *h, plist *list) { return wrap_setlist(h, TP_REMOVE, list); }

int okuc_tp_create(okuc_handle *h, plist *list, int first, int last) {
  std::int32_t from = first;
  std::int32_t to = last;
  // Equal bounds mean no range: 1 and 1 send the list alone, as do 0 and 0, while 1 and 5 send the
  // list with both numbers. A range of one therefore cannot be expressed through these arguments.
  if (first == last) return wrap_setlist(h, TP_CREATE, list);
  return wrap_setlist(h, TP_CREATE, list, &from, DTS_INT4, &to, DTS_INT4);
}

int okuc_tp_recycle(okuc_handle *h, plist *list) { return wrap_setlist(h, TP_RECYCLE, list); }

// Here list is the request and out receives the answer, the reverse of the order wrap_getlist
// takes them in.
int okuc_tp_statistics(okuc_handle *h, plist *list, plist **out) {
  return wrap_getlist(h, TP_STATISTICS, out, list, DTS_LIST);
}
