// Pool commands: every look-up by name goes through a pllist fetched at the start of
// the command, so that a name is checked against the server as it is now.
#include "cmdline/pools.h"

#include <cstdint>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

plist *pllist = nullptr;

const mlcprop pllist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop plcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"owner", MLCPROP_STRING, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop pldelete_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop plmodify_proptab[] = {{nullptr, 0, nullptr, nullptr}};

int buffer_pllist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &pllist, refresh, okuc_pl_list_all); }

static int pool_list(mlcobj *o) {
  return mlc_list_objects(o, {"plid", "PLID", &pllist, buffer_pllist, okuc_pl_list_all, okuc_pl_list_one});
}

int mlc_pllist(mlcobj *o) { return mlc_run_handler(o, pool_list); }

static int pool_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  plist *desc = newlist();
  if (!desc) return mlc_fail_call(o);
  int rc = 0;
  if (!xlmodprop(desc, "NAME", name) ||
      !xlmodprop(desc, "OWNER", mlc_argbox_getdef(in, "owner", mlcsess_login(psess))) ||
      !xlmodprop(desc, "COMMENT", mlc_argbox_getdef(in, "comment", "")))
    rc = mlc_fail_call(o);
  else if (!mlc_validating() && !okuc_pl_create(mlcobj_pokuc(o), desc))
    rc = mlc_fail_call(o);
  freelist(desc);
  return rc;
}

int mlc_plcreate(mlcobj *o) { return mlc_run_handler(o, pool_create); }

static int pool_delete(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_pllist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (const char *name = mlc_argbox_get(in, "name")) {
    if (!mlc_read_id(mlc_elem_value(mlc_find(pllist, "NAME", name), "PLID"), id)) return mlc_fail_value(o, "name");
  } else {
    const char *plid = mlc_argbox_get(in, "plid");
    if (!plid) return mlc_fail_missing(o, "name");
    // The pool "1" is not refused here: the server decides.
    if (!mlc_find(pllist, "PLID", plid) || !mlc_read_id(plid, id)) return mlc_fail_value(o, "plid");
  }
  if (mlc_validating()) return 0;
  return okuc_pl_remove(mlcobj_pokuc(o), id) ? 0 : mlc_fail_call(o);
}

int mlc_pldelete(mlcobj *o) { return mlc_run_handler(o, pool_delete); }

// Pools have nothing a command could change: the command is accepted and does nothing.
static int pool_modify(mlcobj *) { return 0; }
int mlc_plmodify(mlcobj *o) { return mlc_run_handler(o, pool_modify); }
