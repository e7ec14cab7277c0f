// The configuration value editor of the client and plug-in configuration windows:
// the selected value's description, the editor its TYPE_DESC asks for, and the
// edited value or the default sent to the host.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/tsa.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "guikit/gspin.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
// Builds the whole list before touching the window: with no description, or when an allocation
// fails, the text already shown stays, and a half-built list is freed.
void refresh_description(const value_window &w) {
  const char *description = elem_text(sellist_getcurelem(w.value_sel), "DESCRIPTION");
  if (!description) return;
  plist *lines = newlist();
  if (!lines) return;
  plist_elem *last = nullptr;
  for (const std::string &line : description_lines(description)) {
    // The first line enters through xaddelem and each later one goes in after its predecessor
    // through xpielem, which keeps the order of description_lines. With xaddelem alone they would
    // come out reversed, as in choice_list.
    plist_elem *e = last ? xpielem(last, lines) : xaddelem(lines);
    if (!e || !xmodprop(e, "NAME", line.c_str())) {
      freelist(lines);
      return;
    }
    last = e;
  }
  set_listcont(w.desc_ed_lst, lines);
  edit_sync(w.desc_ed);
}

// The choices at the head of a new list, so that it shows them in reverse.
plist *choice_list(const char *type_desc) {
  plist *choices = newlist();
  if (!choices) return nullptr;
  for (const std::string &c : type_desc_choices(type_desc)) {
    plist_elem *e = xaddelem(choices);
    if (!e || !xmodprop(e, "NAME", c.c_str())) {
      freelist(choices);
      return nullptr;
    }
  }
  return choices;
}

// Shows the one editor that suits TYPE_DESC, fills it from CURVAL and records its kind in
// s_current_widget, which edited_value later uses to find the zone to read.
void refresh_editor(value_window &w) {
  plist_elem *value = sellist_getcurelem(w.value_sel);
  const char *type_desc = elem_text(value, "TYPE_DESC");
  if (!type_desc) return;
  hide_value_editors(w);
  const char *curval = elem_text(value, "CURVAL");
  // The kind is chosen knowing whether the window has a passwd zone, because the VK_PASSWD case
  // uses w.passwd without testing it.
  const value_kind kind = type_desc_kind(type_desc, w.passwd != nullptr);
  switch (kind) {
    case VK_BOOL:
      show(w.bool_true);
      show(w.bool_false);
      if (curval) {
        // Any nonzero leading number counts as true: "1" puts bool_true in state 1 and bool_false
        // in state 2, "0" does the opposite. Both are set, so no state of the previous value
        // survives.
        const bool on = leading_number(curval) != 0;
        set_state(on ? w.bool_true : w.bool_false, 1);
        set_state(on ? w.bool_false : w.bool_true, 2);
      }
      break;
    case VK_CHOICE:
      if (plist *choices = choice_list(type_desc)) set_listcont(w.choice_lst, choices);
      show(w.choice);
      if (curval) set_zonecont(w.choice, curval);
      break;
    case VK_RANGE: {
      long minimum = 0, maximum = 0;
      type_desc_range(type_desc, minimum, maximum);
      // The bounds belong to the selected value, not to the window, so they are set again before
      // its current value is written.
      spin_range(w.spin, static_cast<unsigned>(minimum), static_cast<unsigned>(maximum), 1);
      show(w.spin);
      if (curval) set_zonecont(w.spin, curval);
      break;
    }
    case VK_STRING:
      show(w.string);
      if (curval) set_zonecont(w.string, curval);
      break;
    case VK_PASSWD:
      show(w.passwd);
      if (curval) set_zonecont(w.passwd, curval);
      break;
    case VK_NONE:
      break;
  }
  // Without a current value neither apply nor reset sends anything.
  if (curval) w.s_current_widget = kind;
}

// The text an apply sends for the window's editor kind; false for a kind that
// sends nothing.
bool edited_value(const value_window &w, std::string &out) {
  const char *zone = nullptr;
  switch (w.s_current_widget) {
    // Only state 1 of bool_true gives "1"; any other state gives "0", so bool_false need not be
    // read.
    case VK_BOOL: out = get_state(w.bool_true) == 1 ? "1" : "0"; return true;
    case VK_CHOICE: zone = w.choice; break;
    case VK_RANGE: zone = w.spin; break;
    case VK_STRING: zone = w.string; break;
    case VK_PASSWD: zone = w.passwd; break;
    default: return false;
  }
  if (!zone) return false;
  const char *text = get_zonecont(zone);
  // An empty zone is a value too: it returns true with "" and is sent as an empty PROPVAL.
  out = text ? text : "";
  return true;
}

// Returns -1 once a request is posted and 0 when nothing was sent. A nonzero reset sends the
// value's DEFAULT and ignores what the editor holds.
int send_value(value_window &w, int reset) {
  if (w.s_current_widget == VK_NONE) return 0;
  // Each set_kind has one request at a time; a second one only rings the bell, and the edited text
  // stays for another try.
  if (w.set_kind->req.pending) {
    media_bell(*w.screen, (std::string(w.set_kind->req.trans) + " already running").c_str());
    return 0;
  }
  const char *host = admin_current_name(w.host_sel);
  const char *plugin = w.plugin_sel ? admin_current_name(w.plugin_sel) : nullptr;
  plist_elem *value = sellist_getcurelem(w.value_sel);
  const char *propname = elem_text(value, "PROPNAME");
  const char *conf_file = elem_text(value, "CONF_FILE");
  const char *dflt = elem_text(value, "DEFAULT");
  std::string propval;
  // The comma expression copies DEFAULT and yields true, so on a reset edited_value is not called.
  // The test for a missing DEFAULT has to come first, since a std::string cannot be assigned a
  // null pointer.
  if (!host || (w.plugin_sel && !plugin) || !propname || !conf_file || (reset && !dflt) ||
      !(reset ? (propval = dflt, true) : edited_value(w, propval))) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 30, "%s: nothing to send", w.set_kind->req.trans);
    return 0;
  }
  // The change travels as properties of the list itself, which has no elements.
  plist *change = newlist();
  if (!change || !xlmodprop(change, "PROPNAME", propname) || !xlmodprop(change, "CONF_FILE", conf_file) ||
      !xlmodprop(change, "PROPVAL", propval.c_str())) {
    freelist(change);
    return 0;
  }
  // The list is the last argument: a client change is host, change (2), a plug-in change is host,
  // plugin, change (3).
  const int argc = w.plugin_sel ? 3 : 2;
  tsa *req = media_new_request(*w.screen, 60, *w.set_kind, argc);
  // Until media_arg_list attaches it, the list is not part of the request, so a failure here has
  // to release the two separately.
  if (!req || !media_arg_text(req, 0, host) || (w.plugin_sel && !media_arg_text(req, 1, plugin))) {
    freelist(change);
    media_discard(req);
    return 0;
  }
  media_arg_list(req, argc - 1, change);
  media_post(*w.screen, *w.set_kind, req);
  return -1;
}
}  // namespace

void hide_value_editors(value_window &w) {
  for (const char *o : {w.choice, w.spin, w.bool_true, w.bool_false, w.string, w.passwd})
    if (o) hide(o);
  // A host's password stays in no hidden zone.
  if (w.passwd) {
    // Wiped in place before the zone gets its empty text. A plain memset could be dropped by the
    // compiler as a store nobody reads; explicit_bzero is not.
    if (const char *text = get_zonecont(w.passwd)) explicit_bzero(const_cast<char *>(text), std::strlen(text));
    set_zonecont(w.passwd, "");
  }
  // With VK_NONE, send_value returns at once, until refresh_editor records a kind again.
  w.s_current_widget = VK_NONE;
}

// The entry points below bind the shared code to client_values or plugin_values; the set functions
// pass on the result of send_value.
void refresh_client_config_description() { refresh_description(client_values); }
void refresh_plugin_config_description() { refresh_description(plugin_values); }
void refresh_value_widget() { refresh_editor(client_values); }
void refresh_plugin_value_widget() { refresh_editor(plugin_values); }
int set_client_config(int reset) { return send_value(client_values, reset); }
int set_plugin_config(int reset) { return send_value(plugin_values, reset); }
int apply_set_config() { return set_client_config(0); }
int reset_set_config() { return set_client_config(1); }
int apply_set_plugin_config() { return set_plugin_config(0); }
int reset_set_plugin_config() { return set_plugin_config(1); }
