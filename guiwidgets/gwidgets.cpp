#include "guiwidgets/gwidgets.h"

#include "guikit/widget_hooks.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gmetrix.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"

void install_widget_hooks() {
  pfn_ip_update_list = ip_update_list;
  pfn_ip_resize = ip_resize;
  pfn_sellist_resize = sellist_resize;
  pfn_init_ed = init_ed;
  pfn_init_ed_funcs = init_ed_funcs;
  pfn_init_nav = init_nav;
  pfn_init_stree = init_stree;
  pfn_init_metrix = init_metrix;
}
