// Wrappers of the tape libraries, their drives and slots (log module 3820).
#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"

namespace {
// Manages tape libraries with their drives and slots, and moves tapes between them. Listings go
// through wrap_getlist, descriptions through wrap_setlist, and commands made of plain numbers
// through the local helper numbers. The Wrap constants decide how a refusal is reported: status 1
// becomes the locked code of the object concerned, which may be the library, its type, a drive or
// a slot. Success is -1 and failure 0, with the code left on the handle.
constexpr int M = 3820;
constexpr Wrap LIB_LIST_ALL{"LIB_LIST_ALL", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_LIST_ONE{"LIB_LIST_ONE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_LIST_TYPE{"LIB_LIST_TYPE", 2, M, {{1, OKUC_LIBTYPE_LOCKED}}};
constexpr Wrap LIB_CREATE{"LIB_CREATE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_MODIFY{"LIB_MODIFY", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_REMOVE{"LIB_REMOVE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_START{"LIB_START", 2, M, {{1, OKUC_LIB_LOCKED}}};
// Stopping has a second known refusal: status 9 becomes OKUC_LIB_STOPREFUSED, while 1 still means
// locked.
constexpr Wrap LIB_STOP{"LIB_STOP", 2, M, {{1, OKUC_LIB_LOCKED}, {9, OKUC_LIB_STOPREFUSED}}};
constexpr Wrap LIB_LIST_DRIVE{"LIB_LIST_DRIVE", 2, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_LIST_SLOT{"LIB_LIST_SLOT", 2, M, {{1, OKUC_SLOT_LOCKED}}};
constexpr Wrap LIB_SET_TAPE{"LIB_SET_TAPE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_UNSET_TAPE{"LIB_UNSET_TAPE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_MOUNT_DRIVE{"LIB_MOUNT_DRIVE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_UNMOUNT_DRIVE{"LIB_UNMOUNT_DRIVE", 2, M, {{1, OKUC_LIB_LOCKED}}};
constexpr Wrap LIB_COMP_DRV{"LIB_COMP_DRV", 2, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_RESERVE_DRIVE{"LIB_RESERVE_DRIVE", 2, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_RELEASE_DRIVE{"LIB_RELEASE_DRIVE", 2, M, {{1, OKUC_LIBDRV_LOCKED}}};
// The four tape movements from here on use version 1 of their transactions, unlike the version 2
// requests above.
constexpr Wrap LIB_UNLOAD{"LIB_UNLOAD", 1, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_LOAD{"LIB_LOAD", 1, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_IMPORT{"LIB_IMPORT", 1, M, {{1, OKUC_LIBDRV_LOCKED}}};
constexpr Wrap LIB_EXPORT{"LIB_EXPORT", 1, M, {{1, OKUC_LIBDRV_LOCKED}}};

// Requests of up to three INT4 values; exact 2 answers exactly (0, message), else
// at least two values.
int numbers(okuc_handle *h, const Wrap &w, int exact, int count, std::int32_t a, std::int32_t b = 0,
            std::int32_t c = 0) {
  // The request takes addresses, so the values are kept in one local array until the call returns.
  std::int32_t cells[3] = {a, b, c};
  // A count of 1 passes only the first cell and null for the rest, so b and c are ignored. With
  // exact 2, an accepted answer that carries a third value, such as status 0, a message and a
  // text, fails as OKUC_TRANSACTION.
  return wrap_getarg(h, w, nullptr, exact, 2, nullptr, nullptr, &cells[0], DTS_INT4,
                     count > 1 ? &cells[1] : nullptr, DTS_INT4, count > 2 ? &cells[2] : nullptr, DTS_INT4);
}

// Ids are unsigned in the interface but signed on the wire. The bits are kept, so 0xffffffff is
// sent as -1.
std::int32_t int4(std::uint32_t id) { return static_cast<std::int32_t>(id); }
}  // namespace

int okuc_lib_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, LIB_LIST_ALL, list); }

int okuc_lib_list_one(okuc_handle *h, plist **list, std::uint32_t library) {
  // Listing and removing name the library by hex text, whereas starting, stopping and the tape
  // commands send the same id as an INT4. The form belongs to the transaction and can't be
  // swapped.
  HexId id(library);
  return wrap_getlist(h, LIB_LIST_ONE, list, id.text, DTS_ASCIIZ);
}

int okuc_libtype_list(okuc_handle *h, plist **list) { return wrap_getlist(h, LIB_LIST_TYPE, list); }

int okuc_lib_create(okuc_handle *h, plist *list) { return wrap_setlist(h, LIB_CREATE, list); }

int okuc_lib_modify(okuc_handle *h, plist *list) { return wrap_setlist(h, LIB_MODIFY, list); }

int okuc_lib_remove(okuc_handle *h, std::uint32_t library) {
  HexId id(library);
  return wrap_setarg(h, LIB_REMOVE, id.text, DTS_ASCIIZ);
}

// The answer must be exactly a status and a message.
int okuc_lib_start(okuc_handle *h, std::uint32_t library) { return numbers(h, LIB_START, 2, 1, int4(library)); }

int okuc_lib_stop(okuc_handle *h, std::uint32_t library) { return numbers(h, LIB_STOP, 2, 1, int4(library)); }

int okuc_lib_list_drive(okuc_handle *h, plist **list, std::uint32_t library) {
  HexId id(library);
  return wrap_getlist(h, LIB_LIST_DRIVE, list, id.text, DTS_ASCIIZ);
}

int okuc_lib_list_slot(okuc_handle *h, plist **list, std::uint32_t library) {
  HexId id(library);
  return wrap_getlist(h, LIB_LIST_SLOT, list, id.text, DTS_ASCIIZ);
}

int okuc_lib_set_tape(okuc_handle *h, plist *list) { return wrap_setlist(h, LIB_SET_TAPE, list); }

int okuc_lib_unset_tape(okuc_handle *h, plist *list) { return wrap_setlist(h, LIB_UNSET_TAPE, list); }

int okuc_lib_mount_drive(okuc_handle *h, std::uint32_t drive, int bay, std::uint32_t library) {
  // The wire order is drive, bay, library, with the library last, unlike the tape movements, which
  // put it first.
  return numbers(h, LIB_MOUNT_DRIVE, 2, 3, int4(drive), bay, int4(library));
}

int okuc_lib_unmount_drive(okuc_handle *h, std::uint32_t drive, std::uint32_t library) {
  // With no bay to send, the library moves up to the second cell, hence a count of 2.
  return numbers(h, LIB_UNMOUNT_DRIVE, 2, 2, int4(drive), int4(library));
}

int okuc_lib_comp_drive(okuc_handle *h, plist **list, std::uint32_t library) {
  HexId id(library);
  return wrap_getlist(h, LIB_COMP_DRV, list, id.text, DTS_ASCIIZ);
}

// Reserving and releasing accept longer answers: exact is 0, so two values are the minimum and
// further ones are no error.
int okuc_lib_reserve_drive(okuc_handle *h, int a, int b) { return numbers(h, LIB_RESERVE_DRIVE, 0, 2, a, b); }

int okuc_lib_release_drive(okuc_handle *h, int a, int b) { return numbers(h, LIB_RELEASE_DRIVE, 0, 2, a, b); }

int okuc_lib_put_tape(okuc_handle *h, std::uint32_t library, int drive, int slot) {
  // Putting a tape away is LIB_UNLOAD on the wire, and okuc_lib_get_tape is LIB_LOAD. Both send
  // library, drive, slot in that order.
  return numbers(h, LIB_UNLOAD, 0, 3, int4(library), drive, slot);
}

int okuc_lib_get_tape(okuc_handle *h, std::uint32_t library, int drive, int slot) {
  return numbers(h, LIB_LOAD, 0, 3, int4(library), drive, slot);
}

int okuc_lib_import_tape(okuc_handle *h, std::uint32_t library, int ioport, int slot) {
  // The second cell is the I/O port here, where the load and unload requests carry the drive.
  return numbers(h, LIB_IMPORT, 0, 3, int4(library), ioport, slot);
}

int okuc_lib_export_tape(okuc_handle *h, std::uint32_t library, int ioport, int slot) {
  return numbers(h, LIB_EXPORT, 0, 3, int4(library), ioport, slot);
}
