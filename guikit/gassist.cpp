#include "guikit/gassist.h"

int init_assist() { return -1; }
