// The gauge: an analogue dial whose needle swings, with a damped motion stepped by a
// timer, towards the value asked for, over a scale with labelled graduations, zone
// bands, a row of digit cells and a panel carrying the rivet that tunes the damping.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guikit/glib.h"

struct gui_font;
struct plist;

// The fifteen numeric options, in the order of their properties.
struct metrix_options {
  int curve_percent_x1, curve_percent_x2, curve_percent_y1, curve_percent_y2;
  int curve_thick, grad_per_thick, nb_sub_grad, needle_thick;
  int vis_panel_inc, vis_panel_per_y, digit_per_y, nb_digits;
  int needle_freq, needle_damp, metrix_timer;
};
constexpr metrix_options METRIX_DEFAULTS = {10, 90, 25, 65, 5, 8, 5, 3, 3, 75, 50, 6, 5, 1500, 10};

// One needle position: its tip and where it crosses the visual panel's top.
struct metrix_location {
  int16_t tip_x, tip_y, base_x, base_y;
};
constexpr int METRIX_LOCATIONS = 200;

struct gui_metrix {
  gui_object header;
  int16_t main_attr, digit_attr, red_attr, green_attr, panel_attr, needle_attr;
  int16_t shadow;
  gui_font *label_font, *digit_font;
  plist *options;
  int16_t state;  // 2 needle drawn on the back image, 4 geometry to rebuild at the next range setting
  double radius, x1, y1, x2, y2, start_angle, end_angle;  // radians
  Region needle_clip, invalid;
  Pixmap back, save_under;
  int16_t needle_x, needle_y;
  uint16_t needle_width, needle_height;
  uint32_t minimum, maximum, step;
  uint32_t shown, requested;  // the value where the needle is, the one asked for
  uint32_t red_start, green_start;  // -1: none
  uint32_t digit;
  metrix_location locations[METRIX_LOCATIONS];
  int needle_cx, needle_cy;
  metrix_options opt;
  int panel_top, digit_top, grad_length;
  int32_t K, D, T, x, xp;  // needle dynamics, positions 0 to 10000
  int16_t save_width, save_height;  // size of the save-under image: the gauge's
  bool built;                       // the back image holds a picture
  GC needle_gc, needle_shadow_gc;   // private: the needle's width, caps and clip set once
  // Private too: copies out of the back image and the save-under image, without the
  // no-exposure event that each copy would otherwise bring back from the server.
  GC copy_gc;
  // A step that leaves the needle where it stands redraws nothing in the back image:
  // the clear only marks the needle's background as due (needle_left), and the next
  // drawing puts it back unless the needle comes back at the same position. This
  // holds while the back image has had nothing drawn into it but the needle since
  // the needle was drawn (needle_alone); needle_index is the position drawn.
  bool needle_left, needle_alone;
  int16_t needle_index;
  // The save-under image is as large as the gauge and holds, at the same places, the
  // back image as it is without the needle: a needle drawn saves nothing, its clear
  // copies its rectangle back. Once anything else is drawn into the back image
  // (save_stale), the next needle copies the whole back image into it first.
  bool save_stale;
};

constexpr int16_t METRIX_NEEDLE_DRAWN = 2;
constexpr int16_t METRIX_REBUILD = 4;

// Registers the gauge's three menu functions by name; -1.
int init_metrix();
// Opens (making it on first use) the gauge in a screen: -1, or 0 when the screen
// is missing or no screen, the points give no box, or the gauge cannot be made.
// Nothing is drawn before the first range setting.
int open_metrix(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);
// By name: a name that is not a gauge reports "L'objet '%s' n'est pas un metrix"
// ("BAD_OBJECT") and changes nothing. -1 keeps a value.
void metrix_setrange(const char *name, int minimum, int maximum, int step);
void metrix_setval(const char *name, int value);
void metrix_setzones(const char *name, int green, int red);
void metrix_setdigit(const char *name, int digit);
void metrix_setall(const char *name, int value, int minimum, int maximum, int step, int digit, int green, int red);
// Zone colours: attribute indexes within the section "METRIX", shown at the next
// drawing of the zones. No kind check beyond the name's existence.
void metrix_set_color(const char *name, int green_index, int red_index);
void i_metrix_setrange(gui_metrix *m, int minimum, int maximum, int step);
void i_metrix_setval(gui_metrix *m, int value);
void i_metrix_setzones(gui_metrix *m, int green, int red);
void i_metrix_setdigit(gui_metrix *m, int digit);
void i_metrix_setall(gui_metrix *m, int value, int minimum, int maximum, int step, int digit, int green, int red);
void i_metrix_set_color(gui_metrix *m, int green_index, int red_index);
// Menu functions: ask the operator for the damping, frequency or step period; -1.
int metrix_set_damp(gui_object *obj, const char *item, int count, char **params);
int metrix_set_freq(gui_object *obj, const char *item, int count, char **params);
int metrix_set_timer(gui_object *obj, const char *item, int count, char **params);
int metrix_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);

// The needle's motion. One step with the period (milliseconds) and drawing on or
// off; it arms timer 1 unless the needle came to rest.
void i_metrix_timer(gui_metrix *m, int period, bool draw);
// The fifteen options reset, read from the options list, K and D derived.
void metrix_read_options(gui_metrix *m);
// Needle target for a value: 0 to 10000 (0 on an empty range).
int32_t metrix_target(const gui_metrix *m, uint32_t value);

// Drawing (into the back image; only metrix_refresh_invalid touches the window).
int myrint(double v);
// The arc's geometry of a w by h gauge into the record (radius, chord, angles,
// panel top, digit row top, graduation length).
void get_metrix_geom(gui_metrix *m, int w, int h);
// Start and end angle in whole degrees (a1, a0).
int metrix_a1(const gui_metrix *m);
int metrix_a0(const gui_metrix *m);
// One graduation tick: its angle in degrees, whether major, the label of a major one.
struct metrix_tick {
  double theta;
  bool major;
  int label;
};
std::vector<metrix_tick> metrix_ticks(const gui_metrix *m);
// A major tick's label as drawn: its text, left end, baseline and width in pixels.
struct metrix_label {
  std::string text;
  int x, baseline, width;
};
// The labels of the present geometry and range, in the order of their ticks (none
// without a label font).
std::vector<metrix_label> metrix_labels(gui_metrix *m);
// The table of needle positions (and the save-under size) for the present geometry.
void precalculate_locations(gui_metrix *m);
// The needle position's index for the shown value (0 to 199).
int metrix_needle_index(const gui_metrix *m);
// The digit row: NB_DIGITS grown for good when a longer number fits in the width
// with cells of cell_width; the characters shown.
std::string metrix_digit_text(gui_metrix *m, int cell_width);
// Arc offset from a1, in degrees, of a value on the scale (whole percents).
int metrix_zone_offset(const gui_metrix *m, uint32_t value);

void make_metrix_back(gui_metrix *m);
void draw_metrix_zones(gui_metrix *m);
void draw_metrix_digits(gui_metrix *m);
void draw_metrix_needle(gui_metrix *m);
void clear_metrix_needle(gui_metrix *m);
void i_clear_metrix_needle(gui_metrix *m);
void metrix_invalidate(gui_metrix *m, int x, int y, int width, int height);
void metrix_refresh_invalid(gui_metrix *m);
// The rivet's rectangle; false without the image.
bool metrix_rivet_box(gui_metrix *m, int *x, int *y, int *width, int *height);
// (Re)makes the back image at the gauge's size, freeing the previous one.
void metrix_new_back(gui_metrix *m);
