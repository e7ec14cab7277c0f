// label: guikit
// links: guikit
// Reads the input as an SGI RGB file. A read must end, stay within the input and
// the bounds, and give 24-bit colours.
#include <cstdint>

#include "fuzz/image_fuzz_check.h"
#include "guikit/gil_sgirgb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gil_data d{};
  int r = fuzzsupport::read_image(sgirgb_read, data, size, &d);
  fuzzsupport::check(r == -1 || r == 0, "sgirgb_fuzz", "result");
  if (r == -1) fuzzsupport::check_decoded(d, false, "sgirgb_fuzz");
  gil_free(&d);
  return 0;
}
