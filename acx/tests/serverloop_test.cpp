// The multi-connection loop and the start of a server from its command line, with
// real sessions on 127.0.0.1: the server runs in a child process, the clients (and,
// where a daemon is needed, a stand-in daemon built from the layer's own server
// side) in this one.
#include "acx/serverloop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/server.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/boottab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "nlp/tests/sockets_testutil.h"
#include "testsupport/product_tree.h"

namespace {

int port_pipe[2] = {-1, -1};   // the server child tells its port here
int loop_pipe[2] = {-1, -1};   // the extra input of the loop
int timeouts = 0;

int port_dcl(int port) {
  ssize_t n = write(port_pipe[1], &port, sizeof port);
  return n == sizeof port ? -1 : 0;
}
int get_pipe_fd() { return loop_pipe[0]; }
int pipe_finished(int) { return 0; }
int one_second() { return 1; }
int expired_once(int) {
  ++timeouts;
  ssize_t n = write(loop_pipe[1], "x", 1);
  (void)n;
  return 0;
}
int echo_trans(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  return acx_snd(acx, argc, values, types, -1, 1) ? -1 : 0;
}
// Keeps its transaction open and answers nothing.
int keep_trans(pacx *, int, void **, int *, int, const char *, int) {
  keep_pacx_active = 1;
  return -1;
}

// Waits up to 20 seconds for a readable descriptor.
bool readable(int fd, int ms = 20000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

int exit_status(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class ServerLoop : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  pid_t server = -1;

  void SetUp() override {
    static char *no_env[] = {nullptr};
    myenviron = no_env;
    ASSERT_EQ(nlp_inienv2("OKUTEST", "okutest", "okutest", nullptr), -1);
    ASSERT_EQ(pipe(port_pipe), 0);
    ASSERT_EQ(pipe(loop_pipe), 0);
    pfacx_port_dcl = port_dcl;
  }
  void TearDown() override {
    if (server > 0) {
      kill(server, SIGKILL);
      exit_status(server);
    }
  }

  // Runs fn in a child process (the server); its result -1 becomes status 0.
  template <class Fn>
  void fork_server(Fn fn) {
    server = fork();
    if (server == 0) _exit(fn() == -1 ? 0 : 1);
  }
  // The port the server declared, or 0.
  int server_port() {
    int port = 0;
    if (!readable(port_pipe[0]) || read(port_pipe[0], &port, sizeof port) != sizeof port) return 0;
    return port;
  }
  // The server's status once it ended.
  int server_end() {
    int status = exit_status(server);
    server = -1;
    return status;
  }
  std::string log() { return tree.read("log/okutest.lg1") + tree.read("home/.okutest/log/okutest.lg1"); }
};

// One ECHO of a text on an open session: the text back, or "" on failure.
std::string echo(pacx *acx, const char *text) {
  void *values[1] = {const_cast<char *>(text)};
  int types[1] = {DTS_ASCIIZ};
  if (acx_rexec(acx, "ECHO", acx_newid(), 1) != -1 || !acx_snd(acx, 1, values, types, -1, 1)) return "";
  int argc = 0, last = 0;
  void **v = nullptr;
  int *t = nullptr;
  if (!acx_rcv(acx, &argc, &v, &t, &last, 1)) return "";
  std::string s = argc == 1 && t[0] == DTS_ASCIIZ ? static_cast<char *>(v[0]) : "";
  dts_free(argc, v, t, 1);
  return s;
}

// Whether a socket of this process listens on the TCP port (from /proc: the
// process's socket inodes against the kernel's table of listening sockets).
bool listening_here(int port) {
  std::set<unsigned long> mine;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind("socket:[", 0) == 0) mine.insert(std::stoul(target.substr(8)));
  }
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long uid = 0, timeout = 0, inode = 0;
    in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && state == "0A" && mine.count(inode)) return true;
  }
  return false;
}

TEST_F(ServerLoop, EndsWhenItsPipeIsFinishedAndNoSessionIsOpen) {
  pfacx_get_pipe_fd = get_pipe_fd;
  pfacx_data_on_pipe = pipe_finished;
  ASSERT_EQ(write(loop_pipe[1], "x", 1), 1);
  EXPECT_EQ(acx_loop(0, 1), -1);
  int port = server_port();
  EXPECT_GE(port, 1024);
  EXPECT_LE(port, 32000);
  // The listening socket is closed. Binding the port again would prove nothing:
  // other tests running beside this one may take the port meanwhile.
  EXPECT_FALSE(listening_here(port));
}

TEST_F(ServerLoop, TimeOutHookOnceThenNoTimeOut) {
  pfacx_get_pipe_fd = get_pipe_fd;
  pfacx_data_on_pipe = pipe_finished;
  pfacx_get_timeout = one_second;
  pfacx_timeout_expired = expired_once;
  EXPECT_EQ(acx_loop(0, 1), -1);
  EXPECT_EQ(timeouts, 1);
}

TEST_F(ServerLoop, RefusedPortDeclarationFailsTheLoop) {
  pfacx_port_dcl = [](int) { return 0; };
  EXPECT_EQ(acx_loop(0, 1), 0);
}

// With one slot: a second client gets no handshake while the first session is open,
// and is served once that session closes without any transaction.
TEST_F(ServerLoop, FullTableWaitsForAFreeSlot) {
  setenv("O3SERVER_MAX_CONN", "1", 1);
  pfacx_get_pipe_fd = get_pipe_fd;
  pfacx_data_on_pipe = pipe_finished;
  acx_add_trans("ECHO", echo_trans, 1);
  fork_server([] { return acx_loop(0, 1); });
  int port = server_port();
  ASSERT_GT(port, 0);
  pacx *first = acx_connect_port("", "", 1, "127.0.0.1", port, nullptr);
  ASSERT_NE(first, nullptr);
  int second = nlptest::connect_to(port);
  ASSERT_GE(second, 0);
  EXPECT_FALSE(readable(second, 300));
  acx_close(first);
  ASSERT_TRUE(readable(second));
  char hdr[4];
  ASSERT_EQ(recv(second, hdr, 4, MSG_WAITALL), 4);
  EXPECT_EQ(std::string(hdr, 4), std::string("\0\x60\0\x04", 4));  // NR_SSTARTED, protocol 4
  close(second);

  pacx *third = acx_connect_port("", "", 1, "127.0.0.1", port, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(echo(third, "hello"), "hello");
  acx_close(third);
  ASSERT_EQ(write(loop_pipe[1], "x", 1), 1);
  EXPECT_EQ(server_end(), 0);
  EXPECT_EQ(log().find("perform_trans: Bad end"), std::string::npos);
}

// A handler that keeps its transaction leaves its slot unwatched (and the table
// full): a connection accepted then is closed at once, not left hanging.
TEST_F(ServerLoop, ConnectionWithoutAFreeSlotIsClosed) {
  setenv("O3SERVER_MAX_CONN", "1", 1);
  pfacx_get_pipe_fd = get_pipe_fd;
  pfacx_data_on_pipe = pipe_finished;
  acx_add_trans("KEEP", keep_trans, 1);
  fork_server([] { return acx_loop(0, 1); });
  int port = server_port();
  ASSERT_GT(port, 0);
  pacx *first = acx_connect_port("", "", 1, "127.0.0.1", port, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(acx_rexec(first, "KEEP", acx_newid(), 1), -1);
  ASSERT_TRUE(acx_snd(first, 0, nullptr, nullptr, -1, 1));
  int second = nlptest::connect_to(port);
  ASSERT_TRUE(readable(second));
  char c;
  EXPECT_EQ(recv(second, &c, 1, 0), 0);  // closed without a handshake
  close(second);
  // A kept transaction does not keep the loop from ending.
  ASSERT_EQ(write(loop_pipe[1], "x", 1), 1);
  EXPECT_EQ(server_end(), 0);
  acx_close(first);
}

// ---- Start from the command line ----

std::vector<std::string> got_values;
int init_count = 0;
int init_result = 0;

int init(int argc, void **values, int *types) {
  ++init_count;
  for (int i = 0; i < argc; ++i)
    got_values.push_back(types[i] == DTS_INT4 ? "n" + std::to_string(*static_cast<std::int32_t *>(values[i]))
                                              : "s" + std::string(static_cast<char *>(values[i])));
  return init_result;
}

[[noreturn]] void stop_now() { _exit(0); }

int complex(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return acx_complex_loop(static_cast<int>(args.size()), argv.data(), 0, 1, init, 1);
}

// The launching daemon's side of the call-back: accepts the server's connection,
// sends it the vector of parameters, and reads its report.
struct CallBack {
  int listener = -1;
  int port = 0;
  pacx *acx = nullptr;
  std::uint16_t code = 0, param = 0;
  char port_text[128] = "", pid_text[128] = "";
  CallBack() {
    listener = mylistenport(&port);
    listen(listener, 1);
  }
  ~CallBack() {
    if (acx) acx_close(acx);
    close(listener);
  }
  bool serve(int argc, void **values, int *types) {
    int sock = raccept(listener, 20);
    pconn *conn = sock >= 0 ? connline(sock) : nullptr;
    if (!conn || !(acx = acx_alloc(conn))) return false;
    init_pacx(acx, conn);
    acx->status = ACX_SESSION_OPEN;
    return acx_snd(acx, argc, values, types, -1, 1) &&
           rrdargs(conn, &code, &param, port_text, 128, pid_text, 128, nullptr) >= 0;
  }
};

TEST_F(ServerLoop, LaunchedServerGetsItsParametersFromTheDaemonAndReportsItsPort) {
  CallBack daemon;
  ASSERT_GE(daemon.listener, 0);
  fork_server([&] {
    pfacx_stop = stop_now;
    return complex({"srv", "-p", std::to_string(daemon.port), "-i", "ID'x", "-s", "ignored"});
  });
  std::int32_t seven = 7;
  void *values[2] = {const_cast<char *>("a b"), &seven};
  int types[2] = {DTS_ASCIIZ, DTS_INT4};
  ASSERT_TRUE(daemon.serve(2, values, types));
  EXPECT_EQ(daemon.code, NR_OK);
  EXPECT_EQ(std::atoi(daemon.pid_text), server);
  int port = server_port();
  EXPECT_EQ(std::atoi(daemon.port_text), port);

  // The boot table holds the server, its id and parameters quoted for the shell.
  boot_session *s = boot_init();
  ASSERT_TRUE(boot_open_lock_read_table(s));
  boot_entry *e = boot_search_entry(s, "okutest", "ID'x");
  ASSERT_NE(e, nullptr);
  char *start = boot_get_start_cmd(e), *stop = boot_get_stop_cmd(e);
  EXPECT_STREQ(start, "srv -i 'ID'\\''x' -s 'a b' -n 7");
  EXPECT_STREQ(stop, "srv -i 'ID'\\''x' -s 'a b' -n 7 stop");
  EXPECT_EQ(boot_get_start_prio(e), 50);
  xmfree(start);
  xmfree(stop);
  boot_close_free_file(s);
  boot_free_session(s);

  // ACX_WHO_AM_I answers the id; ACX_STOP 1 removes the entry and stops the server.
  pacx *acx = acx_connect_port("", "", 1, "127.0.0.1", port, nullptr);
  ASSERT_NE(acx, nullptr);
  ASSERT_EQ(acx_rexec(acx, "ACX_WHO_AM_I", acx_newid(), 1), -1);
  ASSERT_TRUE(acx_snd(acx, 0, nullptr, nullptr, -1, 1));
  int argc = 0, last = 0;
  void **v = nullptr;
  int *t = nullptr;
  ASSERT_TRUE(acx_rcv(acx, &argc, &v, &t, &last, 1));
  ASSERT_EQ(argc, 1);
  EXPECT_STREQ(static_cast<char *>(v[0]), "ID'x");
  dts_free(argc, v, t, 1);
  std::int32_t remove = 1;
  void *stop_values[1] = {&remove};
  int stop_types[1] = {DTS_INT4};
  ASSERT_EQ(acx_rexec(acx, "ACX_STOP", acx_newid(), 1), -1);
  ASSERT_TRUE(acx_snd(acx, 1, stop_values, stop_types, -1, 1));
  EXPECT_FALSE(acx_rcv(acx, &argc, &v, &t, &last, 1));  // the server ended instead of answering
  acx_close(acx);
  EXPECT_EQ(server_end(), 0);
  EXPECT_EQ(tree.read("okuboot/okuboot.cf").find("ID"), std::string::npos);
}

TEST_F(ServerLoop, FailedInitialisationIsReportedToTheDaemon) {
  CallBack daemon;
  fork_server([&] {
    init_result = 42;
    return complex({"srv", "-p", std::to_string(daemon.port), "-i", "id"});
  });
  ASSERT_TRUE(daemon.serve(0, nullptr, nullptr));
  EXPECT_EQ(daemon.code, NR_NOTOK);
  EXPECT_EQ(daemon.param, 42);
  EXPECT_EQ(server_end(), 1);
}

// Registration with the local daemon (no call-back): OKU_NEWPROCESS with the program's
// base name, pid, id and port; a second start with the same parameters leaves the boot
// table untouched, another parameter rewrites the commands.
std::vector<std::string> registered;
int newprocess(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  registered.clear();
  for (int i = 0; i < argc; ++i)
    registered.push_back(types[i] == DTS_INT4 ? std::to_string(*static_cast<std::int32_t *>(values[i]))
                                              : static_cast<char *>(values[i]));
  std::int32_t zero = 0;
  void *answer[1] = {&zero};
  int atypes[1] = {DTS_INT4};
  return acx_snd(acx, 1, answer, atypes, -1, 1) ? -1 : 0;
}

TEST_F(ServerLoop, RegisteredServerAndItsBootEntry) {
  // This process stands in for the daemon on its port: the NR_FORK request for
  // "OKUMEND", then one transaction served in the process.
  nlpportnum = 0;
  int daemon_fd = mylistenport(&nlpportnum);
  ASSERT_GE(daemon_fd, 0);
  listen(daemon_fd, 5);
  acx_add_trans("OKU_NEWPROCESS", newprocess, 1);
  auto serve_registration = [&] {
    int sock = raccept(daemon_fd, 20);
    pconn *conn = sock >= 0 ? connline(sock) : nullptr;
    std::uint16_t code = 0, param = 0;
    char reserved[76], service[128] = "";
    int len = 76;
    if (!conn || rrdargs(conn, &code, &param, nullptr) < 0 || code != NR_FORK ||
        rrdbufarg(conn, reserved, &len) != 1 || rrdnxtarg(conn, service, 128, nullptr) < 1)
      return std::string("bad request");
    acx_handle_transaction(conn);
    return std::string(service);
  };
  auto run_server = [&](const char *param) {
    fork_server([param] {
      pfacx_stop = stop_now;
      return complex({"srv", "-i", "id1", "-s", param});
    });
    EXPECT_EQ(serve_registration(), "OKUMEND");
    int port = server_port();
    EXPECT_EQ(registered, (std::vector<std::string>{"okutest", std::to_string(server), "id1", std::to_string(port)}));
    pacx *acx = acx_connect_port("", "", 1, "127.0.0.1", port, nullptr);
    EXPECT_NE(acx, nullptr);
    if (acx && acx_rexec(acx, "ACX_STOP", acx_newid(), 1) == -1) acx_snd(acx, 0, nullptr, nullptr, -1, 1);
    int argc = 0, last = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (acx) acx_rcv(acx, &argc, &v, &t, &last, 1);
    if (acx) acx_close(acx);
    EXPECT_EQ(server_end(), 0);
  };
  run_server("a");
  std::string first = tree.read("okuboot/okuboot.cf");
  EXPECT_NE(first.find("startcmd=\"srv -i &apos;id1&apos; -s &apos;a&apos;\""), std::string::npos) << first;
  struct stat before, after;
  ASSERT_EQ(stat(tree.path("okuboot/okuboot.cf").c_str(), &before), 0);
  run_server("a");
  ASSERT_EQ(stat(tree.path("okuboot/okuboot.cf").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  run_server("b");
  EXPECT_NE(tree.read("okuboot/okuboot.cf").find("-s &apos;b&apos; stop\""), std::string::npos);
  close(daemon_fd);
}

// A stop command line only asks the running server (none here) to stop.
TEST_F(ServerLoop, StopCommandLineOnlyAsksTheRunningServer) {
  setenv("NLP_CONNECT_TIMEOUT", "1", 1);
  setenv("NLP_REOPEN_NBTRY", "1", 1);
  // A port nobody listens on: bound here without listening, so that no test running
  // at the same time can take it while this one expects connections to it refused.
  int idle = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in any = nlptest::loopback(0);
  ASSERT_EQ(bind(idle, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
  nlpportnum = nlptest::local_port(idle);
  EXPECT_EQ(complex({"srv", "-i", "id1", "-s", "p", "stop"}), -1);
  server_id = nullptr;
  EXPECT_EQ(init_count, 0);
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"), "");
  EXPECT_EQ(complex({"srv"}), 0);  // too few words
  close(idle);
}

}  // namespace
