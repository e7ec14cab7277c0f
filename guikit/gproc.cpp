#include "guikit/gproc.h"

int init_proc() { return -1; }
