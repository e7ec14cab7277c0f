// Key decoding: an X key event becomes a keysym and a character, stored in the
// toolkit's event record before any procedure sees the key.
#pragma once
#include <X11/Xlib.h>

// Both outputs are cleared; for a key press or release they get the keysym and the
// character followed by a 0 (an empty text for a key without character). key_text
// must hold two characters.
void decode_key_press(XEvent *event, KeySym *keysym, char *key_text);
// -1.
int init_key();
