#include "guikit/chback.h"

int init_chprf() { return -1; }
