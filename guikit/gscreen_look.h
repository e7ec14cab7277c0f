// Screen look: the decoration items of a screen (frames, texts, title), how a
// screen paints itself (title, border, texts, debugging overlays), its background,
// its local menu, the background keywords, and screen_proc, the class procedure of
// every screen.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>

#include "guikit/gcolor.h"
#include "guikit/glib.h"

struct gui_image;
struct gui_font;
union prf_arg;

// One decoration item of a screen.
struct screen_item {
  char *text;
  int16_t attribute;
  int16_t shadow;
  int16_t grid_left, grid_top, grid_right, grid_bottom;
  int32_t left, top;
  int32_t right, bottom;
  int32_t rel_x, rel_y;
  int32_t rel_right, rel_bottom;
  int16_t kind;  // 1 text, 2 text attached to a frame, 3 frame, 4 title
  gui_font *font;
  gui_image *rivet_image;
  gui_object *frame_object;  // the GUI_FRAME object of a frame item
  screen_item *next;
  screen_item *attached;     // a frame's first attached text; an attached text's next one
};
constexpr int16_t ITEM_TEXT = 1, ITEM_ATTACHED_TEXT = 2, ITEM_FRAME = 3, ITEM_TITLE = 4;

// Background styles (AUTO_IMAGE_STYLE): REPAINT_IMAGE, PUT_IMAGE, CHANGE_ONE_COLOR
// of guikit/gcolor.h.
extern int auto_image_style;
extern char *auto_color_name;
extern char *Gitem_icon_name;  // of the menu item being run, or null
extern char *Gitem_tip_str;
extern int use_back_image;     // BW_NO_BACKIMAGE clears it
extern int gui_use_rivet;      // GUI_NO_RIVET leaves it cleared

// The debugging label table of the names overlay.
constexpr int MAX_INFO_BOXES = 2000;
// The buffers get_screen_icon_info fills.
constexpr int SCREEN_INFO_BUFSIZE = 256;

// Set-up.
int setup_backsc(gui_object *screen);
int init_title_ptr(gui_object *screen);
// The first frame item of the screen overlapping the rectangle, or null.
screen_item *get_parent_frame(gui_object *screen, int x, int y, int width, int height);
int parent_attr_in_screen(gui_object *obj, gui_object *screen);

// Drawing.
void screen_draw(gui_object *screen, Region region);
void draw_title(gui_object *screen, screen_item *item, Region region, int unused);
// Draws a text item on a screen or on the frame it is attached to.
void draw_text(gui_object *obj, screen_item *item, Region region, int unused);
void get_text_back_geom(gui_object *screen, screen_item *item, int *x, int *y, int *width, int *height);
void draw_rivet(gui_object *obj, int x, int y, screen_item *item);
void display_screen_grid(gui_object *screen);
void display_every_objnames(gui_object *screen);
void store_info_box(int x, int y, int width, int height);
int info_box_is_there(int x, int y, int width, int height);

// Title and information.
void i_set_screen_title(gui_object *screen, const char *text);
void set_screen_title(const char *name, const char *text);
const char *i_get_screen_title(gui_object *screen);
const char *get_screen_title(const char *name);
// Copies into buffers of SCREEN_INFO_BUFSIZE bytes.
void get_screen_icon_info(gui_object *screen, char *icon, int *attr, char *title);
const char *screen_get_icon(const char *name);
// The tip (else the label) and icon of a menu item being run, for the screen it
// may open.
void export_item_info(const char *tip, const char *label, const char *icon_name);

// Background.
int screen_background_image(gui_object *screen, const char *name);
void screen_set_background_image(gui_object *screen, gui_image *image);
int screen_resize(gui_object *screen, int width, int height, int move, int x, int y);
gui_image *get_screen_image(gui_object *screen);

// Local menu.
int make_screen_menu(gui_object *screen);
void i_change_screen_menu(gui_object *screen, const char *list_name);

int prf_auto_image_style(prf_arg *args, int count, FILE *fp, const char *mode);
int prf_auto_color_name(prf_arg *args, int count, FILE *fp, const char *mode);

int screen_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
