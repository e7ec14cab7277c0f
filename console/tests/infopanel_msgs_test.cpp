// The first window's information panel as the console's message functions write
// it, under Xvfb: the lines of the kinds and their clearing timers, the message
// area that o3ui_addhist scrolls, okux_xspace and the former history function.
#include "guiwidgets/tests/widget_world.h"

#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "guikit/gevent.h"
#include "guiwidgets/gip.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

namespace {
using widgettest::Widgets;

class MessagePanel : public Widgets {
 protected:
  gui_object *owner = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    if (HasFatalFailure()) return;
    // The console's own rights decide whether a screen opens: this role opens them all.
    session_set_text(Gsession_role, "operator");
    plist_elem *role = xaddelem(create_list("global_role_list"));
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
    make_main(400, 300);
    xlog_setlevel(40);
    dot("m1", 0, 0, 0, 0);
    dot("m2", 40, 8, 40, 8);
    plist *list = create_list("msg_panel_lst");
    xlmodprop(list, "MAINPROP", "NAME");
    xlmodprop(list, "IP_LINE1", "ip_err.rgb");
    xlmodprop(list, "IP_LINE2", "ip_warn.rgb");
    xlmodprop(list, "IP_LINE3", "ip_info.rgb");
    ASSERT_EQ(open_ip("login3_msgip", "main", "msg_panel_lst", "m1", "m2"), -1);
    owner = main_screen;
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int n = 1; n <= 3; ++n) {
      const char *t = ip_get_text("login3_msgip", n);
      out.push_back(t ? t : "-");
    }
    return out;
  }
};

TEST_F(MessagePanel, KindsGoToTheirLinesWithTheirTimers) {
  init_message_infopanel(owner);
  add_infopanel_msg('W', "a warning");
  add_infopanel_msg('E', "an error");
  add_infopanel_msg('I', "some news");
  add_infopanel_msg('X', "nothing");
  EXPECT_EQ(lines(), (std::vector<std::string>{"an error", "a warning", "some news"}));
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(timer_armed(owner, n)) << n;
  EXPECT_FALSE(timer_armed(owner, 0));
  clear_message_infopanel(2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"an error", "-", "some news"}));
  clear_message_infopanel(0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"-", "-", "-"}));
  okux_xspace("Can't save the savepack", "SOME_KEY");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Can't save the savepack", "-", "-"}));
  EXPECT_NE(logged().find("Enterring for Can't save the savepack"), std::string::npos);
  for (int n = 0; n <= 3; ++n) remove_timer(owner, n);
}

// With a delay of 0 the lines stay: no timer is armed.
TEST_F(MessagePanel, NoTimerWithADelayOfZero) {
  static char setting[] = "XOKUMEN_INFOPANEL_TIMEOUT=0";
  myputenv(setting);
  init_message_infopanel(owner);
  add_infopanel_msg('I', "stays");
  EXPECT_FALSE(timer_armed(owner, 3));
  EXPECT_EQ(lines()[2], "stays");
  static char reset[] = "XOKUMEN_INFOPANEL_TIMEOUT=5";
  myputenv(reset);
  init_message_infopanel(owner);
}

// o3ui_addhist scrolls each message's text into the message area with its kind's
// image and arms the owner's timer 0; the former function writes the line of the
// kind and arms that line's timer.
TEST_F(MessagePanel, HistoryScrollsTheMessageArea) {
  init_message_infopanel(owner);
  auto *p = reinterpret_cast<gui_infopanel *>(name_to_object("login3_msgip", 0));
  gui_image *error_image = p->line_images[0];
  ASSERT_NE(error_image, nullptr);
  ASSERT_EQ(o3ui_addhist(nullptr, nullptr, nullptr, "2026/12/13 02:00:00 E14230010 01TAG: first"), -1);
  ASSERT_EQ(o3ui_addhist(nullptr, nullptr, nullptr, ". . W . second"), -1);
  ASSERT_EQ(o3ui_addhist(nullptr, nullptr, nullptr, ". . I . third"), -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(timer_armed(owner, 0));
  ASSERT_EQ(o3ui_addhist(nullptr, nullptr, nullptr, ". . E . fourth"), -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"second", "third", "fourth"}));
  EXPECT_EQ(p->line_images[2], error_image);
  remove_timer(owner, 0);
  clear_message_infopanel(0);
  ASSERT_EQ(old_o3ui_addhist(nullptr, nullptr, nullptr, ". . W . by kind"), -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"-", "by kind", "-"}));
  EXPECT_TRUE(timer_armed(owner, 2));
  EXPECT_FALSE(timer_armed(owner, 0));
  EXPECT_EQ(old_o3ui_addhist(nullptr, nullptr, nullptr, nullptr), 0);
  remove_timer(owner, 2);
}
}  // namespace
