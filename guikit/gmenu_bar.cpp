/*
 * Shows a menu description as a strip inside a shell window and turns keys, clicks and drags into
 * highlights, submenus and item runs. open_menu_bar takes a pooled window, lays it out with
 * calc_bar_geom, moves it into the shell and focuses it; messages then arrive in menu_bar_proc.
 * Drawing, hit testing and submenu placement read the start and end the layout wrote into the
 * nodes, so it runs first. The highlight is kept in the pane, not in the window. The window is
 * listed among the screen's children but has the shell as parent, which the guest bar functions
 * rely on.
 */
#include "guikit/gmenu_bar.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmenu_vbox.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "runtime/log.h"

static constexpr int MODULE = 848;

namespace {
gui_menu_window *mw(gui_object *o) { return as_menu_window(o); }

struct Cell {
  int x, y, width, height;
};
// Neighbouring cells meet without a gap, and the last one runs on to the inner edge of the bar's
// shadow. With t = 2, an item from 8 to 48 has a cell from 2 to 54; the next item starts at 60, so
// its cell begins at 54. In a bar 300 wide the last cell ends at 298.
Cell cell_of(gui_object *window, gui_item_node *n) {
  const int t = menu_thickness(window);
  const int width = n->next ? n->end - n->start + 2 * t + 8 : window->width - n->start + 4;
  return {n->start - t - 4, t, width, window->height - 2 * t};
}

// The margin the shell keeps around its bar and clip window.
int shell_margin(const gui_shell *sh) {
  // The type is tested before the cast because the margin is read from this kind of clip window; a
  // shell with another clip, or none, counts as 0.
  return sh->clip && sh->clip->type == GUI_CLIP_WND ? reinterpret_cast<gui_clip_wnd *>(sh->clip)->margin : 0;
}

int label_width(gui_object *window, gui_item *it) {
  return it->label ? text_width(menu_item_font(window, it), it->label, static_cast<int>(std::strlen(it->label))) : 0;
}
}  // namespace

// One pass places the items from the left, 2t + 8 pixels apart, and the last against the right
// end. With t = 2, a total of 300 and widths 40, 30 and 20, they lie at 8 to 48, 60 to 90 and 272
// to 292.
void calc_bar_geom(gui_object *window, int *width, int *height, int total_width) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane);
  gui_menu_pane *p = w->pane;
  const int t = menu_thickness(window);
  int x = 2 * t + 4, tallest = 0;
  for (gui_item_node *n = p->first; n; n = n->next) {
    gui_item *it = n->item;
    // Must precede the test of it->icon below: an icon not yet looked up would get no room.
    menu_load_icon(window, p, it);
    int tw = label_width(window, it);
    int h = menu_font_height(menu_item_font(window, it));
    if (it->icon) {
      tw += it->icon->width + 5;
      h = std::max(h, static_cast<int>(it->icon->height));
      p->icon_column = std::max(p->icon_column, it->icon->width + 5);
    }
    tallest = std::max(tallest, h);
    if (n->next) {
      n->start = x;
      n->end = x + tw;
      x += tw + 2 * t + 8;
    } else {
      n->start = total_width - 2 * t - tw - 4;
      n->end = total_width - 2 * t - 4;
      // The 4 is taken off again below, so a bar with items reports exactly total_width.
      x = total_width + 4;
    }
  }
  *height = tallest + 4 * t + 8;
  *width = x - 4;
}

void draw_itemshadow_in_bar(gui_object *window, gui_item_node *node, int state) {
  const Cell c = cell_of(window, node);
  menu_draw_highlight(window, node->item, c.x, c.y, c.width, c.height, state);
}

// Each cell is painted as background, icon, label and then highlight, and the bar's own shadow
// comes last, so later parts lie over earlier ones. A null region draws the whole bar; otherwise
// cells outside it are skipped.
void menu_bar_draw(gui_object *window, Region region) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane);
  gui_menu_pane *p = w->pane;
  const int t = menu_thickness(window);
  for (gui_item_node *n = p->first; n; n = n->next) {
    const Cell c = cell_of(window, n);
    if (region && XRectInRegion(region, c.x, c.y, static_cast<unsigned>(std::max(c.width, 0)),
                                static_cast<unsigned>(std::max(c.height, 0))) == RectangleOut)
      continue;
    gui_item *it = n->item;
    GUI_ASSERT(get_gc(window, it->attribute, 1) && get_gc(window, it->attribute, 7));
    menu_fill_cell(window, it, c.x, c.y, c.width, c.height);
    gui_font *font = menu_item_font(window, it);
    // Without icons in the pane the text hangs 2t + 4 from the top. With them the labels are
    // centred in the window's height instead, also those of items without an icon, so they share
    // one line: height 40 and a font of 12 above and 4 below the baseline give 20 - 8 + 12 = 24.
    int x = n->start, baseline = 2 * t + menu_font_ascent(font) + 4;
    if (p->has_icons) {
      if (it->icon) {
        draw_image(window, it->icon, get_gc(window, it->attribute, 1), n->start, 2 * t + 4);
        x += it->icon->width + 5;
      }
      baseline = window->height / 2 - menu_font_height(font) / 2 + menu_font_ascent(font);
    }
    menu_draw_label(window, it, x, baseline);
    if (n == p->current) draw_itemshadow_in_bar(window, n, p->state);
  }
  draw_shadow(window, 0, 0, window->width, window->height, p->attribute, get_shad_attr(window, p->shadow, 2), t,
              region);
}

// The old current item is drawn plain before the new one takes over, so one item at most is
// highlighted. The pane's fields change even while the window is hidden, and the next draw shows
// them. Raising leaves the window's mode alone; pressed and plain set it.
void itemstate_in_bar(gui_object *window, gui_item_node *node, int state) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane && node);
  gui_menu_pane *p = w->pane;
  const bool drawn = (window->flags & OBJ_SHOWN) != 0;
  if (p->current && p->current != node) {
    if (drawn) draw_itemshadow_in_bar(window, p->current, ITEM_PLAIN);
    p->current = nullptr;
    p->state = ITEM_PLAIN;
  }
  p->current = node;
  p->state = state;
  if (drawn) draw_itemshadow_in_bar(window, node, state);
  if (state == ITEM_PRESSED) w->mode = MENU_MODE_PRESSED;
  if (state == ITEM_PLAIN) w->mode = MENU_MODE_NORMAL;
}

// Compares x with the label's own extent, not with the cell, so the padding between two items
// finds nothing: with items at 8 to 48 and 60 to 90, x = 54 gives null. An inactive item gives
// null too, which keeps clicks from reaching it.
gui_item_node *find_item_in_bar(gui_object *window, int x, int y) {
  gui_menu_window *w = mw(window);
  if (!w || !w->pane || y > window->height) return nullptr;
  for (gui_item_node *n = w->pane->first; n; n = n->next)
    if (n->start <= x && x <= n->end) return n->item->flags & ITEM_INACTIVE ? nullptr : n;
  return nullptr;
}

int create_submenu_in_bar(gui_object *window, gui_item_node *node) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && node, 0);
  gui_item *it = node->item;
  const int t = menu_thickness(window);
  // The bar lies in its shell: its position is already in the shell's coordinates,
  // to which the box adds the shell's place on the screen.
  const int x = window->x + node->start - t - 4;
  // The box starts t pixels above the bar's lower edge and so overlaps its shadow: a bar at y = 3
  // that is 24 high gives 25 with t = 2.
  const int y = window->y + window->height - t;
  return menu_call_submenu(window, it, x, y);
}

void open_menu_timer_in_bar(gui_object *window) {
  menu_submenu_timer(window, itemstate_in_bar, create_submenu_in_bar);
}

// The press half of a click: it raises the item and starts the submenu timer, while
// activate_item_in_bar acts on the release. With a submenu open, a press outside a drag closes it
// and does nothing else.
void perform_submenu_in_bar(gui_object *window, gui_item_node *node) {
  gui_menu_window *w = mw(window);
  GUI_ASSERT(w && w->pane && node);
  gui_menu_pane *p = w->pane;
  const bool same = p->current == node;
  if (w->child) {
    if (!is_in_motion) {
      close_child_menu(window, 1);
      // This press closed the item's own submenu. The release of the same click would choose the
      // item and open it again, so that release has to be ignored.
      if (same) w->mode = MENU_MODE_SKIP_RELEASE;
      return;
    }
    if (same) {
      // Dragging over the item whose submenu is open keeps that box and closes the ones beyond it.
      close_child_menu(w->child, 1);
      return;
    }
    close_child_menu(window, 1);
  }
  if (node->item->flags & ITEM_SUBMENU) {
    if (w->child) return;
  } else if (same && p->state != ITEM_RAISED) {
    return;
  }
  // The previous timer goes before timer_node changes, so it cannot fire for the new node. The
  // node is also made current here, since the timer opens a submenu just for a node that still is.
  remove_timer(window, MENU_SUBMENU_TIMER);
  itemstate_in_bar(window, node, ITEM_RAISED);
  w->timer_node = node;
  add_timer(window, MENU_SUBMENU_TIMER, menubar_open_timeout, 0);
}

void activate_item_in_bar(gui_object *window, gui_item_node *node) {
  menu_choose_node(window, node, itemstate_in_bar, create_submenu_in_bar);
}

// Takes the shell's width less the margin on both sides and keeps the bar's height: a shell 400
// wide with a margin of 3 gets a bar 394 wide at (3, 3). The items are laid out for that width
// first, which moves the last one to the new right end.
void place_menu_bar(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  if (!sh || !sh->menu_bar || !shell->display) return;
  gui_object *bar = sh->menu_bar;
  const int c = shell_margin(sh);
  const int width = std::max(shell->width - 2 * c, 1);
  int w = 0, h = 0;
  if (mw(bar) && mw(bar)->pane) calc_bar_geom(bar, &w, &h, width);
  i_move_resize(bar, c, c, width, bar->height);
  if (bar->flags & OBJ_SHOWN) XClearArea(bar->display, bar->window, 0, 0, 0, 0, True);
}

// The bar becomes its shell's bar, and the shell grows by it. The shell of a screen
// that opens inside another one's is shown already: its clip window is laid out again
// under the bar (a shell's own screen has it laid out when the shell is shown).
static void put_bar_on_shell(gui_shell *sh, gui_object *bar, gui_object *screen) {
  gui_object *shell = &sh->header;
  add_bar_to_shell(shell, bar);
  // A shell 300 high becomes 327 with a bar of 24 and a margin of 3. hide_guest_bar takes off the
  // same sum, so the two must change together.
  i_resize(shell, shell->width, shell->height + bar->height + shell_margin(sh));
  if (sh->screen != screen) check_shell_scroll(shell);
}

// The bar among the screen's children that lies on the shell of another screen (the
// window the screen opens in); null for a shell's own screen.
static gui_object *guest_bar(gui_object *screen, gui_shell **shell) {
  gui_screen *s = as_screen(screen);
  if (!s) return nullptr;
  // A bar taken off by hide_guest_bar is still found here, because it stays among the screen's
  // children; callers look at sh->menu_bar to tell whether it is in place.
  for (gui_object *c = s->first_child; c; c = c->next_sibling) {
    gui_menu_window *w = c->type == GUI_MENU_WINDOW ? mw(c) : nullptr;
    gui_shell *sh = w && w->win_type == MENU_WIN_BAR ? as_shell(c->parent) : nullptr;
    if (sh && sh->screen != screen) {
      *shell = sh;
      return c;
    }
  }
  return nullptr;
}

void hide_guest_bar(gui_object *screen) {
  gui_shell *sh = nullptr;
  gui_object *bar = guest_bar(screen, &sh);
  if (!bar || sh->menu_bar != bar) return;
  close_child_menu(bar, 0);
  i_hide(bar);
  // Cleared before the resize, so that place_menu_bar finds no bar on this shell from here on.
  // show_guest_bar also needs it null to put the bar back.
  sh->menu_bar = nullptr;
  gui_object *shell = &sh->header;
  i_resize(shell, shell->width, std::max(shell->height - bar->height - shell_margin(sh), 1));
  check_shell_scroll(shell);
}

void show_guest_bar(gui_object *screen) {
  gui_shell *sh = nullptr;
  gui_object *bar = guest_bar(screen, &sh);
  if (!bar || sh->menu_bar) return;
  put_bar_on_shell(sh, bar, screen);
  i_show(bar);
  if (bar->display && bar->window) XRaiseWindow(bar->display, bar->window);
}

// The bar's window goes inside its shell's window, at shell coordinates: it moves
// with the shell, a window manager frames it with the shell, and no window of the
// shell can come over it. Menu windows are made as children of the root (the boxes
// stay there); the bar leaves the root once, when it is opened.
static void put_in_shell(gui_object *bar, gui_object *shell, int x, int y) {
  if (!bar->display || !bar->window || !shell->window) return;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  // Asks the server for the present parent, so that a bar already inside the shell is left as it
  // is. The child list that comes with the answer is the caller's to free.
  if (XQueryTree(bar->display, bar->window, &root, &parent, &children, &n) && children) XFree(children);
  if (parent == shell->window) return;
  override_redirect_window(bar, 0);
  XReparentWindow(bar->display, bar->window, shell->window, x, y);
  bar->x = x;
  bar->y = y;
}

// A pane already up on this shell returns its existing window, with the submenus closed and a
// redraw asked for. x and y count just for a shell without a clip window; with one, the bar sits
// at the margin. The pool knows the bar by its shell.
gui_object *open_menu_bar(gui_object *pane, gui_object *screen, gui_object *, gui_object *, int x, int y) {
  GUI_ASSERT(screen && screen->type == GUI_SCREEN, nullptr);
  gui_menu_pane *p = as_menu_pane(pane);
  GUI_ASSERT(p, nullptr);
  gui_object *shell = screen;
  while (shell && shell->type != GUI_SHELL) shell = shell->parent;
  gui_shell *sh = as_shell(shell);
  if (!sh) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "No shell for the menu bar.");
    return nullptr;
  }
  if (gui_object *open = already_open(pane, shell, shell)) {
    close_child_menu(open, 1);
    XClearArea(open->display, open->window, 0, 0, 0, 0, True);
    return open;
  }
  gui_object *window = take_menu_id(shell, p->attribute, menu_bar_proc);
  gui_menu_window *w = mw(window);
  if (!w) return nullptr;
  XSelectInput(window->display, window->window, MENU_EVENT_MASK);
  // The bar hangs on two objects: the screen's child list, where guest_bar looks for it, and the
  // shell as parent, through which bar_screen gets back to a screen.
  add_child_to_screen(screen, window, 0);
  window->parent = shell;
  w->pane = p;
  w->timer_node = nullptr;
  w->win_type = MENU_WIN_BAR;
  w->child = nullptr;
  w->direction = MENU_DIR_RIGHT;
  p->state = ITEM_PLAIN;
  // GM_FOCUS_IN draws the current item in saved_state, so the item shows raised once the bar first
  // gets the focus.
  p->saved_state = ITEM_RAISED;
  if (!p->current) p->current = p->first;
  if (p->current && (p->current->item->flags & ITEM_INACTIVE))
    if (gui_item_node *n = next_item(p->current)) p->current = n;
  x = std::max(x, 0);
  y = std::max(y, 0);
  int width;
  if (sh->clip) {
    x = y = shell_margin(sh);
    width = screen->width;
  } else {
    width = screen->width - x;
  }
  int lw = 0, lh = 0;
  // Order matters from here: the layout yields the height, the resize stores it in the window, and
  // put_bar_on_shell reads it from there to grow the shell.
  calc_bar_geom(window, &lw, &lh, width);
  put_in_shell(window, shell, x, y);
  i_move_resize(window, x, y, std::max(width, 1), lh);
  if (!sh->menu_bar) put_bar_on_shell(sh, window, screen);
  i_show(window);
  XRaiseWindow(window->display, window->window);
  setfocus(window, 1);
  return window;
}

// ---- the procedure -------------------------------------------------------------------

static gui_object *bar_screen(gui_object *window) {
  gui_shell *sh = as_shell(window->parent);
  return sh ? sh->screen : nullptr;
}

// Selects the node as the pointer would, and shows it pressed when a submenu was open.
static void move_to(gui_object *window, gui_item_node *n) {
  gui_menu_pane *p = mw(window)->pane;
  if (!n) return;
  // With a submenu showing, the neighbour's submenu follows by timer. Raising makes n current so
  // that the timer accepts it, and the final pressed state sends the next arrow key into this
  // branch again.
  if (p->state == ITEM_PRESSED) {
    close_child_menu(window, 1);
    remove_timer(window, MENU_SUBMENU_TIMER);
    itemstate_in_bar(window, n, ITEM_RAISED);
    mw(window)->timer_node = n;
    add_timer(window, MENU_SUBMENU_TIMER, menubar_open_timeout, 0);
    itemstate_in_bar(window, n, ITEM_PRESSED);
  } else {
    itemstate_in_bar(window, n, ITEM_RAISED);
  }
}

// Keys act on release, but the press is answered with -1 as well, so both halves stay with the
// bar. 0 leaves a key to the caller: Tab, Alt combinations and characters that match no item.
static int bar_key(gui_object *window, gui_xevent *xe) {
  gui_menu_pane *p = mw(window)->pane;
  const bool release = xe->event.type == KeyRelease;
  switch (xe->keysym) {
    case XK_Tab: case XK_KP_Tab:
      return 0;
    case XK_Left: case XK_Right:
      if (release && p->current) move_to(window, xe->keysym == XK_Left ? previous_item(p->current) : next_item(p->current));
      return -1;
    case XK_Down: case XK_Return: case XK_Linefeed: case XK_KP_Enter: case XK_space:
      if (release && p->current) activate_item_in_bar(window, p->current);
      return -1;
    default:
      break;
  }
  if (xe->event.xkey.state & Mod1Mask) return 0;
  gui_item_node *n = xe->key_text[0] ? menu_get_item_by_letter(window, static_cast<unsigned char>(xe->key_text[0]))
                                     : nullptr;
  if (!n) return 0;
  if (release) activate_item_in_bar(window, n);
  return -1;
}

static void lose_focus(gui_object *window) {
  gui_menu_window *w = mw(window);
  close_child_menu(window, 0);
  w->pane->focus_flag = 0;
  // Saved before the item is drawn plain; the other way round, plain would be stored and
  // GM_FOCUS_IN could not bring a raised item back.
  w->pane->saved_state = w->pane->state;
  if (w->pane->current) itemstate_in_bar(window, w->pane->current, ITEM_PLAIN);
}

int menu_bar_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  gui_menu_window *w = mw(obj);
  if (!w || !w->pane) return 0;
  gui_menu_pane *p = w->pane;
  switch (msg) {
    case GM_EXPOSE:
      menu_bar_draw(obj, lparam ? reinterpret_cast<gui_xevent *>(lparam)->region : nullptr);
      return -1;
    case GM_GEOM: {
      int lw, lh;
      calc_bar_geom(obj, &lw, &lh, obj->width);
      XClearArea(obj->display, obj->window, 0, 0, 0, 0, True);
      return -1;
    }
    case GM_TIMER:
      open_menu_timer_in_bar(obj);
      return -1;
    case GM_FOCUS_IN:
      if (wparam == 2) return -1;
      p->focus_flag = -1;
      if (!w->child && p->current) itemstate_in_bar(obj, p->current, p->saved_state);
      return -1;
    case GM_FOCUS_OUT:
      if (wparam == 2) return -1;
      if ((wparam >= 3 && wparam <= 5) || !is_in_menu_tree(obj, reinterpret_cast<gui_object *>(lparam))) {
        lose_focus(obj);
        return -1;
      }
      // The flag limits saving to the first loss of focus: a second one would find the item
      // already plain and store that.
      if (p->focus_flag) {
        p->focus_flag = 0;
        p->saved_state = p->state;
        if (!w->child && p->current) itemstate_in_bar(obj, p->current, ITEM_PLAIN);
      }
      return -1;
    case GM_ILL_BUTPRESS:
      lose_focus(obj);
      return -1;
    case GM_TAB: case GM_SHIFT_TAB:
      close_child_menu(obj, 1);
      return 0;
    case GM_ABORT:
      // One Escape closes one level, the deepest box first; the bar itself is left when no box was
      // open.
      if (close_last_menu(obj, 1)) return -1;
      report_menu_done(obj);
      close_child_menu(obj, 1);
      // The abort goes on through the bar's screen, whose procedure says what Escape
      // does there, and from it up to the shell as any abort the screen passes on.
      // The bar's parent is its shell, and a shell ends the program on an abort:
      // passed up from the bar it would skip the screen.
      if (gui_object *s = bar_screen(obj)) {
        send_msg(msg, src, s, wparam, lparam);
        return -1;
      }
      return 0;
    case GM_CALL_MENU:
      if (gui_object *s = bar_screen(obj)) return send_msg_uniq_dest(msg, src, s, wparam, lparam);
      return 0;
    case GM_ACCELERATOR: {
      auto *acc = reinterpret_cast<gui_accelerator *>(lparam);
      if (!acc) return 0;
      gui_item_node *n = menu_get_item_by_letter(obj, static_cast<unsigned char>(acc->character));
      if (!n) return 0;
      if (acc->kind == 2) {
        // Closed first because perform_submenu_in_bar, finding a submenu open outside a drag,
        // would close it and stop there.
        close_child_menu(obj, 0);
        setfocus(obj, 3);
        perform_submenu_in_bar(obj, n);
      } else if (acc->kind == 4) {
        activate_item_in_bar(obj, n);
      }
      return -1;
    }
    case GM_ACTIVATE_MENU:
      run_menu_item(obj, reinterpret_cast<gui_item_node *>(lparam), false);
      return -1;
    case GM_HELP: case GM_IMAGE_NAME:
      return menu_help(obj, msg, true);
    case GM_XEVENT: {
      auto *xe = reinterpret_cast<gui_xevent *>(lparam);
      if (!xe) return 0;
      switch (xe->event.type) {
        case KeyPress: case KeyRelease:
          return bar_key(obj, xe);
        case ButtonPress:
          if (gui_item_node *n = find_item_in_bar(obj, xe->event.xbutton.x, xe->event.xbutton.y))
            perform_submenu_in_bar(obj, n);
          return -1;
        case ButtonRelease:
          if (w->mode == MENU_MODE_SKIP_RELEASE) {
            w->mode = MENU_MODE_NORMAL;
            return -1;
          }
          if (is_in_motion) {
            // Cleared before the event is passed on, because a menu window that gets a release
            // while the flag is set does not choose an item from it.
            is_in_motion = 0;
            dispatch_to_real_menuobject(obj, msg, src, dest, wparam, lparam);
            return -1;
          }
          if (gui_item_node *n = find_item_in_bar(obj, xe->event.xbutton.x, xe->event.xbutton.y))
            activate_item_in_bar(obj, n);
          return -1;
        case MotionNotify:
          if (xe->event.xmotion.state & Button1Mask) {
            is_in_motion = 1;
            dispatch_to_real_menuobject(obj, msg, src, dest, wparam, lparam);
          }
          return -1;
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}
