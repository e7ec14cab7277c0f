#include "guiwidgets/gstree.h"

#include <cstdlib>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/widget_open.h"

static constexpr int MODULE = 1004;

int init_stree() {
  static constexpr const char *names[] = {"stree_gotop", "stree_selectall", "stree_unselectall", "stree_viewselect",
                                          "stree_refresh", nullptr};
  register_pending_items(names);
  return -1;
}

int init_nav() { return -1; }

static gui_streemain *find_tree(const char *name) {
  gui_object *o = name_to_object(name, 0);
  if (!o || o->type != GUI_STREEMAIN) return nullptr;
  auto *f = reinterpret_cast<gui_streemain *>(o);
  return f->tree && f->tree->header.type == GUI_STREE ? f : nullptr;
}

static gui_streemain *create_stree(const char *name, gui_object *screen, int x, int y, int width, int height,
                                   const char *sibling) {
  const int attr = get_attr_num("STREE", "MAIN");
  gui_object *f = make_widget_window(GUI_STREEMAIN, name, sizeof(gui_streemain), screen, x, y, width, height, attr,
                                     WIDGET_EVENTS, nullptr, sibling);
  if (!f) return nullptr;
  const std::string wname = std::string(name) + "_wnd";
  gui_object *w = make_widget_window(GUI_STREE, wname.c_str(), sizeof(gui_stree), f, 0, 0, width, height, attr,
                                     WIDGET_EVENTS, stree_proc, nullptr);
  if (!w) return nullptr;
  auto *frame = reinterpret_cast<gui_streemain *>(f);
  frame->tree = reinterpret_cast<gui_stree *>(w);
  frame->tree->main_attr = static_cast<int16_t>(attr);
  frame->tree->font = attr >= 0 ? get_attr_font(w, attr) : nullptr;
  send_msg(GM_CREATE, f, f, 0, 0);
  return frame;
}

int open_stree(const char *name, const char *screen_name, const char *list_name, const char *result_list_name,
               const char *dot1, const char *dot2, int slot, int mode) {
  GUI_ASSERT(name, 0);
  plist *list = widget_options(list_name);
  if (!list) return 0;
  if (!result_list_name) result_list_name = widget_option(list, "RESULT_LIST");
  if (slot == -1) slot = widget_option_number(list, "COMM_NUM", 0);
  if (mode == -1) mode = widget_option_number(list, "MODE", 1);
  gui_object *screen = widget_screen(screen_name, list, "Screen %s is unknown");
  gui_streemain *frame = find_tree(name);
  if (!frame) {
    int x, y, width, height;
    if (!screen || !widget_box(screen, dot1, dot2, &x, &y, &width, &height) ||
        !(frame = create_stree(name, screen, x, y, width, height, dot1))) {
      GUI_BAD_END(MODULE, "Can't open the tree.");
      return 0;
    }
  }
  gui_stree *t = frame->tree;
  t->list = list;
  t->result_list = result_list_name && *result_list_name ? get_list_struct(result_list_name, 0) : nullptr;
  t->nav_slot = slot;
  t->mode = mode;
  i_show(&t->header);
  i_show(&frame->header);
  if (mode == 2 || mode == 3) setfocus(&t->header, 1);
  paint_list_window(&t->header, t->main_attr, t->font, t->list, shown_property(t->list), 0);
  return -1;
}

int stree_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_EXPOSE) return 0;
  auto *t = reinterpret_cast<gui_stree *>(obj);
  paint_list_window(obj, t->main_attr, t->font, t->list, shown_property(t->list), lparam);
  return -1;
}
