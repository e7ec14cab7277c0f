// Tape library commands of okuc (list, slotlist, type, create, delete, modify,
// start, stop, drvlist), the run's library and library-type lists and the
// resolution of the library a command names.
#pragma once
#include <cstdint>

#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answers of LIB_LIST_ALL (elements with NAME and LIBID) and LIB_LIST_TYPE
// (elements with NAME); null until fetched.
extern plist *liblist;
extern plist *libtypelist;
// Fetch the list when it is null or force is set; 0, or -1 with error 200.
int buffer_liblist(mlcobj *o, int force);
int buffer_libtypelist(mlcobj *o, int force);

// The library of the parameters: name (by liblist), else libid (which liblist
// must hold as written), else error 201 on name. 0 with id set, or -1.
int mlc_lib_resolve(mlcobj *o, std::uint32_t &id);

int mlc_liblist(mlcobj *o);
int mlc_libslotlist(mlcobj *o);
int mlc_libtypelist(mlcobj *o);
int mlc_libcreate(mlcobj *o);
int mlc_libdelete(mlcobj *o);
int mlc_libmodify(mlcobj *o);
int mlc_libstart(mlcobj *o);
int mlc_libstop(mlcobj *o);
int mlc_libdrvlist(mlcobj *o);

extern const mlcprop liblist_proptab[];
extern const mlcprop libslotlist_proptab[];
extern const mlcprop libtype_proptab[];
extern const mlcprop libcreate_proptab[];
extern const mlcprop libdelete_proptab[];
extern const mlcprop libmodify_proptab[];
extern const mlcprop libstart_proptab[];
extern const mlcprop libstop_proptab[];
extern const mlcprop libdrvlist_proptab[];
