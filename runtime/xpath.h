// Path queries over the document model: child steps by name or "*", "//", "..",
// "@name", alternatives with "|", predicates [@k], [@k='v'] and [child], and a
// final "=" / "!=" comparison. Results are null-terminated vectors of node
// pointers in the order the steps produced them, without duplicates; the caller
// frees the vector (xmfree), never the nodes.
#pragma once
#include "runtime/strutil.h"

struct okuml_node;
struct okuml_doc;

// Evaluates expr with node as the only starting node; null when nothing matches
// or either argument is bad.
ptr_vector okuml_node_xpath(okuml_node *node, const char *expr);
// The same from the first element at the top of the document; null when the
// document has none.
ptr_vector okuml_xpath(okuml_doc *doc, const char *expr);
// The evaluator: consumes the starting vector of nodes (it is freed) and returns the
// final vector, which may be empty; a comparison answers an empty vector for true
// and null for false. Null when either argument is null (the vector is then still
// freed). An empty expression returns the starting vector.
ptr_vector okuml_get_nodes_from_xpath(ptr_vector start, const char *expr);
