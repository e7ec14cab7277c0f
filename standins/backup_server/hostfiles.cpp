// The relayed client host's file tree. A backup server asks the host itself for its
// directories; a host the stand-in relays to on this machine shares its file system,
// so the directories are read here, and only the host's absolute exclusions, which
// its administration service keeps, are asked of the host.
#include "standins/backup_server/hostfiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acx/argvec.h"
#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/relay.h"

namespace {
constexpr std::string_view PLUGIN = "!file";
// The host's markers of a directory its backups leave out.
constexpr const char *MARKERS[] = {".OKU_NOBACKUP", ".ZYQ_NOBACKUP"};

struct DirClose {
  void operator()(DIR *d) const { closedir(d); }
};

bool on_this_machine(std::string_view address) {
  return address == "localhost" || address.substr(0, 4) == "127.";
}

// The listed host of that name which the stand-in reaches on this machine: its
// address and daemon port.
bool local_client_host(const std::string &name, std::string &address, int &port) {
  OwnedList hosts = load_state(HOSTS.file);
  plist_elem *host = hosts ? find_elem(hosts.get(), "NAME", name) : nullptr;
  if (!host && hosts) host = find_elem(hosts.get(), "NOM", name);
  if (!host || !*value_of(host, "PORT_NUMBER")) return false;
  address = *value_of(host, "ADDRESS") ? value_of(host, "ADDRESS") : value_of(host, "NAME");
  port = std::atoi(value_of(host, "PORT_NUMBER"));
  return on_this_machine(address);
}

// The paths the host excludes outright, as its administration service answers them
// (none when it answers none).
std::set<std::string> excluded_by(const Request &req, const std::string &address, int port) {
  std::set<std::string> paths;
  Reply reply = relay_to_host(req, address.c_str(), port, "OKUADMIN", "OKUADMIN_GET_ABSEXCL_INFO", {});
  if (reply.status() != 0) return paths;
  const Vector &last = reply.vectors.back();
  if (last.values.size() < 3 || last.values[2].type != DTS_LIST || !last.values[2].list) return paths;
  for (plist_elem *e = last.values[2].list->elems; e; e = e->next)
    if (*value_of(e, "NAME")) paths.insert(value_of(e, "NAME"));
  return paths;
}

bool marked(const std::string &dir) {
  struct stat st {};
  for (const char *m : MARKERS)
    if (lstat((dir + "/" + m).c_str(), &st) == 0) return true;
  return false;
}

// The navigator's type code of an entry; null for one to leave out.
const char *type_of(const std::string &path, const std::set<std::string> &excluded, bool dirs_only) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return nullptr;
  if (S_ISDIR(st.st_mode)) {
    if (excluded.count(path)) return "m";
    return marked(path) ? "n" : "d";
  }
  if (dirs_only) return nullptr;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) ? "D" : "S";
  }
  return "NON";
}

bool add_entry(ListTail &out, const std::string &name, const char *isdir) {
  plist_elem *e = out.append();
  return e && set_value(e, "NOM", name) && set_value(e, "ISDIR", isdir);
}
}  // namespace

bool relayed_host_files(const Request &req, Reply &reply) {
  const std::string path = req.text(1) ? req.text(1) : "";
  const size_t bang = path.find(PLUGIN);
  if (bang == std::string::npos || bang == 0) return false;
  const std::string rest = path.substr(bang + PLUGIN.size());
  if (!rest.empty() && rest[0] != ':') return false;
  std::string address;
  int port = 0;
  const std::string host = path.substr(0, bang);
  if (!local_client_host(host, address, port)) return false;

  std::string dir = rest.empty() ? "" : rest.substr(1);
  plist *out = newlist();
  if (!out) {
    reply = state_failure(req);
    return true;
  }
  if (dir.empty()) {
    // The plug-in's one volume.
    if (ListTail tail(out); !add_entry(tail, "/", "v")) {
      freelist(out);
      reply = state_failure(req);
      return true;
    }
    reply = done(req, "Volumes of " + host, out);
    return true;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::unique_ptr<DIR, DirClose> d(opendir(dir.c_str()));
  if (!d) {
    freelist(out);
    reply = refused(req, 3, "Directory " + dir + " of " + host + " cannot be read");
    return true;
  }
  std::vector<std::string> names;
  while (const dirent *entry = readdir(d.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const bool dirs_only = req.text(3) && std::string_view(req.text(3)) == "1";
  const std::set<std::string> excluded = excluded_by(req, address, port);
  ListTail tail(out);
  bool ok = dir == "/" || add_entry(tail, "..", "d");
  for (const std::string &name : names) {
    const std::string full = (dir == "/" ? "" : dir) + "/" + name;
    if (const char *isdir = type_of(full, excluded, dirs_only); ok && isdir) ok = add_entry(tail, name, isdir);
  }
  if (!ok) {
    freelist(out);
    reply = state_failure(req);
    return true;
  }
  reply = done(req, "Contents of " + path, out);
  return true;
}
