// The request and answer conventions of the media screens, without X: the bell
// text of a pending kind, answers by count and by transaction number, the type
// check of a result, and a superseded record freed whole at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "console/tests/screen_fixture.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

// Runs the request functions in the order a window procedure would, with the test playing both
// router and server. Posted requests are taken from the queue of router_win, answers are built by
// hand with the request's transaction number, and the texts shown are drained from the window's
// queue. Each test hands its posted records to media_request_freed, which ends their life.
constexpr media_screen SCREEN{"drvpkmain_win", 1417, nullptr, nullptr, nullptr, 0};

class Conventions : public consoletest::ScreenTest {
 protected:
  Conventions() : ScreenTest("drvpkmain_win") {}
  // Empties the window's message queue; each text is copied before it is freed, since the receiver
  // owns it.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (intptr_t m : take(GM_DSP_MESSAGE, "drvpkmain_win")) {
      out.emplace_back(reinterpret_cast<char *>(m));
      xmfree(reinterpret_cast<char *>(m));
    }
    return out;
  }
  // Builds an answer of argc values: the status, then the message, then an empty list for each
  // further place. So 2 gives no list, 3 the normal form and 4 one value too many.
  static tsa *answer(unsigned num, int argc, int status) {
    tsa *a = tsa_alloc(nullptr, argc);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = num;
    a->last = -1;
    a->trans_name = merge_str("DK_LIST_ONE", nullptr);
    if (argc >= 1) {
      auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
      *s = status;
      a->argv[0] = s;
      a->types[0] = DTS_INT4;
    }
    if (argc >= 2) {
      a->argv[1] = merge_str("x x I x msg", nullptr);
      a->types[1] = DTS_DSP_MESSAGE;
    }
    for (int k = 2; k < argc; ++k) {
      a->argv[k] = newlist();
      a->types[k] = DTS_LIST;
    }
    return a;
  }
};

// Notes each outcome passed to the callback, in order, and holds the last list taken, which the
// test must free.
struct Seen {
  std::vector<media_answer> what;
  plist *kept = nullptr;
};
void on_answer(media_request &, tsa *answer, media_answer what, void *data) {
  auto *seen = static_cast<Seen *>(data);
  seen->what.push_back(what);
  if (what == MA_DONE) {
    // A later success replaces the list, so the earlier one is freed first.
    freelist(seen->kept);
    seen->kept = media_take_list(answer, 2);
  }
}

TEST_F(Conventions, PendingKindRingsWithItsText) {
  // A null second member makes the bell text from the transaction name; the other kind rings with
  // its own text, which says DRV_DELETE although the transaction is DRV_REMOVE.
  media_request kinds[] = {{{"DRV_MODIFY", 2, nullptr}, nullptr}, {{"DRV_REMOVE", 2, nullptr}, "DRV_DELETE already running"}};
  tsa *req = media_new_request(SCREEN, 10, kinds[0], 1);
  ASSERT_NE(req, nullptr);
  media_arg_list(req, 0, newlist());
  media_post(SCREEN, kinds[0], req);
  EXPECT_EQ(take(GM_TSA_INIT, "router_win").size(), 1u);
  EXPECT_EQ(media_new_request(SCREEN, 10, kinds[0], 1), nullptr);
  tsa *rm = media_new_request(SCREEN, 50, kinds[1], 1);
  ASSERT_TRUE(media_arg_text(rm, 0, "12"));
  media_post(SCREEN, kinds[1], rm);
  EXPECT_EQ(media_new_request(SCREEN, 50, kinds[1], 1), nullptr);
  // The earlier take removed the first request, so the one left is DRV_REMOVE; the refused
  // requests queued nothing.
  EXPECT_TRUE(take(GM_TSA_INIT, "router_win").size() == 1u);
  const std::string log = logged();
  EXPECT_NE(log.find("Ringing the Bell (DRV_MODIFY already running)"), std::string::npos);
  EXPECT_NE(log.find("Ringing the Bell (DRV_DELETE already running)"), std::string::npos);
  EXPECT_EQ(media_request_freed(SCREEN, req, kinds, 2), -1);
  EXPECT_EQ(media_request_freed(SCREEN, rm, kinds, 2), -1);
  EXPECT_EQ(kinds[0].req.pending, nullptr);
}

TEST_F(Conventions, AnswersByCountAndNumber) {
  media_request kinds[] = {{{"DK_LIST_ONE", 2, nullptr}, nullptr}};
  tsa *req = media_new_request(SCREEN, 60, kinds[0], 1);
  ASSERT_TRUE(media_arg_text(req, 0, "3"));
  media_post(SCREEN, kinds[0], req);
  take(GM_TSA_INIT, "router_win");
  Seen seen;
  const unsigned n = req->trans_num;
  // Four values: the illegal count, no success work.
  media_take_answer(SCREEN, 20, answer(n, 4, 0), kinds, 1, on_answer, &seen);
  // Status 0 with two values: done, but no list to take.
  media_take_answer(SCREEN, 20, answer(n, 2, 0), kinds, 1, on_answer, &seen);
  EXPECT_EQ(seen.kept, nullptr);
  // Another transaction's answer, a failure, a success.
  media_take_answer(SCREEN, 20, answer(n + 100, 3, 0), kinds, 1, on_answer, &seen);
  // The nonzero status 6 reaches the callback as MA_FAILED, which leaves seen.kept alone.
  media_take_answer(SCREEN, 20, answer(n, 3, 6), kinds, 1, on_answer, &seen);
  media_take_answer(SCREEN, 20, answer(n, 3, 0), kinds, 1, on_answer, &seen);
  // Five answers give three calls: the one with four values and the one numbered n + 100 never
  // reach the callback.
  EXPECT_EQ(seen.what, (std::vector<media_answer>{MA_DONE, MA_FAILED, MA_DONE}));
  EXPECT_NE(seen.kept, nullptr);
  std::vector<std::string> shown = texts();
  ASSERT_EQ(shown.size(), 5u);
  // The text's prefix joins the screen's number 1417 and the call's number 20, padded to 0020.
  EXPECT_NE(shown[0].find(" E14170020 01DK_LIST_ONE: Received an answer containing an illegal number of arguments"),
            std::string::npos)
      << shown[0];
  freelist(seen.kept);
  EXPECT_EQ(media_request_freed(SCREEN, req, kinds, 1), -1);
}

TEST_F(Conventions, SupersededRecordIsFreedAndDoesNoWork) {
  media_request kinds[] = {{{"DK_LIST_ONE", 2, nullptr}, nullptr}};
  tsa *first = media_new_request(SCREEN, 60, kinds[0], 1);
  ASSERT_TRUE(media_arg_text(first, 0, "1"));
  media_post(SCREEN, kinds[0], first);
  // Without this the next request would be refused, because the first is still pending.
  media_supersede(kinds[0]);
  tsa *second = media_new_request(SCREEN, 60, kinds[0], 1);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(media_arg_text(second, 0, "2"));
  media_post(SCREEN, kinds[0], second);
  EXPECT_EQ(take(GM_TSA_INIT, "router_win").size(), 2u);
  Seen seen;
  media_take_answer(SCREEN, 20, answer(first->trans_num, 3, 0), kinds, 1, on_answer, &seen);
  EXPECT_TRUE(seen.what.empty());
  // Starts as non-null, so the null found afterwards shows that the call itself wrote it: a
  // superseded record is recognised but belongs to no current kind.
  media_request *which = &kinds[0];
  EXPECT_EQ(media_request_freed(SCREEN, first, kinds, 1, &which), -1);
  EXPECT_EQ(which, nullptr);
  // Freeing the old record must not clear the pending mark of the newer one.
  EXPECT_EQ(kinds[0].req.pending, second);
  tsa foreign{};
  // A record that was never posted gives 0, which leaves it to others.
  EXPECT_EQ(media_request_freed(SCREEN, &foreign, kinds, 1), 0);
  EXPECT_EQ(media_request_freed(SCREEN, second, kinds, 1, &which), -1);
  EXPECT_EQ(which, &kinds[0]);
  // Drains the queue so that texts left by the late answer are freed.
  texts();
}

}  // namespace
