// The named pipe of object streaming without a server: names, the pieces written
// and read, byte-identical round trips through the marker handshake of two
// processes, removal by either end, and what is found at the pipe's or the marker's
// name in /tmp that is not this user's own.
#include "client/objstream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/wrappers.h"
#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "testsupport/objstream_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"

namespace {

// A base name of its own per test process: tests run side by side in /tmp.
std::string unique_base(const std::string &what) { return "t" + std::to_string(getpid()) + "." + what; }
std::string pipe_of(const std::string &base) { return "/tmp/.okumen." + base; }

using standintest::random_bytes;
using standintest::path_exists;

class ObjStream : public ::testing::Test {
 protected:
  okuc_handle *h = nullptr;
  std::vector<std::string> made;
  void SetUp() override { h = okuc_alloc("127.0.0.1", "admin", "secret", "EN", 0); }
  void TearDown() override {
    if (h) okuc_free(h);
    for (const std::string &p : made) unlink(p.c_str());
  }
  // The pipe and marker names of a base, removed after the test whatever it left.
  std::string names(const std::string &base) {
    made.push_back(pipe_of(base));
    made.push_back(pipe_of(base) + ".rdy");
    return pipe_of(base);
  }
};

TEST_F(ObjStream, NamesOfThePipeTheMarkerAndTheObject) {
  EXPECT_STREQ(okuc_get_file_name("/data/db.dump"), "db.dump");
  EXPECT_STREQ(okuc_get_file_name("db.dump"), "db.dump");
  EXPECT_STREQ(okuc_get_file_name("/data/"), "");
  EXPECT_EQ(okuc_get_file_name(nullptr), nullptr);

  ASSERT_EQ(okuc_set_obj_fifoname(h, "/data/db.dump"), -1);
  EXPECT_STREQ(okuc_get_fifoname(h), "/tmp/.okumen.db.dump");
  ASSERT_EQ(okuc_set_obj_fifoname(h, "/data/"), -1);
  EXPECT_STREQ(okuc_get_fifoname(h), "/tmp/.okumen.");
  ASSERT_EQ(okuc_set_fifoname(h, nullptr), -1);
  EXPECT_EQ(okuc_get_fifoname(h), nullptr);

  char *saved = localhost;
  localhost = const_cast<char *>("alpha");
  char fullname[64];
  EXPECT_TRUE(okuc_obj_fullname("mlc", "/data/db.dump", fullname, sizeof fullname));
  EXPECT_STREQ(fullname, "alphamlc/data/db.dump");
  localhost = saved;

  EXPECT_EQ(okuc_get_objbksid(h), 0u);
  EXPECT_EQ(okuc_get_objport(h), 0u);
  EXPECT_EQ(okuc_get_objbksid(nullptr), 0u);
}

TEST_F(ObjStream, WritesGoInPiecesOfAtMost4096Bytes) {
  // A packet socket keeps each write() apart, so the pieces can be seen.
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  int buf = 64 * 1024;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
  setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
  h->fifo_fd = ends[0];
  const std::string data = random_bytes(10000, 1);
  ASSERT_EQ(okuc_write_obj(h, data.data(), 10000), 10000);
  std::vector<size_t> pieces;
  std::string got;
  char piece[8192];
  ssize_t n;
  while ((n = recv(ends[1], piece, sizeof piece, MSG_DONTWAIT)) > 0) {
    pieces.push_back(static_cast<size_t>(n));
    got.append(piece, static_cast<size_t>(n));
  }
  EXPECT_EQ(pieces, (std::vector<size_t>{4096, 4096, 1808}));
  EXPECT_EQ(got, data);
  close(ends[1]);
  // The reader has gone: the write fails (SIGPIPE is ignored as okuc does).
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(okuc_write_obj(h, data.data(), 10), -1);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_OPEN);
  EXPECT_EQ(okuc_write_obj(nullptr, data.data(), 10), -1);
}

TEST_F(ObjStream, AReadEndsWithWhatTheWriterSentBeforeClosing) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string data = random_bytes(1000, 2);
  ASSERT_EQ(write(p[1], data.data(), data.size()), 1000);
  close(p[1]);
  h->fifo_fd = p[0];
  std::string buffer(4096, '\0');
  EXPECT_EQ(okuc_read_obj(h, buffer.data(), 4096), 1000);
  EXPECT_EQ(buffer.substr(0, 1000), data);
  EXPECT_EQ(okuc_read_obj(h, buffer.data(), 4096), 0);
  EXPECT_EQ(okuc_read_obj(nullptr, buffer.data(), 4096), -1);
  h->fifo_fd = -1;
  EXPECT_EQ(okuc_read_obj(h, buffer.data(), 4096), -1);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_OPEN);
  close(p[0]);
}

// One end of the pipe in a child process on a handle without a job: the writer
// sends data with okuc_write_obj, the reader keeps what okuc_read_obj gives in
// 4096-byte asks into out. Exit 0 when every step succeeded.
pid_t run_end(const std::string &pipe, int mode, const std::string &data, const std::string &out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  okuc_handle *h = okuc_alloc("127.0.0.1", "admin", "secret", "EN", 0);
  if (!h || !okuc_set_fifoname(h, pipe.c_str())) _exit(2);
  if (mode == 1) {
    if (!okuc_open_fifo(h, 1)) _exit(3);
    if (okuc_write_obj(h, data.data(), static_cast<int>(data.size())) != static_cast<int>(data.size())) _exit(4);
    _exit(okuc_remove_fifo(h, 0) == 0 && okuc_last_error(h) == OKUC_FIFO_REMOVE ? 0 : 5);
  }
  if (!okuc_create_fifo(h) || !okuc_open_fifo(h, 0)) _exit(6);
  std::string got;
  char piece[OKUC_FIFO_PIECE];
  int n;
  while ((n = okuc_read_obj(h, piece, sizeof piece)) > 0) {
    got.append(piece, static_cast<size_t>(n));
    if (n < OKUC_FIFO_PIECE) break;
  }
  if (n < 0 || !okuc_remove_fifo(h, 0)) _exit(7);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, got.data(), got.size()) != static_cast<ssize_t>(got.size())) _exit(8);
  close(fd);
  _exit(0);
}

TEST_F(ObjStream, RoundTripsThroughTheHandshakeAreByteIdentical) {
  const size_t sizes[] = {0, 1, 1000, 4095, 4096, 4097, 8192, 10000, 3 * 1024 * 1024 + 17};
  char dir[] = "/tmp/objstreamXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    std::string pipe, data, out;
    pid_t reader, writer;
  };
  std::vector<Case> cases;
  // Every pair meets at once: each handshake costs a poll or two of one second.
  for (size_t size : sizes) {
    Case c;
    c.pipe = names(unique_base("rt" + std::to_string(size)));
    c.data = random_bytes(size, static_cast<unsigned>(size));
    c.out = std::string(dir) + "/" + std::to_string(size);
    // A writer comes only once the pipe is there; the reader takes it as it is.
    ASSERT_EQ(mkfifo(c.pipe.c_str(), 0600), 0);
    c.reader = run_end(c.pipe, 0, "", c.out);
    c.writer = run_end(c.pipe, 1, c.data, "");
    cases.push_back(c);
  }
  for (const Case &c : cases) {
    EXPECT_EQ(daemontest::wait_exit(c.writer, 60), 0) << c.data.size();
    EXPECT_EQ(daemontest::wait_exit(c.reader, 60), 0) << c.data.size();
    EXPECT_TRUE(testsupport::read_file(c.out) == c.data) << c.data.size();
    // The reading end removed the pipe; the writer consumed the marker.
    EXPECT_FALSE(path_exists(c.pipe)) << c.pipe;
    EXPECT_FALSE(path_exists(c.pipe + ".rdy")) << c.pipe;
    unlink(c.out.c_str());
  }
  rmdir(dir);
}

TEST_F(ObjStream, RemovingTheFile) {
  const std::string pipe = names(unique_base("rm"));
  EXPECT_EQ(okuc_remove_fifo(h, 0), 0);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_UNKNOWN);
  EXPECT_EQ(okuc_open_fifo(h, 0), 0);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_UNKNOWN);
  char byte;
  EXPECT_EQ(okuc_read_fifo(h, &byte, 1), -1);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_OPEN);

  ASSERT_EQ(okuc_set_fifoname(h, pipe.c_str()), -1);
  ASSERT_EQ(okuc_create_fifo(h), -1);
  // An existing pipe of this user is taken again.
  ASSERT_EQ(okuc_create_fifo(h), -1);
  h->fifo_mode = 1;
  EXPECT_EQ(okuc_remove_fifo(h, 0), 0);
  EXPECT_EQ(okuc_last_error(h), OKUC_FIFO_REMOVE);
  EXPECT_TRUE(path_exists(pipe));
  EXPECT_EQ(okuc_remove_fifo(h, 1), -1);
  EXPECT_FALSE(path_exists(pipe));
  // The reading end removes it without force.
  ASSERT_EQ(okuc_create_fifo(h), -1);
  h->fifo_mode = 0;
  EXPECT_EQ(okuc_remove_fifo(h, 0), -1);
  EXPECT_FALSE(path_exists(pipe));
}

TEST_F(ObjStream, DefaultPipeNameIsInTheApplicationDirectory) {
  char dir[] = "/tmp/objstreamXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char *saved = dirapplic;
  dirapplic = dir;
  EXPECT_EQ(okuc_create_fifo(h), -1);
  dirapplic = saved;
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s/fifo.%x", dir, okuc_get_sessnumber(h));
  EXPECT_STREQ(okuc_get_fifoname(h), expected);
  struct stat st {};
  EXPECT_EQ(lstat(expected, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Only this user may open it.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  unlink(expected);
  rmdir(dir);
}

// Something else than this user's own at the pipe's or the marker's name: refused
// with the code given, and left as it was.
TEST_F(ObjStream, WhatIsNotThisUsersOwnIsRefusedAndLeftAlone) {
  const bool root = geteuid() == 0;
  const passwd *other = getpwnam("nobody");
  const uid_t other_uid = other ? other->pw_uid : 0;
  struct Row {
    const char *what;
    bool needs_root;
    int step;  // 0 create, 1 open as reader, 2 open as writer
    int code;
  };
  const Row rows[] = {
      {"link at the pipe", false, 0, OKUC_FIFO_CREATE},
      {"file at the pipe", false, 0, OKUC_FIFO_CREATE},
      {"fifo of another user", true, 0, OKUC_FIFO_CREATE},
      {"link to a fifo at the pipe, opened", false, 1, OKUC_FIFO_OPEN},
      {"marker of another user, reader", true, 1, OKUC_FIFO_OPEN},
      {"link as marker of another user, reader", true, 1, OKUC_FIFO_OPEN},
      {"marker of another user, writer", true, 2, OKUC_FIFO_OPEN},
  };
  int n = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    if (r.needs_root && (!root || !other)) continue;
    const std::string pipe = names(unique_base("safe" + std::to_string(n++)));
    const std::string marker = pipe + ".rdy", target = pipe + ".target";
    made.push_back(target);
    std::string planted = pipe;
    const std::string what = r.what;
    if (what.rfind("link at", 0) == 0) {
      ASSERT_EQ(symlink(target.c_str(), pipe.c_str()), 0);
    } else if (what.rfind("file at", 0) == 0) {
      ASSERT_EQ(close(open(pipe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
    } else if (what.rfind("fifo of", 0) == 0) {
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      ASSERT_EQ(lchown(pipe.c_str(), other_uid, static_cast<gid_t>(-1)), 0);
    } else if (what.rfind("link to a fifo", 0) == 0) {
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
      ASSERT_EQ(symlink(target.c_str(), pipe.c_str()), 0);
      // Reader side: the handshake has no writer; take the marker away at once.
    } else if (what.rfind("marker", 0) == 0) {
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      ASSERT_EQ(close(open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
      ASSERT_EQ(lchown(marker.c_str(), other_uid, static_cast<gid_t>(-1)), 0);
      planted = marker;
    } else {
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      ASSERT_EQ(symlink(target.c_str(), marker.c_str()), 0);
      ASSERT_EQ(lchown(marker.c_str(), other_uid, static_cast<gid_t>(-1)), 0);
      planted = marker;
    }
    struct stat before {};
    ASSERT_EQ(lstat(planted.c_str(), &before), 0);
    ASSERT_EQ(okuc_set_fifoname(h, pipe.c_str()), -1);
    pid_t helper = -1;
    if (r.step == 0) {
      EXPECT_EQ(okuc_create_fifo(h), 0);
    } else {
      if (what.rfind("link to a fifo", 0) == 0) {
        // A writer of the handshake: consumes the marker, then opens the real FIFO.
        helper = fork();
        if (helper == 0) {
          for (int i = 0; i < 500 && unlink(marker.c_str()) != 0; ++i) usleep(10000);
          const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK);
          _exit(fd >= 0 ? 0 : 1);
        }
      }
      EXPECT_EQ(okuc_open_fifo(h, r.step == 1 ? 0 : 1), 0);
    }
    EXPECT_EQ(okuc_last_error(h), r.code);
    EXPECT_EQ(h->fifo_fd, -1);
    if (helper > 0) daemontest::wait_exit(helper, 10);
    struct stat after {};
    ASSERT_EQ(lstat(planted.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST_F(ObjStream, ALeftoverMarkerOfThisUserIsReplaced) {
  const std::string pipe = names(unique_base("left"));
  const std::string marker = pipe + ".rdy", out = pipe + ".out";
  made.push_back(out);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(close(open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
  ASSERT_EQ(chmod(marker.c_str(), 0644), 0);
  const pid_t reader = run_end(pipe, 0, "", out);
  // The reader's own marker is made with mode 0600; only then may a writer come.
  struct stat st {};
  EXPECT_TRUE(daemontest::wait_until([&] { return lstat(marker.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600; }));
  const pid_t writer = run_end(pipe, 1, "leftover", "");
  EXPECT_EQ(daemontest::wait_exit(reader, 60), 0);
  EXPECT_EQ(daemontest::wait_exit(writer, 60), 0);
  EXPECT_EQ(testsupport::read_file(out), "leftover");
}

}  // namespace
