// Parameter text: the line parser of files and standard input, the "-D" group
// parser, and the result lines written on a descriptor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/argbox.h"
#include "cmdline/cmdobj.h"
#include "cmdline/paramtext.h"
#include "cmdline/session.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A copy of the global table as it stands. A null value is shown as (null) to keep it apart from
// an empty one: b = [] in a file gives an empty value, a=[] after -D a null.
Pairs table() {
  Pairs p;
  for (int i = 0; i < nb_data_arg; ++i)
    p.emplace_back(mlc_data_tab[i].name, mlc_data_tab[i].value ? mlc_data_tab[i].value : "(null)");
  return p;
}

// Parses the text as a parameter file; -1 and the failing line's number on failure.
std::pair<int, int> parse(const std::string &text) {
  // The table and the line counter are global, so what an earlier parse left is cleared first.
  mlc_parse_reset();
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  const int rc = mlc_parsefrom(in);
  std::fclose(in);
  return {rc, mlc_getline_error()};
}

TEST(ParamText, FileLines) {
  struct Case {
    const char *text;
    int rc;
    int line;
    Pairs pairs;
  };
  // A # starts a comment only in the first column. Items can't be nested or closed unopened, but
  // one left open at the end of the text is accepted. A backslash takes the next character as it
  // is. After success the line is one past the last: six lines give 7.
  const Case cases[] = {
      {"<ITEM>\nNAME = t1\n</ITEM>\n<ITEM>\nNAME=t2\n</ITEM>\n", 0, 7,
       {{"<ITEM>", "YES"}, {"NAME", "t1"}, {"</ITEM>", "YES"}, {"<ITEM>", "YES"}, {"NAME", "t2"}, {"</ITEM>", "YES"}}},
      {"a = 1\nb=2\nc\\=d = 3\n", 0, 4, {{"a", "1"}, {"b", "2"}, {"c=d", "3"}}},
      {"#x = y z\n  # = \na\t=\t[x = y]\nb = []\n", -1, 2, {}},
      {"#x = y z\na\t=\t[x = y]\nb = []\n\n", 0, 5, {{"a", "x = y"}, {"b", ""}}},
      {"=\n", -1, 1, {}},
      {"a b\n", -1, 1, {}},
      {"a = b c\n", -1, 1, {}},
      {"a = b\n<ITEM>\n<ITEM>\n", -1, 3, {{"a", "b"}}},
      {"</ITEM>\n", -1, 1, {}},
      {"<ITEM>\na = b\n", 0, 3, {{"<ITEM>", "YES"}, {"a", "b"}}},
      {"a = x]\n", -1, 1, {}},
      {"a = [x [y]]\n", -1, 1, {}},
      {"a = [x\n", -1, 1, {}},
      {"a = \\\\x\\ y\n", 0, 2, {{"a", "\\x y"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto [rc, line] = parse(c.text);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(line, c.line);
    if (rc == 0) {
      EXPECT_EQ(table(), c.pairs);
    }
  }
  // A long line is read in pieces of 127 characters, each counted as a line.
  auto [rc, line] = parse("a = 1" + std::string(130, ' ') + "\na b\n");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(parse(std::string(130, 'n') + " = v\n").second, 1);
  mlc_parse_reset();
}

TEST(ParamText, FileEntriesBeyondTheTableAreRefused) {
  std::string text;
  // The same name each time: repeated names are kept as separate entries and don't replace one
  // another.
  for (int i = 0; i < MLC_DATA_MAX; ++i) text += "n = " + std::to_string(i) + "\n";
  EXPECT_EQ(parse(text).first, 0);
  EXPECT_EQ(nb_data_arg, MLC_DATA_MAX);
  auto [rc, line] = parse(text + "last = x\n");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(line, MLC_DATA_MAX + 1);
  mlc_parse_reset();
}

// Gives each test a fresh session and command object in psess and pmlc, and clears the parameter
// table afterwards.
class DGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    psess = mlcsess_alloc();
    pmlc = mlcobj_alloc();
  }
  void TearDown() override {
    mlc_parse_reset();
    mlcobj_free(pmlc);
    mlcsess_free(psess);
    pmlc = nullptr;
    psess = nullptr;
  }
  // Runs the parser over "okuc -D <words>"; the result and the error code.
  std::pair<int, int> run(std::vector<std::string> words) {
    // The words are taken by value because the program name and -D are put in front, and the
    // parser is handed writable pointers into them.
    words.insert(words.begin(), {"okuc", "-D"});
    std::vector<char *> ptrs;
    for (auto &w : words) ptrs.push_back(w.data());
    const int n = static_cast<int>(ptrs.size());
    mlcsess_set_nbarg(psess, n);
    mlcsess_set_max_pos(psess, n - 1);
    mlcsess_set_argtab(psess, ptrs.data(), n);
    mlc_parse_reset();
    mlcobj_set_error(pmlc, 1);
    // The 1 is the position of -D in the argument table; the pairs start after it.
    const int rc = mlc_parsefromlc(pmlc, 1);
    return {rc, mlcobj_error(pmlc)};
  }
};

TEST_F(DGroup, Pairs) {
  struct Case {
    std::vector<std::string> words;
    Pairs pairs;
  };
  // Word borders don't matter: b=, 2 and c, =, 3 both give a pair. An option ends the group, so
  // b=2 after -moreinfo is not read, while b=-1 is, since that word begins with its name.
  const Case cases[] = {
      {{"a=1", "b=", "2", "c", "=", "3", "d", "=4"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {{"a", "=", "[x", "y", "z]"}, {{"a", "x y z"}}},
      {{"a=[x", "y]", "b=-1"}, {{"a", "x y"}, {"b", "-1"}}},
      {{"a=1", "-moreinfo", "b=2"}, {{"a", "1"}}},
      {{"a=[]"}, {{"a", "(null)"}}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    auto [rc, code] = run(c.words);
    EXPECT_EQ(rc, 0) << code;
    EXPECT_EQ(table(), c.pairs);
  }
}

TEST_F(DGroup, Errors) {
  struct Case {
    std::vector<std::string> words;
    int code;
  };
  // 54 is a second =, 53 a misplaced bracket, 51 a name followed by another word without =, 52 a
  // missing name. 50 covers a group that ends too early and a word that is too long, here 641
  // characters.
  const Case cases[] = {
      {{"a==1"}, 54}, {{"a=", "=1"}, 54}, {{"[a=1]"}, 53}, {{"a=[x", "[y]"}, 53}, {{"a=x]"}, 53},
      {{"a", "b=1"}, 51}, {{"=1"}, 52}, {{"a"}, 50}, {{"a="}, 50}, {{"a=[x"}, 50},
      {{std::string(639, 'a') + "=1"}, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words[0]);
    auto [rc, code] = run(c.words);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(code, c.code);
  }
  // The session's 1024 words hold at most 1022 pairs after "okuc -D".
  std::vector<std::string> many;
  for (int i = 0; i < 1022; ++i) many.push_back("n=" + std::to_string(i));
  EXPECT_EQ(run(many).first, 0);
  EXPECT_EQ(nb_data_arg, 1022);
}

TEST_F(DGroup, ResultLines) {
  mlc_argbox *r = mlcobj_resbox(pmlc);
  mlc_argbox_add(r, "<ITEM>", "YES");
  mlc_argbox_add(r, "NAME", "a b=c");
  mlc_argbox_add(r, "</ITEM>", "YES");
  mlc_argbox_add(r, "EMPTY", "");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(mlc_parseto(pmlc, fds[1]), 0);
  close(fds[1]);
  char buf[256];
  const ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  // The item marks are written without their value YES, an empty value keeps its =, and a value
  // with blanks or = gets no brackets.
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "<ITEM>\nNAME=a b=c\n</ITEM>\nEMPTY=\n");
  // A closed reader makes the write fail (with SIGPIPE ignored, as okuc does).
  signal(SIGPIPE, SIG_IGN);
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_EQ(mlc_parseto(pmlc, fds[1]), -1);
  close(fds[1]);
}

// A result longer than one block of output: every line once, in order, through a
// file (as -O writes it).
TEST_F(DGroup, LongResultGoesOutWhole) {
  mlc_argbox *r = mlcobj_resbox(pmlc);
  std::string expected;
  // 20000 items make 548890 bytes, well above the 196608 that the check below asks for, so the
  // output can't fit into one block.
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "tp" + std::to_string(i);
    mlc_argbox_add(r, "<ITEM>", "YES");
    mlc_argbox_add(r, "name", name.c_str());
    mlc_argbox_add(r, "</ITEM>", "YES");
    expected += "<ITEM>\nname=" + name + "\n</ITEM>\n";
  }
  char path[] = "/tmp/okuc_result_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(mlc_parseto(pmlc, fd), 0);
  close(fd);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the checks, so a failing one leaves no file behind.
  unlink(path);
  ASSERT_GT(expected.size(), 3u * 65536);
  EXPECT_EQ(written.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long texts.
  EXPECT_TRUE(written == expected);
}

}  // namespace
