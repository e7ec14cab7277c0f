// Screens: the screen tree, the stack of opened screens, opening and closing, and
// the focus moves inside a screen. Until screens are opened the operations below
// find no screen on the stack and change nothing.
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
  char *local_menu_list;
  char *icon_name;
  char *path_icon;
  char *info;
  gui_image *title_icon;
  char *local_menu_pane;
  char *first_open_menu;
  void *special_objects;     // the resource reader's table of special objects
  int32_t special_count;
  int32_t resizable;
  gui_image *nine_part[9];
};

// The first child of a screen (the others follow through next_sibling), or null
// for anything that is not a screen.
gui_object *screen_first_child(gui_object *screen);
gui_object *find_top_screen(gui_object *obj);
gui_object *get_current_screen();
gui_object *visible_parent_screen(gui_object *obj);
int i_close_screen(gui_object *screen);
int next_obj_in_screen();
int previous_obj_in_screen();
// The nearest screen or dialog among the object and its ancestors, or null.
gui_object *parent_screen_or_dialog(gui_object *obj);
int focus_in_screen(gui_object *screen);
