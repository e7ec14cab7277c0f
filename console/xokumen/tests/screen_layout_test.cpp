// The layout of every screen the product ships (the console's, the toolkit's own and
// the demo's), from the resource files and the toolkit's grid: what a person can read
// on a screen when it first shows. Each failure names the file, the screen and the
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/xokumen/tests/screen_layout.h"

namespace {
using layouttest::Box;
using layouttest::Screen;

// Objects that stand at one place and are never shown together: of each group the
// program shows one part (one or more objects) at a time and hides the others.
using Part = std::vector<std::string>;
const std::vector<std::vector<Part>> shown_in_turn = {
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

int part_of(const std::vector<Part> &group, const std::string &name) {
  for (size_t i = 0; i < group.size(); ++i)
    if (std::find(group[i].begin(), group[i].end(), name) != group[i].end()) return static_cast<int>(i);
  return -1;
}

bool in_turn(const std::string &a, const std::string &b) {
  for (const std::vector<Part> &group : shown_in_turn) {
    const int pa = part_of(group, a), pb = part_of(group, b);
    if (pa >= 0 && pb >= 0 && pa != pb) return true;
  }
  return false;
}

// Two boxes share more than the one pixel line of a frame.
bool overlap(const Box &a, const Box &b) {
  const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 1 && h > 1;
}

std::string where(const Screen &s) { return s.file + ": " + s.name + " (\"" + s.title + "\")"; }

const std::vector<Screen> &screens() {
  const std::vector<Screen> &all = layouttest::shipped_screens();
  for (const Screen &s : all)
    if (s.width < 0) ADD_FAILURE() << s.file << " could not be read whole";
  return all;
}

TEST(ScreenLayout, EveryFileHasScreens) {
  std::set<std::string> files;
  for (const Screen &s : screens()) files.insert(s.file);
  EXPECT_EQ(files, (std::set<std::string>{"guikit/data/gui.rsc", "console/xokumen/data/xokumen.rsc",
                                          "guikit/demo/guidemo.rsc"}));
}

TEST(ScreenLayout, EveryObjectLiesInsideItsScreen) {
  for (const Screen &s : screens())
    for (const Box &b : s.boxes)
      if (!(b.x >= 0 && b.y >= 0 && b.x + b.width <= s.width && b.y + b.height <= s.height))
        ADD_FAILURE() << where(s) << ": " << b.name << " at " << b.x << "," << b.y << " " << b.width << "x" << b.height
          << " leaves the screen of " << s.width << "x" << s.height;
}

TEST(ScreenLayout, NoTwoObjectsOverlap) {
  for (const Screen &s : screens())
    for (size_t i = 0; i < s.boxes.size(); ++i)
      for (size_t j = i + 1; j < s.boxes.size(); ++j) {
        const Box &a = s.boxes[i], &b = s.boxes[j];
        if (overlap(a, b) && !in_turn(a.name, b.name))
          ADD_FAILURE() << where(s) << ": " << a.name << " and " << b.name << " overlap";
      }
}

TEST(ScreenLayout, NothingCoversTheTitle) {
  for (const Screen &s : screens()) {
    if (s.title.empty()) continue;
    const Box title = layouttest::title_band(s);
    for (const Box &b : s.boxes)
      if (overlap(title, b)) ADD_FAILURE() << where(s) << ": " << b.name << " covers the title";
  }
}

// A label that stands before a zone on the zone's line is its caption, and says what
// the zone holds.
TEST(ScreenLayout, EveryCaptionHasItsText) {
  for (const Screen &s : screens())
    for (const Box &label : s.boxes) {
      if (!label.caption || !label.text.empty()) continue;
      for (const Box &zone : s.boxes)
        if (zone.is_zone && zone.y == label.y && zone.x >= label.x + label.width &&
            zone.x - (label.x + label.width) <= calc_width(2))
          ADD_FAILURE() << where(s) << ": " << label.name << ", the caption of " << zone.name << ", has no text";
    }
}

}  // namespace

namespace {
// A screen the console opens inside another one (its window a child of the other's)
// lies wholly inside it, or the part beyond is cut away.
TEST(ScreenLayout, ChildScreensLieInsideTheirParents) {
  const struct {
    const char *child, *parent;
  } opened_inside[] = {
      {"jrnl_win", "bkpdone_win"},     // a backup's journal, from the completed backups
      {"tpcreate_win", "tpmain_win"},  // a new tape, from the tape list
      {"tpexamine_win", "tpmain_win"},
      {"plstat_win", "plmain_win"},     // a pool's statistics, from the pool list
      {"libshow_win", "libmain_win"},   // a new or examined library, from the library list
  };
  std::map<std::string, const Screen *> by_name;
  for (const Screen &s : screens()) by_name[s.name] = &s;
  for (const auto &row : opened_inside) {
    const Screen *c = by_name[row.child], *p = by_name[row.parent];
    ASSERT_TRUE(c && p) << row.child << " in " << row.parent;
    EXPECT_TRUE(c->left >= 0 && c->top >= 0 && calc_width(c->right + 1) < p->width &&
                calc_height(c->bottom + 1) < p->height)
        << row.child << " (columns " << c->left << "-" << c->right << ", lines " << c->top << "-" << c->bottom
        << ") is cut by " << row.parent << " (" << p->width << "x" << p->height << " pixels)";
  }
}
}  // namespace
