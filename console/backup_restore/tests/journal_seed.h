// The stand-in's journal and backups as the journal tests seed them: state-file
// elements from property pairs, and journal lines in the server's layout (the
// messages' codes from the stand-in's seeded catalogue).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "guikit/glist.h"
#include "runtime/plist.h"

namespace journaltest {

// The NAMEs of a GUI list's elements ("-" for none), in order.
inline std::vector<std::string> names(const char *list) {
  std::vector<std::string> out;
  plist *l = get_list_struct(list, 0);
  for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
    char **v = xgetprop(e, "NAME");
    out.push_back(v && *v ? *v : "-");
  }
  return out;
}

// The request log's lines of one transaction.
inline std::vector<std::string> lines_of(const std::vector<std::string> &log, const std::string &trans) {
  std::vector<std::string> out;
  for (const std::string &l : log)
    if (l.find(" " + trans + " ") != std::string::npos) out.push_back(l);
  return out;
}

inline std::string item(const std::vector<std::pair<std::string, std::string>> &props) {
  std::string s = "ITEM\t{\n";
  for (const auto &[n, v] : props) s += "\t\"" + n + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

// Backup 499602d2 (session 1234567890): its start (level 128) and a warning (8).
inline const char *const LINE_START = "A 2026/12/13 01:00:00 I00100001 M1234567890 Backup 499602d2 started";
inline const char *const LINE_WARN =
    "A 2026/12/13 01:00:05 W00100003 L1234567890 Savepack home: file x could not be read";
// Tape messages of levels 255 and 128.
inline const char *const LINE_FULL = "A 2026/12/13 01:10:00 I00200002 H77 Tape T1 is full";
inline const char *const LINE_TAPE = "A 2026/12/13 01:10:00 I00200001 M77 Tape T1 mounted in drive D1";
// A keep-alive line (kind K, no catalogue entry) and a line of March.
inline const char *const LINE_KEEP = "A 2026/12/13 01:20:00 K00000000 H1 keep-alive";
inline const char *const LINE_MARCH = "A 2026/03/02 11:00:00 E00000000 H12 March error";

// One stored element of the stand-in's file "stored": its full name, kept on tape 1
// by the backup of that id and date.
inline std::string stored(const std::string &name, const std::string &bksid, const std::string &date) {
  return item({{"FULLNAME", name}, {"TPID", "1"}, {"BKSID", bksid}, {"BKDATE", date}});
}

}  // namespace journaltest
