// Image objects: pictures read from files, cached by name and counted by use.
// Until they exist no image is set anywhere.
#pragma once
#include "guikit/glib.h"

struct gui_image;

// Makes the image (or, for null, the parent) the object's window background.
int set_back_image(gui_object *obj, gui_image *image);
// Counts one more use of the image.
void image_use(gui_image *image);
// The image's width and height; 0 by 0 until images exist.
void image_size(gui_image *image, int *width, int *height);
