// X events, timers, input watches and the wait loop: what happens outside becomes
// messages in the queue, and the loops alternate between delivering the queue and
// waiting for the next thing to happen.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <sys/time.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_msg;

// The event record carried in lparam by GM_XEVENT and GM_EXPOSE; the router
// releases it after delivery.
struct gui_xevent {
  XEvent event;
  char key_text[12];  // key events: the decoded character
  uint32_t keysym;    // key events
  Region region;      // exposures: the union of the merged rectangles
  int16_t box_x, box_y, box_width, box_height;  // exposures: the region's bounding box
};

// One armed timer; (object, number) names it.
struct gui_timer {
  gui_timer *next;
  gui_object *obj;
  int32_t number;
  int64_t sec;   // due time, time of day: 64 bits, so that 2038 passes
  int32_t usec;
  intptr_t data;
};

// One input watch.
struct gui_input {
  gui_input *next;
  gui_object *obj;
  int32_t fd;
  intptr_t data;
};

struct gui_fd_sets {
  fd_set read, write, except;
  int nfds;  // highest descriptor + 1; only grows
};

struct region_node {
  region_node *next;
  Region region;
};

extern gui_timer *timer_queue;  // by due time; among equal times the newest first
extern gui_input *input_queue;  // newest first
extern gui_fd_sets gui_fds;
extern region_node *free_region_queue;
extern Region null_region;
extern int guiloop_recurs_count;  // wait_for_msg calls under way
extern gui_object *Grootwin;      // the root of the running main loop
extern int flush_recurs;          // flush_all_guimsg calls under way

// The main loop on the root; never returns.
[[noreturn]] void i_guimainloop(gui_object *root);
// The same for the named object; returns 0 at once when there is none.
int guimainloop(const char *name);
// One pass of delivery: the queue, due timers and pending X events, the queue again.
void dispatch_all_gui_msg(gui_object *root, struct timeval *now);
// Due timers and pending X events become messages; nothing is delivered.
void get_all_pending_msg(gui_object *root, struct timeval *now);
// One pass of delivery on the root window, unless 11 are already under way.
void flush_all_guimsg();
void flush_xevents();
// Delivers the pending exposures at once (of the object's window only, for
// perform_exposure); other messages stay queued.
void perform_all_exposure(gui_object *obj);
void perform_exposure(gui_object *obj);
// Waits until something happened: a timer due, an X event, a watched descriptor
// readable or failed. Stores the time of day in *now when it waited for a timer.
int wait_for_msg(gui_object *root, struct timeval *now);

// Moves every pending X event of the root's display into the queue, merging bursts;
// the number taken (NoExpose not counted).
int get_pending_xevents(gui_object *root);
// The name of an event type ("KeyPress" to "MappingNotify"), "Unknown event" for a
// null event or another type.
const char *event_str(const XEvent *event);
// A record with its key and region fields cleared (the spare one when memory is
// short), or null.
gui_xevent *alloc_xevent();
void free_xevent(gui_xevent *ev);
// An empty region, reused when one was given back.
Region get_region();
void give_back_region(Region r);
// Clears the rectangle (-1: from 0, the whole size) and sends GM_EXPOSE for it to
// the object; the send's result, 0 when the object is not visible.
int redraw(gui_object *obj, int x, int y, int width, int height);
void forget_events(gui_object *obj, long event_mask);

// Arms (or re-arms) timer number of the object, due in delay milliseconds; the
// timer, or 0.
gui_timer *add_timer(gui_object *obj, int number, int delay, intptr_t data);
// Removes the armed timer and its undelivered GM_TIMER messages.
void remove_timer(gui_object *obj, int number);
int timer_armed(gui_object *obj, int number);
// Posts GM_TIMER for every timer due at the time, and frees them; the number posted.
int get_pending_timers(struct timeval *now);
void queue_timer(gui_timer *t);

// Watches a descriptor (below FD_SETSIZE) for the object; the watch, or 0.
gui_input *add_input(gui_object *obj, int fd, intptr_t data);
// Removes the newest watch of the descriptor.
void remove_input(int fd);
// -1.
int init_events();
