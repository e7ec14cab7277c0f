// XML document model and writer. Trees are walked with loops over the parent
// links rather than recursion, so that a deeply nested tree cannot exhaust the
// stack when it is written, freed or sorted; a read also bounds the nesting of what
// it builds (OKUML_MAX_DEPTH), for the callers that walk a tree by recursion.
#include "runtime/xmldoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "runtime/xmlsax.h"

namespace {

constexpr int XML_MODULE = 73;

// Static names of the kinds named with "#"; they are never freed.
char kDocumentName[] = "#document";
char kTextName[] = "#text";
char kCdataName[] = "#cdata-section";
char kCommentName[] = "#comment";

bool good_node(const okuml_node *n) { return n && n->magic == OKUML_NODE_MAGIC; }
bool good_doc(const okuml_doc *d) { return d && d->magic == OKUML_DOC_MAGIC; }
bool takes_children(const okuml_node *n) {
  return good_node(n) && (n->type == OKUML_ELEMENT_NODE || n->type == OKUML_DOCUMENT_NODE);
}
bool is_static_name(const char *s) {
  return s == kDocumentName || s == kTextName || s == kCdataName || s == kCommentName;
}

char *copy(const char *s) { return s ? merge_str(s, nullptr) : nullptr; }

okuml_node *new_node(int type, char *name) {
  auto *n = static_cast<okuml_node *>(oku_malloc(sizeof(okuml_node)));
  if (!n) return nullptr;
  std::memset(static_cast<void *>(n), 0, sizeof *n);
  n->magic = OKUML_NODE_MAGIC;
  n->type = type;
  n->name = name;
  return n;
}

void free_attr(okuml_node *a) {
  if (a->name) xmfree(a->name);
  if (a->value) xmfree(a->value);
  a->magic = 0;
  xmfree(a);
}

// Frees one node with its own texts, attributes and declarations (not its children).
void free_node(okuml_node *n) {
  for (okuml_node *a = n->first_attr; a;) {
    okuml_node *next = a->next;
    free_attr(a);
    a = next;
  }
  for (okuml_ns *d = n->first_decl; d;) {
    okuml_ns *next = d->next;
    if (d->prefix) xmfree(d->prefix);
    if (d->uri) xmfree(d->uri);
    xmfree(d);
    d = next;
  }
  if (n->name && !is_static_name(n->name)) xmfree(n->name);
  if (n->value) xmfree(n->value);
  n->magic = 0;
  xmfree(n);
}

// Frees root and everything below it, detaching each child before descending.
void free_subtree(okuml_node *root) {
  okuml_node *n = root;
  for (;;) {
    if (okuml_node *c = n->first_child) {
      n->first_child = c->next;
      n = c;
      continue;
    }
    okuml_node *up = n == root ? nullptr : n->parent;
    free_node(n);
    if (!up) return;
    n = up;
  }
}

void link_child(okuml_node *parent, okuml_node *child) {
  child->parent = parent;
  child->doc = parent->doc;
  child->inherited = parent->inherited;
  child->next = nullptr;
  if (okuml_node *last = parent->last_child) {
    last->next = child;
    child->prev = last;
    child->position = last->position + 1;
  } else {
    parent->first_child = child;
    child->prev = nullptr;
    child->position = 1;
  }
  parent->last_child = child;
}

void append_attr(okuml_node *elem, okuml_node *attr, okuml_node **tail) {
  okuml_node *last = tail ? *tail : nullptr;
  if (!last && elem->first_attr)
    for (last = elem->first_attr; last->next; last = last->next) {
    }
  attr->owner = elem;
  attr->inherited = elem->inherited;
  attr->prev = last;
  attr->next = nullptr;
  if (last)
    last->next = attr;
  else
    elem->first_attr = attr;
  if (tail) *tail = attr;
}

void unlink_attr(okuml_node *a) {
  if (a->prev)
    a->prev->next = a->next;
  else if (a->owner && a->owner->first_attr == a)
    a->owner->first_attr = a->next;
  if (a->next) a->next->prev = a->prev;
}

okuml_node *find_attr(okuml_node *n, const char *name) {
  for (okuml_node *a = n->first_attr; a; a = a->next)
    if (a->name && std::strcmp(a->name, name) == 0) return a;
  return nullptr;
}

// The element's prefix is its name up to the first ":"; the first declaration of
// that prefix on the element or its nearest ancestor becomes its namespace.
void resolve_ns(okuml_node *elem) {
  const char *name = elem->name ? elem->name : "";
  const char *colon = std::strchr(name, ':');
  size_t len = colon ? static_cast<size_t>(colon - name) : 0;
  elem->ns = nullptr;
  for (okuml_node *n = elem; n; n = n->parent)
    for (okuml_ns *d = n->first_decl; d; d = d->next)
      if (d->prefix && std::strlen(d->prefix) == len && std::strncmp(d->prefix, name, len) == 0) {
        elem->ns = d;
        return;
      }
}

// Makes a declaration from an "xmlns" or "xmlns:prefix" attribute name; takes uri.
void add_decl(okuml_node *elem, const char *attr_name, char *uri) {
  const char *prefix = attr_name[5] == ':' ? attr_name + 6 : "";
  auto *d = static_cast<okuml_ns *>(oku_malloc(sizeof(okuml_ns)));
  if (!d) {
    if (uri) xmfree(uri);
    return;
  }
  d->prefix = copy(prefix);
  d->uri = uri;
  d->elem = elem;
  d->next = nullptr;
  d->prev = nullptr;
  if (okuml_ns *last = elem->first_decl) {
    while (last->next) last = last->next;
    last->next = d;
    d->prev = last;
  } else {
    elem->first_decl = d;
  }
}

bool is_xmlns(const char *name) { return std::strncmp(name, "xmlns", 5) == 0; }

// The document a node belongs to, found through its document node.
okuml_doc *doc_of(okuml_node *n) {
  if (n->type == OKUML_ATTRIBUTE_NODE) n = n->owner;
  if (!n) return nullptr;
  while (n->parent) n = n->parent;
  if (n->type != OKUML_DOCUMENT_NODE || !good_doc(n->doc) || n->doc->document != n)
    return nullptr;
  return n->doc;
}

bool in_subtree(const okuml_node *x, const okuml_node *root) {
  for (; x; x = x->parent)
    if (x == root) return true;
  return false;
}

// Before nodes below root are freed: a read in progress must not keep attaching
// to one of them, so the document's current node moves up to fallback.
void move_current_out(okuml_node *root, bool root_too, okuml_node *fallback) {
  okuml_doc *doc = doc_of(root);
  if (!doc) return;
  if ((root_too || doc->current != root) && in_subtree(doc->current, root))
    doc->current = fallback;
}

// ---- Building from parser events ----

// Placement rule: after a text node as its sibling, else as the last child.
void place(okuml_doc *doc, okuml_node *n) {
  okuml_node *cur = doc->current;
  if (cur->type == OKUML_TEXT_NODE) {
    cur->completed = 1;
    link_child(cur->parent, n);
  } else {
    link_child(cur, n);
  }
}

// A completed comment, CDATA or processing-instruction node holding a copy of the
// text; takes name (freed when the node cannot be made).
okuml_node *new_leaf(int type, char *name, const char *text) {
  okuml_node *n = new_node(type, name);
  if (!n) {
    if (name && !is_static_name(name)) xmfree(name);
    return nullptr;
  }
  n->value = copy(text);
  n->completed = 1;
  return n;
}

// A leaf read: placed, and after a text node its parent becomes current again.
void place_leaf(okuml_doc *doc, int type, char *name, const char *text) {
  okuml_node *n = new_leaf(type, name, text);
  if (!n) return;
  bool after_text = doc->current->type == OKUML_TEXT_NODE;
  place(doc, n);
  if (after_text) doc->current = doc->current->parent;
}

// The state of one read that the tag handlers share: the element nesting at the
// node where the read attaches, and whether the read was stopped for its depth.
struct Reading {
  okuml_doc *doc;
  int depth;
  bool too_deep;
};

// Elements on the chain from n up to the document node.
int element_depth(const okuml_node *n) {
  int depth = 0;
  for (; n; n = n->parent)
    if (n->type == OKUML_ELEMENT_NODE) ++depth;
  return depth;
}

int on_open(okuml_sax *sax, const char *name, char **attrs, void *data) {
  auto *r = static_cast<Reading *>(data);
  okuml_doc *doc = r->doc;
  if (okuml_sax_refuses_depth(sax, r->depth)) {
    // Nothing of this element is built; the parse stops once its tag is read.
    okuml_free_attrs(attrs);
    r->too_deep = true;
    return 0;
  }
  okuml_node *elem = new_node(OKUML_ELEMENT_NODE, nullptr);
  okuml_node *tail = nullptr;
  for (char **p = attrs; p && p[0]; p += 2) {
    if (!elem) {
      xmfree(p[0]);
      xmfree(p[1]);
    } else if (is_xmlns(p[0])) {
      // A declaration keeps the URI itself, whoever made it: the writer encodes it.
      add_decl(elem, p[0], xmlentity2str(p[1]));
      doc->has_decls = 1;
      xmfree(p[0]);
      xmfree(p[1]);
    } else if (okuml_node *a = new_node(OKUML_ATTRIBUTE_NODE, p[0])) {
      a->value = p[1];
      a->completed = 1;
      append_attr(elem, a, &tail);
    } else {
      xmfree(p[0]);
      xmfree(p[1]);
    }
  }
  if (attrs) xmfree(attrs);
  if (!elem) return 0;
  elem->name = copy(name);
  place(doc, elem);
  if (doc->has_decls) resolve_ns(elem);
  doc->current = elem;
  ++r->depth;
  return 0;
}

int on_close(okuml_sax *sax, const char *name, void *data) {
  auto *r = static_cast<Reading *>(data);
  // The close of a refused empty-element tag: that element was never built.
  if (r->too_deep) return 0;
  okuml_doc *doc = r->doc;
  okuml_node *cur = doc->current;
  if (cur->type == OKUML_TEXT_NODE) {
    cur->completed = 1;
    cur = doc->current = cur->parent;
  }
  if (cur->type == OKUML_ELEMENT_NODE && cur->name && std::strcmp(cur->name, name) == 0) {
    cur->completed = 1;
    doc->current = cur->parent;
    --r->depth;
    return 0;
  }
  if (!doc->status) doc->status = 1;
  okuml_sax_stop(sax, 1);
  return 0;
}

int on_text(okuml_sax *, const char *text, void *data) {
  auto *doc = static_cast<okuml_doc *>(data);
  okuml_node *cur = doc->current;
  if (cur->type == OKUML_TEXT_NODE) {
    if (char *joined = merge_str(cur->value, text)) {
      if (cur->value) xmfree(cur->value);
      cur->value = joined;
    }
    return 0;
  }
  okuml_node *n = new_node(OKUML_TEXT_NODE, kTextName);
  if (!n) return 0;
  n->value = copy(text);
  link_child(cur, n);
  doc->current = n;
  return 0;
}

int on_comment(okuml_sax *, const char *text, void *data) {
  place_leaf(static_cast<okuml_doc *>(data), OKUML_COMMENT_NODE, kCommentName, text);
  return 0;
}

int on_cdata(okuml_sax *, const char *text, void *data) {
  place_leaf(static_cast<okuml_doc *>(data), OKUML_CDATA_NODE, kCdataName, text);
  return 0;
}

// The declaration's fields: for each word, the text between the first double quote
// after the next "=" and the double quote after it.
void read_declaration(okuml_doc *doc, const char *data) {
  if (!data) return;
  const struct {
    const char *word;
    char *okuml_doc::*field;
  } fields[] = {{"version", &okuml_doc::version},
                {"encoding", &okuml_doc::encoding},
                {"standalone", &okuml_doc::standalone}};
  for (const auto &f : fields) {
    const char *w = std::strstr(data, f.word);
    if (!w) continue;
    const char *eq = std::strchr(w + std::strlen(f.word), '=');
    const char *q1 = eq ? std::strchr(eq, '"') : nullptr;
    const char *q2 = q1 ? std::strchr(q1 + 1, '"') : nullptr;
    if (!q2) continue;
    if (char *value = pool_copy(q1 + 1, static_cast<size_t>(q2 - q1 - 1))) {
      if (doc->*f.field) xmfree(doc->*f.field);
      doc->*f.field = value;
    }
  }
}

int on_process_instr(okuml_sax *, const char *target, const char *pdata, void *data) {
  auto *doc = static_cast<okuml_doc *>(data);
  if (std::strcmp(target, "xml") == 0) {
    read_declaration(doc, pdata);
    return 0;
  }
  place_leaf(doc, OKUML_PROCESS_INSTR_NODE, copy(target), pdata);
  return 0;
}

int read_with(okuml_doc *doc, okuml_sax *sax) {
  if (!sax) return 1;
  // A read goes on where the last one stopped, possibly inside open elements.
  Reading reading{doc, element_depth(doc->current), false};
  okuml_sax_set_tag_hdlr(sax, on_open, on_close, &reading);
  okuml_sax_set_inside_text_hdlr(sax, on_text, doc);
  okuml_sax_set_comment_hdlr(sax, on_comment, doc);
  okuml_sax_set_process_instr_hdlr(sax, on_process_instr, doc);
  okuml_sax_set_cdata_hdlr(sax, on_cdata, doc);
  int status = okuml_sax_parse(sax);
  if (status && !doc->status) doc->status = status;
  okuml_delete_sax(sax);
  return status;
}

// ---- Writing ----

// Output to a stdio stream through a buffer of its own: the writers hand over a few
// bytes at a time, and a dump runs to tens of megabytes.
struct FileSink {
  static constexpr size_t kFlushAt = 64 * 1024;
  FILE *f;
  bool failed = false;
  std::unique_ptr<char[]> buf{new char[kFlushAt]};
  size_t used = 0;
  std::unique_ptr<char[]> big;  // the room of a piece larger than buf, until its commit
  explicit FileSink(FILE *stream) : f(stream) {}
  void put(const char *s, size_t n) {
    if (n > kFlushAt - used) {
      flush();
      if (n >= kFlushAt) {
        write_out(s, n);
        return;
      }
    }
    std::memcpy(buf.get() + used, s, n);
    used += n;
  }
  void put(char c) {
    if (used == kFlushAt) flush();
    buf[used++] = c;
  }
  // Room for n bytes, to be written in place and then handed over with commit (up to
  // where the writing ended): the end of the buffer, or for more than the buffer
  // holds a block of its own, written out whole at the commit.
  char *room(size_t n) {
    if (n > kFlushAt - used) flush();
    if (n <= kFlushAt) return buf.get() + used;
    big.reset(new char[n]);
    return big.get();
  }
  void commit(const char *end) {
    if (!big) {
      used = static_cast<size_t>(end - buf.get());
      return;
    }
    write_out(big.get(), static_cast<size_t>(end - big.get()));
    big.reset();
  }
  void put_repeated(char c, size_t n) {
    while (n) {
      if (used == kFlushAt) flush();
      const size_t k = std::min(n, kFlushAt - used);
      std::memset(buf.get() + used, c, k);
      used += k;
      n -= k;
    }
  }
  // Hands the buffer to the stream; false once a write failed.
  bool flush() {
    write_out(buf.get(), used);
    used = 0;
    return !failed;
  }

 private:
  void write_out(const char *s, size_t n) {
    if (n && std::fwrite(s, 1, n, f) != n) failed = true;
  }
};

struct TextSink {
  std::string s;
  void put(const char *p, size_t n) { s.append(p, n); }
  void put(char c) { s.push_back(c); }
  void put_repeated(char c, size_t n) { s.append(n, c); }
  char *room(size_t n) {
    const size_t at = s.size();
    s.resize(at + n);
    return s.data() + at;
  }
  void commit(const char *end) { s.resize(static_cast<size_t>(end - s.data())); }
};

// The pieces of the text that okuml_write (indented) and okuml_dump (compact) lay
// out, shared by the tree writer and the element-by-element writer.
template <class Sink>
class Layout {
 public:
  Layout(Sink &sink, bool compact) : out_(sink), compact_(compact) {}

 protected:
  void text(const char *s) {
    if (s) out_.put(s, std::strlen(s));
  }
  void newline() {
    if (!compact_) out_.put('\n');
  }
  void indent(int level) {
    if (!compact_ && level > 0) out_.put_repeated('\t', static_cast<size_t>(level));
  }
  void field(const char *lead, const char *value) {
    if (!value) return;
    text(lead);
    text(value);
    out_.put('"');
  }
  void declaration(const char *version, const char *encoding, const char *standalone) {
    text("<?xml");
    field(" version=\"", version);
    field(" encoding=\"", encoding);
    field(" standalone=\"", standalone);
    text("?>");
    newline();
  }
  // A value between double quotes. Values are written as kept; only a raw double
  // quote (possible in a value read from single quotes) is written as &quot;, which
  // decodes to the same text, so that the file stays readable.
  void quoted(const char *v) {
    out_.put('"');
    if (v) {
      for (const char *q; (q = std::strchr(v, '"')); v = q + 1) {
        out_.put(v, static_cast<size_t>(q - v));
        text("&quot;");
      }
      text(v);
    }
    out_.put('"');
  }
  // The tags are laid out in the sink's room in one go: a dump is millions of short
  // elements and attributes.
  // "<name" at its indent; the attributes and the tag's end follow.
  void tag_open(const char *name, int level) {
    const std::string_view n = name;
    char *p = indented(out_.room(tabs(level) + 1 + n.size()), level);
    *p++ = '<';
    out_.commit(put(p, n));
  }
  void attribute(const char *name, const char *value) {
    out_.put(' ');
    text(name);
    out_.put('=');
    quoted(value);
  }
  // An attribute whose value is written encoded (okuml_node_add_attr's encoding).
  void encoded_attribute(const char *name, std::string_view value) {
    const std::string_view n = name;
    char *p = out_.room(n.size() + 4 + value.size() * XMLENTITY_MOST);
    *p++ = ' ';
    p = put(p, n);
    p = put(p, "=\"");
    p = xmlentity_encode_to(p, value);
    *p++ = '"';
    out_.commit(p);
  }
  // The end of a start tag: ">" before the children, "/>" for an element without any.
  void tag_end(bool children) {
    char *p = put(out_.room(3), children ? ">" : "/>");
    out_.commit(compact_ ? p : put(p, "\n"));
  }
  void end_tag(const char *name, int level) {
    const std::string_view n = name;
    char *p = indented(out_.room(tabs(level) + n.size() + 4), level);
    p = put(p, "</");
    p = put(p, n);
    out_.commit(put(p, compact_ ? ">" : ">\n"));
  }

  Sink &out_;
  bool compact_;

 private:
  // The tabs of an indent at level, none in the compact form.
  size_t tabs(int level) const { return !compact_ && level > 0 ? static_cast<size_t>(level) : 0; }
  char *indented(char *p, int level) const {
    std::memset(p, '\t', tabs(level));
    return p + tabs(level);
  }
  static char *put(char *p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
};

// Writes a tree as the indented text of okuml_write (compact false) or the single
// line of okuml_dump (compact true).
template <class Sink>
class Writer : Layout<Sink> {
  using L = Layout<Sink>;

 public:
  Writer(Sink &sink, bool compact) : L(sink, compact) {}

  void document(const okuml_doc *doc) {
    L::declaration(doc->version, doc->encoding, doc->standalone);
    children(doc->document);
  }

 private:
  void start_tag(const okuml_node *n, int level) {
    L::tag_open(n->name, level);
    // Every declaration the element makes, used by itself or only below it: a
    // reader that knows namespaces needs each of them.
    for (const okuml_ns *d = n->first_decl; d; d = d->next) {
      L::text(" xmlns");
      if (d->prefix && *d->prefix) {
        L::out_.put(':');
        L::text(d->prefix);
      }
      L::out_.put('=');
      char *uri = str2xmlentity(d->uri);
      L::quoted(uri ? uri : d->uri);
      if (uri) xmfree(uri);
    }
    for (const okuml_node *a = n->first_attr; a; a = a->next) L::attribute(a->name, a->value);
    L::tag_end(n->first_child != nullptr);
  }
  // One node without its children; false for a kind that ends the chain.
  bool node(const okuml_node *n, int level) {
    if (n->type == OKUML_ELEMENT_NODE) {
      start_tag(n, level);
      return true;
    }
    switch (n->type) {
      case OKUML_TEXT_NODE:
        L::indent(level);
        L::text(n->value);
        break;
      case OKUML_COMMENT_NODE:
        L::indent(level);
        // The text between the markers is the comment as read, blanks and all,
        // so that a file rewritten again and again keeps its comments unchanged.
        // A text ending in "-" would make "--->", which no reader accepts.
        L::text("<!--");
        L::text(n->value);
        if (n->value && *n->value && n->value[std::strlen(n->value) - 1] == '-') L::out_.put(' ');
        L::text("-->");
        break;
      case OKUML_PROCESS_INSTR_NODE:
        L::indent(level);
        L::text("<?");
        L::text(n->name);
        L::out_.put(' ');
        L::text(n->value);
        L::text(L::compact_ ? " ?>" : "?>");
        break;
      case OKUML_CDATA_NODE:
        L::indent(level);
        L::text("<![CDATA[");
        L::text(n->value);
        L::text("]]>");
        break;
      default:
        return false;
    }
    L::newline();
    return true;
  }
  void children(const okuml_node *top) {
    const okuml_node *parent = top;
    const okuml_node *n = top->first_child;
    int level = 0;
    for (;;) {
      if (n && node(n, level)) {
        if (n->type == OKUML_ELEMENT_NODE && n->first_child) {
          parent = n;
          n = n->first_child;
          ++level;
        } else {
          n = n->next;
        }
        continue;
      }
      // This chain is done: close its parent and go on after it.
      if (parent == top) return;
      --level;
      L::end_tag(parent->name, level);
      n = parent->next;
      parent = parent->parent;
    }
  }
};

// The sink first, so that it is made before the layout that writes into it.
struct SinkHolder {
  FileSink sink;
  explicit SinkHolder(FILE *f) : sink(f) {}
};

// The element-by-element writer. A start tag stays open until the element's first
// child or its end shows whether it ends in ">" or "/>"; the names of the open
// elements are kept one after another in one text.
class ElementWriter : SinkHolder, Layout<FileSink> {
  using L = Layout<FileSink>;

 public:
  explicit ElementWriter(FILE *f) : SinkHolder(f), L(sink, false) { L::declaration(nullptr, nullptr, nullptr); }

  void open(const char *name) {
    if (pending_) L::tag_end(true);
    L::tag_open(name, static_cast<int>(starts_.size()));
    starts_.push_back(names_.size());
    names_.append(name).push_back('\0');
    pending_ = true;
  }
  void attr(const char *name, const char *value) {
    if (pending_) L::encoded_attribute(name, value ? value : "");
  }
  void close() {
    if (starts_.empty()) return;
    const size_t start = starts_.back();
    starts_.pop_back();
    if (pending_)
      L::tag_end(false);
    else
      L::end_tag(names_.c_str() + start, static_cast<int>(starts_.size()));
    names_.resize(start);
    pending_ = false;
  }
  bool finish() {
    while (!starts_.empty()) close();
    return sink.flush();
  }
  bool failed() const { return sink.failed; }

 private:
  std::string names_;          // the open elements' names, each ended by a zero byte
  std::vector<size_t> starts_;  // where each open element's name starts in names_
  bool pending_ = false;        // the innermost start tag still lacks its end
};

// ---- Sorting ----

// Sorts the element children of node and relinks them, the other children after
// them in their former order. Fills sorted with the elements when it sorted.
bool sort_children(okuml_node *node, okuml_cmp cmp, std::vector<okuml_node *> &sorted) {
  std::vector<okuml_node *> others;
  sorted.clear();
  for (okuml_node *c = node->first_child; c; c = c->next)
    (c->type == OKUML_ELEMENT_NODE ? sorted : others).push_back(c);
  if (sorted.size() < 2) return false;
  std::qsort(sorted.data(), sorted.size(), sizeof(okuml_node *), cmp);
  std::vector<okuml_node *> all(sorted);
  all.insert(all.end(), others.begin(), others.end());
  for (size_t i = 0; i < all.size(); ++i) {
    all[i]->prev = i ? all[i - 1] : nullptr;
    all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
  }
  node->first_child = all.front();
  node->last_child = all.back();
  return true;
}

char *set_field(okuml_doc *doc, char *okuml_doc::*field, const char *text) {
  if (!good_doc(doc)) return nullptr;
  char *value = copy(text);
  if (doc->*field) xmfree(doc->*field);
  doc->*field = value;
  return value;
}

bool is_type(const okuml_node *n, int type) { return good_node(n) && n->type == type; }

}  // namespace

// ---- Documents ----

okuml_doc *new_okuml() {
  auto *doc = static_cast<okuml_doc *>(oku_malloc(sizeof(okuml_doc)));
  if (!doc) return nullptr;
  std::memset(static_cast<void *>(doc), 0, sizeof *doc);
  okuml_node *top = new_node(OKUML_DOCUMENT_NODE, kDocumentName);
  if (!top) {
    xmfree(doc);
    return nullptr;
  }
  top->completed = 1;
  top->doc = doc;
  doc->magic = OKUML_DOC_MAGIC;
  doc->document = doc->current = top;
  return doc;
}

int delete_okuml(okuml_doc *doc) {
  if (!good_doc(doc)) return 0;
  free_subtree(doc->document);
  for (char *s : {doc->version, doc->encoding, doc->standalone})
    if (s) xmfree(s);
  doc->magic = 0;
  xmfree(doc);
  return 0;
}

bool okuml_sax_refuses_depth(okuml_sax *sax, int depth) {
  if (depth < OKUML_MAX_DEPTH) return false;
  OKU_LOG(10, XML_MODULE, 10, "An element at line %d is nested deeper than %d levels: document refused",
          sax ? sax->line : 0, OKUML_MAX_DEPTH);
  okuml_sax_stop(sax, 2);
  return true;
}

int okuml_read_file(okuml_doc *doc, const char *path) {
  if (!good_doc(doc)) return 3;
  return read_with(doc, path ? okuml_new_sax(path, nullptr, nullptr) : nullptr);
}

int okuml_read_stream(okuml_doc *doc, FILE *stream) {
  if (!good_doc(doc)) return 3;
  return read_with(doc, stream ? okuml_new_sax(nullptr, stream, nullptr) : nullptr);
}

int okuml_read_memory(okuml_doc *doc, const char *text) {
  if (!good_doc(doc)) return 3;
  return read_with(doc, text ? okuml_new_sax(nullptr, nullptr, text) : nullptr);
}

int okuml_write(okuml_doc *doc, FILE *stream) {
  if (!good_doc(doc) || !stream || doc->status) return 0;
  FileSink sink{stream};
  Writer<FileSink>(sink, false).document(doc);
  return sink.flush() ? -1 : 0;
}

char *okuml_dump(okuml_doc *doc) {
  if (!good_doc(doc) || doc->status) return nullptr;
  TextSink sink;
  Writer<TextSink>(sink, true).document(doc);
  return pool_copy(sink.s.data(), sink.s.size());
}

class okuml_writer::impl : public ElementWriter {
  using ElementWriter::ElementWriter;
};

okuml_writer::okuml_writer(FILE *stream) : w_(std::make_unique<impl>(stream)) {}
okuml_writer::~okuml_writer() = default;
void okuml_writer::open(const char *name) { w_->open(name ? name : ""); }
void okuml_writer::attr(const char *name, const char *value) { w_->attr(name ? name : "", value); }
void okuml_writer::close() { w_->close(); }
bool okuml_writer::finish() { return w_->finish(); }
bool okuml_writer::failed() const { return w_->failed(); }

char *okuml_set_version(okuml_doc *doc, const char *text) {
  return set_field(doc, &okuml_doc::version, text);
}
char *okuml_set_encoding(okuml_doc *doc, const char *text) {
  return set_field(doc, &okuml_doc::encoding, text);
}
char *okuml_set_standalone(okuml_doc *doc, const char *text) {
  return set_field(doc, &okuml_doc::standalone, text);
}

okuml_node *okuml_get_document(okuml_doc *doc) { return good_doc(doc) ? doc->document : nullptr; }

okuml_node *okuml_add_elem(okuml_doc *doc, const char *name) {
  return okuml_node_add_elem(okuml_get_document(doc), name);
}
okuml_node *okuml_add_text(okuml_doc *doc, const char *text) {
  return okuml_node_add_text(okuml_get_document(doc), text);
}
okuml_node *okuml_add_comment(okuml_doc *doc, const char *text) {
  return okuml_node_add_comment(okuml_get_document(doc), text);
}
okuml_node *okuml_add_process_instr(okuml_doc *doc, const char *target, const char *data) {
  return okuml_node_add_process_instr(okuml_get_document(doc), target, data);
}
okuml_node *okuml_add_cdata(okuml_doc *doc, const char *text) {
  return okuml_node_add_cdata(okuml_get_document(doc), text);
}

int okuml_sort(okuml_doc *doc, okuml_cmp cmp) {
  if (!good_doc(doc) || !cmp) return 0;
  if (doc->document->first_child) okuml_node_sort_all(doc->document, cmp);
  return -1;
}

// ---- Node tests and accessors ----

int okuml_node_is_element(okuml_node *node) { return is_type(node, OKUML_ELEMENT_NODE); }
int okuml_node_is_attr(okuml_node *node) { return is_type(node, OKUML_ATTRIBUTE_NODE); }
int okuml_node_is_text(okuml_node *node) { return is_type(node, OKUML_TEXT_NODE); }
int okuml_node_is_cdata(okuml_node *node) { return is_type(node, OKUML_CDATA_NODE); }
int okuml_node_is_process_instr(okuml_node *node) {
  return is_type(node, OKUML_PROCESS_INSTR_NODE);
}
int okuml_node_is_comment(okuml_node *node) { return is_type(node, OKUML_COMMENT_NODE); }
int okuml_node_is_document(okuml_node *node) { return is_type(node, OKUML_DOCUMENT_NODE); }

const char *okuml_node_get_name(okuml_node *node) {
  return good_node(node) ? node->name : nullptr;
}
okuml_node *okuml_node_get_parent(okuml_node *node) {
  return good_node(node) ? node->parent : nullptr;
}
okuml_node *okuml_node_get_prev(okuml_node *node) { return good_node(node) ? node->prev : nullptr; }
okuml_node *okuml_node_get_next(okuml_node *node) { return good_node(node) ? node->next : nullptr; }
okuml_node *okuml_node_get_first_attr(okuml_node *node) {
  return good_node(node) ? node->first_attr : nullptr;
}
okuml_node *okuml_node_get_first_child(okuml_node *node) {
  return good_node(node) ? node->first_child : nullptr;
}
okuml_node *okuml_node_get_last_child(okuml_node *node) {
  return good_node(node) ? node->last_child : nullptr;
}

char *okuml_node_get_value(okuml_node *node) {
  return good_node(node) ? xmlentity2str(node->value) : nullptr;
}

char *okuml_node_get_attr_value(okuml_node *node, const char *name) {
  if (!good_node(node) || !name) return nullptr;
  okuml_node *a = find_attr(node, name);
  return a ? xmlentity2str(a->value) : nullptr;
}

int okuml_node_get_nbr_children(okuml_node *node) {
  if (!good_node(node)) return -1;
  int n = 0;
  for (okuml_node *c = node->first_child; c; c = c->next) ++n;
  return n;
}

int okuml_node_get_nbr_attr(okuml_node *node) { return okuml_node_get_nbr_same_attr(node, nullptr); }

int okuml_node_get_nbr_same_attr(okuml_node *node, const char *name) {
  if (!good_node(node)) return -1;
  int n = 0;
  for (okuml_node *a = node->first_attr; a; a = a->next)
    if (!name || (a->name && std::strcmp(a->name, name) == 0)) ++n;
  return n;
}

int okuml_node_get_attr_bin_size(okuml_node *node, const char *name) {
  if (!good_node(node)) return -1;
  char *v = okuml_node_get_attr_value(node, name);
  if (!v) return 0;
  int n = str2binsize(v);
  xmfree(v);
  return n;
}

unsigned char *okuml_node_get_attr_bin_value(okuml_node *node, const char *name) {
  char *v = okuml_node_get_attr_value(node, name);
  if (!v) return nullptr;
  unsigned char *bytes = str2bin(v);
  xmfree(v);
  return bytes;
}

// ---- Creation ----

okuml_node *okuml_node_add_elem(okuml_node *parent, const char *name) {
  if (!takes_children(parent) || !name) return nullptr;
  okuml_node *n = new_node(OKUML_ELEMENT_NODE, copy(name));
  if (!n) return nullptr;
  n->completed = 1;
  link_child(parent, n);
  // In a document that declares no namespace there is nothing to find, and skipping
  // the walk over the ancestors keeps the building of a deep tree linear.
  if (!good_doc(n->doc) || n->doc->has_decls) resolve_ns(n);
  return n;
}

okuml_node *okuml_node_add_text(okuml_node *parent, const char *text) {
  if (!takes_children(parent) || !text) return nullptr;
  char *encoded = str2xmlentity(text);
  if (!encoded) return nullptr;
  okuml_node *last = parent->last_child;
  if (last && last->type == OKUML_TEXT_NODE) {
    if (char *joined = merge_str(last->value, encoded)) {
      if (last->value) xmfree(last->value);
      last->value = joined;
    }
    xmfree(encoded);
    return nullptr;
  }
  okuml_node *n = new_node(OKUML_TEXT_NODE, kTextName);
  if (!n) {
    xmfree(encoded);
    return nullptr;
  }
  n->value = encoded;
  n->completed = 1;
  link_child(parent, n);
  return n;
}

static okuml_node *add_leaf(okuml_node *parent, int type, char *name, const char *value) {
  okuml_node *n = new_leaf(type, name, value);
  if (n) link_child(parent, n);
  return n;
}

okuml_node *okuml_node_add_comment(okuml_node *parent, const char *text) {
  if (!text || !takes_children(parent)) return nullptr;
  return add_leaf(parent, OKUML_COMMENT_NODE, kCommentName, text);
}

okuml_node *okuml_node_add_cdata(okuml_node *parent, const char *text) {
  if (!text || !takes_children(parent)) return nullptr;
  return add_leaf(parent, OKUML_CDATA_NODE, kCdataName, text);
}

okuml_node *okuml_node_add_process_instr(okuml_node *parent, const char *target,
                                         const char *data) {
  if (!target || !takes_children(parent)) return nullptr;
  return add_leaf(parent, OKUML_PROCESS_INSTR_NODE, copy(target), data);
}

okuml_node *okuml_node_add_attr(okuml_node *elem, const char *name, const char *value) {
  if (!is_type(elem, OKUML_ELEMENT_NODE) || !name) return nullptr;
  if (is_xmlns(name)) {
    add_decl(elem, name, copy(value ? value : ""));
    if (okuml_doc *doc = doc_of(elem)) doc->has_decls = 1;
    resolve_ns(elem);
    return nullptr;
  }
  okuml_node *a = new_node(OKUML_ATTRIBUTE_NODE, copy(name));
  if (!a) return nullptr;
  a->value = str2xmlentity(value);
  a->completed = 1;
  append_attr(elem, a, nullptr);
  return a;
}

okuml_node *okuml_node_add_attr_bin(okuml_node *elem, const char *name, int count,
                                    const void *bytes) {
  if (!is_type(elem, OKUML_ELEMENT_NODE) || count < 0 || (count && !bytes)) return nullptr;
  char *text = bin2str(bytes, count);
  if (!text) return nullptr;
  okuml_node *a = okuml_node_add_attr(elem, name, text);
  xmfree(text);
  return a;
}

// ---- Removal and sorting ----

okuml_node *okuml_node_rm(okuml_node *node) {
  if (!good_node(node) || node->type == OKUML_DOCUMENT_NODE) return nullptr;
  if (node->type == OKUML_ATTRIBUTE_NODE) {
    unlink_attr(node);
    free_attr(node);
    return nullptr;
  }
  okuml_node *parent = node->parent;
  move_current_out(node, true, parent);
  if (node->prev)
    node->prev->next = node->next;
  else if (parent)
    parent->first_child = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else if (parent)
    parent->last_child = node->prev;
  free_subtree(node);
  return parent;
}

int okuml_node_rm_children(okuml_node *node) {
  if (!good_node(node)) return 0;
  move_current_out(node, false, node);
  for (okuml_node *c = node->first_child; c;) {
    okuml_node *next = c->next;
    free_subtree(c);
    c = next;
  }
  node->first_child = node->last_child = nullptr;
  return -1;
}

int okuml_node_rm_attr(okuml_node *node, const char *name) {
  if (!good_node(node) || !name) return 0;
  okuml_node *a = find_attr(node, name);
  if (!a) return 0;
  unlink_attr(a);
  free_attr(a);
  return -1;
}

int okuml_node_rm_attributes(okuml_node *node) {
  if (!good_node(node)) return 0;
  for (okuml_node *a = node->first_attr; a;) {
    okuml_node *next = a->next;
    free_attr(a);
    a = next;
  }
  node->first_attr = nullptr;
  return -1;
}

int okuml_node_sort(okuml_node *node, okuml_cmp cmp) {
  if (!good_node(node) || !cmp) return 0;
  std::vector<okuml_node *> sorted;
  sort_children(node, cmp, sorted);
  return -1;
}

int okuml_node_sort_all(okuml_node *node, okuml_cmp cmp) {
  if (!good_node(node) || !cmp) return 0;
  // Depth first, each sorted child in turn, as a recursion would.
  std::vector<okuml_node *> pending{node};
  std::vector<okuml_node *> sorted;
  while (!pending.empty()) {
    okuml_node *n = pending.back();
    pending.pop_back();
    if (sort_children(n, cmp, sorted)) pending.insert(pending.end(), sorted.rbegin(), sorted.rend());
  }
  return -1;
}
