#include "guiwidgets/gmetrix.h"

#include "guikit/gattr.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1007;
static constexpr uint32_t NONE = static_cast<uint32_t>(-1);

int init_metrix() {
  static constexpr const char *names[] = {"metrix_set_damp", "metrix_set_freq", "metrix_set_timer", nullptr};
  register_pending_items(names);
  return -1;
}

static gui_metrix *create_metrix(const char *name, gui_object *screen, const char *list_name, int x, int y,
                                 int width, int height, const char *sibling) {
  const int attr = get_attr_num("METRIX", "MAIN");
  gui_object *o = make_widget_window(GUI_METRIX, name, sizeof(gui_metrix), screen, x, y, width, height, attr,
                                     WIDGET_EVENTS, metrix_proc, sibling);
  if (!o) return nullptr;
  auto *m = reinterpret_cast<gui_metrix *>(o);
  m->options = widget_options(list_name);
  m->main_attr = static_cast<int16_t>(attr);
  m->shadow = static_cast<int16_t>(attr >= 0 ? get_shad_num(attr, "OUT") : 0);
  m->label_font = attr >= 0 ? get_attr_font(o, attr) : nullptr;
  m->red_start = m->green_start = NONE;
  send_msg(GM_CREATE, o, o, 0, 0);
  return m;
}

int open_metrix(const char *name, const char *screen_name, const char *list_name, const char *dot1,
                const char *dot2) {
  GUI_ASSERT(name, 0);
  gui_object *screen = screen_name ? name_to_object(screen_name, 0) : nullptr;
  int x, y, width, height;
  if (!screen || screen->type != GUI_SCREEN || !widget_box(screen, dot1, dot2, &x, &y, &width, &height)) {
    GUI_BAD_END(MODULE, "No screen or box for the gauge.");
    return 0;
  }
  gui_object *o = name_to_object(name, 0);
  if (!o) {
    gui_metrix *made = create_metrix(name, screen, list_name, x, y, width, height, dot1);
    if (!made) {
      xspacef("OPEN_METRIX", "Can't open metrix `%s'", name);
      GUI_BAD_END(MODULE, "Can't create the gauge.");
      return 0;
    }
    o = &made->header;
  }
  if (o->type != GUI_METRIX) {
    GUI_BAD_END(MODULE, "The name is no gauge.");
    return 0;
  }
  auto *m = reinterpret_cast<gui_metrix *>(o);
  m->options = widget_options(list_name);
  m->state |= METRIX_REBUILD;
  send_msg(GM_INIT, o, o, 0, 0);
  i_show(o);
  return -1;
}

static uint32_t clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

void i_metrix_setrange(gui_metrix *m, int minimum, int maximum, int step) {
  GUI_ASSERT(m);
  const bool due = (m->state & METRIX_REBUILD) || minimum != -1 || maximum != -1 || step != -1;
  if (!due) return;
  m->state &= static_cast<int16_t>(~METRIX_REBUILD);
  if (minimum != -1) m->minimum = static_cast<uint32_t>(minimum);
  if (maximum != -1) m->maximum = static_cast<uint32_t>(maximum);
  if (step != -1) m->step = static_cast<uint32_t>(step);
  m->shown = clamp(m->shown, m->minimum, m->maximum);
  m->green_start = clamp(m->green_start, m->minimum, m->maximum);
  m->red_start = clamp(m->red_start, m->minimum, m->maximum);
}

void i_metrix_setval(gui_metrix *m, int value) {
  GUI_ASSERT(m);
  m->requested = static_cast<uint32_t>(value);
  m->shown = clamp(m->requested, m->minimum, m->maximum);
}

void i_metrix_setzones(gui_metrix *m, int green, int red) {
  GUI_ASSERT(m);
  const auto g = static_cast<uint32_t>(green), r = static_cast<uint32_t>(red);
  if (g == m->green_start && r == m->red_start) return;
  uint32_t new_red = m->red_start;
  if (r != NONE) {
    new_red = r < m->minimum ? m->minimum : r;
    const uint32_t floor = g != NONE ? g : m->green_start;
    if (new_red < floor) new_red = floor;
    if (new_red > m->maximum) new_red = m->maximum;
  }
  uint32_t new_green = m->green_start;
  if (g != NONE) {
    new_green = clamp(g, m->minimum, m->maximum);
    if (new_green > new_red) new_green = new_red;
  }
  m->red_start = new_red;
  m->green_start = new_green;
}

// The gauge of that name, or the report for anything else.
static gui_metrix *find_metrix(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (o && o->type == GUI_METRIX && o->display) return reinterpret_cast<gui_metrix *>(o);
  xspacef("BAD_OBJECT", "L'objet '%s' n'est pas un metrix", name ? name : "(null)");
  return nullptr;
}

void metrix_setrange(const char *name, int minimum, int maximum, int step) {
  if (gui_metrix *m = find_metrix(name)) i_metrix_setrange(m, minimum, maximum, step);
}

void metrix_setval(const char *name, int value) {
  if (gui_metrix *m = find_metrix(name)) i_metrix_setval(m, value);
}

void metrix_setzones(const char *name, int green, int red) {
  if (gui_metrix *m = find_metrix(name)) i_metrix_setzones(m, green, red);
}

int metrix_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  return msg == GM_EXPOSE ? -1 : 0;
}
