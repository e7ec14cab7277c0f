// The NetInfo dump and reload over the stand-in: the dump document's bytes, the round
// trip, the checks made before any change, the rescue file, and the frame's helpers
// (option scan, line reader, number reader).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/xmldoc.h"
#include "sysdbsvc/netinfo_dump.h"
#include "sysdbsvc/okupsys_frame.h"
#include "sysdbsvc/tests/okupsys_testdata.h"
#include "testsupport/product_tree.h"
#include "testsupport/stream_text.h"

namespace {


constexpr const char *SAMPLE_DUMP =
    "<?xml?>\n"
    "<okuml:netinfo>\n"
    "\t<netinfo_prop_name name=\"master\">\n"
    "\t\t<netinfo_prop_value value=\"localhost/local\"/>\n"
    "\t</netinfo_prop_name>\n"
    "\t<netinfo_prop_name name=\"trusted_networks\"/>\n"
    "\t<netinfo_item>\n"
    "\t\t<netinfo_prop_name name=\"name\">\n"
    "\t\t\t<netinfo_prop_value value=\"users\"/>\n"
    "\t\t</netinfo_prop_name>\n"
    "\t\t<netinfo_item>\n"
    "\t\t\t<netinfo_prop_name name=\"name\">\n"
    "\t\t\t\t<netinfo_prop_value value=\"root\"/>\n"
    "\t\t\t</netinfo_prop_name>\n"
    "\t\t\t<netinfo_prop_name name=\"shell\">\n"
    "\t\t\t\t<netinfo_prop_value value=\"&lt;&amp;&quot;&apos;&gt;\"/>\n"
    "\t\t\t</netinfo_prop_name>\n"
    "\t\t\t<netinfo_prop_name name=\"groups\">\n"
    "\t\t\t\t<netinfo_prop_value value=\"wheel\"/>\n"
    "\t\t\t\t<netinfo_prop_value value=\"a b\"/>\n"
    "\t\t\t</netinfo_prop_name>\n"
    "\t\t</netinfo_item>\n"
    "\t\t<netinfo_item/>\n"
    "\t</netinfo_item>\n"
    "\t<netinfo_item>\n"
    "\t\t<netinfo_prop_name name=\"name\">\n"
    "\t\t\t<netinfo_prop_value value=\"machines\"/>\n"
    "\t\t</netinfo_prop_name>\n"
    "\t</netinfo_item>\n"
    "</okuml:netinfo>\n";

class NetInfoDump : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  std::string db;
  void SetUp() override {
    static char *no_env[] = {nullptr};
    myenviron = no_env;
    // Once per process (ctest runs each case in its own); later trees only move the
    // product directory.
    static bool started = nlp_inienv2("OKUTEST", "okutest", "okutest", nullptr) == -1;
    ASSERT_TRUE(started);
    static std::string product;
    product = tree.root();
    dirvusk = product.data();
    db = tree.path("etc/netinfo.db");
    ni_standin_fail_change(0);
  }
  void TearDown() override { ni_standin_fail_change(0); }

  // The dump of the stand-in's database as the backup road writes it.
  std::string dump() {
    pacx *conn = reinterpret_cast<pacx *>(this);  // only required to be present
    const std::string file = tree.path("tmp/backup.xml");
    auto open_output = [&] { return std::fopen(file.c_str(), "wb"); };
    return backup_netinfo(conn, "/x", open_output) ? tree.read("tmp/backup.xml") : "failed";
  }
  std::vector<std::string> rescue_files() {
    std::vector<std::string> v;
    if (std::filesystem::exists(tree.path("tmpni")))
      for (const auto &e : std::filesystem::directory_iterator(tree.path("tmpni")))
        if (e.path().filename().string().rfind("okumen_netinfo_rescue_", 0) == 0) v.push_back(e.path().string());
    return v;
  }
};

TEST_F(NetInfoDump, TheDocumentHoldsPropertiesThenItemsInNetInfoOrder) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  EXPECT_EQ(dump(), SAMPLE_DUMP);
}

// A stand-in database of a few hundred directories, three levels deep, with every
// text the dump must encode (the five entity characters, an entity already encoded,
// blanks, a tab, bytes above 127, empty values) and directories without properties
// or without children. Texts are given as the stand-in's file holds them ("%20" a
// blank, "%09" a tab).
std::string many_entries_db() {
  std::string body;
  unsigned long next = 1;
  using Props = std::vector<std::vector<std::string>>;
  auto dir = [&](unsigned long id, unsigned long parent, const Props &props) {
    body += "D " + std::to_string(id) + " " + std::to_string(parent) + " 1 " + std::to_string(props.size()) + "\n";
    for (const auto &p : props) {
      body += "P =" + p[0] + " " + std::to_string(p.size() - 1) + "\n";
      for (std::size_t i = 1; i < p.size(); ++i) body += "V =" + p[i] + "\n";
    }
  };
  dir(0, 0, {{"master", "localhost/local"}, {"trusted_networks"}});
  const unsigned long users = next++;
  dir(users, 0, {{"name", "users"}});
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    dir(next++, users,
        {{"name", "user" + n},
         {"uid", std::to_string(1000 + i)},
         {"realname", "User%20\"" + n + "\"%20<u" + n + "@example.test>%20&%20'family'"},
         {"home", "/Users/user%20" + n},
         {"hint"},
         {"comment", i % 3 ? "tab%09here" : "&amp;%20stays%20&lt;encoded&gt;", "", "caf\xc3\xa9%20\xff"}});
  }
  const unsigned long groups = next++;
  dir(groups, 0, {{"name", "groups"}});
  for (int g = 0; g < 12; ++g) {
    std::vector<std::string> members = {"users"};
    for (int j = 0; j < 25; ++j) members.push_back("user" + std::to_string(g * 10 + j));
    dir(next++, groups, {{"name", "group" + std::to_string(g)}, {"gid", std::to_string(20 + g)}, members});
  }
  const unsigned long machines = next++;
  dir(machines, 0, {});
  for (int m = 0; m < 40; ++m) {
    const unsigned long host = next++;
    dir(host, machines, {{"name", "host" + std::to_string(m)}, {"ip_address", "10.0." + std::to_string(m) + ".1"}});
    const unsigned long services = next++;
    dir(services, host, {});
    for (int k = 0; k < m % 4; ++k)
      dir(next++, services, {{"name", "svc" + std::to_string(k)}, {"port", ">" + std::to_string(k)}});
  }
  return "okunetinfo 1 " + std::to_string(next) + "\n" + body;
}

// The dump of a larger database, byte for byte as the service has always written it.
TEST_F(NetInfoDump, ALargerDumpMatchesItsGoldenFile) {
  tree.write("etc/netinfo.db", many_entries_db());
  const std::string actual = dump();
  const std::string golden =
      testsupport::read_file(std::string(OKU_SOURCE_DIR) + "/sysdbsvc/tests/golden/netinfo_dump.xml");
  if (actual != golden) {
    std::FILE *f = std::fopen(OKU_BINARY_DIR "/netinfo_dump.xml.actual", "wb");
    if (f) {
      std::fwrite(actual.data(), 1, actual.size(), f);
      std::fclose(f);
    }
  }
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(actual == golden) << "actual dump in " OKU_BINARY_DIR "/netinfo_dump.xml.actual";
}

TEST_F(NetInfoDump, AReloadRebuildsTheDumpedTreeInPlaceOfAChangedOne) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  const std::string first = dump();
  std::string file = tree.write("tmp/dump.xml", first);
  // Changed since: other root properties, a directory more and one less.
  tree.write("etc/netinfo.db",
             "okunetinfo 1 9\nD 0 0 7 1\nP =master 1\nV =other\nD 7 0 1 1\nP =name 1\nV =x\n"
             "D 8 7 1 0\n");
  ASSERT_TRUE(restore_netinfo_files(file.c_str()));
  EXPECT_EQ(dump(), first);
  EXPECT_TRUE(rescue_files().empty());
  EXPECT_TRUE(netinfo_rescue_path().empty());
}

// A reload of the golden dump into another database gives the golden dump back.
TEST_F(NetInfoDump, ALargerDumpReloadsToTheSameDump) {
  const std::string golden = std::string(OKU_SOURCE_DIR) + "/sysdbsvc/tests/golden/netinfo_dump.xml";
  tree.write("etc/netinfo.db", SAMPLE_DB);
  ASSERT_TRUE(restore_netinfo_files(golden.c_str()));
  EXPECT_TRUE(dump() == testsupport::read_file(golden));
  EXPECT_TRUE(rescue_files().empty());
}

// Files the dump never writes but a reload takes: each directory ends with the
// properties and the items the file gives it, in the file's order, whatever comes
// between them; what is not a property, a value or an item is passed over with all
// it holds.
TEST_F(NetInfoDump, IrregularDumpsLoadAsTheirDirectoriesSay) {
  const struct Case {
    const char *what, *file, *dump;
  } cases[] = {
      {"properties after items",
       "<?xml?>\n<okuml:netinfo><netinfo_prop_name name=\"a\"><netinfo_prop_value value=\"1\"/></netinfo_prop_name>"
       "<netinfo_item><netinfo_prop_name name=\"name\"><netinfo_prop_value value=\"x\"/></netinfo_prop_name>"
       "<netinfo_item/><netinfo_prop_name name=\"late\"/></netinfo_item><netinfo_prop_name name=\"b\"/>"
       "</okuml:netinfo>\n",
       "<?xml?>\n<okuml:netinfo>\n\t<netinfo_prop_name name=\"a\">\n\t\t<netinfo_prop_value value=\"1\"/>\n"
       "\t</netinfo_prop_name>\n\t<netinfo_prop_name name=\"b\"/>\n\t<netinfo_item>\n"
       "\t\t<netinfo_prop_name name=\"name\">\n\t\t\t<netinfo_prop_value value=\"x\"/>\n\t\t</netinfo_prop_name>\n"
       "\t\t<netinfo_prop_name name=\"late\"/>\n\t\t<netinfo_item/>\n\t</netinfo_item>\n</okuml:netinfo>\n"},
      {"other elements, texts, comments, a second root and an open element after the root",
       "<?xml?>\n<!--c--><okuml:netinfo>text<other><netinfo_item><netinfo_prop_name name=\"hidden\"/></netinfo_item>"
       "</other><netinfo_item><netinfo_prop_value value=\"stray\"/><netinfo_prop_name name='n' name=\"second\">"
       "<other/><netinfo_prop_value value=\"&amp;lt;\" value=\"x\"/><!--d--></netinfo_prop_name></netinfo_item>"
       "</okuml:netinfo><okuml:netinfo><netinfo_prop_name name=\"ignored\"/></okuml:netinfo><open>\n",
       "<?xml?>\n<okuml:netinfo>\n\t<netinfo_item>\n\t\t<netinfo_prop_name name=\"n\">\n"
       "\t\t\t<netinfo_prop_value value=\"&amp;lt;\"/>\n\t\t</netinfo_prop_name>\n\t</netinfo_item>\n"
       "</okuml:netinfo>\n"},
  };
  for (const Case &c : cases) {
    tree.write("etc/netinfo.db", SAMPLE_DB);
    std::string file = tree.write("tmp/dump.xml", c.file);
    ASSERT_TRUE(restore_netinfo_files(file.c_str())) << c.what;
    EXPECT_EQ(dump(), c.dump) << c.what;
  }
}

TEST_F(NetInfoDump, ADumpOfARootAloneLeavesNoChild) {
  tree.write("etc/netinfo.db", "okunetinfo 1 1\nD 0 0 1 1\nP =master 1\nV =m\n");
  std::string file = tree.write("tmp/dump.xml", dump());
  tree.write("etc/netinfo.db", SAMPLE_DB);
  ASSERT_TRUE(restore_netinfo_files(file.c_str()));
  EXPECT_EQ(dump(),
            "<?xml?>\n<okuml:netinfo>\n\t<netinfo_prop_name name=\"master\">\n"
            "\t\t<netinfo_prop_value value=\"m\"/>\n\t</netinfo_prop_name>\n</okuml:netinfo>\n");
}

// Dumps that must fail before NetInfo is touched.
TEST_F(NetInfoDump, AnIncompleteOrUnreadableDumpChangesNothing) {
  const char *cases[] = {
      "<?xml?>\n<okuml:netinfo><netinfo_prop_name name=\"a\"><netinfo_prop_value/></netinfo_prop_name>"
      "</okuml:netinfo>\n",
      "<?xml?>\n<okuml:netinfo><netinfo_item><netinfo_prop_name/></netinfo_item></okuml:netinfo>\n",
      "<?xml?>\n<netinfo><netinfo_prop_name name=\"a\"/></netinfo>\n",
      "<?xml?>\n<okuml:netinfo><netinfo_item>\n",
      "<?xml?>\n<okuml:netinfo><netinfo_item></netinfo_prop_name></okuml:netinfo>\n",
      "<?xml?>\n</okuml:netinfo>\n",
      "<?xml?>\n<okuml:netinfo><netinfo_item/></okuml:netinfo>\n<a b=>\n",
      "<?xml?>\n<okuml:netinfo> > <netinfo_item/></okuml:netinfo>\n",
      "",
  };
  for (const char *text : cases) {
    tree.write("etc/netinfo.db", SAMPLE_DB);
    std::string file = tree.write("tmp/dump.xml", text);
    EXPECT_FALSE(restore_netinfo_files(file.c_str())) << text;
    EXPECT_EQ(tree.read("etc/netinfo.db"), SAMPLE_DB) << text;
    EXPECT_TRUE(rescue_files().empty()) << text;
  }
  EXPECT_FALSE(restore_netinfo_files(tree.path("tmp/absent.xml").c_str()));
  EXPECT_FALSE(restore_netinfo_files(nullptr));
}

TEST_F(NetInfoDump, AFailureHalfWayLeavesARescueFileThatReloadsTheOldTree) {
  tree.write("etc/netinfo.db", SAMPLE_DB);
  const std::string old_dump = dump();
  tree.write("etc/netinfo.db",
             "okunetinfo 1 4\nD 0 0 1 0\nD 1 0 1 1\nP =name 1\nV =a\nD 2 0 1 1\nP =name 1\nV =b\n"
             "D 3 0 1 1\nP =name 1\nV =c\n");
  const std::string abc_dump = dump();
  std::string file = tree.write("tmp/dump.xml", abc_dump);
  tree.write("etc/netinfo.db", SAMPLE_DB);
  // The write of the root and three destroys come before the creates.
  ni_standin_fail_change(1 + 3 + 3);
  EXPECT_FALSE(restore_netinfo_files(file.c_str()));
  ni_standin_fail_change(0);
  EXPECT_NE(dump(), old_dump);
  ASSERT_EQ(rescue_files().size(), 1u);
  const std::string rescue = netinfo_rescue_path();
  EXPECT_EQ(rescue, rescue_files()[0]);
  EXPECT_EQ(rescue.find(tree.path("tmpni/okumen_netinfo_backup")), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(rescue.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(tree.read("log/okutest.lg1").find(rescue), std::string::npos) << tree.read("log/okutest.lg1");
  ASSERT_TRUE(restore_netinfo_files(rescue.c_str()));
  EXPECT_EQ(dump(), old_dump);
  // The rescue file of the second reload is gone; the first one stays for the operator.
  EXPECT_EQ(rescue_files().size(), 1u);
}

// A dump of a chain of directories, each the only child of the one before, of which
// only the innermost has a property: its "netinfo_prop_value" element lies items + 3
// levels deep. Indented as okuml_write writes it, or all on one line (a deep chain
// indented would take the square of its depth in tabs).
std::string chain_dump(int items, bool indented) {
  std::string text = "<?xml?>\n";
  auto line = [&](int level, const char *markup) {
    if (indented) text.append(static_cast<std::size_t>(level), '\t');
    text += markup;
    if (indented) text += '\n';
  };
  line(0, "<okuml:netinfo>");
  for (int i = 1; i <= items; ++i) line(i, "<netinfo_item>");
  line(items + 1, "<netinfo_prop_name name=\"name\">");
  line(items + 2, "<netinfo_prop_value value=\"leaf\"/>");
  line(items + 1, "</netinfo_prop_name>");
  for (int i = items; i >= 1; --i) line(i, "</netinfo_item>");
  line(0, "</okuml:netinfo>");
  if (!indented) text += '\n';
  return text;
}

// A dump nested beyond the XML reader's bound is refused before NetInfo is touched and
// without exhausting the stack; one at the bound reloads and dumps back the same.
TEST_F(NetInfoDump, ADumpNestedBeyondTheBoundIsRefusedAndOneAtTheBoundReloads) {
  const struct Case {
    int items;
    bool loads;
  } cases[] = {
      {OKUML_MAX_DEPTH - 3, true},
      {OKUML_MAX_DEPTH - 2, false},
      {15000, false},
      {100000, false},
  };
  for (const Case &c : cases) {
    tree.write("etc/netinfo.db", SAMPLE_DB);
    const std::string text = chain_dump(c.items, c.loads);
    std::string file = tree.write("tmp/dump.xml", text);
    EXPECT_EQ(restore_netinfo_files(file.c_str()), c.loads) << c.items;
    EXPECT_TRUE(rescue_files().empty()) << c.items;
    if (c.loads) {
      EXPECT_EQ(dump(), text) << c.items;
      continue;
    }
    EXPECT_EQ(tree.read("etc/netinfo.db"), SAMPLE_DB) << c.items;
    const std::string log = tree.read("log/okutest.lg1");
    EXPECT_NE(log.find("An element at line 2 is nested deeper than " + std::to_string(OKUML_MAX_DEPTH) +
                       " levels: document refused"),
              std::string::npos)
        << c.items;
    EXPECT_NE(log.find("Impossible to read the file '" + file + "'"), std::string::npos) << c.items;
  }
}

// ---- The frame's helpers ----

TEST(OkupsysArgs, TheScanGivesThePortOnlyWhenEveryWordIsUsed) {
  struct Case {
    std::vector<std::string> words;
    int port;
    int force;
  } cases[] = {
      {{}, 0, 0},
      {{"-p", "4100"}, 4100, 0},
      {{"-p", "4100", "-x"}, 0, 0},
      {{"-p"}, 0, 0},
      {{"-f"}, 0, 1},
      {{"-fanything"}, 0, 1},
      {{"-f", "-p", "12"}, 12, 1},
      {{"-p", "1", "-p", "2"}, 2, 0},
      {{"-p", "7", "-i", "3"}, 0, 0},
      {{"-S", "3", "-h", "host"}, 0, 0},
      {{"word"}, 0, 0},
      {{"-"}, 0, 0},
  };
  for (auto &c : cases) {
    std::vector<char *> argv = {const_cast<char *>("okupsys")};
    for (auto &w : c.words) argv.push_back(w.data());
    argv.push_back(nullptr);
    s_force_acx_loop = 0;
    EXPECT_EQ(check_okupsys_args(static_cast<int>(c.words.size()) + 1, argv.data()), c.port) << c.words.size();
    EXPECT_EQ(s_force_acx_loop, c.force);
  }
  s_force_acx_loop = 0;
  EXPECT_EQ(okupsys_port_dcl(1234), -1);
}

TEST(OkupsysHelpers, LinesAreJoinedAcrossReadsAndTheLastNeedsNoNewLine) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string long_line(1300, 'x');
  const std::string text = "one\n\n" + long_line + "\nlast";
  ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(p[1]);
  std::vector<std::string> lines;
  while (char *l = get_next_line(p[0])) {
    lines.emplace_back(l);
    xmfree(l);
  }
  close(p[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "", long_line, "last"}));
  EXPECT_EQ(get_next_line(-1), nullptr);
}

TEST(OkupsysHelpers, NumbersAreReadDigitByDigit) {
  EXPECT_EQ(str2llong(""), 0);
  EXPECT_EQ(str2llong("0"), 0);
  EXPECT_EQ(str2llong("9223372036854775807"), 9223372036854775807LL);
  EXPECT_EQ(str2llong("12"), 12);
  // Not checked: "1a" is 1*10 + ('a' - '0').
  EXPECT_EQ(str2llong("1a"), 10 + ('a' - '0'));
}

}  // namespace
