// What every image reader's fuzz target checks of a decoded image: a size within
// the readers' bounds, every pixel an index of the colour table or its transparent
// slot (or a 24-bit colour for direct images), and every colour of names named.
#pragma once
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_check.h"
#include "guikit/gil.h"

namespace fuzzsupport {

// Runs a reader over the bytes as a file in memory; its result.
inline int read_image(int (*reader)(gil_file *, gil_data *), const uint8_t *data, size_t size, gil_data *d) {
  static uint8_t empty;
  FILE *fp = fmemopen(size ? const_cast<uint8_t *>(data) : &empty, size ? size : 1, "r");
  if (!fp) return 0;
  if (!size) std::fgetc(fp);  // an empty file: at its end at once
  gil_file f{};
  gil_attach(fp, "fuzz", &f);
  int r = reader(&f, d);
  gil_close(&f);
  return r;
}

// transparent_slot: whether the index equal to the colour count may appear.
inline void check_decoded(const gil_data &d, bool transparent_slot, const char *target) {
  check(gil_size_ok(d.width, d.height), target, "size beyond the bounds");
  check(d.pixels != nullptr, target, "no pixel data");
  check(d.ncolors >= 0 && d.ncolors <= GIL_MAX_COLORS, target, "colour count");
  size_t n = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = d.pixels[i];
    if (d.ncolors == 0)
      check(v <= 0xffffff, target, "direct colour beyond 24 bits");
    else
      check(v < static_cast<uint32_t>(d.ncolors) + (transparent_slot ? 1 : 0), target, "index beyond the table");
  }
  if (d.color_kind == GIL_COLOR_NAMES)
    for (int32_t i = 0; i < d.ncolors; ++i) check(d.colors[i].name && d.colors[i].key, target, "colour without name");
}

}  // namespace fuzzsupport
