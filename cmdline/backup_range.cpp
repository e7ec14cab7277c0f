// Range bounds of the file and restore commands.
#include "cmdline/backup_range.h"

#include <string>

#include "client/caltime.h"
#include "cmdline/argbox.h"
#include "cmdline/backups.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "runtime/plist.h"

// A time given in seconds: its decimal digits, false when it has none.
static bool read_seconds(const char *text, unsigned long &time) {
  time = 0;
  // The first character must be a digit, so a sign or a leading blank is refused.
  if (!text || *text < '0' || *text > '9') return false;
  // Reading stops at the first other character, so "120x" gives 120, and also once the value has
  // reached 1000000000000, which bounds a long run of digits.
  for (; *text >= '0' && *text <= '9' && time < 1000000000000UL; ++text) time = time * 10 + (*text - '0');
  return true;
}

int mlc_range_bound(mlcobj *o, plist *list, const char *bound, const char *prop) {
  mlc_argbox *in = mlcobj_argbox(o);
  const std::string bksid = std::string(bound) + "_bksid", date = std::string(bound) + "_date",
                    sdate = std::string(bound) + "_sdate";
  std::string found;
  const char *param = nullptr;
  // The first parameter present decides alone: a wrong identifier fails here and does not fall
  // back to the date or sdate.
  if (const char *id = mlc_argbox_get(in, bksid.c_str())) {
    if (!mlc_find(bkplist, "BKSID", id)) return mlc_fail_value(o, bksid.c_str());
    found = id;
  } else {
    unsigned long time = 0;
    // param remembers which of the two time parameters was used, so that a failed search below is
    // reported on that one.
    if (const char *text = mlc_argbox_get(in, date.c_str())) {
      param = date.c_str();
      if (!read_seconds(text, time)) return mlc_fail_value(o, param);
    } else if (const char *day = mlc_argbox_get(in, sdate.c_str())) {
      param = sdate.c_str();
      const time_t t = unnlstime(day);
      if (t <= 0) return mlc_fail_value(o, param);
      time = static_cast<unsigned long>(t);
    } else {
      // Nothing given for this bound: the list stays untouched and the caller can tell this from a
      // bound that was set.
      return 0;
    }
    if (fromdate_tobksid(bkplist, "DATE", time, found) < 0 || !mlc_find(bkplist, "BKSID", found.c_str()))
      return mlc_fail_value(o, param);
  }
  if (!xlmodprop(list, prop, found.c_str())) return mlc_fail_call(o);
  return 1;
}
