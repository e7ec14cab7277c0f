// The savepack screens' tests against the stand-in: two savepacks seeded (the first
// with two trees, a reference to the second and a list-level property no window
// shows), the list window opened, a savepack chosen and loaded, and the next
// confirmation answered yes.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "console/config/savepacks.h"
#include "console/config/tests/screens_fixture.h"
#include "console/media/media_screen.h"
#include "guikit/gask_dial.h"
#include "guikit/tests/gui_later.h"

namespace configtest {

// One element of a stand-in state file.
inline std::string item(std::initializer_list<std::pair<const char *, const char *>> pairs) {
  std::string s = "ITEM\t{\n";
  for (const auto &[n, v] : pairs) s += std::string("\t\"") + n + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

class SavepackScreens : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    if (HasFatalFailure()) return;
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "demo-spk"}, {"s_cpres", "LZ1_COMPRESS"}, {"X_SERVER_ONLY", "kept"}}) +
                          item({{"SKID", "2"}, {"NAME", "other-spk"}}));
    seed("savepacks.1", item({{"FULLNAME", "127.0.0.1:/data"}}) + item({{"FULLNAME", "other-spk"}, {"SKID", "2"}}) +
                            item({{"FULLNAME", "127.0.0.1:/etc"}, {"FAMILY", "3"}}));
    seed("counters", item({{"NAME", "savepacks"}, {"LAST", "2"}}));
  }

  void open_list() {
    open("spk_win");
    ASSERT_TRUE(run_until([] { return names("spklist").find("other-spk") != std::string::npos; })) << requests();
  }
  // The savepack of that name made current and loaded.
  void choose(const char *name) {
    plist_elem *e = xlefind(get_list_struct("spklist", 0), name, "NAME");
    ASSERT_NE(e, nullptr) << name;
    if (sellist_getcurelem("spk_sel1") != e) {
      const size_t before = lines_with("SK_LIST_ONE");
      sellist_setcurelem("spk_sel1", e);
      ASSERT_TRUE(wait_lines("SK_LIST_ONE", before + 1)) << requests();
    }
    ASSERT_TRUE(run_until(
        [&] { return spk::pcurrentinfo && std::string(spk::curspkname) == name && !spk::spkname_modified[0]; }));
    settle(200);
  }
  // The next confirmation answered yes; the question's key is kept.
  void answer_yes(std::string &asked) {
    answer_next(true, [&asked](gui_askok_dial *d) { asked = d->help_token ? d->help_token : ""; });
  }
};

}  // namespace configtest
