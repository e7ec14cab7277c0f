// The savepack screens' two file-system browsers: the navigator "spknav", which
// shows the current savepack's trees as the selection of a multi-selection tree and
// puts the confirmed selection back into the savepack, and the file chooser
// "spkfile_win", which writes one chosen path into the zone that opened it.
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;

namespace spk {
// The zone that the chooser fills; it stays set after the chooser closes.
extern std::string recipient;
}  // namespace spk

int spknav_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);
int spkfile_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
// Opens the chooser for the named zone, starting at the zone's content; answers
// what open_screen answers.
int choose_1file(const char *zone);

// Where the chooser starts for a zone's content: the anchor's parent and its last
// part. An empty content, one that is no anchor, and one whose parent or last part
// would not fit the chooser's 2048 characters start at the network root ":" with
// no file (file empty).
struct spkfile_start {
  std::string dir;
  std::string file;
};
spkfile_start spkfile_start_of(const char *content);
// True at the level of a host's "file" plug-in before any volume or path: the path
// holds '!' followed by "file" and no ':' after that '!'.
bool spk_mount_point_level(const char *path);
// Replaces the trees of the savepack (every element without SKID) by copies of the
// result's elements that have FULLNAME, at the head and in the result's order, so
// that the references follow them. -1, or 0 when a copy cannot be made (the
// savepack then holds what was copied so far).
int spknav_take_result(plist *savepack, plist *result);
// Empties the result list and appends, in the savepack's order, a copy of every
// element that has FULLNAME and no SKID. -1, or 0 when a copy cannot be made.
int spknav_fill_result(plist *savepack, plist *result);
