// What the standard dialogs share: the words of their buttons from "listynoh", the
// placement of a transient dialog centred on its shell with a fixed size, the
// framed look drawn around their content, and the nested loop that waits for the
// operator's answer.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "guikit/glib.h"

struct gil_bitmap;
struct gui_xevent;

// The events a dialog's own window selects.
constexpr long DIAL_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                             StructureNotifyMask | FocusChangeMask;

// Makes the dialog's transient window over the shell at 0, 0, 10 by 10 with the
// window-manager title, the application's icon title and the instance name "GUI";
// false on failure (logged).
bool dial_create_window(gui_object *dialog, gui_object *shell, const char *title, int attr);
// The dialog's message label (attribute "LABEL" of "DIAL_BOX", centred), its button
// (attribute "BUTTON" of "DIAL_BOX") and its image box starting with the sign; null
// on failure.
gui_object *dial_label(const char *name, gui_object *dialog);
gui_object *dial_button(const char *name, gui_object *dialog);
gui_object *dial_image_box(const char *name, gui_object *dialog, int attr, const gil_bitmap &sign);
// Loads the animation list into the box, without the missing-name warning: a list
// that does not exist leaves the box's picture as it is.
void dial_load_anim(gui_object *box, const char *list);

// The word of a button: the "UNAME" of the element of "listynoh" whose "NAME" is
// the element's name, else the element's name itself.
const char *dial_word(const char *element);

// The shell's top-left corner on the root window; false when it cannot be found.
bool dial_shell_origin(gui_object *shell, int *x, int *y);

// Moves and sizes the dialog centred on the shell whose root origin is (sx, sy),
// each coordinate raised to 0 when negative, and fixes the size through the
// window-manager size hints.
void dial_place(gui_object *dialog, gui_object *shell, int sx, int sy, int width, int height);

// The frame of a dialog of width x height pixels with shadow thickness s, clipped to
// the region (null: everything): the outer relief in the frame attribute, a flat
// band inside it, the inner relief, and (separator_y >= 0) the separator in the
// dialog's attribute at that height.
void draw_dial_frame(gui_object *dialog, int frame_attr, int attr, int shadow_in, int shadow_out, int separator_y,
                     Region region);

// The sizes the layouts of the dialogs use: s the thickness of the dialog's shadow
// in, m, A and D the widest character, ascent and descent of the label's font, tw
// and th the text's size, iw and ih the image's.
struct dial_metrics {
  int s, m, A, D, tw, th, iw, ih;
};
// The metrics of a text in the label, with the image of the image box; false when
// the label has no font or the box no image.
bool dial_measure(gui_object *label, gui_object *image_box, const char *text, int s, dial_metrics *out);

// The width shared by the buttons (the widest word plus twice the widest character
// of its font, plus 2b) and their height (the tallest word plus 2b + 8), b the
// thickness of the first button's shadow in.
void dial_button_size(gui_object *const *buttons, int count, int *width, int *height);

// Runs the loop (one delivery pass, then one wait) until the flag is raised.
void dial_loop(const int &flag);

// Labels a button with the word and sets it to not pressed.
void dial_button_reset(gui_object *button, const char *word);

// The buttons of a dialog, in the order the focus cycles through them.
struct dial_buttons {
  gui_object *const *list;
  int count;
};
// Moves the focus to the next (step 1) or previous (step -1) button, cycling;
// nothing when none of them has the focus.
void dial_cycle_focus(dial_buttons buttons, int step);
// The X events of a dialog: Tab left to the default procedure, a press of Left or
// Right moving the focus, other keys offered to the buttons as accelerators and
// consumed, focus changes passed to the focus object, and (track_geometry) bursts
// of ConfigureNotify drained into the last geometry. -1 handled, 0 left.
int dial_xevent(gui_object *dialog, dial_buttons buttons, gui_xevent *ev, bool track_geometry);
// The help of the token, else of the dialog's own name; -1 when one was shown.
int dial_help(gui_object *dialog, int attr, const char *token);
// An exposure: the parts shown again and the focus given to the first button when
// none of the buttons has it, the box's animation started.
void dial_expose(gui_object *dialog, gui_object *const *parts, int part_count, dial_buttons buttons,
                 gui_object *first_focus, gui_object *image_box);

// What a dialog's class procedure needs of its record for the messages all the
// dialogs answer alike.
struct dial_parts {
  gui_object *dialog;
  int attribute, frame_attribute, shadow_in, shadow_out;
  gui_object *image_box, *message;
  dial_buttons buttons;
  gui_object *first_focus;  // the button that has the focus when the dialog opens
  const char *help_token;
  bool track_geometry;      // ConfigureNotify bursts drained (the question)
};
// GM_BUTTON presses, GM_EXPOSE (parts shown again, animation, frame with the
// separator under the message), GM_HELP, GM_IMAGE_NAME, the focus moves and
// GM_XEVENT: -1 handled, 0 left; 1 for any other message, which the dialog's own
// procedure answers.
int dial_message(const dial_parts &p, int msg, gui_object *src, unsigned short wparam, intptr_t lparam);
