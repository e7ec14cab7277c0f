// Restore commands of okuc: restore start (paths, optionally into another tree) and
// restore verify (a verification at a verify level) build a restore list, start the
// job on the restore service, may answer its drive questions and wait for its end.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_rstlaunch(mlcobj *o);
int mlc_rstverify(mlcobj *o);
// A list cache of restores that holds nothing: nothing needs one.
int buffer_rstlist(mlcobj *o);

extern const mlcprop rstlaunch_proptab[];
extern const mlcprop rstverify_proptab[];
