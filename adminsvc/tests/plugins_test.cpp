// Plug-in settings through the daemon, with the stand-in plug-in server installed
// in the daemon's "plugin" directory before the daemon starts: the check relayed
// vector by vector, the plug-in list as the daemon gives it, and the descriptions
// and settings files of plug-ins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adminsvc/tests/answer_text.h"
#include "testsupport/daemon_fixture.h"

namespace {
using admintest::answer;
using admintest::undated;
using daemontest::Arg;
using daemontest::Reply;

class Plugins : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    std::filesystem::create_directories(tree.path("plugin_standin"));
    plugin("chk", "CHKSRV", "chk", "Checker", "1");
    plugin("three", "T3", "three", "Three", "3");
    plugin("dupa", "DUPA", "dup", "DupA", "2");
    plugin("dupb", "DUPB", "dup", "DupB", "1");
    plugin("ghost", "GHOST", "ghost", "Ghost", "1");
    // There is no link for ghost, so the daemon lists a plug-in whose server cannot be started.
    for (const char *bin : {"chk", "three", "dup"})
      symlink(PLUGIN_STANDIN_BIN, tree.path(std::string("bin/") + bin).c_str());
    start();
  }
  // Requests find a plug-in by bin, and server is the service name that shows up in received().
  // The description of a plug-in is looked for in its dir, while name is a label that no request
  // can use.
  void plugin(const std::string &dir, const std::string &server, const std::string &bin, const std::string &name,
              const std::string &type) {
    tree.write("etc/plugin/" + dir + "/plugin.cfg", "<?xml version=\"1.0\"?>\n<okuml:plugin SERVER=\"" + server +
                                                        "\" BIN=\"" + bin + "\" NAME=\"" + name + "\" TYPE=\"" +
                                                        type + "\"/>\n");
  }
  Reply call(const char *trans, std::vector<Arg> args = {}) { return daemontest::call("OKUADMIN", trans, args); }
  std::string received() { return tree.read("plugin_standin/received"); }
};

TEST_F(Plugins, OnlyTheBinOfAPluginOfTypeOneOrTwoIsFound) {
  // Checker is the NAME of a plug-in whose BIN is chk, three is a BIN but of type 3, and nothing
  // matches no plug-in at all. The client gets the same message for all of them.
  for (const char *name : {"Checker", "three", "nothing"})
    EXPECT_EQ(answer(call("OKUADMIN_CHECK_PLUGIN_CONFIG", {name})),
              std::string("status 2 | E00270054 01OKUADMIN_CHECK_PLUGIN_CONFIG: No plug-in named '") + name + "'");
  // The refusal comes before any plug-in server is called.
  EXPECT_EQ(received(), "");
}

TEST_F(Plugins, TheValuesAfterTheNameReachThePluginServerWithTheirTypes) {
  Reply r = call("OKUADMIN_CHECK_PLUGIN_CONFIG", {"chk", 7, "some text"});
  EXPECT_EQ(r.dump(), "ok " + std::to_string(DTS_INT4) + ":0 2:Plug-in settings checked");
  // The plug-in name only selects the server and is not passed on; 7 and the text arrive as INT4
  // and ASCIIZ in the order they were sent.
  EXPECT_EQ(received(), "SERVICE CHKSRV\nINT4 7\nASCIIZ some text\n\n");
}

TEST_F(Plugins, EveryVectorOfTheServerIsRelayedInOrder) {
  tree.write("plugin_standin/answers", "I 2 first step\nI 0 second step\nF 0 done\nI 0 never\n");
  Reply r = call("OKUADMIN_CHECK_PLUGIN_CONFIG", {"chk"});
  ASSERT_EQ(r.earlier_values.size(), 2u);
  EXPECT_EQ(r.earlier_values[0], (std::vector<std::string>{"2", "first step"}));
  EXPECT_EQ(r.earlier_values[1], (std::vector<std::string>{"0", "second step"}));
  EXPECT_EQ(r.earlier_types[1], (std::vector<int>{DTS_INT4, DTS_DSP_MESSAGE}));
  EXPECT_EQ(r.dump(), "ok " + std::to_string(DTS_INT4) + ":0 2:done");
  EXPECT_EQ(received(), "SERVICE CHKSRV\n\n");
}

TEST_F(Plugins, AServerThatBreaksOffAfterAVectorIsMessage52AfterIt) {
  // The X line ends the exchange without a final vector. The first step has already been relayed
  // by then and stays with the client; the service adds a final vector of its own with status 2.
  tree.write("plugin_standin/answers", "I 0 first step\nX 0\n");
  Reply r = call("OKUADMIN_CHECK_PLUGIN_CONFIG", {"chk"});
  ASSERT_EQ(r.earlier_values.size(), 1u) << r.dump();
  EXPECT_EQ(r.earlier_values[0], (std::vector<std::string>{"0", "first step"}));
  EXPECT_EQ(r.values.at(0), "2");
  // Only the beginning is compared, because the text after the colon gives the cause and is not
  // fixed here.
  EXPECT_EQ(undated(r.values.at(1)).rfind(
                "E00270052 01OKUADMIN_CHECK_PLUGIN_CONFIG: The plug-in settings cannot be checked: ", 0),
            0u)
      << r.dump();
}

TEST_F(Plugins, OfTwoPluginsWithOneBinTheLaterIsUsed) {
  // The daemon's document gives the order.
  Reply list = daemontest::call("OKUMEND", "OKU_PLUGINLIST");
  ASSERT_TRUE(list.ok) << list.dump();
  const std::string doc = list.values.at(0);
  // The server name found further on in the document is the later one. Working it out from the
  // daemon's answer keeps the test independent of the order in which the plug-in directories are
  // read.
  const std::string later = doc.find("DUPA") > doc.find("DUPB") ? "DUPA" : "DUPB";
  EXPECT_EQ(call("OKUADMIN_CHECK_PLUGIN_CONFIG", {"dup"}).dump(),
            "ok " + std::to_string(DTS_INT4) + ":0 2:Plug-in settings checked");
  EXPECT_EQ(received(), "SERVICE " + later + "\n\n");
}

TEST_F(Plugins, AServerThatCannotBeReachedIsMessage52) {
  Reply r = call("OKUADMIN_CHECK_PLUGIN_CONFIG", {"ghost"});
  // An answer without a message is compared as an empty text and fails the check, instead of being
  // read past its end.
  EXPECT_EQ(undated(r.values.size() > 1 ? r.values[1] : "").rfind(
                "E00270052 01OKUADMIN_CHECK_PLUGIN_CONFIG: The plug-in settings cannot be checked: ", 0),
            0u)
      << r.dump();
  EXPECT_EQ(r.values.at(0), "2");
}

TEST_F(Plugins, TheDescriptionBesideThePluginIsRead) {
  const std::string desc = "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"chk\">\n"
                           "<okuml:vars name=\"DEPTH\" default=\"3\" conf_file=\"okumend/chk.cfg\"/>\n"
                           "</okuml:pref_vars>\n";
  tree.write("etc/plugin/chk/chk_admin.cfg", desc);
  // A second file of the same name in another place, with content that is no description: if the
  // service read this one, the answer below would be an error.
  tree.write("okumend/plugin/chk/chk_admin.cfg", "not the one");
  tree.write("okumend/chk.cfg", "DEPTH \"5\"\n");
  EXPECT_EQ(answer(call("OKUADMIN_GET_PLUGIN_CONFIG", {"chk"})),
            "status 0 | I00270015 01OKUADMIN_GET_PLUGIN_CONFIG: Plug-in settings listed | MASTER\t\"chk\"\n"
            "ITEM\t{\n\t\"NAME\"\t\"DEPTH\"\n\t\"DEFAULT\"\t\"3\"\n\t\"CONF_FILE\"\t\"okumend/chk.cfg\"\n"
            "\t\"CURVAL\"\t\"5\"\n}\n\n");
  // three is a real plug-in but has no description file. The other names contain path parts, and
  // even ../chk, which ends in a valid name, gets the same refusal.
  for (const char *name : {"three", "../chk", "chk/..", ".", ".."})
    EXPECT_EQ(answer(call("OKUADMIN_GET_PLUGIN_CONFIG", {name})),
              "status 2 | E00270018 01OKUADMIN_GET_PLUGIN_CONFIG: The plug-in settings description cannot be read")
        << name;
}

// A change may only name a setting that the plug-in's description declares in that
// file: the name of a plug-in without description, an undeclared key or another file
// are refused and nothing is written.
TEST_F(Plugins, ASettingIsWrittenOnlyWhenThePluginDescribesIt) {
  // A is declared for ../x.cfg as well, so the refusal of that file below is due to its path and
  // not to a missing declaration.
  tree.write("etc/plugin/chk/chk_admin.cfg",
             "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"chk\">\n"
             "<okuml:vars name=\"A\" default=\"0\" conf_file=\"okumend/x.cfg\"/>\n"
             "<okuml:vars name=\"A\" default=\"0\" conf_file=\"../x.cfg\"/>\n</okuml:pref_vars>\n");
  tree.write("okumend/x.cfg", "# x\nA \"0\"\n");
  // Writes the three properties to a list file and sends it after the plug-in name; the value is 1
  // in every call, so any write shows as a change from 0.
  auto set = [&](const char *plugin, const std::string &conf, const char *key) {
    return answer(call("OKUADMIN_SET_PLUGIN_CONFIG",
                       {plugin, Arg::list(tree.write("tmp/set.lst", "CONF_FILE \"" + conf + "\"\nPROPNAME \"" + key +
                                                                         "\"\nPROPVAL \"1\"\n"))}));
  };
  const std::string refused = "status 2 | E00270024 01OKUADMIN_SET_PLUGIN_CONFIG: Cannot write the plug-in setting ";
  EXPECT_EQ(set("nosuch", "okumend/x.cfg", "A"), refused + "'A'");
  EXPECT_EQ(set("../chk", "okumend/x.cfg", "A"), refused + "'A'");
  EXPECT_EQ(set("chk", "okumend/x.cfg", "B"), refused + "'B'");
  EXPECT_EQ(set("chk", "../x.cfg", "A"), refused + "'A'");
  // Read between the refusals and the accepted call, so the 0 shows that none of the refused calls
  // wrote anything.
  EXPECT_EQ(tree.read("okumend/x.cfg"), "# x\nA \"0\"\n");
  EXPECT_EQ(set("chk", "okumend/x.cfg", "A"), "status 0 | I00270020 01OKUADMIN_SET_PLUGIN_CONFIG: Plug-in setting changed");
  EXPECT_EQ(tree.read("okumend/x.cfg"), "# x\nA \"1\"\n");
}

TEST_F(Plugins, BadArgumentsAsTable) {
  struct row {
    const char *trans;
    std::vector<Arg> args;
    const char *expected;
  };
  // The number of arguments is checked first, then their types from left to right: {1, "x"} is
  // wrong in both places and gets message 22 about the name, while {"p", "x"} gets 23 about the
  // list.
  const row rows[] = {
      {"OKUADMIN_GET_PLUGIN_CONFIG", {}, "E00270017 01OKUADMIN_GET_PLUGIN_CONFIG: Bad argument: the plug-in name is expected as text"},
      {"OKUADMIN_GET_PLUGIN_CONFIG", {1}, "E00270017 01OKUADMIN_GET_PLUGIN_CONFIG: Bad argument: the plug-in name is expected as text"},
      {"OKUADMIN_SET_PLUGIN_CONFIG", {"p"}, "E00270021 01OKUADMIN_SET_PLUGIN_CONFIG: Missing arguments: the plug-in name and the setting to change are expected"},
      {"OKUADMIN_SET_PLUGIN_CONFIG", {1, "x"}, "E00270022 01OKUADMIN_SET_PLUGIN_CONFIG: Bad argument: the plug-in name must be text"},
      {"OKUADMIN_SET_PLUGIN_CONFIG", {"p", "x"}, "E00270023 01OKUADMIN_SET_PLUGIN_CONFIG: Bad argument: the plug-in setting must be a list"},
      {"OKUADMIN_CHECK_PLUGIN_CONFIG", {}, "E00270051 01OKUADMIN_CHECK_PLUGIN_CONFIG: Bad argument: the plug-in name is expected as text"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(answer(call(r.trans, r.args)), std::string("status 2 | ") + r.expected) << r.trans;
}

// Without a daemon the plug-in list cannot be had: message 53 once, and the list
// stays empty for the rest of the connection.
TEST(PluginsReplay, AFailedFirstFetchLeavesTheListEmpty) {
  // This test does without the fixture and its daemon: the service program is started directly and
  // takes its transactions from a description file.
  testsupport::ProductTree tree;
  tree.install_lang();
  daemontest::DeadPort dead;
  ASSERT_GT(dead.port(), 0);
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(dead.port()) +
                                    "\"\nNLP_CONNECT_TIMEOUT \"1\"\n");
  // Both transactions stand in one file because they have to be served by the same process; a
  // second run would start with a new attempt to fetch the list.
  std::string desc = tree.write("tmp/check.desc", "TRANSACTION OKUADMIN_CHECK_PLUGIN_CONFIG\nVECTOR { ASCIIZ \"chk\" }\n"
                                                  "TRANSACTION OKUADMIN_CHECK_PLUGIN_CONFIG\nVECTOR { ASCIIZ \"chk\" }\n");
  auto r = daemontest::run({OKUADMIN_BIN, "-acxfile", desc});
  size_t first = r.out.find("E00270053 01OKUADMIN_CHECK_PLUGIN_CONFIG: The plug-in list cannot be obtained from the daemon");
  ASSERT_NE(first, std::string::npos) << r.out;
  // The search begins where message 53 was found, so message 54 has to come after it: the second
  // transaction looks the name up in the empty list.
  EXPECT_NE(r.out.find("E00270054 01OKUADMIN_CHECK_PLUGIN_CONFIG: No plug-in named 'chk'", first), std::string::npos)
      << r.out;
}

}  // namespace
