// Scroll bars: an arrow at each end and a slider in the trough between them,
// showing a value within a range and a page. A bar never moves by itself: every
// user action posts GM_SCROLL with a proposed value, and the owner accepts it.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_scrollbar {
  gui_object header;
  int16_t attribute;
  int16_t bar_shadow;     // IN: thickness of the frame and arrows, style of the frame
  int16_t slider_shadow;  // OUT: style of the slider
  uint32_t flags;         // SB_ bits
  uint32_t step;
  int32_t minimum, maximum;
  int32_t value;
  int32_t page;
  uint32_t slider_length;
  uint32_t slider_offset;  // from the inner end of the first arrow
  uint32_t arrow_size;
  uint32_t first_delay, repeat_delay;  // milliseconds
  int32_t drag_offset;                 // pointer position minus slider start
  int32_t pointer_pos;                 // along the axis, at the last press
  uint32_t pointer_shape;
};

// Flag bits.
constexpr uint32_t SB_FIRST_HELD = 2, SB_SECOND_HELD = 4, SB_REPEATING = 8, SB_DISABLED = 16, SB_DRAGGING = 32,
                   SB_RANGE_CHANGED = 64, SB_WHOLE_PAGE = 128;
// Hit-test zones.
constexpr int SB_NOWHERE = 1, SB_FIRST_ARROW = 2, SB_TROUGH_BEFORE = 3, SB_SECOND_ARROW = 4, SB_TROUGH_AFTER = 5,
              SB_SLIDER = 6;
// sb_action's actions.
constexpr int SB_RELEASE = 1, SB_PRESS = 2, SB_MOTION = 3;
// The timer of the arrows' auto-repeat.
constexpr int SB_REPEAT_TIMER = 1;
// Pointer shapes of the X cursor font: the horizontal and vertical double arrows.
constexpr uint32_t SB_HPOINTER = 108, SB_VPOINTER = 116;
// GM_SCROLL's wparam.
constexpr int SB_STEP = 1, SB_END = 2, SB_DRAG = 3;

gui_scrollbar *as_scrollbar(gui_object *obj);

// The bar with its window; null on failure (a width or height of exactly 1
// included). A bar whose parent is a screen joins the screen's children.
gui_object *create_scrollbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                             int flags);
// The scroll bar of that name (made when new) in the parent, with GM_INIT sent;
// null when it cannot be made.
gui_object *i_open_scroll(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                          int flags);
// The opener of a SCROLLBAR special object of a screen; -1, or 0.
int open_scroll(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);

// Range, step and page (-1 keeps a value); nothing is redrawn until the next
// i_scroll_setval. The name form: 0 when there is no such bar.
int i_scroll_setrange(gui_object *bar, int min, int max, int step, int page);
int scroll_setrange(const char *name, int min, int max, int step, int page);
// Accepts a value (-1 only applies a range change) and redraws the slider. The name
// form: 0 when there is no such bar.
int i_scroll_setval(gui_object *bar, int value);
int scroll_setval(const char *name, int value);
int i_scroll_getval(gui_object *bar);
// 0 for a name that is not found or not a scroll bar.
int scroll_getval(const char *name);
// The thickness of scroll bars in a screen: 2 x the pixel width of one grid unit x
// 7 / 8.
int get_scroll_thick(gui_object *screen);

// Post a one-step move; -1 when something was posted, 0 when not.
int sb_inc(gui_object *bar);
int sb_dec(gui_object *bar);
// Posts a move to the pointer position (centring the slider on it unless dragging).
void sb_move_to(gui_object *bar, int x, int y);
// Press (2), pointer motion (3) and release (1) at (x, y); zone -1 asks the hit test.
void sb_action(gui_object *bar, int x, int y, int action, int zone);
int sbget_zonenum(gui_object *bar, int x, int y, int t);
int sbbound_val(gui_object *bar, int value);
void sb_calc_params(gui_object *bar);
void sb_calc_delta(gui_object *bar, int t);

void scrollbar_draw(gui_object *bar);
void draw_sb_slider(gui_object *bar, int t, int erase, int focus);
void draw_first_arrow(gui_object *bar, int t);
void draw_second_arrow(gui_object *bar, int t);
void draw_scrollbar_arrow(gui_object *bar, int pressed, int direction, int t);
void draw_scroll_focus(gui_object *bar);
void clear_scroll_focus(gui_object *bar);

int scrollbar_proc(gui_object *bar, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
