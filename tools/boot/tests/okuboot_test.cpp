// okuboot run as a process on a temporary product tree whose boot table is written
// through the library. The program only works for the super-user: the cases that
// run commands are skipped when the tests do not run as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/boottab.h"
#include "runtime/progenv.h"
#include "runtime/version.h"
#include "testsupport/product_tree.h"

extern char **environ;

namespace {
using testsupport::ProductTree;
using testsupport::read_file;

// Marks a priority that write_table leaves unset; INT_MIN itself can therefore not be written as
// one.
constexpr int NO_PRIO = INT_MIN;

// One row of a test's table, given as start priority, stop priority, start command, stop command.
// The commands are borrowed pointers, so the strings behind them must live until write_table
// returns.
struct Entry {
  int startprio = NO_PRIO;
  int stopprio = NO_PRIO;
  const char *startcmd = nullptr;
  const char *stopcmd = nullptr;
};

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

// Exit status of a child that could not become the user nobody.
constexpr int NO_SWITCH = 97;

// Runs okuboot with the words, as the user nobody when asked; the child is killed
// when it has not ended within 30 seconds.
Result run_okuboot(const std::vector<std::string> &words, bool as_nobody = false) {
  Result r;
  int out[2];
  if (pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (as_nobody) {
      struct passwd *pw = getpwnam("nobody");
      // Groups and group id go first: after setuid the process no longer has the right to change
      // them.
      if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
        _exit(NO_SWITCH);
    }
    std::vector<char *> argv{const_cast<char *>(OKUBOOT_BIN)};
    for (const auto &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    execv(OKUBOOT_BIN, argv.data());
    // 98 means that execv failed, as distinct from 97 for the switch of user.
    _exit(NO_SWITCH + 1);
  }
  // The parent's copy of the write end has to go, or read would not report the end of the output.
  close(out[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buf[4096];
  for (;;) {
    struct pollfd p = {out[0], POLLIN, 0};
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now())
                   .count();
    // left is measured against one fixed deadline, so output that trickles in does not extend the
    // run. A child killed here shows up below as status 128 + 9 = 137.
    if (left <= 0 || poll(&p, 1, left) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, n);
  }
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// Holds a product tree of its own for each test, as gtest builds a new fixture object every time.
// write_table fills the boot table, and the record and the log show what okuboot ran.
class Okuboot : public ::testing::Test {
 protected:
  void SetUp() override {
    myenviron = environ;
    ASSERT_EQ(set_dirvusk(), -1);
    table = tree.path("okuboot/okuboot.cf");
    record = tree.path("tmp/record");
  }

  // Writes the entries through the library, as the daemon and the servers do.
  void write_table(const std::vector<Entry> &entries) {
    myenviron = environ;  // setenv may have moved the process environment
    boot_session *s = boot_init();
    ASSERT_NE(s, nullptr);
    // The file is opened and locked before entries are added, and closed before the session is
    // freed. A failed ASSERT leaves write_table alone; the calling test goes on.
    ASSERT_EQ(boot_open_lock_read_table(s), 1);
    int id = 0;
    for (const auto &en : entries) {
      boot_entry *e = boot_add_entry(s);
      ASSERT_NE(e, nullptr);
      boot_set_id(e, std::to_string(++id).c_str());
      boot_set_owner(e, "test");
      if (en.startprio != NO_PRIO) boot_set_start_prio(e, en.startprio);
      if (en.stopprio != NO_PRIO) boot_set_stop_prio(e, en.stopprio);
      if (en.startcmd) boot_set_start_cmd(e, en.startcmd);
      if (en.stopcmd) boot_set_stop_cmd(e, en.stopcmd);
    }
    ASSERT_EQ(boot_write_file(s), 1);
    boot_close_free_file(s);
    boot_free_session(s);
  }

  // A command that appends a word to the record file.
  std::string note(const std::string &word) const { return "echo " + word + " >> " + record; }

  std::string log() const { return tree.read("log/okuboot.lg1"); }

  ProductTree tree;
  std::string table;
  std::string record;
};

// A macro, because GTEST_SKIP returns from the function it stands in: in a helper it would leave
// the helper and the test would go on.
#define NEEDS_ROOT()                                                                  \
  do {                                                                                \
    if (geteuid() != 0)                                                               \
      GTEST_SKIP() << "okuboot only runs for the super-user; run the tests as root " \
                      "to cover this case";                                           \
  } while (0)

TEST_F(Okuboot, StartRunsTheCommandsByAscendingStartPriority) {
  NEEDS_ROOT();
  std::string c50 = note("50"), cm1000 = note("-1000"), c10 = note("10");
  // The stop priorities 1, 2, 3 follow the order of the table, so a run sorted by them would
  // record 50, -1000, 10. The first entry has no start priority and is expected after 10, where 50
  // would stand.
  write_table({{NO_PRIO, 1, c50.c_str()}, {-1000, 2, cm1000.c_str()}, {10, 3, c10.c_str()}});
  Result r = run_okuboot({"start"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(record), "-1000\n10\n50\n");
  std::string lg = log();
  EXPECT_NE(lg.find("The start command `" + cm1000 + "' returned 0"), std::string::npos) << lg;
}

TEST_F(Okuboot, StopRunsTheCommandsByAscendingStopPriority) {
  NEEDS_ROOT();
  std::string s1000 = note("1000"), s50 = note("50"), s0 = note("0");
  // Start priorities would give 1000, 50, 0, and a comparison as text 0, 1000, 50; the expected
  // record, 0, 50, 1000, fits neither.
  write_table({{1, 1000, nullptr, s1000.c_str()},
               {2, NO_PRIO, nullptr, s50.c_str()},
               {3, 0, nullptr, s0.c_str()}});
  for (const char *word : {"stop", "-stop", "--stop"}) {
    // note appends, so the record of the word before has to go.
    unlink(record.c_str());
    Result r = run_okuboot({word, "ignored"});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(read_file(record), "0\n50\n1000\n") << word;
  }
  EXPECT_NE(log().find("The stop command `" + s0 + "' returned 0"), std::string::npos);
}

TEST_F(Okuboot, EveryStartWordRunsTheStartCommands) {
  NEEDS_ROOT();
  std::string c = note("ran"), s = note("stopped");
  write_table({{1, 1, c.c_str(), s.c_str()}});
  for (const char *word : {"start", "-start", "--start"}) {
    unlink(record.c_str());
    Result r = run_okuboot({word});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(read_file(record), "ran\n") << word;
  }
}

// The recorder shows the path it was started under ($0), which tells whether the
// program joined the variable's value and the rest with exactly one "/".
TEST_F(Okuboot, LeadingVariableIsExpandedWithExactlyOneSlash) {
  NEEDS_ROOT();
  std::string bin = tree.path("bin");
  tree.write("bin/rec", "#!/bin/sh\necho \"$0 $*\" >> " + record + "\n", 0755);
  setenv("OKUBOOT_T_SLASH", (bin + "/").c_str(), 1);
  setenv("OKUBOOT_T_PLAIN", bin.c_str(), 1);
  unsetenv("OKUBOOT_T_UNSET");
  // The value in entry 1 ends in "/", so the program drops the one in the command. Entry 4 names a
  // directory, which the shell cannot run, so it leaves no record. In entry 5 the shell joins
  // "bin/" and "/rec" as they are, hence the double slash expected below.
  write_table({
      {1, 1, "$OKUBOOT_T_SLASH/rec one"},
      {2, 1, "$OKUBOOT_T_PLAIN/rec two"},
      {3, 1, "$OKUBOOT_T_UNSET/rec three"},  // runs as written: the shell makes it /rec
      {4, 1, "$OKUBOOT_T_SLASH"},            // no "/": left to the shell
      {5, 1, "x=$OKUBOOT_T_SLASH/rec; $OKUBOOT_T_PLAIN/rec five $x"},
  });
  Result r = run_okuboot({"start"});
  EXPECT_EQ(r.status, 0);
  // Entry 5 does not begin with "$": the shell expands both variables itself.
  EXPECT_EQ(read_file(record), bin + "/rec one\n" + bin + "/rec two\n" + bin + "/rec five " + bin +
                                   "//rec\n");
  std::string lg = log();
  EXPECT_NE(lg.find("The start command `$OKUBOOT_T_SLASH/rec one' returned 0"), std::string::npos)
      << "the log shows the command as stored\n" << lg;
  EXPECT_NE(lg.find("The start command `$OKUBOOT_T_UNSET/rec three' returned 127"),
            std::string::npos)
      << lg;
}

TEST_F(Okuboot, FailingOrMissingCommandsDoNotStopTheRun) {
  NEEDS_ROOT();
  std::string after = note("after");
  // One way to fail per entry: a non-zero exit, a shell that kills itself ($$ is its own process
  // id), and no start command at all. Entry 4 comes last by start priority, so its record proves
  // that the run got past the others.
  write_table({
      {1, 1, "exit 7"},
      {2, 1, "kill -9 $$"},
      {3, 1, nullptr, "echo only-stop"},
      {4, 1, after.c_str()},
  });
  Result r = run_okuboot({"start"});
  // The exit status tells whether the table could be used, not how the commands ended.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(record), "after\n");
  std::string lg = log();
  EXPECT_NE(lg.find("The start command `exit 7' returned 7"), std::string::npos) << lg;
  EXPECT_NE(lg.find("The start command `kill -9 $$' returned -2"), std::string::npos) << lg;
  EXPECT_NE(lg.find("start command not found"), std::string::npos) << lg;
}

TEST_F(Okuboot, CommentsInTheTableAreNotEntries) {
  NEEDS_ROOT();
  // Written by hand, since write_table has no way to add a comment. The ">" signs from note may
  // stand unescaped in an XML attribute value.
  tree.write("okuboot/okuboot.cf",
             "<?xml?>\n<okuml:boottable>\n\t<!-- started first -->\n"
             "\t<okuml:bootentry id=\"1\" owner=\"t\" startcmd=\"" + note("one") +
                 "\"/>\n</okuml:boottable>\n",
             0600);
  Result r = run_okuboot({"start"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(record), "one\n");
  // A comment taken for an entry would have no command and would log this line.
  EXPECT_EQ(log().find("start command not found"), std::string::npos) << log();
}

TEST_F(Okuboot, MissingTableRunsNothingAndSucceeds) {
  NEEDS_ROOT();
  Result r = run_okuboot({"start"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(access(table.c_str(), F_OK), 0);
}

TEST_F(Okuboot, UnreadableTableEndsWithStatus1) {
  NEEDS_ROOT();
  // The closing tag does not match, so the whole file is refused and the entry that stands before
  // the error does not run either.
  tree.write("okuboot/okuboot.cf",
             "<okuml:boottable><okuml:bootentry startcmd=\"" + note("x") + "\"></x>", 0600);
  Result r = run_okuboot({"start"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(record), "");
  EXPECT_NE(log().find("couldn't open or get lock of okuboot file"), std::string::npos) << log();
}

TEST_F(Okuboot, TableThatOthersCouldChangeIsRefused) {
  NEEDS_ROOT();
  struct passwd *pw = getpwnam("nobody");
  const struct {
    const char *what;
    int mode;
    bool chown_nobody;
    const char *logged;
  } cases[] = {
      {"writable by others", 0602, false, "is writable by group or others"},
      {"writable by group", 0620, false, "is writable by group or others"},
      {"owned by another user", 0600, true, "is not owned by the super-user"},
  };
  for (const auto &c : cases) {
    if (c.chown_nobody && !pw) {
      ADD_FAILURE() << "no user nobody to own the table";
      continue;
    }
    unlink(table.c_str());
    // The first two cases expect the same message, so a log left from the case before could pass
    // for the new one.
    unlink(tree.path("log/okuboot.lg1").c_str());
    std::string cmd = note("ran");
    write_table({{1, 1, cmd.c_str(), cmd.c_str()}});
    // Changed after the write: the program is to meet a well-formed table whose mode or owner
    // alone is wrong.
    ASSERT_EQ(chmod(table.c_str(), c.mode), 0);
    if (c.chown_nobody) {
      ASSERT_EQ(chown(table.c_str(), pw->pw_uid, 0), 0);
    }
    for (const char *word : {"start", "stop"}) {
      Result r = run_okuboot({word});
      EXPECT_EQ(r.status, 1) << c.what << " " << word;
      EXPECT_EQ(read_file(record), "") << c.what << ": no command may run";
    }
    EXPECT_NE(log().find(c.logged), std::string::npos) << c.what << "\n" << log();
  }
}

TEST_F(Okuboot, OtherWordsPrintTheUsageLineWithoutTouchingTheTable) {
  NEEDS_ROOT();
  std::string cmd = note("ran");
  write_table({{1, 1, cmd.c_str(), cmd.c_str()}});
  // The words are compared whole and with their case: a trailing blank, a capital or an empty word
  // is no match, and the empty list runs the program with no word at all.
  const std::vector<std::vector<std::string>> lines = {
      {}, {"START"}, {"start "}, {"Stop"}, {"restart"}, {"--help"}, {"-"}, {""}, {"--help", "x"},
  };
  for (const auto &words : lines) {
    Result r = run_okuboot(words);
    std::string shown = words.empty() ? "(none)" : words[0];
    EXPECT_EQ(r.status, 0) << shown;
    EXPECT_EQ(r.out, "Usage: okuboot start|stop\n") << shown;
  }
  EXPECT_EQ(read_file(record), "");
}

TEST_F(Okuboot, VersionAndInfoAnswerTheSuperUser) {
  NEEDS_ROOT();
  Result r = run_okuboot({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(oku_version) + "\n");
  r = run_okuboot({"--info"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "okuboot: Okumen boot program\n");
}

TEST_F(Okuboot, OrdinaryUserIsRefusedEvenForVersion) {
  // The case runs for both kinds of user: root has the child switch to nobody, anyone else is an
  // ordinary user already.
  bool root = geteuid() == 0;
  std::string cmd = note("ran");
  if (root) {
    write_table({{1, 1, cmd.c_str()}});
    // The child switched to nobody must be able to write its record, were it to run.
    chmod(tree.path("tmp").c_str(), 0777);
  }
  // The user is checked before the words are read, so each of these gets the same refusal.
  for (const char *word : {"--version", "start", "--help"}) {
    Result r = run_okuboot({word}, root);
    if (r.status == NO_SWITCH || r.status == NO_SWITCH + 1)
      GTEST_SKIP() << "cannot run okuboot as the user nobody here (status " << r.status << ")";
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.out, "To use this program, you should be super user\n") << word;
  }
  EXPECT_EQ(read_file(record), "");
}
}  // namespace
