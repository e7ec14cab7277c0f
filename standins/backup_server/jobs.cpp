// Running jobs, the backup list and the journal of the stand-in.
#include "standins/backup_server/jobs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <utility>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/memory.h"
#include "runtime/xregex.h"
#include "standins/backup_server/faults.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/journal.h"
#include "standins/backup_server/objects.h"
#include "standins/backup_server/restores.h"

namespace {
constexpr const char *JOBS = "jobs";
constexpr const char *SCRIPT = "jobscript";
constexpr const char *JOURNAL = "journal";
// The answer to a request on a job that no longer runs.
constexpr int NOT_ACTIVE = 2;
// Steps of a job when the state holds no script.
constexpr int DEFAULT_STEPS = 3;
// Job ports are made from the id, in a range of unprivileged ports.
constexpr std::uint32_t PORT_BASE = 20000;
constexpr std::uint32_t PORT_SPAN = 40000;

struct JobKind {
  const char *transaction;
  const char *kind;
  const char *id;  // the property the running-job list carries the id under
  const char *service;
  const char *what;
};

constexpr JobKind JOB_KINDS[] = {
    {"OKUBKP_EXEC", "BKP", "BKSID", "OKUBKP", "Backup"},
    {"OKURST_EXEC", "RST", "RSTID", "OKURST", "Restoration"},
    {"OKURST_EXEC_VERIFY", "VRF", "VRFID", "OKURST", "Verification"},
    {"DUP_DUPLICATE", "DUP", "DUPID", "OKUDUP", "Duplication"},
};

const JobKind &kind_of(plist_elem *job) {
  for (const JobKind &k : JOB_KINDS)
    if (std::strcmp(k.kind, value_of(job, "KIND")) == 0) return k;
  return JOB_KINDS[0];
}

std::string steps_file(const std::string &id) { return "job." + id + ".steps"; }
std::string messages_file(const std::string &id) { return "job." + id + ".msgs"; }

long number_of(plist_elem *e, const char *name) { return std::atol(value_of(e, name)); }

plist_elem *find_job(plist *jobs, const char *id) {
  std::uint32_t wanted = 0;
  if (!read_hex(id, wanted)) return nullptr;
  return find_elem(jobs, "JOBID", hex_id(wanted));
}

// A job is over once nothing keeps it: no keep-alive mark, no object command still
// running, and its steps run out (a job with object commands waits for those only).
bool is_over(plist_elem *job) {
  if (*value_of(job, "KEEP_ALIVE") || number_of(job, "COMMANDS") > 0) return false;
  return *value_of(job, "OBJECTS") || number_of(job, "STEP") >= number_of(job, "STEPS");
}

// Removes the job; a backup that ended normally enters the backup list, newest first.
bool end_job(plist *jobs, plist_elem *job, bool normally) {
  const std::string id = value_of(job, "JOBID");
  if (normally && std::strcmp(value_of(job, "KIND"), "BKP") == 0) {
    OwnedList backups = load_state(BACKUPS.file);
    plist_elem *b = backups ? xaddelem(backups.get()) : nullptr;
    const std::string now = std::to_string(static_cast<long>(std::time(nullptr)));
    if (!b || !set_value(b, "BKSID", id) || !set_value(b, "DATE", now) || !set_value(b, "END_DATE", now))
      return false;
    for (const char *name : {"TAG", "COMMENT", "SKID", "PLID", "DKID", "TYPE"})
      if (*value_of(job, name) && !set_value(b, name, value_of(job, name))) return false;
    if (!save_state(BACKUPS.file, backups.get()) || !journal_backup_ended(id) || !store_backup_paths(job)) return false;
  }
  unlink(state_path(steps_file(id)).c_str());
  unlink(state_path(messages_file(id)).c_str());
  xrmvelem(job, jobs);
  return true;
}

// Ends every job that is over; false when the state cannot be written.
bool sweep(plist *jobs) {
  bool changed = false;
  for (plist_elem *job = jobs->elems; job;) {
    plist_elem *next = job->next;
    if (is_over(job)) {
      if (!end_job(jobs, job, true)) return false;
      changed = true;
    }
    job = next;
  }
  return !changed || save_state(JOBS, jobs);
}

// The running job named by the request's first value, the jobs swept first.
struct JobAccess {
  OwnedList jobs = load_state(JOBS);
  plist_elem *job = nullptr;
  bool ok = false;
  explicit JobAccess(const Request &req) {
    ok = jobs && sweep(jobs.get());
    if (ok) job = find_job(jobs.get(), req.id_text(0).c_str());
  }
  bool save() { return save_state(JOBS, jobs.get()); }
};

Reply not_active(const Request &req) { return refused(req, NOT_ACTIVE, "The job is not active"); }

std::string message_time() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &tm);
  return text;
}

// The first element of a list, a state file's, by a property; "" when none.
std::string first_value(const char *file, const char *match, const std::string &value, const char *property) {
  OwnedList list = load_state(file);
  if (!list) return "";
  plist_elem *e = match ? find_elem(list.get(), match, value) : list->elems;
  return e ? value_of(e, property) : "";
}

// The savepack a backup description names by SKID or SKNAME; null when none.
plist_elem *described_savepack(plist *savepacks, plist *desc) {
  char **skid = xlgetprop(desc, "SKID");
  if (skid && *skid) return find_object(savepacks, SAVEPACKS, *skid);
  char **name = xlgetprop(desc, "SKNAME");
  return name && *name ? find_elem(savepacks, "NAME", *name) : nullptr;
}

// The identifier a description gives by id or by name in a kind's list.
std::string described_id(plist *desc, const Kind &kind, const char *id, const char *name) {
  char **value = xlgetprop(desc, id);
  if (value && *value) return *value;
  value = xlgetprop(desc, name);
  return value && *value ? first_value(kind.file, "NAME", *value, kind.id) : "";
}

// The drive a job works on: the first of its drive pack, else the first drive.
std::string job_drive(const std::string &dkid) {
  std::string drvid;
  if (!dkid.empty()) {
    OwnedList pack = load_state(entries_file(DRIVE_PACKS, dkid.c_str()));
    if (pack && pack->elems) drvid = value_of(pack->elems, "DRVID");
  }
  OwnedList drives = load_state(DRIVES.file);
  plist_elem *drive = drives ? (drvid.empty() ? drives->elems : find_object(drives.get(), DRIVES, drvid.c_str())) : nullptr;
  return drive ? value_of(drive, "NAME") : "DRIVE1";
}

// Copies the job script (or the default steps) for the job; the number of steps, -1
// when it cannot be written.
int copy_steps(const std::string &id) {
  OwnedList script = load_state(SCRIPT);
  if (!script) return -1;
  if (!script->elems)
    for (int i = 0; i < DEFAULT_STEPS; ++i)
      if (!set_value(append_elem(script.get()), "STEP", "running")) return -1;
  if (!save_state(steps_file(id), script.get())) return -1;
  return xnbrnodes(script.get());
}

// The next job id: above every backup's and every job's, and never one given before.
std::uint32_t new_job_id(plist *jobs) {
  OwnedList backups = load_state(BACKUPS.file);
  std::uint32_t id = backups ? next_id(backups.get(), "BKSID") : 1;
  const std::uint32_t after_jobs = next_id(jobs, "JOBID");
  return new_id("JOB", after_jobs > id ? after_jobs : id);
}
}  // namespace

namespace {
bool append_message(const std::string &id, const std::string &line) {
  OwnedList messages = load_state(messages_file(id));
  plist_elem *e = messages ? append_elem(messages.get()) : nullptr;
  return e && set_value(e, "DSP_MSG", line) && save_state(messages_file(id), messages.get());
}
}  // namespace

bool job_message(const std::string &id, const char *service, const std::string &text) {
  return append_message(id, message_time() + " I12010360 " + service + ": " + text);
}

void job_command_ended(const std::string &id, const std::string &message) {
  OwnedList jobs = load_state(JOBS);
  plist_elem *job = jobs ? find_job(jobs.get(), id.c_str()) : nullptr;
  if (!job) return;
  const long running = number_of(job, "COMMANDS");
  set_value(job, "COMMANDS", std::to_string(running > 0 ? running - 1 : 0));
  job_message(id, value_of(job, "SERVICE"), message);
  save_state(JOBS, jobs.get());
}

Reply job_start(const Request &req) {
  const JobKind *kind = nullptr;
  for (const JobKind &k : JOB_KINDS)
    if (std::strcmp(k.transaction, req.row->name) == 0) kind = &k;
  plist *desc = req.list(0);
  OwnedList jobs = load_state(JOBS);
  OwnedList savepacks = load_state(SAVEPACKS.file);
  if (!kind || !jobs || !savepacks) return state_failure(req);
  const bool backup = std::strcmp(kind->kind, "BKP") == 0;
  plist_elem *savepack = backup ? described_savepack(savepacks.get(), desc) : nullptr;
  if (backup && !savepack) return not_found(req, "Savepack");

  const std::uint32_t number = new_job_id(jobs.get());
  if (!number) return state_failure(req);
  const std::string id = hex_id(number);
  const std::int32_t port = static_cast<std::int32_t>(PORT_BASE + number % PORT_SPAN);
  Reply reply = done(req, std::string(kind->what) + " " + id + " started");
  reply.vectors.back().values.push_back(Value::of_text(id));
  reply.vectors.back().values.push_back(Value::of_number(port));
  // A switch may end the job at once, before it runs anything.
  if (!take_fault("ENDJOB", req.row->name).empty()) return reply;

  const std::string plid = described_id(desc, POOLS, "PLID", "PLNAME");
  const std::string dkid = described_id(desc, DRIVE_PACKS, "DKID", "DKNAME");
  std::string tpid = plid.empty() ? "" : first_value(TAPES.file, "PLID", plid, "TPID");
  if (tpid.empty()) tpid = first_value(TAPES.file, nullptr, "", "TPID");
  const int steps = copy_steps(id);
  plist_elem *job = append_elem(jobs.get());
  bool ok = steps >= 0 && job && set_value(job, "JOBID", id) && set_value(job, "KIND", kind->kind) &&
            set_value(job, "SERVICE", kind->service) && set_value(job, kind->id, id) &&
            set_value(job, "TCPPORT", std::to_string(port)) && set_value(job, "STEP", "0") &&
            set_value(job, "STEPS", std::to_string(steps)) && set_value(job, "DRIVE", job_drive(dkid)) &&
            set_value(job, "START", std::to_string(static_cast<long>(std::time(nullptr)))) &&
            (tpid.empty() || set_value(job, "TPID", tpid));
  for (const char *name : {"TAG", "COMMENT", "TYPE"}) {
    char **value = xlgetprop(desc, name);
    if (ok && value && *value) ok = set_value(job, name, *value);
  }
  if (ok && !xgetprop(job, "COMMENT")) ok = set_value(job, "COMMENT", "");
  // Who started it from where, as the running-job list tells.
  const char *owner = acx_login(req.acx);
  const char *node = acx_remotehost(req.acx);
  if (ok) ok = set_value(job, "OWNER", owner && *owner ? owner : "unknown") &&
               set_value(job, "NODE", node && *node ? node : "localhost");
  char **keep = xlgetprop(desc, "KEEP_ALIVE");
  if (ok && keep && *keep && std::strcmp(*keep, "1") == 0) ok = set_value(job, "KEEP_ALIVE", "1");
  // The console's free parameters travel with the job as they came.
  for (plist_prop *p = desc ? desc->props : nullptr; ok && p; p = p->next)
    if (std::strncmp(p->name, "adv_param_", 10) == 0 && p->value) ok = set_value(job, p->name, p->value);
  if (ok && backup)
    ok = set_value(job, "SKID", value_of(savepack, "SKID")) && (plid.empty() || set_value(job, "PLID", plid)) &&
         (dkid.empty() || set_value(job, "DKID", dkid));
  if (!ok || !job_message(id, kind->service, std::string(kind->what) + " " + id + " started"))
    return state_failure(req);
  if (backup) {
    OwnedList entries = load_state(entries_file(SAVEPACKS, value_of(savepack, "SKID")));
    if (entries) start_backup_objects(job, entries.get());
  } else if (std::strcmp(kind->kind, "RST") == 0) {
    start_restore_objects(job, desc);
  }
  if (!save_state(JOBS, jobs.get())) return state_failure(req);
  return reply;
}

namespace {
// Statistics a script's step may set (kept on the job under "ST_" and the name
// until a later step changes them): the job's figures, its drive and flow counts.
bool is_statistic(const char *name) {
  for (const char *prefix : {"BK_", "NB_", "DRV_INFO", "FLOW_"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// Runs the job's next step: its statistics, then a question, a latest message, or
// nothing more to tell.
bool run_step(plist_elem *job, plist_elem *step) {
  const std::string id = value_of(job, "JOBID");
  const char *service = value_of(job, "SERVICE");
  for (plist_prop *p = step->props; p; p = p->next)
    if (p->name && is_statistic(p->name) && !set_value(job, (std::string("ST_") + p->name).c_str(), p->value ? p->value : ""))
      return false;
  const std::string what = value_of(step, "STEP");
  // A script's message is the whole line, as the script gives it.
  if (what == "message") return append_message(id, value_of(step, "TEXT"));
  if (what != "ask") return true;
  const std::string question = value_of(step, "QUESTION");
  const std::string drive = *value_of(step, "DRIVE") ? value_of(step, "DRIVE") : value_of(job, "DRIVE");
  const std::string number = *value_of(step, "DRV_NUM") ? value_of(step, "DRV_NUM") : "1";
  if (!set_value(job, "ASK", question) || !set_value(job, "ASK_DRIVE", drive) || !set_value(job, "ASK_DRV_NUM", number) ||
      !set_value(job, "ASK_PARAM", value_of(step, "PARAM")))
    return false;
  if (question == "231") {
    std::string tape = value_of(step, "TAPE");
    if (tape.empty()) tape = first_value(TAPES.file, "TPID", value_of(job, "TPID"), "NAME");
    return job_message(id, service, "Please insert tape '" + (tape.empty() ? std::string("NEWTAPE") : tape) + "'");
  }
  return job_message(id, service, "Drive " + drive + " asks question " + question);
}

// A statistic of the job: what its script set last, else the fallback.
std::string statistic(plist_elem *job, const char *name, const std::string &fallback) {
  const char *v = value_of(job, (std::string("ST_") + name).c_str());
  return *v ? v : fallback;
}

constexpr const char *RATES[] = {"PHY_AVG", "PHY_INS", "PHY_SIZ", "DSK_AVG", "DSK_INS", "DSK_SIZ"};

// The statistics list of the state answer: the job's figures at list level, one
// element per drive (the asking one with its question) and one per flow.
bool stat_list(plist_elem *job, plist *stats, const std::string &latest) {
  const int drives = std::max(1, std::atoi(statistic(job, "NB_DRV", "1").c_str()));
  const int flows = std::max(0, std::atoi(statistic(job, "NB_FLOW", "1").c_str()));
  const long elapsed = static_cast<long>(std::time(nullptr)) - number_of(job, "START");
  const std::pair<const char *, std::string> level[] = {
      {"NB_DRV", std::to_string(drives)},
      {"NB_FLOW", std::to_string(flows)},
      {"BK_CRUISE", *value_of(job, "CRUISE") ? value_of(job, "CRUISE") : "0"},
      {"BK_TIME", statistic(job, "BK_TIME", std::to_string(elapsed < 0 ? 0 : elapsed))},
      {"BK_NB_FILE", statistic(job, "BK_NB_FILE", std::to_string(10 * number_of(job, "STEP")))},
      {"TYPE", *value_of(job, "TYPE") ? value_of(job, "TYPE") : "NORMAL"}};
  for (const auto &[name, value] : level)
    if (!xlmodprop(stats, name, value.c_str())) return false;
  for (const char *rate : RATES)
    if (!xlmodprop(stats, (std::string("BK_") + rate).c_str(), statistic(job, (std::string("BK_") + rate).c_str(), "0").c_str()))
      return false;
  const bool asking = *value_of(job, "ASK") != '\0';
  const int asking_drive = std::atoi(value_of(job, "ASK_DRV_NUM"));
  for (int k = 1; k <= drives; ++k) {
    const bool asks = asking && (k == asking_drive || (asking_drive < 1 && k == 1));
    std::string name = k == 1 ? value_of(job, "DRIVE") : "DRIVE" + std::to_string(k);
    if (asks) name = value_of(job, "ASK_DRIVE");
    plist_elem *d = append_elem(stats);
    if (!d || !set_value(d, "DRV_NUM", std::to_string(k)) || !set_value(d, "DRV_NAME", name) ||
        !set_value(d, "DRV_INFO", asks ? "Waiting for an answer" : statistic(job, "DRV_INFO", "Writing")))
      return false;
    for (const char *rate : RATES)
      if (!set_value(d, (std::string("DRV_") + rate).c_str(), statistic(job, (std::string("BK_") + rate).c_str(), "0")))
        return false;
    if (asks && (!set_value(d, "DRV_ASK", value_of(job, "ASK")) || !set_value(d, "DRV_ASK_PARAM", value_of(job, "ASK_PARAM"))))
      return false;
  }
  // A duplication's copy grows with its steps up to its total (200 by default).
  const bool copying = std::strcmp(value_of(job, "KIND"), "DUP") == 0;
  const std::string total = statistic(job, "FLOW_TOT_SIZE", copying ? "200" : "0");
  const long steps = std::max(1L, number_of(job, "STEPS"));
  const std::string copied = std::to_string(std::atol(total.c_str()) * std::min(number_of(job, "STEP"), steps) / steps);
  for (int k = 1; k <= flows; ++k) {
    const std::string n = std::to_string(k);
    plist_elem *f = append_elem(stats);
    if (!f || !set_value(f, "FLOW_NUM", n) || !set_value(f, "FLOW_NAME", statistic(job, ("FLOW_NAME" + n).c_str(), "flow" + n)) ||
        !set_value(f, "FLOW_DRV_NUM", std::to_string((k - 1) % drives + 1)) || !set_value(f, "FLOW_INFO", "/data" + n) ||
        !set_value(f, "FLOW_MSG", latest) || !set_value(f, "FLOW_TOT_SIZE", total))
      return false;
    for (const char *rate : RATES) {
      const bool grows = copying && std::strcmp(rate, "PHY_SIZ") == 0;
      const std::string fallback = grows ? copied : statistic(job, (std::string("BK_") + rate).c_str(), "0");
      if (!set_value(f, (std::string("FLOW_") + rate).c_str(), statistic(job, (std::string("FLOW_") + rate).c_str(), fallback)))
        return false;
    }
  }
  return true;
}

// The job's display messages numbered above `last` (NUM counts them from 1); the
// latest line of all into `latest`.
bool new_messages(plist_elem *job, int last, plist *messages, std::string &latest) {
  OwnedList all = load_state(messages_file(value_of(job, "JOBID")));
  if (!all) return false;
  int n = 0;
  ListTail tail(messages);
  for (plist_elem *m = all->elems; m; m = m->next) {
    latest = value_of(m, "DSP_MSG");
    if (++n <= last) continue;
    plist_elem *e = tail.copy(m);
    if (!e || !set_value(e, "NUM", std::to_string(n))) return false;
  }
  return true;
}
}  // namespace

Reply job_stat(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job) return not_active(req);
  const std::string id = value_of(a.job, "JOBID");
  const long done_steps = number_of(a.job, "STEP");
  if (!*value_of(a.job, "ASK") && done_steps < number_of(a.job, "STEPS")) {
    OwnedList steps = load_state(steps_file(id));
    plist_elem *step = steps ? steps->elems : nullptr;
    for (long i = 0; step && i < done_steps; ++i) step = step->next;
    if (step && !run_step(a.job, step)) return state_failure(req);
    if (!set_value(a.job, "STEP", std::to_string(done_steps + 1))) return state_failure(req);
  }
  plist *stats = newlist();
  plist *messages = newlist();
  std::string latest;
  if (!stats || !messages || !new_messages(a.job, req.number(2), messages, latest) ||
      !stat_list(a.job, stats, latest) || !a.save()) {
    freelist(stats);
    freelist(messages);
    return state_failure(req);
  }
  Reply reply = done(req, std::string(kind_of(a.job).what) + " " + id + " running", stats);
  // Nothing new after a message already seen: the answer has no message list (a
  // caller asking from the start always gets one, empty or not).
  if (messages->elems || req.number(2) <= 0)
    reply.vectors.back().values.push_back(Value::of_list(messages));
  else
    freelist(messages);
  return reply;
}

Reply job_cruise(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job) return not_active(req);
  const std::string cruise = std::to_string(req.number(2) < 0 ? 0 : req.number(2));
  if (!set_value(a.job, "CRUISE", cruise) || !a.save()) return state_failure(req);
  return done(req, "Cruise speed " + cruise);
}

Reply job_answer(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job) return not_active(req);
  const std::string question = std::to_string(req.number(2));
  if (question != value_of(a.job, "ASK")) return refused(req, 3, "No question " + question + " pending");
  for (const char *name : {"ASK", "ASK_DRIVE", "ASK_DRV_NUM", "ASK_PARAM"}) xremprop(a.job, name);
  const std::string id = value_of(a.job, "JOBID");
  if (!job_message(id, value_of(a.job, "SERVICE"), "Question " + question + " answered") || !a.save())
    return state_failure(req);
  return done(req, "Question " + question + " answered");
}

Reply job_abort(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job) return not_active(req);
  const std::string id = value_of(a.job, "JOBID");
  stop_object_commands(value_of(a.job, "PGIDS"));
  if (!end_job(a.jobs.get(), a.job, false) || !a.save()) return state_failure(req);
  return done(req, "Job " + id + " aborted");
}

// OKUBKP_KEEP_ALIVE and OKUBKP_STOP_ALIVE. Clearing the mark of a job that has
// ended meanwhile has nothing left to do and succeeds: an object backup's job ends
// when its command does, which may come between the caller's look-up and its stop.
Reply job_keep_alive(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  const bool keep = std::strcmp(req.row->name, "OKUBKP_KEEP_ALIVE") == 0;
  if (!a.job) return keep ? not_active(req) : done(req, "Keep-alive cleared");
  if (keep && !set_value(a.job, "KEEP_ALIVE", "1")) return state_failure(req);
  if (!keep) xremprop(a.job, "KEEP_ALIVE");
  if (!a.save()) return state_failure(req);
  return done(req, keep ? "Keep-alive set" : "Keep-alive cleared");
}

Reply job_add_savepack(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job || std::strcmp(value_of(a.job, "KIND"), "BKP") != 0) return not_active(req);
  OwnedList savepacks = load_state(SAVEPACKS.file);
  if (!savepacks) return state_failure(req);
  plist_elem *savepack = find_object(savepacks.get(), SAVEPACKS, req.text(2));
  if (!savepack) return not_found(req, "Savepack");
  const std::string skid = value_of(savepack, "SKID");
  OwnedList entries = load_state(entries_file(SAVEPACKS, skid.c_str()));
  if (!entries) return state_failure(req);
  std::string added = value_of(a.job, "ADDED_SKIDS");
  added += (added.empty() ? "" : " ") + skid;
  if (!set_value(a.job, "ADDED_SKIDS", added)) return state_failure(req);
  start_backup_objects(a.job, entries.get());
  if (!job_message(value_of(a.job, "JOBID"), "OKUBKP", "Savepack " + skid + " added") || !a.save())
    return state_failure(req);
  return done(req, "Savepack " + skid + " added");
}

// The operations of a running backup: the state file "oplist" as it stands (each
// element with TREENUM, one of FULLNAME, CMD_BEFORE, CMD_AFTER, NOP, and STATE,
// WAIT, RETCODE), else one tree being written.
Reply job_oplist(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job || std::strcmp(value_of(a.job, "KIND"), "BKP") != 0) return not_active(req);
  OwnedList script = load_state("oplist");
  plist *ops = newlist();
  if (!script || !ops) {
    freelist(ops);
    return state_failure(req);
  }
  bool ok = true;
  ListTail tail(ops);
  for (plist_elem *e = script->elems; ok && e; e = e->next) ok = tail.copy(e) != nullptr;
  if (ok && !ops->elems) {
    plist_elem *e = append_elem(ops);
    ok = e && set_value(e, "TREENUM", "1") && set_value(e, "FULLNAME", "/") && set_value(e, "STATE", "8");
  }
  if (!ok) {
    freelist(ops);
    return state_failure(req);
  }
  return done(req, std::string("Operations of job ") + value_of(a.job, "JOBID"), ops);
}

namespace {
// A running job as the running-job list shows it.
plist_elem *public_job(ListTail &out, plist_elem *job) {
  plist_elem *e = out.append();
  const JobKind &kind = kind_of(job);
  if (!e || !set_value(e, kind.id, value_of(job, "JOBID")) || !set_value(e, "TCPPORT", value_of(job, "TCPPORT")))
    return nullptr;
  if (xgetprop(job, "TAG") && !set_value(e, "TAG", value_of(job, "TAG"))) return nullptr;
  // A started job has all four (the console needs them); a job written into the
  // state by hand shows what it has.
  const std::pair<const char *, const char *> shown[] = {{"COMMENT", "COMMENT"}, {"NODE", "NODE"},
                                                         {"OWNER", "OWNER"}, {"DATE", "START"}};
  for (const auto &[name, from] : shown)
    if (xgetprop(job, from) && !set_value(e, name, value_of(job, from))) return nullptr;
  return e;
}
}  // namespace

Reply jobs_active(const Request &req) {
  OwnedList jobs = load_state(JOBS);
  if (!jobs || !sweep(jobs.get())) return state_failure(req);
  plist *out = newlist();
  ListTail tail(out);
  for (plist_elem *job = jobs->elems; out && job; job = job->next)
    if (!public_job(tail, job)) {
      freelist(out);
      out = nullptr;
    }
  if (!out) return state_failure(req);
  return done(req, "Running jobs", out);
}

Reply job_one_active(const Request &req) {
  JobAccess a(req);
  if (!a.ok) return state_failure(req);
  if (!a.job) return not_active(req);
  plist *one = newlist();
  ListTail tail(one);
  plist_elem *e = one ? public_job(tail, a.job) : nullptr;
  for (const char *name : {"PLID", "DKID", "SKID"})
    if (e && *value_of(a.job, name) && !set_value(e, name, value_of(a.job, name))) e = nullptr;
  plist *out = e ? element_as_list(e) : nullptr;
  freelist(one);
  if (!out) return state_failure(req);
  return done(req, std::string("Job ") + value_of(a.job, "JOBID") + " running", out);
}

// ---- backups and journal ----

namespace {
// Each backup of the list gets SK_NAME, PL_NAME and DK_NAME from its objects' NAMEs
// (a name it has, or an object the state lacks, left as it is); false when memory
// runs out.
static bool name_objects(plist *out) {
  static constexpr struct {
    const Kind *kind;
    const char *name;
  } NAMED[] = {{&SAVEPACKS, "SK_NAME"}, {&POOLS, "PL_NAME"}, {&DRIVE_PACKS, "DK_NAME"}};
  for (const auto &named : NAMED) {
    OwnedList objects = load_state(named.kind->file);
    for (plist_elem *b = out->elems; objects && b; b = b->next) {
      if (*value_of(b, named.name) || !*value_of(b, named.kind->id)) continue;
      plist_elem *o = find_object(objects.get(), *named.kind, value_of(b, named.kind->id));
      if (o && *value_of(o, "NAME") && !set_value(b, named.name, value_of(o, "NAME"))) return false;
    }
  }
  return true;
}

template <typename Keep>
Reply backups_where(const Request &req, const std::string &what, Keep keep, bool with_names = false) {
  OwnedList backups = load_state(BACKUPS.file);
  plist *out = newlist();
  ListTail tail(out);
  int n = 0;
  for (plist_elem *b = backups ? backups->elems : nullptr; out && b; b = b->next)
    if (keep(b, n) && (++n, !tail.copy(b))) {
      freelist(out);
      out = nullptr;
    }
  if (out && with_names && !name_objects(out)) {
    freelist(out);
    out = nullptr;
  }
  if (!backups || !out) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, what, out);
}
}  // namespace

Reply backups_list(const Request &req) {
  return backups_where(req, "Backup list", [](plist_elem *, int) { return true; });
}

Reply backups_by_tag(const Request &req) {
  const std::string tag = req.text(0);
  return backups_where(req, "Backups tagged " + tag, [&](plist_elem *b, int) { return tag == value_of(b, "TAG"); });
}

// The latest backups, each with the names of its savepack, pool and drive pack (as
// the server answers them) when the state holds those objects.
Reply backups_some(const Request &req) {
  // 0 asks for every backup (the backup-database navigator).
  const int count = req.number(0);
  return backups_where(req, "Latest backups", [count](plist_elem *, int n) { return count <= 0 || n < count; }, true);
}

// The journal's lines (NAME and its CONT pieces, and MONTH when the line belongs to
// one month) of the month that match the pattern.
Reply journal_lines(const Request &req) {
  const std::string month = journal_month(req.number(0));
  xregexp *pattern = xregcmp(req.text(1));
  if (!pattern) return refused(req, 3, "Bad pattern");
  OwnedList journal = load_state(JOURNAL);
  plist *out = newlist();
  ListTail tail(out);
  for (plist_elem *line = journal ? journal->elems : nullptr; out && line; line = line->next) {
    if (*value_of(line, "MONTH") && month != value_of(line, "MONTH")) continue;
    const std::string text = journal_text(line);
    if (!xregxec(pattern, text.c_str())) continue;
    plist_elem *e = tail.append();
    if (!e || !set_value(e, "NAME", text)) {
      freelist(out);
      out = nullptr;
    }
  }
  xmfree(pattern);
  if (!journal || !out) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Journal of month " + month, out);
}
