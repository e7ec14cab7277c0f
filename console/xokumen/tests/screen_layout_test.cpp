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

namespace {
// The console's first window shows who is connected where and the console's
// messages for the whole session: a screen that opens inside it (one the first
// window can hold) lies clear of that line and of the message area, frame included.
TEST(ScreenLayout, ScreensInsideTheFirstWindowLeaveItsMessagesInSight) {
  const Screen *first = nullptr;
  for (const Screen &s : screens())
    if (s.name == "login3_win") first = &s;
  ASSERT_NE(first, nullptr);
  std::vector<Box> kept;
  for (const Box &b : first->boxes)
    if (b.name == "login3_server" || b.name == "login3_msgip") kept.push_back(b);
  ASSERT_EQ(kept.size(), 2u) << "the line and the message area of the first window";
  int inside = 0;
  for (const Screen &s : screens()) {
    if (s.width < 0 || s.name == "login3_win" || s.file == "demo/guidemo.rsc") continue;
    const Box frame{s.name, s.x, s.y, s.width + 2 * s.border, s.height + 2 * s.border, false, "", false};
    if (frame.x < 0 || frame.y < 0 || frame.x + frame.width > first->width || frame.y + frame.height > first->height)
      continue;  // opens in a window of its own
    ++inside;
    for (const Box &k : kept)
      EXPECT_FALSE(overlap(frame, k)) << where(s) << " (" << frame.width << "x" << frame.height << "+" << frame.x << "+"
                                      << frame.y << ") covers " << k.name << " (" << k.width << "x" << k.height << "+"
                                      << k.x << "+" << k.y << ")";
  }
  EXPECT_GT(inside, 100) << "the screens that open inside the first window";
}
}  // namespace
