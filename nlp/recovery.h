// Connection recovery: with packet numbering (option 2), every packet written is kept
// in the connection's retry stack; after a socket error the opening side reconnects
// to the peer's recovery port, both tell each other the last packet they received
// whole, and each resends what the other lacks, which the readers then take from the
// read stack before the socket. Also the reusable buffer pool of request payloads.
#pragma once
#include <csignal>
#include <cstdint>

struct pconn;
struct nlp_pkt;
struct read_pkt;

// Name of the peer of the connection under recovery ("<Unknown>" until one starts).
extern char global_connhost[1024];
// Outcome of the current attempt: 1 no new connection or a fatal condition, 2
// connected but the exchange failed, 3 the peer asked to close.
extern int reco_status;
// Set to -1 by the recovery alarm; tested after every failed recovery read or write.
extern volatile std::sig_atomic_t reco_timedout;
// Counters of the buffer pool: blocks allocated, blocks released to make room for a
// larger one.
extern int alloc_count;
extern int free_count;

// Repairs the connection after a socket error: -1 repaired (the call goes on with
// the new socket; the read stack may hold packets to read first), -2 the peer asked
// to close (an NR_CLOSE waits in the read stack), 0 not repaired (also without
// option 2; the sockets are then closed and the buffers freed). The alarm and the
// SIGALRM action in force before are put back on every way out.
int nlp_recover(pconn *conn);
// One attempt of the opening side: 0 done, else the status 1 or 2.
int caller_reset(pconn *conn);
// One attempt of the accepting side: 0 done, 3 close request, else the status 1 or
// 2. Only a connection from the original peer host is taken on the recovery port;
// others are closed and the wait goes on.
int server_reset(pconn *conn);
// Resends the packets after the peer's last number, each answered by NR_ACK, then
// NR_WRITEDONE; packets the peer has are dropped from the retry stack. -1 done, 0
// failure (status 1 when the packet sought is no longer kept).
int write_not_sent(pconn *conn, int last_rcvnum);
// Receives the resent packets at the end of the read stack until NR_WRITEDONE,
// answering each with NR_ACK; the packets an earlier exchange left there, not yet
// read, stay before them (the number told to the peer was the last of those). -1
// done, 0 failure.
int read_not_received(pconn *conn);

// Recovery control packets and bytes, straight on a socket, outside the numbering.
// All answer -1 done, 0 failure.
int reco_write_hdr(int sockfd, int code, int param, int pktnum);
// Code, parameter and (when len is given) the length, 0 for a code below 64.
int reco_read_hdr(int sockfd, std::uint16_t *code, std::uint16_t *param, int *len);
int reco_write_data(int sockfd, const void *buf, int len);
// Reads exactly *len bytes; *len becomes the count read.
int reco_read_data(int sockfd, void *buf, int *len);

// Arms the recovery alarm with the connection's recover time-out / disarms it
// (SIGALRM is ignored afterwards).
void start_reco_alarm(pconn *conn);
void end_reco_alarm();

// Appends a packet about to be written to the retry stack, which owns it from then
// on, dropping the oldest packets beyond nlp_retry_size.
void add_retry_pkt(pconn *conn, nlp_pkt *pkt);
// Finishes every packet of a retry stack.
void free_retry_stack(nlp_pkt *head);
// Appends an NR_CLOSE record to the read stack.
void add_nrclose_pkt(pconn *conn);
// Frees every record of a read stack and its payload.
void free_read_stack(read_pkt *head);

// Opens the connection's recovery socket (listening, backlog 1) on a port of the
// listen range (NLP_FIRST_RECOVER_PORT asked first) and records it; port 0 and
// socket -1 on failure.
void mk_next_portnum(pconn *conn);

// Reusable buffer pool: a block of at least size bytes, or null; rxmfree marks a
// block free for reuse (-1, or 0 for a block the pool did not give); rxmfree_all
// frees the whole pool and clears the counters.
void *rxmalloc(unsigned size);
int rxmfree(void *block);
void rxmfree_all();

// ---- What the packet layer and the connection object call ----

inline int reco_recover(pconn *conn) { return nlp_recover(conn); }
// True when the retry stack took the packet (the writer must then not finish it).
inline bool reco_keep(pconn *conn, nlp_pkt *pkt) {
  add_retry_pkt(conn, pkt);
  return true;
}
inline void reco_free_retry(nlp_pkt *head) { free_retry_stack(head); }
inline void reco_free_read(read_pkt *head) { free_read_stack(head); }
inline int reco_send_hdr(int sockfd, int code, int param, int pktnum) {
  return reco_write_hdr(sockfd, code, param, pktnum);
}
// True when fn is the buffer pool's release function.
inline bool reco_is_pool_release(int (*fn)(void *)) { return fn == rxmfree; }
