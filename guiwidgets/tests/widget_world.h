// The data widgets under Xvfb: the screens of the toolkit's tests with the
// widgets' attribute sections, the grid of 9 by 12 pixels, dots declared by code,
// GUI lists filled from names, and what a recording object heard of the widgets'
// messages (the element of an element message by its NAME).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/glist.h"
#include "runtime/progenv.h"
#include "guikit/tests/gui_screens.h"
#include "runtime/plist.h"

namespace widgettest {
using guitest::Call;
using guitest::calls;

class Widgets : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    base_char_width = 9;
    base_half_char_height = 12;
    struct Section {
      const char *name;
      std::vector<const char *> entries;
    };
    const Section sections[] = {{"SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"}},
                                {"INFOPANEL", {"MAIN"}},
                                {"CALENDAR", {"MAIN"}},
                                {"STREE", {"MAIN", "BORDER", "SCROLL", "TITLE", "ACTIVE"}},
                                {"EDITOR", {"MAIN", "BORDER", "SELECTION", "CURSOR", "SCROLL"}},
                                {"TIP", {"MAIN"}},
                                {"ZONE", {"MAIN", "CURSOR", "XZ_BORDER", "XZ_ITEM", "XZ_SCROLL"}},
                                {"BUTTON", {"MAIN"}}};
    for (const Section &s : sections) {
      add_section(s.name);
      int i = 0;
      // The selection list fills its marks with ACTIVE: navy, told apart from the text.
      for (const char *e : s.entries)
        ASSERT_EQ(add_attr_entry(i++, e, "black", std::string(e) == "ACTIVE" ? "#000080" : "white", "fixed",
                                 guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                  0);
    }
    // The gauge's colours told apart for the pixel probes.
    add_section("METRIX");
    const char *const gauge[][3] = {{"MAIN", "black", "#c0c0c0"},     {"DIGITS", "white", "black"},
                                    {"REDZONE", "#e00000", "#c0c0c0"}, {"GREENZONE", "#00a000", "#c0c0c0"},
                                    {"BLUEZONE", "#0000e0", "#c0c0c0"}, {"VIS_PANEL", "black", "#a0a0a0"},
                                    {"NEEDLE", "#d00000", "#606060"}};
    int g = 0;
    for (const auto &e : gauge)
      ASSERT_EQ(add_attr_entry(g++, e[0], e[1], e[2], "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
    testhooks::clear();
    // The images the repository's script made for the widgets.
    static char images[] = OKU_BINARY_DIR "/product/gui/images";
    pathimage = images;
  }

  // A dot of the grid, both positions given.
  static void dot(const char *name, int x1, int y1, int x2, int y2) {
    auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
    ASSERT_NE(d, nullptr);
    d->x1 = static_cast<int16_t>(x1);
    d->y1 = static_cast<int16_t>(y1);
    d->x2 = static_cast<int16_t>(x2);
    d->y2 = static_cast<int16_t>(y2);
  }

  // A GUI list of elements with these NAMEs, in this order.
  static plist *names_list(const char *list_name, const std::vector<std::string> &names) {
    plist *list = get_list_struct(list_name, 0);
    if (!list) list = create_list(list_name);
    plist_elem *last = nullptr;
    for (const std::string &n : names) {
      last = xpielem(last, list);
      xmodaddprop(last, "NAME", n.c_str());
    }
    return list;
  }

  // A calendar's GUI list under the name: 31 day templates ("1" to "31", each with
  // its numbered background), the lists of months ("1" to "12" shown as "Jan" to
  // "Dec") and years (2003 to 2006), the marks' images.
  static plist *calendar_list(const char *name) {
    static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    plist *months = get_list_struct("cal_months", 0);
    if (!months) {
      months = create_list("cal_months");
      plist_elem *last = nullptr;
      for (int m = 1; m <= 12; ++m) {
        last = xpielem(last, months);
        xmodaddprop(last, "NAME", std::to_string(m).c_str());
        xmodaddprop(last, "UNAME", MONTHS[m - 1]);
      }
      plist *years = create_list("cal_years");
      last = nullptr;
      for (int y = 2003; y <= 2006; ++y) {
        last = xpielem(last, years);
        xmodaddprop(last, "NAME", std::to_string(y).c_str());
        xmodaddprop(last, "UNAME", std::to_string(y).c_str());
      }
    }
    plist *list = create_list(name);
    plist_elem *last = nullptr;
    for (int d = 1; d <= 31; ++d) {
      char image[32];
      std::snprintf(image, sizeof image, "cal_d%02d.rgb", d);
      last = xpielem(last, list);
      xmodaddprop(last, "NAME", std::to_string(d).c_str());
      xmodaddprop(last, "GUI_ICON_BACK", image);
    }
    xlmodprop(list, "MAINPROP", "NAME");
    xlmodprop(list, "MONTHLIST", "cal_months");
    xlmodprop(list, "YEARLIST", "cal_years");
    xlmodprop(list, "GUI_ICON_SELECT", "cal_sel.rgb");
    xlmodprop(list, "GUI_ICON_UNSELECT", "cal_unsel.rgb");
    xlmodprop(list, "GUI_ICON_DUMMY", "cal_empty.rgb");
    return list;
  }

  // "<message number>:<NAME of the element>" (":0" without one) of every message
  // the object's user procedure heard among these numbers; a focus message shows the
  // name of the object in its lparam.
  static std::vector<std::string> heard_elems(const std::string &obj, std::vector<int> numbers) {
    std::vector<std::string> out;
    for (const Call &c : calls()) {
      if (c.who != obj + ".user") continue;
      bool wanted = false;
      for (int n : numbers) wanted = wanted || n == c.number;
      if (!wanted) continue;
      std::string what = "0";
      if (c.lparam && (c.number == GM_XZINLIST_FOCUS_IN || c.number == GM_XZINLIST_FOCUS_OUT)) {
        what = reinterpret_cast<gui_object *>(c.lparam)->name;
      } else if (c.lparam) {
        char **v = xgetprop(reinterpret_cast<plist_elem *>(c.lparam), "NAME");
        what = v && *v ? *v : "?";
      }
      out.push_back(std::to_string(c.number) + ":" + what);
    }
    return out;
  }
};
}  // namespace widgettest
