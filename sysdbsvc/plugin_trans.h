// The plug-in transactions of okupsys: PLUGIN_NAVIGATE lists the one component
// ("netinfo"), PLUGIN_FILE_INFO describes a component and backs NetInfo up as an
// archive stream, PLUGIN_RESTORATION receives such a stream and reloads NetInfo.
#pragma once
#include <cstdio>

struct pacx;

// The handlers (acx_trans_fn): nonzero for success.
int treat_file_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int treat_navigate(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int treat_restoration(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// The cosmetic answer of a regular file of that size (last flag clear) on the
// connection, and its cosmetic block into the file; either may be null.
bool send_file_cosmetic(FILE *out, pacx *acx, long long size, const char *component);
// The directory answer of the component, with the last flag when last is true.
bool send_directory_file_info(pacx *acx, const char *component, bool last);
// The NetInfo backup road: cosmetic answer, dump, archive stream, then message 56
// with the given last flag (or the failure result, last flag clear).
bool send_netinfo(FILE *out, pacx *acx, bool last);
// The NetInfo restore road on the request vector (its last flag in last) and the
// vectors that follow it.
bool restore_netinfo(int argc, void **values, int *types, pacx *acx, int last = 0);

// <product dir>/tmpni, the directory archived below it and the dump file.
const char *okupsys_tmpni_dir();
const char *okupsys_dump_dir();
const char *okupsys_dump_file();
