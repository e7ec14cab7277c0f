// The NetInfo dump walk, the reload and the destruction of subtrees.
#include "sysdbsvc/netinfo_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"
#include "runtime/xmldoc.h"
#include "runtime/xpath.h"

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

// A selection of nodes, freed with its owner.
struct Nodes {
  ptr_vector v;
  int count;
  explicit Nodes(ptr_vector p) : v(p), count(vector_len(p)) {}
  ~Nodes() {
    if (v) xmfree(v);
  }
  Nodes(const Nodes &) = delete;
  Nodes &operator=(const Nodes &) = delete;
  int size() const { return count; }
  okuml_node *operator[](int i) const { return static_cast<okuml_node *>(v[i]); }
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

// The element children of elem named name, in document order, given to fn until it
// returns false; false then. A direct walk: a dump has hundreds of thousands of
// elements, each searched for its properties, values and items.
template <typename Fn>
static bool each_child(okuml_node *elem, const char *name, Fn fn) {
  for (okuml_node *c = elem->first_child; c; c = c->next)
    if (c->type == OKUML_ELEMENT_NODE && c->name && std::strcmp(c->name, name) == 0 && !fn(c)) return false;
  return true;
}

// The decoded value of the element's first attribute of that name, into text (which
// one load reuses for every value); false when there is none.
static bool attr_text(const okuml_node *elem, const char *name, std::string &text) {
  for (const okuml_node *a = elem->first_attr; a; a = a->next)
    if (a->name && std::strcmp(a->name, name) == 0) {
      if (!a->value) return false;
      text.clear();
      xmlentity_decode_into(text, a->value);
      return true;
    }
  return false;
}

// The properties of one dump element as a NetInfo list; false when a name or value
// is missing.
static bool load_props(okuml_node *elem, ni_proplist *props) {
  std::string text;
  return each_child(elem, "netinfo_prop_name", [&](okuml_node *n) {
    if (!attr_text(n, "name", text)) return false;
    ni_property prop{ni_name_dup(text.c_str()), {0, nullptr}};
    bool ok = prop.nip_name != nullptr && each_child(n, "netinfo_prop_value", [&](okuml_node *v) {
      if (!attr_text(v, "value", text)) return false;
      ni_namelist_insert(&prop.nip_val, text.c_str(), NI_INDEX_NULL);
      return true;
    });
    if (ok) ni_proplist_insert(props, prop, NI_INDEX_NULL);
    ni_prop_free(&prop);
    return ok;
  });
}

// One call per level of the dump: the XML reader refuses a file nested deeper than
// OKUML_MAX_DEPTH, which keeps this recursion (and that of dump_complete) far from
// the end of the stack.
bool netinfo_load(void *domain, ni_id *dir, okuml_node *elem, int depth) {
  ni_proplist props{0, nullptr};
  if (!load_props(elem, &props)) {
    ni_proplist_free(&props);
    return false;
  }
  ni_id child{};
  ni_status st = depth == 0 ? ni_write(domain, dir, props) : ni_create(domain, dir, props, &child, NI_INDEX_NULL);
  ni_proplist_free(&props);
  if (st != NI_OK) {
    OKU_LOG(10, OKUPSYS_MODULE, 340, "Cannot write directory: %s", ni_error(st));
    return false;
  }
  if (depth == 0 && (st = remove_children(domain, dir)) != NI_OK) {
    OKU_LOG(10, OKUPSYS_MODULE, 350, "Cannot remove child directories: %s", ni_error(st));
    return false;
  }
  return each_child(elem, "netinfo_item", [&](okuml_node *item) {
    return depth == 0 ? netinfo_load(domain, dir, item, 1) : netinfo_load(domain, &child, item, depth + 1);
  });
}

// Every property with its name and every value with its value, in the element and
// all its items, and every element closed (a cut file reads without error up to its
// cut): a dump that passes reaches NetInfo with no missing text.
static bool dump_complete(okuml_node *elem) {
  auto has = [](okuml_node *n, const char *attr) {
    return n->completed && okuml_node_get_nbr_same_attr(n, attr) >= 1;
  };
  return elem->completed && each_child(elem, "netinfo_prop_name", [&](okuml_node *n) {
           return has(n, "name") &&
                  each_child(n, "netinfo_prop_value", [&](okuml_node *v) { return has(v, "value"); });
         }) && each_child(elem, "netinfo_item", dump_complete);
}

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
  if (!netinfo_write_dump(domain, f)) {
    unlink(name.c_str());
    return false;
  }
  *path = name;
  return true;
}

bool restore_netinfo_files(const char *path) {
  okuml_doc *doc = new_okuml();
  if (!doc || !path) {
    if (doc) delete_okuml(doc);
    return false;
  }
  Domain d;
  bool ok = false;
  ni_id root{};
  ni_status st = netinfo_connect(&d.handle);
  if (st == NI_OK && (st = ni_pathsearch(d.handle, &root, "/")) != NI_OK)
    OKU_LOG(10, OKUPSYS_MODULE, 360, "Can't access directory '/': %s", ni_error(st));
  if (st == NI_OK) {
    if (okuml_read_file(doc, path) != 0) {
      OKU_LOG(10, OKUPSYS_MODULE, 370, "Impossible to read the file '%s'", path);
    } else {
      Nodes top(okuml_xpath(doc, "/okuml:netinfo"));
      if (top.size() < 1 || !dump_complete(top[0])) {
        OKU_LOG(10, OKUPSYS_MODULE, 380, "The file '%s' is not a complete NetInfo dump", path);
      } else {
        std::string rescue;
        if (!write_rescue(d.handle, &rescue)) {
          OKU_LOG(10, OKUPSYS_MODULE, 390, "Cannot save the current NetInfo database before the reload");
        } else if ((ok = netinfo_load(d.handle, &root, top[0], 0))) {
          unlink(rescue.c_str());
          rescue_path.clear();
        } else {
          rescue_path = rescue;
          OKU_LOG(10, OKUPSYS_MODULE, 400, "NetInfo reload failed; the database before it is kept in '%s'",
                  rescue.c_str());
        }
      }
    }
  }
  delete_okuml(doc);
  return ok;
}
