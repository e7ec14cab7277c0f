// XML event parser. Tokens are collected in buffers that grow geometrically and are
// reused across the tags of one parse; only the texts that pass to a handler for
// keeps (attribute names and values) are copied into pool blocks.
#include "runtime/xmlsax.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/memory.h"
#include "runtime/strutil.h"

namespace {

constexpr bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A growable token. When memory runs out the token simply stops growing: the
// text comes out shorter and nothing is reported.
class Token {
 public:
  Token() = default;
  Token(const Token &) = delete;
  Token &operator=(const Token &) = delete;
  ~Token() { std::free(p_); }

  void push(int c) {
    if (n_ + 1 >= cap_ && !grow()) return;
    p_[n_++] = static_cast<char>(c);
  }
  // Adds n bytes; as many as fit when memory runs out.
  void append(const char *s, size_t n) {
    while (n_ + n >= cap_ && grow()) {
    }
    if (n_ + n >= cap_) n = cap_ > n_ ? cap_ - n_ - 1 : 0;
    if (n == 0) return;
    std::memcpy(p_ + n_, s, n);
    n_ += n;
  }
  void clear() { n_ = 0; }
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  const char *str() {
    if (!p_) return "";
    p_[n_] = '\0';
    return p_;
  }
  // A pool copy of the text, or null when memory runs out.
  char *pool_copy() { return ::pool_copy(p_, n_); }

 private:
  bool grow() {
    size_t cap = cap_ ? cap_ * 2 : 64;
    char *q = static_cast<char *>(std::realloc(p_, cap));
    if (!q) return false;
    p_ = q;
    cap_ = cap;
    return true;
  }
  char *p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// Bytes of a value looked at one by one before the C library's search takes over.
constexpr int kShortValue = 16;

// The first quote in [from, end), or null: its first bytes looked at one by one, the
// rest by the C library.
const char *find_quote(const char *from, const char *end, int quote) {
  const char *const first = end - from > kShortValue ? from + kShortValue : end;
  for (const char *q = from; q < first; ++q)
    if (*q == quote) return q;
  return first < end ? static_cast<const char *>(std::memchr(first, quote, static_cast<size_t>(end - first)))
                     : nullptr;
}

// The sources below also take a run of bytes up to a quote at once (an attribute's
// value): each byte before it goes into the token (none when it is null), the quote
// is taken and returned, or -1 when the source ends first. take_while takes the bytes
// keep holds for (a name) into the token the same way and returns the first other
// byte, taken, or -1 at the end.

// A NUL-terminated text: the NUL is the end and the cursor stays on it.
struct MemSource {
  const unsigned char *p;
  int get() {
    if (!*p) return -1;
    return *p++;
  }
  int take_until(int quote, Token *t) {
    const char *from = reinterpret_cast<const char *>(p);
    // Most values are short: their first bytes are looked at here, a long one's rest by
    // the C library.
    const char *s = from;
    for (int k = 0; k < kShortValue && *s && *s != quote; ++k) ++s;
    const char *q = *s == quote ? s : *s ? std::strchr(s, quote) : nullptr;
    const char *to = q ? q : s + std::strlen(s);
    if (t) t->append(from, static_cast<size_t>(to - from));
    p = reinterpret_cast<const unsigned char *>(q ? q + 1 : to);
    return q ? quote : -1;
  }
  template <class Keep>
  int take_while(Keep keep, Token *t) {
    const unsigned char *from = p;
    while (*p && keep(*p)) ++p;
    t->append(reinterpret_cast<const char *>(from), static_cast<size_t>(p - from));
    return *p ? *p++ : -1;
  }
};

// A stdio stream; once the end is seen it keeps answering the end.
struct StreamSource {
  FILE *f;
  bool ended = false;
  int get() {
    if (ended) return -1;
    int c = getc_unlocked(f);
    if (c == EOF) ended = true;
    return c;
  }
  int take_until(int quote, Token *t) {
#ifdef __GLIBC__
    // What the stream holds read is searched in place; the next byte read refills it.
    while (!ended) {
      const char *from = f->_IO_read_ptr, *end = f->_IO_read_end;
      if (from && end && from < end) {
        const char *q = find_quote(from, end, quote);
        const char *to = q ? q : end;
        if (t) t->append(from, static_cast<size_t>(to - from));
        f->_IO_read_ptr = const_cast<char *>(q ? q + 1 : end);
        if (q) return quote;
      }
      const int c = get();
      if (c == quote || c < 0) return c;
      if (t) t->push(c);
    }
    return -1;
#else
    for (;;) {
      const int c = get();
      if (c == quote || c < 0) return c;
      if (t) t->push(c);
    }
#endif
  }
  template <class Keep>
  int take_while(Keep keep, Token *t) {
#ifdef __GLIBC__
    while (!ended) {
      const char *from = f->_IO_read_ptr, *end = f->_IO_read_end;
      if (from && end && from < end) {
        const char *q = from;
        while (q < end && keep(static_cast<unsigned char>(*q))) ++q;
        t->append(from, static_cast<size_t>(q - from));
        f->_IO_read_ptr = const_cast<char *>(q < end ? q + 1 : end);
        if (q < end) return static_cast<unsigned char>(*q);
      }
      const int c = get();
      if (c < 0 || !keep(c)) return c;
      t->push(c);
    }
    return -1;
#else
    for (;;) {
      const int c = get();
      if (c < 0 || !keep(c)) return c;
      t->push(c);
    }
#endif
  }
};

constexpr int kSyntax = 2;

// A byte of an element's or attribute's name in an opening tag, and of a closing
// tag's name.
constexpr bool in_open_name(int c) {
  return !is_blank(c) && c != '<' && c != '>' && c != '/' && c != '=';
}
constexpr bool in_close_name(int c) { return !is_blank(c) && c != '<' && c != '>'; }

template <class Source>
class Parse {
 public:
  Parse(okuml_sax *sax, Source &src) : sax_(sax), src_(src) {}
  void run();

 private:
  int markup();
  int open_tag(int c);
  int close_tag();
  int comment();
  int process_instr();
  int cdata();
  int fail_tag();
  void deliver_open();

  okuml_sax *sax_;
  Source &src_;
  Token text_;   // pending text run of the main loop
  Token name_;   // element name, close-tag name, target
  Token aname_;  // attribute name
  Token body_;   // attribute value, comment, data, CDATA text
  std::vector<char *> attrs_;
};

// Outside markup: collects text runs with their blanks folded (leading and
// trailing ones dropped, each inner run reduced to its last blank) and hands
// each run to the text handler at the next "<".
template <class Source>
void Parse<Source>::run() {
  bool seen = false;
  int prev = 0;
  for (;;) {
    int c = src_.get();
    if (c < 0) break;
    if (c == '<') {
      if (!text_.empty()) {
        if (sax_->text) sax_->text(sax_, text_.str(), sax_->text_data);
        text_.clear();
      }
      if (markup() == kSyntax) sax_->status = kSyntax;
      seen = false;
      prev = 0;
    } else if (c == '>') {
      break;
    } else if (is_blank(c)) {
      if (c == '\n') ++sax_->line;
      prev = c;
    } else {
      if (sax_->text) {
        if (seen && is_blank(prev)) text_.push(prev);
        text_.push(c);
      }
      seen = true;
      prev = c;
    }
    if (sax_->status) break;
  }
}

template <class Source>
int Parse<Source>::markup() {
  int c = src_.get();
  switch (c) {
    case -1:
      return 0;
    case '?':
      return process_instr();
    case '/':
      return close_tag();
    case '!':
      c = src_.get();
      if (c == '-') return comment();
      if (c == '[') return cdata();
      if (c == -1) return 0;
      return kSyntax;
    default:
      return open_tag(c);
  }
}

template <class Source>
int Parse<Source>::fail_tag() {
  for (char *p : attrs_) xmfree(p);
  attrs_.clear();
  return kSyntax;
}

// Hands the attribute pairs over in a pool block ended by two nulls.
template <class Source>
void Parse<Source>::deliver_open() {
  char **array = nullptr;
  if (!attrs_.empty()) {
    size_t bytes = (attrs_.size() + 2) * sizeof(char *);
    array = bytes < UINT_MAX ? static_cast<char **>(oku_malloc(static_cast<unsigned>(bytes)))
                             : nullptr;
    if (array) {
      std::memcpy(array, attrs_.data(), attrs_.size() * sizeof(char *));
      array[attrs_.size()] = array[attrs_.size() + 1] = nullptr;
    } else {
      for (char *p : attrs_) xmfree(p);
    }
    attrs_.clear();
  }
  if (sax_->open_tag)
    sax_->open_tag(sax_, name_.str(), array, sax_->tag_data);
  else if (array) {
    for (char **p = array; *p; ++p) xmfree(*p);
    xmfree(array);
  }
}

template <class Source>
int Parse<Source>::open_tag(int c) {
  enum { kInName, kInAttrName, kAfterValue } state = kInName;
  name_.clear();
  aname_.clear();
  const bool keep = sax_->open_tag != nullptr;
  for (;;) {
    switch (c) {
      case '\n':
        ++sax_->line;
        [[fallthrough]];
      case ' ':
      case '\t':
      case '\r':
        if ((state == kInName && !name_.empty()) || state == kAfterValue) state = kInAttrName;
        break;
      case -1:
      case '<':
        return fail_tag();
      case '/':
        // An empty-element tag needs a name just as "<>" does.
        if (src_.get() != '>' || name_.empty()) return fail_tag();
        deliver_open();
        if (sax_->close_tag) sax_->close_tag(sax_, name_.str(), sax_->tag_data);
        return 0;
      case '>':
        if (name_.empty()) return fail_tag();
        deliver_open();
        return 0;
      case '=': {
        if (state != kInAttrName) return fail_tag();
        do c = src_.get();
        while (is_blank(c));
        if (c != '\'' && c != '"') return fail_tag();
        const int quote = c;
        body_.clear();
        if (src_.take_until(quote, keep ? &body_ : nullptr) < 0) return fail_tag();
        if (keep && !aname_.empty()) {
          char *n = aname_.pool_copy();
          char *v = body_.pool_copy();
          if (n && v) {
            attrs_.push_back(n);
            attrs_.push_back(v);
          } else {
            if (n) xmfree(n);
            if (v) xmfree(v);
          }
        }
        aname_.clear();
        state = kAfterValue;
        break;
      }
      default:
        // A name is taken as a run, and the byte after it is looked at next. Outside
        // a name (right after a value) a byte is dropped.
        if (state != kAfterValue) {
          Token &t = state == kInName ? name_ : aname_;
          t.push(c);
          c = src_.take_while(in_open_name, &t);
          continue;
        }
        break;
    }
    c = src_.get();
  }
}

template <class Source>
int Parse<Source>::close_tag() {
  name_.clear();
  int c;
  do {
    c = src_.get();
    if (c == '\n') ++sax_->line;
  } while (is_blank(c));
  if (c >= 0 && in_close_name(c)) {
    name_.push(c);
    c = src_.take_while(in_close_name, &name_);
  }
  while (is_blank(c)) {
    if (c == '\n') ++sax_->line;
    c = src_.get();
  }
  if (c != '>') return kSyntax;
  if (sax_->close_tag) sax_->close_tag(sax_, name_.str(), sax_->tag_data);
  return 0;
}

template <class Source>
int Parse<Source>::comment() {
  if (src_.get() != '-') return kSyntax;
  const bool keep = sax_->comment != nullptr;
  body_.clear();
  for (;;) {
    int c = src_.get();
    if (c < 0) return kSyntax;
    if (c == '-') {
      c = src_.get();
      if (c == '-') {
        if (src_.get() != '>') return kSyntax;
        break;
      }
      if (c < 0) return kSyntax;
      if (keep) body_.push('-');
    }
    if (keep) body_.push(c);
  }
  if (sax_->comment) sax_->comment(sax_, body_.str(), sax_->comment_data);
  return 0;
}

template <class Source>
int Parse<Source>::process_instr() {
  name_.clear();
  int c = src_.get();
  while (c >= 0 && c != '?' && !is_blank(c)) {
    name_.push(c);
    c = src_.get();
  }
  if (c < 0) return kSyntax;
  if (c == '?') {
    c = src_.get();
    if (c == '>') {
      if (sax_->process_instr)
        sax_->process_instr(sax_, name_.str(), nullptr, sax_->process_instr_data);
      return 0;
    }
    if (c < 0) return kSyntax;
    // The character after a "?" that does not close is dropped.
  }
  const bool keep = sax_->process_instr != nullptr;
  body_.clear();
  for (;;) {
    c = src_.get();
    if (c < 0) return kSyntax;
    if (c == '?') {
      if (src_.get() != '>') return kSyntax;
      break;
    }
    if (keep) body_.push(c);
  }
  if (sax_->process_instr)
    sax_->process_instr(sax_, name_.str(), body_.str(), sax_->process_instr_data);
  return 0;
}

template <class Source>
int Parse<Source>::cdata() {
  for (const char *k = "CDATA["; *k; ++k)
    if (src_.get() != static_cast<unsigned char>(*k)) return kSyntax;
  const bool keep = sax_->cdata != nullptr;
  body_.clear();
  // Only "]]>" ends the section: a run of "]" is held back until the character
  // after it shows whether its last two close the section.
  size_t brackets = 0;
  for (;;) {
    int c = src_.get();
    if (c < 0) return kSyntax;
    if (c == ']') {
      ++brackets;
      continue;
    }
    const bool end = c == '>' && brackets >= 2;
    if (end) brackets -= 2;
    if (keep)
      for (; brackets > 0; --brackets) body_.push(']');
    brackets = 0;
    if (end) break;
    if (keep) body_.push(c);
  }
  if (sax_->cdata) sax_->cdata(sax_, body_.str(), sax_->cdata_data);
  return 0;
}

}  // namespace

okuml_sax *okuml_new_sax(const char *path, FILE *stream, const char *mem) {
  FILE *own = nullptr;
  if (path) {
    own = std::fopen(path, "r");
    if (!own) return nullptr;
  } else if (!stream && !mem) {
    return nullptr;
  }
  auto *sax = static_cast<okuml_sax *>(oku_malloc(sizeof(okuml_sax)));
  if (!sax) {
    if (own) std::fclose(own);
    return nullptr;
  }
  std::memset(static_cast<void *>(sax), 0, sizeof *sax);
  if (own) {
    sax->ownfile = 1;
    sax->stream = own;
  } else if (stream) {
    sax->stream = stream;
  } else {
    sax->mem = mem;
  }
  return sax;
}

void okuml_delete_sax(okuml_sax *sax) {
  if (!sax) return;
  if (sax->ownfile && sax->stream) std::fclose(sax->stream);
  xmfree(sax);
}

void okuml_sax_set_tag_hdlr(okuml_sax *sax, okuml_open_tag_hdlr open,
                            okuml_close_tag_hdlr close, void *data) {
  if (!sax) return;
  sax->open_tag = open;
  sax->close_tag = close;
  sax->tag_data = data;
}

void okuml_sax_set_inside_text_hdlr(okuml_sax *sax, okuml_text_hdlr hdlr, void *data) {
  if (!sax) return;
  sax->text = hdlr;
  sax->text_data = data;
}

void okuml_sax_set_comment_hdlr(okuml_sax *sax, okuml_comment_hdlr hdlr, void *data) {
  if (!sax) return;
  sax->comment = hdlr;
  sax->comment_data = data;
}

void okuml_sax_set_process_instr_hdlr(okuml_sax *sax, okuml_process_instr_hdlr hdlr,
                                      void *data) {
  if (!sax) return;
  sax->process_instr = hdlr;
  sax->process_instr_data = data;
}

void okuml_sax_set_cdata_hdlr(okuml_sax *sax, okuml_cdata_hdlr hdlr, void *data) {
  if (!sax) return;
  sax->cdata = hdlr;
  sax->cdata_data = data;
}

int okuml_sax_parse(okuml_sax *sax) {
  if (!sax) return kSyntax;
  sax->line = 1;
  if (sax->mem) {
    MemSource src{reinterpret_cast<const unsigned char *>(sax->mem)};
    Parse<MemSource>(sax, src).run();
    sax->mem = reinterpret_cast<const char *>(src.p);
  } else {
    std::rewind(sax->stream);
    StreamSource src{sax->stream};
    Parse<StreamSource>(sax, src).run();
  }
  return sax->status;
}

void okuml_sax_stop(okuml_sax *sax, int status) {
  if (sax) sax->status = status;
}

void okuml_free_attrs(char **attrs) {
  if (!attrs) return;
  for (char **p = attrs; p[0]; p += 2) {
    xmfree(p[0]);
    if (p[1]) xmfree(p[1]);
  }
  xmfree(attrs);
}
