/*
 * Holds the one definition of each function pointer through which the toolkit reaches the widgets
 * of the layer above, without linking to them.
 */
#include "guikit/widget_hooks.h"

// The null values are constant initialisation, done before any dynamic initialiser in the program
// runs, so a hook installed even from a static object's constructor is not overwritten afterwards.
// Calling through a null pointer is undefined, so a caller has to test the hook first.
int (*pfn_ip_update_list)(const char *, plist *) = nullptr;
void (*pfn_ip_resize)(gui_object *, int, int, int, int) = nullptr;
void (*pfn_sellist_resize)(gui_object *, int, int, int, int) = nullptr;
gui_object *(*pfn_edit_text_area)(gui_object *) = nullptr;
gui_font *(*pfn_edit_font)(gui_object *) = nullptr;
int (*pfn_i_edit_sync)(gui_object *) = nullptr;
// The header is included here, so a parameter list changed on one side only is a compile error
// rather than a mismatched call.
int (*pfn_start_sellist)(const char *, gui_object *, gui_object *, int, int, int, int, int, int, int, int, plist *,
                         const char *, int, int) = nullptr;
plist_elem *(*pfn_sellist_getcurelem)(const char *) = nullptr;
int (*pfn_sellist_setcurelem)(const char *, plist_elem *) = nullptr;
int (*pfn_sellist_update)(const char *, plist_elem *) = nullptr;
int (*pfn_init_ed)() = nullptr;
int (*pfn_init_ed_funcs)() = nullptr;
int (*pfn_init_nav)() = nullptr;
int (*pfn_init_stree)() = nullptr;
int (*pfn_init_metrix)() = nullptr;
int (*pfn_open_edit)(const char *, const char *, const char *, const char *, const char *, const char *,
                     const char *, int) = nullptr;
int (*pfn_open_metrix)(const char *, const char *, const char *, const char *, const char *) = nullptr;
void (*pfn_metrix_setrange)(const char *, int, int, int) = nullptr;
void (*pfn_metrix_setval)(const char *, int) = nullptr;
void (*pfn_metrix_setzones)(const char *, int, int) = nullptr;
int (*pfn_open_sellist)(const char *, const char *, const char *, const char *, const char *, int) = nullptr;
int (*pfn_open_stree)(const char *, const char *, const char *, const char *, const char *, const char *, int,
                      int) = nullptr;
int (*pfn_open_cal)(const char *, const char *, const char *, const char *, const char *) = nullptr;
int (*pfn_open_ip)(const char *, const char *, const char *, const char *, const char *) = nullptr;
