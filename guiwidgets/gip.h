// The information panel: a strip of a screen with an optional title, one row of
// icons (the elements of its GUI list that carry the list's key property, sorted by
// "NAME") and up to ten text lines led by images, the first three of which scroll as
// a message area; a click posts GM_IP_ICON with the icon's number, or GM_IP_LINE
// with the line's, to the object with the keyboard focus.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_image;
struct plist;
struct plist_elem;

constexpr int IP_MAX_ICONS = 42;
constexpr int IP_MAX_LINES = 10;

struct gui_infopanel {
  gui_object header;
  gui_object *notified;  // never set: the panel's messages go without destination
  int16_t attr, shadow, shadow_flag;
  gui_font *font;
  plist *icons;    // the GUI list's, not owned
  char *key_prop;  // owned copy of MAINPROP
  int32_t icon_width, row_height, icon_sep;
  gui_image *icon_back[IP_MAX_ICONS];
  gui_image *icon_select[IP_MAX_ICONS];
  plist_elem *icon_elem[IP_MAX_ICONS];  // the element of each icon
  int32_t tip_icon;                     // the icon whose tip was shown last, 0 for none
  int32_t line_image_width, line_height, line_count;
  int32_t icon_count;
  char *texts[IP_MAX_LINES];
  gui_image *line_images[IP_MAX_LINES];
  const char *title;  // the list's TITLE, borrowed
  int32_t insensitive;
  int32_t row_x, row_y;
};

// Opens (making it on first use) the panel in a screen: -1, or 0; an unknown
// screen reports "Screen %s is unknowm" ("NO_SCREEN").
int open_ip(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);
// Makes the named panel show the list: -1, or 0 when the panel is unknown, the
// list has no MAINPROP, or it holds more than 42 icons.
int ip_update_list(const char *name, plist *list);
// Line n (1 to the number of lines): replaced by a copy of the text and redrawn,
// read (null when empty or out of range).
void ip_change_text(const char *name, int n, const char *text);
const char *ip_get_text(const char *name, int n);
// Adds a line at the bottom of lines 1 to 3 with the image of its kind ('I', 'W'
// or 'E').
void ip_scroll_text(const char *name, const char *text, int kind);
// The state (SELECT) of icon n, from 1: set or removed (-1, or 0 without icon n),
// read (1, 0, or -1 without icon n).
int ip_change_state(const char *name, int n, int on);
int ip_get_state(const char *name, int n);
void i_ip_set_sensitive(gui_infopanel *panel);
void i_ip_set_insensitive(gui_infopanel *panel);
// After a resize of the screen: back at its initial position, the width keeping its
// distance to the parent's right edge, the height of its row and lines.
void ip_resize(gui_object *panel, int ax, int ay, int bx, int by);
int ip_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
