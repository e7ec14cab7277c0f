// The editor's scroll bars and the file viewer: the bars' ranges from the text
// and the window, the wheel and the bars moving the view, the layout of the frame,
// and the viewer screen with its editor.
#include "guiwidgets/tests/editor_world.h"

#include "guikit/gfunc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "runtime/plist.h"

namespace {
using edtest::Editor;

using EditorView = Editor;

std::vector<std::string> numbered(int n, const std::string &head = "line ") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(head + std::to_string(i));
  return out;
}

TEST_F(EditorView, TheBarsMeasureTheTextAndTheWindow) {
  ASSERT_TRUE(open(numbered(10), 0, nullptr, 200, 120));
  gui_scrollbar *v = as_scrollbar(frame->vsb), *h = as_scrollbar(frame->hsb);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(h, nullptr);
  const int lh = w->vstep;
  ASSERT_EQ(lh, ed_line_height(w));
  // Ten lines fill exactly ten line heights with nothing to round up, so the maximum checked next
  // is those ten plus the one extra line.
  EXPECT_EQ(w->text_height, 10 * lh);
  // The text rounded up to whole lines and one more, at least a page.
  EXPECT_EQ(v->maximum, 11 * lh);
  // The page comes from the frame's height, not the text window's, and the integer division drops
  // a partial line: a height of 120 with 16-pixel lines would give 7 * 16 = 112.
  EXPECT_EQ(v->page, (frame->header.height / lh) * lh);
  EXPECT_EQ(static_cast<int>(v->step), lh);
  EXPECT_EQ(h->page, w->header.width - ED_MARGIN);
  EXPECT_EQ(static_cast<int>(h->step), w->hstep);
  // The layout: the text window inside the ring, the bars along two edges.
  const int t = get_scroll_thick(main_screen);
  EXPECT_EQ(frame->vsb->x, frame->header.width - t);
  EXPECT_EQ(frame->hsb->y, frame->header.height - t);
  // The gap left of the text window appears again between its right edge and the vertical bar, so
  // the two gaps, the window and the bar add up to the frame's width.
  EXPECT_EQ(w->header.x + w->header.width + t + w->header.x, frame->header.width);
  // Appends grow the vertical range by whole lines.
  for (int i = 0; i < 5; ++i) edit_add_line("ed", "more");
  // Opening with 10 lines gave a maximum of 11 line heights, while growing to 15 lines by
  // appending gives 15, not 16. The extra line belongs to the measurement at opening, so one
  // formula does not cover both paths.
  EXPECT_EQ(w->text_height, 15 * lh);
  EXPECT_EQ(v->maximum, 15 * lh);
  // The bar keeps its value a page below its maximum.
  EXPECT_EQ(v->value, std::min(w->cursor->y_offset, v->maximum - v->page));
}

TEST_F(EditorView, TheWheelScrollsVerticallyElseHorizontally) {
  std::vector<std::string> lines = numbered(40);
  // Forty lines give the view room to move down, and this wide first line gives it room to move
  // sideways in the second half of the test.
  lines[0] = std::string(120, 'w');
  ASSERT_TRUE(open(lines, 0, nullptr, 200, 120));
  // X delivers button events to the window under the pointer, so the pointer must be over the text
  // before the wheel turns. Buttons 5 and 4 are wheel down and wheel up.
  xtest::move_into(input, w->header.window, 20, 20);
  xtest::click(input, 5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(w->cursor->y_offset, w->vstep);
  EXPECT_EQ(i_scroll_getval(frame->vsb), w->vstep);
  xtest::click(input, 4);
  ASSERT_TRUE(settle());
  EXPECT_EQ(w->cursor->y_offset, 0);
  // Without a vertical bar the wheel moves the view sideways.
  gui_object *vsb = frame->vsb;
  // Only the frame's pointer is cleared; the bar object itself lives on. The pointer goes back
  // after settle(), because the wheel event is handled there and must still find no vertical bar.
  frame->vsb = nullptr;
  xtest::click(input, 5);
  ASSERT_TRUE(settle());
  frame->vsb = vsb;
  EXPECT_EQ(w->cursor->y_offset, 0);
  EXPECT_EQ(w->cursor->x_offset, w->hstep);
  EXPECT_EQ(i_scroll_getval(frame->hsb), w->hstep);
}

TEST_F(EditorView, ABarsMoveScrollsTheViewAndTheEndOfAnActionNothing) {
  ASSERT_TRUE(open(numbered(40), 0, nullptr, 200, 120));
  // The message goes straight to the bar, without pointer input, and has taken effect when
  // send_msg returns, so no settle() is needed before the check.
  send_msg(GM_SCROLL, frame->vsb, frame->vsb, SB_STEP, 3 * w->vstep);
  EXPECT_EQ(w->cursor->y_offset, 3 * w->vstep);
  // SB_END carries 0 here. If that were taken as a position the view would jump back to the top,
  // so the unchanged offset shows the value is ignored.
  send_msg(GM_SCROLL, frame->vsb, frame->vsb, SB_END, 0);
  EXPECT_EQ(w->cursor->y_offset, 3 * w->vstep);
  // The cursor stays on its line; a move brings the view back to it.
  ASSERT_TRUE(type({XK_Right}));
  EXPECT_EQ(w->cursor->y_offset, 0);
}

TEST_F(EditorView, AResizedFrameLaysItsPartsOutAgain) {
  ASSERT_TRUE(open(numbered(3), 0, nullptr, 200, 120));
  i_resize(&frame->header, 260, 150);
  flush();
  const int t = get_scroll_thick(main_screen);
  EXPECT_EQ(frame->vsb->x, 260 - t);
  EXPECT_EQ(frame->hsb->width, 260);
  EXPECT_EQ(w->header.width, 260 - t - 2 * w->header.x);
  // The bottom margin leaves out the last sixth of the text window, rounded down: a height of 130
  // gives 130 - 21 = 109. It must be worked out again whenever the height changes.
  EXPECT_EQ(w->margin_bottom, w->header.height - w->header.height / 6);
}

TEST_F(EditorView, TheFileViewerShowsAListInItsOwnScreen) {
  plist *list = names_list("trees", {"/home", "/etc"});
  // The viewer's screen takes its icon and its toolbar from these two properties of the list, so
  // they must be set before init_file_edit runs.
  xlmodprop(list, "ICON", "trees.xpm");
  xlmodprop(list, "TOOLBAR_LIST", "trees_tools");
  gui_editmain *f = init_file_edit("viewsc", "List of selected trees", -1, "trees", "NAME", nullptr, 0, 30, 60,
                                   -1, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->header.name, "viewsc_edobj");
  gui_object *screen = name_to_object("viewsc", 0);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(f->header.parent, screen);
  EXPECT_EQ(f->text->mode, 0);
  EXPECT_EQ(f->text->list, list);
  EXPECT_STREQ(as_screen(screen)->title->text, "List of selected trees");
  EXPECT_STREQ(as_screen(screen)->icon_name, "trees.xpm");
  EXPECT_STREQ(as_screen(screen)->local_menu_list, "trees_tools");
  // Placed in the screen, inside the frame decoration's window.
  screen_item *deco = f->header.frame;
  ASSERT_NE(deco, nullptr);
  ASSERT_NE(deco->frame_object, nullptr);
  // The editor's x is relative to the decoration's window, so the decoration's own x is added to
  // get the place in the screen.
  EXPECT_EQ(f->header.x + deco->frame_object->x, get_scroll_thick(screen) + 10);
  // The 60 is the last size passed above: 540, less 10 on each side, less two scroll bar
  // thicknesses.
  EXPECT_EQ(f->header.width, 60 * 9 - 20 - 2 * get_scroll_thick(screen));
  // These calls return -1 for success and 0 for failure, as the unknown screen at the end of the
  // test shows.
  EXPECT_EQ(open_file_edit("viewsc", 0, 1), -1);
  flush();
  EXPECT_TRUE(is_visible(&f->text->header));
  // Prepared again: the same screen and editor, the new title.
  EXPECT_EQ(init_file_edit("viewsc", "Again", -1, "trees", "NAME", nullptr, 0, -1, -1, -1, 1), f);
  EXPECT_STREQ(as_screen(screen)->title->text, "Again");
  EXPECT_EQ(init_file_edit("other", "x", -1, "no such list", "NAME", nullptr, 0, -1, -1, -1, 1), nullptr);
  EXPECT_EQ(open_file_edit("no such screen", 0, 1), 0);
}
}  // namespace

namespace {
using edtest::Editor;
using EditorObjects = Editor;

TEST_F(EditorObjects, OpeningMakesFourObjectsAndTakesTheListsOptions) {
  dot("e1", 2, 2, 2, 2);
  dot("e2", 30, 15, 30, 15);
  plist *opts = names_list("opts2", {"one", "two"});
  xlmodprop(opts, "MODE", "2");
  ASSERT_EQ(open_edit("ed2", "main", "opts2", "e1", "e2", nullptr, nullptr, -1), -1);
  // The part names are the editor's name plus a fixed suffix, so an editor's name also decides
  // which other object names it takes up.
  struct Part {
    const char *name;
    uint32_t kind;
  } parts[] = {{"ed2", GUI_EDITMAIN}, {"ed2_textwin", GUI_EDIT}, {"ed2_hsb", GUI_SCROLLBAR}, {"ed2_vsb", GUI_SCROLLBAR}};
  for (const Part &p : parts) {
    SCOPED_TRACE(p.name);
    gui_object *o = name_to_object(p.name, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, p.kind);
    EXPECT_TRUE(o->flags & OBJ_SHOWN);
  }
  auto *f = reinterpret_cast<gui_editmain *>(name_to_object("ed2", 0));
  EXPECT_EQ(f->text->mode, 2);
  EXPECT_EQ(getfocus(), &f->text->header);
  EXPECT_TRUE(as_scrollbar(f->vsb)->flags & SB_WHOLE_PAGE);
  EXPECT_FALSE(as_scrollbar(f->hsb)->flags & SB_WHOLE_PAGE);
  XWindowAttributes a;
  for (gui_object *o : {&f->header, &f->text->header}) {
    // your_event_mask holds only what this client selected on the window, so other clients cannot
    // change the value compared here.
    ASSERT_TRUE(XGetWindowAttributes(dpy, o->window, &a));
    EXPECT_EQ(a.your_event_mask, 0xA00F);
  }
  // No list of that name: the shared LEDLIST.
  plist *shared = names_list("LEDLIST", {"shared line"});
  ASSERT_EQ(open_edit("ed3", "main", "no such list", "e1", "e2", nullptr, nullptr, 0), -1);
  EXPECT_EQ(reinterpret_cast<gui_editmain *>(name_to_object("ed3", 0))->text->list, shared);
  // Falling back to the shared list is not treated as an error: no text has been reported by
  // either opening.
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}

TEST_F(EditorObjects, TheContextMenuByModeOrOptionAndItsFailure) {
  ASSERT_TRUE(open({"a"}, 0));
  // The flag is global, so its old value is put back at the end. The checks in between are
  // EXPECTs, which do not leave the test early and skip that.
  const int warn = gui_warn_ifnotexist;
  gui_warn_ifnotexist = 1;  // an unknown menu then fails
  // The menu is recognised by the report of its failure, which quotes the name that was asked for.
  // Reports without the prefix are left out.
  auto menu_reports = [] {
    std::vector<std::string> out;
    for (const std::string &t : testhooks::keyed_texts())
      if (t.rfind("GED_MENU: ", 0) == 0) out.push_back(t);
    return out;
  };
  send_msg(GM_CALL_MENU, &w->header, &w->header, 8, 0);
  EXPECT_EQ(menu_reports(), std::vector<std::string>{"GED_MENU: Can't open menu\n'RO_LEDMENU'"});
  testhooks::clear();
  // Writing the mode directly is enough, because the menu name is chosen anew at each
  // GM_CALL_MENU: mode 0 asked for RO_LEDMENU, mode 2 asks for RW_LEDMENU.
  w->mode = 2;
  send_msg(GM_CALL_MENU, &w->header, &w->header, 1, 0);
  EXPECT_EQ(menu_reports(), std::vector<std::string>{"GED_MENU: Can't open menu\n'RW_LEDMENU'"});
  testhooks::clear();
  // The list's LEDMENU property wins over the mode, which is still 2 here.
  xlmodprop(w->list, "LEDMENU", "my_menu");
  send_msg(GM_CALL_MENU, &w->header, &w->header, 1, 0);
  EXPECT_EQ(menu_reports(), std::vector<std::string>{"GED_MENU: Can't open menu\n'my_menu'"});
  testhooks::clear();
  // The values 8 and 1 opened a menu above; 4 and 16 are ignored. The reports were cleared just
  // before, so an empty result can only come from these two messages.
  for (int wparam : {4, 16}) send_msg(GM_CALL_MENU, &w->header, &w->header, wparam, 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
  gui_warn_ifnotexist = warn;
}

TEST_F(EditorObjects, SensitivityGoesToTheFrameAndTheTextWindowTogether) {
  ASSERT_TRUE(open({"a"}, 0));
  // The message is sent to the text window alone, yet the frame's flag has to change with it, in
  // both directions.
  send_msg(GM_INSENSITIVE, &w->header, &w->header, 0, 0);
  EXPECT_FALSE(w->header.flags & OBJ_SENSITIVE);
  EXPECT_FALSE(frame->header.flags & OBJ_SENSITIVE);
  send_msg(GM_SENSITIVE, &w->header, &w->header, 0, 0);
  EXPECT_TRUE(w->header.flags & OBJ_SENSITIVE);
  EXPECT_TRUE(frame->header.flags & OBJ_SENSITIVE);
}

TEST_F(EditorObjects, MenuItemsRunTheCommandsOnTheirOwner) {
  // This must come first: it registers the command names that get_func_ptr looks up below.
  ASSERT_EQ(init_ed_funcs(), -1);
  ASSERT_TRUE(open({"one", "two", "three"}, 2));
  using item_function = int (*)(gui_object *, const char *, int, char **);
  // The ASSERT leaves only this lambda, so a missing command fails the test but the later steps
  // still run. The first argument is the owner the command works on, here the text window.
  auto run = [&](const char *name) {
    auto fn = reinterpret_cast<item_function>(get_func_ptr(name, 0));
    ASSERT_NE(fn, nullptr) << name;
    fn(&w->header, name, 0, nullptr);
  };
  run("edlast_char");
  EXPECT_EQ(line_index(), 2);
  EXPECT_EQ(cell_index(), 5);
  run("edfirst_col");
  EXPECT_EQ(cell_index(), 0);
  run("eddelete_char");
  EXPECT_EQ(text(), (std::vector<std::string>{"one", "two", "hree"}));
  run("edfirst_char");
  run("eddel_line");
  EXPECT_EQ(text(), (std::vector<std::string>{"two", "hree"}));
  // Saving without a file fails; ed_save_quit ends the edit all the same.
  run("ed_save_quit");
  // The outcome of the edit is looked for only after pending work has been handled.
  flush();
  EXPECT_TRUE(saw("main.user", GM_OK));
}
}  // namespace

namespace {
using EditorOpening = edtest::Editor;

TEST_F(EditorOpening, SizesAndModesOutsideTheirRangesFail) {
  plist *list = names_list("edlist", {"a"});
  // A negative width, a mode of 3 and a mode of -2 are each refused with null, one fault per call.
  EXPECT_EQ(i_open_edit("bad", list, nullptr, "NAME", 0, 0, 0, -1, 10, main_screen, 0, 0, nullptr), nullptr);
  EXPECT_EQ(i_open_edit("bad", list, nullptr, "NAME", 3, 0, 0, 10, 10, main_screen, 0, 0, nullptr), nullptr);
  EXPECT_EQ(i_open_edit("bad", list, nullptr, "NAME", -2, 0, 0, 10, 10, main_screen, 0, 0, nullptr), nullptr);
  // A refused opening must leave no object registered under the name.
  EXPECT_EQ(name_to_object("bad", 0), nullptr);
  // -1 is read-write; PROP_EDIT overrides the line property.
  xlmodprop(list, "PROP_EDIT", "LINE");
  gui_editmain *f = i_open_edit("good", list, nullptr, "NAME", -1, 0, 0, 100, 60, main_screen, 3, 4, "find");
  ASSERT_NE(f, nullptr);
  // The -1 is not stored as it stands: it becomes mode 2. Likewise "NAME" was passed, but the
  // list's PROP_EDIT makes "LINE" the line property.
  EXPECT_EQ(f->text->mode, 2);
  EXPECT_STREQ(f->text->line_prop, "LINE");
}
}  // namespace
