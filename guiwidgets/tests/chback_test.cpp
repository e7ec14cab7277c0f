// The settings screen under Xvfb with HOME in a private tree: the user's preference
// file rebuilt byte for byte from the product's files and the chosen values (the
// general and the display-specific name, the fallback files, the image style, the
// kept "F.old", the mode), names that would run a command or leave the product
// directory, a file that cannot be made, the check buttons, and Escape.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "guikit/chback.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gcolor.h"
#include "guikit/gimage.h"
#include "guikit/gimbox.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/tests/toolkit_screens.h"
#include "runtime/plist.h"

namespace {

// The product's files of the application "app", each one line naming itself.
constexpr const char *PRODUCT_FILES[] = {"prog.prf", "prf/small.prf", "prf/gui.prf", "prf/3d2.prf",
                                          "prf/contrast.prf", "prf/3d1.prf"};

class SettingsTest : public widgettest::ToolkitScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    for (const char *f : PRODUCT_FILES) tree.write(std::string("app/") + f, std::string("# ") + f + "\n");
    ASSERT_EQ(mkdir((home + "/.app").c_str(), 0700), 0);
    // The product's default set and look are the current ones.
    std::strcpy(gui_prf_version, "standard");
    std::strcpy(gui_prf3d_version, "3d2");
    std::strcpy(gui_lang, "EN");
    auto_image_style = REPAINT_IMAGE;
    gui_prf_boxmove = 0;
    use_display_depend_prf = 0;
    make_path_list();
    make_main(440, 400);
  }
  // Opens the settings screen and waits until its GM_INIT went through.
  gui_object *open_settings() {
    EXPECT_EQ(ch_back(), -1);
    EXPECT_TRUE(settle_queue());
    gui_object *s = name_to_object("chbacksc", 0);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(s && (s->flags & OBJ_SHOWN));
    return s;
  }
  std::string user_file(const std::string &name = "prog.prf") { return tree.read("home/.app/" + name); }
  static mode_t mode_of(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// The files in the order of the shell commands they replace, then the lines.
TEST_F(SettingsTest, SavedFileIsTheProductFilesThenTheChosenValues) {
  std::strcpy(gui_prf_version, "contrast");
  std::strcpy(gui_prf3d_version, "3d1");
  std::strcpy(gui_lang, "FR");
  gui_prf_boxmove = 1;
  open_settings();
  ASSERT_NE(chback_chosen_set(), nullptr);
  ASSERT_EQ(chback_save_prf(), -1);
  EXPECT_EQ(user_file(),
            "# prog.prf\n"
            "# prf/small.prf\n"
            "# prf/3d1.prf\n"
            "# prf/contrast.prf\n"
            "AUTO_IMAGE_STYLE REPAINT_IMAGE\n"
            "GUI_NO_RIVET 1\n"
            "GUI_SKIN \"contrast\"\n"
            "GUI_BOXMOVE \"YES\"\n"
            "OKU_LANG \"FR\"\n");
  EXPECT_EQ(mode_of(home + "/.app/prog.prf"), 0644u);
  EXPECT_TRUE(testhooks::reports().empty());
}

// Read from <program>_<host>.prf, the preferences are saved there.
TEST_F(SettingsTest, DisplaySpecificFileIsTheOneRewritten) {
  tree.write("home/.app/prog_myhost.prf", "# before\n");
  read_prf("app", "myhost:0.0");
  ASSERT_EQ(use_display_depend_prf, 1);
  open_settings();
  ASSERT_EQ(chback_save_prf(), -1);
  EXPECT_EQ(user_file("prog_myhost.prf"),
            "# prog.prf\n# prf/small.prf\n# prf/3d2.prf\n# prf/gui.prf\n"
            "AUTO_IMAGE_STYLE REPAINT_IMAGE\nGUI_NO_RIVET 1\nGUI_SKIN \"\"\nOKU_LANG \"EN\"\n");
  EXPECT_EQ(user_file("prog_myhost.prf.old"), "# before\n");
  EXPECT_EQ(user_file(), "");
}

// Without chosen set, look or language: the default files and "EN"; PUT_IMAGE
// adds BW_NO_BACKIMAGE; a missing product file is skipped; the previous file is
// kept as ".old" and the new one gets mode 0644.
TEST_F(SettingsTest, FallbacksImageStyleMissingFilesAndTheOldFile) {
  // Lists without elements leave nothing chosen.
  for (const char *l : {"chback_prf_lst", "chback_3d_lst", "chback_lang_lst"}) gui_razlist(l);
  gui_lang[0] = 0;
  open_settings();
  EXPECT_EQ(chback_chosen_set(), nullptr);
  EXPECT_EQ(chback_chosen_3d(), nullptr);
  EXPECT_EQ(chback_chosen_lang(), nullptr);
  unlink(tree.path("app/prf/small.prf").c_str());
  tree.write("home/.app/prog.prf", "previous\n", 0600);
  auto_image_style = PUT_IMAGE;
  ASSERT_EQ(chback_save_prf(), -1);
  EXPECT_EQ(user_file(),
            "# prog.prf\n# prf/3d2.prf\n# prf/gui.prf\n"
            "AUTO_IMAGE_STYLE PUT_IMAGE\nBW_NO_BACKIMAGE 1\nGUI_NO_RIVET 1\nGUI_SKIN \"\"\nOKU_LANG \"EN\"\n");
  EXPECT_EQ(user_file("prog.prf.old"), "previous\n");
  EXPECT_EQ(mode_of(home + "/.app/prog.prf"), 0644u);
  EXPECT_EQ(mode_of(home + "/.app/prog.prf.old"), 0600u);
}

// The screen colour chosen is written before the lines, as its SCREEN entry.
TEST_F(SettingsTest, ScreenColourEntryPrecedesTheLines) {
  open_settings();
  new_screen_back = strdup("#102030");
  ASSERT_EQ(chback_save_prf(), -1);
  const std::string got = user_file();
  const std::string entry = "ATTR_SECTION SCREEN\nATTR_ENTRY 0 MAIN\t\"black\"\t\"#102030\"";
  const size_t at = got.find(entry);
  ASSERT_NE(at, std::string::npos) << got;
  EXPECT_LT(got.find("# prf/gui.prf\n"), at);
  EXPECT_GT(got.find("AUTO_IMAGE_STYLE REPAINT_IMAGE\n"), at);
}

// Names from the lists reach no shell: a ";" is part of a file name that is not
// there; ".." is refused and the file stays as it was; an absolute name stays
// inside the application's directory.
TEST_F(SettingsTest, ChosenFileNamesRunNothingAndStayInTheProduct) {
  std::strcpy(gui_prf_version, "standard");
  std::strcpy(gui_prf3d_version, "3d2");
  open_settings();
  ASSERT_NE(chback_chosen_set(), nullptr);
  ASSERT_NE(chback_chosen_3d(), nullptr);
  const std::string marker = tree.path("made_by_shell");
  const std::string sneaky = "prf/gui.prf;touch " + marker;
  xmodprop(chback_chosen_set(), "PRF", sneaky.c_str());
  ASSERT_EQ(chback_save_prf(), -1);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  EXPECT_EQ(user_file(), "# prog.prf\n# prf/small.prf\n# prf/3d2.prf\nAUTO_IMAGE_STYLE REPAINT_IMAGE\n"
                         "GUI_NO_RIVET 1\nGUI_SKIN \"\"\nOKU_LANG \"EN\"\n");

  xmodprop(chback_chosen_set(), "PRF", "/prf/contrast.prf");
  ASSERT_EQ(chback_save_prf(), -1);
  EXPECT_NE(user_file().find("# prf/contrast.prf\n"), std::string::npos);

  const std::string before = user_file();
  tree.write("secret.prf", "SECRET\n");
  for (const char *climbing : {"../secret.prf", "prf/../../secret.prf"}) {
    SCOPED_TRACE(climbing);
    testhooks::clear();
    xmodprop(chback_chosen_3d(), "PRF", climbing);
    EXPECT_EQ(chback_save_prf(), 0);
    EXPECT_EQ(user_file(), before);
    EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"PREF: Can't write your preference file."});
  }
}

// A file that cannot be made is reported with the CHPRF3 text and left alone.
TEST_F(SettingsTest, FileThatCannotBeMadeIsReportedAndKept) {
  open_settings();
  const std::string target = tree.path("elsewhere");
  tree.write("elsewhere", "untouched\n");
  ASSERT_EQ(symlink(target.c_str(), (home + "/.app/prog.prf").c_str()), 0);
  EXPECT_EQ(chback_save_prf(), 0);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"PREF: Can't write your preference file."});
  EXPECT_EQ(tree.read("elsewhere"), "untouched\n");
}

// Opening finds the current choices and marks the screen modified; the box-move
// button shows the setting reversed; the check buttons change the settings at once.
TEST_F(SettingsTest, CheckButtonsChangeTheSettingsAtOnce) {
  std::strcpy(gui_lang, "DE");
  gui_prf_boxmove = 1;
  open_settings();
  EXPECT_EQ(chback_modified(), 1);
  char **lang = xgetprop(chback_chosen_lang(), "NAME");
  ASSERT_TRUE(lang && *lang);
  EXPECT_STREQ(*lang, "Deutsch");
  gui_object *boxmove = name_to_object("chback_boxmove", 0), *yn = name_to_object("chback_yn", 0);
  ASSERT_TRUE(as_button(boxmove) && as_button(yn));
  EXPECT_EQ(as_button(boxmove)->state & BUTTON_ON, 0);

  click_on(boxmove);
  ASSERT_TRUE(run_until([] { return gui_prf_boxmove == 0; }));
  auto_image_style = PUT_IMAGE;
  click_on(yn);
  ASSERT_TRUE(run_until([] { return auto_image_style == REPAINT_IMAGE; }));
  click_on(yn);
  ASSERT_TRUE(run_until([] { return auto_image_style == PUT_IMAGE; }));
  click_on(boxmove);
  ASSERT_TRUE(run_until([] { return gui_prf_boxmove == 1; }));
}

// Escape closes the screen without saving and forgets the chosen screen colour.
TEST_F(SettingsTest, EscapeClosesWithoutSavingAndForgetsTheColour) {
  gui_object *s = open_settings();
  new_screen_back = strdup("#102030");
  gui_object *ok = name_to_object("chback_ok", 0);
  ASSERT_NE(ok, nullptr);
  xtest::move_into(input, ok->window, 2, 2);
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !(s->flags & OBJ_SHOWN); }));
  EXPECT_EQ(new_screen_back, nullptr);
  EXPECT_EQ(user_file(), "");
}

}  // namespace

namespace {
// A move in a list chooses its element; the set's preview (the toolkit's images of
// the run-time files) follows the chosen set.
TEST_F(SettingsTest, MovingInTheListsChoosesTheirElements) {
  pathimage = const_cast<char *>(OKU_SOURCE_DIR "/guikit/data/images");
  open_settings();
  plist_elem *standard = chback_chosen_set();
  ASSERT_NE(standard, nullptr);
  auto preview = [] {
    gui_imbox *box = as_imbox(name_to_object("chback_image", 0));
    return std::string(box && box->image && box->image->file ? box->image->file : "");
  };
  EXPECT_NE(preview().find("prf_standard.xpm"), std::string::npos) << preview();
  gui_object *list = name_to_object("chback_prf_wnd", 0);
  ASSERT_NE(list, nullptr);
  click_on(list);
  // The other set is below or above the current one.
  for (KeySym key : {XK_Down, XK_Up}) {
    xtest::tap(input, key);
    ASSERT_TRUE(settle_queue());
    if (chback_chosen_set() != standard) break;
  }
  EXPECT_NE(chback_chosen_set(), standard);
  EXPECT_EQ(chback_chosen_set(), sellist_getcurelem("chback_prf"));
  EXPECT_NE(preview().find("prf_contrast.xpm"), std::string::npos) << preview();
  EXPECT_EQ(chback_modified(), 1);
  gui_object *looks = name_to_object("chback_3d_wnd", 0);
  ASSERT_NE(looks, nullptr);
  plist_elem *raised = chback_chosen_3d();
  click_on(looks);
  for (KeySym key : {XK_Down, XK_Up}) {
    xtest::tap(input, key);
    ASSERT_TRUE(settle_queue());
    if (chback_chosen_3d() != raised) break;
  }
  EXPECT_NE(chback_chosen_3d(), raised);
  EXPECT_EQ(chback_chosen_3d(), sellist_getcurelem("chback_3d"));
}
}  // namespace

namespace {
// OK asks whether to save while the screen is marked modified, which every
// opening does: "no" keeps the screen open and asks again at the next OK; "yes"
// saves (the notice shown meanwhile) and the next OK closes the screen.
TEST_F(SettingsTest, OkAsksUntilSavedThenCloses) {
  gui_object *s = open_settings();
  gui_object *ok = name_to_object("chback_ok", 0);
  answer_next_question(false);
  click_on(ok);
  ASSERT_TRUE(run_until([&] { return questions == 1 && msg_queue == nullptr; })) << logged();
  EXPECT_TRUE(s->flags & OBJ_SHOWN);
  EXPECT_EQ(chback_modified(), 1);
  EXPECT_EQ(user_file(), "");

  answer_next_question(true);
  click_on(ok);
  ASSERT_TRUE(run_until([&] { return questions == 2 && msg_queue == nullptr; }));
  EXPECT_EQ(asked, (std::vector<std::string>{"Save these settings in your preference file?",
                                             "Save these settings in your preference file?"}));
  EXPECT_TRUE(s->flags & OBJ_SHOWN);
  EXPECT_EQ(chback_modified(), 0);
  EXPECT_EQ(user_file(), "# prog.prf\n# prf/small.prf\n# prf/3d2.prf\n# prf/gui.prf\n"
                         "AUTO_IMAGE_STYLE REPAINT_IMAGE\nGUI_NO_RIVET 1\nGUI_SKIN \"\"\nOKU_LANG \"EN\"\n");
  gui_object *notice = name_to_object("tamtam_window", 0);
  ASSERT_NE(notice, nullptr);
  gui_object *notice_text = name_to_object("inf_msg", 0);
  ASSERT_NE(notice_text, nullptr);
  EXPECT_STREQ(i_get_labelcont(notice_text), "Saving your preferences...");

  click_on(ok);
  ASSERT_TRUE(run_until([&] { return !(s->flags & OBJ_SHOWN); }));
  EXPECT_EQ(questions, 2);
}
}  // namespace
