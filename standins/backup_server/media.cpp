// Tapes, drives and libraries of the stand-in.
#include "standins/backup_server/media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"

namespace {
// A tape series longer than this is refused rather than written out.
constexpr int MAX_SERIES = 1000;
// Statuses of the drive rows: 3 is how the client recognises an empty drive.
constexpr int NO_CARTRIDGE = 3;
constexpr int UNKNOWN_DRIVE = 6;

std::string number_text(long n) { return std::to_string(n); }

// The element of an object by an INT4 identifier.
plist_elem *find_by_number(plist *index, const Kind &kind, std::int32_t id) {
  return find_object(index, kind, hex_id(static_cast<std::uint32_t>(id)).c_str());
}
}  // namespace

// ---- tapes ----

Reply tp_list_by_pool(const Request &req) {
  OwnedList tapes = load_state(TAPES.file);
  std::uint32_t pool = 0;
  if (!tapes) return state_failure(req);
  if (!read_hex(req.text(1), pool)) return refused(req, 3, "Bad pool identifier");
  plist *out = newlist();
  for (plist_elem *e = tapes->elems; out && e; e = e->next) {
    std::uint32_t n = 0;
    if (read_hex(value_of(e, "PLID"), n) && n == pool && !copy_elem_into(out, e)) {
      freelist(out);
      out = nullptr;
    }
  }
  if (!out) return state_failure(req);
  return done(req, "Tapes of pool " + hex_id(pool), out);
}

Reply tp_create(const Request &req) {
  plist *desc = req.list(0);
  const bool series = req.argc == 3;
  const long first = series ? req.number(1) : 0, last = series ? req.number(2) : 0;
  if (series && (first < 0 || last < first || last - first >= MAX_SERIES))
    return refused(req, 3, "Bad tape numbers");
  char **name = xlgetprop(desc, "NAME");
  if (!name || !*name || !**name) return refused(req, 3, "Tape without NAME");
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  const int width = static_cast<int>(number_text(last).size());
  int made = 0;
  for (long n = first; n <= last; ++n) {
    std::string tape_name = *name;
    if (series) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%0*ld", width, n);
      tape_name += digits;
    }
    if (find_elem(tapes.get(), "NAME", tape_name)) return refused(req, 3, "Tape " + tape_name + " exists");
    plist_elem *e = append_elem(tapes.get());
    const std::uint32_t id = new_id(TAPES.file, next_id(tapes.get(), "TPID"));
    if (!id || !e || !take_list_props(e, desc) || !set_value(e, "NAME", tape_name) ||
        !set_value(e, "TPID", hex_id(id)))
      return state_failure(req);
    if (!xgetprop(e, "ST_CONTENT") && !set_value(e, "ST_CONTENT", "TPSTC_NEW")) return state_failure(req);
    ++made;
  }
  if (!save_state(TAPES.file, tapes.get())) return state_failure(req);
  return done(req, number_text(made) + " tape(s) created");
}

namespace {
// Applies change to every tape of the selection; all must exist first.
template <typename Change>
Reply change_selected(const Request &req, plist *selection, const char *what, Change change) {
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  for (plist_elem *sel = selection->elems; sel; sel = sel->next)
    if (!find_object(tapes.get(), TAPES, value_of(sel, "TPID"))) return not_found(req, "Tape");
  int changed = 0;
  for (plist_elem *sel = selection->elems; sel; sel = sel->next) {
    if (!change(find_object(tapes.get(), TAPES, value_of(sel, "TPID")))) return state_failure(req);
    ++changed;
  }
  if (!save_state(TAPES.file, tapes.get())) return state_failure(req);
  return done(req, number_text(changed) + " tape(s) " + what);
}
}  // namespace

Reply tp_modify(const Request &req) {
  plist *changes = req.list(0);
  return change_selected(req, req.list(1), "modified", [changes](plist_elem *tape) {
    for (plist_prop *p = changes->props; p; p = p->next)
      if (std::strcmp(p->name, "TPID") != 0 && !set_value(tape, p->name, p->value ? p->value : "")) return false;
    return true;
  });
}

Reply tp_recycle(const Request &req) {
  return change_selected(req, req.list(0), "recycled",
                         [](plist_elem *tape) { return set_value(tape, "ST_CONTENT", "TPSTC_RECYCLED"); });
}

Reply tp_statistics(const Request &req) {
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  long count = 0, used = 0;
  for (plist_elem *sel = req.list(0)->elems; sel; sel = sel->next) {
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(sel, "TPID"));
    if (!tape) return not_found(req, "Tape");
    ++count;
    used += std::atol(value_of(tape, "USED"));
  }
  plist *out = newlist();
  plist_elem *space = out ? append_elem(out) : nullptr;
  if (!space || !set_value(space, "NAME", "SPACE") || !set_value(space, "NB_TAPES", number_text(count)) ||
      !set_value(space, "USED", number_text(used))) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Tape statistics", out);
}

// ---- drives ----

namespace {
// The drive named by a text or INT4 identifier at value 0, with its state file;
// null when it does not exist.
plist_elem *request_drive(const Request &req, plist *drives) {
  if (req.text(0)) return find_object(drives, DRIVES, req.text(0));
  return find_by_number(drives, DRIVES, req.number(0));
}

bool has_cartridge(plist_elem *drive) { return xgetprop(drive, "LOADED") && *value_of(drive, "LOADED"); }
}  // namespace

Reply drv_hascart(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  if (!drives) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  return done(req, "Cartridge in the drive");
}

Reply drv_read(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!drives || !tapes) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  std::uint32_t id = 0;
  read_hex(value_of(drive, "LOADED"), id);
  plist_elem *tape = id ? find_object(tapes.get(), TAPES, value_of(drive, "LOADED")) : nullptr;
  Reply reply = done(req, "Label read");
  Vector &last = reply.vectors.back();
  last.values.push_back(Value::of_text(tape ? value_of(tape, "NAME") : ""));
  last.values.push_back(Value::of_number(tape ? static_cast<std::int32_t>(id) : 0));
  return reply;
}

Reply drv_write(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!drives || !tapes) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  plist_elem *tape = find_object(tapes.get(), TAPES, req.text(1));
  if (!tape) return not_found(req, "Tape");
  if (!set_value(drive, "LOADED", value_of(tape, "TPID")) || !set_value(tape, "ST_CONTENT", "TPSTC_NEW") ||
      !save_state(DRIVES.file, drives.get()) || !save_state(TAPES.file, tapes.get()))
    return state_failure(req);
  return done(req, std::string("Label ") + value_of(tape, "NAME") + " written");
}

Reply drv_unload(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  if (!drives) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  xremprop(drive, "LOADED");
  if (!save_state(DRIVES.file, drives.get())) return state_failure(req);
  return done(req, "Drive unloaded");
}

// ---- libraries ----

namespace {
constexpr const char *BAYS = "bays";

// A library and its slots (the entries of its description).
struct Library {
  OwnedList index = load_state(LIBRARIES.file);
  plist_elem *lib = nullptr;
  OwnedList slots;
  std::string id;

  bool find(const char *text) {
    lib = index ? find_object(index.get(), LIBRARIES, text) : nullptr;
    if (!lib) return false;
    id = value_of(lib, "LIBID");
    slots = load_state(entries_file(LIBRARIES, id.c_str()));
    return slots != nullptr;
  }
  bool find(std::int32_t number) { return find(hex_id(static_cast<std::uint32_t>(number)).c_str()); }
  plist_elem *slot(long n) { return find_elem(slots.get(), "SLOT", number_text(n)); }
  bool save_slots() { return save_state(entries_file(LIBRARIES, id.c_str()), slots.get()); }
};

bool empty_slot(plist_elem *slot) {
  xremprop(slot, "VOLTAG");
  return set_value(slot, "CONTENT", "EMPTY") && set_value(slot, "STATUS", "EMPTY");
}

// The bay records of the library: one element per attached drive (LIBID, DRV_NUM, DRVID).
plist_elem *find_bay(plist *bays, const std::string &lib, long bay) {
  for (plist_elem *e = bays->elems; e; e = e->next)
    if (lib == value_of(e, "LIBID") && number_text(bay) == value_of(e, "DRV_NUM")) return e;
  return nullptr;
}
}  // namespace

Reply lib_start_stop(const Request &req) {
  Library l;
  if (!l.find(req.number(0))) return not_found(req, "Library");
  return done(req, std::string(req.row->name) + " done for library " + l.id);
}

Reply lib_list_slot(const Request &req) {
  Library l;
  if (!l.find(req.text(0))) return not_found(req, "Library");
  plist *out = newlist();
  for (plist_elem *slot = l.slots->elems; out && slot; slot = slot->next)
    if (!copy_elem_into(out, slot)) {
      freelist(out);
      out = nullptr;
    }
  if (!out) return state_failure(req);
  return done(req, "Slots of library " + l.id, out);
}

Reply lib_list_drive(const Request &req) {
  Library l;
  if (!l.find(req.text(0))) return not_found(req, "Library");
  OwnedList bays = load_state(BAYS);
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!bays || !drives || !tapes) return state_failure(req);
  plist *out = newlist();
  const long count = std::atol(value_of(l.lib, "NB_DRV"));
  bool ok = out != nullptr;
  for (long n = 1; ok && n <= count; ++n) {
    plist_elem *e = append_elem(out);
    ok = e && set_value(e, "DRV_NUM", number_text(n));
    plist_elem *bay = ok ? find_bay(bays.get(), l.id, n) : nullptr;
    plist_elem *drive = bay ? find_object(drives.get(), DRIVES, value_of(bay, "DRVID")) : nullptr;
    if (!ok || !drive) continue;
    ok = set_value(e, "DRVID", value_of(drive, "DRVID")) && set_value(e, "NAME", value_of(drive, "NAME"));
    plist_elem *tape = has_cartridge(drive) ? find_object(tapes.get(), TAPES, value_of(drive, "LOADED")) : nullptr;
    if (ok && tape) ok = set_value(e, "TPNAME", value_of(tape, "NAME"));
  }
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Drive bays of library " + l.id, out);
}

// The drives that suit the library: every drive, each with the LIBID of the library
// whose bay holds it, "0" when none does.
Reply lib_comp_drive(const Request &req) {
  Library l;
  if (!l.find(req.text(0))) return not_found(req, "Library");
  OwnedList bays = load_state(BAYS);
  OwnedList drives = load_state(DRIVES.file);
  if (!bays || !drives) return state_failure(req);
  plist *out = newlist();
  bool ok = out != nullptr;
  for (plist_elem *d = ok ? drives->elems : nullptr; ok && d; d = d->next) {
    std::string holder = "0";
    for (plist_elem *b = bays->elems; b; b = b->next)
      if (std::strcmp(value_of(b, "DRVID"), value_of(d, "DRVID")) == 0) holder = value_of(b, "LIBID");
    plist_elem *e = append_elem(out);
    ok = e && set_value(e, "DRVID", value_of(d, "DRVID")) && set_value(e, "NAME", value_of(d, "NAME")) &&
         set_value(e, "LIBID", holder);
  }
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Drives for library " + l.id, out);
}

namespace {
// Changes the slots an assignment list names (LIBID, elements with SLOT).
template <typename Change>
Reply change_slots(const Request &req, Change change) {
  plist *list = req.list(0);
  char **libid = xlgetprop(list, "LIBID");
  Library l;
  if (!l.find(libid ? *libid : nullptr)) return not_found(req, "Library");
  for (plist_elem *e = list->elems; e; e = e->next)
    if (!l.slot(std::atol(value_of(e, "SLOT")))) return not_found(req, std::string("Slot ") + value_of(e, "SLOT"));
  for (plist_elem *e = list->elems; e; e = e->next) {
    Reply why;
    if (!change(l.slot(std::atol(value_of(e, "SLOT"))), e, why)) return why;
  }
  if (!l.save_slots()) return state_failure(req);
  return done(req, "Slots of library " + l.id + " changed");
}
}  // namespace

Reply lib_set_tape(const Request &req) {
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  return change_slots(req, [&](plist_elem *slot, plist_elem *e, Reply &why) {
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(e, "TPID"));
    if (!tape) {
      why = not_found(req, "Tape");
      return false;
    }
    const bool ok = set_value(slot, "CONTENT", value_of(tape, "NAME")) && set_value(slot, "STATUS", "FULL") &&
                    (!*value_of(tape, "VOLTAG") || set_value(slot, "VOLTAG", value_of(tape, "VOLTAG")));
    if (!ok) why = state_failure(req);
    return ok;
  });
}

Reply lib_unset_tape(const Request &req) {
  return change_slots(req, [&](plist_elem *slot, plist_elem *, Reply &why) {
    if (empty_slot(slot)) return true;
    why = state_failure(req);
    return false;
  });
}

Reply lib_mount_drive(const Request &req) {
  Library l;
  OwnedList drives = load_state(DRIVES.file);
  OwnedList bays = load_state(BAYS);
  if (!drives || !bays) return state_failure(req);
  if (!l.find(req.number(2))) return not_found(req, "Library");
  plist_elem *drive = find_by_number(drives.get(), DRIVES, req.number(0));
  const long bay = req.number(1);
  if (!drive) return not_found(req, "Drive");
  if (bay < 1 || bay > std::atol(value_of(l.lib, "NB_DRV"))) return refused(req, 3, "No such drive bay");
  if (find_bay(bays.get(), l.id, bay)) return refused(req, 3, "The drive bay is taken");
  plist_elem *e = append_elem(bays.get());
  if (!e || !set_value(e, "LIBID", l.id) || !set_value(e, "DRV_NUM", number_text(bay)) ||
      !set_value(e, "DRVID", value_of(drive, "DRVID")) || !save_state(BAYS, bays.get()))
    return state_failure(req);
  return done(req, "Drive attached");
}

Reply lib_unmount_drive(const Request &req) {
  Library l;
  OwnedList bays = load_state(BAYS);
  if (!bays) return state_failure(req);
  if (!l.find(req.number(1))) return not_found(req, "Library");
  const std::string drive = hex_id(static_cast<std::uint32_t>(req.number(0)));
  for (plist_elem *e = bays->elems; e; e = e->next) {
    std::uint32_t n = 0;
    if (l.id == value_of(e, "LIBID") && read_hex(value_of(e, "DRVID"), n) && hex_id(n) == drive) {
      xrmvelem(e, bays.get());
      if (!save_state(BAYS, bays.get())) return state_failure(req);
      return done(req, "Drive detached");
    }
  }
  return not_found(req, "Attached drive");
}

// LIB_LOAD and LIB_UNLOAD (library, bay, slot) move a tape between a slot and the
// drive of a bay; LIB_IMPORT and LIB_EXPORT (library, I/O port, slot) only check the
// slot, and an export empties it.
Reply lib_move_tape(const Request &req) {
  const std::string name = req.row->name;
  Library l;
  if (!l.find(req.number(0))) return not_found(req, "Library");
  plist_elem *slot = l.slot(req.number(2));
  if (!slot) return not_found(req, "Slot");
  const bool slot_empty = std::strcmp(value_of(slot, "CONTENT"), "EMPTY") == 0 || !*value_of(slot, "CONTENT");
  if (name == "LIB_IMPORT") return done(req, "Tape imported");
  if (name == "LIB_EXPORT") {
    if (slot_empty) return refused(req, 3, "Slot is empty");
    if (!empty_slot(slot) || !l.save_slots()) return state_failure(req);
    return done(req, "Tape exported");
  }
  OwnedList bays = load_state(BAYS);
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!bays || !drives || !tapes) return state_failure(req);
  plist_elem *bay = find_bay(bays.get(), l.id, req.number(1));
  plist_elem *drive = bay ? find_object(drives.get(), DRIVES, value_of(bay, "DRVID")) : nullptr;
  if (!drive) return refused(req, 3, "No drive in that bay");
  if (name == "LIB_LOAD") {
    if (slot_empty) return refused(req, 3, "Slot is empty");
    if (has_cartridge(drive)) return refused(req, 3, "Drive is full");
    plist_elem *tape = find_elem(tapes.get(), "NAME", value_of(slot, "CONTENT"));
    if (!set_value(drive, "LOADED", tape ? value_of(tape, "TPID") : "0") || !empty_slot(slot)) return state_failure(req);
  } else {
    if (!slot_empty) return refused(req, 3, "Slot is full");
    if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(drive, "LOADED"));
    if (!set_value(slot, "CONTENT", tape ? value_of(tape, "NAME") : "UNKNOWN") || !set_value(slot, "STATUS", "FULL"))
      return state_failure(req);
    xremprop(drive, "LOADED");
  }
  if (!l.save_slots() || !save_state(DRIVES.file, drives.get())) return state_failure(req);
  return done(req, name == "LIB_LOAD" ? "Tape loaded" : "Tape unloaded");
}
