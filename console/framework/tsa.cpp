/*
 * Makes and releases the records in which requests and answers travel. acx_new_trans numbers and
 * labels a record from tsa_alloc, whose slots the caller then fills; tsa_free decides by the magic
 * whether the values go with the record.
 */
#include "console/framework/tsa.h"

#include <cstring>

#include "acx/owned_text.h"
#include "acx/session.h"
#include "runtime/log.h"
#include "runtime/memory.h"

static constexpr int LOG_MODULE = 1409;

// Releases an array whose first word is cleared first, so that a stale pointer to
// it reads nothing meaningful.
static void drop_array(void *array, size_t first_word) {
  if (!array) return;
  std::memset(array, 0, first_word);
  xmfree(array);
}

tsa *acx_new_trans(const char *host, const char *server, const char *trans_name, int version, int argc) {
  OKU_LOG(60, LOG_MODULE, 1, "Entering (host=%s, server=%s, tsname=%s, tsvers=%d, argc=%d", host ? host : "(null)",
          server ? server : "(null)", trans_name ? trans_name : "(null)", version, argc);
  acx_serv_errno = nlp_errno = acx_errno = 0;
  // Taken before the allocation, so a failed request uses up a number too.
  unsigned num = acx_newid();
  tsa *t = tsa_alloc(nullptr, argc);
  if (!t) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  acx_set_text(t->trans_name, trans_name);
  acx_set_text(t->host, host);
  acx_set_text(t->server, server);
  t->version = version;
  t->trans_num = num;
  t->last = -1;
  OKU_LOG(60, LOG_MODULE, 3, "Normal end (trans_num=%ld)", static_cast<long>(num));
  return t;
}

tsa *tsa_alloc(pacx *conn, int argc) {
  acx_serv_errno = acx_errno = nlp_errno = 0;
  auto *t = static_cast<tsa *>(oku_malloc(sizeof(tsa)));
  if (!t) {
    acx_errno = ACX_NOMEM;
    OKU_LOG(10, LOG_MODULE, 4, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  // The cleared pointers, with the magic set next, let tsa_free take the record back if an array
  // below cannot be allocated.
  std::memset(t, 0, sizeof *t);
  t->magic = TSA_MAGIC_CONSOLE;
  if (conn) {
    t->trans_num = conn->transnum;
    acx_set_text(t->trans_name, conn->transname);
    acx_set_text(t->host, conn->remotehost);
    acx_set_text(t->server, conn->process);
  }
  if (argc > 0) {
    t->argc = argc;
    t->argv = static_cast<void **>(oku_malloc(static_cast<unsigned>(argc) * sizeof(void *)));
    t->types = static_cast<int *>(oku_malloc(static_cast<unsigned>(argc) * sizeof(int)));
    if (!t->argv || !t->types) {
      tsa_free(t);
      // Set after tsa_free, so that nothing done there can replace the code.
      acx_errno = ACX_NOMEM;
      OKU_LOG(10, LOG_MODULE, 5, "Bad end: %s", acx_errstr(acx_errno));
      return nullptr;
    }
    // The type alone marks an unfilled slot; o3ui_request_freed tests it before looking at argv.
    for (int i = 0; i < argc; ++i) t->types[i] = DTS_NOT_AN_ARG;
  }
  return t;
}

void tsa_free(tsa *t) {
  if (!t) return;
  if (!tsa_is_live(t)) {
    if (t->magic == TSA_MAGIC_FREED)
      OKU_LOG(10, LOG_MODULE, 6, "Got an already freed ptsa pointer.");
    else
      OKU_LOG(10, LOG_MODULE, 7, "Got an invalid ptsa pointer.");
    OKU_LOG(10, LOG_MODULE, 8, "Bad end: %s", acx_errstr(acx_errno));
    return;
  }
  acx_drop_text(t->trans_name);
  acx_drop_text(t->host);
  acx_drop_text(t->server);
  // After dts_free the arrays are not touched again: types is nulled so that drop_array below
  // passes it by. A console-built record loses only its arrays here, so its values must be freed
  // beforehand.
  if (t->magic == TSA_MAGIC_ANSWER && t->argv) {
    dts_free(t->argc, t->argv, t->types, 1);
    t->argv = nullptr;
    t->types = nullptr;
  } else {
    drop_array(t->argv, sizeof(void *));
    t->argv = nullptr;
  }
  t->argc = 0;
  drop_array(t->types, sizeof(int));
  std::memset(t, 0, sizeof *t);
  // The stamp has to follow the clearing, which would wipe it.
  t->magic = TSA_MAGIC_FREED;
  xmfree(t);
}
