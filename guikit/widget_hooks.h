// The data widgets' operations that the toolkit calls: the widgets live in a layer
// above and install them at their start-up; a null hook means the widget does not
// exist in this program, and the call does nothing.
#pragma once
#include "guikit/glib.h"

struct gui_font;
struct plist;
struct plist_elem;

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
// Opens the pop-up selection list of a drop-down zone (start_sellist); non-zero
// on success.
extern int (*pfn_start_sellist)(const char *name, gui_object *shell, gui_object *notified, int border_attr,
                                int item_attr, int scroll_attr, int x, int y, int width, int height, int above,
                                plist *list, const char *prop, int sb_thickness, int mode);
// Selection lists by name: the current element (null for none), the element made
// current (0 when the list or the element is missing), and the list shown again
// after its GUI list changed.
extern plist_elem *(*pfn_sellist_getcurelem)(const char *name);
extern int (*pfn_sellist_setcurelem)(const char *name, plist_elem *elem);
extern int (*pfn_sellist_update)(const char *name, plist_elem *elem);
// The widgets' start-ups, called by the toolkit's start-up in its order; a null
// hook (no such widget in this program) counts as a start-up that succeeded.
extern int (*pfn_init_ed)();
extern int (*pfn_init_ed_funcs)();
extern int (*pfn_init_nav)();
extern int (*pfn_init_stree)();
extern int (*pfn_init_metrix)();

// The openers of the special objects a screen holds (their arguments as the
// widgets' own openers take them); a null hook means that kind of widget is not
// in this program, and a screen naming one cannot be created.
extern int (*pfn_open_edit)(const char *name, const char *screen, const char *list_name, const char *dot1,
                            const char *dot2, const char *file_name, const char *line_prop, int mode);
extern int (*pfn_open_metrix)(const char *name, const char *screen, const char *list_name, const char *dot1,
                              const char *dot2);
extern void (*pfn_metrix_setrange)(const char *name, int minimum, int maximum, int step);
extern void (*pfn_metrix_setval)(const char *name, int value);
extern void (*pfn_metrix_setzones)(const char *name, int green, int red);
extern int (*pfn_open_sellist)(const char *name, const char *screen, const char *list_name, const char *dot1,
                               const char *dot2, int mode);
extern int (*pfn_open_stree)(const char *name, const char *screen, const char *list_name,
                             const char *result_list_name, const char *dot1, const char *dot2, int slot, int mode);
extern int (*pfn_open_cal)(const char *name, const char *screen, const char *list_name, const char *dot1,
                           const char *dot2);
extern int (*pfn_open_ip)(const char *name, const char *screen, const char *list_name, const char *dot1,
                          const char *dot2);
