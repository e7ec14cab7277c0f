// Client configuration of okuadmin: the file-system client's settings described
// in "okufs_admin.cfg" with their current values, the change of one of them, and
// making this host the client of a backup server (which restarts the local daemon).
#pragma once

struct pacx;
struct plist;
struct err_obj;

// The messages of a family of settings: the description cannot be read, a value
// cannot be written (its setting named), the work is done.
struct settings_codes {
  int unreadable;
  int unwritable;
  int done;
};

// Lists the settings of the description with their current values (a value that
// cannot be read is set to its default; one that cannot be set either is announced
// with the message unwritable) and leaves the message done or unreadable in err.
// False when the handler must fail.
bool admin_list_settings(pacx *acx, const char *desc, plist *list, err_obj *err, const settings_codes &codes);
// Sets PROPNAME to PROPVAL in the settings file CONF_FILE of the request list and
// leaves the message done or unwritable (with the setting) in err. Only a setting
// that the description desc declares in that file may be changed: any other is
// unwritable. False when the handler must fail (a property missing from the request).
bool admin_set_setting(const char *desc, plist *request, err_obj *err, const settings_codes &codes, int module);

// OKUADMIN_GET_CLIENT_CONFIG, OKUADMIN_SET_CLIENT_CONFIG and OKUADMIN_ADD_CLIENT
// (handler contract of the frame: -1 when the final answer was sent, 0 on failure).
int get_client_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int set_client_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int add_client(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Asks the daemon of this host to restart (OKU_RESTART) and leaves message 44
// (done), 48 (it could not be asked: the transaction layer's text) or 49 (it
// refused: its text) in err. -1, or 0 when the error object fails.
int restart_okumend(err_obj *err);
