// Running-job commands of okuc: the running backups and restores (verifications are
// handled as restores), their state through the exit status, waiting for a job and
// acting on it. Every request goes to the session's service; a job is found in the
// running-job list by its tag or its identifier before each command.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_bkprunning(mlcobj *o);
int mlc_bkpstatus(mlcobj *o);
int mlc_bkpconnect(mlcobj *o);
int mlc_rstrunning(mlcobj *o);
int mlc_rststatus(mlcobj *o);
int mlc_rstconnect(mlcobj *o);

int bkpconnect_wait(mlcobj *o);
int bkpconnect_exec(mlcobj *o);
int rstconnect_wait(mlcobj *o);
int rstconnect_exec(mlcobj *o);

extern const mlcprop bkpconnect_proptab[];
extern const mlcprop bkpstatus_proptab[];
extern const mlcprop bkprunning_proptab[];
extern const mlcprop rstconnect_proptab[];
extern const mlcprop rststatus_proptab[];
extern const mlcprop *const rstrunning_proptab;
