#include "guikit/gnameops.h"

#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gzone.h"

// A windowed object whose X window exists.
static bool is_created_object(const gui_object *obj) { return is_windowed(obj) && obj->display; }

int hide(const char *name) {
  gui_object *obj = name_to_object(name, 1);
  if (!obj) return 0;
  if (is_created_object(obj) && (obj->flags & OBJ_SHOWN)) i_hide(obj);
  return -1;
}

const char *get_zonecont(const char *name) {
  gui_object *obj = name_to_object(name, 1);
  if (!obj) return nullptr;
  if (obj->type == GUI_LABEL) return i_get_labelcont(obj);
  if (obj->type == GUI_ZONE) return i_get_zonecont(obj);
  return nullptr;
}
