// The savepack list and contents: the display list and the element removal without
// X; then against the stand-in, the whole-object cycle (load by SKID text, the whole
// savepack sent back with the properties no window shows, loaded again), the close
// that drops an unsaved change, creation (a known name refused), removal of
// savepacks and of elements, and the reload after a save that ends while a load is
// pending (mend).
#include "console/config/savepacks.h"

#include <algorithm>
#include <vector>

#include "console/config/tests/savepack_fixture.h"
#include "runtime/strutil.h"

namespace {
using namespace spk;
using configtest::item;

plist *savepack_of(std::initializer_list<std::initializer_list<std::pair<const char *, const char *>>> elems) {
  plist *l = newlist();
  for (const auto &props : elems) {
    plist_elem *e = xpielem(l->elems ? [&] {
      plist_elem *last = l->elems;
      while (last->next) last = last->next;
      return last;
    }()
                                     : nullptr,
                            l);
    for (const auto &[n, v] : props) xmodprop(e, n, v);
  }
  return l;
}

std::string fullnames(plist *l, const char *prop = "FULLNAME") {
  std::string s;
  for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
    char **v = xgetprop(e, prop);
    s += std::string(v && *v ? *v : "?") + ";";
  }
  return s;
}

TEST(SavepackLists, ContentsPushedAtTheHeadWithReferencesNamed) {
  plist *spk = savepack_of({{{"FULLNAME", "srv:/home"}}, {{"FULLNAME", "other"}, {"SKID", "2"}},
                            {{"FULLNAME", "db"}, {"TYPE", "OBJECT"}}});
  plist *shown = spk_contents_list(spk);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(fullnames(shown, "NAME"), "db;Savepack: other;srv:/home;");
  EXPECT_EQ(fullnames(shown, "SKID"), "?;2;?;");
  freelist(shown);
  freelist(spk);
  // An element without FULLNAME ends the display.
  spk = savepack_of({{{"FULLNAME", "srv:/a"}}, {{"TYPE", "TREE"}}});
  EXPECT_EQ(spk_contents_list(spk), nullptr);
  freelist(spk);
}

TEST(SavepackLists, RemovalTakesTheFirstRemainingOfEachName) {
  struct Case {
    std::vector<std::string> names;
    const char *left;
  };
  const Case cases[] = {
      {{"a"}, "b;a;c;"},
      {{"a", "a"}, "b;c;"},
      {{"a", "a", "a"}, "b;c;"},
      {{"c", "missing", "b"}, "a;a;"},
      {{}, "a;b;a;c;"},
  };
  for (const Case &c : cases) {
    plist *spk = savepack_of({{{"FULLNAME", "a"}, {"N", "1"}}, {{"FULLNAME", "b"}}, {{"FULLNAME", "a"}, {"N", "2"}},
                              {{"FULLNAME", "c"}}});
    spk_remove_elements(spk, c.names);
    EXPECT_EQ(fullnames(spk), c.left) << c.names.size();
    if (c.names.size() == 1 && c.names[0] == "a") {
      EXPECT_EQ(fullnames(spk, "N"), "?;2;?;");
    }
    freelist(spk);
  }
}

std::string chain(plist_elem *e) {
  std::string s;
  for (plist_prop *p = e->props; p; p = p->next) s += std::string(p->name) + "=" + (p->value ? p->value : "-") + ",";
  return s;
}

// Each row holds NAME, SKID and FULLNAME in that order and nothing else, from the
// first FULLNAME and SKID of its element (an empty SKID still names a reference);
// its blocks are the screens' to replace or free one by one, the savepack gone.
TEST(SavepackLists, ContentsRowsFromTheFirstNamesInBlocksOfTheirOwn) {
  plist *spk = savepack_of({{{"FULLNAME", "srv:/later"}, {"COMMENT", "c"}}, {{"FULLNAME", "ref"}, {"SKID", "9"}}});
  xputprop(spk->elems, "FULLNAME", pool_copy("srv:/a", 6));
  xputprop(spk->elems->next, "SKID", pool_copy("", 0));
  plist *shown = spk_contents_list(spk);
  freelist(spk);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(xnbrnodes(shown), 2);
  EXPECT_EQ(chain(shown->elems), "NAME=Savepack: ref,SKID=,FULLNAME=ref,");
  EXPECT_EQ(chain(shown->elems->next), "NAME=srv:/a,FULLNAME=srv:/a,");
  EXPECT_EQ(xmodprop(shown->elems, "NAME", "renamed"), -1);
  EXPECT_EQ(xremprop(shown->elems, "SKID"), -1);
  xrmvelem(shown->elems->next, shown);
  EXPECT_EQ(chain(shown->elems), "NAME=renamed,FULLNAME=ref,");
  freelist(shown);
  // A FULLNAME without value ends the display as a missing one does.
  spk = savepack_of({{{"FULLNAME", "srv:/a"}}});
  xputprop(xlastelm(spk), "FULLNAME", nullptr);
  EXPECT_EQ(spk_contents_list(spk), nullptr);
  freelist(spk);
}

// The current element is forgotten only when it goes; elements without FULLNAME
// stay; many names, some unknown or repeated, take their first elements.
TEST(SavepackLists, RemovalKeepsTheCurrentElementUnlessItGoes) {
  struct Case {
    std::vector<std::string> names;
    int current;  // position of the current element before the removal
    const char *left;
    bool current_kept;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("n" + std::to_string(i));
  many.push_back("b");
  many.push_back("b");
  const Case cases[] = {
      {{"b"}, 0, "a;?;b;c;", true},
      {{"b"}, 1, "a;?;b;c;", false},
      {{"b", "b"}, 3, "a;?;c;", false},
      {{"c", "a"}, 1, "b;?;b;", true},
      {many, 4, "a;?;c;", true},
      {{"", "?"}, 2, "a;b;?;b;c;", true},
  };
  for (const Case &c : cases) {
    plist *spk = savepack_of({{{"FULLNAME", "a"}}, {{"FULLNAME", "b"}}, {{"TYPE", "no name"}}, {{"FULLNAME", "b"}},
                              {{"FULLNAME", "c"}}});
    plist_elem *cur = spk->elems;
    for (int i = 0; i < c.current; ++i) cur = cur->next;
    cur_elem2 = cur;
    spk_remove_elements(spk, c.names);
    EXPECT_EQ(fullnames(spk), c.left) << c.names.size() << " names, current " << c.current;
    EXPECT_EQ(cur_elem2, c.current_kept ? cur : nullptr) << c.names.size() << " names, current " << c.current;
    freelist(spk);
  }
  cur_elem2 = nullptr;
}

using Savepacks = configtest::SavepackScreens;

TEST_F(Savepacks, WholeObjectCycleAndClose) {
  login();
  open_list();
  choose("demo-spk");
  EXPECT_EQ(last_line("SK_LIST_ONE"), "OKUTRANS SK_LIST_ONE v2 T:\"1\" -> 0");
  EXPECT_EQ(names("spk2_list"), "127.0.0.1:/etc;Savepack: other-spk;127.0.0.1:/data;");
  open("spk2_win");
  // The savepacks it may reference: all but itself.
  EXPECT_EQ(names("spkspklist"), "other-spk;");

  // An element changed in place and saved: the whole savepack goes, with the
  // property no window shows, then it is loaded again.
  plist_elem *etc = xlefind(pcurrentinfo, "127.0.0.1:/etc", "FULLNAME");
  ASSERT_NE(etc, nullptr);
  xmodprop(etc, "COMMENT", "configs");
  std::snprintf(spkname_modified, 1024, "%s", curspkname);
  plist *saved = pcurrentinfo;
  ASSERT_EQ(do_save_spk(), -1);
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  const std::string sent = last_line("SK_MODIFY");
  EXPECT_NE(sent.find("OKUTRANS SK_MODIFY v2 L:{"), std::string::npos) << sent;
  for (const char *part : {"X_SERVER_ONLY=\"kept\"", "s_cpres=\"LZ1_COMPRESS\"", "COMMENT=\"configs\"",
                           "FULLNAME=\"127.0.0.1:/data\"", "SKID=\"2\""})
    EXPECT_NE(sent.find(part), std::string::npos) << part << " in " << sent;
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2)) << requests();
  // The reload answered and its request ended, so that the next load is not refused
  // as pending.
  ASSERT_TRUE(run_until([&] { return !spkname_modified[0] && pcurrentinfo != saved; }));
  settle(200);
  EXPECT_NE(tree.read("standin/savepacks.1").find("configs"), std::string::npos);

  // Closing with an unsaved change loads the savepack again and stays open; the
  // second close closes.
  std::snprintf(spkname_modified, 1024, "%s", curspkname);
  upost_msg(GM_ABORT, "spk2_win", "spk2_win", 0, 0);
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  ASSERT_TRUE(run_until([] { return !spkname_modified[0]; }));
  EXPECT_TRUE(shown("spk2_win"));
  upost_msg(GM_ABORT, "spk2_win", "spk2_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spk2_win"); }));

  // Without the right to modify, the change stays local.
  sk_modify = false;
  std::snprintf(spkname_modified, 1024, "%s", curspkname);
  ASSERT_EQ(do_save_spk(), -1);
  EXPECT_EQ(spkname_modified[0], '\0');
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 1u);
}

TEST_F(Savepacks, CreationAndRemoval) {
  login();
  open_list();
  choose("demo-spk");
  // A known name: message 222, nothing sent, the window closed.
  open("createspk_win");
  set_zonecont("createspk_zl1", "other-spk");
  upost_msg(GM_OK, "createspk_win", "createspk_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("createspk_win"); }));
  EXPECT_NE(console_log().find("The savepack other-spk exists already"), std::string::npos) << console_log();
  settle(300);
  EXPECT_EQ(lines_with("SK_CREATE"), 0u);

  // A new one: created, the list fetched again, the new savepack current and loaded.
  open("createspk_win");
  set_zonecont("createspk_zl1", "new-spk");
  upost_msg(GM_OK, "createspk_win", "createspk_win", 0, 0);
  ASSERT_TRUE(wait_lines("SK_CREATE", 1)) << requests();
  EXPECT_EQ(last_line("SK_CREATE"), "OKUTRANS SK_CREATE v2 L:{NAME=\"new-spk\"|} -> 0");
  ASSERT_TRUE(run_until([] {
    plist_elem *cur = sellist_getcurelem("spk_sel1");
    return cur && !std::strcmp(elem_text(cur, "NAME"), "new-spk") && pcurrentinfo &&
           list_text(pcurrentinfo, "NAME") && !std::strcmp(list_text(pcurrentinfo, "NAME"), "new-spk");
  })) << requests();
  EXPECT_EQ(last_line("SK_LIST_ONE"), "OKUTRANS SK_LIST_ONE v2 T:\"3\" -> 0");
  // The list was asked for again after the creation.
  const std::vector<std::string> lines = request_lines();
  const auto created = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string &l) { return l.find("SK_CREATE") != std::string::npos; });
  EXPECT_NE(std::find_if(created, lines.end(),
                         [](const std::string &l) { return l.find("SK_LIST_ALL") != std::string::npos; }),
            lines.end())
      << requests();

  // Removing with nothing selected sends the current savepack alone.
  std::string asked;
  answer_yes(asked);
  EXPECT_EQ(spkdelete(), -1);
  EXPECT_EQ(asked, "SPK_REM_SPK");
  ASSERT_TRUE(wait_lines("SK_REMOVE", 1)) << requests();
  EXPECT_EQ(last_line("SK_REMOVE"), "OKUTRANS SK_REMOVE v3 L:{|[SKID=\"3\"]} -> 0");
  ASSERT_TRUE(run_until([] { return names("spklist") == "demo-spk;other-spk;"; })) << names("spklist");
}

TEST_F(Savepacks, ElementRemovalAndReloadAfterSave) {
  login();
  open_list();
  choose("demo-spk");
  open("spk2_win");
  // The Delete key with nothing selected: the current element only.
  plist_elem *data = xlefind(get_list_struct("spk2_list", 0), "127.0.0.1:/data", "FULLNAME");
  ASSERT_NE(data, nullptr);
  sellist_setcurelem("spk2_sel", data);
  ASSERT_TRUE(run_until([] { return cur_elem2 != nullptr; }));
  std::string asked;
  answer_yes(asked);
  send_msg(GM_SELLIST_DELETE, name_to_object("spk2_sel", 0), name_to_object("spk2_win", 0), 0, 0);
  EXPECT_EQ(asked, "SPK_REM_SPK");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  const std::string sent = last_line("SK_MODIFY");
  EXPECT_EQ(sent.find("127.0.0.1:/data"), std::string::npos) << sent;
  EXPECT_NE(sent.find("127.0.0.1:/etc"), std::string::npos) << sent;
  ASSERT_TRUE(run_until([] { return names("spk2_list") == "127.0.0.1:/etc;Savepack: other-spk;"; }))
      << names("spk2_list");

  // A save that succeeds while a held load is pending: one more load after it, and
  // the current savepack then holds the change.
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2));
  settle(200);
  faults({pair("FAULT", "HOLD") + pair("NAME", "SK_LIST_ONE") + pair("MS", "1500")});
  ASSERT_EQ(examine_spk("spk_"), -1);
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  xmodprop(xlefind(pcurrentinfo, "127.0.0.1:/etc", "FULLNAME"), "COMMENT", "late");
  std::snprintf(spkname_modified, 1024, "%s", curspkname);
  ASSERT_EQ(do_save_spk(), -1);
  ASSERT_TRUE(wait_lines("SK_MODIFY", 2)) << requests();
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 4)) << requests();
  ASSERT_TRUE(run_until([] {
    plist_elem *etc = pcurrentinfo ? xlefind(pcurrentinfo, "127.0.0.1:/etc", "FULLNAME") : nullptr;
    const char *c = elem_text(etc, "COMMENT");
    return c && !std::strcmp(c, "late");
  }));
  settle(300);
  EXPECT_EQ(lines_with("SK_LIST_ONE"), 4u);
}

}  // namespace
