/*
 * Shows one picture centred in a window, or steps through a list of frames. Opening a box takes or
 * creates it and empties it; a still image is then stored in the box and drawn on exposure. An
 * animation is first loaded, which finds every frame's image, measures the frames and makes the
 * pixmap. Each step then composes the current frame in that pixmap, copies it to the window, moves
 * on to the next frame and arms the timer whose message brings the next step. Still and animated
 * display share the box's image field, so an exposure between two steps redraws the frame shown
 * last.
 */
#include "guikit/gimbox.h"

#include <cstdlib>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/ghelp.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshadow.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 839;
static constexpr long IMBOX_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

// The cast relies on the header being the first member of gui_imbox. Null and objects of another
// kind both give null, so lookup results can be passed in unchecked.
gui_imbox *as_imbox(gui_object *obj) {
  return obj && obj->type == GUI_IMBOX ? reinterpret_cast<gui_imbox *>(obj) : nullptr;
}

// The box of that name, looked up with the missing-object warning when asked.
static gui_imbox *named_imbox(const char *name, int warn) {
  return name ? as_imbox(name_to_object(name, warn)) : nullptr;
}

static int shadow_thickness(gui_imbox *b) { return get_shad_attr(&b->header, b->shadow, 1); }

gui_object *create_imbox(const char *name, gui_object *parent, int attr, int x, int y, int width, int height) {
  GUI_ASSERT(name && parent, nullptr);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", name);
  gui_object *obj = declare_xobject(GUI_IMBOX, name, sizeof(gui_imbox), x, y, width, height, MODULE);
  if (!obj) return nullptr;
  gui_imbox *b = as_imbox(obj);
  b->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("IMAGE_BOX", "MAIN") : attr);
  const int main_attr = get_attr_num("IMAGE_BOX", "MAIN");
  // The shadow comes from "MAIN" even when the box has another attribute; the box's own attribute
  // supplies it only when "MAIN" does not exist.
  b->shadow = static_cast<int16_t>(get_shad_num(main_attr != -1 ? main_attr : b->attribute, "IN"));
  if (!create_window(obj, parent, x, y, width, height, b->attribute, IMBOX_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create image box window.");
    return nullptr;
  }
  obj->class_proc = imbox_proc;
  if (gui_object *top = find_top_screen(parent)) add_child_to_screen(top, obj, -1);
  send_msg(GM_CREATE, obj, obj, 0, 0);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return obj;
}

// Forgets the box's picture and animation (the images stay in the cache).
static void clear_anim(gui_imbox *b) {
  gui_object *obj = &b->header;
  // Without a display, or once the connection is gone, the timer and pixmap calls are skipped but
  // the fields are still reset. The frames and current pointers are cleared together, because a
  // step that has a current frame also reads the list.
  if (obj->display && !gui_display_gone) remove_timer(obj, IMBOX_ANIM_TIMER);
  if (b->pixmap && obj->display && !gui_display_gone) XFreePixmap(obj->display, b->pixmap);
  b->pixmap = 0;
  b->image = nullptr;
  b->anim_width = b->anim_height = 0;
  b->frames = nullptr;
  b->current = nullptr;
  b->delay = 0;
}

// An existing box is reused as it stands: the place, size and attribute count only when the box is
// created here. A name already held by another kind of object gives no box and ends in the report,
// as does an unknown name without a parent.
int i_open_imbox(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                 int shadow_flag) {
  GUI_ASSERT(name, 0);
  gui_object *obj = name_to_object(name, 0);
  if (!obj && parent) obj = create_imbox(name, parent, attr, x, y, width, height);
  gui_imbox *b = as_imbox(obj);
  if (!b) {
    xspacef("OPEN_IMBOX", "Can't open image box `%s'", name);
    return 0;
  }
  b->shadow_flag = static_cast<uint32_t>(shadow_flag);
  clear_anim(b);
  send_msg(GM_INIT, obj, obj, 0, 0);
  i_show(obj);
  return -1;
}

// The checks run as a chain in which the first failure sets the reason. The dots are looked up on
// the screen, which is the parent itself or the visible screen above it, while the box is created
// under the parent. The list must exist although only its ATTRIB is read here; its frames have to
// be loaded separately.
int open_imbox(const char *name, const char *parent_name, const char *list_name, const char *dot1,
               const char *dot2, int shadow_flag) {
  GUI_ASSERT(name, 0);
  const char *why = nullptr;
  gui_object *parent = parent_name ? name_to_object(parent_name, 1) : nullptr;
  gui_object *screen = !parent ? nullptr : parent->type == GUI_SCREEN ? parent : visible_parent_screen(parent);
  int x = 0, y = 0, w = 0, h = 0;
  plist *list = nullptr;
  if (!parent) {
    why = "No parent for the image box.";
  } else if (!screen || !i_get_box(screen, nullptr, dot1, dot2, &x, &y, &w, &h)) {
    why = "Can't place the image box.";
  } else if (!(list = list_name ? get_list_struct(list_name, 1) : nullptr)) {
    why = "No list for the image box.";
  }
  if (why) {
    GUI_BAD_END(MODULE, why);
    return 0;
  }
  // Later sources win: first the screen's attribute, then that of the frame around the place, then
  // the list's ATTRIB.
  int attr = as_screen(screen)->attribute;
  if (screen_item *frame = get_parent_frame(screen, x, y, w, h)) attr = frame->attribute;
  if (char **a = xlgetprop(list, "ATTRIB"); a && *a) attr = rel_get_attr_num("IMAGE_BOX", std::atoi(*a));
  if (!i_open_imbox(name, parent, x, y, w, h, attr, shadow_flag)) {
    GUI_BAD_END(MODULE, "Can't open the image box.");
    return 0;
  }
  return -1;
}

// Stores the image without drawing it. An animation in the box is not stopped, so its next step
// replaces this image with the frame's own.
int i_set_image(gui_object *box, const char *image) {
  gui_imbox *b = as_imbox(box);
  if (!b || !image) return 0;
  gui_image *found = find_image(box, image, -1, -1);
  if (!found) {
    OKU_LOG(10, MODULE, 0, "Bad end: Can't find %s. %s", image, errstr ? errstr : "<No Message>");
    // The message has been logged, so it is cleared and cannot be taken for the reason of a later
    // failure.
    errstr = nullptr;
    return 0;
  }
  b->image = found;
  return -1;
}

int set_image(const char *box, const char *image) {
  gui_object *obj = box ? name_to_object(box, 1) : nullptr;
  // A null object already fails in i_set_image, so obj is not null below.
  if (!i_set_image(obj, image)) return 0;
  if (obj->display) redraw(obj, -1, -1, -1, -1);
  return -1;
}

void set_bitmap(gui_object *box, const unsigned char *data, const char *name, int width, int height) {
  gui_imbox *b = as_imbox(box);
  GUI_ASSERT(b);
  b->image = make_image_from_bitmap(box, b->attribute, data, name, width, height);
}

// The size of an animation already includes the shadow on both sides, while a still image needs it
// added. In a box 100 wide with a shadow of 2, an image 40 wide gives x = 50 - 20 - 2 = 28 and w =
// 44; a loaded animation of the same width has anim_width 44 and gives x = 50 - 22 = 28 too.
void draw_imbox_shadow(gui_object *box) {
  gui_imbox *b = as_imbox(box);
  GUI_ASSERT(b && box->display);
  const int t = shadow_thickness(b);
  if (t <= 0) return;
  int x, y, w, h;
  if (b->current) {
    x = box->width / 2 - b->anim_width / 2;
    y = box->height / 2 - b->anim_height / 2;
    w = b->anim_width;
    h = b->anim_height;
  } else {
    int iw = 0, ih = 0;
    image_size(b->image, &iw, &ih);
    x = box->width / 2 - iw / 2 - t;
    y = box->height / 2 - ih / 2 - t;
    w = iw + 2 * t;
    h = ih + 2 * t;
  }
  // The size is cut only when the shadow is larger than the box, and then the corner is already at
  // 0. For a box 40 wide, an image of 40 and a shadow of 2, x goes from -2 to 0 and w from 44 to
  // 40, so the shadow lies over the image's edges.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + w > box->width) w = box->width;
  if (y + h > box->height) h = box->height;
  draw_shadow(box, x, y, w, h, b->attribute, get_shad_attr(box, b->shadow, 2), t, nullptr);
}

void draw_imbox(gui_object *box) {
  gui_imbox *b = as_imbox(box);
  GUI_ASSERT(b && box->display);
  if (!b->image) return;
  GC gc = get_gc(box, b->attribute, 1);
  GUI_ASSERT(gc);
  // The image goes first, so that a shadow cut to the box's size stays visible on top of it.
  draw_image(box, b->image, gc, box->width / 2 - b->image->width / 2, box->height / 2 - b->image->height / 2);
  if (b->shadow_flag) draw_imbox_shadow(box);
}

// The frame's image: the one held in IMAGE_ID, else the one its IMAGE names, kept
// in IMAGE_ID (a frame whose image is missing keeps the one shown before). The
// pointer is held in the property's word, so that removing the property never
// releases the image, which belongs to the cache.
static gui_image *frame_image(gui_imbox *b, plist_elem *frame) {
  if (plist_prop *id = xgetpnode(frame, "IMAGE_ID")) return reinterpret_cast<gui_image *>(id->word);
  char **name = xgetprop(frame, "IMAGE");
  gui_image *image = name && *name ? find_image(&b->header, *name, -1, -1) : nullptr;
  if (!image) {
    OKU_LOG(10, MODULE, 0, "Bad end: Can't find %s. %s", name && *name ? *name : "", errstr ? errstr : "<No Message>");
    errstr = nullptr;
    // The image standing in is stored below like a found one, so the failed lookup is not repeated
    // at every step. If the box has no image either, nothing is stored and the name is looked up
    // again next time.
    image = b->image;
  }
  if (image) xputprop(frame, "IMAGE_ID", nullptr, reinterpret_cast<long>(image));
  return image;
}

// Draws and also advances: each call shows the current frame, moves on and arms the timer, so one
// call is enough to set the animation going. When a frame ends up without an image it returns
// before arming, and the stepping stops.
void refresh_anim(gui_object *box) {
  gui_imbox *b = as_imbox(box);
  GUI_ASSERT(b && box->display);
  if (!b->current || !b->pixmap) return;
  GC gc = get_gc(box, b->attribute, 2);
  GUI_ASSERT(gc);
  Display *dpy = box->display;
  int ox = 0, oy = 0;
  // Shifts the tile so that the background in the pixmap continues the pattern at the place the
  // pixmap will cover. With the box at x 30, 100 wide, and an animation 40 wide, ox = -(30 + 30) =
  // -60, so column 0 of the pixmap gets what the tile shows at column 60.
  if (get_image(box, b->attribute) && box->frame) {
    ox = -(box->x + (box->width - b->anim_width) / 2);
    oy = -(box->y + (box->height - b->anim_height) / 2);
    if (ox || oy) XSetTSOrigin(dpy, gc, ox, oy);
  }
  XFillRectangle(dpy, b->pixmap, gc, 0, 0, static_cast<unsigned>(b->anim_width),
                 static_cast<unsigned>(b->anim_height));
  // The GC was obtained, not made here, so its origin is put back before anything else draws with
  // it.
  if (ox || oy) XSetTSOrigin(dpy, gc, 0, 0);
  b->image = frame_image(b, b->current);
  if (!b->image) return;
  // The drawing primitives draw into the box's window: the pixmap stands in for it.
  const Window window = box->window;
  box->window = b->pixmap;
  draw_image(box, b->image, gc, b->anim_width / 2 - b->image->width / 2, b->anim_height / 2 - b->image->height / 2);
  const int t = shadow_thickness(b);
  if (b->shadow_flag && t > 0)
    draw_shadow(box, 0, 0, b->anim_width, b->anim_height, b->attribute, get_shad_attr(box, b->shadow, 2), t, nullptr);
  // The real window must be back before the copy and before any return; otherwise later drawing
  // and window calls would go to the pixmap.
  box->window = window;
  XCopyArea(dpy, b->pixmap, window, gc, 0, 0, static_cast<unsigned>(b->anim_width),
            static_cast<unsigned>(b->anim_height), box->width / 2 - b->anim_width / 2,
            box->height / 2 - b->anim_height / 2);
  // The last frame is followed by the first; a single frame follows itself.
  b->current = b->current->next ? b->current->next : b->frames->elems;
  add_timer(box, IMBOX_ANIM_TIMER, static_cast<int>(b->delay), 0);
}

// Loads the list's frames into the box; -1, or 0 with the animation cleared.
static int load_anim(const char *box_name, const char *list_name, int warn, bool make_pixmap) {
  gui_imbox *b = named_imbox(box_name, warn);
  if (!b) return 0;
  plist *list = list_name && *list_name ? get_list_struct(list_name, warn) : nullptr;
  if (!list) {
    b->frames = nullptr;
    b->current = nullptr;
    GUI_BAD_END(MODULE, "No list of frames for the image box.");
    return 0;
  }
  const int32_t old_width = b->anim_width, old_height = b->anim_height;
  char **timeout = xlgetprop(list, "TIMEOUT");
  const uint32_t delay = timeout && *timeout ? static_cast<uint32_t>(std::atoi(*timeout))
                                             : static_cast<uint32_t>(anim_timeout);
  for (plist_elem *e = list->elems; e; e = e->next) {
    b->image = frame_image(b, e);
    int w = 0, h = 0;
    image_size(b->image, &w, &h);
    if (w > b->anim_width) b->anim_width = w;
    if (h > b->anim_height) b->anim_height = h;
  }
  // In a box just cleared, frames of 20 by 10 and 12 by 16 with a shadow of 2 give 24 by 20: the
  // largest width and height may come from different frames.
  if (b->shadow_flag) {
    const int t = shadow_thickness(b);
    b->anim_width += 2 * t;
    b->anim_height += 2 * t;
  }
  b->current = list->elems;
  // The loop left the last frame's image in the box; going back to the first lets an exposure
  // before the first step show the right one. An empty list has no first frame and fails below.
  b->image = b->current ? frame_image(b, b->current) : nullptr;
  if (!b->image) {
    b->delay = 0;
    b->current = nullptr;
    b->frames = nullptr;
    GUI_BAD_END(MODULE, "The animation's first frame has no image.");
    return 0;
  }
  b->frames = list;
  b->delay = delay;
  gui_object *obj = &b->header;
  // A re-load keeps the pixmap while it still has the animation's size.
  const bool same_size = b->pixmap && b->anim_width == old_width && b->anim_height == old_height;
  if ((make_pixmap || !same_size) && obj->display && !gui_display_gone) {
    if (b->pixmap) XFreePixmap(obj->display, b->pixmap);
    b->pixmap = XCreatePixmap(obj->display, obj->window, static_cast<unsigned>(b->anim_width),
                              static_cast<unsigned>(b->anim_height),
                              static_cast<unsigned>(DefaultDepth(obj->display, DefaultScreen(obj->display))));
  }
  return -1;
}

int init_anim(const char *box, const char *list, int warn) { return load_anim(box, list, warn, true); }

// Unlike init_anim, this draws the first frame at once, and refresh_anim arms the timer for the
// next.
int re_init_anim(const char *box, const char *list, int warn) {
  if (!load_anim(box, list, warn, false)) return 0;
  refresh_anim(name_to_object(box, 0));
  return -1;
}

// Only arms the timer, so the first step comes after one delay.
int start_anim(const char *box) {
  gui_imbox *b = named_imbox(box, 1);
  if (!b) return 0;
  if (b->frames && !b->frames->elems) return 0;
  // No frames, or a single one: nothing to step.
  if (!b->frames || !b->frames->elems->next) return -1;
  add_timer(&b->header, IMBOX_ANIM_TIMER, static_cast<int>(b->delay), 0);
  return -1;
}

// The current frame is kept, so start_anim goes on from where the animation stopped.
int stop_anim(const char *box) {
  gui_imbox *b = named_imbox(box, 1);
  if (!b || !b->frames) return 0;
  remove_timer(&b->header, IMBOX_ANIM_TIMER);
  return -1;
}

// Arms the timer as well, so a stopped animation starts stepping again with the new delay.
int set_anim_timeout(const char *box, int ms) {
  gui_imbox *b = named_imbox(box, 1);
  if (!b || !b->frames) return 0;
  b->delay = static_cast<uint32_t>(ms);
  add_timer(&b->header, IMBOX_ANIM_TIMER, ms, 0);
  return -1;
}

// Drops the images held by the frames, so that the next load or step looks their names up again.
// The box keeps its list, its current frame and the image it shows.
void free_anim(const char *box) {
  gui_imbox *b = named_imbox(box, 1);
  if (!b || !b->frames) return;
  for (plist_elem *e = b->frames->elems; e; e = e->next) {
    while (plist_prop *id = xgetpnode(e, "IMAGE_ID")) {
      // The word is emptied before the removal so that no image pointer is left for it to act on.
      id->word = 0;
      id->value = nullptr;
      xrmpprop(e, id);
    }
  }
}

int imbox_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_imbox *b = as_imbox(obj);
  GUI_ASSERT(b, 0);
  int r = 0;
  switch (msg) {
    case GM_EXPOSE:
    case GM_GEOM:
      // This also serves animations: centring the image directly in the box gives the same place
      // as centring it in the pixmap and the pixmap in the box.
      draw_imbox(obj);
      r = -1;
      break;
    case GM_TIMER:
      refresh_anim(obj);
      r = -1;
      break;
    case GM_CLOSE:
      r = -1;
      break;
    case GM_HELP:
      r = show_help(obj, b->attribute, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, b->attribute, b->image ? b->image->file : nullptr, -1);
      r = -1;
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
