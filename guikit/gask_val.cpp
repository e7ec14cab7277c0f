#include "guikit/gask_val.h"

int init_askval() { return -1; }
int init_askpswd() { return -1; }
