// The pipe modes of okuc end to end: "-w" and "-r" on one pipe, a failed copy and
// its exit status, and an object streamed into a backup and out of a restore
// through the client library while the stand-in backup server's jobs run okuc in
// pipe mode from the product's "bin".
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "testsupport/objstream_fixture.h"
#include "testsupport/run_program.h"

namespace {

using standintest::path_exists;
using standintest::random_bytes;

// The test body as one user wholly, real user included, for the life of the object:
// the job's okuc takes the real user id recorded in its command line, and only that
// user's pipe is opened.
class WhollyNobody {
 public:
  WhollyNobody() {
    const passwd *pw = getpwnam("nobody");
    if (getuid() == 0 && geteuid() != 0 && pw && geteuid() == pw->pw_uid)
      active_ = setresuid(pw->pw_uid, pw->pw_uid, static_cast<uid_t>(-1)) == 0;
  }
  ~WhollyNobody() {
    if (active_) (void)!setresuid(0, static_cast<uid_t>(-1), static_cast<uid_t>(-1));
  }
  WhollyNobody(const WhollyNobody &) = delete;
  WhollyNobody &operator=(const WhollyNobody &) = delete;

 private:
  bool active_ = false;
};

class PipeModes : public standintest::ObjectStandin {
 protected:
  std::string pref, dir;
  void SetUp() override {
    ObjectStandin::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    pref = tree.write("okuc/okuc.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                             std::to_string(port) + "\"\n",
                      0644);
    // The stand-in runs only programs whose real path lies under "bin".
    tree.write("bin/okuc", std::string("#!/bin/sh\nexec ") + OKUC_BIN + " \"$@\"\n", 0755);
    param.pref_file = pref.c_str();
    dir = tree.path("tmp/data");
    mkdir(dir.c_str(), 0777);
    chmod(dir.c_str(), 0777);
  }

  // okuc -w and okuc -r on the pipe at once, as "nobody" when the tests run as the
  // super-user: the input file copied into the output file; "<-w status> <-r status>".
  std::string both_ends(const std::string &in, const std::string &out, const std::string &reader_redirect = "") {
    const std::string script = "\"$0\" -pref \"$1\" -w \"$2\" < \"$3\" & w=$!; \"$0\" -pref \"$1\" -r \"$2\" " +
                               (reader_redirect.empty() ? std::string("> \"$4\"") : reader_redirect) +
                               "; r=$?; wait $w; echo \"$? $r\"";
    standintest::AsRoot root;
    const daemontest::Outcome o = daemontest::run({"/bin/sh", "-c", script, OKUC_BIN, pref, fifo(), in, out}, true, 120);
    return o.out;
  }
  // A file of the data directory, readable by every user; its path.
  std::string data_file(const std::string &name, const std::string &data) {
    standintest::AsRoot root;
    return tree.write("tmp/data/" + name, data, 0666);
  }
};

TEST_F(PipeModes, WriterAndReaderOnOnePipeMoveTheBytesUnchanged) {
  const size_t sizes[] = {0, 4095, 4096, 4097, 3 * 1024 * 1024 + 5};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string data = random_bytes(size, static_cast<unsigned>(size) + 7);
    const std::string in = data_file("in", data), out = dir + "/out";
    {
      // The pipe is the caller's own: the pipe modes never make it.
      WhollyNobody as_caller;
      ASSERT_EQ(mkfifo(fifo().c_str(), 0600), 0);
    }
    EXPECT_EQ(both_ends(in, out), "0 0\n");
    EXPECT_TRUE(testsupport::read_file(out) == data);
    EXPECT_FALSE(path_exists(fifo()));
    EXPECT_FALSE(path_exists(fifo() + ".rdy"));
  }
}

TEST_F(PipeModes, AFailedCopyEndsWithStatus22) {
  const std::string in = data_file("in", random_bytes(1024 * 1024, 3));
  {
    WhollyNobody as_caller;
    ASSERT_EQ(mkfifo(fifo().c_str(), 0600), 0);
  }
  // The reader's standard output is closed; the writer then loses its reader.
  EXPECT_EQ(both_ends(in, "", ">&-"), "22 22\n");
  EXPECT_FALSE(path_exists(fifo()));
  EXPECT_FALSE(path_exists(fifo() + ".rdy"));
}

TEST_F(PipeModes, EachFailingStageEndsWithItsOwnStatus) {
  std::string bad_login;
  {
    standintest::AsRoot root;
    bad_login = tree.write("okuc/bad.param", "LOGIN=\"admin\"\nPASSWORD=\"wrong\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                                 std::to_string(port) + "\"\n",
                           0644);
  }
  const std::string planted = data_file("planted", "not a pipe");
  struct Row {
    const char *what;
    std::vector<std::string> words;
    int status;
  };
  const Row rows[] = {
      // The scan reads "+r" as "-r", but the pipe is named after the exact word only.
      {"no exact word", {"-pref", pref, "+r", fifo()}, 16},
      {"bad login", {"-pref", bad_login, "-r", fifo()}, 18},
      {"no pipe", {"-pref", pref, "-r", fifo()}, 22},
      {"a file that is no pipe", {"-pref", pref, "-w", planted}, 22},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> args = {OKUC_BIN};
    args.insert(args.end(), r.words.begin(), r.words.end());
    standintest::AsRoot root;
    const daemontest::Outcome o = daemontest::run(args, true, 30);
    EXPECT_EQ(o.status, r.status);
    EXPECT_EQ(o.out, "");
    const std::string hint = "okuc error: Add '-moreinfo' option to get more information\n";
    EXPECT_TRUE(o.err.size() >= hint.size() && o.err.compare(o.err.size() - hint.size(), hint.size(), hint) == 0)
        << o.err;
  }
  EXPECT_EQ(testsupport::read_file(planted), "not a pipe");
  EXPECT_FALSE(path_exists(fifo() + ".rdy"));
}

// The library's ends in the test body, the jobs' ends okuc in pipe mode.
using ObjectThroughPipes = PipeModes;

TEST_F(ObjectThroughPipes, ABackedUpObjectIsRestoredByteIdentical) {
  const std::string data = random_bytes(3 * 1024 * 1024, 11);
  WhollyNobody as_caller;
  connect();
  std::uint32_t id = 0, port = 0, skid = 0;
  ASSERT_NE(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u) << okuc_errmsg(okuc_last_error(h));
  EXPECT_EQ(okuc_write_obj(h, data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  EXPECT_EQ(okuc_end_bkp_obj(h, skid), -1);
  EXPECT_EQ(okuc_kill_bkp_obj(h, id, port), -1);
  EXPECT_EQ(savepacks(), 1);
  EXPECT_EQ(okuc_get_bksid_with_tag(h, "mlc", path.c_str() + 1), id);

  // The restore job asks for a tape first; the start answers with the drive given.
  seed("jobscript", standintest::item({{"STEP", "ask"}, {"QUESTION", "231"}}) +
                        standintest::item({{"STEP", "running"}}));
  connect();
  std::uint32_t rst = 0;
  ASSERT_NE(okuc_start_rst_obj(h, "mlc", path.c_str(), &rst, &port, 1), 0u) << okuc_errmsg(okuc_last_error(h));
  int answers = 0;
  for (const std::string &l : request_lines())
    answers += l.rfind("OKUTRANS OKUBKP_ANSWER ", 0) == 0 && l.find(" I:231 T:\"1\" -> 0") != std::string::npos;
  EXPECT_EQ(answers, 1) << requests();
  std::string got;
  std::vector<char> piece(100000);
  int n;
  while ((n = okuc_read_obj(h, piece.data(), static_cast<int>(piece.size()))) > 0) {
    got.append(piece.data(), static_cast<size_t>(n));
    if (n < static_cast<int>(piece.size())) break;
  }
  EXPECT_GE(n, 0);
  EXPECT_EQ(okuc_end_rst_obj(h, rst, port), -1);
  EXPECT_TRUE(got == data) << got.size();
  EXPECT_FALSE(path_exists(fifo()));
  EXPECT_FALSE(path_exists(fifo() + ".rdy"));
  EXPECT_EQ(savepacks(), 1);
}

TEST_F(ObjectThroughPipes, AFailedPipeEndIsSeenByTheJob) {
  {
    // The job's okuc with its standard output closed.
    standintest::AsRoot root;
    unlink(tree.path("bin/okuc").c_str());
    tree.write("bin/okuc", std::string("#!/bin/sh\nexec ") + OKUC_BIN + " \"$@\" >&-\n", 0755);
  }
  param.keep_alive = 1;
  const std::string data = random_bytes(1024 * 1024, 5);
  WhollyNobody as_caller;
  connect();
  std::uint32_t id = 0, port = 0, skid = 0;
  ASSERT_NE(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u) << okuc_errmsg(okuc_last_error(h));
  EXPECT_EQ(okuc_write_obj(h, data.data(), static_cast<int>(data.size())), -1);
  EXPECT_EQ(okuc_end_bkp_obj(h, skid), -1);
  // The job is kept alive: its messages tell what became of the object.
  const std::string fullname = std::string(localhost) + "mlc" + path;
  std::string all;
  EXPECT_TRUE(daemontest::wait_until([&] {
    plist *drives = nullptr, *messages = nullptr;
    if (!okuc_get_stat(h, &drives, &messages, id, port, 0)) return false;
    all.clear();
    for (plist_elem *m = messages->elems; m; m = m->next) all += std::string(*xgetprop(m, "DSP_MSG")) + "\n";
    freelist(drives);
    freelist(messages);
    return all.find("Object " + fullname + " not saved") != std::string::npos;
  }, 30)) << all;
  EXPECT_EQ(okuc_kill_bkp_obj(h, id, port), -1);
  EXPECT_EQ(okuc_get_bksid_with_tag(h, "mlc", path.c_str() + 1), 0u);
  EXPECT_FALSE(path_exists(fifo()));
  EXPECT_EQ(savepacks(), 1);
}

}  // namespace
