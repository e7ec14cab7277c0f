#include "guikit/gimage.h"

int set_back_image(gui_object *, gui_image *) { return 0; }
void image_use(gui_image *) {}
