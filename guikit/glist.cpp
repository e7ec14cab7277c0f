#include "guikit/glist.h"

plist *get_list_struct(const char *, int) { return nullptr; }
