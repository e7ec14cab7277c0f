#include "guikit/gimage.h"

int set_back_image(gui_object *, gui_image *) { return 0; }
void image_use(gui_image *) {}
void image_size(gui_image *, int *width, int *height) {
  if (width) *width = 0;
  if (height) *height = 0;
}
