// The tape screens on a server of 10,000 tapes, against a plain program's handling of
// the same list in the same run (bench/plain_list.h: one strdup per value into plain
// arrays, the names sorted with qsort(strcmp) as the tape lists are sorted, the first
// rows drawn with XDrawString into a bare window of the list window's size on the
// same display, XSync; the copy shown in place of the one the window showed, which
// is freed under the clock, as the screens free the list a fresh one replaces): the
// console in this process under its own Xvfb, logged in to the stand-in under a real
// okumend, the tapes of one pool shown once. Timed, the drawing included (XSync of
// the console's connection): the tape cache's notice (GM_MASTER_HAS_CHANGED of kind
// 9) shown in the tape list and the remembered tape made current again, by its name
// and by prefix after a range
// (goal at most 2 times the plain side); the recycling request of all 10,000 tapes
// selected, their TPID list and the request made (at most 1.5 times the plain copy);
// the pool's tape window filled with a DISP_NAME for every tape from a fresh answer
// each round (at most 2 times).
// o3ui_copy_list over the previous copy (as a shown list is replaced) is printed
// beside. Medians of the rounds, the screens and the plain side taking turns at going
// first.
#include "console/media/tests/media_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "bench/list_copy.h"
#include "bench/plain_list.h"
#include "bench/table_row.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "console/media/pool.h"
#include "console/media/tape.h"

namespace {
// The plain side, a process of its own made first thing.
benchsupport::PlainProcess *plain_side = nullptr;

using Clock = std::chrono::steady_clock;
constexpr int TAPES = 10000;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class TapeListRun : public mediatest::MediaScreens {
 protected:
  const long rounds = benchsupport::env_number("BENCH_TAPE_ROUNDS", 5);

  void SetUp() override {
    MediaScreens::SetUp();
    if (HasFatalFailure()) return;
    seed("pools", item({{"PLID", "1"}, {"NAME", "scratch"}, {"OWNER", "admin"}}) +
                      item({{"PLID", "10"}, {"NAME", "bench"}, {"OWNER", "admin"}}));
    // Tapes of a few ranges: every tenth of thread "000", the scratch thread's.
    std::string tapes;
    char id[16], name[16], num[8];
    for (int i = 0; i < TAPES; ++i) {
      std::snprintf(id, sizeof id, "%08x", i + 1);
      std::snprintf(name, sizeof name, "tp%05d", i);
      std::snprintf(num, sizeof num, "%d", i % 100);
      tapes += item({{"TPID", id}, {"NAME", name}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_FULL"}, {"ST_DENY", "16"},
                     {"TP_TYPE", "LTO"}, {"THREAD", i % 10 ? "th1" : "000"}, {"NUM", num}});
    }
    seed("tapes", tapes);
  }

  static const char *current_name() { return elem_text(sellist_getcurelem("tpmain_sel1"), "NAME"); }

  // The tape cache's notice as the window procedure takes it.
  static double notice(plist *tapes) {
    gui_object *window = name_to_object("tpmain_win", 0);
    auto t0 = Clock::now();
    send_msg(GM_MASTER_HAS_CHANGED, name_to_object("buffer_tape", 0), window, 9, reinterpret_cast<intptr_t>(tapes));
    XSync(global_rootid->display, False);
    return since(t0);
  }

  void TestBody() override {
    start();
    ASSERT_FALSE(HasFatalFailure());
    open("plmain_win");
    ASSERT_TRUE(run_until([&] { return element("plmain_sel1_lst", "bench") != nullptr; })) << requests();
    sellist_update("plmain_sel1", element("plmain_sel1_lst", "bench"));
    ASSERT_TRUE(run_action("pool_manage_tapes"));
    ASSERT_TRUE(run_until([] { return list_numelems("tpmain_sel1_lst") == TAPES; }, std::chrono::seconds(60)))
        << requests();
    ASSERT_TRUE(run_action("pool_view_tapes"));
    ASSERT_TRUE(run_until([] { return list_numelems("plview_sel2_lst") == TAPES; }, std::chrono::seconds(60)))
        << requests();
    // The list the server answered, as a cache would hold it.
    plist *tapes = newlist();
    ASSERT_TRUE(o3ui_copy_list(get_list_struct("tpmain_sel1_lst", 0), tapes));

    // The copy into a fresh list, and over the previous copy (o3ui_copy_list empties
    // its destination first), as every refresh of a shown list replaces the last one.
    // The plain program's windows: the sizes and line heights of the two lists'.
    auto plain_window = [&](const char *frame, int x) {
      const gui_sellist *lw = reinterpret_cast<gui_sellistmain *>(name_to_object(frame, 0))->list_window;
      return plain_side->window(DisplayString(input_), x, 0, lw->header.width, lw->header.height, lw->line_height);
    };
    const int tape_window = plain_window("tpmain_sel1", 600), view_window = plain_window("plview_sel2", 900);
    plain_side->load(0, tapes);
    // Both windows show the list once before the rounds, as the screens do.
    for (int w : {tape_window, view_window}) (void)plain_side->replace_draw_seconds(0, w, "NAME", true);
    std::vector<double> plain_r, plain_copy_r, plain_view_r, copy_r, by_name_r, by_prefix_r, recycle_r, view_r;
    plist *replaced = newlist();
    ASSERT_TRUE(o3ui_copy_list(tapes, replaced));
    for (long r = 0; r < rounds; ++r) {
      benchsupport::alternate(
          r,
          [&] {
            tp_remember("tp07500", false);
            by_name_r.push_back(notice(tapes));
            ASSERT_STREQ(current_name(), "tp07500");
            // After a range created from the base "tp075": its first tape.
            tp_remember("tp075", true);
            by_prefix_r.push_back(notice(tapes));
            ASSERT_STREQ(current_name(), "tp07500");
            ASSERT_EQ(list_numelems("tpmain_sel1_lst"), TAPES);
            run_until([] { return true; });

            select_all("tpmain_sel1");
            auto t0 = Clock::now();
            tsa *request = tp_recycle_request(get_list_struct("tpmain_sel1_lst", 0));
            recycle_r.push_back(since(t0));
            ASSERT_NE(request, nullptr);
            ASSERT_EQ(xnbrnodes(static_cast<plist *>(request->argv[0])), TAPES);
            media_discard(request);

            // The pool's tape list comes in an answer of its own each time.
            plist *answer = benchsupport::received_copy(tapes);
            t0 = Clock::now();
            plview_refresh(answer);
            XSync(global_rootid->display, False);
            view_r.push_back(since(t0));
            freelist(answer);
            plist *shown = get_list_struct("plview_sel2_lst", 0);
            ASSERT_EQ(list_numelems("plview_sel2_lst"), TAPES);
            ASSERT_NE(xlefind(shown, "tp00000\tScratch\t0", "DISP_NAME"), nullptr);
            ASSERT_NE(xlefind(shown, "tp09999\tth1\t99", "DISP_NAME"), nullptr);
            run_until([] { return true; });
          },
          [&] {
            plain_r.push_back(plain_side->replace_draw_seconds(0, tape_window, "NAME", true));
            plain_copy_r.push_back(plain_side->copy_draw_seconds(0, -1, nullptr));
            plain_view_r.push_back(plain_side->replace_draw_seconds(0, view_window, "NAME", true));
            auto t0 = Clock::now();
            ASSERT_TRUE(o3ui_copy_list(tapes, replaced));
            copy_r.push_back(since(t0));
          });
      ASSERT_FALSE(HasFatalFailure());
    }
    using benchsupport::median;
    const double plain = median(plain_r), plain_copy = median(plain_copy_r), plain_view = median(plain_view_r),
                 copy = median(copy_r), by_name = median(by_name_r), by_prefix = median(by_prefix_r),
                 recycle = median(recycle_r), view = median(view_r);
    freelist(replaced);
    freelist(tapes);

    std::printf("10,000 tapes, plain copy and drawing of the tape list %.4f s (the copy alone %.4f s; o3ui_copy_list "
                "over the previous copy %.4f s, ratio %.2f to the plain copy); the tape cache's notice shown, "
                "reselected by name %.4f s (ratio %.2f), by prefix %.4f s (ratio %.2f), goal at most 2\n",
                plain, plain_copy, copy, copy / plain_copy, by_name, by_name / plain, by_prefix, by_prefix / plain);
    std::printf("recycling request of all 10,000 selected %.4f s (ratio %.2f to the plain copy, goal at most 1.5); the "
                "pool's tape window with DISP_NAME %.4f s, plain copy and drawing %.4f s (ratio %.2f; goal at most "
                "2)\n",
                recycle, recycle / plain_copy, view, plain_view, view / plain_view);
    const std::string vs = ", vs plain strdup copy + qsort + XDrawString";
    benchsupport::table_row(("10,000 tapes: cache notice shown, reselected by name" + vs).c_str(), by_name * 1000,
                            plain * 1000, "ms", by_name / plain, "<= 2");
    benchsupport::table_row(("10,000 tapes: cache notice shown, reselected by prefix" + vs).c_str(),
                            by_prefix * 1000, plain * 1000, "ms", by_prefix / plain, "<= 2");
    benchsupport::table_row("10,000 selected tapes: recycling request, vs plain strdup copy", recycle * 1000,
                            plain_copy * 1000, "ms", recycle / plain_copy, "<= 1.5");
    benchsupport::table_row(("10,000 tapes: pool's tape window with DISP_NAME" + vs).c_str(), view * 1000,
                            plain_view * 1000, "ms", view / plain_view, "<= 2");
  }
};

}  // namespace

int main(int argc, char **argv) {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain;
  plain_side = &plain;
  setenv("DONT_TRAP_CORE", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::RegisterTest("TapeList", "TenThousandTapes", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test * { return new TapeListRun; });
  return RUN_ALL_TESTS();
}
