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
    // The list's own redraw may have asked for its current user already: while that
    // answer is awaited, a move only rings. Its answer is let in first (bounded), and
    // a move that rang anyway is made once more.
    run_until([] { return !zone("user_name").empty(); }, std::chrono::seconds(5));
    bool shown_now = false;
    for (int attempt = 0; attempt < 2 && !shown_now; ++attempt) {
      sellist_update("user_sel1", e);
      shown_now = run_until([&] { return zone("user_name") == name; }, std::chrono::seconds(attempt ? 20 : 10));
    }
    ASSERT_TRUE(shown_now) << requests();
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

TEST_F(Users, MovingOffAChangedUserSavesItBeforeShowingTheNext) {
  log_in("admin", "secret");
  show_user("admin");
  set_zonecont("user_email", "moved@example");
  plist_elem *oper = xlefind(get_list_struct("user_sel1_lst", 0), "oper", "NAME");
  ASSERT_NE(oper, nullptr);
  sellist_update("user_sel1", oper);
  ASSERT_TRUE(run_until([&] { return zone("user_name") == "oper"; })) << requests();
  // The edited user is sent first; the next one is asked for after the update's answer.
  const std::vector<std::string> lines = request_lines();
  size_t update = lines.size(), examine = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (update == lines.size() && lines[i].find("USR_UPDATE") != std::string::npos) update = i;
    if (lines[i].find("USR_LIST_ONE v2 T:\"oper\"") != std::string::npos) examine = i;
  }
  ASSERT_LT(update, lines.size()) << requests();
  EXPECT_LT(update, examine) << requests();
  EXPECT_NE(lines[update].find("moved@example"), std::string::npos) << lines[update];
  EXPECT_NE(lines[update].find("\"admin\""), std::string::npos) << lines[update];
  EXPECT_EQ(zone("user_email"), "");
  EXPECT_EQ(change_made(), 0);
}

TEST_F(Users, EmailFromEmptyToTextIsAChangeAndEmptyAgainstMissingIsNot) {
  log_in("admin", "secret");
  // oper has no EMAIL at all: the empty zone is no change, a text is one.
  show_user("oper");
  EXPECT_EQ(zone("user_email"), "");
  EXPECT_EQ(change_made(), 0);
  set_zonecont("user_email", "oper@example");
  EXPECT_EQ(change_made(), -1);
  set_zonecont("user_email", "");
  EXPECT_EQ(change_made(), 0);
  // admin's EMAIL is an empty text: the same.
  show_user("admin");
  EXPECT_EQ(change_made(), 0);
  set_zonecont("user_email", "admin@example");
  EXPECT_EQ(change_made(), -1);
  set_zonecont("user_email", "");
  EXPECT_EQ(change_made(), 0);
  settle();
  EXPECT_EQ(line_with("USR_UPDATE"), "");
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

TEST_F(Passwords, EmptyNewPasswordTwiceStoresAnEmptyPassword) {
  // oper has a password here: an empty old password does not pass for it.
  seed("users", "ITEM\t{\n\t\"NAME\"\t\"admin\"\n\t\"ROLE\"\t\"administrator\"\n\t\"NODE\"\t\"*\"\n"
                "\t\"PASSWORD\"\t\"" + standintest::password_value("secret") + "\"\n}\n\n"
                "ITEM\t{\n\t\"NAME\"\t\"oper\"\n\t\"ROLE\"\t\"operator\"\n\t\"NODE\"\t\"srv1\"\n"
                "\t\"PASSWORD\"\t\"" + standintest::password_value("pw") + "\"\n}\n\n");
  log_in("admin", "secret");
  const std::string session = Gsession_passwd;
  show_user("oper");
  ASSERT_TRUE(open_screen("pass_win", global_rootid->name, 1));
  ASSERT_TRUE(run_until([] { return zone("pass_login") == "oper"; }));
  reports().clear();
  upost_msg(GM_OK, "pass_win", "pass_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !reports().empty(); }));
  EXPECT_EQ(reports()[0].first, "BAD_PASSWD");
  EXPECT_TRUE(shown("pass_win"));
  // The right old password, then an empty new one twice: an empty PASSWORD is sent.
  set_zonecont("pass_oldpwd", "pw");
  upost_msg(GM_OK, "pass_win", "pass_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !line_with("USR_UPDATE").empty(); })) << requests();
  EXPECT_NE(line_with("USR_UPDATE").find("-> 0"), std::string::npos) << requests();
  const std::string users = testsupport::read_file(tree.path("standin/users"));
  const size_t oper_at = users.find("\"oper\"");
  ASSERT_NE(oper_at, std::string::npos) << users;
  const size_t begin = users.rfind("ITEM", oper_at), end = users.find('}', oper_at);
  ASSERT_NE(begin, std::string::npos) << users;
  const std::string oper_item = users.substr(begin, end - begin);
  EXPECT_NE(oper_item.find("\"PASSWORD\"\t\"\"\n"), std::string::npos) << oper_item;
  // Another user's password: the session's own stays.
  EXPECT_EQ(std::string(Gsession_passwd), session);
}

}  // namespace
