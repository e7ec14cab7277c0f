// A file-backed stand-in for the NetInfo directory service of hosts that have none:
// one local domain (".") kept in a database file named by the setting NETINFO_DB
// (default <product dir>/etc/netinfo.db), read at ni_open and written back whole
// (temporary file and rename) at ni_free when something changed.
#pragma once

typedef char *ni_name;
typedef const char *ni_name_const;
typedef unsigned int ni_index;

constexpr ni_index NI_INDEX_NULL = static_cast<ni_index>(-1);

enum ni_status {
  NI_OK = 0,
  NI_BADID,
  NI_STALE,
  NI_NOSPACE,
  NI_PERM,
  NI_NODIR,
  NI_NOTEMPTY,
  NI_SYSTEMERR,
  NI_INVALIDDOMAIN,
  NI_FAILED,
};

// A directory: its object number (stable for the life of the directory) and its
// instance number (grows at each change of the directory).
struct ni_id {
  unsigned long nii_object;
  unsigned long nii_instance;
};

struct ni_namelist {
  unsigned int ni_namelist_len;
  ni_name *ni_namelist_val;
};

struct ni_property {
  ni_name nip_name;
  ni_namelist nip_val;
};

struct ni_proplist {
  unsigned int ni_proplist_len;
  ni_property *ni_proplist_val;
};

struct ni_idlist {
  unsigned int ni_idlist_len;
  unsigned long *ni_idlist_val;
};

// Opens the domain "." (no parent domain): NI_INVALIDDOMAIN for any other name,
// NI_SYSTEMERR when the database file exists but cannot be read. A missing file
// gives a database holding only an empty root.
ni_status ni_open(void *parent, ni_name_const name, void **domain);
// Kept for the callers; they change nothing in the stand-in.
ni_status ni_setabort(void *domain, int abort);
ni_status ni_setreadtimeout(void *domain, unsigned int seconds);
ni_status ni_setwritetimeout(void *domain, unsigned int seconds);
ni_status ni_needwrite(void *domain, int needwrite);
// The root directory (object 0); ni_pathsearch knows only the path "/".
ni_status ni_root(void *domain, ni_id *id);
ni_status ni_pathsearch(void *domain, ni_id *id, ni_name_const path);
// Completes the identity of an object number with its instance number.
ni_status ni_self(void *domain, ni_id *id);
// The properties (names and values in their order) and the children's object
// numbers (in their order) of a directory; the lists are the caller's to free.
ni_status ni_read(void *domain, ni_id *id, ni_proplist *props);
ni_status ni_children(void *domain, ni_id *id, ni_idlist *children);
// Replaces a directory's properties; the identity gets the new instance number.
ni_status ni_write(void *domain, ni_id *id, ni_proplist props);
// A new child with the properties, appended last when where is NI_INDEX_NULL (else
// placed at that index); the parent's and the child's identities are filled.
ni_status ni_create(void *domain, ni_id *parent, ni_proplist props, ni_id *child, ni_index where);
// Removes a childless directory from its parent (NI_NOTEMPTY while it has children,
// NI_PERM for the root).
ni_status ni_destroy(void *domain, ni_id *parent, ni_id self);
// Closes the domain, writing the database file when it changed.
void ni_free(void *domain);
// A text per status.
const char *ni_error(ni_status status);

// Lists and names, in blocks of the C allocator (ni_*_free release them).
ni_name ni_name_dup(ni_name_const name);
void ni_namelist_insert(ni_namelist *list, ni_name_const name, ni_index where);
void ni_proplist_insert(ni_proplist *list, ni_property prop, ni_index where);
void ni_namelist_free(ni_namelist *list);
void ni_prop_free(ni_property *prop);
void ni_proplist_free(ni_proplist *list);
void ni_idlist_free(ni_idlist *list);

// Fault switch for tests: the nth change (ni_write, ni_create or ni_destroy) from
// the next ni_open on fails with NI_FAILED; 0 turns it off. The setting
// NETINFO_FAIL_CHANGE, when present, sets it at each ni_open.
void ni_standin_fail_change(int nth);
