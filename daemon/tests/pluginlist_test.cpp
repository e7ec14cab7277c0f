/*
 * Checks how plugin.cfg files become one list, how a service's program is found in it and how the
 * list is sent to a client. The tests write description files into a product tree, have them
 * loaded, and then compare the list as XML text, the path a search gives, the bytes on the wire or
 * the lines in the log. The list is a global that is made on first use and then kept, so files
 * must be in place before that first use or be followed by a call of loadpluginlist. Loading,
 * searching and path building report success as -1 and failure as 0.
 */
#include "daemon/pluginlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acx/tests/acx_testutil.h"
#include "nlp/nlpsettings.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/xmldoc.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

// Starts the description files only; the list itself is written with a bare "<?xml?>" head.
const char *const kHead = "<?xml version=\"1.0\"?>\n";

// A product tree whose daemon directory holds the plug-in directory, and a private
// log at level 60 in the tree.
class PluginList : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
    ASSERT_EQ(set_dirnlp(), -1);
    // Guards the tests that follow: plug-ins are written below this tree's daemon directory, so
    // dirnlp must point there.
    ASSERT_STREQ(dirnlp, tree.daemon_dir().c_str());
    setenv("PLGTLOGLEVEL", "60", 1);
    // The log directory and the level are set before log_init opens the log, which then lands in
    // the tree as log/t.lg1.
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "PLGT", "t", 0), 0);
  }
  // Writes etc/plugin/<name>/plugin.cfg.
  void plugin(const std::string &name, const std::string &body) {
    tree.write("etc/plugin/" + name + "/plugin.cfg", kHead + body + "\n");
  }
  std::string log() {
    // The log is written by this same process through a stdio stream, so lines still in its buffer
    // are flushed before the file is read.
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
  bool logged(const std::string &text) { return log().find(text) != std::string::npos; }
  // The list as the XML writer puts it in a file.
  static std::string written() {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    int r = okuml_write(pluginlist, f);
    // Closing the stream brings text and size up to date; they must not be read before.
    std::fclose(f);
    std::string s = r == -1 ? std::string(text, size) : "<write failed>";
    std::free(text);
    return s;
  }
};

// One description file per case, alone in its plug-in directory: the list it gives
// (empty when dropped) and the log line that tells why.
struct DescCase {
  const char *what;
  const char *body;      // null: no plugin.cfg in the directory
  const char *element;   // the list's element line, null when dropped
  const char *log;       // a fragment of the log
};

// The attributes come out in one fixed order, SERVER, BIN, NAME, VERSION, LNAME, TYPE, whatever
// their order in the file, and unknown attributes and child elements are left out. A missing
// VERSION or LNAME gets a default, while VERSION="" stays empty. Without SERVER, BIN, NAME or TYPE
// the plug-in is dropped.
const DescCase kDescCases[] = {
    {"all attributes, any order, extras ignored",
     "<okuml:plugin TYPE=\"agent\" X=\"1\" LNAME=\"Long db\" VERSION=\"6.1\" NAME=\"db\" "
     "BIN=\"/opt/db/bin/dbsrv\" SERVER=\"DBSRV\"><okuml:child A=\"b\"/></okuml:plugin>",
     "<okuml:plugin SERVER=\"DBSRV\" BIN=\"/opt/db/bin/dbsrv\" NAME=\"db\" VERSION=\"6.1\" "
     "LNAME=\"Long db\" TYPE=\"agent\"/>",
     "plugin p informations were perfectly read"},
    {"VERSION and LNAME take their defaults",
     "<okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" TYPE=\"t\"/>",
     "<okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" VERSION=\"&lt; v5.2\" LNAME=\"\" TYPE=\"t\"/>",
     "description file for plugin p is "},
    {"values are kept encoded as they were",
     "<okuml:plugin SERVER=\"A&amp;B\" BIN=\"a&lt;b\" NAME=\"n\" VERSION=\"\" TYPE=\"t\"/>",
     "<okuml:plugin SERVER=\"A&amp;B\" BIN=\"a&lt;b\" NAME=\"n\" VERSION=\"\" LNAME=\"\" TYPE=\"t\"/>",
     "plugin p informations were perfectly read"},
    {"a comment before the tag",
     "<!-- db agent --><okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" TYPE=\"t\"/>",
     "<okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" VERSION=\"&lt; v5.2\" LNAME=\"\" TYPE=\"t\"/>",
     "plugin p informations were perfectly read"},
    {"no TYPE", "<okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\"/>", nullptr,
     "[L103]: plugin p has non compliant attributes"},
    {"no SERVER", "<okuml:plugin BIN=\"s\" NAME=\"n\" TYPE=\"t\"/>", nullptr,
     "[L103]: plugin p has non compliant attributes"},
    {"no BIN", "<okuml:plugin SERVER=\"S\" NAME=\"n\" TYPE=\"t\"/>", nullptr,
     "[L103]: plugin p has non compliant attributes"},
    {"no NAME", "<okuml:plugin SERVER=\"S\" BIN=\"s\" TYPE=\"t\"/>", nullptr,
     "[L103]: plugin p has non compliant attributes"},
    {"another tag", "<okuml:plugins SERVER=\"S\" BIN=\"s\" NAME=\"n\" TYPE=\"t\"/>", nullptr,
     "[L89]: plugin description's first tag is not okuml:plugin"},
    {"not XML", "<okuml:plugin SERVER=\"S\"", nullptr,
     "[L81]: plugin description file couldn't be read"},
    {"no description file", nullptr, nullptr, "[L81]: plugin description file couldn't be read"},
};

TEST_F(PluginList, EachDescriptionIsListedOrDroppedWithItsReason) {
  for (const DescCase &c : kDescCases) {
    SCOPED_TRACE(c.what);
    ProductTree own;  // a fresh tree per case: one plug-in, one reading order
    // dirnlp owns allocated memory, so the old string is freed and an allocated copy takes its
    // place. The log stays in the fixture's tree, where logged() reads it.
    xmfree(dirnlp);
    dirnlp = merge_str(own.daemon_dir().c_str(), nullptr);
    // Without a body a readme is written instead, so that directory p exists and the load gets as
    // far as looking for its plugin.cfg.
    if (c.body)
      own.write("etc/plugin/p/plugin.cfg", std::string(kHead) + c.body + "\n");
    else
      own.write("etc/plugin/p/readme", "");
    // A dropped description is no failure of the load: the result is -1 in these cases too, and
    // the list starts anew with each call.
    ASSERT_EQ(loadpluginlist(), -1);
    std::string want = "<?xml?>\n";
    if (c.element) want += std::string(c.element) + "\n";
    EXPECT_EQ(written(), want);
    EXPECT_TRUE(logged(c.log)) << log();
  }
}

TEST_F(PluginList, EntriesThatAreNotDirectoriesAreSkipped) {
  plugin("good", "<okuml:plugin SERVER=\"G\" BIN=\"g\" NAME=\"n\" TYPE=\"t\"/>");
  tree.write("etc/plugin/README", "not a plug-in\n");
  // The stray README costs a log line, not the load, and the good plug-in is still listed.
  ASSERT_EQ(loadpluginlist(), -1);
  EXPECT_EQ(written(), "<?xml?>\n<okuml:plugin SERVER=\"G\" BIN=\"g\" NAME=\"n\" "
                       "VERSION=\"&lt; v5.2\" LNAME=\"\" TYPE=\"t\"/>\n");
  EXPECT_TRUE(logged("[L62]: " + tree.daemon_dir() + "/plugin/README is not a directory")) << log();
  EXPECT_TRUE(logged("Directory for plugins is " + tree.daemon_dir() + "/plugin")) << log();
}

TEST_F(PluginList, MissingPluginDirectoryIsAnEmptyList) {
  // The fixture does not reset this global, so the check needs a process in which nothing has
  // loaded the list before.
  EXPECT_EQ(pluginlist, nullptr);
  okuml_doc *doc = oku_getpluginlist();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc, pluginlist);
  // A missing directory gives a document with no elements, not a null pointer, so callers can
  // search or send it as usual.
  EXPECT_EQ(written(), "<?xml?>\n");
  EXPECT_TRUE(logged("Couldn't open plugin directory => empty list"));
}

TEST_F(PluginList, ListIsLoadedOnceAndNotRefreshed) {
  plugin("one", "<okuml:plugin SERVER=\"ONE\" BIN=\"one\" NAME=\"n\" TYPE=\"t\"/>");
  okuml_doc *doc = oku_getpluginlist();
  ASSERT_NE(doc, nullptr);
  plugin("two", "<okuml:plugin SERVER=\"TWO\" BIN=\"two\" NAME=\"n\" TYPE=\"t\"/>");
  char out[1024];
  // The search uses the list made by the first call, so the new directory on disk has no effect
  // yet.
  EXPECT_EQ(search_plugin("TWO", out, sizeof out), 0) << "a plug-in installed later waits for a restart";
  EXPECT_EQ(oku_getpluginlist(), doc);
  ASSERT_EQ(loadpluginlist(), -1);  // what a restart does
  EXPECT_EQ(search_plugin("TWO", out, sizeof out), -1);
}

// The plug-in directory path must stay under 1024 bytes: a daemon directory of 1013
// bytes passes, one of 1014 leaves an empty list that is not loaded again.
TEST_F(PluginList, DaemonDirectoryLengthLimit) {
  std::string base = tree.root() + "/";
  // The filler makes the whole path 1013 bytes long, the tree's root included. No such directory
  // exists, so passing the limit shows in the result -1 and the logged path, not in listed
  // plug-ins.
  std::string ok = base + std::string(1013 - base.size(), 'd');
  std::string longer = ok + "d";
  xmfree(dirnlp);
  dirnlp = merge_str(ok.c_str(), nullptr);
  EXPECT_EQ(loadpluginlist(), -1);
  EXPECT_TRUE(logged("Directory for plugins is " + ok + "/plugin"));

  xmfree(dirnlp);
  dirnlp = merge_str(longer.c_str(), nullptr);
  // The load fails but still leaves an empty document behind; since pluginlist is then not null,
  // the next request takes that same document instead of trying again.
  EXPECT_EQ(loadpluginlist(), 0);
  EXPECT_TRUE(logged("[L151]: plugin directory path is too long"));
  ASSERT_NE(pluginlist, nullptr);
  EXPECT_EQ(written(), "<?xml?>\n");
  okuml_doc *empty = pluginlist;
  EXPECT_EQ(oku_getpluginlist(), empty);
  char out[64];
  EXPECT_EQ(search_plugin("X", out, sizeof out), 0);
}

// The description path must not pass 1023 bytes: plug-in directory + name + 18.
TEST_F(PluginList, DescriptionPathLengthLimit) {
  // get_plugin_info is called directly below, without a load around it, so the list is made
  // beforehand.
  ASSERT_NE(oku_getpluginlist(), nullptr);
  std::string dir = tree.root() + "/nowhere";
  // Directory, name and 18 add up to exactly 1023, so this name passes the length check and stops
  // at the next one, the missing directory. One more byte fails on length. Both calls return 0, so
  // the log line is what tells the two apart.
  std::string name(1023 - 18 - dir.size(), 'n');
  EXPECT_EQ(get_plugin_info(dir.c_str(), name.c_str()), 0);
  EXPECT_TRUE(logged("[L62]: " + dir + "/" + name + " is not a directory"));
  name += "n";
  EXPECT_EQ(get_plugin_info(dir.c_str(), name.c_str()), 0);
  EXPECT_TRUE(logged("[L54]: plugin description file's name is too long"));
}

TEST_F(PluginList, SearchFindsTheServiceAndBuildsTheProgramPath) {
  // A relative BIN is placed below the product's bin directory, an absolute one is used as it
  // stands. SERVER and BIN are decoded first: "A&amp;B" in the file is found as "A&B".
  plugin("rel", "<okuml:plugin SERVER=\"REL\" BIN=\"okurel\" NAME=\"n\" TYPE=\"t\"/>");
  plugin("abs", "<okuml:plugin SERVER=\"ABS\" BIN=\"/usr/lib/abs/absd\" NAME=\"n\" TYPE=\"t\"/>");
  plugin("amp", "<okuml:plugin SERVER=\"A&amp;B\" BIN=\"sub/a&amp;b\" NAME=\"n\" TYPE=\"t\"/>");
  plugin("dup1", "<okuml:plugin SERVER=\"DUP\" BIN=\"first\" NAME=\"n\" TYPE=\"t\"/>");
  plugin("dup2", "<okuml:plugin SERVER=\"DUP\" BIN=\"second\" NAME=\"n\" TYPE=\"t\"/>");
  EXPECT_EQ(pluginlist, nullptr);
  char out[1024];
  ASSERT_EQ(search_plugin("REL", out, sizeof out), -1) << log();
  EXPECT_NE(pluginlist, nullptr) << "loaded on first use";
  EXPECT_EQ(std::string(out), tree.root() + "/bin/okurel");
  EXPECT_TRUE(logged("XPATH is: /okuml:plugin[@SERVER=\"REL\"]"));
  EXPECT_TRUE(logged("found a XML match"));
  ASSERT_EQ(search_plugin("ABS", out, sizeof out), -1);
  EXPECT_STREQ(out, "/usr/lib/abs/absd");
  ASSERT_EQ(search_plugin("A&B", out, sizeof out), -1);
  EXPECT_EQ(std::string(out), tree.root() + "/bin/sub/a&b");

  // Both are listed; the one read first serves.
  int dups = 0;
  // Directory entries come in no promised order, so which of the two DUP plug-ins was read first
  // is taken from the list itself, not from their names.
  std::string first;
  for (okuml_node *n = okuml_node_get_first_child(okuml_get_document(pluginlist)); n;
       n = okuml_node_get_next(n)) {
    char *server = okuml_node_get_attr_value(n, "SERVER");
    // The counter moves only on a DUP entry, and the old value 0 picks out the first of them.
    if (std::strcmp(server, "DUP") == 0 && dups++ == 0) {
      char *bin = okuml_node_get_attr_value(n, "BIN");
      first = bin;
      xmfree(bin);
    }
    xmfree(server);
  }
  EXPECT_EQ(dups, 2);
  ASSERT_EQ(search_plugin("DUP", out, sizeof out), -1);
  EXPECT_EQ(std::string(out), tree.root() + "/bin/" + first);

  strcpy(out, "untouched");
  // No match for another case, an unknown name, an empty name or the encoded spelling. The last
  // two carry quotes and XPath syntax and would hit REL if they were put into the expression
  // unescaped.
  for (const char *miss : {"rel", "NONE", "", "A&amp;B",
                           "X\"] | /okuml:plugin[@SERVER=\"REL", "REL\" or \"1\"=\"1"}) {
    SCOPED_TRACE(miss);
    EXPECT_EQ(search_plugin(miss, out, sizeof out), 0);
  }
  // A failed search leaves the caller's buffer as it was.
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(search_plugin(nullptr, out, sizeof out), 0);
  EXPECT_EQ(search_plugin("REL", nullptr, 10), 0);
}

TEST_F(PluginList, SearchFailsWhenTheProgramPathDoesNotFit) {
  plugin("rel", "<okuml:plugin SERVER=\"REL\" BIN=\"okurel\" NAME=\"n\" TYPE=\"t\"/>");
  plugin("abs", "<okuml:plugin SERVER=\"ABS\" BIN=\"/bin/absd\" NAME=\"n\" TYPE=\"t\"/>");
  // With D as the length of dirvusk, the path D + "/bin/" + "okurel" has D + 11 characters, D + 12
  // bytes with its end. rel is that D + 12 and is refused; the relative form is accepted from D +
  // 13.
  int rel = static_cast<int>(std::strlen(dirvusk) + std::strlen("okurel") + 6);
  std::vector<char> out(rel + 1);
  EXPECT_EQ(search_plugin("REL", out.data(), rel), 0);
  EXPECT_TRUE(logged("[L251]: plugin pathanme too long")) << log();
  // "/bin/absd" has 9 characters, so 9 bytes are too few and 10, with the terminating null, are
  // enough. The absolute form needs no further byte.
  EXPECT_EQ(search_plugin("ABS", out.data(), 9), 0);
  EXPECT_TRUE(logged("[L255]: plugin pathanme too long")) << log();
  EXPECT_EQ(search_plugin("REL", out.data(), rel + 1), -1);
  EXPECT_EQ(std::string(out.data()), std::string(dirvusk) + "/bin/okurel");
  EXPECT_EQ(search_plugin("ABS", out.data(), 10), -1);
  EXPECT_STREQ(out.data(), "/bin/absd");
}

// The answer of OKU_PLUGINLIST: one last vector of one value, the list's text or the
// integer 1, on the wire as the vector head and the value packet.
TEST_F(PluginList, AnswerCarriesTheListOrTheCode1) {
  using nlptest::B;
  using nlptest::cat;
  using nlptest::hdr;
  using nlptest::zeros;
  // The length in the head counts the strings and the ten zero bytes after them: for "0:10," the
  // strings take 2 + 2 + 2 + 6 = 12 bytes, so the length is 22.
  auto head = [](const char *typemap) {  // "1" value, last, transaction 7, the type map
    nlptest::Bytes strings = cat({B("1"), B({0}), B("1"), B({0}), B("7"), B({0}), B(typemap), B({0})});
    return cat({hdr(NR_DCX_ARGV, 4, 0, static_cast<int>(strings.size()) + 10), strings, zeros(10)});
  };
  plugin("p", "<okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" TYPE=\"t\"/>");
  {
    acxtest::WireSession s;
    // This number must come back as the "7" in the vector head.
    s.acx->transnum = 7;
    s.acx->remotehost = merge_str("adminhost", nullptr);
    ASSERT_NE(oku_pluginlist(s.acx, 0, nullptr, nullptr, 1, "OKU_PLUGINLIST", 1), 0);
    const std::string xml =
        "<?xml?><okuml:plugin SERVER=\"S\" BIN=\"s\" NAME=\"n\" VERSION=\"&lt; v5.2\" LNAME=\"\" "
        "TYPE=\"t\"/>";
    // The list is sent without the line ends it has in a file, and the packet length includes the
    // terminating null.
    EXPECT_EQ(s.wire.sent(), cat({head("0:10,"), hdr(NR_XML, 4, 0, static_cast<int>(xml.size()) + 1),
                                  B(xml), B({0})}));
    EXPECT_TRUE(logged("Request to send plugin list to host `adminhost'"));
    EXPECT_TRUE(logged("Request to send list succeeds"));
  }
  {  // a list that cannot be made: the code 1, and the request counts as failed
    xmfree(dirnlp);
    dirnlp = merge_str((tree.root() + "/" + std::string(1020, 'd')).c_str(), nullptr);
    ASSERT_EQ(loadpluginlist(), 0);
    // The failed load above left an empty list, which a request would simply send. Deleting it and
    // clearing the pointer makes the handler load again, fail, and answer with the code.
    delete_okuml(pluginlist);
    pluginlist = nullptr;
    acxtest::WireSession s;
    s.acx->transnum = 7;
    EXPECT_EQ(oku_pluginlist(s.acx, 0, nullptr, nullptr, 1, "OKU_PLUGINLIST", 1), 0);
    // The integer travels as four bytes, the highest first.
    EXPECT_EQ(s.wire.sent(), cat({head("0:5,"), hdr(NR_INT4, 4, 0, 4), B({0, 0, 0, 1})}));
    EXPECT_TRUE(logged("Impossible to get plugin list"));
    // The empty list the failed load left is what later requests send.
    EXPECT_NE(oku_pluginlist(s.acx, 0, nullptr, nullptr, 1, "OKU_PLUGINLIST", 1), 0);
    // The length 8 is the seven characters of "<?xml?>" and the terminating null.
    EXPECT_EQ(s.wire.sent(), cat({head("0:10,"), hdr(NR_XML, 4, 0, 8), B("<?xml?>"), B({0})}));
  }
}

TEST_F(PluginList, AnswerThatCannotBeSentFails) {
  acxtest::WireSession s;
  s.acx->remotehost = merge_str("adminhost", nullptr);
  // The peer is gone before the answer is written, so the list is made but the sending fails, and
  // the handler returns 0.
  s.wire.close_peer();
  EXPECT_EQ(oku_pluginlist(s.acx, 0, nullptr, nullptr, 1, "OKU_PLUGINLIST", 1), 0);
  EXPECT_TRUE(logged("Warning - error transmitting response to host adminhost"));
}

TEST_F(PluginList, BuildFullPath) {
  const std::string prod = dirvusk;
  // "ab" gives prod + "/bin/ab", which is prod.size() + 7 characters and one byte more with its
  // end. That sum is rel, which is refused; rel + 1 is accepted.
  const int rel = static_cast<int>(prod.size() + 2 + 6);  // "ab" needs this much room + 1
  struct Case {
    const char *path;
    int size;
    int result;
    std::string out;
    int line;
  } cases[] = {
      {"/a/b", 5, -1, "/a/b", 0},
      {"/a/b", 4, 0, "", 255},
      {"ab", rel + 1, -1, prod + "/bin/ab", 0},
      {"ab", rel, 0, "", 251},
      {"./ab", 1024, -1, prod + "/bin/./ab", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.size));
    char out[1024] = "";
    // nl_line is set on failure only, so it is cleared for each case: a success must leave 0, a
    // failure 251 for a relative path or 255 for an absolute one.
    nl_line = 0;
    EXPECT_EQ(build_full_path(out, c.path, c.size), c.result);
    // The buffer's content is compared on success only; after a failure nothing is expected of it.
    if (c.result) {
      EXPECT_EQ(std::string(out), c.out);
    }
    EXPECT_EQ(nl_line, c.line);
  }
}
}  // namespace
