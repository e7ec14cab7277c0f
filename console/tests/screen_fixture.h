// A screen's requests and messages without X: a logged toolkit with the router and
// the screen as windowless objects, the session's host set, and the queued messages
// taken out by number and destination.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/framework/session_state.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_logged.h"

namespace consoletest {

class ScreenTest : public guitest::LoggedTest {
 protected:
  explicit ScreenTest(const char *screen) : LoggedTest(40), screen_(screen) {}
  void SetUp() override {
    LoggedTest::SetUp();
    session_set_text(global_curhost, "srv1");
    for (const char *n : {"router_win", screen_})
      if (!name_to_object(n, 0)) alloc_object(GUI_WINDOWLESS, n, sizeof(gui_object));
  }
  // Queued messages of that number to the object, taken out (lparam each).
  static std::vector<intptr_t> take(int number, const char *dest) {
    std::vector<intptr_t> out;
    for (gui_msg *m = msg_queue; m; m = m->next)
      if (m->number == number && m->dest == name_to_object(dest, 0)) {
        out.push_back(m->lparam);
        m->number = 0;
      }
    return out;
  }

  const char *screen_;
};

}  // namespace consoletest
