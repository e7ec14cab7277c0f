#include "guikit/grsc.h"

int is_reading_patch = 0;
