// Child processes and pipes: commands on pipes with the private environment, a
// command's output read line by line for an object under the wait loop, its end and
// its cancelling, and the waits for children.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gproc.h"
#include "guikit/gstartup.h"
#include "guikit/tests/gui_world.h"
#include "runtime/platform.h"
#include "testsupport/test_hooks.h"
#include "testsupport/private_env.h"
#include "testsupport/process_table.h"

namespace {
using V = std::vector<std::string>;

// The children of this process that still exist, zombies included, but the server.
std::vector<pid_t> children_but(pid_t server) {
  std::vector<pid_t> out = testsupport::children_of(getpid());
  std::erase(out, server);
  return out;
}

// Everything read from a descriptor until its end; the descriptor is closed.
std::string read_all(int fd) {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The lines an object took from its command, "DONE" for its GM_PROC_DONE.
std::vector<std::string> taken;
proc_record record;

// The object's procedure as a caller writes it: on GM_INPUT read and take every
// whole line; GM_PROC_DONE ends it.
int reader_proc(gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t l) {
  if (n == GM_INPUT) {
    EXPECT_EQ(reinterpret_cast<proc_record *>(l), &record);
    proc_read_desc(&record);
    char line[1024];
    while (proc_get_line(&record, line, sizeof line)) taken.push_back(line);
    return -1;
  }
  if (n == GM_PROC_DONE) {
    EXPECT_EQ(reinterpret_cast<proc_record *>(l), &record);
    taken.push_back("DONE");
    return -1;
  }
  return 0;
}

class Proc : public guitest::World {
 protected:
  gui_object *reader = nullptr;
  testsupport::PrivateEnv env{{"PATH=/usr/bin:/bin", "OKU_ONLY_HERE=private value"}};

  void SetUp() override {
    World::SetUp();
    pfn_signal(SIGCHLD, sig_cld);  // reaps every ended child
    reader = alloc_xobject(GUI_SLEEP, "reader", sizeof(gui_object));
    ASSERT_NE(reader, nullptr);
    reader->class_proc = reader_proc;
    taken.clear();
    std::memset(&record, 0, sizeof record);
  }
  void TearDown() override {
    if (record.pid) {
      kill(record.pid, SIGKILL);
      waitpid(record.pid, nullptr, 0);
    }
    pfn_signal(SIGCHLD, SIG_DFL);
    World::TearDown();
  }
  bool done() {
    return run_until([] { return !taken.empty() && taken.back() == "DONE"; });
  }
};

TEST_F(Proc, TheLastLineWithoutLineFeedArrivesAfterTheOutputEndedThenTheEnd) {
  ASSERT_EQ(i_start_process("printf 'a\\nb'", reader, &record), -1);
  EXPECT_GT(record.pid, 0);
  EXPECT_EQ(record.obj, reader);
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, (V{"a", "b", "DONE"}));
  EXPECT_EQ(record.pid, 0);
  EXPECT_EQ(record.out.state, PROC_FILE_ENDED);
  // Taken once: afterwards nothing is left.
  char line[16] = "x";
  EXPECT_EQ(proc_get_line(&record, line, sizeof line), 0);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(children_but(server_.pid()), std::vector<pid_t>{});
}

TEST_F(Proc, AFullBufferWithoutLineFeedIsALineAndTheCommandGoesOn) {
  ASSERT_EQ(i_start_process("head -c 600 /dev/zero | tr '\\0' x; echo; echo end", reader, &record), -1);
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, (V{std::string(512, 'x'), std::string(88, 'x'), "end", "DONE"}));
}

TEST_F(Proc, ALineIsCutAtTheCallersSize) {
  // The whole output read first, then taken through a small line.
  reader->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
    if (n == GM_INPUT) proc_read_desc(&record);
    if (n == GM_PROC_DONE) taken.push_back("DONE");
    return -1;
  };
  ASSERT_EQ(i_start_process("echo abcdefghij; echo k", reader, &record), -1);
  ASSERT_TRUE(done());
  char line[5];
  V lines;
  while (proc_get_line(&record, line, sizeof line)) lines.push_back(line);
  EXPECT_EQ(lines, (V{"abcd", "efgh", "ij", "k"}));
}

TEST_F(Proc, TheCommandSeesThePrivateEnvironment) {
  ASSERT_EQ(getenv("OKU_ONLY_HERE"), nullptr);
  ASSERT_EQ(i_start_process("echo \"$OKU_ONLY_HERE\"", reader, &record), -1);
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, (V{"private value", "DONE"}));
}

TEST_F(Proc, CancellingAnIdleRecordPostsNothing) {
  EXPECT_EQ(proc_cancel(&record), 0);
  EXPECT_EQ(proc_cancel(nullptr), 0);
  run_until([] { return false; }, 3, std::chrono::milliseconds(50));
  EXPECT_EQ(taken, V{});
}

TEST_F(Proc, ASecondStartOnARunningRecordFailsAndTheFirstRunsOn) {
  ASSERT_EQ(i_start_process("read x; echo got$x", reader, &record), -1);
  const pid_t first = record.pid;
  const int in = record.in.fd;
  EXPECT_EQ(i_start_process("echo second", reader, &record), 0);
  EXPECT_EQ(record.pid, first);
  EXPECT_EQ(record.in.fd, in);
  EXPECT_NE(logged().find("Bad end: Perhaps another process is already running"), std::string::npos) << logged();
  ASSERT_EQ(write(record.in.fd, "1\n", 2), 2);
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, (V{"got1", "DONE"}));
}

TEST_F(Proc, CancellingARunningCommandEndsItAndLeavesNoProcessNorZombie) {
  ASSERT_EQ(i_start_process("exec sleep 100", reader, &record), -1);
  const pid_t pid = record.pid;
  EXPECT_EQ(proc_cancel(&record), -1);
  EXPECT_EQ(record.pid, 0);
  EXPECT_EQ(record.out.fd, -1);
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(children_but(server_.pid()), std::vector<pid_t>{});
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, V{"DONE"});
  // Its output is no longer watched.
  for (gui_input *w = input_queue; w; w = w->next) EXPECT_NE(w->obj, reader);
}

TEST_F(Proc, StartingForAnUnknownNameFails) {
  EXPECT_EQ(start_process("echo x", "nobody_here", &record), 0);
  EXPECT_EQ(record.pid, 0);
  ASSERT_EQ(start_process("echo named", "reader", &record), -1);
  ASSERT_TRUE(done());
  EXPECT_EQ(taken, (V{"named", "DONE"}));
}

// Without X: the pipes and the waits.

struct Merge {
  bool error_end;
  const char *out, *err;
};
TEST(ProcPipe, TheErrorGoesIntoTheOutputWhenNoErrorEndIsAsked) {
  for (const Merge &m : {Merge{false, "a\nb\n", ""}, Merge{true, "a\n", "b\n"}}) {
    int in = -1, out = -1, err = -1;
    const pid_t pid = proc_pipe_open("echo a; echo b >&2", &in, &out, m.error_end ? &err : nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_GT(in, 0);
    EXPECT_EQ(proc_pipe_close(in), 0);
    EXPECT_EQ(read_all(out), m.out);
    if (m.error_end) {
      EXPECT_EQ(read_all(err), m.err);
    }
    int status = -1;
    EXPECT_EQ(proc_pipe_wait(&status), pid);
    EXPECT_EQ(status, 0);
  }
}

// Without room for the three pipes nothing starts: the operator is told under
// FORK_ERR, and a start for an object under CANT_EXEC with the command. Run in a
// child of its own (the descriptor limit): 0 when all went as it should.
[[noreturn]] void start_without_pipes() {
  if (init_object_manager() != -1) _exit(2);
  gui_object *obj = alloc_xobject(GUI_SLEEP, "reader", sizeof(gui_object));
  const int lowest = dup(0);
  close(lowest);
  // Room for two descriptors: the first pipe, not the second.
  struct rlimit rl;
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = static_cast<rlim_t>(lowest + 2);
  setrlimit(RLIMIT_NOFILE, &rl);
  testhooks::clear();
  int in = -1, out = -1;
  const bool none = proc_pipe_open("echo x", &in, &out, nullptr) == 0 && in == 0 && out == 0;
  FILE *stream = reinterpret_cast<FILE *>(1);
  const bool no_stream = extpopen("echo x", &stream, nullptr, nullptr) == 0 && !stream;
  proc_record rec{};
  const bool refused = i_start_process("echo x", obj, &rec) == 0 && rec.pid == 0;
  std::vector<std::string> got;
  for (const auto &r : testhooks::reports()) got.push_back(r.key + ":" + r.text);
  const std::vector<std::string> want{"FORK_ERR:Can't create pipe", "FORK_ERR:Can't create pipe",
                                      "FORK_ERR:Can't create pipe", "CANT_EXEC:Can't execute command `echo x'"};
  const bool no_leak = dup(0) == lowest;
  for (const std::string &g : got) std::fprintf(stderr, "%s\n", g.c_str());
  _exit(none && no_stream && refused && got == want && no_leak ? 0 : 1);
}
TEST(ProcPipe, NoPipeIsReportedAndNothingStarts) {
  EXPECT_EXIT(start_without_pipes(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcPipe, ExtpopenStreamsCarryARoundTripThroughCat) {
  FILE *in = nullptr, *out = nullptr, *err = nullptr;
  const pid_t pid = extpopen("cat; echo done >&2", &in, &out, &err);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(in && out && err);
  std::fputs("round trip\n", in);
  std::fclose(in);
  char line[64] = "";
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "round trip\n");
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "done\n");
  std::fclose(out);
  std::fclose(err);
  int status = -1;
  EXPECT_EQ(proc_pipe_wait(&status), pid);
  EXPECT_EQ(status, 0);
}

TEST(ProcPipe, WaitGivesTheExitCodeMinusTwoForASignalAndMinusOneWithoutChild) {
  int out = 0;
  pid_t pid = proc_pipe_open("exit 3", nullptr, &out, nullptr);
  ASSERT_GT(pid, 0);
  int status = 0;
  EXPECT_EQ(proc_pipe_wait(&status), pid);
  EXPECT_EQ(status, 3);
  close(out);
  // Stopped first, then killed: the stop is waited through.
  pid = proc_pipe_open("kill -STOP $$; exit 0", nullptr, nullptr, nullptr);
  ASSERT_GT(pid, 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT), 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(proc_pipe_wait(&status), pid);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(proc_pipe_wait(&status), -1);
}
}  // namespace
