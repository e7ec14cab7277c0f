// Help under Xvfb: the index (the language's first), the paragraph's end and its
// 8192-byte cut, the wrapping to the text area's width in its font, the fallbacks of
// show_help, the help-debug lines and the HELP keyword. The editor is the data
// widgets' business: here a text area of the help screen stands for it through the
// toolkit's editor hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/groute.h"
#include "guikit/tests/gui_screens.h"
#include "runtime/langtab.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

namespace {

// The index of a help text as the build makes it: each token's offset is where the
// first line beginning with it begins.
std::string index_of(const std::string &text, const std::vector<std::string> &tokens) {
  std::string out;
  for (const std::string &t : tokens) {
    const size_t at = text.rfind(t, 0) == 0 ? 0 : text.find("\n" + t) + 1;
    out += t + " " + std::to_string(at) + "\n";
  }
  return out;
}

gui_font *area_font_for_tests = nullptr;
int synced = 0;

class HelpTest : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    unsetenv("GUI_HELP_STACK");
    myenviron = environ;
    Ghelp_debug = 0;
    path = tree.root();
    pathapplic = path.data();
    nomapplic = const_cast<char *>("t");
    nlslangue = const_cast<char *>("EN");
    ASSERT_EQ(init_help(), -1);
    make_main();
    area_font_for_tests = loadfont(dpy, "fixed", "fixed");
    ASSERT_NE(area_font_for_tests, nullptr);
    a = text_width(area_font_for_tests, "a", 1);
    ASSERT_GT(a, 0);
  }
  void TearDown() override {
    pfn_edit_text_area = nullptr;
    pfn_edit_font = nullptr;
    pfn_i_edit_sync = nullptr;
    unsetenv("GUI_HELP_STACK");
    Screens::TearDown();
  }

  void write_help(const std::string &text, const std::vector<std::string> &tokens, const std::string &base = "t") {
    tree.write(base + ".hlp", text);
    tree.write(base + ".ihl", index_of(text, tokens));
  }
  // The help screen with its list and a text area of the width (the editor's part).
  void make_help_screen(int area_width) {
    help = declare_screen("help_screen", nullptr, 0, 0, area_width + 20, 200, -1, 1);
    ASSERT_NE(help, nullptr);
    list = get_list_struct("help_lst", 0);
    if (!list) list = create_list("help_lst");
    editor = alloc_xobject(GUI_EDITMAIN, "help_screen_edobj", sizeof(gui_object));
    area = alloc_xobject(GUI_EDIT, "help_screen_edobj_textwin", sizeof(gui_object));
    area->width = area_width;
    pfn_edit_text_area = [](gui_object *e) { return e ? name_to_object("help_screen_edobj_textwin", 0) : nullptr; };
    pfn_edit_font = [](gui_object *) { return area_font_for_tests; };
    pfn_i_edit_sync = [](gui_object *) { return ++synced, -1; };
  }
  // The lines of the list.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
      char **n = xgetprop(e, "NAME");
      out.push_back(n && *n ? *n : "");
    }
    return out;
  }
  std::vector<std::string> load(long offset, int width) {
    if (!list) list = create_list("scratch");
    EXPECT_EQ(load_help_file(area, offset, list, width), -1);
    return lines();
  }

  std::string path;
  int a = 0;
  gui_object *help = nullptr, *editor = nullptr, *area = nullptr;
  plist *list = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(HelpTest, LanguageIndexIsPreferredAndTheTextBesideItIsRead) {
  write_help("one\nplain text\n.\n", {"one"});
  write_help("xx\none\nenglish text\n.\n", {"one"}, "tEN");
  make_help_screen(400);
  EXPECT_EQ(find_token_in_index("one"), 3);
  EXPECT_EQ(load(3, 400), (Lines{"", "english text"}));
  tree.write("tEN.ihl", "");
  std::remove(tree.path("tEN.ihl").c_str());
  EXPECT_EQ(find_token_in_index("one"), 0);
  EXPECT_EQ(load(0, 400), (Lines{"", "plain text"}));
  // Unknown tokens, a null token, the first pair that matches.
  tree.write("t.ihl", "one 0\none 99\n");
  EXPECT_EQ(find_token_in_index("one"), 0);
  EXPECT_EQ(find_token_in_index("on"), -1);
  EXPECT_EQ(find_token_in_index(nullptr), -1);
  std::remove(tree.path("t.ihl").c_str());
  EXPECT_EQ(find_token_in_index("one"), -1);
}

TEST_F(HelpTest, ParagraphEndsAtALineBeginningWithAFullStop) {
  write_help("tok\nfirst line\n  . stays\nlast\n.end\nnot taken\n", {"tok"});
  make_help_screen(400);
  EXPECT_EQ(load(0, 400), (Lines{"", "first line", "  . stays", "last"}));
  // The end of the file ends it too; the token's own line is the empty first line;
  // "\n" in the text breaks the line, "\\" is a backslash.
  write_help("tok more words\nA\\nB \\\\ C\n", {"tok"});
  EXPECT_EQ(load(0, 400), (Lines{" more words", "A", "B \\ C"}));
}

TEST_F(HelpTest, WordEndingExactlyAtTheEdgeStartsTheNextLine) {
  make_help_screen(400);
  // Ten characters fit in less than 10 widths plus one pixel.
  write_help("tok\naaaa bbbbb\naaaa bbbb\n.\n", {"tok"});
  EXPECT_EQ(load(0, 10 * a), (Lines{"", "aaaa", "bbbbb", "aaaa bbbb"}));
  EXPECT_EQ(load(0, 10 * a + 1), (Lines{"", "aaaa bbbbb", "aaaa bbbb"}));
  EXPECT_EQ(next_word_is_ok(area, " bbbbb\n", 4 * a, 10 * a), 0);
  EXPECT_EQ(next_word_is_ok(area, " bbbbb.", 4 * a, 10 * a + 1), -1);
  EXPECT_EQ(next_word_is_ok(area, "", 100 * a, 10 * a), -1);
  // A word that the text cuts does not fit; a full stop ends a word.
  EXPECT_EQ(next_word_is_ok(area, " bb", 0, 10 * a), 0);
  EXPECT_EQ(next_word_is_ok(area, " bb.cccccccccccccccc", 0, 10 * a), -1);
}

TEST_F(HelpTest, ParagraphIsCutAt8192BytesAndLongLinesAt1023) {
  make_help_screen(400);
  // Lines of 99 characters: the paragraph holds 8192 bytes, the line end of the
  // token's line first, then 81 whole lines and 91 characters of the next.
  std::string text = "tok\n";
  for (int i = 0; i < 100; ++i) text += std::string(99, 'x') + "\n";
  text += ".\nlong\n";
  for (int i = 0; i < 150; ++i) text += "xxxxxxxxx ";
  text += "\n.\n";
  write_help(text, {"tok", "long"});
  Lines got = load(0, 1 << 30);
  ASSERT_EQ(got.size(), 83u);
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[81], std::string(99, 'x'));
  EXPECT_EQ(got[82], std::string(91, 'x'));
  // A line of 1500 characters in a wide area: 1023 and the rest.
  got = load(find_token_in_index("long"), 1 << 30);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].size(), 1023u);
  EXPECT_EQ(got[2].size(), 477u);
}

TEST_F(HelpTest, ShowHelpFallsBackToTheScreenThenToTheInterface) {
  write_help("button1\nbutton's text\n.\nmain\nthe main screen\n.\nGUI_INTERFACE\nthe interface\n.\nempty\n.\n",
             {"button1", "main", "GUI_INTERFACE", "empty"});
  make_help_screen(400);
  EXPECT_EQ(show_help(main_screen, -1, "button1", 0), -1);
  EXPECT_EQ(lines(), (Lines{"", "button's text"}));
  EXPECT_GE(synced, 1);
  EXPECT_NE(help->flags & OBJ_NOT_OPENED, OBJ_NOT_OPENED);
  EXPECT_STREQ(as_screen(help)->info, "Help screen");
  // The current screen's help for an unknown token.
  EXPECT_EQ(show_help(main_screen, -1, "unknown", 0), -1);
  EXPECT_EQ(lines(), (Lines{"", "the main screen"}));
  // An empty paragraph.
  EXPECT_EQ(show_help(main_screen, -1, "empty", 0), -1);
  EXPECT_EQ(lines(), (Lines{"No help available"}));
  // Without the screen's help: the interface's.
  write_help("GUI_INTERFACE\nthe interface\n.\n", {"GUI_INTERFACE"});
  EXPECT_EQ(show_help(main_screen, -1, "unknown", 0), -1);
  EXPECT_EQ(lines(), (Lines{"", "the interface"}));
  // Nothing at all: not shown, unless always.
  write_help("other\nx\n.\n", {"other"});
  EXPECT_EQ(show_help(main_screen, -1, "unknown", 0), 0);
  EXPECT_EQ(show_help(main_screen, -1, "unknown", -1), -1);
  EXPECT_EQ(lines().back(), "No help available.");
  char **raz = xlgetprop(list, "NEED_RAZ");
  ASSERT_TRUE(raz && *raz);
  EXPECT_STREQ(*raz, "1");
  // The next request starts a new text.
  write_help("other\nx\n.\n", {"other"});
  EXPECT_EQ(show_help(main_screen, -1, "other", 0), -1);
  EXPECT_EQ(lines(), (Lines{"", "x"}));
}

TEST_F(HelpTest, NoListNoScreenOrNoHelpTextShowNothing) {
  write_help("tok\nx\n.\n", {"tok"});
  EXPECT_EQ(show_help(main_screen, -1, "tok", -1), 0);  // no list, no screen
  list = create_list("help_lst");
  EXPECT_EQ(show_help(main_screen, -1, "tok", -1), 0);  // no screen
  make_help_screen(400);
  std::remove(tree.path("t.hlp").c_str());
  EXPECT_EQ(show_help(main_screen, -1, "tok", -1), 0);
  EXPECT_EQ(set_help_menu("ctx_menu"), -1);
  char **menu = xlgetprop(list, "LEDMENU");
  ASSERT_TRUE(menu && *menu);
  EXPECT_STREQ(*menu, "ctx_menu");
}

TEST_F(HelpTest, HelpStackListsEveryObjectUntilTheRoot) {
  write_help("main\nthe main screen\n.\n", {"main"});
  make_help_screen(400);
  setenv("GUI_HELP_STACK", "1", 1);
  myenviron = environ;  // setenv may have moved it
  gui_object *b = win(GUI_BUTTON, "b1", main_screen, 10, 10, 40, 20);
  EXPECT_EQ(show_help(b, -1, "b1", 0), 0);
  EXPECT_EQ(show_help(main_screen, 0, "main", 0), 0);
  EXPECT_EQ(show_help(root, -1, "GUI_INTERFACE", -1), -1);
  EXPECT_EQ(Ghelp_debug, -1);
  const Lines got = lines();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "  b1 (GUI_BUTTON)");
  EXPECT_EQ(got[1], "       Attr: No attribut");
  EXPECT_EQ(got[2], "+ main (GUI_SCREEN)");
  EXPECT_EQ(got[3].rfind("       Attr: sec=", 0), 0u) << got[3];
  EXPECT_EQ(got[4], "  GUI_INTERFACE (GUI_ROOT_WINDOW)");
  // No token: "No used image.".
  EXPECT_EQ(show_help(b, -1, nullptr, -1), -1);
  EXPECT_EQ(lines(), (Lines{"  No used image. (GUI_BUTTON)", "       Attr: No attribut"}));
}

TEST_F(HelpTest, HelpScreenProcedureAndFunctions) {
  write_help("tok\nthe text\n.\n", {"tok"});
  make_help_screen(400);
  char w0[] = "show_help", w1[] = "tok";
  char *words[] = {w0, w1};
  EXPECT_EQ(myshow_help(nullptr, "show_help", 1, words), 0);
  EXPECT_EQ(myshow_help(nullptr, "show_help", 2, words), -1);
  EXPECT_EQ(lines(), (Lines{"", "the text"}));
  EXPECT_EQ(help->user_proc, help_screen_proc);
  for (int m : {GM_CLOSE, GM_CREATE, GM_INIT}) EXPECT_EQ(help_screen_proc(help, m, help, help, 0, 0), -1);
  EXPECT_EQ(help_screen_proc(help, GM_BUTTON, help, help, 0, 0), 0);
  auto shown = [&] { return (help->flags & OBJ_SHOWN) != 0; };
  EXPECT_TRUE(shown());
  EXPECT_EQ(myclose_help(nullptr, "close_help", 0, nullptr), -1);
  EXPECT_FALSE(shown());
  EXPECT_EQ(show_help2(), -1);
  EXPECT_TRUE(shown());
  EXPECT_EQ(help_screen_proc(help, GM_ABORT, help, help, 0, 0), -1);
  EXPECT_FALSE(shown());
  // The help screen stays off the stack of screens: the current one is the main one.
  EXPECT_EQ(get_current_screen(), main_screen);
}

TEST_F(HelpTest, HelpScreenTakesInputDuringAModalPhase) {
  write_help("tok\nthe text\n.\n", {"tok"});
  make_help_screen(400);
  gui_object *dialog = screen("dialog", nullptr, 10, 10, 100, 60);
  ASSERT_EQ(open_screen("dialog", nullptr, 1), -1);
  // Opened first while the phase runs.
  set_modal(dialog);
  ASSERT_EQ(show_help(main_screen, -1, "tok", 0), -1);
  gui_object *help_shell = find_top_shell(help);
  ASSERT_NE(help_shell, nullptr);
  ASSERT_NE(help_shell, main_shell);
  EXPECT_TRUE(is_modal_id(help_shell));
  EXPECT_FALSE(is_modal_id(main_shell));
  unset_modal();
  // Open before the phase began.
  set_modal(dialog);
  EXPECT_TRUE(is_modal_id(help_shell));
  unset_modal();
}

TEST_F(HelpTest, GhelpShowsTheHelpOfTheCurrentScreen) {
  write_help("main\nthe main screen\n.\nb1\nthe button\n.\n", {"main", "b1"});
  make_help_screen(400);
  EXPECT_EQ(ghelp(), -1);
  EXPECT_EQ(lines(), (Lines{"", "the main screen"}));
  // The object its shell's focus was on last, when there is one.
  gui_object *b = win(GUI_BUTTON, "b1", main_screen, 10, 10, 40, 20);
  shell_set_last_focus(main_shell, b);
  EXPECT_EQ(ghelp(), -1);
  EXPECT_EQ(lines(), (Lines{"", "the button"}));
}

TEST_F(HelpTest, HelpKeywordIsWrittenOnlyWhenNot35) {
  EXPECT_EQ(guitest::prf_written(prf_help), "");
  EXPECT_EQ(guitest::prf_read_words(prf_help, {"LINES"}), 0);
  prf_arg args[2];
  char lines_word[] = "LINES", col_word[] = "COLUMN", other[] = "OTHER";
  args[0].text = lines_word;
  args[1].num = 35;
  EXPECT_EQ(prf_help(args, 2, nullptr, "r"), -1);
  EXPECT_EQ(guitest::prf_written(prf_help), "");
  args[1].num = 40;
  EXPECT_EQ(prf_help(args, 2, nullptr, "r"), -1);
  args[0].text = col_word;
  args[1].num = 12;
  EXPECT_EQ(prf_help(args, 2, nullptr, "r"), -1);
  args[0].text = other;
  EXPECT_EQ(prf_help(args, 2, nullptr, "r"), -1);
  EXPECT_EQ(guitest::prf_written(prf_help), "HELP LINES 40\nHELP COLUMN 12\n");
  help_lines = help_columns = 35;
}

}  // namespace
