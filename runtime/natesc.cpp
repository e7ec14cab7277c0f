// National character escapes: decoding, encoding and whole-text conversion.
#include "runtime/natesc.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "runtime/langtab.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"


int flaggetlettr;

static bool doubled_accent(int c) { return c == '\'' || c == '"' || c == '^' || c == '`'; }

// The key under which the diacritic table files the escape backslash x y.
static int diac_key(int x, int y) {
  return static_cast<signed char>(y) * 256 + static_cast<signed char>(x);
}

static const nlsdiac *diac_by_key(int key) {
  for (const nlsdiac *e = tabdiac; e != std::end(tabdiac) && e->key != 0; ++e)
    if (e->key == key) return e;
  return nullptr;
}

int getlettr(int x, int y) {
  flaggetlettr = -1;
  unsigned char uy = static_cast<unsigned char>(y);
  if (x == 'A') return nistab[224 + uy];
  if (x == 'B') return nistab[320 + uy];
  if (const nlsdiac *e = diac_by_key(diac_key(x, y))) return static_cast<unsigned char>(e->code);
  if (!(x == y && doubled_accent(x))) flaggetlettr = 0;
  return uy;
}

int getnislettr(int x, int y) {
  flaggetlettr = -1;
  unsigned char uy = static_cast<unsigned char>(y);
  if (x == 'A') return 224 + uy;
  if (x == 'B') return 320 + uy;
  if (const nlsdiac *e = diac_by_key(diac_key(x, y))) return e->ident;
  if (!(x == y && doubled_accent(x))) flaggetlettr = 0;
  return uy;
}

char *extgetlit(int c, int flag) {
  static char lit[8];
  char *p = lit;
  if (!flag && c < 0) c &= 0xFF;  // a byte handed over as a signed char
  if (c == '\\') {
    *p++ = '\\';
    *p++ = '\\';
  } else if (doubled_accent(c)) {
    *p++ = '\\';
    *p++ = static_cast<char>(c);
    *p++ = static_cast<char>(c);
  } else if (c >= 32 && c <= 127) {
    *p++ = static_cast<char>(c);
  } else if (c >= 256 && c <= 351) {
    *p++ = '\\';
    *p++ = 'A';
    *p++ = static_cast<char>(c - 224);
  } else if (c >= 352 && c <= 447) {
    *p++ = '\\';
    *p++ = 'B';
    *p++ = static_cast<char>(c - 320);
  } else {
    const nlsdiac *found = nullptr;
    for (const nlsdiac *e = tabdiac; e != std::end(tabdiac) && e->key != 0 && !found; ++e)
      if (flag ? e->ident == c : static_cast<unsigned char>(e->code) == c) found = e;
    if (found) {
      // Undo the signed composition of the key: accent in the low byte, base above.
      int x = static_cast<signed char>(found->key & 0xFF);
      int y = (found->key - x) / 256;
      *p++ = '\\';
      *p++ = static_cast<char>(x);
      *p++ = static_cast<char>(y);
    } else {
      std::memcpy(p, "\\????", 5);
      p += 5;
    }
  }
  *p = '\0';
  return lit;
}

char *getlit(int c) { return extgetlit(static_cast<unsigned char>(c), 0); }

// ---- code set tables -------------------------------------------------------

// The byte and presence tables of one code set: either copies read from its
// "nis." file, or the current code set's own tables.
struct CodeSetTables {
  bool own = false;
  unsigned char bytes[1024];
  int flags[1024];
  const unsigned char *byte_of() const { return own ? bytes : nistab; }
  const int *has() const { return own ? flags : nismain; }
};

// Chooses the tables of codeset, reading another code set's file from the
// directory sub of the product directory. A file that cannot be read leaves the
// current code set in use. 0 only when the directory path does not fit.
static int choose_tables(const char *codeset, const char *sub, CodeSetTables &t) {
  t.own = false;
  const char *current = nlscodeset ? nlscodeset : "";
  if (!codeset || std::strcmp(codeset, current) == 0) return -1;
  char dir[1024];
  int n = std::snprintf(dir, sizeof dir, "%s%c%s", dirvusk ? dirvusk : "", '/', sub);
  if (n < 0 || n >= static_cast<int>(sizeof dir)) return 0;
  if (dirvusk && nlsegetset(codeset, dir, t.bytes, t.flags) == -1) t.own = true;
  return -1;
}

// Remembers the code set name a conversion's tables were built for.
struct BuiltFor {
  bool built = false;
  std::string name;
  bool same(const char *codeset) const {
    return built && name == (codeset ? codeset : "");
  }
  void set(const char *codeset) {
    built = true;
    name = codeset ? codeset : "";
  }
};

// Hands the converted text over: into the caller's buffer, or a new pool block.
static char *deliver(const std::string &s, char *out) {
  if (!out) return pool_copy(s.data(), s.size());
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  return out;
}

static bool is_octal(int c) { return c >= '0' && c <= '7'; }

static bool known_escape(int x, int y) {
  getlettr(x, y);
  return flaggetlettr != 0;
}

// ---- nlstranslit -----------------------------------------------------------

static struct {
  BuiltFor built;
  char esc[256][4];  // escape of each byte from 32 up, at most three characters
} tl;

static int build_translit(const char *codeset) {
  static CodeSetTables t;
  if (!choose_tables(codeset, "nls", t)) return 0;
  int ident[256];
  for (int b = 0; b < 256; ++b) ident[b] = b;
  const unsigned char *byte_of = t.byte_of();
  const int *has = t.has();
  for (int id = 0; id < 1024; ++id)
    if (has[id]) ident[byte_of[id]] = id;
  for (int b = 32; b < 256; ++b) {
    const char *lit = extgetlit(ident[b], 1);
    const std::size_t n = strnlen(lit, 3);
    std::memcpy(tl.esc[b], lit, n);
    tl.esc[b][n] = '\0';
  }
  tl.built.set(codeset);
  return -1;
}

char *nlstranslit(const char *text, char *out, const char *codeset) {
  static const char controls[] = "\n\t\f\r", letters[] = "ntfr";
  if (!text) return nullptr;
  if (!tl.built.same(codeset) && !build_translit(codeset)) return nullptr;
  try {
    std::string s;
    s.reserve(std::strlen(text) + 16);
    for (const char *p = text; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '\\') {
        int x = static_cast<unsigned char>(p[1]);
        if (x == 'f' || x == 'n' || x == 'r' || x == 't') {
          s.append(p, 2);
          ++p;
        } else if (x == '\\') {
          s.append("\\\\\\\\");
          ++p;
        } else if (is_octal(x) && is_octal(p[2]) && is_octal(p[3])) {
          s.append(p, 4);
          p += 3;
        } else if (x && p[2] && known_escape(x, p[2])) {
          s.append(p, 3);
          p += 2;
        } else {
          s.append("\\\\");
        }
      } else if (c >= 32) {
        s.append(tl.esc[c]);
      } else if (const char *ctl = std::strchr(controls, c)) {
        s += '\\';
        s += letters[ctl - controls];
      } else {
        char oct[5] = {'\\', '0', static_cast<char>('0' + c / 8), static_cast<char>('0' + c % 8), 0};
        s.append(oct);
      }
    }
    return deliver(s, out);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// ---- nlsuntranslit ---------------------------------------------------------

// Characters of the text to read back: from a text, or from a function whose
// first character is the delimiter. 0 at the end; one character can be pushed back.
class EscReader {
 public:
  EscReader(const char *text, int (*getch)()) : text_(text), getch_(getch) {
    if (!text_ && getch_) {
      delim_ = getch_();
      if (delim_ <= 0) ended_ = true;
    } else if (!text_) {
      ended_ = true;
    }
  }
  int next() {
    if (back_) {
      int c = back_;
      back_ = 0;
      return c;
    }
    if (ended_) return 0;
    int c;
    if (text_) {
      c = static_cast<unsigned char>(*text_);
      if (c) ++text_;
    } else {
      c = getch_();
      if (c < 0 || c == delim_) c = 0;
      c &= 0xFF;
    }
    if (!c) ended_ = true;
    return c;
  }
  void unget(int c) { back_ = c; }

 private:
  const char *text_;
  int (*getch_)();
  int delim_ = 0;
  int back_ = 0;
  bool ended_ = false;
};

static struct {
  BuiltFor built;
  CodeSetTables t;
} ul;

char *nlsuntranslit(const char *text, char *out, const char *codeset, int convert,
                    int (*getch)()) {
  if (!ul.built.same(codeset)) {
    if (!choose_tables(codeset, "lang", ul.t)) return nullptr;
    ul.built.set(codeset);
  }
  const unsigned char *byte_of = ul.t.byte_of();
  const int *has = ul.t.has();
  try {
    std::string s;
    EscReader in(text, getch);
    for (int c; (c = in.next()) != 0;) {
      if (c != '\\') {
        s += static_cast<char>(c);
        continue;
      }
      int x = in.next();
      if (!x) {
        s += '\\';
        break;
      }
      const char *simple = std::strchr("\\fnrt", x);
      if (simple) {
        if (convert) {
          s += "\\\f\n\r\t"[simple - "\\fnrt"];
        } else {
          s += '\\';
          s += static_cast<char>(x);
        }
      } else if (is_octal(x)) {
        int d2 = in.next();
        if (!is_octal(d2)) {
          s += '\\';
          s += static_cast<char>(x);
          in.unget(d2);
          continue;
        }
        int d3 = in.next();
        if (!is_octal(d3)) {
          s += '\\';
          s += static_cast<char>(x);
          s += static_cast<char>(d2);
          in.unget(d3);
          continue;
        }
        int v = (x - '0') * 64 + (d2 - '0') * 8 + (d3 - '0');
        // A zero byte would end the text there: such an escape stays as written.
        if ((convert || v > 31) && (v & 0xFF) != 0) {
          s += static_cast<char>(v & 0xFF);
        } else {
          const char esc[] = {'\\', static_cast<char>(x), static_cast<char>(d2),
                              static_cast<char>(d3)};
          s.append(esc, 4);
        }
      } else {
        int y = in.next();
        if (!y) {
          s += '\\';
          s += static_cast<char>(x);
          break;
        }
        int id = getnislettr(x, y);
        if (flaggetlettr && id >= 0 && id < 1024 && has[id] && byte_of[id] != 0) {
          s += static_cast<char>(byte_of[id]);
        } else {
          const char esc[] = {'\\', static_cast<char>(x), static_cast<char>(y)};
          s.append(esc, 3);
        }
      }
    }
    return deliver(s, out);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
