// The screen look under Xvfb: the title with and without icon, texts over frames,
// line frames, the border (reference images and pixels), the screen procedure's
// answers, the background colours and the two background keywords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gcolor.h"
#include "guikit/gstartup.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/gui_screens.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::calls;
using V = std::vector<int>;

// A 6 x 6 blue square.
const char *const kIcon =
    "/* XPM */\nstatic char *i[] = {\n\"6 6 1 1\",\n\"b c #0000ff\",\n\"bbbbbb\",\n\"bbbbbb\",\n\"bbbbbb\",\n"
    "\"bbbbbb\",\n\"bbbbbb\",\n\"bbbbbb\"\n};\n";

// Fixture for the drawing tests. On top of a fresh set of screens it supplies an icon on disk, a
// builder for decorated screens and a way to compare what really reached the window.
class LookTest : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // The base SetUp has to run first because the tree is used from here on. The path is kept in a
    // member since pathimage receives a raw pointer into its buffer, which must stay put for the
    // whole test.
    images = tree.path("images");
    tree.write("images/ico.xpm", kIcon);
    pathimage = images.data();
    dirvusk = const_cast<char *>(tree.root().c_str());
    nomapplic = const_cast<char *>("t");
  }
  static screen_item *item(int16_t kind, const char *text, int left, int top, int right = 0, int bottom = 0) {
    // calloc leaves next, attached and frame_object null, so an item starts outside any chain and
    // without a frame. The text is copied to the heap because callers pass string literals.
    auto *it = static_cast<screen_item *>(std::calloc(1, sizeof(screen_item)));
    it->kind = kind;
    it->text = text ? strdup(text) : nullptr;
    it->attribute = -1;
    it->shadow = guitest::SHADOW_IN_2;
    it->left = left;
    it->top = top;
    it->right = right;
    it->bottom = bottom;
    it->grid_left = it->grid_top = it->grid_right = it->grid_bottom = -1;
    return it;
  }
  // A screen with its items (chained in the order given), not yet created.
  gui_object *decorated(const char *name, int w, int h, std::vector<screen_item *> items, screen_item *title) {
    gui_object *s = screen(name, nullptr, 0, 0, w, h);
    gui_screen *g = as_screen(s);
    // Each item is pushed at the head of the list, so walking the vector backwards leaves the
    // chain in the order given: for {frame, inside, outside}, outside goes in first and frame ends
    // up at the head.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      (*it)->next = g->items;
      g->items = *it;
    }
    g->title = title;
    return s;
  }
  xtest::Image shot(gui_object *o) {
    // Drawing requests may still be queued on dpy while the grab reads through input. The sync
    // makes the server finish them first; without it the image could lack the last strokes.
    XSync(dpy, False);
    return xtest::grab(input, o->window);
  }
  std::string ref(const char *name) { return std::string(OKU_SOURCE_DIR "/guikit/tests/refs/") + name; }
  std::string images;
};

TEST_F(LookTest, TheTitleIsCentredWithAndWithoutIcon) {
  gui_object *plain = decorated("plain", 120, 40, {}, item(ITEM_TITLE, "Title", 0, 0));
  ASSERT_EQ(open_screen("plain", "rootwindow", 1), -1);
  screen_item *t = as_screen(plain)->title;
  const int tw = text_width(t->font, "Title", 5);
  // Both halves are rounded down separately, and the test has to do the same. For a text 31 wide
  // on the 120 wide screen this gives 60 - 15 = 45, whereas (120 - 31) / 2 would give 44.
  EXPECT_EQ(t->left, plain->width / 2 - tw / 2);
  // The font's ascent is part of top, so the value is the baseline of the text and not the upper
  // edge of its letters.
  EXPECT_EQ(t->top, calc_height(1) * 2 / 3 + t->font->font->ascent);
  EXPECT_EQ(t->right, -1);
  EXPECT_TRUE(xtest::matches_reference(shot(plain), ref("screen_title.ppm")));
  i_close_screen(plain);

  gui_object *iconic = decorated("iconic", 120, 40, {}, item(ITEM_TITLE, "Title", 0, 0));
  as_screen(iconic)->icon_name = strdup("ico");
  ASSERT_EQ(open_screen("iconic", "rootwindow", 1), -1);
  ASSERT_NE(as_screen(iconic)->title_icon, nullptr) << "looked up at the first drawing and kept";
  xtest::Image got = shot(iconic);
  EXPECT_TRUE(xtest::matches_reference(got, ref("screen_title_icon.ppm")));
  // The band: text width + icon width + 10, centred; the icon at its left + 1.
  int bx, by, bw, bh;
  get_text_back_geom(iconic, as_screen(iconic)->title, &bx, &by, &bw, &bh);
  EXPECT_EQ(bw, tw + 4) << "the text's width and twice the shadow";
  // Adds the icon's 6 pixels and the fixed 10 to the text's box. With a text 31 wide, bw is 35 and
  // the band 51, so it starts at 60 - 25 = 35 and the icon covers columns 36 to 41. Half the
  // icon's height, 3, centres it on the box.
  const int band = bw + 6 + 10, x0 = iconic->width / 2 - band / 2, iy = by + bh / 2 - 3;
  // Two opposite corners of the icon must be blue and the pixels just left of and just above it
  // must not, which pins down both its place and its size.
  EXPECT_EQ(got.at(x0 + 1, iy), 0x0000ffu);
  EXPECT_EQ(got.at(x0 + 6, iy + 5), 0x0000ffu);
  EXPECT_NE(got.at(x0, iy), 0x0000ffu);
  EXPECT_NE(got.at(x0 + 1, iy - 1), 0x0000ffu);
}

TEST_F(LookTest, ATextOverAFrameIsDrawnByTheFrame) {
  screen_item *frame = item(ITEM_FRAME, nullptr, 10, 10, 89, 49);
  // The frame spans 10 to 89 across and 10 to 49 down. "In" starts at 20, 30 and so lies within
  // it, while "Out" starts at 100, past the right edge, and must stay an ordinary text.
  screen_item *inside = item(ITEM_TEXT, "In", 20, 30), *outside = item(ITEM_TEXT, "Out", 100, 30);
  gui_object *s = decorated("framed", 140, 60, {frame, inside, outside}, nullptr);
  ASSERT_EQ(open_screen("framed", "rootwindow", 1), -1);
  EXPECT_EQ(inside->kind, ITEM_ATTACHED_TEXT);
  // Opening rewrites the position of an attached text relative to its frame: 20 - 10 = 10 across
  // and 30 - 10 = 20 down.
  EXPECT_EQ((std::vector<int>{inside->left, inside->top, inside->rel_x, inside->rel_y}), (std::vector<int>{10, 20, 10, 20}));
  EXPECT_EQ(frame->attached, inside);
  EXPECT_EQ(outside->kind, ITEM_TEXT);
  // Opening gives the frame an object of its own, named after the screen with a number, and places
  // it first among the screen's children.
  gui_object *fo = name_to_object("framed_frame1", 0);
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(frame->frame_object, fo);
  EXPECT_EQ(screen_first_child(s), fo);
  // The lookup takes a box in the screen's coordinates: 2 x 2 at 30, 30 falls inside the frame,
  // the same box at 100, 30 falls outside and gives null.
  EXPECT_EQ(get_parent_frame(s, 30, 30, 2, 2), frame);
  EXPECT_EQ(get_parent_frame(s, 100, 30, 2, 2), nullptr);
  EXPECT_EQ(parent_attr_in_screen(fo, s), frame->attribute);
  EXPECT_TRUE(xtest::matches_reference(shot(s), ref("screen_frame_text.ppm")));
}

TEST_F(LookTest, ALineFrameIsDrawnAsASeparator) {
  screen_item *line = item(ITEM_FRAME, nullptr, 10, 20, 89, 20);
  // The top and bottom edges coincide in grid units as they do in pixels (both 20), which is what
  // makes this frame a line instead of a box.
  line->grid_top = line->grid_bottom = 2;
  line->grid_left = 1;
  line->grid_right = 9;
  gui_object *s = decorated("lined", 120, 40, {line}, nullptr);
  ASSERT_EQ(open_screen("lined", "rootwindow", 1), -1);
  xtest::Image got = shot(s);
  const std::uint32_t back = got.at(50, 10), first = got.at(20, 20);
  EXPECT_NE(first, back);
  // The loop leaves out the two pixels at each end of the line, 10 and 11 and then 88 and 89, and
  // demands one unbroken colour between them.
  for (int x = 12; x < 88; ++x) ASSERT_EQ(got.at(x, 20), first) << x;
  EXPECT_EQ(got.at(50, 22), back);
}

// Records, and keeps GM_ABORT (the main shell would end the program).
int keep_abort(gui_object *o, int n, gui_object *s, gui_object *d, unsigned short w, intptr_t l) {
  guitest::record("user", o, n, s, d, w, l);
  return n == GM_ABORT ? -1 : 0;
}

TEST_F(LookTest, WmCloseClosesTheScreenThenDeliversAbort) {
  // The function is registered under the screen's name followed by _proc before the screen is
  // declared. Its -1 for GM_ABORT marks the message as dealt with, so it travels no further.
  add_func("w_proc", keep_abort);
  gui_object *w = declare_screen("w", nullptr, 0, 0, 60, 40, -1, 1);
  ASSERT_EQ(open_screen("w", "rootwindow", 1), -1);
  calls().clear();
  gui_object *shell = name_to_object("w_shell", 0);
  // The close request goes to the shell, as a window manager's would, yet the messages checked
  // below are those that arrive at the screen inside it. Dispatching afterwards delivers whatever
  // was queued on the way.
  send_msg(GM_WM_CLOSE, nullptr, shell, 0, 0);
  dispatch_pending_msg();
  EXPECT_EQ(heard("w", {GM_WM_CLOSE, GM_CLOSE, GM_ABORT}), (V{GM_WM_CLOSE, GM_CLOSE, GM_ABORT}));
  EXPECT_FALSE(w->flags & OBJ_SHOWN);
  EXPECT_FALSE(shell->flags & OBJ_SHOWN);
}

// The item function "ok" on a screen that fills a shell of its own and on one
// inside another: both hear GM_OK once the zones are valid, and close.
TEST_F(LookTest, TheOkItemFunctionGivesGmOkOnAShellsScreenAndInsideAnother) {
  make_main();
  add_func("top_proc", keep_abort);
  gui_object *top = declare_screen("top", nullptr, 0, 0, 60, 40, -1, 1);
  ASSERT_EQ(open_screen("top", "rootwindow", 1), -1);
  // These checks on the parents' types keep the two cases distinct; if both screens sat in the
  // same kind of parent, the loop would test one path twice.
  ASSERT_EQ(top->parent->type, GUI_CLIP_WND) << "the screen of its own shell";
  gui_object *inner = screen("inner", "main", 0, 0, 60, 40);
  ASSERT_EQ(open_screen("inner", "main", 1), -1);
  ASSERT_NE(inner->parent->type, GUI_CLIP_WND) << "a screen inside another";
  struct Case {
    gui_object *screen;
    const char *name;
  } cases[] = {{top, "top"}, {inner, "inner"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.screen->flags & OBJ_SHOWN);
    calls().clear();
    // The item function starts the validation, and GM_OK follows through the message queue.
    // Without the dispatch the screen would be examined too early.
    dook(c.screen, "ok_item", 0, nullptr);
    dispatch_pending_msg();
    EXPECT_EQ(heard(c.name, {GM_VALIDATE, GM_OK}), (V{GM_VALIDATE, GM_OK}));
    EXPECT_FALSE(c.screen->flags & OBJ_SHOWN) << "GM_OK closed it";
  }
}

TEST_F(LookTest, TheScreenProceduresAnswers) {
  make_main();
  gui_object *k = screen("k", "main", 0, 0, 60, 40);
  calls().clear();
  xlog_setlevel(40);
  // 1030 lies above the limit of 1024, so the screen answers -1 itself and leaves a remark in the
  // log, and the main screen hears nothing.
  EXPECT_EQ(send_msg(1030, nullptr, k, 3, 0), -1) << "the application's own message stops at the screen";
  EXPECT_FALSE(saw("main.user", 1030));
  EXPECT_NE(logged().find("Forgot GM_USER"), std::string::npos);
  EXPECT_EQ(send_msg(GM_DSP_MESSAGE, nullptr, k, 0, 0), 0);
  EXPECT_TRUE(saw("main.user", GM_DSP_MESSAGE)) << "below 1024 it passes on";

  testhooks::clear();
  EXPECT_EQ(send_msg(GM_CALL_MENU, nullptr, k, 4, 0), -1);
  EXPECT_EQ(send_msg(GM_CALL_MENU, nullptr, k, 16, 0), -1);
  EXPECT_EQ(as_screen(k)->local_menu_pane, nullptr) << "4 and 16 open nothing";
  EXPECT_TRUE(testhooks::reports().empty());
  // The toolbar list and the pane object are made before the call with 8. The screen k has no
  // local menu of its own and ends up with the pane named no_local_menu, which is the object
  // allocated here.
  plist *def = create_list("toolbar_def_lst");
  xmodaddprop(xpielem(nullptr, def), "MENU_ITEM", "an_item");
  alloc_object(GUI_MENU_PANE, "no_local_menu", sizeof(gui_menu_pane));
  EXPECT_EQ(send_msg(GM_CALL_MENU, nullptr, k, 8, 0), -1);
  EXPECT_STREQ(as_screen(k)->local_menu_pane, "no_local_menu");
  EXPECT_EQ(get_popup_parent(), k);
  EXPECT_TRUE(testhooks::texts().empty()) << "the pane is opened (an empty one shows nothing)";
  // The answer depends on the pane name carried in the last argument: the screen claims the end of
  // its own pane with -1 and leaves one of another name alone with 0.
  EXPECT_EQ(send_msg_uniq_dest(GM_MENU_DONE, nullptr, k, 0, reinterpret_cast<intptr_t>("no_local_menu")), -1);
  EXPECT_EQ(send_msg_uniq_dest(GM_MENU_DONE, nullptr, k, 0, reinterpret_cast<intptr_t>("other")), 0);

  as_screen(k)->info = strdup("about k");
  calls().clear();
  // A screen recognises its information button by name, its own name followed by _info_button. The
  // one that starts with x belongs to another screen and is answered with 0 below.
  const char *mine = "k_info_button", *other = "x_info_button";
  EXPECT_EQ(send_msg_uniq_dest(GM_INFO_BUTTON, nullptr, k, 0, reinterpret_cast<intptr_t>(mine)), -1);
  EXPECT_FALSE(saw("k.user", GM_HELP)) << "a press does nothing";
  // With 32 as the word argument the button acts: the screen's info text becomes the tip and
  // GM_HELP is sent.
  EXPECT_EQ(send_msg_uniq_dest(GM_INFO_BUTTON, nullptr, k, 32, reinterpret_cast<intptr_t>(mine)), -1);
  EXPECT_TRUE(saw("k.user", GM_HELP));
  EXPECT_STREQ(Gitem_tip_str, "about k");
  EXPECT_EQ(send_msg_uniq_dest(GM_INFO_BUTTON, nullptr, k, 32, reinterpret_cast<intptr_t>(other)), 0);

  calls().clear();
  // This screen has no zones, so the validation has nothing to object to and GM_OK follows once
  // the queue is dispatched.
  EXPECT_EQ(send_msg_uniq_dest(GM_VALIDATE, nullptr, k, 0, 0), -1);
  dispatch_pending_msg();
  EXPECT_TRUE(saw("k.user", GM_OK)) << "all zones valid";
  EXPECT_FALSE(k->flags & OBJ_SHOWN) << "GM_OK closed it";
}

TEST_F(LookTest, TitleAndIconInformation) {
  gui_object *s = decorated("info", 80, 30, {}, item(ITEM_TITLE, "Old", 0, 0));
  ASSERT_EQ(open_screen("info", "rootwindow", 1), -1);
  set_screen_title("info", "New");
  EXPECT_STREQ(get_screen_title("info"), "New");
  EXPECT_EQ(get_screen_title("nothing"), nullptr);
  as_screen(s)->icon_name = strdup("ico");
  char icon[SCREEN_INFO_BUFSIZE], title[SCREEN_INFO_BUFSIZE];
  // An odd starting value, so that a call which failed to write the attribute would stand out.
  int attr = -5;
  get_screen_icon_info(s, icon, &attr, title);
  EXPECT_STREQ(icon, "ico");
  EXPECT_STREQ(title, "New");
  EXPECT_EQ(attr, as_screen(s)->attribute);
  EXPECT_STREQ(screen_get_icon("info"), "ico");
  // The path icon takes precedence over icon_name unless it is a single blank. The literals are
  // handed over without a copy, so nothing may write to them or free them.
  as_screen(s)->path_icon = const_cast<char *>(" ");
  EXPECT_STREQ(screen_get_icon("info"), "ico") << "a single blank counts as none";
  as_screen(s)->path_icon = const_cast<char *>("path");
  EXPECT_STREQ(screen_get_icon("info"), "path");

  gui_object *bare = screen("bare", nullptr, 0, 0, 10, 10);
  Gtitle = "Application";
  EXPECT_STREQ(i_get_screen_title(bare), "Application");
  get_screen_icon_info(bare, icon, &attr, title);
  // The application's title stands in for a missing one in i_get_screen_title, but not here: the
  // icon and title come back as empty strings and the attribute as 0.
  EXPECT_EQ(std::string(icon) + "|" + title + "|" + std::to_string(attr), "||0");

  // A screen opened by a menu item takes its tip and icon when it has none.
  export_item_info("", "Label", "item_icon");
  // The first argument, the tip, was empty, so the label took its place.
  EXPECT_STREQ(Gitem_tip_str, "Label");
  ASSERT_EQ(open_screen("bare", "rootwindow", 1), -1);
  EXPECT_STREQ(as_screen(bare)->info, "Label");
  EXPECT_STREQ(as_screen(bare)->icon_name, "item_icon");
  // Clears what was exported, so that the next screen opened does not inherit it. An empty icon
  // name is stored as null too.
  export_item_info(nullptr, nullptr, "");
  EXPECT_EQ(Gitem_tip_str, nullptr);
  EXPECT_EQ(Gitem_icon_name, nullptr);
}

TEST_F(LookTest, BackgroundColoursComeInTurn) {
  plist *colours = get_list_struct("screen_colors_lst", 0);
  xmodaddprop(xpielem(xlastelm(colours), colours), "NAME", "#ff0000");
  xmodaddprop(xpielem(xlastelm(colours), colours), "NAME", "#0000ff");
  gui_object *s = screen("coloured", "rootwindow", 0, 0, 20, 20);
  std::vector<unsigned> got;
  // Two colours were added and 0xc0c0c0 takes part as a third, so the turn has three steps and the
  // fourth call must repeat the first.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(screen_background_image(s, nullptr), -1);
    // X colour channels have 16 bits; the upper 8 of each are packed into one number. Full red,
    // 0xffff, becomes 0xff and then 0xff0000.
    got.push_back(Ggil_new_color.red >> 8 << 16 | Ggil_new_color.green >> 8 << 8 | Ggil_new_color.blue >> 8);
    EXPECT_EQ(Ggil_old_color.red >> 8, 0xd2u) << "the AUTO_COLOR_NAME colour";
    EXPECT_EQ(Ggil_change_image, PUT_IMAGE) << "backgrounds are put untinted";
  }
  EXPECT_EQ(got[3], got[0]);
  // The colours are sorted before the comparison because the test does not fix which of them
  // starts the turn.
  std::vector<unsigned> three(got.begin(), got.begin() + 3);
  std::sort(three.begin(), three.end());
  EXPECT_EQ(three, (std::vector<unsigned>{0x0000ff, 0xc0c0c0, 0xff0000}));

  // Its own colour name comes first; PUT_IMAGE needs no colour at all.
  as_screen(s)->colour = const_cast<char *>("#00ff00");
  ASSERT_EQ(screen_background_image(s, nullptr), -1);
  EXPECT_EQ(Ggil_new_color.green >> 8, 0xffu);
  as_screen(s)->colour = nullptr;
  // With the list emptied and no colour name of its own the screen has nothing to tint with, so
  // repainting fails with 0, while PUT_IMAGE still succeeds.
  gui_razlist("screen_colors_lst");
  EXPECT_EQ(screen_background_image(s, nullptr), 0);
  auto_image_style = PUT_IMAGE;
  EXPECT_EQ(screen_background_image(s, nullptr), -1);
  // The style is a global. ScreenKeywords expects it at its default when it starts, so it must be
  // put back.
  auto_image_style = REPAINT_IMAGE;
}

TEST_F(LookTest, TheDebuggingOverlaysDrawTheGridAndTheDots) {
  gui_object *s = screen("overlaid", nullptr, 0, 0, 100, 60);
  gui_screen *g = as_screen(s);
  g->grid_right = 4;
  g->grid_bottom = 2;
  auto *dot = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, "overlaid_dot", sizeof(gui_dot)));
  dot->x1 = 6;
  dot->y1 = 3;
  add_child_to_screen(s, reinterpret_cast<gui_object *>(dot), -1);
  // Both switches must be on before the screen opens, since the first drawing reads them. They are
  // globals and are turned off again right after the shot.
  gui_draw_grid = -1;
  gui_view_dots = -1;
  ASSERT_EQ(open_screen("overlaid", "rootwindow", 1), -1);
  xtest::Image got = shot(s);
  gui_draw_grid = gui_view_dots = 0;
  // Columns every 9 pixels and lines every 12 from the window's corner.
  EXPECT_EQ(got.at(18, 1), 0x000000u);
  EXPECT_EQ(got.at(30, 12), 0x000000u);
  EXPECT_NE(got.at(14, 7), 0x000000u);
  // The dot's filled circle in the RED_DOT colour at its position, 6 x 3.
  EXPECT_EQ(got.at(54, 36), 0xff0000u);
  EXPECT_NE(got.at(54 + 8, 36), 0xff0000u);
}

using guitest::prf_read_words;
using guitest::prf_written;

// Runs without the fixture, on the bare keyword functions. Each takes a list of words and returns
// -1 when it accepts their number and 0 when it does not; written back, a default value gives an
// empty string.
TEST(ScreenKeywords, OnlyWhatDiffersFromTheDefaultIsWritten) {
  EXPECT_EQ(prf_written(prf_auto_image_style), "");
  EXPECT_EQ(prf_written(prf_auto_color_name), "");
  EXPECT_EQ(prf_read_words(prf_auto_image_style, {"CHANGE_ONE_COLOR"}), -1);
  EXPECT_EQ(auto_image_style, CHANGE_ONE_COLOR);
  EXPECT_EQ(prf_written(prf_auto_image_style), "AUTO_IMAGE_STYLE CHANGE_ONE_COLOR\n");
  // The return value tells about the number of words and not their meaning: one unknown word is
  // accepted with -1, two words are refused with 0.
  EXPECT_EQ(prf_read_words(prf_auto_image_style, {"SOMETHING"}), -1);
  EXPECT_EQ(auto_image_style, CHANGE_ONE_COLOR) << "another word leaves it";
  EXPECT_EQ(prf_read_words(prf_auto_image_style, {"PUT_IMAGE", "x"}), 0);
  EXPECT_EQ(prf_read_words(prf_auto_image_style, {"REPAINT_IMAGE"}), -1);
  EXPECT_EQ(prf_written(prf_auto_image_style), "");

  EXPECT_EQ(prf_read_words(prf_auto_color_name, {"#d2d2d2"}), -1);
  EXPECT_EQ(prf_written(prf_auto_color_name), "");
  EXPECT_EQ(prf_read_words(prf_auto_color_name, {"dark blue"}), -1);
  // The value is written in quotation marks, which keeps a name with a blank together as one word
  // when it is read again.
  EXPECT_EQ(prf_written(prf_auto_color_name), "AUTO_COLOR_NAME \"dark blue\"\n");
  EXPECT_EQ(prf_read_words(prf_auto_color_name, {}), 0);

  // The object manager comes up before the screens. After init_screen both keywords can be looked
  // up, which the preference reader further down relies on.
  ASSERT_EQ(init_object_manager(), -1);
  ASSERT_EQ(init_screen(), -1);
  ASSERT_NE(prf_lookup("AUTO_IMAGE_STYLE"), nullptr);
  EXPECT_STREQ(prf_lookup("AUTO_COLOR_NAME")->format, "M");

  // Through the preference reader: read from a file, written back the same.
  testsupport::ProductTree tree;
  ASSERT_TRUE(guitest::start_log(tree, 20));
  const std::string file = tree.write("screens.prf", "AUTO_IMAGE_STYLE CHANGE_ONE_COLOR\nAUTO_COLOR_NAME \"#a0a0a0\"\n");
  ASSERT_EQ(gui_read_prf(file.c_str()), -1);
  EXPECT_EQ(prf_written(prf_auto_image_style) + prf_written(prf_auto_color_name),
            "AUTO_IMAGE_STYLE CHANGE_ONE_COLOR\nAUTO_COLOR_NAME \"#a0a0a0\"\n");
}
}  // namespace
