// okupsys, the system-database service of a host: backs the NetInfo database up as
// an archive stream and reloads it, through three plug-in transactions. Modes:
//   okupsys --version                      the product's version text
//   okupsys --backup --f3 <file>           nothing (status 0)
//   okupsys --restore --f3|--o3 <file>     extraction under the fixed restore root
//   okupsys -p <port> | -f                 the multi-connection server
//   okupsys <the daemon's words>           the per-connection service
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/server.h"
#include "acx/serverloop.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "runtime/version.h"
#include "sysdbsvc/netinfo_dump.h"
#include "sysdbsvc/okupsys_frame.h"
#include "sysdbsvc/restoremode.h"

// The largest vector a peer may send: a request, or one piece of a stream (the
// archive writer sends its stream in pieces far below it).
static constexpr long VECTOR_LIMIT = 1L << 20;

static bool is(const char *word, const char *text) { return std::strcmp(word, text) == 0; }

[[noreturn]] static void end(int status, const char *text) {
  OKU_LOG(status == 0 ? 60 : 10, OKUPSYS_MODULE, status == 0 ? 2 : 3, "%s", text);
  std::exit(status);
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  if (argc > 0) okupsys_started_as = argv[0];
  if (!nlp_inienv2("OKUPSYS", "okumend", "okupsys", oku_version)) {
    // Nothing to log into yet.
    (void)!write(1, "ERROR\n", 6);
    std::exit(1);
  }
  OKU_LOG(60, OKUPSYS_MODULE, 1, "Entering...");
  if (argc == 2 && is(argv[1], "--version")) {
    std::printf("%s\n", oku_version);
    std::exit(0);
  }
  if (argc == 4 && is(argv[1], "--backup") && is(argv[2], "--f3")) return 0;
  if (argc == 4 && is(argv[1], "--restore") && (is(argv[2], "--f3") || is(argv[2], "--o3")))
    std::exit(okupsys_restore_file(argv[3], okupsys_restore_root));
  if (!okupsys_dcl_trans()) end(1, "Bad end...");
  acx_rcv_limit = VECTOR_LIMIT;
  pfacx_lang_dcl = get_lang;
  int port = check_okupsys_args(argc, argv);
  if (port == 0 && !s_force_acx_loop) {
    pacx *acx = acx_init_server(argc, argv, envp, OKUPSYS_SERVER_VERSION);
    while (acx && acx_listen(acx)) acx_activate(acx, acx_transname(acx), acx_transversion(acx));
    if (acx) acx_close(acx);
    end(0, "Normal end...");
  }
  okupsys_multi_conn = 1;
  // One process serves every peer: none may hold it longer than the daemon's peer
  // time-out for any message it has begun or a handler waits for (the next vector of a
  // restoration's stream, above all). The loop itself waits for transactions without
  // limit, reading only what has arrived.
  nlp_read_bound = okumend_peer_timeout();
  pfacx_port_dcl = okupsys_port_dcl;
  if (!acx_loop(port, OKUPSYS_LOOP_VERSION)) end(1, "Bad end...");
  end(0, "Normal end...");
}
