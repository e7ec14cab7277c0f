// Wrappers of the drive packs (log module 3816), the pools (3817), and the drives
// and duplications (3818).
#include <cstdint>

#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"
#include "runtime/log.h"

namespace {
// Manages drive packs, pools and drives, starts duplications and sends commands to single drives.
// Lists and descriptions take the common wrap_getlist, wrap_setlist and wrap_setarg path, with
// status 1 translated to the locked code of the object. Drive commands use wrap_getarg and have
// empty refusal tables, so their refusals end as OKUC_TRANSACTION. To let callers tell those
// refusals apart, drive_question also hands back the server's status. A duplication needs the
// handle set to the OKUDUP service beforehand.
constexpr int M_DK = 3816;
constexpr int M_PL = 3817;
constexpr int M_DRV = 3818;
constexpr Wrap DK_LIST_ALL{"DK_LIST_ALL", 2, M_DK, {{1, OKUC_DK_LOCKED}}};
constexpr Wrap DK_LIST_ONE{"DK_LIST_ONE", 2, M_DK, {{1, OKUC_DK_LOCKED}}};
constexpr Wrap DK_CREATE{"DK_CREATE", 2, M_DK, {{1, OKUC_DK_LOCKED}}};
constexpr Wrap DK_MODIFY{"DK_MODIFY", 2, M_DK, {{1, OKUC_DK_LOCKED}}};
constexpr Wrap DK_REMOVE{"DK_REMOVE", 2, M_DK, {{1, OKUC_DK_LOCKED}}};
constexpr Wrap PL_LIST_ALL{"PL_LIST_ALL", 2, M_PL, {{1, OKUC_PL_LOCKED}}};
constexpr Wrap PL_LIST_ONE{"PL_LIST_ONE", 2, M_PL, {{1, OKUC_PL_LOCKED}}};
constexpr Wrap PL_CREATE{"PL_CREATE", 2, M_PL, {{1, OKUC_PL_LOCKED}}};
constexpr Wrap PL_REMOVE{"PL_REMOVE", 2, M_PL, {{1, OKUC_PL_LOCKED}}};
// This is the one version 3 request here, and its table is empty because a refused start has no
// code of its own.
constexpr Wrap DUP_DUPLICATE{"DUP_DUPLICATE", 3, M_DRV, {}};
constexpr Wrap DRV_LIST_ALL{"DRV_LIST_ALL", 2, M_DRV, {{1, OKUC_DRV_LOCKED}}};
// Drive types have their own locked code, distinct from the one for drives.
constexpr Wrap DRV_LIST_TYPE{"DRV_LIST_TYPE", 2, M_DRV, {{1, OKUC_DRVTYPE_LOCKED}}};
constexpr Wrap DRV_LIST_ONE{"DRV_LIST_ONE", 2, M_DRV, {{1, OKUC_DRV_LOCKED}}};
constexpr Wrap DRV_CREATE{"DRV_CREATE", 2, M_DRV, {{1, OKUC_DRV_LOCKED}}};
constexpr Wrap DRV_REMOVE{"DRV_REMOVE", 2, M_DRV, {{1, OKUC_DRV_LOCKED}}};
constexpr Wrap DRV_MODIFY{"DRV_MODIFY", 2, M_DRV, {{1, OKUC_DRV_LOCKED}}};
constexpr Wrap DRV_READ{"DRV_READ", 2, M_DRV, {}};
constexpr Wrap DRV_WRITE{"DRV_WRITE", 2, M_DRV, {}};
constexpr Wrap DRV_HASCART{"DRV_HASCART", 2, M_DRV, {}};
constexpr Wrap DRV_UNLOAD{"DRV_UNLOAD", 2, M_DRV, {}};

bool read_fourth_number(const FinalAnswer &answer, void *out) {
  // Value 3 follows the status, the message and a text. For status 0, a message, "MON01" and 42,
  // the result is 42. An answer with another type in that place is rejected, which fails the whole
  // call.
  if (answer.type(3) != DTS_INT4 || !answer.values[3]) return false;
  // A null out skips only the store, so the answer is still checked. The cast keeps the bits of a
  // negative INT4.
  if (out) *static_cast<std::uint32_t *>(out) = static_cast<std::uint32_t>(*static_cast<std::int32_t *>(answer.values[3]));
  return true;
}

// DRV_HASCART and DRV_UNLOAD: exactly (0, message); the caller sees the refusing
// status, 0 otherwise.
int drive_question(okuc_handle *h, const Wrap &w, std::uint32_t drive, int *status) {
  HexId id(drive);
  std::int32_t one = 1;
  // Starting at 0 means that a call failing before any status is stored reports 0, so callers have
  // to look at the return value first.
  int answered = 0;
  const int ok = wrap_getarg(h, w, &answered, 2, 0, nullptr, nullptr, id.text, DTS_ASCIIZ, &one, DTS_INT4);
  // A refusal with status 3 returns 0 and sets *status to 3, while success returns -1 and sets it
  // to 0. The caller may pass null to ignore it.
  if (status) *status = ok ? 0 : answered;
  return ok;
}
}  // namespace

// Also passed as a function pointer to the look-up of drive pack names, so its signature has to
// stay a handle and a list pointer.
int okuc_dk_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, DK_LIST_ALL, list); }

int okuc_dk_list_one(okuc_handle *h, plist **list, std::uint32_t drivepack) {
  HexId id(drivepack);
  return wrap_getlist(h, DK_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_dk_create(okuc_handle *h, plist *list) { return wrap_setlist(h, DK_CREATE, list); }

int okuc_dk_modify(okuc_handle *h, plist *list) { return wrap_setlist(h, DK_MODIFY, list); }

int okuc_dk_remove(okuc_handle *h, std::uint32_t drivepack) {
  HexId id(drivepack);
  return wrap_setarg(h, DK_REMOVE, id.text, DTS_ASCIIZ);
}

// The look-up of pool names calls this through a pointer too, which ties its signature to that of
// okuc_dk_list_all.
int okuc_pl_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, PL_LIST_ALL, list); }

int okuc_pl_list_one(okuc_handle *h, plist **list, std::uint32_t pool) {
  HexId id(pool);
  return wrap_getlist(h, PL_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_pl_create(okuc_handle *h, plist *list) { return wrap_setlist(h, PL_CREATE, list); }

int okuc_pl_remove(okuc_handle *h, std::uint32_t pool) {
  HexId id(pool);
  return wrap_setarg(h, PL_REMOVE, id.text, DTS_ASCIIZ);
}

int okuc_dup_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port) {
  // A failed start returns before the log line, so the log reports only duplications that the
  // server accepted.
  if (!wrap_start_job(h, DUP_DUPLICATE, list, nullptr, id, port)) return 0;
  OKU_LOG(40, M_DRV, 40, "Duplication is started");
  return -1;
}

int okuc_drv_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, DRV_LIST_ALL, list); }

int okuc_drvtype_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, DRV_LIST_TYPE, list); }

int okuc_drv_list_one(okuc_handle *h, plist **list, std::uint32_t drive) {
  HexId id(drive);
  return wrap_getlist(h, DRV_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_drv_create(okuc_handle *h, plist *list) { return wrap_setlist(h, DRV_CREATE, list); }

int okuc_drv_remove(okuc_handle *h, std::uint32_t drive) {
  HexId id(drive);
  return wrap_setarg(h, DRV_REMOVE, id.text, DTS_ASCIIZ);
}

int okuc_drv_modify(okuc_handle *h, plist *list) { return wrap_setlist(h, DRV_MODIFY, list); }

int okuc_drv_read(okuc_handle *h, std::uint32_t drive, int flag, std::uint32_t *value) {
  // DRV_READ takes the drive as an INT4, while the other requests on a single drive send it as hex
  // text.
  std::int32_t id = static_cast<std::int32_t>(drive);
  std::int32_t cell = flag;
  // At least 4 values are demanded because read_fourth_number looks at index 3. Longer answers
  // pass.
  return wrap_getarg(h, DRV_READ, nullptr, 0, 4, read_fourth_number, value, &id, DTS_INT4, &cell, DTS_INT4);
}

int okuc_drv_write(okuc_handle *h, std::uint32_t drive, std::uint32_t tape) {
  // Both ids travel as hex text, drive first and tape second, followed by a constant INT4 1.
  HexId drive_id(drive);
  HexId tape_id(tape);
  std::int32_t one = 1;
  return wrap_getarg(h, DRV_WRITE, nullptr, 0, 2, nullptr, nullptr, drive_id.text, DTS_ASCIIZ, tape_id.text,
                     DTS_ASCIIZ, &one, DTS_INT4);
}

int okuc_drv_hascart(okuc_handle *h, std::uint32_t drive, int *status) {
  return drive_question(h, DRV_HASCART, drive, status);
}

int okuc_drv_unload(okuc_handle *h, std::uint32_t drive, int *status) {
  return drive_question(h, DRV_UNLOAD, drive, status);
}
