// Attributes: the colours, font and reliefs of every drawn object, declared in the
// preference files by section (one per object kind) and entry, and the graphic
// contexts made from them, shared by every attribute with the same colours and font.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"

struct gui_image;
struct gui_font;

constexpr int MAX_ATTR_SECTIONS = 100, MAX_ATTR_ENTRIES = 300, MAX_I_ATTR_ENTRIES = 100, MAX_SHADOWS = 30;
// Shadow styles.
constexpr int ETCHED_IN = 1, ETCHED_OUT = 2, NO_SHADOW = 3, SHADOW_IN = 4, SHADOW_OUT = 5;
// Flags of a colour-and-font entry.
constexpr int IATTR_DECLARED = 8, IATTR_COLOURS = 4, IATTR_FONT = 16;

struct attr_section_rec {
  char *name;
  int32_t first;  // attribute number of the section's entry 0
  int32_t count;  // one more than the highest index declared
};
struct attr_entry_rec {
  char *name;  // null for a free number
  int32_t shadow_in, shadow_out;
  int32_t i_attr;  // colour-and-font entry
};
struct i_attr_rec {
  int flags;
  char *fg_name, *bg_name, *font_name;
  XColor fg, bg;  // pixel -1: none; -2: computed, not allocated
  gui_image *image;
  XColor selected, shadow_in, shadow_out;
  gui_image *pattern;  // the 4 x 4 half-tone in the attribute's colours, made on first need
  GC gcs[8];       // kinds 1 to 7 and 9
  gui_font *font;
  Display *display;  // of the contexts and the pattern
};
struct shadow_rec {
  int flags;  // 8 when declared
  int style;
  int thickness;
  int reported;
};
struct font_def {
  font_def *next;
  int32_t num;
  char *name;
};

extern attr_section_rec attr_section[MAX_ATTR_SECTIONS];
extern int section_index, cur_section;
extern attr_entry_rec attr_entry[MAX_ATTR_ENTRIES];
extern int attr_index;
extern i_attr_rec i_attr_entry[MAX_I_ATTR_ENTRIES];
extern int i_attr_index;
extern shadow_rec shadow_entry[MAX_SHADOWS];
extern font_def *attr_font_stack;
extern char *new_screen_back;

// Declaration.
void add_section(const char *name);
int add_attr_entry(int index, const char *name, const char *fg, const char *bg, const char *font, int shadow_in,
                   int shadow_out);
int add_i_attr_entry(const char *fg, const char *bg, const char *font);
void set_i_attr_entry(const char *fg, const char *bg, const char *font, int index);

// Look-ups.
int get_object_index(const char *section);
int get_attr_num(const char *section, const char *name);
int get_rel_num(const char *section, const char *name);
int rel_get_attr_num(const char *section, int position);
int get_shad_num(int attr, const char *what);
int rel_get_shad_num(const char *section, int position, const char *what);
// What 1 the thickness, 2 the style of the shadow number, any other 0.
int get_shad_attr(gui_object *obj, int shadow, int what);
// The pixel of a colour (1 back, 2 text, 3 shadow-in, 4 shadow-out, 5 selected) of
// the attribute for the object, or -1.
long get_pixel(gui_object *obj, int attr, int colour);
int is_opaque(gui_object *obj, int attr);
// The attribute's background image, or null.
gui_image *get_image(gui_object *obj, int attr);
gui_font *get_attr_font(gui_object *obj, int attr);
// The graphic context of a kind (0 to 9) of the attribute, or null.
GC get_gc(gui_object *obj, int attr, int kind);
GC get_focus_gc(gui_object *obj, int attr);
const char *get_font(int num);
int get_font_num(const char *name);
// "sec=%s typ=%s [%d]" into a buffer of ATTR_STR_SIZE bytes.
constexpr int ATTR_STR_SIZE = 256;
void get_attr_str(int attr, char *buf);
void display_attr_stat();
// Writes the screen colour chosen on the settings screen as a SCREEN entry. -1.
int save_new_screen_back(FILE *fp);
int init_attr();
// Test-only: empties every table (names freed) as before the first declaration,
// keeping the registered keywords. For readers without a display: contexts and
// patterns made are forgotten, not freed.
void reset_attr_tables();
