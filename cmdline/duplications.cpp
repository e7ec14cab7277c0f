// Tape duplication commands. A duplication is found in the server's running-job
// list by its identifier, compared as the server writes it, before every request
// on it; the requests go to the session's own service.
#include "cmdline/duplications.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/handle.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/libraries.h"
#include "cmdline/options.h"
#include "cmdline/session.h"
#include "cmdline/tapes.h"
#include "runtime/plist.h"

const mlcprop duplaunch_proptab[] = {
    {"src_tape_name", MLCPROP_STRING, nullptr, nullptr}, {"src_tpid", MLCPROP_IDENT, nullptr, nullptr},
    {"src_drv_name", MLCPROP_STRING, nullptr, nullptr},  {"src_drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"dst_drv_name", MLCPROP_STRING, nullptr, nullptr},  {"dst_drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"dst_lib_name", MLCPROP_STRING, nullptr, nullptr},  {"dst_libid", MLCPROP_IDENT, nullptr, nullptr},
    {"dst_slot", MLCPROP_INTEGER, nullptr, nullptr},     {"force", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},         {nullptr, 0, nullptr, nullptr},
};
const mlcprop dupconnect_proptab[] = {
    {"dupid", MLCPROP_IDENT, nullptr, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop dupstatus_proptab[] = {{"dupid", MLCPROP_IDENT, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop duprunning_proptab[] = {{nullptr, 0, nullptr, nullptr}};
const mlcprop dupstart_proptab[] = {{nullptr, 0, nullptr, nullptr}};

namespace {

constexpr const char LIST_COMMENT[] = "Error retreiving list of running duplication";
constexpr const char DEPRECATED[] = "This function is deprecated; see: okuc -usage -tapeduplication";

// One identifier of the description: the idprop of the element of list whose NAME
// is the name parameter (203 on it when there is none or it lacks idprop), else the
// identifier parameter's text as given; neither: 201 on the name, or nothing when
// the identifier is optional.
int describe_id(mlcobj *o, plist *desc, plist *list, const char *nameparam, const char *idparam,
                const char *idprop, const char *prop, bool required) {
  mlc_argbox *in = mlcobj_argbox(o);
  const char *id = nullptr;
  if (const char *name = mlc_argbox_get(in, nameparam)) {
    id = mlc_elem_value(mlc_find(list, "NAME", name), idprop);
    if (!id) return mlc_fail_value(o, nameparam);
  } else {
    id = mlc_argbox_get(in, idparam);
    if (!id) return required ? mlc_fail_missing(o, nameparam) : 0;
  }
  return xlmodprop(desc, prop, id) ? 0 : mlc_fail_call(o);
}

// "YES" true, "NO" or absent false; anything else 203 on wait.
int read_wait(mlcobj *o, bool &yes) {
  const char *wait = mlc_argbox_get(mlcobj_argbox(o), "wait");
  yes = wait && std::strcmp(wait, "YES") == 0;
  if (!wait || yes || std::strcmp(wait, "NO") == 0) return 0;
  return mlc_fail_value(o, "wait");
}

int launch(mlcobj *o) {
  mlc_owned_list desc(newlist());
  if (!desc) return mlc_fail_call(o);
  if (buffer_drvlist(o, 1) < 0 || buffer_tplist(o, 1) < 0 || buffer_liblist(o, 1) < 0) return -1;
  mlc_argbox *in = mlcobj_argbox(o);
  for (const char *param : {"dst_slot", "force"}) {
    const char *value = mlc_argbox_get(in, param);
    const char *prop = param[0] == 'd' ? "DST_SLOT" : "FORCE";
    if (value && !xlmodprop(desc.get(), prop, value)) return mlc_fail_call(o);
  }
  if (describe_id(o, desc.get(), tplist, "src_tape_name", "src_tpid", "TPID", "SRC_TPID", true) < 0 ||
      describe_id(o, desc.get(), drvlist, "src_drv_name", "src_drvid", "DRVID", "SRC_DRVID", true) < 0 ||
      describe_id(o, desc.get(), drvlist, "dst_drv_name", "dst_drvid", "DRVID", "DST_DRVID", true) < 0 ||
      describe_id(o, desc.get(), liblist, "dst_lib_name", "dst_libid", "LIBID", "DST_LIBID", false) < 0)
    return -1;
  bool wait = false;
  if (read_wait(o, wait) < 0) return -1;
  if (mlc_validating()) return 0;
  okuc_handle *h = mlcobj_pokuc(o);
  std::uint32_t id = 0, port = 0;
  if (!okuc_set_server(h, "OKUDUP") || !okuc_dup_start(h, desc.get(), &id, &port)) return mlc_fail_call(o);
  char idtext[16], porttext[16];
  std::snprintf(idtext, sizeof idtext, "%x", id);
  std::snprintf(porttext, sizeof porttext, "%d", static_cast<int>(port));
  if (!wait) return mlc_argbox_add(mlcobj_resbox(o), "dupid", idtext) < 0 ? mlc_fail_call(o) : 0;
  // The connect command follows the new duplication; a dupid or wait given by the
  // user comes first in the box and wins.
  if (!okuc_set_server(h, "OKUTRANS") || mlc_argbox_add(in, "dupid", idtext) < 0 ||
      mlc_argbox_add(in, "port", porttext) < 0 || mlc_argbox_add(in, "wait", "YES") < 0)
    return mlc_fail_call(o);
  return mlc_dupconnect(o);
}

struct DupKey {
  std::uint32_t id = 0;
  std::uint32_t port = 0;
};

// Finds the duplication that dupid names among the running jobs: 1 found (key
// set), 0 not running, -1 with the error set.
int find_dup(mlcobj *o, DupKey &key) {
  plist *got = nullptr;
  const int called = okuc_bkp_list_active(mlcobj_pokuc(o), &got, 5);
  mlc_owned_list jobs(got);
  if (!called) {
    mlcobj_fail(o, 200, nullptr, LIST_COMMENT);
    return -1;
  }
  const char *dupid = mlc_argbox_get(mlcobj_argbox(o), "dupid");
  if (!dupid) return mlc_fail_missing(o, "dupid");
  plist_elem *e = mlc_find(jobs.get(), "DUPID", dupid);
  if (!e) return 0;
  const char *port = mlc_elem_value(e, "TCPPORT");
  if (!port || !mlc_read_id(dupid, key.id)) return mlc_fail_value(o, "dupid");
  key.port = static_cast<std::uint32_t>(std::atoi(port));
  return 1;
}

// One state request on the duplication, its lists discarded.
bool ask_state(mlcobj *o, const DupKey &key) {
  plist *drives = nullptr;
  plist *messages = nullptr;
  const int called = okuc_get_stat(mlcobj_pokuc(o), &drives, &messages, key.id, key.port, 0);
  mlc_owned_list owned_drives(drives), owned_messages(messages);
  return called != 0;
}

int set_exit(int status) {
  mlcsess_set_exit_status(psess, status);
  return 0;
}

int status(mlcobj *o) {
  DupKey key;
  const int found = find_dup(o, key);
  if (found < 0) return -1;
  if (!found) return set_exit(1);
  if (mlc_validating()) return 0;
  return set_exit(ask_state(o, key) ? 0 : 1);
}

int running(mlcobj *o) {
  if (mlc_validating()) return 0;
  plist *got = nullptr;
  const int called = okuc_bkp_list_active(mlcobj_pokuc(o), &got, 5);
  mlc_owned_list jobs(got);
  if (!called) return mlc_fail_call(o);
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = jobs->elems; e && !plist_is_end_marker(e); e = e->next) {
    const char *id = mlc_elem_value(e, "DUPID");
    if (!id) continue;
    if (mlc_argbox_add(res, "<ITEM>", "YES") < 0 || mlc_argbox_add(res, "dupid", id) < 0 ||
        mlc_argbox_add(res, "</ITEM>", "YES") < 0)
      return mlc_fail_call(o);
  }
  return 0;
}

int connect(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (mlc_argbox_get(in, "wait")) return dupconnect_wait(o);
  if (mlc_argbox_get(in, "exec")) return dupconnect_exec(o);
  return mlc_fail_missing(o, "exec");
}

}  // namespace

int dupconnect_exec(mlcobj *o) {
  DupKey key;
  const int found = find_dup(o, key);
  if (found < 0) return -1;
  const char *exec = mlc_argbox_get(mlcobj_argbox(o), "exec");
  if (!exec) return mlc_fail_missing(o, "exec");
  if (!is_valid_option(exec, "ABORT", "ABORT", nullptr)) return mlc_fail_value(o, "exec");
  if (!found) return set_exit(1);
  if (mlc_validating()) return 0;
  if (!ask_state(o, key)) return set_exit(1);
  return okuc_bkp_abort(mlcobj_pokuc(o), key.id, key.port) ? 0 : mlc_fail_call(o);
}

int dupconnect_wait(mlcobj *o) {
  DupKey key;
  const int found = find_dup(o, key);
  if (found < 0) return -1;
  if (!found) return mlc_fail_value(o, "dupid");
  if (!mlc_argbox_get(mlcobj_argbox(o), "wait")) return mlc_fail_missing(o, "wait");
  bool yes = false;
  if (read_wait(o, yes) < 0) return -1;
  if (mlc_validating()) return 0;
  if (!yes) return ask_state(o, key) ? 0 : mlc_fail_call(o);
  // The duplication is followed as long as its process answers; its first refusal
  // is its end.
  while (ask_state(o, key)) sleep(1);
  return 0;
}

int mlc_duplaunch(mlcobj *o) { return mlc_run_handler(o, launch); }
int mlc_dupconnect(mlcobj *o) { return mlc_run_handler(o, connect); }
int mlc_dupstatus(mlcobj *o) { return mlc_run_handler(o, status); }
int mlc_duprunning(mlcobj *o) { return mlc_run_handler(o, running); }
int mlc_dupstart(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *) { return -1; }, DEPRECATED);
}
