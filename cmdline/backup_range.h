// The range of backups that the file and restore commands take from their start_ and
// end_ parameters: a backup by identifier, by a time in seconds or by a date text,
// always one of the run's backup list.
#pragma once
#include "cmdline/cmdobj.h"

struct plist;

// Sets prop (START_BKID or END_BKID) of list to the backup that the bound's
// parameters name ("<bound>_bksid", else "<bound>_date", else "<bound>_sdate"), each
// checked against bkplist (203 on the parameter used). bkplist must be fetched. 1
// when set, 0 when no parameter of the bound is given, -1 with the error set.
int mlc_range_bound(mlcobj *o, plist *list, const char *bound, const char *prop);
