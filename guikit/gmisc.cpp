#include "guikit/gmisc.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "runtime/plist.h"

char get_mnemonic(char *label) {
  GUI_ASSERT(label, 0);
  for (char *p = label; p[0] && p[1]; ++p) {
    if (p[0] != '&') continue;
    char mnemonic = p[1];
    std::memmove(p, p + 1, std::strlen(p + 1) + 1);
    return mnemonic;
  }
  return 0;
}

// Copies the band (0, from_y, width, height - n) of the window to (0, to_y) and
// redraws the strip (0, strip_y, width, n) that it uncovered.
static void scroll_copy(gui_object *obj, int n, int from_y, int to_y, int strip_y) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display);
  GC gc = get_gc(obj, 0, 0);
  GUI_ASSERT(gc);
  if (n <= 0) return;
  if (n < obj->height)
    XCopyArea(obj->display, obj->window, obj->window, gc, 0, from_y, static_cast<unsigned>(obj->width),
              static_cast<unsigned>(obj->height - n), 0, to_y);
  redraw(obj, 0, strip_y, obj->width, n);
}

void gui_scroll_up(gui_object *obj, int n) { scroll_copy(obj, n, 0, n, 0); }

void gui_scroll_down(gui_object *obj, int n) { scroll_copy(obj, n, n, 0, obj ? obj->height - n : 0); }

void gui_scroll_vert(gui_object *obj, int old_top, int new_top) {
  GUI_ASSERT(obj && is_windowed(obj));
  const int d = new_top - old_top;
  if (d > 0 && d < obj->height)
    gui_scroll_down(obj, d);
  else if (d < 0 && -d < obj->height)
    gui_scroll_up(obj, -d);
  else
    redraw(obj, -1, -1, -1, -1);
}

int mystrcmp(const char *a, const char *b) {
  bool empty_a = !a || !*a, empty_b = !b || !*b;
  if (empty_a && empty_b) return 0;
  if (empty_a || empty_b) return 1;
  return std::strcmp(a, b);
}

int mystrncasecmp(const char *a, const char *b, int n) {
  if (a == b || n <= 0) return 0;
  if (!a) a = "";
  if (!b) b = "";
  for (int i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;  // both ended together
  }
  return 0;
}

int rectangles_overlap(const gui_rect *r1, const gui_rect *r2) {
  GUI_ASSERT(r1 && r2, 0);
  // In 32 bits: the far edges of 16-bit rectangles may pass 32767.
  auto apart = [](int p1, int len1, int p2, int len2) { return p1 + len1 <= p2 || p2 + len2 <= p1; };
  if (r1->width <= 0 || r1->height <= 0 || r2->width <= 0 || r2->height <= 0) return 0;
  return apart(r1->x, r1->width, r2->x, r2->width) || apart(r1->y, r1->height, r2->y, r2->height) ? 0 : 1;
}

// The remembered main-shell position and the cascade point, process-wide.
static int top_x = 0, top_y = 0, new_x = 0, new_y = 0;

// The root origin of an object's window; false when it cannot be had.
static bool root_origin(gui_object *obj, int *x, int *y) {
  if (!obj || !obj->display || !obj->window || !global_rootid) return false;
  Window child;
  return XTranslateCoordinates(obj->display, obj->window, global_rootid->window, 0, 0, x, y, &child) != 0;
}

// Cascade: a tenth of the main shell further than the last window while the main
// shell stays where it was, back to one step from it (then 0) at the screen's edges.
static bool cascade_point(int width, int height) {
  int mx, my;
  gui_object *shell = global_topshell;
  if (!root_origin(shell, &mx, &my)) return false;
  int dx = shell->width / 10, dy = shell->height / 10;
  if (mx == top_x && my == top_y) {
    new_x += dx;
    new_y += dy;
  } else {
    top_x = mx;
    top_y = my;
    new_x = mx + dx;
    new_y = my + dy;
  }
  if (new_x + width > global_rootid->width) {
    new_x = mx + dx;
    if (new_x + width > global_rootid->width) new_x = 0;
  }
  if (new_y + height > global_rootid->height) {
    new_y = my + dy;
    if (new_y + height > global_rootid->height) new_y = 0;
  }
  return true;
}

// Beside the focused window's shell: above it, else to its right, else to its
// left, else below it, and in the bottom-right corner when even that passes.
static bool beside_focus(int width, int height) {
  gui_object *focused = getfocus();
  gui_object *shell = focused ? find_top_shell(focused) : nullptr;
  int fx, fy;
  if (!root_origin(shell, &fx, &fy)) return false;
  const int fw = shell->width, fh = shell->height, W = global_rootid->width, H = global_rootid->height;
  const int centred_x = std::min(fx + fw / 2 - width / 2, W - width);
  if (fy - height - 120 >= 0) {
    new_x = centred_x;
    new_y = fy - height - 120;
    return true;
  }
  const int ym = std::min(fy + fh / 2 - height / 2 - 20, H - height);
  if (fx + fw + width + 10 <= W) {
    new_x = fx + fw + 10;
    new_y = ym;
  } else if (fx - width - 20 >= 0) {
    new_x = fx - width - 20;
    new_y = ym;
  } else if (fy + fh + height + 20 > H) {
    new_x = W - width;
    new_y = H - height;
  } else {
    new_x = centred_x;
    new_y = fy + fh + 10;
  }
  return true;
}

void find_best_win_pos(int mode, int width, int height, int *x, int *y, const char *) {
  GUI_ASSERT(x && y);
  if (mode & (WINPOS_CASCADE | WINPOS_BESIDE_FOCUS)) {
    bool placed = mode & WINPOS_CASCADE ? cascade_point(width, height) : beside_focus(width, height);
    if (!placed) {
      *x = 0;
      return;
    }
  } else {
    top_x = new_x = *x;
    top_y = new_y = *y;
  }
  *x = new_x < 0 ? 0 : new_x;
  *y = new_y < 0 ? 0 : new_y;
}

int expand_filename(const char *name, char *result, const char *path_list, const ext_entry *table) {
  GUI_ASSERT(name && result, 1);
  std::string_view paths = path_list && *path_list ? path_list : ".";
  const bool with_extensions = !std::strchr(name, '.') && table;
  int found = 1;  // nothing tested yet
  // Tests one candidate; one that does not fit the buffer is skipped.
  auto test = [&](std::string_view dir, const char *ext) {
    int n = ext ? std::snprintf(result, EXPAND_BUFSIZE, "%.*s/%s.%s", static_cast<int>(dir.size()), dir.data(), name, ext)
                : std::snprintf(result, EXPAND_BUFSIZE, "%.*s/%s", static_cast<int>(dir.size()), dir.data(), name);
    if (n < 0 || static_cast<std::size_t>(n) >= EXPAND_BUFSIZE) return;
    found = access(result, F_OK);
  };
  while (!paths.empty()) {
    std::size_t colon = paths.find(':');
    std::string_view dir = paths.substr(0, colon);
    paths.remove_prefix(colon == std::string_view::npos ? paths.size() : colon + 1);
    if (dir.empty()) continue;
    if (with_extensions) {
      for (const ext_entry *e = table; e->ext && found != 0; ++e) test(dir, e->ext);
    } else {
      test(dir, nullptr);
    }
    if (found == 0) return 0;
  }
  result[0] = '\0';
  return found;
}

// True when the window carries the property.
static bool has_property(Display *dpy, Window w, Atom property) {
  Atom type = None;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
      Success)
    return false;
  if (data) XFree(data);
  return type != None;
}

Window try_children(Display *dpy, Window w, Atom property) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    if (has_property(dpy, children[i], property)) found = children[i];
  for (unsigned int i = 0; i < count && !found; ++i) found = try_children(dpy, children[i], property);
  if (children) XFree(children);
  return found;
}

Window get_client_window(Display *dpy, Window w) {
  GUI_ASSERT(dpy, w);
  Atom wm_state = XInternAtom(dpy, "WM_STATE", True);
  if (wm_state == None || has_property(dpy, w, wm_state)) return w;
  Window client = try_children(dpy, w, wm_state);
  return client ? client : w;
}

const char *gui_get_msg(const char *key) {
  // The object lives for the process; its list may be replaced, so it is read anew.
  static gui_object *listmsg = nullptr;
  GUI_ASSERT(key, nullptr);
  if (!listmsg) {
    listmsg = name_to_object("listmsg", 0);
    if (listmsg && listmsg->type != GUI_LIST) listmsg = nullptr;
  }
  if (!listmsg) return nullptr;
  return xtradprop(reinterpret_cast<gui_list *>(listmsg)->list, const_cast<char *>(key), "NAME", "UNAME");
}
