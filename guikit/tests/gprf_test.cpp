// Preference files without X: the search order, the reader's rules, the saved
// file, the reset, the keyword classifier and the report hooks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/prf_marks.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {

std::vector<std::string> &marks = guitest::marks();
using guitest::prf_mark;

// Points the program's globals into the tree: application and program "xk", its
// files along <root>/appl.
void use_tree(const testsupport::ProductTree &tree) {
  // The globals hold bare pointers into these strings, so the strings must outlive the call. Each
  // call sets the pointers again, since assigning a new path may move the buffer.
  static std::string home, path;
  home = tree.home();
  path = tree.path("appl");
  myhome = home.data();
  pathapplic = path.data();
  nomapplic = const_cast<char *>("xk");
  argv0 = const_cast<char *>("xk");
}

class PrfTest : public guitest::LoggedTest {
 protected:
  PrfTest() : LoggedTest(60) {}
  // The globals must name the tree's paths before a preference file is read or saved. MARK is
  // added only once init_prf() has succeeded.
  void SetUp() override {
    LoggedTest::SetUp();
    use_tree(tree);
    marks.clear();
    // The toolkit's start-up order.
    ASSERT_EQ(init_attr(), -1);
    ASSERT_EQ(init_geom(), -1);
    ASSERT_EQ(init_prf(), -1);
    ASSERT_EQ(xaddmc("MARK", "M", prf_mark), -1);
  }
  // Reads a preference file of this content.
  int read_text(const std::string &content) { return gui_read_prf(tree.write("t.prf", content).c_str()); }
};

// The toolkit's, the application's and the user's file are read in turn, and a name with the
// display's host part hides the general one: h:0.0 leads to gui_h.prf, :0 to gui_.prf. The answer
// is -1 when the toolkit's or the application's file was read through; the user's alone gives 0. A
// user file resets the grid, so the application's 8 by 10 becomes 9 by 12 unless BASE_GEOM is
// repeated, and a 0 in it takes the default for that half.
TEST_F(PrfTest, SearchOrder) {
  struct Case {
    const char *what;
    std::map<std::string, std::string> files;  // below the tree's root
    const char *display;
    int result;
    std::vector<std::string> marks;
    int width, half_height;
    int display_depend;
  } cases[] = {
      {"the host's files hide the general ones",
       {{"appl/gui_h.prf", "MARK gui_h"},
        {"appl/gui.prf", "MARK gui"},
        {"appl/xk_gui_h.prf", "MARK appl_h"},
        {"appl/xk_gui.prf", "MARK appl"},
        {"home/.xk/xk_h.prf", "MARK user_h"},
        {"home/.xk/xk.prf", "MARK user"}},
       "h:0.0", -1, {"gui_h", "appl_h", "user_h"}, 9, 12, 1},
      {"a local display has an empty host part",
       {{"appl/gui_.prf", "MARK gui_"},
        {"appl/gui.prf", "MARK gui"},
        {"appl/xk_gui_.prf", "MARK appl_"},
        {"home/.xk/xk_.prf", "MARK user_"},
        {"home/.xk/xk.prf", "MARK user"}},
       ":0", -1, {"gui_", "appl_", "user_"}, 9, 12, 1},
      {"the general files",
       {{"appl/gui.prf", "MARK gui"}, {"appl/xk_gui.prf", "MARK appl"}, {"home/.xk/xk.prf", "MARK user"}},
       "h:0", -1, {"gui", "appl", "user"}, 9, 12, 0},
      {"a user file without BASE_GEOM gives the default grid",
       {{"appl/xk_gui.prf", "BASE_GEOM 8 10\n"}, {"home/.xk/xk.prf", "MARK user\n"}},
       ":0", -1, {"user"}, 9, 12, 0},
      {"a user file with half a grid",
       {{"appl/xk_gui.prf", "BASE_GEOM 8 10\n"}, {"home/.xk/xk.prf", "BASE_GEOM 7 0\n"}},
       ":0", -1, {}, 7, 12, 0},
      {"without a user file the application's grid stays",
       {{"appl/xk_gui.prf", "BASE_GEOM 8 10\n"}}, ":0", -1, {}, 8, 10, 0},
      {"only the toolkit's file", {{"appl/gui.prf", "MARK gui"}}, ":0", -1, {"gui"}, 9, 12, 0},
      {"user files do not count", {{"home/.xk/xk.prf", "MARK user\n"}}, ":0", 0, {"user"}, 9, 12, 0},
      {"a failing toolkit file counts as not read",
       {{"appl/gui.prf", "MARK a\nINCLUDE x\n"}}, ":0", 0, {"a"}, 9, 12, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A file left from the case before would be found again, so each case has its own tree and the
    // globals follow to it. init_geom() then brings back the default grid that a BASE_GEOM may
    // have changed.
    testsupport::ProductTree t;
    use_tree(t);
    for (const auto &[rel, content] : c.files) t.write(rel, content + "\n");
    marks.clear();
    init_geom();
    EXPECT_EQ(read_prf("xk", c.display), c.result);
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(base_char_width, c.width);
    EXPECT_EQ(base_half_char_height, c.half_height);
    EXPECT_EQ(use_display_depend_prf, c.display_depend);
  }
}

// The unknown-word cases fit one rule: the loss runs to the end of the line that holds the second
// word after the unknown one. After "UNKNOWN x" that word is the next line's MARK, so "a" is lost
// too; "UNKNOWN x y" loses only its own line. Lines carried out before a failure stay done, so
// marks are expected even where the result is 0.
TEST_F(PrfTest, ReaderRules) {
  struct Case {
    const char *what;
    std::string content;
    int result;
    std::vector<std::string> marks;
    std::vector<std::string> reports;  // "key: text"
  } cases[] = {
      {"an unknown word alone loses the next line", "UNKNOWN\nMARK a\nMARK b\n", -1, {"b"}, {}},
      {"an unknown word with one word loses the next line", "UNKNOWN x\nMARK a\nMARK b\n", -1, {"b"}, {}},
      {"with two words only its own line", "UNKNOWN x y\nMARK a\nMARK b\n", -1, {"a", "b"}, {}},
      {"a bracket after an unknown word fails the file", "MARK a\nUNKNOWN {\nMARK b\n", 0, {"a"}, {}},
      {"a SCREEN block fails the file", "MARK a\nSCREEN {\nNAME x\n}\nMARK b\n", 0, {"a"}, {}},
      {"INCLUDE is refused",
       "MARK a\nINCLUDE other.prf\nMARK b\n",
       0,
       {"a"},
       {"INCLUDE_SYNTAXE: INCLUDE command not suported"}},
      {"INCLUDE at the end of the file ends it", "MARK a\nINCLUDE", -1, {"a"}, {}},
      {"a missing argument", "MARK\n", -1, {}, {"PREFERENCE_SYNTAXE: Unexpected end of file (getspecial)"}},
      {"arguments may run over lines; comments are skipped", "# MARK c\nMARK\n  \"a b\" # c\nMARK d\n", -1,
       {"a b", "d"}, {}},
      {"back quotes quote", "MARK `two words` MARK 'x y'\n", -1, {"two words", "x y"}, {}},
      {"the compact form of a reserved word", "MARK a\n_\x15 x\nMARK b\n", 0, {"a"},
       {"INCLUDE_SYNTAXE: INCLUDE command not suported"}},
      {"NOM is a reserved word", "NOM a b\nMARK a\n", -1, {"a"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    marks.clear();
    testhooks::clear();
    EXPECT_EQ(read_text(c.content), c.result);
    EXPECT_EQ(marks, c.marks);
    std::vector<std::string> got;
    for (const auto &r : testhooks::reports()) got.push_back(r.key + ": " + r.text);
    EXPECT_EQ(got, c.reports);
  }
  EXPECT_EQ(nlsgetmotbackquote, 0) << "the switch is the reader's only";
  EXPECT_NE(logged().find("Bad end: Error during read of resource file. Found token: {\n"), std::string::npos);
  // The token logged for INCLUDE is its file name, so the word behind it is read before the
  // command is refused. This fits the case where INCLUDE ends the file and the read still
  // succeeds.
  EXPECT_NE(logged().find("Bad end: Error during read of resource file. Found token: other.prf\n"),
            std::string::npos);
}

// TIP abc is reported and leaves 700. NOSUCH is passed over without a report, and the ICON_SIZE on
// the same line still counts. NO is stored as 1, and the version of 200 characters is cut to 127.
TEST_F(PrfTest, ValuesOfTheKeywords) {
  EXPECT_EQ(read_text("TIMEOUT TIP abc\nTIMEOUT CURSOR 250\nTIMEOUT NOSUCH 3 ICON_SIZE MENU 20\n"
                      "GUI_BOXMOVE NO\nGUI_SKIN `dark blue`\nOKU_LANG FR\nECXVERSION v3\nRSCVERSION r1\n"
                      "PRFVERSION "
                      "\"" +
                      std::string(200, 'x') + "\"\n"),
            -1);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Unexpected end of file (getspecial)");
  EXPECT_EQ(testhooks::reports()[0].key, "PREFERENCE_SYNTAXE");
  EXPECT_EQ(tip_timeout, 700);
  EXPECT_EQ(cursor_timeout, 250);
  EXPECT_EQ(menu_icon_size, 20);
  EXPECT_EQ(gui_prf_boxmove, 1);
  EXPECT_STREQ(gui_prf_skin, "dark blue");
  EXPECT_STREQ(gui_get_lang(), "FR");
  EXPECT_STREQ(nlslangue, "FR");
  EXPECT_STREQ(last_screen_version, "v3");
  EXPECT_STREQ(rsc_version, "r1");
  EXPECT_EQ(std::string(gui_prf_version), std::string(127, 'x'));
}

// A handler is called in two modes: w to print its line into the file being saved, r to act on
// what was read. The two DUP handlers write different lines and leave different marks, so it shows
// which one ran.
int dup_old(prf_arg *, int, FILE *fp, const char *mode) {
  if (*mode == 'w') std::fputs("DUP old\n", fp);
  if (*mode == 'r') marks.push_back("old");
  return -1;
}
int dup_new(prf_arg *, int, FILE *fp, const char *mode) {
  if (*mode == 'w') std::fputs("DUP new\n", fp);
  if (*mode == 'r') marks.push_back("new");
  return -1;
}
// Marks how many arguments arrived and whether the first holds a function: 2f is two arguments
// with a function in front.
int call_count(prf_arg *args, int count, FILE *, const char *mode) {
  if (*mode == 'r') marks.push_back(std::to_string(count) + (args[0].func ? "f" : "-"));
  return -1;
}

// DUP is registered twice: reading uses the newer handler, while saving calls both, the newer
// first. Four lines use keywords of call_count but only two reach it, and 1f shows that a handler
// can get fewer arguments than its format has letters, so it has to go by count.
TEST_F(PrfTest, RegistryAndFormats) {
  ASSERT_EQ(xaddmc("DUP", "", dup_old), -1);
  ASSERT_EQ(xaddmc("DUP", "", dup_new), -1);
  ASSERT_EQ(xaddmc("CALL", "FN", call_count), -1);
  ASSERT_EQ(xaddmc("BADFMT", "NX", call_count), -1);
  ASSERT_EQ(add_func("known_fn", stubfn), -1);
  EXPECT_EQ(read_text("DUP\nCALL nosuch 3\nCALL known_fn 4\nCALL 5 6 x y\nBADFMT 1 2\n"), -1);
  EXPECT_EQ(marks, (std::vector<std::string>{"new", "1f", "2f"}));
  EXPECT_EQ(testhooks::texts(),
            (std::vector<std::string>{"Unknown function 'nosuch'", "Unexpected end of file (getspecial)",
                                      "Bad format (getspecial)"}));
  ASSERT_EQ(gui_save_prf(), -1);
  std::string saved = tree.read("home/.xk/xk.prf");
  EXPECT_NE(saved.find("DUP new\nDUP old\n"), std::string::npos);
}

// Case and the whole word matter: spin is not SPIN, and ZONES or DOT3 are not taken for the words
// they resemble, though an opening brace is recognised with text stuck to it. TEXT is registered
// here as well, yet keeps a code different from the 49 that MARK and TIMEOUT share.
TEST_F(PrfTest, Classifier) {
  ASSERT_EQ(xaddmc("TEXT", "M", prf_mark), -1);
  struct Case {
    const char *word;
    int tok;
  } cases[] = {{"SCREEN", 44}, {"NOM", 28},  {"NAME", 28},    {"name", 55},    {"GPARAM", 34}, {"PARAM", 34},
               {"{x", 36},     {"}", 35},    {"CLIST", 68},   {"SPIN", 1},     {"TEXT", 50},   {"TIMEOUT", 49},
               {"MARK", 49},   {"", 55},     {"TIMEOUTS", 55}, {"ALFA", 3},  {"BACKG", 63},  {"POINT", 38},
               {"PROPERTY", 41}, {"ZONE", 62}, {"ZONES", 55},  {"NOMS", 55}, {"HORIZONTAL", 18},
               {"MAINSCREEN", 67}, {"MAINSCREENS", 55}, {"ON", 33}, {"O", 55}, {"OFF", 32}, {"DOT2", 11},
               {"DOT3", 55}, {"INT4", 2}, {"SEPARATOR", 45}, {"SPEC_OBJ", 48}, {"spin", 55}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(mygetlex(c.word), c.tok);
  }
  // The loop ended on another word. This lookup leaves the registry entry of TIMEOUT in the global
  // mypref; its format MN is a word and a number, as in TIMEOUT TIP 700.
  mygetlex("TIMEOUT");
  ASSERT_NE(mypref, nullptr);
  EXPECT_STREQ(mypref->keyword, "TIMEOUT");
  EXPECT_STREQ(mypref->format, "MN");
  // A reserved word is never a preference keyword: TEXT is skipped as unknown.
  EXPECT_EQ(read_text("MARK a\nTEXT b\nMARK c\nMARK d\n"), -1);
  // "TEXT b" takes the next MARK line with it, like an unknown word followed by one word in
  // ReaderRules.
  EXPECT_EQ(marks, (std::vector<std::string>{"a", "d"}));
}

// The user's file as the toolkit's start-up order writes it.
TEST_F(PrfTest, SavedFileByteForByte) {
  // A file left writable by others is rewritten with 0644.
  tree.write("home/.xk/xk.prf", "old\n", 0666);
  EXPECT_EQ(read_text("TIMEOUT TIP 700\nTIMEOUT SB_REPEAT 90\nTIMEOUT ICON 301\nICON_SIZE SCREEN_BUTTON 30\n"
                      "ICON_SIZE BIG_TOOLBAR 40\nGUI_BOXMOVE NO\nGUI_SKIN sk\nPRFSIZE big\nPRF3DVERSION v3d\n"
                      "PRFVERSION p1\nRSCVERSION r\nECXVERSION e\nBASE_GEOM 8 10\nYSCALE_FACTOR 2 3\n"),
            -1);
  ASSERT_EQ(gui_save_prf(), -1);
  std::string saved = tree.read("home/.xk/xk.prf");
  std::string ref_path = OKU_SOURCE_DIR "/guikit/tests/refs/user_prefs.prf";
  // With OKU_UPDATE_REFERENCES set, the reference is rewritten from this very result, so the
  // comparison that follows holds by construction and the new file has to be read by eye.
  if (std::getenv("OKU_UPDATE_REFERENCES")) std::ofstream(ref_path, std::ios::binary) << saved;
  EXPECT_EQ(saved, testsupport::read_file(ref_path));
  struct stat st{};
  ASSERT_EQ(stat(tree.path("home/.xk/xk.prf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The grid's defaults and the default time-outs write nothing; OKU_LANG always.
TEST_F(PrfTest, SavedDefaults) {
  // savepref() answers 0 whether or not it saved, while gui_save_prf() gives -1 for success and 0
  // for failure. The proof here is the file's content.
  ASSERT_EQ(savepref(), 0);
  const std::string rule = "#" + std::string(77, '-') + "\n";
  EXPECT_EQ(tree.read("home/.xk/xk.prf"), "OKU_LANG \"EN\"\n\n" + rule + "\n\n" + rule + "\n\n" + rule +
                                              "#\t   <attr>\t<text color>    <back color> <font> <shadin> "
                                              "<shadout>\n" +
                                              rule + "\n");
  EXPECT_EQ(read_text("TIMEOUT TIP 900\n"), -1);
  use_display_depend_prf = 1;
  ASSERT_EQ(read_prf("xk", "host:0"), 0);  // sets the host part
  // Set again because read_prf() clears it when it finds no file for the host. With the flag on,
  // the save uses the host part of host:0 and goes to xk_host.prf.
  use_display_depend_prf = 1;
  ASSERT_EQ(gui_save_prf(), -1);
  EXPECT_NE(tree.read("home/.xk/xk_host.prf").find("TIMEOUT TIP 900\nOKU_LANG \"EN\"\n"), std::string::npos);
}

TEST_F(PrfTest, SaveFailsWhenTheDirectoryCannotBeMade) {
  // Turns xk.prf itself into a directory that is not empty, so what blocks the save is the file's
  // name; the directory .xk exists.
  tree.write("home/.xk/xk.prf/inside", "a directory in the file's place");
  EXPECT_EQ(gui_save_prf(), 0);
  EXPECT_EQ(savepref(), 0);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Can't save preferences", "Can't save preferences"}));
  ASSERT_FALSE(testhooks::reports().empty());
  EXPECT_EQ(testhooks::reports()[0].key, "PREF");
}

// Files may grow to `bytes` only while it lives; a write beyond fails (EFBIG)
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered, so the destructor can raise it again without privileges.
  // SIGXFSZ is ignored before the limit takes effect, because its default action ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  // The limit goes back first, so that no write can meet it with the old signal handling already
  // restored.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  bool set() const { return set_; }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool set_ = false;
};

std::vector<std::string> dir_entries(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A save that cannot write the file whole (a full disk, a size limit; a link planted
// at its name) is reported and leaves the previous file as it was, no remnant beside it.
TEST_F(PrfTest, FailedSaveKeepsThePreviousFile) {
  const std::string before = "# the user's own settings\nTIMEOUT TIP 900\nOKU_LANG \"FR\"\nGUI_SKIN \"dark\"\n";
  struct Saver {
    const char *name;
    int (*save)();
  } savers[] = {{"gui_save_prf", gui_save_prf}, {"savepref", savepref}};
  for (const Saver &s : savers) {
    SCOPED_TRACE(s.name);
    // If an earlier test left this flag on, the save would go to a host file instead of xk.prf.
    use_display_depend_prf = 0;
    // Cut short: the header alone is longer than 100 bytes.
    testhooks::clear();
    tree.write("home/.xk/xk.prf", before, 0600);
    int answer = -2;
    {
      // The limit holds for the whole process, log and test output included, so the block covers
      // little more than the save, and the checks run after it is lifted.
      FileSizeLimit limit(100);
      ASSERT_TRUE(limit.set());
      answer = s.save();
    }
    // For savepref() this 0 says nothing, as it also answers 0 on success; the unchanged file and
    // the report show the failure.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(tree.read("home/.xk/xk.prf"), before);
    // A temporary file left behind by the broken save would show up as a second name.
    EXPECT_EQ(dir_entries(tree.path("home/.xk")), std::vector<std::string>{"xk.prf"});
    EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"Can't save preferences"});
    ASSERT_FALSE(testhooks::reports().empty());
    EXPECT_EQ(testhooks::reports()[0].key, "PREF");
    // A link planted at the file's name: its target is never written.
    testhooks::clear();
    const std::string victim = tree.write("victim", before);
    // The regular file has to go first, since create_symlink() throws when the name is taken.
    std::filesystem::remove(tree.path("home/.xk/xk.prf"));
    std::filesystem::create_symlink(victim, tree.path("home/.xk/xk.prf"));
    EXPECT_EQ(s.save(), 0);
    EXPECT_EQ(tree.read("victim"), before);
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("home/.xk/xk.prf")));
    EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"Can't save preferences"});
    // Otherwise the next saver's tree.write() would meet the link instead of a free name.
    std::filesystem::remove(tree.path("home/.xk/xk.prf"));
  }
}

TEST_F(PrfTest, UserDirectoryIsPrivate) {
  // With the mask at 0 the mode on disk is the one the program asked for; a mask of 077 would turn
  // even 0777 into the expected 0700. The mask is process-wide, so it is put back at once.
  mode_t old = umask(0);
  check_user_path();
  umask(old);
  struct stat st{};
  ASSERT_EQ(stat(tree.path("home/.xk").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The question is answered from stdin, which freopen() points at a file. An empty line does not
// count as an answer, and the y after it confirms. Then xk.prf and xk.prg are removed, but the
// host's xk_h.prf stays.
TEST_F(PrfTest, ResetAsksFirst) {
  struct Case {
    const char *answer;
    bool removed;
    std::vector<std::string> reports;
  } cases[] = {
      {"n\n", false, {}},
      {"\ny\n", true, {"You have successfully reseted preferences"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    testhooks::clear();
    tree.write("home/.xk/xk.prf", "x");
    tree.write("home/.xk/xk.prg", "x");
    tree.write("home/.xk/xk_h.prf", "x");
    ASSERT_NE(std::freopen(tree.write("answer", c.answer).c_str(), "r", stdin), nullptr);
    // The result is 0 whether the reset was declined, done or failed, so the files and the reports
    // have to tell these apart.
    EXPECT_EQ(razpref(), 0);
    EXPECT_EQ(tree.read("home/.xk/xk.prf").empty(), c.removed);
    EXPECT_EQ(tree.read("home/.xk/xk.prg").empty(), c.removed);
    EXPECT_EQ(tree.read("home/.xk/xk_h.prf"), "x");
    EXPECT_EQ(testhooks::texts(), c.reports);
  }
  // A file that cannot be removed.
  testhooks::clear();
  // The name must be free before it can become a directory, and a directory with a file inside
  // cannot be deleted by a plain remove().
  std::remove(tree.path("home/.xk/xk.prf").c_str());
  tree.write("home/.xk/xk.prf/inside", "x");
  ASSERT_NE(std::freopen(tree.write("answer", "y\n").c_str(), "r", stdin), nullptr);
  EXPECT_EQ(razpref(), 0);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Can't reset preferences"}));
  EXPECT_EQ(testhooks::reports()[0].key, "RAZPREF");
}

// pspace() takes no key and reports under NOHLP; its text is logged with the xspace prefix all the
// same.
TEST_F(PrfTest, ReportHooks) {
  xspace("shown text", "SOME_KEY");
  pspace("library text");
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[1].key, "NOHLP");
  std::string log = logged();
  EXPECT_NE(log.find("xspace: shown text"), std::string::npos);
  EXPECT_NE(log.find("xspace: library text\n"), std::string::npos);
  xlog_setlevel(5);
  xspace("not logged", "K");
  EXPECT_EQ(logged().find("not logged"), std::string::npos);
}

}  // namespace
