/*
 * Drives the journal writer against real files and compares the exact bytes it leaves behind. The
 * first fixture fills the library's globals (application directory and name, private environment,
 * log, clock). A test then calls jrnl_init, writes through oku_jrnl and reads back the journal,
 * its duplicate or a month's archive. The journal calls checked here answer -1 for success and 0
 * for failure. The second fixture moves the library's clock around the real date to make the month
 * change, and its last test does so with two processes writing at once.
 */
#include "runtime/journal.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;
using testsupport::read_file;

// The clock the library reads in these tests.
time_t g_now = 0;
// Stands in for time() through pfn_time, so it answers both ways time() does: by its result and
// through the pointer, which may be null.
time_t test_clock(time_t *t) {
  if (t) *t = g_now;
  return g_now;
}

// A UTC time; month from 1, carried over the year by timegm.
time_t utc(int year, int month, int day, int hour = 12) {
  struct tm tm{};
  tm.tm_year = year - 1900;
  // Out-of-range months are left to timegm: month 13 of 2007 becomes tm_mon 12 and ends up in
  // January 2008, month 0 becomes tm_mon -1, December 2006.
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return timegm(&tm);
}

struct tm broken(time_t t) {
  struct tm tm;
  gmtime_r(&t, &tm);
  return tm;
}

// "YYYY/MM/DD HH:MM:SS" of a UTC time, made by the C library.
std::string date_text(time_t t) {
  struct tm tm = broken(t);
  char buf[32];
  strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

// Gives the month as archive names carry it: 3 becomes "03", as in "app_03.jl2".
std::string two_digits(int month) {
  char buf[16];
  snprintf(buf, sizeof buf, "%02d", month);
  return buf;
}

// The application "app" in <tree>/app, a private log in the tree, UTC, and the
// test clock at 2007/03/05 10:11:12.
class Journal : public ::testing::Test {
 protected:
  ProductTree tree;
  std::string dir;
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // The C library need not notice a changed TZ by itself before localtime_r, so it is told here.
    tzset();
    // Static because myenviron still points at this array after SetUp has returned.
    static char *none[] = {nullptr};
    myenviron = none;
    dir = tree.path("app");
    mkdir(dir.c_str(), 0755);
    // Must come from the heap: InitFailsWithoutLockFile frees it and puts another path in its
    // place.
    dirapplic = strdup(dir.c_str());
    nomapplic = strdup("app");
    snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "JRNT", "t", 0), 0);
    // 13577 days of 86400 seconds make 1173052800; the 36672 seconds left are 10:11:12.
    g_now = 1173089472;
    pfn_time = test_clock;
  }
  std::string journal() const { return read_file(dir + "/app.jl2"); }
  // The name holds a month but no year, so the same name comes round again after twelve months;
  // the tests with a "last year" archive depend on that.
  std::string archive(int month) const { return read_file(dir + "/app_" + two_digits(month) + ".jl2"); }
  bool exists(const std::string &name) const { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  // The log is read through its name, so lines still in the stream's buffer have to be flushed
  // first.
  std::string log() {
    if (log_fp) fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

// The digits after the type letter are the module, at least three wide, then the message number,
// at least five: 27 and 12 give 02700012, while 1234 and 123456 stay uncut. A line end closing the
// text is dropped and one inside it becomes a blank, even when it comes from an argument, so one
// call adds one line.
TEST_F(Journal, LinesHaveTheirExactShape) {
  ASSERT_EQ(jrnl_init(""), -1);
  EXPECT_EQ(std::string(get_jrnl_file()), dir + "/app.jl2");
  struct Case {
    char type;
    int module;
    int msgnum;
    char jclass;
    unsigned session;
    const char *format;
    const char *arg;
    const char *line;
  } cases[] = {
      {'E', 0, 1, 'N', 0, "hello %s", "x", "A 2007/03/05 10:11:12 E00000001 N0 hello x\n"},
      {'I', 27, 12, 'A', 42, "%s", "t", "A 2007/03/05 10:11:12 I02700012 A42 t\n"},
      {'W', 1234, 123456, 'N', 7, "%s", "", "A 2007/03/05 10:11:12 W1234123456 N7 \n"},
      {'E', 3, 4, 'N', 0, "end %s\n", "x", "A 2007/03/05 10:11:12 E00300004 N0 end x\n"},
      {'E', 3, 4, 'N', 0, "a\nb\n%s\n", "c", "A 2007/03/05 10:11:12 E00300004 N0 a b c\n"},
      {'E', 3, 4, 'N', 0, "%s", "x\nA forged", "A 2007/03/05 10:11:12 E00300004 N0 x A forged\n"},
  };
  std::string expected;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    open_session(c.session);
    EXPECT_EQ(oku_jrnl(c.type, c.module, c.msgnum, c.jclass, c.format, c.arg), -1);
    expected += c.line;
    EXPECT_EQ(journal(), expected);
  }
}

// The first two checks read the start-up values of library globals, so they hold only if nothing
// earlier in the process has set them.
TEST_F(Journal, HookTakesTheJournalWriter) {
  EXPECT_EQ(pfnjrnl_add, nullptr);
  EXPECT_STREQ(journal_type, "N");
  ASSERT_EQ(jrnl_init(""), -1);
  pfnjrnl_add = oku_jrnl;
  ASSERT_EQ(pfnjrnl_add('W', 2, 3, journal_type[0], "%s %d", "recovered", 1), -1);
  EXPECT_EQ(journal(), "A 2007/03/05 10:11:12 W00200003 N0 recovered 1\n");
}

// The limit counts the message text alone: 1023 of the 3000 characters stay, and the heading and
// line end come on top.
TEST_F(Journal, LongTextIsCut) {
  ASSERT_EQ(jrnl_init(""), -1);
  std::string big(3000, 'x');
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", big.c_str()), -1);
  EXPECT_EQ(journal(), "A 2007/03/05 10:11:12 E00000001 N0 " + std::string(1023, 'x') + "\n");
}

TEST_F(Journal, FilesAreMadeWithMode0644WhateverTheMask) {
  // Mask 0077 would cut 0644 down to 0600, and mask 0000 would let a mode of 0666 through, so the
  // pair catches an error in either direction.
  for (mode_t mask : {0077, 0000}) {
    SCOPED_TRACE(mask);
    // A file that already exists keeps its mode when opened, so both are removed to be made anew
    // under each mask.
    unlink((dir + "/app.jl2").c_str());
    unlink((dir + "/dup.jl2").c_str());
    mode_t old = umask(mask);
    ASSERT_EQ(jrnl_init(""), -1);
    dup_jrnl((dir + "/dup.jl2").c_str());
    ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "x"), -1);
    umask(old);
    for (const char *name : {"app.jl2", "app.lck", "dup.jl2"}) {
      struct stat st;
      ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
    }
  }
}

TEST_F(Journal, JournalNameFromTheEnvironment) {
  std::string custom = tree.path("custom.jl2");
  std::string setting = "OKUTJRNLFILE=" + custom;
  ASSERT_EQ(myputenv(setting.data()), 1);
  ASSERT_EQ(jrnl_init("OKUT"), -1);
  EXPECT_EQ(std::string(get_jrnl_file()), custom);
  ASSERT_EQ(oku_jrnl('I', 1, 2, 'N', "%s", "here"), -1);
  EXPECT_EQ(read_file(custom), "A 2007/03/05 10:11:12 I00100002 N0 here\n");
  // The name from the environment replaces the default file; it does not add a second one.
  EXPECT_FALSE(exists("app.jl2"));
}

TEST_F(Journal, EmptyEnvironmentNameMeansTheDefault) {
  char setting[] = "OKUTJRNLFILE=";
  ASSERT_EQ(myputenv(setting), 1);
  ASSERT_EQ(jrnl_init("OKUT"), -1);
  EXPECT_EQ(std::string(get_jrnl_file()), dir + "/app.jl2");
}

TEST_F(Journal, DuplicateFileGetsTheSameLinesUntilStopped) {
  ASSERT_EQ(jrnl_init(""), -1);
  std::string dup = dir + "/dup.jl2";
  dup_jrnl(dup.c_str());
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "both"), -1);
  stop_dup_jrnl();
  EXPECT_EQ(dodup, 0);
  EXPECT_EQ(jrnl_file2, nullptr);
  ASSERT_EQ(oku_jrnl('E', 0, 2, 'N', "%s", "journal only"), -1);
  EXPECT_EQ(read_file(dup), "A 2007/03/05 10:11:12 E00000001 N0 both\n");
  EXPECT_EQ(journal(),
            "A 2007/03/05 10:11:12 E00000001 N0 both\n"
            "A 2007/03/05 10:11:12 E00000002 N0 journal only\n");
  // A duplicate that cannot be opened is skipped; the journal still gets the line.
  dup_jrnl(tree.path("no/such/dir/dup").c_str());
  // The result speaks for the journal alone: a failed duplicate does not turn it into 0.
  EXPECT_EQ(oku_jrnl('E', 0, 3, 'N', "%s", "x"), -1);
  EXPECT_NE(journal().find("E00000003 N0 x\n"), std::string::npos);
}

TEST_F(Journal, JournalThatCannotBeReadIsAppendedNotEmptied) {
  ASSERT_EQ(jrnl_init(""), -1);
  // With mode 0200 an ordinary user may append but not read. The super-user is not held back by
  // the mode, so for that user this is a plain append.
  tree.write("app/app.jl2", "kept\n", 0200);
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "new"), -1);
  chmod((dir + "/app.jl2").c_str(), 0644);
  EXPECT_EQ(journal(), "kept\nA 2007/03/05 10:11:12 E00000001 N0 new\n");
}

TEST_F(Journal, JournalThatCannotBeOpenedCostsTheLineAndReleasesTheLock) {
  ASSERT_EQ(jrnl_init(""), -1);
  mkdir((dir + "/app.jl2").c_str(), 0755);  // a directory cannot be opened as a journal
  EXPECT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "lost"), 0);
  EXPECT_NE(log().find("Warning - cannot open public log file " + dir + "/app.jl2"), std::string::npos);
  int fd = open((dir + "/app.lck").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description, so this separate open would conflict with a
  // lock still held elsewhere in the same process. LOCK_NB makes that a failed check instead of a
  // hang.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST_F(Journal, InitFailsWithoutLockFile) {
  free(dirapplic);
  dirapplic = strdup(tree.path("missing").c_str());
  EXPECT_EQ(jrnl_init(""), 0);
  EXPECT_STREQ(errstr, "Can't find lock file");
}

TEST_F(Journal, NoLineBeforeInitOrAfterEnd) {
  EXPECT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "x"), 0);
  ASSERT_EQ(jrnl_init(""), -1);
  ASSERT_EQ(jrnl_init(""), -1);  // once per process
  jrnl_end();
  EXPECT_EQ(get_jrnl_file(), nullptr);
  EXPECT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "x"), 0);
  // Neither the refused lines nor jrnl_init itself may create the journal.
  EXPECT_FALSE(exists("app.jl2"));
}

TEST_F(Journal, OpenAndCloseStreams) {
  std::string f = dir + "/other.jl2";
  ASSERT_EQ(jrnl_open(f.c_str()), -1);
  ASSERT_NE(jrnl_fp, nullptr);
  fputs("x\n", jrnl_fp);
  jrnl_close();
  EXPECT_EQ(jrnl_fp, nullptr);
  FILE *fp = nullptr;
  ASSERT_EQ(jrnl_open2(f.c_str(), &fp), -1);
  fputs("y\n", fp);
  jrnl_close2(&fp);
  EXPECT_EQ(fp, nullptr);
  // Both ways of opening append: the second stream adds "y" after the "x" written through jrnl_fp.
  EXPECT_EQ(read_file(f), "x\ny\n");
  EXPECT_EQ(jrnl_open2(tree.path("none/x").c_str(), &fp), 0);
}

// ---- Change of month ----
// File change times come from the real clock, so these tests put the library's
// clock around the real time: the last step is always "now".

class JournalMonths : public Journal {
 protected:
  // Read once, so that the dates of a test derive from the same instant.
  time_t real = 0;
  struct tm now_tm{};
  void SetUp() override {
    // Runs first because it sets the zone and puts g_now in 2007; each month test then sets g_now
    // again before its jrnl_init.
    Journal::SetUp();
    real = time(nullptr);
    now_tm = broken(real);
  }
  // Expected names and dates are built from the month read in SetUp and no longer fit if the real
  // month turns meanwhile.
  void TearDown() override {
    if (broken(time(nullptr)).tm_mon != now_tm.tm_mon)
      GTEST_SKIP() << "the real month changed during the test";
  }
  int year() const { return now_tm.tm_year + 1900; }
  int month() const { return now_tm.tm_mon + 1; }  // 1 to 12
  // Month number of this month moved by `delta` months.
  int month_of(int delta) const { return broken(utc(year(), month() + delta, 15)).tm_mon + 1; }
};

TEST_F(JournalMonths, JournalOfAnotherMonthIsArchivedAtStart) {
  tree.write("app/app.jl2", "from last month\n");
  tree.write("app/app_" + two_digits(month()) + ".jl2", "last year\n");
  // The file written above has the real time as its change time; moving the clock one month on
  // makes it look a month old. Day 15 stays clear of month ends.
  g_now = utc(year(), month() + 1, 15);  // the journal was last changed a month ago
  ASSERT_EQ(jrnl_init(""), -1);
  EXPECT_EQ(archive(month()), "from last month\n");
  EXPECT_FALSE(exists("app.jl2"));
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "first"), -1);
  EXPECT_EQ(journal(), "A " + date_text(g_now) + " E00000001 N0 first\n");
  EXPECT_EQ(archive(month()), "from last month\n");
}

TEST_F(JournalMonths, JournalOfThisMonthStaysAtStart) {
  tree.write("app/app.jl2", "this month\n");
  g_now = real;
  ASSERT_EQ(jrnl_init(""), -1);
  EXPECT_EQ(journal(), "this month\n");
  EXPECT_FALSE(exists("app_" + two_digits(month()) + ".jl2"));
}

TEST_F(JournalMonths, LastYearsArchiveIsReplaced) {
  // Its change time is the real now, a year before the lines written below, so it is older than
  // the month being archived.
  tree.write("app/app_" + two_digits(month()) + ".jl2", "last year\n");
  time_t before = utc(year() + 1, month(), 15);
  time_t after = utc(year() + 1, month() + 1, 15);
  g_now = before;
  ASSERT_EQ(jrnl_init(""), -1);
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "before"), -1);
  g_now = after;
  ASSERT_EQ(oku_jrnl('E', 0, 2, 'N', "%s", "after"), -1);
  EXPECT_EQ(archive(month()), "A " + date_text(before) + " E00000001 N0 before\n");
  EXPECT_EQ(journal(), "A " + date_text(after) + " E00000002 N0 after\n");
  EXPECT_EQ(std::string(cur_month), two_digits(month_of(1)));
}

// A process that last wrote two months ago finds the archive of its month made
// since by another process: it leaves it and keeps writing to the journal.
TEST_F(JournalMonths, ArchiveMadeSinceByAnotherProcessIsKept) {
  g_now = utc(year(), month() - 1, 15);
  ASSERT_EQ(jrnl_init(""), -1);
  ASSERT_EQ(oku_jrnl('E', 0, 1, 'N', "%s", "old"), -1);
  std::string name = "app/app_" + two_digits(month_of(-1)) + ".jl2";
  // Made at the real time, thus after the "old" line, whose clock stood a month earlier; this is
  // what sets it apart from a last year's archive.
  tree.write(name, "archived by another process\n");
  g_now = utc(year(), month() + 1, 15);
  ASSERT_EQ(oku_jrnl('E', 0, 2, 'N', "%s", "new"), -1);
  EXPECT_EQ(tree.read(name), "archived by another process\n");
  EXPECT_NE(journal().find("E00000002 N0 new\n"), std::string::npos);
}

// Reads one byte from fd, giving up after a few seconds.
bool wait_byte(int fd) {
  // At most 500 tries 10 ms apart, about 5 seconds. The descriptor must be non-blocking, or the
  // first read could wait without limit. A result of 0 means every writing end is closed, so no
  // byte can come any more.
  for (int i = 0; i < 500; ++i) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    usleep(10000);
  }
  return false;
}

TEST_F(JournalMonths, TwoWritersArchiveOnceAcrossTheChange) {
  constexpr int kAfter = 20;
  // Day 28 exists in every month, so the date cannot spill over into the next one.
  time_t before = utc(year(), month() - 1, 28, 23);
  // Each writer: starts in the old month, writes one line, then, on the go
  // signal, kAfter lines in the new month (now).
  // One go pipe per writer, so that a fast writer cannot take the other's signal.
  int ready[2], go[2][2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go[0]), 0);
  ASSERT_EQ(pipe(go[1]), 0);
  // Only the parent's reading end is non-blocking, for wait_byte; the go pipes stay blocking so
  // that the writers sleep until signalled.
  fcntl(ready[0], F_SETFL, O_NONBLOCK);
  std::vector<pid_t> pids;
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Ends a writer whose go signal never comes, so that the parent's waitpid returns.
      alarm(20);
      close(ready[0]);
      int in = go[w][0];
      g_now = before;
      // Initialised after the fork, so each writer starts the library for itself. The exit
      // statuses 2 to 6 tell which step failed.
      if (jrnl_init("") != -1) _exit(2);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1 || read(in, &c, 1) != 1) _exit(3);
      if (!oku_jrnl('I', 0, 1, 'N', "before %d", w)) _exit(4);
      if (write(ready[1], &c, 1) != 1 || read(in, &c, 1) != 1) _exit(5);
      g_now = time(nullptr);
      for (int i = 0; i < kAfter; ++i)
        if (!oku_jrnl('I', 0, 2, 'N', "after %d %d", w, i)) _exit(6);
      _exit(0);
    }
    pids.push_back(pid);
  }
  // While the parent held this end open, wait_byte would never see the end of the pipe if the
  // writers died.
  close(ready[1]);
  close(go[0][0]);
  close(go[1][0]);
  // Both are set up before either writes, then both write the old month's line,
  // then both cross into the new month together.
  bool synced = true;
  // Step 0 collects a byte from both writers after their jrnl_init, step 1 after their "before"
  // line; only then are both released.
  for (int step = 0; step < 2 && synced; ++step) {
    for (int w = 0; w < 2 && synced; ++w) synced = wait_byte(ready[0]);
    for (int w = 0; w < 2 && synced; ++w) synced = write(go[w][1], "g", 1) == 1;
  }
  EXPECT_TRUE(synced);
  if (!synced)
    for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  close(ready[0]);
  close(go[0][1]);
  close(go[1][1]);

  std::string old = archive(month_of(-1));
  std::string head = "A " + date_text(before) + " I00000001 N0 before ";
  // Either writer may come first, but the archive must hold exactly these two lines: a second
  // archiving would replace or extend them.
  EXPECT_TRUE(old == head + "0\n" + head + "1\n" || old == head + "1\n" + head + "0\n") << old;
  std::string cur = journal();
  EXPECT_EQ(cur.find("before"), std::string::npos);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kAfter; ++i)
      EXPECT_NE(cur.find(" I00000002 N0 after " + std::to_string(w) + " " + std::to_string(i) + "\n"),
                std::string::npos)
          << w << " " << i;
  // The loop above found 40 different lines, and a count of 40 then shows that none was written
  // twice and nothing else got in.
  size_t lines = 0;
  for (char c : cur) lines += c == '\n';
  EXPECT_EQ(lines, 2u * kAfter);
}
}  // namespace
