// The plain X client that the console's start-up benchmark measures the console
// against: Xlib only, it opens the display, loads the font "fixed", makes a window
// of the size given under the title given, maps it and draws the text lines given on
// each exposure, then waits until it is killed. With -pointer its window also shows
// the X cursor font's left arrow, the pointer the console puts on its shells.
// Usage: plain_xclient [-pointer] WIDTH HEIGHT TITLE [LINE...]
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  const bool pointer = argc > 1 && std::strcmp(argv[1], "-pointer") == 0;
  if (pointer) {
    --argc;
    ++argv;
  }
  if (argc < 4) return 2;
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  XFontStruct *font = XLoadQueryFont(dpy, "fixed");
  if (!font) return 1;
  const int screen = DefaultScreen(dpy);
  const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0,
                                       static_cast<unsigned>(std::atoi(argv[1])),
                                       static_cast<unsigned>(std::atoi(argv[2])), 0, BlackPixel(dpy, screen),
                                       WhitePixel(dpy, screen));
  XStoreName(dpy, w, argv[3]);
  XSelectInput(dpy, w, ExposureMask | StructureNotifyMask);
  XGCValues v{};
  v.foreground = BlackPixel(dpy, screen);
  v.font = font->fid;
  GC gc = XCreateGC(dpy, w, GCForeground | GCFont, &v);
  if (pointer) XDefineCursor(dpy, w, XCreateFontCursor(dpy, XC_left_ptr));
  XMapWindow(dpy, w);
  const int line = font->ascent + font->descent;
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type != Expose || ev.xexpose.count != 0) continue;
    for (int i = 4; i < argc; ++i)
      XDrawString(dpy, w, gc, 8, (i - 3) * line + font->ascent, argv[i], static_cast<int>(std::strlen(argv[i])));
    XSync(dpy, False);
  }
}
