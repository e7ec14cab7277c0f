// Client configuration transactions and the restart of the local daemon.
#include "adminsvc/clientconfig.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/server.h"
#include "acx/session.h"
#include "adminsvc/adminframe.h"
#include "adminsvc/clientinfo.h"
#include "adminsvc/propfiles.h"
#include "nlp/nlpsettings.h"
#include "runtime/errobj.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 5703;

namespace {
// The description of the file-system client's settings.
std::string admin_desc_path() { return std::string(dirvusk ? dirvusk : "") + "/okumend/okufs/okufs_admin.cfg"; }

// The element-level counterpart of okuadmin_lprop: null for an absent property, otherwise the
// element's own text, not a copy.
const char *prop(plist_elem *elem, const char *name) {
  char **slot = xgetprop(elem, name);
  return slot ? *slot : nullptr;
}


// Gives one setting of the description its current value: the one in its settings
// file, else its default written there (else the intermediate message unwritable).
// False only when the handler must fail (no default, or a message or value that
// cannot be passed on).
bool fill_curval(pacx *acx, plist_elem *elem, err_obj *err, int unwritable) {
  const char *name = prop(elem, "NAME");
  const char *conf = prop(elem, "CONF_FILE");
  // An element without NAME or CONF_FILE is skipped with a warning and stays in the list without a
  // CURVAL from here, so one bad entry does not end the listing.
  if (!name) {
    OKU_LOG(40, MODULE, 10, "Warning: invalid item in the list (no property name found)");
    return true;
  }
  if (!conf) {
    OKU_LOG(40, MODULE, 11, "Warning: invalid item in the list (no conf file found)");
    return true;
  }
  char path[ADMIN_PATH_SIZE], value[ADMIN_VALUE_SIZE];
  // A path that cannot be built is not fatal yet. It rules out both the read and the write of the
  // default, and the setting ends in the unwritable message.
  bool placed = admin_conf_path(conf, path);
  if (placed && admin_get_propval(path, name, value)) return xmodprop(elem, "CURVAL", value) != 0;
  OKU_LOG(40, MODULE, 12, "Cannot read the value of the '%s' property", name);
  const char *dflt = prop(elem, "DEFAULT");
  // Without a default there is nothing to show for the setting, so the whole listing fails and the
  // client gets no final answer.
  if (!dflt) return false;
  if (placed && admin_set_propval(path, name, dflt)) return xmodprop(elem, "CURVAL", dflt) != 0;
  OKU_LOG(40, MODULE, 13, "Cannot update the '%s' property", name);
  // Reports the setting by name as an intermediate message and lets the listing go on. This
  // element's CURVAL is not filled in.
  return okuadmin_raise(err, unwritable, name) && okuadmin_snd_msg(acx, err);
}
}  // namespace

bool admin_list_settings(pacx *acx, const char *desc, plist *list, err_obj *err, const settings_codes &codes) {
  // A description that cannot be read is still an answered request: the code goes into err and the
  // result is true. False is kept for the case where no answer can be given.
  if (!admin_get_config(desc, list)) return okuadmin_raise(err, codes.unreadable) != 0;
  for (plist_elem *e = list->elems; e; e = e->next)
    if (!fill_curval(acx, e, err, codes.unwritable)) return false;
  // Raised last because fill_curval uses the same error object for its messages. Without this the
  // final answer would carry the code of the last unwritable setting.
  return okuadmin_raise(err, codes.done) != 0;
}

namespace {
// True when the description declares the setting key as living in the file conf: a
// change request may name no other.
bool described(const char *desc, const char *conf, const char *key) {
  // The description is read anew for each request. If the list cannot be made or the description
  // cannot be read, found stays false and the change is refused.
  plist *list = newlist();
  bool found = false;
  if (list && admin_get_config(desc, list))
    for (plist_elem *e = list->elems; e && !found; e = e->next) {
      const char *name = prop(e, "NAME"), *file = prop(e, "CONF_FILE");
      // Name and file must match on the same element. A known key paired with the file of another
      // setting does not count.
      found = name && file && std::strcmp(name, key) == 0 && std::strcmp(file, conf) == 0;
    }
  if (list) freelist(list);
  return found;
}
}  // namespace

bool admin_set_setting(const char *desc, plist *request, err_obj *err, const settings_codes &codes, int module) {
  const char *conf = okuadmin_lprop(request, "CONF_FILE");
  const char *key = okuadmin_lprop(request, "PROPNAME");
  const char *value = okuadmin_lprop(request, "PROPVAL");
  // A missing property fails the handler without an answer, unlike a refused or failed write,
  // which is answered with the unwritable code.
  if (!conf || !key || !value) {
    OKU_LOG(10, module, 20, "The request lacks CONF_FILE, PROPNAME or PROPVAL");
    return false;
  }
  char path[ADMIN_PATH_SIZE];
  // The check comes before the path is built and the file is touched. Refusal and failed write
  // both go on to the lines below, so the client gets one code for both and only the log tells
  // them apart.
  if (!described(desc, conf, key))
    OKU_LOG(10, module, 22, "Refused to change '%s' in '%s': no such setting is described", key, conf);
  else if (admin_conf_path(conf, path) && admin_set_propval(path, key, value))
    return okuadmin_raise(err, codes.done) != 0;
  OKU_LOG(40, module, 21, "Cannot update the '%s' property", key);
  return okuadmin_raise(err, codes.unwritable, key) != 0;
}

int get_client_config(pacx *acx, int, void **, int *, int, const char *name, int) {
  // Asks the frame for a result list, which the work fills. The frame sends it only if the final
  // code has status 0, and then frees it.
  return okuadmin_handle(acx, name, __func__, MODULE, true, [acx](err_obj *err, plist *list) {
    return admin_list_settings(acx, admin_desc_path().c_str(), list, err, {9, 14, 8});
  });
}

int set_client_config(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    // The count is tested before types[0] and values[0] are read. Both bad requests are answered
    // with a message code instead of failing the handler.
    if (argc < 1) return okuadmin_raise(err, 12) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 13) != 0;
    return admin_set_setting(admin_desc_path().c_str(), static_cast<plist *>(values[0]), err, {0, 14, 11}, MODULE);
  });
}

// Connects to the daemon, starts OKU_RESTART, sends an empty vector and waits for the reply. The
// -1 only says that an outcome was recorded in err, which may be a failed connection or a refusal,
// so callers must check okuadmin_status_ok as well.
int restart_okumend(err_obj *err) {
  const char *host = localhost ? localhost : "localhost";
  auto cannot = [&](pacx *acx) {
    // The text is copied before the session is closed, because acx_close can set acx_errno itself.
    std::string text = acx_errstr(acx_errno);
    if (acx) acx_close(acx);
    return okuadmin_raise(err, 48, text.c_str());
  };
  pacx *acx = acx_connect_server_port("", "", 1, host, "OKUMEND", nullptr, 0);
  if (!acx) {
    OKU_LOG(10, MODULE, 30, "Could not connect to %s", host);
    return cannot(nullptr);
  }
  // Success is exactly -1 here, so another nonzero result counts as a failure too.
  if (acx_rexec(acx, "OKU_RESTART", acx_newid(), 1) != -1) {
    OKU_LOG(10, MODULE, 31, "Could not initiate OKU_RESTART transaction");
    return cannot(acx);
  }
  // The transaction takes no arguments, but a vector with the last flag set still has to be sent
  // to end the request.
  if (!acx_snd(acx, 0, nullptr, nullptr, -1, 1)) {
    OKU_LOG(10, MODULE, 32, "Could not send request paramaters for OKU_RESTART transaction");
    return cannot(acx);
  }
  int n = 0, last = 0;
  void **answer = nullptr;
  int *answer_types = nullptr;
  if (!acx_rcv(acx, &n, &answer, &answer_types, &last, 1)) {
    OKU_LOG(40, MODULE, 33, "Warning - error receiving data from host `%s'", acx_remotehost(acx) ? acx_remotehost(acx) : host);
    return cannot(acx);
  }
  // Success is no value or a first value 0; a refusal may come as a bare status.
  bool refused = n > 0 && !(answer_types[0] == DTS_INT4 && answer[0] && *static_cast<std::int32_t *>(answer[0]) == 0);
  std::string text;
  // An empty reply or a first value of INT4 0 is a success. INT4 3 followed by a text is a refusal
  // with that text, and INT4 3 alone gets the text of ACX_NOTGRANTED.
  if (refused) {
    bool has_text = n > 1 && answer[1] && (answer_types[1] == DTS_ASCIIZ || answer_types[1] == DTS_DSP_MESSAGE);
    text = has_text ? static_cast<const char *>(answer[1]) : acx_errstr(ACX_NOTGRANTED);
  }
  // The refusal text was copied into a string above, so the reply and the session can both be
  // released before it is used.
  dts_free(n, answer, answer_types, -1);
  acx_close(acx);
  if (refused) return okuadmin_raise(err, 49, text.c_str());
  OKU_LOG(40, MODULE, 34, "Normal end");
  return okuadmin_raise(err, 44);
}

int add_client(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    // A request that fails the checks is answered with its message code.
    int bad = 0, port = 0;
    // The order matters: the count is tested before an entry is read, and the type before its
    // value is cast. The port may come as a number or as text, so INT4 1500 and "1500" both give
    // 1500.
    if (argc < 2)
      bad = 45;
    else if (types[0] != DTS_ASCIIZ || !values[0])
      bad = 46;
    else if (types[1] == DTS_INT4 && values[1])
      port = *static_cast<std::int32_t *>(values[1]);
    else if (types[1] == DTS_ASCIIZ && values[1])
      port = okuadmin_leading_number(static_cast<const char *>(values[1]));
    else
      bad = 47;
    if (bad) return okuadmin_raise(err, bad) != 0;
    const char *server = static_cast<const char *>(values[0]);
    // The settings are written before the restart, and each step is checked twice. False means no
    // outcome could be recorded and fails the handler. A status other than 0 returns true, so the
    // frame sends that message and the later steps are skipped.
    if (!update_admin_cfg(server, port, err)) return false;
    if (!okuadmin_status_ok(err)) return true;
    if (!restart_okumend(err)) return false;
    if (!okuadmin_status_ok(err)) return true;
    // The process's own server name and port change only after the file was updated and the daemon
    // accepted the restart. A name longer than servliname is cut to fit.
    std::snprintf(servliname, sizeof servliname, "%s", server);
    servliport = port;
    // An empty virtual_hostname counts as unset. The success code is then raised again, this time
    // with the host name as its parameter.
    const char *self = virtual_hostname && *virtual_hostname ? virtual_hostname : localhost;
    return okuadmin_raise(err, 44, self ? self : "") != 0;
  });
}

int okuadmin_client_config_dcl() {
  // The chain stops at the first declaration that fails, and the ones before it stay declared.
  return acx_add_trans("OKUADMIN_GET_CLIENT_CONFIG", get_client_config, 1) &&
                 acx_add_trans("OKUADMIN_SET_CLIENT_CONFIG", set_client_config, 1) &&
                 acx_add_trans("OKUADMIN_ADD_CLIENT", add_client, 1)
             ? -1
             : 0;
}
