// Object backup and restore commands. The handlers check their parameters, choose
// where the bytes come from or go to and copy them in pieces; the pipe, the temporary
// savepack and the job belong to the client library's object streaming.
#include "cmdline/objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/objstream.h"
#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drivepacks.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/pools.h"
#include "cmdline/session.h"
#include "runtime/plist.h"

static constexpr std::int32_t RETENTION_RANGE[] = {1, 999};
static constexpr const char *RETUNIT_WORDS[] = {"DAY", "WEEK", "MONTH", "YEAR", nullptr};
static constexpr const char *POLICY_WORDS[] = {"COMPLETE", "NEW", nullptr};

const mlcprop bkpobjlaunch_proptab[] = {
    {"pool", MLCPROP_NAME, nullptr, nullptr},
    {"drivepack", MLCPROP_NAME, nullptr, nullptr},
    {"drvname", MLCPROP_NAME, nullptr, nullptr},
    {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"tag", MLCPROP_STRING, nullptr, nullptr},
    {"retention", MLCPROP_INTEGER, RETENTION_RANGE, nullptr},
    {"retunit", MLCPROP_STRING, RETUNIT_WORDS, nullptr},
    {"policy", MLCPROP_STRING, POLICY_WORDS, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop rstobjlaunch_proptab[] = {
    {"bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"tag", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

namespace {

constexpr const char *OBJ_TREE = "mlc";
constexpr int PIECE = 4096;

struct ClosedFd {
  int fd = -1;
  ~ClosedFd() {
    if (fd > 2) close(fd);
  }
};

// The tag of an object command: required, and only a plain name.
int object_tag(mlcobj *o, const char *&tag) {
  tag = mlc_argbox_get(mlcobj_argbox(o), "tag");
  if (!tag) return mlc_fail_missing(o, "tag");
  if (!mlc_tag_allowed(tag)) return mlc_fail_value(o, "tag");
  return 0;
}

// The source of the object's bytes: the "-I" file, else standard input.
int open_source(mlcobj *o, ClosedFd &source) {
  source.fd = STDIN_FILENO;
  if (!(mlcsess_state(psess) & MLC_ST_INPUT)) return 0;
  const char *name = mlcsess_inputfile(psess);
  struct stat st {};
  if (!name || stat(name, &st) != 0) {
    mlcobj_fail(o, 72, name ? name : "");
    return -1;
  }
  source.fd = open(name, O_RDONLY | O_CLOEXEC);
  if (source.fd < 0) {
    mlcobj_fail(o, 71, name);
    return -1;
  }
  return 0;
}

// Copies the source into the object: 0 at the end of the data, else the error code
// (200 a refused write, 60 a failed read).
int copy_into_object(okuc_handle *h, int source) {
  char piece[PIECE];
  for (;;) {
    const ssize_t n = read(source, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 60;
    if (n == 0) return 0;
    if (okuc_write_obj(h, piece, static_cast<int>(n)) < 0) return 200;
  }
}

int bkpobj_start(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_pllist(o, 1) < 0 || buffer_dklist(o, 1) < 0) return -1;
  const char *pool = mlc_argbox_get(in, "pool");
  if (!pool) return mlc_fail_missing(o, "pool");
  if (!mlc_find(pllist, "NAME", pool)) return mlc_fail_value(o, "pool");
  const char *drivepack = mlc_argbox_get(in, "drivepack");
  if (!drivepack) return mlc_fail_missing(o, "drivepack");
  if (!mlc_find(dklist, "NAME", drivepack)) return mlc_fail_value(o, "drivepack");
  const char *tag = nullptr;
  if (object_tag(o, tag) < 0) return -1;
  const char *comment = mlc_argbox_get(in, "comment");
  const char *retention = mlc_argbox_get(in, "retention");
  int ret_time = retention ? 0 : 1;
  for (const char *c = retention; c && *c >= '0' && *c <= '9' && ret_time < 100000000; ++c)
    ret_time = ret_time * 10 + (*c - '0');
  const char *retunit = mlc_argbox_getdef(in, "retunit", "MONTH");
  if (!mlc_word_in(retunit, RETUNIT_WORDS)) return mlc_fail_value(o, "retunit");
  const char *policy = mlc_argbox_getdef(in, "policy", "NEW");
  if (!mlc_word_in(policy, POLICY_WORDS)) return mlc_fail_value(o, "policy");
  ClosedFd source;
  if (open_source(o, source) < 0) return -1;
  if (mlc_validating()) return 0;

  const okuc_obj_param param{OBJ_TREE,
                             tag,
                             pool,
                             drivepack,
                             ret_time,
                             retunit,
                             std::strcmp(policy, "NEW") == 0 ? 1 : 0,
                             comment,
                             mlcsess_userfile(psess),
                             0,
                             1,
                             0};
  okuc_handle *h = mlcobj_pokuc(o);
  std::uint32_t bksid = 0, port = 0, skid = 0;
  if (okuc_start_bkp_obj(h, &param, &bksid, &port, &skid) == 0) return mlc_fail_call(o);
  const int failed = copy_into_object(h, source.fd);
  // A read that failed must not leave a shortened object stored as a whole one:
  // ending the object normally would close the pipe as at the end of the data.
  if (failed == 60) okuc_bkp_abort(h, bksid, port);
  // A reader that is gone no longer removes the pipe.
  if (failed) okuc_remove_fifo(h, 1);
  okuc_end_bkp_obj(h, skid);
  okuc_kill_bkp_obj(h, bksid, port);
  if (failed) {
    mlcobj_fail(o, failed);
    return -1;
  }
  char id[16];
  std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(bksid));
  mlc_argbox *filter = mlcobj_filterbox(o);
  mlc_argbox *res = mlcobj_resbox(o);
  for (int i = mlc_argbox_getfrom(filter, "OUT", 0); i >= 0; i = mlc_argbox_getfrom(filter, "OUT", i + 1)) {
    const char *v = mlc_argbox_getval(filter, i);
    if (v && std::strcmp(v, "bksid") == 0 && mlc_argbox_add(res, "bksid", id) < 0) return mlc_fail_call(o);
  }
  return 0;
}

int rstobj_start(mlcobj *o) {
  const char *tag = nullptr;
  if (object_tag(o, tag) < 0) return -1;
  okuc_handle *h = mlcobj_pokuc(o);
  if (!okuc_set_server(h, "OKUTRANS")) return mlc_fail_call(o);
  std::uint32_t drive = 0;
  if (mlc_answering_drive(o, drive) < 0) return -1;
  mlc_output out;
  if (out.open(o) < 0) return -1;
  if (mlc_validating()) return 0;
  std::uint32_t rstid = 0, port = 0;
  if (okuc_start_rst_obj(h, OBJ_TREE, tag, &rstid, &port, drive) == 0) return mlc_fail_call(o);
  char piece[PIECE];
  bool ok = true;
  int n;
  while (ok && (n = okuc_read_obj(h, piece, sizeof piece)) > 0) ok = out.write(piece, static_cast<std::size_t>(n));
  // A pipe that failed is no end of the data: the object would come out shortened.
  if (ok && n < 0) ok = false;
  okuc_end_rst_obj(h, rstid, port);
  return ok ? 0 : mlc_fail_call(o);
}

}  // namespace

int mlc_bkpobjlaunch(mlcobj *o) { return mlc_run_handler(o, bkpobj_start); }
int mlc_rstobjlaunch(mlcobj *o) { return mlc_run_handler(o, rstobj_start); }
