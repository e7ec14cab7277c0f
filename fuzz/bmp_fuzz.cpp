// label: guikit
// links: guikit
// Reads the input as a BMP file. A read must end with one of the reader's codes,
// stay within the input and its bounds, and give only indices of its colour table.
#include <cstdint>

#include "fuzz/image_fuzz_check.h"
#include "guikit/gil_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gil_data d{};
  int r = fuzzsupport::read_image(bmp_read, data, size, &d);
  fuzzsupport::check(r == BMP_OK || r == BMP_SILENT || (r >= BMP_NOT_BITMAP && r <= BMP_NOMEM_PIXELS), "bmp_fuzz",
                     "result");
  if (r == BMP_OK) fuzzsupport::check_decoded(d, false, "bmp_fuzz");
  gil_free(&d);
  return 0;
}
