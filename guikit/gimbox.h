// Image boxes: a window showing one image centred in it, optionally framed by a
// shadow, or an animation of frames from a GUI list stepped by timer 1 of the box.
// Each frame is composed in an off-screen pixmap and copied to the window at once.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_image;
struct plist;
struct plist_elem;

struct gui_imbox {
  gui_object header;
  gui_image *image;          // the image shown (the current frame's in an animation)
  int32_t anim_width;        // largest frame, plus twice the shadow when framed
  int32_t anim_height;
  int16_t attribute;         // of section "IMAGE_BOX"
  int16_t shadow;            // the "IN" shadow
  uint32_t shadow_flag;      // non-zero: a shadow around the image or the animation
  plist *frames;             // the animation, or null
  plist_elem *current;       // the frame drawn at the next step
  uint32_t delay;            // milliseconds between two frames
  Pixmap pixmap;             // anim_width x anim_height, the frame being composed
};

// The timer that steps an animation.
constexpr int IMBOX_ANIM_TIMER = 1;

gui_imbox *as_imbox(gui_object *obj);
// The box with its window, the last child of the parent's top screen; attribute -1
// is "MAIN" of section "IMAGE_BOX". Null on failure (logged).
gui_object *create_imbox(const char *name, gui_object *parent, int attr, int x, int y, int width, int height);
// Takes or creates the box, clears its picture and animation and shows it; -1, or
// 0 after reporting "Can't open image box `<name>'" under "OPEN_IMBOX".
int i_open_imbox(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                 int shadow_flag);
// The box placed by two dots of the parent's screen, its attribute from the frame
// under it or the list's ATTRIB; -1 or 0.
int open_imbox(const char *name, const char *parent, const char *list, const char *dot1, const char *dot2,
               int shadow_flag);
// Shows another image (and redraws the box); -1, or 0 when the object is not an
// image box or the image cannot be found (the box keeps its image).
int set_image(const char *box, const char *image);
int i_set_image(gui_object *box, const char *image);
// The image shown becomes the bitmap; no redraw.
void set_bitmap(gui_object *box, const unsigned char *data, const char *name, int width, int height);

int init_anim(const char *box, const char *list, int warn);
int re_init_anim(const char *box, const char *list, int warn);
int start_anim(const char *box);
int stop_anim(const char *box);
void free_anim(const char *box);
int set_anim_timeout(const char *box, int ms);

void draw_imbox(gui_object *box);
void draw_imbox_shadow(gui_object *box);
void refresh_anim(gui_object *box);
int imbox_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
