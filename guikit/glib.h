// The object manager: every element of the interface is a named object of a kind,
// registered for the life of the process. This module owns the common header, the
// kinds, families, the name and window tables, window creation and the primitive
// operations on window objects (show, hide, move, resize, sensitivity, the bell).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "runtime/hashtab.h"

struct gui_object;
struct screen_item;  // a frame item of a screen

// An object procedure: (object, message number, source, destination, wparam,
// lparam); -1 when it handled the message, 0 when not.
using gui_proc = int (*)(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                         intptr_t lparam);

// The common header. Windowless kinds (50 and above) have only the first four
// fields: code reads the others only for kinds below 50.
struct gui_object {
  char *name;
  int32_t family;     // index into family_names, -1 = none
  uint32_t type;      // GUI_ kind
  gui_object *next;   // the object allocated just before (object_stack)
  Display *display;   // set when the window is made
  Window window;
  Colormap colormap;
  gui_object *next_sibling;
  gui_object *prev_sibling;
  gui_object *parent;     // null for the root window
  screen_item *frame;     // the frame of the parent screen holding the window, or null
  uint32_t flags;         // OBJ_ bits
  int32_t x, y, width, height;  // relative to the X parent window
  gui_proc user_proc;
  gui_proc class_proc;
  int32_t orig_x, orig_y, orig_width, orig_height;  // -1 until the window is made
  uint32_t anchor;        // corner anchor C1..C4 of the resource file, 0 = none
  int32_t focus_refusal;  // -1: never takes the keyboard focus, still gets pointer input
};

// Object kinds. Below GUI_WINDOWLESS the object owns an X window.
constexpr uint32_t GUI_ASKOK_DIAL = 1, GUI_BUTTON = 2, GUI_CLIP_WND = 4, GUI_EDIT = 5, GUI_EDITMAIN = 6,
                   GUI_ERROR_DIAL = 7, GUI_FRAME = 8, GUI_ICON = 9, GUI_IMBOX = 10, GUI_IMPANEL = 11,
                   GUI_IMPANELMAIN = 12, GUI_INF_DIAL = 13, GUI_INIT_SHEET = 14, GUI_LABEL = 15,
                   GUI_MENU_WINDOW = 16, GUI_METRIX = 17, GUI_ROOT_WINDOW = 19, GUI_SCREEN = 20,
                   GUI_SCROLLBAR = 21, GUI_SELLIST = 22, GUI_SELLISTMAIN = 23, GUI_SHELL = 24, GUI_SLEEP = 25,
                   GUI_STREE = 26, GUI_STREEMAIN = 27, GUI_TIP = 28, GUI_TOOLBAR = 29, GUI_ZONE = 30,
                   GUI_XZINLIST = 31, GUI_SPIN = 32, GUI_GIOGET = 33, GUI_CALENDAR = 34, GUI_INFOPANEL = 35,
                   GUI_PROGRESSBAR = 36, GUI_DOT = 51, GUI_IMAGE = 52, GUI_ITEM = 53, GUI_LIST = 54,
                   GUI_MENU_PANE = 55;
constexpr uint32_t GUI_WINDOWLESS = 50;
inline bool is_windowed(const gui_object *o) { return o->type < GUI_WINDOWLESS; }

// Flag bits of the header.
constexpr uint32_t OBJ_TAKES_INPUT = 2;    // may receive the keyboard focus (io_object)
constexpr uint32_t OBJ_SHOWN = 4;          // mapped
constexpr uint32_t OBJ_SENSITIVE = 8;
constexpr uint32_t OBJ_TRANSIENT = 16;     // transient top-level window
constexpr uint32_t OBJ_NOT_OPENED = 64;    // screen not opened yet
constexpr uint32_t OBJ_DONT_SHOW = 128;    // do not show at the next opening

// A row of the kind table: number, GUI_ name, record size (for the debug listing).
struct gui_type_row {
  uint32_t type;
  const char *name;
  int size;
};
// Ordered by name, ended by a zero row. Kinds 33 to 36 have no row.
extern const gui_type_row type_tab[];

constexpr int MAX_FAMILIES = 512;
extern char *family_names[MAX_FAMILIES];
extern int family_index;     // families known
extern int next_family_num;  // family given to objects allocated now (-1 = none)

extern htab *obj_htable;     // every object, by name
extern htab *window_htable;  // windowed objects, by window id
extern gui_object *object_stack;  // newest first, through next
extern int name_to_object_req;
extern gui_object *global_rootid, *global_topshell, *global_topscreen;
// Set once the X connection is lost: from then on no toolkit entry point makes an
// X request, so that the exit path ends cleanly instead of calling back into it.
extern int gui_display_gone;
extern int gui_warn_ifnotexist, warn_for_geom, one_depth_mode, gui_draw_grid, gui_view_dots, gui_view_names;

// Makes the tables; -1, or 0 when memory is short (reported in the log).
int init_object_manager();
// The named object or null; reports an unknown name under "UNKNOWN_OBJECT" when
// warn is set and gui_warn_ifnotexist is on.
gui_object *name_to_object(const char *name, int warn);
// A windowless object of size bytes (zeroed), on the stack and in the name table;
// null for an existing name (silently while patch resource files are read).
gui_object *alloc_object(uint32_t type, const char *name, unsigned size);
// A windowed object: zeroed, sensitive, initial geometry -1.
gui_object *alloc_xobject(uint32_t type, const char *name, unsigned size);
// A windowed object declared by code at its pixel geometry; null as alloc_xobject
// (a "Bad end" line logged under the module).
gui_object *declare_xobject(uint32_t type, const char *name, unsigned size, int x, int y, int width, int height,
                            int module);
// Unlinks and frees a windowless object; -1, or 0 (logged).
int free_object(gui_object *obj);
// Test-only: frees every object record and name and every family, and makes the
// tables anew; -1, or 0 as init_object_manager. Nothing else may hold an object:
// the records' own parts (windows, texts of widget records) are not released.
int reset_object_tables();
// The number of a family, added when new; -1 when the table is full.
int family_num(const char *name);
// The object owning an event's window, or a window id; null when none.
gui_object *dest_id(const XEvent *event);
gui_object *dest_id2(Window w);
// A new X window (border 0, the parent's depth, InputOutput); background -1 means
// parent-relative. The window id, or 0.
Window openwindow(Display *dpy, Window parent, int x, int y, int width, int height, unsigned long border,
                  long background, long event_mask, Visual *visual, Colormap colormap);
// Makes the object's window inside the parent's (or the parent screen's frame); -1 or 0.
int create_window(gui_object *obj, gui_object *parent, int x, int y, int width, int height, int back_attr,
                  long event_mask, Visual *visual);
void override_redirect_window(gui_object *obj, int on);

void i_show(gui_object *obj);
void i_show2(gui_object *obj);
void i_hide(gui_object *obj);
void dont_show_now(gui_object *obj);
void io_object(gui_object *obj);
void i_move(gui_object *obj, int x, int y);
void i_resize(gui_object *obj, int width, int height);
void i_resize_relative(gui_object *obj, int dw, int dh);
void i_move_resize(gui_object *obj, int x, int y, int width, int height);
void i_set_orig(gui_object *obj);
// -1 done, 0 refused (a windowless kind other than a menu item, a null object).
int i_insensitive(gui_object *obj);
int i_sensitive(gui_object *obj);
// -1 or 0, looking up the parent chain.
int is_sensitive(gui_object *obj);
int is_visible(gui_object *obj);
void bell(gui_object *obj);
void close_appl();
// The window the operator works in (the top shell of the focus, else the application's):
// iconified; its screen switched between the whole display and its size before.
void giconify();
void gmaximize();
// Copies the kind's GUI_ name into name (when given) and its size into size (when
// given); nothing for a kind without row.
void get_object_type(const gui_object *obj, char *name, int *size);
void get_gui_object_type(const gui_object *obj, char *name, int *size);
void display_objects();
void gui_set_viewdots();
void gui_set_viewnames();

GC get_maskgc0(Display *dpy, Drawable d);
GC get_maskgc1(Display *dpy, Drawable d);
GC creategc(Display *dpy, Drawable d, unsigned long foreground, long background, XFontStruct *font);
GC gc_for_transparent_obj(gui_object *obj, int text_attr, int back_attr, XFontStruct *font, int insensitive);
