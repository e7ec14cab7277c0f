/*
 * Keeps the registry of the toolkit's objects and wraps the X calls that create, show, move and
 * close their windows. A record is allocated, entered by name in obj_htable and pushed on
 * object_stack; create_window later gives it an X window and enters it in window_htable, through
 * which dest_id finds the target of an event. init_object_manager has to run before the first
 * allocation, and a parent needs its window before its children. Most state lives in the record's
 * flags and geometry, which are updated even while no window exists. Once gui_display_gone is set,
 * the window operations skip their X requests and keep just the record up to date.
 */
#include "guikit/glib.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gcolor.h"
#include "guikit/glabel.h"
#include "guikit/g_geom.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/ginit_sheet.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "guikit/gframe.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "runtime/memory.h"

static constexpr int MODULE = 847;
static constexpr int TABLE_SIZE = 400;  // hini(400): 201 chains
// A windowless record may end right before the display field, so display and the fields after it
// may be read only after is_windowed has said yes.
static constexpr int HEAD_SIZE = offsetof(gui_object, display);  // what windowless kinds share
static constexpr int XSIZE = sizeof(gui_object);
static constexpr int LIST_SIZE = sizeof(gui_list);
static constexpr int DOT_SIZE = sizeof(gui_dot);

// Each widget's record begins with the header; its size is counted here until the
// widget's own record exists.
const gui_type_row type_tab[] = {
    {GUI_ASKOK_DIAL, "GUI_ASKOK_DIAL", XSIZE},   {GUI_BUTTON, "GUI_BUTTON", static_cast<int>(sizeof(gui_button))},
    {GUI_CLIP_WND, "GUI_CLIP_WND", XSIZE},       {GUI_DOT, "GUI_DOT", DOT_SIZE},
    {GUI_EDIT, "GUI_EDIT", XSIZE},               {GUI_EDITMAIN, "GUI_EDITMAIN", XSIZE},
    {GUI_ERROR_DIAL, "GUI_ERROR_DIAL", XSIZE},   {GUI_FRAME, "GUI_FRAME", static_cast<int>(sizeof(gui_frame))},
    {GUI_ICON, "GUI_ICON", XSIZE},               {GUI_IMAGE, "GUI_IMAGE", sizeof(gui_image)},
    {GUI_IMBOX, "GUI_IMBOX", XSIZE},             {GUI_IMPANEL, "GUI_IMPANEL", XSIZE},
    {GUI_IMPANELMAIN, "GUI_IMPANELMAIN", XSIZE}, {GUI_INF_DIAL, "GUI_INF_DIAL", XSIZE},
    {GUI_INIT_SHEET, "GUI_INIT_SHEET", XSIZE},   {GUI_ITEM, "GUI_ITEM", HEAD_SIZE},
    {GUI_LABEL, "GUI_LABEL", static_cast<int>(sizeof(gui_label))},             {GUI_LIST, "GUI_LIST", LIST_SIZE},
    {GUI_MENU_PANE, "GUI_MENU_PANE", HEAD_SIZE}, {GUI_MENU_WINDOW, "GUI_MENU_WINDOW", XSIZE},
    {GUI_METRIX, "GUI_METRIX", XSIZE},           {GUI_ROOT_WINDOW, "GUI_ROOT_WINDOW", XSIZE},
    {GUI_SCREEN, "GUI_SCREEN", static_cast<int>(sizeof(gui_screen))},       {GUI_SCROLLBAR, "GUI_SCROLLBAR", XSIZE},
    {GUI_SELLIST, "GUI_SELLIST", XSIZE},         {GUI_SELLISTMAIN, "GUI_SELLISTMAIN", XSIZE},
    {GUI_SHELL, "GUI_SHELL", XSIZE},             {GUI_SLEEP, "GUI_SLEEP", XSIZE},
    {GUI_SPIN, "GUI_SPIN", XSIZE},               {GUI_STREE, "GUI_STREE", XSIZE},
    {GUI_STREEMAIN, "GUI_STREEMAIN", XSIZE},     {GUI_TIP, "GUI_TIP", XSIZE},
    {GUI_TOOLBAR, "GUI_TOOLBAR", XSIZE},         {GUI_XZINLIST, "GUI_XZINLIST", XSIZE},
    {GUI_ZONE, "GUI_ZONE", XSIZE},               {0, nullptr, 0},
};

// The kinds that their modules make with fixed numbers, without a row: the debug
// listing still names them.
static constexpr gui_type_row rowless_kinds[] = {
    {GUI_GIOGET, "GUI_GIOGET", 0},
    {GUI_CALENDAR, "GUI_CALENDAR", 0},
    {GUI_INFOPANEL, "GUI_INFOPANEL", 0},
    {GUI_PROGRESSBAR, "GUI_PROGRESSBAR", 0},
};

// The index of a name is its family number; the first family_index entries are owned copies.
char *family_names[MAX_FAMILIES];
int family_index = 0;
// Stamped on each new object as its family, -1 for none.
int next_family_num = -1;

// Both tables and the stack point to the same records, and the records belong to the stack:
// reset_object_tables frees them by walking it.
htab *obj_htable = nullptr;
htab *window_htable = nullptr;
gui_object *object_stack = nullptr;
int name_to_object_req = 0;
gui_object *global_rootid = nullptr, *global_topshell = nullptr, *global_topscreen = nullptr;
int gui_display_gone = 0;
int gui_warn_ifnotexist = -1, warn_for_geom = -1, one_depth_mode = 0, gui_draw_grid = 0, gui_view_dots = 0,
    gui_view_names = 0;

// Gives null for a kind without a row; the closing entry is recognised by its null name.
static const gui_type_row *type_row(uint32_t type) {
  for (const gui_type_row *r = type_tab; r->name; ++r)
    if (r->type == type) return r;
  return nullptr;
}

// Hands the table the address of the key, not the id itself, which is why dest_id2 looks up with
// &w.
static void *get_window(void *obj) { return &static_cast<gui_object *>(obj)->window; }

int init_object_manager() {
  obj_htable = hini(TABLE_SIZE, -1, nullptr);  // the key is the name, the record's first word
  if (!obj_htable) {
    GUI_BAD_END(MODULE, "Can't allocate space for objects data.");
    return 0;
  }
  // Window ids are 8 bytes here: the key is the whole field.
  window_htable = hini(TABLE_SIZE, sizeof(Window), get_window);
  if (!window_htable) {
    GUI_BAD_END(MODULE, "Can't allocate space for windows data.");
    return 0;
  }
  object_stack = nullptr;
  name_to_object_req = 0;
  return -1;
}

gui_object *name_to_object(const char *name, int warn) {
  GUI_ASSERT(name, nullptr);
  ++name_to_object_req;
  auto *obj = static_cast<gui_object *>(hlec(obj_htable, name));
  // The warning needs both the caller's request and the global switch; the result is null either
  // way.
  if (!obj && warn && gui_warn_ifnotexist) xspacef("UNKNOWN_OBJECT", "Object '%s' is unknown", name);
  return obj;
}

// The common steps of both allocations; size is at least the header the kind uses.
// The table's insertion finds a name already taken: the new object is then dropped.
static gui_object *new_object(uint32_t type, const char *name, unsigned size, bool windowed) {
  GUI_ASSERT(name, nullptr);
  auto *obj = static_cast<gui_object *>(oku_malloc(size));
  char *copy = static_cast<char *>(oku_malloc(static_cast<unsigned>(std::strlen(name) + 1)));
  if (!obj || !copy) {
    if (obj) xmfree(obj);
    if (copy) xmfree(copy);
    GUI_BAD_END(MODULE, "Can't allocate object.");
    return nullptr;
  }
  // Everything not set below starts as zero, so a new object has no window, no parent and is not
  // shown.
  std::memset(obj, 0, size);
  std::strcpy(copy, name);
  obj->name = copy;
  obj->family = next_family_num;
  obj->type = type;
  if (windowed) {
    obj->flags = OBJ_SENSITIVE;
    // -1 marks the original geometry as not yet known; create_window fills in what still holds -1.
    obj->orig_x = obj->orig_y = obj->orig_width = obj->orig_height = -1;
  }
  if (int rc = hins(obj_htable, obj); rc != 0) {
    if (rc == 3) {
      // A duplicate name is reported except for a windowless object while a patch is being read.
      // The new record is dropped in both cases and the existing one stays.
      if (windowed || !is_reading_patch) xspacef("OBJECT_REDEFINED", "Object %s already exist.", name);
    } else {
      GUI_BAD_END(MODULE, windowed ? "Can't add object entry." : "Can't add entry.");
    }
    xmfree(copy);
    xmfree(obj);
    return nullptr;
  }
  // Linked after the table has accepted the record, so a failed insertion leaves the stack as it
  // was.
  obj->next = object_stack;
  object_stack = obj;
  return obj;
}

gui_object *alloc_object(uint32_t type, const char *name, unsigned size) {
  GUI_ASSERT(size >= static_cast<unsigned>(HEAD_SIZE), nullptr);
  return new_object(type, name, size, false);
}

gui_object *alloc_xobject(uint32_t type, const char *name, unsigned size) {
  GUI_ASSERT(size >= sizeof(gui_object) && type < GUI_WINDOWLESS, nullptr);
  return new_object(type, name, size, true);
}

// Records the wished geometry without making a window; create_window does that later.
gui_object *declare_xobject(uint32_t type, const char *name, unsigned size, int x, int y, int width, int height,
                            int module) {
  gui_object *obj = alloc_xobject(type, name, size);
  if (!obj) {
    GUI_BAD_END(module, "Can't allocate the object.");
    return nullptr;
  }
  obj->x = x;
  obj->y = y;
  obj->width = width;
  obj->height = height;
  return obj;
}

int free_object(gui_object *obj) {
  if (!obj) {
    OKU_LOG(40, MODULE, 0, "Bad end: Can't free null object");
    return 0;
  }
  // link points at the pointer that leads to the object, so the head of the stack and a middle
  // entry are unlinked alike.
  gui_object **link = &object_stack;
  while (*link && *link != obj) link = &(*link)->next;
  const char *why = nullptr;
  if (!*link) {
    why = "Item not found";
  } else {
    // The name is the table's key, so the entry is removed while the name still exists. If that
    // fails, the object stays linked and nothing is freed.
    switch (hsup(obj_htable, obj->name)) {
      case 0: break;
      case 1: why = "Bad parameters"; break;
      case 2: why = "Bad htable"; break;
      case 5: why = "Supress failed"; break;
      case 6: why = "Item not found"; break;
      default: why = "<No message>"; break;
    }
  }
  if (why) {
    OKU_LOG(10, MODULE, 0, "Bad end: Can't free object '%s': %s", obj->name, why);
    return 0;
  }
  *link = obj->next;
  xmfree(obj->name);
  xmfree(obj);
  return -1;
}

int reset_object_tables() {
  while (gui_object *obj = object_stack) {
    // The next pointer is taken before the record that holds it is freed.
    object_stack = obj->next;
    xmfree(obj->name);
    xmfree(obj);
  }
  for (int i = 0; i < family_index; ++i) xmfree(family_names[i]);
  family_index = 0;
  // Numbers given out before are void from here on; the next family starts again at 0.
  next_family_num = -1;
  if (obj_htable) hfin(obj_htable);
  if (window_htable) hfin(window_htable);
  obj_htable = window_htable = nullptr;
  return init_object_manager();
}

// Gives the number of a known name or registers a new one, so the same name keeps its number until
// the tables are reset. next_family_num is left alone: the caller has to set it for new objects to
// join the family.
int family_num(const char *name) {
  GUI_ASSERT(name, -1);
  for (int i = 0; i < family_index; ++i)
    if (std::strcmp(family_names[i], name) == 0) return i;
  if (family_index >= MAX_FAMILIES) {
    xspacef("FAMILY_ERR", "Plus de familles diponibles. Maxi = %d", MAX_FAMILIES);
    return -1;
  }
  char *copy = static_cast<char *>(oku_malloc(static_cast<unsigned>(std::strlen(name) + 1)));
  if (!copy) {
    GUI_BAD_END(MODULE, "Can't allocate family.");
    return -1;
  }
  std::strcpy(copy, name);
  family_names[family_index] = copy;
  return family_index++;
}

gui_object *dest_id(const XEvent *event) {
  GUI_ASSERT(event, nullptr);
  return dest_id2(event->xany.window);
}

gui_object *dest_id2(Window w) {
  if (w == 0) return nullptr;  // objects whose window is not made yet hold 0
  if (auto *obj = static_cast<gui_object *>(hlec(window_htable, &w))) return obj;
  // A window missing from the table is still found by walking the objects, at the cost of a full
  // pass for each unknown id.
  for (gui_object *o = object_stack; o; o = o->next)
    if (is_windowed(o) && o->window == w) return o;
  return nullptr;
}

// The object's window may be asked for: it has one, and the connection is there.
static bool on_display(const gui_object *obj) { return obj->display && !gui_display_gone; }

// Creates the window unmapped and with no border width. A result of 0 means no connection, and
// create_window treats it as a failure.
Window openwindow(Display *dpy, Window parent, int x, int y, int width, int height, unsigned long border,
                  long background, long event_mask, Visual *visual, Colormap colormap) {
  GUI_ASSERT(dpy, 0);
  if (gui_display_gone) return 0;
  XSetWindowAttributes attr;
  unsigned long mask = CWBorderPixel | CWEventMask;
  attr.border_pixel = border;
  attr.event_mask = event_mask;
  // ParentRelative makes the parent's background show through. X demands equal depths for it,
  // which the CopyFromParent depth below provides.
  if (background == -1) {
    attr.background_pixmap = ParentRelative;
    mask |= CWBackPixmap;
  } else {
    attr.background_pixel = static_cast<unsigned long>(background);
    mask |= CWBackPixel;
  }
  // With no colormap given, the window inherits its parent's.
  if (colormap) {
    attr.colormap = colormap;
    mask |= CWColormap;
  }
  // X refuses windows of no width or height.
  return XCreateWindow(dpy, parent, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                       static_cast<unsigned>(height > 0 ? height : 1), 0, CopyFromParent, InputOutput,
                       visual ? visual : CopyFromParent, mask, &attr);
}

int create_window(gui_object *obj, gui_object *parent, int x, int y, int width, int height, int back_attr,
                  long event_mask, Visual *visual) {
  GUI_ASSERT(obj && is_windowed(obj), 0);
  GUI_ASSERT(parent && is_windowed(parent) && parent->display, 0);
  Display *dpy = parent->display;
  Window xparent = parent->window;
  screen_item *frame = nullptr;
  // A window lying in one of the screen's frames becomes a child of that frame's window, so its
  // position is made relative to it: 120,80 in a frame at 100,50 becomes 20,30. That relative
  // position is what ends up in obj->x and obj->y, while obj->parent remains the screen.
  if (parent->type == GUI_SCREEN && obj->type != GUI_FRAME) {
    frame = get_parent_frame(parent, x, y, width, height);
    if (frame && frame->frame_object) {
      xparent = frame->frame_object->window;
      x -= frame->frame_object->x;
      y -= frame->frame_object->y;
    } else {
      frame = nullptr;
    }
  }
  // The colour is looked up with the parent because the object has no display of its own yet; -1
  // leaves the background transparent.
  long background = back_attr != -1 ? get_pixel(parent, back_attr, 1) : -1;
  Window w = openwindow(dpy, xparent, x, y, width, height, BlackPixel(dpy, DefaultScreen(dpy)), background,
                        event_mask, visual, parent->colormap);
  if (!w) {
    GUI_BAD_END(MODULE, "Can't create window.");
    return 0;
  }
  // The window id must be stored before the insertion below, because the table reads its key from
  // the record.
  obj->display = dpy;
  obj->window = w;
  obj->frame = frame;
  obj->colormap = parent->colormap;
  obj->parent = parent;
  obj->x = x;
  obj->y = y;
  obj->width = width;
  obj->height = height;
  // A value set earlier is kept, so an original size survives the creation of the window.
  if (obj->orig_x == -1) obj->orig_x = x;
  if (obj->orig_y == -1) obj->orig_y = y;
  if (obj->orig_width == -1) obj->orig_width = width;
  if (obj->orig_height == -1) obj->orig_height = height;
  if (hins(window_htable, obj) != 0) {
    GUI_BAD_END(MODULE, "Can't add window entry.");
    return 0;
  }
  if (back_attr != -1)
    if (gui_image *img = get_image(parent, back_attr)) {
      image_use(img);
      set_back_image(obj, img);
    }
  if (warn_for_geom && (x >= parent->width || y >= parent->height))
    OKU_LOG(10, MODULE, 0, "Object %s is not visible check for coordinates or parents (%s) %d %d %d %d", obj->name,
            parent->name, x, y, width, height);
  OKU_LOG(80, MODULE, 0, "Window %s created (%dx%d,%dx%d)", obj->name, x, y, width, height);
  return -1;
}

// Tells the window manager to leave the window alone. X applies this when the window is mapped, so
// it should be set before i_show.
void override_redirect_window(gui_object *obj, int on) {
  GUI_ASSERT(obj && is_windowed(obj));
  if (!on_display(obj)) return;
  XSetWindowAttributes attr;
  attr.override_redirect = on ? True : False;
  XChangeWindowAttributes(obj->display, obj->window, CWOverrideRedirect, &attr);
}

// The flag is set even without a window, so is_visible answers by what was asked for and not by
// what X has mapped.
void i_show(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->flags |= OBJ_SHOWN;
  if (on_display(obj)) XMapRaised(obj->display, obj->window);
}

// Marks the object as shown without mapping its window.
void i_show2(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->flags |= OBJ_SHOWN;
}

void i_hide(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->flags &= ~OBJ_SHOWN;
  if (on_display(obj)) XUnmapWindow(obj->display, obj->window);
  // Only a drop-down zone has a list to close; the drop-down code tells them apart.
  if (obj->type == GUI_ZONE) i_close_xzinlist(obj);
  // Runs after the shown flag is cleared, so the focus check sees the object as hidden.
  check_for_focus(obj);
}

void dont_show_now(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->flags |= OBJ_DONT_SHOW;
}

void io_object(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->flags |= OBJ_TAKES_INPUT;
}

static unsigned xsize(int v) { return static_cast<unsigned>(v > 0 ? v : 1); }

// Under a window manager a shell lies in the manager's frame, and the manager puts the
// frame's corner where the shell asks to be: the shell itself then lands lower (and
// further right) by the frame's title (and edge). The place a shell asks for is its own
// less that offset, so that it lands where it is moved to.
static void frame_offset(gui_object *shell, int *dx, int *dy) {
  *dx = *dy = 0;
  if (shell->type != GUI_SHELL) return;
  Display *d = shell->display;
  Window frame = shell->window;
  // Climbs from the shell to its outermost ancestor below the root, since a manager may nest
  // several windows. A failed query leaves the offset at 0.
  for (;;) {
    Window root, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, frame, &root, &parent, &children, &n)) return;
    // Xlib allocates the list at each step, although just the parent is wanted here.
    if (children) XFree(children);
    if (!parent || parent == root) break;
    frame = parent;
  }
  // One question to the server, so that a move of the frame meanwhile does not count.
  Window child;
  // Without a manager's frame the offset stays 0. With an edge of 4 and a title of 24 it is 4,24,
  // so a move to 100,100 asks for 96,76.
  if (frame != shell->window) XTranslateCoordinates(d, shell->window, frame, 0, 0, dx, dy, &child);
}

void i_move(gui_object *obj, int x, int y) {
  GUI_ASSERT(obj && is_windowed(obj));
  // An unchanged position sends no request and posts no GM_GEOM.
  if (obj->x == x && obj->y == y) return;
  obj->x = x;
  obj->y = y;
  if (on_display(obj)) {
    int dx, dy;
    frame_offset(obj, &dx, &dy);
    XMoveWindow(obj->display, obj->window, x - dx, y - dy);
  }
  // Posted also for an object without a window, whose stored position has changed all the same.
  post_msg(GM_GEOM, obj, obj, 0, 0);
}

// Posts GM_GEOM even when the size is the same, unlike i_move_resize. The record keeps the size as
// given, while X receives at least 1 by 1.
void i_resize(gui_object *obj, int width, int height) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->width = width;
  obj->height = height;
  if (on_display(obj)) XResizeWindow(obj->display, obj->window, xsize(width), xsize(height));
  post_msg(GM_GEOM, obj, obj, 0, 0);
}

void i_resize_relative(gui_object *obj, int dw, int dh) {
  GUI_ASSERT(obj && is_windowed(obj));
  i_resize(obj, obj->width + dw, obj->height + dh);
}

void i_move_resize(gui_object *obj, int x, int y, int width, int height) {
  GUI_ASSERT(obj && is_windowed(obj));
  if (obj->x == x && obj->y == y && obj->width == width && obj->height == height) return;
  obj->x = x;
  obj->y = y;
  obj->width = width;
  obj->height = height;
  if (on_display(obj)) {
    int dx, dy;
    frame_offset(obj, &dx, &dy);
    // One request for both changes, so the window does not pass through a state with the new place
    // and the old size.
    XMoveResizeWindow(obj->display, obj->window, x - dx, y - dy, xsize(width), xsize(height));
  }
  post_msg(GM_GEOM, obj, obj, 0, 0);
}

// Makes the present geometry the original one, replacing what create_window recorded.
void i_set_orig(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  obj->orig_x = obj->x;
  obj->orig_y = obj->y;
  obj->orig_width = obj->width;
  obj->orig_height = obj->height;
}

// Menu items are greyed, zones made (not) editable, and any other window is told
// by a message whose default handling changes its flag and redraws it.
static int change_sensitivity(gui_object *obj, bool on) {
  GUI_ASSERT(obj, 0);
  // Items and zones are dealt with before the window test, because an item's record has no window
  // fields.
  if (obj->type == GUI_ITEM) return (on ? activate_menu_item(obj) : inactivate_menu_item(obj)), -1;
  if (obj->type == GUI_ZONE) return (on ? i_zone_rens(obj) : i_zone_notrens(obj)), -1;
  if (!is_windowed(obj)) {
    GUI_BAD_END(MODULE, "Object without window.");
    return 0;
  }
  send_msg(on ? GM_SENSITIVE : GM_INSENSITIVE, obj, obj, 0, 0);
  // An object that has just been disabled may hold the focus; enabling needs no such check.
  if (!on) check_for_focus(obj);
  return -1;
}

int i_insensitive(gui_object *obj) { return change_sensitivity(obj, false); }

int i_sensitive(gui_object *obj) { return change_sensitivity(obj, true); }

// An object takes input when it and all its ancestors are shown and sensitive, so one hidden or
// disabled parent is enough for 0. A menu item gives 0 whatever its state.
int is_sensitive(gui_object *obj) {
  GUI_ASSERT(obj, 0);
  if (obj->type == GUI_ITEM) return 0;
  for (gui_object *o = obj; o; o = o->parent) {
    if (!is_windowed(o)) return 0;
    if ((o->flags & (OBJ_SHOWN | OBJ_SENSITIVE)) != (OBJ_SHOWN | OBJ_SENSITIVE)) return 0;
    if (o->type == GUI_ZONE && !zone_is_editable(o)) return 0;
    // The button part of a drop-down zone sits in its zone.
    if (o->type == GUI_XZINLIST && o->parent && o->parent->type == GUI_ZONE && !zone_is_editable(o->parent))
      return xzbutton_is_sensitive(o);
    // An object that is its own parent would keep this loop running for ever.
    if (o->parent == o) {
      OKU_LOG(10, MODULE, 0, "Bad parent: %s", o->name);
      return 0;
    }
  }
  return -1;
}

// Judges by the shown flags of the object and its ancestors, not by whether other windows cover
// it. An object without a window counts as visible, and so does one that is its own parent, where
// is_sensitive answers 0.
int is_visible(gui_object *obj) {
  GUI_ASSERT(obj, 0);
  if (!is_windowed(obj)) return -1;
  for (gui_object *o = obj; o; o = o->parent) {
    if (!(o->flags & OBJ_SHOWN)) return 0;
    if (o->parent == o) {
      OKU_LOG(10, MODULE, 0, "Bad parent: %s", o->name);
      return -1;
    }
  }
  return -1;
}

void bell(gui_object *obj) {
  if (!global_rootid || !global_rootid->display || gui_display_gone) return;
  OKU_LOG(40, MODULE, 0, "Ringing the Bell (%s)", obj ? obj->name : "");
  // An object without a window rings through the root's display.
  Display *dpy = obj && is_windowed(obj) && obj->display ? obj->display : global_rootid->display;
  // The volume is relative to the user's own bell setting: 20 is somewhat louder than that base.
  XBell(dpy, 20);
}

// The sheet process is ended first, whatever the state of the connection. A second call finds the
// root's display null and closes nothing again.
void close_appl() {
  hide_init_sheet();
  if (global_rootid && gui_display_gone) {
    global_rootid->display = nullptr;  // closing would call back into the lost connection
    return;
  }
  if (global_rootid && global_rootid->display) {
    XCloseDisplay(global_rootid->display);
    // The remembered colours and fonts belong to the closed connection and would be meaningless on
    // a new one.
    forget_fixed_colors();
    forget_asked_fonts();
    // The connection is gone: nothing may use it again through the root.
    global_rootid->display = nullptr;
  }
}

// The window the operator works in: the top shell of the focus object, else the
// application's.
static gui_object *operators_shell() { return find_top_shell(getfocus()); }

void giconify() {
  gui_object *shell = operators_shell();
  if (!shell || !shell->display || gui_display_gone) return;
  XIconifyWindow(shell->display, shell->window, DefaultScreen(shell->display));
}

// Switches between full screen and the former geometry; a saved_width of 0 means not maximised. A
// shell of 800x600 at 40,30 on a 1920x1080 display is saved and enlarged to 1920x1080 at 0,0; the
// next call brings back 800x600 at 40,30 and sets saved_width to 0 again.
void gmaximize() {
  gui_object *shell = operators_shell();
  gui_shell *sh = as_shell(shell);
  gui_object *screen = sh && sh->screen ? sh->screen : global_topscreen;
  if (!sh || !screen || !shell->display) return;
  if (sh->saved_width == 0) {
    sh->saved_x = shell->x;
    sh->saved_y = shell->y;
    sh->saved_width = shell->width;
    sh->saved_height = shell->height;
    int scr = DefaultScreen(shell->display);
    screen_resize(screen, DisplayWidth(shell->display, scr), DisplayHeight(shell->display, scr), 1, 0, 0);
  } else {
    screen_resize(screen, sh->saved_width, sh->saved_height, 1, sh->saved_x, sh->saved_y);
    sh->saved_width = 0;
  }
  check_shell_scroll(shell);
}

// Either output may be null, and both stay untouched for a kind without a row. The longest name in
// the table has 15 characters, so name needs room for 16. The size is the table's figure, not what
// was allocated for this object.
void get_object_type(const gui_object *obj, char *name, int *size) {
  GUI_ASSERT(obj);
  const gui_type_row *row = type_row(obj->type);
  if (!row) return;
  if (name) std::strcpy(name, row->name);
  if (size) *size = row->size;
}

void get_gui_object_type(const gui_object *obj, char *name, int *size) { get_object_type(obj, name, size); }

void display_objects() {
  int count = 0;
  long total = 0;
  for (gui_object *o = object_stack; o; o = o->next) {
    const gui_type_row *row = type_row(o->type);
    if (!row)
      for (const gui_type_row &r : rowless_kinds)
        if (r.type == o->type) row = &r;
    std::fprintf(stderr, "%-50.50s:\t%-15.15s (%d)\n", o->name, row ? row->name : "?", row ? row->size : 0);
    ++count;
    // The total adds up table sizes, so kinds without a row are counted as objects but add no
    // bytes.
    total += row ? row->size : 0;
  }
  std::fprintf(stderr, "\n%-50.50s:\t%-15.15d\n", "Total", count);
  std::fprintf(stderr, "\n==============\n");
  std::fprintf(stderr, "name_to_object_req = %d, total_size = %ld\n", name_to_object_req, total);
  std::fprintf(stderr, "==============\n");
  std::fflush(stderr);
}

void gui_set_viewdots() { gui_view_dots = -1; }
void gui_set_viewnames() { gui_view_names = -1; }

// One context is made at the first call and shared afterwards, so later drawables must have the
// same root and depth as the first. With the default values it draws pixels of 0.
GC get_maskgc0(Display *dpy, Drawable d) {
  static GC gc = nullptr;
  if (!gc) gc = XCreateGC(dpy, d, 0, nullptr);
  return gc;
}

GC get_maskgc1(Display *dpy, Drawable d) {
  static GC gc = nullptr;
  if (!gc) {
    XGCValues v;
    // The default foreground 0 is inverted on drawing, so in a bitmap of depth 1 this context sets
    // pixels to 1 where get_maskgc0 clears them.
    v.function = GXcopyInverted;
    v.line_width = 1;
    gc = XCreateGC(dpy, d, GCFunction | GCLineWidth, &v);
  }
  return gc;
}

// Makes a new context at each call, and the caller has to free it. Without a font or background
// those values keep the X defaults.
GC creategc(Display *dpy, Drawable d, unsigned long foreground, long background, XFontStruct *font) {
  XGCValues v;
  unsigned long mask = GCForeground;
  v.foreground = foreground;
  if (font) {
    v.font = font->fid;
    mask |= GCFont;
  }
  if (background != -1) {
    v.background = static_cast<unsigned long>(background);
    mask |= GCBackground;
  }
  return XCreateGC(dpy, d, mask, &v);
}

// Picks a context whose text stays readable on the background really shown, which may come from
// another attribute: draw_labelcont passes the attribute of the screen area under the label, or -1
// to use the text's own.
GC gc_for_transparent_obj(gui_object *obj, int text_attr, int back_attr, XFontStruct *font, int insensitive) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, nullptr);
  GC gc;
  if (insensitive) {
    gc = get_gc(obj, text_attr, 7);
  } else {
    long back = get_pixel(obj, back_attr != -1 ? back_attr : text_attr, 1);
    long text = get_pixel(obj, text_attr, 2);
    // Text in the colour of its background would vanish, so another context is taken, depending on
    // whether that background is black. The font argument is applied in this branch alone.
    if (back == text) {
      long black = static_cast<long>(BlackPixel(obj->display, DefaultScreen(obj->display)));
      gc = get_gc(obj, text_attr, back != black ? 8 : 0);
      if (gc && font) XSetFont(obj->display, gc, font->fid);
    } else {
      gc = get_gc(obj, text_attr, 1);
    }
  }
  GUI_ASSERT(gc, nullptr);
  return gc;
}
