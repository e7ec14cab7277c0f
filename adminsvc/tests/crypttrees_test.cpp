// Encrypted trees through the daemon: the tree list "cryptree.oku" and the key
// files as the service reads and writes them, byte for byte, with their modes; links
// planted at their places and files the service did not write left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "adminsvc/tests/answer_text.h"
#include "testsupport/daemon_fixture.h"

namespace {
using admintest::answer;
using admintest::earlier;
using daemontest::Arg;
using daemontest::Reply;

// Drives the encrypted-tree transactions of the OKUADMIN service and compares, byte for byte, what
// they answer and what they leave on disk. A CryptTrees test starts a daemon on its own product
// tree, writes the tree list or key files it needs, sends a request built as property-list text,
// then checks the answer, any messages sent ahead of it, and the files. The CryptTreesReplay tests
// use no daemon: they run the service program on a description file, because their limit on file
// growth has to be set on the process that does the writing.
class CryptTrees : public daemontest::Daemon {
 protected:
  // The directory is made but the list in it is not, so a test starts without a tree list unless
  // it writes one. This has to come before start() so that the daemon finds the directory in
  // place.
  void SetUp() override {
    Daemon::SetUp();
    std::filesystem::create_directories(tree.path("okumend/okufs"));
    start();
  }
  // Relative to the product tree, as tree.read and tree.write take it. System calls and expected
  // messages need tree.path(list) instead.
  const std::string list = "okumend/okufs/cryptree.oku";

  Reply call(const char *trans, std::vector<Arg> args = {}) { return daemontest::call("OKUADMIN", trans, args); }
  // A request list from its property-list text.
  Arg request(const std::string &text) { return Arg::list(tree.write("tmp/request.lst", text)); }
  // Gives a full path only and creates nothing. The service repeats this path in its messages and
  // in the tree list, so the expected texts are built from the same call.
  std::string key(const std::string &name) { return tree.path("tmp/" + name); }
  // The text in more goes in just before the closing brace, so it must be whole lines with their
  // line ends, such as "DES \"d\"\n". Left empty, the entry asks for a tree without giving any
  // keys.
  std::string item(const std::string &dir, const std::string &keyfile, const std::string &more = "") {
    return "ITEM {\nDIRNAME \"" + dir + "\"\nCRYPTFILENAME \"" + keyfile + "\"\n" + more + "}\n";
  }
  // lstat reports on a link itself and not on its target. The mask drops the file type and keeps
  // the permission, set-id and sticky bits, so a plain private file compares equal to 0600. A
  // missing file gives -1, which no real mode can equal.
  int mode(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  // The keys are whole lines in the request's own syntax and may be empty, which asks for a key
  // file without keys.
  Reply modify(const std::string &keyfile, const std::string &keys) {
    return call("OKUADMIN_CRYPT_MODIFY", {request("CRYPTFILENAME \"" + keyfile + "\"\n" + keys)});
  }
};

// The names in a directory, sorted.
std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> names;
  // The iterator leaves out "." and ".." but does return names that begin with a dot, so a
  // temporary file left behind would show up in the comparisons.
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  // The iterator promises no order, and the callers compare with a fixed vector.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CryptTrees, TheListComesInReverseLineOrder) {
  // Three kinds of line at once: a plain entry, a whole-line comment, and an indented entry whose
  // key file is absent because only a comment follows it. The last one must come back with an
  // empty CRYPTFILENAME and without the comment text.
  tree.write(list, "/data\t/keys/data.key\n# a comment\n  /alone   # no key\n");
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_GET_CRYPTREE", {"ignored"})),
            "status 0 | I00270055 01OKUADMIN_CRYPT_GET_CRYPTREE: Encrypted trees listed | "
            "ITEM\t{\n\t\"DIRNAME\"\t\"/alone\"\n\t\"CRYPTFILENAME\"\t\"\"\n}\n\n"
            "ITEM\t{\n\t\"DIRNAME\"\t\"/data\"\n\t\"CRYPTFILENAME\"\t\"/keys/data.key\"\n}\n\n");
}

TEST_F(CryptTrees, AListedDirectoryIsAnnouncedAndNotAddedAgain) {
  // This is the layout the service itself writes: the line end stands before each entry, not after
  // it. An added entry can then simply follow, giving "\n/data\t/k1" and then "\n/new\t" with its
  // key file.
  tree.write(list, "\n/data\t/k1");
  Reply r = call("OKUADMIN_CRYPT_ADD",
                 {request(item("/data", key("k2")) + item("/new", key("k3"), "DES \"d e s\"\nFISH \"fish\"\n"))});
  // The notice has status 2 but does not fail the request, whose final answer is still status 0.
  // It quotes /k1, the key file already listed, and not the k2 that was asked for.
  EXPECT_EQ(earlier(r), "status 2 | W00270062 01OKUADMIN: The directory '/data' is already an encrypted tree "
                        "(key file '/k1')\n");
  EXPECT_EQ(answer(r), "status 0 | I00270057 01OKUADMIN_CRYPT_ADD: Encrypted trees added");
  EXPECT_EQ(tree.read(list), "\n/data\t/k1\n/new\t" + key("k3"));
  // A key file has the same layout as the list, with the line end first and none at the close.
  // Spaces inside a key must survive.
  EXPECT_EQ(tree.read("tmp/k3"), "\nDES\t\"d e s\"\nFISH\t\"fish\"");
  EXPECT_EQ(mode(key("k3")), 0600);
  // The entry for /data was skipped as a whole, so its key file must not have been created on the
  // way.
  EXPECT_FALSE(std::filesystem::exists(key("k2")));
}

TEST_F(CryptTrees, AMissingListIsMadeWithModeOwnerOnly) {
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_ADD", {request(item("/x", key("kx")))})),
            "status 0 | I00270057 01OKUADMIN_CRYPT_ADD: Encrypted trees added");
  // The request has neither DES nor FISH, yet the tree is listed with its key file, and that file
  // reads back empty.
  EXPECT_EQ(tree.read(list), "\n/x\t" + key("kx"));
  EXPECT_EQ(mode(tree.path(list)), 0600);
  EXPECT_EQ(tree.read("tmp/kx"), "");
}

TEST_F(CryptTrees, RemovalRewritesTheOtherEntriesAndDeletesTheKeyFilesAsked) {
  // The entries differ in form on purpose: a blank as separator, a comment after the entry, tabs,
  // and one directory without a key file. The rewrite brings the ones that stay to a single form,
  // so "/a ka   # first" becomes "/a\tka" and "/d" becomes "/d\t".
  tree.write(list, "/a ka   # first\n# comment line\n/b\t" + key("kb") + "\n/c\tkc\n\n/d\n");
  // The content has exactly the form the service writes. That matters here, since a key file in
  // another form would be left in place even when its deletion is asked for.
  tree.write("tmp/kb", "\nDES\t\"x\"");
  // An entry is removed only when both directory and key file match. /b with its listed key file
  // goes; /c is listed with "kc" but asked for with "other", so it stays.
  Reply r = call("OKUADMIN_CRYPT_REMOVE",
                 {request("REMOVE_CRYPTFILE \"yes\"\n" + item("/b", key("kb")) + item("/c", "other"))});
  EXPECT_EQ(answer(r), "status 0 | I00270063 01OKUADMIN_CRYPT_REMOVE: Encrypted trees removed");
  // A different key file keeps the entry; comments and lines of no entry go.
  EXPECT_EQ(tree.read(list), "\n/a\tka\n/c\tkc\n/d\t");
  EXPECT_FALSE(std::filesystem::exists(key("kb")));
  // Without REMOVE_CRYPTFILE the key file stays.
  tree.write("tmp/ka", "k");
  call("OKUADMIN_CRYPT_REMOVE", {request(item("/a", "ka"))});
  EXPECT_EQ(tree.read(list), "\n/c\tkc\n/d\t");
  EXPECT_EQ(tree.read("tmp/ka"), "k");
}

TEST_F(CryptTrees, KeysAreReadWithTheLastLineOfEachWord) {
  // DES stands twice and the later "two" wins, even though it is indented and followed by a
  // comment. Lines that start with another word are passed over, and FISH, which is nowhere in the
  // file, is answered as an empty text. Reading is thus more tolerant than overwriting, which
  // accepts only the service's own layout.
  tree.write("tmp/keys", "DES \"one\"\n3 \"other\"\nnot a key line\n\tDES\t\"two\"  # later\n");
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_VIEW_KEYS", {key("keys").c_str()})),
            "status 0 | I00270067 01OKUADMIN_CRYPT_VIEW_KEYS: Keys read | DES\t\"two\"\nFISH\t\"\"\n");
  // Error 2 is ENOENT on Linux: the file does not exist.
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_VIEW_KEYS", {key("none").c_str()})),
            "status 2 | E00270070 01OKUADMIN_CRYPT_VIEW_KEYS: Cannot read the key file '" + key("none") +
                "' (error 2)");
}

TEST_F(CryptTrees, ModifyWritesTheWholeKeyFileAndAnswersStatusTwo) {
  // The mode is deliberately not 0600, so that the check below can tell a kept mode from the one
  // given to new files.
  tree.write("tmp/keys", "\nDES\t\"old\"\nFISH\t\"old\"", 0644);
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_MODIFY", {request("CRYPTFILENAME \"" + key("keys") + "\"\n")})),
            "status 2 | I00270071 01OKUADMIN_CRYPT_MODIFY: Keys written");
  EXPECT_EQ(tree.read("tmp/keys"), "");
  EXPECT_EQ(mode(key("keys")), 0644);
  call("OKUADMIN_CRYPT_MODIFY", {request("CRYPTFILENAME \"" + key("new") + "\"\nFISH \"f\"\n")});
  EXPECT_EQ(tree.read("tmp/new"), "\nFISH\t\"f\"");
  EXPECT_EQ(mode(key("new")), 0600);
  // The files the service wrote, the empty one too, take new keys again.
  for (const char *name : {"keys", "new"}) {
    // The request names FISH before DES, but the file must have DES first. The fixed order is part
    // of how the service recognises its own files later.
    EXPECT_EQ(answer(modify(key(name), "FISH \"f2\"\nDES \"d2\"\n")),
              "status 2 | I00270071 01OKUADMIN_CRYPT_MODIFY: Keys written");
    EXPECT_EQ(tree.read(std::string("tmp/") + name), "\nDES\t\"d2\"\nFISH\t\"f2\"") << name;
  }
  // No temporary file stays beside them.
  for (const auto &name : entries(tree.path("tmp"))) EXPECT_NE(name[0], '.') << name;
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_MODIFY", {request("DES \"d\"\n")})),
            "status 2 | E00270075 01OKUADMIN_CRYPT_MODIFY: The request names no key file");
}

TEST_F(CryptTrees, AKeyFileThatIsALinkIsRefused) {
  tree.write("tmp/target", "precious");
  ASSERT_EQ(symlink(key("target").c_str(), key("link").c_str()), 0);
  // Error 40 is ELOOP on Linux, which an open that does not follow links reports when the last
  // part of the path is a link. The same number is expected from the adding and viewing
  // transactions below.
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_MODIFY", {request("CRYPTFILENAME \"" + key("link") + "\"\nDES \"d\"\n")})),
            "status 2 | E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + key("link") +
                "' (error 40)");
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_ADD", {request(item("/t", key("link"), "DES \"d\"\n"))})),
            "status 2 | E00270061 01OKUADMIN_CRYPT_ADD: Cannot open the file '" + key("link") + "' (error 40)");
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_VIEW_KEYS", {key("link").c_str()})),
            "status 2 | E00270070 01OKUADMIN_CRYPT_VIEW_KEYS: Cannot read the key file '" + key("link") +
                "' (error 40)");
  // The content alone shows that none of the three transactions wrote through the link.
  EXPECT_EQ(tree.read("tmp/target"), "precious");
  // No entry without its keys.
  EXPECT_EQ(tree.read(list), "");
  // Nor anything but a regular file.
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_MODIFY", {request("CRYPTFILENAME \"" + tree.path("tmp") + "\"\n")})),
            "status 2 | E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + tree.path("tmp") +
                "' (error 21)");
}

// Keys go only into a new file or over a key file the service wrote: any other file
// named as a key file stays byte for byte as it was, and is not deleted with its tree.
TEST_F(CryptTrees, AFileTheServiceDidNotWriteIsNeverTakenForAKeyFile) {
  struct row {
    const char *what;
    std::string content;
  };
  // The last four rows miss the service's own layout by one detail each: a comment, the order of
  // the keys, a closing line end, or no opening line end. They would all give usable keys to a
  // reader, so they show that the whole content has to match and not just its meaning.
  const row rows[] = {
      {"a file of two lines", "root:x:0:0:root:/root:/bin/sh\nuser:x:1000:1000::/home/user:/bin/sh\n"},
      {"keys with a comment", "\nDES\t\"d\"  # mine"},
      {"keys in the other order", "\nFISH\t\"f\"\nDES\t\"d\""},
      {"keys and a line end", "\nDES\t\"d\"\nFISH\t\"f\"\n"},
      {"keys without the first line end", "DES\t\"d\""},
  };
  const std::string path = tree.path("keys/foreign");
  for (const auto &r : rows) {
    // Mode 0640 is neither the 0600 of a new key file nor a usual default, so a file that was made
    // afresh would be noticed by its mode.
    tree.write("keys/foreign", r.content, 0640);
    tree.write(list, "\n/kept\tka");
    struct stat before {};
    // The inode number is kept for the end of the round. A file replaced by a copy with equal
    // bytes would pass the content check but have another inode.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Error 17 is EEXIST on Linux: the path is taken by a file the service does not regard as its
    // own.
    EXPECT_EQ(answer(modify(path, "DES \"new\"\n")),
              "status 2 | E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + path + "' (error 17)")
        << r.what;
    EXPECT_EQ(answer(call("OKUADMIN_CRYPT_ADD", {request(item("/t", path, "DES \"new\"\n"))})),
              "status 2 | E00270061 01OKUADMIN_CRYPT_ADD: Cannot open the file '" + path + "' (error 17)")
        << r.what;
    EXPECT_EQ(tree.read(list), "\n/kept\tka") << r.what;
    // An entry written by hand names it: the removal drops the entry only.
    tree.write(list, "\n/kept\tka\n/t\t" + path);
    // The answer is a plain success although the key file was not deleted, so only the checks that
    // follow show that it is still there. The value "1" asks for deletion just as "yes" does in
    // the removal test.
    EXPECT_EQ(answer(call("OKUADMIN_CRYPT_REMOVE", {request("REMOVE_CRYPTFILE \"1\"\n" + item("/t", path))})),
              "status 0 | I00270063 01OKUADMIN_CRYPT_REMOVE: Encrypted trees removed")
        << r.what;
    EXPECT_EQ(tree.read(list), "\n/kept\tka") << r.what;
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0) << r.what;
    EXPECT_EQ(tree.read("keys/foreign"), r.content) << r.what;
    EXPECT_EQ(after.st_ino, before.st_ino) << r.what;
    EXPECT_EQ(after.st_mode & 07777, 0640u) << r.what;
  }
  // Fifteen transactions have named this file by now, three for each of the five rows, and none
  // may have left a temporary file beside it.
  EXPECT_EQ(entries(tree.path("keys")), std::vector<std::string>({"foreign"}));
}

// Special files are not opened for good, and a key that would not read back as
// written (one with a line end) makes no file.
TEST_F(CryptTrees, SpecialFilesAndKeysThatWouldNotReadBackAreRefused) {
  std::filesystem::create_directories(tree.path("keys"));
  const std::string fifo = tree.path("keys/fifo"), fresh = tree.path("keys/new");
  // Opening a FIFO normally waits until the other end is opened too. Nobody opens this one, so a
  // service that did so would hang and never answer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Key files hold one key on a line, so a value with a line end would be cut at "line" when read
  // back. The second row also has a good DES key, to show that one bad key refuses the whole file
  // and not just its own line.
  const std::pair<std::string, std::string> rows[] = {
      {fifo, "DES \"d\"\n"},
      {fresh, "DES \"d\"\nFISH \"line\nend\"\n"},
      {fresh, "FISH \"line\nend\"\n"},
  };
  for (const auto &[keyfile, keys] : rows)
    EXPECT_EQ(answer(modify(keyfile, keys)),
              "status 2 | E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + keyfile + "' (error 22)")
        << keys;
  // Adding a tree reports E00270060 here because the key file is new; for a path that already
  // exists the tests above expect E00270061. Error 22 is EINVAL on Linux.
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_ADD", {request(item("/t", fresh, "DES \"line\nend\"\n"))})),
            "status 2 | E00270060 01OKUADMIN_CRYPT_ADD: The key file '" + fresh +
                "' does not exist and cannot be created (error 22)");
  EXPECT_EQ(tree.read(list), "");
  EXPECT_EQ(entries(tree.path("keys")), std::vector<std::string>({"fifo"}));
}

// A link planted where the tree list belongs is neither read nor written through,
// nor replaced: each transaction answers the failure, and a link that leads nowhere
// does not make its target.
TEST_F(CryptTrees, ALinkAtTheTreeListIsNotFollowed) {
  const std::string path = tree.path(list);
  struct row {
    const char *trans;
    std::vector<Arg> args;
    std::string expected;
  };
  // The first round links to a file with content, to catch reading or changing it. The second
  // links to a name that does not exist, to catch an open that would create it.
  for (bool dangling : {false, true}) {
    const std::string victim = key(dangling ? "absent" : "victim");
    if (!dangling) tree.write("tmp/victim", "/etc\t/etc/shadow\nprecious\n");
    // Clears the link of the previous round, as symlink fails when the name exists. The call
    // removes the link itself and not its target, and does nothing in the first round.
    std::filesystem::remove(path);
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    // The removal asks for the very entry that the linked file holds. If the link were followed,
    // the entry would be found and the victim changed or its key file deleted.
    const row rows[] = {
        {"OKUADMIN_CRYPT_GET_CRYPTREE", {},
         "E00270056 01OKUADMIN_CRYPT_GET_CRYPTREE: Cannot read the encrypted-tree file '" + path + "'"},
        {"OKUADMIN_CRYPT_ADD", {request(item("/t", key("k"), "DES \"d\"\n"))},
         "E00270061 01OKUADMIN_CRYPT_ADD: Cannot open the file '" + path + "' (error 40)"},
        {"OKUADMIN_CRYPT_REMOVE", {request("REMOVE_CRYPTFILE \"1\"\n" + item("/etc", "/etc/shadow"))},
         "E00270066 01OKUADMIN_CRYPT_REMOVE: Cannot open the file '" + path + "' (error 40)"},
    };
    for (const auto &r : rows) {
      EXPECT_EQ(answer(call(r.trans, r.args)), "status 2 | " + r.expected) << r.trans << " dangling " << dangling;
      EXPECT_TRUE(std::filesystem::is_symlink(path)) << r.trans;
    }
    EXPECT_EQ(entries(tree.path("okumend/okufs")), std::vector<std::string>({"cryptree.oku"}));
    if (dangling)
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(victim)));
    else
      EXPECT_EQ(tree.read("tmp/victim"), "/etc\t/etc/shadow\nprecious\n");
    // The addition failed at the tree list, so no key file may remain for a tree that was never
    // listed.
    EXPECT_FALSE(std::filesystem::exists(key("k")));
  }
}

TEST_F(CryptTrees, BadArgumentsAsTable) {
  struct row {
    const char *trans;
    bool with_text;  // one text value, else none
    const char *expected;
  };
  // Viewing keys has no row with a text value, because text is the right type for it. Its wrong
  // type, a number, is tried after the loop.
  const row rows[] = {
      {"OKUADMIN_CRYPT_ADD", false, "E00270058 01OKUADMIN_CRYPT_ADD: Missing argument: the encrypted trees to add are expected"},
      {"OKUADMIN_CRYPT_ADD", true, "E00270059 01OKUADMIN_CRYPT_ADD: Bad argument: the encrypted trees must be a list"},
      {"OKUADMIN_CRYPT_REMOVE", false, "E00270064 01OKUADMIN_CRYPT_REMOVE: Missing argument: the encrypted trees to remove are expected"},
      {"OKUADMIN_CRYPT_REMOVE", true, "E00270065 01OKUADMIN_CRYPT_REMOVE: Bad argument: the encrypted trees must be a list"},
      {"OKUADMIN_CRYPT_VIEW_KEYS", false, "E00270068 01OKUADMIN_CRYPT_VIEW_KEYS: Missing argument: the key file is expected"},
      {"OKUADMIN_CRYPT_MODIFY", false, "E00270072 01OKUADMIN_CRYPT_MODIFY: Missing argument: the keys to write are expected"},
      {"OKUADMIN_CRYPT_MODIFY", true, "E00270073 01OKUADMIN_CRYPT_MODIFY: Bad argument: the keys must be a list"},
  };
  for (const auto &r : rows) {
    std::vector<Arg> args;
    if (r.with_text) args.emplace_back("text");
    EXPECT_EQ(answer(call(r.trans, args)), std::string("status 2 | ") + r.expected) << r.trans;
  }
  EXPECT_EQ(answer(call("OKUADMIN_CRYPT_VIEW_KEYS", {7})),
            "status 2 | E00270069 01OKUADMIN_CRYPT_VIEW_KEYS: Bad argument: the key file must be text");
}

// Runs the service on the transactions of a description file in a process where no
// file may grow: every content written is cut short at its first byte.
daemontest::Outcome run_without_growth(const std::string &desc) {
  // A process that passes its file-size limit is normally killed by SIGXFSZ. Ignoring the signal
  // makes the write fail with EFBIG instead, and an ignored signal stays ignored across exec, so
  // the service gets an error it can report. The two words after the script become $0 and $1,
  // which spares quoting the paths.
  return daemontest::run(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" -acxfile \"$1\"", OKUADMIN_BIN, desc});
}

// A removal that cannot write the new list leaves the old one whole.
TEST(CryptTreesReplay, AFailedRemovalLeavesTheListWhole) {
  testsupport::ProductTree tree;
  tree.install_lang();
  const std::string before = "/a\tka\n# keep me\n/b\tkb\n";
  tree.write("okumend/okufs/cryptree.oku", before);
  std::string desc = tree.write("tmp/remove.desc", "TRANSACTION OKUADMIN_CRYPT_REMOVE\n"
                                                   "VECTOR { LIST { ELEM { DIRNAME \"/a\" CRYPTFILENAME \"ka\" } } }\n");
  // No file may grow: the new list cannot be written.
  auto r = run_without_growth(desc);
  // Error 27 is EFBIG on Linux, the failure caused by the limit. The message is searched for
  // within the output, since the program may print more than that one line.
  EXPECT_NE(r.out.find("E00270066 01OKUADMIN_CRYPT_REMOVE: Cannot open the file '" +
                       tree.path("okumend/okufs/cryptree.oku") + "' (error 27)"),
            std::string::npos)
      << r.out;
  // The comment line makes this check sharper: a successful rewrite would have dropped it, so it
  // can only survive if the old file was left alone.
  EXPECT_EQ(tree.read("okumend/okufs/cryptree.oku"), before);
  EXPECT_EQ(std::filesystem::directory_iterator(tree.path("okumend/okufs"))->path().filename(), "cryptree.oku");
}

// Key files that cannot be written whole: an old one stays as it was, a new one is
// not left behind, and no tree is listed without its keys.
TEST(CryptTreesReplay, AKeyFileCutShortLeavesTheOldOneWhole) {
  testsupport::ProductTree tree;
  tree.install_lang();
  // Written in the service's own layout, so that the file is accepted as a key file and the
  // request gets as far as the failing write. Any other content would be refused earlier with
  // error 17.
  const std::string old_keys = "\nDES\t\"old DES\"\nFISH\t\"old FISH\"";
  const std::string old = tree.write("keys/old.key", old_keys), fresh = tree.path("keys/new.key");
  tree.write("okumend/okufs/cryptree.oku", "\n/a\tka");
  struct row {
    std::string vector, expected;
  };
  // Both transactions are tried on an existing key file and on a new one. Changing keys reports
  // the same code for both, while adding a tree uses E00270061 for the existing file and E00270060
  // for the new one.
  const row rows[] = {
      {"LIST { CRYPTFILENAME \"" + old + "\" DES \"new\" }",
       "E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + old + "' (error 27)"},
      {"LIST { CRYPTFILENAME \"" + fresh + "\" DES \"new\" }",
       "E00270074 01OKUADMIN_CRYPT_MODIFY: Cannot write the key file '" + fresh + "' (error 27)"},
      {"LIST { ELEM { DIRNAME \"/o\" CRYPTFILENAME \"" + old + "\" FISH \"new\" } }",
       "E00270061 01OKUADMIN_CRYPT_ADD: Cannot open the file '" + old + "' (error 27)"},
      {"LIST { ELEM { DIRNAME \"/n\" CRYPTFILENAME \"" + fresh + "\" FISH \"new\" } }",
       "E00270060 01OKUADMIN_CRYPT_ADD: The key file '" + fresh + "' does not exist and cannot be created (error 27)"},
  };
  for (const auto &r : rows) {
    // Only the rows that list a tree contain ELEM, so its presence picks the adding transaction;
    // the others name the key file directly in the list.
    const char *trans = r.vector.find("ELEM") != std::string::npos ? "OKUADMIN_CRYPT_ADD" : "OKUADMIN_CRYPT_MODIFY";
    std::string desc = tree.write("tmp/keys.desc", std::string("TRANSACTION ") + trans + "\nVECTOR { " + r.vector + " }\n");
    auto out = run_without_growth(desc);
    EXPECT_NE(out.out.find(r.expected), std::string::npos) << out.out;
    EXPECT_EQ(tree.read("keys/old.key"), old_keys) << r.vector;
    // One comparison covers both cases: new.key must not remain half written, and no temporary
    // file may stay beside old.key.
    EXPECT_EQ(entries(tree.path("keys")), std::vector<std::string>({"old.key"})) << r.vector;
    EXPECT_EQ(tree.read("okumend/okufs/cryptree.oku"), "\n/a\tka") << r.vector;
  }
}

}  // namespace
