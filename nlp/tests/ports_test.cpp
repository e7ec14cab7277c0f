#include "nlp/ports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/tests/sockets_testutil.h"
#include "runtime/platform.h"
#include "testsupport/held_ports.h"

namespace {
using nlptest::connect_to;
using nlptest::has;
using nlptest::listener;
using nlptest::local_port;
using nlptest::logged_by;
using nlptest::LoggedEnv;
using nlptest::loopback;
using nlptest::SilentPort;
using Bytes = std::vector<unsigned char>;

// The first port of a small range of our own, so that test processes running side
// by side do not take each other's ports.
int own_base(int span) { return 20000 + static_cast<int>(getpid() % 400) * 25 + (25 - span) / 2; }

// The same above every port the programs bind by default (up to 32000), which other
// tests' connections leave in TIME_WAIT, and above the system's own source ports: for
// a bind without SO_REUSEADDR, which such a leftover would refuse.
int own_high_base(int span) { return 61000 + static_cast<int>(getpid() % 900) * 5 + (5 - span) / 2; }

// A socket listening on any address at that fixed port (the port then counts as busy,
// also for binds that set SO_REUSEADDR). A connection of another process that left
// the port in TIME_WAIT does not stand in the way.
int hold_port(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int option(int fd, int opt) {
  int v = -1;
  socklen_t len = sizeof v;
  getsockopt(fd, SOL_SOCKET, opt, &v, &len);
  return v;
}

int count(const std::string &text, const std::string &fragment) {
  int n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
    ++n;
  return n;
}

// The range's bounds and tries; its first port lies anywhere in it (where a process
// starts is its own), and nowhere but at the minimum for an empty range.
void expect_range(const portrange &r, int min, int max, int tries) {
  if (max >= min) {
    EXPECT_GE(r.cursor + 1, min);
    EXPECT_LE(r.cursor + 1, max);
  } else {
    EXPECT_EQ(r.cursor, min - 1);
  }
  EXPECT_EQ(r.minimum, min);
  EXPECT_EQ(r.maximum, max);
  EXPECT_EQ(r.tries, tries);
}
}  // namespace

TEST(PortRanges, SettingsMayOnlyNarrowTheRanges) {
  struct Range {
    int min, max, tries;
  };
  struct Case {
    std::vector<std::string> settings;
    Range resv, norm, list;
    const char *warning;  // null: no warning
  } cases[] = {
      {{}, {512, 1023, 512}, {1024, 32000, 1024}, {1024, 32000, 1024}, nullptr},
      {{"NLP_RESV_MIN_PORT=100"},
       {512, 1023, 512},
       {1024, 32000, 1024},
       {1024, 32000, 1024},
       "Warning : reserved minimum port 100 TOO SMALL"},
      {{"NLP_RESV_MIN_PORT=600", "NLP_RESV_MAX_PORT=1024"},
       {600, 1023, 424},
       {1024, 32000, 1024},
       {1024, 32000, 1024},
       "Warning : reserved maximum port 1024 TOO HIGH"},
      {{"NLP_NORMAL_MIN_PORT=1023", "NLP_NORMAL_MAX_PORT=2000"},
       {512, 1023, 512},
       {1024, 2000, 977},
       {1024, 32000, 1024},
       "Warning : normal minimum port 1023 TOO SMALL"},
      {{"NLP_NORMAL_MAX_PORT=32001"},
       {512, 1023, 512},
       {1024, 32000, 1024},
       {1024, 32000, 1024},
       "Warning : normal maximum port 32001 TOO HIGH"},
      {{"NLP_LISTEN_MIN_PORT=5000", "NLP_LISTEN_MAX_PORT=5009"},
       {512, 1023, 512},
       {1024, 32000, 1024},
       {5000, 5009, 10},
       nullptr},
      {{"NLP_LISTEN_MIN_PORT=80", "NLP_LISTEN_MAX_PORT=40000"},
       {512, 1023, 512},
       {1024, 32000, 1024},
       {1024, 32000, 1024},
       "Warning : listening minimum port 80 TOO SMALL"},
      {{"NLP_LISTEN_MAX_PORT=40000"},
       {512, 1023, 512},
       {1024, 32000, 1024},
       {1024, 32000, 1024},
       "Warning : listening maximum port 40000 TOO HIGH"},
      {{"NLP_NB_BIND_TRY=3"}, {512, 1023, 3}, {1024, 32000, 3}, {1024, 32000, 3}, nullptr},
      {{"NLP_NB_BIND_TRY=20000"},
       {512, 1023, 512},
       {1024, 32000, 20000},
       {1024, 32000, 20000},
       nullptr},
      // A minimum above the maximum leaves no try at all.
      {{"NLP_NORMAL_MIN_PORT=6000", "NLP_NORMAL_MAX_PORT=5000"},
       {512, 1023, 512},
       {6000, 5000, -999},
       {1024, 32000, 1024},
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings.empty() ? "defaults" : c.settings[0]);
    LoggedEnv env(c.settings);
    ASSERT_TRUE(env.started());
    std::string log = logged_by([] { init_rangeport(); });
    expect_range(resv, c.resv.min, c.resv.max, c.resv.tries);
    expect_range(norm, c.norm.min, c.norm.max, c.norm.tries);
    expect_range(list, c.list.min, c.list.max, c.list.tries);
    if (c.warning) {
      EXPECT_TRUE(has(log, c.warning)) << log;
    } else {
      EXPECT_FALSE(has(log, "Warning")) << log;
    }
  }
}

TEST(PortRanges, StartUpSetsThemFromTheDaemonSettings) {
  testsupport::ProductTree tree;
  tree.write("etc/okumend.cfg", "NLP_LISTEN_MIN_PORT \"5000\"\nNLP_LISTEN_MAX_PORT \"5009\"\n");
  std::string hosts = tree.write("etc/hosts.nlp", "\"127.0.0.1\" localhost\n");
  testsupport::PrivateEnv env({"NLP_HOSTFILE=" + hosts, "NLP_ONLYHOSTFILE=1"});
  list = {0, 0, 0, 0};
  ASSERT_EQ(nlp_inienv2("OKUT", "okut", "okut", nullptr), -1);
  expect_range(list, 5000, 5009, 10);
  expect_range(norm, 1024, 32000, 1024);
}

TEST(PortRanges, EachProcessStartsAtItsOwnPoint) {
  // Were every process to start at the bottom of the range, each short-lived client
  // would try again the ports that the last minute's connections hold in TIME_WAIT.
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  std::vector<int> starts;
  for (int i = 0; i < 6; ++i) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    if (pid == 0) {
      init_rangeport();
      int first[3] = {resv.cursor + 1, norm.cursor + 1, list.cursor + 1};
      _exit(write(p[1], first, sizeof first) == sizeof first ? 0 : 1);
    }
    close(p[1]);
    int first[3] = {};
    EXPECT_EQ(read(p[0], first, sizeof first), static_cast<ssize_t>(sizeof first));
    close(p[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_GE(first[0], 512);
    EXPECT_LE(first[0], 1023);
    for (int port : {first[1], first[2]}) {
      EXPECT_GE(port, 1024);
      EXPECT_LE(port, 32000);
    }
    starts.push_back(first[1]);
  }
  std::sort(starts.begin(), starts.end());
  EXPECT_GT(std::unique(starts.begin(), starts.end()) - starts.begin(), 1);
}

TEST(PortRanges, SuccessiveBindsWalkTheRangeWrapAndSkipBusyPorts) {
  const int b = own_base(3);
  LoggedEnv env(
      {"NLP_NORMAL_MIN_PORT=" + std::to_string(b), "NLP_NORMAL_MAX_PORT=" + std::to_string(b + 2)});
  ASSERT_TRUE(env.started());
  init_rangeport();
  norm.cursor = b - 1;  // wherever the process started, binds go on one after the other

  // Two binds in a row give consecutive ports.
  int port = -1;
  int fd1 = mynormalport(&port);
  ASSERT_GE(fd1, 0);
  EXPECT_EQ(port, b);
  EXPECT_EQ(local_port(fd1), b);
  int fd2 = mynormalport(&port);
  ASSERT_GE(fd2, 0);
  EXPECT_EQ(port, b + 1);
  close(fd1);
  close(fd2);

  // A busy port is skipped, and the walk wraps within the range.
  int busy = hold_port(b + 2);
  ASSERT_GE(busy, 0);
  int fd = mynormalport(&port);
  EXPECT_EQ(port, b);
  close(fd);

  // Every port of the range is taken: nothing is bound.
  int held[2] = {hold_port(b), hold_port(b + 1)};
  ASSERT_GE(held[0], 0);
  ASSERT_GE(held[1], 0);
  port = -1;
  std::string log = logged_by([&] { EXPECT_EQ(mynormalport(&port), -1); });
  EXPECT_EQ(port, -1);
  EXPECT_TRUE(has(log, "Trouble in bind")) << log;
  EXPECT_TRUE(has(log, "bind_in_range : error")) << log;

  // The range stays usable: the one port freed is found.
  close(held[1]);
  fd = mynormalport(&port);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(port, b + 1);
  for (int f : {fd, held[0], busy}) close(f);
}

TEST(PortRanges, PortInTimeWaitIsBoundAndConnectsAgain) {
  const int b = own_base(2);
  LoggedEnv env(
      {"NLP_NORMAL_MIN_PORT=" + std::to_string(b), "NLP_NORMAL_MAX_PORT=" + std::to_string(b + 1)});
  ASSERT_TRUE(env.started());
  init_rangeport();
  int lport = 0;
  int lfd = listener(4, &lport);
  ASSERT_GE(lfd, 0);
  // A connection from b that this side closes first: b stays in TIME_WAIT.
  norm.cursor = b - 1;
  int fd = tcp_open("127.0.0.1", nullptr, lport);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(local_port(fd), b);
  int served = accept(lfd, nullptr, nullptr);
  ASSERT_GE(served, 0);
  close(fd);
  char byte;
  EXPECT_EQ(read(served, &byte, 1), 0);  // the FIN has arrived
  close(served);

  // The port is bound again, and a connection to the same destination is made from
  // it or, where the kernel refuses that, from the next port of the range.
  norm.cursor = b - 1;
  int port = -1;
  fd = mynormalport(&port);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(port, b);
  close(fd);
  norm.cursor = b - 1;
  fd = tcp_open("127.0.0.1", nullptr, lport);
  ASSERT_GE(fd, 0);
  EXPECT_GE(local_port(fd), b);
  EXPECT_LE(local_port(fd), b + 1);
  close(fd);
  close(lfd);
}

TEST(PortRanges, NoTriesBindNothing) {
  const int b = own_base(3);
  for (const char *tries : {"NLP_NB_BIND_TRY=0", "NLP_NB_BIND_TRY=-4"}) {
    SCOPED_TRACE(tries);
    LoggedEnv env({tries, "NLP_NORMAL_MIN_PORT=" + std::to_string(b)});
    ASSERT_TRUE(env.started());
    init_rangeport();
    int port = 7;
    EXPECT_EQ(mynormalport(&port), -1);
    EXPECT_EQ(port, 7);
  }
  // A minimum above the maximum.
  LoggedEnv env(
      {"NLP_NORMAL_MIN_PORT=" + std::to_string(b + 2), "NLP_NORMAL_MAX_PORT=" + std::to_string(b)});
  init_rangeport();
  EXPECT_EQ(mynormalport(nullptr), -1);
}

// The whole reserved range: a window of a few ports could be held by other tests'
// connections (or wait in TIME_WAIT), all 512 of them cannot.
TEST(PortRanges, ReservedPortsNeedTheSuperUser) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  init_rangeport();
  const bool root = geteuid() == 0;
  if (root) {
    int port = 0;
    int fd = myrresvport(&port);
    ASSERT_GE(fd, 0);
    EXPECT_GE(port, 512);
    EXPECT_LE(port, 1023);
    EXPECT_TRUE(is_reserved_port(port));
    close(fd);
    ASSERT_EQ(seteuid(65534), 0);
  }
  EXPECT_EQ(myrresvport(nullptr), -1);
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
}

TEST(PortRanges, ReservedRangeIsFiveHundredTwelveToTenTwentyThree) {
  for (auto [port, reserved] : {std::pair{0, false}, {1, false}, {511, false}, {512, true}, {1023, true},
                                {1024, false}, {65535, false}})
    EXPECT_EQ(is_reserved_port(port), reserved) << port;
}

TEST(PortRanges, ListenPortAskedForOrNextFree) {
  const int b = own_base(5);
  LoggedEnv env(
      {"NLP_LISTEN_MIN_PORT=" + std::to_string(b), "NLP_LISTEN_MAX_PORT=" + std::to_string(b + 4)});
  ASSERT_TRUE(env.started());
  init_rangeport();
  list.cursor = b - 1;

  // A free port of the range is bound as asked; the cursor is not moved by it. The
  // callers listen on what they get, which makes the port busy for later binds.
  int port = b + 3;
  int fd1 = mylistenport(&port);
  ASSERT_GE(fd1, 0);
  ASSERT_EQ(listen(fd1, 1), 0);
  EXPECT_EQ(port, b + 3);
  EXPECT_EQ(list.cursor, b - 1);

  // A busy one gives the next free port, written back.
  int busy = hold_port(b + 1);
  ASSERT_GE(busy, 0);
  port = b + 1;
  int fd2 = mylistenport(&port);
  ASSERT_GE(fd2, 0);
  ASSERT_EQ(listen(fd2, 1), 0);
  EXPECT_EQ(port, b + 2);
  EXPECT_EQ(local_port(fd2), b + 2);
  EXPECT_EQ(list.cursor, b - 1);

  // A port outside the range: any port of the range, with a warning.
  port = 80;
  int fd3 = -1;
  std::string log = logged_by([&] { fd3 = mylistenport(&port); });
  ASSERT_GE(fd3, 0);
  ASSERT_EQ(listen(fd3, 1), 0);
  EXPECT_EQ(port, b);
  EXPECT_TRUE(has(log, "port 80 is not in allowed range; using allowed port between " +
                           std::to_string(b) + " and " + std::to_string(b + 4)))
      << log;

  // No port asked for: the range's next one (b + 1 is busy, b + 2 and b + 3 ours).
  port = 0;
  int fd4 = mylistenport(&port);
  ASSERT_GE(fd4, 0);
  ASSERT_EQ(listen(fd4, 1), 0);
  EXPECT_EQ(port, b + 4);
  EXPECT_EQ(mylistenport(nullptr), -1);  // the whole range is taken now
  for (int fd : {fd1, fd2, fd3, fd4, busy}) close(fd);
}

TEST(FixedListener, BusyPortIsTriedRetriesPlusOneTimes) {
  const int b = own_base(1);
  int busy = hold_port(b);
  ASSERT_GE(busy, 0);
  struct Case {
    std::vector<std::string> settings;
    int retries;
    int attempts;
    const char *source;
  } cases[] = {
      {{"BIND_TIMEOUT=0", "BIND_LOOP_RETRY=2"},
       7,
       3,
       "Got value `2' for preference `BIND_LOOP_RETRY'"},
      {{"BIND_TIMEOUT=0"}, 1, 2, "Using default value `1' for bind loop retry "},
      {{"BIND_TIMEOUT=0"}, -1, 0, "Got value `0' for preference `BIND_TIMEOUT'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.retries);
    LoggedEnv env(c.settings);
    ASSERT_TRUE(env.started());
    std::string log = logged_by([&] { EXPECT_EQ(rbindto(b, 5, c.retries), -1); });
    EXPECT_EQ(count(log, "rbindto, attempt "), c.attempts) << log;
    EXPECT_EQ(count(log, "Trouble in bind"), c.attempts) << log;
    EXPECT_TRUE(has(log, c.source)) << log;
    EXPECT_TRUE(has(log, "Error binding to port number `" + std::to_string(b) + "'")) << log;
  }
  close(busy);
}

TEST(FixedListener, FreePortListensWithReuseFromTheSetting) {
  // A port of its own per case: the first case's connection may still hold its port
  // for a moment after the close, which a bind without SO_REUSEADDR would meet.
  const int base = own_high_base(2);
  struct Case {
    std::vector<std::string> settings;
    int reuse;
  } cases[] = {{{}, 1}, {{"SO_REUSEADDR=-1"}, 0}};
  for (const Case &c : cases) {
    const int b = base + static_cast<int>(&c - cases);
    LoggedEnv env(c.settings);
    ASSERT_TRUE(env.started());
    std::string log;
    int fd = -1;
    log = logged_by([&] { fd = rbindto(b, 5, 0); });
    ASSERT_GE(fd, 0) << log;
    EXPECT_TRUE(has(log, "Using default value `5' for bind timeout ")) << log;
    EXPECT_EQ(option(fd, SO_REUSEADDR) != 0, c.reuse != 0);
    EXPECT_EQ(has(log, "Not setting REUSEADDR, preference value < 0"), c.reuse == 0) << log;
    EXPECT_EQ(option(fd, SO_ACCEPTCONN), 1);
    int client = connect_to(b);
    EXPECT_GE(client, 0);
    close(client);
    close(fd);
  }
}

TEST(Accept, TimeOutFailsWithoutAcceptTrouble) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  int port = 0;
  int lfd = listener(4, &port);
  ASSERT_GE(lfd, 0);
  std::string log = logged_by([&] { EXPECT_EQ(raccept(lfd, 1), -1); });
  EXPECT_FALSE(has(log, "Trouble in accept call")) << log;
  EXPECT_TRUE(has(log, "Error accepting connection on socket number " + std::to_string(lfd)))
      << log;
  EXPECT_TRUE(has(log, "Exiting raccept(), NOTOK")) << log;
  close(lfd);
}

TEST(Accept, SocketOptionsFollowTheSettings) {
  struct Case {
    std::vector<std::string> settings;
    int keepalive, reuse, linger_on;
    const char *line;
  } cases[] = {
      {{}, 1, 1, 0, "Not setting SO_LINGER, preference value < 0"},
      {{"SO_LINGER=1", "SO_KEEPALIVE=-1", "SO_REUSEADDR=0"},
       0,
       0,
       1,
       "Set SO_LINGER successfully, val = 1"},
      {{"SO_LINGER=0", "SO_REUSEADDR=-2"}, 1, 0, 0, "Not setting REUSEADDR, preference value < 0"},
  };
  int port = 0;
  int lfd = listener(8, &port);
  ASSERT_GE(lfd, 0);
  int number = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    LoggedEnv env(c.settings);
    ASSERT_TRUE(env.started());
    int client = connect_to(port);
    ASSERT_GE(client, 0);
    int fd = -1;
    std::string log = logged_by([&] { fd = raccept(lfd, 5); });
    ASSERT_GE(fd, 0) << log;
    EXPECT_EQ(option(fd, SO_KEEPALIVE) != 0, c.keepalive != 0);
    EXPECT_EQ(option(fd, SO_REUSEADDR) != 0, c.reuse != 0);
    struct linger l {};
    socklen_t len = sizeof l;
    getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len);
    EXPECT_EQ(l.l_onoff != 0, c.linger_on != 0);
    if (c.linger_on) {
      EXPECT_EQ(l.l_linger, 20);
    }
    EXPECT_TRUE(has(log, c.line)) << log;
    EXPECT_TRUE(has(log, "Accept call returns new socket " + std::to_string(fd) +
                             ", accept number " + std::to_string(++number)))
        << log;
    EXPECT_TRUE(has(log, "Exiting raccept(), OK, newsockfd = " + std::to_string(fd))) << log;
    close(fd);
    close(client);
  }
  close(lfd);
}

namespace {
int interrupt_port = 0;
// Another signal arrives during the accept; the client it lets in is what the
// retried accept then finds.
void let_client_in(int) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  struct sockaddr_in a = loopback(interrupt_port);
  connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
}
void ask_exit(int) { exitsig = -1; }
}  // namespace

TEST(Accept, InterruptedAcceptIsRetriedUnlessExitIsAsked) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  int lfd = listener(4, &interrupt_port);
  ASSERT_GE(lfd, 0);

  pfn_signal(SIGALRM, let_client_in);
  pfn_alarm(1);
  int fd = -1;
  std::string log = logged_by([&] { fd = raccept(lfd, 0); });
  EXPECT_GE(fd, 0) << log;
  EXPECT_TRUE(has(log, "Trouble in accept call")) << log;
  close(fd);

  pfn_signal(SIGALRM, ask_exit);
  pfn_alarm(1);
  log = logged_by([&] { fd = raccept(lfd, 0); });
  EXPECT_EQ(fd, -1);
  EXPECT_FALSE(has(log, "Trouble in accept call")) << log;
  EXPECT_TRUE(has(log, "Exiting raccept(), NOTOK")) << log;
  close(lfd);
}

TEST(Accept, SelectThenAccept) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  int port = 0;
  int lfd = listener(4, &port);
  ASSERT_GE(lfd, 0);
  errno = 5;
  EXPECT_EQ(select_and_accept(lfd, 1), -1);
  EXPECT_EQ(errno, 0);  // nothing came in time
  int client = connect_to(port);
  int fd = select_and_accept(lfd, 5);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(select_and_accept(-1, 1), -1);
  close(fd);
  close(client);
  close(lfd);
}

TEST(Connect, FromTheOrdinaryOrTheReservedRange) {
  const int b = own_base(4);
  const int r = 600 + static_cast<int>(getpid() % 40) * 10;
  LoggedEnv env(
      {"NLP_NORMAL_MIN_PORT=" + std::to_string(b), "NLP_NORMAL_MAX_PORT=" + std::to_string(b + 3),
       "NLP_RESV_MIN_PORT=" + std::to_string(r), "NLP_RESV_MAX_PORT=" + std::to_string(r + 4)});
  ASSERT_TRUE(env.started());
  init_rangeport();
  norm.cursor = b - 1;
  int port = 0;
  int lfd = listener(4, &port);
  ASSERT_GE(lfd, 0);

  std::string log;
  int fd = -1;
  log = logged_by([&] { fd = tcp_open("127.0.0.1", nullptr, port); });
  ASSERT_GE(fd, 0) << log;
  EXPECT_EQ(local_port(fd), b);
  EXPECT_EQ(option(fd, SO_KEEPALIVE), 1);
  EXPECT_TRUE(has(log, "tcp_newopen('127.0.0.1',serv='(null)',port=" + std::to_string(port) +
                           ", nlp_to=0, try_ping=NON"))
      << log;
  close(fd);

  // A service name with a port above 0 connects to the port.
  fd = tcp_open("127.0.0.1", "echo", port);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(local_port(fd), b + 1);
  close(fd);

  if (geteuid() == 0) {
    fd = tcp_newopen("127.0.0.1", nullptr, -port, 1);
    ASSERT_GE(fd, 0);
    EXPECT_GE(local_port(fd), r);
    EXPECT_LE(local_port(fd), r + 4);
    EXPECT_EQ(option(fd, SO_REUSEADDR), 1);
    close(fd);
  }
  close(lfd);
}

TEST(Connect, BadDestinationsFailAtOnce) {
  LoggedEnv env({"NLP_CONNECT_TIMEOUT=1", "SO_KEEPALIVE=-1"});
  ASSERT_TRUE(env.started());
  init_rangeport();
  struct Case {
    const char *host, *serv;
    int port;
    const char *point;
  } cases[] = {
      {"127.0.0.1", "no-such-service", 80, "[L392]"},
      {"127.0.0.1", nullptr, 0, "[L400]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.point);
    std::string log = logged_by([&] { EXPECT_EQ(tcp_open(c.host, c.serv, c.port), -1); });
    EXPECT_TRUE(has(log, c.point)) << log;
    EXPECT_TRUE(has(log, std::string("Error opening tcp connection for host='") + c.host + "'"))
        << log;
  }
}

namespace {
// Every alarm armed, for the connect tries.
std::vector<unsigned> armed;
unsigned recording_alarm(unsigned s) {
  if (s != 0) armed.push_back(s);
  return alarm(s);
}
}  // namespace

TEST(Connect, RefusedConnectionIsRetriedUntilTheDeadline) {
  LoggedEnv env({"OKUTLOGLEVEL=30", "NLP_CONNECT_TIMEOUT=1"});
  ASSERT_TRUE(env.started());
  init_rangeport();
  daemontest::DeadPort dead;  // nobody listens there, and no other test can
  ASSERT_GT(dead.port(), 0);
  const int port = dead.port();
  armed.clear();
  pfn_alarm = recording_alarm;
  std::string log = logged_by([&] { EXPECT_EQ(tcp_open("127.0.0.1", nullptr, port), -1); });
  pfn_alarm = alarm;
  EXPECT_TRUE(has(log, "[L421]")) << log;
  // Each try arms its own alarm: the first NLP_FIRST_CONNECT_TIMEOUT's 10 seconds,
  // the next ones what is left of the second allowed.
  ASSERT_GE(armed.size(), 2u);
  EXPECT_EQ(armed[0], 10u);
  EXPECT_EQ(armed[1], 1u);
}

TEST(Connect, FirstTryHasItsOwnTimeOut) {
  SilentPort silent;
  ASSERT_GE(silent.fd, 0);
  const int port = silent.port;
  armed.clear();
  pfn_alarm = recording_alarm;
  {
    LoggedEnv env({"NLP_FIRST_CONNECT_TIMEOUT=1", "NLP_CONNECT_TIMEOUT=2"});
    init_rangeport();
    EXPECT_EQ(tcp_open("127.0.0.1", nullptr, port), -1);
    ASSERT_GE(armed.size(), 1u);
    EXPECT_EQ(armed[0], 1u);
    for (size_t i = 1; i < armed.size(); ++i) EXPECT_LE(armed[i], 2u);
  }
  {
    // A special connect time-out replaces both settings.
    armed.clear();
    LoggedEnv env({"NLP_FIRST_CONNECT_TIMEOUT=7", "NLP_CONNECT_TIMEOUT=9"});
    set_special_connect_timeout(1);
    EXPECT_EQ(tcp_open("127.0.0.1", nullptr, port), -1);
    set_special_connect_timeout(0);
    ASSERT_GE(armed.size(), 1u);
    EXPECT_EQ(armed[0], 1u);
  }
  pfn_alarm = alarm;
}

namespace {
// A stand-in for the local daemon serving one connection in a child process: it
// reads the request, compares it with `expect`, sends `answer` (nothing when empty)
// and exits 0 when the request was the one expected.
pid_t fake_daemon(int lfd, const Bytes &expect, const Bytes &answer) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(10);  // never outlives a broken test
  int fd = accept(lfd, nullptr, nullptr);
  Bytes got(expect.size());
  size_t have = 0;
  while (fd >= 0 && have < got.size()) {
    ssize_t n = read(fd, got.data() + have, got.size() - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  if (!answer.empty()) (void)!write(fd, answer.data(), answer.size());
  close(fd);
  _exit(got == expect ? 0 : 1);
}

int exit_status(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// NR_PINGHOST (81), parameter 0, packet number 0, length 20: "127.0.0.1", its NUL
// and the ten closing zero bytes.
const Bytes kPingRequest = {0x00, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, '1', '2',
                            '7',  '.',  '0',  '.',  '0',  '.',  '1',  0,    0,   0,
                            0,    0,    0,    0,    0,    0,    0,    0};
}  // namespace

TEST(Reachability, OthersAskTheLocalDaemon) {
  struct Case {
    const char *name;
    Bytes answer;
    int result;
    const char *line;
  } cases[] = {
      {"NR_OK", {0x00, 0x43, 0, 0, 0, 0, 0, 0}, -1, "Host 127.0.0.1 is alive"},
      {"NR_NOTOK", {0x00, 0x42, 0, 0, 0, 0, 0, 0}, 0, "Host 127.0.0.1 is unreachable"},
      {"no answer", {}, -2, "Can't get ping result"},
  };
  LoggedEnv env({"NLP_CONNECT_TIMEOUT=1"});
  ASSERT_TRUE(env.started());
  init_rangeport();
  int port = 0;
  int lfd = listener(4, &port);
  ASSERT_GE(lfd, 0);
  localhost = const_cast<char *>("127.0.0.1");
  nlpportnum = port;
  const bool root = geteuid() == 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pid_t daemon = fake_daemon(lfd, kPingRequest, c.answer);
    ASSERT_GT(daemon, 0);
    if (root) {
      ASSERT_EQ(seteuid(65534), 0);  // the daemon's way is for other users
    }
    int result = 1;
    std::string log = logged_by([&] { result = is_alive("127.0.0.1"); });
    if (root) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(has(log, c.line)) << log;
    EXPECT_EQ(exit_status(daemon), 0) << "the daemon did not get the expected request";
  }

  // An unreachable host ends a connect after its first refused try.
  pid_t daemon = fake_daemon(lfd, kPingRequest, {0x00, 0x42, 0, 0, 0, 0, 0, 0});
  daemontest::DeadPort gone;
  ASSERT_GT(gone.port(), 0);
  const int closed = gone.port();
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  std::string log = logged_by([&] { EXPECT_EQ(tcp_newopen("127.0.0.1", nullptr, closed, 1), -1); });
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_TRUE(has(log, "Host '127.0.0.1' is unreachable")) << log;
  EXPECT_TRUE(has(log, "[L452]")) << log;
  EXPECT_NE(nlp_hostunreachable, 0);
  EXPECT_EQ(exit_status(daemon), 0);
  close(lfd);
  // From here no daemon listens: its port moves to one held by a socket that never
  // listens (the closed listener's port could be given to another test's daemon).
  daemontest::DeadPort no_daemon;
  ASSERT_GT(no_daemon.port(), 0);
  nlpportnum = no_daemon.port();
  // The next attempt starts with the mark cleared.
  EXPECT_EQ(tcp_newopen("127.0.0.1", nullptr, 0, 1), -1);
  EXPECT_EQ(nlp_hostunreachable, 0);

  // No daemon at all: cannot tell.
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  log = logged_by([&] { EXPECT_EQ(is_alive("127.0.0.1"), -2); });
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_TRUE(has(log, "Can't open connection to host 127.0.0.1")) << log;
  EXPECT_TRUE(has(log, "Can't know if we can reach host 127.0.0.1")) << log;
}

TEST(Reachability, SuperUserPings) {
  if (geteuid() != 0) GTEST_SKIP() << "the raw ICMP socket needs the super-user";
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  std::string log = logged_by([] { EXPECT_EQ(is_alive("127.0.0.1"), -1); });
  EXPECT_TRUE(has(log, "Host 127.0.0.1 is alive")) << log;
}
