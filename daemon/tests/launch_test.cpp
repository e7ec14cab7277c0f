// NR_LAUNCH end to end: a real daemon in a temporary product tree launches the
// multi-connection test server okutestmcs, keeps it in "process.lst" and answers its
// port again while it lives.
#include "daemon/launch.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "testsupport/daemon_fixture.h"
#include "runtime/boottab.h"
#include "runtime/memory.h"

namespace {
using daemontest::listening_ports;
using daemontest::wait_until;

// One launch through the daemon: the session's port and the server's pid, or the
// layer's error codes.
struct Launched {
  bool ok = false;
  int port = 0;
  int pid = 0;
  int acx_err = 0;
  int serv_err = 0;
  std::vector<std::string> params;  // what PARAMS answered, "n:<int>" or "s:<text>"
};

// A value of a launch vector.
struct Val {
  int type;
  std::int32_t number = 0;
  std::string text;
  Val(std::int32_t n) : type(DTS_INT4), number(n) {}
  Val(const char *t) : type(DTS_ASCIIZ), text(t) {}
  static Val nil() {
    Val v(0);
    v.type = DTS_NOT_AN_ARG;
    return v;
  }
};

// Runs one transaction without request values; its last answer vector is given to fn.
bool run(pacx *acx, const char *trans, const std::function<void(int, void **, int *)> &fn) {
  if (acx_rexec(acx, trans, acx_newid(), 1) != -1 || !acx_snd(acx, 0, nullptr, nullptr, -1, 1)) return false;
  int n = 0, last = 0;
  void **v = nullptr;
  int *t = nullptr;
  if (acx_rcv(acx, &n, &v, &t, &last, 1) != -1) return false;
  fn(n, v, t);
  dts_free(n, v, t, 1);
  return true;
}

Launched launch(const char *service, const char *id, std::vector<Val> args = {}) {
  std::vector<void *> values;
  std::vector<int> types;
  for (auto &a : args) {
    values.push_back(a.type == DTS_INT4 ? static_cast<void *>(&a.number)
                     : a.type == DTS_ASCIIZ ? a.text.data()
                                            : nullptr);
    types.push_back(a.type);
  }
  Launched r;
  pacx *acx = acx_complex_connect("", "", 1, "127.0.0.1", service, nullptr, id, static_cast<int>(args.size()),
                                  values.data(), types.data());
  if (!acx) {
    r.acx_err = acx_errno;
    r.serv_err = acx_serv_errno;
    return r;
  }
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  getpeername(acx_fd(acx), reinterpret_cast<sockaddr *>(&peer), &len);
  r.port = ntohs(peer.sin_port);
  r.ok = run(acx, "PID", [&](int n, void **v, int *t) {
    if (n == 1 && t[0] == DTS_INT4) r.pid = *static_cast<std::int32_t *>(v[0]);
  });
  run(acx, "PARAMS", [&](int n, void **v, int *t) {
    for (int i = 0; i < n; ++i)
      r.params.push_back(t[i] == DTS_INT4 ? "n:" + std::to_string(*static_cast<std::int32_t *>(v[i]))
                                          : "s:" + std::string(v[i] ? static_cast<char *>(v[i]) : ""));
  });
  acx_close(acx);
  return r;
}

bool alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }

std::string list_entry(const char *id, int port, int pid) {
  return "\t<okuml:list-elem NAME=\"okutestmcs\" ID=\"" + std::string(id) + "\" PORT=\"" + std::to_string(port) +
         "\" PID=\"" + std::to_string(pid) + "\"/>\n";
}

const std::string kListHead = "<?xml version=\"1.0\"?>\n<okuml:list>\n";
const std::string kListTail = "</okuml:list>\n";

// The daemon with the test server's services: MCS, MCSSLOW (calls back 3 seconds
// late), MCSBOOT (enters itself in the boot table). The backup server is a name
// nothing resolves, so the daemon registers nowhere.
class Launch : public daemontest::Daemon {
 protected:
  std::vector<int> servers;  // pids to end at the end

  void SetUp() override {
    Daemon::SetUp();
    symlink(OKUTESTMCS_BIN, tree.path("bin/okutestmcs").c_str());
    tree.write("etc/services",
               "TESTSVC okutestsvc okutestsvc -x\n"
               "MCS okutestmcs okutestmcs\n"
               "MCSSLOW okutestmcs okutestmcs -delay 3\n"
               "MCSBOOT okutestmcs okutestmcs -boot\n");
    tree.write("etc/admin.cfg", "nosuchserver.invalid\n");
    write_settings("OKUMENDLOGLEVEL \"60\"\n" + daemontest::listen_band(port));
  }
  void TearDown() override {
    for (int p : servers)
      if (alive(p)) kill(p, SIGKILL);
    Daemon::TearDown();
  }
  Launched launch_kept(const char *service, const char *id, std::vector<Val> args = {}) {
    Launched r = launch(service, id, std::move(args));
    if (r.pid) servers.push_back(r.pid);
    return r;
  }
  std::string process_list() { return tree.read("okumend/process.lst"); }
  int list_mode() {
    struct stat st {};
    return stat(tree.path("okumend/process.lst").c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
};

TEST_F(Launch, ASecondLaunchOfTheSameIdAnswersTheSameServer) {
  start();
  Launched a = launch_kept("MCS", "A", {"first", 5});
  ASSERT_TRUE(a.ok) << a.acx_err << " " << log();
  EXPECT_EQ(a.params, (std::vector<std::string>{"s:first", "n:5"}));
  EXPECT_EQ(process_list(), kListHead + list_entry("A", a.port, a.pid) + kListTail);
  EXPECT_EQ(list_mode(), 0600);

  Launched again = launch_kept("MCS", "A", {"second"});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.port, a.port);
  EXPECT_EQ(again.pid, a.pid);
  EXPECT_EQ(again.params, a.params);
  EXPECT_TRUE(logged("found a running server with id A"));
  EXPECT_EQ(process_list(), kListHead + list_entry("A", a.port, a.pid) + kListTail);

  // Another id is another server.
  Launched b = launch_kept("MCS", "B");
  ASSERT_TRUE(b.ok) << log();
  EXPECT_NE(b.pid, a.pid);
  EXPECT_EQ(process_list(), kListHead + list_entry("A", a.port, a.pid) + list_entry("B", b.port, b.pid) + kListTail);
}

TEST_F(Launch, AServerThatDiedIsLaunchedAgain) {
  start();
  Launched a = launch_kept("MCS", "A");
  ASSERT_TRUE(a.ok) << log();
  kill(a.pid, SIGKILL);
  ASSERT_TRUE(wait_until([&] { return !alive(a.pid); }, 10));
  Launched b = launch_kept("MCS", "A");
  ASSERT_TRUE(b.ok) << log();
  EXPECT_NE(b.pid, a.pid);
  EXPECT_EQ(process_list(), kListHead + list_entry("A", b.port, b.pid) + kListTail);
}

TEST_F(Launch, AListedPidThatAnswersAnotherIdIsDropped) {
  start();
  Launched b = launch_kept("MCS", "B");
  ASSERT_TRUE(b.ok) << log();
  // The entry now claims that B's process is the server "A": B answers "B".
  tree.write("okumend/process.lst", kListHead + list_entry("A", b.port, b.pid) + kListTail, 0600);
  Launched a = launch_kept("MCS", "A");
  ASSERT_TRUE(a.ok) << log();
  EXPECT_NE(a.pid, b.pid);
  EXPECT_EQ(process_list(), kListHead + list_entry("A", a.port, a.pid) + kListTail);
}

TEST_F(Launch, AListedPidOfAnUnrelatedProgramIsDropped) {
  // A process that listens on no port at all has taken the pid.
  pid_t sleeper = fork();
  if (sleeper == 0) {
    execl("/bin/sleep", "sleep", "60", static_cast<char *>(nullptr));
    _exit(127);
  }
  servers.push_back(sleeper);
  tree.write("okumend/process.lst", kListHead + list_entry("A", port, sleeper) + kListTail, 0600);
  start();
  // The start-up purge removes it.
  EXPECT_TRUE(wait_until([&] { return process_list() == "<?xml version=\"1.0\"?>\n<okuml:list/>\n"; }, 10))
      << process_list();
  tree.write("okumend/process.lst", kListHead + list_entry("A", port, sleeper) + kListTail, 0600);
  Launched a = launch_kept("MCS", "A");
  ASSERT_TRUE(a.ok) << log();
  EXPECT_NE(a.pid, sleeper);
  EXPECT_EQ(process_list(), kListHead + list_entry("A", a.port, a.pid) + kListTail);
}

TEST_F(Launch, StopRequests) {
  start();
  // Nothing to stop: no answer, the connection closes.
  Launched none = launch_kept("MCS", "S", {Val::nil()});
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(logged("received a stop request for a server not running"));
  EXPECT_EQ(process_list(), "<?xml version=\"1.0\"?>\n<okuml:list/>\n");
  // A running server: its port is answered, so the client can stop it.
  Launched a = launch_kept("MCS", "A");
  ASSERT_TRUE(a.ok) << log();
  Launched stop_it = launch_kept("MCS", "A", {Val::nil()});
  ASSERT_TRUE(stop_it.ok);
  EXPECT_EQ(stop_it.pid, a.pid);
}

TEST_F(Launch, AFailedServerStartIsRelayedAndNotListed) {
  start();
  Launched f = launch_kept("MCS", "F", {"fail:7"});
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.acx_err, ACX_LOGIN);
  EXPECT_EQ(f.serv_err, 7);
  EXPECT_EQ(process_list(), "<?xml version=\"1.0\"?>\n<okuml:list/>\n");
}

TEST_F(Launch, UnknownServiceIsClosedWithoutAnswer) {
  start();
  Launched u = launch_kept("NOSUCH", "A");
  EXPECT_FALSE(u.ok);
  // The line names the function it stands for, not the lambda that writes it.
  EXPECT_TRUE(logged(" nrlaunch [L162]: Trouble forking child process for service NOSUCH (Server does not exist)"))
      << log();
  EXPECT_FALSE(logged("operator()"));
}

// A services line may give a launched server up to 15 argument words (the daemon adds
// "-p" <port> "-i" <id>); a line with more is bad syntax and nothing is started.
TEST_F(Launch, FifteenArgumentWordsAtMost) {
  std::string fifteen = "okutestmcs";
  for (int i = 2; i <= 15; ++i) fifteen += " w" + std::to_string(i);
  tree.write("etc/services", "MCS15 okutestmcs " + fifteen + "\nMCS16 okutestmcs " + fifteen + " w16\n");
  start();
  Launched a = launch_kept("MCS15", "A");
  ASSERT_TRUE(a.ok) << log();
  std::string cmdline = testsupport::read_file("/proc/" + std::to_string(a.pid) + "/cmdline");
  std::string expected = std::string("okutestmcs") + '\0';
  for (int i = 2; i <= 15; ++i) expected += "w" + std::to_string(i) + '\0';
  EXPECT_EQ(cmdline.substr(0, expected.size()), expected);
  EXPECT_EQ(cmdline.substr(expected.size(), 3), std::string("-p\0", 3));
  EXPECT_EQ(cmdline.substr(cmdline.size() - 5), std::string("-i\0A\0", 5));

  Launched b = launch_kept("MCS16", "B");
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(logged("Bad syntax for service MCS16 in file " + tree.path("etc/services")));
  EXPECT_TRUE(logged("Trouble forking child process for service MCS16 (Server does not exist)"));
}

TEST_F(Launch, ACallBackFromAnotherProcessIsNotServed) {
  start();
  Launched slow;
  std::thread client([&] { slow = launch("MCSSLOW", "A", {"secret"}); });
  // The daemon's call-back port: the one it listens on besides its own.
  int cbport = 0;
  wait_until([&] {
    for (int p : listening_ports(pid))
      if (p != port) cbport = p;
    return cbport != 0;
  }, 3);
  std::string got = "no call-back port";
  if (cbport) {
    int fd = daemontest::raw_connect(cbport);
    got = fd >= 0 ? daemontest::recv_n(fd, 1) : "refused";
    if (fd >= 0) close(fd);
  }
  client.join();
  if (slow.pid) servers.push_back(slow.pid);
  // The stranger was closed without a byte; the real server got the arguments.
  EXPECT_EQ(got, "");
  ASSERT_TRUE(slow.ok) << log();
  EXPECT_EQ(slow.params, (std::vector<std::string>{"s:secret"}));
  EXPECT_TRUE(logged("a process other than server " + std::to_string(slow.pid)));
}

TEST_F(Launch, AQuoteInAParameterCannotChangeTheBootCommand) {
  start();
  const std::string pwned = tree.path("tmp/pwned");
  const std::string param = "x'; touch " + pwned + "; echo '";
  const char *id = "q'id";
  Launched q = launch_kept("MCSBOOT", id, {param.c_str()});
  ASSERT_TRUE(q.ok) << log();
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(boot_open_lock_read_table(s));
  boot_entry *e = boot_search_entry(s, "okutestmcs", id);
  ASSERT_NE(e, nullptr);
  char *cmd = boot_get_start_cmd(e);
  ASSERT_NE(cmd, nullptr);
  std::string start_cmd = cmd;
  xmfree(cmd);
  boot_close_free_file(s);
  boot_free_session(s);
  // Run the command's words through the shell with printf in place of the program.
  size_t words = start_cmd.find(" -i ");
  ASSERT_NE(words, std::string::npos) << start_cmd;
  auto r = daemontest::run({"/bin/sh", "-c", "printf '%s\\n'" + start_cmd.substr(words)});
  EXPECT_EQ(r.out, std::string("-i\n") + id + "\n-s\n" + param + "\n");
  struct stat st {};
  EXPECT_NE(stat(pwned.c_str(), &st), 0);
}
// A line of /proc/<pid>/status after its key, e.g. "Uid:".
std::string status_line(int pid, const std::string &key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "";
}

TEST_F(Launch, TheServerRunsAsTheMappedUserWithNothingOfTheDaemon) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user (run in CI)";
  const passwd *pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  tree.write("etc/proxy_MCS.cfg", "*, * nobody\n");
  // The server keeps its log below the home.
  chmod(tree.home().c_str(), 01777);
  start();
  Launched a = launch_kept("MCS", "N");
  ASSERT_TRUE(a.ok) << log();
  const std::string uid = std::to_string(pw->pw_uid), gid = std::to_string(pw->pw_gid);
  EXPECT_EQ(status_line(a.pid, "Uid:"), "\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid);
  EXPECT_EQ(status_line(a.pid, "Gid:"), "\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid);
  int ngroups = 64;
  gid_t groups[64];
  getgrouplist("nobody", pw->pw_gid, groups, &ngroups);
  std::set<std::string> want, got;
  for (int i = 0; i < ngroups; ++i) want.insert(std::to_string(groups[i]));
  std::istringstream listed(status_line(a.pid, "Groups:"));
  for (std::string g; listed >> g;) got.insert(g);
  EXPECT_EQ(got, want);
  // Its standard descriptors lead nowhere; no socket of the daemon is among its own.
  for (int fd = 0; fd <= 2; ++fd) {
    char target[64] = "";
    ssize_t n = readlink(("/proc/" + std::to_string(a.pid) + "/fd/" + std::to_string(fd)).c_str(), target,
                         sizeof target - 1);
    EXPECT_STREQ(n > 0 ? target : "", "/dev/null") << fd;
  }
  for (int p : listening_ports(a.pid)) EXPECT_NE(p, port);
}
}  // namespace
