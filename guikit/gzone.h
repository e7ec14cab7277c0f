// Zones: one-line text entry fields with a shadow frame, a blinking cursor, horizontal
// scrolling, the selection shared with other X clients, numeric and hidden variants;
// their content (translated through a choice list), validation, navigation between
// zones, sensitivity, drawing, editing and class procedure.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/gevent.h"
#include "guikit/glib.h"

struct gui_font;
struct text_cursor;
struct plist;

struct gui_zone {
  gui_object header;
  int16_t attribute;
  int16_t shadow_in;   // the frame
  int16_t shadow_out;
  gui_font *font;
  int16_t grid_x, grid_y;
  int32_t part_width;  // kept free at the right end for a spin or drop-down button part
  int16_t baseline;    // -1 = centred
  int16_t grid_width;
  char *text;           // owned
  char *default_text;   // DEFAULT of the resource block
  char *previous_text;  // owned: the text before the last program change
  int32_t shift;        // SHIFT ON (-1) or OFF (0); no effect
  char filling;         // FILLING; no effect
  int32_t subkind;      // ZONE_PLAIN ...
  uint32_t flags;       // ZONE_ bits
  text_cursor *cursor;
  char *param;
  char *field;
  int32_t cursor_pos;   // -1 = the end of the text
  int32_t scroll_ref;   // -1 = not scrolled
  gui_object *part;     // "%s_button" of a spin or drop-down zone
};

// Flag bits.
constexpr uint32_t ZONE_INVIS = 2, ZONE_OBLIG = 4, ZONE_RENS = 8, ZONE_ACCEPTED = 16, ZONE_NOTYPING = 32,
                   ZONE_NUM = 64, ZONE_POSNUM = 128;
// Sub-kinds.
constexpr int32_t ZONE_PLAIN = 0, ZONE_ALFA = 1, ZONE_DATE = 2, ZONE_FILE = 3, ZONE_SPIN = 4, ZONE_XZINLIST = 6;
// Typing stops at this many characters.
constexpr int ZONE_MAXLEN = 511;
// The pointers of the zone and of its button part.
constexpr int ZONE_POINTER = 152, ZONE_PART_POINTER = 58;

gui_zone *as_zone(gui_object *obj);

// ---- creation and geometry ----
gui_object *declare_zone(const char *name, gui_object *parent, int x, int y, int width, int height, int attr);
int create_zone(gui_object *zone, gui_object *parent);
void calc_zone_geom(gui_object *zone, gui_object *screen);
void reset_zone_geom(gui_object *zone, int move);

// ---- content ----
// -1; 0 when a translation through the choice list was asked for and failed; -2
// for a spin or drop-down zone without its button part (or a null zone).
int i_set_zonecont(gui_object *zone, const char *value);
int i_change_zonecont(gui_object *zone, const char *value);
// The text (not a copy), or its stored value through the choice list; null when
// empty.
const char *i_get_zonecont(gui_object *zone);

// ---- validation ----
int zone_is_valid(gui_object *zone);
void zone_is_ok(const char *name);
void zone_is_notok(const char *name);

// ---- navigation ----
gui_object *first_zone(gui_object *screen);
gui_object *last_zone(gui_object *screen);
gui_object *next_zone(gui_object *obj);
gui_object *previous_zone(gui_object *obj);
gui_object *first_zone_or_check(gui_object *screen);
gui_object *last_zone_or_check(gui_object *screen);
gui_object *next_zone_or_check(gui_object *obj);
gui_object *previous_zone_or_check(gui_object *obj);
void getzones(const char *screen_name);

// ---- sensitivity and pointer ----
int i_zone_rens(gui_object *zone);
int i_zone_notrens(gui_object *zone);
// -1 when the zone takes input (RENS), 0 when not.
int zone_is_editable(gui_object *zone);
void check_zone_pointer(gui_object *zone);

// ---- drawing ----
void refresh_zonecont(gui_object *zone);
void zone_redraw(gui_object *zone);
void draw_zone_focus(gui_object *zone);
void clear_zone_focus(gui_object *zone);
void draw_zonecont(gui_object *zone);
void draw_zoneshadow(gui_object *zone);
int zone_has_focus(gui_object *zone);

// ---- editing ----
void i_add_onechar(gui_object *zone, char c);
void i_del_onechar(gui_object *zone);
void i_del_nextchar(gui_object *zone);
void i_move_home(gui_object *zone, int extend);
void i_move_end(gui_object *zone, int extend);
void i_move_left(gui_object *zone, int extend);
void i_move_right(gui_object *zone, int extend);
// Mode 0 click, 1 drag, 2 nothing, 3 paste.
void get_cursor_pos(gui_object *zone, int x, int mode);
void i_paste(gui_object *zone, XEvent *event);
int zone_first_char(gui_object *zone, gui_xevent *event);
int zone_delete_char(gui_object *zone, gui_xevent *event);
int zone_last_char(gui_object *zone, gui_xevent *event);
int zone_del_line(gui_object *zone, gui_xevent *event);

// The zone holding the selection (null when none), and the two ends (-1 = none).
struct zone_selection {
  gui_object *zone;
  int32_t anchor, end;
};
extern zone_selection zone_select;

int zone_proc(gui_object *zone, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
// Test-only: releases the zone's texts and cursor record (not its X resources), for
// a program that frees its object tables.
void free_zone_parts(gui_object *zone);
// Registers the key-binding functions; -1.
int init_zone();
