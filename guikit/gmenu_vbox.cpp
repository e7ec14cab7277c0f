/*
 * Shows a menu description as a column of items in a window on the root, for pop-up menus and for
 * submenus of bars and boxes. open_menu_vbox sizes the box with getvboxsize, fits it into its
 * owner's area, links it to its parent menu and focuses it. menu_vbox_proc then handles drawing,
 * keys, clicks and highlight. The first box of a chain without a bar also gets menu_vbox_top_proc,
 * which ends the chain on Escape, Tab or lost focus and passes drag events on. A chain is linked
 * through parent upwards and child downwards, and closing and raising depend on both.
 */
#include "guikit/gmenu_vbox.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "guikit/garrow.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gshadow.h"
#include "guikit/gfocus.h"
#include "guikit/gimage.h"
#include "guikit/gmenu_bar.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "runtime/log.h"

static constexpr int MODULE = 850;

namespace {
gui_menu_window *mw(gui_object *o) { return as_menu_window(o); }

// The cell of a box item.
struct Cell {
  int x, y, width, height;
};
// Cells span the width between the shadows and meet without a gap. With t = 2, an item from 6 to
// 22 has a cell from 2 to 26, and the next item, starting at 30, has its cell begin at 26.
Cell cell_of(gui_object *window, gui_item_node *n) {
  const int t = menu_thickness(window);
  return {t, n->start - t - 2, window->width - 2 * t, n->end - n->start + 2 * t + 4};
}

// A box also hears when something covers it.
constexpr long VBOX_EVENT_MASK = MENU_EVENT_MASK | VisibilityChangeMask;

// A window manager raises a shell when it gets to the request, which can be after the
// box that the same click opened over it: the shell then hides the box. A covered box
// brings its chain back on top, the deepest box first and each parent box just under
// its child, when a window that is not of the chain lies above it; once per opening of
// the chain's top box, so that the open menus of two programs never take turns.
bool is_shown_box(gui_object *o) {
  return o && o->type == GUI_MENU_WINDOW && (o->flags & OBJ_SHOWN) && mw(o)->win_type == MENU_WIN_VBOX;
}

// Looks at stacking order, not at overlap: a viewable window outside the chain that lies above the
// chain's lowest box counts. This tells a foreign window from the chain's own submenu, which also
// covers part of its parent. A failed query, or no chain window among the root's children, gives
// false.
bool covered_by_another_window(Display *display, const std::vector<Window> &chain) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  const auto in_chain = [&](Window w) { return std::find(chain.begin(), chain.end(), w) != chain.end(); };
  // Bottom to top: every window above the chain's lowest one.
  bool covered = false;
  unsigned i = 0;
  while (i < count && !in_chain(children[i])) ++i;
  for (++i; i < count && !covered; ++i) {
    XWindowAttributes a;
    // Unmapped windows keep their place in the stacking order but hide nothing, so they do not
    // count; neither does one whose attributes cannot be read.
    covered = !in_chain(children[i]) && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable;
  }
  if (children) XFree(children);
  return covered;
}

// Any box of the chain may get the visibility event, so the work starts by climbing to the top
// box, which holds the once-only mark, and then walks down the child links.
void bring_back_on_top(gui_object *window) {
  gui_object *top = window;
  while (is_shown_box(top->parent)) top = top->parent;
  gui_menu_window *tw = mw(top);
  if (tw->raised_back || !is_shown_box(top)) return;
  std::vector<Window> chain;  // the deepest box first
  for (gui_object *o = top; is_shown_box(o); o = mw(o)->child) chain.insert(chain.begin(), o->window);
  if (!covered_by_another_window(window->display, chain)) return;
  // Set before raising, as the restacking can itself cause new visibility events that lead back
  // here.
  tw->raised_back = -1;
  // XRestackWindows leaves the first window of its list where it is and puts the others below it
  // in order, so the deepest box has to be raised on its own first.
  XRaiseWindow(window->display, chain.front());
  if (chain.size() > 1) XRestackWindows(window->display, chain.data(), static_cast<int>(chain.size()));
}

// Closes from the deepest box upwards until no submenu is left, then gives the top box itself back
// to the pool. The window may be reused after that, so callers return without touching it.
void close_chain(gui_object *window) {
  report_menu_done(window);
  while (close_last_menu(window, 0)) {
  }
  close_child_menu(window, 0);
  i_hide(window);
  give_back_menu_id(window);
}
}  // namespace

// Takes a window from the pool under the owner and resets what an earlier use may have left in it.
// The parent can be a menu window, which makes this box part of its chain, or the object a pop-up
// is opened on.
gui_object *create_menu_vbox(gui_object *pane, gui_object *parent, gui_object *owner) {
  gui_menu_pane *p = as_menu_pane(pane);
  GUI_ASSERT(p, nullptr);
  gui_object *window = take_menu_id(owner, p->attribute, menu_vbox_proc);
  gui_menu_window *w = mw(window);
  if (!w) return nullptr;
  XSelectInput(window->display, window->window, VBOX_EVENT_MASK);
  w->pane = p;
  window->parent = parent;
  w->timer_node = nullptr;
  w->child = nullptr;
  w->win_type = MENU_WIN_VBOX;
  p->state = ITEM_PLAIN;
  p->saved_state = ITEM_RAISED;
  return window;
}

// Needs two passes: the rows share the height of the tallest item and the icon column of the
// widest icon, and both must be known before positions and widths are set. With t = 2 and a row
// height of 16, an item lies at 6 to 22, a separator after it at 30 to 36, and the box is 42 high.
void getvboxsize(gui_object *window, int *width, int *height) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane);
  gui_menu_pane *p = w->pane;
  const int t = menu_thickness(window);
  p->icon_column = 0;
  p->has_icons = 0;
  int hmax = 0;
  for (gui_item_node *n = p->first; n; n = n->next) {
    gui_item *it = n->item;
    menu_load_icon(window, p, it);
    if (it->icon) p->icon_column = std::max(p->icon_column, it->icon->width + 5);
    if (it->flags & ITEM_SEPARATOR) {
      // Marking separators inactive is what keeps hit testing from returning them.
      it->flags |= ITEM_INACTIVE;
      continue;
    }
    int h = menu_font_height(menu_item_font(window, it));
    if (it->icon) h = std::max(h, static_cast<int>(it->icon->height));
    hmax = std::max(hmax, h);
  }
  int y = 2 * t + 2, widest = 0;
  for (gui_item_node *n = p->first; n; n = n->next) {
    gui_item *it = n->item;
    n->start = y;
    if (it->flags & ITEM_SEPARATOR) {
      n->end = y + 6;
    } else {
      n->end = y + hmax;
      gui_font *font = menu_item_font(window, it);
      // The t + 2 here and the 3t + 2 added at the end make 4t + 4, which leaves 2t + 2 on each
      // side of the widest label. A submenu item reserves two font heights more for its arrow.
      int iw = (it->label ? text_width(font, it->label, static_cast<int>(std::strlen(it->label))) : 0) + t + 2;
      if (it->flags & ITEM_SUBMENU) iw += 2 * menu_font_height(font);
      if (p->has_icons) iw += p->icon_column;
      widest = std::max(widest, iw);
    }
    y += n->end - n->start + 2 * t + 4;
  }
  *height = y - 2;
  *width = widest + 3 * t + 2;
}

// The arrow is a square of three quarters of the font height, centred on the row: a font 16 high
// gives 12 pixels, starting 18 from the right edge and so leaving 6 free. The pressed state swaps
// GCs 5 and 6 and takes 4 in place of 2.
void draw_item_arrow(gui_object *window, gui_item_node *node, int state) {
  gui_item *it = node->item;
  const int fh = menu_font_height(menu_item_font(window, it));
  const int s = fh - fh / 4;
  const int x = window->width - s - s / 2;
  const int y = node->start + (node->end - node->start) / 2 - s / 2;
  const int t = menu_thickness(window);
  const int a = it->attribute;
  if (state == ITEM_PRESSED)
    draw_arrow(window, x, y, s, s, t, ARROW_RIGHT, get_gc(window, a, 6), get_gc(window, a, 5), get_gc(window, a, 4));
  else
    draw_arrow(window, x, y, s, s, t, ARROW_RIGHT, get_gc(window, a, 5), get_gc(window, a, 6), get_gc(window, a, 2));
}

void draw_itemshadow_in_vbox(gui_object *window, gui_item_node *node, int state) {
  const Cell c = cell_of(window, node);
  menu_draw_highlight(window, node->item, c.x, c.y, c.width, c.height, state);
}

void menu_vbox_draw(gui_object *window, Region region) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane);
  gui_menu_pane *p = w->pane;
  const int t = menu_thickness(window);
  for (gui_item_node *n = p->first; n; n = n->next) {
    const Cell c = cell_of(window, n);
    if (region && XRectInRegion(region, c.x, c.y, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height)) ==
                      RectangleOut)
      continue;
    gui_item *it = n->item;
    GUI_ASSERT(get_gc(window, it->attribute, 1) && get_gc(window, it->attribute, 7));
    menu_fill_cell(window, it, c.x, c.y, c.width, c.height);
    if (it->flags & ITEM_SEPARATOR) {
      it->flags |= ITEM_INACTIVE;
      // The 2 pixel line is centred in the separator's cell: with t = 2 the cell is 14 high and
      // the line starts at 6, leaving 6 above and 6 below.
      draw_shadow(window, c.x, c.y + (n->end - n->start + 2 * t + 2) / 2, c.width, 2, it->attribute, SHADOW_IN, 2,
                  nullptr);
      continue;
    }
    gui_font *font = menu_item_font(window, it);
    int x = 2 * t + 2;
    if (p->has_icons) {
      if (it->icon) draw_image(window, it->icon, get_gc(window, it->attribute, 1), x,
                               n->start + (n->end - n->start) / 2 - it->icon->height / 2);
      x += p->icon_column;
    }
    menu_draw_label(window, it, x,
                    n->start + (n->end - n->start) / 2 - menu_font_height(font) / 2 + menu_font_ascent(font));
    if (n == p->current) draw_itemshadow_in_vbox(window, n, p->state);
    if (it->flags & ITEM_SUBMENU) draw_item_arrow(window, n, n == p->current ? p->state : ITEM_PLAIN);
  }
  draw_shadow(window, 0, 0, window->width, window->height, p->attribute, get_shad_attr(window, p->shadow, 2), t,
              region);
}

// A submenu item's arrow has its own look for the pressed state, so it is redrawn with the
// highlight, both for the item left and for the one entered. A hidden box just records the change.
void itemstate_in_vbox(gui_object *window, gui_item_node *node, int state) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane && node);
  gui_menu_pane *p = w->pane;
  const bool drawn = (window->flags & OBJ_SHOWN) != 0;
  if (p->current && p->current != node) {
    if (drawn) {
      draw_itemshadow_in_vbox(window, p->current, ITEM_PLAIN);
      if (p->current->item->flags & ITEM_SUBMENU) draw_item_arrow(window, p->current, ITEM_PLAIN);
    }
    p->current = nullptr;
    p->state = ITEM_PLAIN;
  }
  p->current = node;
  p->state = state;
  if (!drawn) return;
  draw_itemshadow_in_vbox(window, node, state);
  if (node->item->flags & ITEM_SUBMENU) draw_item_arrow(window, node, state);
}

// Hits anywhere in the height of the cell, unlike the bar, which tests the label alone. Two cells
// share their border row and the upper one wins: with items at 6 to 22 and 30 to 46 and t = 2, y =
// 26 belongs to the first. Inactive items and separators give null.
gui_item_node *find_item_in_vbox(gui_object *window, int x, int y) {
  gui_menu_window *w = mw(window);
  if (!w || !w->pane || x > window->width) return nullptr;
  const int t = menu_thickness(window);
  for (gui_item_node *n = w->pane->first; n; n = n->next)
    if (n->start - t - 2 <= y && y <= n->end + t + 2) return n->item->flags & ITEM_INACTIVE ? nullptr : n;
  return nullptr;
}

int create_submenu_in_vbox(gui_object *window, gui_item_node *node) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && node, 0);
  gui_item *it = node->item;
  const int t = menu_thickness(window);
  int sx, sy;
  menu_shell_origin(w->owner, &sx, &sy);
  // The box's root position is turned into the coordinates of the owner's shell, which
  // menu_call_submenu takes. The submenu overlaps this box by 2t pixels.
  const int x = window->x - sx + window->width - 2 * t;
  // A box's first item starts at 2t + 2, so this offset puts the submenu's first row level with
  // the chosen one. Beside the first item the submenu goes up by another t.
  int y = window->y - sy + node->start - 2 * t - 2;
  if (node->start == 2 * t + 2) y -= t;
  return menu_call_submenu(window, it, x, y);
}

void open_menu_timer_in_vbox(gui_object *window) {
  menu_submenu_timer(window, itemstate_in_vbox, create_submenu_in_vbox);
}

// Pressing the item whose submenu is open keeps that box and closes the ones beyond it; another
// item closes the whole submenu first. The current item is left alone unless it is raised, and the
// timer is set for submenu items alone.
void perform_submenu_in_vbox(gui_object *window, gui_item_node *node) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane && node);
  gui_menu_pane *p = w->pane;
  const bool same = p->current == node;
  if (w->child) {
    if (same) {
      close_child_menu(w->child, 1);
      return;
    }
    close_child_menu(window, 1);
  }
  if (same && p->state != ITEM_RAISED) return;
  remove_timer(window, MENU_SUBMENU_TIMER);
  itemstate_in_vbox(window, node, ITEM_RAISED);
  if (node->item->flags & ITEM_SUBMENU) {
    w->timer_node = node;
    add_timer(window, MENU_SUBMENU_TIMER, menuvbox_open_timeout, 0);
  }
}

void activate_item_in_vbox(gui_object *window, gui_item_node *node) {
  menu_choose_node(window, node, itemstate_in_vbox, create_submenu_in_vbox);
}

// Climbs as long as the parents are menu windows. A bar or a box with menu_vbox_top_proc already
// ends the chain and dispatches drags, so a second manager below it would do that work twice.
int parent_has_top_manager(gui_object *window) {
  for (gui_object *o = window; as_menu_window(o); o = o->parent)
    if (o->class_proc == menu_bar_proc || o->user_proc == menu_vbox_top_proc) return -1;
  return 0;
}

// Works in the coordinates of the owner's shell until the very end. The wanted position is
// corrected in turn for the pointer case, the inherited direction, the right edge and the bottom
// edge, and then becomes a root position. A pane already open for this parent and owner reuses its
// window with its submenus closed.
gui_object *open_menu_vbox(gui_object *pane, gui_object *parent, gui_object *target, gui_object *owner, int x,
                           int y) {
  GUI_ASSERT(parent && is_windowed(parent) && parent->display, nullptr);
  gui_menu_pane *p = as_menu_pane(pane);
  GUI_ASSERT(p && owner, nullptr);
  gui_object *window = already_open(pane, parent, owner);
  if (window)
    close_child_menu(window, 1);
  else
    window = create_menu_vbox(pane, parent, owner);
  gui_menu_window *w = mw(window);
  if (!w) return nullptr;
  if (!p->first) return nullptr;
  int bw = 0, bh = 0;
  // Comes before the choice of the current item: the layout marks separators inactive, which the
  // test below relies on, and sets the start that placing at the pointer uses.
  getvboxsize(window, &bw, &bh);
  if (!p->current) p->current = p->first;
  if (p->current->item->flags & ITEM_INACTIVE) {
    gui_item_node *n = next_item(p->current);
    if (!n) {
      bell(window);
      OKU_LOG(10, MODULE, 0, "Bad end: %s", "No items in popus");
      return nullptr;
    }
    p->current = n;
  }
  gui_menu_window *pw = mw(parent);
  const int t = menu_thickness(window);
  int sx, sy;
  menu_shell_origin(owner, &sx, &sy);
  // The pair -2, -2 asks for a box at the pointer: its current item comes level with the pointer
  // and its left edge 10 pixels to the left. If the box would then pass the owner's lower edge,
  // its top goes to the pointer instead.
  if (x == -2 && y == -2) {
    int ox = 0, oy = 0;
    Window child;
    if (!XTranslateCoordinates(owner->display, owner->window, global_rootid->window, 0, 0, &ox, &oy, &child)) {
      x = y = 0;
    } else {
      Window r, c;
      int px = 0, py = 0, wx, wy;
      unsigned mask;
      XQueryPointer(owner->display, global_rootid->window, &r, &c, &px, &py, &wx, &wy, &mask);
      y = py - oy - p->current->start;
      x = px - ox - 10;
      if (y + bh > owner->height) y = py - oy;
      // The owner's origin, not its shell's, is the reference of these.
      x += ox - sx;
      y += oy - sy;
    }
  }
  x = std::max(x, 0);
  y = std::max(y, 0);
  const int parent_x = pw ? parent->x - sx : 0, parent_y = pw ? parent->y - sy : 0;
  w->direction = pw ? pw->direction : MENU_DIR_RIGHT;
  // A submenu goes on in its parent's direction, so a chain that turned left keeps going left
  // until there is no room; then it turns right again and keeps the x it was given.
  if (w->direction == MENU_DIR_LEFT) {
    const int lx = parent_x - bw + 3 * t + 2;
    if (lx < 0)
      w->direction = MENU_DIR_RIGHT;
    else
      x = lx;
  }
  const int W = owner->width, H = owner->height;
  if (x + bw > W) {
    // A submenu is pushed back to the right edge just when more than a third of its width still
    // separates it from its parent's left side; otherwise it flips to the left. With W = 500, bw =
    // 150 and t = 2, a parent at 250 gives x = 350, while one at 320 gives 320 - 150 + 8 = 178.
    if (pw && !(W - bw - parent_x > bw / 3)) {
      w->direction = MENU_DIR_LEFT;
      x = parent_x - bw + 3 * t + 2;
    } else {
      x = W - bw;
    }
  }
  if (y + bh > H) {
    const int fh = menu_font_height(menu_item_font(window, p->first->item));
    // Tries a box that grows upwards, its lower edge one text row's box height below y. With H =
    // 400, y = 300, bh = 200, t = 2 and a font 16 high this is 128, so the box ends at 328.
    const int above = y - bh + fh + 4 * t + 4;
    if (above >= 0 && above + bh <= H)
      y = above;
    else if (pw)
      y = H - bh - parent_y > bh / 3 ? H - bh : parent_y - bh;
    else
      y = H - bh;
  }
  x += sx;
  y += sy;
  if (y + bh < 1) y = 0;
  x = std::max(x, 0);
  y = std::max(y, 0);
  i_move_resize(window, x, y, bw, bh);
  // Decided from the parents, so a submenu of a bar or of another box does not become a manager
  // itself.
  if (!parent_has_top_manager(parent)) window->user_proc = menu_vbox_top_proc;
  w->target = target;
  // Each opening allows one new return to the top of the stacking order.
  w->raised_back = 0;
  if (pw) pw->child = window;
  // A reused box that is still shown is cleared and drawn directly, because XClearWindow causes no
  // Expose event.
  if (window->flags & OBJ_SHOWN) {
    XClearWindow(window->display, window->window);
    menu_vbox_draw(window, nullptr);
  } else {
    i_show(window);
    XRaiseWindow(window->display, window->window);
  }
  setfocus(window, 1);
  return window;
}

// ---- procedures ------------------------------------------------------------------------

static int vbox_key(gui_object *window, gui_xevent *xe) {
  gui_menu_window *w = mw(window);
  gui_menu_pane *p = w->pane;
  // Keys act on release, and the press is swallowed. Left and Right are answered with 0, since a
  // box has no use for them and bar_key does. A character that matches no item stops here, whereas
  // a bar lets it go on.
  const bool release = xe->event.type == KeyRelease;
  switch (xe->keysym) {
    case XK_Tab: case XK_KP_Tab: case XK_Left: case XK_Right:
      return 0;
    case XK_Up: case XK_Down: {
      if (!release) return -1;
      gui_item_node *n = xe->keysym == XK_Up ? previous_item(p->current) : next_item(p->current);
      if (n) itemstate_in_vbox(window, n, ITEM_RAISED);
      return -1;
    }
    case XK_Return: case XK_Linefeed: case XK_KP_Enter: case XK_space:
      if (release && p->current) activate_item_in_vbox(window, p->current);
      return -1;
    default:
      break;
  }
  if (xe->event.xkey.state & Mod1Mask) return 0;
  if (!xe->key_text[0]) return -1;
  if (release) {
    if (gui_item_node *n = menu_get_item_by_letter(window, static_cast<unsigned char>(xe->key_text[0])))
      activate_item_in_vbox(window, n);
  }
  return -1;
}

int menu_vbox_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  gui_menu_window *w = mw(obj);
  if (!w || !w->pane) return 0;
  gui_menu_pane *p = w->pane;
  switch (msg) {
    case GM_EXPOSE:
      menu_vbox_draw(obj, lparam ? reinterpret_cast<gui_xevent *>(lparam)->region : nullptr);
      return -1;
    case GM_GEOM:
      return -1;
    case GM_TIMER:
      open_menu_timer_in_vbox(obj);
      return -1;
    case GM_HELP: case GM_IMAGE_NAME:
      return menu_help(obj, msg, obj->user_proc == menu_vbox_top_proc);
    case GM_FOCUS_IN:
      if (wparam == 2) return -1;
      p->focus_flag = -1;
      if (!w->child && p->current) itemstate_in_vbox(obj, p->current, p->saved_state);
      return -1;
    case GM_FOCUS_OUT:
      if (wparam == 2) return -1;
      // Focus leaving the menus is not settled here: menu_vbox_top_proc then closes the chain, and
      // a bar does so in lose_focus. When the focus moves within the menus, the box stays open and
      // just drops its highlight.
      if ((wparam >= 3 && wparam <= 5) || !is_in_menu_tree(obj, reinterpret_cast<gui_object *>(lparam))) return 0;
      if (p->focus_flag) {
        p->focus_flag = 0;
        p->saved_state = p->state;
        if (!w->child && p->current) itemstate_in_vbox(obj, p->current, ITEM_PLAIN);
      }
      return -1;
    case GM_XEVENT: {
      auto *xe = reinterpret_cast<gui_xevent *>(lparam);
      if (!xe) return 0;
      switch (xe->event.type) {
        case KeyPress: case KeyRelease:
          return vbox_key(obj, xe);
        case ButtonPress:
          if (gui_item_node *n = find_item_in_vbox(obj, xe->event.xbutton.x, xe->event.xbutton.y))
            perform_submenu_in_vbox(obj, n);
          return -1;
        case ButtonRelease:
          // The release that ends a drag belongs to the window under the pointer, so it is left to
          // the chain's bar or top box, which clears the flag and dispatches it.
          if (is_in_motion) return 0;
          if (gui_item_node *n = find_item_in_vbox(obj, xe->event.xbutton.x, xe->event.xbutton.y))
            activate_item_in_vbox(obj, n);
          return -1;
        case VisibilityNotify:
          if (xe->event.xvisibility.state != VisibilityUnobscured) bring_back_on_top(obj);
          return -1;
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

// The screen that takes the focus back when a top box is left by Escape: the current
// screen of the stack when the box was opened over the main screen or a screen
// inside it, else the screen of the window it was opened over (a window of its
// own, which the main screen would otherwise come up over).
static gui_object *screen_after_box(gui_object *box) {
  gui_menu_window *w = mw(box);
  gui_object *from = w->target ? w->target : box->parent;
  // The test of screennumber comes before screenlist[1] is read, so an empty stack falls through
  // to the current screen.
  gui_object *top = from ? find_top_screen(from) : nullptr;
  if (top && screennumber > 0 && top != screenlist[1]) return top;
  return get_current_screen();
}

// Handles what concerns the chain as a whole and answers 0 to the rest. Focus moving to another
// menu of the same tree is no reason to close, or opening a submenu would end its own chain.
int menu_vbox_top_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  gui_menu_window *w = mw(obj);
  if (!w || !w->pane) return 0;
  switch (msg) {
    case GM_FOCUS_OUT:
      if (wparam == 2 || is_in_menu_tree(obj, reinterpret_cast<gui_object *>(lparam))) return 0;
      close_chain(obj);
      return -1;
    case GM_ILL_BUTPRESS: case GM_TAB: case GM_SHIFT_TAB:
      close_chain(obj);
      return -1;
    case GM_ABORT: {
      if (close_last_menu(obj, 1)) return -1;
      // Worked out while the box still holds its target and parent, as it is back in the pool by
      // the time the screen gets the focus.
      gui_object *back = screen_after_box(obj);
      report_menu_done(obj);
      close_child_menu(obj, 0);
      i_hide(obj);
      give_back_menu_id(obj);
      if (back) focus_in_screen(back);
      return -1;
    }
    case GM_CALL_MENU:
      return -1;
    case GM_ACTIVATE_MENU:
      run_menu_item(obj, reinterpret_cast<gui_item_node *>(lparam), true);
      return -1;
    case GM_XEVENT: {
      auto *xe = reinterpret_cast<gui_xevent *>(lparam);
      if (!xe) return 0;
      if (xe->event.type == ButtonRelease && is_in_motion) {
        // Cleared first: menu_vbox_proc ignores a release while the flag is set, so the item under
        // the pointer would not be chosen.
        is_in_motion = 0;
        dispatch_to_real_menuobject(obj, msg, src, dest, wparam, lparam);
        return -1;
      }
      if (xe->event.type == MotionNotify) {
        is_in_motion = 1;
        dispatch_to_real_menuobject(obj, msg, src, dest, wparam, lparam);
        return -1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
