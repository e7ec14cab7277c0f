#include "guikit/gbutton.h"

int init_button() { return -1; }
