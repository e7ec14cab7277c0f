#include "guikit/gio.h"

void gioget_input_something(int) {}
