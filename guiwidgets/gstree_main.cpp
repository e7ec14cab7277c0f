// The selection tree's frame: its procedure, which hands the messages of its parts
// to the tree window, the places of the path zone, the tree window and the scroll
// bar inside it, its shadow with the focus line, and the scroll bar's procedure.
#include <X11/keysym.h>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guikit/gzone.h"
#include "guiwidgets/gstree.h"
#include "guiwidgets/widget_open.h"

// Works out a layout in which the tree window is ringed by a two-pixel focus line and then a
// shadow, with the path zone above and the scroll bar to the right. Resizing and drawing both take
// the shadow thickness from the same helper, so the margins kept free at resize match what is
// painted later. Messages reaching the frame are answered here or sent on to the tree window, and
// keys pressed on the scroll bar go straight to that window.
static constexpr int MODULE = 1044;

static int frame_shadow(gui_streemain *f) {
  return f->in_shadow ? get_shad_attr(&f->header, f->in_shadow, 1) : 0;
}

// The path zone does not count: while it holds the focus, the line is drawn in the main colour.
static bool focus_inside(gui_streemain *f) {
  gui_object *o = getfocus();
  return o && (o == &f->header || (f->tree && o == &f->tree->header) || o == f->sb);
}

void stree_draw_focus(gui_streemain *f) {
  gui_stree *t = f->tree;
  gui_object *o = &f->header;
  if (!t || !o->display || !(o->flags & OBJ_SHOWN)) return;
  const int s = frame_shadow(f), x = t->header.x - 2, y = t->header.y - 2;
  const int w = t->header.width + 4, h = t->header.height + 4;
  if (s > 0)
    draw_shadow(o, x - s, y - s, w + 2 * s, h + 2 * s, f->border_attr, get_shad_attr(o, f->in_shadow, 2), s,
                nullptr);
  // A negative attribute means no colour: without an active one the main one serves even with the
  // focus inside, and without either no line is drawn.
  GC gc = focus_inside(f) && t->active_attr >= 0 ? get_gc(o, t->active_attr, 2)
                                                  : (t->main_attr >= 0 ? get_gc(o, t->main_attr, 2) : nullptr);
  if (!gc) return;
  // The bands lie just outside the tree window: one 50 high at y 20 gives y = 18 and h = 54, so
  // the bottom band starts at 70.
  XFillRectangle(o->display, o->window, gc, x, y, static_cast<unsigned>(w), 2);
  XFillRectangle(o->display, o->window, gc, x, y + h - 2, static_cast<unsigned>(w), 2);
  XFillRectangle(o->display, o->window, gc, x, y, 2, static_cast<unsigned>(h));
  XFillRectangle(o->display, o->window, gc, x + w - 2, y, 2, static_cast<unsigned>(h));
}

int i_resize_stree(gui_streemain *f) {
  GUI_ASSERT(f && f->tree, 0);
  gui_stree *t = f->tree;
  const int s = frame_shadow(f);
  int text_h = 0;
  gui_zone *z = f->zone ? as_zone(f->zone) : nullptr;
  // The zone's own font wins over the tree's; with neither, the text height stays 0 and only the
  // margins remain.
  if (gui_font *font = z && z->font ? z->font : t->font)
    gettextbox(f->zone ? f->zone : &f->header, font, "ABCD", nullptr, &text_h, nullptr, nullptr, nullptr);
  const int zh = text_h + 2 * s + 2;
  f->zone_left = 0;
  f->zone_height = zh;
  if (f->zone) i_move_resize(f->zone, 0, 0, f->header.width, zh);
  // Room on each side of the tree for the shadow and the focus line. With s = 2, a width of 200
  // and a bar of 15, m is 4, the tree gets 177 and the bar starts at 185, ending at the frame's
  // edge.
  const int m = s + 2;
  gui_object *screen = find_top_screen(&f->header);
  const int th = get_scroll_thick(screen ? screen : &f->header);
  int w = f->header.width - 2 * m - th, h = f->header.height - 2 * m - zh;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  i_move_resize(&t->header, m, m + zh, w, h);
  if (f->sb) i_move_resize(f->sb, m + w + m, zh, th, h + 2 * m);
  if (!t->list) return -1;
  stree_restack_elems(t);
  stree_set_range(t);
  if (is_visible(&t->header)) redraw(&t->header, -1, -1, -1, -1);
  return -1;
}

static bool is_tab_key(const gui_xevent *ev) {
  const int type = ev->event.type;
  return (type == KeyPress || type == KeyRelease) && (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab ||
                                                      ev->keysym == XK_ISO_Left_Tab);
}

int stree_main_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  auto *f = reinterpret_cast<gui_streemain *>(obj);
  gui_stree *t = f->tree;
  int r = 0;
  switch (msg) {
    case GM_EXPOSE:
      if (dest == obj) stree_draw_focus(f);
      break;
    case GM_CREATE:
      r = dest != obj ? -1 : 0;
      break;
    // Kept out of the default branch, which would send them down to the tree window when addressed
    // to the frame.
    case GM_STREE_BROWSE: case GM_STREE_CAN_DISPLAY: case GM_STREE_CAN_SELECT: case GM_STREE_DONE:
    case GM_STREE_TITLE:
      break;
    case GM_HELP:
      r = show_help(obj, f->border_attr, obj->name, 0) ? -1 : 0;
      break;
    case GM_GEOM:
      if (dest != obj) break;
      i_resize_stree(f);
      r = -1;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, f->border_attr, nullptr, -1);
      r = -1;
      break;
    case GM_OK:
      // The path typed in the zone: the tree window would no longer see where the
      // validation was addressed.
      if (t && dest && dest == f->zone) {
        stree_go_zone_path(t);
        r = -1;
        break;
      }
      if (t && dest == obj) r = send_msg_uniq_dest(msg, src, &t->header, wparam, lparam);
      break;
    default:
      // Tab keys stay with r at 0 and never reach the tree window from here. The message is tested
      // first because lparam is an event pointer only for GM_XEVENT.
      if (msg == GM_XEVENT && lparam && is_tab_key(reinterpret_cast<gui_xevent *>(lparam))) break;
      if (t && dest && (dest == obj || dest == f->zone || dest == f->sb))
        r = send_msg_uniq_dest(msg, src, &t->header, wparam, lparam);
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}

int stree_sb_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  if (msg != GM_XEVENT || !obj || !obj->parent || obj->parent->type != GUI_STREEMAIN) return 0;
  const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
  if (!ev || (ev->event.type != KeyPress && ev->event.type != KeyRelease) || is_tab_key(ev)) return 0;
  gui_stree *t = reinterpret_cast<gui_streemain *>(obj->parent)->tree;
  if (!t) return 0;
  // The bar is given as the source, and the key counts as handled whatever the tree window
  // answers.
  send_msg_uniq_dest(msg, obj, &t->header, wparam, lparam);
  return -1;
}
