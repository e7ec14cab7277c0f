// File commands of okuc: on which tapes saved paths are stored within a range of
// backups (where), and which files under the paths the tapes at hand can restore
// (list), both asked of the restore service.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_filelist(mlcobj *o);
int mlc_filewhere(mlcobj *o);

extern const mlcprop filelist_proptab[];
extern const mlcprop filewhere_proptab[];
