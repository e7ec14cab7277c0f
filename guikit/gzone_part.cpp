/*
 * Makes the button of a compound zone and ties the two objects together. The zone points to its
 * button through its part field, while the button finds its zone through its window's parent, a
 * link that exists only once the window does. So alloc_zone_part has to run before
 * create_zone_part, which asserts that the part is there.
 */
#include "guikit/gzone_part.h"

#include <cstdlib>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gzone.h"
#include "runtime/log.h"

static constexpr int MODULE = 886;
static constexpr long PART_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask;

gui_object *declare_compound_zone(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                                  const char *param, bool keep_empty, int32_t subkind, int (*setup)(gui_object *),
                                  int module) {
  // Declared without a parent, so that the sub-kind, the PARAM copy and setup are in place before
  // create_zone runs below.
  gui_object *zone = declare_zone(name, nullptr, x, y, w, h, attr);
  gui_zone *z = as_zone(zone);
  if (!z) {
    GUI_BAD_END(module, "Can't declare the zone.");
    return nullptr;
  }
  z->subkind = subkind;
  std::free(z->param);
  // An empty PARAM becomes an empty string with keep_empty and null without it.
  z->param = param && (*param || keep_empty) ? strdup(param) : nullptr;
  if (!setup(zone) || (parent && !create_zone(zone, parent))) {
    GUI_BAD_END(module, "Can't make the zone's button.");
    return nullptr;
  }
  return zone;
}

gui_object *named_compound_zone(const char *name, int32_t subkind) {
  gui_zone *z = as_zone(name ? name_to_object(name, 1) : nullptr);
  return z && z->subkind == subkind ? &z->header : nullptr;
}

gui_object *alloc_zone_part(gui_object *zone, uint32_t type, unsigned size) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, nullptr);
  const std::string name = std::string(zone->name) + "_button";
  gui_object *part = alloc_xobject(type, name.c_str(), size);
  if (!part) return nullptr;
  z->part = part;
  return part;
}

int create_zone_part(gui_object *zone, gui_proc proc) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z && z->part, 0);
  gui_object *part = z->part;
  // Must precede the read of part_width. A zone 200 wide with a part width of 20 then puts the
  // window at x 180.
  reset_zone_geom(zone, 0);
  const int w = z->part_width;
  if (!create_window(part, zone, zone->width - w, 0, w, zone->height, z->attribute, PART_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create the zone's button window.");
    return 0;
  }
  // Set before GM_CREATE is sent; the window is shown only after that message.
  part->class_proc = proc;
  io_object(part);
  if (z->flags & ZONE_RENS) set_pointer(part, ZONE_PART_POINTER);
  send_msg(GM_CREATE, part, part, 0, 0);
  i_show(part);
  return -1;
}

gui_object *part_zone(gui_object *part) {
  return part && is_windowed(part) && part->parent && part->parent->type == GUI_ZONE ? part->parent : nullptr;
}

zone_param split_zone_param(const char *param) {
  zone_param p;
  if (!param) return p;
  const std::string text(param);
  const std::size_t c1 = text.find(':');
  p.list = text.substr(0, c1);
  if (c1 == std::string::npos) return p;
  const std::size_t c2 = text.find(':', c1 + 1);
  p.has_shown = true;
  // "a:b:c:d" gives list "a", shown "b" and stored "c:d"; "a:" gives a shown word that is present
  // but empty.
  p.shown = text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  if (c2 == std::string::npos) return p;
  p.has_stored = true;
  p.stored = text.substr(c2 + 1);
  return p;
}

char *dup_or_null(const std::string &text, bool present) { return present ? strdup(text.c_str()) : nullptr; }

bool draw_part_border(gui_object *part, int attr) {
  GC line = get_gc(part, attr, 0);
  GUI_ASSERT(line, false);
  // X draws one pixel beyond the given size, so a width of 20 passes 19 and covers columns 0 to
  // 19.
  XDrawRectangle(part->display, part->window, line, 0, 0, static_cast<unsigned>(part->width - 1),
                 static_cast<unsigned>(part->height - 1));
  return true;
}

bool part_common_msg(gui_object *part, int msg, int *r) {
  gui_zone *z = as_zone(part_zone(part));
  const int attr = z ? z->attribute : -1;
  switch (msg) {
    case GM_FOCUS_IN: case GM_FOCUS_OUT:
      *r = -1;
      return true;
    case GM_HELP:
      *r = show_help(part, attr, part->name, 0) ? -1 : 0;
      return true;
    case GM_IMAGE_NAME:
      show_help(part, attr, nullptr, -1);
      *r = -1;
      return true;
    default:
      // *r is left untouched here.
      return false;
  }
}
