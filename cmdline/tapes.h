// Tape commands of okuc (list, type, create, delete, modify, recycle, statistics)
// and the run's tape and tape-type lists, through which the commands of other
// families resolve tape names.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of TP_LIST_ALL (elements with NAME and TPID); null until fetched.
extern plist *tplist;
// The answer of TP_LIST_TYPE, sorted on NAME; null until fetched.
extern plist *tptypelist;
// Fetch the list when it is null or refresh is set; 0, or -1 with error 200.
int buffer_tplist(mlcobj *o, int refresh);
int buffer_tptypelist(mlcobj *o, int refresh);

int mlc_tplist(mlcobj *o);
int mlc_tplisttype(mlcobj *o);
int mlc_tpcreate(mlcobj *o);
int mlc_tpdelete(mlcobj *o);
int mlc_tpmodify(mlcobj *o);
int mlc_tprecycle(mlcobj *o);
int mlc_tpstatistics(mlcobj *o);

extern const mlcprop tplist_proptab[];
extern const mlcprop tptype_proptab[];
extern const mlcprop tpcreate_proptab[];
extern const mlcprop tpdelete_proptab[];
extern const mlcprop tpmodify_proptab[];
extern const mlcprop tprecycle_proptab[];
extern const mlcprop tpstatistics_proptab[];
