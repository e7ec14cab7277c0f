#include "guikit/gtip.h"

void display_tip(gui_object *, const char *, int) {}
void close_tip() {}
int init_tip() { return -1; }
