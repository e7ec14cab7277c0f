/*
 * Turns keysyms, button numbers and coordinates into XTest events on the caller's connection, and
 * reads the displayed cursor back as rows of text. A press and a release are separate events, so
 * tap and click send two, and move_into first translates window coordinates to root ones for
 * move_to.
 */
#include "testsupport/x_input.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace xtest {
void key(Display *dpy, KeySym sym, bool press) {
  KeyCode code = XKeysymToKeycode(dpy, sym);
  // Xlib answers 0 for a keysym that the keyboard mapping lacks.
  if (code == 0) {
    ADD_FAILURE() << "no key for keysym 0x" << std::hex << sym;
    return;
  }
  XTestFakeKeyEvent(dpy, code, press ? True : False, CurrentTime);
  XSync(dpy, False);
}

void tap(Display *dpy, KeySym sym) {
  key(dpy, sym, true);
  key(dpy, sym, false);
}

void button(Display *dpy, unsigned int number, bool press) {
  XTestFakeButtonEvent(dpy, number, press ? True : False, CurrentTime);
  XSync(dpy, False);
}

void click(Display *dpy, unsigned int number) {
  button(dpy, number, true);
  button(dpy, number, false);
}

void move_to(Display *dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XSync(dpy, False);
}

void move_into(Display *dpy, Window w, int x, int y) {
  int rx = 0, ry = 0;
  Window child;
  if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child)) {
    ADD_FAILURE() << "window 0x" << std::hex << w << " is not on the default screen";
    return;
  }
  move_to(dpy, rx, ry);
}
ShownCursor current_cursor(Display *dpy) {
  ShownCursor out;
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(dpy, &event_base, &error_base)) return out;
  XFixesCursorImage *image = XFixesGetCursorImage(dpy);
  if (!image) return out;
  out.width = image->width;
  out.height = image->height;
  out.xhot = image->xhot;
  out.yhot = image->yhot;
  out.serial = image->cursor_serial;
  for (int y = 0; y < image->height; ++y) {
    std::string row;
    for (int x = 0; x < image->width; ++x) {
      const unsigned long argb = image->pixels[y * image->width + x];
      const unsigned alpha = argb >> 24 & 0xff, green = argb >> 8 & 0xff;
      // Alpha decides first, then green alone stands for brightness: 0xFFFFFFFF gives 'o',
      // 0xFF000000 '#', 0x00FFFFFF '.', and opaque pure red, 0xFFFF0000, counts as dark.
      row += alpha < 128 ? '.' : green < 128 ? '#' : 'o';
    }
    out.rows.push_back(row);
  }
  XFree(image);
  return out;
}
}  // namespace xtest
