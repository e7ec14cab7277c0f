/*
 * Answers the console's browsing from the state files, looking at the local disk just to tell a
 * stored directory from a file. Texts become NavPlaces through parse_nav_place and are compared
 * field by field, so two spellings of one path meet; nav_place_name turns a place back into the
 * tree's text. list_stored_tree gathers names in an Entries, which merges repeats, and writes them
 * out at the end, while nav_list_regexp filters the same stored records by an expression. Entries
 * hold pointers into the loaded "stored" list, so that list must outlive them.
 */
#include "standins/backup_server/browse.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xregex.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/restores.h"

namespace {
constexpr const char *STORED = "stored";
constexpr const char *GENERATED = "navgen";
// A generated directory holds at most this many entries.
constexpr long GENERATED_MAX = 1000000;

// "/a/b/" -> "/a/b"; "" -> "/".
std::string clean_path(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p.empty() ? "/" : std::string(p);
}

// Paths are compared as clean_path left them and the plug-in as parsed, so "srv:/a/" and
// "srv!file:/a" are the same place.
bool same_place(const NavPlace &a, const NavPlace &b) {
  return a.level == b.level && a.host == b.host && a.plugin == b.plugin && a.volume == b.volume && a.path == b.path;
}

// Declared ahead because Entries::write builds FULLNAME with it.
std::string child_name(const NavPlace &dir, const std::string &name);

// One entry of a listing, in the order first met.
struct Entry {
  std::string name;
  // A view is enough because the codes assigned are string literals: "h" a host, "p" a plug-in,
  // "v" a volume, "d" a directory and "NON" anything else.
  std::string_view isdir;  // one of the ISDIR literals
  // Set for mount points: "home" where the entry is shown as "/home".
  std::string real_name;
  plist_elem *version = nullptr;  // the newest stored record of a leaf
};

// The vector keeps the order and the map gives a name's position in it, so a name met in many
// records still makes one entry.
class Entries {
 public:
  // The entry of a name, new or met before.
  Entry &at(const std::string &name) {
    // The reference handed back points into the vector, so it holds just until another new name is
    // added.
    auto [it, added] = index_.try_emplace(name, entries_.size());
    if (added) entries_.push_back(Entry{name, "", "", nullptr});
    return entries_[it->second];
  }
  template <typename F>
  void for_each(F f) const {
    for (const Entry &e : entries_) f(e);
  }
  bool write(plist *out, const NavPlace &dir, bool dirs_only, plist *tapes) const {
    // Starting from the present last element keeps whatever the caller's list already holds in
    // front of the new entries.
    plist_elem *last = xlastelm(out);
    for (const Entry &e : entries_) {
      if (dirs_only && e.isdir == "NON") continue;
      if (!(last = xpielem(last, out))) return false;
      // The record's properties go in first, so that the NOM, ISDIR and FULLNAME set below win
      // over any the record brought.
      if (e.version && !stored_version(last, e.version, tapes)) return false;
      // A volume's FULLNAME ends in "/", as in "srv!file:vol/". A mount point's is built from its
      // real name, since joining "/home" to the top "srv!file:/" would give a double slash.
      if (!set_value(last, "NOM", e.name) || !set_value(last, "ISDIR", std::string(e.isdir)) ||
          !set_value(last, "FULLNAME", e.isdir == "v" ? dir.host + "!" + dir.plugin + ":" + e.name + "/"
                                                         : child_name(dir, e.real_name.empty() ? e.name : e.real_name)))
        return false;
      if (!e.real_name.empty() && !set_value(last, "REAL_NAME", e.real_name)) return false;
    }
    return true;
  }

 private:
  std::vector<Entry> entries_;
  std::map<std::string, size_t> index_;
};

// The name of an entry of the place as the tree joins it.
std::string child_name(const NavPlace &dir, const std::string &name) {
  switch (dir.level) {
    case NavPlace::HOSTS: return name;
    case NavPlace::PLUGINS: return dir.host + "!" + name;
    case NavPlace::DIRECTORY: break;
  }
  // The top of a volume or plug-in already ends in "/": "srv!file:/" and "home" give
  // "srv!file:/home", while "srv!file:/home" and "a" need a slash between them.
  const std::string here = nav_place_name(dir);
  return here + (here.back() == '/' ? "" : "/") + name;
}

// lstat does not follow links, so a link to a directory is not taken for one.
bool is_local_directory(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries below dir of the stored records of the place's host, plug-in and
// volume: a name with more below it is a directory, a last one what the local
// path is (a directory, else "NON"), with its newest record.
void children(plist *stored, const NavPlace &dir, Entries &entries) {
  for (plist_elem *r = stored->elems; r; r = r->next) {
    NavPlace s;
    if (!parse_nav_place(value_of(r, "FULLNAME"), s) || s.level != NavPlace::DIRECTORY || s.host != dir.host ||
        s.plugin != dir.plugin || s.volume != dir.volume)
      continue;
    std::string_view rest = s.path;
    if (dir.path == "/") {
      rest.remove_prefix(1);
    } else {
      // The character after the prefix must be a slash: below "/home", the path "/home/a/b" leaves
      // "a/b", while "/homes/x" is passed over.
      if (rest.size() <= dir.path.size() || rest.compare(0, dir.path.size(), dir.path) != 0 ||
          rest[dir.path.size()] != '/')
        continue;
      rest.remove_prefix(dir.path.size() + 1);
    }
    // The directory's own record has nothing left below the top and is no entry of itself.
    if (rest.empty()) continue;
    const size_t slash = rest.find('/');
    Entry &e = entries.at(std::string(rest.substr(0, slash)));
    if (slash != std::string_view::npos) {
      e.isdir = "d";
    } else {
      // Records are kept oldest first, so the last assignment leaves the newest one.
      e.version = r;
      // A name once known as a directory stays one, whether a deeper path or the local disk showed
      // it; the order of the records does not matter.
      if (e.isdir != "d") e.isdir = is_local_directory(s.path) ? "d" : "NON";
    }
  }
}

// A plug-in's top: its volumes, then the first names of its paths (as mount
// points, "/name" entered through REAL_NAME, when asked for).
void plugin_top(plist *stored, const NavPlace &dir, bool mount_points, Entries &entries) {
  // The first names are gathered apart, because mount points enter the result under another name
  // and without their version.
  Entries names;
  for (plist_elem *r = stored->elems; r; r = r->next) {
    NavPlace s;
    if (!parse_nav_place(value_of(r, "FULLNAME"), s) || s.level != NavPlace::DIRECTORY || s.host != dir.host ||
        s.plugin != dir.plugin || s.volume.empty())
      continue;
    entries.at(s.volume).isdir = "v";
  }
  children(stored, dir, names);
  // Mount points stand for the file systems the paths lie on: only their names.
  names.for_each([&](const Entry &e) {
    if (!mount_points) {
      entries.at(e.name) = e;
      return;
    }
    if (e.isdir != "d") return;
    Entry &m = entries.at("/" + e.name);
    m.isdir = "d";
    m.real_name = e.name;
  });
}
}  // namespace

// The place is reset first, but may be partly filled when the result is false. A text with neither
// "!" nor ":" is taken as a host and succeeds, so callers that need a stored path test the level
// too.
bool parse_nav_place(const std::string &text, NavPlace &place) {
  place = NavPlace{};
  if (text.empty() || text == ":") return true;
  const size_t mark = text.find_first_of("!:");
  place.host = text.substr(0, mark);
  if (place.host.empty()) return false;
  if (mark == std::string::npos) {
    place.level = NavPlace::PLUGINS;
    return true;
  }
  place.level = NavPlace::DIRECTORY;
  place.plugin = "file";
  std::string_view rest = std::string_view(text).substr(mark);
  if (rest[0] == '!') {
    const size_t colon = rest.find(':');
    // For "srv!file:vol/a", rest is "!file:vol/a" and the colon is at 5, so the plug-in is the 4
    // characters from 1. Without a colon the rest of the text is the plug-in and the path stays
    // "/".
    place.plugin = std::string(rest.substr(1, colon == std::string_view::npos ? colon : colon - 1));
    if (place.plugin.empty()) return false;
    if (colon == std::string_view::npos) return true;
    rest.remove_prefix(colon);
  }
  rest.remove_prefix(1);  // the ":"
  if (!rest.empty() && rest[0] != '/') {
    // What stands before the first slash is the volume: "vol/a" gives the volume "vol" and the
    // path "/a", and "vol" alone the path "/".
    const size_t slash = rest.find('/');
    place.volume = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  place.path = clean_path(rest);
  return true;
}

std::string nav_place_name(const NavPlace &place) {
  switch (place.level) {
    case NavPlace::HOSTS: return ":";
    case NavPlace::PLUGINS: return place.host;
    case NavPlace::DIRECTORY: break;
  }
  const std::string head = place.host + "!" + place.plugin + ":" + place.volume;
  if (place.volume.empty()) return head + place.path;
  return head + (place.path == "/" ? "/" : place.path);
}

// The slash added to the directory keeps "/homes" from lying within "/home"; the path "/" takes in
// everything of its host, plug-in and volume.
bool stored_within(const std::string &name, const std::string &dir) {
  NavPlace s, d;
  return parse_nav_place(name, s) && parse_nav_place(dir, d) && s.level == NavPlace::DIRECTORY &&
         d.level == NavPlace::DIRECTORY && s.host == d.host && s.plugin == d.plugin && s.volume == d.volume &&
         (d.path == "/" || s.path == d.path || s.path.starts_with(d.path + "/"));
}

bool same_stored_name(const std::string &a, const std::string &b) {
  // Equal texts match before any parsing, so even a name that does not parse equals itself.
  if (a == b) return true;
  NavPlace pa, pb;
  return parse_nav_place(a, pa) && parse_nav_place(b, pb) && pa.level == NavPlace::DIRECTORY && same_place(pa, pb);
}

bool list_stored_tree(const std::string &path, plist *props, bool dirs_only, plist *out) {
  NavPlace place;
  // A path that does not parse is an empty listing, not a failure.
  if (!parse_nav_place(path, place)) return true;
  OwnedList stored = load_state(STORED);
  OwnedList tapes = load_state(TAPES.file);
  OwnedList hosts = load_state(HOSTS.file);
  OwnedList generated = load_state(GENERATED);
  if (!stored || !tapes || !hosts || !generated) return false;
  for (plist_elem *g = generated->elems; g; g = g->next) {
    NavPlace at;
    // A generated directory is answered here in full; records stored below the same place are not
    // looked at.
    if (!parse_nav_place(value_of(g, "PATH"), at) || !same_place(at, place)) continue;
    // Made at each listing, never kept: the benchmark's directory of many files.
    if (dirs_only) return true;
    // With ENTRIES "3" the names run from f000001 to f000003; zero, a negative number or a text
    // that is no number makes none.
    const long n = std::min(std::atol(value_of(g, "ENTRIES")), GENERATED_MAX);
    plist_elem *last = xlastelm(out);
    char name[32];
    for (long i = 0; i < n; ++i) {
      std::snprintf(name, sizeof name, "f%06ld", i + 1);
      if (!(last = xpielem(last, out)) || !xmodprop(last, "NOM", name) || !xmodprop(last, "ISDIR", "NON")) return false;
    }
    return true;
  }
  Entries entries;
  std::vector<NavPlace> places;
  for (plist_elem *r = stored->elems; r; r = r->next) {
    NavPlace s;
    if (parse_nav_place(value_of(r, "FULLNAME"), s) && s.level == NavPlace::DIRECTORY) places.push_back(s);
  }
  switch (place.level) {
    case NavPlace::HOSTS:
      for (plist_elem *h = hosts->elems; h; h = h->next)
        if (*value_of(h, "NAME")) entries.at(value_of(h, "NAME")).isdir = "h";
      // A host with stored records is listed even when the hosts file does not have it.
      for (const NavPlace &s : places) entries.at(s.host).isdir = "h";
      break;
    case NavPlace::PLUGINS:
      // A listed host shows the plug-in "file" even before anything of it is stored.
      if (find_elem(hosts.get(), "NAME", place.host)) entries.at("file").isdir = "p";
      for (const NavPlace &s : places)
        if (s.host == place.host) entries.at(s.plugin).isdir = "p";
      break;
    case NavPlace::DIRECTORY: {
      char **shown = props ? xlgetprop(props, "SHOWMOUNTPOINTS") : nullptr;
      if (place.volume.empty() && place.path == "/")
        plugin_top(stored.get(), place, shown && *shown && std::atoi(*shown) != 0, entries);
      else
        children(stored.get(), place, entries);
      break;
    }
  }
  return entries.write(out, place, dirs_only, tapes.get());
}

// No navigation is tracked here, so there is nothing to look up: the number is just echoed in the
// message.
Reply nav_stop(const Request &req) { return done(req, "Navigation " + std::to_string(req.number(0)) + " stopped"); }

Reply nav_list_regexp(const Request &req) {
  const char *expression = req.text(0) ? req.text(0) : "";
  const std::string start = req.text(1) ? req.text(1) : "";
  NavPlace from;
  if (!parse_nav_place(start, from)) return refused(req, 3, "Bad start path " + start);
  // Compiled before the state is read, so a bad expression is answered without touching it. From
  // here on there is no return before xmfree.
  xregexp *pattern = xregcmp(expression);
  if (!pattern) return refused(req, 3, std::string("Bad expression ") + expression);
  OwnedList stored = load_state(STORED);
  OwnedList tapes = load_state(TAPES.file);
  plist *out = stored && tapes ? newlist() : nullptr;
  // Each name once, with its newest record (records are kept oldest first).
  std::map<std::string, plist_elem *> newest;
  std::vector<std::string> order;
  for (plist_elem *r = out ? stored->elems : nullptr; r; r = r->next) {
    const std::string name = value_of(r, "FULLNAME");
    NavPlace s;
    if (!parse_nav_place(name, s) || s.level != NavPlace::DIRECTORY) continue;
    // An empty start takes every host, a host alone takes all its records, and a directory takes
    // what lies at or below it.
    const bool below = from.level == NavPlace::HOSTS || (from.level == NavPlace::PLUGINS && s.host == from.host) ||
                       stored_within(name, start);
    if (!below) continue;
    const std::string last = s.path.substr(s.path.find_last_of('/') + 1);
    if (!xregxec(pattern, s.path.c_str()) && !xregxec(pattern, last.c_str())) continue;
    // Found under the name the tree gives it, so that the console adds it once.
    const std::string as_tree = nav_place_name(s);
    // A later record replaces the earlier one, but the name joins the order just the first time.
    // "srv:/a" and "srv!file:/a" thus come out once, as "srv!file:/a".
    if (newest.insert_or_assign(as_tree, r).second) order.push_back(as_tree);
  }
  xmfree(pattern);
  bool ok = out != nullptr;
  plist_elem *at = nullptr;
  for (size_t i = 0; ok && i < order.size(); ++i) {
    at = xpielem(at, out);
    // FULLNAME is set after the version's properties, so that the tree's spelling stands.
    ok = at && stored_version(at, newest[order[i]], tapes.get()) && set_value(at, "FULLNAME", order[i]);
  }
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, std::to_string(order.size()) + " found under " + start, out);
}
