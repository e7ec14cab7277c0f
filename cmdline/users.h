// User and role commands of okuc (list, create, delete, modify, role) and the run's
// user and role lists.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

struct plist;

// The answers of USR_LIST_ALL and ROLE_LIST_ALL (elements with NAME); null until
// fetched.
extern plist *usrlist;
extern plist *rolelist;
// Fetch the list when it is null or refresh is set; 0, or -1 with error 200.
int buffer_usrlist(mlcobj *o, int refresh);
int buffer_rolelist(mlcobj *o, int refresh);

int mlc_usrlist(mlcobj *o);
int mlc_usrcreate(mlcobj *o);
int mlc_usrdelete(mlcobj *o);
int mlc_usrmodify(mlcobj *o);
int mlc_rolelist(mlcobj *o);

extern const mlcprop usrlist_proptab[];
extern const mlcprop usrcreate_proptab[];
extern const mlcprop usrdelete_proptab[];
extern const mlcprop usrmodify_proptab[];
extern const mlcprop rolelist_proptab[];
