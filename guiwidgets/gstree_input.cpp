// A selection tree under the keyboard and the pointer: the current item and its
// moves over the grid, scrolling and half pages, the letter search, the keys, and
// the mouse with its double click on timer 1 and the mode-3 drag that paints the
// first item's state over the boxes it passes.
#include <X11/keysym.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gimage.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gstree.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int DOUBLE_CLICK_TIMER = 1;

// PITEM holds a pointer to the item's geometry, stored as a property value. An element without it
// gives null, and the walks below use that to step over elements that have no place on screen.
static stree_item_geom *geom_of(plist_elem *e) {
  char **v = e ? xgetprop(e, "PITEM") : nullptr;
  return v && *v ? reinterpret_cast<stree_item_geom *>(*v) : nullptr;
}

// A null element gives null, so a move with no current item ends like one at the end of the list.
static plist_elem *next_item(plist_elem *e) {
  for (e = e ? e->next : nullptr; e && !geom_of(e); e = e->next) {
  }
  return e;
}
static plist_elem *prev_item(plist_elem *e) {
  for (e = e ? e->prev : nullptr; e && !geom_of(e); e = e->prev) {
  }
  return e;
}
static plist_elem *first_item(gui_stree *t) {
  plist_elem *e = t->list ? t->list->elems : nullptr;
  return e && !geom_of(e) ? next_item(e) : e;
}

static void clear_typed(gui_stree *t) {
  t->typed_count = 0;
  t->typed[0] = '\0';
}

// Takes window coordinates and adds the scroll offset to y to search in content coordinates.
// Without a hit it returns null and leaves zone as it was, so callers test the item before the
// zone.
plist_elem *stree_get_item(gui_stree *t, int x, int y, int *zone) {
  GUI_ASSERT(t, nullptr);
  const int cy = y + t->offset;
  const int s = t->shadow ? get_shad_attr(&t->header, t->shadow, 1) : 0;
  for (plist_elem *e = first_item(t); e; e = next_item(e)) {
    stree_item_geom *g = geom_of(e);
    // Stopping here relies on the list being laid out with tops that do not decrease: once an item
    // starts below the point, those after it do too.
    if (g->top > cy) break;
    if (x < g->left || x > g->right || cy < g->top || cy > g->bottom) continue;
    if (zone) {
      // In modes 2 and 3 the box at the left edge is zone 2 and the rest zone 3. With left 10, an
      // image 16 wide and a shadow of 2, the box is 20 wide: x 29 is zone 2, x 30 is zone 3.
      const int b = (t->mode == 2 || t->mode == 3) ? (t->sel_image ? t->sel_image->width + 2 * s : t->row_height) : s;
      *zone = (t->mode == 2 || t->mode == 3) && x < g->left + b ? 2 : 3;
    }
    return e;
  }
  return nullptr;
}

void stree_set_current(gui_stree *t, plist_elem *item) {
  GUI_ASSERT(t);
  plist_elem *old = t->cur_item;
  // The change comes before both draws, so the old item is redrawn when it is no longer the
  // current one.
  t->cur_item = item;
  if (old && old != item) stree_draw_itemstate(t, old, nullptr);
  if (item) stree_draw_itemstate(t, item, nullptr);
  if (!item || item == old) return;
  char path[STREE_PATH_MAX + 1];
  std::snprintf(path, sizeof path, "%s", t->cur_dir);
  // stree_mk_filename empties the path for an item without a kind or a name, hence the test of
  // path[0]. For ".." it leaves the directory itself.
  if (stree_mk_filename(item, path) && path[0]) xmodprop(item, "FULL_FILE_NAME", path);
  stree_post_item(t, GM_STREE_BROWSE, item);
}

void stree_scroll(gui_stree *t, gui_object *sb, int offset) {
  GUI_ASSERT(t);
  if (offset < 0) offset = 0;
  // An unchanged offset returns before the bar or the window is touched.
  if (offset == t->offset) return;
  const int old = t->offset;
  t->offset = offset;
  if (!sb) sb = stree_frame(t)->sb;
  if (sb) i_scroll_setval(sb, offset);
  if ((t->header.flags & OBJ_SHOWN) && t->header.display) gui_scroll_vert(&t->header, old, offset);
}

void stree_check_viewable(gui_stree *t) {
  stree_item_geom *g = geom_of(t->cur_item);
  if (!g) return;
  const int H = t->header.height;
  if (g->top >= t->offset && g->bottom < t->offset + H) return;
  // Puts the item near the middle instead of just inside the edge. With a height of 200 and offset
  // 0, an item at 300 to 319 gives 319 - 100 = 219 and shows at 81 to 100.
  int to = (g->bottom >= t->offset + H ? g->bottom : g->top) - H / 2;
  if (to < 0) to = 0;
  stree_scroll(t, nullptr, to);
}

void stree_go_to_item(gui_stree *t, plist_elem *item) {
  clear_typed(t);
  if (!item || item == t->cur_item) return;
  // The current item must be set first, because stree_check_viewable reads it from the tree.
  stree_set_current(t, item);
  stree_check_viewable(t);
}

void stree_go_home(gui_stree *t, int bell_flag) {
  plist_elem *e = first_item(t);
  if (!e || e == t->cur_item) {
    if (bell_flag) stree_bell(t, e ? "First elem" : "No elem");
    return;
  }
  stree_go_to_item(t, e);
}

void stree_go_end(gui_stree *t, int bell_flag) {
  plist_elem *last = nullptr;
  for (plist_elem *e = first_item(t); e; e = next_item(e)) last = e;
  if (!last || last == t->cur_item) {
    if (bell_flag) stree_bell(t, last ? "Last elem" : "No elem");
    return;
  }
  stree_go_to_item(t, last);
}

void stree_go_left(gui_stree *t, int bell_flag) {
  plist_elem *p = prev_item(t->cur_item);
  if (!p) {
    if (bell_flag) stree_bell(t, "First line");
    return;
  }
  stree_go_to_item(t, p);
}

void stree_go_right(gui_stree *t, int bell_flag) {
  plist_elem *n = next_item(t->cur_item);
  if (!n) {
    if (bell_flag) stree_bell(t, "Last line");
    return;
  }
  stree_go_to_item(t, n);
}

// The item a row away: as many items as there are columns, back (-1) or on (1).
static void go_row(gui_stree *t, int dir, int bell_flag) {
  // With one column a row is a single item, so the plain step does the work and rings its own
  // bell.
  if (t->columns <= 1) {
    if (dir < 0)
      stree_go_left(t, bell_flag);
    else
      stree_go_right(t, bell_flag);
    return;
  }
  plist_elem *cur = t->cur_item;
  stree_item_geom *g = geom_of(cur);
  if (!g) return;
  auto step = [dir](plist_elem *e) { return dir < 0 ? prev_item(e) : next_item(e); };
  plist_elem *e = step(cur);
  if (!e) {
    if (bell_flag) stree_bell(t, dir < 0 ? "First Col" : "Last Col");
    return;
  }
  // Past the rest of the current row first.
  int taken = 1;
  // Counts the steps out of the current row; the first one is already taken. With 4 columns, going
  // down from item 5 passes 6 and 7 and stops at 8, the start of the next row, after 3 steps.
  while (e && geom_of(e)->top == g->top) {
    e = step(e);
    ++taken;
  }
  if (!e) {
    if (bell_flag) stree_bell(t, dir < 0 ? "First line" : "Last line");
    return;
  }
  // Completes the count to one full row, which keeps the column: from 8 one more step gives 9. If
  // the list ends first, the current item stays where it was.
  while (taken < t->columns) {
    plist_elem *n = step(e);
    if (!n) {
      if (bell_flag) stree_bell(t, dir < 0 ? "First col" : "Last col");
      return;
    }
    e = n;
    ++taken;
  }
  stree_go_to_item(t, e);
}

void stree_go_up(gui_stree *t, int bell_flag) { go_row(t, -1, bell_flag); }
void stree_go_down(gui_stree *t, int bell_flag) { go_row(t, 1, bell_flag); }

// After a half page: the item at the window's left middle becomes current.
static void current_at_middle(gui_stree *t) {
  const int H = t->header.height;
  plist_elem *e = stree_get_item(t, 2, H / 2, nullptr);
  // The first probe can fall between two items; the second looks half a row lower.
  if (!e) e = stree_get_item(t, 2, H / 2 + t->row_height / 2, nullptr);
  // Not stree_go_to_item, whose visibility check could scroll again and undo the half page.
  if (e) stree_set_current(t, e);
  redraw(&t->header, -1, -1, -1, -1);
}

void stree_page_up(gui_stree *t, int bell_flag) {
  int to = t->offset - t->header.height / 2;
  if (to < 0) to = 0;
  if (to == t->offset) {
    if (bell_flag) stree_bell(t, "First page");
    return;
  }
  stree_scroll(t, nullptr, to);
  current_at_middle(t);
}

void stree_page_down(gui_stree *t, int bell_flag) {
  int to = t->offset + t->header.height / 2;
  // The lower limit has to come after this one: a content of 200 in a window of 300 gives -100
  // here, which the next line turns into 0.
  if (to > t->content_height - t->header.height) to = t->content_height - t->header.height;
  if (to < 0) to = 0;
  if (to == t->offset) {
    if (bell_flag) stree_bell(t, "Last page");
    return;
  }
  stree_scroll(t, nullptr, to);
  current_at_middle(t);
}

void stree_find_item_by_letter(gui_stree *t, char c) {
  if (!std::isprint(static_cast<unsigned char>(c))) return;
  t->click_state = 4;
  // Nineteen letters and the terminator take 20 bytes; a further letter starts a new search text.
  if (t->typed_count >= 19) clear_typed(t);
  t->typed[t->typed_count++] = c;
  t->typed[t->typed_count] = '\0';
  for (plist_elem *e = first_item(t); e; e = next_item(e)) {
    const char *name = stree_prop(e, "NOM");
    // Each letter searches again from the first item with all the letters typed so far, so "r"
    // then "e" looks for a name starting with "re".
    if (name && mystrncasecmp(name, t->typed, t->typed_count) == 0) {
      if (e != t->cur_item) {
        // stree_go_to_item would clear the typed letters and the next one could not extend the
        // search.
        stree_set_current(t, e);
        stree_check_viewable(t);
      }
      return;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "No match [%s]", t->typed);
  stree_bell(t, text);
  clear_typed(t);
}

// ---- keys and pointer ---------------------------------------------------------------

static int key_press(gui_stree *t, const gui_xevent *ev) {
  const KeySym sym = ev->keysym;
  const bool ctrl = ev->event.xkey.state & ControlMask;
  // Moves and opening forget the letters typed.
  auto move = [t](void (*fn)(gui_stree *, int), int bell_flag) {
    // Cleared here as well because the page moves do not pass through stree_go_to_item, and a move
    // that ends in a bell returns before it.
    clear_typed(t);
    fn(t, bell_flag);
  };
  if (sym == XK_Up || sym == XK_KP_Up) {
    move(stree_go_up, 1);
  } else if (sym == XK_Down || sym == XK_KP_Down) {
    move(stree_go_down, 1);
  } else if (sym == XK_Left || sym == XK_KP_Left) {
    move(stree_go_left, 1);
  } else if (sym == XK_Right || sym == XK_KP_Right) {
    move(stree_go_right, 1);
  } else if (sym == XK_Return || sym == XK_Linefeed || sym == XK_KP_Enter) {
    stree_validate(t, nullptr, 2);
  } else if (sym == XK_space) {
    stree_validate(t, nullptr, 1);
    // Repeated presses mark one item after another; the zero keeps the bell quiet at the last one.
    if (t->mode == 3) stree_go_right(t, 0);
  } else if (sym == XK_Home || sym == XK_KP_Home || (ctrl && sym == XK_a)) {
    move(stree_go_home, 1);
  } else if (sym == XK_End || sym == XK_KP_End || (ctrl && sym == XK_z)) {
    move(stree_go_end, 1);
  } else if (sym == XK_Prior || sym == XK_KP_Prior || (ctrl && sym == XK_r)) {
    move(stree_page_up, 1);
  } else if (sym == XK_Next || sym == XK_KP_Next || (ctrl && sym == XK_c)) {
    move(stree_page_down, 1);
  } else if (sym == XK_slash && !ctrl) {
    stree_gotop(&t->header, nullptr, 0, nullptr);
  } else if (!ctrl && ev->key_text[0] && !ev->key_text[1]) {
    // Takes keys that give exactly one byte of text, after the bound keys above, so a space or a
    // slash does not join the search.
    stree_find_item_by_letter(t, ev->key_text[0]);
  }
  return -1;
}

static int selected_bit(plist_elem *e, gui_stree *t) { return stree_entry_state(t, e) & STREE_ST_SELECTED; }

// click_state runs 1 for a press with no double click pending, 2 for a press on the text with the
// timer running, 3 once that press is released. A press that finds 3 is the second click and opens
// the current item, which the first one set.
static void button_press(gui_stree *t, const XButtonEvent &b) {
  if (t->click_state == 3) {
    remove_timer(&t->header, DOUBLE_CLICK_TIMER);
    t->click_state = 1;
    stree_validate(t, nullptr, 2);
    return;
  }
  t->click_state = 1;
  int zone = 0;
  plist_elem *e = stree_get_item(t, b.x, b.y, &zone);
  if (!e) return;
  stree_go_to_item(t, e);
  if (zone != 2) {
    add_timer(&t->header, DOUBLE_CLICK_TIMER, stree_timeout, 0);
    t->click_state = 2;
    return;
  }
  // Read before the validation below toggles the item; button_motion compares the boxes it passes
  // with this earlier state.
  t->ref_state = selected_bit(e, t);
  stree_validate(t, e, 1);
}

static void button_motion(gui_stree *t, const XMotionEvent &m) {
  int zone = 0;
  plist_elem *e = stree_get_item(t, m.x, m.y, &zone);
  if (!e) return;
  if (t->mode != 3) {
    stree_go_to_item(t, e);
    return;
  }
  if (zone == 2) {
    stree_go_to_item(t, e);
    // Once the toggle has changed the bit it differs from ref_state, so further motion inside the
    // same box does not toggle it back.
    if (selected_bit(e, t) == t->ref_state) stree_validate(t, e, 1);
  } else if (e != t->cur_item) {
    // Leaving the pressed item ends the double click: in state 1 the release does not lead to 3,
    // so the next press counts as a first one.
    remove_timer(&t->header, DOUBLE_CLICK_TIMER);
    t->click_state = 1;
    stree_go_to_item(t, e);
  }
}

int stree_input(gui_stree *t, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *ev = reinterpret_cast<gui_xevent *>(lparam);
  if (!ev) return 0;
  const int type = ev->event.type;
  // Tab returns 0 before anything else and leaves the click state alone. Keys with Mod1 also
  // return 0 below, on press and release alike.
  if ((type == KeyPress || type == KeyRelease) &&
      (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab || ev->keysym == XK_ISO_Left_Tab))
    return 0;
  // Wheel buttons go to the scroll bar, press and release both, before the switch can take them
  // for clicks.
  if ((type == ButtonPress || type == ButtonRelease) &&
      (ev->event.xbutton.button == Button4 || ev->event.xbutton.button == Button5)) {
    if (gui_object *sb = stree_frame(t)->sb) send_msg_uniq_dest(GM_XEVENT, &t->header, sb, wparam, lparam);
    return -1;
  }
  switch (type) {
    case KeyPress:
      return ev->event.xkey.state & Mod1Mask ? 0 : key_press(t, ev);
    case KeyRelease:
      return ev->event.xkey.state & Mod1Mask ? 0 : -1;
    case ButtonPress:
      button_press(t, ev->event.xbutton);
      return -1;
    case ButtonRelease:
      if (t->click_state == 2) t->click_state = 3;
      return -1;
    case MotionNotify:
      button_motion(t, ev->event.xmotion);
      return -1;
    default:
      // Any other event puts the state at 4, so the next press starts a new click.
      t->click_state = 4;
      return -1;
  }
}
