// Debug diagnostics without a command row: a list dump and a journal query.
#pragma once

#include "cmdline/cmdobj.h"

struct plist;

void dump_list(plist *list);
int mlc_debug(mlcobj *o);
