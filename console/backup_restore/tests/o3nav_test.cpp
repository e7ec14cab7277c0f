// The remote navigator under Xvfb: its screen read from the console's resource
// file, a router_win that records each request as the wire would carry it and
// answers it at once from a script (so the nested wait of the listing ends), the
// tree of o3nav_win listing through OKUNAV_LIST, the stop, the routing of display
// messages, the mount-point button, a listing without the screen and the choice of
// a redirection source.
#include "console/backup_restore/tests/screen_router.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/o3nav.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/backup_restore/runjob.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gstartup.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

namespace {
using jobscreens::Pairs;
plist *list_of(const std::vector<Pairs> &elems) { return jobscreens::list(elems); }

using jobscreens::column;

// A request as its values travel: "OKUNAV_LIST v1 OKUNAV I:0 T:\":\" L{COMM_NUM=10} T:\"1\"".
std::string wire(const tsa *t) {
  std::string out = std::string(t->trans_name) + " v" + std::to_string(t->version) + " " + t->server;
  for (int i = 0; i < t->argc; ++i) {
    if (t->types[i] == DTS_INT4) {
      out += " I:" + std::to_string(*static_cast<std::int32_t *>(t->argv[i]));
    } else if (t->types[i] == DTS_ASCIIZ) {
      out += std::string(" T:\"") + static_cast<const char *>(t->argv[i]) + "\"";
    } else if (t->types[i] == DTS_LIST) {
      out += " L{";
      for (plist_prop *p = static_cast<plist *>(t->argv[i])->props; p; p = p->next)
        out += std::string(p->name) + "=" + (p->value ? p->value : "") + (p->next ? "," : "");
      out += "}";
    }
  }
  return out;
}

struct Scripted {
  std::int32_t status;
  plist *entries;  // handed over with the answer, or null for a two-value answer
};

std::vector<std::string> &sent() {
  static std::vector<std::string> v;
  return v;
}
std::deque<Scripted> &script() {
  static std::deque<Scripted> v;
  return v;
}
std::vector<std::string> &elsewhere() {
  static std::vector<std::string> v;
  return v;
}
// Called for a request instead of answering it (the record stays pending).
std::function<void(tsa *)> &hold() {
  static std::function<void(tsa *)> f;
  return f;
}
std::vector<tsa *> &held() {
  static std::vector<tsa *> v;
  return v;
}


class RemoteNavigator : public jobscreens::JobScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    sent().clear();
    script().clear();
    elsewhere().clear();
    held().clear();
    hold() = nullptr;
    Gnav_started = 0;
    ASSERT_EQ(o3nav_init(), -1);
    ASSERT_EQ(pfn_o3nav_list, &o3nav_list);
    ASSERT_EQ(pfn_o3nav_stop, &o3nav_stop);
    gui_object *other = alloc_xobject(GUI_SLEEP, "other_win", sizeof(gui_object));
    other->user_proc = [](gui_object *, int m, gui_object *, gui_object *, unsigned short, intptr_t l) {
      if (m != GM_DSP_MESSAGE) return 0;
      elsewhere().push_back(reinterpret_cast<const char *>(l));
      xmfree(reinterpret_cast<void *>(l));
      return -1;
    };
  }
  // The screens of the navigator and the restore road, the router answering at once.
  void read_screens(bool with_screens = true) {
    ASSERT_EQ(strst_init(), -1);
    set_up(with_screens ? std::vector<const char *>{"# ---- The remote navigator", "# ---- The start-restore screen"}
                        : std::vector<const char *>{"# ---- The start-restore screen"});
    name_to_object("router_win", 0)->user_proc = router_proc;
  }
  static int router_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
    if (msg == GM_TSA_ABORT) {
      // As the router ends an aborted request: its made-up failure, then the record.
      for (tsa *t : held())
        if (t->trans_num == static_cast<unsigned>(wparam)) {
          std::erase(held(), t);
          answer("o3nav_win", t, 200, nullptr);
          break;
        }
      sent().push_back("abort");
      return -1;
    }
    if (msg != GM_TSA_INIT) return 0;
    tsa *t = reinterpret_cast<tsa *>(lparam);
    sent().push_back(wire(t));
    if (hold()) {
      held().push_back(t);
      auto f = std::move(hold());
      hold() = nullptr;
      f(t);
      return -1;
    }
    Scripted s = script().empty() ? Scripted{0, newlist()} : script().front();
    if (!script().empty()) script().pop_front();
    answer("o3nav_win", t, s.status, s.entries);
    return -1;
  }
  void TearDown() override {
    tear_down({"o3nav_win", "rstredir_win"});
    for (Scripted &s : script()) freelist(s.entries);
    pfn_o3nav_list = nullptr;
    pfn_o3nav_stop = nullptr;
    ToolkitScreens::TearDown();
  }
  static plist *tree_list() { return get_list_struct("o3nav_list1", 0); }
  // The tree list's list-level properties as a request carries them.
  static std::string tree_props() {
    std::string out = "L{";
    for (plist_prop *p = tree_list()->props; p; p = p->next)
      out += std::string(p->name) + "=" + (p->value ? p->value : "") + (p->next ? "," : "");
    return out + "}";
  }
  // Opens the screen; its tree's first read (the top) answered empty.
  void open_navigator() {
    ASSERT_NE(open_screen("o3nav_win", nullptr, 0), 0);
    settle_queue();
    ASSERT_EQ(sent().size(), 1u) << ::testing::PrintToString(sent());
    EXPECT_EQ(sent()[0], "OKUNAV_LIST v1 OKUNAV I:0 T:\":\" " + tree_props());
    sent().clear();
  }
  static void answer_next(std::int32_t status, plist *entries) {
    script().push_back({status, entries});
  }
};

TEST_F(RemoteNavigator, TreeListsTheTopThenAHostThroughOkunavList) {
  read_screens();
  answer_next(0, list_of({{{"NOM", "127.0.0.1"}, {"ISDIR", "h"}}, {{"NOM", "srv"}, {"ISDIR", "h"}}}));
  ASSERT_NE(open_screen("o3nav_win", nullptr, 0), 0);
  settle_queue();
  ASSERT_EQ(sent().size(), 1u) << ::testing::PrintToString(sent());
  EXPECT_EQ(sent()[0], "OKUNAV_LIST v1 OKUNAV I:0 T:\":\" " + tree_props());
  EXPECT_NE(tree_props().find("COMM_NUM=10"), std::string::npos);
  EXPECT_EQ(column(tree_list(), "NOM"), "127.0.0.1,srv");
  EXPECT_EQ(Gnav_started, 1);
  EXPECT_EQ(nav_running, 0);
  EXPECT_EQ(Gplist, nullptr);
  // At a host's file plug-in the mount-point button is offered, not below it.
  answer_next(0, list_of({{{"NOM", "/"}, {"ISDIR", "v"}}}));
  ASSERT_EQ(stree_go_path("o3nav_nav", "127.0.0.1!file"), -1);
  send_msg(GM_STREE_TITLE, name_to_object("o3nav_nav_wnd", 0), name_to_object("o3nav_win", 0), 0, 0);
  EXPECT_TRUE(is_shown("o3nav_show_mount_points"));
  answer_next(0, list_of({{{"NOM", "data"}, {"ISDIR", "d"}}}));
  ASSERT_EQ(stree_go_path("o3nav_nav", "127.0.0.1!file:/"), -1);
  send_msg(GM_STREE_TITLE, name_to_object("o3nav_nav_wnd", 0), name_to_object("o3nav_win", 0), 0, 0);
  EXPECT_FALSE(is_shown("o3nav_show_mount_points"));
  ASSERT_EQ(sent().size(), 3u) << ::testing::PrintToString(sent());
  EXPECT_EQ(sent()[2], "OKUNAV_LIST v1 OKUNAV I:0 T:\"127.0.0.1!file:/\" " + tree_props());
  // The button's state travels as SHOWMOUNTPOINTS with the next listing.
  set_state("o3nav_show_mount_points", 1);
  send_msg(GM_STATE_MODIFIED, name_to_object("o3nav_show_mount_points", 0), name_to_object("o3nav_win", 0), 0, 0);
  ASSERT_EQ(sent().size(), 4u) << ::testing::PrintToString(sent());
  EXPECT_NE(sent()[3].find("SHOWMOUNTPOINTS=1"), std::string::npos) << sent()[3];
  // The display messages of the answers went into the screen's history.
  EXPECT_GE(xnbrnodes(get_list_struct("o3navhst_histolst", 0)), 1);
}

TEST_F(RemoteNavigator, ListingCallsAndTheirAnswers) {
  read_screens();
  open_navigator();
  plist *list = list_of({{{"NOM", "old"}}});
  xlmodprop(list, "DISPLAY_ONLY_DIRS", "1");
  // Directories only: a fourth value "1".
  answer_next(0, list_of({{{"NOM", "a"}, {"ISDIR", "d"}}, {{"NOM", "b"}, {"ISDIR", "d"}}}));
  EXPECT_EQ(o3nav_list(2, list, "srv!file:/home", nullptr, 0), -1);
  EXPECT_EQ(sent().back(), "OKUNAV_LIST v1 OKUNAV I:2 T:\"srv!file:/home\" L{DISPLAY_ONLY_DIRS=1} T:\"1\"");
  EXPECT_EQ(column(list, "NOM"), "a,b");
  EXPECT_STREQ(list_prop(list, "DISPLAY_ONLY_DIRS"), "1");
  // Status 0 and no entries: the list emptied.
  answer_next(0, nullptr);
  EXPECT_EQ(o3nav_list(2, list, "srv!file:/empty", nullptr, -1), -1);
  EXPECT_EQ(xnbrnodes(list), 0);
  // A refusal leaves the list alone; the router's failure ends the navigation.
  plist *kept = list_of({{{"NOM", "x"}}});
  answer_next(12, nullptr);
  EXPECT_EQ(o3nav_list(2, kept, "srv!file:/none", nullptr, -1), 0);
  EXPECT_EQ(column(kept, "NOM"), "x");
  EXPECT_EQ(Gnav_started, 1);
  answer_next(200, nullptr);
  EXPECT_EQ(o3nav_list(2, kept, "srv!file:/", nullptr, -1), 0);
  EXPECT_EQ(Gnav_started, 0);
  // Nothing started: the stop sends nothing.
  const size_t before = sent().size();
  EXPECT_EQ(o3nav_stop(2), -1);
  EXPECT_EQ(sent().size(), before);
  // Started: OKUNAV_STOP with the navigator number.
  answer_next(0, list_of({{{"NOM", "y"}}}));
  EXPECT_EQ(o3nav_list(2, kept, "srv!file:/", nullptr, -1), -1);
  answer_next(0, nullptr);
  EXPECT_EQ(o3nav_stop(2), -1);
  EXPECT_EQ(sent().back(), "OKUNAV_STOP v1 OKUNAV I:2");
  answer_next(5, nullptr);
  EXPECT_EQ(o3nav_stop(2), 0);
  EXPECT_EQ(nav_stop_ptsa.pending, nullptr);
  freelist(list);
  freelist(kept);
}

TEST_F(RemoteNavigator, DisplayMessagesGoToTheScreenThatAskedForThem) {
  read_screens();
  open_navigator();
  plist *list = newlist();
  o3nav_redirect_msg("other_win");
  answer_next(0, nullptr);
  EXPECT_EQ(o3nav_list(0, list, ":", nullptr, -1), -1);
  settle_queue();
  ASSERT_EQ(elsewhere().size(), 1u);
  EXPECT_NE(elsewhere()[0].find(": ok"), std::string::npos);
  o3nav_redirect_msg(nullptr);
  EXPECT_STREQ(msg_win, "o3nav_win");
  answer_next(0, nullptr);
  EXPECT_EQ(o3nav_list(0, list, ":", nullptr, -1), -1);
  settle_queue();
  EXPECT_EQ(elsewhere().size(), 1u);
  freelist(list);
}

TEST_F(RemoteNavigator, ASecondListingDuringTheWaitIsRefusedAndAbortsTheFirst) {
  read_screens();
  open_navigator();
  plist *first = list_of({{{"NOM", "first"}}});
  plist *second = list_of({{{"NOM", "second"}}});
  int inner = 1;
  hold() = [&](tsa *) { inner = o3nav_list(1, second, "srv!file:/b", nullptr, -1); };
  EXPECT_EQ(o3nav_list(0, first, "srv!file:/a", nullptr, -1), 0);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(sent().size(), 2u) << ::testing::PrintToString(sent());
  EXPECT_EQ(sent().back(), "abort");
  EXPECT_EQ(column(first, "NOM"), "first");
  EXPECT_EQ(column(second, "NOM"), "second");
  EXPECT_EQ(nav_running, 0);
  EXPECT_EQ(Gplist, nullptr);
  EXPECT_EQ(nav_list_ptsa.pending, nullptr);
  // The next listing works.
  answer_next(0, list_of({{{"NOM", "c"}}}));
  EXPECT_EQ(o3nav_list(0, first, "srv!file:/c", nullptr, -1), -1);
  EXPECT_EQ(column(first, "NOM"), "c");
  freelist(first);
  freelist(second);
}

TEST_F(RemoteNavigator, WithoutTheScreenNothingIsDoneAndLaterListingsAreNotRefused) {
  read_screens(false);
  plist *list = list_of({{{"NOM", "kept"}}});
  EXPECT_EQ(o3nav_list(0, list, ":", nullptr, -1), -1);
  EXPECT_EQ(nav_running, 0);
  EXPECT_EQ(o3nav_list(0, list, ":", nullptr, -1), -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(column(list, "NOM"), "kept");
  // The screen comes: the listing goes through.
  gui_object *win = alloc_xobject(GUI_SLEEP, "o3nav_win", sizeof(gui_object));
  win->user_proc = o3nav_win_proc;
  answer_next(0, list_of({{{"NOM", "h"}, {"ISDIR", "h"}}}));
  EXPECT_EQ(o3nav_list(0, list, ":", nullptr, -1), -1);
  EXPECT_EQ(column(list, "NOM"), "h");
  freelist(list);
}

TEST_F(RemoteNavigator, ChosenPathFillsTheRedirectionSource) {
  read_screens();
  ASSERT_NE(open_screen("rstredir_win", nullptr, 0), 0);
  answer_next(0, list_of({{{"NOM", "127.0.0.1"}, {"ISDIR", "h"}}}));
  ASSERT_EQ(start_nav_src(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(is_shown("o3nav_win"));
  settle_queue();
  ASSERT_EQ(stree_go_select_one("o3nav_nav", ":", "127.0.0.1"), -1);
  char current[STREE_CALLER_BUF] = "";
  ASSERT_EQ(stree_get_current(name_to_object("o3nav_nav_wnd", 0), current), -1);
  send_msg(GM_OK, nullptr, name_to_object("o3nav_win", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("o3nav_win"));
  EXPECT_STREQ(get_zonecont("rstredir_from_lst"), current);
  EXPECT_NE(std::string(current).find("127.0.0.1"), std::string::npos);
}
}  // namespace
