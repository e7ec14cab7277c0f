// Library commands that act on a library's contents: tapes in slots (settape,
// unsettape), drives in bays (attach, detach), tape moves between slots, drives and
// I/O ports (load, unload, import, export).
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

int mlc_libsettape(mlcobj *o);
int mlc_libunsettape(mlcobj *o);
int mlc_libattach(mlcobj *o);
int mlc_libdetach(mlcobj *o);
int mlc_libget(mlcobj *o);
int mlc_libput(mlcobj *o);
int mlc_libimport(mlcobj *o);
int mlc_libexport(mlcobj *o);

extern const mlcprop libsettape_proptab[];
extern const mlcprop libunsettape_proptab[];
extern const mlcprop libattach_proptab[];
extern const mlcprop libdetach_proptab[];
extern const mlcprop libload_proptab[];
extern const mlcprop libunload_proptab[];
extern const mlcprop libimport_proptab[];
extern const mlcprop *const libexport_proptab;
