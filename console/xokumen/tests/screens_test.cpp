// The server administration screen and the about window of the console in this
// process, after a typed login, against the stand-in.
#include "console/xokumen/tests/login_fixture.h"
#include "guikit/gimage.h"
#include "guikit/gimbox.h"
#include "guikit/gstartup.h"

namespace {

using consoletest::Login;
using consoletest::reports;

class Screens : public Login {
 protected:
  void open(const char *screen) {
    ASSERT_TRUE(open_screen(screen, global_rootid->name, 1));
    ASSERT_TRUE(run_until([&] { return shown(screen); }));
  }
  static std::vector<std::string> lines(const char *list) {
    std::vector<std::string> out;
    plist *l = get_list_struct(list, 0);
    for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
      char **v = xgetprop(e, "NAME");
      out.push_back(v && *v ? *v : "");
    }
    return out;
  }
  void seed_hosts() {
    seed("hosts",
         "ITEM\t{\n\t\"NOM\"\t\"alpha\"\n\t\"VNAME\"\t\"alpha-v\"\n\t\"INETADDR\"\t\"10.0.0.1\"\n\t\"PORT\"\t\"617\"\n"
         "\t\"VERSION\"\t\"5.2\"\n}\n\n"
         "ITEM\t{\n\t\"NOM\"\t\"bravo\"\n}\n\n"
         "ITEM\t{\n\t\"NOM\"\t\"charlie\"\n\t\"INETADDR\"\t\"10.0.0.3\"\n}\n\n");
  }
};

TEST_F(Screens, HostsListedInReverseWithUnknownColumnsAndRemovedByShownName) {
  seed_hosts();
  log_in("admin", "secret");
  open("servadmin_win");
  ASSERT_TRUE(run_until([] { return list_numelems("servadmin_sel1_lst") == 3; })) << requests();
  // The answer holds the hosts as the transport hands a list over, the state file's
  // last first (charlie, bravo, alpha); the screen lists them the other way round.
  EXPECT_EQ(lines("servadmin_sel1_lst"),
            (std::vector<std::string>{"alpha-v\t10.0.0.1\t617\t5.2", "bravo\tunknown\tunknown\tunknown",
                                      "charlie\t10.0.0.3\tunknown\tunknown"}));
  EXPECT_NE(requests().find("ADMIN_GET_HOSTLIST v2 T:\"2\" -> 0"), std::string::npos) << requests();
  EXPECT_TRUE(is_sensitive(name_to_object("servadmin_remove_client", 0)));
  // The host shown under its VNAME: removed by that name, then listed again.
  plist *shown_list = get_list_struct("servadmin_sel1_lst", 0);
  ASSERT_TRUE(sellist_setcurelem("servadmin_sel1", xlefind(shown_list, "alpha-v", "NOM")));
  answer(true);
  servadmin_remove_client(nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(asked(), "Are you sure you want to remove the host 'alpha-v' from the index and the database");
  ASSERT_TRUE(run_until([] { return list_numelems("servadmin_sel1_lst") == 2; })) << requests();
  EXPECT_NE(requests().find("ADMIN_REMOVE_HOST_FROM_INDEX v1 T:\"alpha-v\" -> 0"), std::string::npos) << requests();
}

TEST_F(Screens, RemovalInsensitiveWithoutTheRight) {
  seed_hosts();
  log_in("oper", "");
  open("servadmin_win");
  ASSERT_TRUE(run_until([] { return list_numelems("servadmin_sel1_lst") == 3; })) << requests();
  EXPECT_FALSE(is_sensitive(name_to_object("servadmin_remove_client", 0)));
}

TEST_F(Screens, AboutShowsBothVersionsAndRingsWhilePending) {
  log_in("admin", "secret");
  open("about_win");
  EXPECT_EQ(zone("about_interface_vers"), std::string("Console: ") + okux_version + ", toolkit " + get_gui_version());
  ASSERT_TRUE(run_until([] { return !zone("about_server_vers").empty(); })) << requests();
  EXPECT_EQ(zone("about_server_vers"), "Server 127.0.0.1: Okumen 5.2.0");
  // A refresh while one runs sends nothing more.
  const size_t before = lines_with("INFO_ABOUT");
  info_about();
  info_about();
  settle();
  EXPECT_EQ(lines_with("INFO_ABOUT"), before + 1);
  // An answer list without VERSION empties the zone.
  plist *none = newlist();
  info_about_examine(none);
  freelist(none);
  EXPECT_EQ(zone("about_server_vers"), "");
}

TEST_F(Screens, ConsolePicturesAreFound) {
  log_in("admin", "secret");
  // The windows' icon, the start-up picture in the about window, the status images.
  EXPECT_NE(Gicon_pixmap, 0u);
  open("about_win");
  gui_imbox *box = as_imbox(name_to_object("about_image", 0));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->image, nullptr);
  int width = 0, height = 0;
  image_size(box->image, &width, &height);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 84);
  for (const char *name : {"info-ok11.rgb", "info-warning11.rgb", "info-error11.rgb"}) {
    gui_image *image = find_image(global_rootid, name, -1, -1);
    ASSERT_NE(image, nullptr) << name;
    image_size(image, &width, &height);
    EXPECT_EQ(width, 11) << name;
    EXPECT_EQ(height, 11) << name;
  }
}

}  // namespace
