// okuadmin replaying description files ("-acxfile"): the answers of each transaction
// of the client configuration and information, compared with the golden files
// beside the descriptions (dates, the daemon port and the tree's path put back as
// <date>, <port> and <tree>), and the files the handlers leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "runtime/version.h"
#include "testsupport/daemon_fixture.h"

namespace {

// Each test gets a tree and port of its own. SetUp writes the settings, replay() runs okuadmin as
// a separate process on a description and returns its output with markers, and golden() gives the
// text to compare it with. A test reads the tree's files only after the run, since the handlers
// change them there.
class Replay : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  daemontest::DeadPort dead;
  int port = 0;

  void SetUp() override {
    tree.install_lang();
    // No daemon listens on the port: a restart request fails within seconds.
    port = dead.port();
    ASSERT_GT(port, 0);
    tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                      "\"\nADMINSERVER \"127.0.0.2\"\nNLP_CONNECT_TIMEOUT \"1\"\n"
                                      "# the log level\nOKUMENDLOGLEVEL \"20\"\n");
    // Port 0 here differs from the 1620 and 617 the tests expect afterwards, so an unwritten file
    // cannot pass for a changed one.
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    // LEVEL is described but absent from okufs.cfg, while MODE is there with a value other than
    // its default, so the replay meets both a missing and a set value.
    tree.write("okumend/okufs/okufs_admin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"fs\">\n<okuml:check/>\n"
               "<okuml:vars name=\"LEVEL\" type_desc=\"int\" default=\"20\" conf_file=\"okumend/okufs/okufs.cfg\" "
               "description=\"log level\"/>\n"
               "<okuml:vars name=\"MODE\" default=\"fast\" conf_file=\"okumend/okufs/okufs.cfg\"/>\n"
               "</okuml:pref_vars>\n");
    tree.write("okumend/okufs/okufs.cfg", "# file-system client\nMODE \"slow\"\n");
  }

  // What the replay printed, with its varying parts named; the exit status checked.
  std::string replay(const std::string &name) {
    auto r = daemontest::run({OKUADMIN_BIN, "-acxfile", std::string(OKU_SOURCE_DIR) + "/adminsvc/tests/replay/" + name + ".desc"});
    // An exit status keeps only its low eight bits, so -1 arrives as 255. A start that fails ends
    // with 255 too, so the output has to be compared as well.
    EXPECT_EQ(r.status, 255) << name;
    EXPECT_EQ(r.err, "") << name;
    std::string out = std::regex_replace(r.out, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"), "<date>");
    // The quotes are part of the pattern, so the port's digits inside a longer number or a path
    // stay as they are.
    out = std::regex_replace(out, std::regex("\"" + std::to_string(port) + "\""), "\"<port>\"");
    // The path is searched as plain text because its dots would be wildcards in a regex. Each pass
    // replaces one occurrence, and the marker does not contain the path, so the loop ends.
    size_t at;
    while ((at = out.find(tree.root())) != std::string::npos) out.replace(at, tree.root().size(), "<tree>");
    return out;
  }

  std::string golden(const std::string &name) {
    return testsupport::read_file(std::string(OKU_SOURCE_DIR) + "/adminsvc/tests/replay/" + name + ".out");
  }
};

TEST_F(Replay, ClientInformation) {
  EXPECT_EQ(replay("client_info"), golden("client_info"));
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:1620\n");
  // Only the changed value's bytes differ.
  EXPECT_EQ(tree.read("etc/okumend.cfg"), "PORT_NUMBER \"" + std::to_string(port) +
                                              "\"\nADMINSERVER \"127.0.0.2\"\nNLP_CONNECT_TIMEOUT \"1\"\n"
                                              "# the log level\nOKUMENDLOGLEVEL \"40\"\n");
}

TEST_F(Replay, ClientConfiguration) {
  EXPECT_EQ(replay("client_config"), golden("client_config"));
  // LEVEL was not in the file, so it is added last with a tab, while the MODE line keeps its
  // blank.
  EXPECT_EQ(tree.read("okumend/okufs/okufs.cfg"), "# file-system client\nMODE \"slow\"\nLEVEL\t\"30\"\n");
  // The description names the settings file relative to the product's root; nothing may land under
  // its bare name in the root itself.
  EXPECT_EQ(tree.read("okufs.cfg"), "");
}

// SERVPORT is not one of the five: it is still answered, as 617, although admin.cfg holds port 0.
TEST_F(Replay, WithoutDaemonSettingsTheFiveValuesAreEmpty) {
  std::filesystem::remove(tree.path("etc/okumend.cfg"));
  std::string desc = tree.write("tmp/get.desc", "TRANSACTION OKUADMIN_GET_CLIENT_INFO\nVECTOR { }\n");
  auto r = daemontest::run({OKUADMIN_BIN, "-acxfile", desc});
  EXPECT_NE(r.out.find("\tINT4\t\"0\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\t\t\"NLP_HOSTFILE\"\t\"\"\n\t\t\"NLP_HOSTNAME\"\t\"\"\n\t\t\"MAX_LOGSIZE\"\t\"\"\n"
                       "\t\t\"OKUMENDLOGLEVEL\"\t\"\"\n\t\t\"PORT_NUMBER\"\t\"\"\n\t\t\"SERVPORT\"\t\"617\"\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Replay, AddClientWithoutDaemon) {
  EXPECT_EQ(replay("add_client"), golden("add_client"));
  EXPECT_EQ(tree.read("etc/admin.cfg"), "backup.example:617\n");
}

// Only the leading number of a text counts, so "617 and more" gives 617.
TEST_F(Replay, AddClientTakesThePortAsTextOrNumber) {
  for (const char *port_value : {"ASCIIZ \"617\"", "INT4 617", "ASCIIZ \"617 and more\""}) {
    // Written anew each round, or the line left by the previous form would satisfy the check.
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    std::string desc = tree.write(
        "tmp/add.desc", std::string("TRANSACTION OKUADMIN_ADD_CLIENT\nVECTOR { ASCIIZ \"backup.example\" ") +
                            port_value + " }\n");
    auto r = daemontest::run({OKUADMIN_BIN, "-acxfile", desc});
    // The message is expected together with the changed file: admin.cfg keeps the new server even
    // though no daemon answers.
    EXPECT_NE(r.out.find("E00270048 01OKUADMIN_ADD_CLIENT"), std::string::npos) << r.out;
    EXPECT_EQ(tree.read("etc/admin.cfg"), "backup.example:617\n") << port_value;
  }
}

// The shell ignores SIGXFSZ before the exec, and an ignored signal stays ignored in okuadmin. Its
// write then fails with an error it can report, instead of the signal killing it.
TEST_F(Replay, AdminCfgIsWrittenWithItsModeOrNotAtAll) {
  tree.write("etc/admin.cfg", "127.0.0.2:0\n", 0600);
  std::string desc = tree.write("tmp/set.desc",
                                "TRANSACTION OKUADMIN_SET_CLIENT_INFO\nVECTOR { LIST { SERVPORT \"1620\" } }\n");
  // No file may grow: the new "admin.cfg" cannot be written.
  auto r = daemontest::run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" -acxfile \"$1\"", OKUADMIN_BIN,
                            desc});
  EXPECT_NE(r.out.find("E00270007 01OKUADMIN_SET_CLIENT_INFO: Cannot write the file '" + tree.path("etc/admin.cfg") +
                       "'"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:0\n");
  // The same description without the limit succeeds, which shows that the limit alone caused the
  // refusal.
  EXPECT_EQ(daemontest::run({OKUADMIN_BIN, "-acxfile", desc}).status, 255);
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:1620\n");
  struct stat st {};
  ASSERT_EQ(stat(tree.path("etc/admin.cfg").c_str(), &st), 0);
  // The file started as 0600, so the rewrite gives it 0644 rather than keeping the old mode.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Replay, TheProgramFrame) {
  EXPECT_EQ(daemontest::run({OKUADMIN_BIN, "--version"}).out, std::string(oku_version) + "\n");
  EXPECT_EQ(daemontest::run({OKUADMIN_BIN, "--info"}).out, "okuadmin: Okumen administration service\n");
  EXPECT_EQ(daemontest::run({OKUADMIN_BIN, "--help"}).status, 1);
  // Without a connection from a daemon the start fails.
  EXPECT_EQ(daemontest::run({OKUADMIN_BIN}).status, 255);
}

}  // namespace
