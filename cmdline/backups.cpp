// Backup commands. Names and identifiers given by the user are checked against
// the run's lists, fetched anew by each command, before a backup is started.
#include "cmdline/backups.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "client/caltime.h"
#include "client/handle.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drivepacks.h"
#include "cmdline/handler_kit.h"
#include "cmdline/pools.h"
#include "cmdline/runjobs.h"
#include "cmdline/savepacks.h"
#include "cmdline/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/langtab.h"
#include "runtime/plist.h"

plist *bkplist = nullptr;

static constexpr const char *TYPE_WORDS[] = {"TOTAL", "INCREMENTAL", "ARCHIVE", nullptr};
static constexpr const char *POLICY_WORDS[] = {"COMPLETE", "NEW", nullptr};
static constexpr const char *RETUNIT_WORDS[] = {"DAY", "WEEK", "MONTH", "YEAR", nullptr};
static constexpr const char *MODE_WORDS[] = {"CONTINOUS", "STANDARD", nullptr};
static constexpr std::int32_t RETENTION_RANGE[] = {1, 999};
static constexpr std::int32_t PARALLELISM_RANGE[] = {0, 200};

const mlcprop bkpdone_proptab[] = {{"bksid", MLCPROP_IDENT, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop bkplisttag_proptab[] = {{"tag", MLCPROP_STRING, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop bkplaunch_proptab[] = {
    {"skname", MLCPROP_NAME, nullptr, nullptr},
    {"skid", MLCPROP_IDENT, nullptr, nullptr},
    {"plname", MLCPROP_NAME, nullptr, nullptr},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {"dkname", MLCPROP_NAME, nullptr, nullptr},
    {"dkid", MLCPROP_IDENT, nullptr, nullptr},
    {"type", MLCPROP_STRING, TYPE_WORDS, nullptr},
    {"based_on_date", MLCPROP_DATE, nullptr, nullptr},
    {"based_on_bksid", MLCPROP_STRING, nullptr, nullptr},
    {"based_on_tag", MLCPROP_STRING, nullptr, nullptr},
    {"policy", MLCPROP_STRING, POLICY_WORDS, nullptr},
    {"retention", MLCPROP_INTEGER, RETENTION_RANGE, nullptr},
    {"retunit", MLCPROP_STRING, RETUNIT_WORDS, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"email", MLCPROP_BOOLEAN, nullptr, nullptr},
    {"mode", MLCPROP_STRING, MODE_WORDS, nullptr},
    {"parallelism", MLCPROP_INTEGER, PARALLELISM_RANGE, nullptr},
    {"tag", MLCPROP_STRING, nullptr, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

int buffer_bkplist(mlcobj *o, int force) { return mlc_buffer_list(o, &bkplist, force, okuc_bkp_list_all); }

namespace {

// Output fields of a command, as bits in the order of its field names: those that
// the filter box's "OUT" words name exactly; 0 when none.
unsigned named_fields(mlcobj *o, const char *const *names) {
  mlc_argbox *filter = mlcobj_filterbox(o);
  unsigned chosen = 0;
  for (int i = mlc_argbox_getfrom(filter, "OUT", 0); i >= 0; i = mlc_argbox_getfrom(filter, "OUT", i + 1)) {
    const char *word = mlc_argbox_getval(filter, i);
    for (unsigned bit = 0; word && names[bit]; ++bit)
      if (std::strcmp(word, names[bit]) == 0) chosen |= 1u << bit;
  }
  return chosen;
}

// The fields of a backup, in the order they are written.
constexpr const char *BACKUP_FIELDS[] = {"bksid", "date", "sdate", nullptr};
constexpr unsigned F_BKSID = 1u << 0, F_DATE = 1u << 1, F_SDATE = 1u << 2;

// A date of the server (decimal seconds) as UTC calendar time: "2003/07/02 15:59".
std::string server_date(const char *seconds) {
  const std::time_t t = static_cast<std::time_t>(std::strtol(seconds, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  return nlstime(&tm, "%y/%m/%d %H:%M");
}

// The chosen fields of one backup; a backup without date gives neither date field.
int put_backup(mlcobj *o, unsigned fields, const char *bksid, const char *date) {
  mlc_argbox *res = mlcobj_resbox(o);
  if ((fields & F_BKSID) && mlc_argbox_add(res, "bksid", bksid) < 0) return mlc_fail_call(o);
  if (!date) return 0;
  if ((fields & F_DATE) && mlc_argbox_add(res, "date", date) < 0) return mlc_fail_call(o);
  if ((fields & F_SDATE) && mlc_argbox_add(res, "sdate", server_date(date).c_str()) < 0) return mlc_fail_call(o);
  return 0;
}

int backup_done(mlcobj *o) {
  const char *bksid = mlc_argbox_get(mlcobj_argbox(o), "bksid");
  const unsigned named = named_fields(o, BACKUP_FIELDS);
  const unsigned fields = named ? named : F_BKSID;
  if (!bksid) {
    if (mlc_validating()) return 0;
    plist *answer = nullptr;
    const int called = okuc_bkp_list_all(mlcobj_pokuc(o), &answer);
    mlc_owned_list all(answer);
    if (!called) return mlc_fail_call(o);
    for (plist_elem *e = all ? all->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
      const char *id = mlc_elem_value(e, "BKSID");
      if (id && put_backup(o, fields, id, mlc_elem_value(e, "DATE")) < 0) return -1;
    }
    return 0;
  }
  if (buffer_bkplist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (!mlc_read_id(mlc_elem_value(mlc_find(bkplist, "BKSID", bksid), "BKSID"), id)) return mlc_fail_value(o, "bksid");
  if (mlc_validating()) return 0;
  plist *answer = nullptr;
  const int called = okuc_bkp_list_one(mlcobj_pokuc(o), &answer, id);
  mlc_owned_list one(answer);
  if (!called || !one) return mlc_fail_call(o);
  char **found = xlgetprop(one.get(), "BKSID");
  char **date = xlgetprop(one.get(), "DATE");
  if (!found || !*found) return 0;
  return put_backup(o, fields, *found, date ? *date : nullptr);
}

constexpr const char *TAG_FIELDS[] = {"TAG", "bksid", "date", "sdate", nullptr};
constexpr unsigned T_TAG = 1u << 0;
// The navigation path of okuc's own objects is at most this long.
constexpr int MAX_NAV_PATH = 1023;

int backup_tag(mlcobj *o) {
  const char *tag = mlc_argbox_get(mlcobj_argbox(o), "tag");
  if (tag && !mlc_tag_allowed(tag)) return mlc_fail_value(o, "tag");
  char path[MAX_NAV_PATH + 2];
  const char *host = localhost ? localhost : "";
  const int n = tag ? std::snprintf(path, sizeof path, "%s:/%s/%s/%s", host, "okuc_obj", "mlc", tag)
                    : std::snprintf(path, sizeof path, "%s:/%s/%s", host, "okuc_obj", "mlc");
  if (n < 0 || n > MAX_NAV_PATH) return mlc_fail_value(o, "tag");
  if (mlc_validating()) return 0;
  okuc_handle *h = mlcobj_pokuc(o);
  plist *answer = nullptr;
  const int called = okuc_set_server(h, "O3NAV") ? okuc_nav_list_dir(h, &answer, path, 2) : 0;
  mlc_owned_list entries(answer);
  if (!called) return mlc_fail_call(o);
  const unsigned named = named_fields(o, TAG_FIELDS);
  // "TAG" is the default of the listing of tags; a tag's listing has no such
  // field and shows bksid when none of its own is named.
  const unsigned tags = named ? named & T_TAG : T_TAG;
  const unsigned backup = named ? named >> 1 : F_BKSID;
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = entries ? entries->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    if (!tag) {
      const char *name = mlc_elem_value(e, "NOM");
      if (tags && name && std::strcmp(name, "..") != 0 && mlc_argbox_add(res, "tag", name) < 0) return mlc_fail_call(o);
      continue;
    }
    const char *id = mlc_elem_value(e, "BKSID");
    if (id && put_backup(o, backup, id, mlc_elem_value(e, "BKDATE")) < 0) return -1;
  }
  return 0;
}

// A word parameter mapped to a property value: absent gives the first row's.
struct WordValue {
  const char *word;
  const char *value;
};
constexpr WordValue POLICIES[] = {{"COMPLETE", "0"}, {"NEW", "1"}, {nullptr, nullptr}};
constexpr WordValue TYPES[] = {
    {"TOTAL", "TOTAL"}, {"INCREMENTAL", "INCREMENTAL"}, {"ARCHIVE", "TOTAL_A"}, {nullptr, nullptr}};

// The value of a word parameter, null (203 for it) for an unknown word.
const char *word_value(mlcobj *o, const char *param, const WordValue *table) {
  const char *word = mlc_argbox_get(mlcobj_argbox(o), param);
  if (!word) return table[0].value;
  for (; table->word; ++table)
    if (std::strcmp(word, table->word) == 0) return table->value;
  mlc_fail_value(o, param);
  return nullptr;
}

// Sets a property of the description; 0, or -1 with error 200.
int set(mlcobj *o, plist *desc, const char *name, const char *value) {
  return xlmodprop(desc, name, value) ? 0 : mlc_fail_call(o);
}

// The reference of an incremental backup: a listed backup, a date, or a tag.
int set_reference(mlcobj *o, plist *desc) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (const char *bksid = mlc_argbox_get(in, "based_on_bksid")) {
    if (buffer_bkplist(o, 1) < 0) return -1;
    const char *listed = mlc_elem_value(mlc_find(bkplist, "BKSID", bksid), "BKSID");
    if (!listed) return mlc_fail_value(o, "based_on_bksid");
    return set(o, desc, "INC_I", listed);
  }
  if (const char *date = mlc_argbox_get(in, "based_on_date")) {
    const time_t t = unnlstime(date);
    if (t == 0) return mlc_fail_value(o, "based_on_date");
    return set(o, desc, "INC_D", std::to_string(static_cast<long>(t)).c_str());
  }
  if (const char *tag = mlc_argbox_get(in, "based_on_tag")) return set(o, desc, "INC_T", tag);
  return mlc_fail_missing(o, "type");
}

// A parallelism is its leading decimal number, taken as unsigned (so a negative
// one is far too big); a text without one is no number at all.
bool parallelism_ok(const char *text) {
  const char *c = text;
  while (*c == ' ' || *c == '\t')
    ++c;
  if (*c == '-' || *c == '+') ++c;
  if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  return std::strtoul(text, nullptr, 10) <= 200;
}

// Builds the description from the parameters, every check made; -1 with the error.
int describe_backup(mlcobj *o, plist *desc, bool &wait) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_sklist(o, 1) < 0 || buffer_pllist(o, 1) < 0 || buffer_dklist(o, 1) < 0) return -1;
  const char *skid = mlc_listed_id(o, sklist, "skname", "SKID", "skid");
  if (!skid || set(o, desc, "SKID", skid) < 0) return -1;
  const char *plid = mlc_listed_id(o, pllist, "plname", "PLID", "plid");
  if (!plid || set(o, desc, "PLID", plid) < 0) return -1;
  const char *dkid = mlc_listed_id(o, dklist, "dkname", "DKID", "dkid");
  if (!dkid || set(o, desc, "DKID", dkid) < 0) return -1;
  const char *new_tape = word_value(o, "policy", POLICIES);
  if (!new_tape || set(o, desc, "NEW_TAPE", new_tape) < 0) return -1;
  const char *type = word_value(o, "type", TYPES);
  if (!type || set(o, desc, "TYPE", type) < 0) return -1;
  if (std::strcmp(type, "INCREMENTAL") == 0 && set_reference(o, desc) < 0) return -1;
  if (std::strcmp(type, "TOTAL_A") == 0) {
    // An archive is kept for good: retunit and retention are not read.
    if (set(o, desc, "RET_TIME_UNIT", "A") < 0 || set(o, desc, "RET_TIME", "1") < 0) return -1;
  } else {
    const char *unit = mlc_argbox_getdef(in, "retunit", "DAY");
    if (!mlc_word_in(unit, RETUNIT_WORDS)) return mlc_fail_value(o, "retunit");
    if (set(o, desc, "RET_TIME_UNIT", unit) < 0 ||
        set(o, desc, "RET_TIME", mlc_argbox_getdef(in, "retention", "30")) < 0)
      return -1;
  }
  const char *flows = mlc_argbox_getdef(in, "parallelism", "0");
  if (!parallelism_ok(flows)) return mlc_fail_value(o, "parallelism");
  if (set(o, desc, "NB_FLOWS", flows) < 0) return -1;
  for (const auto &[param, prop] : {std::pair{"tag", "TAG"}, std::pair{"comment", "COMMENT"}})
    if (const char *text = mlc_argbox_get(in, param); text && set(o, desc, prop, text) < 0) return -1;
  const char *w = mlc_argbox_getdef(in, "wait", "NO");
  wait = std::strcmp(w, "YES") == 0;
  if (!wait && std::strcmp(w, "NO") != 0) return mlc_fail_value(o, "wait");
  const char *mode = mlc_argbox_getdef(in, "mode", "STANDARD");
  if (!mlc_word_in(mode, MODE_WORDS)) return mlc_fail_value(o, "mode");
  if (std::strcmp(mode, "CONTINOUS") == 0 && set(o, desc, "KEEP_ALIVE", "1") < 0) return -1;
  const char *email = mlc_argbox_getdef(in, "email", "YES");
  if (std::strcmp(email, "YES") != 0 && std::strcmp(email, "NO") != 0) return mlc_fail_value(o, "email");
  if (std::strcmp(email, "YES") == 0 && set(o, desc, "DO_EMAIL", "1") < 0) return -1;
  return 0;
}

int backup_start(mlcobj *o) {
  mlc_owned_list desc(newlist());
  if (!desc) return mlc_fail_call(o);
  bool wait = false;
  if (describe_backup(o, desc.get(), wait) < 0) return -1;
  if (mlc_validating()) return 0;
  okuc_handle *h = mlcobj_pokuc(o);
  std::uint32_t id = 0, port = 0;
  if (!okuc_set_server(h, "OKUBKP") || !okuc_bkp_start(h, desc.get(), &id, &port)) return mlc_fail_call(o);
  char bksid[16];
  std::snprintf(bksid, sizeof bksid, "%x", id);
  if (wait) {
    // The connect step finds the job by the first "wait" and "tag" of the box:
    // the user's own when given.
    mlc_argbox *in = mlcobj_argbox(o);
    if (!okuc_set_server(h, "OKUTRANS") || mlc_argbox_add(in, "bksid", bksid) < 0 ||
        mlc_argbox_add(in, "wait", "YES") < 0 || mlc_bkpconnect(o) < 0) {
      // The backup runs on; what failed is following it, so no parameter of the
      // connect step is shown as the user's.
      mlcobj_set_argerror(o, nullptr);
      mlcobj_set_exception(o, nullptr);
      return mlc_fail_call(o);
    }
  }
  return mlc_argbox_add(mlcobj_resbox(o), "bksid", bksid) < 0 ? mlc_fail_call(o) : 0;
}

}  // namespace

int mlc_bkpdone(mlcobj *o) { return mlc_run_handler(o, backup_done); }
int mlc_bkplisttag(mlcobj *o) { return mlc_run_handler(o, backup_tag); }
int mlc_bkplaunch(mlcobj *o) { return mlc_run_handler(o, backup_start); }

int mlc_bkplistfile(mlcobj *o) {
  (void)mlcobj_argbox(o);
  (void)mlcobj_resbox(o);
  (void)mlcobj_filterbox(o);
  (void)mlcobj_pokuc(o);
  (void)mlcsess_state(psess);
  return 0;
}
