// The users screen of the console in this process, after a typed login, against the
// stand-in: a user of every server shown and saved server by server, the session's
// own user not removable, a new user sent without a password.
#include "console/xokumen/tests/login_fixture.h"

namespace {

using consoletest::Login;
using consoletest::reports;

class Users : public Login {
 protected:
  void SetUp() override {
    Login::SetUp();
    if (HasFatalFailure()) return;
    seed("servers", "ITEM\t{\n\t\"NAME\"\t\"srv1\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"srv2\"\n}\n\n");
    seed("users", "ITEM\t{\n\t\"NAME\"\t\"admin\"\n\t\"ROLE\"\t\"administrator\"\n\t\"NODE\"\t\"*\"\n"
                  "\t\"EMAIL\"\t\"\"\n\t\"PASSWORD\"\t\"" + standintest::password_value("secret") + "\"\n}\n\n"
                  "ITEM\t{\n\t\"NAME\"\t\"oper\"\n\t\"ROLE\"\t\"operator\"\n\t\"NODE\"\t\"srv1\"\n"
                  "\t\"PASSWORD\"\t\"\"\n}\n\n");
  }
  // The users screen with its two lists filled, the user of that name shown.
  void show_user(const char *name) {
    ASSERT_TRUE(open_screen("user_win", global_rootid->name, 1));
    ASSERT_TRUE(run_until([] { return list_numelems("user_sel1_lst") == 2 && list_numelems("user_sel2_lst") == 2; }))
        << requests();
    plist_elem *e = xlefind(get_list_struct("user_sel1_lst", 0), name, "NAME");
    ASSERT_NE(e, nullptr);
    sellist_update("user_sel1", e);
    ASSERT_TRUE(run_until([&] { return zone("user_name") == name; })) << requests();
  }
  static int selected_servers() {
    int n = 0;
    for (plist_elem *s = get_list_struct("user_sel2_lst", 0)->elems; s; s = s->next)
      if (xgetprop(s, "SELECT")) ++n;
    return n;
  }
  std::string line_with(const std::string &fragment) {
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) return l;
    return "";
  }
};

TEST_F(Users, EveryServerShownSelectedAndSavedOneNodeEach) {
  log_in("admin", "secret");
  show_user("admin");
  EXPECT_EQ(selected_servers(), 2);
  EXPECT_EQ(zone("user_role"), "administrator");
  set_zonecont("user_email", "admin@example");
  upost_msg(GM_OK, "user_win", "user_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !line_with("USR_UPDATE").empty(); })) << requests();
  const std::string update = line_with("USR_UPDATE");
  EXPECT_NE(update.find("srv1"), std::string::npos) << update;
  EXPECT_NE(update.find("srv2"), std::string::npos) << update;
  EXPECT_EQ(update.find("\"*\""), std::string::npos) << update;
  EXPECT_NE(update.find("admin@example"), std::string::npos) << update;
  EXPECT_NE(update.find("-> 0"), std::string::npos) << update;
}

TEST_F(Users, OwnUserNotRemovedAndNewUserWithoutPassword) {
  log_in("admin", "secret");
  show_user("admin");
  reports().clear();
  user_remove(nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].first, "CANT_DELETE_USER");
  EXPECT_EQ(reports()[0].second, "The user admin is the session's own user and cannot be removed");
  settle();
  EXPECT_EQ(line_with("USR_REMOVE"), "");

  user_add(nullptr, nullptr, 0, nullptr);
  EXPECT_TRUE(is_sensitive(name_to_object("user_name", 0)));
  EXPECT_FALSE(is_sensitive(name_to_object("user_delete", 0)));
  set_zonecont("user_name", "newbie");
  upost_msg(GM_OK, "user_win", "user_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !line_with("USR_CREATE").empty(); })) << requests();
  const std::string create = line_with("USR_CREATE");
  EXPECT_NE(create.find("newbie"), std::string::npos) << create;
  EXPECT_NE(create.find("-> 0"), std::string::npos) << create;
  // The new user comes with the next list of the users' cache, without a password.
  ASSERT_TRUE(run_until([] { return list_numelems("user_sel1_lst") == 3; })) << requests();
  EXPECT_NE(testsupport::read_file(tree.path("standin/users")).find("\"newbie\""), std::string::npos);
}

}  // namespace

namespace {

using consoletest::Login;

class Passwords : public Users {};

TEST_F(Passwords, OwnPasswordFollowsTheSuccessfulUpdate) {
  log_in("admin", "secret");
  show_user("admin");
  ASSERT_TRUE(open_screen("pass_win", global_rootid->name, 1));
  ASSERT_TRUE(run_until([] { return zone("pass_login") == "admin"; }));
  // A wrong old password: message 86, nothing sent.
  reports().clear();
  set_zonecont("pass_oldpwd", "wrong");
  set_zonecont("pass_pwd", "fresh");
  set_zonecont("pass_pwd2", "fresh");
  upost_msg(GM_OK, "pass_win", "pass_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !reports().empty(); }));
  EXPECT_EQ(reports()[0].first, "BAD_PASSWD");
  EXPECT_EQ(zone("pass_oldpwd"), "");
  const std::string old_hash = Gsession_passwd;
  set_zonecont("pass_oldpwd", "secret");
  set_zonecont("pass_pwd", "fresh");
  set_zonecont("pass_pwd2", "fresh");
  upost_msg(GM_OK, "pass_win", "pass_win", 0, 0);
  const std::string fresh = standintest::password_value("fresh");
  ASSERT_TRUE(run_until([&] { return std::string(Gsession_passwd) == fresh; })) << requests();
  EXPECT_NE(old_hash, fresh);
  // The server keeps the new hash; the clear text went nowhere.
  EXPECT_NE(testsupport::read_file(tree.path("standin/users")).find(fresh), std::string::npos);
  EXPECT_EQ(requests().find("fresh"), std::string::npos);
  // The next session opens with it.
  const size_t sessions = lines_with("SESSION OKUTRANS");
  wpr_close_all();
  ASSERT_TRUE(open_screen("about_win", global_rootid->name, 1));
  ASSERT_TRUE(run_until([&] { return lines_with("INFO_ABOUT v1 -> 0") > 0; })) << requests();
  EXPECT_GT(lines_with("SESSION OKUTRANS"), sessions);
}

}  // namespace
