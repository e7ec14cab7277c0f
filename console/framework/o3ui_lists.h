// Shared screen helpers over lists: the deep copies with which screens take what a
// cache or an answer hands them, and the selection helpers over GUI lists. While a
// copy runs, its source is marked in use: a list cache keeps such a list alive.
#pragma once

struct plist;
struct plist_elem;

// Makes dst an exact copy of src (its own list-level properties and elements go
// first). -1, or 0 when a list is null or a copy fails.
int o3ui_copy_list(plist *src, plist *dst);
// Empties dst of its elements, puts copies of src's list-level properties in front
// of dst's own and appends copies of src's elements; runs a nested pass of the loop
// before the first element and then every 401. -1, or 0 (what was made stays).
int o3ui_copy_list_nc(plist *src, plist *dst);
// True while a copy reads the list.
bool o3ui_list_in_copy(const plist *list);

int count_select(plist *list);
int count_elem(plist *list);
// A new list of the selected elements that carry the key, with copies of the key
// and of the second and third properties (names may be null); null on failure.
plist *mk_select_list(plist *list, const char *key, const char *second, const char *third);

// Over a shown selection list, by its name:
// SELECT "1" on the current element, redrawn; -1, or 0 without a current element.
int select_curelem(const char *sellist);
// The first element of the shown list that has SELECT, or null.
plist_elem *firstelem_select(const char *sellist);
// SELECT removed from every element / set on every element that lacks it, then the
// list redrawn; -1, or 0 for a name that is no selection list.
int deselect_all(const char *sellist);
int select_all(const char *sellist);
