// Small shared pieces of the command-line front end: owned text copies and the
// front end's guarded log line.
#pragma once
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"

// A malloc copy of the text (null for null); released with std::free.
inline char *mlc_strdup(const char *text) { return text ? strdup(text) : nullptr; }
// Replaces *slot by a copy of the text; false when the copy cannot be made.
inline bool mlc_replace(char **slot, const char *text) {
  char *copy = mlc_strdup(text);
  if (text && !copy) return false;
  std::free(*slot);
  *slot = copy;
  return true;
}

// Log module numbers of the front end's sources.
enum : int {
  MLC_MOD_FRAME = 3900,
  MLC_MOD_SESSION = 3901,
  MLC_MOD_OBJECT = 3902,
  MLC_MOD_SCAN = 3903,
  MLC_MOD_TEXT = 3904,
  MLC_MOD_OPTIONS = 3905,
  MLC_MOD_DESCRIBE = 3906,
  MLC_MOD_HELP = 3907,
  MLC_MOD_AKERR = 4200,
};
