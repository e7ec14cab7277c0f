/*
 * Turns grid units into pixels and works out the pixel box that two dots span. Conversions read
 * the two base sizes at the moment of the call, so pixels computed earlier do not follow a later
 * change. init_geom sets the defaults and ties three keywords to the global pairs, which a
 * preference line then overwrites. The box functions all end in i_get_box2, which resolves both
 * corners before it fills its outputs.
 */
#include "guikit/g_geom.h"

#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "runtime/plist.h"

int32_t base_char_width = 9;
int32_t base_half_char_height = 12;
int32_t yscale_a = 1, yscale_b = 1;
int32_t xcorrection_a = 1, xcorrection_b = 1;

static constexpr int32_t DEFAULT_WIDTH = 9, DEFAULT_HALF_HEIGHT = 12;
static int32_t saved_width = DEFAULT_WIDTH, saved_half_height = DEFAULT_HALF_HEIGHT;

// A y unit is half a character line: with 9 and 12, grid point (3, 4) becomes pixel (27, 48).
void calc_geom(int x, int y, const int32_t *, int *x_out, int *y_out) {
  GUI_ASSERT(x_out && y_out);
  *x_out = x * base_char_width;
  *y_out = y * base_half_char_height;
}

int calc_width(int n, const int32_t *) { return n * base_char_width; }
int calc_height(int n, const int32_t *) { return n * base_half_char_height; }

// There is one slot, so saves do not nest: a second save before the restore would keep the zeros.
// Zero marks a size as not set, which is what check_no_base_char looks for.
void save_base_char() {
  saved_width = base_char_width;
  saved_half_height = base_half_char_height;
  base_char_width = base_half_char_height = 0;
}

void restore_base_char() {
  base_char_width = saved_width;
  base_half_char_height = saved_half_height;
}

void check_no_base_char() {
  if (base_char_width == 0) base_char_width = DEFAULT_WIDTH;
  if (base_half_char_height == 0) base_half_char_height = DEFAULT_HALF_HEIGHT;
}

namespace {
// A pair of numbers kept as one preference line, written unless it holds its
// defaults.
struct GeomPair {
  const char *keyword;
  int32_t *a, *b;
  int32_t da, db;
};
// The row numbers are the template arguments in init_geom; reordering the rows would tie a keyword
// to another pair.
const GeomPair geom_pairs[] = {
    {"BASE_GEOM", &base_char_width, &base_half_char_height, DEFAULT_WIDTH, DEFAULT_HALF_HEIGHT},
    {"XCORRECTION_RATIO", &xcorrection_a, &xcorrection_b, 1, 1},
    {"YSCALE_FACTOR", &yscale_a, &yscale_b, 1, 1},
};

// The callback's arguments do not tell which keyword it serves, so each row gets its own instance.
template <int Row>
int prf_geom(prf_arg *args, int count, FILE *fp, const char *mode) {
  const GeomPair &p = geom_pairs[Row];
  if (*mode == 'w') {
    // One differing number writes both: 9 and 14 give "BASE_GEOM 9 14", while 9 and 12 give no
    // line.
    if (*p.a != p.da || *p.b != p.db) std::fprintf(fp, "%s %d %d\n", p.keyword, *p.a, *p.b);
    return -1;
  }
  if (count != 2) return 0;
  *p.a = args[0].num;
  *p.b = args[1].num;
  return -1;
}
}  // namespace

// The defaults come first, so the grid is usable even when a registration fails.
int init_geom() {
  base_char_width = DEFAULT_WIDTH;
  base_half_char_height = DEFAULT_HALF_HEIGHT;
  yscale_a = yscale_b = xcorrection_a = xcorrection_b = 1;
  if (!xaddmc("BASE_GEOM", "NN", prf_geom<0>)) return 0;
  if (!xaddmc("XCORRECTION_RATIO", "NN", prf_geom<1>)) return 0;
  if (!xaddmc("YSCALE_FACTOR", "NN", prf_geom<2>)) return 0;
  return -1;
}

// The dot an element's property names: null when the property or the object is
// missing (silently), or when the object is no dot (reported).
static gui_dot *dot_of_prop(plist_elem *elem, const char *prop) {
  char **value = elem ? xgetprop(elem, prop) : nullptr;
  if (!value || !*value) return nullptr;
  gui_object *obj = name_to_object(*value, 0);
  if (!obj) return nullptr;
  if (obj->type != GUI_DOT) {
    xspacef("ERR_NOT_A_POINT", "Error, '%s' is not a dot", *value);
    return nullptr;
  }
  return reinterpret_cast<gui_dot *>(obj);
}

// x and y keep their values when no dot is found, so callers must set them beforehand.
void get_dot_attr(plist_elem *elem, const char *prop, int *x, int *y) {
  GUI_ASSERT(x && y);
  if (gui_dot *dot = dot_of_prop(elem, prop)) {
    *x = dot->x1;
    *y = dot->y1;
  }
}

// One corner of a box: the named dot (its second position when asked; it takes the
// screen given, or gives its own), else the dot of the element's property (first
// position, negative coordinates as 0; a screen must be given). False on failure.
static bool corner(gui_object *&screen, plist_elem *elem, const char *dot_name, const char *prop, int second,
                   int *gx, int *gy) {
  if (dot_name) {
    gui_object *obj = name_to_object(dot_name, 0);
    if (!obj || obj->type != GUI_DOT) return false;
    auto *dot = reinterpret_cast<gui_dot *>(obj);
    // A given screen replaces the one stored in the dot. As screen is a reference, a screen taken
    // from the top dot also serves the bottom one.
    if (screen) {
      dot->screen = screen;
    } else if (dot->screen) {
      screen = dot->screen;
    } else {
      xspacef("NO_SCREEN", "No screen for dot `%s'", dot_name);
      return false;
    }
    *gx = second ? dot->x2 : dot->x1;
    *gy = second ? dot->y2 : dot->y1;
    return true;
  }
  gui_dot *dot = dot_of_prop(elem, prop);
  if (!dot || !screen) return false;
  *gx = dot->x1 < 0 ? 0 : dot->x1;
  *gy = dot->y1 < 0 ? 0 : dot->y1;
  return true;
}

int i_get_box2(gui_object *screen, plist_elem *elem, const char *top, const char *bottom, int *x, int *y,
               int *width, int *height, int second) {
  GUI_ASSERT(x && y && width && height, 0);
  int x1, y1, x2, y2;
  if (!corner(screen, elem, top, "TOP_DOT", second, &x1, &y1)) return 0;
  if (!corner(screen, elem, bottom, "BOTTOM_DOT", second, &x2, &y2)) return 0;
  // Both corners succeeded, so screen is not null here. The bottom dot's own cell belongs to the
  // box, plus one pixel: with 9 and 12 and no border, dots (2, 1) and (5, 3) give x 18, y 12,
  // width 4 * 9 + 1 = 37 and height 3 * 12 + 1 = 37. A box starting at column 6 (pixel 54) thus
  // shares its edge line with this one.
  const int t = screen->type == GUI_SCREEN ? reinterpret_cast<gui_screen *>(screen)->border : 0;
  *x = x1 * base_char_width + t;
  *y = y1 * base_half_char_height + t;
  *width = (x2 + 1 - x1) * base_char_width + 1;
  *height = (y2 + 1 - y1) * base_half_char_height + 1;
  return -1;
}

int i_get_box(gui_object *screen, plist_elem *elem, const char *top, const char *bottom, int *x, int *y,
              int *width, int *height) {
  return i_get_box2(screen, elem, top, bottom, x, y, width, height, 0);
}

int get_box2(const char *screen_name, const char *top, const char *bottom, int *x, int *y, int *width,
             int *height, int second) {
  // There is no element to fall back on, so both dot names are needed; a null one gives 0.
  GUI_ASSERT(screen_name, 0);
  gui_object *screen = name_to_object(screen_name, 0);
  if (!screen) {
    xspacef("NO_SCREEN", "Screen %s is unknown", screen_name);
    return 0;
  }
  if (!is_windowed(screen) || !screen->display) return 0;
  return i_get_box2(screen, nullptr, top, bottom, x, y, width, height, second);
}

int get_box(const char *screen_name, const char *top, const char *bottom, int *x, int *y, int *width,
            int *height) {
  return get_box2(screen_name, top, bottom, x, y, width, height, 0);
}
