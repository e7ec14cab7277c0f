// The three handlers and the NetInfo backup and restore roads.
#include "sysdbsvc/plugin_trans.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "acx/argvec.h"
#include "acx/session.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"
#include "sysdbsvc/archive/okuar_backup.h"
#include "sysdbsvc/archive/okuar_restore.h"
#include "sysdbsvc/netinfo_dump.h"
#include "sysdbsvc/okupsys_frame.h"

// Directly made display messages carry this table number and code.
static constexpr int DIRECT_TABLE = 5100;
static constexpr int DIRECT_CODE = 10;
static constexpr int SEND_TRIES = 3;
static constexpr const char *DUMP_NAME = "okumen_netinfo_backup";
static constexpr const char *DUMP_FILE = "okumen_netinfo.xml";

static std::string product_path(const char *below) { return std::string(dirvusk ? dirvusk : ".") + "/" + below; }

const char *okupsys_tmpni_dir() {
  static std::string p;
  return (p = product_path("tmpni")).c_str();
}
const char *okupsys_dump_dir() {
  static std::string p;
  return (p = product_path("tmpni/") + DUMP_NAME).c_str();
}
const char *okupsys_dump_file() {
  static std::string p;
  return (p = product_path("tmpni/") + DUMP_NAME + "/" + DUMP_FILE).c_str();
}

static std::string now_text() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

static const char *host_name() { return localhost ? localhost : ""; }

// [status, message] with the last flag; true when sent.
static bool send_status(pacx *acx, std::int32_t status, const char *msg, int last) {
  void *values[2] = {&status, const_cast<char *>(msg)};
  int types[2] = {DTS_INT4, DTS_DSP_MESSAGE};
  return acx_snd(acx, 2, values, types, last ? -1 : 0, 1) != 0;
}

// [status, message] sent until a send succeeds, at most SEND_TRIES times.
static bool send_status_retried(pacx *acx, std::int32_t status, const char *msg) {
  for (int i = 0; i < SEND_TRIES; ++i)
    if (send_status(acx, status, msg, 1)) return true;
  return false;
}

// A property value for a list: a copy in its own block.
static char *dup(const std::string &s) { return merge_str(s.c_str(), nullptr); }

// The list of the directory and cosmetic answers; its properties in answer order.
static plist *info_list(const char *component, const std::string &size, const char *mode) {
  plist *list = newlist();
  if (!list) return nullptr;
  // Each goes to the head of the chain, and the receiver's list reader reverses the
  // chain: the client reads them in this order.
  const std::pair<const char *, std::string> props[] = {
      {"s_flloc", component}, {"n_fsize", size}, {"n_mtime", now_text()}, {"n_mode", mode}, {"s_host", host_name()},
  };
  for (const auto &[name, value] : props) {
    char *v = dup(value);
    if (!v || !xlputprop(list, name, v)) {
      if (v) xmfree(v);
      freelist(list);
      return nullptr;
    }
  }
  return list;
}

// [0, message, list] of the directory and cosmetic answers.
static bool send_info(pacx *acx, plist *list, int last) {
  char msg[DSP_MSG_MAX];
  make_dsp_msg(msg, 'I', DIRECT_TABLE, DIRECT_CODE, ts_name_gl ? ts_name_gl : "",
               "You have successfully sent cosmetic data");
  std::int32_t status = 0;
  void *values[3] = {&status, msg, list};
  int types[3] = {DTS_INT4, DTS_DSP_MESSAGE, DTS_LIST};
  return acx_snd(acx, 3, values, types, last, 1) != 0;
}

bool send_directory_file_info(pacx *acx, const char *component, bool last) {
  plist *list = info_list(component, "0", "16832");
  if (!list) return false;
  bool ok = send_info(acx, list, last ? -1 : 0);
  freelist(list);
  return ok;
}

bool send_file_cosmetic(FILE *out, pacx *acx, long long size, const char *component) {
  const std::string sz = std::to_string(size);
  plist *list = info_list(component, sz, "33216");
  if (!list) return false;
  if (acx && !send_info(acx, list, 0)) {
    freelist(list);
    OKU_LOG(10, OKUPSYS_MODULE, 100, "Bad end...");
    return false;
  }
  if (out) {
    const char *mtime = *xlgetprop(list, "n_mtime");
    const char *pairs[] = {"s_host", host_name(), "s_flloc", component, "n_fsize", sz.c_str(),
                           "n_mtime", mtime, "n_mode", "33216"};
    for (const char *p : pairs) std::fwrite(p, 1, std::strlen(p) + 1, out);
  }
  freelist(list);
  return true;
}

// A message of table 26 with "OKUPSYS" as source; false when it cannot be formed.
static bool table_msg(int code, std::int32_t *status, char *msg) {
  int cls = 2;
  if (!err_get_message(&cls, msg, code, OKUPSYS_MSG_ID, "OKUPSYS")) return false;
  *status = cls;
  return true;
}

// True when the file status is of the type given and this process's user owns it;
// else the refusal is logged with the path.
static bool owned(const struct stat &st, mode_t type, const char *path) {
  if ((st.st_mode & S_IFMT) == type && st.st_uid == geteuid()) return true;
  OKU_LOG(10, OKUPSYS_MODULE, 112, "'%s' is not a %s of this service's user: not used", path,
          type == S_IFDIR ? "directory" : "regular file");
  return false;
}

// The directory at path, made when absent, checked as a real directory (never followed
// when it is a link) that this process's user owns.
static bool own_dir(const char *path) {
  if (mkdir(path, 0755) != 0 && errno != EEXIST) {
    OKU_LOG(10, OKUPSYS_MODULE, 113, "Unable to create directory '%s'", path);
    return false;
  }
  struct stat st {};
  return lstat(path, &st) == 0 && owned(st, S_IFDIR, path);
}

// The dump file for writing, made here or replaced in place when it is already this
// service's own regular file (a link there is not followed); null when it cannot be
// opened (logged).
static FILE *open_dump() {
  int fd = open(okupsys_dump_file(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat st {};
  FILE *f = nullptr;
  if (fd >= 0 && fstat(fd, &st) == 0 && owned(st, S_IFREG, okupsys_dump_file())) f = fdopen(fd, "wb");
  if (f) (void)std::setvbuf(f, nullptr, _IONBF, 0);  // see okuml_writer
  if (!f) {
    if (fd >= 0) close(fd);
    OKU_LOG(10, OKUPSYS_MODULE, 110, "Unable to open '%s'", okupsys_dump_file());
  }
  return f;
}

// The steps of the backup road up to the archive; the failure message code, or 0.
static int backup_steps(FILE *out, pacx *acx) {
  if (!send_file_cosmetic(out, acx, 0, "/netinfo")) return 51;
  bool write_failed = false;
  bool dumped = own_dir(okupsys_tmpni_dir()) && own_dir(okupsys_dump_dir()) &&
                backup_netinfo(acx, okupsys_dump_dir(), open_dump, &write_failed);
  if (write_failed) OKU_LOG(10, OKUPSYS_MODULE, 111, "Unable to write '%s'", okupsys_dump_file());
  if (!dumped) return 53;
  okuar_backup *w = new_okuar_backup(out, acx);
  if (!w) return 55;
  struct stat st {};
  int code = 0;
  if (lstat(okupsys_dump_dir(), &st) != 0) {
    OKU_LOG(10, OKUPSYS_MODULE, 120, "Unable to stat on '%s'", okupsys_dump_dir());
    code = 54;
  } else if (!owned(st, S_IFDIR, okupsys_dump_dir())) {
    code = 54;
  } else if (!okuar_backup_dir(w, okupsys_tmpni_dir(), DUMP_NAME, &st)) {
    OKU_LOG(10, OKUPSYS_MODULE, 130, "Unable to save file '%s'", okupsys_dump_dir());
    code = 55;
  }
  delete_okuar_backup(w);
  return code;
}

bool send_netinfo(FILE *out, pacx *acx, bool last) {
  char msg[DSP_MSG_MAX];
  std::int32_t status = 2;
  int code = backup_steps(out, acx);
  if (code == 0 && table_msg(56, &status, msg)) {
    if (send_status(acx, status, msg, last)) return true;
    OKU_LOG(10, OKUPSYS_MODULE, 140, "Problem with acx_snd");
    return false;
  }
  if (code == 0 || !table_msg(code, &status, msg)) {
    msg[0] = '\0';
    status = 2;
  }
  if (!send_status(acx, status, msg, 0)) OKU_LOG(10, OKUPSYS_MODULE, 141, "Problem with acx_snd");
  OKU_LOG(10, OKUPSYS_MODULE, 142, "Bad end...");
  return false;
}

// The entry check of the restore road: the dump directory of this installation and
// what is below it, nothing else.
static bool entry_in_dump_dir(const char *locat, void *) {
  std::string_view dir = okupsys_dump_dir();
  std::string_view l = locat ? locat : "";
  if (l.substr(0, dir.size()) == dir && (l.size() == dir.size() || l[dir.size()] == '/')) return true;
  OKU_LOG(10, OKUPSYS_MODULE, 200, "Bad path '%s': actual Okumen installation directory didn't match with the old one",
          l.data());
  return false;
}

// The peer's remaining vectors up to the one with the last flag, read and dropped:
// after a request refused or a reading that stopped early, so that the answers that
// follow reach the peer and the session stays in step for its next transaction.
static void drain_vectors(pacx *acx) {
  if (!acx) return;
  for (int last = 0; !last;) {
    int n = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(acx, &n, &v, &t, &last, 1)) return;
    dts_free(n, v, t, 1);
  }
}

static void drain_stream(okuar_restore *r, pacx *acx) {
  if (!r->last && !r->ini_last) drain_vectors(acx);
}

// The restore road proper: the stream read into the dump directory, then the reload
// from the dump file, each used only when it is this service's own.
static bool restore_steps(int argc, void **values, int *types, pacx *acx, int last) {
  okuar_restore *r = new_okuar_restore(nullptr, acx);
  if (!r) {
    if (!last) drain_vectors(acx);
    return false;
  }
  bool ok = own_dir(okupsys_tmpni_dir()) && okuar_set_initial_pkts(r, argc, values, types) &&
            okuar_set_initial_last(r, last) && okuar_restore_set_trusted_prefix(r, okupsys_tmpni_dir()) &&
            okuar_restore_set_entry_check(r, entry_in_dump_dir, nullptr) && okuar_restore_files(r, nullptr);
  if (!ok) drain_stream(r, acx);
  delete_okuar_restore(r);
  if (!ok) return false;
  struct stat st {};
  if (lstat(okupsys_dump_file(), &st) != 0) {
    OKU_LOG(10, OKUPSYS_MODULE, 210,
            "Bad path '%s': actual Okumen installation directory didn't match with the old one", okupsys_dump_file());
    return false;
  }
  if (!owned(st, S_IFREG, okupsys_dump_file())) return false;
  if (lstat(okupsys_dump_dir(), &st) != 0 || !owned(st, S_IFDIR, okupsys_dump_dir())) return false;
  return restore_netinfo_files(okupsys_dump_file());
}

bool restore_netinfo(int argc, void **values, int *types, pacx *acx, int last) {
  struct stat st {};
  const bool had_dir = lstat(okupsys_dump_dir(), &st) == 0;
  if (restore_steps(argc, values, types, acx, last)) return true;
  // A failed restoration leaves nothing it made: a dump directory that was not there
  // before goes, whatever the stream put in its place (a link is removed, never
  // followed).
  if (!had_dir && lstat(okupsys_dump_dir(), &st) == 0) {
    std::error_code ec;
    std::filesystem::remove_all(okupsys_dump_dir(), ec);
    if (ec) OKU_LOG(10, OKUPSYS_MODULE, 220, "Unable to remove '%s': %s", okupsys_dump_dir(), ec.message().c_str());
  }
  return false;
}

// ---- The handlers ----

namespace {
// What the shared checks found: the request's host and component, or the failure.
// peer: a caller the multi-connection mode does not serve (logged by the check).
enum class Check { ok, bad_type, null_value, no_host, wrong_host, no_flloc, peer };

struct Request {
  const char *host = nullptr;
  const char *flloc = nullptr;
};

Check check_request(int argc, void **values, int *types, int type, Request *req) {
  if (argc < 1 || types[0] != type) return Check::bad_type;
  if (!values[0]) return Check::null_value;
  char **host, **flloc;
  if (type == DTS_LIST) {
    host = xlgetprop(static_cast<plist *>(values[0]), "s_host");
    flloc = xlgetprop(static_cast<plist *>(values[0]), "s_flloc");
  } else {
    host = xgetprop(static_cast<plist_elem *>(values[0]), "s_host");
    flloc = xgetprop(static_cast<plist_elem *>(values[0]), "s_flloc");
  }
  if (!host || !*host) return Check::no_host;
  req->host = *host;
  if (!virtual_hostname && !is_local_host(*host)) return Check::wrong_host;
  if (!flloc || !*flloc) return Check::no_flloc;
  req->flloc = *flloc;
  return Check::ok;
}

// The log line of a failed check; the texts differ per handler only for the type.
void log_check(Check c, const char *type_text, const char *flloc_text, const Request &req) {
  switch (c) {
    case Check::bad_type:
    case Check::null_value: OKU_LOG(10, OKUPSYS_MODULE, 300, "%s", type_text); break;
    case Check::no_host: OKU_LOG(10, OKUPSYS_MODULE, 301, "No hostname on input"); break;
    case Check::wrong_host: OKU_LOG(10, OKUPSYS_MODULE, 302, "Wrong local hostname '%s'", req.host); break;
    case Check::no_flloc: OKU_LOG(10, OKUPSYS_MODULE, 303, "%s", flloc_text); break;
    case Check::ok:
    case Check::peer: break;
  }
}

bool is_server() { return nlp_is_server != 0; }

struct Refused {
  const char *component;
  int message;
};
constexpr Refused refused_components[] = {
    {"/system", 6},      {"/config", 8},     {"/registry", 10},          {"/eventlog", 12},
    {"/activedir", 14},  {"/clusterdb", 16}, {"/certificateserver", 18}, {"/COM+ Class Registration Database", 84},
};
constexpr std::string_view O3DBTREE = "/dbase/o3dbtree/";
}  // namespace

int treat_file_info(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  ts_name_gl = name;
  std::int32_t status = 0;
  char msg[DSP_MSG_MAX];
  msg[0] = '\0';
  // Forms message code of table 26 (with the parameter when given) as the answer.
  auto fail = [&](int code, const char *param = nullptr) {
    int cls = 0;
    if (err_get_message(&cls, msg, code, OKUPSYS_MSG_ID, name, param)) status = cls;
  };
  Request req;
  Check c = okupsys_peer_allowed(acx, name) ? check_request(argc, values, types, DTS_ELEM, &req) : Check::peer;
  if (c != Check::ok) {
    log_check(c, "Bad argument type; need DTS_ELEM", "No fulloc property", req);
    static constexpr int codes[] = {0, 0, 30, 1, 2, 3, 30};
    if (c != Check::null_value) fail(codes[static_cast<int>(c)], c == Check::wrong_host ? req.host : nullptr);
  } else {
    const std::string_view comp = req.flloc;
    bool done = false;
    for (const auto &r : refused_components)
      if (comp == r.component) {
        fail(r.message);
        done = true;
      }
    if (done) {
    } else if (comp == "/netinfo") {
      if (send_netinfo(nullptr, acx, true)) return -1;
      fail(57);
    } else if (comp == "/dbase/f3" && is_server()) {
      fail(20);
    } else if (comp == "/") {
      if (send_directory_file_info(acx, req.flloc, true)) return -1;
      fail(21);
    } else if ((comp == "/dbase" || comp == "/dbase/") && is_server()) {
      if (send_directory_file_info(acx, req.flloc, true)) return -1;
      fail(23);
    } else if ((comp == "/dbase/o3dbtree" || comp == O3DBTREE) && is_server()) {
      if (send_directory_file_info(acx, req.flloc, true)) return -1;
      fail(25);
    } else {
      fail(29, req.flloc);
    }
  }
  if (status == 0) {
    int cls = 2;
    if (err_get_message(&cls, msg, 30, OKUPSYS_MSG_ID, name)) {
      status = cls;
    } else {
      // Not even the general failure can be formed: an empty message, still a failure.
      msg[0] = '\0';
      status = 2;
    }
  }
  send_status_retried(acx, status, msg);
  return 0;
}

int treat_navigate(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  const std::string start = now_text();
  OKU_LOG(40, OKUPSYS_MODULE, 400, "treat_navigate-incoming list");
  Request req;
  Check c = okupsys_peer_allowed(acx, name) ? check_request(argc, values, types, DTS_LIST, &req) : Check::peer;
  if (c == Check::ok && std::strcmp(req.flloc, "/") == 0) {
    plist *list = newlist();
    plist_elem *e = list ? xaddelem(list) : nullptr;
    bool built = e != nullptr;
    const std::pair<const char *, std::string> props[] = {
        {"s_cmpnt", "netinfo"}, {"NOM", "netinfo"}, {"n_size", "0"}, {"n_mtime", start}, {"ISDIR", "NON"},
    };
    for (const auto &[pname, value] : props) {
      char *v = built ? dup(value) : nullptr;
      // At the head: the receiver reads the chain reversed, so in this order.
      built = v && xputprop(e, pname, v);
      if (v && !built) xmfree(v);
    }
    if (built) {
      char msg[DSP_MSG_MAX];
      make_dsp_msg(msg, 'I', DIRECT_TABLE, DIRECT_CODE, name, "You have successfully do navigation");
      std::int32_t status = 0;
      void *out[3] = {&status, list, msg};
      int out_types[3] = {DTS_INT4, DTS_LIST, DTS_DSP_MESSAGE};
      bool sent = acx_snd(acx, 3, out, out_types, -1, 1) != 0;
      freelist(list);
      return sent ? -1 : 0;
    }
    if (list) freelist(list);
  } else if (c == Check::ok) {
    OKU_LOG(10, OKUPSYS_MODULE, 401, "Wrong file or component...");
  } else {
    log_check(c, "Bad argument type need DTS_LIST", "No fulloc property", req);
  }
  char msg[DSP_MSG_MAX];
  make_dsp_msg(msg, 'I', DIRECT_TABLE, DIRECT_CODE, name, "Wrong file or component");
  send_status_retried(acx, 1, msg);
  return 0;
}

int treat_restoration(pacx *acx, int argc, void **values, int *types, int last, const char *name, int) {
  Request req;
  Check c = okupsys_peer_allowed(acx, name) ? check_request(argc, values, types, DTS_ELEM, &req) : Check::peer;
  char msg[DSP_MSG_MAX];
  if (c == Check::ok && std::string_view(req.flloc) == "/netinfo") {
    // The road reads its stream itself, and drops what is left of it when it fails.
    if (restore_netinfo(argc, values, types, acx, last)) {
      make_dsp_msg(msg, 'I', DIRECT_TABLE, DIRECT_CODE, name, "You have successfully restored the NetInfo database");
      if (send_status(acx, 0, msg, 1)) return -1;
      OKU_LOG(10, OKUPSYS_MODULE, 500, "Unable to send data to the client");
    }
  } else {
    // Nothing of a refused request is used: the stream vectors that follow it are
    // dropped before the answers.
    if (!last) drain_vectors(acx);
    if (c != Check::ok) {
      log_check(c, "Bad argument type need DTS_ELEM...", "No component property", req);
    } else {
      const std::string_view comp = req.flloc;
      bool refused = comp == "/nds" || comp == "/dbase/f3" ||
                     (comp.size() > O3DBTREE.size() && comp.substr(0, O3DBTREE.size()) == O3DBTREE);
      for (const auto &r : refused_components) refused = refused || comp == r.component;
      if (!refused) {
        make_dsp_msg(msg, 'E', DIRECT_TABLE, DIRECT_CODE, name, "Backup of sysinfo:'%s' not supported by OKUPSYS",
                     req.flloc);
        send_status(acx, 1, msg, 0);
      }
    }
  }
  make_dsp_msg(msg, 'E', DIRECT_TABLE, DIRECT_CODE, name, "Error during data collect and/or transmission");
  send_status(acx, 1, msg, 1);
  return 0;
}
