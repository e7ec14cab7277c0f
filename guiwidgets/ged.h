// The text editor: a frame holding a text window that shows and edits the lines of
// a GUI list (one element per line, the line in one property), optionally loaded
// from and saved to a file, with two scroll bars; its programming interface by
// name, the file viewer screen and the preference FILE_EDIT that sizes it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"
#include "guikit/gprf.h"

struct gui_font;
struct gui_edit;
struct text_cursor;
struct plist;
struct plist_elem;

// The frame (GUI_EDITMAIN), bearing the editor's name.
struct gui_editmain {
  gui_object header;
  int16_t border_attr, border_shadow;
  gui_edit *text;
  gui_object *hsb, *vsb;  // null while the toolkit makes no scroll bars
};

// One character of the current line, or its end.
struct ed_cell {
  int16_t kind;  // ED_CHAR or ED_END
  int16_t attr;
  gui_font *font;
  char character;  // 0 in the end cell
  int32_t x;       // from the start of the line; the end cell's is the line's width
};
constexpr int16_t ED_CHAR = 1, ED_END = 2;

constexpr int ED_MAX_TABS = 60;
constexpr int ED_MIN_CELLS = 1024;
// Goal x of a cursor that keeps to the ends of lines.
constexpr int32_t ED_LINE_END = 32767;
// Margin between the window's edge and the text, on both axes.
constexpr int ED_MARGIN = 4;

// State flags.
constexpr int32_t ED_MODIFIED = 2;    // the text differs from the file
constexpr int32_t ED_CELLS_EDITED = 4;  // the cells hold edits not yet in the line
constexpr int32_t ED_CELLS_HOLD = 8;  // the cells hold the current line's layout

// The text window (GUI_EDIT) "%s_textwin".
struct gui_edit {
  gui_object header;
  int32_t mode;   // 0 read-only, 1 or 2 read-write
  int32_t state;  // ED_ flags
  int16_t text_attr, select_attr, scroll_attr;
  gui_font *font;
  char *file_name;  // owned, or null
  char *line_prop;  // owned
  plist *list;      // the lines (and the options), the application's
  text_cursor *cursor;  // also holds the scroll offsets
  int32_t goal_x;
  int32_t inv_x1, inv_y1, inv_x2, inv_y2;  // window coordinates, inclusive
  int32_t margin_left, margin_right, margin_top, margin_bottom;
  int32_t hstep, vstep;
  plist_elem *curline;
  int32_t line_width, line_descent, line_ascent;
  ed_cell *cells;
  int32_t ncells, cell_capacity;
  int32_t widest, text_height, widest_drawn, new_height;
  uint16_t tabs[ED_MAX_TABS];
};

extern int file_edit_lines, file_edit_columns;  // the FILE_EDIT sizes (50 and 15)
extern int edittabsize;                         // tab width in widths of "0" (4)
extern int tab_error_disp;                      // "Tabulations epuisees" shown once

// ---- objects, procedures, keys (ged.cpp) ----
// Registers FILE_EDIT (format "MN"); -1, or 0 when the registration fails.
int init_ed();
// Registers the menu item functions by name; -1.
int init_ed_funcs();
int prf_file_edit(prf_arg *args, int count, FILE *fp, const char *mode);

// Opens (making it on first use) the editor in a screen: the list of that name,
// else the shared "LEDLIST", else a new list of the name; a null file name, line
// property and the mode -1 come from the list's FILENAME, MAINPROP ("NAME") and
// MODE (0). -1, or 0; an unknown screen reports "Screen %s is unknown" ("NO_SCREEN").
int open_edit(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2,
              const char *file_name, const char *line_prop, int mode, int first_line = 0, int position = 0,
              const char *search = nullptr);
// The editor at a pixel box of the screen, loading the file when one is named;
// the frame, or null.
gui_editmain *i_open_edit(const char *name, plist *list, const char *file_name, const char *line_prop, int mode,
                          int x, int y, int width, int height, gui_object *screen, int first_line, int position,
                          const char *search);
gui_editmain *setup_edit(const char *name, plist *list, gui_object *screen, const char *file_name,
                         const char *line_prop, int mode, int x, int y, int width, int height);
gui_editmain *create_edit(const char *name, gui_object *screen, plist *list, int x, int y, int width, int height);
// Shows the text window, both bars and the frame.
void i_edit_show(gui_editmain *frame);
// Relays out the text window and the bars in the frame.
void i_resize_edit(gui_editmain *frame);
int editmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int edit_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int editsb_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);
void editmain_focus(gui_editmain *frame);
void clear_editmain_focus(gui_editmain *frame);
// The frame of a text window; the text window an object is, or null.
gui_editmain *edit_frame(gui_edit *w);
gui_edit *ed_window(gui_object *obj);
// The positioning and selection hooks: they do nothing.
void edit_gotol(gui_edit *w, int line);
void edit_gotopos(gui_edit *w, int position);
void edit_find(gui_edit *w, const char *text);
void ed_start_sel(gui_edit *w, const XEvent *event);
void ed_extend_sel(gui_edit *w, const XEvent *event);
void ed_sel_done(gui_edit *w, const XEvent *event);

// A command bound to a key or a menu item: the text window first; the rest ignored.
using ed_command = int (*)(gui_object *window, const char *item, int count, char **params);
struct ed_binding {
  int code;  // the control character, 0 ends the table
  ed_command function;
};
extern const ed_binding bind_tab[];

// ---- text model, tabs, files (ged_text.cpp) ----
void make_editobj(gui_edit *w, plist_elem *line);
void save_editobj(gui_edit *w);
void set_curline(gui_edit *w, plist_elem *line);
void edit_objinit(gui_editmain *frame);
void init_tabs(gui_edit *w);
int get_tab_pos(gui_edit *w, int x);
void repos_tabs(gui_edit *w, int first);
// Makes room for at least `cells` cells, keeping the present ones; false when
// memory is short.
bool ed_reserve_cells(gui_edit *w, int cells);
// The text of a line ("" for none).
const char *ed_line_text(gui_edit *w, plist_elem *line);
// The width of a character in the text font (a tab's is its own rule).
int ed_char_width(gui_edit *w, unsigned char c);
// -1 loaded, 0 failed (reported).
int load_edit_file(plist *list, const char *file_name, int mode, const char *line_prop);
// Saves a modified text; -1 saved (or nothing to save), 0 failed (reported).
int ed_save(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int ed_save_quit(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
// Writes pending edits back; -1 when the text is modified, else 0.
int ed_is_dirty(gui_edit *w);
// Remote names (holding ":"): no transfer exists; both answer 0.
int get_remote_file(const char *file_name, plist *list, const char *line_prop);
int save_remote_file(const char *file_name, plist *list, const char *line_prop);
// Writes the values of the line property, one a line, into a new file beside the
// path that replaces it only once every byte is written, with the old file's owner,
// group and permission bits. A file of several links, one whose directory takes no
// new file, or one whose owner the writer may not give away is written in place
// instead, after its old text was kept in a copy (beside it, else in TMPDIR or /tmp)
// that is put back when the write fails. -1, or 0 with the file left as it was; why
// (when given) then names a refusal the user should read, or stays null.
int ed_write_lines(plist *list, const char *line_prop, const char *path, const char **why = nullptr);
// The writes and the close of ed_write_lines: tests put failing doubles here.
extern ssize_t (*ed_write_fn)(int fd, const void *buf, size_t len);
extern int (*ed_close_fn)(int fd);

// ---- display, cursor, scrolling (ged_display.cpp) ----
void edinvalid_rect(gui_edit *w, int x, int y, int width, int height);
void edclear(gui_edit *w);
void edclear_area(gui_edit *w, int x, int y, int width, int height);
void edceol(gui_edit *w, int x);
void eddraw_screen(gui_edit *w);
void eddraw_curline(gui_edit *w);
void eddraw_objline(gui_edit *w, int first_x, int last_x, int top);
void eddraw_textpart(gui_edit *w, int x, int top, const char *text, int len, int attr);
int edscroll_vertical(gui_edit *w, gui_object *bar, int offset);
int edscroll_horizontal(gui_edit *w, gui_object *bar, int offset);
void update_h_scroll(gui_edit *w, int value);
void update_v_scroll(gui_edit *w, int value);
void vscroll_update(gui_editmain *frame, int value);
// The horizontal bar's range from the widest line and the window.
void hscroll_update(gui_editmain *frame, int value);
// The scroll margins and steps for the window's present size.
void ed_set_margins(gui_edit *w);
int edmove_cursor(gui_edit *w, plist_elem *line, ed_cell *cell, int x, int y, int goal, int mode);
int cursor_viewable(gui_edit *w, int mode);
ed_cell *cursor_obj(gui_edit *w, int *index);
int vertical_sameobj(gui_edit *w);
void edcursor_up(gui_edit *w);
void edcursor_down(gui_edit *w);
void edcursor_left(gui_edit *w);
void edcursor_right(gui_edit *w);
// The line, cell, text x and y and goal under the pointer at window (px, py).
void ed_get_cursor_pos(gui_edit *w, int px, int py, plist_elem **line, int *cell, int *x, int *y, int *goal);
void edit_bell(const char *hint);
// The previous and next lines (null at either end).
plist_elem *ed_prev_line(plist_elem *line);
plist_elem *ed_next_line(plist_elem *line);
// The height of the laid-out line.
int ed_line_height(gui_edit *w);

// ---- editing commands (ged_commands.cpp) ----
int edpage_down(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edpage_up(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edopen_line(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edadd_char(gui_edit *w, int character);
int eddelete_char(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edbackspace(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edjoin_two_lines(gui_edit *w);
int eddel_line(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edfirst_col(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edlast_col(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edfirst_char(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);
int edlast_char(gui_object *window, const char *item = nullptr, int count = 0, char **params = nullptr);

// ---- programming interface and file viewer (ged_api.cpp) ----
// Each finds the editor by its frame's name; 0 for a name that is no editor.
int i_edit_sync(gui_object *editor);
int edit_sync(const char *name);
int edit_refresh(const char *name);
int i_edit_add_line(gui_editmain *frame, const char *text);
int edit_add_line(const char *name, const char *text);
int i_edit_concat_to_last_line(gui_editmain *frame, const char *text);
int edit_concat_to_last_line(const char *name, const char *text);
int edit_lastline(const char *name);
int edit_load_file(const char *name, const char *file_name);
int edit_save_file(const char *name, const char *file_name);
// The file viewer "%s_edobj" in the screen of that name; the frame, or null.
gui_editmain *init_file_edit(const char *screen, const char *title, int title_attr, const char *list_name,
                             const char *line_prop, const char *file_name, int mode, int lines, int columns,
                             int attr, int open_flags);
int open_file_edit(const char *screen, int focus, int open_flags);
