// The NetInfo stand-in: the database file mapped while a domain is open (changed
// directories held in memory) and written back whole, in its own line format (not
// the dump format of the service, so that the service's dump and reload are
// exercised for real).
//
//   okunetinfo 1 <next object number>
//   D <object> <parent object> <instance> <property count>   (pre-order, so that
//   P =<name> <value count>                                   children keep their
//   V =<value>                                                order)
//
// Texts are written after "=" with "%XX" for "%", blanks, control bytes and DEL.
#include "standins/netinfo/netinfo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

namespace {

// A property: its name and its values, which are the directory's values from `first`.
struct Prop {
  std::string_view name;
  std::size_t first = 0, count = 0;
};

// A directory's children in their order. A reload destroys them from the first on:
// the first one goes by moving the start, not the others.
class Children {
 public:
  const unsigned long *begin() const { return ids_.data() + head_; }
  const unsigned long *end() const { return ids_.data() + ids_.size(); }
  std::size_t size() const { return ids_.size() - head_; }
  bool empty() const { return size() == 0; }
  void push_back(unsigned long id) { ids_.push_back(id); }
  void insert(std::size_t where, unsigned long id) {
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(head_ + where), id);
  }
  void erase(unsigned long id) {
    if (!empty() && ids_[head_] == id) {
      if (++head_ == ids_.size() || (head_ > 64 && head_ > ids_.size() / 2)) {
        ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
      }
      return;
    }
    auto it = std::find(ids_.begin() + static_cast<std::ptrdiff_t>(head_), ids_.end(), id);
    if (it != ids_.end()) ids_.erase(it);
  }

 private:
  std::vector<unsigned long> ids_;
  std::size_t head_ = 0;
};

// A directory's properties in their order: each property's values are `values` from
// its `first`. The texts are as written by ni_write or ni_create, or, for `escaped`,
// as they stand in the database file (without their "=").
struct Props {
  std::vector<Prop> props;
  std::vector<std::string_view> values;
  bool escaped = false;
};

// A written directory's properties, their texts in a block of their own.
struct Written {
  Props props;
  std::unique_ptr<char[]> texts;
};

// A directory read from the file keeps its property lines as they stand there
// (checked at the load, decoded when the directory is read or saved); a written one
// holds its own.
struct Dir {
  unsigned long parent = 0;
  unsigned long instance = 1;
  std::string_view lines;  // the "P" and "V" lines, while not written
  std::unique_ptr<Written> written;
  Children children;
};

struct Domain {
  std::string path;
  std::string_view text;  // the database file, mapped while the domain is open
  std::unordered_map<unsigned long, Dir> dirs;
  unsigned long next = 1;
  bool changed = false;
  Domain() = default;
  Domain(const Domain &) = delete;
  Domain &operator=(const Domain &) = delete;
  ~Domain() {
    if (!text.empty()) munmap(const_cast<char *>(text.data()), text.size());
  }
};

constexpr std::size_t kSpillSize = 1 << 18;  // the file is written in pieces of about this size

int fail_nth = 0;   // as set by the switch
int changes_left = 0;  // changes until the failing one, in the open domain

bool needs_escape(unsigned char c) { return c <= ' ' || c == '%' || c == 0x7f; }

void append_escaped(std::string_view s, std::string *out) {
  static constexpr char hex[] = "0123456789ABCDEF";
  *out += '=';
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!needs_escape(c)) continue;
    out->append(s.data() + from, i - from);
    const char code[3] = {'%', hex[c >> 4], hex[c & 15]};
    out->append(code, 3);
    from = i + 1;
  }
  out->append(s.data() + from, s.size() - from);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether a word is a text of the file: "=" and the text, each "%" followed by two
// hexadecimal digits.
bool is_text_word(std::string_view word) {
  if (word.empty() || word[0] != '=') return false;
  for (std::size_t i = word.find('%'); i != std::string_view::npos; i = word.find('%', i + 3))
    if (i + 2 >= word.size() || hex_digit(word[i + 1]) < 0 || hex_digit(word[i + 2]) < 0) return false;
  return true;
}

// Decodes a checked text into out, which has room for its size; the decoded size.
std::size_t decode(std::string_view text, char *out) {
  char *w = out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t pct = text.find('%', at);
    if (pct == std::string_view::npos) pct = text.size();
    std::memcpy(w, text.data() + at, pct - at);
    w += pct - at;
    if (pct == text.size()) break;
    *w++ = static_cast<char>(hex_digit(text[pct + 1]) << 4 | hex_digit(text[pct + 2]));
    at = pct + 3;
  }
  return static_cast<std::size_t>(w - out);
}

// The next line of *rest (without its newline), taken off its front.
bool next_line(std::string_view *rest, std::string_view *line) {
  if (rest->empty()) return false;
  std::size_t nl = rest->find('\n');
  *line = rest->substr(0, nl);
  rest->remove_prefix(nl == std::string_view::npos ? rest->size() : nl + 1);
  return true;
}

// The next blank-separated word of a line, taken off its front ("" at the end).
std::string_view next_word(std::string_view *line) {
  const char *p = line->data(), *const end = p + line->size();
  while (p < end && *p == ' ') ++p;
  const char *const word = p;
  while (p < end && *p != ' ') ++p;
  *line = std::string_view(p, static_cast<std::size_t>(end - p));
  return std::string_view(word, static_cast<std::size_t>(p - word));
}

template <typename T>
bool next_number(std::string_view *line, T *out) {
  std::string_view w = next_word(line);
  return !w.empty() && std::from_chars(w.data(), w.data() + w.size(), *out).ptr == w.data() + w.size();
}

// Whether a line's first word is the one-letter kind c (compared as a character: a
// library comparison of the mapped file's bytes cost more here than the rest of the
// load together).
bool is_kind(std::string_view word, char c) { return word.size() == 1 && word[0] == c; }

// The properties of a directory: its own, or its lines (checked at the load) parsed
// into scratch.
const Props &props_of(const Dir &dir, Props *scratch) {
  if (dir.written) return dir.written->props;
  scratch->props.clear();
  scratch->values.clear();
  scratch->escaped = true;
  std::string_view rest = dir.lines, line;
  while (next_line(&rest, &line)) {
    const std::string_view kind = next_word(&line);
    const std::string_view text = next_word(&line).substr(1);  // after its "="
    if (is_kind(kind, 'P')) {
      scratch->props.push_back({text, scratch->values.size(), 0});
    } else {
      scratch->values.push_back(text);
      ++scratch->props.back().count;
    }
  }
  return *scratch;
}

// Maps the database file into d->text.
bool map_file(Domain *d) {
  int fd = open(d->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  const auto size = ok ? static_cast<std::size_t>(st.st_size) : 0;
  if (ok && size > 0) {
    void *p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) ok = false;
    else d->text = std::string_view(static_cast<const char *>(p), size);
  }
  close(fd);
  return ok;
}

// The file checked line by line; each directory keeps its property lines where they
// stand in it. A database of a large domain holds hundreds of thousands of lines.
bool load(Domain *d) {
  if (!map_file(d)) return false;
  std::string_view rest = d->text, line;
  if (!next_line(&rest, &line)) return false;
  {
    int version = 0;
    if (next_word(&line) != "okunetinfo" || !next_number(&line, &version) || version != 1 ||
        !next_number(&line, &d->next))
      return false;
  }
  Dir *cur = nullptr;
  bool in_prop = false;
  const char *lines_from = nullptr;
  auto end_lines = [&](const char *at) {
    if (cur) cur->lines = std::string_view(lines_from, static_cast<std::size_t>(at - lines_from));
  };
  for (const char *at = rest.data(); next_line(&rest, &line); at = rest.data()) {
    const std::string_view kind = next_word(&line);
    if (is_kind(kind, 'D')) {
      end_lines(at);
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
      lines_from = rest.data();
      in_prop = false;
    } else if (is_kind(kind, 'P') && cur) {
      std::size_t count = 0;
      if (!is_text_word(next_word(&line)) || !next_number(&line, &count)) return false;
      in_prop = true;
    } else if (is_kind(kind, 'V') && in_prop) {
      if (!is_text_word(next_word(&line))) return false;
    } else {
      return false;
    }
  }
  end_lines(rest.data());
  return d->dirs.count(0) == 1;
}

// The database file's text on its way to the descriptor, written in pieces.
struct FileOut {
  int fd;
  bool ok = true;
  std::string text;
  Props scratch;
  std::string decoded;
  void spill() {
    ok = ok && write_whole(fd, text.data(), text.size());
    text.clear();
  }
  // A text of the properties, written escaped (a text of the file once more in the
  // form this writer gives it).
  void put_text(const Props &props, std::string_view s) {
    if (props.escaped) {
      decoded.resize(s.size());
      decoded.resize(decode(s, decoded.data()));
      s = decoded;
    }
    append_escaped(s, &text);
  }
};

void save_dir(const Domain &d, unsigned long id, FileOut *f) {
  const Dir &dir = d.dirs.at(id);
  const Props &props = props_of(dir, &f->scratch);
  std::string *out = &f->text;
  char num[24];
  auto number = [&](unsigned long v, char after) {
    char *e = std::to_chars(num, num + sizeof num - 1, v).ptr;
    *e++ = after;
    out->append(num, static_cast<std::size_t>(e - num));
  };
  *out += "D ";
  number(id, ' ');
  number(dir.parent, ' ');
  number(dir.instance, ' ');
  number(props.props.size(), '\n');
  for (const Prop &p : props.props) {
    *out += "P ";
    f->put_text(props, p.name);
    *out += ' ';
    number(p.count, '\n');
    for (std::size_t i = 0; i < p.count; ++i) {
      *out += "V ";
      f->put_text(props, props.values[p.first + i]);
      *out += '\n';
    }
  }
  if (out->size() >= kSpillSize) f->spill();
  for (unsigned long c : dir.children) save_dir(d, c, f);
}

// The whole file through a temporary file in the same directory and a rename, so
// that a reader never sees half a database.
bool save(const Domain &d) {
  std::string tmp = d.path + ".XXXXXX";
  FileOut f{mkostemp(tmp.data(), O_CLOEXEC), true, {}, {}, {}};
  if (f.fd < 0) return false;
  f.ok = fchmod(f.fd, 0644) == 0;
  f.text.reserve(kSpillSize + 65536);
  f.text = "okunetinfo 1 " + std::to_string(d.next) + "\n";
  save_dir(d, 0, &f);
  f.spill();
  bool ok = fsync(f.fd) == 0 && f.ok;
  ok = close(f.fd) == 0 && ok;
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

// A C-allocator copy of the text (decoded when it is as the file has it), ended by a
// zero byte.
ni_name text_dup(std::string_view s, bool escaped) {
  auto *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (!p) return nullptr;
  std::size_t n = s.size();
  if (escaped) n = decode(s, p);
  else std::memcpy(p, s.data(), n);
  p[n] = '\0';
  return p;
}

// The directory's properties as the caller's lists, each array made at its size.
ni_status to_proplist(const Dir &dir, ni_proplist *list) {
  *list = {0, nullptr};
  static thread_local Props scratch;
  const Props &props = props_of(dir, &scratch);
  if (props.props.empty()) return NI_OK;
  list->ni_proplist_val = static_cast<ni_property *>(std::calloc(props.props.size(), sizeof(ni_property)));
  if (!list->ni_proplist_val) return NI_NOSPACE;
  for (const Prop &p : props.props) {
    ni_property &out = list->ni_proplist_val[list->ni_proplist_len++];
    bool ok = (out.nip_name = text_dup(p.name, props.escaped)) != nullptr;
    if (ok && p.count) {
      out.nip_val.ni_namelist_val = static_cast<ni_name *>(std::calloc(p.count, sizeof(ni_name)));
      ok = out.nip_val.ni_namelist_val != nullptr;
      for (std::size_t i = 0; ok && i < p.count; ++i) {
        ok = (out.nip_val.ni_namelist_val[i] = text_dup(props.values[p.first + i], props.escaped)) != nullptr;
        out.nip_val.ni_namelist_len += ok;
      }
    }
    if (!ok) {
      ni_proplist_free(list);
      return NI_NOSPACE;
    }
  }
  return NI_OK;
}

// Replaces the directory's properties with copies of the list's, in one block.
void from_proplist(Dir *dir, const ni_proplist &list) {
  std::size_t bytes = 0, nvalues = 0;
  auto length = [](const char *s) { return s ? std::strlen(s) : 0; };
  for (unsigned i = 0; i < list.ni_proplist_len; ++i) {
    const ni_property &p = list.ni_proplist_val[i];
    bytes += length(p.nip_name);
    for (unsigned j = 0; j < p.nip_val.ni_namelist_len; ++j) bytes += length(p.nip_val.ni_namelist_val[j]);
    nvalues += p.nip_val.ni_namelist_len;
  }
  auto own = std::make_unique<char[]>(bytes ? bytes : 1);
  char *w = own.get();
  auto keep = [&w, &length](const char *s) {
    const std::size_t n = length(s);
    if (n) std::memcpy(w, s, n);
    std::string_view v(w, n);
    w += n;
    return v;
  };
  auto written = std::make_unique<Written>();
  Props &props = written->props;
  props.props.reserve(list.ni_proplist_len);
  props.values.reserve(nvalues);
  for (unsigned i = 0; i < list.ni_proplist_len; ++i) {
    const ni_property &p = list.ni_proplist_val[i];
    props.props.push_back({keep(p.nip_name), props.values.size(), p.nip_val.ni_namelist_len});
    for (unsigned j = 0; j < p.nip_val.ni_namelist_len; ++j) props.values.push_back(keep(p.nip_val.ni_namelist_val[j]));
  }
  written->texts = std::move(own);
  dir->written = std::move(written);
  dir->lines = {};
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
  return to_proplist(*dir, props);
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
  else p->children.insert(where, id);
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
  p->children.erase(self.nii_object);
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
