/*
 * Gives a shell an icon window that the toolkit draws and runs itself. init_icons works out the
 * size from what the window manager publishes and must run before create_icon, which otherwise
 * uses 32x32. The icon object is named after its shell, and the later changes of image and tip
 * find it by that name. icon_proc then handles drawing, tips, help and the double press that shows
 * the shell.
 */
#include "guikit/gicon.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/ghelp.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gtip.h"
#include "runtime/log.h"

static constexpr int MODULE = 837;
static constexpr int ICON_LIMIT = 64;  // increments stop before this size
static constexpr int PLAIN_ICON = 32;  // at most this size an icon shows its image alone
static constexpr long ICON_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                    EnterWindowMask | LeaveWindowMask | ExposureMask;

int icon_max_width = PLAIN_ICON, icon_max_height = PLAIN_ICON;

// Null for a null object or another type, which lets lookups and allocations be passed straight
// in.
static gui_icon *as_icon(gui_object *obj) {
  return obj && obj->type == GUI_ICON ? reinterpret_cast<gui_icon *>(obj) : nullptr;
}

// The size one published entry reaches.
static void entry_size(const XIconSize &s, int *width, int *height) {
  int w = s.min_width, h = s.min_height;
  // Both increments must be positive, or the loop might not end. Width and height grow together
  // and stop as soon as either reaches its limit: from 16x16 by 8 with a maximum of 48x32, the
  // result is 32x32.
  if (w < s.max_width && h < s.max_height && w < ICON_LIMIT && h < ICON_LIMIT && s.width_inc > 0 &&
      s.height_inc > 0) {
    do {
      w += s.width_inc;
      h += s.height_inc;
    } while (w < s.max_width && h < s.max_height && w < ICON_LIMIT && h < ICON_LIMIT);
  }
  *width = w;
  *height = h;
}

int init_icons() {
  GUI_ASSERT(global_rootid && global_rootid->display, -1);
  // Reset first, so that a second call does not keep the sizes of an earlier one.
  icon_max_width = icon_max_height = PLAIN_ICON;
  XIconSize *sizes = nullptr;
  int count = 0;
  // Zero means that no sizes are published on the root window; the icon then takes the full limit.
  if (!XGetIconSizes(global_rootid->display, global_rootid->window, &sizes, &count)) {
    icon_max_width = icon_max_height = ICON_LIMIT;
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    int w, h;
    entry_size(sizes[i], &w, &h);
    // Width and height are maximised apart, so they may come from different entries, and neither
    // falls below 32.
    if (w > icon_max_width) icon_max_width = w;
    if (h > icon_max_height) icon_max_height = h;
  }
  OKU_LOG(40, MODULE, 0, "Icon size %dx%d", icon_max_width, icon_max_height);
  XFree(sizes);
  return -1;
}

// Returns the icon's window, or 0 when there is no icon name, no such image or no window.
Window create_icon(const char *icon_name, const char *tip, gui_object *shell, int back_attr, int attr) {
  OKU_LOG_FUNCTION();
  GUI_ASSERT(shell && global_rootid, 0);
  if (!icon_name || !*icon_name) return 0;
  // Looked up before anything is allocated, so an unknown image leaves no object behind.
  gui_image *image = find_image(global_rootid, icon_name, -1, -1);
  if (!image) return 0;
  const std::string name = std::string(shell->name) + "_wm_icon";
  gui_icon *icon = as_icon(alloc_xobject(GUI_ICON, name.c_str(), sizeof(gui_icon)));
  if (!icon) {
    GUI_BAD_END(MODULE, "Can't allocate the icon.");
    return 0;
  }
  gui_object *obj = &icon->header;
  if (!create_window(obj, global_rootid, 0, 0, icon_max_width, icon_max_height, back_attr, ICON_EVENTS, nullptr))
    return 0;
  obj->class_proc = icon_proc;
  obj->flags |= OBJ_TAKES_INPUT | OBJ_SHOWN;
  // Settled before the shadows are looked up, since both depend on the final attribute. back_attr
  // serves the window only.
  if (attr == -1) attr = get_attr_num("ICON", "MAIN");
  icon->attribute = static_cast<int16_t>(attr);
  icon->shadow_in = static_cast<int16_t>(get_shad_num(attr, "IN"));
  icon->shadow_out = static_cast<int16_t>(get_shad_num(attr, "OUT"));
  icon->click_state = ICON_IDLE;
  icon->shell = shell;
  // The tip is the icon's own copy, which i_set_icon_tip frees; the image is only pointed to and
  // must stay valid as long as the icon uses it.
  icon->tip = tip ? strdup(tip) : nullptr;
  icon->image = image;
  OKU_LOG(80, MODULE, 0, "Icon %s created (%dx%d)", obj->name, icon_max_width, icon_max_height);
  return obj->window;
}

void draw_icon(gui_object *obj) {
  gui_icon *icon = as_icon(obj);
  GUI_ASSERT(icon);
  const int w = obj->width, h = obj->height, attr = icon->attribute;
  if (w > PLAIN_ICON && h > PLAIN_ICON) {
    // Three nested rectangles, drawn from the outside in: with t 2 in a 64x64 icon, the band
    // starts at 2 and is 60x60, the inner relief starts at 4 and is 56x56.
    draw_shadow(obj, 0, 0, w, h, attr, get_shad_attr(obj, icon->shadow_out, 2),
                get_shad_attr(obj, icon->shadow_out, 1), nullptr);
    const int t = get_shad_attr(obj, icon->shadow_in, 1);
    GC band = get_gc(obj, attr, 2);
    if (band) draw_simpleshadow(obj, t, t, w - 2 * t, h - 2 * t, 2 * t, band, band, nullptr, 0);
    draw_shadow(obj, 2 * t, 2 * t, w - 4 * t, h - 4 * t, attr, get_shad_attr(obj, icon->shadow_in, 2), t, nullptr);
  }
  // Centred: a 32 pixel image in a 64 pixel icon starts at 16. A larger image gets a negative
  // start, so the window shows its middle.
  if (icon->image)
    if (GC gc = get_gc(obj, attr, 1))
      draw_image(obj, icon->image, gc, (w - icon->image->width) / 2, (h - icon->image->height) / 2);
}

// A press: the second within the ICON time-out shows the shell, the first starts it.
static void icon_press(gui_icon *icon) {
  gui_object *obj = &icon->header;
  if (icon->click_state == ICON_PENDING) {
    // The timer goes first, so that it cannot run out later and change the state set here.
    remove_timer(obj, 1);
    icon->click_state = ICON_IDLE;
    if (icon->shell) shell_show(icon->shell);
  } else {
    // Reached from the idle and the timed-out state alike: a press that comes too late counts as a
    // new first one.
    add_timer(obj, 1, icon_timeout, 0);
    icon->click_state = ICON_PENDING;
  }
}

int icon_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  gui_icon *icon = as_icon(obj);
  GUI_ASSERT(icon, 0);
  switch (msg) {
    case GM_ABORT:
      // The request goes to the screen of the icon's shell; without one it still counts as
      // handled.
      if (gui_shell *sh = icon->shell ? as_shell(icon->shell) : nullptr; sh && sh->screen)
        send_msg_uniq_dest(GM_ABORT, obj, sh->screen, 0, 0);
      return -1;
    case GM_TIMER:
      // Ends the wait for a second press.
      icon->click_state = ICON_TIMED_OUT;
      return -1;
    case GM_EXPOSE:
      draw_icon(obj);
      return -1;
    case GM_FOCUS_IN:
      return -1;
    case GM_FOCUS_OUT:
      close_tip();
      return -1;
    case GM_HELP: {
      const char *name = icon->image ? icon->image->name : nullptr;
      // A result of 0 leaves the request unhandled when no help was shown, whereas GM_IMAGE_NAME
      // below asks for the screen in any case and returns -1.
      return show_help(obj, icon->attribute, name, 0) ? -1 : 0;
    }
    case GM_IMAGE_NAME:
      show_help(obj, icon->attribute, icon->image ? icon->image->file : nullptr, -1);
      return -1;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      if (!ev) return 0;
      switch (ev->event.type) {
        case EnterNotify:
          if (icon->tip) display_tip(obj, icon->tip, -1);
          return -1;
        case LeaveNotify:
          close_tip();
          return -1;
        case ButtonPress:
          // The button is not looked at, so any of them counts, even two different ones in a row.
          icon_press(icon);
          return -1;
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

static gui_icon *shell_icon(gui_object *shell) {
  if (!shell || !shell->name) return nullptr;
  // The suffix must stay the one create_icon uses, or the icon is no longer found.
  return as_icon(name_to_object((std::string(shell->name) + "_wm_icon").c_str(), 0));
}

void set_shell_icon(gui_object *shell, gui_image *image) {
  gui_icon *icon = image ? shell_icon(shell) : nullptr;
  if (!icon || !icon->header.window) return;
  set_back_image(&icon->header, image);
}

void i_set_icon_tip(gui_object *shell, const char *text) {
  gui_icon *icon = shell_icon(shell);
  if (!icon) return;
  std::free(icon->tip);
  // A null text removes the tip, and entering the icon then shows none.
  icon->tip = text ? strdup(text) : nullptr;
}
