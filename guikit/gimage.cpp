/*
 * Finds images by key, loads them on a miss, draws them and frees them by use count. find_image
 * asks the object table first; load_image then locates the file, picks a reader by extension and
 * moves the decoded data into a newly declared image. Each image from find_image carries one use,
 * which free_image gives back, and the last one releases colours, pixmaps and memory. Loading
 * errors travel in the global errstr, which is cleared once logged. The drawing functions put a
 * clip mask into the caller's context and take it out again.
 */
#include "guikit/gimage.h"

#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gcolor.h"
#include "guikit/gil_bmp.h"
#include "guikit/gil_ico.h"
#include "guikit/gil_image.h"
#include "guikit/gil_sgirgb.h"
#include "guikit/gil_xbm.h"
#include "guikit/gil_xpm.h"
#include "guikit/greport.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 838;
static constexpr int GIL_MODULE = 832;

// Follows the image found or loaded last: load_image copies it into the new image, and a cache hit
// copies it back through restore_base.
XColor Ggil_base_color;
int Ggil_expand_filename = 1;
int use_base_color = 0;
int gui_rgb_bmp = 0;
// Both hooks are optional and are tested for null before they are called.
gui_object *(*missing_image_menu_of)(gui_object *menu_window) = nullptr;
int (*image_button_has_label)(gui_object *button) = nullptr;

// Matching is case-sensitive, hence the double entries: "bmp" and "BMP" are known, "Bmp" is not.
// The null extension ends the table.
const ext_entry ext_tab[] = {{"ico", GIL_ICO}, {"ICO", GIL_ICO}, {"bmp", GIL_BMP}, {"BMP", GIL_BMP},
                             {"xpm", GIL_XPM}, {"pm", GIL_XPM},  {"xbm", GIL_XBM}, {"bm", GIL_XBM},
                             {"rgb", GIL_SGIRGB}, {nullptr, 0}};

// Falls back from the object's window to the root window of its display, then to that of the
// global root, which must exist if the object has no display.
Drawable image_drawable(gui_object *obj) {
  if (obj && is_windowed(obj) && obj->window) return obj->window;
  Display *dpy = obj && is_windowed(obj) && obj->display ? obj->display : global_rootid->display;
  return RootWindow(dpy, DefaultScreen(dpy));
}

Display *image_display(gui_object *obj) {
  return obj && is_windowed(obj) && obj->display ? obj->display : global_rootid ? global_rootid->display : nullptr;
}

// The object's own colormap goes first, then the root object's, then the screen default.
Colormap image_colormap(gui_object *obj) {
  if (obj && is_windowed(obj) && obj->colormap) return obj->colormap;
  if (global_rootid && global_rootid->colormap) return global_rootid->colormap;
  Display *dpy = image_display(obj);
  return DefaultColormap(dpy, DefaultScreen(dpy));
}

int get_file_type(const char *file) {
  // Only the last dot counts, so "sky.rgb.bmp" is a BMP. A dot in a directory name leaves a rest
  // with a slash in it, which matches no entry.
  const char *dot = file ? std::strrchr(file, '.') : nullptr;
  if (!dot) return 0;
  for (const ext_entry *e = ext_tab; e->ext; ++e)
    if (std::strcmp(dot + 1, e->ext) == 0) return e->value;
  return 0;
}

// The key is the name under which later lookups find the image. The file name is copied and
// belongs to the image until free_image; the use count is left to the caller.
gui_image *declare_image(const char *key, const char *file, int format) {
  auto *img = reinterpret_cast<gui_image *>(alloc_object(GUI_IMAGE, key, sizeof(gui_image)));
  if (!img) return nullptr;
  img->file = strdup(file ? file : "");
  img->format = static_cast<uint32_t>(format);
  return img;
}

// The cache key of a name asked for by an object at a size.
static std::string image_key(gui_object *obj, const char *name, int width, int height) {
  char buf[64];
  // With PUT_IMAGE the key holds the size, such as "32x32:open.xpm", and objects share the image.
  // Otherwise it holds the object's name, so objects with different names get separate images.
  if (Ggil_change_image == PUT_IMAGE) {
    std::snprintf(buf, sizeof buf, "%dx%d:", width, height);
    return buf + std::string(name);
  }
  return std::string(obj->name ? obj->name : "") + ":" + name;
}

static void restore_base(const gui_image *img) {
  Ggil_base_color.red = img->base_red;
  Ggil_base_color.green = img->base_green;
  Ggil_base_color.blue = img->base_blue;
}

gui_image *find_image(gui_object *obj, const char *name, int width, int height) {
  GUI_ASSERT(obj, nullptr);
  gui_image *img = nullptr;
  if (name && *name) {
    // Odd sizes go down to the next even one, so requests for 33 and 32 share an image. The test
    // for -1 keeps the "no size" value intact, as -1 % 2 is not zero and would turn it into -2.
    if (width != -1 && width % 2) width -= 1;
    if (height != -1 && height % 2) height -= 1;
    gui_object *found = name_to_object(image_key(obj, name, width, height).c_str(), 0);
    if (found && found->type == GUI_IMAGE) {
      img = reinterpret_cast<gui_image *>(found);
      restore_base(img);
      ++img->use_count;
      return img;
    }
    img = load_image(obj, name, width, height);
    if (img) {
      ++img->use_count;
      return img;
    }
  }
  add_missing_image(obj, name ? name : "");
  OKU_LOG(60, MODULE, 0, "Bad end: Can't load image '%s': %s", name ? name : "", errstr ? errstr : "<No Message>");
  // Cleared so that a later failure does not report this message.
  errstr = nullptr;
  return nullptr;
}

// The file of a name along the image path; false when none.
static bool search(const char *name, char *found) {
  // Absolute names, and all names when expansion is off, are taken as they stand and only checked
  // for existence.
  if (!Ggil_expand_filename || name[0] == '/') {
    std::snprintf(found, EXPAND_BUFSIZE, "%s", name);
    return access(found, F_OK) == 0;
  }
  const char *dot = std::strrchr(name, '.');
  // With gui_rgb_bmp set, "sky.rgb" is first looked for as "sky.rgb.bmp", whose last extension
  // then selects the BMP reader. The plain name is tried next.
  if (gui_rgb_bmp && dot && std::strcmp(dot + 1, "rgb") == 0) {
    std::string bmp = std::string(name) + ".bmp";
    if (expand_filename(bmp.c_str(), found, pathimage, ext_tab) == 0) return true;
  }
  return expand_filename(name, found, pathimage, ext_tab) == 0 && found[0];
}

// Returns null so that each failing step of load_image can release its data, log and leave in one
// statement.
static gui_image *load_failed(gil_data *data, const char *what) {
  gil_free(data);
  OKU_LOG(80, GIL_MODULE, 0, "Bad end: Can't load image '%s': %s", what, errstr ? errstr : "<No Message>");
  errstr = nullptr;
  return nullptr;
}

gui_image *load_image(gui_object *obj, const char *name, int width, int height) {
  GUI_ASSERT(obj && name, nullptr);
  // Starts out zeroed because load_failed may pass it to gil_free before a reader has filled
  // anything in.
  gil_data data{};
  char found[EXPAND_BUFSIZE] = "";
  if (!search(name, found)) {
    errstr = "File not found";
    return load_failed(&data, name);
  }
  // The type comes from the file found, not from the name asked for, since the search may have
  // changed the extension.
  int format = get_file_type(found);
  if (!format) {
    errstr = "Unknown image format";
    return load_failed(&data, found);
  }
  int ok = 0;
  switch (format) {
    case GIL_XBM:
      // The XBM reader declares and fills the image itself, so nothing is left in data to move or
      // free.
      return gil_make_image_from_xbm_file(obj, name, found);
    case GIL_XPM:
      ok = gilread_xpm_data(obj, found, &data);
      break;
    case GIL_BMP:
      ok = gilread_bmp_data(obj, found, &data);
      break;
    case GIL_ICO:
      // An icon is scaled only when both dimensions are given; with either at -1 the file is read
      // without a size.
      ok = width != -1 && height != -1 ? gil_scale_ico_image(obj, name, width, height, &data)
                                       : gilread_ico_data(obj, found, &data);
      break;
    case GIL_SGIRGB:
      ok = gilread_sgirgb_data(obj, found, &data);
      break;
  }
  if (!ok) return load_failed(&data, found);
  // Direct colours (SGI RGB, 16-bit BMP) have their base colour computed here.
  if (data.ncolors == 0 && use_base_color) gil_calc_image_base(&data);
  gui_image *img = declare_image(image_key(obj, name, width, height).c_str(), found, format);
  if (!img) {
    errstr = "Can't declare the image";
    return load_failed(&data, found);
  }
  // A colour table without pixels gets them here, before the image is created from it.
  if (data.ncolors && !data.pixel_table) gil_alloc_pixels(obj, &data);
  if (!gil_create_image(obj, &data, img, found)) {
    free_image(img);
    return load_failed(&data, found);
  }
  img->color_kind = data.color_kind;
  img->ncolors = data.ncolors;
  img->hot_x = data.hot_x;
  img->hot_y = data.hot_y;
  // Ownership moves to the image, and the null keeps gil_free from freeing the table. free_image
  // needs it later to give the colours back.
  img->pixel_table = data.pixel_table;
  data.pixel_table = nullptr;
  // Icons also keep their decoded colours, pixels and opacity; for the other formats gil_free
  // disposes of these.
  if (format == GIL_ICO) {
    img->colors = data.colors;
    img->pixels = data.pixels;
    img->opacity = data.opacity;
    data.colors = nullptr;
    data.pixels = nullptr;
    data.opacity = nullptr;
  }
  img->base_red = Ggil_base_color.red;
  img->base_green = Ggil_base_color.green;
  img->base_blue = Ggil_base_color.blue;
  gil_free(&data);
  return img;
}

void free_image(gui_image *image) {
  if (!image) {
    OKU_LOG(40, MODULE, 0, "Bad end: %s", "Can't free null image");
    return;
  }
  // Other holders remain as long as the count stays above zero, so everything below runs for the
  // last one only.
  if (--image->use_count > 0) return;
  Display *dpy = global_rootid ? global_rootid->display : nullptr;
  if (dpy && image->pixel_table) {
    int scr = DefaultScreen(dpy);
    unsigned long white = WhitePixel(dpy, scr), black = BlackPixel(dpy, scr);
    std::vector<unsigned long> released;
    for (int32_t i = 0; i < image->ncolors; ++i) {
      unsigned long p = image->pixel_table[i];
      // pixel_usage is counted only for pixels below 256; larger values, black and white are left
      // alone.
      if (p == white || p == black || p >= 256) continue;
      // Images can share a colour cell, so it goes back to the server only when its count drops to
      // zero, and its entries in the pixel stack are removed first.
      if (pixel_usage[p] > 0 && --pixel_usage[p] == 0) {
        while (free_pixel_in_stack(p)) {
        }
        released.push_back(p);
      }
    }
    if (!released.empty())
      XFreeColors(dpy, global_rootid->colormap ? global_rootid->colormap : DefaultColormap(dpy, scr),
                  released.data(), static_cast<int>(released.size()), 0);
  }
  // The pixmaps go with the image.
  if (dpy) {
    for (Pixmap p : {image->pixmap, image->mask, image->insensitive_mask})
      if (p) XFreePixmap(dpy, p);
  }
  std::free(image->file);
  if (image->colors) {
    // Each key and name is its own allocation and must go before the table that points to them.
    for (int32_t i = 0; i < image->ncolors; ++i) {
      std::free(image->colors[i].key);
      std::free(image->colors[i].name);
    }
    std::free(image->colors);
  }
  std::free(image->pixels);
  std::free(image->pixel_table);
  std::free(image->opacity);
  // Comes last because the steps above still read the image's fields.
  free_object(reinterpret_cast<gui_object *>(image));
}

void draw_image_mask(gui_object *obj, gui_image *image, GC gc, int x, int y) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && image && obj->display);
  XGCValues v{};
  v.clip_mask = image->mask;
  // Clip origins are relative to the drawable, so the mask must be moved to the place where the
  // image is drawn.
  v.clip_x_origin = x;
  v.clip_y_origin = y;
  XChangeGC(obj->display, gc, GCClipMask | GCClipXOrigin | GCClipYOrigin, &v);
  XFillRectangle(obj->display, obj->window, gc, x, y, static_cast<unsigned>(image->width),
                 static_cast<unsigned>(image->height));
  // The context is left with no clip mask at all, so a clip set by the caller does not survive the
  // call.
  v.clip_mask = None;
  v.clip_x_origin = v.clip_y_origin = 0;
  XChangeGC(obj->display, gc, GCClipMask | GCClipXOrigin | GCClipYOrigin, &v);
}

void draw_image(gui_object *obj, gui_image *image, GC gc, int x, int y) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && image && obj->display);
  // An XBM file has no colour pixmap: its shape is filled in the context's colour.
  if (!image->pixmap) {
    draw_image_mask(obj, image, gc, x, y);
    return;
  }
  Pixmap clip = image->mask;
  // The flag holds for one draw only and is cleared below, while the mask computed for it is kept
  // for the next time.
  if (image->insensitive) {
    if (!image->insensitive_mask) calc_insensitive_mask(obj->display, image);
    clip = image->insensitive_mask;
    image->insensitive = 0;
  }
  XGCValues v{};
  v.clip_mask = clip;
  v.clip_x_origin = x;
  v.clip_y_origin = y;
  XChangeGC(obj->display, gc, GCClipMask | GCClipXOrigin | GCClipYOrigin, &v);
  XCopyArea(obj->display, image->pixmap, obj->window, gc, 0, 0, static_cast<unsigned>(image->width),
            static_cast<unsigned>(image->height), x, y);
  v.clip_mask = None;
  v.clip_x_origin = v.clip_y_origin = 0;
  XChangeGC(obj->display, gc, GCClipMask | GCClipXOrigin | GCClipYOrigin, &v);
}

// Copies the mask and clears half of it in a checkerboard, so that drawing through the result
// leaves out every other pixel.
void calc_insensitive_mask(Display *dpy, gui_image *image) {
  GUI_ASSERT(dpy && image && image->mask);
  // One half-tone stipple and its context for the process (one display).
  static Display *made_on = nullptr;
  static Pixmap stipple = 0;
  static GC gc = nullptr;
  if (made_on != dpy) {
    // Row 0 sets column 1 and row 1 sets column 0, so the pixels whose x + y is odd are the ones
    // cleared.
    static const char rows[] = {0x02, 0x01};
    stipple = XCreateBitmapFromData(dpy, image->mask, rows, 2, 2);
    XGCValues v{};
    v.fill_style = FillStippled;
    v.stipple = stipple;
    // A stippled fill paints only where the stipple is set; painting 0 there removes those pixels
    // from the mask.
    v.foreground = 0;
    // Otherwise each XCopyArea with this context would make the server send an exposure or
    // no-exposure event.
    v.graphics_exposures = False;
    // The context is created on a mask because it can be used only on drawables of the same depth,
    // here one.
    gc = XCreateGC(dpy, image->mask, GCFillStyle | GCStipple | GCForeground | GCGraphicsExposures, &v);
    made_on = dpy;
  }
  if (image->insensitive_mask) XFreePixmap(dpy, image->insensitive_mask);
  unsigned w = static_cast<unsigned>(image->width), h = static_cast<unsigned>(image->height);
  image->insensitive_mask = XCreatePixmap(dpy, image->mask, w, h, 1);
  XCopyArea(dpy, image->mask, image->insensitive_mask, gc, 0, 0, w, h, 0, 0);
  XFillRectangle(dpy, image->insensitive_mask, gc, 0, 0, w, h);
}

void set_shape_mask(gui_object *obj, Pixmap mask) {
  GUI_ASSERT(obj && is_windowed(obj));
  if (!obj->display || !obj->window) return;
  // Sets both the outline of the window and its drawable area. A mask of None removes the shape
  // and restores the full rectangle.
  XShapeCombineMask(obj->display, obj->window, ShapeBounding, 0, 0, mask, ShapeSet);
  XShapeCombineMask(obj->display, obj->window, ShapeClip, 0, 0, mask, ShapeSet);
}

int set_back_image(gui_object *obj, gui_image *image) {
  GUI_ASSERT(obj && is_windowed(obj), -1);
  if (!obj->display || !obj->window) return -1;
  // Without a colour pixmap, which is also the case for XBM files, the window shows its parent's
  // background.
  if (!image || !image->pixmap) {
    XSetWindowBackgroundPixmap(obj->display, obj->window, ParentRelative);
    return -1;
  }
  // The new background appears when the window is next cleared or exposed; this call does not
  // repaint it.
  XSetWindowBackgroundPixmap(obj->display, obj->window, image->pixmap);
  // Without the hook, no button counts as labelless and buttons keep their shape.
  bool labelless_button =
      obj->type == GUI_BUTTON && image_button_has_label && !image_button_has_label(obj);
  // Shells and labelless buttons take the outline of the image; an image without a mask makes them
  // rectangular again.
  if (obj->type == GUI_SHELL || labelless_button) set_shape_mask(obj, image->mask);
  return -1;
}

// The missing-image log's path.
static std::string missing_log_path() {
  return std::string(dirvusk ? dirvusk : ".") + "/log/" + (nomapplic ? nomapplic : "") + ".mis";
}

void add_missing_image(gui_object *obj, const char *name) {
  if (!gui_warn_ifnotexist || !obj) return;
  gui_object *who = obj;
  // A menu window is reported under the pane the hook gives for it, if there is one.
  if (obj->type == GUI_MENU_WINDOW && missing_image_menu_of)
    if (gui_object *pane = missing_image_menu_of(obj)) who = pane;
  char kind[64] = "";
  get_object_type(who, kind, nullptr);
  // Drops the first four characters of the type name; a name no longer than that is reported as
  // empty.
  const char *kind_name = std::strlen(kind) > 4 ? kind + 4 : "";
  int fd = open(missing_log_path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line = std::string("Image `") + (name ? name : "") + "' requested by a " + kind_name + " called '" +
                     (who->name ? who->name : "") + "' is missing\n";
  // The whole line goes out in one write in append mode, so it lands at the end of the log. A
  // failed write loses only this line.
  ssize_t w = write(fd, line.data(), line.size());
  (void)w;
  close(fd);
}

int init_image() {
  // With warnings off, a log from an earlier run is removed; with warnings on, it is kept and
  // added to.
  if (!gui_warn_ifnotexist) unlink(missing_log_path().c_str());
  return -1;
}

// Counts one more holder of an image already found, to be matched by one more free_image.
void image_use(gui_image *image) {
  if (image) ++image->use_count;
}

void image_size(gui_image *image, int *width, int *height) {
  // Either result pointer may be null, and a null image counts as 0 by 0.
  if (width) *width = image ? image->width : 0;
  if (height) *height = image ? image->height : 0;
}
