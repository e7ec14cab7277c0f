#include "guikit/gevent.h"

#include <cstring>

#include "guikit/gmsg.h"
#include "runtime/memory.h"

// Names of the core event types, indexed by type.
static constexpr const char *event_names[LASTEvent] = {
    nullptr,          nullptr,         "KeyPress",        "KeyRelease",       "ButtonPress",
    "ButtonRelease",  "MotionNotify",  "EnterNotify",     "LeaveNotify",      "FocusIn",
    "FocusOut",       "KeymapNotify",  "Expose",          "GraphicsExpose",   "NoExpose",
    "VisibilityNotify", "CreateNotify", "DestroyNotify",  "UnmapNotify",      "MapNotify",
    "MapRequest",     "ReparentNotify", "ConfigureNotify", "ConfigureRequest", "GravityNotify",
    "ResizeRequest",  "CirculateNotify", "CirculateRequest", "PropertyNotify", "SelectionClear",
    "SelectionRequest", "SelectionNotify", "ColormapNotify", "ClientMessage",  "MappingNotify",
};

const char *event_str(const XEvent *event) {
  if (!event || event->type < KeyPress || event->type > MappingNotify) return "Unknown event";
  return event_names[event->type];
}

gui_xevent *alloc_xevent() {
  auto *ev = static_cast<gui_xevent *>(oku_malloc(sizeof(gui_xevent)));
  if (ev) std::memset(ev, 0, sizeof *ev);
  return ev;
}

void free_xevent(gui_xevent *ev) {
  if (ev) xmfree(ev);
}

void give_back_region(Region r) {
  if (r) XDestroyRegion(r);
}

void dispatch_all_gui_msg(gui_object *, struct timeval *) { dispatch_pending_msg(); }

int wait_for_msg(gui_object *, struct timeval *) { return 0; }
