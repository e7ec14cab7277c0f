// User and role commands: names are checked against lists fetched at the start of
// the command; passwords travel only as their crypt values.
#include "cmdline/users.h"

#include <cstring>
#include <memory>

#include "client/handle.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

// Each mlc_ entry point at the end hands its handler and a usage hint to mlc_run_handler. A
// handler reads the options from the argbox, refreshes the shared usrlist or rolelist it needs,
// checks the given names against them and then sends its request. Results go to the result box,
// and a handler returns 0 for success or a negative value for failure. Under validation the
// handlers make their checks and stop before the listing or change itself. A modification starts
// from the user's stored description, so that the properties not given keep their values.
plist *usrlist = nullptr;
// Refilled by buffer_rolelist at the start of role_list, user_create and user_modify, and it
// outlives the command. Handlers only look things up in it and do not free it.
plist *rolelist = nullptr;

const mlcprop usrlist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// The row with a null name ends the table. The order of the rows is visible to users, since
// -getinfo prints the names in this order. Which options are required is decided in user_create:
// name, role and node must be given, and vpasswd only together with passwd.
const mlcprop usrcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},   {"role", MLCPROP_STRING, nullptr, nullptr},
    {"node", MLCPROP_STRING, nullptr, "Backup server name"},
    {"email", MLCPROP_STRING, nullptr, nullptr}, {"passwd", MLCPROP_STRING, nullptr, nullptr},
    {"vpasswd", MLCPROP_STRING, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr},
};
const mlcprop usrdelete_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// Only name is required by user_modify. The password options depend on each other there: newpasswd
// needs both passwd and vnewpasswd, while nopasswd carries the current password itself.
const mlcprop usrmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},      {"passwd", MLCPROP_STRING, nullptr, nullptr},
    {"nopasswd", MLCPROP_STRING, nullptr, nullptr}, {"role", MLCPROP_STRING, nullptr, nullptr},
    {"node", MLCPROP_STRING, nullptr, nullptr},     {"email", MLCPROP_STRING, nullptr, nullptr},
    {"newpasswd", MLCPROP_STRING, nullptr, nullptr}, {"vnewpasswd", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop rolelist_proptab[] = {{nullptr, 0, nullptr, nullptr}};

// Passes the address of the shared pointer so that the helper can replace the list. The handlers
// here pass 1 for refresh and take a negative result as failure.
int buffer_usrlist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &usrlist, refresh, okuc_usr_list_all); }
int buffer_rolelist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &rolelist, refresh, okuc_role_list); }

namespace {
struct pool_text_release {
  // The text from set_passwd is released with xmfree, so a plain unique_ptr, which would use
  // delete, must not hold it.
  void operator()(char *p) const { xmfree(p); }
};
using hashed = std::unique_ptr<char, pool_text_release>;

// The crypt value of a password (empty for an empty one); null when it cannot be made.
hashed hash_of(const char *password) { return hashed(set_passwd(password)); }

// True when the crypt value of password equals stored (false without stored or hash).
bool password_matches(const char *password, const char *stored) {
  hashed h = hash_of(password);
  // The crypt texts are compared, so this relies on set_passwd giving the same text for the same
  // password each time.
  return h && stored && std::strcmp(h.get(), stored) == 0;
}

// The node must be a NAME of the server list, fetched for this command alone.
int check_node(mlcobj *o, const char *node) {
  // The call takes a list argument, and an empty one stands for no properties. If it cannot be
  // made, called stays 0 and the command fails like a failed call.
  plist *empty = newlist();
  plist *servers = nullptr;
  const int called = empty ? okuc_server_list(mlcobj_pokuc(o), empty, &servers) : 0;
  if (empty) freelist(empty);
  // Takes over the answer before the result is tested, so that it is freed on each return below.
  mlc_owned_list owned(servers);
  if (!called) return mlc_fail_call(o);
  // Failures are reported here, so callers just return -1 and must not set a second error.
  return mlc_find(servers, "NAME", node) ? 0 : mlc_fail_value(o, "node");
}

// The element of the named user in the answer of USR_LIST_ONE (the answer is the
// caller's), null when the call failed or the user is not in it.
plist_elem *fetch_user(mlcobj *o, const char *name, mlc_owned_list &answer) {
  plist *got = nullptr;
  const int called = okuc_usr_list_one(mlcobj_pokuc(o), &got, name);
  // The caller's answer takes the list even when the call failed. The element returned points into
  // that list, so answer has to live as long as the element or its values are used.
  answer.reset(got);
  return called ? mlc_find(got, "NAME", name) : nullptr;
}

// Writes the modification list to the log with the password value masked.
void log_modification(plist *list) {
  // Works on a copy because the original is about to be sent and must keep the real value.
  mlc_owned_list copy(newlist());
  // Without a copy the log entry is dropped and the modification still goes ahead.
  if (!copy || !x_copy_list(list, copy.get())) return;
  char **pw = xlgetprop(copy.get(), "PASSWORD");
  // Only a value that is not empty is masked, so a password removed with nopasswd appears in the
  // log as empty.
  if (pw && *pw && **pw) xlmodprop(copy.get(), "PASSWORD", "********");
  display_list(copy.get(), "NEWLIST :");
}

int user_list(mlcobj *o) {
  const char *name = mlc_argbox_get(mlcobj_argbox(o), "name");
  if (!name) {
    // Without a name there is nothing to check, so validation ends before any request.
    if (mlc_validating()) return 0;
    plist *all = nullptr;
    const int called = okuc_usr_list_all(mlcobj_pokuc(o), &all);
    mlc_owned_list owned(all);
    if (!called) return mlc_fail_call(o);
    return mlc_put_listing(o, all, mlc_fields{true, false}, "NAME", "name");
  }
  // A failed fetch and an unknown name give the same error, a bad value for name.
  if (buffer_usrlist(o, 1) < 0 || !mlc_find(usrlist, "NAME", name)) return mlc_fail_value(o, "name");
  if (mlc_validating()) return 0;
  mlc_owned_list answer;
  plist *got = nullptr;
  const int called = okuc_usr_list_one(mlcobj_pokuc(o), &got, name);
  // Ownership passes to answer first, so the failure return below frees the list too.
  answer.reset(got);
  if (!called) return mlc_fail_call(o);
  plist_elem *user = mlc_find(got, "NAME", name);
  if (!user) return mlc_fail_value(o, "NAME");
  mlc_argbox *res = mlcobj_resbox(o);
  if (mlc_argbox_add(res, "name", name) < 0) return mlc_fail_call(o);
  // Pairs of result name and server property. Their order is the order of the output lines, after
  // name.
  constexpr const char *shown[][2] = {{"email", "EMAIL"}, {"role", "ROLE"}, {"node", "NODE"}};
  for (const auto &pair : shown) {
    const char *v = mlc_elem_value(user, pair[1]);
    // A property the user lacks is shown as empty and is no error: for a user without EMAIL the
    // line is "email=".
    if (mlc_argbox_add(res, pair[0], v ? v : "") < 0) return mlc_fail_call(o);
  }
  return 0;
}

int role_list(mlcobj *o) {
  if (buffer_rolelist(o, 1) < 0) return -1;
  // Comes after the fetch, so validation still shows whether the role list can be read.
  if (mlc_validating()) return 0;
  return mlc_put_listing(o, rolelist, mlc_fields{true, false}, "NAME", "name");
}

int user_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  // The roles are fetched before any option is looked at, so a failure here hides a missing name
  // or role.
  if (buffer_rolelist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  const char *role = mlc_argbox_get(in, "role");
  if (!role) return mlc_fail_missing(o, "role");
  if (!mlc_find(rolelist, "NAME", role)) return mlc_fail_value(o, "role");
  const char *node = mlc_argbox_get(in, "node");
  if (!node) return mlc_fail_missing(o, "node");
  if (check_node(o, node) < 0) return -1;
  // Stays null when passwd is not given. An empty PASSWORD is then sent, and vpasswd is not looked
  // at.
  hashed password;
  if (const char *passwd = mlc_argbox_get(in, "passwd")) {
    const char *again = mlc_argbox_get(in, "vpasswd");
    if (!again) return mlc_fail_missing(o, "vpasswd");
    // The two are compared as typed, before the crypt value is made.
    if (std::strcmp(again, passwd) != 0) return mlc_fail_value(o, "vpasswd");
    password = hash_of(passwd);
    if (!password) return mlc_fail_value(o, "vpasswd");
  }
  mlc_owned_list desc(newlist());
  // The chain stops at the first property that cannot be set, and a partly filled list is never
  // sent.
  if (!desc || !xlmodprop(desc.get(), "NAME", name) || !xlmodprop(desc.get(), "ROLE", role) ||
      !xlmodprop(desc.get(), "NODE", node) || !xlmodprop(desc.get(), "EMAIL", mlc_argbox_getdef(in, "email", "")) ||
      !xlmodprop(desc.get(), "PASSWORD", password ? password.get() : ""))
    return mlc_fail_call(o);
  // Placed after the checks and the building of the list, so validation covers all but the
  // request.
  if (mlc_validating()) return 0;
  return okuc_usr_create(mlcobj_pokuc(o), desc.get()) ? 0 : mlc_fail_call(o);
}

int user_delete(mlcobj *o) {
  if (buffer_usrlist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(mlcobj_argbox(o), "name");
  if (!name) return mlc_fail_missing(o, "name");
  if (!mlc_find(usrlist, "NAME", name)) return mlc_fail_value(o, "name");
  if (mlc_validating()) return 0;
  return okuc_usr_remove(mlcobj_pokuc(o), name) ? 0 : mlc_fail_call(o);
}

int user_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  // Both lists are fetched even when no role is given. If the users fail, the roles are not asked
  // for.
  if (buffer_usrlist(o, 1) < 0 || buffer_rolelist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  if (!mlc_find(usrlist, "NAME", name)) return mlc_fail_value(o, "name");
  mlc_owned_list answer;
  // Runs under validation too, since the password checks below need the stored value.
  plist_elem *user = fetch_user(o, name, answer);
  if (!user) return mlc_fail_call(o);
  mlc_owned_list mod(newlist());
  if (!mod || !xlmodprop(mod.get(), "NAME", name)) return mlc_fail_call(o);
  // Copies the stored values as the base. For admin with email=a@b the list sent keeps role
  // administrator and node localhost, and only EMAIL differs.
  for (const char *prop : {"ROLE", "NODE", "EMAIL", "PASSWORD"}) {
    const char *v = mlc_elem_value(user, prop);
    // A description without one of these fails without an error of its own.
    if (!v) return -1;
    if (!xlmodprop(mod.get(), prop, v)) return mlc_fail_call(o);
  }
  // Taken from the fetched user and not from mod, whose PASSWORD may change below. Both newpasswd
  // and nopasswd are thus checked against the password in force before the command.
  const char *stored = mlc_elem_value(user, "PASSWORD");
  const char *email = mlc_argbox_get(in, "email");
  if (email && !xlmodprop(mod.get(), "EMAIL", email)) return mlc_fail_call(o);
  const char *newpasswd = mlc_argbox_get(in, "newpasswd");
  if (newpasswd) {
    const char *current = mlc_argbox_get(in, "passwd");
    if (!current) return mlc_fail_missing(o, "passwd");
    const char *again = mlc_argbox_get(in, "vnewpasswd");
    if (!again) return mlc_fail_missing(o, "vnewpasswd");
    if (std::strcmp(again, newpasswd) != 0) return mlc_fail_value(o, "vnewpasswd");
    if (!password_matches(current, stored)) return mlc_fail_value(o, "passwd");
    hashed fresh = hash_of(newpasswd);
    if (!fresh) return mlc_fail_value(o, "passwd");
    if (!xlmodprop(mod.get(), "PASSWORD", fresh.get())) return mlc_fail_call(o);
  }
  const char *nopasswd = mlc_argbox_get(in, "nopasswd");
  // Comes after newpasswd, so when both are given and pass their checks, the empty password wins.
  if (nopasswd) {
    if (!password_matches(nopasswd, stored)) return mlc_fail_value(o, "passwd");
    if (!xlmodprop(mod.get(), "PASSWORD", "")) return mlc_fail_call(o);
  }
  const char *role = mlc_argbox_get(in, "role");
  if (role) {
    if (!mlc_find(rolelist, "NAME", role)) return mlc_fail_value(o, "role");
    if (!xlmodprop(mod.get(), "ROLE", role)) return mlc_fail_call(o);
  }
  const char *node = mlc_argbox_get(in, "node");
  if (node) {
    // The server list is asked for only when a node is given, unlike the role list above.
    if (check_node(o, node) < 0) return -1;
    if (!xlmodprop(mod.get(), "NODE", node)) return mlc_fail_call(o);
  }
  // With nothing to change the command succeeds without a request. passwd or vnewpasswd alone does
  // not count as a change.
  if (!(email || newpasswd || nopasswd || role || node) || mlc_validating()) return 0;
  // Logged before the call, so the entry shows what was attempted even if the request fails.
  log_modification(mod.get());
  return okuc_usr_modify(mlcobj_pokuc(o), mod.get()) ? 0 : mlc_fail_call(o);
}
}  // namespace

int mlc_usrlist(mlcobj *o) { return mlc_run_handler(o, user_list, "Perhaps you should try , okuc -usage -user -list"); }
int mlc_usrcreate(mlcobj *o) {
  return mlc_run_handler(o, user_create, "Perhaps you should try , okuc -usage -user -create");
}
int mlc_usrdelete(mlcobj *o) {
  return mlc_run_handler(o, user_delete, "Perhaps you should try , okuc -usage -user -delete");
}
int mlc_usrmodify(mlcobj *o) {
  return mlc_run_handler(o, user_modify, "Perhaps you should try , okuc -usage -user -modify");
}
int mlc_rolelist(mlcobj *o) { return mlc_run_handler(o, role_list, "Perhaps you should try , okuc -usage -user -role"); }
