// Display messages: making them and taking them apart.
#include "runtime/dspmsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/langtab.h"

time_t (*pfn_time)(time_t *) = time;

char *dsp_msg_date(char *out) {
  time_t now = pfn_time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  snprintf(out, DSP_DATE_MAX, "%s", nlstime(&tm, "%y/%m/%d %H:%M:%S"));
  return out;
}

int make_dsp_msg(char *out, char type, int table_id, int code, const char *source,
                 const char *format, ...) {
  char date[DSP_DATE_MAX];
  int head = snprintf(out, DSP_MSG_MAX, "%s %c%4.4d%4.4d %2.2d%s: ", dsp_msg_date(date), type,
                      table_id, code, 1, source ? source : "");
  if (head < 0 || head >= DSP_MSG_MAX - 1) return -1;
  va_list ap;
  va_start(ap, format);
  vsnprintf(out + head, DSP_MSG_MAX - head, format, ap);
  va_end(ap);
  return -1;
}

namespace {
// Copies `field` into `out` (room bytes, zero byte included), cutting it.
void put(char *out, size_t room, std::string_view field) {
  if (!out) return;
  size_t n = field.size() < room - 1 ? field.size() : room - 1;
  memcpy(out, field.data(), n);
  out[n] = '\0';
}

// Reads a number from exactly four characters.
int four_digits(std::string_view s) {
  char buf[5];
  memcpy(buf, s.data(), 4);
  buf[4] = '\0';
  return atoi(buf);
}
}  // namespace

char *acx_extract_message(const char *msg) {
  const char *p = msg;
  for (int field = 0; field < 4 && *p; ++field) {
    while (*p && *p != ' ') ++p;
    if (*p) ++p;
  }
  return const_cast<char *>(p);
}

int split_dsp_msg(const char *msg, char *date, char *type, int *table_id, int *code,
                  char *source, char *text) {
  if (!msg) return 0;
  std::string_view m(msg);
  // The date and the time: the first two fields with the blank between them.
  size_t b1 = m.find(' ');
  if (b1 == m.npos) return 0;
  size_t b2 = m.find(' ', b1 + 1);
  if (b2 == m.npos) return 0;
  put(date, DSP_DATE_MAX, m.substr(0, b2));
  size_t pos = b2 + 1;
  if (pos >= m.size()) return 0;
  if (type) *type = m[pos];
  ++pos;
  if (m.size() - pos < 4) return 0;
  if (table_id) *table_id = four_digits(m.substr(pos, 4));
  pos += 4;
  if (m.size() - pos < 4) return 0;
  if (code) *code = four_digits(m.substr(pos, 4));
  pos += 4;
  // The blank after the code, then the source field up to the colon.
  if (pos >= m.size()) return 0;
  ++pos;
  size_t colon = m.find(':', pos);
  if (colon == m.npos) return 0;
  put(source, DSP_MSG_MAX, m.substr(pos, colon - pos));
  // The colon and the blank after it; the rest is the text, which may not be empty.
  pos = colon + 2;
  if (pos >= m.size()) return 0;
  put(text, DSP_MSG_MAX, m.substr(pos));
  return -1;
}

void truncate_message(char *out, const char *msg) {
  char date[DSP_DATE_MAX];
  char text[DSP_MSG_MAX];
  if (!msg || !split_dsp_msg(msg, date, nullptr, nullptr, nullptr, nullptr, text)) {
    put(out, DSP_MSG_MAX, msg ? msg : "");
    return;
  }
  // The time is the second field; the third holds type letter, table id and code.
  std::string_view m(msg);
  std::string_view rest = m.substr(m.find(' ') + 1);
  std::string_view time = rest.substr(0, rest.find(' '));
  rest = rest.substr(time.size() + 1);
  std::string_view stamp = rest.substr(0, rest.find(' '));
  std::string line(time);
  line.append(" ").append(stamp).append(": ").append(text);
  put(out, DSP_MSG_MAX, line);
}
