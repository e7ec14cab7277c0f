// Operations on objects by name, for the screen modules: each looks the name up,
// checks the object's kind and state, and calls the record operation of its kind.
// Unknown names are reported by the look-up (except by is_created) and change
// nothing. A created object is a windowed one whose X window exists.
#pragma once

struct gui_object;

// 0 when unknown (silently); -1 for a windowless object; for a windowed one -1
// when its window exists, else 0.
int is_created(const char *name);
// The object's shown flag: 4 when shown, 0 when not or unknown.
int is_shown(const char *name);
// Shows a created object that is not shown: 0 when the name is unknown, else non-zero.
int show(const char *name);
// Hides a created, shown object: 0 when the name is unknown, else non-zero.
int hide(const char *name);
// Greys a menu item or a created windowed object (a zone stops being editable):
// 0 when the name is unknown, else non-zero. Other objects are left alone.
int insensitive(const char *name);
// The reverse of insensitive.
int sensitive(const char *name);
// A created button's label becomes the text; a created zone or label reports
// that it has none to change; other kinds are left alone.
void set_label(const char *name, const char *text);
// A created button's label; null for other kinds (reported for a created zone or
// label).
const char *get_label(const char *name);
// A created button: 2 turns it off, any other state on. 0 when the name is
// unknown, else non-zero.
int set_state(const char *name, int state);
// A created button: 1 on, 2 off; -1 for an unknown name, another kind or a button
// without window.
int get_state(const char *name);
// A label's or zone's text becomes the value, with or without window: -2 for an
// unknown name, -1 for a label or another kind (left alone), else the zone's result.
int set_zonecont(const char *name, const char *text);
// The text of a label or zone (it belongs to the object); null for other kinds,
// unknown names and empty texts.
const char *get_zonecont(const char *name);
// The object's name, without look-up.
const char *getname(const gui_object *obj);
