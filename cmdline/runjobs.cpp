// Running-job commands. The backup and restore forms share every step; a JobForm
// row tells them apart.
#include "cmdline/runjobs.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/savepacks.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

// Runs the commands that list, query, wait for and act on jobs already running. Each public
// handler hands mlc_run_handler a small function that calls a shared routine with the BACKUP or
// RESTORE row. Except for the plain listing, the routines start with find_job, which turns the
// user's tag or identifier into a JobKey, and later requests to the job carry that identifier and
// port. Parameters are checked before mlc_validating() is asked, so a validating run may fetch
// lists but ends before the job itself is contacted. Errors come back as a negative result; the
// state of a job goes into the session's exit status.
static constexpr const char *BKP_EXEC_WORDS[] = {"SETTAPE", "ABORT", "ADDSK", "SETMODE", nullptr};
static constexpr const char *MODE_WORDS[] = {"CONTINOUS", "STANDARD", nullptr};

// The row with the null name ends the table, so new parameters go before it. exec and mode take
// their words from the arrays connect_exec checks against, which keeps the described and the
// accepted words the same.
const mlcprop bkpconnect_proptab[] = {
    {"bksid", MLCPROP_IDENT, nullptr, nullptr},      {"tag", MLCPROP_STRING, nullptr, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},     {"exec", MLCPROP_STRING, BKP_EXEC_WORDS, nullptr},
    {"skname", MLCPROP_NAME, nullptr, nullptr},      {"mode", MLCPROP_STRING, MODE_WORDS, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop bkpstatus_proptab[] = {
    {"bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"tag", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop bkprunning_proptab[] = {{"tag", MLCPROP_STRING, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr}};
const mlcprop rstconnect_proptab[] = {
    {"rstid", MLCPROP_IDENT, nullptr, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop rststatus_proptab[] = {
    {"rstid", MLCPROP_IDENT, nullptr, nullptr},
    {"tag", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// Points at the backup rows themselves, so a change to that table changes both commands.
const mlcprop *const rstrunning_proptab = bkprunning_proptab;

namespace {

// What differs between the two forms. The restore flag also selects how tape_name reads a message
// and which requests job_status recognises.
struct JobForm {
  bool restore;
  // Serves both as the parameter find_job reads and as the name under which job_running returns
  // identifiers.
  const char *idparam;
  const char *list_comment;  // of a failed running-job list when finding a job
  const char *const *exec_words;
};

// Leaves out ADDSK and SETMODE, as the backup words leave out SETDRIVE; those branches of
// connect_exec are thus reached by one form only.
constexpr const char *RST_EXEC_WORDS[] = {"SETTAPE", "SETDRIVE", "ABORT", nullptr};
constexpr JobForm BACKUP{false, "bksid", "Error retreiving list of running backups", BKP_EXEC_WORDS};
constexpr JobForm RESTORE{true, "rstid", "Error retreiving list of running restore", RST_EXEC_WORDS};

// The identifier of a job of the form, null for a job of the other form.
const char *job_id(const JobForm &f, plist_elem *e) {
  if (!f.restore) return mlc_elem_value(e, "BKSID");
  // RSTID comes first; VRFID is read only for an element without one.
  const char *rst = mlc_elem_value(e, "RSTID");
  return rst ? rst : mlc_elem_value(e, "VRFID");
}

// The first job of the form whose property equals text.
plist_elem *first_job(const JobForm &f, plist *list, const char *name, const char *text) {
  // A list can end in a marker element as well as in null, so the marker must be tested before an
  // element is read. A null list gives no match.
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *v = mlc_elem_value(e, name);
    // job_id doubles as the filter: backups and restores share one list, and a tag carried by both
    // kinds must find only the form asked for.
    if (job_id(f, e) && v && std::strcmp(v, text) == 0) return e;
  }
  return nullptr;
}

bool fetch_jobs(mlcobj *o, mlc_owned_list &jobs) {
  plist *list = nullptr;
  const int called = okuc_bkp_list_active(mlcobj_pokuc(o), &list, 5);
  // The list is taken over before the result is looked at, so it is released even when the call
  // failed.
  jobs.reset(list);
  return called != 0;
}

// Usable only after find_job has returned 2; with a count of 1 one of the two is still zero.
struct JobKey {
  std::uint32_t id = 0;
  std::uint32_t port = 0;
};

// Finds the job the parameters name: the count of what was found (2 the job, 1 a
// tag match without identifier or port, 0 none), or -1 with the error set.
int find_job(mlcobj *o, const JobForm &f, JobKey &key) {
  mlc_owned_list jobs;
  if (!fetch_jobs(o, jobs)) {
    mlcobj_fail(o, 200, nullptr, f.list_comment);
    return -1;
  }
  mlc_argbox *in = mlcobj_argbox(o);
  int count = 0;
  // A tag takes precedence: when one is given, the identifier parameter is not read at all.
  if (const char *tag = mlc_argbox_get(in, "tag")) {
    plist_elem *e = first_job(f, jobs.get(), "TAG", tag);
    if (!e) return 0;
    // Each half counts by itself. A match with BKSID 42 and TCPPORT 5000 gives 2; the same match
    // without TCPPORT gives 1, which the callers refuse.
    if (mlc_read_id(job_id(f, e), key.id)) ++count;
    if (const char *port = mlc_elem_value(e, "TCPPORT")) {
      key.port = static_cast<std::uint32_t>(std::atoi(port));
      ++count;
    }
    return count;
  }
  const char *idtext = mlc_argbox_get(in, f.idparam);
  if (!idtext) return mlc_fail_missing(o, f.idparam);
  if (!mlc_read_id(idtext, key.id)) return mlc_fail_value(o, f.idparam);
  plist_elem *e = jobs ? jobs->elems : nullptr;
  for (; e && !plist_is_end_marker(e); e = e->next) {
    const char *id = job_id(f, e);
    // The comparison is on the text, not on the number read above, so 042 does not find a job
    // listed as 42.
    if (id && std::strcmp(id, idtext) == 0) break;
  }
  if (!e || plist_is_end_marker(e)) return 0;
  const char *port = mlc_elem_value(e, "TCPPORT");
  // Unlike a tag match, an identifier match without a port is an error here and not a count of 1.
  if (!port) return mlc_fail_value(o, f.idparam);
  key.port = static_cast<std::uint32_t>(std::atoi(port));
  return 2;
}

// A job not found where it must be: 203 for the tag when one was given.
int fail_not_found(mlcobj *o, const JobForm &f) {
  return mlc_fail_value(o, mlc_argbox_get(mlcobj_argbox(o), "tag") ? "tag" : f.idparam);
}

// One answer of a job. Keep it alive while elements or texts from its lists are in use.
struct JobState {
  mlc_owned_list drives;
  mlc_owned_list messages;
};

bool ask_state(mlcobj *o, const JobKey &key, JobState &st) {
  plist *drives = nullptr;
  plist *messages = nullptr;
  const int called = okuc_get_stat(mlcobj_pokuc(o), &drives, &messages, key.id, key.port, 0);
  st.drives.reset(drives);
  st.messages.reset(messages);
  // Callers read a refusal differently: job_status and connect_exec set exit status 2, while a
  // waiting connect_wait takes it as the normal end.
  return called != 0;
}

// The tape name of a tape request's latest message: between the first two
// apostrophes for a backup (to the end without a closing one, empty without any),
// from the 59th character to the end or an apostrophe for a restore; false when a
// restore's message is too short.
bool tape_name(const JobForm &f, const char *text, std::string &name) {
  const char *from = nullptr;
  if (f.restore) {
    // At 58 characters the name would start on the terminator, so 59 is the shortest text that can
    // hold one.
    if (std::strlen(text) <= 58) return false;
    from = text + 58;
  } else {
    const char *quote = std::strchr(text, '\'');
    if (!quote) {
      name.clear();
      return true;
    }
    // For a text such as "Mount 'T0001' now" the name starts at T, and the search below stops at
    // the second apostrophe, giving T0001.
    from = quote + 1;
  }
  const char *end = std::strchr(from, '\'');
  name.assign(from, end ? static_cast<std::size_t>(end - from) : std::strlen(from));
  return true;
}

// Answers through the exit status while returning 0: 2 when the job is not listed or does not
// answer, 3 for a restore with a drive asking 200, 1 for a drive asking 231, and 0 when neither
// request is found.
int job_status(mlcobj *o, const JobForm &f) {
  JobKey key;
  const int count = find_job(o, f, key);
  if (count < 0) return -1;
  if (count == 0) return mlcsess_set_exit_status(psess, 2), 0;
  if (count != 2) return fail_not_found(o, f);
  if (mlc_validating()) return 0;
  JobState st;
  if (!ask_state(o, key, st)) return mlcsess_set_exit_status(psess, 2), 0;
  mlc_argbox *res = mlcobj_resbox(o);
  plist_elem *request = nullptr;
  for (plist_elem *e = st.drives ? st.drives->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    if (!mlc_elem_value(e, "DRV_NUM")) continue;
    const char *ask = mlc_elem_value(e, "DRV_ASK");
    if (!ask) continue;
    // The first recognised request in list order ends the search, so a restore's 200 behind a 231
    // is not reported. A backup passes over 200.
    if (f.restore && std::strcmp(ask, "200") == 0) {
      const char *drive = mlc_elem_value(e, "DRV_NAME");
      if (drive && mlc_argbox_add(res, "tpname", drive) < 0) return mlc_fail_call(o);
      return mlcsess_set_exit_status(psess, 3), 0;
    }
    if (std::strcmp(ask, "231") == 0) {
      request = e;
      break;
    }
  }
  if (!request) return mlcsess_set_exit_status(psess, 0), 0;
  const char *drive = mlc_elem_value(request, "DRV_NAME");
  if (drive && mlc_argbox_add(res, "drvname", drive) < 0) return mlc_fail_call(o);
  const char *text = mlc_elem_value(st.messages ? xlastelm(st.messages.get()) : nullptr, "DSP_MSG");
  std::string name;
  // By now drvname is already in the result box; a last message that yields no name still makes
  // the command fail.
  if (!text || !tape_name(f, text, name)) return mlc_fail_call(o);
  if (mlc_argbox_add(res, "tpname", name.c_str()) < 0) return mlc_fail_call(o);
  return mlcsess_set_exit_status(psess, 1), 0;
}

int job_running(mlcobj *o, const JobForm &f) {
  const char *tag = mlc_argbox_get(mlcobj_argbox(o), "tag");
  // Nothing here needs the list for checking, so a validating run sends no request.
  if (mlc_validating()) return 0;
  mlc_owned_list jobs;
  if (!fetch_jobs(o, jobs)) {
    mlcobj_fail(o, 200, nullptr, f.restore ? nullptr : f.list_comment);
    return -1;
  }
  mlc_argbox *res = mlcobj_resbox(o);
  if (tag) {
    plist_elem *e = first_job(f, jobs.get(), "TAG", tag);
    // With a tag the answer is the bare identifier of the first match, without an item group. No
    // match is a success with an empty result.
    if (e && mlc_argbox_add(res, f.idparam, job_id(f, e)) < 0) return mlc_fail_call(o);
    return 0;
  }
  for (plist_elem *e = jobs->elems; e && !plist_is_end_marker(e); e = e->next) {
    const char *id = job_id(f, e);
    if (!id) continue;
    const char *jtag = mlc_elem_value(e, "TAG");
    const char *comment = mlc_elem_value(e, "COMMENT");
    // The pairs of a group must be added in this order, since the two ITEM pairs bracket what
    // belongs to one job. The chain stops at the first failed addition.
    if (mlc_argbox_add(res, "<ITEM>", "YES") < 0 || mlc_argbox_add(res, f.idparam, id) < 0 ||
        (jtag && mlc_argbox_add(res, "tag", jtag) < 0) || (comment && mlc_argbox_add(res, "comment", comment) < 0) ||
        mlc_argbox_add(res, "</ITEM>", "YES") < 0)
      return mlc_fail_call(o);
  }
  return 0;
}

int connect_wait(mlcobj *o, const JobForm &f) {
  JobKey key;
  const int count = find_job(o, f, key);
  if (count < 0) return -1;
  if (count != 2) return fail_not_found(o, f);
  const char *wait = mlc_argbox_get(mlcobj_argbox(o), "wait");
  const bool yes = wait && std::strcmp(wait, "YES") == 0;
  if (!yes && !(wait && std::strcmp(wait, "NO") == 0)) return mlc_fail_value(o, "wait");
  if (mlc_validating()) return 0;
  JobState st;
  // With NO a single question is enough: it succeeds if the job answers.
  if (!yes) return ask_state(o, key, st) ? 0 : mlc_fail_call(o);
  // The job can be followed as long as it answers; its first refusal is its end.
  while (ask_state(o, key, st)) {
    // Releases the last answer before the pause instead of holding it for the second. The key is
    // not looked up again, so the wait stays with the job found at the start.
    st = JobState{};
    sleep(1);
  }
  return 0;
}

int connect_exec(mlcobj *o, const JobForm &f) {
  mlc_argbox *in = mlcobj_argbox(o);
  JobKey key;
  const int count = find_job(o, f, key);
  if (count < 0) return -1;
  // The count is judged only after the words are checked, so a wrong exec or a missing companion
  // parameter is reported ahead of a job that was not found.
  const char *exec = mlc_argbox_get(in, "exec");
  if (!exec) return mlc_fail_missing(o, "exec");
  if (!mlc_word_in(exec, f.exec_words)) return mlc_fail_value(o, "exec");
  const char *drvname = mlc_argbox_get(in, "drvname");
  const char *mode = mlc_argbox_get(in, "mode");
  const bool drive_word = std::strcmp(exec, "SETTAPE") == 0 || std::strcmp(exec, "SETDRIVE") == 0;
  if (drive_word) {
    if (!drvname) return mlc_fail_missing(o, "drvname");
    // Refreshed before the name is checked; SETDRIVE later takes the drive's DRVID from this same
    // list.
    if (buffer_drvlist(o, 1) < 0) return -1;
    if (!mlc_find(drvlist, "NAME", drvname)) return mlc_fail_value(o, "drvname");
  } else if (std::strcmp(exec, "ADDSK") == 0) {
    if (!mlc_argbox_get(in, "skname")) return mlc_fail_missing(o, "skname");
  } else if (std::strcmp(exec, "SETMODE") == 0) {
    if (!mode) return mlc_fail_missing(o, "mode");
    if (!mlc_word_in(mode, MODE_WORDS)) return mlc_fail_value(o, "mode");
  }
  // Aborting a job that is no longer listed is not an error, only exit status 2. The other words
  // go on to fail as not found.
  if (count == 0 && std::strcmp(exec, "ABORT") == 0) return mlcsess_set_exit_status(psess, 2), 0;
  if (count != 2) return fail_not_found(o, f);
  if (mlc_validating()) return 0;
  JobState st;
  // Asked for each word, even those that use nothing from the answer, as it also shows that the
  // job still responds.
  if (!ask_state(o, key, st)) return mlcsess_set_exit_status(psess, 2), 0;
  okuc_handle *h = mlcobj_pokuc(o);
  bool done = false;
  if (std::strcmp(exec, "SETTAPE") == 0) {
    // The reply must carry the request number the named drive is asking with; a drive that asks
    // nothing cannot be answered.
    const char *ask = mlc_elem_value(mlc_find(st.drives.get(), "DRV_NAME", drvname), "DRV_ASK");
    if (!ask) return mlc_fail_value(o, "drvname");
    done = okuc_get_answer(h, key.id, key.port, std::atoi(ask), 0);
  } else if (std::strcmp(exec, "SETDRIVE") == 0) {
    std::uint32_t drvid = 0;
    if (!mlc_read_id(mlc_elem_value(mlc_find(drvlist, "NAME", drvname), "DRVID"), drvid))
      return mlc_fail_value(o, "drvname");
    const char *ask = nullptr;
    // Takes the first request of whichever drive has one. The named drive is part of the reply, so
    // it need not be the one asking.
    for (plist_elem *e = st.drives ? st.drives->elems : nullptr; e && !ask && !plist_is_end_marker(e); e = e->next)
      ask = mlc_elem_value(e, "DRV_ASK");
    if (!ask) return mlc_fail_value(o, "drvname");
    done = okuc_get_answer(h, key.id, key.port, std::atoi(ask), drvid);
  } else if (std::strcmp(exec, "ABORT") == 0) {
    done = okuc_bkp_abort(h, key.id, key.port);
  } else if (std::strcmp(exec, "ADDSK") == 0) {
    if (buffer_sklist(o, 1) < 0) return -1;
    std::uint32_t skid = 0;
    if (!mlc_read_id(mlc_elem_value(mlc_find(sklist, "NAME", mlc_argbox_get(in, "skname")), "SKID"), skid))
      return mlc_fail_value(o, "skname");
    done = okuc_bkp_addspk(h, key.id, key.port, skid);
  } else {
    // Only SETMODE is left, with mode already checked: CONTINOUS sends true and STANDARD false.
    done = okuc_bkp_alive(h, key.id, key.port, std::strcmp(mode, "CONTINOUS") == 0);
  }
  return done ? 0 : mlc_fail_call(o);
}

// wait takes precedence when both parameters are given, and exec is then ignored. With neither,
// the error names exec.
int connect(mlcobj *o, int (*wait)(mlcobj *), int (*exec)(mlcobj *)) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (mlc_argbox_get(in, "wait")) return wait(o);
  if (mlc_argbox_get(in, "exec")) return exec(o);
  return mlc_fail_missing(o, "exec");
}

}  // namespace

int bkpconnect_wait(mlcobj *o) { return connect_wait(o, BACKUP); }
int bkpconnect_exec(mlcobj *o) { return connect_exec(o, BACKUP); }
int rstconnect_wait(mlcobj *o) { return connect_wait(o, RESTORE); }
int rstconnect_exec(mlcobj *o) { return connect_exec(o, RESTORE); }

int mlc_bkprunning(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return job_running(c, BACKUP); });
}
int mlc_rstrunning(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return job_running(c, RESTORE); });
}
int mlc_bkpstatus(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return job_status(c, BACKUP); });
}
int mlc_rststatus(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return job_status(c, RESTORE); });
}
int mlc_bkpconnect(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return connect(c, bkpconnect_wait, bkpconnect_exec); });
}
int mlc_rstconnect(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return connect(c, rstconnect_wait, rstconnect_exec); });
}
