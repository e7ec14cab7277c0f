/*
 * Copies lists for screens and reads or sets the selection marks on list elements. A copy runs
 * nested passes of the message loop, in which a cache may try to free the very list being read;
 * the shared copying table, asked through o3ui_list_in_copy, makes it wait. The selection helpers
 * go by the presence of the SELECT property, whatever its value, and those that take a name first
 * look up the list shown under it.
 */
#include "console/framework/o3ui_lists.h"

#include <cstring>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1423;

// Lists that a copy is reading, with the number of copies (copies nest through the
// loop passes).
static std::vector<std::pair<const plist *, int>> copying;

// Two nested copies of one list count 2, then 1, and the entry goes at 0, so the inner copy's end
// does not release the list for the outer one.
static void mark(const plist *list, int delta) {
  for (auto it = copying.begin(); it != copying.end(); ++it)
    if (it->first == list) {
      if ((it->second += delta) <= 0) copying.erase(it);
      return;
    }
  if (delta > 0) copying.emplace_back(list, delta);
}

bool o3ui_list_in_copy(const plist *list) {
  for (auto &c : copying)
    if (c.first == list) return true;
  return false;
}

int o3ui_copy_list_nc(plist *src, plist *dst) {
  if (!src || !dst) return 0;
  // dst is emptied before src is read, so the two must be different lists.
  razlist(dst);
  mark(src, 1);
  int ok = -1;
  // In reverse, each in front: the source's order ahead of the destination's own.
  std::vector<plist_prop *> props;
  for (plist_prop *p = src->props; p; p = p->next) props.push_back(p);
  // With a, b in the source and x in the destination, b goes in front first, then a, giving a, b,
  // x.
  for (auto it = props.rbegin(); ok && it != props.rend(); ++it) {
    char *value = (*it)->value ? pool_copy((*it)->value, std::strlen((*it)->value)) : nullptr;
    if (((*it)->value && !value) || !xlputprop(dst, (*it)->name, value, (*it)->word)) {
      if (value) xmfree(value);
      ok = 0;
    }
  }
  // Starting above 400 forces a loop pass at the first element; with 1000 elements the passes come
  // at 1, 402 and 803.
  int counter = 500;
  plist_elem *last = nullptr;
  // The copies' records and values are carved from one arena, each still a block
  // of its own.
  xmem_arena arena;
  for (plist_elem *e = src->elems; ok && e && !plist_is_end_marker(e); e = e->next) {
    // Keeps the display alive through long copies.
    if (++counter > 400) {
      flush_all_guimsg();
      counter = 0;
    }
    plist_elem *copy = xpielem_carved(last, dst, &arena);
    if (!copy || (e->props && !xelmcpy_carved(copy, e, &arena))) ok = 0;
    if (copy) last = copy;
  }
  xmem_arena_close(&arena);
  // Reached after a failure too, since the loops above stop on ok instead of returning; a mark
  // left behind would keep the list from ever being freed.
  mark(src, -1);
  if (!ok) OKU_LOG(10, LOG_MODULE, 1, "Bad end");
  return ok;
}

int o3ui_copy_list(plist *src, plist *dst) {
  if (!src || !dst) return 0;
  razlprops(dst);
  razlist(dst);
  return o3ui_copy_list_nc(src, dst);
}

int count_select(plist *list) {
  int n = 0;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next)
    if (xgetprop(e, "SELECT")) ++n;
  return n;
}

int count_elem(plist *list) { return list ? static_cast<int>(xnbrnodes(list)) : 0; }

// A null list gives an empty result, not null. Selected elements without the key are left out, and
// a key with a null value is copied as empty text.
plist *mk_select_list(plist *list, const char *key, const char *second, const char *third) {
  plist *out = newlist();
  if (!out) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end");
    return nullptr;
  }
  plist_elem *last = nullptr;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    char **k = key ? xgetprop(e, key) : nullptr;
    if (!xgetprop(e, "SELECT") || !k) continue;
    if (!(last = xpielem(last, out)) || !xmodprop(last, key, *k ? *k : "")) {
      freelist(out);
      OKU_LOG(10, LOG_MODULE, 3, "Bad end");
      return nullptr;
    }
    for (const char *name : {second, third})
      if (char **v = name ? xgetprop(e, name) : nullptr) xmodprop(last, name, *v ? *v : "");
  }
  return out;
}

// The list a selection list shows; null for a name that is no selection list.
static plist *shown_list(const char *sellist) {
  gui_object *o = sellist ? name_to_object(sellist, 0) : nullptr;
  // The type is checked before the cast below, which is valid for a selection list only.
  if (!o || o->type != GUI_SELLISTMAIN) return nullptr;
  gui_sellist *w = reinterpret_cast<gui_sellistmain *>(o)->list_window;
  return w ? w->list : nullptr;
}

int select_curelem(const char *sellist) {
  plist_elem *e = sellist_getcurelem(sellist);
  if (!e) {
    OKU_LOG(10, LOG_MODULE, 4, "Bad end");
    return 0;
  }
  xmodprop(e, "SELECT", "1");
  sellist_update(sellist, e);
  return -1;
}

plist_elem *firstelem_select(const char *sellist) {
  plist *list = shown_list(sellist);
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next)
    if (xgetprop(e, "SELECT")) return e;
  return nullptr;
}

// Sets or removes SELECT on every element, then redraws.
static int mark_all(const char *sellist, bool selected) {
  plist *list = shown_list(sellist);
  if (!list) {
    OKU_LOG(10, LOG_MODULE, 5, "Bad end");
    return 0;
  }
  for (plist_elem *e = list->elems; e; e = e->next) {
    // An element that already has SELECT keeps its value when all are selected.
    if (!selected)
      xremprop(e, "SELECT");
    else if (!xgetprop(e, "SELECT"))
      xmodprop(e, "SELECT", "1");
  }
  sellist_update(sellist, nullptr);
  return -1;
}

int deselect_all(const char *sellist) { return mark_all(sellist, false); }
int select_all(const char *sellist) { return mark_all(sellist, true); }
