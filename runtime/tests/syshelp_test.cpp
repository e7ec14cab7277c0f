/*
 * Runs the system helpers against the real operating system: commands and pipes, path texts,
 * directories, user look-ups, tree walks and file locks. Mind the results when changing a check:
 * many of these helpers answer -1 for success and 0 for failure, while the directory makers and
 * the tree walk use 0 for success and -1 for failure. The tests change state of the whole process,
 * such as the working directory, umask, signal actions and timers. Steps that give up root or
 * limit processes run in the child of an exit test, and lock conflicts come from forked children,
 * because a process does not conflict with its own record locks.
 */
#include "runtime/syshelp.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "testsupport/lock_wait.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

extern char **environ;

namespace {
using testsupport::PrivateEnv;
using testsupport::ProductTree;


// Starts the log in private mode on the error stream, so that a test reads its lines.
bool log_to_stderr() {
  // The array is static because myenviron still points to it after the return. An environment that
  // is already set is left in place.
  static char *no_vars[] = {nullptr};
  if (!myenviron) myenviron = no_vars;
  return log_init(0, "syshelp", "OKUT", "syshelp", 1) == 0;
}

// Reads until end of file, which on a pipe comes once the last writer has closed its end.
std::string read_all(FILE *f) {
  std::string s;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Gives -1 for a path that cannot be looked up, which lets a test also check that something was
// not created.
int mode_of(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// ---- commands ----

TEST(SpecialSystem, ExitStatusSignalDeathAndPrivateEnvironment) {
  PrivateEnv env({"OKUMEN_DIR=/private/okumen", "PATH=/usr/bin:/bin"});
  // The same variable gets another value in the process environment, so the last check below
  // passes only if the command sees the private one.
  setenv("OKUMEN_DIR", "/process/okumen", 1);
  EXPECT_EQ(myspecialsystem("exit 3"), 3);
  EXPECT_EQ(myspecialsystem("exit 0"), 0);
  // $$ is the shell itself, so the command dies by a signal, which is reported as -2 and thus kept
  // apart from exit codes.
  EXPECT_EQ(myspecialsystem("kill -9 $$"), -2);
  EXPECT_EQ(myspecialsystem("test \"$OKUMEN_DIR\" = /private/okumen"), 0);
}

TEST(SpecialSystem, CallerSignalActionsAndAlarmComeBack) {
  // A handler with three arguments and extra flags is used because putting back just a handler
  // address would lose SA_SIGINFO and SA_RESTART.
  struct sigaction act {}, now{};
  act.sa_sigaction = [](int, siginfo_t *, void *) {};
  act.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGUSR1, &act, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGALRM, SIG_IGN);
  alarm(100);
  EXPECT_EQ(myspecialsystem("exit 0"), 0);
  // alarm(0) cancels the alarm and returns the seconds left. A result of 0 would mean that the
  // caller's alarm got lost during the command.
  unsigned left = alarm(0);
  EXPECT_GE(left, 1u);
  EXPECT_LE(left, 100u);
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_sigaction, act.sa_sigaction);
  EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_RESTART), SA_SIGINFO | SA_RESTART);
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(SpecialSystem, CommandGetsDefaultSignalActions) {
  // An ignored signal would stay ignored across exec; the command must see the
  // default action, so a shell that signals itself ends.
  signal(SIGINT, SIG_IGN);
  // If SIGINT were still ignored, the shell would go on to exit 0 and the result would be 0 and
  // not -2.
  EXPECT_EQ(myspecialsystem("kill -INT $$; exit 0"), -2);
}

TEST(SpecialSystem, PendingAlarmReachesTheCommand) {
  signal(SIGALRM, SIG_IGN);  // the caller gets it back after the command: harmless
  alarm(1);
  // exec puts sleep in the place of the shell, and a pending alarm survives exec, so after about a
  // second the signal ends sleep itself and no process stays behind.
  EXPECT_EQ(myspecialsystem("exec sleep 10"), -2);
  alarm(0);
}

// Becomes the unprivileged user (group first, or the root group's bits would apply).
bool drop_root() {
  if (geteuid() != 0) return true;
  // setuid comes last, since without root the two group calls would be refused.
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// The exit code tells which step failed: 3 for giving up root, 2 for the log, 1 for a wrong result
// or an action not restored. Root has to go first, because the process limit does not hold root
// back.
[[noreturn]] void run_without_processes() {
  if (!drop_root()) _exit(3);
  struct rlimit rl {0, 0};
  setrlimit(RLIMIT_NPROC, &rl);
  signal(SIGUSR2, SIG_IGN);
  if (!log_to_stderr()) _exit(2);
  int r = myspecialsystem("exit 0");
  // signal returns the action that was set before, so SIG_IGN here shows that the caller's setting
  // came back although no child was made.
  _exit(r == -3 && signal(SIGUSR2, SIG_DFL) == SIG_IGN ? 0 : 1);
}

// The exit test runs in a child process, so the lost privileges and the limit of 0 processes do
// not reach the tests that follow. The 11 in the expected log line is EAGAIN, the error of fork at
// that limit.
TEST(SpecialSystem, NoChildGivesMinusThree) {
  // Without any process left to make, the run fails with -3 and the caller's
  // actions are restored. A non-root user is needed for the process limit.
  EXPECT_EXIT(run_without_processes(), ::testing::ExitedWithCode(0),
              "E00020250 myspecialsystem: Fork error \\(11: ");
}

TEST(Popen, ReadWriteAndStatus) {
  ProductTree tree;
  PrivateEnv env({"PATH=/usr/bin:/bin", "WORD=private"});
  FILE *f = mypopen("echo a", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "a\n");
  EXPECT_EQ(mypclose(f), 0);

  f = mypopen("echo $WORD; exit 4", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "private\n");
  EXPECT_EQ(mypclose(f), 4);

  std::string out = tree.path("out.txt");
  f = mypopen(("cat > " + out).c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("hello\n", f);
  // mypclose waits for cat to end, so the file is complete when it is read in the next step.
  EXPECT_EQ(mypclose(f), 0);
  EXPECT_EQ(tree.read("out.txt"), "hello\n");

  f = mypopen("kill -9 $$", "r");
  ASSERT_NE(f, nullptr);
  read_all(f);
  EXPECT_EQ(mypclose(f), -2);
}

TEST(Popen, OtherModeStartsNothing) {
  for (const char *mode : {"x", "a", "", "+r"}) {
    EXPECT_EQ(mypopen("exit 0", mode), nullptr) << mode;
  }
  EXPECT_EQ(mypopen("exit 0", nullptr), nullptr);
  // waitpid fails with ECHILD only if this process has no child at all, which proves that none of
  // the refused modes started one.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// If the second child inherited the write end of the first pipe, cat would not see the end of its
// input while that child lives, and closing the first stream could hang.
TEST(Popen, SecondChildDoesNotHoldFirstPipe) {
  PrivateEnv env({"PATH=/usr/bin:/bin"});
  FILE *first = mypopen("cat > /dev/null", "w");
  ASSERT_NE(first, nullptr);
  struct stat st;
  ASSERT_EQ(fstat(fileno(first), &st), 0);
  // Under /proc a pipe shows as pipe:[inode], and both ends carry the same inode, so the number
  // taken from the parent's end finds either end in the child's list.
  std::string pipe_name = "pipe:[" + std::to_string(st.st_ino) + "]";
  FILE *second = mypopen("for f in /proc/$$/fd/*; do readlink $f; done; exit 0", "r");
  ASSERT_NE(second, nullptr);
  std::string fds = read_all(second);
  EXPECT_EQ(mypclose(second), 0);
  EXPECT_NE(fds.find("pipe:["), std::string::npos) << fds;  // its own pipe is listed
  EXPECT_EQ(fds.find(pipe_name), std::string::npos) << fds;
  EXPECT_EQ(mypclose(first), 0);
}

TEST(Popen, CloseOfForeignStreamWithoutChild) {
  FILE *f = fopen("/dev/null", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(mypclose(f), -1);
}

// ---- paths ----

TEST(Paths, UnixAndDosSeparators) {
  // Either kind of separator is accepted in both directions and a run of them shrinks to one,
  // while a single one at the end is kept.
  struct {
    const char *in, *unix_form, *dos_form;
  } cases[] = {
      {"a\\b//c", "a/b/c", "a\\b\\c"},
      {"a/b//c", "a/b/c", "a\\b\\c"},
      {"//a/\\\\b\\", "/a/b/", "\\a\\b\\"},
      {"plain", "plain", "plain"},
      {"", "", ""},
  };
  for (auto &c : cases) {
    // Both calls convert in place, so each gets its own copy of the input.
    std::string u = c.in, d = c.in;
    EXPECT_STREQ(tounixdir(u.data()), c.unix_form) << c.in;
    EXPECT_STREQ(todosdir(d.data()), c.dos_form) << c.in;
  }
}

TEST(Paths, AbsoluteName) {
  ProductTree tree;
  std::string home = tree.home();
  ASSERT_EQ(mychdir(home.c_str()), -1);
  std::string cwd = mygetcwd();  // the tree may lie below a symbolic link
  std::string parent = cwd.substr(0, cwd.rfind('/'));
  // Only the names here that begin with a dot get the current directory in front; rel/x stays
  // relative. A .. with nothing left to take away is dropped, so rel/../../y gives y, and a name
  // that ends up empty gives /.
  struct {
    std::string in, out;
  } cases[] = {
      {"./x/../y", cwd + "/y"},
      {".", cwd},
      {"../z", parent + "/z"},
      {"./a//b/", cwd + "/a/b"},
      {"/a/./b/", "/a/b"},
      {"/..", "/"},
      {"/", "/"},
      {"//a//b", "/a/b"},
      {"/a/b/../../..", "/"},
      {"rel/x", "rel/x"},
      {"rel/../../y", "y"},
      {"rel/..", "/"},
  };
  for (auto &c : cases) {
    // The result can be longer than the name, since the current directory may come in front of it,
    // hence the 1025 extra bytes.
    std::vector<char> out(c.in.size() + 1025);
    EXPECT_EQ(getabsname(c.in.c_str(), out.data()), -1);
    EXPECT_EQ(std::string(out.data()), c.out) << c.in;
  }
}

TEST(Paths, RelativeName) {
  // The common leading parts are dropped, each part left in from becomes .., and the rest of to
  // follows: from /a/b to /a/c/d only a is common, so b gives .. and c/d is added.
  struct {
    const char *from, *to, *out;
  } cases[] = {
      {"/a/b", "/a/c/d", "../c/d"},
      {"/a", "/a", "."},
      {"/a//b/", "/a/b", "."},
      {"/a/b/c", "/a", "../.."},
      {"/a", "/a/b/", "b"},
      {"/x", "/y/z", "../y/z"},
      {"/", "/u/v", "u/v"},
  };
  for (auto &c : cases) {
    char out[256];
    EXPECT_EQ(getrelnam(c.from, c.to, out), -1);
    EXPECT_STREQ(out, c.out) << c.from << " -> " << c.to;
  }
}

TEST(Paths, WhatsAcceptsAndRefuses) {
  std::setlocale(LC_ALL, "C");
  ProductTree tree;
  ASSERT_EQ(mychdir(tree.root().c_str()), -1);
  // The name is cut down in place to its first word. A blank name is refused without a report, and
  // 1024 characters is the longest that passes. A missing directory is reported as typed, except
  // that ./nodir appears with the current directory in front.
  struct {
    std::string in;
    int result;
    std::string after;   // the name as left in place
    std::string report;  // "" when nothing is reported
  } cases[] = {
      {"a+b@c", -1, "a+b@c", ""},
      {"  good.txt  more", -1, "good.txt", ""},
      {"#x:y_z-1.%&~=", -1, "#x:y_z-1.%&~=", ""},
      {"home/inner", -1, "home/inner", ""},
      {"-x", 0, "-x", "'-x': bad character"},
      {"a!b", 0, "a!b", "'a!b': bad character"},
      {"sp\"q", 0, "sp\"q", "'sp\"q': bad character"},
      {"nodir/f", 0, "nodir/f", "Can't access directory 'nodir'"},
      {"./nodir/f", 0, "./nodir/f", "Can't access directory '" + std::string(mygetcwd()) + "/nodir'"},
      {"/no/such/dir/f", 0, "/no/such/dir/f", "Can't access directory '/no/such/dir'"},
      {"", 0, "", ""},
      {"   ", 0, "", ""},
      {std::string(1024, 'n'), -1, std::string(1024, 'n'), ""},
      {std::string(1025, 'n'), 0, std::string(1025, 'n'),
       "File '" + std::string(1025, 'n') + "' name too large (Max:1024)"},
  };
  for (auto &c : cases) {
    // Reports of the row before are dropped, so the count of one below belongs to this name alone.
    testhooks::clear();
    std::string name = c.in;
    EXPECT_EQ(whats(name.data()), c.result) << c.in;
    // c_str() is needed because whats ends the name with a zero byte while the string object keeps
    // its old size.
    EXPECT_EQ(std::string(name.c_str()), c.after);
    if (c.report.empty()) {
      EXPECT_TRUE(testhooks::reports().empty()) << c.in;
    } else {
      ASSERT_EQ(testhooks::reports().size(), 1u) << c.in;
      EXPECT_EQ(testhooks::reports()[0].text, c.report);
      EXPECT_EQ(testhooks::reports()[0].key, "ERR_WHATS");
    }
  }
}

TEST(Paths, ComponentName) {
  // The result starts behind the last slash or colon, but one at the very end does not count: a/b/
  // gives b/ and a: stays whole. The pointer leads into the text passed in, so there is nothing to
  // release.
  struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"host:/a/b", "b"}, {"a/b/", "b/"}, {"abc", "abc"}, {"a:", "a:"},
      {"x/y:z", "z"},     {"/", "/"},     {"", ""},
  };
  for (auto &c : cases) {
    std::string s = c.in;
    EXPECT_STREQ(get_cpnt_name(s.data()), c.out) << c.in;
  }
  ASSERT_TRUE(log_to_stderr());
  testing::internal::CaptureStderr();
  char name[] = "host:/a/b";
  get_cpnt_name(name);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("E00010070 get_cpnt_name: Entering with host:/a/b\n"), std::string::npos) << log;
  EXPECT_NE(log.find("E00010070 get_cpnt_name: Exiting with b\n"), std::string::npos) << log;
}

TEST(Paths, ProgramPath) {
  char dir[] = "/srv/okumen";
  dirvusk = dir;
  char *p = bin_pathname("tool");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "/srv/okumen/bin/tool");
  xmfree(p);
  // A path like this is taken as it stands, without dirvusk in front, yet the result is still a
  // block that the caller has to give back.
  p = bin_pathname("./sub/tool");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "./sub/tool");
  xmfree(p);
  EXPECT_EQ(bin_pathname(""), nullptr);
  EXPECT_EQ(bin_pathname(nullptr), nullptr);
}

TEST(Paths, BasenameAndDirname) {
  // Separators at the end are dropped first, so /usr/lib/ and /usr/lib split alike. A text of
  // separators only has an empty base, unlike the POSIX basename, which gives a slash.
  struct {
    const char *in;
    int sep;
    const char *base, *dir;
  } cases[] = {
      {"/usr/lib/", '/', "lib", "/usr"},
      {"/usr/lib", '/', "lib", "/usr"},
      {"lib", '/', "lib", "."},
      {"/", '/', "", "/"},
      {"///", '/', "", "/"},
      {"/usr", '/', "usr", "/"},
      {"//a", '/', "a", "/"},
      {"a//b", '/', "b", "a"},
      {"", '/', "", "."},
      {"c:\\a\\b\\", '\\', "b", "c:\\a"},
  };
  for (auto &c : cases) {
    std::string b = c.in, d = c.in;
    EXPECT_STREQ(oku_basename_dirsep(b.data(), c.sep), c.base) << c.in;
    EXPECT_STREQ(oku_dirname_dirsep(d.data(), c.sep), c.dir) << c.in;
    if (c.sep == '/') {
      std::string b2 = c.in, d2 = c.in;
      EXPECT_STREQ(oku_basename(b2.data()), c.base);
      EXPECT_STREQ(oku_dirname(d2.data()), c.dir);
    }
  }
  // Null is answered differently by the two: the base is null, the directory is a dot.
  EXPECT_EQ(oku_basename(nullptr), nullptr);
  EXPECT_STREQ(oku_dirname(nullptr), ".");
}

TEST(Paths, UniqueNames) {
  // A name is built from the directory, an N, the process number in at least five digits and a
  // running count. The count goes on when the environment changes, and it is expected at 000
  // first, so nothing earlier in the process may have asked for a name.
  char pid[16];
  std::snprintf(pid, sizeof pid, "%05d", static_cast<int>(getpid()));
  {
    PrivateEnv env({"TMPDIR=/scratch"});
    EXPECT_EQ(std::string(myuname()), std::string("/scratch/N") + pid + "000");
    EXPECT_EQ(std::string(myuname()), std::string("/scratch/N") + pid + "001");
  }
  // A TMPDIR holding the literal text (null) counts as not set, and /tmp is used.
  PrivateEnv env({"TMPDIR=(null)"});
  EXPECT_EQ(std::string(myuname()), std::string("/tmp/N") + pid + "002");
}

TEST(Paths, CurrentDirectory) {
  ProductTree tree;
  EXPECT_EQ(mychdir(tree.path("bin").c_str()), -1);
  EXPECT_EQ(std::string(mygetcwd()).substr(std::string(mygetcwd()).rfind('/')), "/bin");
  EXPECT_EQ(mychdir(tree.path("absent").c_str()), 0);
  EXPECT_EQ(mychdir(nullptr), 0);
  EXPECT_EQ(myreaddir(nullptr), nullptr);
  EXPECT_EQ(myclosedir(nullptr), 0);
  DIR *d = myopendir(tree.path("bin").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (char *n = myreaddir(d)) names.push_back(n);
  EXPECT_EQ(names.size(), 2u);  // "." and ".."
  EXPECT_EQ(myclosedir(d), 0);
}

// ---- making directories ----

TEST(MakePath, ModeIsExactWhateverTheUmask) {
  ProductTree tree;
  // mkdir takes the umask bits away, and 0750 under 077 would come out as 0700, so the second
  // round passes only if the mode is set regardless of the mask. The mask in the name gives each
  // round a tree of its own.
  for (mode_t mask : {mode_t(0), mode_t(077)}) {
    umask(mask);
    std::string base = tree.path("m" + std::to_string(mask));
    std::string deep = base + "/b//c/";
    EXPECT_EQ(mymkpath(deep.c_str(), 0750), 0);
    EXPECT_EQ(mode_of(base), 0750);
    EXPECT_EQ(mode_of(base + "/b"), 0750);
    EXPECT_EQ(mode_of(base + "/b/c"), 0750);
  }
}

TEST(MakePath, ExistingFileInTheWayAndLongPrefix) {
  ProductTree tree;
  // 0711 differs from the 0755 asked for below, so a mode wrongly set on an existing directory
  // would show.
  chmod(tree.path("bin").c_str(), 0711);
  EXPECT_EQ(mymkpath(tree.path("bin").c_str(), 0755), 0);
  EXPECT_EQ(mode_of(tree.path("bin")), 0711);  // an existing directory is left alone
  tree.write("file", "x");
  EXPECT_EQ(mymkpath(tree.path("file").c_str(), 0755), -1);
  EXPECT_EQ(mymkpath(tree.path("file/sub").c_str(), 0755), -1);
  EXPECT_EQ(mymkpath("", 0755), -1);
  EXPECT_EQ(mymkpath(nullptr, 0755), -1);
  std::string longp = tree.path(std::string(2100, 'a'));
  EXPECT_EQ(mymkpath(longp.c_str(), 0755), -1);
}

TEST(MakePath, FilePathMakesOnlyTheDirectories) {
  ProductTree tree;
  umask(022);
  std::string f = tree.path("x/y/file.txt");
  EXPECT_EQ(mymkfilepath(f.c_str(), 0700), 0);
  EXPECT_EQ(mode_of(tree.path("x/y")), 0700);
  // The last part of the path is taken as a file and is not created; -1 says that nothing is
  // there.
  EXPECT_EQ(mode_of(f), -1);
  // With no directory part, or with only the root, there is nothing to make and the call succeeds.
  EXPECT_EQ(mymkfilepath("file.txt", 0700), 0);
  EXPECT_EQ(mymkfilepath("/file.txt", 0700), 0);
}

TEST(MakePath, CheckPathMakesParentsAndRestoresTheText) {
  ProductTree tree;
  umask(077);
  std::string f = tree.path("p/q/r/file");
  // chkpath gets writable text, so the copy is compared with the original after the call, both
  // here and after the failure further down.
  std::string text = f;
  EXPECT_EQ(chkpath(text.data(), 0755), -1);
  EXPECT_EQ(text, f);
  EXPECT_EQ(mode_of(tree.path("p/q/r")), 0755);
  EXPECT_EQ(mode_of(tree.path("p")), 0755);
  EXPECT_EQ(chkpath(text.data(), 0755), -1);  // already there

  tree.write("plain", "x");
  std::string bad = tree.path("plain/sub/file");
  text = bad;
  ASSERT_TRUE(log_to_stderr());
  testing::internal::CaptureStderr();
  EXPECT_EQ(chkpath(text.data(), 0755), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, bad);
  EXPECT_NE(log.find("E00010070 chkpath: Bad end\n"), std::string::npos) << log;
  char none[] = "noslash";
  EXPECT_EQ(chkpath(none, 0755), -1);
}

// ---- users ----

TEST(Users, LookUps) {
  // The start value 7 shows that the calls really write. An unknown name also sets 0, which is the
  // number of root, so a caller must go by the return value and not by the number.
  uid_t uid = 7;
  gid_t gid = 7;
  EXPECT_EQ(nametouid("root", &uid), -1);
  EXPECT_EQ(uid, 0u);
  EXPECT_EQ(nametogid("root", &gid), -1);
  EXPECT_EQ(gid, 0u);
  uid = gid = 7;
  EXPECT_EQ(nametouid("no-such-user-okumen", &uid), 0);
  EXPECT_EQ(uid, 0u);
  EXPECT_EQ(nametogid("no-such-group-okumen", &gid), 0);
  EXPECT_EQ(gid, 0u);
  char name[256] = "junk";
  EXPECT_EQ(uidbyno(name, 0), -1);
  EXPECT_STREQ(name, "root");
  EXPECT_EQ(gidbyno(name, 0), -1);
  EXPECT_STREQ(name, "root");
  // The number is picked to belong to no account. The name is emptied then, so the earlier "root"
  // cannot be taken for the answer.
  EXPECT_EQ(uidbyno(name, 3999999), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(gidbyno(name, 3999999), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(my_getuid(), getuid());
}

// ---- tree walk ----

std::vector<std::pair<std::string, int>> *visits;
// The walk passes no data pointer to its function, so visits has to point to a live vector before
// each walk. Returning 0 lets the walk go on.
int record(const char *path, const struct stat *, int type) {
  visits->emplace_back(path, type);
  return 0;
}

TEST(TreeWalk, EveryObjectOnceDirectoriesFirstWhateverTheSlots) {
  ProductTree tree;
  for (const char *f : {"w/f1", "w/d1/f2", "w/d1/d2/f3", "w/d1/d2/d3/f4", "w/d1/d2/d3/f5",
                        "w/d1/d2/g3", "w/d4/f6", "w/f7"})
    tree.write(f, "x");
  mymkpath(tree.path("w/d1/empty").c_str(), 0755);
  std::string root = tree.path("w");
  // Keys are paths relative to the root, which itself is the empty key; type 1 is a directory and
  // 0 a file.
  std::map<std::string, int> expected = {
      {"", 1},          {"/f1", 0},          {"/d1", 1},          {"/d1/f2", 0},
      {"/d1/d2", 1},    {"/d1/d2/f3", 0},    {"/d1/d2/d3", 1},    {"/d1/d2/d3/f4", 0},
      {"/d1/d2/d3/f5", 0}, {"/d1/d2/g3", 0}, {"/d4", 1},          {"/d4/f6", 0},
      {"/f7", 0},       {"/d1/empty", 1},
  };
  // The deepest place lies four directories down, w d1 d2 d3, so 1, 2 and 3 slots are too few to
  // keep the whole chain open, and 20 are more than enough.
  for (int n : {0, 1, 2, 3, 20}) {
    std::vector<std::pair<std::string, int>> seen;
    visits = &seen;
    EXPECT_EQ(ftw(root.c_str(), record, n), 0) << n;
    std::map<std::string, int> got;
    for (size_t i = 0; i < seen.size(); ++i) {
      std::string rel = seen[i].first.substr(root.size());
      // emplace reports false for a key already present, which catches a directory whose entries
      // are visited a second time.
      EXPECT_TRUE(got.emplace(rel, seen[i].second).second) << "twice: " << rel << " n=" << n;
      if (!rel.empty()) {  // its directory came before it
        std::string parent = rel.substr(0, rel.rfind('/'));
        EXPECT_TRUE(got.count(parent)) << rel << " n=" << n;
      }
    }
    EXPECT_EQ(got, expected) << "n=" << n;
  }
}

int stop_at_f2(const char *path, const struct stat *, int) {
  visits->emplace_back(path, 0);
  return std::strstr(path, "f2") ? 42 : 0;
}

TEST(TreeWalk, FunctionResultEndsTheWalkAndFailures) {
  ProductTree tree;
  tree.write("w/d1/f2", "x");
  tree.write("w/d1/d2/f3", "x");
  std::vector<std::pair<std::string, int>> seen;
  visits = &seen;
  EXPECT_EQ(myftw(tree.path("w").c_str(), stop_at_f2, 1), 42);
  // The file that gave 42 must be the last one seen, so the walk stopped at once and did not just
  // remember the result.
  EXPECT_TRUE(seen.back().first.find("f2") != std::string::npos);

  EXPECT_EQ(myftw(tree.path("absent").c_str(), record, 3), -1);

  // A file as root is visited alone.
  seen.clear();
  EXPECT_EQ(myftw(tree.path("w/d1/f2").c_str(), record, 3), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, 0);
}

TEST(TreeWalk, PathOverTheLimitEndsTheWalk) {
  ProductTree tree;
  std::string p = tree.path("deep");
  // 200 characters stay below the usual limit of 255 for a single name, so it is the length of the
  // whole path that stops the walk. mymkpath still accepts a path of this length.
  std::string seg(200, 's');
  while (p.size() <= 1100) p += "/" + seg;
  ASSERT_EQ(mymkpath(p.c_str(), 0755), 0);
  std::vector<std::pair<std::string, int>> seen;
  visits = &seen;
  errno = 0;
  EXPECT_EQ(myftw(tree.path("deep").c_str(), record, 2), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  for (auto &v : seen) EXPECT_LE(v.first.size(), 1024u);
}

// Runs in the child of an exit test, where 3, 4 and 5 stand for root not given up, a failed walk
// and wrong visits. Root would pass over the permission bits, so the types 2 and 3 could not be
// seen with it.
[[noreturn]] void walk_unprivileged(const std::string &root) {
  if (!drop_root()) _exit(3);
  std::vector<std::pair<std::string, int>> seen;
  visits = &seen;
  if (myftw(root.c_str(), record, 1) != 0) _exit(4);
  std::map<std::string, int> got;
  for (auto &v : seen) got[v.first.substr(root.size())] = v.second;
  std::map<std::string, int> want = {{"", 1},        {"/open", 1},     {"/open/f", 0},
                                     {"/closed", 2}, {"/listonly", 1}, {"/listonly/g", 3}};
  _exit(got == want ? 0 : 5);
}

TEST(TreeWalk, PermissionTypes) {
  ProductTree tree;
  tree.write("w/open/f", "x");
  tree.write("w/closed/f", "x");
  tree.write("w/listonly/g", "x");
  // Mode 0 makes the directory unreadable, so it is visited as type 2 and its file not at all.
  // Mode 0444 on the other lets names be listed but not looked up, so g comes as type 3.
  chmod(tree.path("w/closed").c_str(), 0);
  chmod(tree.path("w/listonly").c_str(), 0444);
  // The whole way down must be open to the unprivileged user.
  for (std::string p = tree.path("w"); p.size() > 1; p = p.substr(0, p.rfind('/'))) {
    struct stat st;
    // Adds read and search permission for others where missing, on w and on each directory above
    // it except the root.
    if (stat(p.c_str(), &st) == 0 && (st.st_mode & 0005) != 0005) chmod(p.c_str(), st.st_mode | 0005);
  }
  std::string root = tree.path("w");
  EXPECT_EXIT(walk_unprivileged(root), ::testing::ExitedWithCode(0), "");
}

// ---- lock ----

// A child process that holds a lock on the file until told to let go.
struct Holder {
  // Stays above 0 only while a child holds the lock, so tests check it before they rely on the
  // conflict.
  pid_t pid = -1;
  int go[2] = {-1, -1};
  // The child reports over ready whether it got the lock, and the constructor returns only after
  // that answer. It then blocks on go, which carries no data: closing the parent's end is the
  // message.
  Holder(const std::string &path, int type) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      // The child must close its own copy of this write end, or its read on go would never see the
      // end of file.
      close(go[1]);
      close(ready[0]);
      int fd = open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = static_cast<short>(type);
      fl.l_whence = SEEK_SET;
      char c = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(go[0], &c, 1);  // end of file when the parent lets go
      // Ending the process frees the lock. _exit skips the exit handlers and buffered output that
      // the child copied from the test process.
      _exit(0);
    }
    // With this copy closed, the read below returns even if the child dies without an answer; c
    // then stays 0 and counts as a failure.
    close(ready[1]);
    close(go[0]);
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    if (c != 'y') release();
  }
  // The pipe is closed before the wait, or the child would never end. Once waitpid returns the
  // lock is free. Both members are reset, so the destructor may call this again.
  void release() {
    if (go[1] >= 0) close(go[1]);
    go[1] = -1;
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Holder() { release(); }
};

TEST(Lock, FreeBusyAndTimedOut) {
  ProductTree tree;
  std::string f = tree.write("lockme", "data");
  int fd = open(f.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    Holder h(f, F_WRLCK);
    ASSERT_GT(h.pid, 0);
    // -2 stands for a lock held by another process, whether the call gives up at once with a limit
    // of 0 or after waiting 150 milliseconds. -1 means that the lock was taken or let go.
    EXPECT_EQ(tolock(fd, F_WRLCK, 0), -2);
    EXPECT_EQ(tolock(fd, F_RDLCK, 0), -2);
    EXPECT_EQ(tolock(fd, F_WRLCK, 150), -2);
  }
  EXPECT_EQ(tolock(fd, F_WRLCK, 0), -1);
  EXPECT_EQ(tolock(fd, F_UNLCK, 0), -1);
  EXPECT_EQ(tolock(fd, F_RDLCK, 100), -1);
  {
    Holder reader(f, F_RDLCK);
    ASSERT_GT(reader.pid, 0);
    EXPECT_EQ(tolock(fd, F_RDLCK, 0), -1);  // shared with the other reader
  }
  close(fd);
}

TEST(Lock, OtherErrorsFailAtOnce) {
  // Opening and closing gives a descriptor number that is no longer valid. The 0 expected for it
  // sets a real error apart from the busy answer -2.
  int fd = open("/dev/null", O_RDONLY);
  close(fd);
  EXPECT_EQ(tolock(fd, F_WRLCK, 0), 0);
  EXPECT_EQ(tolock(fd, F_WRLCK, 1000), 0);  // no waiting on a bad descriptor
  ProductTree tree;
  int ro = open(tree.write("ro", "x").c_str(), O_RDONLY);
  EXPECT_EQ(tolock(ro, F_WRLCK, 1000), 0);  // a write lock needs a writable descriptor
  close(ro);
}

// The handler tells the other process, through a pipe, that the signal came.
int usr_pipe = -1;
// Only write is called, which is allowed inside a signal handler, and with usr_pipe at -1 the
// handler does nothing.
void usr_handler(int) {
  if (usr_pipe >= 0) (void)!write(usr_pipe, "s", 1);
}
// Counts alarms that reach the caller's own handler; the type is one that a handler may change
// while the program reads it.
volatile sig_atomic_t caller_alarms = 0;
void caller_alarm(int) { caller_alarms = caller_alarms + 1; }

TEST(Lock, CallerAlarmAndActionComeBack) {
  ProductTree tree;
  std::string f = tree.write("lockme", "data");
  int fd = open(f.c_str(), O_RDWR);
  Holder h(f, F_WRLCK);
  ASSERT_GT(h.pid, 0);

  pfn_signal(SIGALRM, caller_alarm);
  // 100 seconds is far beyond the 100 millisecond wait, so this alarm cannot fire in the test and
  // must still be running afterwards.
  alarm(100);
  EXPECT_EQ(tolock(fd, F_WRLCK, 100), -2);
  struct sigaction now {};
  sigaction(SIGALRM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, caller_alarm);
  unsigned left = alarm(0);
  EXPECT_GE(left, 1u);
  EXPECT_LE(left, 100u);

  // alarm has no repeat interval, so a second round uses setitimer to check that the interval of 7
  // comes back along with the time left.
  itimerval it{}, back{};
  it.it_value.tv_sec = 50;
  it.it_interval.tv_sec = 7;
  setitimer(ITIMER_REAL, &it, nullptr);
  EXPECT_EQ(tolock(fd, F_WRLCK, 100), -2);
  getitimer(ITIMER_REAL, &back);
  EXPECT_GT(back.it_value.tv_sec, 0);
  EXPECT_EQ(back.it_interval.tv_sec, 7);
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  // The time limit of the two waits must not have run the caller's handler.
  EXPECT_EQ(caller_alarms, 0);
  close(fd);
}

TEST(Lock, OtherSignalDuringTheWaitDoesNotFailIt) {
  ProductTree tree;
  std::string f = tree.write("lockme", "data");
  int fd = open(f.c_str(), O_RDWR);
  // Without a restart the signal breaks off the blocking lock call, and tolock has to take up the
  // wait again by itself.
  pfn_signal(SIGUSR1, usr_handler);  // interrupts, does not restart
  pid_t parent = getpid();
  int ready[2], signalled[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(signalled), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int cfd = open(f.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fcntl(cfd, F_SETLK, &fl);
    char c = 'y';
    (void)!write(ready[1], &c, 1);
    // The signal comes while the parent waits for the lock; the lock is let go only
    // once the parent took the signal and waits again.
    if (!testsupport::wait_blocked_on_lock(parent)) _exit(1);
    kill(parent, SIGUSR1);
    // The byte from the handler proves that the signal was taken, and the second check that the
    // parent is waiting again. Only then does the child end, so the lock cannot come free before
    // the interruption.
    if (read(signalled[0], &c, 1) != 1 || !testsupport::wait_blocked_on_lock(parent)) _exit(1);
    _exit(0);  // lets go of the lock
  }
  char c;
  close(ready[1]);
  close(signalled[0]);
  // Set before the lock call, because the child sends its signal as soon as it sees this process
  // waiting.
  usr_pipe = signalled[1];
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // The minute is only an upper bound; the call returns as soon as the child ends and its lock
  // goes.
  EXPECT_EQ(tolock(fd, F_WRLCK, 60000), -1);
  usr_pipe = -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // The lock also comes free if the child gives up early, so its exit status has to confirm that
  // the interruption really took place.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the signal did not come during the wait";
  close(signalled[1]);
  close(fd);
}
}  // namespace
