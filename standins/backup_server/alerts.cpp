// Alerts and customers of the stand-in.
#include "standins/backup_server/alerts.h"

#include <ctime>
#include <string>

#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"

namespace {
// Alerts live in one index list, while each alert's messages sit in a list of their own whose file
// name comes from its ALID. Listing and checking both walk the index and keep the alerts whose
// category is in the request's first value.
constexpr Kind ALERTS{"alerts", "ALID", "Alert"};
constexpr Kind CUSTOMERS{"customers", nullptr, "Customer"};

// An alert's category is its CATEGORY, else its TYPE.
bool in_categories(plist *categories, plist_elem *alert) {
  // An empty CATEGORY counts as absent, so CATEGORY "" with TYPE "DISK" is looked up as "DISK".
  const char *category = value_of(alert, "CATEGORY");
  return find_elem(categories, "NAME", *category ? category : value_of(alert, "TYPE")) != nullptr;
}

// One raised message is enough; a message list that fails to load counts as not raised, whereas
// alert_check answers with a failure.
bool has_raised(plist_elem *alert) {
  OwnedList messages = load_state(entries_file(ALERTS, value_of(alert, "ALID")));
  return messages && find_elem(messages.get(), "RAISED", "YES");
}
}  // namespace

Reply alert_list_all(const Request &req) {
  OwnedList index = load_state(ALERTS.file);
  plist *out = index ? newlist() : nullptr;
  if (!out) return state_failure(req);
  const bool raised_only = req.argc > 1 && req.number(1) == 1;
  ListTail tail(out);
  for (plist_elem *a = index->elems; a; a = a->next) {
    // The raised test comes last because it loads a message list for each alert it looks at.
    if (!in_categories(req.list(0), a) || (raised_only && !has_raised(a))) continue;
    plist_elem *row = tail.append();
    bool copied = row != nullptr;
    // A property the alert lacks is skipped, not treated as a failure.
    for (const char *name : {"NAME", "ALID", "ENABLE", "TYPE"})
      if (copied && xgetprop(a, name)) copied = set_value(row, name, value_of(a, name));
    if (!copied) {
      freelist(out);
      return state_failure(req);
    }
  }
  return done(req, "Alert list", out);
}

Reply alert_check(const Request &req) {
  OwnedList index = load_state(ALERTS.file);
  if (!index) return state_failure(req);
  // Read once, so all messages of one run carry the same date.
  const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
  int raised = 0;
  for (plist_elem *a = index->elems; a; a = a->next) {
    if (!in_categories(req.list(0), a)) continue;
    const std::string file = entries_file(ALERTS, value_of(a, "ALID"));
    OwnedList messages = load_state(file);
    if (!messages) return state_failure(req);
    // Messages already raised are dated and counted again.
    for (plist_elem *m = messages->elems; m; m = m->next, ++raised)
      if (!set_value(m, "RAISED", "YES") || !set_value(m, "RAISED_DATE", now)) return state_failure(req);
    // Saved alert by alert: a later failure leaves earlier alerts raised on disk.
    if (messages->elems && !save_state(file, messages.get())) return state_failure(req);
  }
  return done(req, std::to_string(raised) + " alert messages raised");
}

Reply customer_list_all(const Request &req) {
  Reply reply = list_kind(req, CUSTOMERS);
  // Only a successful reply is relied on to end with the list.
  if (reply.status() != 0) return reply;
  Value &list = reply.vectors.back().values.back();
  for (plist_elem *e = list.list ? list.list->elems : nullptr; e; e = e->next) {
    xremprop(e, "USER_PASSWORD");
    xremprop(e, "ROOT_PASSWORD");
  }
  return reply;
}

Reply customer_create(const Request &req) { return create_object(req, CUSTOMERS, 0); }
Reply customer_remove(const Request &req) { return remove_object(req, CUSTOMERS, 0); }
Reply alert_list_one(const Request &req) { return list_one(req, ALERTS, 0); }
Reply alert_modify(const Request &req) { return modify_object(req, ALERTS, 0); }
