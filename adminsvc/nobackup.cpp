// No-backup markers, the tree search that finds them, and the exclusion list.
#include "adminsvc/nobackup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "acx/argvec.h"
#include "acx/server.h"
#include "adminsvc/adminframe.h"
#include "adminsvc/propfiles.h"
#include "runtime/errobj.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

// Serves the requests that search for, create and delete marker files and that read or change the
// exclusion list. Both lists are held in process-wide pointers, which load_held fills from disk on
// first need; a change is made in memory and then written out whole by save_held. The tree search
// collects its finds in the caller's result list, and get_nobackup_info then replaces the held
// list with a copy of them. Handlers run as lambdas inside okuadmin_handle: true means a message
// was left in err, false makes the handler fail. The integer functions return -1 for success and 0
// for failure.
static constexpr int MODULE = 5705;
static constexpr const char *OKU_MARKER = ".OKU_NOBACKUP";
static constexpr const char *ZYQ_MARKER = ".ZYQ_NOBACKUP";
// Search and deletion go through both names, while create_oku_nobackup writes only the first.
static constexpr const char *MARKERS[] = {OKU_MARKER, ZYQ_MARKER};
// Seconds between two progress messages of the search.
static constexpr time_t PROGRESS_EVERY = 3;

// The held lists, each loaded at its first use in the process.
static plist *s_plist_nobackup = nullptr;
static plist *s_plist_absexcl = nullptr;
// When the search last reported progress.
static time_t s_date = 0;

namespace {
// The null check matters because building a std::string from a null pointer is undefined. The path
// is built at each call, so it follows the current value of dirvusk.
std::string nobackup_path() { return std::string(dirvusk ? dirvusk : "") + "/okumend/okuadmin_nobackup.lst"; }
std::string absexcl_path() { return std::string(dirvusk ? dirvusk : "") + "/okumend/okufs/okufs_exclude.lst"; }

// Null both when the element has no NAME and when its value is null, so callers need one test
// before using the text.
const char *name_of(plist_elem *e) {
  char **slot = xgetprop(e, "NAME");
  return slot ? *slot : nullptr;
}

// Compares the text exactly, so "/data" and "/data/" differ; callers working on the held lists
// strip trailing slashes first.
plist_elem *find_name(plist *list, const char *name) {
  for (plist_elem *e = list->elems; e; e = e->next)
    if (const char *n = name_of(e); n && std::strcmp(n, name) == 0) return e;
  return nullptr;
}

// The path without its trailing "/" characters ("/" becomes the empty text).
std::string without_trailing_slashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Tells callers whether to go on, to answer with a message (unreadable) or to fail the handler
// (no_file). A list that cannot be created also counts as no_file.
enum class load_result { loaded, unreadable, no_file };

// Reads the list file into list, never through a link planted at its path. False
// when it cannot be opened or read.
bool read_list_file(plist *list, const std::string &path) {
  int fd = admin_open_file(path.c_str(), O_RDONLY);
  std::FILE *f = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
  if (!f) {
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when fdopen
    // fails must the descriptor be closed here.
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool ok = iloadlist(f, list) >= 0;
  std::fclose(f);
  return ok;
}

// Makes sure the list is held, loaded from its file. A list whose load failed is
// dropped, never written back over its file; the next use reads the file again.
load_result load_held(plist **held, const std::string &path) {
  // A held list is not read again, so changes made to the file by another process stay unseen and
  // the next save writes over them.
  if (*held) return load_result::loaded;
  if (!check_file(path.c_str())) return load_result::no_file;
  plist *list = newlist();
  if (!list) return load_result::no_file;
  if (!read_list_file(list, path)) {
    OKU_LOG(10, MODULE, 10, "Impossible to load the file '%s'", path.c_str());
    freelist(list);
    return load_result::unreadable;
  }
  *held = list;
  return load_result::loaded;
}

bool save_held(plist *list, const std::string &path) {
  if (dump_plist(list, path.c_str())) return true;
  OKU_LOG(10, MODULE, 11, "Impossible to save the file '%s'", path.c_str());
  return false;
}

// Copies the elements of from after those of to, in order. False when one cannot be.
bool copy_elems(plist *to, plist *from) {
  plist_elem *last = xlastelm(to);
  for (plist_elem *e = from->elems; e; e = e->next) {
    // End markers belong to the list they sit in and are not entries, so they are left out of the
    // copy.
    if (plist_is_end_marker(e)) continue;
    plist_elem *copy = xpielem(last, to);
    if (!copy || !xelmcpy(copy, e)) return false;
    // Moving the insertion point to the new copy keeps the order: a, b, c arrive as a, b, c rather
    // than reversed behind the old last element.
    last = copy;
  }
  return true;
}

// Loads a held list for a handler and copies it into the result: false when the
// handler must fail; otherwise the message is left in err (done or unreadable).
bool answer_held(plist **held, const std::string &path, err_obj *err, plist *result, int done, int unreadable,
                 const char *done_param = nullptr) {
  switch (load_held(held, path)) {
    case load_result::no_file: return false;
    // The handler still succeeds here: the client gets the message and a result to which nothing
    // was added.
    case load_result::unreadable: return okuadmin_raise(err, unreadable, path.c_str()) != 0;
    case load_result::loaded: break;
  }
  return copy_elems(result, *held) && okuadmin_raise(err, done, done_param);
}

bool add_name_at_head(plist *list, const char *name) {
  plist_elem *e = xaddelem(list);
  return e && xmodprop(e, "NAME", name);
}

// Paths the search never enters: pseudo file systems, where no marker can be and
// whose walk is slow or endless ("/proc" and "/sys" on this platform besides "/dev").
constexpr const char *SKIPPED[] = {"/dev", "/proc", "/sys"};

// Matches whole paths only: "/proc" is skipped but "/home/proc" is searched. Paths below a skipped
// directory need no test, since the search reaches them only through it.
bool skipped(const char *dir) {
  for (const char *s : SKIPPED)
    if (std::strcmp(dir, s) == 0) return true;
  return false;
}

// Closes the directory on every way out of the search, including the early returns. Copying is
// forbidden because two holders would close the same DIR twice.
struct dir_holder {
  DIR *d;
  explicit dir_holder(DIR *dir) : d(dir) {}
  ~dir_holder() {
    if (d) ::closedir(d);
  }
  dir_holder(const dir_holder &) = delete;
  dir_holder &operator=(const dir_holder &) = delete;
};

// The path on this host of a path below the search root.
std::string real_path(const char *dir) {
  // With root "/" the prefix becomes empty, so "/etc" stays "/etc"; with root "/srv/t/" it becomes
  // "/srv/t/etc". An empty dir stands for the root itself.
  std::string root = without_trailing_slashes(okuadmin_search_root);
  return root + (*dir ? dir : "/");
}
}  // namespace

// Walks the tree depth first, calling itself for each subdirectory. It works with two paths: the
// reported one, used for names, messages and the skip test, and the one from real_path, used for
// system calls.
int get_nobackup_list(pacx *acx, char *dir, plist *result, err_obj *err) {
  if (skipped(dir)) return -1;
  dir_holder d(::opendir(real_path(dir).c_str()));
  if (!d.d) {
    OKU_LOG(10, MODULE, 20, "opendir() error");
    // A directory that cannot be opened counts as done, so one unreadable directory does not stop
    // the search.
    return -1;
  }
  std::string here = without_trailing_slashes(dir);
  // Stripping first keeps joined paths free of double slashes: "/" becomes "", and the entry "etc"
  // then gives "/etc". The text never grows, so it fits the caller's buffer.
  std::snprintf(dir, NOBACKUP_PATH_SIZE, "%s", here.c_str());
  while (dirent *ent = ::readdir(d.d)) {
    // Following these two entries would make the recursion return to the same directories.
    if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
    std::string entry = here + "/" + ent->d_name;
    std::string real = real_path(entry.c_str());
    // A longer path is never cut: it would name another file. This also bounds the
    // depth of the search.
    if (real.size() >= NOBACKUP_PATH_SIZE || entry.size() >= NOBACKUP_PATH_SIZE) {
      OKU_LOG(10, MODULE, 21, "Path too long, skipped: '%.100s...'", real.c_str());
      continue;
    }
    struct stat st {};
    // lstat reports a link as a link, so links to directories are not entered and cannot lead the
    // search in circles. An entry that vanished since readdir is passed over.
    if (::lstat(real.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      for (const char *marker : MARKERS) {
        if (std::strcmp(ent->d_name, marker) != 0) continue;
        // The element names the directory, not the marker file. A directory holding both markers
        // therefore gets two elements and two messages.
        if (!add_name_at_head(result, here.c_str())) return 0;
        if (!okuadmin_raise(err, 27, marker) || !err_addparam(err, here.c_str(), ERR_PARAM_TEXT)) return 0;
        okuadmin_snd_msg(acx, err);
      }
      continue;
    }
    time_t now = std::time(nullptr);
    // With s_date at 100, a time of 103 sends nothing (100 > 100 is false) and 104 does (101 >
    // 100). s_date starts at 0, so the first subdirectory met reports at once.
    if (now - PROGRESS_EVERY > s_date) {
      if (!okuadmin_raise(err, 29, entry.c_str())) return 0;
      okuadmin_snd_msg(acx, err);
      s_date = now;
    }
    // The call changes its buffer, so each level passes a copy of its own. The length check above
    // guarantees that entry fits with its terminator.
    char sub[NOBACKUP_PATH_SIZE];
    std::snprintf(sub, sizeof sub, "%s", entry.c_str());
    get_nobackup_list(acx, sub, result, err);
  }
  return -1;
}

// Succeeds without writing when the directory is already listed. When the list cannot be loaded it
// returns 0 and leaves the file alone.
int nobackup_list_add(const char *dir) {
  std::string path = nobackup_path();
  if (load_held(&s_plist_nobackup, path) != load_result::loaded) return 0;
  if (find_name(s_plist_nobackup, dir)) return -1;
  if (!add_name_at_head(s_plist_nobackup, dir)) return 0;
  return save_held(s_plist_nobackup, path) ? -1 : 0;
}

int nobackup_list_del(const char *dir) {
  std::string path = nobackup_path();
  if (load_held(&s_plist_nobackup, path) != load_result::loaded) return 0;
  if (plist_elem *e = find_name(s_plist_nobackup, dir)) xrmvelem(e, s_plist_nobackup);
  return save_held(s_plist_nobackup, path) ? -1 : 0;
}

// Without an argument the held list is answered as it stands; with one, whatever its value, the
// whole tree is searched again.
int get_nobackup_info(pacx *acx, int argc, void **, int *, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, true, [&](err_obj *err, plist *result) {
    std::string path = nobackup_path();
    if (argc < 1) return answer_held(&s_plist_nobackup, path, err, result, 25, 28, OKU_MARKER);
    char root[NOBACKUP_PATH_SIZE] = "/";
    // Leaving here keeps the held list and its file as they were; they are replaced only after the
    // search has returned success.
    if (!get_nobackup_list(acx, root, result, err)) return okuadmin_raise(err, 26, OKU_MARKER) != 0;
    if (s_plist_nobackup) {
      razlist(s_plist_nobackup);
    } else if (!(s_plist_nobackup = newlist())) {
      return false;
    }
    // The elements are copied because result goes to the client while the held list must outlive
    // this request.
    if (!copy_elems(s_plist_nobackup, result)) return false;
    // A failed save is logged by save_held but does not change the answer, which already has what
    // the search found.
    save_held(s_plist_nobackup, path);
    return okuadmin_raise(err, 25, OKU_MARKER) != 0;
  });
}

int create_oku_nobackup(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG_FUNCTION();
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 32) != 0;
    if (types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 33) != 0;
    std::string dir = static_cast<const char *>(values[0]);
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::string marker = dir + OKU_MARKER;
    // A link or a special file planted at the marker's place is neither followed nor
    // opened for good: only a regular file is made empty.
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    // The checks use the open descriptor, so they apply to the very file that was opened. Emptying
    // comes after the type test, which is why open is not given O_TRUNC.
    bool made = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    if (fd >= 0 && ::close(fd) != 0) made = false;
    if (!made) {
      OKU_LOG(10, MODULE, 30, "Cannot open the file '%s'", marker.c_str());
      return okuadmin_raise(err, 31, marker.c_str()) != 0;
    }
    // The outcome of the list update is not looked at: once the marker exists, message 30 is the
    // answer.
    nobackup_list_add(without_trailing_slashes(dir).c_str());
    return okuadmin_raise(err, 30) != 0;
  });
}

// Takes a list of directories and sends message 37 as an intermediate answer for each marker it
// handles, then ends with message 34.
int del_oku_nobackup(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 35) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 36) != 0;
    auto *request = static_cast<plist *>(values[0]);
    for (plist_elem *e = request->elems; e; e = e->next) {
      const char *n = name_of(e);
      if (!n) continue;
      std::string dir = n;
      if (dir.empty() || dir.back() != '/') dir += '/';
      for (const char *m : MARKERS) {
        std::string marker = dir + m;
        struct stat st {};
        // Only markers that exist get a message. lstat also finds a marker that is a dangling
        // link, which stat would miss.
        if (::lstat(marker.c_str(), &st) != 0) continue;
        ::unlink(marker.c_str());
        if (!okuadmin_raise(err, 37, marker.c_str()) || !okuadmin_snd_msg(acx, err)) return false;
      }
      // Runs even when the directory held no marker, so stale entries leave the held list too.
      nobackup_list_del(without_trailing_slashes(dir).c_str());
    }
    return okuadmin_raise(err, 34) != 0;
  });
}

int get_absexcl_info(pacx *acx, int, void **, int *, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, true, [](err_obj *err, plist *result) {
    return answer_held(&s_plist_absexcl, absexcl_path(), err, result, 76, 77);
  });
}

int create_abs_excl(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 79) != 0;
    if (types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 80) != 0;
    std::string excl = without_trailing_slashes(static_cast<const char *>(values[0]));
    std::string path = absexcl_path();
    switch (load_held(&s_plist_absexcl, path)) {
      case load_result::no_file: return false;
      case load_result::unreadable: return okuadmin_raise(err, 81, path.c_str()) != 0;
      case load_result::loaded: break;
    }
    // An exclusion already held is answered with message 78 like a new one, without writing the
    // file.
    if (!find_name(s_plist_absexcl, excl.c_str())) {
      if (!add_name_at_head(s_plist_absexcl, excl.c_str())) return false;
      if (!save_held(s_plist_absexcl, path)) return okuadmin_raise(err, 82, path.c_str()) != 0;
    }
    return okuadmin_raise(err, 78, excl.c_str()) != 0;
  });
}

int remove_abs_excl(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 84) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 85) != 0;
    auto *request = static_cast<plist *>(values[0]);
    std::string path = absexcl_path();
    switch (load_held(&s_plist_absexcl, path)) {
      case load_result::no_file: return false;
      case load_result::unreadable: return okuadmin_raise(err, 86, path.c_str()) != 0;
      case load_result::loaded: break;
    }
    // Ends up as the last name in the request, whether or not it was listed; the closing message
    // 83 mentions this one alone.
    std::string last;
    for (plist_elem *e = request->elems; e; e = e->next) {
      const char *n = name_of(e);
      if (!n) continue;
      last = without_trailing_slashes(n);
      if (plist_elem *held = find_name(s_plist_absexcl, last.c_str())) xrmvelem(held, s_plist_absexcl);
    }
    // One save covers all removals, and it happens even when none of the names was held.
    if (!save_held(s_plist_absexcl, path)) return okuadmin_raise(err, 87, path.c_str()) != 0;
    return okuadmin_raise(err, 83, last.c_str()) != 0;
  });
}

int get_nobackup_list_with_find(void *value, plist *result) {
  if (!value || !result) return 0;
  char command[256];
  // Each -name needs its own -print: the implied "and" binds tighter than -o, so a single -print
  // at the end would show only matches of the second name.
  std::snprintf(command, sizeof command, "find / -name %s -print -o -name %s -print", OKU_MARKER, ZYQ_MARKER);
  std::FILE *f = mypopen(command, "r");
  if (!f) {
    OKU_LOG(10, MODULE, 40, "mypopen() error: %d", errno);
    return 0;
  }
  char line[1024];
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
    // Cuts after the last slash: "/home/a/.OKU_NOBACKUP" becomes "/home/a/". The trailing slash
    // stays, unlike in names from get_nobackup_list.
    if (char *slash = std::strrchr(line, '/')) slash[1] = '\0';
    ok = add_name_at_head(result, line);
  }
  // fgets returns null both at the end and on an error, so the stream state has to tell them
  // apart. Both tests are skipped when the loop stopped because an element could not be added.
  if (ok && std::ferror(f)) {
    OKU_LOG(10, MODULE, 41, "Error '%d'", errno);
    ok = false;
  } else if (ok && !std::feof(f)) {
    OKU_LOG(10, MODULE, 42, "Error: end of file not reached");
    ok = false;
  }
  // The exit status of find is not looked at; success depends on reading its output to the end.
  mypclose(f);
  return ok ? -1 : 0;
}

int okuadmin_nobackup_dcl() {
  // The chain stops at the first name that cannot be declared, leaving the earlier ones declared,
  // and returns 0.
  return acx_add_trans("OKUADMIN_GET_NOBACKUP_INFO", get_nobackup_info, 1) &&
                 acx_add_trans("OKUADMIN_CREATE_OKU_NOBACKUP", create_oku_nobackup, 1) &&
                 acx_add_trans("OKUADMIN_GET_ABSEXCL_INFO", get_absexcl_info, 1) &&
                 acx_add_trans("OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", create_abs_excl, 1) &&
                 acx_add_trans("OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", remove_abs_excl, 1) &&
                 acx_add_trans("OKUADMIN_DEL_OKU_NOBACKUP", del_oku_nobackup, 1)
             ? -1
             : 0;
}
