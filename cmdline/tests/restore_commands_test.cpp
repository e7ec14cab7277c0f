// okuc's restore start and restore verify end to end against the stand-in: the
// restore list sent (path rewriting, trees, options, the backup range), the drive
// answering the job's questions, waiting for the job's end, and the checks.
#include "cmdline/tests/okuc_fixture.h"
#include "testsupport/objstream_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;
using standintest::item;

// Expected first in every start and verify, even where a later check refuses the command.
const char BACKUPS[] = "OKUTRANS BKP_LIST_ALL v2 -> 0";
// Expected only when drvname or drvid is given, and then before the job is started, so an unknown
// drive stops the command with no job made.
const char DRIVES[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";
// The first job of a fresh state: above every backup.
const char RSTID[] = "31";
// The question poll for job 31. After a start without wait it is expected only if a drive was
// named, as only then is there something to answer with.
const char STAT[] = "OKUTRANS OKUBKP_STAT v2 T:\"31\" I:20049 I:0 -> 0";

class RestoreCommands : public okuctest::OkucFamily {
 protected:
  // The backups run from newest to oldest, with dates 1000 apart, so that a date between two of
  // them shows which one a range picks. The highest identifier, 30, makes the first job 31.
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"drives", items({{{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}})},
        {"backups", items({{{"BKSID", "30"}, {"DATE", "3000"}},
                           {{"BKSID", "20"}, {"DATE", "2000"}},
                           {{"BKSID", "10"}, {"DATE", "1000"}}})},
        {"jobs", ""},
        {"jobscript", ""},
        {"counters", ""},
    };
  }
};

// The restore calls are logged under OKURST and v1, unlike the OKUTRANS v2 lines of the other
// requests.
std::string exec(const std::string &list) { return "OKURST OKURST_EXEC v1 L:" + list + " -> 0"; }

TEST_F(RestoreCommands, Start) {
  const std::string bad = "Error: Bad value for <";
  // Left without its closing brace on purpose: options and range bounds go between this and the
  // bar, then come the files.
  const std::string head = "{MAINPROP=\"FULLNAME\" AUTO_UPDATE=\"yes of course\"";
  const std::string out = std::string("rstid=") + RSTID + "\n";
  // Files are sent in reverse order, "host:" becomes "host!file:", and only the first double slash
  // of a path is folded: a/b//c//d gives a/b/c//d. A start_date of 1500 picks backup 10, dated
  // 1000, the latest one not after it. An end_bksid must be listed, so 31 is refused.
  const FamilyCase cases[] = {
      {"paths rewritten, the last first",
       {"@PREF", "-restore", "-start", "-D", "file=host:/home//user", "file=host!file:/a", "file=/a",
        "file=a/b//c//d"},
       nullptr, 0, out, "",
       {BACKUPS, exec(head + "|[FULLNAME=\"a/b/c//d\"] [FULLNAME=\"/a\"] [FULLNAME=\"host!file:/a\"] "
                             "[FULLNAME=\"host!file:/home/user\"]}")}},
      {"trees, options and a range; rstid whatever -F says",
       {"@PREF", "-restore", "-start", "-Ftpname", "-D", "file=b", "from=h://x", "to=/y", "rstopt=~RST_TIMES",
        "start_date=1500", "end_bksid=30"},
       nullptr, 0, out, "",
       {BACKUPS, exec(head + " s_trcsrc=\"h!file:/x\" s_trcdest=\"/y\" s_rstcr=\"4442\" START_BKID=\"10\" "
                             "END_BKID=\"30\"|[FULLNAME=\"b\"]}")}},
      {"from without to", {"@PREF", "-restore", "-start", "-D", "file=a", "from=/x"}, nullptr, 22, "",
       "Error: Parameter needed <to>\n" + std::string(HINT), {BACKUPS}},
      {"to without from", {"@PREF", "-restore", "-start", "-D", "file=a", "to=/x"}, nullptr, 22, "",
       "Error: Parameter needed <from>\n" + std::string(HINT), {BACKUPS}},
      {"an unknown option word", {"@PREF", "-restore", "-start", "-D", "file=a", "rstopt=RST_ALL"}, nullptr, 22, "",
       HINT, {BACKUPS}},
      {"an unlisted end with a listed start",
       {"@PREF", "-restore", "-start", "-D", "file=a", "start_bksid=10", "end_bksid=31"}, nullptr, 22, "",
       bad + "end_bksid>\n" + HINT, {BACKUPS}},
      {"a bad date text", {"@PREF", "-restore", "-start", "-D", "file=a", "end_sdate=2004/13/45x"}, nullptr, 22, "",
       bad + "end_sdate>\n" + HINT, {BACKUPS}},
      {"a bad wait word", {"@PREF", "-restore", "-start", "-D", "file=a", "wait=yes"}, nullptr, 22, "",
       bad + "wait>\n" + HINT, {BACKUPS}},
      {"an unknown drive", {"@PREF", "-restore", "-start", "-D", "file=a", "drvname=drive9"}, nullptr, 22, "",
       bad + "drvname>\n" + HINT, {BACKUPS, DRIVES}},
      {"no file", {"@PREF", "-restore", "-start", "-D", "from=/x", "to=/y"}, nullptr, 22, "",
       "Error: Parameter needed <file>\n" + std::string(HINT), {BACKUPS}},
      {"validate", {"@PREF", "-restore", "-start", "-validate", "-D", "file=a", "drvid=1"}, nullptr, 0, "", "",
       {BACKUPS, DRIVES}},
      {"a drive, no question at the first state",
       {"@PREF", "-restore", "-start", "-D", "file=a", "drvname=drive1"}, nullptr, 0, out, "",
       {BACKUPS, DRIVES, exec(head + "|[FULLNAME=\"a\"]}"), STAT}},
  };
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(RestoreCommands, ADriveAnswersTheJobsQuestion) {
  // The set-up already added an empty jobscript, so the inventory now holds two entries of that
  // name and the test relies on this later one taking effect.
  inventory.push_back({"jobscript", item({{"STEP", "ask"}, {"QUESTION", "231"}}) + item({{"STEP", "running"}})});
  // The first poll finds question 231, the answer carries the drive's identifier 1, and the second
  // poll finds the job running, which ends the exchange.
  check({"question 231 answered, then none",
         {"@PREF", "-restore", "-start", "-D", "file=a", "drvid=1"},
         nullptr,
         0,
         std::string("rstid=") + RSTID + "\n",
         "",
         {BACKUPS, DRIVES, exec("{MAINPROP=\"FULLNAME\" AUTO_UPDATE=\"yes of course\"|[FULLNAME=\"a\"]}"), STAT,
          "OKUTRANS OKUBKP_ANSWER v2 T:\"31\" I:20049 I:231 T:\"1\" -> 0", STAT}});
}

TEST_F(RestoreCommands, WaitingAndVerify) {
  reseed();
  auto r = okuc({"@PREF", "-restore", "-start", "-D", "file=a", "wait=YES"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With wait=YES no rstid is printed, unlike a start that returns at once.
  EXPECT_EQ(r.out, "");
  auto lines = sent();
  // This must be an ASSERT, since lines[2] and back() would read outside a shorter log. The number
  // of polls is not fixed, so only the third and last lines are compared.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0");
  EXPECT_EQ(lines.back(), "OKUTRANS OKUBKP_STAT v2 T:\"31\" I:20049 I:0 -> 2");
  EXPECT_EQ(tree.read("standin/jobs").find("ITEM"), std::string::npos);

  // Verify sends the path untouched, double slash included, where start would rewrite it. The
  // level is 2 when none is given. The identifier is 31 again although the waited restore came
  // before, so the check needs a fresh state.
  check({"verify: level 2, paths as given",
         {"@PREF", "-restore", "-verify", "-D", "file=host:/home//user", "start_date=1500"},
         nullptr,
         0,
         std::string("rstid=") + RSTID + "\n",
         "",
         {BACKUPS, "OKURST OKURST_EXEC_VERIFY v1 L:{MAINPROP=\"FULLNAME\" AUTO_UPDATE=\"yes of course\" "
                   "START_BKID=\"10\"|[FULLNAME=\"host:/home//user\"]} I:2 -> 0"}});
  check({"verify at level 5",
         {"@PREF", "-restore", "-verify", "-D", "file=/a", "verify_level=5"},
         nullptr,
         0,
         std::string("rstid=") + RSTID + "\n",
         "",
         {BACKUPS, "OKURST OKURST_EXEC_VERIFY v1 L:{MAINPROP=\"FULLNAME\" AUTO_UPDATE=\"yes of course\"|"
                   "[FULLNAME=\"/a\"]} I:5 -> 0"}});
}

}  // namespace
