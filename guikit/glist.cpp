/*
 * Keeps property lists under names in the object table shared with the rest of the toolkit, and
 * fills, saves, sorts and logs them. A windowless object holds a pointer to each list, so calls
 * that take a name first resolve it through obj_htable, while the text-file, comparison and
 * logging functions work directly on the list or entry passed in. A list has to be registered by
 * create_list or add_list before its name resolves. Most calls return -1 for success and 0 for
 * failure, the reverse of the usual C habit.
 */
#include "guikit/glist.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "guikit/greport.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/strutil.h"

static constexpr int MODULE = 846;

// Windowless kinds stop after name, family, type and next, so the list pointer occupies the place
// where a windowed object has its display. The casts between gui_object and gui_list rely on this
// layout.
static_assert(offsetof(gui_list, list) == offsetof(gui_object, display),
              "a GUI list shares only the four header words");

// The GUI list of that name, or null (silently for an unknown name or another kind).
static gui_list *find_gui_list(const char *name) {
  auto *obj = static_cast<gui_object *>(hlec(obj_htable, name));
  return obj && obj->type == GUI_LIST ? reinterpret_cast<gui_list *>(obj) : nullptr;
}

// Replaces the list's name by a copy of name; false when memory is short.
static bool rename_list(plist *list, const char *name) {
  // Copying before freeing keeps the old name when memory is short, and lets name point to the
  // list's own current name.
  char *copy = merge_str(name, nullptr);
  if (!copy) return false;
  if (list->name) xmfree(list->name);
  list->name = copy;
  return true;
}

// A null result has three causes: an unknown name, an object of another kind, or a registered
// entry whose list was set to null by gui_list_reset. Only the first can be reported.
plist *get_list_struct(const char *name, int warn) {
  GUI_ASSERT(name, nullptr);
  auto *obj = static_cast<gui_object *>(hlec(obj_htable, name));
  if (!obj) {
    if (warn && gui_warn_ifnotexist) xspacef("UNKNOWN_LIST", "list `%s' is unknown", name);
    return nullptr;
  }
  return obj->type == GUI_LIST ? reinterpret_cast<gui_list *>(obj)->list : nullptr;
}

int add_list(plist *list) {
  GUI_ASSERT(list && list->name, 0);
  auto *gl = reinterpret_cast<gui_list *>(alloc_object(GUI_LIST, list->name, sizeof(gui_list)));
  if (!gl) {
    GUI_BAD_END(MODULE, "Can't register the list.");
    return 0;
  }
  gl->list = list;
  return -1;
}

plist *create_list(const char *name) {
  GUI_ASSERT(name, nullptr);
  plist *list = newlist();
  // The name must be set before add_list, which asserts it and registers the list under it. The
  // tests stop at the first failure, so a list that could not be registered is released here.
  if (!list || !rename_list(list, name) || !add_list(list)) {
    freelist(list);
    return nullptr;
  }
  return list;
}

void gui_list_reset(const char *name, plist *list, int free_flag) {
  GUI_ASSERT(name);
  gui_list *gl = find_gui_list(name);
  if (!gl) return;
  // The old list is released only on request, and not when it is the one being installed again,
  // which would leave the entry pointing to freed memory.
  if (free_flag && gl->list != list) freelist(gl->list);
  gl->list = list;
  // The list takes the name of its entry. If the copy fails, the list stays installed under its
  // former name.
  if (list && !rename_list(list, gl->name)) GUI_BAD_END(MODULE, "Can't rename the list.");
}

// Takes ownership of list: it is freed even when the target name is null or unknown, so the caller
// must not use it afterwards unless it is the target itself.
int set_listcont(const char *name, plist *list) {
  GUI_ASSERT(list, 0);
  plist *target = name ? get_list_struct(name, 1) : nullptr;
  if (!target) {
    freelist(list);
    return 0;
  }
  if (target == list) return -1;  // its own content: nothing to move, nothing to free
  razlist(target);
  razlprops(list);
  target->elems = list->elems;
  // The elements now belong to target; detaching them keeps freelist from releasing them along
  // with the emptied source.
  list->elems = nullptr;
  freelist(list);
  return -1;
}

void gui_razlist(const char *name) {
  GUI_ASSERT(name);
  if (plist *list = get_list_struct(name, 1)) razlist(list);
}

plist_elem *first_elem(const char *name, const char *prop, const char *value) {
  GUI_ASSERT(name && prop && value, nullptr);
  plist *list = get_list_struct(name, 0);  // an unknown name is an assertion failure
  GUI_ASSERT(list, nullptr);
  return xlefind(list, value, prop);
}

int list_numelems(const char *name) {
  GUI_ASSERT(name, 0);
  plist *list = get_list_struct(name, 0);  // an unknown name is an assertion failure
  GUI_ASSERT(list, 0);
  return xnbrnodes(list);
}

int load_list(const char *name, const char *path) {
  GUI_ASSERT(name && path, 0);
  plist *list = get_list_struct(name, 0);  // an unknown name is an assertion failure
  GUI_ASSERT(list, 0);
  // Clearing comes before the open, so after a failed open the former content is gone.
  razlist(list);
  FILE *fp = std::fopen(path, "r");
  if (!fp) {
    GUI_BAD_END(MODULE, "Can't open the list file.");
    return 0;
  }
  int n = nloadlist(fp, list);
  std::fclose(fp);
  if (n < 0) {
    GUI_BAD_END(MODULE, "Can't read the list file.");
    return 0;
  }
  return -1;
}

int save_list(const char *name, const char *path) {
  GUI_ASSERT(name && path, 0);
  plist *list = get_list_struct(name, 0);  // an unknown name is an assertion failure
  GUI_ASSERT(list, 0);
  FILE *fp = std::fopen(path, "w");
  if (!fp) {
    xspacef("CANT_OVER_FILE", "Saving a list.\nCan't overrite file \"%s\".\n(errno = %d)\n", path, errno);
    return 0;
  }
  nsavelist(fp, list);
  bool written = !std::ferror(fp);
  // Buffered data may reach the disk only at the close, so its result counts too. The stream's
  // error flag has to be read before, as fp is invalid afterwards.
  if (std::fclose(fp) != 0) written = false;
  if (!written) GUI_BAD_END(MODULE, "Can't write the list file.");
  return written ? -1 : 0;
}

int loadltxt(plist *list, const char *prop, const char *path) {
  GUI_ASSERT(list && prop && path, 0);
  FILE *fp = std::fopen(path, "r");
  if (!fp) return -1;  // no file, nothing to add
  int ok = loadlfptxt(list, prop, fp);
  std::fclose(fp);
  return ok;
}

int loadlfptxt(plist *list, const char *prop, FILE *fp) {
  GUI_ASSERT(list && prop && fp, 0);
  if (jinsertlines(fp, list, list->elems, prop) < 0) {
    GUI_BAD_END(MODULE, "Can't add a line to the list.");
    return 0;
  }
  return -1;
}

int saveltxt(plist *list, const char *prop, const char *path) {
  GUI_ASSERT(list && prop && path, 0);
  FILE *fp = std::fopen(path, "w");
  if (!fp) {
    GUI_BAD_END(MODULE, "Can't create the text file.");
    return 0;
  }
  savelfptxt(list, prop, fp);
  std::fclose(fp);
  return -1;
}

int savelfptxt(plist *list, const char *prop, FILE *fp) {
  GUI_ASSERT(list && prop && fp, -1);
  // An entry without the property writes no line, while one whose property has a null value writes
  // an empty line.
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
    if (char **value = xgetprop(e, prop)) std::fprintf(fp, "%s\n", *value ? *value : "");
  return -1;
}

// Order of two entries by a presence test: the one that has it first; two that
// lack it keep their order from before the sort. 0 when both have it.
static int presence_order(bool has_a, bool has_b, const plist_psn *a, const plist_psn *b) {
  if (has_a && has_b) return 0;
  if (has_a) return -1;
  if (has_b) return 1;
  // qsort does not promise to keep equal entries in order, so the earlier position decides:
  // positions 3 and 7 give -4, leaving the first ahead.
  return a->pos - b->pos;
}

// "/" then ".." lead, each equal only to itself; 2 when neither key is one of them.
static int leading_name_order(const char *a, const char *b) {
  for (const char *lead : {"/", ".."}) {
    bool la = std::strcmp(a, lead) == 0, lb = std::strcmp(b, lead) == 0;
    if (la || lb) return la && lb ? 0 : la ? -1 : 1;
  }
  return 2;
}

// Entries with ISDIR come first, then directories before files, then entries having the sort key,
// then "/" and "..", and last the key compared without regard to case.
int case_cmp_file(const void *pa, const void *pb) {
  auto *a = static_cast<const plist_psn *>(pa);
  auto *b = static_cast<const plist_psn *>(pb);
  char **dir_a = xgetprop(a->elem, "ISDIR"), **dir_b = xgetprop(b->elem, "ISDIR");
  // Zero from presence_order normally means both have the property, but an entry compared with
  // itself also gives 0 when it lacks it; testing dir_a stops before the null pointer is read.
  if (int r = presence_order(dir_a, dir_b, a, b); r != 0 || !dir_a) return r;
  // Only the value "NON" marks a file; any other value, even null, counts as a directory.
  bool file_a = *dir_a && std::strcmp(*dir_a, "NON") == 0;
  bool file_b = *dir_b && std::strcmp(*dir_b, "NON") == 0;
  if (file_a != file_b) return file_a ? 1 : -1;
  const char *name = psortname ? psortname : "";
  char **key_a = xgetprop(a->elem, name), **key_b = xgetprop(b->elem, name);
  bool has_a = key_a && *key_a, has_b = key_b && *key_b;
  if (int r = presence_order(has_a, has_b, a, b); r != 0 || !has_a) return r;
  if (int r = leading_name_order(*key_a, *key_b); r != 2) return r;
  auto *x = reinterpret_cast<const unsigned char *>(*key_a);
  auto *y = reinterpret_cast<const unsigned char *>(*key_b);
  // The loop cannot run past the shorter key, because its terminator differs from the other's
  // character: "ab" against "abc" ends with 0 - 'C', which is negative. The unsigned pointers keep
  // bytes above 127 valid for toupper.
  for (; *x || *y; ++x, ++y) {
    int d = std::toupper(*x) - std::toupper(*y);
    if (d != 0) return d;
  }
  // Keys equal but for case still get a fixed order: "A" goes before "a" in ASCII.
  return std::strcmp(*key_a, *key_b);
}

int gui_display_local_props(plist *list) {
  if (list)
    for (plist_prop *p = list->props; p; p = p->next)
      if (p->value) OKU_LOG(20, MODULE, 0, "PROPERTY '%s' ALFA '%s'", p->name, p->value);
  return -1;
}

int gui_display_pelem(plist_elem *elem) {
  if (!elem) return -1;
  OKU_LOG(20, MODULE, 0, "ITEM {");
  for (plist_prop *p = elem->props; p; p = p->next)
    OKU_LOG(20, MODULE, 0, "\tPROPERTY '%s' ALFA '%s'", p->name, p->value ? p->value : "");
  OKU_LOG(20, MODULE, 0, "}");
  return -1;
}

int gui_display_list(const char *label, plist *list) {
  GUI_ASSERT(list, -1);
  OKU_LOG(20, MODULE, 0, "--------------- Content of list '%s' : %s --------------", list->name ? list->name : "",
          label ? label : "");
  gui_display_local_props(list);
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) gui_display_pelem(e);
  return -1;
}
