// The test service and the caller as real processes: okucall reaches okutestsvc
// started on an accepted 127.0.0.1 connection the way a daemon starts a service,
// and okutestsvc replays description files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "acx/tests/acx_peer_testutil.h"
#include "testsupport/run_program.h"
#include "testsupport/product_tree.h"

namespace {

using Result = daemontest::Outcome;

// Runs a program with its output collected; killed after 20 seconds.
Result run(std::vector<std::string> args) { return daemontest::run(std::move(args), false, 20); }

// Starts okutestsvc the way the daemon does: on the connection accepted from a
// listening socket of 127.0.0.1, as descriptor 3, with the daemon's arguments.
class Service {
 public:
  acxtest::Listener listener;
  const int port = listener.port;
  Service() {
    pid_ = fork();
    if (pid_ == 0) {
      alarm(20);
      int fd = accept(listener.fd, nullptr, nullptr);
      if (fd < 0) _exit(126);
      dup2(fd, 3);
      if (fd != 3) close(fd);
      close(listener.fd);
      execl(OKUTESTSVC_BIN, OKUTESTSVC_BIN, "-S", "3", "-h", "127.0.0.1", "-u", "tester", "-s", "OKUTESTSVC",
            static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~Service() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Exit status of the service (signal n gives 128 + n), -1 when it did not end
  // within 20 seconds.
  int wait() {
    int status = daemontest::wait_exit(pid_, 20);
    if (status >= 0) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

class TestProgs : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  Result call(Service &svc, std::vector<std::string> words) {
    std::vector<std::string> args = {OKUCALL_BIN, "-H", "127.0.0.1", "-P", std::to_string(svc.port), "-S",
                                     "O3SERVER"};
    args.insert(args.end(), words.begin(), words.end());
    return run(args);
  }
};

TEST_F(TestProgs, EchoPrintsTheAnswer) {
  Service svc;
  Result r = call(svc, {"ECHO", "str:hello", "int:42", "nil:", "plain word"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "VECTOR {\n"
            "\tNB_ARGS\t\"4\"\n"
            "\n"
            "\tASCIIZ\t\"hello\"\n"
            "\tINT4\t\"42\"\n"
            "\tNIL_ARG\n"
            "\tASCIIZ\t\"plain word\"\n"
            "\n"
            "\tLAST\n"
            "}\n");
  EXPECT_EQ(svc.wait(), 0);
}

TEST_F(TestProgs, WriteArgvShowsTheServiceCommandLine) {
  Service svc;
  std::string path = tree.path("argv.txt");
  Result r = call(svc, {"-N", "WRITEARGV", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "VECTOR {\n\tNB_ARGS\t\"1\"\n\n\tINT4\t\"0\"\n\n\tLAST\n}\n");
  EXPECT_EQ(testsupport::read_file(path),
            std::string(OKUTESTSVC_BIN) + "\n-S\n3\n-h\n127.0.0.1\n-u\ntester\n-s\nOKUTESTSVC\n");
  EXPECT_EQ(svc.wait(), 0);
}

TEST_F(TestProgs, UnknownTransaction) {
  Service svc;
  Result r = call(svc, {"NOSUCH"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "okucall: transaction refused: [T006: Transaction doesn't exist on server]\n");
  EXPECT_EQ(svc.wait(), 0);
}

TEST_F(TestProgs, NobodyListening) {
  // One short try instead of the default three under their alarms.
  setenv("NLP_REOPEN_NBTRY", "1", 1);
  setenv("NLP_CONNECT_TIMEOUT", "1", 1);
  Result r = run({OKUCALL_BIN, "-H", "127.0.0.1", "-P", "1", "-S", "O3SERVER", "ECHO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("okucall: cannot open a session: [T010: Connexion error]", 0), 0u) << r.err;
}

TEST_F(TestProgs, CallerUsage) {
  Result r = run({OKUCALL_BIN});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("Usage: okucall", 0), 0u);
}

TEST_F(TestProgs, ServiceReplaysADescription) {
  std::string desc = tree.write("echo.desc",
                                "# one transaction, two vectors\n"
                                "TRANSACTION ECHO\n"
                                "VECTOR { ASCIIZ \"a \\\"b\\\"\" INT4 7 NOT_LAST }\n"
                                "VECTOR { LIST { k v ELEM { x 1 } } }\n");
  Result r = run({OKUTESTSVC_BIN, "-acxfile", desc});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // ECHO answers each vector as the last one.
  EXPECT_EQ(r.out,
            "VECTOR {\n\tNB_ARGS\t\"2\"\n\n\tASCIIZ\t\"a \\\"b\\\"\"\n\tINT4\t\"7\"\n\n\tLAST\n}\n"
            "VECTOR {\n\tNB_ARGS\t\"1\"\n\n"
            "\tLIST {\n\t\tNB_LPROP\t\"1\"\n\t\t\"k\"\t\"v\"\n\t\tNB_ELEM\t\"1\"\n"
            "\t\tELEM {\n\t\t\tNB_PROP\t\"1\"\n\t\t\t\"x\"\t\"1\"\n\t\t}\n\t}\n"
            "\n\tLAST\n}\n");
}

TEST_F(TestProgs, ServiceReportsAReplayError) {
  std::string desc = tree.write("bad.desc", "TRANSACTION ECHO\nVECTOR {\n  INT4 1\n  FLOAT 2\n}\n");
  Result r = run({OKUTESTSVC_BIN, "-acxfile", desc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Syntax error on 'FLOAT' at line '4': Unknown keyword.\nError: [T011: Parse error].\n");
}

}  // namespace
