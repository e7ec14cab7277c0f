/*
 * Checks the anchor functions, which turn a text such as "h!p:vol/a/b" into a record of host,
 * plug-in, volume, directory and last component, and back again. Tables of cases drive most tests:
 * a loop runs each row through the function under test and compares the result with the expected
 * text. Results go into buffers of ANC_TEXT_SIZE bytes or, where a null pointer is passed, into a
 * new block that the test frees with xmfree. Limits are tested from both sides, and refused calls
 * must leave records unchanged and output buffers empty.
 */
#include "guikit/anchor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory.h"

namespace {

// A directory field written with "|" for each separator byte.
std::string dir_of(std::string text) {
  // The text is taken by value, so the table row keeps its "|" form. No expected directory can
  // contain a real "|", because each one becomes a separator.
  for (char &c : text)
    if (c == '|') c = ANC_SEP;
  return text;
}

// Compares the fields as C strings, so bytes behind a terminator, which may differ between two
// equal records, do not count.
bool same(const anchor_rec &a, const anchor_rec &b) {
  return std::strcmp(a.host, b.host) == 0 && std::strcmp(a.plugin, b.plugin) == 0 &&
         std::strcmp(a.volume, b.volume) == 0 && std::strcmp(a.dir, b.dir) == 0 &&
         std::strcmp(a.cpnt, b.cpnt) == 0;
}

// One anchor with the fields it must give and the text written back from them. The last differs
// from the anchor where several spellings give one record: "h:vol" and "h:vol/" are both written
// as "h:vol/".
struct ParseCase {
  const char *anchor;
  const char *host, *plugin, *volume;
  std::string dir;  // "|" for the separator byte
  const char *cpnt;
  const char *written;
};

// The directory tells whether there is a path. Without one it is empty and the last component is
// "/"; with one component it is a single separator, so "h:/a" gives "|" and "a". A component
// really named "/" thus stays distinct: "h:/a/\/" has the directory "|a".
const std::vector<ParseCase> parse_cases = {
    {"h:/a/b/c", "h", "", "", "|a|b", "c", "h:/a/b/c"},
    {"h:/a", "h", "", "", "|", "a", "h:/a"},
    {"h:vol", "h", "", "vol", "", "/", "h:vol/"},
    {"h:vol/", "h", "", "vol", "", "/", "h:vol/"},
    {"h", "h", "", "", "", "/", "h"},
    {"h:/", "h", "", "", "", "/", "h"},
    {"h:", "h", "", "", "", "/", "h"},
    {":", "", "", "", "", "/", ""},
    {"", "", "", "", "", "/", ""},
    {"h\\:x", "h:x", "", "", "", "/", "h\\:x"},
    {"h!p", "h", "p", "", "", "/", "h!p"},
    {"h!p:vol/a/b", "h", "p", "vol", "|a", "b", "h!p:vol/a/b"},
    {"h:vol/x", "h", "", "vol", "|", "x", "h:vol/x"},
    // An escaped "/" makes one component, in the last place and in a directory.
    {"h:/a\\/b", "h", "", "", "|", "a/b", "h:/a\\/b"},
    {"h:/a\\/b/c", "h", "", "", "|a/b", "c", "h:/a\\/b/c"},
    // In a directory component any backslash escapes; in the last one only "\" and "/".
    {"h:/x\\y/z", "h", "", "", "|xy", "z", "h:/xy/z"},
    {"h:/x\\y", "h", "", "", "|", "x\\y", "h:/x\\\\y"},
    {"h:/x\\\\/y", "h", "", "", "|x\\\\", "y", "h:/x\\\\/y"},
    {"h:/a\x7f" "b/c", "h", "", "", "|a\\\x7f" "b", "c", "h:/a\x7f" "b/c"},
    // Host: "\\", "\:" and "\!" stand for the character; other backslashes stay.
    {"h\\!x", "h!x", "", "", "", "/", "h\\!x"},
    {"h\\q", "h\\q", "", "", "", "/", "h\\\\q"},
    {"h!p\\:q:v", "h", "p:q", "v", "", "/", "h!p\\:q:v/"},
    {"h!p!q", "h", "p!q", "", "", "/", "h!p!q"},
    {"h:v\\/o\\l", "h", "", "v/o\\l", "", "/", "h:v\\/o\\\\l/"},
    // Empty components and a name "/" keep their place.
    {"h:/a/", "h", "", "", "|a", "", "h:/a/"},
    {"h://", "h", "", "", "|", "", "h://"},
    {"h:/a//b", "h", "", "", "|a|", "b", "h:/a//b"},
    {"h:/a/\\/", "h", "", "", "|a", "/", "h:/a/\\/"},
    {"h:/\\/x", "h", "", "", "|", "/x", "h:/\\/x"},
};

TEST(AncToOku, ParsesTheFieldsAndWritesBack) {
  for (const auto &c : parse_cases) {
    SCOPED_TRACE(c.anchor);
    anchor_rec r;
    // The caller's own record comes back as the result, so a non-null result also tells that the
    // parse succeeded.
    ASSERT_EQ(anc_to_oku(c.anchor, &r), &r);
    EXPECT_STREQ(r.host, c.host);
    EXPECT_STREQ(r.plugin, c.plugin);
    EXPECT_STREQ(r.volume, c.volume);
    EXPECT_EQ(std::string(r.dir), dir_of(c.dir));
    EXPECT_STREQ(r.cpnt, c.cpnt);

    char text[ANC_TEXT_SIZE];
    ASSERT_EQ(oku_to_anc(&r, text), text);
    EXPECT_STREQ(text, c.written);
    anchor_rec again;
    // Parsing the written text must give the same record even where the spelling changed: "h:/x\y"
    // is written as "h:/x\\y", and both give the last component x\y.
    ASSERT_NE(anc_to_oku(text, &again), nullptr);
    EXPECT_TRUE(same(r, again)) << "written as " << text;
  }
}

TEST(AncToOku, NewRecordWhenNoneGiven) {
  // A null record pointer makes the function supply a new record, which the caller must release;
  // xmfree answers -1 when that worked.
  anchor_rec *r = anc_to_oku("h!p:vol/a", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->plugin, "p");
  EXPECT_STREQ(r->cpnt, "a");
  EXPECT_EQ(xmfree(r), -1);
}

// Each field holds its size less one; one character more refuses the anchor and
// leaves the caller's record as it was.
TEST(AncToOku, RefusesPartsLongerThanTheirField) {
  struct Case {
    std::string fits, too_long;
  };
  auto n = [](int count) { return std::string(count, 'x'); };
  // The directory limit of 1024 bytes counts the separators: one name of 1023 characters needs 1 +
  // 1023, two of 511 need 2 + 1022. The other limits are 256 for the host, 32 for plug-in and
  // volume and 512 for the last component.
  const std::vector<Case> cases = {
      {n(256), n(257)},
      {"h!" + n(32), "h!" + n(33)},
      {"h:" + n(32), "h:" + n(33)},
      {"h:/" + n(1023) + "/c", "h:/" + n(1024) + "/c"},
      {"h:/" + n(511) + "/" + n(511) + "/c", "h:/" + n(511) + "/" + n(512) + "/c"},
      {"h:/" + n(512), "h:/" + n(513)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.too_long.substr(0, 20));
    anchor_rec r;
    EXPECT_NE(anc_to_oku(c.fits.c_str(), &r), nullptr);
    // A record with known contents is copied into r first, so that a refused parse which had
    // already filled some fields would show up in the comparison.
    anchor_rec before;
    ASSERT_NE(anc_to_oku("keep:/me", &before), nullptr);
    r = before;
    EXPECT_EQ(anc_to_oku(c.too_long.c_str(), &r), nullptr);
    EXPECT_TRUE(same(r, before));
    EXPECT_EQ(anc_to_oku(c.too_long.c_str(), nullptr), nullptr);
  }
  // A host of 256 escaped characters takes 512 in the text and still fits.
  std::string escaped;
  // The limit applies to the characters after unescaping, not to the length of the text.
  for (int i = 0; i < 256; ++i) escaped += "\\:";
  anchor_rec r;
  ASSERT_NE(anc_to_oku(escaped.c_str(), &r), nullptr);
  EXPECT_EQ(std::string(r.host), std::string(256, ':'));
  EXPECT_EQ(anc_to_oku(nullptr, &r), nullptr);
}

TEST(AncUp, RepeatedUpToTheEmptyAnchor) {
  // Parts come off from the right: components, volume, plug-in, host. Removing the host leaves
  // ":", the next step gives the empty text, and going up from there stays empty without an error.
  const std::vector<std::pair<const char *, const char *>> steps = {
      {"h!p:vol/a", "b"}, {"h!p:vol", "a"}, {"h!p", "vol"}, {"h", "p"},
      {":", "h"},         {"", ""},         {"", ""},
  };
  // The buffer carries the result of one step into the next, so the rows above only work in this
  // order.
  char anchor[ANC_TEXT_SIZE] = "h!p:vol/a/b";
  for (const auto &[parent, removed] : steps) {
    SCOPED_TRACE(anchor);
    // The old contents make sure that an empty removed part is really written and not just left
    // over.
    char last[ANC_TEXT_SIZE] = "junk";
    // The parent may go into the anchor's own buffer.
    ASSERT_EQ(anc_up(anchor, anchor, last), anchor);
    EXPECT_STREQ(anchor, parent);
    EXPECT_STREQ(last, removed);
  }
}

TEST(AncUp, ParentAndRemovedPart) {
  struct Case {
    const char *anchor, *parent, *removed;
  };
  // The parent keeps its escapes, while the removed part comes back as a plain name: "h:/a/b\/c"
  // splits into "h:/a" and "b/c".
  const Case cases[] = {
      {"h:/a/b/c", "h:/a/b", "c"},   {"h:/a", "h", "a"},         {"h:vol/a", "h:vol", "a"},
      {"h\\:x:/a/b", "h\\:x:/a", "b"}, {"h:/a\\/b/c", "h:/a\\/b", "c"},
      {"h!file:/a", "h!file", "a"},   {"h:/a/b\\/c", "h:/a", "b/c"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.anchor);
    char parent[ANC_TEXT_SIZE], last[ANC_TEXT_SIZE];
    ASSERT_EQ(anc_up(c.anchor, parent, last), parent);
    EXPECT_STREQ(parent, c.parent);
    EXPECT_STREQ(last, c.removed);
  }
  // Both outputs may be null: the parent then arrives in a new block to be freed, and the removed
  // part is not delivered.
  char *parent = anc_up("h:/a/b", nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  EXPECT_STREQ(parent, "h:/a");
  xmfree(parent);
}

TEST(AncAddCpnt, AddsInPlace) {
  struct Case {
    const char *anchor, *text;
    char what;
    const char *result;
  };
  // The letter chooses the field. 'c' appends a component, whereas 'h' replaces the host and keeps
  // the path, so "h:/a" with "z" becomes "z:/a". The added text is a plain name, not anchor
  // syntax: "b/c" is one component and its slash gets escaped.
  const Case cases[] = {
      {"h", "x", 'c', "h:/x"},
      {"h:/a/b", "c", 'c', "h:/a/b/c"},
      {"h:/a", "b", 'f', "h:/a/b"},
      {"h:vol", "x", 'c', "h:vol/x"},
      {":", "h", 'h', "h"},
      {"", "h", 'h', "h"},
      {"h", "p", 'p', "h!p"},
      {"h!p", "vol", 'v', "h!p:vol/"},
      {"h:/a", "z", 'h', "z:/a"},
      {":", "x", 'c', ":/x"},
      {"h\\:x", "a", 'c', "h\\:x:/a"},
      {"h:/a", "b/c", 'c', "h:/a/b\\/c"},
      {"h:/a\\/b", "c", 'c', "h:/a\\/b/c"},
      {"h:/x\\\\y", "z", 'c', "h:/x\\\\y/z"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.anchor) + " + " + c.text);
    char anchor[ANC_TEXT_SIZE];
    // The text grows in place, so the anchor needs a writable buffer of full size rather than the
    // literal from the table.
    std::strcpy(anchor, c.anchor);
    ASSERT_EQ(anc_add_cpnt(anchor, c.text, c.what), anchor);
    EXPECT_STREQ(anchor, c.result);
  }
}

TEST(AncAddCpnt, MovesTheLastComponentIntoTheDirectory) {
  anchor_rec r;
  ASSERT_NE(anc_to_oku("h:/a/b", &r), nullptr);
  // The old last component "b" moves behind "|a" before "c" takes its place. The function answers
  // -1 on success and 0 on failure.
  ASSERT_EQ(oku_add_cpnt(&r, "c", 'c'), -1);
  EXPECT_EQ(std::string(r.dir), dir_of("|a|b"));
  EXPECT_STREQ(r.cpnt, "c");
  ASSERT_NE(anc_to_oku("h", &r), nullptr);
  // Without a path the last component is "/", which only marks the missing path and must not move
  // into the directory; just the separator is put there.
  ASSERT_EQ(oku_add_cpnt(&r, "x", 'c'), -1);
  EXPECT_EQ(std::string(r.dir), dir_of("|"));
  ASSERT_EQ(oku_add_cpnt(&r, "vol", 'v'), -1);
  EXPECT_STREQ(r.volume, "vol");
  // 33 characters are one too many for a volume, and the refused call must keep the earlier value.
  EXPECT_EQ(oku_add_cpnt(&r, std::string(33, 'v').c_str(), 'v'), 0);
  EXPECT_STREQ(r.volume, "vol");
  EXPECT_EQ(oku_add_cpnt(nullptr, "x", 'c'), 0);
  EXPECT_EQ(oku_add_cpnt(&r, nullptr, 'c'), 0);
}

TEST(MakeAnc, BuildsFromParts) {
  struct Case {
    const char *host, *plugin, *volume, *path, *result;
  };
  // Null parts are left out together with their punctuation. The host is a plain name and gets
  // escaped, so "h:x" becomes "h\:x". A path of "/" stays in the text as "h:/", although writing a
  // parsed "h:/" gives just "h".
  const Case cases[] = {
      {"h", nullptr, nullptr, "/a/b", "h:/a/b"},
      {"h", "file", nullptr, "/a", "h!file:/a"},
      {"h", nullptr, "vol", "/a/b", "h:vol/a/b"},
      {"h", nullptr, "vol", nullptr, "h:vol/"},
      {"h", nullptr, nullptr, nullptr, "h"},
      {"h", nullptr, nullptr, "/", "h:/"},
      {"h:x", nullptr, nullptr, "/a", "h\\:x:/a"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.result);
    char buf[ANC_TEXT_SIZE];
    ASSERT_EQ(make_anc(buf, c.host, c.plugin, c.volume, c.path), buf);
    EXPECT_STREQ(buf, c.result);
  }
  char *made = make_anc(nullptr, "h", "file", nullptr, "/x");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made, "h!file:/x");
  xmfree(made);
}

// The database name puts host, plug-in and volume in front as further levels, which both path
// forms drop. The path forms differ in the last component: for "h:/a/b\/c" the plain path ends in
// "b/c" and the anchor path keeps "b\/c".
struct ConversionCase {
  const char *anchor, *dbn, *path, *anc_path;
};

TEST(Conversions, DatabaseNamesAndPaths) {
  const ConversionCase cases[] = {
      {"h:/a/b/c", "/h/a/b/c", "/a/b/c", "/a/b/c"},
      {"h!p:vol/x", "/h/p/vol/x", "/x", "/x"},
      {"h:vol/x", "/h/vol/x", "/x", "/x"},
      {"h", "/h", "/", "/"},
      {"h:vol", "/h/vol", "/", "/"},
      {"h:/a", "/h/a", "/a", "/a"},
      {"h:/a/", "/h", "/a/", "/a/"},
      {"h:/a\\/b/c", "/h/a\\/b/c", "/a\\/b/c", "/a\\/b/c"},
      {"h:/a/b\\/c", "/h/a/b/c", "/a/b/c", "/a/b\\/c"},
      {"h\\:x!p:v\\/w/a", "/h:x/p/v\\/w/a", "/a", "/a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.anchor);
    char buf[ANC_TEXT_SIZE];
    ASSERT_EQ(anc_to_dbn(c.anchor, buf), buf);
    EXPECT_STREQ(buf, c.dbn);
    ASSERT_EQ(anc_to_path(c.anchor, buf), buf);
    EXPECT_STREQ(buf, c.path);
    // The same conversions are repeated from a parsed record, which must agree with those made
    // straight from the text.
    anchor_rec r;
    ASSERT_NE(anc_to_oku(c.anchor, &r), nullptr);
    ASSERT_EQ(oku_to_anc_path(&r, buf), buf);
    EXPECT_STREQ(buf, c.anc_path);
    ASSERT_EQ(oku_to_dbn(&r, buf), buf);
    EXPECT_STREQ(buf, c.dbn);
    ASSERT_EQ(oku_to_path(&r, buf), buf);
    EXPECT_STREQ(buf, c.path);
  }
}

TEST(Conversions, Fields) {
  const char *anchor = "h\\:x!p:vol/a\\/b/d/c";
  char buf[ANC_TEXT_SIZE];
  // The host comes back unescaped, but the directory keeps "\/", since a bare "/" there would read
  // as a boundary between two components.
  EXPECT_STREQ(anc_to_host(anchor, buf), "h:x");
  EXPECT_STREQ(anc_to_plugin(anchor, buf), "p");
  EXPECT_STREQ(anc_to_volume(anchor, buf), "vol");
  EXPECT_STREQ(anc_to_cpnt(anchor, buf), "c");
  EXPECT_STREQ(anc_to_dir(anchor, buf), "/a\\/b/d");
  EXPECT_STREQ(anc_to_plugin("h", buf), "");
  EXPECT_STREQ(anc_to_cpnt("h", buf), "/");
  EXPECT_STREQ(anc_to_dir("h:/a", buf), "/");
  EXPECT_STREQ(anc_to_dir("h", buf), "");
}

TEST(Conversions, NewBufferOf2049Bytes) {
  ASSERT_EQ(xmchk(1), -1);
  char *path = anc_to_path("h:/a/b", nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/a/b");
  // xvbloc leaves the size of the block in the global xbloclen, so the two lines belong together.
  // The size covers 2048 characters and the terminator.
  EXPECT_EQ(xvbloc(path), nullptr);
  EXPECT_EQ(xbloclen, ANC_TEXT_SIZE);
  EXPECT_EQ(xmfree(path), -1);
  xmchk(0);
}

// The longest results are 2048 characters; one more is refused and a caller's
// buffer is left empty.
TEST(Conversions, RefusesResultsLongerThan2048) {
  // host 256 ":" (512 written), plug-in 32 "\" (64), volume 32 "/" (64),
  // directory of 1024 bytes, last component of n characters.
  std::string host, plugin, volume;
  for (int i = 0; i < 256; ++i) host += "\\:";
  for (int i = 0; i < 32; ++i) plugin += "\\:";
  for (int i = 0; i < 32; ++i) volume += "\\/";
  std::string head = host + "!" + plugin + ":" + volume + "/";  // 643 characters
  // The directory holds at most 1024 bytes and the last component 512 characters.
  std::string exact = head + std::string(904, 'd') + "/" + std::string(500, 'c');
  // Every field is still within its own limit, with 906 bytes of directory and 500 of last
  // component, so parsing succeeds and only writing the whole text is refused.
  std::string too_long = head + std::string(905, 'd') + "/" + std::string(500, 'c');
  ASSERT_EQ(exact.size(), 2048u);
  ASSERT_EQ(too_long.size(), 2049u);

  char buf[ANC_TEXT_SIZE];
  anchor_rec r;
  ASSERT_NE(anc_to_oku(exact.c_str(), &r), nullptr);
  ASSERT_EQ(oku_to_anc(&r, buf), buf);
  EXPECT_EQ(std::string(buf), exact);

  ASSERT_NE(anc_to_oku(too_long.c_str(), &r), nullptr);
  std::strcpy(buf, "junk");
  EXPECT_EQ(oku_to_anc(&r, buf), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(oku_to_anc(&r, nullptr), nullptr);

  // anc_add_cpnt refuses to grow past 2048 and leaves the text as it was.
  char anchor[ANC_TEXT_SIZE];
  std::strcpy(anchor, exact.c_str());
  EXPECT_EQ(anc_add_cpnt(anchor, "e", 'c'), nullptr);
  EXPECT_EQ(std::string(anchor), exact);
  // A refused input leaves the output buffers empty.
  char last[ANC_TEXT_SIZE] = "junk";
  std::strcpy(buf, "junk");
  // A host of 300 characters exceeds its 256, so the anchor cannot be parsed at all and both
  // outputs must be cleared.
  EXPECT_EQ(anc_up(std::string(300, 'h').c_str(), buf, last), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(last, "");
  std::strcpy(buf, "junk");
  EXPECT_EQ(anc_to_path(nullptr, buf), nullptr);
  EXPECT_STREQ(buf, "");
}

TEST(AncUnescape, DropsEveryBackslash) {
  // A backslash at the very end has nothing to escape and is dropped as well.
  const std::pair<const char *, const char *> cases[] = {
      {"a\\/b\\\\c", "a/b\\c"}, {"\\:x", ":x"}, {"plain", "plain"}, {"end\\", "end"}, {"", ""},
  };
  for (const auto &[in, out] : cases) {
    char text[64];
    std::strcpy(text, in);
    // The text shrinks in place, and the result points to its new terminator.
    char *end = anc_unescape(text);
    EXPECT_STREQ(text, out);
    EXPECT_EQ(end, text + std::strlen(out));
  }
  EXPECT_EQ(anc_unescape(nullptr), nullptr);
}

}  // namespace
