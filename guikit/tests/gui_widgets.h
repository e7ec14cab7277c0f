// Labels and buttons under Xvfb: the screens' fixture with the sections these
// widgets look up (TEXT, BUTTON, CHECK_BUTTON, RADIO_BUTTON, RESIZE_BUTTON), each
// with its MAIN attribute, and the helpers that read a widget's pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/glabel.h"
#include "guikit/gzone.h"
#include "guikit/tests/gui_screens.h"
#include "testsupport/x_pixels.h"

namespace guitest {
constexpr std::uint32_t WHITE = 0xffffff, BLACK = 0x000000, RED = 0xff0000, BLUE = 0x0000ff;

class Widgets : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // TEXT: MAIN black on white, CLEAR black without back colour, REDBACK (for
    // frames) black on red.
    add_section("TEXT");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "CLEAR", "black", "", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(2, "REDBACK", "black", "red", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    // The buttons: black on white, a second radio attribute blue on white.
    for (const char *section : {"BUTTON", "CHECK_BUTTON", "RADIO_BUTTON", "RESIZE_BUTTON"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    }
    ASSERT_EQ(add_attr_entry(1, "BLUE", "blue", "#ffffff", "fixed", SHADOW_OUT_2, SHADOW_IN_2), 0);
    testhooks::clear();
  }
  int attr(const char *section, const char *name) { return get_attr_num(section, name); }

  // A shown zone of the screen with the recording user procedure.
  gui_object *zone(const char *name, gui_object *screen, int x, int y, int w, uint32_t flags = ZONE_RENS,
                   int32_t subkind = ZONE_PLAIN) {
    gui_object *z = declare_zone(name, nullptr, x, y, w, 20, -1);
    EXPECT_NE(z, nullptr) << name;
    if (!z) return nullptr;
    as_zone(z)->flags = flags;
    as_zone(z)->subkind = subkind;
    z->user_proc = guitest::user_proc;
    place(z, screen, create_zone);
    return z;
  }
  // A declared object put on the screen, made by its kind's creator and shown, its
  // first drawing done.
  void place(gui_object *o, gui_object *screen, int (*create)(gui_object *, gui_object *)) {
    add_child_to_screen(screen, o, -1);
    EXPECT_EQ(create(o, screen), -1) << o->name;
    i_show(o);
    redraw(o, -1, -1, -1, -1);
    XSync(dpy, False);
  }

  xtest::Image shot(gui_object *o) {
    XSync(dpy, False);
    return xtest::grab(input, o->window);
  }
  std::string ref(const char *name) { return std::string(OKU_SOURCE_DIR "/guikit/tests/refs/") + name; }

  // The first column (from the left) holding a pixel of the colour inside the rows
  // [top, bottom), or -1.
  static int first_column(const xtest::Image &img, std::uint32_t colour, int top, int bottom, int from = 0,
                          int to = -1) {
    if (to < 0) to = img.width;
    for (int x = from; x < to; ++x)
      for (int y = top; y < bottom; ++y)
        if (img.at(x, y) == colour) return x;
    return -1;
  }
  // The first and last rows holding a pixel of the colour inside the columns.
  static std::pair<int, int> rows_of(const xtest::Image &img, std::uint32_t colour, int left, int right) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = left; x < right; ++x)
        if (img.at(x, y) == colour) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
};
}  // namespace guitest
