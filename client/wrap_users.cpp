// Wrappers of the users, roles, servers and client hosts (log module 3806).
#include <cstdio>

#include "acx/session.h"
#include "client/primitives.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"

namespace {
constexpr int M = 3806;
// In this table each row that has a translation turns status 1 into the locked code of its family:
// role, server, user or client. Other statuses leave the primitive's code in place.
constexpr Wrap ROLE_LIST_ALL{"ROLE_LIST_ALL", 2, M, {{1, OKUC_ROLE_LOCKED}}};
constexpr Wrap SERVER_LIST_ALL{"SERVER_LIST_ALL", 2, M, {{1, OKUC_SERVER_LOCKED}}};
constexpr Wrap USR_LIST_ALL{"USR_LIST_ALL", 2, M, {{1, OKUC_USR_LOCKED}}};
constexpr Wrap USR_LIST_ONE{"USR_LIST_ONE", 2, M, {{1, OKUC_USR_LOCKED}}};
constexpr Wrap USR_CREATE{"USR_CREATE", 2, M, {{1, OKUC_USR_LOCKED}}};
constexpr Wrap USR_REMOVE{"USR_REMOVE", 2, M, {{1, OKUC_USR_LOCKED}}};
constexpr Wrap USR_UPDATE{"USR_UPDATE", 2, M, {{1, OKUC_USR_LOCKED}}};
constexpr Wrap ADMIN_GET_HOSTLIST{"ADMIN_GET_HOSTLIST", 2, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_GET_CLIENT_INFO{"ADMIN_GET_CLIENT_INFO", 2, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_ADD_CLIENT{"ADMIN_ADD_CLIENT", 2, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_REMOVE_HOST{"ADMIN_REMOVE_HOST_FROM_HOSTLIST", 2, M, {{1, OKUC_CLIENT_LOCKED}}};
// The plugin list has no translation row because its wrapper passes status 0 to wrap_end, which no
// row could match.
constexpr Wrap ADMIN_GET_PLUGINLIST{"ADMIN_GET_PLUGINLIST", 1, M, {}};
// This transaction serves two wrappers, okuc_client_list_exclud and okuc_client_refresh, so a
// change to its version or codes affects both.
constexpr Wrap ADMIN_GET_NOBACKUP_INFO{"ADMIN_GET_NOBACKUP_INFO", 1, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_GET_CLIENT_CONFIG{"ADMIN_GET_CLIENT_CONFIG", 1, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_SET_CLIENT_INFO{"ADMIN_SET_CLIENT_INFO", 1, M, {{1, OKUC_CLIENT_LOCKED}}};
constexpr Wrap ADMIN_DEL_OKU_NOBACKUP{"ADMIN_DEL_OKU_NOBACKUP", 1, M, {{1, OKUC_CLIENT_LOCKED}}};
}  // namespace

int okuc_role_list(okuc_handle *h, plist **list) { return wrap_getlist(h, ROLE_LIST_ALL, list); }

// The caller's list is sent as a request value; the answer comes back as a new list in out.
int okuc_server_list(okuc_handle *h, plist *list, plist **out) {
  return wrap_getlist(h, SERVER_LIST_ALL, out, list, DTS_LIST);
}

int okuc_usr_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, USR_LIST_ALL, list); }

int okuc_usr_list_one(okuc_handle *h, plist **list, const char *name) {
  return wrap_getlist(h, USR_LIST_ONE, list, arg(name), DTS_ASCIIZ);
}

int okuc_usr_create(okuc_handle *h, plist *list) { return wrap_setlist(h, USR_CREATE, list); }

int okuc_usr_remove(okuc_handle *h, const char *name) {
  // The answer must hold exactly two values. Any other count is reported as OKUC_TRANSACTION with
  // an unreadable fault, even though okuc_getarg itself succeeded. No reader is given, so the
  // values are not looked at.
  return wrap_getarg(h, USR_REMOVE, nullptr, 2, 0, nullptr, nullptr, arg(name), DTS_ASCIIZ);
}

int okuc_usr_modify(okuc_handle *h, plist *list) { return wrap_setlist(h, USR_UPDATE, list); }

int okuc_client_list_all(okuc_handle *h, plist **list) { return wrap_getlist(h, ADMIN_GET_HOSTLIST, list); }

int okuc_client_list_one(okuc_handle *h, plist **list, const char *host) {
  return wrap_getlist(h, ADMIN_GET_CLIENT_INFO, list, arg(host), DTS_ASCIIZ);
}

// Tells the server about a client host together with the server address this handle uses. Both
// addresses travel as text, the handle's port in decimal.
int okuc_client_create(okuc_handle *h, const char *host, const char *port) {
  // Both buffers start empty so that there is still something to pass when the handle is not
  // valid; the request call then deals with that handle.
  char server[64] = "";
  char server_port[16] = "";
  // The handle's fields may be read only after this check.
  if (okuc_valid(h)) {
    std::snprintf(server, sizeof server, "%s", h->host ? h->host : "");
    std::snprintf(server_port, sizeof server_port, "%d", h->port);
  }
  // The order of the values matters: client host, server host, server port, client port. The two
  // local buffers are passed by address and stay alive for the whole call.
  return wrap_setarg(h, ADMIN_ADD_CLIENT, arg(host), DTS_ASCIIZ, server, DTS_ASCIIZ, server_port, DTS_ASCIIZ,
                     arg(port), DTS_ASCIIZ);
}

int okuc_client_remove(okuc_handle *h, const char *host) {
  // As for removing a user, exactly two answer values are required and their contents are ignored.
  return wrap_getarg(h, ADMIN_REMOVE_HOST, nullptr, 2, 0, nullptr, nullptr, arg(host), DTS_ASCIIZ);
}

// Does the entry, call and end steps itself, because the answer is an XML document and
// wrap_getlist can only hand back a plist.
int okuc_client_list_plugin(okuc_handle *h, okuml_doc **document, const char *host) {
  wrap_enter(ADMIN_GET_PLUGINLIST);
  // okuc_getxmllist is given a place for a status, but the value is not used afterwards.
  int status = 0;
  const bool ok = okuc_getxmllist(h, ADMIN_GET_PLUGINLIST.name, ADMIN_GET_PLUGINLIST.version, document, arg(host),
                                  DTS_ASCIIZ, nullptr, 0, &status);
  // The answer carries no status: nothing to translate.
  return wrap_end(h, ADMIN_GET_PLUGINLIST, ok, 0);
}

int okuc_client_list_exclud(okuc_handle *h, plist **list, const char *host) {
  return wrap_getlist(h, ADMIN_GET_NOBACKUP_INFO, list, arg(host), DTS_ASCIIZ);
}

int okuc_client_list_config(okuc_handle *h, plist **list, const char *host) {
  return wrap_getlist(h, ADMIN_GET_CLIENT_CONFIG, list, arg(host), DTS_ASCIIZ);
}

int okuc_client_modify(okuc_handle *h, plist *list, const char *host) {
  // The host is sent before the list, although the function takes them the other way round.
  // Swapping them here would change the request.
  return wrap_setarg(h, ADMIN_SET_CLIENT_INFO, arg(host), DTS_ASCIIZ, list, DTS_LIST);
}

int okuc_client_removeexclud(okuc_handle *h, plist *list, const char *host) {
  // Same request layout as okuc_client_modify: host first, then the list.
  return wrap_setarg(h, ADMIN_DEL_OKU_NOBACKUP, arg(host), DTS_ASCIIZ, list, DTS_LIST);
}

int okuc_client_refresh(okuc_handle *h, plist **list, const char *host) {
  // The same transaction as okuc_client_list_exclud with one more text value, "1"; that extra
  // value is the whole difference between the two wrappers.
  return wrap_getlist(h, ADMIN_GET_NOBACKUP_INFO, list, arg(host), DTS_ASCIIZ, arg("1"), DTS_ASCIIZ);
}
