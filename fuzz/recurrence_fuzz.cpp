// label: guikit
// links: guikit
// Parses the input after a three-byte head as a recurrence rule and, when it is
// accepted, iterates it in UTC from a start, a later time and an exception day
// that the head picks: the occurrences must
// rise strictly, stay within the bounds and the count, and an iterator placed at
// a later time must give the same occurrences from that time on. The iteration
// is bounded: a rule whose day never comes must end, not search for ever.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "guikit/recurrence.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "recurrence_fuzz", what); }

constexpr int MAX_FROM_START = 200;
constexpr int MAX_FROM_LATER = 50;
constexpr time_t START = 1704067200;  // 2024-01-01 00:00 UTC

std::vector<time_t> run(const recur_rule &rule, time_t from, time_t to, int n) {
  std::vector<time_t> out;
  recur_itr *itr = cal_new_itr(&rule, from, to);
  check(itr != nullptr, "no iterator");
  for (int i = 0; i < n; ++i) {
    time_t t = cal_itr_next(itr);
    if (t == -1) {
      check(cal_itr_next(itr) == -1, "an ended iterator goes on");
      out.push_back(-1);
      break;
    }
    out.push_back(t);
  }
  cal_free_itr(itr);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
  }();
  (void)ready;
  if (size < 3) return 0;
  const time_t start = START + data[0] * 3600L * 7;
  const time_t later = start + data[1] * 86400L * 3 + data[0] * 60L;
  const int exception_day = data[2];  // days after the start, 0 for none
  std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
  text = text.c_str();

  recur_rule rule;
  if (!cal_parse_rule(&rule, text.c_str())) return 0;
  check(rule.kind >= 0 && rule.kind <= 8, "kind out of range");
  check(rule.interval > 0, "interval not positive");
  check(rule.count >= 0, "negative count");
  rule.start = start;
  if (exception_day) {
    plist *list = newlist();
    const char *day = cal_time_to_datestr(start + exception_day * 86400L);
    xputprop(xaddelem(list), "NAME", pool_copy(day, 8));
    check(cal_load_exception(&rule, list) == -1 && rule.exc_count == 1, "exception not loaded");
    freelist(list);
  }
  const time_t upper = data[1] & 1 ? 0 : start + 400LL * 366 * 86400;
  const time_t bound = upper ? upper : CAL_NO_LIMIT;

  std::vector<time_t> all = run(rule, start, upper, MAX_FROM_START);
  int found = 0;
  for (size_t i = 0; i < all.size() && all[i] != -1; ++i) {
    check(all[i] >= start && all[i] <= bound, "occurrence outside the bounds");
    check(i == 0 || all[i] > all[i - 1], "occurrences do not rise");
    ++found;
  }
  check(rule.count == 0 || found <= rule.count, "more occurrences than the count");

  // An empty weekday list repeats the weekday the iterator starts from, which
  // differs between the two iterators.
  if (!(rule.kind == CAL_WEEKLY && rule.day_data == 0)) {
    std::vector<time_t> from_later = run(rule, later, upper, MAX_FROM_LATER);
    size_t i = 0;
    while (i < all.size() && all[i] != -1 && all[i] < later) ++i;
    for (size_t j = 0; i < all.size() && j < from_later.size(); ++i, ++j)
      check(all[i] == from_later[j], "an iterator placed later disagrees");
  }
  if (rule.exc_dates) xmfree(rule.exc_dates);
  return 0;
}
