// Users, servers and client hosts of the stand-in.
#include "standins/backup_server/accounts.h"

#include <cstdlib>
#include <string>

#include "acx/argvec.h"
#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/version.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/relay.h"

namespace {
plist_elem *find_host(plist *hosts, const char *name) {
  plist_elem *e = find_elem(hosts, "NAME", name ? name : "");
  return e ? e : find_elem(hosts, "NOM", name ? name : "");
}

// A listed host as the stand-in reaches it: its ADDRESS (NAME when it has none) and
// the daemon port its entry records (PORT_NUMBER; 0, this installation's, when absent).
struct HostAddress {
  std::string address;
  int port = 0;
};

HostAddress address_of(plist_elem *host) {
  const char *address = value_of(host, "ADDRESS");
  return {*address ? address : value_of(host, "NAME"), std::atoi(value_of(host, "PORT_NUMBER"))};
}

// The listed host the request names first, or the answer when there is none.
bool listed_host(const Request &req, HostAddress &a, Reply &refusal) {
  OwnedList hosts = load_state(HOSTS.file);
  plist_elem *host = hosts ? find_host(hosts.get(), req.text(0)) : nullptr;
  if (host)
    a = address_of(host);
  else
    refusal = hosts ? not_found(req, "Client host") : state_failure(req);
  return host != nullptr;
}

// The request goes on to the listed host's administration service as the
// transaction of the same name with "OKU" in front, with the values given.
Reply relay_to_admin(const Request &req, const Outgoing &out) {
  HostAddress a;
  Reply refusal;
  if (!listed_host(req, a, refusal)) return refusal;
  const std::string trans = std::string("OKU") + req.row->name;
  return relay_to_host(req, a.address.c_str(), a.port, "OKUADMIN", trans.c_str(), out);
}
}  // namespace

Reply server_list(const Request &req) { return list_kind(req, SERVERS); }

// ADMIN_GET_CLIENT_INFO and ADMIN_GET_CLIENT_CONFIG: the host's own answer.
Reply client_info(const Request &req) { return relay_to_admin(req, {}); }

// ADMIN_ADD_CLIENT: the host becomes a client of the server named in the request
// (the daemon port "0" is the one the request came in on), reached at the client
// port given, which its entry then records.
Reply client_add(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  plist_elem *host = find_host(hosts.get(), req.text(0));
  if (!host) return not_found(req, "Client host");
  std::string server = req.text(1);
  std::string server_port = req.text(2);
  if (server_port == "0") server_port = std::to_string(nlpportnum);
  const std::string client_port = req.text(3);
  Outgoing out;
  out.add(server.data(), DTS_ASCIIZ);
  out.add(server_port.data(), DTS_ASCIIZ);
  Reply reply = relay_to_host(req, address_of(host).address.c_str(), std::atoi(client_port.c_str()), "OKUADMIN",
                              "OKUADMIN_ADD_CLIENT", out);
  if (reply.status() == 0 && (!set_value(host, "PORT_NUMBER", client_port) || !save_state(HOSTS.file, hosts.get())))
    return state_failure(req);
  return reply;
}

Reply client_remove(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  plist_elem *host = find_host(hosts.get(), req.text(0));
  if (!host) return not_found(req, "Client host");
  xrmvelem(host, hosts.get());
  if (!save_state(HOSTS.file, hosts.get())) return state_failure(req);
  return done(req, std::string("Client host ") + req.text(0) + " removed");
}

Reply index_remove(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  plist_elem *host = find_elem(hosts.get(), "VNAME", req.text(0));
  if (!host) host = find_elem(hosts.get(), "NOM", req.text(0));
  if (!host) return not_found(req, "Client host");
  xrmvelem(host, hosts.get());
  if (!save_state(HOSTS.file, hosts.get())) return state_failure(req);
  return done(req, std::string("Client host ") + req.text(0) + " removed from the index");
}

Reply info_about(const Request &req) {
  plist *about = newlist();
  if (!about || !xlputprop(about, "VERSION", merge_str(oku_version, nullptr))) {
    freelist(about);
    return state_failure(req);
  }
  return done(req, "About the backup server", about);
}

Reply client_set_info(const Request &req) {
  Outgoing out;
  out.add(req.list(1), DTS_LIST);
  return relay_to_admin(req, out);
}

// The host's daemon's plug-in list: its one document is the whole answer, without
// a status.
Reply client_plugins(const Request &req) {
  HostAddress a;
  Reply refusal;
  if (!listed_host(req, a, refusal)) return refusal;
  Reply reply = relay_to_host(req, a.address.c_str(), a.port, "OKUMEND", "OKU_PLUGINLIST", {});
  if (reply.status() != -1) return reply;
  const bool one_doc = reply.vectors.size() == 1 && reply.vectors[0].values.size() == 1 &&
                       reply.vectors[0].values[0].type == DTS_XML;
  if (!one_doc) return refused(req, 3, std::string("No plug-in list from client host ") + req.text(0));
  return reply;
}

// With a second value "1" the host searches its file tree again first.
Reply client_nobackup(const Request &req) {
  Outgoing out;
  std::string again = req.text(1) ? req.text(1) : "";
  if (again == "1") out.add(again.data(), DTS_ASCIIZ);
  return relay_to_admin(req, out);
}

Reply client_del_nobackup(const Request &req) {
  Outgoing out;
  out.add(req.list(1), DTS_LIST);
  return relay_to_admin(req, out);
}

Reply client_restart(const Request &req) {
  HostAddress a;
  Reply refusal;
  if (!listed_host(req, a, refusal)) return refusal;
  Reply reply = relay_to_host(req, a.address.c_str(), a.port, "OKUMEND", "OKU_RESTART", {});
  // The daemon's consent is a vector without values.
  const bool consent = reply.vectors.size() == 1 && reply.vectors[0].values.empty();
  if (consent) return done(req, std::string("Daemon of ") + req.text(0) + " restarting");
  if (reply.status() != -1) return reply;
  return refused(req, 3, std::string("Daemon of ") + req.text(0) + " not restarted");
}

Reply client_plugin(const Request &req) {
  Outgoing out;
  for (int i = 1; i < req.argc; ++i) out.add(req.values[i], req.types[i]);
  return relay_to_admin(req, out);
}

// Client hosts here have no WFP: the list comes from a script only.
Reply client_wfp(const Request &req) {
  return refused(req, 3, std::string("No WFP list on client host ") + req.text(0));
}
