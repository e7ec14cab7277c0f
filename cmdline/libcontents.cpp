// Library contents: every slot, bay, drive and tape is checked against the server's
// current lists before the library is asked to act. Numbers of slots, bays, drives
// and ports are read as atoi does.
#include "cmdline/libcontents.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/libraries.h"
#include "cmdline/session.h"
#include "cmdline/tapes.h"
#include "runtime/plist.h"

namespace {
// Only the tables of settape, unsettape and attach use fixed ranges. Load, unload, import and
// export leave the range null because in_range compares their numbers with the counts of the
// library itself.
constexpr std::int32_t SLOT_RANGE[] = {1, 999};
constexpr std::int32_t BAY_RANGE[] = {1, 128};
}  // namespace

// Each table starts with these two rows, since a library can be named by either word, and closes
// with the null row below.
#define MLC_LIB_ROWS {"name", MLCPROP_NAME, nullptr, nullptr}, {"libid", MLCPROP_IDENT, nullptr, nullptr}
#define MLC_END_ROW {nullptr, 0, nullptr, nullptr}
const mlcprop libsettape_proptab[] = {MLC_LIB_ROWS,
                                      {"tpid", MLCPROP_IDENT, nullptr, nullptr},
                                      {"tpname", MLCPROP_NAME, nullptr, nullptr},
                                      {"slot", MLCPROP_INTEGER, SLOT_RANGE, nullptr},
                                      MLC_END_ROW};
const mlcprop libunsettape_proptab[] = {MLC_LIB_ROWS, {"slot", MLCPROP_INTEGER, SLOT_RANGE, nullptr}, MLC_END_ROW};
const mlcprop libattach_proptab[] = {MLC_LIB_ROWS,
                                     {"drvname", MLCPROP_NAME, nullptr, nullptr},
                                     {"drvid", MLCPROP_IDENT, nullptr, nullptr},
                                     {"drvnum", MLCPROP_INTEGER, BAY_RANGE, nullptr},
                                     MLC_END_ROW};
const mlcprop libdetach_proptab[] = {MLC_LIB_ROWS,
                                     {"drvname", MLCPROP_NAME, nullptr, nullptr},
                                     {"drvid", MLCPROP_IDENT, nullptr, nullptr},
                                     MLC_END_ROW};
const mlcprop libload_proptab[] = {MLC_LIB_ROWS,
                                   {"slot", MLCPROP_INTEGER, nullptr, nullptr},
                                   {"drvnum", MLCPROP_INTEGER, nullptr, nullptr},
                                   MLC_END_ROW};
// The handler compares force with the exact words YES and NO and refuses other values.
const mlcprop libunload_proptab[] = {MLC_LIB_ROWS,
                                     {"slot", MLCPROP_INTEGER, nullptr, nullptr},
                                     {"drvnum", MLCPROP_INTEGER, nullptr, nullptr},
                                     {"force", MLCPROP_BOOLEAN, nullptr, nullptr},
                                     MLC_END_ROW};
const mlcprop libimport_proptab[] = {MLC_LIB_ROWS,
                                     {"slot", MLCPROP_INTEGER, nullptr, nullptr},
                                     {"iee", MLCPROP_INTEGER, nullptr, nullptr},
                                     MLC_END_ROW};
// Export takes the same words as import.
const mlcprop *const libexport_proptab = libimport_proptab;
#undef MLC_LIB_ROWS
#undef MLC_END_ROW

namespace {
// Every value of a repeatable parameter, in input order.
std::vector<const char *> all_values(mlc_argbox *box, const char *name) {
  // Each search resumes one past the last hit and a negative index ends it. The vector holds the
  // pointers obtained from the box, so it must not outlive them.
  std::vector<const char *> values;
  for (int i = mlc_argbox_getfrom(box, name, 0); i >= 0; i = mlc_argbox_getfrom(box, name, i + 1))
    values.push_back(mlc_argbox_getval(box, i));
  return values;
}

// The library of settape and unsettape: name by liblist, else libid as given.
int library_text(mlcobj *o, std::string &text, std::uint32_t &id) {
  // Gives the identifier twice: as text for the LIBID property and as a number for the server
  // calls. A name takes precedence over libid. The name is looked up in liblist, so the caller
  // must run buffer_liblist first. With neither word given, the error is reported on name.
  mlc_argbox *in = mlcobj_argbox(o);
  if (const char *name = mlc_argbox_get(in, "name")) {
    const char *libid = mlc_elem_value(mlc_find(liblist, "NAME", name), "LIBID");
    if (!libid || !mlc_read_id(libid, id)) return mlc_fail_value(o, "name");
    text = libid;
    return 0;
  }
  const char *libid = mlc_argbox_get(in, "libid");
  if (!libid) return mlc_fail_missing(o, "name");
  if (!mlc_read_id(libid, id)) return mlc_fail_value(o, "libid");
  text = libid;
  return 0;
}

// The library's description (LIB_LIST_ONE); error 200 when it cannot be fetched.
int describe(mlcobj *o, std::uint32_t id, mlc_owned_list &desc) {
  plist *got = nullptr;
  const int called = okuc_lib_list_one(mlcobj_pokuc(o), &got, id);
  // The list is handed to its owner before the result is checked, so it is released even when the
  // call failed. A call that succeeds without a list also counts as a failure here.
  desc.reset(got);
  return called && got ? 0 : mlc_fail_call(o);
}

// The drive bays of the library (LIB_LIST_DRIVE); error 200 when they cannot be fetched.
int bays_of(mlcobj *o, std::uint32_t id, mlc_owned_list &bays) {
  plist *got = nullptr;
  const int called = okuc_lib_list_drive(mlcobj_pokuc(o), &got, id);
  bays.reset(got);
  // Unlike describe, this accepts a successful call that returned no list, which is why lib_attach
  // tests bays before walking it.
  return called ? 0 : mlc_fail_call(o);
}

// Gathers tapes and slots separately, checks each against the server's lists, pairs them and sends
// all pairs in a single call. The list to send carries LIBID as its own property and one element
// per pair with SLOT and TPID.
int lib_settape(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list assign(newlist());
  if (!assign) return mlc_fail_call(o);
  // Both lists must be loaded before the lookups below: library_text searches liblist, and the two
  // tape loops search tplist.
  if (buffer_tplist(o, 1) < 0 || buffer_liblist(o, 1) < 0) return -1;
  std::string libtext;
  std::uint32_t id = 0;
  if (library_text(o, libtext, id) < 0) return -1;
  if (!xlmodprop(assign.get(), "LIBID", libtext.c_str())) return mlc_fail_call(o);
  std::vector<std::string> tapes;
  // Tapes given by tpid come ahead of those given by tpname, whatever their order in the input.
  // This matters because the pairing goes by position.
  for (const char *tpid : all_values(in, "tpid")) {
    if (!mlc_find(tplist, "TPID", tpid)) return mlc_fail_value(o, "tpid");
    tapes.emplace_back(tpid);
  }
  for (const char *tpname : all_values(in, "tpname")) {
    const char *tpid = mlc_elem_value(mlc_find(tplist, "NAME", tpname), "TPID");
    if (!tpid) return mlc_fail_value(o, "tpname");
    bool known = false;
    // A name that leads to a tape already collected is skipped, so tpid 7 together with the name
    // of tape 7 takes up one slot, not two.
    for (const std::string &t : tapes) known = known || t == tpid;
    if (!known) tapes.emplace_back(tpid);
  }
  mlc_owned_list desc;
  if (describe(o, id, desc) < 0) return -1;
  std::vector<const char *> slots;
  for (const char *slot : all_values(in, "slot")) {
    // The slot is compared as text with the SLOT values of the library's description, so a slot
    // the library does not list ends the command before anything is sent.
    if (!mlc_find(desc.get(), "SLOT", slot)) return mlc_fail_call(o);
    slots.push_back(slot);
  }
  // Both lists pair off from their last entries: surplus entries given first are
  // left out, and the pairs keep the input order.
  const size_t pairs = std::min(tapes.size(), slots.size());
  // Reached when either list is empty, not just when no tape was given.
  if (pairs == 0) return mlc_fail_missing(o, "tpname");
  // With tapes 5, 6, 7 and slots 1, 2 there are two pairs: k = 1 joins slot 2 with tape 7, k = 0
  // joins slot 1 with tape 6, and tape 5 is left out.
  for (size_t k = pairs; k-- > 0;) {
    plist_elem *e = xaddelem(assign.get());
    if (!e || !xmodaddprop(e, "SLOT", slots[slots.size() - pairs + k]) ||
        !xmodaddprop(e, "TPID", tapes[tapes.size() - pairs + k].c_str()))
      return mlc_fail_call(o);
  }
  // A validating run has made all the checks and list calls by now; only the call that changes the
  // library is left out.
  if (mlc_validating()) return 0;
  return okuc_lib_set_tape(mlcobj_pokuc(o), assign.get()) ? 0 : mlc_fail_call(o);
}

// Works on slots alone: each requested slot is looked up in the library's description and its
// element is copied into the list to send.
int lib_unsettape(mlcobj *o) {
  mlc_owned_list release(newlist());
  if (!release) return mlc_fail_call(o);
  if (buffer_liblist(o, 1) < 0) return -1;
  std::string libtext;
  std::uint32_t id = 0;
  if (library_text(o, libtext, id) < 0) return -1;
  if (!xlmodprop(release.get(), "LIBID", libtext.c_str())) return mlc_fail_call(o);
  mlc_owned_list desc;
  if (describe(o, id, desc) < 0) return -1;
  for (const char *slot : all_values(mlcobj_argbox(o), "slot")) {
    plist_elem *found = mlc_find(desc.get(), "SLOT", slot);
    if (!found) return mlc_fail_value(o, "slot");
    plist_elem *e = xaddelem(release.get());
    // The whole element is copied, so the server receives the slot with the properties its
    // description gave, not just its number.
    if (!e || !xelmcpy(e, found)) return mlc_fail_call(o);
  }
  // With no slot given there is nothing to release, and the command succeeds without calling the
  // server. An empty list may have no elements at all or just the end marker, so both are tested.
  if (!release->elems || plist_is_end_marker(release->elems) || mlc_validating()) return 0;
  return okuc_lib_unset_tape(mlcobj_pokuc(o), release.get()) ? 0 : mlc_fail_call(o);
}

// The drive of attach and detach: drvname by drvlist, else drvid as drvlist holds it.
int drive_of(mlcobj *o, const char *&text, std::uint32_t &id) {
  // The caller must have loaded drvlist. The text serves for lookups in other lists and the number
  // for the server call. The text is not a copy: it comes from drvlist for a name and from the
  // argument box for drvid, so it is valid only as long as its source.
  mlc_argbox *in = mlcobj_argbox(o);
  if (const char *name = mlc_argbox_get(in, "drvname")) {
    text = mlc_elem_value(mlc_find(drvlist, "NAME", name), "DRVID");
    if (!text || !mlc_read_id(text, id)) return mlc_fail_value(o, "drvname");
    return 0;
  }
  text = mlc_argbox_get(in, "drvid");
  if (!text) return mlc_fail_missing(o, "drvname");
  if (!mlc_find(drvlist, "DRVID", text) || !mlc_read_id(text, id)) return mlc_fail_value(o, "drvid");
  return 0;
}

// Settles the library, the drive and the bay in that order, then asks the server which drives can
// be attached. The mount call is made only after the chosen drive is found among them.
int lib_attach(mlcobj *o) {
  if (buffer_liblist(o, 1) < 0 || buffer_drvlist(o, 1) < 0) return -1;
  std::uint32_t lib = 0, drive = 0;
  const char *drvtext = nullptr;
  if (mlc_lib_resolve(o, lib) < 0 || drive_of(o, drvtext, drive) < 0) return -1;
  mlc_owned_list bays;
  if (bays_of(o, lib, bays) < 0) return -1;
  int bay = 0;
  if (const char *drvnum = mlc_argbox_get(mlcobj_argbox(o), "drvnum")) {
    plist_elem *e = mlc_find(bays.get(), "DRV_NUM", drvnum);
    // A bay is free when its element has no DRVID, so a bay that does not exist and one that is
    // occupied are refused alike.
    if (!e || mlc_elem_value(e, "DRVID")) return mlc_fail_value(o, "drvnum");
    bay = std::atoi(drvnum);
  } else {
    // Without drvnum the first free bay is taken: if bay 1 has a DRVID and bay 2 has none, bay
    // becomes 2 and ends the loop. Zero means that no bay was found, which works because bay
    // numbers start at 1.
    for (plist_elem *e = bays ? bays->elems : nullptr; e && !plist_is_end_marker(e) && !bay; e = e->next) {
      const char *num = mlc_elem_value(e, "DRV_NUM");
      if (num && !mlc_elem_value(e, "DRVID")) bay = std::atoi(num);
    }
    if (bay == 0) return mlc_fail_missing(o, "drvnum");
  }
  plist *got = nullptr;
  const int called = okuc_lib_comp_drive(mlcobj_pokuc(o), &got, lib);
  mlc_owned_list candidates(got);
  if (!called) return mlc_fail_call(o);
  // A candidate must be neither in a bay of this library nor attached elsewhere.
  plist_elem *chosen = mlc_find(candidates.get(), "DRVID", drvtext);
  // A missing LIBID and the value "0" both mean that no library holds the drive.
  const char *holder = mlc_elem_value(chosen, "LIBID");
  if (!chosen || mlc_find(bays.get(), "DRVID", drvtext) || (holder && std::strcmp(holder, "0") != 0))
    return mlc_fail_value(o, "drvid");
  if (mlc_validating()) return 0;
  // The mount call takes the drive, the bay and then the library; the numbers convert silently, so
  // a swapped order would still compile.
  return okuc_lib_mount_drive(mlcobj_pokuc(o), drive, bay, lib) ? 0 : mlc_fail_call(o);
}

// The bays are fetched only to confirm that the drive sits in this library; a drive found
// elsewhere or in no bay is refused before the unmount call.
int lib_detach(mlcobj *o) {
  if (buffer_liblist(o, 1) < 0 || buffer_drvlist(o, 1) < 0) return -1;
  std::uint32_t lib = 0, drive = 0;
  const char *drvtext = nullptr;
  if (mlc_lib_resolve(o, lib) < 0 || drive_of(o, drvtext, drive) < 0) return -1;
  mlc_owned_list bays;
  if (bays_of(o, lib, bays) < 0) return -1;
  if (!mlc_find(bays.get(), "DRVID", drvtext)) return mlc_fail_value(o, "drvid");
  if (mlc_validating()) return 0;
  return okuc_lib_unmount_drive(mlcobj_pokuc(o), drive, lib) ? 0 : mlc_fail_call(o);
}

// A number parameter that must lie in 1..the description's count; 0 with the
// number, or -1 with error 203 on the parameter.
int in_range(mlcobj *o, plist *desc, const char *count, const char *param, const char *text, int &n) {
  // A description without the count refuses the number instead of letting it through unchecked.
  // With a count of 24, 1 and 24 pass while 0 and 25 fail; text without leading digits becomes 0
  // and fails as well.
  char **limit = xlgetprop(desc, count);
  n = std::atoi(text);
  if (!limit || !*limit || n < 1 || n > std::atoi(*limit)) return mlc_fail_value(o, param);
  return 0;
}

// The slot number of load, unload, import and export (required, within NB_SLOTS).
int slot_number(mlcobj *o, plist *desc, const char *&text, int &n) {
  // Returns the slot as text for the lookup among the SLOT values and as a number for the move
  // call.
  text = mlc_argbox_get(mlcobj_argbox(o), "slot");
  if (!text) return mlc_fail_missing(o, "slot");
  return in_range(o, desc, "NB_SLOTS", "slot", text, n);
}

// A state report of load and unload: not an error; the exit status tells it.
int report(mlcobj *o, const char *text, int status) {
  // Load and unload use status 1 when the source is empty and 2 when the target is full. They
  // return this 0 at once, so no move is requested.
  mlcobj_set_comerror(o, text);
  mlcsess_set_exit_status(psess, status);
  return 0;
}

// The drive of the bay named by drvnum (default 1): its number and identifier.
int bay_drive(mlcobj *o, std::uint32_t lib, plist *desc, int &num, std::uint32_t &drive) {
  // The bay is kept as text beside its number because the DRV_NUM lookup compares text. The
  // default of 1 is not compared with NB_DRV; a library without a bay 1 is caught by that lookup.
  std::string numtext = "1";
  num = 1;
  if (const char *drvnum = mlc_argbox_get(mlcobj_argbox(o), "drvnum")) {
    if (in_range(o, desc, "NB_DRV", "drvnum", drvnum, num) < 0) return -1;
    numtext = drvnum;
  }
  mlc_owned_list bays;
  if (bays_of(o, lib, bays) < 0) return -1;
  const char *drvid = mlc_elem_value(mlc_find(bays.get(), "DRV_NUM", numtext.c_str()), "DRVID");
  // A bay without a drive has no DRVID and is reported as a bad drvnum.
  if (!drvid || !mlc_read_id(drvid, drive)) return mlc_fail_value(o, "drvnum");
  return 0;
}

int holds_tape(mlcobj *o, std::uint32_t drive) {
  int answer = 0;
  return okuc_drv_hascart(mlcobj_pokuc(o), drive, &answer);
}

// Checks the source slot first and the target drive second, so when the slot is empty and the
// drive is full, the empty slot is reported with status 1.
int lib_load(mlcobj *o) {
  std::uint32_t lib = 0, drive = 0;
  mlc_owned_list desc;
  if (mlc_lib_resolve(o, lib) < 0 || describe(o, lib, desc) < 0) return -1;
  const char *slottext = nullptr;
  int slot = 0, num = 0;
  if (slot_number(o, desc.get(), slottext, slot) < 0) return -1;
  const char *content = mlc_elem_value(mlc_find(desc.get(), "SLOT", slottext), "CONTENT");
  // A slot without a CONTENT value is an error, whereas the value EMPTY is just a state to report.
  if (!content) return mlc_fail_value(o, "slot");
  if (std::strcmp(content, "EMPTY") == 0) return report(o, "Slot is empty !", 1);
  if (bay_drive(o, lib, desc.get(), num, drive) < 0) return -1;
  if (holds_tape(o, drive)) return report(o, "Drive is full !", 2);
  if (mlc_validating()) return 0;
  // The drive's bay number goes before the slot. Both are plain int, so the compiler would not
  // notice them swapped.
  return okuc_lib_get_tape(mlcobj_pokuc(o), lib, num, slot) ? 0 : mlc_fail_call(o);
}

// The reverse of lib_load: the drive is the source and the slot the target. The slot number, the
// bay and force are all checked before the state of the drive is asked for.
int lib_unload(mlcobj *o) {
  std::uint32_t lib = 0, drive = 0;
  mlc_owned_list desc;
  if (mlc_lib_resolve(o, lib) < 0 || describe(o, lib, desc) < 0) return -1;
  const char *slottext = nullptr;
  int slot = 0, num = 0;
  if (slot_number(o, desc.get(), slottext, slot) < 0 || bay_drive(o, lib, desc.get(), num, drive) < 0) return -1;
  const char *force = mlc_argbox_getdef(mlcobj_argbox(o), "force", "NO");
  if (std::strcmp(force, "YES") != 0 && std::strcmp(force, "NO") != 0) return mlc_fail_value(o, "force");
  // A tape in the drive needs an empty slot, and force does not change that. What force set to YES
  // overrides is the empty drive report: the move is then requested although the drive was
  // reported empty.
  if (holds_tape(o, drive)) {
    const char *content = mlc_elem_value(mlc_find(desc.get(), "SLOT", slottext), "CONTENT");
    if (!content) return mlc_fail_value(o, "slot");
    if (std::strcmp(content, "EMPTY") != 0) return report(o, "Slot is full !", 2);
  } else if (std::strcmp(force, "YES") != 0) {
    return report(o, "Drive is empty !", 1);
  }
  if (mlc_validating()) return 0;
  return okuc_lib_put_tape(mlcobj_pokuc(o), lib, num, slot) ? 0 : mlc_fail_call(o);
}

// Import and export: slot and I/O port (default 1) checked, then the move.
template <int (*move)(okuc_handle *, std::uint32_t, int, int)>
int lib_port_move(mlcobj *o) {
  // The move is a template argument, so import and export share every check and differ only in the
  // final call. The wrapper passed in must take the port before the slot.
  std::uint32_t lib = 0;
  mlc_owned_list desc;
  if (mlc_lib_resolve(o, lib) < 0 || describe(o, lib, desc) < 0) return -1;
  const char *slottext = nullptr;
  int slot = 0, port = 1;
  if (slot_number(o, desc.get(), slottext, slot) < 0) return -1;
  // Without iee the port stays 1 and is not compared with NB_IOE.
  if (const char *iee = mlc_argbox_get(mlcobj_argbox(o), "iee"); iee && in_range(o, desc.get(), "NB_IOE", "iee", iee, port) < 0)
    return -1;
  if (mlc_validating()) return 0;
  return move(mlcobj_pokuc(o), lib, port, slot) ? 0 : mlc_fail_call(o);
}
}  // namespace

// The entry points hand their handler to mlc_run_handler and return its result; the handlers
// themselves are private to this unit.
int mlc_libsettape(mlcobj *o) { return mlc_run_handler(o, lib_settape); }
int mlc_libunsettape(mlcobj *o) { return mlc_run_handler(o, lib_unsettape); }
int mlc_libattach(mlcobj *o) { return mlc_run_handler(o, lib_attach); }
int mlc_libdetach(mlcobj *o) { return mlc_run_handler(o, lib_detach); }
// Get takes a tape from a slot into a drive, so it runs the load handler; put brings it back and
// runs the unload handler.
int mlc_libget(mlcobj *o) { return mlc_run_handler(o, lib_load); }
int mlc_libput(mlcobj *o) { return mlc_run_handler(o, lib_unload); }
int mlc_libimport(mlcobj *o) { return mlc_run_handler(o, lib_port_move<okuc_lib_import_tape>); }
int mlc_libexport(mlcobj *o) { return mlc_run_handler(o, lib_port_move<okuc_lib_export_tape>); }
