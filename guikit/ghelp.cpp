#include "guikit/ghelp.h"

int show_help(gui_object *, int, const char *, int) { return 0; }
int init_help() { return -1; }
