// Object backup and restore commands of okuc: a stream of bytes from a file or
// standard input stored as one object of a new backup, and a stored object read back
// to a file or standard output, both through the client library's object streaming.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_bkpobjlaunch(mlcobj *o);
int mlc_rstobjlaunch(mlcobj *o);

extern const mlcprop bkpobjlaunch_proptab[];
extern const mlcprop rstobjlaunch_proptab[];
