#include "guiwidgets/gnav.h"

int init_nav() { return -1; }
