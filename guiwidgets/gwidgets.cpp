#include "guiwidgets/gwidgets.h"

#include "guikit/widget_hooks.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gsellist.h"

void install_widget_hooks() {
  pfn_ip_update_list = ip_update_list;
  pfn_ip_resize = ip_resize;
  pfn_sellist_resize = sellist_resize;
}
