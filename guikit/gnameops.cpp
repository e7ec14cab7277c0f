/*
 * Lets callers act on interface objects knowing only their names. A name is first resolved to its
 * record, then the record's type and window are tested, and only then does the matching i_
 * function do the work. Nothing is cached between calls, so a name is resolved afresh by every
 * operation that takes one. Refusals mostly stay silent; only the label operations report a wrong
 * kind.
 */
#include "guikit/gnameops.h"

#include "guikit/gbutton.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/greport.h"
#include "guikit/gzone.h"

// DONE says that the name was found, not that anything changed: show on an object already shown
// skips i_show and still gives -1.
static constexpr int NOT_FOUND = 0, DONE = -1;

// A windowed object whose X window exists.
static bool is_created_object(const gui_object *obj) { return is_windowed(obj) && obj->display; }

static gui_object *lookup(const char *name) { return name_to_object(name, 1); }

// Zones and labels carry a text, not a label: the label operations report it.
static bool refuses_label(const gui_object *obj, const char *text) {
  // A zone or label without a window is not refused here; the callers' button test then drops it
  // silently.
  if ((obj->type != GUI_ZONE && obj->type != GUI_LABEL) || !is_created_object(obj)) return false;
  xspacef("CANT_CHANGE_LABEL", "%s", text);
  return true;
}

static bool is_created_button(const gui_object *obj) { return obj->type == GUI_BUTTON && obj->display; }

int is_created(const char *name) {
  const gui_object *obj = name_to_object(name, 0);
  if (!obj) return 0;
  return !is_windowed(obj) || obj->display ? -1 : 0;
}

int is_shown(const char *name) {
  const gui_object *obj = lookup(name);
  // A windowless record ends before the flags.
  return obj && is_windowed(obj) ? static_cast<int>(obj->flags & OBJ_SHOWN) : 0;
}

int show(const char *name) {
  gui_object *obj = lookup(name);
  if (!obj) return NOT_FOUND;
  if (is_created_object(obj) && !(obj->flags & OBJ_SHOWN)) i_show(obj);
  return DONE;
}

int hide(const char *name) {
  gui_object *obj = lookup(name);
  if (!obj) return NOT_FOUND;
  if (is_created_object(obj) && (obj->flags & OBJ_SHOWN)) i_hide(obj);
  return DONE;
}

// Menu items have no window, yet are greyed; other objects need theirs.
static int change_sensitivity(const char *name, int (*change)(gui_object *)) {
  gui_object *obj = lookup(name);
  if (!obj) return NOT_FOUND;
  // The result of change is dropped, so callers cannot learn from the return value whether the
  // object was greyed.
  if (obj->type == GUI_ITEM || is_created_object(obj)) change(obj);
  return DONE;
}

int insensitive(const char *name) { return change_sensitivity(name, i_insensitive); }

int sensitive(const char *name) { return change_sensitivity(name, i_sensitive); }

void set_label(const char *name, const char *text) {
  gui_object *obj = lookup(name);
  // The null test must come first, as refuses_label reads the record's type.
  if (!obj || refuses_label(obj, "Can't change zone label")) return;
  if (is_created_button(obj)) i_change_buttonlabel(obj, text);
}

const char *get_label(const char *name) {
  gui_object *obj = lookup(name);
  if (!obj || refuses_label(obj, "A zone doesn't have a label")) return nullptr;
  return is_created_button(obj) ? i_get_buttonlabel(obj) : nullptr;
}

int set_state(const char *name, int state) {
  gui_object *obj = lookup(name);
  if (!obj) return NOT_FOUND;
  if (is_created_button(obj)) i_change_buttonstate(obj, state);
  return DONE;
}

int get_state(const char *name) {
  gui_object *obj = lookup(name);
  // An unknown name stops at the null test and takes the same -1 branch as a wrong kind.
  return obj && is_created_button(obj) ? i_get_buttonstate(obj) : -1;
}

int set_zonecont(const char *name, const char *text) {
  gui_object *obj = lookup(name);
  if (!obj) return -2;
  if (obj->type == GUI_ZONE) return i_change_zonecont(obj, text);
  // The label's own result is ignored and control falls through to -1, so a changed label and an
  // untouched button answer alike.
  if (obj->type == GUI_LABEL) i_change_labelcont(obj, text);
  return -1;
}

const char *get_zonecont(const char *name) {
  gui_object *obj = lookup(name);
  if (!obj) return nullptr;
  if (obj->type == GUI_LABEL) return i_get_labelcont(obj);
  if (obj->type == GUI_ZONE) return i_get_zonecont(obj);
  return nullptr;
}

const char *getname(const gui_object *obj) {
  // The pointer returned is the record's own name, not a copy made here.
  GUI_ASSERT(obj, nullptr);
  return obj->name;
}
