// Routing of queued messages and X events (to the focus object, the object under
// the pointer or special objects, with function keys and the right button turned
// into toolkit messages), and the default procedure at the end of every delivery.
#pragma once
#include <cstdint>

#include "guikit/gmsg.h"

extern int Ghelp_debug;          // -1 while a help-debug message is delivered
extern int Gmouse_x, Gmouse_y;   // root position of the last press, release or motion

// Routes a message taken from the queue, or a sent GM_XEVENT or GM_EXPOSE, and
// then releases its event record and region. The result of the delivery, 0 when
// dropped.
int dispatch_msg(gui_msg *m);
// The default procedure: -1 handled, 0 not.
int def_msg_proc(gui_object *obj, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
// Help-debug actions of the right button (code 16 only, with GUI_HELP_DEBUG set):
// the image name or the help token stack of the object of the event's window.
int get_icon_name(gui_msg *m, int code);
int get_token_stack(gui_msg *m, int code);
