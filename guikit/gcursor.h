// The text cursor of the text-entry objects: an I-beam drawn over a saved copy of
// the pixels under it, so that erasing it puts them back; one cursor blinks at a
// time in the whole program, on timer 1 of its owner.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;

struct text_cursor {
  gui_object *owner;
  int32_t x, y;
  gui_font *font;
  int32_t new_x, new_y;
  gui_font *new_font;
  int32_t state;  // CURSOR_DRAWN
  int16_t cursor_attribute;
  int16_t back_attribute;
  int32_t x_offset, y_offset;
  int32_t thickness;
  int32_t ascent;
  int32_t saved_x, saved_y, saved_width, saved_height;
  Pixmap save_under;
  int32_t save_width, save_height;  // of the save-under pixmap: 64 x 64, or the I-beam's size when larger
};
constexpr int32_t CURSOR_DRAWN = 2;
// The least size of the save-under pixmap.
constexpr int CURSOR_SAVE_SIZE = 64;

// The blinking cursor, or null.
extern text_cursor *active_cursor;

// A cursor on the owner's window; null when the pixmap or its context cannot be made.
text_cursor *create_cursor(gui_object *owner, int back_attr, int cursor_attr);
void init_cursor(text_cursor *cursor);
void draw_cursor(text_cursor *cursor, int force);
void clear_cursor(text_cursor *cursor, int force);
void cursor_newpos(text_cursor *cursor);
void cursor_refresh(text_cursor *cursor);
void set_cursor_state(text_cursor *cursor, int bits);
void unset_cursor_state(text_cursor *cursor, int bits);
void cursor_start_timer(text_cursor *cursor);
void cursor_remove_timer(text_cursor *cursor);
// The owner's GM_TIMER of timer 1.
void cursor_timeout_func(text_cursor *cursor);
