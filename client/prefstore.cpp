// Reading preference lines: a key, then blanks, "=" and quotes, then a value; a
// value cannot hold a double quote or "=", which end it.
#include "client/prefstore.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "client/handle.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

okuc_pref *pref_stack = nullptr;

namespace {
constexpr int M_PREF = 3819;
constexpr std::string_view BLANKS = " \t\n";
constexpr std::string_view KEY_BLANKS = " \t\n=";
constexpr std::string_view TEXT_ENDS = "\"\n=";

// Skips the characters of `skip`; a double quote is skipped too and ends the skipping.
size_t skip_to_text(std::string_view line, size_t pos, std::string_view skip) {
  while (pos < line.size()) {
    if (line[pos] == '"') return pos + 1;
    if (skip.find(line[pos]) == std::string_view::npos) break;
    ++pos;
  }
  return pos;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The text from pos up to a double quote, a newline, "=" or the end.
std::string_view text_at(std::string_view line, size_t pos) {
  const size_t end = line.find_first_of(TEXT_ENDS, pos);
  return line.substr(pos, end == std::string_view::npos ? line.size() - pos : end - pos);
}

// Key and value of a usable line; false for comments, empty lines and lines
// without a value.
bool split_line(std::string_view line, std::string_view &key, std::string_view &value) {
  if (line.empty() || line[0] == '#') return false;
  size_t pos = 0;
  if (BLANKS.find(line[0]) != std::string_view::npos || line[0] == '"') pos = skip_to_text(line, 0, BLANKS);
  if (pos >= line.size()) return false;
  key = text_at(line, pos);
  pos += key.size();
  if (pos < line.size() && line[pos] == '"') ++pos;
  pos = skip_to_text(line, pos, KEY_BLANKS);
  if (pos >= line.size()) return false;
  value = trim_right(text_at(line, pos));
  key = trim_right(key);
  return true;
}

bool push(std::string_view key, std::string_view value) {
  auto *entry = static_cast<okuc_pref *>(oku_malloc(sizeof(okuc_pref)));
  char *k = pool_copy(key.data(), key.size());
  char *v = pool_copy(value.data(), value.size());
  if (!entry || !k || !v) {
    if (entry) xmfree(entry);
    if (k) xmfree(k);
    if (v) xmfree(v);
    return false;
  }
  entry->key = k;
  entry->value = v;
  entry->next = pref_stack;
  pref_stack = entry;
  return true;
}
}  // namespace

int okuc_load_pref(const char *path) {
  OKU_LOG(40, M_PREF, 10, "Entering %s", path ? path : "(null)");
  FILE *f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return -1;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, f)) {
    std::string_view key, value;
    if (!split_line(std::string_view(buffer, std::strlen(buffer)), key, value)) continue;
    if (!push(key, value)) {
      std::fclose(f);
      okuc_log_badend_text(__func__, M_PREF, 20);
      return 0;
    }
  }
  std::fclose(f);
  OKU_LOG(40, M_PREF, 30, "Normal end");
  return -1;
}

char *okuc_getpref(const char *key, char *buffer, int length) {
  if (!buffer || length <= 0) return buffer;
  buffer[0] = '\0';
  if (!key) return buffer;
  for (const okuc_pref *p = pref_stack; p; p = p->next) {
    if (std::strcmp(p->key, key) == 0) {
      // Always ended within the buffer, even for a value that would fill it.
      std::strncpy(buffer, p->value, static_cast<size_t>(length) - 1);
      buffer[length - 1] = '\0';
      break;
    }
  }
  return buffer;
}
