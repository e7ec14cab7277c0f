// The console's browsing of what the backups stored: the remote tree's listings
// (hosts, a host's plug-ins, volumes and the directories of the stored paths, a
// generated directory of many entries), the end of a navigation and the search of
// the stored names by a regular expression.
#pragma once
#include <string>

#include "standins/backup_server/rows.h"

struct plist;

// A location as the console's tree names it: "" or ":" the list of hosts; "host" the
// host's plug-ins; "host!plug-in[:[volume][/path]]" or "host:[/path]" (the plug-in
// "file") a directory. Stored names parse the same way.
struct NavPlace {
  enum Level { HOSTS, PLUGINS, DIRECTORY } level = HOSTS;
  std::string host, plugin, volume;
  std::string path = "/";  // "/" or "/a/b", without a final "/"
};
// False for a text that names no directory of a host (an object's name without ":").
bool parse_nav_place(const std::string &text, NavPlace &place);
// The name as the console's tree writes it: "host!plug-in:[volume]/path" (":" for
// the hosts, the host alone for its plug-ins).
std::string nav_place_name(const NavPlace &place);
// True when the stored name lies at or below the directory (both directory places
// of the same host, plug-in and volume).
bool stored_within(const std::string &name, const std::string &dir);
// Two names of the same stored path: equal texts, or the same directory place
// ("srv:/a" and "srv!file:/a").
bool same_stored_name(const std::string &a, const std::string &b);

// The entries of a directory of the stored paths: the state files "hosts", "stored"
// (FULLNAME, BKSID, BKDATE, TPID) and "navgen" (PATH, ENTRIES: a directory of that
// many generated entries). props are the list-level properties the console sent
// (SHOWMOUNTPOINTS "1": a plug-in's top as its mount points, NOM "/name" with
// REAL_NAME); dirs_only drops the entries that are no directories. Every entry has
// its FULLNAME as the tree writes it (nav_place_name). Appends to out;
// false when the state cannot be read or memory runs out. The state lock is held.
bool list_stored_tree(const std::string &path, plist *props, bool dirs_only, plist *out);

// OKUNAV_STOP (navigator number): status 0.
Reply nav_stop(const Request &req);
// NAV_LIST_REGEXP (expression, start path, the restore list): every stored name
// under the start path whose path or last component the expression matches, once,
// with the version of its newest record (FULLNAME as the tree writes it, BKDATE,
// BKSID and the listing properties); status 3 for an expression that does not
// compile.
Reply nav_list_regexp(const Request &req);
