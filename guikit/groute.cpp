/*
 * Decides which object receives a message and supplies the fallback answers. dispatch_msg passes a
 * message with a destination straight on; raw X events without one go through the routers table by
 * type. Key, button and some other routers may first turn the event into a toolkit message with
 * become. focus_rule then chooses between the focus object and the object of the event's window,
 * moving the focus when needed. Whatever finds no taker ends in drop. def_msg_proc gives the
 * default reactions, such as closing a screen or stepping to the next object.
 */
#include "guikit/groute.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/ghelp.h"
#include "guikit/gkey.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "guikit/gstartup.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 851;

// -1 just while help_debug performs its message, else 0.
int Ghelp_debug = 0;
// Root window position of the pointer at the last button or motion event routed here.
int Gmouse_x = 0, Gmouse_y = 0;

// Why a message was dropped: the number after "[L" in the trace.
enum Drop : int {
  DROP_NUMBER_0 = 1,
  DROP_NO_FOCUS = 2,
  DROP_NO_RECORD = 3,
  DROP_KEY_PRESS = 4,
  DROP_NO_OBJECT = 5,
  DROP_MODAL = 6,
  DROP_HELP_DEBUG = 7,
  DROP_REFUSED_CLICK = 8,
  DROP_NOT_FOR_FOCUS = 9,
  DROP_BUTTON3_MOTION = 10,
  DROP_EXPOSURE = 11,
  DROP_PROPERTY = 12,
  DROP_MAPPING = 13,
};

// The 0 returned here becomes the result of the whole dispatch, whether or not the trace is
// printed.
static int drop(gui_msg *m, Drop why) {
  if (msg_debug)
    std::fprintf(stderr, "!Not using msg\t (%ld): %s [L%d]\n", static_cast<long>(m->serial),
                 message_str(m->number, m->src, m->dest, m->wparam, m->lparam).c_str(), static_cast<int>(why));
  return 0;
}

static int deliver(gui_msg *m, gui_object *to) {
  m->dest = to;
  return perform_msg(m);
}

static int deliver_to_focus(gui_msg *m) {
  // Tested first so that the texts are built only when level 80 is logged. focus must not be null
  // here; the callers see to that.
  if (nl_logon(80)) {
    if (m->number == GM_XEVENT) {
      const auto *ev = reinterpret_cast<const gui_xevent *>(m->lparam);
      OKU_LOG(80, MODULE, 0, "Got event(%s): Sending it to <%s>", event_str(&ev->event), focus->name);
    } else {
      OKU_LOG(80, MODULE, 0, "Got message(%s): Sending it to <%s>",
              message_str(m->number, m->src, focus, m->wparam, m->lparam).c_str(), focus->name);
    }
  }
  return deliver(m, focus);
}

// Turns the message into a toolkit message without source or destination; the
// event record stays the dispatcher's.
static void become(gui_msg *m, int number, int wparam) {
  m->number = number;
  m->src = m->dest = nullptr;
  m->wparam = static_cast<uint16_t>(wparam);
  m->lparam = 0;
}

// F2 and the right button do nothing outside the modal windows in modal mode.
static bool modal_blocks(gui_object *target) { return is_in_modal_mode() && !parent_id_modal(target); }

static bool takes_pointer(gui_object *target) {
  // A focus_refusal of -1 marks an object that gets pointer events even though it doesn't take the
  // focus.
  return target && (can_accept_focus(target) || target->focus_refusal == -1);
}

// A click refused in modal mode: the focus object hears of it and its screen or
// dialog comes back on top.
static void refuse_click() {
  // Kept in a local, since handling the message may change focus.
  gui_object *holder_of_focus = focus;
  send_msg(GM_ILL_BUTPRESS, nullptr, holder_of_focus, 0, 0);
  gui_object *holder = parent_screen_or_dialog(holder_of_focus);
  if (!holder || !(holder->flags & OBJ_SHOWN)) return;
  i_show(holder);
  gui_object *clip = holder->parent;
  // A screen inside a shell's clip window needs that shell brought up as well.
  if (holder->type == GUI_SCREEN && clip && clip->type == GUI_CLIP_WND && clip->parent &&
      clip->parent->type == GUI_SHELL)
    shell_show(clip->parent);
}

// ev is the event the message came from (null for a plain message).
static int focus_rule(gui_msg *m, gui_xevent *ev) {
  if (!focus) {
    gui_object *target = ev ? dest_id(&ev->event) : nullptr;
    if (!target) return drop(m, DROP_NO_OBJECT);
    setfocus(target, 1);
    // A screen (or the empty part of a window) takes no focus: an object of its
    // screen does, else a key or click after a closed window left none went nowhere.
    if (gui_object *screen = focus ? nullptr : parent_screen_or_dialog(target); screen && screen->type == GUI_SCREEN)
      focus_in_screen(screen);
    if (!focus) return drop(m, DROP_NO_FOCUS);
    // ev can't be null here, as a null one leaves target null. A key goes to whichever object got
    // the focus; a press goes on only to the object it hit, which must have taken the focus or
    // have a focus_refusal of -1.
    if (focus == target || ev->event.type != ButtonPress) return deliver_to_focus(m);
    return target->focus_refusal == -1 ? deliver(m, target) : drop(m, DROP_REFUSED_CLICK);
  }
  // Only a press outside the focus window can move the focus; other events belong to the focus
  // object.
  if (!ev || ev->event.type != ButtonPress || ev->event.xany.window == focus->window) return deliver_to_focus(m);
  gui_object *target = dest_id(&ev->event);
  if (!target) return drop(m, DROP_NO_OBJECT);
  // Has to come before setfocus: in modal mode a press on an object that can't accept the focus
  // must leave the focus where it is.
  if (is_in_modal_mode() && !can_accept_focus(target) && target->focus_refusal != -1) {
    refuse_click();
    return drop(m, DROP_REFUSED_CLICK);
  }
  setfocus(target, 1);
  // setfocus may leave the focus on another object. The press is then refused and the focus object
  // told, unless the target takes pointer events without focus.
  if (focus != target && target->focus_refusal != -1) {
    send_msg(GM_ILL_BUTPRESS, nullptr, focus, 0, 0);
    return drop(m, DROP_REFUSED_CLICK);
  }
  return deliver(m, target);
}

static int route_key(gui_msg *m, gui_xevent *ev) {
  KeySym sym;
  // The decoded text and keysym stay in the event record, where default_for_event reads the keysym
  // later.
  decode_key_press(&ev->event, &sym, ev->key_text);
  ev->keysym = static_cast<uint32_t>(sym);
  const bool release = ev->event.type == KeyRelease;
  switch (sym) {
    case XK_F1: case XK_Help:
      // Help, abort and refresh act on the release; the press is dropped so that one stroke
      // doesn't act twice.
      if (!release) return drop(m, DROP_KEY_PRESS);
      become(m, GM_HELP, 0);
      return focus_rule(m, ev);
    case XK_Escape: case XK_F3:
      if (!release) return drop(m, DROP_KEY_PRESS);
      // Tested here because focus_rule would hand GM_ABORT to the focus object even when the
      // event's window belongs to no object.
      if (!dest_id(&ev->event)) return drop(m, DROP_NO_OBJECT);
      become(m, GM_ABORT, 0);
      return focus_rule(m, ev);
    case XK_F2:
      if (!focus) return drop(m, DROP_NO_FOCUS);
      if (modal_blocks(focus)) return drop(m, DROP_MODAL);
      // Press and release are both sent, told apart by wparam: 2 and 4 for the key, against 8 and
      // 16 for the right button.
      become(m, GM_CALL_MENU, release ? 4 : 2);
      return deliver(m, focus);
    case XK_F5:
      if (!release) return drop(m, DROP_KEY_PRESS);
      become(m, GM_REFRESH, 0);
      return focus_rule(m, ev);
    default:
      return focus_rule(m, ev);
  }
}

static int route_button(gui_msg *m, gui_xevent *ev) {
  const XButtonEvent &b = ev->event.xbutton;
  const bool press = ev->event.type == ButtonPress;
  Gmouse_x = b.x_root;
  Gmouse_y = b.y_root;
  const int code = press ? 8 : 16;
  if (b.button == Button3) {
    // With Shift or Control the right button is kept for help debugging: the event is dropped
    // afterwards even when that debugging is off, so no menu opens.
    if (b.state & ShiftMask) {
      get_icon_name(m, code);
      return drop(m, DROP_HELP_DEBUG);
    }
    if (b.state & ControlMask) {
      get_token_stack(m, code);
      return drop(m, DROP_HELP_DEBUG);
    }
    gui_object *target = dest_id(&ev->event);
    if (!target) return drop(m, DROP_NO_OBJECT);
    if (modal_blocks(target)) return drop(m, DROP_MODAL);
    become(m, GM_CALL_MENU, code);
    return deliver(m, target);
  }
  // A release in the focus window goes to the focus object. Elsewhere it goes to the object under
  // it, if that takes pointer events, and the focus doesn't move.
  if (press || !focus || b.window == focus->window) return focus_rule(m, ev);
  gui_object *target = dest_id(&ev->event);
  return takes_pointer(target) ? deliver(m, target) : drop(m, DROP_NOT_FOR_FOCUS);
}

static int route_motion(gui_msg *m, gui_xevent *ev) {
  Gmouse_x = ev->event.xmotion.x_root;
  Gmouse_y = ev->event.xmotion.y_root;
  if (ev->event.xmotion.state & Button3Mask) return drop(m, DROP_BUTTON3_MOTION);
  gui_object *target = dest_id(&ev->event);
  return takes_pointer(target) ? deliver(m, target) : drop(m, DROP_NOT_FOR_FOCUS);
}

static int route_to_window(gui_msg *m, gui_xevent *ev) {
  gui_object *target = dest_id(&ev->event);
  return target ? deliver(m, target) : drop(m, DROP_NO_OBJECT);
}

static int route_expose(gui_msg *m, gui_xevent *) {
  // Exposures travel as GM_EXPOSE, merged per window.
  assert_error(__FILE__, __LINE__);
  return drop(m, DROP_EXPOSURE);
}

static int route_no_expose(gui_msg *m, gui_xevent *) { return drop(m, DROP_EXPOSURE); }

static int route_property(gui_msg *m, gui_xevent *ev) {
  gui_object *owner = dest_id(&ev->event);
  gui_object *screen = owner ? get_current_screen() : nullptr;
  // Property changes matter only to drag and drop. When dnd_treat_notify accepts one, the current
  // screen hears of it, not the object owning the window.
  if (!screen || !dnd_treat_notify(&ev->event.xproperty, owner)) return drop(m, DROP_PROPERTY);
  become(m, GM_DND_NOTIFY, 0);
  return deliver(m, screen);
}

static int route_client_message(gui_msg *m, gui_xevent *ev) {
  const XClientMessageEvent &c = ev->event.xclient;
  // Only the window manager's delete request becomes GM_WM_CLOSE. While wm_protocols is still 0 no
  // message can match it, so client messages follow the focus rule.
  if (!wm_protocols || c.message_type != wm_protocols || static_cast<Atom>(c.data.l[0]) != wm_delete_window)
    return focus_rule(m, ev);
  gui_object *target = dest_id(&ev->event);
  if (!target) return drop(m, DROP_NO_OBJECT);
  become(m, GM_WM_CLOSE, 0);
  return deliver(m, target);
}

static int route_mapping(gui_msg *m, gui_xevent *ev) {
  // Xlib keeps the keyboard mapping in a cache; without the refresh, later keys would be decoded
  // with the old one.
  XRefreshKeyboardMapping(&ev->event.xmapping);
  return drop(m, DROP_MAPPING);
}

using event_router = int (*)(gui_msg *m, gui_xevent *ev);
// Indexed by event type; the types without a row follow the focus rule.
static constexpr auto routers = [] {
  std::array<event_router, LASTEvent> t{};
  t[KeyPress] = t[KeyRelease] = route_key;
  t[ButtonPress] = t[ButtonRelease] = route_button;
  t[MotionNotify] = route_motion;
  t[EnterNotify] = t[LeaveNotify] = t[FocusIn] = t[FocusOut] = t[ConfigureNotify] = route_to_window;
  t[VisibilityNotify] = route_to_window;
  t[Expose] = route_expose;
  t[GraphicsExpose] = t[NoExpose] = route_no_expose;
  t[PropertyNotify] = route_property;
  t[ClientMessage] = route_client_message;
  t[MappingNotify] = route_mapping;
  return t;
}();

static int route(gui_msg *m, gui_xevent *ev) {
  if (m->number == 0) return drop(m, DROP_NUMBER_0);
  // A destination set by the sender wins over the focus and modal rules, which are not consulted.
  if (m->dest) return perform_msg(m);
  if (m->number != GM_XEVENT) return focus ? deliver_to_focus(m) : drop(m, DROP_NO_FOCUS);
  if (!ev) return drop(m, DROP_NO_RECORD);
  const int type = ev->event.type;
  // The range is checked because X extensions number their events from LASTEvent up, beyond the
  // table.
  event_router r = type >= 0 && type < LASTEvent ? routers[static_cast<std::size_t>(type)] : nullptr;
  return r ? r(m, ev) : focus_rule(m, ev);
}

int dispatch_msg(gui_msg *m) {
  GUI_ASSERT(m, 0);
  // The record stays the dispatcher's whatever the message became on the way.
  gui_xevent *ev = (m->number == GM_XEVENT || m->number == GM_EXPOSE)
                       ? reinterpret_cast<gui_xevent *>(m->lparam)
                       : nullptr;
  // Routing may turn a GM_XEVENT into, say, GM_HELP with lparam 0, so ev had to be read before
  // this call for the record to be freed after it.
  int result = route(m, ev);
  if (ev) {
    if (ev->region) give_back_region(ev->region);
    ev->region = nullptr;
    free_xevent(ev);
  }
  return result;
}

// The object of the event's window hears the help-debug message in place of the
// click.
static int help_debug(gui_msg *m, int code, int number, int wparam) {
  // Code 16 is the button's release: the press does nothing, so one click gives one help message.
  if (code != 16 || !mygetenv("GUI_HELP_DEBUG")) return 0;
  const auto *ev = reinterpret_cast<const gui_xevent *>(m->lparam);
  gui_object *target = ev ? dest_id(&ev->event) : nullptr;
  if (!target) return 0;
  // A separate message is filled in, which leaves m as it came for the trace line drop prints
  // afterwards.
  gui_msg help;
  make_msg(&help, number, nullptr, target, wparam, 0);
  help.kind = m->kind;
  help.serial = m->serial;
  // Raised only around perform_msg, so handlers can tell this request from ordinary help.
  Ghelp_debug = -1;
  int r = perform_msg(&help);
  Ghelp_debug = 0;
  return r;
}

int get_icon_name(gui_msg *m, int code) { return help_debug(m, code, GM_IMAGE_NAME, 0); }
int get_token_stack(gui_msg *m, int code) { return help_debug(m, code, GM_HELP, 16); }

// The journal line of an element, cut into two lines after its header: the first
// blank after the "S" number of the part behind the second colon, or else a blank
// right after the next colon.
static void show_journal_line(intptr_t lparam) {
  auto *elem = reinterpret_cast<plist_elem *>(lparam);
  char **name = elem ? xgetprop(elem, "NAME") : nullptr;
  if (!name || !*name) return;
  // Changed as a copy; the element's own text stays whole.
  std::string line = *name;
  std::size_t c1 = line.find(':');
  if (c1 == std::string::npos || c1 + 1 >= line.size()) return;
  std::size_t c2 = line.find(':', c1 + 1);
  if (c2 == std::string::npos || c2 + 1 >= line.size()) return;
  std::size_t part = c2 + 1, at = part;
  std::size_t s = line.find('S', part);
  if (s != std::string::npos) {
    at = s + 1;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  }
  // For "a:b:S12 text" the part begins at index 4, where the S is; the digits end at 7, and the
  // blank there becomes the line break. Without such a blank the next colon is tried, and failing
  // that the line is shown uncut.
  if (s != std::string::npos && at < line.size() && line[at] == ' ') {
    line[at] = '\n';
  } else if (std::size_t c3 = line.find(':', at); c3 != std::string::npos && c3 + 1 < line.size() &&
                                                   line[c3 + 1] == ' ') {
    line[c3 + 1] = '\n';
  }
  xspace(line.c_str(), "JOURNAL_ELEM");
}

static void redraw_with_children(gui_object *dest) {
  // An object that isn't visible just keeps its changed flag and isn't drawn.
  if (!is_visible(dest)) return;
  for (gui_object *c = screen_first_child(dest); c; c = c->next_sibling) redraw(c, -1, -1, -1, -1);
  redraw(dest, -1, -1, -1, -1);
}

static int default_for_event(gui_object *src, gui_object *dest, gui_xevent *ev) {
  if (!ev) return 0;
  switch (ev->event.type) {
    case KeyPress:
      if (ev->keysym == XK_Tab || ev->keysym == XK_ISO_Left_Tab) {
        // X commonly reports Shift+Tab as ISO_Left_Tab, so that keysym counts as shifted whatever
        // the state bits say.
        const bool shift = (ev->event.xkey.state & ShiftMask) || ev->keysym == XK_ISO_Left_Tab;
        post_msg(shift ? GM_SHIFT_TAB : GM_TAB, src, dest, 0, 0);
        return -1;
      }
      if (ev->keysym == XK_KP_Tab) {
        post_msg(GM_SHIFT_TAB, src, dest, 0, 0);
        return -1;
      }
      [[fallthrough]];
    case KeyRelease:
      // Presses and releases both come here. Mod1 with a key other than the tabs is tried as an
      // accelerator, and the answer is -1 whether or not one was found.
      if (ev->keysym != XK_Tab && ev->keysym != XK_ISO_Left_Tab && ev->keysym != XK_KP_Tab &&
          (ev->event.xkey.state & Mod1Mask))
        accelerator_in_screens(ev);
      return -1;
    case ButtonPress: case ButtonRelease: case EnterNotify: case Expose: case NoExpose: case UnmapNotify:
    case MapNotify: case ReparentNotify: case ConfigureNotify:
      return -1;
    default:
      return 0;
  }
}

static int default_answer(gui_object *src, int number, gui_object *dest, intptr_t lparam) {
  switch (number) {
    case GM_ABORT: case GM_OK:
      // The screen to close is looked up from the sender, not from the destination.
      i_close_screen(find_top_screen(src));
      return -1;
    case GM_JOURNAL_SELECT:
      show_journal_line(lparam);
      return -1;
    case GM_HELP:
      return show_help(global_rootid, -1, "GUI_INTERFACE", -1) ? -1 : 0;
    case GM_IMAGE_NAME:
      show_help(global_topshell, -1, nullptr, -1);
      return -1;
    case GM_INSENSITIVE:
      // Testing the present flag avoids a redraw when nothing changes.
      if (dest && is_windowed(dest) && (dest->flags & OBJ_SENSITIVE)) {
        dest->flags &= ~OBJ_SENSITIVE;
        redraw_with_children(dest);
      }
      return -1;
    case GM_SENSITIVE:
      if (dest && is_windowed(dest) && !(dest->flags & OBJ_SENSITIVE)) {
        // An object is made sensitive together with its windowed ancestors, whereas GM_INSENSITIVE
        // clears the flag of dest alone. A parent that is its own parent ends the walk, which
        // would otherwise never stop.
        for (gui_object *o = dest; o && is_windowed(o); o = o->parent == o ? nullptr : o->parent)
          o->flags |= OBJ_SENSITIVE;
        redraw_with_children(dest);
      }
      return -1;
    case GM_SHIFT_TAB:
      previous_obj_in_screen();
      return -1;
    case GM_TAB:
      next_obj_in_screen();
      return -1;
    case GM_XEVENT:
      return default_for_event(src, dest, reinterpret_cast<gui_xevent *>(lparam));
    // These messages need no default action but are known, so they answer -1; an unlisted number
    // gives 0.
    case GM_AFTER_INIT: case GM_CLOSE: case GM_CREATE: case GM_INIT:
    case GM_SELLIST_ACTIVATE: case GM_SELLIST_DONE: case GM_SELLIST_MOTION: case GM_SELLIST_SELECT:
    case GM_SELLIST_UPDATE: case GM_STREE_BROWSE: case GM_STREE_CAN_DISPLAY: case GM_STREE_CAN_SELECT:
    case GM_STREE_DONE: case GM_STREE_TITLE: case GM_XZINLIST_BROWSE: case GM_ZONE_VERIFY: case GM_EXPOSE:
    case GM_GEOM: case GM_ILL_BUTPRESS: case GM_MENU_DONE: case GM_BUTTON: case GM_TIMER:
      return -1;
    default:
      return 0;
  }
}

int def_msg_proc(gui_object *, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  int r = default_answer(src, number, dest, lparam);
  // The logged word follows the answer: OUI for non-zero, NON for 0.
  if (nl_logon(80))
    OKU_LOG(80, MODULE, 0, r ? "%s. Return(OUI)" : "%s. Return(NON)",
            message_str(number, src, dest, wparam, lparam).c_str());
  return r;
}
