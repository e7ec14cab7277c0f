// Message tables: loading, installing, verifying and formatting.
#include "runtime/msgtab.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dspmsg.h"
#include "runtime/errobj.h"
#include "runtime/hashtab.h"
#include "runtime/journal.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/xmlsax.h"

dsp_msg_table s_err_tab[MSG_TABLE_SLOTS];

namespace {
constexpr int MODULE = 3000;
constexpr int PATH_ROOM = 1024;
constexpr int MAX_PARAMS = 4;
constexpr const char *RECORD_TAG = "okuml:err_table";

// Parse status with which the tag handler ends a load.
constexpr int LOAD_STOP = 4;

// A log line of module 3000 under the name of the operation `op`: helpers write
// their lines under the public operation they work for.
#define MSG_LOG(op, level, msgnum, ...)  \
  do {                                   \
    if (nl_logon(level)) {               \
      nl_funcname = (op);                \
      nl_module = MODULE;                \
      nl_level = (level);                \
      nl_msgnum = (msgnum);              \
      nl_log(__VA_ARGS__);               \
    }                                    \
  } while (0)

constexpr const char *VERIFY = "verify_tables";

// 0 not verified yet, 1 consistent, 2 inconsistent.
int verify_state = 0;
// The table being filled by the loader and its next record.
dsp_msg_table *cur_table = nullptr;
int cur_index = 0;
char *plugin_name = nullptr;
// Records blocks that were installed and then replaced in their slot. They are
// never freed: texts handed out by get_err_msg may still point into them. The
// list keeps them reachable for the life of the process.
ptr_vector retired_records = nullptr;

// True when some slot holds this records block.
bool installed(const dsp_msg_entry *records) {
  for (const dsp_msg_table &s : s_err_tab)
    if (s.records == records) return true;
  return false;
}

// A table name of err_load and its descriptor; the first word is the key.
struct table_name {
  const char *name;
  dsp_msg_table *table;
};

int fail_at(int line) {
  nl_line = line;
  return 0;
}

// A decimal attribute, clamped to int.
int decimal(const char *text) {
  long v = strtol(text, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Fills one record from the attributes of an "okuml:err_table" element; false
// for an attribute of another name.
bool fill_record(dsp_msg_entry &r, char **attrs) {
  for (char **p = attrs; p && p[0]; p += 2) {
    const char *name = p[0];
    const char *value = p[1] ? p[1] : "";
    if (!strcmp(name, "err_id")) {
      r.err_id = decimal(value);
    } else if (!strcmp(name, "def_level")) {
      r.def_level = static_cast<unsigned char>(decimal(value));
    } else if (!strcmp(name, "cur_level")) {
      r.cur_level = static_cast<unsigned char>(decimal(value));
    } else if (!strcmp(name, "err_type")) {
      r.err_type = value[0];
    } else if (!strcmp(name, "wait_code")) {
      r.wait_code = static_cast<unsigned char>(decimal(value));
    } else if (!strcmp(name, "msg")) {
      char *text = xmlentity2str(value);
      snprintf(r.msg, sizeof r.msg, "%s", text ? text : value);
      if (text) xmfree(text);
    } else {
      MSG_LOG("open_dsp_msg_tag", 60, 1, "Unexpected property");
      return false;
    }
  }
  return true;
}

// The open-tag handler of the loader: a table's element starts filling that
// table, each following "okuml:err_table" element fills its next record.
int open_dsp_msg_tag(okuml_sax *sax, const char *tag, char **attrs, void *data) {
  if (cur_table && !strcmp(tag, RECORD_TAG)) {
    if (cur_index < cur_table->count) {
      if (!fill_record(cur_table->records[cur_index], attrs)) {
        okuml_sax_stop(sax, LOAD_STOP);
      } else if (++cur_index == cur_table->count) {
        cur_table = nullptr;
      }
    } else {
      OKU_LOG(60, MODULE, 2, "too many messages : '%d', '%s', '%s', '%s'", cur_index, tag,
              attrs && attrs[0] ? attrs[0] : "", attrs && attrs[0] && attrs[1] ? attrs[1] : "");
      okuml_sax_stop(sax, LOAD_STOP);
    }
  } else if (!data) {
    OKU_LOG(60, MODULE, 3, "Bad data parameter : cannot load messages");
    okuml_sax_stop(sax, LOAD_STOP);
  } else if (auto *entry = static_cast<table_name *>(hlec(static_cast<htab *>(data), tag))) {
    OKU_LOG(60, MODULE, 4, "Loading tag '%s' ", tag);
    dsp_msg_table *t = entry->table;
    if (cur_table && cur_index < cur_table->count) {
      OKU_LOG(60, MODULE, 5, "Not enough messages");
      okuml_sax_stop(sax, LOAD_STOP);
    } else if (!t || t->count < 0 ||
               static_cast<unsigned long>(t->count) > UINT_MAX / sizeof(dsp_msg_entry)) {
      OKU_LOG(60, MODULE, 6, "bad dsp_msg addr");
      okuml_sax_stop(sax, LOAD_STOP);
    } else {
      // A block that was never installed has given no text out: nothing else
      // points into it.
      if (t->records && !installed(t->records)) xmfree(t->records);
      size_t size = sizeof(dsp_msg_entry) * static_cast<size_t>(t->count);
      t->records = static_cast<dsp_msg_entry *>(oku_malloc(static_cast<unsigned>(size)));
      if (!t->records) {
        OKU_LOG(60, MODULE, 7, "no memory for %d messages", t->count);
        okuml_sax_stop(sax, LOAD_STOP);
      } else {
        memset(t->records, 0, size);
        cur_table = t;
        cur_index = 0;
      }
    }
  }
  okuml_free_attrs(attrs);
  return 0;
}
}  // namespace

// ---- Loading and installing ----

char *err_plugname(int set, const char *name) {
  if (set) {
    if (plugin_name) xmfree(plugin_name);
    plugin_name = nullptr;
    if (name) plugin_name = merge_str(name, nullptr);
  }
  return plugin_name;
}

char *err_set_plugin_name(const char *name) { return err_plugname(1, name); }

int err_load(const char *lang, const char *name, dsp_msg_table *table, ...) {
  // The language: EN, FR or DE; anything else reads the English file.
  const char *wanted = lang ? lang : nlppref("OKU_LANG");
  if (!wanted) wanted = "EN";
  char language[3] = "EN";
  if (!strcmp(wanted, "FR") || !strcmp(wanted, "DE")) memcpy(language, wanted, 3);
  nlsset_once(language);

  char path[PATH_ROOM];
  const char *dir = dirvusk ? dirvusk : "";
  if (plugin_name)
    snprintf(path, sizeof path, "%s%cokumend%cplugin%c%s%c%s%s.%s", dir, '/', '/', '/',
             plugin_name, '/', "oku_dsp_msg_", language, "lang");
  else
    snprintf(path, sizeof path, "%s%clang%c%s%s.%s", dir, '/', '/', "oku_dsp_msg_", language,
             "lang");
  OKU_LOG(40, MODULE, 10, "Loading file %s", path);

  okuml_sax *sax = okuml_new_sax(path, nullptr, nullptr);
  if (!sax) {
    OKU_LOG(10, MODULE, 11, "Impossible to create sax object from file '%s'", path);
    OKU_LOG(10, MODULE, 12, "Bad end");
    return fail_at(__LINE__);
  }
  std::vector<table_name> names;
  va_list ap;
  va_start(ap, table);
  for (const char *n = name; n && table;) {
    names.push_back({n, table});
    n = va_arg(ap, const char *);
    if (n) table = va_arg(ap, dsp_msg_table *);
  }
  va_end(ap);
  htab *byname = hini(128, -1, nullptr);
  if (!byname) {
    okuml_delete_sax(sax);
    OKU_LOG(10, MODULE, 12, "Bad end");
    return fail_at(__LINE__);
  }
  for (table_name &n : names) hins(byname, &n);

  cur_table = nullptr;
  cur_index = 0;
  okuml_sax_set_tag_hdlr(sax, open_dsp_msg_tag, nullptr, byname);
  int status = okuml_sax_parse(sax);
  // A table still being filled at the end of the file got fewer records than
  // it must hold: the rest would stay empty and fail every later look-up.
  if (status == 0 && cur_table && cur_index < cur_table->count) {
    OKU_LOG(10, MODULE, 13, "Not enough messages");
    status = LOAD_STOP;
  }
  cur_table = nullptr;
  okuml_delete_sax(sax);
  hfin(byname);

  switch (status) {
    case 0:
      OKU_LOG(40, MODULE, 14, "Normal end");
      return -1;
    case 1:
      OKU_LOG(10, MODULE, 15, "Impossible to load lang file");
      break;
    case 2:
      OKU_LOG(10, MODULE, 15, "Error parsing lang XML file : syntax error");
      break;
    default:
      OKU_LOG(10, MODULE, 15, "Unexpected error");
      break;
  }
  OKU_LOG(10, MODULE, 12, "Bad end");
  return fail_at(__LINE__);
}

int add_error_table(dsp_msg_table *table) {
  if (!table) {
    OKU_LOG(10, MODULE, 20, "NULL argument");
  } else if (table->id < 1 || table->id > MSG_TABLE_SLOTS || !table->records) {
    OKU_LOG(10, MODULE, 21, "Invalid index '%d'", table->id);
  } else {
    dsp_msg_table &slot = s_err_tab[table->id - 1];
    dsp_msg_entry *old = slot.records;
    slot = *table;
    if (old && !installed(old)) extend_vector(&retired_records, old);
    return -1;
  }
  OKU_LOG(10, MODULE, 22, "Bad end");
  return 0;
}

// ---- Verification ----

namespace {
void dump_table(const char *title, const dsp_msg_table &t) {
  MSG_LOG(VERIFY, 10, 30, "%s", title);
  for (int i = 0; t.records && i < t.count; ++i) {
    const dsp_msg_entry &r = t.records[i];
    MSG_LOG(VERIFY, 10, 30, "\tmsg_id : %d", t.id);
    MSG_LOG(VERIFY, 10, 30, "\terr_max : %d", t.count);
    MSG_LOG(VERIFY, 10, 30, "\terr_id : %d", r.err_id);
    MSG_LOG(VERIFY, 10, 30, "\tdef_level : %d", r.def_level);
    MSG_LOG(VERIFY, 10, 30, "\tcur_level : %d", r.cur_level);
    MSG_LOG(VERIFY, 10, 30, "\terr_type : %c", r.err_type);
    MSG_LOG(VERIFY, 10, 30, "\twait_code : %d", r.wait_code);
    MSG_LOG(VERIFY, 10, 30, "\tmsg : %s", r.msg);
  }
}

int inconsistent() {
  MSG_LOG(VERIFY, 10, 31, "Inconsistent message tables");
  verify_state = 2;
  return 0;
}

// Every slot k (1 to 46) that holds a table must hold the table of id k.
bool slots_in_order() {
  for (int k = 1; k <= MSG_TABLE_SLOTS; ++k) {
    dsp_msg_table &s = s_err_tab[k - 1];
    if (!s.records || s.id == k) continue;
    int other = 0;
    for (int l = k + 1; l <= MSG_TABLE_SLOTS && !other; ++l)
      if (s_err_tab[l - 1].id == k) other = l;
    if (!other) {
      MSG_LOG(VERIFY, 10, 32, k == MSG_TABLE_SLOTS ? "Pb 1" : "Pb 2");
      dump_table("pind1 :", s);
      if (s.id >= 1 && s.id <= MSG_TABLE_SLOTS) dump_table("pind2 : ", s_err_tab[s.id - 1]);
      return false;
    }
    MSG_LOG(VERIFY, 10, 33, "swapping index...");
    std::swap(s, s_err_tab[other - 1]);
  }
  return true;
}

// Every record j of the table must have err_id j.
bool records_in_order(dsp_msg_table &t) {
  for (int j = 0; j < t.count; ++j) {
    if (t.records[j].err_id == j) continue;
    int k = j + 1;
    while (k < t.count && t.records[k].err_id != j) ++k;
    if (k == t.count) {
      MSG_LOG(VERIFY, 10, 34, "K = %d err_max = %d Pb 4", j, t.count);
      dump_table("pind1 :", t);
      return false;
    }
    MSG_LOG(VERIFY, 10, 35, "i: '%d', j: '%d', k: '%d' (%s)", t.id, j, k, t.records[k].msg);
    MSG_LOG(VERIFY, 10, 36, "swapping err msg...");
    std::swap(t.records[j], t.records[k]);
  }
  return true;
}
}  // namespace

int verify_tables() {
  if (verify_state == 1) return -1;
  if (verify_state == 2) return inconsistent();
  if (!slots_in_order()) return inconsistent();
  for (dsp_msg_table &t : s_err_tab)
    if (t.records && !records_in_order(t)) return inconsistent();
  OKU_LOG(40, MODULE, 37, "Tables OK... Normal end");
  verify_state = 1;
  return -1;
}

int check_params(int code, int msg_id) {
  if (msg_id < 1 || msg_id > MSG_TABLE_SLOTS || !s_err_tab[msg_id - 1].records) {
    OKU_LOG(30, MODULE, 40, "No error tables for msg_id : %d", msg_id);
  } else if (code < 0 || code >= s_err_tab[msg_id - 1].count) {
    OKU_LOG(30, MODULE, 41, "Err_code exceed the max : %d", code);
  } else {
    return -1;
  }
  OKU_LOG(10, MODULE, 42, "Bad end : bad parameter");
  return 0;
}

// ---- Formatting ----

namespace {
// The record of (code, table id), after the verification; null with nl_line set.
dsp_msg_entry *lookup(const char *op, int code, int msg_id) {
  if (!verify_tables() || !check_params(code, msg_id)) return nullptr;
  dsp_msg_entry *r = &s_err_tab[msg_id - 1].records[code];
  MSG_LOG(op, 60, 43, "err_id : %d", r->err_id);
  MSG_LOG(op, 60, 43, "def_level: %d", r->def_level);
  MSG_LOG(op, 60, 43, "cur_level: %d", r->cur_level);
  MSG_LOG(op, 60, 43, "wait_code : %d", r->wait_code);
  MSG_LOG(op, 60, 43, "err_type : %c", r->err_type);
  MSG_LOG(op, 60, 43, "msg : %s", r->msg);
  return r;
}

// Formats `fmt` with parameters of known kinds, one conversion at a time, so that
// a conversion never reads an argument of another kind: integers for d i o u x X
// c, texts for s. Each conversion takes the next parameter, or the one its "%n$"
// names. False for a conversion that does not suit its parameter, a missing
// parameter, "*" widths and any other conversion.
bool format_params(char *out, size_t room, const char *fmt, int n, const int *types,
                   const uintptr_t *values) {
  std::string result;
  int next = 0;
  for (const char *p = fmt; *p;) {
    if (*p != '%') {
      result += *p++;
      continue;
    }
    if (p[1] == '%') {
      result += '%';
      p += 2;
      continue;
    }
    const char *q = p + 1;
    int index = next++;
    const char *digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q == '$' && q > digits) {
      index = q - digits > 2 ? -1 : atoi(digits) - 1;  // at most four parameters anyway
      ++q;
    } else {
      q = digits;
    }
    std::string directive = "%";
    while (*q && strchr("-+ #0'", *q)) directive += *q++;
    while (*q >= '0' && *q <= '9') directive += *q++;
    if (*q == '.') {
      directive += *q++;
      while (*q >= '0' && *q <= '9') directive += *q++;
    }
    while (*q && strchr("hlLqjzt", *q)) ++q;  // every parameter is an int or a text
    char conv = *q;
    if (!conv || index < 0 || index >= n) return false;
    directive += conv;
    char converted[DSP_MSG_TEXT_MAX];
    int written;
    if (types[index] == ERR_PARAM_INT && strchr("diouxXc", conv))
      written = snprintf(converted, sizeof converted, directive.c_str(),
                         static_cast<int>(values[index]));
    else if (types[index] == ERR_PARAM_TEXT && conv == 's')
      written = snprintf(converted, sizeof converted, directive.c_str(),
                         reinterpret_cast<const char *>(values[index]));
    else
      return false;
    if (written < 0) return false;  // a width beyond what printf can give
    result += converted;
    p = q + 1;
  }
  snprintf(out, room, "%s", result.c_str());
  return true;
}

// The plain text of an error object's message into out (DSP_MSG_TEXT_MAX bytes);
// its record, or null.
dsp_msg_entry *object_text(const char *op, err_obj *obj, char *out, int *msg_id) {
  int code;
  if (!out || !err_geterrcode(obj, &code) || !err_getmsgid(obj, msg_id)) return nullptr;
  dsp_msg_entry *r = lookup(op, code, *msg_id);
  if (!r) return nullptr;
  int wait = r->wait_code;
  if (wait == 0) {
    snprintf(out, DSP_MSG_TEXT_MAX, "%s", r->msg);
    return r;
  }
  int count = 0;
  if (wait > MAX_PARAMS || !err_getnbparams(obj, &count) || count < wait) return nullptr;
  std::vector<uintptr_t> values(count);
  std::vector<int> types(count);
  if (!err_getparam(obj, values.data(), types.data())) return nullptr;
  // The object gives its parameters newest first; the text takes them in the
  // order they were added.
  uintptr_t v[MAX_PARAMS];
  int t[MAX_PARAMS];
  for (int i = 0; i < wait; ++i) {
    v[i] = values[wait - 1 - i];
    t[i] = types[wait - 1 - i];
  }
  if (!format_params(out, DSP_MSG_TEXT_MAX, r->msg, wait, t, v)) {
    MSG_LOG(op, 10, 44, "parameters do not suit message %d of table %d", code, *msg_id);
    return nullptr;
  }
  return r;
}

// The record's text formatted with the caller's arguments into out.
dsp_msg_entry *vformat(const char *op, char *out, int code, int msg_id, va_list ap) {
  dsp_msg_entry *r = out ? lookup(op, code, msg_id) : nullptr;
  if (r) vsnprintf(out, DSP_MSG_TEXT_MAX, r->msg, ap);
  return r;
}

// Logs the failure of a formatting operation and leaves its point in nl_line.
int bad_parameter(const char *op, int line) {
  MSG_LOG(op, 60, 45, "bad parameter");
  return fail_at(line);
}
}  // namespace

int err_msg(char *out, char *type, int code, int msg_id, ...) {
  OKU_LOG(60, MODULE, 50, "Entering");
  va_list ap;
  va_start(ap, msg_id);
  dsp_msg_entry *r = vformat(__func__, out, code, msg_id, ap);
  va_end(ap);
  if (!r) return bad_parameter(__func__, __LINE__);
  if (type) *type = r->err_type;
  OKU_LOG(60, MODULE, 51, "return %s", out);
  return -1;
}

char *get_err_msg(char *type, int code, int msg_id) {
  OKU_LOG(40, MODULE, 50, "Entering");
  dsp_msg_entry *r = lookup(__func__, code, msg_id);
  if (!r) {
    bad_parameter(__func__, __LINE__);
    return nullptr;
  }
  if (type) *type = r->err_type;
  OKU_LOG(40, MODULE, 51, "return %s", r->msg);
  return r->msg;
}

int err_get_message(int *status, char *out, int code, int msg_id, const char *prefix, ...) {
  OKU_LOG(60, MODULE, 50, "Entering");
  char text[DSP_MSG_TEXT_MAX];
  va_list ap;
  va_start(ap, prefix);
  dsp_msg_entry *r = out ? vformat(__func__, text, code, msg_id, ap) : nullptr;
  va_end(ap);
  if (!r || (status && !trs_err(code, msg_id, status))) return bad_parameter(__func__, __LINE__);
  return make_dsp_msg(out, r->err_type, msg_id, code, prefix, "%s", text);
}

int get_error_msg(char *out, const char *prefix, err_obj *obj) {
  OKU_LOG(60, MODULE, 50, "Entering");
  char text[DSP_MSG_TEXT_MAX];
  int msg_id = 0;
  dsp_msg_entry *r = out ? object_text(__func__, obj, text, &msg_id) : nullptr;
  if (!r) return bad_parameter(__func__, __LINE__);
  return make_dsp_msg(out, r->err_type, msg_id, obj->code, prefix, "%s", text);
}

int get_err_jrnl_msg(char *type, char *out, int *msg_id, err_obj *obj) {
  OKU_LOG(60, MODULE, 50, "Entering");
  int id = 0;
  dsp_msg_entry *r = object_text(__func__, obj, out, &id);
  if (!r) return bad_parameter(__func__, __LINE__);
  if (type) *type = r->err_type;
  if (msg_id) *msg_id = id;
  return -1;
}

int err_jrnl(char jclass, int code, int msg_id, ...) {
  OKU_LOG(60, MODULE, 50, "Entering");
  char text[DSP_MSG_TEXT_MAX];
  va_list ap;
  va_start(ap, msg_id);
  dsp_msg_entry *r = vformat(__func__, text, code, msg_id, ap);
  va_end(ap);
  if (!r) return bad_parameter(__func__, __LINE__);
  return oku_jrnl(r->err_type, msg_id, code, jclass, "%s", text) ? -1 : 0;
}
