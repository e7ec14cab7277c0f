// The editor's objects: the frame, the text window and the two scroll bars made
// and laid out, the opening from a screen's description or from code, and the
// procedures that turn keys, buttons and the toolkit's messages into commands.
#include "guiwidgets/ged.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/ghelp.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gask_dial.h"
#include "guikit/ginf_dial.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

// Opening runs from open_edit through i_open_edit and setup_edit to create_edit, each step filling
// in defaults or checks before the objects are made, loaded, laid out and shown. Afterwards
// messages drive everything: the frame's procedure handles its own drawing and geometry and
// forwards what it doesn't know to the text window, whose procedure turns it into editing,
// scrolling or focus work. Keys that reach a scroll bar are handed to the text window too. The
// frame and the text window share their state through frame->text one way and the parent link the
// other way. In these procedures -1 means handled and 0 means passed on, and widget_answer turns
// that into the final reply.
static constexpr int MODULE = 1006;

// Checks the parent's type before the cast, so a null window or one placed in some other object
// gives null; callers must test the result.
gui_editmain *edit_frame(gui_edit *w) {
  gui_object *p = w ? w->header.parent : nullptr;
  return p && p->type == GUI_EDITMAIN ? reinterpret_cast<gui_editmain *>(p) : nullptr;
}

void edit_gotol(gui_edit *, int) {}
void edit_gotopos(gui_edit *, int) {}
void edit_find(gui_edit *, const char *) {}
void ed_start_sel(gui_edit *, const XEvent *) {}
void ed_extend_sel(gui_edit *, const XEvent *) {}
void ed_sel_done(gui_edit *, const XEvent *) {}

int ed_save_quit(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w, 0);
  ed_save(window);
  if (gui_editmain *frame = edit_frame(w)) post_msg(GM_OK, window, &frame->header, 0, 0);
  return 0;
}

int init_ed_funcs() {
  // Menu items find these commands by name, while the key tables below point at the functions
  // directly, so renaming an entry here affects menus and leaves keys alone.
  static constexpr struct {
    const char *name;
    ed_command function;
  } funcs[] = {{"edpage_down", edpage_down},     {"edpage_up", edpage_up},       {"edfirst_char", edfirst_char},
               {"edfirst_col", edfirst_col},     {"edlast_col", edlast_col},     {"eddelete_char", eddelete_char},
               {"edlast_char", edlast_char},     {"eddel_line", eddel_line},     {"ed_save", ed_save},
               {"ed_save_quit", ed_save_quit}};
  for (const auto &f : funcs) add_func(f.name, f.function);
  return -1;
}

// ---- making and laying out ------------------------------------------------------------

// An attribute of the section "EDITOR": the option's index in it, else the named
// entry, else the text attribute when the section lacks that entry.
static int editor_attr(plist *list, const char *option, const char *entry, int fallback) {
  // An option that is present wins even when it leads nowhere: ATTR_ON set to "3" looks up index
  // 3, and if that is negative the fallback is used without trying SELECTION. Text that is no
  // number counts as index 0.
  const char *v = widget_option(list, option);
  int attr = v ? rel_get_attr_num("EDITOR", std::atoi(v)) : get_attr_num("EDITOR", entry);
  return attr >= 0 ? attr : fallback;
}

gui_editmain *create_edit(const char *name, gui_object *screen, plist *list, int x, int y, int width, int height) {
  GUI_ASSERT(name && screen && screen->type == GUI_SCREEN && screen->window, nullptr);
  // The text attribute comes first because the other four fall back on it. Its own fallback is -1,
  // which leaves the font null and makes the creation fail at the font test below.
  const int text_attr = editor_attr(list, "ATTR_OFF", "MAIN", -1);
  const int select_attr = editor_attr(list, "ATTR_ON", "SELECTION", text_attr);
  const int cursor_attr = editor_attr(list, "CURSOR_ATTR", "CURSOR", text_attr);
  const int scroll_attr = editor_attr(list, "SCROLLBAR_ATTR", "SCROLL", text_attr);
  const int border_attr = editor_attr(list, "BORDER_ATTR", "BORDER", text_attr);
  gui_object *f = make_widget_window(GUI_EDITMAIN, name, sizeof(gui_editmain), screen, x, y, width, height,
                                     border_attr, WIDGET_EVENTS, editmain_proc, nullptr);
  if (!f) {
    GUI_BAD_END(MODULE, "Can't make the frame.");
    return nullptr;
  }
  // The cast holds because gui_object is the first member of gui_editmain and the window was made
  // with the size of the larger type.
  auto *frame = reinterpret_cast<gui_editmain *>(f);
  frame->border_attr = static_cast<int16_t>(border_attr);
  frame->border_shadow = static_cast<int16_t>(border_attr >= 0 ? get_shad_num(border_attr, "IN") : 0);
  const std::string base = name;
  // The text window and the bars start at a dummy 10 by 10; i_resize_edit gives them their real
  // places.
  gui_object *t = make_widget_window(GUI_EDIT, (base + "_textwin").c_str(), sizeof(gui_edit), f, 0, 0, 10, 10,
                                     text_attr, WIDGET_EVENTS, edit_proc, nullptr);
  if (!t) {
    GUI_BAD_END(MODULE, "Can't make the text window.");
    return nullptr;
  }
  auto *w = reinterpret_cast<gui_edit *>(t);
  frame->text = w;
  w->text_attr = static_cast<int16_t>(text_attr);
  w->select_attr = static_cast<int16_t>(select_attr);
  w->scroll_attr = static_cast<int16_t>(scroll_attr);
  w->font = text_attr >= 0 ? get_attr_font(t, text_attr) : nullptr;
  w->list = list;
  w->cursor = create_cursor(t, text_attr, cursor_attr);
  if (!w->font || !w->cursor) {
    GUI_BAD_END(MODULE, "No font or cursor for the text.");
    return nullptr;
  }
  // Unlike the text window, a bar that can't be made is no failure: its pointer stays null, and
  // code using the bars has to test for that.
  frame->hsb = i_open_scroll((base + "_hsb").c_str(), f, 0, 0, 10, 10, scroll_attr, 0);
  frame->vsb = i_open_scroll((base + "_vsb").c_str(), f, 0, 0, 10, 10, scroll_attr, 128);
  for (gui_object *bar : {frame->hsb, frame->vsb})
    if (bar) bar->user_proc = editsb_proc;
  // Sent once the text window and the bars are in place, with the frame as both source and
  // destination.
  send_msg(GM_CREATE, f, f, 0, 0);
  return frame;
}

// Example with a 400 by 300 frame, bars 16 thick and a shadow of 2: b is 4, so the text window
// sits at (4, 4) and measures 376 by 276. The horizontal bar takes the full width at (0, 284), and
// the vertical one is at (384, 0), 16 by 284, stopping short so that the two don't overlap in the
// corner.
void i_resize_edit(gui_editmain *frame) {
  GUI_ASSERT(frame && frame->text);
  gui_object *f = &frame->header;
  gui_edit *w = frame->text;
  // The 2 added to the shadow is the thickness of the ring that draw_ring paints; a smaller border
  // would let the text window cover the focus mark.
  const int b = get_shad_attr(f, frame->border_shadow, 1) + 2;
  const int t = f->parent ? get_scroll_thick(f->parent) : 0;
  // X refuses a window whose width or height is zero, so a frame too small for its parts gives
  // them 1 pixel instead.
  auto at_least_1 = [](int v) { return v < 1 ? 1 : v; };
  i_move_resize(&w->header, b, b, at_least_1(f->width - t - 2 * b), at_least_1(f->height - t - 2 * b));
  if (frame->hsb) i_move_resize(frame->hsb, 0, f->height - t, at_least_1(f->width), at_least_1(t));
  if (frame->vsb) i_move_resize(frame->vsb, f->width - t, 0, at_least_1(t), at_least_1(f->height - t));
  // The margins follow the window, or a cursor could be kept out of a window
  // that shrank.
  ed_set_margins(w);
  // The bars are updated last because their ranges depend on the text window's new size.
  hscroll_update(frame, -1);
  vscroll_update(frame, -1);
}

// The children are shown before the frame, so they appear together with it rather than one after
// another.
void i_edit_show(gui_editmain *frame) {
  GUI_ASSERT(frame && frame->text);
  i_show(&frame->text->header);
  if (frame->hsb) i_show(frame->hsb);
  if (frame->vsb) i_show(frame->vsb);
  i_show(&frame->header);
}

// An editor that already has this name is reused, and then the screen and the box passed in are
// ignored: the frame keeps its place and size.
gui_editmain *setup_edit(const char *name, plist *list, gui_object *screen, const char *file_name,
                         const char *line_prop, int mode, int x, int y, int width, int height) {
  GUI_ASSERT(name && list && line_prop, nullptr);
  gui_object *existing = name_to_object(name, 0);
  gui_editmain *frame = existing && existing->type == GUI_EDITMAIN ? reinterpret_cast<gui_editmain *>(existing)
                                                                    : create_edit(name, screen, list, x, y, width,
                                                                                  height);
  if (!frame || !frame->text) return nullptr;
  gui_edit *w = frame->text;
  // Comparing pointers guards against a caller passing the editor's own line_prop, which would
  // otherwise be freed before being copied. An equal text at another address is simply copied
  // again.
  if (w->line_prop != line_prop) {
    std::free(w->line_prop);
    w->line_prop = strdup(line_prop);
  }
  w->mode = mode;
  w->list = list;
  // Without a file name the list is shown with the lines it already holds. With one, the list is
  // emptied first, so the current line and the flags tying the cells to it must be dropped before
  // loading.
  if (file_name && *file_name) {
    razlist(list);
    w->curline = nullptr;
    w->state = 0;
    if (!load_edit_file(list, file_name, mode, line_prop)) {
      // The list was emptied: the editor must not keep pointing into it.
      edit_objinit(frame);
      return nullptr;
    }
  }
  i_resize_edit(frame);
  edit_objinit(frame);
  return frame;
}

gui_editmain *i_open_edit(const char *name, plist *list, const char *file_name, const char *line_prop, int mode,
                          int x, int y, int width, int height, gui_object *screen, int first_line, int position,
                          const char *search) {
  if (width < 0 || height < 0) {
    GUI_BAD_END(MODULE, "Negative size.");
    return nullptr;
  }
  // The list's PROP_EDIT overrides even a property the caller gave explicitly; NAME is used only
  // when neither supplies one.
  if (const char *forced = widget_option(list, "PROP_EDIT")) line_prop = forced;
  if (!line_prop) line_prop = "NAME";
  if (mode < -1 || mode > 2) {
    GUI_BAD_END(MODULE, "Bad mode.");
    return nullptr;
  }
  // Here -1 means read-write mode 2, whereas open_edit replaces -1 by the list's MODE, or by 0,
  // before calling. The same -1 thus gives a read-only editor through open_edit when the list has
  // no MODE.
  if (mode == -1) mode = 2;
  gui_editmain *frame = setup_edit(name, list, screen, file_name, line_prop, mode, x, y, width, height);
  if (!frame) {
    GUI_BAD_END(MODULE, "Can't set the editor up.");
    return nullptr;
  }
  gui_edit *w = frame->text;
  // A newly opened text counts as unmodified, so GM_ABORT asks nothing until something changes.
  w->state = 0;
  std::free(w->file_name);
  w->file_name = file_name && *file_name ? strdup(file_name) : nullptr;
  if (first_line > 0) edit_gotol(w, first_line);
  if (position > 0) edit_gotopos(w, position);
  if (search && *search) edit_find(w, search);
  return frame;
}

int open_edit(const char *name, const char *screen_name, const char *list_name, const char *dot1, const char *dot2,
              const char *file_name, const char *line_prop, int mode, int first_line, int position,
              const char *search) {
  GUI_ASSERT(name, 0);
  plist *list = list_name && *list_name ? get_list_struct(list_name, 0) : nullptr;
  if (!list) list = get_list_struct("LEDLIST", 0);
  if (!list) list = create_list(list_name ? list_name : "");
  if (!list) {
    GUI_BAD_END(MODULE, "No list.");
    return 0;
  }
  if (!file_name) file_name = widget_option(list, "FILENAME");
  if (!line_prop) line_prop = shown_property(list);
  if (mode == -1) mode = widget_option_number(list, "MODE", 0);
  gui_object *screen = nullptr;
  // A screen name given by the caller excludes the list's SCREEN option: if it is unknown, the
  // option isn't tried and the opening fails below.
  if (screen_name && *screen_name) {
    if (!(screen = name_to_object(screen_name, 0))) xspacef("NO_SCREEN", "Screen %s is unknown", screen_name);
  } else if (const char *named = widget_option(list, "SCREEN")) {
    screen = name_to_object(named, 1);
  }
  int x, y, width, height;
  // The box variables are set only by widget_box, which runs only when there is a screen; past
  // this test they are filled in.
  if (!screen || !widget_box(screen, dot1, dot2, &x, &y, &width, &height)) {
    GUI_BAD_END(MODULE, "No screen or box for the editor.");
    return 0;
  }
  gui_editmain *frame =
      i_open_edit(name, list, file_name, line_prop, mode, x, y, width, height, screen, first_line, position, search);
  if (!frame) {
    GUI_BAD_END(MODULE, "Can't open the editor.");
    return 0;
  }
  i_edit_show(frame);
  redraw(&frame->text->header, -1, -1, -1, -1);
  // Only mode 2 takes the focus on opening; mode 1 is read-write too but leaves the focus where it
  // was.
  if (frame->text->mode == 2) setfocus(&frame->text->header, 1);
  can_hide_tamtam();
  return -1;
}

// ---- the frame ------------------------------------------------------------------------

// The 2-pixel ring inside the frame's shadow, in that context.
static void draw_ring(gui_editmain *frame, GC gc) {
  gui_object *f = &frame->header;
  if (!gc || !f->display || gui_display_gone) return;
  const int s = get_shad_attr(f, frame->border_shadow, 1);
  for (int i = 0; i < 2; ++i) {
    // XDrawRectangle covers one pixel more than the width it is given, hence the final -1. For a
    // frame 100 wide and a shadow of 2, the first rectangle starts at x 2 with width 95 and ends
    // at 97, as far from the right edge as from the left; the second runs from 3 to 96.
    const int w = f->width - 2 * (s + i) - 1, h = f->height - 2 * (s + i) - 1;
    if (w > 0 && h > 0)
      XDrawRectangle(f->display, f->window, gc, s + i, s + i, static_cast<unsigned>(w), static_cast<unsigned>(h));
  }
}

// The bars count as inside, so the ring stays lit when one of them has the focus. Testing f first
// keeps a null focus from matching a null bar.
static bool focus_is_inside(gui_editmain *frame) {
  gui_object *f = getfocus();
  return f && (f == &frame->header || f == &frame->text->header || f == frame->hsb || f == frame->vsb);
}

// The region limits only the shadow; the ring is always drawn whole, in the focus context or the
// text's, so an exposure also restores the right focus state. A negative border attribute means no
// shadow.
static void editmain_shadow(gui_editmain *frame, Region region) {
  gui_object *f = &frame->header;
  if (frame->border_attr >= 0)
    draw_shadow(f, 0, 0, f->width, f->height, frame->border_attr, get_shad_attr(f, frame->border_shadow, 2),
                get_shad_attr(f, frame->border_shadow, 1), region);
  if (focus_is_inside(frame))
    draw_ring(frame, get_focus_gc(f, frame->border_attr));
  else
    draw_ring(frame, get_gc(&frame->text->header, frame->text->text_attr, 2));
}

void editmain_focus(gui_editmain *frame) {
  GUI_ASSERT(frame && frame->text);
  draw_ring(frame, get_focus_gc(&frame->header, frame->border_attr));
}

// Repaints the same pixels as editmain_focus in a context of the text attribute, which removes the
// focus mark without touching the shadow.
void clear_editmain_focus(gui_editmain *frame) {
  GUI_ASSERT(frame && frame->text);
  draw_ring(frame, get_gc(&frame->text->header, frame->text->text_attr, 2));
}

int editmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  auto *frame = reinterpret_cast<gui_editmain *>(obj);
  int r = 0;
  switch (msg) {
    // These two must not reach the default branch: the text window itself posts them to the frame,
    // and forwarding them would send them back to it in a circle.
    case GM_ABORT:
    case GM_OK:
      break;
    case GM_CREATE:
      // Only a GM_CREATE meant for another object is claimed; the frame's own, sent by
      // create_edit, is answered 0.
      r = dest != obj ? -1 : 0;
      break;
    case GM_EXPOSE: {
      auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      editmain_shadow(frame, ev ? ev->region : nullptr);
      r = -1;
      break;
    }
    case GM_GEOM:
      i_resize_edit(frame);
      r = -1;
      break;
    case GM_HELP:
      r = show_help(obj, frame->border_attr, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, frame->border_attr, nullptr, -1);
      r = -1;
      break;
    default:
      // Only messages addressed to the frame or one of its bars go on to the text window. The
      // source is kept, since GM_SCROLL needs it to tell which bar moved.
      if (frame->text && (dest == obj || (dest && (dest == frame->hsb || dest == frame->vsb))))
        r = send_msg_uniq_dest(msg, src, &frame->text->header, wparam, lparam) ? -1 : 0;
      break;
  }
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}

// Answering 0 leaves the event to the scroll bar itself. Keys are claimed whether or not the text
// window used them, so the bar doesn't act on them as well.
int editsb_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  if (msg != GM_XEVENT || !lparam) return 0;
  auto *ev = reinterpret_cast<gui_xevent *>(lparam);
  if (ev->event.type != KeyPress && ev->event.type != KeyRelease) return 0;
  // Tab keys stay with the bar; sent to the text window, a plain Tab would be inserted in a
  // read-write text.
  if (ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab || ev->keysym == XK_ISO_Left_Tab) return 0;
  gui_object *p = obj->parent;
  if (!p || p->type != GUI_EDITMAIN) return 0;
  auto *frame = reinterpret_cast<gui_editmain *>(p);
  if (frame->text) send_msg(GM_XEVENT, obj, &frame->text->header, wparam, lparam);
  return -1;
}

// ---- the text window ------------------------------------------------------------------

const ed_binding bind_tab[] = {{3, edpage_down},   {18, edpage_up},     {1, edfirst_char}, {4, edfirst_col},
                               {6, edlast_col},    {7, eddelete_char},  {26, edlast_char}, {25, eddel_line},
                               {0, nullptr}};

// A key of the table: -1 handled, 0 passed on.
using key_action = int (*)(gui_edit *w);
static int cursor_action(void (*move)(gui_edit *), gui_edit *w) {
  move(w);
  return -1;
}
// The command's own result is dropped: the key counts as handled even when the command could do
// nothing.
static int command_action(ed_command command, gui_edit *w) {
  command(&w->header, nullptr, 0, nullptr);
  return -1;
}

// Searched by keysym before the control codes of bind_tab, so keys such as Return, BackSpace and
// Tab, which also produce control characters, are settled here.
static constexpr struct {
  KeySym sym;
  key_action action;
} key_tab[] = {
    {XK_Up, [](gui_edit *w) { return cursor_action(edcursor_up, w); }},
    {XK_Down, [](gui_edit *w) { return cursor_action(edcursor_down, w); }},
    {XK_Left, [](gui_edit *w) { return cursor_action(edcursor_left, w); }},
    {XK_Right, [](gui_edit *w) { return cursor_action(edcursor_right, w); }},
    {XK_Prior, [](gui_edit *w) { return command_action(edpage_up, w); }},
    {XK_Next, [](gui_edit *w) { return command_action(edpage_down, w); }},
    {XK_Home, [](gui_edit *w) { return command_action(edfirst_char, w); }},
    {XK_End, [](gui_edit *w) { return command_action(edlast_char, w); }},
    {XK_Return, [](gui_edit *w) { return command_action(edopen_line, w); }},
    {XK_Linefeed, [](gui_edit *w) { return command_action(edopen_line, w); }},
    {XK_KP_Enter, [](gui_edit *w) { return command_action(edopen_line, w); }},
    {XK_BackSpace, [](gui_edit *w) { return command_action(edbackspace, w); }},
    {XK_Delete, [](gui_edit *w) { return command_action(eddelete_char, w); }},
    {XK_Tab,
     [](gui_edit *w) {
       // In a read-only text Tab is passed on instead of being inserted.
       if (w->mode == 0) return 0;
       edadd_char(w, '\t');
       return -1;
     }},
};

// The order is named keys, then control codes, then printable ASCII. Control-C, for example, has
// the keysym of the letter, misses key_tab, yields code 3 and runs edpage_down. Only the first
// byte of the key's text is looked at: an empty text gives 0, which matches nothing, and bytes
// from 0x7f up are passed on, not inserted.
static int key_press(gui_edit *w, const gui_xevent *ev) {
  for (const auto &k : key_tab)
    if (k.sym == ev->keysym) return k.action(w);
  const auto code = static_cast<unsigned char>(ev->key_text[0]);
  for (const ed_binding *b = bind_tab; b->code; ++b)
    if (b->code == code) return command_action(b->function, w);
  if (code >= 0x20 && code < 0x7f) {
    edadd_char(w, code);
    return -1;
  }
  return 0;
}

static bool is_tab_key(KeySym sym) { return sym == XK_Tab || sym == XK_KP_Tab || sym == XK_ISO_Left_Tab; }

static int edit_xevent(gui_edit *w, gui_object *obj, intptr_t lparam) {
  auto *ev = reinterpret_cast<gui_xevent *>(lparam);
  if (!ev) return 0;
  const XEvent &e = ev->event;
  gui_editmain *frame = edit_frame(w);
  switch (e.type) {
    case KeyPress:
    case KeyRelease: {
      const unsigned state = e.xkey.state;
      // Shift-Tab is passed on in every mode, on press and release alike; a plain Tab goes on to
      // key_press.
      if (is_tab_key(ev->keysym) && ((state & ShiftMask) || ev->keysym == XK_ISO_Left_Tab)) return 0;
      if (state & Mod1Mask) return 0;
      // Releases of the remaining keys are claimed though nothing is done with them, so they go no
      // further.
      return e.type == KeyPress ? key_press(w, ev) : -1;
    }
    case ButtonPress:
    case ButtonRelease:
      // X reports the mouse wheel as buttons 4 and 5. They go to the vertical bar, or to the
      // horizontal one if that is missing, and are claimed even with no bar at all.
      if (e.xbutton.button == 4 || e.xbutton.button == 5) {
        gui_object *bar = frame ? (frame->vsb ? frame->vsb : frame->hsb) : nullptr;
        if (bar) send_msg_uniq_dest(GM_XEVENT, obj, bar, 0, lparam);
        return -1;
      }
      if (e.type == ButtonRelease) {
        ed_sel_done(w, &e);
        return -1;
      }
      if (e.xbutton.button <= 3) {
        plist_elem *line = nullptr;
        int cell = 0, x = 0, y = 0, goal = 0;
        ed_get_cursor_pos(w, e.xbutton.x, e.xbutton.y, &line, &cell, &x, &y, &goal);
        set_curline(w, line);
        // The cell comes back as an index and its address is taken only after set_curline, because
        // the cells belong to whichever line is current.
        edmove_cursor(w, line, &w->cells[cell], x, y, goal, 4);
        ed_start_sel(w, &e);
      }
      return -1;
    case MotionNotify:
      ed_extend_sel(w, &e);
      return -1;
    default:
      return 0;
  }
}

// Both flags change together, and the redraw waits for the next exposure when the window isn't
// visible.
static void set_both_sensitive(gui_edit *w, bool on) {
  gui_editmain *frame = edit_frame(w);
  for (gui_object *o : {&w->header, frame ? &frame->header : nullptr}) {
    if (!o) continue;
    if (on)
      o->flags |= OBJ_SENSITIVE;
    else
      o->flags &= ~OBJ_SENSITIVE;
  }
  if (is_visible(&w->header)) {
    edclear(w);
    eddraw_screen(w);
  }
}

static int edit_message(gui_edit *w, gui_object *obj, int msg, gui_object *src, unsigned short wparam,
                        intptr_t lparam) {
  gui_editmain *frame = edit_frame(w);
  switch (msg) {
    case GM_ABORT:
      // Edits still held in the cells are written to their line first, so that the modified flag
      // tested next takes them into account.
      save_editobj(w);
      if ((w->state & ED_MODIFIED) && !gui_askok("Do you really want to quit current edition ?", "FILE_MODIF"))
        return -1;
      // Clearing the flag keeps a further abort from asking again about changes the user agreed to
      // drop.
      w->state &= ~ED_MODIFIED;
      if (frame) post_msg(GM_ABORT, obj, &frame->header, 0, 0);
      return -1;
    case GM_AFTER_INIT:
      if (frame && frame->header.parent) focus_in_screen(frame->header.parent);
      return -1;
    case GM_CALL_MENU: {
      if (wparam == 16 || wparam == 4) return -1;
      const char *menu = widget_option(w->list, "LEDMENU");
      if (!menu) menu = w->mode ? "RW_LEDMENU" : "RO_LEDMENU";
      // The text cursor is erased before the menu opens; GM_MENU_DONE later gives the focus back
      // to this window.
      clear_cursor(w->cursor, 0);
      set_popup_parent(obj);
      gui_object *shell = frame ? find_top_shell(&frame->header) : nullptr;
      const int at = wparam == 8 ? -2 : -1;
      if (!shell || !open_menu(menu, shell->name, obj->name, at, at))
        xspacef("GED_MENU", "Can't open menu\n'%s'", menu);
      return -1;
    }
    // Nothing to do on GM_GEOM: i_resize_edit, run by the frame, has already set the margins and
    // the bars.
    case GM_CLOSE:
    case GM_INIT:
    case GM_GEOM:
      return -1;
    case GM_OK:
      // The frame is told only when ed_save succeeds, which includes having nothing to save; after
      // a failure the editor simply stays open.
      if (ed_save(obj) && frame) post_msg(GM_OK, obj, &frame->header, 0, 0);
      return -1;
    case GM_SCROLL:
      if (wparam == 2) return -1;
      // Any source other than the vertical bar, a null one included, scrolls horizontally.
      if (frame && src && src == frame->vsb)
        edscroll_vertical(w, src, static_cast<int>(lparam));
      else
        edscroll_horizontal(w, src, static_cast<int>(lparam));
      return -1;
    case GM_TIMER:
      cursor_timeout_func(w->cursor);
      return -1;
    case GM_EXPOSE: {
      auto *ev = reinterpret_cast<gui_xevent *>(lparam);
      // Reset before drawing, and the bars are updated after it, so that their ranges follow what
      // was just drawn.
      w->widest_drawn = 0;
      if (ev && ev->box_width > 0 && ev->box_height > 0)
        edinvalid_rect(w, ev->box_x, ev->box_y, ev->box_width, ev->box_height);
      else
        edinvalid_rect(w, 0, 0, 0, 0);
      eddraw_screen(w);
      update_h_scroll(w, -1);
      update_v_scroll(w, -1);
      return -1;
    }
    case GM_FOCUS_IN:
      if (frame) editmain_focus(frame);
      cursor_start_timer(w->cursor);
      return -1;
    case GM_FOCUS_OUT:
      if (frame) clear_editmain_focus(frame);
      // The timer goes before the cursor is erased, or a late tick could draw it again in a window
      // without focus.
      cursor_remove_timer(w->cursor);
      clear_cursor(w->cursor, 0);
      return -1;
    case GM_HELP: {
      // Without a HELP option the subject is the window's own name: for an editor called notes
      // that is notes_textwin, while help asked of the frame uses notes.
      const char *help = widget_option(w->list, "HELP");
      return show_help(obj, w->text_attr, help ? help : obj->name, 0) ? -1 : 0;
    }
    case GM_IMAGE_NAME:
      show_help(obj, w->text_attr, nullptr, -1);
      return -1;
    case GM_INSENSITIVE:
      // One sensitive object is enough to act, which brings a mismatched pair back in step; when
      // both are already insensitive the redraw is saved.
      if ((obj->flags & OBJ_SENSITIVE) || (frame && (frame->header.flags & OBJ_SENSITIVE)))
        set_both_sensitive(w, false);
      return -1;
    case GM_SENSITIVE:
      if (!(obj->flags & OBJ_SENSITIVE) || (frame && !(frame->header.flags & OBJ_SENSITIVE)))
        set_both_sensitive(w, true);
      return -1;
    case GM_MENU_DONE:
      setfocus(obj, 1);
      return -1;
    case GM_XEVENT:
      return edit_xevent(w, obj, lparam);
    default:
      return 0;
  }
}

// Messages numbered above GM_XEVENT, or an object that is no text window, skip edit_message and go
// to widget_answer as unhandled.
int edit_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  gui_edit *w = ed_window(obj);
  const int r = w && msg <= GM_XEVENT ? edit_message(w, obj, msg, src, wparam, lparam) : 0;
  return widget_answer(MODULE, r, obj, msg, wparam, lparam);
}
