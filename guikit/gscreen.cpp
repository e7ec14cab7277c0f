#include "guikit/gscreen.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/console_hooks.h"
#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gimage.h"
#include "guikit/glabel.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gmenu_bar.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/rsc_specobj.h"
#include "guikit/gsleep.h"
#include "guikit/gstartup.h"
#include "guikit/gzone.h"
#include "guikit/widget_hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int MODULE = 868;
static constexpr long SCREEN_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

gui_object *screenlist[SCREEN_STACK_SIZE] = {};
int screennumber = 0;
gui_object *modal_screen[MODAL_SCREEN_MAX] = {};
int modal_screen_index = 0;
int modal_screen_closed = 0;

// ---- navigation ----

gui_object *screen_first_child(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  return s ? s->first_child : nullptr;
}

// Up the parents of a windowed object; null past the root, a windowless object or
// an object that is its own parent.
static gui_object *up(gui_object *o) {
  if (!o || !is_windowed(o) || o->parent == o) return nullptr;
  return o->parent;
}

static bool held_by_shell(gui_object *screen) {
  gui_object *clip = screen->parent;
  return clip && clip->type == GUI_CLIP_WND && clip->parent && clip->parent->type == GUI_SHELL;
}

gui_object *find_top_screen(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = up(o)) {
    if (gui_shell *sh = o->type == GUI_SHELL ? as_shell(o) : nullptr) return sh->screen;
    if (o->type == GUI_SCREEN && held_by_shell(o)) return o;
  }
  return global_topscreen;
}

gui_object *parent_screen(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = up(o))
    if (o->type == GUI_SCREEN) return o;
  return global_topscreen;
}

gui_object *parent_screen_or_dialog(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = up(o)) {
    switch (o->type) {
      case GUI_ASKOK_DIAL: case GUI_ERROR_DIAL: case GUI_INF_DIAL: case GUI_SCREEN:
        return o;
      case GUI_SHELL:
        if (gui_object *s = as_shell(o)->screen) return s;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

gui_object *visible_parent_screen(gui_object *obj) {
  if (!obj || !is_windowed(obj)) return global_topscreen;
  if (gui_shell *sh = obj->parent && obj->parent->type == GUI_SHELL ? as_shell(obj->parent) : nullptr)
    if (sh->screen && is_visible(sh->screen)) return sh->screen;
  for (gui_object *o = obj; o && is_windowed(o); o = up(o))
    if (o->type == GUI_SCREEN && is_visible(o)) return o;
  return global_topscreen;
}

gui_object *find_the_parent_screen() {
  return screennumber > 1 ? screenlist[1] : parent_screen(getfocus());
}

gui_object *get_current_screen() { return screennumber > 0 ? screenlist[screennumber] : nullptr; }

bool main_screen_shows_a_screen() { return screennumber > 1 && !held_by_shell(screenlist[screennumber]); }

gui_object *get_parent_screen(gui_object *screen) {
  for (int i = 1; i <= screennumber; ++i)
    if (screenlist[i] == screen) return i > 1 ? screenlist[i - 1] : nullptr;
  return nullptr;
}

int is_parent(gui_object *obj, gui_object *other) {
  for (gui_object *o = other; o && is_windowed(o); o = up(o))
    if (o == obj) return -1;
  return other && other == obj ? -1 : 0;
}

int is_child(gui_object *screen, gui_object *obj) {
  gui_object *a = obj;
  while (a && is_windowed(a) && a->parent && a->parent->type != GUI_SCREEN) a = up(a);
  if (!a || !is_windowed(a) || !a->parent) return 0;
  for (gui_object *c = screen_first_child(screen); c; c = c->next_sibling)
    if (c == a) return -1;
  return 0;
}

// ---- focus ----

static int take(gui_object *obj, int how) {
  if (!can_accept_focus(obj)) return 0;
  setfocus(obj, how);
  return -1;
}

int focus_in_screen(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  gui_object *last = shell_last_focus(find_top_shell(screen));
  bool given = last && last->parent == screen && take(last, 1);
  for (gui_object *c = s->first_child; !given && c; c = c->next_sibling) given = take(c, 1);
  if (given) {
    screen->focus_refusal = -1;
    return -1;
  }
  if (!s->resizable) {
    screen->focus_refusal = 0;
    setfocus(screen, 1);
    return -1;
  }
  gui_object *current = get_current_screen();
  return current && current != screen ? focus_in_screen(current) : 0;
}

// The ancestor of the focus whose parent is a screen or a shell; null when the
// chain ends first.
static gui_object *focus_holder() {
  gui_object *a = getfocus();
  while (a && is_windowed(a) && a->parent && a->parent->type != GUI_SCREEN && a->parent->type != GUI_SHELL)
    a = up(a);
  return a && is_windowed(a) && a->parent ? a : nullptr;
}

int next_obj_in_screen() {
  gui_object *a = focus_holder();
  if (!a) return 0;
  for (gui_object *c = a->next_sibling; c; c = c->next_sibling)
    if (take(c, 4)) return -1;
  for (gui_object *c = screen_first_child(find_top_screen(getfocus())); c; c = c->next_sibling)
    if (take(c, 4)) return -1;
  for (gui_object *c = screen_first_child(a->parent); c; c = c->next_sibling)
    if (take(c, 4)) return -1;
  return 0;
}

int previous_obj_in_screen() {
  gui_object *a = focus_holder();
  if (!a) return 0;
  for (gui_object *c = a->prev_sibling; c; c = c->prev_sibling)
    if (take(c, 5)) return -1;
  gui_object *last = screen_first_child(find_top_screen(getfocus()));
  while (last && last->next_sibling) last = last->next_sibling;
  for (gui_object *c = last; c; c = c->prev_sibling)
    if (take(c, 5)) return -1;
  return 0;
}

// ---- children ----

void add_child_to_screen(gui_object *screen, gui_object *child, int position) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s && child && (is_windowed(child) || child->type == GUI_DOT));
  // A dot has no sibling words: it belongs to its screen through its own record.
  if (!is_windowed(child)) {
    reinterpret_cast<gui_dot *>(child)->screen = screen;
    return;
  }
  child->next_sibling = child->prev_sibling = nullptr;
  if (!s->first_child) {
    s->first_child = child;
    return;
  }
  gui_object *at = s->first_child;
  if (position == -1) {
    while (at->next_sibling) at = at->next_sibling;
    at->next_sibling = child;
    child->prev_sibling = at;
    return;
  }
  for (int n = 1; n < position && at->next_sibling; ++n) at = at->next_sibling;
  child->next_sibling = at;
  child->prev_sibling = at->prev_sibling;
  if (at->prev_sibling)
    at->prev_sibling->next_sibling = child;
  else
    s->first_child = child;
  at->prev_sibling = child;
}

int get_child_order_in_screen(gui_object *screen, gui_object *child) {
  if (!child) return -1;
  int n = 1;
  for (gui_object *c = screen_first_child(screen); c; c = c->next_sibling, ++n)
    if (c == child) return n;
  return -1;
}

int zones_are_valid(gui_object *screen) {
  for (gui_object *c = screen_first_child(screen); c; c = c->next_sibling) {
    if (c->type != GUI_ZONE || !zone_is_editable(c) || !(c->flags & OBJ_SHOWN)) continue;
    if (!zone_is_valid(c)) {
      setfocus(c, 1);
      return 0;
    }
  }
  return -1;
}

// ---- the path list ----

static char *dup_or_null(const char *s) { return s ? strdup(s) : nullptr; }

static void replace(char *&field, const char *value) {
  char *copy = dup_or_null(value);
  std::free(field);
  field = copy;
}

// "pathlist" with the name of an existing panel in "PATHIP"; null when the path is
// to be left alone.
static plist *usable_path(const char **panel) {
  plist *list = get_list_struct("pathlist", 1);
  if (!list) return nullptr;
  char **ip = xlgetprop(list, "PATHIP");
  if (!ip || !*ip || !name_to_object(*ip, 0)) return nullptr;
  if (panel) *panel = *ip;
  return list;
}

static void level_text(char *buf, int level) { std::snprintf(buf, 16, "%.2d", level); }

static plist_elem *elem_of_level(plist *list, int level) {
  char buf[16];
  level_text(buf, level);
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    char **v = xgetprop(e, "NAME");
    if (v && *v && std::strcmp(*v, buf) == 0) return e;
  }
  return nullptr;
}

// Only the element of the top of the stack carries DONT_DISPLAY.
static void move_dont_display(plist *list, plist_elem *to, int level) {
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
    if (xgetprop(e, "DONT_DISPLAY")) {
      xremprop(e, "DONT_DISPLAY");
      break;
    }
  if (!to) return;
  char buf[16];
  level_text(buf, level);
  xmodaddprop(to, "DONT_DISPLAY", buf);
}

static void update_panel(const char *panel, plist *list) {
  if (pfn_ip_update_list) pfn_ip_update_list(panel, list);
}

static void add_path_element(gui_object *screen) {
  const char *panel = nullptr;
  plist *list = usable_path(&panel);
  if (!list) return;
  gui_screen *s = as_screen(screen);
  plist_elem *e = xpielem(xlastelm(list), list);
  if (!e) return;
  if (s->path_icon && *s->path_icon) {
    xmodaddprop(e, "GUI_ICON_BACK", s->path_icon);
    xmodaddprop(e, "GUI_ICON_SELECT", s->path_icon);
  }
  const char *title = s->title ? s->title->text : nullptr;
  if (s->info && *s->info)
    xmodaddprop(e, "TIP", s->info);
  else if (title)
    xmodaddprop(e, "TIP", title);
  xmodaddprop(e, "GUI_SCREEN_NAME", screen->name);
  char buf[16];
  level_text(buf, screennumber - 1);
  xmodaddprop(e, "NAME", buf);
  move_dont_display(list, e, screennumber - 1);
  update_panel(panel, list);
}

static void remove_path_element() {
  const char *panel = nullptr;
  plist *list = usable_path(&panel);
  if (!list) return;
  if (plist_elem *e = elem_of_level(list, screennumber)) xrmvelem(e, list);
  move_dont_display(list, elem_of_level(list, screennumber - 1), screennumber - 1);
  update_panel(panel, list);
}

// The path element of a level that leaves the stack goes, and those above it come
// down one level with their screens; the top keeps DONT_DISPLAY.
static void remove_path_level(int level) {
  const char *panel = nullptr;
  plist *list = usable_path(&panel);
  if (!list) return;
  if (plist_elem *e = elem_of_level(list, level)) xrmvelem(e, list);
  for (int above = level + 1; above <= screennumber; ++above)
    if (plist_elem *e = elem_of_level(list, above)) {
      char buf[16];
      level_text(buf, above - 1);
      xmodaddprop(e, "NAME", buf);
      if (xgetprop(e, "DONT_DISPLAY")) xmodaddprop(e, "DONT_DISPLAY", buf);
    }
  update_panel(panel, list);
}

void cancel_abort_procedure() {
  plist *list = get_list_struct("pathlist", 0);
  if (list && xlgetprop(list, "ABORTING")) xlmodprop(list, "CANCEL", "1");
}

void unwind_path(int level) {
  plist *list = usable_path(nullptr);
  if (!list) return;
  char **key = xlgetprop(list, "MAINPROP");
  if (!key || !*key) return;
  const std::string prop = *key;
  xlmodprop(list, "ABORTING", "1");
  std::string last_name;
  int last_level = -1;
  for (;;) {
    plist_elem *e = xelastelm(list, nullptr, prop.c_str());
    if (!e) break;
    char **name = xgetprop(e, "GUI_SCREEN_NAME");
    if (!name || !*name) break;  // nothing to close there: the unwinding would not move
    char **value = xgetprop(e, prop.c_str());
    const int elem_level = value && *value ? std::atoi(*value) : 0;
    if (elem_level <= level) break;
    // The same element after its screen was asked to close: it stayed open.
    if (elem_level == last_level && last_name == *name) break;
    last_name = *name;
    last_level = elem_level;
    send_msg(GM_ABORT, nullptr, name_to_object(last_name.c_str(), 0), 1, 0);
    if (xlgetprop(list, "CANCEL")) {
      xlrmvprop(list, "CANCEL");
      break;
    }
  }
  xlrmvprop(list, "ABORTING");
}

// ---- declaration and creation ----

gui_object *declare_screen(const char *name, const char *parent, int x, int y, int width, int height, int attr,
                           int open_flags) {
  GUI_ASSERT(name, nullptr);
  gui_object *obj = alloc_xobject(GUI_SCREEN, name, sizeof(gui_screen));
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate screen.");
    return nullptr;
  }
  gui_screen *s = as_screen(obj);
  set_defuserproc(obj);
  obj->x = x;
  obj->y = y;
  obj->width = width;
  obj->height = height;
  s->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("SCREEN", "MAIN") : attr);
  s->shadow = static_cast<int16_t>(get_shad_num(s->attribute, "IN"));
  s->border = static_cast<int16_t>(s->resizable ? 0 : get_shad_attr(obj, s->shadow, 1));
  for (int32_t &f : s->factors) f = 1;
  if (!parent) return obj;
  gui_object *p = name_to_object(parent, 1);
  if (!p || !create_screen(obj, p, open_flags)) {
    GUI_BAD_END(MODULE, "Can't create screen.");
    return nullptr;
  }
  send_msg(GM_CREATE, obj, obj, 0, 0);
  if (s->first_open_menu && open_menu(s->first_open_menu, name, "", -1, -1) == 0) {
    GUI_BAD_END(MODULE, "Can't open the first menu.");
    return nullptr;
  }
  return obj;
}

void set_button_screen_info(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s);
  if ((!s->icon_name || !*s->icon_name) && Gitem_icon_name) replace(s->icon_name, Gitem_icon_name);
  if ((!s->info || !*s->info) && Gitem_tip_str) replace(s->info, Gitem_tip_str);
}

// A SCREEN block names its background's files in bare records (no cache key, no
// picture) that stand only until the screen is created and the real images are found.
static bool is_file_record(const gui_image *image) { return image && !image->name; }

static void drop_file_record(gui_image *record) {
  if (!record) return;
  std::free(record->file);
  std::free(record);
}

int create_screen(gui_object *screen, gui_object *parent, int open_flags) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  GUI_ASSERT(parent && is_windowed(parent) && parent->display, 0);
  set_button_screen_info(screen);
  gui_object *holder = parent;
  int x = screen->x, y = screen->y;
  s->shadow = static_cast<int16_t>(get_shad_num(s->attribute, "IN"));
  if (!s->resizable) s->border = static_cast<int16_t>(get_shad_attr(screen, s->shadow, 1));
  const int t = s->border;
  if (parent == global_rootid) {
    int sx = x, sy = y;
    find_best_win_pos(open_flags, screen->width + 2 * t, screen->height + 2 * t, &sx, &sy, screen->name);
    std::string shell_name = std::string(screen->name) + "_shell";
    gui_object *shell = create_shell(shell_name.c_str(), parent, nullptr, i_get_screen_title(screen),
                                     Gicon_title, Gapplic_name, screen, sx, sy, screen->width + 2 * t,
                                     screen->height + 2 * t, -1, -1);
    if (!shell) return 0;
    holder = as_shell(shell)->clip;
    x = y = 0;
  } else if (gui_shell *sh = parent->type == GUI_SHELL ? as_shell(parent) : nullptr) {
    holder = sh->clip ? sh->clip : parent;
  }
  if (!create_window(screen, holder, x, y, screen->width + 2 * t, screen->height + 2 * t, s->attribute,
                     SCREEN_EVENTS, nullptr))
    return 0;
  if (screen->orig_width < s->min_width) screen->orig_width = s->min_width;
  if (screen->orig_height < s->min_height) screen->orig_height = s->min_height;
  if (parent->type == GUI_SCREEN) add_child_to_screen(parent, screen, -1);
  screen->flags |= OBJ_NOT_OPENED;
  screen->class_proc = screen_proc;
  io_object(screen);
  screen->focus_refusal = -1;
  // The reader's record only names the file; else the attribute's image.
  gui_image *read_back = is_file_record(s->back_image) ? s->back_image : nullptr;
  gui_image *named = s->back_image ? s->back_image : get_image(screen, s->attribute);
  screen_background_image(screen, named ? named->file : nullptr);
  if (s->nine_part[0]) {
    for (gui_image *&piece : s->nine_part) {
      if (!piece) continue;
      gui_image *read_piece = is_file_record(piece) ? piece : nullptr;
      piece = find_image(screen, piece->file, -1, -1);
      drop_file_record(read_piece);
    }
    screen_resize(screen, screen->width, screen->height, 0, 0, 0);
  }
  // Kept while it still stands for a background that was not found.
  if (read_back != s->back_image) drop_file_record(read_back);
  if (!setup_backsc(screen) || !create_specobj_in_screen(screen)) return 0;
  if (!held_by_shell(screen) && s->back_image && s->back_image->mask) set_shape_mask(screen, s->back_image->mask);
  return -1;
}

int create_object(gui_object *child, gui_object *screen) {
  GUI_ASSERT(child && screen && is_windowed(screen) && screen->display, 0);
  int r = 0;
  switch (child->type) {
    case GUI_BUTTON:
      calc_button_geom(child, screen);
      r = create_button(child, screen);
      break;
    case GUI_LABEL:
      calc_label_geom(child, screen);
      r = create_label(child, screen);
      break;
    case GUI_ZONE:
      calc_zone_geom(child, screen);
      r = create_zone(child, screen);
      break;
    default:
      GUI_BAD_END(MODULE, "Can't create this kind of object.");
      return 0;
  }
  if (r)
    OKU_LOG(40, MODULE, 0, "Object %s created (%d,%d %d,%d)\n", child->name, child->x, child->y, child->width,
            child->height);
  return r;
}

// ---- opening ----

static int open_failed(gui_object *screen) {
  xspacef("OPEN_SCREEN", "Can't open screen `%s'", screen->name);
  return 0;
}

static void copy_local_menu(gui_object *to, gui_object *from) {
  gui_screen *t = as_screen(to), *f = as_screen(from);
  if (!t || !f || t == f) return;
  replace(t->local_menu_list, f->local_menu_list);
  replace(t->local_menu_pane, f->local_menu_pane);
}

int open_screen(const char *name, const char *parent, int open_flags) {
  GUI_ASSERT(name, 0);
  if (!gui_validate_screen(name, -1)) return 0;
  gui_object *screen = name_to_object(name, 1);
  if (!screen || screen->type != GUI_SCREEN) return 0;
  OKU_LOG(40, MODULE, 0, "Entering(%s, %s)", name, parent ? parent : "<No parent>");
  gui_object *p = nullptr;
  if (parent && !(p = name_to_object(parent, 1))) return 0;
  return i_open_screen(screen, p, open_flags);
}

// The object that had the focus when the first screen was opened inside the main
// screen (a menu of another window, most often): when the main screen is left alone
// again, the focus goes back there, and that window comes back over the main screen,
// which the screens inside it had raised. Its name checks that it still exists.
static struct {
  gui_object *object = nullptr;
  std::string name;
} opener;

static void remember_opener() {
  gui_object *f = getfocus();
  opener.object = f && f->name && find_top_shell(f) != find_top_shell(screenlist[1]) ? f : nullptr;
  opener.name = opener.object ? opener.object->name : "";
}

// Gives the focus back to the object of that name (when given, only if it is still
// that object) if it is shown and takes it. Its window comes up even when the object
// still has the focus: another window may have been raised over it meanwhile.
static void focus_back(const std::string &name, const gui_object *was = nullptr) {
  gui_object *o = name.empty() ? nullptr : name_to_object(name.c_str(), 0);
  if (!o || (was && o != was) || !is_windowed(o) || !(o->flags & OBJ_SHOWN) || !can_accept_focus(o)) return;
  raise_focus_window(o);
  if (o != getfocus()) setfocus(o, 1);
}

// The main screen's window once no screen is in sight inside it: it goes back under
// the other windows, over which its screens brought it (the window that opened the
// first of them may have gone meanwhile and could not come back over it).
static void main_window_back_under() {
  gui_object *shell = screennumber >= 1 ? find_top_shell(screenlist[1]) : nullptr;
  if (shell && shell->display && shell->window && !is_in_modal_mode()) XLowerWindow(shell->display, shell->window);
}

// The main screen left alone again: the focus goes back to the opener.
static void back_to_opener() {
  gui_object *o = opener.object;
  opener.object = nullptr;
  if (o) focus_back(opener.name, o);
}

// Whether the screen, at its declared place, lies whole inside the other one.
static bool fits_inside(gui_object *screen, gui_object *inside) {
  const int border = 2 * as_screen(screen)->border;
  return screen->x >= 0 && screen->y >= 0 && screen->x + screen->width + border <= inside->width &&
         screen->y + screen->height + border <= inside->height;
}

int i_open_screen(gui_object *screen, gui_object *parent, int open_flags) {
  GUI_ASSERT(as_screen(screen), 0);
  if (screen->display && (screen->flags & OBJ_SHOWN)) return -1;
  gui_object *effective = parent;
  bool pushed = false;
  if (!parent) {
    if (screennumber >= SCREEN_STACK_SIZE - 1) return open_failed(screen);
    if (screennumber > 1) {
      // Only the screens inside the main screen take turns there: one in a window
      // of its own stays in sight (hidden, its window would stand empty).
      if (!held_by_shell(screenlist[screennumber])) i_hide_screen(screenlist[screennumber]);
      effective = screenlist[1];
    } else {
      effective = parent_screen(getfocus());
    }
    screenlist[++screennumber] = screen;
    pushed = true;
    if (screennumber == 2) remember_opener();
    if (screennumber > 1) copy_local_menu(screenlist[1], screen);
  }
  if (screennumber == 0) {
    screennumber = 1;
    screenlist[1] = screen;
    pushed = true;
  }
  // A screen opened in a given parent screen stays off the stack and the path.
  if (pushed && effective != global_rootid) add_path_element(screen);
  // A screen that the window it would open in cannot hold is made a window of its
  // own, where it shows whole; it keeps its place on the stack.
  if (!parent && !screen->display && global_rootid && effective && effective != global_rootid &&
      effective->type == GUI_SCREEN && !fits_inside(screen, effective))
    effective = global_rootid;
  return i_open_screen2(screen, effective, open_flags);
}

static void run_modal_loop(gui_object *screen) {
  while (!modal_screen_closed) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(screen, &now);
    if (modal_screen_closed) break;
    wait_for_msg(screen, &now);
  }
}

// Screens whose opening got as far as their pause: one opened during another's pause
// shows in the count.
static unsigned long screens_opened = 0;

int i_open_screen2(gui_object *screen, gui_object *parent, int open_flags) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  if (!screen->display) {
    GUI_ASSERT(parent, open_failed(screen));
    if (!create_screen(screen, parent, open_flags)) return open_failed(screen);
  }
  const bool first = screen->flags & OBJ_NOT_OPENED;
  for (gui_object *c = s->first_child; c; c = c->next_sibling) {
    if (c->type == GUI_FRAME) {
      if (first) i_show(c);
      continue;
    }
    if (c->type == GUI_MENU_WINDOW) continue;
    if (!c->display && !create_object(c, screen)) return open_failed(screen);
    if (first) i_show(c);
  }
  i_show2(screen);
  gui_object *shell = find_top_shell(screen);
  if (held_by_shell(screen)) shell_show2(screen->parent->parent);
  if (shell) check_shell_scroll(shell);
  if (first) {
    send_msg(GM_CREATE, screen, screen, 0, 0);
    if (s->first_open_menu && open_menu(s->first_open_menu, screen->name, "", -1, -1) == 0)
      return open_failed(screen);
    screen->flags &= ~OBJ_NOT_OPENED;
  } else {
    show_guest_bar(screen);
  }
  const bool modal = open_flags & OPEN_MODAL;
  gui_object *remembered = nullptr;
  if (modal) {
    if (shell && is_modal_id(shell)) {
      xspacef("MODAL_ERR", "Screen '%s'\nis already in modal mode", screen->name);
      return -1;
    }
    if (modal_screen_index >= MODAL_SCREEN_MAX) {
      xspacef("MODAL_ERR", "No more storage for modal screen.\nPerhaps some trouble will occure");
      return open_failed(screen);
    }
    modal_screen[modal_screen_index++] = screen;
    remembered = getfocus();
    if (!is_child(screen, remembered)) focus_in_screen(screen);
    set_modal(shell ? shell : screen);
    modal_screen_closed = 0;
  }
  send_msg(GM_INIT, screen, screen, 0, 0);
  if (screen->flags & OBJ_DONT_SHOW) {
    screen->flags &= ~OBJ_DONT_SHOW;
  } else {
    i_show(screen);
    if (held_by_shell(screen)) shell_show(screen->parent->parent);
  }
  if (msg_debug) std::fputs(">>>>>>>>>> AFTER GM_INIT >>>>>>>>>>\n", stderr);
  if (!gui_sync && screen->display) XSync(screen->display, False);
  // The pause takes the operator's input: a screen opened from this one meanwhile
  // keeps the focus (and stays on top) whatever this one's own start takes.
  const unsigned long this_pause = ++screens_opened;
  dosleep(100, 0);
  if (msg_debug) std::fputs("<<<<<<<<<< AFTER dispatch_all_gui_msg <<<<<<<<<<\n", stderr);
  const gui_object *focused = getfocus();
  const std::string overtaken_by = screens_opened != this_pause && focused && focused->name ? focused->name : "";
  send_msg(GM_AFTER_INIT, screen, screen, 0, 0);
  focus_back(overtaken_by);
  if (modal) {
    run_modal_loop(screen);
    modal_screen_closed = 0;
    unset_modal();
    if (remembered) {
      i_sensitive(remembered);
      // The focus goes back where the screen found it, unless the operator has put
      // it on another object meanwhile (a click read behind the answer that closed
      // the screen): the keys typed after that click belong there.
      gui_object *now = getfocus();
      if (!now || is_parent(screen, now) || is_parent(now, screen)) setfocus(remembered, 1);
    }
  }
  return -1;
}

// ---- closing ----

void i_hide_screen(gui_object *screen) {
  GUI_ASSERT(as_screen(screen));
  hide_guest_bar(screen);
  if (held_by_shell(screen)) shell_hide(screen->parent->parent);
  i_hide(screen);
}

void hide_screen(const char *name) {
  if (gui_object *s = name ? name_to_object(name, 1) : nullptr; as_screen(s)) i_hide_screen(s);
}

void show_screen(const char *name) {
  gui_object *s = name ? name_to_object(name, 1) : nullptr;
  if (!as_screen(s)) return;
  if (held_by_shell(s)) shell_show(s->parent->parent);
  i_show(s);
  show_guest_bar(s);
}

int i_close_screen(gui_object *screen) {
  if (!as_screen(screen)) return 0;
  send_msg(GM_CLOSE, screen, screen, 0, 0);
  i_hide_screen(screen);
  if (gui_object *f = getfocus(); f && is_parent(screen, f) && screen->parent) setfocus(screen->parent, 1);
  // The parent of a screen in a shell of its own is a clip window, which takes no
  // focus: the focus would stay in an object of the closed screen, and the next
  // key (a Return) would validate it again. No object keeps it; the next key goes
  // to the object under the pointer.
  if (gui_object *f = getfocus(); f && is_parent(screen, f)) setfocus(nullptr, 1);
  if (modal_screen_index > 0 && modal_screen[modal_screen_index - 1] == screen) {
    modal_screen[--modal_screen_index] = nullptr;
    modal_screen_closed = -1;
  }
  if (screennumber == 0) return -1;
  if (screenlist[screennumber] != screen) {
    // A screen below the top that closes (one that opened the screen above it, then
    // closed) leaves the stack: it would otherwise come back when the screens above
    // it close.
    for (int slot = 2; slot < screennumber; ++slot)
      if (screenlist[slot] == screen) {
        remove_path_level(slot - 1);
        std::copy(screenlist + slot + 1, screenlist + screennumber + 1, screenlist + slot);
        screenlist[screennumber--] = nullptr;
        break;
      }
    return -1;
  }
  screenlist[screennumber--] = nullptr;
  if (!main_screen_shows_a_screen()) main_window_back_under();
  if (screennumber > 1) {
    i_show(screenlist[screennumber]);
    show_guest_bar(screenlist[screennumber]);
    focus_in_screen(screenlist[screennumber]);
    copy_local_menu(screenlist[1], screenlist[screennumber]);
  } else if (screennumber == 1) {
    back_to_opener();
  }
  remove_path_element();
  return -1;
}

void close_screen(const char *name) {
  if (gui_object *s = name ? name_to_object(name, 1) : nullptr; as_screen(s)) i_close_screen(s);
}

// ---- broadcast and walk ----

void i_scbroadcast(int msg, gui_object *src, int wparam, intptr_t lparam, int created_only) {
  for (gui_object *o = object_stack; o; o = o->next)
    if (o->type == GUI_SCREEN && (!created_only || o->display)) post_msg(msg, src, o, wparam, lparam);
}

void scbroadcast(int msg, const char *src, int wparam, intptr_t lparam, int created_only) {
  gui_object *s = nullptr;
  if (src && !(s = name_to_object(src, 1))) return;
  i_scbroadcast(msg, s, wparam, lparam, created_only);
}

static int visit(gui_object *c, gtw_func fn, int created_only) {
  if (!c || (created_only && !c->display)) return -1;
  return i_gtw(c, fn, created_only);
}

int i_gtw(gui_object *obj, gtw_func fn, int created_only) {
  if (!obj) return -1;
  if (gui_shell *sh = obj->type == GUI_SHELL ? as_shell(obj) : nullptr) {
    for (gui_object *c : {sh->screen, sh->clip, sh->vscroll, sh->hscroll})
      if (!visit(c, fn, created_only)) return 0;
  } else if (obj->type == GUI_SCREEN) {
    for (gui_object *c = screen_first_child(obj); c; c = c->next_sibling)
      if (is_windowed(c) && !visit(c, fn, created_only)) return 0;
  }
  return fn(obj) ? -1 : 0;
}

int gtw(const char *name, gtw_func fn, int created_only) {
  gui_object *obj = name ? name_to_object(name, 1) : nullptr;
  return obj ? i_gtw(obj, fn, created_only) : 0;
}

// ---- menu functions and registration ----

// The screen's word: a menu's userfunc passes the action's own name first.
static const char *screen_word(const char *self, int count, char **params) {
  if (count <= 0 || !params || !params[0]) return nullptr;
  if (std::strcmp(params[0], self) == 0) return count > 1 ? params[1] : nullptr;
  return params[0];
}

// A screen asked for by a menu item while it is open already (behind other windows,
// most often) comes up with the keys; the opening would leave it where it lies.
static bool bring_up_if_open(const char *name) {
  gui_object *screen = name_to_object(name, 0);
  if (!as_screen(screen) || !screen->display || !(screen->flags & OBJ_SHOWN)) return false;
  if (gui_object *shell = find_top_shell(screen)) raise_focus_window(shell);
  focus_in_screen(screen);
  return true;
}

int myopen_screen(gui_object *, const char *, int count, char **params) {
  if (const char *screen = screen_word("open_screen", count, params); screen && !bring_up_if_open(screen))
    open_screen(screen, global_rootid ? global_rootid->name : nullptr, 1);
  return 0;
}

int myopen_screen_inside(gui_object *, const char *, int count, char **params) {
  if (const char *screen = screen_word("open_screen_inside", count, params); screen && !bring_up_if_open(screen))
    open_screen(screen, nullptr, 1);
  return 0;
}

int gui_validate_menu_screen(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  if (s->first_open_menu) validate_menu(s->first_open_menu);
  if (s->local_menu_pane) validate_menu(s->local_menu_pane);
  if (s->first_open_menu && open_menu(s->first_open_menu, screen->name, "", -1, -1) == 0) {
    OKU_LOG(10, MODULE, 0, "bad end: %s", "Can't open the first menu.");
    return 0;
  }
  return -1;
}

const char *get_gui_version() { return "2.1.2"; }

int init_screen() {
  if (!add_func("open_screen", myopen_screen) || !add_func("open_screen_inside", myopen_screen_inside)) return 0;
  if (!xaddmc("AUTO_IMAGE_STYLE", "M", prf_auto_image_style) ||
      !xaddmc("AUTO_COLOR_NAME", "M", prf_auto_color_name))
    return 0;
  return -1;
}
