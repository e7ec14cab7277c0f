// Wrappers of the navigation in stored backups (log module 3814), with the look-ups
// of this host's stored objects that switch to "OKUNAV" themselves.
#include <cstdio>
#include <cstring>

#include "acx/session.h"
#include "client/wrapcall.h"
#include "client/wrappers.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
constexpr int M = 3814;
// The status table is empty, so wrap_end translates nothing here: a failure keeps the code the
// primitive left in the handle, or gets no_code (OKUC_TRANSACTION) if that is 0.
constexpr Wrap OKUNAV_LIST{"OKUNAV_LIST", 1, M, {}};
constexpr Wrap CPT_LIST_ONE{"CPT_LIST_ONE", 2, M, {{1, OKUC_NAV_LOCKED}}};
constexpr int NAME_SIZE = 1024;

bool read_index(const FinalAnswer &answer, void *out) {
  if (!answer.list(2)) return false;
  plist *copy = copy_into_new(answer.list(2));
  // The answer's own list is released by ~FinalAnswer as soon as wrap_getarg returns, so the
  // caller must be given a copy.
  if (!copy) return false;
  *static_cast<plist **>(out) = copy;
  return true;
}

const char *tree_or_default(const char *tree) { return tree ? tree : "default"; }

// Lists a directory of stored objects on "OKUNAV" and comes back to "OKUTRANS",
// whatever happened there; the first failure's code stays in the handle.
int list_on_nav(okuc_handle *h, plist **list, const char *path) {
  // The && skips the listing when the switch to "OKUNAV" fails, so the directory is not requested
  // on the wrong service.
  const int ok = okuc_set_server(h, "OKUNAV") && okuc_nav_list_dir(h, list, path, 2);
  // Read before switching back, because the next call on the handle may leave its own code in
  // last_error.
  const int code = okuc_last_error(h);
  const int back = okuc_set_server(h, "OKUTRANS");
  if (!ok && okuc_valid(h)) h->last_error = code;
  // A listing that worked counts as failed if the way back did not: the list is freed here, so a
  // caller that gets 0 has nothing to release.
  if (ok && !back) {
    freelist(*list);
    *list = nullptr;
  }
  return ok && back ? -1 : 0;
}
}  // namespace

// Host and tree are joined without a separator: with localhost "srv", a null tree and path "/a/b"
// the name is "srvdefault/a/b". A second leading slash would stay.
bool okuc_obj_fullname(const char *tree, const char *path, char *buffer, int size) {
  if (!path) return false;
  if (*path == '/') ++path;
  const int n = std::snprintf(buffer, static_cast<size_t>(size), "%s%s/%s", localhost ? localhost : "",
                              tree_or_default(tree), path);
  // snprintf returns the length the whole name needs, without the terminator. With size 1024, 1023
  // fits, while 1024 means the name was cut.
  return n >= 0 && n < size;
}

int okuc_nav_list_dir(okuc_handle *h, plist **list, const char *path, int kind) {
  std::int32_t cell = kind;
  return wrap_getlist(h, OKUNAV_LIST, list, &cell, DTS_INT4, arg(path), DTS_ASCIIZ);
}

// Sends 2, the path and the index list, and accepts an answer of exactly three values whose third
// is a list, which read_index copies out. With a null index, wrap_getarg sends the first two
// values alone.
int okuc_nav_list_dir_index(okuc_handle *h, plist **list, const char *path, plist *index) {
  std::int32_t two = 2;
  return wrap_getarg(h, OKUNAV_LIST, nullptr, 3, 0, read_index, list, &two, DTS_INT4, arg(path), DTS_ASCIIZ, index,
                     DTS_LIST);
}

int okuc_nav_list_one(okuc_handle *h, plist **list, const char *path) {
  return wrap_getlist(h, CPT_LIST_ONE, list, arg(path), DTS_ASCIIZ);
}

int okuc_nav_list_one_obj(okuc_handle *h, plist **list, const char *tree, const char *path) {
  char fullname[NAME_SIZE];
  // Nothing is sent for a null path or a name that does not fit, but wrap_end still logs the
  // failure and makes sure the handle holds a code.
  if (!okuc_obj_fullname(tree, path, fullname, sizeof fullname)) return wrap_end(h, CPT_LIST_ONE, false, 0);
  return okuc_nav_list_one(h, list, fullname);
}

std::uint32_t okuc_get_bksid_with_tag(okuc_handle *h, const char *tree, const char *tag) {
  OKU_LOG(40, M, 10, "Entering");
  char path[NAME_SIZE];
  std::snprintf(path, sizeof path, "%s%s", localhost ? localhost : "", tree_or_default(tree));
  plist *list = nullptr;
  // The tag is tested first, so a null one fails before the handle's service is touched.
  if (!tag || !list_on_nav(h, &list, path)) {
    okuc_log_badend_text(__func__, M, 30);
    return 0;
  }
  unsigned id = 0;
  plist_elem *e = xlefind(list, tag, "NOM");
  char **bksid = e ? xgetprop(e, "BKSID") : nullptr;
  // The id is hexadecimal text: "1a2f" gives 6703. A missing entry, a missing property or
  // unreadable text all end as 0, the failure value.
  if (!bksid || !*bksid || std::sscanf(*bksid, "%x", &id) != 1) id = 0;
  freelist(list);
  if (!id) okuc_log_badend_text(__func__, M, 40);
  return id;
}

int okuc_nav_list_dir_obj(okuc_handle *h, plist_elem **element, const char *tree, const char *path) {
  OKU_LOG(40, M, 10, "Entering");
  char fullname[NAME_SIZE];
  if (!element || !okuc_obj_fullname(tree, path, fullname, sizeof fullname)) {
    okuc_log_badend_text(__func__, M, 30);
    return 0;
  }
  *element = nullptr;
  // The slash is certain to exist, since okuc_obj_fullname puts one after the tree. Cutting there
  // turns "srvdefault/a/b" into the directory "srvdefault/a" to list and the entry name "b" to
  // look for.
  char *slash = std::strrchr(fullname, '/');
  *slash = '\0';
  const char *last = slash + 1;
  plist *list = nullptr;
  if (!list_on_nav(h, &list, fullname)) {
    okuc_log_badend_text(__func__, M, 40);
    return 0;
  }
  plist_elem *found = xlefind(list, last, "NOM");
  if (!found) {
    display_list(list, "OKUNAV_LIST");
    freelist(list);
    // The listing itself succeeded, so no failure code was left for the missing entry; one is set
    // here.
    h->last_error = OKUC_TRANSACTION;
    okuc_log_badend_text(__func__, M, 50, okuc_errmsg(h->last_error));
    return 0;
  }
  // The element is copied out of the answer, so the answer list can go at once.
  plist *holder = newlist();
  plist_elem *copy = holder ? xaddelem(holder) : nullptr;
  bool ok = copy != nullptr;
  for (plist_prop *p = found->props; ok && p; p = p->next) {
    char *value = p->value ? merge_str(p->value, nullptr) : nullptr;
    ok = xaddprop(copy, p->name, value) != nullptr;
    // A value that could not be attached still belongs to this function; once attached, it goes
    // with the element.
    if (!ok) xmfree(value);
  }
  freelist(list);
  // Unhooks the copied element first, otherwise freeing the temporary list would free the element
  // about to be handed back.
  if (holder) holder->elems = nullptr;
  freelist(holder);
  if (!ok) {
    freeelem(copy);
    okuc_log_badend_text(__func__, M, 60);
    return 0;
  }
  *element = copy;
  OKU_LOG(40, M, 20, "Normal end");
  return -1;
}
