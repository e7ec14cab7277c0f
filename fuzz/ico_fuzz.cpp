// label: guikit
// links: guikit
// Reads the input as an icon file and scales a read icon up and down. Reads and
// scalings must stay within the input and the bounds, and every pixel must be an
// index of the colour table or its transparent slot.
#include <cstdint>
#include <initializer_list>

#include "fuzz/image_fuzz_check.h"
#include "guikit/gil_ico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gil_data d{};
  int r = fuzzsupport::read_image(ico_read, data, size, &d);
  fuzzsupport::check(r == BMP_OK || r == BMP_SILENT || (r >= BMP_NOT_BITMAP && r <= BMP_NOMEM_PIXELS), "ico_fuzz",
                     "result");
  if (r == BMP_OK) {
    fuzzsupport::check_decoded(d, true, "ico_fuzz");
    for (int side : {24, 8}) {
      gil_data scaled{};
      fuzzsupport::check(gil_scale_ico_data(&d, side, side, &scaled) == -1, "ico_fuzz", "scaling");
      fuzzsupport::check_decoded(scaled, true, "ico_fuzz");
      gil_free(&scaled);
    }
  }
  gil_free(&d);
  return 0;
}
