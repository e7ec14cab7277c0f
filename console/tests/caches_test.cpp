// The list caches against the stand-in under a real daemon: one fetch for many
// askers, the held list, broadcasts to created screens, the error period on the
// loop's timers, the schedule cache's criteria and order, and the previous list
// kept alive while a copy still reads it.
#include "console/tests/router_fixture.h"

#include "console/framework/bufcache.h"
#include "console/framework/o3ui_lists.h"
#include "guikit/glist.h"
#include "guikit/gscreen.h"

namespace {
using routertest::Router;

// What a screen got from a cache.
struct Notice {
  std::string screen;
  int msg;
  int typefile;
  plist *list;
  int size;  // elements of the list at delivery, -1 for none
};
std::vector<Notice> notices;
std::vector<std::string> messages;  // display messages that screens got
// The list each screen was handed last; a screen that copies reads it then.
std::map<std::string, plist *> kept;
// SetUp does not reset this switch, so a test that sets it has to clear it again.
bool copy_old_on_change = false;

int cache_screen_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t lparam) {
  if (msg == GM_INFO_MASTER || msg == GM_MASTER_HAS_CHANGED) {
    auto *list = reinterpret_cast<plist *>(lparam);
    // The size is taken now because the cache may free the list later; tests can then check it
    // without following the pointer.
    notices.push_back({obj->name, msg, wparam, list, list ? static_cast<int>(xnbrnodes(list)) : -1});
    if (msg == GM_MASTER_HAS_CHANGED && copy_old_on_change && kept[obj->name]) {
      // The previous list is still the cache's to free: copying it, with the loop's
      // nested passes, must find it whole.
      plist *copy = newlist();
      EXPECT_EQ(o3ui_copy_list_nc(kept[obj->name], copy), -1);
      EXPECT_EQ(xnbrnodes(copy), xnbrnodes(kept[obj->name]));
      freelist(copy);
    }
    // Replaced only after the copy above, which needs the list from the previous notice.
    kept[obj->name] = list;
    return -1;
  }
  if (msg == GM_DSP_MESSAGE) {
    messages.emplace_back(reinterpret_cast<char *>(lparam));
    // The text belongs to the screen that receives it: it is copied into messages first, then
    // freed.
    xmfree(reinterpret_cast<char *>(lparam));
    return -1;
  }
  return 0;
}

class Caches : public Router {
 protected:
  void SetUp() override {
    Router::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // These recordings are globals and outlive a test; kept would otherwise hold pointers to lists
    // of the previous one.
    notices.clear();
    messages.clear();
    kept.clear();
    seed("libraries", "ITEM\t{\n\t\"NAME\"\t\"lib1\"\n\t\"LIBID\"\t\"1\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"lib2\"\n\t\"LIBID\"\t\"2\"\n}\n\n");
    seed("drives", "");
    start_router();
    struct {
      const char *name;
      gui_proc proc;
    } caches[] = {{"buffer_device", buffer_device_proc}, {"buffer_drive", buffer_drive_proc},
                  {"buffer_sch", buffer_sch_proc},       {"buffer_tape", buffer_tape_proc}};
    // The caches are plain objects found by name, and ask() reaches them by posting to that name.
    for (auto &c : caches) {
      gui_object *o = alloc_xobject(GUI_SLEEP, c.name, sizeof(gui_object));
      o->user_proc = c.proc;
    }
    EXPECT_EQ(bufdevice_init(), -1);
  }
  // A screen; created ones receive broadcasts.
  gui_object *cache_screen(const char *name, bool created = true) {
    // An existing screen is returned as it is, so the created argument counts only on the first
    // call for a name. A screen that must miss broadcasts has to be made with false before
    // anything else names it.
    if (gui_object *o = name_to_object(name, 0)) return o;
    gui_object *o = alloc_xobject(GUI_SCREEN, name, sizeof(gui_screen));
    o->user_proc = cache_screen_proc;
    if (created) o->display = dpy;
    return o;
  }
  // Posts and returns, so nothing has been answered yet and the caller must run the loop. The
  // criteria travel as a copy, since the message is handled after this call.
  void ask(int msg, const char *screen, const char *cache, const char *criteria = nullptr) {
    cache_screen(screen);
    upost_msg(msg, screen, cache, 0, reinterpret_cast<intptr_t>(criteria ? merge_str(criteria, nullptr) : nullptr));
  }
  size_t notices_of(int msg) {
    size_t n = 0;
    for (auto &x : notices) n += x.msg == msg;
    return n;
  }
  void wait_ms(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Waits by running the loop instead of sleeping, so that timers and answers are still handled
    // meanwhile.
    ASSERT_TRUE(run_until([&] { return std::chrono::steady_clock::now() >= end; }));
  }
};

TEST_F(Caches, OneFetchServesEveryAskerNewestFirst) {
  // Both requests are posted before the loop runs, so the second reaches the cache while the first
  // one's fetch is still unanswered. One request then serves both, and screen2, the later asker,
  // is told first.
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ask(GM_GET_MASTER, "screen2", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }));
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 1u);
  EXPECT_EQ(notices[0].screen, "screen2");
  EXPECT_EQ(notices[1].screen, "screen1");
  for (auto &n : notices) {
    EXPECT_EQ(n.msg, GM_INFO_MASTER);
    EXPECT_EQ(n.typefile, 2);
    EXPECT_EQ(n.size, 2);
    EXPECT_EQ(n.list, notices[0].list);
  }
  EXPECT_EQ(get_list_struct("buffer_devicelist", 0), notices[0].list);
  // Held: answered at once, with the same list and no traffic.
  ask(GM_GET_MASTER, "screen3", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 3; }));
  EXPECT_EQ(notices[2].list, notices[0].list);
  settle();
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 1u);
  EXPECT_EQ(get_list_struct("buffer_devicelist", 0), notices[0].list);
}

TEST_F(Caches, RefreshOfACacheThatNeverFetchedSendsNothing) {
  // No screen has asked for the drives yet, so there is no held list to renew: neither a request
  // nor a notice may follow.
  ask(GM_REFRESH_CACHE, "screen1", "buffer_drive");
  settle();
  EXPECT_EQ(lines_with("DRV_LIST_ALL"), 0u);
  EXPECT_TRUE(notices.empty());
}

TEST_F(Caches, InvalidateReachesEveryCreatedScreenAndFreesTheOldListAfter) {
  copy_old_on_change = true;
  cache_screen("screen2");
  cache_screen("hidden", false);
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ask(GM_GET_MASTER, "screen2", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }));
  // Kept only to compare addresses. The old list must still exist while the new one is built,
  // which is why the two pointers are sure to differ.
  plist *first = notices[0].list;
  notices.clear();
  ask(GM_INVALIDATE_CACHE, "screen1", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }));
  settle();
  // Checked again after settle() so that a late third notice, such as one to the hidden screen,
  // would be seen. The two expected are for screen1 and screen2.
  ASSERT_EQ(notices.size(), 2u);
  for (auto &n : notices) {
    EXPECT_EQ(n.msg, GM_MASTER_HAS_CHANGED) << n.screen;
    EXPECT_EQ(n.typefile, 2);
    EXPECT_NE(n.list, first);
    EXPECT_EQ(n.size, 2);
  }
  // The screens asked before the invalidation, not after it, so they hear only the broadcast. The
  // two requests counted next are the first fetch and the one the invalidation caused.
  EXPECT_EQ(notices_of(GM_INFO_MASTER), 0u);
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 2u);
  EXPECT_EQ(get_list_struct("buffer_devicelist", 0), notices[0].list);
  copy_old_on_change = false;
}

// A change made while a fetch runs: that fetch's answer may have been made before it,
// so the cache fetches again and the screens hear of the list once, after that.
TEST_F(Caches, InvalidateDuringAFetchFetchesAgainBeforeTellingTheScreens) {
  cache_screen("screen2");
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ask(GM_INVALIDATE_CACHE, "screen2", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices_of(GM_MASTER_HAS_CHANGED) == 2; }));
  settle();
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 2u);
  // Three notices come from two fetches: screen1's own question is answered once, and each of the
  // two created screens gets one broadcast.
  EXPECT_EQ(notices_of(GM_INFO_MASTER), 1u);
  EXPECT_EQ(notices_of(GM_MASTER_HAS_CHANGED), 2u);
  EXPECT_EQ(notices.back().size, 2);
  EXPECT_EQ(get_list_struct("buffer_devicelist", 0), notices.back().list);
}

TEST_F(Caches, FailedFetchAnswersNullForOneSecond) {
  locked("LIB_LIST_ALL", 1, 5);
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0].list, nullptr);
  // The refusal's text comes as a message of its own, apart from the null list, so it is waited
  // for separately.
  ASSERT_TRUE(run_until([&] { return !messages.empty(); }));
  EXPECT_NE(messages[0].find("LIB_LIST_ALL: refused"), std::string::npos) << messages[0];
  // Half a second after the failure the answer is still null and the request count stays at 1.
  // After 1000 ms more, at least 1500 ms in all, the period is over and the third question fetches
  // again.
  wait_ms(500);
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }));
  EXPECT_EQ(notices[1].list, nullptr);
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 1u);
  wait_ms(1000);
  ask(GM_GET_MASTER, "screen1", "buffer_device");
  ASSERT_TRUE(run_until([&] { return notices.size() == 3; }));
  EXPECT_EQ(notices[2].size, 2);
  EXPECT_EQ(lines_with("LIB_LIST_ALL"), 2u);
}

TEST_F(Caches, RouterFailureCountsAsFailedFetch) {
  faults({pair("FAULT", "UNDECLARED") + pair("NAME", "TP_LIST_ALL")});
  ask(GM_GET_MASTER, "screen1", "buffer_tape");
  ASSERT_TRUE(run_until([&] { return notices.size() == 1; }));
  // The transaction fails in the router here, not by the daemon's refusal, yet the asker gets the
  // same null list and a display message.
  EXPECT_EQ(notices[0].list, nullptr);
  ASSERT_TRUE(run_until([&] { return !messages.empty(); }));
  EXPECT_NE(messages[0].find("[T006: Transaction doesn't exist on server]"), std::string::npos) << messages[0];
}

TEST_F(Caches, ScheduleCacheKeepsItsCriteriaAndOrdersOnTime) {
  // Timed items come first in rising order: r3 (100), r5 (200), r1 (300). Those without a TIME
  // follow in the order they were seeded, r2 before r4.
  seed("schedule",
       "ITEM\t{\n\t\"NAME\"\t\"r1\"\n\t\"TIME\"\t\"300\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"r2\"\n}\n\n"
       "ITEM\t{\n\t\"NAME\"\t\"r3\"\n\t\"TIME\"\t\"100\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"r4\"\n}\n\n"
       "ITEM\t{\n\t\"NAME\"\t\"r5\"\n\t\"TIME\"\t\"200\"\n}\n\n");
  ask(GM_GET_MASTER, "screen1", "buffer_sch");
  ASSERT_TRUE(run_until([&] { return notices.size() == 1; }));
  // A question without criteria is sent as "ALL" and an empty text when nothing is held yet.
  EXPECT_EQ(lines_with("OKUTRANS PER_SCHEDULE v2 T:\"ALL\" T:\"\" -> 0"), 1u);
  std::vector<std::string> order;
  for (plist_elem *e = notices[0].list->elems; e; e = e->next) order.push_back(*xgetprop(e, "NAME"));
  EXPECT_EQ(order, (std::vector<std::string>{"r3", "r5", "r1", "r2", "r4"}));
  EXPECT_EQ(notices[0].typefile, 14);
  // New criteria do not match the held list, so this makes the second request.
  ask(GM_GET_MASTER, "screen1", "buffer_sch", "next week");
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }));
  EXPECT_EQ(lines_with("T:\"next week\""), 1u);
  ask(GM_GET_MASTER, "screen1", "buffer_sch", "next week");
  // Asking without criteria accepts whatever is held, here the list for "next week"; it does not
  // go back to "ALL". Four answers therefore cost two requests.
  ask(GM_GET_MASTER, "screen2", "buffer_sch");
  ASSERT_TRUE(run_until([&] { return notices.size() == 4; }));
  settle();
  EXPECT_EQ(lines_with("PER_SCHEDULE"), 2u) << "equal criteria and none are answered from what is held";
}

}  // namespace
