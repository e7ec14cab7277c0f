/*
 * Implements push, check, radio, resize and flat buttons: their creation, placing, drawing and
 * reaction to keys, pointer, focus and timers. A button is declared first and gets its window
 * either at once or later, when a parent with a window is known; state may be changed before that,
 * and drawing waits until the display is set. Events reach the class procedure, which turns them
 * into a press or a release; these change the state bits, repaint, and then post a message for the
 * program. Drawing puts the mark or image first, then the label, and the label's drawing finishes
 * with the focus ring and relief. Glow animation advances by one frame per timer, and the drag of
 * a resize button keeps its data in one record shared by the whole program.
 */
#include "guikit/gbutton.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/gil_image.h"
#include "guikit/gimage.h"
#include "guikit/gmenu.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gtip.h"
#include "runtime/log.h"

static constexpr int MODULE = 805;
// ButtonMotionMask reports motion only while a pointer button is held, which is all that dragging
// a resize button needs.
static constexpr long BUTTON_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                      EnterWindowMask | LeaveWindowMask | ButtonMotionMask | ExposureMask;

// Checks the type tag before the cast, so null and objects of other types both give null; the
// other methods use this as their argument check. The cast relies on the object header being the
// start of gui_button.
gui_button *as_button(gui_object *obj) {
  return obj && obj->type == GUI_BUTTON ? reinterpret_cast<gui_button *>(obj) : nullptr;
}

// A null name, an unknown one or the name of another kind of object gives null, and the setters
// that take a name then do nothing.
static gui_button *named_button(const char *name) { return name ? as_button(name_to_object(name, 0)) : nullptr; }

static bool has_label(const gui_button *b) { return b->label && *b->label; }
static int button_has_label(gui_object *button);

// ---- creation and geometry ----

gui_object *declare_button(const char *name, gui_object *parent, int x, int y, int width, int height, int attr) {
  GUI_ASSERT(name, nullptr);
  OKU_LOG(80, MODULE, 0, "Entering(%s)", name);
  gui_object *obj = declare_xobject(GUI_BUTTON, name, sizeof(gui_button), x, y, width, height, MODULE);
  if (!obj) return nullptr;
  gui_button *b = as_button(obj);
  // The label must be heap memory from the start, because replacing it or freeing the button
  // passes it to free.
  b->label = strdup("");
  b->kind = BUTTON_PUSH;
  // -1 means that no baseline was computed; draw_button_label then centres the text by the height
  // of a letter. Only calc_button_geom sets another value.
  b->baseline = -1;
  // The attribute has to be settled before the two shadow numbers, which are looked up from it.
  b->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("BUTTON", "MAIN") : attr);
  b->shadow_in = static_cast<int16_t>(get_shad_num(b->attribute, "IN"));
  b->shadow_out = static_cast<int16_t>(get_shad_num(b->attribute, "OUT"));
  if (parent) {
    if (!create_button(obj, parent)) return nullptr;
  } else {
    // A null display marks a button without a window; the state and label setters test it before
    // they draw.
    obj->display = nullptr;
  }
  OKU_LOG(80, MODULE, 0, "Normal end");
  return obj;
}

// The bits are tested in this order, so with several set the first match names the section. Push
// and flat buttons fall through to BUTTON.
static const char *kind_section(const gui_button *b) {
  if (b->kind & BUTTON_CHECK) return "CHECK_BUTTON";
  if (b->kind & BUTTON_RADIO) return "RADIO_BUTTON";
  if (b->kind & BUTTON_RESIZE) return "RESIZE_BUTTON";
  return "BUTTON";
}

// A check or radio button without an image draws its own box or ring.
static bool draws_mark(const gui_button *b) {
  // A name counts as much as a loaded image, so a button whose images are still to be loaded is
  // not measured or drawn with a mark.
  return (b->kind & (BUTTON_CHECK | BUTTON_RADIO)) && !b->image && !b->image_name;
}

// The room before the label: the image, or the box or ring, and a gap of 3 pixels.
static int leading_width(const gui_button *b) {
  if (b->image) return b->image_width + 3;
  if (draws_mark(b)) return BUTTON_MARK_SIDE + 3;
  return 0;
}

// The screen whose areas, grid and frame a button uses.
static gui_object *screen_of(gui_object *parent) {
  return parent && parent->type == GUI_SCREEN ? parent : visible_parent_screen(parent);
}

// Returns -1 on success and 0 on failure. The order matters: images are loaded before the
// geometry, which adds their size, and the geometry is computed before the window is made from it.
int create_button(gui_object *button, gui_object *parent) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b, 0);
  OKU_LOG(80, MODULE, 0, "Entering(%s)", button->name);
  if (!parent || !is_windowed(parent) || !parent->display) {
    GUI_BAD_END(MODULE, "The button's parent has no window.");
    return 0;
  }
  image_button_has_label = button_has_label;
  gui_object *screen = screen_of(parent);
  int window_attr = b->attribute;
  // The window's attribute is chosen while the button's own is still -1: the window takes the one
  // found in the screen around it, and the button then draws with the MAIN entry of its kind.
  // After the assignment below the two cases could no longer be told apart.
  if (b->attribute == -1) {
    window_attr = screen ? parent_attr_in_screen(button, screen) : -1;
    b->attribute = static_cast<int16_t>(get_attr_num(kind_section(b), "MAIN"));
  }
  // The button's own name list is passed back in; i_set_button_image recognises the pointer and
  // neither copies nor frees it.
  if (b->image_name && !i_set_button_image(button, b->image_name, b->insensitive_name, b->glow_names,
                                           b->glow_count, b->image_width, b->image_height, parent)) {
    GUI_BAD_END(MODULE, "Can't find the button's images.");
    return 0;
  }
  // Buttons of the resource files are placed on their screen's grid; declared ones
  // keep the pixel geometry they were given.
  if (button->anchor != ANCHOR_NONE && screen) calc_button_geom(button, screen);
  // X refuses a window with a zero width or height, so an empty button still gets one pixel each
  // way.
  if (!create_window(button, parent, button->x, button->y, std::max(button->width, 1), std::max(button->height, 1),
                     window_attr, BUTTON_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create button window.");
    return 0;
  }
  // With an image and no label, the first glow frame also becomes the window's background.
  if (b->image && !has_label(b) && b->glow_frames && b->glow_frames[0]) set_back_image(button, b->glow_frames[0]);
  b->font = get_attr_font(button, b->attribute);
  button->class_proc = button_proc;
  // Check and radio buttons with no alignment chosen get 2, which puts the label directly after
  // the mark instead of centring it.
  if ((b->kind & (BUTTON_CHECK | BUTTON_RADIO)) && b->alignment == 0) b->alignment = 2;
  io_object(button);
  set_pointer(button, BUTTON_POINTER);
  send_msg(GM_CREATE, button, button, 0, 0);
  // A continue_flag of -1 means an endless cycle: this call shows the next frame and arms the
  // timer for the one after.
  if (b->continue_flag == -1) button_glow_animation(button, 0);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return -1;
}

// Turns the grid place into pixels relative to the screen. For a labelled button the grid line is
// the text's baseline, so labels of different fonts in one row line up.
void calc_button_geom(gui_object *button, gui_object *screen) {
  gui_button *b = as_button(button);
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(b && s);
  int gx = 0, gy = 0;
  // The line below the button's row is taken, hence grid_y + 1, as text stands on the bottom of
  // its row.
  calc_geom(b->grid_x, b->grid_y + 1, s->factors, &gx, &gy);
  int x = gx, y = gy, w = 0, h = 0;
  if (has_label(b) || (b->kind & BUTTON_FLAT)) {
    // The screen places its buttons before creating them: a button of a resource file
    // still has no attribute then, and is measured in its kind's default one, which
    // the creation gives it.
    const int attr = b->attribute != -1 ? b->attribute : get_attr_num(kind_section(b), "MAIN");
    b->font = get_attr_font(screen, attr);
    GUI_ASSERT(b->font && b->font->font);
    const int t = get_shad_attr(screen, b->shadow_in, 1);
    const int ascent = b->font->font->ascent;
    // The box is built around the baseline. With gy 40, ascent 12, descent 3 and relief 2, y is
    // 26, h is 19 and the baseline kept is 14, counted from the window's top.
    y = gy - ascent - t;
    h = ascent + b->font->font->descent + 2 * t;
    if (has_label(b)) {
      w = text_width(b->font, b->label, static_cast<int>(std::strlen(b->label))) + 2 * t + 2;
      b->baseline = gy - y;
    }
  }
  // A width given in grid units replaces the measured text width, but the room for an image or
  // mark is still added to it below.
  if (b->grid_width) w = calc_width(b->grid_width, s->factors);
  if (b->image) {
    h = std::max(h, b->image_height);
    w += b->image_width + (has_label(b) ? 3 : 0);
  } else if (draws_mark(b)) {
    const int t = get_shad_attr(screen, b->shadow_in, 1);
    // A mark taller than the text makes the button grow equally up and down. If the text gave 14
    // and the mark needs 18, y moves up by 2; draw_button_label later adds the same 2 to the
    // baseline, so the text stays on its grid line.
    if (h < BUTTON_MARK_SIDE + 2 * t) {
      y -= (BUTTON_MARK_SIDE + 2 * t - h) / 2;
      h = BUTTON_MARK_SIDE + 2 * t;
    }
    w += leading_width(b);
  }
  // The orig_ copies are the reference that button_resize starts from, so repeated resizes do not
  // add up rounding errors.
  button->x = button->orig_x = x;
  button->y = button->orig_y = y;
  button->width = button->orig_width = w;
  button->height = button->orig_height = h;
}

// Places the button again after its parent changed size. For the corner anchors the original x and
// y are distances from that corner; otherwise they are scaled by ax and ay in thousandths, so x
// 100 with ax 1500 and bx 0 gives 150 plus the border.
void button_resize(gui_object *button, int ax, int ay, int bx, int by) {
  GUI_ASSERT(as_button(button) && button->parent);
  gui_object *p = button->parent;
  gui_screen *ps = as_screen(p);
  const int t = ps ? ps->border : 0;
  const int x0 = button->orig_x, y0 = button->orig_y, w0 = button->orig_width, h0 = button->orig_height;
  const int W = p->width, H = p->height;
  int x, y;
  switch (button->anchor) {
    case ANCHOR_C1: case ANCHOR_C1L: x = x0 + t; y = y0 + t; break;
    // Measured from the right edge: with W 400, x0 10, w0 40 and a border of 2, x is 346, leaving
    // 14 pixels to the right, which is x0 plus twice the border.
    case ANCHOR_C2: x = W - x0 - w0 - 2 * t; y = y0 + t; break;
    case ANCHOR_C3: x = W - x0 - w0 - 2 * t; y = H - y0 - h0 - 2 * t; break;
    case ANCHOR_C4: case ANCHOR_C4L: x = x0 + t; y = H - y0 - h0 - 2 * t; break;
    default: x = (x0 * ax + bx) / 1000 + t; y = (y0 * ay + by) / 1000 + t; break;
  }
  const bool bar = button->anchor == ANCHOR_C4L || button->anchor == ANCHOR_C1L;
  // The two L anchors make a bar that follows the parent's width; other buttons keep their
  // original width.
  const int w = bar ? W - 4 * t : w0;
  // Moved twice so that the window is always redrawn.
  i_move_resize(button, x, y, w + 1, h0 + 1);
  i_move_resize(button, x, y, w, h0);
}

// ---- label, state, images, tip, PARAM ----

void i_set_buttonlabel(gui_object *button, const char *text) {
  // Replaces the label and derives the mnemonic from it, without redrawing or measuring again. The
  // old label is freed before the new text is copied, so text must not point into it. Null removes
  // both label and mnemonic.
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  std::free(b->label);
  b->label = nullptr;
  b->mnemonic = 0;
  if (!text) return;
  b->label = strdup(text);
  if (b->label) b->mnemonic = get_mnemonic(b->label);
}

const char *i_get_buttonlabel(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b, nullptr);
  return b->label;
}

void i_change_buttonlabel(gui_object *button, const char *text) {
  GUI_ASSERT(as_button(button));
  i_set_buttonlabel(button, text);
  if (!button->display) return;
  // The window is cleared first, since drawing a shorter label would leave the end of the old one
  // visible.
  clear(button);
  refresh_button(button);
}

void change_buttonlabel(const char *name, const char *text) {
  if (gui_button *b = named_button(name)) i_change_buttonlabel(&b->header, text);
}

// Answers 1 for on and 2 for off, the same coding that GM_STATE_MODIFIED carries; an object that
// is no button also gives 2.
int i_get_buttonstate(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b, 2);
  return b->state & BUTTON_ON ? 1 : 2;
}

// State 2 turns the button off and any other value turns it on. Unlike button_press, this posts no
// message, so a program can set a state without being told of it.
void i_change_buttonstate(gui_object *button, int state) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  if (state == 2) {
    b->state &= ~BUTTON_ON;
  } else {
    b->state |= BUTTON_ON;
    // Only a radio button turned on releases the others of its family.
    button_only_one_radio_pressed(button);
  }
  if (button->display) draw_button_button(button, is_sensitive(button));
}

void change_buttonstate(const char *name, int state) {
  if (gui_button *b = named_button(name)) i_change_buttonstate(&b->header, state);
}

// Records the size of the image found in the button, so after several calls the last one found
// decides image_width and image_height.
static gui_image *find_sized(gui_button *b, gui_object *requester, const char *name, int width, int height) {
  gui_image *image = find_image(requester, name, width, height);
  if (!image) {
    GUI_BAD_END(MODULE, "Can't find a button image.");
    return nullptr;
  }
  b->image_width = image->width;
  b->image_height = image->height;
  return image;
}

static void free_names(char **names, int count) {
  if (!names) return;
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

// Loads the insensitive image, the normal one and then the glow frames, so the last frame sets the
// size used for the layout. Returns 0 as soon as a lookup fails, and at least one frame is
// required.
int i_set_button_image(gui_object *button, const char *image, const char *insensitive, char **glow_names,
                       int glow_count, int width, int height, gui_object *requester) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b, 0);
  b->image = nullptr;
  if (insensitive && !(b->insensitive_image = find_sized(b, requester, insensitive, width, height))) return 0;
  if (image && !(b->image = find_sized(b, requester, image, width, height))) return 0;
  if (glow_count <= 0) {
    GUI_BAD_END(MODULE, "A button needs one glow frame at least.");
    return 0;
  }
  // A foreign list is copied, as the button frees its names itself. When the caller passes the
  // button's own list, freeing it here would destroy the names that are read below.
  if (glow_names != b->glow_names) {
    auto **names = static_cast<char **>(std::calloc(static_cast<std::size_t>(glow_count), sizeof(char *)));
    if (!names) {
      GUI_BAD_END(MODULE, "No memory for the glow frames.");
      return 0;
    }
    for (int i = 0; i < glow_count; ++i) names[i] = glow_names && glow_names[i] ? strdup(glow_names[i]) : nullptr;
    // The old list has to go before glow_count changes, because the old count says how many names
    // it holds.
    free_names(b->glow_names, b->glow_count);
    b->glow_names = names;
  }
  b->glow_count = glow_count;
  auto **frames = static_cast<gui_image **>(std::calloc(static_cast<std::size_t>(glow_count), sizeof(gui_image *)));
  if (!frames) {
    GUI_BAD_END(MODULE, "No memory for the glow frames.");
    return 0;
  }
  // Only the array of pointers is freed, not the images it points to.
  std::free(b->glow_frames);
  b->glow_frames = frames;
  // A shorter list may leave the animation past its end: index 3 with two new frames restarts at
  // 0.
  if (b->glow_index >= glow_count) b->glow_index = 0;
  for (int i = 0; i < glow_count; ++i) {
    if (!b->glow_names[i] || !(frames[i] = find_sized(b, requester, b->glow_names[i], width, height))) return 0;
  }
  return -1;
}

// Frees the strings and arrays that the button holds, but neither the images nor the button
// itself. Pointers are nulled and the glow count is zeroed, so a second call finds nothing to free
// and the animation has no frames to step through.
void free_button_parts(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  for (char **text : {&b->label, &b->tip, &b->param, &b->image_name, &b->insensitive_name}) {
    std::free(*text);
    *text = nullptr;
  }
  free_names(b->glow_names, b->glow_count);
  b->glow_names = nullptr;
  std::free(b->glow_frames);
  b->glow_frames = nullptr;
  b->glow_count = 0;
}

void i_change_buttonimage(gui_object *button, const char *image) {
  GUI_ASSERT(as_button(button));
  if (!button->display) return;
  // One name serves as normal image, insensitive image and sole glow frame. The local array may go
  // out of scope afterwards because its names are copied, and the copy only reads them, which
  // makes the const_cast harmless.
  char *names[] = {const_cast<char *>(image)};
  i_set_button_image(button, image, image, names, 1, -1, -1, button);
  clear(button);
  refresh_button(button);
}

void change_buttonimage(const char *name, const char *image) {
  if (gui_button *b = named_button(name)) i_change_buttonimage(&b->header, image);
}

void i_set_button_loaded_image(gui_object *button, gui_image *image) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  b->image = image;
}

// An empty text is stored as null, so a plain null test tells whether there is anything to show.
static void replace_text(char *&field, const char *text) {
  std::free(field);
  field = text && *text ? strdup(text) : nullptr;
}

void i_button_set_tip(gui_object *button, const char *text) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  replace_text(b->tip, text);
  // A tip that is open now would still show the old text.
  close_tip();
}

void button_set_tip(const char *name, const char *text) {
  if (gui_button *b = named_button(name)) i_button_set_tip(&b->header, text);
}

// Keeps the text that button_release hands to execute_item. An empty text is kept as such here,
// unlike a tip.
void i_set_button_param(gui_object *button, const char *text) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  std::free(b->param);
  b->param = text ? strdup(text) : nullptr;
}

// ---- drawing ----

void refresh_button(gui_object *button) {
  GUI_ASSERT(as_button(button));
  const int sensitive = is_sensitive(button);
  draw_button_button(button, sensitive);
  draw_button_label(button, sensitive);
}

// The box of a check button or the ring of a radio button, centred in the button's
// height inside the relief's left edge, and inside it the state: a filled square or
// dot when on, the background when off.
static void draw_button_mark(gui_object *button, gui_button *b, int sensitive) {
  // Kind 1 draws the sensitive state and kind 7 the insensitive one; kind 2 fills with the
  // background.
  GC fg = get_gc(button, b->attribute, sensitive ? 1 : 7), bg = get_gc(button, b->attribute, 2);
  GUI_ASSERT(fg && bg);
  Display *dpy = button->display;
  const int t = get_shad_attr(button, b->shadow_in, 1);
  // The mark shrinks to fit a low button, but not below 7 pixels, so that the inner dot of side -
  // 6 still has at least one.
  const int side = std::max(std::min(BUTTON_MARK_SIDE, button->height - 2 * t), 7);
  const int x = t, y = (button->height - side) / 2;
  // X takes sizes as unsigned numbers, so a negative one would turn into a huge one.
  const auto u = [](int v) { return static_cast<unsigned>(std::max(v, 1)); };
  const bool on = (b->state & BUTTON_ON) != 0;
  if (b->kind & BUTTON_RADIO) {
    // Filling with the background first erases an earlier dot, so a change of state can redraw the
    // mark without clearing the window. Arc angles are in 64ths of a degree.
    XFillArc(dpy, button->window, bg, x, y, u(side), u(side), 0, 360 * 64);
    XDrawArc(dpy, button->window, fg, x, y, u(side - 1), u(side - 1), 0, 360 * 64);
    if (on) XFillArc(dpy, button->window, fg, x + 3, y + 3, u(side - 6), u(side - 6), 0, 360 * 64);
  } else {
    XFillRectangle(dpy, button->window, bg, x, y, u(side), u(side));
    // An X outline covers one pixel more than its given size, hence side - 1. The filled part is
    // inset by 3 on every side: a mark of 13 gets a square of 7.
    XDrawRectangle(dpy, button->window, fg, x, y, u(side - 1), u(side - 1));
    if (on) XFillRectangle(dpy, button->window, fg, x + 3, y + 3, u(side - 6), u(side - 6));
  }
}

// Draws the mark or the image that fits the state: an insensitive push button shows its
// insensitive image if it has one, a button that is on shows the normal image, and otherwise the
// current glow frame is shown.
void draw_button_button(gui_object *button, int sensitive) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b && button->display);
  if (draws_mark(b)) {
    draw_button_mark(button, b, sensitive);
    return;
  }
  if (!b->image) return;
  const bool push = (b->kind & BUTTON_PUSH) != 0;
  // Only a labelled push button that is not flat has a relief around its image, so only there does
  // the image start inside it.
  const int x = push && has_label(b) && !(b->kind & BUTTON_FLAT) ? get_shad_attr(button, b->shadow_in, 1) : 0;
  gui_image *image;
  int kind = 0;
  if (push && !sensitive && b->insensitive_image) {
    image = b->insensitive_image;
  } else if (b->state & BUTTON_ON) {
    image = b->image;
  } else {
    image = b->glow_frames && b->glow_index >= 0 && b->glow_index < b->glow_count ? b->glow_frames[b->glow_index]
                                                                                    : nullptr;
    kind = 7;
  }
  if (!image) return;
  GC gc = get_gc(button, b->attribute, kind);
  GUI_ASSERT(gc);
  // A lower image is centred, so 16 pixels in a button of 24 start at 4; a taller one starts at
  // the top.
  const int y = image->height < button->height ? (button->height - image->height) / 2 : 0;
  draw_image(button, image, gc, x, y);
}

// The ascent of the letter "A" (else of the default character) of the font.
static int letter_ascent(XFontStruct *f) {
  auto metrics = [f](unsigned c) -> const XCharStruct * {
    // In Xlib a font without per_char has the same metrics for all its characters, and max_bounds
    // holds them.
    if (!f->per_char) return &f->max_bounds;
    // Only fonts with a single row of characters are indexed here; for others, or for a code
    // outside the range, there are no metrics.
    if (f->min_byte1 || f->max_byte1 || c < f->min_char_or_byte2 || c > f->max_char_or_byte2) return nullptr;
    return &f->per_char[c - f->min_char_or_byte2];
  };
  auto empty = [](const XCharStruct *m) {
    // Xlib marks a character missing from the font by metrics that are all zero.
    return !m || (!m->width && !m->ascent && !m->descent && !m->lbearing && !m->rbearing);
  };
  const XCharStruct *m = metrics('A');
  if (empty(m)) m = metrics(f->default_char);
  return empty(m) ? 0 : m->ascent;
}

void draw_button_label(gui_object *button, int sensitive) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b && button->display);
  // Without a label the method ends here, before the ring and relief that it would draw last.
  if (!has_label(b)) return;
  if (!b->font) b->font = get_attr_font(button, b->attribute);
  GUI_ASSERT(b->font && b->font->font);
  GC gc = get_gc(button, b->attribute, sensitive ? 1 : 7);
  GUI_ASSERT(gc);
  XFontStruct *f = b->font->font;
  const int t = get_shad_attr(button, b->shadow_in, 1), w = button->width, h = button->height;
  int y;
  if (b->baseline != -1) {
    // Half of the height beyond what the text and relief need is added, which keeps the text
    // centred in a button made taller than its font, by a mark or an image for instance.
    y = b->baseline + std::max(0, (h - (f->ascent + f->descent + 2 * t)) / 2);
  } else {
    // Centres a capital letter: with h 20 and a 9, top is 5 and the baseline 14, leaving 5 pixels
    // above and 6 below.
    const int a = letter_ascent(f), top = (h - a) / 2;
    y = top > h - (top + a) ? h - top : top + a;
  }
  const int len = static_cast<int>(std::strlen(b->label));
  const int tw = text_width(b->font, b->label, len);
  // The text starts after the relief and any image or mark. With w 100, t 2, no mark and a text of
  // 40, alignment 2 gives x 3, alignment 3 gives 57 and the others centre it at 30. A text too
  // wide for the button keeps its start visible.
  int x = t + leading_width(b);
  if (b->alignment == 2)
    x += 1;
  else if (b->alignment == 3)
    x = std::max(x, w - tw - t - 1);
  else if (w - x - t > tw)
    x += (w - x - t - tw) / 2;
  draw_string(button->display, button->window, b->font, gc, x, y, b->label, len);
  if (b->mnemonic) draw_mnemonic(button, b->font, gc, b->mnemonic, x, y, b->label);
  draw_buttonshadow(button, getfocus() == button, x);
}

void draw_buttonshadow(gui_object *button, int focused, int) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b && button->display);
  // The ring's thickness: 1 with the focus, on a one-bit screen or in one-depth mode, otherwise 0.
  // The relief is inset by the same amount so that the two do not overlap.
  const int n = focused || DefaultDepth(button->display, DefaultScreen(button->display)) == 1 || one_depth_mode;
  if (GC ring = get_focus_gc(button, b->attribute))
    draw_simpleshadow(button, 0, 0, button->width, button->height, n, ring, ring, nullptr, 0);
  if ((b->kind & BUTTON_PUSH) && !(b->kind & BUTTON_FLAT)) {
    // A button that is on looks sunken, one that is off raised.
    const int shadow = b->state & BUTTON_ON ? b->shadow_in : b->shadow_out;
    draw_shadow(button, n, n, button->width - 2 * n, button->height - 2 * n, b->attribute,
                get_shad_attr(button, shadow, 2), get_shad_attr(button, shadow, 1), nullptr);
  }
}

void draw_button_focus(gui_object *button) { draw_buttonshadow(button, 1, 0); }

void clear_button_focus(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b && button->display);
  // The strip cleared is the relief plus the ring's one pixel. Without the ring the relief moves
  // outwards by that pixel, so the whole button is drawn again; the ring stays away only if
  // getfocus no longer gives this button.
  clear_border(button, get_shad_attr(button, b->shadow_out, 1) + 1, 0, 0, button->width, button->height);
  refresh_button(button);
}

// ---- behaviour ----

static int button_has_label(gui_object *button) {
  gui_button *b = as_button(button);
  return b && has_label(b) ? -1 : 0;
}

int init_button() {
  // Lets the image code ask whether a button has a label through a function pointer; create_button
  // sets the same one.
  image_button_has_label = button_has_label;
  return -1;
}

// The button is both source and destination, and lparam carries the pointer to its name.
static void notify(gui_object *button, int number, int wparam) {
  post_msg(number, button, button, wparam, reinterpret_cast<intptr_t>(button->name));
}

// Common path for pointer, keys and accelerators. A push or resize button goes down and waits for
// button_release; a check button toggles and a radio button turns on at once, and both report the
// new state here.
void button_press(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  if (b->kind & (BUTTON_PUSH | BUTTON_RESIZE)) {
    // Further presses while the button is down, such as those of a repeating key, post no second
    // BUTTON_DOWN.
    if (b->state & BUTTON_ON) return;
    b->state |= BUTTON_ON;
    if (button->display) {
      clear(button);
      refresh_button(button);
      perform_all_exposure(button);
    }
    notify(button, GM_BUTTON, BUTTON_DOWN);
    return;
  }
  if (b->kind & BUTTON_RADIO) {
    // Pressing a radio button that is already on leaves it on; it is still redrawn and reported.
    if (!(b->state & BUTTON_ON)) {
      b->state |= BUTTON_ON;
      button_only_one_radio_pressed(button);
    }
  } else if (b->kind & BUTTON_CHECK) {
    b->state ^= BUTTON_ON;
  } else {
    return;
  }
  if (button->display) {
    clear(button);
    refresh_button(button);
    perform_exposure(button);
  }
  notify(button, GM_STATE_MODIFIED, b->state & BUTTON_ON ? 1 : 2);
}

void button_release(gui_object *button, int inside) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  // A release counts only after a press that still holds. If losing the focus has already raised a
  // push button, nothing is executed or posted.
  if (!(b->kind & (BUTTON_PUSH | BUTTON_RESIZE)) || !(b->state & BUTTON_ON)) return;
  b->state &= ~BUTTON_ON;
  if (button->display) {
    clear(button);
    refresh_button(button);
    perform_all_exposure(button);
  }
  // Letting go outside a push button cancels it. A resize button is normally let go elsewhere, as
  // its drag leads away from it, so it acts anyway.
  if (!inside && !(b->kind & BUTTON_RESIZE)) return;
  execute_item(button, b->param);
  notify(button, GM_BUTTON, BUTTON_UP);
}

// Looks through the first-level children of the button's screen for other radio buttons of the
// same family that are on. Family -1 means no family.
void button_only_one_radio_pressed(gui_object *button) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  // Only radio buttons release one another: a check button of the same family
  // keeps its state.
  if (button->family == -1 || !(b->kind & BUTTON_RADIO)) return;
  for (gui_object *o = screen_first_child(parent_screen(button)); o; o = o->next_sibling) {
    gui_button *other = as_button(o);
    if (!other || o == button || o->family != button->family || !(other->kind & BUTTON_RADIO) ||
        !(other->state & BUTTON_ON))
      continue;
    // The others are released silently: they are redrawn, but no message is posted for them.
    other->state &= ~BUTTON_ON;
    if (o->display) {
      clear(o);
      refresh_button(o);
    }
  }
}

// Moves the glow by one frame. Direction 1 comes from the pointer entering and -1 from its
// leaving; 0, from the timer, keeps the last one. With three frames, entering shows 1 and 2,
// leaving shows 1 and 0, and a continuous glow runs 0, 1, 2, 0.
void button_glow_animation(gui_object *button, int direction) {
  gui_button *b = as_button(button);
  GUI_ASSERT(b);
  // A checked button stops glowing: returning here arms no further timer.
  if ((b->kind & BUTTON_CHECK) && (b->state & BUTTON_ON)) return;
  if (direction) b->glow_direction = direction;
  // Without frames there is nothing to show.
  if (b->glow_count < 1) return;
  const int last = b->glow_count - 1;
  if (b->continue_flag != -1) {
    // At either end the method returns before the timer is armed, which is what ends the
    // animation.
    if ((b->glow_direction > 0 && b->glow_index >= last) || (b->glow_direction < 0 && b->glow_index < 1) ||
        b->glow_direction == 0)
      return;
    b->glow_index += b->glow_direction;
  } else {
    b->glow_direction = 1;
    b->glow_index = b->glow_index >= last ? 0 : b->glow_index + 1;
  }
  if (button->display) draw_button_button(button, is_sensitive(button));
  // Each step arms the timer for the next, and GM_TIMER brings control back here with direction 0.
  add_timer(button, BUTTON_GLOW_TIMER, b->glow_period, 0);
}

// ---- the rubber band of resize buttons ----

// One drag at a time in the whole program: the pointer at the press and now (root
// coordinates), and the size the band starts from.
static struct {
  int start_x, start_y, x, y;
  int width, height;
} drag;

// Gives the screen held by the button's top shell, or else the button's own parent screen. The
// shell handed out may be null or no shell, so callers check it with as_shell.
static gui_object *resized_screen(gui_object *button, gui_object **shell_out) {
  gui_object *shell = find_top_shell(button);
  gui_shell *sh = as_shell(shell);
  *shell_out = shell;
  return sh && sh->screen ? sh->screen : parent_screen(button);
}

// Draws the outline in exclusive-or on the root window, so drawing it again with the same size and
// shell position erases it. Callers must therefore pair their calls.
void i_draw_resize(gui_object *shell, int width, int height) {
  gui_shell *sh = as_shell(shell);
  GUI_ASSERT(sh && shell->display);
  Display *dpy = shell->display;
  const int scr = DefaultScreen(dpy);
  static GC band = nullptr;
  static Display *band_display = nullptr;
  // The context is kept between calls and made anew for another display, since a graphic context
  // belongs to the display it was created on.
  if (!band || band_display != dpy) {
    XGCValues v{};
    v.foreground = WhitePixel(dpy, scr);
    // Without IncludeInferiors the windows lying on the root would clip the band away.
    v.subwindow_mode = IncludeInferiors;
    v.function = GXxor;
    band = XCreateGC(dpy, RootWindow(dpy, scr), GCForeground | GCSubwindowMode | GCFunction, &v);
    band_display = dpy;
  }
  if (gui_screen *s = as_screen(sh->screen)) {
    // The band obeys the screen's minimum size, and with nine-part images takes the size computed
    // from them, so it may differ from the pointer's movement.
    width = std::max(width, static_cast<int>(s->min_width));
    height = std::max(height, static_cast<int>(s->min_height));
    gui_image **p = s->nine_part;
    if (p[0]) gil_get_size_from9(width, height, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], &width, &height);
  }
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, shell->window, RootWindow(dpy, scr), 0, 0, &x, &y, &child);
  XDrawRectangle(dpy, RootWindow(dpy, scr), band, x, y, static_cast<unsigned>(std::max(width, 1)),
                 static_cast<unsigned>(std::max(height, 1)));
}

static void draw_band(gui_object *button) {
  gui_object *shell = nullptr;
  resized_screen(button, &shell);
  // The band's size is the starting size plus the pointer's movement: 300 wide, pressed at 500 and
  // now at 520, gives 320.
  if (as_shell(shell)) i_draw_resize(shell, drag.width + drag.x - drag.start_x, drag.height + drag.y - drag.start_y);
}

// Runs for every pointer press, whatever the button's kind; only resize buttons go on to use the
// record.
static void start_drag(gui_object *button, const XButtonEvent &e) {
  drag.start_x = drag.x = e.x_root;
  drag.start_y = drag.y = e.y_root;
  gui_object *shell = nullptr;
  gui_object *screen = resized_screen(button, &shell);
  gui_screen *s = as_screen(screen);
  drag.width = screen ? screen->width : 0;
  drag.height = screen ? screen->height : 0;
  // A screen built from nine images starts from the size of its background image instead of its
  // own.
  if (s && s->back_image && s->nine_part[0]) image_size(s->back_image, &drag.width, &drag.height);
}

static void end_drag(gui_object *button, const XButtonEvent &e) {
  // Erases the last band, so it must come before drag.x and drag.y change; the resize then uses
  // the place of the release.
  draw_band(button);
  drag.x = e.x_root;
  drag.y = e.y_root;
  gui_object *shell = nullptr;
  gui_object *screen = resized_screen(button, &shell);
  if (!screen) return;
  screen_resize(screen, drag.width + drag.x - drag.start_x, drag.height + drag.y - drag.start_y, 0, 0, 0);
  if (as_shell(shell)) check_shell_scroll(shell);
}

// ---- the class procedure ----

static bool same_letter(char a, char b) {
  // Zero never matches, so a button without a mnemonic ignores keys that produce no text. The
  // casts are needed because tolower is undefined for negative char values.
  return a && b && std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

static bool is_activation_key(KeySym sym) {
  return sym == XK_Return || sym == XK_KP_Enter || sym == XK_Linefeed || sym == XK_space;
}

// Answers -1 for a key used here and 0 for one left to others, as Tab is.
static int key_event(gui_object *button, gui_button *b, gui_xevent *ev) {
  const KeySym sym = ev->keysym;
  const char c = ev->key_text[0];
  if (sym == XK_Tab || sym == XK_KP_Tab) return 0;
  if (ev->event.type == KeyPress) {
    if (is_activation_key(sym) || same_letter(c, b->mnemonic)) {
      button_press(button);
      return -1;
    }
    // Arrow presses are claimed without effect; the move to the next or previous button happens on
    // their release.
    return sym == XK_Left || sym == XK_Up || sym == XK_Right || sym == XK_Down ? -1 : 0;
  }
  if (sym == XK_Right || sym == XK_Down) {
    post_msg(GM_NEXT_BUTTON, button, button, 0, 0);
    return -1;
  }
  if (sym == XK_Left || sym == XK_Up) {
    post_msg(GM_PREVIOUS_BUTTON, button, button, 0, 0);
    return -1;
  }
  if (is_activation_key(sym)) {
    // A key has no pointer position, so its release counts as inside and carries out the action.
    button_release(button, 1);
    return -1;
  }
  // The mnemonic's own case: the release stays here.
  return c && c == b->mnemonic ? -1 : 0;
}

static int x_event(gui_object *button, gui_button *b, gui_xevent *ev) {
  if (!ev) return 0;
  switch (ev->event.type) {
    case KeyPress: case KeyRelease:
      return key_event(button, b, ev);
    case ButtonPress:
      start_drag(button, ev->event.xbutton);
      button_press(button);
      // The band comes after the press has repainted the button: exclusive-or restores the screen
      // only if the pixels under the band stay unchanged until it is erased.
      if (b->kind & BUTTON_RESIZE) draw_band(button);
      return -1;
    case ButtonRelease:
      // The drag ends first, so the band is gone before the button is redrawn. The inside bit kept
      // by the enter and leave events then decides whether a push button acts.
      if (b->kind & BUTTON_RESIZE) end_drag(button, ev->event.xbutton);
      button_release(button, (b->state & BUTTON_INSIDE) != 0);
      return -1;
    case MotionNotify:
      if ((b->kind & BUTTON_RESIZE) && (b->state & BUTTON_ON)) {
        // Erases the band at the old position before the new one is recorded and drawn.
        draw_band(button);
        drag.x = ev->event.xmotion.x_root;
        drag.y = ev->event.xmotion.y_root;
        draw_band(button);
      }
      return -1;
    case EnterNotify:
      b->state |= BUTTON_INSIDE;
      button_glow_animation(button, 1);
      if (b->tip) display_tip(button, b->tip, -1);
      return -1;
    case LeaveNotify:
      b->state &= ~BUTTON_INSIDE;
      button_glow_animation(button, -1);
      close_tip();
      return -1;
    default:
      return 0;
  }
}

// Compares the accelerator's letter with the mnemonic, ignoring case. Kind 2 takes the focus and
// presses the button, kind 4 releases it, and other kinds are left unanswered.
static int accelerator_message(gui_object *button, gui_button *b, const gui_accelerator *acc) {
  if (!acc || !same_letter(acc->character, b->mnemonic)) return 0;
  if (acc->kind == 2) {
    setfocus(button, 3);
    button_press(button);
    return -1;
  }
  if (acc->kind == 4) {
    // The release of the accelerator releases a push or resize button as a key
    // would; check and radio buttons acted on the press.
    if (b->kind & (BUTTON_PUSH | BUTTON_RESIZE)) button_release(button, 1);
    return -1;
  }
  return 0;
}

// Answers -1 for a message dealt with and 0 for one left to others; the answer is passed through
// log_proc_answer.
int button_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_button *b = as_button(obj);
  GUI_ASSERT(b, 0);
  int r = 0;
  switch (msg) {
    case GM_TIMER:
      if (wparam == BUTTON_GLOW_TIMER) button_glow_animation(obj, 0);
      r = -1;
      break;
    case GM_ACCELERATOR:
      r = accelerator_message(obj, b, reinterpret_cast<const gui_accelerator *>(lparam));
      break;
    case GM_EXPOSE: case GM_GEOM:
      if (obj->display) refresh_button(obj);
      r = -1;
      break;
    case GM_FOCUS_IN:
      if (obj->display) draw_button_focus(obj);
      r = -1;
      break;
    case GM_FOCUS_OUT:
      close_tip();
      // Losing the focus raises a push button that is held down, so its later release does
      // nothing. The bit is cleared before the redraw below, which then shows the raised relief.
      if (b->kind & BUTTON_PUSH) b->state &= ~BUTTON_ON;
      if (obj->display) clear_button_focus(obj);
      r = -1;
      break;
    case GM_HELP:
      r = show_help(obj, b->attribute, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, b->attribute, nullptr, -1);
      r = -1;
      break;
    case GM_XEVENT:
      r = x_event(obj, b, reinterpret_cast<gui_xevent *>(lparam));
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
