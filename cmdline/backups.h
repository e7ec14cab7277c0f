// Backup commands of okuc: the backups the server keeps (done), the streamed
// objects of okuc's own tree and the backups holding one (tag), starting a
// backup of a savepack and following it (start), and the run's backup list.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of BKP_LIST_ALL (elements with BKSID and DATE, newest first); null
// until fetched.
extern plist *bkplist;
// Fetches bkplist when it is null or force is set; 0, or -1 with error 200.
int buffer_bkplist(mlcobj *o, int force);

int mlc_bkpdone(mlcobj *o);
int mlc_bkplisttag(mlcobj *o);
int mlc_bkplaunch(mlcobj *o);
// A handler without a command: it looks at the command and does nothing.
int mlc_bkplistfile(mlcobj *o);

extern const mlcprop bkpdone_proptab[];
extern const mlcprop bkplisttag_proptab[];
extern const mlcprop bkplaunch_proptab[];
