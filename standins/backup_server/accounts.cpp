// Users, servers and client hosts of the stand-in.
#include "standins/backup_server/accounts.h"

#include <unistd.h>

#include <string>

#include "runtime/plist.h"
#include "runtime/xmldoc.h"
#include "standins/backup_server/inventory.h"

namespace {
// No-backup entries: one element per directory, HOST and NAME.
constexpr const char *NOBACKUP = "nobackup";

plist_elem *find_host(plist *hosts, const char *name) {
  plist_elem *e = find_elem(hosts, "NAME", name ? name : "");
  return e ? e : find_elem(hosts, "NOM", name ? name : "");
}
}  // namespace

Reply server_list(const Request &req) { return list_kind(req, SERVERS); }

// ADMIN_GET_CLIENT_INFO and ADMIN_GET_CLIENT_CONFIG: the host's settings as the
// list-level properties of the answer.
Reply client_info(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  plist_elem *host = find_host(hosts.get(), req.text(0));
  if (!host) return not_found(req, "Client host");
  plist *out = element_as_list(host);
  if (!out) return state_failure(req);
  return done(req, std::string("Client host ") + value_of(host, "NAME"), out);
}

Reply client_add(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  const char *name = req.text(0);
  if (!*name) return refused(req, 3, "Client host without a name");
  plist_elem *host = find_host(hosts.get(), name);
  if (host) return refused(req, 3, std::string("Client host ") + name + " exists");
  host = append_elem(hosts.get());
  if (!host || !set_value(host, "NAME", name) || !set_value(host, "NOM", name) ||
      !set_value(host, "SERVNAME", req.text(1)) || !set_value(host, "SERVPORT", req.text(2)) ||
      !set_value(host, "PORT_NUMBER", req.text(3)) || !save_state(HOSTS.file, hosts.get()))
    return state_failure(req);
  return done(req, std::string("Client host ") + name + " added");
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

Reply client_set_info(const Request &req) {
  OwnedList hosts = load_state(HOSTS.file);
  if (!hosts) return state_failure(req);
  plist_elem *host = find_host(hosts.get(), req.text(0));
  if (!host) return not_found(req, "Client host");
  // The host keeps the names it is known by.
  const std::string name = value_of(host, "NAME"), nom = value_of(host, "NOM");
  if (!take_list_props(host, req.list(1)) || !set_value(host, "NAME", name) || !set_value(host, "NOM", nom) ||
      !save_state(HOSTS.file, hosts.get()))
    return state_failure(req);
  return done(req, "Client host " + name + " modified");
}

// The answer has no status: one document, the host's "plugins.<host>.xml" of the
// state directory, or an empty plug-in list.
Reply client_plugins(const Request &req) {
  // A host name never leads out of the state directory.
  const std::string host = req.text(0);
  const std::string path = state_path("plugins." + host + ".xml");
  okuml_doc *doc = new_okuml();
  bool ok = doc != nullptr;
  if (ok && host.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0)
    ok = okuml_read_file(doc, path.c_str()) == 0;
  else if (ok)
    ok = okuml_add_elem(doc, "PLUGINS") != nullptr;
  if (!ok) {
    delete_okuml(doc);
    doc = new_okuml();
  }
  Reply reply;
  Vector v;
  v.last = true;
  v.values.push_back(Value::of_doc(doc));
  reply.vectors.push_back(std::move(v));
  return reply;
}

Reply client_nobackup(const Request &req) {
  OwnedList entries = load_state(NOBACKUP);
  if (!entries) return state_failure(req);
  const std::string host = req.text(0);
  plist *out = newlist();
  for (plist_elem *e = entries->elems; out && e; e = e->next) {
    if (host != value_of(e, "HOST")) continue;
    plist_elem *copy = append_elem(out);
    if (!copy || !set_value(copy, "NAME", value_of(e, "NAME"))) {
      freelist(out);
      out = nullptr;
    }
  }
  if (!out) return state_failure(req);
  return done(req, "No-backup list of " + host, out);
}

Reply client_del_nobackup(const Request &req) {
  OwnedList entries = load_state(NOBACKUP);
  if (!entries) return state_failure(req);
  const std::string host = req.text(0);
  int removed = 0;
  for (plist_elem *sel = req.list(1)->elems; sel; sel = sel->next) {
    for (plist_elem *e = entries->elems; e;) {
      plist_elem *next = e->next;
      if (host == value_of(e, "HOST") && std::string(value_of(e, "NAME")) == value_of(sel, "NAME")) {
        xrmvelem(e, entries.get());
        ++removed;
      }
      e = next;
    }
  }
  if (!save_state(NOBACKUP, entries.get())) return state_failure(req);
  return done(req, std::to_string(removed) + " no-backup marker(s) removed on " + host);
}
