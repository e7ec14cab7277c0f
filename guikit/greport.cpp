/*
 * Formats a text in two passes, the first just measuring, and hands it to xspace.
 */
#include "guikit/greport.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/hooks.h"

void xspacef(const char *key, const char *fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the second needs its own copy.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  xspace(text.c_str(), key);
}
