// Word lexer: tokenizers over a stdio stream or the memory stream, quoting for
// property-list files, and the language's time and number keywords.
#include "runtime/lexer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cctype>
#include <cstdint>
#include <cstring>

#include "runtime/hashtab.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/natesc.h"
#include "runtime/strutil.h"

char nlsmotlu[NLSMOTLU_SIZE];
char nlscarlu;
char nlsstrsep;
int nlsnumlu;
int nbmotlu;
int nlsmotlucut;
int nlsgetmotgetcomment;
int nlsgetmotbackquote;
int nlsgetmotgetemptyline;
int motlutransparent;
int cryptrsc;

// Module number of the lexer's log lines.
static constexpr int LEX_MODULE = 16;

namespace {

class Token;

// One source of characters: a stdio stream or the memory stream. get() answers
// a byte (0 to 255) or EOF. A stream is read by one thread: its lock is not taken
// for each byte.
class Source {
 public:
  explicit Source(FILE *fp) : fp_(fp) {}
  bool at_end() const {
    if (fp_ == NLS_MEMSTREAM) return !thenlspc || !nlslimit || thenlspc > nlslimit;
    return !fp_ || feof_unlocked(fp_);
  }
  int get() {
    if (fp_ == NLS_MEMSTREAM) {
      if (at_end()) return EOF;
      return static_cast<unsigned char>(*thenlspc++);
    }
    return fp_ ? getc_unlocked(fp_) : EOF;
  }
  // Takes the bytes that keep holds for, into the token when there is one; answers
  // the first byte it does not hold for (taken from the source) or EOF.
  template <class Keep>
  int take_while(Token *t, Keep keep);

 private:
  FILE *fp_;
};

// The token being built in nlsmotlu. Characters beyond the buffer's room are
// dropped and the cut is logged once the token is complete.
class Token {
 public:
  explicit Token(const char *reader) : reader_(reader) { nlsmotlu[0] = '\0'; }
  void add(int c) {
    if (n_ < NLSMOTLU_SIZE - 1)
      nlsmotlu[n_++] = static_cast<char>(c);
    else
      cut_ = true;
  }
  void add(const char *s) {
    while (*s) add(*s++);
  }
  void add(const char *s, std::size_t n) {
    const auto room = static_cast<std::size_t>(NLSMOTLU_SIZE - 1 - n_);
    if (n > room) {
      n = room;
      cut_ = true;
    }
    std::memcpy(nlsmotlu + n_, s, n);
    n_ += static_cast<int>(n);
  }
  // Ends the text and answers code; a token that was cut is logged.
  int end(int code) {
    nlsmotlu[n_] = '\0';
    nlsmotlucut = cut_ ? 1 : 0;
    if (cut_) {
      cut_ = false;
      if (nl_logon(10)) {
        nl_funcname = reader_;
        nl_module = LEX_MODULE;
        nl_level = 10;
        nl_msgnum = 10;
        nl_log("word longer than %d characters cut: %.40s...", NLSMOTLU_SIZE - 1, nlsmotlu);
      }
    }
    return code;
  }
  // A complete token: also counted.
  int done(int code) {
    ++nbmotlu;
    return end(code);
  }

 private:
  const char *reader_;
  int n_ = 0;
  bool cut_ = false;
};

// A stdio stream's bytes are scanned where its buffer holds them, a run at a time
// (the C library's own getc does no more with them); any other source a byte at a time.
template <class Keep>
int Source::take_while(Token *t, Keep keep) {
#ifdef __GLIBC__
  if (fp_ && fp_ != NLS_MEMSTREAM) {
    for (;;) {
      char *const from = fp_->_IO_read_ptr, *const end = fp_->_IO_read_end;
      char *at = from;
      while (at < end && keep(static_cast<unsigned char>(*at))) ++at;
      if (t) t->add(from, static_cast<std::size_t>(at - from));
      if (at < end) {
        fp_->_IO_read_ptr = at + 1;
        return static_cast<unsigned char>(*at);
      }
      fp_->_IO_read_ptr = at;
      const int c = getc_unlocked(fp_);  // the buffer refilled
      if (c == EOF || !keep(c)) return c;
      if (t) t->add(c);
    }
  }
#endif
  int c;
  while ((c = get()) != EOF && keep(c))
    if (t) t->add(c);
  return c;
}

bool is_digit(int c) { return c != EOF && std::isdigit(c); }

// The look-ahead, or the next character when there is none; clears the look-ahead.
int first_char(Source &src) {
  int c = nlscarlu ? static_cast<unsigned char>(nlscarlu) : src.get();
  nlscarlu = 0;
  return c;
}

void set_lookahead(int c) { nlscarlu = c == EOF ? 0 : static_cast<char>(c); }

// Appends c and the rest of its line without the line feed; answers the
// character that ended it (line feed, zero byte or EOF).
int take_line(Source &src, int c, Token &t) {
  if (c == EOF || c == '\n' || c == 0) return c;
  t.add(c);
  return src.take_while(&t, [](int b) { return b != '\n' && b != 0; });
}

// Skips the rest of the line and its line feed; answers the character after
// them, or EOF.
int skip_line(Source &src) {
  const int c = src.take_while(nullptr, [](int b) { return b != '\n'; });
  return c == EOF ? EOF : src.get();
}

// The control character of the escape letter x among letters, or -1.
int control_of(int x, const char *letters) {
  static const char controls[] = "\f\n\r\t";
  if (x == 0 || !std::strchr(letters, x)) return -1;
  return controls[std::strchr("fnrt", x) - "fnrt"];
}

// The byte of a backslash and three octal digits (taken unchecked; low 8 bits).
int octal_byte(int d1, int d2, int d3) { return ((d1 - '0') * 64 + (d2 - '0') * 8 + (d3 - '0')) & 0xFF; }

}  // namespace

// ---- nlsgetmot ---------------------------------------------------------------

// nlsgetmot's blanks: bytes up to 32 and from 128 (taken as signed bytes).
static bool nls_blank(int c) { return static_cast<signed char>(c) <= 32; }

// A blank other than the zero byte, which ends a source.
constexpr auto nls_blank_run = [](int c) { return c != 0 && nls_blank(c); };

// What an nlsgetmot token is, by its first character after the blanks, the comment
// lines and a leading "-": both readers below take their token by this.
enum class NlsToken { quoted, number, brace, underscore, word };
static NlsToken nls_token_of(int c) {
  if (c == '"' || c == '\'' || (c == '`' && nlsgetmotbackquote)) return NlsToken::quoted;
  if (is_digit(c)) return NlsToken::number;
  if (c == '{' || c == '}') return NlsToken::brace;
  if (c == '_') return NlsToken::underscore;
  return NlsToken::word;
}

// Skips blanks from c and keeps the first other character as the look-ahead.
static int nls_finish(Source &src, int c, Token &t, int code) {
  if (c != EOF && nls_blank_run(c)) c = src.take_while(nullptr, nls_blank_run);
  set_lookahead(c);
  return t.done(code);
}

// A byte of a quoted text that stands for itself: not the closing quote q, nor a
// backslash (an escape), nor the zero byte (the source's end).
static bool nls_quote_plain(int b, int q) { return b != q && b != '\\' && b != 0; }

// Answer of a quoted-text reader whose text the end of the source cut.
static const int CUT = -2;

// A quoted text up to the quote q, escapes processed. CUT when the source ends
// inside it, else the character after the closing quote (EOF included).
static int nls_quoted(Source &src, int q, Token &t) {
  nlsstrsep = static_cast<char>(q);
  auto get = [&src] {
    int c = src.get();
    if (cryptrsc && c != EOF && static_cast<signed char>(c) > 47) c ^= randadd(0) & 0xF;
    return c;
  };
  bool transparent = motlutransparent != 0 && !cryptrsc;
  // Plain bytes are taken in runs, unless the text is scrambled byte by byte.
  auto plain = [q](int b) { return nls_quote_plain(b, q); };
  for (;;) {
    int c = cryptrsc ? get() : src.take_while(&t, plain);
    if (c == EOF || c == 0) return CUT;
    if (c == q) return src.get();
    if (c != '\\') {
      t.add(c);
      continue;
    }
    int x = get();
    if (x == EOF) return CUT;
    if (x == '\\') {
      t.add('\\');
      continue;
    }
    if (int ctl = control_of(x, "fnrt"); ctl >= 0) {
      if (transparent) {
        t.add('\\');
        t.add(x);
      } else {
        t.add(ctl);
      }
      continue;
    }
    if (x == 'b' && cryptrsc) {
      t.add('\b');
      continue;
    }
    if (x >= '0' && x <= '7') {
      if (transparent) {
        t.add('\\');
        t.add(x);
        continue;
      }
      int d2 = get();
      if (d2 == EOF) return CUT;
      int d3 = get();
      if (d3 == EOF) return CUT;
      t.add(octal_byte(x, d2, d3));
      continue;
    }
    int y = get();
    if (y == EOF) return CUT;
    int b = getlettr(x, y);
    if (transparent && !flaggetlettr) {
      t.add('\\');
      t.add(x);
      t.add(y);
    } else {
      t.add(b);
    }
  }
}

// A word's and a quoted text's runs in the token read below, looked at sixteen bytes
// at a time where the processor allows (one compare gives the mask of the bytes that
// end the run), the rest one by one; the blank runs between tokens, mostly a byte or
// two, are taken byte by byte. Each answers the first byte in [p, e) ending the run, or e.
#if defined(__SSE2__)
template <class Ends>
static const unsigned char *run_end16(const unsigned char *&p, const unsigned char *e, Ends ends) {
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ends(v)))) return p + __builtin_ctz(mask);
  }
  return nullptr;
}
#endif

// A word: up to the first blank (the zero byte included).
static const unsigned char *word_end(const unsigned char *p, const unsigned char *e) {
#if defined(__SSE2__)
  if (const unsigned char *end = run_end16(p, e, [](__m128i v) { return _mm_cmplt_epi8(v, _mm_set1_epi8(33)); }))
    return end;
#endif
  while (p < e && !nls_blank(*p)) ++p;
  return p;
}

// A quoted text's plain bytes: up to the quote q, a backslash or the zero byte.
static const unsigned char *quoted_run_end(const unsigned char *p, const unsigned char *e, int q) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8(static_cast<char>(q));
  if (const unsigned char *end = run_end16(p, e, [quote](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                            _mm_cmpeq_epi8(v, _mm_setzero_si128()));
      }))
    return end;
#endif
  while (p < e && nls_quote_plain(*p, q)) ++p;
  return p;
}

// The common token read where the stream's buffer holds all of it: its leading
// blanks and skipped comment lines, a word, a number, a brace or a quoted text without
// escapes, the blanks after it and the character that ends them. Nothing is taken
// from the stream, and no global changes, unless the whole token is there; else -1,
// and the general reader below takes the token from where it stands. The rest (a
// leading "-", "_", escapes, scrambled texts, comments kept as tokens, a token that
// is cut, the zero byte, the buffer's or the file's end) is left to the general reader.
static int nlsgetmot_in_buffer(FILE *fp) {
#ifdef __GLIBC__
  if (!fp || fp == NLS_MEMSTREAM || feof_unlocked(fp) || cryptrsc || nlsgetmotgetcomment) return -1;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(fp->_IO_read_ptr);
  const unsigned char *const e = reinterpret_cast<const unsigned char *>(fp->_IO_read_end);
  if (!p || !e) return -1;
  int c;
  if (nlscarlu) {
    c = static_cast<unsigned char>(nlscarlu);
  } else {
    if (p >= e) return -1;
    c = *p++;
  }
  for (;;) {
    if (c == 0) return -1;
    if (nls_blank(c)) {
      while (p < e && nls_blank_run(*p)) ++p;
    } else if (c == '#') {
      const void *lf = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
      if (!lf) return -1;
      p = static_cast<const unsigned char *>(lf) + 1;
    } else {
      break;
    }
    if (p >= e) return -1;
    c = *p++;
  }
  if (c == '-') return -1;
  const unsigned char *from = p - 1, *to;
  int code = 3;
  char quote = 0;
  switch (nls_token_of(c)) {
    case NlsToken::quoted:
      from = p;
      p = quoted_run_end(p, e, c);
      if (p >= e || *p != c) return -1;
      to = p++;
      code = 2;
      quote = static_cast<char>(c);
      break;
    case NlsToken::number:
      while (p < e && is_digit(*p)) ++p;
      to = p;
      code = 1;
      break;
    case NlsToken::brace:
      to = p;
      break;
    case NlsToken::underscore:
      return -1;
    case NlsToken::word:
    default:
      p = word_end(p, e);
      to = p;
      break;
  }
  // The character after the token, then the blanks after it and the one ending them.
  if (p >= e) return -1;
  c = *p++;
  if (nls_blank_run(c)) {
    while (p < e && nls_blank_run(*p)) ++p;
    if (p >= e) return -1;
    c = *p++;
  }
  const auto n = static_cast<std::size_t>(to - from);
  if (n > NLSMOTLU_SIZE - 1) return -1;
  std::memcpy(nlsmotlu, from, n);
  nlsmotlu[n] = '\0';
  fp->_IO_read_ptr = const_cast<char *>(reinterpret_cast<const char *>(p));
  if (quote) nlsstrsep = quote;
  nlscarlu = static_cast<char>(c);
  nlsmotlucut = 0;
  ++nbmotlu;
  return code;
#else
  (void)fp;
  return -1;
#endif
}

int nlsgetmot(FILE *fp) {
  if (const int code = nlsgetmot_in_buffer(fp); code >= 0) return code;
  Source src(fp);
  Token t("nlsgetmot");
  if (src.at_end()) return t.end(0);
  int c = first_char(src);
  for (;;) {
    if (c == EOF || c == 0) return t.end(0);
    if (nls_blank(c)) {
      c = src.take_while(nullptr, nls_blank_run);
    } else if (c == '#') {
      if (nlsgetmotgetcomment) {
        c = take_line(src, c, t);
        if (c == EOF) return t.end(0);
        return nls_finish(src, c, t, 4);
      }
      c = skip_line(src);
    } else if (c == '-') {
      t.add(c);
      c = src.get();
    } else {
      break;
    }
  }
  switch (nls_token_of(c)) {
    case NlsToken::quoted:
      c = nls_quoted(src, c, t);
      if (c == CUT) return t.end(0);
      return nls_finish(src, c, t, 2);
    case NlsToken::number:
      t.add(c);
      c = src.take_while(&t, [](int b) { return is_digit(b); });
      if (c == EOF) return t.end(0);
      return nls_finish(src, c, t, 1);
    case NlsToken::brace:
      t.add(c);
      return nls_finish(src, src.get(), t, 3);
    case NlsToken::underscore: {
      t.add(c);
      const int next = src.get();
      if (next == EOF) return t.end(0);
      t.add(next);
      return nls_finish(src, src.get(), t, 3);
    }
    case NlsToken::word:
    default:
      t.add(c);
      c = src.take_while(&t, [](int b) { return !nls_blank(b); });
      if (c == EOF) return t.end(0);
      return nls_finish(src, c, t, 3);
  }
}

// ---- getmot ------------------------------------------------------------------

static bool mot_blank(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Value of c as a digit of base, -1 when it is none.
static int digit_value(int c, int base) {
  int v = hexval(c);
  return v < base ? v : -1;
}

// The ending character of a getmot token, which the next call drops.
static int mot_finish(int c, Token &t, int code) {
  set_lookahead(c);
  return t.done(code);
}

static int mot_number(Source &src, int c, bool negative, Token &t) {
  int base = 10;
  if (c == '0') {
    t.add(c);
    c = src.get();
    if (c == EOF) return t.end(0);
    base = 8;
    if (c == 'x') {
      t.add(c);
      c = src.get();
      if (c == EOF) return t.end(0);
      base = 16;
    }
  }
  // Unsigned arithmetic: an over-long number wraps instead of overflowing.
  uint32_t value = 0;
  for (int v; (v = digit_value(c, base)) >= 0; c = src.get()) {
    t.add(c);
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(v);
  }
  nlsnumlu = static_cast<int32_t>(negative ? 0u - value : value);
  return mot_finish(c, t, 1);
}

static int mot_quoted(Source &src, int q, Token &t) {
  nlsstrsep = static_cast<char>(q);
  int backslashes = 0;  // consecutive backslashes before c (mode -2)
  for (int c = src.get();; c = src.get()) {
    if (c == EOF || c == 0) return t.end(0);
    if (motlutransparent == -2) {
      if (c == q && backslashes % 2 == 0) break;
      backslashes = c == '\\' ? backslashes + 1 : 0;
      t.add(c);
      continue;
    }
    if (c == q) break;
    t.add(c);
    if (c != '\\' || motlutransparent != 0) continue;
    // The escape is kept as written; none of its characters closes the text.
    int x = src.get();
    if (x == EOF) return t.end(0);
    t.add(x);
    int more = x && std::strchr("\\bfnrt", x) ? 0 : (x >= '0' && x <= '7') ? 2 : 1;
    for (; more > 0; --more) {
      int d = src.get();
      if (d == EOF) return t.end(0);
      t.add(d);
    }
  }
  return mot_finish(src.get(), t, 2);
}

int getmot(FILE *fp) {
  Source src(fp);
  Token t("getmot");
  nlsnumlu = 0;
  if (src.at_end()) return t.end(0);
  bool negative = false;
  int c = src.get();
  for (;;) {
    if (c == EOF || c == 0) {
      set_lookahead(c);
      return t.end(0);
    }
    if (mot_blank(c)) {
      c = src.get();
    } else if (c == '#') {
      if (nlsgetmotgetcomment) return mot_finish(take_line(src, c, t), t, 4);
      c = skip_line(src);
    } else if (c == '-') {
      t.add(c);
      negative = true;
      c = src.get();
    } else {
      break;
    }
  }
  if (c == '"' || c == '\'' || c == '`') return mot_quoted(src, c, t);
  if (is_digit(c)) return mot_number(src, c, negative, t);
  for (; c != EOF && c != 0 && !mot_blank(c); c = src.get()) t.add(c);
  return mot_finish(c, t, 3);
}

// ---- getqmot -----------------------------------------------------------------

// A getqmot token ended by c, which stays as the look-ahead; EOF cuts it.
static int qmot_finish(int c, Token &t, int code) {
  if (c == EOF) return t.end(0);
  set_lookahead(c);
  return t.done(code);
}

int getqmot(FILE *fp) {
  Source src(fp);
  Token t("getqmot");
  if (src.at_end()) return t.end(0);
  int c = first_char(src);
  int linefeeds = 0;
  for (;;) {
    if (c == EOF || c == 0) return t.end(0);
    if (c == '\t' || c == '\r' || c == ' ') {
      c = src.get();
    } else if (c == '\n') {
      if (nlsgetmotgetemptyline && ++linefeeds == 2) return qmot_finish(c, t, 5);
      c = src.get();
    } else if (c == '#') {
      if (nlsgetmotgetcomment) return qmot_finish(take_line(src, c, t), t, 4);
      c = skip_line(src);
    } else if (c == '-') {
      t.add(c);
      c = src.get();
    } else {
      break;
    }
  }
  if (c == '"') {
    for (c = src.get(); c != '"'; c = src.get()) {
      if (c == '\\') c = src.get();
      if (c == EOF || c == 0) return t.end(0);
      t.add(c);
    }
    c = src.get();
    set_lookahead(c);
    return t.done(2);
  }
  if (is_digit(c)) {
    for (; is_digit(c); c = src.get()) t.add(c);
    return qmot_finish(c, t, 1);
  }
  for (; c != EOF && c != 0 && !mot_blank(c); c = src.get()) t.add(c);
  return qmot_finish(c, t, 3);
}

// ---- nls1getmot --------------------------------------------------------------

int nls1getmot(FILE *fp) {
  Source src(fp);
  Token t("nls1getmot");
  if (src.at_end()) return t.end(0);
  int c = first_char(src);
  if (c == EOF) return t.end(0);
  const bool blanks = c == ' ' || c == '\t';
  for (;;) {
    if (c == EOF || c == '\n' || c == 0) break;
    if (c == '\\') {
      int x = src.get();
      if (x == EOF) break;
      if (int ctl = control_of(x, "nrf"); ctl >= 0) {
        t.add(ctl);
      } else if (x == '\\') {
        t.add('\\');
      } else if (x == '\n') {
        // a continued line: nothing stored
      } else if (x >= '0' && x <= '7') {
        int d2 = src.get();
        if (d2 == EOF) break;
        int d3 = src.get();
        if (d3 == EOF) break;
        t.add(octal_byte(x, d2, d3));
      } else {
        int y = src.get();
        if (y == EOF) break;
        t.add(getlettr(x, y));
      }
      c = src.get();
      continue;
    }
    const bool blank = c == ' ' || c == '\t';
    if (blank != blanks) break;
    t.add(blank ? ' ' : c);
    c = src.get();
  }
  set_lookahead(c == '\t' ? ' ' : c);
  return t.done(-1);
}

// ---- quotemot ----------------------------------------------------------------

char *quotemot(const char *text) {
  // Room for quoted texts too long for nlsmotlu; kept and reused between calls.
  static char *big;
  static size_t bigsize;
  if (!text) text = "";
  size_t need = 1;
  for (const char *p = text; *p; ++p) need += (*p == '\\' || *p == '"') ? 2 : 1;
  char *out = nlsmotlu;
  if (need > sizeof nlsmotlu) {
    if (need > bigsize) {
      size_t size = bigsize ? bigsize : 4096;
      while (size < need) size *= 2;
      if (size > 0xFFFFFFFFu) return nullptr;
      char *grown = static_cast<char *>(oku_malloc(static_cast<unsigned int>(size)));
      if (!grown) return nullptr;
      if (big) xmfree(big);
      big = grown;
      bigsize = size;
    }
    nlsmotlu[0] = '\0';
    out = big;
  }
  char *q = out;
  for (const char *p = text; *p; ++p) {
    if (*p == '\\' || *p == '"') *q++ = '\\';
    *q++ = *p;
  }
  *q = '\0';
  return out;
}

// ---- time and number keywords ------------------------------------------------

htab *hcnls;

void *gettoknam(void *entry) { return const_cast<char *>(static_cast<nlstok *>(entry)->name); }

int getlex(const char *keyword) {
  if (!hcnls) {
    htab *t = hini2(25, -1, gettoknam);
    if (!t) return 0;
    for (nlstok *e = tdtok; e->name; ++e) {
      int r = hins(t, e);
      if (r == 4 && hext(t, 19) == 0) r = hins(t, e);
      if (r != 0 && r != 3) {
        hfin(t);
        return 0;
      }
    }
    hcnls = t;
  }
  if (!keyword) return 0;
  const nlstok *e = static_cast<const nlstok *>(hlec(hcnls, keyword));
  return e ? e->tok : 0;
}

const char *nlsgetval(const char *keyword) {
  if (!hcnls || !keyword) return nullptr;
  const nlstok *e = static_cast<const nlstok *>(hlec(hcnls, keyword));
  return e ? e->val : nullptr;
}

int nlssepar(char *thousands, char *decimal) {
  const char *mil = nlsgetval("SEPMIL");
  const char *dec = nlsgetval("SEPDEC");
  if (mil && thousands) *thousands = mil[0];
  if (dec && decimal) *decimal = dec[0];
  return mil && dec ? -1 : 0;
}

int nlsyesno(int c, int yes, int no, int dflt, int other) {
  auto among = [c](const char *set) { return (c & 0xFF) != 0 && set && std::strchr(set, c); };
  if (among(nlsgetval("STR_OK"))) return yes;
  if (among(nlsgetval("STR_NOT_OK"))) return no;
  return dflt == -1 ? yes : dflt == 0 ? no : other;
}

// ---- randadd -----------------------------------------------------------------

// Additive lagged generator x[n] = x[n-24] + x[n-55] (mod 2^32); a seed fills the
// 55 words with a linear congruential sequence.
int randadd(int seed) {
  static uint32_t state[55];
  static int j, k;
  static bool seeded;
  if (seed != 0 || !seeded) {
    uint32_t s = seed != 0 ? static_cast<uint32_t>(seed) : 1u;
    for (uint32_t &w : state) {
      s = s * 1103515245u + 12345u;
      w = s;
    }
    state[0] |= 1;  // not all words even
    j = 23;
    k = 54;
    seeded = true;
    if (seed != 0) return 0;
  }
  state[k] += state[j];
  uint32_t v = state[k];
  j = j ? j - 1 : 54;
  k = k ? k - 1 : 54;
  return static_cast<int>((v >> 16) & 0xFFFF);
}
