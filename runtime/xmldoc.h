// XML document model: a tree of nodes built from the event parser or through this
// interface, queried, changed, removed and sorted, and written back as indented
// text (okuml_write) or as one compact text (okuml_dump); and a writer of the same
// indented text element by element, without a tree (okuml_writer).
// Text and attribute values are kept entity-encoded: encoded when made through this
// interface, kept as the file holds them when read, written as kept, and decoded
// only by okuml_node_get_value and okuml_node_get_attr_value.
// Every public operation checks the magic number of the document or node it is
// given; a null or foreign pointer makes it do nothing and return its failure value
// (null, 0, -1 for the counters, 3 for the readers).
#pragma once
#include <cstdio>
#include <memory>

#include "runtime/strutil.h"

constexpr int OKUML_DOC_MAGIC = 0x2B81;
constexpr int OKUML_NODE_MAGIC = 0x2B82;

// Node types.
constexpr int OKUML_ELEMENT_NODE = 1;
constexpr int OKUML_ATTRIBUTE_NODE = 2;
constexpr int OKUML_TEXT_NODE = 3;
constexpr int OKUML_CDATA_NODE = 4;
constexpr int OKUML_PROCESS_INSTR_NODE = 7;
constexpr int OKUML_COMMENT_NODE = 8;
constexpr int OKUML_DOCUMENT_NODE = 9;

struct okuml_node;
struct okuml_doc;
struct okuml_sax;

// A namespace declaration, owned by the element that makes it.
struct okuml_ns {
  char *prefix;  // "" for a default declaration
  char *uri;     // the URI itself, not entity-encoded
  okuml_node *elem;
  okuml_ns *prev;
  okuml_ns *next;
};

struct okuml_node {
  int magic;           // OKUML_NODE_MAGIC
  int type;            // OKUML_*_NODE
  short completed;     // 1 once nothing more is added to it by a read
  char *name;          // own copy, or a static "#..." name
  char *value;         // text, attribute, comment, CDATA, PI data; null when none
  int position;        // 1-based place among its siblings when linked; 0 for attributes
  okuml_node *parent;  // null for the document node and for attributes
  okuml_node *prev;    // previous sibling or attribute
  okuml_node *next;    // next sibling or attribute
  okuml_node *first_attr;
  okuml_node *first_child;
  okuml_node *last_child;
  int inherited;       // copied from the node it is linked under; always 0
  okuml_ns *ns;        // declaration the element's prefix resolves to, or null
  okuml_ns *first_decl;  // declarations made on this element
  // Kept by the model for safe removal: an attribute's element, and the
  // document that owns a document node (for the nodes linked below it, the
  // document they were linked into).
  okuml_node *owner;
  okuml_doc *doc;
};

struct okuml_doc {
  int magic;             // OKUML_DOC_MAGIC
  okuml_node *document;  // the "#document" node
  okuml_node *current;   // where a read attaches new content
  int status;            // 0, or the first non-zero result of a read
  char *version;
  char *encoding;
  char *standalone;
  // Kept by the model: set once a namespace is declared anywhere in the document,
  // so that reading a file that declares none resolves nothing.
  int has_decls;
};

// qsort comparator over an array of node pointers (receives okuml_node **).
typedef int (*okuml_cmp)(const void *, const void *);

// ---- Documents ----

// A new empty document with its document node, or null.
okuml_doc *new_okuml();
// Frees the tree, the declaration texts and the document; returns 0.
int delete_okuml(okuml_doc *doc);
// Deepest element nesting that a read accepts, the document's top element counting
// as level 1. The system's own files nest a few levels and a NetInfo dump one level
// per directory; the bound keeps a hostile file from building a tree so deep that a
// walk over it by recursion (the NetInfo reload is one) runs out of stack.
constexpr int OKUML_MAX_DEPTH = 1000;

// For an open-tag handler of a reading of its own that bounds nesting as a read does:
// true when the element opening with depth elements already open is refused, which is
// then logged as a read logs it, with the parser stopped with status 2. A parser
// stopped so still hands over the close of an empty-element tag.
bool okuml_sax_refuses_depth(okuml_sax *sax, int depth);

// Parse a source into the document, adding to what it holds: 0 ok, 1 the source
// cannot be opened or a close tag does not match, 2 syntax error or an element
// nested deeper than OKUML_MAX_DEPTH (logged; the read stops before that element),
// 3 not a document. The first non-zero result stays the document's status; nodes
// built before a failure stay in the tree. A stream is read from its start and
// left open. Trees built through the creation calls below have no depth bound.
int okuml_read_file(okuml_doc *doc, const char *path);
int okuml_read_stream(okuml_doc *doc, FILE *stream);
int okuml_read_memory(okuml_doc *doc, const char *text);
// Writes the document as indented text: -1, or 0 (bad document or stream, non-zero
// status, write failure).
int okuml_write(okuml_doc *doc, FILE *stream);
// The compact text of the document in a new block the caller frees; null for a bad
// document or a non-zero status.
char *okuml_dump(okuml_doc *doc);
// Replace a declaration field with a copy of text (null clears it); return the copy.
char *okuml_set_version(okuml_doc *doc, const char *text);
char *okuml_set_encoding(okuml_doc *doc, const char *text);
char *okuml_set_standalone(okuml_doc *doc, const char *text);
// The document node.
okuml_node *okuml_get_document(okuml_doc *doc);
// The node operations of the same name applied to the document node.
okuml_node *okuml_add_elem(okuml_doc *doc, const char *name);
okuml_node *okuml_add_text(okuml_doc *doc, const char *text);
okuml_node *okuml_add_comment(okuml_doc *doc, const char *text);
okuml_node *okuml_add_process_instr(okuml_doc *doc, const char *target, const char *data);
okuml_node *okuml_add_cdata(okuml_doc *doc, const char *text);
// okuml_node_sort_all from the document node: -1, or 0 for a bad document.
int okuml_sort(okuml_doc *doc, okuml_cmp cmp);

// ---- Node tests: 1 when the node is of that kind, else 0 ----

int okuml_node_is_element(okuml_node *node);
int okuml_node_is_attr(okuml_node *node);
int okuml_node_is_text(okuml_node *node);
int okuml_node_is_cdata(okuml_node *node);
int okuml_node_is_process_instr(okuml_node *node);
int okuml_node_is_comment(okuml_node *node);
int okuml_node_is_document(okuml_node *node);

// ---- Node accessors: the field itself, null for a bad node ----

const char *okuml_node_get_name(okuml_node *node);
okuml_node *okuml_node_get_parent(okuml_node *node);
okuml_node *okuml_node_get_prev(okuml_node *node);
okuml_node *okuml_node_get_next(okuml_node *node);
okuml_node *okuml_node_get_first_attr(okuml_node *node);
okuml_node *okuml_node_get_first_child(okuml_node *node);
okuml_node *okuml_node_get_last_child(okuml_node *node);

// ---- Other queries ----

// Decoded copy of the node's value (caller frees), null when it has none.
char *okuml_node_get_value(okuml_node *node);
// Decoded copy of the value of the first attribute of that name, or null.
char *okuml_node_get_attr_value(okuml_node *node, const char *name);
// Children of every kind; -1 for a bad node.
int okuml_node_get_nbr_children(okuml_node *node);
// Attributes; -1 for a bad node.
int okuml_node_get_nbr_attr(okuml_node *node);
// Attributes of that name (null: all); -1 for a bad node.
int okuml_node_get_nbr_same_attr(okuml_node *node, const char *name);
// Bytes held by a binary attribute; 0 when absent; -1 for a bad node.
int okuml_node_get_attr_bin_size(okuml_node *node, const char *name);
// New block with the bytes of a binary attribute (caller frees), or null.
unsigned char *okuml_node_get_attr_bin_value(okuml_node *node, const char *name);

// ---- Creation: the new node, completed and appended as the parent's last child;
// null for a bad parent (elements and the document node take children, elements
// take attributes) or exhausted memory ----

okuml_node *okuml_node_add_elem(okuml_node *parent, const char *name);
// When the parent's last child is a text node the encoded text is appended to it
// and null is returned.
okuml_node *okuml_node_add_text(okuml_node *parent, const char *text);
okuml_node *okuml_node_add_comment(okuml_node *parent, const char *text);
okuml_node *okuml_node_add_cdata(okuml_node *parent, const char *text);
// Null data gives an instruction without data.
okuml_node *okuml_node_add_process_instr(okuml_node *parent, const char *target,
                                         const char *data);
// Adds an attribute with the encoded value at the end of the chain (an existing one
// of that name stays). A name beginning with "xmlns" makes a namespace declaration
// instead, resolves the element's namespace again and returns null.
okuml_node *okuml_node_add_attr(okuml_node *elem, const char *name, const char *value);
// Stores count bytes as escape text (bin2str) through okuml_node_add_attr.
okuml_node *okuml_node_add_attr_bin(okuml_node *elem, const char *name, int count,
                                    const void *bytes);

// ---- Removal and sorting ----

// Frees the node with its children, attributes and declarations, unlinked from its
// siblings and parent; returns the parent (null for an attribute). The document
// node itself is not removed (null; use delete_okuml).
okuml_node *okuml_node_rm(okuml_node *node);
// Frees every child; -1, or 0 for a bad node.
int okuml_node_rm_children(okuml_node *node);
// Frees the first attribute of that name: -1, or 0 when there is none.
int okuml_node_rm_attr(okuml_node *node, const char *name);
// Frees every attribute: -1, or 0 for a bad node.
int okuml_node_rm_attributes(okuml_node *node);
// Reorders the element children with qsort and cmp; the other children (text,
// comments, processing instructions, CDATA) follow them in their former order.
// -1, or 0 for a bad node.
int okuml_node_sort(okuml_node *node, okuml_cmp cmp);
// The same, and again inside every sorted child; a node with fewer than two element
// children is left as it is, and so is everything below it.
int okuml_node_sort_all(okuml_node *node, okuml_cmp cmp);

// ---- Writing without a tree ----

// Writes a document element by element into a stream, in the layout okuml_write gives
// the same elements and attributes made on a new document with the creation calls
// above: for a document too large to be worth building as a tree. It keeps only the
// names of the open elements and a buffer of text.
class okuml_writer {
 public:
  // Writes the declaration of a new document ("<?xml?>"); the stream stays the caller's.
  // The writer hands the stream its text in blocks of 64 KiB: a stream opened for it
  // is best made unbuffered (before its first write), so that each block is written
  // as it stands rather than copied into the stream's buffer first.
  explicit okuml_writer(FILE *stream);
  ~okuml_writer();
  okuml_writer(const okuml_writer &) = delete;
  okuml_writer &operator=(const okuml_writer &) = delete;

  // Starts an element inside the innermost open one (at the top when none is open).
  void open(const char *name);
  // Gives the element just started an attribute, the value encoded as
  // okuml_node_add_attr encodes it (null: an empty value); ignored once the element
  // has a child or has ended. The name is written as it is, "xmlns" ones included.
  void attr(const char *name, const char *value);
  // Ends the innermost open element; nothing when none is open.
  void close();
  // Ends every open element and hands what is left of the text to the stream: true
  // when every write into the stream went through.
  bool finish();
  // True once a write into the stream has failed.
  bool failed() const;

 private:
  class impl;
  std::unique_ptr<impl> w_;
};

#include "runtime/xpath.h"
