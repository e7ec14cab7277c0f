/*
 * Shows a failure text in one reusable modal window and waits for the operator to acknowledge it.
 * error_dial saves the focus, opens the window through async_error and loops on the static flag
 * acknowledged; async_error finds or creates the dialog, fills it, lays it out and shows it. A
 * click then reaches error_proc, which hides the window and posts GM_YES_NO to the dialog, and
 * error_user_proc turns that message into the flag. The shared can_display_errors is 0 from the
 * opening until an acknowledgement or a refusal sets it back to -1.
 */
#include "guikit/gerr_dial.h"

#include <algorithm>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gdialog.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimbox.h"
#include "guikit/ginf_dial.h"
#include "guikit/glabel.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "runtime/log.h"

static constexpr int MODULE = 825;
static constexpr const char *DIALOG = "error_window";

// Set to -1 by error_user_proc and waited for by error_dial, which clears it before opening; a
// value left from the previous dialog would count as an answer.
static int acknowledged = 0;

// Null for a null object or one of another type; the cast holds because header is the first member
// of gui_error_dial.
gui_error_dial *as_error_dial(gui_object *obj) {
  return obj && obj->type == GUI_ERROR_DIAL ? reinterpret_cast<gui_error_dial *>(obj) : nullptr;
}

// OK, HELP: the order of the focus cycle.
static gui_object *const *buttons_of(gui_error_dial *d, gui_object *(&out)[2]) {
  out[0] = d->ok_button;
  out[1] = d->help_button;
  return out;
}

// Runs when no dialog is found under the name; later openings reuse the result. The main attribute
// is fetched first because the shadows, the window and the image box are made from it.
static gui_error_dial *create_dialog(gui_object *shell) {
  gui_object *obj = alloc_xobject(GUI_ERROR_DIAL, DIALOG, sizeof(gui_error_dial));
  gui_error_dial *d = as_error_dial(obj);
  if (!d) return nullptr;
  d->attribute = static_cast<int16_t>(get_attr_num("DIAL_BOX", "MAIN"));
  d->frame_attribute = static_cast<int16_t>(get_attr_num("TOOLBAR", "MAIN"));
  d->shadow_in = static_cast<int16_t>(get_shad_num(d->attribute, "IN"));
  d->shadow_out = static_cast<int16_t>(get_shad_num(d->attribute, "OUT"));
  if (!dial_create_window(obj, shell, "Message", d->attribute)) return nullptr;
  obj->class_proc = error_proc;
  d->message = dial_label("error_msg", obj);
  d->ok_button = dial_button("error_valibutton", obj);
  d->help_button = dial_button("error_helpbutton", obj);
  d->image_box = dial_image_box("error_image", obj, d->attribute, error_bits);
  if (!d->message || !d->ok_button || !d->help_button || !d->image_box) return nullptr;
  return d;
}

// Works outwards from the measured image (iw, ih) and text (tw, th) to the window size, then
// places the parts. With s=2, m=4, iw=32, tw=200 and bw=60, W is max(244 + 16, 132) = 260.
static bool lay_out(gui_error_dial *d, gui_object *shell, int sx, int sy, const char *text) {
  gui_object *obj = &d->header;
  dial_metrics k{};
  if (!dial_measure(d->message, d->image_box, text, get_shad_attr(obj, d->shadow_in, 1), &k)) return false;
  gui_object *b[2];
  buttons_of(d, b);
  int bw = 0, bh = 0;
  dial_button_size(b, 2, &bw, &bh);
  const int s = k.s;
  // Never narrower than its two buttons with a gap of 2s around them.
  const int W = std::max(std::max(k.iw + k.tw + 3 * k.m, 50) + 8 * s, 2 * bw + 6 * s);
  const int K = std::max(k.ih, k.th) + k.A + k.D;
  // The text is centred in R, the room from the image's right edge to m before the window's edge.
  // In the same example R is 212 and the text starts at 44 + 106 - 100 = 50.
  const int R = W - (4 * s + 2 * k.m + k.iw);
  // The spare width makes three gaps: W=260 and bw=60 give G=46, so OK starts at 46 and HELP at
  // 152.
  const int G = (W - 2 * bw) / 3;
  const int H = 10 * s + K + bh + 2 * (bh / 4);
  dial_place(obj, shell, sx, sy, W, H);
  i_move_resize(d->image_box, 4 * s + k.m, 4 * s, std::max(k.iw, 1), K);
  i_move_resize(d->message, 4 * s + k.m + k.iw + R / 2 - k.tw / 2, 4 * s, std::max(k.tw, 1), K);
  i_move_resize(d->ok_button, G, 6 * s + K + bh / 4, bw, bh);
  i_move_resize(d->help_button, 2 * G + bw, 6 * s + K + bh / 4, bw, bh);
  return true;
}

// A refused opening: the dialog hidden, and failures shown again.
static gui_object *refuse(gui_error_dial *d, const char *why) {
  // Null when the opening is refused before there is a dialog to hide.
  if (d) {
    stop_anim(d->image_box->name);
    i_hide(&d->header);
  }
  can_display_errors = -1;
  GUI_BAD_END(MODULE, why);
  return nullptr;
}

gui_object *async_error(const char *text, gui_proc user_proc, const char *key) {
  OKU_LOG(40, MODULE, 0, "Entering");
  // Failures raised while the dialog is up go to the log only.
  can_display_errors = 0;
  if (!text || !*text) return refuse(nullptr, "No error text.");
  const char *ok = dial_word("OK"), *help_word = dial_word("HELP");
  gui_object *shell = find_top_shell(getfocus());
  if (!shell || !is_windowed(shell) || !shell->display) return refuse(nullptr, "No top-level shell.");
  gui_error_dial *d = as_error_dial(name_to_object(DIALOG, 0));
  if (!d && !(d = create_dialog(shell))) return refuse(nullptr, "Can't create the error dialog.");
  gui_object *obj = &d->header;
  obj->user_proc = user_proc;
  // Renewed at each opening, since the focus may now be in another shell than the one the dialog
  // was created over.
  XSetTransientForHint(obj->display, obj->window, shell->window);
  d->help_token = key;
  dial_load_anim(d->image_box, "err_dial_animlst");
  dial_button_reset(d->ok_button, ok);
  dial_button_reset(d->help_button, help_word);
  int sx = 0, sy = 0;
  if (!dial_shell_origin(shell, &sx, &sy)) return refuse(d, "Can't find the shell's position.");
  if (!as_imbox(d->image_box)->image || !lay_out(d, shell, sx, sy, text))
    return refuse(d, "The error dialog has no image.");
  i_change_labelcont(d->message, text);
  for (gui_object *part : {d->image_box, d->message, d->ok_button, d->help_button, obj}) i_show(part);
  setfocus(d->ok_button, 1);
  OKU_LOG(40, MODULE, 0, "Normal end");
  return obj;
}

// The wparam is not looked at, so Escape and the window's close end the wait just as OK does.
int error_user_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_YES_NO) return 0;
  acknowledged = -1;
  return -1;
}

void error_dial(const char *text, const char *key) {
  if (!global_topshell) return;
  gui_object *before = getfocus();
  // The dialog takes the focus even when the failure comes from inside a focus change.
  const int guard = is_in_set_focus;
  is_in_set_focus = 0;
  acknowledged = 0;
  gui_object *dialog = async_error(text, error_user_proc, key);
  if (!dialog) {
    is_in_set_focus = guard;
    return;
  }
  set_modal(dialog);
  can_hide_tamtam();
  dial_loop(acknowledged);
  unset_modal();
  is_in_set_focus = guard;
  // Nothing may have had the focus before; otherwise that object is made sensitive first and then
  // focused again.
  if (before) {
    i_sensitive(before);
    setfocus(before, 1);
  }
}

// The window is hidden and can_display_errors restored before the post, so the handler of
// GM_YES_NO finds the dialog closed and failures displayable again.
static void acknowledge(gui_error_dial *d, int ok) {
  stop_anim(d->image_box->name);
  i_hide(&d->header);
  can_display_errors = -1;
  post_msg(GM_YES_NO, &d->header, &d->header, ok ? -1 : 0, 0);
}

int error_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_error_dial *d = as_error_dial(obj);
  GUI_ASSERT(d, 0);
  gui_object *list[2];
  const dial_parts parts{obj,          d->attribute, d->frame_attribute, d->shadow_in, d->shadow_out,
                         d->image_box, d->message,   {buttons_of(d, list), 2}, d->ok_button, d->help_token,
                         false};
  // dial_message sees the message first; an answer of 1 leaves it to the tests below, and another
  // answer is passed on unchanged.
  int r = dial_message(parts, msg, src, wparam, lparam);
  if (r == 1) {
    r = 0;
    if (msg == GM_BUTTON && src == d->ok_button) {
      acknowledge(d, 1);
      r = -1;
    } else if (msg == GM_BUTTON && src == d->help_button) {
      // HELP leaves the dialog open: the request is posted to the dialog itself as a separate
      // message.
      post_msg(GM_HELP, obj, obj, 0, 0);
      r = -1;
    } else if (msg == GM_ABORT || msg == GM_WM_CLOSE) {
      acknowledge(d, 0);
      r = -1;
    }
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
