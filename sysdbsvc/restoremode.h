// The restore mode of okupsys ("--restore" "--f3"|"--o3" <file>): an archive file
// extracted under the fixed restore root, which is made private to the caller first.
#pragma once

// The restore root as the build defines it ("/tmp/okumen/" in the product).
extern const char *const okupsys_restore_root;

// True when root (its trailing "/" ignored) can be used: made with mode 0700 when it
// is absent; otherwise a directory (not a link) owned by the caller and not writable
// by group or others. A refusal is logged with its reason.
bool okupsys_root_usable(const char *root);
// Extracts the archive file under the root. Exit status: 0 when every entry was
// extracted, 1 otherwise (the file cannot be opened, the root is refused, the
// extraction failed).
int okupsys_restore_file(const char *path, const char *root);
