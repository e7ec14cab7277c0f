// The editor driven through XTest: cursor moves with the goal x, clicks, scrolling
// to keep the cursor in view, the editing keys in read-write and read-only mode,
// the end of an edit, and the drawing of the text after tabs.
#include "guiwidgets/tests/editor_world.h"

#include <sys/resource.h>

#include "testsupport/x_pixels.h"

namespace {
using edtest::Editor;
using guitest::calls;

using EditorKeys = Editor;

// Cell counts assume a cursor that starts at cell 0: six Rights reach cell 6, and Down onto "ab"
// stops at cell 2. The goal x is kept apart from the cursor's own x, so passing through the short
// line does not lose it.
TEST_F(EditorKeys, VerticalMovesKeepTheGoalX) {
  ASSERT_TRUE(open({"a long line of text", "ab", "another long line"}, 2));
  ASSERT_TRUE(type({XK_Right, XK_Right, XK_Right, XK_Right, XK_Right, XK_Right}));
  const int goal = w->cursor->x;
  EXPECT_EQ(cell_index(), 6);
  ASSERT_TRUE(type({XK_Down}));
  EXPECT_EQ(line_index(), 1);
  EXPECT_EQ(cell_index(), 2);  // the end of the short line
  ASSERT_TRUE(type({XK_Down}));
  EXPECT_EQ(line_index(), 2);
  EXPECT_EQ(w->cursor->x, goal);
  ASSERT_TRUE(type({XK_Up, XK_Up}));
  EXPECT_EQ(line_index(), 0);
  EXPECT_EQ(cell_index(), 6);
  // Up from the first line, left from its start: the bell, no move.
  ASSERT_TRUE(type({XK_Up, XK_Home, XK_Left}));
  EXPECT_EQ(cell_index(), 0);
  // Home moves without ringing, so the three keys give two bells.
  EXPECT_EQ(bells(), 2);
}

TEST_F(EditorKeys, AClickPastALineEndKeepsToLineEnds) {
  ASSERT_TRUE(open({"first line", "second", "third line is longest"}, 2));
  const int lh = ed_line_height(w);
  // The pointer is half way down the second row and well right of "second", so the click lands on
  // that line's end, cell 6.
  ASSERT_TRUE(click_at(250, ED_MARGIN + lh + lh / 2));
  EXPECT_EQ(line_index(), 1);
  EXPECT_EQ(cell_index(), 6);
  // The goal is a marker here and not a pixel position, so vertical moves go to the end of
  // whatever line they reach: cell 21 on the third line, then cell 10 on the first.
  EXPECT_EQ(w->goal_x, ED_LINE_END);
  ASSERT_TRUE(type({XK_Down}));
  EXPECT_EQ(cell_index(), 21);
  ASSERT_TRUE(type({XK_Up, XK_Up}));
  EXPECT_EQ(cell_index(), 10);
  // A click on a character: the cell whose middle is right of the pointer.
  ASSERT_TRUE(click_at(ED_MARGIN + 1, ED_MARGIN + 2 * lh + 1));
  EXPECT_EQ(line_index(), 2);
  EXPECT_EQ(cell_index(), 0);
  // The goal becomes the x of the chosen cell, not that of the pointer, which was one pixel
  // further right.
  EXPECT_EQ(w->goal_x, 0);
}

TEST_F(EditorKeys, MovingRightAlongALongLineScrollsByWholeStepsToTheMiddle) {
  ASSERT_TRUE(open({std::string(200, 'm')}, 2, nullptr, 200, 100));
  const int right = w->margin_right;
  int moves = 0;
  // The loop stops at the first scroll. The bound equals the line's length, so a view that does
  // not scroll ends in the assertion below and not in an endless loop.
  while (w->cursor->x_offset == 0 && moves < 200) {
    ASSERT_TRUE(type({XK_Right}));
    ++moves;
  }
  ASSERT_GT(w->cursor->x_offset, 0);
  EXPECT_EQ(w->cursor->x_offset % w->hstep, 0);
  const int shown = w->cursor->x - w->cursor->x_offset;
  // Together these two checks say that the scroll took the fewest steps that bring the cursor to
  // the middle or left of it. With a width of 200 and a step of 10, the cursor would show between
  // 91 and 100.
  EXPECT_LE(shown, w->header.width / 2);
  EXPECT_GT(shown + w->hstep, w->header.width / 2);
  // This cell is where the cursor stood before the last move. It must already be within one step
  // of the right margin, otherwise the view scrolled too early.
  EXPECT_GT(w->cells[moves - 1].x, right - w->hstep);
}

TEST_F(EditorKeys, AScrollOfAWholeWindowRedrawsAndASmallerOneCopies) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
  ASSERT_TRUE(open(lines, 0, nullptr, 200, 120));
  const int h = w->header.height;
  // The result tells how the view was moved: 0 for an unchanged offset, 2 for a whole window
  // redrawn, 4 for a shorter move that copies. Going from h + vstep back to vstep is again exactly
  // h, hence 2.
  EXPECT_EQ(edscroll_vertical(w, frame->vsb, 0), 0);
  EXPECT_EQ(edscroll_vertical(w, frame->vsb, h), 2);
  EXPECT_EQ(edscroll_vertical(w, frame->vsb, h + w->vstep), 4);
  EXPECT_EQ(edscroll_vertical(w, frame->vsb, w->vstep), 2);
  EXPECT_EQ(edscroll_vertical(w, frame->vsb, 0), 4);
  // The copied view equals the view drawn whole at the same offset.
  ASSERT_EQ(edscroll_vertical(w, frame->vsb, 3 * w->vstep), 4);
  flush();
  const xtest::Image copied = xtest::grab(input, w->header.window);
  // The view goes one window height away and comes back to the same offset. Both moves are whole
  // redraws, so nothing of the copied picture is left in the second grab.
  ASSERT_EQ(edscroll_vertical(w, frame->vsb, 3 * w->vstep + h), 2);
  ASSERT_EQ(edscroll_vertical(w, frame->vsb, 3 * w->vstep), 2);
  flush();
  const xtest::Image whole = xtest::grab(input, w->header.window);
  EXPECT_TRUE(copied.rgb == whole.rgb);
}

TEST_F(EditorKeys, ReturnSplitsTheLineAtTheCursor) {
  ASSERT_TRUE(open({"abc", "def"}, 2));
  ASSERT_TRUE(type({XK_Return}));
  EXPECT_EQ(text(), (std::vector<std::string>{"", "abc", "def"}));
  EXPECT_EQ(line_index(), 1);
  ASSERT_TRUE(type({XK_Right, XK_Return}));
  EXPECT_EQ(text(), (std::vector<std::string>{"", "a", "bc", "def"}));
  ASSERT_TRUE(type({XK_Right, XK_Right, XK_Return}));
  EXPECT_EQ(text(), (std::vector<std::string>{"", "a", "bc", "", "def"}));
  EXPECT_EQ(line_index(), 3);
  EXPECT_EQ(w->cursor->y, 3 * ed_line_height(w));
  EXPECT_EQ(w->state & ED_MODIFIED, ED_MODIFIED);
}

TEST_F(EditorKeys, BackspaceAndDeleteJoinLinesAndRingAtTheEnds) {
  ASSERT_TRUE(open({"ab", "cd"}, 2));
  // The start of the text: nothing to remove.
  ASSERT_TRUE(type({XK_BackSpace}));
  EXPECT_EQ(bells(), 1);
  // The join leaves the cursor at the seam, cell 2 of "abcd". Delete then takes the "c" to its
  // right without moving, and Backspace takes the "b" to its left, ending at cell 1.
  ASSERT_TRUE(type({XK_Down, XK_BackSpace}));
  EXPECT_EQ(text(), std::vector<std::string>{"abcd"});
  EXPECT_EQ(cell_index(), 2);
  EXPECT_EQ(w->cursor->y, 0);
  ASSERT_TRUE(type({XK_Delete}));
  EXPECT_EQ(text(), std::vector<std::string>{"abd"});
  ASSERT_TRUE(type({XK_BackSpace}));
  EXPECT_EQ(text(), std::vector<std::string>{"ad"});
  EXPECT_EQ(cell_index(), 1);
  // The end of the last line: nothing to join.
  ASSERT_TRUE(type({XK_Right, XK_Delete}));
  EXPECT_EQ(text(), std::vector<std::string>{"ad"});
  EXPECT_EQ(bells(), 2);
}

TEST_F(EditorKeys, ControlYDeletesLinesButNeverTheLast) {
  ASSERT_TRUE(open({"one", "two", "three"}, 2));
  ASSERT_TRUE(type({XK_Down, XK_y}, XK_Control_L));
  EXPECT_EQ(text(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(line_index(), 1);
  // "three" has no line after it, and that alone refuses the deletion, though "one" still stands
  // before it.
  ASSERT_TRUE(type({XK_y}, XK_Control_L));
  EXPECT_EQ(text(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(bells(), 1);
}

TEST_F(EditorKeys, PagingMovesByTwoThirdsAndNotAboveTheTop) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  ASSERT_TRUE(open(lines, 2, nullptr, 200, 150));
  ASSERT_TRUE(type({XK_Down}));
  const int before_cell = w->cursor->x, before_line = line_index();
  ASSERT_TRUE(type({XK_Prior}));
  EXPECT_EQ(line_index(), before_line);
  EXPECT_EQ(w->cursor->x, before_cell);
  EXPECT_EQ(w->cursor->y_offset, 0);
  const int step = (w->header.height / 3) * 2, lh = ed_line_height(w);
  const int lines_per_page = (step + lh - 1) / lh;
  ASSERT_TRUE(type({XK_Next}));
  EXPECT_EQ(line_index(), 1 + lines_per_page);
  EXPECT_EQ(w->cursor->y_offset, lines_per_page * lh);
  ASSERT_TRUE(type({XK_r}, XK_Control_L));
  EXPECT_EQ(line_index(), 1);
  EXPECT_EQ(w->cursor->y_offset, 0);
}

TEST_F(EditorKeys, ATabTypedBetweenTwoTabsKeepsTheTextOnItsStop) {
  ASSERT_TRUE(open({"a\tb\tc"}, 2));
  const int stop = 4 * zero_width();
  EXPECT_EQ(w->cells[4].x, 2 * stop);  // c
  ASSERT_TRUE(type({XK_Right, XK_Right, XK_Right, XK_Tab}));
  EXPECT_EQ(text(), std::vector<std::string>{"a\tb\t\tc"});
  // In zero widths, "b" starts at 4 and the new tab at 5. That tab runs to 8 and the old one from
  // there to 12, where "c" now stands.
  EXPECT_EQ(w->cells[3].x, stop + zero_width());
  EXPECT_EQ(w->cells[5].x, 3 * stop);
  // Left steps back over the new tab, so Backspace removes "b". The tab after it takes up the
  // freed width and "c" stays at the third stop.
  ASSERT_TRUE(type({XK_Left, XK_BackSpace}));
  EXPECT_EQ(text(), std::vector<std::string>{"a\t\t\tc"});
  EXPECT_EQ(w->cells[4].x, 3 * stop);
}

TEST_F(EditorKeys, ReadOnlyKeysMoveTheCursor) {
  ASSERT_TRUE(open({"abc", "def"}, 0));
  setfocus(&w->header, 1);
  ASSERT_TRUE(type({XK_x, XK_x}));
  EXPECT_EQ(cell_index(), 2);
  // In read-only mode Delete steps left just as Backspace does, while a printable key steps right
  // and Return goes down a line.
  ASSERT_TRUE(type({XK_Delete}));
  EXPECT_EQ(cell_index(), 1);
  ASSERT_TRUE(type({XK_BackSpace}));
  EXPECT_EQ(cell_index(), 0);
  ASSERT_TRUE(type({XK_Return}));
  EXPECT_EQ(line_index(), 1);
  // Tab is passed on to the screen; Shift-Tab always is.
  calls().clear();
  ASSERT_TRUE(type({XK_Tab}));
  EXPECT_EQ(text(), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(w->state & ED_MODIFIED, 0);
}

TEST_F(EditorKeys, AltKeysAndShiftTabAreNeverTaken) {
  ASSERT_TRUE(open({"abc"}, 2));
  ASSERT_TRUE(type({XK_x}, XK_Alt_L));
  ASSERT_TRUE(type({XK_Tab}, XK_Shift_L));
  EXPECT_EQ(text(), std::vector<std::string>{"abc"});
  // The same keys without a modifier are inserted, which shows that the editor was writable and
  // receiving keys.
  ASSERT_TRUE(type({XK_x, XK_Tab}));
  EXPECT_EQ(text(), std::vector<std::string>{"x\tabc"});
}

TEST_F(EditorKeys, ReadOnlyDeletionMakesTheTextModified) {
  ASSERT_TRUE(open({"one", "two"}, 0));
  // Deleting a line does not check the mode, so even a read-only text becomes modified. GM_OK then
  // needs a save, which is refused, and the message does not reach the screen.
  ASSERT_TRUE(type({XK_y}, XK_Control_L));
  EXPECT_EQ(text(), std::vector<std::string>{"two"});
  send_msg(GM_OK, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"CANT_SAVE: Read only"});
  EXPECT_FALSE(saw("main.user", GM_OK));
  // The question answered no: the edit goes on, modified.
  answer(false);
  send_msg(GM_ABORT, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_EQ(asked, "Do you really want to quit current edition ?");
  EXPECT_FALSE(saw("main.user", GM_ABORT));
  EXPECT_EQ(w->state & ED_MODIFIED, ED_MODIFIED);
  // Yes: the modifications are given up and the edit ends.
  answer(true);
  send_msg(GM_ABORT, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_EQ(asked, "Do you really want to quit current edition ?");
  EXPECT_TRUE(saw("main.user", GM_ABORT));
  EXPECT_EQ(w->state & ED_MODIFIED, 0);
}

TEST_F(EditorKeys, AnUnmodifiedTextEndsWithoutQuestionOrWrite) {
  const std::string path = file("same.txt");
  write_file(path, "same\n");
  ASSERT_TRUE(open({}, 2, path.c_str()));
  // With the file removed after loading, a write would make it appear again, so its absence below
  // proves that GM_OK saved nothing.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  send_msg(GM_OK, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_TRUE(saw("main.user", GM_OK));
  EXPECT_FALSE(exists(path));
  send_msg(GM_ABORT, &w->header, &w->header, 0, 0);
  flush();
  EXPECT_TRUE(saw("main.user", GM_ABORT));
  EXPECT_EQ(name_to_object("askok_window", 0), nullptr);  // never asked
}

TEST_F(EditorKeys, TypingAFullLineGrowsItsCells) {
  ASSERT_TRUE(open({""}, 2, nullptr, 300, 60));
  for (int i = 0; i < 2995; ++i) edadd_char(w, 'a' + i % 26);
  ASSERT_TRUE(type({XK_v, XK_w, XK_x, XK_y, XK_z}));
  ASSERT_EQ(text().size(), 1u);
  EXPECT_EQ(text()[0].size(), 3000u);
  EXPECT_EQ(text()[0].substr(2995), "vwxyz");
  // The cursor's place after the last character needs a cell of its own: 3000 characters take 3001
  // cells.
  EXPECT_GE(w->cell_capacity, 3001);
  EXPECT_EQ(cell_index(), 3000);
}

// The write-protection check needs a user the file's modes apply to: as root,
// the real and effective ids become those of an unprivileged user while the
// save runs, the saved id keeping the way back.
class AsUser {
 public:
  AsUser() {
    if (::getuid() != 0) return;
    // The group changes first, while the user id is still 0, because an unprivileged user could
    // not take a new group.
    switched_ = ::setresgid(65534, 65534, 0) == 0 && ::setresuid(65534, 65534, 0) == 0;
  }
  ~AsUser() {
    if (!switched_) return;
    // The saved id 0 permits this return. The checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a destructor.
    EXPECT_EQ(::setresuid(0, 0, 0), 0);
    EXPECT_EQ(::setresgid(0, 0, 0), 0);
  }
  // False only when the tests run as root and the switch failed.
  bool ok() const { return switched_ || ::getuid() != 0; }

 private:
  bool switched_ = false;
};

TEST_F(EditorKeys, AWriteProtectedFileTurnsTheEditorReadOnly) {
  const std::string path = file("locked.txt");
  write_file(path, "locked\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);  // the test's own directory
  ASSERT_TRUE(open({}, 2, path.c_str()));
  // The protection does not stop the edit. It is found at the save, which then sets the mode to 0
  // and leaves the typed text in the editor.
  ASSERT_TRUE(type({XK_x}));
  EXPECT_EQ(text(), std::vector<std::string>{"xlocked"});
  int saved;
  {
    // Only the save runs under the other ids. They are restored at the end of this block, before
    // the file is read back.
    AsUser user;
    ASSERT_TRUE(user.ok());
    saved = ed_save(&w->header);
  }
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"WRITPROTECT: File is write-protected"});
  EXPECT_EQ(w->mode, 0);
  EXPECT_EQ(read_file(path), "locked\n");
  // Now read-only: typing moves, Tab is passed on.
  const int cell = cell_index();
  ASSERT_TRUE(type({XK_y, XK_Tab}));
  EXPECT_EQ(text(), std::vector<std::string>{"xlocked"});
  EXPECT_EQ(cell_index(), cell + 1);
}

// ---- drawing ----

TEST_F(EditorKeys, TheTextAfterATabStartsAtItsStop) {
  ASSERT_TRUE(open({"\t|", "|"}, 0));
  // The focus elsewhere: no cursor in the picture.
  setfocus(win(GUI_ZONE, "other", main_screen, 350, 250, 20, 20), 1);
  ASSERT_NE(getfocus(), &w->header);
  flush();
  const xtest::Image img = xtest::grab(input, w->header.window);
  const int lh = ed_line_height(w), stop = 4 * zero_width();
  // Gives the columns that hold at least one pure black pixel in the text row starting at top. The
  // break lists a column once, so the result ascends and its front and back are the bar's left and
  // right edges.
  auto dark_columns = [&](int top) {
    std::vector<int> xs;
    for (int x = 0; x < img.width; ++x)
      for (int y = top; y < top + lh; ++y)
        if (img.at(x, y) == 0x000000u) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  const std::vector<int> first = dark_columns(ED_MARGIN), second = dark_columns(ED_MARGIN + lh);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // The same bar, moved right by exactly one stop.
  EXPECT_EQ(first.front(), second.front() + stop);
  EXPECT_EQ(first.back(), second.back() + stop);
  EXPECT_GE(second.front(), ED_MARGIN);
}
}  // namespace
