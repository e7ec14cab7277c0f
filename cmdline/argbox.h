// Argument boxes: ordered name and value pairs of text (parameters in, results out,
// "-F" fields), with list elements framed by the pairs "<ITEM>" and "</ITEM>".
#pragma once
#include <cstdint>

struct plist;
struct plist_elem;

constexpr std::int32_t MLC_ARGBOX_MAGIC = 3454;

struct mlc_argpair {
  char *name;
  char *value;
  mlc_argpair *next;
  mlc_argpair *prev;
};

struct mlc_argbox {
  std::int32_t magic;
  std::int32_t count;
  mlc_argpair *first;
  mlc_argpair *last;
  // The pair last reached by index and its index: reading the pairs in order, or
  // searching on from the last find, steps from here instead of from the head.
  mlc_argpair *cursor;
  std::int32_t cursor_index;
};

// 0 for success, -1 for failure unless said otherwise.
mlc_argbox *mlc_argbox_alloc();
int mlc_argbox_free(mlc_argbox *box);
int mlc_argbox_add(mlc_argbox *box, const char *name, const char *value);
int mlc_argbox_addelem(mlc_argbox *box, plist_elem *elem);
int mlc_argbox_addlist(mlc_argbox *box, plist *list);
int mlc_argbox_getnum(mlc_argbox *box);
const char *mlc_argbox_getarg(mlc_argbox *box, int index);
const char *mlc_argbox_getval(mlc_argbox *box, int index);
const char *mlc_argbox_get(mlc_argbox *box, const char *name);
const char *mlc_argbox_getdef(mlc_argbox *box, const char *name, const char *def);
int mlc_argbox_getint(mlc_argbox *box, const char *name, int def);
int mlc_argbox_getfrom(mlc_argbox *box, const char *name, int start);
// The index of the pair found inside the next item group from start, or -1.
int mlc_argbox_getitem(mlc_argbox *box, const char *name, int start);
int mlc_argbox_display(mlc_argbox *box);
