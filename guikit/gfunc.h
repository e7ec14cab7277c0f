// The function table: resource files, preference files and menus name code by
// text, and every module registers its functions under such names at start-up.
// Also the splitting of a menu item's parameter text into words.
#pragma once
#include "runtime/hashtab.h"

// A registered function, untyped: the caller knows its signature by the role of
// its name.
using xfunc = void (*)();

struct func_entry {
  const char *name;  // the caller's text, which must live as long as the process
  xfunc function;
  func_entry *next;  // the entry registered before
};

extern htab *hcxfunc;
// The newest entry (the head of the list of all entries).
func_entry *pxdfirst();

// Registers a function under a name; -1, or 0 (a null name, a name already
// registered: the first registration stays).
int add_func(const char *name, xfunc function);
template <class F>
int add_func(const char *name, F *function) {
  return add_func(name, reinterpret_cast<xfunc>(function));
}
int xaddmfunc(xfunc function, const char *name);
xfunc xgetmfunc(const char *name);
// The function of the name; for an unknown name the stub when stub is non-zero,
// else null.
xfunc get_func_ptr(const char *name, int stub);
// The newest name under which the function was registered, or null.
const char *xgetnamfunc(xfunc function);
// Stands for an unknown function: reports "Unknown function" and returns 0.
int stubfn();
// Splits a parameter text at spaces and commas: the vector holds the copy of the
// text (element 0, the storage of every word), the words and a closing null, and
// the caller frees element 0 and the vector. A null or empty text gives count 0
// and no vector.
char **make_params(const char *text, int *count, char ***vector);
