#include "guikit/gio.h"

void gioget_input_something(int) {}
int gioget_fd() { return -1; }
void gioget_select_failed(int) {}
int init_gio() { return -1; }
