// Client-host commands of okuc (list, create, delete, pluginlist, excludlist,
// refresh, modify) and the run's host list. Every request names the host, which must
// be in the server's host list; the server passes it on to that host.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answer of ADMIN_GET_HOSTLIST (one element per host, with NAME and NOM); null
// until fetched.
extern plist *clientlist;
// Fetch the list when it is null or refresh is set; 0, or -1 with error 200.
int buffer_clientlist(mlcobj *o, int refresh);

int mlc_clientlist(mlcobj *o);
int mlc_clientcreate(mlcobj *o);
int mlc_clientdelete(mlcobj *o);
int mlc_clientpluginlist(mlcobj *o);
int mlc_clientexcludlist(mlcobj *o);
int mlc_clientrefresh(mlcobj *o);
int mlc_clientmodify(mlcobj *o);

extern const mlcprop clientlist_proptab[];
extern const mlcprop clientcreate_proptab[];
extern const mlcprop clientdelete_proptab[];
extern const mlcprop clientpluginlist_proptab[];
extern const mlcprop clientexcludlist_proptab[];
extern const mlcprop clientrefresh_proptab[];
extern const mlcprop clientmodify_proptab[];
