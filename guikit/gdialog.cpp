/*
 * Builds, lays out and runs modal dialogs from shared pieces. A dialog makes its window and parts
 * at a placeholder size, measures them with dial_measure and dial_button_size, is placed over its
 * shell by dial_place, and then waits in dial_loop until a message handler raises the flag.
 * Meanwhile its class procedure can pass messages to dial_message, which hands them on to the
 * exposure, frame, help, focus and X event helpers. The keyboard focus is the state they share: it
 * decides where the arrow keys move and whether an exposure still has to show the parts.
 */
#include "guikit/gdialog.h"

#include <X11/keysym.h>
#include <sys/time.h>

#include <algorithm>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimbox.h"
#include "guikit/glabel.h"
#include "guikit/ghelp.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gstartup.h"
#include "runtime/plist.h"

bool dial_create_window(gui_object *dialog, gui_object *shell, const char *title, int attr) {
  // The 10 by 10 size is a placeholder, as it is for the parts below; dial_place sets the real one
  // once the contents are measured.
  return create_transientwindow(dialog, shell, title, Gicon_title, "GUI", 0, 0, 10, 10, attr, DIAL_EVENTS,
                                nullptr) != 0;
}

gui_object *dial_label(const char *name, gui_object *dialog) {
  gui_object *label = declare_label(name, dialog, 0, 0, 10, 10, get_attr_num("DIAL_BOX", "LABEL"));
  if (gui_label *l = as_label(label)) l->alignment = LABEL_CENTER;
  return label;
}

gui_object *dial_button(const char *name, gui_object *dialog) {
  return declare_button(name, dialog, 0, 0, 10, 10, get_attr_num("DIAL_BOX", "BUTTON"));
}

gui_object *dial_image_box(const char *name, gui_object *dialog, int attr, const gil_bitmap &sign) {
  gui_object *box = create_imbox(name, dialog, attr, 0, 0, 10, 10);
  if (box) set_bitmap(box, sign.bits, sign.name, sign.width, sign.height);
  return box;
}

void dial_load_anim(gui_object *box, const char *list) {
  // The list is looked up first so that init_anim runs only for one that exists.
  if (box && get_list_struct(list, 0)) init_anim(box->name, list, 0);
}

const char *dial_word(const char *element) {
  plist *list = get_list_struct("listynoh", 0);
  // xtradprop takes a writable text; it only compares it.
  char *word = list ? xtradprop(list, const_cast<char *>(element), "NAME", "UNAME") : nullptr;
  // An empty word counts as missing, so a button is not left blank. In the fallback the caller's
  // own pointer comes back, not a copy.
  return word && *word ? word : element;
}

bool dial_shell_origin(gui_object *shell, int *x, int *y) {
  if (!shell || !is_windowed(shell) || !shell->display || !shell->window || gui_display_gone) return false;
  Window child = 0;
  // The server is asked because a window manager may put the shell inside a frame of its own, and
  // then the shell's position in its parent is not its position on the root.
  return XTranslateCoordinates(shell->display, shell->window, DefaultRootWindow(shell->display), 0, 0, x, y,
                               &child) != 0;
}

void dial_place(gui_object *dialog, gui_object *shell, int sx, int sy, int width, int height) {
  GUI_ASSERT(dialog && shell && dialog->display);
  // A shell at 100 and 600 wide with a dialog 200 wide gives 100 + 300 - 100 = 300. A shell at 0
  // and 100 wide with a dialog 300 wide gives -100, raised to 0 so that the top-left corner stays
  // on the screen.
  const int x = std::max(sx + shell->width / 2 - width / 2, 0);
  const int y = std::max(sy + shell->height / 2 - height / 2, 0);
  i_move_resize(dialog, x, y, width, height);
  setsizehints2(dialog->display, dialog->window, x, y, width, height, width, height, width, height);
}

void draw_dial_frame(gui_object *dialog, int frame_attr, int attr, int shadow_in, int shadow_out, int separator_y,
                     Region region) {
  GUI_ASSERT(dialog && dialog->display);
  // All layers are multiples of s. With s = 2 the outer relief takes pixels 0 and 1, the flat band
  // 2 to 5 and the inner relief 6 and 7, so content and separator start at 4 * s = 8. Layouts must
  // keep that margin free.
  const int s = get_shad_attr(dialog, shadow_in, 1);
  const int style_in = get_shad_attr(dialog, shadow_in, 2), style_out = get_shad_attr(dialog, shadow_out, 2);
  const int w = dialog->width, h = dialog->height;
  draw_shadow(dialog, 0, 0, w, h, frame_attr, style_out, s, region);
  GC back = get_gc(dialog, frame_attr, 2);
  if (!back) return;
  // The same context for both edges is what makes this band look flat.
  draw_simpleshadow(dialog, s, s, w - 2 * s, h - 2 * s, 2 * s, back, back, region, 0);
  draw_shadow(dialog, 3 * s, 3 * s, w - 6 * s, h - 6 * s, frame_attr, style_in, s, region);
  if (separator_y >= 0) draw_shadow(dialog, 4 * s, separator_y, w - 8 * s, 2 * s, attr, style_in, s, region);
}

bool dial_measure(gui_object *label, gui_object *image_box, const char *text, int s, dial_metrics *out) {
  gui_label *l = as_label(label);
  gui_imbox *b = as_imbox(image_box);
  // Everything is checked before the first write, so on false the caller's metrics are unchanged.
  if (!l || !l->font || !l->font->font || !b || !b->image) return false;
  const XFontStruct *f = l->font->font;
  out->s = s;
  out->m = f->max_bounds.width;
  out->A = f->ascent;
  out->D = f->descent;
  out->tw = out->th = 0;
  gettextbox(label, l->font, text, &out->tw, &out->th, nullptr, nullptr, nullptr);
  out->iw = out->ih = 0;
  image_size(b->image, &out->iw, &out->ih);
  return true;
}

// Gives one size that fits all the buttons. Words 40 and 60 wide and 14 tall, in a font whose
// widest character is 10, with a shadow of 2, give 60 + 20 + 4 = 84 by 14 + 4 + 8 = 26. Buttons
// without a font are skipped, and only the first button's shadow counts, so the buttons should
// share one style.
void dial_button_size(gui_object *const *buttons, int count, int *width, int *height) {
  int widest = 0, tallest = 0;
  for (int i = 0; i < count; ++i) {
    gui_button *b = as_button(buttons[i]);
    if (!b || !b->font || !b->font->font) continue;
    int w = 0, h = 0;
    gettextbox(buttons[i], b->font, b->label ? b->label : "", &w, &h, nullptr, nullptr, nullptr);
    widest = std::max(widest, w + 2 * b->font->font->max_bounds.width);
    tallest = std::max(tallest, h);
  }
  gui_button *first = count > 0 ? as_button(buttons[0]) : nullptr;
  const int t = first ? get_shad_attr(buttons[0], first->shadow_in, 1) : 0;
  *width = widest + 2 * t;
  *height = tallest + 2 * t + 8;
}

// The flag is a reference because handlers run by the dispatch change it while this function is
// still active. The loop also ends when the display is gone, so the flag may still be zero on
// return and the caller must allow for that.
void dial_loop(const int &flag) {
  while (!gui_display_gone) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(global_rootid, &now);
    // Tested between delivery and waiting: an answer given in this pass must not be followed by a
    // wait for a message that may never come.
    if (flag) return;
    wait_for_msg(global_rootid, &now);
  }
}

void dial_button_reset(gui_object *button, const char *word) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  i_set_buttonlabel(button, word);
  // Without this a button pressed to close the dialog could still look pressed when it opens
  // again.
  b->state &= static_cast<uint16_t>(~BUTTON_ON);
}

static int focus_index(dial_buttons buttons) {
  for (int i = 0; i < buttons.count; ++i)
    if (buttons.list[i] && buttons.list[i] == getfocus()) return i;
  return -1;
}

void dial_cycle_focus(dial_buttons buttons, int step) {
  const int i = focus_index(buttons);
  // No button has the focus; this also catches an empty list before the remainder below would
  // divide by zero.
  if (i < 0) return;
  // count is added because the remainder of a negative number is negative in C++. With three
  // buttons, going back from 0 gives (0 - 1 + 3) % 3 = 2, and going on from 2 gives 6 % 3 = 0.
  setfocus(buttons.list[(i + step + buttons.count) % buttons.count], 4);
}

// The filter for pick_msg: -1 picks a message, 0 passes over it. Comparing the window keeps the
// geometry events of other objects in the queue.
static int same_configure(gui_msg *m, void *dialog) {
  const auto *ev = reinterpret_cast<const gui_xevent *>(m->lparam);
  return ev && ev->event.type == ConfigureNotify &&
                 ev->event.xconfigure.window == static_cast<gui_object *>(dialog)->window
             ? -1
             : 0;
}

// Keeps the last of the queued geometries of the dialog's window.
static void drain_configures(gui_object *dialog, const XConfigureEvent &first) {
  // Starts from the event being handled, which stays the caller's. If 310 by 210 and 320 by 220
  // are still queued behind it, only 320 by 220 is stored, sparing the steps between.
  int width = first.width, height = first.height;
  gui_msg m;
  while (pick_msg(&m, GM_XEVENT, same_configure, dialog)) {
    auto *ev = reinterpret_cast<gui_xevent *>(m.lparam);
    width = ev->event.xconfigure.width;
    height = ev->event.xconfigure.height;
    // A picked event is freed here, after its size has been read; it is not dispatched any more.
    free_xevent(ev);
  }
  if (width != dialog->width || height != dialog->height) {
    dialog->width = width;
    dialog->height = height;
  }
}

int dial_xevent(gui_object *dialog, dial_buttons buttons, gui_xevent *ev, bool track_geometry) {
  if (!ev) return 0;
  switch (ev->event.type) {
    case KeyPress: case KeyRelease: {
      const KeySym sym = ev->keysym;
      if (sym == XK_Tab || sym == XK_KP_Tab || sym == XK_ISO_Left_Tab) return 0;
      // Only the press moves the focus, so one keystroke makes one step; the release goes on to
      // the accelerator test and is consumed there.
      if (ev->event.type == KeyPress && (sym == XK_Left || sym == XK_Right)) {
        dial_cycle_focus(buttons, sym == XK_Right ? 1 : -1);
        return -1;
      }
      // The first button that accepts the key ends the search, so an accelerator shared by two
      // buttons works for the earlier one.
      for (int i = 0; i < buttons.count; ++i)
        if (buttons.list[i] && is_obj_accelerator(buttons.list[i], ev)) break;
      return -1;
    }
    case FocusIn:
      // Focus gained is sent and handled at once, while focus lost is posted to the queue and
      // handled later.
      if (gui_object *f = getfocus()) send_msg(GM_FOCUS_IN, nullptr, f, 2, 0);
      return -1;
    case FocusOut:
      if (gui_object *f = getfocus()) post_msg(GM_FOCUS_OUT, nullptr, f, 2, 0);
      return -1;
    case ConfigureNotify:
      if (!track_geometry || !(dialog->flags & OBJ_SHOWN)) return 0;
      drain_configures(dialog, ev->event.xconfigure);
      return -1;
    default:
      return 0;
  }
}

int dial_help(gui_object *dialog, int attr, const char *token) {
  // A token whose help cannot be shown falls through to the dialog's own name, just like a null or
  // empty one.
  if (token && *token && show_help(dialog, attr, token, 0)) return -1;
  return show_help(dialog, attr, dialog->name, 0) ? -1 : 0;
}

void dial_expose(gui_object *dialog, gui_object *const *parts, int part_count, dial_buttons buttons,
                 gui_object *first_focus, gui_object *image_box) {
  // An exposure that arrives after the answer leaves the dialog hidden.
  if (!(dialog->flags & OBJ_SHOWN)) return;
  // No button having the focus marks the first exposure. Giving it to first_focus, which should be
  // one of the buttons, makes later exposures skip this block instead of showing everything again
  // and pulling the focus back.
  if (focus_index(buttons) < 0) {
    for (int i = 0; i < part_count; ++i)
      if (parts[i]) i_show(parts[i]);
    i_show(dialog);
    if (first_focus) setfocus(first_focus, 1);
  }
  if (image_box) start_anim(image_box->name);
}

int dial_message(const dial_parts &p, int msg, gui_object *src, unsigned short wparam, intptr_t lparam) {
  switch (msg) {
    // A release returns 1 so that the dialog's own procedure can take it as the answer; a press is
    // consumed here.
    case GM_BUTTON:
      // Only a release counts.
      return wparam & 32 ? 1 : -1;
    case GM_EXPOSE: {
      // Two fixed parts leave room for six buttons; the bound on n keeps a longer list from
      // running past the array.
      gui_object *parts[8] = {p.image_box, p.message};
      int n = 2;
      for (int i = 0; i < p.buttons.count && n < 8; ++i) parts[n++] = p.buttons.list[i];
      dial_expose(p.dialog, parts, n, p.buttons, p.first_focus, p.image_box);
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      // Drawn with the separator right under the message: at y 20 and height 50 it lies at 70. The
      // message must therefore exist. Without an event the region is null and the frame is not
      // clipped.
      draw_dial_frame(p.dialog, p.frame_attribute, p.attribute, p.shadow_in, p.shadow_out,
                      p.message->y + p.message->height, ev ? ev->region : nullptr);
      return -1;
    }
    case GM_HELP:
      return dial_help(p.dialog, p.attribute, p.help_token);
    case GM_IMAGE_NAME:
      send_msg(GM_IMAGE_NAME, src, p.image_box, wparam, lparam);
      return -1;
    case GM_NEXT_BUTTON: case GM_TAB:
      dial_cycle_focus(p.buttons, 1);
      return -1;
    case GM_PREVIOUS_BUTTON: case GM_SHIFT_TAB:
      dial_cycle_focus(p.buttons, -1);
      return -1;
    case GM_XEVENT:
      return dial_xevent(p.dialog, p.buttons, reinterpret_cast<gui_xevent *>(lparam), p.track_geometry);
    default:
      return 1;
  }
}
