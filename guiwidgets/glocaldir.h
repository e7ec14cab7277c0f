// The local directory reader: lists one directory of the local file system into a
// tree's list (name, type code and file mode of each entry passing the display
// filter), the list function of the navigator's local slots.
#pragma once
#include <cstdio>

#include "guiwidgets/gstree.h"

// -1 success, 0 failure; the streams are not used; flag 0 gives every entry STAT.
int localgetdir(plist *list, const char *path, stree_filter filter, FILE *to, FILE *from, int flag);
// Changes the process's working directory; -1, or 0.
int spchdir(const char *path);
