// Opening sessions with a client handle against the stand-in under a real daemon:
// the login check and its failures, the fallback to the express check, the daemon
// port, service switches, the server version, and secrets kept out of every log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/handle.h"
#include "client/primitives.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "testsupport/standin_fixture.h"

namespace {

class Connect : public standintest::Standin {
 protected:
  std::vector<okuc_handle *> handles;

  okuc_handle *handle(const char *login, const char *password, int port = 0) {
    okuc_handle *h = okuc_alloc("127.0.0.1", login, password, "EN", port);
    EXPECT_NE(h, nullptr);
    handles.push_back(h);
    return h;
  }
  void TearDown() override {
    for (okuc_handle *h : handles) okuc_free(h);
    Standin::TearDown();
  }
  size_t count(const std::string &line) {
    size_t n = 0;
    for (const auto &l : request_lines()) n += l == line;
    return n;
  }
};

TEST_F(Connect, LoginIsCheckedWithTheUsersFile) {
  okuc_handle *h = handle("admin", "secret");
  ASSERT_EQ(okuc_connect(h), -1) << okuc_errmsg(okuc_last_error(h));
  EXPECT_EQ(okuc_last_error(h), 0);
  EXPECT_EQ(okuc_get_version(h), 722945);
  EXPECT_EQ(request_lines(), (std::vector<std::string>{"SESSION OKUTRANS login=\"admin\" password=yes",
                                                       "OKUTRANS USR_VALIDATE v2 -> 0"}));

  okuc_handle *wrong = handle("admin", "guess");
  EXPECT_EQ(okuc_connect(wrong), 0);
  EXPECT_EQ(okuc_last_error(wrong), 4);
  EXPECT_NE(wrong->session, nullptr);  // a failed check leaves the session open

  okuc_handle *unknown = handle("nobody-here", "secret");
  EXPECT_EQ(okuc_connect(unknown), 0);
  EXPECT_EQ(okuc_last_error(unknown), 4);
}

TEST_F(Connect, NullAndEmptyPasswords) {
  okuc_handle *none = handle("oper", nullptr);
  EXPECT_EQ(none->password, nullptr);
  ASSERT_EQ(okuc_connect(none), -1);
  okuc_handle *empty = handle("oper", "");
  ASSERT_NE(empty->password, nullptr);
  EXPECT_STREQ(empty->password, "");
  ASSERT_EQ(okuc_connect(empty), -1);
  EXPECT_EQ(count("SESSION OKUTRANS login=\"oper\" password=no"), 2u);
  okuc_handle *admin = handle("admin", nullptr);
  EXPECT_EQ(okuc_connect(admin), 0);
  EXPECT_EQ(okuc_last_error(admin), 4);
}

TEST_F(Connect, LoginCheckStatusesBecomeClientErrors) {
  const struct {
    int status, error;
  } rows[] = {{1, 13}, {4, 4}, {5, 7}, {3, 14}};
  for (const auto &r : rows) {
    locked("USR_VALIDATE", 1, r.status);
    okuc_handle *h = handle("admin", "secret");
    EXPECT_EQ(okuc_connect(h), 0);
    EXPECT_EQ(okuc_last_error(h), r.error) << r.status;
  }
}

// Beside its error code, a failed exchange tells what became of it: a refusal by
// the server says nothing more, an answer of the wrong shape with status 0 (or
// without a status) could not be read, a server gone before its final answer lost
// the connection.
TEST_F(Connect, LoginCheckFailuresTellWhatBecameOfTheExchange) {
  const std::string close = pair("FAULT", "CLOSE") + pair("NAME", "USR_VALIDATE");
  const struct {
    const char *name;
    const char *script;  // the login check's scripted answer, or null
    std::string more;    // a further switch, or empty
    int error;
    okuc_fault fault;
  } rows[] = {
      {"status 3", nullptr, pair("FAULT", "STATUS") + pair("NAME", "USR_VALIDATE") + pair("STATUS", "3"), 14,
       OKUC_FAULT_NONE},
      {"status 4", nullptr, pair("FAULT", "STATUS") + pair("NAME", "USR_VALIDATE") + pair("STATUS", "4"), 4,
       OKUC_FAULT_NONE},
      {"no status", "last\ntext garbage\n", "", 14, OKUC_FAULT_UNREADABLE},
      {"status 0 without the list", "last\nint 0\nmsg checked\n", "", 14, OKUC_FAULT_UNREADABLE},
      {"closed before the final answer", "more\nmsg checking\n", close, 11, OKUC_FAULT_LOST},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> switches;
    if (r.script) {
      seed("USR_VALIDATE.ans", r.script);
      switches.push_back(pair("FAULT", "SCRIPT") + pair("NAME", "USR_VALIDATE") + pair("FILE", "USR_VALIDATE.ans"));
    }
    if (!r.more.empty()) switches.push_back(r.more);
    faults(switches);
    okuc_handle *h = handle("admin", "secret");
    EXPECT_EQ(okuc_connect(h), 0);
    EXPECT_EQ(okuc_last_error(h), r.error);
    EXPECT_EQ(okuc_last_fault(h), r.fault);
  }

  // Closed once the login check is answered: the check passes, the next transaction
  // finds the connection lost (closed by the peer, or its start not answered).
  faults({close});
  okuc_handle *h = handle("admin", "secret");
  ASSERT_EQ(okuc_connect(h), -1);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_NONE);
  plist *list = nullptr;
  int status = 0;
  EXPECT_EQ(okuc_getlist(h, "TP_LIST_ALL", 2, &list, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_TRUE(okuc_last_error(h) == 9 || okuc_last_error(h) == 3) << okuc_last_error(h);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_LOST);
  // A later failure of another kind does not inherit it.
  EXPECT_EQ(okuc_set_disp_func(h, nullptr, nullptr), -1);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_NONE);
  EXPECT_EQ(okuc_last_fault(nullptr), OKUC_FAULT_NONE);
}

TEST_F(Connect, WithoutUsrValidateTheExpressCheckIsTheFallback) {
  // Another failure than "Bad transaction" is not retried.
  okuc_handle *wrong = handle("admin", "guess");
  EXPECT_EQ(okuc_connect_2(wrong), 0);
  EXPECT_EQ(okuc_last_error(wrong), 4);
  EXPECT_EQ(requests().find("USR_VALIDATE_EXPRESS"), std::string::npos);
  okuc_free(wrong);
  handles.clear();
  ASSERT_TRUE(daemontest::wait_until([&] { return standins_running() == 0; }));
  seed("requests.log", "");

  faults({pair("FAULT", "UNDECLARED") + pair("NAME", "USR_VALIDATE")});
  okuc_handle *plain = handle("admin", "secret");
  EXPECT_EQ(okuc_connect(plain), 0);
  EXPECT_EQ(okuc_last_error(plain), 8);
  okuc_free(plain);
  handles.clear();
  ASSERT_TRUE(daemontest::wait_until([&] { return standins_running() == 0; }));

  okuc_handle *h = handle("admin", "secret");
  ASSERT_EQ(okuc_connect_2(h), -1) << okuc_errmsg(okuc_last_error(h));
  EXPECT_EQ(okuc_last_error(h), 0);
  // One session for the plain handle, two for the fallback, of which only the
  // second stays open.
  EXPECT_EQ(count("SESSION OKUTRANS login=\"admin\" password=yes"), 3u);
  EXPECT_EQ(count("OKUTRANS USR_VALIDATE_EXPRESS v2 -> 0"), 1u);
  EXPECT_TRUE(daemontest::wait_until([&] { return standins_running() == 1; }));
}

TEST_F(Connect, AHandlePortSetsTheDaemonPortForLaterConnections) {
  const int daemon_port = nlpportnum;
  okuc_handle *keeps = handle("admin", "secret", 0);
  ASSERT_EQ(okuc_connect(keeps), -1);
  EXPECT_EQ(nlpportnum, daemon_port);

  nlpportnum = 1;  // nothing listens there
  okuc_handle *sets = handle("admin", "secret", daemon_port);
  ASSERT_EQ(okuc_connect(sets), -1);
  EXPECT_EQ(nlpportnum, daemon_port);
  okuc_handle *later = handle("admin", "secret", 0);
  EXPECT_EQ(okuc_connect(later), -1);
  EXPECT_EQ(nlpportnum, daemon_port);
}

TEST_F(Connect, SwitchingServicesOpensANewSessionWithoutALoginCheck) {
  okuc_handle *h = handle("admin", "secret");
  ASSERT_EQ(okuc_set_server(h, "OKURST"), -1);  // unconnected: only the name
  EXPECT_TRUE(requests().empty());
  ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
  ASSERT_EQ(okuc_connect(h), -1);
  ASSERT_EQ(okuc_set_server(h, "OKUBKP"), -1);
  EXPECT_STREQ(h->service, "OKUBKP");
  ASSERT_NE(h->session, nullptr);
  ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
  EXPECT_EQ(request_lines(), (std::vector<std::string>{"SESSION OKUTRANS login=\"admin\" password=yes",
                                                       "OKUTRANS USR_VALIDATE v2 -> 0",
                                                       "SESSION OKUBKP login=\"admin\" password=yes",
                                                       "SESSION OKUTRANS login=\"admin\" password=yes"}));
  // A service the daemon does not have: the session is gone, the error is a
  // connection error.
  EXPECT_EQ(okuc_set_server(h, "NOSUCHSERVICE"), 0);
  EXPECT_EQ(h->session, nullptr);
  EXPECT_EQ(okuc_last_error(h), 3);
}

TEST_F(Connect, ServerVersionIsTheAnnouncedOne) {
  for (int version : {2816, 2817}) {
    set_server_version(version);
    okuc_handle *h = handle("admin", "secret");
    EXPECT_EQ(okuc_get_version(h), 0);
    ASSERT_EQ(okuc_connect(h), -1);
    EXPECT_EQ(okuc_get_version(h), version);
  }
}

TEST_F(Connect, NeitherThePasswordNorItsValueIsLogged) {
  // Every log of both sides at its most detailed.
  settings("OKUSTANDINLOGLEVEL \"60\"\n");
  xlog_setlevel(60);
  okuc_handle *h = handle("admin", "secret");
  ASSERT_EQ(okuc_connect(h), -1);
  okuc_handle *wrong = handle("admin", "guess");
  EXPECT_EQ(okuc_connect(wrong), 0);
  plist *users = newlist();
  xlmodprop(users, "NAME", "bob");
  xlmodprop(users, "PASSWORD", h->password);
  int status = 0;
  EXPECT_EQ(okuc_setlist(h, "USR_CREATE", 2, users, nullptr, 0, nullptr, 0, &status), -1);
  freelist(users);
  okuc_free(h);
  okuc_free(wrong);
  handles.clear();
  xlog_setlevel(20);
  ASSERT_TRUE(daemontest::wait_until([&] { return standins_running() == 0; }));
  EXPECT_NE(requests().find("OKUTRANS USR_CREATE v2 L:{NAME=\"bob\" PASSWORD=***|} -> 0"), std::string::npos)
      << requests();

  const std::string secrets[] = {"secret", "guess", standintest::password_value("secret"),
                                 standintest::password_value("guess")};
  size_t logs = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(tree.root())) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find("/standin/users") != std::string::npos) continue;
    const std::string text = testsupport::read_file(path);
    logs += path.find(".lg1") != std::string::npos && !text.empty();
    for (const auto &s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << path << " holds " << s;
  }
  EXPECT_GE(logs, 2u);  // the client's log and the stand-in's were written
}

}  // namespace
