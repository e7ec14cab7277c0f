// Option helpers: flag words, the word map, letter lists, the backup nearest a
// time, and the preference file found through the password entry.
#include <gtest/gtest.h>
#include <pwd.h>

#include <cstdlib>
#include <string>

#include "client/prefstore.h"
#include "cmdline/options.h"
#include "cmdline/session.h"
#include "runtime/strutil.h"
#include "runtime/plist.h"
#include "testsupport/product_tree.h"

namespace {

TEST(MlcOptions, FlagWords) {
  struct Case {
    // The resolvers share this shape: words in, a decimal number out as text, 0 or -1 returned.
    int (*fn)(const char *, std::string &);
    const char *text;
    int rc;
    const char *out;
  };
  // Blanks, | and & separate the words, case counts, and one unknown word fails the call. For
  // tapes an empty text gives 16, and ~READ|~WRITE adds 1 and 2 to make 19. RST_BYID gives 4439,
  // which holds 4 where 4443 holds 8; ~RST_BYID after it leads to 4443, so later words override
  // earlier ones.
  const Case cases[] = {
      {resolve_tape_options, "CLEAN", 0, "0"},
      {resolve_tape_options, "~READ|~WRITE", 0, "19"},
      {resolve_tape_options, "", 0, "16"},
      {resolve_tape_options, "READ", 0, "16"},
      {resolve_tape_options, "READ bogus", -1, nullptr},
      {resolve_tape_options, "read", -1, nullptr},
      {resolve_drive_options, "~READ ~WRITE", 0, "3"},
      {resolve_drive_options, "CLEAN", -1, nullptr},
      {resolve_drive_options, " & ~DELETE&", 0, "8"},
      {resolve_restore_options, "~RST_TIMES", 0, "4442"},
      {resolve_restore_options, "RST_BYID", 0, "4439"},
      {resolve_restore_options, "RST_BYID ~RST_BYID", 0, "4443"},
      {resolve_restore_options, "RST_CHKTIME|~RST_PERMS", 0, "4441"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    EXPECT_EQ(c.fn(c.text, out), c.rc);
    if (c.out) {
      EXPECT_EQ(out, c.out);
    }
  }
}

TEST(MlcOptions, WordMapAndLetterLists) {
  EXPECT_STREQ(is_valid_option("LIFO", "LIFO", "1", "FIFO", "0", nullptr), "1");
  EXPECT_EQ(is_valid_option("lifo", "LIFO", "1", "FIFO", "0", nullptr), nullptr);
  // A null ends the list even in the place of a value, so the FIFO pair behind it is not reached.
  EXPECT_EQ(is_valid_option("FIFO", "LIFO", nullptr, "FIFO", "0", nullptr), nullptr);
  struct Case {
    const char *text;
    int rc;
    const char *out;
  };
  // Each letter needs its own %, and % can itself be the letter: %%%x gives % and x.
  const Case cases[] = {{"%E%W", 0, "EW"}, {"", 0, ""}, {"E%W", -1, ""}, {"%E%", -1, ""},
                        {"%a%b%c%d%e", 0, "abcde"}, {"%a%b%c%d%e%", -1, ""}, {"%a%b%c%d%", -1, ""}, {"%%%x", 0, "%x"}};
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(parse_percent(c.text, out), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(out, c.out);
    }
  }
}

// The caller owns the list and releases it with freelist.
plist *backups() {
  plist *l = newlist();
  // Elements go to the head: added oldest first, read newest first.
  for (const char *date : {"100", "200", "300"}) {
    plist_elem *e = xaddelem(l);
    xputprop(e, "DATE", merge_str(date, nullptr));
    xputprop(e, "BKSID", merge_str("b", date));
  }
  return l;
}

TEST(MlcOptions, BackupNearestATime) {
  plist *l = backups();
  // The smaller distance wins: 240 is 40 from 200 and 60 from 300. At 250 both are 50 away and the
  // older one is taken.
  const std::pair<unsigned long, const char *> cases[] = {{240, "b200"}, {250, "b200"}, {260, "b300"},
                                                          {50, "b100"},  {400, "b300"}, {200, "b200"}};
  for (const auto &[time, bksid] : cases) {
    std::string out;
    EXPECT_EQ(fromdate_tobksid(l, "DATE", time, out), 0) << time;
    EXPECT_EQ(out, bksid) << time;
  }
  std::string out;
  EXPECT_EQ(fromdate_tobksid(l, "NONE", 100, out), -1);
  freelist(l);
}

TEST(MlcOptions, ScreenLayout) {
  std::string text;
  myscreenprint_reset();
  for (const char *w : {"-aa", "-b", "-ccc", "-d"}) myscreenprint(3, 3, text, w);
  // Words are padded to six characters, the third ends its row without padding, and an unfinished
  // row gets no line end.
  EXPECT_EQ(text, "  -aa   -b    -ccc\n  -d    ");
}

passwd fake_entry;
std::string fake_home;
passwd *fake_getpwuid(uid_t) {
  fake_entry.pw_dir = fake_home.data();
  return &fake_entry;
}
passwd *no_entry(uid_t) { return nullptr; }

TEST(MlcOptions, PreferenceFileFromThePasswordEntry) {
  testsupport::ProductTree tree;
  fake_home = tree.path("user");
  // The lookup is a global function pointer; it must be set back at the end, or later tests would
  // get the fake entry.
  mlc_getpwuid = fake_getpwuid;
  mlcsess *s = mlcsess_alloc();
  // Nothing in the home directory nor in the application directory.
  EXPECT_EQ(mlc_init_pref(s), -1);
  tree.write("user/.okuc/okuc.param", "LOGIN=\"u\"\nNODE=\"srv\"\nLANG=\"FR\"\nPORTNUM=\"1617\"\n");
  EXPECT_EQ(mlc_init_pref(s), 0);
  EXPECT_STREQ(mlcsess_userfile(s), tree.path("user/.okuc/okuc.param").c_str());
  EXPECT_STREQ(mlcsess_login(s), "u");
  EXPECT_STREQ(mlcsess_host(s), "srv");
  EXPECT_STREQ(mlcsess_lang(s), "FR");
  // PASSWORD is absent from the file and reads as an empty string, not as null.
  EXPECT_STREQ(mlcsess_password(s), "");
  EXPECT_EQ(mlcsess_nlpport(s), 1617);
  mlcsess_free(s);
  s = mlcsess_alloc();
  mlc_getpwuid = no_entry;
  // The file still exists, but without a password entry there is no home directory to find it in.
  EXPECT_EQ(mlc_init_pref(s), -1);
  mlc_getpwuid = getpwuid;
  mlcsess_free(s);
}

}  // namespace
