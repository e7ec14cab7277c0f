// Wrappers that start, follow and drive running jobs (log module 3810), and the
// restore wrappers (module 3811).
#include <unistd.h>

#include "acx/session.h"
#include "client/primitives.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
// Starts backup and restore jobs, then follows and steers running backups by the id and port that
// the start handed back. Starts go through wrap_start_job, requests on a running job through
// wrap_getarg with a JobArgs key, and okuc_rst_files makes its own call between wrap_enter and
// wrap_end. Requests travel on the service set on the handle, so the caller selects it first:
// OKUBKP for okuc_bkp_start, OKURST for the restore starts. The refusal tables are empty, so a
// refusing status ends as OKUC_TRANSACTION.
constexpr int M = 3810;
constexpr int M_RST = 3811;
constexpr Wrap OKUBKP_EXEC{"OKUBKP_EXEC", 2, M, {}};
constexpr Wrap OKUBKP_STAT{"OKUBKP_STAT", 2, M, {}};
constexpr Wrap OKUBKP_ANSWER{"OKUBKP_ANSWER", 2, M, {}};
constexpr Wrap OKUBKP_ABORT{"OKUBKP_ABORT", 2, M, {}};
constexpr Wrap OKUBKP_KEEP_ALIVE{"OKUBKP_KEEP_ALIVE", 2, M, {}};
constexpr Wrap OKUBKP_STOP_ALIVE{"OKUBKP_STOP_ALIVE", 2, M, {}};
constexpr Wrap OKUBKP_ADD_SAVEPACK{"OKUBKP_ADD_SAVEPACK", 2, M, {}};
constexpr Wrap OKURST_EXEC{"OKURST_EXEC", 1, M_RST, {}};
constexpr Wrap OKURST_EXEC_VERIFY{"OKURST_EXEC_VERIFY", 1, M_RST, {}};
constexpr Wrap OKURST_LIST_FILES{"OKURST_LIST_FILES", 1, M_RST, {}};
constexpr Wrap OKURST_LIST_TAPE{"OKURST_LIST_TAPE", 1, M_RST, {}};

// Carries the caller's two list pointers through the single void pointer that a reader such as
// read_stat receives.
struct StatLists {
  plist **drives;
  plist **messages;
};

// Both lists are copied before either is handed over, so a failure hands back none.
bool read_stat(const FinalAnswer &answer, void *out) {
  auto *lists = static_cast<StatLists *>(out);
  // Values 0 and 1 are the status and the message, so the lists sit at 2 and 3.
  if (!answer.list(2) || !answer.list(3)) return false;
  plist *drives = copy_into_new(answer.list(2));
  plist *messages = copy_into_new(answer.list(3));
  // One failed copy frees the other, and the caller's pointers stay as they were.
  if (!drives || !messages) {
    freelist(drives);
    freelist(messages);
    return false;
  }
  *lists->drives = drives;
  *lists->messages = messages;
  return true;
}

// The job key as every job request begins: hex id, INT4 port.
struct JobArgs {
  // The request points at these members, so a JobArgs has to live until the call returns.
  HexId id;
  std::int32_t port;
  JobArgs(std::uint32_t job, std::uint32_t job_port) : id(job), port(static_cast<std::int32_t>(job_port)) {}
};
}  // namespace

// The answer must carry the id as hex text and the port as INT4: "1f" and 4711 give id 0x1f and
// port 4711. An id sent as an integer is a transaction error.
int okuc_bkp_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port) {
  return wrap_start_job(h, OKUBKP_EXEC, list, nullptr, id, port);
}

int okuc_get_stat(okuc_handle *h, plist **drives, plist **messages, std::uint32_t id, std::uint32_t port,
                  int last_message) {
  JobArgs job(id, port);
  std::int32_t last = last_message;
  StatLists out{drives, messages};
  // Exactly 4 values are required: status, message, drives and messages.
  return wrap_getarg(h, OKUBKP_STAT, nullptr, 4, 0, read_stat, &out, job.id.text, DTS_ASCIIZ, &job.port, DTS_INT4,
                     &last, DTS_INT4);
}

int okuc_get_answer(okuc_handle *h, std::uint32_t id, std::uint32_t port, int question, std::uint32_t answer) {
  JobArgs job(id, port);
  std::int32_t number = question;
  HexId drive(answer);
  // An answer of 0 passes a null pointer instead of a drive id text.
  return wrap_getarg(h, OKUBKP_ANSWER, nullptr, 0, 2, nullptr, nullptr, job.id.text, DTS_ASCIIZ, &job.port,
                     DTS_INT4, &number, DTS_INT4, answer ? drive.text : nullptr, DTS_ASCIIZ);
}

int okuc_bkp_abort(okuc_handle *h, std::uint32_t id, std::uint32_t port) {
  JobArgs job(id, port);
  return wrap_getarg(h, OKUBKP_ABORT, nullptr, 0, 2, nullptr, nullptr, job.id.text, DTS_ASCIIZ, &job.port,
                     DTS_INT4);
}

int okuc_bkp_alive(okuc_handle *h, std::uint32_t id, std::uint32_t port, int keep) {
  JobArgs job(id, port);
  // The keep-alive is tied to the calling process, so starting and stopping it send the same pid
  // only from within one process.
  std::int32_t pid = static_cast<std::int32_t>(getpid());
  return wrap_getarg(h, keep ? OKUBKP_KEEP_ALIVE : OKUBKP_STOP_ALIVE, nullptr, 0, 2, nullptr, nullptr, job.id.text,
                     DTS_ASCIIZ, &job.port, DTS_INT4, &pid, DTS_INT4);
}

int okuc_bkp_addspk(okuc_handle *h, std::uint32_t id, std::uint32_t port, std::uint32_t savepack) {
  JobArgs job(id, port);
  HexId sk(savepack);
  return wrap_getarg(h, OKUBKP_ADD_SAVEPACK, nullptr, 0, 2, nullptr, nullptr, job.id.text, DTS_ASCIIZ, &job.port,
                     DTS_INT4, sk.text, DTS_ASCIIZ);
}

int okuc_rst_start(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port) {
  // The start is logged only once the server has accepted the job.
  if (!wrap_start_job(h, OKURST_EXEC, list, nullptr, id, port)) return 0;
  OKU_LOG(40, M_RST, 40, "Restoration is started");
  return -1;
}

int okuc_rst_startverify(okuc_handle *h, plist *list, std::uint32_t *id, std::uint32_t *port, int level) {
  // The level goes along as an extra INT4 cell, which the plain starts leave null.
  std::int32_t cell = level;
  return wrap_start_job(h, OKURST_EXEC_VERIFY, list, &cell, id, port);
}

int okuc_rst_files(okuc_handle *h, plist **list1, plist **list2, plist *list) {
  wrap_enter(OKURST_LIST_FILES);
  std::int32_t one = 1;
  int status = 0;
  // Two lists come back, which wrap_getlist has no room for, so the status is collected here and
  // passed to wrap_end for translation.
  const bool ok = okuc_get2list(h, OKURST_LIST_FILES.name, OKURST_LIST_FILES.version, list1, list2, list, DTS_LIST,
                                &one, DTS_INT4, &status);
  return wrap_end(h, OKURST_LIST_FILES, ok, status);
}

int okuc_rst_tplist(okuc_handle *h, plist **list, plist *description) {
  return wrap_getlist(h, OKURST_LIST_TAPE, list, description, DTS_LIST);
}
