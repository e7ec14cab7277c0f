// The toolkit's own screens that hold data widgets (the assistant, the settings
// screen) under Xvfb: the widgets' fixture with the further sections those screens
// look up, the widgets' hooks installed and the toolkit's resource file "gui.rsc"
// read as the start-up does, and a private product tree with the application "app"
// of the program "prog" and its user's home.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "guikit/chback.h"
#include "guikit/gassist.h"
#include "guikit/gask_dial.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/glabel.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/grsc.h"
#include "guikit/rsc_specobj.h"
#include "guikit/tests/gui_later.h"
#include "guikit/widget_hooks.h"
#include "guiwidgets/gwidgets.h"
#include "guiwidgets/tests/widget_world.h"
#include "runtime/progenv.h"
#include "testsupport/x_input.h"

namespace widgettest {
class ToolkitScreens : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    for (const char *section : {"TEXT", "BUTTON", "CHECK_BUTTON", "MENU", "IMAGE_BOX", "TITLE", "FRAME", "ZONE", "DIAL_BOX"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                0);
      if (std::string_view(section) == "ZONE") {
        ASSERT_EQ(add_attr_entry(1, "CURSOR", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2,
                                 guitest::SHADOW_OUT_2),
                  0);
      }
      // The question's and the notice's texts and buttons.
      if (std::string_view(section) == "DIAL_BOX") {
        ASSERT_EQ(add_attr_entry(1, "LABEL", "black", "#c0c0c0", "fixed", 0, 0), 0);
        ASSERT_EQ(add_attr_entry(2, "BUTTON", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2,
                                 guitest::SHADOW_OUT_2),
                  0);
      }
    }
    // The widgets' hooks, but the path's panel stays the recording one of the
    // fixture (its "path_panel" is no panel).
    auto path_panel = pfn_ip_update_list;
    install_widget_hooks();
    shadow_entry[0] = {8, NO_SHADOW, 0, 0};
    pfn_ip_update_list = path_panel;
    home = tree.home();
    product = tree.root();
    myhome = home.data();
    dirvusk = product.data();
    nomapplic = const_cast<char *>("app");
    argv0 = const_cast<char *>("prog");
    // As the start-up: the modules register their procedures before the files are read.
    ASSERT_EQ(init_assist(), -1);
    ASSERT_EQ(init_chprf(), -1);
    ASSERT_EQ(init_specobj(), -1);
    ASSERT_EQ(init_menus(), -1);
    ASSERT_EQ(read_rsc_file(OKU_SOURCE_DIR "/guikit/data/gui.rsc", 0), -1) << ::testing::PrintToString(testhooks::keyed_texts());
    testhooks::clear();
  }
  // Reads a further resource file of that content.
  void read_rsc_text(const std::string &name, const std::string &text) {
    ASSERT_EQ(read_rsc_file(tree.write(name, text).c_str(), 0), -1) << text;
  }
  // A click in the middle of the object's window.
  void click_on(gui_object *o) {
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->window, 0u);
    xtest::move_into(input, o->window, o->width / 2, o->height / 2);
    xtest::click(input, 1);
  }
  // Runs the loop until every message posted so far, and every input sent before,
  // is delivered.
  bool settle_queue() {
    sync_all();
    return run_until([] { return msg_queue == nullptr; });
  }
  // Answers the next yes/no question from inside its loop, with a click on YES or
  // NO once the dialog is on the screen; questions counts the questions answered.
  void answer_next_question(bool yes) {
    guitest::later(0, [this, yes] {
      gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
      if (!d || !(d->header.flags & OBJ_SHOWN)) return false;
      ++questions;
      asked.push_back(i_get_labelcont(d->message) ? i_get_labelcont(d->message) : "");
      XSync(dpy, False);
      click_on(yes ? d->yes_button : d->no_button);
      return true;
    });
  }
  int questions = 0;
  std::vector<std::string> asked;  // the questions' texts
  std::string home, product;
};
}  // namespace widgettest
