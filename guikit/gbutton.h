// Buttons: push, check, radio and resize buttons in one record, with a text label
// and its mnemonic, images and the glow of image buttons through their frames, the
// radio families, corner anchors followed when the screen is resized, and the
// rubber band with which a resize button resizes its shell's screen.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_image;

struct gui_button {
  gui_object header;  // family: the radio family; anchor: BUTTON_ anchors
  int16_t grid_x, grid_y;
  int16_t grid_width;    // 0 = from the label
  int16_t attribute;     // -1 = the default of the kind at creation
  int16_t shadow_in, shadow_out;
  gui_font *font;
  int32_t baseline;      // -1 = computed at drawing time
  char *label;           // owned, without the mnemonic marker
  char mnemonic;
  uint16_t state;        // BUTTON_ON, BUTTON_INSIDE
  int32_t alignment;     // 2 left, 3 right, else centred
  int32_t image_width, image_height;
  char *tip;             // owned
  char *param;           // owned: the menu item run on release
  gui_image *image;
  char *image_name;
  int32_t glow_index, glow_count, glow_direction, glow_period;
  int16_t continue_flag;  // -1: the glow runs without end
  char **glow_names;
  gui_image **glow_frames;
  char *insensitive_name;
  gui_image *insensitive_image;
  uint16_t kind;          // BUTTON_ bits
};

// Kind bits.
constexpr uint16_t BUTTON_PUSH = 1, BUTTON_CHECK = 2, BUTTON_RADIO = 4, BUTTON_RESIZE = 8, BUTTON_FLAT = 16;
// State bits.
constexpr uint16_t BUTTON_ON = 2, BUTTON_INSIDE = 4;
// Corner anchors.
constexpr uint32_t ANCHOR_NONE = 0, ANCHOR_C1 = 1, ANCHOR_C2 = 2, ANCHOR_C3 = 3, ANCHOR_C4 = 4, ANCHOR_C4L = 5,
                   ANCHOR_C1L = 6;
// The side of the box or ring that a check or radio button without an image draws
// before its label, so that its state always shows.
constexpr int BUTTON_MARK_SIDE = 13;
// The timer of the glow, and the pointer shape over a button.
constexpr int BUTTON_GLOW_TIMER = 4, BUTTON_POINTER = 58;
// GM_BUTTON's wparam when a push or resize button goes down and comes up.
constexpr int BUTTON_DOWN = 8, BUTTON_UP = 48;

gui_button *as_button(gui_object *obj);

gui_object *declare_button(const char *name, gui_object *parent, int x, int y, int width, int height, int attr);
int create_button(gui_object *button, gui_object *parent);
void calc_button_geom(gui_object *button, gui_object *screen);
void button_resize(gui_object *button, int ax, int ay, int bx, int by);

void i_set_buttonlabel(gui_object *button, const char *text);
const char *i_get_buttonlabel(gui_object *button);
void i_change_buttonlabel(gui_object *button, const char *text);
void change_buttonlabel(const char *name, const char *text);
// 1 on, 2 off.
int i_get_buttonstate(gui_object *button);
void i_change_buttonstate(gui_object *button, int state);
void change_buttonstate(const char *name, int state);
// -1, or 0 when an image is not found, the count is below 1 or memory is short
// (what was set before stays).
int i_set_button_image(gui_object *button, const char *image, const char *insensitive, char **glow_names,
                       int glow_count, int width, int height, gui_object *requester);
void i_change_buttonimage(gui_object *button, const char *image);
void change_buttonimage(const char *name, const char *image);
void i_set_button_loaded_image(gui_object *button, gui_image *image);
void i_button_set_tip(gui_object *button, const char *text);
void button_set_tip(const char *name, const char *text);
void i_set_button_param(gui_object *button, const char *text);

void refresh_button(gui_object *button);
void draw_button_button(gui_object *button, int sensitive);
void draw_button_label(gui_object *button, int sensitive);
void draw_buttonshadow(gui_object *button, int focused, int x);
void draw_button_focus(gui_object *button);
void clear_button_focus(gui_object *button);

int init_button();
void button_press(gui_object *button);
void button_release(gui_object *button, int inside);
void button_only_one_radio_pressed(gui_object *button);
void button_glow_animation(gui_object *button, int direction);
void i_draw_resize(gui_object *shell, int width, int height);
// Test-only: releases the texts and arrays the record owns, before the object
// tables are emptied.
void free_button_parts(gui_object *button);
int button_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
