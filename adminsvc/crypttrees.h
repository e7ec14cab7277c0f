// Encrypted trees of okuadmin: the list of directories whose files are encrypted
// when backed up ("cryptree.oku" of the application's okufs directory) and the key
// files that hold their DES and Blowfish keys.
#pragma once

struct pacx;

// OKUADMIN_CRYPT_GET_CRYPTREE, OKUADMIN_CRYPT_ADD, OKUADMIN_CRYPT_REMOVE,
// OKUADMIN_CRYPT_VIEW_KEYS and OKUADMIN_CRYPT_MODIFY (handler contract of the frame).
int get_cryptree(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int add_cryptree(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int remove_cryptree(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int view_keys(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int modify_cryptree(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
