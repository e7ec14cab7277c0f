#include "guiwidgets/gcal.h"

#include <cstdlib>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1003;

static gui_calendar *find_cal(const char *name) {
  gui_object *o = name_to_object(name, 0);
  return o && o->type == GUI_CALENDAR ? reinterpret_cast<gui_calendar *>(o) : nullptr;
}

static gui_calendar *create_cal(const char *name, gui_object *parent, plist *list, int x, int y, int width,
                                int height, const char *sibling) {
  const int attr = get_attr_num("CALENDAR", "MAIN");
  gui_object *o = make_widget_window(GUI_CALENDAR, name, sizeof(gui_calendar), parent, x, y, width, height, attr,
                                     WIDGET_EVENTS, cal_proc, sibling);
  if (!o) return nullptr;
  auto *c = reinterpret_cast<gui_calendar *>(o);
  c->attr = static_cast<int16_t>(attr);
  c->shadow = static_cast<int16_t>(attr >= 0 ? get_shad_num(attr, "IN") : 0);
  c->font = attr >= 0 ? get_attr_font(o, attr) : nullptr;
  c->list = list;
  c->key_prop = strdup(shown_property(list));
  c->columns = 7;
  c->rows = 6;
  c->click_state = 1;
  c->last_day = 99;
  c->month = 1;
  send_msg(GM_CREATE, o, o, 0, 0);
  return c;
}

int open_cal(const char *name, const char *screen_name, const char *list_name, const char *dot1, const char *dot2) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknowm");
  if (!screen) {
    GUI_BAD_END(MODULE, "No screen for the calendar.");
    return 0;
  }
  gui_calendar *c = find_cal(name);
  if (!c) {
    int x, y, width, height;
    if (!widget_box(screen, dot1, dot2, &x, &y, &width, &height) ||
        !(c = create_cal(name, screen, list, x, y, width, height, dot1))) {
      GUI_BAD_END(MODULE, "Can't create the calendar.");
      return 0;
    }
  }
  send_msg(GM_INIT, &c->header, &c->header, 0, 0);
  i_show(&c->header);
  paint_list_window(&c->header, c->attr, c->font, c->list, c->key_prop, 0);
  return -1;
}

int cal_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_EXPOSE) return 0;
  auto *c = reinterpret_cast<gui_calendar *>(obj);
  paint_list_window(obj, c->attr, c->font, c->list, c->key_prop, lparam);
  return -1;
}
