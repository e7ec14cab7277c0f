#include "testsupport/x_input.h"

#include <X11/extensions/XTest.h>

namespace xtest {
void key(Display *dpy, KeySym sym, bool press) {
  KeyCode code = XKeysymToKeycode(dpy, sym);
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
}  // namespace xtest
