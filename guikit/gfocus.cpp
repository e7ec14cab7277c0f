/*
 * Moves the keyboard focus between objects and restricts it during a modal phase. setfocus brings
 * up the object's window (unless focus_follows_x is set), asks can_accept_focus, changes focus and
 * last_focus, then sends GM_FOCUS_OUT to the old object before GM_FOCUS_IN to the new one.
 * can_accept_focus consults the modal list, which set_modal fills and unset_modal empties, with
 * outer lists parked in modal_stor. The accelerator search applies the same test, so it offers a
 * key only to objects that could hold the focus.
 */
#include "guikit/gfocus.h"

#include <X11/Xutil.h>

#include "guikit/gevent.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"

static constexpr int MODULE = 851;

gui_object *focus = nullptr;
gui_object *last_focus = nullptr;
int is_in_set_focus = 0;
int focus_follows_x = 0;
modal_node *modal_stack = nullptr;
modal_node *modal_stor[MODAL_STOR_SIZE];
int modal_stor_index = 0;
gui_accelerator accelerator;

gui_object *getfocus() { return focus; }
gui_object *getlastfocus() { return last_focus; }

// Takes null and objects without a window yet, so callers pass the result of a search unchecked.
static void raise(gui_object *obj) {
  if (obj && is_windowed(obj) && obj->display && obj->window) XRaiseWindow(obj->display, obj->window);
}

// The main screen's window while no screen is in sight inside it: it lies under the
// other windows, which it would hide whole (a click on it raised it over them, and
// without a window manager nothing brought them back).
static bool backdrop(gui_object *shell) {
  return shell && screennumber >= 1 && screenlist[1] && !main_screen_shows_a_screen() &&
         find_top_shell(screenlist[1]) == shell;
}

void raise_focus_window(gui_object *obj) {
  if (!obj) return;
  if (obj->type == GUI_MENU_WINDOW) {
    raise(obj);
    // A bar lies inside its shell: the shell comes up with it.
    if (gui_menu_window *w = as_menu_window(obj); w && w->win_type == MENU_WIN_BAR && !is_in_modal_mode())
      raise(find_top_shell(obj));
  } else if (gui_object *transient = find_transient(obj)) {
    // A transient window comes up even in modal mode; an ordinary shell, below, does not, so that
    // it cannot cover the modal window.
    raise(transient);
  } else if (!is_in_modal_mode() && !backdrop(find_top_shell(obj))) {
    raise(find_top_shell(obj));
  }
}

gui_object *setfocus(gui_object *obj, int how) {
  if (obj && obj == focus) {
    last_focus = obj;
    return obj;
  }
  // Reached when a GM_FOCUS_OUT handler asks for the focus in its turn: the change under way wins.
  if (is_in_set_focus) {
    OKU_LOG(60, MODULE, 0, "Refused for '%s' (type=%d): taken by '%s'", obj ? obj->name : "", how,
            focus ? focus->name : "");
    last_focus = focus;
    return focus;
  }
  is_in_set_focus = -1;
  if (!obj) {
    last_focus = focus;
    focus = nullptr;
    if (last_focus) send_msg(GM_FOCUS_OUT, nullptr, last_focus, how, 0);
    OKU_LOG(80, MODULE, 0, "Focus explicitly unset\n");
    is_in_set_focus = 0;
    return last_focus;
  }
  // Keys that the pointer or a window manager handed over leave the stacking to them:
  // a focus that follows the pointer across windows brings none of them up.
  if (!focus_follows_x) raise_focus_window(obj);
  // The stacking is already done here; a refusal leaves focus and last_focus as they were and
  // sends no message.
  if (!can_accept_focus(obj)) {
    if (nl_logon(40)) {
      std::string why = std::string("'") + obj->name + "' refuses the focus. visi=" +
                        (is_windowed(obj) && (obj->flags & OBJ_SHOWN) ? "OUI" : "NON");
      OKU_LOG(40, MODULE, 0, "Bad end: %s", why.c_str());
    }
    is_in_set_focus = 0;
    return nullptr;
  }
  last_focus = focus;
  focus = obj;
  // Kept in a local because a setfocus refused during GM_FOCUS_OUT overwrites last_focus, and
  // GM_FOCUS_IN must still name the object that lost the focus.
  gui_object *previous = last_focus;
  if (previous) send_msg(GM_FOCUS_OUT, nullptr, previous, how, reinterpret_cast<intptr_t>(obj));
  // Cleared before GM_FOCUS_IN, so that its handler may pass the focus on to another object.
  is_in_set_focus = 0;
  send_msg(GM_FOCUS_IN, nullptr, obj, how, reinterpret_cast<intptr_t>(previous));
  if (gui_object *shell = find_top_shell(obj)) shell_set_last_focus(shell, obj);
  OKU_LOG(80, MODULE, 0, "Focus explicitly set to %s\n", obj->name);
  return last_focus;
}

int set_keyboardfocus(const char *name) {
  GUI_ASSERT(name, 0);
  if (gui_object *obj = name_to_object(name, 1)) setfocus(obj, 1);
  return 0;
}

int can_accept_focus(gui_object *obj) {
  GUI_ASSERT(obj, 0);
  if (!is_windowed(obj) || !(obj->flags & OBJ_TAKES_INPUT)) return 0;
  // is_in_modal_mode goes first: it drops a list with no shown window, and then the ancestors no
  // longer matter.
  if (is_in_modal_mode() && !parent_id_modal(obj)) return 0;
  if (!is_sensitive(obj)) return 0;
  return obj->focus_refusal == -1 ? 0 : -1;
}

// The screen a window that went had the keys for: a dialog (a transient window, in no
// screen) goes back to the screen of the window it was opened over, not through the
// console's first window, which would come up over the others.
static gui_object *screen_after(gui_object *obj) {
  Window over = 0;
  if ((obj->flags & OBJ_TRANSIENT) && obj->display && obj->window &&
      XGetTransientForHint(obj->display, obj->window, &over))
    if (gui_shell *sh = as_shell(dest_id2(over)); sh && sh->screen && is_visible(sh->screen)) return sh->screen;
  return visible_parent_screen(obj);
}

int check_for_focus(gui_object *obj) {
  GUI_ASSERT(obj, 0);
  if (obj->type == GUI_SHELL || obj->type == GUI_SCREEN) return 0;
  if (is_sensitive(obj)) return 0;
  if (focus && is_sensitive(focus)) {
    // The focus is on another, usable object and stays there: setfocus takes its early return and
    // only sets last_focus to it.
    setfocus(focus, 1);
    return 0;
  }
  focus_in_screen(screen_after(obj));
  return 0;
}

// True for a direct child of the root that has its X window; only these get or lose the forbidding
// pointer.
static bool top_level(gui_object *o) {
  return is_windowed(o) && o->window && o->parent && o->parent == global_rootid;
}

void set_modal(gui_object *obj) {
  GUI_ASSERT(obj);
  if (modal_stack) {
    if (modal_stor_index >= MODAL_STOR_SIZE) {
      xspace("No more storage for modal stack.\nPerhaps some trouble will occure", "MODAL_ERR");
      return;
    }
    // The new phase starts from an empty list, so windows of the outer phase are shut out too
    // unless they are added again.
    modal_stor[modal_stor_index++] = modal_stack;
    modal_stack = nullptr;
  }
  add_modal_id(obj);
  if (gui_object *help = name_to_object("help_screen", 0))
    if (is_windowed(help) && help->window)
      if (gui_object *shell = find_top_shell(help)) add_modal_id(shell);
  // Runs after the object and the help shell are listed, so that they keep their pointer.
  // tamtam_window, added later, gets its own back through add_modal_id.
  for (gui_object *o = object_stack; o; o = o->next)
    if (top_level(o) && !is_modal_id(o)) set_pointer(o, FORBID_POINTER);
  if (gui_object *tamtam = name_to_object("tamtam_window", 0)) add_modal_id(tamtam);
}

void unset_modal() {
  // Must come before the list is emptied: is_modal_id tells here which windows were never
  // forbidden.
  for (gui_object *o = object_stack; o; o = o->next)
    if (top_level(o) && !is_modal_id(o)) unset_pointer(o, FORBID_POINTER);
  del_all_modal_ids();
  // The pointers of the restored phase's outside windows are not set again.
  if (modal_stor_index > 0) modal_stack = modal_stor[--modal_stor_index];
}

// A second add of the same object does nothing, so the list holds no duplicates. The node only
// refers to the object; del_all_modal_ids frees the node alone.
void add_modal_id(gui_object *obj) {
  GUI_ASSERT(obj);
  if (is_modal_id(obj)) return;
  auto *node = static_cast<modal_node *>(oku_malloc(sizeof(modal_node)));
  if (!node) {
    GUI_BAD_END(MODULE, "Can't allocate modal node.");
    return;
  }
  node->obj = obj;
  node->next = modal_stack;
  modal_stack = node;
  unset_pointer(obj, FORBID_POINTER);
}

int is_modal_id(gui_object *obj) {
  for (modal_node *n = modal_stack; n; n = n->next)
    if (n->obj == obj) return -1;
  return 0;
}

void del_all_modal_ids() {
  while (modal_node *n = modal_stack) {
    modal_stack = n->next;
    xmfree(n);
  }
}

// Asking can change the state: if no listed object is shown, the list is gone afterwards. Show the
// modal window before calling anything that asks, such as setfocus or can_accept_focus.
gui_object *is_in_modal_mode() {
  for (modal_node *n = modal_stack; n; n = n->next)
    if (is_windowed(n->obj) && (n->obj->flags & OBJ_SHOWN)) return n->obj;
  del_all_modal_ids();
  return nullptr;
}

int parent_id_modal(gui_object *obj) {
  for (gui_object *o = obj; o; o = is_windowed(o) ? o->parent : nullptr) {
    if (is_modal_id(o)) return -1;
    // An object that is its own parent would keep this loop running forever.
    if (is_windowed(o) && o->parent == o) {
      OKU_LOG(10, MODULE, 0, "Bad parent: %s", o->name);
      return 0;
    }
  }
  return 0;
}

// Fills the one shared accelerator record and sends its address, so the contents last only until
// the next key is offered.
int is_obj_accelerator(gui_object *obj, gui_xevent *ev) {
  GUI_ASSERT(obj && ev, 0);
  if (ev->event.type == KeyRelease) accelerator.kind = 4;
  if (ev->event.type == KeyPress) accelerator.kind = 2;
  accelerator.character = ev->key_text[0];
  return send_msg_uniq_dest(GM_ACCELERATOR, nullptr, obj, 0, reinterpret_cast<intptr_t>(&accelerator));
}

// Two passes: the screen's own children first, then the nested screens, depth first. With children
// S (a screen holding C) and B, the order is B, then C, though S comes before B. The first object
// that takes the key ends the search.
int accelerator_in_object(gui_object *screen, gui_xevent *ev) {
  GUI_ASSERT(screen && ev, 0);
  for (gui_object *c = screen_first_child(screen); c; c = c->next_sibling)
    if (c->type != GUI_SCREEN && can_accept_focus(c) && is_obj_accelerator(c, ev)) return -1;
  for (gui_object *c = screen_first_child(screen); c; c = c->next_sibling)
    if (c->type == GUI_SCREEN && accelerator_in_object(c, ev)) return -1;
  return 0;
}

int accelerator_in_screens(gui_xevent *ev) {
  GUI_ASSERT(ev, 0);
  gui_object *screen = find_top_screen(focus);
  return screen ? accelerator_in_object(screen, ev) : 0;
}
