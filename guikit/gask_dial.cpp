/*
 * Runs the yes/no question on a single dialog that is created at first use and then reused.
 * async_askok fills it, lays it out and shows it; askok_proc turns button presses, aborts and
 * closing into an answer, and answer_with hides the dialog and posts that answer. gui_askok is
 * built on top: it passes askok_user_proc as the user procedure, which stores the answer in two
 * static variables while a nested loop runs. Those variables hold one synchronous question at a
 * time.
 */
#include "guikit/gask_dial.h"

#include <algorithm>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gdialog.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimbox.h"
#include "guikit/glabel.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "runtime/log.h"

static constexpr int MODULE = 801;
static constexpr const char *DIALOG = "askok_window";

// The synchronous form's answer.
static int answer_received = 0;
static int answer = 0;

// Gives null for null and for an object of another kind, so the result of a name lookup can be
// passed in directly.
gui_askok_dial *as_askok_dial(gui_object *obj) {
  return obj && obj->type == GUI_ASKOK_DIAL ? reinterpret_cast<gui_askok_dial *>(obj) : nullptr;
}

// YES, NO, HELP: the order of the focus cycle.
static gui_object *const *buttons_of(gui_askok_dial *d, gui_object *(&out)[3]) {
  // Fills the caller's array and returns it, so the call fits inside an initializer; the array
  // must outlive the use of the result. The order is also the left-to-right placement in lay_out.
  out[0] = d->yes_button;
  out[1] = d->no_button;
  out[2] = d->help_button;
  return out;
}

static gui_askok_dial *create_dialog(gui_object *shell) {
  gui_object *obj = alloc_xobject(GUI_ASKOK_DIAL, DIALOG, sizeof(gui_askok_dial));
  gui_askok_dial *d = as_askok_dial(obj);
  if (!d) return nullptr;
  d->attribute = static_cast<int16_t>(get_attr_num("DIAL_BOX", "MAIN"));
  d->frame_attribute = static_cast<int16_t>(get_attr_num("TOOLBAR", "MAIN"));
  d->shadow_in = static_cast<int16_t>(get_shad_num(d->attribute, "IN"));
  d->shadow_out = static_cast<int16_t>(get_shad_num(d->attribute, "OUT"));
  // The window has to exist before the parts, which are created with the dialog as their parent.
  if (!dial_create_window(obj, shell, "Question", d->attribute)) return nullptr;
  obj->class_proc = askok_proc;
  d->message = dial_label("askok_msg", obj);
  d->yes_button = dial_button("askok_valibutton", obj);
  d->no_button = dial_button("askok_abortbutton", obj);
  d->help_button = dial_button("askok_helpbutton", obj);
  d->image_box = dial_image_box("askok_image", obj, d->attribute, askok_bits);
  if (!d->message || !d->yes_button || !d->no_button || !d->help_button || !d->image_box) return nullptr;
  return d;
}

// Sizes and places every part around the question.
static bool lay_out(gui_askok_dial *d, gui_object *shell, int sx, int sy, const char *text) {
  gui_object *obj = &d->header;
  dial_metrics k{};
  if (!dial_measure(d->message, d->image_box, text, get_shad_attr(obj, d->shadow_in, 1), &k)) return false;
  gui_object *b[3];
  buttons_of(d, b);
  int bw = 0, bh = 0;
  dial_button_size(b, 3, &bw, &bh);
  const int s = k.s;
  // Never narrower than its three buttons with a gap of 2s between them.
  const int W = std::max(std::max(k.iw + k.tw + 3 * k.m, 50) + 8 * s, 3 * bw + 8 * s);
  // Image and text share one height, that of the taller plus two margins, so they line up.
  const int K = std::max(k.ih, k.th) + k.A + k.D;
  const int R = W - (4 * s + 2 * k.m + k.iw);
  // Four equal gaps surround three buttons. With s = 2, bw = 60 and the least width 3 * 60 + 16 =
  // 196, G is 4 and the buttons start at 4, 68 and 132.
  const int G = (W - 3 * bw) / 4;
  // From the top: 4s, the K band, 4s, the buttons and 6s below them.
  const int H = 14 * s + K + bh;
  dial_place(obj, shell, sx, sy, W, H);
  i_move_resize(d->image_box, 4 * s + k.m, 4 * s, std::max(k.iw, 1), K);
  // The text is centred in the room right of the image. The width is at least 1 because X allows
  // no window of width 0.
  i_move_resize(d->message, 4 * s + k.m + k.iw + R / 2 - k.tw / 2, 4 * s, std::max(k.tw, 1), K);
  for (int i = 0; i < 3; ++i) i_move_resize(b[i], G + i * (G + bw), 8 * s + K, bw, bh);
  return true;
}

// The dialog may still be up from an earlier question and its animation loaded, so both are ended
// before the failure is reported.
static void refuse(gui_askok_dial *d, const char *why) {
  if (d) {
    stop_anim(d->image_box->name);
    i_hide(&d->header);
  }
  GUI_BAD_END(MODULE, why);
}

gui_object *async_askok(const char *text, gui_proc user_proc, const char *help) {
  OKU_LOG(40, MODULE, 0, "Entering");
  if (!text || !*text) {
    GUI_BAD_END(MODULE, "No question.");
    return nullptr;
  }
  const char *yes = dial_word("YES"), *no = dial_word("NO"), *help_word = dial_word("HELP");
  gui_object *shell = find_top_shell(getfocus());
  if (!shell || !is_windowed(shell) || !shell->display) {
    GUI_BAD_END(MODULE, "No top-level shell.");
    return nullptr;
  }
  gui_askok_dial *d = as_askok_dial(name_to_object(DIALOG, 0));
  if (!d && !(d = create_dialog(shell))) {
    GUI_BAD_END(MODULE, "Can't create the question.");
    return nullptr;
  }
  gui_object *obj = &d->header;
  // The procedure of this question: every opening hears its own answer.
  obj->user_proc = user_proc;
  // Set at each opening, since the reused dialog may now belong to another shell than the one it
  // was created for.
  XSetTransientForHint(obj->display, obj->window, shell->window);
  // Only the pointer is kept, so the caller's string must stay valid while the dialog can ask for
  // help.
  d->help_token = help;
  dial_load_anim(d->image_box, "askok_dial_animlst");
  dial_button_reset(d->yes_button, yes);
  dial_button_reset(d->no_button, no);
  dial_button_reset(d->help_button, help_word);
  int sx = 0, sy = 0;
  if (!dial_shell_origin(shell, &sx, &sy)) {
    refuse(d, "Can't find the shell's position.");
    return nullptr;
  }
  if (!as_imbox(d->image_box)->image || !lay_out(d, shell, sx, sy, text)) {
    refuse(d, "The question has no image.");
    return nullptr;
  }
  i_change_labelcont(d->message, text);
  // The dialog comes last, so that its parts are already shown when it appears.
  for (gui_object *part : {d->image_box, d->message, d->yes_button, d->no_button, d->help_button, obj}) i_show(part);
  setfocus(d->no_button, 1);
  OKU_LOG(40, MODULE, 0, "Normal end");
  return obj;
}

int askok_user_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t) {
  if (msg != GM_YES_NO) return 0;
  answer = wparam;
  answer_received = -1;
  return -1;
}

int gui_askok(const char *text, const char *help) {
  if (!global_topshell) return 0;
  // Read before the dialog opens, because async_askok moves the focus to the NO button.
  gui_object *before = getfocus();
  // Cleared before opening, or the answer to the previous question would count for this one.
  answer_received = 0;
  answer = 0;
  gui_object *dialog = async_askok(text, askok_user_proc, help);
  if (!dialog) return 0;
  set_modal(dialog);
  dial_loop(answer_received);
  unset_modal();
  if (before) {
    i_sensitive(before);
    setfocus(before, 1);
  }
  // If the loop ends without an answer, the result is that of NO.
  return answer_received ? answer : 0;
}

static void answer_with(gui_askok_dial *d, int yes) {
  stop_anim(d->image_box->name);
  i_hide(&d->header);
  // Posted rather than called, so the user procedure hears the answer after the dialog has been
  // hidden.
  post_msg(GM_YES_NO, &d->header, &d->header, yes ? -1 : 0, 0);
}

int askok_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_askok_dial *d = as_askok_dial(obj);
  GUI_ASSERT(d, 0);
  gui_object *list[3];
  // Built afresh for each message; it refers to list, which therefore has to live until
  // dial_message returns.
  const dial_parts parts{obj,          d->attribute, d->frame_attribute, d->shadow_in, d->shadow_out,
                         d->image_box, d->message,   {buttons_of(d, list), 3}, d->no_button, d->help_token,
                         true};
  int r = dial_message(parts, msg, src, wparam, lparam);
  // A result of 1 leaves the message to the cases below; it becomes 0 unless one of them takes it.
  if (r == 1) {
    r = 0;
    if (msg == GM_BUTTON && (src == d->yes_button || src == d->no_button)) {
      answer_with(d, src == d->yes_button);
      r = -1;
    } else if (msg == GM_BUTTON && src == d->help_button) {
      // Asking for help is no answer: the dialog stays open and a synchronous caller goes on
      // waiting.
      post_msg(GM_HELP, obj, obj, 0, 0);
      r = -1;
    } else if (msg == GM_ABORT || msg == GM_WM_CLOSE) {
      // Aborting or closing the window counts as NO, so a waiting gui_askok is released as well.
      answer_with(d, 0);
      r = -1;
    }
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
