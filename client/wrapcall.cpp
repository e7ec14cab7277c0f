// The shared steps of the server transaction wrappers.
#include "client/wrapcall.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "acx/argvec.h"
#include "acx/session.h"
#include "client/primitives.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// Eight digits are the most a 32-bit id needs, so "ffffffff" and its terminator fill the nine
// bytes exactly. Id 0 becomes "0".
HexId::HexId(std::uint32_t id) { std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(id)); }

void wrap_enter(const Wrap &w) { OKU_LOG(40, w.module, 10, "Entering"); }

int wrap_end(okuc_handle *h, const Wrap &w, bool ok, int status) {
  if (ok) {
    OKU_LOG(40, w.module, 20, "Normal end");
    return -1;
  }
  // Without a valid handle there is nowhere to read or store a code, so the failure is just
  // logged.
  if (!okuc_valid(h)) {
    okuc_log_badend_text(w.name, w.module, 30);
    return 0;
  }
  // The primitive's code stands unless a row of the table matches the status.
  int code = h->last_error;
  for (const StatusCode &c : w.codes) {
    // Rows left out of a Wrap are zero-filled, so {{1, OKUC_TP_LOCKED}} stops at its second row. A
    // full table of three ends with the loop.
    if (c.status == 0) break;
    // The first match wins, so an ANY_STATUS row has to come after the specific ones. With the
    // single row for status 1, status 5 matches nothing and status 1 gives the locked code.
    if (status == c.status || (c.status == ANY_STATUS && status != 0)) {
      code = c.code;
      break;
    }
  }
  h->last_error = code ? code : w.no_code;
  okuc_log_badend_text(w.name, w.module, 30, okuc_errmsg(h->last_error));
  return 0;
}

int wrap_getlist(okuc_handle *h, const Wrap &w, plist **list, void *value1, int type1, void *value2, int type2) {
  wrap_enter(w);
  // Starts at 0, which matches no row, so a call that fails before any status arrives keeps the
  // primitive's own code.
  int status = 0;
  const bool ok = okuc_getlist(h, w.name, w.version, list, value1, type1, value2, type2, &status);
  return wrap_end(h, w, ok, status);
}

int wrap_setlist(okuc_handle *h, const Wrap &w, plist *list, void *value1, int type1, void *value2, int type2) {
  wrap_enter(w);
  int status = 0;
  const bool ok = okuc_setlist(h, w.name, w.version, list, value1, type1, value2, type2, &status);
  return wrap_end(h, w, ok, status);
}

int wrap_setarg(okuc_handle *h, const Wrap &w, void *value1, int type1, void *value2, int type2, void *value3,
                int type3, void *value4, int type4) {
  wrap_enter(w);
  int status = 0;
  const bool ok =
      okuc_setarg(h, w.name, w.version, value1, type1, value2, type2, value3, type3, value4, type4, &status);
  return wrap_end(h, w, ok, status);
}

FinalAnswer::~FinalAnswer() {
  if (values || types) dts_free(argc, values, types, -1);
}

// type() gives 0 for an index past the end, so values[i] is not read for an answer that is too
// short.
plist *FinalAnswer::list(int i) const { return type(i) == DTS_LIST ? static_cast<plist *>(values[i]) : nullptr; }

// The answer is released when this function returns, so a reader must copy whatever it wants to
// keep into out.
int wrap_getarg(okuc_handle *h, const Wrap &w, int *status, int exact, int least, AnswerReader reader, void *out,
                void *value1, int type1, void *value2, int type2, void *value3, int type3, void *value4,
                int type4) {
  wrap_enter(w);
  int local = 0;
  if (!status) status = &local;
  void *values[4] = {value1, value2, value3, value4};
  int types[4] = {type1, type2, type3, type4};
  int count = 0;
  while (count < 4 && values[count]) ++count;
  FinalAnswer answer;
  bool ok = okuc_getarg(h, w.name, w.version, count, values, types, &answer.argc, &answer.values, &answer.types,
                        status);
  if (ok) {
    // With exact 4, just four values pass; with exact 0 and least 2, two or more do.
    const bool fits = exact ? answer.argc == exact : answer.argc >= least;
    // The count is checked before the reader runs, which lets readers use fixed positions when the
    // caller asks for an exact count.
    if (!fits || (reader && !reader(answer, out))) {
      okuc_set_fault(h, OKUC_TRANSACTION, OKUC_FAULT_UNREADABLE);
      ok = false;
    }
  }
  return wrap_end(h, w, ok, *status);
}

namespace {
struct JobKey {
  std::uint32_t *id;
  std::uint32_t *port;
};

bool read_job_key(const FinalAnswer &answer, void *out) {
  if (answer.type(2) != DTS_ASCIIZ || answer.type(3) != DTS_INT4 || !answer.values[2] || !answer.values[3])
    return false;
  auto *key = static_cast<JobKey *>(out);
  unsigned id = 0;
  // Both results are written after this last check, so a refused answer leaves the caller's
  // variables untouched. The text "1f" gives id 31.
  if (std::sscanf(static_cast<const char *>(answer.values[2]), "%x", &id) != 1) return false;
  *key->id = id;
  *key->port = static_cast<std::uint32_t>(*static_cast<std::int32_t *>(answer.values[3]));
  return true;
}
}  // namespace

int wrap_start_job(okuc_handle *h, const Wrap &w, plist *list, std::int32_t *extra, std::uint32_t *id,
                   std::uint32_t *port) {
  // The key holds the caller's own pointers and read_job_key writes straight through them, so
  // neither may be null. A null extra is simply left out of the request.
  JobKey key{id, port};
  return wrap_getarg(h, w, nullptr, 4, 0, read_job_key, &key, list, DTS_LIST, extra, DTS_INT4);
}

plist *copy_into_new(plist *src) {
  plist *copy = newlist();
  // A partly filled copy is freed, so the caller gets a complete list or null.
  if (copy && !copy_list(src, copy)) {
    freelist(copy);
    return nullptr;
  }
  return copy;
}

bool set_lprops(plist *list, std::initializer_list<LProp> props) {
  // Properties are pushed at the head: the last one first.
  for (auto p = std::rbegin(props); p != std::rend(props); ++p) {
    // A null value is skipped without counting as a failure.
    if (!p->value) continue;
    char *copy = merge_str(p->value, nullptr);
    // On success the list keeps the copy; on failure it is freed here. Properties set in earlier
    // rounds stay on the list, so after false the caller still holds a partly filled one.
    if (!copy || !xlputprop(list, p->name, copy)) {
      if (copy) xmfree(copy);
      return false;
    }
  }
  return true;
}
