// Drive-pack commands. The drives of a pack are named either by flat pairs
// (drvname, drvid; at modification also ddrvname, ddrvid to take a drive out), each
// with priority "1", or by item groups that may carry their own priority; one
// "<ITEM>" pair anywhere makes the flat pairs ignored. A pack holds a drive once.
#include "cmdline/drivepacks.h"

#include <cstdint>
#include <cstring>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

plist *dklist = nullptr;

static constexpr std::int32_t PRIORITY_RANGE[] = {1, 128};
static constexpr std::int32_t NBDRIVE_RANGE[] = {1, 128};

const mlcprop dklist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"dkid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop *const dkdelete_proptab = dklist_proptab;
const mlcprop dkcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},           {"owner", MLCPROP_STRING, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},      {"nbdrive", MLCPROP_INTEGER, NBDRIVE_RANGE, nullptr},
    {"drvname", MLCPROP_NAME, nullptr, nullptr},        {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"priority", MLCPROP_INTEGER, PRIORITY_RANGE, nullptr}, {nullptr, 0, nullptr, nullptr},
};
const mlcprop dkmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},           {"dkid", MLCPROP_IDENT, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},      {"nbdrive", MLCPROP_INTEGER, NBDRIVE_RANGE, nullptr},
    {"drvname", MLCPROP_NAME, nullptr, nullptr},        {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"priority", MLCPROP_INTEGER, PRIORITY_RANGE, nullptr}, {nullptr, 0, nullptr, nullptr},
};

int buffer_dklist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &dklist, refresh, okuc_dk_list_all); }

static int pack_list(mlcobj *o) {
  return mlc_list_objects(o, {"dkid", "DKID", &dklist, buffer_dklist, okuc_dk_list_all, okuc_dk_list_one});
}

int mlc_dklist(mlcobj *o) { return mlc_run_handler(o, pack_list); }

// A new element of the pack at the head of its description: DRVID, then NAME and
// PRIORITY when given. Null when memory runs out.
static plist_elem *add_drive(plist *desc, const char *drvid, const char *name, const char *priority) {
  plist_elem *e = xaddelem(desc);
  if (!e || !xmodaddprop(e, "DRVID", drvid) || (name && !xmodaddprop(e, "NAME", name)) ||
      (priority && !xmodaddprop(e, "PRIORITY", priority)))
    return nullptr;
  return e;
}

// The DRVID of the drive of drvlist named name; null when absent or without one.
static const char *drive_id_of(const char *name) { return mlc_elem_value(mlc_find(drvlist, "NAME", name), "DRVID"); }
// The NAME of the drive of drvlist with that DRVID; null when absent or without one.
static const char *drive_name_of(const char *drvid) {
  return mlc_elem_value(mlc_find(drvlist, "DRVID", drvid), "NAME");
}

// Every priority pair of the group sets the element's PRIORITY: the last one counts.
static bool set_priorities(mlc_argbox *in, int open, int close, plist_elem *e) {
  for (int i = mlc_argbox_getfrom(in, "priority", open); i >= 0 && i < close;
       i = mlc_argbox_getfrom(in, "priority", i + 1))
    if (!xmodprop(e, "PRIORITY", mlc_argbox_getval(in, i))) return false;
  return true;
}

// Calls visit(value, open, close) for each item group whose first `param` pair at or
// after its "<ITEM>" lies inside it; the walk ends at the first group without a
// closing pair or when no `param` pair follows. 0, or visit's -1.
template <class Visit>
static int walk_groups(mlc_argbox *in, const char *param, Visit visit) {
  for (int pos = 0;;) {
    const int open = mlc_argbox_getfrom(in, "<ITEM>", pos);
    const int close = open < 0 ? -1 : mlc_argbox_getfrom(in, "</ITEM>", open + 1);
    const int at = close < 0 ? -1 : mlc_argbox_getfrom(in, param, open);
    if (at < 0) return 0;
    if (at < close && visit(mlc_argbox_getval(in, at), open, close) < 0) return -1;
    pos = close + 1;
  }
}

// Calls visit(name, value) for each pair from the last to the first, so that
// elements put at the head of a description follow the order of the parameters.
template <class Visit>
static int walk_flat_backwards(mlc_argbox *in, Visit visit) {
  for (int i = mlc_argbox_getnum(in) - 1; i >= 0; --i)
    if (visit(mlc_argbox_getarg(in, i), mlc_argbox_getval(in, i)) < 0) return -1;
  return 0;
}

static bool has_groups(mlc_argbox *in) { return mlc_argbox_getfrom(in, "<ITEM>", 0) >= 0; }

static int pack_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list desc(newlist());
  if (!desc) return mlc_fail_call(o);
  if (buffer_drvlist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  const char *nbdrive = mlc_argbox_get(in, "nbdrive");
  if (!xlmodprop(desc.get(), "NAME", name) ||
      !xlmodprop(desc.get(), "OWNER", mlc_argbox_getdef(in, "owner", mlcsess_login(psess))) ||
      !xlmodprop(desc.get(), "COMMENT", mlc_argbox_getdef(in, "comment", "")) ||
      (nbdrive && !xlmodprop(desc.get(), "NB_DRIVES", nbdrive)))
    return mlc_fail_call(o);
  plist *d = desc.get();
  int rc = 0;
  if (!has_groups(in)) {
    rc = walk_flat_backwards(in, [&](const char *param, const char *value) {
      const char *drvid = nullptr;
      if (std::strcmp(param, "drvname") == 0) {
        if (!(drvid = drive_id_of(value))) return mlc_fail_value(o, "drvname");
      } else if (std::strcmp(param, "drvid") == 0) {
        if (!drive_name_of(value)) return mlc_fail_value(o, "drvid");
        drvid = value;
      } else {
        return 0;
      }
      if (mlc_find(d, "DRVID", drvid)) return 0;
      return add_drive(d, drvid, nullptr, "1") ? 0 : mlc_fail_call(o);
    });
  } else {
    // A group names its drive by drvname or, failing that, by drvid.
    const auto group = [&](const char *drvid, int open, int close) {
      if (mlc_find(d, "DRVID", drvid)) return 0;
      plist_elem *e = add_drive(d, drvid, nullptr, "1");
      return e && set_priorities(in, open, close, e) ? 0 : mlc_fail_call(o);
    };
    rc = walk_groups(in, "drvname", [&](const char *value, int open, int close) {
      const char *drvid = drive_id_of(value);
      return drvid ? group(drvid, open, close) : mlc_fail_value(o, "drvname");
    });
    if (rc == 0)
      rc = walk_groups(in, "drvid", [&](const char *value, int open, int close) {
        return drive_name_of(value) ? group(value, open, close) : mlc_fail_value(o, "drvid");
      });
  }
  if (rc < 0) return -1;
  if (mlc_validating()) return 0;
  return okuc_dk_create(mlcobj_pokuc(o), d) ? 0 : mlc_fail_call(o);
}

int mlc_dkcreate(mlcobj *o) { return mlc_run_handler(o, pack_create); }

static int pack_delete(mlcobj *o) {
  if (buffer_dklist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (mlc_name_object(o, dklist, "DKID", "dkid", id) < 0) return -1;
  if (mlc_validating()) return 0;
  return okuc_dk_remove(mlcobj_pokuc(o), id) ? 0 : mlc_fail_call(o);
}

int mlc_dkdelete(mlcobj *o) { return mlc_run_handler(o, pack_delete); }

// Takes the drive of that DRVID out of the description, when it is there.
static void remove_drive(plist *desc, const char *drvid) {
  if (plist_elem *e = mlc_find(desc, "DRVID", drvid)) xrmvelem(e, desc);
}

// The removal by name: 0 passed over (a drive the server does not know), 1 the
// drive's element is out of the description, -1 a drive without DRVID (error 200).
static int remove_named(mlcobj *o, plist *desc, const char *name) {
  plist_elem *drive = mlc_find(drvlist, "NAME", name);
  if (!drive) return 0;
  const char *drvid = mlc_elem_value(drive, "DRVID");
  if (!drvid) return mlc_fail_call(o);
  remove_drive(desc, drvid);
  return 1;
}

static int pack_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_drvlist(o, 1) < 0 || buffer_dklist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (mlc_name_object(o, dklist, "DKID", "dkid", id) < 0) return -1;
  plist *answer = nullptr;
  const int called = okuc_dk_list_one(mlcobj_pokuc(o), &answer, id);
  mlc_owned_list desc(answer);
  if (!called || !desc) return mlc_fail_call(o);
  plist *d = desc.get();
  bool changed = false;
  if (const char *comment = mlc_argbox_get(in, "comment")) {
    if (!xlmodprop(d, "COMMENT", comment)) return mlc_fail_call(o);
    changed = true;
  }
  if (const char *nbdrive = mlc_argbox_get(in, "nbdrive")) {
    if (!xlmodprop(d, "NB_DRIVES", nbdrive)) return mlc_fail_call(o);
    changed = true;
  }
  if (!has_groups(in)) {
    const int rc = walk_flat_backwards(in, [&](const char *param, const char *value) {
      if (std::strcmp(param, "drvname") == 0) {
        const char *drvid = drive_id_of(value);
        if (!drvid) return mlc_fail_value(o, "drvname");
        if (mlc_find(d, "DRVID", drvid)) return 0;
        changed = true;
        return add_drive(d, drvid, nullptr, "1") ? 0 : mlc_fail_call(o);
      }
      if (std::strcmp(param, "drvid") == 0) {
        if (mlc_find(d, "DRVID", value)) return 0;
        if (!drive_name_of(value)) return mlc_fail_value(o, "drvid");
        changed = true;
        return add_drive(d, value, nullptr, "1") ? 0 : mlc_fail_call(o);
      }
      if (std::strcmp(param, "ddrvname") == 0) {
        const int removed = remove_named(o, d, value);
        changed = changed || removed > 0;
        return removed < 0 ? -1 : 0;
      }
      if (std::strcmp(param, "ddrvid") == 0) {
        remove_drive(d, value);
        changed = true;
      }
      return 0;
    });
    if (rc < 0) return -1;
  }
  // The item groups: by name, by identifier, then the removals.
  int rc = walk_groups(in, "drvname", [&](const char *value, int open, int close) {
    const char *drvid = drive_id_of(value);
    if (!drvid) return mlc_fail_value(o, "drvname");
    changed = true;
    plist_elem *e = mlc_find(d, "DRVID", drvid);
    if (!e) e = add_drive(d, drvid, nullptr, nullptr);
    return e && set_priorities(in, open, close, e) ? 0 : mlc_fail_call(o);
  });
  if (rc == 0)
    rc = walk_groups(in, "drvid", [&](const char *value, int open, int close) {
      changed = true;
      plist_elem *e = mlc_find(d, "DRVID", value);
      if (!e) {
        const char *name = drive_name_of(value);
        if (!name) return mlc_fail_value(o, "drvid");
        e = add_drive(d, value, name, nullptr);
      }
      return e && set_priorities(in, open, close, e) ? 0 : mlc_fail_call(o);
    });
  if (rc == 0)
    rc = walk_groups(in, "ddrvname", [&](const char *value, int, int) {
      const int removed = remove_named(o, d, value);
      changed = changed || removed > 0;
      return removed < 0 ? -1 : 0;
    });
  if (rc == 0)
    rc = walk_groups(in, "ddrvid", [&](const char *value, int, int) {
      remove_drive(d, value);
      changed = true;
      return 0;
    });
  if (rc < 0) return -1;
  if (!changed || mlc_validating()) return 0;
  return okuc_dk_modify(mlcobj_pokuc(o), d) ? 0 : mlc_fail_call(o);
}

int mlc_dkmodify(mlcobj *o) { return mlc_run_handler(o, pack_modify); }
