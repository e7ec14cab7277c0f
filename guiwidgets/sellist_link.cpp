// The selection list's link to the zones and labels of its family: the current
// element's properties shown in them (list to zones), a form of such zones written
// back into the list (zones to list), and the test the focus rules make for the
// parts of a drop-down zone's pop-up.
#include <string>

#include "guikit/glabel.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "runtime/plist.h"

// Calls fn on every zone (or label) of the list's family that names a field, in the
// order of its screen's children.
template <class Fn>
static void each_linked(gui_sellist *w, Fn fn) {
  gui_object *screen = parent_screen(&w->header);
  const int32_t family = w->header.family;
  for (gui_object *o = screen ? screen_first_child(screen) : nullptr; o; o = o->next_sibling) {
    if (o->family != family) continue;
    if (o->type == GUI_ZONE) {
      if (const char *f = reinterpret_cast<gui_zone *>(o)->field) fn(o, f, true);
    } else if (o->type == GUI_LABEL) {
      if (const char *f = reinterpret_cast<gui_label *>(o)->field) fn(o, f, false);
    }
  }
}

void i_sellist_update_zones(gui_sellist *w) {
  if (!w) return;
  plist_elem *cur = w->cur_elem == w->placeholder ? nullptr : w->cur_elem;
  each_linked(w, [cur](gui_object *o, const char *field, bool zone) {
    const char *text = cur ? line_text(cur, field) : "";
    if (zone)
      i_change_zonecont(o, text);
    else
      i_change_labelcont(o, text);
  });
}

void sellist_update_zones(const char *name) {
  if (gui_sellistmain *f = sel_find_frame(name)) i_sellist_update_zones(f->list_window);
}

int i_sellist_update_list(gui_sellist *w) {
  if (!w || !w->list) return 0;
  plist_elem *elem = nullptr;
  bool done = false;
  each_linked(w, [&](gui_object *o, const char *field, bool zone) {
    if (done || !zone || std::string(field) != w->main_prop) return;
    const char *text = i_get_zonecont(o);
    if (!text || !*text) {
      elem = nullptr;
      done = true;
      return;
    }
    elem = xlefind(w->list, text, w->main_prop);
    if (!elem && (elem = xaddelem(w->list))) {
      xmodaddprop(elem, w->main_prop, text);
      done = true;
    }
  });
  const bool changed = elem != w->cur_elem;
  if (changed) {
    w->cur_elem = elem;
    w->prev_elem = nullptr;
  }
  if (elem)
    each_linked(w, [elem](gui_object *o, const char *field, bool zone) {
      if (!zone) return;
      const char *text = i_get_zonecont(o);
      xmodaddprop(elem, field, text ? text : "");
    });
  if (!changed) return 0;
  return sellist_update(sel_frame(w)->header.name, nullptr);
}

int sellist_update_list(const char *name) {
  gui_sellistmain *f = sel_find_frame(name);
  return f ? i_sellist_update_list(f->list_window) : 0;
}

static bool is_dropdown_zone(const gui_object *o) {
  return o && o->type == GUI_ZONE && reinterpret_cast<const gui_zone *>(o)->subkind == ZONE_XZINLIST;
}

int is_xzinlist_obj(gui_object *obj) {
  if (!obj) return 0;
  if (obj->type == GUI_SELLIST && is_dropdown_zone(reinterpret_cast<gui_sellist *>(obj)->notified)) return -1;
  // The zone's button part: a button of its own kind in the toolkit.
  if ((obj->type == GUI_BUTTON || obj->type == GUI_XZINLIST) && is_dropdown_zone(obj->parent)) return -1;
  return 0;
}
