/*
 * Stores caller-owned records in chains whose heads sit at the start of the table's single block,
 * with further cells taken from a free list. Insertion, lookup and removal hash the key to a head,
 * then compare keys along the chain; insertion appends at the end and adds an extension block when
 * cells run out. A chain whose head holds no record is empty, a rule that removal keeps up and
 * lookup relies on. The table also holds the position of its walk, so one walk at a time can run
 * on it. With the check switch on, operations that call the damage test first verify the cell
 * links.
 */
#include "runtime/hashtab.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/hooks.h"
#include "runtime/memory.h"

int chk = 0;

// Without a key function the record's first word is itself the key's address, so it is read as a
// pointer, not as the key's bytes.
static const void *key_of(const htab *t, void *rec) {
  if (t->keyfn) return t->keyfn(rec);
  void *k;
  std::memcpy(&k, rec, sizeof k);
  return k;
}

// Text keys compare with their terminating zero byte, which is what strcmp does
// without reading past the shorter text. Most keys of a chain differ in their first
// byte: that one is compared here before the call.
static bool same_key(const htab *t, const void *a, const void *b) {
  if (t->keylen == -1) {
    const auto *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    return *x == *y && std::strcmp(x, y) == 0;
  }
  return std::memcmp(a, b, static_cast<std::size_t>(t->keylen)) == 0;
}

static bool damaged(htab *t) { return chk && hbad(t, "htab") != 0; }

// Each step multiplies by 8 and adds the byte as a signed value, wrapping at 32 bits. For "ab"
// that is 97 * 8 + 98 = 874, which in a table of 6 chains gives chain 4. A fixed-length key also
// stops at a zero byte; bytes after it do not affect the chain, but same_key still compares them.
int hcod(htab *t, const void *key, int len) {
  if (!t || !key || t->nchain <= 0) return 0;
  auto *k = static_cast<const signed char *>(key);
  std::uint32_t h = 0;
  for (int i = 0; i < len && k[i] != 0; i++) h = h * 8 + static_cast<std::uint32_t>(static_cast<int>(k[i]));
  return static_cast<int>(h % static_cast<std::uint32_t>(t->nchain));
}

// A text key's hash runs to its zero byte, where hcod stops anyway: its length is
// not measured first.
static int chain_of(htab *t, const void *key) { return hcod(t, key, t->keylen == -1 ? INT_MAX : t->keylen); }

// A size of 10 gives 6 chain heads and 4 free cells; sizes 0 to 2 give one head and one free cell.
// The size check before mymalloc is needed because the byte count is cast to unsigned, which would
// cut a larger one.
htab *hini(int size, int keylen, hkeyfn keyfn) {
  if (size < 0 || keylen < -1 || keylen > 500) return nullptr;
  if (size < 2) size = 2;
  int nchain = size == 2 ? 1 : size / 2 + 1;
  std::size_t bytes = sizeof(htab) + sizeof(hcell) * static_cast<std::size_t>(size);
  if (bytes > 0xFFFFFFFFu) return nullptr;
  auto *t = static_cast<htab *>(mymalloc(static_cast<unsigned>(bytes)));
  if (!t) return nullptr;
  t->nchain = nchain;
  t->keylen = keylen;
  t->keyfn = keyfn;
  t->removable = 1;
  t->ext = nullptr;
  t->walk_chain = -1;
  t->walk_next = nullptr;
  t->ncell = size;
  hcell *c = t->cells();
  for (int i = 0; i < size; i++) {
    c[i].rec = nullptr;
    c[i].next = i >= nchain && i + 1 < size ? &c[i + 1] : nullptr;
  }
  t->freecell = nchain < size ? &c[nchain] : nullptr;
  return t;
}

htab *hini2(int size, int keylen, hkeyfn keyfn) {
  htab *t = hini(size, keylen, keyfn);
  if (t) t->removable = 0;
  return t;
}

static int ext_cells(const hcell *block) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(block->rec));
}

// The first cell of the block is spent on the link, so k = 19 adds 18 usable cells. They go in
// front of any cells still free, and existing cells do not move, so pointers to them stay valid.
int hext(htab *t, int k) {
  if (!t || k < 0 || damaged(t)) return 5;
  int m = k < 2 ? 2 : k;
  auto *block = static_cast<hcell *>(mymalloc(static_cast<unsigned>(sizeof(hcell) * static_cast<std::size_t>(m))));
  if (!block) return 5;
  block[0].rec = reinterpret_cast<void *>(static_cast<std::intptr_t>(m));
  block[0].next = nullptr;
  hcell **tail = &t->ext;
  while (*tail) tail = &(*tail)->next;
  *tail = block;
  for (int i = 1; i < m; i++) {
    block[i].rec = nullptr;
    block[i].next = i + 1 < m ? &block[i + 1] : t->freecell;
  }
  t->freecell = &block[1];
  return 0;
}

// The whole chain is searched before a cell is taken, which both finds a duplicate and leaves
// `last` at the end for the append. After an extension the loop runs again and finds a free cell,
// since even the smallest block brings one.
int hins(htab *t, void *rec) {
  if (!t || !rec) return 1;
  if (damaged(t)) return 2;
  const void *key = key_of(t, rec);
  if (!key) return 1;
  int i = chain_of(t, key);
  hcell *heads = t->cells();
  for (;;) {
    hcell *head = &heads[i];
    if (!head->rec) {
      head->rec = rec;
      return 0;
    }
    hcell *last = head;
    for (hcell *c = head; c; c = c->next) {
      if (same_key(t, key_of(t, c->rec), key)) return 3;
      last = c;
    }
    hcell *cell = t->freecell;
    if (cell) {
      t->freecell = cell->next;
    } else if (!t->removable) {
      // A borrowed head serves its own chain and the one it was linked into. Removing from it
      // could break either chain, hence this is limited to tables that refuse removals.
      for (int j = 0; j < t->nchain && !cell; j++)
        if (!heads[j].rec) cell = &heads[j];
    }
    if (cell) {
      cell->rec = rec;
      cell->next = nullptr;
      last->next = cell;
      return 0;
    }
    if (hext(t, t->nchain / 2) != 0) return 4;
  }
}

void *hlec(htab *t, const void *key) {
  if (!t || !key || damaged(t)) return nullptr;
  hcell *head = &t->cells()[chain_of(t, key)];
  // An empty head has no record to take a key from, so this test must come before the loop.
  if (!head->rec) return nullptr;
  for (hcell *c = head; c; c = c->next)
    if (same_key(t, key_of(t, c->rec), key)) return c->rec;
  return nullptr;
}

static void to_free_list(htab *t, hcell *c) {
  c->rec = nullptr;
  c->next = t->freecell;
  t->freecell = c;
}

int hsup(htab *t, const void *key) {
  if (!t || !key) return 1;
  if (damaged(t)) return 2;
  if (!t->removable) return 5;
  hcell *head = &t->cells()[chain_of(t, key)];
  if (!head->rec) return 6;
  hcell *prev = nullptr;
  hcell *c = head;
  while (c && !same_key(t, key_of(t, c->rec), key)) {
    prev = c;
    c = c->next;
  }
  if (!c) return 6;
  // The head is part of the table's block and cannot be unlinked. Its successor's record is copied
  // into it and the successor's cell is freed, so a non-empty chain keeps a filled head.
  if (!prev) {
    hcell *succ = head->next;
    if (!succ) {
      head->rec = nullptr;
    } else {
      head->rec = succ->rec;
      head->next = succ->next;
      // The record the walk was to answer next now sits in the head. Without this step, removing
      // the record just answered would send the walk into a freed cell.
      if (t->walk_next == succ) t->walk_next = head;
      to_free_list(t, succ);
    }
  } else {
    prev->next = c->next;
    if (t->walk_next == c) t->walk_next = c->next;
    to_free_list(t, c);
  }
  return 0;
}

void mymyfree(void *block) {
  auto *b = static_cast<hcell *>(block);
  while (b) {
    // The link is read before the block holding it is freed.
    hcell *next = b->next;
    myfree(b);
    b = next;
  }
}

int hfin(htab *t) {
  if (!t || damaged(t)) return 5;
  mymyfree(t->ext);
  myfree(t);
  return 0;
}

// Finishes the current chain through walk_next, then looks for the next filled head. walk_next
// already points past the answered record, which lets hsup remove that record during a walk.
void *hnext(htab *t) {
  if (!t) return nullptr;
  if (hcell *c = t->walk_next) {
    t->walk_next = c->next;
    return c->rec;
  }
  hcell *heads = t->cells();
  int i = t->walk_chain + 1;
  while (i < t->nchain && !heads[i].rec) i++;
  if (i >= t->nchain) {
    t->walk_chain = t->nchain;
    return nullptr;
  }
  t->walk_chain = i;
  t->walk_next = heads[i].next;
  return heads[i].rec;
}

void *hfirst(htab *t) {
  if (!t) return nullptr;
  t->walk_chain = -1;
  t->walk_next = nullptr;
  return hnext(t);
}

void hins2(htab *t, void *rec) {
  if (hins(t, rec) == 4 && hext(t, 19) == 0) hins(t, rec);
}

// The record's first word must be null or the address of a text, because the messages print it as
// the name.
int hinsx(htab *t, void *rec, const char *what) {
  char msg[1024];
  const char *name = "";
  if (rec) std::memcpy(&name, rec, sizeof name);
  if (!name) name = "";
  if (!what) what = "";
  int code = hins(t, rec);
  if (code == 4) {
    if (hext(t, 19) != 0) {
      std::snprintf(msg, sizeof msg, "Error symbol table, %s `%s'", what, name);
      xspace(msg, "HINSX");
      return 4;
    }
    code = hins(t, rec);
    if (code != 0) {
      std::snprintf(msg, sizeof msg, "Error hinsx %s `%s': %d", what, name, code);
      xspace(msg, "HINSX");
    }
    return code;
  }
  if (code == 3) {
    std::snprintf(msg, sizeof msg, "Error, %s: `%s' twice!", what, name);
    xspace(msg, "HINSX");
  } else if (code != 0) {
    std::snprintf(msg, sizeof msg, "Internal error hinsx %s `%s': %d", what, name, code);
    xspace(msg, "HINSX");
  }
  return code;
}

void hchk(int flag) { chk = flag; }

// True when c is one of the cells of the table's block or of an extension block
// (an extension block's link cell excluded).
static bool in_bounds(htab *t, const hcell *c) {
  auto inside = [c](const hcell *first, int count) {
    auto a = reinterpret_cast<std::uintptr_t>(c), lo = reinterpret_cast<std::uintptr_t>(first);
    return a >= lo && a < lo + sizeof(hcell) * static_cast<std::size_t>(count) && (a - lo) % sizeof(hcell) == 0;
  };
  if (inside(t->cells(), t->ncell)) return true;
  for (const hcell *b = t->ext; b; b = b->next)
    if (inside(b + 1, ext_cells(b) - 1)) return true;
  return false;
}

int hbad(htab *t, const char *what) {
  if (!what) what = "";
  if (!t) {
    std::fprintf(stderr, "hchk / %s : NILPTR", what);
    return 2;
  }
  // Every walk is bounded by the number of cells, so a looping chain is found
  // as well (it is reported at the cell where the count ran out).
  long total = t->ncell;
  // A block with a bad count still adds 1, so the sum keeps growing and the loop ends even if the
  // blocks link in a circle.
  for (const hcell *b = t->ext; b && total < 0x7fffffff; b = b->next) total += ext_cells(b) > 0 ? ext_cells(b) : 1;
  auto bad = [&](const hcell *c) {
    std::fprintf(stderr, "hchk / %s (%lxH): ptr %lxH hors bornes", what,
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(t)),
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(c)));
    return 2;
  };
  // The bounds test comes before the loop reads c->next, so a stray pointer is reported, not
  // followed.
  auto walk = [&](const hcell *c) {
    for (long steps = 0; c; c = c->next, steps++)
      if (steps > total || !in_bounds(t, c)) return bad(c);
    return 0;
  };
  hcell *heads = t->cells();
  for (int i = 0; i < t->nchain; i++)
    if (heads[i].rec && walk(heads[i].next)) return 2;
  return walk(t->freecell);
}
