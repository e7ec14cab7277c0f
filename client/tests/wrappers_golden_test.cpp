// Every wrapper of the client library through the wrapper driver against the
// stand-in backup server: the request log (which service each transaction went to,
// its version and values, the status answered) equals the golden file, and holds no
// request that did not fit its row.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>

#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "testsupport/standin_fixture.h"

namespace {

const std::string GOLDEN = std::string(OKU_SOURCE_DIR) + "/client/tests/golden/";

class WrappersGolden : public standintest::Standin {
 protected:
  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    // The server passes the requests on a client host to that host, which does not
    // run here: each attempt gives up within a second.
    settings("NLP_CONNECT_TIMEOUT \"1\"\nNLP_REOPEN_NBTRY \"1\"\n");
    DIR *d = opendir((GOLDEN + "seed").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') seed(e->d_name, testsupport::read_file(GOLDEN + "seed/" + e->d_name));
    closedir(d);
  }

  daemontest::Outcome driver(const std::vector<std::string> &words) {
    std::vector<std::string> args = {OKUCWRAP_BIN, "-H", "127.0.0.1", "-U", "admin", "-W", "secret"};
    args.insert(args.end(), words.begin(), words.end());
    // Wholly "nobody", as the test body's own connections are.
    standintest::AsRoot root;
    return daemontest::run(args, true, 120);
  }
};

void replace_all(std::string &text, const std::string &from, const std::string &to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

TEST_F(WrappersGolden, EveryWrapperSendsItsTransactionOnItsService) {
  const daemontest::Outcome r = driver({"-f", GOLDEN + "wrappers.calls"});
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
  ASSERT_EQ(r.out.rfind("login admin (process ", 0), 0u) << r.out << r.err;
  ASSERT_NE(r.out.find("): success"), std::string::npos) << r.out << r.err << tree.read("log/okucwrap.lg1") << tree.read("home/.okucwrap/log/okucwrap.lg1");
  const std::string pid = r.out.substr(21, r.out.find(')') - 21);

  // What the wrappers sent: the stand-in's relays to client hosts are its own.
  std::string log;
  for (const std::string &line : request_lines())
    if (line.rfind("relay ", 0) != 0) log += line + "\n";
  // The keep-alive requests carry the driver's process id; objects are named after
  // this host.
  replace_all(log, " I:" + pid + " ", " I:<pid> ");
  replace_all(log, std::string("T:\"") + localhost + "mlc", "T:\"<host>mlc");
  for (const std::string &line : request_lines()) EXPECT_NE(line.rfind("! ", 0), 0u) << line;
  // What the wrappers handed back, as the driver prints it.
  for (const char *shown : {"> okuc_bkp_start ", "> okuc_drv_hascart 2\nresult: failure, error 14 Transaction error\nstatus: 3\n",
                            "> okuc_drv_read 1 1\nresult: success, error 0 No error\nvalue: 1\n",
                            "> okuc_pl_pool_name_to_pool_id daily\nresult: success, error 0 No error\ntext: 2a\n",
                            "> okuc_dk_dk_name_to_dk_id pack1\nresult: success, error 0 No error\ntext: 1\n",
                            "result: success, error 0 No error\nid: 12\nport: 20018\n"})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
  const std::string golden = testsupport::read_file(GOLDEN + "wrappers.log");
  if (log != golden) {
    standintest::AsRoot root;
    const std::string actual = std::string(OKU_BINARY_DIR) + "/wrappers.log.actual";
    if (FILE *f = std::fopen(actual.c_str(), "w")) {
      std::fputs(log.c_str(), f);
      std::fclose(f);
    }
  }
  EXPECT_EQ(log, golden) << "actual log in " << OKU_BINARY_DIR << "/wrappers.log.actual\n" << r.out << r.err;
}

TEST_F(WrappersGolden, BadCallsAreRefusedBeforeAnythingIsSent) {
  const struct {
    std::vector<std::string> words;
    const char *why;
  } cases[] = {
      {{"okuc_no_such_wrapper"}, "unknown wrapper"},
      {{"okuc_tp_list_pool"}, "wrong number of arguments"},
      {{"okuc_tp_list_pool", "0x2g"}, "bad argument"},
      {{"okuc_tp_remove", "ITEM { NAME"}, "bad argument"},
  };
  for (const auto &c : cases) {
    const daemontest::Outcome r = driver(c.words);
    EXPECT_EQ(r.status, 2) << c.words[0];
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
  }
  // Only the logins reached the server.
  for (const std::string &line : request_lines())
    EXPECT_TRUE(line.rfind("SESSION OKUTRANS ", 0) == 0 || line == "OKUTRANS USR_VALIDATE v2 -> 0") << line;
}

}  // namespace
