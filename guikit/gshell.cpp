/*
 * Creates and runs the top-level shell windows: their window-manager properties, the clip window
 * inside each, layout after a resize, dragging and focus. Messages enter at shell_proc, pass to
 * shell_answer, and X events go on to shell_event, which feeds the drag and configure helpers. A
 * size change stores the new geometry and then calls check_shell_scroll, which fits the clip
 * window and rescales the screen's children from their recorded original geometry. A single static
 * drag record and a cached outline GC are shared by all shells. Handlers answer -1 for handled and
 * 0 for not handled or failed.
 */
#include "guikit/gshell.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gicon.h"
#include "guikit/gimage.h"
#include "guikit/gframe.h"
#include "guikit/gmenu.h"
#include "guikit/gmenu_bar.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "guikit/gstartup.h"
#include "guikit/widget_hooks.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

static constexpr int MODULE = 871;
// ButtonMotionMask delivers motion only while a button is held, which is all the drag needs.
// StructureNotifyMask brings the ConfigureNotify events that drive the layout, and FocusChangeMask
// the FocusIn and FocusOut that shell_event handles.
static constexpr long SHELL_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                     EnterWindowMask | ButtonMotionMask | ExposureMask | StructureNotifyMask |
                                     FocusChangeMask | PropertyChangeMask;
// Structure, focus and crossing events are left out here; the shell window selects them for
// itself.
static constexpr long CLIP_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;
// Smallest width and height a new shell announces to the window manager, until shell_min_size sets
// others.
static constexpr int SHELL_MIN = 50;
static constexpr int POINTER_SHELL = 68;
static constexpr char SHELL_CLASS[] = "VUSK APPLIC";

// Nonzero means icon windows may be used for shells. The USE_COLORED_ICONS keyword sets it to -1
// or 0.
int use_colored_icons = -1;

// Climbs a single level, from a clip window to its parent. The cast relies on the header being the
// first member of gui_shell. Callers that pass a clip window must go on with the returned shell's
// header, not with their own pointer.
gui_shell *as_shell(gui_object *obj) {
  if (!obj) return nullptr;
  if (obj->type == GUI_CLIP_WND) obj = obj->parent;
  return obj && obj->type == GUI_SHELL ? reinterpret_cast<gui_shell *>(obj) : nullptr;
}

// Unlike as_shell this does no climbing: a shell gives null.
static gui_clip_wnd *as_clip(gui_object *obj) {
  return obj && obj->type == GUI_CLIP_WND ? reinterpret_cast<gui_clip_wnd *>(obj) : nullptr;
}

// ---- window-manager properties ----

static Atom atom(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

// The order is used by index: i_set_mwm_hints takes entry 0 and i_rm_olwm_decorations passes the
// other five as one block. The const_cast is there because XInternAtoms wants plain char pointers.
char *const shell_decoration_atoms[SHELL_DECORATION_ATOMS] = {
    const_cast<char *>("_MOTIF_WM_HINTS"),  const_cast<char *>("_OL_DECOR_RESIZE"),
    const_cast<char *>("_OL_DECOR_CLOSE"),  const_cast<char *>("_OL_DECOR_HEADER"),
    const_cast<char *>("_OL_DECOR_PIN"),    const_cast<char *>("_OL_DECOR_DEL")};

void setsizehints2(Display *dpy, Window w, int x, int y, int width, int height, int min_width, int min_height,
                   int max_width, int max_height) {
  XSizeHints hints{};
  // PPosition and PSize mark the geometry as chosen by the program rather than by the user, so a
  // window manager may override it.
  hints.flags = PPosition | PSize | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  hints.min_width = min_width;
  hints.min_height = min_height;
  hints.max_width = max_width;
  hints.max_height = max_height;
  XSetWMNormalHints(dpy, w, &hints);
}

// The current size is also the maximum, so a window manager that honours the hints will not
// enlarge the window.
void setsizehints(Display *dpy, Window w, int x, int y, int width, int height, int min_width, int min_height) {
  setsizehints2(dpy, w, x, y, width, height, min_width, min_height, width, height);
}

// With this protocol set, the window manager sends a client message when the user closes the
// window instead of cutting the connection. The shared atom is used once it is known; otherwise it
// is interned here.
static void set_delete_protocol(Display *dpy, Window w) {
  Atom del = wm_delete_window ? wm_delete_window : atom(dpy, "WM_DELETE_WINDOW");
  XSetWMProtocols(dpy, w, &del, 1);
}

// A text property of the text; false when it cannot be made.
static bool text_property(const char *text, XTextProperty *out) {
  // Xlib takes writable strings, so the text is copied first. Null is treated as an empty text.
  std::string copy = text ? text : "";
  char *list[] = {copy.data()};
  return XStringListToTextProperty(list, 1, out) != 0;
}

// Sets name, icon name, size, state and class hints in one call, with the maximum size equal to
// the given size. If a text property cannot be made, none of these are set, but the delete
// protocol still is, so that closing the window keeps working.
void setstandardhints(Display *dpy, Window w, const char *appl_name, const char *title, int x, int y, int width,
                      int height, int min_width, int min_height, int initial_state, const char *icon_title,
                      Pixmap icon_pixmap, Window icon_window) {
  XSizeHints size{};
  size.flags = PPosition | PSize | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.width = size.max_width = width;
  size.height = size.max_height = height;
  size.min_width = min_width;
  size.min_height = min_height;
  const char *appl = appl_name ? appl_name : "";
  XTextProperty window_name{}, icon_name{};
  if (!text_property(title, &window_name)) {
    xspacef("ERR_ALLOC_TITLE", "%s: structure allocation for title failed.\n", appl);
    set_delete_protocol(dpy, w);
    return;
  }
  if (!text_property(icon_title, &icon_name)) {
    // The title's property already holds Xlib memory at this point, so this early return has to
    // release it.
    XFree(window_name.value);
    xspacef("ERR_ALLOC_ICON_TITLE", "%s: structure allocation for icon_title failed.\n", appl);
    set_delete_protocol(dpy, w);
    return;
  }
  XWMHints wm{};
  // Only fields named in flags are read by the window manager, so the icon bits are added below
  // only when there is a pixmap or window to go with them.
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = initial_state;
  if (icon_pixmap) {
    wm.flags |= IconPixmapHint;
    wm.icon_pixmap = icon_pixmap;
  }
  if (icon_window) {
    wm.flags |= IconWindowHint;
    wm.icon_window = icon_window;
  }
  // XClassHint holds writable char pointers; these local strings must outlive the XSetWMProperties
  // call.
  std::string res_name = appl, res_class = SHELL_CLASS;
  XClassHint cls{res_name.data(), res_class.data()};
  XSetWMProperties(dpy, w, &window_name, &icon_name, nullptr, 0, &size, &wm, &cls);
  XFree(window_name.value);
  XFree(icon_name.value);
  set_delete_protocol(dpy, w);
}

// Merges with a property already on the window. When five values are found there, only the
// decorations are taken from the hints, and only if flag 2 is set. For example, old values 1, 4,
// 1, 0, 0 with hints 2, 0, 0, 0, 0 give 3, 4, 0, 0, 0. Without a usable old property the hints are
// written as given.
void i_set_mwm_hints(gui_object *obj, const mwm_hints *hints) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display && hints);
  Display *dpy = obj->display;
  const Atom prop = atom(dpy, shell_decoration_atoms[0]);
  // Xlib passes format 32 data as an array of long even where long has 64 bits, so both the values
  // written and the old ones read below must be long.
  long values[5] = {hints->flags, hints->functions, hints->decorations, hints->input_mode, hints->status};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(dpy, obj->window, prop, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      type != None && format == 32 && count == 5 && data) {
    const long *old = reinterpret_cast<const long *>(data);
    long merged[5] = {old[0], old[1], old[2], old[3], old[4]};
    if (hints->flags & 2) {
      merged[0] |= 2;
      merged[2] = hints->decorations;
    }
    std::copy(merged, merged + 5, values);
  }
  // Xlib may hand back memory even when the type or count did not match, so this is freed outside
  // the test above.
  if (data) XFree(data);
  XChangeProperty(dpy, obj->window, prop, prop, 32, PropModeReplace, reinterpret_cast<unsigned char *>(values), 5);
}

// Asks an olwm-style window manager to drop its decorations, by listing the first four atoms in
// the property named by the fifth.
void i_rm_olwm_decorations(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display);
  Display *dpy = obj->display;
  // The five atoms in one exchange with the server, not one each.
  char **names = const_cast<char **>(shell_decoration_atoms + 1);
  Atom atoms[5] = {};
  XInternAtoms(dpy, names, 5, False, atoms);
  XChangeProperty(dpy, obj->window, atoms[4], XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(atoms),
                  4);
}

// Flag 2 declares the decorations field valid. A value of 0 means no decorations at all, and only
// then is the olwm property written too.
void i_set_decorations(gui_object *obj, long decorations) {
  const mwm_hints hints{2, 0, decorations, 0, 0};
  i_set_mwm_hints(obj, &hints);
  if (decorations == 0) i_rm_olwm_decorations(obj);
}

void i_set_shell_title(gui_object *shell, const char *title) {
  GUI_ASSERT(shell && shell->display);
  // The icon tip is updated before the root window test, so it changes even when no window title
  // is set.
  i_set_icon_tip(shell, title);
  Window w = shell->window;
  if (w == DefaultRootWindow(shell->display)) return;
  // The title goes on whatever window get_client_window returns for the shell's window, which need
  // not be the shell's own.
  w = get_client_window(shell->display, w);
  const char *t = title ? title : "";
  // The length leaves out the terminating null, as is usual for text properties. A null title
  // writes an empty one.
  XChangeProperty(shell->display, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(t), static_cast<int>(std::strlen(t)));
}

// ---- shells ----

gui_object *create_clip_wnd(gui_object *shell, int) {
  // The clip window starts at the shell's full size with no margin; check_shell_scroll later fits
  // it below the menu bar. The second parameter is ignored.
  GUI_ASSERT(shell && shell->display, nullptr);
  const std::string name = std::string(shell->name) + "_clip_wnd";
  gui_object *obj = alloc_xobject(GUI_CLIP_WND, name.c_str(), sizeof(gui_clip_wnd));
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate the clip window.");
    return nullptr;
  }
  gui_clip_wnd *c = as_clip(obj);
  c->attribute = static_cast<int16_t>(get_attr_num("TOOLBAR", "MAIN"));
  c->shadow_in = static_cast<int16_t>(get_shad_num(c->attribute, "IN"));
  c->shadow_out = static_cast<int16_t>(get_shad_num(c->attribute, "OUT"));
  c->margin = 0;
  if (!create_window(obj, shell, 0, 0, shell->width, shell->height, c->attribute, CLIP_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create the clip window.");
    return nullptr;
  }
  obj->class_proc = clip_wnd_proc;
  return obj;
}

// Only the two help messages are handled here; other messages get 0.
int clip_wnd_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  gui_clip_wnd *c = as_clip(obj);
  if (!c) return 0;
  if (msg == GM_HELP) return show_help(obj, c->attribute, obj->name, 0) ? -1 : 0;
  if (msg == GM_IMAGE_NAME) {
    show_help(obj, c->attribute, nullptr, -1);
    return -1;
  }
  return 0;
}

// Builds the window first, then its hints and icon, and the clip window last because that is a
// child of the finished shell window. An attr or shadow of -1 selects the defaults, and a null dpy
// means the parent's display. The screen may be null, in which case there is no scroll thickness
// and no screen icon.
gui_object *create_shell(const char *name, gui_object *parent, Display *dpy, const char *title,
                         const char *icon_title, const char *appl_name, gui_object *screen, int x, int y,
                         int width, int height, int attr, int shadow) {
  GUI_ASSERT(name && parent && parent->display, nullptr);
  gui_object *obj = alloc_xobject(GUI_SHELL, name, sizeof(gui_shell));
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate the shell.");
    return nullptr;
  }
  if (!dpy) dpy = parent->display;
  gui_shell *sh = as_shell(obj);
  if (attr == -1) attr = get_attr_num("SHELL", "MAIN");
  // Must follow the attribute default, since the shadow is looked up under that attribute.
  if (shadow == -1) shadow = get_shad_num(attr, "OUT");
  sh->attribute = attr;
  // The shell is moved up and left by four times the shadow value, but not beyond 0. With a shadow
  // value of 2, t is 8: x 100 becomes 92 and x 5 becomes 0.
  const int t = 4 * get_shad_attr(obj, shadow, 1);
  const int px = std::max(x - t, 0), py = std::max(y - t, 0);
  if (!create_window(obj, parent, px, py, width, height, attr, SHELL_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create the shell window.");
    return nullptr;
  }
  sh->move_x = px;
  sh->move_y = py;
  XSetWindowAttributes wa{};
  // Asks the server to save what the shell covers, which can spare the windows below a repaint
  // when it goes away.
  wa.save_under = True;
  XChangeWindowAttributes(dpy, obj->window, CWSaveUnder, &wa);
  i_set_decorations(obj, 0);
  // The icon is looked up while Gicon_pixmap is still unset; once found it is shared by later
  // shells and by transient windows. An image without a pixmap lends its mask.
  if (!Gicon_pixmap && Gicon_name)
    if (gui_image *icon = find_image(obj, Gicon_name, -1, -1)) Gicon_pixmap = icon->pixmap ? icon->pixmap : icon->mask;
  io_object(obj);
  obj->class_proc = shell_proc;
  sh->menu_bar = sh->vscroll = sh->hscroll = sh->last_focus = nullptr;
  sh->min_width = sh->min_height = SHELL_MIN;
  sh->screen = screen;
  sh->scroll_thick = screen ? get_scroll_thick(screen) : 0;
  sh->width = width;
  sh->height = height;
  char icon[SCREEN_INFO_BUFSIZE] = "", icon_text[SCREEN_INFO_BUFSIZE] = "";
  int title_attr = 0;
  // The icon name stays empty unless the object really is a screen, so the test on the name below
  // also guards the later use of the screen's attribute.
  if (as_screen(screen)) get_screen_icon_info(screen, icon, &title_attr, icon_text);
  Window icon_window = 0;
  if (use_colored_icons && *icon)
    icon_window = create_icon(icon, icon_text, obj, as_screen(screen)->attribute, -1);
  // An icon window takes precedence: the pixmap is passed only when no window was made. The
  // maximum size announced here is the creation size, which shell_show later widens.
  setstandardhints(dpy, obj->window, appl_name, title, px, py, width, height, SHELL_MIN, SHELL_MIN, NormalState,
                   icon_title, icon_window ? 0 : Gicon_pixmap, icon_window);
  set_pointer(obj, POINTER_SHELL);
  if (!(sh->clip = create_clip_wnd(obj, t))) return nullptr;
  return obj;
}

// The search includes the object itself and falls back to the global top shell, so null comes back
// only when that is null too.
gui_object *find_top_shell(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = o->parent) {
    if (o->type == GUI_SHELL) return o;
    // A window that is its own parent ends the climb; without this test the loop would not finish.
    if (o->parent == o) break;
  }
  return global_topshell;
}

// Climbs as find_top_shell does, looking for the flag create_transientwindow sets, but has no
// fallback: null means no transient window was met.
gui_object *find_transient(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = o->parent) {
    if (o->flags & OBJ_TRANSIENT) return o;
    if (o->parent == o) break;
  }
  return nullptr;
}

// Replaces the creation hints so that the window may grow to four times its present size; 800 by
// 600 allows 3200 by 2400. The layout runs before the shell is shown, so the clip window already
// fits when it appears.
int shell_show(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  gui_object *o = &sh->header;
  if (o->display)
    setsizehints2(o->display, o->window, o->x, o->y, o->width, o->height, sh->min_width, sh->min_height,
                  4 * o->width, 4 * o->height);
  check_shell_scroll(o);
  i_show(o);
  place_menu_bar(o);
  return -1;
}

int shell_show2(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  i_show2(&sh->header);
  // The clip window is a window of its own and needs its own call; shell_show gets this from
  // check_shell_scroll instead.
  if (sh->clip) i_show2(sh->clip);
  return -1;
}

int shell_hide(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  i_hide(&sh->header);
  return -1;
}

void shell_resize(gui_object *shell, int width, int height) {
  GUI_ASSERT(as_shell(shell));
  i_resize(shell, width, height);
}

// Only stores the values; the window manager learns of them at the next shell_show. The caller
// gives the size of the contents and the clip margin is added.
void shell_min_size(gui_object *shell, int width, int height) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh);
  const int c = sh->clip ? as_clip(sh->clip)->margin : 0;
  sh->min_width = width + 2 * c;
  sh->min_height = height + c;
}

// Only records the bar. Room for it is made the next time check_shell_scroll runs.
void add_bar_to_shell(gui_object *shell, gui_object *menu_window) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh);
  sh->menu_bar = menu_window;
}

void shell_set_last_focus(gui_object *shell, gui_object *obj) {
  if (gui_shell *sh = as_shell(shell)) sh->last_focus = obj;
}

gui_object *shell_last_focus(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  return sh ? sh->last_focus : nullptr;
}

// ---- layout ----

static constexpr uint32_t resizable_kinds[] = {1, 2, 6, 8, 10, 11, 12, 15, 17, 20, 21,
                                               22, 23, 24, 26, 27, 30, 31, 32, 35, 51};

// Returning the kind itself works as a yes or no because none of the listed kinds is 0.
uint32_t can_resize(gui_object *obj) {
  if (!obj) return 0;
  for (uint32_t k : resizable_kinds)
    if (obj->type == k) return k;
  return 0;
}

// Here a is the new size in thousandths of the old, and b the remainder of that division, which
// cancels the rounding at full size. Growing from 300 to 500 gives a = 1666 and b = 200, so 300
// becomes (499800 + 200) / 1000 = 500 exactly, where a alone would give 499.
static int scaled(int v, int a, int b) { return (v * a + b) / 1000; }

// Keeps the distances to the parent's right and bottom edges.
static void keep_edges(gui_object *o, gui_object *p) {
  // The position stays and the size takes up the parent's whole change. An object 300 wide in a
  // parent once 400 wide becomes 400 wide when the parent grows to 500, leaving the same 100
  // beside it.
  i_move_resize(o, o->orig_x, o->orig_y, p->width - (p->orig_width - o->orig_width),
                p->height - (p->orig_height - o->orig_height));
}

// By the corner anchor; the x and y distances of the far corners are given.
static void by_anchor(gui_object *o, gui_object *p, int dx, int dy) {
  // The size always returns to the original; only the position depends on the anchor. 1 is top
  // left, 2 top right, 3 bottom right and 4 bottom left, and other values leave the position
  // alone. For anchor 2, a parent width of 500, dx 20 and w 100 put x at 380.
  const int w = o->orig_width, h = o->orig_height;
  switch (o->anchor) {
    case 1: i_move_resize(o, o->orig_x, o->orig_y, w, h); break;
    case 2: i_move_resize(o, p->width - dx - w, o->orig_y, w, h); break;
    case 3: i_move_resize(o, p->width - dx - w, p->height - dy - h, w, h); break;
    case 4: i_move_resize(o, o->orig_x, p->height - dy - h, w, h); break;
    default: i_resize(o, w, h); break;
  }
}

// Lays out a list of siblings, going down into nested screens. New geometry is derived from the
// original values rather than the current ones, so repeated resizes do not pile up rounding
// errors. ax and ay are the scales in thousandths, bx and by the remainders, as scaled expects.
void resize_child(gui_object *first, int ax, int ay, int bx, int by) {
  for (gui_object *o = first; o; o = o->next_sibling) {
    if (!is_windowed(o) || !can_resize(o)) continue;
    gui_object *p = o->parent;
    if (!p) continue;
    switch (o->type) {
      case GUI_BUTTON:
        button_resize(o, ax, ay, bx, by);
        break;
      case GUI_EDITMAIN: case GUI_STREEMAIN:
        keep_edges(o, p);
        break;
      case GUI_FRAME:
        // Only the items chained behind the frame's own item are scaled, each from its rel_
        // values, which stay untouched for the next resize.
        if (screen_item *item = reinterpret_cast<gui_frame *>(o)->item)
          for (screen_item *t = item->attached; t; t = t->attached) {
            t->left = scaled(t->rel_x, ax, bx);
            t->top = scaled(t->rel_y, ay, by);
            t->right = scaled(t->rel_right, ax, bx);
            t->bottom = scaled(t->rel_bottom, ay, by);
          }
        break;
      case GUI_LABEL: case GUI_ZONE:
        by_anchor(o, p, o->orig_x, o->orig_y);
        break;
      case GUI_SCREEN:
        // A screen directly in the clip window scales with the shell, while one nested in another
        // parent keeps its edge distances.
        if (p->type == GUI_CLIP_WND)
          i_move_resize(o, scaled(o->orig_x, ax, bx), scaled(o->orig_y, ay, by), scaled(o->orig_width, ax, bx),
                        scaled(o->orig_height, ay, by));
        else
          keep_edges(o, p);
        // The children get the same factors as the outer screen; they are not worked out anew for
        // the nested one.
        resize_child(screen_first_child(o), ax, ay, bx, by);
        break;
      case GUI_SELLISTMAIN:
        // The handler is a hook that may be unset; the object then keeps its geometry.
        if (pfn_sellist_resize) pfn_sellist_resize(o, ax, ay, bx, by);
        break;
      case GUI_INFOPANEL:
        if (pfn_ip_resize) pfn_ip_resize(o, ax, ay, bx, by);
        break;
      default:
        // The far-corner distances are scaled without the remainder: orig_x 40 with ax 1250 gives
        // 50. Labels and zones above use theirs unscaled.
        by_anchor(o, p, o->orig_x * ax / 1000, o->orig_y * ay / 1000);
        break;
    }
  }
}

// Must run after any change to the shell's size or menu bar. It takes the current geometry from
// the header, fits the clip window, places the bar and then scales the screen's children. Returns
// 0 when the shell has no screen, though clip window and bar are done by then.
int check_shell_scroll(gui_object *shell) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  shell = &sh->header;
  const int c = sh->clip ? as_clip(sh->clip)->margin : 0;
  const int bar = sh->menu_bar ? sh->menu_bar->height + c : 0;
  const int w = shell->width, h = shell->height - bar;
  gui_object *screen = sh->screen;
  if (screen) {
    // -1 marks an original value not yet recorded. The first layout fills these in, and they
    // remain the base for later scaling. The width base is the shell's width, while the height
    // base is the screen's own.
    if (screen->orig_x == -1) screen->orig_x = screen->x;
    if (screen->orig_y == -1) screen->orig_y = screen->y;
    if (screen->orig_height == -1) screen->orig_height = screen->height;
    if (screen->orig_width == -1) screen->orig_width = w;
  }
  // Contents are scaled to fit here, so scrollbars still showing are put away.
  for (gui_object *sb : {sh->vscroll, sh->hscroll})
    if (sb && (sb->flags & OBJ_SHOWN)) i_hide(sb);
  if (sh->clip) {
    // X refuses windows of zero width or height, so a shell too small for its margins and bar
    // hides the clip window instead of resizing it.
    if (w - 2 * c > 0 && h - 2 * c > 0) {
      // The clip window follows the shell, so that the screen can be seen whole.
      i_move_resize(sh->clip, c, bar + c, w - 2 * c, h - 2 * c);
      if (shell->flags & OBJ_SHOWN) i_show(sh->clip);
      else i_show2(sh->clip);
    } else {
      i_hide(sh->clip);
    }
  }
  if (gui_object *mb = sh->menu_bar) {
    // Open menus hang from the bar's old position, so they are closed before it moves.
    close_child_menu(mb, 0);
    place_menu_bar(shell);
  }
  if (!screen) return 0;
  // Both sizes are divisors just below, so a screen with an empty original size is not scaled.
  if (screen->orig_width > 0 && screen->orig_height > 0) {
    const int iw = screen->orig_width, ih = screen->orig_height;
    resize_child(screen_first_child(screen), (w - 2 * c) * 1000 / iw, (h - 2 * c) * 1000 / ih,
                 (w - 2 * c) * 1000 % iw, (h - 2 * c) * 1000 % ih);
  }
  // Returns the screen to the origin, undoing any offset shell_scroll left.
  i_move(screen, 0, 0);
  return -1;
}

// ---- scrollbars ----

int create_one_shell_scroll(gui_object *shell, int vertical) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  // The suffix keeps the two bars' names apart, which matters because the scroll functions address
  // a bar by name. The 10 by 10 size is only a start value.
  const std::string name = std::string(sh->header.name) + (vertical ? "_vsb" : "_hsb");
  gui_object *sb = i_open_scroll(name.c_str(), &sh->header, 0, 0, 10, 10, sh->attribute, 128);
  (vertical ? sh->vscroll : sh->hscroll) = sb;
  return sb ? -1 : 0;
}

// Needs the scrollbar, the screen and the clip window, and returns 0 if one is missing. A screen
// 900 high in a clip window 300 high passes a range of 0 to 900 with 150 and 300 as the steps,
// then puts the bar at 0.
int init_one_shell_scroll(gui_object *shell, int vertical) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh, 0);
  gui_object *sb = vertical ? sh->vscroll : sh->hscroll;
  if (!sb || !sh->screen || !sh->clip) return 0;
  const int whole = vertical ? sh->screen->height : sh->screen->width;
  const int page = vertical ? sh->clip->height : sh->clip->width;
  scroll_setrange(sb->name, 0, whole, page / 2, page);
  return scroll_setval(sb->name, 0);
}

// Scrolling moves the screen the opposite way inside the clip window: value 120 puts it at -120.
// The other coordinate is kept.
static int shell_scroll(gui_object *shell, gui_object *scrollbar, int value, bool vertical) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh && sh->screen, 0);
  gui_object *screen = sh->screen;
  // Already at that offset, so neither the bar nor the screen is touched and nothing is redrawn.
  if ((vertical ? screen->y : screen->x) == -value) return -1;
  if (scrollbar) scroll_setval(scrollbar->name, value);
  if (vertical)
    i_move(screen, screen->x, -value);
  else
    i_move(screen, -value, screen->y);
  // A full redraw is asked for only when the screen's attribute has an image.
  if (get_image(screen, as_screen(screen)->attribute)) redraw(screen, -1, -1, -1, -1);
  return -1;
}

int shell_hscroll(gui_object *shell, gui_object *scrollbar, int value) {
  return shell_scroll(shell, scrollbar, value, false);
}
int shell_vscroll(gui_object *shell, gui_object *scrollbar, int value) {
  return shell_scroll(shell, scrollbar, value, true);
}

// ---- the drag ----

static struct {
  // Nonzero from press to release. While it is set, shell_event leaves ConfigureNotify
  // unprocessed, so the drag alone decides the position.
  int moving = 0;
  int root_x = 0, root_y = 0;  // the pointer at the press
  int dx = 0, dy = 0;          // the current offset
  Display *grabbed = nullptr;  // the display whose server is grabbed
} drag;

// Kept between calls and made anew when a shell on another display is dragged, since a GC belongs
// to one display.
static GC outline_gc = nullptr;
static Display *outline_display = nullptr;

// Draws with XOR, so a second call at the same place and size erases the first. Each outline must
// therefore be drawn an even number of times before the drag is over.
void i_draw_move(gui_object *shell, int x, int y) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh && shell->display);
  Display *dpy = shell->display;
  if (!outline_gc || outline_display != dpy) {
    XGCValues v{};
    v.foreground = WhitePixel(dpy, DefaultScreen(dpy));
    // Lets the outline on the root window cross the windows lying on it; otherwise they would clip
    // it.
    v.subwindow_mode = IncludeInferiors;
    v.function = GXxor;
    unsigned long mask = GCForeground | GCSubwindowMode | GCFunction;
    if (gui_font *f = get_attr_font(shell, sh->attribute); f && f->font) {
      v.font = f->font->fid;
      mask |= GCFont;
    }
    outline_gc = XCreateGC(dpy, DefaultRootWindow(dpy), mask, &v);
    outline_display = dpy;
  }
  // The size of the background the nine-part composition gives, else the shell's.
  int w = shell->width, h = shell->height;
  if (sh->screen && as_screen(sh->screen)->back_image) image_size(as_screen(sh->screen)->back_image, &w, &h);
  XDrawRectangle(dpy, DefaultRootWindow(dpy), outline_gc, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h));
}

// Other clients cannot draw while the server is grabbed. This keeps the pixels below the outline
// unchanged, which XOR erasing depends on. A second call does nothing, so one ungrab is enough.
static void grab(Display *dpy) {
  if (drag.grabbed) return;
  XGrabServer(dpy);
  drag.grabbed = dpy;
}

static void ungrab() {
  if (!drag.grabbed) return;
  XUngrabServer(drag.grabbed);
  // The release must leave the output buffer at once, or the other clients would stay frozen until
  // the next flush.
  XFlush(drag.grabbed);
  drag.grabbed = nullptr;
}

// Releases any grab left from an earlier drag, then notes where the shell and the pointer are. In
// box mode the first outline is drawn at offset 0, where the first drag_motion will erase it, and
// the grab lasts until drag_end.
static void drag_start(gui_shell *sh, const XButtonEvent &b) {
  gui_object *shell = &sh->header;
  ungrab();
  drag.moving = 1;
  sh->move_x = shell->x;
  sh->move_y = shell->y;
  drag.root_x = b.x_root;
  drag.root_y = b.y_root;
  drag.dx = drag.dy = 0;
  if (gui_prf_boxmove) {
    i_draw_move(shell, sh->move_x, sh->move_y);
    grab(shell->display);
  }
}

// Offsets are measured from the press, not from the previous motion, so skipped events do no harm.
// With the shell at x 100, a press at 300 and the pointer now at 340, dx is 40 and x becomes 140.
// Box mode erases the old outline before dx and dy change; otherwise the shell itself moves under
// a short grab.
static void drag_motion(gui_shell *sh, int root_x, int root_y) {
  gui_object *shell = &sh->header;
  if (gui_prf_boxmove) {
    i_draw_move(shell, sh->move_x + drag.dx, sh->move_y + drag.dy);
    drag.dx = root_x - drag.root_x;
    drag.dy = root_y - drag.root_y;
    i_draw_move(shell, sh->move_x + drag.dx, sh->move_y + drag.dy);
    return;
  }
  drag.dx = root_x - drag.root_x;
  drag.dy = root_y - drag.root_y;
  grab(shell->display);
  i_move(shell, sh->move_x + drag.dx, sh->move_y + drag.dy);
  ungrab();
}

// Uses the offset of the last motion, not the release position. In box mode the outline is erased
// and only now does the shell move; in the other mode it is already in place.
static void drag_end(gui_shell *sh) {
  gui_object *shell = &sh->header;
  sh->move_x += drag.dx;
  sh->move_y += drag.dy;
  if (gui_prf_boxmove) {
    i_draw_move(shell, sh->move_x, sh->move_y);
    i_move(shell, sh->move_x, sh->move_y);
    place_menu_bar(shell);
  }
  ungrab();
  drag.moving = 0;
}

// ---- configuration ----

struct configure_match {
  Window window;
};

// Filter for pick_msg: -1 accepts a queued ConfigureNotify for the given window, 0 passes over
// anything else.
static int same_configure(gui_msg *m, void *data) {
  const auto *ev = reinterpret_cast<const gui_xevent *>(m->lparam);
  return m->number == GM_XEVENT && ev && ev->event.type == ConfigureNotify &&
                 ev->event.xconfigure.window == static_cast<configure_match *>(data)->window
             ? -1
             : 0;
}

// Takes all waiting size events for this shell out of the queue and keeps the last one's geometry,
// so a run of resizes costs one layout. Each message taken must have its region and event released
// here, since nobody else will see it.
static void configure(gui_shell *sh, XConfigureEvent c) {
  gui_object *shell = &sh->header;
  configure_match match{shell->window};
  gui_msg later;
  while (pick_msg(&later, GM_XEVENT, same_configure, &match)) {
    auto *ev = reinterpret_cast<gui_xevent *>(later.lparam);
    c.x = ev->event.xconfigure.x;
    c.y = ev->event.xconfigure.y;
    c.width = ev->event.xconfigure.width;
    c.height = ev->event.xconfigure.height;
    if (ev->region) give_back_region(ev->region);
    free_xevent(ev);
  }
  // Under a window manager that puts the shell in a frame, the event may give the position inside
  // that frame, often 0, 0. The real place on the root window is then asked from the server.
  if (c.x == 0 && c.y == 0 && shell->display) {
    Window child;
    XTranslateCoordinates(shell->display, shell->window, DefaultRootWindow(shell->display), 0, 0, &c.x, &c.y,
                          &child);
  }
  // Stops here for events that report geometry already recorded, which avoids a needless layout.
  if (c.x == shell->x && c.y == shell->y && c.width == shell->width && c.height == shell->height) return;
  const bool resized = c.width != shell->width || c.height != shell->height;
  // The fields must be set before check_shell_scroll, which reads the size from them. A plain move
  // needs no layout.
  shell->x = c.x;
  shell->y = c.y;
  shell->width = c.width;
  shell->height = c.height;
  if (resized) check_shell_scroll(shell);
  OKU_LOG(80, MODULE, 0, "Shell %s is now %d:%d  %dx%d\n", shell->name, c.x, c.y, c.width, c.height);
}

// A window manager that hands the keyboard to the window (focus follows the pointer,
// or a click on its frame) sets the X focus on it. Without one the focus stays with
// the pointer's window (detail NotifyPointer), and grabs move it only for a while:
// the console's own focus stays where its clicks put it.
static bool given_by_window_manager(const XFocusChangeEvent &f) {
  // NotifyInferior means the focus came from a window inside this one, so the shell already had
  // it.
  return f.mode == NotifyNormal && f.detail != NotifyPointer && f.detail != NotifyInferior;
}

static int shell_event(gui_shell *sh, gui_xevent *ev) {
  if (!ev) return 0;
  const XEvent &e = ev->event;
  switch (e.type) {
    case KeyPress: case KeyRelease:
      return 0;
    case ButtonPress:
      drag_start(sh, e.xbutton);
      return -1;
    case MotionNotify:
      // Motion or a release with no press seen by this shell code is left unhandled.
      if (!drag.moving) return 0;
      drag_motion(sh, e.xmotion.x_root, e.xmotion.y_root);
      return -1;
    case ButtonRelease:
      if (!drag.moving) return 0;
      drag_end(sh);
      return -1;
    case EnterNotify:
      dnd_init_window(&sh->header);
      return -1;
    case FocusIn: {
      // Set only while the focus is being passed on and cleared again below; a return added
      // between the two would leave it set.
      focus_follows_x = -1;
      gui_object *last = sh->last_focus;
      if (last && can_accept_focus(last)) {
        // If the object already has the toolkit's focus it is only told that the keyboard is back;
        // setfocus is needed only when the focus really changes.
        if (last == getfocus())
          send_msg(GM_FOCUS_IN, nullptr, last, 2, 0);
        else if (given_by_window_manager(e.xfocus))
          setfocus(last, 2);  // the keys typed in this window are its own
      } else if (sh->screen) {
        focus_in_screen(sh->screen);
      }
      focus_follows_x = 0;
      return -1;
    }
    case FocusOut:
      // Posted, not sent, so it is handled later from the queue.
      if (gui_object *f = getfocus()) post_msg(GM_FOCUS_OUT, nullptr, f, 2, 0);
      return -1;
    case ConfigureNotify:
      if (!drag.moving) configure(sh, e.xconfigure);
      return -1;
    default:
      return 0;
  }
}

static int shell_answer(gui_shell *sh, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  gui_object *shell = &sh->header;
  switch (msg) {
    case GM_ABORT:
      myexit(0);
    case GM_CREATE:
      // Answers 0 only for the shell's own creation with a wparam other than 2.
      return dest == shell && wparam != 2 ? 0 : -1;
    case GM_OK: case GM_WM_CLOSE: case GM_VALIDATE:
      // These are for the screen to decide; without a screen the answer is 0.
      return sh->screen && send_msg_uniq_dest(msg, src, sh->screen, wparam, lparam) ? -1 : 0;
    case GM_SCROLL:
      if (wparam != 2) {
        // Anything not coming from the horizontal bar, a null source included, scrolls vertically.
        if (src && src == sh->hscroll)
          shell_hscroll(shell, src, static_cast<int>(lparam));
        else
          shell_vscroll(shell, src, static_cast<int>(lparam));
      }
      return -1;
    case GM_EXPOSE: case GM_FOCUS_IN: case GM_FOCUS_OUT: case GM_GEOM:
      return -1;
    case GM_HELP:
      return show_help(shell, sh->attribute, shell->name, 0) ? -1 : 0;
    case GM_IMAGE_NAME:
      show_help(shell, sh->attribute, nullptr, -1);
      return -1;
    case GM_XEVENT:
      return shell_event(sh, reinterpret_cast<gui_xevent *>(lparam));
    default:
      return 0;
  }
}

int shell_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  // The type is tested first because as_shell would also accept a clip window, which has its own
  // procedure.
  gui_shell *sh = obj && obj->type == GUI_SHELL ? as_shell(obj) : nullptr;
  GUI_ASSERT(sh, 0);
  const int r = shell_answer(sh, msg, src, dest, wparam, lparam);
  // The level is tested beforehand so that the message text is built only when it will be logged.
  if (nl_logon(80))
    OKU_LOG(80, MODULE, 0, r ? "%s. Return(OUI)" : "%s. Return(NON)",
            message_str(msg, src, dest, wparam, lparam).c_str());
  return r;
}

// ---- transient windows ----

int create_transientwindow(gui_object *obj, gui_object *parent, const char *title, const char *icon_title,
                           const char *appl_name, int x, int y, int width, int height, int attr, long event_mask,
                           Visual *visual) {
  GUI_ASSERT(obj && parent && is_windowed(parent) && parent->display, 0);
  // The window hangs from the global root when there is one; the given parent serves only as a
  // fallback.
  gui_object *root = global_rootid ? global_rootid : parent;
  if (!create_window(obj, root, x, y, width, height, attr, event_mask, visual)) {
    GUI_BAD_END(MODULE, "Can't create the transient window.");
    return 0;
  }
  // This flag is what find_transient searches for.
  obj->flags |= OBJ_TRANSIENT;
  i_set_decorations(obj, 0);
  // Window ids mean nothing on another display, so the hint is set only when both windows share
  // one.
  if (global_topshell && global_topshell->display == obj->display)
    XSetTransientForHint(obj->display, obj->window, global_topshell->window);
  // Minimum and maximum both equal the size, which tells the window manager not to let the user
  // resize it.
  setstandardhints(obj->display, obj->window, appl_name, title, x, y, width, height, width, height, NormalState,
                   icon_title, Gicon_pixmap, 0);
  set_pointer(obj, POINTER_SHELL);
  OKU_LOG(80, MODULE, 0, "Transient Window %s created (%dx%d,%dx%d)", obj->name, x, y, width, height);
  return -1;
}

// ---- keyword ----

int prf_colored_icons(prf_arg *args, int count, FILE *fp, const char *mode) {
  // Write mode saves the setting, and only when it differs from the default, so nothing is written
  // while colored icons are on.
  if (*mode == 'w') {
    if (!use_colored_icons) std::fputs("USE_COLORED_ICONS NO\n", fp);
    return -1;
  }
  if (count != 1 || !args[0].text) return 0;
  // Only the exact text YES turns them on; other texts, lower case included, turn them off.
  use_colored_icons = std::strcmp(args[0].text, "YES") == 0 ? -1 : 0;
  return -1;
}

// Must run before the preferences are read, or the keyword will not be known.
int init_shell() { return xaddmc("USE_COLORED_ICONS", "M", prf_colored_icons) ? -1 : 0; }
