#include "guiwidgets/gip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1002;
// Room around the key text of an entry that has no image.
static constexpr int TEXT_PAD = 8;

static gui_infopanel *find_panel(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  return o && o->type == GUI_INFOPANEL ? reinterpret_cast<gui_infopanel *>(o) : nullptr;
}

static gui_image *image_of(gui_infopanel *p, const char *name) {
  if (!name || !*name) return nullptr;
  gui_image *img = find_image(&p->header, name, -1, -1);
  if (!img) OKU_LOG(10, MODULE, 0, "Can't load image (%s)", name);
  return img;
}

static int shadow_thickness(gui_infopanel *p) {
  return p->shadow_flag ? get_shad_attr(&p->header, p->shadow, 1) : 0;
}

static int title_height(gui_infopanel *p) { return p->title ? font_line_height(p->font) : 0; }

static void ip_draw(gui_infopanel *p) {
  gui_object *o = &p->header;
  if (!o->display || !(o->flags & OBJ_SHOWN) || p->attr < 0) return;
  GC back = get_gc(o, p->attr, 2), text = get_gc(o, p->attr, 1);
  if (!back || !text) return;
  XFillRectangle(o->display, o->window, back, 0, 0, static_cast<unsigned>(o->width), static_cast<unsigned>(o->height));
  const int s = shadow_thickness(p);
  const int ascent = p->font && p->font->font ? p->font->font->ascent : 0;
  if (p->title && p->font)
    draw_string(o->display, o->window, p->font, text, s, font_line_height(p->font), p->title,
                static_cast<int>(std::strlen(p->title)));
  p->row_x = s;
  p->row_y = title_height(p) + s;
  for (int i = 0; i < p->icon_count; ++i) {
    const int x = p->row_x + i * p->icon_width;
    if (p->icon_back[i]) {
      draw_image(o, p->icon_back[i], text, x, p->row_y);
    } else if (p->font) {
      const char *t = line_text(p->icon_elem[i], "NAME");
      XDrawRectangle(o->display, o->window, text, x, p->row_y, static_cast<unsigned>(p->icon_width - 1),
                     static_cast<unsigned>(p->row_height - 1));
      draw_string(o->display, o->window, p->font, text, x + TEXT_PAD / 2, p->row_y + TEXT_PAD / 2 + ascent, t,
                  static_cast<int>(std::strlen(t)));
    }
    if (p->icon_select[i]) draw_image(o, p->icon_select[i], text, x, p->row_y);
  }
  for (int n = 0; n < p->line_count; ++n) {
    if (!p->texts[n] || !*p->texts[n]) continue;
    const int y = p->row_y + p->row_height + n * p->line_height;
    if (p->line_images[n]) draw_image(o, p->line_images[n], text, s + 2, y);
    if (p->font)
      draw_string(o->display, o->window, p->font, text, p->line_image_width + s + 4, y + font_line_height(p->font),
                  p->texts[n], static_cast<int>(std::strlen(p->texts[n])));
  }
}

int ip_update_list(const char *name, plist *list) {
  gui_infopanel *p = find_panel(name);
  if (!p || !list) {
    GUI_BAD_END(MODULE, "No such panel.");
    return 0;
  }
  p->icons = list;
  p->icon_width = 0;
  psortname = "NAME";
  xlpsnsort(list, psnzurp);
  const char *key = widget_option(list, "MAINPROP");
  if (!key || !*key) {
    GUI_BAD_END(MODULE, "No MAINPROP in the list.");
    return 0;
  }
  std::free(p->key_prop);
  p->key_prop = strdup(key);
  p->line_count = p->line_image_width = p->line_height = 0;
  for (int n = 1; n <= IP_MAX_LINES; ++n) {
    char prop[16];
    std::snprintf(prop, sizeof prop, "IP_LINE%d", n);
    const char *image_name = widget_option(list, prop);
    if (!image_name) break;
    gui_image *img = image_of(p, image_name);
    p->line_images[n - 1] = img;
    if (img && img->width > p->line_image_width) p->line_image_width = img->width;
    if (img && img->height > p->line_height) p->line_height = img->height;
    p->line_count = n;
  }
  if (p->line_count && p->line_height < font_line_height(p->font)) p->line_height = font_line_height(p->font);
  int count = 0, row = 0, width = 0;
  for (plist_elem *e = first_shown(list, p->key_prop); e; e = next_shown(e, p->key_prop)) {
    if (xgetpnode(e, "DONT_DISPLAY")) continue;
    if (count == IP_MAX_ICONS) {
      p->icon_count = 0;
      GUI_BAD_END(MODULE, "Too many icons in the info pannel");
      return 0;
    }
    gui_image *back = image_of(p, line_text(e, "GUI_ICON_BACK"));
    p->icon_back[count] = back;
    p->icon_select[count] = image_of(p, line_text(e, "GUI_ICON_SELECT"));
    p->icon_elem[count] = e;
    int w = 0, h = 0;
    if (back) {
      w = back->width;
      h = back->height;
    } else if (p->font) {
      const char *t = line_text(e, "NAME");
      w = text_width(p->font, t, static_cast<int>(std::strlen(t))) + TEXT_PAD;
      h = font_line_height(p->font) + TEXT_PAD;
    }
    if (w > width) width = w;
    if (h > row) row = h;
    ++count;
  }
  p->icon_count = count;
  p->icon_width = width + p->icon_sep;
  p->row_height = row;
  ip_draw(p);
  return -1;
}

static gui_infopanel *create_ip(const char *name, gui_object *parent, int attr, plist *list, int x, int y,
                                int width, int height, const char *sibling) {
  if (attr == -1) attr = get_attr_num("INFOPANEL", "MAIN");
  gui_object *o = make_widget_window(GUI_INFOPANEL, name, sizeof(gui_infopanel), parent, x, y, width, height, attr,
                                     WIDGET_EVENTS | LeaveWindowMask | PointerMotionMask, ip_proc, sibling);
  if (!o) return nullptr;
  auto *p = reinterpret_cast<gui_infopanel *>(o);
  // A click on the panel leaves the focus where it is, so that the panel's
  // messages, posted without destination, reach the object the operator works in.
  o->focus_refusal = -1;
  p->attr = static_cast<int16_t>(attr);
  p->shadow = static_cast<int16_t>(attr >= 0 ? get_shad_num(attr, "IN") : 0);
  p->font = attr >= 0 ? get_attr_font(o, attr) : nullptr;
  p->shadow_flag = static_cast<int16_t>(widget_option_number(list, "SHADOW", 0) != 0);
  const char *title = widget_option(list, "TITLE");
  p->title = title && *title ? title : nullptr;
  p->icon_sep = widget_option_number(list, "ICON_SEP", 0);
  if (!ip_update_list(name, list)) return nullptr;
  send_msg(GM_CREATE, o, o, 0, 0);
  return p;
}

int open_ip(const char *name, const char *screen_name, const char *list_name, const char *dot1, const char *dot2) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknowm");
  if (!screen) {
    GUI_BAD_END(MODULE, "No screen for the panel.");
    return 0;
  }
  gui_infopanel *p = find_panel(name);
  if (!p) {
    int x, y, width, height;
    if (!widget_box(screen, dot1, dot2, &x, &y, &width, &height) ||
        !(p = create_ip(name, screen, -1, list, x, y, width, height, dot1))) {
      GUI_BAD_END(MODULE, "Can't create the panel.");
      return 0;
    }
  }
  send_msg(GM_INIT, &p->header, &p->header, 0, 0);
  i_show(&p->header);
  ip_draw(p);
  return -1;
}

void ip_resize(gui_object *obj, int, int, int, int) {
  if (!obj || obj->type != GUI_INFOPANEL || !obj->parent) return;
  auto *p = reinterpret_cast<gui_infopanel *>(obj);
  gui_object *parent = obj->parent;
  const int s2 = p->shadow_flag ? 2 * shadow_thickness(p) : 0;
  const int width = parent->width - (parent->orig_width - obj->orig_width) + s2;
  const int height = p->row_height + p->line_count * p->line_height + s2 + title_height(p);
  i_move_resize(obj, obj->orig_x, obj->orig_y, width, height);
  ip_draw(p);
}

// What lies under a point of the panel: entry n of the row (n from 1), line n below
// it (as -n; the row's height is the step), or 0 for nothing.
static int entry_at(gui_infopanel *p, int x, int y) {
  if (p->row_height == 0 || p->icon_width <= 0) return 0;
  x -= p->row_x;
  y -= p->row_y;
  if (y < 0) return 0;
  if (y < p->row_height) {
    const int n = x < 0 ? 0 : x / p->icon_width + 1;
    return n <= p->icon_count ? n : 0;
  }
  const int line = y / p->row_height;
  return line <= p->line_count ? -line : 0;
}

int ip_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *p = reinterpret_cast<gui_infopanel *>(obj);
  int r = 0;
  switch (msg) {
    case GM_REFRESH:
      ip_draw(p);
      r = -1;
      break;
    case GM_EXPOSE:
      ip_draw(p);
      break;
    case GM_FOCUS_IN: case GM_FOCUS_OUT:
      r = -1;
      break;
    case GM_INSENSITIVE:
      p->insensitive = 1;
      r = -1;
      break;
    case GM_SENSITIVE:
      p->insensitive = 0;
      r = -1;
      break;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      if (!ev) break;
      if (ev->event.type == ButtonPress) {
        r = -1;
      } else if (ev->event.type == ButtonRelease) {
        const int n = entry_at(p, ev->event.xbutton.x, ev->event.xbutton.y);
        if (n && !p->insensitive)
          post_msg(n > 0 ? GM_IP_ICON : GM_IP_LINE, obj->parent, p->notified, 1, n > 0 ? n : -n);
        r = n ? -1 : 0;
      }
      break;
    }
    default:
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
