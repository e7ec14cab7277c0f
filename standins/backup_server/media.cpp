// Tapes, drives and libraries of the stand-in.
#include "standins/backup_server/media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"

namespace {
// A tape series longer than this is refused rather than written out.
constexpr int MAX_SERIES = 1000;
// Statuses of the drive rows: 3 is how the client recognises an empty drive.
constexpr int NO_CARTRIDGE = 3;
// Answered by the drives' own requests when the identifier names no drive, so that the client can
// tell it from an empty one.
constexpr int UNKNOWN_DRIVE = 6;

std::string number_text(long n) { return std::to_string(n); }

// The element of an object by an INT4 identifier.
plist_elem *find_by_number(plist *index, const Kind &kind, std::int32_t id) {
  // The cast keeps the 32 bits of a negative INT4: -1 is looked up as hexadecimal FFFFFFFF.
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
  ListTail tail(out);
  for (plist_elem *e = tapes->elems; out && e; e = e->next) {
    std::uint32_t n = 0;
    // The pool is compared as a number, not by its spelling. A tape whose PLID cannot be read
    // belongs to no pool here and is left out.
    if (read_hex(value_of(e, "PLID"), n) && n == pool && !tail.copy(e)) {
      freelist(out);
      // A null out both ends the loop and leads to the state failure below.
      out = nullptr;
    }
  }
  if (!out) return state_failure(req);
  return done(req, "Tapes of pool " + hex_id(pool), out);
}

Reply tp_create(const Request &req) {
  plist *desc = req.list(0);
  // Three values mean a series with its first and last number. Otherwise both bounds are 0, so the
  // loop below runs once and the name gets no digits.
  const bool series = req.argc == 3;
  const long first = series ? req.number(1) : 0, last = series ? req.number(2) : 0;
  // At most 1000 tapes: 1 to 1000 passes, 0 to 1000 is refused because the difference is already
  // 1000.
  if (series && (first < 0 || last < first || last - first >= MAX_SERIES))
    return refused(req, 3, "Bad tape numbers");
  char **name = xlgetprop(desc, "NAME");
  if (!name || !*name || !**name) return refused(req, 3, "Tape without NAME");
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  // Numbers are padded to the width of the last one, so that names of a series have equal length:
  // 8 to 12 gives 08, 09, 10, 11, 12.
  const int width = static_cast<int>(number_text(last).size());
  int made = 0;
  for (long n = first; n <= last; ++n) {
    std::string tape_name = *name;
    if (series) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%0*ld", width, n);
      tape_name += digits;
    }
    // Tapes made earlier in this loop are in the list too, so they are checked as well. A refusal
    // halfway through a series stores none of it, because the list is saved only after the loop.
    if (find_elem(tapes.get(), "NAME", tape_name)) return refused(req, 3, "Tape " + tape_name + " exists");
    plist_elem *e = append_elem(tapes.get());
    const std::uint32_t id = new_id(TAPES.file, next_id(tapes.get(), "TPID"));
    // NAME and TPID are set after the properties of the description, so the numbered name and the
    // new id replace whatever the request carried under these names. An id of 0 counts as a
    // failure.
    if (!id || !e || !take_list_props(e, desc) || !set_value(e, "NAME", tape_name) ||
        !set_value(e, "TPID", hex_id(id)))
      return state_failure(req);
    // Only a default: a content state given in the description is kept.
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
  // A first pass looks up every tape of the selection before any is touched, so one unknown TPID
  // refuses the whole request.
  for (plist_elem *sel = selection->elems; sel; sel = sel->next)
    if (!find_object(tapes.get(), TAPES, value_of(sel, "TPID"))) return not_found(req, "Tape");
  int changed = 0;
  for (plist_elem *sel = selection->elems; sel; sel = sel->next) {
    // Change works on the loaded list and reports false on failure; the request then ends before
    // the save and the state file keeps its old content.
    if (!change(find_object(tapes.get(), TAPES, value_of(sel, "TPID")))) return state_failure(req);
    ++changed;
  }
  if (!save_state(TAPES.file, tapes.get())) return state_failure(req);
  return done(req, number_text(changed) + " tape(s) " + what);
}
}  // namespace

Reply tp_modify(const Request &req) {
  plist *changes = req.list(0);
  // Every property of the list head is written over the tape's own, a null value as empty text.
  // TPID is passed over because it is the key by which tapes are found.
  return change_selected(req, req.list(1), "modified", [changes](plist_elem *tape) {
    for (plist_prop *p = changes->props; p; p = p->next)
      if (std::strcmp(p->name, "TPID") != 0 && !set_value(tape, p->name, p->value ? p->value : "")) return false;
    return true;
  });
}

Reply tp_recycle(const Request &req) {
  // Only the content state changes; pool, library and counters stay. From then on tp_statistics
  // counts a backup tape among the free ones.
  return change_selected(req, req.list(0), "recycled",
                         [](plist_elem *tape) { return set_value(tape, "ST_CONTENT", "TPSTC_RECYCLED"); });
}

namespace {
// One statistics family: an element NAME family with its counters.
bool add_family(plist *out, const char *family, std::initializer_list<std::pair<const char *, long>> counters) {
  // The element joins the list at once, even if a counter fails later; the caller owns the list
  // and frees it on false.
  plist_elem *e = append_elem(out);
  if (!e || !set_value(e, "NAME", family)) return false;
  for (const auto &[name, value] : counters)
    if (!set_value(e, name, number_text(value))) return false;
  return true;
}
}  // namespace

// The counters of the selected tapes by family: the space used (first, as okuc shows
// it), backup tapes (those refused for cleaning) by content state, cleaning tapes by
// uses, and cleaning cycles.
Reply tp_statistics(const Request &req) {
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  long count = 0, used = 0;
  long bt_total = 0, bt_free = 0, bt_used = 0, bt_full = 0;
  long ct_total = 0, ct_free = 0, ct_used = 0, ct_worn = 0, cycles = 0, cycles_used = 0;
  // Counts follow the selection, not the tape file: a tape selected twice counts twice, and one
  // unknown tape refuses the whole request.
  for (plist_elem *sel = req.list(0)->elems; sel; sel = sel->next) {
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(sel, "TPID"));
    if (!tape) return not_found(req, "Tape");
    ++count;
    used += std::atol(value_of(tape, "USED"));
    // A cleaning tape has an ST_DENY whose bit 16 is clear: "15" makes one, while "16", "31" or an
    // empty value makes a backup tape.
    const bool cleaning = *value_of(tape, "ST_DENY") && !(std::atol(value_of(tape, "ST_DENY")) & 16);
    const std::string content = value_of(tape, "ST_CONTENT");
    if (cleaning) {
      const long uses = std::atol(value_of(tape, "NB_USE")), most = std::atol(value_of(tape, "MAX_NB_USE"));
      ++ct_total;
      cycles += most;
      cycles_used += uses;
      // With MAX_NB_USE 50, a tape of 0 uses is free, one of 49 is used and one of 50 is worn out.
      // A maximum of 0 sets no limit, so such a tape is never counted as worn out.
      if (uses == 0) ++ct_free;
      else if (most && uses >= most) ++ct_worn;
      else ++ct_used;
    } else {
      ++bt_total;
      // New and recycled tapes both count as free. Whatever is neither of these nor full, an empty
      // state included, counts as used.
      if (content == "TPSTC_NEW" || content == "TPSTC_RECYCLED") ++bt_free;
      else if (content == "TPSTC_FULL") ++bt_full;
      else ++bt_used;
    }
  }
  plist *out = newlist();
  plist_elem *space = out ? append_elem(out) : nullptr;
  // The chain stops at the first failure and its order is the order of the answer, so SPACE has to
  // stay in front. For the cycles, two tapes of 50 with 10 and 20 uses give TOTAL 100, AVAILABLE
  // 70 and USED 30.
  if (!space || !set_value(space, "NAME", "SPACE") || !set_value(space, "NB_TAPES", number_text(count)) ||
      !set_value(space, "USED", number_text(used)) ||
      !add_family(out, "BACKUP_TAPE",
                  {{"TOTAL", bt_total}, {"FREE", bt_free}, {"USED", bt_used}, {"FULL", bt_full}, {"WORN_OUT", 0}}) ||
      !add_family(out, "CLEANING_TAPE",
                  {{"TOTAL", ct_total}, {"FREE", ct_free}, {"USED", ct_used}, {"WORN_OUT", ct_worn}}) ||
      !add_family(out, "CLEANING_CYCLES",
                  {{"TOTAL", cycles}, {"AVAILABLE", cycles - cycles_used}, {"USED", cycles_used}})) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Tape statistics", out);
}

// A drop carried out: tapes dropped onto a library go into it (their LIBID); other
// drops change nothing.
Reply drag_drop_gen(const Request &req) {
  plist *drop = req.list(0);
  char **src = xlgetprop(drop, "SRC_TYPE"), **dst = xlgetprop(drop, "DST_TYPE"), **dst_id = xlgetprop(drop, "DST_ID");
  // The null tests stand before the comparisons because xlgetprop yields null for a property the
  // list lacks. A drop of any other kind is still answered as done.
  if (!src || !dst || !dst_id || std::strcmp(*src, "TAPE") != 0 || std::strcmp(*dst, "LIBRARY") != 0)
    return done(req, "Dropped");
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  int moved = 0;
  for (plist_elem *e = drop->elems; e; e = e->next) {
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(e, "SRC_ID"));
    if (!tape) return not_found(req, "Tape");
    // Only the tape's own LIBID changes, which lib_comp_tape reports; the library's slots are not
    // touched. The save after the loop means that an unknown tape later in the list leaves all of
    // them where they were.
    if (!set_value(tape, "LIBID", *dst_id)) return state_failure(req);
    ++moved;
  }
  if (!save_state(TAPES.file, tapes.get())) return state_failure(req);
  return done(req, number_text(moved) + " tape(s) moved into library " + *dst_id);
}

// ---- drives ----

namespace {
// The drive named by a text or INT4 identifier at value 0, with its state file;
// null when it does not exist.
plist_elem *request_drive(const Request &req, plist *drives) {
  // The type of value 0 decides: a text is used as the identifier as it is, and only without one
  // is the number read.
  if (req.text(0)) return find_object(drives, DRIVES, req.text(0));
  return find_by_number(drives, DRIVES, req.number(0));
}

// A LOADED of "0" also counts as a cartridge: lib_move_tape writes it for a tape that the tape
// file does not know.
bool has_cartridge(plist_elem *drive) { return xgetprop(drive, "LOADED") && *value_of(drive, "LOADED"); }

// What a drive's own requests (cartridge test, label read and write, unload) find in
// it: a drive of a file type writes into files on the server's disk, so its medium
// is always there.
bool holds_medium(plist_elem *drive) {
  // Any type that begins with FILE qualifies. The library moves ask has_cartridge instead, because
  // for them such a drive can be empty.
  return std::strncmp(value_of(drive, "DRV_TYPE"), "FILE", 4) == 0 || has_cartridge(drive);
}
}  // namespace

Reply drv_hascart(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  if (!drives) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  // The unknown drive is sorted out first, so status 3 always speaks of a drive that exists.
  if (!holds_medium(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  return done(req, "Cartridge in the drive");
}

Reply drv_read(const Request &req) {
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!drives || !tapes) return state_failure(req);
  plist_elem *drive = request_drive(req, drives.get());
  if (!drive) return refused(req, UNKNOWN_DRIVE, "Drive not found");
  if (!holds_medium(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  std::uint32_t id = 0;
  // LOADED may be missing here, as a file drive passes the test above without it. The id starts at
  // 0, and 0 stands for no known tape, for which no lookup is made.
  read_hex(value_of(drive, "LOADED"), id);
  plist_elem *tape = id ? find_object(tapes.get(), TAPES, value_of(drive, "LOADED")) : nullptr;
  Reply reply = done(req, "Label read");
  Vector &last = reply.vectors.back();
  // Both values are always added, name first and id second, so the answer keeps its shape; without
  // a known tape they are an empty text and 0.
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
  if (!holds_medium(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  plist_elem *tape = find_object(tapes.get(), TAPES, req.text(1));
  if (!tape) return not_found(req, "Tape");
  // Writing a label also puts the tape into the drive, whatever LOADED said before, and makes its
  // content new again, so tp_statistics counts a backup tape as free afterwards.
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
  if (!holds_medium(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
  // The result is not looked at because a file drive may have no LOADED to remove. Such a drive
  // still answers drv_hascart with a cartridge after the unload.
  xremprop(drive, "LOADED");
  if (!save_state(DRIVES.file, drives.get())) return state_failure(req);
  return done(req, "Drive unloaded");
}

// ---- libraries ----

namespace {
// Which drive sits in which bay of which library. Only taken bays have an element, so a bay
// without one is free.
constexpr const char *BAYS = "bays";

// A library and its slots (the entries of its description).
struct Library {
  // The index is read when the object is made; find must succeed before lib, slots, id or the
  // methods below are used. The elements handed out point into index and slots, so they live no
  // longer than the object.
  OwnedList index = load_state(LIBRARIES.file);
  plist_elem *lib = nullptr;
  OwnedList slots;
  std::string id;

  bool find(const char *text) {
    // The text may be null when a request carries no LIBID; it is handed to find_object as it is.
    lib = index ? find_object(index.get(), LIBRARIES, text) : nullptr;
    if (!lib) return false;
    // The id is taken from the stored element, not from the request, so the name of the slot file
    // and the comparisons with the bay records use one spelling.
    id = value_of(lib, "LIBID");
    slots = load_state(entries_file(LIBRARIES, id.c_str()));
    // Slots that cannot be loaded also give false, so callers answer that case as a library not
    // found.
    return slots != nullptr;
  }
  bool find(std::int32_t number) { return find(hex_id(static_cast<std::uint32_t>(number)).c_str()); }
  // Null when the library has no slot of that number. A change to the element reaches the state
  // only through save_slots.
  plist_elem *slot(long n) { return find_elem(slots.get(), "SLOT", number_text(n)); }
  // Writes the slots alone. A change to lib itself needs a save of the index under LIBRARIES.file.
  bool save_slots() { return save_state(entries_file(LIBRARIES, id.c_str()), slots.get()); }
};

// Changes the loaded slot only; saving is left to the caller. The tape's traces go as well as the
// content, since LIB_LOAD finds the tape by the label.
bool empty_slot(plist_elem *slot) {
  xremprop(slot, "VOLTAG");
  xremprop(slot, "LABEL");
  xremprop(slot, "TPID");
  return set_value(slot, "CONTENT", "EMPTY") && set_value(slot, "STATUS", "EMPTY");
}

// The bay records of the library: one element per attached drive (LIBID, DRV_NUM, DRVID).
plist_elem *find_bay(plist *bays, const std::string &lib, long bay) {
  for (plist_elem *e = bays->elems; e; e = e->next)
    if (lib == value_of(e, "LIBID") && number_text(bay) == value_of(e, "DRV_NUM")) return e;
  return nullptr;
}
}  // namespace

namespace {
// The states LIB_PING answers after a start or a stop: the library's START_PINGS or
// STOP_PINGS ("0,0,1"), one per ping, the last one for every later ping.
bool arm_pings(plist_elem *lib, const char *script) {
  // Without a script one value is enough: "1" after a start, "0" after a stop. An unfinished
  // script of an earlier start or stop is replaced.
  return set_value(lib, "PINGS", *value_of(lib, script) ? value_of(lib, script) : (std::strcmp(script, "START_PINGS") == 0 ? "1" : "0"));
}
}  // namespace

// okuc names the library by an INT4, the console by its id text.
Reply lib_start_stop(const Request &req) {
  Library l;
  if (!l.find(req.id_text(0).c_str())) return not_found(req, "Library");
  // Both services come here and are told apart by the name in their table row.
  const bool start = std::strcmp(req.row->name, "LIB_START") == 0;
  // STATE is left alone at this point. It gets its new value when lib_ping reaches the last entry
  // of the script.
  if (!arm_pings(l.lib, start ? "START_PINGS" : "STOP_PINGS") || !save_state(LIBRARIES.file, l.index.get()))
    return state_failure(req);
  return done(req, std::string(req.row->name) + " done for library " + l.id);
}

Reply lib_ping(const Request &req) {
  Library l;
  if (!l.find(req.id_text(0).c_str())) return not_found(req, "Library");
  std::string pings = value_of(l.lib, "PINGS");
  // The answer is the first entry of a running script, or the stored STATE once the script is used
  // up. Without a comma, substr takes the whole text.
  std::string state = pings.empty() ? value_of(l.lib, "STATE") : pings.substr(0, pings.find(','));
  if (pings.find(',') != std::string::npos) {
    // With "0,0,1" the first ping answers 0 and leaves "0,1", the second answers 0 and leaves "1".
    if (!set_value(l.lib, "PINGS", pings.substr(pings.find(',') + 1))) return state_failure(req);
  } else if (!pings.empty()) {
    // The last entry moves into STATE and PINGS goes away: the third ping of "0,0,1" answers 1,
    // and later pings find that 1 in STATE.
    if (!set_value(l.lib, "STATE", pings) || !xremprop(l.lib, "PINGS")) return state_failure(req);
  }
  // A ping uses up an entry, so the index has to be saved before the answer is made; otherwise the
  // next ping would get the same entry again.
  if (!save_state(LIBRARIES.file, l.index.get())) return state_failure(req);
  Reply reply = done(req, "Library " + l.id + " pinged");
  reply.vectors.back().values.push_back(Value::of_number(static_cast<std::int32_t>(std::atol(state.c_str()))));
  return reply;
}

Reply lib_list_slot(const Request &req) {
  Library l;
  if (!l.find(req.text(0))) return not_found(req, "Library");
  plist *out = newlist();
  ListTail tail(out);
  // The slots are copied because the list they stand in belongs to the local Library, while the
  // answer needs a list of its own.
  for (plist_elem *slot = l.slots->elems; out && slot; slot = slot->next)
    if (!tail.copy(slot)) {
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
  // One element per bay from 1 to NB_DRV, taken or not, so a free bay shows up with its DRV_NUM
  // alone.
  for (long n = 1; ok && n <= count; ++n) {
    plist_elem *e = append_elem(out);
    ok = e && set_value(e, "DRV_NUM", number_text(n));
    plist_elem *bay = ok ? find_bay(bays.get(), l.id, n) : nullptr;
    plist_elem *drive = bay ? find_object(drives.get(), DRIVES, value_of(bay, "DRVID")) : nullptr;
    // Two cases meet here: after a failure the loop condition ends the loop, and for a free bay,
    // or one whose drive no longer exists, the next bay follows.
    if (!ok || !drive) continue;
    ok = set_value(e, "DRVID", value_of(drive, "DRVID")) && set_value(e, "NAME", value_of(drive, "NAME"));
    // TPNAME appears only when the loaded tape is in the tape file; a drive with LOADED "0" is
    // listed without it.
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
  // The library is needed only to refuse an unknown one and to name it in the message; the list
  // itself covers the drives of all libraries.
  if (!l.find(req.text(0))) return not_found(req, "Library");
  OwnedList bays = load_state(BAYS);
  OwnedList drives = load_state(DRIVES.file);
  if (!bays || !drives) return state_failure(req);
  plist *out = newlist();
  bool ok = out != nullptr;
  ListTail tail(out);
  for (plist_elem *d = ok ? drives->elems : nullptr; ok && d; d = d->next) {
    // "0" stays when no bay record names the drive. The search runs through all records, so the
    // last match would decide.
    std::string holder = "0";
    for (plist_elem *b = bays->elems; b; b = b->next)
      if (std::strcmp(value_of(b, "DRVID"), value_of(d, "DRVID")) == 0) holder = value_of(b, "LIBID");
    plist_elem *e = tail.append();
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
  // All slots are looked up before the first is changed, so a wrong number refuses the request
  // with nothing done.
  for (plist_elem *e = list->elems; e; e = e->next)
    if (!l.slot(std::atol(value_of(e, "SLOT")))) return not_found(req, std::string("Slot ") + value_of(e, "SLOT"));
  for (plist_elem *e = list->elems; e; e = e->next) {
    // Change gets the slot, the request's element for it and this reply. When it returns false it
    // must have filled in the reply, which is sent as the answer, and the slots are not saved.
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
  // The lambda holds references to the tapes and the request; that works because change_slots has
  // finished with it before it returns.
  return change_slots(req, [&](plist_elem *slot, plist_elem *e, Reply &why) {
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(e, "TPID"));
    if (!tape) {
      why = not_found(req, "Tape");
      return false;
    }
    // The console reads CONTENT by its first letter and shows LABEL.
    const bool ok = set_value(slot, "CONTENT", "FULL") && set_value(slot, "LABEL", value_of(tape, "NAME")) &&
                    set_value(slot, "TPID", value_of(tape, "TPID")) && set_value(slot, "STATUS", "FULL") &&
                    (!*value_of(tape, "VOLTAG") || set_value(slot, "VOLTAG", value_of(tape, "VOLTAG")));
    if (!ok) why = state_failure(req);
    return ok;
  });
}

Reply lib_unset_tape(const Request &req) {
  // The request's element is used only to find the slot, hence the parameter without a name.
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
  // okuc sends three INT4, the console three texts.
  if (!l.find(req.id_text(2).c_str())) return not_found(req, "Library");
  plist_elem *drive = find_object(drives.get(), DRIVES, req.id_text(0).c_str());
  // Text that is not a number becomes 0 and is refused by the range check below, as bays count
  // from 1.
  const long bay = req.text(1) ? std::atol(req.text(1)) : req.number(1);
  if (!drive) return not_found(req, "Drive");
  if (bay < 1 || bay > std::atol(value_of(l.lib, "NB_DRV"))) return refused(req, 3, "No such drive bay");
  // A bay takes one drive; the old one has to be detached with lib_unmount_drive before another
  // can be attached.
  if (find_bay(bays.get(), l.id, bay)) return refused(req, 3, "The drive bay is taken");
  plist_elem *e = append_elem(bays.get());
  // The id comes from the drive's stored element, not from the request, because lib_comp_drive
  // compares the ids as text.
  if (!e || !set_value(e, "LIBID", l.id) || !set_value(e, "DRV_NUM", number_text(bay)) ||
      !set_value(e, "DRVID", value_of(drive, "DRVID")) || !save_state(BAYS, bays.get()))
    return state_failure(req);
  return done(req, "Drive attached");
}

Reply lib_unmount_drive(const Request &req) {
  Library l;
  OwnedList bays = load_state(BAYS);
  if (!bays) return state_failure(req);
  if (!l.find(req.id_text(1).c_str())) return not_found(req, "Library");
  std::uint32_t drive_id = 0;
  read_hex(req.id_text(0).c_str(), drive_id);
  // The requested id and the recorded one are both read as numbers and written anew, so that a
  // different spelling of the same id does not hide the record.
  const std::string drive = hex_id(drive_id);
  for (plist_elem *e = bays->elems; e; e = e->next) {
    std::uint32_t n = 0;
    if (l.id == value_of(e, "LIBID") && read_hex(value_of(e, "DRVID"), n) && hex_id(n) == drive) {
      // The element is gone after this call, so the loop must not step on from it; both paths
      // below return.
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
  // A slot without any CONTENT counts as empty, just like one marked EMPTY.
  const bool slot_empty = std::strcmp(value_of(slot, "CONTENT"), "EMPTY") == 0 || !*value_of(slot, "CONTENT");
  // Import and export end before the bay lookup because their second value is an I/O port and not
  // a bay.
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
  // The way to the drive goes through the bay record. A free bay and a record whose drive is gone
  // get the same refusal.
  plist_elem *bay = find_bay(bays.get(), l.id, req.number(1));
  plist_elem *drive = bay ? find_object(drives.get(), DRIVES, value_of(bay, "DRVID")) : nullptr;
  if (!drive) return refused(req, 3, "No drive in that bay");
  if (name == "LIB_LOAD") {
    if (slot_empty) return refused(req, 3, "Slot is empty");
    if (has_cartridge(drive)) return refused(req, 3, "Drive is full");
    // The tape's name stands in one of two places: lib_set_tape writes it to LABEL and sets
    // CONTENT to "FULL", while an unload below writes it to CONTENT. LABEL is therefore asked
    // first.
    const char *label = *value_of(slot, "LABEL") ? value_of(slot, "LABEL") : value_of(slot, "CONTENT");
    plist_elem *tape = find_elem(tapes.get(), "NAME", label);
    // An unknown label still loads, as "0", so the drive counts as full and a second load is
    // refused. The slot is emptied after the label was used, because emptying removes it.
    if (!set_value(drive, "LOADED", tape ? value_of(tape, "TPID") : "0") || !empty_slot(slot)) return state_failure(req);
  } else {
    if (!slot_empty) return refused(req, 3, "Slot is full");
    if (!has_cartridge(drive)) return refused(req, NO_CARTRIDGE, "No cartridge in the drive");
    plist_elem *tape = find_object(tapes.get(), TAPES, value_of(drive, "LOADED"));
    // The name goes into CONTENT, where a later load finds it; a tape that is not in the tape file
    // becomes "UNKNOWN".
    if (!set_value(slot, "CONTENT", tape ? value_of(tape, "NAME") : "UNKNOWN") || !set_value(slot, "STATUS", "FULL"))
      return state_failure(req);
    xremprop(drive, "LOADED");
  }
  // Each move changes both the slot and the drive, so both files have to be written.
  if (!l.save_slots() || !save_state(DRIVES.file, drives.get())) return state_failure(req);
  return done(req, name == "LIB_LOAD" ? "Tape loaded" : "Tape unloaded");
}

// LIB_MODIFY: slot elements (SLOT with the new STATUS) change those slots; a list
// without them changes the library's own properties, its slots kept.
Reply lib_modify(const Request &req) {
  plist *list = req.list(0);
  if (!xefirstelm(list, "SLOT")) {
    char **id = xlgetprop(list, "LIBID");
    Library l;
    if (!l.find(id ? *id : nullptr)) return not_found(req, "Library");
    // LIBID is passed over because it is the key of the library and part of what names its slot
    // file. A null value is stored as empty text.
    for (plist_prop *p = list->props; p; p = p->next)
      if (std::strcmp(p->name, "LIBID") != 0 && !set_value(l.lib, p->name, p->value ? p->value : ""))
        return state_failure(req);
    if (!save_state(LIBRARIES.file, l.index.get())) return state_failure(req);
    return done(req, "Library " + l.id + " modified");
  }
  // Only STATUS is taken from the request; the slot's content, label and tape stay as they are.
  return change_slots(req, [&](plist_elem *slot, plist_elem *e, Reply &why) {
    if (set_value(slot, "STATUS", value_of(e, "STATUS"))) return true;
    why = state_failure(req);
    return false;
  });
}

Reply lib_list_type(const Request &req) {
  OwnedList types = load_state(LIBRARY_TYPES.file);
  if (!types) return state_failure(req);
  // Types held by the state win. The two defaults below are made only for an empty list and are
  // not saved, so they give way as soon as the file holds a type.
  if (types->elems) return list_kind(req, LIBRARY_TYPES);
  for (const char *name : {"FILE", "SCSI"}) {
    plist_elem *e = append_elem(types.get());
    if (!e || !set_value(e, "NAME", name)) return state_failure(req);
  }
  return done(req, std::string(LIBRARY_TYPES.what) + " list", types.release());
}

// LIB_CREATE: the library with NB_SLOTS empty slots, NB_IOE ports and NB_DRV bays
// in its description; the sizes the request does not give (4 slots, one port, one
// bay) are recorded with the library, whose description always carries all three.
Reply lib_create(const Request &req) {
  std::string id;
  // Creates the library's own element and yields its id. This reply is kept and sent at the end,
  // once the sizes and slots are stored too.
  Reply reply = create_object(req, LIBRARIES, 0, &id);
  if (reply.status() != 0) return reply;
  plist *list = req.list(0);
  auto count = [&](const char *prop, long fallback) {
    char **v = xlgetprop(list, prop);
    // A missing or empty size takes the fallback, but a given "0" is a size: it makes a library
    // without slots or ports.
    return v && *v && **v ? std::atol(*v) : fallback;
  };
  {
    // The index is loaded anew here so that it holds the element create_object has just stored.
    Library l;
    if (!l.find(id.c_str())) return state_failure(req);
    // Only sizes missing from the stored element are filled in. NB_DRV matters most later:
    // lib_mount_drive takes it as the highest bay and lib_list_drive as the number of rows.
    for (const auto &[prop, fallback] : {std::pair{"NB_SLOTS", 4L}, {"NB_IOE", 1L}, {"NB_DRV", 1L}})
      if (!*value_of(l.lib, prop) && !set_value(l.lib, prop, number_text(count(prop, fallback))))
        return state_failure(req);
    if (!save_state(LIBRARIES.file, l.index.get())) return state_failure(req);
  }
  OwnedList entries(newlist());
  bool ok = entries != nullptr;
  struct Part {
    const char *prop;
    long n;
  };
  // DRV_NUM has the count 0, so no entries are written for bays; their number is NB_DRV and their
  // drives stand in the bay records.
  const Part parts[] = {{"SLOT", count("NB_SLOTS", 4)}, {"IOE_NUM", count("NB_IOE", 1)}, {"DRV_NUM", 0}};
  for (const Part &p : parts)
    for (long n = 1; ok && n <= p.n && n <= MAX_SERIES; ++n) {
      plist_elem *e = append_elem(entries.get());
      ok = e && set_value(e, p.prop, number_text(n)) &&
           (std::strcmp(p.prop, "DRV_NUM") == 0 || (set_value(e, "CONTENT", "EMPTY") && set_value(e, "STATUS", "EMPTY")));
    }
  if (!ok || !save_state(entries_file(LIBRARIES, id.c_str()), entries.get())) return state_failure(req);
  return reply;
}

// LIB_WRITE_LABEL: one progress vector per slot (the count so far as value 3), then
// the final answer.
Reply lib_write_label(const Request &req) {
  plist *list = req.list(0);
  char **libid = xlgetprop(list, "LIBID");
  Library l;
  if (!l.find(libid ? *libid : nullptr)) return not_found(req, "Library");
  Reply reply;
  int written = 0;
  for (plist_elem *e = list->elems; e; e = e->next) {
    // An unknown slot gives up the progress vectors gathered so far and answers with the refusal
    // alone.
    if (!l.slot(std::atol(value_of(e, "SLOT")))) return not_found(req, std::string("Slot ") + value_of(e, "SLOT"));
    Reply step = final_reply(req.service, 0, std::string("Label of slot ") + value_of(e, "SLOT") + " written");
    // Marks the vector as one that others follow; only the final answer appended after the loop
    // may keep its mark as the last.
    step.vectors.back().last = false;
    step.vectors.back().values.push_back(Value::of_number(++written));
    reply.vectors.push_back(std::move(step.vectors.back()));
  }
  Reply last = done(req, std::to_string(written) + " label(s) written");
  // Must come after all progress vectors. For a list without elements it is the only vector and
  // reports 0 labels.
  reply.vectors.push_back(std::move(last.vectors.back()));
  return reply;
}

// LIB_COMP_TAPE: every tape, each with the LIBID it carries (the library that holds
// it, "0" for none).
Reply lib_comp_tape(const Request &req) {
  Library l;
  if (!l.find(req.text(0))) return not_found(req, "Library");
  OwnedList tapes = load_state(TAPES.file);
  if (!tapes) return state_failure(req);
  plist *out = newlist();
  ListTail tail(out);
  for (plist_elem *t = tapes->elems; out && t; t = t->next) {
    plist_elem *e = tail.copy(t);
    // The default is added to the copy in the answer, not to the stored tape, and only when LIBID
    // is missing altogether.
    if (!e || (!xgetprop(e, "LIBID") && !set_value(e, "LIBID", "0"))) {
      freelist(out);
      out = nullptr;
    }
  }
  if (!out) return state_failure(req);
  return done(req, "Tapes for library " + l.id, out);
}

// DRV_AUTODETECT: the devices of the state files "detected_drives" and
// "detected_libraries" as values 3 and 4.
Reply drv_autodetect(const Request &req) {
  OwnedList drives = load_state("detected_drives");
  OwnedList libs = load_state("detected_libraries");
  if (!drives || !libs) return state_failure(req);
  // Release hands the list over to the reply, which would otherwise be left with one freed at the
  // end of this function. The libraries must be added after the drives, as the client tells the
  // two lists apart by their place.
  Reply reply = done(req, "Devices detected", drives.release());
  reply.vectors.back().values.push_back(Value::of_list(libs.release()));
  return reply;
}
