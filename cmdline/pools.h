// Pool commands of okuc (list, create, delete, modify) and the run's pool list,
// through which the tape and backup commands check pool identifiers and names.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of PL_LIST_ALL (elements with NAME and PLID); null until fetched.
extern plist *pllist;
// Fetches pllist when it is null or refresh is set; 0, or -1 with error 200.
int buffer_pllist(mlcobj *o, int refresh);

int mlc_pllist(mlcobj *o);
int mlc_plcreate(mlcobj *o);
int mlc_pldelete(mlcobj *o);
int mlc_plmodify(mlcobj *o);

extern const mlcprop pllist_proptab[];
extern const mlcprop plcreate_proptab[];
extern const mlcprop pldelete_proptab[];
extern const mlcprop plmodify_proptab[];
