// The selection list under the keyboard and the pointer: the list window's
// procedure, the scroll bars' procedure, the moves of the current element (each
// computing the new index from the old one, never rescanning the list), the letter
// search, the double click on timer 1, the marks per mode and the pop-up's ending.
#include <X11/keysym.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/ghelp.h"
#include "guikit/gmenu.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscroll.h"
#include "guikit/gzone.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

// Turns the events and messages that reach the list window into moves of the current element,
// changed marks and notifications to the notified object. sel_proc dispatches; a GM_XEVENT goes
// through on_xevent to the key and pointer handlers, which work out a target and end in
// sel_set_current or sel_validate. cur_elem and cur_index must name the same element, because
// moves walk from the one and count from the other. The handlers also share the typed prefix and
// click_state: 1 at rest, 2 pressed, 3 released and waiting for a second press, 4 sequence broken
// off.
static constexpr int DOUBLE_CLICK_TIMER = 1;
static constexpr int MARK_ON = 2, MARK_OFF = 0;

// fmt may hold at most one %s; a null arg is replaced by an empty string, and text beyond 63
// characters is cut.
void sel_bell(gui_sellist *w, const char *fmt, const char *arg) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, arg ? arg : "");
  OKU_LOG(40, SEL_MODULE, 0, "Warning: %s", text);
  bell(&w->header);
}

static void clear_typed(gui_sellist *w) {
  w->typed[0] = '\0';
  w->typed_len = 0;
}

// In a grid the result counts cells, not rows: with first_visible 2, three cells per row and index
// 8 it is 8 - 6 = 2. An element above the window gives a negative number.
static int line_of_index(gui_sellist *w, int index) {
  return w->dispmode == SEL_GRID && w->per_row > 0 ? index - w->first_visible * w->per_row
                                                     : index - w->first_visible;
}

// Setting the element that is already current normally posts nothing; the ALL_MOTIONS option asks
// for the message all the same, except while the list has a placeholder.
static void sel_report_same_motion(gui_sellist *w) {
  if (sel_option(w, "ALL_MOTIONS") && !w->placeholder && w->cur_elem) sel_post(w, GM_SELLIST_MOTION, 0, w->cur_elem);
}

// The caller must pass the index that belongs to e, counted among shown elements; it is stored
// unchecked, and later relative moves start from it. This does not scroll, so the moves call
// sel_check_viewable afterwards.
void sel_set_current(gui_sellist *w, plist_elem *e, int index) {
  if (e == w->cur_elem) {
    sel_report_same_motion(w);
    return;
  }
  plist_elem *old = w->cur_elem;
  // Taken before cur_index is overwritten, as the old element's line can't be worked out
  // afterwards.
  const int old_line = line_of_index(w, w->cur_index);
  w->prev_elem = old;
  w->cur_elem = e;
  w->cur_index = index;
  // cur_elem already names the new element here, so the old line is redrawn as one that is no
  // longer current.
  if (old && old != w->placeholder) sel_draw_box(w, old, old_line);
  sel_draw_box(w, e, line_of_index(w, index));
  if (sel_option(w, "AUTO_UPDATE")) i_sellist_update_zones(w);
  sel_post(w, GM_SELLIST_MOTION, 0, e);
}

// Moves the first visible line to a row, moving the window's content by copying.
static void scroll_to(gui_sellist *w, int first) {
  if (first == w->first_visible) return;
  const int old = w->first_visible;
  w->first_visible = first;
  if (gui_object *vsb = sel_frame(w)->vsb) scroll_setval(vsb->name, first);
  // A hidden window has no content to copy, so just the row and the bar change. From row 2 to row
  // 5 with lines of 20 pixels, the offsets passed are 40 and 100.
  if ((w->header.flags & OBJ_SHOWN) && w->header.display)
    gui_scroll_vert(&w->header, old * w->line_height, first * w->line_height);
}

// Scrolls by the least that brings the current row fully into the window. With a height of 100,
// lines of 20, first row 0 and current row 7, the loop stops at first = 3, where (7 - 3 + 1) * 20
// just fits. In a window lower than one line it stops at the row itself.
void sel_check_viewable(gui_sellist *w) {
  const int lh = w->line_height;
  if (lh <= 0) return;
  const int row = w->dispmode == SEL_GRID && w->per_row > 0 ? w->cur_index / w->per_row : w->cur_index;
  int first = w->first_visible;
  while ((row - first + 1) * lh > w->header.height && first < row) ++first;
  if (row < first) first = row;
  scroll_to(w, first);
}

// The shown element n steps away (negative: back), stopping at the ends; the steps
// taken in *taken.
static plist_elem *walk(gui_sellist *w, plist_elem *e, int steps, int *taken) {
  *taken = 0;
  for (; steps > 0; --steps, ++*taken) {
    plist_elem *n = next_shown(e, w->main_prop);
    if (!n) break;
    e = n;
  }
  // Going back makes the count negative, so callers add it to the old index whatever the
  // direction.
  for (; steps < 0; ++steps, --*taken) {
    plist_elem *p = prev_shown(e, w->main_prop);
    if (!p) break;
    e = p;
  }
  return e;
}

// The nearest sensitive element in a direction (1 or -1) from e (excluded), with
// the distance.
static plist_elem *sensitive_step(gui_sellist *w, plist_elem *e, int dir, int *distance) {
  *distance = 0;
  // Insensitive elements passed over count in the distance: with two of them in between, it is 3.
  // Null means the end was reached first, and the distance is then of no use.
  for (;;) {
    e = dir > 0 ? next_shown(e, w->main_prop) : prev_shown(e, w->main_prop);
    ++*distance;
    if (!e || !sel_is_insensitive(e)) return e;
  }
}

// The placeholder can be the current element without being a line of the list to move from, so it
// counts as none.
static bool has_current(gui_sellist *w) { return w->cur_elem && w->cur_elem != w->placeholder; }

static void move_first(gui_sellist *w);

// times counts sensitive elements, not positions. From index 4, two steps with distances 1 and 3
// lead to index 8. If the list ends early, the steps made so far still count; the bell rings when
// not even one was possible.
static void move_step(gui_sellist *w, int dir, int times) {
  // A list left without a current element starts again from its first line.
  if (!w->cur_elem && first_shown(w->list, w->main_prop)) {
    move_first(w);
    return;
  }
  if (!has_current(w)) return;
  plist_elem *e = w->cur_elem, *found = nullptr;
  int index = w->cur_index;
  for (int k = 0; k < times; ++k) {
    int d;
    plist_elem *n = sensitive_step(w, e, dir, &d);
    if (!n) break;
    e = found = n;
    index += dir * d;
  }
  if (!found) {
    sel_bell(w, dir > 0 ? "Last line" : "First line");
    return;
  }
  sel_set_current(w, found, index);
  sel_check_viewable(w);
}

// Index 0 belongs to the first shown element. When that one is insensitive the bell rings and the
// current element stays; no later one is tried.
static void move_first(gui_sellist *w) {
  plist_elem *e = first_shown(w->list, w->main_prop);
  if (!e || sel_is_insensitive(e)) {
    sel_bell(w, "No elem");
    return;
  }
  sel_set_current(w, e, 0);
  sel_check_viewable(w);
}

static void move_last(gui_sellist *w) {
  if (!has_current(w)) return;
  int taken;
  // elem_count steps are more than can remain, so the walk stops at the last element and taken
  // tells how far it was: from index 3 of 10 it is 6, giving index 9.
  plist_elem *e = walk(w, w->cur_elem, w->elem_count, &taken);
  if (sel_is_insensitive(e)) {
    sel_bell(w, "No elem");
    return;
  }
  sel_set_current(w, e, w->cur_index + taken);
  sel_check_viewable(w);
}

static void move_page(gui_sellist *w, int dir) {
  if (!has_current(w) || w->line_height <= 0) return;
  // A page is about two thirds of the window, so some lines stay in sight: height 300 with lines
  // of 20 gives 2 * 100 / 20 = 10 elements. A window too low for one line by this measure gives 0,
  // which the next line turns into the whole list.
  int n = (2 * (w->header.height / 3)) / w->line_height;
  if (n == 0) n = w->elem_count;
  int taken;
  plist_elem *e = walk(w, w->cur_elem, dir * n, &taken);
  int index = w->cur_index + taken;
  // Goes on in the same direction past insensitive elements; if the list ends first, nothing moves
  // and no bell rings.
  while (e && sel_is_insensitive(e)) {
    e = dir > 0 ? next_shown(e, w->main_prop) : prev_shown(e, w->main_prop);
    index += dir;
  }
  if (!e) return;
  sel_set_current(w, e, index);
  sel_check_viewable(w);
}

// An index out of range or an insensitive target is ignored silently, so callers that depend on
// the move must compare cur_index afterwards, as button_motion does. keep_typed is for the letter
// search, whose prefix has to survive its own move.
static void go_to(gui_sellist *w, int index, bool keep_typed) {
  if (!keep_typed) clear_typed(w);
  if (index < 0 || index >= w->elem_count) return;
  if (!w->cur_elem) {  // no current element: counted from the first line
    int taken;
    plist_elem *e = walk(w, first_shown(w->list, w->main_prop), index, &taken);
    if (!e || sel_is_insensitive(e)) return;
    sel_set_current(w, e, taken);
    sel_check_viewable(w);
    return;
  }
  if (!has_current(w)) return;
  if (index == w->cur_index) {
    sel_report_same_motion(w);
    return;
  }
  int taken;
  // The difference is signed, so one walk serves both directions: from index 7 to 4 it takes -3
  // steps.
  plist_elem *e = walk(w, w->cur_elem, index - w->cur_index, &taken);
  if (sel_is_insensitive(e)) return;
  sel_set_current(w, e, w->cur_index + taken);
  sel_check_viewable(w);
}

void sel_go_to_item(gui_sellist *w, int index) { go_to(w, index, false); }

// The two kinds differ in modes 1 and 3, where activate just notifies and leaves the marks alone.
// In the other modes both change the mark.
enum class validate_kind { toggle, activate };

static void sel_validate(gui_sellist *w, validate_kind kind) {
  clear_typed(w);
  plist_elem *cur = w->cur_elem;
  if (!cur) return;
  const bool placeholder = cur == w->placeholder;
  // An element with a menu item runs it instead of being marked; when execute_item returns 0, the
  // normal handling follows.
  if (const char *item = line_text(cur, "GUI_MENUITEM"); *item && !placeholder)
    if (execute_item(&w->header, item)) return;
  if (kind == validate_kind::activate && w->mode == 1) {
    if (!placeholder) sel_post(w, GM_SELLIST_ACTIVATE, 0, cur);
    return;
  }
  if (kind == validate_kind::activate && w->mode == 3) {
    if (!placeholder) post_msg(GM_SELLIST_DONE, &sel_frame(w)->header, w->notified, 0, 0);
    return;
  }
  // Mode 2 keeps a single mark. The loop also clears the current element's own, so now comes out
  // true below, and choosing a marked element again leaves it marked.
  if (w->mode == 2)
    for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop))
      if (xgetpnode(e, "SELECT")) {
        xremprop(e, "SELECT");
        if (e != cur) sel_draw_box(w, e, w->sel_line);
      }
  const bool now = !xgetpnode(cur, "SELECT");
  if (now)
    xmodaddprop(cur, "SELECT", "1");
  else
    xremprop(cur, "SELECT");
  // The message carries the new state: -1 for marked, 0 for unmarked. In the modes that post a
  // second message below, this one is queued first.
  sel_post(w, GM_SELLIST_SELECT, now ? -1 : 0, cur);
  sel_draw_box(w, cur, line_of_index(w, w->cur_index));
  if (w->mode == 2) {
    // Sends the buffered drawing to the X server now, so the new mark need not wait for whatever
    // GM_SELLIST_DONE sets off.
    XFlush(w->header.display);
    w->sel_line = line_of_index(w, w->cur_index);
    sel_post(w, GM_SELLIST_DONE, 0, cur);
  } else if (w->mode == SEL_POPUP) {
    sel_post(w, GM_SELLIST_DONE, 0, cur);
  } else if (w->mode == SEL_JOURNAL) {
    sel_post(w, GM_JOURNAL_SELECT, 0, cur);
  }
}

static void sel_find_item_by_letter(gui_sellist *w, char c) {
  if (!std::isprint(static_cast<unsigned char>(c))) return;
  // The prefix starts afresh once it holds 19 characters, so typed needs room for 20 with the
  // terminator.
  if (w->typed_len > 18) clear_typed(w);
  w->typed[w->typed_len++] = c;
  w->typed[w->typed_len] = '\0';
  int index = 0;
  // Each letter searches again from the first line with the longer prefix: after "b" and "a", the
  // first sensitive element starting with "ba" is taken. index advances over insensitive elements
  // too, as go_to counts them.
  for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop), ++index)
    if (!sel_is_insensitive(e) && mystrncasecmp(sel_text(w, e), w->typed, w->typed_len) == 0) {
      go_to(w, index, true);
      return;
    }
  // The bell's text is built from typed, so clearing has to come after it.
  sel_bell(w, "No match [%s]", w->typed);
  clear_typed(w);
}

// ---- the pointer

// The index under a point, -1 for none; *mark_column when the point is in the mark
// column of a line.
static int sel_get_line(gui_sellist *w, int x, int y, bool *mark_column) {
  *mark_column = false;
  const int lh = w->line_height;
  if (lh <= 0 || (y < 0 && w->first_visible == 0)) return -1;
  // A pointer dragged above the window has a negative y, and division rounds towards zero, hence
  // the extra 1: y = -5 with lines of 20 and first_visible 3 gives row 2, not 3. A y below the
  // window gives rows further down in the same way, so dragging can scroll.
  const int row = y / lh + w->first_visible - (y < 0 ? 1 : 0);
  int index = row;
  // Row 2 with three cells per row of width 50 and x = 130 gives 2 * 3 + 2 = 8.
  if (w->dispmode == SEL_GRID && w->per_row > 0 && w->cell_width > 0) index = row * w->per_row + x / w->cell_width;
  if (index < 0 || index >= w->elem_count) return -1;
  // Mode 1 has no mark column, so a press there is handled as an ordinary click.
  if (w->mode != 1) {
    const char *named = sel_option(w, "GUI_ICON_SELECTED");
    *mark_column = x < (named ? sel_mark_width(w) : w->line_height);
  }
  return index;
}

static void button_press(gui_sellist *w, const XButtonEvent &b) {
  bool mark;
  const int index = sel_get_line(w, b.x, b.y, &mark);
  if (index >= 0) go_to(w, index, false);
  clear_typed(w);
  // In a pop-up the press just moves; the choice is made by the release.
  if (w->mode == SEL_POPUP) return;
  if (mark) {
    // Read before sel_validate changes the mark: dragging down the column then treats just those
    // elements that are in the state the first one had.
    w->mark_state = w->cur_elem && xgetpnode(w->cur_elem, "SELECT") ? MARK_ON : MARK_OFF;
    sel_validate(w, validate_kind::toggle);
    return;
  }
  if (w->options & SEL_ONE_TOUCH) {
    // With SEL_ONE_TOUCH no timer is needed: state 2 lets the release activate by itself.
    w->click_state = 2;
  } else if (index >= 0 && w->click_state == 3) {
    // The second press came before the timer ran out. The timer is removed so that it can't put
    // the state to 4 after this activation.
    remove_timer(&w->header, DOUBLE_CLICK_TIMER);
    w->click_state = 1;
    sel_validate(w, validate_kind::activate);
  } else {
    add_timer(&w->header, DOUBLE_CLICK_TIMER, sellist_timeout, 0);
    w->click_state = 2;
  }
}

static void button_release(gui_sellist *w, const XButtonEvent &b) {
  char *content = nullptr;
  if (dnd_get_content(&w->header, &content) && content) {
    if (w->notified)
      post_msg(GM_DND_INITIATE, &sel_frame(w)->header, w->notified, 0, reinterpret_cast<intptr_t>(content));
    // A release that ends a drag must not also count as a click, so it returns before any
    // activation.
    return;
  }
  if (w->mode == SEL_POPUP) {
    sel_validate(w, validate_kind::activate);
    return;
  }
  if (w->click_state != 2) return;
  if (w->options & SEL_ONE_TOUCH) {
    bool mark;
    // Sliding off the line before letting go cancels the activation.
    if (sel_get_line(w, b.x, b.y, &mark) == w->cur_index && has_current(w)) sel_validate(w, validate_kind::activate);
    w->click_state = 1;
  } else {
    w->click_state = 3;
  }
}

static void button_motion(gui_sellist *w, const XMotionEvent &m) {
  bool mark;
  const int index = sel_get_line(w, m.x, m.y, &mark);
  if (mark) {
    go_to(w, index, false);
    // go_to may have refused the line, for instance an insensitive one; without the index test the
    // element left behind would be toggled instead. In mode 3 the toggle makes the mark differ
    // from mark_state, so more motion on the same line doesn't flip it back.
    if (w->cur_elem && w->cur_index == index &&
        (xgetpnode(w->cur_elem, "SELECT") ? MARK_ON : MARK_OFF) == w->mark_state)
      sel_validate(w, validate_kind::toggle);
    return;
  }
  if (w->options & SEL_NO_FOLLOW) return;
  if (w->mode == 1 || w->mode == 2) {
    go_to(w, index, false);
  } else if (index >= 0 && index != w->cur_index) {
    // Reaching another line breaks off the double click, so presses on two different lines don't
    // add up to one.
    remove_timer(&w->header, DOUBLE_CLICK_TIMER);
    w->click_state = 1;
    go_to(w, index, false);
  }
}

// ---- keys

static int key_release(gui_sellist *w, const gui_xevent *ev) {
  const KeySym sym = ev->keysym;
  const bool ctrl = ev->event.xkey.state & ControlMask;
  const bool grid = w->dispmode == SEL_GRID;
  // Up and Down move by this many elements: one line in a list, one row of cells in a grid.
  const int per_row = grid && w->per_row > 0 ? w->per_row : 1;
  if (sym == XK_Left || sym == XK_Right) {
    if (grid) {
      clear_typed(w);
      move_step(w, sym == XK_Right ? 1 : -1, 1);
    } else if (w->widest > 0 && (sym == XK_Right || w->hpos > 0)) {
      // The offset runs from 0 to what sticks out: a widest line of 500 in a window of 300 allows
      // 0 to 200. When everything fits the range is just 0, and Right does nothing.
      const int limit = w->widest - w->header.width;
      const int hpos = w->hpos + (sym == XK_Right ? 1 : -1);
      if (hpos >= 0 && hpos <= (limit > 0 ? limit : 0)) {
        w->hpos = hpos;
        if (gui_object *hsb = sel_frame(w)->hsb) scroll_setval(hsb->name, hpos);
        sel_redraw(w);
      }
    }
    return -1;
  }
  // Space is left out because it toggles the mark. Any key that is not text ends the letter search
  // before it acts, so the next letter starts a new prefix.
  const bool text_key = !ctrl && ev->key_text[0] && !ev->key_text[1] && sym < 0x100 && sym != XK_space;
  if (!text_key) clear_typed(w);
  if (sym == XK_Up || sym == XK_KP_Up) {
    move_step(w, -1, per_row);
  } else if (sym == XK_Down || sym == XK_KP_Down) {
    move_step(w, 1, per_row);
  } else if (sym == XK_Prior || sym == XK_KP_Prior || (ctrl && sym == XK_r)) {
    move_page(w, -1);
  } else if (sym == XK_Next || sym == XK_KP_Next || (ctrl && sym == XK_c)) {
    move_page(w, 1);
  } else if (sym == XK_Home || sym == XK_KP_Home || (ctrl && sym == XK_a)) {
    move_first(w);
  } else if (sym == XK_End || sym == XK_KP_End || (ctrl && sym == XK_z)) {
    move_last(w);
  } else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Linefeed) {
    sel_validate(w, validate_kind::activate);
  } else if (sym == XK_space) {
    sel_validate(w, validate_kind::toggle);
    // Where several marks may stand, moving on lets repeated spaces mark one line after another.
    if (w->mode == 3) move_step(w, 1, 1);
  } else if (sym == XK_Delete) {
    // The list is not changed here; removing anything is up to the notified object.
    post_msg(GM_SELLIST_DELETE, &sel_frame(w)->header, w->notified, 0, 0);
  } else {
    if (text_key) sel_find_item_by_letter(w, ev->key_text[0]);
    // Typing between two clicks breaks off the double click: the next press counts as a first one.
    w->click_state = 4;
  }
  return -1;
}

static bool is_tab(KeySym sym) { return sym == XK_Tab || sym == XK_KP_Tab || sym == XK_ISO_Left_Tab; }

static int on_xevent(gui_sellist *w, gui_xevent *ev, unsigned short wparam, intptr_t lparam) {
  const int type = ev->event.type;
  // Tab keys get 0, not handled, and so pass on to widget_answer instead of acting on the list.
  if ((type == KeyPress || type == KeyRelease) && is_tab(ev->keysym)) return 0;
  if ((type == ButtonPress || type == ButtonRelease) &&
      (ev->event.xbutton.button == Button4 || ev->event.xbutton.button == Button5)) {
    // X reports the wheel as buttons 4 and 5. They go to the vertical bar, or the horizontal one
    // if there is no other, before the pointer code could take them for clicks.
    gui_sellistmain *f = sel_frame(w);
    if (gui_object *sb = f->vsb ? f->vsb : f->hsb) send_msg_uniq_dest(GM_XEVENT, &w->header, sb, wparam, lparam);
    return -1;
  }
  switch (type) {
    case KeyPress:
      // The press is claimed without effect, since keys act on release; with Mod1 both are left to
      // others.
      return ev->event.xkey.state & Mod1Mask ? 0 : -1;
    case KeyRelease:
      return ev->event.xkey.state & Mod1Mask ? 0 : key_release(w, ev);
    case ButtonPress:
      button_press(w, ev->event.xbutton);
      return -1;
    case ButtonRelease:
      button_release(w, ev->event.xbutton);
      return -1;
    case MotionNotify:
      button_motion(w, ev->event.xmotion);
      return -1;
    default:
      w->click_state = 4;
      return -1;
  }
}

void sel_leave_popup(gui_sellist *w) {
  gui_sellistmain *f = sel_frame(w);
  // Reports the element sel_start_elem gives directly, while the closing message is queued; the
  // frame is hidden last.
  if (plist_elem *e = sel_start_elem(w)) sel_send(w, GM_SELLIST_MOTION, 0, e);
  post_msg(GM_SELLIST_DONE, &f->header, w->notified, 0, 0);
  i_hide(&f->header);
}

// In pop-up mode the focus leaving for anything but the list's own parts or the
// zone's button part tells the zone.
static bool is_own_part(gui_sellist *w, gui_object *obj) {
  gui_sellistmain *f = sel_frame(w);
  if (!obj) return false;
  if (obj == &w->header || obj == &f->header || obj == f->vsb || obj == f->hsb) return true;
  // The type must be tested before the cast, as the notified object need not be a zone.
  const gui_object *zone = w->notified;
  return zone && zone->type == GUI_ZONE && reinterpret_cast<const gui_zone *>(zone)->part == obj;
}

static void on_scroll(gui_sellist *w, gui_object *src, unsigned short wparam, intptr_t lparam) {
  if (wparam == 2) return;
  gui_sellistmain *f = sel_frame(w);
  const int value = static_cast<int>(lparam);
  if (src && src == f->hsb) {
    const int limit = w->widest - w->header.width;
    // Values past the end are ignored, while negative ones become 0; the corrected value is then
    // written back to the bar.
    if (value == w->hpos || value > limit) return;
    w->hpos = value < 0 ? 0 : value;
    scroll_setval(src->name, w->hpos);
    sel_redraw(w);
    return;
  }
  if (value < 0 || value > w->total_lines) return;
  scroll_to(w, value);
  // In a pop-up the current element follows the scrolling, to the line that is now first.
  if (w->mode == SEL_POPUP) go_to(w, value, false);
}

static void set_both_sensitive(gui_sellist *w, bool on) {
  gui_sellistmain *f = sel_frame(w);
  const bool both = (f->header.flags & OBJ_SENSITIVE) && (w->header.flags & OBJ_SENSITIVE);
  const bool either = (f->header.flags & OBJ_SENSITIVE) || (w->header.flags & OBJ_SENSITIVE);
  // Skips the work when both objects already agree with the request. If just one of them does, the
  // pair is brought back in step.
  if (on ? both : !either) return;
  for (gui_object *o : {&f->header, &w->header}) o->flags = on ? (o->flags | OBJ_SENSITIVE) : (o->flags & ~OBJ_SENSITIVE);
  if (is_visible(&w->header)) sel_redraw(w);
}

// r is -1 for a handled message and 0 otherwise, and widget_answer gets it in either case.
int sel_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *w = reinterpret_cast<gui_sellist *>(obj);
  const bool popup = w->mode == SEL_POPUP;
  int r = 0;
  switch (msg) {
    case GM_ABORT:
      w->click_state = 1;
      if (popup) {
        sel_leave_popup(w);
        r = -1;
      }
      break;
    case GM_CALL_MENU: {
      const char *menu = sel_option(w, "MENU");
      if (!menu) break;
      r = -1;
      // With a MENU option set, these two values are claimed but open no menu.
      if (wparam == 4 || wparam == 16) break;
      const int at = wparam == 8 ? -2 : -1;
      if (!open_menu(menu, obj->name, obj->name, at, at)) xspacef("SELLIST_MENU", "Can't open menu\n'%s'", menu);
      break;
    }
    case GM_SCROLL:
      on_scroll(w, src, wparam, lparam);
      r = -1;
      break;
    case GM_TIMER:
      // The time for a second click is over. State 4 makes the next press a first one, and a
      // button still held down no longer arms a double click on release.
      w->click_state = 4;
      r = -1;
      break;
    case GM_EXPOSE: {
      const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      // Redraws just the exposed band when the event gives one, else the full height.
      if (ev && ev->box_height > 0)
        sel_draw(w, ev->region, ev->box_y, ev->box_height);
      else
        sel_draw(w, nullptr, 0, obj->height);
      break;
    }
    case GM_FOCUS_IN:
      if (popup) send_msg(GM_XZINLIST_FOCUS_IN, &sel_frame(w)->header, w->notified, 0, 0);
      r = -1;
      break;
    case GM_FOCUS_OUT:
      if (popup && wparam != 2 && !is_own_part(w, reinterpret_cast<gui_object *>(lparam)))
        send_msg(GM_XZINLIST_FOCUS_OUT, &sel_frame(w)->header, w->notified, wparam, lparam);
      r = -1;
      break;
    case GM_HELP: {
      const char *token = sel_option(w, "HELP");
      // Without a HELP option the notified object's name is the key, and the list's own name if
      // there is no such object.
      if (!token) token = w->notified ? w->notified->name : obj->name;
      r = show_help(obj, w->main_attr, token, 0) ? -1 : 0;
      break;
    }
    case GM_ILL_BUTPRESS:
      if (popup) {
        sel_leave_popup(w);
        r = -1;
      } else {
        w->click_state = 1;
      }
      break;
    case GM_IMAGE_NAME:
      show_help(obj, w->main_attr, nullptr, -1);
      r = -1;
      break;
    case GM_INSENSITIVE:
      set_both_sensitive(w, false);
      r = -1;
      break;
    case GM_SENSITIVE:
      set_both_sensitive(w, true);
      r = -1;
      break;
    case GM_MENU_DONE:
      setfocus(obj, 1);
      r = -1;
      break;
    case GM_XEVENT:
      if (auto *ev = reinterpret_cast<gui_xevent *>(lparam)) r = on_xevent(w, ev, wparam, lparam);
      break;
    default:
      break;
  }
  return widget_answer(SEL_MODULE, r, obj, msg, wparam, lparam);
}

// Keys that reach a scroll bar are handed to the list window, so they work there as in the list.
// The parent's type is tested before the cast; tabs and other messages return 0 and stay with the
// bar.
int selsb_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  if (msg != GM_XEVENT || !obj || !obj->parent || obj->parent->type != GUI_SELLISTMAIN) return 0;
  const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
  if (!ev || (ev->event.type != KeyPress && ev->event.type != KeyRelease) || is_tab(ev->keysym)) return 0;
  gui_sellist *w = reinterpret_cast<gui_sellistmain *>(obj->parent)->list_window;
  send_msg_uniq_dest(msg, obj, &w->header, wparam, lparam);
  return -1;
}
