// Connection recovery as the packet layer and the connection object see it: the
// entry points they call after a socket error on a numbered connection, for the
// retry and read stacks, and for the reusable buffer pool.
//
// The recovery module defines these functions. Until it is part of the library they
// are weak references, and the reco_* wrappers below answer as the recovery would
// for a connection it cannot repair: not repaired, nothing kept for resending, no
// pool block. When the module lands, drop the weak attributes and let each wrapper
// call its function directly.
#pragma once

struct pconn;
struct nlp_pkt;
struct read_pkt;

// -1 repaired (the packet being written was resent), -2 the peer asked to close, 0
// not repaired (also when option 2 is off).
__attribute__((weak)) int nlp_recover(pconn *conn);
// Appends a packet about to be written to the retry stack, dropping the oldest
// packets beyond nlp_retry_size; the stack owns it from then on.
__attribute__((weak)) void add_retry_pkt(pconn *conn, nlp_pkt *pkt);
// Finishes every packet of a retry stack / frees every record of a read stack.
__attribute__((weak)) void free_retry_stack(nlp_pkt *head);
__attribute__((weak)) void free_read_stack(read_pkt *head);
// Writes one header of length 0 straight on a socket, outside the numbering.
// -1 done, 0 failure.
__attribute__((weak)) int reco_write_hdr(int sockfd, int code, int param, int pktnum);
// Marks a block of the reusable buffer pool free.
__attribute__((weak)) int rxmfree(void *block);

// ---- What the packet layer calls ----

inline int reco_recover(pconn *conn) { return nlp_recover ? nlp_recover(conn) : 0; }
// True when the retry stack took the packet (it must then not be finished by the writer).
inline bool reco_keep(pconn *conn, nlp_pkt *pkt) {
  if (!add_retry_pkt) return false;
  add_retry_pkt(conn, pkt);
  return true;
}
inline void reco_free_retry(nlp_pkt *head) {
  if (free_retry_stack) free_retry_stack(head);
}
inline void reco_free_read(read_pkt *head) {
  if (free_read_stack) free_read_stack(head);
}
inline int reco_send_hdr(int sockfd, int code, int param, int pktnum) {
  return reco_write_hdr ? reco_write_hdr(sockfd, code, param, pktnum) : 0;
}
// True when fn is the buffer pool's release function.
inline bool reco_is_pool_release(int (*fn)(void *)) { return rxmfree && fn == rxmfree; }
