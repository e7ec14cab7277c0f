// Plug-in list of the host daemon: every "plugin.cfg" found in a subdirectory of the
// daemon directory's "plugin" directory, gathered once per process into one XML
// document; the services file's fallback (search_plugin) and OKU_PLUGINLIST read it.
#pragma once

struct okuml_doc;
struct pacx;

// The plug-in list: top-level "okuml:plugin" elements with the attributes SERVER,
// BIN, NAME, VERSION, LNAME, TYPE in that order, one per accepted description, in
// reading order. Null until first loaded; never refreshed afterwards.
extern okuml_doc *pluginlist;

// Replaces pluginlist by a new document built from the plug-in directory. -1 done
// (also for a missing plug-in directory: the list is then empty), 0 when no document
// can be made or the directory path is too long (an empty list stays).
int loadpluginlist();

// Reads "plugin.cfg" of one plug-in under the plug-in directory and appends its
// element to pluginlist. -1 appended; 0 for an entry that is not a directory, a
// description that cannot be read or lacks SERVER, BIN, NAME or TYPE, or an element
// that cannot be added (nothing is left of it). Failures are logged.
int get_plugin_info(const char *plugindir, const char *name);

// Handler of OKU_PLUGINLIST (the request values are not looked at): answers one
// DTS_XML vector holding the list, loading it first when needed, or one DTS_INT4 1
// when the list cannot be made. Non-zero when the list was sent; 0 when the send
// failed or the error answer was sent.
int oku_pluginlist(pacx *acx, int argc, void **values, int *types, int last, const char *name,
                   int version);

// The list, loading it first when needed; null when it cannot be had.
okuml_doc *oku_getpluginlist();

// Finds the first plug-in whose SERVER equals the service and writes the full path of
// its program (BIN, completed by build_full_path) into result. -1 found and fitting;
// 0 for a null service or buffer, no list, no match, no BIN, or a path too long.
int search_plugin(const char *service, char *result, int size);

// Writes path into result when it is absolute, else "<product dir>/bin/<path>".
// -1 done; 0 when the result would not fit in size bytes (nl_line holds the point).
int build_full_path(char *result, const char *path, int size);
