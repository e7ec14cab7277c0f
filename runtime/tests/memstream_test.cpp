/*
 * Exercises loading a file into the one in-memory text stream and finding files along a
 * colon-separated directory list. memopen answers either an ordinary stdio stream or the marker
 * NLS_MEMSTREAM, in which case the text lies between the globals thenlspc and nlslimit. That state
 * is shared, so a test must call memclose before it can load another file. The path searches leave
 * the path they found in the global thepath, which tells the tests which directory won.
 */
#include "runtime/memstream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "testsupport/product_tree.h"

namespace {

using testsupport::ProductTree;

TEST(MemStream, SmallFileIsAnOrdinaryStream) {
  ProductTree tree;
  // Nine and ten bytes lie on either side of the size from which memopen keeps the text in memory.
  std::string nine = tree.write("nine", "123456789");
  std::string ten = tree.write("ten", "123456789\n");

  FILE *f = memopen(nine.c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f, NLS_MEMSTREAM);
  char buf[32];
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "123456789");
  // memclose takes both kinds of stream and answers -1 for success.
  EXPECT_EQ(memclose(f), -1);
  EXPECT_EQ(thenlspc, nullptr);

  ASSERT_EQ(memopen(ten.c_str()), NLS_MEMSTREAM);
  ASSERT_NE(thenlspc, nullptr);
  // The limit points at the terminating NUL, behind the ten bytes of the file, so the text also
  // reads as a C string.
  EXPECT_EQ(nlslimit - thenlspc, 10);
  EXPECT_EQ(*nlslimit, '\0');
  EXPECT_EQ(std::string(thenlspc), "123456789\n");
  EXPECT_EQ(memclose(NLS_MEMSTREAM), -1);
  EXPECT_EQ(thenlspc, nullptr);
  EXPECT_EQ(nlslimit, nullptr);
}

TEST(MemStream, OneFileAtATimeAndMissingFiles) {
  ProductTree tree;
  std::string a = tree.write("a", "alpha alpha\n");
  std::string b = tree.write("b", "beta beta beta\n");
  EXPECT_EQ(memopen(tree.path("absent").c_str()), nullptr);
  EXPECT_EQ(memopen(nullptr), nullptr);
  EXPECT_EQ(memopen(tree.root().c_str()), nullptr);  // a directory is no text
  ASSERT_EQ(memopen(a.c_str()), NLS_MEMSTREAM);
  EXPECT_EQ(memopen(b.c_str()), nullptr);  // still holding a
  EXPECT_EQ(std::string(thenlspc), "alpha alpha\n");
  memclose(NLS_MEMSTREAM);
  ASSERT_EQ(memopen(b.c_str()), NLS_MEMSTREAM);
  EXPECT_EQ(std::string(thenlspc), "beta beta beta\n");
  memclose(NLS_MEMSTREAM);
  EXPECT_EQ(memclose(nullptr), 0);
}

TEST(MemStream, GetsLikeFgets) {
  ProductTree tree;
  std::string p = tree.write("two", "first line\nsecond");
  char buf[64];
  EXPECT_EQ(memgets(buf, sizeof buf), nullptr);  // nothing loaded
  ASSERT_EQ(memopen(p.c_str()), NLS_MEMSTREAM);
  EXPECT_STREQ(memgets(buf, 1), "");  // size 1: empty text, nothing consumed
  EXPECT_EQ(memgets(buf, 0), nullptr);
  // Size 6 leaves room for five characters and the NUL; the rest of the line stays for the next
  // call.
  EXPECT_STREQ(memgets(buf, 6), "first");  // cut at size-1
  EXPECT_STREQ(memgets(buf, sizeof buf), " line\n");
  // A last line without a newline is still delivered; only the call after it answers null.
  EXPECT_STREQ(memgets(buf, sizeof buf), "second");
  EXPECT_EQ(memgets(buf, sizeof buf), nullptr);
  memclose(NLS_MEMSTREAM);
}

// Runs in a directory that also holds the file, so that an empty path element
// taken for "." would be noticed.
struct PathSearch : ::testing::Test {
  ProductTree tree;
  std::string a, b, cwd;
  void SetUp() override {
    a = tree.path("a");
    b = tree.path("b");
    cwd = tree.path("cwd");
    // This name exists in b and cwd but not in a, while "both" exists in a and b, so a hit shows
    // which directory was taken first.
    tree.write("b/pre.only.suf", "in b\n");
    tree.write("a/both", "in a\n");
    tree.write("b/both", "in b\n");
    tree.write("cwd/pre.only.suf", "in cwd\n");
    tree.write("cwd/here", "in cwd\n");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
  }
  // Puts empty elements at the start, in the middle and at the end of the list.
  std::string path2() const { return "::" + a + "::" + b + ":"; }
};

TEST_F(PathSearch, FopenTakesDirectoriesInOrderSkippingEmptyOnes) {
  FILE *f = xpathfopen("only", "pre.", ".suf", "r", path2().c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(thepath), b + "/pre.only.suf");
  fclose(f);

  f = xpathfopen("both", nullptr, nullptr, "r", path2().c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(thepath), a + "/both");
  fclose(f);

  EXPECT_EQ(xpathfopen("here", "", "", "r", path2().c_str()), nullptr);
  // A list of nothing but empty elements finds nothing, unlike a null or empty list, which means
  // the current directory.
  EXPECT_EQ(xpathfopen("here", "", "", "r", ":::"), nullptr);
  for (const char *dot : {static_cast<const char *>(nullptr), ""}) {
    f = xpathfopen("here", nullptr, nullptr, "r", dot);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(thepath, "./here");
    fclose(f);
  }
}

TEST_F(PathSearch, FopenIntoTheMemoryStream) {
  tree.write("b/big", "ten bytes and more\n");
  ASSERT_EQ(xpathfopen("big", "", "", "m", path2().c_str()), NLS_MEMSTREAM);
  EXPECT_EQ(std::string(thepath), b + "/big");
  EXPECT_STREQ(thenlspc, "ten bytes and more\n");
  memclose(NLS_MEMSTREAM);
}

TEST_F(PathSearch, FopenCandidateTooLongEndsTheSearch) {
  // A name of nested directories making a + "/" + name exactly 1023 characters.
  std::string name;
  while (a.size() + 1 + name.size() + 101 < 1023) name += std::string(100, 'd') + "/";
  // The loop stops with 1 to 101 characters still to fill. With a 50-character a, nine directories
  // give 909 characters and 63 are left for the file name.
  name += std::string(1023 - a.size() - 1 - name.size(), 'f');
  tree.write("a/" + name, "x\n");
  FILE *f = xpathfopen(name.c_str(), "", "", "r", a.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::strlen(thepath), 1023u);
  fclose(f);
  // One character more ends the search, before the next directory is tried.
  tree.write("cwd/" + name + "g", "x\n");
  EXPECT_EQ(xpathfopen((name + "g").c_str(), "", "", "r", (a + ":.").c_str()), nullptr);
  EXPECT_EQ(xpathstat((name + "g").c_str(), "", "", 0, (a + ":.").c_str()), nullptr);
}

TEST_F(PathSearch, StatAndOpen) {
  struct stat *st = xpathstat("only", "pre.", ".suf", 0, path2().c_str());
  ASSERT_NE(st, nullptr);
  // "in b\n" has 5 bytes and the copy in cwd has 7, so the size also tells them apart.
  EXPECT_EQ(st->st_size, 5);
  EXPECT_EQ(std::string(thepath), b + "/pre.only.suf");
  // An empty name is refused even though prefix and suffix alone would spell a file that exists in
  // b.
  EXPECT_EQ(xpathstat("", "pre.only", ".suf", 0, path2().c_str()), nullptr);
  EXPECT_EQ(xpathstat(nullptr, nullptr, nullptr, 0, path2().c_str()), nullptr);
  EXPECT_EQ(xpathstat("absent", nullptr, nullptr, 0, path2().c_str()), nullptr);

  int fd = pathopen("both", nullptr, nullptr, O_RDONLY, path2().c_str());
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(read(fd, buf, sizeof buf - 1), 5);
  EXPECT_STREQ(buf, "in a\n");
  close(fd);
  EXPECT_EQ(pathopen("", "pre.only", ".suf", O_RDONLY, path2().c_str()), -1);
  EXPECT_EQ(pathopen(nullptr, nullptr, nullptr, O_RDONLY, path2().c_str()), -1);
  EXPECT_EQ(pathopen("absent", nullptr, nullptr, O_RDONLY, path2().c_str()), -1);
}

}  // namespace
