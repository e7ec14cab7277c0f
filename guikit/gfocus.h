// The keyboard focus and modal mode: who has the focus, who may take it, the
// objects whose windows keep taking input during a modal phase, and the search
// for Alt-key accelerators through the objects of the focused screen.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_xevent;

extern gui_object *focus;
extern gui_object *last_focus;  // before the last change; after a refused one, the focus
extern int is_in_set_focus;     // -1 while a change is under way, up to GM_FOCUS_IN
// -1 while the console follows a keyboard focus that the X server or a window manager
// moved (a shell's FocusIn): the focus changes then leave the windows' stacking alone.
extern int focus_follows_x;

// The modal list, newest first: the objects whose windows take input in modal mode.
struct modal_node {
  modal_node *next;
  gui_object *obj;
};
constexpr int MODAL_STOR_SIZE = 10;
extern modal_node *modal_stack;
extern modal_node *modal_stor[MODAL_STOR_SIZE];  // the lists of the outer nested phases
extern int modal_stor_index;                      // lists saved, 0 to 10

// What GM_ACCELERATOR carries in lparam: kind 2 from a key press, 4 from a release,
// and the key's decoded character.
struct gui_accelerator {
  int32_t kind;
  char character;
};
extern gui_accelerator accelerator;

gui_object *getfocus();
gui_object *getlastfocus();
// Moves the focus; how is the focus messages' wparam (1 explicit, 3 button or menu
// bar, 4 next, 5 previous). The previous focus (null when none), or null when the
// object refuses; a change asked during another returns the current focus.
// Brings up the window that shows the object as the focus does: a menu window (and
// the shell of a bar), a transient window, or else the top shell.
void raise_focus_window(gui_object *obj);
gui_object *setfocus(gui_object *obj, int how);
// setfocus of the named object with how 1; 0.
int set_keyboardfocus(const char *name);
// -1 when the object may take the focus now, else 0.
int can_accept_focus(gui_object *obj);
// Called when an object becomes hidden or insensitive, so that the focus leaves it
// for the visible parent screen.
int check_for_focus(gui_object *obj);
// Starts a modal phase for the object; a phase started inside another saves the
// outer list (ten at most).
void set_modal(gui_object *obj);
// Ends the current phase and restores the outer one, if any.
void unset_modal();
void add_modal_id(gui_object *obj);
int is_modal_id(gui_object *obj);
void del_all_modal_ids();
// The first shown object of the modal list; null (and the list emptied) when none
// is shown: modal mode ends by itself once its windows are hidden.
gui_object *is_in_modal_mode();
// -1 when the object or an ancestor is in the modal list.
int parent_id_modal(gui_object *obj);
// Offers the key to the objects of the focus's top screen; -1 when one took it.
int accelerator_in_screens(gui_xevent *ev);
int accelerator_in_object(gui_object *screen, gui_xevent *ev);
int is_obj_accelerator(gui_object *obj, gui_xevent *ev);
