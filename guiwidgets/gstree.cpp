/*
 * Builds the selection tree widget, resets it for each opening, serves callers that know it by
 * frame name, and answers the messages of its tree window. open_stree resolves the lists, the
 * screen and the defaults, setup_stree finds a box, i_setup_stree creates or reuses the windows,
 * and stree_objinit reads the first directory and lays it out. The functions that take a name go
 * through stree_by_name and answer 0 or null when it finds no tree. The gui_stree record is the
 * state shared with the layout, drawing and input code. A tree needs its window sized and its list
 * set before the layout runs.
 */
#include "guiwidgets/gstree.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/ghelp.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/widget_open.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xregex.h"

static constexpr int MODULE = 1004;

// The strings are the names under which the functions are registered and need not match the C++
// names: "stree_viewselect" runs stree_view_select and "stree_refresh" runs i_stree_refresh.
int init_stree() {
  add_func("stree_gotop", stree_gotop);
  add_func("stree_selectall", stree_selectall);
  add_func("stree_unselectall", stree_unselectall);
  add_func("stree_viewselect", stree_view_select);
  add_func("stree_refresh", i_stree_refresh);
  return -1;
}

// Takes the frame's name, not the "_wnd" name of the inner window. The type is checked on the
// frame before the cast and again on the tree it holds, so a name borne by another kind of object
// gives null.
gui_stree *stree_by_name(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (!o || o->type != GUI_STREEMAIN) return nullptr;
  gui_stree *t = reinterpret_cast<gui_streemain *>(o)->tree;
  return t && t->header.type == GUI_STREE ? t : nullptr;
}

// An attribute of section "STREE": the caller's, else the option's relative
// number, else the named entry.
static int stree_attr(int given, plist *options, const char *option, const char *entry) {
  // Only -1 asks for a lookup. Any other number, negative ones included, is passed on as the
  // caller gave it.
  if (given != -1) return given;
  if (const char *rel = options ? widget_option(options, option) : nullptr)
    return rel_get_attr_num("STREE", std::atoi(rel));
  const int attr = get_attr_num("STREE", entry);
  return attr >= 0 ? attr : get_attr_num("STREE", "MAIN");
}

gui_streemain *create_stree(const char *name, gui_object *parent, int main_attr, int border_attr, int sb_attr,
                            int title_attr, plist *options, int x, int y, int width, int height, const char *order) {
  GUI_ASSERT(name && parent && is_windowed(parent) && parent->window, nullptr);
  main_attr = stree_attr(main_attr, options, "ATTR_ON", "MAIN");
  border_attr = stree_attr(border_attr, options, "BORDER_ATTR", "BORDER");
  sb_attr = stree_attr(sb_attr, options, "SCROLLBAR_ATTR", "SCROLL");
  title_attr = stree_attr(title_attr, options, "TITLE_ATTR", "TITLE");
  const int active = stree_attr(-1, options, "ACTIVE_ATTR", "ACTIVE");
  gui_object *f = make_widget_window(GUI_STREEMAIN, name, sizeof(gui_streemain), parent, x, y, width, height,
                                     border_attr, WIDGET_EVENTS, stree_main_proc, order);
  if (!f) return nullptr;
  auto *frame = reinterpret_cast<gui_streemain *>(f);
  frame->border_attr = static_cast<int16_t>(border_attr);
  frame->title_attr = static_cast<int16_t>(title_attr);
  frame->in_shadow = static_cast<int16_t>(border_attr >= 0 ? get_shad_num(border_attr, "IN") : 0);
  frame->out_shadow = static_cast<int16_t>(border_attr >= 0 ? get_shad_num(border_attr, "OUT") : 0);
  const std::string wname = std::string(name) + "_wnd";
  // The tree window and the scroll bar start at a nominal 10 by 10; i_setup_stree calls
  // i_resize_stree once the frame exists. FocusChangeMask is added because stree_proc redraws the
  // focus line on focus messages.
  gui_object *w = make_widget_window(GUI_STREE, wname.c_str(), sizeof(gui_stree), f, 0, 0, 10, 10, main_attr,
                                     WIDGET_EVENTS | FocusChangeMask, stree_proc, nullptr);
  if (!w) return nullptr;
  auto *t = reinterpret_cast<gui_stree *>(w);
  frame->tree = t;
  t->main_attr = static_cast<int16_t>(main_attr);
  t->scroll_attr = static_cast<int16_t>(sb_attr);
  t->active_attr = static_cast<int16_t>(active);
  // A negative attribute has neither shadow nor font to look up. Shadow number 0 then makes the
  // drawing code use a thickness of 0.
  t->shadow = static_cast<int16_t>(main_attr >= 0 ? get_shad_num(main_attr, "OUT") : 0);
  t->font = main_attr >= 0 ? get_attr_font(w, main_attr) : nullptr;
  t->click_state = 1;
  const std::string sbname = std::string(name) + "_sb";
  frame->sb = i_open_scroll(sbname.c_str(), f, 0, 0, 10, 10, sb_attr, 0);
  if (!frame->sb) {
    GUI_BAD_END(MODULE, "Can't make the scroll bar.");
    return nullptr;
  }
  frame->sb->user_proc = stree_sb_proc;
  const std::string choice = std::string(name) + "_choicelist";
  // A list that already bears this name is reused, so a new one is created only when the lookup
  // fails.
  t->choice_list = get_list_struct(choice.c_str(), 0);
  if (!t->choice_list && !(t->choice_list = create_list(choice.c_str()))) {
    GUI_BAD_END(MODULE, "Can't make the choice list.");
    return nullptr;
  }
  // For a tree named "t" the zone is "t_zone" and its parameter is "t_choicelist:NAME", which ties
  // the drop-down to the list obtained just above.
  const std::string zname = std::string(name) + "_zone", param = choice + ":NAME";
  frame->zone = declare_xzinlist(zname.c_str(), f, 0, 0, width, 20, -1, param.c_str());
  if (!frame->zone) {
    GUI_BAD_END(MODULE, "Can't make the path zone.");
    return nullptr;
  }
  // Sent last, when the tree, scroll bar and zone pointers of the frame are all filled in.
  send_msg(GM_CREATE, f, f, 0, 0);
  return frame;
}

// Puts a new or reused tree into its starting state, then reads and lays out its first directory.
// The strings of the previous use are freed before they are replaced, so those fields must hold
// null or heap memory of their own. The two lists are kept by pointer, not copied, and must
// outlive their use by the tree.
int stree_objinit(gui_stree *t, plist *list, plist *result, const char *name_prop, int slot, int mode) {
  GUI_ASSERT(t && list, 0);
  t->mode = mode;
  t->state &= ~STREE_IN_SELECTED;
  t->options = 0;
  t->nav_slot = slot;
  t->result_list = result;
  t->list = list;
  std::free(t->name_prop);
  t->name_prop = strdup(name_prop ? name_prop : "NOM");
  std::free(t->block_dir);
  t->block_dir = nullptr;
  // These point at elements of the list shown before, so they must not survive the change of list.
  // A null first_drawn also makes stree_draw search from the head.
  t->cur_item = t->chosen_item = t->first_drawn = nullptr;
  t->click_state = 1;
  std::free(t->title_format);
  std::free(t->hosts_title);
  t->title_format = t->hosts_title = nullptr;
  std::free(t->start_dir);
  t->start_dir = strdup("/");
  t->typed_count = 0;
  t->typed[0] = '\0';
  t->options |= STREE_RESTORE_DIR;
  std::free(t->start_file);
  std::free(t->saved_cwd);
  t->start_file = t->saved_cwd = nullptr;
  // The presence of an option counts, not its value. Restoring the directory is on by default:
  // options starts at 2, DONT_RESTAUREDIR brings it to 0, and SELECTALL alone brings it to 6.
  static constexpr struct {
    const char *option;
    uint32_t flag;
    bool set;
  } FLAGS[] = {{"SELECTALL", STREE_SELECTALL, true},
               {"DONT_RESTAUREDIR", STREE_RESTORE_DIR, false},
               {"CANT_SELECTDIR", STREE_CANT_SELECTDIR, true},
               {"USER_PERMAFF", STREE_USER_PERMAFF, true},
               {"DISP_DIR_FIRST", STREE_DIR_FIRST, true}};
  for (const auto &f : FLAGS)
    if (widget_option(list, f.option)) t->options = f.set ? (t->options | f.flag) : (t->options & ~f.flag);
  const bool has_start = widget_option(list, "STARTDIR") != nullptr;
  i_stree_update_dirs(t);
  if (!has_start) t->start_dir = strdup("/");
  const char *title = widget_option(list, "TITLE");
  t->title_format = strdup(title ? title : "Directory `%s'");
  t->hosts_title = strdup("Hosts list");
  // Each rule owns its expression, which is freed before the slot is overwritten. A slot without a
  // PERM_SEL option from 0 to 9 stays at sign -2, yet nb_rules counts all ten, so code walking the
  // table has to recognise unset slots by their sign.
  for (int i = 0; i < STREE_NB_RULES; ++i) {
    if (t->rules[i].expr) xmfree(t->rules[i].expr);
    t->rules[i] = {-2, 0, 0, nullptr};
    const std::string option = "PERM_SEL" + std::to_string(i);
    if (const char *v = widget_option(list, option.c_str())) setperm(v, t->rules, i);
  }
  t->nb_rules = STREE_NB_RULES;
  // In the network slot the root is replaced by ":", the leading character by which the drawing
  // code recognises the list of hosts.
  if (slot == NAV_NET_SLOT && t->start_dir && !std::strcmp(t->start_dir, "/")) {
    std::free(t->start_dir);
    t->start_dir = strdup(":");
  }
  std::snprintf(t->cur_dir, sizeof t->cur_dir, "%s", t->start_dir ? t->start_dir : "");
  std::snprintf(t->prev_dir, sizeof t->prev_dir, "%s",
                t->block_dir ? t->block_dir : slot != 0 ? ":" : "/");
  // The order matters: the layout needs the items just read, and the scroll range needs the
  // content height that the layout computes. GM_INIT reaches the frame after all three.
  stree_fill_list(t);
  stree_restack_elems(t);
  stree_set_range(t);
  gui_object *f = &stree_frame(t)->header;
  send_msg(GM_INIT, f, f, 0, 0);
  return -1;
}

// An existing tree of this name is reused; the screen, the box and the order then go unused, and
// only the lists, slot and mode take effect.
int i_setup_stree(const char *name, gui_object *screen, plist *list, plist *result, int x, int y, int width,
                  int height, int slot, int mode, const char *order) {
  GUI_ASSERT(name && list, 0);
  gui_stree *t = stree_by_name(name);
  gui_streemain *frame = t ? stree_frame(t) : nullptr;
  if (!frame) {
    if (!screen || !(frame = create_stree(name, screen, -1, -1, -1, -1, list, x, y, width, height, order))) {
      GUI_BAD_END(MODULE, "Can't create the tree.");
      return 0;
    }
  }
  // Runs before stree_objinit, because the layout there divides the window's width into columns.
  i_resize_stree(frame);
  return stree_objinit(frame->tree, list, result, "NOM", slot, mode);
}

int setup_stree(const char *name, gui_object *screen, plist *list, plist *result, const char *dot1, const char *dot2,
                int slot, int mode) {
  if (!list) return 0;
  int x = 0, y = 0, width = 0, height = 0;
  // A box is worked out only for a tree that has to be created. For an existing one the four zeros
  // are passed on and not read.
  if (!stree_by_name(name) && (!screen || !widget_box(screen, dot1, dot2, &x, &y, &width, &height))) {
    GUI_BAD_END(MODULE, "No box for the tree.");
    return 0;
  }
  return i_setup_stree(name, screen, list, result, x, y, width, height, slot, mode, dot1);
}

// A slot or mode of -1 is taken from the options COMM_NUM and MODE, with 0 and 1 as defaults. A
// null result list name falls back on RESULT_LIST, whereas an empty one means no result list at
// all.
int open_stree(const char *name, const char *screen_name, const char *list_name, const char *result_list_name,
               const char *dot1, const char *dot2, int slot, int mode) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  if (!result_list_name) result_list_name = widget_option(list, "RESULT_LIST");
  if (slot == -1) slot = widget_option_number(list, "COMM_NUM", 0);
  if (mode == -1) mode = widget_option_number(list, "MODE", 1);
  plist *result = result_list_name && *result_list_name ? get_list_struct(result_list_name, 0) : nullptr;
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknown");
  // A missing screen is an error only if one was named, by the caller or by the options. Otherwise
  // null goes on, which is enough for a tree that already exists.
  if (!screen && ((screen_name && *screen_name) || widget_option(list, "SCREEN"))) {
    GUI_BAD_END(MODULE, "Unknown screen.");
    return 0;
  }
  if (!setup_stree(name, screen, list, result, dot1, dot2, slot, mode)) return 0;
  gui_stree *t = stree_by_name(name);
  gui_streemain *f = stree_frame(t);
  i_show(&t->header);
  if (f->zone) i_show(f->zone);
  if (f->sb) i_show(f->sb);
  i_show(&f->header);
  // Only the choice and selection modes take the keyboard focus on opening; a consulting tree
  // leaves it where it is.
  if (t->mode == 2 || t->mode == 3) setfocus(&t->header, 1);
  redraw(&t->header, -1, -1, -1, -1);
  return -1;
}

// ---- operations by frame name -------------------------------------------------------

int stree_update(const char *name) {
  gui_stree *t = stree_by_name(name);
  if (!t) return 0;
  return i_stree_refresh(&t->header, nullptr, 0, nullptr);
}

int stree_go_path(const char *name, const char *path) {
  gui_stree *t = stree_by_name(name);
  return t ? i_stree_go_path(t, path) : 0;
}

// Refused in mode 3, where selection is kept as marks on the items and not as one chosen item. A
// null dir means the directory now shown. The item is looked up after the walk, since the walk
// changes what the list holds.
int stree_go_select_one(const char *name, const char *dir, const char *item) {
  gui_stree *t = stree_by_name(name);
  if (!t || t->mode == 3 || !item) return 0;
  if (dir && std::strcmp(dir, t->cur_dir) != 0) i_stree_go_path(t, dir);
  plist_elem *e = xlefind(t->list, item, "NOM");
  if (!e) return 0;
  stree_set_current(t, e);
  stree_check_viewable(t);
  if (t->mode == 2) {
    // chosen_item changes before either item is drawn, because stree_draw_itemstate works out the
    // state from it: the old item then loses its box mark and the new one gains it.
    plist_elem *old = t->chosen_item;
    t->chosen_item = e;
    if (old && old != e) stree_draw_itemstate(t, old, nullptr);
    stree_draw_itemstate(t, e, nullptr);
  }
  return -1;
}

static gui_stree *window_tree(gui_object *w) {
  return w && w->type == GUI_STREE ? reinterpret_cast<gui_stree *>(w) : nullptr;
}

// Copies the text into a caller's 1024-byte buffer; a longer text leaves the
// buffer as it was (a shortened path would name another directory).
static int copy_out(const char *text, char *buf) {
  // The terminator needs a byte too, so 1023 characters are the longest text accepted and 1024 are
  // refused.
  if (!text || !buf || std::strlen(text) >= static_cast<std::size_t>(STREE_CALLER_BUF)) return 0;
  std::memcpy(buf, text, std::strlen(text) + 1);
  return -1;
}

int stree_get_current(gui_object *window, char *buf) {
  gui_stree *t = window_tree(window);
  if (!t || !t->cur_item) return 0;
  return copy_out(stree_prop(t->cur_item, "FULL_FILE_NAME"), buf);
}

int stree_get_path_name(gui_object *window, char *buf) {
  gui_stree *t = window_tree(window);
  return t ? copy_out(t->cur_dir, buf) : 0;
}

// Hands out the tree's own list, not a copy. It holds the options beside the items of the shown
// directory, so changes made through it affect the tree.
plist *stree_get_list(const char *name) {
  gui_stree *t = stree_by_name(name);
  return t ? t->list : nullptr;
}

// Only sets or clears the mark; nothing is read again or redrawn here.
int stree_invalidate_content(const char *name, int flag) {
  gui_stree *t = stree_by_name(name);
  if (!t) return 0;
  t->state = flag ? (t->state | STREE_OUT_OF_DATE) : (t->state & ~STREE_OUT_OF_DATE);
  return -1;
}

int stree_is_invalidate_content(const char *name) {
  gui_stree *t = stree_by_name(name);
  return t && (t->state & STREE_OUT_OF_DATE) ? -1 : 0;
}

int stree_update_dirs(const char *name) {
  gui_stree *t = stree_by_name(name);
  return t ? i_stree_update_dirs(t) : 0;
}

// ---- the tree window's procedure, input aside ---------------------------------------

static void close_nav(gui_stree *t) {
  // The flag makes a second call harmless, so both the abort and the OK path can call this without
  // knowing whether the navigator was opened.
  if (!(t->state & STREE_NAV_OPEN)) return;
  nav_close(t->nav_slot);
  t->state &= ~STREE_NAV_OPEN;
}

// The user is asked only in selection mode and outside a directory read. A refusal cancels the
// abort and answers -1 with the navigator left open. Otherwise the navigator is closed, and the
// answer is -1 during a read and 0 when idle.
static int on_abort(gui_stree *t) {
  if (t->mode == 3 && !stree_in_fill) {
    const char *text = gui_get_msg("STREE_ABORT");
    if (!gui_askok(text ? text : "STREE_ABORT", "ABORT_SELECT")) {
      cancel_abort_procedure();
      return -1;
    }
  }
  close_nav(t);
  return stree_in_fill ? -1 : 0;
}

void stree_go_zone_path(gui_stree *t) {
  gui_streemain *f = stree_frame(t);
  const gui_zone *z = f->zone ? as_zone(f->zone) : nullptr;
  if (z && z->text) {
    // The walk gets its own copy of the path, so it does not depend on the zone's text staying
    // unchanged meanwhile.
    const std::string path = z->text;
    i_stree_go_path(t, path.c_str());
  }
}

static void set_both_sensitive(gui_stree *t, bool on) {
  gui_streemain *f = stree_frame(t);
  // Frame and tree carry the flag separately and must agree. The redraw is needed because
  // stree_draw_item greys the icons according to it.
  for (gui_object *o : {&f->header, &t->header}) o->flags = on ? (o->flags | OBJ_SENSITIVE) : (o->flags & ~OBJ_SENSITIVE);
  if (is_visible(&t->header)) redraw(&t->header, -1, -1, -1, -1);
}

static const char *default_menu(int mode) {
  return mode == 3 ? "stree_mul_std_menu" : mode == 2 ? "stree_single_std_menu" : "stree_consul_std_menu";
}

// Each case leaves -1 in r for a handled message or 0 for one left open, and widget_answer turns
// that into the final answer.
int stree_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *t = reinterpret_cast<gui_stree *>(obj);
  gui_streemain *f = stree_frame(t);
  int r = 0;
  switch (msg) {
    case GM_ABORT:
      r = on_abort(t);
      break;
    case GM_OK:
      r = -1;
      // Trimmed before GM_STREE_DONE is posted, so that whoever handles the message finds the
      // result list already reduced.
      if ((t->options & STREE_SELECTALL) && t->result_list) stree_remove_childrens(t->result_list);
      post_msg(GM_STREE_DONE, &f->header, &f->header, 0, 0);
      close_nav(t);
      break;
    case GM_ZONE_VALIDATE:
    case GM_XZINLIST_MODIFIED:
      // A zero wparam causes no walk, but the message still counts as handled.
      if (wparam) stree_go_zone_path(t);
      r = -1;
      break;
    case GM_CALL_MENU: {
      r = -1;
      if (wparam == 4 || wparam == 16) break;
      const char *menu = widget_option(t->list, "MENU");
      if (!menu) menu = default_menu(t->mode);
      const int at = wparam == 8 ? -2 : -1;
      if (!open_menu(menu, obj->name, obj->name, at, at)) xspacef("STREE_MENU", "Can't open menu\n'%s'", menu);
      break;
    }
    case GM_SCROLL:
      if (wparam != 2) stree_scroll(t, src, static_cast<int>(lparam));
      r = -1;
      break;
    case GM_TIMER:
      // State 4 records that the delay ran out, so the click handling can tell a late release from
      // a quick one.
      t->click_state = 4;
      r = -1;
      break;
    case GM_EXPOSE: {
      const auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      // An event without a positive box height gives no usable region; null makes stree_draw paint
      // every item in view.
      stree_draw(t, ev && ev->box_height > 0 ? ev->region : nullptr);
      r = -1;
      break;
    }
    case GM_FOCUS_IN:
    case GM_FOCUS_OUT:
      stree_draw_focus(f);
      r = -1;
      break;
    case GM_HELP: {
      const char *token = widget_option(t->list, "HELP");
      r = show_help(obj, t->main_attr, token ? token : f->header.name, 0) ? -1 : 0;
      break;
    }
    case GM_IMAGE_NAME: {
      const int rows = nav_show_image_name(t);
      show_help(obj, t->main_attr, rows ? "---------------------------" : nullptr, -1);
      r = -1;
      break;
    }
    case GM_SENSITIVE:
    case GM_INSENSITIVE:
      set_both_sensitive(t, msg == GM_SENSITIVE);
      r = -1;
      break;
    case GM_MENU_DONE:
      // The menu had the focus, so the tree takes it back for further keys.
      setfocus(obj, 1);
      r = -1;
      break;
    case GM_AFTER_INIT:
    case GM_CLOSE:
    case GM_INIT:
      r = -1;
      break;
    case GM_XEVENT:
      r = stree_input(t, src, wparam, lparam);
      break;
    default:
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
