/*
 * Draws a blinking I-beam by saving the pixels under it first and copying them back to erase it.
 * draw_cursor and clear_cursor do the two halves, and the CURSOR_DRAWN bit tells which of them is
 * due next. Each timeout of the active cursor runs cursor_refresh, which flips between them, and
 * then arms the timer again. Callers put the wanted place and font in new_x, new_y and new_font;
 * cursor_newpos takes over the place and cursor_refresh the font. The global active_cursor keeps
 * the blinking to one cursor.
 */
#include "guikit/gcursor.h"

#include <algorithm>
#include <cstdlib>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "runtime/log.h"

static constexpr int MODULE = 810;
static constexpr int CURSOR_TIMER = 1;

text_cursor *active_cursor = nullptr;

// A save-under pixmap of that size on the owner's window, filled with the back colour.
static bool make_save_under(text_cursor *c, int width, int height) {
  gui_object *o = c->owner;
  GC back = get_gc(o, c->back_attribute, 2);
  GUI_ASSERT(back, false);
  const int depth = DefaultDepth(o->display, DefaultScreen(o->display));
  Pixmap p = XCreatePixmap(o->display, o->window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           static_cast<unsigned>(depth));
  GUI_ASSERT(p, false);
  XFillRectangle(o->display, p, back, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The old pixmap is freed only once its replacement exists, so a failure leaves the cursor with
  // a usable one. Its contents are not carried over, so growing must come before the pixels are
  // saved.
  if (c->save_under) XFreePixmap(o->display, c->save_under);
  c->save_under = p;
  c->save_width = width;
  c->save_height = height;
  return true;
}

text_cursor *create_cursor(gui_object *owner, int back_attr, int cursor_attr) {
  GUI_ASSERT(owner && is_windowed(owner) && owner->display, nullptr);
  auto *c = static_cast<text_cursor *>(std::calloc(1, sizeof(text_cursor)));
  if (!c) {
    GUI_BAD_END(MODULE, "Can't allocate the cursor.");
    return nullptr;
  }
  // calloc leaves everything else zero: not drawn, no saved rectangle, no pixmap to free in
  // make_save_under. The fonts are null too, so new_font must be set and taken over by a refresh
  // before draw_cursor gets past its font check.
  c->owner = owner;
  c->back_attribute = static_cast<int16_t>(back_attr);
  c->cursor_attribute = static_cast<int16_t>(cursor_attr);
  if (!make_save_under(c, CURSOR_SAVE_SIZE, CURSOR_SAVE_SIZE)) {
    std::free(c);
    return nullptr;
  }
  return c;
}

void init_cursor(text_cursor *c) {
  GUI_ASSERT(c);
  // Resets only place, fonts and state; the window is not touched, and the attributes and the
  // save-under pixmap are kept.
  c->x = c->y = c->new_x = c->new_y = 0;
  c->font = c->new_font = nullptr;
  c->state = 0;
}

// The context the I-beam is drawn with: the cursor's text colour, or black or white
// when that colour is the back colour.
static GC beam_gc(text_cursor *c) {
  gui_object *o = c->owner;
  const long text = get_pixel(o, c->cursor_attribute, 2);
  const long back = get_pixel(o, c->back_attribute, 1);
  // The ordinary case. Past this line both pixels are equal and the beam would be invisible: black
  // on black takes selector 8, any other equal pair selector 0.
  if (text != back) return get_gc(o, c->cursor_attribute, 1);
  const long black = static_cast<long>(BlackPixel(o->display, DefaultScreen(o->display)));
  return get_gc(o, c->cursor_attribute, text == black ? 8 : 0);
}

void draw_cursor(text_cursor *c, int force) {
  GUI_ASSERT(c && c->owner && c->owner->display);
  // Drawing twice without an erase would save the I-beam itself as the background, so a drawn
  // cursor is left alone unless forced.
  if (!force && (c->state & CURSOR_DRAWN)) return;
  GUI_ASSERT(c->font && c->font->font);
  GC gc = beam_gc(c);
  GUI_ASSERT(gc);
  gui_object *o = c->owner;
  XFontStruct *f = c->font->font;
  const int m = f->max_bounds.width;
  const int cx = c->x - c->x_offset - 1 + c->thickness, cy = c->y - c->y_offset + c->ascent + c->thickness;
  // The beam's proportions follow the widest character. With m = 7, hw is 1 and the beam covers cx
  // - 1 to cx + 1, 3 pixels; with m = 12 it covers cx - 1 to cx + 2, 4 pixels, which centres a
  // stem two pixels thick.
  const int hw = std::max(m / 10, 1);
  const bool wide = m > 9;
  const int left = cx - hw, right = cx + hw + (wide ? 1 : 0), top = cy - f->ascent, bottom = cy + f->descent;
  const int width = right - left + 1, height = bottom - top;
  // Taking the larger of old and new in both directions means the pixmap never shrinks, so
  // changing between fonts does not keep remaking it.
  if ((width > c->save_width || height > c->save_height) &&
      !make_save_under(c, std::max(width, c->save_width), std::max(height, c->save_height)))
    return;
  if (GC copy = get_gc(o, c->cursor_attribute, 0))
    XCopyArea(o->display, o->window, c->save_under, copy, left, top, static_cast<unsigned>(width),
              static_cast<unsigned>(height), 0, 0);
  // The rectangle is remembered because x, y or the font may change before the erase, which must
  // still restore exactly this area.
  c->saved_x = left;
  c->saved_y = top;
  c->saved_width = width;
  c->saved_height = height;
  const int mid = left + (right - left) / 2;
  auto seg = [](int x1, int y1, int x2, int y2) {
    return XSegment{static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2), static_cast<short>(y2)};
  };
  XSegment segs[6];
  int n = 0;
  segs[n++] = seg(left, top, right, top);
  // bottom lies one past the last row, so the lower bar is at bottom - 1 and the stem stops short
  // of the bars.
  segs[n++] = seg(left, bottom - 1, right, bottom - 1);
  if (wide) {
    segs[n++] = seg(left, top + 1, right, top + 1);
    segs[n++] = seg(left, bottom - 2, right, bottom - 2);
    segs[n++] = seg(mid, top + 2, mid, bottom - 3);
    segs[n++] = seg(mid + 1, top + 2, mid + 1, bottom - 3);
  } else {
    segs[n++] = seg(mid, top + 1, mid, bottom - 2);
  }
  XDrawSegments(o->display, o->window, gc, segs, n);
  c->state |= CURSOR_DRAWN;
}

void clear_cursor(text_cursor *c, int force) {
  GUI_ASSERT(c && c->owner && c->owner->display);
  if (!force && !(c->state & CURSOR_DRAWN)) return;
  gui_object *o = c->owner;
  GC gc = get_gc(o, c->cursor_attribute, 0);
  GUI_ASSERT(gc);
  // The sizes are zero until a first draw has saved something, so a forced clear before that
  // copies nothing.
  if (c->saved_width > 0 && c->saved_height > 0)
    XCopyArea(o->display, c->save_under, o->window, gc, 0, 0, static_cast<unsigned>(c->saved_width),
              static_cast<unsigned>(c->saved_height), c->saved_x, c->saved_y);
  c->state &= ~CURSOR_DRAWN;
}

void cursor_newpos(text_cursor *c) {
  GUI_ASSERT(c);
  // An unchanged place leaves the beam and its blink phase alone. Otherwise the beam is erased and
  // stays off until the next draw or refresh.
  if (c->new_x == c->x && c->new_y == c->y) return;
  clear_cursor(c, 0);
  c->x = c->new_x;
  c->y = c->new_y;
}

void cursor_refresh(text_cursor *c) {
  GUI_ASSERT(c);
  c->font = c->new_font;
  // This is the blink: one call erases, the next draws, going by the state bit alone.
  if (c->state & CURSOR_DRAWN)
    clear_cursor(c, 0);
  else
    draw_cursor(c, 0);
}

void set_cursor_state(text_cursor *c, int bits) {
  GUI_ASSERT(c);
  // Changes the bits without drawing. With CURSOR_DRAWN set by hand, an unforced draw_cursor does
  // nothing and the next refresh erases.
  c->state |= bits;
  OKU_LOG(80, MODULE, 0, "Cursor state = %d\n", c->state);
}

void unset_cursor_state(text_cursor *c, int bits) {
  GUI_ASSERT(c);
  c->state &= ~bits;
  OKU_LOG(80, MODULE, 0, "Cursor state = %d\n", c->state);
}

void cursor_start_timer(text_cursor *c) {
  GUI_ASSERT(c && c->owner);
  add_timer(c->owner, CURSOR_TIMER, cursor_timeout, 0);
  // Another cursor that was blinking loses its timer and is erased here, so it cannot stay behind
  // as a frozen beam. Restarting the active cursor skips this.
  if (active_cursor && active_cursor != c) {
    OKU_LOG(80, MODULE, 0, "Warning: Starting cursor for %s and another is blinking in %s\n", c->owner->name,
            active_cursor->owner->name);
    remove_timer(active_cursor->owner, CURSOR_TIMER);
    clear_cursor(active_cursor, 0);
    OKU_LOG(80, MODULE, 0, "Removing cursor from object %s\n", active_cursor->owner->name);
  }
  active_cursor = c;
}

void cursor_remove_timer(text_cursor *c) {
  GUI_ASSERT(c && c->owner);
  // Stops the blinking but does not erase: a beam that is drawn stays until clear_cursor is
  // called.
  remove_timer(c->owner, CURSOR_TIMER);
  active_cursor = nullptr;
}

void cursor_timeout_func(text_cursor *c) {
  GUI_ASSERT(c && c->owner);
  // Only the active cursor blinks on and is armed again. A timeout that arrives for another cursor
  // just erases it, which ends its blinking.
  if (c == active_cursor) {
    cursor_refresh(c);
    cursor_start_timer(c);
    return;
  }
  OKU_LOG(80, MODULE, 0, "Going to display cursor for %s, and no cursor is active\n", c->owner->name);
  clear_cursor(c, 0);
}
