// okutestmcs: a multi-connection server for the daemon's tests, started by a daemon for
// NR_LAUNCH ("-p <call-back port> -i <id>") or by hand ("-i <id>": it then registers
// with the local daemon through OKU_NEWPROCESS), with acx_complex_loop.
//   PARAMS, version 1: answers the parameters it started with (from the daemon or
//     "-n"/"-s"), as the last vector.
//   PID, version 1: answers its process id (DTS_INT4).
// Words of its own, taken before the loop sees the command line:
//   -delay <seconds>  waits that long before anything else (a late call-back);
//   -boot             enters itself in the boot table.
// A first parameter "fail:<n>" makes the start fail with code n.
// Exit status: 0 after ACX_STOP or a stop command line, 1 when the start failed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "acx/argvec.h"
#include "acx/server.h"
#include "acx/serverloop.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/version.h"

namespace {
int params_argc = 0;
std::vector<void *> params_values;
std::vector<int> params_types;
std::vector<std::int32_t> params_numbers;

// Keeps a copy of the start parameters (texts and numbers) for PARAMS.
int keep_params(int argc, void **values, int *types) {
  if (argc > 0 && types[0] == DTS_ASCIIZ && values[0] &&
      std::strncmp(static_cast<char *>(values[0]), "fail:", 5) == 0)
    return std::atoi(static_cast<char *>(values[0]) + 5);
  params_numbers.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    if (types[i] == DTS_INT4 && values[i]) {
      params_numbers.push_back(*static_cast<std::int32_t *>(values[i]));
      params_values.push_back(&params_numbers.back());
    } else if (types[i] == DTS_ASCIIZ) {
      params_values.push_back(merge_str(values[i] ? static_cast<char *>(values[i]) : "", nullptr));
    } else {
      params_values.push_back(nullptr);
    }
    params_types.push_back(types[i] == DTS_INT4 || types[i] == DTS_ASCIIZ ? types[i] : DTS_NOT_AN_ARG);
  }
  params_argc = argc;
  return 0;
}

int params_trans(pacx *acx, int, void **, int *, int, const char *, int) {
  return acx_snd(acx, params_argc, params_values.data(), params_types.data(), -1, 1);
}

int pid_trans(pacx *acx, int, void **, int *, int, const char *, int) {
  std::int32_t pid = getpid();
  void *values[1] = {&pid};
  int types[1] = {DTS_INT4};
  return acx_snd(acx, 1, values, types, -1, 1);
}

void stop_server() { exit(0); }
}  // namespace

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okutestmcs: a multi-connection server for tests (PARAMS, PID)");
  std::vector<char *> args;
  int boot = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-delay") == 0 && i + 1 < argc) {
      sleep(static_cast<unsigned>(std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "-boot") == 0) {
      boot = 1;
    } else {
      args.push_back(argv[i]);
    }
  }
  args.push_back(nullptr);
  nlp_inienv2("OKUTESTMCS", "okutestmcs", "okutestmcs", oku_version);
  acx_add_trans("PARAMS", params_trans, 1);
  acx_add_trans("PID", pid_trans, 1);
  pfacx_stop = stop_server;
  int r = acx_complex_loop(static_cast<int>(args.size()) - 1, args.data(), 0, 1, keep_params, boot);
  return r ? 0 : 1;
}
