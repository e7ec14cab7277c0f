// The text editor: a frame holding a text window that shows the lines of a GUI list
// (one element per line, the line in one property), optionally loaded from a file;
// its preference FILE_EDIT sizes the file viewer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"
#include "guikit/gprf.h"
#include "runtime/plist.h"

struct gui_font;
struct gui_edit;

// The frame (GUI_EDITMAIN), bearing the editor's name.
struct gui_editmain {
  gui_object header;
  int16_t border_attr, border_shadow;
  gui_edit *text;
  gui_object *hsb, *vsb;  // not made by this form of the editor
  char *file_name;        // owned, or null
};

// The text window (GUI_EDIT) "%s_textwin".
struct gui_edit {
  gui_object header;
  int16_t text_attr, cursor_attr, select_attr;
  gui_font *font;
  int32_t mode;     // 0 read-only, 1 read-write, 2 read-write taking the focus at opening
  plist *list;      // the lines, not owned
  char *line_prop;  // owned
  int32_t text_width;  // pixels
};

extern int file_edit_lines, file_edit_columns;  // the FILE_EDIT sizes (50 and 15)

// Registers FILE_EDIT (format "MN"); -1, or 0 when the registration fails.
int init_ed();
// Registers the editor's item functions by name; -1.
int init_ed_funcs();
int prf_file_edit(prf_arg *args, int count, FILE *fp, const char *mode);

// Opens (making it on first use) the editor in a screen: a null file name, line
// property and the mode -1 come from the list's FILENAME, MAINPROP ("NAME") and
// MODE (0). -1, or 0; an unknown screen reports "Screen %s is unknown" ("NO_SCREEN").
int open_edit(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2,
              const char *file_name, const char *line_prop, int mode);
// Reloads the editor from its list and redraws its text; -1.
int i_edit_sync(gui_object *editor);
// The same by name; 0 for a name that is no editor.
int edit_sync(const char *name);
int editmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int edit_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
