// Plug-in list of the host daemon.
#include "daemon/pluginlist.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "acx/argvec.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/xmldoc.h"

// Gathers plug-in descriptions from disk into one shared XML document and answers look-ups and
// network requests from it. loadpluginlist starts an empty document and hands the directory
// entries to get_plugin_info, which checks each description in a document of its own and appends
// an element only when the needed attributes are there. The readers load the list on first use and
// then work on the document in memory. A new load frees the old document, so a pointer got from
// oku_getpluginlist must not be kept across one.
okuml_doc *pluginlist = nullptr;

namespace {
constexpr int kModule = 4409;
constexpr const char *kPluginTag = "okuml:plugin";
constexpr const char *kDefaultVersion = "< v5.2";

// Attribute copies of one description, released whatever happens.
struct PluginAttrs {
  // Each pointer is an owned copy or null. Pass the struct by reference, as append_plugin takes
  // it: a copied struct would free the same pointers twice.
  char *server = nullptr, *bin = nullptr, *name = nullptr, *version = nullptr,
       *lname = nullptr, *type = nullptr;
  ~PluginAttrs() {
    for (char *p : {server, bin, name, version, lname, type})
      if (p) xmfree(p);
  }
};

struct DocGuard {
  okuml_doc *doc;
  ~DocGuard() {
    if (doc) delete_okuml(doc);
  }
};

// The first element at the top of a document, or null.
okuml_node *first_element(okuml_doc *doc) {
  for (okuml_node *n = okuml_node_get_first_child(okuml_get_document(doc)); n;
       n = okuml_node_get_next(n))
    if (okuml_node_is_element(n)) return n;
  return nullptr;
}

// Appends one "okuml:plugin" element with the six attributes in their order; on any
// failure nothing of it stays in the list.
int append_plugin(const PluginAttrs &a) {
  okuml_node *elem = okuml_add_elem(pluginlist, kPluginTag);
  if (!elem) return 0;
  // LNAME is the one attribute that may be missing, and it is then stored as an empty string;
  // get_plugin_info has already refused null for the other five.
  const char *const pairs[][2] = {{"SERVER", a.server},   {"BIN", a.bin},
                                  {"NAME", a.name},       {"VERSION", a.version},
                                  {"LNAME", a.lname ? a.lname : ""}, {"TYPE", a.type}};
  for (const auto &p : pairs) {
    if (!okuml_node_add_attr(elem, p[0], p[1])) {
      okuml_node_rm(elem);
      return 0;
    }
  }
  return -1;
}
}  // namespace

int get_plugin_info(const char *plugindir, const char *name) {
  // The 18 covers two slashes, plugin.cfg and the closing null (13 bytes) with 5 to spare. At the
  // limit the two lengths add up to 1005, which gives a directory path of 1006 characters and a
  // file path of 1017.
  if (std::strlen(plugindir) + std::strlen(name) + 18 > 1023) {
    nl_line = 54;
    OKU_LOG(10, kModule, 10, "plugin description file's name is too long");
    return 0;
  }
  char dirpath[1024], cfgpath[sizeof dirpath + 16];  // lengths checked above
  std::snprintf(dirpath, sizeof dirpath, "%s%c%s", plugindir, '/', name);
  std::snprintf(cfgpath, sizeof cfgpath, "%s%c%s", dirpath, '/', "plugin.cfg");

  struct stat st;
  // stat follows symbolic links, so a link to a directory is accepted, while a plain file lying
  // among the plug-ins ends here.
  if (stat(dirpath, &st) != 0 || !S_ISDIR(st.st_mode)) {
    nl_line = 62;
    OKU_LOG(10, kModule, 20, "%s is not a directory", dirpath);
    return 0;
  }

  OKU_LOG(50, kModule, 30, "description file for plugin %s is %s", name, cfgpath);
  DocGuard desc{new_okuml()};
  if (!desc.doc) {
    nl_line = 74;
    OKU_LOG(10, kModule, 40, "Couldn't create XML tree");
    return 0;
  }
  // Zero means success for this call, unlike the functions of this file, which return 0 on
  // failure.
  if (okuml_read_file(desc.doc, cfgpath) != 0) {
    nl_line = 81;
    OKU_LOG(10, kModule, 50, "plugin description file couldn't be read");
    return 0;
  }

  // A leading comment or processing instruction is not the description's tag.
  okuml_node *root = first_element(desc.doc);
  const char *rootname = root ? okuml_node_get_name(root) : nullptr;
  if (!rootname || std::strcmp(rootname, kPluginTag) != 0) {
    nl_line = 89;
    OKU_LOG(10, kModule, 60, "plugin description's first tag is not %s", kPluginTag);
    return 0;
  }

  PluginAttrs a;
  a.server = okuml_node_get_attr_value(root, "SERVER");
  a.bin = okuml_node_get_attr_value(root, "BIN");
  a.name = okuml_node_get_attr_value(root, "NAME");
  a.version = okuml_node_get_attr_value(root, "VERSION");
  a.lname = okuml_node_get_attr_value(root, "LNAME");
  a.type = okuml_node_get_attr_value(root, "TYPE");
  // The default must be a heap copy because the destructor frees every non-null pointer; should
  // the copy fail, the next test catches the null.
  if (!a.version) a.version = merge_str(kDefaultVersion, "");
  if (!a.server || !a.bin || !a.name || !a.type || !a.version) {
    nl_line = 103;
    OKU_LOG(10, kModule, 70, "plugin %s has non compliant attributes", name);
    return 0;
  }

  if (!append_plugin(a)) {
    nl_line = 117;
    OKU_LOG(10, kModule, 80, "plugin %s couldn't be inserted in list", name);
    return 0;
  }
  OKU_LOG(60, kModule, 90, "plugin %s informations were perfectly read", name);
  return -1;
}

int loadpluginlist() {
  // The old document goes first, so when no new one can be made pluginlist is null and the next
  // reader tries to load again.
  if (pluginlist) delete_okuml(pluginlist);
  pluginlist = new_okuml();
  if (!pluginlist) {
    nl_line = 145;
    OKU_LOG(10, kModule, 100, "Couldn't create XML tree");
    return 0;
  }

  // The list is already an empty document at this point, so after this failure the readers find it
  // non-null and use it without another load.
  if (!dirnlp || std::strlen(dirnlp) + 10 >= 1024) {
    nl_line = 151;
    OKU_LOG(10, kModule, 110, "plugin directory path is too long");
    return 0;
  }
  char plugindir[1024];
  std::snprintf(plugindir, sizeof plugindir, "%s%c%s", dirnlp, '/', "plugin");
  OKU_LOG(50, kModule, 120, "Directory for plugins is %s", plugindir);

  DIR *dir = myopendir(plugindir);
  if (!dir) {
    OKU_LOG(20, kModule, 130, "Couldn't open plugin directory => empty list");
    return -1;
  }
  // A faulty description only drops its own plug-in.
  while (const char *entry = myreaddir(dir)) {
    if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
    get_plugin_info(plugindir, entry);
  }
  myclosedir(dir);
  return -1;
}

okuml_doc *oku_getpluginlist() {
  if (!pluginlist && !loadpluginlist()) return nullptr;
  return pluginlist;
}

int oku_pluginlist(pacx *acx, int, void **, int *, int, const char *, int) {
  const char *host = acx && acx->remotehost ? acx->remotehost : "<unknown>";
  OKU_LOG(50, kModule, 140, "Request to send plugin list to host `%s'", host);
  bool have = pluginlist || loadpluginlist();
  // Declared outside the branch because values[0] may point to it until acx_snd has returned.
  std::int32_t cannot = 1;
  void *values[1];
  int types[1];
  if (have) {
    values[0] = pluginlist;
    types[0] = DTS_XML;
  } else {
    OKU_LOG(10, kModule, 150, "Impossible to get plugin list");
    values[0] = &cannot;
    types[0] = DTS_INT4;
  }
  if (!acx_snd(acx, 1, values, types, 1, 0)) {
    OKU_LOG(40, kModule, 160, "Warning - error transmitting response to host %s", host);
    return 0;
  }
  if (!have) return 0;  // the error answer went out, but the request failed
  OKU_LOG(50, kModule, 170, "Request to send list succeeds");
  return -1;
}

int build_full_path(char *result, const char *path, int size) {
  if (path[0] == '/') {
    // A length equal to size is refused because the closing null needs a byte: with size 1024 the
    // longest path taken has 1023 characters.
    if (std::strlen(path) >= static_cast<size_t>(size)) {
      nl_line = 255;
      return 0;
    }
    std::memcpy(result, path, std::strlen(path) + 1);
    return -1;
  }
  // The 6 stands for /bin/ and the closing null. With size 1024 the two lengths may add up to
  // 1017, which fills 1023 bytes; 1018 is refused.
  if (!dirvusk || std::strlen(dirvusk) + std::strlen(path) + 6 >= static_cast<size_t>(size)) {
    nl_line = 251;
    return 0;
  }
  std::snprintf(result, size, "%s/bin/%s", dirvusk, path);
  return -1;
}

int search_plugin(const char *service, char *result, int size) {
  if (!service || !result) return 0;
  if (!pluginlist && !loadpluginlist()) {
    OKU_LOG(10, kModule, 180, "Impossible to get plugin list");
    return 0;
  }

  // The service name comes from the network: the plug-in is found by comparing the
  // decoded SERVER values, so that a quote in the name cannot select another entry.
  // The log line still shows the query this look-up stands for.
  if (nl_logon(60)) {
    const char *fmt = "/%s[@%s=\"%s\"]";
    // This first call only measures. For the service abc the text has 28 characters, so 29 bytes
    // are allocated; when that fails, only the log line is lost.
    int len = std::snprintf(nullptr, 0, fmt, kPluginTag, "SERVER", service);
    if (char *xpath = static_cast<char *>(oku_malloc(len + 1))) {
      std::snprintf(xpath, len + 1, fmt, kPluginTag, "SERVER", service);
      OKU_LOG(60, kModule, 190, "XPATH is: %s", xpath);
      xmfree(xpath);
    }
  }
  okuml_node *match = nullptr;
  for (okuml_node *n = okuml_node_get_first_child(okuml_get_document(pluginlist)); n && !match;
       n = okuml_node_get_next(n)) {
    const char *nm = okuml_node_get_name(n);
    if (!okuml_node_is_element(n) || !nm || std::strcmp(nm, kPluginTag) != 0) continue;
    char *server = okuml_node_get_attr_value(n, "SERVER");
    // The match is a node of the shared list and is not freed here. When two plug-ins carry the
    // same SERVER, the one myreaddir gave first wins.
    if (server && std::strcmp(server, service) == 0) match = n;
    if (server) xmfree(server);
  }
  if (!match) return 0;
  OKU_LOG(60, kModule, 200, "found a XML match");

  char *bin = okuml_node_get_attr_value(match, "BIN");
  if (!bin) return 0;
  int ok = build_full_path(result, bin, size);
  // The full path is already in result, so the copy of BIN can go before the outcome is tested,
  // which covers both returns.
  xmfree(bin);
  if (!ok) {
    OKU_LOG(10, kModule, 210, "plugin pathanme too long");
    return 0;
  }
  return -1;
}
