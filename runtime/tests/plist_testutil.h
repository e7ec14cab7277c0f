// Helpers shared by the property-list tests: pool copies of values and lists
// shown as text.
#pragma once
#include <cstring>
#include <string>

#include "runtime/memory.h"
#include "runtime/plist.h"

namespace plisttest {

// A pool copy of a text, as values handed to a list must be.
inline char *V(const char *s) {
  size_t n = std::strlen(s) + 1;
  char *p = static_cast<char *>(oku_malloc(static_cast<unsigned int>(n)));
  std::memcpy(p, s, n);
  return p;
}

// "A=1,B=2": a property chain in its order.
inline std::string chain(const plist_prop *p) {
  std::string out;
  for (; p; p = p->next) {
    if (!out.empty()) out += ",";
    out += std::string(p->name) + "=" + (p->value ? p->value : "(null)");
  }
  return out;
}

// "{A=1,B=2} {C=3}": the elements' chains in list order.
inline std::string elems(const plist *l) {
  std::string out;
  for (const plist_elem *e = l->elems; e; e = e->next) {
    if (!out.empty()) out += " ";
    out += "{" + chain(e->props) + "}";
  }
  return out;
}

}  // namespace plisttest
