/*
 * Checks the log by its results: a test sets environment variables and global variables, starts
 * the log with log_init, writes lines, and compares the bytes found in app.lg1 and app.lg2 with
 * the expected text. The settings are read when the log starts, so a test sets variables before
 * log_init and changes globals such as max_logsize after it. nl_log takes its level, numbers,
 * function name, failure point and errno from globals, which guard() fills just before a call.
 * These globals, the environment, the umask and the signal mask belong to the whole process, so
 * state is reset between tests. Where a lock or a user id matters, the test forks and judges the
 * child by its exit status.
 */
#include "runtime/log.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "testsupport/lock_wait.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;
using testsupport::read_file;

// The pattern spans 20 characters: ten for the day, a blank, eight for the time and a closing
// blank. undated(), the banner test and line_length() count on this width.
const std::regex kDate(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");

// getline drops the line end and the loop puts one back, so a last line that lacked its end looks
// complete here. A caller that cares must look at the text itself, as parse() does. Empty text
// gives an empty vector.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line + "\n");
  return out;
}

// A line without its date: checks the date's shape and returns what follows it.
std::string undated(const std::string &line) {
  // An EXPECT reports but does not stop, so the next line returns early; substr(20) on a shorter
  // string would throw.
  EXPECT_GE(line.size(), 20u) << line;
  if (line.size() < 20) return line;
  EXPECT_TRUE(std::regex_match(line.substr(0, 20), kDate)) << line;
  return line.substr(20);
}

// Gives the caller's own number, so it must be called in the parent when the expected text was
// fixed by log_init before a fork.
std::string pidtext() { return std::to_string(getpid()); }

// A temporary product tree with the globals a log needs; the tests run as any user,
// so the log directory is the product directory for root and <home>/.app otherwise.
class Log : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    // The expected lines hold the English errno texts, which another locale could translate.
    setlocale(LC_ALL, "C");
    // Static, because myenviron keeps pointing at this array after SetUp returns.
    static char *none[] = {nullptr};
    myenviron = none;
    // Tests set these with setenv and leave them set; without this a level or limit would leak
    // into the next test run by the same process.
    for (const char *v : {"OKUTLOGLEVEL", "OKUTMASK", "MAX_LOGSIZE"}) unsetenv(v);
    ASSERT_EQ(set_dirvusk(), -1);
    // Heap copies that live until TearDown frees them; the characters behind c_str() belong to the
    // string object.
    myhome = strdup(tree.home().c_str());
    nomapplic = strdup("app");
  }
  void TearDown() override {
    free(myhome);
    free(nomapplic);
    // Cleared after the free so that neither global points at released memory between tests.
    myhome = nomapplic = nullptr;
  }
  std::string logdir() const { return geteuid() == 0 ? tree.root() + "/log" : tree.home() + "/.app/log"; }
  std::string file(const char *suffix) const { return logdir() + "/app" + suffix; }
  // What the body wrote on the error stream (descriptor 2 is a file meanwhile).
  template <typename Body>
  std::string error_stream_of(Body body) {
    std::string errfile = tree.path("tmp/stderr");
    // The duplicate keeps the real error stream reachable while descriptor 2 points to the file.
    int saved = dup(2);
    int fd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 2);
      close(fd);
    }
    // The body has to return normally: an exception would skip the two lines that restore
    // descriptor 2.
    body();
    dup2(saved, 2);
    close(saved);
    return read_file(errfile);
  }
  std::string lg1() const { return read_file(file(".lg1")); }
  std::string lg2() const { return read_file(file(".lg2")); }
  std::string last_line() const {
    auto lines = split_lines(lg1());
    return lines.empty() ? "" : lines.back();
  }
  // Fills by hand the globals from which nl_log builds a line's head: guard(20, 1, 2, "f") leads
  // to "I00010002 f: " in private mode. nl_line is left alone, so a test that wants a failure
  // point sets it separately.
  static void guard(int level, int module, int msgnum, const char *func) {
    nl_funcname = func;
    nl_module = module;
    nl_level = level;
    nl_msgnum = msgnum;
    errno = 0;  // reading files in the test may have left one
  }
};

// What one call writes after the date and the head, with the failure point and errno
// cases; the same in both modes.
struct Shape {
  const char *name;
  int line;  // nl_line before the call
  int err;   // errno before the call
  const char *fmt;
  const char *arg;
  const char *tail;
};

// Line ends in the format and in the argument are treated differently. The format "a\nb\n%s\n"
// with "c" gives "a b c", its inner ends turned into blanks and its last one dropped, while an
// argument "x\ny" is printed with a backslash and an n. An errno adds its number and text in
// parentheses, or the number alone, as for 9999 and -3.
const Shape kShapes[] = {
    {"plain", 0, 0, "hello %s", "x", "myfunc: hello x\n"},
    {"failure point", 7, 0, "hello %s", "x", "myfunc [L7]: hello x\n"},
    {"negative failure point", -2, 0, "hello %s", "x", "myfunc [L-2]: hello x\n"},
    {"errno with text", 0, 2, "open %s", "f", "myfunc: open f (2: No such file or directory)\n"},
    {"errno without text", 0, 9999, "x%s", "", "myfunc: x (9999)\n"},
    {"negative errno", 0, -3, "x%s", "", "myfunc: x (-3)\n"},
    {"point and errno", 3, 13, "%s", "no", "myfunc [L3]: no (13: Permission denied)\n"},
    {"final line end dropped", 0, 0, "end %s\n", "x", "myfunc: end x\n"},
    {"inner line ends become blanks", 0, 0, "a\nb\n%s\n", "c", "myfunc: a b c\n"},
    // What the arguments bring stays on the line and drives no terminal; the tab and
    // text beyond ASCII stay as they are.
    {"line ends of arguments escaped", 0, 0, "%s", "x\ny\r\nz", "myfunc: x\\ny\\r\\nz\n"},
    {"line ends closing the text are the line's end", 0, 0, "Bad end: %s", "no colour\r\n\n", "myfunc: Bad end: no colour\n"},
    {"escape sequence escaped", 0, 0, "svc %s", "\033[2J\033]0;t\007", "myfunc: svc \\x1b[2J\\x1b]0;t\\x07\n"},
    {"other controls escaped", 0, 0, "%s.", "\001\037\177", "myfunc: \\x01\\x1f\\x7f.\n"},
    {"tab and plain text unchanged", 0, 0, "%s", "a\tb \\n caf\xc3\xa9 ~", "myfunc: a\tb \\n caf\xc3\xa9 ~\n"},
    {"escaped with errno", 0, 2, "open %s", "a\nb", "myfunc: open a\\nb (2: No such file or directory)\n"},
};

// Runs the one table of shapes in both modes; a test chooses the mode with log_init and passes the
// head it expects.
class LineShapes : public Log {
 protected:
  // Writes every shape at the given level, module 12 and message 34, and compares
  // each line after its date with head + tail.
  void check(int level, const std::string &head) {
    for (const auto &s : kShapes) {
      SCOPED_TRACE(s.name);
      // The size before the call marks where the new bytes start, so the comparison covers
      // everything this one call added.
      size_t before = lg1().size();
      guard(level, 12, 34, "myfunc");
      nl_line = s.line;
      // Set after guard(), which clears errno, and after lg1(), whose file reading could change
      // it.
      errno = s.err;
      EXPECT_EQ(nl_log(s.fmt, s.arg), 0);
      // nl_log clears errno and the failure point once it has used them, so they cannot show up
      // again on the next line.
      EXPECT_EQ(errno, 0);
      EXPECT_EQ(nl_line, 0);
      EXPECT_EQ(undated(lg1().substr(before)), head + s.tail);
    }
  }
};

// Level 20 gives the letter I, module 12 and message 34 are padded to 0012 and 0034, and the name
// and process number follow.
TEST_F(LineShapes, SharedModeCarriesTheProcessText) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  check(20, "I00120034 tool (" + pidtext() + ") ");
}

TEST_F(LineShapes, PrivateModeHasNoProcessText) {
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  check(10, "E00120034 ");
}

// Module and message numbers are printed as "%04d" prints them, in range or not.
TEST_F(Log, HeadNumbersOfAnyValue) {
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  // The width of four is a minimum that counts the minus sign: -5 becomes "-005", -1234 already
  // takes five places, and 10000 is printed whole instead of being cut.
  const struct {
    int module, msgnum;
    const char *head;
  } rows[] = {
      {0, 0, "I00000000 f: n\n"},          {7, 42, "I00070042 f: n\n"},
      {9999, 10000, "I999910000 f: n\n"},  {123456, -5, "I123456-005 f: n\n"},
      {-1234, -12345, "I-1234-12345 f: n\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.head);
    guard(20, row.module, row.msgnum, "f");
    ASSERT_EQ(nl_log("n"), 0);
    EXPECT_EQ(undated(last_line()), row.head);
  }
}

// A line far longer than usual, then a short one: each is written whole.
TEST_F(Log, AVeryLongLineThenAShortOne) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // Raised so that both lines land in .lg1, where the test looks for them; the long line alone
  // takes over 200,000 bytes.
  max_logsize = 10000000;
  std::string big(200000, 'q');
  guard(20, 1, 1, "f");
  ASSERT_EQ(nl_log("big %s end", big.c_str()), 0);
  guard(20, 1, 2, "f");
  ASSERT_EQ(nl_log("short"), 0);
  auto lines = split_lines(lg1());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(undated(lines[lines.size() - 2]), "I00010001 tool (" + pidtext() + ") f: big " + big + " end\n");
  EXPECT_EQ(undated(lines.back()), "I00010002 tool (" + pidtext() + ") f: short\n");
}

// Every line carries the local time of its writing, also right after the program
// changed its time zone.
TEST_F(Log, DateIsTheLocalTimeInTheZoneOfTheMoment) {
  const char *before = getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer only
  // tells whether TZ was set.
  std::string saved = before ? before : "";
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // The sign in a TZ value counts westward: "<+05>-5" is five hours ahead of UTC and "<-0930>9:30"
  // nine and a half hours behind it.
  for (const char *zone : {"UTC0", "<+05>-5", "<-0930>9:30", "UTC0"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ by itself, so the new zone is loaded explicitly.
    tzset();
    guard(20, 1, 1, "f");
    time_t t0 = time(nullptr);
    ASSERT_EQ(nl_log("now"), 0);
    time_t t1 = time(nullptr);
    // The clock may tick during the call, so the date of any second from t0 to t1 is accepted.
    std::set<std::string> expected;
    for (time_t t = t0; t <= t1; ++t) {
      struct tm tm;
      localtime_r(&t, &tm);
      char text[32];
      strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &tm);
      expected.insert(text);
    }
    std::string line = last_line();
    EXPECT_EQ(expected.count(line.substr(0, 20)), 1u) << line;
  }
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(Log, FailurePointIsPrintedOnce) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // One guard() serves both calls: the level, numbers and function name stay in place, and only
  // the failure point is used up by the first line.
  guard(20, 1, 1, "f");
  nl_line = 7;
  nl_log("first");
  nl_log("second");
  auto lines = split_lines(lg1());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(undated(lines[lines.size() - 2]), "I00010001 tool (" + pidtext() + ") f [L7]: first\n");
  EXPECT_EQ(undated(lines.back()), "I00010001 tool (" + pidtext() + ") f: second\n");
}

TEST_F(Log, ProcessTextWithoutAName) {
  // A null name is accepted and gives the same text as an empty one, with no blank before the
  // parenthesis.
  for (const char *name : {"", static_cast<const char *>(nullptr)}) {
    ASSERT_EQ(log_init(1, name, "OKUT", "app", 0), 0);
    EXPECT_EQ(std::string(process_str), "(" + pidtext() + ")");
  }
}

TEST_F(Log, FormatIsCutAt1024CharactersNeverInsideAConversion) {
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  guard(20, 1, 1, "f");
  std::string longfmt(2000, 'a');
  // The 0 is an extra argument that no conversion reads.
  nl_log(longfmt.c_str(), 0);
  EXPECT_EQ(undated(last_line()), "I00010001 f: " + std::string(1024, 'a') + "\n");
  // The conversion would take characters 1022 to 1025, so the cut at 1024 falls inside it. It is
  // then dropped whole together with the tail, and 1021 letters remain.
  std::string cut = std::string(1021, 'b') + "%08d" + "tail";
  nl_log(cut.c_str(), 5);
  EXPECT_EQ(undated(last_line()), "I00010001 f: " + std::string(1021, 'b') + "\n");
}

TEST_F(Log, Banner) {
  // The extra text is shown only beside a name: with an empty procname, "1.2" disappears from the
  // banner. The mask part appears only when a mask is set.
  const struct {
    const char *name, *procname, *extra, *mask, *expected;
  } rows[] = {
      {"name and extra", "tool", "1.2", nullptr, "START OF APPLICATION \"tool 1.2\", LOGLEVEL=\"20\"\n"},
      {"name alone", "tool", "", nullptr, "START OF APPLICATION \"tool\", LOGLEVEL=\"20\"\n"},
      {"no name", "", "1.2", nullptr, "START OF APPLICATION \"\", LOGLEVEL=\"20\"\n"},
      {"with mask", "tool", nullptr, "1", "START OF APPLICATION \"tool\", LOGLEVEL=\"20\", MASK=\"1\"\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Removed so that the file holds this row's banner and nothing from the row before.
    unlink(file(".lg1").c_str());
    row.mask ? setenv("OKUTMASK", row.mask, 1) : unsetenv("OKUTMASK");
    ASSERT_EQ(log_init2(1, row.procname, "OKUT", "app", 0, row.extra), 0);
    std::string all = lg1();
    // Guards the fixed offsets below: 11 characters for the line end, nine stars and a blank, then
    // 20 for the date, so the text starts at 31.
    ASSERT_GT(all.size(), 32u);
    EXPECT_EQ(all.substr(0, 11), "\n********* ");
    EXPECT_TRUE(std::regex_match(all.substr(11, 20), kDate)) << all;
    EXPECT_EQ(all.substr(31), row.expected);  // one blank after the date, as in a line
  }
}

TEST_F(Log, NoBannerBelowLevel20) {
  // Must be in the environment before log_init, which reads the level and decides on the banner.
  setenv("OKUTLOGLEVEL", "10", 1);
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  EXPECT_EQ(nl_loglevel, 10);
  EXPECT_EQ(lg1(), "");
  EXPECT_EQ(access(file(".lg1").c_str(), F_OK), 0) << "the log is opened all the same";
}

TEST_F(Log, LevelsAndTheGuard) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  EXPECT_EQ(nl_loglevel, 20);
  size_t before = lg1().size();
  // Level 40 is above the configured 20, so the macro leaves the file untouched.
  OKU_LOG(40, 1, 1, "verbose");
  EXPECT_EQ(lg1().size(), before) << "level 40 is off by default";
  OKU_LOG(20, 1, 1, "info");
  EXPECT_NE(lg1().find("info\n"), std::string::npos);
  std::string line = undated(last_line());
  EXPECT_EQ(line.substr(0, 9), "I00010001");

  // The two high-level flags switch together just above level 30: 30 still gives 0 and 0, while 31
  // gives 1 and -1.
  const struct {
    int level, highlog, phighlog;
  } switches[] = {{20, 0, 0}, {30, 0, 0}, {31, 1, -1}, {80, 1, -1}};
  for (const auto &s : switches) {
    xlog_setlevel(s.level);
    EXPECT_EQ(nl_highlog, s.highlog) << s.level;
    EXPECT_EQ(nlphighlog, s.phighlog) << s.level;
  }
  // The return value is the level in force before the call, here the 80 from the last row of the
  // loop.
  EXPECT_EQ(xlog_setlevel(30), 80);
  OKU_LOG(30, 2, 3, "x-level");
  EXPECT_EQ(undated(last_line()).substr(0, 9), "X00020003");
}

TEST_F(Log, MaskSilencesGuardedCallsButNotTheBanner) {
  setenv("OKUTMASK", "1", 1);
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  std::string after_banner = lg1();
  EXPECT_NE(after_banner.find("MASK=\"1\""), std::string::npos);
  // Even an error line is held back, although its level 10 is below the configured level.
  OKU_LOG(10, 1, 1, "error");
  OKU_LOG(20, 1, 1, "info");
  EXPECT_EQ(lg1(), after_banner);
}

TEST(LogLetter, Table) {
  // Letters belong to exact levels and not to ranges: 70 gives '?' although both 60 and 80 give
  // 'D'.
  const struct {
    int level;
    char letter;
  } rows[] = {{10, 'E'}, {20, 'I'}, {30, 'X'}, {40, 'V'}, {50, 'V'}, {60, 'D'}, {80, 'D'}, {0, '?'}, {70, '?'}};
  for (const auto &r : rows) EXPECT_EQ(logletter(r.level), r.letter) << r.level;
}

// Sets a file's size and modification time (seconds after a fixed base).
void lay_file(const std::string &path, long size, int age) {
  std::string content(size, 'z');
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
  // The first entry is the access time, the second the modification time. They are set after
  // fclose, because writing the content would move the modification time to the present.
  struct timespec times[2] = {{1000000000 + age, 0}, {1000000000 + age, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(Log, ChoiceOfTheLogFile) {
  // Sizes in bytes (-1: no file) and times (larger: newer); limit 100.
  const struct {
    const char *name;
    long size1;
    int time1;
    long size2;
    int time2;
    const char *chosen;
    bool emptied;
  } rows[] = {
      {"no lg1", -1, 0, -1, 0, ".lg1", false},
      {"lg1 below, no lg2", 50, 0, -1, 0, ".lg1", false},
      {"lg1 full, no lg2", 100, 0, -1, 0, ".lg2", false},
      {"lg1 below, lg2 full", 50, 0, 100, 5, ".lg1", false},
      {"both below, lg2 older", 50, 5, 50, 0, ".lg1", false},
      {"both below, lg2 newer", 50, 0, 50, 5, ".lg2", false},
      {"both below, same time", 50, 0, 50, 0, ".lg2", false},
      {"lg1 full, lg2 below", 100, 5, 50, 0, ".lg2", false},
      {"both full, lg1 older", 100, 0, 120, 5, ".lg1", true},
      {"both full, lg2 older", 120, 5, 100, 0, ".lg2", true},
      {"both full, same time", 100, 0, 100, 0, ".lg2", true},
  };
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // Set after log_init, which takes max_logsize from the settings.
  max_logsize = 100;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The log was started once, before the loop, so each row also relies on nl_log looking at the
    // files anew for its line.
    unlink(file(".lg1").c_str());
    unlink(file(".lg2").c_str());
    if (row.size1 >= 0) lay_file(file(".lg1"), row.size1, row.time1);
    if (row.size2 >= 0) lay_file(file(".lg2"), row.size2, row.time2);
    guard(20, 1, 1, "f");
    ASSERT_EQ(nl_log("marker"), 0);
    std::string chosen = read_file(file(row.chosen));
    ASSERT_GE(chosen.size(), 7u);
    EXPECT_EQ(chosen.substr(chosen.size() - 7), "marker\n");
    std::string other = read_file(file(std::string(row.chosen) == ".lg1" ? ".lg2" : ".lg1"));
    EXPECT_EQ(other.find("marker"), std::string::npos);
    if (row.emptied) {
      EXPECT_EQ(split_lines(chosen).size(), 1u) << "the older full file starts afresh";
    }
  }
}

TEST_F(Log, PrivateModeTakesTheOtherFileAtTheLimit) {
  setenv("MAX_LOGSIZE", "200", 1);
  // Level 10 keeps the banner out, so only the lines of the loop count towards the limit.
  setenv("OKUTLOGLEVEL", "10", 1);
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  EXPECT_EQ(max_logsize, 200);
  guard(10, 1, 1, "f");
  // The bound of 100 on i ends the loop even if the file stops growing.
  int i = 0;
  while (lg1().size() < 200 && i < 100) nl_log("line %d", i++);
  // The line that reached the limit went whole into .lg1; the other file is not touched until the
  // next line.
  EXPECT_EQ(lg2(), "");
  // Reading the missing .lg2 may have left an errno, which nl_log would print after the text, and
  // "next" would no longer end its line.
  guard(10, 1, 1, "f");
  nl_log("next");
  EXPECT_NE(lg2().find("next\n"), std::string::npos);
  EXPECT_EQ(lg1().find("next"), std::string::npos);
}

TEST_F(Log, FilesAndLockGetMode0644WhateverTheUmask) {
  // With no umask in the way, the modes found below are those the log code itself asks for.
  umask(0);
  lay_file(file(".lg1"), 0, 0);
  // Starts from a wider mode, to show that a file that already exists is brought to 0644 as well
  // as a new one.
  chmod(file(".lg1").c_str(), 0666);
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  struct stat st;
  ASSERT_EQ(stat(file(".lg1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(file(".lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // The umask belongs to the whole process, so later tests would otherwise create files with it.
  umask(022);
}

// A symbolic link planted in place of a log file or of the lock file is never
// followed: the line (or the start) fails, the refusal goes to the error stream, and
// the link's target keeps its bytes and its mode.
TEST_F(Log, SymbolicLinkInPlaceOfALogFileOrTheLockIsRefused) {
  for (const char *suffix : {".lg1", ".lck"}) {
    SCOPED_TRACE(suffix);
    const std::string target = tree.path(std::string("tmp/target") + suffix);
    {
      std::FILE *f = std::fopen(target.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("precious\n", f);
      std::fclose(f);
    }
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // log_init has not run yet in the first round, so the directory may be missing; in later
    // rounds EEXIST is fine.
    ASSERT_EQ(mkdir(logdir().c_str(), 0755) == 0 || errno == EEXIST, true);
    unlink(file(suffix).c_str());
    ASSERT_EQ(symlink(target.c_str(), file(suffix).c_str()), 0);

    int init = 0, line = 0;
    // Both calls run inside the capture, since a refusal may be reported by the start and again by
    // the line.
    const std::string errors = error_stream_of([&] {
      init = log_init(1, "tool", "OKUT", "app", 0);
      guard(20, 1, 1, "f");
      line = nl_log("a line");
    });

    if (std::string(suffix) == ".lck") {
      EXPECT_EQ(init, -1);
      EXPECT_STREQ(errstr, "Can't find lock file");
      EXPECT_EQ(errors, "Refusing the log lock file " + file(suffix) + ": a symbolic link stands in its place\n");
    } else {
      EXPECT_EQ(init, -1);  // the banner cannot be written either
      EXPECT_EQ(line, -1);
      EXPECT_STREQ(errstr, "Can't open public log file");
      // Searched for instead of compared whole, because the banner and the line may each leave a
      // refusal.
      EXPECT_NE(errors.find("Refusing the log file " + file(suffix) + ": a symbolic link stands in its place\n"),
                std::string::npos)
          << errors;
    }
    EXPECT_EQ(read_file(target), "precious\n");
    struct stat st;
    // stat follows the link and so shows the target's mode, while lstat below looks at the link
    // itself and shows that it was not replaced.
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    struct stat lst;
    ASSERT_EQ(lstat(file(suffix).c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    unlink(file(suffix).c_str());
    if (log_fdlock >= 0) close(log_fdlock);
    // Marks that no lock descriptor is held. A closed number left here could later belong to an
    // unrelated file.
    log_fdlock = -1;
  }
}

TEST_F(Log, LogDirectoryIsMadeWithMode0755) {
  std::string dir = logdir();
  // Removes the directory if it is there and empty, so that log_init has to make it.
  rmdir(dir.c_str());
  // Without a umask, 0755 can only come from the log code; under 022 a request for 0777 would look
  // the same.
  umask(0);
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  umask(022);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Log, OrdinaryUserLogsUnderTheHomeDirectory) {
  if (geteuid() != 0) {
    EXPECT_EQ(set_dirlog(), 0);
    EXPECT_EQ(std::string(dirlog), tree.home() + "/.app");
    return;
  }
  // As root, check the other branch in a child that gives up its user id.
  chmod(tree.root().c_str(), 0755);
  // The child runs as another user and must be able to create .app in the home directory and to
  // pass through the tree above it.
  chmod(tree.home().c_str(), 0777);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Changes the real, effective and saved ids, which cannot be undone; hence the child process.
    // The exit codes 3 to 6 tell which step failed, and _exit keeps the child from running the
    // parent's exit handlers.
    if (setresuid(65534, 65534, 65534) != 0) _exit(3);
    if (set_dirlog() != 0) _exit(4);
    if (std::string(dirlog) != tree.home() + "/.app") _exit(5);
    struct stat st;
    if (stat((tree.home() + "/.app/log").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) _exit(6);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Log, DebugFlagSendsLinesToTheErrorStream) {
  int rc = -1;
  const std::string errors = error_stream_of([&] {
    rc = log_init(1, "tool", "OKUT", "app", 1);
    // A limit of one byte would push the second line to another file; on the error stream it has
    // no effect, and both lines are expected there.
    max_logsize = 1;
    guard(20, 1, 1, "f");
    nl_log("to stderr");
    nl_log("again");
  });
  ASSERT_EQ(rc, 0);
  auto lines = split_lines(errors);
  // The banner starts with a line end, so entry 0 is an empty line, entry 1 the banner and entries
  // 2 and 3 the two messages.
  ASSERT_EQ(lines.size(), 4u);  // banner (two lines) and two lines
  EXPECT_EQ(undated(lines[2]), "I00010001 tool (" + pidtext() + ") f: to stderr\n");
  EXPECT_EQ(undated(lines[3]), "I00010001 tool (" + pidtext() + ") f: again\n");
  EXPECT_EQ(access(file(".lg1").c_str(), F_OK), -1);
}

TEST_F(Log, FailuresLeaveTheirTexts) {
  guard(20, 1, 1, "f");
  EXPECT_EQ(nl_log("before start"), -1);
  EXPECT_STREQ(errstr, "Open the log file first");

  std::string dir = logdir();
  rmdir(dir.c_str());
  // A plain file now stands where the directory should be, so the start fails in both modes with
  // the same text.
  FILE *f = fopen(dir.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(log_init(1, "tool", "OKUT", "app", 0), -1);
  EXPECT_STREQ(errstr, "Can't use Nlp log dir");
  EXPECT_EQ(log_init(0, "tool", "OKUT", "app", 0), -1);
  EXPECT_STREQ(errstr, "Can't use Nlp log dir");
}

TEST_F(Log, ALockThatCannotBeTakenFailsTheLineInsteadOfHanging) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  std::string before = lg1();
  close(log_fdlock);  // the descriptor is now bad: flock fails with EBADF
  guard(20, 1, 1, "f");
  EXPECT_EQ(nl_log("lost"), -1);
  EXPECT_STREQ(errstr, "Can't find lock file");
  EXPECT_EQ(lg1(), before);
  sigset_t mask;
  // With a null new set the call only reports the current mask and changes nothing.
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "the signal mask is restored on failure";
  log_fdlock = -1;
}

TEST_F(Log, SignalsAreBlockedOnlyWhileALineIsWritten) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  sigset_t mask;
  guard(20, 1, 1, "f");
  nl_log("x");
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
  EXPECT_FALSE(sigismember(&mask, SIGCHLD));
}

TEST_F(Log, AForkedChildTakesTheLockOfItsOwn) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // Taken before the fork on purpose. An flock lock belongs to the open file description, which
  // fork shares, so a child using the inherited descriptor would count as holder and would not
  // wait. It has to open the lock file itself.
  ASSERT_EQ(semlog_wait(), 0);  // the parent holds the lock
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    guard(20, 1, 1, "child");
    _exit(nl_log("child line") == 0 ? 0 : 1);
  }
  // While the parent holds the lock the child must wait: once it waits for it, a
  // marker is written under the lock.
  ASSERT_TRUE(testsupport::wait_blocked_on_lock(pid)) << "the child never waited for the lock";
  // Written directly, because nl_log would ask for the lock that this process already holds.
  int fd = open(file(".lg1").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "PARENT\n", 7), 7);
  close(fd);
  // Releases the lock and lets the child write; its line must therefore come after the marker.
  semlog_signal();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string all = lg1();
  size_t parent = all.find("PARENT\n"), child = all.find("child line\n");
  ASSERT_NE(parent, std::string::npos);
  ASSERT_NE(child, std::string::npos);
  EXPECT_LT(parent, child) << all;
}

TEST_F(Log, ErrLogLevelsFromPriorities) {
  // In these rows a priority with 0x10 or 0x20 in it gives E whatever its low digit. Otherwise the
  // low hexadecimal digit decides: 1 and 2 give I, 3 gives X, 4 to 7 give V, and 0, 8 and 9 give
  // D. 0x40 changes nothing, so 0x41 acts like 1.
  const struct {
    int priority;
    char letter;
  } rows[] = {{0x13, 'E'}, {0x20, 'E'}, {0x11, 'E'}, {1, 'I'}, {2, 'I'},    {0x41, 'I'}, {3, 'X'}, {4, 'V'},
              {5, 'V'},    {6, 'V'},    {7, 'V'},    {8, 'D'}, {0, 'D'},    {9, 'D'},    {0x48, 'D'}};
  // err_log drops what is above the configured level, so the level must be 80 for the D rows to
  // appear.
  setenv("OKUTLOGLEVEL", "80", 1);
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.priority);
    EXPECT_EQ(err_log(r.priority, "prio %d", r.priority), 0);
    // err_log has no module or message number to print: both are 0, and the function name is
    // "builtin".
    std::string expected = std::string(1, r.letter) + "00000000 builtin: prio " + std::to_string(r.priority) + "\n";
    EXPECT_EQ(undated(last_line()), expected);
  }
}

TEST_F(Log, ErrLogWritesTheTextAsItStands) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // The finished text is not taken as a format again, so the per cent signs brought by the
  // argument come out unchanged.
  err_log(1, "%s", "100% done %d");
  EXPECT_EQ(undated(last_line()), "I00000000 tool (" + pidtext() + ") builtin: 100% done %d\n");
  // Its line ends become blanks; its other control characters are escaped as nl_log's.
  err_log(1, "%s", "a\nb\033[0m\r");
  EXPECT_EQ(undated(last_line()), "I00000000 tool (" + pidtext() + ") builtin: a b\\x1b[0m\\r\n");
  size_t before = lg1().size();
  // A line dropped for its level counts as success and returns 0.
  EXPECT_EQ(err_log(4, "too detailed"), 0);
  EXPECT_EQ(lg1().size(), before) << "level 40 is above the configured 20";
}

TEST_F(Log, AssertError) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  assert_error("f.c", 12);
  // The fixed head stands for level 10, module 50 and message 10.
  EXPECT_EQ(undated(last_line()),
            "E00500010 tool (" + pidtext() + ") assert_error: Assertion failed at line 12 in file f.c\n");
  size_t before = lg1().size();
  // The mask is set directly in the global, without a new start, and takes effect at the next
  // call.
  nl_mask = 1;
  assert_error("f.c", 13);
  EXPECT_EQ(lg1().size(), before);
}

TEST(SignalStr, NamesAndOthers) {
  // A number without a name, including zero and negative ones, comes back as "SIG:" followed by
  // the number.
  const struct {
    int sig;
    const char *name;
  } rows[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
              {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGBUS, "SIGBUS"},
              {SIGSEGV, "SIGSEGV"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
              {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGCONT, "SIGCONT"}, {SIGCHLD, "SIGCHLD"},
              {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"}, {SIGIO, "SIGIO"},     {SIGUSR1, "SIGUSR1"},
              {SIGUSR2, "SIGUSR2"}, {99, "SIG:99"},       {0, "SIG:0"},         {-4, "SIG:-4"}};
  for (const auto &r : rows) EXPECT_STREQ(signal_str(r.sig), r.name) << r.sig;
}

TEST_F(Log, ResetDefaultsRereadsTheSettings) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  size_t before = lg1().size();
  log_reset_defaults(nullptr, "OKUT");
  EXPECT_EQ(lg1().size(), before) << "nothing changed, nothing written";

  setenv("OKUTLOGLEVEL", "40", 1);
  setenv("MAX_LOGSIZE", "5000", 1);
  log_reset_defaults(nullptr, "OKUT");
  EXPECT_EQ(nl_loglevel, 40);
  // Follows from the new level, 40 being above 30, as in xlog_setlevel.
  EXPECT_EQ(nl_highlog, 1);
  EXPECT_EQ(max_logsize, 5000);
  // This notice has neither date nor head, so it is compared whole, without undated().
  EXPECT_EQ(lg1().substr(before), ">>>>>>>>> LOG VARS RESET USING PREF, LOGLEVEL=\"40\"\n");

  before = lg1().size();
  setenv("OKUTLOGLEVEL", "60", 1);
  setenv("OKUTMASK", "2", 1);
  log_reset_defaults(nullptr, "OKUT");
  EXPECT_EQ(nl_mask, 2);
  EXPECT_EQ(lg1().substr(before), ">>>>>>>>> LOG VARS RESET USING PREF, LOGLEVEL=\"60\", MASK=\"2\"\n");
}

TEST_F(Log, SettingsComeThroughThePreferenceHook) {
  // Static because the hook is a plain function pointer: the lambda may capture nothing, yet must
  // reach the map. The pointers it returns lead into the map's strings, so the map must stay
  // unchanged while they are in use.
  static std::map<std::string, std::string> prefs;
  prefs = {{"OKUTLOGLEVEL", "50"}, {"MAX_LOGSIZE", "1234"}};
  pfngetpref = [](const char *name) -> char * {
    auto it = prefs.find(name);
    return it == prefs.end() ? nullptr : it->second.data();
  };
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // Put back at once, so that later tests read their settings from the environment again.
  pfngetpref = mygetenv;
  EXPECT_EQ(nl_loglevel, 50);
  EXPECT_EQ(max_logsize, 1234);
}

TEST_F(Log, NewSubdirectoryTakesTheNextLines) {
  ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  // A copy, because the next call changes dirlog.
  std::string old = dirlog;
  // The result is -1 although the directory does change, so a caller cannot read it as "nothing
  // happened".
  EXPECT_EQ(set_new_subdirlog(getuid(), getgid(), "svc"), -1);
  EXPECT_EQ(std::string(dirlog), old + "/log/svc");
  // The notice is the last line of the old file: it is written before the move and names the
  // directory where the next lines go.
  EXPECT_EQ(undated(last_line()),
            "E00500020 tool (" + pidtext() + ") set_new_subdirlog: Change dirlog, next log in " + old + "/log/svc/log\n");
  guard(20, 1, 1, "f");
  nl_log("moved");
  std::string moved = read_file(old + "/log/svc/log/app.lg1");
  EXPECT_NE(moved.find("f: moved\n"), std::string::npos);
  EXPECT_EQ(lg1().find("moved\n"), std::string::npos);
  EXPECT_EQ(access((old + "/log/svc/log/app.lck").c_str(), F_OK), -1) << "the lock file stays where it was";
}

// Two processes write 10,000 lines each into one shared log at the same time.
class TwoWriters : public Log {
 protected:
  static constexpr int kLines = 10000;
  std::string pad = std::string(40, 'p');
  // The whole length of one line (all fields have fixed widths here).
  size_t line_length() const {
    // The date, the head up to the parenthesis, the process number, the text with its five-digit
    // counter, the padding and the line end. With a four-digit process number that is 20 + 16 + 4
    // + 25 + 40 + 1 = 106 bytes.
    return 20 + std::string("I00070001 tool (") .size() + pidtext().size() + std::string(") w: writer 1 line 00000 ").size() +
           pad.size() + 1;
  }
  // The type a signal handler may write to. After the fork each writer counts in its own copy.
  static inline volatile sig_atomic_t signals_caught = 0;
  static void catch_signal(int) { signals_caught = signals_caught + 1; }
  // With `signals`, each writer catches SIGCHLD the way the programs do (no restart of
  // an interrupted call) and a timer sends it one every 50 microseconds, so that
  // waits for the lock and writes are interrupted again and again; a writer that
  // caught none exits with 2.
  void run_writers(bool signals = false) {
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
      pids[w] = fork();
      ASSERT_GE(pids[w], 0);
      if (pids[w] == 0) {
        timer_t timer{};
        if (signals) {
          oku_signal(SIGCHLD, catch_signal);
          // The timer is made in the child because a fork does not pass timers on.
          struct sigevent event {};
          event.sigev_notify = SIGEV_SIGNAL;
          event.sigev_signo = SIGCHLD;
          // The interval comes first, then the time to the first signal, both in seconds and
          // nanoseconds.
          const struct itimerspec every = {{0, 50000}, {0, 50000}};
          if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &every, nullptr) != 0)
            _exit(3);
        }
        int failed = 0;
        for (int i = 0; i < kLines; ++i) {
          // Called before every line because an errno left behind would be printed too, and the
          // lines would lose their fixed length.
          guard(20, 7, 1, "w");
          if (nl_log("writer %d line %05d %s", w, i, pad.c_str()) != 0) ++failed;
        }
        if (signals) timer_delete(timer);
        // A failed line takes precedence: 1 is returned for it even when no signal was caught.
        _exit(failed ? 1 : signals && signals_caught == 0 ? 2 : 0);
      }
    }
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
  // Checks every line's format and returns the (writer, number) pairs in file order.
  std::vector<std::pair<int, int>> parse(const std::string &text) {
    // Both writers print the parent's process number, since the process text was made by log_init
    // before the fork; pidtext() here therefore fits their lines.
    std::regex shape(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} I00070001 tool \()" + pidtext() +
                     R"(\) w: writer ([01]) line (\d{5}) )" + pad + "\n");
    std::vector<std::pair<int, int>> out;
    int bad = 0;
    for (const auto &line : split_lines(text)) {
      std::smatch m;
      if (std::regex_match(line, m, shape))
        out.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
      else if (++bad < 5)
        ADD_FAILURE() << "torn or mixed line: " << line;
    }
    EXPECT_EQ(bad, 0);
    // split_lines supplies a missing last line end, so a text cut off at its end shows only here.
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return out;
  }
  void SetUp() override {
    Log::SetUp();
    // Has to follow Log::SetUp, which removes this variable, and come before log_init, which reads
    // it.
    setenv("OKUTLOGLEVEL", "10", 1);  // no banner: the files hold the writers' lines only
    ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
  }
};

// Both files are used and nothing is lost, also while signals keep interrupting the
// writers.
TEST_F(TwoWriters, WithALimitBetweenHalfAndAllBothFilesAreUsedAndNothingIsLost) {
  size_t total = 2 * kLines * line_length();
  // Three quarters of 20,000 equal lines are exactly 15,000, so .lg1 fills after that many and the
  // other 5,000 go to .lg2. As the second file stays below the limit, neither is emptied.
  max_logsize = static_cast<long>(total * 3 / 4);
  for (bool signals : {false, true}) {
    SCOPED_TRACE(signals ? "interrupted by signals" : "undisturbed");
    unlink(file(".lg1").c_str());
    unlink(file(".lg2").c_str());
    run_writers(signals);
    std::string one = lg1(), two = lg2();
    EXPECT_GE(one.size(), static_cast<size_t>(max_logsize));
    EXPECT_GT(two.size(), 0u);
    EXPECT_EQ(one.size() + two.size(), total);
    auto lines = parse(one);
    auto more = parse(two);
    // .lg2 is begun only when .lg1 is full, so joining them in this order keeps the order of
    // writing.
    lines.insert(lines.end(), more.begin(), more.end());
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kLines));
    int next[2] = {0, 0};
    for (auto [w, n] : lines) {
      // The numbers of one writer must follow without a gap; the two writers may be mixed in any
      // way.
      ASSERT_EQ(n, next[w]) << "writer " << w << " lost or reordered a line";
      ++next[w];
    }
  }
}

TEST_F(TwoWriters, WithASmallLimitNoLineIsTornOrMixed) {
  // Far below the total written, so the files are emptied again and again and older lines
  // disappear as intended. That is why only rising numbers are asked for below, not unbroken ones.
  max_logsize = 8192;
  run_writers();
  std::string one = lg1(), two = lg2();
  for (const std::string *text : {&one, &two}) {
    // A line is started only in a file below the limit, so a file can pass it by less than one
    // line.
    EXPECT_LT(text->size(), static_cast<size_t>(max_logsize) + line_length());
    auto lines = parse(*text);
    EXPECT_FALSE(lines.empty());
    // Starts below zero so that line number 0 also counts as rising.
    int last[2] = {-1, -1};
    for (auto [w, n] : lines) {
      EXPECT_GT(n, last[w]) << "lines of one writer stay in order";
      last[w] = n;
    }
  }
}
}  // namespace
