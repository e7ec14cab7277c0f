// Pixels of GUI tests: a window's pixels (XGetImage) as 8-bit RGB, single probes,
// and the comparison with a small reference image (binary PPM) kept beside the
// test. On a mismatch the image got is written into the test's working directory;
// with OKU_UPDATE_REFERENCES set, the comparison rewrites the reference instead
// (look at it before committing it).
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xtest {
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top down
  std::uint32_t at(int x, int y) const;  // 0xRRGGBB
  void set(int x, int y, std::uint32_t rgb);
};

// The pixels of a rectangle of a window (width or height -1: to the window's edge).
Image grab(Display *dpy, Window w, int x = 0, int y = 0, int width = -1, int height = -1);
// One pixel of a window as 0xRRGGBB.
std::uint32_t pixel_at(Display *dpy, Window w, int x, int y);

bool read_ppm(const std::string &path, Image &out);
bool write_ppm(const std::string &path, const Image &img);

// Compares an image with the reference file; the failure message says where the
// first difference is and where the image got was written.
::testing::AssertionResult matches_reference(const Image &got, const std::string &reference_path);
// The same for the whole window.
::testing::AssertionResult window_matches(Display *dpy, Window w, const std::string &reference_path);
}  // namespace xtest
