// The module is compiled into this program with its system paths relative to the
// current directory, so that the product-directory file can be laid out inside a
// temporary tree (the tests chdir there) instead of under /etc.
#undef OKU_SYSPREFIX
// This has to stand before the include, because the paths are put together while progenv.cpp is
// compiled in. The default product directory then reads "./opt/okumen", as the tests below expect.
#define OKU_SYSPREFIX "."
#include "runtime/progenv.cpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using testsupport::PrivateEnv;
using testsupport::ProductTree;

// A private environment with no entries: every look-up goes on to the process
// environment, which the tests change with setenv (that may move environ itself).
void empty_private_env() {
  // Static, because myenviron goes on pointing at the array after the return. Appending moves to a
  // new array, so this one stays empty for the next call.
  static char *none[] = {nullptr};
  myenviron = none;
}

// The shared log of the application "app" below the tree: the product directory's
// for the super-user, the home directory's otherwise.
std::string applog() { return geteuid() == 0 ? "log/app.lg1" : "home/.app/log/app.lg1"; }

// Gives the whole NAME=value entry, or an empty text when there is none. It reads the private
// environment alone, whereas mygetenv would also answer from the process and so could not show
// where a value was stored.
std::string envtext(const char *name) {
  for (char **e = myenviron; e && *e; ++e)
    if (std::string(*e).rfind(std::string(name) + "=", 0) == 0) return *e;
  return "";
}

TEST(Mygetenv, LooksInThePrivateEnvironmentFirstThenTheProcess) {
  setenv("OKUENVT_BOTH", "process", 1);
  setenv("OKUENVT_PROC", "only-process", 1);
  // This check has to come before env is built, since it needs myenviron still null; the variable
  // is in the process environment all the same.
  EXPECT_EQ(mygetenv("OKUENVT_PROC"), nullptr) << "no look-up before myenviron is set";
  PrivateEnv env({"OKUENVT_BOTH=private", "OKUENVT_PRIV=p", "OKUENVT_LONGER=x", "OKUENVT_EMPTY="});
  EXPECT_STREQ(mygetenv("OKUENVT_BOTH"), "private");
  EXPECT_STREQ(mygetenv("OKUENVT_PRIV"), "p");
  EXPECT_STREQ(mygetenv("OKUENVT_PROC"), "only-process");
  EXPECT_STREQ(mygetenv("OKUENVT_EMPTY"), "");
  EXPECT_EQ(mygetenv("OKUENVT_LONG"), nullptr) << "a name is matched whole, up to its '='";
  EXPECT_EQ(mygetenv(nullptr), nullptr);
}

TEST(Myputenv, ReplacesByNameOrAppendsAndNeverFreesMainsArray) {
  PrivateEnv env({"A=1", "B=2"});
  // Kept to tell a replacement, which writes into the same array, from an addition, which moves to
  // a new one.
  char **mains = myenviron;
  // The pointer itself goes into the environment, so the text must live for as long as it can be
  // looked up there.
  char a2[] = "A=2";
  EXPECT_EQ(myputenv(a2), 1);
  EXPECT_EQ(myenviron, mains) << "a replacement does not grow the array";
  EXPECT_EQ(myenviron[0], a2) << "the text itself is stored, not a copy";
  EXPECT_STREQ(mygetenv("A"), "2");

  char c[] = "OKUENVT_C=3";
  EXPECT_EQ(myputenv(c), 1);
  EXPECT_NE(myenviron, mains);
  EXPECT_STREQ(mygetenv("OKUENVT_C"), "3");
  EXPECT_EQ(getenv("OKUENVT_C"), nullptr) << "the process environment is untouched";
  EXPECT_STREQ(env.ptrs[1], "B=2") << "main's array is left as it was";

  char noeq[] = "NOEQ";
  EXPECT_EQ(myputenv(noeq), 1);
  EXPECT_EQ(myputenv(noeq), 1);
  int count = 0, noeqs = 0;
  for (char **e = myenviron; *e; ++e, ++count)
    if (*e == noeq) ++noeqs;
  EXPECT_EQ(noeqs, 2) << "a text without '=' is always appended";
  // A, B and OKUENVT_C make three entries, and NOEQ put twice brings the count to 5.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(myputenv(nullptr), 1);
}

TEST(Myputenv, StartsAnArrayWhenThereIsNone) {
  myenviron = nullptr;
  char x[] = "OKUENVT_X=1";
  EXPECT_EQ(myputenv(x), 1);
  ASSERT_NE(myenviron, nullptr);
  EXPECT_EQ(myenviron[0], x);
  // The null marks the end of the array, on which loops over myenviron such as the one in envtext
  // rely.
  EXPECT_EQ(myenviron[1], nullptr);
}

// Each case runs in a fresh tree whose root is the current directory, so the
// product-directory file is "<root>/etc/opt/okumen/OKUMEN_DIR".
class ProductDir : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    ASSERT_EQ(chdir(tree.root().c_str()), 0);
    empty_private_env();
  }
};

TEST_F(ProductDir, ComesFromOkumenDirWhenSet) {
  setenv("OKUMEN_DIR", "/srv/product", 1);
  EXPECT_EQ(set_dirvusk(), -1);
  EXPECT_STREQ(dirvusk, "/srv/product");
  // A local array is enough here, as the only look-up of this entry follows within the test.
  char priv[] = "OKUMEN_DIR=/srv/private";
  myputenv(priv);
  EXPECT_EQ(set_dirvusk(), -1);
  EXPECT_STREQ(dirvusk, "/srv/private") << "the private environment wins";
}

TEST_F(ProductDir, ComesFromTheFirstLineOfTheFileAndIsExported) {
  // An empty OKUMEN_DIR counts as a missing one, so in both passes the file decides.
  for (const char *unset : {"unset", "empty"}) {
    SCOPED_TRACE(unset);
    if (std::string(unset) == "unset")
      unsetenv("OKUMEN_DIR");
    else
      setenv("OKUMEN_DIR", "", 1);
    // The first pass exported OKUMEN_DIR into the private environment. Left there it would win
    // over the file, and the second pass would prove nothing.
    empty_private_env();
    tree.write("etc/opt/okumen/OKUMEN_DIR", "/srv/p\nx\n");
    EXPECT_EQ(set_dirvusk(), -1);
    EXPECT_STREQ(dirvusk, "/srv/p");
    EXPECT_EQ(envtext("OKUMEN_DIR"), "OKUMEN_DIR=/srv/p");
  }
}

TEST_F(ProductDir, DefaultsWhenTheFileIsMissingOrEmpty) {
  unsetenv("OKUMEN_DIR");
  EXPECT_EQ(set_dirvusk(), -1);
  EXPECT_STREQ(dirvusk, "./opt/okumen");
  EXPECT_EQ(envtext("OKUMEN_DIR"), "OKUMEN_DIR=./opt/okumen");
  empty_private_env();
  // Only the first line counts. It is empty, so the default is taken, and /srv/second on the next
  // line is not tried.
  tree.write("etc/opt/okumen/OKUMEN_DIR", "\n/srv/second\n");
  EXPECT_EQ(set_dirvusk(), -1);
  EXPECT_STREQ(dirvusk, "./opt/okumen");
}

TEST_F(ProductDir, RefusesADirectoryLongerThan1017Characters) {
  unsetenv("OKUMEN_DIR");
  // The slash and 1016 letters make 1017 characters, the longest directory accepted; the d added
  // further down makes 1018.
  std::string ok = "/" + std::string(1016, 'd');
  tree.write("etc/opt/okumen/OKUMEN_DIR", ok + "\n");
  EXPECT_EQ(set_dirvusk(), -1);
  EXPECT_EQ(std::string(dirvusk), ok);
  EXPECT_EQ(envtext("OKUMEN_DIR"), "OKUMEN_DIR=" + ok) << "exported whole";
  empty_private_env();
  // Together with the fresh environment above this removes what the successful call left, so the
  // checks after the failure cannot be met by old values.
  dirvusk = nullptr;
  nl_line = 0;
  tree.write("etc/opt/okumen/OKUMEN_DIR", ok + "d\n");
  EXPECT_EQ(set_dirvusk(), 0);
  EXPECT_NE(nl_line, 0);
  EXPECT_EQ(dirvusk, nullptr);
  EXPECT_EQ(mygetenv("OKUMEN_DIR"), nullptr) << "nothing exported on failure";
}

class GlobalVars : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    empty_private_env();
    // Settings of whoever runs the tests would change the language, the paths or the allocator
    // expected below.
    for (const char *v : {"OKU_LANG", "LANG", "GUIDIR", "MCHK"}) unsetenv(v);
    // The default paths are built from dirvusk, so it has to be set before setup_global_vars is
    // called.
    ASSERT_EQ(set_dirvusk(), -1);
  }
  std::string r() const { return tree.root(); }
  std::string h() const { return tree.home(); }
};

TEST_F(GlobalVars, DefaultsFromTheProductDirectoryAndHome) {
  ASSERT_EQ(setup_global_vars("OKUT", "app", "/usr/local/bin/tool"), -1);
  EXPECT_STREQ(myhome, h().c_str());
  EXPECT_STREQ(nomapplic, "app");
  EXPECT_STREQ(argv0, "tool");
  EXPECT_EQ(std::string(dirapplic), r() + "/app");
  // The order is the search order: the user's own directory, the application's appctx, the
  // application's directory and last the product's gui. pathimage repeats it with /images after
  // each directory and adds the current directory at the end.
  EXPECT_EQ(std::string(pathapplic), h() + "/.app:" + r() + "/app/appctx:" + r() + "/app:" + r() + "/gui");
  EXPECT_EQ(std::string(pathimage), h() + "/.app/images:" + r() + "/app/appctx/images:" + r() + "/app/images:" +
                                        r() + "/gui/images:.");
}

TEST_F(GlobalVars, GuidirAddsOneElementBeforeTheProductGui) {
  setenv("GUIDIR", "/g", 1);
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_EQ(std::string(pathapplic), h() + "/.app:" + r() + "/app/appctx:" + r() + "/app:/g:" + r() + "/gui");
  EXPECT_EQ(std::string(pathimage), h() + "/.app/images:" + r() + "/app/appctx/images:" + r() +
                                        "/app/images:/g/images:" + r() + "/gui/images:.");
}

TEST_F(GlobalVars, PrefixedVariablesWin) {
  // Each name is the prefix passed to setup_global_vars followed by a fixed word. A value replaces
  // the default whole: OKUTPATH gets none of the default directories added.
  setenv("OKUTAPPLIC", "other", 1);
  setenv("OKUTARGV0", "named", 1);
  setenv("OKUTDIR", "/d", 1);
  setenv("OKUTPATH", "/p1:/p2", 1);
  setenv("OKUTIMAGE", "/i", 1);
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(nomapplic, "other");
  EXPECT_STREQ(argv0, "named");
  EXPECT_STREQ(dirapplic, "/d");
  EXPECT_STREQ(pathapplic, "/p1:/p2");
  EXPECT_STREQ(pathimage, "/i");
}

TEST_F(GlobalVars, AppNameFromThePrefixedVariableShapesTheDefaults) {
  setenv("OKUTAPPLIC", "other", 1);
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_EQ(std::string(dirapplic), r() + "/other");
  // "/.other" is 7 characters long, so this compares just the first element of the path.
  EXPECT_EQ(std::string(pathapplic).substr(0, h().size() + 7), h() + "/.other");
}

TEST_F(GlobalVars, ProgramNameLosesItsDirectories) {
  const struct {
    // Everything up to the last slash goes, so "a/b/" leaves an empty program name, which is
    // accepted.
    const char *given, *argv0;
  } rows[] = {{"/usr/local/bin/tool", "tool"}, {"tool", "tool"}, {"/tool", "tool"}, {"a/b/", ""}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.given);
    ASSERT_EQ(setup_global_vars("OKUT", "app", row.given), -1);
    EXPECT_STREQ(argv0, row.argv0);
  }
}

TEST_F(GlobalVars, HomeFallsBackToHomeThenRoot) {
  // NLHOME is looked at before HOME, so it has to go for HOME to be used.
  unsetenv("NLHOME");
  setenv("HOME", "/home/x", 1);
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(myhome, "/home/x");
  unsetenv("HOME");
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(myhome, "/");
}

TEST_F(GlobalVars, LanguageIsOneOfTheThreeKnownOnes) {
  const struct {
    // A set OKU_LANG decides alone, even when it is empty or unknown: with "" or DE.x and LANG at
    // FR the result is EN, not FR. The match is exact, so fr in small letters gives EN as well.
    const char *oku_lang, *lang, *chosen;
  } rows[] = {
      {nullptr, nullptr, "EN"}, {nullptr, "FR", "FR"}, {nullptr, "fr", "EN"},  {"DE", "FR", "DE"},
      {"DE.x", "FR", "EN"},     {"", "FR", "EN"},      {nullptr, "C.UTF-8", "EN"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.oku_lang ? row.oku_lang : "-") + "/" + (row.lang ? row.lang : "-"));
    row.oku_lang ? setenv("OKU_LANG", row.oku_lang, 1) : unsetenv("OKU_LANG");
    row.lang ? setenv("LANG", row.lang, 1) : unsetenv("LANG");
    ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
    EXPECT_STREQ(nlslangue, row.chosen);
  }
}

TEST_F(GlobalVars, LanguageFallsBackToTheUsersDefault) {
  // The fixture has removed both language variables, so the file gets its turn.
  tree.write("lang/lang.default", "FR\n");
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(nlslangue, "FR");
  tree.write("lang/lang.default", "DE.ISO8859-1\n");
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(nlslangue, "EN") << "only a bare known language is kept";
}

TEST_F(GlobalVars, MchkSwitchesTheCheckingAllocatorOn) {
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_EQ(memtab, nullptr);
  // The value is empty: the presence of the variable is enough to switch the checks on.
  setenv("MCHK", "", 1);
  ASSERT_EQ(setup_global_vars("OKUT", "app", "tool"), -1);
  EXPECT_NE(memtab, nullptr);
}

TEST_F(GlobalVars, AFailingPermissionReadFailsTheSetUp) {
  setenv("LOGNAME", "tester", 1);
  unsetenv("FSUDIR");
  // The entry carries the name set in LOGNAME, so it is the one that applies, and its LANG text of
  // 31 characters makes the read fail.
  tree.write("okumen/usrperm", "ITEM\t{\n\t\"NOM\"\t\"tester\"\n\t\"LANG\"\t\"" + std::string(31, 'L') +
                                    "\"\n}\n");
  nl_line = 0;
  EXPECT_EQ(setup_global_vars("OKUT", "app", "tool"), 0);
  EXPECT_NE(nl_line, 0);
  EXPECT_EQ(nomapplic, nullptr) << "nothing after the permissions is set";
}

TEST_F(GlobalVars, ATextLongerThanTheBufferFails) {
  // With 1020 characters in the prefix there is no room left for the word added to it, so the
  // set-up fails at the first limit.
  std::string longprefix(1020, 'P');
  nl_line = 0;
  EXPECT_EQ(setup_global_vars(longprefix.c_str(), "app", "tool"), 0) << "the variable name does not fit";
  EXPECT_NE(nl_line, 0);
  nl_line = 0;
  // The prefix is short again, so the variable names fit and the failure comes later, when the
  // long application name goes into a path. nl_line was cleared so that this failure has to set it
  // anew.
  std::string longapp(1000, 'a');
  EXPECT_EQ(setup_global_vars("OKUT", longapp.c_str(), "tool"), 0) << "the default path does not fit";
  EXPECT_NE(nl_line, 0);
}

TEST(Inienv, SetsUpAndOpensTheSharedLogNamedAfterTheApplication) {
  ProductTree tree;
  empty_private_env();
  // With this variable set the log would go to the error stream and the shared file read below
  // would stay empty.
  unsetenv("OKUTDEBUG");
  ASSERT_EQ(inienv("OKUT", "app", "tool"), -1);
  EXPECT_STREQ(dirvusk, tree.root().c_str());
  EXPECT_STREQ(argv0, "tool");
  EXPECT_EQ(log_mode, 1);
  EXPECT_GE(log_fdlock, 0);
  std::string log = tree.read(applog());
  EXPECT_NE(log.find(" START OF APPLICATION \"tool\", LOGLEVEL=\"20\"\n"), std::string::npos) << log;
}

TEST(Inienv, LogSettingsComeFromTheApplicationsPreferencesBeforeTheLogNames) {
  ProductTree tree;
  empty_private_env();
  unsetenv("OKUTDEBUG");
  // The environment comes before the files in a look-up, so a level set there would hide both of
  // them.
  unsetenv("OKUTLOGLEVEL");
  tree.write("app/app.prf", "OKUTLOGLEVEL \"40\"\n");
  tree.write("app/tool.prf", "OKUTLOGLEVEL \"60\"\nMAX_LOGSIZE \"4321\"\n");
  // app.prf is read first, so its level 40 stays and the 60 is passed over. MAX_LOGSIZE stands in
  // tool.prf alone, so 4321 proves that the second file was read too.
  ASSERT_EQ(inienv("OKUT", "app", "tool"), -1);
  EXPECT_EQ(nl_loglevel, 40);
  EXPECT_EQ(max_logsize, 4321);
  // The start line already shows 40, so the preferences must be loaded before the log is opened.
  EXPECT_NE(tree.read(applog()).find("LOGLEVEL=\"40\""), std::string::npos);
}

TEST(Inienv, ReadsTheFileOnceWhenTheApplicationAndLogNamesAreTheSame) {
  ProductTree tree;
  empty_private_env();
  unsetenv("OKUTDEBUG");
  // One keyword is enough: a second reading of the file would report it as defined twice.
  tree.write("app/app.prf", "OKUT_SOME \"1\"\n");
  testhooks::clear();
  ASSERT_EQ(inienv("OKUT", "app", "app"), -1);
  EXPECT_EQ(testhooks::reports().size(), 0u) << "no keyword reported as defined twice";
}

TEST(Inienv, PrefixDebugSendsTheLogToTheErrorStream) {
  ProductTree tree;
  empty_private_env();
  // An empty value will do, as the presence of the variable decides.
  setenv("OKUTDEBUG", "", 1);
  ASSERT_EQ(inienv("OKUT", "app", "tool"), -1);
  EXPECT_NE(log_debug, 0);
  EXPECT_EQ(tree.read(applog()), "");
}

// nlargs ends the process for the three words; stdout goes to a file to be read after.
class Nlargs : public ::testing::Test {
 protected:
  ProductTree tree;
  // Members are initialised in the order of declaration, so tree has to stay above out, which
  // takes its path from it.
  std::string out = tree.path("tmp/stdout");
  // Runs in the child process that EXPECT_EXIT starts, so it may redirect stdout, and it does not
  // return. Code 42 means that nlargs came back and 99 that the redirection failed; another code
  // comes from nlargs itself.
  void run(std::vector<const char *> args) {
    std::vector<char *> argv;
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    // As for main, a null pointer ends the array and is not part of the count passed on.
    argv.push_back(nullptr);
    // Opening with "w" empties the file, so the parent finds the output of the latest run alone.
    if (!freopen(out.c_str(), "w", stdout)) _exit(99);
    nlargs(static_cast<int>(args.size()), argv.data(), "okutool 1.2", "built for tests");
    printf("returned\n");
    // _exit does not flush the stdio buffers, so without this the word might not reach the file.
    fflush(stdout);
    _exit(42);
  }
};

TEST_F(Nlargs, AnswersTheThreeWordsAlone) {
  EXPECT_EXIT(run({"prog", "--version"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::read_file(out), "okutool 1.2\n");
  EXPECT_EXIT(run({"prog", "--info"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::read_file(out), "built for tests\n");
  // Unlike the other two words, --help ends with code 1 and leaves stdout empty.
  EXPECT_EXIT(run({"prog", "--help"}), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(testsupport::read_file(out), "");
}

TEST_F(Nlargs, ReturnsForAnythingElse) {
  // The rows cover no argument, a known word with another after or before it, and near spellings;
  // in each case nlargs must come back without printing.
  const std::vector<std::vector<const char *>> lines = {
      {"prog"}, {"prog", "--help", "x"}, {"prog", "--versions"}, {"prog", "-version"}, {"prog", "x", "--version"}};
  for (const auto &line : lines) {
    // The first row has only the program name, so there is no line[1] to show.
    SCOPED_TRACE(line.size() > 1 ? line[1] : "(none)");
    EXPECT_EXIT(run(line), ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(testsupport::read_file(out), "returned\n");
  }
}
}  // namespace
