// The client administration windows against the stand-in, which passes the
// requests on the host "host1" to that host's okuadmin through the daemon on
// 127.0.0.1: the host list with its generations, removals and the detailed view,
// the add-client window, the settings window, the value editor in the client and
// plug-in configuration windows, and a plug-in password kept out of every log.
#include <fcntl.h>

#include <filesystem>
#include <memory>

// The fixture first: it brings gtest before Xlib, whose X.h defines None.
#include "console/config/tests/screens_fixture.h"

#include "console/backup_restore/o3nav.h"
#include "console/config/admin.h"
#include "guikit/gask_dial.h"
#include "guikit/tests/gui_later.h"
#include "guikit/gbutton.h"
#include "guikit/gmenu.h"
#include "guiwidgets/gstree.h"

namespace {

std::string item(std::initializer_list<std::pair<std::string, std::string>> props) {
  std::string text = "ITEM\t{\n";
  for (const auto &[name, value] : props) text += "\t\"" + name + "\"\t\"" + value + "\"\n";
  return text + "}\n\n";
}

class AdminWindows : public configtest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    symlink(OKUADMIN_BIN, tree.path("bin/okuadmin").c_str());
    tree.write("etc/services", tree.read("etc/services") + "OKUADMIN okuadmin okuadmin\n");
    // The host's administration service runs as the super-user, who may write the
    // daemon's and the plug-ins' settings.
    tree.write("etc/proxy.cfg", "[OKUADMIN] *, * root\n*, * *\n");
    tree.write("etc/hosts.oku", "");
    write_settings("OKUMENDLOGLEVEL \"20\"\nMAX_LOGSIZE \"500000\"\nNLP_HOSTNAME \"localhost\"\n");
    std::filesystem::create_directories(tree.path("okumend/okufs"));
    tree.write("okumend/okufs/okufs_admin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"fs\">\n"
               "<okuml:vars name=\"COMPRESS\" type_desc=\"BOOL\" default=\"1\" conf_file=\"okumend/okufs/okufs.cfg\""
               " description=\"Compress\\nthe stream\"/>\n"
               "<okuml:vars name=\"MODE\" type_desc=\"fast, safe\" default=\"safe\""
               " conf_file=\"okumend/okufs/okufs.cfg\" description=\"Mode\"/>\n"
               "<okuml:vars name=\"ODD\" type_desc=\"bool\" default=\"x\" conf_file=\"okumend/okufs/okufs.cfg\""
               " description=\"Fits no form\"/>\n"
               "</okuml:pref_vars>\n");
    tree.write("okumend/okufs/okufs.cfg", "COMPRESS \"0\"\nMODE \"fast\"\nODD \"y\"\n");
    // One plug-in of the daemon, with a password among its settings.
    std::filesystem::create_directories(tree.path("etc/plugin/pgdb"));
    tree.write("etc/plugin/pgdb/plugin.cfg", "<?xml version=\"1.0\"?>\n<okuml:plugin SERVER=\"PGDB\" BIN=\"pgdb\""
                                             " NAME=\"pgdb\" VERSION=\"6.1\" TYPE=\"1\"/>\n");
    tree.write("etc/plugin/pgdb/pgdb_admin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"pgdb\">\n"
               "<okuml:vars name=\"DBPASS\" type_desc=\"PASSWD\" default=\"\" conf_file=\"etc/plugin/pgdb/pgdb.cfg\""
               " description=\"Password\"/>\n"
               "<okuml:vars name=\"DBUSER\" type_desc=\"STRING\" default=\"pg\""
               " conf_file=\"etc/plugin/pgdb/pgdb.cfg\" description=\"User\"/>\n"
               "</okuml:pref_vars>\n");
    tree.write("etc/plugin/pgdb/pgdb.cfg", "DBPASS \"old-Secret1\"\nDBUSER \"postgres\"\n");
    seed("hosts", item({{"NAME", "old4"}, {"NOM", "old4"}, {"ADMIN_VERSION", "BEFORE_V5"}}) +
                      item({{"NAME", "old5"}, {"NOM", "old5"}, {"ADMIN_VERSION", "V5_0"}}) +
                      item({{"NAME", "host1"}, {"NOM", "host1"}, {"ID", "7"}, {"ADMIN_VERSION", "AFTER_V5_0"},
                            {"VNAME", "host1-v"}, {"INETADDR", "127.0.0.1"}, {"PORT", std::to_string(port)},
                            {"ADDRESS", "127.0.0.1"}, {"PORT_NUMBER", std::to_string(port)}}) +
                      item({{"NAME", "far"}, {"NOM", "far"}, {"ADDRESS", "127.0.0.1"},
                            {"PORT_NUMBER", std::to_string(port)}}));
  }

  void TearDown() override {
    stop_client_host();
    Screens::TearDown();
  }

  // A client host of its own: a second product tree whose okumend, on its own
  // loopback port, forks its okuadmin; restarting it never touches the daemon that
  // forks the stand-in. Its entry "client" in the stand-in's host list.
  void start_client_host() {
    standintest::AsRoot root;
    client_ = std::make_unique<testsupport::ProductTree>();
    if (!client_hold_) client_hold_ = std::make_unique<daemontest::PortHold>();
    client_port_ = client_hold_->port();
    client_->write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(client_port_) +
                                          "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n"
                                          "OKUMENDLOGLEVEL \"20\"\n");
    client_->write("etc/services", "OKUADMIN okuadmin okuadmin\n");
    client_->write("etc/auth.cfg", "* x ALLOW * *\n");
    client_->write("etc/proxy.cfg", "[OKUADMIN] *, * root\n*, * *\n");
    client_->write("etc/admin.cfg", "127.0.0.2:0\n");
    symlink(OKUMEND_BIN, client_->path("bin/okumend").c_str());
    symlink(OKUADMIN_BIN, client_->path("bin/okuadmin").c_str());
    client_->install_lang();
    const std::string out = client_->path("tmp/okumend.out");
    client_pid_ = fork();
    if (client_pid_ == 0) {
      FILE *o = std::freopen(out.c_str(), "a", stdout);
      FILE *e = std::freopen(out.c_str(), "a", stderr);
      if (!o || !e) _exit(127);
      execl(client_->path("bin/okumend").c_str(), "okumend", "start", static_cast<char *>(nullptr));
      _exit(127);
    }
    // The second tree set the environment for its daemon: this process goes on in
    // the first one.
    setenv("OKUMEN_DIR", tree.root().c_str(), 1);
    setenv("OKUMEND_DIR", tree.daemon_dir().c_str(), 1);
    setenv("HOME", tree.home().c_str(), 1);
    setenv("NLHOME", tree.home().c_str(), 1);
    setenv("TMPDIR", tree.path("tmp").c_str(), 1);
    ASSERT_TRUE(daemontest::wait_until([this] { return !daemontest::port_free(client_port_); }))
        << client_->read("tmp/okumend.out");
    seed("hosts", tree.read("standin/hosts") + item({{"NAME", "client"}, {"NOM", "client"}, {"ADDRESS", "127.0.0.1"},
                                                       {"PORT_NUMBER", std::to_string(client_port_)}}));
  }
  // The client host's daemon, the first one and the one a restart left.
  void stop_client_host() {
    if (!client_) return;
    standintest::AsRoot root;
    for (pid_t p : {client_pid_, static_cast<pid_t>(std::atoi(client_->read("etc/okumend.pid").c_str()))}) {
      // A restarted daemon's command line is a bare "okumend start": its environment
      // names the tree it serves.
      const std::string env = testsupport::read_file("/proc/" + std::to_string(p) + "/environ");
      if (p <= 0 || env.find("OKUMEN_DIR=" + client_->root() + std::string(1, '\0')) == std::string::npos) continue;
      kill(p, SIGTERM);
      if (!daemontest::wait_until([&] { return daemontest::process_ended(p); }, 10)) kill(p, SIGKILL);
    }
    if (client_pid_ > 0) waitpid(client_pid_, nullptr, 0);
    client_.reset();
  }
  // A file of the client host's tree, the super-user's.
  std::string client_file(const std::string &rel) {
    standintest::AsRoot root;
    return client_->read(rel);
  }
  // Waits until the client host's daemon was replaced by a new one.
  bool client_restarted() {
    return daemontest::wait_until([this] {
      const pid_t now = std::atoi(client_file("etc/okumend.pid").c_str());
      return now > 0 && now != client_pid_ && !daemontest::process_ended(now);
    });
  }

  void open_hosts(int count = 4) {
    login();
    open("adminmain_win");
    ASSERT_TRUE(wait_lines("ADMIN_GET_HOSTLIST v2 T:\"1\" -> 0", 1)) << requests();
    ASSERT_TRUE(run_until([count] { return list_numelems("adminmain_sel1_lst") == count; }));
  }
  static plist_elem *host(const char *name) {
    plist *l = get_list_struct("adminmain_sel1_lst", 0);
    return l ? xlefind(l, name, "NAME") : nullptr;
  }
  void select_host(const char *name) {
    ASSERT_NE(host(name), nullptr) << name;
    sellist_setcurelem("adminmain_sel1", host(name));
  }
  // Answers yes to the next question.
  void yes_later(bool &asked) {
    answer_next(true, [&asked](gui_askok_dial *) { asked = true; });
  }
  static std::string prop(plist_elem *e, const char *name) {
    char **v = e ? xgetprop(e, name) : nullptr;
    return v && *v ? *v : "-";
  }
  static plist_elem *value(const char *list, const char *propname) {
    plist *l = get_list_struct(list, 0);
    return l ? xlefind(l, propname, "PROPNAME") : nullptr;
  }
  // Makes the value current in its selection list, as a click on it does.
  void select_value(const char *sellist, const char *list, const char *propname, const char *window) {
    plist_elem *e = value(list, propname);
    ASSERT_NE(e, nullptr) << propname << " in " << names(list);
    (void)window;
    sellist_update(sellist, e);
    ASSERT_TRUE(run_until([&] { return sellist_getcurelem(sellist) == e; }));
    settle(200);
  }

  // A button's action as its release runs it: the menu item the resource file gives
  // it, whose function is the registered action.
  static void press(const char *button) {
    gui_object *b = name_to_object(button, 0);
    gui_button *bb = b ? as_button(b) : nullptr;
    ASSERT_TRUE(bb && bb->param) << button;
    ASSERT_TRUE(is_sensitive(b)) << button;
    ASSERT_EQ(execute_item(b, bb->param), -1) << button;
  }
  // The type code the no-backup tree shows for an entry of its current directory.
  static std::string tree_type(const char *entry) {
    plist *l = stree_get_list("admin_nobackup_config_nav_adminnav_tree");
    return prop(l ? xlefind(l, entry, "NOM") : nullptr, "ISDIR");
  }

  std::unique_ptr<testsupport::ProductTree> client_;
  std::unique_ptr<daemontest::PortHold> client_hold_;
  int client_port_ = 0;
  pid_t client_pid_ = -1;
};

// The standard output (the router's trace) into a file while it lives. The test's
// own failure reports go to the standard output too: when the test failed meanwhile,
// the file's lines that are no trace are written to the standard error at the end.
struct TraceFile {
  explicit TraceFile(const std::string &path) : path(path) {
    std::fflush(stdout);
    saved = dup(1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
  }
  ~TraceFile() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (!::testing::Test::HasFailure()) return;
    const std::string text = testsupport::read_file(path);
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      const std::string line = text.substr(at, nl - at);
      if (line.find("Failure") != std::string::npos || line.rfind("../", 0) == 0 || line.rfind("  ", 0) == 0 ||
          line.rfind("Value of", 0) == 0 || line.rfind("Expected", 0) == 0 || line.rfind("Which is", 0) == 0)
        std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  std::string path;
  int saved;
};

TEST_F(AdminWindows, HostListGenerationsDetailsAndRemovals) {
  open_hosts();
  int unselectable = 0;
  for (const char *name : {"old4", "old5"}) {
    EXPECT_EQ(prop(host(name), "INSENS") + prop(host(name), "DONT_GREY"), "11") << name;
    unselectable += prop(host(name), "INSENS") == "1";
  }
  EXPECT_EQ(unselectable, 2);
  EXPECT_EQ(prop(host("old4"), "GUI_ICON"), "admin_v4.rgb");
  EXPECT_EQ(prop(host("old5"), "GUI_ICON"), "admin_v50.rgb");
  EXPECT_EQ(prop(host("host1"), "GUI_ICON") + prop(host("host1"), "INSENS"), "info-ok11.rgb-");
  EXPECT_EQ(prop(host("far"), "GUI_ICON"), "-");

  // The detailed view: the hosts in reverse order, "unknown" where a field lacks.
  upost_msg(GM_STATE_MODIFIED, "adminmain_detail", "adminmain_win", 1, reinterpret_cast<intptr_t>("adminmain_detail"));
  ASSERT_TRUE(run_until([] { return shown("adminmain_sel2"); }));
  EXPECT_FALSE(shown("adminmain_sel1"));
  EXPECT_EQ(names("adminmain_sel2_lst"), "far\tunknown\tunknown\tunknown;host1-v\t127.0.0.1\t" + std::to_string(port) +
                                             "\tunknown;old5\tunknown\tunknown\tunknown;old4\tunknown\tunknown\tunknown;");
  upost_msg(GM_STATE_MODIFIED, "adminmain_detail", "adminmain_win", 2, reinterpret_cast<intptr_t>("adminmain_detail"));
  ASSERT_TRUE(run_until([] { return shown("adminmain_sel1"); }));

  // A host without ID is removed with one value, one with an ID with two; the
  // list is asked for again after each.
  bool asked = false;
  select_host("far");
  yes_later(asked);
  EXPECT_EQ(admin_remove_client(), -1);
  EXPECT_TRUE(asked);
  ASSERT_TRUE(wait_lines("ADMIN_GET_HOSTLIST", 2)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_REMOVE_HOST_FROM_HOSTLIST v1 T:\"far\" -> 0\n"), std::string::npos)
      << requests();
  ASSERT_TRUE(run_until([] { return list_numelems("adminmain_sel1_lst") == 3; }));
  asked = false;
  select_host("host1");
  yes_later(asked);
  EXPECT_EQ(admin_remove_client(), -1);
  ASSERT_TRUE(wait_lines("ADMIN_GET_HOSTLIST", 3)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_REMOVE_HOST_FROM_HOSTLIST v1 T:\"host1\" T:\"7\" -> 0\n"),
            std::string::npos)
      << requests();

  // Without a selected host the openers only ring.
  admin_refresh_sel(nullptr);
  EXPECT_EQ(list_numelems("adminmain_sel1_lst"), 0);
  EXPECT_EQ(admin_client_info(), 0);
  settle(200);
  EXPECT_FALSE(shown("admin_client_info_win"));
}

TEST_F(AdminWindows, AddClientOffersThePortAndSendsDecimalTexts) {
  start_client_host();
  open_hosts(5);
  open("add_client_win");
  EXPECT_EQ(zone("add_client_cliport"), "617");
  set_zonecont("add_client_add_client_zone", "client");
  set_zonecont("add_client_cliport", std::to_string(client_port_).c_str());
  bool asked = false;
  yes_later(asked);
  EXPECT_EQ(add_client(), -1);
  EXPECT_TRUE(asked);
  ASSERT_TRUE(wait_lines("ADMIN_ADD_CLIENT", 1)) << requests();
  const std::string p = std::to_string(port), c = std::to_string(client_port_);
  EXPECT_EQ(last_line("OKUTRANS ADMIN_ADD_CLIENT"),
            "OKUTRANS ADMIN_ADD_CLIENT v1 T:\"client\" T:\"127.0.0.1\" T:\"" + p + "\" T:\"" + c + "\" -> 0");
  // The host's okuadmin made it a client of the server and restarted its daemon.
  EXPECT_NE(requests().find("relay SESSION OKUADMIN 127.0.0.1:" + c + "\nrelay OKUADMIN OKUADMIN_ADD_CLIENT v1 T:\"127.0.0.1\" T:\"" + p + "\" -> 0"),
            std::string::npos)
      << requests();
  EXPECT_EQ(client_file("etc/admin.cfg"), "127.0.0.1:" + p + "\n");
  EXPECT_TRUE(client_restarted());
  // The host list is not asked again after an addition.
  settle(300);
  EXPECT_EQ(lines_with("ADMIN_GET_HOSTLIST"), 1u);
}

TEST_F(AdminWindows, SettingsChangedOneAtATime) {
  start_client_host();
  open_hosts(5);
  select_host("host1");
  // First an answer without a private hosts file: its trio is hidden.
  seed("info.lst", "\"VERSION\"\t\"9.9\"\n\"SERVNAME\"\t\"srv\"\n\"OKUMENDLOGLEVEL\"\t\"5\"\n");
  script("ADMIN_GET_CLIENT_INFO", "last\nint 0\nmsg read\nlist info.lst\n");
  ASSERT_EQ(admin_client_info(), -1);
  ASSERT_TRUE(run_until([] { return zone("admin_client_info_loglevel") == "5"; }));
  EXPECT_EQ(zone("admin_client_info_version"), "9.9");
  for (const char *o : {"admin_client_info_hostfile", "admin_client_info_hostfile_lab",
                        "admin_client_info_change_hostfile", "admin_client_info_cliport"})
    EXPECT_FALSE(shown(o)) << o;
  EXPECT_TRUE(shown("admin_client_info_change_loglevel"));
  EXPECT_TRUE(shown("admin_client_info_version"));
  EXPECT_FALSE(shown("admin_client_info_change_srvport"));

  // The host's own answer, relayed.
  upost_msg(GM_REFRESH, "admin_client_info_win", "admin_client_info_win", 0, 0);
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_GET_CLIENT_INFO v1 -> 0", 1)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_GET_CLIENT_INFO v1 T:\"host1\" -> 0\nrelay SESSION OKUADMIN"),
            std::string::npos)
      << requests();
  ASSERT_TRUE(run_until([] { return zone("admin_client_info_loglevel") == "20"; }));
  EXPECT_EQ(zone("admin_client_info_machine"), "host1");
  EXPECT_EQ(zone("admin_client_info_cliport"), std::to_string(port));
  EXPECT_TRUE(shown("admin_client_info_change_hostfile"));

  // An emptied SERVNAME sends nothing; an emptied PORT_NUMBER is sent empty (to a
  // scripted answer: the daemon keeps its port).
  set_zonecont("admin_client_info_servname", "");
  EXPECT_EQ(change_servname(), 0);
  script("ADMIN_SET_CLIENT_INFO", "last\nint 0\nmsg kept\n");
  set_zonecont("admin_client_info_cliport", "");
  EXPECT_EQ(change_cliport(), -1);
  ASSERT_TRUE(wait_lines("ADMIN_SET_CLIENT_INFO", 1)) << requests();
  EXPECT_EQ(last_line("ADMIN_SET_CLIENT_INFO"),
            "OKUTRANS ADMIN_SET_CLIENT_INFO v1 T:\"host1\" L:{PORT_NUMBER=\"\"|} -> 0");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_INFO", 3)) << requests();

  // A change relayed to the host: its settings file holds it, and the new read
  // shows it.
  ASSERT_TRUE(run_until([] { return zone("admin_client_info_loglevel") == "20"; }));
  set_zonecont("admin_client_info_loglevel", "30");
  EXPECT_EQ(change_loglevel(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_INFO", 4)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_SET_CLIENT_INFO v1 T:\"host1\" L:{OKUMENDLOGLEVEL=\"30\"|} -> 0\n"
                            "relay SESSION OKUADMIN 127.0.0.1:" + std::to_string(port) +
                            "\nrelay OKUADMIN OKUADMIN_SET_CLIENT_INFO v1 L:{OKUMENDLOGLEVEL=\"30\"|} -> 0\n"),
            std::string::npos)
      << requests();
  EXPECT_NE(tree.read("etc/okumend.cfg").find("OKUMENDLOGLEVEL \"30\""), std::string::npos) << tree.read("etc/okumend.cfg");
  ASSERT_TRUE(run_until([] { return zone("admin_client_info_loglevel") == "30"; }));

  // Another host chosen in the window's own list becomes the host list's choice,
  // and the restart then asks about it.
  plist_elem *other = host("client");
  sellist_update("admin_client_info_sel1", other);
  ASSERT_TRUE(wait_lines("ADMIN_GET_CLIENT_INFO v1 T:\"client\" -> 0", 1)) << requests();
  EXPECT_EQ(sellist_getcurelem("adminmain_sel1"), other);
  bool asked = false;
  yes_later(asked);
  EXPECT_EQ(restart_okumend(), -1);
  EXPECT_TRUE(asked);
  // The relay logs the restart it passed on after the stand-in logged the request.
  ASSERT_TRUE(wait_lines("relay OKUMEND OKU_RESTART", 1)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_RESTART_OKUMEND v1 T:\"client\" -> 0\nrelay SESSION OKUMEND 127.0.0.1:" +
                            std::to_string(client_port_) + "\nrelay OKUMEND OKU_RESTART v1 -> -\n"),
            std::string::npos)
      << requests();
  EXPECT_TRUE(client_restarted());
}

TEST_F(AdminWindows, ValuesAppliedResetAndEachWindowItsOwnEditor) {
  open_hosts();
  select_host("host1");
  ASSERT_EQ(admin_client_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_CONFIG v1 T:\"host1\" -> 0", 1)) << requests();
  ASSERT_TRUE(run_until([] { return list_numelems("admin_client_config_conf_lst") == 3; }));
  // The values in the reverse of the answer's order (okuadmin answers them in the
  // reverse of its description file's), each line with its padded columns.
  EXPECT_EQ(names("admin_client_config_conf_lst"),
            "COMPRESS\t    0\t         1;MODE\t fast\t      safe;ODD\t    y\t         x;");
  // Each value's properties, in the order the editor and the set request find them.
  std::string chain;
  for (plist_prop *p = value("admin_client_config_conf_lst", "MODE")->props; p; p = p->next)
    chain += std::string(p->name) + ";";
  EXPECT_EQ(chain, "DEFAULT;CURVAL;CONF_FILE;TYPE_DESC;DESCRIPTION;PROPNAME;NAME;");
  // The no-backup navigator is pointed at the host's file tree.
  plist *nav = get_list_struct("admin_nobackup_config_nav_adminnav_list", 0);
  ASSERT_NE(nav, nullptr);
  char **startdir = xlgetprop(nav, "STARTDIR");
  EXPECT_STREQ(startdir ? *startdir : "", "host1!file:");

  // A BOOL: the false toggle set from "0"; applied as "1", the host's file holds it.
  select_value("admin_client_config_client_conf_sel", "admin_client_config_conf_lst", "COMPRESS",
               "admin_client_config_win");
  ASSERT_TRUE(shown("admin_client_config_bool_true"));
  EXPECT_EQ(get_state("admin_client_config_bool_false"), 1);
  EXPECT_EQ(names("admin_client_config_desc_ed_lst"), "Compress;the stream;");
  set_state("admin_client_config_bool_true", 1);
  EXPECT_EQ(apply_set_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_CONFIG", 2)) << requests();
  EXPECT_NE(last_line("ADMIN_SET_CLIENT_CONFIG").find("PROPVAL=\"1\""), std::string::npos) << requests();
  EXPECT_NE(tree.read("okumend/okufs/okufs.cfg").find("COMPRESS \"1\""), std::string::npos);

  // Reset sends the default whatever the editor shows.
  ASSERT_TRUE(run_until([] { return list_numelems("admin_client_config_conf_lst") == 3; }));
  select_value("admin_client_config_client_conf_sel", "admin_client_config_conf_lst", "MODE",
               "admin_client_config_win");
  EXPECT_TRUE(shown("admin_client_config_value"));
  EXPECT_EQ(zone("admin_client_config_value"), "fast");
  EXPECT_EQ(reset_set_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_SET_CLIENT_CONFIG", 2)) << requests();
  EXPECT_NE(last_line("OKUTRANS ADMIN_SET_CLIENT_CONFIG").find("PROPVAL=\"safe\""), std::string::npos);

  // A TYPE_DESC of no form: no editor, nothing sent.
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_CONFIG", 3)) << requests();
  ASSERT_TRUE(run_until([] { return list_numelems("admin_client_config_conf_lst") == 3; }));
  select_value("admin_client_config_client_conf_sel", "admin_client_config_conf_lst", "ODD",
               "admin_client_config_win");
  EXPECT_EQ(apply_set_config(), 0);
  EXPECT_EQ(reset_set_config(), 0);

  // With the plug-in window open on a text value, the client window's apply still
  // reads its own BOOL editor.
  select_value("admin_client_config_client_conf_sel", "admin_client_config_conf_lst", "COMPRESS",
               "admin_client_config_win");
  ASSERT_EQ(admin_plugin_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_PLUGIN_CONFIG v1 T:\"host1\" T:\"pgdb\" -> 0", 1)) << requests();
  ASSERT_TRUE(run_until([] { return list_numelems("admin_plugin_config_conf_lst") == 2; }));
  select_value("admin_plugin_config_plugin_conf_sel", "admin_plugin_config_conf_lst", "DBUSER",
               "admin_plugin_config_win");
  EXPECT_EQ(zone("admin_plugin_config_string"), "postgres");
  set_state("admin_client_config_bool_true", 2);
  set_state("admin_client_config_bool_false", 1);
  EXPECT_EQ(apply_set_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_SET_CLIENT_CONFIG", 3)) << requests();
  EXPECT_NE(last_line("OKUTRANS ADMIN_SET_CLIENT_CONFIG").find("PROPNAME=\"COMPRESS\""), std::string::npos);
  EXPECT_NE(last_line("OKUTRANS ADMIN_SET_CLIENT_CONFIG").find("PROPVAL=\"0\""), std::string::npos) << requests();
}

// The client window's five editors stand at one place: while no value has been
// chosen (here the host's answer brings none), none of them shows.
TEST_F(AdminWindows, NoEditorBeforeAValue) {
  open_hosts();
  select_host("host1");
  script("ADMIN_GET_CLIENT_CONFIG", "last\nint 0\nmsg read\n");
  ASSERT_EQ(admin_client_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_CLIENT_CONFIG v1 T:\"host1\" -> 0", 1)) << requests();
  settle(200);
  ASSERT_TRUE(shown("admin_client_config_win"));
  EXPECT_EQ(list_numelems("admin_client_config_conf_lst"), 0);
  for (const char *editor : {"admin_client_config_value", "admin_client_config_value_spin",
                             "admin_client_config_bool_true", "admin_client_config_bool_false",
                             "admin_client_config_string"})
    EXPECT_FALSE(shown(editor)) << editor;
}

TEST_F(AdminWindows, PluginsAndAPasswordKeptOutOfTheLogs) {
  auto trace = std::make_unique<TraceFile>(tree.path("tmp/trace.out"));
  login({{"OKUX_TSA_DEBUG", "1"}});
  open("adminmain_win");
  ASSERT_TRUE(run_until([] { return list_numelems("adminmain_sel1_lst") == 4; }));
  select_host("host1");
  ASSERT_EQ(admin_plugin_config(), -1);
  ASSERT_TRUE(wait_lines("relay OKUMEND OKU_PLUGINLIST v1 -> -", 1)) << requests();
  ASSERT_TRUE(run_until([] { return list_numelems("admin_plugin_config_conf_lst") == 2; }));
  EXPECT_EQ(names("admin_plugin_config_sel1_lst"), "pgdb;");
  EXPECT_EQ(zone("admin_plugin_config_plugversion"), "6.1");
  EXPECT_FALSE(shown("admin_plugin_config_check"));
  EXPECT_EQ(names("admin_plugin_config_conf_lst"), "DBPASS\t<password>\t          ;DBUSER\tpostgres\t        pg;");

  // The password is edited in the password zone only and reaches the plug-in's file.
  select_value("admin_plugin_config_plugin_conf_sel", "admin_plugin_config_conf_lst", "DBPASS",
               "admin_plugin_config_win");
  ASSERT_TRUE(shown("admin_plugin_config_passwd"));
  EXPECT_FALSE(shown("admin_plugin_config_string"));
  EXPECT_EQ(zone("admin_plugin_config_passwd"), "old-Secret1");
  set_zonecont("admin_plugin_config_passwd", "n3w-Secret2");
  EXPECT_EQ(apply_set_plugin_config(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_PLUGIN_CONFIG", 2)) << requests();
  EXPECT_NE(tree.read("etc/plugin/pgdb/pgdb.cfg").find("DBPASS \"n3w-Secret2\""), std::string::npos);
  EXPECT_NE(last_line("OKUTRANS ADMIN_SET_PLUGIN_CONFIG").find("PROPVAL=***"), std::string::npos) << requests();

  // A plug-in that offers a check shows the button.
  seed("check.lst", "\"CHECK\"\t\"1\"\n" +
                        item({{"NAME", "PART"}, {"CURVAL", "2"}, {"DEFAULT", "1"}, {"TYPE_DESC", "1..5"},
                              {"CONF_FILE", "etc/x.cfg"}}) +
                        item({{"NAME", "LEVEL"}, {"CURVAL", "2"}, {"DEFAULT", "1"}, {"DESCRIPTION", "Level"},
                              {"TYPE_DESC", "1..5"}, {"CONF_FILE", "etc/x.cfg"}}));
  script("ADMIN_GET_PLUGIN_CONFIG", "last\nint 0\nmsg checked\nlist check.lst\n");
  // The stand-in logs a request before it answers: the read that the change started
  // may still be running, and a refresh meanwhile only rings. Refreshed until a read
  // goes out.
  const size_t reads = lines_with("OKUTRANS ADMIN_GET_PLUGIN_CONFIG");
  auto next_refresh = std::chrono::steady_clock::now();
  ASSERT_TRUE(run_until([&] {
    if (lines_with("OKUTRANS ADMIN_GET_PLUGIN_CONFIG") > reads) return true;
    if (std::chrono::steady_clock::now() >= next_refresh) {
      upost_msg(GM_REFRESH, "admin_plugin_config_win", "admin_plugin_config_win", 0, 0);
      next_refresh = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }
    return false;
  })) << requests();
  ASSERT_TRUE(run_until([] { return shown("admin_plugin_config_check"); })) << requests();
  EXPECT_EQ(names("admin_plugin_config_conf_lst"), "LEVEL\t    2\t         1;")
      << "a value without DESCRIPTION is left out";
  // The check goes to the host's okuadmin, which asks the plug-in's server (there is
  // none here: refused), and a second one is refused while it runs.
  EXPECT_EQ(check_set_plugin_config(), -1);
  EXPECT_EQ(check_set_plugin_config(), 0);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_CHECK_PLUGIN_CONFIG v1 T:\"host1\" T:\"pgdb\" -> ", 1)) << requests();
  EXPECT_EQ(lines_with("OKUTRANS ADMIN_CHECK_PLUGIN_CONFIG"), 1u);
  EXPECT_NE(requests().find("relay OKUADMIN OKUADMIN_CHECK_PLUGIN_CONFIG v1 T:\"pgdb\" -> "), std::string::npos)
      << requests();

  // The scripted document: nodes of TYPE "0" and "4" left out, the others in reverse
  // order, "< v5.2" without VERSION.
  seed("plugins.xml", "<?xml version=\"1.0\"?>\n<okuml:plugin BIN=\"zero\" TYPE=\"0\"/>\n"
                      "<okuml:plugin BIN=\"one\" TYPE=\"1\"/>\n<okuml:plugin BIN=\"four\" TYPE=\"4\"/>\n"
                      "<okuml:plugin BIN=\"two\" TYPE=\"2\" VERSION=\"5.3\"/>\n");
  script("ADMIN_GET_PLUGINLIST", "last\nxml plugins.xml\n");
  plugin_screen_init("admin_plugin_config_win");
  ASSERT_TRUE(run_until([] { return names("admin_plugin_config_sel1_lst") == "two;one;"; }))
      << names("admin_plugin_config_sel1_lst");
  plist *plugins = get_list_struct("admin_plugin_config_sel1_lst", 0);
  EXPECT_EQ(prop(xlefind(plugins, "one", "NAME"), "VERSION"), "< v5.2");

  trace.reset();
  wpr_close_all();
  settle(200);
  for (const std::string &where : {tree.read("tmp/trace.out"), requests(), console_log()}) {
    EXPECT_EQ(where.find("n3w-Secret2"), std::string::npos) << where;
    EXPECT_EQ(where.find("old-Secret1"), std::string::npos) << where;
  }
  EXPECT_NE(tree.read("tmp/trace.out").find("ADMIN_SET_PLUGIN_CONFIG"), std::string::npos);
}

TEST_F(AdminWindows, EncryptedTreesAddedViewedChangedAndRemoved) {
  auto trace = std::make_unique<TraceFile>(tree.path("tmp/trace.out"));
  login({{"OKUX_TSA_DEBUG", "1"}});
  open("adminmain_win");
  ASSERT_TRUE(run_until([] { return list_numelems("adminmain_sel1_lst") == 4; }));
  select_host("host1");
  ASSERT_EQ(crypt_config(), -1);
  ASSERT_TRUE(run_until([] { return shown("admin_crypt_config_win"); }));
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_CRYPT_GET_CRYPTREE v1 -> ", 1)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE v1 T:\"host1\" -> "), std::string::npos);
  // No tree yet: nothing to view or remove.
  settle(300);
  EXPECT_EQ(list_numelems("admin_crypt_config_cryptsel_lst"), 0);
  for (const char *b : {"admin_crypt_config_view_keys", "admin_crypt_config_remove_crypt"})
    EXPECT_FALSE(is_sensitive(name_to_object(b, 0))) << b;
  EXPECT_EQ(get_state("admin_crypt_config_dont_remove"), 1);

  const std::string dir = tree.path("tmp");
  const std::string k1 = dir + "/first.key", k2 = dir + "/second.key", k3 = dir + "/third.key";
  open("add_crypt_win");
  // A DES zone of blanks is refused and sends nothing.
  set_zonecont("add_crypt_dir_zone", (dir + "/first").c_str());
  set_zonecont("add_crypt_crypt_file_zone", k1.c_str());
  set_zonecont("add_crypt_DES_zone", "   ");
  EXPECT_EQ(apply_crypt(), 0);
  // Both keys; a second add while the first runs only rings.
  set_zonecont("add_crypt_DES_zone", "des-Key11");
  set_zonecont("add_crypt_FISH_zone", "fish-Key12");
  EXPECT_EQ(apply_crypt(), -1);
  EXPECT_EQ(apply_crypt(), 0);
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_CRYPT_ADD v1 ", 1)) << requests();
  EXPECT_EQ(lines_with("OKUTRANS ADMIN_CRYPT_ADD"), 1u);
  EXPECT_NE(last_line("OKUTRANS ADMIN_CRYPT_ADD").find("DES=*** "), std::string::npos) << requests();
  ASSERT_TRUE(run_until([&] {
    standintest::AsRoot root;
    return testsupport::read_file(k1) == "\nDES\t\"des-Key11\"\nFISH\t\"fish-Key12\"";
  }));
  // Empty keys: the element carries the directory and the key file only.
  for (const auto &[d, k] : {std::pair{"/second", k2}, std::pair{"/third", k3}}) {
    const size_t before = lines_with("relay OKUADMIN OKUADMIN_CRYPT_ADD");
    set_zonecont("add_crypt_dir_zone", (dir + d).c_str());
    set_zonecont("add_crypt_crypt_file_zone", k.c_str());
    set_zonecont("add_crypt_DES_zone", "");
    set_zonecont("add_crypt_FISH_zone", "");
    // Once the previous add has ended.
    ASSERT_TRUE(run_until([] { return apply_crypt() == -1; }));
    ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_CRYPT_ADD", before + 1)) << requests();
    const std::string line = last_line("OKUTRANS ADMIN_CRYPT_ADD");
    EXPECT_EQ(line.find("DES="), std::string::npos) << line;
    EXPECT_EQ(line.find("FISH="), std::string::npos) << line;
    EXPECT_NE(line.find("DIRNAME=\"" + dir + d + "\""), std::string::npos) << line;
  }
  // Nothing refreshed the tree list. Asked again: the host answers its trees last
  // first, and the window shows them in the reverse order of the answer.
  EXPECT_EQ(lines_with("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE"), 1u);
  upost_msg(GM_REFRESH, "admin_crypt_config_win", "admin_crypt_config_win", 0, 0);
  ASSERT_TRUE(run_until([] { return list_numelems("admin_crypt_config_cryptsel_lst") == 3; })) << requests();
  EXPECT_EQ(names("admin_crypt_config_cryptsel_lst"),
            dir + "/first\t" + k1 + ";" + dir + "/second\t" + k2 + ";" + dir + "/third\t" + k3 + ";");
  EXPECT_TRUE(name_to_object("admin_crypt_config_view_keys", 0)->flags & OBJ_SENSITIVE);

  // The key view of the first tree, then its DES key dropped.
  plist *trees = get_list_struct("admin_crypt_config_cryptsel_lst", 0);
  plist_elem *first = xlefind(trees, k1.c_str(), "CRYPTFILENAME");
  ASSERT_NE(first, nullptr);
  sellist_setcurelem("admin_crypt_config_sel1", first);
  open("view_keys_win");
  ASSERT_TRUE(run_until([] { return zone("view_keys_FISH_zone") == "fish-Key12"; })) << requests();
  EXPECT_EQ(zone("view_keys_DES_zone"), "des-Key11");
  EXPECT_EQ(zone("view_keys_crypt_file_zone"), k1);
  EXPECT_EQ(zone("view_keys_dir_zone"), dir + "/first");
  for (const char *z : {"view_keys_dir_zone", "view_keys_crypt_file_zone"})
    EXPECT_FALSE(is_sensitive(name_to_object(z, 0))) << z;
  EXPECT_NE(requests().find("OKUTRANS ADMIN_CRYPT_VIEW_KEYS v1 T:\"host1\" T:\"" + k1 + "\" -> 0"), std::string::npos)
      << requests();
  set_zonecont("view_keys_DES_zone", "");
  set_zonecont("view_keys_FISH_zone", "fish-Key13");
  const size_t gets = lines_with("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE");
  EXPECT_EQ(modify_crypt(), -1);
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_CRYPT_MODIFY", 1)) << requests();
  ASSERT_TRUE(run_until([&] {
    standintest::AsRoot root;
    return testsupport::read_file(k1) == "\nFISH\t\"fish-Key13\"";
  }));
  EXPECT_NE(last_line("OKUTRANS ADMIN_CRYPT_MODIFY").find("L:{CRYPTFILENAME=\"" + k1 + "\" FISH=***|} -> 2"),
            std::string::npos)
      << requests();
  settle(300);
  EXPECT_EQ(lines_with("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE"), gets);
  upost_msg(GM_OK, "view_keys_win", "view_keys_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("view_keys_win"); }));
  EXPECT_EQ(zone("view_keys_FISH_zone"), "");

  // Removal with nothing selected: the current tree, after the question; the key
  // files stay while the toggle is on, and go with it off.
  for (const auto &[tree_key, keep] : {std::pair{k3, true}, std::pair{k2, false}}) {
    plist_elem *e = xlefind(get_list_struct("admin_crypt_config_cryptsel_lst", 0), tree_key.c_str(), "CRYPTFILENAME");
    ASSERT_NE(e, nullptr) << tree_key;
    sellist_setcurelem("admin_crypt_config_sel1", e);
    set_state("admin_crypt_config_dont_remove", keep ? 1 : 2);
    const size_t before = lines_with("relay OKUADMIN OKUADMIN_CRYPT_REMOVE");
    const size_t lists = lines_with("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE");
    bool asked = false;
    yes_later(asked);
    EXPECT_EQ(admin_remove_crypt(), -1);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_CRYPT_REMOVE", before + 1)) << requests();
    const std::string line = last_line("OKUTRANS ADMIN_CRYPT_REMOVE");
    EXPECT_EQ(line.find("REMOVE_CRYPTFILE"), keep ? std::string::npos : line.find("REMOVE_CRYPTFILE=\"1\""))
        << line;
    EXPECT_NE(line.find("CRYPTFILENAME=\"" + tree_key + "\""), std::string::npos) << line;
    ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_CRYPT_GET_CRYPTREE", lists + 1)) << requests();
    // The stand-in has answered the new listing; the console shows it once the
    // removed tree is gone from its list.
    ASSERT_TRUE(run_until([&] {
      plist *shown_trees = get_list_struct("admin_crypt_config_cryptsel_lst", 0);
      return list_numelems("admin_crypt_config_cryptsel_lst") > 0 &&
             !xlefind(shown_trees, tree_key.c_str(), "CRYPTFILENAME");
    })) << requests();
    standintest::AsRoot root;
    EXPECT_EQ(std::filesystem::exists(tree_key), keep) << tree_key;
  }
  ASSERT_TRUE(run_until([] { return list_numelems("admin_crypt_config_cryptsel_lst") == 1; }));

  // The add window shows no earlier keys when opened again.
  upost_msg(GM_OK, "add_crypt_win", "add_crypt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("add_crypt_win"); }));
  open("add_crypt_win");
  EXPECT_EQ(zone("add_crypt_DES_zone") + zone("add_crypt_FISH_zone"), "");

  trace.reset();
  wpr_close_all();
  settle(200);
  for (const std::string &where : {tree.read("tmp/trace.out"), requests(), console_log()})
    for (const char *key : {"des-Key11", "fish-Key12", "fish-Key13"})
      EXPECT_EQ(where.find(key), std::string::npos) << key << " in " << where;
  EXPECT_NE(tree.read("tmp/trace.out").find("ADMIN_CRYPT_ADD"), std::string::npos);
}

TEST_F(AdminWindows, MachineInformationWmiPagesAndWfp) {
  open_hosts();
  select_host("host1");
  ASSERT_EQ(admin_machine_info(), -1);
  ASSERT_TRUE(run_until([] { return shown("admin_machine_info_win"); }));
  // The host's own answer, relayed: its items, then "Machine Name" last; no WMI.
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_GET_MACHINE_INFO v1 -> 0", 1)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_GET_MACHINE_INFO v1 T:\"host1\" -> 0"), std::string::npos);
  ASSERT_TRUE(run_until([] { return list_numelems("admin_machine_info_info_lst") == 3; }));
  const std::string rows = names("admin_machine_info_info_lst");
  EXPECT_EQ(rows.rfind("Machine Name\thost1;"), rows.size() - std::strlen("Machine Name\thost1;")) << rows;
  EXPECT_EQ(rows.find("System\tLinux"), 0u) << rows;
  EXPECT_FALSE(shown("admin_machine_info_wmi_get"));
  EXPECT_FALSE(shown("admin_machine_info_wfp_get"));

  // A host that offers WMI shows both buttons.
  seed("machine.lst", "\"WMI\"\t\"1\"\n" + item({{"NAME", "Cpu"}, {"VALUE", "4"}}));
  script("ADMIN_GET_MACHINE_INFO", "last\nint 0\nmsg read\nlist machine.lst\n");
  upost_msg(GM_REFRESH, "admin_machine_info_win", "admin_machine_info_win", 0, 0);
  ASSERT_TRUE(run_until([] { return shown("admin_machine_info_wmi_get"); })) << requests();
  EXPECT_TRUE(shown("admin_machine_info_wfp_get"));
  EXPECT_EQ(names("admin_machine_info_info_lst"), "Cpu\t    4;Machine Name\thost1;");

  // The class list, then a class of three result lists paged 2, 3, 4, 2.
  seed("classes.lst", item({{"NAME", "Disk"}, {"WMIID", "w-disk"}}) + item({{"NAME", "Cpu"}, {"WMIID", "w-cpu"}}));
  script("ADMIN_WMI_GET", "last\nint 0\nmsg classes\nlist classes.lst\n");
  EXPECT_EQ(wmi_next(), 0);
  ASSERT_EQ(wmi_get(), -1);
  ASSERT_TRUE(run_until([] { return list_numelems("admin_wmi_get_sel1_lst") == 2; })) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_WMI_GET v1 T:\"host1\" -> 0"), std::string::npos);
  EXPECT_FALSE(shown("admin_wmi_get_next"));
  // The list announces its first class, which is asked for at once (the host has
  // no WMI: refused).
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_WMI_GET v1 T:\"w-disk\" -> ", 1)) << requests();
  settle(200);
  for (const char *page : {"p2", "p3", "p4"}) seed(std::string(page) + ".lst", item({{"NAME", page}, {"VALUE", "v"}}));
  script("ADMIN_WMI_GET", "last\nint 0\nmsg values\nlist p2.lst\nlist p3.lst\nlist p4.lst\n");
  plist_elem *cpu = xlefind(get_list_struct("admin_wmi_get_sel1_lst", 0), "w-cpu", "WMIID");
  ASSERT_NE(cpu, nullptr);
  sellist_update("admin_wmi_get_sel1", cpu);
  ASSERT_TRUE(run_until([] { return names("admin_wmi_get_info_lst") == "p2\t    v;"; })) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_WMI_GET v1 T:\"host1\" T:\"w-cpu\" -> 0"), std::string::npos);
  EXPECT_TRUE(shown("admin_wmi_get_next"));
  for (const char *page : {"p3", "p4", "p2"}) {
    EXPECT_EQ(wmi_next(), -1);
    EXPECT_EQ(names("admin_wmi_get_info_lst"), std::string(page) + "\t    v;");
  }
  // Another class while one is asked for: the running one is aborted, a new one sent.
  plist_elem *disk = xlefind(get_list_struct("admin_wmi_get_sel1_lst", 0), "w-disk", "WMIID");
  const size_t before = lines_with("OKUTRANS ADMIN_WMI_GET");
  sellist_update("admin_wmi_get_sel1", cpu);
  sellist_update("admin_wmi_get_sel1", disk);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_WMI_GET v1 T:\"host1\" T:\"w-disk\"", 2)) << requests();
  settle(300);
  EXPECT_LE(lines_with("OKUTRANS ADMIN_WMI_GET"), before + 2);
  upost_msg(GM_OK, "admin_wmi_get_win", "admin_wmi_get_win", 0, 0);

  // The WFP list as the stand-in's script gives it; without one, the refusal only.
  seed("wfp.lst", item({{"NAME", "wfp-one"}}));
  script("ADMIN_WFP_GET", "last\nint 0\nmsg wfp\nlist wfp.lst\n");
  ASSERT_EQ(wfp_get(), -1);
  ASSERT_TRUE(run_until([] { return names("admin_wfp_get_sel1_lst") == "wfp-one;"; })) << requests();
  upost_msg(GM_OK, "admin_wfp_get_win", "admin_wfp_get_win", 0, 0);

  // Another host in the window's own list moves the host list's current host along.
  plist_elem *far = host("far");
  sellist_update("admin_machine_info_sel1", far);
  ASSERT_TRUE(run_until([&] { return sellist_getcurelem("adminmain_sel1") == far; }));
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_MACHINE_INFO v1 T:\"far\"", 1)) << requests();
}

TEST_F(AdminWindows, NobackupListSearchedAgainWithThePulseAndEntriesRemoved) {
  open_hosts();
  select_host("host1");
  ASSERT_EQ(listall_dir(), -1);
  ASSERT_TRUE(run_until([] { return shown("admin_nobackup_listall_win"); }));
  // Opening asks the host alone, relayed.
  ASSERT_TRUE(wait_lines("relay OKUADMIN OKUADMIN_GET_NOBACKUP_INFO v1 -> ", 1)) << requests();
  EXPECT_NE(requests().find("OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"host1\" -> "), std::string::npos);
  EXPECT_FALSE(shown("admin_nobackup_listall_pbar"));
  // The console takes the opening's last answer before a search of the same kind can go.
  ASSERT_TRUE(run_until([] { return !listall_searching(); })) << requests();

  // A new search sends "1" and pulses the bar until its last answer, a refused one too.
  locked("ADMIN_GET_NOBACKUP_INFO", 1, 3);
  EXPECT_EQ(listall_do_refresh(), -1);
  EXPECT_TRUE(shown("admin_nobackup_listall_pbar"));
  EXPECT_EQ(listall_do_refresh(), 0);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"host1\" T:\"1\" -> 3", 1)) << requests();
  ASSERT_TRUE(run_until([] { return !shown("admin_nobackup_listall_pbar"); }));
  EXPECT_EQ(lines_with("T:\"host1\" T:\"1\""), 1u);

  seed("dirs.lst", item({{"NAME", "/data/b"}}) + item({{"NAME", "/data/a"}}));
  script("ADMIN_GET_NOBACKUP_INFO", "last\nint 0\nmsg found\nlist dirs.lst\n");
  EXPECT_EQ(listall_do_refresh(), -1);
  ASSERT_TRUE(run_until([] { return list_numelems("adminmain_listall_lst") == 2; })) << requests();
  ASSERT_TRUE(run_until([] { return !shown("admin_nobackup_listall_pbar"); }));
  EXPECT_NE(requests().find("ADMIN_GET_NOBACKUP_INFO v1 T:\"host1\" T:\"1\" -> 0"), std::string::npos);

  // Nothing selected: the current entry alone, without a question; the list is
  // asked for again without "1".
  plist_elem *a = xlefind(get_list_struct("adminmain_listall_lst", 0), "/data/a", "NAME");
  ASSERT_NE(a, nullptr);
  sellist_setcurelem("admin_nobackup_listall_listall_sel", a);
  const size_t asked = lines_with("OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"host1\" -> ");
  script("ADMIN_DEL_OKU_NOBACKUP", "last\nint 0\nmsg removed\n");
  EXPECT_EQ(listall_remove(), -1);
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_DEL_OKU_NOBACKUP", 1)) << requests();
  EXPECT_EQ(last_line("OKUTRANS ADMIN_DEL_OKU_NOBACKUP"),
            "OKUTRANS ADMIN_DEL_OKU_NOBACKUP v1 T:\"host1\" L:{|[NAME=\"/data/a\"]} -> 0");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"host1\" -> ", asked + 1)) << requests();
  upost_msg(GM_OK, "admin_nobackup_listall_win", "admin_nobackup_listall_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("admin_nobackup_listall_win"); }));
}

// The host's file tree as the stand-in lists it for the relayed host (its directories
// under the test's tree): marking and unmarking a directory puts the marker file into
// it and takes it out, an absolute exclusion goes into the host's exclusion list and
// out again, each success re-reads the directory, whose listing shows the new state.
TEST_F(AdminWindows, NobackupTreeMarksAndExcludesTheHostsDirectories) {
  const std::string files = tree.path("files");
  {
    standintest::AsRoot root;
    std::filesystem::create_directories(files + "/keep");
    std::filesystem::create_directories(files + "/other");
    tree.write("files/plain.txt", "x");
    tree.write("okumend/okufs/okufs_exclude.lst", "");
  }
  open_hosts();
  select_host("host1");
  ASSERT_EQ(nobackup_config_nav(), -1);
  ASSERT_TRUE(run_until([] { return shown("admin_nobackup_config_nav_win"); }));
  // The tree starts at the host's file plug-in, whose one volume is "/"; the
  // navigator's messages come to this window meanwhile.
  ASSERT_TRUE(wait_lines("OKUNAV_LIST v1 I:0 T:\"host1!file:\"", 1)) << requests();
  EXPECT_STREQ(msg_win, "admin_nobackup_config_nav_win");
  ASSERT_TRUE(run_until([] { return tree_type("/") == "v"; })) << requests();
  const std::string dir = "host1!file:" + files;
  ASSERT_EQ(stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", dir.c_str(), "keep"), -1) << requests();
  EXPECT_EQ(tree_type("keep"), "d");
  EXPECT_EQ(tree_type("plain.txt"), "NON");
  // The directory's listing asked the host for its exclusions.
  EXPECT_NE(requests().find("relay OKUADMIN OKUADMIN_GET_ABSEXCL_INFO v1 -> 0"), std::string::npos) << requests();

  // Marked through its button: the path as a text, relayed; the marker is in the
  // directory and the directory, read again, shows it.
  const size_t listed = lines_with("T:\"" + dir + "\"");
  press("admin_nobackup_config_nav_exclude_dir");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_CREATE_OKU_NOBACKUP", 1)) << requests();
  EXPECT_EQ(last_line("OKUTRANS ADMIN_CREATE_OKU_NOBACKUP"),
            "OKUTRANS ADMIN_CREATE_OKU_NOBACKUP v1 T:\"host1\" T:\"" + files + "/keep\" -> 0");
  EXPECT_EQ(last_line("relay OKUADMIN OKUADMIN_CREATE_OKU_NOBACKUP"),
            "relay OKUADMIN OKUADMIN_CREATE_OKU_NOBACKUP v1 T:\"" + files + "/keep\" -> 0");
  EXPECT_TRUE(std::filesystem::exists(files + "/keep/.OKU_NOBACKUP"));
  ASSERT_TRUE(wait_lines("T:\"" + dir + "\"", listed + 1)) << requests();
  ASSERT_TRUE(run_until([] { return tree_type("keep") == "n"; })) << requests();

  // Unmarked: a LIST of one NAME; the marker is gone.
  ASSERT_EQ(stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", dir.c_str(), "keep"), -1);
  press("admin_nobackup_config_nav_include_dir");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_DEL_OKU_NOBACKUP", 1)) << requests();
  EXPECT_EQ(last_line("OKUTRANS ADMIN_DEL_OKU_NOBACKUP"),
            "OKUTRANS ADMIN_DEL_OKU_NOBACKUP v1 T:\"host1\" L:{|[NAME=\"" + files + "/keep\"]} -> 0");
  EXPECT_FALSE(std::filesystem::exists(files + "/keep/.OKU_NOBACKUP"));
  ASSERT_TRUE(run_until([] { return tree_type("keep") == "d"; })) << requests();

  // Excluded outright and taken back: the host's exclusion list holds the path, no
  // file goes into the directory.
  ASSERT_EQ(stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", dir.c_str(), "other"), -1);
  press("admin_nobackup_config_nav_absolute_exclude_dir");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_CREATE_ABSOLUTE_EXCLUSION", 1)) << requests();
  EXPECT_EQ(last_line("OKUTRANS ADMIN_CREATE_ABSOLUTE_EXCLUSION"),
            "OKUTRANS ADMIN_CREATE_ABSOLUTE_EXCLUSION v1 T:\"host1\" T:\"" + files + "/other\" -> 0");
  EXPECT_NE(tree.read("okumend/okufs/okufs_exclude.lst").find("\"" + files + "/other\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(files + "/other"));
  ASSERT_TRUE(run_until([] { return tree_type("other") == "m"; })) << requests();
  ASSERT_EQ(stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", dir.c_str(), "other"), -1);
  press("admin_nobackup_config_nav_absolute_include_dir");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_REMOVE_ABSOLUTE_EXCLUSION", 1)) << requests();
  EXPECT_EQ(last_line("OKUTRANS ADMIN_REMOVE_ABSOLUTE_EXCLUSION"),
            "OKUTRANS ADMIN_REMOVE_ABSOLUTE_EXCLUSION v1 T:\"host1\" L:{|[NAME=\"" + files + "/other\"]} -> 0");
  EXPECT_EQ(tree.read("okumend/okufs/okufs_exclude.lst").find(files + "/other"), std::string::npos);
  ASSERT_TRUE(run_until([] { return tree_type("other") == "d"; })) << requests();

  // A refused change leaves the tree as it is: no new listing, no marker.
  ASSERT_EQ(stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", dir.c_str(), "keep"), -1);
  const size_t before = lines_with("OKUNAV_LIST");
  locked("ADMIN_CREATE_OKU_NOBACKUP", 1, 3);
  press("admin_nobackup_config_nav_exclude_dir");
  ASSERT_TRUE(wait_lines("OKUTRANS ADMIN_CREATE_OKU_NOBACKUP v1 T:\"host1\" T:\"" + files + "/keep\" -> 3", 1))
      << requests();
  settle(300);
  EXPECT_EQ(lines_with("OKUNAV_LIST"), before) << requests();
  EXPECT_FALSE(std::filesystem::exists(files + "/keep/.OKU_NOBACKUP"));

  // Closed: the navigator's messages go back to its own window.
  upost_msg(GM_OK, "admin_nobackup_config_nav_win", "admin_nobackup_config_nav_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("admin_nobackup_config_nav_win"); }));
  EXPECT_STREQ(msg_win, "o3nav_win");
}

// A role without the right of ADMIN_DEL_OKU_NOBACKUP: moving in the no-backup list
// never makes its remove button sensitive, and the tree's two include buttons stay
// insensitive; the marker's creation is still offered.
TEST_F(AdminWindows, NobackupRemovalNeedsItsRight) {
  seed("roles", "ITEM\t{\n\t\"NAME\"\t\"administrator\"\n\t\"ANY_SCREEN\"\t\"1\"\n\t\"ANY_TRANSACTION\"\t\"1\"\n"
                "\t\"ADMIN_DEL_OKU_NOBACKUP\"\t\"0\"\n}\n\n");
  seed("dirs.lst", item({{"NAME", "/data/b"}}) + item({{"NAME", "/data/a"}}));
  script("ADMIN_GET_NOBACKUP_INFO", "last\nint 0\nmsg found\nlist dirs.lst\n");
  open_hosts();
  select_host("host1");
  ASSERT_EQ(listall_dir(), -1);
  ASSERT_TRUE(run_until([] { return list_numelems("adminmain_listall_lst") == 2; })) << requests();
  EXPECT_FALSE(is_sensitive(name_to_object("admin_nobackup_listall_listall_remove", 0)));
  plist *dirs = get_list_struct("adminmain_listall_lst", 0);
  for (const char *d : {"/data/a", "/data/b"}) {
    sellist_setcurelem("admin_nobackup_listall_listall_sel", xlefind(dirs, d, "NAME"));
    settle(100);
    EXPECT_FALSE(is_sensitive(name_to_object("admin_nobackup_listall_listall_remove", 0))) << d;
  }
  upost_msg(GM_OK, "admin_nobackup_listall_win", "admin_nobackup_listall_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("admin_nobackup_listall_win"); }));

  ASSERT_EQ(nobackup_config_nav(), -1);
  ASSERT_TRUE(run_until([] { return shown("admin_nobackup_config_nav_win"); }));
  for (const char *b : {"admin_nobackup_config_nav_include_dir", "admin_nobackup_config_nav_absolute_include_dir"})
    EXPECT_FALSE(is_sensitive(name_to_object(b, 0))) << b;
  for (const char *b : {"admin_nobackup_config_nav_exclude_dir", "admin_nobackup_config_nav_absolute_exclude_dir"})
    EXPECT_TRUE(is_sensitive(name_to_object(b, 0))) << b;
}

}  // namespace

namespace {

// The main job's tour program against the same stand-in: the client hosts, the
// settings of "host1" relayed to its okuadmin, its daemon's log level changed and
// read back, its configuration values; then, in a directory of the test's tree, an
// encrypted tree with two keys and its keys viewed, a directory marked as not to be
// backed up, and the machine information; with its screenshots.
TEST_F(AdminWindows, TheToursProgramChangesTheLogLevel) {
  // The log directory is the one every process of the test may write.
  const std::string shots = tree.path("log");
  const std::string files = tree.path("files");
  {
    standintest::AsRoot root;
    std::filesystem::create_directories(files + "/secret");
    std::filesystem::create_directories(files + "/scratch");
  }
  EXPECT_EQ(run_tour(ADMIN_TOUR_BIN,
                     {shots, "127.0.0.1", "admin", "secret", std::to_string(port), "host1", "30", files}),
            0)
      << requests();
  const std::string log = requests();
  for (const char *fragment :
       {"OKUTRANS ADMIN_GET_HOSTLIST v2 T:\"1\" -> 0\n", "OKUTRANS ADMIN_GET_CLIENT_INFO v1 T:\"host1\" -> 0\n",
        "relay OKUADMIN OKUADMIN_GET_CLIENT_INFO v1 -> 0\n",
        "OKUTRANS ADMIN_SET_CLIENT_INFO v1 T:\"host1\" L:{OKUMENDLOGLEVEL=\"30\"|} -> 0\n",
        "relay OKUADMIN OKUADMIN_SET_CLIENT_INFO v1 L:{OKUMENDLOGLEVEL=\"30\"|} -> 0\n",
        "OKUTRANS ADMIN_GET_CLIENT_CONFIG v1 T:\"host1\" -> 0\n", "relay OKUADMIN OKUADMIN_GET_CLIENT_CONFIG v1 -> 0\n",
        "OKUTRANS ADMIN_GET_MACHINE_INFO v1 T:\"host1\" -> 0\n", "relay OKUADMIN OKUADMIN_GET_MACHINE_INFO v1 -> 0\n"})
    EXPECT_NE(log.find(fragment), std::string::npos) << fragment << "\n" << log;
  EXPECT_NE(tree.read("etc/okumend.cfg").find("OKUMENDLOGLEVEL \"30\""), std::string::npos);
  // The tree's two keys masked in both lines; its keys asked for by the key file.
  const std::string key = "CRYPTFILENAME=\"" + files + "/secret.key\"";
  for (const char *trans : {"OKUTRANS ADMIN_CRYPT_ADD v1 T:\"host1\" L:{|[", "relay OKUADMIN OKUADMIN_CRYPT_ADD v1 L:{|["}) {
    const std::string line = last_line(trans);
    EXPECT_NE(line.find("DES=*** "), std::string::npos) << line;
    EXPECT_NE(line.find("FISH=***"), std::string::npos) << line;
    EXPECT_NE(line.find(key), std::string::npos) << line;
    EXPECT_EQ(line.find("demo-"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 5), " -> 0") << line;
  }
  const std::string keys = "T:\"" + files + "/secret.key\" -> 0\n", marked = "T:\"" + files + "/scratch\" -> 0\n";
  for (const std::string &line :
       {"OKUTRANS ADMIN_CRYPT_VIEW_KEYS v1 T:\"host1\" " + keys, "relay OKUADMIN OKUADMIN_CRYPT_VIEW_KEYS v1 " + keys,
        "OKUTRANS ADMIN_CREATE_OKU_NOBACKUP v1 T:\"host1\" " + marked,
        "relay OKUADMIN OKUADMIN_CREATE_OKU_NOBACKUP v1 " + marked})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  {
    standintest::AsRoot root;
    EXPECT_TRUE(std::filesystem::exists(files + "/scratch/.OKU_NOBACKUP"));
    EXPECT_EQ(testsupport::read_file(files + "/secret.key"), "\nDES\t\"demo-DES-key\"\nFISH\t\"demo-Blowfish-key\"");
  }
  for (const char *shot : {"/6-client-hosts.ppm", "/7-client-settings.ppm", "/8-client-settings-changed.ppm",
                           "/9-client-configuration.ppm", "/10-encrypted-tree-added.ppm", "/11-encrypted-trees.ppm",
                           "/12-encrypted-tree-keys.ppm", "/13-no-backup-marked.ppm", "/14-machine-information.ppm"})
    EXPECT_TRUE(std::filesystem::exists(shots + shot)) << shot;
}

}  // namespace
