// What every server transaction wrapper shares: the description of one wrapper
// (transaction, version, log module, status translation), the calls through the
// primitives with the entry, success and failure logs, and the hexadecimal id text.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "client/handle.h"

struct plist;

// Stands for every non-zero status in a translation row.
constexpr int ANY_STATUS = -1;

struct StatusCode {
  int status;  // 0 ends the table
  int code;
};

// One wrapper: its transaction, the client error code each refusing status gives, and
// the code of a failure for which the primitive left none.
struct Wrap {
  const char *name;
  int version;
  int module;
  StatusCode codes[3];
  int no_code = OKUC_TRANSACTION;
};

// An identifier as the server is sent it: lower-case "%x", no prefix, no padding.
struct HexId {
  char text[9];
  explicit HexId(std::uint32_t id);
};

// Logs "Entering" under the wrapper's module.
void wrap_enter(const Wrap &w);
// Ends a wrapper: on success logs "Normal end" and answers -1; on failure translates
// the final answer's status by the wrapper's table (its no_code when the primitive
// left no code), logs "Bad end: <text>" and answers 0.
int wrap_end(okuc_handle *h, const Wrap &w, bool ok, int status);

// The list, set and argument wrappers: okuc_getlist, okuc_setlist, okuc_setarg with
// the wrapper's transaction, then wrap_end.
int wrap_getlist(okuc_handle *h, const Wrap &w, plist **list, void *value1 = nullptr, int type1 = 0,
                 void *value2 = nullptr, int type2 = 0);
int wrap_setlist(okuc_handle *h, const Wrap &w, plist *list, void *value1 = nullptr, int type1 = 0,
                 void *value2 = nullptr, int type2 = 0);
int wrap_setarg(okuc_handle *h, const Wrap &w, void *value1, int type1, void *value2 = nullptr, int type2 = 0,
                void *value3 = nullptr, int type3 = 0, void *value4 = nullptr, int type4 = 0);

// A request text: the primitives send values without changing them.
inline void *arg(const char *text) { return const_cast<char *>(text); }

// A final answer received whole through okuc_getarg; released with the object.
struct FinalAnswer {
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  FinalAnswer() = default;
  FinalAnswer(const FinalAnswer &) = delete;
  FinalAnswer &operator=(const FinalAnswer &) = delete;
  ~FinalAnswer();
  int type(int i) const { return i < argc ? types[i] : 0; }
  plist *list(int i) const;
};

// Reads the accepted parts of a final answer; false when its shape is refused (14).
using AnswerReader = bool (*)(const FinalAnswer &answer, void *out);

// okuc_getarg with up to four request values (present while not null), then the
// answer's count: exactly `exact` values when exact is not 0, else at least `least`;
// a reader, when given, takes its results. *status receives the final status.
int wrap_getarg(okuc_handle *h, const Wrap &w, int *status, int exact, int least, AnswerReader reader, void *out,
                void *value1, int type1, void *value2 = nullptr, int type2 = 0, void *value3 = nullptr,
                int type3 = 0, void *value4 = nullptr, int type4 = 0);

// The job starts (OKUBKP_EXEC and its twins): the description list and an optional
// INT4, then exactly (0, message, hex id, INT4 port) with id and port handed back.
int wrap_start_job(okuc_handle *h, const Wrap &w, plist *list, std::int32_t *extra, std::uint32_t *id,
                   std::uint32_t *port);

// A new list holding a copy of src, or null.
plist *copy_into_new(plist *src);

// A list-level property of a description; a null value leaves it out.
struct LProp {
  const char *name;
  const char *value;
};

// Sets copies of the values as list properties, so that the list reads them in the
// order given; false when one cannot be set.
bool set_lprops(plist *list, std::initializer_list<LProp> props);
