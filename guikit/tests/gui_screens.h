// Screens under Xvfb for the screen, look and shell tests: the attributes a screen,
// a shell and a clip window use (bevels of thickness 2), the main shell with its
// main screen as the start-up makes them, screens declared by code with the
// recording user procedure, and the path list with a recording panel.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gfunc.h"
#include "guikit/gprf.h"
#include "guikit/glist.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/widget_hooks.h"
#include "guikit/tests/gui_world.h"
#include "runtime/plist.h"
#include "testsupport/console_hooks_rec.h"

namespace guitest {
constexpr int SHADOW_IN_2 = 3, SHADOW_OUT_2 = 4;
constexpr std::uint32_t SCREEN_BACK = 0xc0c0c0;

// The panel's view of the path list at each update: "<NAME>[*]" per element, the
// star on the one carrying DONT_DISPLAY.
inline std::vector<std::string> &panel_updates() {
  static std::vector<std::string> v;
  return v;
}
inline std::string path_levels(plist *list) {
  std::string out;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    char **n = xgetprop(e, "NAME");
    out += std::string(out.empty() ? "" : " ") + (n && *n ? *n : "?") + (xgetprop(e, "DONT_DISPLAY") ? "*" : "");
  }
  return out;
}

// What a preference keyword's handler writes.
inline std::string prf_written(prf_handler handler) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *fp = open_memstream(&buf, &len);
  handler(nullptr, 0, fp, "w");
  std::fclose(fp);
  std::string out(buf, len);
  std::free(buf);
  return out;
}
// The handler's answer to a line of these words.
inline int prf_read_words(prf_handler handler, std::vector<std::string> words) {
  prf_arg args[PRF_MAXARGS];
  for (size_t i = 0; i < words.size() && i < PRF_MAXARGS; ++i) args[i].text = words[i].data();
  return handler(args, static_cast<int>(words.size()), nullptr, "r");
}

// A dot of the layout grid at (x, y), as a resource file declares one.
inline void make_dot(const char *name, int x, int y) {
  auto *p = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
  p->x1 = static_cast<int16_t>(x);
  p->y1 = static_cast<int16_t>(y);
}

class Screens : public World {
 protected:
  gui_object *main_shell = nullptr, *main_screen = nullptr;

  void SetUp() override {
    World::SetUp();
    reset_screens();
    consolehooks::validate_answer() = -1;
    ASSERT_EQ(init_color(), -1);
    ASSERT_EQ(init_attr(), -1);
    shadow_entry[SHADOW_IN_2] = {8, SHADOW_IN, 2, 0};
    shadow_entry[SHADOW_OUT_2] = {8, SHADOW_OUT, 2, 0};
    for (const char *section : {"SCREEN", "SHELL", "TOOLBAR", "T", "VIEWER"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    }
    // The section opened last is VIEWER.
    ASSERT_EQ(add_attr_entry(1, "RED_DOT", "red", "red", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    // The console's colours of screen backgrounds.
    plist *colours = create_list("screen_colors_lst");
    xmodaddprop(xpielem(nullptr, colours), "NAME", "#c0c0c0");
    testhooks::clear();
    pfn_ip_update_list = [](const char *panel, plist *list) {
      panel_updates().push_back(std::string(panel) + ": " + path_levels(list));
      return -1;
    };
    panel_updates().clear();
  }
  void TearDown() override {
    pfn_ip_update_list = nullptr;
    World::TearDown();
  }
  // The stack and the modal state are the process's; each test starts empty.
  static void reset_screens() {
    for (auto &s : screenlist) s = nullptr;
    screennumber = 0;
    for (auto &s : modal_screen) s = nullptr;
    modal_screen_index = modal_screen_closed = 0;
  }

  // The main screen's procedure records, and keeps a GM_ABORT meant for a screen
  // above it from closing it and reaching the main shell (which ends the program).
  static int main_proc(gui_object *o, int n, gui_object *s, gui_object *d, unsigned short w, intptr_t l) {
    const int r = record("user", o, n, s, d, w, l);
    return n == GM_ABORT && d != o ? -1 : r;
  }

  // The main shell and the main screen in it, opened as the base of the stack.
  void make_main(int width = 300, int height = 200) {
    add_func("main_proc", main_proc);
    main_screen = declare_screen("main", nullptr, 0, 0, width, height, -1, 1);
    ASSERT_NE(main_screen, nullptr);
    main_shell = create_shell("main_shell", root, nullptr, "Main", "Main", "okutest", main_screen, 10, 10,
                              width + 4, height + 4, -1, -1);
    ASSERT_NE(main_shell, nullptr);
    global_topshell = main_shell;
    global_topscreen = main_screen;
    ASSERT_EQ(open_screen("main", "main_shell", 1), -1);
  }

  // A screen declared by code whose user procedure records (registered under
  // "<name>_proc", so that it hears the GM_CREATE of the declaration too).
  gui_object *screen(const char *name, const char *parent, int x, int y, int w, int h) {
    add_func(keep(std::string(name) + "_proc"), user_proc);
    gui_object *s = declare_screen(name, parent, x, y, w, h, -1, 1);
    EXPECT_NE(s, nullptr) << name;
    return s;
  }
  // Names handed to the function table must live as long as the process.
  static const char *keep(const std::string &text) {
    static auto *kept = new std::deque<std::string>;  // outlives static destructors
    kept->push_back(text);
    return kept->back().c_str();
  }

  // "pathlist" shown by the panel object "path_panel", keyed by NAME.
  plist *make_path_list() {
    plist *list = create_list("pathlist");
    xlmodprop(list, "PATHIP", "path_panel");
    xlmodprop(list, "MAINPROP", "NAME");
    alloc_xobject(GUI_INFOPANEL, "path_panel", sizeof(gui_object));
    return list;
  }

  // Numbers of the messages a screen's user procedure heard, in order.
  std::vector<int> heard(const std::string &name, std::vector<int> only = {}) {
    std::vector<int> out;
    for (const Call &c : calls()) {
      if (c.who != name + ".user" || c.dest != name) continue;
      if (!only.empty() && std::find(only.begin(), only.end(), c.number) == only.end()) continue;
      out.push_back(c.number);
    }
    return out;
  }
};
}  // namespace guitest
