#include "guikit/gpointer.h"

#include <X11/cursorfont.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "guikit/gcolor.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "runtime/hashtab.h"
#include "runtime/log.h"

static constexpr int MODULE = 856;

int use_large_pointers = 0;

static pointer_entry *entries = nullptr;  // newest first
static htab *pointer_table = nullptr;     // the entries by object
static Cursor wait_cursor = 0, forbid_cursor = 0;

// The glyphs of the X cursor font, each made at its first push on the display and
// kept for the run, as the drawn cursors are: a cursor made at every push was never
// freed, and the server's cursors grew with every button made and every zone shown
// (with a cursor theme each one is also a file read and an image sent).
static Display *font_cursor_display = nullptr;
static std::array<Cursor, XC_num_glyphs> font_cursors{};

static Cursor font_cursor(Display *dpy, int kind) {
  if (kind < 0 || kind >= XC_num_glyphs) return XCreateFontCursor(dpy, static_cast<unsigned>(kind));
  if (dpy != font_cursor_display) {
    font_cursors.fill(0);
    font_cursor_display = dpy;
  }
  Cursor &cursor = font_cursors[static_cast<size_t>(kind)];
  if (!cursor) cursor = XCreateFontCursor(dpy, static_cast<unsigned>(kind));
  return cursor;
}

// ---- the drawn cursors -------------------------------------------------------------

// Rows of a cursor bitmap: bit x of a row is its pixel x from the left, which is
// the X bitmap order.
template <int N>
using cursor_rows = std::array<uint32_t, N>;

static constexpr cursor_rows<16> wait16_source{0x0000, 0x7ffe, 0x2814, 0x2814, 0x2814, 0x2424, 0x2244, 0x2184,
                                               0x2184, 0x2244, 0x2424, 0x2814, 0x2994, 0x2bd4, 0x7ffe, 0x0000};
static constexpr cursor_rows<16> wait16_mask{0xffff, 0xffff, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe,
                                             0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe, 0xffff, 0xffff};
static constexpr cursor_rows<16> forbid16_source{0x0000, 0x03c0, 0x0ff0, 0x1ff8, 0x3ffc, 0x3ffc, 0x7ffe, 0x4002,
                                                 0x4002, 0x7ffe, 0x3ffc, 0x3ffc, 0x1ff8, 0x0ff0, 0x03c0, 0x0000};
static constexpr cursor_rows<16> forbid16_mask{0x03c0, 0x0ff0, 0x1ff8, 0x3ffc, 0x7ffe, 0x7ffe, 0xffff, 0xffff,
                                               0xffff, 0xffff, 0x7ffe, 0x7ffe, 0x3ffc, 0x1ff8, 0x0ff0, 0x03c0};

// The pixels from x0 to x1 (clamped to the row).
static constexpr uint32_t span(int x0, int x1) {
  uint32_t row = 0;
  for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < 32; ++x) row |= 1u << x;
  return row;
}

// The 32 x 32 hourglass: bars at top and bottom, a glass narrowing to its waist in
// the middle, sand filling its lower part and trickling through the waist.
static constexpr int glass_half_width(int y) { return y <= 15 ? 12 - (y - 3) : y - 16; }
static constexpr cursor_rows<32> hourglass(bool mask) {
  cursor_rows<32> rows{};
  for (int y = 0; y < 32; ++y) {
    if (mask) {
      rows[y] = y <= 3 || y >= 28 ? 0xffffffffu : span(15 - glass_half_width(y) - 2, 16 + glass_half_width(y) + 2);
      continue;
    }
    if (y == 1 || y == 2 || y == 29 || y == 30) {
      rows[y] = span(1, 30);
    } else if (y >= 3 && y <= 28) {
      const int w = glass_half_width(y);
      rows[y] = 1u << (15 - w) | 1u << (16 + w);
      if (y >= 22) rows[y] |= span(15 - w, 16 + w);
      else if (y >= 16) rows[y] |= span(15, 16);
    }
  }
  return rows;
}

// The 32 x 32 no-entry sign: a filled disc crossed by a clear horizontal bar.
// Coordinates are doubled so that the centre (15.5, 15.5) is whole.
static constexpr cursor_rows<32> no_entry(bool mask) {
  cursor_rows<32> rows{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      const bool set = mask ? d <= 31 * 31 : d <= 26 * 26 && !(y >= 14 && y <= 17 && dx > -23 && dx < 23);
      if (set) rows[y] |= 1u << x;
    }
  }
  return rows;
}

static constexpr cursor_rows<32> wait32_source = hourglass(false), wait32_mask = hourglass(true);
static constexpr cursor_rows<32> forbid32_source = no_entry(false), forbid32_mask = no_entry(true);

template <int N>
static Pixmap make_bitmap(Display *dpy, const cursor_rows<N> &rows) {
  std::array<char, N * N / 8> data{};
  for (int y = 0; y < N; ++y)
    for (int b = 0; b < N / 8; ++b) data[y * (N / 8) + b] = static_cast<char>(rows[y] >> (8 * b) & 0xff);
  return XCreateBitmapFromData(dpy, DefaultRootWindow(dpy), data.data(), N, N);
}

template <int N>
static Cursor make_cursor(Display *dpy, Colormap colormap, const cursor_rows<N> &source, const cursor_rows<N> &mask) {
  Pixmap s = make_bitmap<N>(dpy, source), m = make_bitmap<N>(dpy, mask);
  if (!s || !m) {
    if (s) XFreePixmap(dpy, s);
    if (m) XFreePixmap(dpy, m);
    return 0;
  }
  XColor colours[2]{};
  colours[0].pixel = BlackPixel(dpy, DefaultScreen(dpy));
  colours[1].pixel = WhitePixel(dpy, DefaultScreen(dpy));
  query_colors(dpy, colormap, colours, 2);
  const unsigned hot = N / 2 - 1;
  Cursor c = XCreatePixmapCursor(dpy, s, m, &colours[0], &colours[1], hot, hot);
  XFreePixmap(dpy, s);
  XFreePixmap(dpy, m);
  return c;
}

Cursor make_wait_pointer(Display *dpy, Colormap colormap) {
  GUI_ASSERT(dpy, 0);
  return use_large_pointers ? make_cursor<32>(dpy, colormap, wait32_source, wait32_mask)
                            : make_cursor<16>(dpy, colormap, wait16_source, wait16_mask);
}

Cursor make_forbid_pointer(Display *dpy, Colormap colormap) {
  GUI_ASSERT(dpy, 0);
  return use_large_pointers ? make_cursor<32>(dpy, colormap, forbid32_source, forbid32_mask)
                            : make_cursor<16>(dpy, colormap, forbid16_source, forbid16_mask);
}

// ---- the stacks -----------------------------------------------------------------------

void *get_id(void *entry) { return &static_cast<pointer_entry *>(entry)->obj; }

const char *pointer_str(int kind) {
  static char buf[16];
  if (kind == WAIT_POINTER) return "WAIT_POINTER";
  if (kind == FORBID_POINTER) return "FORBID_POINTER";
  std::snprintf(buf, sizeof buf, "%d", kind);
  return buf;
}

int init_pointers() {
  GUI_ASSERT(global_rootid && global_rootid->display, 0);
  unsigned w = 0, h = 0;
  XQueryBestCursor(global_rootid->display, global_rootid->window, 32, 32, &w, &h);
  use_large_pointers = w >= 32 && h >= 32;
  if (!pointer_table && !(pointer_table = hini2(400, sizeof(gui_object *), get_id))) {
    GUI_BAD_END(MODULE, "Can't allocate space for pointers data.");
    return 0;
  }
  return -1;
}

static pointer_entry *find_entry(gui_object *obj) {
  return pointer_table ? static_cast<pointer_entry *>(hlec(pointer_table, &obj)) : nullptr;
}

// An X request only on a window that exists, on a display still there.
static bool has_window(gui_object *obj) { return is_windowed(obj) && obj->display && obj->window && !gui_display_gone; }

static void show_first(pointer_entry *e) {
  if (!has_window(e->obj)) return;
  if (e->first) XDefineCursor(e->obj->display, e->obj->window, e->first->cursor);
  else XUndefineCursor(e->obj->display, e->obj->window);
}

void put_pointer(pointer_entry *entry, gui_object *obj, Cursor cursor, int kind) {
  if (!entry) {
    if (!pointer_table && !(pointer_table = hini2(400, sizeof(gui_object *), get_id))) return;
    entry = static_cast<pointer_entry *>(std::calloc(1, sizeof(pointer_entry)));
    if (!entry) return;
    entry->obj = obj;
    int rc = hins(pointer_table, entry);
    if (rc == 4 && hext(pointer_table, 19) == 0) rc = hins(pointer_table, entry);
    if (rc != 0) {
      std::free(entry);
      OKU_LOG(10, MODULE, 0, "Can't add pointer entry.");
      return;
    }
    entry->next = entries;
    entries = entry;
  }
  auto *rec = static_cast<pointer_rec *>(std::malloc(sizeof(pointer_rec)));
  if (!rec) return;
  *rec = {entry->first, cursor, kind};
  entry->first = rec;
  OKU_LOG(80, MODULE, 0, "Normal end: put %s on %s", pointer_str(kind), obj->name);
}

void set_pointer(gui_object *obj, int kind) {
  GUI_ASSERT(obj);
  if (gui_display_gone) return;
  Display *dpy = obj->display ? obj->display : global_rootid ? global_rootid->display : nullptr;
  Colormap cmap = obj->display ? obj->colormap : global_rootid ? global_rootid->colormap : 0;
  if (!dpy) return;
  Cursor cursor = 0;
  if (kind == WAIT_POINTER) {
    if (!wait_cursor) wait_cursor = make_wait_pointer(dpy, cmap);
    cursor = wait_cursor;
    errno = 0;  // left by Xlib's reads; the log would show it
    OKU_LOG(80, MODULE, 0, "setting wait pointer on %s\n", obj->name);
  } else if (kind == FORBID_POINTER) {
    if (!forbid_cursor) forbid_cursor = make_forbid_pointer(dpy, cmap);
    cursor = forbid_cursor;
    errno = 0;  // left by Xlib's reads; the log would show it
    OKU_LOG(80, MODULE, 0, "setting forbid pointer on %s\n", obj->name);
  } else {
    cursor = font_cursor(dpy, kind);
    errno = 0;  // left by Xlib's reads; the log would show it
    OKU_LOG(80, MODULE, 0, "setting other pointer %s\n", obj->name);
  }
  for (pointer_entry *e = entries; e; e = e->next) {
    if (e->obj == obj || !is_parent(obj, e->obj)) continue;
    put_pointer(e, e->obj, cursor, kind);
    show_first(e);
  }
  pointer_entry *own = find_entry(obj);
  put_pointer(own, obj, cursor, kind);
  if ((own = find_entry(obj))) show_first(own);
}

void unset_pointer(gui_object *obj, int kind) {
  GUI_ASSERT(obj);
  OKU_LOG(80, MODULE, 0, "Entering(%s, %s)", obj->name, pointer_str(kind));
  for (pointer_entry *e = entries; e; e = e->next) {
    if (!is_parent(obj, e->obj)) continue;
    for (pointer_rec **link = &e->first; *link; link = &(*link)->next) {
      if ((*link)->kind != kind) continue;
      pointer_rec *gone = *link;
      const bool shown = gone == e->first;
      *link = gone->next;
      std::free(gone);
      if (shown) show_first(e);
      break;
    }
  }
}

int get_pointer(gui_object *obj) {
  GUI_ASSERT(obj, -1);
  pointer_entry *e = find_entry(obj);
  return e && e->first ? e->first->kind : -1;
}

void set_pointer_on_top(gui_object *obj, int kind) {
  GUI_ASSERT(obj);
  if (gui_object *top = find_top_shell(obj)) set_pointer(top, kind);
}

void unset_pointer_on_top(gui_object *obj, int kind) {
  GUI_ASSERT(obj);
  if (gui_object *top = find_top_shell(obj)) unset_pointer(top, kind);
}

// The named object's top-level shell, or null (reported).
static gui_object *named_top(const char *name) {
  GUI_ASSERT(name, nullptr);
  gui_object *obj = name_to_object(name, 0);
  if (!obj) {
    xspacef("NO_SCREEN", "Screen %s is unknown", name);
    return nullptr;
  }
  return obj;
}

void set_wait_pointer(const char *name) {
  if (gui_object *o = named_top(name)) set_pointer_on_top(o, WAIT_POINTER);
}
void unset_wait_pointer(const char *name) {
  if (gui_object *o = named_top(name)) unset_pointer_on_top(o, WAIT_POINTER);
}
void set_forbid_pointer(const char *name) {
  if (gui_object *o = named_top(name)) set_pointer_on_top(o, FORBID_POINTER);
}
void unset_forbid_pointer(const char *name) {
  if (gui_object *o = named_top(name)) unset_pointer_on_top(o, FORBID_POINTER);
}
