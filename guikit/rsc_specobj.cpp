#include "guikit/rsc_specobj.h"

#include "guikit/greport.h"
#include "guikit/gscreen.h"

int validate_specobj_in_screen(const char *name) {
  xspacef("BAD_OBJ", "Unknown special object named: %s.", name ? name : "");
  return 0;
}

void add_specobj_to_screen(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s);
  s->special_objects = nullptr;
  s->special_count = 0;
}

int init_specobj() { return -1; }
