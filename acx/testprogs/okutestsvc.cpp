// okutestsvc: a small one-connection service for tests. Started by a daemon (or a
// test) with "-S <fd> -h <host> -u <user> -s <service> [-R]", it opens the session
// on that descriptor and serves transactions until the client ends the session;
// started with "-acxfile <file>" it replays that description instead.
//   ECHO, version 1: answers its request vector unchanged, as the last vector.
//   WRITEARGV, version 1: writes the service's command line, one word a line, to the
//     file its first text argument names (else $OKUTESTSVC_ARGV_FILE); answers one
//     DTS_INT4, 0 written, 1 not.
// Exit status: 0 after a session ended by the client or a whole replay, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/argvec.h"
#include "acx/server.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

static int saved_argc = 0;
static char **saved_argv = nullptr;

static int echo_trans(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  return acx_snd(acx, argc, values, types, -1, 1);
}

static int writeargv_trans(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  const char *path = argc > 0 && types[0] == DTS_ASCIIZ && values[0] ? static_cast<char *>(values[0]) : nullptr;
  if (!path || !*path) path = std::getenv("OKUTESTSVC_ARGV_FILE");
  std::int32_t status = 1;
  if (FILE *f = path && *path ? std::fopen(path, "w") : nullptr) {
    for (int i = 0; i < saved_argc; ++i) std::fprintf(f, "%s\n", saved_argv[i]);
    status = std::fclose(f) == 0 ? 0 : 1;
  }
  void *out_values[1] = {&status};
  int out_types[1] = {DTS_INT4};
  return acx_snd(acx, 1, out_values, out_types, -1, 1);
}

int main(int argc, char **argv, char **envp) {
  // The environment the daemon hands over names the product and daemon directories.
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okutestsvc: a service for tests (ECHO, WRITEARGV)");
  saved_argc = argc;
  saved_argv = argv;
  // Without a product tree the service still runs, with no log.
  nlp_inienv2("OKUTESTSVC", "okutestsvc", "okutestsvc", oku_version);
  acx_add_trans("ECHO", echo_trans, 1);
  acx_add_trans("WRITEARGV", writeargv_trans, 1);
  pacx *acx = acx_init_server(argc, argv, envp, 1);
  if (!acx) {
    bool replay = argc > 1 && std::strcmp(argv[1], "-acxfile") == 0;
    return replay && acx_errno == 0 ? 0 : 1;
  }
  while (acx_listen(acx)) acx_activate(acx, acx_transname(acx), acx_transversion(acx));
  int status = acx_errno == ACX_PEERCLOSED ? 0 : 1;
  acx_close(acx);
  return status;
}
