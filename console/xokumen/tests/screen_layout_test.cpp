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
using layouttest::in_turn;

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
                                          "demo/guidemo.rsc"}));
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
