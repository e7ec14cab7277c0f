// Drop-down zones under Xvfb, with a recording stand-in for the data widgets'
// pop-up list: the part's setup from PARAM and the list properties, where and how
// high the list opens (below, above, shrunk above), the button closing an open
// list, the messages from the list, a read-only zone with SHOW_CHOICE, free and
// exact lists at the validation (typing and a paste from another client), the
// sorting of xzinlist_set_firstval and the button's drawing.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "guikit/gfocus.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gxzinlist.h"
#include "guikit/widget_hooks.h"
#include "guikit/tests/gui_compound.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::Call;

// What the zone asked of the pop-up list.
struct Opened {
  // The recording callback fills this record by position, so the members must keep the order of
  // its braces, which differs from the order of the callback's parameters. Two swapped ints would
  // still compile and would only show as wrong values in the checks.
  std::string name, notified, prop;
  gui_object *shell;
  int border, item, scroll, x, y, width, height, above, thickness, mode;
  plist *list;
  std::string start_item;
};
// The record outlives each test because it is a function's static, so the callback can reach it
// without capturing the fixture. SetUp empties it for that reason.
std::vector<Opened> &opened_lists() {
  static std::vector<Opened> v;
  return v;
}

class XzinlistTest : public guitest::Compound {
 protected:
  void SetUp() override {
    Compound::SetUp();
    opened_lists().clear();
    pfn_start_sellist = [](const char *name, gui_object *shell, gui_object *notified, int border, int item,
                           int scroll, int x, int y, int w, int h, int above, plist *list, const char *prop,
                           int thickness, int mode) {
      // STARTITEM is read at the moment of opening and copied into the record, so a later change
      // to the list does not alter what a test sees.
      char **start = xlgetprop(list, "STARTITEM");
      opened_lists().push_back({name, notified->name, prop, shell, border, item, scroll, x, y, w, h, above,
                                thickness, mode, list, start ? *start : "<none>"});
      // A window of that name stands for the list, so that hiding it can be seen.
      gui_object *popup = name_to_object(name, 0);
      // A second opening under the same name finds the window already there and only shows it. The
      // window then keeps the geometry of the first opening, so positions are to be checked in the
      // record and not on the window.
      if (!popup) {
        popup = alloc_xobject(GUI_SELLISTMAIN, name, sizeof(gui_object));
        create_window(popup, shell, x, y, w, h, -1, 0, nullptr);
      }
      i_show(popup);
      return -1;
    };
    make_main(300, 200);
    s = main_screen;
  }
  void TearDown() override {
    // The hook is global: it is taken back before the fixture is torn down, so that nothing later
    // calls into this recorder.
    pfn_start_sellist = nullptr;
    Compound::TearDown();
  }
  // Each zone starts at x 10 and is 20 high. Tests that use the pointer on two zones give them
  // tops such as 10 and 40, so that the windows do not overlap.
  gui_object *dropdown(const char *name, const char *param, int y = 10, int w = 120) {
    return shown(declare_xzinlist(name, s, 10, y, w, 20, -1, param));
  }
  static gui_object *part(gui_object *z) { return as_zone(z)->part; }
  static gui_xzinlist *xz(gui_object *z) { return as_xzinlist(part(z)); }
  // The zone's top-left corner in its shell.
  int zone_y(gui_object *z) {
    // The list is placed in the shell's coordinates while a zone is declared in its screen's, so
    // the expected positions start from this translated value and not from the declared y.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, z->window, main_shell->window, 0, 0, &x, &y, &child);
    return y;
  }
  static int attr(const char *name) { return get_attr_num("ZONE", name); }
  // The element of the list with that NAME, as a posted element message carries it.
  static intptr_t element(plist *list, const char *name) {
    return reinterpret_cast<intptr_t>(pelem_to_str(xlefind(list, name, "NAME"), "NAME", list));
  }
  // Gives the codes in the order they were heard since the start of the test. Comparing the whole
  // vector also catches a message too many or in the wrong order.
  std::vector<int> modified(gui_object *z) {
    std::vector<int> out;
    for (const Call &c : heard(z, GM_XZINLIST_MODIFIED)) out.push_back(c.wparam);
    return out;
  }
};

TEST_F(XzinlistTest, SetupFromParamAndListProperties) {
  plist *cols = words("cols", {"red", "green"}, true);
  xlmodprop(cols, "NOT_EXACT", "");
  xlmodprop(cols, "BORDER_ATTR", "5");
  // Must be read as 5: the sign is accepted and reading stops at the first letter, which gives the
  // same entry as the plain "5" of BORDER_ATTR.
  xlmodprop(cols, "ATTR_ON", "+5abc");
  gui_object *full = dropdown("full", "cols:NAME:CODE");
  gui_xzinlist *x = xz(full);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::string(part(full)->name), "full_button");
  EXPECT_EQ(x->list, cols);
  EXPECT_STREQ(x->shown, "NAME");
  EXPECT_STREQ(x->stored, "CODE");
  // The name holds nothing of the zone's own name, so the zones of this screen share one pop-up.
  EXPECT_STREQ(x->popup_name, "main_zinlist_sellist");
  EXPECT_EQ(x->border_attr, attr("OTHER"));
  EXPECT_EQ(x->item_attr, attr("OTHER"));
  // ATTR_ON is the items' alone: the scroll bar keeps XZ_SCROLL.
  EXPECT_EQ(x->scroll_attr, attr("XZ_SCROLL"));
  // NOT_EXACT on the list is what lets the user type here. The zone "named" below, whose list
  // lacks it, has ZONE_NOTYPING set and counts as exact.
  EXPECT_FALSE(as_zone(full)->flags & ZONE_NOTYPING);
  EXPECT_EQ(xzinlist_exact(full), 0);
  EXPECT_EQ(part(full)->class_proc, xzinlist_proc);
  // The button is 17 wide and sits at the right end of the zone: 120 - 17 = 103.
  EXPECT_EQ(part(full)->x, 103);
  EXPECT_EQ(get_pointer(part(full)), ZONE_PART_POINTER);
  // The program sets and reads the stored property, CODE, while the zone's text is the shown one,
  // NAME.
  i_change_zonecont(full, "green_code");
  EXPECT_EQ(text_of(full), "green");
  EXPECT_STREQ(i_get_zonecont(full), "green_code");

  words("plain", {"a"});
  // The run-time files' empty list of a zone without PARAM.
  words("gui_null_list", {});
  // Cleared here so that the count below covers just the three declarations that follow: the
  // missing property and the empty PARAM report, the null PARAM does not.
  testhooks::clear();
  gui_object *named = dropdown("named", "plain", 40);
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(xz(named)->shown, "NAME");
  EXPECT_EQ(xz(named)->stored, nullptr);
  EXPECT_EQ(xz(named)->border_attr, attr("XZ_BORDER"));
  EXPECT_EQ(xz(named)->item_attr, attr("XZ_ITEM"));
  EXPECT_TRUE(as_zone(named)->flags & ZONE_NOTYPING);
  EXPECT_EQ(xzinlist_exact(named), -1);
  gui_object *nothing = dropdown("nothing", nullptr, 70);
  ASSERT_NE(nothing, nullptr);
  EXPECT_STREQ(as_zone(nothing)->param, "gui_null_list:NAME");
  EXPECT_STREQ(xz(nothing)->shown, "NAME");
  // An empty PARAM is not treated like a null one: null falls back to gui_null_list, while ""
  // makes the declaration fail.
  EXPECT_EQ(declare_xzinlist("empty", s, 10, 100, 120, 20, -1, ""), nullptr);
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[0].key, "NO_PROPERTY");
  EXPECT_EQ(testhooks::reports()[0].text, "Pas de propriete pour le xzinlist `named'");
  EXPECT_EQ(testhooks::reports()[1].key, "NO_LIST");
  EXPECT_EQ(testhooks::reports()[1].text, "Pas de liste pour le xzinlist `empty'");
}

TEST_F(XzinlistTest, WhereTheListOpens) {
  // The names are all stored before the first c_str() is handed out. A vector that grows moves its
  // strings, which could leave a pointer given earlier dangling.
  std::vector<std::string> kept;
  for (int i = 0; i < 20; ++i) kept.push_back("e" + std::to_string(i));
  plist *list = create_list("many");
  plist_elem *last = nullptr;
  for (const std::string &n : kept) xmodaddprop(last = xpielem(last, list), "NAME", n.c_str());
  xlmodprop(list, "HEIGHT", "0");
  struct Case {
    int zone_top;
    const char *height;
    bool above;
    int rows_height;  // -1: shrunk to the space above less 5
  } cases[] = {{10, "0", false, 100}, {150, "", true, 100}, {150, "9", true, -1}, {20, "x", false, 100}};
  // A zone at 150 ends at 170 on a screen 200 high, so a list of 100 must go above it. The heights
  // "0", "" and "x" lead to the same 100, and the large "9" is cut to the space above.
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.zone_top);
    const std::string name = "z" + std::to_string(n++);
    gui_object *z = dropdown(name.c_str(), "many:NAME", c.zone_top);
    // Changed after the zone is declared, which shows that HEIGHT is read at the opening: the
    // third zone is declared under "" and still opens with the height for "9".
    xlmodprop(list, "HEIGHT", c.height);
    i_change_zonecont(z, c.zone_top == 10 ? "e3" : "");
    opened_lists().clear();
    // Called directly instead of through a click, so it does not matter that the second and third
    // zones cover each other at 150.
    xz_activate(part(z));
    ASSERT_EQ(opened_lists().size(), 1u);
    const Opened &o = opened_lists()[0];
    const int zy = zone_y(z);
    const int h = c.rows_height > 0 ? c.rows_height : zy - 5;
    EXPECT_EQ(o.height, h);
    EXPECT_EQ(o.above, c.above ? -1 : 0);
    // Above, this comes to zy - h, so the list's bottom edge meets the zone's top. With zy at 150,
    // a height of 100 gives y 50, and the shrunk height of 145 gives y 5.
    EXPECT_EQ(o.y, c.above ? zy + 20 - (h + 20) : zy + 20);
    EXPECT_EQ(o.width, 118);
    EXPECT_EQ(o.thickness, 17);
    EXPECT_EQ(o.mode, 4);
    EXPECT_EQ(o.name, "main_zinlist_sellist");
    EXPECT_EQ(o.notified, name);
    EXPECT_EQ(o.shell, main_shell);
    EXPECT_EQ(o.prop, "NAME");
    EXPECT_EQ(o.list, list);
    EXPECT_EQ(o.border, attr("XZ_BORDER"));
    EXPECT_EQ(o.item, attr("XZ_ITEM"));
    EXPECT_EQ(o.scroll, attr("XZ_SCROLL"));
    EXPECT_EQ(o.start_item, c.zone_top == 10 ? "e3" : "<none>");
    EXPECT_TRUE(xz(z)->flags & XZ_OPEN);
    i_close_xzinlist(z);
    EXPECT_FALSE(xz(z)->flags & XZ_OPEN);
  }
}

TEST_F(XzinlistTest, TheButtonOpensAndClosesTheList) {
  words("cols", {"red", "green", "blue"});
  gui_object *z = dropdown("z", "cols:NAME");
  xtest::move_into(input, part(z)->window, 5, 5);
  xtest::click(input, 1);
  // Waits for the release as well as for the opening: the second click must not start while the
  // button still counts as pressed.
  ASSERT_TRUE(run_until([&] { return !opened_lists().empty() && !(xz(z)->flags & XZ_PRESSED); }));
  EXPECT_TRUE(xz(z)->flags & XZ_OPEN);
  gui_object *popup = name_to_object("main_zinlist_sellist", 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->flags & OBJ_SHOWN);
  // The zone keeps its focused look while the list is open.
  EXPECT_EQ(zone_has_focus(z), -1);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return !modified(z).empty(); }));
  // Closing by the button is reported as XZ_CLOSED alone, with no choice made.
  EXPECT_EQ(modified(z), std::vector<int>{XZ_CLOSED});
  EXPECT_FALSE(xz(z)->flags & XZ_OPEN);
  EXPECT_FALSE(popup->flags & OBJ_SHOWN);
  EXPECT_EQ(getfocus(), z);
  // Still one opening: the click that closed the list did not open it again.
  EXPECT_EQ(opened_lists().size(), 1u);
  // The Down key of the zone opens it too, on its release.
  xtest::move_into(input, z->window, 5, 5);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(settle());
  EXPECT_EQ(opened_lists().size(), 2u);
}

TEST_F(XzinlistTest, MessagesFromTheList) {
  plist *cols = words("cols", {"red", "green", "blue"});
  gui_object *z = dropdown("z", "cols:NAME");
  // The zone itself is given as the sender, so these messages take effect here without coming from
  // the pop-up.
  gui_object *popup_src = z;
  xz_activate(part(z));
  post_msg(GM_XZINLIST_FOCUS_IN, popup_src, z, 0, 0);
  post_msg(GM_SELLIST_MOTION, popup_src, z, 0, element(cols, "green"));
  deliver();
  EXPECT_EQ(text_of(z), "green");
  // Moving in the list already writes the element into the zone and is reported as XZ_MOVED; the
  // choice below comes as a separate message.
  EXPECT_EQ(modified(z), std::vector<int>{XZ_MOVED});
  post_msg(GM_SELLIST_DONE, popup_src, z, 0, element(cols, "blue"));
  deliver();
  EXPECT_EQ(text_of(z), "blue");
  EXPECT_EQ(modified(z), (std::vector<int>{XZ_MOVED, XZ_CHOSEN}));
  EXPECT_FALSE(xz(z)->flags & XZ_OPEN);
  EXPECT_FALSE(name_to_object("main_zinlist_sellist", 0)->flags & OBJ_SHOWN);
  EXPECT_EQ(getfocus(), z);
  // The list losing the focus closes it.
  xz_activate(part(z));
  post_msg(GM_XZINLIST_FOCUS_IN, popup_src, z, 0, 0);
  deliver();
  // Checked between the two messages, so that the closing can only be put down to the loss of the
  // focus.
  EXPECT_TRUE(xz(z)->flags & XZ_OPEN);
  post_msg(GM_XZINLIST_FOCUS_OUT, popup_src, z, 0, 0);
  deliver();
  EXPECT_FALSE(xz(z)->flags & XZ_OPEN);
  EXPECT_FALSE(name_to_object("main_zinlist_sellist", 0)->flags & OBJ_SHOWN);
}

TEST_F(XzinlistTest, AReadOnlyZoneWithShowChoiceOpensButKeepsItsText) {
  plist *cols = words("cols", {"red", "green"});
  // SHOW_CHOICE belongs to the list and not to the zone, so the zone meant to stay shut needs a
  // list of its own.
  words("hidden", {"red", "green"});
  gui_object *z = dropdown("z", "cols:NAME");
  gui_object *closed = dropdown("closed", "hidden:NAME", 40);
  xlmodprop(cols, "SHOW_CHOICE", "");
  i_change_zonecont(z, "red");
  i_zone_notrens(z);
  i_zone_notrens(closed);
  EXPECT_EQ(xzbutton_is_sensitive(part(z)), -1);
  EXPECT_EQ(xzbutton_is_sensitive(part(closed)), 0);
  xz_activate(part(closed));
  EXPECT_TRUE(opened_lists().empty());
  xz_activate(part(z));
  ASSERT_EQ(opened_lists().size(), 1u);
  post_msg(GM_SELLIST_MOTION, z, z, 0, element(cols, "green"));
  post_msg(GM_SELLIST_DONE, z, z, 0, element(cols, "green"));
  deliver();
  EXPECT_EQ(text_of(z), "red");
  EXPECT_TRUE(modified(z).empty());
}

TEST_F(XzinlistTest, FreeAndExactListsAtTheValidation) {
  plist *free_list = words("free", {"red", "green"});
  xlmodprop(free_list, "NOT_EXACT", "");
  words("exact", {"red", "green"});
  gui_object *f = dropdown("f", "free:NAME");
  gui_object *e = dropdown("e", "exact:NAME", 40);
  for (gui_object *z : {f, e}) {
    xtest::move_into(input, z->window, 5, 5);
    setfocus(z, 1);
    for (char c : std::string("abc")) xtest::tap(input, static_cast<KeySym>(c));
    ASSERT_TRUE(settle());
  }
  EXPECT_EQ(text_of(f), "abc");
  EXPECT_EQ(zone_is_valid(f), -1);
  EXPECT_EQ(text_of(e), "") << "typing is refused";
  // A paste from another client still reaches the zone: the validation takes it back.
  i_change_zonecont(e, "red");
  // The choice makes the text "green", yet the refusal below brings back "red": what is restored
  // here is the text set by the program, not the later choice.
  post_msg(GM_SELLIST_DONE, e, e, 0, element(get_list_struct("exact", 0), "green"));
  deliver();
  Window other = XCreateSimpleWindow(input, DefaultRootWindow(input), 0, 0, 10, 10, 0, 0, 0);
  XSetSelectionOwner(input, XA_PRIMARY, other, CurrentTime);
  XSync(input, False);
  xtest::move_into(input, e->window, 5, 10);
  xtest::click(input, 2);
  ASSERT_TRUE(answer_paste(other, XA_STRING, "zz"));
  ASSERT_TRUE(run_until([&] { return text_of(e).find("zz") != std::string::npos; }));
  testhooks::clear();
  EXPECT_EQ(zone_is_valid(e), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].key, "XZINLIST_ERR");
  EXPECT_EQ(testhooks::reports()[0].text, "You must select a value in the list");
  EXPECT_EQ(text_of(e), "red");
  // The restored text is in the list, so a second validation passes. A refusal therefore does not
  // leave the zone stuck.
  EXPECT_EQ(zone_is_valid(e), -1);
  XDestroyWindow(input, other);
}

TEST_F(XzinlistTest, FirstValueSortsUnlessNosort) {
  struct Case {
    const char *props;
    // Without a property the order is by character code, where B (66) comes before a (97) and c
    // (99). IGNORE_CASE puts a first, and NOSORT keeps the order in which the words were added.
    const char *first, *order;
  } cases[] = {{"", "B", "B a c"}, {"IGNORE_CASE", "a", "a B c"}, {"NOSORT", "c", "c a B"}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.props);
    const std::string list_name = "l" + std::to_string(n), zone_name = "z" + std::to_string(n);
    plist *list = words(list_name.c_str(), {"c", "a", "B"});
    if (*c.props) xlmodprop(list, c.props, "");
    // The increment comes last because both names above use the same n. The zones land at 10, 40
    // and 70.
    gui_object *z = dropdown(zone_name.c_str(), (list_name + ":NAME").c_str(), 10 + 30 * n++);
    xzinlist_set_firstval(zone_name.c_str());
    EXPECT_EQ(text_of(z), c.first);
    std::string order;
    // Walks the list itself: the sorting relinks or rewrites the shared list, so other zones on it
    // would see the new order too.
    for (plist_elem *e = list->elems; e; e = e->next)
      order += std::string(order.empty() ? "" : " ") + *xgetprop(e, "NAME");
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(XzinlistTest, NameOperations) {
  plist *a = words("a", {"one"});
  words("b", {"two"});
  gui_object *z = dropdown("z", "a:NAME");
  // A choice that fails returns null and leaves the zone on its present list, as does a null list
  // given to xzinlist_set_list.
  EXPECT_EQ(xzinlist_choice("z", ""), nullptr);
  EXPECT_EQ(xzinlist_choice("z", "unknown"), nullptr);
  EXPECT_EQ(xz(z)->list, a);
  EXPECT_EQ(xzinlist_choice("z", "b"), get_list_struct("b", 0));
  EXPECT_EQ(xz(z)->list, get_list_struct("b", 0));
  xzinlist_set_list("z", nullptr);
  EXPECT_EQ(xz(z)->list, get_list_struct("b", 0));
  xzinlist_set_list("z", a);
  EXPECT_EQ(xz(z)->list, a);
  // Other zones and objects are left alone.
  gui_object *plain = declare_zone("plain", s, 10, 60, 100, 20, -1);
  EXPECT_EQ(xzinlist_choice("plain", "b"), nullptr);
  EXPECT_EQ(xzinlist_choice("main", "b"), nullptr);
  // A zone without a list gives 0, the same answer as a drop-down with NOT_EXACT, so 0 alone does
  // not tell the two apart.
  EXPECT_EQ(xzinlist_exact(plain), 0);
  EXPECT_EQ(i_xzinlist_exact(nullptr), 0);
  EXPECT_EQ(close_xzinlist("plain"), 0);
  EXPECT_EQ(close_xzinlist("z"), 0) << "not open";
}

// The button: a raised box with the arrow and its stem; pressed, sunken and moved
// by a pixel.
TEST_F(XzinlistTest, TheButtonLooks) {
  words("cols", {"red"});
  gui_object *z = dropdown("z", "cols:NAME");
  gui_object *pressed = dropdown("pressed", "cols:NAME", 40);
  // Set by hand to get the pressed drawing without holding a mouse button, which would also open
  // the list.
  xz(pressed)->flags |= XZ_PRESSED;
  redraw(part(z), -1, -1, -1, -1);
  redraw(part(pressed), -1, -1, -1, -1);
  deliver();
  EXPECT_TRUE(xtest::window_matches(input, part(z)->window, ref("xzinlist_button.ppm")));
  EXPECT_TRUE(xtest::window_matches(input, part(pressed)->window, ref("xzinlist_button_pressed.ppm")));
}

TEST_F(XzinlistTest, TheButtonShowsItsArrowOnlyWhenItCanOpen) {
  plist *cols = words("cols", {"red"});
  gui_object *on = dropdown("on", "cols:NAME");
  gui_object *off = dropdown("off", "cols:NAME", 40);
  i_zone_notrens(off);
  const auto black_inside = [&](gui_object *z) {
    redraw(part(z), -1, -1, -1, -1);
    deliver();
    xtest::Image img = xtest::grab(input, part(z)->window);
    int n = 0;
    // Three pixels are left out on each side so that the button's frame does not count as part of
    // the arrow.
    for (int y = 3; y < img.height - 3; ++y)
      for (int x = 3; x < img.width - 3; ++x) n += img.at(x, y) == guitest::BLACK;
    return n;
  };
  EXPECT_GT(black_inside(on), 4);
  EXPECT_EQ(black_inside(off), 0);
  // Set after both zones are declared: the next redraw of the read-only zone's button must already
  // follow it.
  xlmodprop(cols, "SHOW_CHOICE", "");
  EXPECT_GT(black_inside(off), 4);
}
}  // namespace
