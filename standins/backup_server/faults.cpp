// Finding and consuming fault switches in the state file "faults".
#include "standins/backup_server/faults.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "runtime/plist.h"
#include "standins/backup_server/statedir.h"

namespace {
constexpr const char FAULTS[] = "faults";

// A missing property and an empty one both read as "". The view points into the element, so it
// must not be used after consume.
std::string_view prop(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v && *v ? std::string_view(*v) : std::string_view();
}

// Consumes one use of the switch: its count goes down, or it goes.
void consume(plist_elem *e, plist *faults) {
  const std::string_view count = prop(e, "COUNT");
  // COUNT "3" is written back as "2"; "1", or no COUNT at all, leaves 0 and the switch is removed.
  const long left = (count.empty() ? 1 : std::atol(std::string(count).c_str())) - 1;
  if (left > 0) {
    xmodprop(e, "COUNT", std::to_string(left).c_str());
  } else {
    plist_elem *cursor = e;
    xremelem(&cursor, faults);
  }
}

// One use of the first switch of the name for each group of kinds: a group's kinds
// exclude one another. Keyed by the switch's kind.
using Group = std::vector<std::string_view>;
// Walks the file once in its order, so the earliest matching switch of a group wins and later ones
// wait for another request. A state that cannot be read counts as no switches.
std::map<std::string, FaultSwitch> take_groups(const std::vector<Group> &groups, std::string_view name) {
  std::map<std::string, FaultSwitch> taken;
  OwnedList faults = load_state(FAULTS);
  if (!faults) return taken;
  std::vector<bool> done(groups.size(), false);
  bool changed = false;
  for (plist_elem *e = faults->elems, *next; e; e = next) {
    // Taken before the element can be removed by consume.
    next = e->next;
    if (prop(e, "NAME") != name) continue;
    size_t g = 0;
    for (auto group = groups.begin(); group != groups.end(); ++group, ++g) {
      bool wanted = false;
      for (std::string_view kind : *group) wanted = wanted || prop(e, "FAULT") == kind;
      if (!wanted || done[g]) continue;
      done[g] = true;
      FaultSwitch &sw = taken[std::string(prop(e, "FAULT"))];
      // Copied before consume, which may remove the element; the COUNT handed out is therefore the
      // one before this use.
      for (plist_prop *p = e->props; p; p = p->next) sw[p->name] = p->value ? p->value : "";
      consume(e, faults.get());
      changed = true;
      break;
    }
  }
  if (changed) save_state(FAULTS, faults.get());
  return taken;
}

// With a single group at most one switch is taken, so the first of the map is the one.
FaultSwitch take_first(std::initializer_list<std::string_view> kinds, std::string_view name) {
  auto taken = take_groups({Group(kinds)}, name);
  return taken.empty() ? FaultSwitch() : taken.begin()->second;
}
}  // namespace

FaultSwitch take_fault(std::string_view kind, std::string_view name) { return take_first({kind}, name); }

// Both kinds share a group: whichever stands first in the file answers, and the other is kept.
FaultSwitch take_request_fault(std::string_view name) { return take_first({"STATUS", "SCRIPT"}, name); }

std::map<std::string, FaultSwitch> take_faults(std::initializer_list<std::string_view> kinds, std::string_view name) {
  std::vector<Group> groups;
  // A group for each kind lets switches of different kinds apply to the same request.
  for (std::string_view kind : kinds) groups.push_back({kind});
  return take_groups(groups, name);
}

// These switches are read without being consumed, so they hold until they are taken out of the
// file.
std::set<std::string, std::less<>> undeclared_names() {
  std::set<std::string, std::less<>> names;
  OwnedList faults = load_state(FAULTS);
  if (!faults) return names;
  for (plist_elem *e = faults->elems; e; e = e->next)
    if (prop(e, "FAULT") == "UNDECLARED") names.emplace(prop(e, "NAME"));
  return names;
}
