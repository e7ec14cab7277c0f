// The impersonation transaction, server handler and client call.
#include "acx/impersonate.h"

#include <cstdint>
#include <cstdlib>

#include "acx/argvec.h"
#include "acx/client.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"

static constexpr int IMPERSONNATE_MODULE = 4305;

namespace {
// One answer: status, message code and text; success is the only one of type I.
struct ImpAnswer {
  std::int32_t status;
  int code;
  const char *text;
};
constexpr ImpAnswer IMP_OK = {0, 80, "Impersonation OK"};
constexpr ImpAnswer IMP_ARGC = {1, 10, "Illegal number of arguments (requested: at least 2)"};
constexpr ImpAnswer IMP_ARGTYPE = {1, 20, "Illegal argument (requested: DTS_ASCIIZ)"};
constexpr ImpAnswer IMP_FLAGTYPE = {1, 30, "Illegal argument ('2') (requested: DTS_ASCIIZ | INT4)"};
// Refusals of the access layer by its code; the last row answers every other code.
constexpr struct {
  int refusal;
  ImpAnswer answer;
} IMP_REFUSALS[] = {
    {23, {2, 40, "Cannot seteuid"}},
    {4, {3, 50, "Authorization denied "}},
    {8, {4, 60, "Unknown user"}},
    {-1, {5, 70, "Impersonation failed"}},
};

const ImpAnswer &refusal_answer(int refusal) {
  for (const auto &row : IMP_REFUSALS)
    if (row.refusal == refusal || row.refusal == -1) return row.answer;
  return IMP_REFUSALS[3].answer;
}

const char *last_error_text() { return errstr ? errstr : "No message"; }
}  // namespace

// Checks the request in the order of the status list; null when it is well formed.
static const ImpAnswer *check_request(int argc, int *types) {
  if (argc < 2) return &IMP_ARGC;
  if (types[0] != DTS_ASCIIZ || types[1] != DTS_ASCIIZ) return &IMP_ARGTYPE;
  if (argc > 2 && types[2] != DTS_ASCIIZ && types[2] != DTS_INT4) return &IMP_FLAGTYPE;
  return nullptr;
}

int acx_impersonnate_trans(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG(60, IMPERSONNATE_MODULE, 10, "Entering (argc=%d)", argc);
  const ImpAnswer *answer = check_request(argc, types);
  if (!answer) {
    auto text = [&](int i) { return values[i] ? static_cast<const char *>(values[i]) : ""; };
    // The peer's own word on its source port is not trusted: the connection knows.
    int resvport = acx && acx->pconn ? acx->pconn->resvport : 0;
    std::uint16_t refusal = 0;
    const char *service = acx && acx->pconn ? acx->pconn->service : nullptr;
    if (nlp_impersonnate(&refusal, service ? service : "", text(0), text(1), resvport))
      answer = &IMP_OK;
    else
      answer = &refusal_answer(refusal);
  }
  char msg[DSP_MSG_MAX];
  make_dsp_msg(msg, answer->status == 0 ? 'I' : 'E', ACX_IMPERSONNATE_TABLE, answer->code, name ? name : "",
               "%s", answer->text);
  std::int32_t status = answer->status;
  void *out_values[2] = {&status, msg};
  int out_types[2] = {DTS_INT4, DTS_DSP_MESSAGE};
  if (!acx_snd(acx, 2, out_values, out_types, -1, 1)) {
    OKU_LOG(10, IMPERSONNATE_MODULE, 20, "bad end: %s", last_error_text());
    return 0;
  }
  return -1;
}

int acx_rimpersonnate(pacx *acx, const char *rhost, const char *ruser, const char *resvport) {
  bool ok = false;
  if (acx_rexec(acx, "IMPERSONNATE", 0, 1) == -1) {
    void *req_values[3] = {const_cast<char *>(rhost), const_cast<char *>(ruser), const_cast<char *>(resvport)};
    int req_types[3] = {DTS_ASCIIZ, DTS_ASCIIZ, DTS_ASCIIZ};
    if (acx_snd(acx, 3, req_values, req_types, -1, 1)) {
      int last = 0;
      // Answers until the last one; a failed receive ends the loop.
      while (!last) {
        int argc = 0;
        void **values = nullptr;
        int *types = nullptr;
        if (!acx_rcv(acx, &argc, &values, &types, &last, 1)) break;
        if (argc >= 1 && types[0] == DTS_INT4 && values[0]) {
          std::int32_t status = *static_cast<std::int32_t *>(values[0]);
          if (status == 0)
            ok = true;
          else if (argc >= 2 && types[1] == DTS_DSP_MESSAGE && values[1])
            OKU_LOG(10, IMPERSONNATE_MODULE, 30, "%s (%d)", static_cast<char *>(values[1]), status);
          else
            OKU_LOG(10, IMPERSONNATE_MODULE, 40, "error (%d)", status);
        }
        dts_free(argc, values, types, 1);
      }
    }
  }
  if (ok) return -1;
  OKU_LOG(10, IMPERSONNATE_MODULE, 50, "bad end: %s", last_error_text());
  return 0;
}
