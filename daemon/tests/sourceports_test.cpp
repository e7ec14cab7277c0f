// Short-lived clients in great number through the daemon: each one a process of its
// own that starts its port ranges afresh, as every caller program does, so that
// the source ports left in TIME_WAIT by the last minute's connections are met again.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "testsupport/daemon_fixture.h"
#include "nlp/ports.h"

namespace {
using namespace daemontest;

class SourcePorts : public Daemon {};

// Exit statuses of one client.
constexpr int kAnswered = 0, kNoAnswer = 1, kNoRecoveryOffer = 2;

// One client: a new process's ranges, a session with the test service through the
// daemon, one transaction.
[[noreturn]] void one_client() {
  init_rangeport();
  Reply r = call("TESTSVC", "ECHO", {"x"});
  _exit(!r.ok ? kNoAnswer : r.recovery_port == 0 ? kNoRecoveryOffer : kAnswered);
}

TEST_F(SourcePorts, ShortClientsThriceTheReservedPortsAreAllAnsweredWithARecoveryOffer) {
  start();
  // The super-user's clients come from the 512 reserved ports, the others' from the
  // ordinary range: either way the ranges start afresh in every client and meet the
  // ports that the clients before it left in TIME_WAIT.
  constexpr int kClients = 1500, kInFlight = 8;
  // How fast the clients are served is no matter of this test (the rate is measured by
  // the fork benchmark), and a machine busy with other tests serves them slowly: the run
  // is given up only when no client at all has ended for this long, which is a hang.
  constexpr auto kNoProgress = std::chrono::minutes(3);
  auto last_progress = std::chrono::steady_clock::now();
  std::map<int, int> outcomes;  // exit status -> clients
  std::set<pid_t> clients;
  int started = 0;
  while ((started < kClients || !clients.empty()) &&
         std::chrono::steady_clock::now() - last_progress < kNoProgress) {
    if (started < kClients && clients.size() < kInFlight) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) one_client();
      clients.insert(pid);
      ++started;
      continue;
    }
    int status = 0;
    pid_t done = waitpid(-1, &status, 0);
    if (done <= 0) break;
    if (clients.erase(done) == 0) continue;  // the daemon, ended early
    last_progress = std::chrono::steady_clock::now();
    ++outcomes[WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)];
  }
  for (pid_t pid : clients) wait_exit(pid, 30);
  EXPECT_EQ(outcomes[kAnswered], kClients) << "not answered: " << outcomes[kNoAnswer]
                                           << ", without recovery offer: " << outcomes[kNoRecoveryOffer]
                                           << ", started: " << started;
}

}  // namespace
