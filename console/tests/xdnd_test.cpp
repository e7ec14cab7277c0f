// Drag-and-drop glue: reading the published content and sending the drop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xdnd.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"

namespace {

// Takes a drop through its two halves: xdnd_get splits the published text into host and remainder,
// then xdnd_send turns the remainder into a request and posts it to router_win as GM_TSA_INIT.
// Both windows are windowless objects, created only if their names are not yet known, so no
// display is needed. The tests pick the posted message out of the global queue and look at the
// record it carries. The current host is set to srv1 first, because xdnd_get compares against it.
class DragDrop : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    session_set_text(global_curhost, "srv1");
    for (const char *n : {"router_win", "tape_win"})
      if (!name_to_object(n, 0)) alloc_object(GUI_WINDOWLESS, n, sizeof(gui_object));
  }
  // The GM_TSA_INIT posted to router_win, taken out of the queue; null when none.
  static tsa *take_init() {
    for (gui_msg *m = msg_queue; m; m = m->next)
      if (m->number == GM_TSA_INIT && m->dest == name_to_object("router_win", 0)) {
        // Zeroing the number leaves the message linked in the queue but keeps a second search from
        // finding it again.
        m->number = 0;
        EXPECT_EQ(m->src, name_to_object("tape_win", 0));
        EXPECT_EQ(m->wparam, 0);
        return reinterpret_cast<tsa *>(m->lparam);
      }
    return nullptr;
  }
};

TEST_F(DragDrop, GetSplitsTheContentAndChecksTheHost) {
  // The content is a writable array because xdnd_get cuts it in place: afterwards it reads just
  // "srv1".
  char own[] = "srv1 LIBRARY 12";
  char *rest = reinterpret_cast<char *>(1);
  EXPECT_EQ(xdnd_get(own, &rest), -1);
  EXPECT_STREQ(own, "srv1");
  EXPECT_STREQ(rest, "LIBRARY 12");
  char other[] = "srv2 LIBRARY 12";
  EXPECT_EQ(xdnd_get(other, &rest), 0);
  // A foreign host gives 0, yet the remainder is still filled in, so callers have to go by the
  // result and not by rest.
  EXPECT_STREQ(rest, "LIBRARY 12");
  char word[] = "srv1";
  EXPECT_EQ(xdnd_get(word, &rest), 0);
  // rest still held "LIBRARY 12" from the call before, so the null proves it is reset when the
  // text has no blank.
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(xdnd_get(nullptr, &rest), 0);
  EXPECT_EQ(xdnd_get(own, nullptr), 0);
}

TEST_F(DragDrop, SendCarriesTheDropToTheRouter) {
  char content[] = "srv1 LIBRARY 12";
  char *rest = nullptr;
  ASSERT_EQ(xdnd_get(content, &rest), -1);
  plist *list = newlist();
  // The dragged item is an element of the list, while the drop's DST_TYPE, DST_ID and SRC_TYPE are
  // added as properties of the list itself.
  xmodprop(xaddelem(list), "SRC_ID", "7");
  tsa *req = xdnd_send("tape_win", "DRIVE", list, rest);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(take_init(), req);
  EXPECT_STREQ(req->trans_name, "DRAG_DROP_GEN");
  EXPECT_EQ(req->version, 1);
  EXPECT_STREQ(req->host, "srv1");
  EXPECT_STREQ(req->server, "OKUTRANS");
  ASSERT_EQ(req->argc, 1);
  EXPECT_EQ(req->types[0], DTS_LIST);
  // The request points at the caller's list and does not copy it, which is why both are released
  // separately at the end.
  EXPECT_EQ(req->argv[0], list);
  EXPECT_STREQ(*xlgetprop(list, "DST_TYPE"), "LIBRARY");
  EXPECT_STREQ(*xlgetprop(list, "DST_ID"), "12");
  EXPECT_STREQ(*xlgetprop(list, "SRC_TYPE"), "DRIVE");
  tsa_free(req);
  freelist(list);
}

TEST_F(DragDrop, NothingPublishedSendsNothing) {
  // The content xdnd_remove publishes.
  char content[] = "srv1 NOTHING NOTHING";
  char *rest = nullptr;
  // The host matches, so this step succeeds; it is xdnd_send that turns the NOTHING words down.
  ASSERT_EQ(xdnd_get(content, &rest), -1);
  plist *list = newlist();
  EXPECT_EQ(xdnd_send("tape_win", "DRIVE", list, rest), nullptr);
  EXPECT_EQ(xdnd_send2("tape_win", "DRIVE", list, "LIBRARY", ""), nullptr);
  EXPECT_EQ(xdnd_send2("tape_win", "DRIVE", list, "", "12"), nullptr);
  char no_blank[] = "LIBRARY";
  EXPECT_EQ(xdnd_send("tape_win", "DRIVE", list, no_blank), nullptr);
  EXPECT_EQ(xdnd_send("tape_win", "DRIVE", list, nullptr), nullptr);
  EXPECT_EQ(take_init(), nullptr);
  // The refused sends return before touching the list, so no destination properties are left on
  // it.
  EXPECT_EQ(list->props, nullptr);
  freelist(list);
  EXPECT_EQ(dnd_init(), -1);
}

}  // namespace
