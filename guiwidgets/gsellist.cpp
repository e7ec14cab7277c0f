#include "guiwidgets/gsellist.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1001;
static constexpr int POPUP_MODE = 4;

static gui_sellistmain *frame_of(gui_sellist *w) { return reinterpret_cast<gui_sellistmain *>(w->header.parent); }

// The frame of that name when it is a selection list frame holding its list window.
static gui_sellistmain *find_frame(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (!o || o->type != GUI_SELLISTMAIN) return nullptr;
  auto *f = reinterpret_cast<gui_sellistmain *>(o);
  return f->list_window && f->list_window->header.type == GUI_SELLIST ? f : nullptr;
}

static int visible_lines(gui_sellist *w) {
  if (w->line_height <= 0) return 1;
  const int n = (w->header.height + 1) / w->line_height;
  return n < 1 ? 1 : n;
}

// Posts a message carrying the current element (as an element text) from the frame
// to the notified object.
static void post_elem(gui_sellist *w, int msg, plist_elem *elem) {
  intptr_t text = elem && w->list ? reinterpret_cast<intptr_t>(pelem_to_str(elem, w->main_prop, w->list)) : 0;
  post_msg(msg, &frame_of(w)->header, w->notified, 0, text);
}

static line_painter painter_of(gui_sellist *w) {
  return {&w->header, w->main_attr, w->font, w->line_height, w->main_prop, 2, w->cur_elem};
}

// The element of the first visible line, walked from the current element by the
// distance between their lines, which the window keeps small: never from the head.
static plist_elem *top_elem(gui_sellist *w) {
  plist_elem *e = w->cur_elem;
  if (!e) return nullptr;
  for (int n = w->cur_index; n > w->first_visible; --n) {
    plist_elem *p = prev_shown(e, w->main_prop);
    if (!p) break;
    e = p;
  }
  for (int n = w->cur_index; n < w->first_visible; ++n) {
    plist_elem *p = next_shown(e, w->main_prop);
    if (!p) break;
    e = p;
  }
  return e;
}

int sel_draw(gui_sellist *w, int y, int height) {
  if (!w || !w->header.display || !(w->header.flags & OBJ_SHOWN)) return 0;
  plist_elem *top = w->cur_elem ? top_elem(w) : first_shown(w->list, w->main_prop);
  return paint_lines(painter_of(w), top, y, height);
}

static void redraw_all(gui_sellist *w) { sel_draw(w, 0, w->header.height); }

// The first visible line kept so that the window stays full and shows the current line.
static void clamp_first(gui_sellist *w) {
  const int v = visible_lines(w);
  if (w->cur_index < w->first_visible) w->first_visible = w->cur_index;
  if (w->cur_index >= w->first_visible + v) w->first_visible = w->cur_index - v + 1;
  if (w->first_visible > w->total_lines - v) w->first_visible = w->total_lines - v;
  if (w->first_visible < 0) w->first_visible = 0;
}

// The element whose text equals the start item, else the first that begins with it.
static plist_elem *start_elem(gui_sellist *w) {
  if (!w->start_item) return nullptr;
  const std::size_t n = std::strlen(w->start_item);
  plist_elem *prefix = nullptr;
  for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop)) {
    const char *t = line_text(e, w->main_prop);
    if (std::strcmp(t, w->start_item) == 0) return e;
    if (!prefix && std::strncmp(t, w->start_item, n) == 0) prefix = e;
  }
  return prefix;
}

static void sellist_reset(gui_sellist *w, bool first) {
  w->widest = w->hpos = 0;
  if (!w->list) return;
  w->prev_elem = nullptr;
  if (w->mode != POPUP_MODE)
    if (const char *m = widget_option(w->list, "MODE")) w->mode = std::atoi(m);
  if (w->mode != 5 && !widget_option(w->list, "NOSORT")) {
    psortname = w->main_prop;
    xlpsnsort(w->list, widget_option(w->list, "IGNORE_CASE") ? psncasezurp : psnzurp);
  }
  // One walk finds the index of the current element and counts the lines.
  plist_elem *keep = w->cur_elem;
  if (first) {
    keep = start_elem(w);
    if (!keep) keep = first_shown(w->list, w->main_prop);
  }
  w->cur_elem = nullptr;
  w->cur_index = 0;
  int n = 0;
  for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop), ++n)
    if (e == keep) {
      w->cur_elem = e;
      w->cur_index = n;
    }
  if (!w->cur_elem) w->cur_elem = first_shown(w->list, w->main_prop);
  w->total_lines = w->elem_count = n;
  w->first_visible = w->cur_index;
  clamp_first(w);
}

static void sellist_objinit(gui_sellist *w, plist *list, const char *prop, int mode) {
  if (mode != -1) w->mode = mode;
  if (list) w->list = list;
  w->first_visible = 0;
  w->click_state = 1;
  w->typed[0] = '\0';
  w->typed_len = 0;
  std::free(w->start_item);
  w->start_item = nullptr;
  std::free(w->main_prop);
  w->main_prop = strdup(prop && *prop ? prop : shown_property(w->list));
  if (const char *s = widget_option(w->list, "STARTITEM")) w->start_item = strdup(s);
  w->line_height = font_line_height(w->font);
  send_msg(GM_INIT, &frame_of(w)->header, w->notified, 0, 0);
  sellist_reset(w, true);
  if (w->cur_elem) post_elem(w, GM_SELLIST_MOTION, w->cur_elem);
}

// Makes the frame and its list window. Null on failure.
static gui_sellistmain *create_sellist(const char *name, gui_object *parent, gui_object *notified, int border,
                                       int item, int scroll, int x, int y, int width, int height, int mode,
                                       const char *sibling) {
  GUI_ASSERT(name && parent && is_windowed(parent) && parent->display, nullptr);
  if (border == -1) border = get_attr_num("SELLIST", "BORDER");
  if (item == -1) item = get_attr_num("SELLIST", "MAIN");
  if (scroll == -1) scroll = get_attr_num("SELLIST", "SCROLL");
  // A pop-up is in no screen's children: the frame is made in the shell directly.
  gui_object *f = make_widget_window(GUI_SELLISTMAIN, name, sizeof(gui_sellistmain), parent, x, y, width, height,
                                     border, WIDGET_EVENTS, selmain_proc, mode == POPUP_MODE ? nullptr : sibling);
  if (!f) return nullptr;
  auto *frame = reinterpret_cast<gui_sellistmain *>(f);
  frame->border_attr = static_cast<int16_t>(border);
  frame->border_shadow = static_cast<int16_t>(border >= 0 ? get_shad_num(border, "IN") : 0);
  const std::string wname = std::string(name) + "_wnd";
  gui_object *lw = make_widget_window(GUI_SELLIST, wname.c_str(), sizeof(gui_sellist), f, 0, 0, 10, 10, item,
                                      WIDGET_EVENTS, sel_proc, nullptr);
  if (!lw) return nullptr;
  auto *w = reinterpret_cast<gui_sellist *>(lw);
  frame->list_window = w;
  w->notified = notified ? notified : f;
  w->mode = mode;
  w->dispmode = -1;
  w->main_attr = static_cast<int16_t>(item);
  w->scroll_attr = static_cast<int16_t>(scroll);
  w->active_attr = static_cast<int16_t>(get_attr_num("SELLIST", "ACTIVE"));
  w->out_shadow = static_cast<int16_t>(item >= 0 ? get_shad_num(item, "OUT") : 0);
  w->font = item >= 0 ? get_attr_font(lw, item) : nullptr;
  w->sort_column = -1;
  w->click_state = 1;
  send_msg(GM_CREATE, f, w->notified, 0, 0);
  return frame;
}

// The list window fills the frame inside the frame's shadow.
static void layout(gui_sellistmain *frame) {
  gui_sellist *w = frame->list_window;
  const int s = get_shad_attr(&frame->header, frame->popup_shadow ? frame->popup_shadow : frame->border_shadow, 1);
  i_move_resize(&w->header, s, s, frame->header.width - 2 * s, frame->header.height - 2 * s);
  clamp_first(w);
}

int open_sellist(const char *name, const char *screen_name, const char *list_name, const char *dot1,
                 const char *dot2, int mode) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  if (mode == -1) mode = widget_option_number(list, "MODE", 1);
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknowm");
  gui_sellistmain *frame = find_frame(name);
  if (!screen && (screen_name && *screen_name)) {
    GUI_BAD_END(MODULE, "Unknown screen.");
    return 0;
  }
  if (!frame) {
    int x, y, width, height;
    if (!screen || !widget_box(screen, dot1, dot2, &x, &y, &width, &height)) {
      GUI_BAD_END(MODULE, "No box for the list.");
      return 0;
    }
    if (!(frame = create_sellist(name, screen, nullptr, -1, -1, -1, x, y, width, height, mode, dot1))) {
      GUI_BAD_END(MODULE, "Can't create the list.");
      return 0;
    }
  }
  gui_sellist *w = frame->list_window;
  layout(frame);
  sellist_objinit(w, list, nullptr, mode);
  if (w->dispmode == -1) w->dispmode = widget_option_number(list, "DISPMODE", 3);
  clamp_first(w);
  i_show(&w->header);
  i_show(&frame->header);
  if (w->mode != 1) setfocus(&w->header, 1);
  redraw_all(w);
  return -1;
}

plist_elem *sellist_getcurelem(const char *name) {
  gui_sellistmain *f = find_frame(name);
  if (!f || f->list_window->cur_elem == f->list_window->placeholder) return nullptr;
  return f->list_window->cur_elem;
}

int sellist_setcurelem(const char *name, plist_elem *elem) {
  gui_sellistmain *f = find_frame(name);
  if (!f || !elem) return 0;
  gui_sellist *w = f->list_window;
  int n = 0;
  plist_elem *e = first_shown(w->list, w->main_prop);
  for (; e && e != elem; e = next_shown(e, w->main_prop)) ++n;
  if (!e) return 0;
  w->prev_elem = w->cur_elem;
  w->cur_elem = elem;
  w->cur_index = n;
  clamp_first(w);
  setfocus(&w->header, 1);
  redraw_all(w);
  return -1;
}

int sellist_update(const char *name, plist_elem *elem) {
  gui_sellistmain *f = find_frame(name);
  if (!f || !f->list_window->list) {
    OKU_LOG(10, MODULE, 0, "Bad end for %s : %s", name ? name : "(null)", f ? "no list" : "no such list");
    return 0;
  }
  gui_sellist *w = f->list_window;
  if (elem) {
    w->prev_elem = w->cur_elem;
    w->cur_elem = elem;
  }
  sellist_reset(w, false);
  post_elem(w, GM_SELLIST_UPDATE, w->cur_elem);
  redraw_all(w);
  return -1;
}

void sellist_resize(gui_object *obj, int, int, int, int) {
  if (!obj || obj->type != GUI_SELLISTMAIN || !obj->parent) return;
  auto *f = reinterpret_cast<gui_sellistmain *>(obj);
  if (!f->list_window) return;
  gui_object *p = obj->parent;
  plist *list = f->list_window->list;
  const int width = widget_option(list, "VERTI") ? obj->orig_width : p->width - (p->orig_width - obj->orig_width);
  const int height =
      widget_option(list, "HORIZ") ? obj->orig_height : p->height - (p->orig_height - obj->orig_height);
  i_resize(obj, width, height);
  layout(f);
  redraw_all(f->list_window);
}

int start_sellist(const char *name, gui_object *shell, gui_object *notified, int border_attr, int item_attr,
                  int scroll_attr, int x, int y, int width, int height, int above, plist *list, const char *prop,
                  int /*sb_thickness*/, int mode) {
  if (!list) {
    OKU_LOG(40, MODULE, 0, "Bad end: %s", "no list");
    return 0;
  }
  gui_sellistmain *frame = find_frame(name);
  if (!frame && !(frame = create_sellist(name, shell, notified, border_attr, item_attr, scroll_attr, x, y, width,
                                         height, mode, nullptr))) {
    OKU_LOG(40, MODULE, 0, "Bad end: %s", "can't create the list");
    return 0;
  }
  gui_sellist *w = frame->list_window;
  if (mode == POPUP_MODE && notified) w->notified = notified;
  if (border_attr >= 0) frame->popup_shadow = static_cast<int16_t>(get_shad_num(border_attr, "IN"));
  sellist_objinit(w, list, prop, mode);
  int n = w->line_height > 0 ? height / w->line_height : 0;
  if (n > w->total_lines) n = w->total_lines;
  if (n == 0) {
    OKU_LOG(40, MODULE, 0, "Bad end: %s", "no line to show");
    return 0;
  }
  if (w->first_visible + n > w->total_lines) w->first_visible = w->total_lines - n;
  if (above) y = y + height - n * w->line_height;
  const int s = get_shad_attr(&frame->header, frame->popup_shadow, 1);
  i_move_resize(&frame->header, x - s, above ? y - 2 * s : y, width + 2 * s, n * w->line_height + 2 * s);
  layout(frame);
  i_show(&w->header);
  i_show(&frame->header);
  setfocus(&w->header, 1);
  redraw_all(w);
  return -1;
}

// Moves the current line onto the element at that index; only the two lines change
// unless the window has to scroll to keep the new line in view.
static void move_to(gui_sellist *w, plist_elem *elem, int index) {
  if (!elem || elem == w->cur_elem) return;
  const int old_first = w->first_visible, old_line = w->cur_index - w->first_visible;
  w->prev_elem = w->cur_elem;
  w->cur_elem = elem;
  w->cur_index = index;
  clamp_first(w);
  if (w->first_visible != old_first) {
    redraw_all(w);
  } else if (w->header.flags & OBJ_SHOWN) {
    const line_painter p = painter_of(w);
    paint_line(p, old_line, w->prev_elem);
    paint_line(p, w->cur_index - w->first_visible, w->cur_elem);
  }
  post_elem(w, GM_SELLIST_MOTION, w->cur_elem);
}

// The element shown on line n of the window (from the top), with its index; null
// below the last element.
static plist_elem *elem_at_line(gui_sellist *w, int line, int *index) {
  plist_elem *e = top_elem(w);
  int i = w->first_visible;
  for (int n = 0; e && n < line; ++n, ++i) e = next_shown(e, w->main_prop);
  *index = i;
  return e;
}

// A line chosen: what the mode posts.
static void activate(gui_sellist *w) {
  if (!w->cur_elem || w->cur_elem == w->placeholder) return;
  switch (w->mode) {
    case 1:
      post_elem(w, GM_SELLIST_ACTIVATE, w->cur_elem);
      break;
    case 3:
      post_msg(GM_SELLIST_DONE, &frame_of(w)->header, w->notified, 0, 0);
      break;
    case POPUP_MODE:
      post_elem(w, GM_SELLIST_DONE, w->cur_elem);
      break;
    default:
      break;
  }
}

static int on_key(gui_sellist *w, gui_xevent *ev) {
  if (ev->event.type != KeyPress) return 0;
  switch (ev->keysym) {
    case XK_Down: case XK_KP_Down:
      move_to(w, next_shown(w->cur_elem, w->main_prop), w->cur_index + 1);
      return -1;
    case XK_Up: case XK_KP_Up:
      move_to(w, prev_shown(w->cur_elem, w->main_prop), w->cur_index - 1);
      return -1;
    case XK_Return: case XK_KP_Enter: case XK_Linefeed:
      activate(w);
      return -1;
    default:
      return 0;
  }
}

// A press moves the current line under the pointer; a second press on the same
// line soon after the first click's release is a double click, which chooses it.
static int on_button(gui_sellist *w, gui_xevent *ev) {
  const XButtonEvent &b = ev->event.xbutton;
  if (b.button != Button1 || w->line_height <= 0) return 0;
  const int line = b.y / w->line_height;
  if (ev->event.type == ButtonRelease) {
    if (w->click_state == 2) {
      w->click_state = 3;
      w->last_release = b.time;
    }
    return -1;
  }
  const bool second = w->click_state == 3 && w->click_line == line &&
                      b.time - w->last_release <= static_cast<Time>(sellist_timeout);
  int index;
  if (plist_elem *e = elem_at_line(w, line, &index)) move_to(w, e, index);
  if (second) {
    w->click_state = 1;
    activate(w);
  } else {
    w->click_state = 2;
    w->click_line = line;
  }
  return -1;
}

// In pop-up mode the focus leaving for anything but the list's own parts, the zone
// or the zone's button tells the zone.
static bool is_own_part(gui_sellist *w, gui_object *obj) {
  gui_sellistmain *f = frame_of(w);
  if (!obj) return false;
  if (obj == w->notified || obj == &w->header || obj == &f->header || (f->vsb && obj == f->vsb) || (f->hsb && obj == f->hsb)) return true;
  const std::string button = std::string(w->notified->name) + "_button";
  return button == obj->name;
}

// Leaving the pop-up without a choice: back to the start item, then the end.
static void leave_popup(gui_sellist *w) {
  gui_sellistmain *f = frame_of(w);
  if (plist_elem *e = start_elem(w))
    send_msg(GM_SELLIST_MOTION, &f->header, w->notified, 0,
             reinterpret_cast<intptr_t>(pelem_to_str(e, w->main_prop, w->list)));
  post_msg(GM_SELLIST_DONE, &f->header, w->notified, 0, 0);
  i_hide(&f->header);
}

int sel_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *w = reinterpret_cast<gui_sellist *>(obj);
  const bool popup = w->mode == POPUP_MODE;
  int r = 0;
  switch (msg) {
    case GM_EXPOSE: {
      const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      if (ev && ev->box_height > 0)
        sel_draw(w, ev->box_y, ev->box_height);
      else
        redraw_all(w);
      r = -1;
      break;
    }
    case GM_XEVENT: {
      auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      if (!ev) break;
      if (ev->event.type == KeyPress || ev->event.type == KeyRelease) r = on_key(w, ev);
      else if (ev->event.type == ButtonPress || ev->event.type == ButtonRelease) r = on_button(w, ev);
      break;
    }
    case GM_FOCUS_IN:
      if (popup) send_msg(GM_XZINLIST_FOCUS_IN, &frame_of(w)->header, w->notified, 0, 0);
      r = -1;
      break;
    case GM_FOCUS_OUT:
      if (popup && wparam != 2 && !is_own_part(w, reinterpret_cast<gui_object *>(lparam)))
        send_msg(GM_XZINLIST_FOCUS_OUT, &frame_of(w)->header, w->notified, wparam, lparam);
      r = -1;
      break;
    case GM_ABORT: case GM_ILL_BUTPRESS:
      if (popup) {
        leave_popup(w);
        r = -1;
      }
      break;
    default:
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}

int selmain_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  return msg == GM_EXPOSE ? -1 : 0;
}
