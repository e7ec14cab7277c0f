// The tape list's and the pool list's requests and answers without X: what each
// sends to the router and from which window, the tape list by pool against the
// tape cache, reselection after a range, a refused recycling, drags, and the pool
// created with only the zones that hold a text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/pool.h"
#include "console/media/tape.h"
#include "console/tests/screen_fixture.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

struct Posted {
  std::string from;
  tsa *request;
};

class TapeRequests : public consoletest::ScreenTest {
 protected:
  TapeRequests() : ScreenTest("tpmain_win") {}
  void SetUp() override {
    ScreenTest::SetUp();
    for (const char *n : {"plmain_win", "plcreate_win", "buffer_tape", "buffer_pool"})
      if (!name_to_object(n, 0)) alloc_object(GUI_WINDOWLESS, n, sizeof(gui_object));
    for (const char *l : {"tpmain_sel1_lst", "plmain_sel1_lst"})
      if (!get_list_struct(l, 0)) create_list(l);
    drain();
  }
  void TearDown() override {
    tp_pool_id = nullptr;
    drain();
  }
  // Requests posted to the router since the last look, with their sender.
  static std::vector<Posted> posted() {
    std::vector<Posted> out;
    for (gui_msg *m = msg_queue; m; m = m->next)
      if (m->number == GM_TSA_INIT && m->dest == name_to_object("router_win", 0)) {
        out.push_back({m->src ? m->src->name : "", reinterpret_cast<tsa *>(m->lparam)});
        m->number = 0;
      }
    return out;
  }
  static std::vector<std::string> messages(const char *dest) {
    std::vector<std::string> out;
    for (intptr_t m : take(GM_DSP_MESSAGE, dest)) {
      out.emplace_back(reinterpret_cast<char *>(m));
      xmfree(reinterpret_cast<char *>(m));
    }
    return out;
  }
  static void drain() {
    for (gui_msg *m = msg_queue; m; m = m->next)
      if (m->number == GM_DSP_MESSAGE) xmfree(reinterpret_cast<char *>(m->lparam));
    for (gui_msg *m = msg_queue; m; m = m->next) m->number = 0;
  }
  static int tape(int msg, intptr_t lparam, unsigned short wparam = 0) {
    gui_object *w = name_to_object("tpmain_win", 0);
    return tpmain_win_proc(w, msg, nullptr, w, wparam, lparam);
  }
  // The router's end of a request: the window frees it.
  static void end(tsa *request, int (*proc)(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t),
                  const char *window) {
    gui_object *w = name_to_object(window, 0);
    EXPECT_EQ(proc(w, GM_TSA_FREE, nullptr, w, 0, reinterpret_cast<intptr_t>(request)), -1);
  }
  static tsa *answer(const tsa *request, int status, plist *result = nullptr, int last = -1) {
    tsa *a = tsa_alloc(nullptr, result ? 3 : 2);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = request->trans_num;
    a->last = last;
    a->trans_name = merge_str(request->trans_name, nullptr);
    auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *s = status;
    a->argv[0] = s;
    a->types[0] = DTS_INT4;
    a->argv[1] = merge_str("13/12/26 03:00:00 I00300001 01srv: done", nullptr);
    a->types[1] = DTS_DSP_MESSAGE;
    if (result) {
      a->argv[2] = result;
      a->types[2] = DTS_LIST;
    }
    return a;
  }
  static plist *named(const char *list_name, std::vector<std::pair<std::string, std::string>> tapes) {
    plist *l = list_name ? create_list(list_name) : newlist();
    plist_elem *last = nullptr;
    for (auto &[name, id] : tapes) {
      last = xpielem(last, l);
      xmodprop(last, "NAME", name.c_str());
      if (!id.empty()) xmodprop(last, "TPID", id.c_str());
    }
    return l;
  }
};

TEST_F(TapeRequests, AllTapesFromTheCacheAndAPoolsTapesAskedForByTheWindow) {
  ASSERT_EQ(tape(GM_REFRESH, 0), -1);
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(take(GM_INVALIDATE_CACHE, "buffer_tape").size(), 1u);

  char id[] = "10";
  tp_pool_id = id;
  ASSERT_EQ(tape(GM_REFRESH, 0), -1);
  std::vector<Posted> p = posted();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].from, "tpmain_win");
  tsa *req = p[0].request;
  EXPECT_STREQ(req->trans_name, "TP_LIST_BY_POOL");
  EXPECT_EQ(req->version, 2);
  ASSERT_EQ(req->argc, 2);
  ASSERT_EQ(req->types[0], DTS_INT4);
  EXPECT_EQ(*static_cast<std::int32_t *>(req->argv[0]), 0);
  ASSERT_EQ(req->types[1], DTS_ASCIIZ);
  EXPECT_STREQ(static_cast<char *>(req->argv[1]), "10");
  EXPECT_TRUE(take(GM_INVALIDATE_CACHE, "buffer_tape").empty());

  // A second refresh replaces the first: the older answer shows nothing.
  ASSERT_EQ(tape(GM_REFRESH, 0), -1);
  p = posted();
  ASSERT_EQ(p.size(), 1u);
  tsa *newer = p[0].request;
  tape(GM_TSA_INFO, reinterpret_cast<intptr_t>(answer(req, 0, named(nullptr, {{"old", "1"}}))));
  EXPECT_EQ(messages("tpmain_win").size(), 1u);
  plist *shown = get_list_struct("tpmain_sel1_lst", 0);
  EXPECT_TRUE(!shown || !shown->elems);
  tape(GM_TSA_INFO, reinterpret_cast<intptr_t>(answer(newer, 0, named(nullptr, {{"t1", "1"}, {"t2", "2"}}))));
  shown = get_list_struct("tpmain_sel1_lst", 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(xnbrnodes(shown), 2);
  end(req, tpmain_win_proc, "tpmain_win");
  end(newer, tpmain_win_proc, "tpmain_win");
  drain();

  // A broadcast of the tape cache while a pool is chosen shows all tapes.
  plist *all = named(nullptr, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  tape(GM_MASTER_HAS_CHANGED, reinterpret_cast<intptr_t>(all), 9);
  EXPECT_EQ(xnbrnodes(get_list_struct("tpmain_sel1_lst", 0)), 3);
  freelist(all);
  // Closing forgets the pool.
  tape(GM_CLOSE, 0);
  EXPECT_EQ(tp_pool_id, nullptr);
  EXPECT_EQ(tp_pool_name, nullptr);
}

TEST_F(TapeRequests, ReselectionByNameAndByPrefixOnceAfterARange) {
  plist *l = named(nullptr, {{"alpha", ""}, {"demo2", ""}, {"demo1", ""}, {"demo", ""}});
  tp_remember("demo1", false);
  EXPECT_STREQ(*xgetprop(tp_reselect(l), "NAME"), "demo1");
  tp_remember("demo", true);
  EXPECT_STREQ(*xgetprop(tp_reselect(l), "NAME"), "demo2") << "the first whose name begins so";
  EXPECT_STREQ(*xgetprop(tp_reselect(l), "NAME"), "demo") << "the prefix serves once";
  tp_remember("gone", false);
  EXPECT_EQ(tp_reselect(l), nullptr);
  tp_remember("", false);
  EXPECT_EQ(tp_reselect(l), nullptr);
  // A name too long for the remembered text is cut to 1023 characters.
  const std::string longname(1030, 'x');
  xmodprop(l->elems, "NAME", longname.substr(0, 1023).c_str());
  tp_remember(longname.c_str(), false);
  EXPECT_EQ(tp_reselect(l), l->elems);
  freelist(l);
}

TEST_F(TapeRequests, AnAnswerOfFourValuesIsNoListAndIsFreed) {
  char id[] = "7";
  tp_pool_id = id;
  tape(GM_REFRESH, 0);
  std::vector<Posted> p = posted();
  ASSERT_EQ(p.size(), 1u);
  tsa *req = p[0].request;
  tsa *four = tsa_alloc(nullptr, 4);
  four->magic = TSA_MAGIC_ANSWER;
  four->trans_num = req->trans_num;
  four->last = -1;
  four->trans_name = merge_str("TP_LIST_BY_POOL", nullptr);
  auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  *s = 0;
  four->argv[0] = s;
  four->types[0] = DTS_INT4;
  four->argv[1] = merge_str("x", nullptr);
  four->types[1] = DTS_DSP_MESSAGE;
  four->argv[2] = named(nullptr, {{"t1", "1"}});
  four->types[2] = DTS_LIST;
  four->argv[3] = nullptr;
  four->types[3] = DTS_NOT_AN_ARG;
  tape(GM_TSA_INFO, reinterpret_cast<intptr_t>(four));
  EXPECT_EQ(xnbrnodes(get_list_struct("tpmain_sel1_lst", 0)), 0) << "an answer of four values shows no list";
  end(req, tpmain_win_proc, "tpmain_win");
  drain();
}

TEST_F(TapeRequests, DragsSendTheSelectedTapesWithAnIdAtTheHead) {
  session_set_text(global_curhost, "srv1");
  plist *l = named("tpdrag_lst", {{"t1", "11"}, {"t2", ""}, {"t3", "33"}, {"t4", "44"}});
  for (plist_elem *e = l->elems; e; e = e->next)
    if (std::strcmp(*xgetprop(e, "NAME"), "t4") != 0) xmodprop(e, "SELECT", "1");
  char target[] = "LIBRARY 3A";
  tsa *req = tape_dnd("tpdrag_lst", target, "tpmain_win");
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(tape_dnd_ptsa, req);
  std::vector<Posted> p = posted();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].request, req);
  EXPECT_STREQ(req->trans_name, "DRAG_DROP_GEN");
  EXPECT_EQ(req->version, 1);
  auto *sent = static_cast<plist *>(req->argv[0]);
  EXPECT_STREQ(*xlgetprop(sent, "SRC_TYPE"), "TAPE");
  EXPECT_STREQ(*xlgetprop(sent, "DST_TYPE"), "LIBRARY");
  EXPECT_STREQ(*xlgetprop(sent, "DST_ID"), "3A");
  std::vector<std::string> ids;
  for (plist_elem *e = sent->elems; e; e = e->next) ids.emplace_back(*xgetprop(e, "SRC_ID"));
  EXPECT_EQ(ids, (std::vector<std::string>{"33", "11"}));
  // Any answer refreshes the list (all tapes: the cache is asked).
  tape(GM_TSA_INFO, reinterpret_cast<intptr_t>(answer(req, 5)));
  EXPECT_EQ(take(GM_INVALIDATE_CACHE, "buffer_tape").size(), 1u);
  end(req, tpmain_win_proc, "tpmain_win");
  EXPECT_EQ(tape_dnd_ptsa, nullptr);

  // Nothing selected with an id: nothing is sent.
  for (plist_elem *e = l->elems; e; e = e->next) xremprop(e, "SELECT");
  char again[] = "LIBRARY 3A";
  EXPECT_EQ(tape_dnd("tpdrag_lst", again, "tpmain_win"), nullptr);
  EXPECT_TRUE(posted().empty());
}

TEST_F(TapeRequests, APoolIsCreatedWithTheZonesThatHoldATextAndBecomesCurrent) {
  // No zone exists here: every zone reads empty and adds no property.
  gui_object *w = name_to_object("plcreate_win", 0);
  ASSERT_EQ(plcreate_win_proc(w, GM_OK, nullptr, w, 0, 0), -1);
  std::vector<Posted> p = posted();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].from, "plcreate_win");
  tsa *req = p[0].request;
  EXPECT_STREQ(req->trans_name, "PL_CREATE");
  ASSERT_EQ(req->argc, 1);
  ASSERT_EQ(req->types[0], DTS_LIST);
  auto *sent = static_cast<plist *>(req->argv[0]);
  EXPECT_EQ(sent->props, nullptr);
  EXPECT_EQ(sent->elems, nullptr);
  // A second creation while one runs sends nothing.
  plcreate_win_proc(w, GM_OK, nullptr, w, 0, 0);
  EXPECT_TRUE(posted().empty());
  // A refused creation refreshes nothing; its message goes to the pool list.
  xlmodprop(sent, "NAME", "demo-pool");
  plcreate_win_proc(w, GM_TSA_INFO, nullptr, w, 0, reinterpret_cast<intptr_t>(answer(req, 3)));
  EXPECT_EQ(messages("plmain_win").size(), 1u);
  EXPECT_TRUE(take(GM_INVALIDATE_CACHE, "buffer_pool").empty());
  plcreate_win_proc(w, GM_TSA_INFO, nullptr, w, 0, reinterpret_cast<intptr_t>(answer(req, 0)));
  EXPECT_EQ(take(GM_INVALIDATE_CACHE, "buffer_pool").size(), 1u);
  end(req, plcreate_win_proc, "plcreate_win");
  drain();
  // The refreshed pool list makes the new pool the current line.
  plist *pools = named(nullptr, {{"scratch", ""}, {"demo-pool", ""}});
  gui_object *m = name_to_object("plmain_win", 0);
  plmain_win_proc(m, GM_MASTER_HAS_CHANGED, nullptr, m, 3, reinterpret_cast<intptr_t>(pools));
  plist *shown = get_list_struct("plmain_sel1_lst", 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(xnbrnodes(shown), 2);
  freelist(pools);
}

}  // namespace

namespace {

TEST_F(TapeRequests, ACreationOfOneTapeSendsTheListAloneAndAStyleDecidesItsDenyMask) {
  for (const char *n : {"tpcreate_win"})
    if (!name_to_object(n, 0)) alloc_object(GUI_WINDOWLESS, n, sizeof(gui_object));
  gui_object *w = name_to_object("tpcreate_win", 0);
  // No zone holds a number: both count 1, the request carries the list alone.
  ASSERT_EQ(tpcreate_win_proc(w, GM_OK, nullptr, w, 0, 0), -1);
  std::vector<Posted> p = posted();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].from, "tpcreate_win");
  tsa *req = p[0].request;
  EXPECT_STREQ(req->trans_name, "TP_CREATE");
  ASSERT_EQ(req->argc, 1);
  auto *sent = static_cast<plist *>(req->argv[0]);
  EXPECT_STREQ(*xlgetprop(sent, "ST_DENY"), "16");
  EXPECT_EQ(xlgetprop(sent, "NAME"), nullptr);
  // A second creation while one runs rings and sends nothing.
  EXPECT_EQ(tpcreate_win_proc(w, GM_OK, nullptr, w, 0, 0), 0);
  EXPECT_TRUE(posted().empty());
  // GM_OK of the tape list does nothing while the creation is held.
  gui_object *m = name_to_object("tpmain_win", 0);
  EXPECT_EQ(tpmain_win_proc(m, GM_OK, nullptr, m, 0, 0), -1);
  // Its success refreshes the tape list (all tapes: the cache is asked).
  xlmodprop(sent, "NAME", "demo");
  tpcreate_win_proc(w, GM_TSA_INFO, nullptr, w, 0, reinterpret_cast<intptr_t>(answer(req, 0)));
  EXPECT_EQ(take(GM_INVALIDATE_CACHE, "buffer_tape").size(), 1u);
  EXPECT_EQ(tpcreate_win_proc(w, GM_TSA_FREE, nullptr, w, 0, reinterpret_cast<intptr_t>(req)), -1);
  drain();
  plist *l = named(nullptr, {{"x", ""}, {"demo", ""}});
  EXPECT_EQ(tp_reselect(l), l->elems->next);
  freelist(l);
}

}  // namespace
