// okuc's running-job commands end to end against the stand-in, with running jobs
// seeded in its state: listings, states through the exit status, waiting, acting.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Laid out like SHORT_MSG up to the opening apostrophe, so its tape name starts at offset 58 too.
// Job a carries it as the second message, after "first", and -status has to take the name from
// this one: tpname=MONDAY01.
const char TAPE_MSG[] = "2026/12/12 10:00:00 I12010360 OKUBKP: Please insert tape 'MONDAY01' in drive1";
// 58 characters: a restore's tape name would begin after them.
const char SHORT_MSG[] = "1999/07/02 15:59:34 I12010360 OKUBKP: Please insert tape '";

// Four running jobs that differ in what the commands select by. KIND splits them: BKP (a, b) is
// seen by -backup, RST and VRF (c, d) by -restore. ASK steers the exit status of -status: 231 with
// a tape name in the message gives 1, 200 gives 3. Job b asks nothing, which makes it the one to
// wait for.
class RunningJobs : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // Assigned after the base SetUp, so it replaces whatever that left here. STEPS matters to the
    // waiting case: b's 2 lets two state requests return 0 and the third 2, while the 100 of the
    // others keeps them running through the few requests a case sends. The expected request lines
    // repeat each TCPPORT, so the two change together.
    inventory = {
        {"drives", items({{{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}})},
        {"jobs", items({{{"JOBID", "a"}, {"KIND", "BKP"}, {"TCPPORT", "20010"}, {"TAG", "nightly"}, {"COMMENT", "c1"},
                         {"STEPS", "100"}, {"STEP", "0"}, {"ASK", "231"}, {"ASK_DRIVE", "drive1"}, {"DRIVE", "drive1"}},
                        {{"JOBID", "b"}, {"KIND", "BKP"}, {"TCPPORT", "20011"}, {"STEPS", "2"}, {"STEP", "0"},
                         {"DRIVE", "drive1"}},
                        {{"JOBID", "c"}, {"KIND", "RST"}, {"TCPPORT", "20012"}, {"STEPS", "100"}, {"STEP", "0"},
                         {"ASK", "200"}, {"ASK_DRIVE", "drive1"}, {"DRIVE", "drive1"}},
                        {{"JOBID", "d"}, {"KIND", "VRF"}, {"TCPPORT", "20013"}, {"STEPS", "100"}, {"STEP", "0"},
                         {"ASK", "231"}, {"ASK_DRIVE", "drive1"}, {"DRIVE", "drive1"}}})},
        {"job.a.msgs", items({{{"DSP_MSG", "first"}}, {{"DSP_MSG", TAPE_MSG}}})},
        {"job.b.msgs", ""},
        {"job.c.msgs", ""},
        {"job.d.msgs", items({{{"DSP_MSG", SHORT_MSG}}})},
    };
  }
};

// A logged request: name, version, typed arguments (T: text, I: integer), then the result after
// the arrow. A bksid, rstid or tag is looked up in the list this request returns, so it comes
// before any request to a job.
const char ACTIVE[] = "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0";
// -connect wants exec or wait; when both are missing the message names exec, and nothing has been
// sent yet.
const std::string NEED_EXEC = "Error: Parameter needed <exec>\n" + std::string(HINT);

// The exit status tells the state: 1 for a wanted tape, 2 for no such running job, 3 for ASK 200,
// 22 for a refusal. A 2 comes from the active list alone, without a state request.
TEST_F(RunningJobs, RunningAndStatus) {
  // Fields in order: title, words, standard input (nullptr for none), exit status, output, error
  // output, requests. A tag wins over bksid: tag=nightly with bksid=b asks job a. Job c is
  // running, yet -backup reports 2 because it is a restore. With -validate the list is fetched but
  // the job is not asked, so a gives 0 instead of 1.
  const FamilyCase cases[] = {
      {"backups running: two groups, no restore", {"@PREF", "-backup", "-running"}, nullptr, 0,
       "<ITEM>\nbksid=a\ntag=nightly\ncomment=c1\n</ITEM>\n<ITEM>\nbksid=b\n</ITEM>\n", "", {ACTIVE}},
      {"backups running by tag", {"@PREF", "-backup", "-running", "-D", "tag=nightly"}, nullptr, 0, "bksid=a\n", "",
       {ACTIVE}},
      {"restores running: restores and verifications", {"@PREF", "-restore", "-running"}, nullptr, 0,
       "<ITEM>\nrstid=c\n</ITEM>\n<ITEM>\nrstid=d\n</ITEM>\n", "", {ACTIVE}},
      {"status of a tape request", {"@PREF", "-backup", "-status", "-D", "bksid=a"}, nullptr, 1,
       "drvname=drive1\ntpname=MONDAY01\n", "", {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"a\" I:20010 I:0 -> 0"}},
      {"status by tag", {"@PREF", "-backup", "-status", "-D", "tag=nightly", "bksid=b"}, nullptr, 1,
       "drvname=drive1\ntpname=MONDAY01\n", "", {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"a\" I:20010 I:0 -> 0"}},
      {"status of a job not running", {"@PREF", "-backup", "-status", "-D", "bksid=ff"}, nullptr, 2, "", "", {ACTIVE}},
      {"status of a restore is not a backup's", {"@PREF", "-backup", "-status", "-D", "bksid=c"}, nullptr, 2, "", "",
       {ACTIVE}},
      {"status without identifier", {"@PREF", "-backup", "-status"}, nullptr, 22, "",
       "Error: Parameter needed <bksid>\n" + std::string(HINT), {ACTIVE}},
      {"restore asking 200", {"@PREF", "-restore", "-status", "-D", "rstid=c"}, nullptr, 3, "tpname=drive1\n", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"c\" I:20012 I:0 -> 0"}},
      {"restore's message of 58 characters", {"@PREF", "-restore", "-status", "-D", "rstid=d"}, nullptr, 22, "", HINT,
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"d\" I:20013 I:0 -> 0"}},
      {"status, validate", {"@PREF", "-backup", "-status", "-validate", "-D", "bksid=a"}, nullptr, 0, "", "", {ACTIVE}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Checks come in a fixed order: exec or wait present, then the active list, then an identifier,
// then the exec word. So exec=FLY without bksid complains about bksid, and only with bksid=a about
// exec.
TEST_F(RunningJobs, Connect) {
  // An ended job is a plain 2 for ABORT but a bad bksid, 22, for SETTAPE, which has fetched the
  // drives by then. SETTAPE reads the job's state first because its answer repeats the question's
  // number: a's ASK 231 returns as I:231. With wait=YES next to exec=ABORT only the waiting
  // happens, and no abort request is expected.
  const FamilyCase cases[] = {
      {"neither wait nor exec", {"@PREF", "-backup", "-connect", "-D", "bksid=a"}, nullptr, 22, "", NEED_EXEC, {}},
      {"exec without bksid or tag", {"@PREF", "-backup", "-connect", "-D", "exec=FLY"}, nullptr, 22, "",
       "Error: Parameter needed <bksid>\n" + std::string(HINT), {ACTIVE}},
      {"unknown exec word", {"@PREF", "-backup", "-connect", "-D", "exec=FLY", "bksid=a"}, nullptr, 22, "",
       "Error: Bad value for <exec>\n" + std::string(HINT), {ACTIVE}},
      {"abort of an ended job", {"@PREF", "-backup", "-connect", "-D", "exec=ABORT", "bksid=ff"}, nullptr, 2, "", "",
       {ACTIVE}},
      {"settape for an ended job", {"@PREF", "-backup", "-connect", "-D", "exec=SETTAPE", "drvname=drive1", "bksid=ff"},
       nullptr, 22, "", "Error: Bad value for <bksid>\n" + std::string(HINT), {ACTIVE, "OKUTRANS DRV_LIST_ALL v2 -> 0"}},
      {"settape answers the drive's question",
       {"@PREF", "-backup", "-connect", "-D", "exec=SETTAPE", "drvname=drive1", "bksid=a"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS DRV_LIST_ALL v2 -> 0", "OKUTRANS OKUBKP_STAT v2 T:\"a\" I:20010 I:0 -> 0",
        "OKUTRANS OKUBKP_ANSWER v2 T:\"a\" I:20010 I:231 -> 0"}},
      {"setmode without mode", {"@PREF", "-backup", "-connect", "-D", "exec=SETMODE", "bksid=a"}, nullptr, 22, "",
       "Error: Parameter needed <mode>\n" + std::string(HINT), {ACTIVE}},
      {"backup abort", {"@PREF", "-backup", "-connect", "-D", "exec=ABORT", "bksid=a"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"a\" I:20010 I:0 -> 0", "OKUTRANS OKUBKP_ABORT v2 T:\"a\" I:20010 -> 0"}},
      {"wait NO: one state request", {"@PREF", "-backup", "-connect", "-D", "wait=NO", "bksid=b"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"b\" I:20011 I:0 -> 0"}},
      {"wait and exec: waits until the job ends",
       {"@PREF", "-backup", "-connect", "-D", "exec=ABORT", "wait=YES", "bksid=b"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"b\" I:20011 I:0 -> 0", "OKUTRANS OKUBKP_STAT v2 T:\"b\" I:20011 I:0 -> 0",
        "OKUTRANS OKUBKP_STAT v2 T:\"b\" I:20011 I:0 -> 2"}},
      {"wait with a bad word", {"@PREF", "-backup", "-connect", "-D", "wait=yes", "bksid=b"}, nullptr, 22, "",
       "Error: Bad value for <wait>\n" + std::string(HINT), {ACTIVE}},
      {"restore abort", {"@PREF", "-restore", "-connect", "-D", "exec=ABORT", "rstid=c"}, nullptr, 0, "", "",
       {ACTIVE, "OKUTRANS OKUBKP_STAT v2 T:\"c\" I:20012 I:0 -> 0", "OKUTRANS OKUBKP_ABORT v2 T:\"c\" I:20012 -> 0"}},
  };
  // The expected counts need a fresh state for each case: "wait NO" already spends one state
  // request on b, and the next case still expects 0, 0 and then 2 from it.
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(RunningJobs, TagWithoutPortAndARestoresApostrophe) {
  reseed();
  // Job a is listed with a tag but no TCPPORT. The tag is found, yet there is no port to reach the
  // job through, and that is reported as a bad tag.
  seed("active.list", items({{{"BKSID", "a"}, {"TAG", "t"}}}));
  // The last line of the script names the list seeded just above, so both names must stay equal.
  script("BKP_LIST_ACTIVE", "last\nint 0\nmsg scripted\nlist active.list\n");
  auto r = okuc({"@PREF", "-backup", "-status", "-D", "tag=t"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Error: Bad value for <tag>\n" + std::string(HINT));
  // The 59th character an apostrophe: the tape name is empty.
  reseed();
  // SHORT_MSG fills offsets 0 to 57, so the apostrophe lands at 58, where a restore's name begins,
  // and closes it at once. One character more than the bare SHORT_MSG turns status 22 into 1.
  seed("job.d.msgs", items({{{"DSP_MSG", std::string(SHORT_MSG) + "'rest"}}}));
  r = okuc({"@PREF", "-restore", "-status", "-D", "rstid=d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "drvname=drive1\ntpname=\n");
  // A backup's message without an apostrophe: an empty name; an opening one alone:
  // the name runs to the end.
  for (const auto &[text, out] : {std::pair<const char *, const char *>{"no quote", "tpname=\n"},
                                  {"insert 'LONG", "tpname=LONG\n"}}) {
    reseed();
    // Replaces both messages of a, TAPE_MSG included. A backup's name is found by its opening
    // apostrophe, not at offset 58: "insert 'LONG" is far shorter than that and still gives LONG.
    seed("job.a.msgs", items({{{"DSP_MSG", text}}}));
    r = okuc({"@PREF", "-backup", "-status", "-D", "bksid=a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("drvname=drive1\n") + out);
  }
}

// The keep-alive requests carry okuc's process id, which the test cannot know.
TEST_F(RunningJobs, SetMode) {
  for (const char *mode : {"STANDARD", "CONTINOUS"}) {
    // Needed on the second pass as well, since exactly three requests are expected from each run.
    reseed();
    auto r = okuc({"@PREF", "-backup", "-connect", "-D", "exec=SETMODE", std::string("mode=") + mode, "bksid=a"});
    EXPECT_EQ(r.status, 0);
    const auto lines = sent();
    // An assertion, because lines[2] is read below and would be out of range with fewer requests.
    // The first two are the active list and the state request.
    ASSERT_EQ(lines.size(), 3u);
    // The first letter tells the two modes apart: STANDARD stops the keep-alive, the other starts
    // it.
    const std::string want = std::string("OKUTRANS ") + (mode[0] == 'S' ? "OKUBKP_STOP_ALIVE" : "OKUBKP_KEEP_ALIVE") +
                             " v2 T:\"a\" I:20010 I:";
    // rfind with position 0 can only match at the start, so this is a prefix test: the request,
    // job and port are checked, the process id and the result after it are not.
    EXPECT_EQ(lines[2].rfind(want, 0), 0u) << lines[2];
  }
}

TEST_F(RunningJobs, UsageOfACommand) {
  auto r = okuc({"-usage", "-restore", "-running"});
  EXPECT_EQ(r.status, 0);
  // Compared byte for byte, including the blank before the first line break of the description.
  EXPECT_EQ(r.out,
            "okuc -restore -running [-D tag=<tag>]\n\n"
            "        Writes the running restores and verifications, one item group each \n"
            "        with rstid, tag and comment; with a tag, the rstid of the first \n"
            "        running one of that tag.\n");
}

}  // namespace
