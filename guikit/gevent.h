// X events, timers, input watches and the wait loop: what happens outside becomes
// messages in the queue, and the loops alternate between delivering the queue and
// waiting for the next thing to happen.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/time.h>

#include <cstdint>

#include "guikit/glib.h"

// The event record carried in lparam by GM_XEVENT and GM_EXPOSE; the router
// releases it after delivery.
struct gui_xevent {
  XEvent event;
  char key_text[12];  // key events: the decoded character
  uint32_t keysym;    // key events
  Region region;      // exposures: the union of the merged rectangles
  int16_t box_x, box_y, box_width, box_height;  // exposures: the region's bounding box
};

// The name of an event type ("KeyPress" to "MappingNotify"), "Unknown event" for a
// null event or another type.
const char *event_str(const XEvent *event);
// A cleared record, or null.
gui_xevent *alloc_xevent();
void free_xevent(gui_xevent *ev);
void give_back_region(Region r);
// One pass of delivery: the queue, due timers and pending X events.
void dispatch_all_gui_msg(gui_object *root, struct timeval *now);
// Waits until something happened. For now nothing is waited for: it returns at once.
int wait_for_msg(gui_object *root, struct timeval *now);
