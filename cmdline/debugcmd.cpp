// The debug commands: who the run would log in as, an echo of the parameters, the
// debug help; and two diagnostics without a row (a list dump, a journal query).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/handle.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/comtab.h"
#include "cmdline/debugcmd.h"
#include "cmdline/help.h"
#include "cmdline/mlcutil.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

// Gives diagnostics of a run: the session's login data, an echo of the parameters, the raw content
// of a list and the journal lines that match a pattern. The echo and the journal query read the
// object's argument box and fill its result box, while the login report and the list dump write
// straight to standard output. When the echo or the query fails, error 200 is left on the object
// and -1 returned.
int mlc_debugwho(mlcobj *) {
  // A null must not reach %s, so a missing session value prints as empty text.
  auto text = [](const char *t) { return t ? t : ""; };
  std::printf("\n\nPreference file\t: %s\n", text(mlcsess_userfile(psess)));
  std::printf("Backup server\t: %s\n", text(mlcsess_host(psess)));
  std::printf("Language\t: %s\n", text(mlcsess_lang(psess)));
  std::printf("Login\t\t: %s\n\n\n", text(mlcsess_login(psess)));
  std::fflush(stdout);
  return 0;
}

int mlc_debuginput(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o), *out = mlcobj_resbox(o);
  // A negative count is an error, but zero pairs succeed with an empty echo.
  const int n = mlc_argbox_getnum(in);
  if (n < 0) {
    mlcobj_fail(o, 200);
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    if (mlc_argbox_add(out, mlc_argbox_getarg(in, i), mlc_argbox_getval(in, i)) < 0) {
      mlcobj_fail(o, 200);
      return -1;
    }
  }
  return 0;
}

int mlc_debugerrors(mlcobj *o) { okuc_usage(o); }

// List properties without a value are left out, whereas those of an element are shown with empty
// text. The end marker closes the chain and is not an element to print.
void dump_list(plist *list) {
  if (!list) return;
  std::printf("--------------- Content of list --------------\n");
  std::printf("Local_properties ------------------\n");
  for (const plist_prop *p = list->props; p; p = p->next)
    if (p->value) std::printf("\tPROPERTY '%s' ALFA '%s'\n", p->name, p->value);
  for (const plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    std::printf("\tNew elem: ---------------------------\n");
    for (const plist_prop *p = e->props; p; p = p->next)
      std::printf("\t\tPROPERTY '%s' ALFA '%s'\n", p->name, p->value ? p->value : "");
  }
  std::fflush(stdout);
}

int mlc_debug(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  const int month = mlc_argbox_getint(in, "MONTH", 0);
  const char *type = mlc_argbox_get(in, "type");
  const char *bksid = mlc_argbox_get(in, "BKSID");
  std::string pattern = "........ ..:..:.. ....*";
  if (type && std::strcmp(type, "TAPE") == 0) {
    pattern = "........ ..:..:.. 09.*";
  } else if (type && std::strcmp(type, "DRIVE") == 0) {
    pattern = "........ ..:..:.. 01.*";
  } else if (type && std::strcmp(type, "RESTORE") == 0) {
    pattern = "........ ..:..:.. 06.*";
  } else if (!type && bksid) {
    // BKSID is read as hexadecimal but matched in decimal: 1F gives S31.* at the end of the
    // pattern. It counts only when type is absent; an unlisted type keeps the general pattern.
    pattern = ".* .* [^K]....* S" + std::to_string(std::strtoul(bksid, nullptr, 16)) + ".*";
  }
  plist *list = nullptr;
  if (!okuc_jrnl_load_log(mlcobj_pokuc(o), &list, month, pattern.c_str())) {
    mlcobj_fail(o, 200);
    return -1;
  }
  int rc = 0;
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    char **name = xgetprop(e, "NAME");
    // A failed add does not leave the loop, so the list is still freed below before the error is
    // set.
    if (name && *name && mlc_argbox_add(mlcobj_resbox(o), "LINE", *name) < 0) rc = -1;
  }
  if (list) freelist(list);
  if (rc < 0) mlcobj_fail(o, 200);
  return rc;
}
