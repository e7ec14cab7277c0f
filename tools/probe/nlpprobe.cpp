// nlpprobe: checks a host of the backup network step by step on a terminal: the
// program environment, the daemon settings and the host's addresses, the local
// daemon, the agreement with the admin server on names and addresses, and, on the
// admin server itself, every host of its host list. The report goes to standard
// output; the exit status tells which test failed (or where the operator stopped).
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/ports.h"
#include "runtime/askyesno.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/version.h"

static const char USAGE_LINE[] = "usage: nlpprobe [-pause]\n";
static const char STOP_QUESTION[] = ">>> Would you like to stop (y/N) ? : ";
static const char VERSION_HINT[] = "??? SUGGESTION - Verify OKUMEND version (>=4.3.0) by typing `okumend -v'";

// ---- Program hooks: the library's failure reports are not printed ----

void pspace(const char *) {}

void xspace(const char *text, const char *) { pspace(text); }

void usage() {
  fputs(USAGE_LINE, stdout);
  myexit(1);
}

void myexit(int status) { exit(status); }

// ---- Program state ----

static int pause_mode = 0;
static int ismaster = 0;
static char *message = nullptr;     // text of the last accepted check answer
static char *servliaddr = nullptr;  // the admin server's dotted address
static char *localaddr = nullptr;   // this host's dotted address

static char *dotted_copy(std::uint32_t naddr) {
  in_addr a{};
  a.s_addr = naddr;
  return merge_str(inet_ntoa(a), nullptr);
}

static const char *or_empty(const char *s) { return s ? s : ""; }

// The version hint of a failure on a host: the short form for the local daemon, the
// one naming the host otherwise.
static void version_hint(int local, const char *host) {
  if (local)
    printf("%s\n", VERSION_HINT);
  else
    printf("%s on remote host %s\n", VERSION_HINT, host);
}

// The last connection failure was the network's: the host was found unreachable,
// or the system reported the network or the host down.
static int connerror(int err) {
  return nlp_hostunreachable || err == ENETDOWN || err == ENETRESET || err == EHOSTDOWN || err == EHOSTUNREACH;
}

// A session with the daemon of the host (port 0: the configured daemon port).
static pacx *connect_daemon(const char *host, int port, int *err) {
  errno = 0;
  pacx *acx = acx_connect_server_port("", "", 1, host, "OKUMEND", nullptr, port);
  *err = errno;
  return acx;
}

// Tells what a check code means for the host and address checked.
static void checkhost_error(int code, const char *host, const char *addr) {
  const char *text = or_empty(message);
  switch (code) {
    case 2:
      printf("!!! Server Admin hostnames are different\n");
      printf("\tFor Local Host `%s' ServerName is : %s\n", localhost, servliname);
      printf("\tFor Remote Host `%s' ServerName is : %s\n", host, text);
      return;
    case 3:
      printf("!!! Server Admin Addresses are different\n");
      printf("\tFor Local Host `%s', Server Adress is :%s\n", localhost, servliaddr);
      printf("\tFor Remote Host `%s' Address is : %s\n", host, text);
      return;
    case 4:
      printf("!!! Server Admin host doesn't recognize local hostname : %s\n", text);
      return;
    case 5:
      printf("!!! Local Host addresses are different\n");
      printf("\tFor Local Host `%s', its Address is :%s\n", localhost, localaddr);
      printf("\tFor Remote Host `%s', Address of `%s' is :%s\n", host, localhost, text);
      return;
    case 6:
      printf("!!! Host address is already used by host `%s'\n", text);
      return;
    case 7:
      printf("!!! Host names are different\n");
      printf("\tLocal Hostname is `%s'\n", localhost);
      printf("!!! Local Hostname for Server Admin host is `%s'\n", text);
      return;
    case 8:
      printf("!!! Remote host %s doesn't recognize Master hostname %s\n", host, localhost);
      return;
    case 9:
      printf("!!! Remote host %s doesn't recognize Master Address\n", host);
      return;
    case 10:
      printf("!!! Remote hostnames are different\n");
      printf("\tRemote hostname for local host is `%s'\n", host);
      printf("!!! Remote Hostname for remote host is `%s'\n", text);
      return;
    case 11:
      printf("!!! Remote hostaddresses are different\n");
      printf("\tRemote hostaddress for local host is `%s'\n", addr);
      printf("\tRemote hostaddress for remote host is `%s'\n", text);
      break;
    default:
      break;
  }
  printf("!!! Can't access to OKUMEND service on host %s\n", host);
  printf("%s\n", VERSION_HINT);
}

// Reports why a session with the daemon of the host could not be opened.
static void report_connect_failure(int local, const char *host, int err) {
  if (connerror(err)) {
    if (local) {
      printf("!!! CONNECTION REFUSED,probably bad internet address\n");
    } else {
      printf("!!! CONNECTION REFUSED, problem to reach host `%s'\n", host);
      printf("??? SUGGESTION - use `ping <hostname>' command to verify connection\n");
    }
  } else if (!mygethostbyname(host)) {
    printf("!!! host %s is unknown\n", host);
  } else if (acx_errno == 0) {
    printf("!!! Can't access to okumend service on host\n");
    version_hint(local, host);
  } else if (local) {
    printf("!!! Connection to OKUMEND local FAILED\n");
    printf("!!! OKUMEND daemon not running on port number %d\n", nlpportnum);
    printf("??? SUGGESTION - Start OKUMEND daemon by typing `/opt/okumen/bin/okumend start'\n");
  } else {
    printf("!!! CONNECTION REFUSED\n");
    printf("??? SUGGESTION - Check that `okumend' daemon is running on host `%s'\n", host);
  }
}

// A received vector, released when it goes out of scope.
struct Answer {
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  int last = 0;
  ~Answer() { dts_free(argc, values, types, 1); }
};

// The two lines (formats with the host's name) that report a request that could not
// be sent or whose answer could not be read.
struct RequestFailures {
  const char *send, *receive;
};
static const RequestFailures CHECKHOST_FAILURES = {"!!! Problem sending parameters to host %s\n",
                                                   "!!! Problem receiving parameters from host %s\n"};
static const RequestFailures HOSTLIST_FAILURES = {
    "!!! Could not send request paramaters to get host list from host %s\n",
    "!!! error reading list of hosts from host %s\n"};

// Sends the request of a started transaction as one last vector and receives one
// answer vector into a. -1, or 0 with the failure and the layer's error text printed.
static int request(pacx *acx, int argc, void **values, int *types, Answer &a, const char *host,
                   const RequestFailures &failures) {
  if (!acx_snd(acx, argc, values, types, -1, 1)) {
    printf(failures.send, host);
    printf("!!! %s\n", acx_errstr(acx_errno));
    return 0;
  }
  if (!acx_rcv(acx, &a.argc, &a.values, &a.types, &a.last, -1)) {
    printf(failures.receive, host);
    printf("!!! %s\n", acx_errstr(acx_errno));
    return 0;
  }
  return -1;
}

// A session closed when it goes out of scope.
struct Session {
  pacx *acx;
  ~Session() {
    if (acx) acx_close(acx);
  }
};

// The check-host exchange with the daemon of the host: sends this program's view of
// the names and addresses and reads the daemon's code into *code. -1 when an answer
// with a code other than 1 came (its text then in `message`), 0 on any failure.
static int do_checkhost(int local, const char *host, const char *addr, int port, int *code) {
  int err = 0;
  Session s{connect_daemon(host, port, &err)};
  if (!s.acx) {
    report_connect_failure(local, host, err);
    return 0;
  }
  // A peer that closed at the start (-2) is found by the send that follows.
  if (acx_rexec(s.acx, "OKU_CHECKHOST", acx_newid(), 1) == 0) {
    if (acx_errno == ACX_CONNECT) {
      printf("!!! %s\n", acx_errstr(acx_errno));
    } else {
      printf("!!! Can't access to OKU_CHECKHOST transaction\n");
      version_hint(local, host);
    }
    return 0;
  }
  std::int32_t local_flag = local, master = ismaster;
  void *values[8] = {&local_flag,          const_cast<char *>(host),  const_cast<char *>(addr),
                     localhost,            localaddr,                 &master,
                     servliname,           servliaddr};
  int types[8] = {DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ, DTS_INT4, DTS_ASCIIZ, DTS_ASCIIZ};
  Answer a;
  if (!request(s.acx, 8, values, types, a, host, CHECKHOST_FAILURES)) return 0;
  if (a.argc != 2 || a.types[0] != DTS_INT4 || a.types[1] != DTS_ASCIIZ || !a.values[0]) {
    printf("!!! okumend on host %s replied with bad parameters", host);
    version_hint(local, host);
    return 0;
  }
  *code = *static_cast<std::int32_t *>(a.values[0]);
  if (*code == 1) {
    printf("!!! okumend daemon on host %s does not support paramaters sent by us\n", or_empty(acx_remotehost(s.acx)));
    return 0;
  }
  xmfree(message);
  message = merge_str(or_empty(static_cast<char *>(a.values[1])), nullptr);
  return -1;
}

// ---- The tests: each returns -1 when it passed, 0 when it failed ----

static int test0() {
  printf("*** TEST 0 IN PROGRESS...\n");
  if (!mygetenv("HOME")) {
    printf("!!! Set your HOME path and RESTART nlpprobe\n!!! TEST 0 ABORTED\n\n");
    myexit(2);
  }
  printf(">>> Getting OKUMEN variables: \n");
  if (!nlp_inienv2("NLPPROBE", "nlpprobe", "nlpprobe", oku_version)) {
    printf("!!! Initialization failed\n");
    return 0;
  }
  printf("\tOKUMEN_DIR = %s\n", or_empty(dirvusk));
  printf("\tNLPDIR = %s\n", or_empty(dirnlp));
  printf("\tDIRAPPLIC = %s\n", or_empty(dirapplic));
  printf("\tPATHAPPLIC = %s\n", or_empty(pathapplic));
  return -1;
}

static int test1() {
  printf("*** TEST 1 IN PROGRESS...\n");
  printf(">>> Testing variables in configuration file\n");
  FILE *f = fopen(nlpconffile, "r");
  if (!f) {
    printf("!!! Can't read file : %s\n", nlpconffile);
    return 0;
  }
  fclose(f);
  servliaddr = dotted_copy(nslinaddr);
  printf("\tInternet address for ADMIN SERVER `%s' = %s\n", servliname, servliaddr);
  localaddr = dotted_copy(nmyinaddr);
  printf("\tInternet address for local HOST `%s' = %s\n", localhost, localaddr);
  if (nlp_is_server) ismaster = 1;
  return -1;
}

static int test2() {
  printf("*** TEST 2 IN PROGRESS...\n");
  printf(">>> Testing local (%s) OKUMEND daemon\n", localhost);
  int code = 0;
  if (!do_checkhost(1, localhost, localaddr, 0, &code) || code != 0) return 0;
  printf("\tMessage from okumend daemon : %s\n", or_empty(message));
  return -1;
}

static int test3() {
  printf("*** TEST 3 IN PROGRESS...\n");
  printf(">>> Connection test between LOCALHOST and ADMINSERVER\n");
  int code = 0;
  if (!do_checkhost(0, servliname, servliaddr, servliport, &code)) return 0;
  printf(">>> Accessing to ADMINSERVER services\n");
  if (code != 0) {
    checkhost_error(code, servliname, servliaddr);
    return 0;
  }
  printf("\tRemote host `%s' is Admin Server\n", servliname);
  printf("\tAdmin Server name on Local Host is    %s\n", servliname);
  printf("\t                on Admin Server is    %s\n", servliname);
  printf("\tAdmin Server address on Local Host is %s\n", servliaddr);
  printf("\t                   on Admin Server is %s\n", servliaddr);
  printf("\tLocal host name on Local Host is      %s\n", localhost);
  printf("\t              on Admin Server is      %s\n", localhost);
  printf("\tLocal host address on Local Host is   %s\n", localaddr);
  printf("\t                 on Admin Server is   %s\n", localaddr);
  if (message) printf("%s\n", message);
  return -1;
}

// One host of the admin server's list: its name and address must agree with what
// this host resolves (else the test fails); what its daemon says is only reported.
static int check_listed_host(plist_elem *host) {
  char **nom = xgetprop(host, "NOM"), **inetaddr = xgetprop(host, "INETADDR");
  char **portp = xgetprop(host, "PORT"), **vname = xgetprop(host, "VNAME");
  // The daemon's list always names both; a host without them fails as unknown.
  const char *name = nom ? or_empty(*nom) : "";
  const char *addr = inetaddr ? or_empty(*inetaddr) : "";
  int port = portp && *portp ? atoi(*portp) : 0;
  printf(">>> Connecting to:");
  printf("\tHost = %s  Internet address = %s\n", name, addr);
  if (port) printf("\t\t\tPort = %d", port);
  if (vname && *vname) printf("  Virtual name = %s", *vname);
  printf("\n");

  struct hostent *h = mygethostbyname(name);
  if (!h) {
    printf("!!! Unknown hostname : %s\n", name);
    printf("??? SUGGESTION - Verify your `hosts' file or DNS\n");
    return 0;
  }
  bool known = false;
  for (char **p = h->h_addr_list; p && *p && !known; ++p) {
    in_addr a{};
    std::memcpy(&a, *p, sizeof a);
    known = std::strcmp(inet_ntoa(a), addr) == 0;
  }
  if (!known) {
    printf("!!! Unknown address : %s for host : %s\n", addr, name);
    printf("??? SUGGESTION - Verify your `hosts' file\n");
    return 0;
  }
  int code = 0;
  if (do_checkhost(0, name, addr, port, &code)) {
    if (code != 0)
      checkhost_error(code, name, addr);
    else if (message)
      printf("%s\n", message);
  }
  return -1;
}

static void bad_hostlist_answer() {
  printf("!!! Error while getting host list: bad arguments received");
  version_hint(0, servliname);
}

static int test4() {
  printf("*** TEST 4 IN PROGRESS...\n");
  printf(">>> Testing connection between the local host and all known clients\n");
  int err = 0;
  Session s{connect_daemon(servliname, servliport, &err)};
  if (!s.acx) {
    if (connerror(err)) {
      printf("!!! CONNECTION REFUSED, problem to reach ADMINSERVER `%s'\n", servliname);
      printf("\t??? SUGGESTION - use `ping <hostname>' command to verify connection\n");
    } else {
      printf("!!! CONNECTION REFUSED\n");
      if (acx_errno) printf("!!! %s\n", acx_errstr(acx_errno));
      printf("\t??? SUGGESTION - Check that `okumend' daemon is running on ADMINSERVER `%s'\n", servliname);
    }
    return 0;
  }
  // A peer that closed at the start (-2) is found by the send that follows.
  if (acx_rexec(s.acx, "OKU_HOSTLIST", acx_newid(), 1) == 0) {
    if (acx_errno == ACX_CONNECT)
      printf("!!! %s\n", acx_errstr(acx_errno));
    else
      printf("!!! Could not initiate OKU_HOSTLIST transaction\n");
    return 0;
  }
  Answer a;
  if (!request(s.acx, 0, nullptr, nullptr, a, servliname, HOSTLIST_FAILURES)) return 0;
  if (a.argc != 1) {
    bad_hostlist_answer();
    return 0;
  }
  if (a.types[0] == DTS_INT4 && a.values[0] && *static_cast<std::int32_t *>(a.values[0]) == 1) {
    printf("!!! Error while getting host list: the host %s is not server", servliname);
    return 0;
  }
  if (a.types[0] != DTS_LIST) {
    bad_hostlist_answer();
    return 0;
  }
  plist *hosts = static_cast<plist *>(a.values[0]);
  if (!hosts) {
    printf("\tHostlist is empty\n");
    return 0;
  }
  for (plist_elem *e = hosts->elems; e; e = e->next)
    if (!check_listed_host(e)) return 0;
  return -1;
}

// In pause mode, asks whether to stop here; stops with the status on yes.
static void pause_point(int status) {
  if (pause_mode && askok(STOP_QUESTION)) myexit(status);
}

// "-p" or "-P" and anything after it: pause mode. No word: no pause. Anything else
// is a bad command line.
static void read_command_line(int argc, char **argv) {
  if (argc > 2) usage();
  if (argc == 2) {
    if (argv[1][0] != '-' || (argv[1][1] != 'p' && argv[1][1] != 'P')) usage();
    pause_mode = 1;
  }
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  read_command_line(argc, argv);
  printf(">>> nlpprobe %s <<<\n\n", oku_version);
  if (geteuid() != 0) {
    if (askok("!!! Warning - To use this program, you should be Super User !\nStop NOW (y/N) ? : ")) {
      printf("nlpprobe ABORTED\n");
      myexit(0);
    }
    printf("!!! Warning - nlpprobe continue without Super User Identity\n");
  }

  static const struct {
    int (*run)();
    const char *failed, *passed;
  } LEVEL_ONE[] = {
      {test0, "!!! TEST 0 FAILED, aborting\n", "*** TEST 0 OK\n\n"},
      {test1, "!!! TEST 1 FAILED, aborting\n", "*** TEST 1 OK\n\n"},
      {test2, "!!! TEST 2 FAILED, aborting\n", "*** TEST 2 OK\n\n"},
      {test3, "!!! TEST 3 FAILED, aborting\n", "*** TEST 3 OK\n\n"},
  };
  printf(">>> TEST FOR CERTIFICATION LEVEL ONE <<<\n");
  for (int n = 0; n < 4; ++n) {
    if (!LEVEL_ONE[n].run()) {
      printf("%s", LEVEL_ONE[n].failed);
      myexit(n + 1);
    }
    printf("%s", LEVEL_ONE[n].passed);
    if (n < 3) pause_point(n + 1);
  }
  printf("*** CERTIFICATION LEVEL ONE : OK ***\n\n");
  if (!ismaster) myexit(0);
  pause_point(4);

  printf(">>> TEST FOR CERTIFICATION LEVEL TWO <<<\n");
  if (!test4()) {
    printf("!!! TEST 4 FAILED, aborting\n");
    myexit(5);
  }
  printf("*** TEST 4 OK\n\n");
  printf("*** CERTIFICATION LEVEL TWO : OK ***\n\n");
  myexit(0);
}
