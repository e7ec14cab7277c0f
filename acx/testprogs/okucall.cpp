// okucall: reaches a service and runs one transaction, printing every answer vector
// on the standard output in the dump form of dts_display.
//   okucall [-H host] [-P port] [-S service] [-U login] [-W password] [-L lang]
//           [-V version] [-N] TRANSACTION [ARG...]
// The service (default "OKUMEND") is started by the host's daemon on the daemon
// port (-P 0, the default); "-S O3SERVER -P <port>" reaches a server listening on its
// own port. -N asks for no connection recovery. An ARG "int:<n>" is a DTS_INT4,
// "nil:" a DTS_NOT_AN_ARG, "list:<file>" a DTS_LIST read from that property-list
// text file, "str:<text>" or any other word a DTS_ASCIIZ.
// Exit status: 0 when the last answer vector arrived, 1 on a failure (reported on
// the standard error with the layer's error text), 2 on a bad command line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

static const char USAGE_TEXT[] =
    "Usage: okucall [-H host] [-P port] [-S service] [-U login] [-W password] [-L lang]\n"
    "               [-V version] [-N] TRANSACTION [int:N | nil: | list:FILE | str:TEXT | TEXT]...\n";

static int bad_usage() {
  std::fputs(USAGE_TEXT, stderr);
  return 2;
}

static int failed(const char *what) {
  std::fprintf(stderr, "okucall: %s: %s\n", what, acx_errmsg(acx_errno, nlp_errno));
  return 1;
}

int main(int argc, char **argv, char **envp) {
  // The product and daemon directories (and so the daemon's port) come from the
  // environment.
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okucall: runs one transaction of a service and prints its answers");
  const char *host = "localhost", *service = "OKUMEND", *login = "", *passwd = "", *lang = nullptr;
  int port = 0, version = 1;
  int opt;
  while ((opt = getopt(argc, argv, "+H:P:S:U:W:L:V:N")) != -1) {
    switch (opt) {
      case 'H': host = optarg; break;
      case 'P': port = std::atoi(optarg); break;
      case 'S': service = optarg; break;
      case 'U': login = optarg; break;
      case 'W': passwd = optarg; break;
      case 'L': lang = optarg; break;
      case 'V': version = std::atoi(optarg); break;
      case 'N': acx_unset_recovery_mode(); break;
      default: return bad_usage();
    }
  }
  if (optind >= argc) return bad_usage();
  const char *transname = argv[optind++];

  // The request vector; integers live in their own array, which is sized first so
  // that the value pointers into it stay valid.
  const int nargs = argc - optind;
  std::vector<std::int32_t> numbers(nargs);
  std::vector<void *> values(nargs);
  std::vector<int> types(nargs);
  // Lists read from their files, released at the end.
  struct Lists {
    std::vector<plist *> all;
    ~Lists() {
      for (plist *l : all) freelist(l);
    }
  } lists;
  for (int i = 0; i < nargs; ++i) {
    std::string_view word = argv[optind + i];
    if (word.starts_with("int:")) {
      numbers[i] = static_cast<std::int32_t>(std::strtol(argv[optind + i] + 4, nullptr, 10));
      values[i] = &numbers[i];
      types[i] = DTS_INT4;
    } else if (word.starts_with("list:")) {
      plist *list = newlist();
      if (!list) return failed("cannot make a list");
      lists.all.push_back(list);
      if (!load_plist(list, argv[optind + i] + 5)) {
        std::fprintf(stderr, "okucall: cannot read the list file %s\n", argv[optind + i] + 5);
        return 2;
      }
      values[i] = list;
      types[i] = DTS_LIST;
    } else if (word == "nil:") {
      values[i] = nullptr;
      types[i] = DTS_NOT_AN_ARG;
    } else {
      values[i] = argv[optind + i] + (word.starts_with("str:") ? 4 : 0);
      types[i] = DTS_ASCIIZ;
    }
  }

  nlp_inienv2("OKUCALL", "okucall", "okucall", oku_version);
  pacx *acx = acx_connect_server_port(login, passwd, 1, host, service, lang, port);
  if (!acx) return failed("cannot open a session");
  int status = 0;
  if (acx_rexec(acx, transname, acx_newid(), version) != -1) {
    status = failed("transaction refused");
  } else if (!acx_snd(acx, nargs, values.data(), types.data(), -1, 1)) {
    status = failed("cannot send the request");
  } else {
    for (int last = 0; !last;) {
      int n = 0;
      void **answer = nullptr;
      int *answer_types = nullptr;
      if (!acx_rcv(acx, &n, &answer, &answer_types, &last, 1)) {
        status = failed("cannot receive the answer");
        break;
      }
      dts_display(stdout, n, answer, answer_types, last);
      dts_free(n, answer, answer_types, 1);
    }
  }
  acx_close(acx);
  return status;
}
