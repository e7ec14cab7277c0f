// Name-to-id look-ups of pools and drive packs, built on their list wrappers.
#include <cstring>

#include "client/wrappers.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
// The id property of the first element named exactly name, as a new text.
int name_to_id(okuc_handle *h, int (*list_all)(okuc_handle *, plist **), const char *name, const char *property,
               char **id, int module, const char *func) {
  OKU_LOG(40, module, 10, "Entering");
  if (id) *id = nullptr;
  plist *list = nullptr;
  if (!id || !name || !list_all(h, &list)) {
    okuc_log_badend_text(func, module, 30);
    return 0;
  }
  plist_elem *e = xlefind(list, name, "NAME");
  char **value = e ? xgetprop(e, property) : nullptr;
  if (value && *value) *id = merge_str(*value, nullptr);
  freelist(list);
  if (!*id) {
    okuc_log_badend_text(func, module, 40);
    return 0;
  }
  OKU_LOG(40, module, 20, "Normal end");
  return -1;
}
}  // namespace

int okuc_pl_pool_name_to_pool_id(okuc_handle *h, const char *name, char **id) {
  return name_to_id(h, okuc_pl_list_all, name, "PLID", id, 3817, __func__);
}

int okuc_dk_dk_name_to_dk_id(okuc_handle *h, const char *name, char **id) {
  return name_to_id(h, okuc_dk_list_all, name, "DKID", id, 3816, __func__);
}
