/*
 * Fills the toolkit's function pointers with the widgets' own functions, so that code below the
 * widgets can open, resize and update them without naming them. The one public function does
 * nothing but these assignments. Three small adapters fit the hooks that no widget function
 * matches directly: two reach from an editor to its text area and font, and one opens an editor
 * with its last three arguments fixed.
 */
#include "guiwidgets/gwidgets.h"

#include "guikit/widget_hooks.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gmetrix.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"

// The editor's parts the help screen reads: its text area and that area's font.
static gui_object *edit_text_area(gui_object *editor) {
  if (!editor || editor->type != GUI_EDITMAIN) return nullptr;
  gui_edit *t = reinterpret_cast<gui_editmain *>(editor)->text;
  // The type tag is what justifies each cast: a wrong or missing object gives null before any
  // member of the other type is read.
  return t && t->header.type == GUI_EDIT ? &t->header : nullptr;
}
static gui_font *edit_font(gui_object *area) {
  // Accepts the result of edit_text_area directly, its null included.
  return area && area->type == GUI_EDIT ? reinterpret_cast<gui_edit *>(area)->font : nullptr;
}

// The editor of a screen's description: no first line, position nor search text.
static int open_edit_specobj(const char *name, const char *screen, const char *list_name, const char *dot1,
                             const char *dot2, const char *file_name, const char *line_prop, int mode) {
  return open_edit(name, screen, list_name, dot1, dot2, file_name, line_prop, mode, 0, 0, nullptr);
}

void install_widget_hooks() {
  pfn_ip_update_list = ip_update_list;
  pfn_ip_resize = ip_resize;
  pfn_sellist_resize = sellist_resize;
  pfn_edit_text_area = edit_text_area;
  pfn_edit_font = edit_font;
  pfn_i_edit_sync = i_edit_sync;
  pfn_start_sellist = start_sellist;
  pfn_sellist_getcurelem = sellist_getcurelem;
  pfn_sellist_setcurelem = sellist_setcurelem;
  pfn_sellist_update = sellist_update;
  pfn_init_ed = init_ed;
  pfn_init_ed_funcs = init_ed_funcs;
  pfn_init_nav = init_nav;
  pfn_init_stree = init_stree;
  pfn_init_metrix = init_metrix;
  pfn_open_edit = open_edit_specobj;
  pfn_open_metrix = open_metrix;
  pfn_metrix_setrange = metrix_setrange;
  pfn_metrix_setval = metrix_setval;
  pfn_metrix_setzones = metrix_setzones;
  pfn_open_sellist = open_sellist;
  pfn_open_stree = open_stree;
  pfn_open_cal = open_cal;
  pfn_open_ip = open_ip;
}
