// File commands. Both build a query of paths (pushed in front, so in reverse input
// order) and a backup range, then ask the restore service; once switched, the handle
// stays on it for the rest of the run.
#include "cmdline/files.h"

#include <cstring>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/backup_range.h"
#include "cmdline/backups.h"
#include "cmdline/handler_kit.h"
#include "cmdline/tapes.h"
#include "runtime/plist.h"

const mlcprop filelist_proptab[] = {
    {"file", MLCPROP_STRING, nullptr, nullptr},       {"tpname", MLCPROP_NAME, nullptr, nullptr},
    {"tpid", MLCPROP_IDENT, nullptr, nullptr},        {"start_bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"start_date", MLCPROP_INTEGER, nullptr, nullptr}, {"start_sdate", MLCPROP_DATE, nullptr, nullptr},
    {"end_bksid", MLCPROP_IDENT, nullptr, nullptr},   {"end_date", MLCPROP_INTEGER, nullptr, nullptr},
    {"end_sdate", MLCPROP_DATE, nullptr, nullptr},    {nullptr, 0, nullptr, nullptr},
};
const mlcprop filewhere_proptab[] = {
    {"file", MLCPROP_STRING, nullptr, nullptr},        {"start_bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"start_date", MLCPROP_INTEGER, nullptr, nullptr}, {"start_sdate", MLCPROP_DATE, nullptr, nullptr},
    {"end_bksid", MLCPROP_IDENT, nullptr, nullptr},    {"end_date", MLCPROP_INTEGER, nullptr, nullptr},
    {"end_sdate", MLCPROP_DATE, nullptr, nullptr},     {nullptr, 0, nullptr, nullptr},
};

namespace {

// The output fields the "-F" words choose among the command's own.
struct Fields {
  bool tpname = false, tpid = false, file = false;
};

Fields chosen_fields(mlcobj *o) {
  Fields f;
  mlc_argbox *filter = mlcobj_filterbox(o);
  for (int i = mlc_argbox_getfrom(filter, "OUT", 0); i >= 0; i = mlc_argbox_getfrom(filter, "OUT", i + 1)) {
    const char *v = mlc_argbox_getval(filter, i);
    if (!v) continue;
    f.tpname = f.tpname || std::strcmp(v, "tpname") == 0;
    f.tpid = f.tpid || std::strcmp(v, "tpid") == 0;
    f.file = f.file || std::strcmp(v, "file") == 0;
  }
  return f;
}

// A new query with MAINPROP, the run's tape and backup lists refreshed and one
// element per "file" (false with the error set). No element when no file is given.
bool start_query(mlcobj *o, mlc_owned_list &query) {
  query.reset(newlist());
  if (!query || !xlmodprop(query.get(), "MAINPROP", "FULLNAME")) return mlc_fail_call(o), false;
  if (buffer_tplist(o, 1) < 0 || buffer_bkplist(o, 1) < 0) return false;
  mlc_argbox *in = mlcobj_argbox(o);
  for (int i = mlc_argbox_getfrom(in, "file", 0); i >= 0; i = mlc_argbox_getfrom(in, "file", i + 1)) {
    plist_elem *e = xaddelem(query.get());
    if (!e || !xmodaddprop(e, "FULLNAME", mlc_argbox_getval(in, i))) return mlc_fail_missing(o, "file"), false;
  }
  return true;
}

// The tapes of an answer: "tpname" and "tpid" as chosen, per element with LABEL.
int put_tapes(mlcobj *o, plist *tapes, const Fields &f) {
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = tapes ? tapes->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *label = mlc_elem_value(e, "LABEL");
    if (!label) continue;
    const char *tpid = mlc_elem_value(e, "TPID");
    if ((f.tpname && mlc_argbox_add(res, "tpname", label) < 0) || (f.tpid && tpid && mlc_argbox_add(res, "tpid", tpid) < 0))
      return mlc_fail_call(o);
  }
  return 0;
}

int file_where(mlcobj *o) {
  mlc_owned_list query;
  if (!start_query(o, query)) return -1;
  if (!query->elems) return mlc_fail_missing(o, "file");
  if (mlc_range_bound(o, query.get(), "start", "START_BKID") < 0 ||
      mlc_range_bound(o, query.get(), "end", "END_BKID") < 0)
    return -1;
  if (mlc_validating()) return 0;
  okuc_handle *h = mlcobj_pokuc(o);
  plist *tapes = nullptr;
  if (!okuc_set_server(h, "OKURST")) return mlc_fail_call(o);
  const int called = okuc_rst_tplist(h, &tapes, query.get());
  mlc_owned_list answer(tapes);
  if (!called) return mlc_fail_call(o);
  Fields f = chosen_fields(o);
  if (!f.tpname && !f.tpid) f.tpname = true;
  return put_tapes(o, tapes, f);
}

// The default bound of "list": the backup at the head or the tail of bkplist.
int default_bound(mlcobj *o, plist *query, const char *prop, bool newest) {
  plist_elem *e = bkplist ? (newest ? bkplist->elems : xlastelm(bkplist)) : nullptr;
  const char *id = e && !plist_is_end_marker(e) ? mlc_elem_value(e, "BKSID") : nullptr;
  if (!id || !xlmodprop(query, prop, id)) return mlc_fail_call(o);
  return 0;
}

int file_list(mlcobj *o) {
  mlc_owned_list query;
  if (!start_query(o, query)) return -1;
  if (!query->elems) {
    plist_elem *e = xaddelem(query.get());
    if (!e || !xmodaddprop(e, "FULLNAME", ":")) return mlc_fail_call(o);
  }
  // The tapes at hand, by name then by identifier.
  mlc_owned_list at_hand(newlist());
  if (!at_hand) return mlc_fail_call(o);
  mlc_argbox *in = mlcobj_argbox(o);
  for (int i = mlc_argbox_getfrom(in, "tpname", 0); i >= 0; i = mlc_argbox_getfrom(in, "tpname", i + 1)) {
    const char *tpid = mlc_elem_value(mlc_find(tplist, "NAME", mlc_argbox_getval(in, i)), "TPID");
    if (!tpid) return mlc_fail_value(o, "tpname");
    plist_elem *e = xaddelem(at_hand.get());
    if (!e || !xmodaddprop(e, "TPID", tpid)) return mlc_fail_call(o);
  }
  for (int i = mlc_argbox_getfrom(in, "tpid", 0); i >= 0; i = mlc_argbox_getfrom(in, "tpid", i + 1)) {
    const char *tpid = mlc_argbox_getval(in, i);
    if (!mlc_find(tplist, "TPID", tpid)) return mlc_fail_value(o, "tpid");
    plist_elem *e = xaddelem(at_hand.get());
    if (!e || !xmodaddprop(e, "TPID", tpid)) return mlc_fail_call(o);
  }
  int rc = mlc_range_bound(o, query.get(), "start", "START_BKID");
  if (rc == 0) rc = default_bound(o, query.get(), "START_BKID", false);
  if (rc < 0) return -1;
  rc = mlc_range_bound(o, query.get(), "end", "END_BKID");
  if (rc == 0) rc = default_bound(o, query.get(), "END_BKID", true);
  if (rc < 0) return -1;
  if (!at_hand->elems) return mlc_fail_missing(o, "tpname");
  if (mlc_validating()) return 0;

  okuc_handle *h = mlcobj_pokuc(o);
  plist *holding = nullptr;
  if (!okuc_set_server(h, "OKURST")) return mlc_fail_call(o);
  const int called = okuc_rst_tplist(h, &holding, query.get());
  mlc_owned_list holders(holding);
  if (!called) return mlc_fail_call(o);
  // The tapes holding the paths that are not at hand go into the query, so that the
  // server knows which it cannot use.
  bool any_at_hand = false;
  for (plist_elem *e = holding ? holding->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *tpid = mlc_elem_value(e, "TPID");
    if (!tpid) continue;
    if (mlc_find(at_hand.get(), "TPID", tpid)) {
      any_at_hand = true;
      continue;
    }
    plist_elem *copy = xaddelem(query.get());
    if (!copy || !xelmcpy(copy, e)) return mlc_fail_call(o);
  }
  if (!any_at_hand) return 0;
  if (!okuc_set_server(h, "OKURST")) return mlc_fail_call(o);
  plist *tapes = nullptr, *files = nullptr;
  const int listed = okuc_rst_files(h, &tapes, &files, query.get());
  mlc_owned_list owned_tapes(tapes), owned_files(files);
  if (!listed) return mlc_fail_call(o);
  Fields f = chosen_fields(o);
  if (!f.tpname && !f.tpid && !f.file) f.file = true;
  if (put_tapes(o, tapes, f) < 0) return -1;
  if (!f.file) return 0;
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = files ? files->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *name = mlc_elem_value(e, "NAME");
    if (name && mlc_argbox_add(res, "file", name) < 0) return mlc_fail_call(o);
  }
  return 0;
}

}  // namespace

int mlc_filelist(mlcobj *o) { return mlc_run_handler(o, file_list); }
int mlc_filewhere(mlcobj *o) { return mlc_run_handler(o, file_where); }
