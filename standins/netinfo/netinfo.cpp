// The NetInfo stand-in: the database in memory while a domain is open, read from and
// written to its own line format (not the dump format of the service, so that the
// service's dump and reload are exercised for real).
//
//   okunetinfo 1 <next object number>
//   D <object> <parent object> <instance> <property count>   (pre-order, so that
//   P =<name> <value count>                                   children keep their
//   V =<value>                                                order)
//
// Texts are written after "=" with "%XX" for "%", blanks, control bytes and DEL.
#include "standins/netinfo/netinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/prefs.h"
#include "runtime/progenv.h"

namespace {

struct Dir {
  unsigned long parent = 0;
  unsigned long instance = 1;
  std::vector<std::pair<std::string, std::vector<std::string>>> props;
  // A deque: a reload destroys a directory's children from the first on.
  std::deque<unsigned long> children;
};

struct Domain {
  std::string path;
  std::map<unsigned long, Dir> dirs;
  unsigned long next = 1;
  bool changed = false;
};

int fail_nth = 0;   // as set by the switch
int changes_left = 0;  // changes until the failing one, in the open domain

std::string escape(std::string_view s) {
  std::string out = "=";
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%' || c == 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool unescape(std::string_view s, std::string *out) {
  if (s.empty() || s[0] != '=') return false;
  out->clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    char hex[3] = {s[i + 1], s[i + 2], 0};
    char *end = nullptr;
    long v = std::strtol(hex, &end, 16);
    if (end != hex + 2) return false;
    *out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

// The next blank-separated word of a line, taken off its front ("" at the end).
std::string_view next_word(std::string_view *line) {
  std::size_t from = line->find_first_not_of(' ');
  if (from == std::string_view::npos) {
    *line = {};
    return {};
  }
  std::size_t to = line->find(' ', from);
  if (to == std::string_view::npos) to = line->size();
  std::string_view word = line->substr(from, to - from);
  line->remove_prefix(to);
  return word;
}

template <typename T>
bool next_number(std::string_view *line, T *out) {
  std::string_view w = next_word(line);
  return !w.empty() && std::from_chars(w.data(), w.data() + w.size(), *out).ptr == w.data() + w.size();
}

// The file read whole and cut into lines in place: a database of a large domain holds
// hundreds of thousands of lines.
bool load(Domain *d) {
  std::ifstream in(d->path, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  if (in.bad()) return false;
  const std::string text = std::move(whole).str();
  std::string_view rest = text;
  auto next_line = [&rest](std::string_view *line) {
    if (rest.empty()) return false;
    std::size_t nl = rest.find('\n');
    *line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    return true;
  };
  std::string_view line;
  if (!next_line(&line)) return false;
  {
    int version = 0;
    if (next_word(&line) != "okunetinfo" || !next_number(&line, &version) || version != 1 ||
        !next_number(&line, &d->next))
      return false;
  }
  Dir *cur = nullptr;
  std::pair<std::string, std::vector<std::string>> *prop = nullptr;
  while (next_line(&line)) {
    const std::string_view kind = next_word(&line);
    if (kind == "D") {
      unsigned long id = 0, parent = 0, instance = 0;
      std::size_t count = 0;
      if (!next_number(&line, &id) || !next_number(&line, &parent) || !next_number(&line, &instance) ||
          !next_number(&line, &count) || d->dirs.count(id))
        return false;
      if (id != 0) {
        auto p = d->dirs.find(parent);
        if (p == d->dirs.end()) return false;
        p->second.children.push_back(id);
      } else if (!d->dirs.empty()) {
        return false;
      }
      cur = &d->dirs[id];
      cur->parent = parent;
      cur->instance = instance;
      prop = nullptr;
    } else if (kind == "P" && cur) {
      std::size_t count = 0;
      const std::string_view name = next_word(&line);
      if (!next_number(&line, &count)) return false;
      cur->props.emplace_back();
      prop = &cur->props.back();
      if (!unescape(name, &prop->first)) return false;
    } else if (kind == "V" && prop) {
      std::string v;
      if (!unescape(next_word(&line), &v)) return false;
      prop->second.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return d->dirs.count(0) == 1;
}

void save_dir(const Domain &d, unsigned long id, std::string *out) {
  const Dir &dir = d.dirs.at(id);
  *out += "D " + std::to_string(id) + " " + std::to_string(dir.parent) + " " + std::to_string(dir.instance) + " " +
          std::to_string(dir.props.size()) + "\n";
  for (const auto &p : dir.props) {
    *out += "P " + escape(p.first) + " " + std::to_string(p.second.size()) + "\n";
    for (const auto &v : p.second) *out += "V " + escape(v) + "\n";
  }
  for (unsigned long c : dir.children) save_dir(d, c, out);
}

// The whole file through a temporary file in the same directory and a rename, so
// that a reader never sees half a database.
bool save(const Domain &d) {
  std::string text = "okunetinfo 1 " + std::to_string(d.next) + "\n";
  save_dir(d, 0, &text);
  std::string tmp = d.path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), d.path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

Domain *domain_of(void *p) { return static_cast<Domain *>(p); }

Dir *find(Domain *d, const ni_id *id) {
  if (!d || !id) return nullptr;
  auto it = d->dirs.find(id->nii_object);
  return it == d->dirs.end() ? nullptr : &it->second;
}

// A change that the fault switch may make fail.
bool change_allowed() {
  if (changes_left <= 0) return true;
  return --changes_left != 0;
}

ni_proplist to_proplist(const Dir &dir) {
  ni_proplist list{0, nullptr};
  for (const auto &p : dir.props) {
    ni_property prop{ni_name_dup(p.first.c_str()), {0, nullptr}};
    for (const auto &v : p.second) ni_namelist_insert(&prop.nip_val, v.c_str(), NI_INDEX_NULL);
    ni_proplist_insert(&list, prop, NI_INDEX_NULL);
    ni_prop_free(&prop);
  }
  return list;
}

void from_proplist(Dir *dir, const ni_proplist &list) {
  dir->props.clear();
  for (unsigned i = 0; i < list.ni_proplist_len; ++i) {
    const ni_property &p = list.ni_proplist_val[i];
    std::vector<std::string> values;
    for (unsigned j = 0; j < p.nip_val.ni_namelist_len; ++j) values.emplace_back(p.nip_val.ni_namelist_val[j]);
    dir->props.emplace_back(p.nip_name ? p.nip_name : "", std::move(values));
  }
}

}  // namespace

void ni_standin_fail_change(int nth) { fail_nth = nth; }

ni_status ni_open(void *, ni_name_const name, void **domain) {
  if (!domain) return NI_FAILED;
  *domain = nullptr;
  if (!name || std::strcmp(name, ".") != 0) return NI_INVALIDDOMAIN;
  auto *d = new Domain;
  const char *db = getpref("NETINFO_DB");
  d->path = db && *db ? db : std::string(dirvusk ? dirvusk : ".") + "/etc/netinfo.db";
  if (access(d->path.c_str(), F_OK) == 0) {
    if (!load(d)) {
      delete d;
      return NI_SYSTEMERR;
    }
  } else {
    d->dirs[0];
  }
  const char *fail = getpref("NETINFO_FAIL_CHANGE");
  changes_left = fail && *fail ? std::atoi(fail) : fail_nth;
  *domain = d;
  return NI_OK;
}

ni_status ni_setabort(void *domain, int) { return domain ? NI_OK : NI_FAILED; }
ni_status ni_setreadtimeout(void *domain, unsigned int) { return domain ? NI_OK : NI_FAILED; }
ni_status ni_setwritetimeout(void *domain, unsigned int) { return domain ? NI_OK : NI_FAILED; }
ni_status ni_needwrite(void *domain, int) { return domain ? NI_OK : NI_FAILED; }

ni_status ni_root(void *domain, ni_id *id) {
  Domain *d = domain_of(domain);
  if (!d || !id) return NI_FAILED;
  id->nii_object = 0;
  id->nii_instance = d->dirs.at(0).instance;
  return NI_OK;
}

ni_status ni_pathsearch(void *domain, ni_id *id, ni_name_const path) {
  if (!path || std::strcmp(path, "/") != 0) return domain ? NI_NODIR : NI_FAILED;
  return ni_root(domain, id);
}

ni_status ni_self(void *domain, ni_id *id) {
  Dir *dir = find(domain_of(domain), id);
  if (!dir) return NI_BADID;
  id->nii_instance = dir->instance;
  return NI_OK;
}

ni_status ni_read(void *domain, ni_id *id, ni_proplist *props) {
  Dir *dir = find(domain_of(domain), id);
  if (!dir || !props) return NI_BADID;
  *props = to_proplist(*dir);
  return NI_OK;
}

ni_status ni_children(void *domain, ni_id *id, ni_idlist *children) {
  Dir *dir = find(domain_of(domain), id);
  if (!dir || !children) return NI_BADID;
  children->ni_idlist_len = static_cast<unsigned>(dir->children.size());
  children->ni_idlist_val = nullptr;
  if (!dir->children.empty()) {
    children->ni_idlist_val = static_cast<unsigned long *>(std::malloc(dir->children.size() * sizeof(unsigned long)));
    if (!children->ni_idlist_val) return NI_NOSPACE;
    std::copy(dir->children.begin(), dir->children.end(), children->ni_idlist_val);
  }
  return NI_OK;
}

ni_status ni_write(void *domain, ni_id *id, ni_proplist props) {
  Domain *d = domain_of(domain);
  Dir *dir = find(d, id);
  if (!dir) return NI_BADID;
  if (!change_allowed()) return NI_FAILED;
  from_proplist(dir, props);
  id->nii_instance = ++dir->instance;
  d->changed = true;
  return NI_OK;
}

ni_status ni_create(void *domain, ni_id *parent, ni_proplist props, ni_id *child, ni_index where) {
  Domain *d = domain_of(domain);
  Dir *p = find(d, parent);
  if (!p || !child) return NI_BADID;
  if (!change_allowed()) return NI_FAILED;
  unsigned long id = d->next++;
  Dir &c = d->dirs[id];
  c.parent = parent->nii_object;
  from_proplist(&c, props);
  if (where == NI_INDEX_NULL || where >= p->children.size()) p->children.push_back(id);
  else p->children.insert(p->children.begin() + where, id);
  parent->nii_instance = ++p->instance;
  child->nii_object = id;
  child->nii_instance = c.instance;
  d->changed = true;
  return NI_OK;
}

ni_status ni_destroy(void *domain, ni_id *parent, ni_id self) {
  Domain *d = domain_of(domain);
  Dir *p = find(d, parent);
  Dir *dir = find(d, &self);
  if (!p || !dir || dir->parent != parent->nii_object) return NI_BADID;
  if (self.nii_object == 0) return NI_PERM;
  if (!dir->children.empty()) return NI_NOTEMPTY;
  if (!change_allowed()) return NI_FAILED;
  auto &siblings = p->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it)
    if (*it == self.nii_object) {
      siblings.erase(it);
      break;
    }
  d->dirs.erase(self.nii_object);
  parent->nii_instance = ++p->instance;
  d->changed = true;
  return NI_OK;
}

void ni_free(void *domain) {
  Domain *d = domain_of(domain);
  if (!d) return;
  if (d->changed) (void)save(*d);
  delete d;
}

const char *ni_error(ni_status status) {
  static constexpr const char *texts[] = {
      "Operation succeeded",   "Bad directory identifier", "Stale directory identifier", "Out of space",
      "Permission denied",     "No such directory",        "Directory not empty",        "System error",
      "Invalid domain",        "Operation failed",
  };
  unsigned i = static_cast<unsigned>(status);
  return i < sizeof texts / sizeof texts[0] ? texts[i] : "Unknown error";
}

ni_name ni_name_dup(ni_name_const name) { return name ? strdup(name) : nullptr; }

void ni_namelist_insert(ni_namelist *list, ni_name_const name, ni_index where) {
  if (!list) return;
  auto *v = static_cast<ni_name *>(std::realloc(list->ni_namelist_val, (list->ni_namelist_len + 1) * sizeof(ni_name)));
  if (!v) return;
  unsigned at = where == NI_INDEX_NULL || where > list->ni_namelist_len ? list->ni_namelist_len : where;
  std::memmove(v + at + 1, v + at, (list->ni_namelist_len - at) * sizeof(ni_name));
  v[at] = ni_name_dup(name ? name : "");
  list->ni_namelist_val = v;
  ++list->ni_namelist_len;
}

void ni_proplist_insert(ni_proplist *list, ni_property prop, ni_index where) {
  if (!list) return;
  auto *v = static_cast<ni_property *>(
      std::realloc(list->ni_proplist_val, (list->ni_proplist_len + 1) * sizeof(ni_property)));
  if (!v) return;
  unsigned at = where == NI_INDEX_NULL || where > list->ni_proplist_len ? list->ni_proplist_len : where;
  std::memmove(v + at + 1, v + at, (list->ni_proplist_len - at) * sizeof(ni_property));
  // The list gets its own copy of the property.
  ni_property copy{ni_name_dup(prop.nip_name ? prop.nip_name : ""), {0, nullptr}};
  for (unsigned i = 0; i < prop.nip_val.ni_namelist_len; ++i)
    ni_namelist_insert(&copy.nip_val, prop.nip_val.ni_namelist_val[i], NI_INDEX_NULL);
  v[at] = copy;
  list->ni_proplist_val = v;
  ++list->ni_proplist_len;
}

void ni_namelist_free(ni_namelist *list) {
  if (!list) return;
  for (unsigned i = 0; i < list->ni_namelist_len; ++i) std::free(list->ni_namelist_val[i]);
  std::free(list->ni_namelist_val);
  list->ni_namelist_val = nullptr;
  list->ni_namelist_len = 0;
}

void ni_prop_free(ni_property *prop) {
  if (!prop) return;
  std::free(prop->nip_name);
  prop->nip_name = nullptr;
  ni_namelist_free(&prop->nip_val);
}

void ni_proplist_free(ni_proplist *list) {
  if (!list) return;
  for (unsigned i = 0; i < list->ni_proplist_len; ++i) ni_prop_free(&list->ni_proplist_val[i]);
  std::free(list->ni_proplist_val);
  list->ni_proplist_val = nullptr;
  list->ni_proplist_len = 0;
}

void ni_idlist_free(ni_idlist *list) {
  if (!list) return;
  std::free(list->ni_idlist_val);
  list->ni_idlist_val = nullptr;
  list->ni_idlist_len = 0;
}
