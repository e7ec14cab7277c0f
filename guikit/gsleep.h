// A sleep that keeps the interface alive: the loop runs (or, restricted, only
// paints) until a timer of the sleep object fires.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_msg;

extern int timer_received;  // set by the sleep object's timer

// Waits that long while the interface keeps working; restricted, only exposures
// are delivered and every other message waits until the sleep ends. Nothing
// before the root window exists.
void dosleep(int milliseconds, int restricted);
// The GUI_SLEEP object with sleep_proc as class procedure, or null.
gui_object *create_sleep(const char *name);
int sleep_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
               intptr_t lparam);
// For pick_msg: -1 when the message's destination is the object.
int pick_predicate(gui_msg *m, void *obj);
