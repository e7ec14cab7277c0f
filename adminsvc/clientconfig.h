// Client configuration of okuadmin: the file-system client's settings described
// in "okufs_admin.cfg" with their current values, the change of one of them, and
// making this host the client of a backup server (which restarts the local daemon).
#pragma once

struct pacx;
struct err_obj;

// OKUADMIN_GET_CLIENT_CONFIG, OKUADMIN_SET_CLIENT_CONFIG and OKUADMIN_ADD_CLIENT
// (handler contract of the frame: -1 when the final answer was sent, 0 on failure).
int get_client_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int set_client_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int add_client(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Asks the daemon of this host to restart (OKU_RESTART) and leaves message 44
// (done), 48 (it could not be asked: the transaction layer's text) or 49 (it
// refused: its text) in err. -1, or 0 when the error object fails.
int restart_okumend(err_obj *err);
