#include "guikit/gtip.h"

int init_tip() { return -1; }
