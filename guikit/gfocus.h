// The keyboard focus and modal mode: who has the focus, who may take it, and the
// objects whose windows keep taking input during a modal phase.
#pragma once
#include "guikit/glib.h"

// Called when an object becomes hidden or insensitive, so that the focus can leave
// it. For now there is no focus to move.
int check_for_focus(gui_object *obj);
