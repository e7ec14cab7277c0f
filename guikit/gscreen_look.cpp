/*
 * Gives a screen its look: it turns the screen's items into frame objects and placed texts, then
 * paints title, shadow and texts, and handles titles, backgrounds, resizing and the local menu.
 * Messages enter through screen_proc, which hands them to screen_answer; an expose ends in
 * screen_draw, which relies on the fonts and positions that setup_backsc and init_title_ptr stored
 * in the items beforehand. Frames become child objects of their own, so screen_draw leaves them
 * out. The int functions mostly return -1 for success or "answered" and 0 for failure or "not
 * answered". Strings held in globals and in the screen record are heap copies exchanged through
 * replace.
 */
#include "guikit/gscreen_look.h"
#include "guikit/glib.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gframe.h"
#include "guikit/ghelp.h"
#include "guikit/gicon.h"
#include "guikit/gil_image.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gsleep.h"
#include "guikit/gstartup.h"
#include "guikit/gzone.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 868;
static constexpr const char DEFAULT_COLOR[] = "#d2d2d2";

// Style applied when a background is set; any value but PUT_IMAGE makes screen_background_image
// look up a colour pair first.
int auto_image_style = REPAINT_IMAGE;
// Heap copy owned through replace; null stands for DEFAULT_COLOR, which color_name supplies.
char *auto_color_name = nullptr;
char *Gitem_icon_name = nullptr;
char *Gitem_tip_str = nullptr;
// Zero switches backgrounds off: screen_background_image then clears the screen's back_image
// instead of looking for one.
int use_back_image = -1;
int gui_use_rivet = 0;

static const char *color_name() { return auto_color_name ? auto_color_name : DEFAULT_COLOR; }

// The copy is made before the old string is freed, so value may point into the field itself. A
// null value leaves the field null.
static void replace(char *&field, const char *value) {
  char *copy = value ? strdup(value) : nullptr;
  std::free(field);
  field = copy;
}

static gui_image *screen_find_image(gui_object *obj, const char *name) { return find_image(obj, name, -1, -1); }
static const char *image_file_name(gui_image *image) { return image ? image->file : nullptr; }

// ---- set-up ----

static bool overlaps(const screen_item *f, int x, int y, int width, int height) {
  // Item edges are inclusive, hence the + 1: left 10 and right 19 give a width of 10.
  gui_rect a{static_cast<int16_t>(f->left), static_cast<int16_t>(f->top),
             static_cast<int16_t>(f->right - f->left + 1), static_cast<int16_t>(f->bottom - f->top + 1)};
  gui_rect b{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
             static_cast<int16_t>(height)};
  return rectangles_overlap(&a, &b);
}

// The first overlapping frame in list order wins, even if a later one fits more closely. Touching
// any part of the frame is enough; the rectangle need not lie inside it.
screen_item *get_parent_frame(gui_object *screen, int x, int y, int width, int height) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, nullptr);
  for (screen_item *it = s->items; it; it = it->next)
    if (it->kind == ITEM_FRAME && overlaps(it, x, y, width, height)) return it;
  return nullptr;
}

// A frame under the object takes precedence over the screen. The frame's attribute is read as
// stored, so an inherited one is resolved only after setup_backsc has run.
int parent_attr_in_screen(gui_object *obj, gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(obj && s, -1);
  if (screen_item *f = get_parent_frame(screen, obj->x, obj->y, obj->width, obj->height)) return f->attribute;
  return s->attribute;
}

// An attribute of -1 means "as the screen". It has to be settled first because the font is looked
// up from it.
static void fill_item(gui_object *screen, screen_item *it) {
  if (it->attribute == -1) it->attribute = as_screen(screen)->attribute;
  it->font = get_attr_font(screen, it->attribute);
}

// Runs in two passes: frames are declared and added as children first, then the other items get
// their fonts and loose texts are tied to the frame they lie on. On failure it returns 0 at once;
// frames added before that point stay in the screen and no text has been attached yet.
int setup_backsc(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  int n = 0;
  for (screen_item *it = s->items; it; it = it->next) {
    if (it->kind != ITEM_FRAME) continue;
    fill_item(screen, it);
    // Numbering starts at 1 and counts frames only, so a screen "main" gets "main_frame1",
    // "main_frame2" and so on, whatever texts stand between them.
    std::string name = std::string(screen->name) + "_frame" + std::to_string(++n);
    gui_object *frame = declare_frame(name.c_str(), screen, it);
    if (!frame) {
      GUI_BAD_END(MODULE, "Can't make a frame.");
      return 0;
    }
    it->frame_object = frame;
    add_child_to_screen(screen, frame, -1);
  }
  for (screen_item *it = s->items; it; it = it->next) {
    if (it->kind == ITEM_FRAME) continue;
    fill_item(screen, it);
    if (it->kind != ITEM_TEXT) continue;
    // A text's extent is not used here: a 10 by 10 square at its starting point decides which
    // frame it belongs to.
    screen_item *f = get_parent_frame(screen, it->left, it->top, 10, 10);
    if (!f) continue;
    // From here on the text is positioned relative to its frame: a text at left 120 on a frame at
    // left 100 gets 20. Changing the kind goes with this, since screen_draw paints only ITEM_TEXT
    // and would put the relative position in the screen's corner.
    it->kind = ITEM_ATTACHED_TEXT;
    it->rel_x = it->left = it->left - f->left;
    it->rel_y = it->top = it->top - f->top;
    // Inserted at the head, so the frame's chain runs in the reverse order of the item list.
    it->attached = f->attached;
    f->attached = it;
  }
  init_title_ptr(screen);
  return -1;
}

static int text_box_width(gui_object *obj, screen_item *it) {
  int w = 0;
  gettextbox(obj, it->font, it->text ? it->text : "", &w, nullptr, nullptr, nullptr, nullptr);
  return w;
}

// Places the title at the top centre. The stored top is the base line of the text, not its upper
// edge, which is why the ascent is added. A screen without a title counts as success.
int init_title_ptr(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, -1);
  screen_item *t = s->title;
  if (!t) return -1;
  fill_item(screen, t);
  if (!t->rivet_image && gui_use_rivet) t->rivet_image = screen_find_image(screen, "mini_rivet");
  const int ascent = t->font && t->font->font ? t->font->font->ascent : 0;
  // With a grid row of 20 pixels and an ascent of 11 this gives 20 * 2 / 3 + 11 = 24 in whole
  // numbers.
  t->top = calc_height(1, s->factors) * 2 / 3 + ascent;
  t->left = screen->width / 2 - text_box_width(screen, t) / 2;
  t->right = t->bottom = -1;
  return -1;
}

// ---- drawing ----

static int border_of(gui_object *obj) {
  gui_screen *s = as_screen(obj);
  return s ? s->border : 0;
}

// Computes the box behind a text from its base line, with room for the shadow on both sides. With
// ascent 11, descent 3, shadow 2, no border and top 50, y is 50 - 11 - 2 - 1 = 36 and the height
// is 11 + 3 + 4 + 3 = 21.
void get_text_back_geom(gui_object *screen, screen_item *item, int *x, int *y, int *width, int *height) {
  GUI_ASSERT(screen && item);
  const int t = get_shad_attr(screen, item->shadow, 1);
  XFontStruct *fs = item->font ? item->font->font : nullptr;
  const int a = fs ? fs->ascent : 0, d = fs ? fs->descent : 0, b = border_of(screen);
  *x = item->left + b;
  *y = item->top - a - t - 1 + b;
  *width = text_box_width(screen, item) + 2 * t;
  *height = a + d + 2 * t + 3;
}

// A null region means no clipping, so nothing is outside it. A box partly in the region is still
// drawn, and the clipping trims it; an empty box is not skipped here either.
static bool outside(Region region, int x, int y, int width, int height) {
  return region && width > 0 && height > 0 &&
         XRectInRegion(region, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height)) == RectangleOut;
}

// The lines of the text from the base line (x, y) down, clipped to the region.
static void draw_lines(gui_object *obj, screen_item *item, GC gc, int x, int y, Region region) {
  if (!item->text || !item->font) return;
  XFontStruct *fs = item->font->font;
  const int step = fs ? fs->ascent + fs->descent : 0;
  if (region) XSetRegion(obj->display, gc, region);
  const char *p = item->text;
  // Each newline starts a line one font height lower: with ascent 11 and descent 3, base lines
  // fall at y, y + 14, y + 28. The loop ends after the piece that has no newline, so a text
  // without one is drawn once.
  for (int line = 0;; ++line) {
    const char *end = std::strchr(p, '\n');
    const int len = static_cast<int>(end ? end - p : std::strlen(p));
    draw_string(obj->display, obj->window, item->font, gc, x, y + line * step, p, len);
    if (!end) break;
    p = end + 1;
  }
  // A clip region stays in the GC until it is replaced, so it is removed here; otherwise later
  // drawing with this GC would be cut to an old region.
  if (region) XSetClipMask(obj->display, gc, None);
}

static GC text_gc(gui_object *obj, screen_item *item) {
  return gc_for_transparent_obj(obj, item->attribute, -1, item->font ? item->font->font : nullptr, 0);
}

// The background is filled only for an opaque attribute, and before the text, which it would
// otherwise cover. The last parameter is ignored.
void draw_text(gui_object *obj, screen_item *item, Region region, int) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && item && obj->display);
  int x, y, w, h;
  get_text_back_geom(obj, item, &x, &y, &w, &h);
  if (outside(region, x, y, w, h)) return;
  if (is_opaque(obj, item->attribute)) {
    GC back = get_gc(obj, item->attribute, 2);
    GUI_ASSERT(back);
    if (region) XSetRegion(obj->display, back, region);
    XFillRectangle(obj->display, obj->window, back, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (region) XSetClipMask(obj->display, back, None);
  }
  GC gc = text_gc(obj, item);
  GUI_ASSERT(gc);
  draw_lines(obj, item, gc, item->left + border_of(obj), item->top, region);
}

// Centres icon and text together on every draw from the current width and text, so neither a
// resize nor a new title needs init_title_ptr again for the horizontal position. Only the vertical
// position comes from the item.
void draw_title(gui_object *screen, screen_item *item, Region region, int) {
  if (gui_display_gone) return;  // no request on a lost connection
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && item && screen->display);
  int x, y, w, h;
  get_text_back_geom(screen, item, &x, &y, &w, &h);
  // The icon is looked up on first use and kept. While the lookup finds nothing, it is tried again
  // at each draw.
  if (!s->title_icon && s->icon_name && *s->icon_name) s->title_icon = screen_find_image(screen, s->icon_name);
  int iw = 0, ih = 0;
  if (s->title_icon) image_size(s->title_icon, &iw, &ih);
  // On a screen 400 wide, a text of 100 with an icon of 16 gives a band of 126 starting at 137:
  // icon at 138, text at 137 + 16 + 10 = 163. Without an icon the band is 120, starts at 140, and
  // the text at 150.
  const int band = s->title_icon ? w + iw + 10 : w + 20;
  const int x0 = screen->width / 2 - band / 2;
  if (outside(region, x0, y, band, h)) return;
  if (s->title_icon) draw_image(screen, s->title_icon, get_gc(screen, item->attribute, 2), x0 + 1,
                                     y + h / 2 - ih / 2);
  GC gc = text_gc(screen, item);
  GUI_ASSERT(gc);
  draw_lines(screen, item, gc, s->title_icon ? x0 + iw + 10 : x0 + 10, item->top, region);
}

void draw_rivet(gui_object *obj, int x, int y, screen_item *item) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && item);
  if (!item->rivet_image) return;
  GC gc = get_gc(obj, item->attribute, 1);
  GUI_ASSERT(gc);
  draw_image(obj, item->rivet_image, gc, x, y);
}

// A null region redraws the whole screen. Attached texts are passed over because their coordinates
// are relative to a frame. The debugging overlays come last so that they lie on top.
void screen_draw(gui_object *screen, Region region) {
  if (gui_display_gone) return;  // no request on a lost connection
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && screen->display);
  if (s->title) draw_title(screen, s->title, region, 0);
  draw_shadow(screen, 0, 0, screen->width, screen->height, s->attribute, get_shad_attr(screen, s->shadow, 2),
              s->border, region);
  for (screen_item *it = s->items; it; it = it->next)
    if (it->kind == ITEM_TEXT) draw_text(screen, it, region, 0);
  if (gui_draw_grid) display_screen_grid(screen);
  if (gui_view_dots || gui_view_names) display_every_objnames(screen);
}

// ---- debugging overlays ----

static void grid_point(gui_screen *s, int i, int j, int *x, int *y) { calc_geom(i, j, s->factors, x, y); }

void display_screen_grid(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && screen->display);
  GC gc = get_gc(screen, s->attribute, 0);
  GUI_ASSERT(gc);
  gui_font *font = get_attr_font(screen, s->attribute);
  XFontStruct *fs = font ? font->font : nullptr;
  const int line = fs ? fs->ascent + fs->descent : 0;
  // Lines must run across the child windows too, which ordinary drawing leaves out. The mode is
  // put back at the end because it would persist in the GC.
  XSetSubwindowMode(screen->display, gc, IncludeInferiors);
  // Columns and rows are numbered from the screen's own corner: a grid from 2 to 12 shows 0 to 10.
  const int nc = s->grid_right - s->grid_left, nl = s->grid_bottom - s->grid_top;
  char buf[16];
  for (int i = 0; i <= nc; ++i) {
    int x1, y1, x2, y2;
    grid_point(s, i, 0, &x1, &y1);
    grid_point(s, i, nl + 1, &x2, &y2);
    XDrawLine(screen->display, screen->window, gc, x1, y1, x2, y2);
    // Neighbouring column numbers are staggered over different heights so that they don't run
    // together: columns 1, 2, 3, 4 get depths 2, 3, 4, 3.
    const int depth = i % 3 == 0 ? 4 : i % 2 == 0 ? 3 : 2;
    const int len = std::snprintf(buf, sizeof buf, "%d", i);
    if (font) draw_string(screen->display, screen->window, font, gc, x1, y1 + depth * line, buf, len);
  }
  for (int j = 0; j <= nl; ++j) {
    int x1, y1, x2, y2;
    grid_point(s, 0, j, &x1, &y1);
    grid_point(s, nc + 1, j, &x2, &y2);
    XDrawLine(screen->display, screen->window, gc, x1, y1, x2, y2);
    const int len = std::snprintf(buf, sizeof buf, "%d", j);
    if (font) draw_string(screen->display, screen->window, font, gc, 1, y1, buf, len);
  }
  XSetSubwindowMode(screen->display, gc, ClipByChildren);
}

// Places taken by names during one pass of display_every_objnames, which resets the count at its
// start.
static gui_rect info_boxes[MAX_INFO_BOXES];
static int info_box_count = 0;

void store_info_box(int x, int y, int width, int height) {
  // When the table is full the box is dropped: the name is still drawn, but later names can land
  // on it.
  if (info_box_count >= MAX_INFO_BOXES) return;
  info_boxes[info_box_count++] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
                                  static_cast<int16_t>(height)};
}

int info_box_is_there(int x, int y, int width, int height) {
  gui_rect r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
             static_cast<int16_t>(height)};
  for (int i = 0; i < info_box_count; ++i)
    if (rectangles_overlap(&info_boxes[i], &r)) return -1;
  return 0;
}

// One object's name at (x, y), moved off the right edge and off the names already
// drawn.
static void draw_name(gui_object *screen, gui_font *font, GC gc, const char *name, int x, int y) {
  XFontStruct *fs = font->font;
  const int line = fs->ascent + fs->descent;
  const int w = text_width(font, name, static_cast<int>(std::strlen(name)));
  // On a screen 300 wide, a name of width 80 at x 250 moves to 220, and up by 4.
  if (x + w > screen->width) {
    x = screen->width - w;
    y -= 4;
  }
  const int x0 = x, y0 = y;
  // Steps down one line at a time to a free place. After more than 50 pixels, or below the screen,
  // it gives up and returns to the starting height, accepting an overlap. With lines of 14 it
  // tries 14, 28 and 42 below, then stops at 56.
  while (info_box_is_there(x, y, w, line)) {
    y += line;
    if (y - y0 > 50 || y > screen->height) {
      y = y0;
      break;
    }
  }
  XDrawImageString(screen->display, screen->window, gc, x0, y + fs->ascent, name, static_cast<int>(std::strlen(name)));
  store_info_box(x0, y, w, line);
}

void display_every_objnames(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && screen->display);
  info_box_count = 0;
  const int main_attr = get_attr_num("VIEWER", "MAIN"), dot_attr = get_attr_num("VIEWER", "RED_DOT");
  gui_font *font = get_attr_font(screen, main_attr);
  GC gc = get_gc(screen, main_attr, 1), dot_gc = get_gc(screen, dot_attr, 1);
  GUI_ASSERT(font && gc && dot_gc);
  // XDrawImageString in draw_name takes its font from the GC, so the font must be set before any
  // name is drawn.
  XSetFont(screen->display, gc, font->font->fid);
  XSetSubwindowMode(screen->display, gc, IncludeInferiors);
  XSetSubwindowMode(screen->display, dot_gc, IncludeInferiors);
  dosleep(1000, 0);
  // Dots are windowless: they name their screen in their own record.
  for (gui_object *o = object_stack; o; o = o->next) {
    if (o->type != GUI_DOT) continue;
    auto *dot = reinterpret_cast<gui_dot *>(o);
    if (dot->screen != screen) continue;
    int x, y;
    calc_geom(dot->x1, dot->y1, s->factors, &x, &y);
    if (gui_view_dots) {
      // The circle is 10 pixels across and centred on the point. X counts angles in 64ths of a
      // degree, so 360 * 64 is a full turn.
      XFillArc(screen->display, screen->window, dot_gc, x - 5, y - 5, 10, 10, 0, 360 * 64);
      XDrawArc(screen->display, screen->window, gc, x - 5, y - 5, 10, 10, 0, 360 * 64);
    }
    if (gui_view_names) draw_name(screen, font, gc, o->name, x + 10, y);
  }
  for (gui_object *c = s->first_child; c; c = c->next_sibling) {
    if (c->type == GUI_MENU_WINDOW || !gui_view_names) continue;
    int x = c->x, y = c->y;
    // A child on a frame has coordinates relative to it; adding the frame object's position gives
    // the place in the screen window, where names are drawn.
    if (c->frame && c->frame->frame_object) {
      x += c->frame->frame_object->x;
      y += c->frame->frame_object->y;
    }
    draw_name(screen, font, gc, c->name, x, y);
  }
  XSetSubwindowMode(screen->display, gc, ClipByChildren);
  XSetSubwindowMode(screen->display, dot_gc, ClipByChildren);
}

// ---- title and information ----

void i_set_screen_title(gui_object *screen, const char *text) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s);
  if (!s->title) return;
  replace(s->title->text, text);
  redraw(screen, -1, -1, -1, -1);
}

void set_screen_title(const char *name, const char *text) {
  if (gui_object *s = name ? name_to_object(name, 1) : nullptr) i_set_screen_title(s, text);
}

// Falls back on the global Gtitle when there is no title item or the object is not a screen. The
// result is not a copy and must not be freed by the caller.
const char *i_get_screen_title(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  return s && s->title ? s->title->text : Gtitle;
}

const char *get_screen_title(const char *name) {
  gui_object *s = name ? name_to_object(name, 1) : nullptr;
  return as_screen(s) ? i_get_screen_title(s) : nullptr;
}

// Both buffers must hold SCREEN_INFO_BUFSIZE bytes; longer values are cut. Without a title item
// everything comes back empty, even if the screen has an icon name.
void get_screen_icon_info(gui_object *screen, char *icon, int *attr, char *title) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && icon && attr && title);
  if (!s->title) {
    *icon = *title = '\0';
    *attr = 0;
    return;
  }
  std::snprintf(icon, SCREEN_INFO_BUFSIZE, "%s", s->icon_name ? s->icon_name : "");
  *attr = s->title->attribute;
  std::snprintf(title, SCREEN_INFO_BUFSIZE, "%s", s->title->text ? s->title->text : "");
}

// A single space counts as no icon, just like null and the empty string.
static bool icon_set(const char *name) { return name && *name && std::strcmp(name, " ") != 0; }

// The path icon takes precedence over the screen's own icon name; null means neither is set.
const char *screen_get_icon(const char *name) {
  gui_screen *s = as_screen(name ? name_to_object(name, 0) : nullptr);
  if (!s) return nullptr;
  if (icon_set(s->path_icon)) return s->path_icon;
  return icon_set(s->icon_name) ? s->icon_name : nullptr;
}

void export_item_info(const char *tip, const char *label, const char *icon_name) {
  // The tip wins, then the label, and if both are empty the global becomes null.
  replace(Gitem_tip_str, tip && *tip ? tip : label && *label ? label : nullptr);
  replace(Gitem_icon_name, icon_name && *icon_name ? icon_name : nullptr);
}

// ---- background ----

// The next element of "screen_colors_lst", from the first again after the last.
static const char *next_screen_colour() {
  // Shared by all screens, so successive calls spread the colours over them. Starting at -1 makes
  // the first call give element 0; a list of three then yields 0, 1, 2, 0.
  static int current = -1;
  plist *list = get_list_struct("screen_colors_lst", 1);
  if (!list) return nullptr;
  const int count = list_numelems("screen_colors_lst");
  if (count <= 0) return nullptr;
  current = (current + 1) % count;
  plist_elem *e = list->elems;
  for (int i = 0; e && i < current; ++i) e = e->next;
  char **name = e ? xgetprop(e, "NAME") : nullptr;
  return name && *name ? *name : nullptr;
}

// Returns 0 only when a colour is needed and none is found. A missing or unknown image still
// counts as success and leaves the earlier background in place.
int screen_background_image(gui_object *screen, const char *name) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  if (!use_back_image) {
    s->back_image = nullptr;
    return -1;
  }
  if (auto_image_style != PUT_IMAGE) {
    // The screen's own colour comes first; the rotation advances only when it has none.
    const char *colour = s->colour && *s->colour ? s->colour : next_screen_colour();
    if (!colour) {
      GUI_BAD_END(MODULE, "No colour for the screen background.");
      return 0;
    }
    if (screen->display) {
      find_color_pixel(screen->display, screen->colormap, colour);
      // last_color must be saved right after each lookup, since the second lookup replaces it.
      Ggil_new_color = last_color;
      find_color_pixel(screen->display, screen->colormap, color_name());
      Ggil_old_color = last_color;
    }
  }
  gui_image *image = name ? screen_find_image(screen, name) : nullptr;
  // Backgrounds are put as they are: the colours are only prepared.
  Ggil_change_image = PUT_IMAGE;
  if (!image) return -1;
  s->back_image = image;
  if (screen->parent && screen->parent->type == GUI_CLIP_WND) screen_set_background_image(screen, image);
  else set_back_image(screen, image);
  int w = 0, h = 0;
  image_size(image, &w, &h);
  OKU_LOG(40, MODULE, 0, "Image set for screen %s: background = %dx%d\n", screen->name, w, h);
  return -1;
}

// When the screen sits in a clip window that itself has a parent, the image goes to that parent,
// the clip window and the screen, so no level shows a different background.
void screen_set_background_image(gui_object *screen, gui_image *image) {
  GUI_ASSERT(as_screen(screen));
  gui_object *clip = screen->parent;
  gui_object *shell = clip && clip->type == GUI_CLIP_WND ? clip->parent : nullptr;
  if (shell) {
    set_shell_icon(shell, image);
    set_back_image(clip, image);
  }
  set_back_image(screen, image);
  if (shell) set_back_image(shell, image);
  // Zero width and height clear to the window's edges, and True asks for expose events, so the
  // screen's contents are painted again over the new background.
  if (screen->display) XClearArea(screen->display, screen->window, 0, 0, 0, 0, True);
}

// The composed background of a screen, kept under "<screen>_back9".
static gui_image *composed_back(gui_object *screen) {
  const std::string key = std::string(screen->name) + "_back9";
  // An existing image is reused, so repeated resizing doesn't declare new ones. If the name
  // belongs to another kind of object the result is null and screen_resize fails.
  if (gui_object *o = name_to_object(key.c_str(), 0)) return o->type == GUI_IMAGE ? reinterpret_cast<gui_image *>(o) : nullptr;
  return declare_image(key.c_str(), key.c_str(), 0);
}

// Settles the final size first, then applies it to the screen, its clip window and the shell. The
// shell follows only when it is the clip window's direct parent, and x and y count only if move is
// set. If composing the background fails, no window has been resized.
int screen_resize(gui_object *screen, int width, int height, int move, int x, int y) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  if (s->resizable) {
    // The minimum holds for resizable screens only: asking for 150 with a minimum of 200 gives
    // 200.
    if (width < s->min_width) width = s->min_width;
    if (height < s->min_height) height = s->min_height;
  }
  gui_image **p = s->nine_part;
  if (p[0]) {
    gui_image *target = composed_back(screen);
    int iw = 0, ih = 0;
    if (!target || !gil_create_image_from9(screen, width, height, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                           p[8], target, &iw, &ih)) {
      GUI_BAD_END(MODULE, "Can't compose the background.");
      return 0;
    }
    // The composed image decides the final size: if 200 was asked for and the image comes out 204
    // wide, the windows become 204 wide.
    s->back_image = target;
    width = target->width;
    height = target->height;
  }
  i_resize(screen, width, height);
  gui_object *clip = screen->parent;
  if (clip && clip->type == GUI_CLIP_WND) i_resize(clip, width, height);
  if (gui_object *shell = find_top_shell(screen); shell && clip && clip->parent == shell) {
    if (move)
      i_move_resize(shell, x, y, width, height);
    else
      i_resize(shell, width, height);
  }
  if (s->back_image) screen_set_background_image(screen, s->back_image);
  return -1;
}

gui_image *get_screen_image(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, nullptr);
  return get_image(screen, s->attribute);
}

// ---- local menu ----

static bool has_item(plist *list) {
  // A list can end at an explicit end marker as well as at null, and items after the marker don't
  // count.
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (xgetprop(e, "MENU_ITEM")) return true;
  return false;
}

// Finds or builds the pane for the screen's menu list and records its name. Panes are looked up by
// name first, so screens with the same list share one, and all screens without a list share
// "no_local_menu". Returns 0 with the pane name cleared when there is nothing to show.
int make_screen_menu(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  plist *own = s->local_menu_list && *s->local_menu_list ? get_list_struct(s->local_menu_list, 1) : nullptr;
  plist *def = get_list_struct("toolbar_def_lst", 0);
  if ((!own || !own->elems) && (!def || !def->elems)) {
    replace(s->local_menu_pane, nullptr);
    return 0;
  }
  std::string pane = s->local_menu_list && *s->local_menu_list ? std::string(s->local_menu_list) + "_local_menu"
                                                              : std::string("no_local_menu");
  if (name_to_object(pane.c_str(), 0)) {
    replace(s->local_menu_pane, pane.c_str());
    return -1;
  }
  // An own list without any MENU_ITEM gives way to the default toolbar list.
  plist *from = has_item(own) ? own : def;
  gui_object *made = make_menu_pane(pane.c_str(), from, "MENU_ITEM");
  replace(s->local_menu_pane, made ? pane.c_str() : nullptr);
  return made ? -1 : 0;
}

// Clearing the pane name makes call_menu build or look up the pane for the new list the next time
// the menu is asked for.
void i_change_screen_menu(gui_object *screen, const char *list_name) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s);
  replace(s->local_menu_pane, nullptr);
  replace(s->local_menu_list, list_name);
}

// ---- keywords ----

static constexpr const char *style_names[] = {nullptr, "REPAINT_IMAGE", "PUT_IMAGE", "CHANGE_ONE_COLOR"};

// In write mode the keyword is written only when it differs from the default. In read mode a wrong
// argument count returns 0, while an unknown style name is accepted and changes nothing.
int prf_auto_image_style(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'w') {
    if (auto_image_style != REPAINT_IMAGE) std::fprintf(fp, "AUTO_IMAGE_STYLE %s\n", style_names[auto_image_style]);
    return -1;
  }
  if (count != 1 || !args[0].text) return 0;
  for (int i = REPAINT_IMAGE; i <= CHANGE_ONE_COLOR; ++i)
    if (std::strcmp(args[0].text, style_names[i]) == 0) auto_image_style = i;
  return -1;
}

int prf_auto_color_name(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'w') {
    // Comparing through color_name treats an unset colour and one explicitly set to the default
    // alike: neither is written.
    if (std::strcmp(color_name(), DEFAULT_COLOR) != 0) std::fprintf(fp, "AUTO_COLOR_NAME \"%s\"\n", color_name());
    return -1;
  }
  if (count != 1 || !args[0].text) return 0;
  replace(auto_color_name, args[0].text);
  return -1;
}

// ---- the screen procedure ----

static int call_menu(gui_object *screen, unsigned short wparam) {
  gui_screen *s = as_screen(screen);
  if (wparam == 16 || wparam == 4) return -1;
  // The pane is made on first use. If there is still none, the message counts as answered and no
  // menu appears.
  if (!s->local_menu_pane) make_screen_menu(screen);
  if (!s->local_menu_pane) return -1;
  set_popup_parent(screen);
  // The right button and F2 alike: the menu comes up where the person points, not
  // in the screen's corner, far from where the eye is.
  gui_object *shell = find_top_shell(screen);
  // A copy, so that the name stays readable for the error message even if the screen's menu is
  // changed while open_menu runs.
  const std::string pane = s->local_menu_pane;
  if (!open_menu(pane.c_str(), shell ? shell->name : nullptr, screen->name, -2, -2))
    xspacef("SCREEN_MENU", "Can't open menu '%s'", pane.c_str());
  return -1;
}

static int info_button(gui_object *screen, gui_object *src, unsigned short wparam, intptr_t lparam) {
  const std::string expected = std::string(screen->name) + "_info_button";
  const char *name = reinterpret_cast<const char *>(lparam);
  // Only the button named after this screen is answered; "main" accepts "main_info_button". Any
  // other name returns 0.
  if (!name || expected != name) return 0;
  if (wparam & 32) {
    // The text has to be in the global before GM_HELP is sent.
    replace(Gitem_tip_str, as_screen(screen)->info);
    send_msg(GM_HELP, src, screen, 0, 0);
  }
  return -1;
}

// Builds the name by the same rule as make_screen_menu, and the two must stay in step, or
// GM_MENU_DONE from the screen's own menu goes unanswered.
static bool is_local_pane(gui_object *screen, intptr_t lparam) {
  gui_screen *s = as_screen(screen);
  const char *name = reinterpret_cast<const char *>(lparam);
  const std::string pane = s->local_menu_list && *s->local_menu_list ? std::string(s->local_menu_list) + "_local_menu"
                                                                      : std::string("no_local_menu");
  return name && pane == name;
}

static void focus_to(gui_object *obj) {
  if (obj) setfocus(obj, 1);
}

// Works in three steps: an invalid zone keeps the focus, a valid one passes it to the next zone,
// and after the last one the whole screen is checked before GM_GETZONES_DONE is posted.
static int zone_validate(gui_object *screen, gui_object *src) {
  if (src && src->type == GUI_ZONE && !zone_is_valid(src)) {
    setfocus(src, 1);
    return -1;
  }
  if (gui_object *next = src ? next_zone(src) : nullptr) {
    setfocus(next, 1);
    return -1;
  }
  if (zones_are_valid(screen)) post_msg(GM_GETZONES_DONE, screen, screen, 0, 0);
  return -1;
}

static bool is_tab_key(intptr_t lparam) {
  const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
  return ev && (ev->event.type == KeyPress || ev->event.type == KeyRelease) &&
         (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab);
}

// Returns -1 for a message that is dealt with and 0 for one that is not, though some cases act and
// still return 0, as GM_ABORT does after closing the screen.
static int screen_answer(gui_object *obj, int msg, gui_object *src, unsigned short wparam, intptr_t lparam) {
  gui_screen *s = as_screen(obj);
  switch (msg) {
    case GM_ABORT:
      i_close_screen(obj);
      return 0;
    case GM_CALL_MENU:
      return call_menu(obj, wparam);
    case GM_OK:
      i_close_screen(obj);
      return -1;
    case GM_SCROLL:
      OKU_LOG(40, MODULE, 0, "Got message GM_SCROLL comming from '%s'\n", src ? src->name : "");
      if (src) scroll_setval(src->name, static_cast<int>(lparam));
      return -1;
    case GM_WM_CLOSE:
      i_close_screen(obj);
      post_msg(GM_ABORT, obj, obj, 0, 0);
      return 0;
    case GM_XZINLIST_MODIFIED:
      OKU_LOG(40, MODULE, 0, "Got message GM_XZINLIST_MODIFIED comming from '%s'\n", src ? src->name : "");
      return -1;
    case GM_IP_ICON:
      unwind_path(static_cast<int>(lparam));
      return -1;
    case GM_EXPOSE: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      // Without an event there is no region, and the whole screen is painted.
      screen_draw(obj, ev ? ev->region : nullptr);
      return -1;
    }
    case GM_GEOM:
      screen_draw(obj, nullptr);
      return -1;
    case GM_HELP:
      return show_help(obj, s->attribute, obj->name, 0) ? -1 : 0;
    case GM_IMAGE_NAME:
      show_help(obj, s->attribute, image_file_name(s->back_image), -1);
      return -1;
    case GM_INFO_BUTTON:
      return info_button(obj, src, wparam, lparam);
    case GM_MENU_DONE:
      return is_local_pane(obj, lparam) ? -1 : 0;
    case GM_NEXT_BUTTON: case GM_NEXT_ZONE: {
      gui_object *next = src ? next_zone_or_check(src) : nullptr;
      // Moving past the last zone wraps round to the first, which also serves when there is no
      // source. The previous-zone case mirrors this with the last one.
      focus_to(next ? next : first_zone_or_check(obj));
      return -1;
    }
    case GM_PREVIOUS_BUTTON: case GM_PREVIOUS_ZONE: {
      gui_object *prev = src ? previous_zone_or_check(src) : nullptr;
      focus_to(prev ? prev : last_zone_or_check(obj));
      return -1;
    }
    case GM_VALIDATE:
      // Whether the screen fills a shell of its own or sits inside another, its
      // applications answer GM_OK: the "ok" buttons of a top-level window would
      // otherwise do nothing.
      if (zones_are_valid(obj)) post_msg(GM_OK, obj, obj, 0, 0);
      return -1;
    case GM_XEVENT: {
      // Tab presses and releases are left unanswered, before the focus is touched.
      if (is_tab_key(lparam)) return 0;
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      if (ev && ev->event.type == ButtonPress) focus_in_screen(obj);
      return 0;
    }
    case GM_ZONE_VALIDATE:
      return zone_validate(obj, src);
    default:
      // Messages from GM_USER_FIRST on are logged as forgotten but count as answered; the
      // remaining ones return 0.
      if (msg >= GM_USER_FIRST) {
        OKU_LOG(40, MODULE, 0, "Forgot %s", message_num_str(msg, wparam, lparam).c_str());
        return -1;
      }
      return 0;
  }
}

int screen_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  GUI_ASSERT(as_screen(obj), 0);
  const int r = screen_answer(obj, msg, src, wparam, lparam);
  // The level is tested first so that the message text is put together only when it will be
  // logged.
  if (nl_logon(80))
    OKU_LOG(80, MODULE, 0, r ? "%s. Return(OUI)" : "%s. Return(NON)",
            message_str(msg, src, dest, wparam, lparam).c_str());
  return r;
}
