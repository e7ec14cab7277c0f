// The impersonation transaction: the handler's status and message table against
// the access and user-mapping files, the reserved-port flag taken from the
// connection, and the client call against a scripted service.
#include "acx/impersonate.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/reqcodes.h"
#include "acx/tests/acx_peer_testutil.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/dspmsg.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "testsupport/product_tree.h"

using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using acxtest::strpkt;

namespace {

time_t fixed_clock(time_t *t) {
  const time_t when = 1173089472;  // 2007/03/05 10:11:12 UTC
  if (t) *t = when;
  return when;
}

// The dump of the answer vector the handler prints in replay mode.
std::string answer_dump(int status, char type, int code, const std::string &text) {
  char head[64];
  std::snprintf(head, sizeof head, "2007/03/05 10:11:12 %c4312%04d 01IMPERSONNATE: ", type, code);
  return "VECTOR {\n\tNB_ARGS\t\"2\"\n\n\tINT4\t\"" + std::to_string(status) + "\"\n\tDSP_MESSAGE\t\"" + head + text +
         "\"\n\n\tLAST\n}\n";
}

std::string my_name() { return getpwuid(getuid())->pw_name; }

// A service session whose answers are printed instead of sent.
class Handler : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  pacx *acx = nullptr;
  std::string out;

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    pfn_time = fixed_clock;
    testing::internal::CaptureStderr();
    nlp_inienv2("OKUT", "okut", "okut", "1");
    testing::internal::GetCapturedStderr();
    pconn *conn = alloc_pconn();
    conn->replay = 1;
    conn->service = merge_str("OKUTEST", nullptr);
    acx = acx_alloc(conn);
    init_pacx(acx, conn);
  }

  // Writes a file of the daemon directory, where the access layer looks.
  void daemon_file(const std::string &name, const std::string &content) {
    mkdir(dirnlp, 0755);
    std::ofstream(std::string(dirnlp) + "/" + name) << content;
  }

  // Runs the handler on a vector of texts (an "#n" text is a DTS_INT4 n, a "@text"
  // a DTS_MESSAGE) and keeps what it printed.
  int run(std::vector<std::string> args, bool drop_privileges = false) {
    std::vector<std::int32_t> numbers(args.size());
    std::vector<void *> values;
    std::vector<int> types;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i][0] == '#') {
        numbers[i] = std::stoi(args[i].substr(1));
        values.push_back(&numbers[i]);
        types.push_back(DTS_INT4);
      } else if (args[i][0] == '@') {
        values.push_back(args[i].data() + 1);
        types.push_back(DTS_MESSAGE);
      } else {
        values.push_back(args[i].data());
        types.push_back(DTS_ASCIIZ);
      }
    }
    testing::internal::CaptureStdout();
    // As the super-user no switch can fail: an effective nobody makes it fail.
    bool dropped = drop_privileges && geteuid() == 0 && seteuid(65534) == 0;
    int r = acx_impersonnate_trans(acx, static_cast<int>(args.size()), values.data(), types.data(), -1,
                                   "IMPERSONNATE", 1);
    if (dropped && seteuid(0) != 0) std::abort();
    out = testing::internal::GetCapturedStdout();
    return r;
  }
};

TEST_F(Handler, MalformedRequests) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char *text;
  } cases[] = {
      {{}, 10, "Illegal number of arguments (requested: at least 2)"},
      {{"host"}, 10, "Illegal number of arguments (requested: at least 2)"},
      {{"#1", "user"}, 20, "Illegal argument (requested: DTS_ASCIIZ)"},
      {{"host", "@user"}, 20, "Illegal argument (requested: DTS_ASCIIZ)"},
      {{"host", "user", "@1"}, 30, "Illegal argument ('2') (requested: DTS_ASCIIZ | INT4)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.args), -1);
    EXPECT_EQ(out, answer_dump(1, 'E', c.code, c.text));
  }
}

TEST_F(Handler, RefusalsOfTheAccessLayer) {
  // No access file at all.
  EXPECT_EQ(run({"far", "bob"}), -1);
  EXPECT_EQ(out, answer_dump(3, 'E', 50, "Authorization denied "));
  // Access granted, no user mapping.
  daemon_file("auth_OKUTEST.cfg", "OKUTEST x ALLOW far bob\n");
  EXPECT_EQ(run({"far", "bob"}), -1);
  EXPECT_EQ(out, answer_dump(4, 'E', 60, "Unknown user"));
  // A mapping to a user who does not exist.
  daemon_file("proxy_OKUTEST.cfg", "far,bob no_such_user_here\n");
  EXPECT_EQ(run({"far", "bob"}), -1);
  EXPECT_EQ(out, answer_dump(4, 'E', 60, "Unknown user"));
}

TEST_F(Handler, ImpersonationOk) {
  daemon_file("auth_OKUTEST.cfg", "OKUTEST x ALLOW far bob\n");
  daemon_file("proxy_OKUTEST.cfg", "far,bob " + my_name() + "\n");
  EXPECT_EQ(run({"far", "bob"}), -1);
  EXPECT_EQ(out, answer_dump(0, 'I', 80, "Impersonation OK"));
  EXPECT_EQ(getuid(), getpwnam(my_name().c_str())->pw_uid);
}

TEST_F(Handler, SwitchFailure) {
  // A mapping to a user the process may not become: the super-user for an ordinary
  // process; for the super-user, which runs the switch as an effective nobody, a
  // user other than its real one.
  const passwd *target = getpwuid(getuid() == 0 ? 1 : 0);
  ASSERT_NE(target, nullptr);
  daemon_file("auth_OKUTEST.cfg", "OKUTEST x ALLOW far bob\n");
  daemon_file("proxy_OKUTEST.cfg", std::string("far,bob ") + target->pw_name + "\n");
  // The files must stay readable for the effective nobody.
  chmod(tree.root().c_str(), 0755);
  chmod(dirnlp, 0755);
  EXPECT_EQ(run({"far", "bob"}, true), -1);
  EXPECT_EQ(out, answer_dump(2, 'E', 40, "Cannot seteuid"));
}

// The access file grants only callers from a reserved port; the request's own
// flag must not count, the connection's does.
TEST_F(Handler, ReservedPortComesFromTheConnection) {
  daemon_file("auth_OKUTEST.cfg", "OKUTEST x ALLOW far[1] bob\n");
  daemon_file("proxy_OKUTEST.cfg", "far,bob " + my_name() + "\n");
  struct Case {
    int conn_resvport;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {0, {"far", "bob", "1"}, 3},
      {0, {"far", "bob", "#1"}, 3},
      {0, {"far", "bob"}, 3},
      {-1, {"far", "bob", "0"}, 0},
      {-1, {"far", "bob"}, 0},
  };
  for (const Case &c : cases) {
    acx_pconn(acx)->resvport = c.conn_resvport;
    EXPECT_EQ(run(c.args), -1);
    EXPECT_EQ(out, c.status == 0 ? answer_dump(0, 'I', 80, "Impersonation OK")
                                 : answer_dump(3, 'E', 50, "Authorization denied "));
  }
}

TEST_F(Handler, UnsendableAnswerFails) {
  pconn *conn = acx_pconn(acx);
  conn->replay = 0;
  acx->status = ACX_SESSION_OPEN;
  conn->sockfd = -1;
  EXPECT_EQ(acx_impersonnate_trans(acx, 0, nullptr, nullptr, -1, "IMPERSONNATE", 1), 0);
}

// ---- Client ----

// An answer vector of transaction 0: a status and, unless empty, a display message.
Bytes status_vector(int status, const std::string &msg, bool last) {
  Bytes st = B({status >> 24 & 0xff, status >> 16 & 0xff, status >> 8 & 0xff, status & 0xff});
  if (msg.empty())
    return cat({strpkt(NR_DCX_ARGV, 4, {"1", last ? "1" : "0", "0", "0:5,"}), hdr(NR_INT4, 4, 0, 4), st});
  Bytes m = B(msg);
  m.push_back(0);
  return cat({strpkt(NR_DCX_ARGV, 4, {"2", last ? "1" : "0", "0", "0:5,1:2,"}), hdr(NR_INT4, 4, 0, 4), st,
              hdr(NR_DSP_MESSAGE, 4, 0, static_cast<int>(m.size())), m});
}

// An open session whose service the test plays.
using Client = acxtest::OnWire;

TEST_F(Client, StatusZeroAfterOtherVectors) {
  w.feed(cat({hdr(NR_OK, 0, 0, 0), status_vector(7, "busy", false), status_vector(0, "ok", true)}));
  EXPECT_EQ(acx_rimpersonnate(acx, "far", "bob", "1"), -1);
  Bytes far = B("far"), bob = B("bob"), one = B("1");
  EXPECT_EQ(w.sent(), cat({strpkt(NR_START_TRANS, 1, {"IMPERSONNATE", "0"}),
                           strpkt(NR_DCX_ARGV, 4, {"3", "1", "0", "0:1,1:1,2:1,"}), hdr(NR_ASCIIZ, 4, 0, 4), far,
                           B({0}), hdr(NR_ASCIIZ, 4, 0, 4), bob, B({0}), hdr(NR_ASCIIZ, 4, 0, 2), one, B({0})}));
}

TEST_F(Client, Refusals) {
  w.feed(cat({hdr(NR_OK, 0, 0, 0), status_vector(3, "", true)}));
  EXPECT_EQ(acx_rimpersonnate(acx, "far", "bob", "0"), 0);
  w.sent();
  w.feed(hdr(NR_NOTOK, 0, 0, 0));
  EXPECT_EQ(acx_rimpersonnate(acx, "far", "bob", "0"), 0);
}

}  // namespace
