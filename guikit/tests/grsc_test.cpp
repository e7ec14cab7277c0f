// Resource files without X: the order of the files and the choice of form, one
// file's reading (compact keywords, brackets, quotes, the prefix, preference lines,
// INCLUDE) and POINT blocks with their messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/glib.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/prf_marks.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/progenv.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {

// A reference to the shared list that the MARK handler fills, so its content tells which lines
// were reached and in what order. Clearing it here empties the handler's list as well.
std::vector<std::string> &marks = guitest::marks();
using guitest::prf_mark;
// NUM number: a keyword whose value must be a number.
int prf_num(prf_arg *, int count, FILE *, const char *mode) { return *mode == 'w' || count == 1 ? -1 : 0; }

// Application "xk", language EN, its files along <root>/appl.
void use_tree(const testsupport::ProductTree &tree) {
  // The globals keep bare pointers, so the storage has to outlive this call. A later call changes
  // the string and takes its address again, which is how a test switches to another tree.
  static std::string path;
  path = tree.path("appl");
  pathapplic = path.data();
  static char lang[] = "EN";
  nlslangue = lang;
}

// The reports since the last clear, as "KEY: text".
std::vector<std::string> reports() {
  // Key and text are joined so that one comparison covers number, order and wording of the
  // reports.
  std::vector<std::string> out;
  for (const auto &r : testhooks::reports()) out.push_back(r.key + ": " + r.text);
  return out;
}

// The type is checked before the cast, so an object of another kind with this name counts as no
// point.
gui_dot *dot(const char *name) {
  gui_object *o = name_to_object(name, 0);
  return o && o->type == GUI_DOT ? reinterpret_cast<gui_dot *>(o) : nullptr;
}

// The line breaks matter: a closing bracket written directly after the name would be read as part
// of it, and the last one lets blocks be strung together.
std::string point(const std::string &name) { return "POINT {\n  NAME " + name + "\n}\n"; }

// Sets the modification time of a file below the tree.
void set_mtime(const testsupport::ProductTree &tree, const std::string &rel, time_t t) {
  // The two entries are access and modification time. With the nanoseconds at zero, differences
  // between files are exact seconds, which the ten second limit in NewerForm needs.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.path(rel).c_str(), times, 0), 0) << rel;
}

// The current directory for the life of the object.
struct InDirectory {
  std::string old;
  explicit InDirectory(const std::string &dir) {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // Runs when the test body ends, before the fixture is destroyed, so the process has left the
  // directory by the time the tree goes.
  ~InDirectory() { EXPECT_EQ(chdir(old.c_str()), 0); }
};

// Fixture with a fresh resource reader, its application path set to the test's own tree. MARK
// lines make the reading order visible and NUM lines provide a preference that can fail.
class RscTest : public guitest::LoggedTest {
 protected:
  // At this level the reader's messages are written to the log, where several tests look for them.
  RscTest() : LoggedTest(80) {}
  void SetUp() override {
    LoggedTest::SetUp();
    use_tree(tree);
    marks.clear();
    ASSERT_EQ(init_rsc(), -1);
    ASSERT_EQ(xaddmc("MARK", "M", prf_mark), -1);
    ASSERT_EQ(xaddmc("NUM", "N", prf_num), -1);
  }
  // Reads a file of this content below the tree.
  int read(const std::string &content, const std::string &rel = "t.rsc") {
    // The path is kept because the expected error messages name the file. The 0 in the call below
    // takes it as it stands, whereas 1 looks for a name along the application path.
    path = tree.write(rel, content);
    return read_rsc_file(path.c_str(), 0);
  }
  std::string path;
};

// ---- the order of the files ------------------------------------------------------

TEST_F(RscTest, NewerForm) {
  // The text form wins only when it is more than ten seconds newer than the compact one: at t + 11
  // the .rsc file is chosen, at t + 10 still the .rsd file.
  tree.write("appl/guiEN.rsc", "MARK text\n");
  tree.write("appl/guiEN.rsd", "MARK compact\n");
  time_t t = 1700000000;
  set_mtime(tree, "appl/guiEN.rsd", t);
  set_mtime(tree, "appl/guiEN.rsc", t + 11);
  EXPECT_STREQ(get_newer("guiEN.rsc", "guiEN.rsd"), tree.path("appl/guiEN.rsc").c_str());
  set_mtime(tree, "appl/guiEN.rsc", t + 10);
  EXPECT_STREQ(get_newer("guiEN.rsc", "guiEN.rsd"), tree.path("appl/guiEN.rsd").c_str());
  // An older text file, and either form alone.
  set_mtime(tree, "appl/guiEN.rsc", t - 100);
  EXPECT_STREQ(get_newer("guiEN.rsc", "guiEN.rsd"), tree.path("appl/guiEN.rsd").c_str());
  EXPECT_STREQ(get_newer("guiEN.rsc", "none.rsd"), tree.path("appl/guiEN.rsc").c_str());
  EXPECT_STREQ(get_newer("none.rsc", "guiEN.rsd"), tree.path("appl/guiEN.rsd").c_str());
  EXPECT_EQ(get_newer("none.rsc", "none.rsd"), nullptr);

  // read_rsc reads the form chosen.
  tree.write("appl/xk.rsc", "MARK xk\n");
  // The same limit seen through read_rsc. The marks of both calls add up: "text" comes from the
  // first and "compact" from the second, each followed by the application's file.
  set_mtime(tree, "appl/guiEN.rsc", t + 11);
  EXPECT_EQ(read_rsc("xk"), -1);
  set_mtime(tree, "appl/guiEN.rsc", t + 10);
  EXPECT_EQ(read_rsc("xk"), -1);
  EXPECT_EQ(marks, (std::vector<std::string>{"text", "xk", "compact", "xk"}));
}

// Three stages are read in turn: toolkit, application, patch. In each, the language file comes
// first and the plain file is used only if that one is missing or fails. What a failing file gave
// before its error stays, so "guiEN" is followed by "gui" while "lost" is never marked.
TEST_F(RscTest, SearchOrder) {
  struct Case {
    const char *what;
    std::map<std::string, std::string> files;  // below <root>/appl
    // -1 for success and 0 for failure. It hangs on the application's stage: the toolkit's files
    // may be absent, but if no application file can be read completely, the patch files are not
    // tried.
    int result;
    std::vector<std::string> marks;
  } cases[] = {
      {"the language files",
       {{"guiEN.rsc", "MARK guiEN"},
        {"gui.rsc", "MARK gui"},
        {"xkEN.rsc", "MARK xkEN"},
        {"xk.rsc", "MARK xk"},
        {"patch/patchEN.rsc", "MARK patchEN"},
        {"patch/patch.rsc", "MARK patch"}},
       -1,
       {"guiEN", "xkEN", "patchEN"}},
      {"the files without language where those with it are missing",
       {{"gui.rsc", "MARK gui"}, {"xk.rsd", "MARK xk"}, {"patch/patch.rsc", "MARK patch"}},
       -1,
       {"gui", "xk", "patch"}},
      {"a failing language file is followed by the plain one",
       {{"guiEN.rsc", "MARK guiEN\nFOO\nMARK lost"},
        {"gui.rsc", "MARK gui"},
        {"xkEN.rsc", "MARK xkEN\n}\n"},
        {"xk.rsc", "MARK xk"},
        {"patch/patchEN.rsc", "MARK patchEN\nSCREEN {\n}\n"},
        {"patch/patch.rsc", "MARK patch"}},
       -1,
       {"guiEN", "gui", "xkEN", "xk", "patchEN", "patch"}},
      {"without the application's files no patch file is read",
       {{"guiEN.rsc", "MARK guiEN"}, {"patch/patchEN.rsc", "MARK patchEN"}, {"patch/patch.rsc", "MARK patch"}},
       0,
       {"guiEN"}},
      {"the application's plain file failing fails the reading",
       {{"xk.rsc", "MARK xk\nFOO\n"}, {"patch/patch.rsc", "MARK patch"}},
       0,
       {"xk"}},
      {"the toolkit's files are not required", {{"xkEN.rsd", "MARK xkEN"}}, -1, {"xkEN"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A tree of its own for each case, so that files of an earlier case cannot stand in for
    // missing ones.
    testsupport::ProductTree t;
    use_tree(t);
    for (const auto &[rel, content] : c.files) t.write("appl/" + rel, content + "\n");
    marks.clear();
    EXPECT_EQ(read_rsc("xk"), c.result);
    EXPECT_EQ(marks, c.marks);
    // Both globals must be back in their resting state after failed readings as well, or later
    // messages would name the wrong file.
    EXPECT_EQ(is_reading_patch, 0);
    EXPECT_STREQ(rsc_filename, "??");
  }
}

// With NO_INTL_RSC in the environment the files with a language are passed over in all three
// stages, even though they exist.
TEST_F(RscTest, NoIntlRsc) {
  testsupport::PrivateEnv env({"NO_INTL_RSC="});
  for (const char *rel : {"guiEN", "gui", "xkEN", "xk", "patch/patchEN", "patch/patch"})
    tree.write(std::string("appl/") + rel + ".rsc", std::string("MARK ") + rel + "\n");
  EXPECT_EQ(read_rsc("xk"), -1);
  EXPECT_EQ(marks, (std::vector<std::string>{"gui", "xk", "patch/patch"}));
}

TEST_F(RscTest, FailingFileKeepsItsFirstBlocks) {
  // The third block lacks its opening bracket. The two points before it stay declared, "four"
  // behind it is not reached, and the plain file is then read as the replacement.
  tree.write("appl/guiEN.rsc", point("one") + point("two") + "POINT NAME three }\n" + point("four"));
  tree.write("appl/gui.rsc", point("plain"));
  tree.write("appl/xk.rsc", "MARK xk\n");
  EXPECT_EQ(read_rsc("xk"), -1);
  EXPECT_NE(dot("one"), nullptr);
  EXPECT_NE(dot("two"), nullptr);
  EXPECT_EQ(dot("three"), nullptr);
  EXPECT_EQ(dot("four"), nullptr);
  EXPECT_NE(dot("plain"), nullptr);
  // The user sees one report, about the block; that the file as a whole failed goes to the log
  // only.
  EXPECT_EQ(reports(), std::vector<std::string>{"POINT_SYNTAXE: { expected"});
  std::string log = logged();
  EXPECT_NE(log.find("Bad end: Error during read of a dot. name: ??.\n"), std::string::npos);
  EXPECT_NE(log.find("Bad end: Error during read of resource file '" + tree.path("appl/guiEN.rsc") +
                     "'. Found token: }."),
            std::string::npos);
}

// The patch files: read with the prefix "global_", their points silently refused
// over existing names.
TEST_F(RscTest, PatchFiles) {
  // A leading $ keeps a name free of the prefix, so the patch's $shared meets the application's
  // point. That refusal makes no report but still ends the file: "lost" is not marked and the
  // plain patch file is read next.
  tree.write("appl/xk.rsc", point("$shared") + "MARK xk\n");
  tree.write("appl/patch/patchEN.rsc", point("mine") + point("$shared") + "MARK lost\n");
  tree.write("appl/patch/patch.rsc", "MARK patch\n");
  EXPECT_EQ(read_rsc("xk"), -1);
  EXPECT_NE(dot("global_mine"), nullptr);
  EXPECT_EQ(dot("mine"), nullptr);
  EXPECT_NE(dot("$shared"), nullptr);
  EXPECT_EQ(marks, (std::vector<std::string>{"xk", "patch"}));
  EXPECT_EQ(reports(), std::vector<std::string>{});
  // The prefix stays set after read_rsc, so the read below still runs under it; the $ again makes
  // the name collide.
  EXPECT_STREQ(rsc_prefix, "global_");
  // In an ordinary file the same declaration is reported.
  EXPECT_EQ(read(point("$shared")), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"OBJECT_REDEFINED: Object $shared already exist."});
}

// Only files along the application path are read: not those of the directory the
// program was started from.
TEST_F(RscTest, NothingFromTheCurrentDirectory) {
  tree.write("cwd/guiEN.rsd", "MARK cwd_guiEN\n");
  tree.write("cwd/xkEN.rsd", "MARK cwd_xkEN\n");
  tree.write("cwd/patch/patch.rsd", "MARK cwd_patch\n");
  tree.write("cwd/patch/patchEN.rsd", "MARK cwd_patchEN\n");
  tree.write("appl/xk.rsc", "MARK xk\n");
  // Changes the directory only now, after the files are in place, and back again when the test
  // ends.
  InDirectory in(tree.path("cwd"));
  EXPECT_EQ(read_rsc("xk"), -1);
  EXPECT_EQ(marks, std::vector<std::string>{"xk"});
  // Nor is the application's own file.
  marks.clear();
  tree.write("cwd/xk.rsd", "MARK cwd_xk\n");
  // Now the only xk file left is the one in the current directory, so a success here would mean
  // that it had been picked up.
  std::remove(tree.path("appl/xk.rsc").c_str());
  EXPECT_EQ(read_rsc("xk"), 0);
  EXPECT_EQ(marks, std::vector<std::string>{});
}

// ---- one file --------------------------------------------------------------------

TEST_F(RscTest, ReaderRules) {
  // The default name that read() writes to, needed in advance to build the expected messages.
  std::string f = tree.path("t.rsc");
  // An unknown word between blocks is reported with 243, one inside a POINT block with 109. The
  // two helpers keep the cases down to the offending word.
  auto syntax = [&f](const std::string &word) {
    return "RSC_SYNTAXE: Ressource syntaxe error (243):\nIn file '" + f + "': Unknown token '" + word + "'";
  };
  auto point_syntax = [&f](const std::string &word) {
    return "POINT_SYNTAXE: Point syntaxe error (109):\nIn file '" + f + "': Unknown token '" + word + "'";
  };
  const std::string eof = "POINT_SYNTAXE: Unexpected end of file (readpoint)";
  // Longer than the 1023 characters a word can hold, so that both sides of the limit can be tried.
  std::string long_name(1100, 'n');
  // The cases share one set of objects, and a point stays declared once it is read. Each case
  // therefore uses names of its own; a repeated one would be refused as redefined.
  struct Case {
    const char *what;
    // A compact keyword is an underscore and one byte, as _& for POINT. The literal is split after
    // \x1c because the a and the digit behind it would otherwise be taken into the hex escape. The
    // case with byte 0 gives its length, 10, since a plain literal would end at that byte.
    std::string content;
    int result;
    // A failed file can still declare points. In "NAME c1}" the bracket belongs to the word, so
    // the point is called "c1}", the block stays open, and MARK on the next line is the unknown
    // word.
    std::vector<std::string> declared, absent;
    // After an unknown compact byte the message shows the last ordinary word read: "MARK m1"
    // followed by _1 is reported as m1.
    std::vector<std::string> reports;
    std::vector<std::string> marks;
  } cases[] = {
      {"text and compact keywords", "POINT { NAME a1 }\n_&{ _\x1c" "a2 }\n_& _$ _\x1c a3 _# ",
       -1, {"a1", "a2", "a3"}, {}, {}, {}},
      {"a compact keyword at the start of a file", "_&{ _\x1c" "a4 }\n", -1, {"a4"}, {}, {}, {}},
      {"NOM is NAME", "POINT { NOM b1 }\n", -1, {"b1"}, {}, {}, {}},
      {"name is no keyword", "POINT { name b2 }\nMARK after\n", 0, {}, {"b2"}, {point_syntax("name")}, {}},
      {"a name written _main is _m and ain", "POINT { NAME _main }\n", 0, {"_m"}, {"_main"}, {point_syntax("ain")},
       {}},
      {"abc} is no closing bracket", "POINT { NAME c1}\nMARK x\n", 0, {"c1}"}, {"c1"}, {point_syntax("MARK")},
       {}},
      {"a file ending inside a block", "POINT { NAME c2 }\nPOINT { NAME c3\n", 0, {"c2", "c3"}, {}, {eof}, {}},
      {"a file ending after the bracket", "POINT {\n", 0, {}, {}, {eof}, {}},
      {"a file ending after the keyword", "MARK m\nPOINT", -1, {}, {}, {}, {"m"}},
      {"a file ending after POINT and blanks", "POINT  \n", 0, {}, {}, {eof}, {}},
      {"an unknown top-level word", "POINT { NAME d1 }\nFOO\nPOINT { NAME d2 }\n", 0, {"d1"}, {"d2"},
       {syntax("FOO")}, {}},
      {"a block keyword of the wrong place", "NAME d3\n", 0, {}, {"d3"}, {syntax("NAME")}, {}},
      {"compact bytes naming no keyword show the last word",
       "MARK m1\n_1\n", 0, {}, {}, {syntax("m1")}, {"m1"}},
      {"compact byte 0", std::string("MARK m2\n_\0 ", 10), 0, {}, {}, {syntax("m2")}, {"m2"}},
      {"compact byte 55", "MARK m3\n_7 ", 0, {}, {}, {syntax("m3")}, {"m3"}},
      {"compact byte 69", "MARK m4\n_E ", 0, {}, {}, {syntax("m4")}, {"m4"}},
      {"compact byte 68 is a keyword out of place", "MARK m5\n_D ", 0, {}, {}, {syntax("m5")}, {"m5"}},
      {"a compact byte of a block naming no keyword", "POINT { NAME e1 _E }\n", 0, {"e1"}, {}, {point_syntax("e1")},
       {}},
      {"FAMILY before NAME", "POINT { FAMILY f NAME e2 }\n", 0, {}, {"e2"}, {point_syntax("FAMILY")}, {}},
      {"POSITION before NAME", "POINT { POSITION 1 2 NAME e3 }\n", 0, {}, {"e3"}, {point_syntax("POSITION")}, {}},
      {"a POSITION that is no number", "POINT { NAME e4 POSITION a 4 }\n", 0, {"e4"}, {}, {point_syntax("a")}, {}},
      {"a POSITION cut by the end", "POINT { NAME e5 POSITION 4", 0, {"e5"}, {}, {eof}, {}},
      {"no NAME", "POINT { }\n", 0, {}, {}, {}, {}},
      {"a bad preference line does not stop the file", "NUM abc\nMARK x\nPOINT { NAME g1 }\n", -1, {"g1"}, {},
       {"PREFERENCE_SYNTAXE: Unexpected end of file (getspecial)"}, {"x"}},
      {"a compact keyword does not stand for a preference keyword", "MARK y\n_1 z\n", 0, {}, {},
       {syntax("y")}, {"y"}},
      {"back quotes are quotes", "MARK `a b`\n", -1, {}, {}, {}, {"a b"}},
      {"single quotes too", "MARK 'a b'\n", -1, {}, {}, {}, {"a b"}},
      {"a back quote inside double quotes is a character", "POINT { NAME \"h`1\" }\nMARK \"x`y\"\n", -1, {"h`1"},
       {}, {}, {"x`y"}},
      {"a name longer than a word", "POINT { NAME " + long_name + " }\n", 0, {}, {}, {point_syntax(long_name.substr(0, 1023))}, {}},
      {"a name of a word's length", "POINT { NAME " + long_name.substr(0, 1023) + " }\n", -1,
       {long_name.substr(0, 1023)}, {}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testhooks::clear();
    marks.clear();
    // An arbitrary value that reading a file must leave as it was, whether it succeeds or fails.
    nlscarlu = 'q';
    EXPECT_EQ(read(c.content), c.result);
    EXPECT_EQ(nlscarlu, 'q');
    // Back quotes act as quotes only while a resource file is read; the switch has to be off again
    // afterwards.
    EXPECT_EQ(nlsgetmotbackquote, 0);
    EXPECT_STREQ(rsc_filename, "??");
    for (const std::string &n : c.declared) EXPECT_NE(dot(n.c_str()), nullptr) << n;
    for (const std::string &n : c.absent) EXPECT_EQ(dot(n.c_str()), nullptr) << n;
    EXPECT_EQ(reports(), c.reports);
    EXPECT_EQ(marks, c.marks);
  }
  // Keeps the test value from reaching code that runs later.
  nlscarlu = 0;
  std::string log = logged();
  // The internal assertion of a block without NAME.
  EXPECT_NE(log.find("Assertion failed at line"), std::string::npos);
}

// ITEM blocks stand only inside MENU and LIST blocks.
TEST_F(RscTest, ItemBlocksStandOnlyInsideMenusAndLists) {
  // At the top level ITEM ends the file like an unknown word would: the line before it counts, the
  // one after it does not.
  EXPECT_EQ(read("MARK a\nITEM {\n}\nMARK b\n"), 0);
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(marks, (std::vector<std::string>(1, "a")));
}

TEST_F(RscTest, PointBlocks) {
  EXPECT_EQ(read("POINT { NAME p1 POSITION 3 4 }\n"
                 "POINT {\n  NAME p2\n  FAMILY fam\n}\n"
                 "POINT { NAME p3 POSITION -2 7 FAMILY fam }\n"),
            -1);
  gui_dot *p1 = dot("p1"), *p2 = dot("p2"), *p3 = dot("p3");
  ASSERT_TRUE(p1 && p2 && p3);
  // A position sets both corners to the same place, here 3,4 twice. Without one, as in p2, the
  // second corner lies before the first, at -1,-1 against 0,0.
  EXPECT_EQ(std::vector<int>({p1->x1, p1->y1, p1->x2, p1->y2}), std::vector<int>({3, 4, 3, 4}));
  EXPECT_EQ(std::vector<int>({p2->x1, p2->y1, p2->x2, p2->y2}), std::vector<int>({0, 0, -1, -1}));
  EXPECT_EQ(std::vector<int>({p2->px1, p2->py1, p2->px2, p2->py2}), std::vector<int>({0, 0, -1, -1}));
  EXPECT_EQ(std::vector<int>({p3->x1, p3->y1}), std::vector<int>({-2, 7}));
  EXPECT_EQ(p1->screen, nullptr);
  EXPECT_EQ(p1->family, -1);
  // Must hold before the index is used on family_names. A point without a family has -1, and
  // points naming the same family share one index.
  ASSERT_GE(p2->family, 0);
  EXPECT_STREQ(family_names[p2->family], "fam");
  EXPECT_EQ(p3->family, p2->family);
  EXPECT_NE(logged().find("Creating Dot p1\n"), std::string::npos);
}

TEST_F(RscTest, Prefix) {
  // Chosen for the two characters of "r_": 1022 + 2 is 1024 and too long for a word, while 1021 +
  // 2 is 1023 and just fits.
  std::string long_name(1022, 'n');
  // A new prefix applies from the next block on, so one file can use several. It is put before
  // family names as well as point names.
  EXPECT_EQ(read("PREFIX \"p_\"\n" + point("dot1") + point("$dot1") + "POINT { NAME f1 FAMILY fam }\n" +
                 "PREFIX \"\"\n" + point("dot2") + "PREFIX `q_`\n" + point("dot3") + "PREFIX 'r_'\n" +
                 point("dot4")),
            -1);
  for (const char *n : {"p_dot1", "$dot1", "p_f1", "dot2", "q_dot3", "r_dot4"}) EXPECT_NE(dot(n), nullptr) << n;
  EXPECT_EQ(dot("dot1"), nullptr);
  EXPECT_STREQ(family_names[dot("p_f1")->family], "p_fam");
  // Prefixed, a name must still fit in a word: nothing is cut.
  EXPECT_EQ(read(point(long_name)), 0);
  EXPECT_EQ(dot(("r_" + long_name).c_str()), nullptr);
  // The message shows the name as written in the file, without the prefix that made it too long.
  EXPECT_EQ(reports().back(), "POINT_SYNTAXE: Point syntaxe error (109):\nIn file '" + path +
                                  "': Unknown token '" + long_name + "'");
  EXPECT_EQ(read(point(long_name.substr(0, 1021))), -1);
  EXPECT_NE(dot(("r_" + long_name.substr(0, 1021)).c_str()), nullptr);
  // PREFIX needs its one value.
  marks.clear();
  // Without a value the line changes nothing, and it does not fail the file either. The "r_" set
  // by an earlier file is still in force, as the prefix lasts from one file to the next until
  // init_rsc drops it.
  EXPECT_EQ(read("PREFIX\n"), -1);
  EXPECT_STREQ(rsc_prefix, "r_");
  ASSERT_EQ(init_rsc(), -1);
  EXPECT_EQ(rsc_prefix, nullptr);
}

TEST_F(RscTest, Include) {
  tree.write("appl/inc.rsc", point("inner") + "MARK inner\n");
  // The point before the INCLUDE and the one after it show how far the file got when its second
  // opening was refused.
  tree.write("appl/self.rsc", point("s1") + "INCLUDE self.rsc\n" + point("s2"));
  tree.write("appl/a.rsc", "INCLUDE b.rsc\nMARK a\n");
  tree.write("appl/b.rsc", "MARK b\nINCLUDE a.rsc\n");
  // The including file goes on where it was, on the same line too; its messages
  // name it again.
  EXPECT_EQ(read("MARK before\nINCLUDE inc.rsc MARK after POINT { NAME outer }\nFOO\n"), 0);
  EXPECT_EQ(marks, (std::vector<std::string>{"before", "inner", "after"}));
  EXPECT_NE(dot("inner"), nullptr);
  EXPECT_NE(dot("outer"), nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{"RSC_SYNTAXE: Ressource syntaxe error (243):\nIn file '" + path +
                                                "': Unknown token 'FOO'"});
  // A file found nowhere fails the including file at that line.
  marks.clear();
  // The failure is not confined to the INCLUDE line: the rest of the file, here the second MARK,
  // is given up.
  EXPECT_EQ(read("MARK a\nINCLUDE nothere.rsc\nMARK b\n"), 0);
  EXPECT_EQ(marks, std::vector<std::string>{"a"});
  EXPECT_NE(logged().find("Can't find resource file nothere.rsc with path " + tree.path("appl") + "\n"),
            std::string::npos);
  // A file already being read is refused, directly or through another.
  EXPECT_EQ(read("INCLUDE self.rsc\n"), 0);
  EXPECT_NE(dot("s1"), nullptr);
  EXPECT_EQ(dot("s2"), nullptr);
  EXPECT_NE(logged().find("Bad end: Resource file '" + tree.path("appl/self.rsc") + "' is already being read."),
            std::string::npos);
  marks.clear();
  // a.rsc opens b.rsc, which marks "b" and then asks for a.rsc again. The refusal fails b.rsc and
  // through it a.rsc, so "a" is never marked.
  EXPECT_EQ(read_rsc_file("a.rsc", 1), 0);
  EXPECT_EQ(marks, std::vector<std::string>{"b"});
  // No name after INCLUDE: the lexer read nothing more.
  testhooks::clear();
  EXPECT_EQ(read("MARK x\nINCLUDE\n"), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"RSC_SYNTAXE: Ressource syntaxe error (243):\nIn file '" + path +
                                                "': Unknown token ''"});
  // A name longer than a word is not cut.
  testhooks::clear();
  // The name has 1030 characters; the message shows the first 1023, and no file of the shortened
  // name is tried.
  EXPECT_EQ(read("INCLUDE " + std::string(1030, 'i') + "\n"), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"RSC_SYNTAXE: Ressource syntaxe error (243):\nIn file '" + path +
                                                "': Unknown token '" + std::string(1023, 'i') + "'"});
}

TEST_F(RscTest, IncludeDepth) {
  // f0 includes f1 ... each file the next; the last one marks.
  auto chain = [this](int files) {
    testsupport::ProductTree t;
    use_tree(t);
    for (int i = 0; i + 1 < files; ++i)
      t.write("appl/f" + std::to_string(i) + ".rsc", "INCLUDE f" + std::to_string(i + 1) + ".rsc\n");
    t.write("appl/f" + std::to_string(files - 1) + ".rsc", "MARK last\n");
    marks.clear();
    int r = read_rsc_file("f0.rsc", 1);
    // The application path goes back to the fixture's tree before the local one is removed at the
    // end of the call.
    use_tree(tree);
    return r;
  };
  // The first file is not an inclusion itself, so the greatest depth allows one file more than the
  // constant. With two more, the last is refused, the failure passes up through all the others,
  // and nothing is marked.
  EXPECT_EQ(chain(RSC_MAX_INCLUDE_DEPTH + 1), -1);
  EXPECT_EQ(marks, std::vector<std::string>{"last"});
  EXPECT_EQ(chain(RSC_MAX_INCLUDE_DEPTH + 2), 0);
  EXPECT_EQ(marks, std::vector<std::string>{});
  EXPECT_NE(logged().find("is included too deep."), std::string::npos);
  // The chain is empty again.
  EXPECT_EQ(chain(2), -1);
}

// A missing file is a plain failure for a full path, for a name searched along the path and for an
// overlong name. It is noted in the log but not reported to the user.
TEST_F(RscTest, MissingFile) {
  EXPECT_EQ(read_rsc_file(tree.path("none.rsc").c_str(), 0), 0);
  EXPECT_EQ(read_rsc_file("none.rsc", 1), 0);
  EXPECT_EQ(read_rsc_file(std::string(1100, 'x').c_str(), 0), 0);
  EXPECT_NE(logged().find("Can't find resource file '" + tree.path("none.rsc") + "'."), std::string::npos);
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

}  // namespace
