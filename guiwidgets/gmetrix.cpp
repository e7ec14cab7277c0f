/*
 * Runs a needle gauge: opens and configures its window, takes new ranges, values, zones and
 * digits, and swings the needle to its value in timed steps. Positions lie on a scale of 0 to
 * 10000 between minimum and maximum: a requested value becomes the target T, while x and xp hold
 * the last two positions. Each timer step computes the next position, turns it into the shown
 * value and either re-arms the timer or, at rest, removes it. The calls by name find the gauge and
 * hand over to their i_ counterparts, which change the record and redraw. open_metrix leaves
 * METRIX_REBUILD set, so the next setrange or setall draws the whole gauge even if its arguments
 * change nothing.
 */
#include "guiwidgets/gmetrix.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guikit/gask_val.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/ghelp.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1007;
// The same bits as the -1 by which callers say "keep"; as a zone start it means not set. Being the
// largest uint32_t, it becomes the maximum when clamped to the range.
static constexpr uint32_t NONE = static_cast<uint32_t>(-1);
static constexpr int STEP_TIMER = 1;

// The options by property name, in the record's order.
static constexpr struct {
  const char *name;
  // The member that receives the option's text converted by atoi; a new option needs a member and
  // a row here.
  int metrix_options::*field;
} OPTION_TABLE[] = {
    {"CURVE_PERCENT_X1", &metrix_options::curve_percent_x1},
    {"CURVE_PERCENT_X2", &metrix_options::curve_percent_x2},
    {"CURVE_PERCENT_Y1", &metrix_options::curve_percent_y1},
    {"CURVE_PERCENT_Y2", &metrix_options::curve_percent_y2},
    {"CURVE_THICK", &metrix_options::curve_thick},
    {"GRAD_PER_THICK", &metrix_options::grad_per_thick},
    {"NB_SUB_GRAD", &metrix_options::nb_sub_grad},
    {"NEEDLE_THICK", &metrix_options::needle_thick},
    {"VIS_PANEL_INC", &metrix_options::vis_panel_inc},
    {"VIS_PANEL_PER_Y", &metrix_options::vis_panel_per_y},
    {"DIGIT_PER_Y", &metrix_options::digit_per_y},
    {"NB_DIGITS", &metrix_options::nb_digits},
    {"NEEDLE_FREQ", &metrix_options::needle_freq},
    {"NEEDLE_DAMP", &metrix_options::needle_damp},
    {"METRIX_TIMER", &metrix_options::metrix_timer},
};

// The six attributes: the option that picks one by index, the default's name.
static constexpr struct {
  // The option holds an index as text, whereas name is looked up in the METRIX section.
  const char *option, *name;
  int16_t gui_metrix::*field;
} ATTR_TABLE[] = {
    {"ATTRIB", "MAIN", &gui_metrix::main_attr},
    {"DIGIT_ATTR", "DIGITS", &gui_metrix::digit_attr},
    {"REDZONE_ATTR", "REDZONE", &gui_metrix::red_attr},
    {"GREENZONE_ATTR", "GREENZONE", &gui_metrix::green_attr},
    {"VIS_PANEL_ATTR", "VIS_PANEL", &gui_metrix::panel_attr},
    {"NEEDLE_ATTR", "NEEDLE", &gui_metrix::needle_attr},
};

// K is the pull towards the target and D the drag of the step in i_metrix_timer. As D is the
// damping less K, their sum is needle_damp: a timer of 100, a frequency of 2 and a damping of 1000
// give K = 400 and D = 600. Call it again whenever the timer or the frequency changes.
static void derive_dynamics(gui_metrix *m) {
  m->K = m->opt.metrix_timer * m->opt.needle_freq * m->opt.needle_freq;
  m->D = m->opt.needle_damp - m->K;
}

// Starts from the defaults, so an option taken out of the list falls back to its default when the
// gauge is opened again.
void metrix_read_options(gui_metrix *m) {
  m->opt = METRIX_DEFAULTS;
  for (const auto &o : OPTION_TABLE) {
    const char *v = widget_option(m->options, o.name);
    if (v) m->opt.*o.field = atoi(v);
  }
  // A frequency of 0 would make K 0 and leave nothing to pull the needle to its target.
  if (m->opt.needle_freq == 0) m->opt.needle_freq = 1;
  // Keeps the step period at 10 or more; it must come before derive_dynamics, which uses the
  // timer.
  if (m->opt.metrix_timer <= 9) m->opt.metrix_timer = 10;
  derive_dynamics(m);
}

// The attributes by name (a section lacking one keeps the main one), then by the
// options' indexes.
static void read_attributes(gui_metrix *m) {
  const int main_attr = get_attr_num("METRIX", "MAIN");
  for (const auto &a : ATTR_TABLE) {
    // The fallback is the section's own MAIN, not an attribute picked through ATTRIB.
    const int by_name = get_rel_num("METRIX", a.name) >= 0 ? get_attr_num("METRIX", a.name) : main_attr;
    m->*a.field = static_cast<int16_t>(by_name);
    if (const char *v = widget_option(m->options, a.option)) {
      const int n = rel_get_attr_num("METRIX", atoi(v));
      // An index without an attribute gives a negative number and leaves the choice by name in
      // place.
      if (n >= 0) m->*a.field = static_cast<int16_t>(n);
    }
  }
  // The shadow and fonts come after the loop because they depend on the attributes finally chosen.
  m->shadow = static_cast<int16_t>(m->main_attr >= 0 ? get_shad_num(m->main_attr, "OUT") : 0);
  m->label_font = m->main_attr >= 0 ? get_attr_font(&m->header, m->main_attr) : nullptr;
  m->digit_font = m->digit_attr >= 0 ? get_attr_font(&m->header, m->digit_attr) : nullptr;
}

int init_metrix() {
  // The names under which a menu can call these functions.
  add_func("metrix_set_damp", metrix_set_damp);
  add_func("metrix_set_freq", metrix_set_freq);
  add_func("metrix_set_timer", metrix_set_timer);
  return -1;
}

static gui_metrix *create_metrix(const char *name, gui_object *screen, const char *list_name, int x, int y,
                                 int width, int height, const char *sibling) {
  const int attr = get_attr_num("METRIX", "MAIN");
  gui_object *o = make_widget_window(GUI_METRIX, name, sizeof(gui_metrix), screen, x, y, width, height, attr,
                                     WIDGET_EVENTS, metrix_proc, sibling);
  if (!o) return nullptr;
  auto *m = reinterpret_cast<gui_metrix *>(o);
  // Set before GM_CREATE goes out, because metrix_proc looks up its menu and help in the options.
  m->options = widget_options(list_name);
  m->main_attr = static_cast<int16_t>(attr);
  m->red_start = m->green_start = NONE;
  send_msg(GM_CREATE, o, o, 0, 0);
  return m;
}

// Opens the gauge or, when the name already exists, configures it again with the new list. The box
// must be valid in both cases, but it places a new window only: an existing gauge is not moved.
// Returns -1, or 0 when the screen, the box, the creation or the type of the named object fails.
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
  if (o->type != GUI_METRIX || !o->display) {
    GUI_BAD_END(MODULE, "The name is no gauge.");
    return 0;
  }
  auto *m = reinterpret_cast<gui_metrix *>(o);
  m->options = widget_options(list_name);
  // The order matters: attributes and options are settled first, then the back is renewed, and
  // GM_INIT and the showing come last, with the record complete.
  read_attributes(m);
  metrix_read_options(m);
  metrix_new_back(m);
  // Makes the next i_metrix_setrange or i_metrix_setall rebuild the gauge even if each argument is
  // -1.
  m->state |= METRIX_REBUILD;
  send_msg(GM_INIT, o, o, 0, 0);
  i_show(o);
  return -1;
}

static uint32_t clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Converts a value to a needle position from 0 to 10000, clamping it to the range first. With
// limits 0 and 200, a value of 50 gives 50 * 10000 / 200 = 2500, and 300 gives 10000.
int32_t metrix_target(const gui_metrix *m, uint32_t value) {
  if (m->maximum <= m->minimum) return 0;  // no room: the needle stands at the start
  // Held in 64 bits because the product with 10000 can exceed 32.
  const uint64_t v = clamp(value, m->minimum, m->maximum);
  return static_cast<int32_t>((v - m->minimum) * 10000 / (m->maximum - m->minimum));
}

// The needle drawn at a new shown value (or only the value set, drawing off).
static void set_real_value(gui_metrix *m, int64_t value, bool draw) {
  // The old needle is cleared before shown changes, and the new one is drawn after.
  if (draw) clear_metrix_needle(m);
  const int64_t lo = static_cast<int32_t>(m->minimum), hi = static_cast<int32_t>(m->maximum);
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  m->shown = static_cast<uint32_t>(value);
  if (!draw) return;
  draw_metrix_needle(m);
  metrix_refresh_invalid(m);
}

// Moves the needle one step, as a mass pulled by a spring of strength K and slowed by D. The next
// position solves 10000 * (next - 2x + xp) + D * (next - x) + K * (next - T) = 0. With K = 400, D
// = 600, T = 5000 and the needle still at 0, the steps give 2000000 / 11000 = 181, then 520, so it
// gathers speed. With x and xp both at T the result is T again.
void i_metrix_timer(gui_metrix *m, int period, bool draw) {
  // Equals needle_damp + 10000 after derive_dynamics. The damping can be tuned below zero, so the
  // sum may reach 0; the needle then jumps straight to T instead of dividing.
  const int64_t den = static_cast<int64_t>(m->K) + m->D + 10000;
  int64_t x = m->x;
  int64_t next = den != 0 ? (x * (static_cast<int64_t>(m->D) + 20000) + static_cast<int64_t>(m->K) * m->T -
                             10000 * static_cast<int64_t>(m->xp)) /
                                den
                          : m->T;
  // The needle bounces at the start of the scale. The previous position is mirrored, so the speed
  // changes sign: coming from x = 300, the step stores xp = -300 and x = 0, and the next one
  // begins with a movement of +300.
  if (next <= 0) {
    next = 0;
    if (x > 0) x = -x;
  }
  // The same bounce at the top, mirrored about 10000: from x = 9800 the step stores xp = 10200 and
  // x = 10000, a speed of -200.
  if (next > 9999) {
    next = 10000;
    if (x < 10000) x = 20000 - x;
  }
  // Both positions must be within 50 of T, half a percent of the scale. A needle that merely
  // crosses T at speed has its previous position further off and goes on swinging.
  const bool rest = std::llabs(next - m->T) <= 50 && std::llabs(x - m->T) <= 50;
  // Snapping both to T removes the remaining distance and the speed, so the needle stands exactly
  // on its target.
  if (rest) x = next = m->T;
  m->xp = static_cast<int32_t>(x);
  m->x = static_cast<int32_t>(next);
  const int64_t range = static_cast<int64_t>(m->maximum) - m->minimum;
  // The way back from position to value: with limits 0 and 200, position 181 shows 181 * 200 /
  // 10000 = 3.
  set_real_value(m, next * range / 10000 + static_cast<int32_t>(m->minimum), draw);
  // Without this the timer would go on firing for a needle at rest; aim starts it again through
  // its own first step.
  if (rest)
    remove_timer(&m->header, STEP_TIMER);
  else
    add_timer(&m->header, STEP_TIMER, period, period);
}

// Keeps the value as asked for, so that a later change of limits can place it anew, and takes the
// first step at once. With draw false the caller clears and draws the needle around the call.
static void aim(gui_metrix *m, uint32_t value, bool draw) {
  m->requested = value;
  m->T = metrix_target(m, value);
  i_metrix_timer(m, m->opt.metrix_timer, draw);
}

static bool no_zones(const gui_metrix *m) { return m->green_start == NONE && m->red_start == NONE; }

// Redraws all that lies beneath the needle, back first. The needle is not drawn here: callers do
// it afterwards.
static void rebuild(gui_metrix *m) {
  make_metrix_back(m);
  draw_metrix_digits(m);
  if (!no_zones(m)) draw_metrix_zones(m);
}

// Each argument of -1 keeps the present value. With all three at -1 the call does nothing unless a
// rebuild is pending.
void i_metrix_setrange(gui_metrix *m, int minimum, int maximum, int step) {
  GUI_ASSERT(m);
  const bool due = (m->state & METRIX_REBUILD) || minimum != -1 || maximum != -1 || step != -1;
  if (!due) return;
  m->state &= static_cast<int16_t>(~METRIX_REBUILD);
  if (minimum != -1) m->minimum = static_cast<uint32_t>(minimum);
  if (maximum != -1) m->maximum = static_cast<uint32_t>(maximum);
  if (step != -1) m->step = static_cast<uint32_t>(step);
  // The shown value and the zone starts must lie within the new limits before anything is drawn. A
  // start never set becomes the maximum here.
  m->shown = clamp(m->shown, m->minimum, m->maximum);
  m->green_start = clamp(m->green_start, m->minimum, m->maximum);
  m->red_start = clamp(m->red_start, m->minimum, m->maximum);
  rebuild(m);
  draw_metrix_needle(m);
  metrix_invalidate(m, 0, 0, m->header.width, m->header.height);
  metrix_refresh_invalid(m);
}

// Redraws even when the value is the present one, since aim takes a step in any case.
void i_metrix_setval(gui_metrix *m, int value) {
  GUI_ASSERT(m);
  aim(m, static_cast<uint32_t>(value), true);
}

// The zone starts that (green, red) give, -1 keeping the present one.
static void new_zones(const gui_metrix *m, uint32_t g, uint32_t r, uint32_t *green, uint32_t *red) {
  // Both results are worked out in locals and stored last, because callers pass pointers to the
  // very fields of m that are read here.
  uint32_t new_red = m->red_start;
  if (r != NONE) {
    new_red = r < m->minimum ? m->minimum : r;
    // Red may not start below green, so the green start in force, new or present, is its floor.
    // With limits 0 and 100, green 80 and red 60 give 80 for both.
    const uint32_t floor = g != NONE ? g : m->green_start;
    if (new_red < floor) new_red = floor;
    if (new_red > m->maximum) new_red = m->maximum;
  }
  uint32_t new_green = m->green_start;
  if (g != NONE) {
    new_green = clamp(g, m->minimum, m->maximum);
    // Red is settled first because it caps green: green 90 alone, with red at 70, gives 70.
    if (new_green > new_red) new_green = new_red;
  }
  *green = new_green;
  *red = new_red;
}

void i_metrix_setzones(gui_metrix *m, int green, int red) {
  GUI_ASSERT(m);
  const auto g = static_cast<uint32_t>(green), r = static_cast<uint32_t>(red);
  if (g == m->green_start && r == m->red_start) return;
  // The needle is taken off before the bands under it change, and drawn again on top of them.
  clear_metrix_needle(m);
  new_zones(m, g, r, &m->green_start, &m->red_start);
  draw_metrix_zones(m);
  draw_metrix_needle(m);
  metrix_refresh_invalid(m);
}

void i_metrix_setdigit(gui_metrix *m, int digit) {
  GUI_ASSERT(m);
  if (static_cast<uint32_t>(digit) == m->digit) return;
  m->digit = static_cast<uint32_t>(digit);
  draw_metrix_digits(m);
  metrix_refresh_invalid(m);
}

// The combined refresh, in its order; the needle goes on moving by its timer.
static void refresh_all(gui_metrix *m, uint32_t value, bool geometry, bool value_changed, bool digit_changed,
                        bool zones_changed) {
  if (geometry) {
    rebuild(m);
    // Steps without drawing: shown moves on the fresh back, and the needle is then drawn once, at
    // its new place.
    aim(m, value, false);
    draw_metrix_needle(m);
    metrix_invalidate(m, 0, 0, m->header.width, m->header.height);
  } else if (digit_changed) {
    // Cleared before aim changes shown; the needle goes back last, over bands and digits.
    clear_metrix_needle(m);
    if (zones_changed) draw_metrix_zones(m);
    draw_metrix_digits(m);
    if (value_changed) aim(m, value, false);
    draw_metrix_needle(m);
  } else if (value_changed) {
    // The zones go under the needle: drawn over it, they would hide it where the bands
    // cross it, and its next clear would bring back the old bands' colours.
    clear_metrix_needle(m);
    if (zones_changed) draw_metrix_zones(m);
    aim(m, value, false);
    draw_metrix_needle(m);
  } else if (zones_changed) {
    clear_metrix_needle(m);
    draw_metrix_zones(m);
    draw_metrix_needle(m);
  } else {
    return;
  }
  metrix_refresh_invalid(m);
}

// Applies several changes with a single refresh. The record is updated first, limits before zones
// because the zones are clamped to them, and refresh_all then picks the smallest redraw that
// covers what changed. An argument of -1 keeps the present value.
void i_metrix_setall(gui_metrix *m, int value, int minimum, int maximum, int step, int digit, int green, int red) {
  GUI_ASSERT(m);
  bool geometry = m->state & METRIX_REBUILD, value_changed = false, digit_changed = false;
  m->state &= static_cast<int16_t>(~METRIX_REBUILD);
  for (auto [arg, field] : {std::pair{minimum, &gui_metrix::minimum}, std::pair{maximum, &gui_metrix::maximum},
                            std::pair{step, &gui_metrix::step}}) {
    // Limits equal to the present ones do not count, so a caller may repeat them with each value
    // without causing a rebuild.
    if (arg != -1 && static_cast<uint32_t>(arg) != m->*field) {
      m->*field = static_cast<uint32_t>(arg);
      // New limits also count as a new value, because the same value then stands elsewhere on the
      // scale.
      geometry = value_changed = true;
    }
  }
  if (geometry) {
    m->green_start = clamp(m->green_start, m->minimum, m->maximum);
    m->red_start = clamp(m->red_start, m->minimum, m->maximum);
  }
  const auto v = static_cast<uint32_t>(value);
  uint32_t target = v;
  if (v == NONE) {
    // Without a new value the last requested one is aimed at again: 50 is position 5000 with
    // limits 0 and 100, but 2500 with 0 and 200.
    target = value_changed ? m->requested : NONE;
  } else if (v != m->requested) {
    value_changed = true;
  }
  if (digit != -1 && static_cast<uint32_t>(digit) != m->digit) {
    m->digit = static_cast<uint32_t>(digit);
    digit_changed = true;
  }
  const auto g = static_cast<uint32_t>(green), r = static_cast<uint32_t>(red);
  // Compared after the clamping above, so against starts that already fit the new limits.
  const bool zones_changed = !(g == m->green_start && r == m->red_start);
  if (zones_changed) new_zones(m, g, r, &m->green_start, &m->red_start);
  refresh_all(m, target, geometry, value_changed, digit_changed, zones_changed);
}

// Sets the attributes of the two zones; an index that yields none keeps the present attribute.
// Nothing is redrawn here.
void i_metrix_set_color(gui_metrix *m, int green_index, int red_index) {
  GUI_ASSERT(m);
  const int g = rel_get_attr_num("METRIX", green_index), r = rel_get_attr_num("METRIX", red_index);
  if (g >= 0) m->green_attr = static_cast<int16_t>(g);
  if (r >= 0) m->red_attr = static_cast<int16_t>(r);
}

// The gauge of that name, or the report for anything else.
static gui_metrix *find_metrix(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  // An object of the right type but without a display is refused too.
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

void metrix_setdigit(const char *name, int digit) {
  if (gui_metrix *m = find_metrix(name)) i_metrix_setdigit(m, digit);
}

void metrix_setall(const char *name, int value, int minimum, int maximum, int step, int digit, int green, int red) {
  if (gui_metrix *m = find_metrix(name)) i_metrix_setall(m, value, minimum, maximum, step, digit, green, red);
}

void metrix_set_color(const char *name, int green_index, int red_index) {
  // Only a gauge has these fields: anything else is left alone, silently.
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (o && o->type == GUI_METRIX) i_metrix_set_color(reinterpret_cast<gui_metrix *>(o), green_index, red_index);
}

// The menu functions: one number asked, kept when it is in the accepted set, then
// K and D derived again.
static constexpr struct {
  const char *prompt;
  int metrix_options::*field;
  // Tells whether the number may be stored. Each of the three refuses 0, which is what atoi
  // returns for text that holds no number. The rows are addressed by position from
  // metrix_set_damp, metrix_set_freq and metrix_set_timer, so their order must stay.
  bool (*accept)(int);
} MENU_TABLE[] = {
    {"Enter Needle Damp", &metrix_options::needle_damp, [](int n) { return n != 0; }},
    {"Enter Needle Frequency", &metrix_options::needle_freq, [](int n) { return n > 0; }},
    {"Enter Refresh Timer value", &metrix_options::metrix_timer, [](int n) { return n > 9; }},
};

// Returns -1 whether the option was changed or not: a cancelled question or a refused number
// leaves the gauge as it was. The new dynamics apply from the next timer step, without restarting
// the needle.
static int ask_option(gui_object *obj, int which) {
  if (!obj || obj->type != GUI_METRIX) return -1;
  auto *m = reinterpret_cast<gui_metrix *>(obj);
  const auto &row = MENU_TABLE[which];
  char def[16], answer[1024];
  snprintf(def, sizeof def, "%d", m->opt.*row.field);
  if (ask_value(1, row.prompt, def, nullptr, answer, sizeof answer, "METRIX_NEEDLE_DAMP") != -1) return -1;
  const int n = atoi(answer);
  if (!row.accept(n)) return -1;
  m->opt.*row.field = n;
  derive_dynamics(m);
  return -1;
}

int metrix_set_damp(gui_object *obj, const char *, int, char **) { return ask_option(obj, 0); }
int metrix_set_freq(gui_object *obj, const char *, int, char **) { return ask_option(obj, 1); }
int metrix_set_timer(gui_object *obj, const char *, int, char **) { return ask_option(obj, 2); }

static void resize_metrix(gui_metrix *m) {
  // The needle goes before the back is replaced; rebuild then draws on the new one.
  i_clear_metrix_needle(m);
  metrix_new_back(m);
  rebuild(m);
  draw_metrix_needle(m);
  metrix_invalidate(m, 0, 0, m->header.width, m->header.height);
  metrix_refresh_invalid(m);
}

// A button released on the rivet tunes the damping: button 3 up, the others down.
static int rivet_action(gui_metrix *m, const XButtonEvent &b) {
  int x, y, width, height;
  if (!metrix_rivet_box(m, &x, &y, &width, &height)) return 0;
  if (b.x < x || b.x >= x + width || b.y < y || b.y >= y + height) return 0;
  m->opt.needle_damp += b.button == 3 ? 100 : -100;
  // K depends on the timer and the frequency alone, so D is the one to follow the damping.
  m->D = m->opt.needle_damp - m->K;
  return -1;
}

// Handles the gauge's messages and passes the outcome to widget_answer: -1 for a message dealt
// with, 0 for the others.
int metrix_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  auto *m = reinterpret_cast<gui_metrix *>(obj);
  int r = 0;
  switch (msg) {
    case GM_CALL_MENU: {
      if (wparam == 16 || wparam == 4) break;
      const char *menu = widget_option(m->options, "MENU");
      if (!menu || !*menu) menu = "metrix_menu";
      set_popup_parent(obj);
      gui_object *shell = find_top_shell(obj);
      // Both coordinates get the same code, chosen by wparam.
      const int at = wparam == 8 ? -2 : -1;
      if (!shell || !open_menu(menu, shell->name, obj->name, at, at))
        xspacef("METRIX_MENU", "Can't open menu\n'%s'", menu);
      // The message counts as handled even when the menu could not be opened, as that has been
      // reported.
      r = -1;
      break;
    }
    case GM_TIMER:
      // A positive lparam is the period for the next step; otherwise the gauge's own timer option
      // is used.
      i_metrix_timer(m, static_cast<int>(lparam) > 0 ? static_cast<int>(lparam) : m->opt.metrix_timer, true);
      r = -1;
      break;
    case GM_EXPOSE:
      if (const auto *ev = reinterpret_cast<const gui_xevent *>(lparam))
        metrix_invalidate(m, ev->box_x, ev->box_y, ev->box_width, ev->box_height);
      else
        metrix_invalidate(m, 0, 0, obj->width, obj->height);
      metrix_refresh_invalid(m);
      r = -1;
      break;
    case GM_GEOM:
      resize_metrix(m);
      r = -1;
      break;
    case GM_HELP: {
      const char *help = widget_option(m->options, "HELP");
      // Without a HELP option the gauge's own name serves as the help topic.
      r = show_help(obj, m->main_attr, help && *help ? help : obj->name, 0) ? -1 : 0;
      break;
    }
    case GM_IMAGE_NAME:
      r = -1;
      break;
    case GM_MENU_DONE:
      setfocus(obj, 0);
      r = -1;
      break;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      if (ev && ev->event.type == ButtonRelease) r = rivet_action(m, ev->event.xbutton);
      break;
    }
    default:
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
