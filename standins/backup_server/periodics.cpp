/*
 * Answers the console's requests on periodic backups by loading the state lists a request needs,
 * changing or copying them in memory and saving the changed lists whole. General information sits
 * in the index of PERIODICS, levels in a second list matched by PRID and LEVEL, and a level's
 * exception dates in a separate file whose name is built from the same two values. Ids are brought
 * to one canonical spelling before they are compared or stored. A change made to a loaded list is
 * lost unless the handler saves that list afterwards, since no list is kept between requests.
 */
#include "standins/backup_server/periodics.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"

namespace {

// Serves twice: as the name of the state list of levels and as the prefix of the exception date
// files.
constexpr const char *LEVELS = "perlevels";

// The canonical id text of a PRID, "" when it is none.
std::string id_of(const char *prid) {
  // Reading the number and writing it again makes different spellings of one id equal as text, so
  // callers can compare the results with ==.
  std::uint32_t n = 0;
  return prid && read_hex(prid, n) ? hex_id(n) : std::string();
}

// Built from the canonical id and the level text, so level 2 of a periodic ends in ".2". Saving,
// listing and dropping a level must all come through here to reach the same file.
std::string exceptions_file(const std::string &id, const std::string &level) {
  return std::string(LEVELS) + "." + id + "." + level;
}

// The id is compared by number but the level as plain text, so "01" and "1" are different levels.
bool same_level(plist_elem *e, const std::string &id, const std::string &level) {
  return id_of(value_of(e, "PRID")) == id && level == value_of(e, "LEVEL");
}

plist_elem *find_level(plist *levels, const std::string &id, const std::string &level) {
  for (plist_elem *e = levels->elems; e; e = e->next)
    if (same_level(e, id, level)) return e;
  return nullptr;
}

// Level "0" stands for the general information and is left out of the count.
int count_levels(plist *levels, const std::string &id) {
  int n = 0;
  for (plist_elem *e = levels->elems; e; e = e->next)
    if (id_of(value_of(e, "PRID")) == id && std::strcmp(value_of(e, "LEVEL"), "0") != 0) ++n;
  return n;
}

// The level's record into the state: its properties with PRID and LEVEL, its
// elements (exception dates) into their file.
bool store_level(plist *levels, plist *record, const std::string &id, const std::string &level) {
  // An existing level is updated in place and a new one appended, so a PRID and LEVEL pair is not
  // doubled. Only the list in memory changes here; the caller has to save it.
  plist_elem *e = find_level(levels, id, level);
  if (!e && !(e = append_elem(levels))) return false;
  // PRID and LEVEL are set after the record's properties are taken, so that the canonical id ends
  // up in the element and not the spelling the record carried.
  if (!take_list_props(e, record) || !set_value(e, "PRID", id) || !set_value(e, "LEVEL", level)) return false;
  const std::string file = exceptions_file(id, level);
  if (!record->elems) {
    // A record without elements means no exception dates. The file has to go, or dates from an
    // earlier store would be listed again.
    unlink(state_path(file).c_str());
    return true;
  }
  return save_state(file, record);
}

void drop_level(plist *levels, plist_elem *e) {
  // The file name comes from the element's own PRID and LEVEL, so it must be built before the
  // element leaves the list.
  unlink(state_path(exceptions_file(id_of(value_of(e, "PRID")), value_of(e, "LEVEL"))).c_str());
  xrmvelem(e, levels);
}

}  // namespace

Reply per_create(const Request &req) {
  plist *record = req.list(0);
  char **name = xlgetprop(record, "NAME");
  if (!name || !*name || !**name) return refused(req, 3, "Periodic backup without NAME");
  {
    OwnedList index = load_state(PERIODICS.file);
    if (!index) return state_failure(req);
    if (find_elem(index.get(), "NAME", *name)) return refused(req, 3, std::string("Periodic backup ") + *name + " exists");
  }
  std::string id;
  Reply reply = create_object(req, PERIODICS, 0, &id);
  if (reply.status() != 0) return reply;
  // Loaded again because the copy used for the NAME check predates the object that create_object
  // added; the new id finds it here.
  OwnedList index = load_state(PERIODICS.file);
  OwnedList levels = load_state(LEVELS);
  plist_elem *e = index ? find_object(index.get(), PERIODICS, id.c_str()) : nullptr;
  const char *level = xlgetprop(record, "LEVEL") ? *xlgetprop(record, "LEVEL") : "1";
  if (!e || !levels || !set_value(e, "PRID", id) || !save_state(PERIODICS.file, index.get()) ||
      !store_level(levels.get(), record, id, level ? level : "1") || !save_state(LEVELS, levels.get()))
    return state_failure(req);
  return reply;
}

Reply per_list_level(const Request &req) {
  const std::string id = id_of(req.text(0));
  const std::string level = std::to_string(req.number(1));
  OwnedList index = load_state(PERIODICS.file);
  OwnedList levels = load_state(LEVELS);
  if (!index || !levels) return state_failure(req);
  plist_elem *general = id.empty() ? nullptr : find_object(index.get(), PERIODICS, id.c_str());
  if (!general) return not_found(req, PERIODICS.what);
  // Level 0 normally has no element of its own, so a miss is an error only for other levels; level
  // 0 then falls back to the general element below.
  plist_elem *e = find_level(levels.get(), id, level);
  if (!e && level != "0") return not_found(req, "Level " + level);
  plist *out = element_as_list(e ? e : general);
  if (!out) return state_failure(req);
  if (e) {
    OwnedList dates = load_state(exceptions_file(id, level));
    ListTail tail(out);
    // A date file that does not load counts as no exception dates, since a level stored without
    // any has no file.
    for (plist_elem *d = dates ? dates->elems : nullptr; d; d = d->next)
      if (!tail.copy(d)) {
        // The list is still owned here until it is handed to done, so a failed copy must release
        // it.
        freelist(out);
        return state_failure(req);
      }
  }
  // NB_LEVEL is set only when at least one level is stored.
  if (const int n = count_levels(levels.get(), id)) xlmodprop(out, "NB_LEVEL", std::to_string(n).c_str());
  return done(req, "Periodic backup " + id + " level " + level, out);
}

Reply per_modify_level(const Request &req) {
  plist *record = req.list(0);
  char **prid = xlgetprop(record, "PRID");
  char **lvl = xlgetprop(record, "LEVEL");
  const std::string id = id_of(prid ? *prid : nullptr);
  const std::string level = lvl && *lvl && **lvl ? *lvl : "0";
  OwnedList index = load_state(PERIODICS.file);
  OwnedList levels = load_state(LEVELS);
  if (!index || !levels) return state_failure(req);
  plist_elem *general = id.empty() ? nullptr : find_object(index.get(), PERIODICS, id.c_str());
  // The periodic must exist even when only a level is changed; the level itself may be new, as
  // store_level appends it.
  if (!general) return not_found(req, PERIODICS.what);
  if (level == "0") {
    // Both id properties are written after the record's own, so a record cannot move the general
    // information to another id.
    if (!take_list_props(general, record) || !set_value(general, "PERID", id) || !set_value(general, "PRID", id) ||
        !save_state(PERIODICS.file, index.get()))
      return state_failure(req);
  } else if (!store_level(levels.get(), record, id, level) || !save_state(LEVELS, levels.get())) {
    return state_failure(req);
  }
  return done(req, "Periodic backup " + id + " level " + level + " modified");
}

Reply per_remove(const Request &req) {
  const std::string id = id_of(req.text(0));
  OwnedList levels = load_state(LEVELS);
  if (!levels) return state_failure(req);
  for (plist_elem *e = levels->elems; e;) {
    // The successor is read first because drop_level takes the element out of the list.
    plist_elem *next = e->next;
    if (id_of(value_of(e, "PRID")) == id) drop_level(levels.get(), e);
    e = next;
  }
  Reply reply = remove_object(req, PERIODICS, 0);
  if (reply.status() == 0 && !save_state(LEVELS, levels.get())) return state_failure(req);
  return reply;
}

// Touches only the level list and the level's date file; the general information stays, even when
// the last level goes.
Reply per_remove_level(const Request &req) {
  const std::string id = id_of(req.text(0));
  const std::string level = std::to_string(req.number(1));
  OwnedList levels = load_state(LEVELS);
  if (!levels) return state_failure(req);
  plist_elem *e = find_level(levels.get(), id, level);
  if (!e) return not_found(req, "Level " + level);
  drop_level(levels.get(), e);
  if (!save_state(LEVELS, levels.get())) return state_failure(req);
  return done(req, "Periodic backup " + id + " level " + level + " removed");
}

Reply per_schedule(const Request &req) {
  std::vector<std::string> months;
  const std::string criteria = req.text(1) ? req.text(1) : "";
  // Criteria are cut at blanks and only words of exactly six digits count: "ALL 202401 2024"
  // selects just 202401. Doubled blanks give empty words, which fail the length test.
  for (size_t pos = 0; pos < criteria.size();) {
    size_t end = criteria.find(' ', pos);
    if (end == std::string::npos) end = criteria.size();
    const std::string word = criteria.substr(pos, end - pos);
    // The cast keeps bytes above 0x7F from reaching isdigit as negative values, for which it is
    // undefined.
    if (word.size() == 6 && std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      months.push_back(word);
    pos = end + 1;
  }
  OwnedList runs = load_state(SCHEDULES.file);
  if (!runs) return state_failure(req);
  std::vector<plist_elem *> chosen;
  for (plist_elem *e = runs->elems; e; e = e->next) {
    const std::string time = value_of(e, "TIME");
    // The first six characters of TIME are the month; a shorter TIME is compared whole and so
    // matches no month.
    if (months.empty() || std::find(months.begin(), months.end(), time.substr(0, 6)) != months.end())
      chosen.push_back(e);
  }
  // Sorts pointers into runs, which must therefore live until the copies are made. Runs with the
  // same TIME keep their stored order.
  std::stable_sort(chosen.begin(), chosen.end(), [](plist_elem *a, plist_elem *b) {
    return std::strcmp(value_of(a, "TIME"), value_of(b, "TIME")) < 0;
  });
  plist *out = newlist();
  if (!out) return state_failure(req);
  ListTail tail(out);
  for (plist_elem *e : chosen)
    if (!tail.copy(e)) {
      freelist(out);
      return state_failure(req);
    }
  return done(req, std::to_string(chosen.size()) + " scheduled runs", out);
}
