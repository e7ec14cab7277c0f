// Object commands, the object store, navigation and the restore listings.
#include "standins/backup_server/objects.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string_view>

#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "standins/backup_server/browse.h"
#include "standins/backup_server/hostfiles.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/jobs.h"

namespace {
constexpr const char *OBJECTS = "objects";
// Which backed-up paths sit on which tapes: FULLNAME, TPID, BKSID.
constexpr const char *STORED = "stored";
// Seeded navigation entries: PATH (the directory listed) and the entry's properties.
constexpr const char *NAV = "nav";
constexpr std::string_view OBJECT_TREE = ":/okuc_obj/";

std::string now_text() { return std::to_string(static_cast<long>(std::time(nullptr))); }

// The runner's end: reports the command's exit status under the state lock.
using Report = std::function<void(int status)>;

// Runs the command detached from the stand-in (its own session, no inherited
// descriptor), input from in and output to out, then reports. The parent gets the
// process group of the runner and its command, or -1.
pid_t run_detached(const std::string &program, const std::vector<std::string> &words, const std::string &in,
                   const std::string &out, const Report &report) {
  const pid_t middle = fork();
  if (middle < 0) return -1;
  if (middle == 0) {
    setsid();
    // The runner waits for its command itself, whatever the stand-in inherited.
    signal(SIGCHLD, SIG_DFL);
    const pid_t runner = fork();
    if (runner != 0) _exit(runner < 0 ? 1 : 0);
    // Nothing of the connection or of the state lock stays with the runner.
    close_range(3, ~0U, 0);
    const pid_t command = fork();
    if (command == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGPIPE, SIG_DFL);
      const int input = open(in.c_str(), O_RDONLY | O_CLOEXEC);
      const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (input < 0 || output < 0 || null < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(null, 2) < 0)
        _exit(126);
      std::vector<char *> argv;
      for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = -1;
    if (command > 0)
      while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
      }
    {
      StateLock lock;
      report(status);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return middle;
}

bool exited_well(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A new empty data file of the state directory; its name, "" on failure.
std::string new_data_file() {
  std::string path = state_path("object.XXXXXX");
  const int fd = mkstemp(path.data());
  if (fd < 0) return "";
  close(fd);
  return path.substr(state_dir.size() + 1);
}

// Notes one more running command of the job.
bool count_command(plist_elem *job, pid_t group) {
  const int running = std::atoi(value_of(job, "COMMANDS")) + 1;
  std::string groups = value_of(job, "PGIDS");
  groups += (groups.empty() ? "" : " ") + std::to_string(group);
  return set_value(job, "COMMANDS", std::to_string(running)) && set_value(job, "PGIDS", groups);
}

// Checks a command line and starts it; false (with a message to the job) when refused.
bool start_command(plist_elem *job, const std::string &line, const std::string &in, const std::string &out,
                   const Report &report) {
  const std::string id = value_of(job, "JOBID");
  const char *service = value_of(job, "SERVICE");
  std::vector<std::string> words = split_command(line);
  std::string why = "empty command";
  const std::string program = words.empty() ? "" : allowed_program(words[0], why);
  if (program.empty()) {
    job_message(id, service, "Object command refused: " + why);
    return false;
  }
  const pid_t group = run_detached(program, words, in, out, report);
  if (group < 0) {
    job_message(id, service, "Object command not started");
    return false;
  }
  return count_command(job, group);
}

// The newest stored version of an object, null when none.
plist_elem *newest_object(plist *objects, const std::string &fullname) {
  return find_elem(objects, "FULLNAME", fullname);
}

bool under(const std::string &name, const std::string &dir) {
  return name.size() > dir.size() && name.compare(0, dir.size(), dir) == 0 && name[dir.size()] == '/';
}
}  // namespace

std::vector<std::string> split_command(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t end = std::min(line.find(' ', i), line.size());
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string allowed_program(const std::string &program, std::string &why) {
  char bin[PATH_MAX], real[PATH_MAX];
  const std::string bindir = std::string(dirvusk ? dirvusk : "") + "/bin";
  if (!dirvusk || !realpath(bindir.c_str(), bin)) {
    why = "no program directory";
    return "";
  }
  if (!realpath(program.c_str(), real)) {
    why = program + " not found";
    return "";
  }
  const size_t n = std::strlen(bin);
  if (std::strncmp(real, bin, n) != 0 || real[n] != '/') {
    why = program + " is not a program of " + bindir;
    return "";
  }
  if (access(real, X_OK) != 0) {
    why = program + " cannot be run";
    return "";
  }
  return real;
}

int start_backup_objects(plist_elem *job, plist *entries) {
  int started = 0;
  const std::string id = value_of(job, "JOBID");
  const std::string tpid = value_of(job, "TPID");
  for (plist_elem *e = entries ? entries->elems : nullptr; e; e = e->next) {
    if (std::strcmp(value_of(e, "TYPE"), "OBJECT") != 0) continue;
    if (!set_value(job, "OBJECTS", "1")) continue;
    const std::string fullname = value_of(e, "FULLNAME"), restore = value_of(e, "s_objrst");
    const std::string data = new_data_file();
    if (data.empty()) {
      job_message(id, "OKUBKP", "Object " + fullname + ": no room for its data");
      continue;
    }
    const Report report = [=](int status) {
      if (!exited_well(status)) {
        unlink(state_path(data).c_str());
        job_command_ended(id, "Object " + fullname + " not saved");
        return;
      }
      OwnedList objects = load_state(OBJECTS);
      OwnedList stored = load_state(STORED);
      struct stat st {};
      stat(state_path(data).c_str(), &st);
      plist_elem *o = objects ? xaddelem(objects.get()) : nullptr;
      const bool kept = o && set_value(o, "FULLNAME", fullname) && set_value(o, "BKSID", id) &&
                        set_value(o, "BKDATE", now_text()) && set_value(o, "DATA", data) &&
                        set_value(o, "s_objrst", restore) && set_value(o, "SIZE", std::to_string(st.st_size)) &&
                        (tpid.empty() || set_value(o, "TPID", tpid)) && save_state(OBJECTS, objects.get());
      plist_elem *s = kept && stored && !tpid.empty() ? append_elem(stored.get()) : nullptr;
      if (s && set_value(s, "FULLNAME", fullname) && set_value(s, "TPID", tpid) && set_value(s, "BKSID", id))
        save_state(STORED, stored.get());
      job_command_ended(id, "Object " + fullname + (kept ? " saved" : " not saved"));
    };
    if (start_command(job, value_of(e, "s_objbk"), "/dev/null", state_path(data), report))
      ++started;
    else
      unlink(state_path(data).c_str());
  }
  return started;
}

int start_restore_objects(plist_elem *job, plist *description) {
  OwnedList objects = load_state(OBJECTS);
  if (!objects) return 0;
  int started = 0;
  const std::string id = value_of(job, "JOBID");
  for (plist_elem *e = description ? description->elems : nullptr; e; e = e->next) {
    plist_elem *o = newest_object(objects.get(), value_of(e, "FULLNAME"));
    if (!o) continue;
    if (!set_value(job, "OBJECTS", "1")) continue;
    const std::string fullname = value_of(o, "FULLNAME");
    const Report report = [=](int status) {
      job_command_ended(id, "Object " + fullname + (exited_well(status) ? " restored" : " not restored"));
    };
    if (start_command(job, value_of(o, "s_objrst"), state_path(value_of(o, "DATA")), "/dev/null", report))
      ++started;
  }
  return started;
}

void stop_object_commands(const std::string &pgids) {
  for (const std::string &word : split_command(pgids)) {
    const pid_t group = static_cast<pid_t>(std::atol(word.c_str()));
    if (group > 1) kill(-group, SIGTERM);
  }
}

// ---- navigation ----

namespace {
// The stored objects under dir: one entry per name (the newest version), NOM the
// rest of the full name, with the backup holding it.
bool list_objects(plist *objects, const std::string &dir, ListTail &out) {
  std::set<std::string> seen;
  for (plist_elem *o = objects->elems; o; o = o->next) {
    const std::string fullname = value_of(o, "FULLNAME");
    if (!under(fullname, dir)) continue;
    const std::string rest = fullname.substr(dir.size() + 1);
    if (!seen.insert(rest).second) continue;
    plist_elem *e = out.append();
    if (!e || !set_value(e, "NOM", rest) || !set_value(e, "BKSID", value_of(o, "BKSID")) ||
        !set_value(e, "BKDATE", value_of(o, "BKDATE")))
      return false;
  }
  return true;
}

// The backups holding one object, newest first.
bool list_versions(plist *objects, const std::string &fullname, const std::string &name, ListTail &out) {
  for (plist_elem *o = objects->elems; o; o = o->next) {
    if (fullname != value_of(o, "FULLNAME")) continue;
    plist_elem *e = out.append();
    if (!e || !set_value(e, "NOM", name) || !set_value(e, "BKSID", value_of(o, "BKSID")) ||
        !set_value(e, "BKDATE", value_of(o, "BKDATE")))
      return false;
  }
  return true;
}

bool list_seeds(plist *seeds, const std::string &path, ListTail &out) {
  for (plist_elem *s = seeds->elems; s; s = s->next) {
    if (path != value_of(s, "PATH")) continue;
    plist_elem *e = out.copy(s);
    if (!e) return false;
    xremprop(e, "PATH");
  }
  return true;
}
}  // namespace

Reply nav_list(const Request &req) {
  const std::string path = req.text(1);
  OwnedList objects = load_state(OBJECTS);
  OwnedList seeds = load_state(NAV);
  plist *out = newlist();
  if (!objects || !seeds || !out) {
    freelist(out);
    return state_failure(req);
  }
  bool ok = true;
  ListTail tail(out);
  const size_t tree_at = path.find(OBJECT_TREE);
  if (tree_at != std::string::npos) {
    // "<host>:/okuc_obj/<tree>[/<name>]" names "<host><tree>[/<name>]".
    const std::string host = path.substr(0, tree_at);
    const std::string rest = path.substr(tree_at + OBJECT_TREE.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
      // The seeded entries (such as "." and "..") come before the objects.
      ok = list_seeds(seeds.get(), path, tail) && list_objects(objects.get(), host + rest, tail);
    } else {
      std::string name = rest.substr(slash + 1);
      if (!name.empty() && name[0] == '/') name.erase(0, 1);
      ok = list_versions(objects.get(), host + rest.substr(0, slash) + "/" + name, name, tail);
    }
  } else {
    ok = list_objects(objects.get(), path, tail) && (out->elems || list_seeds(seeds.get(), path, tail));
    // The console's tree: what the backups stored, when nothing seeded answers.
    const char *dirs_only = req.text(3);
    if (ok && !out->elems)
      ok = list_stored_tree(path, req.list(2), dirs_only && std::strcmp(dirs_only, "1") == 0, out);
  }
  // Nothing stored there: a client host the stand-in relays to on this machine
  // answers its live directories.
  if (Reply live; ok && !out->elems && relayed_host_files(req, live)) {
    freelist(out);
    return live;
  }
  if (!ok) {
    freelist(out);
    return state_failure(req);
  }
  return done(req, "Contents of " + path, out);
}

Reply nav_list_one(const Request &req) {
  const std::string path = req.text(0);
  OwnedList objects = load_state(OBJECTS);
  OwnedList seeds = load_state(NAV);
  if (!objects || !seeds) return state_failure(req);
  plist *out = nullptr;
  if (plist_elem *o = newest_object(objects.get(), path)) {
    out = newlist();
    plist_elem *e = out ? append_elem(out) : nullptr;
    if (!e || !set_value(e, "FULLNAME", path) || !set_value(e, "BKSID", value_of(o, "BKSID")) ||
        !set_value(e, "BKDATE", value_of(o, "BKDATE")) || !set_value(e, "SIZE", value_of(o, "SIZE"))) {
      freelist(out);
      return state_failure(req);
    }
    plist *one = element_as_list(e);
    freelist(out);
    out = one;
  } else {
    for (plist_elem *s = seeds->elems; s && !out; s = s->next) {
      if (std::string(value_of(s, "PATH")) + "/" + value_of(s, "NOM") != path) continue;
      out = element_as_list(s);
      if (!out) return state_failure(req);
      xlrmvprop(out, "PATH");
    }
  }
  if (!out) return not_found(req, path);
  return done(req, path, out);
}

// ---- restore listings ----

namespace {
// The stored records under the paths of a query (its elements with FULLNAME; the
// copied tape elements have none), in record order.
std::vector<plist_elem *> stored_under(plist *stored, plist *query) {
  std::vector<plist_elem *> found;
  for (plist_elem *r = stored->elems; r; r = r->next) {
    const std::string name = value_of(r, "FULLNAME");
    for (plist_elem *q = query->elems; q; q = q->next) {
      const std::string path = value_of(q, "FULLNAME");
      // ":" stands for every path; "host:/a" and "host!file:/a" name the same path.
      if (!path.empty() && (path == ":" || name == path || under(name, path.back() == '/' ? path.substr(0, path.size() - 1) : path) ||
                            stored_within(name, path))) {
        found.push_back(r);
        break;
      }
    }
  }
  return found;
}

// The records that are on none of the tapes the query sends in front of its paths
// (elements with TPID and no FULLNAME: the tapes the operator deselected).
std::vector<plist_elem *> off_deselected(const std::vector<plist_elem *> &records, plist *query) {
  std::set<std::string> deselected;
  for (plist_elem *q = query ? query->elems : nullptr; q; q = q->next)
    if (!*value_of(q, "FULLNAME") && *value_of(q, "TPID")) deselected.insert(value_of(q, "TPID"));
  std::vector<plist_elem *> kept;
  for (plist_elem *r : records)
    if (!deselected.count(value_of(r, "TPID"))) kept.push_back(r);
  return kept;
}

// The tapes (LABEL, TPID) holding the records, each once, in the tapes' order.
plist *tapes_of(const std::vector<plist_elem *> &records) {
  OwnedList tapes = load_state(TAPES.file);
  plist *out = newlist();
  if (!tapes || !out) {
    freelist(out);
    return nullptr;
  }
  ListTail tail(out);
  for (plist_elem *t = tapes->elems; t; t = t->next) {
    bool holds = false;
    for (plist_elem *r : records) holds = holds || find_object(tapes.get(), TAPES, value_of(r, "TPID")) == t;
    if (!holds) continue;
    plist_elem *e = tail.append();
    if (!e || !set_value(e, "LABEL", value_of(t, "NAME")) || !set_value(e, "TPID", value_of(t, "TPID"))) {
      freelist(out);
      return nullptr;
    }
  }
  return out;
}
}  // namespace

Reply rst_list_tape(const Request &req) {
  OwnedList stored = load_state(STORED);
  if (!stored) return state_failure(req);
  plist *tapes = tapes_of(off_deselected(stored_under(stored.get(), req.list(0)), req.list(0)));
  if (!tapes) return state_failure(req);
  return done(req, "Tapes of the paths", tapes);
}

Reply rst_list_files(const Request &req) {
  OwnedList stored = load_state(STORED);
  if (!stored) return state_failure(req);
  const std::vector<plist_elem *> records = off_deselected(stored_under(stored.get(), req.list(0)), req.list(0));
  plist *tapes = tapes_of(records);
  plist *files = newlist();
  std::set<std::string> seen;
  ListTail tail(files);
  for (plist_elem *r : records) {
    if (!files || !seen.insert(value_of(r, "FULLNAME")).second) continue;
    plist_elem *e = tail.append();
    if (!e || !set_value(e, "NAME", value_of(r, "FULLNAME"))) {
      freelist(files);
      files = nullptr;
    }
  }
  if (!tapes || !files) {
    freelist(tapes);
    freelist(files);
    return state_failure(req);
  }
  Reply reply = done(req, "Files of the paths", tapes);
  reply.vectors.back().values.push_back(Value::of_list(files));
  return reply;
}
