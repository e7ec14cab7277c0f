#include "guikit/gdraw.h"

#include <cstdio>

#include "guikit/gfont.h"
#include "guikit/greport.h"

void draw_line(gui_object *obj, int x1, int y1, int x2, int y2, GC gc) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && gc);
  XDrawLine(obj->display, obj->window, gc, x1, y1, x2, y2);
}

// The width of a character of the font: its own metrics after translation, the
// font's minimum bounds without per-character metrics, the default character's
// outside the range or for empty metrics.
static int char_width(const gui_font *font, unsigned char c) {
  const XFontStruct *fs = font->font;
  if (font->xlat) c = font->xlat[c];
  if (!fs->per_char) return fs->min_bounds.width;
  auto metrics = [fs](unsigned code) -> const XCharStruct * {
    if (code < fs->min_char_or_byte2 || code > fs->max_char_or_byte2) return nullptr;
    const XCharStruct *m = &fs->per_char[code - fs->min_char_or_byte2];
    if (!m->width && !m->lbearing && !m->rbearing && !m->ascent && !m->descent) return nullptr;
    return m;
  };
  const XCharStruct *m = metrics(c);
  if (!m) m = metrics(fs->default_char);
  return m ? m->width : 0;
}

void draw_mnemonic(gui_object *obj, gui_font *font, GC gc, char letter, int x, int y, const char *text) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && font && font->font && gc && text);
  int offset = 0;
  for (const char *p = text; *p; ++p) {
    int w = char_width(font, static_cast<unsigned char>(*p));
    if (*p == letter) {
      if (w > 0) {
        int d = font->font->descent / 2;
        XDrawLine(obj->display, obj->window, gc, x + offset, y + d, x + offset + w, y + d);
      }
      return;
    }
    offset += w;
  }
}

void clear_area(gui_object *obj, int x, int y, int width, int height) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display);
  XClearArea(obj->display, obj->window, x < 0 ? 0 : x, y < 0 ? 0 : y, static_cast<unsigned>(width),
             static_cast<unsigned>(height), False);
}

void clear(gui_object *obj) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display);
  XClearWindow(obj->display, obj->window);
}

void clear_border(gui_object *obj, int thickness, int x, int y, int width, int height) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display);
  // XClearArea takes a zero size as "to the window's edge": nothing is cleared then.
  if (width <= 0 || height <= 0 || thickness <= 0) return;
  clear_area(obj, x, y, width, thickness);
  clear_area(obj, x, y + height - thickness, width, thickness);
  clear_area(obj, x, y, thickness, height);
  clear_area(obj, x + width - thickness, y, thickness, height);
}

void display_segs(const XSegment *segs, int count) {
  for (int i = 0; segs && i < count; ++i)
    std::printf("Seg (%dx%d , %dx%d)\n", segs[i].x1, segs[i].y1, segs[i].x2, segs[i].y2);
}
