/*
 * Keeps a single pop-up window, created at the first notice and reused for later ones, that shows
 * a text beside an animated sign. A new text hides the window, lays it out again over the focused
 * shell and draws it before returning. The timer message hides the pop-up only after the caller
 * has allowed it through the shared flag, which each new notice clears again, so a long operation
 * can keep its notice up until it is done.
 */
#include "guikit/ginf_dial.h"

#include <algorithm>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gdialog.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimbox.h"
#include "guikit/glabel.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "runtime/log.h"

static constexpr int MODULE = 841;
static constexpr const char *POPUP = "tamtam_window";

// Zero while the notice must stay, -1 once it may go. A timer that fires while this is zero leaves
// the pop-up on the screen.
static int may_hide = 0;

gui_inf_dial *as_inf_dial(gui_object *obj) {
  return obj && obj->type == GUI_INF_DIAL ? reinterpret_cast<gui_inf_dial *>(obj) : nullptr;
}

static gui_inf_dial *create_popup(gui_object *shell) {
  gui_object *obj = alloc_xobject(GUI_INF_DIAL, POPUP, sizeof(gui_inf_dial));
  gui_inf_dial *p = as_inf_dial(obj);
  if (!p) return nullptr;
  const int attr = get_attr_num("DIAL_BOX", "MAIN");
  p->frame_attribute = static_cast<int16_t>(get_attr_num("TOOLBAR", "MAIN"));
  p->shadow_in = static_cast<int16_t>(get_shad_num(attr, "IN"));
  p->shadow_out = static_cast<int16_t>(get_shad_num(attr, "OUT"));
  if (!dial_create_window(obj, shell, "Information", attr)) return nullptr;
  obj->class_proc = inf_proc;
  // The window manager neither places nor decorates such a window, so the position comes from
  // lay_out and the border from draw_dial_frame.
  override_redirect_window(obj, 1);
  set_pointer(obj, WAIT_POINTER);
  p->message = dial_label("inf_msg", obj);
  p->image_box = dial_image_box("inf_image", obj, attr, info_bits);
  return p;
}

// Puts the image at the left and centres the text in the space to its right. With s = 2, m = 10,
// an image 32 wide and a text 100 wide, W = 162 + 16 = 178, the image starts at 18, R = 178 - 60 =
// 118 and the text starts at 50 + 59 - 50 = 59.
static bool lay_out(gui_inf_dial *p, gui_object *shell, int sx, int sy, const char *text) {
  dial_metrics k{};
  if (!dial_measure(p->message, p->image_box, text, get_shad_attr(&p->header, p->shadow_in, 1), &k)) return false;
  const int s = k.s;
  const int W = std::max(k.iw + k.tw + 3 * k.m, 50) + 8 * s;
  const int K = std::max(k.ih, k.th) + k.A + k.D;
  const int H = K + 8 * s;
  const int R = W - (4 * s + 2 * k.m + k.iw);
  dial_place(&p->header, shell, sx, sy, W, H);
  i_move_resize(p->image_box, 4 * s + k.m, H / 2 - k.ih / 2, std::max(k.iw, 1), std::max(k.ih, 1));
  i_move_resize(p->message, 4 * s + k.m + k.iw + R / 2 - k.tw / 2, 4 * s, std::max(k.tw, 1), K);
  // The label takes the text only once the layout has succeeded; tamtam compares against it to
  // decide whether the layout can be reused.
  i_set_labelcont(p->message, text);
  return true;
}

static void set_sync(Display *dpy, bool on) {
  // When gui_sync is set the connection is left alone, so that the end of a notice does not switch
  // that mode off.
  if (!gui_sync && !gui_display_gone) XSynchronize(dpy, on ? True : False);
}

// Shows the pop-up and draws it at once, its exposures included, so that the
// notice is on the screen even when the caller blocks next.
static void show_now(gui_inf_dial *p) {
  gui_object *obj = &p->header;
  may_hide = 0;
  add_timer(obj, TAMTAM_TIMER, tamtam_timeout, 0);
  // The children are shown before their parent, so the pop-up appears with both already in place.
  i_show(p->image_box);
  i_show(p->message);
  i_show(obj);
  start_anim(p->image_box->name);
  draw_dial_frame(obj, p->frame_attribute, p->frame_attribute, p->shadow_in, p->shadow_out, -1, nullptr);
  draw_imbox(p->image_box);
  draw_labelcont(p->message, 0);
  perform_all_exposure(obj);
}

void tamtam(const char *text) {
  if (!text || !*text) {
    GUI_BAD_END(MODULE, "No notice.");
    return;
  }
  if (!global_topshell) return;
  gui_object *shell = find_top_shell(getfocus());
  if (!shell || !is_windowed(shell) || !shell->display) {
    GUI_BAD_END(MODULE, "No top-level shell.");
    return;
  }
  gui_inf_dial *p = as_inf_dial(name_to_object(POPUP, 0));
  if (!p && !(p = create_popup(shell))) {
    GUI_BAD_END(MODULE, "Can't create the information pop-up.");
    return;
  }
  // create_popup does not check its two children, so a missing one is caught here.
  if (!p->image_box || !p->message) return;
  gui_object *obj = &p->header;
  Display *dpy = obj->display;
  const char *shown = i_get_labelcont(p->message);
  // The same text needs no new layout. If the pop-up is still up, clearing the flag is enough to
  // keep it there; if it was hidden, it comes back at its former place.
  if (shown && std::strcmp(shown, text) == 0) {
    may_hide = 0;
    if (obj->flags & OBJ_SHOWN) return;
    set_sync(dpy, true);
    show_now(p);
    set_sync(dpy, false);
    return;
  }
  set_sync(dpy, true);
  XSetTransientForHint(dpy, obj->window, shell->window);
  // Hidden first, so that the move, the resize and the new text are not seen one by one.
  if (obj->flags & OBJ_SHOWN) i_hide(obj);
  dial_load_anim(p->image_box, "inf_dial_animlst");
  int sx = 0, sy = 0;
  const char *why = nullptr;
  if (!dial_shell_origin(shell, &sx, &sy)) {
    why = "Can't find the shell's position.";
  } else if (!as_imbox(p->image_box)->image || !lay_out(p, shell, sx, sy, text)) {
    why = "The information pop-up has no image.";
  }
  if (why) {
    GUI_BAD_END(MODULE, why);
  } else {
    show_now(p);
  }
  // Reached after a failure too, so synchronous mode never outlasts the call; the pop-up then
  // stays hidden.
  set_sync(dpy, false);
}

void can_hide_tamtam() {
  gui_object *obj = name_to_object(POPUP, 0);
  if (!as_inf_dial(obj)) return;
  may_hide = -1;
  add_timer(obj, TAMTAM_TIMER, tamtam_timeout, 0);
}

static void hide_popup(gui_inf_dial *p) {
  // The animation is stopped before the window goes, so that it does not keep stepping unseen.
  if (p->image_box) stop_anim(p->image_box->name);
  i_hide(&p->header);
}

int inf_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_inf_dial *p = as_inf_dial(obj);
  GUI_ASSERT(p, 0);
  int r = 0;
  switch (msg) {
    case GM_TIMER:
      if (may_hide) hide_popup(p);
      r = -1;
      break;
    case GM_ABORT: case GM_WM_CLOSE:
      i_hide(obj);
      r = -1;
      break;
    case GM_EXPOSE: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      draw_dial_frame(obj, p->frame_attribute, p->frame_attribute, p->shadow_in, p->shadow_out, -1,
                      ev ? ev->region : nullptr);
      r = -1;
      break;
    }
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
