// Client information transactions and the writer of "admin.cfg".
#include "adminsvc/clientinfo.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "acx/argvec.h"
#include "acx/server.h"
#include "adminsvc/adminframe.h"
#include "adminsvc/propfiles.h"
#include "nlp/nlpsettings.h"
#include "runtime/errobj.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/version.h"

// Answers two transactions about how this host reaches its backup server: one reports the address
// and the daemon settings, the other changes them. The address lives in servliname and servliport
// and in "admin.cfg", while the daemon settings are read from and written to nlpconffile. A change
// checks the settings first, then writes the address, updates the two globals and writes the
// settings last. From the functions that take err, a nonzero result means that err holds the
// answer, which may be a refusal; 0 makes the handler fail.
static constexpr int MODULE = 5702;

namespace {
// The daemon settings in the order the answer reads them and in the order a change
// applies them.
constexpr const char *READ_ORDER[] = {"PORT_NUMBER", "OKUMENDLOGLEVEL", "MAX_LOGSIZE", "NLP_HOSTNAME",
                                      "NLP_HOSTFILE"};
// Holds the same five keys as READ_ORDER: a key added to one array alone would be reported but not
// changeable, or the reverse.
constexpr const char *CHANGE_ORDER[] = {"OKUMENDLOGLEVEL", "MAX_LOGSIZE", "PORT_NUMBER", "NLP_HOSTNAME",
                                        "NLP_HOSTFILE"};

// A null dirnlp counts as empty text, since a std::string cannot be built from a null pointer; the
// path is then "/admin.cfg".
std::string admin_cfg_path() { return std::string(dirnlp ? dirnlp : "") + '/' + "admin.cfg"; }



}  // namespace

int update_admin_cfg(const char *name, int port, err_obj *err) {
  if (!name || !err) return 0;
  if (!valid_server_name(name)) {
    OKU_LOG(10, MODULE, 20, "Refused server name '%s'", name);
    return okuadmin_raise(err, 89, name);
  }
  std::string path = admin_cfg_path();
  bool written = admin_replace_file(path.c_str(), 0644, true, [&](FILE *f) {
    return std::fprintf(f, "%s:%d\n", name, port) > 0;
  });
  if (!written) {
    OKU_LOG(10, MODULE, 21, "Cannot open the file '%s'", path.c_str());
    return okuadmin_raise(err, 7, path.c_str());
  }
  return okuadmin_raise(err, 4);
}

int add_okumend_props(plist *list, err_obj *err) {
  for (const char *key : READ_ORDER) {
    char value[ADMIN_VALUE_SIZE];
    // An unreadable setting still gets its property, with empty text, so the answer has all five
    // keys.
    if (!admin_get_propval(nlpconffile, key, value)) value[0] = '\0';
    if (!xlmodprop(list, key, value)) {
      okuadmin_raise(err, 3);
      return 0;
    }
  }
  return okuadmin_raise(err, 2);
}

namespace {
// The daemon settings the request list holds, in the order a change applies them.
std::vector<std::pair<std::string, std::string>> okumend_changes(plist *list) {
  std::vector<std::pair<std::string, std::string>> changes;
  // An empty value is not null, so it stays in the changes and asks for the removal of the key; a
  // key absent from the request is left untouched.
  for (const char *key : CHANGE_ORDER)
    if (const char *value = okuadmin_lprop(list, key)) changes.emplace_back(key, value);
  return changes;
}

// Message 14 naming the key that could not be written (logged).
int refuse_key(err_obj *err, const std::string &key) {
  OKU_LOG(40, MODULE, 30, "Cannot update the '%s' property", key.c_str());
  return okuadmin_raise(err, 14, key.c_str());
}
}  // namespace

int change_okumend_props(plist *list, err_obj *err) {
  if (!list || !err) return 0;
  std::string failed;
  // Writes at once, without the checking pass that apply_client_info makes first.
  if (!admin_change_props(nlpconffile, okumend_changes(list), false, &failed)) return refuse_key(err, failed);
  return okuadmin_raise(err, 2);
}

namespace {
// The work of OKUADMIN_SET_CLIENT_INFO up to its answer, left in err. False when the
// handler must fail. Every value is checked before any file is written; when the
// daemon settings cannot be written after "admin.cfg" was, message 90 says so.
bool apply_client_info(int argc, void **values, int *types, err_obj *err) {
  if (argc < 1) return okuadmin_raise(err, 5);
  if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 6);
  auto *request = static_cast<plist *>(values[0]);
  const char *servname = okuadmin_lprop(request, "SERVNAME");
  const char *port_text = okuadmin_lprop(request, "SERVPORT");
  int port = okuadmin_leading_number(port_text);
  // A port text without a usable number counts as absent. Alone it leaves the address untouched;
  // beside SERVNAME the current port is kept.
  if (port_text && port == -1) port_text = nullptr;
  const bool address = servname || port_text;
  const char *server = servname ? servname : servliname;
  // Called for its message 89 alone: it refuses the name before it touches the file.
  if (address && !valid_server_name(server)) return update_admin_cfg(server, port, err);
  auto changes = okumend_changes(request);
  std::string failed;
  // With true the changes are just checked, so a bad setting is refused while "admin.cfg" is still
  // unchanged.
  if (!admin_change_props(nlpconffile, changes, true, &failed)) return refuse_key(err, failed);
  if (address) {
    // The missing half of the address comes from memory: SERVPORT 1234 alone writes servliname
    // with 1234, and SERVNAME alone takes servliport, or nlpportnum while that is 0.
    if (!port_text) port = servliport ? servliport : nlpportnum;
    if (!update_admin_cfg(server, port, err)) return false;
    // The file was not written: its message is the answer, and neither the globals nor the daemon
    // settings change.
    if (!okuadmin_status_ok(err)) return true;
    // The globals follow the file, so get_client_info reports the new address from now on.
    if (servname) std::snprintf(servliname, sizeof servliname, "%s", servname);
    servliport = port;
  }
  if (!admin_change_props(nlpconffile, changes, false, &failed)) {
    if (!address) return refuse_key(err, failed);
    OKU_LOG(40, MODULE, 31, "The server address was saved, the '%s' property was not", failed.c_str());
    return okuadmin_raise(err, 90, failed.c_str());
  }
  return okuadmin_raise(err, 4);
}
}  // namespace

int get_client_info(pacx *acx, int, void **, int *, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, true, [](err_obj *err, plist *list) {
    std::string port = std::to_string(servliport ? servliport : nlpportnum);
    return xlmodprop(list, "VERSION", oku_version) && xlmodprop(list, "SERVNAME", servliname) &&
           xlmodprop(list, "SERVPORT", port.c_str()) && add_okumend_props(list, err);
  });
}

int set_client_info(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false,
                         [&](err_obj *err, plist *) { return apply_client_info(argc, values, types, err); });
}

int okuadmin_client_info_dcl() {
  return acx_add_trans("OKUADMIN_GET_CLIENT_INFO", get_client_info, 1) &&
                 acx_add_trans("OKUADMIN_SET_CLIENT_INFO", set_client_info, 1)
             ? -1
             : 0;
}
