// The process list file, its sessions, the liveness of listed servers and
// OKU_NEWPROCESS.
#include "daemon/processlist.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/serverloop.h"
#include "acx/session.h"
#include "daemon/daemontrans.h"
#include "daemon/okulist.h"
#include "daemon/services.h"
#include "daemon/sockowner.h"
#include "daemon/stop.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "nlp/ports.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/xmldoc.h"

static constexpr int PROCESS_MODULE = 4411;
static constexpr int LOCK_WAIT_MS = 20000;
static constexpr int WHO_AM_I_CONNECT_TIMEOUT = 5;

okuml_doc *processlist = nullptr;
std::time_t last_load = 0;
int savetodisk = 0;
int fd_ = -1;
FILE *handle = nullptr;

static char process_file[1024];

namespace {

// A decoded attribute as a number; -1 when it is missing or not a number.
long number_attr(okuml_node *elem, const char *name) {
  char *text = okuml_node_get_attr_value(elem, name);
  if (!text) return -1;
  char *end = nullptr;
  long n = std::strtol(text, &end, 10);
  bool ok = *text && !*end && n >= 0;
  xmfree(text);
  return ok ? n : -1;
}

// Reads the file of the session into a new list; an unreadable file, or one without
// a list, gives an empty list that the session's stop writes.
void load_list() {
  if (processlist) delete_okuml(processlist);
  processlist = new_okuml();
  // A file just made holds nothing to read.
  struct stat st {};
  const bool empty = fstat(fd_, &st) == 0 && st.st_size == 0;
  int status = processlist && !empty ? okuml_read_stream(processlist, handle) : 1;
  if (status != 0 && !empty) {
    OKU_LOG(40, PROCESS_MODULE, 40, "Warning - could not read XML process list; using empty tree");
  }
  if (status != 0 || !okulist_root(processlist)) {
    if (processlist) delete_okuml(processlist);
    processlist = new_okulist();
    savetodisk = -1;
  }
  last_load = std::time(nullptr);
}

void close_session_file() {
  if (fd_ >= 0) tolock(fd_, F_UNLCK, 0);
  if (handle) std::fclose(handle);
  handle = nullptr;
  fd_ = -1;
}

}  // namespace

char *processfilename() {
  if (*process_file) return process_file;
  if (!dirvusk || std::strlen(dirvusk) + 27 > 1023) {
    OKU_LOG(10, PROCESS_MODULE, 10, "process list file's name is too long");
    return nullptr;
  }
  std::snprintf(process_file, sizeof process_file, "%s%cokumend%c%s", dirvusk, '/', '/', "process.lst");
  return process_file;
}

int processfilechanged() {
  struct stat st {};
  const char *path = processfilename();
  if (!path || stat(path, &st) != 0) return 0;
  return st.st_mtime >= last_load ? -1 : 0;
}

int process_session_start() {
  const char *path = processfilename();
  if (!path) return 0;
  int fd = open(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE *fp = fd >= 0 ? fdopen(fd, "a+") : nullptr;
  if (!fp) {
    if (fd >= 0) close(fd);
    OKU_LOG(10, PROCESS_MODULE, 20, "Could not open/create process file `%s'", path);
    return 0;
  }
  if (tolock(fd, F_WRLCK, LOCK_WAIT_MS) != -1) {
    OKU_LOG(10, PROCESS_MODULE, 30, "Could not lock process file `%s'", path);
    std::fclose(fp);
    return 0;
  }
  fd_ = fd;
  handle = fp;
  if (!processlist || processfilechanged()) load_list();
  return -1;
}

int process_session_stop() {
  if (!handle) return 0;
  int ok = -1;
  if (savetodisk) {
    std::rewind(handle);
    bool written = ftruncate(fd_, 0) == 0 && okuml_write(processlist, handle) == -1 && std::fflush(handle) == 0;
    fchmod(fd_, 0600);
    if (written) {
      savetodisk = 0;
      last_load = std::time(nullptr);
    } else {
      ok = 0;
    }
  }
  close_session_file();
  return ok;
}

okuml_node *search_process(const char *name, const char *id) {
  const char *names[] = {PROC_NAME, PROC_ID};
  const char *values[] = {name ? name : "", id ? id : ""};
  ptr_vector found = okulist_getelemsfromprops(processlist, 2, names, values);
  if (!found) return nullptr;
  auto *first = static_cast<okuml_node *>(found[0]);
  xmfree(found);
  return first;
}

char *call_who_am_i(int port) {
  if (port == 0) return nullptr;
  set_special_connect_timeout(WHO_AM_I_CONNECT_TIMEOUT);
  pacx *acx = acx_connect_port("", "", 1, ACX_LOCAL_HOST, port, nullptr);
  set_special_connect_timeout(0);
  if (!acx) return nullptr;
  char *id = nullptr;
  if (acx_rexec(acx, "ACX_WHO_AM_I", acx_newid(), 1) == -1 && acx_snd(acx, 0, nullptr, nullptr, -1, 1)) {
    int argc = 0, last = 0;
    void **values = nullptr;
    int *types = nullptr;
    if (acx_rcv(acx, &argc, &values, &types, &last, 1) == -1) {
      if (argc == 1 && types[0] == DTS_ASCIIZ && values[0]) id = merge_str(static_cast<char *>(values[0]), nullptr);
      dts_free(argc, values, types, 1);
    }
  }
  acx_close(acx);
  return id;
}

int still_there(okuml_node *elem) {
  long pid = number_attr(elem, PROC_PID);
  if (pid <= 0 || !is_proc_alive(static_cast<pid_t>(pid))) return 0;
  long port = number_attr(elem, PROC_PORT);
  if (port <= 0 || port > 65535) return 0;
  // A pid taken over by another program holds no listener on the port: it is not asked
  // at all (a program that accepted and never answered would stop the daemon).
  if (!pid_listens_on_port(static_cast<pid_t>(pid), static_cast<int>(port))) return 0;
  char *who = call_who_am_i(static_cast<int>(port));
  if (!who) return 0;
  char *id = okuml_node_get_attr_value(elem, PROC_ID);
  bool alive = id && std::strcmp(who, id) == 0;
  if (id) xmfree(id);
  xmfree(who);
  return alive ? static_cast<int>(port) : 0;
}

int process_get_port(okuml_node *elem) {
  int port = still_there(elem);
  if (port) return port;
  okuml_node_rm(elem);
  savetodisk = -1;
  return 0;
}

int purge_processlist() {
  if (!process_session_start()) return 0;
  for (okuml_node *e = okulist_getfirst(processlist); e;) {
    okuml_node *next = okuml_node_get_next(e);
    if (okuml_node_is_element(e)) process_get_port(e);
    e = next;
  }
  process_session_stop();
  return -1;
}

int add_process(const char *name, int pid, const char *id, int port) {
  okuml_node *e = okulist_addelem(processlist);
  const std::string port_text = std::to_string(port), pid_text = std::to_string(pid);
  if (!e || !okulist_addprop(e, PROC_NAME, name) || !okulist_addprop(e, PROC_ID, id) ||
      !okulist_addprop(e, PROC_PORT, port_text.c_str()) || !okulist_addprop(e, PROC_PID, pid_text.c_str())) {
    if (e) okuml_node_rm(e);
    OKU_LOG(10, PROCESS_MODULE, 50, "Couldn't create a new element in list of process");
    return 0;
  }
  savetodisk = -1;
  return -1;
}

namespace {

// The real and effective user of the process, from /proc; false when it is gone.
bool process_users(pid_t pid, uid_t *real, uid_t *effective) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long r = 0, e = 0;
    if (!(ids >> r >> e)) return false;
    *real = static_cast<uid_t>(r);
    *effective = static_cast<uid_t>(e);
    return true;
  }
  return false;
}

// True when the process runs the program's file (the same file under any path).
bool runs_program(pid_t pid, const std::string &program) {
  struct stat exe {}, file {};
  return stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &exe) == 0 && stat(program.c_str(), &file) == 0 &&
         exe.st_dev == file.st_dev && exe.st_ino == file.st_ino;
}

// True when a launch of the service that this session's peer (the local user `peer`)
// asked for would run as that very user: services skip the access rules only as the
// super-user; otherwise the rules map the peer's user from its host as NR_LAUNCH does.
bool launched_as(pacx *acx, const char *service, uid_t peer) {
  if (internal_stack_allowed) return peer == 0;
  const passwd *pw = getpwuid(peer);
  if (!pw) return false;
  const std::string user = pw->pw_name;
  const pconn *conn = acx_pconn(acx);
  std::uint16_t err = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  return doproxauth(&err, service, conn && conn->rhost ? conn->rhost : "", user.c_str(), conn ? conn->resvport : 0,
                    &uid, &gid) &&
         uid == peer;
}

// Whether the session's peer may list the process under the program name. The peer is
// known by the user that made its socket, never by a login it claims. A user lists
// only its own processes (the super-user any). A name that a services line launches
// (NR_LAUNCH finds listed servers by it) takes only a process of that program, and,
// from any user but the super-user, only when that user is the one a launch of the
// service would run as: else a user's own listener would answer the launches of others.
bool registration_allowed(pacx *acx, const char *name, const char *id, pid_t pid) {
  uid_t peer = 0, real = 0, effective = 0;
  if (!peer_socket_owner(acx_fd(acx), &peer) || !process_users(pid, &real, &effective)) {
    OKU_LOG(40, PROCESS_MODULE, 76, "Warning - owner of NewProcess request for process %d unknown; rejected",
            static_cast<int>(pid));
    return false;
  }
  const int who = static_cast<int>(peer);
  if (peer != 0 && (real != peer || effective != peer)) {
    OKU_LOG(40, PROCESS_MODULE, 78,
            "Warning - NewProcess request from user %d for process %d of user %d; rejected", who,
            static_cast<int>(pid), static_cast<int>(real));
    return false;
  }
  const std::vector<service_program> services = services_of_program(name);
  if (services.empty()) return true;
  for (const service_program &s : services)
    if (runs_program(pid, s.program) && (peer == 0 || launched_as(acx, s.service.c_str(), peer))) return true;
  OKU_LOG(40, PROCESS_MODULE, 79,
          "Warning - NewProcess request from user %d: process %d may not be listed as %s (id %s), a program "
          "launched by this daemon; rejected",
          who, static_cast<int>(pid), name, id);
  return false;
}

}  // namespace

// What OKU_NEWPROCESS answers for a request: 0, 1 or 2.
static int newprocess_code(pacx *acx, int argc, void **values, int *types) {
  if (argc != 4 || types[0] != DTS_ASCIIZ || types[1] != DTS_INT4 || types[2] != DTS_ASCIIZ ||
      types[3] != DTS_INT4 || !values[0] || !values[2]) {
    OKU_LOG(40, PROCESS_MODULE, 70, "Warning - received NewProcess request with bad arguments");
    return 1;
  }
  const char *name = static_cast<char *>(values[0]);
  const char *id = static_cast<char *>(values[2]);
  const std::int32_t pid = *static_cast<std::int32_t *>(values[1]);
  const std::int32_t port = *static_cast<std::int32_t *>(values[3]);
  // Only a process that really listens on the port may be recorded under it.
  if (pid <= 0 || port <= 0 || port > 65535 || !pid_listens_on_port(pid, port)) {
    OKU_LOG(40, PROCESS_MODULE, 75, "Warning - process %d does not listen on port %d; NewProcess request rejected",
            static_cast<int>(pid), static_cast<int>(port));
    return 1;
  }
  // Only the process itself (or one it started) may register it: else any local user
  // could list its own listener under the name and id of a service.
  if (!peer_belongs_to_process(acx_fd(acx), pid)) {
    OKU_LOG(40, PROCESS_MODULE, 77,
            "Warning - NewProcess request for process %d not made by that process; rejected",
            static_cast<int>(pid));
    return 1;
  }
  if (!registration_allowed(acx, name, id, pid)) return 1;
  if (!process_session_start()) return 0;
  if (okuml_node *e = search_process(name, id)) {
    if (still_there(e)) {
      OKU_LOG(40, PROCESS_MODULE, 80, "Warning - process %s with id %s running; clone attempt rejected", name, id);
      process_session_stop();
      return 2;
    }
    okuml_node_rm(e);
    savetodisk = -1;
  }
  add_process(name, pid, id, port);
  process_session_stop();
  return 0;
}

int oku_newprocess(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  OKU_LOG(50, PROCESS_MODULE, 60, "Entering oku_newprocess");
  std::int32_t code = newprocess_code(acx, argc, values, types);
  if (!answer_value(acx, &code, DTS_INT4)) {
    OKU_LOG(40, PROCESS_MODULE, 100, "Warning - error sending acknowledgement");
    code = 1;
  }
  OKU_LOG(50, PROCESS_MODULE, 110, "Exiting oku_newprocess %s OK", code ? "NOT" : "");
  return code ? 0 : -1;
}
