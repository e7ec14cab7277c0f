/*
 * Builds and posts the journal screens' requests, takes their answers apart and frees the records
 * when they come back. The type of a slot decides how its value is read and how it is freed, so a
 * value that leaves a record has its slot marked DTS_NOT_AN_ARG. A screen keeps a pointer to a
 * posted record; once it drops that pointer, the record waits in the orphan list until
 * jrnl_request_freed or jrnl_orphan_freed meets it again.
 */
#include "console/backup_restore/jrnl_requests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

tsa *jrnl_new_request(const char *trans, int version, int argc, const char *src, const char *dest, int table,
                      int code) {
  tsa *req = acx_new_trans(global_curhost, "OKUTRANS", trans, version, argc);
  if (!req) post_dsp_text(src, dest, 'E', table, code, trans, acx_errmsg(acx_errno, nlp_errno));
  return req;
}

// The copy is made before the slot is touched, so a failure leaves the value and type as they were
// and the caller can still free the record.
bool jrnl_set_int4(tsa *request, int i, std::int32_t value) {
  auto *v = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  if (!v) return false;
  *v = value;
  request->argv[i] = v;
  request->types[i] = DTS_INT4;
  return true;
}

bool jrnl_set_text(tsa *request, int i, const char *text) {
  char *v = merge_str(text ? text : "", nullptr);
  if (!v) return false;
  request->argv[i] = v;
  request->types[i] = DTS_ASCIIZ;
  return true;
}

void jrnl_post_request(const char *screen, tsa *request) {
  set_wait_pointer(screen);
  upost_msg(GM_TSA_INIT, screen, "router_win", 0, reinterpret_cast<intptr_t>(request));
}

// Lists and plain values need different release calls, chosen by slot type. A slot marked
// DTS_NOT_AN_ARG is skipped, because its value now belongs to someone else.
void jrnl_free_request(tsa *request) {
  if (!request) return;
  for (int i = 0; i < request->argc; ++i) {
    if (request->types[i] == DTS_LIST)
      freelist(static_cast<plist *>(request->argv[i]));
    else if (request->types[i] != DTS_NOT_AN_ARG && request->argv[i])
      xmfree(request->argv[i]);
  }
  tsa_free(request);
}

bool jrnl_is_message_only(const tsa *answer) { return answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE; }

bool jrnl_status_ok(const tsa *answer) {
  return answer->argc >= 1 && answer->types[0] == DTS_INT4 && answer->argv[0] &&
         *static_cast<std::int32_t *>(answer->argv[0]) == 0;
}

plist *jrnl_answer_list(const tsa *answer) {
  return answer->argc >= 3 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
}

plist *jrnl_take_list(tsa *answer) {
  plist *list = jrnl_answer_list(answer);
  if (!list) return nullptr;
  // Emptying the slot keeps the answer from referring to a list that the caller will free.
  answer->argv[2] = nullptr;
  answer->types[2] = DTS_NOT_AN_ARG;
  return list;
}

void jrnl_pass_message(tsa *answer, int i, const char *src, const char *dest) {
  if (i >= answer->argc || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  if (!name_to_object(dest, 0)) return;
  // The text leaves the answer if the post succeeds or gui_sync is set; otherwise it stays there
  // and remains the answer's to release.
  if (upost_msg(GM_DSP_MESSAGE, src, dest, 0, reinterpret_cast<intptr_t>(answer->argv[i])) || gui_sync) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

void jrnl_bad_count(const tsa *answer, const char *src, const char *dest, int table) {
  post_dsp_text(src, dest, 'E', table, 20, answer->trans_name,
                "Received an answer containing an illegal number of arguments");
}

void jrnl_bell(const char *screen, int module, const char *reason) {
  OKU_LOG(40, module, 0, "Warning: %s", reason);
  bell(name_to_object(screen, 0));
}

namespace {
struct Orphan {
  tsa *record;
  const char *wait_screen;
};
std::vector<Orphan> &orphans() {
  static std::vector<Orphan> records;
  return records;
}
}  // namespace

// Null is accepted, so a caller can pass its tracked pointer without testing it first.
void jrnl_orphan(tsa *request, const char *wait_screen) {
  if (request) orphans().push_back({request, wait_screen});
}

int jrnl_orphan_freed(tsa *record) {
  auto &all = orphans();
  auto it = std::find_if(all.begin(), all.end(), [record](const Orphan &o) { return o.record == record; });
  if (!record || it == all.end()) return 0;
  // The screen name is read before the erase, which invalidates the iterator.
  if (it->wait_screen) unset_wait_pointer(it->wait_screen);
  all.erase(it);
  jrnl_free_request(record);
  return -1;
}

void jrnl_give_up(const char *screen, tsa *&request) {
  if (!request) return;
  abort_trans(screen, request, nullptr);
  // No wait screen is recorded, since the wait pointer is removed below and must not be removed
  // again when the record returns.
  jrnl_orphan(request, nullptr);
  request = nullptr;
  unset_wait_pointer(screen);
}

int jrnl_request_freed(const char *screen, tsa *record, std::initializer_list<tsa **> tracked) {
  for (tsa **mine : tracked) {
    // The null test matters: an idle tracked pointer is null too and would otherwise match a null
    // record.
    if (!record || *mine != record) continue;
    *mine = nullptr;
    unset_wait_pointer(screen);
    jrnl_free_request(record);
    return -1;
  }
  return jrnl_orphan_freed(record);
}
