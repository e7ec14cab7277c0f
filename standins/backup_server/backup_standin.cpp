// backup_standin: a stand-in for the backup server's services, for tests and
// demonstrations. Started by a daemon per connection under one of the services
// "OKUTRANS", "OKUBKP", "OKURST", "OKUNAV", "O3NAV" and "OKUDUP" (its "-s" word), it
// declares the transactions the command-line client sends to that service, checks
// each request's shape, and answers from its state directory.
//   backup_standin [-dir=<state directory>] [-ver=<server version>] -S 3 -h ... -s <service>
// The state directory is "-dir=", else the setting OKUSTANDIN_DIR, else "standin" in
// the product directory; the server version defaults to 722945.
// Exit status: 0 after a session ended by the client, 1 otherwise.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "acx/server.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/version.h"
#include "standins/backup_server/serve.h"
#include "standins/backup_server/statedir.h"

namespace {
constexpr int DEFAULT_SERVER_VERSION = 722945;  // 0xB0801
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  nlargs(argc, argv, oku_version, "backup_standin: a stand-in for the backup server's services");
  nlp_inienv2("OKUSTANDIN", "okustandin", "backup_standin", oku_version);
  int version = DEFAULT_SERVER_VERSION;
  const char *dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.starts_with("-dir="))
      dir = argv[i] + 5;
    else if (word.starts_with("-ver="))
      version = std::atoi(argv[i] + 5);
    else if (word == "-s" && i + 1 < argc)
      served_service = argv[i + 1];
  }
  if (!dir) dir = getpref("OKUSTANDIN_DIR");
  state_dir = dir ? dir : std::string(dirvusk ? dirvusk : ".") + "/standin";
  mymkpath(state_dir.c_str(), 0755);
  declare_rows();
  pfacx_validate_passwd = log_session;
  pacx *acx = acx_init_server(argc, argv, envp, version);
  if (!acx) return 1;
  // A refused name or a failed answer does not end the session: the client's next
  // transaction is still served.
  while (acx_listen(acx)) acx_activate(acx, acx_transname(acx), acx_transversion(acx));
  const int status = acx_errno == ACX_PEERCLOSED ? 0 : 1;
  acx_close(acx);
  return status;
}
