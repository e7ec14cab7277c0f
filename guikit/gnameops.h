// Operations on objects by name, for the screen modules: each looks the name up,
// checks the object's kind and state, and calls the record operation of its kind.
// Unknown names are reported by the look-up and change nothing.
#pragma once

// Hides a created, shown object: 0 when the name is unknown, else non-zero.
int hide(const char *name);
// The text of a label or zone (it belongs to the object); null for other kinds,
// unknown names and empty texts.
const char *get_zonecont(const char *name);
