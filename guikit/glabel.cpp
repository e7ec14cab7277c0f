/*
 * Makes label records, gives them windows and draws their text inside a shadow frame.
 * declare_label fills the record and, when it has a parent, passes it to create_label, which opens
 * the window and installs label_proc; without a parent the record waits for a later create_label.
 * Text changes go through i_change_labelcont, which stores a private copy and repaints a shown
 * label at once, while GM_EXPOSE reaches draw_labelcont through label_proc. The attribute, screen
 * attribute, font and baseline kept in the record decide how draw_labelcont paints, so they have
 * to be set before the first exposure.
 */
#include "guikit/glabel.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshadow.h"
#include "runtime/log.h"

static constexpr int MODULE = 845;
static constexpr long LABEL_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

// The cast relies on the header being the first member of gui_label. A null or an object of
// another kind gives null, which the callers test instead of the type.
gui_label *as_label(gui_object *obj) {
  return obj && obj->type == GUI_LABEL ? reinterpret_cast<gui_label *>(obj) : nullptr;
}

gui_object *declare_label(const char *name, gui_object *parent, int x, int y, int width, int height, int attr) {
  GUI_ASSERT(name, nullptr);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", name);
  gui_object *obj = declare_xobject(GUI_LABEL, name, sizeof(gui_label), x, y, width, height, MODULE);
  if (!obj) return nullptr;
  gui_label *l = as_label(obj);
  l->baseline = -1;
  l->screen_attribute = -1;
  l->alignment = LABEL_CENTER;
  l->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("TEXT", "MAIN") : attr);
  l->shadow = static_cast<int16_t>(get_shad_num(l->attribute, "IN"));
  if (parent) {
    if (!create_label(obj, parent)) return nullptr;
  } else {
    obj->display = nullptr;
  }
  l->font = get_attr_font(global_rootid, l->attribute);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return obj;
}

int create_label(gui_object *label, gui_object *parent) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l, 0);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", label->name);
  // The parent's window must exist first, because the label's window is created inside it and
  // takes over its display.
  if (!parent || !is_windowed(parent) || !parent->display) {
    GUI_BAD_END(MODULE, "The label's parent has no window.");
    return 0;
  }
  // The window's background may come from the screen area, but l->attribute stays unchanged and
  // still supplies the text colour, the font and the shadow.
  int window_attr = l->attribute;
  // A label without a back colour of its own shows the screen area under it.
  if (parent->type == GUI_SCREEN && get_pixel(parent, l->attribute, 1) == -1) {
    int a = parent_attr_in_screen(label, parent);
    if (a != -1) {
      window_attr = a;
      l->screen_attribute = static_cast<int16_t>(a);
    }
  }
  if (!create_window(label, parent, label->x, label->y, label->width, label->height, window_attr, LABEL_EVENTS,
                     nullptr)) {
    GUI_BAD_END(MODULE, "Can't create label window.");
    return 0;
  }
  l->font = get_attr_font(label, l->attribute);
  // The procedure is in place before GM_CREATE goes out, so that message already finds it.
  label->class_proc = label_proc;
  send_msg(GM_CREATE, label, label, 0, 0);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return -1;
}

// Turns grid cells into pixels so that the text's baseline falls on the grid line below the row.
// With gy 40, border 5, ascent 11, descent 3 and shadow thickness 2, y is 40 - 11 - 2 + 5 = 32,
// the height is 14 + 4 = 18 and the baseline is 40 - 32 + 5 = 13, which is thickness plus ascent.
// It sets the record alone, so it belongs before create_label.
void calc_label_geom(gui_object *label, gui_object *screen) {
  gui_label *l = as_label(label);
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(l && s);
  l->font = get_attr_font(screen, l->attribute);
  GUI_ASSERT(l->font && l->font->font);
  int gx = 0, gy = 0;
  calc_geom(l->grid_x, l->grid_y + 1, s->factors, &gx, &gy);
  const int t = get_shad_attr(screen, l->shadow, 1);
  const int ascent = l->font->font->ascent;
  int line = ascent + l->font->font->descent;
  // Rounded up to an even height: a line of 15 pixels takes 16.
  if (line % 2) ++line;
  const int border = s->border;
  label->x = gx + border;
  label->y = gy - ascent - t + border;
  label->height = line + 2 * t;
  label->width = calc_width(l->grid_width, s->factors);
  l->baseline = static_cast<int16_t>(gy - label->y + border);
}

// Replaces the text without drawing the new one. The old text is wiped inside the shadow, so the
// frame stays on the screen. The argument must not point into the label's own text, which is freed
// before the copy is made.
void i_set_labelcont(gui_object *label, const char *text) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l);
  if (l->text) {
    if (label->display) {
      const int t = get_shad_attr(label, l->shadow, 1);
      clear_area(label, t, t, label->width - 2 * t, label->height - 2 * t);
    }
    std::free(l->text);
    l->text = nullptr;
  }
  if (text) l->text = strdup(text);
}

void i_change_labelcont(gui_object *label, const char *text) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l);
  if (!label->display) {
    // Shown at the first exposure of the window still to come.
    std::free(l->text);
    l->text = text ? strdup(text) : nullptr;
    return;
  }
  i_set_labelcont(label, text);
  // A hidden label just keeps the new text; its next exposure paints it.
  if (label->flags & OBJ_SHOWN) draw_labelcont(label, 0);
}

void free_label_parts(gui_object *label) {
  gui_label *l = as_label(label);
  if (!l) return;
  std::free(l->text);
  std::free(l->field);
  l->text = l->field = nullptr;
}

const char *i_get_labelcont(gui_object *label) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l, nullptr);
  return l->text && *l->text ? l->text : nullptr;
}

void draw_labelshadow(gui_object *label) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l && label->display);
  draw_shadow(label, 0, 0, label->width, label->height, l->attribute, get_shad_attr(label, l->shadow, 2),
              get_shad_attr(label, l->shadow, 1), nullptr);
}

void draw_labelstring(gui_object *label, int inset, GC gc, int y, const char *line) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l && line && l->font);
  const int len = static_cast<int>(std::strlen(line));
  const int tw = text_width(l->font, line, len);
  int x = 0;
  // For a label 100 wide, a text 40 wide and an inset of 2, left gives x 4, right gives 54 and
  // centre gives 30. A centred text wider than the label gets a negative x and loses both ends. An
  // unknown alignment starts at 0.
  switch (l->alignment) {
    case LABEL_LEFT: x = inset + 2; break;
    case LABEL_RIGHT: x = label->width - tw - inset - 4; break;
    case LABEL_CENTER: x = (label->width - tw) / 2; break;
    default: break;
  }
  draw_string(label->display, label->window, l->font, gc, x, y, line, len);
}

// The lines of a text: a final line feed ends the last line and opens none.
static std::vector<std::string> lines_of(const char *text) {
  std::vector<std::string> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    // Empty lines in the middle are kept: "a", two line feeds, "b" and a final line feed give "a",
    // "" and "b".
    std::size_t nl = rest.find('\n');
    lines.emplace_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

void draw_labelcont(gui_object *label, int) {
  gui_label *l = as_label(label);
  GUI_ASSERT(l && label->display);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", label->name);
  // A label may get here without a font, so it is looked up at the first drawing.
  if (!l->font) l->font = get_attr_font(label, l->attribute);
  GUI_ASSERT(l->font && l->font->font);
  const int t = get_shad_attr(label, l->shadow, 1);
  const int ascent = l->font->font->ascent, line_height = ascent + l->font->font->descent;
  GC gc = gc_for_transparent_obj(label, l->attribute, l->screen_attribute, l->font->font, 0);
  if (!gc) return;
  if (l->text && *l->text) {
    const std::vector<std::string> lines = lines_of(l->text);
    if (lines.size() == 1) {
      // The baseline from the grid layout counts for one line alone; several lines are centred as
      // a block below.
      const int y = l->baseline != -1 ? l->baseline : (label->height - line_height) / 2 + ascent;
      draw_labelstring(label, t, gc, y, lines[0].c_str());
    } else {
      // Three lines of 14 pixels in a height of 60 start at 9, so with an ascent of 11 their
      // baselines lie at 20, 34 and 48. A block taller than the label gets a negative top and is
      // cut at both ends.
      int top = (label->height - static_cast<int>(lines.size()) * line_height) / 2;
      for (const std::string &line : lines) {
        draw_labelstring(label, t, gc, top + ascent, line.c_str());
        top += line_height;
      }
    }
  }
  // The frame is drawn last, over any text that runs into it, and also when the label has no text.
  draw_labelshadow(label);
  OKU_LOG(80, MODULE, 0, "Normal end");
}

int label_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_label *l = as_label(obj);
  GUI_ASSERT(l, 0);
  int r = 0;
  switch (msg) {
    case GM_EXPOSE:
      draw_labelcont(obj, 0);
      r = -1;
      break;
    case GM_HELP:
      // The answer is -1 when the help was shown, else 0, as for a message not handled here.
      r = show_help(obj, l->attribute, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, l->attribute, nullptr, -1);
      r = -1;
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
