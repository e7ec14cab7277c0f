// Plug-in settings transactions, the plug-in list of the local daemon and the relay
// of a plug-in server's check.
#include "adminsvc/plugins.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/server.h"
#include "acx/session.h"
#include "adminsvc/adminframe.h"
#include "adminsvc/clientconfig.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/xmldoc.h"
#include "runtime/xpath.h"

static constexpr int MODULE = 5704;
static constexpr const char *PLUGIN_XPATH = "/okuml:plugin[@TYPE=\"1\" | @TYPE=\"2\"]";

// The daemon's plug-in document and the list made from it, both held for the life
// of the process once asked for.
static okuml_doc *plugxml = nullptr;
static plist *plugin_list = nullptr;

namespace {
const char *prop(plist_elem *elem, const char *name) {
  char **slot = xgetprop(elem, name);
  return slot ? *slot : nullptr;
}

const char *host_name() { return localhost && *localhost ? localhost : "localhost"; }

// The plug-in name becomes a directory and a file name: one plain name only.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Asks the local daemon for its plug-in document. Null when it cannot be had.
okuml_doc *fetch_plugin_document() {
  acx_unset_recovery_mode();
  pacx *acx = acx_connect("root", "", 1, host_name(), "OKUMEND", nullptr);
  acx_set_recovery_mode();
  if (!acx) {
    OKU_LOG(10, MODULE, 10, "Can't connect to okumend");
    return nullptr;
  }
  OKU_LOG(10, MODULE, 11, "Connected to okumend");
  okuml_doc *doc = nullptr;
  int n = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  if (acx_rexec(acx, "OKU_PLUGINLIST", 1, 1) != -1) {
    OKU_LOG(10, MODULE, 12, "Can't execute transaction OKU_PLUGINLIST");
  } else if (!acx_snd(acx, 0, nullptr, nullptr, -1, 1)) {
    OKU_LOG(10, MODULE, 13, "Can't send data to plugin");
  } else {
    OKU_LOG(10, MODULE, 14, "Waiting for the returned list");
    if (!acx_rcv(acx, &n, &values, &types, &last, 1)) {
      OKU_LOG(10, MODULE, 15, "Can't receive data from plugin");
    } else if (last && n == 1 && types[0] == DTS_XML && values[0]) {
      // The document is taken out of the vector before it is freed.
      doc = static_cast<okuml_doc *>(values[0]);
      values[0] = nullptr;
    } else {
      int status = n > 0 && types[0] == DTS_INT4 && values[0] ? *static_cast<std::int32_t *>(values[0]) : -1;
      OKU_LOG(10, MODULE, 16, "Error %d", status);
    }
    if (values) dts_free(n, values, types, 1);
  }
  acx_close(acx);
  return doc;
}
}  // namespace

int get_pluginlist(plist *list) {
  if (!list) return 0;
  if (!plugxml && !(plugxml = fetch_plugin_document())) return 0;
  ptr_vector found = okuml_xpath(plugxml, PLUGIN_XPATH);
  if (!found || !found[0]) {
    OKU_LOG(10, MODULE, 20, "Can't find %s", PLUGIN_XPATH);
    if (found) xmfree(found);
    return -1;
  }
  int result = -1;
  for (void **p = found; *p && result; ++p) {
    auto *node = static_cast<okuml_node *>(*p);
    const char *type = okuml_node_get_attr_value(node, "TYPE");
    const char *nom = okuml_node_get_attr_value(node, "NAME");
    const char *bin = okuml_node_get_attr_value(node, "BIN");
    if (std::atoi(type ? type : "0") == 0) {
      OKU_LOG(10, MODULE, 21, "Removing item: '%s'", nom ? nom : "");
      continue;
    }
    const char *server = okuml_node_get_attr_value(node, "SERVER");
    plist_elem *e = xaddelem(list);
    if (!e || !xmodprop(e, "NOM", nom ? nom : "") || !xmodprop(e, "SERVER", server ? server : "") ||
        !xmodprop(e, "BIN", bin ? bin : "") || !xmodprop(e, "ISDIR", "p")) {
      result = 0;
      break;
    }
    OKU_LOG(10, MODULE, 22, "Got added item: '%s:%s:%s'", type, server ? server : "", nom ? nom : "");
  }
  xmfree(found);
  return result;
}

namespace {
// The description of a plug-in's settings lies where the daemon found the plug-in.
std::string plugin_desc_path(const char *plugin) {
  return std::string(dirnlp ? dirnlp : "") + "/plugin/" + plugin + "/" + plugin + "_admin.cfg";
}
}  // namespace

int get_plugin_config(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG_FUNCTION();
  return okuadmin_handle(acx, name, __func__, MODULE, true, [&](err_obj *err, plist *list) {
    if (argc < 1 || types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 17) != 0;
    const char *plugin = static_cast<const char *>(values[0]);
    if (!plain_name(plugin)) {
      OKU_LOG(10, MODULE, 30, "Refused plug-in name '%s'", plugin);
      return okuadmin_raise(err, 18) != 0;
    }
    return admin_list_settings(acx, plugin_desc_path(plugin).c_str(), list, err, {18, 24, 15});
  });
}

int set_plugin_config(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 2) return okuadmin_raise(err, 21) != 0;
    if (types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 22) != 0;
    if (types[1] != DTS_LIST || !values[1]) return okuadmin_raise(err, 23) != 0;
    const char *plugin = static_cast<const char *>(values[0]);
    // An unknown plug-in has no description: none of its settings can be changed.
    std::string desc = plain_name(plugin) ? plugin_desc_path(plugin) : "";
    return admin_set_setting(desc.c_str(), static_cast<plist *>(values[1]), err, {0, 24, 20}, MODULE);
  });
}

namespace {
// Message 52 with the transaction layer's text of its current error.
bool cannot_check(err_obj *err) { return okuadmin_raise(err, 52, acx_errstr(acx_errno)) != 0; }

// Relays the plug-in server's answer to PLUGIN_CHECK: every vector until the last
// one, which ends the transaction (*answered). False when the handler must fail;
// otherwise, without *answered, message 52 is left in err.
bool relay_check(pacx *client, pacx *server, int argc, void **values, int *types, err_obj *err, bool *answered) {
  if (acx_rexec(server, "PLUGIN_CHECK", acx_newid(), 1) != -1) {
    OKU_LOG(10, MODULE, 40, "Could not initiate the %s transaction", "PLUGIN_CHECK");
    return cannot_check(err);
  }
  if (!acx_snd(server, argc - 1, values + 1, types + 1, -1, 1)) {
    OKU_LOG(10, MODULE, 41, "Could not send the request paramaters for the %s transaction", "PLUGIN_CHECK");
    return cannot_check(err);
  }
  for (;;) {
    int n = 0, last = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(server, &n, &v, &t, &last, 1)) {
      OKU_LOG(40, MODULE, 42, "acx_rcv() error: '%s'", acx_errstr(acx_errno));
      return cannot_check(err);
    }
    bool well_formed = last || (n >= 2 && t[0] == DTS_INT4 && t[1] == DTS_DSP_MESSAGE);
    bool sent = well_formed && acx_snd(client, n, v, t, last ? -1 : 0, 1);
    dts_free(n, v, t, 1);
    if (!well_formed) OKU_LOG(10, MODULE, 43, "The plug-in server sent a vector without status and message");
    if (!sent) return false;
    if (last) {
      *answered = true;
      return true;
    }
  }
}
}  // namespace

int check_plugin_config(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle_relay(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *, bool *answered) {
    if (argc < 1 || types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 51) != 0;
    const char *bin = static_cast<const char *>(values[0]);
    if (!plugin_list) {
      // Held from now on, empty when the daemon's list could not be had.
      if (!(plugin_list = newlist())) return false;
      if (!get_pluginlist(plugin_list)) return okuadmin_raise(err, 53) != 0;
      display_list(plugin_list, "Plugin list");
    }
    plist_elem *plugin = nullptr;
    for (plist_elem *e = plugin_list->elems; e && !plugin; e = e->next)
      if (const char *b = prop(e, "BIN"); b && std::strcmp(b, bin) == 0) plugin = e;
    if (!plugin) return okuadmin_raise(err, 54, bin) != 0;
    const char *server_name = prop(plugin, "SERVER");
    if (!server_name) return false;
    pacx *server = acx_connect("", "", 1, host_name(), server_name, acx_lang(acx));
    if (!server) return cannot_check(err);
    bool ok = relay_check(acx, server, argc, values, types, err, answered);
    acx_close(server);
    return ok;
  });
}

int okuadmin_plugin_config_dcl() {
  return acx_add_trans("OKUADMIN_GET_PLUGIN_CONFIG", get_plugin_config, 1) &&
                 acx_add_trans("OKUADMIN_CHECK_PLUGIN_CONFIG", check_plugin_config, 1) &&
                 acx_add_trans("OKUADMIN_SET_PLUGIN_CONFIG", set_plugin_config, 1)
             ? -1
             : 0;
}
