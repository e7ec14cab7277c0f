// Tape library commands: a library is named by name or by its identifier exactly as
// the server lists it; the lists are fetched again at the start of every command.
#include "cmdline/libraries.h"

#include <cstring>
#include <string>

#include "client/handle.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

// Runs the tape library commands, turning the parameter box of a command into client library
// requests and the answers into result lines. The public functions at the end pass a handler to
// mlc_run_handler; most handlers first refresh liblist or libtypelist, then work out an identifier
// or a description, and only then send their main request. Both lists are shared by the whole run,
// so a pointer taken from one should not be kept across another forced fetch. When
// mlc_validating() holds, a handler returns before that main request, though lookups made earlier
// have already reached the server.
plist *liblist = nullptr;
plist *libtypelist = nullptr;

// Holds the closing null row as well, so a table made from it is complete and must not be given
// further rows after it.
#define MLC_LIB_NAME_ID                                                               \
  {"name", MLCPROP_NAME, nullptr, nullptr}, {"libid", MLCPROP_IDENT, nullptr, nullptr}, \
  {                                                                                   \
    nullptr, 0, nullptr, nullptr                                                      \
  }
const mlcprop liblist_proptab[] = {MLC_LIB_NAME_ID};
const mlcprop libslotlist_proptab[] = {MLC_LIB_NAME_ID};
const mlcprop libdelete_proptab[] = {MLC_LIB_NAME_ID};
const mlcprop libstart_proptab[] = {MLC_LIB_NAME_ID};
const mlcprop libstop_proptab[] = {MLC_LIB_NAME_ID};
const mlcprop libdrvlist_proptab[] = {MLC_LIB_NAME_ID};
#undef MLC_LIB_NAME_ID
const mlcprop libtype_proptab[] = {{nullptr, 0, nullptr, nullptr}};
const mlcprop libcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"type", MLCPROP_STRING, nullptr, "value is a library type. Try #okuc -library -type"},
    {"libdev", MLCPROP_STRING, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {"node", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop libmodify_proptab[] = {{nullptr, 0, nullptr, nullptr}};

// A zero force reuses the list already held; the callers here pass 1, so that a library created or
// removed meanwhile is seen.
int buffer_liblist(mlcobj *o, int force) { return mlc_buffer_list(o, &liblist, force, okuc_lib_list_all); }
int buffer_libtypelist(mlcobj *o, int force) {
  return mlc_buffer_list(o, &libtypelist, force, okuc_libtype_list);
}

// The identifier of the library named name in a fresh liblist; error 203 on name.
static int mlc_lib_by_name(mlcobj *o, const char *name, std::uint32_t &id) {
  if (buffer_liblist(o, 1) < 0) return -1;
  // One test covers both an unknown name and an entry whose LIBID cannot be read as a number, so
  // id is usable only after a return of 0.
  if (!mlc_read_id(mlc_elem_value(mlc_find(liblist, "NAME", name), "LIBID"), id)) return mlc_fail_value(o, "name");
  return 0;
}

int mlc_lib_resolve(mlcobj *o, std::uint32_t &id) {
  if (buffer_liblist(o, 1) < 0) return -1;
  return mlc_name_object(o, liblist, "LIBID", "libid", id);
}

namespace {
// A property's value, or the text given when the element lacks it.
const char *value_or(plist_elem *e, const char *name, const char *absent) {
  const char *v = mlc_elem_value(e, name);
  return v ? v : absent;
}

int lib_list(mlcobj *o) {
  return mlc_list_objects(o, {"libid", "LIBID", &liblist, buffer_liblist, okuc_lib_list_all, okuc_lib_list_one});
}

// Differs from mlc_lib_resolve in two ways: libid wins when both parameters are given, and it only
// has to parse as an identifier, without being looked up in liblist. An identifier unknown to the
// server therefore shows up only in the answer to the request.
int lib_slotlist(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_liblist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (const char *libid = mlc_argbox_get(in, "libid")) {
    if (!mlc_read_id(libid, id)) return mlc_fail_value(o, "libid");
  } else if (const char *name = mlc_argbox_get(in, "name")) {
    if (mlc_lib_by_name(o, name, id) < 0) return -1;
  } else {
    return mlc_fail_missing(o, "name");
  }
  if (mlc_validating()) return 0;
  plist *got = nullptr;
  const int called = okuc_lib_list_one(mlcobj_pokuc(o), &got, id);
  // The answer gets its owner before the call's result is tested, so whatever a failed call left
  // in got is released too.
  mlc_owned_list desc(got);
  if (!called) return mlc_fail_call(o);
  mlc_argbox *res = mlcobj_resbox(o);
  // A successful call with no list gives an empty result and not an error.
  for (plist_elem *e = got ? got->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *slot = mlc_elem_value(e, "SLOT");
    if (!slot) continue;
    // Built without a bound: a long value never cuts the line.
    std::string line = std::string(slot) + " status=" + value_or(e, "STATUS", "STANDARD") + " content=" +
                       value_or(e, "CONTENT", "unknown");
    // The tag is added only when present: an element with just SLOT 3 gives "3 status=STANDARD
    // content=unknown", with no voltag part.
    if (const char *tag = mlc_elem_value(e, "VOLTAG")) line += std::string(" voltag=") + tag;
    if (mlc_argbox_add(res, "slot", line.c_str()) < 0) return mlc_fail_call(o);
  }
  return 0;
}

int lib_types(mlcobj *o) {
  // Tested before the fetch, since there are no parameters to check and the list itself is the
  // main request.
  if (mlc_validating()) return 0;
  if (buffer_libtypelist(o, 1) < 0) return -1;
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = libtypelist ? libtypelist->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *name = mlc_elem_value(e, "NAME");
    if (name && mlc_argbox_add(res, "type", name) < 0) return mlc_fail_call(o);
  }
  return 0;
}

// Fills the description while it checks the parameters, so the first missing or unknown one ends
// the command with its own error. The owner in desc covers the many early returns.
int lib_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list desc(newlist());
  // A failed fetch returns a bare -1 because buffer_libtypelist has already set the error; a
  // failed allocation still needs one, and skips the fetch.
  if (!desc || buffer_libtypelist(o, 1) < 0) return desc ? -1 : mlc_fail_call(o);
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  const char *node = mlc_argbox_getdef(in, "node", mlcsess_host(psess));
  plist *d = desc.get();
  if (!xlmodprop(d, "NAME", name) || !xlmodprop(d, "OWNER", mlc_argbox_getdef(in, "owner", mlcsess_login(psess))) ||
      !xlmodprop(d, "NODE", node) || !xlmodprop(d, "OKULIB_NODE", node))
    return mlc_fail_call(o);
  const char *type = mlc_argbox_get(in, "type");
  if (!type) return mlc_fail_missing(o, "type");
  // The type must match a NAME in the list fetched above, so the accepted types are the server's
  // and not a fixed set here.
  if (!mlc_find(libtypelist, "NAME", type)) return mlc_fail_value(o, "type");
  if (!xlmodprop(d, "LIB_TYPE", type)) return mlc_fail_call(o);
  // A FILE library needs no device; with any other type a missing libdev is an error.
  if (std::strcmp(type, "FILE") != 0) {
    const char *libdev = mlc_argbox_get(in, "libdev");
    if (!libdev) return mlc_fail_missing(o, "libdev");
    if (!xlmodprop(d, "ARM_DEV", libdev)) return mlc_fail_call(o);
  }
  if (!xlmodprop(d, "COMMENT", mlc_argbox_getdef(in, "comment", ""))) return mlc_fail_call(o);
  if (mlc_validating()) return 0;
  return okuc_lib_create(mlcobj_pokuc(o), d) ? 0 : mlc_fail_call(o);
}

// The commands that resolve the library and send one request with its identifier.
template <int (*call)(okuc_handle *, std::uint32_t)>
int lib_by_id(mlcobj *o) {
  std::uint32_t id = 0;
  if (mlc_lib_resolve(o, id) < 0) return -1;
  if (mlc_validating()) return 0;
  // The request is a template argument, so delete, start and stop share the same resolving and
  // checking; a nonzero answer means success.
  return call(mlcobj_pokuc(o), id) ? 0 : mlc_fail_call(o);
}

// A library the server refuses to stop (its status 9) is not a failure here.
int stop_or_refused(okuc_handle *h, std::uint32_t id) {
  // The last error is read only after a failed stop and before any other request on the handle
  // could replace it.
  return okuc_lib_stop(h, id) || okuc_last_error(h) == OKUC_LIB_STOPREFUSED;
}

// Reads the library's present description, overwrites the given fields in it and sends the whole
// back, so a parameter left out keeps its present value.
int lib_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  std::uint32_t id = 0;
  if (mlc_lib_resolve(o, id) < 0) return -1;
  plist *got = nullptr;
  const int called = okuc_lib_list_one(mlcobj_pokuc(o), &got, id);
  mlc_owned_list desc(got);
  // Here an empty answer is a failure, unlike in the listings, because there would be no
  // description to edit.
  if (!called || !got) return mlc_fail_call(o);
  const char *libdev = mlc_argbox_get(in, "libdev");
  const char *comment = mlc_argbox_get(in, "comment");
  if ((libdev && !xlmodprop(got, "ARM_DEV", libdev)) || (comment && !xlmodprop(got, "COMMENT", comment)))
    return mlc_fail_call(o);
  if (mlc_validating()) return 0;
  return okuc_lib_modify(mlcobj_pokuc(o), got) ? 0 : mlc_fail_call(o);
}

int lib_drvlist(mlcobj *o) {
  std::uint32_t id = 0;
  if (mlc_lib_resolve(o, id) < 0) return -1;
  if (mlc_validating()) return 0;
  plist *got = nullptr;
  const int called = okuc_lib_list_drive(mlcobj_pokuc(o), &got, id);
  mlc_owned_list bays(got);
  if (!called) return mlc_fail_call(o);
  // Each row pairs the word used in OUT and in the result with the property it is read from;
  // chosen runs parallel to it.
  constexpr const char *fields[3][2] = {{"drvname", "NAME"}, {"drvid", "DRVID"}, {"drvnum", "DRV_NUM"}};
  bool chosen[3] = {false, false, false};
  mlc_argbox *filter = mlcobj_filterbox(o);
  // Goes through the repeated OUT entries, resuming one past the last match until the index turns
  // negative. Words that match no row are ignored.
  for (int i = mlc_argbox_getfrom(filter, "OUT", 0); i >= 0; i = mlc_argbox_getfrom(filter, "OUT", i + 1))
    for (int f = 0; f < 3; ++f)
      if (const char *v = mlc_argbox_getval(filter, i); v && std::strcmp(v, fields[f][0]) == 0) chosen[f] = true;
  // With no recognised OUT word the command lists drive names.
  if (!chosen[0] && !chosen[1] && !chosen[2]) chosen[0] = true;
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = got ? got->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    // An element without NAME is skipped even when only drvid or drvnum was asked for.
    if (!mlc_elem_value(e, "NAME")) continue;
    const std::string content = std::string(" content=") + value_or(e, "TPNAME", "EMPTY");
    for (int f = 0; f < 3; ++f) {
      const char *v = mlc_elem_value(e, fields[f][1]);
      if (!chosen[f] || !v) continue;
      // Lines come out in the order of fields, not of the OUT words: for NAME d1, DRVID 5 and no
      // TPNAME, asking for drvid and then drvname gives drvname "d1 content=EMPTY" first, then
      // drvid "5 content=EMPTY".
      if (mlc_argbox_add(res, fields[f][0], (v + content).c_str()) < 0) return mlc_fail_call(o);
    }
  }
  return 0;
}
}  // namespace

int mlc_liblist(mlcobj *o) { return mlc_run_handler(o, lib_list); }
int mlc_libslotlist(mlcobj *o) { return mlc_run_handler(o, lib_slotlist); }
int mlc_libtypelist(mlcobj *o) { return mlc_run_handler(o, lib_types); }
int mlc_libcreate(mlcobj *o) { return mlc_run_handler(o, lib_create); }
int mlc_libdelete(mlcobj *o) { return mlc_run_handler(o, lib_by_id<okuc_lib_remove>); }
int mlc_libmodify(mlcobj *o) { return mlc_run_handler(o, lib_modify); }
int mlc_libstart(mlcobj *o) { return mlc_run_handler(o, lib_by_id<okuc_lib_start>); }
// Goes through stop_or_refused and not okuc_lib_stop itself, so that a refused stop still ends the
// command as a success.
int mlc_libstop(mlcobj *o) { return mlc_run_handler(o, lib_by_id<stop_or_refused>); }
int mlc_libdrvlist(mlcobj *o) { return mlc_run_handler(o, lib_drvlist); }
