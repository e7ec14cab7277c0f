// Tape commands. Names and identifiers typed by the user are checked against lists
// fetched at the start of each command; the selection commands may run the tape list
// handler a second time, on a command object that borrows this command's boxes, to
// add a pool's tapes to the parameters.
#include "cmdline/tapes.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "cmdline/pools.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

// Runs the tape commands, each as a static handler behind a public entry that passes it to
// mlc_run_handler with a usage hint. A handler reads the parameter box, fetches the lists it
// needs, resolves names to identifiers and then makes its client call. Under validation it stops
// just before that call, with the parameters already checked. Deletion, recycling, statistics and
// modification first widen a pool into its tapes by running the list handler on a second command
// object. The fetched lists are globals shared by these steps, so pointers into them last only
// until the next fetch.
plist *tplist = nullptr;
plist *tptypelist = nullptr;

// Set while the list handler gathers a pool's tapes for a selection: that listing is
// a read the selection's checks need, so it runs under "validate" too.
static bool listing_for_selection = false;

// Validation normally ends a listing before the client call. The flag lifts that for the nested
// listing, without which a selection by pool could not be checked.
static bool stop_before_listing() { return mlc_validating() && !listing_for_selection; }

namespace {
constexpr const char *RECYCLE_IN_WORDS[] = {"CURRENT_POOL", "SCRATCH_POOL", nullptr};
constexpr const char *RECYCLE_MODE_WORDS[] = {"FIFO", "LIFO", nullptr};
constexpr const char *ACCESS_WORDS[] = {"WRITE",  "READ",  "RECYCLE",  "DELETE",  "CLEAN",
                                        "~WRITE", "~READ", "~RECYCLE", "~DELETE", "~CLEAN", nullptr};
constexpr const char *ACCESS_TYPE_WORDS[] = {"ONLINE", "AUTO_MOUNTABLE", "MANUAL_MOUNTABLE", "SECURED", "DAMAGED",
                                             nullptr};
constexpr int NUMBER_RANGE[] = {1, 999};
}  // namespace

// The four selection commands share their parameters.
#define TP_SELECTION_ROWS                       \
  {"name", MLCPROP_NAME, nullptr, nullptr},     \
      {"tpid", MLCPROP_IDENT, nullptr, nullptr}, \
      {"plid", MLCPROP_IDENT, nullptr, nullptr}, \
      {"plname", MLCPROP_NAME, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}
const mlcprop tplist_proptab[] = {TP_SELECTION_ROWS};
const mlcprop tpdelete_proptab[] = {TP_SELECTION_ROWS};
const mlcprop tprecycle_proptab[] = {TP_SELECTION_ROWS};
const mlcprop tpstatistics_proptab[] = {TP_SELECTION_ROWS};
#undef TP_SELECTION_ROWS
// Just the end row: the type listing takes no parameters.
const mlcprop tptype_proptab[] = {{nullptr, 0, nullptr, nullptr}};
// The third column holds the accepted words or the number range, the fourth a hint for the user.
// Tape types have no fixed words here because tape_create checks them against the fetched type
// list.
const mlcprop tpcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"type", MLCPROP_STRING, nullptr, "value is a tape type. Try #okuc -tape -type"},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {"recycle_in", MLCPROP_STRING, RECYCLE_IN_WORDS, nullptr},
    {"recycle_mode", MLCPROP_STRING, RECYCLE_MODE_WORDS, nullptr},
    {"owner", MLCPROP_STRING, nullptr, nullptr},
    {"access", MLCPROP_STRING, ACCESS_WORDS, nullptr},
    {"firstnum", MLCPROP_INTEGER, NUMBER_RANGE, nullptr},
    {"lastnum", MLCPROP_INTEGER, NUMBER_RANGE, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop tpmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"tpid", MLCPROP_IDENT, nullptr, nullptr},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {"access", MLCPROP_STRING, ACCESS_WORDS, nullptr},
    {"access_type", MLCPROP_STRING, ACCESS_TYPE_WORDS, nullptr},
    {"recycle_in", MLCPROP_STRING, RECYCLE_IN_WORDS, nullptr},
    {"recycle_mode", MLCPROP_STRING, RECYCLE_MODE_WORDS, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// Fixes the third argument at 0, which gives the call the two-argument form that mlc_buffer_list
// is handed.
static int list_all_tapes(okuc_handle *h, plist **list) { return okuc_tp_list_all(h, list, 0); }

int buffer_tplist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &tplist, refresh, list_all_tapes); }

int buffer_tptypelist(mlcobj *o, int refresh) {
  if (mlc_buffer_list(o, &tptypelist, refresh, okuc_tptype_list_all) < 0) return -1;
  if (tptypelist) {
    // The sort call takes only the list and the comparison, so the property to sort by goes
    // through the global psortname and has to be set first.
    psortname = "NAME";
    if (!xlpsnsort(tptypelist, psncasezurp)) return mlc_fail_call(o);
  }
  return 0;
}

// ---- list and type ----

static int tape_list(mlcobj *o) {
  // A pool takes precedence over a single tape, and an identifier over a name: with plid and tpid
  // both given, the pool's tapes are listed and tpid is not looked at. With none of the four, all
  // tapes are listed.
  mlc_argbox *in = mlcobj_argbox(o);
  const char *plid = mlc_argbox_get(in, "plid"), *plname = mlc_argbox_get(in, "plname");
  const char *tpid = mlc_argbox_get(in, "tpid"), *name = mlc_argbox_get(in, "name");
  okuc_handle *h = mlcobj_pokuc(o);
  std::uint32_t id = 0;
  plist *answer = nullptr;
  int ok = 0;
  bool one = false;
  if (plid || plname) {
    if (buffer_pllist(o, 1) < 0) return -1;
    plist_elem *pool = plid ? mlc_find(pllist, "PLID", plid) : mlc_find(pllist, "NAME", plname);
    // The error names whichever parameter the user typed, though the identifier read here is the
    // PLID in both cases.
    if (!mlc_read_id(mlc_elem_value(pool, "PLID"), id)) return mlc_fail_value(o, plid ? "plid" : "plname");
    if (stop_before_listing()) return 0;
    ok = okuc_tp_list_pool(h, &answer, id);
  } else if (tpid || name) {
    one = true;
    // An identifier is only read as a number and then asked for directly; the tape list is fetched
    // just for a name, which has to be turned into its TPID.
    if (tpid) {
      if (!mlc_read_id(tpid, id)) return mlc_fail_value(o, "tpid");
    } else {
      if (buffer_tplist(o, 1) < 0) return -1;
      if (!mlc_read_id(mlc_elem_value(mlc_find(tplist, "NAME", name), "TPID"), id)) return mlc_fail_value(o, "name");
    }
    if (stop_before_listing()) return 0;
    ok = okuc_tp_list_one(h, &answer, id);
  } else {
    if (stop_before_listing()) return 0;
    ok = okuc_tp_list_all(h, &answer, 0);
  }
  // The result of the client call is passed on untested, so mlc_put_answer deals with a failed
  // call as well as with the answer.
  return mlc_put_answer(o, ok, answer, one, "TPID", "tpid");
}

int mlc_tplist(mlcobj *o) {
  return mlc_run_handler(o, tape_list, "Perhaps you should try , okuc -usage -tape -list");
}

static int tape_types(mlcobj *o) {
  // Nothing here depends on parameters, so validation ends before the type list is even fetched.
  if (mlc_validating()) return 0;
  if (buffer_tptypelist(o, 1) < 0) return -1;
  return mlc_put_listing(o, tptypelist, mlc_fields{true, false}, "NAME", "name");
}

int mlc_tplisttype(mlcobj *o) {
  return mlc_run_handler(o, tape_types, "Perhaps you should try , okuc -usage -tape -type");
}

// ---- create ----

// The stored value of a recycle word, null for a word the parameter does not know.
static const char *recycle_in_value(const char *word) {
  // The arguments are pairs of word and stored value closed by a null: "SCRATCH_POOL" gives "1"
  // and "CURRENT_POOL" gives "0".
  return is_valid_option(word, "SCRATCH_POOL", "1", "CURRENT_POOL", "0", nullptr);
}
static const char *recycle_mode_value(const char *word) {
  return is_valid_option(word, "LIFO", "1", "FIFO", "0", nullptr);
}

static int tape_create(mlcobj *o) {
  // Builds the description of the new tape property by property and stops at the first bad or
  // missing parameter. Type and pool are checked against lists fetched at the start, before
  // anything is sent.
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list owned(newlist());
  plist *desc = owned.get();
  if (!desc) return mlc_fail_call(o);
  if (buffer_tptypelist(o, 1) < 0 || buffer_pllist(o, 1) < 0) return -1;
  auto set = [&](const char *prop, const char *text) { return xlmodprop(desc, prop, text) != 0; };

  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  if (!set("NAME", name)) return mlc_fail_call(o);
  const char *type = mlc_argbox_get(in, "type");
  if (!type) return mlc_fail_missing(o, "type");
  if (!mlc_find(tptypelist, "NAME", type)) return mlc_fail_value(o, "type");
  if (!set("TP_TYPE", type)) return mlc_fail_call(o);
  // Compares the first four letters only, so each type whose name begins with "FILE" needs a
  // voltag.
  if (std::strncmp(type, "FILE", 4) == 0) {
    const char *voltag = mlc_argbox_get(in, "voltag");
    if (!voltag) return mlc_fail_missing(o, "voltag");
    if (!set("VOLTAG", voltag)) return mlc_fail_call(o);
  }

  // "1" is the PLID used for the scratch pool. It stands when no pool is given and when plname is
  // "SCRATCH_POOL", which therefore needs no look-up; plid wins over plname when both are there.
  const char *pool = "1";
  if (const char *plid = mlc_argbox_get(in, "plid")) {
    if (!mlc_find(pllist, "PLID", plid)) return mlc_fail_value(o, "plid");
    pool = plid;
  } else if (const char *plname = mlc_argbox_get(in, "plname")) {
    if (std::strcmp(plname, "SCRATCH_POOL") != 0) {
      pool = mlc_elem_value(mlc_find(pllist, "NAME", plname), "PLID");
      if (!pool) return mlc_fail_value(o, "plname");
    }
  }
  if (!set("PLID", pool)) return mlc_fail_call(o);

  // Without the parameters the words CURRENT_POOL and FIFO are resolved, so "0" is stored for
  // both.
  const char *recycle_in = recycle_in_value(mlc_argbox_getdef(in, "recycle_in", "CURRENT_POOL"));
  if (!recycle_in) return mlc_fail_value(o, "recycle_in");
  const char *recycle_mode = recycle_mode_value(mlc_argbox_getdef(in, "recycle_mode", "FIFO"));
  if (!recycle_mode) return mlc_fail_value(o, "recycle_mode");
  if (!set("RECYCLE_IN", recycle_in) || !set("RECYCLE_MODE", recycle_mode) ||
      !set("OWNER", mlc_argbox_getdef(in, "owner", mlcsess_login(psess))) ||
      !set("COMMENT", mlc_argbox_getdef(in, "comment", "")))
    return mlc_fail_call(o);
  std::string mask;
  // Resolved even when access is absent, from an empty text, so a new tape has ST_DENY written in
  // any case. Modification writes it only when access is given.
  if (resolve_tape_options(mlc_argbox_getdef(in, "access", ""), mask) < 0) return mlc_fail_value(o, "access");
  if (!set("ST_DENY", mask.c_str())) return mlc_fail_call(o);

  // A number that was not given is passed on as 0, which lies outside the 1 to 999 of the
  // parameter table.
  const int first = mlc_argbox_getint(in, "firstnum", 0), last = mlc_argbox_getint(in, "lastnum", 0);
  // Placed after the last check, so validation covers the same parameters as a real creation.
  if (mlc_validating()) return 0;
  return okuc_tp_create(mlcobj_pokuc(o), desc, first, last) ? 0 : mlc_fail_call(o);
}

int mlc_tpcreate(mlcobj *o) {
  return mlc_run_handler(o, tape_create, "Perhaps you should try , okuc -usage -tape -create");
}

// ---- selections ----

namespace {
// A command object that borrows the command's client handle and boxes: it owns none
// of them, and gives them back before it is released.
class BorrowingCommand {
 public:
  // The object's own boxes are remembered before they are swapped out, because the destructor has
  // to put them back. When the allocation fails nothing is borrowed and get() answers null, which
  // the caller must test.
  explicit BorrowingCommand(mlcobj *o) : obj_(mlcobj_alloc()) {
    if (!obj_) return;
    own_[0] = mlcobj_argbox(obj_);
    own_[1] = mlcobj_resbox(obj_);
    own_[2] = mlcobj_filterbox(obj_);
    mlcobj_set_pokuc(obj_, mlcobj_pokuc(o));
    mlcobj_set_argbox(obj_, mlcobj_argbox(o));
    // The result box is the command's parameter box on purpose: what the nested listing answers
    // thereby becomes further parameters, such as "tpid" pairs, for the selection to read.
    mlcobj_set_resbox(obj_, mlcobj_argbox(o));
    mlcobj_set_filterbox(obj_, mlcobj_filterbox(o));
  }
  ~BorrowingCommand() {
    if (!obj_) return;
    // Handle and boxes still belong to the outer command, so they are taken out before
    // mlcobj_free; otherwise releasing this object would reach things still in use.
    mlcobj_set_pokuc(obj_, nullptr);
    mlcobj_set_argbox(obj_, own_[0]);
    mlcobj_set_resbox(obj_, own_[1]);
    mlcobj_set_filterbox(obj_, own_[2]);
    mlcobj_free(obj_);
  }
  // A copy would restore and free the same object a second time.
  BorrowingCommand(const BorrowingCommand &) = delete;
  BorrowingCommand &operator=(const BorrowingCommand &) = delete;
  mlcobj *get() const { return obj_; }

 private:
  mlcobj *obj_;
  mlc_argbox *own_[3] = {};
};
}  // namespace

// Appends the tapes of the pool named by plid, else by plname, to the parameter box
// as "tpid" pairs (and "name" pairs when the user's own fields ask for names), by
// running the tape list handler on a borrowing command. A pool that the list does not
// know is passed over. as_plid: a pool found by its name is handed on by its PLID
// (modification, which writes that pool into the changes) instead of by plname.
static int add_pool_tapes(mlcobj *o, bool as_plid) {
  // Needs pllist already fetched by the caller. With as_plid, a plname whose pool has PLID 7 puts
  // "plid" 7 into the box, where tape_modify later finds it; without it nothing is added for the
  // pool, and the list handler reads plname itself.
  mlc_argbox *in = mlcobj_argbox(o);
  const char *plid = mlc_argbox_get(in, "plid"), *plname = mlc_argbox_get(in, "plname");
  // Copies: the list handler fetches pllist again, which frees what the look-ups
  // below point into.
  std::string append_plid;
  if (plid && mlc_find(pllist, "PLID", plid)) {
    append_plid = plid;
  } else if (plname && mlc_find(pllist, "NAME", plname)) {
    const char *found = mlc_elem_value(mlc_find(pllist, "NAME", plname), "PLID");
    if (!found) return mlc_fail_call(o);
    if (as_plid)
      append_plid = found;
    else if (plid)
      append_plid = plid;
  } else {
    return 0;
  }
  // The filter box is shared with the second command, so asking for "tpid" here makes the listing
  // deliver the identifiers that the selection needs. The request stays in the box afterwards.
  if ((!append_plid.empty() && mlc_argbox_add(in, "plid", append_plid.c_str()) < 0) ||
      mlc_argbox_add(mlcobj_filterbox(o), "OUT", "tpid") < 0)
    return mlc_fail_call(o);
  BorrowingCommand second(o);
  if (!second.get()) return mlc_fail_call(o);
  // The second command's error stays its own: this command reports its hint only.
  listing_for_selection = true;
  // The flag is up for this one call and taken down before the result is looked at, so a failed
  // listing cannot leave it set for a later command.
  const int rc = mlc_tplist(second.get());
  listing_for_selection = false;
  return rc < 0 ? -1 : 0;
}

// The tapes named by the parameter box, in its order, as elements with NAME and TPID
// (a tape named twice is there twice).
static int build_selection(mlcobj *o, plist *sel) {
  // Needs tplist already fetched. Each tape is looked up there, so the element gets both NAME and
  // TPID whichever of the two the user typed.
  mlc_argbox *in = mlcobj_argbox(o);
  const int n = mlc_argbox_getnum(in);
  if (n <= 0) return mlc_fail_missing(o, "name");
  // Walked from the last pair, each tape pushed at the head.
  for (int i = n - 1; i >= 0; --i) {
    const char *arg = mlc_argbox_getarg(in, i), *val = mlc_argbox_getval(in, i);
    plist_elem *tape = nullptr;
    if (std::strcmp(arg, "name") == 0) {
      tape = mlc_find(tplist, "NAME", val);
      if (!mlc_elem_value(tape, "TPID")) return mlc_fail_value(o, "name");
    } else if (std::strcmp(arg, "tpid") == 0) {
      tape = mlc_find(tplist, "TPID", val);
      if (!mlc_elem_value(tape, "NAME")) return mlc_fail_value(o, "tpid");
    } else {
      // Other pairs, such as "plid" and "plname", only chose the pool and name no tape themselves.
      continue;
    }
    plist_elem *e = xaddelem(sel);
    if (!e || !xmodaddprop(e, "NAME", mlc_elem_value(tape, "NAME")) ||
        !xmodaddprop(e, "TPID", mlc_elem_value(tape, "TPID")))
      return mlc_fail_call(o);
  }
  // A box can hold pairs and still name no tape, for instance when the pool is unknown; that is
  // reported as a missing name and no empty selection is sent.
  if (!sel->elems) return mlc_fail_missing(o, "name");
  return 0;
}

enum class SelectionUse { remove, recycle, statistics };

// Shared course of deletion, recycling and statistics. Both lists are fetched first, then the pool
// is widened into "tpid" pairs, and only then is the selection built, since it reads those pairs.
static int selection_command(mlcobj *o, SelectionUse use) {
  if (buffer_tplist(o, 1) < 0 || buffer_pllist(o, 1) < 0) return -1;
  mlc_owned_list owned(newlist());
  plist *sel = owned.get();
  if (!sel) return mlc_fail_call(o);
  if (add_pool_tapes(o, false) < 0 || build_selection(o, sel) < 0) return -1;
  // By now each tape has been found, so validation has tested the selection and only the client
  // call is left out.
  if (mlc_validating()) return 0;
  okuc_handle *h = mlcobj_pokuc(o);
  if (use == SelectionUse::remove) return okuc_tp_remove(h, sel) ? 0 : mlc_fail_call(o);
  if (use == SelectionUse::recycle) return okuc_tp_recycle(h, sel) ? 0 : mlc_fail_call(o);
  plist *fetched = nullptr;
  const bool ok = okuc_tp_statistics(h, sel, &fetched) != 0;
  // The list gets its owner before ok is looked at, so a failed call and a missing SPACE element
  // take the same way out.
  mlc_owned_list answer(fetched);
  plist_elem *space = ok ? mlc_find(answer.get(), "NAME", "SPACE") : nullptr;
  if (!space) return mlc_fail_call(o);
  // NAME served only to find the element; it is removed so that it does not appear among the
  // figures in the result box.
  xremprop(space, "NAME");
  return mlc_argbox_addelem(mlcobj_resbox(o), space) < 0 ? mlc_fail_call(o) : 0;
}

static int tape_delete(mlcobj *o) { return selection_command(o, SelectionUse::remove); }
static int tape_recycle(mlcobj *o) { return selection_command(o, SelectionUse::recycle); }
static int tape_statistics(mlcobj *o) { return selection_command(o, SelectionUse::statistics); }

int mlc_tpdelete(mlcobj *o) {
  return mlc_run_handler(o, tape_delete, "Perhaps you should try , okuc -usage -tape -delete");
}
int mlc_tprecycle(mlcobj *o) {
  return mlc_run_handler(o, tape_recycle, "Perhaps you should try , okuc -usage -tape -recycle");
}
int mlc_tpstatistics(mlcobj *o) {
  return mlc_run_handler(o, tape_statistics, "Perhaps you should try , okuc -usage -tape -statistics");
}

// ---- modify ----

// Pushes an element holding TPID alone for every pair of that name, in box order.
static int select_by(mlcobj *o, plist *sel, const char *param, const char *prop) {
  // Each search starts one past the last hit, and a negative index ends the loop. As elements are
  // pushed at the head, the pairs tpid 5, tpid 6 give a list of 6, 5. A tape named twice is there
  // twice.
  mlc_argbox *in = mlcobj_argbox(o);
  for (int i = mlc_argbox_getfrom(in, param, 0); i >= 0; i = mlc_argbox_getfrom(in, param, i + 1)) {
    const char *tpid = mlc_elem_value(mlc_find(tplist, prop, mlc_argbox_getval(in, i)), "TPID");
    if (!tpid) return mlc_fail_value(o, param);
    plist_elem *e = xaddelem(sel);
    if (!e || !xmodaddprop(e, "TPID", tpid)) return mlc_fail_call(o);
  }
  return 0;
}

// Collects two lists, the changes and the tapes they apply to. A property enters the changes only
// when its parameter is in the box, so there are no defaults as in tape_create.
static int tape_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list owned_changes(newlist()), owned_sel(newlist());
  plist *changes = owned_changes.get(), *sel = owned_sel.get();
  if (!changes || !sel) return mlc_fail_call(o);
  if (buffer_tplist(o, 1) < 0 || buffer_pllist(o, 1) < 0) return -1;
  // Runs before the selection and before plid is read below, because it adds the "tpid" pairs for
  // the one and may add the "plid" pair for the other.
  if (add_pool_tapes(o, true) < 0) return -1;
  if (select_by(o, sel, "tpid", "TPID") < 0 || select_by(o, sel, "name", "NAME") < 0) return -1;
  auto set = [&](const char *prop, const char *text) { return xlmodprop(changes, prop, text) != 0; };
  if (const char *access = mlc_argbox_get(in, "access")) {
    std::string mask;
    if (resolve_tape_options(access, mask) < 0) return mlc_fail_value(o, "access");
    if (!set("ST_DENY", mask.c_str())) return mlc_fail_call(o);
  }
  if (const char *word = mlc_argbox_get(in, "access_type")) {
    // Pairs of the user's word and the status name written to ST_ACCESS, closed by a null; a word
    // outside the pairs is reported as a bad value.
    const char *value = is_valid_option(word, "ONLINE", "TPSTA_ONLINE", "MANUAL_MOUNTABLE", "TPSTA_MANUAL",
                                        "AUTO_MOUNTABLE", "TPSTA_AUTOM", "SECURED", "TPSTA_SECURED", "DAMAGED",
                                        "TPSTA_DAMAGED", nullptr);
    if (!value) return mlc_fail_value(o, "access_type");
    if (!set("ST_ACCESS", value)) return mlc_fail_call(o);
  }
  if (const char *plid = mlc_argbox_get(in, "plid")) {
    // "SCRATCH_POOL" is accepted in place of an identifier and becomes "1". The pointer comparison
    // below tells whether that happened, so only an identifier the user typed is looked up in
    // pllist.
    const char *pool = std::strcmp(plid, "SCRATCH_POOL") == 0 ? "1" : plid;
    if (pool == plid && !mlc_find(pllist, "PLID", plid)) return mlc_fail_value(o, "plid");
    if (!set("PLID", pool)) return mlc_fail_call(o);
  }
  if (const char *word = mlc_argbox_get(in, "recycle_in")) {
    const char *value = recycle_in_value(word);
    if (!value) return mlc_fail_value(o, "recycle_in");
    if (!set("RECYCLE_IN", value)) return mlc_fail_call(o);
  }
  if (const char *word = mlc_argbox_get(in, "recycle_mode")) {
    const char *value = recycle_mode_value(word);
    if (!value) return mlc_fail_value(o, "recycle_mode");
    if (!set("RECYCLE_MODE", value)) return mlc_fail_call(o);
  }
  if (const char *comment = mlc_argbox_get(in, "comment"))
    if (!set("COMMENT", comment)) return mlc_fail_call(o);
  // Tested after the changes, so a bad value is reported before a missing tape. Without a tape the
  // command ends here, under validation too.
  if (!sel->elems) return mlc_fail_missing(o, "name");
  if (mlc_validating()) return 0;
  return okuc_tp_modify(mlcobj_pokuc(o), changes, sel) ? 0 : mlc_fail_call(o);
}

int mlc_tpmodify(mlcobj *o) {
  return mlc_run_handler(o, tape_modify, "Perhaps you should try , okuc -usage -tape -modify");
}
