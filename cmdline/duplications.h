// Tape duplication commands of okuc: starting a duplication on the duplication
// service (and following it to its end), its state through the exit status, the
// running duplications, and acting on one; the deprecated object word's start.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_duplaunch(mlcobj *o);
int mlc_dupconnect(mlcobj *o);
int mlc_dupstatus(mlcobj *o);
int mlc_duprunning(mlcobj *o);
int mlc_dupstart(mlcobj *o);

int dupconnect_wait(mlcobj *o);
int dupconnect_exec(mlcobj *o);

extern const mlcprop duplaunch_proptab[];
extern const mlcprop dupconnect_proptab[];
extern const mlcprop dupstatus_proptab[];
extern const mlcprop duprunning_proptab[];
extern const mlcprop dupstart_proptab[];
