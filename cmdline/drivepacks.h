// Drive-pack commands of okuc (list, create, delete, modify) and the run's drive-pack
// list, through which the backup commands check drive-pack names.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of DK_LIST_ALL (elements with NAME and DKID); null until fetched.
extern plist *dklist;
// Fetches dklist when it is null or refresh is set; 0, or -1 with error 200.
int buffer_dklist(mlcobj *o, int refresh);

int mlc_dklist(mlcobj *o);
int mlc_dkcreate(mlcobj *o);
int mlc_dkdelete(mlcobj *o);
int mlc_dkmodify(mlcobj *o);

extern const mlcprop dklist_proptab[];
extern const mlcprop dkcreate_proptab[];
extern const mlcprop *const dkdelete_proptab;
extern const mlcprop dkmodify_proptab[];
