// Property-list text files: the readers and writers of the list-file dialects.
#include "runtime/plistfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "runtime/hashtab.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/plist.h"
#include "runtime/safefile.h"
#include "runtime/strutil.h"

void *acces(void *word) { return word; }

namespace {

// Module and message number of the "bad end" lines of this module.
constexpr int LOG_MODULE = 1;
constexpr int LOG_MSG = 10;

void log_bad_end(const char *func) {
  if (nl_logon(10)) {
    nl_funcname = func;
    nl_module = LOG_MODULE;
    nl_level = 10;
    nl_msgnum = LOG_MSG;
    nl_log("bad end");
  }
}

char *copytext(const char *s) { return merge_str(s, nullptr); }

void freetext(char *s) {
  if (s) xmfree(s);
}

bool live(const plist_elem *e) { return e && !plist_is_end_marker(e); }

// ---------------------------------------------------------------------------
// Readers

enum Fault {
  F_NONE,
  F_NOT_ITEM,   // a top-level token other than "ITEM" (element blocks only)
  F_EOF_NAME,   // the source ended after a list-level name
  F_ADD_LPROP,  // a list-level property could not be added
  F_NO_BRACE,   // "ITEM" not followed by "{"
  F_EOF_BLOCK,  // the source ended inside a block
  F_NO_VALUE,   // a missing value, or "}" as a value
  F_ADD_PROP,   // an element property could not be added
  F_TABLE,      // the name table could not be made
  F_COUNT
};

struct Dialect {
  const char *func;    // the reader's name, for its log line
  const char *report;  // text reported through xspace; null: "bad end" is logged
  bool list_pairs;     // accepts list-level pairs
  bool keep_lines;     // keeps comment and empty-line tokens
  bool append;         // element properties appended (else pushed)
  bool intern;         // names go through the name table
  int points[F_COUNT]; // failure point of each fault, 0 for none
};

const Dialect NLOAD = {"nloadlist", "nloadlist: error", false, false, false, false, {}};
const Dialect GLOAD = {"gloadlist", nullptr, true, false, false, false,
                       {0, 0, 117, 121, 125, 130, 135, 139, 0}};
const Dialect ILOAD = {"iloadlist", "iloadlist error", true, true, true, false, {}};
const Dialect HLOAD = {"hloadlist", "hloadlist error", true, false, true, true,
                       {0, 0, 355, 358, 361, 366, 373, 377, 343}};

// Names met by hloadlist, kept for the life of the process.
htab *nametable = nullptr;

class Reader {
 public:
  Reader(FILE *src, plist *list, const Dialect &d) : src_(src), list_(list), d_(d) {}

  int run() {
    nlscarlu = 0;
    if (!list_) return fail(F_NONE);
    if (d_.intern && !nametable && !(nametable = hini2(101, -1, acces))) return fail(F_TABLE);
    last_ = xlastelm(list_);
    bool after_block = false;
    for (;;) {
      int t = getqmot(src_);
      if (t == MOT_END) return count_;
      if (d_.keep_lines && (t == MOT_COMMENT || t == MOT_EMPTYLINE)) {
        // The empty line the writers put after each block belongs to the block:
        // keeping it would add one more empty line at every load and save. Only
        // the line right after the "}" is that one; a blank line further down
        // (after a comment, say) was put there by hand and stays.
        bool separator = t == MOT_EMPTYLINE && after_block;
        after_block = false;
        if (separator) continue;
        if (!keepline(t)) return fail(F_ADD_LPROP);
        continue;
      }
      after_block = is("ITEM");
      Fault f = after_block ? block() : d_.list_pairs ? pair() : F_NOT_ITEM;
      if (f != F_NONE) return fail(f);
    }
  }

 private:
  static bool is(const char *text) { return std::strcmp(nlsmotlu, text) == 0; }

  int fail(Fault f) {
    if (d_.points[f]) nl_line = d_.points[f];
    if (d_.report)
      xspace(d_.report, "NLOADLIST");
    else
      log_bad_end(d_.func);
    return -1;
  }

  // The name of the token just read, valid until dropname: a pool copy, or the
  // name table's own text. Null when it cannot be made.
  char *takename() {
    if (!d_.intern) return copytext(nlsmotlu);
    if (void *known = hlec(nametable, nlsmotlu)) return static_cast<char *>(known);
    char *copy = copytext(nlsmotlu);
    if (!copy) return nullptr;
    hins2(nametable, copy);
    if (hlec(nametable, copy) != copy) {
      xmfree(copy);
      return nullptr;
    }
    return copy;
  }

  void dropname(char *name) {
    if (!d_.intern) freetext(name);
  }

  // A comment or empty-line token as a list-level pseudo-property.
  bool keepline(int t) {
    char *value = copytext(t == MOT_COMMENT ? nlsmotlu : "1");
    if (value && xlputprop(list_, t == MOT_COMMENT ? NLS_COMMENT : NLS_EMPTYLINE, value)) return true;
    freetext(value);
    return false;
  }

  // A list-level pair: the name is the token just read.
  Fault pair() {
    char *name = takename();
    if (getqmot(src_) == MOT_END) {
      dropname(name);
      return F_EOF_NAME;
    }
    char *value = name ? copytext(nlsmotlu) : nullptr;
    bool ok = value && xlputprop(list_, name, value);
    dropname(name);
    if (ok) return F_NONE;
    freetext(value);
    return F_ADD_LPROP;
  }

  // An element block; "ITEM" has been read.
  Fault block() {
    if (getqmot(src_) == MOT_END || !is("{")) return F_NO_BRACE;
    plist_elem *e = xpielem(last_, list_);
    if (!e) return F_ADD_PROP;
    last_ = e;
    plist_prop *tail = nullptr;
    for (;;) {
      int t = getqmot(src_);
      if (t == MOT_END) return F_EOF_BLOCK;
      if (d_.keep_lines && (t == MOT_COMMENT || t == MOT_EMPTYLINE)) {
        if (!keepline(t)) return F_ADD_LPROP;
        continue;
      }
      if (is("}")) break;
      char *name = takename();
      if (getqmot(src_) == MOT_END || is("}")) {
        dropname(name);
        return F_NO_VALUE;
      }
      char *value = name ? copytext(nlsmotlu) : nullptr;
      plist_prop *p = value ? xputprop(e, name, value) : nullptr;
      dropname(name);
      if (!p) {
        freetext(value);
        return F_ADD_PROP;
      }
      if (d_.append) {  // move it from the head to the end, keeping the tail at hand
        if (tail) {
          e->props = p->next;
          p->next = nullptr;
          tail->next = p;
        }
        tail = p;
      }
    }
    ++count_;
    return F_NONE;
  }

  FILE *src_;
  plist *list_;
  const Dialect &d_;
  plist_elem *last_ = nullptr;
  int count_ = 0;
};

// ---------------------------------------------------------------------------
// Writers

// Writes text as quotemot quotes it. False when the quoted text cannot be made.
bool putquoted(FILE *fp, const char *text) {
  const char *q = quotemot(text ? text : "");
  if (!q) return false;
  std::fputs(q, fp);
  return true;
}

// True when a list-level name, written bare, reads back as this one word: no
// blank in it, and, after any leading minus signs (which the tokenizer joins to
// what follows), no quote or comment sign first and no digits followed by more.
bool plainword(const char *name) {
  if (std::strpbrk(name, " \t\r\n")) return false;
  while (*name == '-') ++name;
  if (!*name || *name == '"' || *name == '#') return false;
  if (*name >= '0' && *name <= '9') return name[std::strspn(name, "0123456789")] == 0;
  return true;
}

bool is_comment(const plist_prop *p) { return std::strcmp(p->name, NLS_COMMENT) == 0; }
bool is_emptyline(const plist_prop *p) { return std::strcmp(p->name, NLS_EMPTYLINE) == 0; }

bool putlistline(FILE *fp, const plist_prop *p) {
  if (is_comment(p)) return std::fprintf(fp, "%s\n", p->value ? p->value : "") >= 0;
  if (is_emptyline(p)) return std::fputs("\n", fp) >= 0;
  bool ok;
  if (plainword(p->name)) {
    ok = std::fputs(p->name, fp) >= 0;
  } else {
    std::fputs("\"", fp);
    ok = putquoted(fp, p->name) && std::fputs("\"", fp) >= 0;
  }
  std::fputs("\t\"", fp);
  ok = putquoted(fp, p->value) && ok;
  return std::fputs("\"\n", fp) >= 0 && ok;
}

bool putelemline(FILE *fp, const plist_prop *p, bool lines) {
  if (lines && is_comment(p)) {
    std::fputs("\t", fp);
    bool ok = putquoted(fp, p->value);
    return std::fputs("\n", fp) >= 0 && ok;
  }
  if (lines && is_emptyline(p)) return std::fputs("\n", fp) >= 0;
  std::fputs("\t\"", fp);
  bool ok = putquoted(fp, p->name);
  std::fputs("\"\t\"", fp);
  ok = putquoted(fp, p->value) && ok;
  return std::fputs("\"\n", fp) >= 0 && ok;
}

// The body of nsavelist (lines false) and gsavelist (lines true); `ok` turns
// false when a text could not be written whole.
int savelist(FILE *fp, plist *list, bool lines, bool &ok) {
  ok = true;
  if (!fp || !list) return 0;
  if (lines)
    for (plist_prop *p = list->props; p; p = p->next) ok = putlistline(fp, p) && ok;
  int n = 0;
  for (plist_elem *e = list->elems; live(e); e = e->next) {
    std::fputs("ITEM\t{\n", fp);
    for (plist_prop *p = e->props; p; p = p->next) ok = putelemline(fp, p, lines) && ok;
    ok = std::fputs("}\n\n", fp) >= 0 && ok;
    ++n;
  }
  return n;
}

}  // namespace

int nloadlist(FILE *src, plist *list) { return Reader(src, list, NLOAD).run(); }
int gloadlist(FILE *src, plist *list) { return Reader(src, list, GLOAD).run(); }
int iloadlist(FILE *src, plist *list) { return Reader(src, list, ILOAD).run(); }
int hloadlist(FILE *src, plist *list) { return Reader(src, list, HLOAD).run(); }

int jloadlist(FILE *stream, plist *list, const char *name) {
  if (!list) {
    nl_line = 281;
    return -1;
  }
  if (!stream || stream == NLS_MEMSTREAM) return -1;
  razlist(list);
  return jinsertlines(stream, list, nullptr, name);
}

int jinsertlines(FILE *stream, plist *list, plist_elem *after, const char *name) {
  if (!stream || stream == NLS_MEMSTREAM || !list) return -1;
  char buf[1024];
  int n = 0;
  bool cut = false;  // the previous piece was a line cut at 1023 characters
  while (std::fgets(buf, sizeof buf, stream)) {
    size_t len = std::strlen(buf);
    bool lf = len > 0 && buf[len - 1] == '\n';
    if (lf) buf[--len] = 0;
    if (cut && lf && len == 0) {  // only the line feed of the cut line was left
      cut = false;
      continue;
    }
    cut = !lf && len == sizeof buf - 1;
    plist_elem *e = xpielem(after, list);
    char *value = e ? copytext(buf) : nullptr;
    if (!value || !xputprop(e, name, value)) {
      freetext(value);
      nl_line = 292;
      return -1;
    }
    after = e;
    ++n;
  }
  return n;
}

int nsavelist(FILE *stream, plist *list) {
  bool ok;
  return savelist(stream, list, false, ok);
}

int gsavelist(FILE *stream, plist *list) {
  bool ok;
  return savelist(stream, list, true, ok);
}

int jsavelist(FILE *stream, plist *list, const char *name) {
  if (!stream || !list) return 0;
  int n = 0;
  for (plist_elem *e = list->elems; live(e); e = e->next, ++n) {
    char **v = xgetprop(e, name);
    std::fprintf(stream, "%s\n", v && *v ? *v : "");
  }
  return n;
}

int load_plist(plist *list, const char *path) {
  if (!list || !path) return 0;
  FILE *fp = std::fopen(path, "r");
  if (!fp) return 0;
  razlist(list);
  int n = iloadlist(fp, list);
  std::fclose(fp);
  return n >= 0 ? -1 : 0;
}

int dump_plist(plist *list, const char *path, int mode, bool flush) {
  if (!list || !path) return 0;
  // An explicit mode for a new file: the daemon may run with a permissive umask, and
  // nothing it creates may become writable by others.
  file_rewrite w;
  w.flush = flush;
  bool ok = false;
  if (FILE *fp = rewrite_begin(&w, path, 0644, mode)) {
    savelist(fp, list, true, ok);
    if (ok)
      ok = rewrite_commit(&w) != 0;
    else
      rewrite_abort(&w);
  }
  if (ok) return -1;
  nl_line = 396;
  log_bad_end("dump_plist");
  return 0;
}
