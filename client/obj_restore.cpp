// Object restore: the restore of one stored object started on "OKURST", the job's
// drive questions answered, the object read from the pipe, the pipe drained and
// removed; and the tapes holding an object.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/objstream.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
constexpr int M = 3813;
constexpr int NAME_SIZE = 1024;
// Pause between rounds of drive questions, as the restore commands make it.
constexpr unsigned DRIVE_ROUND_PAUSE = 2;
constexpr int DRAIN_PIECE = 1024;

// The restore description of one object: its full name as stored, or (for the tape
// look-up) with the path appended as given.
plist *restore_description(const char *tree, const char *path, bool as_stored) {
  char fullname[NAME_SIZE];
  const bool fits =
      as_stored ? okuc_obj_fullname(tree, path, fullname, sizeof fullname)
                : std::snprintf(fullname, sizeof fullname, "%s%s/%s", localhost ? localhost : "",
                                tree ? tree : "default", path) < static_cast<int>(sizeof fullname);
  plist *list = fits ? newlist() : nullptr;
  plist_elem *e = list ? xaddelem(list) : nullptr;
  if (e && set_lprops(list, {{"MAINPROP", "FULLNAME"}, {"AUTO_UPDATE", "yes of course"}}) &&
      xmodaddprop(e, "FULLNAME", fullname))
    return list;
  freelist(list);
  return nullptr;
}

// Answers the job's drive questions with drive until none is pending or the job no
// longer answers; false when a question cannot be read or answered.
bool answer_drive_questions(okuc_handle *h, std::uint32_t id, std::uint32_t port, std::uint32_t drive) {
  for (;;) {
    sleep(DRIVE_ROUND_PAUSE);
    plist *drives = nullptr, *messages = nullptr;
    if (!okuc_get_stat(h, &drives, &messages, id, port, 0)) return true;
    plist_elem *asking = nullptr;
    for (plist_elem *e = drives->elems; e && !asking; e = e->next)
      if (xgetprop(e, "DRV_ASK")) asking = e;
    int question = 0;
    const bool readable = asking && *xgetprop(asking, "DRV_ASK") &&
                          std::sscanf(*xgetprop(asking, "DRV_ASK"), "%d", &question) == 1;
    freelist(drives);
    freelist(messages);
    if (!asking) return true;
    if (!readable) {
      h->last_error = OKUC_TRANSACTION;
      return false;
    }
    if (!okuc_get_answer(h, id, port, question, drive)) return false;
  }
}

std::uint32_t start_failed(okuc_handle *h, bool fifo_made) {
  const int code = h->last_error;
  okuc_log_badend(h, "okuc_start_rst_obj", M, 90);
  if (fifo_made) okuc_remove_fifo(h, 1);
  // The front end may go on with the handle.
  okuc_set_server(h, "OKUTRANS");
  h->last_error = code;
  return 0;
}
}  // namespace

std::uint32_t okuc_start_rst_obj(okuc_handle *h, const char *tree, const char *path, std::uint32_t *restore_id,
                                 std::uint32_t *port, std::uint32_t drive) {
  OKU_LOG(40, M, 10, "Enterring");
  if (!okuc_valid(h) || !restore_id || !port) {
    okuc_log_badend_text(__func__, M, 11);
    return 0;
  }
  if (!okuc_set_server(h, "OKURST")) return start_failed(h, false);
  if (!path || !okuc_set_obj_fifoname(h, path)) {
    h->last_error = OKUC_FIFO_UNKNOWN;
    return start_failed(h, false);
  }
  if (!okuc_create_fifo(h)) return start_failed(h, false);
  plist *description = restore_description(tree, path, true);
  if (!description) {
    h->last_error = OKUC_TRANSACTION;
    return start_failed(h, true);
  }
  const bool started = okuc_rst_start(h, description, restore_id, port);
  freelist(description);
  if (!started || !okuc_set_server(h, "OKUTRANS")) return start_failed(h, true);
  if (drive && !answer_drive_questions(h, *restore_id, *port, drive)) return start_failed(h, true);
  h->job_id = *restore_id;
  h->job_port = *port;
  if (!okuc_open_fifo(h, 0)) return start_failed(h, true);
  OKU_LOG(40, M, 12, "Normal end");
  return *restore_id;
}

int okuc_read_obj(okuc_handle *h, char *buffer, int size) {
  OKU_LOG(40, M, 20, "Enterring");
  if (!okuc_valid(h)) return -1;
  int total = 0;
  while (total < size) {
    const int want = size - total < OKUC_FIFO_PIECE ? size - total : OKUC_FIFO_PIECE;
    const int n = okuc_read_fifo(h, buffer + total, want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) {
      h->last_error = OKUC_FIFO_OPEN;
      okuc_log_badend_text(__func__, M, 21, std::strerror(errno));
      return -1;
    }
    if (n == 0) break;
    total += n;
  }
  OKU_LOG(40, M, 22, "Normal end, read '%d'", total);
  return total;
}

int okuc_end_rst_obj(okuc_handle *h, std::uint32_t restore_id, std::uint32_t port) {
  OKU_LOG(40, M, 30, "Enterring");
  if (!okuc_valid(h) || !okuc_set_server(h, "OKUTRANS")) return 0;
  for (;;) {
    plist *drives = nullptr, *messages = nullptr;
    if (!okuc_get_stat(h, &drives, &messages, restore_id, port, 0)) break;
    freelist(drives);
    freelist(messages);
    char discard[DRAIN_PIECE];
    while (h->fifo_fd >= 0 && okuc_read_fifo(h, discard, sizeof discard) > 0) {
    }
    sleep(1);
  }
  okuc_remove_fifo(h, 0);
  OKU_LOG(40, M, 31, "Normal end");
  return -1;
}

int okuc_rst_obj_tplist(okuc_handle *h, const char *tree, const char *path, plist **list) {
  OKU_LOG(40, M, 40, "Enterring");
  if (!okuc_valid(h) || !path || !list) return 0;
  if (!okuc_set_server(h, "OKURST")) return 0;
  plist *description = restore_description(tree, path, false);
  const bool listed = description && okuc_rst_tplist(h, list, description);
  freelist(description);
  const int code = h->last_error;
  okuc_set_server(h, "OKUTRANS");
  if (!listed) {
    h->last_error = description ? code : OKUC_TRANSACTION;
    okuc_log_badend(h, __func__, M, 41);
    return 0;
  }
  return -1;
}
