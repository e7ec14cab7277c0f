// The selection tree: a frame holding a path zone, a tree window that shows one
// directory at a time as a grid of items, and a scroll bar; it walks directories
// through the navigator, and in its choice and selection modes keeps the marks of
// its items and the paths of a result list.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_image;
struct gui_stree;
struct xregexp;
struct plist;
struct plist_elem;

// Paths of a tree hold this many characters at most (the anchors' limit).
constexpr int STREE_PATH_MAX = 2048;
// The buffers of the callers of stree_get_current and stree_get_path_name.
constexpr int STREE_CALLER_BUF = 1024;

// The frame (GUI_STREEMAIN), bearing the tree's name.
struct gui_streemain {
  gui_object header;
  int16_t border_attr, title_attr;
  int16_t in_shadow, out_shadow;  // of the border attribute
  int32_t zone_left;              // always 0
  int32_t zone_height;
  gui_stree *tree;
  gui_object *zone;  // "%s_zone", a drop-down zone over "%s_choicelist"
  gui_object *sb;    // "%s_sb"
};

// A selection rule: an entry's mode must have every bit of perm, its type one bit of
// type (0: any), its name must match the expression.
struct stree_rule {
  int32_t sign;  // -2 unset, -1 including, 0 excluding
  uint32_t perm;
  uint32_t type;  // 1 FIFO, 2 character device, 4 directory, 8 block device, 16 file, 32 link
  xregexp *expr;  // owned, or null
};
constexpr int STREE_NB_RULES = 10;

// What the two veto messages carry in their lparam.
struct stree_query {
  void *entry;  // GM_STREE_CAN_DISPLAY: the name (char *); GM_STREE_CAN_SELECT: the item (plist_elem *)
  stree_rule *rules;
  int32_t nb_rules;
  uint16_t *mode;  // or null
};

// The layout of one item (its PITEM property).
struct stree_item_geom {
  int32_t label_width;
  int32_t left, top, right, bottom;  // content coordinates, inclusive
  int32_t type;                      // the navigator's item type
  gui_image *icon;
};

// State flags of a tree.
constexpr uint32_t STREE_IN_SELECTED = 2, STREE_NAV_OPEN = 4, STREE_OUT_OF_DATE = 8;
// Option flags.
constexpr uint32_t STREE_RESTORE_DIR = 2, STREE_SELECTALL = 4, STREE_CANT_SELECTDIR = 16, STREE_USER_PERMAFF = 32,
                   STREE_DIR_FIRST = 64;
// Item state bits as drawn.
constexpr int STREE_ST_SELECTED = 2, STREE_ST_CURRENT = 4, STREE_ST_HALF = 8;

// The tree window (GUI_STREE) "%s_wnd".
struct gui_stree {
  gui_object header;
  int32_t mode;  // 1 consult, 2 single choice, 3 multiple selection
  uint32_t state;
  int32_t ref_state;  // selected bit of the item under the first press
  uint32_t options;
  int32_t nav_slot;  // COMM_NUM
  int16_t main_attr, scroll_attr, active_attr, shadow;
  gui_font *font;
  plist *list;  // options and the items of the shown directory
  plist *result_list;
  plist *choice_list;
  char *name_prop;  // "NOM"
  plist_elem *cur_item, *chosen_item, *first_drawn;
  int32_t offset, content_height, columns, row_height, box_side;
  int16_t click_state;  // 1 idle, 2 pressed, 3 released within the delay, 4 delay over
  char *title_format;
  char *hosts_title;
  char cur_dir[STREE_PATH_MAX + 1];
  char prev_dir[STREE_PATH_MAX + 1];
  char *start_dir, *start_file, *block_dir, *saved_cwd;
  char typed[20];
  int32_t typed_count;
  stree_rule rules[STREE_NB_RULES];
  int32_t nb_rules;
  uint32_t big_icons;
  int32_t widest;
  gui_image *sel_image, *half_image, *unsel_image;
};

// ---- module globals
extern int stree_select_ok, stree_display_ok;  // the veto flags
extern int stree_in_fill;                      // -1 while a tree reads a directory
extern gui_stree *current_stree;               // the tree of the read in progress
extern char stree_title[1024];
using stree_filter = int (*)(const char *name, uint16_t *mode, stree_rule *rules, int count);
extern stree_filter stree_can_display;  // the filter of the read in progress

// ---- opening (-1 success, 0 failure)
int open_stree(const char *name, const char *screen, const char *list_name, const char *result_list_name,
               const char *dot1, const char *dot2, int slot, int mode);
int setup_stree(const char *name, gui_object *screen, plist *list, plist *result, const char *dot1, const char *dot2,
                int slot, int mode);
int i_setup_stree(const char *name, gui_object *screen, plist *list, plist *result, int x, int y, int width,
                  int height, int slot, int mode, const char *order);
gui_streemain *create_stree(const char *name, gui_object *parent, int main_attr, int border_attr, int sb_attr,
                            int title_attr, plist *options, int x, int y, int width, int height, const char *order);
int stree_objinit(gui_stree *t, plist *list, plist *result, const char *name_prop, int slot, int mode);

// ---- operations by frame name
int stree_update(const char *name);
int stree_go_path(const char *name, const char *path);
int stree_go_select_one(const char *name, const char *dir, const char *item);
int stree_get_current(gui_object *tree_window, char *buf);
int stree_get_path_name(gui_object *tree_window, char *buf);
plist *stree_get_list(const char *name);
int stree_invalidate_content(const char *name, int flag);
int stree_is_invalidate_content(const char *name);
int stree_update_dirs(const char *name);
void stree_cant_display();
void stree_cant_select();

// Registers the menu functions; -1.
int init_stree();
int stree_main_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int stree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int stree_sb_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
// Logs "Warning: %s" and rings the bell at volume 20.
void stree_bell(gui_stree *t, const char *text);
// The display filter that asks the application (GM_STREE_CAN_DISPLAY).
int can_display(const char *name, uint16_t *mode, stree_rule *rules, int count);

// ---- selection and result list
int stree_validate(gui_stree *t, plist_elem *item, int how);
int stree_selectall(gui_object *tree_window, const char *item, int count, char **params);
int stree_unselectall(gui_object *tree_window, const char *item, int count, char **params);
int stree_view_select(gui_object *tree_window, const char *item, int count, char **params);
int stree_update_selection(gui_stree *t);
int stree_add_sel_in_result(gui_stree *t, plist_elem *item, const char *path);
int stree_do_selectall(gui_stree *t, plist *items, plist *result, const char *dir, int ask);
int stree_do_unselectall(plist *items, plist *result, const char *dir);
int stree_remove_childrens(plist *result);
int parent_is_selected(plist *result, const char *path);
int update_work_list(plist *items, plist *result, const char *dir);
int stdfyn(const char *name, uint16_t *mode, stree_rule *rules, int count);
int setperm(const char *option, stree_rule *rules, int index);

// ---- directories and paths
int stree_fill_list(gui_stree *t);
int stree_chdir(gui_stree *t);
int i_stree_go_path(gui_stree *t, const char *path);
int stree_gotop(gui_object *tree_window, const char *item, int count, char **params);
int i_stree_refresh(gui_object *tree_window, const char *item, int count, char **params);
int i_stree_update_dirs(gui_stree *t);
// Joins in place; the buffer holds STREE_PATH_MAX + 1 bytes. Null, with the path
// unchanged, when the result would not fit or the anchor is refused.
char *stree_concat_path(char *path, const char *name, char type);
char *stree_mk_filename(plist_elem *elem, char *path);
// Cuts path to its parent and writes the removed part into out (both of
// STREE_PATH_MAX + 1 bytes); null when there is no parent.
char *get_parent_dir(char *path, char *out);
int is_under_blockdir(const char *block, const char *path);
// The expansion in a 512-byte buffer of the module; null when it would not fit.
char *expenv(const char *text);
int stree_dochdir(const char *path);

// ---- layout, drawing and input
int i_resize_stree(gui_streemain *frame);
int stree_restack_elems(gui_stree *t);
int stree_set_range(gui_stree *t);
void stree_draw(gui_stree *t, Region region);
void stree_draw_item(gui_stree *t, plist_elem *item, Region region);
void stree_draw_itemstate(gui_stree *t, plist_elem *item, stree_item_geom *g);
void stree_draw_select(gui_stree *t, stree_item_geom *g);
void stree_draw_demi_select(gui_stree *t, stree_item_geom *g);
void stree_clear_select(gui_stree *t, stree_item_geom *g);
plist_elem *stree_get_item(gui_stree *t, int x, int y, int *zone);
void stree_set_current(gui_stree *t, plist_elem *item);
void stree_go_to_item(gui_stree *t, plist_elem *item);
void stree_check_viewable(gui_stree *t);
void stree_scroll(gui_stree *t, gui_object *sb, int offset);
void stree_page_up(gui_stree *t, int bell_flag);
void stree_page_down(gui_stree *t, int bell_flag);
void stree_go_home(gui_stree *t, int bell_flag);
void stree_go_end(gui_stree *t, int bell_flag);
void stree_go_up(gui_stree *t, int bell_flag);
void stree_go_down(gui_stree *t, int bell_flag);
void stree_go_left(gui_stree *t, int bell_flag);
void stree_go_right(gui_stree *t, int bell_flag);
void stree_find_item_by_letter(gui_stree *t, char c);
int stree_entry_state(gui_stree *t, plist_elem *item);
// Goes to the path typed in the path zone.
void stree_go_zone_path(gui_stree *t);
// Draws or clears the frame's focus line as the focus lies in the tree or not.
void stree_draw_focus(gui_streemain *frame);
// The tree window's input (keys, buttons, motion); -1 handled, 0 not.
int stree_input(gui_stree *t, gui_object *src, unsigned short wparam, intptr_t lparam);
// The frame of a tree window.
inline gui_streemain *stree_frame(gui_stree *t) { return reinterpret_cast<gui_streemain *>(t->header.parent); }
// The tree window of a frame name, or null.
gui_stree *stree_by_name(const char *name);
// The item's text property (null when absent).
const char *stree_prop(plist_elem *e, const char *name);
// Posts GM_STREE_BROWSE or GM_STREE_DONE with the item as an element text.
void stree_post_item(gui_stree *t, int msg, plist_elem *item);
void stree_post_title(gui_stree *t, const char *text);
