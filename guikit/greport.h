// How the toolkit reports failures: texts for the operator through the xspace
// hook under an upper-case key, assertion failures (a null object handed to an
// operation: logged with the source file and line, the operation does nothing)
// and the "Bad end" line of a failing function.
#pragma once
#include "runtime/log.h"

// xspace with a printf-style text of any length.
__attribute__((format(printf, 2, 3))) void xspacef(const char *key, const char *fmt, ...);

// Logs the assertion failure and returns the given value (nothing for void).
#define GUI_ASSERT(cond, ...)             \
  do {                                    \
    if (!(cond)) {                        \
      assert_error(__FILE__, __LINE__);   \
      return __VA_ARGS__;                 \
    }                                     \
  } while (0)

// "Bad end: %s" at level 10 under the calling function's name.
#define GUI_BAD_END(module, text) OKU_LOG(10, module, 0, "Bad end: %s", (text) ? (text) : "<No Message>")
