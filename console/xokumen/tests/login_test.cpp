// The console in this process under Xvfb, started as main starts it, against the
// stand-in behind a real daemon on 127.0.0.1: the login road driven through XTest
// (server choice, login window, the server's check, the role list, the server
// window), the version gate, refusals, the port zone, a second login, Escape and the
// server list file.
#include <X11/keysym.h>

#include <cstring>
#include <map>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/console_fixture.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"

extern void (*xspace_observer)(const char *text, const char *key);

namespace {

// The console that is no clone takes descriptors 3 and 4 over: they are held here
// before anything else of the test opens a descriptor.
const bool descriptors_held = [] {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  if (null != 3) dup2(null, 3);
  if (null != 4) dup2(null, 4);
  if (null > 4) close(null);
  return true;
}();

std::vector<std::pair<std::string, std::string>> &reports() {
  static std::vector<std::pair<std::string, std::string>> r;
  return r;
}

// What reached the caches: their names in the order the refreshes arrived.
std::vector<std::string> &refreshed() {
  static std::vector<std::string> r;
  return r;
}

class Login : public consoletest::Console {
 protected:
  void SetUp() override {
    ASSERT_TRUE(descriptors_held);
    Console::SetUp();
    if (HasFatalFailure()) return;
    reports().clear();
    refreshed().clear();
    xspace_observer = [](const char *text, const char *key) {
      reports().emplace_back(key ? key : "", text ? text : "");
    };
    input_ = xserver_.connect();
    ASSERT_NE(input_, nullptr);
    // The console's log: in the tree's log directory for a process whose real user
    // is the super-user, as this one.
    standintest::AsRoot root;
    chmod(tree.path("log").c_str(), 0777);
  }

  void TearDown() override {
    xspace_observer = nullptr;
    if (input_) XCloseDisplay(input_);
    if (started_) {
      wpr_close_all();
      settle();
      close_appl();
      // The toolkit's handler reaps children: the fixture waits for its daemon itself.
      signal(SIGCHLD, SIG_DFL);
    }
    Console::TearDown();
  }

  // The console's start-up in this process, with preferences (NAME, value) given
  // in its environment first.
  void start(const std::vector<std::pair<std::string, std::string>> &prefs = {}) {
    for (const auto &p : prefs) setenv(p.first.c_str(), p.second.c_str(), 1);
    static char a0[] = "xokumen", a1[] = "-noinitsheet";
    static char *argv[] = {a0, a1, nullptr};
    myenviron = environ;
    ASSERT_EQ(xokumen_start(2, argv, environ), -1);
    started_ = true;
    // Failures are seen through the report hook's observer; the error dialog's own
    // nested loop would wait for an operator.
    can_display_errors = 0;
    ASSERT_TRUE(run_until([] { return shown("login2_win"); }));
  }

  static bool shown(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && (o->flags & OBJ_SHOWN) && o->display;
  }

  template <class Cond>
  bool run_until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return xtest::run_loop_until(global_rootid, cond, 1000000, limit);
  }
  void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    run_until([&] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(3));
  }

  // Input goes to the window under the pointer.
  void point_at(const char *window) {
    gui_object *o = name_to_object(window, 0);
    ASSERT_TRUE(o && o->window);
    xtest::move_into(input_, o->window, 5, 5);
  }
  void type(const std::string &text) {
    for (char c : text) xtest::tap(input_, static_cast<KeySym>(static_cast<unsigned char>(c)));
  }
  void clear_zone() {
    xtest::key(input_, XK_Control_L, true);
    xtest::tap(input_, XK_y);
    xtest::key(input_, XK_Control_L, false);
  }
  // Tab, and the keyboard focus in the zone (the server has taken the change
  // before the next keys are sent: they go where the focus is when they arrive).
  void next_zone(const char *name) {
    xtest::tap(input_, XK_Tab);
    ASSERT_TRUE(run_until([&] { return focus && !std::strcmp(focus->name, name); })) << name;
    XSync(global_rootid->display, False);
  }
  static std::string zone(const char *name) {
    const char *t = get_zonecont(name);
    return t ? t : "";
  }

  // From the server choice: Return opens the login window on the current server;
  // the three zones are typed, each checked before the next.
  void open_login_window() {
    point_at("login2_win");
    xtest::tap(input_, XK_Return);
    ASSERT_TRUE(run_until([] { return shown("login_win"); }));
  }
  void type_login(const std::string &server, const std::string &name, const std::string &password) {
    point_at("login_win");
    clear_zone();
    type(server);
    ASSERT_TRUE(run_until([&] { return zone("login_server") == server; })) << zone("login_server");
    next_zone("login_name");
    clear_zone();
    type(name);
    ASSERT_TRUE(run_until([&] { return zone("login_name") == name; })) << zone("login_name");
    next_zone("login_pswd");
    type(password);
    ASSERT_TRUE(run_until([&] { return zone("login_pswd").size() == password.size(); }));
    xtest::tap(input_, XK_Return);
  }

  bool logged_in() { return shown("server_win") && lines_with("ROLE_LIST_ALL") > 0 && !role_pending(); }
  static bool role_pending() {
    plist *roles = get_list_struct("global_role_list", 0);
    return !roles || !roles->elems;
  }
  size_t lines_with(const std::string &fragment) {
    size_t n = 0;
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
  bool reported(const std::string &key) {
    for (const auto &r : reports())
      if (r.first == key) return true;
    return false;
  }

  Display *input_ = nullptr;
  bool started_ = false;
};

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

}  // namespace
