#include "daemon/sockowner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// The loopback address of the family with the port; its length.
socklen_t loopback(int family, int port, sockaddr_storage &ss) {
  ss = {};
  if (family == AF_INET) {
    auto &a = reinterpret_cast<sockaddr_in &>(ss);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return sizeof a;
  }
  auto &a = reinterpret_cast<sockaddr_in6 &>(ss);
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  a.sin6_port = htons(static_cast<uint16_t>(port));
  return sizeof a;
}

// A TCP socket listening on the loopback address of the family on a free port.
int listener(int family, int *port) {
  int fd = socket(family, SOCK_STREAM, 0);
  sockaddr_storage ss;
  socklen_t len = loopback(family, 0, ss);
  if (bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
  *port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in &>(ss).sin_port
                                  : reinterpret_cast<sockaddr_in6 &>(ss).sin6_port);
  return fd;
}

int connect_to(int family, int port) {
  int fd = socket(family, SOCK_STREAM, 0);
  sockaddr_storage ss;
  socklen_t len = loopback(family, port, ss);
  if (connect(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A child that runs `body` and then waits to be killed; the pipe tells when the body
// is done.
pid_t child(const std::function<void()> &body) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    body();
    char c = 1;
    if (write(p[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(p[1]);
  char c;
  if (read(p[0], &c, 1) != 1) pid = -1;
  close(p[0]);
  return pid;
}

void end(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(SockOwner, TheProcessListeningOnAPortIsTold) {
  int port = 0;
  int fd = listener(AF_INET, &port);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pid_listens_on_port(getpid(), port), -1);
  EXPECT_EQ(pid_listens_on_port(getpid(), port == 65535 ? 1024 : port + 1), 0);
  // A child holds the socket as long as it keeps the inherited descriptor.
  pid_t keeps = child([] {});
  pid_t closed = child([&] { close(fd); });
  ASSERT_GT(keeps, 0);
  ASSERT_GT(closed, 0);
  EXPECT_EQ(pid_listens_on_port(keeps, port), -1);
  EXPECT_EQ(pid_listens_on_port(closed, port), 0);
  end(keeps);
  end(closed);
  // A connected socket on that port is not a listener.
  int c = connect_to(AF_INET, port);
  int a = accept(fd, nullptr, nullptr);
  close(fd);
  EXPECT_EQ(pid_listens_on_port(getpid(), port), 0);
  close(a);
  close(c);
}

TEST(SockOwner, ThePeerOfALocalConnectionBelongsToItsProcessOrItsDescendants) {
  for (int family : {AF_INET, AF_INET6}) {
    int port = 0;
    int lfd = listener(family, &port);
    if (lfd < 0 && family == AF_INET6) continue;  // no IPv6 loopback here
    ASSERT_GE(lfd, 0);
    pid_t direct = child([&] {
      close(lfd);
      if (connect_to(family, port) < 0) _exit(1);
    });
    int a1 = accept(lfd, nullptr, nullptr);
    // A grandchild of `parent` makes the second connection.
    pid_t parent = child([&] {
      close(lfd);
      if (fork() == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (connect_to(family, port) < 0) _exit(1);
        for (;;) pause();
      }
    });
    int a2 = accept(lfd, nullptr, nullptr);
    ASSERT_GE(a1, 0);
    ASSERT_GE(a2, 0);
    EXPECT_EQ(peer_belongs_to_process(a1, direct), -1) << family;
    EXPECT_EQ(peer_belongs_to_process(a1, parent), 0) << family;
    EXPECT_EQ(peer_belongs_to_process(a2, parent), -1) << family;
    EXPECT_EQ(peer_belongs_to_process(a2, direct), 0) << family;
    close(a1);
    close(a2);
    close(lfd);
    end(direct);
    end(parent);
  }
}
}  // namespace
