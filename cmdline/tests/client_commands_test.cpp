// okuc's client-host commands end to end: okuc asks the stand-in backup server, which
// passes the requests on one host to that host's okuadmin (the test copy with the
// fixture search root) through the same daemon on 127.0.0.1; what okuc prints, the
// stand-in's request log and the files okuadmin leaves in the tree.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adminsvc/tests/search_root.h"
#include "cmdline/tests/okuc_fixture.h"
#include "runtime/version.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

const char HOSTLIST[] = "OKUTRANS ADMIN_GET_HOSTLIST v2 -> 0";

using okuctest::bad_value;
using okuctest::needed;

// One record in the form of okuadmin_nobackup.lst, closing blank line included. Records can be
// joined by simple concatenation, and the tests compare the file with such strings byte for byte.
std::string item(const std::string &name) { return "ITEM\t{\n\t\"NAME\"\t\"" + name + "\"\n}\n\n"; }

class ClientHosts : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // A fatal failure in the base set-up does not stop this function by itself, and the steps
    // below need the tree it prepares.
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    // Places the test copy of okuadmin in the tree's bin directory under the name that the
    // services line below refers to.
    symlink(OKUADMIN_FIXTURE_ROOT_BIN, tree.path("bin/okuadmin_fixture_root").c_str());
    tree.install_lang();
    std::filesystem::create_directories(tree.path("okumend/okufs"));
    // The line is appended to what the file already holds, so the services set up by the base
    // fixture stay available.
    tree.write("etc/services", tree.read("etc/services") + "OKUADMIN okuadmin_fixture_root okuadmin_fixture_root\n");
    // The host admits the stand-in's user, and runs its administration service as
    // the super-user, who may write the daemon's settings and ask it to restart.
    if (geteuid() == 0) tree.write("etc/proxy.cfg", "[OKUADMIN] *, * root\n*, * *\n");
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    tree.write("etc/hosts.oku", "");
    // Holds no PORT_NUMBER, although info_lines() expects one first in the answer. The other keys
    // stand in the order in which that answer gives them.
    daemon_keys = "OKUMENDLOGLEVEL \"20\"\nMAX_LOGSIZE \"500000\"\nNLP_HOSTNAME \"localhost\"\nNLP_HOSTFILE \"" +
                  tree.path("etc/hosts.oku") + "\"\n";
    write_settings(daemon_keys);
    // The second host has different values for NAME and NOM, which lets the tests tell by which
    // field a command looks a host up. Listing, refresh and modify accept "named"; create, delete,
    // the plug-in list and the exclusion list accept "nommed".
    inventory = {
        {"hosts", items({{{"NAME", "host1"}, {"NOM", "host1"}, {"ADDRESS", "127.0.0.1"},
                          {"PORT_NUMBER", std::to_string(port)}},
                         {{"NAME", "named"}, {"NOM", "nommed"}, {"ADDRESS", "127.0.0.1"},
                          {"PORT_NUMBER", std::to_string(port)}}})},
    };
  }

  // The daemon settings as okuadmin answers them, with the port of this test.
  std::string info_lines() {
    return "PORT_NUMBER=" + std::to_string(port) + "\nOKUMENDLOGLEVEL=20\nMAX_LOGSIZE=500000\n"
           "NLP_HOSTNAME=localhost\nNLP_HOSTFILE=" + tree.path("etc/hosts.oku") + "\n";
  }

  std::string daemon_keys;

  // The settings description of the host's file-system client, two settings.
  void describe_settings() {
    // The writes need the super-user's rights, which last to the end of this function.
    standintest::AsRoot root;
    tree.write("okumend/okufs/okufs_admin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"fs\">\n"
               "<okuml:vars name=\"LEVEL\" default=\"20\" conf_file=\"okumend/okufs/okufs.cfg\"/>\n"
               "<okuml:vars name=\"MODE\" default=\"x\" conf_file=\"okumend/okufs/okufs.cfg\"/>\n"
               "</okuml:pref_vars>\n");
    // Both values differ from the defaults in the description, 30 against 20 and "fast" against
    // "x", so a default given out as the current value would be noticed.
    tree.write("okumend/okufs/okufs.cfg", "MODE \"fast\"\nLEVEL \"30\"\n");
  }

  // The answer begins with the version and the server's address from admin.cfg; the daemon's own
  // settings follow.
  std::string host_info() {
    return "VERSION=" + std::string(oku_version) + "\nSERVNAME=127.0.0.2\nSERVPORT=" + std::to_string(port) + "\n" +
           info_lines();
  }
};

// The presence of the config parameter selects the configuration request, whatever its value, so
// NO gives the same output as YES. The expected text has MODE before LEVEL, the reverse of the
// description file.
TEST_F(ClientHosts, ListAndInformation) {
  describe_settings();
  const std::string config = "MASTER=fs\n<ITEM>\nNAME=MODE\nDEFAULT=x\nCONF_FILE=okumend/okufs/okufs.cfg\n"
                             "CURVAL=fast\n</ITEM>\n<ITEM>\nNAME=LEVEL\nDEFAULT=20\n"
                             "CONF_FILE=okumend/okufs/okufs.cfg\nCURVAL=30\n</ITEM>\n";
  // Under -validate the host list is fetched only to check a given name; without a name there is
  // nothing to check and the log stays empty.
  const FamilyCase cases[] = {
      {"all hosts", {"@PREF", "-client", "-list"}, nullptr, 0, "name=host1\nname=named\n", "", {HOSTLIST}},
      {"one host's information", {"@PREF", "-client", "-list", "-D", "name=host1"}, nullptr, 0, host_info(), "",
       {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_INFO v2 T:\"host1\" -> 0"}},
      {"the configuration", {"@PREF", "-client", "-list", "-D", "name=named", "config=YES"}, nullptr, 0, config, "",
       {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_CONFIG v1 T:\"named\" -> 0"}},
      {"config NO is still the configuration", {"@PREF", "-client", "-list", "-D", "config=NO", "name=host1"},
       nullptr, 0, config, "", {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_CONFIG v1 T:\"host1\" -> 0"}},
      {"looked up by NAME, not NOM", {"@PREF", "-client", "-list", "-D", "name=nommed"}, nullptr, 22, "",
       bad_value("name"), {HOSTLIST}},
      {"config without name", {"@PREF", "-client", "-list", "-D", "config=YES"}, nullptr, 22, "", needed("name"),
       {HOSTLIST}},
      {"validate fetches the host list only", {"@PREF", "-client", "-list", "-validate", "-D", "name=host1"}, nullptr,
       0, "", "", {HOSTLIST}},
      {"validate, all hosts", {"@PREF", "-client", "-list", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The same failed request is reported in two ways: the list command calls the name a bad value,
// while the exclusion list command gives the hint alone. The second half starts from a fresh state
// and locks the request again.
TEST_F(ClientHosts, AHostListThatCannotBeFetched) {
  reseed();
  locked("ADMIN_GET_HOSTLIST", 1);
  auto r = okuc({"@PREF", "-client", "-list", "-D", "name=host1"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, bad_value("name"));
  reseed();
  locked("ADMIN_GET_HOSTLIST", 1);
  r = okuc({"@PREF", "-client", "-excludlist", "-D", "name=host1"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, HINT);
}

// Create and delete look the host up by NOM, so "named" is refused though a host has it as its
// NAME. The name is judged before the port: for "named" the error is about the name, and the
// missing port is reported once the name has been found.
TEST_F(ClientHosts, CreateAndDelete) {
  const FamilyCase cases[] = {
      {"create of a host missing from the list", {"@PREF", "-client", "-create", "-D", "name=ghost", "port=1"}, nullptr,
       22, "", bad_value("name"), {HOSTLIST}},
      {"create looks up by NOM", {"@PREF", "-client", "-create", "-D", "name=named", "port=1"}, nullptr, 22, "",
       bad_value("name"), {HOSTLIST}},
      {"create without port", {"@PREF", "-client", "-create", "-D", "name=nommed"}, nullptr, 22, "", needed("port"),
       {HOSTLIST}},
      {"create under validate", {"@PREF", "-client", "-create", "-validate", "-D", "name=nommed", "port=1"}, nullptr,
       0, "", "", {HOSTLIST}},
      {"delete without name", {"@PREF", "-client", "-delete"}, nullptr, 22, "", needed("name"), {HOSTLIST}},
      {"delete under validate", {"@PREF", "-client", "-delete", "-validate", "-D", "name=nommed", "list=/x"}, nullptr,
       0, "", "", {HOSTLIST}},
      {"delete of the host", {"@PREF", "-client", "-delete", "-D", "name=host1"}, nullptr, 0, "", "",
       {HOSTLIST, "OKUTRANS ADMIN_REMOVE_HOST_FROM_HOSTLIST v2 T:\"host1\" -> 0"}},
  };
  for (const FamilyCase &c : cases) check(c);
  // Reads what the last case of the table left behind, the one that really deletes host1. A case
  // added after it could change the file before this check.
  EXPECT_EQ(tree.read("standin/hosts").find("host1"), std::string::npos);
}

// With a list parameter the delete command removes marker files and list entries on the host
// instead of taking the host out of the server's list.
TEST_F(ClientHosts, DeleteWithAListRemovesTheMarkersAndKeepsTheHost) {
  reseed();
  standintest::AsRoot root;
  tree.write("tmp/m/.OKU_NOBACKUP", "");
  tree.write("tmp/m/.ZYQ_NOBACKUP", "");
  // Two entries, of which the command names one, so the test can see that the other is left alone.
  tree.write("okumend/okuadmin_nobackup.lst", item(tree.path("tmp/m")) + item("/kept"));
  // Kept from before the command, to show at the end that the server's host list has not changed
  // by a single byte.
  const std::string hosts = tree.read("standin/hosts");
  auto r = okuc({"@PREF", "-client", "-delete", "-verbose", "-D", "name=nommed", "list=" + tree.path("tmp/m")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The host's intermediate messages, passed on by the server, reach the verbose stream.
  for (const char *marker : {".OKU_NOBACKUP", ".ZYQ_NOBACKUP"})
    EXPECT_NE(r.err.find(" I00270037 01OKUADMIN: Marker file '" + tree.path("tmp/m/") + marker + "' deleted\n"),
              std::string::npos)
        << r.err;
  // The directory travels as an item of the list argument, after the bar; the part before the bar,
  // where other requests put their properties, is empty.
  EXPECT_EQ(sent(), (std::vector<std::string>{HOSTLIST, "OKUTRANS ADMIN_DEL_OKU_NOBACKUP v1 T:\"nommed\" L:{|[NAME=\"" +
                                                             tree.path("tmp/m") + "\"]} -> 0"}));
  EXPECT_FALSE(std::filesystem::exists(tree.path("tmp/m/.OKU_NOBACKUP")));
  EXPECT_FALSE(std::filesystem::exists(tree.path("tmp/m/.ZYQ_NOBACKUP")));
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), item("/kept"));
  EXPECT_EQ(tree.read("standin/hosts"), hosts);
}

// Failed calls (200) print the comment of the command under -moreinfo: the list,
// create and delete commands have one.
TEST_F(ClientHosts, Comments) {
  // Each row names the request to refuse, the words that lead to it and the expected comment. An
  // empty comment means that the error value is the whole error text.
  const struct {
    const char *trans;
    std::vector<std::string> words;
    const char *comment;
  } cases[] = {
      {"ADMIN_GET_HOSTLIST", {"-list"}, "okuc : Perhaps you should try , okuc -usage -client -list\n"},
      {"ADMIN_GET_CLIENT_CONFIG", {"-list", "-D", "name=host1", "config=YES"},
       "okuc : Perhaps you should try , okuc -usage -client -list\n"},
      {"ADMIN_ADD_CLIENT", {"-create", "-D", "name=host1", "port=1"},
       "okuc : Perhaps you should try , okuc -usage -client -create\n"},
      {"ADMIN_REMOVE_HOST_FROM_HOSTLIST", {"-delete", "-D", "name=host1"},
       "okuc : Perhaps you should try , okuc -usage -client -delete\n"},
      {"ADMIN_DEL_OKU_NOBACKUP", {"-delete", "-D", "name=host1", "list=/x"},
       "okuc : Perhaps you should try , okuc -usage -client -delete\n"},
      {"ADMIN_GET_NOBACKUP_INFO", {"-excludlist", "-D", "name=host1"}, ""},
      {"ADMIN_GET_PLUGINLIST", {"-pluginlist", "-D", "name=host1"}, ""},
      {"ADMIN_SET_CLIENT_INFO", {"-modify", "-D", "name=host1"}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.trans);
    reseed();
    // Only the row's own request is refused. Those before it, such as the host list, must succeed,
    // or the command would stop before reaching the one under test.
    locked(c.trans, 1);
    std::vector<std::string> words = {"@PREF", "-client", "-moreinfo"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    auto r = okuc(words);
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.err, "Exiting with error value: [200]\n" + std::string(c.comment));
    // The number of requests differs from row to row, so the check looks at the last one, where
    // the command must have stopped.
    const std::string last = sent().back();
    // The comparison ends at the "v", because the request versions are not the same in all rows.
    EXPECT_EQ(last.rfind("OKUTRANS " + std::string(c.trans) + " v", 0), 0u) << last;
    // The last five characters are the arrow with its blanks and the code, 1 being what the lock
    // answers here.
    EXPECT_EQ(last.substr(last.size() - 5), " -> 1") << last;
  }
}

TEST_F(ClientHosts, CreateMakesTheHostAClientAndRestartsItsDaemon) {
  reseed();
  auto r = okuc({"@PREF", "-client", "-create", "-D", "name=nommed", "port=" + std::to_string(port)});
  // The answer is left off, because it depends on the user running the test: 2 for an ordinary
  // user, 0 for the super-user. Both port arguments carry the same value.
  const std::string add = "OKUTRANS ADMIN_ADD_CLIENT v2 T:\"nommed\" T:\"127.0.0.1\" T:\"" + std::to_string(port) +
                          "\" T:\"" + std::to_string(port) + "\" -> ";
  // Checked before the branch because the server entry is written in both cases, even when the
  // restart is then refused and the command ends with 22.
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.1:" + std::to_string(port) + "\n");
  if (getuid() != 0) {
    // Only the super-user's service may ask the daemon to restart.
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(sent(), (std::vector<std::string>{HOSTLIST, add + "2"}));
    return;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sent(), (std::vector<std::string>{HOSTLIST, add + "0"}));
  // The daemon has to come back as another process, so its identifier must differ from the one the
  // fixture started.
  pid_t now = daemontest::new_daemon(tree, pid);
  EXPECT_NE(now, pid);
}

TEST_F(ClientHosts, Plugins) {
  {
    // The inner block ends these rights before okuc is run by the checks below.
    standintest::AsRoot root;
    tree.write("etc/plugin/p1/plugin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:plugin SERVER=\"PLUGSVC\" BIN=\"/bin/true\" NAME=\"p1\" TYPE=\"t\"/>\n");
  }
  check({"the host daemon's plug-ins", {"@PREF", "-client", "-pluginlist", "-D", "name=nommed"}, nullptr, 0,
         "name=p1\n", "", {HOSTLIST, "OKUTRANS ADMIN_GET_PLUGINLIST v1 T:\"nommed\" -> -"}});
  check({"looked up by NOM", {"@PREF", "-client", "-pluginlist", "-D", "name=named"}, nullptr, 22, "",
         bad_value("name"), {HOSTLIST}});
  reseed();
  // Three traps for the reader of the answer: a nested element with a NAME of its own, a plug-in
  // without a NAME, and an LNAME standing before the NAME. The output must hold just "fs" and
  // "db".
  seed("plugins.xml", "<?xml version=\"1.0\"?>\n<okuml:plugin NAME=\"fs\"><okuml:sub NAME=\"inner\"/></okuml:plugin>\n"
                      "<okuml:plugin TYPE=\"x\"/>\n<okuml:plugin LNAME=\"l\" NAME=\"db\"/>\n");
  // Makes the server answer this request from the seeded file, so the result does not depend on
  // the plug-ins of the daemon.
  script("ADMIN_GET_PLUGINLIST", "last\nxml plugins.xml\n");
  auto r = okuc({"@PREF", "-client", "-pluginlist", "-D", "name=host1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name=fs\nname=db\n");
}

// Follows the held list through a refresh: first it is given out as it stands, then a search
// replaces it, and then the new content is given out.
TEST_F(ClientHosts, ExcludedDirectoriesAndRefresh) {
  // The fixture tree is the super-user's, as the service that searches it.
  standintest::AsRoot root;
  admintest::SearchRoot search;
  // The two directories carry markers of different names and lie at different depths, and the
  // search has to find both.
  search.marker("a");
  search.marker("b/c", ".ZYQ_NOBACKUP");
  // Neither entry exists as a marked directory, so they must be gone after the refresh.
  tree.write("okumend/okuadmin_nobackup.lst", item("/held1") + item("/held2"));
  check({"the held list", {"@PREF", "-client", "-excludlist", "-D", "name=nommed"}, nullptr, 0,
         "name=/held1\nname=/held2\n", "", {HOSTLIST, "OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"nommed\" -> 0"}});
  check({"refresh looks up by NAME", {"@PREF", "-client", "-refresh", "-D", "name=nommed"}, nullptr, 22, "",
         bad_value("name"), {HOSTLIST}});
  // The refresh uses the same request as the exclusion list, with one more argument "1". The list
  // parameter has no effect on the request.
  check({"refresh prints nothing", {"@PREF", "-client", "-refresh", "-D", "name=named", "list=ignored"}, nullptr, 0,
         "", "", {HOSTLIST, "OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"named\" T:\"1\" -> 0"}});
  const std::string found = tree.read("okumend/okuadmin_nobackup.lst");
  // The order in which directories are found is not fixed. Equal total size together with the
  // presence of both records proves that the file holds these two and nothing else.
  EXPECT_EQ(found.size(), item("/a").size() + item("/b/c").size()) << found;
  EXPECT_NE(found.find(item("/a")), std::string::npos) << found;
  // The expected output follows the order in the file: if the record of /a comes first there, it
  // must be printed first.
  check({"the list found", {"@PREF", "-client", "-excludlist", "-D", "name=nommed"}, nullptr, 0,
         found.find(item("/a")) == 0 ? "name=/a\nname=/b/c\n" : "name=/b/c\nname=/a\n", "",
         {HOSTLIST, "OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"nommed\" -> 0"}});
}

TEST_F(ClientHosts, Modify) {
  const std::string p = std::to_string(port);
  // The information as okuc sends it back, with the log level and server port given.
  auto set_info = [&](const char *level, const std::string &servport) {
    // The properties go back in the reverse of the order in which host_info() lists them: VERSION
    // is first there and last here.
    return "OKUTRANS ADMIN_SET_CLIENT_INFO v1 T:\"host1\" L:{NLP_HOSTFILE=\"" + tree.path("etc/hosts.oku") +
           "\" NLP_HOSTNAME=\"localhost\" MAX_LOGSIZE=\"500000\" OKUMENDLOGLEVEL=\"" + level + "\" PORT_NUMBER=\"" +
           p + "\" SERVPORT=\"" + servport + "\" SERVNAME=\"127.0.0.2\" VERSION=\"" + oku_version + "\"|} -> 0";
  };
  const std::string settings = tree.read("etc/okumend.cfg");
  check({"no setting: the information sent back", {"@PREF", "-client", "-modify", "-D", "name=host1"}, nullptr, 0, "",
         "", {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_INFO v2 T:\"host1\" -> 0", set_info("20", p)}});
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:" + p + "\n");
  // A change is read but not sent under -validate: the log ends with the information request, and
  // servport=7 appears in no request.
  check({"validate still reads the information", {"@PREF", "-client", "-modify", "-validate", "-D", "name=host1",
         "servport=7"}, nullptr, 0, "", "", {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_INFO v2 T:\"host1\" -> 0"}});
  check({"looked up by NAME", {"@PREF", "-client", "-modify", "-D", "name=nommed"}, nullptr, 22, "",
         bad_value("name"), {HOSTLIST}});
  // One command changes settings kept in two places: the server port goes to admin.cfg and the log
  // level to okumend.cfg, as the two checks after it show.
  check({"servport", {"@PREF", "-client", "-modify", "-D", "name=host1", "servport=1620", "loglevel=30"}, nullptr, 0,
         "", "", {HOSTLIST, "OKUTRANS ADMIN_GET_CLIENT_INFO v2 T:\"host1\" -> 0", set_info("30", "1620")}});
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:1620\n");
  EXPECT_NE(tree.read("etc/okumend.cfg").find("OKUMENDLOGLEVEL \"30\""), std::string::npos)
      << tree.read("etc/okumend.cfg");
}

TEST_F(ClientHosts, ModifyOfAHostWhoseSettingsLackAKey) {
  {
    standintest::AsRoot root;
    // The same settings as in the fixture without MAX_LOGSIZE, which is the key the host lacks in
    // this test.
    write_settings("OKUMENDLOGLEVEL \"20\"\nNLP_HOSTNAME \"localhost\"\nNLP_HOSTFILE \"" + tree.path("etc/hosts.oku") +
                   "\"\n");
  }
  reseed();
  auto r = okuc({"@PREF", "-client", "-modify", "-D", "name=host1", "servname=127.0.0.3", "loglevel=30"});
  // The keys the host lacks come back as empty texts: removing them is done, and
  // the change takes effect whole.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The name alone was changed; the port is the one from the host's information, sent back with
  // it.
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.3:" + std::to_string(port) + "\n");
  const std::string settings = tree.read("etc/okumend.cfg");
  const std::string keys = "OKUMENDLOGLEVEL \"30\"\nNLP_HOSTNAME \"localhost\"\nNLP_HOSTFILE \"" +
                           tree.path("etc/hosts.oku") + "\"\n";
  // Needed before the subtraction in the next statement: with a shorter file the unsigned result
  // would wrap round and substr would throw.
  ASSERT_GE(settings.size(), keys.size()) << settings;
  // Compares the end of the file only, so that whatever the file holds before these keys does not
  // matter.
  EXPECT_EQ(settings.substr(settings.size() - keys.size()), keys) << settings;
  EXPECT_EQ(settings.find("MAX_LOGSIZE"), std::string::npos) << settings;
  const auto lines = sent();
  ASSERT_EQ(lines.size(), 3u);
  // The lacking key is sent as an empty text and not left out, and the host must accept this with
  // 0 and not write the key into its file.
  EXPECT_NE(lines[2].find("MAX_LOGSIZE=\"\""), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("-> 0"), std::string::npos) << lines[2];
}

}  // namespace
