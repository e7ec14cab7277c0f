// No-backup markers and exclusion lists of okuadmin: the directories marked with a
// ".OKU_NOBACKUP" (or ".ZYQ_NOBACKUP") file, found by searching the whole tree and
// kept in "okuadmin_nobackup.lst", and the file-system client's absolute
// exclusions in "okufs_exclude.lst".
#pragma once

struct pacx;
struct plist;
struct err_obj;

// Room of a searched path, end of text included.
constexpr int NOBACKUP_PATH_SIZE = 1024;

// The directory the tree search starts from, fixed when the program is built ("/"
// in the product). The paths reported are the ones below it, as if it were "/".
extern const char *const okuadmin_search_root;

// OKUADMIN_GET_NOBACKUP_INFO, OKUADMIN_CREATE_OKU_NOBACKUP, OKUADMIN_DEL_OKU_NOBACKUP,
// OKUADMIN_GET_ABSEXCL_INFO, OKUADMIN_CREATE_ABSOLUTE_EXCLUSION and
// OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION (handler contract of the frame).
int get_nobackup_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int create_oku_nobackup(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int del_oku_nobackup(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int get_absexcl_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int create_abs_excl(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int remove_abs_excl(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Searches the directory dir (NOBACKUP_PATH_SIZE bytes, changed) and everything below
// it for markers: one element NAME per marker at the head of result, intermediate
// messages 27 per marker and 29 at most every 3 seconds. -1, or 0 when an element or
// a message cannot be made.
int get_nobackup_list(pacx *acx, char *dir, plist *result, err_obj *err);
// Adds the directory to the held no-backup list when absent and writes the file.
int nobackup_list_add(const char *dir);
// Removes the directory's first entry from the held no-backup list and writes the
// file; -1 also when it was not listed.
int nobackup_list_del(const char *dir);
// The markers as the command "find" lists them from "/": one element per marker, its
// NAME the directory with its trailing "/". -1, or 0 when the command cannot be
// started or read to its end.
int get_nobackup_list_with_find(void *value, plist *result);
