// The real console driven as a person drives it: a clone of the stand-in's admin
// login on a screen large enough for its windows side by side, the test's own X
// connection for the XTest input, and the server window found by its title.
#pragma once
#include <string>

// The fixture (and gtest) before the X headers, whose macros would clash with gtest's.
#include "console/xokumen/tests/console_fixture.h"
#include "console/xokumen/tools/tour_x.h"

namespace consoletest {

class DrivenConsole : public Console {
 protected:
  DrivenConsole() : Console(1600, 1200) {}

  // Connects the test's display, starts the console logged in as admin and waits for
  // its server window (in server_).
  void start_logged_in() {
    tour::dpy = xserver_.connect();
    ASSERT_NE(tour::dpy, nullptr);
    const std::string handover =
        clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
    start_console({"-clone", "-noinitsheet"}, &handover);
    ASSERT_TRUE(wait_requests({"OKUTRANS ROLE_LIST_ALL v2 -> 0"})) << requests() << console_output();
    server_ = tour::wait_window("Backup server");
    ASSERT_NE(server_, 0u) << console_output();
  }
  void TearDown() override {
    if (tour::dpy) XCloseDisplay(tour::dpy);
    tour::dpy = nullptr;
    Console::TearDown();
  }

  // Lines of the stand-in's request log that carry the transaction.
  size_t lines_of(const std::string &trans) {
    return tour::log_lines(tree.path("standin/requests.log"), trans).size();
  }

  Window server_ = 0;
};

}  // namespace consoletest
