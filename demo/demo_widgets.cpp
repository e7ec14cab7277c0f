#include <cstring>

#include "demo/demo.h"
#include "guikit/glabel.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"

// Labels are made by code here (their resource blocks come with the zones): two
// labels in pixels when the screen has been created, one line centred and two lines
// to the left, shown at once and kept as children of the screen.
namespace {
struct DemoLabel {
  const char *name;
  int x, y, width, height;
  uint16_t alignment;
  const char *text;
};
constexpr DemoLabel demo_labels[] = {
    {"demo_label1", 20, 30, 320, 24, LABEL_CENTER, "One line, centred"},
    {"demo_label2", 20, 60, 320, 36, LABEL_LEFT, "A label of two lines,\nleft-aligned"},
};
}  // namespace

int widgets_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg != GM_CREATE || dest != obj || name_to_object(demo_labels[0].name, 0)) return 0;
  for (const DemoLabel &d : demo_labels) {
    gui_object *label = declare_label(d.name, obj, d.x, d.y, d.width, d.height, -1);
    if (!label) continue;
    as_label(label)->alignment = d.alignment;
    i_change_labelcont(label, d.text);
    add_child_to_screen(obj, label, -1);
    i_show(label);
  }
  return 0;
}
