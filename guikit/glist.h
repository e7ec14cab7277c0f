// GUI lists: named property lists held by objects of kind GUI_LIST. Until they
// exist no list is found.
#pragma once
#include "runtime/plist.h"

// The list of that name, or null.
plist *get_list_struct(const char *name, int warn);
