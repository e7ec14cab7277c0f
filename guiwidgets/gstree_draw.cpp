// How a selection tree lays out and paints its items: the grid of cells in the
// normal and the large style, each cell's box, icon and label, the states drawn for
// the current, selected and half-selected items, the exposure from the cached first
// drawn item, and the scroll range and offset.
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmisc.h"
#include "guikit/greport.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/widget_open.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

// Shadow thickness in pixels, the margin s used throughout the layout; 0 when the attribute has no
// shadow.
static int shadow_of(gui_stree *t) { return t->shadow ? get_shad_attr(&t->header, t->shadow, 1) : 0; }
static int font_h(gui_stree *t) { return t->font && t->font->font ? t->font->font->ascent + t->font->font->descent : 0; }
static int ascent(gui_stree *t) { return t->font && t->font->font ? t->font->font->ascent : 0; }

// The large style: the list of hosts (the previous directory while a read runs), or
// big icons.
static bool large_style(gui_stree *t) {
  const char *dir = stree_in_fill && current_stree == t ? t->prev_dir : t->cur_dir;
  return dir[0] == ':' || t->big_icons;
}
// While this tree is being read, the items on screen still belong to the directory being left, so
// the style follows prev_dir. A read in another tree has no effect here.
static bool hosts_list(gui_stree *t) { return (stree_in_fill && current_stree == t ? t->prev_dir : t->cur_dir)[0] == ':'; }

static gui_image *option_image(gui_stree *t, const char *option) {
  const char *name = widget_option(t->list, option);
  return name && *name ? find_image(&t->header, name, -1, -1) : nullptr;
}

// The PITEM property stores a pointer to the record in place of text. Null means a null element or
// one not laid out yet, such as an option entry without NOM.
static stree_item_geom *geom_of(plist_elem *e) {
  char **v = e ? xgetprop(e, "PITEM") : nullptr;
  return v && *v ? reinterpret_cast<stree_item_geom *>(*v) : nullptr;
}

// The label drawn: the name, with "/" after an item whose ISDIR is not "NON" or "S"
// (the layout measures it without the "/" of "n" items).
static std::string label_of(plist_elem *e) {
  const char *name = stree_prop(e, "NOM");
  std::string label = name ? name : "";
  const char *isdir = stree_prop(e, "ISDIR");
  if (isdir && std::strcmp(isdir, "NON") && std::strcmp(isdir, "S") && label != "/" && label != "..")
    label += '/';
  return label;
}

// The width of the label of step 3 without building it.
static int label_width(gui_stree *t, plist_elem *e, int slash_width) {
  const char *name = stree_prop(e, "NOM");
  if (!name || !t->font) return 0;
  int w = text_width(t->font, name, static_cast<int>(std::strlen(name)));
  const char *isdir = stree_prop(e, "ISDIR");
  if (isdir && std::strcmp(isdir, "NON") && std::strcmp(isdir, "S") && std::strcmp(isdir, "n") &&
      std::strcmp(name, "/") && std::strcmp(name, ".."))
    w += slash_width;
  return w;
}

// The item's type and its icon, found once.
static void find_type(gui_stree *t, plist_elem *e, stree_item_geom *g) {
  // Type 0 means not looked up yet, and stree_restack_elems sets it back to 0, so a new layout
  // also picks a new icon. Icons are 32 pixels square in the large style and as high as the font
  // otherwise.
  if (g->type) return;
  nav_find_item_type(e, "NOM", g);
  const int icon = large_style(t) ? 32 : font_h(t);
  g->icon = icon > 0 ? find_image(&t->header, nav_get_item_icon(g->type, t->list), icon, icon) : nullptr;
}

// The box width of the modes.
static int box_width(gui_stree *t, int s) {
  // Without selection there is no box, and only the shadow margin is kept. Otherwise the cell is
  // as wide as the image with a margin on both sides, or square with the row.
  if (t->mode != 2 && t->mode != 3) return s;
  return t->sel_image ? t->sel_image->width + 2 * s : t->row_height;
}

// Works in two passes: the first measures every label to find the widest, the second places the
// cells in a grid built on that width. It must run again when the items, the window's width, the
// style or the mode change. Answers 0 when a record can't be made.
int stree_restack_elems(gui_stree *t) {
  GUI_ASSERT(t && t->list, 0);
  t->sel_image = option_image(t, "GUI_ICON_SELECTED");
  t->unsel_image = option_image(t, "GUI_ICON_UNSELECTED");
  t->half_image = option_image(t, "GUI_ICON_HALFSELECTED");
  const char *size = widget_option(t->list, "GUI_ICON_SIZE");
  t->big_icons = size && !std::strcmp(size, "BIG");
  const int s = shadow_of(t), f = font_h(t);
  const bool large = large_style(t), hosts = hosts_list(t);
  int r = f + 2 * s;
  int w = large ? 32 : 0;
  // Small rows leave at least 22 pixels inside the shadows: a font 14 high with a shadow of 2
  // gives 18, raised to 26. The large style needs no such floor, as its icon sits above the label
  // row.
  if (!large && r < 2 * s + 22) r = 2 * s + 22;
  if (t->sel_image && r < t->sel_image->height + 2 * s) r = t->sel_image->height + 2 * s;
  t->row_height = r;
  const int slash_width = t->font ? text_width(t->font, "/", 1) : 0;
  // The box follows the row: its side is the row less a third, at least 4, of the
  // row's parity.
  int side = r - r / 3;
  if (side < 4) side = 4;
  // Equal parity makes the margins above and below the box equal. A row of 26 gives 26 - 8 = 18,
  // kept, with 4 pixels on each side; a row of 27 gives 18, lowered to 17, with 5.
  if ((side & 1) != (r & 1)) side -= 1;
  t->box_side = side;
  // The records of a fresh directory's items come from one arena.
  xmem_arena arena;
  for (plist_elem *e = t->list->elems; e; e = e->next) {
    // The list also holds the options, which have no NOM and get no cell.
    if (!stree_prop(e, "NOM")) continue;
    stree_item_geom *g = geom_of(e);
    if (!g) {
      g = static_cast<stree_item_geom *>(xmem_carve(&arena, sizeof(stree_item_geom)));
      if (!g) {
        xmem_arena_close(&arena);
        return 0;
      }
      // Until the property is stored the record has no owner, so a failure must free it here
      // before the arena is closed.
      if (!xputprop_carved(e, "PITEM", 5, reinterpret_cast<char *>(g), &arena)) {
        xmfree(g);
        xmem_arena_close(&arena);
        return 0;
      }
    }
    // Clears both new and reused records, so nothing of an earlier layout remains.
    std::memset(g, 0, sizeof *g);
    g->label_width = label_width(t, e, slash_width);
    if (g->label_width > w) w = g->label_width;
  }
  xmem_arena_close(&arena);
  t->widest = w;
  const int b = box_width(t, s);
  // Width of the widest cell. With a box of 26, shadow 2, font height 14 and widest label 100 it
  // is 26 + 6 + 14 + 100 + 32 = 178.
  int c = hosts ? b + w + s : b + 3 * s + f + w + 32;
  if (c < 1) c = 1;
  const int W = t->header.width;
  // The spare width is shared among the columns: a window of 600 holds 598 / 178 = 3 columns, each
  // widened to 199. A window narrower than one cell still gets one column, which keeps its full
  // width and runs past the edge.
  t->columns = (W - 2) / c;
  if (t->columns <= 0)
    t->columns = 1;
  else
    c = (W - 2) / t->columns;
  int x = 2, y = 2, col = 0;
  bool any = false;
  for (plist_elem *e = t->list->elems; e; e = e->next) {
    stree_item_geom *g = geom_of(e);
    if (!g || !stree_prop(e, "NOM")) continue;
    any = true;
    // The type and the icon are found when the item is first drawn: a large
    // directory pays them for the items on screen only.
    g->type = 0;
    g->icon = nullptr;
    g->left = x;
    g->top = y;
    // Coordinates are inclusive, hence the -1. Cells in the hosts list all take the widest label's
    // width, while the others end according to their own label.
    g->right = g->left + (hosts ? b + w + s - 1 : b + 3 * s + f + g->label_width + 32 - 1);
    g->bottom = g->top + r - 1;
    // Centres the label in the space left by the box and keeps the cell at least as wide as the
    // 32-pixel icon. The bottom grows to hold the icon above the label row and one more row below
    // it.
    if (large) {
      const int u = c - b - s;
      g->left = g->left + u / 2 - g->label_width / 2;
      const int cw = b + 2 * s + g->label_width;
      g->right = g->left + (cw > 32 ? cw : 32) - 1;
      g->bottom = g->bottom + r + 32;
    }
    // Neighbouring columns start c - 1 apart: with c at 199 the lefts are 2, 200 and 398.
    x += c - 1;
    if (++col >= t->columns) {
      col = 0;
      x = 2;
      y += large ? 2 * r + 2 * s + 32 : r;
    }
  }
  // The last row's top: the current y when that row holds items, else the row before.
  if (col == 0 && any) y -= large ? 2 * r + 2 * s + 32 : r;
  t->content_height = any ? y + r + (large ? r + 32 : 0) : 0;
  return -1;
}

// Scrolls so that the current item lies in the middle of the window, and to the top if there is
// none or everything fits. It relies on the heights left by stree_restack_elems.
int stree_set_range(gui_stree *t) {
  GUI_ASSERT(t, 0);
  const int H = t->header.height;
  int offset = 0;
  if (t->content_height > H) {
    if (stree_item_geom *g = geom_of(t->cur_item)) {
      // For a window 200 high and an item from 500 to 525 the offset is 500 - 100 + 13 = 413. The
      // limits keep the view from passing the end or the start of the content.
      offset = g->top - H / 2 + (g->bottom - g->top + 1) / 2;
      if (offset > t->content_height - H) offset = t->content_height - H;
      if (offset < 0) offset = 0;
    }
  }
  t->offset = offset;
  if (gui_object *sb = stree_frame(t)->sb) {
    i_scroll_setrange(sb, 0, t->content_height, t->row_height > 0 ? t->row_height : 1, H);
    i_scroll_setval(sb, offset);
  }
  return -1;
}

// The marks of mode 3 are properties of the items, with SELECT taking precedence over DEMI_SELECT;
// in mode 2 the mark is the tree's single chosen item. The current bit is independent and can join
// either.
int stree_entry_state(gui_stree *t, plist_elem *item) {
  int state = item == t->cur_item ? STREE_ST_CURRENT : 0;
  if (t->mode == 3) {
    if (xgetpnode(item, "SELECT"))
      state |= STREE_ST_SELECTED;
    else if (xgetpnode(item, "DEMI_SELECT"))
      state |= STREE_ST_HALF;
  } else if (t->mode == 2 && item == t->chosen_item) {
    state |= STREE_ST_SELECTED;
  }
  return state;
}

// The box of a cell in window coordinates: x, y and side.
static void box_place(gui_stree *t, stree_item_geom *g, int *x, int *y, int *side) {
  const int s = shadow_of(t), r = t->row_height;
  const bool large = large_style(t);
  // The large style skips the 32 pixels of the icon, so the box lines up with the label row.
  const int row_top = g->top - t->offset + (large ? 32 : 0);
  *side = t->sel_image ? t->sel_image->height : t->box_side;
  *x = g->left + s;
  *y = row_top + (r - *side) / 2;
}

// Null for a negative attribute, which is why the direct Xlib calls test it first.
static GC gc(gui_stree *t, int attr, int kind) { return attr >= 0 ? get_gc(&t->header, attr, kind) : nullptr; }

void stree_clear_select(gui_stree *t, stree_item_geom *g) {
  GUI_ASSERT(t && g);
  int x, y, side;
  box_place(t, g, &x, &y, &side);
  if (t->unsel_image) {
    draw_image(&t->header, t->unsel_image, gc(t, t->main_attr, 1), x, y);
    return;
  }
  clear_area(&t->header, x, y, side, side);
  // XDrawRectangle covers one pixel more than the size given, so side - 1 keeps the outline inside
  // the box.
  if (GC outline = gc(t, t->main_attr, 1))
    XDrawRectangle(t->header.display, t->header.window, outline, x, y, static_cast<unsigned>(side - 1),
                   static_cast<unsigned>(side - 1));
}

void stree_draw_select(gui_stree *t, stree_item_geom *g) {
  GUI_ASSERT(t && g);
  int x, y, side;
  box_place(t, g, &x, &y, &side);
  if (t->sel_image) {
    draw_image(&t->header, t->sel_image, gc(t, t->main_attr, 1), x, y);
    return;
  }
  gui_object *o = &t->header;
  if (GC outline = gc(t, t->main_attr, 1))
    XDrawRectangle(o->display, o->window, outline, x, y, static_cast<unsigned>(side - 1),
                   static_cast<unsigned>(side - 1));
  const int s = t->active_attr >= 0 ? get_shad_num(t->active_attr, "IN") : 0;
  const int th = s ? get_shad_attr(o, s, 1) : 0;
  if (s && th > 0 && side > 2) draw_shadow(o, x + 1, y + 1, side - 2, side - 2, t->active_attr, get_shad_attr(o, s, 2), th, nullptr);
  if (GC fill = gc(t, t->active_attr, 2)) {
    // The outline takes one pixel on each side and the shadow th more. With side 18 and th 2 the
    // fill is 12 wide and starts 3 pixels in.
    const int inner = side - 2 - 2 * th;
    if (inner > 0)
      XFillRectangle(o->display, o->window, fill, x + 1 + th, y + 1 + th, static_cast<unsigned>(inner),
                     static_cast<unsigned>(inner));
  }
}

void stree_draw_demi_select(gui_stree *t, stree_item_geom *g) {
  GUI_ASSERT(t && g);
  int x, y, side;
  box_place(t, g, &x, &y, &side);
  if (t->half_image) {
    draw_image(&t->header, t->half_image, gc(t, t->main_attr, 1), x, y);
    return;
  }
  gui_object *o = &t->header;
  clear_area(o, x, y, side, side);
  // Only the right half is boxed. For side 18 the outline covers pixels 9 to 17 and the fill 10 to
  // 16, while the left half stays cleared.
  const int half = side / 2;
  if (GC outline = gc(t, t->main_attr, 1))
    XDrawRectangle(o->display, o->window, outline, x + half, y, static_cast<unsigned>(side - half - 1),
                   static_cast<unsigned>(side - 1));
  if (GC fill = gc(t, t->active_attr, 2); fill && side - half - 2 > 0)
    XFillRectangle(o->display, o->window, fill, x + half + 1, y + 1, static_cast<unsigned>(side - half - 2),
                   static_cast<unsigned>(side - 2));
}

// Draws the frame of the current item and the selection box without touching icon or label. The
// state is read from the tree and the item, so both must be updated before the call. A null g is
// looked up.
void stree_draw_itemstate(gui_stree *t, plist_elem *item, stree_item_geom *g) {
  GUI_ASSERT(t && item);
  if (!g) g = geom_of(item);
  gui_object *o = &t->header;
  if (!g || !o->display || !(o->flags & OBJ_SHOWN)) return;
  const int state = stree_entry_state(t, item);
  // The frame is at least one pixel thick, so the current item stays visible without a shadow; the
  // box width still uses the real thickness.
  const int s = shadow_of(t) > 0 ? shadow_of(t) : 1, b = box_width(t, shadow_of(t));
  const bool large = large_style(t);
  const int fx = g->left + b, fy = g->top - t->offset + (large ? 32 : 0);
  const int fw = g->right - g->left + 1 - b, fh = t->row_height;
  if (fw > 0) {
    if (state & STREE_ST_CURRENT) {
      const int shadow = t->shadow;
      draw_shadow(o, fx, fy, fw, fh, t->main_attr, shadow ? get_shad_attr(o, shadow, 2) : 0, s, nullptr);
    } else if (GC back = gc(t, t->main_attr, 2)) {
      // Paints over the four edges where the frame of a current item would lie, which removes it
      // without redrawing the label.
      XFillRectangle(o->display, o->window, back, fx, fy, static_cast<unsigned>(fw), static_cast<unsigned>(s));
      XFillRectangle(o->display, o->window, back, fx, fy + fh - s, static_cast<unsigned>(fw), static_cast<unsigned>(s));
      XFillRectangle(o->display, o->window, back, fx, fy, static_cast<unsigned>(s), static_cast<unsigned>(fh));
      XFillRectangle(o->display, o->window, back, fx + fw - s, fy, static_cast<unsigned>(s), static_cast<unsigned>(fh));
    }
  }
  if (t->mode != 2 && t->mode != 3) return;
  const char *name = stree_prop(item, "NOM");
  // The parent entry gets no box in any mode, as it can't be marked.
  if (name && !std::strcmp(name, "..")) return;
  if (state & STREE_ST_SELECTED)
    stree_draw_select(t, g);
  else if (state & STREE_ST_HALF)
    stree_draw_demi_select(t, g);
  else
    stree_clear_select(t, g);
}

void stree_draw_item(gui_stree *t, plist_elem *item, Region region) {
  stree_item_geom *g = geom_of(item);
  gui_object *o = &t->header;
  if (!g || !o->display) return;
  const int top = g->top - t->offset;
  // An item wholly outside the exposed region is left before its type and icon are looked up; one
  // partly inside is drawn in full.
  if (region && XRectInRegion(region, g->left, top, static_cast<unsigned>(g->right - g->left + 1),
                              static_cast<unsigned>(g->bottom - g->top + 1)) == RectangleOut)
    return;
  const int s = shadow_of(t), f = font_h(t), b = box_width(t, s), r = t->row_height;
  find_type(t, item, g);
  const std::string label = label_of(item);
  GC text = gc(t, t->main_attr, 1);
  // The mark belongs to the image and not to the item, so it is taken off again after drawing,
  // before the image can serve elsewhere.
  if (!is_sensitive(o) && g->icon) g->icon->insensitive = 1;
  if (large_style(t)) {
    const int cell = g->right - g->left + 1;
    if (g->icon) draw_image(o, g->icon, text, g->left + (cell - 32) / 2, top);
    const char *name = stree_prop(item, "NOM");
    // The parent entry has no selection box, so its label moves left into half of that space.
    const int lx = name && !std::strcmp(name, "..") ? g->left + b / 2 : g->left + b + s;
    if (text && t->font)
      draw_string(o->display, o->window, t->font, text, lx, top + 32 + s + ascent(t), label.c_str(),
                  static_cast<int>(label.size()));
  } else {
    if (g->icon) draw_image(o, g->icon, text, g->left + b + s, top + s + (r - 2 * s - f) / 2);
    int base = top + s + ascent(t);
    // Lowers the baseline to centre the text in the 22-pixel interior. With shadow 2 and font
    // height 14 the text starts 2 + 4 = 6 pixels below the top, level with the icon in a row of
    // 26.
    if (f <= 2 * s + 22) base += (22 - f) / 2;
    if (text && t->font)
      draw_string(o->display, o->window, t->font, text, g->left + b + 2 * s + f, base, label.c_str(),
                  static_cast<int>(label.size()));
  }
  if (g->icon) g->icon->insensitive = 0;
  // Comes last, so the frame and box lie over what was just drawn.
  stree_draw_itemstate(t, item, g);
}

// Starts from the item drawn first last time, so a short scroll costs a few steps and not a walk
// through the whole directory. A null region draws all items in view.
void stree_draw(gui_stree *t, Region region) {
  GUI_ASSERT(t);
  if (!t->list || !t->header.display || !(t->header.flags & OBJ_SHOWN)) return;
  plist_elem *e = t->first_drawn;
  if (!geom_of(e)) {
    e = t->list->elems;
    while (e && !geom_of(e)) e = e->next;
  }
  if (!e) return;
  // Back while the items before still reach the offset, on past those above it.
  for (plist_elem *p = e->prev; p; p = p->prev) {
    stree_item_geom *g = geom_of(p);
    if (!g) continue;
    // Items of one row share their bottom and rows follow each other downwards, so the first item
    // above the offset ends the search.
    if (g->bottom < t->offset) break;
    e = p;
  }
  while (e) {
    stree_item_geom *g = geom_of(e);
    if (g && g->bottom >= t->offset) break;
    e = e->next;
  }
  // Null when all the content lies above the offset; nothing is drawn then, and the next call
  // starts from the head of the list.
  t->first_drawn = e;
  const int limit = t->offset + t->header.height;
  for (; e; e = e->next) {
    stree_item_geom *g = geom_of(e);
    if (!g) continue;
    // Tops do not decrease along the list, so no later item can be in view.
    if (g->top > limit) break;
    stree_draw_item(t, e, region);
  }
}
