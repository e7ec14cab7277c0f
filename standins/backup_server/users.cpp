// The users file and the login check.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "standins/backup_server/handlers.h"
#include "standins/backup_server/statedir.h"

namespace {
const char *prop(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v && *v ? *v : "";
}

// A list of the users with their NAME and ROLE, in the file's order; null when
// memory runs out.
plist *user_names(plist *users) {
  plist *out = newlist();
  plist_elem *last = nullptr;
  for (plist_elem *e = users->elems; out && e; e = e->next) {
    plist_elem *copy = xpielem(last, out);
    if (!copy || !xaddprop(copy, "NAME", merge_str(prop(e, "NAME"), nullptr)) ||
        !xaddprop(copy, "ROLE", merge_str(prop(e, "ROLE"), nullptr))) {
      freelist(out);
      return nullptr;
    }
    last = copy;
  }
  return out;
}
}  // namespace

Reply usr_validate(const Request &req) {
  OwnedList users = load_state("users");
  const char *login = acx_login(req.acx);
  const char *passwd = acx_passwd(req.acx);
  plist_elem *user = users && login ? xlefind(users.get(), login, "NAME") : nullptr;
  if (!user || std::strcmp(prop(user, "PASSWORD"), passwd ? passwd : "") != 0)
    return final_reply(req.service, 4, "Bad login");
  plist *names = user_names(users.get());
  if (!names) return final_reply(req.service, 3, "Not enough memory");
  return final_reply(req.service, 0, std::string("User ") + login + " validated", names);
}
