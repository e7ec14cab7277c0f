// Property lists: records, insertion and removal, look-ups, sorting and copying.
#include "runtime/plist.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

void *(*pgetnfn)(unsigned int size) = nullptr;
int (*pfrenfn)(void *rec) = nullptr;

const char *psortname = nullptr;
int column_sort = 0;
int xsort_order = 1;

static const char NOM[] = "NOM";

// ---------------------------------------------------------------------------
// Records and texts

static void nomem() { xspace("Memory allocation problem", "XMALLOC"); }

// Element and property records: from the hooks when a program set them, else
// carved from the arena (a null arena: plain pool blocks).
static void *getrec(unsigned int size, xmem_arena *arena = nullptr) {
  void *p = pgetnfn ? pgetnfn(size) : xmem_carve(arena, size);
  if (!p) nomem();
  return p;
}

static void freerec(void *p) {
  if (pfrenfn)
    pfrenfn(p);
  else
    xmfree(p);
}

// A pool copy of a text; null when the text is null or memory is exhausted.
static char *copytext(const char *s) { return s ? pool_copy(s, std::strlen(s)) : nullptr; }

static void freetext(char *s) {
  if (s) xmfree(s);
}

static bool badname(const char *name) { return !name || !*name; }

// The size of a property record with a name of nlen bytes right behind it.
static unsigned recsize(size_t nlen) { return static_cast<unsigned>(sizeof(plist_prop) + nlen + 1); }

// The property record made in `block` (of recsize(nlen) bytes), its name's nlen
// bytes copied right behind it.
static plist_prop *fillprop(void *block, const char *name, size_t nlen, char *value, long word) {
  auto *p = static_cast<plist_prop *>(block);
  char *n = reinterpret_cast<char *>(p + 1);
  std::memcpy(n, name, nlen);
  n[nlen] = '\0';
  p->name = n;
  p->next = nullptr;
  p->value = value;
  p->word = word;
  return p;
}

// A property record with a copy of the name's nlen bytes right behind it, in one
// block carved from the arena; with record hooks set, the hooks' record and a
// carved name. Reported and null on failure.
static plist_prop *makeprop(const char *name, size_t nlen, char *value, long word, xmem_arena *arena) {
  if (!pgetnfn) {
    void *block = getrec(recsize(nlen), arena);
    return block ? fillprop(block, name, nlen, value, word) : nullptr;
  }
  char *n = carve_copy(arena, name, nlen);
  if (!n) {
    nomem();
    return nullptr;
  }
  auto *p = static_cast<plist_prop *>(getrec(sizeof(plist_prop), arena));
  if (!p) {
    xmfree(n);
    return nullptr;
  }
  p->name = n;
  p->next = nullptr;
  p->value = value;
  p->word = word;
  return p;
}

static plist_prop *newprop(const char *name, char *value, long word) {
  return makeprop(name, std::strlen(name), value, word, nullptr);
}

// A name kept right behind its record goes with the record.
static void freeprop(plist_prop *p) {
  freetext(p->value);
  if (p->name != reinterpret_cast<char *>(p + 1)) freetext(p->name);
  freerec(p);
}

static void freechain(plist_prop *p) {
  while (p) {
    plist_prop *next = p->next;
    freeprop(p);
    p = next;
  }
}

// Whether a property is named `name`: the first bytes told apart without a call.
static bool named(const plist_prop *p, const char *name) {
  return p->name[0] == name[0] && std::strcmp(p->name, name) == 0;
}

static plist_prop *findprop(plist_prop *p, const char *name) {
  if (!name) return nullptr;
  for (; p; p = p->next)
    if (named(p, name)) return p;
  return nullptr;
}

// Chain of an element for look-ups: none for a null element or an end marker.
static plist_prop *chain(plist_elem *e) { return (!e || plist_is_end_marker(e)) ? nullptr : e->props; }

static bool sametext(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Unlinks `p` from the chain starting at *head; false when it is not there.
static bool unlinkprop(plist_prop **head, plist_prop *p) {
  for (plist_prop **pp = head; *pp; pp = &(*pp)->next)
    if (*pp == p) {
      *pp = p->next;
      return true;
    }
  return false;
}

static void pushprop(plist_prop **head, plist_prop *p) {
  p->next = *head;
  *head = p;
}

static void appendprop(plist_prop **head, plist_prop *p) {
  plist_prop **pp = head;
  while (*pp) pp = &(*pp)->next;
  *pp = p;
}

// ---------------------------------------------------------------------------
// Element links. An end marker keeps its first word: links never overwrite it,
// and the element before one is found by walking from the head.

static void setprev(plist_elem *e, plist_elem *prev) {
  if (e && !plist_is_end_marker(e)) e->prev = prev;
}

static plist_elem *prevof(plist *list, plist_elem *e) {
  if (!plist_is_end_marker(e)) return e->prev;
  plist_elem *p = list ? list->elems : nullptr;
  if (p == e) return nullptr;
  while (p && p->next != e) p = p->next;
  return p;
}

static plist_elem *newelem(xmem_arena *arena = nullptr) {
  auto *e = static_cast<plist_elem *>(getrec(sizeof(plist_elem), arena));
  if (e) {
    e->prev = nullptr;
    e->next = nullptr;
    e->props = nullptr;
    e->data = nullptr;
  }
  return e;
}

// Links `e` between `prev` (null: the list head) and `next`.
static void linkbetween(plist *list, plist_elem *prev, plist_elem *e, plist_elem *next) {
  e->prev = prev;
  e->next = next;
  if (prev)
    prev->next = e;
  else
    list->elems = e;
  setprev(next, e);
}

static void unlinkelem(plist *list, plist_elem *e) {
  plist_elem *prev = prevof(list, e);
  if (prev)
    prev->next = e->next;
  else
    list->elems = e->next;
  setprev(e->next, prev);
}

static void freeelems(plist_elem *e) {
  while (e) {
    plist_elem *next = e->next;
    freechain(e->props);
    freerec(e);
    e = next;
  }
}

// ---------------------------------------------------------------------------
// Creation and release

plist *newlist() {
  auto *l = static_cast<plist *>(oku_malloc(sizeof(plist)));
  char *name = l ? copytext("") : nullptr;
  if (!name) {
    if (l) xmfree(l);
    nomem();
    return nullptr;
  }
  l->name = name;
  l->kind = 10;
  l->elems = nullptr;
  l->props = nullptr;
  return l;
}

int freelist(plist *list) {
  if (!list) return 0;
  razlist(list);
  razlprops(list);
  freetext(list->name);
  xmfree(list);
  return -1;
}

int rfreelist(plist *list) { return freelist(list); }

int razlist(plist *list) {
  if (!list) return 0;
  freeelems(list->elems);
  list->elems = nullptr;
  return -1;
}

int razlprops(plist *list) {
  if (list) {
    freechain(list->props);
    list->props = nullptr;
  }
  return -1;
}

int freeelem(plist_elem *elem) {
  if (!elem) return 0;
  freechain(elem->props);
  freerec(elem);
  return -1;
}

int rfreeelem(plist_elem *elem) {
  freeelem(elem);
  return -1;
}

// ---------------------------------------------------------------------------
// Elements

plist_elem *xaddelem(plist *list) { return xpielem_carved(nullptr, list, nullptr); }

plist_elem *xpielem(plist_elem *after, plist *list) { return xpielem_carved(after, list, nullptr); }

plist_elem *xpielem_carved(plist_elem *after, plist *list, xmem_arena *arena) {
  if (!list) return nullptr;
  plist_elem *e = newelem(arena);
  if (e) linkbetween(list, after, e, after ? after->next : list->elems);
  return e;
}

void xinselem(plist_elem **cursor, plist *list) {
  if (!cursor || !list) return;
  plist_elem *e;
  if (!list->elems || !*cursor) {
    e = xaddelem(list);
  } else {
    e = newelem();
    if (e) linkbetween(list, prevof(list, *cursor), e, *cursor);
  }
  if (e) *cursor = e;
}

plist_elem *xistelem(plist_elem *elem, plist *list) {
  if (!list) return nullptr;
  if (!elem) return xaddelem(list);
  plist_elem *cursor = elem;
  xinselem(&cursor, list);
  return cursor == elem ? nullptr : cursor;
}

int xremelem(plist_elem **cursor, plist *list) {
  if (!cursor || !*cursor || !list) return 0;
  plist_elem *e = *cursor;
  plist_elem *prev = prevof(list, e);
  plist_elem *next = e->next;
  unlinkelem(list, e);
  e->next = nullptr;
  freeelems(e);
  *cursor = next ? next : prev;
  return -1;
}

plist_elem *xrmvelem(plist_elem *elem, plist *list) {
  if (!elem || !list) return nullptr;
  xremelem(&elem, list);
  return elem;
}

plist_elem *xswapelem(plist_elem *elem, plist *list, const char *name) {
  if (!elem || !list || plist_is_end_marker(elem)) return nullptr;
  plist_elem *other = elem->next;
  if (name)
    while (other && !plist_is_end_marker(other) && !findprop(other->props, name)) other = other->next;
  if (!other || plist_is_end_marker(other)) return nullptr;

  plist_elem *before = prevof(list, elem);
  plist_elem *after = other->next;
  if (elem->next == other) {
    unlinkelem(list, other);
    linkbetween(list, before, other, elem);
  } else {
    plist_elem *mid = elem->next;       // first element between the two
    plist_elem *midend = prevof(list, other);  // last element between the two
    linkbetween(list, before, other, mid);
    midend->next = elem;
    elem->prev = midend;
    elem->next = after;
    setprev(after, elem);
  }
  return other;
}

// ---------------------------------------------------------------------------
// Properties of an element

plist_prop *xputprop(plist_elem *elem, const char *name, char *value, long word) {
  if (!elem || badname(name)) return nullptr;
  plist_prop *p = newprop(name, value, word);
  if (p) pushprop(&elem->props, p);
  return p;
}

plist_prop *xputprop_carved(plist_elem *elem, const char *name, size_t nlen, char *value, xmem_arena *arena) {
  if (!elem || !name || nlen == 0) return nullptr;
  plist_prop *p = makeprop(name, nlen, value, 0, arena);
  if (p) pushprop(&elem->props, p);
  return p;
}

plist_prop *xputcopy_carved(plist_elem *elem, const char *name, size_t nlen, const char *text, size_t len,
                            xmem_arena *arena) {
  if (!elem || !name || nlen == 0) return nullptr;
  char *value = carve_copy(arena, text, len);
  plist_prop *p = value ? xputprop_carved(elem, name, nlen, value, arena) : nullptr;
  if (!p && value) xmfree(value);
  return p;
}

plist_prop *xaddprop(plist_elem *elem, const char *name, char *value, long word) {
  if (!elem || badname(name)) return nullptr;
  plist_prop *p = newprop(name, value, word);
  if (p) appendprop(&elem->props, p);
  return p;
}

char **xgetprop(plist_elem *elem, const char *name) {
  plist_prop *p = findprop(chain(elem), name);
  return p ? &p->value : nullptr;
}

plist_prop *xgetpnode(plist_elem *elem, const char *name) { return findprop(chain(elem), name); }

void xgetvalues(plist_elem *elem, const char *const *names, size_t count, const char **values) {
  if (count > 64) count = 64;
  for (size_t i = 0; i < count; ++i) values[i] = nullptr;
  const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  std::uint64_t seen = 0;
  for (plist_prop *p = chain(elem); p && seen != all; p = p->next)
    for (size_t i = 0; i < count; ++i)
      if (!(seen >> i & 1) && named(p, names[i])) {
        seen |= std::uint64_t{1} << i;
        values[i] = p->value;
        break;
      }
}

plist_prop *xnextpnode(plist_prop *prop, const char *name) {
  return prop ? findprop(prop->next, name) : nullptr;
}

plist_prop *xegetpnode(plist_elem *elem, const char *value, const char *name) {
  for (plist_prop *p = findprop(chain(elem), name); p; p = findprop(p->next, name))
    if (!value || sametext(p->value, value)) return p;
  return nullptr;
}

plist_prop *xengetpnode(plist_elem *elem, const char *text, const char *name) {
  for (plist_prop *p = findprop(chain(elem), name); p; p = findprop(p->next, name))
    if (!text || (p->value && std::strncmp(p->value, text, std::strlen(p->value)) == 0)) return p;
  return nullptr;
}

// The common body of updprop/xmodprop/xmodaddprop: the new text is copied first,
// and the old value is only freed once the copy exists. One walk finds the property
// or the end of the chain.
static int setprop(plist_elem *elem, const char *name, const char *text, bool at_end) {
  if (!elem || badname(name)) return 0;
  char *copy = copytext(text);
  if (!copy) return 0;
  plist_prop **link = &elem->props;
  for (; *link; link = &(*link)->next)
    if (named(*link, name)) {
      freetext((*link)->value);
      (*link)->value = copy;
      return -1;
    }
  plist_prop *p = newprop(name, copy, 0);
  if (!p) {
    xmfree(copy);
    return 0;
  }
  if (at_end)
    *link = p;
  else
    pushprop(&elem->props, p);
  return -1;
}

int updprop(plist_elem *elem, const char *name, const char *text) {
  if (!text || !*text) return xremprop(elem, name);
  return setprop(elem, name, text, false);
}

int xmodprop(plist_elem *elem, const char *name, const char *text) {
  if (!text) return xremprop(elem, name);
  return setprop(elem, name, text, false);
}

int xmodaddprop(plist_elem *elem, const char *name, const char *text) {
  if (!text) return xremprop(elem, name);
  return setprop(elem, name, text, true);
}

int xremprop(plist_elem *elem, const char *name) {
  if (!elem) return 0;
  plist_prop *p = findprop(elem->props, name);
  if (!p) return 0;
  unlinkprop(&elem->props, p);
  freeprop(p);
  return -1;
}

int xrmpprop(plist_elem *elem, plist_prop *prop) {
  if (!elem || !prop || !unlinkprop(&elem->props, prop)) return 0;
  freeprop(prop);
  return -1;
}

// Copies of the chain `from` carved from the arena in the order in which their new
// chain reads them, each record followed by its value: walks along the copy and its
// release then go forward through memory instead of jumping back at every property.
// Pushed (the chain reversed, ahead of *head's own, as pushcopies makes it) or, with
// in_order, the chain as it stands put behind *head's own, which must not hold any of
// its names. False, nothing made, when the chain is long, a name or value large, the
// copies do not fit together in one arena block, or (in order) a value is null, a
// word set or a name comes twice.
static bool carveinorder(plist_prop **head, const plist_prop *from, xmem_arena *arena, bool in_order = false) {
  constexpr size_t MOST = 64;
  struct piece {
    const plist_prop *src;
    size_t nlen, vlen;
  } pieces[MOST];
  unsigned sizes[2 * MOST];
  void *blocks[2 * MOST];
  size_t n = 0;
  for (; from; from = from->next) {
    if (n == MOST || (in_order && (!from->value || from->word))) return false;
    const size_t nlen = std::strlen(from->name);
    if (in_order)
      for (size_t j = 0; j < n; ++j)
        if (pieces[j].nlen == nlen && std::memcmp(pieces[j].src->name, from->name, nlen) == 0) return false;
    pieces[n++] = {from, nlen, from->value ? std::strlen(from->value) : 0};
  }
  if (n == 0) return true;
  // Pushed, the last of the chain is pushed last and so read first.
  auto piece_at = [&](size_t k) -> const piece & { return in_order ? pieces[k] : pieces[n - 1 - k]; };
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    const piece &c = piece_at(i);
    if (c.nlen >= UINT_MAX - sizeof(plist_prop) || c.vlen >= UINT_MAX) return false;
    sizes[k++] = recsize(c.nlen);
    if (c.src->value) sizes[k++] = static_cast<unsigned>(c.vlen + 1);
  }
  if (!xmem_carve_run(arena, sizes, k, blocks)) return false;
  plist_prop *first = nullptr, **tail = &first;
  k = 0;
  for (size_t i = 0; i < n; ++i) {
    const piece &c = piece_at(i);
    plist_prop *p = fillprop(blocks[k++], c.src->name, c.nlen, nullptr, c.src->word);
    if (c.src->value) {
      p->value = static_cast<char *>(blocks[k++]);
      std::memcpy(p->value, c.src->value, c.vlen + 1);
    }
    *tail = p;
    tail = &p->next;
  }
  if (in_order) {
    appendprop(head, first);
  } else {
    *tail = *head;
    *head = first;
  }
  return true;
}

// Pushes copies of the chain `from` onto *head in chain order, records, names and
// values carved from the arena (a null arena: pool blocks); a value that cannot be
// copied is stored as null. false when a record cannot be made.
static bool pushcopies(plist_prop **head, const plist_prop *from, xmem_arena *arena = nullptr) {
  if (arena && !pgetnfn && carveinorder(head, from, arena)) return true;
  for (; from; from = from->next) {
    char *value = from->value ? carve_copy(arena, from->value, std::strlen(from->value)) : nullptr;
    plist_prop *p = makeprop(from->name, std::strlen(from->name), value, from->word, arena);
    if (!p) {
      freetext(value);
      return false;
    }
    pushprop(head, p);
  }
  return true;
}

int xelmcpy(plist_elem *dst, plist_elem *src) { return xelmcpy_carved(dst, src, nullptr); }

int xelmcpy_carved(plist_elem *dst, plist_elem *src, xmem_arena *arena) {
  if (!dst || !src || plist_is_end_marker(dst) || plist_is_end_marker(src)) return 0;
  return pushcopies(&dst->props, src->props, arena) ? -1 : 0;
}

bool xelmcpy_inorder_carved(plist_elem *dst, plist_elem *src, xmem_arena *arena) {
  if (!dst || !src || !arena || pgetnfn || plist_is_end_marker(dst) || plist_is_end_marker(src) || dst->props)
    return false;
  return carveinorder(&dst->props, src->props, arena, true);
}

// ---------------------------------------------------------------------------
// List-level properties

plist_prop *xlputprop(plist *list, const char *name, char *value, long word) {
  if (!list || badname(name)) return nullptr;
  plist_prop *p = newprop(name, value, word);
  if (p) pushprop(&list->props, p);
  return p;
}

char **xlgetprop(plist *list, const char *name) {
  plist_prop *p = xlgetpnode(list, name);
  return p ? &p->value : nullptr;
}

char **xlgetpropval(plist *list, const char *name, const char *value) {
  if (!list) return nullptr;
  for (plist_prop *p = findprop(list->props, name); p; p = findprop(p->next, name))
    if (sametext(p->value, value)) return &p->value;
  return nullptr;
}

plist_prop *xlgetpnode(plist *list, const char *name) {
  return list ? findprop(list->props, name) : nullptr;
}

plist_prop *xlegetpnode(plist *list, const char *value, const char *name) {
  if (!list) return nullptr;
  for (plist_prop *p = findprop(list->props, name); p; p = findprop(p->next, name))
    if (!value || sametext(p->value, value)) return p;
  return nullptr;
}

int xlmodprop(plist *list, const char *name, const char *text) {
  if (!list || badname(name) || !text) return 0;
  if (plist_prop *p = findprop(list->props, name)) {
    freetext(p->value);
    p->value = copytext(text);
    return -1;
  }
  char *copy = copytext(text);
  if (!xlputprop(list, name, copy)) {
    freetext(copy);
    return 0;
  }
  return -1;
}

int xlmodiprop(plist *list, const char *name, char *value) {
  if (!list || badname(name)) return 0;
  if (plist_prop *p = findprop(list->props, name)) {
    p->value = value;
    return -1;
  }
  return xlputprop(list, name, value) ? -1 : 0;
}

int xlrmvprop(plist *list, const char *name) {
  if (!list || badname(name)) return 0;
  plist_prop *p = findprop(list->props, name);
  if (!p) return 0;
  unlinkprop(&list->props, p);
  freeprop(p);
  return -1;
}

int xlrmviprop(plist *list, const char *name) {
  if (!list || badname(name)) return 0;
  plist_prop *p = findprop(list->props, name);
  if (!p) return 0;
  unlinkprop(&list->props, p);
  p->value = nullptr;
  freeprop(p);
  return -1;
}

int xlrmpprop(plist *list, plist_prop *prop) {
  if (!list || !prop || !unlinkprop(&list->props, prop)) return 0;
  freeprop(prop);
  return -1;
}

// ---------------------------------------------------------------------------
// Walking and finding

static bool live(const plist_elem *e) { return e && !plist_is_end_marker(e); }

static const char *orNOM(const char *name) { return badname(name) ? NOM : name; }

plist_elem *xefirstelm(plist *list, const char *name) {
  if (!list || !name) return nullptr;
  for (plist_elem *e = list->elems; e; e = e->next)
    if (findprop(chain(e), name)) return e;
  return nullptr;
}

plist_elem *xfirstelm(plist *list) {
  if (!list) return nullptr;
  for (plist_elem *e = list->elems; live(e); e = e->next)
    if (findprop(e->props, NOM)) return e;
  return nullptr;
}

plist_elem *xenextelm(plist_elem *elem, const char *name) {
  if (!live(elem)) return nullptr;
  name = orNOM(name);
  for (plist_elem *e = elem->next; live(e); e = e->next)
    if (findprop(e->props, name)) return e;
  return nullptr;
}

plist_elem *xeprevelm(plist_elem *elem, const char *name) {
  if (!live(elem)) return nullptr;
  name = orNOM(name);
  for (plist_elem *e = elem->prev; live(e); e = e->prev)
    if (findprop(e->props, name)) return e;
  return nullptr;
}

plist_elem *xnextelm(plist_elem *elem) { return xenextelm(elem, NOM); }
plist_elem *xprevelm(plist_elem *elem) { return xeprevelm(elem, NOM); }

plist_elem *xelastelm(plist *list, plist_elem *elem, const char *name) {
  if (!list || !name) return nullptr;
  plist_elem *found = nullptr;
  for (plist_elem *e = elem ? elem : list->elems; e; e = e->next)
    if (findprop(chain(e), name)) found = e;
  return found;
}

plist_elem *xlastelm(plist *list) {
  if (!list) return nullptr;
  plist_elem *last = nullptr;
  for (plist_elem *e = list->elems; live(e); e = e->next) last = e;
  return last;
}

int xnbrnodes(plist *list) {
  int n = 0;
  if (list)
    for (plist_elem *e = list->elems; live(e); e = e->next) ++n;
  return n;
}

// First element from `e` whose property `name` satisfies `match`.
template <typename Match>
static plist_elem *findelem(plist_elem *e, const char *name, Match match) {
  if (!name) return nullptr;
  for (; live(e); e = e->next)
    if (match(e->props)) return e;
  return nullptr;
}

plist_elem *xlefind(plist *list, const char *text, const char *name) {
  if (!list || !text) return nullptr;
  return findelem(list->elems, name, [&](plist_prop *props) {
    plist_prop *p = findprop(props, name);
    return p && sametext(p->value, text);
  });
}

plist_elem *xlfind(plist *list, const char *text) { return xlefind(list, text, NOM); }

plist_elem *xnlefind(plist *list, const char *text, const char *name, int n) {
  if (!list || !text) return nullptr;
  size_t len = n < 0 ? 0 : static_cast<size_t>(n);
  return findelem(list->elems, name, [&](plist_prop *props) {
    plist_prop *p = findprop(props, name);
    return p && p->value && std::strncmp(p->value, text, len) == 0;
  });
}

plist_elem *xlzfind(plist *list, const char *text, const char *name) {
  if (!list || !text) return nullptr;
  return findelem(list->elems, name, [&](plist_prop *props) {
    for (plist_prop *p = findprop(props, name); p; p = findprop(p->next, name))
      if (sametext(p->value, text)) return true;
    return false;
  });
}

char *xtradprop(plist *list, char *text, const char *from, const char *to) {
  plist_elem *e = xlefind(list, text, from);
  if (!e) e = xlefind(list, text, to);
  if (!e) return nullptr;
  char **v = xgetprop(e, to);
  return v ? *v : text;
}

plist_elem *xeapply(plist_elem *elem, int (*fn)(plist_elem *, void *), void *arg) {
  if (!live(elem) || !fn) return nullptr;
  for (plist_elem *e = elem->next; live(e); e = e->next)
    if (fn(e, arg) == 0) return e;
  return nullptr;
}

plist_elem *xlapply(plist *list, int (*fn)(plist_elem *, void *), void *arg) {
  if (!list || !fn) return nullptr;
  for (plist_elem *e = list->elems; live(e); e = e->next)
    if (fn(e, arg) == 0) return e;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sorting. The elements up to the end (or an end marker, which stays where it is,
// after the sorted ones) are put in an array, sorted and relinked.

// What a sort hands each element to once it is in its place, and where.
struct sortvisit {
  void (*fn)(plist_elem *, void *);
  void *arg;
  void operator()(plist_elem *e) const {
    if (fn) fn(e, arg);
  }
};

// The elements up to the end or an end marker handed to the visitor in list order:
// a sort that could not be made.
static void visitall(plist *list, sortvisit visit) {
  if (visit.fn)
    for (plist_elem *e = list->elems; live(e); e = e->next) visit(e);
}

// A sort's relinking: cur goes after prev (at the head when prev is null) and
// becomes the new prev.
static void link_next(plist *list, plist_elem *&prev, plist_elem *cur) {
  cur->prev = prev;
  if (prev)
    prev->next = cur;
  else
    list->elems = cur;
  prev = cur;
}

template <typename Slot, typename ElemOf, typename Fill>
static int sortlist(plist *list, int (*cmp)(const void *, const void *), ElemOf elemof, Fill fill,
                    sortvisit visit = {}) {
  if (!list) return 0;
  if (!cmp) {
    visitall(list, visit);
    return 0;
  }
  int n = xnbrnodes(list);
  if (n == 0) return -1;
  auto *slots = static_cast<Slot *>(oku_malloc(static_cast<unsigned int>(sizeof(Slot) * n)));
  if (!slots) {
    nomem();
    visitall(list, visit);
    return 0;
  }
  plist_elem *e = list->elems;
  for (int i = 0; i < n; ++i, e = e->next) fill(slots[i], e, i);
  plist_elem *tail = e;  // end marker or null
  // A list already in order (a list shown again as it came) costs one walk, not a
  // sort; the order it keeps is the one a stable sort would give.
  bool ordered = true;
  for (int i = 1; ordered && i < n; ++i) ordered = cmp(&slots[i - 1], &slots[i]) <= 0;
  if (!ordered) std::qsort(slots, static_cast<size_t>(n), sizeof(Slot), cmp);
  plist_elem *prev = nullptr;
  for (int i = 0; i < n; ++i) {
    plist_elem *cur = elemof(slots[i]);
    link_next(list, prev, cur);
    visit(cur);
  }
  prev->next = tail;
  xmfree(slots);
  return -1;
}

int xlsort(plist *list, int (*cmp)(const void *, const void *)) {
  return sortlist<plist_elem *>(
      list, cmp, [](plist_elem *s) { return s; }, [](plist_elem *&s, plist_elem *e, int) { s = e; });
}

static const char *valueof(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v ? *v : nullptr;
}

static int fastsort(plist *list, int (*cmp)(const void *, const void *), sortvisit visit);

static int psnsort(plist *list, int (*cmp)(const void *, const void *), sortvisit visit) {
  // The comparators of this file take the fast road (below) when it can give
  // their order; the others, and those it cannot, qsort.
  if (int done = fastsort(list, cmp, visit); done != 1) return done;
  // The sort key looked up once per element, not twice per comparison.
  return sortlist<plist_psn>(
      list, cmp, [](const plist_psn &s) { return s.elem; },
      [](plist_psn &s, plist_elem *e, int i) {
        s.elem = e;
        s.pos = i;
        s.keyed = psortname != nullptr;
        s.key = s.keyed ? valueof(e, psortname) : nullptr;
      },
      visit);
}

int xlpsnsort(plist *list, int (*cmp)(const void *, const void *)) { return psnsort(list, cmp, {}); }

int xlpsnsort_each(plist *list, int (*cmp)(const void *, const void *), void (*fn)(plist_elem *, void *),
                   void *arg) {
  return psnsort(list, cmp, {fn, arg});
}

// The psortname value of a pair: kept by xlpsnsort, else looked up.
static const char *sortkey(const plist_psn *p) { return p->keyed ? p->key : valueof(p->elem, psortname); }

static int upper(unsigned char c) { return std::toupper(c); }

static int bytecmp(const char *a, const char *b) { return std::strcmp(a, b); }

static int casecmp(const char *a, const char *b) {
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  for (; *x && upper(*x) == upper(*y); ++x, ++y) {
  }
  int d = upper(*x) - upper(*y);
  return d ? d : std::strcmp(a, b);
}

// File-name order: "/" first, then "..", then `rest`.
static int filerank(const char *s) { return std::strcmp(s, "/") == 0 ? 0 : std::strcmp(s, "..") == 0 ? 1 : 2; }

static int fileorder(const char *a, const char *b, int (*rest)(const char *, const char *)) {
  int ra = filerank(a), rb = filerank(b);
  if (ra != rb) return ra - rb;
  return ra == 2 ? rest(a, b) : 0;
}

// xlsort comparators: elements without "NOM" first.
static int nomcmp(const void *a, const void *b, int (*order)(const char *, const char *)) {
  const char *x = valueof(*static_cast<plist_elem *const *>(a), NOM);
  const char *y = valueof(*static_cast<plist_elem *const *>(b), NOM);
  if (!x || !y) return (x != nullptr) - (y != nullptr);
  return order(x, y);
}

static int fileorder_bytes(const char *a, const char *b) { return fileorder(a, b, bytecmp); }
static int fileorder_case(const char *a, const char *b) { return fileorder(a, b, casecmp); }

int zurp(const void *a, const void *b) { return nomcmp(a, b, bytecmp); }
int filecmp(const void *a, const void *b) { return nomcmp(a, b, fileorder_bytes); }

// xlpsnsort comparators on psortname. `missing` is where an element lacking the
// property goes (1 after, -1 before the others); `sign` multiplies every result.
static int psncmp(const void *a, const void *b, int (*order)(const char *, const char *), int missing,
                  int sign) {
  const auto *x = static_cast<const plist_psn *>(a);
  const auto *y = static_cast<const plist_psn *>(b);
  const char *vx = sortkey(x);
  const char *vy = sortkey(y);
  if (!vx && !vy) return sign * ((x->pos > y->pos) - (x->pos < y->pos));
  if (!vx) return missing * sign;
  if (!vy) return -missing * sign;
  return sign * order(vx, vy);
}

int psnzurp(const void *a, const void *b) { return psncmp(a, b, bytecmp, 1, 1); }
int psncasezurp(const void *a, const void *b) { return psncmp(a, b, casecmp, 1, 1); }
int psnfilecmp(const void *a, const void *b) { return psncmp(a, b, fileorder_bytes, -1, 1); }
int psncasefilecmp(const void *a, const void *b) { return psncmp(a, b, fileorder_case, -1, 1); }

// Start of column `column_sort`: fields end at a tab; a value with fewer fields
// yields the empty field at its end.
static const char *column(const char *s) {
  for (int i = 0; i < column_sort; ++i) {
    const char *tab = std::strchr(s, '\t');
    if (!tab) return s + std::strlen(s);
    s = tab + 1;
  }
  return s;
}

static int fieldbytes(const char *a, const char *b) {
  const auto *x = reinterpret_cast<const unsigned char *>(column(a));
  const auto *y = reinterpret_cast<const unsigned char *>(column(b));
  while (*x && *x != '\t' && *x == *y) ++x, ++y;
  return *x - *y;
}

static bool fieldend(unsigned char c) { return c == 0 || c == '\t'; }

static int fieldcase(const char *a, const char *b) {
  const auto *x = reinterpret_cast<const unsigned char *>(column(a));
  const auto *y = reinterpret_cast<const unsigned char *>(column(b));
  for (;; ++x, ++y) {
    bool ex = fieldend(*x), ey = fieldend(*y);
    if (ex && ey) break;
    if (ex) return -1;
    if (ey) return 1;
    if (int d = upper(*x) - upper(*y)) return d;
  }
  return *x == *y ? fieldbytes(a, b) : 0;
}

int psntabzurp(const void *a, const void *b) { return psncmp(a, b, fieldbytes, 1, xsort_order); }
int psntabcasezurp(const void *a, const void *b) { return psncmp(a, b, fieldcase, 1, xsort_order); }

// Leading blanks, a sign and decimal digits, as a 32-bit signed number.
static int32_t decimal(const char *s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  uint32_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10u + static_cast<uint32_t>(*s++ - '0');
  return static_cast<int32_t>(neg ? 0u - v : v);
}

int pnumzurp(const void *a, const void *b) {
  const auto *x = static_cast<const plist_psn *>(a);
  const auto *y = static_cast<const plist_psn *>(b);
  const char *vx = sortkey(x);
  const char *vy = sortkey(y);
  if (vx && vy) {
    int32_t nx = decimal(vx), ny = decimal(vy);
    if (nx != ny) return nx < ny ? -1 : 1;
    return (x->pos > y->pos) - (x->pos < y->pos);
  }
  return psncmp(a, b, bytecmp, 1, 1);
}

// ---------------------------------------------------------------------------
// The fast road of xlpsnsort. The C library's qsort is a merge sort, which keeps
// elements that compare equal in their order: the order the comparators above
// give is that of a stable sort. For those whose order is a strict weak one, the
// fast road gives that very order without calling them. Each element gets a
// 16-byte slot: the first eight bytes of its key (folded to upper case for a
// case-blind order) as one number, the head, and its position; std::sort orders
// the slots with the comparison inlined: heads first, the comparator's own text
// order only when the heads are equal and the keys go on, the positions last. The
// elements without the key and those that sort apart ("/" and ".." for file
// names) are groups of their own, in the order of their positions (reversed where
// a descending field order reverses them). The list's records lie anywhere in
// memory: the one walk along the links looks the keys up and makes the slots a
// few elements behind, while it waits for the next element, and the relinking
// asks for the records a few elements ahead; a list already in order is not
// relinked. psntabcasezurp keeps qsort: fields equal but for their case where one
// ends at a tab and the other at the end are equal, yet each may differ from a
// third by its bytes, so that its order is the one of qsort's very comparisons.

namespace {

enum class fastrule { bytes, caseblind, file_bytes, file_case, field, number };

struct fastitem {
  plist_elem *elem;
  plist_prop *props;  // the element's chain as the sort found it
  const char *key;    // psortname's value (for a field order: the field's start), null when none
};

struct fastslot {
  uint64_t head;   // orders the slots of one group, before anything else
  uint32_t pos;    // the position before the sort: the index of the item
  uint16_t group;  // groups follow one another in this order
  uint16_t more;   // equal heads leave the keys to be compared further
};

// The arrays of the fast road. A thread keeps those of its last sort for the next
// one (40 bytes per element, up to KEPT elements): fresh memory for every sort of
// a long list would cost about as much as the sort, each page being faulted in on
// its first touch.
struct fastarrays {
  std::vector<fastitem> items;
  std::vector<fastslot> slots;
};
constexpr size_t KEPT = size_t{1} << 18;

// How far ahead the walks over the items ask for the records they will read: the
// list's records lie anywhere in memory, and each would otherwise be waited for.
constexpr size_t AHEAD = 16;

// The first eight bytes of a key through `fold` (null: as they are), as a
// big-endian number with zeros past the end; a field ends with its tab.
uint64_t headof(const char *key, const unsigned char *fold, bool field) {
  const auto *s = reinterpret_cast<const unsigned char *>(key);
  uint64_t h = 0;
  for (int i = 0; i < 8 && s[i]; ++i) {
    h |= static_cast<uint64_t>(fold ? fold[s[i]] : s[i]) << (56 - 8 * i);
    if (field && s[i] == '\t') break;
  }
  return h;
}

// The bytes of two fields from their starts, as fieldbytes compares them.
int fieldfrom(const char *a, const char *b) {
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  while (*x && *x != '\t' && *x == *y) ++x, ++y;
  return *x - *y;
}

// std::toupper of every byte, as casecmp folds them; false when the fold of a byte
// other than 0 is 0 or no byte, which the heads could not order as casecmp does.
bool foldtable(unsigned char *fold) {
  for (int c = 0; c < 256; ++c) {
    int u = std::toupper(c);
    if (u < 0 || u > 255 || (c && !u)) return false;
    fold[c] = static_cast<unsigned char>(u);
  }
  return true;
}

template <typename Full>
struct fastless {
  const fastitem *items;
  Full full;  // the text order of keys with equal heads
  bool descending;
  bool operator()(const fastslot &a, const fastslot &b) const {
    if (a.group != b.group) return a.group < b.group;
    if (a.head != b.head) return a.head < b.head;
    if (a.more | b.more)
      if (int c = full(items[a.pos].key, items[b.pos].key)) return descending ? c > 0 : c < 0;
    return a.pos < b.pos;
  }
};

// Sorts the slots, relinks the elements in their order before `tail` and hands
// each to the visitor.
template <typename Full>
void fastorder(plist *list, plist_elem *tail, const fastitem *items, fastslot *slots, size_t n, Full full,
               bool descending, sortvisit visit) {
  const fastless<Full> less{items, full, descending};
  // A list already in order costs this one pass, and keeps its links.
  bool ordered = true;
  for (size_t i = 1; ordered && i < n; ++i) ordered = !less(slots[i], slots[i - 1]);
  if (ordered && !visit.fn) return;
  if (!ordered) std::sort(slots, slots + n, less);
  plist_elem *prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    // The item of a slot further ahead, then the records of a nearer one.
    if (i + 2 * AHEAD < n) __builtin_prefetch(&items[slots[i + 2 * AHEAD].pos]);
    if (i + AHEAD < n) {
      const fastitem &ahead = items[slots[i + AHEAD].pos];
      __builtin_prefetch(ahead.elem, 1);
      if (visit.fn && ahead.props) {
        __builtin_prefetch(ahead.props);
        __builtin_prefetch(ahead.props + 1);
      }
    }
    plist_elem *cur = items[slots[i].pos].elem;
    if (!ordered) link_next(list, prev, cur);
    visit(cur);
  }
  if (!ordered) prev->next = tail;
}

}  // namespace

// xlpsnsort on the fast road: -1 sorted, 0 on exhausted memory (the list
// unchanged), 1 when the comparator is not one it knows or its order is not one
// it can give now (qsort then sorts); the visitor has seen every element unless 1.
static int fastsort(plist *list, int (*cmp)(const void *, const void *), sortvisit visit) {
  if (!list) return 1;
  fastrule rule;
  if (cmp == psnzurp)
    rule = fastrule::bytes;
  else if (cmp == psncasezurp)
    rule = fastrule::caseblind;
  else if (cmp == psnfilecmp)
    rule = fastrule::file_bytes;
  else if (cmp == psncasefilecmp)
    rule = fastrule::file_case;
  else if (cmp == psntabzurp && (xsort_order == 1 || xsort_order == -1))
    rule = fastrule::field;
  else if (cmp == pnumzurp)
    rule = fastrule::number;
  else
    return 1;
  unsigned char fold[256];
  const bool folded = rule == fastrule::caseblind || rule == fastrule::file_case;
  if (folded && !foldtable(fold)) return 1;
  const bool descending = rule == fastrule::field && xsort_order == -1;
  // The arrays of the thread's last sort, unless a sort is using them (one asked
  // for by a visitor).
  thread_local fastarrays kept;
  thread_local bool kept_busy = false;
  fastarrays own;
  const bool use_kept = !kept_busy;
  fastarrays &a = use_kept ? kept : own;
  struct busy_guard {
    fastarrays *arrays;
    bool *flag;
    ~busy_guard() {
      if (!flag) return;
      *flag = false;
      if (arrays->items.capacity() > KEPT) *arrays = fastarrays{};
    }
  } guard{&kept, use_kept ? &kept_busy : nullptr};
  if (use_kept) kept_busy = true;
  std::vector<fastitem> &items = a.items;
  std::vector<fastslot> &slots = a.slots;
  const char *name = psortname;
  // The key of item i: the value of the first property psortname, whose record
  // was asked for when the walk reached the element; its text is asked for now.
  auto lookup = [&](size_t i) {
    fastitem &it = items[i];
    if (name)
      for (plist_prop *p = it.props; p; p = p->next)
        if (named(p, name)) {
          it.key = p->value;
          break;
        }
    if (it.key) __builtin_prefetch(it.key);
  };
  // The slot of item i.
  auto slotof = [&](size_t i) {
    const char *key = items[i].key;
    fastslot &s = slots[i];
    s.pos = static_cast<uint32_t>(i);
    s.more = 0;
    if (!key) {
      // Without the key: after the others, in their order; before them for
      // file names; before them in the reverse order for a descending field.
      s.group = rule == fastrule::file_bytes || rule == fastrule::file_case || descending ? 0 : 1;
      s.head = descending ? ~static_cast<uint64_t>(i) : i;
      return;
    }
    switch (rule) {
      case fastrule::bytes:
        s.group = 0;
        s.head = headof(key, nullptr, false);
        s.more = (s.head & 0xff) != 0;  // eight bytes and more
        break;
      case fastrule::caseblind:
        s.group = 0;
        s.head = headof(key, fold, false);
        s.more = 1;  // equal once folded: the bytes decide
        break;
      case fastrule::file_bytes:
      case fastrule::file_case: {
        const int rank = filerank(key);
        s.group = static_cast<uint16_t>(rank + 1);
        if (rank < 2) {
          s.head = i;
        } else {
          s.head = headof(key, folded ? fold : nullptr, false);
          s.more = folded || (s.head & 0xff) != 0;
        }
        break;
      }
      case fastrule::field:
        items[i].key = key = column(key);
        s.group = descending ? 1 : 0;
        s.head = headof(key, nullptr, true);
        s.more = (s.head & 0xff) != 0;
        if (descending) s.head = ~s.head;
        break;
      case fastrule::number:
        s.group = 0;
        s.head = static_cast<uint32_t>(decimal(key)) ^ 0x80000000u;
        break;
    }
  };
  // The walk along the links waits for each element in turn: the keys of the
  // elements it passed AHEAD steps before, and the slots of those it passed twice
  // as many steps before, are made meanwhile, their records being on their way.
  items.clear();
  size_t n = 0;
  plist_elem *tail = list->elems;
  try {
    for (; live(tail); tail = tail->next, ++n) {
      plist_prop *props = tail->props;
      if (props) {
        __builtin_prefetch(props);
        __builtin_prefetch(props + 1);  // the name, right behind a record the list made
      }
      items.push_back({tail, props, nullptr});
      if (slots.size() < items.size()) slots.resize(std::max<size_t>(2 * slots.size(), 1024));
      if (n >= AHEAD) lookup(n - AHEAD);
      if (n >= 2 * AHEAD) slotof(n - 2 * AHEAD);
    }
  } catch (const std::bad_alloc &) {
    nomem();
    visitall(list, visit);
    return 0;
  }
  if (n == 0) return -1;
  for (size_t i = n > AHEAD ? n - AHEAD : 0; i < n; ++i) lookup(i);
  for (size_t i = n > 2 * AHEAD ? n - 2 * AHEAD : 0; i < n; ++i) slotof(i);
  switch (rule) {
    case fastrule::bytes:
      // Equal heads that go on: the first eight bytes are equal and none is 0.
      fastorder(list, tail, items.data(), slots.data(), n,
                [](const char *a, const char *b) { return std::strcmp(a + 8, b + 8); }, false, visit);
      break;
    case fastrule::file_bytes:
      fastorder(list, tail, items.data(), slots.data(), n, bytecmp, false, visit);
      break;
    case fastrule::caseblind:
    case fastrule::file_case:
      fastorder(list, tail, items.data(), slots.data(), n, casecmp, false, visit);
      break;
    case fastrule::field:
      fastorder(list, tail, items.data(), slots.data(), n, fieldfrom, descending, visit);
      break;
    case fastrule::number:
      fastorder(list, tail, items.data(), slots.data(), n, [](const char *, const char *) { return 0; }, false,
                visit);
      break;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Copying

// Copies src's elements, in order, ahead of dst's existing elements.
static int copyelems(plist *src, plist *dst) {
  plist_elem *last = nullptr;
  for (plist_elem *e = src->elems; live(e); e = e->next) {
    plist_elem *n = last ? xpielem(last, dst) : xaddelem(dst);
    if (!n) return 0;
    last = n;
    if (!pushcopies(&n->props, e->props)) return 0;
  }
  return -1;
}

int x_copy_list(plist *src, plist *dst) {
  if (!src || !dst) return 0;
  if (!pushcopies(&dst->props, src->props)) return 0;
  return copyelems(src, dst);
}

int copy_list(plist *src, plist *dst) {
  if (!src || !dst || src == dst) return 0;
  razlist(dst);
  razlprops(dst);
  return x_copy_list(src, dst);
}

int copy_elem_of_list(plist *src, plist *dst) {
  if (!src || !dst || src == dst) return 0;
  razlist(dst);
  return copyelems(src, dst);
}

// ---------------------------------------------------------------------------
// Display

void xprtelm(plist_elem *elem) {
  if (!live(elem)) return;
  std::fputs("ITEM {\n", stderr);
  for (plist_prop *p = elem->props; p; p = p->next)
    std::fprintf(stderr, "\tPROPRIETE '%s'\tALFA '%s'\n", p->name, p->value ? p->value : "");
  std::fputs("}\n", stderr);
}

// The display lines are logged under this module number.
constexpr int DISPLAY_MODULE = 2301;

int display_local_props(plist *list) {
  OKU_LOG(60, DISPLAY_MODULE, 120, "Entering");
  if (list)
    for (plist_prop *p = list->props; p; p = p->next)
      if (p->value) OKU_LOG(20, DISPLAY_MODULE, 130, "PROPERTY '%s' ALFA '%s'", p->name, p->value);
  return -1;
}

int display_elem(plist_elem *elem) {
  OKU_LOG(60, DISPLAY_MODULE, 140, "Entering");
  if (!elem) {
    nl_line = 62;
    OKU_LOG(30, DISPLAY_MODULE, 150, "ITEM NULL");
    return -1;
  }
  OKU_LOG(30, DISPLAY_MODULE, 150, "ITEM {");
  for (plist_prop *p = chain(elem); p; p = p->next)
    OKU_LOG(30, DISPLAY_MODULE, 160, "\tPROPERTY '%s' ALFA '%s'", p->name, p->value ? p->value : "");
  OKU_LOG(30, DISPLAY_MODULE, 170, "}");
  return -1;
}

int display_list(plist *list, const char *title) {
  OKU_LOG(60, DISPLAY_MODULE, 180, "Entering");
  if (!list) return 0;
  OKU_LOG(20, DISPLAY_MODULE, 190, "--------------- Content of list '%s' : %s --------------",
         list->name ? list->name : "", title ? title : "");
  display_local_props(list);
  for (plist_elem *e = list->elems; live(e); e = e->next) display_elem(e);
  return -1;
}
