// Screens: the screen record, the navigation in the object tree, declaring,
// creating, opening (also modally, with its nested loop) and closing screens, the
// stack of screens opened inside the main screen with its path list "pathlist",
// the focus moves inside a screen, the broadcast to screens and the tree walk.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_image;

// A screen: the header, then its look and its children.
struct gui_screen {
  gui_object header;
  gui_image *back_image;
  screen_item *items;        // frames and texts
  screen_item *title;        // the title item, or null
  gui_object *first_child;   // then through next_sibling, in add_child_to_screen order
  int16_t grid_left, grid_top, grid_right, grid_bottom;
  int32_t min_width, min_height;
  int32_t factors[4];        // XFACTOR and PIXFACTOR, only stored
  int16_t attribute;
  int16_t shadow;
  int16_t border;
  gui_object *main_zone;
  char *colour;
  char *local_menu_list;     // owned (malloc)
  char *icon_name;           // owned (malloc)
  char *path_icon;
  char *info;                // owned (malloc)
  gui_image *title_icon;
  char *local_menu_pane;     // owned (malloc)
  char *first_open_menu;
  void *special_objects;     // the resource reader's table of special objects
  int32_t special_count;
  int32_t resizable;
  gui_image *nine_part[9];
};

constexpr int SCREEN_STACK_SIZE = 20;  // slot 0 unused: 19 screens at most
constexpr int MODAL_SCREEN_MAX = 10;
constexpr int OPEN_MODAL = 32;         // open flag of a modal opening

extern gui_object *screenlist[SCREEN_STACK_SIZE];
extern int screennumber;
extern gui_object *modal_screen[MODAL_SCREEN_MAX];
extern int modal_screen_index;
extern int modal_screen_closed;

inline gui_screen *as_screen(gui_object *obj) {
  return obj && obj->type == GUI_SCREEN ? reinterpret_cast<gui_screen *>(obj) : nullptr;
}

// The first child of a screen (the others follow through next_sibling), or null
// for anything that is not a screen.
gui_object *screen_first_child(gui_object *screen);

// Navigation.
gui_object *find_top_screen(gui_object *obj);
gui_object *parent_screen(gui_object *obj);
// The nearest screen or dialog among the object and its ancestors (a shell gives
// its screen), or null.
gui_object *parent_screen_or_dialog(gui_object *obj);
gui_object *visible_parent_screen(gui_object *obj);
gui_object *find_the_parent_screen();
gui_object *get_current_screen();
// Whether a screen opened inside the main screen is in sight there (the top of the
// stack, not the base, not in a window of its own).
bool main_screen_shows_a_screen();
gui_object *get_parent_screen(gui_object *screen);
int is_parent(gui_object *obj, gui_object *other);
int is_child(gui_object *screen, gui_object *obj);
int next_obj_in_screen();
int previous_obj_in_screen();
int focus_in_screen(gui_object *screen);

// Declaration, creation, opening and closing.
gui_object *declare_screen(const char *name, const char *parent, int x, int y, int width, int height, int attr,
                           int open_flags);
int create_screen(gui_object *screen, gui_object *parent, int open_flags);
int create_object(gui_object *child, gui_object *screen);
int open_screen(const char *name, const char *parent, int open_flags);
int i_open_screen(gui_object *screen, gui_object *parent, int open_flags);
int i_open_screen2(gui_object *screen, gui_object *parent, int open_flags);
void close_screen(const char *name);
int i_close_screen(gui_object *screen);
void hide_screen(const char *name);
void show_screen(const char *name);
void i_hide_screen(gui_object *screen);
void add_child_to_screen(gui_object *screen, gui_object *child, int position);
int get_child_order_in_screen(gui_object *screen, gui_object *child);
int zones_are_valid(gui_object *screen);
void cancel_abort_procedure();
// Closes the screens of the path list whose level is above the clicked one.
void unwind_path(int level);
// An empty icon name or information text of the screen takes the menu item's.
void set_button_screen_info(gui_object *screen);

// Broadcast and walk.
void i_scbroadcast(int msg, gui_object *src, int wparam, intptr_t lparam, int created_only);
void scbroadcast(int msg, const char *src, int wparam, intptr_t lparam, int created_only);
using gtw_func = int (*)(gui_object *obj);
int i_gtw(gui_object *obj, gtw_func fn, int created_only);
int gtw(const char *name, gtw_func fn, int created_only);

// Menu functions and registration.
int init_screen();
int myopen_screen(gui_object *obj, const char *item, int count, char **params);
int myopen_screen_inside(gui_object *obj, const char *item, int count, char **params);
int gui_validate_menu_screen(gui_object *screen);
const char *get_gui_version();
