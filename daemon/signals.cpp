// The daemon's signal pipe and how caught signals are applied.
#include "daemon/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "daemon/mainloop.h"
#include "nlp/connection.h"
#include "runtime/log.h"
#include "runtime/platform.h"

static constexpr int SIGNAL_MODULE = 4401;

int sighup = 0;
int firstsig = -1;

static int signal_pipe[2] = {-1, -1};

int okumend_signals_init() {
  // Non-blocking, so the handler cannot hang on a full pipe and the draining loop ends at an empty
  // one. A second call keeps the existing pipe and only installs the handlers again.
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signal_pipe[0] = signal_pipe[1] = -1;
    return 0;
  }
  for (int sig : {SIGPIPE, SIGUSR1, SIGINT, SIGTERM, SIGSEGV}) pfn_signal(sig, okumend_catch);
  return -1;
}

int okumend_signal_fd() { return signal_pipe[0]; }

void okumend_catch(int sig) {
  if (sig == SIGSEGV) _exit(2);
  // write may change errno, and the interrupted code may be just about to test it.
  int saved = errno;
  exitsig = -1;
  unsigned char byte = static_cast<unsigned char>(sig);
  if (signal_pipe[1] >= 0) {
    ssize_t n = write(signal_pipe[1], &byte, 1);
    (void)n;
  }
  errno = saved;
}

void okumend_handle_signals() {
  if (signal_pipe[0] < 0) return;
  unsigned char byte;
  while (read(signal_pipe[0], &byte, 1) == 1) {
    int sig = byte;
    OKU_LOG(30, SIGNAL_MODULE, 250, "Caught by signal %d ! ", sig);
    if (sig == SIGUSR1) sighup = -1;
    exitsig = -1;
    if (sig == SIGTERM) doexit(2);
    // The first signal, unless it is SIGTERM, only leaves exitsig set. A second one, even if read
    // in the same drain, goes on to doexit.
    if (firstsig == -1) {
      firstsig = 0;
      continue;
    }
    doexit(2);
  }
  // The read that ended the loop on the empty pipe left EAGAIN behind.
  errno = 0;
}

void okumend_pause(int ms) {
  if (signal_pipe[0] < 0) {
    if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd p{signal_pipe[0], POLLIN, 0};
  if (poll(&p, 1, ms) > 0) okumend_handle_signals();
}
