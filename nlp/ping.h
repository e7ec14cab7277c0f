// Reachability test of a host: one ICMP echo request over a raw socket and the wait
// for its reply. Only the super-user can open the raw socket; other processes ask
// their local daemon to ping for them (is_alive).
#pragma once
#include <netinet/in.h>

// Opens the raw socket of the given protocol for nlp_ping. The default makes an
// AF_INET raw socket; tests point it elsewhere to run without the super-user.
// Returns the descriptor or -1 (errno set).
extern int (*pfn_rawsocket)(int protocol);

// Pings the host (a dotted address or a name) once. Returns -1 when the host
// answered, 0 when it is unreachable (no reply in NLP_PING_TIMEOUT seconds, or a
// destination-unreachable message), -2 when the test could not be made (unknown
// host, no "icmp" protocol, no raw socket, failed send). The socket is closed.
int nlp_ping(const char *host);

// Builds the echo request (the next sequence number, `ident` as identifier,
// datalen + 28 bytes) and sends it to `to` in one datagram on sockfd. hostname
// only names the host in the log. Returns -1 when the whole request went out, else 0.
int send_ping(const char *hostname, int sockfd, const struct sockaddr_in *to, int ident,
              int datalen);

// Waits on sockfd for the echo reply carrying `ident`, each receive bounded by
// NLP_PING_TIMEOUT seconds; short packets, foreign identifiers and other ICMP types
// are skipped. Returns -1 on the reply, 0 on a destination-unreachable message, a
// time-out or a failing socket.
int recv_ping(int sockfd, int ident);

// The 16-bit Internet checksum of the bytes, taken as big-endian 16-bit words (an
// odd last byte is the high byte of a last word); returned as a number to be
// stored in network order.
unsigned short in_cksum(const unsigned char *bytes, int nbytes);
