// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gmenu.h"

#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gbutton.h"
#include "guikit/gmsg.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/gui_recorder.h"
#include "runtime/log.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::who;
using V = std::vector<std::string>;

// The object manager without X, with the log in a private tree.
class Objects : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    ASSERT_TRUE(guitest::start_log(tree, 40));
    ASSERT_EQ(init_object_manager(), -1);
    // Reports and recorded calls are kept outside the fixture, so they are emptied after the start
    // of the object manager; each test then counts only its own.
    testhooks::clear();
    guitest::reset();
  }
  void TearDown() override { guitest::reset(); }
  std::string logged() { return guitest::logged(tree); }
  // The messages queued, as (number, destination), taken out of the queue.
  std::vector<std::pair<int, gui_object *>> queued() {
    // Reading empties the queue, so every check sees just the messages posted since the previous
    // call of queued().
    std::vector<std::pair<int, gui_object *>> out;
    gui_msg m;
    while (pick_msg(&m, -1, nullptr, nullptr)) out.push_back({m.number, m.dest});
    return out;
  }
};

TEST_F(Objects, AWindowedObjectStartsSensitiveWithoutGeometry) {
  // The family is passed through a global that the next allocation reads. It is put back to -1
  // below, which is why the item allocated later belongs to no family.
  next_family_num = family_num("radios");
  // The 16 bytes beyond the header stand for a widget's own fields, so that the test can see them
  // cleared as well.
  gui_object *b = alloc_xobject(GUI_BUTTON, "ok", sizeof(gui_object) + 16);
  next_family_num = -1;
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name, "ok");
  EXPECT_EQ(b->type, GUI_BUTTON);
  EXPECT_EQ(b->family, 0);
  EXPECT_EQ(b->flags, OBJ_SENSITIVE);
  // The initial geometry stays at -1 until create_window or i_set_orig records one.
  EXPECT_EQ(b->orig_x, -1);
  EXPECT_EQ(b->orig_height, -1);
  EXPECT_EQ(b->display, nullptr);
  EXPECT_EQ(b->window, 0u);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_EQ(b->user_proc, nullptr);
  EXPECT_EQ(b->focus_refusal, 0);
  // The widget's own fields after the header are zero too.
  const unsigned char *tail = reinterpret_cast<unsigned char *>(b + 1);
  EXPECT_EQ(std::vector<unsigned char>(tail, tail + 16), std::vector<unsigned char>(16, 0));
  gui_object *item = alloc_object(GUI_ITEM, "item", 48);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->family, -1);
  // New objects go to the head of the list, and next leads to the older ones.
  EXPECT_EQ(object_stack, item);
  EXPECT_EQ(item->next, b);
  EXPECT_EQ(name_to_object("ok", 1), b);
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(Objects, ADuplicateNameKeepsTheFirstObject) {
  gui_object *first = alloc_xobject(GUI_LABEL, "title", sizeof(gui_label));
  ASSERT_NE(first, nullptr);
  // Names are shared by all kinds, windowed or not: a button and an item are both refused the name
  // of a label, and each refusal is reported.
  EXPECT_EQ(alloc_xobject(GUI_BUTTON, "title", sizeof(gui_object)), nullptr);
  EXPECT_EQ(alloc_object(GUI_ITEM, "title", 64), nullptr);
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[0].text, "Object title already exist.");
  EXPECT_EQ(testhooks::reports()[0].key, "OBJECT_REDEFINED");
  EXPECT_EQ(name_to_object("title", 0), first);
  EXPECT_EQ(first->type, GUI_LABEL);
  EXPECT_EQ(object_stack, first);

  // While patch files are read a windowless duplicate is refused silently; a
  // windowed one is still reported.
  testhooks::clear();
  // This is a global of the toolkit, so it is set back at the end of the test, or later tests in
  // the same process would miss their reports.
  is_reading_patch = -1;
  EXPECT_EQ(alloc_object(GUI_ITEM, "title", 64), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_EQ(alloc_xobject(GUI_BUTTON, "title", sizeof(gui_object)), nullptr);
  EXPECT_EQ(testhooks::reports().size(), 1u);
  is_reading_patch = 0;
}

TEST_F(Objects, UnknownNames) {
  int before = name_to_object_req;
  EXPECT_EQ(name_to_object("ghost", 0), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_EQ(name_to_object("ghost", 1), nullptr);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Object 'ghost' is unknown");
  EXPECT_EQ(testhooks::reports()[0].key, "UNKNOWN_OBJECT");
  // With the warning switched off even a lookup that asks for a report (second argument 1) stays
  // silent, so the count of reports remains 1.
  gui_warn_ifnotexist = 0;
  EXPECT_EQ(name_to_object("ghost", 1), nullptr);
  gui_warn_ifnotexist = -1;
  EXPECT_EQ(testhooks::reports().size(), 1u);
  // All three lookups of "ghost" are counted, whether reported or not. The null name is tried only
  // after this check.
  EXPECT_EQ(name_to_object_req, before + 3);
  EXPECT_EQ(name_to_object(nullptr, 1), nullptr);  // an assertion failure, logged
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
}

TEST_F(Objects, FamiliesHoldFiveHundredTwelveNames) {
  EXPECT_EQ(family_num("f0"), 0);
  // Indexes are given in the order of first use, so "f7" gets 7 and "f511" takes the last place.
  for (int i = 1; i < MAX_FAMILIES; ++i) ASSERT_EQ(family_num(("f" + std::to_string(i)).c_str()), i);
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_EQ(family_num("one too many"), -1);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Plus de familles diponibles. Maxi = 512");
  EXPECT_EQ(testhooks::reports()[0].key, "FAMILY_ERR");
  // A known name keeps its first index, full table or not.
  EXPECT_EQ(family_num("f0"), 0);
  EXPECT_EQ(family_num("f511"), 511);
  // The refused name must not move the index past the end of the table.
  EXPECT_EQ(family_index, MAX_FAMILIES);
}

TEST_F(Objects, FreeingAnObject) {
  gui_object *a = alloc_object(GUI_IMAGE, "img_a", 64);
  gui_object *b = alloc_object(GUI_IMAGE, "img_b", 64);
  gui_object *c = alloc_object(GUI_IMAGE, "img_c", 64);
  // The object in the middle is freed on purpose: the list runs c, b, a, and c has to be linked to
  // a afterwards.
  ASSERT_EQ(free_object(b), -1);
  EXPECT_EQ(name_to_object("img_b", 0), nullptr);
  EXPECT_EQ(object_stack, c);
  EXPECT_EQ(c->next, a);
  // The name is free again.
  EXPECT_NE(alloc_object(GUI_IMAGE, "img_b", 64), nullptr);
  EXPECT_EQ(free_object(nullptr), 0);
  EXPECT_NE(logged().find("Bad end: Can't free null object"), std::string::npos);
}

TEST_F(Objects, VisibilityAndSensitivityLookUpTheParents) {
  gui_object *screen = alloc_xobject(GUI_SCREEN, "screen", sizeof(gui_screen));
  gui_object *button = alloc_xobject(GUI_BUTTON, "button", sizeof(gui_object));
  gui_object *item = alloc_object(GUI_ITEM, "item", sizeof(gui_item));
  // The parent is set by hand because this fixture makes no windows; both functions only follow
  // the parent links and read the flags.
  button->parent = screen;
  screen->flags |= OBJ_SHOWN;
  button->flags |= OBJ_SHOWN;
  EXPECT_EQ(is_visible(button), -1);
  EXPECT_EQ(is_sensitive(button), -1);

  // From here one flag at a time is dropped and then restored, so that each answer depends on a
  // single cause.
  screen->flags &= ~OBJ_SHOWN;
  EXPECT_EQ(is_visible(button), 0) << "a shown object in a hidden screen";
  EXPECT_EQ(is_sensitive(button), 0);
  screen->flags |= OBJ_SHOWN;
  screen->flags &= ~OBJ_SENSITIVE;
  EXPECT_EQ(is_sensitive(button), 0) << "a sensitive button in an insensitive screen";
  EXPECT_EQ(is_visible(button), -1);
  screen->flags |= OBJ_SENSITIVE;
  button->flags &= ~OBJ_SHOWN;
  EXPECT_EQ(is_sensitive(button), 0) << "a hidden button";

  EXPECT_EQ(is_visible(item), -1) << "a windowless object is always visible";
  EXPECT_EQ(is_sensitive(item), 0) << "a menu item never is sensitive";

  gui_object *loop = alloc_xobject(GUI_FRAME, "loop", sizeof(gui_object));
  loop->flags |= OBJ_SHOWN;
  // An object that is its own parent would keep a walk up the parents going for ever. The walk
  // must notice it, log it and still give an answer.
  loop->parent = loop;
  EXPECT_EQ(is_visible(loop), -1);
  EXPECT_EQ(is_sensitive(loop), 0);
  EXPECT_NE(logged().find("Bad parent: loop"), std::string::npos);
}

TEST_F(Objects, MovesAndResizesPostGeometryMessages) {
  gui_object *o = alloc_xobject(GUI_LABEL, "label", sizeof(gui_label));
  // A new object is zeroed, so it already stands at (0, 0) with no size.
  i_move(o, 0, 0);
  EXPECT_TRUE(queued().empty()) << "moving to the same place posts nothing";
  i_move(o, 5, 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, gui_object *>>{{GM_GEOM, o}}));
  // Unlike i_move and i_move_resize, i_resize does not compare with the present size before it
  // posts.
  i_resize(o, 0, 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, gui_object *>>{{GM_GEOM, o}})) << "the same size still posts";
  i_move_resize(o, 5, 0, 0, 0);
  EXPECT_TRUE(queued().empty()) << "no change, no message";
  i_move_resize(o, 5, 0, 0, 7);
  // The change is added to the present size: the width goes from 0 to 3 and the height from 7 to
  // 5. Together with the call above this makes two messages.
  i_resize_relative(o, 3, -2);
  EXPECT_EQ(queued().size(), 2u);
  EXPECT_EQ(o->x, 5);
  EXPECT_EQ(o->width, 3);
  EXPECT_EQ(o->height, 5);
  // Moving and resizing leave the recorded initial geometry alone; only i_set_orig copies the
  // present one into it.
  EXPECT_EQ(o->orig_x, -1);
  i_set_orig(o);
  EXPECT_EQ(o->orig_x, 5);
  EXPECT_EQ(o->orig_height, 5);
}

TEST_F(Objects, SensitivityChangesAreMessagesToTheObject) {
  gui_object *b = guitest::recorded(GUI_BUTTON, "button", nullptr);
  // The user procedure answers -1, and that answer comes back from i_insensitive and i_sensitive.
  // Each of the two messages then makes one recorded call, with the button as both source and
  // destination.
  guitest::answers()["button.user"] = -1;
  EXPECT_EQ(i_insensitive(b), -1);
  EXPECT_EQ(i_sensitive(b), -1);
  ASSERT_EQ(guitest::calls().size(), 2u);
  EXPECT_EQ(guitest::calls()[0].number, GM_INSENSITIVE);
  EXPECT_EQ(guitest::calls()[0].src, "button");
  EXPECT_EQ(guitest::calls()[0].dest, "button");
  EXPECT_EQ(guitest::calls()[1].number, GM_SENSITIVE);
  // Menu items have their own greying; other windowless kinds have none.
  gui_object *item = alloc_object(GUI_ITEM, "item", sizeof(gui_item));
  gui_object *list = alloc_object(GUI_LIST, "list", 64);
  EXPECT_EQ(i_insensitive(item), -1);
  EXPECT_EQ(i_insensitive(list), 0);
  EXPECT_EQ(i_sensitive(list), 0);
  EXPECT_EQ(i_insensitive(nullptr), 0);
  // Still the two calls from before: neither the item, the list nor the null object added one.
  EXPECT_EQ(guitest::calls().size(), 2u);
}

TEST_F(Objects, FlagOperations) {
  gui_object *o = alloc_xobject(GUI_SCREEN, "sc", sizeof(gui_screen));
  i_show2(o);
  dont_show_now(o);
  io_object(o);
  // The whole word is compared, so a stray flag would fail too. OBJ_SENSITIVE comes from the
  // allocation, the other three from the calls above.
  EXPECT_EQ(o->flags, OBJ_SENSITIVE | OBJ_SHOWN | OBJ_DONT_SHOW | OBJ_TAKES_INPUT);
  i_hide(o);
  EXPECT_EQ(o->flags & OBJ_SHOWN, 0u);
  i_show(nullptr);  // an assertion failure, nothing done
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
}

TEST_F(Objects, KindNames) {
  gui_object *b = alloc_xobject(GUI_BUTTON, "b", sizeof(gui_object));
  gui_object *cal = alloc_xobject(GUI_CALENDAR, "cal", sizeof(gui_object));
  char name[32] = "untouched";
  int size = -7;
  get_object_type(b, name, &size);
  EXPECT_STREQ(name, "GUI_BUTTON");
  // The size comes from the table of kinds, not from the allocation, which was only a bare
  // gui_object here.
  EXPECT_EQ(size, static_cast<int>(sizeof(gui_button)));
  std::strcpy(name, "untouched");
  size = -7;
  // For a kind without a row in the table nothing is written, so a caller has to set name and size
  // beforehand.
  get_gui_object_type(cal, name, &size);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(size, -7);
  // The table is ordered by name and ends with a zero row.
  int rows = 0;
  // The first row has no predecessor, so r[-1] is read only from the second row on. The strict
  // comparison also rules out a name listed twice.
  for (const gui_type_row *r = type_tab; r->name; ++r, ++rows)
    if (rows) {
      EXPECT_LT(std::strcmp(r[-1].name, r->name), 0) << r->name;
    }
  // This count has to be changed together with the table when a kind is added or removed.
  EXPECT_EQ(rows, 35);
}

TEST_F(Objects, DebugListing) {
  alloc_xobject(GUI_BUTTON, "quit_button", sizeof(gui_object));
  alloc_xobject(GUI_PROGRESSBAR, "progress", sizeof(gui_object));
  // This lookup is the 1 in name_to_object_req below; the two allocations do not add to that
  // count.
  name_to_object("quit_button", 0);
  ::testing::internal::CaptureStderr();
  display_objects();
  std::string out = ::testing::internal::GetCapturedStderr();
  char line1[128], line2[128], total[128];
  // The newest object is listed first. The progress bar shows size 0, so the button alone makes up
  // total_size.
  std::snprintf(line1, sizeof line1, "%-50.50s:\t%-15.15s (%d)\n", "progress", "GUI_PROGRESSBAR", 0);
  std::snprintf(line2, sizeof line2, "%-50.50s:\t%-15.15s (%d)\n", "quit_button", "GUI_BUTTON",
                static_cast<int>(sizeof(gui_button)));
  std::snprintf(total, sizeof total, "\n%-50.50s:\t%-15.15d\n", "Total", 2);
  EXPECT_EQ(out, std::string(line1) + line2 + total + "\n==============\n" + "name_to_object_req = 1, total_size = " +
                     std::to_string(sizeof(gui_button)) + "\n==============\n");
}

TEST_F(Objects, NoBellBeforeTheRootWindow) {
  xlog_setlevel(40);
  gui_object *b = alloc_xobject(GUI_BUTTON, "b", sizeof(gui_object));
  // The object has no display yet, so the call must return before it logs or rings.
  bell(b);
  EXPECT_EQ(logged().find("Ringing"), std::string::npos);
}

// Objects with X windows.
class Windows : public xtest::GuiTest {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    xtest::GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 40));
  }
  std::string logged() { return guitest::logged(tree); }
  gui_object *made(uint32_t type, const char *name, gui_object *parent, int x, int y, int w, int h) {
    // The size is that of the kind's own record rather than of the bare header, so that code
    // working on the kind's fields has room for them.
    gui_object *o = alloc_xobject(type, name, guitest::record_size(type));
    EXPECT_NE(o, nullptr);
    if (o) {
      // A failure is only noted here, as the function returns a value; callers that depend on the
      // object check the pointer themselves.
      EXPECT_EQ(create_window(o, parent, x, y, w, h, -1, ExposureMask, nullptr), -1);
    }
    return o;
  }
  // Read on the other connection, once the toolkit's requests reached the server.
  XWindowAttributes attributes(gui_object *o) {
    XSync(dpy, False);
    XWindowAttributes wa{};
    XGetWindowAttributes(input, o->window, &wa);
    return wa;
  }
};

TEST_F(Windows, CreateWindowPlacesItInsideItsParent) {
  gui_object *screen = made(GUI_SCREEN, "screen", root, 20, 30, 200, 100);
  // Positions count from the parent's corner: the server reports x 5 for this label below, not 25,
  // although its screen stands at 20.
  gui_object *label = made(GUI_LABEL, "label", screen, 5, 6, 50, 10);
  ASSERT_TRUE(screen && label);
  EXPECT_EQ(label->display, dpy);
  EXPECT_EQ(label->parent, screen);
  EXPECT_EQ(label->colormap, root->colormap);
  EXPECT_EQ(label->frame, nullptr);
  EXPECT_EQ(label->orig_x, 5);
  EXPECT_EQ(label->orig_height, 10);
  Window root_w, parent_w, *children = nullptr;
  unsigned n = 0;
  // The query goes over the other connection, so the toolkit's requests must have reached the
  // server first.
  XSync(dpy, False);
  ASSERT_TRUE(XQueryTree(input, label->window, &root_w, &parent_w, &children, &n));
  if (children) XFree(children);
  EXPECT_EQ(parent_w, screen->window);
  XWindowAttributes wa = attributes(label);
  EXPECT_EQ(wa.x, 5);
  EXPECT_EQ(wa.y, 6);
  EXPECT_EQ(wa.width, 50);
  EXPECT_EQ(wa.border_width, 0);
  // Creating a window does not map it; that is left to i_show.
  EXPECT_EQ(wa.map_state, IsUnmapped);
  EXPECT_EQ(dest_id2(label->window), label);

  // A window cannot be made under an object without window.
  gui_object *orphan = alloc_xobject(GUI_LABEL, "orphan", sizeof(gui_label));
  // This screen is allocated without create_window, so its window is 0. The call below must then
  // answer 0 and leave the child without a window.
  gui_object *nowin = alloc_xobject(GUI_SCREEN, "nowin", sizeof(gui_screen));
  EXPECT_EQ(create_window(orphan, nowin, 0, 0, 10, 10, -1, 0, nullptr), 0);
  EXPECT_EQ(orphan->window, 0u);
}

TEST_F(Windows, InitialGeometryStaysUntilSetOrig) {
  gui_object *o = made(GUI_LABEL, "label", root, 1, 2, 30, 40);
  i_move(o, 11, 12);
  i_resize(o, 31, 41);
  XSync(dpy, False);
  XWindowAttributes wa = attributes(o);
  EXPECT_EQ(wa.x, 11);
  EXPECT_EQ(wa.height, 41);
  // create_window recorded this geometry, and the move and resize above must not overwrite it.
  EXPECT_EQ(o->orig_x, 1);
  EXPECT_EQ(o->orig_width, 30);
  i_move_resize(o, 0, 0, 8, 9);
  XSync(dpy, False);
  wa = attributes(o);
  EXPECT_EQ(wa.x, 0);
  EXPECT_EQ(wa.width, 8);
  i_set_orig(o);
  EXPECT_EQ(o->orig_width, 8);
  // The moves have left geometry messages in the queue; they are handled here while the object and
  // its window still exist.
  dispatch_pending_msg();
}

TEST_F(Windows, ShowMapsAndRaisesHideUnmaps) {
  gui_object *a = made(GUI_SCREEN, "a", root, 0, 0, 60, 60);
  gui_object *b = made(GUI_SCREEN, "b", root, 0, 0, 60, 60);
  // The window of b was created last and so lies above a by default. Showing a after b proves the
  // raise, since mapping alone would leave b on top.
  i_show(b);
  i_show(a);
  XSync(dpy, False);
  EXPECT_EQ(attributes(a).map_state, IsViewable);
  // Raised over b: the pointer over the common area is in a.
  xtest::move_to(input, 10, 10);
  Window r, child;
  int rx, ry, wx, wy;
  unsigned mask;
  XQueryPointer(input, DefaultRootWindow(input), &r, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(child, a->window);
  i_hide(a);
  XSync(dpy, False);
  EXPECT_EQ(attributes(a).map_state, IsUnmapped);
  EXPECT_EQ(a->flags & OBJ_SHOWN, 0u);
}

TEST_F(Windows, DestIdFindsAWindowMissingFromTheWindowTable) {
  gui_object *o = alloc_xobject(GUI_TIP, "tip", sizeof(gui_object));
  o->display = dpy;
  // The window is made by Xlib directly, not by create_window, so the table does not know it and
  // the lookup has to go through the objects.
  o->window = XCreateSimpleWindow(dpy, root->window, 0, 0, 5, 5, 0, 0, 0);
  EXPECT_EQ(dest_id2(o->window), o);
  XEvent ev{};
  ev.xany.window = o->window;
  EXPECT_EQ(dest_id(&ev), o);
  EXPECT_EQ(dest_id2(o->window + 12345), nullptr);
  // Objects without a window hold 0 in that field, so 0 must not be matched with any of them.
  EXPECT_EQ(dest_id2(0), nullptr);
}

TEST_F(Windows, AWindowOutsideItsParentIsLogged) {
  gui_object *screen = made(GUI_SCREEN, "screen", root, 0, 0, 100, 50);
  // At (99, 49) one pixel of the label still lies within the 100 x 50 screen, which is enough to
  // keep the log quiet. The next label starts at x 100, the first column outside.
  made(GUI_LABEL, "inside", screen, 99, 49, 10, 10);
  EXPECT_EQ(logged().find("Object inside is not visible"), std::string::npos);
  made(GUI_LABEL, "outside", screen, 100, 0, 10, 10);
  EXPECT_NE(logged().find("Object outside is not visible check for coordinates or parents (screen) 100 0 10 10"),
            std::string::npos)
      << logged();
  // With this switch at 0 even a label starting at y 50, the first row outside, is not logged.
  warn_for_geom = 0;
  made(GUI_LABEL, "below", screen, 0, 50, 10, 10);
  EXPECT_EQ(logged().find("Object below"), std::string::npos);
}

TEST_F(Windows, BellAndClose) {
  gui_object *o = made(GUI_LABEL, "label", root, 0, 0, 10, 10);
  bell(o);
  EXPECT_NE(logged().find("Ringing the Bell (label)"), std::string::npos);
  close_appl();
  // Closing the application also clears the display of the root object, which marks the connection
  // as gone.
  EXPECT_EQ(root->display, nullptr);
  dpy = nullptr;  // closed by the toolkit
  bell(o);        // the display is gone: nothing
}

TEST_F(Windows, ParentRelativeBackgroundShowsTheParent) {
  gui_object *screen = made(GUI_SCREEN, "screen", root, 0, 0, 40, 40);
  // A new background is not painted on its own, but the screen is not mapped yet, so its first
  // painting uses this colour.
  XSetWindowBackground(dpy, screen->window, 0x3366CC);
  gui_object *child = made(GUI_LABEL, "child", screen, 10, 10, 10, 10);
  // The child is mapped first but becomes viewable only with its parent, so both appear at the
  // following call.
  i_show(child);
  i_show(screen);
  XSync(dpy, False);
  EXPECT_EQ(xtest::pixel_at(input, child->window, 5, 5), 0x3366CCu);
}

TEST_F(Windows, OverrideRedirect) {
  gui_object *o = made(GUI_TIP, "tip", root, 0, 0, 10, 10);
  override_redirect_window(o, 1);
  // The value is read back from the server, so this checks the window itself and not a field of
  // the object.
  EXPECT_TRUE(attributes(o).override_redirect);
  override_redirect_window(o, 0);
  EXPECT_FALSE(attributes(o).override_redirect);
}

TEST_F(Windows, MaskGraphicContextsAreMadeOnce) {
  // A graphic context fits only drawables of the depth it was made for, so the mask contexts need
  // a bitmap of depth 1.
  Pixmap bits = XCreatePixmap(dpy, root->window, 8, 8, 1);
  GC g0 = get_maskgc0(dpy, bits);
  GC g1 = get_maskgc1(dpy, bits);
  ASSERT_TRUE(g0 && g1);
  EXPECT_NE(g0, g1);
  // A second request must return the same context; a new one each time would pile up in the
  // server.
  EXPECT_EQ(get_maskgc0(dpy, bits), g0);
  EXPECT_EQ(get_maskgc1(dpy, bits), g1);
  XGCValues v;
  XGetGCValues(dpy, g1, GCFunction | GCLineWidth, &v);
  // This function writes the inverse of each source bit: a 1 in the source clears the bit in the
  // mask and a 0 sets it.
  EXPECT_EQ(v.function, GXcopyInverted);
  EXPECT_EQ(v.line_width, 1);
  GC own = creategc(dpy, root->window, 0x112233, -1, nullptr);
  XGetGCValues(dpy, own, GCForeground | GCBackground, &v);
  EXPECT_EQ(v.foreground, 0x112233u);
  EXPECT_EQ(v.background, 1u);  // the X default, as -1 leaves it
  // The context from creategc belongs to the caller and is freed here. The two mask contexts are
  // kept by the toolkit for later calls, so the test leaves them alone.
  XFreeGC(dpy, own);
  XFreePixmap(dpy, bits);
}
}  // namespace
