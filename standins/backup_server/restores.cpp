#include "standins/backup_server/restores.h"

#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/statedir.h"

Reply tp_comp_drive(const Request &req) {
  const char *tpid = req.text(0) ? req.text(0) : "";
  OwnedList drives = load_state(DRIVES.file);
  OwnedList tapes = load_state(TAPES.file);
  if (!drives || !tapes) return state_failure(req);
  plist *out = newlist();
  bool ok = out != nullptr;
  for (plist_elem *d = ok ? drives->elems : nullptr; ok && d; d = d->next) {
    plist_elem *e = append_elem(out);
    ok = e && set_value(e, "DRVID", value_of(d, "DRVID")) && set_value(e, "NAME", value_of(d, "NAME"));
  }
  plist_elem *tape = ok && *tpid ? find_object(tapes.get(), TAPES, tpid) : nullptr;
  if (ok && tape) ok = xlmodprop(out, "LABEL", value_of(tape, "NAME"));
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, std::string("Drives for tape ") + tpid, out);
}
