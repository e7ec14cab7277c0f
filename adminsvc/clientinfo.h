// Client information of okuadmin: how this host reaches its backup server
// ("admin.cfg") and the daemon settings an operator may change from the server
// (port, log level and size, host name and hosts file in "okumend.cfg"). Both files
// are those of the daemon directory, where the daemon reads them at its start.
#pragma once

struct pacx;
struct plist;
struct err_obj;

// OKUADMIN_GET_CLIENT_INFO and OKUADMIN_SET_CLIENT_INFO (handler contract of the
// frame: -1 when the final answer was sent, 0 on failure).
int get_client_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int set_client_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Writes "admin.cfg" as "<name>:<port>\n" (mode 0644, replacing the file as a whole)
// and leaves message 4 in err; message 7 with the path when it cannot be written,
// message 89 with the name for a name the daemon would not take as a server name.
// -1, or 0 when an argument is null or the error object fails.
int update_admin_cfg(const char *name, int port, err_obj *err);
// Adds the five daemon settings (value, or "" when unreadable) as list properties
// and leaves message 2; message 3 and 0 when a property cannot be stored.
int add_okumend_props(plist *list, err_obj *err);
// Writes (or, for an empty value, removes) the daemon settings the request list
// holds, and leaves message 2, or 14 naming the last key that failed. -1, or 0 when
// an argument is null or the error object fails.
int change_okumend_props(plist *list, err_obj *err);
