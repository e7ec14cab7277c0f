// Placing restored entries on disk: the path of an entry below the restore root (or
// the trusted prefix) is walked with openat without following links, so that a link
// made by an earlier entry of the stream cannot redirect a later one; what lies above
// the root or prefix is trusted as it is.
#pragma once
#include <string>

struct okuar_restore;

// The directory that is to hold an entry, and the entry's name in it.
struct okuar_place {
  int dirfd = -1;    // owned by the reader's cache: not to be closed
  std::string name;  // last component
  std::string path;  // the path as logs show it (root, "/", s_locat)
};

// Finds the place of s_locat, making missing directories on the way with mkmode
// (exactly, not filtered by the umask). False when the path is refused (a ".."
// component, no last component) or a directory on the way is a link or cannot be
// made; *why then holds the reason and place->path the path.
bool okuar_find_place(okuar_restore *r, const char *locat, int mkmode, okuar_place *place, std::string *why);
// Makes the directory at the place with mode (left as it is when it already exists
// as a directory); its descriptor (opened without following a link), or -1.
int okuar_make_dir(const okuar_place &place, int mode);
// Empties one of the reader's directory slots (the cached directory, the output
// file's); the descriptor is closed once no slot holds it.
void okuar_release_dir(okuar_restore *r, int *slot);
// Drops the reader's cached descriptors.
void okuar_forget_places(okuar_restore *r);
