// The inventory kinds and the helpers on state lists.
#include "standins/backup_server/inventory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/plist.h"
#include "runtime/strutil.h"

// The result is never null, so callers may look at its first character directly. A missing
// element, a missing property and an empty value look the same; where the difference matters,
// xgetprop is asked instead.
const char *value_of(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : "";
}

bool set_value(plist_elem *e, const char *name, const std::string &value) {
  return xmodaddprop(e, name, value.c_str()) != 0;
}

plist_elem *append_elem(plist *list) { return ListTail(list).append(); }

// The last element is looked up once and then followed by append. Elements added to the list's end
// by other means meanwhile would not be seen. A null list is accepted, and append then returns
// null.
ListTail::ListTail(plist *list) : list_(list), last_(list ? xlastelm(list) : nullptr) {}

plist_elem *ListTail::append() {
  plist_elem *e = list_ ? xpielem(last_, list_) : nullptr;
  if (e) last_ = e;
  return e;
}

// When a property cannot be set, the half-filled element stays in the list, so the caller must
// drop the list rather than use it.
plist_elem *ListTail::copy(plist_elem *e) {
  plist_elem *copy = append();
  for (plist_prop *p = e->props; copy && p; p = p->next)
    if (!set_value(copy, p->name, p->value ? p->value : "")) return nullptr;
  return copy;
}

// Compares the exact text and returns the first match. An element without the property does not
// match, even when the value sought is empty.
plist_elem *find_elem(plist *list, const char *name, const std::string &value) {
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    char **v = xgetprop(e, name);
    if (v && *v && value == *v) return e;
  }
  return nullptr;
}

plist *element_as_list(plist_elem *e) {
  plist *out = newlist();
  if (!out) return nullptr;
  // List-level properties are pushed, so they go in from the last one.
  std::vector<plist_prop *> props;
  for (plist_prop *p = e->props; p; p = p->next) props.push_back(p);
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    char *value = merge_str((*it)->value ? (*it)->value : "", nullptr);
    if (!value || !xlputprop(out, (*it)->name, value)) {
      freelist(out);
      return nullptr;
    }
  }
  return out;
}

plist_elem *copy_elem_into(plist *out, plist_elem *e) { return ListTail(out).copy(e); }

// This replaces rather than merges: a property the list does not carry is gone afterwards. On
// failure the element is left partly filled, so callers return without saving the index.
bool take_list_props(plist_elem *e, plist *list) {
  while (e->props) xrmpprop(e, e->props);
  for (plist_prop *p = list->props; p; p = p->next)
    if (!set_value(e, p->name, p->value ? p->value : "")) return false;
  return true;
}

// Lower case without leading zeros: 42 gives "2a".
std::string hex_id(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(id));
  return text;
}

bool read_hex(const char *text, std::uint32_t &id) {
  unsigned n = 0;
  char extra = 0;
  // Exactly one conversion must succeed: "2a" reads as 42, while "2ag" also fills the extra
  // character and is refused, as is an empty text. The id is left untouched on failure.
  if (!text || std::sscanf(text, "%x%c", &n, &extra) != 1) return false;
  id = n;
  return true;
}

// One above the highest readable id: 1 and 5 give 6, and an empty list gives 1.
std::uint32_t next_id(plist *list, const char *id) {
  std::uint32_t highest = 0;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    std::uint32_t n = 0;
    if (read_hex(value_of(e, id), n) && n > highest) highest = n;
  }
  return highest + 1;
}

// Returns 0 on failure, so 0 cannot serve as an id. The counter outlives the objects, which keeps
// the number of a removed object from being given again.
std::uint32_t new_id(const char *counter, std::uint32_t at_least) {
  OwnedList counters = load_state("counters");
  if (!counters) return 0;
  const std::string name = std::string("NEXT_") + counter;
  std::uint32_t id = at_least, given = 0;
  char **next = xlgetprop(counters.get(), name.c_str());
  // The higher of the two wins: with at_least 6 and a stored "9", the answer is 9 and "a" is
  // written back. A missing or lagging counter is caught up by at_least.
  if (next && read_hex(*next, given) && given > id) id = given;
  // Saved before the object itself, so a creation that fails later wastes a number instead of
  // letting it be given twice.
  if (!xlmodprop(counters.get(), name.c_str(), hex_id(id + 1).c_str()) || !save_state("counters", counters.get()))
    return 0;
  return id;
}

// A kind without an id property is known by NAME, compared as exact text.
plist_elem *find_object(plist *index, const Kind &kind, const char *id) {
  if (!id) return nullptr;
  if (!kind.id) return find_elem(index, "NAME", id);
  // Ids are compared as numbers: "2a" and "002A" name the same object.
  std::uint32_t wanted = 0;
  if (!read_hex(id, wanted)) return nullptr;
  for (plist_elem *e = index->elems; e; e = e->next) {
    std::uint32_t n = 0;
    if (read_hex(value_of(e, kind.id), n) && n == wanted) return e;
  }
  return nullptr;
}

Reply done(const Request &req, const std::string &text, plist *list) {
  return final_reply(req.service, 0, text, list);
}

Reply refused(const Request &req, int status, const std::string &text) {
  return final_reply(req.service, status, text);
}

Reply not_found(const Request &req, const std::string &what) { return refused(req, 3, what + " not found"); }

Reply state_failure(const Request &req) { return refused(req, 3, "The server's state cannot be read or written"); }

// The id is read and written again, so "2a" and "002A" lead to the same file, ending in ".2a".
std::string entries_file(const Kind &kind, const char *id) {
  std::uint32_t n = 0;
  read_hex(id, n);
  return std::string(kind.file) + "." + hex_id(n);
}

namespace {

// Keeps the entries (elements) of a description in the object's own file.
bool save_entries(const Kind &kind, const char *id, plist *list) {
  // Kinds known by NAME have no file of entries; the elements of their descriptions are not kept.
  if (!kind.id) return true;
  const std::string name = entries_file(kind, id);
  // Without elements the file goes, so that entries of an earlier description do not remain with
  // the object.
  if (!list->elems) {
    unlink(state_path(name).c_str());
    return true;
  }
  return save_state(name, list);
}
}  // namespace

Reply list_kind(const Request &req, const Kind &kind) {
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  // Objects are listed with their properties in the order of the state file.
  plist *out = newlist();
  // The list may be null here; ListTail accepts that, the loop does not start, and the check after
  // it answers the failure.
  ListTail tail(out);
  for (plist_elem *e = index->elems; out && e; e = e->next) {
    plist_elem *copy = tail.copy(e);
    if (!copy) {
      freelist(out);
      return state_failure(req);
    }
    // Users' password values stay on the server.
    if (&kind == &USERS) xremprop(copy, "PASSWORD");
  }
  if (!out) return state_failure(req);
  return done(req, std::string(kind.what) + " list", out);
}

Reply list_one(const Request &req, const Kind &kind, int i) {
  // The temporary text lives until the call returns, so passing its pointer is enough.
  return list_one_by_id(req, kind, req.id_text(i).c_str());
}

Reply per_list_one(const Request &req) {
  // The number comes as an integer while ids are kept in hexadecimal: 42 is looked up as "2a".
  return list_one_by_id(req, PERIODICS, hex_id(static_cast<std::uint32_t>(req.number(0))).c_str());
}

Reply list_one_by_id(const Request &req, const Kind &kind, const char *id) {
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  plist_elem *e = find_object(index.get(), kind, id);
  if (!e) return not_found(req, kind.what);
  // A user comes as the element of the answer, with the crypt value of its password
  // (the client checks a current password against it before changing it), every
  // other object as its list-level properties.
  plist *out = &kind == &USERS ? newlist() : element_as_list(e);
  plist_elem *user = &kind == &USERS && out ? copy_elem_into(out, e) : nullptr;
  if (!out || (&kind == &USERS && !user)) {
    freelist(out);
    return state_failure(req);
  }
  if (kind.id) {
    OwnedList entries = load_state(entries_file(kind, value_of(e, kind.id)));
    bool copied = entries != nullptr;
    // Made after the user's element was added, so that entries follow what is already in the list.
    ListTail tail(out);
    for (plist_elem *entry = copied ? entries->elems : nullptr; entry && copied; entry = entry->next)
      copied = tail.copy(entry) != nullptr;
    if (!copied) {
      freelist(out);
      return state_failure(req);
    }
  }
  return done(req, std::string(kind.what) + " " + value_of(e, kind.id ? kind.id : "NAME"), out);
}

Reply create_object(const Request &req, const Kind &kind, int i, std::string *created) {
  plist *list = req.list(i);
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  char **name = xlgetprop(list, "NAME");
  // A missing, null or empty NAME is refused first, which lets the next check use the name
  // directly. Kinds with an id skip both checks, so their objects may share a NAME.
  if (!kind.id && (!name || !*name || !**name)) return refused(req, 3, std::string(kind.what) + " without NAME");
  if (!kind.id && find_elem(index.get(), "NAME", *name)) return refused(req, 3, std::string(kind.what) + " exists");
  plist_elem *e = append_elem(index.get());
  if (!e || !take_list_props(e, list)) return state_failure(req);
  std::string id = value_of(e, "NAME");
  if (kind.id) {
    // The new element is already in the index, so an id in its description counts towards the
    // highest: "50" there leads to at least "51". The number given then replaces it.
    const std::uint32_t n = new_id(kind.file, next_id(index.get(), kind.id));
    if (!n) return state_failure(req);
    id = hex_id(n);
    if (!set_value(e, kind.id, id)) return state_failure(req);
  }
  // The entries are written first: if that fails the index stays as it was, and the object is not
  // listed.
  if (!save_entries(kind, id.c_str(), list) || !save_state(kind.file, index.get())) return state_failure(req);
  if (created) *created = id;
  return done(req, std::string(kind.what) + " " + id + " created");
}

Reply modify_object(const Request &req, const Kind &kind, int i) {
  plist *list = req.list(i);
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  char **id = xlgetprop(list, kind.id ? kind.id : "NAME");
  plist_elem *e = find_object(index.get(), kind, id ? *id : nullptr);
  if (!e) return not_found(req, kind.what);
  // The object keeps its identifier whatever the description says.
  const std::string key = value_of(e, kind.id ? kind.id : "NAME");
  std::string password = value_of(e, "PASSWORD");
  if (!take_list_props(e, list) || (kind.id && !set_value(e, kind.id, key))) return state_failure(req);
  // The old password value comes back just when the description had no PASSWORD property; one that
  // is given replaces it.
  if (&kind == &USERS && !xgetprop(e, "PASSWORD") && !password.empty() && !set_value(e, "PASSWORD", password))
    return state_failure(req);
  if (!save_entries(kind, key.c_str(), list) || !save_state(kind.file, index.get())) return state_failure(req);
  return done(req, std::string(kind.what) + " " + key + " modified");
}

namespace {
bool drop_object(plist *index, const Kind &kind, plist_elem *e) {
  // The file's name comes from the element's id, so it must be built before the element is
  // removed.
  if (kind.id) unlink(state_path(entries_file(kind, value_of(e, kind.id))).c_str());
  return xrmvelem(e, index) || !index->elems;
}
}  // namespace

Reply remove_object(const Request &req, const Kind &kind, int i) {
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  plist_elem *e = find_object(index.get(), kind, req.text(i));
  if (!e) return not_found(req, kind.what);
  // Copied because the element is gone by the time the message is made.
  const std::string key = value_of(e, kind.id ? kind.id : "NAME");
  drop_object(index.get(), kind, e);
  if (!save_state(kind.file, index.get())) return state_failure(req);
  return done(req, std::string(kind.what) + " " + key + " removed");
}

Reply remove_listed(const Request &req, const Kind &kind, int i) {
  plist *list = req.list(i);
  OwnedList index = load_state(kind.file);
  if (!index) return state_failure(req);
  const char *key = kind.id ? kind.id : "NAME";
  // Every named object must exist before any is removed.
  for (plist_elem *sel = list->elems; sel; sel = sel->next)
    if (!find_object(index.get(), kind, value_of(sel, key))) return not_found(req, kind.what);
  int removed = 0;
  for (plist_elem *sel = list->elems; sel; sel = sel->next) {
    // Looked up again because the selection may name an object twice: "2a", "2A" and "3" remove
    // two objects, and the repeat is passed over. The index is saved once, after the loop.
    plist_elem *e = find_object(index.get(), kind, value_of(sel, key));
    if (e) {
      drop_object(index.get(), kind, e);
      ++removed;
    }
  }
  if (!save_state(kind.file, index.get())) return state_failure(req);
  return done(req, std::to_string(removed) + " " + kind.what + " removed");
}

Reply sk_create_tmp(const Request &req) {
  std::string id;
  Reply reply = create_object(req, SAVEPACKS, 0, &id);
  if (reply.status() != 0) return reply;
  // create_object has already saved the index, so it is loaded afresh and the object found by its
  // new id. Marking it here also overrides a TEMPORARY value in the description.
  OwnedList index = load_state(SAVEPACKS.file);
  plist_elem *e = index ? find_object(index.get(), SAVEPACKS, id.c_str()) : nullptr;
  if (!e || !set_value(e, "TEMPORARY", "1") || !save_state(SAVEPACKS.file, index.get())) return state_failure(req);
  return reply;
}

Reply sk_remove(const Request &req) {
  // A list at value 0 selects several savepacks, otherwise the value is the id of one.
  return req.list(0) ? remove_listed(req, SAVEPACKS, 0) : remove_object(req, SAVEPACKS, 0);
}

Reply sk_remove_tmp(const Request &req) {
  OwnedList index = load_state(SAVEPACKS.file);
  if (!index) return state_failure(req);
  plist_elem *e = find_object(index.get(), SAVEPACKS, req.text(0));
  // A savepack without the mark is answered as not found, so this request cannot remove a
  // permanent one. remove_object then loads the index again and finds the same object.
  if (!e || std::strcmp(value_of(e, "TEMPORARY"), "1") != 0) return not_found(req, "Temporary savepack");
  return remove_object(req, SAVEPACKS, 0);
}
