// label: runtime
// Feeds arbitrary text through the four tokenizers, once from a stdio stream and
// once from the memory stream, and requires both to give the same tokens, every
// token to fit the token buffer, and every call to consume input. The first byte
// of the input picks the lexer's switches. Quoting and the national escape
// conversions must read back what they wrote.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/natesc.h"
#include "testsupport/test_hooks.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "lexer_fuzz", what); }

struct Tok {
  int code;
  std::string text;
  bool operator==(const Tok &o) const { return code == o.code && text == o.text; }
};

// All tokens of one source, until the end answer or a bounded number of calls.
std::vector<Tok> run(int (*tokenizer)(FILE *), FILE *src, size_t size) {
  std::vector<Tok> out;
  nlscarlu = 0;
  randadd(1);
  for (size_t i = 0; i <= size + 2; ++i) {
    int code = tokenizer(src);
    check(std::strlen(nlsmotlu) < NLSMOTLU_SIZE, "token longer than the buffer");
    out.push_back({code, nlsmotlu});
    if (code == 0) return out;
    if (tokenizer == nls1getmot && nlscarlu == '\n') nlscarlu = 0;  // the caller's part
  }
  check(false, "tokenizer does not reach the end");
  return out;
}

// The character table of a plain ASCII code set with one letter escape.
void ascii_code_set() {
  std::memset(nistab, '?', sizeof nistab);
  std::memset(nismain, 0, sizeof nismain);
  for (int i = 32; i < 128; ++i) {
    nistab[i] = static_cast<unsigned char>(i);
    nismain[i] = 1;
  }
  nistab[300] = 0xC5;
  nismain[300] = 1;
  std::memset(tabdiac, 0, sizeof tabdiac);
  tabdiac[0] = {'e' * 256 + '\'', 0xE9, 489};
  nistab[489] = 0xE9;
  nismain[489] = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    std::setlocale(LC_ALL, "C");
    ascii_code_set();
    return true;
  }();
  (void)ready;
  testhooks::clear();

  const int flags = size ? data[0] : 0;
  if (size) {
    ++data;
    --size;
  }
  motlutransparent = (flags & 1) ? ((flags & 2) ? -2 : 1) : 0;
  cryptrsc = flags & 4;
  nlsgetmotgetcomment = flags & 8;
  nlsgetmotgetemptyline = flags & 16;

  // The text with its terminating zero byte, as the memory stream holds it.
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string stored = text + '\0';

  int (*const tokenizers[])(FILE *) = {nlsgetmot, getmot, getqmot, nls1getmot};
  for (auto tokenizer : tokenizers) {
    std::vector<char> copy(stored.begin(), stored.end());
    FILE *fp = fmemopen(copy.data(), copy.size(), "r");
    check(fp != nullptr, "fmemopen");
    std::vector<Tok> from_stream = run(tokenizer, fp, copy.size());
    std::fclose(fp);

    std::vector<char> mem(stored.begin(), stored.end());
    thenlspc = mem.data();
    nlslimit = mem.data() + size;
    std::vector<Tok> from_memory = run(tokenizer, NLS_MEMSTREAM, mem.size());
    thenlspc = nlslimit = nullptr;
    check(from_stream == from_memory, "stream and memory stream disagree");
  }

  // quotemot and getqmot: a value written between double quotes reads back whole
  // when it fits the token buffer, and quotemot never cuts.
  const char *value = stored.c_str();
  char *quoted = quotemot(value);
  check(quoted != nullptr, "quotemot failed");
  size_t vlen = std::strlen(value);
  size_t extra = 0;
  for (const char *p = value; *p; ++p) extra += *p == '\\' || *p == '"';
  check(std::strlen(quoted) == vlen + extra, "quotemot lost characters");
  if (vlen < NLSMOTLU_SIZE) {
    std::string line = std::string("\"") + quoted + "\"\n";
    FILE *fp = fmemopen(line.data(), line.size(), "r");
    nlscarlu = 0;
    check(getqmot(fp) == 2 && value == std::string(nlsmotlu), "quoted value does not read back");
    std::fclose(fp);
  }

  // nlstranslit and nlsuntranslit: 7-bit text without backslashes comes back as it was.
  char *escaped = nlstranslit(value, nullptr, "");
  check(escaped != nullptr, "nlstranslit failed");
  char *back = nlsuntranslit(escaped, nullptr, "", -1, nullptr);
  check(back != nullptr, "nlsuntranslit failed");
  bool plain = true;
  for (const char *p = value; *p && plain; ++p) plain = *p != '\\' && (*p & 0x80) == 0;
  if (plain) check(std::strcmp(back, value) == 0, "escape conversion does not read back");
  xmfree(escaped);
  xmfree(back);
  return 0;
}
