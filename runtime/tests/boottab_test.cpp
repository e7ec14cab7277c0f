/*
 * Runs the boot table library against a real okuboot.cf in a temporary product tree. A session
 * made by boot_init reads the table under a lock, entries are added, searched or deleted in
 * memory, and boot_write_file puts them on disk before the session is closed and freed. These
 * calls answer 1 for success and 0 or null for failure. The first tests pin the exact bytes,
 * priorities, searches and bad input; the last ones let two sessions or several processes work on
 * the same table and check that no entry gets lost.
 */
#include "runtime/boottab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace {
using testsupport::ProductTree;
using testsupport::read_file;

// A temporary product tree whose okuboot/okuboot.cf is the table.
class BootTable : public ::testing::Test {
 protected:
  // Points the runtime's own environment pointer at the process environment before the product
  // directory is set. set_dirvusk answers -1 for success, unlike the boot_ calls, which answer 1.
  // Running before each test, it also sets dirvusk again after a test that cleared it.
  void SetUp() override {
    myenviron = environ;
    ASSERT_EQ(set_dirvusk(), -1);
    file = tree.path("okuboot/okuboot.cf");
  }

  // Decoded attribute text ("<none>" when absent), freeing the copy.
  static std::string take(char *v) {
    // An absent attribute gets a text of its own, so a comparison can tell it from an attribute
    // that is present but empty.
    std::string s = v ? v : "<none>";
    // The getter hands over a copy, which is released only once its text is in s. The call is made
    // for null as well.
    xmfree(v);
    return s;
  }

  ProductTree tree;
  std::string file;
};

// Adds one entry in its own session, the way the daemon and the servers do; the
// session's result of each step is returned as a text for the failure message.
std::string add_in_session(const char *owner, const char *id, const char *startcmd) {
  boot_session *s = boot_init();
  if (!s) return "init";
  // Holds the name of the first step that failed. While it is empty all steps so far have
  // succeeded, and each later step tests it first, so a failed open is never followed by an add or
  // a write.
  std::string failed;
  if (!boot_open_lock_read_table(s)) failed = "open";
  boot_entry *e = failed.empty() ? boot_add_entry(s) : nullptr;
  if (failed.empty() && !e) failed = "add";
  if (failed.empty() && !(boot_set_owner(e, owner) && boot_set_id(e, id) &&
                          boot_set_start_cmd(e, startcmd)))
    failed = "set";
  if (failed.empty() && !boot_write_file(s)) failed = "write";
  // Closing is tried even after an earlier failure, so that the session does not keep the table
  // from others. Its own failure is reported only when no earlier step failed, which keeps the
  // first cause in the message.
  if (!boot_close_free_file(s) && failed.empty()) failed = "close";
  boot_free_session(s);
  return failed;
}

// Opening succeeds without a file: fp stays null and the tree holds just the root element. Writing
// that tree is a success as well, although nothing reaches the disk.
TEST_F(BootTable, AbsentFileIsAnEmptyTableAndAnEmptyTableCreatesNoFile) {
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  // The path is known as soon as boot_init returns, before anything is opened.
  EXPECT_EQ(s->path, file);
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  EXPECT_EQ(s->fp, nullptr);
  okuml_node *table = boot_get_xml_list(s);
  EXPECT_STREQ(okuml_node_get_name(table), "okuml:boottable");
  EXPECT_EQ(okuml_node_get_first_child(table), nullptr);
  EXPECT_EQ(boot_write_file(s), 1);
  EXPECT_EQ(boot_close_free_file(s), 1);
  boot_free_session(s);
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "an empty table must not create the file";
}

TEST_F(BootTable, OneEntryIsWrittenByteForByteWithMode0600AndReadsBack) {
  // With this mask a file created with the usual 0666 would end up as 0644, so the 0600 expected
  // below has to come from the library itself.
  umask(022);
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  boot_entry *e = boot_add_entry(s);
  ASSERT_NE(e, nullptr);
  // This first value is replaced further down. Since setting again removes the old attribute and
  // appends the new one, id comes out last in the expected file although it was set first.
  EXPECT_EQ(boot_set_id(e, "first"), 1);
  EXPECT_EQ(boot_set_owner(e, "okumend"), 1);
  EXPECT_EQ(boot_set_start_prio(e, -1000), 1);
  EXPECT_EQ(boot_set_stop_prio(e, 1000), 1);
  // The command holds a quote, an ampersand and angle brackets, which must be escaped in the file,
  // and a variable name, which must be stored unexpanded.
  EXPECT_EQ(boot_set_start_cmd(e, "$OKUMEN_DIR/bin/okumend -p \"a&b\" <x>"), 1);
  EXPECT_EQ(boot_set_stop_cmd(e, "$OKUMEN_DIR/bin/okumend stop"), 1);
  EXPECT_EQ(boot_set_id(e, "okumend"), 1) << "setting again moves the attribute to the end";
  ASSERT_EQ(boot_write_file(s), 1);
  EXPECT_EQ(boot_close_free_file(s), 1);
  boot_free_session(s);

  EXPECT_EQ(read_file(file),
            "<?xml?>\n"
            "<okuml:boottable>\n"
            "\t<okuml:bootentry owner=\"okumend\" startprio=\"-1000\" stopprio=\"1000\" "
            "startcmd=\"$OKUMEN_DIR/bin/okumend -p &quot;a&amp;b&quot; &lt;x&gt;\" "
            "stopcmd=\"$OKUMEN_DIR/bin/okumend stop\" id=\"okumend\"/>\n"
            "</okuml:boottable>\n");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits but keeps the set-id and sticky bits, so none of those may
  // be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  EXPECT_NE(s->fp, nullptr) << "the file stays open and locked after a read";
  // The entry pointer belongs to this session's tree; the one from the first session ended with
  // that session.
  e = boot_search_entry(s, "okumend", "okumend");
  ASSERT_NE(e, nullptr);
  // The getters undo the escaping: the file has &quot;a&amp;b&quot; and the caller gets "a&b" in
  // plain quotes.
  EXPECT_EQ(take(boot_get_start_cmd(e)), "$OKUMEN_DIR/bin/okumend -p \"a&b\" <x>");
  EXPECT_EQ(take(boot_get_stop_cmd(e)), "$OKUMEN_DIR/bin/okumend stop");
  EXPECT_EQ(take(boot_get_owner(e)), "okumend");
  EXPECT_EQ(take(boot_get_id(e)), "okumend");
  EXPECT_EQ(boot_get_start_prio(e), -1000);
  EXPECT_EQ(boot_get_stop_prio(e), 1000);

  // Deleting the entry and writing again leaves an empty table in the file.
  EXPECT_EQ(boot_delete_entry(e), 1);
  ASSERT_EQ(boot_write_file(s), 1);
  EXPECT_EQ(boot_close_free_file(s), 1);
  boot_free_session(s);
  // The new content is much shorter than the old, so this exact comparison would also show any
  // bytes left over from the longer table.
  EXPECT_EQ(read_file(file), "<?xml?>\n<okuml:boottable/>\n");
}

// The setters limit a priority to -1000..1000 before storing it, and the getters answer 50 as long
// as the attribute is absent. The table never goes to disk here; the stored text is read straight
// from the node.
TEST_F(BootTable, PrioritiesAreClampedAndMissingOnesCount50) {
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  boot_entry *e = boot_add_entry(s);
  EXPECT_EQ(boot_get_start_prio(e), 50);
  EXPECT_EQ(boot_get_stop_prio(e), 50);
  // Each row gives the value passed in, the attribute text it must become and the number read
  // back. 5000 is stored as "1000", and INT_MIN as "-1000", while values on the limits stay
  // unchanged.
  const struct {
    int given;
    const char *stored;
    int read;
  } cases[] = {
      {5000, "1000", 1000}, {-5000, "-1000", -1000}, {1000, "1000", 1000},
      {-1000, "-1000", -1000}, {0, "0", 0}, {7, "7", 7}, {INT_MIN, "-1000", -1000},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(boot_set_start_prio(e, c.given), 1);
    EXPECT_EQ(boot_set_stop_prio(e, c.given), 1);
    EXPECT_EQ(take(okuml_node_get_attr_value(e, "startprio")), c.stored) << c.given;
    EXPECT_EQ(take(okuml_node_get_attr_value(e, "stopprio")), c.stored) << c.given;
    EXPECT_EQ(boot_get_start_prio(e), c.read);
    EXPECT_EQ(boot_get_stop_prio(e), c.read);
    // The loop sets the same attribute again and again on one entry, so this shows that the old
    // value is replaced and no second attribute is added.
    EXPECT_EQ(okuml_node_get_nbr_same_attr(e, "startprio"), 1);
  }
  boot_free_session(s);
}

// The limits apply when a priority is set, not when it is read: -4000 from the file comes back as
// -4000. A text that is no number reads as 0, which differs from the 50 given for a missing
// attribute.
TEST_F(BootTable, PrioritiesOfAHandWrittenFileAreReadAsTheyStand) {
  tree.write("okuboot/okuboot.cf",
             "<?xml?>\n<okuml:boottable>\n"
             "\t<okuml:bootentry id=\"a\" owner=\"o\" startprio=\"-4000\" stopprio=\"x\"/>\n"
             "</okuml:boottable>\n",
             0600);
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  boot_entry *e = boot_search_entry(s, "o", "a");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(boot_get_start_prio(e), -4000);
  EXPECT_EQ(boot_get_stop_prio(e), 0);
  boot_free_session(s);
}

// Owner, id and command are matched as plain values. Characters that mean something in XML or in a
// path expression must neither widen a search nor end a comparison early.
TEST_F(BootTable, SearchesCompareDecodedValuesSoQuotesAndAmpersandsSelectNothingElse) {
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  // The first two entries share the id "1", so the id alone cannot select one of them. The third
  // command already contains the letters &amp; as its real value, which shows up any decoding done
  // once too often.
  const struct {
    const char *owner, *id, *startcmd;
  } entries[] = {
      {"plain", "1", "run plain"},
      {"a\"b", "1", "run \"quoted\" & more"},
      {"&", "2", "x&amp;y"},
      {"o'k", "3", "it's"},
  };
  // Keeps the entry pointers in the order of entries, so that an index in the tables below names
  // the very node a search must return.
  std::vector<boot_entry *> made;
  for (const auto &en : entries) {
    boot_entry *e = boot_add_entry(s);
    ASSERT_TRUE(boot_set_owner(e, en.owner) && boot_set_id(e, en.id) &&
                boot_set_start_cmd(e, en.startcmd));
    made.push_back(e);
  }
  const struct {
    const char *owner, *id;
    int found;  // index into entries, -1 for none
  } by_owner[] = {
      {"plain", "1", 0},
      {"a\"b", "1", 1},
      {"&", "2", 2},
      {"o'k", "3", 3},
      {"&amp;", "2", -1},             // the stored form is not the value
      {"plain\"][@id=\"1", "1", -1},  // a quote cannot close the comparison
      {"plain", "1\"] | //*[@id=\"2", -1},
      {"plain", "2", -1},
      {"*", "1", -1},
      {nullptr, "1", -1},
      {"plain", nullptr, -1},
  };
  for (const auto &c : by_owner) {
    boot_entry *got = boot_search_entry(s, c.owner, c.id);
    // Pointers are compared, not texts, so finding another entry with the same id counts as a
    // failure.
    EXPECT_EQ(got, c.found < 0 ? nullptr : made[c.found])
        << (c.owner ? c.owner : "(null)") << " / " << (c.id ? c.id : "(null)");
  }
  // Searching by command follows the same rule. "x&amp;y" is the value itself and is found, while
  // "x&y" would match only if the value were decoded twice.
  const struct {
    const char *cmd, *id;
    int found;
  } by_cmd[] = {
      {"run \"quoted\" & more", "1", 1},
      {"x&amp;y", "2", 2},
      {"x&y", "2", -1},
      {"it's", "3", 3},
      {"run &quot;quoted&quot; &amp; more", "1", -1},
      {nullptr, "1", -1},
  };
  for (const auto &c : by_cmd) {
    boot_entry *got = boot_search_entry2(s, c.cmd, c.id);
    EXPECT_EQ(got, c.found < 0 ? nullptr : made[c.found]) << (c.cmd ? c.cmd : "(null)");
  }
  // The same searches hold once the table went through the file.
  ASSERT_EQ(boot_write_file(s), 1);
  boot_close_free_file(s);
  boot_free_session(s);
  s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  boot_entry *e = boot_search_entry2(s, "run \"quoted\" & more", "1");
  // The pointers in made ended with the first session, so from here on the entries are recognised
  // by their values.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(take(boot_get_owner(e)), "a\"b");
  EXPECT_EQ(boot_search_entry(s, "&amp;", "2"), nullptr);
  EXPECT_NE(boot_search_entry(s, "&", "2"), nullptr);
  boot_free_session(s);
}

// A comment stands before the root and another one before the entry. Neither may be taken for the
// table or for an entry, and both must survive being written back.
TEST_F(BootTable, CommentsAndTextInTheFileAreNotEntries) {
  tree.write("okuboot/okuboot.cf",
             "<?xml?>\n<!-- boot table -->\n<okuml:boottable>\n\t<!-- a note -->\n"
             "\t<okuml:bootentry id=\"1\" owner=\"o\"/>\n</okuml:boottable>\n",
             0600);
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  okuml_node *table = boot_get_xml_list(s);
  EXPECT_STREQ(okuml_node_get_name(table), "okuml:boottable");
  EXPECT_NE(boot_search_entry(s, "o", "1"), nullptr);
  // Written back, the comments come out as they went in.
  ASSERT_EQ(boot_write_file(s), 1);
  EXPECT_EQ(boot_close_free_file(s), 1);
  boot_free_session(s);
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"),
            "<?xml?>\n<!-- boot table -->\n<okuml:boottable>\n\t<!-- a note -->\n"
            "\t<okuml:bootentry id=\"1\" owner=\"o\"/>\n</okuml:boottable>\n");
}

// Unlike an absent file, an empty one is opened and held, so fp is set although the table has no
// entries. The entry gets no owner, and the file then simply lacks that attribute.
TEST_F(BootTable, EmptyFileReadsAsAnEmptyTableAndIsWrittenInPlace) {
  tree.write("okuboot/okuboot.cf", "", 0600);
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  EXPECT_NE(s->fp, nullptr);
  EXPECT_EQ(okuml_node_get_first_child(boot_get_xml_list(s)), nullptr);
  boot_entry *e = boot_add_entry(s);
  ASSERT_TRUE(boot_set_id(e, "1") && boot_set_start_cmd(e, "go"));
  ASSERT_EQ(boot_write_file(s), 1);
  boot_close_free_file(s);
  boot_free_session(s);
  EXPECT_EQ(read_file(file),
            "<?xml?>\n<okuml:boottable>\n\t<okuml:bootentry id=\"1\" startcmd=\"go\"/>\n"
            "</okuml:boottable>\n");
}

// The entry element is still open when the table's end tag comes, so the text is not well-formed.
// The failed read must leave fp null, and the session is then freed without a close.
TEST_F(BootTable, UnreadableTableFailsAndLeavesNoFileOpen) {
  tree.write("okuboot/okuboot.cf", "<okuml:boottable><okuml:bootentry></okuml:boottable>", 0600);
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(boot_open_lock_read_table(s), 0);
  EXPECT_EQ(s->fp, nullptr);
  boot_free_session(s);
}

// OKUBOOTFILE, when set, gives the whole path and goes before the product directory.
TEST_F(BootTable, PathComesFromThePreferenceOrTheProductDirectory) {
  std::string other = tree.path("etc/boot.xml");
  setenv("OKUBOOTFILE", other.c_str(), 1);
  myenviron = environ;  // setenv may have moved the process environment
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->path, other);
  boot_free_session(s);
  // The variable belongs to the whole process, so it must go before the next case, which needs
  // both sources of the path to be absent.
  unsetenv("OKUBOOTFILE");
  myenviron = environ;
  // With neither the variable nor the directory there is nothing to build a path from, and
  // boot_init gives no session at all.
  dirvusk = nullptr;
  EXPECT_EQ(boot_init(), nullptr) << "no preference and no product directory";
}

TEST_F(BootTable, BadArgumentsGiveTheFailureValue) {
  okuml_doc *doc = new_okuml();
  // A document pointer passed off as an entry: it is not null, so the functions have to recognise
  // what kind of object they were given before they use it.
  auto *not_a_node = reinterpret_cast<boot_entry *>(doc);
  EXPECT_EQ(boot_set_id(nullptr, "x"), 0);
  EXPECT_EQ(boot_set_owner(not_a_node, "x"), 0);
  EXPECT_EQ(boot_set_start_prio(nullptr, 1), 0);
  EXPECT_EQ(boot_get_start_cmd(not_a_node), nullptr);
  // The getter answers an invalid entry with the same 50 as a missing attribute, so a caller
  // cannot tell the two apart by the result.
  EXPECT_EQ(boot_get_stop_prio(nullptr), 50);
  EXPECT_EQ(boot_delete_entry(nullptr), 0);
  EXPECT_EQ(boot_delete_entry(not_a_node), 0);
  EXPECT_EQ(boot_open_lock_read_table(nullptr), 0);
  EXPECT_EQ(boot_write_file(nullptr), 0);
  EXPECT_EQ(boot_close_free_file(nullptr), 0);
  EXPECT_EQ(boot_get_xml_list(nullptr), nullptr);
  EXPECT_EQ(boot_add_entry(nullptr), nullptr);
  boot_free_session(nullptr);
  delete_okuml(doc);

  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  boot_entry *e = boot_add_entry(s);
  // A null value is refused without creating the attribute, so reading it afterwards still gives
  // null.
  EXPECT_EQ(boot_set_stop_cmd(e, nullptr), 0);
  EXPECT_EQ(boot_get_stop_cmd(e), nullptr);
  boot_free_session(s);
}

// Both sessions found no file; the second one to write must keep the first one's
// entry that it never read.
TEST_F(BootTable, SessionsThatBothFoundNoFileKeepEachOthersEntries) {
  boot_session *a = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(a), 1);
  // This whole session runs while a is still open in the same process. Session a found no file and
  // therefore holds none, so nothing keeps the second one from creating and writing it.
  ASSERT_EQ(add_in_session("second", "2", "run 2"), "");
  boot_entry *e = boot_add_entry(a);
  ASSERT_TRUE(boot_set_owner(e, "first") && boot_set_id(e, "1") && boot_set_start_cmd(e, "run 1"));
  ASSERT_EQ(boot_write_file(a), 1);
  EXPECT_EQ(boot_close_free_file(a), 1);
  boot_free_session(a);

  // The late writer puts its own entry first and the one it picked up from the file after it, so
  // the order differs from the order of writing.
  EXPECT_EQ(read_file(file),
            "<?xml?>\n"
            "<okuml:boottable>\n"
            "\t<okuml:bootentry owner=\"first\" id=\"1\" startcmd=\"run 1\"/>\n"
            "\t<okuml:bootentry owner=\"second\" id=\"2\" startcmd=\"run 2\"/>\n"
            "</okuml:boottable>\n");
}

// Runs add_in_session in n child processes released together; answers each child's
// exit status (0 when its session succeeded).
std::vector<int> add_concurrently(int n) {
  // The pipe serves as a starting gate. Nothing is ever written to it; the children wait for its
  // end of file, which comes only after all copies of the write end are closed.
  int go[2];
  // The empty answer has no statuses in it, so it cannot equal the list a caller expects.
  if (pipe(go) != 0) return {};
  std::vector<pid_t> pids;
  for (int i = 0; i < n; i++) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child inherited a write end too. Left open, it would hold back the end of file and the
      // read below would never return.
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(3);  // released when the pipe closes
      std::string owner = "proc" + std::to_string(i);
      // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
      // so the child does not repeat test output.
      _exit(add_in_session(owner.c_str(), std::to_string(i).c_str(), "cmd").empty() ? 0 : 1);
    }
    pids.push_back(pid);
  }
  close(go[0]);
  // Closes the parent's write end, after which the children can all get past the gate.
  close(go[1]);
  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A child ended by a signal is reported as 128 plus the signal number, as shells do: signal 11
    // gives 139, which cannot be mistaken for the 0, 1 or 3 used above.
    statuses.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
  }
  return statuses;
}

TEST_F(BootTable, TwoProcessesAddingAtOnceBothSucceedAndBothEntriesStay) {
  // First from an absent file (both may find none), then onto the existing table.
  for (int round = 0; round < 2; round++) {
    std::vector<int> st = add_concurrently(2);
    ASSERT_EQ(st, (std::vector<int>{0, 0})) << "round " << round;
  }
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  // Finding proc0 and proc1 shows that each was added at least once; the count below is what shows
  // that neither round lost an entry.
  for (int i = 0; i < 2; i++) {
    std::string owner = "proc" + std::to_string(i);
    std::string id = std::to_string(i);
    EXPECT_NE(boot_search_entry(s, owner.c_str(), id.c_str()), nullptr) << owner;
  }
  // Both rounds add the same two owner and id pairs, and adding does not refuse duplicates, so two
  // rounds of two processes make 4 entries. Children that are not elements are left out of the
  // count.
  int entries = 0;
  for (okuml_node *c = okuml_node_get_first_child(boot_get_xml_list(s)); c;
       c = okuml_node_get_next(c))
    entries += okuml_node_is_element(c);
  EXPECT_EQ(entries, 4) << read_file(file);
  boot_free_session(s);
}

// The child's session starts while the parent has the table open. Whichever way the two are
// scheduled, the entries of both must be in the file at the end.
TEST_F(BootTable, AProcessWaitsForTheSessionHoldingTheTable) {
  // Makes sure the file exists, since a session that finds none has nothing to hold and the child
  // would not have to wait.
  ASSERT_EQ(add_in_session("base", "0", "run 0"), "");
  boot_session *s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  pid_t pid = fork();
  if (pid == 0) _exit(add_in_session("child", "1", "run 1").empty() ? 0 : 1);
  boot_entry *e = boot_add_entry(s);
  ASSERT_TRUE(boot_set_owner(e, "parent") && boot_set_id(e, "2") && boot_set_start_cmd(e, "run 2"));
  ASSERT_EQ(boot_write_file(s), 1);
  EXPECT_EQ(boot_close_free_file(s), 1);
  boot_free_session(s);
  int st = 0;
  // The parent waits only after it has closed its session. Waiting earlier could block both, the
  // child on the table and the parent on the child.
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::string content = read_file(file);
  for (const char *owner : {"base", "child", "parent"})
    EXPECT_NE(content.find(std::string("owner=\"") + owner + "\""), std::string::npos)
        << owner << "\n" << content;
}
}  // namespace
