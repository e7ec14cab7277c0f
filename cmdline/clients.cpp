// Client-host commands. The host list is fetched afresh by every command; the list
// of all hosts prints their NAME, and each command looks a host up by the property
// the server gives it for that use (NAME or NOM).
#include "cmdline/clients.h"

#include <cstring>
#include <memory>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"

// Carries out the client-host commands: each public entry hands an internal handler to
// mlc_run_handler. Apart from the plain listing, every handler starts in named_host, which
// refreshes the shared clientlist and checks the name against it. The handler then makes its
// server call, and those that list something copy the answer into the result box. A validating run
// stops before that final call, but the checks, and the fetches they need, have been made by then.
plist *clientlist = nullptr;

const mlcprop clientlist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"config", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop clientcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"port", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// Here "list" is no listing switch: its text names the exclusion to remove, and without it the
// host itself is removed.
const mlcprop clientdelete_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"list", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop clientpluginlist_proptab[] = {{"name", MLCPROP_NAME, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop clientexcludlist_proptab[] = {{"name", MLCPROP_NAME, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop clientrefresh_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"list", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// The rows after name pair up with SETTINGS, which gives the property each one changes; a new
// setting needs an entry in both.
const mlcprop clientmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},       {"servname", MLCPROP_STRING, nullptr, nullptr},
    {"servport", MLCPROP_STRING, nullptr, nullptr}, {"cport", MLCPROP_STRING, nullptr, nullptr},
    {"loglevel", MLCPROP_STRING, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr},
};

int buffer_clientlist(mlcobj *o, int refresh) {
  return mlc_buffer_list(o, &clientlist, refresh, okuc_client_list_all);
}

namespace {

constexpr const char LIST_HINT[] = "Perhaps you should try , okuc -usage -client -list";
constexpr const char CREATE_HINT[] = "Perhaps you should try , okuc -usage -client -create";
constexpr const char DELETE_HINT[] = "Perhaps you should try , okuc -usage -client -delete";

// The settings the modify command changes: parameter and property.
constexpr const char *SETTINGS[][2] = {
    {"servname", "SERVNAME"},
    {"servport", "SERVPORT"},
    {"cport", "PORT_NUMBER"},
    {"loglevel", "OKUMENDLOGLEVEL"},
};

// The start of every command on one host: the host list refreshed (a failure is
// 203 on name in the list command), name given (201) and a host of the list under
// the look-up property (203). The host's name, or null with the error set.
const char *named_host(mlcobj *o, const char *lookup, bool listing = false) {
  // The refresh comes before the name is even looked for, so a failed fetch is reported ahead of a
  // missing name.
  if (buffer_clientlist(o, 1) < 0) {
    if (listing) mlc_fail_value(o, "name");
    return nullptr;
  }
  const char *name = mlc_argbox_get(mlcobj_argbox(o), "name");
  // The comma runs the failure call for its effect on the error and then returns null.
  if (!name) return mlc_fail_missing(o, "name"), nullptr;
  if (!mlc_find(clientlist, lookup, name)) return mlc_fail_value(o, "name"), nullptr;
  // This is the input box's own text, not a string of clientlist, so it does not depend on the
  // list staying as it is.
  return name;
}

// Writes "name" for each element with NAME of a list the handler is given (the
// answer of call; error 200 when the call failed).
int put_names(mlcobj *o, int called, plist *answer) {
  // Ownership is taken before the call is checked, so the answer is released on the failure path
  // too.
  mlc_owned_list owned(answer);
  if (!called) return mlc_fail_call(o);
  mlc_argbox *res = mlcobj_resbox(o);
  // A successful call with a null answer writes nothing and still counts as success.
  for (plist_elem *e = answer ? answer->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *name = mlc_elem_value(e, "NAME");
    if (name && mlc_argbox_add(res, "name", name) < 0) return mlc_fail_call(o);
  }
  return 0;
}

int list(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  okuc_handle *h = mlcobj_pokuc(o);
  // Only the presence of config counts here, not its value. Given without a name, it skips the
  // plain listing and ends in named_host with the missing name.
  const bool config = mlc_argbox_get(in, "config") != nullptr;
  if (!config && !mlc_argbox_get(in, "name")) {
    if (mlc_validating()) return 0;
    plist *all = nullptr;
    // The call stands on its own line because it fills all: nested among the arguments of
    // put_names, all could be read before it was set.
    const int called = okuc_client_list_all(h, &all);
    return put_names(o, called, all);
  }
  const char *name = named_host(o, "NAME", true);
  if (!name) return -1;
  if (mlc_validating()) return 0;
  plist *answer = nullptr;
  const int called = config ? okuc_client_list_config(h, &answer, name) : okuc_client_list_one(h, &answer, name);
  mlc_owned_list owned(answer);
  // The whole answer is written, its own properties first and then each element between <ITEM> and
  // </ITEM>. A null answer makes mlc_argbox_addlist fail and so ends as a failed call.
  if (!called || mlc_argbox_addlist(mlcobj_resbox(o), answer) < 0) return mlc_fail_call(o);
  return 0;
}

int create(mlcobj *o) {
  // The host must already be in the server's list, under NOM; create does not accept a name the
  // list lacks.
  const char *name = named_host(o, "NOM");
  if (!name) return -1;
  const char *port = mlc_argbox_get(mlcobj_argbox(o), "port");
  if (!port) return mlc_fail_missing(o, "port");
  if (mlc_validating()) return 0;
  return okuc_client_create(mlcobj_pokuc(o), name, port) ? 0 : mlc_fail_call(o);
}

int remove_host(mlcobj *o) {
  const char *name = named_host(o, "NOM");
  if (!name) return -1;
  okuc_handle *h = mlcobj_pokuc(o);
  const char *dir = mlc_argbox_get(mlcobj_argbox(o), "list");
  // The || stops at a true mlc_validating(), so a validating run returns 0 without removing
  // anything.
  if (!dir) return mlc_validating() || okuc_client_remove(h, name) ? 0 : mlc_fail_call(o);
  // The exclusion travels as a list of one element whose NAME is the given text. It is built
  // before the validating test, so a failure to build it shows in both kinds of run.
  mlc_owned_list markers(newlist());
  plist_elem *e = markers ? xaddelem(markers.get()) : nullptr;
  if (!e || !xmodprop(e, "NAME", dir)) return mlc_fail_call(o);
  return mlc_validating() || okuc_client_removeexclud(h, markers.get(), name) ? 0 : mlc_fail_call(o);
}

// Lets unique_ptr free the document on every return; a null document never reaches the deleter.
struct doc_release {
  void operator()(okuml_doc *doc) const { delete_okuml(doc); }
};
struct text_release {
  void operator()(char *text) const { xmfree(text); }
};

int plugins(mlcobj *o) {
  const char *name = named_host(o, "NOM");
  if (!name) return -1;
  if (mlc_validating()) return 0;
  okuml_doc *got = nullptr;
  const int called = okuc_client_list_plugin(mlcobj_pokuc(o), &got, name);
  std::unique_ptr<okuml_doc, doc_release> doc(got);
  if (!called) return mlc_fail_call(o);
  mlc_argbox *res = mlcobj_resbox(o);
  // Only the nodes at the top of the document describe plug-ins.
  for (okuml_node *n = okuml_node_get_first_child(okuml_get_document(doc.get())); n; n = okuml_node_get_next(n)) {
    for (okuml_node *a = okuml_node_get_first_attr(n); a; a = okuml_node_get_next(a)) {
      const char *attr = okuml_node_get_name(a);
      if (!attr || std::strcmp(attr, "NAME") != 0) continue;
      // The value is a separate text to be freed on each pass, which is fine because
      // mlc_argbox_add stores its own copy. A NAME attribute without a value fails the command
      // instead of being skipped.
      std::unique_ptr<char, text_release> value(okuml_node_get_value(a));
      if (!value || mlc_argbox_add(res, "name", value.get()) < 0) return mlc_fail_call(o);
    }
  }
  return 0;
}

int excluded(mlcobj *o) {
  const char *name = named_host(o, "NOM");
  if (!name) return -1;
  if (mlc_validating()) return 0;
  plist *answer = nullptr;
  const int called = okuc_client_list_exclud(mlcobj_pokuc(o), &answer, name);
  return put_names(o, called, answer);
}

int refresh(mlcobj *o) {
  const char *name = named_host(o, "NAME");
  if (!name) return -1;
  if (mlc_validating()) return 0;
  plist *answer = nullptr;
  // The answer is taken only to be released; nothing of it goes to the result box.
  const int called = okuc_client_refresh(mlcobj_pokuc(o), &answer, name);
  mlc_owned_list owned(answer);
  return called ? 0 : mlc_fail_call(o);
}

int modify(mlcobj *o) {
  const char *name = named_host(o, "NAME");
  if (!name) return -1;
  okuc_handle *h = mlcobj_pokuc(o);
  plist *got = nullptr;
  // The host's present settings are read, altered and sent back as a whole. This read also happens
  // in a validating run, so a host whose settings cannot be fetched fails there too.
  const int called = okuc_client_list_one(h, &got, name);
  mlc_owned_list info(got);
  if (!called || !info) return mlc_fail_call(o);
  mlc_argbox *in = mlcobj_argbox(o);
  // Parameters not given leave their property as the server sent it: with loglevel alone, only
  // OKUMENDLOGLEVEL is set and the other three keep their values.
  for (const auto &[param, prop] : SETTINGS) {
    const char *value = mlc_argbox_get(in, param);
    if (value && !xlmodprop(info.get(), prop, value)) return mlc_fail_call(o);
  }
  // Up to here only the local copy has changed, so stopping now leaves the host as it was.
  if (mlc_validating()) return 0;
  return okuc_client_modify(h, info.get(), name) ? 0 : mlc_fail_call(o);
}

}  // namespace

// List, create and delete pass a usage hint along with their handler; the other four entries pass
// none.
int mlc_clientlist(mlcobj *o) { return mlc_run_handler(o, list, LIST_HINT); }
int mlc_clientcreate(mlcobj *o) { return mlc_run_handler(o, create, CREATE_HINT); }
int mlc_clientdelete(mlcobj *o) { return mlc_run_handler(o, remove_host, DELETE_HINT); }
int mlc_clientpluginlist(mlcobj *o) { return mlc_run_handler(o, plugins); }
int mlc_clientexcludlist(mlcobj *o) { return mlc_run_handler(o, excluded); }
int mlc_clientrefresh(mlcobj *o) { return mlc_run_handler(o, refresh); }
int mlc_clientmodify(mlcobj *o) { return mlc_run_handler(o, modify); }
