// The records of one okuc run: the session's defaults and word table, the error
// object's codes and report texts, and argument boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
