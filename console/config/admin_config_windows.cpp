// The client configuration and plug-in configuration windows of the client
// administration: a host's own values and its plug-ins' values read, listed and
// handed to the value editor, and a plug-in asked to check its configuration.
#include <array>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/xmldoc.h"
#include "runtime/xpath.h"

namespace {
constexpr const char *CLIENT_HOSTS = "admin_client_config_sel1";
constexpr const char *PLUGINS = "admin_plugin_config_sel1";
constexpr const char *CHECK_BUTTON = "admin_plugin_config_check";

// Each window's requests, its set request (made by the value editor) last.
enum { CLIENT_GET, CLIENT_SET, CLIENT_KINDS };
media_request client_kinds[CLIENT_KINDS] = {
    {{"ADMIN_GET_CLIENT_CONFIG", 1, nullptr}, nullptr},
    {{"ADMIN_SET_CLIENT_CONFIG", 1, nullptr}, nullptr},
};
media_request &get_client_config_ptsa = client_kinds[CLIENT_GET];

enum { PLUGIN_LIST, PLUGIN_GET, PLUGIN_CHECK, PLUGIN_SET, PLUGIN_KINDS };
media_request plugin_kinds[PLUGIN_KINDS] = {
    {{"ADMIN_GET_PLUGINLIST", 1, nullptr}, nullptr},
    {{"ADMIN_GET_PLUGIN_CONFIG", 1, nullptr}, nullptr},
    {{"ADMIN_CHECK_PLUGIN_CONFIG", 1, nullptr}, nullptr},
    {{"ADMIN_SET_PLUGIN_CONFIG", 1, nullptr}, nullptr},
};
media_request &admin_pluginlist_ptsa = plugin_kinds[PLUGIN_LIST];
media_request &get_plugin_config_ptsa = plugin_kinds[PLUGIN_GET];
media_request &check_plugin_config_ptsa = plugin_kinds[PLUGIN_CHECK];

void show_value(value_window &w) {
  if (&w == &client_values) {
    refresh_client_config_description();
    refresh_value_widget();
  } else {
    refresh_plugin_config_description();
    refresh_plugin_value_widget();
  }
}

// What a listed value reads of an answer's element: the value of the first
// property of each name (null when absent or without value), found in one walk of
// the element's chain rather than one walk per name.
enum value_field { VF_NAME, VF_CURVAL, VF_DEFAULT, VF_TYPE_DESC, VF_DESCRIPTION, VF_CONF_FILE, VF_COUNT };
constexpr const char *VALUE_FIELDS[VF_COUNT] = {"NAME", "CURVAL", "DEFAULT", "TYPE_DESC", "DESCRIPTION", "CONF_FILE"};
using value_fields = std::array<const char *, VF_COUNT>;

value_fields fields_of(plist_elem *from) {
  value_fields f;
  xgetvalues(from, VALUE_FIELDS, VF_COUNT, f.data());
  return f;
}

// A copy of the text pushed at the head of the element's chain as property `name`,
// the record and the copy carved from the arena.
template <size_t N>
bool push_copy(plist_elem *e, const char (&name)[N], const char *text, size_t len, xmem_arena *arena) {
  return xputcopy_carved(e, name, N - 1, text, len, arena) != nullptr;
}
template <size_t N>
bool push_copy(plist_elem *e, const char (&name)[N], const char *text, xmem_arena *arena) {
  return push_copy(e, name, text, std::strlen(text), arena);
}

// One listed value made from an answer's element; false when the element lacks a
// property the list needs. `line` is the caller's, reused from value to value.
bool add_value(plist *values, const value_fields &f, bool plugin, std::string &line, xmem_arena *arena) {
  for (const char *v : f)
    if (!v) return false;
  const bool hidden = plugin && std::strcmp(f[VF_TYPE_DESC], "PASSWD") == 0;
  plist_elem *e = xpielem_carved(nullptr, values, arena);
  if (!e) return false;
  line.clear();
  append_value_line(line, f[VF_NAME], hidden ? "<password>" : f[VF_CURVAL], f[VF_DEFAULT]);
  // Each name once on a new element: pushed in this order, the chain reads DEFAULT,
  // CURVAL, CONF_FILE, TYPE_DESC, DESCRIPTION, PROPNAME, NAME.
  return push_copy(e, "NAME", line.data(), line.size(), arena) && push_copy(e, "PROPNAME", f[VF_NAME], arena) &&
         push_copy(e, "DESCRIPTION", f[VF_DESCRIPTION], arena) && push_copy(e, "TYPE_DESC", f[VF_TYPE_DESC], arena) &&
         push_copy(e, "CONF_FILE", f[VF_CONF_FILE], arena) && push_copy(e, "CURVAL", f[VF_CURVAL], arena) &&
         push_copy(e, "DEFAULT", f[VF_DEFAULT], arena);
}

void fill_values(value_window &w, const char *values_list, tsa *answer) {
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  if (!status || *status != 0 || answer->argc != 3 || answer->types[2] != DTS_LIST) return;
  auto *got = static_cast<plist *>(answer->argv[2]);
  const bool plugin = w.plugin_sel != nullptr;
  if (plugin) {
    plist_elem *current = nullptr;
    admin_current_name(PLUGINS, &current);
    const char *version = elem_text(current, "VERSION");
    if (!version) return;
    set_zonecont("admin_plugin_config_plugversion", version);
  }
  plist *values = get_list_struct(values_list, 0);
  if (!values) return;
  razlist(values);
  if (plugin) list_text(got, "CHECK") ? show(CHECK_BUTTON) : hide(CHECK_BUTTON);
  std::string line;
  // Thousands of values of many blocks each: carved from one arena, each still a
  // block of its own that the editor frees or replaces one by one.
  xmem_arena arena;
  for (plist_elem *e = got ? got->elems : nullptr; e; e = e->next) {
    const value_fields f = fields_of(e);
    if (!f[VF_NAME]) continue;
    // A value the host describes only in part is left out; the others are shown.
    if (!add_value(values, f, plugin, line, &arena))
      OKU_LOG(40, ADMIN_LOG_MODULE, 40, "Value '%s' left out: a property is missing", f[VF_NAME]);
  }
  xmem_arena_close(&arena);
  sellist_update(w.value_sel, nullptr);
  show_value(w);
}

// Every answer of a set request is followed by a new read.
void client_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &get_client_config_ptsa) {
    if (what == MA_DONE) examine_client_config(answer);
  } else if (&kind == &client_kinds[CLIENT_SET] && what != MA_PROGRESS) {
    get_client_config();
  }
}

void plugin_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &get_plugin_config_ptsa) {
    if (what == MA_DONE) examine_plugin_config(answer);
  } else if (&kind == &plugin_kinds[PLUGIN_SET] && what != MA_PROGRESS) {
    get_plugin_config();
  }
}

// A request about the selected host (and plug-in), or nothing.
void request_on_host(const media_screen &s, media_request &kind, int code, bool with_plugin) {
  if (kind.req.pending) {
    media_bell(s, (std::string(kind.req.trans) + " already running").c_str());
    return;
  }
  const char *host = admin_current_name(with_plugin ? ADMIN_HOSTS_SEL : CLIENT_HOSTS);
  const char *plugin = with_plugin ? admin_current_name(PLUGINS) : nullptr;
  if (!host || (with_plugin && !plugin)) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 41, "%s: no current host or plug-in", kind.req.trans);
    return;
  }
  tsa *req = media_new_request(s, code, kind, with_plugin ? 2 : 1);
  if (!req) return;
  if (!media_arg_text(req, 0, host) || (with_plugin && !media_arg_text(req, 1, plugin))) {
    media_discard(req);
    return;
  }
  media_post(s, kind, req);
}

// The plug-in document's answer: the list request's last vector fills the list.
bool plugin_document(tsa *answer) {
  if (!tsa_is_live(answer) || answer->argc != 1 || answer->types[0] != DTS_XML) return false;
  if (admin_pluginlist_ptsa.req.pending && admin_pluginlist_ptsa.req.pending->trans_num == answer->trans_num &&
      answer->last)
    admin_plugin_refresh_sel(static_cast<okuml_doc *>(answer->argv[0]));
  tsa_free(answer);
  return true;
}
}  // namespace

value_window client_values{&CLIENT_CONFIG_WIN,
                           "admin_client_config_client_conf_sel",
                           "admin_client_config_desc_ed",
                           "admin_client_config_desc_ed_lst",
                           "admin_client_config_value",
                           "admin_client_config_value_lst",
                           "admin_client_config_value_spin",
                           "admin_client_config_bool_true",
                           "admin_client_config_bool_false",
                           "admin_client_config_string",
                           nullptr,
                           "admin_client_config_sel1",
                           nullptr,
                           &client_kinds[CLIENT_SET],
                           VK_NONE};
value_window plugin_values{&PLUGIN_CONFIG_WIN,
                           "admin_plugin_config_plugin_conf_sel",
                           "admin_plugin_config_desc_ed",
                           "admin_plugin_config_desc_ed_lst",
                           "admin_plugin_config_value",
                           "admin_plugin_config_value_lst",
                           "admin_plugin_config_value_spin",
                           "admin_plugin_config_bool_true",
                           "admin_plugin_config_bool_false",
                           "admin_plugin_config_string",
                           "admin_plugin_config_passwd",
                           ADMIN_HOSTS_SEL,
                           "admin_plugin_config_sel1",
                           &plugin_kinds[PLUGIN_SET],
                           VK_NONE};

// ---- The client configuration window ----

void get_client_config() { request_on_host(CLIENT_CONFIG_WIN, get_client_config_ptsa, 60, false); }

void examine_client_config(tsa *answer) { fill_values(client_values, "admin_client_config_conf_lst", answer); }

int admin_client_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                 unsigned short wparam, intptr_t lparam) {
  const media_screen &s = CLIENT_CONFIG_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT: {
      if (!media_is_self(s, dest)) break;
      // The five editors stand at one place: none shows until a value is chosen.
      hide_value_editors(client_values);
      media_right("ADMIN_SET_CLIENT_CONFIG", {"admin_client_config_apply", "admin_client_config_reset"});
      sellist_update(CLIENT_HOSTS, sellist_getcurelem(ADMIN_HOSTS_SEL));
      // The no-backup navigator starts in the host's file tree.
      const char *host = admin_current_name(ADMIN_HOSTS_SEL);
      plist *nav = get_list_struct("admin_nobackup_config_nav_adminnav_list", 0);
      if (!host || !nav || !xlmodprop(nav, "STARTDIR", (std::string(host) + "!file:").c_str())) handled = 0;
      break;
    }
    case GM_SELLIST_UPDATE:
    case GM_SELLIST_MOTION:
      if (media_from(src, CLIENT_HOSTS)) {
        admin_abort(s, get_client_config_ptsa);
        get_client_config();
        if (lparam) sellist_setcurelem(ADMIN_HOSTS_SEL, reinterpret_cast<plist_elem *>(lparam));
      } else if (media_from(src, client_values.value_sel)) {
        show_value(client_values);
      }
      break;
    case GM_REFRESH:
      get_client_config();
      break;
    case GM_ABORT:
    case GM_GETZONES_DONE:
    case GM_OK:
      admin_abort(s, get_client_config_ptsa);
      i_close_screen(obj);
      break;
    default:
      if (!admin_common_message(s, obj, msg, lparam, client_kinds, CLIENT_KINDS, client_answered, handled))
        handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

// ---- The plug-in configuration window ----

int plugin_screen_init(const char *screen) {
  const char *host = admin_current_name(ADMIN_HOSTS_SEL);
  if (!host) return 0;
  // A new list request replaces a pending one, whose answers are then dropped.
  media_supersede(admin_pluginlist_ptsa);
  tsa *req = media_new_request(PLUGIN_CONFIG_WIN, 20, admin_pluginlist_ptsa, 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, host)) {
    media_discard(req);
    return 0;
  }
  hide_value_editors(plugin_values);
  hide(CHECK_BUTTON);
  admin_pluginlist_ptsa.req.pending = req;
  set_wait_pointer(screen ? screen : PLUGIN_CONFIG_WIN.window);
  upost_msg(GM_TSA_INIT, PLUGIN_CONFIG_WIN.window, "router_win", 0, reinterpret_cast<intptr_t>(req));
  return -1;
}

void admin_plugin_refresh_sel(okuml_doc *plugins) {
  static constexpr const char *PATTERN = "%s[@TYPE=\"1\" | @TYPE=\"2\" | @TYPE=\"3\"]";
  std::string expr = PATTERN;
  expr.replace(expr.find("%s"), 2, "/okuml:plugin");
  ptr_vector nodes = plugins ? okuml_xpath(plugins, expr.c_str()) : nullptr;
  if (!nodes || !nodes[0]) {
    OKU_LOG(10, ADMIN_LOG_MODULE, 42, "Can't find %s", expr.c_str());
    xmfree(nodes);
    return;
  }
  plist *list = newlist();
  bool ok = list != nullptr;
  for (void **n = nodes; ok && *n; ++n) {
    auto *node = static_cast<okuml_node *>(*n);
    char *type = okuml_node_get_attr_value(node, "TYPE");
    char *bin = okuml_node_get_attr_value(node, "BIN");
    char *version = okuml_node_get_attr_value(node, "VERSION");
    if (type && leading_number(type) != 0) {
      plist_elem *e = xaddelem(list);
      ok = e && xmodprop(e, "NAME", bin ? bin : "") && xmodprop(e, "VERSION", version ? version : "< v5.2");
    } else {
      OKU_LOG(10, ADMIN_LOG_MODULE, 43, "Removing item: '%s'", bin ? bin : "");
    }
    xmfree(type);
    xmfree(bin);
    xmfree(version);
  }
  xmfree(nodes);
  if (!ok) {
    freelist(list);
    return;
  }
  set_listcont("admin_plugin_config_sel1_lst", list);
  sellist_update(PLUGINS, nullptr);
  get_plugin_config();
}

void get_plugin_config() { request_on_host(PLUGIN_CONFIG_WIN, get_plugin_config_ptsa, 60, true); }

int check_set_plugin_config() {
  const bool was = check_plugin_config_ptsa.req.pending != nullptr;
  request_on_host(PLUGIN_CONFIG_WIN, check_plugin_config_ptsa, 60, true);
  return !was && check_plugin_config_ptsa.req.pending ? -1 : 0;
}

void examine_plugin_config(tsa *answer) { fill_values(plugin_values, "admin_plugin_config_conf_lst", answer); }

int admin_plugin_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                 unsigned short wparam, intptr_t lparam) {
  const media_screen &s = PLUGIN_CONFIG_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) break;
      media_right("ADMIN_SET_PLUGIN_CONFIG", {"admin_plugin_config_apply", "admin_plugin_config_reset"});
      plugin_screen_init(s.window);
      break;
    case GM_SELLIST_UPDATE:
    case GM_SELLIST_MOTION:
      if (media_from(src, PLUGINS) && !admin_pluginlist_ptsa.req.pending) {
        admin_abort(s, get_plugin_config_ptsa);
        get_plugin_config();
      } else if (media_from(src, plugin_values.value_sel)) {
        show_value(plugin_values);
      }
      break;
    case GM_REFRESH:
      get_plugin_config();
      break;
    case GM_ABORT:
    case GM_GETZONES_DONE:
    case GM_OK:
      // A pending set request ends by itself.
      for (int k = PLUGIN_LIST; k <= PLUGIN_CHECK; ++k) admin_abort(s, plugin_kinds[k]);
      i_close_screen(obj);
      break;
    case GM_TSA_INFO:
      if (!plugin_document(reinterpret_cast<tsa *>(lparam)))
        admin_common_message(s, obj, msg, lparam, plugin_kinds, PLUGIN_KINDS, plugin_answered, handled);
      break;
    default:
      if (!admin_common_message(s, obj, msg, lparam, plugin_kinds, PLUGIN_KINDS, plugin_answered, handled))
        handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
