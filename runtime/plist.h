// Property lists: a named list of elements, each element a chain of named text
// properties, plus properties of the list itself. Names are copied; values are
// pool blocks (oku_malloc) handed over by the caller, which the list then frees.
// Operations that succeed or fail answer -1 for success and 0 for failure.
#pragma once
#include <cstddef>
#include <cstdint>

struct xmem_arena;

struct plist_prop {
  char *name;        // owned copy, never null or empty (kept right behind the record
                     // when the list layer made the record)
  plist_prop *next;  // next property of the chain, null for the last
  char *value;       // handed over by the caller, freed with the property; may be null
  long word;         // stored as given by the creating call, read by no list operation
};

struct plist_elem {
  plist_elem *prev;   // null for the first element; the value 1 marks an end marker
  plist_elem *next;   // null for the last element
  plist_prop *props;  // first property, null when none
  void *data;         // left to the caller: the list operations neither set nor read it
};

struct plist {
  char *name;         // owned text, "" at creation
  int kind;           // 10 at creation
  plist_elem *elems;  // first element, null when the list is empty
  plist_prop *props;  // first list-level property, null when none
};

// An element whose first word holds 1 ends the list for walkers and look-ups.
constexpr uintptr_t PLIST_END_MARK = 1;
inline bool plist_is_end_marker(const plist_elem *e) {
  return e && reinterpret_cast<uintptr_t>(e->prev) == PLIST_END_MARK;
}

// Pair handed to the comparators of xlpsnsort: the element and its position
// in the list before the sort (from 0). xlpsnsort also keeps the value of the
// property psortname (keyed set, null when the element lacks it), which the psn
// comparators read instead of looking it up at every comparison.
struct plist_psn {
  plist_elem *elem;
  int pos;
  const char *key = nullptr;
  bool keyed = false;
};

// Record allocator hooks: when set, element and property records come from
// pgetnfn and go back through pfrenfn instead of oku_malloc/xmfree.
extern void *(*pgetnfn)(unsigned int size);
extern int (*pfrenfn)(void *rec);

// Sort controls, set by the caller just before a sort.
extern const char *psortname;  // property compared by the xlpsnsort comparators
extern int column_sort;        // 0-based tab-separated column (psntab*), initially 0
extern int xsort_order;        // 1 ascending, -1 descending (psntab*), initially 1

// ---- creation and release ----
// New empty list (name "", kind 10); null when memory is exhausted.
plist *newlist();
// Frees the list with its elements, properties (names and values) and name;
// -1, 0 for a null list. rfreelist is the same.
int freelist(plist *list);
int rfreelist(plist *list);
// Frees all elements; the name and the list-level properties stay. -1, 0 for null.
int razlist(plist *list);
// Frees all list-level properties (names and values). -1.
int razlprops(plist *list);
// Frees an element that is not linked in a list, with its properties; -1, 0 for
// null. rfreeelem answers -1 for null too.
int freeelem(plist_elem *elem);
int rfreeelem(plist_elem *elem);

// ---- elements ----
// New empty element at the head of the list; null on failure.
plist_elem *xaddelem(plist *list);
// New empty element right after `after` (at the head when `after` is null).
plist_elem *xpielem(plist_elem *after, plist *list);
// xpielem for a receiver that carves from `arena`: the record is a carved block
// (unless the record hooks are set), released like any other.
plist_elem *xpielem_carved(plist_elem *after, plist *list, xmem_arena *arena);
// New empty element right before *cursor, and *cursor moves to it; with an empty
// list or a null cursor the element goes to the head. On failure *cursor is unchanged.
void xinselem(plist_elem **cursor, plist *list);
// New element before `elem` (at the head when null); 0 on failure or a null list.
plist_elem *xistelem(plist_elem *elem, plist *list);
// Unlinks and frees *cursor's element; *cursor moves to the next element, else to
// the previous one, else to null. -1, 0 for null arguments.
int xremelem(plist_elem **cursor, plist *list);
// xremelem of `elem`; answers where the cursor moved to, 0 for null arguments.
plist_elem *xrmvelem(plist_elem *elem, plist *list);
// Exchanges `elem` with the first later element having property `name` (the next
// element when name is null); answers that element, null when there is none.
plist_elem *xswapelem(plist_elem *elem, plist *list, const char *name);

// ---- properties of an element ----
// New property at the head (xputprop) or the end (xaddprop) of the chain; the
// name is copied and the value taken over. 0 for a null element, a null or empty
// name, or exhausted memory (the value then stays the caller's).
plist_prop *xputprop(plist_elem *elem, const char *name, char *value, long word = 0);
plist_prop *xaddprop(plist_elem *elem, const char *name, char *value, long word = 0);
// xputprop for a receiver that knows the name's length (nlen bytes at `name`, no
// zero byte needed) and carves from `arena`: the name copy and the record (unless
// the record hooks are set) are carved blocks, released like any other.
plist_prop *xputprop_carved(plist_elem *elem, const char *name, size_t nlen, char *value, xmem_arena *arena);
// xputprop_carved of a copy of len bytes of text (a zero byte added), the copy carved
// from the arena too; null, with nothing made, when a block cannot be had.
plist_prop *xputcopy_carved(plist_elem *elem, const char *name, size_t nlen, const char *text, size_t len,
                            xmem_arena *arena);
// Address of the value slot of the first property `name`; null when absent.
char **xgetprop(plist_elem *elem, const char *name);
// values[i] = the value of the first property named names[i] (null when absent or
// without value, and for an end marker), for `count` names (at most 64) read in one
// walk of the chain rather than one walk per name.
void xgetvalues(plist_elem *elem, const char *const *names, size_t count, const char **values);
// Record of the first property `name`; null when absent.
plist_prop *xgetpnode(plist_elem *elem, const char *name);
// Next record named `name` after `prop`; null when none.
plist_prop *xnextpnode(plist_prop *prop, const char *name);
// First property `name` whose value equals `value` (any value when null).
plist_prop *xegetpnode(plist_elem *elem, const char *value, const char *name);
// First property `name` whose value is a prefix of `text` (any value when null).
plist_prop *xengetpnode(plist_elem *elem, const char *text, const char *name);
// Sets the first property `name` to a copy of `text` (old value freed) or adds it
// at the head; a null or empty text removes the property. -1 or 0.
int updprop(plist_elem *elem, const char *name, const char *text);
// As updprop, but only a null text removes; "" is stored.
int xmodprop(plist_elem *elem, const char *name, const char *text);
// As xmodprop, adding a missing property at the end of the chain.
int xmodaddprop(plist_elem *elem, const char *name, const char *text);
// Removes the first property `name` (name and value freed); 0 when absent.
int xremprop(plist_elem *elem, const char *name);
// Removes that very record; 0 when it is not in the element's chain.
int xrmpprop(plist_elem *elem, plist_prop *prop);
// Pushes copies of src's properties onto dst (so reversed, ahead of dst's own).
// 0 for a null or end-marker element or a record that cannot be made; -1 otherwise.
int xelmcpy(plist_elem *dst, plist_elem *src);
// xelmcpy for a receiver that carves from `arena`: the copies' records (unless the
// record hooks are set), names and values are carved blocks, released like any other.
// Those of a chain that fits in an arena block lie in the order the new chain reads
// them, each record followed by its value.
int xelmcpy_carved(plist_elem *dst, plist_elem *src, xmem_arena *arena);
// Copies src's properties into dst, which has none, in their order, carved in one run
// from the arena as xelmcpy_carved carves them. False, nothing made, when src repeats
// a name, holds a null value or a property's word is set, its copies do not fit in one
// arena block, the record hooks are set, or dst already has properties: the caller
// copies them one by one.
bool xelmcpy_inorder_carved(plist_elem *dst, plist_elem *src, xmem_arena *arena);

// ---- list-level properties ----
plist_prop *xlputprop(plist *list, const char *name, char *value, long word = 0);
char **xlgetprop(plist *list, const char *name);
// Value slot of the first property `name` whose value equals `value`; 0 when none.
char **xlgetpropval(plist *list, const char *name, const char *value);
plist_prop *xlgetpnode(plist *list, const char *name);
plist_prop *xlegetpnode(plist *list, const char *value, const char *name);
// Sets the first property `name` to a copy of `text` (the old value freed first)
// or pushes it; a copy that cannot be made leaves a null value and still answers -1.
int xlmodprop(plist *list, const char *name, const char *text);
// Stores `value` itself in the first property `name` (the old value is NOT freed)
// or pushes a new property with it.
int xlmodiprop(plist *list, const char *name, char *value);
// Removes the first property `name` with its value; 0 when absent or name empty.
int xlrmvprop(plist *list, const char *name);
// Removes the first property `name`, freeing its name only; the value stays the caller's.
int xlrmviprop(plist *list, const char *name);
// Removes that very list-level record with its name and value.
int xlrmpprop(plist *list, plist_prop *prop);

// ---- walking and finding (stopping at the end or an end marker) ----
plist_elem *xfirstelm(plist *list);                       // first with "NOM"
plist_elem *xefirstelm(plist *list, const char *name);    // first with `name`, past markers
plist_elem *xprevelm(plist_elem *elem);                   // nearest before with "NOM"
plist_elem *xnextelm(plist_elem *elem);                   // nearest after with "NOM"
plist_elem *xeprevelm(plist_elem *elem, const char *name);  // "NOM" for null/""
plist_elem *xenextelm(plist_elem *elem, const char *name);
// Last element from `elem` (else the first) to the end that has `name`.
plist_elem *xelastelm(plist *list, plist_elem *elem, const char *name);
plist_elem *xlastelm(plist *list);  // last element, null when none
int xnbrnodes(plist *list);         // number of elements, 0 for null
// First element whose first property `name` equals `text`.
plist_elem *xlefind(plist *list, const char *text, const char *name);
plist_elem *xlfind(plist *list, const char *text);  // xlefind on "NOM"
// First element whose first property `name` agrees with `text` on n characters.
plist_elem *xnlefind(plist *list, const char *text, const char *name, int n);
// First element having any property `name` whose value equals `text`.
plist_elem *xlzfind(plist *list, const char *text, const char *name);
// Translation through a table list: the to-value of the first element whose
// from-property (else to-property) equals `text`; `text` itself when that element
// has no to-property; null when nothing matches.
char *xtradprop(plist *list, char *text, const char *from, const char *to);
// Calls fn(element, arg) from the first element (xlapply) or from the one after
// `elem` (xeapply); answers the first element for which fn answered 0, else null.
plist_elem *xlapply(plist *list, int (*fn)(plist_elem *, void *), void *arg);
plist_elem *xeapply(plist_elem *elem, int (*fn)(plist_elem *, void *), void *arg);

// ---- sorting ----
// Sorts the elements with qsort; xlsort's comparator gets two plist_elem **,
// xlpsnsort's two plist_psn *. -1, 0 on exhausted memory (list unchanged).
// xlpsnsort with psnzurp, psncasezurp, psnfilecmp, psncasefilecmp, pnumzurp, or
// psntabzurp in either order, gives their order without calling them, as a stable
// sort does (elements that compare equal keep their relative order), and faster;
// with any other comparator it calls it through qsort.
int xlsort(plist *list, int (*cmp)(const void *, const void *));
int xlpsnsort(plist *list, int (*cmp)(const void *, const void *));
// xlpsnsort, then fn(element, arg) for each sorted element in its new order (those
// from an end marker on are not sorted and not handed over), as the sort relinks
// them: one walk less than a walk of its own after the sort. fn may change the
// element's properties; it must not read or change the links, which are whole
// only once the sort returns. On exhausted memory or with a null comparator (0,
// the list unchanged) the elements are handed over in the list's order; with a
// null list, none.
int xlpsnsort_each(plist *list, int (*cmp)(const void *, const void *), void (*fn)(plist_elem *, void *),
                   void *arg);
// xlsort comparators on "NOM": byte order, file-name order.
int zurp(const void *a, const void *b);
int filecmp(const void *a, const void *b);
// xlpsnsort comparators on the property psortname.
int psnzurp(const void *a, const void *b);
int psncasezurp(const void *a, const void *b);
int psnfilecmp(const void *a, const void *b);
int psncasefilecmp(const void *a, const void *b);
int psntabzurp(const void *a, const void *b);
int psntabcasezurp(const void *a, const void *b);
int pnumzurp(const void *a, const void *b);

// ---- copying ----
// Empties dst (elements and list-level properties; its name stays) and copies
// src into it; 0 when a record cannot be made (dst keeps what was copied).
int copy_list(plist *src, plist *dst);
// The same without emptying: copies go ahead of dst's own.
int x_copy_list(plist *src, plist *dst);
// Empties dst's elements only and copies src's elements.
int copy_elem_of_list(plist *src, plist *dst);

// ---- display ----
// Writes the element to the standard error stream.
void xprtelm(plist_elem *elem);
// Log the list (heading, list-level properties, elements), its list-level
// properties that have a value, one element. -1; display_list answers 0 for null.
int display_list(plist *list, const char *title);
int display_local_props(plist *list);
int display_elem(plist_elem *elem);
