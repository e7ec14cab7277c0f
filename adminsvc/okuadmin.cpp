// okuadmin, the administration service of a host: started by the daemon for one
// connection ("-S 3 -h <host> -u <user> -s <service> [-R]"), it serves the
// OKUADMIN_ transactions of that session until the client closes it. With
// "-acxfile <file>" it replays a description through its handlers instead.
// Exit status: 0 at the normal end of a session, -1 (255) after any failure.
#include <cstdlib>

#include "acx/server.h"
#include "acx/session.h"
#include "adminsvc/adminframe.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

static constexpr int MODULE = 5700;
// The largest vector a peer may send: the settings lists are a few kilobytes; a larger
// vector ends the session before anything of it is used.
static constexpr long VECTOR_LIMIT = 4L << 20;

// The end of a failed start or run: the session closed, the failure logged with the
// transaction layer's text.
[[noreturn]] static void bad_end(pacx *acx, int line) {
  if (acx) acx_close(acx);
  nl_line = line;
  OKU_LOG(10, MODULE, 20, "Bad end: %s", acx_errstr(acx_errno));
  std::exit(-1);
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  errstr = nullptr;
  nlargs(argc, argv, oku_version, "okuadmin: Okumen administration service");
  if (!nlp_inienv2("OKUADMIN", "okumend", "okuadmin", oku_version)) bad_end(nullptr, 180);
  pfacx_lang_dcl = get_lang;
  acx_rcv_limit = VECTOR_LIMIT;
  if (!okuadmin_dcl_trans()) bad_end(nullptr, 183);
  pacx *acx = acx_init_server(argc, argv, envp, OKUADMIN_SERVER_VERSION);
  if (!acx) bad_end(nullptr, 185);
  while (acx_listen(acx)) {
    if (!acx_activate(acx, acx_transname(acx), acx_transversion(acx))) bad_end(acx, 190);
  }
  acx_close(acx);
  OKU_LOG(60, MODULE, 21, "Normal end");
  return 0;
}
