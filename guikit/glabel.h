// Labels: read-only texts of one or several lines inside a sunken frame, declared by
// code with pixel geometry or by the resource reader on the layout grid; a label
// without window keeps its text until its first exposure shows it.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;

struct gui_label {
  gui_object header;
  int16_t attribute;
  int16_t screen_attribute;  // of the screen area under the label, -1 when not used
  int16_t shadow;            // the attribute's "IN" shadow
  int16_t grid_x, grid_y;
  int16_t baseline;          // of a one-line text; -1 = centred
  int16_t grid_width;
  gui_font *font;
  char *text;                // owned
  char *field;               // FIELD of the resource reader
  uint16_t alignment;        // LABEL_ alignment
};
constexpr uint16_t LABEL_CENTER = 1, LABEL_LEFT = 2, LABEL_RIGHT = 3;

gui_label *as_label(gui_object *obj);
// The label record (null for a null name, a failed allocation or a failed creation);
// attribute -1 is the "MAIN" attribute of section "TEXT". With a parent the window is
// made at once.
gui_object *declare_label(const char *name, gui_object *parent, int x, int y, int width, int height, int attr);
// -1, or 0 when the parent has no window or the window cannot be made.
int create_label(gui_object *label, gui_object *parent);
void calc_label_geom(gui_object *label, gui_object *screen);
void i_set_labelcont(gui_object *label, const char *text);
void i_change_labelcont(gui_object *label, const char *text);
// The text, or null when there is none or it is empty.
const char *i_get_labelcont(gui_object *label);
void draw_labelcont(gui_object *label, int flag);
void draw_labelstring(gui_object *label, int inset, GC gc, int y, const char *line);
void draw_labelshadow(gui_object *label);
// Test-only: releases the label's texts, for a program that frees its object tables.
void free_label_parts(gui_object *label);
int label_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
