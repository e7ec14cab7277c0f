// The editor for program code, by the frame's name: re-reading the list, appending
// lines and text as to a log, going to the last line, redrawing, loading and saving
// by file name; the file viewer screen and its preference FILE_EDIT.
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "guikit/gshell.h"
#include "guiwidgets/ged.h"
#include "guikit/ginf_dial.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

// Gives program code access to editors by the name of their frame. The by-name calls resolve it
// through editor_named and work on the frame's text window and its list; the int calls answer -1
// for done and 0 for not done. The viewer takes two steps: init_file_edit builds or reuses a
// screen and opens in it an editor called after the screen plus "_edobj", and open_file_edit finds
// that editor by the same suffix and brings it up.
static constexpr int MODULE = 1064;

// init_file_edit falls back on these when its caller passes a negative size. The 50 and 15 are
// repeated in prf_file_edit, so a new default must be changed in both places.
int file_edit_lines = 50, file_edit_columns = 15;

// Works both ways: a mode starting with 'w' writes the settings, while another mode, or null,
// takes in one record of keyword and number. An unknown keyword still gives -1; 0 means the record
// has not exactly two fields or no keyword text.
int prf_file_edit(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (mode && *mode == 'w') {
    // Defaults are left out: with 50 lines and 20 columns the output is the single line "FILE_EDIT
    // COLUMN 20".
    if (file_edit_lines != 50) std::fprintf(fp, "FILE_EDIT LINES %d\n", file_edit_lines);
    if (file_edit_columns != 15) std::fprintf(fp, "FILE_EDIT COLUMN %d\n", file_edit_columns);
    return -1;
  }
  if (count != 2 || !args[0].text) return 0;
  if (std::strcmp(args[0].text, "LINES") == 0)
    file_edit_lines = args[1].num;
  else if (std::strcmp(args[0].text, "COLUMN") == 0)
    file_edit_columns = args[1].num;
  return -1;
}

int init_ed() { return xaddmc("FILE_EDIT", "MN", prf_file_edit) ? -1 : 0; }

// The editor whose frame bears the name, silently; null for any other name.
static gui_editmain *editor_named(const char *name) {
  gui_object *o = name ? name_to_object(name, 0) : nullptr;
  if (!o || o->type != GUI_EDITMAIN) {
    OKU_LOG(40, MODULE, 0, "No editor named %s", name ? name : "(null)");
    return nullptr;
  }
  auto *f = reinterpret_cast<gui_editmain *>(o);
  // A frame without its text window counts as no editor, so the callers use f->text unchecked.
  return f->text ? f : nullptr;
}

int i_edit_sync(gui_object *editor) {
  GUI_ASSERT(editor && editor->type == GUI_EDITMAIN, 0);
  auto *frame = reinterpret_cast<gui_editmain *>(editor);
  GUI_ASSERT(frame->text, 0);
  // Has to come before the redraw, so that the window is painted from the list as it now stands;
  // edit_load_file relies on this after replacing the lines.
  edit_objinit(frame);
  redraw(&frame->text->header, -1, -1, -1, -1);
  return -1;
}

int edit_sync(const char *name) {
  gui_editmain *f = editor_named(name);
  return f ? i_edit_sync(&f->header) : 0;
}

int edit_refresh(const char *name) {
  gui_editmain *f = editor_named(name);
  if (!f) return 0;
  redraw(&f->text->header, -1, -1, -1, -1);
  return -1;
}

// The cursor on the last line, the edits written back: where appends go.
static void to_last_line(gui_edit *w) {
  // With the cursor already on the last line nothing moves, and the walk of edlast_char over the
  // lines is saved.
  if (ed_next_line(w->curline)) edlast_char(&w->header);
  save_editobj(w);
}

int i_edit_add_line(gui_editmain *frame, const char *text) {
  GUI_ASSERT(frame && frame->text, 0);
  gui_edit *w = frame->text;
  to_last_line(w);
  const int height = ed_line_height(w);
  // Only announced here: update_v_scroll takes it over if it exceeds text_height. A text of 140
  // with a last line of 14 announces 154.
  w->new_height = w->text_height + height;
  plist_elem *line = xpielem(w->curline, w->list);
  if (!line || !xmodprop(line, w->line_prop, text ? text : "")) {
    GUI_BAD_END(MODULE, "Can't add the line.");
    return 0;
  }
  set_curline(w, line);
  // The new line's top is the old one's plus its height, so 126 and 14 give 140. A nonzero result
  // means that the view scrolled and was drawn on the way; on 0 the window still has to be drawn
  // here.
  if (!edmove_cursor(w, line, &w->cells[0], 0, w->cursor->y + height, 0, 4)) {
    edclear(w);
    eddraw_screen(w);
    update_h_scroll(w, -1);
    update_v_scroll(w, -1);
  }
  return -1;
}

int edit_add_line(const char *name, const char *text) {
  gui_editmain *f = editor_named(name);
  return f ? i_edit_add_line(f, text) : 0;
}

int i_edit_concat_to_last_line(gui_editmain *frame, const char *text) {
  GUI_ASSERT(frame && frame->text, 0);
  gui_edit *w = frame->text;
  to_last_line(w);
  // Built at its full length: a log line may grow past any fixed buffer.
  const std::string joined = std::string(ed_line_text(w, w->curline)) + (text ? text : "");
  if (!w->curline || !xmodprop(w->curline, w->line_prop, joined.c_str())) {
    GUI_BAD_END(MODULE, "Can't change the last line.");
    return 0;
  }
  // The element is the same but its text is not: it is made current again so that the cells match
  // the joined text before the drawing.
  set_curline(w, w->curline);
  edclear(w);
  eddraw_screen(w);
  return -1;
}

int edit_concat_to_last_line(const char *name, const char *text) {
  gui_editmain *f = editor_named(name);
  return f ? i_edit_concat_to_last_line(f, text) : 0;
}

int edit_lastline(const char *name) {
  gui_editmain *f = editor_named(name);
  if (!f) return 0;
  edlast_char(&f->text->header);
  // Undoes the sideways part of edlast_char, which leaves the cursor at the end of the line.
  edfirst_col(&f->text->header);
  return -1;
}

int edit_load_file(const char *name, const char *file_name) {
  gui_editmain *f = editor_named(name);
  if (!f || !file_name) return 0;
  gui_edit *w = f->text;
  // The old lines go before the file is read, so a failed load does not bring them back. The
  // current line pointed into them, and the state flags spoke of their edits; both are reset
  // before the editor is set up again.
  razlist(w->list);
  w->curline = nullptr;
  w->state = 0;
  // A colon anywhere in the name selects the remote transfer; edit_save_file applies the same
  // test, so one name leads both ways to the same place.
  const bool ok = std::strchr(file_name, ':') ? get_remote_file(file_name, w->list, w->line_prop) != 0
                                              : loadltxt(w->list, w->line_prop, file_name) != 0;
  if (!ok) {
    // The list is empty now: the editor starts again on it.
    edit_objinit(f);
    OKU_LOG(10, MODULE, 0, "bad end");
    return 0;
  }
  return i_edit_sync(&f->header);
}

int edit_save_file(const char *name, const char *file_name) {
  gui_editmain *f = editor_named(name);
  if (!f || !file_name) return 0;
  gui_edit *w = f->text;
  // Edits of the current line may still be only in the cells; the writers below see just the list.
  save_editobj(w);
  const bool ok = std::strchr(file_name, ':') ? save_remote_file(file_name, w->list, w->line_prop) != 0
                                              : ed_write_lines(w->list, w->line_prop, file_name) != 0;
  if (!ok) {
    OKU_LOG(10, MODULE, 0, "bad end");
    return 0;
  }
  return -1;
}

// ---- the file viewer ------------------------------------------------------------------

// The first decoration item of the kind, made (and appended) when the screen has none.
static screen_item *decoration(gui_screen *s, int16_t kind) {
  screen_item **link = kind == ITEM_TITLE ? &s->title : &s->items;
  // The title has a slot of its own, while the other kinds share one chain. When the search fails,
  // link is left on the null pointer at the tail, and storing there appends the new item.
  if (kind != ITEM_TITLE)
    for (; *link; link = &(*link)->next)
      if ((*link)->kind == kind) return *link;
  if (*link) return *link;
  // Zeroed memory is needed: a null next ends the chain, and a null text can be freed by set_text.
  auto *item = static_cast<screen_item *>(std::calloc(1, sizeof(screen_item)));
  if (!item) return nullptr;
  item->kind = kind;
  item->left = item->top = item->right = item->bottom = -1;
  *link = item;
  return item;
}

static void set_text(char *&field, const char *text) {
  // Copied before the old value is freed, so text may be the field's own string. The field owns
  // its copy, and null is stored as an empty string.
  char *copy = strdup(text ? text : "");
  std::free(field);
  field = copy;
}

gui_editmain *init_file_edit(const char *screen_name, const char *title, int title_attr, const char *list_name,
                             const char *line_prop, const char *file_name, int mode, int lines, int columns,
                             int attr, int open_flags) {
  GUI_ASSERT(screen_name, nullptr);
  plist *list = list_name && *list_name ? get_list_struct(list_name, 0) : nullptr;
  // An empty, null or unknown list name falls back on this list.
  if (!list) list = get_list_struct("LEDLIST", 0);
  if (!list) {
    GUI_BAD_END(MODULE, "No list for the viewer.");
    return nullptr;
  }
  if (lines < 0) lines = file_edit_lines;
  if (columns < 0) columns = file_edit_columns;
  int w = 0, h = 0;
  calc_geom(columns, lines, nullptr, &w, &h);
  gui_object *screen = name_to_object(screen_name, 0);
  // Limits the icon, the toolbar and the frame object's original geometry to the call that
  // declares the screen; a later call for the same name reuses it and sets only the rest.
  const bool made = !screen;
  if (made) {
    screen = declare_screen(screen_name, nullptr, calc_width(20), calc_height(10), calc_width(70), calc_height(42),
                            attr, open_flags);
    if (!screen) {
      GUI_BAD_END(MODULE, "Can't declare the viewer's screen.");
      return nullptr;
    }
    if (const char *icon = widget_option(list, "ICON")) set_text(as_screen(screen)->icon_name, icon);
    if (const char *toolbar = widget_option(list, "TOOLBAR_LIST")) set_text(as_screen(screen)->local_menu_list, toolbar);
  }
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, nullptr);
  int frame_attr = get_attr_num("FRAME", "MAIN");
  if (frame_attr < 0) frame_attr = attr;
  // Only -1 asks for the default. The attribute may still be negative afterwards, and the shadow
  // is then 0.
  if (title_attr == -1) title_attr = get_attr_num("TITLE", "MAIN");
  screen_item *t = decoration(s, ITEM_TITLE), *fr = decoration(s, ITEM_FRAME);
  if (!t || !fr) {
    GUI_BAD_END(MODULE, "Can't make the viewer's decorations.");
    return nullptr;
  }
  set_text(t->text, title);
  t->attribute = static_cast<int16_t>(title_attr);
  t->shadow = static_cast<int16_t>(title_attr >= 0 ? get_shad_num(title_attr, "OUT") : 0);
  fr->attribute = static_cast<int16_t>(frame_attr);
  fr->shadow = static_cast<int16_t>(frame_attr >= 0 ? get_shad_num(frame_attr, "OUT") : 0);
  // The window is tested and not `made`, since a screen can be declared already without having
  // been created.
  if (screen->window) {
    // A screen that exists keeps its size, which the editor fills.
    w = screen->width;
    h = screen->height;
  } else {
    if (!screen->user_proc) set_defuserproc(screen);
    if (const char *colour = widget_option(list, "SCREEN_COLOR")) set_text(s->colour, colour);
    // A provisional frame, 10 pixels inside the screen: its real top depends on the height of the
    // title, which is measured once the window exists.
    fr->left = fr->rel_x = 10;
    fr->top = fr->rel_y = 10;
    fr->right = fr->rel_right = screen->width - 10;
    fr->bottom = fr->rel_bottom = screen->height - 10;
    if (!create_screen(screen, global_topscreen ? global_topscreen : global_rootid, open_flags)) {
      GUI_BAD_END(MODULE, "Can't create the viewer's screen.");
      return nullptr;
    }
    send_msg(GM_CREATE, screen, screen, 0, 0);
  }
  init_title_ptr(screen);
  i_show2(screen);
  if (gui_object *shell = find_top_shell(screen); shell && shell->parent == global_rootid) i_show2(shell);
  send_msg(GM_INIT, screen, screen, 0, 0);
  int tx = 0, ty = 0, tw = 0, th = 0;
  get_text_back_geom(screen, t, &tx, &ty, &tw, &th);
  // A title 20 high and a character width of 8 put the frame's top at 20 + 16 + 10 = 46.
  const int top = th + 2 * base_char_width + 10;
  fr->left = fr->rel_x = 10;
  fr->top = fr->rel_y = top;
  fr->right = fr->rel_right = screen->width - 10;
  fr->bottom = fr->rel_bottom = screen->height - 10;
  // A frame object that exists already does not follow the item's fields, so it is moved to the
  // same rectangle.
  if (gui_object *fo = fr->frame_object) {
    i_move_resize(fo, 10, top, screen->width - 20, screen->height - top - 10);
    if (made) i_set_orig(fo);
  }
  // The editor sits inside the frame by `thick` at the sides and `m` above and below. For a screen
  // of 600 by 400, top 46 and thick 16, m is 28: the editor starts at 26, 74 and measures 548 by
  // 288, ending at 574, 362 within a frame that ends at 590, 390.
  const int thick = get_scroll_thick(screen), m = static_cast<int>(1.8 * thick);
  const std::string editor = std::string(screen_name) + "_edobj";
  gui_editmain *frame = i_open_edit(editor.c_str(), list, file_name, line_prop, mode, thick + 10, top + m,
                                    w - 20 - 2 * thick, h - top - 10 - 2 * m, screen, 0, 0, nullptr);
  if (!frame) GUI_BAD_END(MODULE, "Can't open the viewer's editor.");
  return frame;
}

int open_file_edit(const char *screen_name, int focus, int open_flags) {
  gui_object *screen = screen_name ? name_to_object(screen_name, 1) : nullptr;
  if (!screen) return 0;
  const std::string base = screen_name;
  // The close button is optional, whereas a missing editor ends the call.
  if (gui_object *close = name_to_object((base + "_close").c_str(), 0)) redraw(close, -1, -1, -1, -1);
  gui_editmain *frame = editor_named((base + "_edobj").c_str());
  if (!frame) return 0;
  i_edit_show(frame);
  redraw(&frame->text->header, -1, -1, -1, -1);
  if (focus) setfocus(&frame->text->header, 1);
  can_hide_tamtam();
  return open_screen(screen_name, nullptr, open_flags) ? -1 : 0;
}
