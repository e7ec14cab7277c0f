// The pool and tape screens in the console under Xvfb, logged in as a clone against
// the stand-in behind a real daemon on 127.0.0.1: every window opens with its
// objects, the pool rules, tape creation and modification, deletion through the
// delete window, the label sequence with its questions and mends, the statistics of
// selected tapes, and drags onto a library another console announces.
#include "console/media/tape.h"

#include <string>
#include <vector>

#include "console/media/pool.h"
#include "console/media/tests/media_fixture.h"
#include "guikit/gbutton.h"

namespace {
using consoletest::reports;
using mediatest::MediaScreens;

class TapeScreens : public MediaScreens {
 protected:
  void SetUp() override {
    MediaScreens::SetUp();
    if (HasFatalFailure()) return;
    seed("pools", item({{"PLID", "1"}, {"NAME", "scratch"}, {"OWNER", "admin"}}) +
                      item({{"PLID", "10"}, {"NAME", "demo"}, {"OWNER", "admin"}}));
    seed("tapes", item({{"TPID", "00000007"}, {"NAME", "tape7"}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_FULL"},
                        {"ST_DENY", "16"}, {"TP_TYPE", "LTO"}}) +
                      item({{"TPID", "00000008"}, {"NAME", "tape8"}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_NEW"},
                            {"ST_DENY", "16"}}) +
                      item({{"TPID", "00000009"}, {"NAME", "tape9"}, {"PLID", "10"}}) +
                      item({{"TPID", "0000000a"}, {"NAME", "other"}, {"PLID", "1"}}));
    // d3 holds an unlabelled cartridge, d1 the tape in use tape7.
    seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"LOADED", "00000007"}}) +
                       item({{"DRVID", "3"}, {"NAME", "d3"}, {"DRV_TYPE", "FILE"}, {"LOADED", "0"}}));
  }

  // The pool list shown, the pool chosen and its tapes' window open.
  void open_pool_tapes(const char *pool = "demo", size_t tapes = 3) {
    open("plmain_win");
    ASSERT_TRUE(run_until([&] { return element("plmain_sel1_lst", pool) != nullptr; })) << requests();
    sellist_update("plmain_sel1", element("plmain_sel1_lst", pool));
    ASSERT_TRUE(run_action("pool_manage_tapes"));
    ASSERT_TRUE(run_until([&] { return shown("tpmain_win") && list_numelems("tpmain_sel1_lst") == static_cast<int>(tapes); }))
        << requests();
  }
  void current_tape(const char *name) {
    plist_elem *e = element("tpmain_sel1_lst", name);
    ASSERT_NE(e, nullptr) << name;
    sellist_update("tpmain_sel1", e);
  }
  static std::string current_name(const char *sellist) {
    plist_elem *e = sellist_getcurelem(sellist);
    char **v = e ? xgetprop(e, "NAME") : nullptr;
    return v && *v ? *v : "";
  }
  // Whether a line of the history list holds the text.
  static bool history_has(const char *list, const char *text) {
    plist *hist = get_list_struct(list, 0);
    for (plist_elem *e = hist ? hist->elems : nullptr; e; e = e->next)
      if (char **v = xgetprop(e, "NAME"))
        if (std::string(*v).find(text) != std::string::npos) return true;
    return false;
  }
  bool pressing_ = false, asked_on_press_ = false;
  std::string line_of(const std::string &fragment) {
    const std::string log = requests();
    const size_t at = log.find(fragment);
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at) - at);
  }
};

TEST_F(TapeScreens, EveryPoolAndTapeWindowOpensWithItsObjects) {
  start();
  open_pool_tapes();
  EXPECT_TRUE(logged("OKUTRANS TP_LIST_BY_POOL v2 I:0 T:\"10\" -> 0")) << requests();
  // The first pool chosen replaced no pool: nothing was freed that was not there.
  for (const auto &[key, text] : reports()) EXPECT_EQ(text.find("nul pointer"), std::string::npos) << text;
  current_tape("tape8");
  struct {
    const char *action, *window;
  } const actions[] = {
      {"tape_examine", "tpexamine_win"}, {"tape_examine2", "tpadvopt_win"}, {"tape_statistics", "tpstat_win"},
      {"tape_modify", "tpmodify_win"},   {"tape_create", "tpcreate_win"},   {"tape_wlabel", "tpwlabel_win"},
  };
  for (const auto &a : actions) {
    ASSERT_TRUE(run_action(a.action)) << a.action;
    ASSERT_TRUE(run_until([&] { return shown(a.window); })) << a.window << "\n" << requests();
    close_screen(a.window);
    ASSERT_TRUE(run_until([&] { return !shown(a.window); })) << a.window;
  }
  for (const char *w : {"tpdelete_win", "tpmainhst_win", "tpwlabelhst_win", "plmainhst_win"}) {
    open(w);
    close_screen(w);
  }
  struct {
    const char *action, *window;
  } const pool_actions[] = {
      {"pool_stat", "plstat_win"}, {"pool_view_tapes", "plview_win"}, {"pool_create", "plcreate_win"},
      {"pool_delete", "pldelete_win"}, {"pool_info", "plmainhst_win"},
  };
  for (const auto &a : pool_actions) {
    ASSERT_TRUE(run_action(a.action)) << a.action;
    ASSERT_TRUE(run_until([&] { return shown(a.window); })) << a.window << "\n" << requests();
    close_screen(a.window);
    ASSERT_TRUE(run_until([&] { return !shown(a.window); })) << a.window;
  }
  EXPECT_FALSE(unknown_objects());
  // The examine page translated the state and the pool through the resource lists.
  EXPECT_TRUE(logged("TP_LIST_ONE v2 T:\"00000008\" -> 0")) << requests();
}

TEST_F(TapeScreens, ScratchPoolIsNeverRemovedAnotherIs) {
  start();
  open("plmain_win");
  ASSERT_TRUE(run_until([&] { return element("plmain_sel1_lst", "scratch") != nullptr; })) << requests();
  sellist_update("plmain_sel1", element("plmain_sel1_lst", "scratch"));
  run_action("pool_delete");
  EXPECT_TRUE(reported("CANT_DELETE_SCRATCH"));
  EXPECT_FALSE(shown("pldelete_win"));
  reports().clear();
  upost_msg(GM_SELLIST_DELETE, "plmain_sel1", "plmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return reported("CANT_DELETE_SCRATCH"); }));
  sellist_update("plmain_sel1", element("plmain_sel1_lst", "demo"));
  ASSERT_TRUE(run_action("pool_delete"));
  ASSERT_TRUE(run_until([&] { return shown("pldelete_win"); }));
  EXPECT_EQ(count("PL_REMOVE"), 0u);
  upost_msg(GM_OK, "pldelete_win", "pldelete_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("OKUTRANS PL_REMOVE v2 T:\"10\" -> 0"); })) << requests();
  EXPECT_EQ(count("PL_REMOVE"), 1u);
}

TEST_F(TapeScreens, CreatedPoolBecomesCurrentAndItsStatisticsChainTwoRequests) {
  start();
  open("plmain_win");
  ASSERT_TRUE(run_until([&] { return element("plmain_sel1_lst", "demo") != nullptr; })) << requests();
  ASSERT_TRUE(run_action("pool_create"));
  ASSERT_TRUE(run_until([&] { return shown("plcreate_win"); }));
  set_zonecont("plcreate_name", "demo-pool");
  upost_msg(GM_OK, "plcreate_win", "plcreate_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return current_name("plmain_sel1") == "demo-pool"; })) << requests();
  EXPECT_FALSE(shown("plcreate_win"));
  const std::string create = line_of("PL_CREATE v2");
  EXPECT_NE(create.find("NAME=\"demo-pool\""), std::string::npos) << create;
  EXPECT_EQ(create.find("COMMENT"), std::string::npos) << create;

  // The statistics of "demo": its tapes, then their statistics.
  sellist_update("plmain_sel1", element("plmain_sel1_lst", "demo"));
  ASSERT_TRUE(run_action("pool_stat"));
  ASSERT_TRUE(requested({"TP_LIST_BY_POOL v2 I:0 T:\"10\" -> 0", "TP_STATISTICS v2 L:{"})) << requests();
  ASSERT_TRUE(run_until([&] { return zone("plstat_bt_total") == "3"; })) << requests();
  EXPECT_EQ(zone("plstat_bt_full"), "1");
  const std::string stats = line_of("TP_STATISTICS v2");
  for (const char *id : {"00000007", "00000008", "00000009"}) EXPECT_NE(stats.find(id), std::string::npos) << stats;
}

TEST_F(TapeScreens, RangeIsCreatedInOneRequestAndItsFirstTapeSelected) {
  start();
  open_pool_tapes();
  ASSERT_TRUE(run_action("tape_create"));
  ASSERT_TRUE(run_until([&] { return shown("tpcreate_win") && list_numelems("tpcreate_type_lst") == 2; }))
      << requests();
  set_zonecont("tpcreate_name", "demo");
  set_zonecont("tpcreate_firstnum", "1");
  set_zonecont("tpcreate_lastnum", "3");
  set_zonecont("tpcreate_type", "LTO");
  upost_msg(GM_OK, "tpcreate_win", "tpcreate_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return current_name("tpmain_sel1") == "demo1"; })) << requests();
  EXPECT_EQ(count("TP_CREATE v2"), 1u);
  const std::string create = line_of("TP_CREATE v2");
  EXPECT_NE(create.find("} I:1 I:3 -> 0"), std::string::npos) << create;
  EXPECT_NE(create.find("ST_DENY=\"16\""), std::string::npos) << create;
  EXPECT_NE(create.find("PLID=\"10\""), std::string::npos) << create;
}

TEST_F(TapeScreens, ModifyingThreeTapesSendsTheCheckedPropertyOnly) {
  start();
  open_pool_tapes();
  for (const char *t : {"tape7", "tape8", "tape9"}) xmodprop(element("tpmain_sel1_lst", t), "SELECT", "1");
  current_tape("tape7");
  ASSERT_TRUE(run_action("tape_modify"));
  ASSERT_TRUE(run_until([&] { return shown("tpmodify_win"); }));
  set_state("tpmodify_mod_comment", 1);
  set_zonecont("tpmodify_comment", "shelf 2");
  upost_msg(GM_OK, "tpmodify_win", "tpmodify_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("TP_MODIFY v2") && !shown("tpmodify_win"); })) << requests();
  EXPECT_EQ(line_of("TP_MODIFY v2"),
            "TP_MODIFY v2 L:{COMMENT=\"shelf 2\"|} "
            "L:{|[TPID=\"00000007\"] [TPID=\"00000008\"] [TPID=\"00000009\"]} -> 0");
  EXPECT_EQ(count("TP_LIST_ONE"), 0u);
  // No box on: the window closes without a request.
  ASSERT_TRUE(run_action("tape_modify"));
  ASSERT_TRUE(run_until([&] { return shown("tpmodify_win"); }));
  upost_msg(GM_OK, "tpmodify_win", "tpmodify_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !shown("tpmodify_win"); }));
  EXPECT_EQ(count("TP_MODIFY"), 1u);
}

// Opens the label window on tape8 and waits for the compatible drives.
#define OPEN_LABEL_WINDOW()                                                                                     \
  do {                                                                                                          \
    open_pool_tapes();                                                                                          \
    current_tape("tape8");                                                                                      \
    ASSERT_TRUE(run_action("tape_wlabel"));                                                                     \
    ASSERT_TRUE(run_until([&] { return shown("tpwlabel_win") && list_numelems("tpwlabel_seldrive_lst") == 2; })) \
        << requests();                                                                                          \
  } while (0)

TEST_F(TapeScreens, UnlabelledCartridgeIsWrittenWithoutQuestion) {
  start();
  OPEN_LABEL_WINDOW();
  EXPECT_TRUE(logged("TP_COMP_DRIVE v2 T:\"00000008\" -> 0")) << requests();
  sellist_update("tpwlabel_seldrive", element("tpwlabel_seldrive_lst", "d3"));
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(requested({"DRV_HASCART v2 T:\"3\" -> 0", "DRV_READ v2 T:\"3\" -> 0",
                         "DRV_WRITE v2 T:\"3\" T:\"00000008\" I:1 -> 0"}))
      << requests();
  EXPECT_EQ(count("TP_LIST_ONE v2 I:"), 0u);
}

TEST_F(TapeScreens, TapeInUseOnTheCartridgeIsNotOverwritten) {
  start();
  OPEN_LABEL_WINDOW();
  sellist_update("tpwlabel_seldrive", element("tpwlabel_seldrive_lst", "d1"));
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(requested({"DRV_READ v2 T:\"1\" -> 0", "TP_LIST_ONE v2 I:7 -> 0"})) << requests();
  ASSERT_TRUE(run_until([&] { return reported("GO_RECYCLE"); }));
  ASSERT_TRUE(run_until([] { return history_has("tpwlabelhst_histolst", "The label was not written"); }));
  EXPECT_EQ(count("DRV_WRITE"), 0u);
}

TEST_F(TapeScreens, ShortReadAnswerAndASecondActivationWriteNothing) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DRV_HASCART") + pair("MS", "1500")});
  script("DRV_READ", "last\nint 0\nmsg 2026/01/01 00:00:00 I00010001 01x: read\n");
  start();
  OPEN_LABEL_WINDOW();
  sellist_update("tpwlabel_seldrive", element("tpwlabel_seldrive_lst", "d3"));
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("DRV_READ v2 T:\"3\""); })) << requests();
  // The console loop runs on until the short answer has come back and been read.
  ASSERT_TRUE(run_until([] { return history_has("tpwlabelhst_histolst", "The label was not written"); })) << requests();
  EXPECT_EQ(count("DRV_HASCART"), 1u);
  EXPECT_EQ(count("DRV_WRITE"), 0u);
}

TEST_F(TapeScreens, TapesDraggedOntoALibraryOfThisServerOnly) {
  start();
  open_pool_tapes();
  for (const char *t : {"tape7", "tape9"}) xmodprop(element("tpmain_sel1_lst", t), "SELECT", "1");
  drag_onto_target("tpmain_sel1", 0, "127.0.0.1 LIBRARY 3A");
  ASSERT_TRUE(run_until([&] { return logged("DRAG_DROP_GEN v1"); })) << requests();
  const std::string drop = line_of("DRAG_DROP_GEN v1");
  EXPECT_NE(drop.find("SRC_TYPE=\"TAPE\""), std::string::npos) << drop;
  EXPECT_NE(drop.find("DST_TYPE=\"LIBRARY\""), std::string::npos) << drop;
  EXPECT_NE(drop.find("DST_ID=\"3A\""), std::string::npos) << drop;
  EXPECT_NE(drop.find("[SRC_ID=\"00000007\"]"), std::string::npos) << drop;
  EXPECT_NE(drop.find("[SRC_ID=\"00000009\"]"), std::string::npos) << drop;
  EXPECT_EQ(drop.find("00000008"), std::string::npos) << drop;
  // The list is asked again after the answer.
  ASSERT_TRUE(requested({"DRAG_DROP_GEN v1", "TP_LIST_BY_POOL v2 I:0 T:\"10\""})) << requests();
  // A target of another server: nothing is sent.
  drag_onto_target("tpmain_sel1", 0, "elsewhere LIBRARY 3A");
  upost_msg(GM_REFRESH, "tpmain_win", "tpmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return count("TP_LIST_BY_POOL") >= 3; })) << requests();
  EXPECT_EQ(count("DRAG_DROP_GEN"), 1u);
}

TEST_F(TapeScreens, RecycleOfTheCurrentTapeAndARefusedOne) {
  start();
  open_pool_tapes();
  current_tape("tape8");
  // Nothing selected: the current tape alone, once the question is answered yes.
  answer_next_question(true);
  run_action("tape_recycle");
  ASSERT_TRUE(run_until([&] { return logged("TP_RECYCLE v2"); })) << requests();
  EXPECT_EQ(line_of("TP_RECYCLE v2"), "TP_RECYCLE v2 L:{|[TPID=\"00000008\"]} -> 0");
  // A refused recycling adds the module's own message to the server's.
  locked("TP_RECYCLE", 1, 3);
  answer_next_question(true);
  // Until the console has read the first answer, a second recycling only rings the
  // bell: the person tries again.
  ASSERT_TRUE(run_until([] { return run_action("tape_recycle"); })) << requests();
  ASSERT_TRUE(run_until([] { return history_has("tpmainhst_histolst", "Error recycling tapes ..."); })) << requests();
  EXPECT_EQ(count("TP_RECYCLE v2"), 2u);
}

TEST_F(TapeScreens, OkOfTheTapeListDoesNothingWhileACreationIsHeld) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "TP_CREATE") + pair("MS", "2000")});
  start();
  open_pool_tapes();
  ASSERT_TRUE(run_action("tape_create"));
  ASSERT_TRUE(run_until([&] { return shown("tpcreate_win") && list_numelems("tpcreate_type_lst") == 2; }))
      << requests();
  set_zonecont("tpcreate_name", "single");
  set_zonecont("tpcreate_type", "LTO");
  // Both queued at once: the list's OK comes while the creation is pending (the
  // console waits for the held answer once the request is under way).
  upost_msg(GM_OK, "tpcreate_win", "tpcreate_win", 0, 0);
  upost_msg(GM_OK, "tpmain_win", "tpmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("TP_CREATE v2"); })) << requests();
  EXPECT_TRUE(shown("tpmain_win"));
  ASSERT_TRUE(run_until([&] { return current_name("tpmain_sel1") == "single"; })) << requests();
  EXPECT_TRUE(shown("tpmain_win"));
}

// The delete window acts on its button's release only: the press asks nothing and
// sends nothing; the release asks, removes the current tape, and the pool's tapes
// are asked for again.
TEST_F(TapeScreens, DeleteWindowRemovesOnTheReleaseAndAsksForThePoolAgain) {
  start();
  open_pool_tapes();
  current_tape("tape9");
  // Opened as a menu's open_screen opens it: a top-level window of its own.
  ASSERT_TRUE(open_screen("tpdelete_win", global_rootid->name, 1));
  ASSERT_TRUE(run_until([&] { return shown("tpdelete_win"); }));
  gui_object *ok = name_to_object("tpdelete_ok", 0);
  ASSERT_TRUE(ok && ok->window);
  ASSERT_TRUE(run_until([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(input_, ok->window, &a) && a.map_state == IsViewable;
  }));
  // Brought to the front as a window manager would (the server window lies above).
  for (gui_object *w = ok; w; w = w->parent)
    if (w->window) XRaiseWindow(global_rootid->display, w->window);
  XSync(global_rootid->display, False);
  // A question asked on the press is seen and refused by message (the held button
  // keeps the pointer from the dialog).
  pressing_ = true;
  guitest::later(0, [this] {
    gui_object *d = name_to_object("askok_window", 0);
    if (!pressing_ || !d || !(d->flags & OBJ_SHOWN)) return !pressing_;
    asked_on_press_ = true;
    upost_msg(GM_ABORT, "askok_window", "askok_window", 0, 0);
    return true;
  });
  xtest::move_into(input_, ok->window, ok->width / 2, ok->height / 2);
  xtest::button(input_, 1, true);
  ASSERT_TRUE(run_until([&] { return (as_button(ok)->state & BUTTON_ON) || asked_on_press_; }));
  bool drained = false;
  guitest::later(50, [&drained] { return drained = true; });
  ASSERT_TRUE(run_until([&] { return drained; }));
  pressing_ = false;
  EXPECT_FALSE(asked_on_press_);
  EXPECT_EQ(count("TP_REMOVE"), 0u);

  answer_next_question(true);
  xtest::button(input_, 1, false);
  ASSERT_TRUE(requested({"TP_REMOVE v2 L:{|[TPID=\"00000009\"]} -> 0", "TP_LIST_BY_POOL v2 I:0 T:\"10\" -> 0"}))
      << requests();
  EXPECT_EQ(question_, "Remove the selected tapes?");
  ASSERT_TRUE(run_until([&] { return list_numelems("tpmain_sel1_lst") == 2; })) << requests();
  EXPECT_EQ(element("tpmain_sel1_lst", "tape9"), nullptr);
  EXPECT_EQ(count("TP_REMOVE"), 1u);
}

// Another window's tape-cache refresh while a pool is chosen: the tape list shows
// every tape of the server, not the pool's.
TEST_F(TapeScreens, TapeCacheNoticeWhileAPoolIsChosenShowsAllTapes) {
  start();
  open_pool_tapes();
  upost_msg(GM_INVALIDATE_CACHE, "plmain_win", "buffer_tape", 0, 0);
  ASSERT_TRUE(run_until([&] { return list_numelems("tpmain_sel1_lst") == 4; })) << requests();
  EXPECT_NE(element("tpmain_sel1_lst", "other"), nullptr);
}

// The pool's tape window shows a copy of the answer with a DISP_NAME ahead of each
// tape's own properties (the scratch thread named by message 151, "?????" for a
// missing field); a list given again replaces it, none empties it. Its values are
// blocks of their own that the screens replace one by one.
TEST_F(TapeScreens, PoolTapeWindowShowsEveryTapeWithItsDispNameAhead) {
  start();
  open_pool_tapes();
  ASSERT_TRUE(run_action("pool_view_tapes"));
  ASSERT_TRUE(run_until([] { return list_numelems("plview_sel2_lst") == 3; })) << requests();
  auto chain = [](plist_elem *e) {
    std::string out;
    for (plist_prop *p = e ? e->props : nullptr; p; p = p->next)
      out += std::string(out.empty() ? "" : ",") + p->name + "=" + (p->value ? p->value : "(null)");
    return out;
  };
  for (const char *name : {"tape7", "tape8", "tape9"}) {
    plist_elem *e = element("plview_sel2_lst", name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(chain(e), "DISP_NAME=" + std::string(name) + "\t?????\t?????," + chain(element("tpmain_sel1_lst", name)));
  }

  plist *tapes = newlist();
  plist_elem *last = nullptr;
  const char *const rows[][4] = {{"b1", "000", "3", nullptr}, {"a2", "th7", nullptr, "old"}, {nullptr, "th7", "5", nullptr}};
  for (const auto &r : rows) {
    last = xpielem(last, tapes);
    const char *names[] = {"NAME", "THREAD", "NUM", "DISP_NAME"};
    for (int i = 3; i >= 0; --i)
      if (r[i]) xmodprop(last, names[i], r[i]);
  }
  plview_refresh(tapes);
  std::vector<std::string> shown;
  for (plist_elem *e = get_list_struct("plview_sel2_lst", 0)->elems; e; e = e->next) shown.push_back(chain(e));
  // Sorted on DISP_NAME; each copy's chain reversed, as every copy of a list is.
  EXPECT_EQ(shown, (std::vector<std::string>{"DISP_NAME=?????\tth7\t5,NUM=5,THREAD=th7",
                                             "DISP_NAME=a2\tth7\t?????,THREAD=th7,NAME=a2",
                                             "DISP_NAME=b1\tScratch\t3,NUM=3,THREAD=000,NAME=b1"}));
  EXPECT_EQ(chain(tapes->elems->next), "NAME=a2,THREAD=th7,DISP_NAME=old") << "the answer is left as it was";
  EXPECT_EQ(xmodprop(get_list_struct("plview_sel2_lst", 0)->elems, "DISP_NAME", "replaced"), -1);
  plview_refresh(tapes);
  EXPECT_EQ(list_numelems("plview_sel2_lst"), 3);
  plview_refresh(nullptr);
  EXPECT_EQ(list_numelems("plview_sel2_lst"), 0);
  freelist(tapes);
}

// A tape the server does not know on the cartridge (its TP_LIST_ONE refused):
// message 10 is asked; no writes nothing and says so, yes writes the label.
TEST_F(TapeScreens, UnknownTapeOnTheCartridgeIsOverwrittenOnlyAfterYes) {
  locked("TP_LIST_ONE", 2);
  start();
  OPEN_LABEL_WINDOW();
  sellist_update("tpwlabel_seldrive", element("tpwlabel_seldrive_lst", "d1"));
  answer_next_question(false);
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(requested({"DRV_HASCART v2 T:\"1\" -> 0", "DRV_READ v2 T:\"1\" -> 0", "TP_LIST_ONE v2 I:7 -> 1"}))
      << requests();
  ASSERT_TRUE(run_until([&] { return answered_; }));
  EXPECT_EQ(question_, "The cartridge holds another label: overwrite it?");
  ASSERT_TRUE(run_until([] { return history_has("tpwlabelhst_histolst", "The label was not written"); }));
  EXPECT_EQ(count("DRV_WRITE"), 0u);

  answer_next_question(true);
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(requested({"TP_LIST_ONE v2 I:7 -> 1", "TP_LIST_ONE v2 I:7 -> 1",
                         "DRV_WRITE v2 T:\"1\" T:\"00000008\" I:1 -> 0"}))
      << requests();
  EXPECT_EQ(question_, "The cartridge holds another label: overwrite it?");
  EXPECT_EQ(count("DRV_WRITE"), 1u);
}

// Closing while the label is being written asks message 17; no keeps the window and
// the writing, which ends normally; closed afterwards, the window asks nothing.
TEST_F(TapeScreens, ClosingWhileTheLabelIsWrittenAsksAndNoKeepsTheWindow) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DRV_WRITE") + pair("MS", "3000")});
  start();
  OPEN_LABEL_WINDOW();
  sellist_update("tpwlabel_seldrive", element("tpwlabel_seldrive_lst", "d3"));
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("DRV_WRITE v2 T:\"3\" T:\"00000008\" I:1 -> 0"); })) << requests();
  answer_next_question(false);
  upost_msg(GM_ABORT, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return answered_; }));
  EXPECT_EQ(question_, "The label is being written: abort the writing?");
  EXPECT_TRUE(shown("tpwlabel_win"));
  // The write's answer still comes; closing afterwards asks nothing.
  ASSERT_TRUE(run_until([] { return history_has("tpwlabelhst_histolst", "Label tape8 written"); })) << requests();
  answer_next_question(false);
  upost_msg(GM_ABORT, "tpwlabel_win", "tpwlabel_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !shown("tpwlabel_win"); }));
  EXPECT_FALSE(answered_) << question_;
  EXPECT_EQ(count("DRV_WRITE"), 1u);
}

// The statistics of the selected tapes, two backup tapes and a cleaning tape, in the
// window's fifteen zones; the space family's missing counters leave theirs empty.
TEST_F(TapeScreens, StatisticsOfTheSelectedTapesFillTheWindow) {
  seed("tapes", item({{"TPID", "00000007"}, {"NAME", "tape7"}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_FULL"},
                      {"ST_DENY", "16"}, {"USED", "300"}}) +
                    item({{"TPID", "00000008"}, {"NAME", "tape8"}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_NEW"},
                          {"ST_DENY", "16"}, {"USED", "20"}}) +
                    item({{"TPID", "00000009"}, {"NAME", "tape9"}, {"PLID", "10"}}) +
                    item({{"TPID", "0000000b"}, {"NAME", "clean1"}, {"PLID", "10"}, {"ST_DENY", "15"},
                          {"NB_USE", "2"}, {"MAX_NB_USE", "10"}}));
  start();
  open_pool_tapes("demo", 4);
  for (const char *t : {"tape7", "tape8", "clean1"}) xmodprop(element("tpmain_sel1_lst", t), "SELECT", "1");
  current_tape("tape7");
  ASSERT_TRUE(run_action("tape_statistics"));
  ASSERT_TRUE(run_until([&] { return shown("tpstat_win") && zone("tpstat_bt_total") == "2"; })) << requests();
  EXPECT_EQ(line_of("TP_STATISTICS v2"),
            "TP_STATISTICS v2 L:{|[TPID=\"00000008\"] [TPID=\"00000007\"] [TPID=\"0000000b\"]} -> 0");
  const struct {
    const char *zone, *text;
  } zones[] = {
      {"tpstat_bt_total", "2"},    {"tpstat_bt_free", "1"},      {"tpstat_bt_inuse", "0"},
      {"tpstat_bt_full", "1"},     {"tpstat_bt_wornout", "0"},   {"tpstat_ct_total", "1"},
      {"tpstat_ct_free", "0"},     {"tpstat_ct_inuse", "1"},     {"tpstat_ct_wornout", "0"},
      {"tpstat_ms_total", ""},     {"tpstat_ms_available", ""},  {"tpstat_ms_used", "320"},
      {"tpstat_cc_total", "10"},   {"tpstat_cc_available", "8"}, {"tpstat_cc_used", "2"},
  };
  for (const auto &z : zones) EXPECT_EQ(zone(z.zone), z.text) << z.zone;
  // OK closes the window once no statistics are pending (the opening may ask twice:
  // at its first move in the list and after its initialisation); closing gives the
  // selection up.
  ASSERT_TRUE(run_until([&] {
    if (shown("tpstat_win")) upost_msg(GM_OK, "tpstat_win", "tpstat_win", 0, 0);
    return !shown("tpstat_win");
  }));
  EXPECT_EQ(xefirstelm(get_list_struct("tpmain_sel1_lst", 0), "SELECT"), nullptr);
}

}  // namespace
