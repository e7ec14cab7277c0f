/*
 * Writes packet events as text lines to a per-application trace file. init_pkt_trace decides
 * whether tracing is on and opens the stream; the writers test both the switch and the stream, so
 * they do nothing before that call or after a failed open.
 */
#include "nlp/pkttrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

int wr_pkt_debug = 0;
FILE *pkt_trace_fp = nullptr;

namespace {
// Indexed by pkt_trace_kind, so the order must match the enum. Every format must take an int, two
// strings and an int, as the compiler's format check is switched off where they are used.
constexpr const char *kHeaderFormats[] = {
    "Sending pkt %d with code %s, parameter %s, length %d",
    "Receiving pkt %d with code %s, parameter %s, length %d",
    "Got unread pkt %d with code %s, parameter %s, length %d",
    "Resending pkt %d with code %s, parameter %s, length %d",
    "Rcv retry pkt %d with code %s, parameter %s, length %d",
};

// Creates the trace file anew, readable by its owner only: it shows every packet's
// strings. A symbolic link in its place is not followed.
FILE *create_trace_file(const std::string &path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // An older file keeps its mode through O_TRUNC; narrow it as well.
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor; on failure it is still ours to close.
  FILE *f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
}
}  // namespace

int init_pkt_trace(const char *applic) {
  const char *want = pfngetpref ? pfngetpref("NLP_PKT_DEBUG") : nullptr;
  if (!want) {
    wr_pkt_debug = 0;
    return -1;
  }
  const char *dir = dirvusk ? dirvusk : "";
  const char *app = applic ? applic : "";
  // The 10 covers "/log/", ".pkt" and the final null byte, so up to 1013 characters of directory
  // and name pass.
  if (std::strlen(dir) + std::strlen(app) + 10 > 1023) return 0;
  std::string path = std::string(dir) + "/log/" + app + ".pkt";
  pkt_trace_fp = create_trace_file(path);
  // A file that cannot be created just leaves the trace off; the return value still reports
  // success.
  wr_pkt_debug = pkt_trace_fp != nullptr;
  return -1;
}

const char *pkt_trace_format(pkt_trace_kind kind) { return kHeaderFormats[kind]; }

void pkt_trace_hdr(pkt_trace_kind kind, int num, int code, int param, int length) {
  if (!wr_pkt_debug || !pkt_trace_fp) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::fprintf(pkt_trace_fp, kHeaderFormats[kind], num, nr_code_str(code), nr_param_str(param), length);
#pragma GCC diagnostic pop
  // The formats carry no newline because the log uses the same strings.
  std::fputc('\n', pkt_trace_fp);
}

const char *pkt_param_shown(int code, int index, const char *text) {
  // Decided by position before the text is looked at, so a null password string is masked too.
  if (code == NR_SESSION && index == NR_SESSION_PASSWD_INDEX) return PKT_MASKED_TEXT;
  return text ? text : "";
}

void pkt_trace_param(int code, int index, const char *text) {
  if (!wr_pkt_debug || !pkt_trace_fp) return;
  std::fprintf(pkt_trace_fp, "Got parameter %d: %s\n", index, pkt_param_shown(code, index, text));
}

// Writes the text as given, without masking; a packet string must go through pkt_param_shown
// first.
void pkt_trace_printf(const char *fmt, ...) {
  if (!wr_pkt_debug || !pkt_trace_fp) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(pkt_trace_fp, fmt, ap);
  va_end(ap);
}
