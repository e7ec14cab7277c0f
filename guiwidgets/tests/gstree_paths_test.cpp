// The selection tree's tables without a display: joining names to local paths and
// anchors, parents, the block directory, the expansion of STARTDIR, the selection
// rules, the normalisation of the result list and its ancestor test, the limits of
// a path, the navigator's slots, item types and icons, and the local reader on a
// temporary tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "guikit/anchor.h"
#include "guiwidgets/glocaldir.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "testsupport/test_hooks.h"

namespace {

// The join edits its buffer in place, so the literal is copied first; a null return becomes
// "(refused)", which lets a table row expect a refusal as plain text.
std::string joined(const char *path, const char *name, char type) {
  char buf[STREE_PATH_MAX + 1];
  std::strcpy(buf, path);
  return stree_concat_path(buf, name, type) ? buf : "(refused)";
}

// The type letter decides the separator and what is kept of the old path. 'd' adds a slash only
// where none stands, so "/usr/" and "bin" give "/usr/bin"; 'h' drops the old path and takes the
// name up to its colon, so "/x" and "host:rest" give "/host"; 'v' with an empty name takes the
// colon off again.
TEST(StreeConcatPath, ByTypeForLocalPathsAndAnchors) {
  const struct {
    const char *path, *name;
    char type;
    const char *result;
  } cases[] = {
      {"/usr", "bin", 'd', "/usr/bin"},
      {"/", "usr", 'd', "/usr"},
      {"/usr/", "bin", 'N', "/usr/bin"},
      {"/usr", "", 'd', "/usr/"},
      {"/usr", "/x", 'd', "/usr/"},
      {"/h:", "plug", 'p', "/h!plug:"},
      {"/h", "plug", 'p', "/h!plug:"},
      {"/h:", "", 'p', "/h:"},
      {"/x", "host:rest", 'h', "/host"},
      {"/x", ":rest", 'h', "/"},
      {"/x", "", 'h', "/"},
      {"/h", "vol", 'v', "/h:vol"},
      {"/h:", "vol", 'v', "/h:vol"},
      {"/h:", "", 'v', "/h"},
      // Anchors go through the toolkit's anchor operation with the same type.
      {"h:/a", "b", 'd', "h:/a/b"},
      {":", "h", 'h', "h"},
      {"h", "p", 'p', "h!p"},
      {"h!p", "vol", 'v', "h!p:vol/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " + " + c.name + " " + c.type);
    EXPECT_EQ(joined(c.path, c.name, c.type), c.result);
  }
}

// REAL_NAME wins over NOM when both are set, and ".." leaves the path as it is even though its
// type is 'h'.
TEST(StreeConcatPath, ItemsByTheirNameAndType) {
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  xmodaddprop(e, "NOM", "shown");
  xmodaddprop(e, "ISDIR", "d");
  char buf[STREE_PATH_MAX + 1] = "/a";
  EXPECT_STREQ(stree_mk_filename(e, buf), "/a/shown");
  xmodaddprop(e, "REAL_NAME", "real");
  std::strcpy(buf, "/a");
  EXPECT_STREQ(stree_mk_filename(e, buf), "/a/real");
  plist_elem *up = xaddelem(l);
  xmodaddprop(up, "NOM", "..");
  xmodaddprop(up, "ISDIR", "h");
  std::strcpy(buf, "/a");
  EXPECT_STREQ(stree_mk_filename(up, buf), "/a");
  // With no ISDIR there is no type to join by, and the answer is an empty string, not null. The
  // buffer still holds "/a" from the ".." case.
  plist_elem *bare = xaddelem(l);
  xmodaddprop(bare, "NOM", "x");
  EXPECT_STREQ(stree_mk_filename(bare, buf), "");
  freelist(l);
}

// The cut is made in the caller's buffer and the same pointer comes back, while the removed part
// goes to the second argument. The first slash survives, so "/usr" leaves "/"; an anchor that is
// only a host leaves ":".
TEST(GetParentDir, LocalAndAnchor) {
  const struct {
    const char *path, *parent, *removed;
  } cases[] = {
      {"/usr/bin", "/usr", "bin"}, {"/usr", "/", "usr"}, {"h:/a/b", "h:/a", "b"}, {"h:/a", "h", "a"}, {"h", ":", "h"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    // The "junk" start value makes a call that never writes the removed part fail the comparison.
    char path[STREE_PATH_MAX + 1], out[STREE_PATH_MAX + 1] = "junk";
    std::strcpy(path, c.path);
    ASSERT_EQ(get_parent_dir(path, out), path);
    EXPECT_STREQ(path, c.parent);
    EXPECT_STREQ(out, c.removed);
  }
  // The root has no parent, and a trailing slash leaves no last name to remove. Both answer null
  // and must leave the path unchanged.
  for (const char *none : {"/", "/usr/"}) {
    char path[STREE_PATH_MAX + 1], out[STREE_PATH_MAX + 1] = "junk";
    std::strcpy(path, none);
    EXPECT_EQ(get_parent_dir(path, out), nullptr) << none;
    EXPECT_STREQ(path, none);
  }
}

// A shared prefix is not enough: the next character must be a separator, so "/home" covers
// "/home/a" but neither "/homework" nor itself. For anchors ':' and '!' separate too, so "h"
// covers "h!p:". A null or empty block directory, or an empty path, counts as under.
TEST(IsUnderBlockdir, BelowOnlyPastASeparator) {
  const struct {
    const char *block, *path;
    int under;
  } cases[] = {
      {"/home", "/home/a", 1},    {"/home", "/home", 0},      {"/home", "/homework", 0},
      {"/home/", "/home/a", 1},   {"/home", "/usr", 0},       {nullptr, "/usr", 1},
      {"", "/usr", 1},            {"/", "/usr", 1},           {"/home", "", 1},
      {"h:/a", "h:/a/b", 1},      {"h", "h:/a", 1},           {"h", "h!p:", 1},
      {"hh", "hhz:/a", 0},        {"h:", "h:/a", 1},        {"hh", "hh!p:", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.block ? c.block : "(null)") + " / " + c.path);
    // Only the truth value is compared, so any nonzero answer passes for 1.
    EXPECT_EQ(is_under_blockdir(c.block, c.path) != 0, c.under != 0);
  }
}

// A reference is replaced only when it is closed and its variable exists; otherwise the text stays
// as written. A variable set to nothing is replaced by nothing, and a newline ends the result.
TEST(Expenv, ReferencesAndTheLimit) {
  setenv("STREE_T_HOME", "/home/op", 1);
  setenv("STREE_T_EMPTY", "", 1);
  setenv("STREE_T_LONG", std::string(500, 'v').c_str(), 1);
  unsetenv("STREE_T_UNSET");
  // setenv may move the environment array, so the pointer is taken only after the last change to
  // it.
  myenviron = environ;
  const struct {
    const char *text, *result;
  } cases[] = {
      {"$(STREE_T_HOME)/data", "/home/op/data"},
      {"/x/$(STREE_T_UNSET)/y", "/x/$(STREE_T_UNSET)/y"},
      {"/x$(STREE_T_EMPTY)/y", "/x/y"},
      {"/x/$", "/x/$"},
      {"/x/$(STREE_T_HOME", "/x/$(STREE_T_HOME"},
      {"/a$b", "/a$b"},
      {"/a\nrest", "/a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const char *r = expenv(c.text);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, c.result);
  }
  // 511 characters is the longest result; one more gives null instead of a shortened text.
  EXPECT_EQ(std::strlen(expenv(std::string(511, 'a').c_str())), 511u);
  EXPECT_EQ(expenv(std::string(512, 'a').c_str()), nullptr);
  // The limit holds for the expanded text: 12 literal characters and the 500 of the variable make
  // 512, one too many, although the argument itself is short.
  EXPECT_EQ(expenv("/0123456789/$(STREE_T_LONG)"), nullptr);
}

// ---- selection rules

struct Rules {
  stree_rule r[STREE_NB_RULES];
  Rules() {
    // A sign of -2 marks a rule as unset; setperm replaces it with 0 or -1.
    for (auto &x : r) x = {-2, 0, 0, nullptr};
  }
  // A pattern stored by setperm belongs to its rule and is released here. A Rules object must not
  // be copied, or two destructors would free the same pattern.
  ~Rules() {
    for (auto &x : r)
      if (x.expr) xmfree(x.expr);
  }
};

// Passes the whole rule table with the mode by address. The answer is -1 for a name to show and 0
// for one to hide.
int shown(const char *name, uint16_t mode, Rules &rules) {
  return stdfyn(name, &mode, rules.r, STREE_NB_RULES);
}

TEST(Stdfyn, UnsetRulesShowAllButDotAndDotDot) {
  Rules rules;
  EXPECT_EQ(shown("a", S_IFREG | 0644, rules), -1);
  EXPECT_EQ(shown("d", S_IFDIR | 0755, rules), -1);
  EXPECT_EQ(shown(".", S_IFDIR | 0755, rules), 0);
  EXPECT_EQ(shown("..", S_IFDIR | 0755, rules), 0);
  // Only the exact names "." and ".." are hidden, not every name that starts with dots.
  EXPECT_EQ(shown("...", S_IFREG, rules), -1);
}

// A rule text is a sign letter, a type mask, a permission mask and an optional pattern; the last
// argument of setperm is the slot it fills. An 'n' rule hides what it matches, while a 'y' rule
// hides what it does not match.
TEST(Stdfyn, ExcludingAndIncludingRules) {
  Rules hide_dirs;
  EXPECT_EQ(setperm("n 4 0", hide_dirs.r, 0), -1);
  EXPECT_EQ(hide_dirs.r[0].sign, 0);
  EXPECT_EQ(hide_dirs.r[0].expr, nullptr);
  EXPECT_EQ(shown("d", S_IFDIR | 0755, hide_dirs), 0);
  EXPECT_EQ(shown("f", S_IFREG | 0644, hide_dirs), -1);

  Rules c_only;
  setperm("y 16 0 ^.*\\.c$", c_only.r, 3);
  EXPECT_EQ(c_only.r[3].sign, -1);
  EXPECT_EQ(c_only.r[3].type, 16u);
  ASSERT_NE(c_only.r[3].expr, nullptr);
  // Type and pattern must both match: "prog.h" fails on the pattern, and "src.c" fails on the type
  // because it is a directory.
  EXPECT_EQ(shown("prog.c", S_IFREG | 0644, c_only), -1);
  EXPECT_EQ(shown("prog.h", S_IFREG | 0644, c_only), 0);
  EXPECT_EQ(shown("src.c", S_IFDIR | 0755, c_only), 0);
  // No type bits count as a regular file; a socket only matches a type mask of 0.
  EXPECT_EQ(shown("bare.c", 0644, c_only), -1);
  EXPECT_EQ(shown("sock.c", S_IFSOCK | 0644, c_only), 0);

  Rules perms;
  // A type mask of 0 does not restrict the type, so the permissions decide: 0755 has the owner's
  // execute bit and is hidden, 0644 lacks it and is shown. The capital letter works like the small
  // one.
  setperm("N 0 0100", perms.r, 0);
  EXPECT_EQ(shown("exec", S_IFREG | 0755, perms), 0);
  EXPECT_EQ(shown("plain", S_IFREG | 0644, perms), -1);
}

// Values past the masks wrap instead of being refused: 68 is 64 + 4 and is kept as 4, 1023 is 512
// + 511 and is kept as 511, which is 0777.
TEST(Setperm, MasksModulo) {
  Rules rules;
  setperm("y 68 1023", rules.r, 9);
  EXPECT_EQ(rules.r[9].type, 4u);
  EXPECT_EQ(rules.r[9].perm, 0777u);
}

// ---- the result list

plist *result_of(const std::vector<std::string> &paths) {
  // The caller owns the list and must release it with freelist.
  plist *l = newlist();
  for (const std::string &p : paths) xmodaddprop(xaddelem(l), "FULLNAME", p.c_str());
  return l;
}
std::vector<std::string> fullnames(plist *l) {
  std::vector<std::string> out;
  for (plist_elem *e = l->elems; e; e = e->next) out.push_back(stree_prop(e, "FULLNAME"));
  return out;
}

// An entry goes when another entry lies above it, wherever the two stand in the list. With "/usr"
// present, "/usr/bin" and "/usr/bin/ls" go, while "/usr2" stays because no separator follows the
// shared prefix.
TEST(StreeRemoveChildrens, Normalises) {
  using V = std::vector<std::string>;
  const struct {
    V in, out;
  } cases[] = {
      {{"/usr/bin", "/", "/etc"}, {"/"}},
      {{"/usr/bin/ls", "/usr", "/usr2", "/usr/bin"}, {"/usr", "/usr2"}},
      {{"h!p:x", "h:/a", "h", "hz:/a"}, {"h", "hz:/a"}},
      {{"h:/a", "h:", "h:x"}, {"h:"}},
      {{"h:/a/b", "h:/a", "h:/ab"}, {"h:/a", "h:/ab"}},
  };
  for (const auto &c : cases) {
    plist *l = result_of(c.in);
    EXPECT_EQ(stree_remove_childrens(l), -1);
    V got = fullnames(l);
    // Both sides are sorted, so the test fixes which entries survive but not their order.
    std::sort(got.begin(), got.end());
    V want = c.out;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    freelist(l);
  }
}

// A path counts as selected when it or something above it is in the list; a selected "/usr/bin"
// says nothing about "/usr". An anchor covers all that extends it, so "h" covers "h!p:vol:/x".
TEST(ParentIsSelected, AnchorsAndLocalPaths) {
  const struct {
    std::vector<std::string> result;
    const char *path;
    bool selected;
  } cases[] = {
      {{"h:/usr"}, "h:/usr/bin", true},
      {{"h:/usr"}, "h:/usr2", false},
      {{"h"}, "h!p:vol:/x", true},
      {{"h!p"}, "h!p:vol:/x", true},
      {{"h!p:vol:/"}, "h!p:vol:", true},
      {{"h:"}, "h:x:/a", true},
      {{"/usr"}, "/usr/bin", true},
      {{"/"}, "/usr/bin", true},
      {{"/usr/bin"}, "/usr", false},
      {{"/usr/bin"}, "/usr/bin", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    plist *l = result_of(c.result);
    EXPECT_EQ(parent_is_selected(l, c.path) != 0, c.selected);
    freelist(l);
  }
}

// ---- limits of a path

std::string component(char c, std::size_t n) { return std::string(n, c); }

TEST(StreePaths, LongAnchorJoinedAndCutBackAndTooLongRefused) {
  char path[STREE_PATH_MAX + 1];
  // Every field within its size: a host of 200, a directory of 1000 after the join.
  const std::string start = component('h', 200) + ":/" + component('a', 499) + "/" + component('b', 499);
  std::strcpy(path, start.c_str());
  // The start has 200 + 2 + 499 + 1 + 499 = 1201 characters, so the name gets 298; with the slash
  // of the join that makes exactly 1500.
  const std::string name = component('d', static_cast<std::size_t>(1500 - start.size() - 1));
  ASSERT_NE(stree_concat_path(path, name.c_str(), 'd'), nullptr);
  EXPECT_EQ(std::strlen(path), 1500u);
  char last[STREE_PATH_MAX + 1];
  ASSERT_NE(get_parent_dir(path, last), nullptr);
  // Cutting the parent must undo the join exactly, giving back both the start and the added name.
  EXPECT_EQ(std::string(path), start);
  EXPECT_EQ(std::string(last), name);

  // A local path that a join would take past 2048 characters is refused unchanged.
  const std::string local = "/" + component('x', 2040);
  std::strcpy(path, local.c_str());
  // 2041 characters, a slash and 10 more would make 2052. The refusal must come before anything is
  // written, since the path is edited in place.
  EXPECT_EQ(stree_concat_path(path, "abcdefghij", 'd'), nullptr);
  EXPECT_EQ(std::string(path), local);
}

// A tree window record without a display: enough for the moves that fail before
// reading and for the callers' copies.
struct BareTree {
  // Value initialisation zeroes the record, so the slot is 0, the state bits are clear and the
  // pointers are null until set.
  gui_stree t{};
  // The list is owned here; the record only points to it.
  plist *list = newlist();
  BareTree() {
    t.header.type = GUI_STREE;
    t.list = list;
    t.name_prop = strdup("NOM");
  }
  ~BareTree() {
    std::free(t.name_prop);
    // Null unless a call under test has set it, and free accepts null.
    std::free(t.start_file);
    freelist(list);
  }
  // The new element belongs to the list and goes with it, so callers must not free it.
  plist_elem *item(const char *name, const char *isdir) {
    plist_elem *e = xaddelem(list);
    xmodaddprop(e, "NOM", name);
    xmodaddprop(e, "ISDIR", isdir);
    return e;
  }
};

// The move would need 2041 + 1 + 10 = 2052 characters, so it returns 0 and the current directory
// stays.
TEST(StreePaths, AMoveThatWouldNotFitFailsAndCallersGetNothingCut) {
  BareTree b;
  const std::string local = "/" + component('x', 2040);
  std::strcpy(b.t.cur_dir, local.c_str());
  std::strcpy(b.t.prev_dir, local.c_str());
  b.t.cur_item = b.item("abcdefghij", "d");
  EXPECT_EQ(stree_chdir(&b.t), 0);
  EXPECT_EQ(std::string(b.t.cur_dir), local);

  // A path longer than the caller's buffer is refused whole: the answer is 0 and the old text in
  // the buffer is untouched. A path that fits gives -1.
  char buf[STREE_CALLER_BUF];
  std::strcpy(buf, "as it was");
  EXPECT_EQ(stree_get_path_name(&b.t.header, buf), 0);
  EXPECT_STREQ(buf, "as it was");
  // The same rule holds for the current item's full name, here 2041 + 4 = 2045 characters.
  xmodaddprop(b.t.cur_item, "FULL_FILE_NAME", (local + "/abc").c_str());
  EXPECT_EQ(stree_get_current(&b.t.header, buf), 0);
  EXPECT_STREQ(buf, "as it was");
  std::strcpy(b.t.cur_dir, "/usr");
  EXPECT_EQ(stree_get_path_name(&b.t.header, buf), -1);
  EXPECT_STREQ(buf, "/usr");
  EXPECT_EQ(stree_get_path_name(nullptr, buf), 0);
}

// Neither an item marked "NON" nor "/" while already in "/" leads anywhere, so both moves return
// 0.
TEST(StreePaths, EnteringAFileOrTheRootInTheRootDoesNothing) {
  BareTree b;
  std::strcpy(b.t.cur_dir, "/");
  b.t.cur_item = b.item("prog.c", "NON");
  EXPECT_EQ(stree_chdir(&b.t), 0);
  b.t.cur_item = b.item("/", "d");
  EXPECT_EQ(stree_chdir(&b.t), 0);
  EXPECT_STREQ(b.t.cur_dir, "/");
}

// ---- the navigator

std::string type_of(const char *name, const char *isdir) {
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  // A null argument leaves the property out altogether, which is how the incomplete items are
  // made.
  if (name) xmodaddprop(e, "NOM", name);
  if (isdir) xmodaddprop(e, "ISDIR", isdir);
  // The type starts at 0, a value no case expects, so a call that sets nothing is noticed.
  stree_item_geom g{};
  nav_find_item_type(e, "NOM", &g);
  freelist(l);
  return std::to_string(g.type);
}

// The ISDIR letter decides the type, except that for "NON" the name does: a .c or .h ending gives
// 1, ".." gives 3 and other names 2. An item lacking its name or its ISDIR also falls back to 2.
TEST(Navigator, ItemTypesAndIcons) {
  EXPECT_EQ(type_of("prog.c", "NON"), "1");
  EXPECT_EQ(type_of("prog.h", "NON"), "1");
  EXPECT_EQ(type_of("notes", "NON"), "2");
  EXPECT_EQ(type_of("..", "NON"), "3");
  EXPECT_EQ(type_of("x", "D"), "7");
  EXPECT_EQ(type_of("x", "S"), "7");
  EXPECT_EQ(type_of("x", "d"), "4");
  EXPECT_EQ(type_of("x", "h"), "5");
  EXPECT_EQ(type_of("x", "v"), "6");
  EXPECT_EQ(type_of("x", "p"), "10");
  EXPECT_EQ(type_of("x", "n"), "8");
  EXPECT_EQ(type_of("x", "m"), "9");
  EXPECT_EQ(type_of("x", "f"), "11");
  EXPECT_EQ(type_of(nullptr, "d"), "2");
  EXPECT_EQ(type_of("x", nullptr), "2");

  EXPECT_STREQ(nav_get_item_icon(1, nullptr), "icons-cfile.rgb");
  EXPECT_STREQ(nav_get_item_icon(3, nullptr), "icons-folder.rgb");
  EXPECT_STREQ(nav_get_item_icon(7, nullptr), "icons-link.rgb");
  EXPECT_STREQ(nav_get_item_icon(9, nullptr), "icons-absexcl.rgb");
  EXPECT_STREQ(nav_get_item_icon(42, nullptr), "unknown");
  plist *l = newlist();
  // A property on the list replaces the icon of one type; type 2 has no such property here and
  // keeps its default.
  xlmodprop(l, "GUI_C_FILE_ITEM", "mine.rgb");
  xlmodprop(l, "GUI_LINK_ITEM", "link2.rgb");
  EXPECT_STREQ(nav_get_item_icon(1, l), "mine.rgb");
  EXPECT_STREQ(nav_get_item_icon(7, l), "link2.rgb");
  EXPECT_STREQ(nav_get_item_icon(2, l), "icons-file.rgb");
  freelist(l);
  EXPECT_EQ(nav_show_image_name(nullptr), 11);
}

// A temporary directory, removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/stree_testXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string &name, const std::string &text = "x") const {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path + "/" + name) << text;
    return path + "/" + name;
  }
  std::string dir(const std::string &name) const {
    mkdir((path + "/" + name).c_str(), 0755);
    return path + "/" + name;
  }
};

// Reading a local directory changes the working directory of the whole process. Declare this after
// the TempDir: destructors run in reverse, so the process leaves the directory before it is
// removed.
struct CwdKeeper {
  std::string cwd = mygetcwd();
  ~CwdKeeper() { EXPECT_EQ(chdir(cwd.c_str()), 0); }
};

// The slot table is global, so each slot taken here must be closed again. A tree that comes with
// slot 3 is given the first free one, 2, and its own field is rewritten.
TEST(Navigator, SlotsHandedOutFromTwoAndFreed) {
  TempDir d;
  d.file("f");
  CwdKeeper keep;
  BareTree b;
  b.t.nav_slot = 3;
  EXPECT_EQ(nav_get_dir(&b.t, d.path.c_str(), nullptr), -1);
  EXPECT_EQ(b.t.nav_slot, 2);
  EXPECT_TRUE(b.t.state & STREE_NAV_OPEN);
  EXPECT_NE(xlefind(b.list, "f", "NOM"), nullptr);
  nav_close(2);
  EXPECT_EQ(pnavdesc[2].list, nullptr);
  // Slot 0 is permanent and never marks the navigator open.
  BareTree local;
  EXPECT_EQ(nav_get_dir(&local.t, d.path.c_str(), nullptr), -1);
  EXPECT_EQ(local.t.nav_slot, 0);
  EXPECT_FALSE(local.t.state & STREE_NAV_OPEN);
  nav_close(0);
  EXPECT_NE(pnavdesc[0].list, nullptr);
  // Only local slots are handed out: with 2 to 9 taken there is none.
  std::vector<int> taken;
  // Eight opens use up slots 2 to 9; the ninth gets -2.
  for (int i = 0; i < 8; ++i) taken.push_back(open_nav2(nullptr, localgetdir, nullptr, nullptr, nullptr));
  EXPECT_EQ(taken, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(open_nav2(nullptr, localgetdir, nullptr, nullptr, nullptr), -2);
  // A tree on the network slot, which has no list function, then keeps its slot.
  BareTree net;
  net.t.nav_slot = 1;
  EXPECT_EQ(nav_get_dir(&net.t, d.path.c_str(), nullptr), -2);
  EXPECT_EQ(net.t.nav_slot, 1);
  // Frees the slots for the tests that follow.
  for (int s = 2; s <= 9; ++s) nav_close(s);
}

int hook_calls = 0, hook_nav = -1, hook_show = 0;
// Stands in for the remote lister: it empties the list, fills in one item per kind plus one
// without ISDIR, and records the slot and the show-files flag it was given.
int fake_remote(int nav, plist *list, const char *, stree_filter, int show_files) {
  ++hook_calls;
  hook_nav = nav;
  hook_show = show_files;
  razlist(list);
  const char *entries[][2] = {{"dir", "d"}, {"file", "NON"}, {"link", "S"}, {"dlink", "D"}, {"bare", nullptr}};
  for (auto &e : entries) {
    plist_elem *x = xaddelem(list);
    xmodaddprop(x, "NOM", e[0]);
    if (e[1]) xmodaddprop(x, "ISDIR", e[1]);
  }
  return -1;
}
int stops = 0;
int fake_stop(int) { return ++stops; }

// The hooks count remote slots from their own base: tree slot 12 arrives as 2. With no list hook
// the answer is -3, yet the tree is already marked open.
TEST(Navigator, RemoteSlotsThroughTheHooks) {
  BareTree b;
  b.t.nav_slot = 12;
  pfn_o3nav_list = nullptr;
  EXPECT_EQ(nav_get_dir(&b.t, "h:/", nullptr), -3);
  EXPECT_TRUE(b.t.state & STREE_NAV_OPEN);
  pfn_o3nav_list = fake_remote;
  pfn_o3nav_stop = fake_stop;
  // The hook's own -1 comes back to the caller as 1.
  EXPECT_EQ(nav_get_dir(&b.t, "h:/", nullptr), 1);
  EXPECT_EQ(hook_nav, 2);
  EXPECT_EQ(hook_show, -1);
  EXPECT_EQ(xnbrnodes(b.list), 5);
  // With this property the hook is told not to show files, and the result is filtered as well,
  // since the hook may ignore the flag as this one does. Of the five items "dir" and "bare"
  // remain: one without ISDIR is not dropped.
  xlmodprop(b.list, "DISPLAY_ONLY_DIRS", "1");
  EXPECT_EQ(nav_get_dir(&b.t, "h:/", nullptr), 1);
  EXPECT_EQ(hook_show, 0);
  std::vector<std::string> names;
  for (plist_elem *e = b.list->elems; e; e = e->next) names.push_back(stree_prop(e, "NOM"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bare", "dir"}));
  nav_close(12);
  EXPECT_EQ(stops, 1);
  // The hooks are globals and would otherwise stay set for later tests.
  pfn_o3nav_list = nullptr;
  pfn_o3nav_stop = nullptr;
}

// A directory name of 1021 characters leaves no room for the command. The open must then return 0
// with one message and leave no command, no pipe end and no open mark behind.
TEST(Navigator, NetlistersCommandIsNeverCut) {
  static std::string product = "/" + std::string(1020, 'p');
  char *saved = dirvusk;
  dirvusk = product.data();
  // Drops earlier messages, because the comparison below expects exactly one.
  testhooks::clear();
  BareTree b;
  b.t.nav_slot = 1;
  EXPECT_EQ(open_net(&b.t), 0);
  EXPECT_EQ(testhooks::keyed_texts(), std::vector<std::string>{"ERRCONN: Network connection failure"});
  EXPECT_EQ(pnavdesc[NAV_NET_SLOT].command, nullptr);
  EXPECT_EQ(pnavdesc[NAV_NET_SLOT].to, nullptr);
  EXPECT_FALSE(b.t.state & STREE_NAV_OPEN);
  // A remote tree has nothing to start.
  b.t.nav_slot = 11;
  EXPECT_EQ(open_net(&b.t), -1);
  EXPECT_EQ(pnavdesc[NAV_NET_SLOT].command, nullptr);
  dirvusk = saved;
}

// ---- the local reader

std::vector<std::string> listed(plist *l) {
  std::vector<std::string> out;
  for (plist_elem *e = l->elems; e; e = e->next) {
    std::string s = std::string(stree_prop(e, "NOM")) + ":" + stree_prop(e, "ISDIR");
    // STAT holds raw bytes whose first two are the mode; memcpy reads them without relying on
    // alignment. An item without STAT gets no third field, as in "..:h".
    if (char **st = xgetprop(e, "STAT"); st && *st) {
      uint16_t mode;
      std::memcpy(&mode, *st, 2);
      s += S_ISDIR(mode) ? ":dir" : S_ISLNK(mode) ? ":lnk" : ":reg";
    }
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// By default links are followed: one to a directory is listed as a directory, one to a file as a
// file, and a dangling one is left out. With SHOWLINKS each link stays a link, 'S' when it leads
// to a file and 'D' when it leads to a directory or nowhere.
TEST(Localgetdir, EntriesLinksAndTheRoot) {
  TempDir d;
  d.file("file");
  d.dir("sub");
  ASSERT_EQ(symlink("sub", (d.path + "/tosub").c_str()), 0);
  ASSERT_EQ(symlink("file", (d.path + "/tofile").c_str()), 0);
  ASSERT_EQ(symlink("missing", (d.path + "/dangling").c_str()), 0);
  CwdKeeper keep;
  plist *l = newlist();
  // This item must be gone afterwards: the reader replaces the contents of the list.
  xmodaddprop(xaddelem(l), "NOM", "old item");
  ASSERT_EQ(localgetdir(l, d.path.c_str(), nullptr, nullptr, nullptr, 0), -1);
  using V = std::vector<std::string>;
  EXPECT_EQ(listed(l), (V{"..:h", "file:NON:reg", "sub:d:dir", "tofile:NON:reg", "tosub:d:dir"}));
  EXPECT_EQ(std::string(mygetcwd()), d.path);
  // The list's own ".." comes first (pushed before the entries, at the head).
  EXPECT_STREQ(stree_prop(xlastelm(l), "NOM"), "..");
  xlmodprop(l, "SHOWLINKS", "");
  ASSERT_EQ(localgetdir(l, d.path.c_str(), nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(listed(l), (V{"..:h", "dangling:D:lnk", "file:NON:reg", "sub:d:dir", "tofile:S:lnk", "tosub:D:lnk"}));
  xlrmvprop(l, "SHOWLINKS");
  // The root has no parent, so instead of ".." it gets an item "/" of type 'd', made by the reader
  // and therefore without STAT.
  ASSERT_EQ(localgetdir(l, "/", nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(xlefind(l, "..", "NOM"), nullptr);
  EXPECT_EQ(xlefind(l, ".", "NOM"), nullptr);
  plist_elem *root = xlefind(l, "/", "NOM");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(stree_prop(root, "ISDIR"), "d");
  EXPECT_EQ(xgetprop(root, "STAT"), nullptr);
  freelist(l);
}

std::vector<std::string> filtered;
// Records each name with the number of rules still unset, so "kept/10" means that ten unset rules
// were passed. Only "hidden" is turned away.
int record_filter(const char *name, uint16_t *, stree_rule *rules, int count) {
  int unset = 0;
  for (int i = 0; i < count; ++i) unset += rules[i].sign == -2;
  filtered.push_back(std::string(name) + "/" + std::to_string(unset));
  return std::strcmp(name, "hidden") ? -1 : 0;
}

TEST(Localgetdir, TheFilterSeesEveryEntryWithTenUnsetRules) {
  TempDir d;
  d.file("hidden");
  d.file("kept");
  CwdKeeper keep;
  plist *l = newlist();
  filtered.clear();
  ASSERT_EQ(localgetdir(l, d.path.c_str(), record_filter, nullptr, nullptr, 0), -1);
  std::sort(filtered.begin(), filtered.end());
  EXPECT_EQ(filtered, (std::vector<std::string>{"../10", "./10", "hidden/10", "kept/10"}));
  // "." and ".." of the directory pass this filter and stand beside the reader's "..".
  EXPECT_EQ(listed(l), (std::vector<std::string>{"..:d:dir", "..:h", ".:d:dir", "kept:NON:reg"}));
  freelist(l);
}

TEST(Localgetdir, UnreadableAndUnenterableDirectories) {
  TempDir d;
  const std::string locked = d.dir("locked");
  const std::string closed = d.dir("closed");
  // Execute without read for others lets the directory be entered but not listed; the 0600 below
  // does the opposite and bars entry.
  chmod(locked.c_str(), 0311);  // entered, not read
  chmod(closed.c_str(), 0600);  // not entered
  // mkdtemp creates the directory with 0700, so it is opened up for the other user to reach the
  // two inside.
  chmod(d.path.c_str(), 0755);
  // As root every directory opens: the refusals are looked at as another user.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group must change first: once the user is no longer root, setgid would be refused.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    testhooks::clear();
    plist *l = newlist();
    // Test expectations failing in the child would not reach the parent, so each check sets its
    // own bit in the exit code: 5, for instance, means that checks 1 and 4 failed.
    int code = 0;
    if (localgetdir(l, locked.c_str(), nullptr, nullptr, nullptr, 0) != 0) code |= 1;
    if (!testhooks::reported("'" + locked + "' is a protected directory")) code |= 2;
    for (const auto &k : testhooks::keyed_texts())
      if (k.rfind("NOTFOUND: ", 0) != 0) code |= 4;
    testhooks::clear();
    if (localgetdir(l, closed.c_str(), nullptr, nullptr, nullptr, 0) != 0) code |= 8;
    // A directory that cannot be entered fails without a report, unlike one that is entered but
    // cannot be read.
    if (!testhooks::reports().empty()) code |= 16;
    // Leaves without running destructors or exit handlers, so the child does not remove the
    // directory the parent still owns.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The answer is -1 for success and 0 for failure, and a null path is a plain failure. The first
// call really moves the process to "/", hence the keeper.
TEST(Spchdir, Answers) {
  CwdKeeper keep;
  EXPECT_EQ(spchdir("/"), -1);
  EXPECT_EQ(spchdir("/no/such/dir"), 0);
  EXPECT_EQ(spchdir(nullptr), 0);
}

}  // namespace
