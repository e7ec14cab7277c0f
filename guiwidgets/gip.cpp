/*
 * Draws and runs a panel made of an optional title, one row of icons and text lines with images
 * below it. ip_update_list turns a sorted property list into parallel icon arrays and the metrics
 * of the row and lines. ip_draw paints from these and records where the row starts, which the
 * mouse code then uses to turn a point into an icon or line number. Public calls find the panel by
 * name, change its fields and repaint it whole, while ip_proc receives messages and posts clicks
 * onward. Icon states live in the list elements, not in the panel.
 */
#include "guiwidgets/gip.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guikit/gtip.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1002;
// Lines 1 to 3 form the message area.
static constexpr int AREA_LINES = 3;

// The images of the message kinds, taken once per process from the first panel
// that scrolls: lines 1, 2 and 3 give 'E', 'W' and 'I'.
static struct {
  bool taken;
  gui_image *error, *warning, *info;
} kind_images;

// Null when the name is null, unknown or belongs to another type of object. The cast relies on the
// header standing first in gui_infopanel.
static gui_infopanel *find_panel(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  return o && o->type == GUI_INFOPANEL ? reinterpret_cast<gui_infopanel *>(o) : nullptr;
}

// The panel of a named operation that reports an unknown name.
static gui_infopanel *named_panel(const char *name) {
  gui_infopanel *p = find_panel(name);
  if (!p) xspacef("GUI_INTERNAL", "Unknown object %s", name ? name : "(null)");
  return p;
}

// An empty name is no error and gives null silently; a name that cannot be loaded is logged.
// Callers keep the null and the drawing skips it.
static gui_image *image_of(gui_infopanel *p, const char *name) {
  if (!name || !*name) return nullptr;
  gui_image *img = find_image(&p->header, name, -1, -1);
  if (!img) OKU_LOG(10, MODULE, 0, "Can't load image (%s)", name);
  return img;
}

static int shadow_thickness(gui_infopanel *p) {
  return p->shadow_flag ? get_shad_attr(&p->header, p->shadow, 1) : 0;
}

// 0 without a font, so that a title or line then claims no height.
static int font_height(gui_infopanel *p) {
  return p->font && p->font->font ? p->font->font->ascent + p->font->font->descent : 0;
}

static int ascent(gui_infopanel *p) { return p->font && p->font->font ? p->font->font->ascent : 0; }

static int title_height(gui_infopanel *p) { return p->title ? font_height(p) : 0; }

// Repaints everything from the panel's fields. It returns before clearing when the object is not
// shown, has no attribute or the display is gone, so callers may change a panel first and call
// this without checking.
static void ip_draw(gui_infopanel *p) {
  gui_object *o = &p->header;
  if (!o->display || !(o->flags & OBJ_SHOWN) || p->attr < 0 || gui_display_gone) return;
  GC text = get_gc(o, p->attr, 1);
  if (!text) return;
  clear(o);
  const int s = shadow_thickness(p);
  if (p->title && p->font)
    draw_string(o->display, o->window, p->font, text, s, ascent(p), p->title, static_cast<int>(std::strlen(p->title)));
  const int top = title_height(p);
  if (p->shadow_flag && s > 0)
    draw_shadow(o, 0, top, o->width, o->height - top, p->attr, get_shad_attr(o, p->shadow, 2), s, nullptr);
  // entry_at and show_icon_tip measure from this origin, so it must follow any change to the title
  // or shadow. With a title 16 high and a shadow of 2, the row starts at x 2, y 18.
  p->row_x = s;
  p->row_y = top + s;
  for (int i = 0; i < p->icon_count; ++i) {
    const int x = p->row_x + i * p->icon_width;
    if (p->icon_back[i]) draw_image(o, p->icon_back[i], text, x, p->row_y);
    if (p->icon_select[i]) draw_image(o, p->icon_select[i], text, x, p->row_y);
  }
  // Texts start in one column whatever the width of their own image: with a widest image of 16 and
  // a shadow of 2, images stand at x 4 and texts at x 22.
  const int widest = p->line_image_width;
  for (int n = 0; n < p->line_count; ++n) {
    // A line without text shows no image either, but keeps its place, since y is computed from n.
    if (!p->texts[n] || !*p->texts[n]) continue;
    // The image and the text centred in the line, descenders included.
    const int y = p->row_y + p->row_height + n * p->line_height;
    if (gui_image *img = p->line_images[n]) draw_image(o, img, text, s + 2, y + (p->line_height - img->height) / 2);
    if (p->font)
      draw_string(o->display, o->window, p->font, text, widest + s + 4,
                  y + (p->line_height - font_height(p)) / 2 + ascent(p), p->texts[n],
                  static_cast<int>(std::strlen(p->texts[n])));
  }
}

// Rebuilds icons, line images and metrics from the list, then repaints. Returns -1 on success and
// 0 on failure; the line texts are left as they were.
int ip_update_list(const char *name, plist *list) {
  gui_infopanel *p = find_panel(name);
  if (!p || !list) {
    GUI_BAD_END(MODULE, "No such panel.");
    return 0;
  }
  p->icons = list;
  // Stays 0 until the list is read whole: entry_at finds nothing at width 0, so after an early
  // return below no click or tip refers to a half-read row.
  p->icon_width = 0;
  // The sort comes before the walk because an element's position there becomes its icon number in
  // clicks and states.
  psortname = "NAME";
  xlpsnsort(list, psnzurp);
  const char *key = widget_option(list, "MAINPROP");
  if (!key || !*key) {
    GUI_BAD_END(MODULE, "No MAINPROP in the list.");
    return 0;
  }
  char *copy = strdup(key);
  std::free(p->key_prop);
  p->key_prop = copy;
  p->line_count = p->line_image_width = p->line_height = 0;
  for (int n = 1; n <= IP_MAX_LINES; ++n) {
    char prop[16];
    std::snprintf(prop, sizeof prop, "IP_LINE%d", n);
    const char *image_name = widget_option(list, prop);
    // The first missing option ends the lines: with IP_LINE1 and IP_LINE3 alone, the panel has one
    // line. An option whose image fails to load still counts as a line.
    if (!image_name) break;
    gui_image *img = image_of(p, image_name);
    p->line_images[n - 1] = img;
    if (img && img->width > p->line_image_width) p->line_image_width = img->width;
    if (img && img->height > p->line_height) p->line_height = img->height;
    p->line_count = n;
  }
  // A line never lower than its text, even when its image is missing.
  if (p->line_count && p->line_height < font_height(p)) p->line_height = font_height(p);
  // Every displayed element takes its slot, drawn empty when its images are
  // missing, so that the drawing, the states and the click numbers count alike.
  int count = 0, row = 0, width = 0;
  for (plist_elem *e = first_shown(list, p->key_prop); e; e = next_shown(e, p->key_prop)) {
    if (xgetpnode(e, "DONT_DISPLAY")) continue;
    // Tested before the slot is written, so the icon arrays are never overrun; exactly
    // IP_MAX_ICONS elements are still accepted.
    if (count == IP_MAX_ICONS) {
      p->icon_count = count;
      GUI_BAD_END(MODULE, "Too many icons in the info pannel");
      return 0;
    }
    const char *back_name = line_text(e, "GUI_ICON_BACK"), *select_name = line_text(e, "GUI_ICON_SELECT");
    gui_image *back = image_of(p, back_name);
    if (!*back_name && *select_name) OKU_LOG(10, MODULE, 0, "No GUI_ICON_BACK beside GUI_ICON_SELECT (%s)", select_name);
    p->icon_back[count] = back;
    p->icon_select[count] = *back_name ? image_of(p, select_name) : nullptr;
    p->icon_elem[count] = e;
    if (back && back->width > width) width = back->width;
    if (back && back->height > row) row = back->height;
    ++count;
  }
  p->icon_count = count;
  // One step for all icons, taken from the widest background: widths 20 and 24 with a separation
  // of 2 give 26. The drawing multiplies by it and entry_at divides by it.
  p->icon_width = width + p->icon_sep;
  p->row_height = row;
  p->tip_icon = 0;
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
  // A negative attribute leaves the panel without font or shadow, and ip_draw then paints nothing.
  p->shadow = static_cast<int16_t>(attr >= 0 ? get_shad_num(attr, "IN") : 0);
  p->font = attr >= 0 ? get_attr_font(o, attr) : nullptr;
  p->shadow_flag = static_cast<int16_t>(widget_option_number(list, "SHADOW", 0) != 0);
  const char *title = widget_option(list, "TITLE");
  // The pointer is kept, not copied, so the option text must outlive the panel's use of it. Title,
  // shadow flag and separation are read here only; a later ip_update_list does not change them.
  p->title = title && *title ? title : nullptr;
  p->icon_sep = widget_option_number(list, "ICON_SEP", 0);
  // Comes after the fields above, since it uses the font and the separation. It also looks the
  // panel up by name, so the window must already be registered.
  if (!ip_update_list(name, list)) return nullptr;
  send_msg(GM_CREATE, o, o, 0, 0);
  return p;
}

// An existing panel of that name is shown again as it is, without applying the list; the list and
// the screen must be found even then. Returns -1 on success, 0 on failure.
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
  // Showing precedes drawing, because ip_draw does nothing without OBJ_SHOWN.
  i_show(&p->header);
  ip_draw(p);
  return -1;
}

void ip_resize(gui_object *obj, int, int, int, int) {
  if (!obj || obj->type != GUI_INFOPANEL || !obj->parent) return;
  auto *p = reinterpret_cast<gui_infopanel *>(obj);
  gui_object *parent = obj->parent;
  const int s2 = p->shadow_flag ? 2 * shadow_thickness(p) : 0;
  // Keeps the original difference in width from the parent: a panel of 780 in a parent of 800
  // becomes 980 when the parent grows to 1000, plus both shadow sides.
  const int width = parent->width - (parent->orig_width - obj->orig_width) + s2;
  // The height follows the contents, not the parent: a row of 24, two lines of 18, a shadow of 2
  // and a title of 16 give 80.
  const int height = p->row_height + p->line_count * p->line_height + s2 + title_height(p);
  i_move_resize(obj, obj->orig_x, obj->orig_y, width, height);
  ip_draw(p);
}

void ip_change_text(const char *name, int n, const char *text) {
  gui_infopanel *p = find_panel(name);
  if (!p || n < 1 || n > p->line_count) return;
  // Copied before the old text is freed, so that a pointer obtained from ip_get_text for this same
  // line may be passed in.
  char *copy = text ? strdup(text) : nullptr;
  std::free(p->texts[n - 1]);
  p->texts[n - 1] = copy;
  ip_draw(p);
}

const char *ip_get_text(const char *name, int n) {
  gui_infopanel *p = find_panel(name);
  if (!p || n < 1 || n > p->line_count) return nullptr;
  return p->texts[n - 1] && *p->texts[n - 1] ? p->texts[n - 1] : nullptr;
}

void ip_scroll_text(const char *name, const char *text, int kind) {
  gui_infopanel *p = find_panel(name);
  if (!p) return;
  if (!kind_images.taken) {
    kind_images = {true, p->line_images[0], p->line_images[1], p->line_images[2]};
    for (int i = 0; i < p->icon_count; ++i) xmodaddprop(p->icon_elem[i], "SELECT", "1");
  }
  std::free(p->texts[0]);
  for (int n = 1; n < AREA_LINES; ++n) {
    p->texts[n - 1] = p->texts[n];
    p->line_images[n - 1] = p->line_images[n];
  }
  p->texts[AREA_LINES - 1] = text ? strdup(text) : nullptr;
  gui_image *img = kind == 'I' ? kind_images.info : kind == 'W' ? kind_images.warning : kind == 'E' ? kind_images.error
                                                                                                    : nullptr;
  // Any other kind leaves the last line's image as it was, the same one that has just been copied
  // to the line above.
  if (kind == 'I' || kind == 'W' || kind == 'E') p->line_images[AREA_LINES - 1] = img;
  ip_draw(p);
}

int ip_change_state(const char *name, int n, int on) {
  gui_infopanel *p = named_panel(name);
  if (!p || n < 1 || n > p->icon_count) return 0;
  if (on)
    xmodaddprop(p->icon_elem[n - 1], "SELECT", "1");
  else
    xremprop(p->icon_elem[n - 1], "SELECT");
  ip_draw(p);
  return -1;
}

// Unlike ip_change_state, -1 means failure here; 1 and 0 are the states.
int ip_get_state(const char *name, int n) {
  gui_infopanel *p = named_panel(name);
  if (!p || n < 1 || n > p->icon_count) return -1;
  return xgetpnode(p->icon_elem[n - 1], "SELECT") ? 1 : 0;
}

void i_ip_set_sensitive(gui_infopanel *p) {
  if (p) p->insensitive = 0;
}

void i_ip_set_insensitive(gui_infopanel *p) {
  if (p) p->insensitive = 1;
}

// What lies under a point of the panel: icon n of the row (n from 1), line n below
// it (as -n; the row's height is the step), 0 for nothing; *beyond when the point
// is past the last icon or line.
static int entry_at(gui_infopanel *p, int x, int y, bool *beyond) {
  *beyond = false;
  // Both are divisors below and are 0 when the list gave no icon images or could not be read.
  if (p->row_height == 0 || p->icon_width <= 0) return 0;
  x -= p->row_x;
  y -= p->row_y;
  if (y < 0) return 0;
  int n;
  if (y < p->row_height) {
    // With a step of 26, x 30 gives icon 2; the separation after an icon counts as part of it.
    n = x < 0 ? 0 : x / p->icon_width + 1;
    *beyond = n > p->icon_count;
  } else {
    n = -(y / p->row_height);
    *beyond = -n > p->line_count;
  }
  return *beyond ? 0 : n;
}

// The tip of icon n: the TIP of the element whose key is n written with two digits.
static void show_icon_tip(gui_infopanel *p, int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%.2d", n);
  plist_elem *e = p->icons && p->key_prop ? xlefind(p->icons, key, p->key_prop) : nullptr;
  const char *tip = line_text(e, "TIP");
  if (*tip)
    display_aimed_tip(&p->header, tip, 1, p->row_x + (n - 1) * p->icon_width, p->row_y, p->icon_width,
                      p->row_height);
}

static int on_xevent(gui_infopanel *p, const gui_xevent *ev) {
  gui_object *obj = &p->header;
  const int type = ev->event.type;
  if ((type == KeyPress || type == KeyRelease) &&
      (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab || ev->keysym == XK_ISO_Left_Tab))
    return 0;
  bool beyond;
  switch (type) {
    case MotionNotify: {
      int n = entry_at(p, ev->event.xmotion.x, ev->event.xmotion.y, &beyond);
      // Lines have no tips, so they count as no icon.
      if (n < 0) n = 0;
      // Acts only when the icon changes; otherwise each small movement would close and reopen the
      // tip.
      if (n != p->tip_icon) {
        p->tip_icon = n;
        close_tip();
        if (n) show_icon_tip(p, n);
      }
      return -1;
    }
    case LeaveNotify:
      close_tip();
      // Forgetting the icon lets its tip show again when the pointer comes back to it.
      p->tip_icon = 0;
      return -1;
    case ButtonPress:
      return -1;
    case ButtonRelease: {
      // Only clicks are held back by the flag; tips still follow the pointer.
      if (p->insensitive) return -1;
      const int n = entry_at(p, ev->event.xbutton.x, ev->event.xbutton.y, &beyond);
      if (beyond) return 0;
      if (n > 0) post_msg(GM_IP_ICON, obj->parent, p->notified, 1, n);
      if (n < 0) post_msg(GM_IP_LINE, obj->parent, p->notified, 1, -n);
      return -1;
    }
    default:
      return 0;
  }
}

int ip_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *p = reinterpret_cast<gui_infopanel *>(obj);
  int r = 0;
  switch (msg) {
    case GM_ABORT:
      post_msg(GM_SELLIST_DONE, obj->parent, p->notified, 1, 0);
      break;
    case GM_REFRESH:
      ip_draw(p);
      r = -1;
      break;
    case GM_EXPOSE:
      ip_draw(p);
      break;
    case GM_FOCUS_IN:
      r = -1;
      break;
    case GM_FOCUS_OUT:
      close_tip();
      r = -1;
      break;
    case GM_INSENSITIVE:
      i_ip_set_insensitive(p);
      r = -1;
      break;
    case GM_SENSITIVE:
      i_ip_set_sensitive(p);
      r = -1;
      break;
    case GM_XEVENT:
      if (const auto *ev = reinterpret_cast<gui_xevent *>(lparam)) r = on_xevent(p, ev);
      break;
    default:
      break;
  }
  // Every message ends here, handled or not, with r telling widget_answer what the panel answered:
  // 0 for an expose even though it was drawn.
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
