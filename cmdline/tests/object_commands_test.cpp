// okuc's object commands end to end: bytes from standard input or an "-I" file
// stored as an object by the stand-in's job (which runs okuc in pipe mode from the
// product's "bin") and restored to standard output or an "-O" file; the checks made
// before anything is sent, and a source whose read fails half-way.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cmdline/tests/okuc_fixture.h"
#include "testsupport/objstream_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using standintest::item;
using standintest::path_exists;
using standintest::random_bytes;

const char PL_LIST[] = "OKUTRANS PL_LIST_ALL v2 -> 0";
const char DK_LIST[] = "OKUTRANS DK_LIST_ALL v2 -> 0";
const char DRV_LIST[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";

class ObjectCommands : public okuctest::OkucFamily {
 protected:
  std::string tag, data_dir;

  void SetUp() override {
    OkucFamily::SetUp();
    if (HasFatalFailure()) return;
    inventory = {
        {"tapes", item({{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}})},
        {"pools", item({{"PLID", "2a"}, {"NAME", "daily"}})},
        {"drives", item({{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}})},
        {"drivepacks", item({{"DKID", "1"}, {"NAME", "pack1"}})},
        {"savepacks", item({{"SKID", "1"}, {"NAME", "home"}})},
        {"backups", ""},
        {"jobs", ""},
        {"jobscript", ""},
    };
    reseed();
    // Tests run side by side: the tag, and so the pipe, is this process's own.
    tag = "okucobj" + std::to_string(getpid());
    standintest::AsRoot root;
    // The stand-in runs only programs whose real path lies under "bin".
    tree.write("bin/okuc", std::string("#!/bin/sh\nexec ") + OKUC_BIN + " \"$@\"\n", 0755);
    data_dir = tree.path("tmp/data");
    mkdir(data_dir.c_str(), 0777);
    chmod(data_dir.c_str(), 0777);
  }
  void TearDown() override {
    // What a failed case may leave of this process's pipes (unlink never follows a link).
    for (const std::string &pipe : {fifo(), fifo() + ".b"}) {
      unlink(pipe.c_str());
      unlink((pipe + ".rdy").c_str());
    }
    OkucFamily::TearDown();
  }

  std::string fifo() const { return "/tmp/.okumen." + tag; }

  // A file of the data directory that every user may read and write.
  std::string data_file(const std::string &name, const std::string &data) {
    standintest::AsRoot root;
    return tree.write("tmp/data/" + name, data, 0666);
  }

  // okuc with its standard input and output redirected by the shell (binary data).
  daemontest::Outcome okuc_redirected(const std::vector<std::string> &words, const std::string &redirect) {
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "exec /usr/bin/env -u OKUC_USE_CURSES -u OKUC_USE_NOINFO -u OKUC_USE_MOREINFO "
                                     "NLP_CONNECT_TIMEOUT=3 NLP_FIRST_CONNECT_TIMEOUT=3 \"$0\" -pref \"$@\" " +
                                         redirect,
                                     OKUC_BIN, good};
    args.insert(args.end(), words.begin(), words.end());
    standintest::AsRoot root;
    return daemontest::run(args, true, 120);
  }

  // The option words go before the "-D" group, whose words run to the end.
  std::vector<std::string> start_words(const std::string &t, const std::vector<std::string> &options,
                                       const std::vector<std::string> &more = {}) {
    std::vector<std::string> w = {"-bkpobj", "-start"};
    w.insert(w.end(), options.begin(), options.end());
    w.insert(w.end(), {"-D", "pool=daily", "drivepack=pack1", "tag=" + t});
    w.insert(w.end(), more.begin(), more.end());
    return w;
  }

  // The number of lines of the stand-in's state file holding an element.
  int elements(const std::string &file) {
    const std::string text = tree.read("standin/" + file);
    int n = 0;
    for (size_t pos = 0; (pos = text.find("ITEM", pos)) != std::string::npos; pos += 4) ++n;
    return n;
  }

  // Nothing left of a stream: no pipe, no marker, no temporary savepack.
  void expect_clean() {
    EXPECT_FALSE(path_exists(fifo()));
    EXPECT_FALSE(path_exists(fifo() + ".rdy"));
    EXPECT_EQ(elements("savepacks"), 1) << tree.read("standin/savepacks");
  }

  std::string line_of(const std::string &transaction) {
    for (const std::string &l : request_lines())
      if (l.find(" " + transaction + " ") != std::string::npos) return l;
    return "";
  }
};

TEST_F(ObjectCommands, RoundTripsThroughStandardStreamsAndFiles) {
  const std::string data = random_bytes(3 * 1024 * 1024, 28);
  const std::string in = data_file("in", data);

  // From standard input, the bksid asked for twice.
  auto r = okuc_redirected(start_words(tag, {"-Fbksid", "-Fbksid", "-"}), "< \"" + in + "\"");
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  ASSERT_EQ(r.out.rfind("bksid=", 0), 0u) << r.out;
  const std::string pair = r.out.substr(0, r.out.find('\n') + 1);
  EXPECT_EQ(r.out, pair + pair);
  EXPECT_EQ(r.err, "");
  expect_clean();
  // The defaults of the unit and the policy, and the tree of the object.
  const std::string exec = line_of("OKUBKP_EXEC");
  EXPECT_NE(exec.find("RET_TIME_UNIT=\"MONTH\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("NEW_TAPE=\"1\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("RET_TIME=\"1\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("TAG=\"" + tag + "\""), std::string::npos) << exec;
  EXPECT_EQ(elements("backups"), 1);

  // Restored to standard output: the object's bytes alone.
  seed("requests.log", "");
  r = okuc({"@PREF", "-rstobj", "-start", "-D", "tag=" + tag});
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  EXPECT_TRUE(r.out == data) << r.out.size();
  EXPECT_EQ(r.err, "");
  EXPECT_NE(line_of("OKURST_EXEC").find("mlc/" + tag + "\"]"), std::string::npos) << requests();
  expect_clean();

  // From "-I", then restored into an "-O" file longer than the object, with a drive
  // answering the job's tape question.
  const std::string second = random_bytes(3 * 1024 * 1024 + 17, 29);
  const std::string in2 = data_file("in2", second);
  // The second object's tag: its pipe is removed with the first one's.
  const std::string tag2 = tag + ".b";
  r = okuc_redirected(start_words(tag2, {"-I" + in2}, {"retunit=DAY", "policy=COMPLETE", "retention=12"}), "");
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  EXPECT_EQ(r.out, "");
  const std::string exec2 = line_of("OKUBKP_EXEC");
  EXPECT_NE(exec2.find("RET_TIME_UNIT=\"DAY\""), std::string::npos) << exec2;
  EXPECT_NE(exec2.find("NEW_TAPE=\"0\""), std::string::npos) << exec2;
  EXPECT_NE(exec2.find("RET_TIME=\"12\""), std::string::npos) << exec2;
  EXPECT_FALSE(path_exists("/tmp/.okumen." + tag2));

  const std::string out = data_file("out", std::string(5 * 1024 * 1024, 'x'));
  seed("jobscript", item({{"STEP", "ask"}, {"QUESTION", "231"}}) + item({{"STEP", "running"}}));
  seed("requests.log", "");
  r = okuc({"@PREF", "-rstobj", "-start", "-O" + out, "-D", "tag=" + tag2, "drvname=drive1"});
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(testsupport::read_file(out) == second);
  EXPECT_NE(line_of("OKUBKP_ANSWER").find(" I:231 T:\"1\" -> 0"), std::string::npos) << requests();
  EXPECT_FALSE(path_exists("/tmp/.okumen." + tag2));
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST_F(ObjectCommands, AnEmptyObjectAndANewOutputFile) {
  const std::string in = data_file("empty", "");
  auto r = okuc_redirected(start_words(tag, {"-I" + in}), "");
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  expect_clean();
  const std::string out = data_dir + "/new";
  r = okuc({"@PREF", "-rstobj", "-start", "-O" + out, "-D", "tag=" + tag});
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(0, 200);
  EXPECT_EQ(testsupport::read_file(out), "");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);
  expect_clean();
}

TEST_F(ObjectCommands, ChecksBeforeAnythingIsSent) {
  const std::string in = data_file("in", "abc");
  const std::string missing = data_dir + "/missing";
  const std::string bad_value = "Error: Bad value for <tag>\n" + std::string(HINT);
  const FamilyCase cases[] = {
      {"no input at all", {"@PREF", "-bkpobj", "-start", "-D", "pool=daily"}, nullptr, 21, "", HINT, {}},
      {"a missing input file", {"@PREF", "-bkpobj", "-start", "-I" + missing, "-D", "pool=daily", "drivepack=pack1", "tag=t"},
       nullptr, 22, "", "Error: okuc couldn't find the input file <" + missing + ">\n" + HINT, {PL_LIST, DK_LIST}},
      {"no pool", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "drivepack=pack1", "tag=t"}, nullptr, 22, "",
       "Error: Parameter needed <pool>\n" + std::string(HINT), {PL_LIST, DK_LIST}},
      {"an unknown drive pack", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack2", "tag=t"},
       nullptr, 22, "", "Error: Bad value for <drivepack>\n" + std::string(HINT), {PL_LIST, DK_LIST}},
      {"no tag, after the pool and the drive pack", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1"},
       nullptr, 22, "", "Error: Parameter needed <tag>\n" + std::string(HINT), {PL_LIST, DK_LIST}},
      {"a tag with a slash", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=a/b"},
       nullptr, 22, "", bad_value, {PL_LIST, DK_LIST}},
      {"a tag ..", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=.."}, nullptr, 22,
       "", bad_value, {PL_LIST, DK_LIST}},
      {"a tag with a blank", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=x y"},
       nullptr, 22, "", bad_value, {PL_LIST, DK_LIST}},
      {"an unknown unit", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=t", "retunit=day"},
       nullptr, 22, "", "Error: Bad value for <retunit>\n" + std::string(HINT), {PL_LIST, DK_LIST}},
      {"an unknown policy", {"@PREF", "-bkpobj", "-start", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=t", "policy=ALL"},
       nullptr, 22, "", "Error: Bad value for <policy>\n" + std::string(HINT), {PL_LIST, DK_LIST}},
      {"validate", {"@PREF", "-bkpobj", "-start", "-validate", "-I" + in, "-D", "pool=daily", "drivepack=pack1", "tag=t"},
       nullptr, 0, "", "", {PL_LIST, DK_LIST}},
      {"restore without tag", {"@PREF", "-rstobj", "-start"}, nullptr, 22, "",
       "Error: Parameter needed <tag>\n" + std::string(HINT), {}},
      {"restore of a tag with a slash", {"@PREF", "-rstobj", "-start", "-D", "tag=a/b"}, nullptr, 22, "", bad_value, {}},
      {"restore of a tag ..", {"@PREF", "-rstobj", "-start", "-D", "tag=.."}, nullptr, 22, "", bad_value, {}},
      {"restore of a tag with a blank", {"@PREF", "-rstobj", "-start", "-D", "tag=x y"}, nullptr, 22, "", bad_value, {}},
      {"restore with an unknown drive", {"@PREF", "-rstobj", "-start", "-D", "tag=t", "drvname=drive9"}, nullptr, 22, "",
       "Error: Bad value for <drvname>\n" + std::string(HINT), {DRV_LIST}},
      {"restore with an unlisted drvid", {"@PREF", "-rstobj", "-start", "-D", "tag=t", "drvid=01"}, nullptr, 22, "",
       "Error: Bad value for <drvid>\n" + std::string(HINT), {DRV_LIST}},
      {"restore into a file that cannot be made", {"@PREF", "-rstobj", "-start", "-O" + missing + "/x", "-D", "tag=t"},
       nullptr, 22, "", "Error: okuc couldn't open the output file <" + missing + "/x>\n" + HINT, {}},
      {"restore, validate", {"@PREF", "-rstobj", "-start", "-validate", "-D", "tag=t", "drvid=1"}, nullptr, 0, "", "",
       {DRV_LIST}},
  };
  for (const FamilyCase &c : cases) check(c);
  expect_clean();
  EXPECT_EQ(elements("backups"), 0);
}

TEST_F(ObjectCommands, ARetentionWithoutDigitsIsRefusedByTheStart) {
  const std::string in = data_file("in", "abc");
  auto r = okuc_redirected(start_words(tag, {"-I" + in}, {"retention=abc"}), "");
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, HINT);
  EXPECT_EQ(line_of("OKUBKP_EXEC"), "");
  expect_clean();
}

// The source is a socket whose peer goes away with bytes it never read: once the
// bytes sent before are consumed, the next read fails (ECONNRESET).
TEST_F(ObjectCommands, AReadErrorOfTheSourceAbortsTheBackup) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  // A byte the test's end never reads.
  ASSERT_EQ(write(sv[1], "u", 1), 1);
  auto words = start_words(tag, {"-"});
  std::vector<std::string> args = {"/usr/bin/env", "-u", "OKUC_USE_CURSES", "-u", "OKUC_USE_NOINFO", "-u",
                                   "OKUC_USE_MOREINFO", OKUC_BIN, "-pref", good};
  args.insert(args.end(), words.begin(), words.end());
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  pid_t pid;
  {
    standintest::AsRoot root;
    pid = fork();
    if (pid == 0) {
      dup2(sv[1], 0);
      dup2(err[1], 2);
      if (geteuid() == 0 && !daemontest::become_nobody()) _exit(126);
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ASSERT_GT(pid, 0);
  close(sv[1]);
  close(err[1]);
  // One MB, written as fast as okuc takes it, within a bound.
  const std::string data = random_bytes(1024 * 1024, 60);
  size_t sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  fcntl(sv[0], F_SETFL, O_NONBLOCK);
  while (sent < data.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{sv[0], POLLOUT, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = write(sv[0], data.data() + sent, data.size() - sent);
    if (n > 0) sent += static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN) break;
  }
  EXPECT_EQ(sent, data.size());
  close(sv[0]);
  std::string errtext;
  char buf[4096];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) errtext.append(buf, static_cast<size_t>(n));
  close(err[0]);
  EXPECT_EQ(daemontest::wait_exit(pid, 60), 22);
  EXPECT_EQ(errtext, HINT);
  // The job is aborted before the object is ended, and no backup is kept.
  const auto lines = request_lines();
  size_t abort_at = lines.size(), end_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" OKUBKP_ABORT ") != std::string::npos && abort_at == lines.size()) abort_at = i;
    if (lines[i].find(" SK_REMOVE_TMP ") != std::string::npos && end_at == lines.size()) end_at = i;
  }
  EXPECT_LT(abort_at, end_at) << requests();
  EXPECT_LT(end_at, lines.size()) << requests();
  EXPECT_TRUE(daemontest::wait_until([&] { return elements("jobs") == 0; }, 30)) << tree.read("standin/jobs");
  EXPECT_EQ(elements("backups"), 0) << tree.read("standin/backups");
  expect_clean();
}

}  // namespace
