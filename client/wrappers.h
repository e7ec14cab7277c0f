// One function per transaction of the backup server: each sends its transaction on
// the handle's current service (the caller switches services; only the look-up
// composites at the end switch themselves), translates refusals into client error
// codes and hands back the answer's results.
#pragma once
#include <cstdint>

#include "client/handle.h"

struct plist;
struct plist_elem;
struct okuml_doc;

// Unless said otherwise: -1 for success, 0 for failure with the client error code in
// the handle. Identifiers travel as "%x" text unless the transaction takes an INT4.
// Lists handed back are new lists of the caller's, made only on success; a server
// answer with status 1 gives the family's locked code.

// ---- users, roles, servers and client hosts ----
int okuc_role_list(okuc_handle *h, plist **list);
int okuc_server_list(okuc_handle *h, plist *list, plist **out);
int okuc_usr_list_all(okuc_handle *h, plist **list);
int okuc_usr_list_one(okuc_handle *h, plist **list, const char *name);
int okuc_usr_create(okuc_handle *h, plist *list);
int okuc_usr_remove(okuc_handle *h, const char *name);
int okuc_usr_modify(okuc_handle *h, plist *list);
int okuc_client_list_all(okuc_handle *h, plist **list);
int okuc_client_list_one(okuc_handle *h, plist **list, const char *host);
// Adds the handle's own host and daemon port ("0" for the process-wide port) to the
// client host's name and port.
int okuc_client_create(okuc_handle *h, const char *host, const char *port);
int okuc_client_remove(okuc_handle *h, const char *host);
// The answer is one XML document without status, handed back.
int okuc_client_list_plugin(okuc_handle *h, okuml_doc **document, const char *host);
int okuc_client_list_exclud(okuc_handle *h, plist **list, const char *host);
int okuc_client_list_config(okuc_handle *h, plist **list, const char *host);
int okuc_client_modify(okuc_handle *h, plist *list, const char *host);
int okuc_client_removeexclud(okuc_handle *h, plist *list, const char *host);
int okuc_client_refresh(okuc_handle *h, plist **list, const char *host);

// ---- journal and tapes ----
int okuc_jrnl_load_log(okuc_handle *h, plist **list, int month, const char *pattern);
int okuc_tp_list_all(okuc_handle *h, plist **list, int value);
int okuc_tp_list_pool(okuc_handle *h, plist **list, std::uint32_t pool);
int okuc_tp_list_one(okuc_handle *h, plist **list, std::uint32_t tape);
int okuc_tptype_list_all(okuc_handle *h, plist **list);
int okuc_tp_modify(okuc_handle *h, plist *list, plist *list2);
int okuc_tp_remove(okuc_handle *h, plist *list);
// first and last go along only when they differ.
int okuc_tp_create(okuc_handle *h, plist *list, int first, int last);
int okuc_tp_recycle(okuc_handle *h, plist *list);
int okuc_tp_statistics(okuc_handle *h, plist *list, plist **out);

// ---- savepacks ----
int okuc_sk_list_all(okuc_handle *h, plist **list);
int okuc_sk_list_one(okuc_handle *h, plist **list, std::uint32_t savepack);
// SK_CREATE, or SK_CREATE_TMP when temporary is not 0.
int okuc_sk_create(okuc_handle *h, plist *list, int temporary);
// SK_REMOVE of one id, or SK_REMOVE_TMP when temporary is not 0.
int okuc_sk_remove_one(okuc_handle *h, std::uint32_t savepack, int temporary);
int okuc_sk_remove(okuc_handle *h, plist *list);
int okuc_sk_modify(okuc_handle *h, plist *list);

// ---- running jobs (id and port as the starting transaction answered them) ----
// On "OKUBKP": the new backup's id and its job's TCP port.
int okuc_bkp_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port);
// The job's drive states and display messages, each in a new list.
int okuc_get_stat(okuc_handle *h, plist **drives, plist **messages, std::uint32_t id, std::uint32_t port,
                  int last_message);
// answer 0 sends no answer value.
int okuc_get_answer(okuc_handle *h, std::uint32_t id, std::uint32_t port, int question, std::uint32_t answer);
int okuc_bkp_abort(okuc_handle *h, std::uint32_t id, std::uint32_t port);
// OKUBKP_KEEP_ALIVE when keep is not 0, else OKUBKP_STOP_ALIVE, with this process's id.
int okuc_bkp_alive(okuc_handle *h, std::uint32_t id, std::uint32_t port, int keep);
int okuc_bkp_addspk(okuc_handle *h, std::uint32_t id, std::uint32_t port, std::uint32_t savepack);

// ---- restores (on "OKURST") ----
int okuc_rst_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port);
int okuc_rst_startverify(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port, int level);
// The tapes and the files of the described paths.
int okuc_rst_files(okuc_handle *h, plist **list1, plist **list2, plist *list);
int okuc_rst_tplist(okuc_handle *h, plist **list, plist *description);

// ---- navigation ----
// On "O3NAV" or "OKUNAV".
int okuc_nav_list_dir(okuc_handle *h, plist **list, const char *path, int kind);
int okuc_nav_list_dir_index(okuc_handle *h, plist **list, const char *path, plist *index);
int okuc_nav_list_one(okuc_handle *h, plist **list, const char *path);
// path within the tree of this host's stored objects ("default" for a null tree).
int okuc_nav_list_one_obj(okuc_handle *h, plist **list, const char *tree, const char *path);

// ---- backups ----
int okuc_bkp_list_all(okuc_handle *h, plist **list);
int okuc_bkp_list_tag(okuc_handle *h, plist **list, const char *tag);
int okuc_bkp_list_active(okuc_handle *h, plist **list, int value);
int okuc_bkp_list_one(okuc_handle *h, plist **list, std::uint32_t backup);
int okuc_bkp_list_some(okuc_handle *h, plist **list, int value);
// Status 2 (the job no longer runs) gives OKUC_BKP_NOTACTIVE.
int okuc_bkp_list_one_active(okuc_handle *h, plist **list, std::uint32_t backup);

// ---- drive packs and pools ----
int okuc_dk_list_all(okuc_handle *h, plist **list);
int okuc_dk_list_one(okuc_handle *h, plist **list, std::uint32_t drivepack);
int okuc_dk_create(okuc_handle *h, plist *list);
int okuc_dk_modify(okuc_handle *h, plist *list);
int okuc_dk_remove(okuc_handle *h, std::uint32_t drivepack);
int okuc_pl_list_all(okuc_handle *h, plist **list);
int okuc_pl_list_one(okuc_handle *h, plist **list, std::uint32_t pool);
int okuc_pl_create(okuc_handle *h, plist *list);
int okuc_pl_remove(okuc_handle *h, std::uint32_t pool);

// ---- drives and duplication ----
// On "OKUDUP".
int okuc_dup_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port);
int okuc_drv_list_all(okuc_handle *h, plist **list);
int okuc_drvtype_list_all(okuc_handle *h, plist **list);
int okuc_drv_list_one(okuc_handle *h, plist **list, std::uint32_t drive);
int okuc_drv_create(okuc_handle *h, plist *list);
int okuc_drv_remove(okuc_handle *h, std::uint32_t drive);
int okuc_drv_modify(okuc_handle *h, plist *list);
// *value receives the id of the tape in the drive (the answer's fourth value).
int okuc_drv_read(okuc_handle *h, std::uint32_t drive, int flag, std::uint32_t *value);
int okuc_drv_write(okuc_handle *h, std::uint32_t drive, std::uint32_t tape);
// *status is 0, or on failure the answer's status (3: no cartridge in the drive).
int okuc_drv_hascart(okuc_handle *h, std::uint32_t drive, int *status);
int okuc_drv_unload(okuc_handle *h, std::uint32_t drive, int *status);

// ---- libraries ----
int okuc_lib_list_all(okuc_handle *h, plist **list);
int okuc_lib_list_one(okuc_handle *h, plist **list, std::uint32_t library);
int okuc_libtype_list(okuc_handle *h, plist **list);
int okuc_lib_create(okuc_handle *h, plist *list);
int okuc_lib_modify(okuc_handle *h, plist *list);
int okuc_lib_remove(okuc_handle *h, std::uint32_t library);
int okuc_lib_start(okuc_handle *h, std::uint32_t library);
// Status 9 (the library refuses to stop) gives OKUC_LIB_STOPREFUSED.
int okuc_lib_stop(okuc_handle *h, std::uint32_t library);
int okuc_lib_list_drive(okuc_handle *h, plist **list, std::uint32_t library);
int okuc_lib_list_slot(okuc_handle *h, plist **list, std::uint32_t library);
int okuc_lib_set_tape(okuc_handle *h, plist *list);
int okuc_lib_unset_tape(okuc_handle *h, plist *list);
int okuc_lib_mount_drive(okuc_handle *h, std::uint32_t drive, int bay, std::uint32_t library);
int okuc_lib_unmount_drive(okuc_handle *h, std::uint32_t drive, std::uint32_t library);
int okuc_lib_comp_drive(okuc_handle *h, plist **list, std::uint32_t library);
int okuc_lib_reserve_drive(okuc_handle *h, int a, int b);
int okuc_lib_release_drive(okuc_handle *h, int a, int b);
int okuc_lib_put_tape(okuc_handle *h, std::uint32_t library, int drive, int slot);
int okuc_lib_get_tape(okuc_handle *h, std::uint32_t library, int drive, int slot);
int okuc_lib_import_tape(okuc_handle *h, std::uint32_t library, int ioport, int slot);
int okuc_lib_export_tape(okuc_handle *h, std::uint32_t library, int ioport, int slot);

// ---- look-up composites ----
// *id receives a new pool text (released with xmfree) holding the PLID (DKID) of the
// first pool (drive pack) named exactly name; null on failure.
int okuc_pl_pool_name_to_pool_id(okuc_handle *h, const char *name, char **id);
int okuc_dk_dk_name_to_dk_id(okuc_handle *h, const char *name, char **id);
// The BKSID of this host's stored object tag in tree ("default" for null), through
// "OKUNAV"; 0 on failure. Leaves the handle on "OKUTRANS".
std::uint32_t okuc_get_bksid_with_tag(okuc_handle *h, const char *tree, const char *tag);
// *element receives an element of the caller's (released with freeelem): the entry
// of the object's directory whose NOM is the object's last component.
int okuc_nav_list_dir_obj(okuc_handle *h, plist_elem **element, const char *tree, const char *path);
// This host's full name of a stored object: host, tree ("default" for null), "/",
// path without one leading "/"; false when it does not fit in size bytes.
bool okuc_obj_fullname(const char *tree, const char *path, char *buffer, int size);
