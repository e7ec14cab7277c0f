// The records of one okuc run: the session's defaults and word table, the error
// object's codes and report texts, and argument boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cmdline/argbox.h"
#include "cmdline/cmdobj.h"
#include "cmdline/paramtext.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

namespace {

TEST(MlcSession, DefaultsAndWordTable) {
  mlcsess *s = mlcsess_alloc();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(mlcsess_nlpport(s), 617);
  EXPECT_EQ(mlcsess_state(s), 2);
  EXPECT_EQ(mlcsess_exit_status(s), 0);
  EXPECT_EQ(mlcsess_usage_mode(s), 1);
  EXPECT_EQ(mlcsess_inputfile_pos(s), -1);
  EXPECT_EQ(mlcsess_outputfile_pos(s), -1);
  EXPECT_EQ(mlcsess_max_pos(s), -1);
  char w0[] = "okuc", w1[] = "-debug";
  char *words[] = {w0, w1};
  ASSERT_EQ(mlcsess_set_argtab(s, words, 2), 0);
  mlcsess_set_max_pos(s, 1);
  EXPECT_STREQ(mlcsess_argtab(s, 0), "okuc");
  EXPECT_STREQ(mlcsess_argtab(s, 1), "-debug");
  EXPECT_EQ(mlcsess_argtab(s, 2), nullptr);
  // File names that do not fit their field are refused, not cut.
  EXPECT_EQ(mlcsess_set_inputfile(s, std::string(511, 'a').c_str()), 0);
  EXPECT_EQ(mlcsess_set_inputfile(s, std::string(512, 'b').c_str()), -1);
  EXPECT_EQ(std::string(mlcsess_inputfile(s)), std::string(511, 'a'));
  EXPECT_EQ(mlcsess_free(s), 0);
  // A missing session reads -1 for the state, so every bit tests as set.
  EXPECT_EQ(mlcsess_state(nullptr), -1);
  EXPECT_EQ(mlcsess_set_login(nullptr, "x"), -1);
}

struct ErrorText {
  int code;
  const char *argument;
  const char *text;  // null: no text
};

TEST(MlcErrors, ReportTexts) {
  mlcobj *o = mlcobj_alloc();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(mlcobj_error(o), 65535);
  EXPECT_EQ(mlcobj_error_string(o), nullptr);
  const ErrorText cases[] = {
      {1, "", nullptr},
      {203, "size", "Bad value for <size>"},
      {201, "", nullptr},
      {201, "name", "Parameter needed <name>"},
      {73, "in.txt", "while parsing the input file <in.txt> at the line 1"},
      {73, "", "while parsing the input file at the line 1"},
      {130, "", "okuc connection fails, please verify login information"},
      {3, "", "okuc can connect to backup server version >= 4.1.8"},
      {22, "", nullptr},
      {2, "", nullptr},
      {23, "", nullptr},
      {212, "", nullptr},
  };
  for (const ErrorText &c : cases) {
    SCOPED_TRACE(c.code);
    mlcobj_fail(o, c.code, c.argument);
    EXPECT_EQ(mlcobj_error(o), c.code);
    char *text = mlcobj_error_string(o);
    if (c.text) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    std::free(text);
  }
  // A long argument gives a longer text, not a cut one.
  const std::string name(3000, 'n');
  mlcobj_fail(o, 203, name.c_str());
  char *text = mlcobj_error_string(o);
  EXPECT_EQ(std::string(text), "Bad value for <" + name + ">");
  std::free(text);
  // While the modify flag is 0 new codes are ignored.
  mlcobj_set_moderror(o, 0);
  mlcobj_set_error(o, 31);
  EXPECT_EQ(mlcobj_error(o), 203);
  EXPECT_EQ(mlcobj_free(o), 0);
}

TEST(MlcErrors, GenericErrorObject) {
  EXPECT_EQ(akerr_alloc(0, mlc_error_tab), nullptr);
  akerr *e = akerr_alloc(7, mlc_error_tab);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(akerr_error(e), (7u << 16) | 65535u);
  akerr_set_error(e, 40);
  ASSERT_NE(akerr_errblock(e), nullptr);
  EXPECT_STREQ(akerr_errblock(e)->text, "okuc couldn't find input file name expected with '-I' option");
  // Another module than 1 has no front-end code and no text.
  EXPECT_EQ(mlcerr_error(e), 0);
  EXPECT_EQ(mlcerr_error_string(e), nullptr);
  akerr_set_error(e, 9999);
  EXPECT_EQ(akerr_errblock(e), nullptr);
  EXPECT_EQ(akerr_free(e, nullptr), 0);
  EXPECT_EQ(akerr_error(nullptr), 65535u);
}

TEST(MlcArgbox, PairsAndItemGroups) {
  mlc_argbox *b = mlc_argbox_alloc();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mlc_argbox_add(b, "a", "1"), 0);
  EXPECT_EQ(mlc_argbox_add(b, "a", "2"), 0);
  EXPECT_EQ(mlc_argbox_add(b, "n", "12x"), 0);
  EXPECT_EQ(mlc_argbox_add(b, "x", "x"), 0);
  EXPECT_EQ(mlc_argbox_add(b, "", ""), 0);
  EXPECT_EQ(mlc_argbox_add(b, "v", nullptr), -1);
  EXPECT_EQ(mlc_argbox_getnum(b), 5);
  EXPECT_STREQ(mlc_argbox_get(b, "a"), "1");
  EXPECT_EQ(mlc_argbox_getfrom(b, "a", 1), 1);
  EXPECT_EQ(mlc_argbox_getint(b, "n", 7), 12);
  EXPECT_EQ(mlc_argbox_getint(b, "x", 7), 0);
  EXPECT_EQ(mlc_argbox_getint(b, "none", 7), 7);
  EXPECT_STREQ(mlc_argbox_getdef(b, "none", "d"), "d");
  EXPECT_STREQ(mlc_argbox_getarg(b, 4), "");
  EXPECT_EQ(mlc_argbox_getarg(b, 5), nullptr);
  EXPECT_EQ(mlc_argbox_getval(b, -1), nullptr);
  EXPECT_EQ(mlc_argbox_free(b), 0);

  plist *l = newlist();
  xaddelem(l);
  xaddelem(l);
  b = mlc_argbox_alloc();
  EXPECT_EQ(mlc_argbox_addlist(b, l), 0);
  ASSERT_EQ(mlc_argbox_getnum(b), 4);
  const char *names[] = {"<ITEM>", "</ITEM>", "<ITEM>", "</ITEM>"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(mlc_argbox_getarg(b, i), names[i]);
    EXPECT_STREQ(mlc_argbox_getval(b, i), "YES");
  }
  mlc_argbox_free(b);
  freelist(l);
}

// Reads by index come from a cursor kept in the box: whatever order the reads, the
// searches and the additions come in, every index names its own pair.
TEST(MlcArgbox, IndexedReadsInAnyOrder) {
  mlc_argbox *b = mlc_argbox_alloc();
  ASSERT_NE(b, nullptr);
  // Pair i is "k<i>" = "<i>"; every tenth pair opens an item group, the next closes it.
  std::vector<std::string> names;
  auto add = [&](int upto) {
    for (int i = static_cast<int>(names.size()); i < upto; ++i) {
      names.push_back(i % 10 == 0 ? "<ITEM>" : i % 10 == 5 ? "</ITEM>" : "k" + std::to_string(i));
      ASSERT_EQ(mlc_argbox_add(b, names.back().c_str(), std::to_string(i).c_str()), 0);
    }
  };
  auto check = [&](int i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mlc_argbox_getarg(b, i), names[i]);
    EXPECT_EQ(mlc_argbox_getval(b, i), std::to_string(i));
  };
  add(100);
  struct Case {
    const char *what;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"forwards", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"backwards", {99, 98, 97, 96, 95, 1, 0}},
      {"jumps", {50, 3, 97, 49, 51, 0, 99, 26, 74, 25}},
      {"the same index twice", {40, 40, 41, 41, 39}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int i : c.order) check(i);
  }
  // A search moves the cursor to what it found; reads before and after still match.
  check(90);
  EXPECT_EQ(mlc_argbox_getfrom(b, "k12", 0), 12);
  check(13);
  check(11);
  EXPECT_EQ(mlc_argbox_getfrom(b, "k12", 13), -1);
  EXPECT_EQ(mlc_argbox_getfrom(b, "<ITEM>", 31), 40);
  check(39);
  EXPECT_EQ(mlc_argbox_getitem(b, "k63", 55), 63);
  EXPECT_EQ(mlc_argbox_getitem(b, "k68", 55), -1);  // beyond its group's end
  check(62);
  check(64);
  // Searching on from each find walks every pair of that name once, in order.
  std::vector<int> found;
  for (int i = mlc_argbox_getfrom(b, "</ITEM>", 0); i >= 0; i = mlc_argbox_getfrom(b, "</ITEM>", i + 1)) {
    found.push_back(i);
    check(i);
  }
  EXPECT_EQ(found, (std::vector<int>{5, 15, 25, 35, 45, 55, 65, 75, 85, 95}));
  // Pairs added later are reached from the cursor and from the new tail.
  check(98);
  add(130);
  for (int i : {129, 99, 100, 128, 0, 115}) check(i);
  EXPECT_EQ(mlc_argbox_getarg(b, 130), nullptr);
  EXPECT_EQ(mlc_argbox_getval(b, -1), nullptr);
  check(129);
  EXPECT_EQ(mlc_argbox_free(b), 0);
}

}  // namespace
