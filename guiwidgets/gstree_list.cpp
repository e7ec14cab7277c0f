// The selection tree's contents: reading a directory through the navigator, the
// paths of local directories and of anchors, the moves between directories, the
// selection marks rebuilt from the result list, the result list's normalisation,
// select all, unselect all, the view of the selection and the selection rules.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "guikit/anchor.h"
#include "guikit/gevent.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gzone.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/widget_open.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/xregex.h"

static constexpr int MODULE = 1041;

// ---- paths --------------------------------------------------------------------------

static bool fits(const std::string &s) { return s.size() <= static_cast<std::size_t>(STREE_PATH_MAX); }

// Joins in place; path must have room for STREE_PATH_MAX + 1 bytes. The kind of the entry picks
// the separators. Paths that do not start with "/" are anchors and go to anc_add_cpnt.
char *stree_concat_path(char *path, const char *name, char type) {
  GUI_ASSERT(path && name, nullptr);
  if (path[0] != '/') return anc_add_cpnt(path, name, type);
  // The work is done on a copy, so a result that is too long returns null with path unchanged.
  std::string p = path;
  const std::string_view n = name;
  switch (type) {
    case 'p':
      // The new part goes before the closing colon: "/d/f:" with "e" becomes "/d/f!e:". An empty
      // name just makes sure of the colon.
      if (!p.empty() && p.back() == ':') p.pop_back();
      if (!n.empty()) p.append("!").append(n);
      p += ':';
      break;
    case 'h':
      // The last character of the path gives way to the name up to its colon, so "/" with "host:"
      // becomes "host", which from then on is handled as an anchor.
      if (!p.empty()) p.pop_back();
      if (!n.empty() && n[0] != ':') p.append(n.substr(0, n.find(':')));
      break;
    case 'v':
      // An empty name takes a closing colon off; otherwise exactly one colon is put before the
      // name, so both "/a" and "/a:" with "v" give "/a:v".
      if (n.empty()) {
        if (!p.empty() && p.back() == ':') p.pop_back();
      } else {
        if (p.empty() || p.back() != ':') p += ':';
        p.append(n);
      }
      break;
    default:
      // "/usr" with "lib" gives "/usr/lib", and "/" gives "/lib" without a doubled separator. A
      // name that is empty or starts with "/" adds the separator alone.
      if (p.empty() || p.back() != '/') p += '/';
      if (!n.empty() && n[0] != '/') p.append(n);
      break;
  }
  if (!fits(p)) return nullptr;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return path;
}

// Null for a null element or a missing property. The text is the property's own, not a copy.
const char *stree_prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v ? *v : nullptr;
}

// The name an item goes into paths with: REAL_NAME, else NOM.
static const char *path_name(plist_elem *e) {
  // An empty REAL_NAME still counts, since the fallback depends on null alone; stree_chdir gives
  // the empty one a meaning of its own.
  const char *real = stree_prop(e, "REAL_NAME");
  return real ? real : stree_prop(e, "NOM");
}

// On entry path holds the directory, on return the item's path. A missing kind or name empties it
// yet still returns non-null, so callers must test path[0] too. Null means that the join failed.
char *stree_mk_filename(plist_elem *elem, char *path) {
  GUI_ASSERT(path, nullptr);
  const char *isdir = stree_prop(elem, "ISDIR");
  const char *name = path_name(elem);
  if (!isdir || !name) {
    path[0] = '\0';
    return path;
  }
  if (!std::strcmp(name, "..")) return path;
  return stree_concat_path(path, name, *isdir);
}

// Cuts the last component off path in place and copies it to out: "/usr/lib" leaves "/usr" and
// "lib". A path that ends in "/", the root included, has no parent here and gives null.
char *get_parent_dir(char *path, char *out) {
  GUI_ASSERT(path && out, nullptr);
  if (path[0] != '/') {
    char parent[ANC_TEXT_SIZE], last[ANC_TEXT_SIZE];
    if (!anc_up(path, parent, last)) return nullptr;
    std::memcpy(path, parent, std::strlen(parent) + 1);
    std::memcpy(out, last, std::strlen(last) + 1);
    return path;
  }
  const std::size_t n = std::strlen(path);
  if (n == 0 || path[n - 1] == '/') return nullptr;
  char *slash = std::strrchr(path, '/');
  // The copy must precede the cut: for "/usr" the terminator lands on the "u" so that "/" remains.
  std::memmove(out, slash + 1, std::strlen(slash + 1) + 1);
  slash[slash == path ? 1 : 0] = '\0';
  return path;
}

// Tells whether path lies strictly below block; the block itself gives 0, which is how stree_chdir
// stops ".." there. An empty or one-character block sets no limit, and neither does an empty path.
int is_under_blockdir(const char *block, const char *path) {
  if (!block || std::strlen(block) <= 1 || !path || !*path) return 1;
  const std::size_t n = std::strlen(block);
  if (std::strncmp(path, block, n) != 0 || std::strlen(path) <= n) return 0;
  // A path that only begins with the block's text ("/homework" for "/home") lies
  // beside it, not below.
  const bool anchor = block[0] != '/';
  auto separator = [anchor](char c) { return c == '/' || (anchor && (c == ':' || c == '!')); };
  // Either the block ends in a separator or the path has one right after it: "/home" accepts
  // "/home/bob" because of the slash at position 5.
  return separator(block[n - 1]) || separator(path[n]) ? 1 : 0;
}

// Replaces $(NAME) by the variable's value and stops at a newline. The result is in a static
// buffer that the next call overwrites, so callers copy it. With HOME set to "/u", "$(HOME)/x"
// gives "/u/x", while "$HOME" stays as written.
char *expenv(const char *text) {
  static char buf[512];
  GUI_ASSERT(text, nullptr);
  std::string out;
  const char *p = text;
  while (*p && *p != '\n') {
    if (*p != '$') {
      out += *p++;
      continue;
    }
    if (!p[1]) {
      out += *p++;
      continue;
    }
    if (p[1] != '(') {
      // The character after the dollar is taken along with it, so in "$$(HOME)" the second dollar
      // does not open a reference and the text stays as it is.
      out.append(p, 2);
      p += 2;
      continue;
    }
    const char *name = p + 2;
    const char *close = name;
    while (*close && *close != ')' && *close != '\n') ++close;
    if (*close != ')') {
      // Without its closing parenthesis the reference stays as written.
      out.append(p, static_cast<std::size_t>(close - p));
      p = close;
      continue;
    }
    const std::string var(name, static_cast<std::size_t>(close - name));
    // An unset variable leaves its whole reference in the text, parentheses included.
    const char *value = mygetenv(var.c_str());
    if (value)
      out += value;
    else
      out.append(p, static_cast<std::size_t>(close + 1 - p));
    p = close + 1;
  }
  // At most 511 characters fit, since the terminator needs the last byte.
  if (out.size() >= sizeof buf) return nullptr;
  std::memcpy(buf, out.c_str(), out.size() + 1);
  return buf;
}

void stree_bell(gui_stree *t, const char *text) {
  OKU_LOG(40, MODULE, 0, "Warning: %s", text ? text : "");
  // The tree may be null, as it is when stree_dochdir runs outside a read; the root's display then
  // serves.
  Display *d = t && t->header.display ? t->header.display : global_rootid ? global_rootid->display : nullptr;
  if (d && !gui_display_gone) XBell(d, 20);
}

int stree_dochdir(const char *path) {
  if (path && chdir(path) == 0) return -1;
  // Saved at once, because the logging and X calls in stree_bell can change errno.
  const int err = errno;
  stree_bell(current_stree, path ? path : "");
  if (err == EACCES) xspacef("NOCHDIR", "Sorry! `%s'\nis a protected directory", path ? path : "");
  return 0;
}

// ---- selection rules ----------------------------------------------------------------

int setperm(const char *option, stree_rule *rules, int index) {
  GUI_ASSERT(option && rules && index >= 0 && index < STREE_NB_RULES, -1);
  stree_rule &r = rules[index];
  // As long as the whole option, so the unbounded %s below cannot run past it.
  std::string expr(std::strlen(option) + 1, '\0');
  char sign = 0;
  int type = 0, perm = 0;
  // The fields are sign, type bits, permission bits and expression. "n 4 0 ^tmp" makes an
  // excluding rule for directories with the expression "^tmp". Missing numbers stay 0, which
  // stdfyn reads as no condition.
  const int got = std::sscanf(option, "%c %d %d %s", &sign, &type, &perm, expr.data());
  r.sign = sign == 'n' || sign == 'N' ? 0 : -1;
  // Six type bits, as type_bit gives them, and on the next line nine permission bits.
  r.type = static_cast<uint32_t>(type) % 64;
  r.perm = static_cast<uint32_t>(perm) % 512;
  // The rule owns its compiled expression; on entry the field must be null or hold one from an
  // earlier call.
  if (r.expr) xmfree(r.expr);
  r.expr = got >= 4 ? xregcmp(expr.c_str()) : nullptr;
  return -1;
}

static uint32_t type_bit(uint16_t mode) {
  switch (mode & S_IFMT) {
    case S_IFIFO: return 1;
    case S_IFCHR: return 2;
    case S_IFDIR: return 4;
    case S_IFBLK: return 8;
    // A mode of 0, which stdfyn uses when it gets no mode, counts as a regular file.
    case 0:
    case S_IFREG: return 16;
    case S_IFLNK: return 32;
    default: return 0;  // sockets
  }
}

// Returns -1 to keep the name and 0 to drop it. A matching excluding rule decides at once, even
// after an including one has matched. If there are including rules, at least one must match; with
// none, whatever is not excluded is kept.
int stdfyn(const char *name, uint16_t *mode, stree_rule *rules, int count) {
  if (!name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return 0;
  const uint16_t m = mode ? *mode : 0;
  const uint32_t bit = type_bit(m);
  bool including = false, matched = false;
  for (int i = 0; rules && i < count; ++i) {
    const stree_rule &r = rules[i];
    if (r.sign == -2) continue;
    if (r.sign == -1) including = true;
    // Type 0 accepts every kind. A socket has no bit, so it passes this test with such a rule
    // alone.
    const bool type_ok = r.type == 0 || (bit && (r.type & bit));
    // All the rule's bits must be present: for 0444 a mode of 0644 passes, while 0600 gives 0400
    // and fails.
    const bool perm_ok = (m & r.perm) == r.perm;
    const bool name_ok = !r.expr || xregxec(r.expr, name);
    if (!(type_ok && perm_ok && name_ok)) continue;
    if (r.sign == 0) return 0;
    matched = true;
  }
  return !including || matched ? -1 : 0;
}

// The application's answers. Each is set to -1 before its question is sent, and the handler
// refuses by calling the matching function below, which sets 0.
int stree_display_ok = -1, stree_select_ok = -1;
void stree_cant_display() { stree_display_ok = 0; }
void stree_cant_select() { stree_select_ok = 0; }

// The filter nav_read hands to the navigator. It finds its tree through current_stree, which is
// set during a read; without one the entry is shown.
int can_display(const char *name, uint16_t *mode, stree_rule *rules, int count) {
  gui_stree *t = current_stree;
  if (!t) return -1;
  stree_query q{const_cast<char *>(name), rules, count, mode};
  stree_display_ok = -1;
  gui_object *f = &stree_frame(t)->header;
  // The question is on the stack and its answer is read on the next line, so it has to be sent and
  // cannot be posted.
  send_msg(GM_STREE_CAN_DISPLAY, f, f, 0, reinterpret_cast<intptr_t>(&q));
  return stree_display_ok;
}

// Asks the application whether the item may be selected; true for yes.
static bool may_select(gui_stree *t, plist_elem *item) {
  stree_query q{item, t->rules, t->nb_rules, nullptr};
  if (char **st = xgetprop(item, "STAT"); st && *st) q.mode = reinterpret_cast<uint16_t *>(*st);
  stree_select_ok = -1;
  gui_object *f = &stree_frame(t)->header;
  send_msg(GM_STREE_CAN_SELECT, f, f, 0, reinterpret_cast<intptr_t>(&q));
  return stree_select_ok != 0;
}

// ---- the result list ----------------------------------------------------------------

// The FULLNAMEs of a result list, sorted, to test membership and prefixes at the
// cost of a search rather than a walk.
namespace {
// The names are copies, so the index stays valid while the list changes, but it does not see
// entries added or removed after it was built.
struct result_index {
  std::vector<std::string> names;
  std::unordered_map<std::string, char> isdir;  // first character, 0 for none
  explicit result_index(plist *result) {
    for (plist_elem *e = result ? result->elems : nullptr; e; e = e->next)
      if (const char *n = stree_prop(e, "FULLNAME")) {
        names.emplace_back(n);
        const char *d = stree_prop(e, "ISDIR");
        // With the same name twice, emplace keeps the kind of the first entry.
        isdir.emplace(n, d ? *d : 0);
      }
    std::sort(names.begin(), names.end());
  }
  bool has(std::string_view n) const {
    auto it = std::lower_bound(names.begin(), names.end(), n, std::less<>());
    return it != names.end() && *it == n;
  }
  bool has_prefix(std::string_view p) const {
    // Names that start with p sort together from p onward, so looking at the first name not less
    // than p is enough: for "/a/" among "/a", "/a/b" and "/c" the search lands on "/a/b".
    auto it = std::lower_bound(names.begin(), names.end(), p, std::less<>());
    return it != names.end() && std::string_view(*it).substr(0, p.size()) == p;
  }
};
}  // namespace

// The item's full path in the directory, into buf (STREE_PATH_MAX + 1 bytes); false
// when it does not fit.
static bool item_path(const char *dir, plist_elem *item, char *buf) {
  const char *isdir = stree_prop(item, "ISDIR");
  const char *name = path_name(item);
  // Unlike stree_mk_filename this reports a missing kind or name as false, and it makes no special
  // case of "..".
  if (!isdir || !name) return false;
  const std::size_t dl = std::strlen(dir);
  if (dl > static_cast<std::size_t>(STREE_PATH_MAX)) return false;
  std::memcpy(buf, dir, dl + 1);
  // A local directory's entry: the path, "/" and the name, without the join's copies.
  if (dir[0] == '/' && *isdir != 'p' && *isdir != 'h' && *isdir != 'v') {
    std::size_t n = dl;
    if (buf[n - 1] != '/') buf[n++] = '/';
    // A name that is empty or starts with "/" adds nothing after the separator, the same result as
    // the default case of stree_concat_path.
    const std::size_t nl = *name && *name != '/' ? std::strlen(name) : 0;
    if (n + nl > static_cast<std::size_t>(STREE_PATH_MAX)) return false;
    std::memcpy(buf + n, name, nl);
    buf[n + nl] = '\0';
    return true;
  }
  return stree_concat_path(buf, name, *isdir) != nullptr;
}

static bool is_dotdot(plist_elem *e) {
  const char *n = stree_prop(e, "NOM");
  return n && !std::strcmp(n, "..");
}

// Removes the first result entry with the FULLNAME; true when one was there.
static bool remove_entry(plist *result, const char *path) {
  if (plist_elem *e = xlefind(result, path, "FULLNAME")) {
    xrmvelem(e, result);
    return true;
  }
  return false;
}

static plist_elem *add_fullname(plist *result, const char *path) {
  plist_elem *e = xaddelem(result);
  if (e && !xmodaddprop(e, "FULLNAME", path)) return nullptr;
  return e;
}

// Copies the item's properties to a new result entry, so that the entry does not depend on the
// item once another directory is read. It ends by rebuilding the marks and returns that result.
int stree_add_sel_in_result(gui_stree *t, plist_elem *item, const char *path) {
  GUI_ASSERT(t && item && path, 0);
  if (!t->result_list) return 0;
  plist_elem *e = add_fullname(t->result_list, path);
  if (!e) return 0;
  if (const char *d = stree_prop(item, "ISDIR"); d && !xmodaddprop(e, "ISDIR", d)) return 0;
  if (char **st = xgetprop(item, "STAT"); st && *st) {
    // STAT is binary, so its mode is copied into a block of its own instead of as text. The
    // property takes the block over; it is freed here when that fails.
    auto *block = static_cast<char *>(oku_malloc(sizeof(uint16_t)));
    if (!block) return 0;
    std::memcpy(block, *st, sizeof(uint16_t));
    if (!xaddprop(e, "STAT", block)) {
      xmfree(block);
      return 0;
    }
  }
  if (const char *n = stree_prop(item, "NOM"); n && !xmodaddprop(e, "NOM", n)) return 0;
  // The option names a list whose NAME values are further properties to copy from the item.
  if (const char *copy = widget_option(t->result_list, "COPY_ITEM_LST"))
    if (plist *names = get_list_struct(copy, 0))
      for (plist_elem *p = names->elems; p; p = p->next)
        if (const char *prop = stree_prop(p, "NAME"))
          if (const char *v = stree_prop(item, prop); v && !xmodaddprop(e, prop, v)) return 0;
  return stree_update_selection(t);
}

// Lies below P in the result list's sense: E continues P's text past a separator.
static bool lies_below(const std::string &e, const std::string &p) {
  if (p.empty()) return false;
  // The separator depends on the form of p. "/usr" and "h:/d" need a "/" next, so "/usr2" is not
  // below "/usr". A host such as "h" takes ":" or "!", and for "h:" the closing colon is left out
  // of the comparison so that "h!x" counts as well.
  const std::size_t colon = p.find(':');
  std::size_t n = p.size();
  std::string_view seps = ":!";
  if (p[0] == '/' && colon == std::string::npos) {
    seps = "/";  // a local path: its children follow a "/"
  } else if (colon != std::string::npos && colon + 1 < p.size()) {
    seps = "/";
  } else if (p.back() == ':') {
    n -= 1;
  }
  return e.size() > n && e.compare(0, n, p, 0, n) == 0 && seps.find(e[n]) != std::string_view::npos;
}

// Reduces the list to its topmost entries. It also leaves the list sorted by FULLNAME.
int stree_remove_childrens(plist *result) {
  GUI_ASSERT(result, 0);
  const char *saved = psortname;
  // The comparison finds its property name in this global, so the old value is put back right
  // after the sort.
  psortname = "FULLNAME";
  xlpsnsort(result, psnfilecmp);
  psortname = saved;
  plist_elem *first = result->elems;
  while (first && !stree_prop(first, "FULLNAME")) first = first->next;
  // The root needs its own case, as lies_below looks for a separator after the "/" and would not
  // see "/usr" as its child. The list becomes the single entry "/".
  if (first && !std::strcmp(stree_prop(first, "FULLNAME"), "/")) {
    razlist(result);
    return add_fullname(result, "/") ? -1 : 0;
  }
  for (plist_elem *p = first; p; p = p->next) {
    const char *pn = stree_prop(p, "FULLNAME");
    if (!pn) continue;
    const std::string parent = pn;
    // Entries sharing P's text follow it in the sort; the first that does not ends
    // the run of its possible children.
    const std::size_t n = parent.back() == ':' ? parent.size() - 1 : parent.size();
    // Reads p->next again after each removal. From "/a", "/a/b", "/a/b/c", "/d" in that order,
    // both entries under "/a" go and the walk continues at "/d".
    while (plist_elem *e = p->next) {
      const char *en = stree_prop(e, "FULLNAME");
      if (!en || std::strncmp(en, parent.c_str(), n) != 0) break;
      if (lies_below(en, parent))
        xrmvelem(e, result);
      else
        break;
    }
  }
  return -1;
}

// Tries the path itself and each form in which a parent of it may stand in the list; one hit gives
// -1.
int parent_is_selected(plist *result, const char *path) {
  if (!result || !path) return 0;
  const result_index idx(result);
  const std::string p = path;
  std::vector<std::string> tries;
  // For "h!p:v:/d" this adds "h", "h!p" and "h!p:v:/".
  if (const std::size_t bang = p.find('!'); bang != std::string::npos) {
    tries.push_back(p.substr(0, bang));
    if (const std::size_t c1 = p.find(':', bang); c1 != std::string::npos) {
      tries.push_back(p.substr(0, c1));
      if (const std::size_t c2 = p.find(':', c1 + 1); c2 != std::string::npos)
        tries.push_back(p.substr(0, c2 + 1) + (c2 + 1 < p.size() ? p.substr(c2 + 1, 1) : std::string("/")));
    }
  }
  // With two colons the part up to and including the first is tried too, "h!p:" in the same
  // example.
  if (const std::size_t c1 = p.find(':'); c1 != std::string::npos && p.find(':', c1 + 1) != std::string::npos)
    tries.push_back(p.substr(0, c1 + 1));
  if (!p.empty() && p[0] == '/') tries.emplace_back("/");
  // Adds each prefix that ends before a slash: "/usr/lib/x" gives "/usr" and "/usr/lib". Starting
  // at 1 keeps the empty prefix out, and the root was added above.
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i] == '/') tries.push_back(p.substr(0, i));
  tries.push_back(p);
  for (const std::string &t : tries)
    if (idx.has(t)) return -1;
  return 0;
}

// Which of the two marks an item carries, in one walk of its properties.
static void marks_of(plist_elem *e, bool *select, bool *demi) {
  *select = *demi = false;
  for (plist_prop *p = e->props; p; p = p->next) {
    // The first letter rules out most properties without a string comparison.
    if (p->name[0] != 'S' && p->name[0] != 'D') continue;
    if (!std::strcmp(p->name, "SELECT")) *select = true;
    else if (!std::strcmp(p->name, "DEMI_SELECT")) *demi = true;
  }
}

// Brings the marks of a directory's items in line with the result list: SELECT for an item that is
// in it, DEMI_SELECT for one with an entry somewhere below it, neither for the rest. Returns 0
// when a property cannot be set.
int update_work_list(plist *items, plist *result, const char *dir) {
  GUI_ASSERT(items && dir, 0);
  const result_index idx(result);
  std::unordered_set<std::string> marked;
  // One byte more than a path: room for the separator of the prefix.
  char path[STREE_PATH_MAX + 2];
  for (plist_elem *e = items->elems; e; e = e->next) {
    const char *isdir = stree_prop(e, "ISDIR");
    if (!isdir || !path_name(e) || is_dotdot(e)) continue;
    if (!item_path(dir, e, path)) continue;
    const std::size_t len = std::strlen(path);
    bool has_select, has_demi;
    marks_of(e, &has_select, &has_demi);
    if (!idx.has(std::string_view(path, len))) {
      if (has_select) xremprop(e, "SELECT");
      const char t = *isdir;
      // The closing slash keeps "/a/bc" from marking "/a/b" as partly selected. Kinds "h" and "p"
      // are compared without it, since their children may follow another separator, and a "v" path
      // that already ends in "/" needs no second one.
      if (!(t == 'h' || t == 'p' || (t == 'v' && len && path[len - 1] == '/'))) {
        path[len] = '/';
        path[len + 1] = '\0';
      }
      if (idx.has_prefix(path)) {
        if (!xmodprop(e, "DEMI_SELECT", path)) return 0;
      } else if (has_demi) {
        xremprop(e, "DEMI_SELECT");
      }
      continue;
    }
    const std::string full(path, len);
    const auto d = idx.isdir.find(full);
    // The kinds are compared when the result entry has one; an entry without it fits an item of
    // any kind.
    const bool same_kind = d == idx.isdir.end() || d->second == 0 || d->second == *isdir;
    // If two items form the same path, the first one takes the mark.
    if (!marked.count(full) && same_kind) {
      if (!has_select && !xmodaddprop(e, "SELECT", full.c_str())) return 0;
      marked.insert(full);
    }
    // A full selection replaces the partial mark.
    if (has_demi) xremprop(e, "DEMI_SELECT");
  }
  return -1;
}

// Marks the items and, when result is given, adds their paths to it. stree_update_selection passes
// null to show a directory inside a selected one without growing the list.
int stree_do_selectall(gui_stree *t, plist *items, plist *result, const char *dir, int ask) {
  GUI_ASSERT(items && dir, 0);
  std::unordered_set<std::string> present;
  if (result)
    for (plist_elem *e = result->elems; e; e = e->next)
      if (const char *n = stree_prop(e, "FULLNAME")) present.insert(n);
  char path[STREE_PATH_MAX + 1];
  for (plist_elem *e = items->elems; e; e = e->next) {
    if (!stree_prop(e, "ISDIR") || !stree_prop(e, "NOM")) break;
    if (is_dotdot(e) || !item_path(dir, e, path)) continue;
    if (ask && t && xgetprop(e, "STAT") && !may_select(t, e)) continue;
    // The insertion tests and records the path in one step, so a path already present, or met
    // twice, is not added again.
    if (result && present.insert(path).second && !add_fullname(result, path)) return 0;
    if (!xgetpnode(e, "SELECT") && !xmodaddprop(e, "SELECT", path)) return 0;
  }
  return -1;
}

// Also clears what is selected deeper down. With item "b" of "/a" and the entry "/a/b/c", it first
// adds "/a/b", lets stree_remove_childrens drop "/a/b/c" under it, then removes "/a/b".
int stree_do_unselectall(plist *items, plist *result, const char *dir) {
  GUI_ASSERT(items && result && dir, 0);
  std::vector<std::string> paths;
  char path[STREE_PATH_MAX + 1];
  for (plist_elem *e = items->elems; e; e = e->next)
    if (!is_dotdot(e) && item_path(dir, e, path)) paths.emplace_back(path);
  {
    // The block ends the index before the list is reduced; it would be out of date from there on.
    const result_index idx(result);
    for (const std::string &p : paths)
      if (!idx.has(p) && !add_fullname(result, p.c_str())) return 0;
  }
  stree_remove_childrens(result);
  const std::unordered_set<std::string> gone(paths.begin(), paths.end());
  for (plist_elem *e = result->elems; e;) {
    // Taken before the removal, after which e can no longer be followed.
    plist_elem *next = e->next;
    if (const char *n = stree_prop(e, "FULLNAME"); n && gone.count(n)) xrmvelem(e, result);
    e = next;
  }
  for (plist_elem *e = items->elems; e; e = e->next) xremprop(e, "SELECT");
  return -1;
}

// Works out the marks again from the result list and the current directory. With STREE_SELECTALL,
// a directory that is selected itself or through a parent sets STREE_IN_SELECTED and shows its
// items as selected. Without a result list there is nothing to mark, which is a success.
int stree_update_selection(gui_stree *t) {
  GUI_ASSERT(t, 0);
  t->state &= ~STREE_IN_SELECTED;
  if (!t->result_list || !t->list) return -1;
  if (t->options & STREE_SELECTALL) {
    if (parent_is_selected(t->result_list, t->cur_dir))
      t->state |= STREE_IN_SELECTED;
    else
      stree_remove_childrens(t->result_list);
  }
  if (t->state & STREE_IN_SELECTED) return stree_do_selectall(t, t->list, nullptr, t->cur_dir, 0);
  return update_work_list(t->list, t->result_list, t->cur_dir);
}

// ---- select, select all, unselect all, view -----------------------------------------

static void refuse_in_selected(gui_stree *t) {
  stree_bell(t, "selected");
  xspacef("NOCHDIR", "Sorry! `%s'\nis selected", t->cur_dir);
}

// Returns -1 when the selection was carried out and 0 for a refusal. Mode 3 toggles the item's
// mark, mode 2 makes it the one chosen item, and mode 1 does not select.
static int select_item(gui_stree *t, plist_elem *item) {
  if (t->mode == 1 || !item) return 0;
  const char *name = stree_prop(item, "NOM");
  if (!name) return 0;
  if (!std::strcmp(name, "..")) {
    stree_bell(t, "Can't select ..");
    return 0;
  }
  // Inside a selected directory the items count through their parent, so one of them cannot be
  // changed alone; "/" is let through.
  if ((t->state & STREE_IN_SELECTED) && std::strcmp(name, "/") != 0) {
    refuse_in_selected(t);
    return 0;
  }
  if (t->options & STREE_CANT_SELECTDIR) {
    const char *isdir = stree_prop(item, "ISDIR");
    if (!isdir) return 0;
    // These three kinds are not directories; any other one is refused under this option.
    if (std::strcmp(isdir, "NON") && std::strcmp(isdir, "S") && std::strcmp(isdir, "n")) {
      stree_bell(t, "CANT_SELECT_DIR");
      return 0;
    }
  }
  if (!may_select(t, item)) {
    stree_bell(t, "can't select");
    return 0;
  }
  if (t->mode == 3) {
    char path[STREE_PATH_MAX + 1];
    if (!item_path(t->cur_dir, item, path)) {
      stree_bell(t, "Path too long");
      return 0;
    }
    const bool selectall = (t->options & STREE_SELECTALL) && t->result_list;
    // The old entry goes in both cases. For a selected item that is the unselection; for an
    // unselected one it prevents a second entry with the same path.
    if (selectall) remove_entry(t->result_list, path);
    if (!xgetpnode(item, "SELECT")) {
      xmodaddprop(item, "SELECT", path);
      if (selectall) stree_add_sel_in_result(t, item, path);
    } else {
      xremprop(item, "SELECT");
    }
    xremprop(item, "DEMI_SELECT");
  } else if (t->mode == 2) {
    plist_elem *old = t->chosen_item;
    // Replaced before the draws, so the old item is drawn as no longer chosen.
    t->chosen_item = item;
    if (old && old != item) stree_draw_itemstate(t, old, nullptr);
    stree_draw_itemstate(t, item, nullptr);
    // Sends the drawing to the server before the navigator may be closed below.
    if (t->header.display) XFlush(t->header.display);
    stree_post_item(t, GM_STREE_DONE, item);
    if (t->state & STREE_NAV_OPEN) {
      nav_close(t->nav_slot);
      // The slot was closed just above; clearing the flag keeps a later choice from closing it
      // again.
      t->state &= ~STREE_NAV_OPEN;
    }
  }
  stree_draw_itemstate(t, item, nullptr);
  return -1;
}

// With how 1 it selects the given item, or the current one for null; with 2 it opens the current
// item and ignores the argument. Other values just clear the typed letters and give 0.
int stree_validate(gui_stree *t, plist_elem *item, int how) {
  GUI_ASSERT(t, 0);
  t->typed_count = 0;
  t->typed[0] = '\0';
  if (how == 1) return select_item(t, item ? item : t->cur_item);
  if (how == 2) {
    // Clicks still queued were aimed at the items now shown and would otherwise fall on those of
    // the next directory.
    forget_events(&t->header, ButtonPressMask | ButtonReleaseMask);
    return stree_chdir(t);
  }
  return 0;
}

// Checks the type before the cast; another kind of window gives null, which the callers assert on.
static gui_stree *tree_of(gui_object *w) {
  return w && w->type == GUI_STREE ? reinterpret_cast<gui_stree *>(w) : nullptr;
}

// The refusals select all and unselect all share; true when refused.
static bool all_refused(gui_stree *t, const char *denied) {
  if (!(t->options & STREE_SELECTALL) || !t->result_list) {
    xspace(denied, "NOSELECTALL");
    return true;
  }
  if (t->state & STREE_IN_SELECTED) {
    refuse_in_selected(t);
    return true;
  }
  return false;
}

static void redraw_items(gui_stree *t) {
  if (is_visible(&t->header)) redraw(&t->header, -1, -1, -1, -1);
}

int stree_selectall(gui_object *window, const char *, int, char **) {
  gui_stree *t = tree_of(window);
  GUI_ASSERT(t, 0);
  if (all_refused(t, "Select all denied.")) return 0;
  // The last argument makes the walk ask the application about each item that has a STAT.
  const int r = stree_do_selectall(t, t->list, t->result_list, t->cur_dir, -1);
  redraw_items(t);
  return r;
}

int stree_unselectall(gui_object *window, const char *, int, char **) {
  gui_stree *t = tree_of(window);
  GUI_ASSERT(t, 0);
  if (all_refused(t, "Unselect all denied.")) return 0;
  const int r = stree_do_unselectall(t->list, t->result_list, t->cur_dir);
  redraw_items(t);
  return r;
}

int stree_view_select(gui_object *window, const char *, int, char **) {
  gui_stree *t = tree_of(window);
  GUI_ASSERT(t, 0);
  if (t->mode != 3) {
    stree_bell(t, "Single Mode");
    return 0;
  }
  plist *result = t->result_list;
  // Entries covered by a selected parent go first, so the list shows each selection once.
  if (result && (t->options & STREE_SELECTALL)) stree_remove_childrens(result);
  if (!result || !xefirstelm(result, "FULLNAME") || !result->name) {
    stree_bell(t, "No items selected");
    return 0;
  }
  const char *saved = psortname;
  psortname = "FULLNAME";
  // Sorts the result list itself, so its order stays changed after the viewer is opened.
  xlpsnsort(result, psncasefilecmp);
  psortname = saved;
  // A toolbar already set on the list is kept.
  if (!widget_option(result, "TOOLBAR_LIST")) xlmodprop(result, "TOOLBAR_LIST", "stree_toolbar_lst");
  if (!init_file_edit("stree_viewsc", "List of selected trees", -1, result->name, "FULLNAME", nullptr, 0, 30, 60, -1,
                      1))
    return 0;
  return open_file_edit("stree_viewsc", 0, 1);
}

// ---- reading a directory ------------------------------------------------------------

stree_filter stree_can_display = nullptr;
// -1 while nav_get_dir runs, 0 otherwise.
int stree_in_fill = 0;
// The tree being read, for callbacks that get no tree argument; null outside nav_read.
gui_stree *current_stree = nullptr;
// One buffer for all trees, whose address is what the title message carries. A later title
// overwrites the text in place.
char stree_title[1024];

void stree_post_item(gui_stree *t, int msg, plist_elem *item) {
  gui_object *f = &stree_frame(t)->header;
  // The text belongs to the message once posted: whoever takes the message off the queue frees it,
  // as drop_queued_browse does. Without an item or a list the message carries 0.
  const intptr_t text = item && t->list ? reinterpret_cast<intptr_t>(pelem_to_str(item, t->name_prop, t->list)) : 0;
  post_msg(msg, f, f, 0, text);
}

void stree_post_title(gui_stree *t, const char *text) {
  // The title buffer bounds what is shown: a longer text is cut there.
  if (std::snprintf(stree_title, sizeof stree_title, "%s", text ? text : "") >= static_cast<int>(sizeof stree_title))
    stree_title[sizeof stree_title - 1] = '\0';
  gui_object *f = &stree_frame(t)->header;
  post_msg(GM_STREE_TITLE, f, f, 0, reinterpret_cast<intptr_t>(stree_title));
}

// The title: the tree's format with the directory as its one argument, bounded by
// the title buffer whatever the format holds.
static void post_dir_title(gui_stree *t, const char *format) {
  std::string out;
  bool used = false;
  // The format is walked by hand, so it is not run as a printf format. "Dir %s 100%%" in "/tmp"
  // gives "Dir /tmp 100%"; a second %s or any other conversion is copied as it stands.
  for (const char *p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && !used) {
      out += t->cur_dir;
      used = true;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  stree_post_title(t, out.c_str());
}

static int drop_browse(gui_msg *m, void *data) {
  // stree_post_item posts from the frame to itself, so this picks one tree's messages and leaves
  // those of other trees in the queue.
  return m->number == GM_STREE_BROWSE && m->src == data && m->dest == data ? -1 : 0;
}

static void drop_queued_browse(gui_stree *t) {
  gui_msg m{};
  while (pick_msg(&m, GM_STREE_BROWSE, drop_browse, &stree_frame(t)->header))
    if (m.lparam) xmfree(reinterpret_cast<char *>(m.lparam));
}

static int nav_read(gui_stree *t, const char *path) {
  // The application is asked about each entry if the option is set; otherwise the navigator gets
  // no filter.
  stree_can_display = (t->options & STREE_USER_PERMAFF) ? can_display : nullptr;
  current_stree = t;
  stree_in_fill = -1;
  const int r = nav_get_dir(t, path, stree_can_display);
  stree_in_fill = 0;
  current_stree = nullptr;
  return r;
}

// The results of nav_get_dir that count as failures; all others are successes.
static bool read_failed(int r) { return r == 0 || r == -2 || r == -3; }

// File-name rank: "/" first, then "..", then the others.
static int file_rank(const char *s) { return !std::strcmp(s, "/") ? 0 : !std::strcmp(s, "..") ? 1 : 2; }

// Bytes folded to upper case, as the tree compares names.
static const std::array<unsigned char, 256> &upper_table() {
  // Built once, on first use, so the folding follows the locale in force at that moment.
  static const auto upper = [] {
    std::array<unsigned char, 256> u{};
    for (int c = 0; c < 256; ++c) u[static_cast<std::size_t>(c)] = static_cast<unsigned char>(std::toupper(c));
    return u;
  }();
  return upper;
}

// Names without regard to case, then with it.
static int case_blind(const char *a, const char *b) {
  const auto &upper = upper_table();
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  for (; *x && upper[*x] == upper[*y]; ++x, ++y) {
  }
  const int d = upper[*x] - upper[*y];
  // The exact comparison settles names that differ in case alone, so "Make" comes before "make"
  // whatever order they were read in.
  return d ? d : std::strcmp(a, b);
}

// The first eight bytes of a name folded to upper case, the first one highest, zeros
// after its end: two names whose prefixes differ compare as case_blind compares them.
static std::uint64_t folded_prefix(const char *name) {
  const auto &upper = upper_table();
  std::uint64_t k = 0;
  int i = 0;
  for (const auto *c = reinterpret_cast<const unsigned char *>(name); i < 8 && *c; ++i, ++c) k = k << 8 | upper[*c];
  // Short names are moved to the top bytes so that they compare from the first letter: "ab" gives
  // 0x4142 shifted left by 48. The empty name is apart because a shift by 64 is undefined.
  return i == 0 ? 0 : k << (8 * (8 - i));
}

// The items in display order: without NOM first (their order kept), then "/", "..",
// and the names without regard to case; with DISP_DIR_FIRST the items without
// ISDIR last (their order kept) and, among the others, every one that is not "NON"
// before those that are. The keys are taken once, so that a large directory costs
// its comparisons only, and most comparisons end on the names' folded prefixes.
// With unselect, each item also loses its SELECT while its properties are at hand.
static void sort_items(gui_stree *t, bool unselect) {
  struct key {
    plist_elem *e;
    const char *name;
    std::uint64_t prefix;
    int group, rank;
  };
  const bool dir_first = t->options & STREE_DIR_FIRST;
  std::vector<key> keys;
  static constexpr const char *NAMES[] = {"NOM", "ISDIR"};
  for (plist_elem *e = t->list->elems; e; e = e->next) {
    const char *v[2];
    xgetvalues(e, NAMES, 2, v);
    if (unselect) xremprop(e, "SELECT");
    const char *name = v[0], *isdir = v[1];
    int group = 1;
    // Group 0 has no name, 1 is the ordinary one, and with directories first 2 is "NON" and 4 has
    // no ISDIR. Lower groups come first.
    if (!name) group = 0;
    else if (dir_first && !isdir) group = 4;
    else if (dir_first && !std::strcmp(isdir, "NON")) group = 2;
    keys.push_back({e, name, name ? folded_prefix(name) : 0, group, name ? file_rank(name) : 0});
  }
  // Must be stable: groups 0 and 4 compare as equal throughout and keep their list order that way.
  std::stable_sort(keys.begin(), keys.end(), [](const key &a, const key &b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.group == 0 || a.group == 4) return false;
    if (a.rank != b.rank) return a.rank < b.rank;
    // Equal prefixes do not mean equal names, as they cover eight bytes at most; the full
    // comparison then decides.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return case_blind(a.name, b.name) < 0;
  });
  plist_elem *prev = nullptr;
  // The elements are relinked, not copied, so pointers to them stay good through the sort.
  for (const key &k : keys) {
    k.e->prev = prev;
    if (prev) prev->next = k.e;
    prev = k.e;
  }
  if (prev) prev->next = nullptr;
  t->list->elems = keys.empty() ? nullptr : keys.front().e;
}

// The steps after the items are read: sort, marks, current item, messages.
static bool prepare_items(gui_stree *t) {
  // Notes the directory in the choice list as open, reusing its entry if it has been there before.
  if (plist_elem *e = xlefind(t->choice_list, t->cur_dir, "NAME"); e || (e = xaddelem(t->choice_list))) {
    if (!stree_prop(e, "NAME")) xmodaddprop(e, "NAME", t->cur_dir);
    xmodprop(e, "OPEN", "OUI");
  }
  // Reached after a successful read, so prev_dir names the last directory that could be read, the
  // one stree_fill_list and failed_move go back to.
  std::memcpy(t->prev_dir, t->cur_dir, sizeof t->prev_dir);
  // Outside mode 3 the items lose their SELECT.
  sort_items(t, t->mode != 3);
  t->chosen_item = nullptr;
  t->cur_item = xefirstelm(t->list, "NOM");
  if (t->start_file && *t->start_file) {
    const std::size_t n = std::strlen(t->start_file);
    for (plist_elem *e = t->list->elems; e; e = e->next)
      if (const char *nom = stree_prop(e, "NOM"); nom && !std::strncmp(nom, t->start_file, n)) {
        t->cur_item = e;
        break;
      }
  }
  // An empty directory still gets one blank element to be the current item.
  if (!t->list->elems) t->cur_item = xaddelem(t->list);
  t->first_drawn = t->cur_item;
  if (t->cur_item && stree_prop(t->cur_item, "NOM")) {
    char path[STREE_PATH_MAX + 1];
    if (item_path(t->cur_dir, t->cur_item, path)) xmodprop(t->cur_item, "FULL_FILE_NAME", path);
    stree_post_item(t, GM_STREE_BROWSE, t->cur_item);
  }
  // The marks come after the sort because outside mode 3 the sort strips SELECT from the items.
  if (!stree_update_selection(t)) return false;
  if (t->cur_dir[0] == ':')
    stree_post_title(t, t->hosts_title ? t->hosts_title : "Hosts list");
  else
    post_dir_title(t, t->title_format ? t->title_format : "Directory `%s'");
  if (gui_streemain *f = stree_frame(t); f->zone) i_set_zonecont(f->zone, t->cur_dir);
  return true;
}

// Reads cur_dir into the list and prepares it. A directory that cannot be read sends the tree back
// to prev_dir, which still counts as success (-1). With nothing to go back to it ends in
// GUI_BAD_END and returns 0.
int stree_fill_list(gui_stree *t) {
  GUI_ASSERT(t && t->list, 0);
  // MODE is read again at every read; without it the mode the tree was opened with
  // stays, so that an opener's explicit mode is not lost at the first read.
  t->mode = widget_option_number(t->list, "MODE", t->mode > 0 ? t->mode : 1);
  // Browse messages still queued speak of items that this read replaces.
  drop_queued_browse(t);
  set_pointer_on_top(&t->header, WAIT_POINTER);
  // The working directory is noted before the read and put back after it.
  if (t->options & STREE_RESTORE_DIR) {
    const char *cwd = mygetcwd();
    std::free(t->saved_cwd);
    t->saved_cwd = cwd && *cwd ? strdup(cwd) : nullptr;
    if (!t->saved_cwd) OKU_LOG(10, MODULE, 0, "can't get current directory");
  }
  if (!t->cur_dir[0]) std::strcpy(t->cur_dir, ":");
  if (t->cur_dir[0] == ':') {
    stree_post_title(t, "Reading list of machines");
  } else {
    char text[STREE_PATH_MAX + 32];
    std::snprintf(text, sizeof text, "Reading directory :'%s'", t->cur_dir);
    stree_post_title(t, text);
  }
  const char *failure = nullptr;
  bool done = false;
  if (t->nav_slot == 0 && access(t->cur_dir, F_OK) != 0) {
    xspacef("CANT_FIND_DIR", "Can't find the directory `%s'", t->cur_dir);
    if (t->prev_dir[0]) {
      // The list still holds the previous directory's items, so restoring the name is enough and
      // no read follows.
      std::memcpy(t->cur_dir, t->prev_dir, sizeof t->cur_dir);
      done = true;
    } else {
      failure = "No directory";
    }
  }
  if (!done && !failure) {
    const int before = xnbrnodes(t->list);
    int r = nav_read(t, t->cur_dir);
    if (read_failed(r)) {
      // No earlier directory, or the one that has just failed: a second attempt would have nothing
      // new to try.
      if (!t->prev_dir[0] || !std::strcmp(t->prev_dir, t->cur_dir)) {
        failure = "Can't read the directory";
      } else {
        std::memcpy(t->cur_dir, t->prev_dir, sizeof t->cur_dir);
        // The same number of elements as before is taken to mean that the failed read left the
        // list alone; otherwise the previous directory is read again.
        if (before > 0 && xnbrnodes(t->list) == before) {
          done = true;
        } else if (read_failed(nav_read(t, t->cur_dir))) {
          failure = "Can't read the previous directory";
        }
      }
    }
    if (!done && !failure && !prepare_items(t)) failure = "Can't mark the selection";
  }
  if ((t->options & STREE_RESTORE_DIR) && t->saved_cwd) stree_dochdir(t->saved_cwd);
  // No path returns between the two pointer calls, so the wait pointer is taken off after a
  // failure too.
  unset_pointer_on_top(&t->header, WAIT_POINTER);
  if (failure) {
    GUI_BAD_END(MODULE, failure);
    return 0;
  }
  return -1;
}

// ---- moves --------------------------------------------------------------------------

// Reads, lays out and redraws after a move.
static int reread(gui_stree *t) {
  // The layout and the range follow whatever the read returned, since a fallback may have replaced
  // the items as well.
  const int r = stree_fill_list(t);
  stree_restack_elems(t);
  stree_set_range(t);
  redraw_items(t);
  return r;
}

static bool cannot_enter(const char *isdir) {
  return !std::strcmp(isdir, "NON") || !std::strcmp(isdir, "S") || !std::strcmp(isdir, "n") ||
         !std::strcmp(isdir, "m");
}

// A move whose path cannot be formed fails like a failed read: its bell, and the
// tree stays on its directory.
static int failed_move(gui_stree *t, const char *why) {
  stree_bell(t, why);
  // The join or the cut works on cur_dir in place, so it is set back to the last directory read.
  std::memcpy(t->cur_dir, t->prev_dir, sizeof t->cur_dir);
  return 0;
}

// Opens the current item: ".." goes to the parent, any other container is joined to cur_dir, and
// then the tree is read again. Returns 0 when the item cannot be entered or the move is refused.
int stree_chdir(gui_stree *t) {
  GUI_ASSERT(t, 0);
  plist_elem *item = t->cur_item;
  const char *isdir = stree_prop(item, "ISDIR");
  if (!isdir || cannot_enter(isdir)) return 0;
  const char *name = stree_prop(item, "REAL_NAME");
  bool mounts_off = false;
  // An empty REAL_NAME with mount points shown turns that option off for this one read; it is set
  // back to "1" after it, whether or not the read worked.
  if (name && !*name) {
    const char *sm = widget_option(t->list, "SHOWMOUNTPOINTS");
    if (sm && std::atoi(sm)) {
      xlmodprop(t->list, "SHOWMOUNTPOINTS", "0");
      mounts_off = true;
    }
  }
  if (!name) name = stree_prop(item, t->name_prop);
  if (!name) return 0;
  if (!std::strcmp(name, "..")) {
    // At the block directory itself the test gives 0 as well, so it is the highest place ".." can
    // reach.
    if (t->block_dir && *t->block_dir && !is_under_blockdir(t->block_dir, t->cur_dir)) {
      stree_bell(t, "Can't go up ..");
      return 0;
    }
    char last[STREE_PATH_MAX + 1] = "";
    if (!get_parent_dir(t->cur_dir, last)) return failed_move(t, "Can't go up ..");
    std::free(t->start_file);
    // The component cut off becomes start_file, from which prepare_items picks the current item.
    t->start_file = strdup(last);
  } else {
    // Opening "/" while in "/" leads nowhere new, so no read is made.
    if (!std::strcmp(name, "/") && !std::strcmp(t->cur_dir, "/")) return 0;
    std::free(t->start_file);
    t->start_file = nullptr;
    if (!stree_concat_path(t->cur_dir, name, *isdir)) return failed_move(t, "Path too long");
  }
  const int r = reread(t);
  if (mounts_off) xlmodprop(t->list, "SHOWMOUNTPOINTS", "1");
  return r;
}

int i_stree_go_path(gui_stree *t, const char *path) {
  GUI_ASSERT(t, 0);
  if (!path) return 0;
  // The block directory itself needs the separate comparison, since is_under_blockdir accepts what
  // lies below it and not the block.
  if (t->block_dir && *t->block_dir && std::strcmp(path, t->block_dir) != 0 &&
      !is_under_blockdir(t->block_dir, path)) {
    stree_bell(t, "Can't go there");
    return 0;
  }
  if (std::strlen(path) > static_cast<std::size_t>(STREE_PATH_MAX)) return failed_move(t, "Path too long");
  // memmove because path may point into cur_dir.
  std::memmove(t->cur_dir, path, std::strlen(path) + 1);
  return reread(t);
}

int stree_gotop(gui_object *window, const char *, int, char **) {
  gui_stree *t = tree_of(window);
  GUI_ASSERT(t, 0);
  std::string top;
  // The top is the first that applies: the block directory, "/" for local files, the current path
  // up to its first colon ("h:/d" gives "h:") when only directories are shown, else ":", the list
  // of hosts.
  if (t->block_dir && *t->block_dir) {
    top = t->block_dir;
  } else if (t->nav_slot == 0) {
    top = "/";
  } else if (const char *only = widget_option(t->list, "DISPLAY_ONLY_DIRS"); only && std::atoi(only)) {
    const std::string cur = t->cur_dir;
    const std::size_t colon = cur.find(':');
    top = colon == std::string::npos ? cur : cur.substr(0, colon + 1);
  } else {
    top = ":";
  }
  return i_stree_go_path(t, top.c_str());
}

int i_stree_refresh(gui_object *window, const char *, int, char **) {
  gui_stree *t = tree_of(window);
  GUI_ASSERT(t, 0);
  // Unlike the other moves, a refresh stops at the first failure and leaves layout and drawing as
  // they were.
  if (!stree_update_selection(t)) return 0;
  if (!stree_fill_list(t)) return 0;
  stree_restack_elems(t);
  stree_set_range(t);
  redraw_items(t);
  return -1;
}

// Replaces an owned text by a copy of the value (unchanged when equal, cleared
// when null).
static void take_text(char *&field, const char *value) {
  // Also covers a value that is the field itself, which the free below would destroy before the
  // copy.
  if (field && value && !std::strcmp(field, value)) return;
  std::free(field);
  field = value ? strdup(value) : nullptr;
}

// Takes the block directory, start directory and start file from the list's options; a missing
// option clears its field. The start directory goes through expenv, whose static buffer take_text
// copies at once.
int i_stree_update_dirs(gui_stree *t) {
  GUI_ASSERT(t && t->list, 0);
  take_text(t->block_dir, widget_option(t->list, "BLOCKDIR"));
  const char *start = widget_option(t->list, "STARTDIR");
  const char *expanded = start ? expenv(start) : nullptr;
  // An expansion too long for its buffer keeps the reference as written, which
  // the read then refuses.
  take_text(t->start_dir, start ? (expanded ? expanded : start) : nullptr);
  take_text(t->start_file, widget_option(t->list, "STARTFILE"));
  return -1;
}
