// okupsys end to end: the command line as a process, and the plug-in transactions
// through a real daemon on 127.0.0.1 that forks the service, with a client of this
// process that sends elements and binary values and keeps every answer vector.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/version.h"
#include "runtime/xmldoc.h"
#include "sysdbsvc/tests/okupsys_testdata.h"
#include "testsupport/daemon_fixture.h"

namespace {
namespace fs = std::filesystem;

// One answer vector: its last flag, types and values (binary values as their bytes,
// lists as their property-list text, messages without their date).
struct Vec {
  bool last = false;
  std::vector<int> types;
  std::vector<std::string> values;
};

std::string undated(const std::string &msg) {
  return std::regex_replace(msg, std::regex("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "), "");
}

// A request element with the properties given (name, value, ...).
struct Elem {
  plist *list = newlist();
  plist_elem *e = xaddelem(list);
  Elem(std::initializer_list<std::pair<const char *, std::string>> props) {
    for (const auto &[n, v] : props) xaddprop(e, n, merge_str(v.c_str(), nullptr));
  }
  ~Elem() { freelist(list); }
};

// A request list with list properties.
struct List {
  plist *list = newlist();
  List(std::initializer_list<std::pair<const char *, std::string>> props) {
    for (const auto &[n, v] : props) xlputprop(list, n, merge_str(v.c_str(), nullptr));
  }
  ~List() { freelist(list); }
};

// Runs one transaction: the request vector (values and types), then further vectors
// of one binary value each (the last with the last flag; an empty text is an empty
// vector); reads every answer vector.
std::vector<Vec> transact(pacx *acx, const char *trans, std::vector<void *> values, std::vector<int> types,
                          const std::vector<std::string> &more = {}) {
  std::vector<Vec> out;
  if (acx_rexec(acx, trans, acx_newid(), 1) != -1) return out;
  if (!acx_snd(acx, static_cast<int>(values.size()), values.data(), types.data(), more.empty() ? -1 : 0, 1))
    return out;
  for (std::size_t i = 0; i < more.size(); ++i) {
    void *v[1] = {const_cast<char *>(more[i].data())};
    int t[1] = {-static_cast<int>(more[i].size())};
    if (!acx_snd(acx, more[i].empty() ? 0 : 1, v, t, i + 1 == more.size() ? -1 : 0, 1)) return out;
  }
  for (int last = 0; !last;) {
    int n = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(acx, &n, &v, &t, &last, 1)) break;
    Vec vec;
    vec.last = last != 0;
    for (int i = 0; i < n; ++i) {
      vec.types.push_back(t[i]);
      if (t[i] < 0) {
        vec.values.emplace_back(static_cast<char *>(v[i]), static_cast<std::size_t>(-t[i]));
      } else if (t[i] == DTS_INT4) {
        vec.values.push_back(std::to_string(*static_cast<std::int32_t *>(v[i])));
      } else if (t[i] == DTS_LIST) {
        vec.values.push_back(daemontest::list_text(static_cast<plist *>(v[i])));
      } else if (t[i] == DTS_DSP_MESSAGE || t[i] == DTS_ASCIIZ) {
        vec.values.push_back(undated(static_cast<char *>(v[i])));
      } else {
        vec.values.emplace_back();
      }
    }
    dts_free(n, v, t, 1);
    out.push_back(std::move(vec));
  }
  return out;
}

// "status | message" of a vector of two values.
std::string answer(const Vec &v) {
  std::string s = (v.last ? "last: " : "more: ");
  for (std::size_t i = 0; i < v.values.size(); ++i) s += (i ? " | " : "") + v.values[i];
  return s;
}

// Replaces the decimal time of "n_mtime" in a list text by "T".
std::string timeless(const std::string &s) {
  return std::regex_replace(s, std::regex("n_mtime(\"?)\t\"[0-9]+\""), "n_mtime$1\t\"T\"");
}


class OkupsysService : public daemontest::Daemon {
 protected:
  std::string host;
  void SetUp() override {
    Daemon::SetUp();
    write_settings(daemontest::listen_band(port));
    tree.write("bin/okupsys-status",
               "#!/bin/sh\n\"" + tree.path("bin/okupsys") + "\" \"$@\"\necho $? > \"" + tree.path("tmp/status") +
                   "\"\n",
               0755);
    tree.write("etc/services", tree.read("etc/services") +
                                   "OKUPSYSW okupsys-status okupsys-status\n");
    // The service may run as another user: the stand-in's database and the dump
    // directory must be its to write.
    chmod(tree.path("etc").c_str(), 01777);
    host = localhost ? localhost : "localhost";
    start();
  }

  pacx *session(const char *service = "OKUPSYS", const char *lang = nullptr) {
    return acx_connect("", "", 1, "127.0.0.1", service, lang);
  }

  std::vector<Vec> file_info(pacx *acx, const std::string &flloc, const std::string &h = "") {
    Elem e{{"s_host", h.empty() ? host : h}, {"s_flloc", flloc}};
    return transact(acx, "PLUGIN_FILE_INFO", {e.e}, {DTS_ELEM});
  }

  std::string log() { return tree.read("log/okupsys.lg1") + tree.read("home/.okupsys/log/okupsys.lg1"); }

  // The backup of "/netinfo": the answer vectors and the stream's records in order.
  std::vector<Vec> backup(std::vector<std::string> *records) {
    pacx *acx = session();
    EXPECT_NE(acx, nullptr);
    if (!acx) return {};
    auto r = file_info(acx, "/netinfo");
    acx_close(acx);
    for (std::size_t i = 1; i + 1 < r.size(); ++i)
      if (r[i].types.size() == 1 && r[i].types[0] < 0) records->push_back(r[i].values[0]);
    return r;
  }

  // Sends the records back in PLUGIN_RESTORATION: the element and the first two
  // records in the request vector, the rest one per vector.
  std::vector<Vec> restore(const std::vector<std::string> &records, const std::string &flloc = "/netinfo") {
    pacx *acx = session();
    EXPECT_NE(acx, nullptr);
    if (!acx) return {};
    Elem e{{"s_host", host}, {"s_flloc", flloc}};
    std::vector<void *> values = {e.e};
    std::vector<int> types = {DTS_ELEM};
    std::size_t first = records.size() < 2 ? records.size() : 2;
    for (std::size_t i = 0; i < first; ++i) {
      values.push_back(const_cast<char *>(records[i].data()));
      types.push_back(-static_cast<int>(records[i].size()));
    }
    std::vector<std::string> more(records.begin() + static_cast<long>(first), records.end());
    if (more.empty()) more.push_back("");
    auto r = transact(acx, "PLUGIN_RESTORATION", values, types, more);
    acx_close(acx);
    return r;
  }
};

// ---- The command line ----

TEST_F(OkupsysService, TheCommandLineChoosesTheMode) {
  auto run = [&](std::vector<std::string> words) {
    words.insert(words.begin(), tree.path("bin/okupsys"));
    return daemontest::run(words);
  };
  auto r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(oku_version) + "\n");
  // Not the version mode: the service start, without a connection, ends normally.
  r = run({"--version", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The file is not even opened.
  r = run({"--backup", "--f3", tree.path("tmp/nothing/here")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run({"--restore", "--f3", tree.path("tmp/missing.ar")}).status, 1);
  EXPECT_EQ(run({"--restore", "--o3", tree.path("tmp/missing.ar")}).status, 1);
  // Without its file it is not the restore mode.
  EXPECT_EQ(run({"--restore", "--f3"}).status, 0);
  // "-p <port> -x" and "-p" alone: the per-connection start.
  EXPECT_EQ(run({"-p", std::to_string(daemontest::free_port()), "-x"}).status, 0);
  EXPECT_EQ(run({"-p"}).status, 0);
}

// A failed environment set-up (a daemon directory whose settings path would be too
// long): "ERROR" on the standard output, status 1, nothing logged.
TEST_F(OkupsysService, AFailedEnvironmentSetUpWritesErrorAndLogsNothing) {
  auto r = daemontest::run({"/usr/bin/env", "OKUMEND_DIR=/" + std::string(2000, 'd'), tree.path("bin/okupsys"),
                            "--version"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ERROR\n");
  EXPECT_EQ(log(), "");
}

// A process of this test, stopped by its pid when the test ends however it ends.
struct Child {
  pid_t pid = -1;
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (daemontest::wait_exit(pid, 10) < 0) {
      kill(pid, SIGKILL);
      daemontest::wait_exit(pid, 10);
    }
    pid = -1;
  }
  ~Child() { stop(); }
};

// The multi-connection server started with the words given ("-p" takes the port; the
// configured port is p as well); the port it listens on, or 0 when it did not come up.
// The loop takes the port asked for only when it is still free, else the next free
// one of the band: the port is read from the child's own listening socket, since
// whatever else listens on p by then (the loop of a test running beside this one)
// would take the sessions meant for this one.
int start_loop(Child *child, const std::string &program, const std::vector<std::string> &words, int p) {
  std::vector<std::string> args = {program};
  args.insert(args.end(), words.begin(), words.end());
  if (words[0] == "-p") args.push_back(std::to_string(p));
  // The child holds this process's descriptors too; its own socket is the other one.
  const std::set<int> inherited = daemontest::listening_ports(getpid());
  setenv("O3SERVER_PORTNUM", std::to_string(p).c_str(), 1);
  child->pid = fork();
  if (child->pid == 0) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  unsetenv("O3SERVER_PORTNUM");
  int listening = 0;
  daemontest::wait_until([&] {
    for (int q : daemontest::listening_ports(child->pid))
      if (!inherited.count(q)) listening = q;
    return listening != 0 || daemontest::process_ended(child->pid);
  });
  return listening;
}

// A free port of the listening band the settings give (the loop listens there).
struct BandPorts {
  int low, next;
  explicit BandPorts(int daemon_port) : low(20000 + (daemon_port % 10) * 1000), next(low + 600) {}
  int take() {
    while (next < low + 1000 && !daemontest::port_free(next)) ++next;
    return next < low + 1000 ? next++ : 0;
  }
};

// The multi-connection server on "-p <port>", "-f" and "-fanything" (the configured
// port); a session from this host is served.
TEST_F(OkupsysService, TheMultiConnectionModeServesThisHost) {
  BandPorts ports(port);
  for (const std::vector<std::string> &words :
       {std::vector<std::string>{"-p"}, std::vector<std::string>{"-f"}, std::vector<std::string>{"-fanything"}}) {
    // A port found free may be taken by another process before the loop binds it,
    // which then listens on the next one: the loop is started again on another port.
    Child child;
    int p = 0, listening = 0;
    for (int tries = 0; tries < 5; ++tries) {
      child.stop();
      p = ports.take();
      ASSERT_NE(p, 0);
      listening = start_loop(&child, tree.path("bin/okupsys"), words, p);
      if (listening == 0 || listening == p) break;
    }
    ASSERT_EQ(listening, p) << words[0];
    pacx *acx = acx_connect_port("", "", 1, "127.0.0.1", p, nullptr);
    ASSERT_NE(acx, nullptr) << words[0] << " " << acx_errno;
    EXPECT_EQ(acx_server_version(acx), 852224);
    List req{{"s_host", host}, {"s_flloc", "/"}};
    auto r = transact(acx, "PLUGIN_NAVIGATE", {req.list}, {DTS_LIST});
    ASSERT_EQ(r.size(), 1u) << words[0];
    EXPECT_EQ(r[0].values[0], "0");
    acx_close(acx);
  }
}

// One peer's restoration whose stream never comes holds the loop only for the peer
// time-out of the settings (logged); another peer's transaction is then served.
TEST_F(OkupsysService, APeerSilentInItsStreamHoldsTheLoopOnlyForThePeerTimeOut) {
  tree.write("etc/okumend.cfg", tree.read("etc/okumend.cfg") + "OKUMEND_PEER_TIMEOUT \"2\"\n");
  BandPorts ports(port);
  Child child;
  const int p = start_loop(&child, tree.path("bin/okupsys"), {"-p"}, ports.take());
  ASSERT_NE(p, 0);
  // This process's own reads are bounded too, so that a loop held for ever fails the
  // test instead of hanging it.
  const int saved_bound = nlp_read_bound;
  nlp_read_bound = 60;
  pacx *silent = acx_connect_port("", "", 1, "127.0.0.1", p, nullptr);
  ASSERT_NE(silent, nullptr) << acx_errno;
  Elem e{{"s_host", host}, {"s_flloc", "/netinfo"}};
  void *values[1] = {e.e};
  int types[1] = {DTS_ELEM};
  ASSERT_EQ(acx_rexec(silent, "PLUGIN_RESTORATION", acx_newid(), 1), -1);
  ASSERT_NE(acx_snd(silent, 1, values, types, 0, 1), 0);
  pacx *other = acx_connect_port("", "", 1, "127.0.0.1", p, nullptr);
  ASSERT_NE(other, nullptr) << acx_errno;
  List req{{"s_host", host}, {"s_flloc", "/"}};
  auto r = transact(other, "PLUGIN_NAVIGATE", {req.list}, {DTS_LIST});
  nlp_read_bound = saved_bound;
  ASSERT_EQ(r.size(), 1u) << log();
  EXPECT_EQ(r[0].values[0], "0");
  EXPECT_NE(log().find("did not send its data within 2 seconds: connection dropped"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(tree.path("tmpni/okumen_netinfo_backup")));
  acx_close(other);
  acx_close(silent);
}

TEST_F(OkupsysService, ASessionEndsWithZeroAndALanguageWithoutFileIsRefused) {
  pacx *acx = session("OKUPSYSW");
  ASSERT_NE(acx, nullptr) << acx_errno;
  EXPECT_EQ(acx_server_version(acx), 191);
  acx_close(acx);
  std::string s;
  daemontest::wait_until([&] { return !(s = tree.read("tmp/status")).empty(); });
  EXPECT_EQ(s, "0\n");
  fs::remove(tree.path("lang/oku_dsp_msg_FR.lang"));
  EXPECT_EQ(session("OKUPSYS", "FR"), nullptr);
  acx = session("OKUPSYS", "DE");
  EXPECT_NE(acx, nullptr);
  if (acx) acx_close(acx);
}

// ---- PLUGIN_FILE_INFO ----

TEST_F(OkupsysService, FileInfoAnswersPerComponent) {
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  auto r = file_info(acx, "/system");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(answer(r[0]), "last: 2 | E00260006 01PLUGIN_FILE_INFO: The system component is not supported on this host");
  r = file_info(acx, "/");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].types, (std::vector<int>{DTS_INT4, DTS_DSP_MESSAGE, DTS_LIST}));
  EXPECT_EQ(timeless(answer(r[0])), "last: 0 | I51000010 01PLUGIN_FILE_INFO: You have successfully sent cosmetic data | " +
                                        timeless(r[0].values[2]));
  EXPECT_EQ(timeless(r[0].values[2]),
            "s_flloc\t\"/\"\nn_fsize\t\"0\"\nn_mtime\t\"T\"\nn_mode\t\"16832\"\ns_host\t\"" + host + "\"\n");
  // This host is not the backup server.
  r = file_info(acx, "/dbase");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(answer(r[0]), "last: 2 | E00260029 01PLUGIN_FILE_INFO: Unknown component '/dbase'");
  r = file_info(acx, "/", "some.other.host");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(answer(r[0]), "last: 2 | E00260002 01PLUGIN_FILE_INFO: The host 'some.other.host' is not this host");
  // Not an element: message 0.
  std::string text = "/";
  r = transact(acx, "PLUGIN_FILE_INFO", {text.data()}, {DTS_ASCIIZ});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].values[0], "2");
  EXPECT_NE(r[0].values[1].find("E00260000"), std::string::npos) << r[0].values[1];
  acx_close(acx);
}

TEST_F(OkupsysService, AVirtualHostNameAcceptsAnyHost) {
  stop();
  write_settings(daemontest::listen_band(port) + "VIRTUAL_HOSTNAME \"virtual\"\n");
  start();
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  auto r = file_info(acx, "/", "some.other.host");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].values[0], "0");
  acx_close(acx);
}

TEST_F(OkupsysService, NavigateListsNetInfoOnly) {
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  List root{{"s_host", host}, {"s_flloc", "/"}};
  auto r = transact(acx, "PLUGIN_NAVIGATE", {root.list}, {DTS_LIST});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].types, (std::vector<int>{DTS_INT4, DTS_LIST, DTS_DSP_MESSAGE}));
  EXPECT_EQ(r[0].values[0], "0");
  EXPECT_EQ(timeless(r[0].values[1]),
            "ITEM\t{\n\t\"s_cmpnt\"\t\"netinfo\"\n\t\"NOM\"\t\"netinfo\"\n\t\"n_size\"\t\"0\"\n\t\"n_mtime\"\t\"T\"\n"
            "\t\"ISDIR\"\t\"NON\"\n}\n\n");
  EXPECT_EQ(r[0].values[2], "I51000010 01PLUGIN_NAVIGATE: You have successfully do navigation");
  List ni{{"s_host", host}, {"s_flloc", "/netinfo"}};
  r = transact(acx, "PLUGIN_NAVIGATE", {ni.list}, {DTS_LIST});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(answer(r[0]), "last: 1 | I51000010 01PLUGIN_NAVIGATE: Wrong file or component");
  acx_close(acx);
}

TEST_F(OkupsysService, RestorationOfAnotherComponentIsRefusedThenFails) {
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  Elem e{{"s_host", host}, {"s_flloc", "/mystery"}};
  auto r = transact(acx, "PLUGIN_RESTORATION", {e.e}, {DTS_ELEM});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(answer(r[0]), "more: 1 | E51000010 01PLUGIN_RESTORATION: Backup of sysinfo:'/mystery' not supported by OKUPSYS");
  EXPECT_EQ(answer(r[1]), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission");
  acx_close(acx);
}

// A refused restoration whose stream still follows the request: the stream is
// dropped unread, the answers reach the client in step and the session serves the
// next transaction.
TEST_F(OkupsysService, ARefusedRestorationDropsItsStreamAndTheSessionGoesOn) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  std::vector<std::string> records;
  backup(&records);
  ASSERT_FALSE(records.empty());
  const std::string changed = "okunetinfo 1 1\nD 0 0 1 0\n";
  tree.write("etc/netinfo.db", changed);
  fs::remove_all(tree.path("tmpni"));
  struct Case {
    std::string host, flloc;
    std::size_t answers;
  };
  for (const Case &k : {Case{host, "/mystery", 2}, Case{host, "/system", 1}, Case{"some.other.host", "/netinfo", 1}}) {
    pacx *acx = session();
    ASSERT_NE(acx, nullptr);
    Elem e{{"s_host", k.host}, {"s_flloc", k.flloc}};
    auto r = transact(acx, "PLUGIN_RESTORATION", {e.e}, {DTS_ELEM}, records);
    ASSERT_EQ(r.size(), k.answers) << k.flloc;
    EXPECT_EQ(answer(r.back()), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission")
        << k.flloc;
    List root{{"s_host", host}, {"s_flloc", "/"}};
    r = transact(acx, "PLUGIN_NAVIGATE", {root.list}, {DTS_LIST});
    ASSERT_EQ(r.size(), 1u) << k.flloc;
    EXPECT_EQ(r[0].values[0], "0") << k.flloc;
    acx_close(acx);
  }
  EXPECT_EQ(tree.read("etc/netinfo.db"), changed);
  EXPECT_FALSE(fs::exists(tree.path("tmpni/okumen_netinfo_backup")));
}

// ---- The NetInfo roads ----

TEST_F(OkupsysService, TheBackupStreamRestoresTheDatabaseAsItWas) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  std::vector<std::string> records;
  auto r = backup(&records);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0].last, false);
  EXPECT_EQ(timeless(r[0].values[2]),
            "s_flloc\t\"/netinfo\"\nn_fsize\t\"0\"\nn_mtime\t\"T\"\nn_mode\t\"33216\"\ns_host\t\"" + host + "\"\n");
  EXPECT_EQ(r[0].values[0], "0");
  EXPECT_EQ(records.size(), r.size() - 2);
  EXPECT_EQ(answer(r.back()), "last: 0 | I00260056 01OKUPSYS: The NetInfo database was backed up");
  const std::string dump = tree.read("tmpni/okumen_netinfo_backup/okumen_netinfo.xml");
  EXPECT_NE(dump.find("value=\"&lt;&amp;&quot;&apos;&gt;\""), std::string::npos) << dump;
  struct stat st {};
  ASSERT_EQ(stat(tree.path("tmpni/okumen_netinfo_backup").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The database changes, the stream comes back.
  tree.write("etc/netinfo.db", "okunetinfo 1 3\nD 0 0 4 0\nD 2 0 1 1\nP =name 1\nV =new\n");
  fs::remove_all(tree.path("tmpni"));
  r = restore(records);
  ASSERT_EQ(r.size(), 1u) << log();
  EXPECT_EQ(answer(r[0]), "last: 0 | I51000010 01PLUGIN_RESTORATION: You have successfully restored the NetInfo database");
  EXPECT_EQ(tree.read("tmpni/okumen_netinfo_backup/okumen_netinfo.xml"), dump);
  // A new dump of the database is the first one, byte for byte.
  std::vector<std::string> again;
  backup(&again);
  EXPECT_EQ(tree.read("tmpni/okumen_netinfo_backup/okumen_netinfo.xml"), dump);
  // No rescue file left behind.
  for (const auto &e : fs::directory_iterator(tree.path("tmpni")))
    EXPECT_EQ(e.path().filename().string().find("rescue"), std::string::npos) << e.path();
}

TEST_F(OkupsysService, ACutStreamFailsAndLeavesNetInfoUntouched) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  std::vector<std::string> records;
  backup(&records);
  ASSERT_GE(records.size(), 2u);
  tree.write("etc/netinfo.db", "okunetinfo 1 1\nD 0 0 1 0\n");
  records.pop_back();
  records.back().resize(records.back().size() / 2);
  auto r = restore(records);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(answer(r.back()), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission");
  EXPECT_EQ(tree.read("etc/netinfo.db"), "okunetinfo 1 1\nD 0 0 1 0\n");
}

// A stream from an installation in another product directory: its entries lie
// outside this one's dump directory and nothing of it is written.
TEST_F(OkupsysService, AStreamFromAnotherProductDirectoryIsRefused) {
  // The archive tool packs a dump directory of another product directory.
  const std::string other = tree.path("tmp/other/tmpni");
  tree.write("tmp/other/tmpni/okumen_netinfo_backup/okumen_netinfo.xml", "<?xml?>\n<okuml:netinfo/>\n");
  const std::string ar = tree.path("tmp/other.ar");
  auto packed = daemontest::run({OKUARTOOL_BIN, "pack", other + "/okumen_netinfo_backup", ar});
  ASSERT_EQ(packed.status, 0) << packed.err;
  fs::remove_all(tree.path("tmp/other"));
  std::string stream = testsupport::read_file(ar);
  ASSERT_FALSE(stream.empty());
  auto r = restore({stream});
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(answer(r.back()), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission");
  EXPECT_NE(log().find("Bad path '" + other + "/okumen_netinfo_backup"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(tree.path("tmp/other")));
}

// A stream whose dump nests 15,000 directories deep: the reload refuses it with the
// failure answer, NetInfo stays as it was, and the service serves the next
// transaction and ends normally.
TEST_F(OkupsysService, ADumpNestedTooDeepFailsTheRestorationAndTheServiceGoesOn) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  const int depth = 15000;
  std::string deep = "<?xml?>\n<okuml:netinfo>";
  for (int i = 0; i < depth; ++i) deep += "<netinfo_item>";
  for (int i = 0; i < depth; ++i) deep += "</netinfo_item>";
  deep += "</okuml:netinfo>\n";
  tree.write("tmpni/okumen_netinfo_backup/okumen_netinfo.xml", deep);
  const std::string ar = tree.path("tmp/deep.ar");
  auto packed = daemontest::run({OKUARTOOL_BIN, "pack", tree.path("tmpni/okumen_netinfo_backup"), ar});
  ASSERT_EQ(packed.status, 0) << packed.err;
  fs::remove_all(tree.path("tmpni"));
  std::string stream = testsupport::read_file(ar);
  ASSERT_FALSE(stream.empty());

  pacx *acx = session("OKUPSYSW");
  ASSERT_NE(acx, nullptr) << acx_errno;
  Elem e{{"s_host", host}, {"s_flloc", "/netinfo"}};
  auto r = transact(acx, "PLUGIN_RESTORATION", {e.e, stream.data()}, {DTS_ELEM, -static_cast<int>(stream.size())},
                    {""});
  ASSERT_EQ(r.size(), 1u) << log();
  EXPECT_EQ(answer(r[0]), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission");
  List root{{"s_host", host}, {"s_flloc", "/"}};
  r = transact(acx, "PLUGIN_NAVIGATE", {root.list}, {DTS_LIST});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].values[0], "0");
  acx_close(acx);
  std::string status;
  daemontest::wait_until([&] { return !(status = tree.read("tmp/status")).empty(); });
  EXPECT_EQ(status, "0\n");
  EXPECT_EQ(tree.read("etc/netinfo.db"), SAMPLE_DB);
  // What the failed restoration made is gone.
  EXPECT_FALSE(fs::exists(tree.path("tmpni/okumen_netinfo_backup")));
  EXPECT_NE(log().find("nested deeper than " + std::to_string(OKUML_MAX_DEPTH) + " levels: document refused"),
            std::string::npos)
      << log();
}

// A stream whose dump directory is a link to another directory: the restoration
// fails and removes the link it made; the next backup writes its dump into a real
// directory of its own, and a link someone else plants there is never followed.
TEST_F(OkupsysService, ALinkAtTheDumpDirectoryIsNeverFollowed) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  tree.write("tmp/victim/okumen_netinfo.xml", "victim\n");
  const std::string dump_dir = tree.path("tmpni/okumen_netinfo_backup");
  fs::create_directories(tree.path("tmpni"));
  fs::create_directory_symlink(tree.path("tmp/victim"), dump_dir);
  const std::string ar = tree.path("tmp/link.ar");
  auto packed = daemontest::run({OKUARTOOL_BIN, "pack", dump_dir, ar});
  ASSERT_EQ(packed.status, 0) << packed.err;
  fs::remove(dump_dir);
  auto r = restore({testsupport::read_file(ar)});
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(answer(r.back()), "last: 1 | E51000010 01PLUGIN_RESTORATION: Error during data collect and/or transmission");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dump_dir))) << log();
  std::vector<std::string> records;
  r = backup(&records);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(answer(r.back()), "last: 0 | I00260056 01OKUPSYS: The NetInfo database was backed up");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(dump_dir)));
  EXPECT_NE(tree.read("tmpni/okumen_netinfo_backup/okumen_netinfo.xml").find("okuml:netinfo"), std::string::npos);
  EXPECT_EQ(tree.read("tmp/victim/okumen_netinfo.xml"), "victim\n");
  // A link planted at the dump directory, or at the dump file, fails the backup.
  for (const std::string &at : {dump_dir, dump_dir + "/okumen_netinfo.xml"}) {
    fs::remove_all(dump_dir);
    if (at != dump_dir) fs::create_directory(dump_dir);
    const std::string target = at == dump_dir ? tree.path("tmp/victim") : tree.path("tmp/victim/okumen_netinfo.xml");
    fs::create_symlink(target, at);
    records.clear();
    r = backup(&records);
    ASSERT_FALSE(r.empty()) << at;
    EXPECT_EQ(r.back().values[0], "2") << at;
    EXPECT_TRUE(fs::is_symlink(at)) << at;
    EXPECT_EQ(tree.read("tmp/victim/okumen_netinfo.xml"), "victim\n") << at;
    EXPECT_EQ(fs::directory_iterator(tree.path("tmp/victim"))->path().filename(), "okumen_netinfo.xml") << at;
  }
  EXPECT_NE(log().find("is not a directory of this service's user: not used"), std::string::npos) << log();
}

// A stream vector over the service's bound ends the session before anything of it is
// used: logged, no dump directory, NetInfo as it was.
TEST_F(OkupsysService, AnOversizedStreamVectorEndsTheSessionAndWritesNothing) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  // The service closes the connection: this client does not wait for it to come back.
  const_cast<pconn *>(acx_pconn(acx))->options &= ~NLP_OPT_RECOVERY;
  Elem e{{"s_host", host}, {"s_flloc", "/netinfo"}};
  auto r = transact(acx, "PLUGIN_RESTORATION", {e.e}, {DTS_ELEM}, {std::string(2u << 20, 'x'), ""});
  acx_close(acx);
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.path("tmpni/okumen_netinfo_backup"))));
  EXPECT_EQ(tree.read("etc/netinfo.db"), SAMPLE_DB);
  const std::string refused = "passes the limit of 1048576 bytes: refused";
  EXPECT_TRUE(daemontest::wait_until([&] { return log().find(refused) != std::string::npos; })) << log();
}

// This installation's dump directory followed by another entry: the restore fails at
// that entry, which is not written.
TEST_F(OkupsysService, AnEntryOutsideTheDumpDirectoryIsRefused) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  std::vector<std::string> records;
  backup(&records);
  ASSERT_FALSE(records.empty());
  tree.write("tmp/evil/planted", "x\n");
  const std::string ar = tree.path("tmp/evil.ar");
  ASSERT_EQ(daemontest::run({OKUARTOOL_BIN, "pack", tree.path("tmp/evil"), ar}).status, 0);
  fs::remove_all(tree.path("tmp/evil"));
  records.push_back(testsupport::read_file(ar));
  auto r = restore(records);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back().values[0], "1");
  EXPECT_FALSE(fs::exists(tree.path("tmp/evil")));
  EXPECT_NE(log().find("Bad path '" + tree.path("tmp/evil")), std::string::npos) << log();
}

}  // namespace
