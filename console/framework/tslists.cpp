/*
 * Runs a server transaction to its end on a given connection and hands back the list it returns,
 * or just its success. The middle layer packs the arguments for run, and the ts_ functions fix the
 * transaction name and version. run sends one vector, then receives until the final one arrives,
 * passing display messages to the callback on the way.
 */
#include "console/framework/tslists.h"

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "console/framework/o3ui_lists.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 2;

// Runs the transaction; with result, a copy of the final vector's list. -1 on
// success, 0 on any failure.
static int run(pacx *conn, const char *trans, int version, int argc, void **values, int *types, plist **result,
               ts_dsp_callback callback) {
  OKU_LOG(60, LOG_MODULE, 1, "Entering");
  // Success is told differently by each call: acx_rexec and acx_rcv answer -1, acx_snd a nonzero
  // value.
  if (acx_rexec(conn, trans, acx_newid(), version) != -1 || !acx_snd(conn, argc, values, types, -1, 1)) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end");
    return 0;
  }
  for (;;) {
    int n = 0, last = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (acx_rcv(conn, &n, &v, &t, &last, 1) != -1) {
      OKU_LOG(10, LOG_MODULE, 3, "Bad end");
      return 0;
    }
    // Only the first two slots are searched for messages, in final and earlier vectors alike. The
    // text is freed with its vector, so the callback has to copy what it wants to keep.
    for (int i = 0; i < 2 && i < n; ++i)
      if (t[i] == DTS_DSP_MESSAGE && callback && v[i]) callback(static_cast<const char *>(v[i]), 0);
    if (!last) {
      dts_free(n, v, t, 1);
      continue;
    }
    const bool ok = n >= 1 && t[0] == DTS_INT4 && v[0] && *static_cast<std::int32_t *>(v[0]) == 0;
    int done = 0;
    // Without result a status of 0 is enough; with it, the vector must also have exactly three
    // slots and a list in the last.
    if (ok && !result) {
      done = -1;
    } else if (ok && n == 3 && t[2] == DTS_LIST && v[2]) {
      // The received list goes with its vector in dts_free, hence the copy. *result is written
      // only on success.
      plist *copy = newlist();
      if (copy && o3ui_copy_list(static_cast<plist *>(v[2]), copy)) {
        *result = copy;
        done = -1;
      } else if (copy) {
        freelist(copy);
      }
    }
    dts_free(n, v, t, 1);
    if (done)
      OKU_LOG(60, LOG_MODULE, 4, "Normal end");
    else
      OKU_LOG(10, LOG_MODULE, 5, "Bad end");
    return done;
  }
}

int get_serverlist(pacx *conn, const char *trans, int version, plist **result, void *value, int type,
                   ts_dsp_callback callback) {
  void *values[1] = {value};
  int types[1] = {type};
  // A null value sends no argument at all, and its type is then ignored.
  return run(conn, trans, version, value ? 1 : 0, values, types, result, callback);
}

int get_serverlist2(pacx *conn, const char *trans, int version, plist **result, std::int32_t *first,
                    std::int32_t *second, ts_dsp_callback callback) {
  void *values[2] = {first, second};
  int types[2] = {DTS_INT4, DTS_INT4};
  // A non-null second sends both slots, first alone sends one, and neither sends an empty vector.
  return run(conn, trans, version, second ? 2 : (first ? 1 : 0), values, types, result, callback);
}

int modify_serverlist(pacx *conn, const char *trans, int version, plist *list, ts_dsp_callback callback) {
  void *values[1] = {list};
  int types[1] = {DTS_LIST};
  return run(conn, trans, version, 1, values, types, nullptr, callback);
}

int ts_load_sk_all(pacx *conn, ts_dsp_callback callback, plist **result) {
  return get_serverlist(conn, "SK_LIST_ALL", 2, result, nullptr, 0, callback);
}
int ts_load_pl_all(pacx *conn, ts_dsp_callback callback, plist **result) {
  return get_serverlist(conn, "PL_LIST_ALL", 2, result, nullptr, 0, callback);
}
int ts_load_dk_all(pacx *conn, ts_dsp_callback callback, plist **result) {
  return get_serverlist(conn, "DK_LIST_ALL", 2, result, nullptr, 0, callback);
}
int ts_load_per_all(pacx *conn, ts_dsp_callback callback, plist **result) {
  return get_serverlist(conn, "PER_LIST_ALL", 2, result, nullptr, 0, callback);
}
int ts_load_per_one(pacx *conn, ts_dsp_callback callback, plist **result, std::int32_t first, std::int32_t second) {
  // Addresses of the parameters will do, because run has received the final vector or failed
  // before this returns.
  return get_serverlist2(conn, "PER_LIST_ONE", 2, result, &first, &second, callback);
}
int ts_modify_per(pacx *conn, ts_dsp_callback callback, plist *list) {
  return modify_serverlist(conn, "PER_MODIFY", 2, list, callback);
}
int ts_create_per(pacx *conn, ts_dsp_callback callback, plist *list) {
  return modify_serverlist(conn, "PER_CREATE", 2, list, callback);
}
