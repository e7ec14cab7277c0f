// The command object, the generic error object and the front end's error record
// with its table of codes and report texts.
#include "cmdline/cmdobj.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "client/handle.h"
#include "cmdline/argbox.h"
#include "cmdline/mlcutil.h"
#include "cmdline/paramtext.h"

// Keeps the state of a run in a command object and turns its failures into printable text. Setters
// on the command object pass the code, argument and comment to an akerr, whose attached mlcerr
// record holds the argument; mlcobj_error_string later reads them back through two tables, one of
// code rows and one of report texts. Each layer checks a magic number before it touches a
// structure, so null is answered with a failure value. Freeing the command object also releases
// its boxes, error, words and client handle, so they must not be used afterwards.
mlcobj *pmlc = nullptr;
// This global is separate from the field of the same name in the command object; mlcobj_mystderr
// reads the field, not this variable.
FILE *mystderr = nullptr;

// Rows are found by a linear search on the code, so their order is free (32 follows 200), but the
// AKERR_NONE row must stay last because it ends the search. A row alone prints nothing: the code
// also needs an entry in REPORT_TEXTS.
const akerr_row mlc_error_tab[] = {
    {0, 0, "Unknown error"},
    {1, 0, "MLC_ERROR_DEFAULT"},
    {10, 0, "MLC_ERROR_INVALID_PARAMETER_1"},
    {11, 0, "MLC_ERROR_INVALID_PARAMETER_2"},
    {12, 0, "MLC_ERROR_INVALID_PARAMETER_3"},
    {13, 0, "MLC_ERROR_INVALID_PARAMETER_4"},
    {14, 0, "MLC_ERROR_INVALID_PARAMETER_5"},
    {20, 0, "MLC_ERROR_ARGUMENT_NOT_FIND"},
    {21, 0, "MLC_ERROR_ARGUMENT_NUMBER"},
    {30, 0, "MLC_ERROR_INVALID_OBJECT"},
    {31, 0, "you have set an invalid action"},
    {40, 0, "okuc couldn't find input file name expected with '-I' option"},
    {41, 0, "okuc couldn't find output file name expected with '-O' option"},
    {50, 0, "okuc fails to load the parameters list"},
    {51, 0, "MLC_ERROR_ARGVALUE_MISSED"},
    {52, 0, "MLC_ERROR_ARGUMENT_MISSED"},
    {53, 0, "Too much brackets found in the command line"},
    {54, 0, "Too much caracters '=' found in the command line"},
    {60, 0, "MLC_ERROR_INPUT_READ"},
    {71, 0, "MLC_ERROR_INPUTFILE_OPEN"},
    {72, 0, "MLC_ERROR_INPUTFILE_NOT_EXIST"},
    {73, 0, "MLC_ERROR_INPUTFILE_PARSING"},
    {74, 0, "MLC_ERROR_INPUTFILE_CLOSE"},
    {80, 0, "okuc couldn't parse the standart input"},
    {81, 0, "MLC_ERROR_INPUTSTD_SET"},
    {90, 0, "okuc couldn't write to the output"},
    {100, 0, "MLC_ERROR_OUTPUTFILE_OPEN"},
    {101, 0, "MLC_ERROR_OUTPUTFILE_WRITING"},
    {102, 0, "MLC_ERROR_OUTPUTFILE_CLOSE"},
    {110, 0, "MLC_ERROR_DATALIST_CHECK"},
    {111, 0, "MLC_ERROR_FUNCTION_AFFECTATION"},
    {120, 0, "Verify the content of the okuc preference file"},
    {121, 0, "MLC_ERROR_INIT_TOOLS"},
    {200, 0, "MLC_ERROR_EXECUTING_FUNCTION"},
    {32, 0, "okuc needs an okumen object"},
    {33, 0, "okuc needs an action to execute"},
    {130, 0, "okuc connection fails, please verify login information"},
    // A session that was open and then failed: the connection went away, or the
    // server answered something that is not an answer (what the client library
    // reports as a lost connection or an unreadable answer).
    {131, 0, "okuc lost the connection to the backup server"},
    {132, 0, "okuc couldn't read the answer of the backup server"},
    {201, 0, "MLC_ERROR_ARGUMENT_FUNCTION"},
    {202, 0, "MLC_ERROR_RETURNING_FUNCTION"},
    {203, 0, "MLC_ERROR_BAD_VALUE"},
    {210, 0, "okuc couldn't load the help file"},
    {211, 0, "okuc couldn't load the index help file"},
    {212, 0, "MLC_ERROR_UNKNOWN_INDEX"},
    {55, 0, "MLC_ERROR_ARGUMENT_NOT_USED"},
    {56, 0, "MLC_ERROR_UNKNOWN_ARGUMENT"},
    {213, 0, "okuc couldn't parse the help file"},
    {75, 0, "MLC_ERROR_INPUTFILE_NEEDED"},
    {3, 0, "okuc can connect to backup server version >= 4.1.8"},
    {22, 0, "An option in the command line is deprecated"},
    {AKERR_NONE, 0, nullptr},
};

namespace {
// What "Error: %s" shows for a code: the table text itself, or a format filled with
// the argument text; codes absent here show nothing.
struct ReportText {
  std::uint16_t code;
  const char *format;  // null: the table text
};
// Formats receive the argument text first and the input line number second, so a %s must come
// before any %d. Only 73 uses the number; the surplus argument is ignored by the others.
constexpr ReportText REPORT_TEXTS[] = {
    {31, nullptr},  {40, nullptr},  {41, nullptr},  {50, nullptr},  {53, nullptr},  {54, nullptr},
    {80, nullptr},  {90, nullptr},  {120, nullptr}, {32, nullptr},  {33, nullptr},  {130, nullptr},
    {131, nullptr}, {132, nullptr}, {210, nullptr}, {211, nullptr}, {213, nullptr}, {3, nullptr},
    {71, "okuc couldn't open the input file <%s>"},
    {72, "okuc couldn't find the input file <%s>"},
    {73, "while parsing the input file <%s> at the line %d"},
    {74, "okuc couldn't close the input file <%s>"},
    {100, "okuc couldn't open the output file <%s>"},
    {101, "okuc couldn't write to the output file <%s>"},
    {102, "okuc couldn't close the output file <%s>"},
    {201, "Parameter needed <%s>"},
    {203, "Bad value for <%s>"},
};
}  // namespace

// ---- akerr ----

static bool ak_valid(const akerr *e) { return e && e->magic == AKERR_MAGIC; }

// The module goes in the upper 16 bits and the code starts as AKERR_NONE, so module 1 begins as
// 0x1FFFF. A new error therefore reads as 65535 and not as 0 until a code is set. The table is
// kept by pointer and must outlive the error.
akerr *akerr_alloc(int module, const akerr_row *table) {
  if (module == 0) return nullptr;
  auto *e = static_cast<akerr *>(std::calloc(1, sizeof(akerr)));
  if (!e) return nullptr;
  e->magic = AKERR_MAGIC;
  e->table = table;
  e->code = (static_cast<std::uint32_t>(module) << 16) | AKERR_NONE;
  e->modify = 1;
  return e;
}

// The attached record is handed to release only when both are present; with a null release it
// stays with the caller.
int akerr_free(akerr *e, void (*release)(void *)) {
  if (!ak_valid(e)) return -1;
  std::free(e->comment);
  if (e->blub && release) release(e->blub);
  e->magic = 0;
  std::free(e);
  return 0;
}

const akerr_row *akerr_errblock(akerr *e) {
  if (!ak_valid(e) || !e->table) return nullptr;
  const std::uint16_t code = e->code & 0xFFFF;
  // The end row stops the loop before it is compared, so an error still at AKERR_NONE yields null
  // rather than the end row with its null text.
  for (int i = 0; i < 65535 && e->table[i].code != AKERR_NONE; ++i)
    if (e->table[i].code == code) return &e->table[i];
  return nullptr;
}

// This returns the whole value with the module bits; mlcerr_error gives the bare code.
std::uint32_t akerr_error(akerr *e) { return ak_valid(e) ? e->code : AKERR_NONE; }
int akerr_modify(akerr *e) { return ak_valid(e) ? e->modify : 0; }
const char *akerr_comment(akerr *e) { return ak_valid(e) ? e->comment : nullptr; }
void *akerr_blub(akerr *e) { return ak_valid(e) ? e->blub : nullptr; }

int akerr_set_tab(akerr *e, const akerr_row *table) {
  if (!ak_valid(e)) return -1;
  e->table = table;
  return 0;
}
// The stored comment must be malloc memory, since akerr_free passes it to std::free.
int akerr_set_comment(akerr *e, const char *text) {
  return ak_valid(e) && mlc_replace(&e->comment, text) ? 0 : -1;
}
int akerr_set_modify(akerr *e, int flag) {
  if (!ak_valid(e)) return -1;
  e->modify = flag;
  return 0;
}
// Only the pointer is stored, and a record attached earlier is not released here.
int akerr_set_blub(akerr *e, void *record) {
  if (!ak_valid(e)) return -1;
  e->blub = record;
  return 0;
}
int akerr_set_error(akerr *e, int code) {
  if (!ak_valid(e)) return -1;
  // With modify at 0 the code stays as it is, yet the call still returns 0. Otherwise only the low
  // half changes: 0x1FFFF set to 72 becomes 0x10048, which keeps the module that record_of checks.
  if (e->modify) e->code = (e->code & 0xFFFF0000u) | (static_cast<std::uint32_t>(code) & 0xFFFF);
  return 0;
}

// ---- mlcerr ----

static mlcerr *record_of(akerr *e) {
  // The module is checked before the cast because blub is untyped, and only module 1 stores an
  // mlcerr there.
  if (!ak_valid(e) || (e->code >> 16) != 1) return nullptr;
  auto *r = static_cast<mlcerr *>(e->blub);
  return r && r->magic == MLCERR_MAGIC ? r : nullptr;
}

static void release_record(void *p) {
  auto *r = static_cast<mlcerr *>(p);
  r->magic = 0;
  std::free(r->argument);
  std::free(r);
}

akerr *mlcerr_alloc() {
  akerr *e = akerr_alloc(1, mlc_error_tab);
  auto *r = static_cast<mlcerr *>(std::calloc(1, sizeof(mlcerr)));
  // The argument is allocated only if both structures exist, so on failure there is no argument
  // text to free. The record is not yet attached at this point, which is why it is freed
  // separately and akerr_free gets no release function.
  if (!e || !r || !(r->argument = mlc_strdup(""))) {
    std::free(r);
    akerr_free(e, nullptr);
    return nullptr;
  }
  r->magic = MLCERR_MAGIC;
  e->blub = r;
  return e;
}

// An error without a valid mlcerr record is refused and nothing of it is freed.
int mlcerr_free(akerr *e) {
  if (!record_of(e)) return -1;
  return akerr_free(e, release_record);
}

// Returns 0 for an invalid error or another module, and 65535 while no code has been set.
int mlcerr_error(akerr *e) { return ak_valid(e) && (e->code >> 16) == 1 ? static_cast<int>(e->code & 0xFFFF) : 0; }
int mlcerr_set_error(akerr *e, int code) { return akerr_set_error(e, code); }
const char *mlcerr_argument(akerr *e) {
  mlcerr *r = record_of(e);
  return r ? r->argument : nullptr;
}
// Null is stored as an empty text, so the argument stays a readable string.
int mlcerr_set_argument(akerr *e, const char *text) {
  mlcerr *r = record_of(e);
  return r && mlc_replace(&r->argument, text ? text : "") ? 0 : -1;
}
const char *mlcerr_comment(akerr *e) { return akerr_comment(e); }
int mlcerr_set_comment(akerr *e, const char *text) { return akerr_set_comment(e, text); }
int mlcerr_modify(akerr *e) { return akerr_modify(e); }
int mlcerr_set_modify(akerr *e, int flag) { return akerr_set_modify(e, flag); }

// Takes the row for the current code, then looks for the same code in REPORT_TEXTS. The result is
// a new text for the caller to free, or null when there is nothing to show.
char *mlcerr_error_string(akerr *e) {
  mlcerr *r = record_of(e);
  const akerr_row *row = akerr_errblock(e);
  if (!r || !row) return nullptr;
  for (const ReportText &t : REPORT_TEXTS) {
    if (t.code != row->code) continue;
    if (!t.format) return mlc_strdup(row->text);
    const char *arg = r->argument ? r->argument : "";
    // A format with an empty name in it would be useless, so these codes give null. Code 73 is the
    // exception, because its line number still helps without a file name.
    if (!*arg) {
      if (t.code != 73) return nullptr;
      return mlc_strdup(("while parsing the input file at the line " + std::to_string(mlc_getline_error())).c_str());
    }
    // The argument may be as long as the user made it: size the text to fit.
    const int n = std::snprintf(nullptr, 0, t.format, arg, mlc_getline_error());
    // The measured length leaves out the ending null, hence the extra byte: code 72 with "a.txt"
    // measures 41 characters and gets 42 bytes.
    auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (text) std::snprintf(text, static_cast<size_t>(n) + 1, t.format, arg, mlc_getline_error());
    return text;
  }
  // Codes with a table row but no report text, such as 200, end here.
  return nullptr;
}

// ---- mlcobj ----

static bool valid(const mlcobj *o) {
  if (o && o->magic == MLCOBJ_MAGIC) return true;
  nl_line = 1;
  OKU_LOG(60, MLC_MOD_OBJECT, 1, "BAD END.");
  return false;
}

mlcobj *mlcobj_alloc() {
  auto *o = static_cast<mlcobj *>(std::calloc(1, sizeof(mlcobj)));
  if (!o) return nullptr;
  o->argbox = mlc_argbox_alloc();
  o->resbox = mlc_argbox_alloc();
  o->filterbox = mlc_argbox_alloc();
  o->error = mlcerr_alloc();
  // The magic is set before the parts are checked because mlcobj_free refuses an object without
  // it, and the failure path relies on that call to release whatever was allocated.
  o->magic = MLCOBJ_MAGIC;
  if (!o->argbox || !o->resbox || !o->filterbox || !o->error) {
    mlcobj_free(o);
    return nullptr;
  }
  return o;
}

int mlcobj_free(mlcobj *o) {
  if (!valid(o)) return -1;
  o->magic = 0;
  int rc = 0;
  // Boxes may be null when allocation stopped halfway. A box that fails to free only turns the
  // result into -1; the remaining parts are still released.
  for (mlc_argbox *b : {o->argbox, o->resbox, o->filterbox})
    if (b && mlc_argbox_free(b) < 0) rc = -1;
  if (o->error && mlcerr_free(o->error) < 0) rc = -1;
  std::free(o->object);
  std::free(o->type);
  std::free(o->property);
  // The object owns its client handle by this point, so a handle given to mlcobj_set_pokuc must
  // not also be freed elsewhere.
  if (o->pokuc) okuc_free(o->pokuc);
  std::free(o);
  return rc;
}

#define MLC_GETTER(type, name, field) \
  type mlcobj_##name(mlcobj *o) { return valid(o) ? o->field : nullptr; }
// The getters lend the object's own pointers, and null can mean either an invalid object or an
// unset field. The matching setters just overwrite the field, so a box being replaced has to be
// released by the caller.
MLC_GETTER(okuc_handle *, pokuc, pokuc)
MLC_GETTER(const mlc_command *, block, block)
MLC_GETTER(mlc_argbox *, argbox, argbox)
MLC_GETTER(mlc_argbox *, resbox, resbox)
MLC_GETTER(mlc_argbox *, filterbox, filterbox)
MLC_GETTER(char *, object, object)
MLC_GETTER(char *, type, type)
MLC_GETTER(char *, property, property)
MLC_GETTER(FILE *, mystderr, mystderr)
MLC_GETTER(mlc_func, func, func)
MLC_GETTER(mlc_func, exception, exception)
#undef MLC_GETTER

#define MLC_SETTER(type, name, field) \
  int mlcobj_set_##name(mlcobj *o, type v) { \
    if (!valid(o)) return -1;               \
    o->field = v;                           \
    return 0;                               \
  }
MLC_SETTER(okuc_handle *, pokuc, pokuc)
MLC_SETTER(mlc_argbox *, argbox, argbox)
MLC_SETTER(mlc_argbox *, resbox, resbox)
MLC_SETTER(mlc_argbox *, filterbox, filterbox)
MLC_SETTER(FILE *, mystderr, mystderr)
MLC_SETTER(mlc_func, func, func)
MLC_SETTER(mlc_func, exception, exception)
#undef MLC_SETTER

int mlcobj_set_object(mlcobj *o, const char *w) { return valid(o) && mlc_replace(&o->object, w) ? 0 : -1; }
// The validity test comes first so that the field's address is not formed from a bad object.
int mlcobj_set_type(mlcobj *o, const char *w) { return valid(o) && mlc_replace(&o->type, w) ? 0 : -1; }
int mlcobj_set_property(mlcobj *o, const char *w) { return valid(o) && mlc_replace(&o->property, w) ? 0 : -1; }

// An invalid object gives 0, while a valid one with no error set yet gives 65535.
int mlcobj_error(mlcobj *o) { return valid(o) ? mlcerr_error(o->error) : 0; }
char *mlcobj_error_string(mlcobj *o) { return valid(o) ? mlcerr_error_string(o->error) : nullptr; }
const char *mlcobj_argerror(mlcobj *o) { return valid(o) ? mlcerr_argument(o->error) : nullptr; }
const char *mlcobj_comment(mlcobj *o) { return valid(o) ? mlcerr_comment(o->error) : nullptr; }
// A result of 0 does not prove the code changed, since an error closed through mlcobj_set_moderror
// keeps its old one.
int mlcobj_set_error(mlcobj *o, int code) { return valid(o) ? mlcerr_set_error(o->error, code) : -1; }
int mlcobj_set_moderror(mlcobj *o, int flag) { return valid(o) ? mlcerr_set_modify(o->error, flag) : -1; }
int mlcobj_set_argerror(mlcobj *o, const char *t) { return valid(o) ? mlcerr_set_argument(o->error, t) : -1; }
int mlcobj_set_comerror(mlcobj *o, const char *t) { return valid(o) ? mlcerr_set_comment(o->error, t) : -1; }

void mlcobj_fail(mlcobj *o, int code, const char *argument, const char *comment) {
  // The code is set before the error is reopened, so a closed error keeps its earlier code through
  // this call and accepts a new one only from the next call on. Argument and comment ignore the
  // flag and are replaced either way.
  mlcobj_set_error(o, code);
  mlcobj_set_moderror(o, 1);
  // Null leaves the text of an earlier failure in place; pass an empty string to clear it.
  if (argument) mlcobj_set_argerror(o, argument);
  if (comment) mlcobj_set_comerror(o, comment);
}
