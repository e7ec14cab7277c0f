// okuc's backup commands end to end against the stand-in: the backups kept, the
// objects of okuc's own tree and their backups, and starting a backup (its
// description byte for byte in the request log, and waiting until its job
// ends).
#include "client/caltime.h"
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// 2003/07/02 15:59 and 2001/09/09 01:46 in UTC.
const char DATE_1C[] = "1057161540";
const char DATE_1B[] = "1000000000";

// The records below are chosen for the cases: one savepack has a name but no SKID, one backup has
// no DATE, and the pool identifiers skip 2. A change to them changes expected output in several
// tests of this group.
class Backups : public okuctest::OkucFamily {
 protected:
  // The base set-up runs first. The assignment then replaces the whole inventory, so a derived
  // fixture has to add its own lists after calling this method, or they are lost.
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"savepacks", items({{{"SKID", "1"}, {"NAME", "sk1"}}, {{"SKID", "2"}, {"NAME", "sk2"}}, {{"NAME", "noid"}}})},
        {"pools", items({{{"PLID", "1"}, {"NAME", "pool1"}}, {{"PLID", "3"}, {"NAME", "pool3"}}})},
        {"drivepacks", items({{{"DKID", "1"}, {"NAME", "pack1"}}})},
        {"drives", items({{{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}})},
        {"backups",
         items({{{"BKSID", "1c"}, {"DATE", DATE_1C}}, {{"BKSID", "1b"}, {"DATE", DATE_1B}}, {{"BKSID", "1a"}}})},
        {"jobs", ""},
    };
  }
};

// A line of the request log: the request's name and version, its arguments if it has some, and
// after the arrow the code it was answered with.
const char BKP_ALL[] = "OKUTRANS BKP_LIST_ALL v2 -> 0";
const std::string BAD_BKSID = "Error: Bad value for <bksid>\n" + std::string(HINT);

// A case gives its label, okuc's words, the exit status, the expected output and error text, and
// the requests expected in the log. The output order does not follow the words: "-Fsdate -Fbksid"
// still prints bksid first. Backup 1a has no DATE, so it adds no line to the date listing and
// prints its bksid alone when asked for by itself. With -validate the list is fetched when a bksid
// has to be looked up, and nothing is sent without one.
TEST_F(Backups, Done) {
  const FamilyCase cases[] = {
      {"every backup", {"@PREF", "-backup", "-done"}, nullptr, 0, "bksid=1c\nbksid=1b\nbksid=1a\n", "", {BKP_ALL}},
      {"dates in seconds and in UTC",
       {"@PREF", "-backup", "-done", "-Fdate", "-Fsdate"},
       nullptr,
       0,
       std::string("date=") + DATE_1C + "\nsdate=2003/07/02 15:59\ndate=" + DATE_1B + "\nsdate=2001/09/09 01:46\n",
       "",
       {BKP_ALL}},
      {"a field word of no field: the default",
       {"@PREF", "-backup", "-done", "-Fname"},
       nullptr,
       0,
       "bksid=1c\nbksid=1b\nbksid=1a\n",
       "",
       {BKP_ALL}},
      {"an unknown backup", {"@PREF", "-backup", "-done", "-D", "bksid=ff"}, nullptr, 22, "", BAD_BKSID, {BKP_ALL}},
      {"a backup in another spelling",
       {"@PREF", "-backup", "-done", "-D", "bksid=1B"},
       nullptr,
       22,
       "",
       BAD_BKSID,
       {BKP_ALL}},
      {"validate, a known backup",
       {"@PREF", "-backup", "-done", "-validate", "-D", "bksid=1b"},
       nullptr,
       0,
       "",
       "",
       {BKP_ALL}},
      {"validate, every backup", {"@PREF", "-backup", "-done", "-validate"}, nullptr, 0, "", "", {}},
      {"one backup",
       {"@PREF", "-backup", "-done", "-Fsdate", "-Fbksid", "-D", "bksid=1b"},
       nullptr,
       0,
       "bksid=1b\nsdate=2001/09/09 01:46\n",
       "",
       {BKP_ALL, "OKUTRANS BKP_LIST_ONE v2 T:\"1b\" -> 0"}},
      {"one backup without date",
       {"@PREF", "-backup", "-done", "-Fdate", "-Fbksid", "-D", "bksid=1a"},
       nullptr,
       0,
       "bksid=1a\n",
       "",
       {BKP_ALL, "OKUTRANS BKP_LIST_ONE v2 T:\"1a\" -> 0"}},
  };
  for (const FamilyCase &c : cases)
    check(c);
}

// A list that cannot be fetched ends with the same status 22 as a wrong bksid, but the error text
// is the hint alone, with no "Error:" line before it.
TEST_F(Backups, DoneWhenTheServerFails) {
  reseed();
  // The last argument is the code the request is refused with; AServerRefusalPrintsNothing uses
  // the same 5 and finds "-> 5" in the log.
  locked("BKP_LIST_ALL", 1, 5);
  auto r = okuc({"@PREF", "-backup", "-done"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, HINT);
}

// Usage is asked for without the "@PREF" word that the commands sent to the server carry here, and
// it ends with status 0.
TEST_F(Backups, UsageOfACommand) {
  auto r = okuc({"-usage", "-backup", "-status"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "okuc -backup -status -D bksid=<id> | tag=<tag>\n\n"
            "        Tells through the exit status how a running backup is: 0 running, 1 a \n"
            "        drive waits for a tape (drvname and tpname are written), 2 not running \n"
            "        or its state cannot be read.\n");
  r = okuc({"-usage", "-backup", "-done"});
  EXPECT_EQ(r.status, 0);
  // The comparison stops at the first line feed, so this checks the synopsis line and leaves the
  // text below it open.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "okuc -backup -done [-D bksid=<id>] [-Fbksid] [-Fdate] [-Fsdate]");
}

// The objects of okuc's tree live under a path of the local host's name, which
// only okuc's own request tells.
class BackupTags : public Backups {
 protected:
  // The host part is learned by running the command once and cutting it out of the logged request.
  // The navigation and object lists are added after that, because their paths contain it.
  void SetUp() override {
    Backups::SetUp();
    // A fatal assertion in the base set-up returns from that function alone, so it has to be asked
    // for here before okuc is run on a half-built fixture.
    if (HasFatalFailure()) return;
    reseed();
    // The result is dropped on purpose: no navigation list exists yet, and the request that the
    // run leaves in the log is what matters.
    okuc({"@PREF", "-backup", "-tag"});
    const std::vector<std::string> lines = sent();
    // Exactly one request must have been logged, because the lines below read the first element
    // and take it for the navigation request.
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "O3NAV OKUNAV_LIST v1 I:2 T:\"";
    const std::string tail = ":/okuc_obj/mlc\" -> 0";
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    ASSERT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    // The strict comparison asks for a host name of at least one character and keeps the unsigned
    // subtraction in the next statement from wrapping round.
    ASSERT_GT(lines[0].size(), head.size() + tail.size());
    // What stands between head and tail is the host: for a line made of head, "h" and tail, the
    // length left over is 1 and the host is "h".
    host = lines[0].substr(head.size(), lines[0].size() - head.size() - tail.size());
    // Head and length have been checked so far, the tail has not. Putting the line together again
    // proves that the cut fell in the right place.
    ASSERT_EQ(lines[0], head + host + tail);
    const std::string tree = host + "mlc/";
    // These two entries serve the first case of ObjectsAndTheirBackups, where "." is printed as a
    // tag and ".." is left out.
    inventory.emplace_back("nav", items({{{"PATH", host + ":/okuc_obj/mlc"}, {"NOM", "."}},
                                         {{"PATH", host + ":/okuc_obj/mlc"}, {"NOM", ".."}}}));
    // The name db1 occurs with two backups and db2 with one. The object list must still print each
    // name once, while the list of db1's backups gives 1c and then 1b.
    inventory.emplace_back("objects",
                           items({{{"FULLNAME", tree + "db1"}, {"BKSID", "1c"}, {"BKDATE", DATE_1C}},
                                  {{"FULLNAME", tree + "db2"}, {"BKSID", "1c"}, {"BKDATE", DATE_1C}},
                                  {{"FULLNAME", tree + "db1"}, {"BKSID", "1b"}, {"BKDATE", DATE_1B}},
                                  {{"FULLNAME", host + "other/db3"}, {"BKSID", "1b"}, {"BKDATE", DATE_1B}}}));
  }

  // Builds the expected navigation request. With host "h", an empty tag gives the path
  // "h:/okuc_obj/mlc" and the tag "db1" gives "h:/okuc_obj/mlc/db1".
  std::string list(const std::string &tag) {
    return "O3NAV OKUNAV_LIST v1 I:2 T:\"" + host + ":/okuc_obj/mlc" + (tag.empty() ? "" : "/" + tag) + "\" -> 0";
  }

  // Empty until SetUp has read it from the log; list() uses it, so expected requests can be built
  // in the test bodies but not earlier.
  std::string host;
};

const std::string BAD_TAG = "Error: Bad value for <tag>\n" + std::string(HINT);

// Without a tag the command lists objects, with one it lists that object's backups, and the fields
// that can be asked for differ between the two. A field that does not belong to the form used
// prints nothing and still ends with 0, and so does an object without backups. Under -validate no
// request is sent.
TEST_F(BackupTags, ObjectsAndTheirBackups) {
  const FamilyCase cases[] = {
      {"the objects: \".\" kept, \"..\" skipped",
       {"@PREF", "-backup", "-tag"},
       nullptr,
       0,
       "tag=.\ntag=db1\ntag=db2\n",
       "",
       {list("")}},
      {"the objects, other fields asked", {"@PREF", "-backup", "-tag", "-Fbksid"}, nullptr, 0, "", "", {list("")}},
      {"an object's backups: bksid by default",
       {"@PREF", "-backup", "-tag", "-D", "tag=db1"},
       nullptr,
       0,
       "bksid=1c\nbksid=1b\n",
       "",
       {list("db1")}},
      {"an object's backups with their dates",
       {"@PREF", "-backup", "-tag", "-Fsdate", "-Fbksid", "-D", "tag=db1"},
       nullptr,
       0,
       "bksid=1c\nsdate=2003/07/02 15:59\nbksid=1b\nsdate=2001/09/09 01:46\n",
       "",
       {list("db1")}},
      {"an object's backups, dates in seconds",
       {"@PREF", "-backup", "-tag", "-Fdate", "-D", "tag=db2"},
       nullptr,
       0,
       std::string("date=") + DATE_1C + "\n",
       "",
       {list("db2")}},
      {"TAG alone names no field of an object's backups",
       {"@PREF", "-backup", "-tag", "-FTAG", "-D", "tag=db1"},
       nullptr,
       0,
       "",
       "",
       {list("db1")}},
      {"an object never stored", {"@PREF", "-backup", "-tag", "-D", "tag=db9"}, nullptr, 0, "", "", {list("db9")}},
      {"validate", {"@PREF", "-backup", "-tag", "-validate", "-D", "tag=db1"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases)
    check(c);
}

// A tag is an object's name: nothing that could name another path is sent.
TEST_F(BackupTags, TagsThatAreNoObjectNameAreRefused) {
  // The values cover both path separators, the two directory names, blanks alone and at the end, a
  // tab and a wildcard. The expected request list is empty, so the refusal must come before
  // anything goes to the server.
  for (const char *tag : {"a/b", "..", ".", " ", "db1 ", "../mlc", "a:b", "x\ty", "*"}) {
    FamilyCase c{
        "refused tag", {"@PREF", "-backup", "-tag", "-D", std::string("tag=") + tag}, nullptr, 22, "", BAD_TAG, {}};
    // The cases share one label, so the trace is what tells which tag failed.
    SCOPED_TRACE(tag);
    check(c);
  }
}

const char SK_ALL[] = "OKUTRANS SK_LIST_ALL v2 -> 0";
const char PL_ALL[] = "OKUTRANS PL_LIST_ALL v2 -> 0";
const char DK_ALL[] = "OKUTRANS DK_LIST_ALL v2 -> 0";
// The order is part of the check: savepacks, pools, drive packs. RefusedParameters expects these
// three even when a parameter is missing, so the lists are fetched before the parameters are
// judged.
const std::vector<std::string> LISTS = {SK_ALL, PL_ALL, DK_ALL};

// The start request with the description list's properties as the log shows
// them.
std::string started(const std::string &props) { return "OKUBKP OKUBKP_EXEC v2 L:{" + props + "|} -> 0"; }
// Starts with a blank so that it can be appended directly to a string that ends with a property.
// The strings below are built from one another and have to stay in this order, since they are
// initialised from top to bottom.
const std::string DEFAULTS = " RET_TIME_UNIT=\"DAY\" RET_TIME=\"30\" NB_FLOWS=\"0\" DO_EMAIL=\"1\"";
const std::string BY_NAMES = "SKID=\"1\" PLID=\"1\" DKID=\"1\" NEW_TAPE=\"0\"";
// Stops after TYPE, because the reference property (INC_I, INC_D or INC_T) goes between TYPE and
// the defaults.
const std::string INCREMENTAL = BY_NAMES + " TYPE=\"INCREMENTAL\"";
const std::string TOTAL = BY_NAMES + " TYPE=\"TOTAL\"" + DEFAULTS;

// Puts the three list requests in front of the given ones, as they come first in the log of a
// start command.
std::vector<std::string> with_lists(std::vector<std::string> more) {
  std::vector<std::string> all = LISTS;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The extra words follow "-D" and its three names, so plain entries become further parameters.
// Options such as -validate or -Fsdate are also recognised at this place.
std::vector<std::string> words(std::vector<std::string> more) {
  std::vector<std::string> all = {"@PREF", "-backup", "-start", "-D", "skname=sk1", "plname=pool1", "dkname=pack1"};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The two kinds of refusal look alike with status 22 and differ in the text; under -moreinfo a bad
// value gives error 203 and a missing parameter 201.
std::string bad(const char *param) { return "Error: Bad value for <" + std::string(param) + ">\n" + HINT; }
std::string needed(const char *param) { return "Error: Parameter needed <" + std::string(param) + ">\n" + HINT; }

class BackupStart : public Backups {
 protected:
  // The list is appended after the base set-up, which assigns the inventory anew and would discard
  // an earlier entry.
  void SetUp() override {
    Backups::SetUp();
    // Every case's backup gets the same identifier, 1d, just above the backups
    // kept.
    inventory.emplace_back("counters", "");
  }
};

// Compares the whole description list, including the order of its properties. Of several
// references the backup identifier wins over the date, and the date over the tag.
TEST_F(BackupStart, TheDescriptionList) {
  // The reference date in local time, as okuc reads it.
  const std::string day = std::to_string(static_cast<long>(unnlstime("2003/07/02")));
  // Worked out at run time like the day above, so the expected values fit whatever time zone the
  // test runs in. Without a clock change in between, this one is 15 * 3600 + 59 * 60 = 57540
  // seconds later.
  const std::string minute = std::to_string(static_cast<long>(unnlstime("2003/07/02 15:59")));
  // Some properties appear only when set: email=NO leaves DO_EMAIL out instead of sending 0, and
  // KEEP_ALIVE comes with mode=CONTINOUS but not with STANDARD. An archive sends its own unit and
  // period, so a retunit and a retention that other types would have checked are not even refused.
  // For "12abc" the number 12 lies within 0 to 200, and the text goes out unchanged.
  const FamilyCase cases[] = {
      {"the defaults, objects by name", words({}), nullptr, 0, "bksid=1d\n", "", with_lists({started(TOTAL)})},
      {"every parameter, objects by identifier; bksid printed whatever -F asks",
       {"@PREF", "-backup", "-start", "-Fdate", "-D", "skid=2", "plid=3", "dkid=1", "type=TOTAL", "policy=NEW",
        "retunit=WEEK", "retention=12", "parallelism=200", "tag=nightly", "comment=c1", "mode=CONTINOUS", "email=NO",
        "wait=NO"},
       nullptr,
       0,
       "bksid=1d\n",
       "",
       with_lists({started("SKID=\"2\" PLID=\"3\" DKID=\"1\" NEW_TAPE=\"1\" "
                           "TYPE=\"TOTAL\" RET_TIME_UNIT=\"WEEK\" "
                           "RET_TIME=\"12\" NB_FLOWS=\"200\" TAG=\"nightly\" "
                           "COMMENT=\"c1\" KEEP_ALIVE=\"1\"")})},
      {"policy COMPLETE, mode STANDARD", words({"policy=COMPLETE", "mode=STANDARD", "email=YES"}), nullptr, 0,
       "bksid=1d\n", "", with_lists({started(TOTAL)})},
      {"incremental on a listed backup, the first reference taken",
       words({"type=INCREMENTAL", "based_on_tag=t", "based_on_date=2003/07/02", "based_on_bksid=1b"}), nullptr, 0,
       "bksid=1d\n", "", with_lists({BKP_ALL, started(INCREMENTAL + " INC_I=\"1b\"" + DEFAULTS)})},
      {"incremental on a date, before a tag", words({"type=INCREMENTAL", "based_on_tag=t", "based_on_date=2003/07/02"}),
       nullptr, 0, "bksid=1d\n", "", with_lists({started(INCREMENTAL + " INC_D=\"" + day + "\"" + DEFAULTS)})},
      {"incremental on a date and a time", words({"type=INCREMENTAL", "based_on_date=2003/07/02 15:59"}), nullptr, 0,
       "bksid=1d\n", "", with_lists({started(INCREMENTAL + " INC_D=\"" + minute + "\"" + DEFAULTS)})},
      {"incremental on a tag", words({"type=INCREMENTAL", "based_on_tag=nightly"}), nullptr, 0, "bksid=1d\n", "",
       with_lists({started(INCREMENTAL + " INC_T=\"nightly\"" + DEFAULTS)})},
      {"an archive ignores retunit and retention", words({"type=ARCHIVE", "retunit=FORTNIGHT", "retention=abc"}),
       nullptr, 0, "bksid=1d\n", "",
       with_lists({started(BY_NAMES + " TYPE=\"TOTAL_A\" RET_TIME_UNIT=\"A\" "
                                      "RET_TIME=\"1\" NB_FLOWS=\"0\" "
                                      "DO_EMAIL=\"1\"")})},
      {"a parallelism is its leading number, sent as written", words({"parallelism=12abc"}), nullptr, 0, "bksid=1d\n",
       "",
       with_lists({started(BY_NAMES + " TYPE=\"TOTAL\" RET_TIME_UNIT=\"DAY\" "
                                      "RET_TIME=\"30\" NB_FLOWS=\"12abc\" "
                                      "DO_EMAIL=\"1\"")})},
      {"validate: the lists only", words({"-validate"}), nullptr, 0, "", "", LISTS},
  };
  for (const FamilyCase &c : cases)
    check(c);
}

// No case may reach the start request. The backup list is fetched in addition only where
// based_on_bksid has to be looked up. Names and identifiers are compared as text, so "POOL1" does
// not find pool1 and "01" does not find 1. A missing object is reported under its name parameter,
// such as skname, and an incremental backup without a reference is reported as a missing type.
TEST_F(BackupStart, RefusedParameters) {
  const FamilyCase cases[] = {
      {"incremental without a reference", words({"type=INCREMENTAL"}), nullptr, 22, "", needed("type"), LISTS},
      {"incremental on an unknown backup", words({"type=INCREMENTAL", "based_on_bksid=ff"}), nullptr, 22, "",
       bad("based_on_bksid"), with_lists({BKP_ALL})},
      {"incremental on no date", words({"type=INCREMENTAL", "based_on_date=2003/13/45"}), nullptr, 22, "",
       bad("based_on_date"), LISTS},
      {"no savepack",
       {"@PREF", "-backup", "-start", "-D", "plname=pool1", "dkname=pack1"},
       nullptr,
       22,
       "",
       needed("skname"),
       LISTS},
      {"an unknown savepack identifier",
       {"@PREF", "-backup", "-start", "-D", "skid=9", "plid=1", "dkid=1"},
       nullptr,
       22,
       "",
       bad("skid"),
       LISTS},
      {"a savepack without identifier",
       {"@PREF", "-backup", "-start", "-D", "skname=noid", "plid=1", "dkid=1"},
       nullptr,
       22,
       "",
       bad("skname"),
       LISTS},
      {"no pool",
       {"@PREF", "-backup", "-start", "-D", "skname=sk1", "dkname=pack1"},
       nullptr,
       22,
       "",
       needed("plname"),
       LISTS},
      {"an unknown pool",
       {"@PREF", "-backup", "-start", "-D", "skname=sk1", "plname=POOL1", "dkid=1"},
       nullptr,
       22,
       "",
       bad("plname"),
       LISTS},
      {"an unknown pool identifier",
       {"@PREF", "-backup", "-start", "-D", "skname=sk1", "plid=2", "dkid=1"},
       nullptr,
       22,
       "",
       bad("plid"),
       LISTS},
      {"no drive pack",
       {"@PREF", "-backup", "-start", "-D", "skname=sk1", "plname=pool1"},
       nullptr,
       22,
       "",
       needed("dkname"),
       LISTS},
      {"an unknown drive pack identifier",
       {"@PREF", "-backup", "-start", "-D", "skid=1", "plid=1", "dkid=01"},
       nullptr,
       22,
       "",
       bad("dkid"),
       LISTS},
      {"a policy in lower case", words({"policy=new"}), nullptr, 22, "", bad("policy"), LISTS},
      {"an unknown type", words({"type=total"}), nullptr, 22, "", bad("type"), LISTS},
      {"an unknown retunit", words({"retunit=FORTNIGHT"}), nullptr, 22, "", bad("retunit"), LISTS},
      {"a parallelism of 201", words({"parallelism=201"}), nullptr, 22, "", bad("parallelism"), LISTS},
      {"a parallelism of -1", words({"parallelism=-1"}), nullptr, 22, "", bad("parallelism"), LISTS},
      {"a parallelism without number", words({"parallelism=many"}), nullptr, 22, "", bad("parallelism"), LISTS},
      {"an unknown wait word", words({"wait=yes"}), nullptr, 22, "", bad("wait"), LISTS},
      {"an unknown mode", words({"mode=FAST"}), nullptr, 22, "", bad("mode"), LISTS},
      {"an unknown email word", words({"email=no"}), nullptr, 22, "", bad("email"), LISTS},
  };
  for (const FamilyCase &c : cases)
    check(c);
}

TEST_F(BackupStart, AServerRefusalPrintsNothing) {
  reseed();
  locked("OKUBKP_EXEC", 1, 5);
  auto r = okuc(words({}));
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, HINT);
  // The refused start is in the log with its code 5, which shows that the parameters were accepted
  // and that the failure came from the server's answer.
  EXPECT_EQ(sent(), with_lists({"OKUBKP OKUBKP_EXEC v2 L:{" + TOTAL + "|} -> 5"}));
}

// The stand-in's job runs one step per state request and ends after three: the
// fourth request is refused, and the backup enters the list of backups kept.
TEST_F(BackupStart, WaitingFollowsTheJobUntilItEnds) {
  reseed();
  // The field option is there to show that it changes nothing: the start command prints the bksid
  // alone, with or without the wait.
  auto r = okuc(words({"wait=YES", "-Fsdate"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bksid=1d\n");
  EXPECT_EQ(r.err, "");
  // Left open after the arrow, so that the same text serves for the answers 0 and 2 below.
  const std::string stat = "OKUTRANS OKUBKP_STAT v2 T:\"1d\" I:20029 I:0 -> ";
  // The running backups are listed once to find the job. Then come three state requests answered 0
  // and a fourth answered 2, which ends the wait without making the command fail.
  EXPECT_EQ(sent(), with_lists({started(TOTAL), "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0", stat + "0", stat + "0",
                                stat + "0", stat + "2"}));
  // Empties the log alone. A reseed is avoided here, because the next command has to see the
  // backup that has just ended.
  seed("requests.log", "");
  r = okuc({"@PREF", "-backup", "-done"});
  EXPECT_EQ(r.status, 0);
  // The new backup stands at the head of the list, before the three of the inventory.
  EXPECT_EQ(r.out, "bksid=1d\nbksid=1c\nbksid=1b\nbksid=1a\n");
}

// With a tag, the wait follows the first running backup of that tag.
TEST_F(BackupStart, WaitingByTag) {
  reseed();
  auto r = okuc(words({"wait=YES", "tag=nightly"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bksid=1d\n");
  const std::string stat = "OKUTRANS OKUBKP_STAT v2 T:\"1d\" I:20029 I:0 -> ";
  // The properties are written out because TAG stands between NB_FLOWS and DO_EMAIL, so the string
  // of defaults cannot be appended in one piece.
  EXPECT_EQ(sent(),
            with_lists({started(BY_NAMES + " TYPE=\"TOTAL\" RET_TIME_UNIT=\"DAY\" RET_TIME=\"30\" "
                                           "NB_FLOWS=\"0\" TAG=\"nightly\" DO_EMAIL=\"1\""),
                        "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0", stat + "0", stat + "0", stat + "0", stat + "2"}));
}

// A job that has ended before it could be followed: the backup ran, but the command
// fails with error 200 and prints nothing; the connect step's own error is not shown.
TEST_F(BackupStart, AJobGoneBeforeTheWaitFails) {
  for (const bool more : {false, true}) {
    reseed();
    // The fault is tied to the start request: the start itself is still answered 0, but its job is
    // already gone when the running backups are listed.
    faults({pair("FAULT", "ENDJOB") + pair("NAME", "OKUBKP_EXEC")});
    std::vector<std::string> w = words({"wait=YES"});
    // Position 3 is just behind "@PREF", "-backup" and "-start", so the option is placed before
    // "-D".
    if (more) w.insert(w.begin() + 3, "-moreinfo");
    auto r = okuc(w);
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, more ? "Exiting with error value: [200]\n" : HINT);
    // The log ends with the list of running backups; no state request may follow, as there is no
    // job to ask about.
    EXPECT_EQ(sent(), with_lists({started(TOTAL), "OKUTRANS BKP_LIST_ACTIVE v2 I:5 -> 0"}));
  }
}

// Three names to a row, and each name that does not end a full row is padded to 17 characters. The
// 19th parameter, comment, is alone in its row and so keeps its trailing blanks.
const char START_TABLE[] =
    "\nParameters list :\n----------------\n"
    "  skname           skid             plname\n"
    "  plid             dkname           dkid\n"
    "  type             based_on_date    based_on_bksid\n"
    "  based_on_tag     policy           retention\n"
    "  retunit          wait             email\n"
    "  mode             parallelism      tag\n"
    "  comment          \n----------------\n";

// Under -moreinfo the help depends on the error: a missing parameter brings the table of all
// parameters, a bad value the description of that one parameter with its type and range. The first
// run needs no server, as it only prints the table.
TEST_F(BackupStart, GetinfoAndMoreinfo) {
  auto r = okuc({"-getinfo", "-backup", "-start"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, START_TABLE);
  reseed();
  r = okuc({"@PREF", "-backup", "-start", "-moreinfo", "-D", "plname=pool1"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Parameter needed <skname>\nExiting with error value: [201]\n" + std::string(START_TABLE));
  reseed();
  r = okuc({"@PREF", "-backup", "-start", "-moreinfo", "-D", "skid=1", "plid=1", "dkid=1", "parallelism=201"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: Bad value for <parallelism>\nExiting with error "
            "value: [203]\n\nParameter information:\n"
            "----------------------\nParameter : parallelism\nType      "
            ": integer\nMin.Value : 0\nMax.Value : 200\n"
            "Comment   : Need more help. Try #okuc -usage -backup "
            "-start\n----------------------\n");
}

}  // namespace
