// label: guikit
// links: guikit
// Reads the input as an XPM file with the colour key of a colour and of a one-bit
// display. A read must end, stay within the input and its bounds, and give a
// picture whose every pixel names a colour.
#include <cstdint>
#include <initializer_list>

#include "fuzz/image_fuzz_check.h"
#include "guikit/gil_xpm.h"

static int read_colour(gil_file *f, gil_data *d) { return xpm_read(f, d, XPM_KEY_C); }
static int read_mono(gil_file *f, gil_data *d) { return xpm_read(f, d, XPM_KEY_M); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (auto reader : {read_colour, read_mono}) {
    gil_data d{};
    int r = fuzzsupport::read_image(reader, data, size, &d);
    fuzzsupport::check(r == -1 || r == 0, "xpm_fuzz", "result");
    if (r == -1) fuzzsupport::check_decoded(d, false, "xpm_fuzz");
    gil_free(&d);
  }
  return 0;
}
