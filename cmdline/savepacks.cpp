// Savepack commands. Settings of the savepack and of its entries are turned from the
// user's words into the server's values by two tables of the same shape; the modify
// command changes the description fetched from the server and sends it back whole.
#include "cmdline/savepacks.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "runtime/plist.h"

// Lists, creates, deletes and modifies savepacks on the server. Names are resolved to identifiers
// through sklist, a list shared with other commands, which the handlers refresh with buffer_sklist
// before they search it. The user's words pass through stored_value under the rule of their
// Setting row; creation gathers the results in a new list, while modification edits the fetched
// description in place. Each handler checks its input first and stops at mlc_validating() before
// sending a change. Lists held in mlc_owned_list are released on each return path.
plist *sklist = nullptr;

namespace {

// How a setting's word becomes the stored value.
enum class Word { text, retry, compress, crypt, yes_no, file_systems, command_switch, entry_type };

// One row ties a user parameter to a server property. The order of rows matters: a command stands
// before its switch, so that the switch is judged after the command has been set or removed.
struct Setting {
  // Also the name given in the error when its word is refused.
  const char *param;
  const char *removal;  // removes the property; only when param is absent
  const char *prop;
  // Selects the case of stored_value that checks and translates the word.
  Word word;
  bool default_allowed;  // "DEFAULT" is stored as given
  const char *command;   // a switch: the command property it goes with
  const char *command_param;  // and the parameter that sets that command
};

// In the order in which the commands apply them.
constexpr Setting SAVEPACK_SETTINGS[] = {
    {"retry", nullptr, "MAX_RETRY", Word::retry, false, nullptr, nullptr},
    {"compress", nullptr, "s_cpres", Word::compress, false, nullptr, nullptr},
    {"crypt", nullptr, "s_cryp", Word::crypt, false, nullptr, nullptr},
    {"symb_link", nullptr, "s_folln", Word::yes_no, false, nullptr, nullptr},
    {"follow_fs", nullptr, "FOLLOWFS", Word::yes_no, false, nullptr, nullptr},
    {"allowed_fs", nullptr, "s_allowedfs", Word::file_systems, false, nullptr, nullptr},
    {"filter", "dfilter", "s_fltr", Word::text, false, nullptr, nullptr},
    {"inc_filter", "dinc_filter", "s_rexi", Word::text, false, nullptr, nullptr},
    {"exc_filter", "dexc_filter", "s_rexe", Word::text, false, nullptr, nullptr},
    {"cmd_before", "dcmd_before", "CMD_BEFORE", Word::text, false, nullptr, nullptr},
    {"do_cmd_before", nullptr, "DO_CMD_BEFORE", Word::command_switch, false, "CMD_BEFORE", "cmd_before"},
    {"cmd_after", "dcmd_after", "CMD_AFTER", Word::text, false, nullptr, nullptr},
    {"do_cmd_after", nullptr, "DO_CMD_AFTER", Word::command_switch, false, "CMD_AFTER", "cmd_after"},
    {"comment", "dcomment", "COMMENT", Word::text, false, nullptr, nullptr},
};

// Entry settings, applied to the entry an item group names.
constexpr Setting ENTRY_SETTINGS[] = {
    {"tree_family", nullptr, "FAMILY", Word::text, false, nullptr, nullptr},
    {"tree_priority", nullptr, "PRIORITY", Word::text, false, nullptr, nullptr},
    {"tree_chain", nullptr, "CHAIN", Word::text, false, nullptr, nullptr},
    {"tree_retry", nullptr, "MAX_RETRY", Word::retry, true, nullptr, nullptr},
    {"tree_compress", nullptr, "s_cpres", Word::compress, true, nullptr, nullptr},
    {"tree_crypt", nullptr, "s_cryp", Word::crypt, true, nullptr, nullptr},
    {"tree_follow_fs", nullptr, "FOLLOWFS", Word::yes_no, true, nullptr, nullptr},
    {"tree_symb_link", nullptr, "s_folln", Word::yes_no, true, nullptr, nullptr},
    {"tree_allowed_fs", nullptr, "s_allowedfs", Word::file_systems, true, nullptr, nullptr},
    {"tree_filter", "dtree_filter", "s_fltr", Word::text, false, nullptr, nullptr},
    {"tree_inc_filter", "dtree_inc_filter", "s_rexi", Word::text, false, nullptr, nullptr},
    {"tree_exc_filter", "dtree_exc_filter", "s_rexe", Word::text, false, nullptr, nullptr},
    {"tree_cmd_before", "dtree_cmd_before", "TREE_CMD_BEFORE", Word::text, false, nullptr, nullptr},
    {"tree_do_cmd_before", nullptr, "DO_CMD_BEFORE", Word::command_switch, false, nullptr, nullptr},
    {"tree_cmf_after", "dtree_cmf_after", "CMD_AFTER", Word::text, false, nullptr, nullptr},
    {"tree_do_cmd_after", nullptr, "DO_CMD_AFTER", Word::command_switch, false, nullptr, nullptr},
    {"tree_comment", "dtree_comment", "COMMENT", Word::text, false, nullptr, nullptr},
    {"tree_type", nullptr, "TYPE", Word::entry_type, false, nullptr, nullptr},
    {"tree_bkpobj_cmd", nullptr, "s_objbk", Word::text, false, nullptr, nullptr},
    {"tree_rstobj_cmd", nullptr, "s_objrst", Word::text, false, nullptr, nullptr},
    {"tree_recovery", nullptr, "RECOVERY", Word::yes_no, false, nullptr, nullptr},
};

// A switch's "NO": the property goes away.
constexpr char REMOVE[] = "";

// The stored value of a setting's word; REMOVE for a switch's "NO"; null when the
// word is refused.
const char *stored_value(const Setting &s, const char *word) {
  // Tested before the switch because the word lists below do not contain DEFAULT and would refuse
  // it.
  if (s.default_allowed && std::strcmp(word, "DEFAULT") == 0) return word;
  switch (s.word) {
    case Word::text:
      return word;
    case Word::retry:
      // The arguments after the first go in pairs, an accepted word and the value to return for
      // it, up to the null. Here the value is the word itself, so "3" is stored as "3" and "11" is
      // refused.
      return is_valid_option(word, "0", word, "1", word, "2", word, "3", word, "4", word, "5", word, "6", word, "7",
                             word, "8", word, "9", word, "10", word, nullptr);
    case Word::compress:
      // The user's words differ from the server's: LZ1 is stored as LZ1_COMPRESS, and LZ1_LZ3 as
      // ANY_COMPRESS.
      return is_valid_option(word, "LZ1_LZ3", "ANY_COMPRESS", "LZ1", "LZ1_COMPRESS", "LZ3", "LZ3_3_COMPRESS",
                             "NO_COMPRESS", "NO_COMPRESS", nullptr);
    case Word::crypt:
      return is_valid_option(word, "DES_BLOWFISH", "ANY_CRYPT", "DES", "DES_CRYPT", "BLOWFISH", "FISH_CRYPT",
                             "NO_CRYPT", "NO_CRYPT", nullptr);
    case Word::yes_no:
      // A plain flag keeps its property in both states, stored as 1 or 0.
      return is_valid_option(word, "YES", "1", "NO", "0", nullptr);
    case Word::file_systems:
      return is_valid_option(word, "NORMAL", "NORMAL_FS", "ALL", "ALL_FS", "ALL_EXCEPT_NFS", "ALL_EXCEPT_NFS",
                             nullptr);
    case Word::command_switch:
      // A command switch is on when its property holds OUI and off when the property is absent, so
      // NO yields the REMOVE marker and not a value to store.
      return is_valid_option(word, "YES", "OUI", "NO", REMOVE, nullptr);
    case Word::entry_type:
      return is_valid_option(word, "TREE", word, "OBJECT", word, "RAW", word, nullptr);
  }
  return nullptr;
}

// These lists feed the property tables only. The words are accepted in stored_value, so a new word
// has to be added in both places.
constexpr const char *COMPRESS_WORDS[] = {"LZ1_LZ3", "LZ1", "LZ3", "NO_COMPRESS", nullptr};
constexpr const char *CRYPT_WORDS[] = {"DES_BLOWFISH", "DES", "BLOWFISH", "NO_CRYPT", nullptr};
constexpr const char *FS_WORDS[] = {"NORMAL", "ALL", "ALL_EXCEPT_NFS", nullptr};
// The tree variants add DEFAULT, in step with the default_allowed flag of the matching entry
// settings.
constexpr const char *TREE_COMPRESS_WORDS[] = {"DEFAULT", "LZ1_LZ3", "LZ1", "LZ3", "NO_COMPRESS", nullptr};
constexpr const char *TREE_CRYPT_WORDS[] = {"DEFAULT", "DES_BLOWFISH", "DES", "BLOWFISH", "NO_CRYPT", nullptr};
constexpr const char *TREE_TYPE_WORDS[] = {"TREE", "OBJECT", "RAW", nullptr};
constexpr const char *TREE_FS_WORDS[] = {"DEFAULT", "NORMAL", "ALL", "ALL_EXCEPT_NFS", nullptr};
// Lower bound, then upper. The words that stored_value accepts for a retry cover the same 0 to 10.
constexpr int RETRY_RANGE[] = {0, 10};
// Serves tree_chain as well as tree_family.
constexpr int FAMILY_RANGE[] = {0, 999};
constexpr int PRIORITY_RANGE[] = {0, 100};
// A note for rows whose integer or boolean type leaves no place to list DEFAULT among the words.
constexpr char DEFAULT_ALLOWED[] = "DEFAULT value is also allowed";

}  // namespace

const mlcprop sklist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"skid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop skdelete_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"skid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop skcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"retry", MLCPROP_INTEGER, RETRY_RANGE, nullptr},
    {"compress", MLCPROP_STRING, COMPRESS_WORDS, nullptr},
    {"crypt", MLCPROP_STRING, CRYPT_WORDS, nullptr},
    {"symb_link", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"follow_fs", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"allowed_fs", MLCPROP_STRING, FS_WORDS, nullptr},
    {"filter", MLCPROP_STRING, nullptr, nullptr},
    {"inc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"exc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"cmd_before", MLCPROP_STRING, nullptr, nullptr},
    {"do_cmd_before", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"cmd_after", MLCPROP_STRING, nullptr, nullptr},
    {"do_cmd_after", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop skmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"skid", MLCPROP_IDENT, nullptr, nullptr},
    {"retry", MLCPROP_INTEGER, RETRY_RANGE, nullptr},
    {"compress", MLCPROP_STRING, COMPRESS_WORDS, nullptr},
    {"crypt", MLCPROP_STRING, CRYPT_WORDS, nullptr},
    {"symb_link", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"allowed_fs", MLCPROP_STRING, FS_WORDS, nullptr},
    {"follow_fs", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"filter", MLCPROP_STRING, nullptr, nullptr},
    {"inc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"exc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"cmd_before", MLCPROP_STRING, nullptr, nullptr},
    {"do_cmd_before", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"cmd_after", MLCPROP_STRING, nullptr, nullptr},
    {"do_cmd_after", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {"tree_name", MLCPROP_STRING, nullptr, nullptr},
    {"tree_family", MLCPROP_INTEGER, FAMILY_RANGE, nullptr},
    {"tree_priority", MLCPROP_INTEGER, PRIORITY_RANGE, nullptr},
    {"tree_chain", MLCPROP_INTEGER, FAMILY_RANGE, nullptr},
    {"tree_cmd_before", MLCPROP_STRING, nullptr, nullptr},
    {"tree_do_cmd_before", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"tree_cmf_after", MLCPROP_STRING, nullptr, nullptr},
    {"tree_do_cmd_after", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"tree_comment", MLCPROP_STRING, nullptr, nullptr},
    {"tree_retry", MLCPROP_INTEGER, RETRY_RANGE, DEFAULT_ALLOWED},
    {"tree_compress", MLCPROP_STRING, TREE_COMPRESS_WORDS, nullptr},
    {"tree_crypt", MLCPROP_STRING, TREE_CRYPT_WORDS, nullptr},
    {"tree_type", MLCPROP_STRING, TREE_TYPE_WORDS, nullptr},
    {"tree_allowed_fs", MLCPROP_STRING, TREE_FS_WORDS, nullptr},
    {"tree_follow_fs", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"tree_symb_link", MLCPROP_BOOLEAN, nullptr, DEFAULT_ALLOWED},
    {"tree_filter", MLCPROP_STRING, nullptr, nullptr},
    {"tree_inc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"tree_exc_filter", MLCPROP_STRING, nullptr, nullptr},
    {"tree_recovery", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// Passes the address of the global, so the list fetched here is the one later searches by name or
// identifier work on.
int buffer_sklist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &sklist, refresh, okuc_sk_list_all); }

// The identifier of the savepack of that name in sklist; false when there is none or
// it has no identifier that reads as one.
static bool savepack_id(const char *name, std::uint32_t &id) {
  return mlc_read_id(mlc_elem_value(mlc_find(sklist, "NAME", name), "SKID"), id);
}

// ---- list ----

static int savepack_list(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  const char *skid = mlc_argbox_get(in, "skid"), *name = mlc_argbox_get(in, "name");
  std::uint32_t id = 0;
  // An identifier takes precedence over a name and is sent without a look at sklist; only a name
  // needs the list fetched to be resolved.
  if (skid) {
    if (!mlc_read_id(skid, id)) return mlc_fail_value(o, "skid");
  } else if (name) {
    if (buffer_sklist(o, 1) < 0) return -1;
    if (!savepack_id(name, id)) return mlc_fail_value(o, "name");
  }
  if (mlc_validating()) return 0;
  // With neither parameter the id stays 0 and is not used: all savepacks are asked for instead.
  const bool one = skid || name;
  plist *answer = nullptr;
  const int called = one ? okuc_sk_list_one(mlcobj_pokuc(o), &answer, id) : okuc_sk_list_all(mlcobj_pokuc(o), &answer);
  // The call's result goes along with the answer, so a failed request and the output are dealt
  // with in one place.
  return mlc_put_answer(o, called, answer, one, "SKID", "skid");
}

int mlc_sklist(mlcobj *o) { return mlc_run_handler(o, savepack_list); }

// ---- create ----

static int savepack_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  // Two lists because creation takes two requests: the first carries only the name, the second the
  // settings, which need the identifier of the finished savepack.
  mlc_owned_list creation(newlist()), settings(newlist());
  if (!creation.get() || !settings.get()) return mlc_fail_call(o);
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  if (!xlmodprop(creation.get(), "NAME", name)) return mlc_fail_call(o);
  for (const Setting &s : SAVEPACK_SETTINGS) {
    // A switch counts only together with its command.
    if (s.command_param && !mlc_argbox_get(in, s.command_param)) continue;
    const char *word = mlc_argbox_get(in, s.param);
    if (!word) continue;
    const char *value = stored_value(s, word);
    if (!value) return mlc_fail_value(o, s.param);
    // A new savepack has nothing to remove, so a NO just leaves the property out. REMOVE is
    // recognised by its address and not by its text, which is why stored_value must return that
    // very array.
    if (value != REMOVE && !xlmodprop(settings.get(), s.prop, value)) return mlc_fail_call(o);
  }
  // By this point each word has been checked, so a refused setting cannot leave a savepack behind.
  if (mlc_validating()) return 0;
  if (!okuc_sk_create(mlcobj_pokuc(o), creation.get(), 0)) return mlc_fail_call(o);
  // Without settings the first request was all that was needed.
  if (!settings.get()->props) return 0;
  // The identifier is known only to the server, so the list must be fetched again after the
  // creation to find it under the new name.
  if (buffer_sklist(o, 1) < 0) return -1;
  const char *skid = mlc_elem_value(mlc_find(sklist, "NAME", name), "SKID");
  if (!skid) return mlc_fail_value(o, "name");
  // Added last, because the test for an empty settings list above must see only what the user
  // asked for.
  if (!xlmodprop(settings.get(), "SKID", skid) || !xlmodprop(settings.get(), "NAME", name)) return mlc_fail_call(o);
  return okuc_sk_modify(mlcobj_pokuc(o), settings.get()) ? 0 : mlc_fail_call(o);
}

int mlc_skcreate(mlcobj *o) { return mlc_run_handler(o, savepack_create); }

// ---- delete ----

static int savepack_delete(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  // Needed for both parameters: names are translated through the list and identifiers must occur
  // in it.
  if (buffer_sklist(o, 1) < 0) return -1;
  mlc_owned_list removal(newlist());
  if (!removal.get()) return mlc_fail_call(o);
  // Identifiers first, then names, each in the order given; all are checked before
  // anything is sent.
  for (const char *param : {"skid", "name"}) {
    // Goes on from the pair after the last hit, so a parameter given several times is taken each
    // time. A negative index ends the walk.
    for (int i = mlc_argbox_getfrom(in, param, 0); i >= 0; i = mlc_argbox_getfrom(in, param, i + 1)) {
      const char *value = mlc_argbox_getval(in, i);
      // The first letter tells skid from name. Either way the result is an identifier, since
      // removal works on SKID alone.
      const char *skid = param[0] == 's' ? (mlc_find(sklist, "SKID", value) ? value : nullptr)
                                         : mlc_elem_value(mlc_find(sklist, "NAME", value), "SKID");
      if (!skid) return mlc_fail_value(o, param);
      // Each element goes behind the current last one, which keeps the order of the request.
      plist_elem *e = xpielem(xlastelm(removal.get()), removal.get());
      if (!e || !xmodaddprop(e, "SKID", skid)) return mlc_fail_call(o);
    }
  }
  // A wrong value has already returned above, so an empty list means that neither parameter was
  // given.
  if (!removal.get()->elems) return mlc_fail_missing(o, "NAME");
  if (mlc_validating()) return 0;
  return okuc_sk_remove(mlcobj_pokuc(o), removal.get()) ? 0 : mlc_fail_call(o);
}

int mlc_skdelete(mlcobj *o) { return mlc_run_handler(o, savepack_delete); }

// ---- modify ----

// An entry name typed outside item groups: "host:/a//b" becomes "host!file:/a/b".
static std::string normalised_entry(std::string_view text) {
  std::string name(text);
  // Drops one slash of the first double slash only: host:/a//b becomes host:/a/b.
  if (const size_t slashes = name.find("//"); slashes != std::string::npos) name.erase(slashes, 1);
  // A name that already holds an exclamation mark is kept. Otherwise the type goes in front of the
  // first colon, so host:/a becomes host!file:/a, and a name without a colon stays as it is.
  if (name.find('!') == std::string::npos)
    if (const size_t colon = name.find(':'); colon != std::string::npos) name.insert(colon, "!file");
  return name;
}

// Removes the entry of that FULLNAME; false when there is none.
static bool remove_entry(plist *desc, const char *fullname) {
  plist_elem *e = mlc_find(desc, "FULLNAME", fullname);
  if (!e) return false;
  xrmvelem(e, desc);
  return true;
}

// Savepack-level settings of the parameter box applied to the description.
static int apply_savepack_settings(mlcobj *o, plist *desc, bool &changed) {
  mlc_argbox *in = mlcobj_argbox(o);
  for (const Setting &s : SAVEPACK_SETTINGS) {
    // A new value takes precedence over removal when both parameters are given.
    if (const char *word = mlc_argbox_get(in, s.param)) {
      const char *value = stored_value(s, word);
      if (!value) return mlc_fail_value(o, s.param);
      // The comparison is by address, as in savepack_create. Here the property may exist in the
      // fetched description, so it has to be removed and not merely left out.
      if (value == REMOVE)
        xlrmvprop(desc, s.prop);
      else if (!xlmodprop(desc, s.prop, value))
        return mlc_fail_call(o);
      changed = true;
    } else if (s.removal && mlc_argbox_get(in, s.removal)) {
      xlrmvprop(desc, s.prop);
      changed = true;
    }
    // A switch without its command goes, whatever the user asked.
    if (s.command && !xlgetprop(desc, s.command)) {
      xlrmvprop(desc, s.prop);
      changed = true;
    }
  }
  return 0;
}

// Entries named by tree_name and dtree_name when the parameters hold no item group.
static int apply_loose_entries(mlcobj *o, plist *desc, bool &changed) {
  mlc_argbox *in = mlcobj_argbox(o);
  // From the last pair, each new entry pushed at the head: entries keep the order of
  // the parameters.
  for (int i = mlc_argbox_getnum(in) - 1; i >= 0; --i) {
    const char *arg = mlc_argbox_getarg(in, i);
    const bool add = std::strcmp(arg, "tree_name") == 0;
    if (!add && std::strcmp(arg, "dtree_name") != 0) continue;
    // Normalised before both adding and removing, so that either form the user types meets the
    // same FULLNAME.
    const std::string name = normalised_entry(mlc_argbox_getval(in, i));
    if (!add) {
      // Since the pairs are taken backwards, the earlier one decides when tree_name and dtree_name
      // give the same entry: a later dtree_name is applied first and the entry is then added
      // again.
      if (remove_entry(desc, name.c_str())) changed = true;
      continue;
    }
    // An entry already present keeps its place and settings, and a name given twice adds one entry
    // only.
    if (mlc_find(desc, "FULLNAME", name.c_str())) continue;
    plist_elem *e = xaddelem(desc);
    if (!e || !xmodaddprop(e, "FULLNAME", name.c_str())) return mlc_fail_call(o);
    // When the entry's name is also that of a savepack in sklist, the entry carries that
    // savepack's identifier too.
    if (const char *skid = mlc_elem_value(mlc_find(sklist, "NAME", name.c_str()), "SKID"))
      if (!xmodaddprop(e, "SKID", skid)) return mlc_fail_call(o);
    changed = true;
  }
  return 0;
}

// One item group of the parameter box: its "<ITEM>" pair and its end (the "</ITEM>"
// pair, or the box's end for a group left open).
struct Group {
  // Both fields are pair indexes, and the group's content lies strictly between them. With ITEM at
  // 0, two parameters and the closing pair at 3, the content is pairs 1 and 2.
  int open;
  int close;
};

static bool next_group(mlc_argbox *in, int from, Group &g) {
  g.open = mlc_argbox_getfrom(in, "<ITEM>", from);
  if (g.open < 0) return false;
  g.close = mlc_argbox_getfrom(in, "</ITEM>", g.open + 1);
  // The count is one past the last pair, so the loops over an open group still cover its final
  // pair.
  if (g.close < 0) g.close = mlc_argbox_getnum(in);
  return true;
}

// The index of the group's first pair of that name, or -1.
static int in_group(mlc_argbox *in, const Group &g, const char *name) {
  const int i = mlc_argbox_getfrom(in, name, g.open + 1);
  // The search runs to the end of the box, so a hit at or behind the closing pair belongs to a
  // later group and does not count.
  return i >= 0 && i < g.close ? i : -1;
}

// Applies one group's pairs to the entry its first tree_name names.
static int apply_group(mlcobj *o, plist *desc, const Group &g, bool &changed) {
  mlc_argbox *in = mlcobj_argbox(o);
  const int t = in_group(in, g, "tree_name");
  // Groups without a tree_name are left for the removal pass in savepack_modify.
  if (t < 0) return 0;
  const char *fullname = mlc_argbox_getval(in, t);
  plist_elem *entry = mlc_find(desc, "FULLNAME", fullname);
  if (!entry) {
    // A new entry goes behind the last one, so entries from groups keep the order of the groups.
    // The name is used as typed, without normalised_entry.
    entry = xpielem(xlastelm(desc), desc);
    if (!entry || !xmodaddprop(entry, "FULLNAME", fullname)) return mlc_fail_call(o);
    changed = true;
  }
  // Pairs are applied in the order given, so the last of a repeated parameter stays in force.
  for (int i = g.open + 1; i < g.close; ++i) {
    const char *arg = mlc_argbox_getarg(in, i), *word = mlc_argbox_getval(in, i);
    if (std::strcmp(arg, "dtree_name") == 0) {
      remove_entry(desc, word);
      changed = true;
      // Must leave at once: the removed element may be the one entry points to, and later pairs
      // would write to it. The remaining pairs of the group are ignored.
      return 0;
    }
    // A pair that matches no row, such as tree_name itself, passes through without effect.
    for (const Setting &s : ENTRY_SETTINGS) {
      if (std::strcmp(arg, s.param) == 0) {
        const char *value = stored_value(s, word);
        if (!value) return mlc_fail_value(o, s.param);
        if (value == REMOVE)
          xremprop(entry, s.prop);
        else if (!xmodaddprop(entry, s.prop, value))
          return mlc_fail_call(o);
        changed = true;
      } else if (s.removal && std::strcmp(arg, s.removal) == 0) {
        // Counts as a change even if the entry did not have the property.
        xremprop(entry, s.prop);
        changed = true;
      }
    }
  }
  return 0;
}

static int savepack_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  // Besides resolving the savepack, the fresh list serves apply_loose_entries, which looks up
  // entry names in it.
  if (buffer_sklist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(in, "name"), *skid = mlc_argbox_get(in, "skid");
  std::uint32_t id = 0;
  // A name takes precedence here, the reverse of the list command.
  if (name) {
    if (!savepack_id(name, id)) return mlc_fail_value(o, "name");
  } else if (skid) {
    // The identifier must be listed with a name and also read as a number, as the request for the
    // description needs it in that form.
    if (!mlc_elem_value(mlc_find(sklist, "SKID", skid), "NAME") || !mlc_read_id(skid, id))
      return mlc_fail_value(o, "skid");
  } else {
    return mlc_fail_missing(o, "name");
  }
  plist *fetched = nullptr;
  const bool ok = okuc_sk_list_one(mlcobj_pokuc(o), &fetched, id) != 0;
  // Owned before the result is tested, so a list returned with a failed call is released too.
  mlc_owned_list desc(fetched);
  if (!ok || !desc.get()) return mlc_fail_call(o);
  bool changed = false;
  if (apply_savepack_settings(o, desc.get(), changed) < 0) return -1;
  // One ITEM pair anywhere in the box turns loose entries off; tree_name pairs then count only
  // inside groups.
  if (mlc_argbox_getfrom(in, "<ITEM>", 0) < 0 && apply_loose_entries(o, desc.get(), changed) < 0) return -1;
  Group g;
  // The next search starts behind the closing pair: a group at 0 to 3 is followed by a search from
  // 4.
  for (int from = 0; next_group(in, from, g); from = g.close + 1)
    if (apply_group(o, desc.get(), g, changed) < 0) return -1;
  // Groups that only remove: their first dtree_name.
  for (int from = 0; next_group(in, from, g); from = g.close + 1) {
    const int d = in_group(in, g, "dtree_name");
    if (d >= 0 && remove_entry(desc.get(), mlc_argbox_getval(in, d))) changed = true;
  }
  // Each word has been checked by now. A description left unchanged is not sent back.
  if (!changed || mlc_validating()) return 0;
  return okuc_sk_modify(mlcobj_pokuc(o), desc.get()) ? 0 : mlc_fail_call(o);
}

int mlc_skmodify(mlcobj *o) { return mlc_run_handler(o, savepack_modify); }
