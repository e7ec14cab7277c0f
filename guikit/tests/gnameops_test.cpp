// The name operations under Xvfb as one table over an unknown name, a label, a
// zone, a button, a menu item, a screen not yet opened and a zone of that screen:
// their results, what they change and what they report; then greying, showing and
// button states by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gmenu.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guikit/tests/gui_widgets.h"

namespace {
class NameOpsTest : public guitest::Widgets {
 protected:
  gui_object *form = nullptr, *lbl = nullptr, *zn = nullptr, *btn = nullptr, *itm = nullptr, *later = nullptr,
             *later_zone = nullptr;

  void SetUp() override {
    Widgets::SetUp();
    add_section("ZONE");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
    ASSERT_EQ(init_zone(), -1);
    form = screen("form", nullptr, 0, 0, 300, 120);
    ASSERT_EQ(open_screen("form", "rootwindow", 1), -1);
    lbl = declare_label("lbl", form, 10, 10, 100, 20, -1);
    ASSERT_NE(lbl, nullptr);
    i_change_labelcont(lbl, "Name");
    zn = child(declare_zone("zn", nullptr, 10, 40, 100, 20, -1), form);
    as_zone(zn)->flags = ZONE_RENS;
    ASSERT_EQ(create_zone(zn, form), -1);
    btn = child(declare_button("btn", nullptr, 10, 70, 60, 20, -1), form);
    as_button(btn)->kind = BUTTON_CHECK;
    as_button(btn)->attribute = -1;
    i_set_buttonlabel(btn, "Go");
    ASSERT_EQ(create_button(btn, form), -1);
    for (gui_object *o : {lbl, zn, btn}) i_show(o);
    itm = alloc_object(GUI_ITEM, "itm", sizeof(gui_item));
    ASSERT_NE(itm, nullptr);
    later = screen("later", nullptr, 0, 0, 200, 80);
    later_zone = child(declare_zone("later_zone", nullptr, 10, 10, 100, 20, -1), later);
    XSync(dpy, False);
    testhooks::clear();
  }
  gui_object *child(gui_object *o, gui_object *screen) {
    EXPECT_NE(o, nullptr);
    if (o) add_child_to_screen(screen, o, -1);
    return o;
  }
  static std::vector<std::string> reports() {
    std::vector<std::string> out = testhooks::texts();
    testhooks::clear();
    return out;
  }
};

const std::vector<std::string> NONE;
const std::vector<std::string> UNKNOWN{"Object 'ghost' is unknown"};

// Every operation over every kind of name: the result, and what it reported.
TEST_F(NameOpsTest, EveryOperationOverEveryKindOfName) {
  struct Case {
    const char *name;
    int created, shown, state, setcont;
    const char *label;        // get_label
    const char *cont_after;   // get_zonecont after set_zonecont("New")
    std::vector<std::string> label_report;
  };
  const Case cases[] = {
      {"ghost", 0, 0, -1, -2, nullptr, nullptr, UNKNOWN},
      {"lbl", -1, 4, -1, -1, nullptr, "New", {"A zone doesn't have a label"}},
      {"zn", -1, 4, -1, -1, nullptr, "New", {"A zone doesn't have a label"}},
      {"btn", -1, 4, 2, -1, "Go", nullptr, NONE},
      {"itm", -1, 0, -1, -1, nullptr, nullptr, NONE},
      {"later", 0, 0, -1, -1, nullptr, nullptr, NONE},
      {"later_zone", 0, 0, -1, -1, nullptr, "New", NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool known = c.name != std::string("ghost");
    EXPECT_EQ(is_created(c.name), c.created);
    EXPECT_EQ(reports(), NONE) << "is_created looks up silently";
    EXPECT_EQ(is_shown(c.name), c.shown);
    EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
    EXPECT_EQ(get_state(c.name), c.state);
    EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
    const char *label = get_label(c.name);
    EXPECT_STREQ(label, c.label);
    EXPECT_EQ(reports(), c.label_report);
    EXPECT_EQ(set_zonecont(c.name, "New"), c.setcont);
    EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
    EXPECT_STREQ(get_zonecont(c.name), c.cont_after);
    EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
    // The operations whose result only tells an unknown name.
    for (auto op : {show, hide, insensitive, sensitive}) {
      EXPECT_EQ(op(c.name) != 0, known);
      EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
    }
    EXPECT_EQ(set_state(c.name, 1) != 0, known);
    EXPECT_EQ(reports(), known ? NONE : UNKNOWN);
  }
  EXPECT_EQ(getname(zn), std::string("zn"));
  EXPECT_EQ(guimainloop("ghost"), 0);
  EXPECT_EQ(reports(), UNKNOWN);
}

// A label's text, a zone's and a zone of a screen never opened are set by name;
// a button keeps its label; set_label changes a button's and refuses zones and labels.
TEST_F(NameOpsTest, TextsAndLabelsByName) {
  EXPECT_EQ(set_zonecont("later_zone", "abc"), -1);
  EXPECT_STREQ(get_zonecont("later_zone"), "abc") << "no window yet";
  EXPECT_EQ(later_zone->display, nullptr);
  EXPECT_EQ(set_zonecont("btn", "xyz"), -1);
  EXPECT_STREQ(i_get_buttonlabel(btn), "Go") << "a button is not a zone";

  struct Case {
    const char *name;
    std::vector<std::string> reported;
  };
  const Case cases[] = {
      {"btn", NONE},
      {"zn", {"Can't change zone label"}},
      {"lbl", {"Can't change zone label"}},
      {"later_zone", NONE},
      {"itm", NONE},
      {"ghost", UNKNOWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_label(c.name, c.name);
    EXPECT_EQ(reports(), c.reported);
    EXPECT_STREQ(get_label("btn"), "btn") << "only the button takes a label";
    EXPECT_STREQ(get_zonecont("zn"), nullptr) << "a zone's text is not its label";
    EXPECT_STREQ(get_zonecont("lbl"), "Name") << "nor a label's";
  }
  set_label("zn", "x");
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].key, "CANT_CHANGE_LABEL");
  testhooks::clear();
  get_label("lbl");
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].key, "CANT_CHANGE_LABEL");
}

// 2 turns a button off, 1 or any other value on.
TEST_F(NameOpsTest, ButtonStatesByName) {
  for (int state : {1, 2, 7, 2, 0, 2, -1})
    EXPECT_EQ((set_state("btn", state), get_state("btn")), state == 2 ? 2 : 1) << state;
  EXPECT_EQ(set_state("lbl", 1), -1);
  EXPECT_EQ(get_state("lbl"), -1);
}

// insensitive greys a menu item although it has no window, stops a zone's editing
// and a button's sensitivity; sensitive undoes each. A screen never opened is left
// alone.
TEST_F(NameOpsTest, SensitivityByName) {
  ASSERT_EQ(insensitive("itm"), -1);
  EXPECT_TRUE(as_item(itm)->flags & ITEM_INACTIVE);
  ASSERT_EQ(insensitive("zn"), -1);
  EXPECT_FALSE(as_zone(zn)->flags & ZONE_RENS);
  ASSERT_EQ(insensitive("btn"), -1);
  EXPECT_EQ(is_sensitive(btn), 0);
  ASSERT_NE(insensitive("later"), 0);
  EXPECT_TRUE(later->flags & OBJ_SENSITIVE) << "no window: nothing";

  ASSERT_EQ(sensitive("itm"), -1);
  EXPECT_FALSE(as_item(itm)->flags & ITEM_INACTIVE);
  ASSERT_EQ(sensitive("zn"), -1);
  EXPECT_TRUE(as_zone(zn)->flags & ZONE_RENS);
  ASSERT_EQ(sensitive("btn"), -1);
  EXPECT_EQ(is_sensitive(btn), -1);
}

// show and hide change only what is not so already; objects without window stay
// hidden.
TEST_F(NameOpsTest, ShowAndHideByName) {
  ASSERT_EQ(hide("zn"), -1);
  EXPECT_EQ(is_shown("zn"), 0);
  EXPECT_EQ(is_visible(zn), 0);
  ASSERT_EQ(hide("zn"), -1);
  EXPECT_EQ(is_shown("zn"), 0);
  ASSERT_EQ(show("zn"), -1);
  EXPECT_EQ(is_shown("zn"), 4);
  ASSERT_EQ(show("zn"), -1);
  EXPECT_EQ(is_shown("zn"), 4);
  XWindowAttributes wa;
  XGetWindowAttributes(dpy, zn->window, &wa);
  EXPECT_EQ(wa.map_state, IsViewable);
  ASSERT_EQ(show("later"), -1);
  ASSERT_EQ(show("later_zone"), -1);
  EXPECT_EQ(is_shown("later"), 0);
  EXPECT_EQ(is_shown("later_zone"), 0);
  EXPECT_EQ(is_created("later"), 0);
}
}  // namespace
