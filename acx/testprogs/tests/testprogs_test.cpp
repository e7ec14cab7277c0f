// The test service and the caller as real processes: okucall reaches okutestsvc
// started on an accepted 127.0.0.1 connection the way a daemon starts a service,
// and okutestsvc replays description files.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "acx/tests/acx_peer_testutil.h"
#include "testsupport/product_tree.h"

namespace {

struct Result {
  int status = -1;  // exit status, -1 when killed or not ended in time
  std::string out, err;
};

// Runs a program with its output collected; killed after 20 seconds.
Result run(std::vector<std::string> args) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Result r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  if (open_fds > 0) kill(pid, SIGKILL);
  for (auto &f : fds)
    if (f.fd >= 0) close(f.fd);
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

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
  // Exit status of the service (-1 when it did not end within 20 seconds).
  int wait() {
    int status = 0;
    for (int i = 0; i < 400; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50000);
    }
    return -1;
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
