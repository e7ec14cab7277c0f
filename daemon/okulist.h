// A small list layer over XML documents: a root element "okuml:list" whose children
// "okuml:list-elem" carry their data as attributes. The daemon's process list is such a
// document. Elements are found by comparing the decoded attribute values, so no text a
// caller gives ever becomes part of a query.
#pragma once
#include "runtime/strutil.h"

struct okuml_doc;
struct okuml_node;

#define OKULIST_ROOT "okuml:list"
#define OKULIST_ELEM "okuml:list-elem"

// A new document with version "1.0" and an empty root "okuml:list"; null when memory
// ran out.
okuml_doc *new_okulist();
// The root: the document's first element when it is an "okuml:list", else null.
okuml_node *okulist_root(okuml_doc *doc);
// Appends an "okuml:list-elem" child to the root and returns it; null when the
// document's first element is not "okuml:list" (or memory ran out).
okuml_node *okulist_addelem(okuml_doc *doc);
// Adds an attribute (name, value) to a list element and returns it; a node that is
// not an "okuml:list-elem" is left alone (null).
okuml_node *okulist_addprop(okuml_node *elem, const char *name, const char *value);
// The first child of the root, or null.
okuml_node *okulist_getfirst(okuml_doc *doc);
// The list elements whose attribute `name` has the value (any value when the value is
// null: the elements that have the attribute), in document order; null when none. The
// caller frees the vector (xmfree), never the nodes.
ptr_vector okulist_getelemsfromprop(okuml_doc *doc, const char *name, const char *value);
// The same for `count` (name, value) pairs that must all match; with no pair, every
// list element.
ptr_vector okulist_getelemsfromprops(okuml_doc *doc, int count, const char *const *names,
                                     const char *const *values);
// Frees the document. Returns 0.
int delete_okulist(okuml_doc *doc);
