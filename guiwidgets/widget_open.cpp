/*
 * Takes a widget's opener from names to a window: an options list is found or made, its properties
 * are read with fallbacks, a screen is resolved, two dots become a pixel box and a window is
 * created there. The steps are separate functions that signal failure by null or false, so an
 * opener can run them in that order and stop at the first failure.
 */
#include "guiwidgets/widget_open.h"

#include <cstdlib>

#include "guikit/g_geom.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1000;

const char *widget_option(plist *options, const char *name) {
  char **v = options ? xlgetprop(options, name) : nullptr;
  // Null means the property is absent, "" that it is present without a value. widget_option_number
  // therefore gives 0, not the fallback, for a property without a value.
  return v ? (*v ? *v : "") : nullptr;
}

int widget_option_number(plist *options, const char *name, int fallback) {
  const char *v = widget_option(options, name);
  return v ? std::atoi(v) : fallback;
}

const char *shown_property(plist *options) {
  const char *p = widget_option(options, "MAINPROP");
  return p && *p ? p : "NAME";
}

plist *widget_options(const char *list_name) {
  if (list_name && *list_name)
    if (plist *list = get_list_struct(list_name, 0)) return list;
  return create_list(list_name ? list_name : "");
}

gui_object *widget_screen(const char *screen_name, plist *options, const char *unknown_format) {
  if (screen_name && *screen_name) {
    gui_object *screen = name_to_object(screen_name, 0);
    if (!screen) xspacef("NO_SCREEN", unknown_format, screen_name);
    return screen;
  }
  // Reached only when no screen name was given; a given but unknown name has already returned null
  // above and does not fall back to SCREEN.
  char **named = options ? xlgetprop(options, "SCREEN") : nullptr;
  return named && *named ? name_to_object(*named, 0) : nullptr;
}

bool widget_box(gui_object *screen, const char *dot1, const char *dot2, int *x, int *y, int *width, int *height) {
  if (!screen || !is_windowed(screen) || !screen->display) return false;
  return i_get_box(screen, nullptr, dot1, dot2, x, y, width, height) != 0;
}

gui_object *make_widget_window(uint32_t type, const char *name, unsigned size, gui_object *parent, int x, int y,
                               int width, int height, int attr, long event_mask, gui_proc class_proc,
                               const char *sibling) {
  GUI_ASSERT(name && parent && is_windowed(parent) && parent->display, nullptr);
  gui_object *obj = alloc_xobject(type, name, size);
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate the widget.");
    return nullptr;
  }
  // X refuses a window of zero width or height, so each is raised to at least 1: a box of 0 by 20
  // becomes 1 by 20.
  if (!create_window(obj, parent, x, y, width < 1 ? 1 : width, height < 1 ? 1 : height, attr, event_mask,
                     nullptr))
    return nullptr;
  obj->class_proc = class_proc;
  set_defuserproc(obj);
  io_object(obj);
  if (parent->type == GUI_SCREEN) {
    gui_object *at = sibling ? name_to_object(sibling, 0) : nullptr;
    add_child_to_screen(parent, obj, at ? get_child_order_in_screen(parent, at) : -1);
  }
  return obj;
}

int widget_answer(int module, int answer, gui_object *obj, int msg, unsigned short wparam, intptr_t lparam) {
  OKU_LOG(80, module, 0, answer ? "%s. Return(OUI)" : "%s. Return(NON)",
          message_str(msg, nullptr, obj, wparam, lparam).c_str());
  return answer;
}
