// The eight list caches: their rows, and the named procedures, registrars and
// answer takers that stand for the shared machine.
#include "console/framework/bufcache.h"

#include <cstring>

#include "guikit/gfunc.h"
#include "guikit/glib.h"

// One row makes a cache's static state, procedure, answer taker and registrar. The initializer is
// positional, so its order must follow the fields of buf_cache. Names are built from obj:
// buffer_device gives the object "buffer_device", the GUI list "buffer_devicelist" and the
// registered function "buffer_device_proc".
#define OKU_BUF_CACHE(kind, reg, obj, trans, typefile, table, criteria)                                   \
  static buf_cache kind##_cache = {#obj, trans, typefile, #obj "list", table, criteria,                    \
                                   nullptr, nullptr, nullptr, nullptr, nullptr, false, 0, 0, nullptr, false}; \
  int obj##_proc(gui_object *o, int msg, gui_object *src, gui_object *dest, unsigned short wparam,        \
                 intptr_t lparam) {                                                                       \
    return buf_cache_proc(&kind##_cache, o, msg, src, dest, wparam, lparam);                              \
  }                                                                                                       \
  int kind##_perform_info(tsa *answer, gui_object *o) { return buf_perform_info(&kind##_cache, answer, o); } \
  int reg##_init() {                                                                                      \
    add_func(#obj "_proc", obj##_proc);                                                                   \
    return -1;                                                                                            \
  }

// Only the PER_SCHEDULE row passes true, which makes its fetch carry two arguments and its list be
// sorted; the other transactions go out without arguments.
OKU_BUF_CACHE(device, bufdevice, buffer_device, "LIB_LIST_ALL", 2, 1401, false)
OKU_BUF_CACHE(drive, bufdrive, buffer_drive, "DRV_LIST_ALL", 7, 1402, false)
OKU_BUF_CACHE(drvpk, bufdrvpk, buffer_drvpk, "DK_LIST_ALL", 6, 1403, false)
OKU_BUF_CACHE(pool, bufpool, buffer_pool, "PL_LIST_ALL", 3, 1405, false)
OKU_BUF_CACHE(savepack, bufsavepack, buffer_savepack, "SK_LIST_ALL", 4, 1406, false)
OKU_BUF_CACHE(sch, bufsch, buffer_sch, "PER_SCHEDULE", 14, 1449, true)
OKU_BUF_CACHE(tape, buftape, buffer_tape, "TP_LIST_ALL", 9, 1408, false)
OKU_BUF_CACHE(usr, bufusr, buffer_usr, "USR_LIST_ALL", 17, 1406, false)

static buf_cache *const ALL_CACHES[] = {&device_cache, &drive_cache,    &drvpk_cache, &pool_cache,
                                        &savepack_cache, &sch_cache, &tape_cache,  &usr_cache};

// perform_request finds its cache through this search, not through the pointer buf_cache_proc
// holds. A new row must therefore be entered in ALL_CACHES as well, or its requests end there with
// 0 and nothing is fetched.
buf_cache *buf_cache_of(gui_object *obj) {
  if (!obj || !obj->name) return nullptr;
  for (buf_cache *c : ALL_CACHES)
    if (std::strcmp(c->name, obj->name) == 0) return c;
  return nullptr;
}
