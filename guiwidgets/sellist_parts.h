// What the selection list's modules share among themselves: the walks over shown
// elements, the geometry of lines and columns, the moves of the current element,
// the messages, the scroll bars and the repaint of single lines.
#pragma once
#include "guiwidgets/gsellist.h"

constexpr int SEL_MODULE = 1001;
constexpr int SEL_POPUP = 4, SEL_JOURNAL = 5, SEL_GRID = 5;

inline gui_sellistmain *sel_frame(gui_sellist *w) { return reinterpret_cast<gui_sellistmain *>(w->header.parent); }
// The frame of that name when it is a selection list whose list window is one.
gui_sellistmain *sel_find_frame(const char *name);
const char *sel_option(gui_sellist *w, const char *name);

// Shown elements: those with the main property.
bool sel_is_insensitive(plist_elem *e);
const char *sel_text(gui_sellist *w, plist_elem *e);

// Posts (or sends) a message from the frame to the notified object, the element
// as an element text (the placeholder travels as 0).
void sel_post(gui_sellist *w, int msg, int wparam, plist_elem *elem);
void sel_send(gui_sellist *w, int msg, int wparam, plist_elem *elem);

// Geometry: shadow thicknesses (t of the list window, s of the frame), the line
// height, the lines that fit the window, the unit, the mark column.
int sel_t(gui_sellist *w);
int sel_s(gui_sellistmain *f);
int sel_header_height(gui_sellistmain *f);
int sel_line_height(gui_sellist *w);
int sel_window_lines(gui_sellist *w);
void sel_count_lines(gui_sellist *w);
int sel_unit(gui_sellist *w);
int sel_mark_width(gui_sellist *w);
// The width of a column of a FORMAT_RULE run of n dots ended by a mark, in a
// window W wide, L being the rule's length + 1.
int sellist_column_width(int window_width, int dots, int rule_length_plus_one);

// Reset and repaint.
void sellist_reset(gui_sellist *w, bool first);
void sellist_objinit(gui_sellist *w, plist *list, const char *prop, int mode);
void sel_redraw(gui_sellist *w);
// Draws or clears the box (and the marks) of an element at a line relative to the
// first visible one.
void sel_draw_box(gui_sellist *w, plist_elem *e, int line);
void sel_draw_line(gui_sellist *w, plist_elem *e, int line);
// Widens (w > 0) or removes (0) the horizontal scroll bar.
void sel_max_width(gui_sellist *w, int width);
void sel_drop_placeholder(gui_sellist *w);
// The vertical scroll bar: hidden while everything fits under VSB_AS_NEEDED, else
// its range and value set and shown.
void sel_set_vsb(gui_sellist *w);
void sel_scroll_range(gui_object *sb, int max, int page, int value);

// Moves.
void sel_set_current(gui_sellist *w, plist_elem *e, int index);
void sel_check_viewable(gui_sellist *w);
void sel_go_to_item(gui_sellist *w, int index);
void sel_bell(gui_sellist *w, const char *fmt, const char *arg = nullptr);
void sel_leave_popup(gui_sellist *w);
plist_elem *sel_start_elem(gui_sellist *w);
