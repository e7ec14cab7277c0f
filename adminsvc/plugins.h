// Plug-in settings of okuadmin: a plug-in's own settings description beside its
// "plugin.cfg" in the daemon's plug-in directory, the change of one of its values,
// and the check of its configuration by the plug-in's own server (PLUGIN_CHECK),
// whose answer is relayed to the client.
#pragma once

struct pacx;
struct plist;

// OKUADMIN_GET_PLUGIN_CONFIG, OKUADMIN_CHECK_PLUGIN_CONFIG and
// OKUADMIN_SET_PLUGIN_CONFIG (handler contract of the frame).
int get_plugin_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int check_plugin_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int set_plugin_config(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Fills the list with one element per plug-in of TYPE "1" or "2" of the local
// daemon's plug-in document (asked once per process): NOM, SERVER, BIN and ISDIR
// "p", the last plug-in of the document first. -1, or 0 when the document cannot be
// had or an element cannot be added.
int get_pluginlist(plist *list);
