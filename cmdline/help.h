// Help and usage: the help text and index files, the renderer of their markup at 79
// columns, and the usage printers of the objects.
#pragma once
#include <cstdio>

#include "cmdline/cmdobj.h"

// Renders one line; the number of line breaks written, or -1 on a markup error.
int curprint(const char *line, int maxindex, int unused);
// Renders the lines of an open help stream until the end offset (-1: end of file).
int set_stream(FILE *stream, long start, long end, int flags);
// Resets the renderer state kept between lines.
void curprint_reset();
int load_index(mlcobj *o, const char *key);
int usage_global(mlcobj *o, const char *key);
[[noreturn]] void okuc_usage(mlcobj *o);

int mlc_tpusage(mlcobj *o);
int mlc_plusage(mlcobj *o);
int mlc_skusage(mlcobj *o);
int mlc_dupusage(mlcobj *o);
int mlc_drvusage(mlcobj *o);
int mlc_drvpkusage(mlcobj *o);
int mlc_libusage(mlcobj *o);
int mlc_bkpusage(mlcobj *o);
int mlc_rstusage(mlcobj *o);
int mlc_fileusage(mlcobj *o);
int mlc_jrnlusage(mlcobj *o);
int mlc_clientusage(mlcobj *o);
int mlc_usrusage(mlcobj *o);
int mlc_bkpobjusage(mlcobj *o);
int mlc_rstobjusage(mlcobj *o);
int mlc_dbusage(mlcobj *o);
