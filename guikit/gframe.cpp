/*
 * Shows one frame item of a screen as a window of its own. declare_frame turns the item's pixel
 * rectangle into a position and size, create_frame opens the window and installs frame_proc, and
 * frame_proc answers an expose through draw_frame. Every step reads the look from the item, which
 * the frame points to without copying, so the item must outlive the frame.
 */
#include "guikit/gframe.h"

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/ghelp.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshadow.h"
#include "runtime/log.h"

static constexpr int MODULE = 828;

// Gives null for a null object and for one of another type, so a caller's single test covers both.
static screen_item *item_of(gui_object *frame) {
  return frame && frame->type == GUI_FRAME ? reinterpret_cast<gui_frame *>(frame)->item : nullptr;
}

gui_object *declare_frame(const char *name, gui_object *parent, screen_item *item) {
  GUI_ASSERT(item, nullptr);
  gui_object *obj = alloc_xobject(GUI_FRAME, name, sizeof(gui_frame));
  if (!obj) return nullptr;
  reinterpret_cast<gui_frame *>(obj)->item = item;
  obj->x = item->left;
  obj->y = item->top;
  // The edges are inclusive: left 10 and right 19 make a width of 10. Equal edges give 0 instead
  // of 1, which marks the frame as a line.
  obj->width = item->right == item->left ? 0 : item->right - item->left + 1;
  obj->height = item->bottom == item->top ? 0 : item->bottom - item->top + 1;
  // Without a parent the object has no window yet, and create_frame must follow before it can be
  // drawn.
  if (parent && !create_frame(obj, parent)) return nullptr;
  return obj;
}

int create_frame(gui_object *frame, gui_object *parent) {
  screen_item *item = item_of(frame);
  GUI_ASSERT(item, 0);
  GUI_ASSERT(parent && is_windowed(parent) && parent->display, 0);
  int attr = item->attribute;
  // A frame without a back colour of its own shows the screen's.
  if (parent->type == GUI_SCREEN && !is_opaque(parent, attr)) attr = reinterpret_cast<gui_screen *>(parent)->attribute;
  // The attribute chosen above serves the window only; draw_frame goes back to the item's own.
  if (!create_window(frame, parent, frame->x, frame->y, frame->width, frame->height, attr,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                         ExposureMask,
                     nullptr)) {
    GUI_BAD_END(MODULE, "Can't create frame window.");
    return 0;
  }
  // Set before GM_CREATE goes out, so that the object already has its procedure by then.
  frame->class_proc = frame_proc;
  send_msg(GM_CREATE, frame, frame, 0, 0);
  return -1;
}

void draw_frame_back(gui_object *frame, screen_item *item, int x, int y, int width, int height, int t,
                     Region region) {
  GUI_ASSERT(frame && item);
  if (!item->rivet_image) return;
  int iw = 0, ih = 0;
  image_size(item->rivet_image, &iw, &ih);
  // Each rivet keeps one pixel clear of the relief. With width 100, image width 8 and t 2, left is
  // 3 and right is 89: the right rivet covers 89 to 96, pixel 97 stays free and the relief has 98
  // and 99.
  const int left = x + t + 1, top = y + t + 1, right = x + width - iw - t - 1, bottom = y + height - ih - t - 1;
  const int corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto &c : corners) {
    // A rivet partly inside the region is drawn whole; a null region draws all four.
    if (!region || XRectInRegion(region, c[0], c[1], static_cast<unsigned>(iw), static_cast<unsigned>(ih)) != RectangleOut)
      draw_rivet(frame, c[0], c[1], item);
  }
}

void draw_frame(gui_object *frame, Region region) {
  if (gui_display_gone) return;  // no request on a lost connection
  screen_item *item = item_of(frame);
  GUI_ASSERT(item && frame->display);
  const int attr = item->attribute;
  const int t = get_shad_attr(frame, item->shadow, 1);
  // Two edges of -1 are equal too, but do not make a line.
  const bool line = (item->grid_left == item->grid_right && item->grid_left != -1) ||
                    (item->grid_top == item->grid_bottom && item->grid_top != -1);
  if (!line && is_opaque(frame, attr)) draw_frame_back(frame, item, 0, 0, frame->width, frame->height, t, region);
  // A line has a zero width or height and becomes a separator.
  draw_shadow(frame, 0, 0, frame->width, frame->height, attr, get_shad_attr(frame, item->shadow, 2), t, region);
  for (screen_item *text = item->attached; text; text = text->attached) {
    GUI_ASSERT(text->kind == ITEM_ATTACHED_TEXT);
    draw_text(frame, text, region, 0);
  }
}

int frame_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  int r = 0;
  screen_item *item = item_of(obj);
  switch (msg) {
    case GM_EXPOSE: {
      auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      // A message without an event redraws the whole frame, as the region is then null.
      draw_frame(obj, ev ? ev->region : nullptr);
      r = -1;
      break;
    }
    case GM_HELP:
      r = item && show_help(obj, item->attribute, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      r = item && show_help(obj, item->attribute, obj->name, -1) ? -1 : 0;
      break;
    default:
      break;
  }
  // Tested first so that the message text is built only when this level is logged.
  if (nl_logon(80))
    OKU_LOG(80, MODULE, 0, r ? "%s. Return(OUI)" : "%s. Return(NON)",
            message_str(msg, src, dest, wparam, lparam).c_str());
  return r;
}
