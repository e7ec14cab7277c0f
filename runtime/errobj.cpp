// Error objects and the status classes of the message tables.
#include "runtime/errobj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
constexpr int MODULE = 4900;
constexpr int TEXT_MAX = 1024;  // room of a parameter's text, zero byte included

// The refusal every operation shares: a null object or one without the magic.
bool refused(const err_obj *obj) { return !obj || obj->magic != ERR_OBJ_MAGIC; }

}  // namespace

// Each refusal names the operation that writes it.
#define ERR_REFUSE(fields)                                     \
  do {                                                         \
    if (fields) OKU_LOG(40, MODULE, 1, "Bad parameter");       \
    OKU_LOG(10, MODULE, 2, "Bad end : Bad parameter");         \
    return 0;                                                  \
  } while (0)

// Accepts any non-null object, since one without the magic is just what it prepares. The parameter
// list is forgotten, not freed, so an object set up by err_init goes through err_free instead.
int err_zero(err_obj *obj) {
  if (!obj) ERR_REFUSE(false);
  obj->magic = 0;
  obj->code = 0;
  obj->msg_id = 0;
  obj->params = nullptr;
  return -1;
}

// Reads the magic before writing anything, so a new object needs known contents first, which
// err_zero gives. When the list is reused, code and msg_id keep their old values.
int err_init(err_obj *obj) {
  if (!obj) ERR_REFUSE(false);
  if (obj->magic == ERR_OBJ_MAGIC && obj->params) {
    razlist(obj->params);
    return -1;
  }
  // The list is made before any field is written, so the object stays as it was when memory runs
  // out.
  plist *list = newlist();
  if (!list) {
    OKU_LOG(10, MODULE, 3, "Bad end : no memory");
    return 0;
  }
  obj->code = 0;
  obj->msg_id = 0;
  obj->params = list;
  obj->magic = ERR_OBJ_MAGIC;
  return -1;
}

// Clears the magic through err_zero at the end, so a second call is refused and the list is not
// freed twice.
int err_free(err_obj *obj) {
  if (refused(obj)) ERR_REFUSE(false);
  freelist(obj->params);
  return err_zero(obj);
}

// Parameters belong to one message, so the old ones go first. Call this before err_addparam: in
// the other order the parameters just added would be lost.
int err_seterrcode(err_obj *obj, int code, int msg_id) {
  if (refused(obj)) ERR_REFUSE(true);
  razlist(obj->params);
  obj->code = code;
  obj->msg_id = msg_id;
  return -1;
}

int err_addparam(err_obj *obj, const void *value, int type) {
  if (refused(obj) || !value || (type != ERR_PARAM_INT && type != ERR_PARAM_TEXT))
    ERR_REFUSE(true);
  char text[TEXT_MAX];
  if (type == ERR_PARAM_INT) {
    int32_t n;
    // Copied as bytes, so the caller's integer need not be aligned.
    memcpy(&n, value, sizeof n);
    snprintf(text, sizeof text, "%d", static_cast<int>(n));
  } else {
    snprintf(text, sizeof text, "%s", static_cast<const char *>(value));
  }
  plist_elem *elem = xaddelem(obj->params);
  if (!elem) {
    OKU_LOG(10, MODULE, 4, "Bad end : cannot add the parameter");
    return 0;
  }
  // The property's name is the parameter's type.
  char *copy = merge_str(text, nullptr);
  // The name is what err_getparam turns back into the type with atoi. On failure the element is
  // taken out again: left without a property, it would make err_getparam refuse the whole object.
  if (!copy || !xputprop(elem, type == ERR_PARAM_INT ? "0" : "1", copy)) {
    if (copy) xmfree(copy);
    xrmvelem(elem, obj->params);
    OKU_LOG(10, MODULE, 4, "Bad end : cannot add the parameter");
    return 0;
  }
  return -1;
}

// Walks the list from its head and undoes the text form made by err_addparam. A returned text
// address points into the object's list, so use it before the parameters are emptied or freed.
int err_getparam(err_obj *obj, uintptr_t *values, int *types) {
  if (refused(obj) || !values || !types) ERR_REFUSE(true);
  int i = 0;
  for (plist_elem *e = obj->params->elems; e; e = e->next, ++i) {
    plist_prop *p = e->props;
    int type = p ? atoi(p->name) : -1;
    // A bad element stops the walk after earlier entries were written, so the arrays may be partly
    // filled when the answer is 0.
    if (!p || !p->value || (type != ERR_PARAM_INT && type != ERR_PARAM_TEXT)) ERR_REFUSE(true);
    types[i] = type;
    // Integers are kept as decimal text. strtoul accepts the minus sign and wraps, and the low 32
    // bits are the pattern: "-5" gives 0xFFFFFFFB.
    if (type == ERR_PARAM_INT)
      values[i] = static_cast<uint32_t>(strtoul(p->value, nullptr, 10));
    else
      values[i] = reinterpret_cast<uintptr_t>(p->value);
  }
  return -1;
}

int err_getnbparams(err_obj *obj, int *count) {
  if (refused(obj) || !count) ERR_REFUSE(true);
  *count = xnbrnodes(obj->params);
  return -1;
}

int err_geterrcode(err_obj *obj, int *code) {
  if (refused(obj) || !code) ERR_REFUSE(true);
  *code = obj->code;
  return -1;
}

int err_getmsgid(err_obj *obj, int *msg_id) {
  if (refused(obj) || !msg_id) ERR_REFUSE(true);
  *msg_id = obj->msg_id;
  return -1;
}

// ---- Status classes ----

namespace {
// One row per table id (index id-1): the codes giving 0, those giving 1 and
// "code=class" pairs for the other classes; every code not listed gives 2.
// A row marked unknown has no classes at all.
struct status_row {
  // Tested before the lists. Without the mark, an unknown table would look like row 13, whose
  // empty lists give 2 for every code.
  bool unknown;
  // Searched before the other two lists, so a code found here is settled.
  const char *zero;
  const char *one;
  const char *other;
};

// Rows are found by position, so their order must follow the table ids, and the size must agree
// with the upper bound tested in trs_err. For table 7, code 62 is in neither plain list but
// matches "62=4", giving 4; code 0 is in no list there and gives 2.
constexpr status_row status_table[46] = {
    /* 1 */ {false, "0 4 12 13 19 20 28 29", "2 9 15 26 35", ""},
    /* 2 */ {false, "0 3 15 16 22 28 34 39", "2 5 8 10 12 14", ""},
    /* 3 */
    {false,
     "0 4 15 17 18 24 47 50 51 96 97 116 117 131 141 148 150 158 172 173 174 204 205 209 211 "
     "212 217 226 235 242",
     "2 6 20 26 35 38 49 53 61 62 67 79 102 122 184 187 207", "8=6 151=7"},
    /* 4 */ {false, "0 3 11 12 13 19 20", "1 5 15 21 28", ""},
    /* 5 */ {false, "0 3 13 21 22 28 38", "2 4 14 24 30 34 35 40 48", ""},
    /* 6 */ {false, "0 4 9 19 28", "2 6", ""},
    /* 7 */
    {false, "3 15 25 39 42 45 52 60 71 79 81 82 86 101 104 113",
     "5 17 27 32 40 43 48 55 63 97", "62=4 67=5 75=5 76=5 77=5 78=5 80=5 83=5"},
    /* 8 */ {false, "0 21 32", "7 19 25 33", ""},
    /* 9 */ {false, "0", "", ""},
    /* 10 */ {false, "0 5 12", "3 10", ""},
    /* 11 */
    {false, "0 6 7 33 34 42 45 57 71 72 87 103 104 106 121 122",
     "3 16 20 21 37 39 43 48 50 53 60 64 68 77 91 93 94 109 112", ""},
    /* 12 */ {true, "", "", ""},
    /* 13 */ {false, "", "", ""},
    /* 14 */
    {false,
     "0 4 22 29 30 37 40 61 62 63 64 65 79 101 110 121 122 123 139 148 165 181 183",
     "1 12 14 25 33 38 43 48 54 82 85 88 90 143 145 151 154 170 172", "104=9"},
    /* 15 */ {false, "0 7 19 32 46 59 72 77", "1 4 11 14 25 28 36 43 49 52 64", ""},
    /* 16 */ {false, "0", "", ""},
    /* 17 */ {false, "0 5 9 12 14 17 22", "", ""},
    /* 18 */ {false, "0 6 10 32 41 46 47 50 57 61 62 68 71", "", ""},
    /* 19 */
    {false, "4 6 8 23 28 34 40 47 50 67 70 80 89 101 102 105 121 122", "114", "1=9 119=10"},
    /* 20 */ {false, "0 4 6 11 16 21 26 31 36 40 44 45 55", "", "32=8 33=8 34=8 35=8"},
    /* 21 */ {false, "", "", ""},
    /* 22 */ {false, "0 3 22 34", "", ""},
    /* 23 */ {false, "4 6 7 9", "1", ""},
    /* 24 */ {false, "0 5 8 13 17", "", ""},
    /* 25 */ {false, "10 11 19 59 75 88 143", "", ""},
    /* 26 */ {false, "37 43 56 82", "", ""},
    /* 27 */
    {false, "0 2 4 8 11 15 20 25 27 29 30 34 37 38 44 55 57 63 67 76 78 83 88", "", ""},
    /* 28 */ {false, "3 4 10 11 12 14 17 18 19 23 24", "", ""},
    /* 29 */ {false, "0 5 6 7 8 30 31 32 33 35 36 44 72", "", ""},
    /* 30 */ {false, "", "", ""},
    /* 31 */ {false, "5 12 25", "", ""},
    /* 32 */ {false, "2 15 22 35", "", ""},
    /* 33 */ {true, "", "", ""},
    /* 34 */ {true, "", "", ""},
    /* 35 */ {true, "", "", ""},
    /* 36 */ {true, "", "", ""},
    /* 37 */ {false, "", "", ""},
    /* 38 */ {false, "", "", ""},
    /* 39 */ {false, "", "", ""},
    /* 40 */ {false, "", "", ""},
    /* 41 */ {false, "0 5 21 22 28 36 37 46 47 48", "", ""},
    /* 42 */ {false, "", "", ""},
    /* 43 */ {false, "", "", ""},
    /* 44 */ {false, "2 15 22 35", "", ""},
    /* 45 */ {true, "", "", ""},
    /* 46 */ {true, "", "", ""},
};

bool ignore_bad_msg_id = false;

// True when `code` is one of the blank-separated numbers of `list`.
bool listed(const char *list, int code) {
  // Each strtol call leaves `end` after the number it read, and the next turn starts there. Whole
  // numbers are compared, so code 1 does not match "12".
  for (char *end; *list; list = end) {
    long n = strtol(list, &end, 10);
    // No digits were read, so `end` has not moved; going on would loop forever.
    if (end == list) break;
    if (n == code) return true;
  }
  return false;
}

// The class of "code=class" in `pairs`, or -1.
int paired(const char *pairs, int code) {
  // For code 67 in "62=4 67=5", the first turn reads 62 and 4 and moves on; the second matches and
  // returns 5. Since the listed classes are not negative, -1 can mean "not found".
  for (char *end; *pairs; pairs = end) {
    long n = strtol(pairs, &end, 10);
    if (end == pairs || *end != '=') break;
    long cls = strtol(end + 1, &end, 10);
    if (n == code) return static_cast<int>(cls);
  }
  return -1;
}
}  // namespace

// Tries the lists in the order zero, one, other and falls back to 2. On failure *status is left
// unwritten, so check the answer before using it.
int trs_err(int code, int msg_id, int *status) {
  if (!status || msg_id < 1 || msg_id > 46) {
    OKU_LOG(10, MODULE, 5, "Bad end : Bad parameter");
    return 0;
  }
  const status_row &row = status_table[msg_id - 1];
  if (row.unknown) {
    if (!ignore_bad_msg_id) {
      OKU_LOG(10, MODULE, 5, "Bad end : Bad parameter");
      return 0;
    }
    *status = 2;
    return -1;
  }
  if (listed(row.zero, code))
    *status = 0;
  else if (listed(row.one, code))
    *status = 1;
  else if (int cls = paired(row.other, code); cls >= 0)
    *status = cls;
  else
    *status = 2;
  return -1;
}

// Nothing sets the flag back to false.
void trs_ignore_bad_msg_id() { ignore_bad_msg_id = true; }
