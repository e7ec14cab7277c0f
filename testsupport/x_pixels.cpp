/*
 * Reads window pixels into a packed RGB image and compares that image with a PPM file. grab
 * fetches the rectangle in one request and converts each pixel by the window's visual, either
 * through colour masks or through the colour map. window_matches passes a whole-window grab to
 * matches_reference, which reads the reference, or rewrites it when the environment asks for that.
 * An image of width 0 is how grab reports failure to its callers.
 */
#include "testsupport/x_pixels.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace xtest {
std::uint32_t Image::at(int x, int y) const {
  // The index is not checked: x and y must lie inside the image. With width 4, pixel (1, 2) starts
  // at byte (2 * 4 + 1) * 3 = 27.
  const std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

void Image::set(int x, int y, std::uint32_t v) {
  std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v);
}

// The 8-bit value of one colour of a pixel, from the visual's mask of that colour.
static std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // Without this the search for the lowest set bit would not end.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
  // Scales to the full 8 bits: with mask 0xF800 the shift is 11 and max is 31, so 31 becomes 255
  // and 16 becomes 16 * 255 / 31 = 131.
  return static_cast<std::uint8_t>(v * 255 / max);
}

Image grab(Display *dpy, Window w, int x, int y, int width, int height) {
  Image img;
  XWindowAttributes wa;
  if (!XGetWindowAttributes(dpy, w, &wa)) return img;
  // A negative size reaches to the edge from x or y: x = 600 in a window 640 wide gives 40.
  if (width < 0) width = wa.width - x;
  if (height < 0) height = wa.height - y;
  if (width <= 0 || height <= 0) return img;
  // XDestroyImage is a macro: the deleter calls it.
  auto destroy = [](XImage *i) { XDestroyImage(i); };
  std::unique_ptr<XImage, decltype(destroy)> xi(XGetImage(dpy, w, x, y, width, height, AllPlanes, ZPixmap),
                                                destroy);
  if (!xi) return img;
  // The size is set once the pixels are in hand, so the failure returns above leave it at 0.
  img.width = width;
  img.height = height;
  img.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  const Visual *v = wa.visual;
  // A visual with a colour map (8-bit PseudoColor, say): the cells give the colours.
  bool mapped = v->red_mask == 0 && v->green_mask == 0 && v->blue_mask == 0;
  std::map<unsigned long, std::uint32_t> cells;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      unsigned long px = XGetPixel(xi.get(), i, j);
      if (mapped) {
        // Each distinct pixel value is looked up once, because XQueryColor waits for an answer
        // from the server.
        auto it = cells.find(px);
        if (it == cells.end()) {
          XColor c{};
          c.pixel = px;
          XQueryColor(dpy, wa.colormap, &c);
          // XColor holds 16 bits per colour; the high byte is kept, so 0xFFFF becomes 0xFF.
          it = cells.emplace(px, (std::uint32_t{c.red} >> 8) << 16 | (std::uint32_t{c.green} >> 8) << 8 | (c.blue >> 8))
                   .first;
        }
        img.set(i, j, it->second);
        continue;
      }
      img.set(i, j,
              (std::uint32_t{channel(px, v->red_mask)} << 16) | (std::uint32_t{channel(px, v->green_mask)} << 8) |
                  channel(px, v->blue_mask));
    }
  return img;
}

std::uint32_t pixel_at(Display *dpy, Window w, int x, int y) {
  Image img = grab(dpy, w, x, y, 1, 1);
  // The failure value has its top byte set, so it cannot equal a colour 0xRRGGBB.
  return img.width == 1 ? img.at(0, 0) : 0xFFFFFFFFu;
}

// One header number of a PPM file, after blanks and comments.
static bool ppm_number(FILE *f, int &out) {
  int c;
  for (;;) {
    c = std::fgetc(f);
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      break;
    }
  }
  if (c < '0' || c > '9') return false;
  out = 0;
  while (c >= '0' && c <= '9') {
    out = out * 10 + (c - '0');
    // The limit is tested after each digit, so the next step reaches at most 1000009 and an int
    // cannot overflow.
    if (out > 100000) return false;
    c = std::fgetc(f);
  }
  return true;  // the one blank after the last number is consumed
}

bool read_ppm(const std::string &path, Image &out) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  int maxval;
  if (std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '6') return false;
  // out is changed as the header is read: after a false return its size and its pixels need not
  // agree.
  if (!ppm_number(f.get(), out.width) || !ppm_number(f.get(), out.height) || !ppm_number(f.get(), maxval) ||
      maxval != 255)
    return false;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  return std::fread(out.rgb.data(), 1, out.rgb.size(), f.get()) == out.rgb.size();
}

bool write_ppm(const std::string &path, const Image &img) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  std::fprintf(f.get(), "P6\n%d %d\n255\n", img.width, img.height);
  return std::fwrite(img.rgb.data(), 1, img.rgb.size(), f.get()) == img.rgb.size();
}

static std::string base_name(const std::string &path) {
  std::string b = path.substr(path.find_last_of('/') + 1);
  // A bare ".ppm" keeps its name; "ref/menu.ppm" becomes "menu".
  if (b.size() > 4 && b.compare(b.size() - 4, 4, ".ppm") == 0) b.resize(b.size() - 4);
  return b;
}

::testing::AssertionResult matches_reference(const Image &got, const std::string &reference_path) {
  if (std::getenv("OKU_UPDATE_REFERENCES")) {
    if (!write_ppm(reference_path, got))
      return ::testing::AssertionFailure() << "cannot write the reference " << reference_path;
    std::fprintf(stderr, "reference rewritten: %s\n", reference_path.c_str());
    return ::testing::AssertionSuccess();
  }
  Image ref;
  std::string why;
  if (!read_ppm(reference_path, ref)) {
    why = "no readable reference " + reference_path;
  } else if (ref.width != got.width || ref.height != got.height) {
    why = "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", reference " +
          std::to_string(ref.width) + "x" + std::to_string(ref.height);
  } else {
    // The break below leaves the inner loop; why, no longer empty, ends the outer one.
    for (int y = 0; y < got.height && why.empty(); ++y)
      for (int x = 0; x < got.width; ++x)
        if (got.at(x, y) != ref.at(x, y)) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "first difference at (%d,%d): got #%06X, reference #%06X", x, y,
                        got.at(x, y), ref.at(x, y));
          why = buf;
          break;
        }
  }
  if (why.empty()) return ::testing::AssertionSuccess();
  std::string actual = base_name(reference_path) + ".actual.ppm";
  bool written = write_ppm(actual, got);
  return ::testing::AssertionFailure() << why << "; image got " << (written ? "written to " : "NOT written to ")
                                       << actual;
}

::testing::AssertionResult window_matches(Display *dpy, Window w, const std::string &reference_path) {
  Image got = grab(dpy, w);
  if (got.width == 0) return ::testing::AssertionFailure() << "cannot read the window's pixels";
  return matches_reference(got, reference_path);
}
}  // namespace xtest
