// NR_FORK: the services file, the plug-in fallback, the access rules, the option
// exchange and the child that runs the service.
#include "daemon/services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/serverloop.h"
#include "daemon/child.h"
#include "daemon/forkcount.h"
#include "daemon/pluginlist.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

// Turns a peer's fork request into a running service program. nrfork reads the service name, finds
// the program through rgetserv or a plug-in, obtains a local user and group from the access rules,
// checks that they may execute the program, settles the options and has forkserv start it. The
// order matters: the identity from the access check feeds canexec and forkserv, and the connection
// is handed over last, when no reply from the daemon is pending. The argument words and the
// program path sit in static buffers, so a look-up's result must be used before the next one.
// Failures record a number in nl_line, and refuse tells the peer.
static constexpr int FORK_MODULE = 4403;
static constexpr int RGETSERV_MODULE = 2015;
static constexpr int RESERVED_BLOCK = 76;
static constexpr int NAME_SIZE = 128;
static constexpr int LINE_SIZE = 1024;
// Words a line of 1024 bytes can hold at most: any line's words fit.
static constexpr int SERVICE_LINE_WORDS = LINE_SIZE / 2;

int nrfork_served_inside = 0;
// Zero means that nrfork applies the access rules. When it is non-zero they are skipped, and the
// user and group stay 0.
int internal_stack_allowed = 0;

// ---- Services file ----

// The line of the last look-up; the argument words point into it.
static char service_line[LINE_SIZE];

static bool blank(char c) { return c == ' ' || c == '\t'; }

// Fails a look-up: the closing log line of every failure, the failure point kept.
static int rgetserv_failed(const char *service, int line) {
  nl_line = line;
  OKU_LOG(30, RGETSERV_MODULE, 600, "Can't find requested service %s", service);
  return -1;
}

int rgetserv(const char *service, char *program, char **args, int max_words) {
  OKU_LOG(80, RGETSERV_MODULE, 540, "Entering");
  // A failure before the file is opened is recorded as 69, a failed open as 74, a bad or missing
  // line as 82 and a program path that is too long as 155.
  if (!service || !program || !args || !dirnlp) return rgetserv_failed(service ? service : "", 69);
  char path[LINE_SIZE];
  if (std::snprintf(path, sizeof path, "%s%cservices", dirnlp, '/') >= LINE_SIZE)
    return rgetserv_failed(service, 69);
  FILE *f = memopen(path);
  if (!f) {
    OKU_LOG(10, RGETSERV_MODULE, 550, "Can't open services file %s", path);
    return rgetserv_failed(service, 74);
  }
  OKU_LOG(50, RGETSERV_MODULE, 560, "Services file %s successfully opened", path);
  const size_t namelen = std::strlen(service);
  // memgets reads the memory stream; a short file comes back as an ordinary stream.
  auto next_line = [f](char *buf, int size) {
    return f == NLS_MEMSTREAM ? memgets(buf, size) : std::fgets(buf, size, f);
  };
  while (next_line(service_line, LINE_SIZE)) {
    char *p = service_line;
    size_t len = std::strlen(p);
    // The newline is removed because blank() does not count it, and it would otherwise become part
    // of the last word.
    if (len && p[len - 1] == '\n') p[--len] = '\0';
    while (blank(*p)) ++p;
    if (!*p || *p == '#') continue;
    // The first field must be the service name exactly.
    if (std::strncmp(p, service, namelen) != 0 || !(blank(p[namelen]) || !p[namelen])) continue;
    p += namelen;
    while (blank(*p)) ++p;
    // The program field, which a blank must end.
    char *prog = p;
    while (*p && !blank(*p) && *p != '#') ++p;
    int nargs = 0;
    // A program alone on its line is rejected, since at least one argument word must follow. For
    // "echo echod myecho -v" the program is echod and the words are myecho, which becomes argv[0],
    // and -v.
    bool ok = p > prog && blank(*p);
    if (ok) {
      *p++ = '\0';
      for (;;) {
        while (blank(*p)) ++p;
        if (!*p || *p == '#') break;
        // Reaching this point with max_words stored means that one word too many follows. A line
        // with exactly max_words words passes, and args needs one more slot for the closing null.
        if (nargs == max_words) {
          ok = false;
          break;
        }
        args[nargs++] = p;
        while (*p && !blank(*p) && *p != '#') ++p;
        // The ending character is saved before a zero overwrites it, because it decides whether to
        // go on: in "-v#note" the word is -v and the rest of the line is a comment.
        char end = *p;
        *p = '\0';
        if (end == '#' || !end) break;
        ++p;
      }
      ok = ok && nargs > 0;
    }
    // The first line that carries the name decides. If it is malformed the look-up fails, and no
    // later line with the same name is tried.
    if (!ok) {
      memclose(f);
      OKU_LOG(10, RGETSERV_MODULE, 590, "Bad syntax for service %s in file %s", service, path);
      return rgetserv_failed(service, 82);
    }
    memclose(f);
    if (*prog == '/') {
      std::snprintf(program, SERVICE_PATH_SIZE, "%s", prog);
    } else {
      // The 6 stands for "/bin/" and the ending zero byte: a directory of 10 characters and a
      // program of 4 need 20 bytes.
      if (!dirvusk || std::strlen(dirvusk) + std::strlen(prog) + 6 > 1023) return rgetserv_failed(service, 155);
      std::snprintf(program, SERVICE_PATH_SIZE, "%s/bin/%s", dirvusk, prog);
    }
    args[nargs] = nullptr;
    OKU_LOG(50, RGETSERV_MODULE, 570, "Path %s located for service %s. With %d commands. First is %s", program,
            service, nargs, args[0]);
    OKU_LOG(60, RGETSERV_MODULE, 580, "Normal end: return %d", nargs);
    return nargs;
  }
  memclose(f);
  return rgetserv_failed(service, 82);
}

std::vector<service_program> services_of_program(const char *base_name) {
  std::vector<service_program> found;
  if (!base_name || !dirnlp) return found;
  // The names first: each look-up below reads the file anew.
  std::vector<std::string> names;
  if (FILE *f = std::fopen((std::string(dirnlp) + "/services").c_str(), "r")) {
    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, f)) {
      char *p = line;
      while (blank(*p)) ++p;
      // A comment line or an empty one gives length 0 and is left out. The newline is in the set
      // because a name may end its line.
      size_t n = std::strcspn(p, " \t\n#");
      if (n) names.emplace_back(p, n);
    }
    std::fclose(f);
  }
  for (const std::string &name : names) {
    char program[SERVICE_PATH_SIZE];
    char *args[SERVICE_LINE_WORDS + 1];
    // Lines that rgetserv rejects are skipped. The array has room for the most words a line can
    // hold plus the null, so a long argument list does not hide a service. A name listed twice is
    // looked up twice, and both results come from its first line.
    if (rgetserv(name.c_str(), program, args, SERVICE_LINE_WORDS) < 0) continue;
    const char *slash = std::strrchr(program, '/');
    if (std::strcmp(slash ? slash + 1 : program, base_name) == 0) found.push_back({name, program});
  }
  return found;
}

// ---- Checks ----

int canexec(const char *program, int uid, int gid) {
  struct stat st;
  if (!program || stat(program, &st) != 0) return 0;
  uid_t u = uid == -1 ? geteuid() : static_cast<uid_t>(uid);
  gid_t g = gid == -1 ? getegid() : static_cast<gid_t>(gid);
  // The super-user needs an execute bit in any class. For others exactly one class counts, as in
  // the kernel: an owner without the owner bit is refused even if the group or others may execute.
  // With mode 0750, a user who is not the owner passes in the file's group and fails outside it.
  // Supplementary groups are not looked at.
  if (u == 0) return (st.st_mode & 0111) != 0;
  if (st.st_uid == u) return (st.st_mode & 0100) != 0;
  if (st.st_gid == g) return (st.st_mode & 010) != 0;
  return (st.st_mode & 01) != 0;
}

root_setting root_setting_state(const char *name) {
  char **value = pnlplist ? xlgetprop(pnlplist, name) : nullptr;
  // Only the lowest bit counts, so "3" is on and "2" is off. An unset option returns here, before
  // the file is examined, and so causes no warning.
  if (!value || !*value || !(std::atoi(*value) & 1)) return SETTING_OFF;
  struct stat st;
  // The mask 022 covers writing by group and others: mode 0644 is accepted, 0664 is not. It must
  // also be a regular file owned by user 0.
  if (stat(nlpconffile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022))
    return SETTING_UNTRUSTED;
  return SETTING_ON;
}

int internal_stack_init() {
  // The flag is cleared first, so that a repeated call after a settings change does not keep an
  // earlier permission.
  internal_stack_allowed = 0;
  const root_setting state = root_setting_state("NLP_ALLOW_INTERNAL_STACK");
  if (state == SETTING_UNTRUSTED)
    OKU_LOG(10, FORK_MODULE, 10,
            "Warning ! NLP_ALLOW_INTERNAL_STACK ignored: %s is not owned by root or is writable by others",
            nlpconffile);
  if (state != SETTING_ON) return 0;
  internal_stack_allowed = -1;
  OKU_LOG(10, FORK_MODULE, 20,
          "Warning ! NLP_ALLOW_INTERNAL_STACK is on: services run as root without any access check");
  return internal_stack_allowed;
}

// ---- The child ----

int forkserv(pconn *conn, int sockfd, const char *program, char **args, int nargs, const char *user, uid_t uid,
             gid_t gid) {
  // Bytes already read into this process's memory would be lost to the new program, which receives
  // just the descriptor. The service would then start in the middle of the conversation.
  if (int unread = nlp_readahead_pending(conn); unread > 0) {
    OKU_LOG(10, FORK_MODULE, 420, "Refusing to hand a connection with %d unread bytes to service %s", unread,
            conn->service ? conn->service : "");
    return 0;
  }
  child_identity identity;
  child_prepare_identity(&identity, uid, gid);
  const fork_peer peer = fork_peer_of(sockfd);
  // The child is counted before the SIGCHLD action can reap it.
  ChildSignalBlock hold_reaping;
  pid_t pid = fork();
  if (pid < 0) {
    nl_line = 180;
    OKU_LOG(10, FORK_MODULE, 120, "Cannot fork child process");
    OKU_LOG(10, FORK_MODULE, 210, "Bad end");
    return 0;
  }
  if (pid > 0) {
    // The peer was worked out before the fork, and the child is noted while the signal block still
    // holds. The block ends when this function returns.
    fork_note(pid, peer);
    OKU_LOG(40, FORK_MODULE, 190, "Forked %s, pid: %d, service %s", program, static_cast<int>(pid),
            conn->service ? conn->service : "");
    return -1;
  }
  // The child: nothing of the peer is read before the identity is taken.
  log_init2(1, "okumend", "OKUMEND", "okumend", log_debug, nullptr);
  OKU_LOG(40, FORK_MODULE, 130, "Process forked: id: %d, gid: %d, pid: %d", static_cast<int>(getpid()),
          static_cast<int>(getegid()), static_cast<int>(geteuid()));
  if (!child_take_identity(&identity)) {
    OKU_LOG(10, FORK_MODULE, 160, "Process %d could not set uid to %d", static_cast<int>(getpid()),
            static_cast<int>(uid));
    // The service must not run under the daemon's identity, so a failed switch ends the child.
    // _exit leaves out the exit handlers and buffered output inherited from the parent.
    _exit(1);
  }
  OKU_LOG(40, FORK_MODULE, 170, "Process %d closing open file descriptor", static_cast<int>(getpid()));
  // The log is closed before descriptor 3 is filled, since dup2 silently replaces whatever is open
  // under that number.
  logclose();
  if (sockfd != 3) {
    if (dup2(sockfd, 3) < 0) _exit(-1);
    close(sockfd);
  }
  // When the socket already was descriptor 3, no dup2 has cleared its close-on-exec flag, and
  // execve would close it. The arguments below tell the service to use descriptor 3.
  fcntl(3, F_SETFD, 0);
  child_close_from(4);
  if (!child_null_stdio()) _exit(-1);
  child_default_signals();

  // Up to nine words and a null follow the service's own, so SERVICE_MAX_ARGV must exceed
  // SERVICE_MAX_WORDS by at least ten.
  char *argv[SERVICE_MAX_ARGV];
  int n = 0;
  for (int i = 0; i < nargs && i < SERVICE_MAX_WORDS; ++i) argv[n++] = args[i];
  argv[n++] = const_cast<char *>("-S");
  argv[n++] = const_cast<char *>("3");
  argv[n++] = const_cast<char *>("-h");
  argv[n++] = conn->rhost ? conn->rhost : const_cast<char *>("unknown");
  argv[n++] = const_cast<char *>("-u");
  argv[n++] = const_cast<char *>(user);
  argv[n++] = const_cast<char *>("-s");
  argv[n++] = conn->service ? conn->service : const_cast<char *>("");
  if (conn->resvport) argv[n++] = const_cast<char *>("-R");
  argv[n] = nullptr;
  execve(program, argv, myenviron);
  // execve returns only on failure. The log was closed above, so it is opened again to report
  // this.
  log_init2(1, "okumend", "OKUMEND", "okumend", 0, nullptr);
  OKU_LOG(10, FORK_MODULE, 180, "Return from exec after server program %s", program);
  _exit(1);
}

// ---- NR_FORK ----

// Refuses the request: NR_NOTGRANTED with the code and its text, then waits for the
// peer's acknowledgement. *param keeps the code for the main loop's log line.
static int refuse(pconn *conn, std::uint16_t *param, int code, const char *service, int line) {
  nl_line = line;
  *param = static_cast<std::uint16_t>(code);
  const char *text = rerrmsg(code);
  const char *host = conn->rhost ? conn->rhost : "";
  OKU_LOG(10, FORK_MODULE, 370, "Trouble forking child process for service %s (%s)", service, text);
  if (!rwrargs(conn, NR_NOTGRANTED, code, text, nullptr)) {
    OKU_LOG(10, FORK_MODULE, 380, "Warning! could not send message to host %s", host);
    OKU_LOG(10, FORK_MODULE, 390, "after failure to fork service %s", service);
    return 0;
  }
  std::uint16_t ack = 0, ackparam = 0;
  // Reading the acknowledgement ends the exchange in step with the peer. Its absence is only
  // logged, and the result is 0 either way.
  if (rrdhdr(conn, &ack, &ackparam, nullptr) != -1 || ack != NR_ACK) {
    OKU_LOG(10, FORK_MODULE, 400, "Warning! did not receive ack from host %s", host);
    OKU_LOG(10, FORK_MODULE, 410, "after failure to fork service %s", service);
  }
  return 0;
}

int nrfork(pconn *conn, std::uint16_t *param) {
  // Both a fork and a request served inside give -1, so this flag is what tells the caller which
  // one happened.
  nrfork_served_inside = 0;
  char reserved[RESERVED_BLOCK];
  int len = RESERVED_BLOCK;
  // The fixed block comes before the service name and has to be read to reach it; its contents are
  // not used here.
  if (rrdbufarg(conn, reserved, &len) != 1) return refuse(conn, param, NLE_SOCKET, "", 519);
  char service[NAME_SIZE] = "";
  if (rrdnxtarg(conn, service, NAME_SIZE, nullptr) < 1) {
    OKU_LOG(10, FORK_MODULE, 230, "Can't get service after fork command from host %s",
            conn->rhost ? conn->rhost : "");
    return refuse(conn, param, NLE_SOCKET, service, 527);
  }
  // This name asks for the daemon itself: the transaction runs in this process, without a services
  // line, a fork or the checks below.
  if (std::strcmp(service, "OKUMEND") == 0) {
    nrfork_served_inside = -1;
    acx_handle_transaction(conn);
    nl_line = 531;
    return -1;
  }

  // One host may not hold more than max_forks_per_host service processes at a time.
  const fork_peer peer = fork_peer_of(conn->sockfd);
  // The count is compared before this request is added: with a limit of 10, the request that finds
  // 10 running is refused. This comes before the look-up, so a host at its limit costs no file
  // reading.
  if (const int running = forks_running(peer); running >= max_forks_per_host) {
    char address[INET6_ADDRSTRLEN];
    OKU_LOG(10, FORK_MODULE, 430, "Host %s (%s) has %d services running, the most allowed: service %s refused",
            conn->rhost ? conn->rhost : "", fork_peer_text(peer, address, sizeof address), running, service);
    return refuse(conn, param, NLE_FORK, service, 535);
  }

  static char program[SERVICE_PATH_SIZE];
  char *args[SERVICE_MAX_ARGV];
  int nargs = rgetserv(service, program, args);
  if (nargs < 0) {
    // The plug-in list is asked only when the services file gives no usable line. The path then
    // also serves as argv[0], as the sole argument.
    if (!search_plugin(service, program, SERVICE_PATH_SIZE)) return refuse(conn, param, NLE_NOSERVER, service, 541);
    args[0] = program;
    args[1] = nullptr;
    nargs = 1;
  }
  OKU_LOG(40, FORK_MODULE, 240, "located service %s, pathname %s, numargs %d", service, program, nargs);
  // The record owns its service name, so the old text is freed and a copy stored, which forkserv
  // later passes after "-s". If no memory is left, the previous name stays.
  if (char *copy = merge_str(service, nullptr)) {
    if (conn->service) xmfree(conn->service);
    conn->service = copy;
  }

  char user[NAME_SIZE] = "", group[NAME_SIZE] = "", more[3][NAME_SIZE];
  // The string packet ends in zero bytes, so a request without a user reads an empty
  // one: the same as none, or a rule such as "deny nobody" would not stop it.
  if (rrdnxtarg(conn, user, NAME_SIZE, group, NAME_SIZE, more[0], NAME_SIZE, more[1], NAME_SIZE, more[2],
                NAME_SIZE, nullptr) < 1 ||
      !*user) {
    OKU_LOG(40, FORK_MODULE, 250, "Warning ! user not specified for service %s", service);
    OKU_LOG(40, FORK_MODULE, 260, "Testing as user `nobody'");
    std::snprintf(user, sizeof user, "nobody");
  }

  // These zeros mean the super-user. They stay in force only when the access rules are skipped;
  // otherwise doproxauth has to succeed before they are used.
  uid_t uid = 0;
  gid_t gid = 0;
  if (!internal_stack_allowed) {
    std::uint16_t err = NLE_AUTHFAIL;
    if (!doproxauth(&err, service, conn->rhost ? conn->rhost : "", user, conn->resvport, &uid, &gid)) {
      OKU_LOG(10, FORK_MODULE, 270, "Proxy failed for: service %s, user %s, host %s", service, user,
              conn->rhost ? conn->rhost : "");
      return refuse(conn, param, err, service, 571);
    }
  }
  // The test uses the identity the service will run under, not the daemon's own. It comes before
  // the fork because the peer can still be given a reason here.
  if (!canexec(program, static_cast<int>(uid), static_cast<int>(gid))) {
    OKU_LOG(10, FORK_MODULE, 280, "Canexec return false for: %s", program);
    return refuse(conn, param, NLE_EXEC, service, 579);
  }

  if (conn->options != 0) {
    if (!rwrhdr(conn, NR_SERV_OPTIONS, static_cast<int>(conn->options & 0xFFFF), 0)) {
      OKU_LOG(10, FORK_MODULE, 290, "Can't answer my option mask (0x%02x)", static_cast<int>(conn->options));
      return refuse(conn, param, NLE_SOCKET, service, 589);
    }
    std::uint16_t code = 0, answer = 0;
    int r = rrdhdr(conn, &code, &answer, nullptr);
    // A peer that has closed can read no refusal, so this path sets the code for the caller and
    // leaves without calling refuse.
    if (r == -2) {
      nl_line = 601;
      OKU_LOG(10, FORK_MODULE, 310, "receive NR_CLOSE");
      OKU_LOG(10, FORK_MODULE, 360, "Bad end: ret_non");
      *param = NLE_PEERCLOSED;
      return 0;
    }
    if (r != -1) {
      OKU_LOG(10, FORK_MODULE, 300, "Can't have response for the option mask");
      return refuse(conn, param, NLE_SOCKET, service, 595);
    }
    // Any answer other than NR_OK is taken as a peer without options. The service is still
    // started, with the options and the packet number set back to 0.
    if (code != NR_OK) {
      OKU_LOG(40, FORK_MODULE, 320, "+++ OLD +++: No options supported.");
      conn->options = 0;
      conn->nxtpktnum = 0;
    }
  }
  conn->calling = 0;
  // The 0 covers unread bytes and a failed fork. A failure in the child, such as execve not
  // finding the program, is not seen here, and the request still counts as served.
  if (!forkserv(conn, conn->sockfd, program, args, nargs, user, uid, gid)) {
    OKU_LOG(10, FORK_MODULE, 340, "Cannot fork function for service %s", service);
    return refuse(conn, param, NLE_FORKCHILD, service, 626);
  }
  OKU_LOG(40, FORK_MODULE, 350, "return(OUI)");
  return -1;
}
