// List documents: "okuml:list" and its "okuml:list-elem" children.
#include "daemon/okulist.h"

#include <cstring>

#include "runtime/memory.h"
#include "runtime/xmldoc.h"

namespace {

// A node that is not an element has a null name here and so matches nothing; okulist_root relies
// on this when its search ends without an element.
bool named(okuml_node *node, const char *name) {
  const char *n = okuml_node_is_element(node) ? okuml_node_get_name(node) : nullptr;
  return n && std::strcmp(n, name) == 0;
}

// True when the element has the attribute, with that decoded value unless the value
// is null.
bool attr_matches(okuml_node *elem, const char *name, const char *value) {
  // The value is a copy owned here, so it is freed after the comparison whatever the outcome.
  char *v = okuml_node_get_attr_value(elem, name);
  if (!v) return false;
  bool match = !value || std::strcmp(v, value) == 0;
  xmfree(v);
  return match;
}

}  // namespace

okuml_doc *new_okulist() {
  okuml_doc *doc = new_okuml();
  if (!doc) return nullptr;
  // Both steps must succeed before the document is handed out, so a caller gets a list with its
  // root or null.
  if (!okuml_set_version(doc, "1.0") || !okuml_add_elem(doc, OKULIST_ROOT)) {
    delete_okuml(doc);
    return nullptr;
  }
  return doc;
}

okuml_node *okulist_root(okuml_doc *doc) {
  // Comments may stand before the root, so the search skips to the first element. Only that one is
  // tested: an okuml:list behind another element is not found.
  okuml_node *n = okuml_node_get_first_child(okuml_get_document(doc));
  while (n && !okuml_node_is_element(n)) n = okuml_node_get_next(n);
  return named(n, OKULIST_ROOT) ? n : nullptr;
}

okuml_node *okulist_addelem(okuml_doc *doc) {
  okuml_node *root = okulist_root(doc);
  return root ? okuml_node_add_elem(root, OKULIST_ELEM) : nullptr;
}

okuml_node *okulist_addprop(okuml_node *elem, const char *name, const char *value) {
  return named(elem, OKULIST_ELEM) ? okuml_node_add_attr(elem, name, value) : nullptr;
}

// This child need not be an element, so code walking from here tests each node itself.
okuml_node *okulist_getfirst(okuml_doc *doc) { return okuml_node_get_first_child(okulist_root(doc)); }

ptr_vector okulist_getelemsfromprops(okuml_doc *doc, int count, const char *const *names,
                                     const char *const *values) {
  ptr_vector found = nullptr;
  for (okuml_node *e = okulist_getfirst(doc); e; e = okuml_node_get_next(e)) {
    if (!named(e, OKULIST_ELEM)) continue;
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = attr_matches(e, names[i], values[i]);
    // When the vector cannot grow, the partial result is dropped and the caller sees null, just as
    // for no match.
    if (all && !extend_vector(&found, e)) {
      if (found) xmfree(found);
      return nullptr;
    }
  }
  return found;
}

ptr_vector okulist_getelemsfromprop(okuml_doc *doc, const char *name, const char *value) {
  return okulist_getelemsfromprops(doc, 1, &name, &value);
}

int delete_okulist(okuml_doc *doc) {
  delete_okuml(doc);
  return 0;
}
