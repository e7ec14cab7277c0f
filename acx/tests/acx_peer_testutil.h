// Playing the peer of a session in tests: string packets written out byte for byte,
// and a listening socket of 127.0.0.1 on a free port for tests with two processes.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nlp/tests/sockets_testutil.h"
#include "nlp/tests/wire_testutil.h"

namespace acxtest {

// A string packet as a peer writes it: the header (with the packet number given),
// each text with its NUL, then 10 zero bytes.
inline nlptest::Bytes strpkt(int code, int param, std::vector<std::string> texts, int num = 0) {
  nlptest::Bytes payload;
  for (const auto &t : texts) {
    payload.insert(payload.end(), t.begin(), t.end());
    payload.push_back(0);
  }
  payload.resize(payload.size() + 10, 0);
  return nlptest::cat({nlptest::hdr(code, param, num, static_cast<int>(payload.size())), payload});
}

// A socket listening on 127.0.0.1 at a free port; closed at the end.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = nlptest::listener(4, &port);
    if (fd < 0) std::abort();
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  Listener(const Listener &) = delete;
  Listener &operator=(const Listener &) = delete;
};

}  // namespace acxtest
