/*
 * Opens, fills and refreshes selection lists. The two openers, open_sellist for a screen and
 * start_sellist for a pop-up, find the frame by name or create it, then let sellist_objinit read
 * the options of the GUI list and call sellist_reset. That reset sorts, counts the shown elements,
 * clears old marks and settles the current element, and it runs again at each sellist_update.
 * Layout, scroll range and painting follow, because they depend on the line count and line height
 * it leaves in the window. Results reach the notified object as messages carrying the current
 * element's text.
 */
#include "guiwidgets/gsellist.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

// Scroll bars whose value stops a whole page before the maximum.
static constexpr int SB_PAGE_STOP = 128;

// The cast is valid because the object header is the first member of the frame. The type is tested
// on both the frame and its list window, so a name belonging to another kind of widget gives null,
// as does a null name.
gui_sellistmain *sel_find_frame(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (!o || o->type != GUI_SELLISTMAIN) return nullptr;
  auto *f = reinterpret_cast<gui_sellistmain *>(o);
  return f->list_window && f->list_window->header.type == GUI_SELLIST ? f : nullptr;
}

const char *sel_option(gui_sellist *w, const char *name) { return widget_option(w->list, name); }

bool sel_is_insensitive(plist_elem *e) { return xgetpnode(e, "INSENS") || xgetpnode(e, "WAS_GUI_MENUITEM"); }

const char *sel_text(gui_sellist *w, plist_elem *e) { return line_text(e, w->main_prop); }

// The placeholder yields 0 like a missing element, so the notified object is not handed the text
// shown in an empty list.
static intptr_t elem_text(gui_sellist *w, plist_elem *elem) {
  if (!elem || elem == w->placeholder || !w->list) return 0;
  return reinterpret_cast<intptr_t>(pelem_to_str(elem, w->main_prop, w->list));
}

void sel_post(gui_sellist *w, int msg, int wparam, plist_elem *elem) {
  post_msg(msg, &sel_frame(w)->header, w->notified, wparam, elem_text(w, elem));
}

void sel_send(gui_sellist *w, int msg, int wparam, plist_elem *elem) {
  send_msg(msg, &sel_frame(w)->header, w->notified, wparam, elem_text(w, elem));
}

// When all shown elements are insensitive the first one is still returned, so null means that
// there is no list or nothing to show.
plist_elem *sellist_firstelm(gui_sellist *w) {
  if (!w || !w->list) return nullptr;
  plist_elem *first = first_shown(w->list, w->main_prop);
  for (plist_elem *e = first; e; e = next_shown(e, w->main_prop))
    if (!sel_is_insensitive(e)) return e;
  return first;
}

// The extra pixel lets a window one short of a full line count it: height 99 with lines of 20
// gives 100 / 20 = 5. The result is at least 1, also before a line height is known, so it can
// serve as a page size.
int sel_window_lines(gui_sellist *w) {
  if (w->line_height <= 0) return 1;
  const int n = (w->header.height + 1) / w->line_height;
  return n < 1 ? 1 : n;
}

void sel_scroll_range(gui_object *sb, int max, int page, int value) {
  if (!sb) return;
  scroll_setrange(sb->name, 0, max, 1, page);
  scroll_setval(sb->name, value);
}

void sel_set_vsb(gui_sellist *w) {
  gui_object *vsb = sel_frame(w)->vsb;
  if (!vsb) return;
  const int page = sel_window_lines(w);
  // Everything fits, so the bar is hidden and its old range left alone; the range is set again
  // before the bar is next shown.
  if ((w->options & SEL_VSB_AS_NEEDED) && page >= w->total_lines) {
    i_hide(vsb);
    return;
  }
  sel_scroll_range(vsb, w->total_lines, page, w->first_visible);
  i_show(vsb);
}

// The walk of sellist_reset over the list in its (new) order: it counts the shown
// elements (those with the main property), finds the kept element's line and
// drops the marks. Each element's properties are read once, for the main property
// and for the first SELECT.
struct reset_walk {
  const char *prop;
  // Compared by address only, so an element that has left the list is simply not met.
  plist_elem *keep;
  bool take_insensitive;  // the kept element becomes current even if insensitive
  bool unmark;
  int n = 0;
  plist_elem *cur = nullptr;
  int cur_index = 0;
};

// Runs once per element, either from the sort or from the plain loop in sellist_reset, and must
// meet the elements in their final order, since cur_index is taken from the running count.
static void reset_step(plist_elem *e, void *arg) {
  auto *r = static_cast<reset_walk *>(arg);
  if (!r->prop) return;
  bool shown = false;
  plist_prop *mark = nullptr;
  // Stops as soon as the main property and, when marks are to be dropped, the first SELECT have
  // both been found.
  for (plist_prop *p = e->props; p && !(shown && (mark || !r->unmark)); p = p->next) {
    if (!shown && p->name[0] == r->prop[0] && std::strcmp(p->name, r->prop) == 0) shown = true;
    if (r->unmark && !mark && p->name[0] == 'S' && std::strcmp(p->name, "SELECT") == 0) mark = p;
  }
  // An element without the main property takes no line number, and its SELECT mark, if it has one,
  // stays.
  if (!shown) return;
  if (e == r->keep && (r->take_insensitive || !sel_is_insensitive(e))) {
    r->cur = e;
    // Taken before the count goes up, so the index is zero-based among the shown elements.
    r->cur_index = r->n;
  }
  // Removed only after the property loop has ended, so the loop does not step on from a removed
  // property.
  if (mark) xrmpprop(e, mark);
  ++r->n;
}

// The sort rule: the main property's bytes as unsigned characters, or folded to
// upper case; on one tab-separated field with TABSORT, where an unset order counts
// as descending. With a walk, the sort hands it the elements in their new order.
static void sort_list(gui_sellist *w, reset_walk *walk) {
  // The comparison functions receive just two elements, so the property, column and direction
  // reach them through globals that must be set before the sort runs.
  psortname = w->main_prop;
  const bool nocase = sel_option(w, "IGNORE_CASE") != nullptr;
  auto sort = [&](int (*cmp)(const void *, const void *)) {
    if (walk)
      xlpsnsort_each(w->list, cmp, reset_step, walk);
    else
      xlpsnsort(w->list, cmp);
  };
  if (sel_option(w, "TABSORT")) {
    column_sort = w->sort_column;
    xsort_order = w->sort_order == 0 ? -1 : w->sort_order;
    sort(nocase ? psntabcasezurp : psntabzurp);
    // Put back so that a later sort without TABSORT is not affected by this list's column and
    // direction.
    column_sort = 0;
    xsort_order = 1;
  } else {
    sort(nocase ? psncasezurp : psnzurp);
  }
}

// The lines counted again for the window's size (unless `counted`: the lines of a
// window that is no icon grid are its shown elements, which the caller has just
// counted), and the first visible line put back on the current line's row, the
// window kept full.
static void fit_window(gui_sellist *w, bool counted = false) {
  w->line_height = sel_line_height(w);
  if (!counted || w->dispmode == SEL_GRID) sel_count_lines(w);
  // In a grid the unit is the row: element 7 with 3 per row lies in row 2.
  w->first_visible = w->dispmode == SEL_GRID && w->per_row > 0 ? w->cur_index / w->per_row : w->cur_index;
  const int v = w->line_height > 0 ? w->header.height / w->line_height : 0;
  // With 12 lines, 5 fitting and the current one at 10, the top goes back from 10 to 7 and the
  // window stays full. With only 3 lines the result is -2, which the next test raises to 0.
  if (w->first_visible > w->total_lines - v) w->first_visible = w->total_lines - v;
  if (w->first_visible < 0) w->first_visible = 0;
}

// An exact match wins even when a prefix match comes earlier: for "ab", the list "abc", "ab" gives
// the second element. With no exact match the first prefix match is taken, hence the need to
// search after sorting.
plist_elem *sel_start_elem(gui_sellist *w) {
  if (!w->start_item || !w->list) return nullptr;
  const std::size_t n = std::strlen(w->start_item);
  plist_elem *prefix = nullptr;
  for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop)) {
    const char *t = sel_text(w, e);
    if (std::strcmp(t, w->start_item) == 0) return e;
    if (!prefix && std::strncmp(t, w->start_item, n) == 0) prefix = e;
  }
  return prefix;
}

// Rebuilds the state derived from the GUI list. With `first` the current element comes from the
// start item or the first selectable element; otherwise the present one is kept if it is still
// shown and not insensitive.
void sellist_reset(gui_sellist *w, bool first) {
  if (!w->list) {
    w->widest = w->hpos = 0;
    return;
  }
  sel_drop_placeholder(w);
  w->prev_elem = nullptr;
  // A pop-up keeps its mode whatever the MODE option says, since the drop-down zone relies on it.
  if (w->mode != SEL_POPUP)
    if (const char *m = sel_option(w, "MODE")) w->mode = std::atoi(m);
  // A journal, or a list with NOSORT, stays in the order of the GUI list.
  const bool sorted = w->mode != SEL_JOURNAL && !sel_option(w, "NOSORT");
  // Marks survive a reset in mode 3 or with KEEP_SELECT; otherwise a refresh drops them.
  const bool unmark = w->mode != 3 && !sel_option(w, "KEEP_SELECT");
  // Passing `first` as take_insensitive lets the fallback of sellist_firstelm stand when nothing
  // selectable exists.
  reset_walk walk{w->main_prop, nullptr, first, unmark};
  if (first) {
    // The start element is looked for in the sorted list: the walk follows the sort.
    if (sorted) sort_list(w, nullptr);
    walk.keep = sel_start_elem(w);
    if (!walk.keep) walk.keep = sellist_firstelm(w);
  } else {
    walk.keep = w->cur_elem;
  }
  if (sorted && !first) {
    // The sort hands the elements over as it relinks them: no walk after it.
    sort_list(w, &walk);
  } else {
    // Reached for unsorted lists and for a first opening, where the sort has already been done
    // without a walk.
    for (plist_elem *e = w->list->elems; e && !plist_is_end_marker(e); e = e->next) reset_step(e, &walk);
  }
  const int n = walk.n;
  w->cur_elem = walk.cur;
  w->cur_index = walk.cur_index;
  w->elem_count = n;
  w->total_lines = n;  // the lines of a window that is no icon grid
  // The kept element was missing, hidden or insensitive. The first selectable one replaces it, and
  // its index is counted again because the walk did not record it.
  if (!w->cur_elem && n) {
    w->cur_elem = sellist_firstelm(w);
    int i = 0;
    for (plist_elem *e = first_shown(w->list, w->main_prop); e && e != w->cur_elem; e = next_shown(e, w->main_prop))
      ++i;
    w->cur_index = i;
  }
  // The walk has just counted the lines, so only an icon grid needs its rows counted again.
  fit_window(w, true);
  w->widest = w->hpos = 0;
}

// Takes about two thirds of the line height, then matches its parity so that the margins above and
// below the mark are equal. A height of 18 gives 12; 17 gives 17 - 5 = 12, lowered to 11, with 3
// pixels on each side. The parity step comes after the minimum of 4, so a height of 5 ends at 3.
static void set_mark_size(gui_sellist *w) {
  const int lh = w->line_height;
  int m = lh - lh / 3;
  if (m < 4) m = 4;
  if ((m & 1) != (lh & 1)) m -= 1;
  w->mark_size = m;
}

// Binds the window to a GUI list and reads its options again, also when an existing list is
// reopened. Mode -1 and a null list leave the present values; the list must be in place before the
// first option is read.
void sellist_objinit(gui_sellist *w, plist *list, const char *prop, int mode) {
  if (mode != -1) w->mode = mode;
  if (list) w->list = list;
  const char *fname = sel_option(w, "FORMAT_FUNC");
  w->formatter = fname && *fname ? reinterpret_cast<sel_formatter>(get_func_ptr(fname, 0)) : nullptr;
  w->first_visible = 0;
  w->click_state = 1;
  w->typed[0] = '\0';
  w->typed_len = 0;
  std::free(w->start_item);
  w->start_item = nullptr;
  const char *main = prop && *prop ? prop : shown_property(w->list);
  // Copied before the old string is freed, so the property passed in may be the window's own
  // main_prop.
  char *copy = strdup(main);
  std::free(w->main_prop);
  w->main_prop = copy;
  if (const char *s = sel_option(w, "STARTITEM")) w->start_item = strdup(s);
  static constexpr struct {
    const char *name;
    int32_t flag;
  } FLAGS[] = {{"HORIZ", SEL_HORIZ},
               {"VERTI", SEL_VERTI},
               {"VSB_AS_NEEDED", SEL_VSB_AS_NEEDED},
               {"NO_FOLLOW", SEL_NO_FOLLOW},
               {"ONE_TOUCH", SEL_ONE_TOUCH}};
  // Rebuilt from zero, so an option removed from the GUI list since the last opening no longer
  // counts. Presence alone sets a flag; its value is not read.
  w->options = 0;
  for (const auto &f : FLAGS)
    if (sel_option(w, f.name)) w->options |= f.flag;
  if (sel_option(w, "SPACER")) w->spacer = widget_option_number(w->list, "SPACER", 0);
  // Comes before the mark size, which is computed from it.
  w->line_height = sel_line_height(w);
  set_mark_size(w);
  // Sent before the reset, so changes a handler makes to the list at this point are still sorted
  // and counted.
  send_msg(GM_INIT, &sel_frame(w)->header, w->notified, 0, 0);
  sellist_reset(w, true);
  if (sel_option(w, "AUTO_UPDATE")) i_sellist_update_zones(w);
  if (w->cur_elem) sel_post(w, GM_SELLIST_MOTION, 0, w->cur_elem);
}

// An attribute of the section: the caller's, else the option's relative number,
// else the named entry.
static int sellist_attr(int given, plist *options, const char *option, const char *entry) {
  if (given != -1) return given;
  if (const char *rel = widget_option(options, option)) return rel_get_attr_num("SELLIST", std::atoi(rel));
  return get_attr_num("SELLIST", entry);
}

// Builds the frame, the list window and the vertical bar as "name", "name_wnd" and "name_vsb". It
// does not fill the list: the callers do so with sellist_objinit and then lay out the parts, which
// is why the inner windows start at a nominal 10 by 10.
static gui_sellistmain *create_sellist(const char *name, gui_object *parent, gui_object *notified, int border,
                                       int item, int scroll, int x, int y, int width, int height, int mode,
                                       plist *options, const char *sibling) {
  GUI_ASSERT(name && parent && is_windowed(parent) && parent->display, nullptr);
  border = sellist_attr(border, options, "BORDER_ATTR", "BORDER");
  item = sellist_attr(item, options, "ATTR_ON", "MAIN");
  scroll = sellist_attr(scroll, options, "SCROLLBAR_ATTR", "SCROLL");
  const int active = sellist_attr(-1, options, "ACTIVE_ATTR", "ACTIVE");
  // A pop-up is in no screen's children: the frame is made in the shell directly.
  gui_object *f = make_widget_window(GUI_SELLISTMAIN, name, sizeof(gui_sellistmain), parent, x, y, width, height,
                                     border, WIDGET_EVENTS, selmain_proc, mode == SEL_POPUP ? nullptr : sibling);
  if (!f) return nullptr;
  auto *frame = reinterpret_cast<gui_sellistmain *>(f);
  frame->border_attr = static_cast<int16_t>(border);
  // A negative attribute has no shadow to look up, so 0 is stored.
  frame->border_shadow = static_cast<int16_t>(border >= 0 ? get_shad_num(border, "IN") : 0);
  const std::string wname = std::string(name) + "_wnd";
  gui_object *lw = make_widget_window(GUI_SELLIST, wname.c_str(), sizeof(gui_sellist), f, 0, 0, 10, 10, item,
                                      WIDGET_EVENTS, sel_proc, nullptr);
  if (!lw) return nullptr;
  auto *w = reinterpret_cast<gui_sellist *>(lw);
  frame->list_window = w;
  // Without an object to notify, the messages go to the frame itself.
  w->notified = notified ? notified : f;
  w->mode = mode;
  // Marks the line layout as not yet chosen; the openers replace it with DISPMODE on the first
  // opening only.
  w->dispmode = -1;
  w->main_attr = static_cast<int16_t>(item);
  w->scroll_attr = static_cast<int16_t>(scroll);
  w->active_attr = static_cast<int16_t>(active);
  w->out_shadow = static_cast<int16_t>(item >= 0 ? get_shad_num(item, "OUT") : 0);
  w->font = item >= 0 ? get_attr_font(lw, item) : nullptr;
  w->sort_column = -1;
  w->click_state = 1;
  const std::string vname = std::string(name) + "_vsb";
  frame->vsb = i_open_scroll(vname.c_str(), f, 0, 0, 10, 10, scroll, SB_PAGE_STOP);
  // Routes the bar's messages through the list's own procedure.
  if (frame->vsb) frame->vsb->user_proc = selsb_proc;
  send_msg(GM_CREATE, f, w->notified, 0, 0);
  return frame;
}

// The parts inside the frame of a list in a screen: the list window inside the
// frame's shadow and under the header, the vertical scroll bar at the right.
static void layout_in_screen(gui_sellistmain *f) {
  gui_sellist *w = f->list_window;
  const int h = sel_header_height(f), s = sel_s(f);
  const int t = get_scroll_thick(find_top_screen(&f->header));
  const int fw = f->header.width, fh = f->header.height;
  i_move_resize(&w->header, s, s + h, fw - t - 2 * s, fh - 2 * s - h);
  if (f->vsb) i_move_resize(f->vsb, fw - t, h, t, fh - h);
  // Last, because the page size comes from the height just given to the list window.
  sel_set_vsb(w);
}

// A second call with the same name reuses the frame at its present place; the two dots position it
// only when it is created. Failures are reported and return 0 before the list is filled.
int open_sellist(const char *name, const char *screen_name, const char *list_name, const char *dot1,
                 const char *dot2, int mode) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) {
    GUI_BAD_END(SEL_MODULE, "No list.");
    return 0;
  }
  if (mode == -1) mode = widget_option_number(list, "MODE", 1);
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknowm");
  gui_sellistmain *frame = sel_find_frame(name);
  // A missing screen is accepted only for an existing frame when neither the caller nor the SCREEN
  // option names one.
  if (!screen && ((screen_name && *screen_name) || widget_option(list, "SCREEN") || !frame)) {
    GUI_BAD_END(SEL_MODULE, "Unknown screen.");
    return 0;
  }
  if (!frame) {
    int x, y, width, height;
    if (!widget_box(screen, dot1, dot2, &x, &y, &width, &height)) {
      GUI_BAD_END(SEL_MODULE, "No box for the list.");
      return 0;
    }
    if (!(frame = create_sellist(name, screen, nullptr, -1, -1, -1, x, y, width, height, mode, list, dot1))) {
      GUI_BAD_END(SEL_MODULE, "Can't create the list.");
      return 0;
    }
  }
  gui_sellist *w = frame->list_window;
  // The line layout is chosen once, before the first count of the lines.
  if (w->dispmode == -1) w->dispmode = widget_option_number(list, "DISPMODE", 3);
  sellist_objinit(w, list, nullptr, mode);
  // The header's columns follow the list window's width, which its height shifts.
  layout_in_screen(frame);
  i_set_header(frame, w);
  layout_in_screen(frame);
  // The reset inside sellist_objinit worked with the window's earlier height, so the first visible
  // line is settled again now that the layout is final.
  fit_window(w);
  sel_set_vsb(w);
  i_show(&w->header);
  // Repeats the test of sel_set_vsb, so that a bar hidden as not needed is not brought back.
  if (frame->vsb && !((w->options & SEL_VSB_AS_NEEDED) && sel_window_lines(w) >= w->total_lines))
    i_show(frame->vsb);
  if (frame->hsb) {
    if (w->widest)
      i_show(frame->hsb);
    else
      i_hide(frame->hsb);
  }
  i_show(&frame->header);
  // A list in mode 1 opens without taking the focus.
  if (w->mode != 1) setfocus(&w->header, 1);
  sel_redraw(w);
  return -1;
}

plist_elem *sellist_getcurelem(const char *name) {
  gui_sellistmain *f = sel_find_frame(name);
  if (!f || f->list_window->cur_elem == f->list_window->placeholder) return nullptr;
  return f->list_window->cur_elem;
}

plist *sellist_getlist(const char *name) {
  gui_sellistmain *f = sel_find_frame(name);
  return f ? f->list_window->list : nullptr;
}

// The element is searched by address among the shown ones, which also gives its line index. One
// that is not shown returns 0 and changes nothing.
int sellist_setcurelem(const char *name, plist_elem *elem) {
  gui_sellistmain *f = sel_find_frame(name);
  if (!f || !elem) return 0;
  gui_sellist *w = f->list_window;
  int n = 0;
  plist_elem *e = first_shown(w->list, w->main_prop);
  for (; e && e != elem; e = next_shown(e, w->main_prop)) ++n;
  if (!e) return 0;
  sel_set_current(w, elem, n);
  sel_check_viewable(w);
  setfocus(&w->header, 1);
  return -1;
}

int sellist_update(const char *name, plist_elem *elem) {
  gui_sellistmain *f = sel_find_frame(name);
  if (!f || !f->list_window->list) {
    OKU_LOG(10, SEL_MODULE, 0, "Bad end for %s : %s", name ? name : "(null)", f ? "No list" : "Not a selection list");
    return 0;
  }
  gui_sellist *w = f->list_window;
  if (elem) {
    w->prev_elem = w->cur_elem;
    // Not checked here: the reset below looks for the element and falls back to the first
    // selectable one if it is not shown or is insensitive.
    w->cur_elem = elem;
  }
  // Must come before the reset, which zeroes `widest` and would make this test fail.
  if (w->widest && !first_shown(w->list, w->main_prop)) sel_max_width(w, 0);
  sellist_reset(w, false);
  w->line_height = sel_line_height(w);
  // Needs the line count and first visible line that the reset has just produced.
  sel_set_vsb(w);
  if (sel_option(w, "AUTO_UPDATE")) i_sellist_update_zones(w);
  sel_post(w, GM_SELLIST_UPDATE, 0, w->cur_elem);
  sel_redraw(w);
  return -1;
}

int sellist_clearcurelem(const char *name) {
  gui_sellistmain *f = sel_find_frame(name);
  if (!f) return 0;
  gui_sellist *w = f->list_window;
  sel_drop_placeholder(w);
  // Clearing twice keeps the earlier previous element instead of overwriting it with null.
  if (w->cur_elem) w->prev_elem = w->cur_elem;
  w->cur_elem = nullptr;
  w->cur_index = -1;
  if (sel_option(w, "AUTO_UPDATE")) i_sellist_update_zones(w);
  sel_post(w, GM_SELLIST_UPDATE, 0, nullptr);
  sel_redraw(w);
  return -1;
}

// Only the name is replaced. Lines, order and current element still follow the old property until
// sellist_update or a new opening resets the list.
int sellist_set_main_prop(const char *name, const char *prop) {
  gui_sellistmain *f = sel_find_frame(name);
  if (!f || !prop) return 0;
  char *copy = strdup(prop);
  std::free(f->list_window->main_prop);
  f->list_window->main_prop = copy;
  return -1;
}

plist_elem *i_sellist_getprevelem(gui_sellistmain *frame) {
  return frame && frame->list_window ? frame->list_window->prev_elem : nullptr;
}

// Fills the list first and sizes the pop-up afterwards, since its height depends on the number of
// lines found. `height` is the most room it may take; the frame shrinks to whole lines.
int start_sellist(const char *name, gui_object *shell, gui_object *notified, int border_attr, int item_attr,
                  int scroll_attr, int x, int y, int width, int height, int above, plist *list, const char *prop,
                  int /*sb_thickness: the frame's relayout takes the top screen's*/, int mode) {
  if (!list) {
    OKU_LOG(40, SEL_MODULE, 0, "Bad end: %s", "No list");
    return 0;
  }
  gui_sellistmain *frame = sel_find_frame(name);
  if (!frame && !(frame = create_sellist(name, shell, notified, border_attr, item_attr, scroll_attr, x, y, width,
                                         height, mode, list, nullptr))) {
    OKU_LOG(40, SEL_MODULE, 0, "Bad end: %s", "Can't create the list");
    return 0;
  }
  gui_sellist *w = frame->list_window;
  // The frame is found by name and may have served another zone before, so the receiver is set at
  // each pop-up.
  if (mode == SEL_POPUP && notified) w->notified = notified;
  if (border_attr >= 0) frame->popup_shadow = static_cast<int16_t>(get_shad_num(border_attr, "IN"));
  if (w->dispmode == -1) w->dispmode = widget_option_number(list, "DISPMODE", 3);
  sellist_objinit(w, list, prop, mode);
  if (mode != SEL_POPUP) {
    // Unlike open_sellist, this moves an existing frame to the box given.
    i_move_resize(&frame->header, x, y, width, height);
    layout_in_screen(frame);
  } else {
    int n = w->line_height > 0 ? height / w->line_height : 0;
    // A height of 200 with lines of 18 has room for 11, but a list of 5 lines gets a window of 5.
    if (n > w->total_lines) n = w->total_lines;
    // Neither a list with nothing shown nor a height below one line opens a pop-up; the caller
    // gets 0.
    if (n == 0) {
      OKU_LOG(40, SEL_MODULE, 0, "Bad end: %s", "No line to show");
      return 0;
    }
    if (w->first_visible + n > w->total_lines) w->first_visible = w->total_lines - n;
    // Keeps the bottom edge fixed when opening upwards. For y 100, height 200, 5 lines of 18 and a
    // shadow of 2, y becomes 210, the frame starts at 206 and is 94 high, ending at 300 as the
    // full box would.
    if (above) y = y + height - n * w->line_height;
    const int s = get_shad_attr(&frame->header, frame->popup_shadow, 1);
    i_move_resize(&frame->header, x - s, above ? y - 2 * s : y, width + 2 * s, n * w->line_height + 2 * s);
    resize_sellist(frame);
  }
  w->line_height = sel_line_height(w);
  sel_set_vsb(w);
  i_show(&w->header);
  if (frame->hsb && w->widest) i_show(frame->hsb);
  i_show(&frame->header);
  // Taken in any mode, unlike open_sellist, which leaves the focus alone for mode 1.
  setfocus(&w->header, 1);
  sel_redraw(w);
  return -1;
}
