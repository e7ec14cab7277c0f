// The writer: record heads and data records byte for byte, the checksum kinds, the
// entries of every kind of object, the walk's order and its stop, and the writer
// over a session (one vector per record).
#include "sysdbsvc/archive/okuar_backup.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "acx/tests/acx_testutil.h"
#include "sysdbsvc/archive/okuar_chksum.h"
#include "sysdbsvc/archive/okuar_format.h"
#include "sysdbsvc/tests/okuar_testutil.h"

namespace {
using namespace okuartest;
using std::string;

class Writer : public Scratch {};

// The next n vectors the peer of a writer's session receives, joined: each one binary
// value holding one record, its last flag clear.
string vectors_received(acxtest::SessionPair &pair, size_t n) {
  string joined;
  for (size_t i = 0; i < n; ++i) {
    int argc = 0, last = -1;
    void **values = nullptr;
    int *types = nullptr;
    EXPECT_EQ(acx_rcv(pair.b, &argc, &values, &types, &last, 1), -1) << "vector " << i;
    if (argc != 1 || !types || types[0] >= 0) {
      ADD_FAILURE() << "vector " << i << " is no single binary value";
      dts_free(argc, values, types, -1);
      break;
    }
    EXPECT_EQ(last, 0);
    const string v(static_cast<char *>(values[0]), static_cast<size_t>(-types[0]));
    EXPECT_EQ(records(v).size(), 1u) << "vector " << i;
    joined += v;
    dts_free(argc, values, types, -1);
  }
  return joined;
}

TEST_F(Writer, PropertyRecordHeadOfA26ByteBody) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  const char *names[] = {"s_host", nullptr};
  const char *values[] = {"abcdefghijklmnopqr", nullptr};  // 7 + 19 bytes with the NULs
  const int lens[] = {19, 0};
  ASSERT_TRUE(_okuar_backup_push_props(w, names, values, lens));
  delete_okuar_backup(w);
  EXPECT_EQ(m.bytes(), string("b_00\0" "00031\0" "00026" "s_host\0abcdefghijklmnopqr\0", 42));
}

TEST_F(Writer, DataRecordOf100Bytes) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  const string data = pattern(100);
  ASSERT_TRUE(_okuar_backup_push_bin(w, data.data(), 100));
  ASSERT_TRUE(_okuar_backup_push_bin(w, data.data(), 0));
  delete_okuar_backup(w);
  EXPECT_EQ(m.bytes(), string("b_00\0" "00121\0" "00116" "b_00\0" "00105\0" "00100", 32) + data);
}

TEST_F(Writer, ChecksumKinds) {
  struct Case {
    int kind;
    const char *input;
    const char *text;
  } cases[] = {
      {0, "abc", "10060"},
      {1, "123456789", "4236843288"},  // 0xFC891918, the CRC-32/BZIP2 check value
      {2, "abc", "294"},
  };
  for (const Case &c : cases) {
    okuar_chksum_reset();
    chksumtype = c.kind;
    okuar_chksum_update(reinterpret_cast<const unsigned char *>(c.input), std::strlen(c.input));
    char text[32];
    okuar_chksum_text(text, sizeof text);
    EXPECT_STREQ(text, c.text) << "kind " << c.kind;
    if (c.kind == 0) {
      EXPECT_EQ(flsum1, 39u);
      EXPECT_EQ(flsum2, 76u);
    }
  }
  // Split over flushes, the sums come out the same.
  const string big = pattern(200000);
  okuar_chksum_reset();
  okuar_chksum_update(reinterpret_cast<const unsigned char *>(big.data()), 70001);
  okuar_chksum_update(reinterpret_cast<const unsigned char *>(big.data()) + 70001, big.size() - 70001);
  char text[32];
  okuar_chksum_text(text, sizeof text);
  EXPECT_EQ(text, fletcher_text(big));
}

TEST_F(Writer, InichksumChoosesTheKindFromThePreference) {
  struct Case {
    const char *pref;
    int kind;
    const char *line;
  } cases[] = {
      {"1", 1, "Using CRC checksum for file checking"},
      {"2", 2, "Using byte summation checksum for file checking"},
      {"7", 0, "Using Fletcher's algorithm for file checking"},
      {nullptr, 0, "Using Fletcher's algorithm for file checking"},
  };
  for (const Case &c : cases) {
    string entry = c.pref ? string("CHECKSUM=") + c.pref : "OTHER=1";
    char *env[] = {entry.data(), nullptr};
    myenviron = env;
    inichksum();
    EXPECT_EQ(chksumtype, c.kind);
    string log_text = log();
    EXPECT_NE(log_text.rfind(c.line), string::npos) << c.line;
    okuar_chksum_reset();
    EXPECT_EQ(chksumtype, 0);
  }
}

TEST_F(Writer, EmptyFileHasItsPropertiesAndChecksumOnly) {
  put_file(p("empty"), "", 0640);
  struct stat st;
  ASSERT_EQ(lstat(p("empty").c_str(), &st), 0);
  const string bytes = archive_of(p("empty"));
  auto recs = records(bytes);
  ASSERT_EQ(recs.size(), 2u);
  std::vector<std::pair<string, string>> want = {
      {"s_host", ""},
      {"s_locat", p("empty")},
      {"s_cmpnt", "empty"},
      {"n_mode", std::to_string(st.st_mode & 0xFFFF)},
      {"n_uid", std::to_string(st.st_uid)},
      {"n_gid", std::to_string(st.st_gid)},
      {"n_size", "0"},
      {"n_mtime", std::to_string(st.st_mtime)},
      {"n_atime", std::to_string(st.st_atime)},
      {"n_ctime", std::to_string(st.st_ctime)},
  };
  EXPECT_EQ(recs[0].pairs, want);
  const size_t first = 16 + std::stoul(bytes.substr(11, 5));
  EXPECT_EQ(recs[1].pairs, (std::vector<std::pair<string, string>>{{"n_cksum", fletcher_text(bytes.substr(0, first))}}));
}

TEST_F(Writer, FileOf10000BytesGivesRecordsOf4096And4096And1808) {
  const string data = pattern(10000);
  put_file(p("f"), data);
  const string bytes = archive_of(p("f"));
  auto recs = records(bytes);
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[0].value("n_size"), "10000");
  std::vector<size_t> sizes;
  string joined;
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(recs[i].data);
    sizes.push_back(recs[i].bytes.size());
    joined += recs[i].bytes;
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{4096, 4096, 1808}));
  EXPECT_EQ(joined, data);
  // The checksum covers everything of the entry before the checksum record.
  EXPECT_EQ(recs[4].value("n_cksum"), fletcher_text(bytes.substr(0, bytes.size() - (16 + 8 + recs[4].value("n_cksum").size() + 1))));
}

// The data of a large file in records of 4096 bytes, the rest in the last one, also
// where the file ends on a whole number of blocks or past what the writer reads at
// once; over a session each record is a vector of its own, the same bytes.
TEST_F(Writer, ALargeFileGivesFullRecordsWithItsRestLast) {
  constexpr size_t B = OKUAR_DATA_BLOCK;
  const size_t sizes[] = {15 * B, 15 * B + 1, 16 * B, 33 * B + 123};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const string data = pattern(size, static_cast<unsigned>(size));
    put_file(p("f"), data);
    archive_of(p("f"));  // the first reading moves the access time
    const string bytes = archive_of(p("f"));
    auto recs = records(bytes);
    const size_t blocks = (size + B - 1) / B;
    ASSERT_EQ(recs.size(), blocks + 2);
    string joined;
    for (size_t i = 1; i <= blocks; ++i) {
      ASSERT_TRUE(recs[i].data);
      EXPECT_EQ(recs[i].bytes.size(), i < blocks ? B : size - (blocks - 1) * B) << "record " << i;
      joined += recs[i].bytes;
    }
    EXPECT_EQ(joined, data);
    const string cksum = recs.back().value("n_cksum");
    EXPECT_EQ(cksum, fletcher_text(bytes.substr(0, bytes.size() - (16 + 8 + cksum.size() + 1))));

    acxtest::SessionPair pair;
    okuar_backup *w = new_okuar_backup(nullptr, pair.a);
    struct stat st;
    ASSERT_EQ(lstat(p("f").c_str(), &st), 0);
    ASSERT_TRUE(okuar_backup_file(w, dir.c_str(), "f", &st));
    delete_okuar_backup(w);
    EXPECT_EQ(vectors_received(pair, recs.size()), bytes);
  }
}

// A send that fails among a file's records: the file fails, and the output file
// holds what flushing the records one by one gives it (every record up to the one
// whose send failed, and that one again when the writer goes, as it stays in the
// buffer). The peer has gone and the connection writes what it holds every 10,000
// bytes, so that the failure comes in the middle of what the writer reads at once.
TEST_F(Writer, ASendFailingAmongAFilesRecordsLeavesWhatRecordByRecordFlushesLeave) {
  const string data = pattern(40 * OKUAR_DATA_BLOCK + 7);
  put_file(p("f"), data);
  archive_of(p("f"));
  struct stat st;
  ASSERT_EQ(lstat(p("f").c_str(), &st), 0);
  auto dead_writer = [](acxtest::SessionPair &pair, FILE *out) {
    close(pair.b->pconn->sockfd);
    pair.b->pconn->sockfd = -1;
    pair.a->pconn->flags |= PCONN_DELAYED;
    pair.a->pconn->wcapacity = 10000;
    return new_okuar_backup(out, pair.a);
  };
  MemArchive ours;
  {
    acxtest::SessionPair pair;
    okuar_backup *w = dead_writer(pair, ours.f);
    EXPECT_FALSE(okuar_backup_file(w, dir.c_str(), "f", &st));
    delete_okuar_backup(w);
  }
  const string got = ours.bytes();
  auto recs = records(got);
  ASSERT_GE(recs.size(), 3u);
  const size_t props = 16 + std::stoul(got.substr(11, 5));
  ASSERT_FALSE(recs[0].data);

  // The same property record, then the file's blocks pushed one by one.
  MemArchive ref;
  {
    acxtest::SessionPair pair;
    okuar_backup *w = dead_writer(pair, ref.f);
    okuar_chksum_reset();
    std::memcpy(w->pos, got.data(), props);
    w->pos += props;
    ASSERT_TRUE(_okuar_backup_flush_buffer(w));
    bool pushed = true;
    for (size_t at = 0; pushed && at < data.size(); at += OKUAR_DATA_BLOCK)
      pushed = _okuar_backup_push_bin(w, data.data() + at, static_cast<int>(std::min<size_t>(OKUAR_DATA_BLOCK, data.size() - at)));
    EXPECT_FALSE(pushed);
    delete_okuar_backup(w);
  }
  const string want = ref.bytes();
  EXPECT_EQ(got, want);
  // Neither the whole file nor its checksum went out, and the failure was not in the
  // first read's first or last record.
  const size_t sent = records(want).size() - 2;
  EXPECT_GT(sent, 1u);
  EXPECT_LT(sent, 14u);
}

TEST_F(Writer, SizeIsTheLow32BitsAsASignedNumber) {
  put_file(p("f"), "");
  struct stat st;
  ASSERT_EQ(lstat(p("f").c_str(), &st), 0);
  st.st_size = 0x180000005LL;  // the data read are the file's own, none here
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  ASSERT_TRUE(okuar_backup_file(w, dir.c_str(), "f", &st));
  delete_okuar_backup(w);
  auto recs = records(m.bytes());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].value("n_size"), "-2147483643");
}

TEST_F(Writer, EmptyDirectoryAndLinkToADirectory) {
  ASSERT_EQ(mkdir(p("top").c_str(), 0750), 0);
  ASSERT_EQ(mkdir(p("top/empty").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(p("elsewhere").c_str(), 0755), 0);
  put_file(p("elsewhere/inside"), "not archived");
  ASSERT_EQ(symlink(p("elsewhere").c_str(), p("top/lnk").c_str()), 0);
  auto recs = records(archive_of(p("top")));
  // top: 2 records, then its two children in listing order, 2 records each.
  ASSERT_EQ(recs.size(), 6u);
  EXPECT_EQ(recs[0].pairs.size(), 6u);
  EXPECT_EQ(recs[0].value("s_locat"), p("top"));
  EXPECT_EQ(recs[1].pairs.size(), 1u);
  std::vector<string> order;
  for (size_t i = 2; i < 6; i += 2) {
    order.push_back(recs[i].value("s_cmpnt"));
    EXPECT_EQ(recs[i + 1].pairs[0].first, "n_cksum");
    if (recs[i].value("s_cmpnt") == "lnk") {
      EXPECT_EQ(recs[i].pairs.size(), 8u);
      EXPECT_EQ(recs[i].value("s_fslnk"), p("elsewhere"));
      EXPECT_EQ(recs[i].value("s_flink"), p("elsewhere"));
      EXPECT_EQ(recs[i].value("n_mode"), std::to_string(S_IFLNK | 0777));
    } else {
      EXPECT_EQ(recs[i].pairs.size(), 6u);
      EXPECT_EQ(recs[i].value("s_locat"), p("top/empty"));
      EXPECT_EQ(recs[i].value("n_mode"), std::to_string(S_IFDIR | 0700));
    }
  }
  EXPECT_EQ(order, listing(p("top")));
}

TEST_F(Writer, FifoInTheTreeIsLeftOutWithoutALogLine) {
  ASSERT_EQ(mkdir(p("top").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(p("top/pipe").c_str(), 0644), 0);
  put_file(p("top/file"), "x");
  const string before = log();
  bool ok = false;
  auto recs = records(archive_of(p("top"), &ok));
  EXPECT_TRUE(ok);
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[2].value("s_cmpnt"), "file");
  EXPECT_EQ(log().find("pipe", before.size()), string::npos);
}

TEST_F(Writer, WalkIsDepthFirstInListingOrder) {
  for (const char *d : {"t", "t/a", "t/a/x", "t/b"}) ASSERT_EQ(mkdir(p(d).c_str(), 0755), 0);
  for (const char *f : {"t/a/1", "t/a/x/2", "t/b/3", "t/4"}) put_file(p(f), f);
  std::vector<string> want;
  std::function<void(const string &)> walk = [&](const string &rel) {
    want.push_back(p(rel));
    struct stat st;
    lstat(p(rel).c_str(), &st);
    if (S_ISDIR(st.st_mode))
      for (const string &n : listing(p(rel))) walk(rel + "/" + n);
  };
  walk("t");
  std::vector<string> got;
  for (const Record &r : records(archive_of(p("t"))))
    if (!r.data && r.pairs[0].first == "s_host") got.push_back(r.value("s_locat"));
  EXPECT_EQ(got, want);
}

TEST_F(Writer, PathRules) {
  ASSERT_EQ(chdir(dir.c_str()), 0);
  put_file("f", "");
  ASSERT_EQ(symlink("f", "h:l"), 0);
  struct stat fst, lst, dst;
  ASSERT_EQ(lstat("f", &fst), 0);
  ASSERT_EQ(lstat("h:l", &lst), 0);
  ASSERT_EQ(mkdir(p("d").c_str(), 0755), 0);
  ASSERT_EQ(lstat(p("d").c_str(), &dst), 0);
  struct Case {
    int kind;  // 0 file, 1 link, 2 directory
    string parent, name, locat;
  } cases[] = {
      {0, "", "f", "f"},
      {0, dir + "/", "f", dir + "/f"},
      {0, dir, "f", dir + "/f"},
      {1, "h:", "l", "h:l"},
      {1, dir + "/", "h:l", dir + "/h:l"},
      {2, dir + "/", "d", dir + "/d"},
      {2, dir + "//", "d", dir + "/d"},
  };
  for (const Case &c : cases) {
    MemArchive m;
    okuar_backup *w = new_okuar_backup(m.f, nullptr);
    bool ok;
    if (c.kind == 0) ok = okuar_backup_file(w, c.parent.c_str(), c.name.c_str(), &fst);
    else if (c.kind == 1) ok = okuar_backup_link(w, c.parent.c_str(), c.name.c_str(), &lst);
    else ok = okuar_backup_dir(w, c.parent.c_str(), c.name.c_str(), &dst);
    delete_okuar_backup(w);
    EXPECT_TRUE(ok) << c.parent << " " << c.name;
    auto recs = records(m.bytes());
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0].value("s_locat"), c.locat) << c.parent << " " << c.name;
  }
  EXPECT_FALSE(okuar_backup_file2(nullptr, "f", &fst));
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  EXPECT_FALSE(okuar_backup_file2(w, "f", &fst));
  EXPECT_FALSE(okuar_backup_file2(w, (string(1100, 'a') + "/f").c_str(), &fst));
  EXPECT_TRUE(okuar_backup_file2(w, (dir + "/f").c_str(), &fst));
  delete_okuar_backup(w);
  EXPECT_EQ(records(m.bytes())[0].value("s_locat"), dir + "/f");
}

TEST_F(Writer, PropertyListPastTheFreeBufferIsSplitIntoTwoRecords) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  const string a(40000, 'a'), b(30000, 'b');
  const char *names[] = {"one", "two", "three", nullptr};
  const char *values[] = {a.c_str(), b.c_str(), "3", nullptr};
  const int lens[] = {40001, 30001, 2, 0};
  ASSERT_TRUE(_okuar_backup_push_props(w, names, values, lens));
  delete_okuar_backup(w);
  const string bytes = m.bytes();
  auto recs = records(bytes);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].pairs, (std::vector<std::pair<string, string>>{{"one", a}}));
  EXPECT_EQ(recs[1].pairs, (std::vector<std::pair<string, string>>{{"two", b}, {"three", "3"}}));
  EXPECT_EQ(bytes.substr(0, 16), string("b_00\0" "40010\0" "40005", 16));
}

TEST_F(Writer, PairLargerThanARecordIsRefused) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  // "n", its NUL, the value and its NUL: 63471 bytes fit, 63472 do not.
  const string fits(OKUAR_MAX_BODY - 3, 'v'), too_big(OKUAR_MAX_BODY - 2, 'v');
  const char *names[] = {"n", nullptr};
  const char *values[] = {fits.c_str(), nullptr};
  const int lens[] = {static_cast<int>(fits.size()) + 1, 0};
  EXPECT_TRUE(_okuar_backup_push_props(w, names, values, lens));
  const char *values2[] = {too_big.c_str(), nullptr};
  const int lens2[] = {static_cast<int>(too_big.size()) + 1, 0};
  EXPECT_FALSE(_okuar_backup_push_props(w, names, values2, lens2));
  delete_okuar_backup(w);
  EXPECT_EQ(records(m.bytes()).size(), 1u);
}

TEST_F(Writer, ReadErrorFailsTheFile) {
  // A directory opened as a file reads with an error.
  ASSERT_EQ(mkdir(p("d").c_str(), 0755), 0);
  struct stat st;
  ASSERT_EQ(lstat(p("d").c_str(), &st), 0);
  st.st_mode = S_IFREG | 0644;
  st.st_size = 4096;
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  EXPECT_FALSE(okuar_backup_file(w, dir.c_str(), "d", &st));
  EXPECT_FALSE(okuar_backup_file(w, dir.c_str(), "missing", &st));
  delete_okuar_backup(w);
  EXPECT_NE(log().find("Unable to open file '" + p("missing") + "'"), string::npos);
}

TEST_F(Writer, StopEndsTheWalkBeforeTheNextChildAndFailsLaterCalls) {
  ASSERT_EQ(mkdir(p("t").c_str(), 0755), 0);
  for (const char *f : {"t/1", "t/2", "t/3"}) put_file(p(f), f);
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  auto stop_after = [](const char *, const char *, const struct stat *, void *user) {
    okuar_backup_stop(static_cast<okuar_backup *>(user));
    return true;
  };
  ASSERT_TRUE(okuar_backup_set_handlers(w, nullptr, nullptr, nullptr, stop_after, nullptr, nullptr, w));
  struct stat st;
  ASSERT_EQ(lstat(p("t").c_str(), &st), 0);
  EXPECT_TRUE(okuar_backup_dir(w, dir.c_str(), "t", &st));
  // The directory's entry and the first file's.
  auto recs = records(m.bytes());
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[2].value("s_cmpnt"), listing(p("t"))[0]);
  EXPECT_FALSE(okuar_backup_dir(w, dir.c_str(), "t", &st));
  EXPECT_FALSE(okuar_backup_file(w, p("t").c_str(), "1", &st));
  EXPECT_FALSE(okuar_backup_link(w, p("t").c_str(), "1", &st));
  EXPECT_FALSE(okuar_backup_onthefly_sendprops(w, nullptr, nullptr, nullptr));
  delete_okuar_backup(w);
  EXPECT_EQ(records(m.bytes()).size(), 5u);
}

TEST_F(Writer, OnTheFlyObject) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  const char *names[] = {"s_locat", "n_mode", nullptr};
  const char *values[] = {"x/y", "33188", nullptr};
  const int lens[] = {4, 6, 0};
  ASSERT_TRUE(okuar_backup_onthefly_sendprops(w, names, values, lens));
  const string data = pattern(5000);
  ASSERT_TRUE(okuar_backup_onthefly_writedata(w, data.data(), 5000));
  EXPECT_FALSE(okuar_backup_onthefly_writedata(w, nullptr, 5));
  ASSERT_TRUE(okuar_backup_onthefly_end(w));
  delete_okuar_backup(w);
  const string bytes = m.bytes();
  auto recs = records(bytes);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].bytes, data);
  EXPECT_EQ(recs[2].value("n_cksum"), fletcher_text(bytes.substr(0, bytes.size() - 16 - 8 - recs[2].value("n_cksum").size() - 1)));
  EXPECT_FALSE(okuar_backup_onthefly_end(nullptr));
}

TEST_F(Writer, OverASessionEachRecordIsOneVectorWithTheLastFlagClear) {
  ASSERT_EQ(mkdir(p("t").c_str(), 0755), 0);
  put_file(p("t/f"), pattern(9000));
  archive_of(p("t"));  // the first reading moves the access times (see session_stream)
  const string file_form = archive_of(p("t"));
  acxtest::SessionPair pair;
  okuar_backup *w = new_okuar_backup(nullptr, pair.a);
  struct stat st;
  ASSERT_EQ(lstat(p("t").c_str(), &st), 0);
  ASSERT_TRUE(okuar_backup_dir(w, dir.c_str(), "t", &st));
  delete_okuar_backup(w);
  EXPECT_EQ(vectors_received(pair, records(file_form).size()), file_form);
}

// Everything sent to the socket so far, read without waiting.
string drained(int fd) {
  string out;
  for (const auto &piece : acxtest::writes_seen(fd)) out.append(piece.begin(), piece.end());
  return out;
}

// The stream of the tree at t over a session as a peer reads it. The first reading
// of a new file or directory moves its access time (relatime), which the stream
// carries: a test comparing streams takes the second one.
string session_stream(const string &dir, const string &tree) {
  acxtest::SessionPair pair;
  okuar_backup *w = new_okuar_backup(nullptr, pair.a);
  struct stat st;
  EXPECT_EQ(lstat((dir + "/" + tree).c_str(), &st), 0);
  EXPECT_TRUE(okuar_backup_dir(w, dir.c_str(), tree.c_str(), &st));
  delete_okuar_backup(w);
  return drained(pair.b->pconn->sockfd);
}

// While the writer lives its connection holds the records back and writes them
// gathered (this small tree in one write, when the writer goes), byte for byte the
// stream of one vector per record; the connection then has its own mode back.
TEST_F(Writer, OverASessionTheRecordsLeaveGatheredAndTheConnectionGetsItsModeBack) {
  ASSERT_EQ(mkdir(p("t").c_str(), 0755), 0);
  put_file(p("t/f"), pattern(9000));
  put_file(p("t/g"), pattern(10));
  session_stream(dir, "t");
  const string stream = session_stream(dir, "t");
  acxtest::SessionPair pair(SOCK_SEQPACKET);
  pconn *c = pair.a->pconn;
  c->wcapacity = 123;
  okuar_backup *w = new_okuar_backup(nullptr, pair.a);
  EXPECT_TRUE(c->flags & PCONN_DELAYED);
  struct stat st;
  ASSERT_EQ(lstat(p("t").c_str(), &st), 0);
  ASSERT_TRUE(okuar_backup_dir(w, dir.c_str(), "t", &st));
  EXPECT_TRUE(acxtest::writes_seen(pair.b->pconn->sockfd).empty());
  delete_okuar_backup(w);
  EXPECT_FALSE(c->flags & PCONN_DELAYED);
  EXPECT_EQ(c->wcapacity, 123);
  EXPECT_EQ(c->wqueue, nullptr);
  auto writes = acxtest::writes_seen(pair.b->pconn->sockfd);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(string(writes[0].begin(), writes[0].end()), stream);
}

// A connection whose owner chose delayed writes stays as the owner set it: the
// records wait in its queue for the owner's flush.
TEST_F(Writer, AConnectionAlreadyInDelayedWritesIsLeftToItsOwner) {
  ASSERT_EQ(mkdir(p("t").c_str(), 0755), 0);
  put_file(p("t/f"), pattern(5000));
  session_stream(dir, "t");
  const string stream = session_stream(dir, "t");
  acxtest::SessionPair pair;
  pconn *c = pair.a->pconn;
  c->flags |= PCONN_DELAYED;
  c->wcapacity = 1 << 20;
  okuar_backup *w = new_okuar_backup(nullptr, pair.a);
  struct stat st;
  ASSERT_EQ(lstat(p("t").c_str(), &st), 0);
  ASSERT_TRUE(okuar_backup_dir(w, dir.c_str(), "t", &st));
  delete_okuar_backup(w);
  EXPECT_TRUE(c->flags & PCONN_DELAYED);
  EXPECT_EQ(c->wcapacity, 1 << 20);
  EXPECT_TRUE(drained(pair.b->pconn->sockfd).empty());
  EXPECT_EQ(nlp_flush_writes(c), -1);
  EXPECT_EQ(drained(pair.b->pconn->sockfd), stream);
}

// A peer that has gone: records held back fail when the writer goes, the connection
// is closed and the caller's next vector on it fails; nothing is left queued.
TEST_F(Writer, OverASessionToAPeerThatHasGoneTheNextVectorFails) {
  ASSERT_EQ(mkdir(p("t").c_str(), 0755), 0);
  put_file(p("t/f"), pattern(3000));
  acxtest::SessionPair pair;
  close(pair.b->pconn->sockfd);
  pair.b->pconn->sockfd = -1;
  okuar_backup *w = new_okuar_backup(nullptr, pair.a);
  struct stat st;
  ASSERT_EQ(lstat(p("t").c_str(), &st), 0);
  (void)okuar_backup_dir(w, dir.c_str(), "t", &st);
  delete_okuar_backup(w);
  EXPECT_EQ(pair.a->pconn->wqueue, nullptr);
  EXPECT_FALSE(pair.a->pconn->flags & PCONN_DELAYED);
  const char *text = "status";
  void *values[1] = {const_cast<char *>(text)};
  int types[1] = {DTS_ASCIIZ};
  EXPECT_EQ(acx_snd(pair.a, 1, values, types, 1, 1), 0);
}

}  // namespace
