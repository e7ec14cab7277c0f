// The settings screen "chbacksc": the operator chooses a preference set, a 3D look,
// the language, background repainting and box moves, and saving rebuilds the user's
// preference file from the product's files of those choices and the chosen values.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct plist_elem;

// Opens "chbacksc" without parent; -1, or 0 when it cannot be opened.
int ch_back();
// The registered function "ergo_back": ch_back; -1.
int ergo_back();
int chbacksc_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
// Rebuilds the user's preference file F (the one the preferences were read from):
// F is kept as "F.old", and the new F (mode 0644) is written beside it and renamed
// over it. It holds, from <product>/<application>/, "<program>.prf", "prf/small.prf",
// the chosen 3D look's file (else "prf/3d2.prf") and the chosen set's (else
// "prf/gui.prf"), missing ones skipped, then the screen colour and the chosen
// values. -1; 0 when F cannot be made (reported with the "CHPRF3" text under
// "PREF"; F stays as it was), a chosen file's name holds "..", or the screen colour
// cannot be written.
int chback_save_prf();
// The choices of the screen (null when none), as the lists' elements.
plist_elem *chback_chosen_set();
plist_elem *chback_chosen_3d();
plist_elem *chback_chosen_lang();
// Raised when the screen opens or a list moves; cleared by a save.
int chback_modified();
// Registers "chbacksc_proc" and "ergo_back"; -1.
int init_chprf();
