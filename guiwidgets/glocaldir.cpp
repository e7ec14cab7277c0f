/*
 * Fills a list with the entries of one local directory, working from inside it: spchdir makes it
 * the process's working directory, which it remains afterwards, so bare entry names can go
 * straight to stat. localgetdir empties the list, puts in an item for the parent or the root, then
 * adds an element for each entry that can be examined and passes the filter. The elements and
 * their values are carved from one arena, which is closed on each way out once it exists.
 */
#include "guiwidgets/glocaldir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "guikit/greport.h"
#include "guiwidgets/widget_open.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/syshelp.h"

static constexpr int MODULE = 1043;

int spchdir(const char *path) {
  if (!path || chdir(path) != 0) return 0;
  return -1;
}

// A copy of n bytes carved from the arena.
static char *carved(xmem_arena *arena, const void *bytes, std::size_t n) {
  auto *p = static_cast<char *>(xmem_carve(arena, static_cast<unsigned>(n)));
  if (p) std::memcpy(p, bytes, n);
  return p;
}

// Takes over value: when it cannot be attached it is freed here. A null value means the carving
// before it failed, so the callers need no check of their own.
static bool carved_prop(plist_elem *e, const char *name, char *value, xmem_arena *arena) {
  if (!value) return false;
  if (xputprop_carved(e, name, std::strlen(name), value, arena)) return true;
  xmfree(value);
  return false;
}

// A new element at the list's head with its name, type code and (when given) mode;
// a directory of many entries makes its records from one arena.
static bool add_entry(plist *list, const char *name, const char *isdir, const uint16_t *mode, xmem_arena *arena) {
  plist_elem *e = xpielem_carved(nullptr, list, arena);
  if (!e) return false;
  if (mode && !carved_prop(e, "STAT", carved(arena, mode, sizeof(uint16_t)), arena)) return false;
  return carved_prop(e, "ISDIR", carved(arena, isdir, std::strlen(isdir) + 1), arena) &&
         carved_prop(e, "NOM", carved(arena, name, std::strlen(name) + 1), arena);
}

int localgetdir(plist *list, const char *path, stree_filter filter, FILE *, FILE *, int flag) {
  GUI_ASSERT(list && path, 0);
  OKU_LOG(40, MODULE, 0, "Entering with: `%s'", path);
  // Read before razlist, so the answer cannot depend on what the emptying removes.
  const bool links = widget_option(list, "SHOWLINKS") != nullptr;
  razlist(list);
  if (!spchdir(path)) {
    OKU_LOG(10, MODULE, 0, "Can't change directory: '%s'", path);
    OKU_LOG(10, MODULE, 0, "Bad end");
    return 0;
  }
  if (!filter) filter = stdfyn;
  DIR *dir = myopendir(".");
  if (!dir) {
    char text[STREE_PATH_MAX + 64];
    std::snprintf(text, sizeof text, "'%s' is a protected directory", path);
    OKU_LOG(10, MODULE, 0, "Can't open directory %s", text);
    xspace(text, "NOTFOUND");
    OKU_LOG(10, MODULE, 0, "Bad end");
    return 0;
  }
  // The whole file system can be selected through the root's own item.
  const bool root = path[0] && !path[1] && flag == 0;
  xmem_arena arena;
  if (!add_entry(list, root ? "/" : "..", root ? "d" : "h", nullptr, &arena)) {
    xmem_arena_close(&arena);
    myclosedir(dir);
    OKU_LOG(10, MODULE, 0, "Bad end");
    return 0;
  }
  OKU_LOG(40, MODULE, 0, "Start scanning directory %s", path);
  stree_rule rules[STREE_NB_RULES];
  for (stree_rule &r : rules) r = {-2, 0, 0, nullptr};
  while (const char *name = myreaddir(dir)) {
    OKU_LOG(40, MODULE, 0, "Got file %s", name);
    struct stat st {};
    // With SHOWLINKS, lstat reports the link itself, so a broken link stays listed; without it
    // stat follows the link, and a broken one is skipped.
    if ((links ? lstat(name, &st) : stat(name, &st)) != 0) continue;
    uint16_t mode = static_cast<uint16_t>(st.st_mode);
    // The filter gets the address of a copy, so STAT keeps the mode as read.
    uint16_t copy = mode;
    if (!filter(name, &copy, rules, STREE_NB_RULES)) continue;
    const char *isdir = "NON";
    if (S_ISDIR(st.st_mode)) {
      isdir = "d";
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      // "S" is a link to an existing target that is no directory; a link to a directory or to
      // nothing gets "D".
      isdir = stat(name, &target) == 0 && !S_ISDIR(target.st_mode) ? "S" : "D";
    }
    if (!add_entry(list, name, isdir, flag == 0 ? &mode : nullptr, &arena)) {
      xmem_arena_close(&arena);
      myclosedir(dir);
      OKU_LOG(10, MODULE, 0, "Bad end");
      return 0;
    }
  }
  xmem_arena_close(&arena);
  myclosedir(dir);
  return -1;
}
