// The transaction families of okuadmin that this build declares without serving
// them yet (plug-in settings): each name is known, and a call ends the session
// without an answer, as a failed handler does, so that a client never takes a
// made-up answer.
#include <initializer_list>

#include "acx/server.h"
#include "adminsvc/adminframe.h"
#include "runtime/log.h"

static constexpr int MODULE = 5700;

static int not_served(pacx *, int, void **, int *, int, const char *name, int) {
  OKU_LOG(10, MODULE, 80, "The transaction %s is not served by this build", name);
  return 0;
}

namespace {
int declare(std::initializer_list<const char *> names) {
  for (const char *name : names)
    if (!acx_add_trans(name, not_served, 1)) return 0;
  return -1;
}
}  // namespace

int okuadmin_plugin_config_dcl() {
  return declare({"OKUADMIN_GET_PLUGIN_CONFIG", "OKUADMIN_CHECK_PLUGIN_CONFIG", "OKUADMIN_SET_PLUGIN_CONFIG"});
}
