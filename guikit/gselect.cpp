/*
 * Keeps one selection text for the whole program and trades it with other X clients through
 * PRIMARY. i_set_select copies a range into the static buffer and claims ownership, and
 * i_fill_select answers requests from that copy, so later edits of the source text do not show.
 * Pasting takes two steps: i_request_select asks the owner, and i_get_select collects the answer
 * when SelectionNotify arrives. Objects share the buffer, so a new range replaces the previous
 * one, whichever object set it.
 */
#include "guikit/gselect.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include "guikit/greport.h"
#include "runtime/log.h"
#include "runtime/memory.h"

static constexpr int MODULE = 889;

static char select_text[SELECT_MAX + 1];
static int select_len = 0;

int i_set_select(gui_object *obj, const char *text, int a, int b) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, 0);
  if (a < 0 || b < 0 || !text) {
    select_len = 0;
    select_text[0] = '\0';
    return -1;
  }
  const int len = static_cast<int>(std::strlen(text));
  // The ends may come in either order or lie past the text: a = 7, b = 3 with 5 characters gives
  // from 3 to 5, so two are copied.
  const int from = std::min({a, b, len}), to = std::min(std::max(a, b), len);
  // A longer range than the selection holds offers its beginning.
  select_len = std::min(to - from, SELECT_MAX);
  std::memcpy(select_text, text + from, static_cast<std::size_t>(select_len));
  select_text[select_len] = '\0';
  XSetSelectionOwner(obj->display, XA_PRIMARY, obj->window, CurrentTime);
  // XSetSelectionOwner reports no outcome, so the server is asked who owns PRIMARY now.
  return XGetSelectionOwner(obj->display, XA_PRIMARY) == obj->window ? -1 : 0;
}

int i_clear_select(gui_object *) {
  // Ownership of PRIMARY is left alone, so a STRING request arriving later gets zero characters.
  select_len = 0;
  select_text[0] = '\0';
  return -1;
}

int i_fill_select(gui_object *obj, XEvent *request) {
  GUI_ASSERT(obj && obj->display && request && request->type == SelectionRequest, 0);
  Display *dpy = obj->display;
  const XSelectionRequestEvent &r = request->xselectionrequest;
  // An old client that names no property expects the target's name as property.
  Atom property = r.property != None ? r.property : r.target;
  const Atom targets = XInternAtom(dpy, "TARGETS", False);
  if (r.target == XA_STRING) {
    XChangeProperty(dpy, r.requestor, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(select_text), select_len);
  } else if (r.target == targets) {
    const Atom offered[] = {targets, XA_STRING};
    XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(offered), 2);
  } else {
    property = None;  // refused
  }
  // Sent only after the property is written, because the requestor reads it on this event; a
  // property of None tells it the conversion failed.
  XEvent notify{};
  notify.xselection.type = SelectionNotify;
  notify.xselection.display = dpy;
  notify.xselection.requestor = r.requestor;
  notify.xselection.selection = r.selection;
  notify.xselection.target = r.target;
  notify.xselection.property = property;
  notify.xselection.time = r.time;
  XSendEvent(dpy, r.requestor, True, NoEventMask, &notify);
  return -1;
}

void i_request_select(gui_object *obj) {
  GUI_ASSERT(obj && obj->display);
  Atom buffer = XInternAtom(obj->display, "XM_BUFFER", False);
  if (buffer == None) {
    OKU_LOG(10, MODULE, 0, "Can't create Atom!");
    return;
  }
  XConvertSelection(obj->display, XA_PRIMARY, XA_STRING, buffer, obj->window, CurrentTime);
}

char *i_get_select(gui_object *obj, XEvent *notify) {
  GUI_ASSERT(obj && obj->display && notify && notify->type == SelectionNotify, nullptr);
  const XSelectionEvent &n = notify->xselection;
  if (n.property == None) return nullptr;
  Atom type = None;
  int format = 0;
  unsigned long nitems = 0, after = 0;
  unsigned char *data = nullptr;
  char *text = nullptr;
  // Reads at most 256 units of 4 bytes, so 1024 characters; a longer text yields its beginning.
  if (XGetWindowProperty(obj->display, n.requestor, n.property, 0, SELECT_READ_UNITS, False, AnyPropertyType, &type,
                         &format, &nitems, &after, &data) == Success) {
    if (type == XA_STRING && format == 8) {
      text = static_cast<char *>(oku_malloc(static_cast<unsigned>(nitems + 1)));
      if (text) {
        if (nitems) std::memcpy(text, data, nitems);
        text[nitems] = '\0';
      }
    } else {
      OKU_LOG(10, MODULE, 0, "Bad type: %d, nitems=%d", static_cast<int>(type), static_cast<int>(nitems));
    }
    if (data) XFree(data);
  }
  XDeleteProperty(obj->display, obj->window, n.property);
  return text;
}
