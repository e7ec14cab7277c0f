// Every screen of the resource files the product ships, read by the toolkit's own
// reader and placed on its grid by its own geometry: the box of each object, text,
// list and title of a screen, in pixels from the screen's top-left corner; and the
// objects a screen shows in turn at one place, never together.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gmenu.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gzone.h"
#include "guikit/rsc_specobj.h"
#include "runtime/progenv.h"

namespace layouttest {

// Objects that stand at one place and are never shown together: of each group the
// program shows one part (one or more objects) at a time and hides the others.
using Part = std::vector<std::string>;
inline const std::vector<std::vector<Part>> shown_in_turn = {
    // the detection window: the model to use, or the suggestions
    {{"oto2_lab2"}, {"oto2_lab3"}},
    // the recurrence window: the controls of the weekly, monthly and yearly modes;
    // "next" while a periodic backup is being made, "OK" afterwards
    {{"perper_bsun", "perper_bmon", "perper_btue", "perper_bwed", "perper_bthu", "perper_bfri", "perper_bsat"},
     {"perper_bbyday", "perper_mday", "perper_byday_lab", "perper_bbydayn", "perper_mdayn", "perper_bydayn_lab",
      "perper_bbypos", "perper_nwday", "perper_wday"},
     {"perper_bybyday", "perper_yday", "perper_ybyday_lab", "perper_bybydayn", "perper_ydayn", "perper_ybydayn_lab",
      "perper_bybymonth", "perper_ymonth", "perper_ymday", "perper_ydate_lab"}},
    {{"perper_next"}, {"perper_ok"}},
    // the alert editor: the settings of a pool, a periodic backup or a drive alert
    {{"alert_modify_nospace", "alert_modify_percentfree", "alert_modify_percent", "alert_modify_percent_lab",
      "alert_modify_tapefree", "alert_modify_tape", "alert_modify_tape_lab"},
     {"alert_modify_nosavepack", "alert_modify_nodrivepack", "alert_modify_nopool"},
     {"alert_modify_drvclean", "alert_modify_drvpredict", "alert_modify_drvtemperature"}},
    // a tape's statistics: dates and pool for a backup tape, uses for a cleaning tape
    {{"tpexamine_remain_space", "tpexamine_lab17", "tpexamine_lab9", "tpexamine_pool", "tpexamine_retention",
      "tpexamine_lab11", "tpexamine_last_write", "tpexamine_lab12", "tpexamine_last_dup", "tpexamine_lab_dup"},
     {"tpexamine_cur_nb_use", "tpexamine_scur_nb_use", "tpexamine_smax_nb_use", "tpexamine_max_nb_use"}},
    {{"tpcreate_pool", "tpcreate_lab9"},
     {"tpcreate_lab81", "tpcreate_max_nb_use", "tpcreate_lab101", "tpcreate_cur_nb_use"}},
    // a new savepack element: a path, or a savepack it refers to
    {{"createtree_labname", "createtree_zname", "createtree_bfile"}, {"createtree_labspk", "createtree_xzspk"}},
    // the client hosts: the short list or the detailed one
    {{"adminmain_sel1"}, {"adminmain_sel2"}},
    // the monitors: the count of drives, or the button that answers a drive's question
    {{"bkp_sl5"}, {"bkp_drvbt"}},
    {{"rst_sl5"}, {"rst_drvbt"}},
    // the editors of a configuration value, by the value's kind
    {{"admin_client_config_value"},
     {"admin_client_config_value_spin"},
     {"admin_client_config_bool_true", "admin_client_config_bool_false"},
     {"admin_client_config_string"}},
    {{"admin_plugin_config_value"},
     {"admin_plugin_config_value_spin"},
     {"admin_plugin_config_bool_true", "admin_plugin_config_bool_false"},
     {"admin_plugin_config_string"},
     {"admin_plugin_config_passwd"}},
};

inline int part_of(const std::vector<Part> &group, const std::string &name) {
  for (size_t i = 0; i < group.size(); ++i)
    if (std::find(group[i].begin(), group[i].end(), name) != group[i].end()) return static_cast<int>(i);
  return -1;
}

inline bool in_turn(const std::string &a, const std::string &b) {
  for (const std::vector<Part> &group : shown_in_turn) {
    const int pa = part_of(group, a), pb = part_of(group, b);
    if (pa >= 0 && pb >= 0 && pa != pb) return true;
  }
  return false;
}


// One thing a screen shows, and where.
struct Box {
  std::string name;  // the object's name, or "text \"...\"" for a screen text
  int x, y, width, height;
  bool caption = false;     // a label
  std::string text;         // a label's or a screen text's words
  bool is_zone = false;     // a zone taking a value
};

struct Screen {
  std::string file;  // the resource file it comes from
  std::string name, title;
  int left, top, right, bottom;  // grid position (first and last column and line)
  int width, height;             // pixels
  std::vector<Box> boxes;        // zones, labels, buttons, texts and lists
  int x = 0, y = 0, border = 0;  // where it opens inside another screen, and its frame
};

// A line of text on the grid is one character high: two half-character lines down
// from the grid line it stands on, as wide as its columns.
inline Box text_line(const std::string &name, int gx, int gy, int columns) {
  return {name, calc_width(gx), calc_height(gy), calc_width(columns), calc_height(2), false, "", false};
}

// The title stands centred in the screen's top band, one character high with the
// frame's margin above and below: nothing else may lie there under it.
inline Box title_band(const Screen &s) {
  const int w = calc_width(static_cast<int>(s.title.size()) + 2);
  return {"the title", (s.width - w) / 2, 0, w, calc_height(3), false, "", false};
}

inline Box button_box(gui_object *o) {
  const gui_button *b = as_button(o);
  const int label = b->label ? static_cast<int>(std::strlen(b->label)) : 0;
  Box box = text_line(o->name, b->grid_x, b->grid_y, b->grid_width ? b->grid_width : (label ? label + 2 : 0));
  if (b->image_name || b->image_width) {
    box.width += b->image_width + (label ? 3 : 0);
    if (b->image_height > box.height) box.height = b->image_height;
  }
  return box;
}

// The widgets the console's procedures open on their screens between two dots of the
// resource file, which no SPEC_OBJ line names.
struct OpenedByProgram {
  const char *screen, *name, *dot1, *dot2;
};
inline constexpr OpenedByProgram opened_by_program[] = {
    {"login2_win", "login2_serv", "login2_p1", "login2_p2"},
    {"server_win", "server_nav", "server_p1", "server_p2"},
    {"user_win", "user_sel1", "user_p1", "user_p2"},
    {"user_win", "user_sel2", "user_p3", "user_p4"},
    {"servadmin_win", "servadmin_sel1", "servadmin_p1", "servadmin_p2"},
    {"about_win", "about_image", "about_p1", "about_p2"},
    {"rst_rstwin", "rst_mx", "rst_pt1", "rst_pt2"},
    {"flow_win", "flow_mx", "flow_p1", "flow_p2"},
};

// The pixel box between two dots on the screen; false when a dot is missing. The box
// of two dots takes the pixel line after its last column and line: the frame it
// shares with what follows, left out here.
inline bool dots_box(gui_object *screen, const char *name, const char *dot1, const char *dot2, Box &out) {
  int x = 0, y = 0, w = 0, h = 0;
  if (!dot1 || !dot2 || !i_get_box2(screen, nullptr, dot1, dot2, &x, &y, &w, &h, 0)) return false;
  out = {name, x, y, w - 1, h - 1, false, "", false};
  return true;
}

inline std::vector<Screen> screens_of(const std::string &file, gui_object *from, gui_object *to) {
  std::vector<Screen> out;
  for (gui_object *o = from; o && o != to; o = o->next) {
    gui_screen *s = as_screen(o);
    if (!s) continue;
    Screen sc{file, o->name, s->title && s->title->text ? s->title->text : "",
              s->grid_left, s->grid_top, s->grid_right, s->grid_bottom, o->width, o->height, {},
              o->x, o->y, s->border};
    for (gui_object *c = s->first_child; c; c = c->next_sibling) {
      if (const gui_zone *z = as_zone(c)) {
        Box b = text_line(c->name, z->grid_x, z->grid_y, z->grid_width);
        b.is_zone = true;
        sc.boxes.push_back(b);
      } else if (const gui_label *l = as_label(c)) {
        Box b = text_line(c->name, l->grid_x, l->grid_y, l->grid_width);
        b.caption = true;
        b.text = l->text ? l->text : "";
        sc.boxes.push_back(b);
      } else if (as_button(c)) {
        sc.boxes.push_back(button_box(c));
      }
    }
    for (screen_item *it = s->items; it; it = it->next)
      if (it->kind == ITEM_TEXT && it->text) {
        Box b = text_line("text \"" + std::string(it->text) + "\"", it->grid_left, it->grid_top,
                          static_cast<int>(std::strlen(it->text)));
        b.text = it->text;
        sc.boxes.push_back(b);
      }
    auto *tab = static_cast<specobj_entry *>(s->special_objects);
    Box box{};
    for (int i = 0; tab && i < s->special_count; ++i)
      if (dots_box(o, tab[i].name, tab[i].dot1, tab[i].dot2, box)) sc.boxes.push_back(box);
    for (const OpenedByProgram &w : opened_by_program)
      if (sc.name == w.screen && dots_box(o, w.name, w.dot1, w.dot2, box)) sc.boxes.push_back(box);
    out.push_back(sc);
  }
  return out;
}

// The toolkit's resource file, then each application's, read as the programs read
// them, once for the process; the screens of each with the file they come from.
inline const std::vector<Screen> &shipped_screens() {
  static std::vector<Screen> all = [] {
    static std::string nowhere = "/nonexistent";
    pathapplic = nowhere.data();
    init_object_manager();
    init_attr();
    init_geom();
    init_prf();
    init_rsc();
    init_menus();
    init_specobj();
    std::vector<Screen> out;
    for (const char *file : {"guikit/data/gui.rsc", "console/xokumen/data/xokumen.rsc", "demo/guidemo.rsc"}) {
      gui_object *before = object_stack;
      const std::string path = std::string(OKU_SOURCE_DIR "/") + file;
      if (read_rsc_file(path.c_str(), 0) != -1) out.push_back({file, "", "", 0, 0, 0, 0, -1, -1, {}, 0, 0, 0});
      for (Screen &s : screens_of(file, object_stack, before)) out.push_back(s);
    }
    return out;
  }();
  return all;
}

}  // namespace layouttest
