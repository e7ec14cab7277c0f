// label: runtime
// Compiles the input up to its first zero byte as a pattern and matches the text
// after it, delivering every mark into buffers sized the subject's length plus one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "runtime/xregex.h"

static bool faulted;
static void note_fault(const char *) { faulted = true; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pxregexerror = note_fault;
  std::string in(reinterpret_cast<const char *>(data), size);
  size_t cut = in.find('\0');
  std::string pattern = in.substr(0, cut);
  std::string subject = cut == std::string::npos ? "" : in.substr(cut + 1);
  subject = subject.c_str();  // up to its own first zero byte

  xregexp *re = xregcmp(pattern.c_str());
  if (!re) return 0;
  faulted = false;
  // Exact-size heap buffers, so that a capture written past the contract is caught.
  std::vector<char *> b(10);
  for (auto &p : b) p = static_cast<char *>(std::malloc(subject.size() + 1));
  const char *s = subject.c_str();
  const char *r = xregex(re, s, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]);
  if (r) {
    if (re->startp[0] < s || re->endp[0] < re->startp[0] || re->endp[0] > s + subject.size() ||
        r != re->endp[0] + 1)
      std::abort();
    for (int d = 0; d < 10; ++d)
      if (re->rdex[d] != 255 && subject.find(b[d]) == std::string::npos) std::abort();
  }
  // The block serves again with the same answer (a run that gave up is not repeated).
  if (!faulted && (xregxec(re, s) != 0) != (r != nullptr)) std::abort();
  for (auto p : b) std::free(p);
  xmfree(re);
  return 0;
}
