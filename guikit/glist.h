// GUI lists: property lists made reachable by name through the object table, so
// that resource files, widgets and screens share them; loading and saving in the
// common list file format and one element per line, and the file-list order.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"

struct plist;
struct plist_elem;

// An object of kind GUI_LIST: the four header words, then the list it owns. The
// object's name and the list's name are kept equal.
struct gui_list {
  char *name;
  int32_t family;
  uint32_t type;
  gui_object *next;
  plist *list;
};

// The held list; null when no object has the name (reported under "UNKNOWN_LIST"
// when warn is set and warnings are on) or the object is of another kind (silently).
plist *get_list_struct(const char *name, int warn);
// Registers a GUI_LIST under the list's own name, holding (and owning) the list;
// -1, or 0 for a null list or a failed allocation (the list stays the caller's).
int add_list(plist *list);
// A new empty list registered under a copy of the name; null on failure.
plist *create_list(const char *name);
// Makes the named object hold the list (renamed after the object); the previous
// list is freed when free_flag is set. An unknown name does nothing.
void gui_list_reset(const char *name, plist *list, int free_flag);
// Replaces the named list's elements by the source's (in their order) and frees the
// source; the target keeps its name and list-level properties. -1; an unknown name
// frees the source and gives 0.
int set_listcont(const char *name, plist *list);
// Removes every element of the named list; the list-level properties stay.
void gui_razlist(const char *name);
// The first element whose property has exactly this value, or null.
plist_elem *first_elem(const char *name, const char *prop, const char *value);
int list_numelems(const char *name);
// Empties the named list and reads the file (common list format) into it; -1, or 0
// when the file cannot be opened or is faulty.
int load_list(const char *name, const char *path);
// Writes the named list in the common list format; -1, or 0 (reported under
// "CANT_OVER_FILE" when the file cannot be created).
int save_list(const char *name, const char *path);
// One element per line, property `prop` holding the line, inserted behind the list's
// first element in file order. A file that cannot be opened leaves the list as it
// was and gives -1; loadlfptxt gives -1 at the end of the file, 0 on a failure.
int loadltxt(plist *list, const char *prop, const char *path);
int loadlfptxt(plist *list, const char *prop, FILE *fp);
// The values of `prop`, one a line (an empty line for a property without value,
// nothing for an element without it); saveltxt gives 0 when the file cannot be
// created, savelfptxt always -1.
int saveltxt(plist *list, const char *prop, const char *path);
int savelfptxt(plist *list, const char *prop, FILE *fp);
// xlpsnsort comparison of file-list entries on the property named by psortname:
// "/" and ".." first, directories before files, then the keys without case.
int case_cmp_file(const void *a, const void *b);
// The list in the log at level 20; -1.
int gui_display_list(const char *label, plist *list);
int gui_display_local_props(plist *list);
int gui_display_pelem(plist_elem *elem);
