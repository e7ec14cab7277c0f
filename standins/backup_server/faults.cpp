// Finding and consuming fault switches in the state file "faults".
#include "standins/backup_server/faults.h"

#include <cstdlib>
#include <initializer_list>

#include "runtime/plist.h"
#include "standins/backup_server/statedir.h"

namespace {
constexpr const char FAULTS[] = "faults";

std::string_view prop(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v && *v ? std::string_view(*v) : std::string_view();
}

FaultSwitch take_first(std::initializer_list<std::string_view> kinds, std::string_view name) {
  FaultSwitch taken;
  OwnedList faults = load_state(FAULTS);
  if (!faults) return taken;
  for (plist_elem *e = faults->elems; e; e = e->next) {
    if (prop(e, "NAME") != name) continue;
    bool wanted = false;
    for (std::string_view kind : kinds) wanted = wanted || prop(e, "FAULT") == kind;
    if (!wanted) continue;
    for (plist_prop *p = e->props; p; p = p->next) taken[p->name] = p->value ? p->value : "";
    const std::string_view count = prop(e, "COUNT");
    const long left = (count.empty() ? 1 : std::atol(std::string(count).c_str())) - 1;
    if (left > 0) {
      xmodprop(e, "COUNT", std::to_string(left).c_str());
    } else {
      plist_elem *cursor = e;
      xremelem(&cursor, faults.get());
    }
    save_state(FAULTS, faults.get());
    break;
  }
  return taken;
}
}  // namespace

FaultSwitch take_fault(std::string_view kind, std::string_view name) { return take_first({kind}, name); }

FaultSwitch take_request_fault(std::string_view name) { return take_first({"STATUS", "SCRIPT"}, name); }

bool left_undeclared(std::string_view name) {
  OwnedList faults = load_state(FAULTS);
  if (!faults) return false;
  for (plist_elem *e = faults->elems; e; e = e->next)
    if (prop(e, "FAULT") == "UNDECLARED" && prop(e, "NAME") == name) return true;
  return false;
}
