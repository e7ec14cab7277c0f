// Settings of the host as the administration service sees them: the XML
// descriptions that say which settings exist and where they live, the keyword
// settings files that hold their values, and the safe rewrite of such files.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct plist;
struct okuml_sax;

// Room of a value read from a settings file, zero byte included.
constexpr int ADMIN_VALUE_SIZE = 1024;
// Room of a settings path.
constexpr int ADMIN_PATH_SIZE = 1024;

// Reads the description file at path into list: list properties MASTER and CHECK,
// one element per "okuml:vars" tag (the last tag first). -1 when the whole file was
// read; 0 for a null argument, a file that cannot be opened, a syntax error or an
// unknown attribute of "okuml:vars".
int admin_get_config(const char *path, plist *list);
// The opening-tag handler of admin_get_config, data being the list. Frees the
// attribute pairs in every case; stops the parser with code 4 on failure.
int fill_plist(okuml_sax *sax, const char *tag, char **attrs, void *data);

// Copies into value (ADMIN_VALUE_SIZE bytes) the value of the first pair with that
// key. -1, or 0 for a null argument, a file that cannot be opened, a missing key, or
// a keyword not followed by quoted text before the key was found.
int admin_get_propval(const char *path, const char *key, char *value);
// Sets the last occurrence of the key (or appends the key as the last pair) and
// rewrites the file, comments and empty lines kept. -1, or 0 (the file unchanged):
// a null argument, a missing or unreadable file, a key or value that the file could
// not carry (admin_key_writable, admin_value_writable), or a failed rewrite.
int admin_set_propval(const char *path, const char *key, const char *value);
// Removes the last occurrence of the key and rewrites the file. -1, or 0 as
// admin_set_propval, also when the key is not in the file.
int admin_remove_prop(const char *path, const char *key);
// Makes several changes to the settings file in one rewrite, in the order given: a
// non-empty value sets its key as admin_set_propval does, an empty value removes the
// key, and a key the file does not hold is then already removed. Every key and value
// is checked and the whole new text made before the file is replaced, so either all
// changes are made or none; with check_only nothing is written. No change at all,
// or removals only from a file that does not exist, are done. -1, or 0 with failed
// (when given) naming the key refused or, when the file itself cannot be read or
// written, the first key.
int admin_change_props(const char *path, const std::vector<std::pair<std::string, std::string>> &changes,
                       bool check_only, std::string *failed);
// Reverses the order of the list-level properties in place. -1, 0 for null.
int invert_lprops(plist *list);
// Makes sure the file exists, creating it empty (mode 0644, or the mode given) when
// missing. A symbolic link at the path counts as there and is never followed: the
// file it names is not created. -1, or 0 for a null path or a file that cannot be
// created.
int check_file(const char *path, int mode = 0644);
// Opens a file of the service's own (a list, a key file) with the open flags given,
// never through a symbolic link at its path and never blocking on a special file:
// anything but a regular file is refused. The descriptor, or -1 with errno set
// (ELOOP for a link, EISDIR for a directory, EINVAL for another kind of file).
int admin_open_file(const char *path, int flags, int mode = 0);

// -1 when the key can be written as one pair: a bare word without blank, tab, quote,
// "#", "=" or line end, and none of the settings the daemon takes only from a file
// written by the super-user on the host (NLP_ALLOW_INTERNAL_STACK, NLP_ALLOW_REXEC).
int admin_key_writable(const char *key);
// -1 when the value stays on its line (no line feed or carriage return).
int admin_value_writable(const char *value);

// The settings file named by conf_file (relative to the product directory), as a
// canonical path into out (ADMIN_PATH_SIZE bytes). Refused (0): an empty or absolute
// name, a ".." component, or a file that lies, once links are followed, neither
// below the product directory nor below its "okumend" directory. -1 otherwise.
int admin_conf_path(const char *conf_file, char *out);

// Replaces the file at path as a whole: the writer fills a temporary file of the
// same directory, which gets the old file's owner and mode (or mode for a new file,
// or always mode when force_mode), is synced and renamed over the file. The writer
// answers false on failure. A symbolic link or anything but a regular file at the
// path is refused (errno ELOOP, EISDIR or EINVAL), never replaced. -1, or 0 with the
// old file left whole, no temporary file behind and errno set by the first step that
// failed.
int admin_replace_file(const char *path, int mode, bool force_mode, const std::function<bool(FILE *)> &writer);
