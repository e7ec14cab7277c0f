/*
 * Resolves settings by name from the environment, a hash table of keyword/value records and a
 * property list, in that order. Preference files fill the table at start-up through setup_prefs,
 * and addpref later adds to it or replaces values in it. Lookups hand back pointers to stored
 * text, not copies, so a value found in the table is valid only until addpref replaces it.
 */
#include "runtime/prefs.h"

#include <cstring>
#include <string>

#include "runtime/hashtab.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

htab *preftab = nullptr;
plist *pnlplist = nullptr;

namespace {
constexpr int kModule = 60;
constexpr int kTableSize = 201;

// A new record with copies of both texts; null when memory runs out.
preference *new_preference(const char *keyword, const char *value) {
  // Both copies are attempted before either is checked, so a failure of one still frees the other
  // along with the record.
  auto *p = static_cast<preference *>(oku_malloc(sizeof(preference)));
  if (!p) return nullptr;
  p->keyword = merge_str(keyword, nullptr);
  p->value = merge_str(value, nullptr);
  if (p->keyword && p->value) return p;
  if (p->keyword) xmfree(p->keyword);
  if (p->value) xmfree(p->value);
  xmfree(p);
  return nullptr;
}

void free_preference(preference *p) {
  xmfree(p->keyword);
  xmfree(p->value);
  xmfree(p);
}

// Reads the pairs of an open preference file into preftab.
void read_pairs(FILE *f) {
  nlscarlu = 0;
  for (;;) {
    int kind = getmot(f);
    // Any other token, the end of the source included, stops the reading without a warning.
    if (kind != MOT_WORD && kind != MOT_QUOTED) return;
    // The next getmot overwrites nlsmotlu, so the keyword is copied first.
    std::string keyword = nlsmotlu;
    if (getmot(f) != MOT_QUOTED) {
      OKU_LOG(40, kModule, 40, "Warning - error in preference file on keyword %s", keyword.c_str());
      return;
    }
    preference *p = new_preference(keyword.c_str(), nlsmotlu);
    if (!p || hinsx(preftab, p, "Preferences") != 0) {
      OKU_LOG(40, kModule, 50, "Warning - could not insert preference %s, value %s ", keyword.c_str(),
              nlsmotlu);
      // A refused record still belongs to this function; it is freed and reading goes on with the
      // next pair.
      if (p) free_preference(p);
      continue;
    }
    OKU_LOG(80, kModule, 60, "Adding preference %s, value %s", p->keyword, p->value);
  }
}
}  // namespace

// An existing table is reused, so several preference files add up in it and the file read first
// takes precedence.
int setup_preftab() {
  if (!preftab) preftab = hini(kTableSize, -1, nullptr);
  return preftab ? -1 : 0;
}

int setup_prefs(const char *name) {
  OKU_LOG(80, kModule, 20, "Looking for preference file in path %s", pathapplic);
  FILE *f = xpathfopen(name, nullptr, ".prf", "r", pathapplic);
  if (!f) {
    OKU_LOG(40, kModule, 20, "Can't find file %s %s", name, pathapplic);
    OKU_LOG(60, kModule, 70, "Bad end");
    return 0;
  }
  OKU_LOG(80, kModule, 30, "Preference file %s found", thepath);
  if (!setup_preftab()) {
    OKU_LOG(10, kModule, 80, "Error");
    memclose(f);
    return -2;
  }
  read_pairs(f);
  memclose(f);
  pfngetpref = nlppref;
  OKU_LOG(60, kModule, 70, "Normal end");
  return -1;
}

char *search_in_preftab(const char *keyword) {
  if (!preftab || !keyword) return nullptr;
  auto *p = static_cast<preference *>(hlec(preftab, keyword));
  return p ? p->value : nullptr;
}

char *nlppref(const char *name) {
  if (char *v = mygetenv(name)) return v;
  if (char *v = search_in_preftab(name)) return v;
  if (pnlplist && name) {
    // A null slot means no such property, whereas the slot's content is the value itself.
    if (char **slot = xlgetprop(pnlplist, name)) return *slot;
  }
  return nullptr;
}

char *getpref(const char *name) { return nlppref(name); }

int addpref(const char *text) {
  if (!preftab || !text) return 0;
  const char *eq = std::strchr(text, '=');
  if (!eq) return 0;
  // Only the first "=" separates: "A=b=c" gives keyword "A" and value "b=c".
  std::string keyword(text, eq - text);
  const char *value = eq + 1;
  if (auto *p = static_cast<preference *>(hlec(preftab, keyword.c_str()))) {
    // Copying before freeing keeps the old value in place when memory runs out.
    char *copy = merge_str(value, nullptr);
    if (!copy) return 0;
    xmfree(p->value);
    p->value = copy;
    return -1;
  }
  preference *p = new_preference(keyword.c_str(), value);
  if (!p || hins(preftab, p) != 0) {
    OKU_LOG(10, kModule, 90, "Warning - could not insert preference %s, value %s", keyword.c_str(), value);
    if (p) free_preference(p);
    return 0;
  }
  OKU_LOG(60, kModule, 100, "Adding preference %s, value %s", p->keyword, p->value);
  return -1;
}
