/*
 * Turns the drawn signs into X bitmap bytes while compiling and builds images at run time, either
 * from such bytes or from an XBM file. Both builders register the image through declare_image and
 * hand it the pixmaps only once that has succeeded. Compiled data gives a two-colour pixmap plus
 * the one-plane bitmap as mask; a file gives the mask alone, so its colour is chosen when it is
 * drawn.
 */
#include "guikit/gil_xbm.h"

#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <string>

#include "guikit/gattr.h"
#include "guikit/greport.h"

static constexpr int MODULE = 834;

// The signs drawn as rows ('#' set), turned into X bitmap bytes at compile time.
static constexpr const char *info_rows[] = {
    ".........................",
    "..........#####..........",
    ".........#######.........",
    ".........#######.........",
    ".........#######.........",
    "..........#####..........",
    ".........................",
    ".........................",
    "........#######..........",
    "........#######..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    "..........#####..........",
    ".......###########.......",
    ".......###########.......",
    ".........................",
    ".........................",
};
static constexpr const char *askok_rows[] = {
    "..........................",
    "........##########........",
    "........##########........",
    "......##############......",
    "......####......####......",
    "......####......####......",
    "......####......####......",
    "......####......####......",
    "................####......",
    "................####......",
    ".............#######......",
    ".............######.......",
    "...........########.......",
    "...........#####..........",
    "...........#####..........",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "..........................",
    "..........................",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "..........................",
    "..........................",
};
static constexpr const char *error_rows[] = {
    "..........................",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "...........####...........",
    "............##............",
    "............##............",
    "............##............",
    "..........................",
    "..........................",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........######..........",
    "..........................",
};

// H is both deduced from the drawing and given by the caller, so a wrong row count does not
// compile. Each row is rounded up to whole bytes: a width of 25 takes (25 + 7) / 8 = 4 bytes, and
// 26 rows make 104.
template <int W, int H>
static constexpr std::array<unsigned char, (W + 7) / 8 * H> xbm_of(const char *const (&rows)[H]) {
  std::array<unsigned char, (W + 7) / 8 * H> out{};
  for (int y = 0; y < H; ++y) {
    int x = 0;
    for (; rows[y][x]; ++x) {
      // The results initialise constexpr variables, so reaching a throw stops the build instead of
      // raising anything at run time.
      if (x >= W) throw "row too long";
      // Column 10 lands in byte 1 as bit 2, since the leftmost pixel is the lowest bit. The second
      // row of info_rows sets columns 10 to 14, which makes that byte 0x7c.
      if (rows[y][x] == '#') out[static_cast<size_t>(y * ((W + 7) / 8) + x / 8)] |= static_cast<unsigned char>(1 << (x % 8));
    }
    if (x != W) throw "row too short";
  }
  return out;
}

static constexpr auto info_data = xbm_of<25, 26>(info_rows);
static constexpr auto askok_data = xbm_of<26, 26>(askok_rows);
static constexpr auto error_data = xbm_of<26, 26>(error_rows);
// One byte per row of four pixels: 0x05 sets columns 0 and 2, 0x0a columns 1 and 3, which gives a
// checkerboard.
static constexpr unsigned char for_50_data[] = {0x05, 0x0a, 0x05, 0x0a};

// The sizes repeat the template arguments above and must change with them. The bits point into
// static arrays, so they stay valid for the whole run.
const gil_bitmap info_bits{"Compiled: info_bits", 25, 26, info_data.data()};
const gil_bitmap askok_bits{"Compiled: askok_bits", 26, 26, askok_data.data()};
const gil_bitmap error_bits{"Compiled: error_bits", 26, 26, error_data.data()};
const gil_bitmap for_50_bits{"Compiled: for_50_bits", 4, 4, for_50_data};

gui_image *make_image_from_bitmap(gui_object *obj, int attr, const unsigned char *data, const char *name, int width,
                                  int height) {
  if (!obj) {
    GUI_BAD_END(MODULE, "Null object (gil_xbm)");
    assert_error(__FILE__, __LINE__);
    return nullptr;
  }
  Display *dpy = image_display(obj);
  int scr = DefaultScreen(dpy);
  Window root = RootWindow(dpy, scr);
  Drawable on = image_drawable(obj);
  unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  // This bitmap has a depth of one. It is first the source of the plane copy and then stays with
  // the image as its mask.
  Pixmap bitmap = XCreateBitmapFromData(dpy, on, reinterpret_cast<const char *>(data), w, h);
  XGCValues v{};
  unsigned long mask = GCForeground;
  long fg = get_pixel(obj, attr, 2), bg = get_pixel(obj, attr, 1);
  // A pixel of -1 stands for no colour: the foreground then falls back to black, while the
  // background is left out of the value mask and keeps the context's default.
  v.foreground = fg == -1 ? BlackPixel(dpy, scr) : static_cast<unsigned long>(fg);
  if (bg != -1) {
    v.background = static_cast<unsigned long>(bg);
    mask |= GCBackground;
  }
  GC gc = XCreateGC(dpy, root, mask, &v);
  Pixmap pm = XCreatePixmap(dpy, root, w, h, static_cast<unsigned>(DefaultDepth(dpy, scr)));
  // A plane copy is needed because source and target may differ in depth: set bits come out in the
  // foreground, clear bits in the background.
  XCopyPlane(dpy, bitmap, pm, gc, 0, 0, w, h, 0, 0, 1);
  XFreeGC(dpy, gc);
  // The counter makes each key different, so two calls with the same name give two images:
  // "-1x-1_1:" and the name, then "-1x-1_2:" and the name.
  static int counter = 0;
  char key[32];
  std::snprintf(key, sizeof key, "-1x-1_%d:", ++counter);
  gui_image *img = declare_image((key + std::string(name ? name : "")).c_str(), name, GIL_XBM);
  // Without an image to own them, both pixmaps have to be freed here.
  if (!img) {
    XFreePixmap(dpy, pm);
    XFreePixmap(dpy, bitmap);
    return nullptr;
  }
  img->pixmap = pm;
  // draw_image clips to this mask, so the background colour shows only where the pixmap is used
  // whole.
  img->mask = bitmap;
  img->width = width;
  img->height = height;
  return img;
}

gui_image *gil_make_image_from_xbm_file(gui_object *obj, const char *name, const char *file) {
  GUI_ASSERT(obj, nullptr);
  std::string key = std::string("-1x-1:") + (name ? name : "");
  // load_image may come here after a lookup under a key with another size or an object's name, so
  // the size-free key is tried before reading the file again. The type test passes over other
  // kinds of object with that name.
  if (gui_object *o = name_to_object(key.c_str(), 0); o && o->type == GUI_IMAGE) return reinterpret_cast<gui_image *>(o);
  Display *dpy = image_display(obj);
  unsigned w = 0, h = 0;
  Pixmap bitmap = 0;
  int hx, hy;
  if (XReadBitmapFile(dpy, image_drawable(obj), file, &w, &h, &bitmap, &hx, &hy) != BitmapSuccess) {
    // load_image returns this failure directly, so errstr stays set for find_image to log and
    // clear.
    errstr = "Can't read the bitmap file";
    GUI_BAD_END(MODULE, errstr);
    return nullptr;
  }
  // The size is known only after the bitmap exists on the server, so a refusal must free it.
  if (!gil_size_ok(w, h)) {
    XFreePixmap(dpy, bitmap);
    errstr = "Image size out of bounds";
    GUI_BAD_END(MODULE, errstr);
    return nullptr;
  }
  gui_image *img = declare_image(key.c_str(), file, GIL_XBM);
  if (!img) {
    XFreePixmap(dpy, bitmap);
    return nullptr;
  }
  // Setting the mask and no pixmap is what makes draw_image fill the shape in the context's
  // colour.
  img->mask = bitmap;
  img->width = static_cast<int32_t>(w);
  img->height = static_cast<int32_t>(h);
  return img;
}
