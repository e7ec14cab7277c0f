#include "guikit/ginit_sheet.h"

void hide_init_sheet() {}
