// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/glist.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using V = std::vector<std::string>;

// Lists are made through create_list, so they are registered by name and the name-based calls
// under test can find them. The warning flag is a global that one test switches off, so it is put
// back to -1 after each test.
class GuiLists : public guitest::LoggedTest {
 protected:
  void TearDown() override { gui_warn_ifnotexist = -1; }
  // A registered list whose elements, head first, hold property prop = each value
  // (a null value makes an element without the property).
  static plist *make(const char *name, std::initializer_list<const char *> values, const char *prop = "NAME") {
    // create_list returns null for a name already registered, so a test must give each list its
    // own name.
    plist *l = create_list(name);
    plist_elem *last = nullptr;
    for (const char *v : values) {
      // xpielem inserts behind the given element, or at the head when that is null. Passing the
      // last one back keeps the order: {"a", "b"} puts a at the head, then b behind it.
      last = xpielem(last, l);
      if (v) xmodprop(last, prop, v);
    }
    return l;
  }
  static V values(plist *l, const char *prop = "NAME") {
    V out;
    for (plist_elem *e = l->elems; e; e = e->next) {
      char **v = xgetprop(e, prop);
      out.push_back(v ? (*v ? *v : "<null>") : "<none>");
    }
    return out;
  }
};

TEST_F(GuiLists, LookUpByName) {
  plist *l = create_list("drives");
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "drives");
  EXPECT_EQ(get_list_struct("drives", 1), l);
  EXPECT_EQ(name_to_object("drives", 0)->type, GUI_LIST);
  // Another kind: null without a word.
  alloc_xobject(GUI_BUTTON, "ok_button", sizeof(gui_object));
  // The warn flag is set here, yet a name held by an object of another type brings no report.
  EXPECT_EQ(get_list_struct("ok_button", 1), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
  // Unknown: reported only with the warn flag and while warnings are on.
  EXPECT_EQ(get_list_struct("tapes", 0), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
  // With the global at 0 even a look-up that asks for a warning stays silent, so both switches
  // must be on.
  gui_warn_ifnotexist = 0;
  EXPECT_EQ(get_list_struct("tapes", 1), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
  gui_warn_ifnotexist = -1;
  EXPECT_EQ(get_list_struct("tapes", 1), nullptr);
  // Exactly one report also proves that the two earlier look-ups of the same name added none.
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "list `tapes' is unknown");
  EXPECT_EQ(testhooks::reports()[0].key, "UNKNOWN_LIST");
  // A second list of the same name is refused and nothing leaks.
  EXPECT_EQ(create_list("drives"), nullptr);
  EXPECT_EQ(add_list(nullptr), 0);
  // The search does not tell which of the two refused calls wrote the assertion text.
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
}

TEST_F(GuiLists, SetListcontKeepsTheTargetsNameAndListPropertiesAndConsumesTheSource) {
  plist *target = make("pools", {"old1", "old2"});
  xlmodprop(target, "MAINPROP", "NAME");
  plist *src = newlist();
  // The source gets a different MAINPROP and an extra property, so the checks below would notice
  // if list properties were carried over with the elements.
  xlmodprop(src, "MAINPROP", "OTHER");
  xlmodprop(src, "EXTRA", "x");
  plist_elem *e = xpielem(nullptr, src);
  xmodprop(e, "NAME", "new1");
  e = xpielem(e, src);
  xmodprop(e, "NAME", "new2");
  e = xpielem(e, src);
  xmodprop(e, "NAME", "new3");
  EXPECT_EQ(set_listcont("pools", src), -1);  // src is freed (the sanitizer sees a leak otherwise)
  // The registered structure is still the same one and only its elements are exchanged, so
  // pointers to the list stay valid while pointers to its old elements do not.
  EXPECT_EQ(get_list_struct("pools", 0), target);
  EXPECT_STREQ(target->name, "pools");
  EXPECT_EQ(values(target), (V{"new1", "new2", "new3"}));
  ASSERT_NE(xlgetprop(target, "MAINPROP"), nullptr);
  EXPECT_STREQ(*xlgetprop(target, "MAINPROP"), "NAME");
  EXPECT_EQ(xlgetprop(target, "EXTRA"), nullptr);

  // An unknown name frees the source and fails; an empty source empties the target.
  EXPECT_EQ(set_listcont("nowhere", newlist()), 0);
  EXPECT_EQ(set_listcont("pools", newlist()), -1);
  EXPECT_EQ(list_numelems("pools"), 0);
  EXPECT_NE(xlgetprop(target, "MAINPROP"), nullptr);
  EXPECT_EQ(set_listcont("pools", nullptr), 0);
}

TEST_F(GuiLists, ResetRazlistAndQueries) {
  plist *l = make("users", {"ann", "bob", nullptr});
  xlmodprop(l, "KEEP", "1");
  EXPECT_EQ(list_numelems("users"), 3);
  EXPECT_EQ(first_elem("users", "NAME", "bob"), l->elems->next);
  // The whole value must match: "bo" does not find "bob".
  EXPECT_EQ(first_elem("users", "NAME", "bo"), nullptr);
  gui_razlist("users");
  EXPECT_EQ(list_numelems("users"), 0);
  // Emptying the list drops the elements only; properties of the list itself survive.
  EXPECT_NE(xlgetprop(l, "KEEP"), nullptr);

  plist *other = newlist();
  // Unlike set_listcont, this puts another structure under the name, and the new list takes that
  // name over. The variable l dangles from here on and must not be used again.
  gui_list_reset("users", other, 1);  // the old list is freed
  EXPECT_EQ(get_list_struct("users", 0), other);
  EXPECT_STREQ(other->name, "users");
  plist *unused = newlist();
  gui_list_reset("nobody", unused, 1);  // nothing done
  // With an unknown name the list was not taken over, so the caller still owns it and has to free
  // it.
  freelist(unused);

  // Unknown names are assertion failures for these three.
  EXPECT_EQ(list_numelems("nobody"), 0);
  EXPECT_EQ(first_elem("nobody", "NAME", "x"), nullptr);
  EXPECT_EQ(load_list("nobody", "/dev/null"), 0);
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
  // Assertion failures go to the log and not to the operator's reports.
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(GuiLists, SaveAndLoadInTheCommonListFormat) {
  plist *l = make("hosts", {"alpha", "be\"ta"});
  xlmodprop(l, "NOT_SAVED", "x");  // the common format holds element blocks only
  std::string path = tree.path("hosts.lst");
  ASSERT_EQ(save_list("hosts", path.c_str()), -1);
  // A quote inside a value is written with a backslash before it, so be"ta becomes be\"ta in the
  // file; loading turns it back.
  EXPECT_EQ(tree.read("hosts.lst"), "ITEM\t{\n\t\"NAME\"\t\"alpha\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"be\\\"ta\"\n}\n\n");

  // The element already in the list shows that load_list replaces the content and does not append
  // to it.
  plist *back = make("copy", {"stale"});
  ASSERT_EQ(load_list("copy", path.c_str()), -1);
  EXPECT_EQ(values(back), (V{"alpha", "be\"ta"}));

  // A file that cannot be opened: 0, and the list is left empty.
  EXPECT_EQ(load_list("copy", tree.path("missing.lst").c_str()), 0);
  EXPECT_EQ(list_numelems("copy"), 0);
  // A faulty file: 0.
  tree.write("bad.lst", "ITEM { \"NAME\" ");
  EXPECT_EQ(load_list("copy", tree.path("bad.lst").c_str()), 0);

  // A file that cannot be created: the operator is told with the system's error.
  testhooks::clear();
  std::string bad = tree.path("no/such/dir/hosts.lst");
  EXPECT_EQ(save_list("hosts", bad.c_str()), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text,
            "Saving a list.\nCan't overrite file \"" + bad + "\".\n(errno = " + std::to_string(ENOENT) + ")\n");
  EXPECT_EQ(testhooks::reports()[0].key, "CANT_OVER_FILE");
}

TEST_F(GuiLists, OneElementPerLine) {
  struct Case {
    const char *what;
    // The array behind this member lives as long as cases only because Case is an aggregate filled
    // with braces. With a constructor taking the list, it would be gone before the loop runs.
    std::initializer_list<const char *> before;
    std::string file;
    V after;
  };
  // These lengths sit at and above the limit of 1023 characters per element. The line of 1500 is
  // split into 1023 and 477 characters.
  const std::string l1023(1023, 'x'), l1500(1500, 'y');
  const Case cases[] = {
      {"three lines behind the first of two", {"a", "b"}, "1\n2\n3\n", {"a", "1", "2", "3", "b"}},
      {"into an empty list", {}, "1\n2\n", {"1", "2"}},
      {"without final line feed, with an empty line", {"a"}, "1\n\n3", {"a", "1", "", "3"}},
      {"a line of 1023 characters is one element", {}, l1023 + "\nz\n", {l1023, "z"}},
      {"a longer line comes in pieces", {}, l1500 + "\n", {l1500.substr(0, 1023), l1500.substr(1023)}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The lists of all cases stay registered until the test ends, so each gets its own name: l0,
    // l1 and so on.
    std::string name = "l" + std::to_string(n++);
    plist *l = make(name.c_str(), c.before, "LINE");
    tree.write(name + ".txt", c.file);
    EXPECT_EQ(loadltxt(l, "LINE", tree.path(name + ".txt").c_str()), -1);
    EXPECT_EQ(values(l, "LINE"), c.after);
  }
  // A missing file is no error and leaves the list as it was.
  plist *l = make("kept", {"a", "b"}, "LINE");
  // This differs from load_list, which returns 0 for a missing file and leaves the list empty.
  EXPECT_EQ(loadltxt(l, "LINE", tree.path("missing.txt").c_str()), -1);
  EXPECT_EQ(values(l, "LINE"), (V{"a", "b"}));
}

TEST_F(GuiLists, SaveOneElementPerLine) {
  plist *l = make("out", {"first", nullptr, "third"}, "LINE");
  xputprop(l->elems->next->next, "LINE", nullptr);  // a property without value ahead of the real one
  plist_elem *last = xpielem(l->elems->next->next, l);
  xmodprop(last, "OTHER", "skipped");
  ASSERT_EQ(saveltxt(l, "LINE", tree.path("out.txt").c_str()), -1);
  // Four elements give two lines. The third writes an empty line, because its null value is met
  // before "third"; the second and fourth have no LINE property and write nothing.
  EXPECT_EQ(tree.read("out.txt"), "first\n\n");
  EXPECT_EQ(saveltxt(l, "LINE", tree.path("no/dir/out.txt").c_str()), 0);
}

TEST_F(GuiLists, FileListOrder) {
  // (NAME, ISDIR) in listing order; a null ISDIR makes an entry without it.
  struct Entry {
    const char *name, *isdir;
  };
  const Entry listing[] = {
      {"zeta", "NON"}, {"ABD", "NON"}, {"abc", "NON"}, {"abc", "OUI"}, {"..", "OUI"},
      {"nodir2", nullptr}, {"Abc", "NON"}, {"/", "OUI"}, {"docs", "OUI"}, {nullptr, "NON"},
      {"nodir1", nullptr},
  };
  plist *l = create_list("dir");
  plist_elem *last = nullptr;
  for (const Entry &e : listing) {
    last = xpielem(last, l);
    if (e.name) xmodprop(last, "NAME", e.name);
    if (e.isdir) xmodprop(last, "ISDIR", e.isdir);
  }
  // The sort call takes no property name, so this global has to be set before it.
  psortname = "NAME";
  ASSERT_EQ(xlpsnsort(l, case_cmp_file), -1);
  // Directories come first, led by "/" and "..", then files, then entries without ISDIR in listing
  // order. Case is ignored at first, so abc precedes ABD; Abc and abc differ only in case, and the
  // capital goes first although it was listed later. A file without a name ends its group.
  EXPECT_EQ(values(l), (V{"/", "..", "abc", "docs", "Abc", "abc", "ABD", "zeta", "<none>", "nodir2", "nodir1"}));
}

TEST_F(GuiLists, DumpInTheLog) {
  plist *l = make("dump", {"a", nullptr});
  xlmodprop(l, "TITLE", "t1");
  xlputprop(l, "NOVALUE", nullptr);
  // SIZE is added after NAME but is expected before it in the dump, as a new property goes to the
  // front of the element.
  xmodprop(l->elems, "SIZE", "10");
  EXPECT_EQ(gui_display_list("label", l), -1);
  std::string log = logged();
  const char *lines[] = {
      "--------------- Content of list 'dump' : label --------------\n", "PROPERTY 'TITLE' ALFA 't1'\n",
      "ITEM {\n", "\tPROPERTY 'SIZE' ALFA '10'\n", "\tPROPERTY 'NAME' ALFA 'a'\n", "}\n", "ITEM {\n", "}\n"};
  std::size_t at = 0;
  for (const char *line : lines) {
    // Each search starts behind the previous hit, so the lines must appear in this order, though
    // other text may stand between them.
    std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    // If no line feed comes before the hit, rfind gives npos, and adding 1 wraps it to 0, the
    // start of the log. The text from there to the hit is the line's prefix, which must hold the
    // message number.
    std::size_t line_start = log.rfind('\n', found) + 1;
    EXPECT_NE(log.substr(line_start, found - line_start).find("I08460000"), std::string::npos);
    at = found + std::strlen(line);
  }
  EXPECT_EQ(log.find("NOVALUE"), std::string::npos);
  // Not below level 20.
  xlog_setlevel(10);
  gui_display_list(nullptr, l);
  EXPECT_EQ(logged().find("Content of list 'dump' : \n"), std::string::npos);
}

TEST_F(GuiLists, ElementTextsFindTheirLists) {
  plist *l = make("drives", {"dlt1", "dlt2"});
  char *text = pelem_to_str(l->elems->next, "NAME", l);
  EXPECT_EQ(str_to_pelem(text), l->elems->next);
  // The text is made while the element still exists. After the removal the same text must resolve
  // to null and not to the old address.
  text = pelem_to_str(l->elems->next, "NAME", l);
  plist_elem *gone = l->elems->next;
  xremelem(&gone, l);
  EXPECT_EQ(str_to_pelem(text), nullptr);
  EXPECT_EQ(str_to_pelem(pelem_to_str(l->elems, "NAME", l)), l->elems);
  // A list that no GUI list holds: null as well.
  plist *orphan = newlist();
  xmodprop(xaddelem(orphan), "NAME", "x");
  // The name is set by hand because create_list would register the list. "not_registered" needs 15
  // bytes with its terminator, so 16 are enough.
  orphan->name = static_cast<char *>(oku_malloc(16));
  std::strcpy(orphan->name, "not_registered");
  EXPECT_EQ(str_to_pelem(pelem_to_str(orphan->elems, "NAME", orphan)), nullptr);
  freelist(orphan);
}

TEST_F(GuiLists, AnElementTextWithoutItsFirstLineEndsTheProcess) {
  // In this style the child process runs the test again from its start, so the list made below
  // exists there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  make("drives", {"dlt1"});
  // The empty pattern accepts whatever is written to stderr; only the exit status of 255 is
  // checked.
  EXPECT_EXIT(
      {
        char *bad = static_cast<char *>(oku_malloc(32));
        std::strcpy(bad, "dlt1\nNAME\ndrives");
        str_to_pelem(bad);
      },
      ::testing::ExitedWithCode(255), "");
}
}  // namespace
