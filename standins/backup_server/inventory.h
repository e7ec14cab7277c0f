// The stand-in's inventory: one state file per kind of object (tapes, pools, drives,
// savepacks ...), one element per object with its identifier, and for objects that
// have entries (savepacks, drive packs, libraries) a description file of their own.
// Handlers for listing, creating, changing and removing any kind, and the small
// helpers on state lists that every behaviour of the stand-in uses.
#pragma once
#include <cstdint>
#include <string>

#include "standins/backup_server/rows.h"
#include "standins/backup_server/statedir.h"

struct plist_elem;

// A kind of object: its index file and the property holding its identifier ("%x"
// text; null for kinds known by NAME alone).
struct Kind {
  const char *file;
  const char *id;
  const char *what;  // for the answers' messages
};

inline constexpr Kind USERS{"users", nullptr, "User"};
inline constexpr Kind ROLES{"roles", nullptr, "Role"};
inline constexpr Kind SERVERS{"servers", nullptr, "Server"};
inline constexpr Kind HOSTS{"hosts", nullptr, "Client host"};
inline constexpr Kind TAPES{"tapes", "TPID", "Tape"};
inline constexpr Kind TAPE_TYPES{"tapetypes", nullptr, "Tape type"};
inline constexpr Kind POOLS{"pools", "PLID", "Pool"};
inline constexpr Kind DRIVES{"drives", "DRVID", "Drive"};
inline constexpr Kind DRIVE_TYPES{"drivetypes", nullptr, "Drive type"};
inline constexpr Kind DRIVE_PACKS{"drivepacks", "DKID", "Drive pack"};
inline constexpr Kind LIBRARIES{"libraries", "LIBID", "Library"};
inline constexpr Kind LIBRARY_TYPES{"libtypes", nullptr, "Library type"};
inline constexpr Kind SAVEPACKS{"savepacks", "SKID", "Savepack"};
inline constexpr Kind BACKUPS{"backups", "BKSID", "Backup"};
inline constexpr Kind PERIODICS{"periodics", "PERID", "Periodic backup"};
// Scheduled runs: the state file "schedule", one element per run with its TIME.
inline constexpr Kind SCHEDULES{"schedule", nullptr, "Scheduled run"};

// ---- helpers on state lists (the state lock is held) ----
// The value of a property, "" when absent.
const char *value_of(plist_elem *e, const char *name);
// Sets (or adds at the end) a property to a copy of value; false when memory runs out.
bool set_value(plist_elem *e, const char *name, const std::string &value);
// A new element after the last one; null when memory runs out. It walks the list to
// its end: a loop that appends many elements keeps a ListTail instead.
plist_elem *append_elem(plist *list);
// The first element whose property name equals value exactly; null when none.
plist_elem *find_elem(plist *list, const char *name, const std::string &value);
// A new list whose list-level properties are copies of the element's, in order.
plist *element_as_list(plist_elem *e);
// A new element appended to out holding copies of e's properties, in order.
plist_elem *copy_elem_into(plist *out, plist_elem *e);
// The end of a list that only this holder appends to while it lives: each append
// costs the same however long the list has grown (answers of 100,000 rows).
class ListTail {
 public:
  explicit ListTail(plist *list);
  // A new element after the last one; null when memory runs out or without a list.
  plist_elem *append();
  // A new element holding copies of e's properties, in order; null as above.
  plist_elem *copy(plist_elem *e);

 private:
  plist *list_;
  plist_elem *last_;
};
// Replaces the element's properties with copies of the list's list-level ones.
bool take_list_props(plist_elem *e, plist *list);
// An identifier as the server writes it ("%x").
std::string hex_id(std::uint32_t id);
// Reads a "%x" text; false when it is not one.
bool read_hex(const char *text, std::uint32_t &id);
// One more than the highest identifier under property id in the list (1 at least).
std::uint32_t next_id(plist *list, const char *id);
// A new identifier for the counter: at least `at_least`, above every one given
// before (kept in the state file "counters", so that removed ids are not given
// again); 0 when the counter cannot be written.
std::uint32_t new_id(const char *counter, std::uint32_t at_least);
// The state file of an object's entries (its description's elements).
std::string entries_file(const Kind &kind, const char *id);
// The element of a kind's object by its identifier text (by NAME for kinds without one).
plist_elem *find_object(plist *index, const Kind &kind, const char *id);

// ---- answers ----
Reply done(const Request &req, const std::string &text, plist *list = nullptr);
Reply refused(const Request &req, int status, const std::string &text);
// Status 3: what the request names does not exist.
Reply not_found(const Request &req, const std::string &what);
// The state cannot be read or written.
Reply state_failure(const Request &req);

// ---- any kind ----
// (0, message, every object of the kind).
Reply list_kind(const Request &req, const Kind &kind);
// (0, message, the description of the object whose id is the text at value i).
Reply list_one(const Request &req, const Kind &kind, int i);
// The same for the id text given.
Reply list_one_by_id(const Request &req, const Kind &kind, const char *id);
// PER_LIST_ONE: the periodic backup whose id is the first number (the second, the
// run's, selects nothing here).
Reply per_list_one(const Request &req);
// Creates an object from the description list at value i; a new id when the kind has
// one. The created element is handed back through created when asked for.
Reply create_object(const Request &req, const Kind &kind, int i, std::string *created = nullptr);
// Replaces the description of the object named by the list's own id (NAME for kinds
// without id).
Reply modify_object(const Request &req, const Kind &kind, int i);
// Removes the object whose id is the text at value i.
Reply remove_object(const Request &req, const Kind &kind, int i);
// Removes every object whose id an element of the list at value i names.
Reply remove_listed(const Request &req, const Kind &kind, int i);

// ---- savepacks ----
// SK_CREATE_TMP: a savepack marked TEMPORARY "1"; it is listed like any other.
Reply sk_create_tmp(const Request &req);
// SK_REMOVE: one savepack by its id text, or those a list names by SKID.
Reply sk_remove(const Request &req);
// SK_REMOVE_TMP: a temporary savepack by its id text.
Reply sk_remove_tmp(const Request &req);

// The row handlers for a kind, for the row table.
template <const Kind &K>
Reply list_all_of(const Request &req) {
  return list_kind(req, K);
}
template <const Kind &K>
Reply list_one_of(const Request &req) {
  return list_one(req, K, 0);
}
template <const Kind &K>
Reply create_of(const Request &req) {
  return create_object(req, K, 0);
}
template <const Kind &K>
Reply modify_of(const Request &req) {
  return modify_object(req, K, 0);
}
template <const Kind &K>
Reply remove_of(const Request &req) {
  return remove_object(req, K, 0);
}
template <const Kind &K>
Reply remove_listed_of(const Request &req) {
  return remove_listed(req, K, 0);
}
