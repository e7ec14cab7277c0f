// The peer address checks of a session.
#include "acx/peeraddr.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "acx/session.h"
#include "nlp/hostnames.h"
#include "nlp/ports.h"

// The IPv4 address and port of one end of the session's socket (peer or own), or
// false.
static bool socket_address(pacx *acx, bool peer, sockaddr_in *out) {
  int fd = acx_fd(acx);
  if (fd < 0) return false;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len)
                : getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
  // Only IPv4 passes: an IPv6 socket, even one carrying an IPv4-mapped peer, reports AF_INET6, and
  // the checks built on this then answer 0.
  if (rc != 0 || ss.ss_family != AF_INET) return false;
  std::memcpy(out, &ss, sizeof *out);
  return true;
}

int peer_is_local(pacx *acx) {
  sockaddr_in peer{}, own{};
  if (!socket_address(acx, true, &peer)) return 0;
  if ((ntohl(peer.sin_addr.s_addr) >> 24) == 127) return -1;
  return socket_address(acx, false, &own) && own.sin_addr.s_addr == peer.sin_addr.s_addr ? -1 : 0;
}

int peer_is_reserved(pacx *acx) {
  sockaddr_in peer{};
  if (!socket_address(acx, true, &peer)) return 0;
  return is_reserved_port(ntohs(peer.sin_port)) ? -1 : 0;
}

int peer_is_host(pacx *acx, const char *host) {
  sockaddr_in peer{};
  if (!host || !*host || !socket_address(acx, true, &peer)) return 0;
  const hostent *h = mygethostbyname(host);
  if (!h || h->h_addrtype != AF_INET || h->h_length != 4) return 0;
  // Both sides hold the four address bytes in network order, so they compare without conversion;
  // one match in the host's list is enough.
  for (char **a = h->h_addr_list; a && *a; ++a)
    if (std::memcmp(*a, &peer.sin_addr.s_addr, 4) == 0) return -1;
  return 0;
}
