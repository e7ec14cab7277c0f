// Drag and drop through the window property OKUMEN_DND_PROPRETY of type
// OKUMEN_DND_TYPE (format 8, the text and its terminating NUL).
#include "guikit/gdnd.h"

#include <X11/Xatom.h>

#include <cstring>

#include "guikit/greport.h"
#include "guikit/gshell.h"

static constexpr int MODULE = 852;

Window Gdnd_win = 0;
Display *Gdnd_dsp = nullptr;

// Interned by name at each use: another client may have made them meanwhile.
static Atom property_atom(Display *d) { return XInternAtom(d, "OKUMEN_DND_PROPRETY", False); }
static Atom type_atom(Display *d) { return XInternAtom(d, "OKUMEN_DND_TYPE", False); }

static void put_content(Display *d, Window w, const char *text) {
  XChangeProperty(d, w, property_atom(d), type_atom(d), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(text), static_cast<int>(std::strlen(text) + 1));
  XFlush(d);
}

static Display *display_of(gui_object *obj) {
  if (obj && obj->display) return obj->display;
  if (Gdnd_dsp) return Gdnd_dsp;
  return global_rootid ? global_rootid->display : nullptr;
}

int init_dnd() {
  Gdnd_win = 0;
  return -1;
}

void dnd_init_window(gui_object *obj) {
  if (Gdnd_win || !obj) return;
  gui_object *shell = find_top_shell(obj);
  if (!shell || !shell->window || !shell->display) return;
  Gdnd_win = shell->window;
  Gdnd_dsp = shell->display;
  OKU_LOG(40, MODULE, 0, "Drag window 0x%lx", static_cast<unsigned long>(Gdnd_win));
  put_content(Gdnd_dsp, Gdnd_win, "");
}

int dnd_set_content(const char *text) {
  if (!Gdnd_win || !Gdnd_dsp) return 0;
  put_content(Gdnd_dsp, Gdnd_win, text ? text : "");
  return -1;
}

int dnd_get_win(gui_object *obj, Window *win, Window parent) {
  GUI_ASSERT(win, 0);
  *win = 0;
  Display *d = display_of(obj);
  if (!d) return 0;
  Window from = parent ? parent : RootWindow(d, DefaultScreen(d));
  Window root_ret = 0, child = 0;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (!XQueryPointer(d, from, &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  *win = child == Gdnd_win ? 0 : child;
  return -1;
}

int dnd_get_wincontent(gui_object *obj, Window win, char **content) {
  GUI_ASSERT(content, 0);
  *content = nullptr;
  Display *d = display_of(obj);
  if (!d || !win) return 0;
  const Atom type = type_atom(d);
  Atom got_type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(d, win, property_atom(d), 0, DND_MAX_UNITS, True, type, &got_type, &format, &items,
                         &after, &data) != Success)
    return 0;
  // A property of another client's type: X neither returns nor deletes it, and it
  // must not be overwritten.
  if (got_type != type || format != 8 || !data) {
    if (data) XFree(data);
    return 0;
  }
  const char *text = reinterpret_cast<const char *>(data);
  put_content(Gdnd_dsp ? Gdnd_dsp : d, win, text);
  OKU_LOG(40, MODULE, 0, "Got drag content of 0x%lx (%zu bytes)", static_cast<unsigned long>(win), std::strlen(text));
  *content = reinterpret_cast<char *>(data);
  return -1;
}

int dnd_get_content(gui_object *obj, char **content) {
  GUI_ASSERT(obj && content, 0);
  *content = nullptr;
  Window win = 0;
  if (!dnd_get_win(obj, &win, 0) || !win) return 0;
  // Down through the windows under the pointer: a window manager's frame does not
  // hide the content of the client inside it.
  for (;;) {
    if (dnd_get_wincontent(obj, win, content)) return -1;
    Window child = 0;
    if (!dnd_get_win(obj, &child, win) || !child) return 0;
    win = child;
  }
}

int dnd_treat_notify(XPropertyEvent *event, gui_object *) {
  if (!event || event->state != PropertyDelete) return 0;
  return event->atom == property_atom(event->display) ? -1 : 0;
}
