#include <string>

#include "demo/demo.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"

// The screen of menus greys one item of its File menu when it is created.
int menu_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg == GM_CREATE && dest == obj) inactivate_menu_item(name_to_object("demo_greyed", 0));
  return 0;
}

int demo_params(gui_object *obj, const char *item, int count, char **words) {
  std::string line;
  for (int i = 0; i < count; ++i) line += std::string(" ") + words[i];
  demo_trace("item %s %s:%s", obj ? obj->name : "-", item, line.c_str());
  return 0;
}
