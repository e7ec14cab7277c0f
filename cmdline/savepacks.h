// Savepack commands of okuc (list, create, delete, modify) and the run's savepack
// list, through which savepack names become identifiers.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of SK_LIST_ALL (elements with NAME and SKID); null until fetched.
extern plist *sklist;
// Fetches sklist when it is null or refresh is set; 0, or -1 with error 200.
int buffer_sklist(mlcobj *o, int refresh);

int mlc_sklist(mlcobj *o);
int mlc_skcreate(mlcobj *o);
int mlc_skdelete(mlcobj *o);
int mlc_skmodify(mlcobj *o);

extern const mlcprop sklist_proptab[];
extern const mlcprop skcreate_proptab[];
extern const mlcprop skdelete_proptab[];
extern const mlcprop skmodify_proptab[];
