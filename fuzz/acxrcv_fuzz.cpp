// label: acx
// Feeds acx_rcv a byte stream from the other end of a socket pair, written in chunks
// of sizes drawn from the input, so that packets split at any point. The receiver
// takes vector after vector until the stream ends: whatever arrives must either make
// a vector (released again) or fail cleanly, never read or allocate beyond what the
// peer sent.
// Input: byte 0 flags (bit 0: resumable mode, bit 1: a small caller's binary buffer),
// byte 1 seeds the chunk sizes, the rest is the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "acx/argvec.h"
#include "acx/session.h"
#include "nlp/connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  unsigned seed = data[1];
  data += 2;
  size -= 2;

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  std::thread writer([&] {
    size_t pos = 0;
    while (pos < size) {
      seed = seed * 1103515245u + 12345u;
      size_t n = 1 + (seed >> 16) % 700;
      if (n > size - pos) n = size - pos;
      ssize_t w = write(sv[1], data + pos, n);
      if (w <= 0) break;
      pos += static_cast<size_t>(w);
    }
    shutdown(sv[1], SHUT_WR);
  });

  pconn *conn = alloc_pconn();
  conn->sockfd = sv[0];
  conn->flags |= PCONN_NOCLOSE;
  pacx *acx = acx_alloc(conn);
  init_pacx(acx, conn);
  acx->status = ACX_SESSION_OPEN;
  char binbuf[100];
  if (flags & 2) acx_set_binary_buf(acx, binbuf, sizeof binbuf);
  const int blocking = (flags & 1) ? ACX_BREAK : 1;

  // Each call consumes at least one header; the stream ends with a read failure.
  for (int calls = 0; calls < 100000; ++calls) {
    int argc;
    void **values;
    int *types;
    int last;
    int r = acx_rcv(acx, &argc, &values, &types, &last, blocking);
    if (r == -1 && values) dts_free(argc, values, types, 1);
    if (r == 0 && (acx_errno == ACX_READ || acx_errno == ACX_PEERCLOSED)) break;
  }

  acx_close(acx);  // closes sv[0]
  writer.join();
  close(sv[1]);
  return 0;
}
