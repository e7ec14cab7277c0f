// The service's message table, language hook, declarations, option scan and helpers.
#include "sysdbsvc/okupsys_frame.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/peeraddr.h"
#include "acx/server.h"
#include "acx/session.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/strutil.h"
#include "sysdbsvc/netinfo_dump.h"
#include "sysdbsvc/plugin_trans.h"

// Prepares the process for serving peers: message texts, transaction handlers, command-line
// choices and the test of who may be served. main declares the transactions, installs get_lang as
// the language hook, then scans the arguments; the port returned and s_force_acx_loop together
// choose between one connection and the loop. The setup functions return -1 for success and 0 for
// a logged failure.
dsp_msg_table okupsys_dsp_msg = {OKUPSYS_MSG_ID, OKUPSYS_MSG_COUNT, nullptr};
int s_force_acx_loop = 0;
const char *ts_name_gl = nullptr;
int okupsys_multi_conn = 0;
const char *okupsys_started_as = "okupsys";

static const char *errtext() { return errstr ? errstr : "No message"; }

int okupsys_init_error_msg() {
  if (add_error_table(&okupsys_dsp_msg)) return -1;
  OKU_LOG(10, OKUPSYS_MODULE, 11, "Bad end: %s", errtext());
  return 0;
}

// The table is added only after err_load returns non-zero; a zero from either step ends in the
// logged 0.
int get_lang(const char *lang) {
  if (err_load(lang, "okuml:okupsys_dsp_msg", &okupsys_dsp_msg, nullptr) && okupsys_init_error_msg()) return -1;
  OKU_LOG(10, OKUPSYS_MODULE, 12, "Bad end: %s", errtext());
  return 0;
}

int okupsys_dcl_trans() {
  struct row {
    const char *name;
    acx_trans_fn handler;
  };
  static constexpr row rows[] = {
      {"PLUGIN_FILE_INFO", treat_file_info},
      {"PLUGIN_RESTORATION", treat_restoration},
      {"PLUGIN_NAVIGATE", treat_navigate},
  };
  for (const auto &r : rows) {
    if (!acx_add_trans(r.name, r.handler, 1)) {
      OKU_LOG(10, OKUPSYS_MODULE, 13, "bad end: %s", errtext());
      return 0;
    }
  }
  return -1;
}

// An unknown word drops a port already read: "-p 5000 x" gives 0, which, without an earlier -f,
// sends main to the per-connection service.
int check_okupsys_args(int argc, char **argv) {
  if (argc < 2) {
    OKU_LOG(10, OKUPSYS_MODULE, 14, "Bad end");
    return 0;
  }
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    if (w[0] == '-' && w[1] == 'f') {
      s_force_acx_loop = 1;
      OKU_LOG(40, OKUPSYS_MODULE, 15, "Received force acx_loop arg");
      continue;
    }
    if (w[0] == '-' && w[1] == 'p' && i + 1 < argc) {
      port = std::atoi(argv[++i]);
      continue;
    }
    OKU_LOG(10, OKUPSYS_MODULE, 16, "Bad end");
    return 0;
  }
  return port;
}

int okupsys_port_dcl(int) { return -1; }

int (*pfn_peer_is_local)(pacx *acx) = peer_is_local;

// Outside the multi-connection server every peer passes; in it, only a local peer or the host
// named by servliname does.
bool okupsys_peer_allowed(pacx *acx, const char *transname) {
  if (!okupsys_multi_conn || pfn_peer_is_local(acx) || peer_is_host(acx, servliname)) return true;
  const char *peer = acx_remotehost(acx);
  OKU_LOG(10, OKUPSYS_MODULE, 17, "Refused %s from host %s: only this host and the backup server '%s' are served",
          transname ? transname : "", peer ? peer : "unknown", servliname);
  return false;
}

// Bytes read past a newline stay in the static buffer for the next call, so "ab\ncd" gives "ab",
// then "cd", then null.
char *get_next_line(int fd) {
  static char buf[512];
  static int pos = 0, count = 0, last_fd = -1;
  // Another descriptor discards what was left unread from the previous one.
  if (fd != last_fd) {
    pos = count = 0;
    last_fd = fd;
  }
  std::string line;
  bool any = false;
  for (;;) {
    if (pos >= count) {
      ssize_t n = read(fd, buf, sizeof buf);
      pos = 0;
      count = n > 0 ? static_cast<int>(n) : 0;
      if (count == 0) break;
    }
    any = true;
    const char *start = buf + pos;
    const void *nl = std::memchr(start, '\n', static_cast<std::size_t>(count - pos));
    if (nl) {
      int len = static_cast<int>(static_cast<const char *>(nl) - start);
      line.append(start, static_cast<std::size_t>(len));
      pos += len + 1;
      return merge_str(line.c_str(), nullptr);
    }
    line.append(start, static_cast<std::size_t>(count - pos));
    pos = count;
  }
  // A last line without a newline still counts; a failed read ends the input like end of file.
  return any ? merge_str(line.c_str(), nullptr) : nullptr;
}

// "42" goes 4, then 4 * 10 + 2; null or empty text gives 0.
std::int64_t str2llong(const char *text) {
  std::uint64_t v = 0;  // wraps like the digit loop it stands for, without overflow
  for (const char *p = text; p && *p; ++p) v = v * 10 + static_cast<std::uint64_t>(*p - '0');
  return static_cast<std::int64_t>(v);
}
