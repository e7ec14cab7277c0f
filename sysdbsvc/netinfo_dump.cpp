// The NetInfo dump walk, the reload and the destruction of subtrees.
#include "sysdbsvc/netinfo_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"
#include "runtime/xmldoc.h"
#include "runtime/xmlsax.h"

static constexpr unsigned NI_TIMEOUT = 30;
static std::string rescue_path;

const std::string &netinfo_rescue_path() { return rescue_path; }

ni_status netinfo_connect(void **domain) {
  ni_status st = ni_open(nullptr, ".", domain);
  if (st != NI_OK) {
    OKU_LOG(10, OKUPSYS_MODULE, 300, "Cannot connect to the NetInfo server : %s", ni_error(st));
    return st;
  }
  ni_setabort(*domain, 1);
  ni_setreadtimeout(*domain, NI_TIMEOUT);
  ni_setwritetimeout(*domain, NI_TIMEOUT);
  return NI_OK;
}

// The domain of one road, closed when the road ends, whatever its result.
namespace {
struct Domain {
  void *handle = nullptr;
  ~Domain() {
    if (handle) ni_free(handle);
  }
};
}  // namespace

static bool root_of(void *domain, ni_id *id) {
  ni_status st = ni_root(domain, id);
  if (st == NI_OK) return true;
  OKU_LOG(10, OKUPSYS_MODULE, 310, "Cannot obtain the NetInfo root directory tree: %s", ni_error(st));
  return false;
}

// The document whole into f, from the root directory root; f is closed.
static bool write_from_root(void *domain, ni_id *root, FILE *f, bool *write_failed) {
  bool walked = false, written = false;
  {
    okuml_writer out(f);
    out.open("okuml:netinfo");
    walked = netinfo_do_dump(domain, root, out);
    written = out.finish();
  }
  written = std::fclose(f) == 0 && written;
  if (!written && write_failed) *write_failed = true;
  return walked && written;
}

bool netinfo_write_dump(void *domain, FILE *f, bool *write_failed) {
  if (!f) return false;
  ni_id id{};
  if (!root_of(domain, &id)) {
    std::fclose(f);
    return false;
  }
  return write_from_root(domain, &id, f, write_failed);
}

bool backup_netinfo(pacx *acx, const char *path, const std::function<FILE *()> &open_output, bool *write_failed) {
  if (!acx || !path || !open_output) return false;
  Domain d;
  ni_id id{};
  if (netinfo_connect(&d.handle) != NI_OK || !root_of(d.handle, &id)) return false;
  FILE *f = open_output();
  return f && write_from_root(d.handle, &id, f, write_failed);
}

// Written as the walk goes: the elements of a large tree are never held, and NetInfo's
// lists are released before the walk goes down into the children.
bool netinfo_do_dump(void *domain, ni_id *dir, okuml_writer &out) {
  ni_proplist props{0, nullptr};
  ni_status st = ni_read(domain, dir, &props);
  if (st != NI_OK) {
    OKU_LOG(10, OKUPSYS_MODULE, 320, "Error reading data from NetInfo : %s", ni_error(st));
    return false;
  }
  for (unsigned i = 0; i < props.ni_proplist_len; ++i) {
    const ni_property &p = props.ni_proplist_val[i];
    out.open("netinfo_prop_name");
    out.attr("name", p.nip_name);
    for (unsigned j = 0; j < p.nip_val.ni_namelist_len; ++j) {
      out.open("netinfo_prop_value");
      out.attr("value", p.nip_val.ni_namelist_val[j]);
      out.close();
    }
    out.close();
  }
  ni_proplist_free(&props);
  if (out.failed()) return false;
  ni_idlist children{0, nullptr};
  st = ni_children(domain, dir, &children);
  if (st != NI_OK) {
    OKU_LOG(10, OKUPSYS_MODULE, 330, "Error reading data from NetInfo : %s", ni_error(st));
    return false;
  }
  bool ok = true;
  for (unsigned i = 0; ok && i < children.ni_idlist_len; ++i) {
    out.open("netinfo_item");
    ni_id child{children.ni_idlist_val[i], 0};
    ok = ni_self(domain, &child) == NI_OK && netinfo_do_dump(domain, &child, out);
    out.close();
  }
  ni_idlist_free(&children);
  return ok && !out.failed();
}

ni_status remove_children(void *domain, ni_id *dir) {
  ni_idlist children{0, nullptr};
  ni_status st = ni_children(domain, dir, &children);
  if (st != NI_OK) return st;
  for (unsigned i = 0; st == NI_OK && i < children.ni_idlist_len; ++i) {
    ni_id child{children.ni_idlist_val[i], 0};
    st = ni_self(domain, &child);
    if (st == NI_OK) st = remove_dir(domain, &child, dir);
  }
  ni_idlist_free(&children);
  return st;
}

ni_status remove_dir(void *domain, ni_id *dir, ni_id *parent) {
  ni_status st = ni_needwrite(domain, 1);
  if (st != NI_OK) return st;
  if ((st = remove_children(domain, dir)) != NI_OK) return st;
  return ni_destroy(domain, parent, *dir);
}

namespace {

// What an open element of a dump file is to the reload. The root is the first
// element named "okuml:netinfo" at the top; in a directory (the root or an item) the
// "netinfo_prop_name" elements are its properties and the "netinfo_item" elements its
// children, in a property the "netinfo_prop_value" elements its values. Every other
// element is passed over with all it holds.
enum class Kind : unsigned char { root, dir, prop, value, other };

Kind kind_of(const char *name, const Kind *parent, bool root_seen) {
  if (!parent) return !root_seen && std::strcmp(name, "okuml:netinfo") == 0 ? Kind::root : Kind::other;
  switch (*parent) {
    case Kind::root:
    case Kind::dir:
      if (std::strcmp(name, "netinfo_prop_name") == 0) return Kind::prop;
      if (std::strcmp(name, "netinfo_item") == 0) return Kind::dir;
      return Kind::other;
    case Kind::prop:
      return std::strcmp(name, "netinfo_prop_value") == 0 ? Kind::value : Kind::other;
    default:
      return Kind::other;
  }
}

// The raw text of the first attribute of that name in an open-tag handler's array,
// or null.
const char *attr_of(char **attrs, const char *name) {
  for (char **p = attrs; p && p[0]; p += 2)
    if (std::strcmp(p[0], name) == 0) return p[1];
  return nullptr;
}

// One reading of a dump file by the event parser, without a tree: the file is never
// held whole, only its open elements (kinds and names) and, for each open directory,
// its properties until it is written. Without a domain it checks the file: every tag
// closed by its own name, nothing nested deeper than a document read accepts
// (OKUML_MAX_DEPTH), a root that is closed, and a name in every property and a value
// in every value. With a domain it loads the file as it reads it: the root's
// properties replace those of the root directory, whose children then go; each item
// becomes a new child of its directory, once that directory is written (at its first
// item or its end), parents before children and siblings in the file's order. A
// property that comes after an item of its directory writes that directory again, so
// that its properties end as the file gives them.
class DumpReading {
 public:
  DumpReading(void *domain, ni_id *root) : domain_(domain), root_id_(root) {}
  ~DumpReading() {
    ni_prop_free(&prop_);
    for (Dir &d : dirs_) ni_proplist_free(&d.props);
  }
  DumpReading(const DumpReading &) = delete;
  DumpReading &operator=(const DumpReading &) = delete;

  // Reads the stream from its start: 0, or the parse's status (non-zero also after a
  // NetInfo failure of a load, which is logged).
  int read(FILE *f) {
    okuml_sax *sax = okuml_new_sax(nullptr, f, nullptr);
    if (!sax) return 1;
    okuml_sax_set_tag_hdlr(sax, on_open, on_close, this);
    int status = okuml_sax_parse(sax);
    okuml_delete_sax(sax);
    return status;
  }
  // After a check that read without error: true when the file is a complete dump.
  bool complete() const { return root_closed_ && !missing_; }

 private:
  struct Dir {
    ni_proplist props{0, nullptr};
    ni_id id{};
    bool written = false;
  };

  static int on_open(okuml_sax *sax, const char *name, char **attrs, void *data) {
    static_cast<DumpReading *>(data)->open(sax, name, attrs);
    okuml_free_attrs(attrs);
    return 0;
  }
  static int on_close(okuml_sax *sax, const char *name, void *data) {
    static_cast<DumpReading *>(data)->close(sax, name);
    return 0;
  }

  void stop(okuml_sax *sax, int status) {
    stopped_ = true;
    okuml_sax_stop(sax, status);
  }

  void open(okuml_sax *sax, const char *name, char **attrs) {
    if (stopped_) return;
    if (okuml_sax_refuses_depth(sax, static_cast<int>(kinds_.size()))) {
      stopped_ = true;
      return;
    }
    const Kind kind = kind_of(name, kinds_.empty() ? nullptr : &kinds_.back(), root_seen_);
    kinds_.push_back(kind);
    starts_.push_back(names_.size());
    names_.append(name).push_back('\0');
    const char *text = kind == Kind::prop    ? attr_of(attrs, "name")
                       : kind == Kind::value ? attr_of(attrs, "value")
                                             : nullptr;
    if ((kind == Kind::prop || kind == Kind::value) && !text) missing_ = true;
    if (kind == Kind::root) root_seen_ = true;
    if (!domain_) return;
    bool ok = true;
    switch (kind) {
      case Kind::root:
        dirs_.push_back({});
        dirs_.back().id = *root_id_;
        break;
      case Kind::dir:
        ok = write_dir(dirs_.size() - 1);
        dirs_.push_back({});
        break;
      case Kind::prop:
        ok = text && (prop_.nip_name = ni_name_dup(decoded(text))) != nullptr;
        break;
      case Kind::value:
        if (text) ni_namelist_insert(&prop_.nip_val, decoded(text), NI_INDEX_NULL);
        ok = text != nullptr;
        break;
      case Kind::other:
        break;
    }
    if (!ok) stop(sax, 1);
  }

  void close(okuml_sax *sax, const char *name) {
    if (stopped_) return;
    if (kinds_.empty() || std::strcmp(names_.c_str() + starts_.back(), name) != 0) {
      stop(sax, 1);
      return;
    }
    const Kind kind = kinds_.back();
    kinds_.pop_back();
    names_.resize(starts_.back());
    starts_.pop_back();
    if (kind == Kind::root) root_closed_ = true;
    if (!domain_) return;
    bool ok = true;
    if (kind == Kind::prop) {
      Dir &d = dirs_.back();
      ni_proplist_insert(&d.props, prop_, NI_INDEX_NULL);
      ni_prop_free(&prop_);
      if (d.written) ok = rewrite_dir(d);
    } else if (kind == Kind::root || kind == Kind::dir) {
      ok = write_dir(dirs_.size() - 1);
      ni_proplist_free(&dirs_.back().props);
      dirs_.pop_back();
    }
    if (!ok) stop(sax, 1);
  }

  const char *decoded(const char *raw) {
    text_.clear();
    xmlentity_decode_into(text_, raw);
    return text_.c_str();
  }

  // Writes the open directory i into NetInfo unless it already is: the root in place
  // of the root directory, whose children then go, any other as a new child of the
  // directory before it. False on a NetInfo failure (logged).
  bool write_dir(std::size_t i) {
    Dir &d = dirs_[i];
    if (d.written) return true;
    d.written = true;
    ni_status st = i == 0 ? ni_write(domain_, &d.id, d.props)
                          : ni_create(domain_, &dirs_[i - 1].id, d.props, &d.id, NI_INDEX_NULL);
    if (st != NI_OK) {
      OKU_LOG(10, OKUPSYS_MODULE, 340, "Cannot write directory: %s", ni_error(st));
      return false;
    }
    if (i == 0 && (st = remove_children(domain_, &d.id)) != NI_OK) {
      OKU_LOG(10, OKUPSYS_MODULE, 350, "Cannot remove child directories: %s", ni_error(st));
      return false;
    }
    return true;
  }
  bool rewrite_dir(Dir &d) {
    ni_status st = ni_write(domain_, &d.id, d.props);
    if (st == NI_OK) return true;
    OKU_LOG(10, OKUPSYS_MODULE, 340, "Cannot write directory: %s", ni_error(st));
    return false;
  }

  void *domain_;
  ni_id *root_id_;
  std::vector<Kind> kinds_;     // the open elements, outermost first
  std::string names_;           // their names, each ended by a zero byte
  std::vector<size_t> starts_;  // where each name starts in names_
  std::vector<Dir> dirs_;       // the open directories, the root first
  ni_property prop_{nullptr, {0, nullptr}};  // the property being read
  std::string text_;            // the attribute text being decoded
  bool root_seen_ = false, root_closed_ = false, missing_ = false, stopped_ = false;
};

}  // namespace

// Writes the current tree to a new rescue file in <product dir>/tmpni (mode 0600).
static bool write_rescue(void *domain, std::string *path) {
  std::string dir = std::string(dirvusk ? dirvusk : ".") + "/tmpni";
  if (mymkpath(dir.c_str(), 0755) != 0) return false;
  std::string name = dir + "/okumen_netinfo_rescue_XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(name.c_str());
    return false;
  }
  (void)std::setvbuf(f, nullptr, _IONBF, 0);  // see okuml_writer
  if (!netinfo_write_dump(domain, f)) {
    unlink(name.c_str());
    return false;
  }
  *path = name;
  return true;
}

bool restore_netinfo_files(const char *path) {
  if (!path) return false;
  Domain d;
  bool ok = false;
  ni_id root{};
  ni_status st = netinfo_connect(&d.handle);
  if (st == NI_OK && (st = ni_pathsearch(d.handle, &root, "/")) != NI_OK)
    OKU_LOG(10, OKUPSYS_MODULE, 360, "Can't access directory '/': %s", ni_error(st));
  if (st != NI_OK) return false;
  // One stream for both readings, so that the load reads the file the check read.
  FILE *f = std::fopen(path, "r");
  if (f) (void)std::setvbuf(f, nullptr, _IOFBF, 1 << 18);
  DumpReading check(nullptr, nullptr);
  if (!f || check.read(f) != 0) {
    OKU_LOG(10, OKUPSYS_MODULE, 370, "Impossible to read the file '%s'", path);
  } else if (!check.complete()) {
    OKU_LOG(10, OKUPSYS_MODULE, 380, "The file '%s' is not a complete NetInfo dump", path);
  } else {
    std::string rescue;
    if (!write_rescue(d.handle, &rescue)) {
      OKU_LOG(10, OKUPSYS_MODULE, 390, "Cannot save the current NetInfo database before the reload");
    } else if ((ok = DumpReading(d.handle, &root).read(f) == 0)) {
      unlink(rescue.c_str());
      rescue_path.clear();
    } else {
      rescue_path = rescue;
      OKU_LOG(10, OKUPSYS_MODULE, 400, "NetInfo reload failed; the database before it is kept in '%s'",
              rescue.c_str());
    }
  }
  if (f) std::fclose(f);
  return ok;
}
