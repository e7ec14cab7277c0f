// The host list in memory, "rhost.lst" and "nlp.id".
#include "daemon/hostentries.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/version.h"

static constexpr int HOSTLIST_MODULE = 4407;

plist *hostlist = nullptr;
std::time_t srv_part_id = 0;
char idfile[1024] = "";
char myhostid[HOSTID_SIZE] = "";

namespace {

// Value of the element's first property of that name, or null.
char *prop(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v ? *v : nullptr;
}

bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Sets the property (a new one goes to the head of the element's chain, a changed
// one keeps its place). False when memory ran out.
bool set(plist_elem *e, const char *name, const char *text) { return xmodprop(e, name, text) == -1; }

// The address as the list writes it: its four bytes read as one number, the first
// byte most significant.
std::string inetnum(std::uint32_t naddr) { return std::to_string(ntohl(naddr)); }

std::string dotted(std::uint32_t naddr) {
  in_addr a{};
  a.s_addr = naddr;
  return inet_ntoa(a);
}

// The path of "rhost.lst" into path (1024 bytes); false when it does not fit.
bool rhost_path(char *path) {
  if (!dirnlp) return false;
  int n = std::snprintf(path, 1024, "%s/rhost.lst", dirnlp);
  return n > 0 && n < 1024;
}

// Builds idfile once; false when the daemon directory's name is too long.
bool build_idfile() {
  if (*idfile) return true;
  if (!dirnlp || std::strlen(dirnlp) + 10 > 1023) return false;
  std::snprintf(idfile, sizeof idfile, "%s%cnlp.id", dirnlp, '/');
  return true;
}

// The OLDNAME rule of a rename from `current` to `next`: the first former name is
// kept until the host confirms the change; going back to it drops it.
bool rename_oldname(plist_elem *e, const std::string &current, const char *next) {
  char *old = prop(e, HOST_OLDNAME);
  if (!old) return set(e, HOST_OLDNAME, current.c_str());
  if (std::strcmp(old, next) == 0) xremprop(e, HOST_OLDNAME);
  return true;
}

// Name and virtual name of an entry found by its id. False when memory ran out or the
// entry has no name at all to compare with.
bool update_names(plist_elem *e, const char *name, const char *vname, bool &changed) {
  char *vn = prop(e, HOST_VNAME);
  char *nom = prop(e, HOST_NOM);
  if (vname && *vname) {
    if (!vn) {
      changed = true;
      if (!nom) return false;
    }
    const std::string current = vn ? vn : nom;
    if (current != vname) {
      if (!rename_oldname(e, current, vname) || !set(e, HOST_VNAME, vname)) return false;
      changed = true;
    } else if (!vn && !set(e, HOST_VNAME, vname)) {
      return false;
    }
    nom = prop(e, HOST_NOM);
    if (!same(nom, name)) {
      if (!set(e, HOST_NOM, name)) return false;
      changed = true;
    }
    return true;
  }
  const bool drop_vname = vn != nullptr;
  if (drop_vname) changed = true;
  if (!vn && !nom) {
    if (!set(e, HOST_NOM, name)) return false;
    changed = true;
  } else {
    const std::string current = vn ? vn : nom;
    if (current != name) {
      if (!rename_oldname(e, current, name) || !set(e, HOST_NOM, name)) return false;
      changed = true;
    } else if (vn && !same(nom, name)) {
      // The virtual name it drops is the name it now reports: the displayed name stays
      // the same, so no OLDNAME, and the NOM takes the reported name.
      if (!set(e, HOST_NOM, name)) return false;
      changed = true;
    }
  }
  if (drop_vname) xremprop(e, HOST_VNAME);
  return true;
}

bool update_port(plist_elem *e, int port, bool &changed) {
  if (port == 0) {
    if (prop(e, HOST_PORT)) {
      xremprop(e, HOST_PORT);
      changed = true;
    }
    return true;
  }
  const std::string text = std::to_string(port);
  if (same(prop(e, HOST_PORT), text.c_str())) return true;
  changed = true;
  return set(e, HOST_PORT, text.c_str());
}

// Sets the version when one is given and it differs.
bool update_version(plist_elem *e, const char *version, bool &changed) {
  if (!version || !*version || same(prop(e, HOST_VERSION), version)) return true;
  changed = true;
  return set(e, HOST_VERSION, version);
}

bool set_address(plist_elem *e, std::uint32_t naddr) {
  return set(e, HOST_INETNUM, inetnum(naddr).c_str()) && set(e, HOST_INETADDR, dotted(naddr).c_str());
}

// The first entry of the old protocol (no ID) with that address.
plist_elem *old_protocol_entry(const std::string &addr) {
  for (plist_elem *e = hostlist->elems; e && !plist_is_end_marker(e); e = e->next)
    if (!prop(e, HOST_ID) && same(prop(e, HOST_INETNUM), addr.c_str())) return e;
  return nullptr;
}

void log_request(const char *name, std::uint32_t naddr, int points) {
  OKU_LOG(50, HOSTLIST_MODULE, 10, "Request to add host `%s', internet number `%lu', number of points `%d'", name,
          static_cast<unsigned long>(ntohl(naddr)), points);
}

// A new entry at the head, for a host of the new protocol.
plist_elem *new_entry(char *id, const char *name, int port, const char *vname, const std::string &addr,
                      bool &failed) {
  const char *display = vname && *vname ? vname : name;
  std::string oldname;
  if (plist_elem *o = old_protocol_entry(addr)) {
    char *nom = prop(o, HOST_NOM);
    if (nom && std::strcmp(nom, display) != 0) oldname = nom;
    xrmvelem(o, hostlist);
    OKU_LOG(50, HOSTLIST_MODULE, 20, "Host `%s' (number %s) found as an old client (<v5); adding to list as a new client",
            name, addr.c_str());
  } else {
    OKU_LOG(50, HOSTLIST_MODULE, 30, "Host `%s' (number %s) not found - adding to list ", name, addr.c_str());
  }
  plist_elem *n = xaddelem(hostlist);
  failed = !n || (!oldname.empty() && !set(n, HOST_OLDNAME, oldname.c_str())) || !set(n, HOST_NOM, name) ||
           (vname && *vname && !set(n, HOST_VNAME, vname)) ||
           (port != 0 && !set(n, HOST_PORT, std::to_string(port).c_str())) || !set(n, HOST_ISDIR, "h");
  if (failed) return nullptr;
  newhostid(id);
  if (!set(n, HOST_ID, id)) {
    failed = true;
    return nullptr;
  }
  return n;
}

}  // namespace

int nlp_points() { return NLP_POINTS; }

void newhostid(char *id) {
  std::time_t t = std::time(nullptr);
  auto write_id = [&] {
    std::snprintf(id, HOSTID_SIZE, "%lx%lx", static_cast<unsigned long>(srv_part_id), static_cast<unsigned long>(t));
  };
  if (!*id) write_id();
  while (hostlist && xlefind(hostlist, id, HOST_ID)) {
    ++t;
    write_id();
  }
}

int addhost(char *id, const char *name, int port, const char *vname, std::uint32_t naddr, const char *version,
            int points, int *changed) {
  *changed = 0;
  if (!name) name = "";
  log_request(name, naddr, points);
  if (!hostlist) return 0;
  const std::string addr = inetnum(naddr);
  bool ch = false;
  bool failed = false;
  plist_elem *e = *id ? xlefind(hostlist, id, HOST_ID) : nullptr;
  if (e) {
    failed = !update_names(e, name, vname, ch) || !update_port(e, port, ch);
  } else {
    e = new_entry(id, name, port, vname, addr, failed);
    ch = true;
  }
  if (!failed) {
    failed = !set(e, HOST_NUMPOINTS, std::to_string(points).c_str()) || !update_version(e, version, ch);
    if (!failed && !same(prop(e, HOST_INETNUM), addr.c_str())) {
      ch = true;
      failed = !set_address(e, naddr);
    }
  }
  if (failed) return 0;
  *changed = ch ? -1 : 0;
  return -1;
}

int oldaddhost(const char *name, std::uint32_t naddr, const char *version, int points, int *changed) {
  *changed = 0;
  if (!name) name = "";
  log_request(name, naddr, points);
  if (!hostlist) return 0;
  const std::string addr = inetnum(naddr);
  bool ch = false;
  plist_elem *e = xlefind(hostlist, addr.c_str(), HOST_INETNUM);
  if (e && prop(e, HOST_ID)) {
    OKU_LOG(50, HOSTLIST_MODULE, 40, "Host `%s' (number %s) found in list with an ID (newer client) => ignoring",
            name, addr.c_str());
    return -1;
  }
  if (!e) {
    for (plist_elem *k = hostlist->elems; k && !plist_is_end_marker(k); k = k->next) {
      if (same(prop(k, HOST_NOM), name) && (!support_multihomed || prop(k, HOST_ID))) {
        OKU_LOG(40, HOSTLIST_MODULE, 50,
                "Warning : host `%s' declares itself with a different number to value under which is known by OKUMEND",
                name);
        return 0;
      }
    }
    ch = true;
    OKU_LOG(50, HOSTLIST_MODULE, 30, "Host `%s' (number %s) not found - adding to list ", name, addr.c_str());
    e = xaddelem(hostlist);
    if (!e || !set_address(e, naddr) || !set(e, HOST_NOM, name) || !set(e, HOST_ISDIR, "h")) return 0;
  }
  const std::string pts = std::to_string(points);
  if (!same(prop(e, HOST_NUMPOINTS), pts.c_str())) {
    ch = true;
    if (!set(e, HOST_NUMPOINTS, pts.c_str())) return 0;
  }
  if (!update_version(e, version, ch)) return 0;
  *changed = ch ? -1 : 0;
  return -1;
}

std::uint32_t getnlphostbyname(const char *name) {
  if (!hostlist || !name) return 0;
  plist_elem *e = xlefind(hostlist, name, HOST_NOM);
  char *num = e ? prop(e, HOST_INETNUM) : nullptr;
  if (!num) return 0;
  return htonl(static_cast<std::uint32_t>(std::strtoul(num, nullptr, 10)));
}

char *getnlphostbyaddr(std::uint32_t naddr) {
  if (!hostlist) return nullptr;
  plist_elem *e = xlefind(hostlist, inetnum(naddr).c_str(), HOST_INETNUM);
  return e ? prop(e, HOST_NOM) : nullptr;
}

int savehostlist() {
  char path[1024];
  if (!hostlist || !rhost_path(path)) return 0;
  // Mode 0644 after every write, set on the new file before it takes the name.
  if (!dump_plist(hostlist, path, 0644)) {
    OKU_LOG(40, HOSTLIST_MODULE, 60, "Warning - could not write remote hosts files `%s'", path);
    return 0;
  }
  return -1;
}

hostlist_change::hostlist_change() {
  if (!hostlist) return;
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  if (!fp) return;
  gsavelist(fp, hostlist);
  kept_ = std::fflush(fp) == 0 && !std::ferror(fp);
  std::fclose(fp);
  if (kept_) before_.assign(text, size);
  std::free(text);
}

int hostlist_change::save() {
  if (savehostlist()) return -1;
  // Back to the list as it was: from the copy, else from the file, which holds it
  // unless a change of the point count alone was not written yet.
  char path[1024];
  if (kept_) {
    razlist(hostlist);
    razlprops(hostlist);
    if (FILE *fp = fmemopen(before_.data(), before_.size(), "r")) {
      iloadlist(fp, hostlist);
      std::fclose(fp);
    }
  } else if (hostlist && rhost_path(path)) {
    load_plist(hostlist, path);
  }
  OKU_LOG(40, HOSTLIST_MODULE, 65, "Warning - change of the host list undone: remote hosts file not written");
  return 0;
}

int loadhostlist() {
  if (hostlist)
    razlist(hostlist);
  else
    hostlist = newlist();
  if (!hostlist) return 0;
  int result = 0;
  char path[1024];
  if (rhost_path(path)) {
    OKU_LOG(50, HOSTLIST_MODULE, 70, "File for hosts is %s", path);
    if (load_plist(hostlist, path)) {
      result = -1;
    } else {
      int err = errno;
      OKU_LOG(10, HOSTLIST_MODULE, 80, "Could not load %s, errno = %d", path, err);
      OKU_LOG(40, HOSTLIST_MODULE, 90, "Not reading hosts file ");
    }
  }
  char id[HOSTID_SIZE] = "N";
  bool id_given = false;
  get_client_id();
  if (*myhostid) {
    std::memcpy(id, myhostid, HOSTID_MAX);
    id[HOSTID_MAX] = '\0';
    if (plist_elem *own = xlefind(hostlist, "N", HOST_ID)) {
      if (!set(own, HOST_ID, id)) return 0;
      id_given = true;
    }
  }
  int changed = 0;
  addhost(id, localhost, nlpportnum, virtual_hostname, nmyinaddr, oku_version, nlp_points(), &changed);
  if (*myhostid) store_client_id(id);
  if (changed || id_given) savehostlist();
  return result;
}

int get_client_id() {
  myhostid[0] = '\0';
  int fd = build_idfile() ? open(idfile, O_RDONLY | O_CLOEXEC) : -1;
  ssize_t n = fd >= 0 ? read(fd, myhostid, HOSTID_SIZE - 1) : -1;
  if (fd >= 0) close(fd);
  if (n < 0) {
    myhostid[0] = '\0';
    OKU_LOG(10, HOSTLIST_MODULE, 100, "problem getting client id in nlp.id");
    return 0;
  }
  myhostid[n] = '\0';
  return -1;
}

int store_client_id(const char *id) {
  char cut[HOSTID_MAX + 1] = "";
  if (id) std::strncat(cut, id, HOSTID_MAX);
  if (std::strcmp(cut, myhostid) == 0) return -1;
  bool ok = false;
  if (build_idfile()) {
    int fd = open(idfile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const ssize_t len = static_cast<ssize_t>(std::strlen(cut));
      ok = write(fd, cut, static_cast<size_t>(len)) == len;
      ok = close(fd) == 0 && ok;
    }
  }
  if (!ok) {
    OKU_LOG(10, HOSTLIST_MODULE, 110, "problem storing client id in nlp.id");
    return 0;
  }
  // Only an id that reached the file counts as stored.
  std::memcpy(myhostid, cut, sizeof cut);
  return -1;
}
