// Routing of queued messages and X events, and the default procedure that stands
// at the end of every delivery.
#pragma once
#include <cstdint>

#include "guikit/gmsg.h"

// Routes a message taken from the queue, or a sent GM_XEVENT or GM_EXPOSE, whose
// event record it then releases. For now only messages with a destination are
// delivered; the others are dropped.
int dispatch_msg(gui_msg *m);
// The default procedure: -1 handled, 0 not. For now it handles nothing.
int def_msg_proc(gui_object *obj, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
