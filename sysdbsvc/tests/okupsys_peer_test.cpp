// The peer check of the multi-connection mode, as a unit: sessions over real
// loopback sockets from 127.0.0.1, 127.0.0.2 (the backup server in a private hosts
// file) and 127.0.0.3 (a stranger).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "acx/peeraddr.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "sysdbsvc/okupsys_frame.h"
#include "testsupport/product_tree.h"

namespace {

// The client ends stay open for the test's life.
std::vector<int> client_ends;

// The server end of a TCP connection made from the source address to 127.0.0.1, as
// a session object; null when the address cannot be used.
pacx *session_from(const char *source) {
  int lfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(lfd, reinterpret_cast<sockaddr *>(&a), len) != 0 || listen(lfd, 1) != 0 ||
      getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(lfd);
    return nullptr;
  }
  int cfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in s{};
  s.sin_family = AF_INET;
  inet_pton(AF_INET, source, &s.sin_addr);
  bool ok = bind(cfd, reinterpret_cast<sockaddr *>(&s), sizeof s) == 0 &&
            connect(cfd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  int sfd = ok ? accept(lfd, nullptr, nullptr) : -1;
  close(lfd);
  client_ends.push_back(cfd);
  if (sfd < 0) return nullptr;
  pconn *conn = connline(sfd);
  return conn ? acx_alloc(conn) : nullptr;
}

TEST(OkupsysPeer, OnlyThisHostAndTheBackupServerAreServedByTheLoop) {
  testsupport::ProductTree tree;
  tree.write("etc/hosts", "127.0.0.1 thishost\n127.0.0.2 backupsrv\n127.0.0.3 stranger\n");
  tree.write("etc/okumend.cfg", "ADMINSERVER \"backupsrv\"\nNLP_HOSTFILE \"" + tree.path("etc/hosts") +
                                    "\"\nNLP_ONLYHOSTFILE \"1\"\n");
  static char *no_env[] = {nullptr};
  myenviron = no_env;
  ASSERT_EQ(nlp_inienv2("OKUTEST", "okutest", "okutest", nullptr), -1);
  ASSERT_STREQ(servliname, "backupsrv");
  pacx *local = session_from("127.0.0.1");
  pacx *server = session_from("127.0.0.2");
  pacx *stranger = session_from("127.0.0.3");
  ASSERT_TRUE(local && server && stranger);
  EXPECT_TRUE(peer_is_local(local));
  EXPECT_FALSE(peer_is_local(nullptr));
  // Every loopback address is this host; here only 127.0.0.1 is.
  EXPECT_TRUE(peer_is_local(stranger));
  pfn_peer_is_local = [](pacx *acx) -> int { return peer_is_local(acx) && peer_is_host(acx, "thishost"); };
  EXPECT_TRUE(peer_is_host(server, "backupsrv"));
  EXPECT_FALSE(peer_is_host(stranger, "backupsrv"));
  EXPECT_FALSE(peer_is_host(server, "unknownhost"));
  EXPECT_FALSE(peer_is_host(server, ""));
  // The per-connection mode leaves the caller to the daemon.
  okupsys_multi_conn = 0;
  EXPECT_TRUE(okupsys_peer_allowed(stranger, "PLUGIN_NAVIGATE"));
  okupsys_multi_conn = 1;
  EXPECT_TRUE(okupsys_peer_allowed(local, "PLUGIN_NAVIGATE"));
  EXPECT_TRUE(okupsys_peer_allowed(server, "PLUGIN_NAVIGATE"));
  EXPECT_FALSE(okupsys_peer_allowed(stranger, "PLUGIN_NAVIGATE"));
  okupsys_multi_conn = 0;
  pfn_peer_is_local = peer_is_local;
  std::string log = tree.read("log/okutest.lg1");
  EXPECT_NE(log.find("Refused PLUGIN_NAVIGATE from host"), std::string::npos) << log;
  for (pacx *p : {local, server, stranger}) acx_close(p);
  for (int fd : client_ends) close(fd);
}

}  // namespace
