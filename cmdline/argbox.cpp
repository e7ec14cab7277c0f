// Argument boxes: a doubly linked chain of owned pairs behind a checked header.
#include "cmdline/argbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdline/mlcutil.h"
#include "runtime/plist.h"

// Keeps name and value pairs as text copies in a linked chain and finds them by position or by
// name. Each public call but alloc first checks the header, so a null box or wrong magic gives -1,
// null or the caller's default. Pairs are only appended, never removed singly, so an index stays
// true until the box is freed. Lookups by name go through getfrom, which moves the shared cursor
// onto its find, and reading that index then takes no steps.
static bool valid(const mlc_argbox *b) { return b && b->magic == MLC_ARGBOX_MAGIC; }

// Leaves the cursor on pair p at index and returns the index.
static int keep(mlc_argbox *b, mlc_argpair *p, int index) {
  b->cursor = p;
  b->cursor_index = index;
  return index;
}

// The pair at index, reached from the nearest of the head, the tail and the cursor,
// which is left on it.
static mlc_argpair *pair_at(mlc_argbox *b, int index) {
  if (!valid(b) || index < 0 || index >= b->count) return nullptr;
  mlc_argpair *p = b->first;
  int at = 0;
  // The right side is the distance from the head. With 10 pairs, the cursor on 6 and index 5
  // wanted, 1 < 5 picks the cursor, the tail's distance 4 does not beat 1, and one step back
  // arrives.
  if (b->cursor && std::abs(b->cursor_index - index) < index) {
    p = b->cursor;
    at = b->cursor_index;
  }
  if (b->count - 1 - index < std::abs(at - index)) {
    p = b->last;
    at = b->count - 1;
  }
  for (; p && at < index; ++at) p = p->next;
  for (; p && at > index; --at) p = p->prev;
  if (p) keep(b, p, index);
  return p;
}

mlc_argbox *mlc_argbox_alloc() {
  auto *b = static_cast<mlc_argbox *>(std::calloc(1, sizeof(mlc_argbox)));
  if (b) b->magic = MLC_ARGBOX_MAGIC;
  return b;
}

int mlc_argbox_free(mlc_argbox *b) {
  if (!valid(b)) return -1;
  for (mlc_argpair *p = b->first, *n; p; p = n) {
    n = p->next;
    std::free(p->name);
    std::free(p->value);
    std::free(p);
  }
  // Cleared before the release, while the header is still owned memory.
  b->magic = 0;
  std::free(b);
  return 0;
}

int mlc_argbox_add(mlc_argbox *b, const char *name, const char *value) {
  if (!valid(b) || !name || !value) return -1;
  auto *p = static_cast<mlc_argpair *>(std::calloc(1, sizeof(mlc_argpair)));
  if (!p) return -1;
  p->name = mlc_strdup(name);
  p->value = mlc_strdup(value);
  // The pair is not linked yet, so a failed copy leaves the box unchanged; free accepts the null
  // one.
  if (!p->name || !p->value) {
    std::free(p->name);
    std::free(p->value);
    std::free(p);
    return -1;
  }
  // The old tail must be read before last moves on; in an empty box it is null and the pair
  // becomes first as well.
  p->prev = b->last;
  (b->last ? b->last->next : b->first) = p;
  b->last = p;
  ++b->count;
  return 0;
}

static int add_props(mlc_argbox *b, const plist_prop *prop) {
  for (; prop; prop = prop->next)
    if (prop->value && mlc_argbox_add(b, prop->name, prop->value) < 0) return -1;
  return 0;
}

int mlc_argbox_addelem(mlc_argbox *b, plist_elem *elem) {
  if (!valid(b) || !elem) return -1;
  return add_props(b, elem->props);
}

int mlc_argbox_addlist(mlc_argbox *b, plist *list) {
  if (!valid(b) || !list) return -1;
  if (add_props(b, list->props) < 0) return -1;
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    // A failure part way leaves the pairs already added, possibly with a group still open.
    if (mlc_argbox_add(b, "<ITEM>", "YES") < 0 || add_props(b, e->props) < 0 ||
        mlc_argbox_add(b, "</ITEM>", "YES") < 0)
      return -1;
  }
  return 0;
}

int mlc_argbox_getnum(mlc_argbox *b) { return valid(b) ? b->count : -1; }

const char *mlc_argbox_getarg(mlc_argbox *b, int index) {
  const mlc_argpair *p = pair_at(b, index);
  return p ? p->name : nullptr;
}

const char *mlc_argbox_getval(mlc_argbox *b, int index) {
  const mlc_argpair *p = pair_at(b, index);
  return p ? p->value : nullptr;
}

int mlc_argbox_getfrom(mlc_argbox *b, const char *name, int start) {
  if (!valid(b) || !name || start < 0) return -1;
  int i = start;
  // A start at or past the count yields no pair, hence -1.
  for (mlc_argpair *p = pair_at(b, start); p; p = p->next, ++i)
    if (std::strcmp(p->name, name) == 0) return keep(b, p, i);
  return -1;
}

const char *mlc_argbox_get(mlc_argbox *b, const char *name) {
  // A miss passes -1 on as the index, which pair_at refuses, so the result is null.
  return mlc_argbox_getval(b, mlc_argbox_getfrom(b, name, 0));
}

const char *mlc_argbox_getdef(mlc_argbox *b, const char *name, const char *def) {
  const char *v = mlc_argbox_get(b, name);
  return v ? v : def;
}

int mlc_argbox_getint(mlc_argbox *b, const char *name, int def) {
  const char *v = mlc_argbox_get(b, name);
  // The default stands in for an absent name only; text without a leading number gives 0.
  return v ? std::atoi(v) : def;
}

int mlc_argbox_getitem(mlc_argbox *b, const char *name, int start) {
  if (!valid(b) || !name || start < 0) return -1;
  // With <ITEM>, NAME, </ITEM>, <ITEM>, NAME at 0 to 4, start 0 finds 1 and start 2 finds 4. A
  // group lacking the name ends the search with -1, even if a later group has it.
  const int open = mlc_argbox_getfrom(b, "<ITEM>", start);
  if (open < 0) return -1;
  int i = open + 1;
  for (mlc_argpair *p = pair_at(b, i); p; p = p->next, ++i) {
    if (std::strcmp(p->name, "</ITEM>") == 0) return -1;
    if (std::strcmp(p->name, name) == 0) return keep(b, p, i);
  }
  return -1;
}

int mlc_argbox_display(mlc_argbox *b) {
  if (!valid(b)) return -1;
  std::fputs("*******START\n", stdout);
  for (const mlc_argpair *p = b->first; p; p = p->next) std::printf("%s\t%s\n", p->name, p->value);
  std::fputs("*******END\n", stdout);
  std::fflush(stdout);
  return 0;
}
