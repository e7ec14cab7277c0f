// The frame of a selection list: its procedure, its shadow, the column header of a
// multi-column list with click-to-sort, and the layout of its parts when the frame
// or its screen is resized.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "guiwidgets/widget_open.h"

static constexpr const char *ARROW_NONE = "arr_nt.rgb", *ARROW_UP = "arr_up.rgb", *ARROW_DOWN = "arr_dn.rgb";
static constexpr int LABEL_ALIGN_LEFT = 2;
static constexpr int BUTTON_RELEASE_BIT = 16;

// The n-th tab-separated field of a text.
static std::string field(const char *text, int n) {
  // Counts from 0: field 1 of "a\tb" is "b". Asking past the last field gives an empty string.
  const char *s = text;
  for (; n > 0 && s; --n) {
    s = std::strchr(s, '\t');
    if (s) ++s;
  }
  if (!s) return {};
  const char *tab = std::strchr(s, '\t');
  return tab ? std::string(s, static_cast<std::size_t>(tab - s)) : std::string(s);
}

// The dots of the rule's n-th run (up to its mark).
static int rule_run(const char *rule, int n) {
  // Each pass skips one run with its mark: run 1 of "..T....T" is 4. Past the rule's end the
  // answer is 0.
  const char *r = rule;
  for (; n > 0 && *r; --n) {
    while (*r == '.') ++r;
    if (*r) ++r;
  }
  int dots = 0;
  while (r[dots] == '.') ++dots;
  return dots;
}

// Creates the buttons on the first call; later calls, made on each resize, only move them. The
// number of columns and the labels stay as first set.
void i_set_header(gui_sellistmain *f, gui_sellist *w) {
  const char *titles = sel_option(w, "HEADER_TITLE");
  if (!titles) return;
  const char *rule = sel_option(w, "FORMAT_RULE");
  if (!rule) {
    OKU_LOG(10, SEL_MODULE, 0, "No header for %s: HEADER_TITLE without FORMAT_RULE", f->header.name);
    return;
  }
  char title[1024];
  std::snprintf(title, sizeof title, "%s", titles);
  const char *rel = sel_option(w, "HEADER_ATTR");
  const int attr = rel ? rel_get_attr_num("SELLIST", std::atoi(rel)) : get_attr_num("SELLIST", "SCROLL");
  if (!f->header_buttons) {
    int columns = 1;
    // One column more than there are tabs.
    for (const char *c = title; *c; ++c) columns += *c == '\t';
    f->header_buttons = static_cast<gui_object **>(std::calloc(static_cast<std::size_t>(columns), sizeof(gui_object *)));
    if (!f->header_buttons) return;
    f->header_count = static_cast<int16_t>(columns);
  }
  const int L = static_cast<int>(std::strlen(rule)) + 1;
  const int s = sel_s(f);
  const int fh = w->font && w->font->font ? w->font->font->ascent + w->font->font->descent : 0;
  int x = 0;
  for (int k = 0; k < f->header_count; ++k) {
    int width = sellist_column_width(w->header.width, rule_run(rule, k), L);
    // The last button ignores the rule and reaches the frame's right edge, so the header also
    // covers the room above the vertical scroll bar.
    if (k == f->header_count - 1) width = f->header.width - x;
    // The first button also spans the frame's shadow and the mark column, which lie left of the
    // first text column.
    if (k == 0) width += s + ((w->mode == 2 || w->mode == 3) ? w->line_height : 0);
    // X does not allow a window of zero width.
    if (width < 1) width = 1;
    const std::string label = " " + field(title, k);
    gui_object *b = f->header_buttons[k];
    if (!b) {
      char name[512];
      std::snprintf(name, sizeof name, "%s_but%d", f->header.name, k);
      if (!(b = declare_button(name, &f->header, x, 0, width, 1, attr))) {
        GUI_BAD_END(SEL_MODULE, "Can't declare a header button.");
        return;
      }
      f->header_buttons[k] = b;
      as_button(b)->alignment = LABEL_ALIGN_LEFT;
      i_set_buttonlabel(b, label.c_str());
      char *names[] = {const_cast<char *>(ARROW_NONE)};
      i_set_button_image(b, ARROW_NONE, ARROW_NONE, names, 1, -1, -1, b);
    }
    const gui_button *bb = as_button(b);
    int text_h = 0;
    gettextbox(b, bb->font ? bb->font : w->font, label.c_str(), nullptr, &text_h, nullptr, nullptr, nullptr);
    i_move_resize(b, x, 0, width, text_h + fh / 2);
    i_show(b);
    // Advances by the width the button really has after the move.
    x += b->width;
  }
  // The options apply only while no order or column has been set, so a resize does not undo a sort
  // the user chose by clicking.
  if (w->sort_order == 0) w->sort_order = widget_option_number(w->list, "SORT_ORDER", 0);
  if (w->sort_column == -1) w->sort_column = widget_option_number(w->list, "SORT_COLUMN", 0);
}

// A click on the sorted column reverses it; a click on another clears the old arrow and starts
// that column at order 1. An order of 0 becomes -1, since negating it would change nothing.
static void click_to_sort(gui_sellistmain *f, int k) {
  gui_sellist *w = f->list_window;
  gui_object *b = f->header_buttons[k];
  if (k == w->sort_column) {
    w->sort_order = -w->sort_order;
    if (w->sort_order == 0) w->sort_order = -1;
  } else {
    if (w->sort_column >= 0 && w->sort_column < f->header_count && f->header_buttons[w->sort_column])
      i_change_buttonimage(f->header_buttons[w->sort_column], ARROW_NONE);
    w->sort_column = k;
    w->sort_order = 1;
  }
  i_change_buttonimage(b, w->sort_order == 1 ? ARROW_UP : ARROW_DOWN);
  // The sort fields are already set at this point, so the update can use them.
  sellist_update(f->header.name, nullptr);
}

// A pop-up has its shadow round the whole frame. Otherwise it surrounds only the list window,
// leaving out header and scroll bars.
static void draw_frame_shadow(gui_sellistmain *f) {
  gui_sellist *w = f->list_window;
  const int s = sel_s(f);
  if (s <= 0 || !f->header.display || !(f->header.flags & OBJ_SHOWN)) return;
  const bool popup = w->mode == SEL_POPUP;
  const int shadow = popup ? f->popup_shadow : f->border_shadow;
  const int style = get_shad_attr(&f->header, shadow, 2);
  if (popup)
    draw_shadow(&f->header, 0, 0, f->header.width, f->header.height, f->border_attr, style, s, nullptr);
  else
    draw_shadow(&f->header, 0, sel_header_height(f), w->header.width + 2 * s, w->header.height + 2 * s, f->border_attr,
                style, s, nullptr);
}

void resize_sellist(gui_sellistmain *f) {
  gui_sellist *w = f->list_window;
  if (!w) return;
  gui_object *screen = find_top_screen(&f->header);
  const int th = get_scroll_thick(screen ? screen : &f->header);
  const int s = sel_s(f), fw = f->header.width, fh = f->header.height;
  const bool hsb_shown = f->hsb && (f->hsb->flags & OBJ_SHOWN);
  // Room for the horizontal bar is kept only while it is shown and some line needs it.
  const int below = w->widest > 0 && hsb_shown ? th : 0;
  if (w->mode != SEL_POPUP) {
    w->hpos = 0;
    // The header comes before its height is read, as the buttons may be created or change height
    // here.
    i_set_header(f, w);
    const int hh = sel_header_height(f);
    i_move_resize(&w->header, s, s + hh, fw - th - 2 * s, fh - 2 * s - hh - below);
    w->line_height = sel_line_height(w);
    sel_count_lines(w);
    const int v = w->line_height > 0 ? w->header.height / w->line_height : 0;
    // Keeps the last page full: 50 lines with 12 visible allow at most 38 as the first, so 45
    // becomes 38. A list shorter than the window gives a negative number, raised to 0 below.
    if (w->first_visible > w->total_lines - v) w->first_visible = w->total_lines - v;
    if (w->first_visible < 0) w->first_visible = 0;
    if (f->vsb) i_move_resize(f->vsb, fw - th, hh, th, fh - hh);
    if (hsb_shown) i_move_resize(f->hsb, 0, fh - th, fw - th, th);
  } else {
    // A pop-up has no header, and its bars lie inside its shadow. Line height, line count and
    // scroll position are left as they are.
    i_move_resize(&w->header, s, s, fw - th - 2 * s, fh - 2 * s - below);
    if (f->vsb) i_move_resize(f->vsb, fw - th - s, s, th, fh - 2 * s);
    if (hsb_shown) i_move_resize(f->hsb, s, fh - th - s, fw - th - 2 * s, th);
  }
  // Both scroll bars are set last, from the sizes and counts worked out above.
  sel_set_vsb(w);
  if (f->hsb) sel_scroll_range(f->hsb, w->widest, w->header.width, w->hpos);
}

void sellist_resize(gui_object *obj, int, int, int, int) {
  if (!obj || obj->type != GUI_SELLISTMAIN || !obj->parent) return;
  auto *f = reinterpret_cast<gui_sellistmain *>(obj);
  if (!f->list_window) return;
  gui_object *p = obj->parent;
  const int32_t opts = f->list_window->options;
  // Keeps the original gap to the parent: a parent grown from 600 to 800 widens a list of 200 to
  // 800 - (600 - 200) = 400. SEL_VERTI fixes the width and SEL_HORIZ the height.
  const int width = opts & SEL_VERTI ? obj->orig_width : p->width - (p->orig_width - obj->orig_width);
  const int height = opts & SEL_HORIZ ? obj->orig_height : p->height - (p->orig_height - obj->orig_height);
  i_resize(obj, width, height);
}

static int header_index(gui_sellistmain *f, gui_object *obj) {
  for (int k = 0; k < f->header_count; ++k)
    if (f->header_buttons[k] && f->header_buttons[k] == obj) return k;
  return -1;
}

// Handles the frame's own messages and sends the others meant for it or its scroll bars to the
// list window. The result, mostly 0 or -1, goes through widget_answer in each case.
int selmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  auto *f = reinterpret_cast<gui_sellistmain *>(obj);
  gui_sellist *w = f->list_window;
  int r = 0;
  switch (msg) {
    // These are not handled here: they leave with 0, and widget_answer gets them.
    case GM_JOURNAL_SELECT: case GM_SELLIST_ACTIVATE: case GM_SELLIST_DONE: case GM_SELLIST_MOTION:
    case GM_SELLIST_SELECT: case GM_SELLIST_UPDATE:
      break;
    case GM_CREATE:
      r = dest != obj ? -1 : 0;
      break;
    case GM_BUTTON: {
      if (dest == obj) break;
      // Button messages from the frame's children are answered with -1 even if they come from no
      // header button; sorting starts only when the release bit is set.
      r = -1;
      const int k = header_index(f, dest ? dest : src);
      if (k >= 0 && (wparam & BUTTON_RELEASE_BIT) && w) click_to_sort(f, k);
      break;
    }
    case GM_EXPOSE:
      if (dest == obj && w) draw_frame_shadow(f);
      break;
    case GM_GEOM:
      if (dest != obj) break;
      // The parts are laid out first, because the shadow is drawn round the list window's new
      // size.
      resize_sellist(f);
      draw_frame_shadow(f);
      r = -1;
      break;
    case GM_HELP:
      r = show_help(obj, f->border_attr, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, f->border_attr, nullptr, -1);
      r = -1;
      break;
    default: {
      // The list window's procedures answer for the frame and its scroll bars (a Tab
      // key stays unhandled there, so the toolkit moves the focus).
      if (w && (dest == obj || (dest && (dest == f->vsb || dest == f->hsb))))
        r = send_msg_uniq_dest(msg, src, &w->header, wparam, lparam);
      break;
    }
  }
  return widget_answer(SEL_MODULE, r, obj, msg, wparam, lparam);
}
