// okuc's tape duplication commands end to end against the stand-in: the description
// sent on the duplication service, following a duplication to its end, its state
// through the exit status, the running ones, aborting one, the deprecated start.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// A start fetches drives, tapes and libraries in that order, before it looks at its parameters.
const char TAPES[] = "OKUTRANS TP_LIST_ALL v2 I:0 -> 0";
const char DRIVES[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";
const char LIBRARIES[] = "OKUTRANS LIB_LIST_ALL v2 -> 0";
// This list holds running backups as well as duplications, so okuc has to pick out the
// duplications itself.
const char ACTIVE[] = "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0";

using okuctest::needed;
using okuctest::bad_value;

// The ports follow the identifiers: 20000 plus the hexadecimal number, so c is 20012 and 1a is
// 20026. Job c is a backup and must not be found as a duplication. Job 1a has enough steps to stay
// running through a case, while 1b ends after two polls, which lets a wait finish.
class Duplications : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"tapes", items({{{"TPID", "a1"}, {"NAME", "MONDAY"}}, {{"NAME", "NOID"}}})},
        {"drives", items({{{"DRVID", "d1"}, {"NAME", "drive1"}}, {{"DRVID", "d2"}, {"NAME", "drive2"}}})},
        {"libraries", items({{{"LIBID", "1f"}, {"NAME", "lib1"}}})},
        {"jobs", items({{{"JOBID", "c"}, {"KIND", "BKP"}, {"BKSID", "c"}, {"TCPPORT", "20012"}, {"STEPS", "100"},
                         {"STEP", "0"}},
                        {{"JOBID", "1a"}, {"KIND", "DUP"}, {"DUPID", "1a"}, {"TCPPORT", "20026"}, {"STEPS", "100"},
                         {"STEP", "0"}},
                        {{"JOBID", "1b"}, {"KIND", "DUP"}, {"DUPID", "1b"}, {"TCPPORT", "20027"}, {"STEPS", "2"},
                         {"STEP", "0"}}})},
        {"job.c.msgs", ""},
        {"job.1a.msgs", ""},
        {"job.1b.msgs", ""},
    };
  }
};

// Names are looked up in the lists, but identifiers are passed on unchecked: 77 and x match
// nothing seeded and are still sent. A missing source tape is reported before a missing source
// drive.
TEST_F(Duplications, Start) {
  const std::vector<std::string> lists = {DRIVES, TAPES, LIBRARIES};
  // Works on a copy, so lists itself stays usable as the expectation of the cases that stop before
  // the start.
  auto with_lists = [&](std::vector<std::string> more) {
    std::vector<std::string> all = lists;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The order of the two successful starts matters. New identifiers count on from the last seeded
  // job, 1b, so the first start gets 1c and the second 1d; another successful case put before them
  // would shift both. dst_slot and force go out as written, but wait is checked and must be in
  // capitals.
  const FamilyCase cases[] = {
      {"an unknown source tape", {"@PREF", "-tapeduplication", "-start", "-D", "src_tape_name=SUNDAY"}, nullptr, 22,
       "", bad_value("src_tape_name"), lists},
      {"a listed tape without TPID", {"@PREF", "-tapeduplication", "-start", "-D", "src_tape_name=NOID"}, nullptr, 22,
       "", bad_value("src_tape_name"), lists},
      {"no source tape", {"@PREF", "-tapeduplication", "-start", "-D", "src_drvid=d1"}, nullptr, 22, "",
       needed("src_tape_name"), lists},
      {"no source drive", {"@PREF", "-tapeduplication", "-start", "-D", "src_tpid=a1"}, nullptr, 22, "",
       needed("src_drv_name"), lists},
      {"an unknown destination drive",
       {"@PREF", "-tapeduplication", "-start", "-D", "src_tpid=a1", "src_drvid=d1", "dst_drv_name=drive9"}, nullptr,
       22, "", bad_value("dst_drv_name"), lists},
      {"an unknown library",
       {"@PREF", "-tapeduplication", "-start", "-D", "src_tpid=a1", "src_drvid=d1", "dst_drvid=d2",
        "dst_lib_name=lib9"},
       nullptr, 22, "", bad_value("dst_lib_name"), lists},
      {"wait in lower case",
       {"@PREF", "-tapeduplication", "-start", "-D", "src_tpid=a1", "src_drvid=d1", "dst_drvid=d2", "wait=yes"},
       nullptr, 22, "", bad_value("wait"), lists},
      {"identifiers alone, unchecked, -F fields ignored",
       {"@PREF", "-tapeduplication", "-start", "-Fname", "-Fdupid", "-D", "src_tpid=77", "src_drvid=x",
        "dst_drvid=d2"},
       nullptr, 0, "dupid=1c\n", "",
       with_lists({"OKUDUP DUP_DUPLICATE v3 L:{SRC_TPID=\"77\" SRC_DRVID=\"x\" DST_DRVID=\"d2\"|} -> 0"})},
      {"names, library, slot and force, wait NO",
       {"@PREF", "-tapeduplication", "-start", "-D", "src_tape_name=MONDAY", "src_drv_name=drive1",
        "dst_drv_name=drive2", "dst_lib_name=lib1", "dst_slot=07", "force=maybe", "wait=NO"},
       nullptr, 0, "dupid=1d\n", "",
       with_lists({"OKUDUP DUP_DUPLICATE v3 L:{DST_SLOT=\"07\" FORCE=\"maybe\" SRC_TPID=\"a1\" SRC_DRVID=\"d1\" "
                   "DST_DRVID=\"d2\" DST_LIBID=\"1f\"|} -> 0"})},
      {"validate sends nothing",
       {"@PREF", "-tapeduplication", "-start", "-validate", "-D", "src_tpid=a1", "src_drvid=d1", "dst_drvid=d2"},
       nullptr, 0, "", "", lists},
  };
  for (const FamilyCase &c : cases) check(c);
}

// With wait=YES the command stays until the duplication is over and prints nothing, not even the
// identifier that a start without waiting prints.
TEST_F(Duplications, StartAndWaitUntilTheEnd) {
  // The test calls okuc directly and reads the log itself, so it also has to seed the server
  // itself.
  reseed();
  auto r = okuc({"@PREF", "-tapeduplication", "-start", "-D", "src_tpid=a1", "src_drvid=d1", "dst_drvid=d2",
                 "wait=YES"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = sent();
  // Five fixed requests and at least one poll must be there. This has to be an ASSERT, because the
  // range taken next would run past the end of a shorter log.
  ASSERT_GE(lines.size(), 6u) << ::testing::PrintToString(lines);
  // The start goes to the duplication service, the rest to the general one. The list of running
  // jobs is asked for after the start, and the polls then carry the new job's port: 1c is 28, so
  // 20028.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{
                DRIVES, TAPES, LIBRARIES,
                "OKUDUP DUP_DUPLICATE v3 L:{SRC_TPID=\"a1\" SRC_DRVID=\"d1\" DST_DRVID=\"d2\"|} -> 0", ACTIVE}));
  // Polled until the job's end answers 2; every poll names the new job and its port.
  for (size_t i = 5; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, lines[i].size() - 1), "OKUTRANS OKUBKP_STAT v2 T:\"1c\" I:20028 I:0 -> ") << i;
  // The loop cut off the last character, the answer, before comparing; the final answer is checked
  // here, and 2 means the job has ended.
  EXPECT_EQ(lines.back().back(), '2');
  // Five requests before the polling and four polls.
  EXPECT_EQ(lines.size(), 9u);
  // The ended duplication has left the running jobs.
  EXPECT_EQ(tree.read("standin/jobs").find("\"1c\""), std::string::npos);
}

// For -status the exit status is the result: 0 for a running duplication, 1 for one that is not
// running, and 22 for a wrong call. Identifiers are compared as text, so 0x1a does not find 1a,
// and the backup c counts as not running.
TEST_F(Duplications, StatusRunningConnect) {
  // An abort first asks for the job's state and then sends OKUBKP_ABORT to the same port. If
  // wait=YES is given too, waiting wins and no abort is sent. A duplication that is not running
  // gives status 1 for an abort but a bad dupid for a wait. A connect with neither wait nor exec
  // fails before a request is made, unlike a wrong word in one of them, which is noticed after the
  // list.
  const FamilyCase cases[] = {
      {"status of one not running", {"@PREF", "-tapeduplication", "-status", "-D", "dupid=2c"}, nullptr, 1, "", "",
       {ACTIVE}},
      {"status of a backup's identifier", {"@PREF", "-tapeduplication", "-status", "-D", "dupid=c"}, nullptr, 1, "", "",
       {ACTIVE}},
      {"status with a 0x prefix", {"@PREF", "-tapeduplication", "-status", "-D", "dupid=0x1a"}, nullptr, 1, "", "",
       {ACTIVE}},
      {"status of a running one", {"@PREF", "-tapeduplication", "-status", "-D", "dupid=1a"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"1a\" I:20026 I:0 -> 0"}},
      {"status under validate", {"@PREF", "-tapeduplication", "-status", "-validate", "-D", "dupid=1a"}, nullptr, 0,
       "", "", {ACTIVE}},
      {"status without dupid", {"@PREF", "-tapeduplication", "-status"}, nullptr, 22, "", needed("dupid"), {ACTIVE}},
      {"running: two", {"@PREF", "-tapeduplication", "-running"}, nullptr, 0,
       "<ITEM>\ndupid=1a\n</ITEM>\n<ITEM>\ndupid=1b\n</ITEM>\n", "", {ACTIVE}},
      {"connect without wait or exec", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=1a"}, nullptr, 22, "",
       needed("exec"), {}},
      {"exec in lower case", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=1a", "exec=abort"}, nullptr, 22,
       "", bad_value("exec"), {ACTIVE}},
      {"abort of one not running", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=2c", "exec=ABORT"}, nullptr,
       1, "", "", {ACTIVE}},
      {"abort", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=1a", "exec=ABORT"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"1a\" I:20026 I:0 -> 0", "OKUTRANS OKUBKP_ABORT v2 T:\"1a\" I:20026 -> 0"}},
      {"wait for one not running", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=2c", "wait=YES"}, nullptr,
       22, "", bad_value("dupid"), {ACTIVE}},
      {"wait in lower case", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=1a", "wait=yes"}, nullptr, 22, "",
       bad_value("wait"), {ACTIVE}},
      {"wait NO asks once", {"@PREF", "-tapeduplication", "-connect", "-D", "dupid=1a", "wait=NO"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"1a\" I:20026 I:0 -> 0"}},
      {"wait YES until the end",
       {"@PREF", "-tapeduplication", "-connect", "-D", "wait=YES", "exec=ABORT", "dupid=1b"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"1b\" I:20027 I:0 -> 0", "OKUTRANS OKUBKP_STAT v2 T:\"1b\" I:20027 I:0 -> 0",
        "OKUTRANS OKUBKP_STAT v2 T:\"1b\" I:20027 I:0 -> 2"}},
      {"the deprecated start", {"@PREF", "-duplication", "-start", "-D", "src_tpid=a1"}, nullptr, 22, "", HINT, {}},
      {"the deprecated start's comment", {"@PREF", "-duplication", "-start", "-moreinfo"}, nullptr, 22, "",
       "Exiting with error value: [20]\nokuc : This function is deprecated; see: okuc -usage -tapeduplication\n", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// An empty list and a refused list must stay distinct: the first is a success with no output, the
// second an error.
TEST_F(Duplications, NoneRunningAndTheListRefused) {
  // The added entry takes effect over the seeded jobs of the same name. It is removed again after
  // the check so that the loop works with the seeded jobs.
  inventory.push_back({"jobs", ""});
  check({"running: none", {"@PREF", "-tapeduplication", "-running"}, nullptr, 0, "", "", {ACTIVE}});
  inventory.pop_back();
  for (const char *action : {"-status", "-connect"}) {
    reseed();
    locked("BKP_LIST_ACTIVE", 1);
    // exec=ABORT is needed for -connect, which would otherwise stop at its missing parameter
    // before asking for the list.
    auto r = okuc({"@PREF", "-tapeduplication", action, "-moreinfo", "-D", "dupid=1a", "exec=ABORT"});
    EXPECT_EQ(r.status, 22) << action;
    // Only this part of the message is looked for, and it has to match what okuc prints letter for
    // letter.
    EXPECT_NE(r.err.find("Error retreiving list of running duplication"), std::string::npos) << r.err;
  }
  reseed();
  locked("BKP_LIST_ACTIVE", 1);
  auto r = okuc({"@PREF", "-tapeduplication", "-running", "-moreinfo"});
  EXPECT_EQ(r.status, 22);
  // -running fails with the same status but without the message that the other two actions give.
  EXPECT_EQ(r.err.find("Error retreiving"), std::string::npos) << r.err;
}

}  // namespace
