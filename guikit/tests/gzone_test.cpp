// Zones under Xvfb, driven by XTest: editing as one table of key sequences and the
// texts they leave, Return on its release, the arrows of ALFA zones, the road of a
// typed value through the screen procedure down to GM_GETZONES_DONE, a refusing
// GM_ZONE_VERIFY handler, sensitivity, the selection with a second client (offered,
// pasted, never offered by a hidden zone), the one blinking cursor, the drawing
// (scrolling, "*" per character, the focus ring) and the content operations.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gselect.h"
#include "guikit/gzone.h"
#include "guikit/tests/gui_widgets.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::BLACK;
using guitest::Call;
using guitest::calls;
using guitest::WHITE;

// A key with the modifiers held around it.
struct Key {
  KeySym sym;
  KeySym held = 0;  // XK_Shift_L, XK_Control_L, XK_Alt_L or 0
};
using Keys = std::vector<Key>;
Keys text_keys(const char *text) {
  Keys out;
  for (const char *c = text; *c; ++c) out.push_back({*c == '-' ? XK_minus : static_cast<KeySym>(*c)});
  return out;
}
Keys operator+(Keys a, const Keys &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ZoneTest : public guitest::Widgets {
 protected:
  gui_object *screen_obj = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    add_section("ZONE");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "CURSOR", "red", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
              0);
    ASSERT_EQ(init_zone(), -1);
    cursor_timeout = 500;
    zone_select = {nullptr, -1, -1};
    testhooks::clear();
  }
  void TearDown() override {
    for (gui_object *o = object_stack; o; o = o->next)
      if (gui_zone *z = as_zone(o); z && z->cursor) cursor_remove_timer(z->cursor);
    Widgets::TearDown();
  }
  gui_object *opened(const char *name, int w = 300, int h = 120) {
    gui_object *s = screen(name, nullptr, 0, 0, w, h);
    EXPECT_EQ(open_screen(name, "rootwindow", 1), -1);
    screen_obj = s;
    return s;
  }
  void type(const Keys &keys) {
    for (const Key &k : keys) {
      if (k.held) xtest::key(input, k.held, true);
      xtest::tap(input, k.sym);
      if (k.held) xtest::key(input, k.held, false);
    }
  }
  // Everything typed before is handled: F6, which no zone edits, is waited for.
  bool settle() {
    xtest::tap(input, XK_F6);
    const bool ok = run_until([&] { return saw_key(XK_F6, KeyRelease); });
    events.clear();
    return ok;
  }
  // Types into the zone with the focus and the pointer in it.
  bool type_into(gui_object *z, const Keys &keys) {
    xtest::move_into(input, z->window, 2, 2);
    setfocus(z, 1);
    type(keys);
    return settle();
  }
  static std::string text_of(gui_object *z) {
    const char *t = as_zone(z)->text;
    return t ? t : "<none>";
  }
  bool heard(const std::string &who, int number) {
    for (const Call &c : calls())
      if (c.who == who && c.number == number) return true;
    return false;
  }
};

TEST_F(ZoneTest, EditingAsKeySequences) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 200);
  const Keys ctrl_y{{'y', XK_Control_L}}, ctrl_g{{'g', XK_Control_L}}, ctrl_a{{'a', XK_Control_L}},
      ctrl_z{{'z', XK_Control_L}};
  const std::string long_text(510, 'x');
  struct Case {
    const char *what;
    uint32_t flags;
    const char *before;  // set by program first, or null
    Keys keys;
    std::string after;
  };
  const Case cases[] = {
      {"NUM: a leading minus into no text", ZONE_NUM, nullptr, text_keys("-12"), "-12"},
      {"NUM: a minus inside", ZONE_NUM, nullptr, text_keys("1-2"), "12"},
      {"NUM: after Ctrl-Y the text is empty, not absent", ZONE_NUM, nullptr, text_keys("1") + ctrl_y + text_keys("-5"),
       "5"},
      {"NUM: BackSpace down to nothing", ZONE_NUM, nullptr, text_keys("1") + Keys{{XK_BackSpace}} + text_keys("-5"),
       "-5"},
      {"POSNUM: never a minus", ZONE_POSNUM, nullptr, text_keys("-3-"), "3"},
      {"NUM: letters refused", ZONE_NUM, nullptr, text_keys("a1b"), "1"},
      {"the 512th character", 0, long_text.c_str(), text_keys("ab"), long_text + "a"},
      {"typing over a selection", 0, nullptr,
       text_keys("abcd") + Keys{{XK_Left}, {XK_Left}, {XK_Left, XK_Shift_L}} + text_keys("x"), "axcd"},
      {"BackSpace at 0 without selection", 0, nullptr, text_keys("ab") + Keys{{XK_Home}, {XK_BackSpace}}, "ab"},
      {"Delete at the end", 0, nullptr, text_keys("ab") + Keys{{XK_Delete}}, "ab"},
      {"Delete at the start", 0, nullptr, text_keys("abc") + Keys{{XK_Home}, {XK_Delete}}, "bc"},
      {"BackSpace in the middle", 0, nullptr, text_keys("abc") + Keys{{XK_Left}, {XK_BackSpace}}, "ac"},
      {"Delete takes the selection", 0, nullptr, text_keys("abcd") + Keys{{XK_Home, XK_Shift_L}, {XK_Delete}}, "<none>"},
      {"Ctrl-G deletes backwards", 0, nullptr, text_keys("abc") + ctrl_g, "ab"},
      {"Ctrl-A and Ctrl-Z do nothing", 0, nullptr, text_keys("ab") + ctrl_a + ctrl_z + text_keys("c"), "abc"},
      {"keys with Alt are not the zone's", 0, nullptr, text_keys("a") + Keys{{'b', XK_Alt_L}}, "a"},
      {"the keypad's operators", 0, nullptr, Keys{{XK_KP_Add}, {XK_KP_Multiply}}, "+*"},
      {"insertion at the point", 0, "ac", Keys{{XK_Left}} + text_keys("b"), "abc"},
      {"a default text edited at its end", 0, "ab", Keys{{XK_BackSpace}}, "a"},
      {"no text is left", 0, nullptr, text_keys("ab") + Keys{{XK_BackSpace}, {XK_BackSpace}}, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    as_zone(z)->flags = ZONE_RENS | c.flags;
    i_change_zonecont(z, nullptr);
    if (c.before) {
      i_change_zonecont(z, c.before);
      as_zone(z)->cursor_pos = -1;  // as a resource's DEFAULT leaves it
    }
    ASSERT_TRUE(type_into(z, c.keys));
    EXPECT_EQ(text_of(z), c.after);
  }
}

// A character above 127, taken as a signed byte, is not printable.
TEST_F(ZoneTest, ACharacterAbove127IsNotInserted) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 200);
  gui_xevent ev{};
  ev.event.type = KeyPress;
  ev.keysym = XK_eacute;
  ev.key_text[0] = static_cast<char>(0xe9);
  EXPECT_EQ(zone_proc(z, GM_XEVENT, z, z, 0, reinterpret_cast<intptr_t>(&ev)), -1);
  EXPECT_EQ(as_zone(z)->text, nullptr);
  ev.keysym = 'e';
  ev.key_text[0] = 'e';
  EXPECT_EQ(zone_proc(z, GM_XEVENT, z, z, 0, reinterpret_cast<intptr_t>(&ev)), -1);
  EXPECT_STREQ(as_zone(z)->text, "e");
  // Tab and Alt pass by: not handled.
  ev.keysym = XK_Tab;
  EXPECT_EQ(zone_proc(z, GM_XEVENT, z, z, 0, reinterpret_cast<intptr_t>(&ev)), 0);
  ev.keysym = 'f';
  ev.key_text[0] = 'f';
  ev.event.xkey.state = Mod1Mask;
  EXPECT_EQ(zone_proc(z, GM_XEVENT, z, z, 0, reinterpret_cast<intptr_t>(&ev)), 0);
  EXPECT_STREQ(as_zone(z)->text, "e");
}

TEST_F(ZoneTest, ReturnActsOnItsRelease) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 200);
  xtest::move_into(input, z->window, 2, 2);
  setfocus(z, 1);
  xtest::key(input, XK_Return, true);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(heard("z.user", GM_ZONE_VALIDATE)) << "not on the press";
  xtest::key(input, XK_Return, false);
  ASSERT_TRUE(run_until([&] { return heard("z.user", GM_ZONE_VALIDATE); }));
  EXPECT_TRUE(heard("s.user", GM_ZONE_VALIDATE)) << "it bubbles to the screen";
}

TEST_F(ZoneTest, ArrowsMoveBetweenZonesOnlyFromAlfaZones) {
  gui_object *s = opened("s");
  gui_object *a = zone("a", s, 10, 10, 100, ZONE_RENS, ZONE_ALFA);
  gui_object *b = zone("b", s, 10, 40, 100, ZONE_RENS, ZONE_ALFA);
  gui_object *plain = zone("p", s, 10, 70, 100);
  ASSERT_TRUE(type_into(a, {{XK_Down}}));
  EXPECT_EQ(getfocus(), b);
  ASSERT_TRUE(type_into(b, {{XK_Up}}));
  EXPECT_EQ(getfocus(), a);
  ASSERT_TRUE(type_into(plain, {{XK_Down}, {XK_Up}}));
  EXPECT_EQ(getfocus(), plain) << "nothing in a plain zone";
  for (int32_t kind : {ZONE_DATE, ZONE_FILE}) {
    as_zone(plain)->subkind = kind;
    ASSERT_TRUE(type_into(plain, {{XK_Down}}));
    EXPECT_EQ(getfocus(), plain);
  }
}

// The road of a typed value: Return in the first zone moves the focus on; after the
// last one the screen checks every zone and posts GM_GETZONES_DONE, and the values
// are read back by name.
TEST_F(ZoneTest, TheRoadOfATypedValue) {
  gui_object *s = opened("form");
  gui_object *first = zone("first", s, 10, 10, 150);
  gui_object *num = zone("num", s, 10, 40, 150, ZONE_RENS | ZONE_NUM);
  ASSERT_TRUE(type_into(first, text_keys("abc") + Keys{{XK_Return}}));
  ASSERT_TRUE(run_until([&] { return getfocus() == num; }));
  EXPECT_TRUE(heard("first.user", GM_ZONE_VERIFY)) << "the zone was asked to check its text";
  EXPECT_FALSE(heard("form.user", GM_GETZONES_DONE));
  ASSERT_TRUE(type_into(num, text_keys("-12") + Keys{{XK_Return}}));
  ASSERT_TRUE(run_until([&] { return heard("form.user", GM_GETZONES_DONE); }));
  EXPECT_STREQ(get_zonecont("first"), "abc");
  EXPECT_STREQ(get_zonecont("num"), "-12");
  EXPECT_EQ(get_zonecont("form"), nullptr) << "not a zone";
}

// A GM_ZONE_VERIFY handler that refuses keeps the typed text and the focus.
TEST_F(ZoneTest, ARefusingVerifyHandlerKeepsTextAndFocus) {
  gui_object *s = opened("form");
  gui_object *first = zone("first", s, 10, 10, 150);
  zone("second", s, 10, 40, 150);
  first->user_proc = [](gui_object *o, int n, gui_object *src, gui_object *dest, unsigned short w, intptr_t l) {
    if (n != GM_ZONE_VERIFY) return guitest::user_proc(o, n, src, dest, w, l);
    zone_is_notok(o->name);
    return -1;
  };
  ASSERT_TRUE(type_into(first, text_keys("bad") + Keys{{XK_Return}}));
  ASSERT_TRUE(settle());
  EXPECT_EQ(getfocus(), first);
  EXPECT_EQ(text_of(first), "bad");
  EXPECT_EQ(zone_is_valid(first), 0);
  zone_is_ok("first");
  EXPECT_TRUE(as_zone(first)->flags & ZONE_ACCEPTED);
  EXPECT_FALSE(heard("form.user", GM_GETZONES_DONE));
}

TEST_F(ZoneTest, AnInsensitiveZoneRefusesTypingAndLosesTheFocus) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 150);
  gui_object *other = zone("o", s, 10, 40, 150);
  ASSERT_TRUE(type_into(z, text_keys("ab")));
  EXPECT_EQ(getfocus(), z);
  EXPECT_EQ(get_pointer(z), ZONE_POINTER) << "the text pointer";
  EXPECT_EQ(i_insensitive(z), -1);
  EXPECT_NE(get_pointer(z), ZONE_POINTER);
  EXPECT_FALSE(as_zone(z)->flags & ZONE_RENS);
  EXPECT_NE(getfocus(), z);
  EXPECT_EQ(setfocus(z, 1), nullptr) << "it refuses the focus";
  gui_xevent ev{};
  ev.event.type = KeyPress;
  ev.keysym = 'c';
  ev.key_text[0] = 'c';
  EXPECT_EQ(zone_proc(z, GM_XEVENT, z, z, 0, reinterpret_cast<intptr_t>(&ev)), -1) << "handled, without effect";
  EXPECT_EQ(text_of(z), "ab");
  EXPECT_EQ(first_zone(s), other) << "navigation passes it by";
  EXPECT_EQ(i_sensitive(z), -1);
  EXPECT_TRUE(as_zone(z)->flags & ZONE_RENS);
  EXPECT_EQ(first_zone(s), z);
}

// The second client reads PRIMARY as STRING into a property of its own window.
class ZoneSelectionTest : public ZoneTest {
 protected:
  Window requestor = 0;
  void SetUp() override {
    ZoneTest::SetUp();
    requestor = XCreateSimpleWindow(input, DefaultRootWindow(input), 0, 0, 10, 10, 0, 0, 0);
    XSync(input, False);
  }
  // What the toolkit offers (nullopt-like "<no answer>" when nobody answered).
  std::string offered() {
    if (XGetSelectionOwner(input, XA_PRIMARY) == None) return "<no owner>";
    Atom prop = XInternAtom(input, "P", False);
    XConvertSelection(input, XA_PRIMARY, XA_STRING, prop, requestor, CurrentTime);
    XSync(input, False);
    XEvent ev;
    if (!run_until([&] {
          sync_all();
          return XCheckTypedWindowEvent(input, requestor, SelectionNotify, &ev) == True;
        }))
      return "<no answer>";
    if (ev.xselection.property == None) return "<refused>";
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(input, requestor, prop, 0, 4096, True, AnyPropertyType, &type, &format, &n, &after, &data);
    std::string out = data ? std::string(reinterpret_cast<char *>(data), n) : "";
    if (data) XFree(data);
    return out;
  }
  // The second client owns PRIMARY and answers the next request with the bytes
  // in the type.
  bool answer_paste(Atom type, const std::string &bytes) { return World::answer_paste(requestor, type, bytes); }
  void own_primary() {
    XSetSelectionOwner(input, XA_PRIMARY, requestor, CurrentTime);
    XSync(input, False);
  }
};

TEST_F(ZoneSelectionTest, ShiftHomeOffersTheRangeToTheStart) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 200);
  ASSERT_TRUE(type_into(z, text_keys("hello") + Keys{{XK_Left}, {XK_Home, XK_Shift_L}}));
  EXPECT_EQ(zone_select.zone, z);
  EXPECT_EQ(offered(), "hell");
  // The selection shows in inverse video: the text colour, black, fills the area
  // under the selected characters.
  auto black = [&] {
    const xtest::Image img = shot(z);
    int n = 0;
    for (int y = 3; y < img.height - 3; ++y)
      for (int x = 3; x < img.width - 3; ++x) n += img.at(x, y) == BLACK;
    return n;
  };
  const int selected = black();
  ASSERT_TRUE(type_into(z, Keys{{XK_End}}));
  const int plain = black();
  EXPECT_GT(selected, 2 * plain) << selected << " against " << plain;
  ASSERT_TRUE(type_into(z, Keys{{XK_Left}, {XK_Home, XK_Shift_L}}));
  // Another client taking PRIMARY clears the zone's selection.
  own_primary();
  ASSERT_TRUE(run_until([&] { return zone_select.zone == nullptr; }));
  EXPECT_LE(black(), plain + 2);
  // From position 5 back to 2: the characters 2 to 4.
  ASSERT_TRUE(type_into(z, Keys{{XK_End}, {XK_Left, XK_Shift_L}, {XK_Left, XK_Shift_L}, {XK_Left, XK_Shift_L}}));
  EXPECT_EQ(offered(), "llo");
  // The program replacing the text drops the selection.
  i_change_zonecont(z, "new");
  EXPECT_EQ(zone_select.zone, nullptr);
  EXPECT_EQ(zone_select.anchor, -1);
}

// Mend: a hidden zone never offers its text, and shows one "*" per character.
TEST_F(ZoneSelectionTest, AHiddenZoneOffersNothing) {
  gui_object *s = opened("s");
  gui_object *plain = zone("plain", s, 10, 10, 200);
  gui_object *pw = zone("pw", s, 10, 40, 200, ZONE_RENS | ZONE_INVIS);
  own_primary();
  ASSERT_TRUE(type_into(pw, text_keys("secret") + Keys{{XK_Home, XK_Shift_L}, {XK_End, XK_Shift_L}}));
  EXPECT_EQ(zone_select.zone, nullptr);
  EXPECT_EQ(XGetSelectionOwner(input, XA_PRIMARY), requestor) << "PRIMARY was not taken";
  // Nor by a drag.
  xtest::move_into(input, pw->window, 60, 10);
  xtest::button(input, 1, true);
  xtest::move_into(input, pw->window, 4, 10);
  xtest::button(input, 1, false);
  ASSERT_TRUE(settle());
  EXPECT_EQ(zone_select.zone, nullptr);
  EXPECT_EQ(XGetSelectionOwner(input, XA_PRIMARY), requestor);
  EXPECT_EQ(text_of(pw), "secret");
  // One "*" per character: the plain zone with "******" draws the same pixels
  // (neither has the focus, so neither shows a ring or a cursor).
  setfocus(zone("third", s, 10, 70, 200), 1);
  i_change_zonecont(plain, "******");
  i_change_zonecont(pw, "secret");
  zone_redraw(plain);
  zone_redraw(pw);
  const xtest::Image a = shot(plain), b = shot(pw);
  ASSERT_EQ(a.width, b.width);
  int differ = 0;
  for (int y = 4; y < a.height - 4; ++y)
    for (int x = 4; x < a.width - 4; ++x) differ += a.at(x, y) != b.at(x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(ZoneSelectionTest, AMiddleClickPastesTheOtherClientsString) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 200);
  ASSERT_TRUE(type_into(z, text_keys("ab")));
  own_primary();
  xtest::move_into(input, z->window, 2, 10);
  xtest::click(input, 2);
  ASSERT_TRUE(answer_paste(XA_STRING, "XY"));
  ASSERT_TRUE(run_until([&] { return text_of(z) == "XYab"; })) << text_of(z);
  // A selection of another type pastes nothing.
  xtest::click(input, 2);
  ASSERT_TRUE(answer_paste(XInternAtom(input, "UTF8_STRING", False), "no"));
  ASSERT_TRUE(settle());
  sync_all();
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "XYab");
  // Pasting into a hidden zone stays possible.
  gui_object *pw = zone("pw", s, 10, 40, 200, ZONE_RENS | ZONE_INVIS);
  xtest::move_into(input, pw->window, 2, 10);
  xtest::click(input, 2);
  ASSERT_TRUE(answer_paste(XA_STRING, "pw"));
  ASSERT_TRUE(run_until([&] { return text_of(pw) == "pw"; }));
}

// Starting the cursor of a second zone erases the first and leaves one blinking.
TEST_F(ZoneTest, OneCursorBlinks) {
  gui_object *s = opened("s");
  gui_object *a = zone("a", s, 10, 10, 150);
  gui_object *b = zone("b", s, 10, 40, 150);
  cursor_timeout = 40;
  setfocus(a, 1);
  ASSERT_TRUE(run_until([&] { return active_cursor == as_zone(a)->cursor; }));
  setfocus(b, 1);
  EXPECT_EQ(active_cursor, as_zone(b)->cursor);
  EXPECT_FALSE(as_zone(a)->cursor->state & CURSOR_DRAWN) << "the first is erased";
  EXPECT_FALSE(timer_armed(a, 1));
  EXPECT_TRUE(timer_armed(b, 1));
  // The I-beam is drawn in the CURSOR colour, red, and blinks.
  ASSERT_TRUE(run_until([&] { return as_zone(b)->cursor->state & CURSOR_DRAWN; }));
  EXPECT_GE(first_column(shot(b), guitest::RED, 0, b->height), 0);
  ASSERT_TRUE(run_until([&] { return !(as_zone(b)->cursor->state & CURSOR_DRAWN); }));
  EXPECT_EQ(first_column(shot(b), guitest::RED, 0, b->height), -1);
}

// A text longer than the zone scrolls so that the insertion point stays visible
// with half the widest character as margin; Home shifts it back.
TEST_F(ZoneTest, ScrollingKeepsTheInsertionPointVisible) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 60);
  ASSERT_TRUE(type_into(z, text_keys("abcdefghijklmnop")));
  gui_zone *r = as_zone(z);
  const int t = 2, m = r->font->font->max_bounds.width / 2, A = z->width;
  const int P = text_width(r->font, r->text, 16);
  // The point at the right: x0 = A - P - m - t, remembered as A - x0 - m - t = P.
  EXPECT_EQ(r->scroll_ref, P);
  EXPECT_EQ(r->cursor->new_x, A - P - m - t + P - 1);
  ASSERT_TRUE(type_into(z, Keys{{XK_Home}}));
  EXPECT_EQ(r->cursor->new_x, t + 2 - 1) << "back at the start";
  EXPECT_EQ(r->scroll_ref, A - (t + 2) - m - t);
}

TEST_F(ZoneTest, TheFocusRing) {
  gui_object *s = opened("s");
  gui_object *z = zone("z", s, 10, 10, 100);
  // The ring is one pixel inside the frame, at (t - 1, t - 1).
  const uint32_t before = shot(z).at(1, 10);
  setfocus(z, 1);
  XSync(dpy, False);
  const uint32_t focused = shot(z).at(1, 10);
  EXPECT_NE(before, focused);
  setfocus(zone("o", s, 10, 40, 100), 1);
  XSync(dpy, False);
  EXPECT_EQ(shot(z).at(1, 10), before);
}

TEST_F(ZoneTest, ContentDeclarationAndNavigation) {
  gui_object *d = declare_zone("d", nullptr, 1, 2, 30, 20, -1);
  ASSERT_NE(d, nullptr);
  gui_zone *r = as_zone(d);
  EXPECT_EQ(r->attribute, get_attr_num("ZONE", "MAIN"));
  EXPECT_EQ(std::vector<int>({static_cast<int>(r->flags), r->filling, r->shift, r->baseline, r->cursor_pos,
                              r->scroll_ref, r->subkind}),
            std::vector<int>({ZONE_RENS, '.', -1, -1, -1, -1, ZONE_PLAIN}));
  EXPECT_EQ(d->display, nullptr);
  EXPECT_EQ(i_set_zonecont(d, "one"), -1);
  EXPECT_EQ(r->cursor_pos, 3);
  EXPECT_EQ(i_set_zonecont(d, r->text), -1) << "its own text";
  EXPECT_STREQ(r->text, "one");
  EXPECT_STREQ(r->previous_text, "one");
  EXPECT_EQ(i_set_zonecont(d, nullptr), -1);
  EXPECT_EQ(r->text, nullptr);
  EXPECT_EQ(r->cursor_pos, 0);
  EXPECT_EQ(i_get_zonecont(d), nullptr);
  i_set_zonecont(d, "");
  EXPECT_EQ(i_get_zonecont(d), nullptr) << "an empty text";
  r->subkind = ZONE_SPIN;
  EXPECT_EQ(i_set_zonecont(d, "1"), -2) << "a spin zone without its button part";
  EXPECT_EQ(i_change_zonecont(d, "1"), -2);
  // The button part of a spin zone: 4/5 of the height, raised to odd.
  reset_zone_geom(d, 0);
  EXPECT_EQ(r->part_width, 17);
  EXPECT_EQ(r->scroll_ref, -1);
  r->subkind = ZONE_PLAIN;
  EXPECT_EQ(create_zone(d, nullptr), 0);

  // Navigation walks the screen's children.
  gui_object *s = opened("nav");
  gui_object *z1 = zone("z1", s, 10, 10, 50);
  gui_object *hidden = zone("hid", s, 10, 40, 50);
  i_hide(hidden);
  gui_object *z3 = zone("z3", s, 10, 70, 50);
  EXPECT_EQ(first_zone(s), z1);
  EXPECT_EQ(last_zone(s), z3);
  EXPECT_EQ(next_zone(z1), z3) << "a hidden zone cannot take the focus";
  EXPECT_EQ(previous_zone(z3), z1);
  EXPECT_EQ(next_zone(z3), nullptr);
  getzones("nav");
  EXPECT_EQ(getfocus(), z1);
  getzones("z3");
  EXPECT_EQ(getfocus(), z1) << "not a screen";
  EXPECT_EQ(hide("z1"), -1);
  EXPECT_FALSE(z1->flags & OBJ_SHOWN);
  EXPECT_EQ(hide("nobody"), 0);
  EXPECT_EQ(zone_proc(z3, GM_CLOSE, nullptr, z3, 0, 0), 0);
  EXPECT_EQ(zone_proc(z3, GM_CREATE, nullptr, z3, 0, 0), -1);
  for (const char *name : {"zone_first_char", "zone_delete_char", "zone_last_char", "zone_del_line"})
    EXPECT_NE(get_func_ptr(name, 0), nullptr) << name;
}
}  // namespace
