// The start-backup screen without X: the start time's steps across months and
// years in a fixed time zone, the check of the zones into the request's list-level
// properties and its failures, the free parameters, the recent backups' rows and the
// flow counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "console/backup_restore/stbkp.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"

namespace {
// Puts the process in UTC for each test, so that the local-time conversions of day_of match the
// UTC seconds made by at() and no daylight change shifts an hour.
class StartBackup : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    setenv("TZ", "UTC", 1);
    // localtime_r need not reread TZ by itself; tzset applies the new value before the first
    // conversion.
    tzset();
  }
};

// Seconds for a UTC date: tm counts years from 1900 and months from 0, and timegm ignores the time
// zone. The default of noon keeps a date's hour visible when a step should change the day only.
std::int64_t at(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return static_cast<std::int64_t>(timegm(&t));
}

// Goes back through local time, so it undoes at() only while the fixture's UTC is in force.
std::string day_of(std::int64_t v) {
  const std::time_t t = static_cast<std::time_t>(v);
  std::tm local{};
  localtime_r(&t, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H", &local);
  return out;
}

// Month and year steps keep the day when the target month has it and otherwise fall back to that
// month's last day: 31 January goes to 28 February in 2023 and to 29 February in 2024. Steps are
// therefore not inverses: 29 February 2024 plus a year is 28 February 2025, and a year back from
// there is 28 February 2024.
TEST_F(StartBackup, StepButtonsMoveByTheirTable) {
  struct Case {
    const char *button;
    std::int64_t start;
    const char *expected;
  };
  const Case cases[] = {
      {"stbkp_bkpbu13", at(2023, 1, 31), "2023-02-28 12"},  // next month, short February
      {"stbkp_bkpbu13", at(2024, 1, 31), "2024-02-29 12"},
      {"stbkp_bkpbu13", at(2023, 1, 28), "2023-02-28 12"},
      {"stbkp_bkpbu13", at(2023, 1, 15), "2023-02-15 12"},
      {"stbkp_bkpbu14", at(2023, 3, 31), "2023-02-28 12"},  // previous month
      {"stbkp_bkpbu14", at(2024, 3, 31), "2024-02-29 12"},
      {"stbkp_bkpbu14", at(2024, 3, 10), "2024-02-10 12"},
      {"stbkp_bkpbu15", at(2024, 2, 29), "2025-02-28 12"},  // next year from a leap day
      {"stbkp_bkpbu16", at(2025, 2, 28), "2024-02-28 12"},  // back to the leap year's 28th
      {"stbkp_bkpbu15", at(2023, 3, 1), "2024-03-01 12"},
      {"stbkp_bkpbu16", at(2024, 3, 1), "2023-03-01 12"},
      {"stbkp_bkpbu7", at(2023, 5, 5), "2023-05-05 13"},
      {"stbkp_bkpbu8", at(2023, 5, 5), "2023-05-05 11"},
      {"stbkp_bkpbu11", at(2023, 12, 31), "2024-01-01 12"},
      {"stbkp_bkpbu12", at(2024, 1, 1), "2023-12-31 12"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(day_of(bkp_stepped_time(bkp_step_of(c.button), c.start)), c.expected) << c.button << " " << day_of(c.start);
  EXPECT_EQ(bkp_stepped_time(MINUTE_UP, at(2023, 5, 5)), at(2023, 5, 5) + 60);
  EXPECT_EQ(bkp_stepped_time(MINUTE_DOWN, at(2023, 5, 5)), at(2023, 5, 5) - 60);
  // A name outside the table and a null name both give STEP_NONE instead of a step.
  EXPECT_EQ(bkp_step_of("stbkp_bkpbu17"), STEP_NONE);
  EXPECT_EQ(bkp_step_of(nullptr), STEP_NONE);
}

// Two guards keep the stored time valid. A minus step larger than the time left does nothing: 3599
// is below an hour's 3600 and 59 below a minute's 60, so neither can turn negative. A time whose
// year lies outside 1990 to 2099 returns 0 and leaves startbkpstime as it was.
TEST_F(StartBackup, MinusStepsBelowTheirSizeDoNothingAndYearsOutOfRangeAreRefused) {
  startbkpstime = 3599;
  step_bkp_time(HOUR_DOWN);
  EXPECT_EQ(startbkpstime, 3599);
  startbkpstime = 59;
  step_bkp_time(MINUTE_DOWN);
  EXPECT_EQ(startbkpstime, 59);
  startbkpstime = at(2000, 1, 1);
  EXPECT_EQ(set_bkp_time(at(1989, 12, 31)), 0);
  EXPECT_EQ(startbkpstime, at(2000, 1, 1));
  EXPECT_EQ(set_bkp_time(at(2100, 1, 1)), 0);
  EXPECT_EQ(set_bkp_time(at(2099, 12, 31)), -1);
  EXPECT_EQ(startbkpstime, at(2099, 12, 31));
  // A day step from 1990's first day would leave the range: refused, kept.
  startbkpstime = at(1990, 1, 1, 0);
  step_bkp_time(DAY_DOWN);
  EXPECT_EQ(startbkpstime, at(1990, 1, 1, 0));
}

// The zones' texts of one check, by name.
std::map<std::string, std::string> zones;
// Gives null for an absent zone and for an empty one alike, so a test empties a zone to make it
// missing. The pointer looks into the map's own string and holds only until that zone changes.
const char *read_zone(const char *name) {
  auto it = zones.find(name);
  return it == zones.end() || it->second.empty() ? nullptr : it->second.c_str();
}

// Builds a list in the order of the values, each element with its id under the key and a NAME made
// from it, as "name a2" for "a2". The caller frees the list.
plist *ids(const char *key, std::initializer_list<const char *> values) {
  plist *l = newlist();
  for (const char *v : values) {
    plist_elem *e = xpielem(xlastelm(l), l);
    xmodprop(e, key, v);
    xmodprop(e, "NAME", (std::string("name ") + v).c_str());
  }
  return l;
}

// Owns the five lists of one check: the three lists of known ids, the free parameters and the
// request being built. The destructor frees them, also when an ASSERT leaves the test early.
struct Lists {
  plist *spk = ids("SKID", {"a1", "a2"});
  plist *pool = ids("PLID", {"7"});
  plist *dpk = ids("DKID", {"d1"});
  plist *adv = newlist();
  plist *out = newlist();
  ~Lists() {
    for (plist *l : {spk, pool, dpk, adv, out}) freelist(l);
  }
  int check(int *message, const char **key) {
    // Empties the list-level properties first, so that one object serves several checks and none
    // sees what the previous one wrote.
    razlprops(out);
    return verify_zone_values(read_zone, spk, pool, dpk, adv, out, message, key);
  }
};

// Flattens the properties in list order, so a comparison covers their order and the absence of
// others as well as their values. A null value prints as empty.
std::string props(plist *l) {
  std::string all;
  for (plist_prop *p = l->props; p; p = p->next) all += std::string(p->name) + "=" + (p->value ? p->value : "") + ";";
  return all;
}

// A full set of zones that passes the check; tests then alter single zones. The whole map is
// assigned, which also drops the changes of an earlier case.
void base_zones() {
  zones = {{"stbkp_bkpz1", "a2"},   {"stbkp_bkpz2", "7"},        {"stbkp_bkpz3", "d1"},
           {"stbkp_bkpz7", "NEW"},  {"stbkp_bkpz4", "TOTAL"},    {"stbkp_bkpz6", ""},
           {"stbkp_bkpz9", "3"},    {"stbkp_bkpz10", "W"},       {"stbkp_continuous", "0"},
           {"stbkp_flows", "2"},    {"stbkp_comment", "nightly"}, {"stbkp_tag", ""},
           {"stbkp_email", "1"}};
}

TEST_F(StartBackup, CheckBuildsListLevelPropertiesOnly) {
  Lists l;
  base_zones();
  int message = 0;
  const char *key = nullptr;
  ASSERT_EQ(l.check(&message, &key), -1);
  // The empty stbkp_tag and stbkp_continuous at "0" leave no property at all, and neither does the
  // empty date in stbkp_bkpz6, since the type is TOTAL.
  EXPECT_EQ(props(l.out), "SKID=a2;PLID=7;DKID=d1;NEW_TAPE=NEW;TYPE=TOTAL;RET_TIME=3;RET_TIME_UNIT=W;"
                          "NB_FLOWS=2;COMMENT=nightly;DO_EMAIL=1;");
  EXPECT_EQ(xnbrnodes(l.out), 0);
  zones["stbkp_bkpz4"] = "TOTAL_A";
  zones["stbkp_bkpz6"] = "1700000000";
  zones["stbkp_continuous"] = "1";
  ASSERT_EQ(l.check(&message, &key), -1);
  // TOTAL_A fixes the retention at 1 and A, whatever the zones say (here 3 and W), and still sends
  // no date although stbkp_bkpz6 now holds one.
  EXPECT_EQ(props(l.out), "SKID=a2;PLID=7;DKID=d1;NEW_TAPE=NEW;TYPE=TOTAL_A;RET_TIME=1;RET_TIME_UNIT=A;"
                          "KEEP_ALIVE=1;NB_FLOWS=2;COMMENT=nightly;DO_EMAIL=1;");
  zones["stbkp_bkpz4"] = "INCREMENTAL";
  ASSERT_EQ(l.check(&message, &key), -1);
  // INCREMENTAL alone sends the date, as INC_D right after TYPE, and the retention comes from the
  // zones again.
  EXPECT_NE(props(l.out).find("TYPE=INCREMENTAL;INC_D=1700000000;RET_TIME=3;"), std::string::npos);
  zones["stbkp_bkpz4"] = "incremental";  // whole words, case-sensitive
  ASSERT_EQ(l.check(&message, &key), -1);
  EXPECT_EQ(props(l.out).find("INC_D"), std::string::npos);
}

// Each row breaks one zone of a passing set. Rows with -1 and a null key are refusals that have no
// message of their own; message starts at 0 and key at "x" to prove that the check overwrites
// both.
TEST_F(StartBackup, CheckFailuresNameTheirMessageAndKey) {
  struct Case {
    const char *zone;
    const char *value;
    int message;
    const char *key;
  };
  const Case cases[] = {
      {"stbkp_bkpz1", "zz", 31, "SBK_UNK_SPK"},   {"stbkp_bkpz2", "1", 32, "SBK_UNK_POOL"},
      {"stbkp_bkpz3", "", 33, "SBK_UNK_DEVPACK"}, {"stbkp_bkpz7", "", -1, nullptr},
      {"stbkp_bkpz4", "", -1, nullptr},           {"stbkp_bkpz9", "", 35, "SBK_RET_TIME"},
      {"stbkp_bkpz10", "", 36, "SBK_RET_TIME_UNIT"},
  };
  Lists l;
  for (const Case &c : cases) {
    base_zones();
    zones[c.zone] = c.value;
    int message = 0;
    const char *key = "x";
    EXPECT_EQ(l.check(&message, &key), 0) << c.zone;
    EXPECT_EQ(message, c.message) << c.zone;
    EXPECT_STREQ(key, c.key) << c.zone;
  }
  base_zones();
  // The base set leaves the date in stbkp_bkpz6 empty, which only this type needs.
  zones["stbkp_bkpz4"] = "INCREMENTAL";
  int message = 0;
  const char *key = nullptr;
  EXPECT_EQ(l.check(&message, &key), 0);
  EXPECT_EQ(message, 34);
  EXPECT_STREQ(key, "SBK_UNK_INC");
  // An id is known only with a NAME.
  base_zones();
  xremprop(xlefind(l.spk, "a2", "SKID"), "NAME");
  EXPECT_EQ(l.check(&message, &key), 0);
  EXPECT_EQ(message, 31);
}

// An empty name or a null value is refused with 0. A name added again replaces its element, so
// three additions leave two.
TEST_F(StartBackup, FreeParametersAreSentByNameAndReplacedWhenAddedAgain) {
  Lists l;
  EXPECT_EQ(add_adv_param(l.adv, "", "x"), 0);
  EXPECT_EQ(add_adv_param(l.adv, "x", nullptr), 0);
  ASSERT_EQ(add_adv_param(l.adv, "speed", "10"), -1);
  ASSERT_EQ(add_adv_param(l.adv, "mode", "fast"), -1);
  ASSERT_EQ(add_adv_param(l.adv, "speed", "20"), -1);
  EXPECT_EQ(xnbrnodes(l.adv), 2);
  // NAME holds the name and value joined by a tab. The replaced "speed" now stands after "mode",
  // and the request below follows that order.
  EXPECT_STREQ(*xgetprop(l.adv->elems->next, "NAME"), "speed\t20");
  base_zones();
  int message = 0;
  const char *key = nullptr;
  ASSERT_EQ(l.check(&message, &key), -1);
  const std::string all = props(l.out);
  EXPECT_NE(all.find("DO_EMAIL=1;adv_param_mode=fast;adv_param_speed=20;"), std::string::npos) << all;
}

// Three elements come in and two rows go out, because the one without DATE is skipped. DATE
// becomes the readable text with the savepack's name, or "Unknown" without one, while UDATE keeps
// the raw seconds.
TEST_F(StartBackup, RecentBackupsAndFlowCounts) {
  plist *answer = newlist();
  plist_elem *e = xpielem(nullptr, answer);
  xmodprop(e, "DATE", "1700000000");
  xmodprop(e, "SK_NAME", "home");
  xmodprop(xpielem(xlastelm(answer), answer), "SK_NAME", "skipped without a date");
  xmodprop(xpielem(xlastelm(answer), answer), "DATE", "86400");
  plist *rows = newlist();
  treat_bkp_list(rows, answer);
  ASSERT_EQ(xnbrnodes(rows), 2);
  const std::string first = *xgetprop(rows->elems, "DATE");
  // 1700000000 is 14 November 2023, 22:13:20 UTC. Only the end of the text is matched, which
  // leaves the form of the day and month open.
  EXPECT_NE(first.find(", 2023 22:13 (home)"), std::string::npos) << first;
  EXPECT_STREQ(*xgetprop(rows->elems, "UDATE"), "1700000000");
  const std::string second = *xgetprop(rows->elems->next, "DATE");
  EXPECT_NE(second.find("02, 1970 00:00 (Unknown)"), std::string::npos) << second;
  // A null answer empties the rows of the previous one.
  treat_bkp_list(rows, nullptr);
  EXPECT_EQ(xnbrnodes(rows), 0);
  build_flows_list(rows);
  // The choices run from 0 to 200 with both ends included, hence 201.
  EXPECT_EQ(xnbrnodes(rows), 201);
  EXPECT_STREQ(*xgetprop(rows->elems, "NAME"), "0");
  EXPECT_STREQ(*xgetprop(xlastelm(rows), "UNAME"), "200");
  EXPECT_STREQ(*xlgetprop(rows, "NOSORT"), "1");
  freelist(rows);
  freelist(answer);
}
}  // namespace
