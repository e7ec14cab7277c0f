#include <cstring>
#include <string>

#include "guikit/demo/demo.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gzone.h"

// The form: its zones get the focus once it is shown; the count refuses 0; once
// every zone is accepted the values are read back by name and traced as
// "zones <name>=<value> ..." ("-" for an empty zone).
static const char *const form_zones[] = {"form_first", "form_count", "form_alfa", "form_secret", "form_num"};

int demo_form_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_AFTER_INIT:
      getzones(obj->name);
      return 0;
    case GM_ZONE_VERIFY: {
      const char *count = src ? i_get_zonecont(src) : nullptr;
      if (src && !std::strcmp(src->name, "form_count") && count && !std::strcmp(count, "0")) {
        zone_is_notok(src->name);
        demo_trace("refused %s", src->name);
      }
      return -1;
    }
    case GM_GETZONES_DONE: {
      std::string line = "zones";
      for (const char *name : form_zones) {
        const char *value = get_zonecont(name);
        line += std::string(" ") + name + "=" + (value ? value : "-");
      }
      demo_trace("%s", line.c_str());
      return -1;
    }
    default:
      return 0;
  }
}
