// okuc's journal commands end to end against the stand-in's journal: the patterns
// and months sent, the lines cut to the chosen fields and written to standard output
// or the "-O" file; and the cutting of lines by itself.
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "cmdline/journal.h"
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Fields sit at fixed places: a leading letter, a date of 10 characters, a time of 8, a level
// letter with 8 digits, a session such as T17, then free text. The patterns expected below count
// these widths in dots, so a line with another width would no longer be selected.
const char L_TAPE[] = "A 2026/12/12 10:00:00 I12010360 T17 Tape MON01 mounted";
const char L_DRIVE[] = "A 2026/12/12 10:01:00 W12010361 D17 Drive drive1 slow";
const char L_RESTORE[] = "A 2026/12/12 10:02:00 E12010362 R26 Restore failed";
// Level K is shut out by the level class of each expected pattern, so this line must not turn up
// in any expected output, although its session T17 would fit the tape pattern.
const char L_HIDDEN[] = "A 2026/12/12 10:03:00 K12010363 T17 hidden";
// Session B42 belongs to backup 2a: the identifier is hexadecimal and the journal writes it in
// decimal, 0x2a = 42.
const char L_BACKUP[] = "A 2026/12/12 10:04:00 I12010364 B42 Backup 2a started";
const char L_FULL[] = "A 2026/12/12 10:05:00 W12010365 T18 Tape full";

// Local time, as in time_in, so that a seeded date and the month computed from it cannot differ by
// time zone. tm_mon counts from 0, hence the added 1.
int month_of(std::time_t t) {
  std::tm tm {};
  localtime_r(&t, &tm);
  return tm.tm_mon + 1;
}

// A time of the given month (1 to 12) years back, on the local clock.
std::time_t time_in(int month, int years_back) {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  tm.tm_year -= years_back;
  tm.tm_mon = month - 1;
  // Day 15 exists in every month. Keeping today's day could spill over: on 31 March, month 2 would
  // become 31 February, which mktime turns into a day in March.
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  // A negative value lets mktime find out whether daylight saving time applies on that date,
  // rather than reusing the setting of today.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The request line expected for a journal load: the month as a number, 0 for the current journal,
// then the pattern and the result 0.
std::string load(int month, const std::string &pattern) {
  return "OKUTRANS JRNL_LOAD_LOG v2 I:" + std::to_string(month) + " T:\"" + pattern + "\" -> 0";
}

// Seeds one journal and three backups whose dates drive the month choice of -jbackup. The same
// journal lines come back whichever month is asked for, so a wrong month shows in the request and
// not in the output.
class JournalCommands : public okuctest::OkucFamily {
 protected:
  // Set once per test, so the seeded backup dates and the expected requests speak of the same
  // months.
  int now_month = 0, other_month = 0;
  void SetUp() override {
    OkucFamily::SetUp();
    now_month = month_of(std::time(nullptr));
    // The following month, with December wrapping round: 12 % 12 + 1 = 1. It can never equal
    // now_month.
    other_month = now_month % 12 + 1;
    inventory = {
        {"journal", items({{{"NAME", L_TAPE}}, {{"NAME", L_DRIVE}}, {{"NAME", L_RESTORE}}, {{"NAME", L_HIDDEN}},
                           {{"NAME", L_BACKUP}}, {{"NAME", L_FULL}}})},
        {"backups", items({{{"BKSID", "2a"}, {"DATE", std::to_string(time_in(now_month, 3))}},
                           {{"BKSID", "10"}, {"DATE", std::to_string(time_in(other_month, 0))}},
                           {{"BKSID", "11"}}})},
    };
  }
};

// Start of most expected patterns: the letter A, ten characters of date and eight of time. The
// -jbackup patterns use "A .* .* " in its place.
const char DATED[] = "A .......... ..:..:.. ";

// Each row gives the words, the expected status, output and error text, and the requests in order.
// A level choice is sent as the letters to leave out, K included: level=%E becomes [^IWK]. For the
// current month -all and -jbackup send 0, while -jtape sends the month's own number. Only the
// month of a backup's date counts, so 2a, dated three years back, still loads month 0. Rows with
// an empty request list must fail or stop before the server is asked.
TEST_F(JournalCommands, PatternsMonthsAndFields) {
  // Without a session letter the pattern ends after the level: one character other than K, two
  // more of any kind, then the rest of the line.
  const std::string all_k = std::string(DATED) + "[^K]...*";
  const std::string bad = std::string("Error: Bad value for <");
  const FamilyCase cases[] = {
      {"all lines but level K, whole without the leading A", {"@PREF", "-journal", "-all"}, nullptr, 0,
       std::string(L_TAPE + 2) + "\n" + (L_DRIVE + 2) + "\n" + (L_RESTORE + 2) + "\n" + (L_BACKUP + 2) + "\n" +
           (L_FULL + 2) + "\n",
       "", {load(0, all_k)}},
      {"all of the current month asks for the current journal",
       {"@PREF", "-journal", "-all", "-D", "MONTH=" + std::to_string(now_month), "filter=%S"}, nullptr, 0,
       "Tape MON01 mounted\nDrive drive1 slow\nRestore failed\nBackup 2a started\nTape full\n", "", {load(0, all_k)}},
      {"all of another month", {"@PREF", "-journal", "-all", "-D", "MONTH=" + std::to_string(other_month), "level=%E"},
       nullptr, 0, std::string(L_RESTORE + 2) + "\n", "",
       {load(other_month, std::string(DATED) + "[^IWK]...*")}},
      {"a month without digits counts as 0", {"@PREF", "-journal", "-all", "-D", "MONTH=x3", "level=%W"}, nullptr, 0,
       std::string(L_DRIVE + 2) + "\n" + (L_FULL + 2) + "\n", "", {load(0, std::string(DATED) + "[^IEK]...*")}},
      {"jtape with warnings and errors", {"@PREF", "-journal", "-jtape", "-D", "level=%W%E", "filter=%D%T"}, nullptr, 0,
       "2026/12/12 10:05:00 \n", "", {load(0, "A .......... ..:..:.. [^IK]........ T.*")}},
      {"jtape of the current month asks for that month",
       {"@PREF", "-journal", "-jtape", "-D", "MONTH=" + std::to_string(now_month), "filter=%L%I"}, nullptr, 0,
       "I12010360 T17 \nW12010365 T18 \n", "", {load(now_month, std::string(DATED) + "[^K]........ T.*")}},
      {"jdrive", {"@PREF", "-journal", "-jdrive"}, nullptr, 0, std::string(L_DRIVE + 2) + "\n", "",
       {load(0, std::string(DATED) + "[^K]........ D.*")}},
      {"jrestore, the same level twice", {"@PREF", "-journal", "-jrestore", "-D", "level=%E%E"}, nullptr, 0,
       std::string(L_RESTORE + 2) + "\n", "", {load(0, std::string(DATED) + "[^IWK]........ R.*")}},
      {"jbackup of the current month of an earlier year", {"@PREF", "-journal", "-jbackup", "-D", "bksid=2a"}, nullptr,
       0, std::string(L_BACKUP + 2) + "\n", "",
       {"OKUTRANS BKP_LIST_ALL v2 -> 0", load(0, "A .* .* [^K]........ .42.*")}},
      {"jbackup of another month", {"@PREF", "-journal", "-jbackup", "-D", "bksid=10", "level=%I"}, nullptr, 0, "", "",
       {"OKUTRANS BKP_LIST_ALL v2 -> 0", load(other_month, "A .* .* [^WEK]........ .16.*")}},
      {"jbackup without bksid", {"@PREF", "-journal", "-jbackup"}, nullptr, 22, "",
       "Error: Parameter needed <bksid>\n" + std::string(HINT), {}},
      {"jbackup of an unlisted backup", {"@PREF", "-journal", "-jbackup", "-D", "bksid=2A"}, nullptr, 22, "",
       bad + "bksid>\n" + HINT, {"OKUTRANS BKP_LIST_ALL v2 -> 0"}},
      {"jbackup of a backup without date", {"@PREF", "-journal", "-jbackup", "-D", "bksid=11"}, nullptr, 22, "",
       bad + "bksid>\n" + HINT, {"OKUTRANS BKP_LIST_ALL v2 -> 0"}},
      {"an unknown filter letter", {"@PREF", "-journal", "-all", "-D", "filter=%X"}, nullptr, 22, "",
       bad + "filter>\n" + HINT, {}},
      {"level K", {"@PREF", "-journal", "-jtape", "-D", "level=%K"}, nullptr, 22, "", bad + "level>\n" + HINT, {}},
      {"a filter of 11 characters", {"@PREF", "-journal", "-all", "-D", "filter=%D%T%L%I%S%"}, nullptr, 22, "",
       bad + "filter>\n" + HINT, {}},
      {"a letter without its percent", {"@PREF", "-journal", "-all", "-D", "level=E"}, nullptr, 22, "",
       bad + "level>\n" + HINT, {}},
      {"validate writes nothing", {"@PREF", "-journal", "-all", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Follows the -O file through replacement of old content, creation, a missing directory and a
// symbolic link. The steps share one directory, and the journal seeded midway stays in use for all
// later runs.
TEST_F(JournalCommands, OutputFileAndLongLines) {
  reseed();
  const std::string dir = tree.path("tmp/jrnl");
  {
    // The guard lasts to the end of this block, so the files are prepared under it and okuc runs
    // after it has gone.
    standintest::AsRoot root;
    mkdir(dir.c_str(), 0777);
    // The umask can take bits away from the mode given to mkdir, so the mode is set again to let
    // okuc create files here under its own user.
    chmod(dir.c_str(), 0777);
    // Far longer than the one line okuc will write. If the file were not emptied first, the rest
    // of the x characters would follow that line and the comparison would fail.
    tree.write("tmp/jrnl/out", std::string(4000, 'x'), 0666);
  }
  const std::string out = dir + "/out";
  auto r = okuc({"@PREF", "-journal", "-jdrive", "-O" + out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::read_file(out), std::string(L_DRIVE + 2) + "\n");

  // A new file, and a line as long as the transport carries written whole (longer
  // lines are cut by the buffer of their own size, see TruncString).
  const std::string longer = "A 2026/12/12 10:06:00 I12010366 T19 " + std::string(900, 'y') + "z";
  // The line has 36 + 901 = 937 characters and is seeded in two pieces of 500 and 437, which okuc
  // has to join again. The closing z shows that the end was not lost.
  seed("journal", items({{{"NAME", longer.substr(0, 500)}, {"CONT", longer.substr(500)}}}));
  r = okuc({"@PREF", "-journal", "-jtape", "-O" + dir + "/new"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::read_file(dir + "/new"), longer.substr(2) + "\n");
  struct stat st {};
  ASSERT_EQ(stat((dir + "/new").c_str(), &st), 0);
  // A file that okuc creates gives no permission at all to other users.
  EXPECT_EQ(st.st_mode & 0007, 0u);
  r = okuc({"@PREF", "-journal", "-jtape", "-D", "filter=%S"});
  EXPECT_EQ(r.out, std::string(900, 'y') + "z\n");

  // The parent directory does not exist, so the open fails; okuc has to report the path and end
  // with 22 rather than fall back to standard output.
  r = okuc({"@PREF", "-journal", "-jtape", "-O" + dir + "/none/out"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Error: okuc couldn't open the output file <" + dir + "/none/out>\n" + HINT);

  // A symbolic link in the file's place is refused; the file it names, which okuc
  // could write, keeps its content.
  {
    standintest::AsRoot root;
    tree.write("tmp/jrnl/target", "kept\n", 0666);
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link").c_str()), 0);
  }
  r = okuc({"@PREF", "-journal", "-jtape", "-O" + dir + "/link"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Error: okuc couldn't open the output file <" + dir + "/link>\n" + HINT);
  EXPECT_EQ(testsupport::read_file(dir + "/target"), "kept\n");
}

// Calls trunc_string directly. Mask 0 keeps the whole line but for a leading "A "; a chosen field
// other than the text keeps the blank after it, so date and time give "2026/12/12 10:00:00 ". A
// line that ends early yields the chosen fields it has, down to an empty string.
TEST(TruncString, CutsTheChosenFields) {
  struct Row {
    int mask;
    const char *line;
    const char *cut;
  };
  const Row rows[] = {
      {0, "A 2026/12/12 10:00:00 I12010360 T17 Tape mounted", "2026/12/12 10:00:00 I12010360 T17 Tape mounted"},
      {JRNL_TEXT, "A 2026/12/12 10:00:00 I12010360 T17 Tape mounted", "Tape mounted"},
      {JRNL_DATE | JRNL_TIME, "A 2026/12/12 10:00:00 I12010360 T17 Tape mounted", "2026/12/12 10:00:00 "},
      {JRNL_LEVEL | JRNL_TEXT, "A 2026/12/12 10:00:00 I12010360 T17 Tape mounted", "I12010360 Tape mounted"},
      {JRNL_SESSION, "A 2026/12/12 10:00:00 I12010360 T17 Tape mounted", "T17 "},
      {0, "no leading letter", "no leading letter"},
      {JRNL_DATE | JRNL_TIME | JRNL_LEVEL | JRNL_SESSION | JRNL_TEXT, "A 2026/12/12 short", "2026/12/12 short"},
      {JRNL_TIME | JRNL_TEXT, "A 2026/12/12", ""},
      {JRNL_DATE, "A ", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    char out[128];
    // Has to stop the test on failure, since out would otherwise be read without having been
    // filled.
    ASSERT_EQ(trunc_string(r.mask, r.line, out), 0);
    EXPECT_STREQ(out, r.cut);
  }
  // A line of any length: the cut is never longer than the line.
  const std::string longer = "A 2026/12/12 10:06:00 I12010366 T19 " + std::string(5000, 'y');
  // One byte more than the line is enough, as the cut never outgrows it. The filler is not zero,
  // so the end of the string must come from trunc_string itself.
  std::vector<char> cut(longer.size() + 1, '\x7f');
  ASSERT_EQ(trunc_string(JRNL_SESSION | JRNL_TEXT, longer.c_str(), cut.data()), 0);
  EXPECT_EQ(std::string(cut.data()), "T19 " + std::string(5000, 'y'));
  char out[8];
  // A null line or a null output buffer gives -1.
  EXPECT_EQ(trunc_string(0, nullptr, out), -1);
  EXPECT_EQ(trunc_string(0, "A x", nullptr), -1);
}

}  // namespace
