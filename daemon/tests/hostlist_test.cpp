// The host list end to end: two daemons on this machine, each with its own product tree
// and port, told apart by loopback addresses through private hosts files: the backup
// server "srvhost" (127.0.0.2) and the client "clihost" (127.0.0.3).
#include "daemon/hostlist.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <regex>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "daemon/hostentries.h"
#include "daemon/listxfer.h"
#include "testsupport/daemon_fixture.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/plist.h"
#include "runtime/version.h"

namespace {
using daemontest::Arg;
using daemontest::wait_until;

// One daemon of the pair: its tree, port and process.
struct Host {
  testsupport::ProductTree tree;
  int port = 0;
  pid_t pid = -1;
  std::string name, address, err_file;

  void lay_out(const std::string &own, const std::string &addr, int other_port, const std::string &extra) {
    name = own;
    address = addr;
    char sys[256] = "";
    gethostname(sys, sizeof sys);
    // The system's name is this tree's address, so that NLP_HOSTNAME takes. The file
    // quotes its addresses.
    auto line = [&](const char *a, const char *n) {
      return "\"" + std::string(a) + "\" " + n + (n == own ? " " + std::string(sys) : "") + "\n";
    };
    tree.write("etc/hosts", line("127.0.0.1", "localhost") + line("127.0.0.2", "srvhost") + line("127.0.0.3", "clihost"));
    settings(extra);
    if (other_port) tree.write("etc/admin.cfg", "srvhost:" + std::to_string(other_port) + "\n");
    tree.write("etc/auth.cfg", "* x ALLOW * *\n");
    tree.write("etc/proxy.cfg", "*, * *\n");
    symlink(OKUMEND_BIN, tree.path("bin/okumend").c_str());
  }
  void settings(const std::string &extra) {
    tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                      "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"srvhost\"\n"
                                      "NLP_HOSTFILE \"" + tree.path("etc/hosts") +
                                      "\"\nNLP_ONLYHOSTFILE \"1\"\nNLP_HOSTNAME \"" + name +
                                      "\"\nOKUMENDLOGLEVEL \"60\"\n" + daemontest::listen_band(port) + extra);
  }
  // Starts the daemon with this tree's environment and waits for its port.
  bool start() {
    pid = fork();
    if (pid == 0) {
      setenv("OKUMEN_DIR", tree.root().c_str(), 1);
      setenv("OKUMEND_DIR", tree.daemon_dir().c_str(), 1);
      setenv("HOME", tree.home().c_str(), 1);
      setenv("NLHOME", tree.home().c_str(), 1);
      setenv("TMPDIR", tree.path("tmp").c_str(), 1);
      if (!std::freopen(tree.path("tmp/okumend.err").c_str(), "a", stderr)) _exit(127);
      // A write past a file-size limit then fails with EFBIG instead of ending the
      // daemon: the tests fill the disk with such a limit.
      signal(SIGXFSZ, SIG_IGN);
      execl(tree.path("bin/okumend").c_str(), "okumend", "start", static_cast<char *>(nullptr));
      _exit(127);
    }
    return wait_until([&] { return !daemontest::port_free(port); }, 20);
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (daemontest::wait_exit(pid, 10) < 0) {
      kill(pid, SIGKILL);
      daemontest::wait_exit(pid, 10);
    }
    pid = -1;
  }
  std::string log() { return tree.read("log/okumend.lg1"); }
  size_t count(const std::string &text) {
    std::string l = log();
    size_t n = 0;
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }
};

// The answer of one transaction to a daemon: per value "type:text" (lists as
// "6:NOM/INETADDR,..." of their elements).
std::string transact(int port, const char *trans, std::vector<Arg> args = {}) {
  pacx *acx = acx_connect_server_port("", "", 1, "127.0.0.1", "OKUMEND", nullptr, port);
  if (!acx) return "no session";
  std::vector<void *> values;
  std::vector<int> types;
  for (auto &a : args) {
    values.push_back(a.type == DTS_INT4 ? static_cast<void *>(&a.number) : a.text.data());
    types.push_back(a.type);
  }
  std::string s = "failed";
  if (acx_rexec(acx, trans, acx_newid(), 1) == -1 &&
      acx_snd(acx, static_cast<int>(args.size()), values.data(), types.data(), -1, 1)) {
    int n = 0, last = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (acx_rcv(acx, &n, &v, &t, &last, 1) == -1) {
      s.clear();
      for (int i = 0; i < n; ++i) {
        s += (i ? " " : "") + std::to_string(t[i]) + ":";
        if (t[i] == DTS_INT4) s += std::to_string(*static_cast<std::int32_t *>(v[i]));
        if (t[i] == DTS_ASCIIZ) s += static_cast<char *>(v[i]);
        if (t[i] == DTS_LIST)
          for (plist_elem *e = static_cast<plist *>(v[i])->elems; e; e = e->next) {
            char **nom = xgetprop(e, HOST_NOM), **addr = xgetprop(e, HOST_INETADDR);
            s += std::string(nom ? *nom : "") + "/" + (addr ? *addr : "") + (e->next ? "," : "");
          }
      }
      dts_free(n, v, t, 1);
    }
  }
  acx_close(acx);
  return s;
}

// The list a daemon serves (OKU_HOSTLIST) in the form of its file.
std::string served(int port) {
  pacx *acx = acx_connect_server_port("", "", 1, "127.0.0.1", "OKUMEND", nullptr, port);
  if (!acx) return "no session";
  daemontest::Reply r = daemontest::run_trans(acx, "OKU_HOSTLIST");
  acx_close(acx);
  return r.ok && r.values.size() == 1 ? r.values[0] : r.dump();
}

// Sets the soft file-size limit of the process (RLIM_INFINITY: up to its hard limit);
// the files it writes cannot grow past it.
bool limit_file_size(pid_t pid, rlim_t bytes) {
  rlimit lim{};
  if (prlimit(pid, RLIMIT_FSIZE, nullptr, &lim) != 0) return false;
  lim.rlim_cur = bytes == RLIM_INFINITY ? lim.rlim_max : bytes;
  return prlimit(pid, RLIMIT_FSIZE, &lim, nullptr) == 0;
}

// The names in the directory that begin with the prefix.
std::vector<std::string> names_beginning(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::string entry(const std::vector<std::pair<std::string, std::string>> &props) {
  std::string s = "ITEM\t{\n";
  for (auto &[k, v] : props) s += "\t\"" + k + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

class HostPair : public ::testing::Test {
 protected:
  Host srv, cli;
  daemontest::PortHold srv_hold, cli_hold;
  void SetUp() override {
    srv.port = srv_hold.port();
    cli.port = cli_hold.port();
    ASSERT_GT(srv.port, 0);
    ASSERT_GT(cli.port, 0);
    srv.lay_out("srvhost", "127.0.0.2", 0, "");
    cli.lay_out("clihost", "127.0.0.3", srv.port, "");
    static char *no_env[] = {nullptr};
    myenviron = no_env;
    ASSERT_EQ(nlp_inienv2("OKUTEST", "okutest", "okutest", nullptr), -1);
  }
  void TearDown() override {
    cli.stop();
    srv.stop();
  }
  std::string rhost() { return srv.tree.read("etc/rhost.lst"); }
  std::string client_id() { return cli.tree.read("etc/nlp.id"); }
  // The server's entry as the server enters itself.
  std::string server_entry() {
    return entry({{"INETADDR", "127.0.0.2"},
                  {"INETNUM", "2130706434"},
                  {"VERSION", oku_version},
                  {"NUMPOINTS", "997"},
                  {"ID", "N"},
                  {"ISDIR", "h"},
                  {"PORT", std::to_string(srv.port)},
                  {"NOM", "srvhost"}});
  }
  std::vector<std::pair<std::string, std::string>> client_props(const std::string &id) {
    return {{"INETADDR", "127.0.0.3"}, {"INETNUM", "2130706435"}, {"VERSION", oku_version}, {"NUMPOINTS", "997"},
            {"ID", id},           {"ISDIR", "h"},           {"PORT", std::to_string(cli.port)}, {"NOM", "clihost"}};
  }
  // Starts both daemons; the client registers at its start.
  void start_both() {
    ASSERT_TRUE(srv.start()) << srv.tree.read("tmp/okumend.err");
    ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20)) << rhost() << srv.log();
    size_t before = srv.count("Exiting oku_newhost  OK");
    ASSERT_TRUE(cli.start());
    ASSERT_TRUE(wait_until([&] { return !client_id().empty(); }, 30)) << cli.log() << srv.log();
    // The server logs the registration after answering it: wait for that line too, so
    // that a later count of such lines starts after this registration.
    ASSERT_TRUE(wait_until([&] { return srv.count("Exiting oku_newhost  OK") > before; }, 30)) << srv.log();
  }
  // Restarts the client with other settings and waits for the server to have answered
  // its registration.
  void restart_client(const std::string &extra) {
    size_t before = srv.count("Exiting oku_newhost  OK");
    cli.stop();
    cli.settings(extra);
    ASSERT_TRUE(cli.start());
    ASSERT_TRUE(wait_until([&] { return srv.count("Exiting oku_newhost  OK") > before; }, 30)) << srv.log();
  }
};

TEST_F(HostPair, TheClientRegistersAtStartAndKeepsItsId) {
  start_both();
  const std::string id = client_id();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
  struct stat st {};
  ASSERT_EQ(stat(cli.tree.path("etc/nlp.id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(rhost(), entry(client_props(id)) + server_entry());
  EXPECT_EQ(transact(srv.port, "OKU_HOSTLIST"), "6:clihost/127.0.0.3,srvhost/127.0.0.2");

  // The client's daemon is not the backup server's.
  EXPECT_EQ(transact(cli.port, "OKU_HOSTLIST"), "5:1");
  EXPECT_EQ(transact(cli.port, "OKU_NEWHOST", {Arg(0), Arg("x"), Arg("1.2.3.4"), Arg("v"), Arg(1), Arg(""), Arg("")}),
            "5:2");
  EXPECT_EQ(transact(cli.port, "OKU_NEWHOSTNAME_APPLIED", {Arg(id.c_str())}), "5:2");
  EXPECT_EQ(transact(cli.port, "OKU_DELHOST", {Arg("clihost")}), "5:2");

  // Registering again with the same data writes nothing.
  srv.tree.write("etc/rhost.lst", rhost() + "# untouched\n");
  restart_client("");
  EXPECT_EQ(client_id(), id);
  EXPECT_EQ(rhost(), entry(client_props(id)) + server_entry() + "# untouched\n");
}

// The registered client removed by its name and id: the file holds the server alone.
TEST_F(HostPair, TheRegisteredClientIsDeleted) {
  start_both();
  const std::string id = client_id();
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("clihost"), Arg("0")}), "5:3");
  EXPECT_EQ(rhost(), entry(client_props(id)) + server_entry());
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("clihost"), Arg(id.c_str())}), "5:0");
  EXPECT_EQ(rhost(), server_entry());
  EXPECT_EQ(transact(srv.port, "OKU_HOSTLIST"), "6:srvhost/127.0.0.2");
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("clihost")}), "5:3");
}

TEST_F(HostPair, ARenameAndABackRename) {
  start_both();
  const std::string id = client_id();
  auto props = client_props(id);
  // The client takes a virtual name: the former name is kept as OLDNAME.
  restart_client("VIRTUAL_HOSTNAME \"virt1\"\n");
  std::vector<std::pair<std::string, std::string>> renamed = {{"VNAME", "virt1"}, {"OLDNAME", "clihost"}};
  renamed.insert(renamed.end(), props.begin(), props.end());
  EXPECT_EQ(rhost(), entry(renamed) + server_entry());
  EXPECT_EQ(client_id(), id);
  // Back to its name: VNAME and OLDNAME go.
  restart_client("");
  EXPECT_EQ(rhost(), entry(props) + server_entry());
  // Renamed again, and the host confirms it: OLDNAME goes.
  restart_client("VIRTUAL_HOSTNAME \"virt2\"\n");
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOSTNAME_APPLIED", {Arg(id.c_str())}), "5:0");
  std::vector<std::pair<std::string, std::string>> applied = {{"VNAME", "virt2"}};
  applied.insert(applied.end(), props.begin(), props.end());
  EXPECT_EQ(rhost(), entry(applied) + server_entry());
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOSTNAME_APPLIED", {Arg("feedfeed")}), "5:3");
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOSTNAME_APPLIED", {Arg(1)}), "5:1");
}

TEST_F(HostPair, RegistrationsSentDirectly) {
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20));
  // An address that does not parse, port 0, points 0, an id of its own.
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOST",
                     {Arg(0), Arg("odd"), Arg("not-an-address"), Arg("V9"), Arg(0), Arg("0123456789abcdefXX"), Arg("")}),
            "1:0123456789abcdef");
  EXPECT_EQ(rhost(), entry({{"INETADDR", "255.255.255.255"},
                            {"INETNUM", "4294967295"},
                            {"VERSION", "V9"},
                            {"NUMPOINTS", "1000"},
                            {"ID", "0123456789abcdef"},
                            {"ISDIR", "h"},
                            {"NOM", "odd"}}) +
                         server_entry());
  // Bad arguments: a wrong type, a missing value, a name the list could not read back.
  const std::string longname(1024, 'n');
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOST", {Arg(0), Arg("x"), Arg("1.2.3.4"), Arg("v"), Arg("1"), Arg(""), Arg("")}),
            "5:1");
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOST", {Arg(0), Arg("x"), Arg("1.2.3.4"), Arg("v"), Arg(1), Arg("")}), "5:1");
  EXPECT_EQ(transact(srv.port, "OKU_NEWHOST",
                     {Arg(0), Arg(longname.c_str()), Arg("1.2.3.4"), Arg("v"), Arg(1), Arg(""), Arg("")}),
            "5:1");
  EXPECT_TRUE(srv.log().find("Warning - received addhost request from host") != std::string::npos);
}

TEST_F(HostPair, HostsAreDeletedByNameOrByNameAndId) {
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20));
  auto add = [&](const char *name, const char *vname, const char *id) {
    return transact(srv.port, "OKU_NEWHOST",
                    {Arg(997), Arg(name), Arg("10.0.0.1"), Arg("V"), Arg(0), Arg(id), Arg(vname)});
  };
  ASSERT_EQ(add("dup", "", "aa"), "1:aa");
  ASSERT_EQ(add("other", "dup", "bb"), "1:bb");  // newer, so first in the list
  ASSERT_EQ(add("dup", "", "cc"), "1:cc");
  // By name: the entry whose VNAME matches wins over one whose NOM matches.
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("dup")}), "5:0");
  EXPECT_EQ(transact(srv.port, "OKU_HOSTLIST"), "6:dup/10.0.0.1,dup/10.0.0.1,srvhost/127.0.0.2");
  // By name and id.
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("dup"), Arg("aa")}), "5:0");
  EXPECT_EQ(rhost().find("\"aa\""), std::string::npos);
  EXPECT_NE(rhost().find("\"cc\""), std::string::npos);
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("dup"), Arg("zz")}), "5:3");
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("nosuch")}), "5:3");
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg(1)}), "5:1");
  EXPECT_EQ(transact(srv.port, "OKU_HOSTLIST"), "6:dup/10.0.0.1,srvhost/127.0.0.2");
}

// A full disk: a change that "rhost.lst" cannot take is answered as failed, and the
// list in memory goes back to what the file holds, so that the running daemon and one
// started anew serve the same list; the file stays whole, no temporary file is left.
TEST_F(HostPair, AChangeTheFileCannotTakeIsAnsweredAsFailedAndUndone) {
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20));
  auto add = [&](const char *name, const char *vname, const char *id, const char *version) {
    return transact(srv.port, "OKU_NEWHOST",
                    {Arg(997), Arg(name), Arg("10.0.0.1"), Arg(version), Arg(0), Arg(id), Arg(vname)});
  };
  ASSERT_EQ(add("keep", "", "aa", "V"), "1:aa");
  ASSERT_EQ(add("ren", "", "bb", "V"), "1:bb");
  ASSERT_EQ(add("ren", "virt", "bb", "V"), "1:bb");  // OLDNAME "ren" until confirmed
  const std::string before = rhost();
  ASSERT_NE(before.find("\"OLDNAME\"\t\"ren\""), std::string::npos) << before;
  // As the list travels (the receiver pushes each property ahead of the former ones).
  const std::string served_before = served(srv.port);
  ASSERT_NE(served_before.find("\"OLDNAME\"\t\"ren\""), std::string::npos) << served_before;

  // No file of the daemon may grow past 16 bytes from now on.
  ASSERT_TRUE(limit_file_size(srv.pid, 16));
  struct Case {
    const char *what;
    const char *trans;
    std::vector<Arg> args;
  } cases[] = {
      {"a new host", "OKU_NEWHOST", {Arg(997), Arg("new"), Arg("10.0.0.9"), Arg("V"), Arg(0), Arg(""), Arg("")}},
      {"a known host's new version", "OKU_NEWHOST",
       {Arg(997), Arg("keep"), Arg("10.0.0.1"), Arg("W"), Arg(0), Arg("aa"), Arg("")}},
      {"a confirmed rename", "OKU_NEWHOSTNAME_APPLIED", {Arg("bb")}},
      {"a removal by name", "OKU_DELHOST", {Arg("keep")}},
      {"a removal by name and id", "OKU_DELHOST", {Arg("virt"), Arg("bb")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(transact(srv.port, c.trans, c.args), "5:1");
    EXPECT_EQ(rhost(), before);
    EXPECT_EQ(served(srv.port), served_before);
  }
  if (geteuid() == 0) {
    // Request 74 (a reserved source port): NR_NOTOK with "Cannot open file".
    int fd = daemontest::raw_connect(srv.port, true);
    ASSERT_GE(fd, 0);
    const std::string payload = std::string("oldhost") + '\0' + "10.9.8.7" + '\0' + "3.1" + '\0' + std::string(10, '\0');
    ASSERT_TRUE(daemontest::send_all(fd, daemontest::header(74, 12, static_cast<int>(payload.size())) + payload));
    EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(66, 22, 0));
    close(fd);
    EXPECT_EQ(rhost(), before);
    EXPECT_EQ(served(srv.port), served_before);
  }
  EXPECT_EQ(names_beginning(srv.tree.daemon_dir(), "rhost.lst"), std::vector<std::string>{"rhost.lst"});

  // Room again, and a daemon started anew: it serves what the running one served.
  ASSERT_TRUE(limit_file_size(srv.pid, RLIM_INFINITY));
  srv.stop();
  ASSERT_TRUE(srv.start());
  EXPECT_TRUE(wait_until([&] { return served(srv.port) == served_before; }, 20)) << served(srv.port);
  EXPECT_EQ(rhost(), before);
  // A change the file takes is done again.
  EXPECT_EQ(transact(srv.port, "OKU_DELHOST", {Arg("keep")}), "5:0");
  EXPECT_EQ(rhost().find("\"keep\""), std::string::npos);
}

// "rhost.lst" planted as a link to another file, and the boot table likewise: the
// daemon writes through neither (the targets keep content and mode), logs each, and
// still serves its list from memory.
TEST_F(HostPair, PlantedLinksAreNotWrittenThrough) {
  const std::string victim = srv.tree.write("tmp/victim", "precious\n", 0600);
  ASSERT_EQ(symlink(victim.c_str(), srv.tree.path("etc/rhost.lst").c_str()), 0);
  srv.tree.write("okuboot/.keep", "");
  ASSERT_EQ(symlink(victim.c_str(), srv.tree.path("okuboot/okuboot.cf").c_str()), 0);
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return srv.count("rhost.lst is a symbolic link: not rewritten") == 1; }, 20))
      << srv.log();
  EXPECT_EQ(srv.count("okuboot.cf is a symbolic link: not opened"), 1u);
  EXPECT_EQ(transact(srv.port, "OKU_HOSTLIST"), "6:srvhost/127.0.0.2");
  EXPECT_EQ(srv.tree.read("tmp/victim"), "precious\n");
  struct stat st;
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  struct stat link;
  ASSERT_EQ(lstat(srv.tree.path("etc/rhost.lst").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// A connection of the packet protocol to a daemon.
pconn *packet_conn(int port) {
  int fd = daemontest::raw_connect(port);
  return fd >= 0 ? connline(fd) : nullptr;
}

TEST_F(HostPair, OldRequestCodes) {
  if (geteuid() != 0) GTEST_SKIP() << "request 74 needs a reserved source port (run in CI)";
  start_both();
  // 74 on the server: the host entered as one of the old protocol.
  int fd = daemontest::raw_connect(srv.port, true);
  std::string payload = std::string("oldhost") + '\0' + "10.9.8.7" + '\0' + "3.1" + '\0' + std::string(10, '\0');
  ASSERT_TRUE(daemontest::send_all(fd, daemontest::header(74, 12, static_cast<int>(payload.size())) + payload));
  EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(67, 0, 0));
  close(fd);
  ASSERT_TRUE(wait_until([&] { return rhost().find("oldhost") != std::string::npos; }, 10));
  EXPECT_EQ(rhost().substr(0, rhost().find("}\n\n") + 3), entry({{"VERSION", "3.1"},
                                                                  {"NUMPOINTS", "12"},
                                                                  {"ISDIR", "h"},
                                                                  {"NOM", "oldhost"},
                                                                  {"INETADDR", "10.9.8.7"},
                                                                  {"INETNUM", "168364039"}}));
  // 9 on the server: NR_OK, then the list in the old form.
  pconn *conn = packet_conn(srv.port);
  ASSERT_NE(conn, nullptr);
  ASSERT_TRUE(rwrhdr(conn, NR_HOSTLIST, 0, 0));
  std::uint16_t code = 0, param = 0, err = 0;
  ASSERT_EQ(rrdhdr(conn, &code, &param, nullptr), -1);
  EXPECT_EQ(code, NR_OK);
  plist *list = newlist();
  ASSERT_EQ(rreadlist(conn, &code, &param, list, &err), -1);
  std::string noms;
  for (plist_elem *e = list->elems; e; e = e->next) noms += std::string(*xgetprop(e, HOST_NOM)) + " ";
  EXPECT_EQ(noms, "oldhost clihost srvhost ");
  freelist(list);
  closeconn(conn);
  // Both on the client: NR_NOTOK with parameter 14.
  fd = daemontest::raw_connect(cli.port);
  ASSERT_TRUE(daemontest::send_all(fd, daemontest::header(9, 0, 0)));
  EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(66, 14, 0));
  close(fd);
  fd = daemontest::raw_connect(cli.port, true);
  ASSERT_TRUE(daemontest::send_all(fd, daemontest::header(74, 0, static_cast<int>(payload.size())) + payload));
  EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(66, 14, 0));
  close(fd);
}

// Request 74 takes the rule of OKU_NEWHOST: a reserved source port, a host name of
// host-name characters (at most 254) and a printable version; a refusal is NR_NOTOK
// with the error code, nothing is entered, and the main loop logs the failure and
// that the connection was closed.
TEST_F(HostPair, OldRegistrationTakesTheRuleOfNewHost) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user (run in CI)";
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20));
  auto request = [](const std::string &name, const std::string &version) {
    std::string payload = name + '\0' + "10.9.8.7" + '\0' + version + '\0' + std::string(10, '\0');
    return daemontest::header(74, 0, static_cast<int>(payload.size())) + payload;
  };
  struct Case {
    const char *what;
    bool reserved;
    std::string request;
    int code;
    const char *text;
  } cases[] = {
      {"an ordinary source port", false, request("evilhost", "3.1"), 4, "Authorization failure"},
      {"binary bytes as name", true, request("\x01\xfe\x80", "3.1"), 21, "Protocol error"},
      {"a name of 255 characters", true, request(std::string(255, 'n'), "3.1"), 21, "Protocol error"},
      {"a version with a control character", true, request("okhost", "3\x07"), 21, "Protocol error"},
  };
  int failures = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int fd = daemontest::raw_connect(srv.port, c.reserved);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(daemontest::send_all(fd, c.request));
    EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(66, c.code, 0));
    close(fd);
    ++failures;
    const std::string line = std::string("Declaration of new host fails (") + c.text + ")";
    ASSERT_TRUE(wait_until([&] { return srv.log().find(line) != std::string::npos; }, 10)) << srv.log();
    // Each failure line is followed by the line that the connection was closed.
    EXPECT_TRUE(wait_until([&] {
      std::string t = srv.log();
      int n = 0;
      for (size_t at = t.find(": connection closed\n"); at != std::string::npos; at = t.find(": connection closed\n", at + 1))
        ++n;
      return n == failures;
    }, 10)) << srv.log();
  }
  EXPECT_EQ(rhost(), server_entry());
  // The largest name allowed is entered.
  int fd = daemontest::raw_connect(srv.port, true);
  ASSERT_TRUE(daemontest::send_all(fd, request(std::string(254, 'n'), "3.1")));
  EXPECT_EQ(daemontest::recv_n(fd, 8), daemontest::header(67, 0, 0));
  close(fd);
  EXPECT_TRUE(wait_until([&] { return rhost().find(std::string(254, 'n')) != std::string::npos; }, 10));
}
// Old request code 9 as the bytes go out: a header-only NR_OK, then one NR_OK packet
// with the element mark, the entry's pairs in their order and the end byte.
TEST_F(HostPair, TheHostListGoesOutInTheOldFormByteForByte) {
  ASSERT_TRUE(srv.start());
  ASSERT_TRUE(wait_until([&] { return rhost() == server_entry(); }, 20));
  const std::string port_text = std::to_string(srv.port);
  std::string data;
  for (const char *s : {"u_nwelm", "INETADDR", "127.0.0.2", "INETNUM", "2130706434", "VERSION", oku_version,
                        "NUMPOINTS", "997", "ID", "N", "ISDIR", "h", "PORT", port_text.c_str(), "NOM", "srvhost", ""})
    data += std::string(s) + '\0';
  int fd = daemontest::raw_connect(srv.port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(daemontest::send_all(fd, daemontest::header(9, 0, 0)));
  const std::string want = daemontest::header(67, 0, 0) + daemontest::header(67, 0, static_cast<int>(data.size())) + data;
  // The daemon then closes the connection with NR_CLOSE.
  EXPECT_EQ(daemontest::recv_n(fd, want.size() + 9), want + daemontest::header(5, 0, 0));
  close(fd);
}
}  // namespace
