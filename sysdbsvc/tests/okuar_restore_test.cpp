// The reader: trees restored from file and vector sources, times, owners and modes,
// the cosmetic block, streams cut at every byte, unsafe entries, entries that cannot
// be made, the on-the-fly variant and the in-memory extraction.
#include "sysdbsvc/archive/okuar_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acx/argvec.h"
#include "acx/tests/acx_testutil.h"
#include "sysdbsvc/archive/okuar_format.h"
#include "sysdbsvc/tests/okuar_testutil.h"

namespace {
using namespace okuartest;
using std::string;

class Reader : public Scratch {
 protected:
  void make_source() { make_sample_tree(p("src"), 200000); }
};

TEST_F(Reader, FileSourceRestoresTheTree) {
  make_source();
  const string bytes = archive_of(p("src"));
  ASSERT_TRUE(restore_bytes(bytes, p("root").c_str()));
  EXPECT_EQ(tree_of(p("root") + p("src")), tree_of(p("src")));
  // An empty directory keeps the times it was given: none, so 1970.
  struct stat st;
  ASSERT_EQ(stat((p("root") + p("src/empty")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 0);
  // A link gets its own times; its target keeps its own.
  ASSERT_EQ(lstat((p("root") + p("src/lnk")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 0);
  ASSERT_EQ(stat((p("root") + p("src/lnk")).c_str(), &st), 0);
  EXPECT_NE(st.st_mtime, 0);
}

TEST_F(Reader, QuickFlagSetsNoTimes) {
  make_source();
  ASSERT_TRUE(restore_bytes(archive_of(p("src")), p("root").c_str(), 1));
  auto got = tree_of(p("root") + p("src"), false);
  EXPECT_EQ(got, tree_of(p("src"), false));
  struct stat st;
  ASSERT_EQ(stat((p("root") + p("src/one")).c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1000000);
  ASSERT_EQ(stat((p("root") + p("src/empty")).c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1000000);
}

TEST_F(Reader, EmptySourceSucceedsAndNoSourceFails) {
  EXPECT_TRUE(restore_bytes("", p("root").c_str()));
  okuar_restore *r = new_okuar_restore(nullptr, nullptr);
  EXPECT_FALSE(okuar_restore_files(r, p("root").c_str()));
  delete_okuar_restore(r);
  EXPECT_FALSE(okuar_set_initial_pkts(nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(okuar_restore_set_quick(nullptr, 1));
}

TEST_F(Reader, FileEntryWithoutDataGivesAnEmptyFileWithItsMode) {
  ASSERT_TRUE(restore_bytes(stream_of({file_entry("/a/empty", "", 0604)}), p("root").c_str()));
  struct stat st;
  ASSERT_EQ(stat(p("root/a/empty").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_mtime, 1000);
}

TEST_F(Reader, CosmeticBlockIsKeptInTheCosmeticList) {
  static const char raw[] = "s_host\0h1\0s_flloc\0comp\0n_fsize\0" "12\0n_mtime\0" "99\0n_mode\0" "33188";
  const string block(raw, sizeof raw);  // the last NUL is the literal's own
  const string bytes = block + stream_of({file_entry("/x/f", "twelve bytes")});
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  EXPECT_TRUE(okuar_restore_files(r, p("root").c_str()));
  ASSERT_NE(r->cosmetic, nullptr);
  EXPECT_EQ(acxtest::chain(r->cosmetic->props).size(), 5u);
  EXPECT_STREQ(*xlgetprop(r->cosmetic, "s_flloc"), "comp");
  EXPECT_STREQ(*xlgetprop(r->cosmetic, "n_fsize"), "12");
  delete_okuar_restore(r);
  std::fclose(f);
  EXPECT_EQ(slurp(p("root/x/f")), "twelve bytes");
  // A file holding only the block is whole; a block cut inside a pair is not.
  EXPECT_TRUE(restore_bytes(block, p("root2").c_str()));
  EXPECT_FALSE(restore_bytes(block.substr(0, 20), p("root2").c_str()));
}

// The offsets at which a stream may end: before the first byte and after every
// checksum record.
static std::set<size_t> entry_boundaries(const string &bytes) {
  std::set<size_t> ends = {0};
  size_t i = 0;
  for (const Record &r : records(bytes)) {
    i += 16 + (r.data ? 16 + r.bytes.size() : 0);
    for (const auto &pr : r.pairs) i += pr.first.size() + pr.second.size() + 2;
    if (!r.data && r.pairs.size() == 1 && r.pairs[0].first == "n_cksum") ends.insert(i);
  }
  EXPECT_EQ(i, bytes.size());
  return ends;
}

static string small_stream() {
  return stream_of({dir_entry("/d"), file_entry("/d/f", pattern(300)), file_entry("/d/e", ""),
                            link_entry("/d/l", "f")});
}

TEST_F(Reader, FileSourceCutAtEveryByteSucceedsOnlyAtEntryBoundaries) {
  const string bytes = small_stream();
  const auto ends = entry_boundaries(bytes);
  ASSERT_EQ(ends.size(), 5u);
  for (size_t k = 0; k <= bytes.size(); ++k) {
    const string root = p("r" + std::to_string(k));
    EXPECT_EQ(restore_bytes(bytes.substr(0, k), root.c_str()), ends.count(k) == 1) << "cut at " << k;
  }
  EXPECT_EQ(slurp(p("r" + std::to_string(bytes.size())) + "/d/f"), pattern(300));
  // Asked again, a reader whose stream was cut still answers the failure.
  const string cut = bytes.substr(0, 40);
  FILE *f = fmemopen(const_cast<char *>(cut.data()), cut.size(), "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  EXPECT_FALSE(okuar_restore_files(r, p("again").c_str()));
  EXPECT_FALSE(okuar_restore_files(r, p("again").c_str()));
  delete_okuar_restore(r);
  std::fclose(f);
}

// Sends a stream as the peer of a restore does: the request vector (the
// transaction's element, a text, the first piece), then one binary value per
// vector, the last one with the last flag; pieces of `piece` bytes.
static void send_stream(pacx *acx, const string &bytes, size_t first, size_t piece) {
  for (size_t at = first; at < bytes.size(); at += piece) {
    size_t n = std::min(piece, bytes.size() - at);
    void *values[1] = {const_cast<char *>(bytes.data() + at)};
    int types[1] = {-static_cast<int>(n)};
    ASSERT_EQ(acx_snd(acx, 1, values, types, at + n >= bytes.size() ? -1 : 0, 1), -1);
  }
}

struct Request {
  string bytes;
  string elem = "element";
  string text = "not stream data";
  std::vector<void *> values;
  std::vector<int> types;
  Request(const string &b, size_t first) : bytes(b.substr(0, first)) {
    values = {elem.data(), text.data()};
    types = {DTS_ASCIIZ, DTS_ASCIIZ};
    if (first > 0) {
      values.push_back(bytes.data());
      types.push_back(-static_cast<int>(first));
    }
  }
};

// A stream this short fits the socket's buffer whole: its vectors are sent before the
// reader starts, without a sending process.
constexpr size_t BUFFERED_STREAM = 16384;

// Restores through a session: the request vector with its first `first` bytes, the
// rest sent in pieces, by a child process unless the stream is short.
static bool restore_over_session(const string &bytes, size_t first, size_t piece, const string &root) {
  acxtest::SessionPair pair;
  first = std::min(first, bytes.size());
  pid_t child = -1;
  if (bytes.size() <= BUFFERED_STREAM) {
    send_stream(pair.a, bytes, first, piece);
  } else {
    std::fflush(nullptr);
    child = fork();
    if (child == 0) {
      send_stream(pair.a, bytes, first, piece);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
  }
  Request req(bytes, first);
  okuar_restore *r = new_okuar_restore(nullptr, pair.b);
  okuar_set_initial_pkts(r, static_cast<int>(req.values.size()), req.values.data(), req.types.data());
  okuar_set_initial_last(r, first >= bytes.size());
  bool ok = okuar_restore_files(r, root.c_str());
  delete_okuar_restore(r);
  if (child > 0) {
    int st = 0;
    waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  return ok;
}

TEST_F(Reader, VectorSourceCutAtEveryByteSucceedsOnlyAtEntryBoundaries) {
  const string bytes = small_stream();
  const auto ends = entry_boundaries(bytes);
  for (size_t k = 0; k <= bytes.size(); ++k) {
    const string root = p("r" + std::to_string(k));
    EXPECT_EQ(restore_over_session(bytes.substr(0, k), 100, 77, root), ends.count(k) == 1) << "cut at " << k;
  }
}

// Names, values and record heads are read in runs where a value holds them whole and
// byte by byte across the ends of values: every way of cutting the stream into
// values gives the same tree, sums included.
TEST_F(Reader, SessionSourceInValuesOfAnySizeGivesTheSameTree) {
  // Longer than a socket buffer holds, so that a process of its own sends it.
  const string longer = "/d/" + string(150, 'n') + "/" + string(150, 'm');  // a value of 305 bytes
  const string bytes = stream_of({dir_entry("/d"), file_entry(longer, pattern(20000)),
                                  file_entry("/d/e", ""), link_entry("/d/l", "e"), file_entry("/d/f", pattern(40))});
  for (size_t piece : {1, 3, 5, 11, 16, 17, 300, 4111}) {
    const string root = p("r" + std::to_string(piece));
    ASSERT_TRUE(restore_over_session(bytes, 1, piece, root)) << "values of " << piece << " bytes\n" << log();
    EXPECT_EQ(slurp(root + longer), pattern(20000)) << piece;
    EXPECT_EQ(slurp(root + "/d/f"), pattern(40)) << piece;
    char target[8] = {};
    EXPECT_EQ(readlink((root + "/d/l").c_str(), target, sizeof target - 1), 1) << piece;
  }
}

TEST_F(Reader, SessionSourceReadsTheRequestThenFurtherVectorsAndValuesOfTwoChunks) {
  make_source();
  const string bytes = archive_of(p("src"));
  ASSERT_GT(bytes.size(), 150000u);
  // 1000 bytes in the request, then values of 100000 bytes (two chunks each).
  ASSERT_TRUE(restore_over_session(bytes, 1000, 100000, p("root")));
  EXPECT_EQ(tree_of(p("root") + p("src")), tree_of(p("src")));
  // The whole stream in the request vector, with the last flag: nothing else awaited.
  ASSERT_TRUE(restore_over_session(bytes, bytes.size(), 1, p("root2")));
  EXPECT_EQ(tree_of(p("root2") + p("src")), tree_of(p("src")));
}

TEST_F(Reader, StreamValueThatIsNotBinaryFails) {
  const string bytes = small_stream();
  acxtest::SessionPair pair;
  void *values[1] = {const_cast<char *>("text")};
  int types[1] = {DTS_ASCIIZ};
  ASSERT_EQ(acx_snd(pair.a, 1, values, types, -1, 1), -1);
  Request req(bytes, bytes.size());
  okuar_restore *r = new_okuar_restore(nullptr, pair.b);
  okuar_set_initial_pkts(r, static_cast<int>(req.values.size()), req.values.data(), req.types.data());
  EXPECT_FALSE(okuar_restore_files(r, p("root").c_str()));
  delete_okuar_restore(r);
  EXPECT_NE(log().find("a stream value that is not binary"), string::npos);
}

TEST_F(Reader, NameOrValueLongerThan4095BytesIsRefused) {
  EXPECT_TRUE(restore_bytes(stream_of({{{{"s_locat", "/x/" + string(OKUAR_TOKEN_MAX - 3, 'n')}, {"s_cmpnt", "n"}}, ""}}),
                            p("root").c_str()) == false);  // no mode: the entry fails, but is read
  EXPECT_EQ(log().find("longer than 4095"), string::npos);
  EXPECT_FALSE(restore_bytes(stream_of({{{{"s_locat", string(OKUAR_TOKEN_MAX + 1, 'n')}}, ""}}), p("root").c_str()));
  EXPECT_NE(log().find("A name or value of the stream is longer than 4095 bytes"), string::npos);
}

TEST_F(Reader, UnsafeEntriesAreRefusedAndNothingIsWrittenOutsideTheRoot) {
  ASSERT_EQ(mkdir(p("outside").c_str(), 0755), 0);
  put_file(p("outside/victim"), "keep");
  const string bytes = stream_of({
      file_entry("/a/../../outside/dotdot", "x"),
      link_entry("/d/lnk", p("outside")),
      file_entry("/d/lnk/through", "x"),
      dir_entry("/d/lnk/sub"),
      link_entry("/d/x", p("outside/victim")),
      file_entry("/d/x", "overwritten"),
      file_entry("/d/ok", "restored"),
  });
  EXPECT_FALSE(restore_bytes(bytes, p("root").c_str()));
  EXPECT_EQ(listing(p("outside")), std::vector<string>{"victim"});
  EXPECT_EQ(slurp(p("outside/victim")), "keep");
  EXPECT_EQ(slurp(p("root/d/ok")), "restored");
  EXPECT_FALSE(access(p("dotdot").c_str(), F_OK) == 0);
}

TEST_F(Reader, RootOrTrustedPrefixReachedThroughALinkStillRestores) {
  ASSERT_EQ(mkdir(p("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink(p("real").c_str(), p("viaroot").c_str()), 0);
  ASSERT_TRUE(restore_bytes(stream_of({file_entry("/d/f", "one")}), p("viaroot").c_str()));
  EXPECT_EQ(slurp(p("real/d/f")), "one");
  // Without a root, the caller's prefix is trusted as it is.
  const string bytes = stream_of({file_entry(p("viaroot/e/f"), "two"), link_entry(p("viaroot/e/l"), p("outside")),
                                  file_entry(p("viaroot/e/l/g"), "refused")});
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  okuar_restore_set_trusted_prefix(r, p("viaroot").c_str());
  EXPECT_FALSE(okuar_restore_files(r, nullptr));
  delete_okuar_restore(r);
  std::fclose(f);
  EXPECT_EQ(slurp(p("real/e/f")), "two");
  EXPECT_NE(access(p("outside").c_str(), F_OK), 0);
}

TEST_F(Reader, EntriesThatCannotBeMadeFailTheCallAfterTheRestIsRead) {
  ASSERT_EQ(mkdir(p("root").c_str(), 0755), 0);
  put_file(p("root/blocker"), "a file where a directory should go");
  const string bytes = stream_of({dir_entry("/blocker"), file_entry("/after", "after"),
                                  {{{"s_locat", "/nomode"}, {"s_cmpnt", "nomode"}}, ""}, file_entry("/last", "last")});
  EXPECT_FALSE(restore_bytes(bytes, p("root").c_str()));
  EXPECT_EQ(slurp(p("root/after")), "after");
  EXPECT_EQ(slurp(p("root/last")), "last");
  const string text = log();
  EXPECT_NE(text.find("Unable to create dir '" + p("root") + "//blocker'"), string::npos);
  EXPECT_NE(text.find("No file name, location or mode"), string::npos);
}

TEST_F(Reader, RegularFilesAlreadyThereGetExactlyTheEntrysBytes) {
  ASSERT_EQ(mkdir(p("root").c_str(), 0755), 0);
  put_file(p("root/longer"), "an earlier content longer than the entry's");
  put_file(p("root/emptied"), "earlier");
  ASSERT_EQ(chmod(p("root/emptied").c_str(), 0666), 0);
  ASSERT_TRUE(restore_bytes(stream_of({file_entry("/longer", "new"), file_entry("/emptied", "", 0600)}),
                            p("root").c_str()));
  EXPECT_EQ(slurp(p("root/longer")), "new");
  EXPECT_EQ(slurp(p("root/emptied")), "");
  struct stat st;
  ASSERT_EQ(stat(p("root/emptied").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_mtime, 1000);
}

TEST_F(Reader, DataForADirectoryFails) {
  Entry d = dir_entry("/d");
  d.data = "data";
  EXPECT_FALSE(restore_bytes(stream_of({d, file_entry("/f", "x")}), p("root").c_str()));
  EXPECT_NE(log().find("Data in the not regular file '" + p("root") + "//d'"), string::npos);
  EXPECT_NE(log().find("No output file"), string::npos);
}

// ---------------------------------------------------------------------------
// Integrity: heads checked against their partners, entries against their checksums

// A record as the writer makes it: its head, then the body.
static string record_of(const string &body) {
  string h(16, '\0');
  okuar_put_head(h.data(), static_cast<int>(body.size()));
  return h + body;
}
static string pairs_of(const std::vector<std::pair<string, string>> &pairs) {
  string b;
  for (const auto &pr : pairs) b += pr.first + '\0' + pr.second + '\0';
  return b;
}
// One entry written by hand: property record, one data record per piece, checksum
// record with the given text (empty: the right one).
static string raw_entry(const std::vector<std::pair<string, string>> &props, const std::vector<string> &pieces,
                        const string &cksum = "") {
  string e = record_of(pairs_of(props));
  for (const string &d : pieces) e += record_of(record_of(d));
  return e + record_of(pairs_of({{"n_cksum", cksum.empty() ? fletcher_text(e) : cksum}}));
}

// Six entries as the writer makes them: directories, a file of two data records,
// an empty file, a link.
static string six_entries() {
  const auto file = [](const string &locat, const string &data, int mode) {
    auto props = file_entry(locat, data, mode).props;
    props.emplace_back("n_uid", "0");
    return props;
  };
  return raw_entry(dir_entry("/d", 0750).props, {}) + raw_entry(file("/d/two", "first piece, second", 0640), {"first piece", ", second"}) +
         raw_entry(dir_entry("/d/sub", 0700).props, {}) + raw_entry(file("/d/sub/empty", "", 0600), {}) +
         raw_entry(file("/d/sub/small", "small", 0604), {"small"}) + raw_entry(link_entry("/d/lnk", "two").props, {});
}

static void clear_dir(const string &dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(Reader, AModeThatStopsBeingRegularBetweenDataRecordsIsStillSeen) {
  // A property record between a file's data records may change the entry's mode: the
  // data after it is refused by name although the file is open already.
  const auto props = file_entry("/f", "first").props;
  string e = record_of(pairs_of(props)) + record_of(record_of("first")) + record_of(pairs_of({{"n_mode", "16877"}})) +
             record_of(record_of("second"));
  e += record_of(pairs_of({{"n_cksum", fletcher_text(e)}}));
  (void)restore_bytes(e + raw_entry(file_entry("/after", "after").props, {"after"}), p("root").c_str());
  EXPECT_NE(log().find("Data in the not regular file '" + p("root") + "//f'"), string::npos) << log();
  EXPECT_EQ(slurp(p("root/after")), "after");
}

// Restores the stream from a pipe, pausing after the first `pause_at` bytes until
// the file `path` exists, and calls `during` then.
static bool restore_with_pause(const string &bytes, const string &root, std::size_t pause_at, const string &path,
                               int quick, const std::function<void()> &during) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  FILE *in = fdopen(fds[0], "rb");
  std::setvbuf(in, nullptr, _IONBF, 0);
  okuar_restore *r = new_okuar_restore(in, nullptr);
  okuar_restore_set_quick(r, quick);
  bool ok = false;
  std::thread reader([&] { ok = okuar_restore_files(r, root.c_str()); });
  const auto put = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to;) {
      // A reader that stopped early reads no more: give up rather than wait.
      pollfd pf{fds[1], POLLOUT, 0};
      if (poll(&pf, 1, 10000) != 1) break;
      const ssize_t n = write(fds[1], bytes.data() + at, to - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  };
  put(0, pause_at);
  struct stat st;
  for (int i = 0; i < 500 && lstat(path.c_str(), &st) != 0; ++i) usleep(10000);
  during();
  put(pause_at, bytes.size());
  close(fds[1]);
  reader.join();
  delete_okuar_restore(r);
  std::fclose(in);
  return ok;
}

// A default ACL of the directory giving new files at most rw------- whatever the
// mode asked: false where the file system has no ACLs.
static bool set_private_default_acl(const string &dir) {
  const auto entry = [](uint16_t tag, uint16_t perm) {
    string e(8, '\xff');
    e[0] = static_cast<char>(tag), e[1] = 0, e[2] = static_cast<char>(perm), e[3] = 0;
    return e;
  };
  const string acl = string("\x02\0\0\0", 4) + entry(0x01, 6) + entry(0x04, 0) + entry(0x20, 0);
  return setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
}

TEST_F(Reader, AFileBeingWrittenIsOpenToNobodyWhoCannotOpenItAtTheEnd) {
  if (geteuid() != 0 || getegid() != 0) GTEST_SKIP() << "owners can only be given by the super-user; run as root";
  enum Dir { plain, setgid_other_group, private_default_acl };
  struct Want {
    unsigned mode, uid, gid;
  };
  const struct {
    const char *what;
    const char *uid, *gid;
    unsigned mode;
    mode_t mask;
    Dir dir;
    int quick;
    Want during, end;
  } cases[] = {
      {"ours, made with its mode", "0", "0", 0644, 022, plain, 0, {0644, 0, 0}, {0644, 0, 0}},
      {"ours, the mask takes bits the finish gives back", "0", "0", 0644, 077, plain, 0, {0600, 0, 0}, {0644, 0, 0}},
      {"another owner", "1234", "5678", 0644, 022, plain, 0, {0600, 0, 0}, {0644, 1234, 5678}},
      {"another group only", "0", "5678", 0640, 022, plain, 0, {0600, 0, 0}, {0640, 0, 5678}},
      {"set-user-id", "0", "0", 04755, 022, plain, 0, {0600, 0, 0}, {04755, 0, 0}},
      {"a set-group-id directory of another group", "0", "0", 0640, 022, setgid_other_group, 0, {0600, 0, 4321},
       {0640, 0, 0}},
      {"a default ACL", "0", "0", 0644, 022, private_default_acl, 0, {0600, 0, 0}, {0644, 0, 0}},
      {"quick: the owner stays ours", "1234", "5678", 0640, 022, plain, 1, {0640, 0, 0}, {0640, 0, 0}},
  };
  const string data = pattern(300000);
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const string root = p("root" + std::to_string(n++));
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0755), 0);
    if (c.dir == setgid_other_group) {
      ASSERT_EQ(chown((root + "/d").c_str(), 0, 4321), 0);
      ASSERT_EQ(chmod((root + "/d").c_str(), 02755), 0);
    }
    if (c.dir == private_default_acl && !set_private_default_acl(root + "/d")) {
      std::printf("  (no ACLs on this file system: case \"%s\" not run)\n", c.what);
      continue;
    }
    auto props = file_entry("/d/f", data, static_cast<int>(c.mode)).props;
    props.emplace_back("n_uid", c.uid);
    props.emplace_back("n_gid", c.gid);
    const string bytes = stream_of({{props, data}});
    const string path = root + "/d/f";
    const mode_t saved = umask(c.mask);
    struct stat st {};
    const bool ok = restore_with_pause(bytes, root, 150000, path, c.quick, [&] { ASSERT_EQ(lstat(path.c_str(), &st), 0); });
    umask(saved);
    ASSERT_TRUE(ok) << log();
    EXPECT_EQ(st.st_mode & 07777, c.during.mode);
    EXPECT_EQ(st.st_uid, c.during.uid);
    EXPECT_EQ(st.st_gid, c.during.gid);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.end.mode);
    EXPECT_EQ(st.st_uid, c.end.uid);
    EXPECT_EQ(st.st_gid, c.end.gid);
    EXPECT_EQ(slurp(path), data);
  }
}

TEST_F(Reader, AnOwnerOrModeChangedAfterTheDataIsStillGiven) {
  if (geteuid() != 0 || getegid() != 0) GTEST_SKIP() << "owners can only be given by the super-user; run as root";
  // Made with the first pairs (ours, 0644); the pairs after the data change them.
  auto props = file_entry("/f", "data").props;
  props.emplace_back("n_uid", "0");
  props.emplace_back("n_gid", "0");
  string e = record_of(pairs_of(props)) + record_of(record_of("data")) +
             record_of(pairs_of({{"n_uid", "1234"}, {"n_mode", std::to_string(S_IFREG | 0600)}}));
  e += record_of(pairs_of({{"n_cksum", fletcher_text(e)}}));
  string g = record_of(pairs_of(file_entry("/g", "data").props)) + record_of(record_of("data")) +
             record_of(pairs_of({{"n_mode", std::to_string(S_IFREG | 0640)}}));
  g += record_of(pairs_of({{"n_cksum", fletcher_text(g)}}));
  ASSERT_TRUE(restore_bytes(e + g, p("root").c_str())) << log();
  struct stat st;
  ASSERT_EQ(stat(p("root/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 1234u);
  ASSERT_EQ(stat(p("root/g").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(Reader, HandWrittenEntriesAreWhatTheWriterMakes) {
  // The tests' own writer and the product's agree byte for byte.
  const string data = pattern(300);
  const auto props = file_entry("/d/f", data).props;
  EXPECT_EQ(raw_entry(props, {data}), stream_of({file_entry("/d/f", data)}));
}

TEST_F(Reader, AStreamWithOneByteChangedEitherFailsOrRestoresTheSameTree) {
  const string bytes = six_entries();
  ASSERT_TRUE(restore_bytes(bytes, p("good").c_str()));
  const auto want = tree_of(p("good"));
  EXPECT_EQ(slurp(p("good/d/two")), "first piece, second");
  struct Change {
    const char *what;
    unsigned char (*apply)(unsigned char);
  } changes[] = {
      {"low bit flipped", [](unsigned char b) { return static_cast<unsigned char>(b ^ 0x01); }},
      {"high bit flipped", [](unsigned char b) { return static_cast<unsigned char>(b ^ 0x80); }},
      // Sums modulo 255 cannot tell 0x00 from 0xFF, in any stream the writer makes:
      // that one change is left out.
      {"one more", [](unsigned char b) { return static_cast<unsigned char>(b == 0xFF ? 0xFE : b + 1); }},
  };
  for (const Change &c : changes) {
    for (size_t k = 0; k < bytes.size(); ++k) {
      string changed = bytes;
      changed[k] = static_cast<char>(c.apply(static_cast<unsigned char>(changed[k])));
      const string root = p("r");
      if (restore_bytes(changed, root.c_str())) {
        EXPECT_EQ(tree_of(root), want) << c.what << " at offset " << k;
      }
      clear_dir(root);
    }
  }
}

// Offsets of the data records' heads in a stream.
static std::vector<size_t> data_record_offsets(const string &bytes) {
  std::vector<size_t> at;
  size_t i = 0;
  for (const Record &r : records(bytes)) {
    if (r.data) at.push_back(i);
    i += 16 + (r.data ? 16 + r.bytes.size() : 0);
    for (const auto &pr : r.pairs) i += pr.first.size() + pr.second.size() + 2;
  }
  return at;
}

TEST_F(Reader, ALengthDigitChangedInADataRecordFailsAndLeavesNoWrongFile) {
  const string bytes = six_entries();
  ASSERT_TRUE(restore_bytes(bytes, p("good").c_str()));
  const auto heads = data_record_offsets(bytes);
  ASSERT_EQ(heads.size(), 3u);  // two of "two", one of "small"
  // The digit positions of a data record's heads, changed by one.
  struct Case {
    const char *what;
    std::vector<size_t> digits;  // offsets from the data record's start
  } cases[] = {
      {"inner length", {16 + 15}},
      {"inner first number", {16 + 9}},
      {"both inner numbers alike", {16 + 9, 16 + 15}},
      {"all four numbers alike", {9, 15, 16 + 9, 16 + 15}},
      {"outer length", {15}},
  };
  for (size_t at : heads) {
    for (const Case &c : cases) {
      for (int delta : {-1, +1}) {
        string changed = bytes;
        for (size_t d : c.digits) changed[at + d] = static_cast<char>(changed[at + d] + delta);
        const string root = p("r");
        EXPECT_FALSE(restore_bytes(changed, root.c_str())) << c.what << " " << delta << " at " << at;
        // Nothing restored holds data that is not its own.
        for (const auto &[path, node] : tree_of(root)) {
          if (!S_ISREG(node.mode) || node.content.empty()) continue;
          const string orig = slurp(p("good") + path);
          EXPECT_EQ(node.content, orig) << path << ": " << c.what << " " << delta << " at " << at;
        }
        clear_dir(root);
      }
    }
  }
  EXPECT_NE(log().find("Archive stream broken in the entry '" + p("r") + "//d/two'"), string::npos);
}

TEST_F(Reader, DamagedEntriesFailByNameAndTheOthersAreRestored) {
  const auto f = [](const string &locat, const string &data) { return file_entry(locat, data).props; };
  const auto good = raw_entry(f("/before", "before"), {"before"});
  const auto after = raw_entry(f("/after", "after"), {"after"});
  const string right = fletcher_text(record_of(pairs_of(f("/bad", "data"))) + record_of(record_of("data")));
  const string wrong = right == "1" ? "2" : "1";
  struct Case {
    const char *what;
    string entry;
    string log;
  } cases[] = {
      {"checksum of a file", raw_entry(f("/bad", "data"), {"data"}, wrong),
       "The entry '" + p("root") + "//bad' does not match its checksum (" + wrong + " in the stream, " + right + " read)"},
      {"checksum of a directory", raw_entry(dir_entry("/bad").props, {}, "7"), "The entry '" + p("root") + "//bad' does not match its checksum"},
      {"checksum of a link", raw_entry(link_entry("/bad", "before").props, {}, "7"), "The entry '" + p("root") + "//bad' does not match its checksum"},
      {"a FIFO's type", raw_entry({{"s_locat", "/bad"}, {"s_cmpnt", "bad"}, {"n_mode", "4516"}}, {}),
       "The entry '" + p("root") + "//bad' is of an unknown type (mode 4516): not restored"},
      {"a link without its target", raw_entry({{"s_locat", "/bad"}, {"s_cmpnt", "bad"}, {"n_mode", "41471"}, {"s_fslnk", "x"}}, {}),
       "The link '" + p("root") + "//bad' has no target: not restored"},
  };
  for (const Case &c : cases) {
    const string root = p("root");
    EXPECT_FALSE(restore_bytes(good + c.entry + after, root.c_str())) << c.what;
    EXPECT_EQ(slurp(p("root/before")), "before") << c.what;
    EXPECT_EQ(slurp(p("root/after")), "after") << c.what;
    struct stat st;
    EXPECT_NE(lstat(p("root/bad").c_str(), &st), 0) << c.what;
    EXPECT_NE(log().find(c.log), string::npos) << c.what << "\n" << log();
    clear_dir(root);
  }
}

TEST_F(Reader, MalformedRecordsEndTheReading) {
  const auto f = [](const string &locat, const string &data) { return file_entry(locat, data).props; };
  const string good = raw_entry(f("/before", "before"), {"before"});
  const string props = record_of(pairs_of(f("/bad", "data")));
  string cut_pair = record_of(pairs_of(f("/bad", "data")));
  cut_pair.replace(5, 11, string("00016\0" "00011", 11));  // the record ends inside s_locat's value
  const string data = record_of(record_of("data"));
  struct Case {
    const char *what;
    string bytes;
    string log;
  } cases[] = {
      {"bare pairs between entries", good + pairs_of({{"x", "y"}}) + good, "Archive stream broken: a record head was expected"},
      {"a head without its NUL", good + string("b_00\0" "00010x00005", 16) + "hello",
       "Archive stream broken: a record head without its NUL"},
      {"a head with a letter for a digit", good + string("b_00\0" "0001a\0" "00005", 16) + "hello",
       "Archive stream broken: a record head with a length that is not a number"},
      {"head numbers that do not agree", good + string("b_00\0" "00011\0" "00005", 16) + "hello",
       "Archive stream broken: the two lengths of a record head do not agree"},
      {"a record ending inside a pair", good + cut_pair, "a record ends inside a pair"},
      {"a data record with more than its data", good + props + string("b_00\0" "00026\0" "00021", 16) + record_of("data") + "extra",
       "Archive stream broken in the entry '" + p("root") + "//bad': the length of a data record does not agree"},
      {"a checksum record with another pair", good + props + data + record_of(pairs_of({{"n_cksum", "1"}, {"x", "y"}})),
       "Archive stream broken in the entry '" + p("root") + "//bad': the checksum record holds more than the checksum"},
  };
  for (const Case &c : cases) {
    const string root = p("root");
    EXPECT_FALSE(restore_bytes(c.bytes, root.c_str())) << c.what;
    EXPECT_EQ(slurp(p("root/before")), "before") << c.what;
    EXPECT_NE(access(p("root/bad").c_str(), F_OK), 0) << c.what;
    EXPECT_NE(log().find(c.log), string::npos) << c.what << "\n" << log();
    clear_dir(root);
  }
}

TEST_F(Reader, AnEntryWhosePathHoldsAFifoOrSocketIsRefusedWithoutOpeningIt) {
  struct Case {
    const char *what;
    std::function<int(const string &)> make;
    mode_t type;
  } cases[] = {
      {"FIFO", [](const string &path) { return mkfifo(path.c_str(), 0644); }, S_IFIFO},
      {"socket",
       [](const string &path) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
         int rc = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
         close(fd);
         return rc;
       },
       S_IFSOCK},
  };
  // A reader that opened the FIFO for writing would wait here for ever.
  alarm(60);
  for (const Case &c : cases) {
    for (const string &data : {string(), string("data")}) {
      const string root = p("root");
      ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
      ASSERT_EQ(c.make(root + "/node"), 0) << c.what;
      EXPECT_FALSE(restore_bytes(stream_of({file_entry("/node", data), file_entry("/after", "after")}), root.c_str()))
          << c.what;
      struct stat st;
      ASSERT_EQ(lstat((root + "/node").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.what;
      EXPECT_EQ(slurp(root + "/after"), "after") << c.what;
      EXPECT_NE(log().find("'" + root + "//node' is not a regular file: the entry is refused"), string::npos) << c.what;
      clear_dir(root);
    }
  }
  alarm(0);
}

TEST_F(Reader, MissingParentsGetTheDefaultModeAndReadOnlyDirectoriesTheirsAtTheEnd) {
  const string bytes = stream_of({dir_entry("/top", 0555), dir_entry("/top/sub", 0500), file_entry("/top/sub/f", "f", 0644),
                                  link_entry("/top/l", "sub"), dir_entry("/a/b/c", 0555), file_entry("/a/b/c/g", "g"),
                                  link_entry("/x/y/l", "../a")});
  const string root = p("root");
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  // As a user who is not the super-user, whom modes bind.
  const uid_t user = geteuid() == 0 ? 65534 : geteuid();
  ASSERT_EQ(chown(root.c_str(), user, user), 0);
  // The user must reach the root through the product tree.
  ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(2);
    _exit(restore_bytes(bytes, root.c_str()) ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << log();
  const struct {
    const char *rel;
    unsigned mode;
  } want[] = {{"/top", S_IFDIR | 0555}, {"/top/sub", S_IFDIR | 0500}, {"/top/sub/f", S_IFREG | 0644},
              {"/top/l", S_IFLNK | 0777}, {"/a", S_IFDIR | 0755},         {"/a/b", S_IFDIR | 0755},
              {"/a/b/c", S_IFDIR | 0555}, {"/a/b/c/g", S_IFREG | 0644},  {"/x", S_IFDIR | 0755},
              {"/x/y", S_IFDIR | 0755}};
  const auto got = tree_of(root);
  for (const auto &w : want) {
    ASSERT_EQ(got.count(w.rel), 1u) << w.rel;
    EXPECT_EQ(got.at(w.rel).mode, w.mode) << w.rel;
  }
  EXPECT_EQ(got.at("/top/sub/f").content, "f");
  EXPECT_EQ(got.at("/a/b/c/g").content, "g");
  // A directory that was there already keeps its mode.
  ASSERT_EQ(mkdir(p("root2").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(p("root2/top").c_str(), 0750), 0);
  ASSERT_TRUE(restore_bytes(stream_of({dir_entry("/top", 0555)}), p("root2").c_str()));
  struct stat sb;
  ASSERT_EQ(stat(p("root2/top").c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0750u);
  for (const auto &w : want)
    if (S_ISDIR(w.mode)) chmod((root + w.rel).c_str(), 0755);
}

struct Fly {
  std::vector<string> opened;
  string bytes;
  int closed = 0;
  bool refuse_bytes = false;
};

TEST_F(Reader, OnTheFlyHandsEveryFileToTheCallbacks) {
  const string bytes = stream_of({file_entry("/a", "alpha"), file_entry("/b", pattern(5000))});
  for (bool refuse : {false, true}) {
    Fly fly;
    fly.refuse_bytes = refuse;
    FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    okuar_restore *r = new_okuar_restore_on_the_fly(
        f, nullptr,
        [](plist *entry, void *u) {
          static_cast<Fly *>(u)->opened.push_back(*xlgetprop(entry, "s_locat"));
          return true;
        },
        [](int byte, void *u) {
          static_cast<Fly *>(u)->bytes += static_cast<char>(byte);
          return !static_cast<Fly *>(u)->refuse_bytes;
        },
        [](void *u) {
          ++static_cast<Fly *>(u)->closed;
          return true;
        },
        &fly);
    EXPECT_EQ(okuar_restore_files(r, p("root").c_str()), !refuse);
    delete_okuar_restore(r);
    std::fclose(f);
    if (!refuse) {
      EXPECT_EQ(fly.opened, (std::vector<string>{"/a", "/b"}));
      EXPECT_EQ(fly.bytes, "alpha" + pattern(5000));
      EXPECT_EQ(fly.closed, 2);
    }
  }
  EXPECT_NE(access(p("root/a").c_str(), F_OK), 0);
}

TEST_F(Reader, InMemoryExtraction) {
  auto head = [](int len) {
    string h(16, '\0');
    okuar_put_head(h.data(), len);
    return h;
  };
  const string stream = string("s_locat\0/x/f\0s_cmpnt\0f\0n_mode\0" "33188\0", 36) + head(5) + "hello" +
                        string("n_cksum\0" "1\0", 10) + string("s_locat\0/x/d\0s_cmpnt\0d\0n_mode\0" "16877\0n_cksum\0" "2\0", 46);
  FILE *f = fmemopen(const_cast<char *>(stream.data()), stream.size(), "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  okuar_entry *e = okuar_extract_file(r);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(string(reinterpret_cast<char *>(e->data), static_cast<size_t>(e->length)), "hello");
  EXPECT_STREQ(*xlgetprop(e->props, "s_locat"), "/x/f");
  delete_okuar_entry(e);
  delete_okuar_restore(r);
  std::fclose(f);
  f = fmemopen(const_cast<char *>(stream.data()), stream.size(), "rb");
  r = new_okuar_restore(f, nullptr);
  std::vector<string> seen;
  EXPECT_TRUE(okuar_extract_files_to_disk(r, p("root").c_str(),
                                          [](const char *path, void *u) { static_cast<std::vector<string> *>(u)->push_back(path); },
                                          &seen));
  delete_okuar_restore(r);
  std::fclose(f);
  EXPECT_EQ(seen, (std::vector<string>{p("root") + "//x/f", p("root") + "//x/d"}));
  EXPECT_EQ(slurp(p("root/x/f")), "hello");
  struct stat st;
  ASSERT_EQ(stat(p("root/x/d").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Reader, UngetcStepsBackOneByte) {
  const string bytes = "abc";
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  EXPECT_FALSE(_okuar_ungetc(r));
  EXPECT_EQ(_okuar_getc(r), 'a');
  EXPECT_EQ(_okuar_getc(r), 'b');
  EXPECT_TRUE(_okuar_ungetc(r));
  EXPECT_EQ(_okuar_getc(r), 'b');
  EXPECT_EQ(_okuar_getc(r), 'c');
  // A byte stepped back over is not summed twice: "abc" gives 10060.
  EXPECT_EQ(r->sum1 * 256 + r->sum2 % 255, 10060u);
  EXPECT_EQ(_okuar_getc(r), -1);
  EXPECT_EQ(r->src_state, 5);
  EXPECT_FALSE(_okuar_ungetc(r));
  delete_okuar_restore(r);
  std::fclose(f);
}

}  // namespace
