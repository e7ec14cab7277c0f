// The client handle: creation, release, password hashing, error texts and the
// display callback.
#include "client/handle.h"

#include <crypt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "acx/session.h"
#include "client/passwd_salt.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

namespace {
// Makes and releases the handle that the client calls work on, and keeps its error state.
// okuc_alloc fills a zeroed pool block and stamps the magic, okuc_valid checks that stamp, and
// okuc_free wipes it with the rest. A failure leaves a code in last_error, which okuc_errmsg turns
// into text. A fault is recorded beside a code and counts only while last_error still holds that
// code.
constexpr int M_HANDLE = 3801;
constexpr int M_DISPLAY = 3804;

// Texts of the codes 0 to 28; a null row has no text of its own.
constexpr const char *ERROR_TEXTS[] = {
    "No error",
    "Invalid descriptor",
    "TCP connection error",
    "Connection error",
    "Bad login",
    "No connection",
    nullptr,
    "Not granted",
    "Bad transaction",
    "Connection closed",
    "TCP write error",
    "TCP read error",
    "USR_VALIDATE error",
    "USR file is locked",
    "Transaction error",
    "Tape file is locked",
    "Can't create FIFO",
    "Can't open FIFO",
    "Unknown Fifo",
    "Can't remove FIFO",
    "Savepack file is locked",
    "No server define (OKUTRANS or OKUBKP)",
    "Backup file is locked",
    "Drivepack file is locked",
    "Pool file is locked",
    "Drive file is locked",
    "Drive type file is locked",
    "Backup is not active",
    nullptr,
};
// Rows are indexed by code, so a new text must sit at the position of its code; the bound in
// okuc_errmsg then follows by itself.
constexpr unsigned ERROR_TEXT_COUNT = sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0];

void drop(char *&text) {
  if (text) xmfree(text);
  text = nullptr;
}

// Blanks a secret before its block goes back to the pool.
void drop_secret(char *&text) {
  if (text) std::memset(text, 0, std::strlen(text));
  drop(text);
}

}  // namespace

void okuc_log_badend_text(const char *func, int module, int msgnum, const char *text) {
  // The level is tested before the nl_ globals are touched, so a suppressed message leaves them as
  // they were.
  if (!nl_logon(10)) return;
  nl_funcname = func;
  nl_module = module;
  nl_level = 10;
  nl_msgnum = msgnum;
  if (text)
    nl_log("Bad end: %s", text);
  else
    nl_log("Bad end");
}

const char *okuc_errmsg(int code) {
  // The cast lets one comparison catch both ends: -1 becomes a huge index and is refused like 29,
  // while 6 is in range but has a null row.
  const unsigned index = static_cast<unsigned>(code);
  if (index >= ERROR_TEXT_COUNT || !ERROR_TEXTS[index]) return "Unknown error";
  return ERROR_TEXTS[index];
}

void okuc_log_badend(const okuc_handle *h, const char *func, int module, int msgnum) {
  if (!nl_logon(10)) return;
  // The second half of the message stays empty unless one of the two lower-layer error numbers is
  // set.
  const char *layer = acx_errno || nlp_errno ? acx_errmsg(acx_errno, nlp_errno) : "";
  nl_funcname = func;
  nl_module = module;
  nl_level = 10;
  nl_msgnum = msgnum;
  nl_log("Bad end: %s; %s", okuc_errmsg(h ? h->last_error : OKUC_BADDESC), layer);
}

char *set_passwd(const char *password) {
  OKU_LOG(40, M_HANDLE, 10, "Entering");
  if (!password) {
    okuc_log_badend_text(__func__, M_HANDLE, 20);
    return nullptr;
  }
  // An empty password is kept as "" and not hashed, so it stays distinct from both a crypt value
  // and no password at all.
  if (!*password) return merge_str(password, nullptr);
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  // crypt answers a text beginning with "*" rather than null for a salt it refuses.
  const char *value = crypt(password, salt);
  if (!value || value[0] == '*') {
    OKU_LOG(60, M_HANDLE, 30, "Crypt error");
    okuc_log_badend_text(__func__, M_HANDLE, 40);
    return nullptr;
  }
  // crypt returns storage that its next call may overwrite, so the caller gets a pool copy to own.
  char *copy = merge_str(value, nullptr);
  if (!copy) okuc_log_badend_text(__func__, M_HANDLE, 50);
  return copy;
}

okuc_handle *okuc_alloc(const char *host, const char *login, const char *password, const char *language, int port) {
  OKU_LOG(40, M_HANDLE, 60, "Entering");
  auto *h = static_cast<okuc_handle *>(oku_malloc(sizeof(okuc_handle)));
  if (!h) {
    okuc_log_badend_text(__func__, M_HANDLE, 70);
    return nullptr;
  }
  std::memset(h, 0, sizeof *h);
  // Zero is a real descriptor. Without this, okuc_free would close standard input for a handle
  // that never opened a pipe.
  h->fifo_fd = -1;
  bool ok = host && login;
  if (ok) {
    if (!language) language = getpref("OKU_LANG");
    if (!language) language = "EN";
    h->login = merge_str(login, nullptr);
    h->language = merge_str(language, nullptr);
    h->host = merge_str(host, nullptr);
    h->service = merge_str("OKUTRANS", nullptr);
    ok = h->login && h->language && h->host && h->service;
  }
  if (ok && password) ok = (h->password = set_passwd(password)) != nullptr;
  if (!ok) {
    // okuc_free refuses a block without the magic, so even a half-built handle is stamped first;
    // the fields not yet filled are null from the memset and are skipped.
    h->magic = OKUC_MAGIC;
    okuc_free(h);
    okuc_log_badend_text(__func__, M_HANDLE, 80);
    return nullptr;
  }
  h->magic = OKUC_MAGIC;
  h->port = port;
  // okuc_create_fifo puts this number in hex into the default pipe name.
  h->sessnumber = static_cast<std::uint32_t>(std::time(nullptr));
  OKU_LOG(40, M_HANDLE, 90, "Normal end");
  return h;
}

int okuc_free(okuc_handle *h) {
  OKU_LOG(40, M_HANDLE, 100, "Entering");
  if (!okuc_valid(h)) {
    okuc_log_badend_text(__func__, M_HANDLE, 110);
    return 0;
  }
  if (h->session) acx_close(h->session);
  h->session = nullptr;
  if (h->fifo_fd >= 0) close(h->fifo_fd);
  h->fifo_fd = -1;
  drop(h->login);
  drop(h->language);
  drop(h->host);
  drop_secret(h->password);
  drop(h->service);
  drop(h->fifo_name);
  std::memset(h, 0, sizeof *h);
  xmfree(h);
  OKU_LOG(40, M_HANDLE, 120, "Normal end");
  return -1;
}

std::uint32_t okuc_get_sessnumber(okuc_handle *h) {
  if (!okuc_valid(h)) {
    okuc_log_badend_text(__func__, M_HANDLE, 130, okuc_errmsg(OKUC_BADDESC));
    return 0;
  }
  return h->sessnumber;
}

int okuc_last_error(okuc_handle *h) { return okuc_valid(h) ? h->last_error : OKUC_BADDESC; }

// Comparing the codes retires an old fault without clearing it: a fault recorded with code 11
// stops counting once a later failure sets last_error to 14.
okuc_fault okuc_last_fault(const okuc_handle *h) {
  return okuc_valid(h) && h->last_error != OKUC_NOERROR && h->last_error == h->fault_error ? h->fault
                                                                                          : OKUC_FAULT_NONE;
}

void okuc_set_fault(okuc_handle *h, int code, okuc_fault fault) {
  h->last_error = code;
  h->fault = fault;
  h->fault_error = code;
  // Cleared here so that a request noted for an earlier fault is not reported with this one;
  // okuc_set_unanswered must therefore come afterwards.
  h->unanswered[0] = 0;
}

const char *okuc_unanswered(const okuc_handle *h) {
  return okuc_last_fault(h) == OKUC_FAULT_LOST && h->unanswered[0] ? h->unanswered : nullptr;
}

void okuc_set_unanswered(okuc_handle *h, const char *request) {
  // A request name longer than 63 characters is cut to fit, and null is stored as "".
  std::snprintf(h->unanswered, sizeof h->unanswered, "%s", request ? request : "");
}

int okuc_answer_timeout = 300;
long okuc_answer_limit = 256L << 20;

int okuc_set_disp_func(okuc_handle *h, okuc_disp_fn callback, FILE *stream) {
  OKU_LOG(40, M_DISPLAY, 10, "Entering");
  if (!okuc_valid(h)) {
    okuc_log_badend_text(__func__, M_DISPLAY, 20);
    return 0;
  }
  if (!h->service) {
    h->last_error = OKUC_TRANSACTION;
    okuc_log_badend_text(__func__, M_DISPLAY, 30);
    return 0;
  }
  h->disp_func = callback;
  h->disp_stream = stream;
  h->last_error = OKUC_NOERROR;
  OKU_LOG(40, M_DISPLAY, 40, "Normal end");
  return -1;
}
