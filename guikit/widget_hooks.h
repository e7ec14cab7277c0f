// The data widgets' operations that the toolkit calls: the widgets live in a layer
// above and install them at their start-up; a null hook means the widget does not
// exist in this program, and the call does nothing.
#pragma once
#include "guikit/glib.h"
#include "runtime/plist.h"

struct gui_font;

// Makes the named information panel show the list; -1, or 0.
extern int (*pfn_ip_update_list)(const char *panel, plist *list);
// After a resize of the screen: the panel and the selection-list frame follow.
extern void (*pfn_ip_resize)(gui_object *panel, int ax, int ay, int bx, int by);
extern void (*pfn_sellist_resize)(gui_object *frame, int ax, int ay, int bx, int by);
// The text editor as the help screen uses it: the editor frame's text area (the
// window that shows the lines), the font of a text area, and the refresh of the
// editor from its list (-1).
extern gui_object *(*pfn_edit_text_area)(gui_object *editor);
extern gui_font *(*pfn_edit_font)(gui_object *text_area);
extern int (*pfn_i_edit_sync)(gui_object *editor);
// The widgets' start-ups, called by the toolkit's start-up in its order; a null
// hook (no such widget in this program) counts as a start-up that succeeded.
extern int (*pfn_init_ed)();
extern int (*pfn_init_ed_funcs)();
extern int (*pfn_init_nav)();
extern int (*pfn_init_stree)();
extern int (*pfn_init_metrix)();
