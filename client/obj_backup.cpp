// Object backup: a temporary savepack whose OBJECT element carries the two pipe-mode
// command lines, the backup started or joined, the object written into the pipe, and
// the clean-up.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "client/objstream.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"

namespace {
// Streams one object from the client into a backup job. okuc_start_bkp_obj makes the pipe,
// registers a temporary savepack, starts a backup or joins a running one, and opens the pipe for
// writing. The caller then sends data with okuc_write_obj and finishes with okuc_end_bkp_obj;
// okuc_kill_bkp_obj ends the job instead. The handle carries the pipe, the job and the last error
// between these calls, and start_failed undoes a start that breaks off after its parameter checks.
constexpr int M = 3812;
constexpr const char *DEFAULT_PRODUCT = "/usr/okumen";
// A savepack file that stays locked is asked again after a pause, this many times.
constexpr int SK_LOCKED_RETRIES = 60;
constexpr int NAME_SIZE = 1024;

// Texts pasted into the job's command lines must read the same split at blanks and
// through a shell: nothing but these characters.
bool plain_text(std::string_view text, bool slash) {
  // An empty text passes; okuc_start_bkp_obj refuses an empty preference file itself.
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-' || (slash && c == '/')))
      return false;
  return true;
}

// The dot names consist of allowed characters, so they have to be refused by name.
bool plain_base(std::string_view base) { return base != "." && base != ".." && plain_text(base, false); }

// With no dirvusk, no preference file, user id 1000, mode "r" and an object db1, the result is
// "/usr/okumen/bin/okuc -userid 1000 -r /tmp/.okumen.db1".
std::string command(const okuc_obj_param *p, const char *mode, const char *fifo) {
  char text[NAME_SIZE];
  const std::string bin = std::string(dirvusk ? dirvusk : DEFAULT_PRODUCT) + "/bin";
  const int uid = static_cast<int>(my_getuid());
  if (p->pref_file)
    std::snprintf(text, sizeof text, "%s/%s -pref %s -userid %d -%s %s", bin.c_str(), "okuc", p->pref_file, uid,
                  mode, fifo);
  else
    std::snprintf(text, sizeof text, "%s/%s -userid %d -%s %s", bin.c_str(), "okuc", uid, mode, fifo);
  return text;
}

// Both command lines name the same pipe: s_objbk gets mode r, s_objrst mode w. NO_COMPRESS is
// added only when compression is off. The first step to fail ends the chain, and the partial list
// is freed; on success the caller frees it.
plist *savepack_description(const okuc_obj_param *p, const char *base, const char *fullname, const char *fifo) {
  plist *list = newlist();
  plist_elem *e = list ? xaddelem(list) : nullptr;
  const bool ok = e && set_lprops(list, {{"NAME", base}}) && xmodaddprop(e, "FULLNAME", fullname) &&
                  xmodaddprop(e, "TYPE", "OBJECT") && (p->compress || xmodaddprop(e, "s_cpres", "NO_COMPRESS")) &&
                  xmodaddprop(e, "s_objbk", command(p, "r", fifo).c_str()) &&
                  xmodaddprop(e, "s_objrst", command(p, "w", fifo).c_str());
  if (ok) return list;
  freelist(list);
  return nullptr;
}

plist *backup_description(const okuc_obj_param *p, const char *base) {
  plist *list = newlist();
  // Named strings, because the property table below holds only pointers to their text and they
  // must live through the call.
  const std::string ret = std::to_string(p->ret_time), tape = std::to_string(p->new_tape);
  const bool ok = list && set_lprops(list, {{"SKNAME", base},
                                            {"DKNAME", p->dk_name},
                                            {"PLNAME", p->pool_name},
                                            {"TAG", p->obj_path},
                                            {"RET_TIME", ret.c_str()},
                                            {"RET_TIME_UNIT", p->ret_time_unit},
                                            {"NEW_TAPE", tape.c_str()},
                                            {"TYPE", "TOTAL"},
                                            {"COMMENT", p->comment},
                                            {"KEEP_ALIVE", p->keep_alive ? "1" : nullptr},
                                            {"DO_EMAIL", p->do_email ? "1" : nullptr}});
  if (ok) return list;
  freelist(list);
  return nullptr;
}

// SK_CREATE_TMP, asked again after a pause while the savepack file is locked.
bool create_savepack(okuc_handle *h, plist *description) {
  for (int retry = 0;; ++retry) {
    if (okuc_sk_create(h, description, 1)) return true;
    // Only a locked file is worth another try. The last try is made with retry at 60, so there are
    // at most 61 calls and 60 one-second pauses.
    if (h->last_error != OKUC_SK_LOCKED || retry >= SK_LOCKED_RETRIES) return false;
    sleep(1);
  }
}

// The SKID of the first savepack named base; 0 when none.
bool find_savepack(okuc_handle *h, const char *base, std::uint32_t *id) {
  plist *list = nullptr;
  if (!okuc_sk_list_all(h, &list)) return false;
  // The id is looked up by name in the full list, and SKID is read as hex: "1f" gives 31.
  plist_elem *e = xlefind(list, base, "NAME");
  char **skid = e ? xgetprop(e, "SKID") : nullptr;
  unsigned value = 0;
  const bool found = skid && *skid && std::sscanf(*skid, "%x", &value) == 1;
  freelist(list);
  // The listing itself succeeded, so a missing or unreadable SKID needs an error code set here.
  // The caller's id is left untouched.
  if (found) *id = value;
  else h->last_error = OKUC_TRANSACTION;
  return found;
}

// A failure of the start: logged, the handle back on "OKUTRANS", the pipe and the
// temporary savepack removed; the first failure's code stays in the handle.
std::uint32_t start_failed(okuc_handle *h, bool fifo_made, std::uint32_t savepack, const char *why = nullptr) {
  // Saved first, because the clean-up calls below can overwrite last_error.
  const int code = h->last_error;
  okuc_log_badend_text("okuc_start_bkp_obj", M, 90, why ? why : okuc_errmsg(code));
  // The failure may have come while the handle was on "OKUBKP", so the service is switched back
  // before the savepack is removed.
  if (!okuc_set_server(h, "OKUTRANS")) OKU_LOG(10, M, 91, "Can't switch back to OKUTRANS");
  // Forced, because okuc_remove_fifo otherwise refuses once the pipe mode is 1, which
  // okuc_open_fifo sets even when the opening then fails.
  if (fifo_made) okuc_remove_fifo(h, 1);
  if (savepack) remove_savepack(h, savepack);
  h->last_error = code;
  return 0;
}
}  // namespace

// The result points into path and is no copy: "/data/db1" gives "db1", a path without a slash
// gives itself, and one ending in a slash gives "".
const char *okuc_get_file_name(const char *path) {
  if (!path) return nullptr;
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::uint32_t okuc_get_objbksid(okuc_handle *h) { return okuc_valid(h) ? h->job_id : 0; }
std::uint32_t okuc_get_objport(okuc_handle *h) { return okuc_valid(h) ? h->job_port : 0; }

std::uint32_t okuc_start_bkp_obj(okuc_handle *h, const okuc_obj_param *p, std::uint32_t *backup_id,
                                 std::uint32_t *port, std::uint32_t *savepack_id) {
  OKU_LOG(40, M, 10, "Enterring");
  if (!okuc_valid(h) || !p || !backup_id || !port || !savepack_id) {
    okuc_log_badend_text(__func__, M, 11);
    return 0;
  }
  // Set in advance so that the parameter checks below, which only log, still leave a code in the
  // handle.
  h->last_error = OKUC_TRANSACTION;
  // backup_id works both ways: 0 asks for a new backup and receives its id, any other value names
  // the running backup to join. Pool, drivepack and retention are required only for a new one.
  const bool fresh = *backup_id == 0;
  if (!p->obj_path || (fresh && (!p->pool_name || !p->dk_name || !p->ret_time || !p->ret_time_unit))) {
    okuc_log_badend_text(__func__, M, 12, "Missing parameter");
    return 0;
  }
  const char *base = okuc_get_file_name(p->obj_path);
  // The base name reaches the command lines inside the pipe name, the preference file directly. A
  // name such as "my db" is refused for its blank.
  if (!plain_base(base) || (p->pref_file && (!*p->pref_file || !plain_text(p->pref_file, true)))) {
    okuc_log_badend_text(__func__, M, 13, "Object name or preference file unfit for a command line");
    return 0;
  }
  char fullname[NAME_SIZE];
  if (!okuc_obj_fullname(p->tree_name, p->obj_path, fullname, sizeof fullname)) {
    okuc_log_badend_text(__func__, M, 14, "Object name too long");
    return 0;
  }
  // The pipe comes before the savepack and the job, since the job's command is given its name and
  // okuc_open_fifo accepts only a pipe that already exists.
  if (!okuc_set_obj_fifoname(h, p->obj_path) || !okuc_create_fifo(h)) return start_failed(h, false, 0);
  OKU_LOG(40, M, 20, "Created fifo : (%s)", h->fifo_name);
  plist *description = savepack_description(p, base, fullname, h->fifo_name);
  if (!description) return start_failed(h, true, 0, "No memory");
  OKU_LOG(40, M, 21, "Created savepack : (%s)", base);
  const bool created = create_savepack(h, description);
  freelist(description);
  *savepack_id = 0;
  // The id is still 0 when creation or lookup fails, which tells start_failed that there is no
  // savepack to remove.
  if (!created || !find_savepack(h, base, savepack_id)) return start_failed(h, true, *savepack_id);

  if (fresh) {
    plist *backup = backup_description(p, base);
    if (!backup) return start_failed(h, true, *savepack_id, "No memory");
    // The start goes to the "OKUBKP" service; the handle must return to "OKUTRANS" afterwards,
    // where the savepack was created.
    const bool started = okuc_set_server(h, "OKUBKP") && okuc_bkp_start(h, backup, backup_id, port);
    freelist(backup);
    if (!started) return start_failed(h, true, *savepack_id);
    if (!okuc_set_server(h, "OKUTRANS")) return start_failed(h, true, *savepack_id);
    // With a job id in the handle, the wait in okuc_open_fifo asks whether this job is still
    // active instead of giving up after a fixed number of seconds.
    h->job_id = *backup_id;
    h->job_port = *port;
    OKU_LOG(40, M, 22, "New backup started : (%x)", *backup_id);
  } else {
    if (!okuc_bkp_addspk(h, *backup_id, *port, *savepack_id)) return start_failed(h, true, *savepack_id);
    OKU_LOG(40, M, 23, "Running backup used : (%x)", *backup_id);
  }
  // Waits for the reading end's marker, so this comes last, when the job that runs the reader has
  // been given the savepack.
  if (!okuc_open_fifo(h, 1)) return start_failed(h, true, *savepack_id);
  OKU_LOG(40, M, 24, "Normal end");
  return *backup_id;
}

// Answers size once everything is written, or -1. A short write resumes where it stopped: if 300
// of 1000 bytes go out, the next piece starts at buffer + 300 with 700 left.
int okuc_write_obj(okuc_handle *h, const char *buffer, int size) {
  OKU_LOG(40, M, 30, "Enterring len %d", size);
  if (!okuc_valid(h)) return -1;
  int total = 0;
  while (total < size) {
    const int piece = size - total < OKUC_FIFO_PIECE ? size - total : OKUC_FIFO_PIECE;
    const int n = okuc_write_fifo(h, buffer + total, piece);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // Zero counts as a failure too; otherwise a write that makes no progress would loop forever.
    if (n <= 0) {
      h->last_error = OKUC_FIFO_OPEN;
      okuc_log_badend_text(__func__, M, 31, std::strerror(errno));
      return -1;
    }
    total += n;
    OKU_LOG(80, M, 32, "wrote %d, total wrote: %d, remaining %d", n, total, size - total);
  }
  return size;
}

int remove_savepack(okuc_handle *h, std::uint32_t savepack_id) {
  OKU_LOG(40, M, 40, "Enterring");
  plist *list = nullptr;
  if (!okuc_sk_list_all(h, &list)) {
    okuc_log_badend(h, __func__, M, 41);
    return 0;
  }
  const HexId id(savepack_id);
  // A savepack that is no longer listed counts as removed, so a repeated clean-up succeeds. HexId
  // supplies the id as text for comparison with SKID.
  const bool listed = xlefind(list, id.text, "SKID") != nullptr;
  freelist(list);
  if (listed && !okuc_sk_remove_one(h, savepack_id, 1)) {
    okuc_log_badend(h, __func__, M, 42);
    return 0;
  }
  return -1;
}

int okuc_end_bkp_obj(okuc_handle *h, std::uint32_t savepack_id) {
  OKU_LOG(40, M, 50, "Enterring");
  if (!okuc_valid(h)) return 0;
  // Closing the writing end is what gives the reader its end of data. The pipe file stays, because
  // the reading end removes it after its copy.
  okuc_close_fifo(h);
  remove_savepack(h, savepack_id);
  return -1;
}

int okuc_kill_bkp_obj(okuc_handle *h, std::uint32_t backup_id, std::uint32_t port) {
  OKU_LOG(40, M, 60, "Enterring");
  if (!okuc_valid(h)) return 0;
  plist *one = nullptr;
  if (!okuc_bkp_list_one_active(h, &one, backup_id)) return -1;
  freelist(one);
  if (!okuc_bkp_alive(h, backup_id, port, 0)) {
    okuc_log_badend(h, __func__, M, 61);
    return 0;
  }
  for (;;) {
    sleep(1);
    // Reset each round, since the previous list has already been freed.
    one = nullptr;
    if (okuc_bkp_list_one_active(h, &one, backup_id)) {
      freelist(one);
      continue;
    }
    // A locked backup file says nothing about the job, so polling goes on; any other failure to
    // list it is taken as its end. The loop has no time limit.
    if (h->last_error != OKUC_BKP_LOCKED) break;
  }
  OKU_LOG(40, M, 62, "Normal end");
  return -1;
}
