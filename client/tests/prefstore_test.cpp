// The preference store: the line rules as a table of lines and what they push, and
// the look-up order over several files.
#include "client/prefstore.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/product_tree.h"

namespace {

std::string pref(const char *key) {
  char buffer[1024];
  return okuc_getpref(key, buffer, sizeof buffer);
}

// Loads one file of a single line into a fresh stack; the entries it pushed, as
// "key=value" texts from the top.
std::string pushed_by(testsupport::ProductTree &tree, const std::string &line) {
  pref_stack = nullptr;  // entries are never released during a run; each case starts over
  EXPECT_EQ(okuc_load_pref(tree.write("okuc.param", line).c_str()), -1);
  std::string out;
  for (const okuc_pref *p = pref_stack; p; p = p->next) out += std::string(p->key) + "=" + p->value + ";";
  return out;
}

TEST(ClientPrefs, LineRules) {
  testsupport::ProductTree tree;
  const struct {
    const char *line;
    const char *pushed;
  } rows[] = {
      {"LOGIN = \"admin\"\n", "LOGIN=admin;"},
      {"LOGIN=admin\n", "LOGIN=admin;"},
      {"\"LOGIN\" \"admin\"\n", "LOGIN=admin;"},
      {"LOGIN admin\n", ""},
      {"PASSWORD=\"\"\n", "PASSWORD=;"},
      {"URL = a=b\n", "URL=a;"},
      {"# LOGIN = admin\n", ""},
      {"\n", ""},
      {"   \n", ""},
      {"  NODE = host1  \n", "NODE=host1;"},
      {"\t\"odd key\" = value with blanks \t\n", "odd key=value with blanks;"},
      {"=orphan\n", "=orphan;"},
      {"LOGIN =\n", ""},
      {"A=1\nB=2\n", "B=2;A=1;"},
  };
  for (const auto &r : rows) EXPECT_EQ(pushed_by(tree, r.line), r.pushed) << r.line;
}

TEST(ClientPrefs, LongLinesAreReadInPiecesOf1023Characters) {
  testsupport::ProductTree tree;
  // The first piece is the key and 1019 characters of value; the rest of the line
  // is a piece of its own: a line starting with "=" pushes an empty key.
  std::string line = "KEY=" + std::string(1019, 'v') + "=tail\n";
  EXPECT_EQ(pushed_by(tree, line), "=tail;KEY=" + std::string(1019, 'v') + ";");
  EXPECT_EQ(pushed_by(tree, "K=" + std::string(1021, 'x') + "Y=z\n"),
            "Y=z;K=" + std::string(1021, 'x') + ";");
}

TEST(ClientPrefs, LastLineOfLastFileWins) {
  testsupport::ProductTree tree;
  pref_stack = nullptr;
  ASSERT_EQ(okuc_load_pref(tree.write("a.param", "NODE=first\nLOGIN=admin\nNODE=second\n").c_str()), -1);
  EXPECT_EQ(pref("NODE"), "second");
  ASSERT_EQ(okuc_load_pref(tree.write("b.param", "NODE=third\n").c_str()), -1);
  EXPECT_EQ(pref("NODE"), "third");
  EXPECT_EQ(pref("LOGIN"), "admin");
  EXPECT_EQ(pref("login"), "");  // keys are compared with case
  EXPECT_EQ(pref("MISSING"), "");
  // A file that cannot be opened adds nothing and is no failure.
  EXPECT_EQ(okuc_load_pref(tree.path("none.param").c_str()), -1);
  EXPECT_EQ(pref("NODE"), "third");
}

TEST(ClientPrefs, LookUpNeverOverrunsTheBuffer) {
  testsupport::ProductTree tree;
  pref_stack = nullptr;
  ASSERT_EQ(okuc_load_pref(tree.write("a.param", "LANG=ENGLISH\n").c_str()), -1);
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_STREQ(okuc_getpref("LANG", small, sizeof small), "ENG");
}

}  // namespace
