// Menus: menu descriptions and their items, the pool of menu windows (menu ids)
// that show them, opening and closing the chain of open menus, moving along the
// items, running an item's function, the built-in item functions and the rights
// check of a menu's items.
#pragma once
#include <cstdint>

#include "guikit/gfunc.h"
#include "guikit/glib.h"

struct gui_font;
struct gui_image;
struct plist;

// Item flags: opens a submenu, inactive (greyed), separator.
constexpr uint32_t ITEM_SUBMENU = 2, ITEM_INACTIVE = 4, ITEM_SEPARATOR = 8;
// Highlight states of a pane's current item.
constexpr int ITEM_PRESSED = 1, ITEM_PLAIN = 2, ITEM_RAISED = 3;
// Pane types (as read) and menu window types.
constexpr int PANE_VBOX = 1, PANE_BAR = 2;
constexpr int MENU_WIN_POOLED = 0, MENU_WIN_BAR = 1, MENU_WIN_VBOX = 2;
// Submenu directions of a menu window.
constexpr int MENU_DIR_LEFT = 1, MENU_DIR_RIGHT = 2;
// Menu window modes: normal, a bar item pressed, ignore the next button release.
constexpr int MENU_MODE_NORMAL = 1, MENU_MODE_PRESSED = 2, MENU_MODE_SKIP_RELEASE = 3;
// The events of a menu window: keys, buttons, motion, exposure.
constexpr long MENU_EVENT_MASK = 0x804F;
// Timer 1 of a menu window opens the submenu of its timer node.
constexpr int MENU_SUBMENU_TIMER = 1;

// A menu item (GUI_ITEM, windowless).
struct gui_item {
  char *name;
  int32_t family;
  uint32_t type;
  gui_object *next;
  int32_t attribute;  // section "MENU"
  gui_font *font;     // of the attribute, on first layout
  char *label;        // owned, the '&' of the mnemonic removed
  char *tip;          // owned
  char *icon_name;    // owned
  gui_image *icon;    // at menu_icon_size, on first layout
  char mnemonic;
  uint32_t flags;  // ITEM_ bits
  xfunc function;
  int32_t param_count;
  char **params;  // make_params: [0] the cut text, [1..count] the words, null
};

// Ties an item to one menu, in item order.
struct gui_item_node {
  gui_item_node *next;
  gui_item_node *prev;
  int32_t start, end;  // pixels along the menu's axis, from the layout
  gui_item *item;
};

// A menu description (GUI_MENU_PANE, windowless).
struct gui_menu_pane {
  char *name;
  int32_t family;
  uint32_t type;
  gui_object *next;
  gui_item_node *current, *first, *last;
  int32_t state, saved_state;
  int32_t pane_type;  // PANE_VBOX (or 0, opened as one), PANE_BAR
  int16_t pos_x, pos_y, pos_w, pos_h;
  int16_t attribute, shadow;
  int16_t focus_flag;  // -1 while its window has the focus
  int16_t has_icons;   // -1 when an item has an icon
  int32_t icon_column;
};

// A window showing a pane (GUI_MENU_WINDOW, override-redirect on the root).
struct gui_menu_window {
  gui_object header;
  gui_object *target;  // items act on it; null: the parent
  gui_object *owner;   // the key of the pool
  gui_item_node *timer_node;
  gui_menu_pane *pane;
  int32_t direction;
  int32_t win_type;  // MENU_WIN_
  int32_t mode;
  gui_object *child;  // the open submenu window
  int32_t raised_back;  // top box: -1 once its chain came back over what covered it
};

// The records of an object of their kind; null for another kind or null.
gui_item *as_item(gui_object *obj);
gui_menu_pane *as_menu_pane(gui_object *obj);
gui_menu_window *as_menu_window(gui_object *obj);

// Set by pointer motion through the menus, cleared by the next button release.
extern int is_in_motion;
// Windows created so far.
extern int menu_count;

// ---- items ----
int is_menu_item_activate(gui_object *item);
int inactivate_menu_item(gui_object *item);
int activate_menu_item(gui_object *item);
// Runs the item named for the object; -1 when a function ran, 0 when not.
int execute_item(gui_object *obj, const char *item_name);
// Copies the item's tip (else its label) and icon name; -1, 0 for no item.
int get_menu_item_params(int ignored, const char *item_name, char *info, char *icon);
// Calls an item's function with (object, item name, count, words).
void call_item_function(gui_item *item, gui_object *obj);

// ---- opening and closing ----
// Opens the menu on the object (target: the object itself when empty or unknown);
// a menu that does not exist answers -1 (0 with gui_warn_ifnotexist), an object
// that does not exist 0.
int open_menu(const char *menu, const char *object, const char *target, int x, int y);
int i_open_menu(gui_object *pane, gui_object *obj, gui_object *target, int x, int y);
gui_object *already_open(gui_object *pane, gui_object *parent, gui_object *owner);
void close_child_menu(gui_object *window, int focus);
int close_last_menu(gui_object *window, int focus);
void doclose_child_menu(gui_object *window);
void report_menu_done(gui_object *window);
void set_popup_parent(gui_object *obj);
gui_object *get_popup_parent();

// ---- navigation ----
gui_item_node *next_item(gui_item_node *node);
gui_item_node *previous_item(gui_item_node *node);
gui_item_node *menu_get_item_by_letter(gui_object *window, int letter);
int is_in_menu_tree(gui_object *a, gui_object *b);
void do_activate_item(gui_object *window, gui_item_node *node);
// While dragging: the event passed to the menu window under the pointer.
int dispatch_to_real_menuobject(gui_object *window, int msg, gui_object *src, gui_object *dest,
                                unsigned short wparam, intptr_t lparam);

// ---- the pool ----
gui_object *take_menu_id(gui_object *owner, int attribute, gui_proc class_proc);
int give_back_menu_id(gui_object *window);
gui_object *create_menu_id(const char *name, gui_object *owner, int attribute, gui_proc class_proc);

// ---- rights ----
// -1 when at least one item of the menu stays usable, else 0.
int validate_menu(const char *menu);

// A pop-up menu description of that name holding the items named by the
// property of the list's elements; null when it cannot be made.
gui_object *make_menu_pane(const char *name, plist *list, const char *prop);
// A new node for the item after the pane's last; null when memory is short.
gui_item_node *append_item_node(gui_menu_pane *pane, gui_item *item);

// The item that has no function, chosen: the password prompt, its answer ignored.
void ask_password_for_item();

// ---- shared by bars and boxes ----
// The pane shadow's thickness t.
int menu_thickness(gui_object *window);
// The item's font, looked up on first use; its height (ascent plus descent).
gui_font *menu_item_font(gui_object *window, gui_item *item);
int menu_font_height(gui_font *font);
int menu_font_ascent(gui_font *font);
// The item's icon at menu_icon_size, looked up on first use (the pane then has icons).
void menu_load_icon(gui_object *window, gui_menu_pane *pane, gui_item *item);
// The label with its mnemonic underlined, greyed when the item is inactive.
void menu_draw_label(gui_object *window, gui_item *item, int x, int baseline);
// Fills the cell with the attribute's background when it is opaque.
void menu_fill_cell(gui_object *window, gui_item *item, int x, int y, int width, int height);
// The highlight of an item's cell: state 2 clears its border, 1 and 3 draw a shadow.
void menu_draw_highlight(gui_object *window, gui_item *item, int x, int y, int width, int height, int state);
// Runs a chosen item for a bar or the top box (GM_ACTIVATE_MENU); top_box
// reports GM_MENU_DONE and closes the box before the function runs.
void run_menu_item(gui_object *window, gui_item_node *node, bool top_box);
// Chooses a node of a bar or box: run it, or open its submenu at once.
using menu_itemstate_fn = void (*)(gui_object *window, gui_item_node *node, int state);
using menu_submenu_fn = int (*)(gui_object *window, gui_item_node *node);
void menu_choose_node(gui_object *window, gui_item_node *node, menu_itemstate_fn state, menu_submenu_fn open);
// The submenu timer of a bar or box: opens the timer node's submenu when that
// node is still current, and shows it pressed.
void menu_submenu_timer(gui_object *window, menu_itemstate_fn state, menu_submenu_fn open);
// Calls the item's function to open its submenu at (x, y) of the owner's shell;
// -1 when a submenu window is open afterwards.
int menu_call_submenu(gui_object *window, gui_item *item, int x, int y);
// GM_HELP (the current item's help, else, with forward, the message sent to the
// screen of the top shell) and GM_IMAGE_NAME (the current item's icon file).
int menu_help(gui_object *window, int msg, bool forward);
// The root position of the window's top shell.
void menu_shell_origin(gui_object *obj, int *x, int *y);

// ---- built-in item functions ----
int doabort(gui_object *obj, const char *item, int count, char **words);
int dohelp(gui_object *obj, const char *item, int count, char **words);
int dook(gui_object *obj, const char *item, int count, char **words);
int dorefresh(gui_object *obj, const char *item, int count, char **words);
int retour(gui_object *obj, const char *item, int count, char **words);
int submenu(gui_object *window, gui_object *owner, int x, int y, int count, char **words);
int systemfunc(gui_object *obj, const char *item, int count, char **words);
int userfunc(gui_object *obj, const char *item, int count, char **words);

// The module's start-up: the pool emptied, the built-in functions registered; -1.
int init_menus();
// Test-only: frees what an item or a pane owns (texts, parameters, nodes), before
// the object tables are reset.
void free_menu_parts(gui_object *obj);
// Test-only: forgets the pool (its windows stay objects).
void reset_menu_pool_for_tests();
