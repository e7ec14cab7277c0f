// How a fuzz target reports an input that broke one of its rules: the target's
// name and the rule on the error stream, then abort, so that the fuzzer keeps the
// input and the replay of the corpus fails on it. Also the input put in a file,
// for targets whose code reads files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// Returns only when ok holds.
inline void check(bool ok, const char *target, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
  }
}

// Writes the input as the whole content of the file; false when it cannot.
inline bool write_input(const char *path, const uint8_t *data, size_t size) {
  FILE *fp = std::fopen(path, "wb");
  if (!fp) return false;
  bool ok = std::fwrite(data, 1, size, fp) == size;
  return std::fclose(fp) == 0 && ok;
}

}  // namespace fuzzsupport
