// Wrappers of the stored and running backups' lists (log module 3815).
#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"

namespace {
// Fetches lists of stored and running backups from the server. Each function pairs a constant
// Wrap, holding transaction name, version, log module and refusal table, with one wrap_getlist
// call. A refusing status found in the table becomes its client code, and one the table lacks ends
// as OKUC_TRANSACTION. The functions return -1 on success and 0 on failure.
constexpr int M = 3815;
constexpr Wrap BKP_LIST_ALL{"BKP_LIST_ALL", 2, M, {{1, OKUC_BKP_LOCKED}}};
// ANY_STATUS makes status 3 report OKUC_BKP_LOCKED here, where BKP_ONE_ACTIVE turns the same 3
// into OKUC_TRANSACTION.
constexpr Wrap BKP_LIST_TAG{"BKP_LIST_TAG", 2, M, {{ANY_STATUS, OKUC_BKP_LOCKED}}};
constexpr Wrap BKP_LIST_ACTIVE{"BKP_LIST_ACTIVE", 2, M, {{1, OKUC_BKP_LOCKED}}};
constexpr Wrap BKP_LIST_ONE{"BKP_LIST_ONE", 2, M, {{1, OKUC_BKP_LOCKED}}};
constexpr Wrap BKP_LIST_SOME{"BKP_LIST_SOME", 2, M, {{1, OKUC_BKP_LOCKED}}};
constexpr Wrap BKP_ONE_ACTIVE{"BKP_ONE_ACTIVE", 2, M, {{1, OKUC_BKP_LOCKED}, {2, OKUC_BKP_NOTACTIVE}}};
}  // namespace

int okuc_bkp_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, BKP_LIST_ALL, list); }

int okuc_bkp_list_tag(okuc_handle *h, plist **list, const char *tag) {
  return wrap_getlist(h, BKP_LIST_TAG, list, arg(tag), DTS_ASCIIZ);
}

int okuc_bkp_list_active(okuc_handle *h, plist **list, int value) {
  // The request takes the value by address as an INT4, so the cell has to outlive the call.
  std::int32_t cell = value;
  return wrap_getlist(h, BKP_LIST_ACTIVE, list, &cell, DTS_INT4);
}

int okuc_bkp_list_one(okuc_handle *h, plist **list, std::uint32_t backup) {
  HexId id(backup);
  return wrap_getlist(h, BKP_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_bkp_list_some(okuc_handle *h, plist **list, int value) {
  std::int32_t cell = value;
  return wrap_getlist(h, BKP_LIST_SOME, list, &cell, DTS_INT4);
}

int okuc_bkp_list_one_active(okuc_handle *h, plist **list, std::uint32_t backup) {
  HexId id(backup);
  return wrap_getlist(h, BKP_ONE_ACTIVE, list, id.text, DTS_ASCIIZ);
}
