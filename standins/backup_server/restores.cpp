/*
 * Turns finished backups into versions that can be asked for by name. When a job ends,
 * store_backup_paths copies its savepack's paths into the stored list. Later cpt_list_one picks
 * the records of one name and has stored_version describe each from the local file as it is at
 * that moment, not as it was at backup time. An answer is built in a fresh list, which goes to
 * done or, on a failure, is freed.
 */
#include "standins/backup_server/restores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/plist.h"
#include "standins/backup_server/browse.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/objects.h"
#include "standins/backup_server/statedir.h"

namespace {
constexpr const char *STORED = "stored";
}  // namespace

bool stored_version(plist_elem *v, plist_elem *stored, plist *tapes) {
  const std::string fullname = value_of(stored, "FULLNAME");
  // "host:/a/b.txt" gives the path /a/b.txt and the base b.txt; a path ending in "/" leaves the
  // base empty, and NOM then takes the full name.
  const size_t colon = fullname.find(':');
  const std::string path = colon == std::string::npos ? fullname : fullname.substr(colon + 1);
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  // lstat describes a symbolic link itself; stat would follow it, and type "S" would never come
  // out.
  const bool known = !path.empty() && lstat(path.c_str(), &st) == 0;
  const char *type = !known ? "f" : S_ISDIR(st.st_mode) ? "d" : S_ISLNK(st.st_mode) ? "S" : "f";
  char size[32];
  std::snprintf(size, sizeof size, "%llx", known ? static_cast<unsigned long long>(st.st_size) : 0ULL);
  plist_elem *tape = find_object(tapes, TAPES, value_of(stored, "TPID"));
  // MODE is the whole st_mode in decimal, so the fallback 0100644 goes out as 33188.
  bool ok = set_value(v, "BKDATE", value_of(stored, "BKDATE")) && set_value(v, "BKSID", value_of(stored, "BKSID")) &&
            set_value(v, "NOM", base.empty() ? fullname : base) && set_value(v, "TYPE", type) &&
            set_value(v, "MODE", std::to_string(known ? st.st_mode : 0100644)) &&
            set_value(v, "UID", std::to_string(known ? st.st_uid : 0)) &&
            set_value(v, "GID", std::to_string(known ? st.st_gid : 0)) && set_value(v, "FSIZE", size) &&
            set_value(v, "MDATE", std::to_string(known ? static_cast<long>(st.st_mtime) : 0L)) &&
            set_value(v, "SEGSTART", "1") && set_value(v, "SEGEND", "1");
  if (ok && tape) ok = set_value(v, "LABEL", value_of(tape, "NAME"));
  if (ok && known && S_ISLNK(st.st_mode)) {
    char target[4096];
    // readlink adds no terminating zero, so the text is cut by n; a failed read gives an empty
    // LINK, not a failed version.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    ok = set_value(v, "LINK", n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string());
  }
  return ok;
}

Reply cpt_list_one(const Request &req) {
  if (!req.list(1)) return nav_list_one(req);
  const std::string name = req.text(0) ? req.text(0) : "";
  OwnedList stored = load_state(STORED);
  OwnedList tapes = load_state(TAPES.file);
  if (!stored || !tapes) return state_failure(req);
  plist *out = newlist();
  bool ok = out != nullptr;
  // Newest first: each later record goes to the head.
  for (plist_elem *r = ok ? stored->elems : nullptr; ok && r; r = r->next) {
    if (!same_stored_name(name, value_of(r, "FULLNAME"))) continue;
    plist_elem *v = xaddelem(out);
    ok = v && stored_version(v, r, tapes.get());
  }
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Versions of " + name, out);
}

bool store_backup_paths(plist_elem *job) {
  const char *tpid = value_of(job, "TPID");
  // A job without a tape has nothing to store, which counts as success.
  if (!*tpid) return true;
  OwnedList entries = load_state(entries_file(SAVEPACKS, value_of(job, "SKID")));
  OwnedList stored = load_state(STORED);
  if (!entries || !stored) return false;
  // Taken once, so that all records of one job carry the same BKDATE.
  const std::string now = std::to_string(static_cast<long>(std::time(nullptr)));
  bool added = false;
  // Records must go to the end: cpt_list_one relies on oldest-first order to answer newest first.
  ListTail tail(stored.get());
  for (plist_elem *e = entries->elems; e; e = e->next) {
    if (std::strcmp(value_of(e, "TYPE"), "OBJECT") == 0 || !*value_of(e, "FULLNAME")) continue;
    plist_elem *s = tail.append();
    if (!s || !set_value(s, "FULLNAME", value_of(e, "FULLNAME")) || !set_value(s, "TPID", tpid) ||
        !set_value(s, "BKSID", value_of(job, "JOBID")) || !set_value(s, "BKDATE", now))
      return false;
    added = true;
  }
  // Records gather in memory until here, so a failure halfway leaves the state unsaved; with
  // nothing added the write is skipped.
  return !added || save_state(STORED, stored.get());
}

Reply tp_comp_drive(const Request &req) {
  const char *tpid = req.text(0) ? req.text(0) : "";
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!drives || !tapes) return state_failure(req);
  plist *out = newlist();
  bool ok = out != nullptr;
  for (plist_elem *d = ok ? drives->elems : nullptr; ok && d; d = d->next) {
    plist_elem *e = append_elem(out);
    ok = e && set_value(e, "DRVID", value_of(d, "DRVID")) && set_value(e, "NAME", value_of(d, "NAME"));
  }
  // An empty or unknown tape id is no error: the drives go out without LABEL.
  plist_elem *tape = ok && *tpid ? find_object(tapes.get(), TAPES, tpid) : nullptr;
  if (ok && tape) ok = xlmodprop(out, "LABEL", value_of(tape, "NAME"));
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, std::string("Drives for tape ") + tpid, out);
}
