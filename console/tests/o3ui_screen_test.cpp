// The screen pattern's shared code and the history helpers, without X.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/tests/screen_fixture.h"
#include "guikit/gbutton.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

// The tests play the router's part: they take the posted request from the queue and hand in
// answers built here, so no connection is needed.
class ScreenPattern : public consoletest::ScreenTest {
 protected:
  ScreenPattern() : ScreenTest("user_win") {}
  // Builds a final answer (last is -1) to request num. Value 0 is the status and value 1 the
  // message; further values stay as tsa_alloc left them, which is enough to test the argument
  // count.
  static tsa *answer(unsigned num, int argc, int status, const char *msg) {
    tsa *a = tsa_alloc(nullptr, argc);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = num;
    a->last = -1;
    set_name(a, "USR_LIST_ONE");
    if (argc >= 1) {
      // Status and message get heap blocks of their own. The test does not free an answer once it
      // has handed it over.
      auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
      *s = status;
      a->argv[0] = s;
      a->types[0] = DTS_INT4;
    }
    if (argc >= 2) {
      a->argv[1] = merge_str(msg, nullptr);
      a->types[1] = DTS_DSP_MESSAGE;
    }
    return a;
  }
  static void set_name(tsa *a, const char *name) { a->trans_name = merge_str(name, nullptr); }
};

// Notes which kind was handled. The data pointer must be the vector of strings given to
// o3ui_take_answer, as the cast cannot check it.
void on_answer(screen_request &kind, tsa *, void *data) {
  static_cast<std::vector<std::string> *>(data)->push_back(kind.trans);
}

TEST_F(ScreenPattern, OneRequestOfAKindAtATime) {
  screen_request kinds[] = {{"USR_LIST_ONE", 2, nullptr}, {"USR_REMOVE", 2, nullptr}};
  tsa *req = o3ui_new_request("user_win", 1429, 10, kinds[0], 1);
  ASSERT_NE(req, nullptr);
  req->argv[0] = merge_str("admin", nullptr);
  req->types[0] = DTS_ASCIIZ;
  o3ui_post_request("user_win", kinds[0], req);
  EXPECT_EQ(take(GM_TSA_INIT, "router_win"), (std::vector<intptr_t>{reinterpret_cast<intptr_t>(req)}));
  // The kind is still pending from the post above, so no second record is made; the refusal is
  // logged and nothing reaches the router.
  EXPECT_EQ(o3ui_new_request("user_win", 1429, 10, kinds[0], 1), nullptr);
  EXPECT_NE(logged().find("USR_LIST_ONE already running"), std::string::npos);
  EXPECT_TRUE(take(GM_TSA_INIT, "router_win").empty());

  std::vector<std::string> handled;
  // An intermediate message, then the final answer of the kind.
  tsa *progress = tsa_alloc(nullptr, 1);
  // This record has no request number or name and does not set last. It is shown as a message but
  // does not call the handler, which is why handled has a single entry after both answers.
  progress->magic = TSA_MAGIC_ANSWER;
  progress->argv[0] = merge_str("x x I x working", nullptr);
  progress->types[0] = DTS_DSP_MESSAGE;
  EXPECT_EQ(o3ui_take_answer("user_win", 1429, progress, kinds, 2, on_answer, &handled), -1);
  EXPECT_EQ(o3ui_take_answer("user_win", 1429, answer(req->trans_num, 3, 0, "x x I x done"), kinds, 2, on_answer,
                             &handled),
            -1);
  EXPECT_EQ(handled, (std::vector<std::string>{"USR_LIST_ONE"}));
  // A failed answer does not reach the handler; a wrong count becomes a message.
  EXPECT_EQ(o3ui_take_answer("user_win", 1429, answer(req->trans_num, 2, 200, "x x E x failed"), kinds, 2,
                             on_answer, &handled),
            -1);
  EXPECT_EQ(o3ui_take_answer("user_win", 1429, answer(req->trans_num, 4, 0, "x"), kinds, 2, on_answer, &handled), -1);
  EXPECT_EQ(handled.size(), 1u);
  std::vector<intptr_t> msgs = take(GM_DSP_MESSAGE, "user_win");
  // One message for each of the four answers, in order: working, done, failed, and the wrong
  // count.
  ASSERT_EQ(msgs.size(), 4u);
  std::vector<std::string> texts;
  for (intptr_t m : msgs) {
    texts.emplace_back(reinterpret_cast<char *>(m));
    // The message carries a heap string that its receiver owns; take stands in for the window
    // here, so the test frees it.
    xmfree(reinterpret_cast<char *>(m));
  }
  EXPECT_EQ(texts[0], "x x I x working");
  EXPECT_EQ(texts[1], "x x I x done");
  // The number 1429 passed to o3ui_take_answer forms the start of the code E14290020.
  EXPECT_NE(texts[3].find(" E14290020 01USR_LIST_ONE: Received an answer containing an illegal number of arguments"),
            std::string::npos)
      << texts[3];

  // The record comes back: the kind is free again.
  tsa other{};
  // The record is matched by its address: an unrelated one gives 0 and frees no kind.
  EXPECT_EQ(o3ui_request_freed("user_win", &other, kinds, 2), 0);
  EXPECT_EQ(o3ui_request_freed("user_win", req, kinds, 2), -1);
  EXPECT_EQ(kinds[0].pending, nullptr);
  // This request is never posted, so it remains the test's to free.
  tsa *again = o3ui_new_request("user_win", 1429, 10, kinds[0], 0);
  ASSERT_NE(again, nullptr);
  tsa_free(again);
}

TEST_F(ScreenPattern, HistoryListAndStatusButton) {
  // Named lists outlive a test, so an existing one is taken before a new one is created.
  plist *hist = get_list_struct("userhst_histolst", 0);
  if (!hist) hist = create_list("userhst_histolst");
  gui_object *status = declare_button("user_histo", nullptr, 0, 0, 10, 10, 0);
  ASSERT_NE(status, nullptr);
  const std::string text(300, 'x');
  const std::string msg = "2003/05/17 14:22:09 W14230010 01TAG: " + text;
  ASSERT_EQ(o3ui_addhist("user_histo", "userhst_histo", "userhst_histolst", msg.c_str()), -1);
  ASSERT_EQ(o3ui_addhist("user_histo", "userhst_histo", "userhst_histolst", ". . I . Reading drive..."), -1);
  ASSERT_EQ(xnbrnodes(hist), 2);
  EXPECT_EQ(std::string(*xgetprop(hist->elems, "NAME")), msg);
  EXPECT_STREQ(*xgetprop(xlastelm(hist), "NAME"), ". . I . Reading drive...");
  // The list keeps the whole message, but the button shows only what follows the first four words,
  // here ". . I .", with "Status: " in front.
  EXPECT_STREQ(i_get_buttonlabel(status), "Status: Reading drive...");
  ASSERT_EQ(o3ui_addhist("user_histo", "userhst_histo", "userhst_histolst", msg.c_str()), -1);
  // The label is cut at 255 characters: 8 for "Status: " and 247 of the 300 x.
  EXPECT_EQ(std::string(i_get_buttonlabel(status)), "Status: " + text.substr(0, 247));
  EXPECT_EQ(o3ui_addhist("user_histo", "userhst_histo", "userhst_histolst", nullptr), 0);
  // Without names only the panel would change.
  EXPECT_EQ(o3ui_addhist(nullptr, nullptr, nullptr, msg.c_str()), -1);
  // Only the three good calls with names added an element; the null message and the call without
  // names added none.
  EXPECT_EQ(xnbrnodes(hist), 3);
}

TEST_F(ScreenPattern, ZoneContentAndHistoryWindow) {
  EXPECT_EQ(o3_valid_zone_content(" a "), -1);
  EXPECT_EQ(o3_valid_zone_content(""), 0);
  EXPECT_EQ(o3_valid_zone_content(nullptr), 0);
  EXPECT_EQ(o3_valid_zone_content("   "), 0);
  gui_object *w = name_to_object("user_win", 0);
  // The percent marks must come out unchanged in the log, so the text may not be used as a format
  // string.
  EXPECT_EQ(hst_win_proc(w, GM_DSP_MESSAGE, nullptr, w, 0, reinterpret_cast<intptr_t>(merge_str("a %s %n text", nullptr))), -1);
  EXPECT_NE(logged().find("a %s %n text"), std::string::npos);
  EXPECT_EQ(hst_win_proc(w, GM_INIT, nullptr, w, 0, 0), -1);
  EXPECT_EQ(hst_win_proc(w, GM_OK, nullptr, w, 0, 0), -1);
  EXPECT_EQ(hst_win_proc(w, GM_BUTTON, nullptr, w, 0, 0), 0);
}

}  // namespace
