// Strings, vectors and character helpers.
#include "runtime/strutil.h"

#include <pwd.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/memory.h"

char *pool_copy(const char *s, size_t n) { return carve_copy(nullptr, s, n); }

char *carve_copy(xmem_arena *arena, const char *s, size_t n) {
  // The block size is an unsigned int: n = UINT_MAX would make n + 1 wrap to 0.
  if (n >= UINT_MAX) return nullptr;
  char *r = static_cast<char *>(xmem_carve(arena, static_cast<unsigned int>(n + 1)));
  if (!r) return nullptr;
  if (n) std::memcpy(r, s, n);
  r[n] = '\0';
  return r;
}

static char *pool_text(std::string_view t) { return pool_copy(t.data(), t.size()); }

char *empty_string() { return pool_text(""); }

// The old text is freed only once the new block exists, so a failure leaves it usable. Each call
// copies the whole text, which is why longer texts here are built in a std::string first.
char *add_char(char *s, char c) {
  std::string t = s ? s : "";
  t.push_back(c);
  char *r = pool_text(t);
  if (r && s) xmfree(s);
  return r;
}

char *merge_str(const char *a, const char *b) {
  if (!a && !b) return nullptr;
  std::string t = a ? a : "";
  if (b) t += b;
  return pool_text(t);
}

// Texts built from many small appends are assembled here in one pass and handed over
// as a single block: the caller only ever sees the final text.
char *bin2str(const void *bytes, int count) {
  static const char hex[] = "0123456789abcdef";
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  std::string t;
  // A negative count would turn into a huge size_t here; the loop below skips it too, so it gives
  // "".
  if (count > 0) t.reserve(3 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    t.push_back('\\');
    // High digit first: the byte 79 gives 79 >> 4 = 4 and 79 & 15 = 15, hence "\4f".
    t.push_back(hex[p[i] >> 4]);
    t.push_back(hex[p[i] & 0xF]);
  }
  return pool_text(t);
}

int str2binsize(const char *s) {
  if (!s) return 0;
  // The division drops an incomplete last group: "\41\4" has 5 characters and counts as 1 byte.
  // str2bin uses the same division, so the two agree.
  return static_cast<int>(std::strlen(s) / 3);
}

int hexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

unsigned char *str2bin(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) / 3;
  if (n >= UINT_MAX) return nullptr;
  auto *r = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned int>(n)));
  if (!r) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    // Two hexadecimal digits; a non-digit ends the number early (like "%2x").
    int v = 0;
    for (int k = 1; k <= 2; ++k) {
      // 3 * i is the backslash's place and is skipped. "\4f" gives 4, then 4 * 16 + 15 = 79.
      int d = hexval(s[3 * i + k]);
      if (d < 0) break;
      v = v * 16 + d;
    }
    r[i] = static_cast<unsigned char>(v);
  }
  return r;
}

struct Entity {
  char c;
  std::string_view name;
};
static constexpr Entity entities[] = {
    {'"', "&quot;"}, {'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};

// The entity's index in entities plus one for each character that has one, else 0.
static constexpr auto entity_of = [] {
  // Storing the index plus one lets the zero-filled rest of the table mean "no entity": the double
  // quote gets 1, '>' gets 5. The casts to unsigned char keep bytes above 127 from becoming
  // negative indexes.
  std::array<unsigned char, 256> t{};
  for (std::size_t i = 0; i < std::size(entities); ++i)
    t[static_cast<unsigned char>(entities[i].c)] = static_cast<unsigned char>(i + 1);
  return t;
}();

// The length of s encoded.
static std::size_t encoded_size(std::string_view s) {
  // The character itself is already counted, so an entity adds its length less one: "a<b" is 3 +
  // (4 - 1) = 6, the length of "a&lt;b".
  std::size_t n = s.size();
  for (const char c : s)
    if (const unsigned char e = entity_of[static_cast<unsigned char>(c)]) n += entities[e - 1].name.size() - 1;
  return n;
}

char *xmlentity_encode_to(char *out, std::string_view s) {
  const char *p = s.data(), *const end = p + s.size();
#ifdef __SSE2__
  // Sixteen bytes at a time while that many remain: a piece without any character
  // that has an entity is copied whole, else up to that character. The room of
  // XMLENTITY_MOST bytes per byte holds the 16 bytes stored.
  const __m128i quot = _mm_set1_epi8('"'), amp = _mm_set1_epi8('&'), apos = _mm_set1_epi8('\''),
                lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, amp)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, apos),
                                                  _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt))));
    // All 16 bytes are stored before the hits are looked at. This also fits the exactly sized
    // buffer of xmlentity_encode_into: at least 16 input bytes remain, and each yields at least
    // one output byte. Whatever lies past the first hit is overwritten afterwards.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    const int mask = _mm_movemask_epi8(hit);
    if (mask == 0) {
      out += 16;
      p += 16;
      continue;
    }
    // Bit i of the mask stands for byte i, so the count of trailing zeros is the offset of the
    // first hit. With "ab<" at p it is 2: two bytes are kept and "&lt;" goes over the third. The
    // mask must not be 0 here, as __builtin_ctz is undefined for it.
    const int k = __builtin_ctz(static_cast<unsigned>(mask));
    out += k;
    p += k;
    const std::string_view name = entities[entity_of[static_cast<unsigned char>(*p)] - 1].name;
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    ++p;
  }
#endif
  // Takes the last bytes, fewer than 16, or the whole text when built without SSE2.
  for (; p < end; ++p) {
    const unsigned char e = entity_of[static_cast<unsigned char>(*p)];
    if (!e) {
      *out++ = *p;
      continue;
    }
    const std::string_view name = entities[e - 1].name;
    std::memcpy(out, name.data(), name.size());
    out += name.size();
  }
  // No zero byte is written; the caller gets the length from this end pointer.
  return out;
}

void xmlentity_encode_into(std::string &out, std::string_view s) {
  // s must not point into out: the resize may move or overwrite its bytes.
  const std::size_t at = out.size();
  out.resize(at + encoded_size(s));  // exact: the text is kept, and may be long
  xmlentity_encode_to(out.data() + at, s);
}

void xmlentity_decode_into(std::string &out, std::string_view in) {
  for (std::size_t i = 0; i < in.size();) {
    std::size_t amp = in.find('&', i);
    if (amp == std::string_view::npos) amp = in.size();
    out.append(in, i, amp - i);
    if (amp == in.size()) break;
    const Entity *e = nullptr;
    // No entity's text begins another's, so at most one matches and the table's order does not
    // matter.
    for (const Entity &x : entities)
      if (in.substr(amp, x.name.size()) == x.name) e = &x;
    if (e) {
      out.push_back(e->c);
      // The search resumes after the entity and never looks at the output again, so "&amp;lt;"
      // becomes "&lt;" and not "<".
      i = amp + e->name.size();
    } else {
      out.push_back('&');
      // Only the ampersand is consumed, so an entity right behind it is still found: "&&lt;" gives
      // "&<".
      i = amp + 1;
    }
  }
}

char *str2xmlentity(const char *s) {
  if (!s) return nullptr;
  std::string t;
  xmlentity_encode_into(t, s);
  return pool_text(t);
}

char *xmlentity2str(const char *s) {
  if (!s) return nullptr;
  std::string t;
  xmlentity_decode_into(t, s);
  return pool_text(t);
}

// A new vector block of n pointers plus the terminating null, or null.
static ptr_vector new_vector(size_t n) {
  // Checked by division, before the size in bytes is computed, so that it fits the unsigned int
  // passed to oku_malloc. The caller must fill the n slots; only the terminator is set here.
  if (n + 1 > UINT_MAX / sizeof(void *)) return nullptr;
  auto *v = static_cast<ptr_vector>(oku_malloc(static_cast<unsigned int>((n + 1) * sizeof(void *))));
  if (v) v[n] = nullptr;
  return v;
}

int vector_len(ptr_vector v) {
  int n = 0;
  if (v)
    while (v[n]) ++n;
  return n;
}

// Shared by the two growing operations: a block one slot larger holding p at `at`.
static ptr_vector insert_vector(ptr_vector *v, void *p, bool first) {
  if (!v) return nullptr;
  size_t n = static_cast<size_t>(vector_len(*v));
  ptr_vector r = new_vector(n + 1);
  if (!r) return nullptr;
  // For a vector a, b the new block has room for three pointers and the null. Appending copies to
  // slot 0 and puts p in slot 2; putting first copies to slot 1 and puts p in slot 0. A null p
  // would end the vector at its slot.
  size_t off = first ? 1 : 0;
  if (n) std::memcpy(r + off, *v, n * sizeof(void *));
  r[first ? 0 : n] = p;
  // Freed only after its pointers are copied; any other holder of the old block's address must
  // take the new one from *v.
  if (*v) xmfree(*v);
  *v = r;
  return r;
}

ptr_vector extend_vector(ptr_vector *v, void *p) { return insert_vector(v, p, false); }

ptr_vector put_first_vector(ptr_vector *v, void *p) { return insert_vector(v, p, true); }

ptr_vector merge_vectors(ptr_vector a, ptr_vector b) {
  size_t na = static_cast<size_t>(vector_len(a)), nb = static_cast<size_t>(vector_len(b));
  ptr_vector r = new_vector(na + nb);
  if (!r) return nullptr;
  if (na) std::memcpy(r, a, na * sizeof(void *));
  if (nb) std::memcpy(r + na, b, nb * sizeof(void *));
  return r;
}

void *pop_first_vector(ptr_vector *v) {
  if (!v || !*v || !(*v)[0]) return nullptr;
  ptr_vector w = *v;
  void *first = w[0];
  size_t i = 0;
  // The terminator moves down as well. With a, b: slot 0 takes b, slot 1 takes the null, and slot
  // 2, still null, ends the loop.
  do {
    w[i] = w[i + 1];
  } while (w[++i]);
  return first;
}

void rm_equals_vector(ptr_vector v) {
  if (!v) return;
  size_t kept = 0;
  for (size_t i = 0; v[i]; ++i) {
    bool seen = false;
    // Pointers are compared, not the texts behind them. kept never exceeds i, so writing in place
    // cannot overwrite a pointer not yet read: a, b, a, c becomes a, b, c.
    for (size_t k = 0; k < kept && !seen; ++k) seen = v[k] == v[i];
    if (!seen) v[kept++] = v[i];
  }
  v[kept] = nullptr;
}

int mytoupper(int c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  switch (c) {
    case '{':
    case '}':
      return 'E';
    case '@':
      return 'A';
    case '\\':
      return 'C';
    case '|':
      return 'U';
  }
  return c;
}

int mytolower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

char *wtoupper(char *s) {
  for (; *s; ++s) *s = static_cast<char>(mytoupper(*s));
  return s;
}

char *wtolower(char *s) {
  for (; *s; ++s) *s = static_cast<char>(mytolower(*s));
  return s;
}

int xupcase(char *s) {
  if (!s) return 0;
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  return -1;
}

char *xtrim(char *s) {
  // The length stops at 1, so a text of blanks keeps its first one: " \n" becomes " ". An empty
  // text is left as it is.
  size_t n = std::strlen(s);
  while (n > 1 && std::strchr(" \t\r\n", s[n - 1])) s[--n] = '\0';
  return s;
}

char translit(char c, const char *table) {
  // Steps over whole pairs, so an odd last character is ignored. With the table "abcd", 'c' gives
  // 'd', while 'b', only ever a second, stays 'b'.
  for (; table[0] && table[1]; table += 2)
    if (table[0] == c) return table[1];
  return c;
}

int ustrcmp(const char *a, const char *b) {
  // Unsigned bytes put those above 127 after the ASCII letters: 0xE9 against 'z' gives 233 - 122 =
  // 111.
  auto *x = reinterpret_cast<const unsigned char *>(a);
  auto *y = reinterpret_cast<const unsigned char *>(b);
  while (*x && *x == *y) ++x, ++y;
  return *x - *y;
}

int nlstrcasecmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    signed char x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
    // Case folding only decides whether two bytes match; the answer comes from the bytes as they
    // stand, so 'a' against 'B' gives 97 - 66 = 31.
    if (x != y && mytolower(x) != mytolower(y)) return x - y;
    if (!x) return 0;
  }
}

int bytncmp(const void *a, const void *b, int n) {
  auto *x = static_cast<const unsigned char *>(a);
  auto *y = static_cast<const unsigned char *>(b);
  // Zero bytes do not end the comparison, and an n of 0 or less gives 0.
  for (int i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] - y[i];
  return 0;
}

void bytncpy(void *dst, const void *src, int n) {
  // memmove allows the two areas to overlap; the test keeps a negative n from becoming a huge
  // size.
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n));
}

uint32_t atou(const char *s) {
  uint32_t v = 0;
  // Larger values wrap modulo 2^32: "4294967297" gives 1.
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<uint32_t>(*s - '0');
  return v;
}

int shortlen(const uint16_t *s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

char *oku_cuserid(char *buf) {
  struct passwd *pw = getpwuid(geteuid());
  // This text lives in the C library's storage, which a later password look-up may overwrite; it
  // must not be freed.
  if (!buf) return pw ? pw->pw_name : nullptr;
  buf[0] = '\0';
  if (pw) {
    std::strncpy(buf, pw->pw_name, 8);
    // strncpy writes no zero byte when the name has 8 characters or more.
    buf[8] = '\0';
  }
  return buf;
}

static constexpr int kStreamEnd = 32767;

int readstr(FILE *f, char *buf, int max) {
  int c;
  do {
    c = std::getc(f);
    if (c == EOF || c == 0) {
      buf[0] = '\0';
      return kStreamEnd;
    }
  } while (c != '"');
  int stored = 0;
  for (;;) {
    c = std::getc(f);
    bool escaped = c == '\\';
    if (escaped) c = std::getc(f);
    else if (c == '"') break;
    // An escaped byte is stored whatever it is, a zero byte included.
    if (c == EOF || (c == 0 && !escaped)) {
      buf[stored] = '\0';
      return kStreamEnd;
    }
    // Up to max + 1 bytes are stored, which leaves the last of the max + 2 for the zero byte.
    // Further bytes are read but dropped, so the stream still ends up behind the closing quote.
    if (stored <= max) buf[stored++] = static_cast<char>(c);
  }
  buf[stored] = '\0';
  return stored;
}

int readnum(FILE *f) {
  int c;
  do {
    c = std::getc(f);
    if (c == EOF || c == 0) return kStreamEnd;
  } while (c != '-' && !(c >= '0' && c <= '9'));
  bool neg = c == '-';
  long v = neg ? 0 : c - '0';
  for (;;) {
    c = std::getc(f);
    // A zero byte discards the digits already read, whereas the end of the stream keeps them.
    if (c == 0) return kStreamEnd;
    if (!(c >= '0' && c <= '9')) break;  // EOF included: it ends the number
    // Once INT_MAX is reached, further digits are consumed but not added, and the value is cut to
    // INT_MAX below. A minus sign without digits gives 0.
    if (v < INT_MAX) v = v * 10 + (c - '0');
  }
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(neg ? -v : v);
}

int myalarm() { return 0; }
