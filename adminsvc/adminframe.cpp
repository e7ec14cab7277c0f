// The service's message table, language hook, declarations and answers.
#include "adminsvc/adminframe.h"

#include <cstdint>
#include <cstdio>

#include "acx/argvec.h"
#include "acx/session.h"
#include "runtime/dspmsg.h"
#include "runtime/errobj.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int MODULE = 5700;
static constexpr int SND_MODULE = 5704;

// The record pointer starts out null; get_lang has to load the records before
// okuadmin_init_error_msg installs the table.
dsp_msg_table okuadmin_msg_table = {OKUADMIN_MSG_ID, OKUADMIN_MSG_COUNT, nullptr};

int okuadmin_fail(const char *func, int module, int line) {
  // Set before the level test, so the failure point is recorded even when level 10 is not logged.
  nl_line = line;
  if (nl_logon(10)) {
    nl_funcname = func;
    nl_module = module;
    nl_level = 10;
    nl_msgnum = 99;
    nl_log("Bad end: %s", errstr ? errstr : "No message");
  }
  return 0;
}

int okuadmin_init_error_msg() {
  if (add_error_table(&okuadmin_msg_table)) return -1;
  nl_line = 52;
  OKU_LOG(10, MODULE, 11, "bad end: %s", errstr ? errstr : "No message");
  return 0;
}

int get_lang(const char *lang) {
  if (!err_load(lang, "okuml:okuadmin_dsp_msg", &okuadmin_msg_table, nullptr))
    return okuadmin_fail(__func__, MODULE, __LINE__);
  return okuadmin_init_error_msg();
}

int okuadmin_dcl_trans() {
  // Each declaration function stands for one family of transactions; the first that
  // fails names its family by its failure point.
  struct family {
    int (*dcl)();
    int line;
  };
  static constexpr family families[] = {
      {okuadmin_machine_info_dcl, 72}, {okuadmin_client_info_dcl, 73}, {okuadmin_client_config_dcl, 74},
      {okuadmin_plugin_config_dcl, 75}, {okuadmin_nobackup_dcl, 76},   {okuadmin_crypt_dcl, 77},
  };
  // The loop stops at the first failure and does not take back earlier declarations. If
  // okuadmin_client_config_dcl returns 0, nl_line becomes 74, two families stay declared and the
  // last three are not tried.
  for (const auto &f : families) {
    if (!f.dcl()) {
      nl_line = f.line;
      OKU_LOG(10, MODULE, 12, "bad end: %s", errstr ? errstr : "No message");
      return 0;
    }
  }
  return -1;
}

int okuadmin_raise(err_obj *err, int code, const char *param) {
  if (!err_seterrcode(err, code, OKUADMIN_MSG_ID)) return 0;
  // The code is already set at this point, so a 0 from here leaves the object with the new code
  // but without its parameter.
  return !param || err_addparam(err, param, ERR_PARAM_TEXT) ? -1 : 0;
}

bool okuadmin_status_ok(err_obj *err) {
  // Status starts at 2, and both lookups must succeed as well, so an object without a readable
  // code or with a code unknown to the table counts as not ok.
  int code = 0, status = 2;
  return err_geterrcode(err, &code) && trs_err(code, OKUADMIN_MSG_ID, &status) && status == 0;
}

const char *okuadmin_lprop(plist *list, const char *name) {
  char **slot = xlgetprop(list, name);
  // Hands back the stored pointer without copying it, so the text must not be used after the list
  // is freed. A property stored with a null value looks the same as an absent one.
  return slot ? *slot : nullptr;
}

int okuadmin_leading_number(const char *text) {
  int n = 0;
  // "80a" gives 80, while "abc" and null give 0, so a caller cannot tell a real 0 from a missing
  // number.
  return text && std::sscanf(text, "%d", &n) == 1 ? n : 0;
}

namespace {
// The display text and status of the error object's message, with source as the
// line's source. False when the text cannot be made.
bool message_of(err_obj *err, const char *source, char *text, std::int32_t *status) {
  int code = 0, msg_id = 0, cls = 2;
  if (!get_error_msg(text, source, err) || !err_geterrcode(err, &code) || !err_getmsgid(err, &msg_id)) return false;
  // A code the table does not know is still sent, but with status 2, so the client does not take
  // it for success.
  if (!trs_err(code, msg_id, &cls)) cls = 2;
  *status = cls;
  return true;
}
}  // namespace

int okuadmin_snd_msg(pacx *acx, err_obj *err) {
  char text[DSP_MSG_MAX];
  std::int32_t status = 2;
  if (!message_of(err, OKUADMIN_SOURCE, text, &status)) return okuadmin_fail(__func__, SND_MODULE, __LINE__);
  void *values[2] = {&status, text};
  int types[2] = {DTS_INT4, DTS_DSP_MESSAGE};
  if (!acx_snd(acx, 2, values, types, 0, 1)) return okuadmin_fail(__func__, SND_MODULE, __LINE__);
  return -1;
}

int okuadmin_answer(pacx *acx, const char *transname, err_obj *err, plist *result) {
  char text[DSP_MSG_MAX];
  std::int32_t status = 2;
  if (!message_of(err, transname, text, &status)) return okuadmin_fail(__func__, MODULE, __LINE__);
  void *values[3] = {&status, text, result};
  int types[3] = {DTS_INT4, DTS_DSP_MESSAGE, DTS_LIST};
  // The list is the last entry, so a count of 2 simply drops it. With a list and status 1 the
  // client gets only status and text.
  int count = result && status == 0 ? 3 : 2;
  if (!acx_snd(acx, count, values, types, -1, 1)) return okuadmin_fail(__func__, MODULE, __LINE__);
  return -1;
}

int okuadmin_handle(pacx *acx, const char *transname, const char *func, int module, bool with_list,
                    const std::function<bool(err_obj *, plist *)> &work) {
  // The lambda holds work by reference, which is valid because the relay frame calls it before
  // returning.
  return okuadmin_handle_relay(acx, transname, func, module, with_list,
                               [&work](err_obj *err, plist *list, bool *) { return work(err, list); });
}

int okuadmin_handle_relay(pacx *acx, const char *transname, const char *func, int module, bool with_list,
                          const std::function<bool(err_obj *, plist *, bool *answered)> &work) {
  // Sets the function, module, level and number anew for each line, since the work may have logged
  // under other values in between.
  auto log = [&](int level, int msgnum, const char *text) {
    if (!nl_logon(level)) return;
    nl_funcname = func;
    nl_module = module;
    nl_level = level;
    nl_msgnum = msgnum;
    nl_log("%s", text);
  };
  log(40, 1, "Entering.");
  err_obj err;
  // err_free below also runs when err_init fails, so the object is zeroed first.
  err_zero(&err);
  plist *list = nullptr;
  bool ok = err_init(&err) && (!with_list || (list = newlist()));
  bool answered = false;
  // Each step runs only if the one before succeeded. A work that returns false gets no answer
  // sent, and one that set answered skips okuadmin_answer.
  ok = ok && work(&err, list, &answered) && (answered || okuadmin_answer(acx, transname, &err, list));
  err_free(&err);
  if (list) freelist(list);
  if (!ok) {
    log(10, 3, "BAD END.");
    return okuadmin_fail(func, module, __LINE__);
  }
  log(40, 2, "NORMAL END.");
  return -1;
}
