// The savepack navigator and file chooser: where the chooser starts, where the
// mount-point toggle shows and how a confirmed selection becomes the savepack's
// trees, without X; then against the stand-in, the navigator showing the trees as
// its selection, keeping a third one, dropping all of them, closed after the tree's
// question without a change, routing the remote listing's messages, and the chooser
// writing the chosen path into its zone.
// The fixture first: it brings the test framework in before the X headers.
#include "console/config/tests/savepack_fixture.h"
// clang-format off
#include "console/config/savepack_nav.h"
#include "console/backup_restore/o3nav.h"
// clang-format on
#include "guikit/anchor.h"
#include "guikit/gbutton.h"
#include "guiwidgets/gstree.h"

namespace {
using namespace spk;

using props = std::initializer_list<std::pair<const char *, const char *>>;

plist *list_of(std::initializer_list<props> elems) {
  plist *l = newlist();
  plist_elem *after = nullptr;
  for (const auto &p : elems) {
    after = xpielem(after, l);
    for (auto it = std::rbegin(p); it != std::rend(p); ++it) xputprop(after, it->first, merge_str(it->second, nullptr));
  }
  return l;
}

// Every element as "NAME=value,...;" in property order.
std::string dump(plist *l) {
  std::string s;
  for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
    for (plist_prop *p = e->props; p; p = p->next) s += std::string(p->name) + "=" + (p->value ? p->value : "") + ",";
    s += ";";
  }
  return s;
}

TEST(SavepackChooser, StartsAtTheParentWithTheLastPartOrAtTheRoot) {
  const std::string long_dir = "srv!file:/" + std::string(2100, 'd') + "/x";
  struct Case {
    const char *why;
    std::string content;
    const char *dir, *file;
  };
  const Case cases[] = {
      {"empty", "", ":", ""},
      {"a path", "srv!file:/a/b", "srv!file:/a", "b"},
      {"a path ending in /", "srv!file:/a/b/", "srv!file:/a", "b"},
      {"a path ending in //", "srv!file:/a/b//", "srv!file:/a", "b"},
      {"the root of a host's files", "srv!file:/", "srv", "file"},
      {"a host", "srv", ":", "srv"},
      {"the root", ":", ":", ""},
      {"too long for the chooser", long_dir, ":", ""},
  };
  for (const Case &c : cases) {
    const spkfile_start s = spkfile_start_of(c.content.c_str());
    EXPECT_EQ(s.dir, c.dir) << c.why;
    EXPECT_EQ(s.file, c.file) << c.why;
  }
  EXPECT_EQ(spkfile_start_of(nullptr).dir, ":");
}

TEST(SavepackChooser, MountPointToggleOnlyAtTheFilePluginOfAHost) {
  struct Case {
    const char *path;
    bool shown;
  };
  const Case cases[] = {{"srv!file", true},     {"srv!file:/x", false}, {"srv!db", false}, {"srv!file:", false},
                        {"srv", false},         {":", false},           {"", false},      {nullptr, false},
                        {"srv!file!x", true}};
  for (const Case &c : cases) EXPECT_EQ(spk_mount_point_level(c.path), c.shown) << (c.path ? c.path : "null");
}

TEST(SavepackNavigatorLists, TreesCopiedWholeAndReplacedAheadOfTheReferences) {
  plist *spk = list_of({{{"FULLNAME", "h!file:/data"}, {"FAMILY", "3"}, {"COMMENT", "d"}},
                        {{"FULLNAME", "other"}, {"SKID", "2"}},
                        {{"TYPE", "OBJECT"}, {"FULLNAME", "db"}},
                        {{"FULLNAME", "h!file:/etc"}}});
  plist *result = list_of({{{"FULLNAME", "stale"}}});
  ASSERT_EQ(spknav_fill_result(spk, result), -1);
  EXPECT_EQ(dump(result), "FULLNAME=h!file:/data,FAMILY=3,COMMENT=d,;TYPE=OBJECT,FULLNAME=db,;FULLNAME=h!file:/etc,;");

  // The tree kept keeps its properties; the new one comes as the tree widget gives it;
  // the reference stays, after them.
  plist *chosen = list_of({{{"FULLNAME", "h!file:/data"}, {"FAMILY", "3"}},
                           {{"ISDIR", "OUI"}},
                           {{"FULLNAME", "h!file:/home"}, {"ISDIR", "OUI"}}});
  ASSERT_EQ(spknav_take_result(spk, chosen), -1);
  EXPECT_EQ(dump(spk), "FULLNAME=h!file:/data,FAMILY=3,;FULLNAME=h!file:/home,ISDIR=OUI,;FULLNAME=other,SKID=2,;");

  // Nothing chosen: the references alone.
  plist *none = newlist();
  ASSERT_EQ(spknav_take_result(spk, none), -1);
  EXPECT_EQ(dump(spk), "FULLNAME=other,SKID=2,;");
  EXPECT_EQ(spknav_take_result(nullptr, none), 0);
  for (plist *l : {spk, result, chosen, none}) freelist(l);
}

using configtest::item;

// The savepack's trees named as the navigator names them, and the stand-in's remote
// listing seeded: the host, its "file" plug-in, three directories at its root.
class SavepackNavigator : public configtest::SavepackScreens {
 protected:
  // The directory of the host's files, as the tree names it.
  static constexpr const char *ROOT = "127.0.0.1!file";

  void SetUp() override {
    SavepackScreens::SetUp();
    if (HasFatalFailure()) return;
    seed("savepacks.1", item({{"FULLNAME", "127.0.0.1!file:/data"}}) + item({{"FULLNAME", "other-spk"}, {"SKID", "2"}}) +
                            item({{"FULLNAME", "127.0.0.1!file:/etc"}, {"FAMILY", "3"}}));
    std::string nav = item({{"PATH", ":"}, {"NOM", "127.0.0.1"}, {"ISDIR", "h"}}) +
                      item({{"PATH", "127.0.0.1"}, {"NOM", "file"}, {"ISDIR", "p"}}) +
                      item({{"PATH", "127.0.0.1!file:/home"}, {"NOM", "user"}, {"ISDIR", "OUI"}});
    for (const char *dir : {"data", "etc", "home"}) nav += item({{"PATH", ROOT}, {"NOM", dir}, {"ISDIR", "OUI"}});
    seed("nav", nav);
  }

  void load(const char *name) {
    open_list();
    choose(name);
  }

  static gui_stree *nav() { return stree_by_name("spknav_tree"); }
  // The navigator open at the root of the host's file plug-in, listed.
  void open_navigator_at_root() {
    open("spknav");
    const size_t before = lines_with(std::string("T:\"") + ROOT + "\"");
    ASSERT_EQ(stree_go_path("spknav_tree", ROOT), -1);
    ASSERT_TRUE(wait_lines(std::string("T:\"") + ROOT + "\"", before + 1)) << requests();
    ASSERT_TRUE(run_until([] { return nav() && xlefind(nav()->list, "home", "NOM"); })) << requests();
  }
  static std::string selected() {
    std::string s;
    for (plist_elem *e = nav()->list->elems; e; e = e->next)
      if (xgetprop(e, "SELECT"))
        if (const char *n = elem_text(e, "NOM")) s += std::string(n) + ";";
    return s;
  }
  static std::string status(const char *button) {
    gui_object *b = name_to_object(button, 0);
    const char *label = b ? i_get_buttonlabel(b) : nullptr;
    return label ? label : "";
  }
  static std::string savepack() {
    std::string s;
    for (plist_elem *e = pcurrentinfo ? pcurrentinfo->elems : nullptr; e; e = e->next) {
      const char *n = elem_text(e, "FULLNAME");
      s += std::string(n ? n : "?") + (elem_text(e, "SKID") ? "(ref)" : "") + ";";
    }
    return s;
  }
  // The navigator confirmed; its save and the reload that follows done.
  void confirm(size_t saves_before) {
    const size_t loads = lines_with("SK_LIST_ONE");
    upost_msg(GM_OK, "spknav", "spknav", 0, 0);
    ASSERT_TRUE(run_until([] { return !shown("spknav"); }));
    ASSERT_TRUE(wait_lines("SK_MODIFY", saves_before + 1)) << requests();
    ASSERT_TRUE(wait_lines("SK_LIST_ONE", loads + 1)) << requests();
    ASSERT_TRUE(run_until([] { return !spkname_modified[0] && pcurrentinfo; }));
    settle(200);
  }
};

TEST_F(SavepackNavigator, ShowsTheTreesKeepsAThirdThenDropsThemAll) {
  login();
  load("demo-spk");
  open_navigator_at_root();
  EXPECT_EQ(cut_off("spknav"), "");
  EXPECT_EQ(selected(), "data;etc;");
  EXPECT_EQ(dump(get_list_struct("spknav_res_list", 0)),
            "FULLNAME=127.0.0.1!file:/data,;FAMILY=3,FULLNAME=127.0.0.1!file:/etc,;");

  // "home" chosen from the keyboard: its first letter, then the space bar.
  point_at("spknav_tree_wnd");
  type("h");
  ASSERT_TRUE(run_until([] { return nav()->cur_item && elem_text(nav()->cur_item, "NOM") == std::string("home"); }));
  xtest::tap(input_, XK_space);
  ASSERT_TRUE(run_until([] { return selected() == "data;etc;home;"; })) << selected();
  confirm(0);
  EXPECT_EQ(savepack(), "127.0.0.1!file:/data;127.0.0.1!file:/etc;127.0.0.1!file:/home;other-spk(ref);");
  EXPECT_EQ(lines_with("SK_MODIFY"), 1u);
  // The whole savepack: its own properties, the trees that stayed with theirs, the new
  // one as the tree gave it, then the reference.
  EXPECT_EQ(last_line("SK_MODIFY"),
            "OKUTRANS SK_MODIFY v2 L:{SKID=\"1\" NAME=\"demo-spk\" s_cpres=\"LZ1_COMPRESS\" X_SERVER_ONLY=\"kept\"|"
            "[FULLNAME=\"127.0.0.1!file:/data\"] "
            "[FAMILY=\"3\" FULLNAME=\"127.0.0.1!file:/etc\"] [FULLNAME=\"127.0.0.1!file:/home\" ISDIR=\"OUI\" "
            "NOM=\"home\"] [SKID=\"2\" FULLNAME=\"other-spk\"]} -> 0");

  // Every tree deselected: the reference alone is left.
  open_navigator_at_root();
  EXPECT_EQ(selected(), "data;etc;home;");
  ASSERT_EQ(stree_unselectall(name_to_object("spknav_tree_wnd", 0), nullptr, 0, nullptr), -1);
  confirm(1);
  EXPECT_EQ(savepack(), "other-spk(ref);");
  EXPECT_NE(tree.read("standin/savepacks.1").find("other-spk"), std::string::npos);
  EXPECT_EQ(tree.read("standin/savepacks.1").find("127.0.0.1!file:/"), std::string::npos);
}

TEST_F(SavepackNavigator, ListingMessagesGoToItsHistoryWhileOpen) {
  login();
  load("demo-spk");
  open_navigator_at_root();
  EXPECT_STREQ(msg_win, "spknav");
  const std::string root_listed = std::string("Contents of ") + ROOT;
  ASSERT_TRUE(run_until([&] { return status("spknav_histo").find(root_listed) != std::string::npos; }))
      << status("spknav_histo");
  std::string history;
  for (plist_elem *e = get_list_struct("o3navhst_histolst", 0)->elems; e; e = e->next)
    history += std::string(elem_text(e, "NAME") ? elem_text(e, "NAME") : "") + "|";
  EXPECT_NE(history.find(root_listed), std::string::npos) << history;
  EXPECT_EQ(status("o3nav_histo").find(root_listed), std::string::npos) << status("o3nav_histo");

  // Once it is closed, a listing's messages go to the remote navigator's own window.
  upost_msg(GM_OK, "spknav", "spknav", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spknav"); }));
  EXPECT_STREQ(msg_win, "o3nav_win");
  plist *scratch = newlist();
  ASSERT_EQ(o3nav_list(0, scratch, "127.0.0.1!file:/home", nullptr, -1), -1);
  freelist(scratch);
  ASSERT_TRUE(run_until([] { return status("o3nav_histo").find("Contents of 127.0.0.1!file:/home") != std::string::npos; }))
      << status("o3nav_histo");
  EXPECT_EQ(status("spknav_histo").find("127.0.0.1!file:/home"), std::string::npos);
}

TEST_F(SavepackNavigator, AbortedAfterTheTreesQuestionChangesNothing) {
  login();
  load("demo-spk");
  open_navigator_at_root();
  point_at("spknav_tree_wnd");
  type("h");
  xtest::tap(input_, XK_space);
  ASSERT_TRUE(run_until([] { return selected() == "data;etc;home;"; })) << selected();
  // Escape on the window: the multi-selection tree asks first, then the window closes.
  std::string asked;
  answer_yes(asked);
  upost_msg(GM_ABORT, "spknav", "spknav", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spknav"); }));
  EXPECT_EQ(asked, "ABORT_SELECT");
  EXPECT_STREQ(msg_win, "o3nav_win");
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
  EXPECT_EQ(savepack(), "127.0.0.1!file:/data;other-spk(ref);127.0.0.1!file:/etc;");
}

TEST_F(SavepackNavigator, ConfirmedWithoutALoadedSavepackChangesNothing) {
  login();
  freelist(pcurrentinfo);
  pcurrentinfo = nullptr;
  curspkname[0] = '\0';
  open_navigator_at_root();
  EXPECT_EQ(selected(), "");
  point_at("spknav_tree_wnd");
  type("d");
  xtest::tap(input_, XK_space);
  ASSERT_TRUE(run_until([] { return selected() == "data;"; }));
  upost_msg(GM_OK, "spknav", "spknav", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spknav"); }));
  settle(300);
  EXPECT_EQ(pcurrentinfo, nullptr);
  EXPECT_EQ(spkname_modified[0], '\0');
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
}

TEST_F(SavepackNavigator, ChooserWritesTheChosenPathIntoItsZone) {
  login();
  open("createspk_win");
  // Opened on a path: at its parent, the path's last part current.
  set_zonecont("createspk_zl1", "127.0.0.1!file:/etc");
  ASSERT_EQ(choose_1file("createspk_zl1"), -1);
  ASSERT_TRUE(run_until([] { return shown("spkfile_win"); }));
  EXPECT_EQ(cut_off("spkfile_win"), "");
  plist *options = get_list_struct("spkfile_list", 0);
  EXPECT_STREQ(list_text(options, "STARTDIR"), ROOT);
  EXPECT_STREQ(list_text(options, "STARTFILE"), "etc");
  gui_stree *t = stree_by_name("spkfile_tree");
  ASSERT_TRUE(run_until([&] { return t->cur_item && elem_text(t->cur_item, "NOM") == std::string("etc"); }))
      << t->cur_dir << requests();
  EXPECT_STREQ(t->cur_dir, ROOT);

  // Another one chosen from the keyboard goes into the zone, and the chooser closes.
  // The window opens with the focus on the tree's path zone: the keys go to the tree.
  setfocus(name_to_object("spkfile_tree_wnd", 0), 1);
  point_at("spkfile_tree_wnd");
  type("h");
  ASSERT_TRUE(run_until([&] { return t->cur_item && elem_text(t->cur_item, "NOM") == std::string("home"); }));
  xtest::tap(input_, XK_space);
  ASSERT_TRUE(run_until([] { return !shown("spkfile_win"); }));
  EXPECT_EQ(zone("createspk_zl1"), "127.0.0.1!file:/home");

  // An empty zone: the chooser starts at the network root; closed without a
  // choice, the zone keeps its content.
  set_zonecont("createspk_zl1", "");
  ASSERT_EQ(choose_1file("createspk_zl1"), -1);
  ASSERT_TRUE(run_until([] { return shown("spkfile_win"); }));
  EXPECT_STREQ(list_text(options, "STARTDIR"), ":");
  EXPECT_EQ(list_text(options, "STARTFILE"), nullptr);
  ASSERT_TRUE(run_until([&] { return !std::strcmp(t->cur_dir, ":") && xlefind(t->list, "127.0.0.1", "NOM"); }));
  upost_msg(GM_OK, "spkfile_win", "spkfile_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkfile_win"); }));
  EXPECT_EQ(zone("createspk_zl1"), "");
}

TEST_F(SavepackNavigator, MountPointToggleFollowsTheTreesPath) {
  login();
  load("demo-spk");
  open("spknav");
  ASSERT_EQ(stree_go_path("spknav_tree", ROOT), -1);
  ASSERT_TRUE(run_until([] { return shown("show_mount_points"); }));
  ASSERT_EQ(stree_go_path("spknav_tree", "127.0.0.1!file:/home"), -1);
  ASSERT_TRUE(run_until([] { return !shown("show_mount_points"); }));
  ASSERT_EQ(stree_go_path("spknav_tree", "127.0.0.1"), -1);
  ASSERT_TRUE(run_until([] { return !shown("show_mount_points"); }));

  // The toggle's state becomes the tree's option.
  set_state("show_mount_points", 1);
  send_msg(GM_STATE_MODIFIED, name_to_object("show_mount_points", 0), name_to_object("spknav", 0), 1,
           reinterpret_cast<intptr_t>("show_mount_points"));
  EXPECT_STREQ(list_text(get_list_struct("spknav_list", 0), "SHOWMOUNTPOINTS"), "1");
  set_state("show_mount_points", 2);
  send_msg(GM_STATE_MODIFIED, name_to_object("show_mount_points", 0), name_to_object("spknav", 0), 2,
           reinterpret_cast<intptr_t>("show_mount_points"));
  EXPECT_STREQ(list_text(get_list_struct("spknav_list", 0), "SHOWMOUNTPOINTS"), "0");
}

}  // namespace
