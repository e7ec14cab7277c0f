/*
 * Checks which source a preference value comes from and which definition wins. The tests write
 * small files into a temporary search path, load them with setup_prefs into the shared table
 * preftab, and look names up. nlppref tries the private environment, the process environment, the
 * table and then the list pnlplist, while search_in_preftab sees the table alone. All of these are
 * globals, so the path and the environment have to stand before setup_prefs is called.
 */
#include "runtime/prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/hashtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using testsupport::PrivateEnv;
using testsupport::ProductTree;


// Preference files live in two directories of the search path; the application's
// file is in the second, so that the search along the path is exercised.
struct PrefTree {
  ProductTree tree;
  std::string path;
  PrefTree() {
    // The double colon leaves an empty element between the directories, which the search has to
    // get past to reach appdir.
    path = tree.path("user") + "::" + tree.path("appdir");
    // pathapplic points into this object's string, so the object must live as long as files are
    // searched for.
    pathapplic = path.data();
  }
  void app(const std::string &content) { tree.write("appdir/app.prf", content); }
  void logname(const std::string &content) { tree.write("user/tool.prf", content); }
};

// Starts the log in private mode on the error stream at level 80, so that a test
// reads the lines of the preference reader.
bool log_to_stderr() {
  // The variable is the prefix given to log_init followed by LOGLEVEL, and it has to be set before
  // that call to take effect.
  setenv("OKUTLOGLEVEL", "80", 1);
  return log_init(0, "prefs", "OKUT", "prefs", 1) == 0;
}

void list_setting(const char *name, const char *value) {
  if (!pnlplist) pnlplist = newlist();
  // The list needs a pool copy of its value, which merge_str supplies.
  xlputprop(pnlplist, name, merge_str(value, nullptr));
}

TEST(Prefs, LookUpOrder) {
  PrefTree t;
  PrivateEnv env({"K1=private", "K7=private"});
  for (const char *k : {"K1", "K2"}) setenv(k, "process", 1);
  t.app("K1 \"app\"\nK2 \"app\"\nK3 \"app\"\n");
  t.logname("K1 \"log\"\nK2 \"log\"\nK3 \"log\"\nK4 \"log\"\n");
  for (const char *k : {"K1", "K2", "K3", "K4", "K5", "K7"}) list_setting(k, "list");
  // app is loaded before tool and the first definition stays, so K3 comes from the application's
  // file. K4 is missing there and is taken from the second.
  ASSERT_EQ(setup_prefs("app"), -1);
  ASSERT_EQ(setup_prefs("tool"), -1);

  struct {
    const char *name;
    const char *value;  // null: found nowhere
  } rows[] = {
      {"K1", "private"},  // in every source
      {"K2", "process"},  // process environment, both files, list
      {"K3", "app"},      // both files and list
      {"K4", "log"},      // log name's file and list
      {"K5", "list"},     // list only
      {"K6", nullptr},    // nowhere
      {"K7", "private"},  // private environment and list
  };
  for (auto &r : rows) {
    const char *v = nlppref(r.name);
    if (r.value) {
      ASSERT_NE(v, nullptr) << r.name;
      EXPECT_STREQ(v, r.value) << r.name;
    } else {
      EXPECT_EQ(v, nullptr) << r.name;
    }
    // This compares pointers, not texts: getpref must hand back the very string that nlppref
    // found.
    EXPECT_EQ(getpref(r.name), v) << r.name;
  }
  // The second file's definitions of K1 to K3 were reported, not taken.
  for (const char *k : {"K1", "K2", "K3"})
    EXPECT_TRUE(testhooks::reported(std::string("Error, Preferences: `") + k + "' twice!")) << k;
  EXPECT_FALSE(testhooks::reported("`K4'"));
  // A successful setup_prefs leaves nlppref as the look-up hook; NoFileAnywhere checks that a
  // failed one does not touch it.
  EXPECT_EQ(pfngetpref, &nlppref);
}

TEST(Prefs, FirstDefinitionWinsWithinAFile) {
  PrefTree t;
  PrivateEnv env({});
  t.app("# timeouts\nNLP_TIMEOUT \"30\"\n\"QUOTED KEY\" 'single'\nNLP_TIMEOUT \"60\"\nBACK `quote`\n");
  testhooks::clear();
  ASSERT_EQ(setup_prefs("app"), -1);
  // The second NLP_TIMEOUT is reported and skipped, so 30 stays, and reading goes on as far as
  // BACK.
  EXPECT_STREQ(search_in_preftab("NLP_TIMEOUT"), "30");
  EXPECT_STREQ(search_in_preftab("QUOTED KEY"), "single");
  EXPECT_STREQ(search_in_preftab("BACK"), "quote");
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Error, Preferences: `NLP_TIMEOUT' twice!");
  EXPECT_EQ(testhooks::reports()[0].key, "HINSX");
}

TEST(Prefs, EnvironmentHidesTheFile) {
  PrefTree t;
  PrivateEnv env({});
  setenv("NLP_TIMEOUT", "10", 1);
  t.app("NLP_TIMEOUT \"30\"\n");
  ASSERT_EQ(setup_prefs("app"), -1);
  EXPECT_STREQ(nlppref("NLP_TIMEOUT"), "10");
  // The value from the file is hidden, not lost: the table still holds 30.
  EXPECT_STREQ(search_in_preftab("NLP_TIMEOUT"), "30");
}

TEST(Prefs, BareWordValueStopsTheFileWithAWarning) {
  PrefTree t;
  PrivateEnv env({});
  ASSERT_TRUE(log_to_stderr());
  t.app("A \"1\"\nKEY value\nC \"3\"\n");
  testing::internal::CaptureStderr();
  // A bad pair ends the reading but does not fail the set-up, so the result is still -1. A, before
  // it, is kept, and C, after it, is not read.
  EXPECT_EQ(setup_prefs("app"), -1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(search_in_preftab("A"), "1");
  EXPECT_EQ(search_in_preftab("KEY"), nullptr);
  EXPECT_EQ(search_in_preftab("C"), nullptr);
  EXPECT_NE(log.find("V00600040 read_pairs: Warning - error in preference file on keyword KEY\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("D00600060 read_pairs: Adding preference A, value 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("D00600070 setup_prefs: Normal end\n"), std::string::npos) << log;
}

TEST(Prefs, OtherTokensEndTheFileQuietly) {
  struct {
    const char *content;
    std::vector<const char *> defined;
    std::vector<const char *> absent;
  } rows[] = {
      {"A \"1\"\n12 \"2\"\nC \"3\"\n", {"A"}, {"12", "C"}},  // a number as keyword
      {"A \"1\"\nB", {"A"}, {"B"}},                            // keyword at the end
      {"A \"1\"\nB 7\n", {"A"}, {"B"}},                        // a number as value
      {"", {}, {"A"}},
      {"A \"\"\n", {"A"}, {}},  // an empty value is a value
  };
  ProductTree tree;
  std::string dir = tree.path("p");
  pathapplic = dir.data();
  PrivateEnv env({});
  for (auto &r : rows) {
    tree.write("p/f.prf", r.content);
    ASSERT_EQ(setup_prefs("f"), -1) << r.content;
    for (const char *k : r.defined) EXPECT_NE(search_in_preftab(k), nullptr) << r.content << " " << k;
    for (const char *k : r.absent) EXPECT_EQ(search_in_preftab(k), nullptr) << r.content << " " << k;
    // The table is shared by the rows. Left in place, it would still hold A from the third row
    // when the empty file of the fourth is checked for having none.
    hfin(preftab);
    preftab = nullptr;
  }
}

TEST(Prefs, NoFileAnywhere) {
  PrefTree t;
  PrivateEnv env({"FROMENV=e"});
  list_setting("FROMLIST", "l");
  ASSERT_TRUE(log_to_stderr());
  auto before = pfngetpref;
  testing::internal::CaptureStderr();
  // 0 is the failure result. No table is built, yet look-ups in the environment and the list go on
  // working.
  EXPECT_EQ(setup_prefs("absent"), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pfngetpref, before);
  EXPECT_EQ(preftab, nullptr);
  EXPECT_EQ(search_in_preftab("FROMENV"), nullptr);
  EXPECT_STREQ(nlppref("FROMENV"), "e");
  EXPECT_STREQ(nlppref("FROMLIST"), "l");
  EXPECT_NE(log.find("V00600020 setup_prefs: Can't find file absent " + t.path + " (2: "), std::string::npos)
      << log;
  EXPECT_NE(log.find("D00600070 setup_prefs: Bad end\n"), std::string::npos) << log;
}

TEST(Prefs, NothingBeforeTheEnvironmentIsSetUp) {
  myenviron = nullptr;
  // The list is the last source to answer, so it is cleared too and nothing is left that could.
  pnlplist = nullptr;
  setenv("ONLYPROCESS", "x", 1);
  EXPECT_EQ(nlppref("ONLYPROCESS"), nullptr);  // mygetenv looks nowhere yet
  EXPECT_EQ(nlppref(nullptr), nullptr);
  EXPECT_EQ(search_in_preftab("ANY"), nullptr);
}

TEST(Prefs, AddPref) {
  PrivateEnv env({});
  // addpref does not make the table itself; until setup_preftab has run it refuses the pair.
  EXPECT_EQ(addpref("KEY=v"), 0);  // no table yet
  ASSERT_EQ(setup_preftab(), -1);
  // A second set-up must keep the table, or preferences already added would be lost, so the
  // pointers are compared.
  htab *table = preftab;
  EXPECT_EQ(setup_preftab(), -1);
  EXPECT_EQ(preftab, table);

  // Held in a string so that the test can see addpref leave the caller's text whole although it
  // splits it at the "=".
  std::string text = "KEY=v1";
  EXPECT_EQ(addpref(text.c_str()), -1);
  EXPECT_EQ(text, "KEY=v1");
  EXPECT_STREQ(search_in_preftab("KEY"), "v1");
  // addpref replaces an earlier value, here v1 by v=2, whereas in preference files the first
  // definition stays.
  EXPECT_EQ(addpref("KEY=v=2"), -1);  // split at the first "="
  EXPECT_STREQ(search_in_preftab("KEY"), "v=2");
  EXPECT_EQ(addpref("EMPTY="), -1);
  EXPECT_STREQ(search_in_preftab("EMPTY"), "");
  EXPECT_EQ(addpref("NOEQUAL"), 0);
  EXPECT_EQ(search_in_preftab("NOEQUAL"), nullptr);
  EXPECT_EQ(addpref(nullptr), 0);
  EXPECT_STREQ(nlppref("KEY"), "v=2");
}
}  // namespace
