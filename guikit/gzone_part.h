// The button part of a compound zone (spin and drop-down zones): the object named
// "%s_button" after its zone, its window at the zone's right end, and the zone's
// PARAM split into list name, shown and stored properties.
#pragma once
#include <cstdint>
#include <string>

#include "guikit/glib.h"

// A zone of the sub-kind with a copy of PARAM (none when empty, unless keep_empty),
// set up by setup and, with a parent, created; null on failure ("Bad end" logged
// under the module).
gui_object *declare_compound_zone(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                                  const char *param, bool keep_empty, int32_t subkind, int (*setup)(gui_object *),
                                  int module);
// The zone of that name when it is of the sub-kind; null for anything else.
gui_object *named_compound_zone(const char *name, int32_t subkind);
// The part record of that kind and size for the zone, stored in it; null when it
// cannot be allocated.
gui_object *alloc_zone_part(gui_object *zone, uint32_t type, unsigned size);
// The part's window: the zone's part width by its height at its right end, in the
// zone's attribute, with the class procedure; the pointer of an editable zone,
// GM_CREATE, shown. -1, or 0 when the window cannot be made.
int create_zone_part(gui_object *zone, gui_proc proc);
// The zone the part belongs to (its window's parent); null before the window.
gui_object *part_zone(gui_object *part);

// PARAM's words up to the first two colons; has_shown / has_stored tell whether
// the second and third are present.
struct zone_param {
  std::string list, shown, stored;
  bool has_shown = false, has_stored = false;
};
zone_param split_zone_param(const char *param);
// A copy that the record owns, or null.
char *dup_or_null(const std::string &text, bool present);
// The part's one-pixel border in context kind 0 of the zone's attribute; false
// (an assertion failure logged) without that context.
bool draw_part_border(gui_object *part, int attr);
// The messages both parts answer alike: the focus (nothing to do) and help on the
// part in the zone's attribute. True when the message is one of them, with the
// procedure's answer in *r.
bool part_common_msg(gui_object *part, int msg, int *r);
