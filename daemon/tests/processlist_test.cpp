#include "daemon/processlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <string>

#include "acx/serverloop.h"
#include "daemon/okulist.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/lock_wait.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/xmldoc.h"

namespace {
using daemontest::wait_until;

const std::string kHead = "<?xml version=\"1.0\"?>\n<okuml:list>\n";
const std::string kTail = "</okuml:list>\n";
const std::string kEmpty = "<?xml version=\"1.0\"?>\n<okuml:list/>\n";

std::string entry(const std::string &name, const std::string &id, int port, int pid) {
  return "\t<okuml:list-elem NAME=\"" + name + "\" ID=\"" + id + "\" PORT=\"" + std::to_string(port) + "\" PID=\"" +
         std::to_string(pid) + "\"/>\n";
}

// What the symbolic link points to; "" when it is none.
std::string link_target(const std::string &path) {
  char target[1024];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

int mode_of(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The process list of a product tree, used in this process, with a private log.
class ProcessList : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  std::string path;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
    setenv("PLTLOGLEVEL", "60", 1);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "PLT", "t", 0), 0);
    path = tree.path("okumend/process.lst");
  }
  std::string file() { return tree.read("okumend/process.lst"); }
  bool logged(const std::string &text) {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1").find(text) != std::string::npos;
  }
  // Rewrites the file as another process would, a second later than the last load.
  void rewrite(const std::string &content) {
    tree.write("okumend/process.lst", content, 0600);
    utimbuf t{last_load + 1, last_load + 1};
    utime(path.c_str(), &t);
  }
};

TEST_F(ProcessList, ANewFileIsMade0600AndWrittenAtTheStop) {
  umask(0);
  EXPECT_STREQ(processfilename(), path.c_str());
  ASSERT_EQ(process_session_start(), -1);
  EXPECT_EQ(file(), "");
  EXPECT_FALSE(logged("could not read XML process list"));
  ASSERT_EQ(add_process("srv", 4242, "id\"1", 7000), -1);
  ASSERT_EQ(add_process("srv", 4243, "two", 7001), -1);
  EXPECT_EQ(process_session_stop(), -1);
  EXPECT_EQ(file(), kHead + entry("srv", "id&quot;1", 7000, 4242) + entry("srv", "two", 7001, 4243) + kTail);
  EXPECT_EQ(mode_of(path), 0600);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(fd_, -1);
  // No session, nothing to stop.
  EXPECT_EQ(process_session_stop(), 0);
}

TEST_F(ProcessList, EntriesAreFoundByTheirDecodedNameAndId) {
  rewrite(kHead + entry("srv", "a&quot;b", 1, 2) + entry("srv", "x", 3, 4) + entry("other", "x", 5, 6) + kTail);
  ASSERT_EQ(process_session_start(), -1);
  okuml_node *e = search_process("srv", "a\"b");
  ASSERT_NE(e, nullptr);
  char *port = okuml_node_get_attr_value(search_process("other", "x"), "PORT");
  EXPECT_STREQ(port, "5");
  xmfree(port);
  EXPECT_EQ(search_process("srv", "a&quot;b"), nullptr);
  EXPECT_EQ(search_process("srv\"] | //*[@ID=\"x", "x"), nullptr);
  process_session_stop();
}

TEST_F(ProcessList, TheFileIsReadAgainOnlyWhenItChanged) {
  rewrite(kHead + entry("srv", "a", 1, 2) + kTail);
  ASSERT_EQ(process_session_start(), -1);
  okuml_doc *first = processlist;
  process_session_stop();
  // Unchanged: the same document is kept.
  utimbuf old{last_load - 5, last_load - 5};
  utime(path.c_str(), &old);
  ASSERT_EQ(process_session_start(), -1);
  EXPECT_EQ(processlist, first);
  process_session_stop();
  // Changed by another process: read again.
  rewrite(kHead + entry("srv", "b", 1, 2) + kTail);
  EXPECT_EQ(processfilechanged(), -1);
  ASSERT_EQ(process_session_start(), -1);
  EXPECT_NE(search_process("srv", "b"), nullptr);
  EXPECT_EQ(search_process("srv", "a"), nullptr);
  process_session_stop();
  // Nothing changed in memory: the file is not written.
  EXPECT_EQ(file(), kHead + entry("srv", "b", 1, 2) + kTail);
}

TEST_F(ProcessList, AnUnreadableFileIsReplacedByAnEmptyList) {
  rewrite("<okuml:list><okuml:list-elem NAME=\"x\"");
  ASSERT_EQ(process_session_start(), -1);
  EXPECT_TRUE(logged("Warning - could not read XML process list; using empty tree"));
  EXPECT_EQ(okulist_getfirst(processlist), nullptr);
  process_session_stop();
  EXPECT_EQ(file(), kEmpty);
}

TEST_F(ProcessList, DeadServersArePurged) {
  // No such process; a process without PID; a live process that listens on no port.
  rewrite(kHead + entry("srv", "gone", 7000, 999999) +
          "\t<okuml:list-elem NAME=\"srv\" ID=\"nopid\" PORT=\"7001\"/>\n" +
          entry("srv", "self", 7002, static_cast<int>(getpid())) + kTail);
  EXPECT_EQ(purge_processlist(), -1);
  EXPECT_EQ(file(), kEmpty);
  EXPECT_EQ(call_who_am_i(0), nullptr);
}

TEST_F(ProcessList, ALockHeldElsewhereIsWaitedFor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    char c = 1;
    if (write(p[1], &c, 1) != 1) _exit(1);
    // The lock is let go only once the parent waits for it.
    _exit(testsupport::wait_blocked_on_lock(getppid()) ? 0 : 2);
  }
  close(p[1]);
  char c;
  ASSERT_EQ(read(p[0], &c, 1), 1);
  close(p[0]);
  ASSERT_EQ(process_session_start(), -1);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(status, 0);
  process_session_stop();
}

TEST_F(ProcessList, AProductDirectoryNameTooLong) {
  static char longdir[1100];
  std::memset(longdir, 'd', 1000);
  longdir[0] = '/';
  longdir[1000] = 0;
  dirvusk = longdir;
  EXPECT_EQ(processfilename(), nullptr);
  EXPECT_EQ(process_session_start(), 0);
  EXPECT_TRUE(logged("process list file's name is too long"));
}

// OKU_NEWPROCESS through a real daemon: servers started by hand register themselves.
class NewProcess : public daemontest::Daemon {
 protected:
  std::vector<pid_t> servers;
  void SetUp() override {
    Daemon::SetUp();
    symlink(OKUTESTMCS_BIN, tree.path("bin/okutestmcs").c_str());
    tree.write("etc/admin.cfg", "nosuchserver.invalid\n");
    write_settings("OKUMENDLOGLEVEL \"60\"\n" + daemontest::listen_band(port));
  }
  void TearDown() override {
    for (pid_t p : servers) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    Daemon::TearDown();
  }
  // Starts the server program (by default the test server) by hand under the id, as
  // "nobody" when asked.
  pid_t by_hand(const std::string &id, const std::string &program = OKUTESTMCS_BIN, bool as_nobody = false) {
    pid_t p = fork();
    if (p == 0) {
      if (as_nobody && !daemontest::become_nobody()) _exit(126);
      execl(program.c_str(), "okutestmcs", "-i", id.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    servers.push_back(p);
    return p;
  }
  // The pid of the server that NR_LAUNCH of the service with the id reaches (asked with
  // its transaction PID), 0 when none answers.
  int launched_pid(const char *service, const char *id) {
    pacx *acx = acx_complex_connect("", "", 1, "127.0.0.1", service, nullptr, id, 0, nullptr, nullptr);
    if (!acx) return 0;
    daemontest::Reply r = daemontest::run_trans(acx, "PID");
    acx_close(acx);
    const int launched = r.ok && r.values.size() == 1 ? std::atoi(r.values[0].c_str()) : 0;
    if (launched > 0) servers.push_back(launched);
    return launched;
  }
  std::string file() { return tree.read("okumend/process.lst"); }
};

TEST_F(NewProcess, AServerStartedByHandIsRecordedOnce) {
  start();
  pid_t first = by_hand("R");
  ASSERT_TRUE(wait_until([&] { return file().find("ID=\"R\"") != std::string::npos; }, 10)) << log();
  const std::string listed = file();
  EXPECT_NE(listed.find("NAME=\"okutestmcs\" ID=\"R\""), std::string::npos);
  EXPECT_NE(listed.find("PID=\"" + std::to_string(first) + "\""), std::string::npos);
  // A clone of the live server is refused, and its start fails.
  pid_t clone = by_hand("R");
  EXPECT_EQ(daemontest::wait_exit(clone, 20), 1);
  servers.pop_back();
  EXPECT_TRUE(logged("Warning - process okutestmcs with id R running; clone attempt rejected"));
  EXPECT_EQ(file(), listed);
}

// A listed server of the same name and id whose process is gone is replaced.
TEST_F(NewProcess, ADeadServerOfTheSameIdIsReplaced) {
  start();
  // The daemon takes its port before its start-up purge writes the (empty) list: the
  // entry is put in once that write is over, not under it.
  ASSERT_TRUE(wait_until([&] { return file() == "<?xml version=\"1.0\"?>\n<okuml:list/>\n"; }, 10)) << file();
  tree.write("okumend/process.lst", kHead + entry("okutestmcs", "R", 7001, 999999) + kTail, 0600);
  pid_t live = by_hand("R");
  const std::string pid_attr = "PID=\"" + std::to_string(live) + "\"";
  ASSERT_TRUE(wait_until([&] { return file().find(pid_attr) != std::string::npos; }, 10)) << file() << log();
  const std::string listed = file();
  const size_t port_at = listed.find("PORT=\"") + 6;
  const int lport = std::atoi(listed.c_str() + port_at);
  EXPECT_EQ(listed, kHead + entry("okutestmcs", "R", lport, live) + kTail);
  EXPECT_TRUE(wait_until([&] { return logged("Exiting oku_newprocess  OK"); }, 10)) << log();
  EXPECT_FALSE(logged("clone attempt rejected"));
}

TEST_F(NewProcess, OnlyAProcessListeningOnThePortIsRecorded) {
  start();
  int lport = 0;
  int lfd = daemontest::listen_loopback(&lport);
  ASSERT_GE(lfd, 0);
  const int me = static_cast<int>(getpid());
  using daemontest::Arg;
  // This process does not listen on the daemon's port: refused as bad arguments.
  auto r = daemontest::call("OKUMEND", "OKU_NEWPROCESS", {Arg("fake"), Arg(me), Arg("F"), Arg(port)});
  EXPECT_EQ(r.dump(), "ok 5:1");
  EXPECT_TRUE(logged("does not listen on port"));
  auto bad = daemontest::call("OKUMEND", "OKU_NEWPROCESS", {Arg("fake"), Arg("x"), Arg("F"), Arg(port)});
  EXPECT_EQ(bad.dump(), "ok 5:1");
  // It listens on lport: recorded.
  auto good = daemontest::call("OKUMEND", "OKU_NEWPROCESS", {Arg("fake"), Arg(me), Arg("F"), Arg(lport)});
  EXPECT_EQ(good.dump(), "ok 5:0");
  EXPECT_EQ(file(), kHead + entry("fake", "F", lport, me) + kTail);
  // A process listening on its port, named by another that is not its ancestor: the
  // caller (this process) is none of the daemon's.
  auto other = daemontest::call("OKUMEND", "OKU_NEWPROCESS", {Arg("okuadmin"), Arg(pid), Arg("ADMIN"), Arg(port)});
  EXPECT_EQ(other.dump(), "ok 5:1");
  EXPECT_TRUE(logged("Warning - NewProcess request for process " + std::to_string(pid) +
                     " not made by that process; rejected"));
  EXPECT_EQ(file(), kHead + entry("fake", "F", lport, me) + kTail);
  close(lfd);
}

// NR_LAUNCH answers the port of a listed live server of a program and id, so under the
// name of a program that a services line launches only that program is listed, and
// only from the super-user or from the user that a launch of the service asked by that
// user would run as. A server that another user built under the same name, or the
// program run by a user the access rules would not run it as, is refused (its start
// fails), and a launch of that id afterwards starts the program itself.
TEST_F(NewProcess, OnlyTheLaunchedProgramOfTheRightUserIsListedUnderItsName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to run servers as another user (run in CI)";
  tree.write("etc/services", "MCS okutestmcs okutestmcs\n");
  // An ordinary user's own server of that name: a file of its own, not the program.
  const std::string own = tree.path("tmp/own/okutestmcs");
  tree.write("tmp/own/okutestmcs", testsupport::read_file(OKUTESTMCS_BIN), 0755);
  chmod(tree.path("tmp/own").c_str(), 0755);
  // Servers run as "nobody" keep their logs below the home.
  chmod(tree.home().c_str(), 01777);
  start();
  struct Case {
    const char *what;
    std::string program;
    bool as_nobody;
    const char *proxy;  // the user mapping of the service MCS
    const char *id;
    bool listed;
  };
  const Case cases[] = {
      {"another program of the same name", own, true, "*, * *\n", "A", false},
      {"the program, by a user a launch would not run it as", OKUTESTMCS_BIN, true, "*, * root\n", "B", false},
      {"the program, by the user a launch would run it as", OKUTESTMCS_BIN, true, "*, * *\n", "C", true},
      {"the program, by the super-user", OKUTESTMCS_BIN, false, "*, * nobody\n", "R", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tree.write("etc/proxy_MCS.cfg", c.proxy);
    const pid_t server = by_hand(c.id, c.program, c.as_nobody);
    const std::string id_attr = "ID=\"" + std::string(c.id) + "\"";
    if (c.listed) {
      const std::string pid_attr = "PID=\"" + std::to_string(server) + "\"";
      EXPECT_TRUE(wait_until([&] { return file().find(pid_attr) != std::string::npos; }, 10)) << file() << log();
      EXPECT_NE(file().find("NAME=\"okutestmcs\" " + id_attr), std::string::npos) << file();
      EXPECT_EQ(launched_pid("MCS", c.id), server);
      continue;
    }
    EXPECT_EQ(daemontest::wait_exit(server, 20), 1);
    EXPECT_TRUE(logged(": process " + std::to_string(server) + " may not be listed as okutestmcs (id " + c.id +
                       "), a program launched by this daemon; rejected"))
        << log();
    EXPECT_EQ(file().find(id_attr), std::string::npos) << file();
    // The launch of the id starts the program itself.
    const int launched = launched_pid("MCS", c.id);
    EXPECT_GT(launched, 0) << log();
    EXPECT_NE(launched, server);
    EXPECT_EQ(link_target("/proc/" + std::to_string(launched) + "/exe"), link_target(tree.path("bin/okutestmcs")));
  }
}

// A user lists only its own processes: a caller running as another user than the
// process it names is refused, whatever the name; the super-user may list any.
TEST_F(NewProcess, AUserListsOnlyItsOwnProcesses) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to call as another user (run in CI)";
  start();
  int lport = 0;
  int lfd = daemontest::listen_loopback(&lport);
  ASSERT_GE(lfd, 0);
  const std::int32_t me = getpid();
  using daemontest::Arg;
  // The caller is a child of this process (so the process is the caller's ancestor)
  // that runs as "nobody".
  auto theirs = daemontest::call_as_nobody("OKUMEND", "OKU_NEWPROCESS", {Arg("srv"), Arg(me), Arg("S"), Arg(lport)});
  EXPECT_EQ(theirs.values[0], "ok 5:1");
  EXPECT_TRUE(logged("Warning - NewProcess request from user " + std::to_string(getpwnam("nobody")->pw_uid) +
                     " for process " + std::to_string(me) + " of user 0; rejected"))
      << log();
  EXPECT_EQ(file(), kEmpty);
  auto own = daemontest::call("OKUMEND", "OKU_NEWPROCESS", {Arg("srv"), Arg(me), Arg("S"), Arg(lport)});
  EXPECT_EQ(own.dump(), "ok 5:0");
  EXPECT_EQ(file(), kHead + entry("srv", "S", lport, me) + kTail);
  close(lfd);
}
}  // namespace
