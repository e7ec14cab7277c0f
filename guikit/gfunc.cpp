/*
 * Keeps the registry of functions by name and splits parameter texts into words. Each entry sits
 * both in a hash table, for the search by name, and in a list, newest first, for the walk and the
 * search by function. add_func goes through xaddmfunc, which makes the table at the first
 * registration.
 */
#include "guikit/gfunc.h"

#include <cstring>

#include "guikit/greport.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"

static constexpr int MODULE = 829;
static constexpr int TABLE_SIZE = 400;  // hini(400): 201 chains

htab *hcxfunc = nullptr;
static func_entry *pstart = nullptr;

func_entry *pxdfirst() { return pstart; }

int add_func(const char *name, xfunc function) {
  GUI_ASSERT(name, 0);
  if (!xaddmfunc(function, name)) {
    OKU_LOG(10, MODULE, 0, "Bad end: Can't add function %s", name);
    return 0;
  }
  return -1;
}

int xaddmfunc(xfunc function, const char *name) {
  // The entry's first word is the address of its name: the table's key.
  if (!hcxfunc && !(hcxfunc = hini(TABLE_SIZE, -1, nullptr))) return 0;
  auto *e = static_cast<func_entry *>(oku_malloc(sizeof(func_entry)));
  if (!e) return 0;
  e->name = name;
  e->function = function;
  // A refused entry is freed before it reaches the list, so the table and the list hold the same
  // entries.
  if (hinsx(hcxfunc, e, "Fonction") != 0) {
    xmfree(e);
    return 0;
  }
  e->next = pstart;
  pstart = e;
  return -1;
}

xfunc xgetmfunc(const char *name) {
  if (!name) return nullptr;
  auto *e = static_cast<func_entry *>(hlec(hcxfunc, name));
  return e ? e->function : nullptr;
}

// A null name is reported but still gets the stub when one is asked for, so a caller passing a
// non-zero stub never receives null.
xfunc get_func_ptr(const char *name, int stub) {
  xfunc f = nullptr;
  if (name) {
    f = xgetmfunc(name);
  } else {
    assert_error(__FILE__, __LINE__);
  }
  if (!f && stub) f = reinterpret_cast<xfunc>(&stubfn);
  return f;
}

const char *xgetnamfunc(xfunc function) {
  for (func_entry *e = pstart; e; e = e->next)
    if (e->function == function) return e->name;
  return nullptr;
}

int stubfn() {
  xspace("Unknown function", "MENU_SYNTAXE");
  return 0;
}

static bool separator(char c) { return c == ' ' || c == ','; }

// For "a, b" the count is 2 and the vector holds the copy, "a", "b" and null. A text of separators
// alone gives count 0 but still a vector to free.
char **make_params(const char *text, int *count, char ***vector) {
  OKU_LOG(80, MODULE, 0, "Making params for \"%s\" str (%d)\n", text ? text : "(null)",
          text ? static_cast<int>(std::strlen(text)) : 0);
  *count = 0;
  *vector = nullptr;
  if (!text || !*text) return nullptr;
  std::size_t len = std::strlen(text);
  char *copy = static_cast<char *>(oku_malloc(static_cast<unsigned>(len + 1)));
  if (!copy) {
    GUI_BAD_END(MODULE, "Can't allocate params.");
    return nullptr;
  }
  std::memcpy(copy, text, len + 1);
  // Words are counted first, so that the vector holds all of them whatever their number.
  int n = 0;
  for (std::size_t i = 0; i < len;) {
    while (i < len && separator(copy[i])) ++i;
    if (i == len) break;
    ++n;
    while (i < len && !separator(copy[i])) ++i;
  }
  // Two slots more than the words: the copy in front and the null at the end.
  auto **v = static_cast<char **>(oku_malloc(static_cast<unsigned>((n + 2) * sizeof(char *))));
  if (!v) {
    xmfree(copy);
    GUI_BAD_END(MODULE, "Can't allocate params.");
    return nullptr;
  }
  v[0] = copy;
  int k = 0;
  // Clearing the separators ends the word before them; the last word may end at the copy's own
  // null.
  for (std::size_t i = 0; i < len;) {
    while (i < len && separator(copy[i])) copy[i++] = '\0';
    if (i == len) break;
    v[++k] = copy + i;
    while (i < len && !separator(copy[i])) ++i;
  }
  v[n + 1] = nullptr;
  *count = n;
  *vector = v;
  return v;
}
