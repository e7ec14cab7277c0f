// label: runtime
// Feeds the XML event parser the same input whole, as a text in memory, and through
// a stream that hands it over in small chunks of random size, and requires the two
// to give the same events, status and line; again with a handler that stops the
// parse at an event chosen by the input. The document model then reads the input,
// and what it writes must read back into the same text once the first writing has
// settled it (comments grow a blank at each end at every pass and are left out).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/memory.h"
#include "runtime/xmldoc.h"
#include "runtime/xmlsax.h"
#include "testsupport/stream_text.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "xmlsax_fuzz", what); }

// Every event as a tag letter, the lengths and the texts, so that no two event
// streams print alike.
struct Trace {
  std::string log;
  unsigned events = 0;
  unsigned stop_at = 0;  // 0: never stop
  int stop_status = 0;
  // An element name that begins with "!" or "?" (after blanks, "< !x>") is
  // written as markup of another kind and cannot read back the same.
  bool odd_name = false;
  // Open tags not yet closed, and the most of them at any time.
  int depth = 0;
  int deepest = 0;

  void add(okuml_sax *sax, char kind, const char *a, const char *b = nullptr) {
    log += kind;
    log += std::to_string(std::strlen(a)) + ":" + a;
    if (b) log += std::to_string(std::strlen(b)) + ":" + b;
    log += '\n';
    if (++events == stop_at) okuml_sax_stop(sax, stop_status);
  }
  static int open(okuml_sax *sax, const char *name, char **attrs, void *data) {
    auto *t = static_cast<Trace *>(data);
    if (name[0] == '!' || name[0] == '?') t->odd_name = true;
    t->deepest = std::max(t->deepest, ++t->depth);
    std::string all = name;
    for (char **p = attrs; p && p[0]; p += 2) {
      check(p[1] != nullptr, "attribute without a value");
      all += std::string("\x01") + p[0] + "\x02" + p[1];
      xmfree(p[0]);
      xmfree(p[1]);
    }
    if (attrs) xmfree(attrs);
    t->add(sax, 'O', all.c_str());
    return 0;
  }
  static int close(okuml_sax *sax, const char *name, void *data) {
    --static_cast<Trace *>(data)->depth;
    static_cast<Trace *>(data)->add(sax, 'C', name);
    return 0;
  }
  static int text(okuml_sax *sax, const char *s, void *data) {
    check(*s != '\0', "empty text run");
    static_cast<Trace *>(data)->add(sax, 'T', s);
    return 0;
  }
  static int comment(okuml_sax *sax, const char *s, void *data) {
    static_cast<Trace *>(data)->add(sax, '!', s);
    return 0;
  }
  static int pi(okuml_sax *sax, const char *target, const char *d, void *data) {
    static_cast<Trace *>(data)->add(sax, d ? 'P' : 'p', target, d);
    return 0;
  }
  static int cdata(okuml_sax *sax, const char *s, void *data) {
    static_cast<Trace *>(data)->add(sax, '[', s);
    return 0;
  }
};

// A read-only stream over a text that delivers at most a few bytes per read.
struct Chunks {
  const std::string *text;
  size_t pos;
  uint32_t rng;
};

ssize_t chunk_read(void *cookie, char *buf, size_t size) {
  auto *c = static_cast<Chunks *>(cookie);
  c->rng = c->rng * 1103515245u + 12345u;
  size_t n = 1 + (c->rng >> 16) % 13;
  n = std::min({n, size, c->text->size() - c->pos});
  std::memcpy(buf, c->text->data() + c->pos, n);
  c->pos += n;
  return static_cast<ssize_t>(n);
}

int chunk_seek(void *cookie, off64_t *offset, int whence) {
  auto *c = static_cast<Chunks *>(cookie);
  if (whence != SEEK_SET || *offset < 0 || static_cast<size_t>(*offset) > c->text->size())
    return -1;
  c->pos = static_cast<size_t>(*offset);
  return 0;
}

struct Outcome {
  std::string log;
  int status;
  int line;
  bool odd_name;
  int deepest;
};

Outcome run(okuml_sax *sax, unsigned stop_at, int stop_status) {
  check(sax != nullptr, "no parser");
  Trace t;
  t.stop_at = stop_at;
  t.stop_status = stop_status;
  okuml_sax_set_tag_hdlr(sax, Trace::open, Trace::close, &t);
  okuml_sax_set_inside_text_hdlr(sax, Trace::text, &t);
  okuml_sax_set_comment_hdlr(sax, Trace::comment, &t);
  okuml_sax_set_process_instr_hdlr(sax, Trace::pi, &t);
  okuml_sax_set_cdata_hdlr(sax, Trace::cdata, &t);
  int status = okuml_sax_parse(sax);
  check(status == sax->status, "result differs from the status field");
  Outcome out{t.log, status, sax->line, t.odd_name, t.deepest};
  okuml_delete_sax(sax);
  return out;
}

Outcome whole(const std::string &text, unsigned stop_at, int stop_status) {
  return run(okuml_new_sax(nullptr, nullptr, text.c_str()), stop_at, stop_status);
}

Outcome chunked(const std::string &text, uint32_t seed, unsigned stop_at, int stop_status) {
  Chunks c{&text, text.size() / 2, seed};  // the parse must rewind it first
  FILE *f = fopencookie(&c, "r", cookie_io_functions_t{chunk_read, nullptr, chunk_seek, nullptr});
  check(f != nullptr, "fopencookie failed");
  Outcome out = run(okuml_new_sax(nullptr, f, nullptr), stop_at, stop_status);
  std::fclose(f);
  return out;
}

void same(const Outcome &a, const Outcome &b) {
  check(a.log == b.log, "events differ between whole and chunked input");
  check(a.status == b.status, "status differs between whole and chunked input");
  check(a.line == b.line, "line differs between whole and chunked input");
}

// The indented text of a document read from text, its declaration left out; the
// read's status in *read.
std::string rewrite(const std::string &text, int *read) {
  okuml_doc *doc = new_okuml();
  int status = okuml_read_memory(doc, text.c_str());
  okuml_set_version(doc, nullptr);
  okuml_set_encoding(doc, nullptr);
  okuml_set_standalone(doc, nullptr);
  int written = 0;
  std::string out = testsupport::written_by([&](FILE *f) { written = okuml_write(doc, f); });
  check((written == -1) == (status == 0), "written although the read failed, or not written");
  // Queries and sorting must not break the tree that is freed next.
  for (const char *expr : {"//*", "*|..", "/*[@a]/@*", "*[x|@y='1'] = z"}) {
    ptr_vector v = okuml_xpath(doc, expr);
    if (v) xmfree(v);
  }
  okuml_node *top = okuml_node_get_first_child(okuml_get_document(doc));
  okuml_node_sort_all(top, [](const void *a, const void *b) {
    auto *x = *static_cast<okuml_node *const *>(a);
    auto *y = *static_cast<okuml_node *const *>(b);
    const char *nx = okuml_node_get_name(x);
    const char *ny = okuml_node_get_name(y);
    return std::strcmp(nx ? nx : "", ny ? ny : "");
  });
  delete_okuml(doc);
  *read = status;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A text in memory ends at its first NUL; a stream would read on.
  std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
  uint32_t seed = 2166136261u;
  for (unsigned char c : text) seed = (seed ^ c) * 16777619u;

  Outcome full = whole(text, 0, 0);
  check(full.status == 0 || full.status == 2, "status other than 0 or 2 without a stop");
  same(full, chunked(text, seed, 0, 0));

  const unsigned stop_at = 1 + seed % 8;
  const int stop_status = 3 + static_cast<int>(seed >> 8) % 5;
  Outcome stopped = whole(text, stop_at, stop_status);
  same(stopped, chunked(text, seed ^ 0x5bd1e995u, stop_at, stop_status));
  check(full.log.compare(0, stopped.log.size(), stopped.log) == 0,
        "a stopped parse delivered events the full parse did not");
  check(stopped.status == 2 || stopped.status == stop_status || stopped.log == full.log,
        "a stop status was lost");

  if (full.odd_name) return 0;
  int read = 0;
  std::string first = rewrite(text, &read);
  // The document model adds one refusal to the parser's syntax errors: nesting
  // beyond its bound.
  check(read != 2 || full.status == 2 || full.deepest > OKUML_MAX_DEPTH, "refused as a syntax error without one");
  if (read) return 0;
  std::string second = rewrite(first, &read);
  check(read == 0, "a written document does not read back");
  if (second.find("<!--") == std::string::npos)
    check(rewrite(second, &read) == second, "read, write, read is not stable");
  return 0;
}
