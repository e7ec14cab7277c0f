/*
 * Runs the part of the menus that bars and boxes share: lookups, opening and closing, keyboard
 * search, event routing, a window pool and drawing helpers. A menu window shows one pane, whose
 * nodes point to items, and a submenu hangs on its parent window's child link, so an open menu is
 * a chain walked from the top window down. Choosing a node either opens its submenu or sends an
 * activation message; run_menu_item then closes windows and calls the item's function. Closed
 * windows go back to the pool and are reused for the same owner. init_menus has to register the
 * built-in functions before validate_menu can recognise them by address.
 */
#include "guikit/gmenu.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gshadow.h"
#include "guikit/g_geom.h"
#include "guikit/gask_val.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/gmenu_bar.h"
#include "guikit/gmenu_vbox.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/gsleep.h"
#include "guikit/console_hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

extern char **environ;

static constexpr int MODULE = 849;

int is_in_motion = 0;
// Number in the last generated window name. It grows only when take_menu_id finds no pooled window
// to reuse, and falls back to 0 when the pool is cleared.
int menu_count = 0;

namespace {
// The pool of given-back windows, newest first.
std::vector<gui_object *> free_menu_queue;
gui_object *popup_parent = nullptr;
}  // namespace

// This and the two casts below give null for a null object or another kind, so a caller can wrap a
// name lookup directly and test the result once.
gui_item *as_item(gui_object *obj) {
  return obj && obj->type == GUI_ITEM ? reinterpret_cast<gui_item *>(obj) : nullptr;
}
gui_menu_pane *as_menu_pane(gui_object *obj) {
  return obj && obj->type == GUI_MENU_PANE ? reinterpret_cast<gui_menu_pane *>(obj) : nullptr;
}
gui_menu_window *as_menu_window(gui_object *obj) {
  return obj && obj->type == GUI_MENU_WINDOW ? reinterpret_cast<gui_menu_window *>(obj) : nullptr;
}

// ---- items ---------------------------------------------------------------------------

int is_menu_item_activate(gui_object *item) {
  gui_item *it = as_item(item);
  GUI_ASSERT(it, 0);
  return it->flags & ITEM_INACTIVE ? 0 : -1;
}

int inactivate_menu_item(gui_object *item) {
  gui_item *it = as_item(item);
  GUI_ASSERT(it, 0);
  it->flags |= ITEM_INACTIVE;
  return -1;
}

int activate_menu_item(gui_object *item) {
  gui_item *it = as_item(item);
  GUI_ASSERT(it, 0);
  it->flags &= ~ITEM_INACTIVE;
  return -1;
}

using item_function = int (*)(gui_object *, const char *, int, char **);

// Slot 0 of params is not an argument: the words start at params[1] and param_count leaves slot 0
// out. With params[1] "open_screen" and params[2] a screen name, the count is 2 and the function
// sees "open_screen" as words[0]. An item without function is silently passed over.
void call_item_function(gui_item *item, gui_object *obj) {
  if (!item || !item->function) return;
  char **words = item->params ? item->params + 1 : nullptr;
  reinterpret_cast<item_function>(item->function)(obj, item->name, item->param_count, words);
}

// Runs an item by name without any menu window. The result says only that a function was called:
// what the function itself returned is dropped. A null obj is allowed and just means that no wait
// pointer is shown.
int execute_item(gui_object *obj, const char *item_name) {
  if (!item_name) return 0;
  gui_item *item = as_item(name_to_object(item_name, 1));
  if (!item || !item->function) return 0;
  gui_object *shell = obj ? find_top_shell(obj) : nullptr;
  if (shell) set_pointer(shell, WAIT_POINTER);
  dosleep(50, 0);
  export_item_info(item->tip, item->label, item->icon_name);
  call_item_function(item, obj);
  if (shell) unset_pointer(shell, WAIT_POINTER);
  return -1;
}

int get_menu_item_params(int, const char *item_name, char *info, char *icon) {
  gui_item *item = as_item(name_to_object(item_name, 0));
  if (!item) return 0;
  // An empty tip counts as none: tip "" with label "Open" gives "Open", and an item with neither
  // gives an empty string.
  const char *text = item->tip && *item->tip ? item->tip : item->label ? item->label : "";
  if (info) std::strcpy(info, text);
  if (icon) std::strcpy(icon, item->icon_name ? item->icon_name : "");
  return -1;
}

// ---- the password prompt of an item without function ---------------------------------

void ask_password_for_item() {
  char password[1024] = "";
  ask_password(0, "Password screen", "Please enter password", nullptr, 0, password, sizeof password, "ENTER_PASSWD");
  std::memset(password, 0, sizeof password);
}

// ---- built-in item functions ---------------------------------------------------------

static int focus_and_post(gui_object *obj, int msg) {
  GUI_ASSERT(obj, 0);
  // The focus is moved before getfocus() is read below, so the message names the holder of the
  // focus after the move, not the one before it.
  setfocus(obj, 1);
  post_msg(msg, getfocus(), obj, 0, 0);
  return 0;
}

int doabort(gui_object *obj, const char *, int, char **) { return focus_and_post(obj, GM_ABORT); }
int dohelp(gui_object *obj, const char *, int, char **) { return focus_and_post(obj, GM_HELP); }
int dook(gui_object *obj, const char *, int, char **) { return focus_and_post(obj, GM_VALIDATE); }
int dorefresh(gui_object *obj, const char *, int, char **) { return focus_and_post(obj, GM_REFRESH); }
int retour(gui_object *, const char *, int, char **) { return 0; }

// Item function of submenu items, with words[0] naming the pane. It takes the window, the owner
// and a position, unlike the other built-ins, so menu_call_submenu casts back to this signature.
// It gives 0 on every path, which is why that caller looks at the window's child to learn whether
// a box opened.
int submenu(gui_object *window, gui_object *owner, int x, int y, int count, char **words) {
  GUI_ASSERT(window && owner, 0);
  if (count == 0 || !words || !words[0]) return 0;
  gui_object *pane = name_to_object(words[0], 0);
  if (!as_menu_pane(pane)) {
    OKU_LOG(10, MODULE, 0, "Menu %s is unknown", words[0]);
    return 0;
  }
  open_menu_vbox(pane, window, nullptr, owner, x, y);
  return 0;
}

// Joins the words with blanks and hands them to the shell as one string: "ls" and "-l" become "ls
// -l ", so shell characters in the words keep their meaning. The parent does not wait, so the
// interface goes on and the command's exit status is not seen here.
int systemfunc(gui_object *, const char *item, int count, char **words) {
  if (count == 0 || !words) {
    xspacef("MENU_ARG", "Aucun argument defini pour l'item `%s'", item ? item : "");
    return 0;
  }
  // Built at its full length: a long parameter list is never cut.
  std::string command;
  for (int i = 0; i < count && words[i]; ++i) {
    command += words[i];
    command += ' ';
  }
  // The command and the environment are settled before the fork, which leaves the child little
  // more to do than execve.
  char **env = myenviron ? myenviron : environ;
  const pid_t pid = fork();
  if (pid == 0) {
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    execve("/bin/sh", const_cast<char **>(argv), env);
    // Reached only when execve fails. _exit skips the exit handlers and the stdio flush, which
    // would otherwise run a second time on the child's copy of the parent's state.
    _exit(127);
  }
  if (pid < 0) OKU_LOG(10, MODULE, 0, "Bad end: %s", "Fork error");
  return 0;
}

// The first word names a registered function, which gets the same list unshifted, so its own name
// is still words[0]. A name that is not registered leads to the password prompt and 0.
int userfunc(gui_object *obj, const char *item, int count, char **words) {
  if (count == 0 || !words || !words[0]) {
    xspacef("MENU_FUNC", "No defined function for item `%s'", item ? item : "");
    return 0;
  }
  xfunc f = get_func_ptr(words[0], 0);
  if (!f) {
    ask_password_for_item();
    return 0;
  }
  return reinterpret_cast<item_function>(f)(obj, item, count, words);
}

// ---- opening and closing -------------------------------------------------------------

int open_menu(const char *menu, const char *object, const char *target, int x, int y) {
  gui_object *pane = menu ? name_to_object(menu, 1) : nullptr;
  // An unknown pane gives 0 when warnings about missing objects are on and -1 when they are off;
  // an unknown object below gives 0 either way.
  if (!pane) return gui_warn_ifnotexist ? 0 : -1;
  gui_object *obj = object ? name_to_object(object, 1) : nullptr;
  if (!obj) return 0;
  gui_object *tgt = target && *target ? name_to_object(target, 0) : nullptr;
  // A target that is missing, empty or unknown falls back to the object the menu is opened on.
  if (!tgt) tgt = obj;
  // One coordinate of 0 or more is enough to have both converted; when both are negative they are
  // passed on as they came.
  if (x >= 0 || y >= 0) calc_geom(x, y + 1, nullptr, &x, &y);
  return i_open_menu(pane, obj, tgt, x, y);
}

// Opens a first-level menu, so obj is passed both as the parent window and as the owner. submenu,
// by contrast, passes the menu window as parent and carries the original owner along. The result
// is -1 for either pane type, whatever the opening function did.
int i_open_menu(gui_object *pane, gui_object *obj, gui_object *target, int x, int y) {
  GUI_ASSERT(pane && obj && is_windowed(obj) && obj->display, 0);
  gui_menu_pane *p = as_menu_pane(pane);
  if (!p) return 0;
  if (p->pane_type == PANE_BAR)
    open_menu_bar(pane, obj, target, obj, x, y);
  else
    open_menu_vbox(pane, obj, target, obj, x, y);
  return -1;
}

// Finds the window that already shows a pane of this name for the same owner and parent. Pooled
// windows may still be on the object stack, but give_back_menu_id has cleared their pane, so they
// do not match.
gui_object *already_open(gui_object *pane, gui_object *parent, gui_object *owner) {
  if (!pane) return nullptr;
  for (gui_object *o = object_stack; o; o = o->next) {
    gui_menu_window *w = as_menu_window(o);
    if (!w || !w->pane || w->owner != owner || o->parent != parent) continue;
    if (std::strcmp(w->pane->name, pane->name) == 0) return o;
  }
  return nullptr;
}

static void redraw_current_raised(gui_object *window) {
  gui_menu_window *w = as_menu_window(window);
  if (!w || !w->pane) return;
  if (w->pane->current) {
    if (w->win_type == MENU_WIN_BAR)
      itemstate_in_bar(window, w->pane->current, ITEM_RAISED);
    else if (w->win_type == MENU_WIN_VBOX)
      itemstate_in_vbox(window, w->pane->current, ITEM_RAISED);
  }
  // Set even when the pane has no current item or the window is neither bar nor box; only the
  // drawing above depends on those.
  w->pane->saved_state = ITEM_RAISED;
}

// Closes the window and everything below it, deepest first: with A opening B opening C, C is
// hidden and pooled, then B, then A. The assertion on the child stops a window linked to itself
// from recursing for ever. The timer goes before the window is pooled, so none is left running on
// a window waiting for reuse.
void doclose_child_menu(gui_object *window) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w);
  GUI_ASSERT(w->child != window);
  if (w->child) {
    doclose_child_menu(w->child);
    w->child = nullptr;
  }
  remove_timer(window, MENU_SUBMENU_TIMER);
  i_hide(window);
  give_back_menu_id(window);
}

// The window itself stays open; the whole chain below it is closed, its current item is drawn
// raised again and the mode returns to normal.
void close_child_menu(gui_object *window, int focus) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w);
  if (focus) setfocus(window, 1);
  if (w->child) doclose_child_menu(w->child);
  w->child = nullptr;
  redraw_current_raised(window);
  w->mode = MENU_MODE_NORMAL;
}

// Closes only the deepest box and gives 1, or 0 when nothing is open below. With a bar opening A
// opening B, the loop stops at A, B is pooled, and A gets the focus and has its item redrawn.
int close_last_menu(gui_object *window, int focus) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w, 0);
  if (!w->child) return 0;
  while (as_menu_window(w->child) && as_menu_window(w->child)->child) {
    window = w->child;
    w = as_menu_window(window);
  }
  if (focus) setfocus(window, 1);
  gui_object *child = w->child;
  remove_timer(child, MENU_SUBMENU_TIMER);
  i_hide(child);
  give_back_menu_id(child);
  w->child = nullptr;
  redraw_current_raised(window);
  return 1;
}

// Must run before give_back_menu_id, which clears both the target and the pane read here. The
// message carries the pointer to the name itself, not a copy.
void report_menu_done(gui_object *window) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w);
  gui_object *to = w->target ? w->target : window->parent;
  const char *name = w->pane ? w->pane->name : window->name;
  send_msg(GM_MENU_DONE, window, to, 0, reinterpret_cast<intptr_t>(name));
}

void set_popup_parent(gui_object *obj) { popup_parent = obj; }
gui_object *get_popup_parent() { return popup_parent; }

// ---- navigation ----------------------------------------------------------------------

static bool active(const gui_item_node *n) { return n->item && !(n->item->flags & ITEM_INACTIVE); }

// Searches behind the node first, then wraps to the head and goes on up to and including the node.
// In A, B (inactive), C, the item after A is C and the one after C is A. A lone active item finds
// itself; null means that no item is active. previous_item mirrors this from the tail.
gui_item_node *next_item(gui_item_node *node) {
  if (!node) return nullptr;
  for (gui_item_node *n = node->next; n; n = n->next)
    if (active(n)) return n;
  gui_item_node *head = node;
  while (head->prev) head = head->prev;
  for (gui_item_node *n = head; n; n = n->next) {
    if (active(n)) return n;
    if (n == node) break;
  }
  return nullptr;
}

gui_item_node *previous_item(gui_item_node *node) {
  if (!node) return nullptr;
  for (gui_item_node *n = node->prev; n; n = n->prev)
    if (active(n)) return n;
  gui_item_node *tail = node;
  while (tail->next) tail = tail->next;
  for (gui_item_node *n = tail; n; n = n->prev) {
    if (active(n)) return n;
    if (n == node) break;
  }
  return nullptr;
}

// Codes above 255 take the wide-character path. The mask keeps the argument of tolower within 0 to
// 255, also for a negative code.
static int lower(int c) {
  if (c > 255) return static_cast<int>(std::towlower(static_cast<wint_t>(c)));
  return std::tolower(c & 0xff);
}

gui_item_node *menu_get_item_by_letter(gui_object *window, int letter) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w && w->pane, nullptr);
  const int want = lower(letter);
  for (gui_item_node *n = w->pane->first; n; n = n->next) {
    if (!n->item || !n->item->mnemonic) continue;
    if (lower(static_cast<unsigned char>(n->item->mnemonic)) != want) continue;
    return active(n) ? n : nullptr;  // only the first match counts
  }
  return nullptr;
}

// True (-1) when both are the same object or one is an ancestor of the other through the parent
// links; two children of one parent give 0.
int is_in_menu_tree(gui_object *a, gui_object *b) {
  if (!a || !b) return 0;
  if (a == b) return -1;
  for (gui_object *o = a->parent; o; o = o->parent)
    if (o == b) return -1;
  for (gui_object *o = b->parent; o; o = o->parent)
    if (o == a) return -1;
  return 0;
}

void do_activate_item(gui_object *window, gui_item_node *node) {
  send_msg(GM_ACTIVATE_MENU, window, window, 0, reinterpret_cast<intptr_t>(node));
}

// Sends a pointer event to the box of the open chain that lies under the pointer. The event is
// changed in place and forwarded through the same lparam, so the caller's copy is altered as well
// when -1 is returned. 0 means not handled, with the event untouched.
int dispatch_to_real_menuobject(gui_object *window, int msg, gui_object *, gui_object *, unsigned short wparam,
                                intptr_t lparam) {
  if (msg != GM_XEVENT || !lparam) return 0;
  auto *xe = reinterpret_cast<gui_xevent *>(lparam);
  XEvent &ev = xe->event;
  gui_object *at = dest_id(&ev);
  if (!at) return 0;
  // Root coordinates: the boxes are children of the root, the bar lies in its shell.
  int px, py;
  if (ev.type == MotionNotify) {
    px = ev.xmotion.x_root;
    py = ev.xmotion.y_root;
  } else if (ev.type == ButtonPress || ev.type == ButtonRelease) {
    px = ev.xbutton.x_root;
    py = ev.xbutton.y_root;
  } else {
    return 0;
  }
  gui_object *found = nullptr;
  int fx = 0, fy = 0;
  // The loop does not stop at the first hit: where boxes overlap, the one deepest in the chain
  // wins. The edges are inclusive on all four sides.
  for (gui_object *o = window; o; o = as_menu_window(o) ? as_menu_window(o)->child : nullptr) {
    int ox = o->x, oy = o->y;
    Window child;
    if (o->display && o->window && global_rootid)
      XTranslateCoordinates(o->display, o->window, global_rootid->window, 0, 0, &ox, &oy, &child);
    if (px >= ox && px <= ox + o->width && py >= oy && py <= oy + o->height) {
      found = o;
      fx = ox;
      fy = oy;
    }
    if (!as_menu_window(o)) break;
  }
  if (!found) return 0;
  if (ev.type == MotionNotify) {
    // Copied first because xmotion and xbutton are members of the same union, so writing one
    // writes over the other. The motion is turned into a press of button 1, and the receiving box
    // treats moving onto an item like pressing it.
    XMotionEvent m = ev.xmotion;
    ev.xbutton.type = ButtonPress;
    ev.xbutton.root = m.root;
    ev.xbutton.subwindow = m.subwindow;
    ev.xbutton.time = m.time;
    ev.xbutton.x_root = m.x_root;
    ev.xbutton.y_root = m.y_root;
    ev.xbutton.state = m.state;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = m.same_screen;
  }
  ev.xbutton.window = found->window;
  // Root position minus the box's origin: a pointer at (130, 215) over a box at (100, 200) becomes
  // (30, 15).
  ev.xbutton.x = px - fx;
  ev.xbutton.y = py - fy;
  send_msg_uniq_dest(GM_XEVENT, window, found, wparam, lparam);
  return -1;
}

// ---- the pool ------------------------------------------------------------------------

static void set_background(gui_object *window, int attribute) {
  if (!window->display || !window->window) return;
  if (is_opaque(window, attribute)) {
    const long pixel = get_pixel(window, attribute, 1);
    if (pixel >= 0) XSetWindowBackground(window->display, window->window, static_cast<unsigned long>(pixel));
  } else if (gui_image *img = get_image(window, attribute)) {
    if (img->pixmap) {
      ++img->use_count;
      XSetWindowBackgroundPixmap(window->display, window->window, img->pixmap);
    }
  }
}

// Only a window of the same owner is reused, as the owner is set once at creation and kept in the
// pool. The search starts with the window given back last. A reused window gets a new background
// and procedures; without a match a new one is created under the next number.
gui_object *take_menu_id(gui_object *owner, int attribute, gui_proc class_proc) {
  if (attribute == -1) attribute = get_attr_num("MENU", "MAIN");
  for (auto it = free_menu_queue.rbegin(); it != free_menu_queue.rend(); ++it) {
    gui_menu_window *w = as_menu_window(*it);
    if (!w || w->owner != owner) continue;
    gui_object *window = *it;
    // base() of a reverse iterator lies one past its element, so the step by one is needed to
    // erase the right entry. The erase invalidates the iterator, hence the window was copied out
    // before.
    free_menu_queue.erase(std::next(it).base());
    set_background(window, attribute);
    window->class_proc = class_proc;
    window->user_proc = nullptr;
    return window;
  }
  char name[32];
  std::snprintf(name, sizeof name, "menu_pane%d", ++menu_count);
  return create_menu_id(name, owner, attribute, class_proc);
}

gui_object *create_menu_id(const char *name, gui_object *owner, int attribute, gui_proc class_proc) {
  GUI_ASSERT(global_rootid && global_rootid->display, nullptr);
  gui_object *window = alloc_xobject(GUI_MENU_WINDOW, name, sizeof(gui_menu_window));
  if (!window) return nullptr;
  if (!create_window(window, global_rootid, 0, 0, 10, 10, attribute, MENU_EVENT_MASK, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create a menu window");
    return nullptr;
  }
  io_object(window);
  gui_menu_window *w = as_menu_window(window);
  w->win_type = MENU_WIN_POOLED;
  w->direction = MENU_DIR_RIGHT;
  w->mode = MENU_MODE_NORMAL;
  w->owner = owner;
  window->class_proc = class_proc;
  window->user_proc = nullptr;
  set_pointer(window, 58);
  setfocus(window, 1);
  // Keeps the window manager from placing or decorating the box.
  override_redirect_window(window, 1);
  return window;
}

// Resets the window and puts it in the pool. The owner is left alone because take_menu_id matches
// on it. Hiding the window and removing its timer are the caller's part and come first.
int give_back_menu_id(gui_object *window) {
  if (!window) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "Null id");
    return 0;
  }
  gui_menu_window *w = as_menu_window(window);
  if (!w) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "Not a menu id");
    return 0;
  }
  // A window already pooled is not added again; listed twice, it could be handed out to two menus
  // at once.
  for (gui_object *o : free_menu_queue)
    if (o == window) return -1;
  w->direction = MENU_DIR_RIGHT;
  w->mode = MENU_MODE_NORMAL;
  w->child = nullptr;
  w->target = nullptr;
  w->timer_node = nullptr;
  w->pane = nullptr;
  w->win_type = MENU_WIN_POOLED;
  free_menu_queue.push_back(window);  // the back is the head: newest first
  return -1;
}

// ---- rights --------------------------------------------------------------------------

int validate_menu(const char *menu) {
  gui_menu_pane *pane = as_menu_pane(menu ? name_to_object(menu, 0) : nullptr);
  if (!pane) {
    OKU_LOG(10, MODULE, 0, "bad end: %s", "Menu not found");
    return 0;
  }
  const xfunc user = get_func_ptr("userfunc", 0), sub = get_func_ptr("submenu", 0);
  bool usable = false;
  for (gui_item_node *n = pane->first; n; n = n->next) {
    gui_item *it = n->item;
    if (!it) continue;
    gui_object *obj = reinterpret_cast<gui_object *>(it);
    const char *first = it->param_count > 0 && it->params ? it->params[1] : nullptr;
    // The test for a function comes first because a failed lookup leaves user null, which an item
    // without function would otherwise match.
    if (it->function && it->function == user && first && std::strcmp(first, "open_screen") == 0) {
      const char *screen = it->param_count > 1 ? it->params[2] : nullptr;
      if (screen && gui_validate_screen(screen, 0)) {
        i_sensitive(obj);
        usable = true;
      } else {
        i_insensitive(obj);
      }
    } else if (it->function && it->function == sub) {
      if (first && validate_menu(first)) {
        i_sensitive(obj);
        usable = true;
      } else {
        i_insensitive(obj);
      }
    } else {
      usable = true;
    }
  }
  return usable ? -1 : 0;
}

// ---- the local menu of a screen ------------------------------------------------------

gui_object *make_menu_pane(const char *name, plist *list, const char *prop) {
  if (!name || !list) return nullptr;
  // Items are collected before the pane is allocated, so an unknown item name or an empty result
  // ends the call with no half-built pane registered. Elements without the property or without a
  // value are skipped.
  std::vector<gui_item *> items;
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    char **v = xgetprop(e, prop);
    if (!v || !*v) continue;
    gui_item *it = as_item(name_to_object(*v, 1));
    if (!it) return nullptr;
    items.push_back(it);
  }
  if (items.empty()) return nullptr;
  gui_object *obj = alloc_object(GUI_MENU_PANE, name, sizeof(gui_menu_pane));
  gui_menu_pane *pane = as_menu_pane(obj);
  if (!pane) return nullptr;
  pane->pane_type = PANE_VBOX;
  pane->state = ITEM_RAISED;
  pane->attribute = static_cast<int16_t>(get_attr_num("MENU", "MAIN"));
  pane->shadow = static_cast<int16_t>(get_shad_num(pane->attribute, "OUT"));
  for (gui_item *it : items) append_item_node(pane, it);
  pane->current = pane->first;
  return obj;
}

// The node belongs to the pane, the item is only pointed to; free_menu_parts accordingly frees the
// nodes and leaves the items. A failed allocation gives null and leaves the pane unchanged.
gui_item_node *append_item_node(gui_menu_pane *pane, gui_item *item) {
  auto *node = static_cast<gui_item_node *>(std::calloc(1, sizeof(gui_item_node)));
  if (!node) return nullptr;
  node->item = item;
  node->prev = pane->last;
  if (pane->last)
    pane->last->next = node;
  else
    pane->first = node;
  pane->last = node;
  return node;
}

// ---- start-up ------------------------------------------------------------------------

int init_menus() {
  // Forgets the pooled windows without destroying them.
  free_menu_queue.clear();
  menu_count = 0;
  add_func("abort", doabort);
  add_func("help", dohelp);
  add_func("ok", dook);
  add_func("refresh", dorefresh);
  add_func("retour", retour);
  add_func("submenu", submenu);
  add_func("system", systemfunc);
  add_func("userfunc", userfunc);
  missing_image_menu_of = [](gui_object *window) -> gui_object * {
    gui_menu_window *w = as_menu_window(window);
    return w && w->pane ? reinterpret_cast<gui_object *>(w->pane) : nullptr;
  };
  return -1;
}

void reset_menu_pool_for_tests() {
  free_menu_queue.clear();
  menu_count = 0;
  popup_parent = nullptr;
  is_in_motion = 0;
}

// Frees what hangs on an item or a pane, not the object itself. The pointers are cleared
// afterwards, so a second call finds nothing to free.
void free_menu_parts(gui_object *obj) {
  if (gui_item *it = as_item(obj)) {
    std::free(it->label);
    std::free(it->tip);
    std::free(it->icon_name);
    if (it->params) {
      // The array has to go after its first entry, which is read from it.
      xmfree(it->params[0]);
      xmfree(it->params);
    }
    it->label = it->tip = it->icon_name = nullptr;
    it->params = nullptr;
  } else if (gui_menu_pane *p = as_menu_pane(obj)) {
    for (gui_item_node *n = p->first, *next; n; n = next) {
      next = n->next;
      std::free(n);
    }
    p->first = p->last = p->current = nullptr;
  }
}

// ---- shared by bars and boxes --------------------------------------------------------

int menu_thickness(gui_object *window) {
  gui_menu_window *w = as_menu_window(window);
  return w && w->pane ? get_shad_attr(window, w->pane->shadow, 1) : 0;
}

// The font is looked up on first use and kept in the item; later calls return it even for another
// window or after a change of attribute.
gui_font *menu_item_font(gui_object *window, gui_item *item) {
  if (!item->font) item->font = get_attr_font(window, item->attribute);
  return item->font;
}

int menu_font_height(gui_font *font) { return font && font->font ? font->font->ascent + font->font->descent : 0; }
int menu_font_ascent(gui_font *font) { return font && font->font ? font->font->ascent : 0; }

void menu_load_icon(gui_object *window, gui_menu_pane *pane, gui_item *item) {
  if (!item->icon_name || !*item->icon_name) return;
  if (!item->icon) item->icon = find_image(window, item->icon_name, menu_icon_size, menu_icon_size);
  // Set for a non-empty icon name even when no image was found for it.
  pane->has_icons = -1;
}

void menu_draw_label(gui_object *window, gui_item *item, int x, int baseline) {
  if (!item->label) return;
  const bool inactive = item->flags & ITEM_INACTIVE;
  GC gc = get_gc(window, item->attribute, inactive ? 7 : 1);
  GUI_ASSERT(gc);
  gui_font *font = menu_item_font(window, item);
  draw_string(window->display, window->window, font, gc, x, baseline, item->label,
              static_cast<int>(std::strlen(item->label)));
  if (item->mnemonic) draw_mnemonic(window, font, gc, item->mnemonic, x, baseline, item->label);
}

void menu_fill_cell(gui_object *window, gui_item *item, int x, int y, int width, int height) {
  // A cell that is not opaque is left unfilled, so the window's background stays visible.
  if (!is_opaque(window, item->attribute)) return;
  GC back = get_gc(window, item->attribute, 2);
  GUI_ASSERT(back);
  // Negative sizes are raised to 0 first, since the cast to unsigned would turn -1 into a huge
  // width.
  XFillRectangle(window->display, window->window, back, x, y, static_cast<unsigned>(std::max(width, 0)),
                 static_cast<unsigned>(std::max(height, 0)));
}

void menu_draw_highlight(gui_object *window, gui_item *item, int x, int y, int width, int height, int state) {
  gui_menu_window *w = as_menu_window(window);
  if (!w || !w->pane) return;
  const int t = menu_thickness(window);
  if (state == ITEM_PLAIN) {
    clear_border(window, t, x, y, width, height);
    return;
  }
  // An item whose attribute has no pixel of its own is drawn with the pane's attribute.
  const int attr = get_pixel(window, item->attribute, 1) >= 0 ? item->attribute : w->pane->attribute;
  int style = get_shad_attr(window, w->pane->shadow, 2);
  // Pressed shows the inner relief of the style.
  if (state == ITEM_PRESSED) style = style == SHADOW_OUT ? SHADOW_IN : style == ETCHED_OUT ? ETCHED_IN : style;
  draw_shadow(window, x, y, width, height, attr, style, t, nullptr);
}

// Root position of the top shell of obj. It is (0, 0) when there is no usable shell or when the
// translation fails, as X does for windows on different screens.
void menu_shell_origin(gui_object *obj, int *x, int *y) {
  *x = *y = 0;
  gui_object *shell = obj ? find_top_shell(obj) : nullptr;
  if (!shell || !shell->display || !shell->window || !global_rootid) return;
  Window child;
  if (!XTranslateCoordinates(shell->display, shell->window, global_rootid->window, 0, 0, x, y, &child))
    *x = *y = 0;
}

void run_menu_item(gui_object *window, gui_item_node *node, bool top_box) {
  gui_menu_window *w = as_menu_window(window);
  if (!w || !node || !node->item) return;
  gui_item *item = node->item;
  if (!item->function) {
    ask_password_for_item();
    return;
  }
  // Taken now because give_back_menu_id clears the target. The function is later called with this
  // object, not with the menu window, which may be back in the pool by then.
  gui_object *to = w->target ? w->target : window->parent;
  gui_object *shell = to ? find_top_shell(to) : nullptr;
  if (shell) set_pointer(shell, WAIT_POINTER);
  if (top_box) {
    // The order matters: the report needs the pane and the target, closing the children redraws
    // the current item, and only then may the window be hidden and given back.
    report_menu_done(window);
    close_child_menu(window, 0);
    i_hide(window);
    give_back_menu_id(window);
  } else if (item->function == reinterpret_cast<xfunc>(retour)) {
    close_last_menu(window, 1);
  } else {
    close_child_menu(window, 1);
  }
  flush_xevents();
  dosleep(50, 0);
  export_item_info(item->tip, item->label, item->icon_name);
  call_item_function(item, to);
  if (shell) unset_pointer(shell, WAIT_POINTER);
}

void menu_choose_node(gui_object *window, gui_item_node *node, menu_itemstate_fn state, menu_submenu_fn open) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w && w->pane && node);
  // A submenu still open from another item is closed before this one is shown pressed. One that
  // belongs to this same node stays open and is not opened again below.
  if (w->child && w->pane->current != node) close_child_menu(window, 1);
  state(window, node, ITEM_PRESSED);
  if (!(node->item->flags & ITEM_SUBMENU)) {
    do_activate_item(window, node);
    return;
  }
  // The submenu is opened at once, so a pending timer must not open it a second time.
  remove_timer(window, MENU_SUBMENU_TIMER);
  w->timer_node = nullptr;
  if (!w->child) open(window, node);
}

int menu_call_submenu(gui_object *window, gui_item *item, int x, int y) {
  gui_menu_window *w = as_menu_window(window);
  GUI_ASSERT(w && item, 0);
  if (!item->function) return 0;
  using submenu_fn = int (*)(gui_object *, gui_object *, int, int, int, char **);
  reinterpret_cast<submenu_fn>(item->function)(window, w->owner, x, y, item->param_count,
                                               item->params ? item->params + 1 : nullptr);
  return w->child ? -1 : 0;
}

void menu_submenu_timer(gui_object *window, menu_itemstate_fn state, menu_submenu_fn open) {
  gui_menu_window *w = as_menu_window(window);
  if (!w || !w->pane) return;
  gui_item_node *n = w->timer_node;
  // Cleared first, so each start of the timer counts once. The timer does nothing if the current
  // item has changed meanwhile, and the item is shown pressed only after its submenu really
  // opened.
  w->timer_node = nullptr;
  if (!n || n != w->pane->current || !(n->item->flags & ITEM_SUBMENU)) return;
  if (!open(window, n)) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "Can't open the submenu.");
    return;
  }
  state(window, n, ITEM_PRESSED);
}

// For an image-name request it shows the current item's icon name and gives -1. Otherwise the
// item's own help comes first; failing that, forward passes the request to the screen of the top
// shell and gives -1 even when there is no screen. Without forward the result is 0.
int menu_help(gui_object *window, int msg, bool forward) {
  gui_menu_window *w = as_menu_window(window);
  if (!w || !w->pane) return 0;
  gui_item *item = w->pane->current ? w->pane->current->item : nullptr;
  if (msg == GM_IMAGE_NAME) {
    show_help(window, w->pane->attribute, item ? item->icon_name : nullptr, -1);
    return -1;
  }
  if (item && show_help(window, w->pane->attribute, item->name, 0)) return -1;
  if (!forward) return 0;
  gui_object *shell = find_top_shell(window->parent ? window->parent : window);
  gui_shell *sh = as_shell(shell);
  if (sh && sh->screen) send_msg(GM_HELP, window, sh->screen, 0, 0);
  return -1;
}
