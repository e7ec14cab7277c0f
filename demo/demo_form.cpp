#include <cstring>
#include <string>

#include "demo/demo.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gzone.h"

// The form: its zones get the focus once it is shown; the count refuses 0; once
// every zone is accepted the values are read back by name and traced as
// "zones <name>=<value> ..." ("-" for an empty zone).
static const char *const form_zones[] = {"form_first", "form_count", "form_alfa", "form_secret", "form_num"};

void demo_trace_zones(const char *word, const char *const *names, size_t count) {
  std::string line = word;
  for (size_t i = 0; i < count; ++i) {
    const char *value = get_zonecont(names[i]);
    line += std::string(" ") + names[i] + "=" + (value ? value : "-");
  }
  demo_trace("%s", line.c_str());
}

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
    case GM_GETZONES_DONE:
      demo_trace_zones("zones", form_zones, sizeof form_zones / sizeof *form_zones);
      return -1;
    default:
      return 0;
  }
}
