// The login road of the console in this process under Xvfb: server choice, login
// window, the server's check, the role list, the server window; the version gate,
// refusals, the port zone, a second login, Escape and the server list file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/xokumen/tests/login_fixture.h"
#include "testsupport/rewrite_crash.h"

namespace {

using consoletest::Login;
using consoletest::refreshed;
using consoletest::reports;

TEST_F(Login, TypedServerLoginAndPasswordLogIn) {
  start();
  open_login_window();
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return logged_in(); })) << requests();
  // The server's check first, then the role list.
  const std::string log = requests();
  EXPECT_LT(log.find("USR_VALIDATE v2 -> 0"), log.find("ROLE_LIST_ALL v2 -> 0")) << log;
  EXPECT_EQ(zone("login3_server"), "admin connected to 127.0.0.1");
  EXPECT_STREQ(Gsession_role, "administrator");
  EXPECT_STREQ(global_curhost, "127.0.0.1");
  EXPECT_STREQ(Gsession_passwd, standintest::password_value("secret").c_str());
  EXPECT_EQ(list_numelems("global_role_list"), 2);
  EXPECT_FALSE(is_created("login_win") && shown("login_win"));
  // The password's clear text is gone from its zone.
  EXPECT_EQ(zone("login_pswd"), "");
  // A host that the list lacked: at the head of server.lst.
  const std::string file = testsupport::read_file(server_list_path());
  EXPECT_EQ(file.find("\"NAME\"\t\"127.0.0.1\""), file.find("\"NAME\"")) << file;
  EXPECT_NE(file.find("127.0.0.2"), std::string::npos) << file;
}

// A link planted at the name the list was once written through: its target is never
// written, and the list itself is written whole beside it.
TEST_F(Login, ServerListIsNotWrittenThroughAPlantedLink) {
  start();
  // Written by the console's own user: only the link could lead the console there.
  const std::string victim = tree.write("home/victim", "someone else's file\n");
  const std::string dir = server_list_path().substr(0, server_list_path().rfind('/'));
  for (const char *planted : {"server.lst.new", "server.lst.tmp"})
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/" + planted).c_str()), 0) << planted;
  open_login_window();
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return logged_in(); })) << requests();
  EXPECT_EQ(testsupport::read_file(victim), "someone else's file\n");
  EXPECT_EQ(testsupport::read_file(server_list_path()),
            "ITEM\t{\n\t\"NAME\"\t\"127.0.0.1\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"127.0.0.2\"\n}\n\n");
  // A new list gets the mode a plain creation gives it, the user's umask applied.
  const mode_t mask = umask(022);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(server_list_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  // Nothing is left beside it but the links planted there.
  std::vector<std::string> beside;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("server.lst", 0) == 0) beside.push_back(e.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"server.lst", "server.lst.new", "server.lst.tmp"}));
}

// Killed at each step of its rewrite, the list is the old one or the new one, whole.
TEST_F(Login, AServerListSaveKilledAtEachStepLeavesTheOldOrTheNewListWhole) {
  start();
  const std::string path = server_list_path();
  const std::string old_list = "ITEM\t{\n\t\"NAME\"\t\"old.example\"\n}\n\n";
  const auto crashes = testsupport::crash_at_every_rewrite_step(
      [&] {
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(old_list.c_str(), f);
        std::fclose(f);
      },
      [&] { _exit(save_server_list() ? 0 : 1); }, [&] { return testsupport::read_file(path); });
  EXPECT_EQ(crashes.whole, "ITEM\t{\n\t\"NAME\"\t\"127.0.0.2\"\n}\n\n");
  const std::vector<std::string> want = {old_list, old_list, old_list, crashes.whole, crashes.whole};
  EXPECT_EQ(crashes.killed, want);  // begun, written, synced, renamed, done
}

TEST_F(Login, OldServerVersionGetsTheVersionDialog) {
  set_server_version(722944);
  start();
  open_login_window();
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return reported("BAD_SERVER"); })) << requests();
  settle();
  EXPECT_EQ(lines_with("ROLE_LIST_ALL"), 0u);
  for (const auto &r : reports()) {
    if (r.first == "BAD_SERVER") {
      EXPECT_EQ(r.second, "Bad server version '722944'.\nThis GUI can connect to server version >= 4.1.8");
    }
  }
  EXPECT_FALSE(shown("server_win"));
  EXPECT_TRUE(shown("login_win"));
}

TEST_F(Login, WrongPasswordShowsTheServersText) {
  start();
  open_login_window();
  type_login("127.0.0.1", "admin", "wrong");
  ASSERT_TRUE(run_until([&] { return reported("LOGIN ERROR"); })) << requests();
  for (const auto &r : reports()) {
    if (r.first == "LOGIN ERROR") {
      EXPECT_EQ(r.second, "Bad login");
    }
  }
  EXPECT_FALSE(shown("server_win"));
  EXPECT_EQ(lines_with("ROLE_LIST_ALL"), 0u);
}

TEST_F(Login, StoppedDaemonIsALoginErrorNotTheVersionDialog) {
  start();
  open_login_window();
  {
    standintest::AsRoot root;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;  // stopped here: the fixture has nothing left to stop
  }
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return reported("LOGIN ERROR"); }, std::chrono::seconds(30)));
  EXPECT_FALSE(reported("BAD_SERVER"));
}

TEST_F(Login, PortZoneRangeAndALoginThroughIt) {
  start({{"OKUX_USE_PORTNUM", "1"}});
  open_login_window();
  ASSERT_EQ(use_portnum, -1);
  ASSERT_TRUE(shown("login_port")) << name_to_object("login_port", 0)->flags;
  EXPECT_EQ(zone("login_port"), std::to_string(port));
  gui_object *port_zone = name_to_object("login_port", 0);
  const struct {
    const char *text;
    bool refused;
  } cases[] = {{"0", true}, {"65536", true}, {"1", false}, {"1024", false}, {"65535", false}};
  for (const auto &c : cases) {
    reports().clear();
    set_zonecont("login_port", c.text);
    send_msg(GM_ZONE_VERIFY, port_zone, name_to_object("login_win", 0), 0, 0);
    EXPECT_EQ(reported("MUST_INPUT"), c.refused) << c.text;
  }
  // Port 1 answers nothing: the router's refusal; then the daemon's high port.
  set_zonecont("login_server", "127.0.0.1");
  set_zonecont("login_name", "admin");
  set_zonecont("login_pswd", "secret");
  set_zonecont("login_port", "1");
  upost_msg(GM_OK, "login_win", "login_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return reported("LOGIN ERROR"); }, std::chrono::seconds(30)));
  EXPECT_EQ(nlpportnum, 1);
  EXPECT_FALSE(reported("BAD_SERVER"));
  set_zonecont("login_port", std::to_string(port).c_str());
  set_zonecont("login_pswd", "secret");
  upost_msg(GM_OK, "login_win", "login_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged_in(); })) << requests();
  EXPECT_EQ(nlpportnum, port);
}

// The eight caches' refreshes, as they reach the cache objects: recorded, then
// handled by the cache's own procedure.
std::map<std::string, gui_proc> &cache_procs() {
  static std::map<std::string, gui_proc> m;
  return m;
}
int cache_probe(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam) {
  if (msg == GM_REFRESH_CACHE) refreshed().push_back(obj->name);
  return cache_procs()[obj->name](obj, msg, src, dest, wparam, lparam);
}

TEST_F(Login, SecondLoginRefreshesTheCachesInOrderAndEscapeRestores) {
  start();
  // Escape before any login leaves the session empty.
  open_login_window();
  point_at("login_win");
  xtest::tap(input_, XK_Escape);
  ASSERT_TRUE(run_until([] { return !shown("login_win"); }));
  EXPECT_STREQ(Gsession_login, "");
  EXPECT_STREQ(global_curhost, "");
  EXPECT_STREQ(Gsession_role, "");
  EXPECT_EQ(zone("login3_server"), "Not connected");

  upost_msg(GM_OK, "login2_win", "login2_win", 0, 0);
  ASSERT_TRUE(run_until([] { return shown("login_win"); }));
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return logged_in(); })) << requests();
  EXPECT_TRUE(refreshed().empty());
  for (const char *c : {"buffer_tape", "buffer_pool", "buffer_savepack", "buffer_drvpk", "buffer_drive",
                        "buffer_device", "buffer_usr", "buffer_sch"}) {
    gui_object *cache = name_to_object(c, 0);
    ASSERT_TRUE(cache && cache->user_proc) << c;
    cache_procs()[c] = cache->user_proc;
    cache->user_proc = cache_probe;
  }
  // A known host's login writes nothing.
  const std::string before = testsupport::read_file(server_list_path());
  ASSERT_NE(before, "");
  std::remove(server_list_path().c_str());

  // The change of login from the server window, then Escape: the session is back.
  ASSERT_EQ(change_login(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(run_until([] { return shown("login_win"); }));
  EXPECT_EQ(zone("login_server"), "127.0.0.1");
  EXPECT_EQ(zone("login_name"), "admin");
  session_set_text(Gsession_login, "someone");
  point_at("login_win");
  xtest::tap(input_, XK_Escape);
  ASSERT_TRUE(run_until([] { return !shown("login_win"); }));
  EXPECT_STREQ(Gsession_login, "admin");
  EXPECT_STREQ(Gsession_role, "administrator");
  EXPECT_EQ(zone("login3_server"), "admin connected to 127.0.0.1") << "the session back is still connected";

  // A second login: the eight refreshes in their order.
  ASSERT_EQ(change_login(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(run_until([] { return shown("login_win"); }));
  const size_t roles_before = lines_with("ROLE_LIST_ALL");
  type_login("127.0.0.1", "admin", "secret");
  ASSERT_TRUE(run_until([&] { return lines_with("ROLE_LIST_ALL") > roles_before && refreshed().size() >= 8; }))
      << requests();
  EXPECT_EQ(refreshed(), (std::vector<std::string>{"buffer_tape", "buffer_pool", "buffer_savepack", "buffer_drvpk",
                                                   "buffer_drive", "buffer_device", "buffer_usr", "buffer_sch"}));
  EXPECT_EQ(testsupport::read_file(server_list_path()), "");
}

// This process's child started with "-clone" (0 while there is none).
static pid_t clone_child() {
  for (auto [pid, cmdline] : consoletest::children_of(getpid())) {
    for (char &c : cmdline)
      if (c == '\0') c = ' ';
    if (cmdline.rfind("xokumen ", 0) == 0 && cmdline.find(" -clone ") != std::string::npos) return pid;
  }
  return 0;
}

TEST_F(Login, CloneStartsASecondConsoleOfTheSession) {
  {
    standintest::AsRoot root;
    ASSERT_EQ(symlink(XOKUMEN_BIN, tree.path("bin/xokumen").c_str()), 0);
  }
  log_in("admin", "secret");
  const size_t validated = lines_with("USR_VALIDATE v2 -> 0"), roles = lines_with("ROLE_LIST_ALL v2 -> 0");
  ASSERT_EQ(clone(static_cast<gui_object *>(nullptr), nullptr, 0, nullptr), 0);
  // The clone is this program again with the session handed over: it logs in at once,
  // with the same login, while this console goes on.
  pid_t child = 0;
  ASSERT_TRUE(run_until_outside([&] { return (child = clone_child()) > 0; }, std::chrono::seconds(10)));
  const bool logged = run_until_outside(
      [&] { return lines_with("USR_VALIDATE v2 -> 0") > validated && lines_with("ROLE_LIST_ALL v2 -> 0") > roles; },
      std::chrono::seconds(60));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(logged) << requests();
  EXPECT_EQ(lines_with("SESSION OKUTRANS login=\"admin\" password=yes"), lines_with("SESSION OKUTRANS"));
  EXPECT_TRUE(shown("server_win"));
  // Its standard output is this console's again.
  struct stat out{}, kept{};
  ASSERT_EQ(fstat(1, &out), 0);
  ASSERT_EQ(fstat(4, &kept), 0);
  EXPECT_EQ(out.st_ino, kept.st_ino);
}

}  // namespace
