/*
 * Shows one month as a grid of 42 cells below a month spin, a year spin and a row of titles, and
 * reports clicks and date changes to its parent. The caller's list is both the source of the
 * settings and a template with one line per day. update_settings reads it and sizes the cells,
 * then cal_update_innerlist copies it into the inner list and fits it to the month in the spins.
 * cal_draw paints that inner list into a pixmap and copies it to the window. Events enter through
 * cal_proc, and clicks mark SELECT in the inner list, not in the template.
 */
#include "guiwidgets/gcal.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gspin.h"
#include "guikit/gzone.h"
#include "guikit/recurrence.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1003;
// Six rows are needed: a 31-day month starting in the last column has 6 empty cells first, and 6 +
// 31 = 37 is more than the 35 cells of five rows.
static constexpr int COLUMNS = 7, ROWS = 6;
static constexpr int DOUBLE_CLICK_TIMER = 1;
static constexpr const char *SPIN_PARAM = ":UNAME:NAME";

// Null for a null or unknown name and for an object of another type; the type test is what makes
// the cast valid, and the callers rely on the null.
static gui_calendar *find_cal(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  return o && o->type == GUI_CALENDAR ? reinterpret_cast<gui_calendar *>(o) : nullptr;
}

static int shadow_thickness(gui_calendar *c) { return c->shadow ? get_shad_attr(&c->header, c->shadow, 1) : 0; }
static int font_height(gui_calendar *c) {
  return c->font && c->font->font ? c->font->font->ascent + c->font->font->descent : 0;
}
// The top of the grid: below the spins' band and the titles' band.
static int grid_top(gui_calendar *c) { return 2 * (2 * shadow_thickness(c) + font_height(c)); }

// A missing spin, an empty text or a text that does not start with a number gives 0, which
// cal_update_innerlist takes as no date.
static int spin_number(gui_object *spin) {
  const char *v = spin ? i_get_zonecont(spin) : nullptr;
  return v && *v ? std::atoi(v) : 0;
}

// ---- the cells

static bool is_cell(gui_calendar *c, plist_elem *e) { return xgetpnode(e, c->key_prop) != nullptr; }

// DUMMY is the mark by which cal_draw and cal_button_press tell an empty cell from a day.
static void make_empty(gui_calendar *c, plist_elem *e) {
  xmodaddprop(e, "DUMMY", "1");
  xmodaddprop(e, "NAME", "-1");
  // The empty cells carry the key too, so that every walk by it meets 42 cells.
  xmodaddprop(e, c->key_prop, "-1");
}

// The cells of the month shown: the empty cells before the first day, one copy of a
// template per day, and empty cells up to 42.
static void cal_update_innerlist(gui_calendar *c) {
  if (!c->inner || !c->list) return;
  copy_list(c->list, c->inner);
  const int month = spin_number(c->month_spin), year = spin_number(c->year_spin);
  // Without a date the inner list stays the plain copy of the template, neither trimmed nor filled
  // up.
  if (!month || !year) return;
  const int days = cal_days_in_month(year, month);
  // Exactly the month's days: templates past its length go, whatever their count.
  int kept = 0;
  // The next element is taken before the current one may be removed. Lines without the key are not
  // counted and stay: with 31 day lines and a 30-day month only the 31st goes.
  for (plist_elem *e = c->inner->elems, *next; e; e = next) {
    next = e->next;
    if (is_cell(c, e) && ++kept > days) xrmvelem(e, c->inner);
  }
  const int before = cal_weekday(year, month, 1);
  plist_elem *first = c->inner->elems;
  while (first && !is_cell(c, first)) first = first->next;
  // The cursor starts again at the first day each time, so all the empty cells go in ahead of it.
  for (int i = 0; i < before; ++i) {
    plist_elem *cursor = first;
    xinselem(&cursor, c->inner);
    if (!cursor) break;
    make_empty(c, cursor);
  }
  int cells = 0;
  // The empty cells just inserted count too, since they carry the key. A 30-day month with 2 cells
  // before it gives 32, so the loop below adds 10; a template with too few lines is filled up with
  // empty cells in the same way.
  for (plist_elem *e = c->inner->elems; e; e = e->next) cells += is_cell(c, e);
  for (; cells < CAL_CELLS; ++cells)
    if (plist_elem *e = xpielem(xlastelm(c->inner), c->inner)) make_empty(c, e);
}

// ---- drawing

static void put_image(gui_calendar *c, gui_image *img, GC gc, int x, int y) {
  if (!img) return;
  gui_object *o = &c->header;
  // The image's mask clips the copy into the pixmap.
  XSetClipMask(o->display, gc, img->mask);
  // A clip mask is placed relative to the drawable, so its origin must move with the image to line
  // up with it.
  XSetClipOrigin(o->display, gc, x, y);
  if (img->pixmap) XCopyArea(o->display, img->pixmap, c->pixmap, gc, 0, 0, img->width, img->height, x, y);
  // The clip is taken off again because cal_draw goes on using the same GC for the titles and for
  // the final copy to the window.
  XSetClipMask(o->display, gc, 0);
  XSetClipOrigin(o->display, gc, 0, 0);
}

// Properties are numbered from 1 and images from 0, so TYPE2 gives images[1]. The lowest number
// present wins, even when its image is null.
static gui_image *first_of(plist_elem *e, const char *prefix, gui_image *const *images, int n) {
  for (int k = 1; k <= n; ++k) {
    char prop[16];
    std::snprintf(prop, sizeof prop, "%s%d", prefix, k);
    if (xgetpnode(e, prop)) return images[k - 1];
  }
  return nullptr;
}

static void cal_draw(gui_calendar *c) {
  gui_object *o = &c->header;
  // Nothing is drawn until the calendar is shown and has its pixmap, so callers may redraw at any
  // time.
  if (!o->display || !c->pixmap || !(o->flags & OBJ_SHOWN) || gui_display_gone) return;
  GC back = get_gc(o, c->attr, 2), text = get_gc(o, c->attr, 1);
  if (!back || !text) return;
  const int cw = c->cell_width, ch = c->cell_height, top = grid_top(c);
  const int width = cw * COLUMNS, height = top + ch * ROWS;
  XFillRectangle(o->display, c->pixmap, back, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Two counters: i is the place in the grid, empty cells included, while day counts the days only
  // and indexes backs, which update_settings fills in template order. With 2 empty cells in front,
  // the first day has i = 2 and day = 0.
  int i = 0, day = 0;
  for (plist_elem *e = c->inner ? c->inner->elems : nullptr; e && i < CAL_CELLS; e = e->next) {
    if (!is_cell(c, e)) continue;
    // Cell 9, for instance, falls in column 2 of row 1, both counted from 0.
    const int x = (i % COLUMNS) * cw, y = top + (i / COLUMNS) * ch;
    ++i;
    if (xgetpnode(e, "DUMMY")) {
      put_image(c, c->empty, text, x, y);
      continue;
    }
    if (xgetpnode(e, "GUI_ICON_BACK") && day < CAL_CELLS) put_image(c, c->backs[day], text, x, y);
    ++day;
    // The marks keep to separate corners, 2 pixels from the edges: type at the top right, level at
    // the bottom left, selection at the bottom right.
    if (gui_image *t = first_of(e, "TYPE", c->types, 4)) put_image(c, t, text, x + cw - t->width - 2, y + 2);
    if (gui_image *l = first_of(e, "LEVEL", c->levels, 3)) put_image(c, l, text, x + 2, y + ch - l->height - 2);
    if (c->select_mode != 1)
      if (gui_image *m = xgetpnode(e, "SELECT") ? c->selected : c->unselected)
        put_image(c, m, text, x + cw - m->width - 2, y + ch - m->height - 2);
  }
  // The titles' baseline lies one shadow above the grid. With a shadow of 2 and a font height of
  // 14 it is at 3*2 + 2*14 = 34, and the grid starts at 2*(2*2 + 14) = 36.
  const int s = shadow_thickness(c), f = font_height(c);
  for (int k = 0; c->titles && k < COLUMNS; ++k)
    if (c->titles[k] && c->font)
      draw_string(o->display, c->pixmap, c->font, text, k * cw, 3 * s + 2 * f, c->titles[k],
                  static_cast<int>(std::strlen(c->titles[k])));
  XCopyArea(o->display, c->pixmap, o->window, text, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
            0, 0);
}

// The spins are objects of their own that cal_draw does not paint, so they are shown again after
// it.
static void redraw_all(gui_calendar *c) {
  cal_draw(c);
  for (gui_object *spin : {c->month_spin, c->year_spin})
    if (spin && (c->header.flags & OBJ_SHOWN)) i_show(spin);
}

// ---- settings

static bool fail(const std::string &reason) {
  OKU_LOG(10, MODULE, 0, "Bad end: %s", reason.c_str());
  return false;
}

static bool load_images(gui_calendar *c) {
  // Each row names an option and the one place its image goes: a member through the pointer, or an
  // index into types or levels; null and -1 mean not this one.
  static constexpr struct {
    const char *prop;
    gui_image *gui_calendar::*single;
    int type, level;
  } IMAGES[] = {{"GUI_ICON_TYPE1", nullptr, 0, -1},       {"GUI_ICON_TYPE2", nullptr, 1, -1},
                {"GUI_ICON_TYPE3", nullptr, 2, -1},       {"GUI_ICON_TYPE4", nullptr, 3, -1},
                {"GUI_ICON_LEVEL1", nullptr, -1, 0},      {"GUI_ICON_LEVEL2", nullptr, -1, 1},
                {"GUI_ICON_LEVEL3", nullptr, -1, 2},      {"GUI_ICON_UNSELECT", &gui_calendar::unselected, -1, -1},
                {"GUI_ICON_SELECT", &gui_calendar::selected, -1, -1}, {"GUI_ICON_DUMMY", &gui_calendar::empty, -1, -1}};
  for (const auto &row : IMAGES) {
    const char *name = widget_option(c->list, row.prop);
    gui_image *img = nullptr;
    // An option that is absent leaves a null image, which put_image skips; only a name that cannot
    // be loaded is an error. Null is stored as well, so an image the new list no longer names is
    // dropped.
    if (name && *name && !(img = find_image(&c->header, name, -1, -1))) return fail(std::string("Can't load ") + row.prop);
    if (row.single) c->*row.single = img;
    if (row.type >= 0) c->types[row.type] = img;
    if (row.level >= 0) c->levels[row.level] = img;
  }
  return true;
}

static bool update_settings(gui_calendar *c, plist *list) {
  // The pointer is kept and not copied, so the list must outlive its use here: each rebuild of the
  // inner list reads it again.
  c->list = list;
  // Mode 0 lets clicks toggle any number of days, 1 marks none and 2 keeps a single one.
  // ONESELECTION is tested last and wins if both options are present.
  c->select_mode = 0;
  if (widget_option(list, "NOSELECTION")) c->select_mode = 1;
  if (widget_option(list, "ONESELECTION")) c->select_mode = 2;
  const char *key = widget_option(list, "MAINPROP");
  if (!key || !*key) return fail("No MAINPROP");
  char *copy = strdup(key);
  std::free(c->key_prop);
  c->key_prop = copy;
  const char *months = widget_option(list, "MONTHLIST"), *years = widget_option(list, "YEARLIST");
  if (!months || !*months) return fail("No MONTHLIST");
  if (!years || !*years) return fail("No YEARLIST");
  i_spin_choice(c->month_spin, months);
  i_spin_choice(c->year_spin, years);
  plist *year_list = get_list_struct(years, 0);
  plist_elem *first = year_list ? first_shown(year_list, "NAME") : nullptr;
  plist_elem *last = first;
  // Leaves last on the final year line. The years may run either way, so the two ends are ordered
  // below: a list from 2030 down to 2020 gives 2020 and 2030. Without any line the former range
  // stays.
  for (plist_elem *e = first; e; e = next_shown(e, "NAME")) last = e;
  if (first) {
    const int a = std::atoi(line_text(first, "NAME")), b = std::atoi(line_text(last, "NAME"));
    c->first_year = a < b ? a : b;
    c->last_year = a < b ? b : a;
  }
  std::free(c->titles);
  c->titles = static_cast<const char **>(std::calloc(COLUMNS, sizeof(const char *)));
  for (int k = 0; c->titles && k < COLUMNS; ++k) {
    char prop[16];
    std::snprintf(prop, sizeof prop, "CAL_X%d", k + 1);
    // All seven titles or none: the first one missing frees the array, and the null pointer then
    // ends the loop and makes cal_draw skip the row. Only the array is owned here, not the
    // strings.
    if (!(c->titles[k] = widget_option(list, prop))) {
      std::free(c->titles);
      c->titles = nullptr;
    }
  }
  if (!load_images(c)) return false;
  // Reset first, so that a list with smaller images can shrink the cells. Each cell then takes the
  // largest width and the largest height found: images of 40x30 and 36x34 give cells of 40x34.
  c->cell_width = c->cell_height = 0;
  int slot = 0;
  for (plist_elem *e = first_shown(list, c->key_prop); e && slot < CAL_CELLS; e = next_shown(e, c->key_prop)) {
    const char *back = line_text(e, "GUI_ICON_BACK");
    gui_image *img = nullptr;
    if (*back && !(img = find_image(&c->header, back, -1, -1))) return fail("Can't load GUI_ICON_BACK");
    c->backs[slot++] = img;
    if (img && img->width > c->cell_width) c->cell_width = img->width;
    if (img && img->height > c->cell_height) c->cell_height = img->height;
  }
  // The background images are the only source of the cell size, so at least one is required.
  if (!c->cell_width || !c->cell_height) return fail("No background image");
  gui_object *o = &c->header;
  if (o->display) {
    if (c->pixmap) XFreePixmap(o->display, c->pixmap);
    const int s = shadow_thickness(c), f = font_height(c);
    // The height is grid_top plus six rows and must agree with what cal_draw paints and with the
    // size open_cal sets. XCopyArea also needs the pixmap and the window to have the same depth.
    c->pixmap = XCreatePixmap(o->display, o->window, static_cast<unsigned>(c->cell_width * COLUMNS),
                              static_cast<unsigned>(c->cell_height * ROWS + 2 * f + 4 * s),
                              static_cast<unsigned>(DefaultDepth(o->display, DefaultScreen(o->display))));
  }
  // Comes last because the rebuild needs the new key.
  cal_update_innerlist(c);
  return true;
}

// Returns -1 on success and 0 on failure. It does not draw; cal_redraw shows the result.
int cal_update_list(const char *name, plist *list) {
  gui_calendar *c = find_cal(name);
  if (!c || !list) {
    GUI_BAD_END(MODULE, "No such calendar.");
    return 0;
  }
  return update_settings(c, list) ? -1 : 0;
}

static gui_calendar *create_cal(const char *name, gui_object *parent, int attr, plist *list, int x, int y,
                                int width, int height, const char *sibling) {
  if (attr == -1) attr = get_attr_num("CALENDAR", "MAIN");
  gui_object *o = make_widget_window(GUI_CALENDAR, name, sizeof(gui_calendar), parent, x, y, width, height, attr,
                                     WIDGET_EVENTS, cal_proc, sibling);
  if (!o) return nullptr;
  auto *c = reinterpret_cast<gui_calendar *>(o);
  c->attr = static_cast<int16_t>(attr);
  c->shadow = static_cast<int16_t>(attr >= 0 ? get_shad_num(attr, "IN") : 0);
  c->font = attr >= 0 ? get_attr_font(o, attr) : nullptr;
  c->columns = COLUMNS;
  c->rows = ROWS;
  c->click_state = 1;
  // No click result can equal 99, so the first press never matches an earlier day.
  c->last_day = 99;
  c->month = 1;
  c->inner = newlist();
  // Height of one band, half of grid_top; the titles take the other half.
  const int h = 2 * shadow_thickness(c) + font_height(c);
  const std::string month = std::string(name) + "_month_spin", year = std::string(name) + "_year_spin";
  c->month_spin = declare_spin(month.c_str(), o, 0, 0, calc_width(14), h, -1, SPIN_PARAM);
  c->year_spin = declare_spin(year.c_str(), o, calc_width(26), 0, calc_width(8), h, -1, SPIN_PARAM);
  if (!c->inner || !c->month_spin || !c->year_spin) {
    GUI_BAD_END(MODULE, "Can't make the calendar's parts.");
    return nullptr;
  }
  spin_set_notrepeatable(c->month_spin);
  spin_set_notrepeatable(c->year_spin);
  // The spins must exist by now, because this call gives them their choices.
  if (!update_settings(c, list)) return nullptr;
  send_msg(GM_CREATE, o, o, 0, 0);
  return c;
}

int open_cal(const char *name, const char *screen_name, const char *list_name, const char *dot1, const char *dot2) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknowm");
  if (!screen) {
    GUI_BAD_END(MODULE, "No screen for the calendar.");
    return 0;
  }
  // A calendar already open under this name keeps its settings and is only resized, initialised
  // and shown again; the list given here is not applied to it.
  gui_calendar *c = find_cal(name);
  if (!c) {
    int x, y, width, height;
    if (!widget_box(screen, dot1, dot2, &x, &y, &width, &height) ||
        !(c = create_cal(name, screen, -1, list, x, y, width, height, dot1))) {
      GUI_BAD_END(MODULE, "Can't create the calendar.");
      return 0;
    }
  }
  // The box gave the place, but the final size follows from the cells: 40x30 cells, a font height
  // of 14 and a shadow of 2 make 280 x (180 + 28 + 8) = 280x216.
  i_resize(&c->header, c->cell_width * COLUMNS,
           c->cell_height * ROWS + 2 * font_height(c) + 4 * shadow_thickness(c));
  send_msg(GM_INIT, &c->header, &c->header, 0, 0);
  i_show(&c->header);
  redraw_all(c);
  return -1;
}

// ---- operations

int cal_get_datepi(const char *name, int *month, int *year) {
  gui_calendar *c = find_cal(name);
  if (!c || !month || !year) return 0;
  *month = spin_number(c->month_spin);
  *year = spin_number(c->year_spin);
  return -1;
}

// The calendar keeps the list and goes on changing it with every click or change of date.
plist *cal_get_innerlist(const char *name) {
  gui_calendar *c = find_cal(name);
  return c ? c->inner : nullptr;
}

int cal_get_range(const char *name, int *first, int *last) {
  gui_calendar *c = find_cal(name);
  if (!c || !first || !last) return 0;
  *first = c->first_year;
  *last = c->last_year;
  return -1;
}

// Fills the inner list from the template again, where clicks have left no marks, but does not
// redraw.
plist *cal_raz_list(const char *name) {
  gui_calendar *c = find_cal(name);
  if (!c) return nullptr;
  cal_update_innerlist(c);
  return c->inner;
}

int i_cal_set_dates(gui_calendar *c, const char *month, const char *year) {
  if (!c || !month || !year) return 0;
  // The spins are set first because the rebuild reads the date from them. Remembering the month
  // keeps on_spin from seeing a false step across the year's end later. Nothing is drawn here.
  i_change_zonecont(c->month_spin, month);
  i_change_zonecont(c->year_spin, year);
  c->month = std::atoi(month);
  cal_update_innerlist(c);
  return -1;
}

int cal_set_dates(const char *name, const char *month, const char *year) {
  return i_cal_set_dates(find_cal(name), month, year);
}

int i_cal_set_datei(gui_calendar *c, int month, int year) {
  char m[16], y[16];
  std::snprintf(m, sizeof m, "%d", month);
  std::snprintf(y, sizeof y, "%d", year);
  return i_cal_set_dates(c, m, y);
}

int cal_set_datei(const char *name, int month, int year) { return i_cal_set_datei(find_cal(name), month, year); }

void cal_redraw(const char *name) {
  if (gui_calendar *c = find_cal(name)) redraw_all(c);
}

void i_cal_set_sensitive(gui_calendar *c) {
  if (!c) return;
  c->insensitive = 0;
  for (gui_object *spin : {c->month_spin, c->year_spin})
    if (spin) i_sensitive(spin);
}

void i_cal_set_insensitive(gui_calendar *c) {
  if (!c) return;
  // The flag stops the clicks in cal_proc; the spins take their own input and have to be switched
  // separately.
  c->insensitive = 1;
  for (gui_object *spin : {c->month_spin, c->year_spin})
    if (spin) i_insensitive(spin);
}

// ---- the pointer

// The day under a click: 0 for none; negative when the click unselected it.
static int cal_button_press(gui_calendar *c, int x, int y) {
  const int top = grid_top(c);
  // A click beyond the sides must go, or it would count as a cell of a neighbouring row. Below the
  // grid no test is needed: cell 42 or more gives at least day 37, which the month's length
  // rejects.
  if (y < top || x < 0 || c->cell_width <= 0 || c->cell_height <= 0 || x >= c->cell_width * COLUMNS) return 0;
  const int cell = x / c->cell_width + ((y - top) / c->cell_height) * COLUMNS;
  const int month = spin_number(c->month_spin), year = spin_number(c->year_spin);
  // With 40x30 cells and the grid at 36, a click at (130, 70) is column 3, row 1, so cell 10; in a
  // month whose first day is in column 3 that is day 10 - 3 + 1 = 8.
  const int day = cell - cal_weekday(year, month, 1) + 1;
  if (day < 1 || day > cal_days_in_month(year, month)) return 0;
  if (c->select_mode == 1) return day;
  int i = 0, result = day;
  for (plist_elem *e = c->inner ? c->inner->elems : nullptr; e && i < CAL_CELLS; e = e->next) {
    if (!is_cell(c, e)) continue;
    if (i++ == cell) {
      // A valid day may still lie on an empty cell, when the template has fewer lines than the
      // month has days.
      if (xgetpnode(e, "DUMMY")) return 0;
      // Only mode 0 unselects by a second click; in mode 2 the clicked day stays selected and the
      // other cells lose their mark below.
      if (c->select_mode == 0 && xgetpnode(e, "SELECT")) {
        xremprop(e, "SELECT");
        result = -day;
      } else {
        xmodaddprop(e, "SELECT", "1");
      }
    } else if (c->select_mode == 2) {
      xremprop(e, "SELECT");
    }
  }
  cal_draw(c);
  return result;
}

// For a selection or unselection lparam is the day as a positive number; for a double click or a
// change of date it is the inner list.
static void post(gui_calendar *c, int msg, intptr_t lparam) { post_msg(msg, c->header.parent, c->notified, 1, lparam); }

static void on_press(gui_calendar *c, const XButtonEvent &b) {
  const int d = cal_button_press(c, b.x, b.y);
  // click_state runs from 1 (idle) to 2 (pressed) to 3 (released in time), and 4 means the timer
  // ran out. Only a press on the same day in state 3 is a double click, and never in mode 0, where
  // each click toggles.
  if (c->click_state == 3 && (c->select_mode == 1 || c->select_mode == 2) && d == c->last_day) {
    remove_timer(&c->header, DOUBLE_CLICK_TIMER);
    c->click_state = 1;
    post(c, GM_CAL_DOUBLE_CLICK, reinterpret_cast<intptr_t>(c->inner));
    return;
  }
  if (!d) return;
  c->last_day = d;
  post(c, d > 0 ? GM_CAL_SELECT : GM_CAL_UNSELECT, d > 0 ? d : -d);
  add_timer(&c->header, DOUBLE_CLICK_TIMER, sellist_timeout, 0);
  c->click_state = 2;
}

// A spin moved: across the year's end the other spin follows, within the range.
static void on_spin(gui_calendar *c) {
  const int now = spin_number(c->month_spin);
  int year = spin_number(c->year_spin);
  // Stepping on from December leads into the next year and wraps at the range's end: with 2020 to
  // 2030, December 2030 goes to January 2020. The branch below does the reverse.
  if (c->month == 12 && now == 1) {
    year = year >= c->last_year ? c->first_year : year + 1;
    i_cal_set_datei(c, 1, year);
  } else if (c->month == 1 && now == 12) {
    year = year <= c->first_year ? c->last_year : year - 1;
    i_cal_set_datei(c, 12, year);
  } else {
    // Any other change, the year spin's included, keeps the date as the spins show it and only
    // rebuilds the cells.
    c->month = now;
    cal_update_innerlist(c);
  }
  cal_draw(c);
  post(c, GM_CAL_CHANGED, reinterpret_cast<intptr_t>(c->inner));
}

int cal_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *c = reinterpret_cast<gui_calendar *>(obj);
  int r = 0;
  switch (msg) {
    case GM_SPIN_MODIFIED:
      if (src && (src == c->month_spin || src == c->year_spin)) {
        on_spin(c);
        r = -1;
      }
      break;
    case GM_TIMER:
      // Too late for a double click: the next press on a day counts as a first one.
      c->click_state = 4;
      r = -1;
      break;
    case GM_EXPOSE:
      redraw_all(c);
      break;
    case GM_FOCUS_IN: case GM_FOCUS_OUT:
      r = -1;
      break;
    case GM_INSENSITIVE:
      i_cal_set_insensitive(c);
      r = -1;
      break;
    case GM_SENSITIVE:
      i_cal_set_sensitive(c);
      r = -1;
      break;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      if (!ev) break;
      const int type = ev->event.type;
      // Tab keys leave r at 0, so they reach widget_answer as not handled here; the other X events
      // are answered with -1.
      if ((type == KeyPress || type == KeyRelease) &&
          (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab || ev->keysym == XK_ISO_Left_Tab))
        break;
      r = -1;
      // An insensitive calendar still claims the button events, but does nothing with them.
      if ((type == ButtonPress || type == ButtonRelease) && c->insensitive) break;
      if (type == ButtonPress) on_press(c, ev->event.xbutton);
      // Only a release that follows a press still within the time moves on to state 3; after a
      // timeout the state stays 4.
      if (type == ButtonRelease && c->click_state == 2) c->click_state = 3;
      break;
    }
    default:
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
