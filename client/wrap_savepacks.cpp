// Wrappers of the savepacks (log module 3809).
#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"

namespace {
constexpr int M = 3809;
constexpr Wrap SK_LIST_ALL{"SK_LIST_ALL", 2, M, {{1, OKUC_SK_LOCKED}}};
constexpr Wrap SK_LIST_ONE{"SK_LIST_ONE", 2, M, {{1, OKUC_SK_LOCKED}}};
constexpr Wrap SK_CREATE{"SK_CREATE", 2, M, {{1, OKUC_SK_LOCKED}}};
constexpr Wrap SK_CREATE_TMP{"SK_CREATE_TMP", 2, M, {{1, OKUC_SK_LOCKED}}};
// Both removals are sent as version 3, while the other savepack transactions use 2. Keep the
// version with its transaction when adding a row.
constexpr Wrap SK_REMOVE{"SK_REMOVE", 3, M, {{1, OKUC_SK_LOCKED}}};
constexpr Wrap SK_REMOVE_TMP{"SK_REMOVE_TMP", 3, M, {{1, OKUC_SK_LOCKED}}};
constexpr Wrap SK_MODIFY{"SK_MODIFY", 2, M, {{1, OKUC_SK_LOCKED}}};
}  // namespace

int okuc_sk_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, SK_LIST_ALL, list); }

int okuc_sk_list_one(okuc_handle *h, plist **list, std::uint32_t savepack) {
  // A named local, because the request holds a pointer to its text until the call returns.
  // Savepack 255 is sent as "ff".
  HexId id(savepack);
  return wrap_getlist(h, SK_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_sk_create(okuc_handle *h, plist *list, int temporary) {
  return wrap_setlist(h, temporary ? SK_CREATE_TMP : SK_CREATE, list);
}

// Any answer of two or more values is accepted, and with no reader its contents are dropped. The
// null status means the caller sees a refusal through the handle's code alone.
int okuc_sk_remove_one(okuc_handle *h, std::uint32_t savepack, int temporary) {
  HexId id(savepack);
  return wrap_getarg(h, temporary ? SK_REMOVE_TMP : SK_REMOVE, nullptr, 0, 2, nullptr, nullptr, id.text,
                     DTS_ASCIIZ);
}

// The list form has no temporary variant; it sends SK_REMOVE in every case.
int okuc_sk_remove(okuc_handle *h, plist *list) { return wrap_setlist(h, SK_REMOVE, list); }

int okuc_sk_modify(okuc_handle *h, plist *list) { return wrap_setlist(h, SK_MODIFY, list); }
