// plugin_standin: a plug-in's own server for tests, started by a daemon for the
// plug-in's SERVER name with "-S <fd> -h <host> -u <user> -s <service> [-R]".
//   PLUGIN_CHECK, version 1: appends the service name it was started for
//     ("SERVICE <name>"), then the values it receives, one line each as "<type>
//     <text>" (INT4 in decimal, ASCIIZ as it is, other types without text), and an
//     empty line after them, to "plugin_standin/received" of the product
//     directory; then answers the vectors of "plugin_standin/answers" there, one per
//     line: "I <status> <text>" an intermediate vector (DTS_INT4 status,
//     DTS_DSP_MESSAGE text), "F <status> <text>" the final one, "X <status>" the
//     end of the process there (a server that breaks off). Without the file it
//     answers the final vector 0 "Plug-in settings checked"; lines after the final
//     one are not sent.
// Exit status: 0 after a session ended by the client, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/argvec.h"
#include "acx/server.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

// The service name the daemon started this process for ("-s <service>").
static const char *service_name = "";

static std::string product_file(const char *name) {
  return std::string(dirvusk ? dirvusk : ".") + "/plugin_standin/" + name;
}

static void record(int argc, void **values, int *types) {
  std::FILE *f = std::fopen(product_file("received").c_str(), "a");
  if (!f) return;
  std::fprintf(f, "SERVICE %s\n", service_name);
  for (int i = 0; i < argc; ++i) {
    if (types[i] == DTS_INT4 && values[i])
      std::fprintf(f, "INT4 %d\n", static_cast<int>(*static_cast<std::int32_t *>(values[i])));
    else if (types[i] == DTS_ASCIIZ && values[i])
      std::fprintf(f, "ASCIIZ %s\n", static_cast<const char *>(values[i]));
    else
      std::fprintf(f, "TYPE%d\n", types[i]);
  }
  std::fprintf(f, "\n");
  std::fclose(f);
}

static int send_answer(pacx *acx, std::int32_t status, const char *text, int last) {
  void *values[2] = {&status, const_cast<char *>(text)};
  int types[2] = {DTS_INT4, DTS_DSP_MESSAGE};
  return acx_snd(acx, 2, values, types, last, 1);
}

static int plugin_check(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  record(argc, values, types);
  std::FILE *f = std::fopen(product_file("answers").c_str(), "r");
  if (!f) return send_answer(acx, 0, "Plug-in settings checked", -1);
  char line[1024];
  int result = 0;
  while (std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\n")] = '\0';
    char kind = 0;
    int status = 0, used = 0;
    if (std::sscanf(line, "%c %d %n", &kind, &status, &used) < 2) continue;
    if (kind == 'X') std::_Exit(status);
    bool final = kind == 'F';
    result = send_answer(acx, status, line + used, final ? -1 : 0);
    if (!result || final) break;
  }
  std::fclose(f);
  return result;
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  nlargs(argc, argv, oku_version, "plugin_standin: a plug-in server for tests (PLUGIN_CHECK)");
  nlp_inienv2("PLUGINSTANDIN", "plugin_standin", "plugin_standin", oku_version);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-s") == 0) service_name = argv[i + 1];
  acx_add_trans("PLUGIN_CHECK", plugin_check, 1);
  pacx *acx = acx_init_server(argc, argv, envp, 1);
  if (!acx) return 1;
  while (acx_listen(acx)) acx_activate(acx, acx_transname(acx), acx_transversion(acx));
  int status = acx_errno == ACX_PEERCLOSED ? 0 : 1;
  acx_close(acx);
  return status;
}
