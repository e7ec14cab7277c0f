/*
 * Tests whether a host answers by sending one ICMP echo request and waiting for the reply with the
 * same identifier. nlp_ping turns the host into an address, opens the socket through
 * pfn_rawsocket, hands it to send_ping and then recv_ping, and closes it on the way out. The two
 * buffers and the sequence counter are shared by the whole process without a lock, so pings must
 * not overlap. The send and receive steps return -1 for success and 0 for failure, so callers can
 * test them as truth values.
 */
#include "nlp/ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/timeouts.h"
#include "runtime/log.h"

namespace {
constexpr int kModule = 2012;
constexpr int kBufSize = 65468;  // send and receive buffers
constexpr int kHeaderLen = 8;    // type, code, checksum, identifier, sequence
constexpr int kPadLen = 20;      // zero bytes between the header and the data
constexpr int kDataLen = 56;     // data bytes of every request
constexpr int kRcvBufSize = 49152;
constexpr unsigned char kEchoReply = 0, kUnreachable = 3, kEchoRequest = 8;

unsigned char outpack[kBufSize];
unsigned char inpack[kBufSize];
// Incremented before each request, so the first request of a process carries 3.
int ntransmitted = 2;

int open_raw_socket(int protocol) { return socket(AF_INET, SOCK_RAW, protocol); }

void put16(unsigned char *p, unsigned v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
unsigned get16(const unsigned char *p) { return (unsigned{p[0]} << 8) | p[1]; }

// inet_ntoa returns a static buffer that its next call overwrites, so use the text at once and not
// twice in one log line.
const char *dotted(const struct sockaddr_in &a) { return inet_ntoa(a.sin_addr); }
}  // namespace

int (*pfn_rawsocket)(int protocol) = open_raw_socket;

unsigned short in_cksum(const unsigned char *bytes, int nbytes) {
  OKU_LOG(60, kModule, 40, "Entering (nbytes=%d)", nbytes);
  // Carries gather above bit 15 until the fold below. Even a full buffer of 32734 words stays
  // under 2^32, so none is lost.
  unsigned long sum = 0;
  int i = 0;
  for (; i + 1 < nbytes; i += 2) sum += get16(bytes + i);
  if (i < nbytes) sum += static_cast<unsigned long>(bytes[i]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // Words FFFF and 0002 add up to 10001 hex, fold to 0002 and give FFFD.
  unsigned short result = static_cast<unsigned short>(~sum & 0xFFFF);
  OKU_LOG(60, kModule, 41, "Normal end (%d)", result);
  return result;
}

int send_ping(const char *hostname, int sockfd, const struct sockaddr_in *to, int ident,
              int datalen) {
  OKU_LOG(60, kModule, 20, "Entering (hostname=%s, sockfd=%d, ident=%d, datalen=%d)", hostname,
          sockfd, ident, datalen);
  const int packsize = datalen + kHeaderLen + kPadLen;
  // Must come before the memset, where a negative size would become a huge one. The largest data
  // length that fits is 65440.
  if (datalen < 0 || packsize > kBufSize) {
    errstr = "Bad ping data length";
    nl_line = 295;
    OKU_LOG(10, kModule, 21, "Bad end: %s", errstr);
    return 0;
  }
  // Clears what the previous request left behind. The checksum field must be zero while the sum is
  // taken, and the padding is never written later.
  std::memset(outpack, 0, static_cast<size_t>(packsize));
  outpack[0] = kEchoRequest;
  outpack[1] = 0;
  put16(outpack + 4, static_cast<unsigned>(ident) & 0xFFFF);
  // Only the low 16 bits travel, so the number after 65535 goes out as 0.
  put16(outpack + 6, static_cast<unsigned>(++ntransmitted) & 0xFFFF);
  for (int i = 0; i < datalen; ++i)
    outpack[kHeaderLen + kPadLen + i] = static_cast<unsigned char>(i);
  // Comes last because the sum covers the header, the padding and the data.
  put16(outpack + 2, in_cksum(outpack, packsize));

  ssize_t i = sendto(sockfd, outpack, static_cast<size_t>(packsize), 0,
                     reinterpret_cast<const struct sockaddr *>(to), sizeof *to);
  if (i == packsize) {
    OKU_LOG(60, kModule, 22, "Normal end (i=%d, packsize=%d)", static_cast<int>(i), packsize);
    return -1;
  }
  OKU_LOG(60, kModule, 23, "Wrote to %s, %d chars, ret=%d\n", hostname, packsize,
          static_cast<int>(i));
  nl_line = 301;
  OKU_LOG(10, kModule, 24, "Bad end: %s", errstr ? errstr : "<No Message>");
  return 0;
}

int recv_ping(int sockfd, int ident) {
  OKU_LOG(60, kModule, 30, "Entering (%d)", sockfd);
  const int timeout = nlp_intpref("NLP_PING_TIMEOUT");
  // Cut to 16 bits just as send_ping does, or a larger ident would never match its reply.
  const unsigned want = static_cast<unsigned>(ident) & 0xFFFF;
  for (;;) {
    struct sockaddr_in from {};
    // The receive gets this by address and may change it, so it is set again for each packet.
    socklen_t fromlen = sizeof from;
    int timedout = 0;
    ssize_t cc =
        torecvfrom(sockfd, inpack, sizeof inpack, 0, reinterpret_cast<struct sockaddr *>(&from),
                   &fromlen, timeout, &timedout);
    if (cc < 0) {
      if (timedout) {
        nl_line = 126;
        break;
      }
      // Another signal: wait again. A socket that keeps failing ends the wait, or
      // the loop would never end.
      if (errno == EINTR) continue;
      nl_line = 130;
      break;
    }
    // A raw IPv4 socket delivers the IP header too. Its length is the low four bits of the first
    // byte, in 4-byte words: 45 hex gives 5 * 4 = 20.
    const int hlen = cc > 0 ? (inpack[0] & 0x0F) * 4 : 0;
    // With a 20-byte IP header, anything under 76 bytes is skipped. This also keeps the reads of
    // the type and identifier below within the received bytes.
    if (cc == 0 || cc < hlen + kDataLen) {
      OKU_LOG(60, kModule, 31, "packet to short (%d)", static_cast<int>(cc));
      continue;
    }
    const unsigned char *icmp = inpack + hlen;
    if (icmp[0] == kEchoReply) {
      unsigned got = get16(icmp + 4);
      // A raw ICMP socket also sees replies meant for other processes; the identifier tells them
      // apart.
      if (got == want) {
        OKU_LOG(60, kModule, 32, "%d bytes from %s", static_cast<int>(cc), dotted(from));
        OKU_LOG(60, kModule, 33, "Normal end n=%d", static_cast<int>(cc));
        return -1;
      }
      OKU_LOG(60, kModule, 34, "Received ident %d, expected %d", static_cast<int>(got),
              static_cast<int>(want));
    } else if (icmp[0] == kUnreachable) {
      OKU_LOG(60, kModule, 35, "host is unreachable according to %s", dotted(from));
      nl_line = 152;
      break;
    } else {
      OKU_LOG(60, kModule, 36, "not echo reply from %s", dotted(from));
    }
  }
  OKU_LOG(60, kModule, 37, "Bad end");
  return 0;
}

int nlp_ping(const char *host) {
  OKU_LOG(60, kModule, 10, "Entering (%s)", host);
  struct sockaddr_in to {};
  to.sin_family = AF_INET;
  // Serves only the log lines of send_ping, so cutting a long name does no harm; the packet goes
  // to the address in `to`.
  char hostname[256];
  in_addr_t addr = inet_addr(host);
  if (addr != INADDR_NONE) {
    to.sin_addr.s_addr = addr;
    std::snprintf(hostname, sizeof hostname, "%s", host);
  } else {
    struct hostent *hp = mygethostbyname(host);
    if (!hp || !hp->h_addr_list || !hp->h_addr_list[0]) {
      OKU_LOG(10, kModule, 11, "Host %s is unknown", host);
      OKU_LOG(60, kModule, 19, "Can't know if we can reach host %s", host);
      return -2;
    }
    to.sin_family = static_cast<sa_family_t>(hp->h_addrtype);
    std::memcpy(&to.sin_addr, hp->h_addr_list[0], sizeof to.sin_addr);
    std::snprintf(hostname, sizeof hostname, "%s", hp->h_name ? hp->h_name : host);
  }

  // Stays -2 through every failure before the wait; only the outcome of recv_ping changes it.
  int result = -2;
  int sockfd = -1;
  struct protoent *proto = getprotobyname("icmp");
  if (!proto) {
    OKU_LOG(10, kModule, 12, "Protocol %s is unknown", "icmp");
  } else if ((sockfd = pfn_rawsocket(proto->p_proto)) < 0) {
    OKU_LOG(10, kModule, 13, "Can't open a socket");
  } else {
    int size = kRcvBufSize;
    // The result is not checked: if the larger buffer is refused, the ping goes on with the size
    // the socket has.
    setsockopt(sockfd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // Process 70000 pings with identifier 4464.
    const int ident = static_cast<int>(getpid() & 0xFFFF);
    if (!send_ping(hostname, sockfd, &to, ident, kDataLen)) {
      OKU_LOG(10, kModule, 14, "Can't send an icmp packet");
    } else if (recv_ping(sockfd, ident)) {
      OKU_LOG(60, kModule, 15, "Host %s is alive", host);
      result = -1;
    } else {
      nl_line = 380;
      OKU_LOG(60, kModule, 16, "Host %s is unreachable", host);
      result = 0;
    }
  }
  // Shared by all outcomes once the address is known; a negative descriptor means no socket was
  // opened.
  if (sockfd >= 0) close(sockfd);
  if (result == -2) OKU_LOG(60, kModule, 19, "Can't know if we can reach host %s", host);
  return result;
}
