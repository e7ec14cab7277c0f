// Who may call the daemon's own transactions: the read-only ones are open to anyone;
// those that act on processes or change state answer their failure code (and log
// the refusal) to a caller that is not on a reserved source port or this host.
#include "daemon/daemontrans.h"

#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;

using DaemonTrans = Daemon;

// A call from an ordinary source port: from this process, or as "nobody" when this
// process is the super-user's (whose connections come from reserved ports).
std::string ordinary_call(const char *trans, std::vector<Arg> args = {}) {
  if (geteuid() == 0) return call_as_nobody("OKUMEND", trans, args).values[0];
  return call("OKUMEND", trans, args).dump();
}

TEST_F(DaemonTrans, OpenTransactionsAnswerAnyone) {
  tree.write("etc/plugin/p1/plugin.cfg",
             "<?xml version=\"1.0\"?>\n<okuml:plugin SERVER=\"PLUGSVC\" BIN=\"/bin/true\" NAME=\"p1\" TYPE=\"t\"/>\n");
  start();
  EXPECT_EQ(ordinary_call("OKU_GETSERVER"), "ok 1:127.0.0.2");
  EXPECT_EQ(ordinary_call("OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}), "ok 5:2");
  EXPECT_EQ(ordinary_call("OKU_PLUGINLIST"),
            "ok 10:<?xml?>\n<okuml:plugin SERVER=\"PLUGSVC\" BIN=\"/bin/true\" NAME=\"p1\" VERSION=\"&lt; v5.2\" "
            "LNAME=\"\" TYPE=\"t\"/>\n");
}

// The caller tool finds the daemon's port in the settings of the daemon directory
// that its environment names.
TEST_F(DaemonTrans, CallerToolReachesTheDaemonOnThePortOfItsSettings) {
  start();
  Outcome r = run({OKUCALL_BIN, "-H", "127.0.0.1", "OKU_PROCALIVE", "int:" + std::to_string(pid)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "VECTOR {\n\tNB_ARGS\t\"1\"\n\n\tINT4\t\"2\"\n\n\tLAST\n}\n");
}

struct Guarded {
  const char *trans;
  std::vector<Arg> args;
  const char *refusal;
};

TEST_F(DaemonTrans, GuardedTransactionsRefuseAnOrdinaryPort) {
  start();
  const Guarded cases[] = {
      {"ACX_STOP", {}, "ok 5:1"},
      {"OKU_RESTART", {}, "ok 5:1"},  // also from this host
      {"OKU_KILLPROC", {static_cast<std::int32_t>(pid)}, "ok 5:2"},
      {"OKU_NEWHOST", {997, "h", "127.0.0.9", "v", 617, "", ""}, "ok 5:1"},
      {"OKU_NEWHOSTNAME_APPLIED", {"id"}, "ok 5:1"},
      {"OKU_DELHOST", {"h"}, "ok 5:1"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ordinary_call(c.trans, c.args), c.refusal) << c.trans;
    EXPECT_TRUE(wait_until([&] { return logged(std::string("Refused ") + c.trans + " from host"); })) << c.trans;
  }
  // Still running (not restarted), and a caller on this host may register a process
  // that listens on the port it names, when the caller is that process or one it
  // started, of the same user: here this process, whose child calls (as "nobody" when
  // this process is the super-user's: refused); the daemon's own pid and port are
  // refused, the caller being none of the daemon's.
  int lport = 0;
  int lfd = listen_loopback(&lport);
  ASSERT_GE(lfd, 0);
  const std::int32_t me = getpid();
  EXPECT_EQ(ordinary_call("OKU_NEWPROCESS", {"okuadmin", static_cast<std::int32_t>(pid), "ADMIN", port}), "ok 5:1");
  EXPECT_EQ(call_as_nobody("OKUMEND", "OKU_NEWPROCESS", {"srv", me, "id1", static_cast<std::int32_t>(lport)}).values[0],
            geteuid() == 0 ? "ok 5:1" : "ok 5:0");
  EXPECT_EQ(ordinary_call("OKU_NEWPROCESS", {"srv"}), "ok 5:1");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
  close(lfd);
}

}  // namespace
