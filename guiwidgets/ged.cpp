#include "guiwidgets/ged.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1006;

int file_edit_lines = 50, file_edit_columns = 15;

int prf_file_edit(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (mode && *mode == 'w') {
    if (file_edit_lines != 50) std::fprintf(fp, "FILE_EDIT LINES %d\n", file_edit_lines);
    if (file_edit_columns != 15) std::fprintf(fp, "FILE_EDIT COLUMN %d\n", file_edit_columns);
    return -1;
  }
  if (count != 2 || !args[0].text) return 0;
  if (std::strcmp(args[0].text, "LINES") == 0) file_edit_lines = args[1].num;
  else if (std::strcmp(args[0].text, "COLUMN") == 0) file_edit_columns = args[1].num;
  return -1;
}

int init_ed() { return xaddmc("FILE_EDIT", "MN", prf_file_edit) ? -1 : 0; }

int init_ed_funcs() {
  static constexpr const char *names[] = {"edpage_down", "edpage_up",      "edfirst_char", "edfirst_col",
                                          "edlast_col",  "eddelete_char", "edlast_char",  "eddel_line",
                                          "ed_save",     "ed_save_quit",  nullptr};
  register_pending_items(names);
  return -1;
}

static gui_editmain *find_editor(gui_object *o) {
  if (!o || o->type != GUI_EDITMAIN) return nullptr;
  auto *f = reinterpret_cast<gui_editmain *>(o);
  return f->text && f->text->header.type == GUI_EDIT ? f : nullptr;
}

static gui_editmain *create_edit(const char *name, gui_object *screen, plist *list, int x, int y, int width,
                                 int height, const char *sibling) {
  const int border = get_attr_num("EDITOR", "BORDER"), text_attr = get_attr_num("EDITOR", "MAIN");
  gui_object *f = make_widget_window(GUI_EDITMAIN, name, sizeof(gui_editmain), screen, x, y, width, height,
                                     border, WIDGET_EVENTS, editmain_proc, sibling);
  if (!f) return nullptr;
  auto *frame = reinterpret_cast<gui_editmain *>(f);
  frame->border_attr = static_cast<int16_t>(border);
  frame->border_shadow = static_cast<int16_t>(border >= 0 ? get_shad_num(border, "IN") : 0);
  const int s = get_shad_attr(f, frame->border_shadow, 1);
  const std::string tname = std::string(name) + "_textwin";
  gui_object *t = make_widget_window(GUI_EDIT, tname.c_str(), sizeof(gui_edit), f, s, s, width - 2 * s,
                                     height - 2 * s, text_attr, WIDGET_EVENTS, edit_proc, nullptr);
  if (!t) return nullptr;
  auto *text = reinterpret_cast<gui_edit *>(t);
  frame->text = text;
  text->text_attr = static_cast<int16_t>(text_attr);
  text->font = text_attr >= 0 ? get_attr_font(t, text_attr) : nullptr;
  text->list = list;
  text->text_width = t->width;
  send_msg(GM_CREATE, f, f, 0, 0);
  return frame;
}

int open_edit(const char *name, const char *screen_name, const char *list_name, const char *dot1, const char *dot2,
              const char *file_name, const char *line_prop, int mode) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  if (!file_name) file_name = widget_option(list, "FILENAME");
  if (!line_prop) line_prop = shown_property(list);
  if (mode == -1) mode = widget_option_number(list, "MODE", 0);
  if (mode < 0 || mode > 2) {
    GUI_BAD_END(MODULE, "Bad mode.");
    return 0;
  }
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknown");
  gui_editmain *frame = find_editor(name_to_object(name, 0));
  int x, y, width, height;
  if (!screen || !widget_box(screen, dot1, dot2, &x, &y, &width, &height)) {
    GUI_BAD_END(MODULE, "No screen or box for the editor.");
    return 0;
  }
  if (!frame && !(frame = create_edit(name, screen, list, x, y, width, height, dot1))) {
    GUI_BAD_END(MODULE, "Can't create the editor.");
    return 0;
  }
  gui_edit *text = frame->text;
  text->list = list;
  text->mode = mode;
  std::free(text->line_prop);
  text->line_prop = strdup(line_prop);
  std::free(frame->file_name);
  frame->file_name = file_name && *file_name ? strdup(file_name) : nullptr;
  if (frame->file_name) {
    razlist(list);
    if (!loadltxt(list, line_prop, frame->file_name)) {
      GUI_BAD_END(MODULE, "Can't load the file.");
      return 0;
    }
  }
  i_show(&text->header);
  i_show(&frame->header);
  if (mode == 2) setfocus(&text->header, 1);
  return i_edit_sync(&frame->header);
}

int i_edit_sync(gui_object *editor) {
  gui_editmain *f = find_editor(editor);
  GUI_ASSERT(f, -1);
  gui_edit *t = f->text;
  paint_list_window(&t->header, t->text_attr, t->font, t->list, t->line_prop ? t->line_prop : "NAME", 0);
  return -1;
}

int edit_sync(const char *name) {
  gui_editmain *f = find_editor(name ? name_to_object(name, 0) : nullptr);
  return f ? i_edit_sync(&f->header) : 0;
}

int editmain_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  return msg == GM_EXPOSE ? -1 : 0;
}

int edit_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_EXPOSE) return 0;
  auto *t = reinterpret_cast<gui_edit *>(obj);
  paint_list_window(obj, t->text_attr, t->font, t->list, t->line_prop ? t->line_prop : "NAME", lparam);
  return -1;
}
