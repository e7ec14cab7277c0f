// Test support of the archive stream: a scratch directory with a private log,
// trees made and compared, archives written to memory, and a small independent
// parser that lists a stream's records.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/progenv.h"
#include "sysdbsvc/archive/okuar_backup.h"
#include "sysdbsvc/archive/okuar_restore.h"
#include "testsupport/product_tree.h"

namespace okuartest {
using std::string;

// A product tree whose log (level 60) the test reads, and a scratch directory in it.
class Scratch : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  std::string dir;  // scratch directory, empty at the start
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    setenv("OKUARTLOGLEVEL", "60", 1);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "OKUART", "t", 0), 0);
    dir = tree.path("scratch");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  void TearDown() override { logclose(); }
  std::string log() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
  std::string p(const std::string &rel) const { return dir + "/" + rel; }
};

inline void put_file(const std::string &path, const std::string &content, int mode = 0644) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!content.empty()) {
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
  }
  std::fclose(f);
  ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
}

inline std::string slurp(const std::string &path) { return testsupport::read_file(path); }

// Bytes the generator gives for a file of n bytes (seeded by its name).
inline std::string pattern(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto &c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// A tree of every kind of object below top: directories (one empty, one 0700),
// files of several sizes and modes with old times, links (relative, upward,
// dangling).
inline void make_sample_tree(const std::string &top, std::size_t big) {
  for (const char *d : {"", "/sub", "/sub/deeper", "/empty", "/private"}) ASSERT_EQ(mkdir((top + d).c_str(), 0755), 0);
  ASSERT_EQ(chmod((top + "/private").c_str(), 0700), 0);
  struct F {
    const char *rel;
    std::size_t size;
    int mode;
  } files[] = {{"/zero", 0, 0600},         {"/one", 1, 0640},          {"/page", 4096, 0644},
               {"/sub/ten", 10000, 0755},  {"/sub/deeper/big", big, 0600}, {"/sub/odd", 4097, 0444},
               {"/private/secret", 5000, 0600}};
  unsigned seed = 1;
  for (const F &f : files) {
    put_file(top + f.rel, pattern(f.size, seed++), f.mode);
    timespec t[2] = {{100000 + static_cast<time_t>(seed), 0}, {200000 + static_cast<time_t>(seed), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (top + f.rel).c_str(), t, 0), 0);
  }
  ASSERT_EQ(symlink("one", (top + "/lnk").c_str()), 0);
  ASSERT_EQ(symlink("../sub", (top + "/sub/updir").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere/at/all", (top + "/dangling").c_str()), 0);
}

// Writes a stream into memory through a writer to a FILE*.
struct MemArchive {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = nullptr;
  MemArchive() { f = open_memstream(&buf, &len); }
  ~MemArchive() {
    if (f) std::fclose(f);
    std::free(buf);
  }
  std::string bytes() {
    std::fflush(f);
    return std::string(buf, len);
  }
};

// Archives the object at path (parent: the part before its last "/") into a string.
inline std::string archive_of(const std::string &path, bool *ok = nullptr) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  struct stat st;
  bool r = lstat(path.c_str(), &st) == 0;
  std::string parent = path.substr(0, path.rfind('/')), name = path.substr(path.rfind('/') + 1);
  if (r && S_ISDIR(st.st_mode)) r = okuar_backup_dir(w, parent.c_str(), name.c_str(), &st);
  else if (r && S_ISREG(st.st_mode)) r = okuar_backup_file(w, parent.c_str(), name.c_str(), &st);
  else if (r && S_ISLNK(st.st_mode)) r = okuar_backup_link(w, parent.c_str(), name.c_str(), &st);
  delete_okuar_backup(w);
  if (ok) *ok = r;
  return m.bytes();
}

// One record of a stream as a reader written for the tests sees it.
struct Record {
  bool data = false;
  std::vector<std::pair<std::string, std::string>> pairs;  // property record
  std::string bytes;                                       // data record
  std::string value(const std::string &name) const {
    for (const auto &p : pairs)
      if (p.first == name) return p.second;
    return "(absent)";
  }
};

// The records of a well-formed stream; ADD_FAILURE on a malformed one.
inline std::vector<Record> records(const std::string &s) {
  std::vector<Record> out;
  size_t i = 0;
  auto head = [&](size_t at, long *len) {
    if (at + 16 > s.size() || s.compare(at, 5, std::string("b_00\0", 5)) != 0 || s[at + 10] != '\0') return false;
    long first = std::stol(s.substr(at + 5, 5)), second = std::stol(s.substr(at + 11, 5));
    *len = second;
    return first == second + 5;
  };
  while (i < s.size()) {
    long len = 0;
    if (!head(i, &len) || i + 16 + static_cast<size_t>(len) > s.size()) {
      ADD_FAILURE() << "bad record head at offset " << i;
      return out;
    }
    Record r;
    long inner = 0;
    if (len >= 16 && head(i + 16, &inner) && inner + 16 == len) {
      r.data = true;
      r.bytes = s.substr(i + 32, static_cast<size_t>(inner));
    } else {
      std::string body = s.substr(i + 16, static_cast<size_t>(len));
      size_t k = 0;
      while (k < body.size()) {
        size_t n = body.find('\0', k), v = body.find('\0', n + 1);
        if (n == std::string::npos || v == std::string::npos) {
          ADD_FAILURE() << "bad pair in record at offset " << i;
          return out;
        }
        r.pairs.emplace_back(body.substr(k, n - k), body.substr(n + 1, v - n - 1));
        k = v + 1;
      }
    }
    out.push_back(r);
    i += 16 + static_cast<size_t>(len);
  }
  return out;
}

// Fletcher's sums modulo 255 as the checksum records carry them, byte by byte.
inline std::string fletcher_text(const std::string &bytes) {
  unsigned s1 = 0, s2 = 0;
  for (unsigned char b : bytes) {
    s1 += b;
    if (s1 > 254) s1 -= 255;
    s2 = (s2 + s1) % 255;
  }
  return std::to_string(s1 * 256 + s2);
}

// The names of a directory in listing order (what the writer follows).
inline std::vector<std::string> listing(const std::string &path) {
  std::vector<std::string> names;
  DIR *d = opendir(path.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

// What a tree holds, by path below its top: kind and mode, content or link target,
// modification time of files.
struct Node {
  unsigned mode = 0;
  std::string content;
  long mtime = 0;
  unsigned uid = 0, gid = 0;
  bool operator==(const Node &o) const = default;
};
inline void scan(const std::string &top, const std::string &rel, std::map<std::string, Node> *out,
                 bool with_times = true, bool with_owners = false) {
  for (const std::string &n : listing(top + rel)) {
    std::string r = rel + "/" + n, full = top + r;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    Node node;
    node.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) {
      node.content = slurp(full);
      if (with_times) node.mtime = st.st_mtime;
    } else if (S_ISLNK(st.st_mode)) {
      char t[4096];
      ssize_t k = readlink(full.c_str(), t, sizeof t);
      node.content.assign(t, k > 0 ? static_cast<size_t>(k) : 0);
    }
    if (with_owners) {
      node.uid = st.st_uid;
      node.gid = st.st_gid;
    }
    (*out)[r] = node;
    if (S_ISDIR(st.st_mode)) scan(top, r, out, with_times, with_owners);
  }
}
inline std::map<std::string, Node> tree_of(const std::string &top, bool with_times = true, bool with_owners = false) {
  std::map<std::string, Node> m;
  scan(top, "", &m, with_times, with_owners);
  return m;
}

// Restores a stream held in memory from a file source under root.
inline bool restore_bytes(const std::string &bytes, const char *root, int quick = 0) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  if (bytes.empty()) f = std::fopen("/dev/null", "rb");
  okuar_restore *r = new_okuar_restore(f, nullptr);
  okuar_restore_set_quick(r, quick);
  bool ok = okuar_restore_files(r, root);
  delete_okuar_restore(r);
  std::fclose(f);
  return ok;
}

// Streams of entries made with the writer's on-the-fly calls: each entry its
// properties (name, value) and its data.
struct Entry {
  std::vector<std::pair<string, string>> props;
  string data;
};
inline string stream_of(const std::vector<Entry> &entries) {
  MemArchive m;
  okuar_backup *w = new_okuar_backup(m.f, nullptr);
  for (const Entry &e : entries) {
    std::vector<const char *> names, values;
    std::vector<int> lens;
    for (const auto &pr : e.props) {
      names.push_back(pr.first.c_str());
      values.push_back(pr.second.c_str());
      lens.push_back(static_cast<int>(pr.second.size()) + 1);
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    lens.push_back(0);
    EXPECT_TRUE(okuar_backup_onthefly_sendprops(w, names.data(), values.data(), lens.data()));
    if (!e.data.empty()) {
      EXPECT_TRUE(okuar_backup_onthefly_writedata(w, e.data.data(), static_cast<int>(e.data.size())));
    }
    EXPECT_TRUE(okuar_backup_onthefly_end(w));
  }
  delete_okuar_backup(w);
  return m.bytes();
}
inline Entry file_entry(const string &locat, const string &data, int mode = 0644) {
  string name = locat.substr(locat.rfind('/') + 1);
  return {{{"s_locat", locat}, {"s_cmpnt", name}, {"n_mode", std::to_string(S_IFREG | mode)}, {"n_mtime", "1000"}, {"n_atime", "1000"}},
          data};
}
inline Entry dir_entry(const string &locat, int mode = 0755) {
  return {{{"s_locat", locat}, {"s_cmpnt", locat.substr(locat.rfind('/') + 1)}, {"n_mode", std::to_string(S_IFDIR | mode)}}, ""};
}
inline Entry link_entry(const string &locat, const string &target) {
  return {{{"s_locat", locat},
           {"s_cmpnt", locat.substr(locat.rfind('/') + 1)},
           {"n_mode", std::to_string(S_IFLNK | 0777)},
           {"s_fslnk", target},
           {"s_flink", target}},
          ""};
}

}  // namespace okuartest
