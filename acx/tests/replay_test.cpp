// Replay of transactions from description files: the word reader, the items, the
// vector/list/element blocks, the handlers' answers on the standard output and the
// error reports with their line numbers.
#include "acx/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/server.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "testsupport/product_tree.h"

namespace {

// What the recording handler saw of each call.
struct Call {
  std::vector<int> types;
  std::vector<std::string> texts;  // texts as given, numbers in decimal, "" otherwise
  // The last flag as the handler receives it: -1 for LAST, 0 for NOT_LAST.
  int last = 0;
  std::string name;
  int version = 0;
  unsigned transnum = 0;
  std::string login, passwd, lang, node, server, conn_user;
};
// Handlers and hooks are plain functions without a context argument, so what they see is kept in
// globals, which SetUp empties before each test.
std::vector<Call> calls;
std::vector<std::string> lang_calls;

// Keeps a value that was not set apart from one that was set, and saves std::string from being
// built from null.
std::string text_or(const char *s) { return s ? s : "<null>"; }

// Copies types, values and session fields during the call, so the checks do not depend on memory
// the replay may release afterwards.
int record_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version) {
  Call c;
  for (int i = 0; i < argc; ++i) {
    c.types.push_back(types[i]);
    if (types[i] == DTS_INT4)
      c.texts.push_back(std::to_string(*static_cast<std::int32_t *>(values[i])));
    else if (types[i] == DTS_ASCIIZ || types[i] == DTS_MESSAGE || types[i] == DTS_DSP_MESSAGE)
      c.texts.push_back(static_cast<char *>(values[i]));
    else
      c.texts.push_back("");
  }
  c.last = last;
  c.name = name;
  c.version = version;
  c.transnum = acx_transnum(acx);
  c.login = text_or(acx_login(acx));
  c.passwd = text_or(acx_passwd(acx));
  c.lang = text_or(acx_lang(acx));
  c.node = text_or(acx_remotehost(acx));
  c.server = text_or(acx_process(acx));
  c.conn_user = text_or(acx_pconn(acx)->ruser);
  calls.push_back(c);
  // -1 reports success and lets the replay go on to the next item.
  return -1;
}

// Answers its request unchanged: what it prints is the dump of what was read.
int echo_trans(pacx *acx, int argc, void **values, int *types, int last, const char *, int) {
  // Passes the last flag through unchanged, so NOT_LAST in the description comes back as NOT_LAST
  // in the output.
  return acx_snd(acx, argc, values, types, last, 1);
}

int lang_hook(const char *lang) {
  lang_calls.push_back(text_or(lang));
  // Refuses "XX" and accepts everything else, null included, which stands for no language given.
  return lang && std::string(lang) == "XX" ? 0 : -1;
}

class Replay : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  std::string out, err;

  void SetUp() override {
    calls.clear();
    lang_calls.clear();
    // Runs before each test, so within one process the same names are registered again, and that
    // must succeed as well. The 3 is the version the handler is later called with.
    ASSERT_EQ(acx_add_trans("REC", record_trans, 3), -1);
    ASSERT_EQ(acx_add_trans("ECHO", echo_trans, 1), -1);
  }

  // Replays the description; the standard output and error go to out and err.
  int replay(const std::string &description) {
    // acx_debug takes a file name, so the text goes into the product tree first. path has to
    // outlive the call because argv points into it.
    std::string path = tree.write("replay.desc", description);
    char arg0[] = "svc", arg1[] = "-acxfile";
    std::vector<char *> argv = {arg0, arg1, path.data(), nullptr};
    // The capture covers acx_debug alone, so out and err hold what the replay printed and nothing
    // else.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = acx_debug(3, argv.data(), nullptr);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return r;
  }
};

TEST_F(Replay, EmptyFileReplaysNothing) {
  // Nothing to replay counts as success, -1, not as an unexpected end of file.
  EXPECT_EQ(replay(""), -1);
  EXPECT_EQ(replay("  \n# only a comment\n\n"), -1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

TEST_F(Replay, VectorReachesTheHandler) {
  // The quoted text keeps its blank and stays one value, and NOT_LAST reaches the handler as 0.
  EXPECT_EQ(replay("TRANSACTION REC VECTOR { ASCIIZ \"a b\" INT4 12 NOT_LAST }\n"), -1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].types, (std::vector<int>{DTS_ASCIIZ, DTS_INT4}));
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"a b", "12"}));
  EXPECT_EQ(calls[0].last, 0);
  EXPECT_EQ(calls[0].name, "REC");
  EXPECT_EQ(calls[0].version, 3);  // the declared version
  EXPECT_EQ(err, "");
}

TEST_F(Replay, EveryEntryKindAndTheLastFlag) {
  // NB_ARGS claims 9 while the block holds seven entries. The handler gets seven: the entries
  // count, not the number announced.
  EXPECT_EQ(replay("TRANSACTION REC\n"
                   "VECTOR {\n"
                   "  NB_ARGS \"9\"\n"
                   "  ASCIIZ a MESSAGE 'm s' DSP_MESSAGE `d` INT4 -7 NIL_ARG\n"
                   "  LIST { } ELEM { }\n"
                   "  NOT_LAST LAST\n"
                   "}\n"
                   "VECTOR { }\n"),
            -1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].types, (std::vector<int>{DTS_ASCIIZ, DTS_MESSAGE, DTS_DSP_MESSAGE, DTS_INT4, DTS_NOT_AN_ARG,
                                              DTS_LIST, DTS_ELEM}));
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"a", "m s", "d", "-7", "", "", ""}));
  EXPECT_EQ(calls[0].last, -1);  // the last one given wins
  EXPECT_TRUE(calls[1].types.empty());
  EXPECT_EQ(calls[1].last, -1);  // the default
  // Several vectors of one transaction share its number.
  EXPECT_EQ(calls[0].transnum, calls[1].transnum);
}

TEST_F(Replay, KeywordItemsFillTheSession) {
  // Items take effect in the order they are read. The first vector runs before LOGIN and the
  // others and shows the defaults; the second sees the values given in between.
  EXPECT_EQ(replay("TRANSACTION REC VECTOR { }\n"
                   "LOGIN bob PASSWORD h4sh LANG FR NODE far SERVER OKUADMIN\n"
                   "TRANSACTION REC VECTOR { }\n"),
            -1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].login, "<null>");
  EXPECT_EQ(calls[0].conn_user, "nobody");
  EXPECT_EQ(calls[0].server, "unknown");
  EXPECT_EQ(calls[1].login, "bob");
  // LOGIN fills two places: the login of the session and the user of its connection.
  EXPECT_EQ(calls[1].conn_user, "bob");
  EXPECT_EQ(calls[1].passwd, "h4sh");
  EXPECT_EQ(calls[1].lang, "FR");
  EXPECT_EQ(calls[1].node, "far");
  EXPECT_EQ(calls[1].server, "OKUADMIN");
  // Each TRANSACTION takes the next number of the process.
  EXPECT_EQ(calls[1].transnum, calls[0].transnum + 1);
}

TEST_F(Replay, WordsQuotesAndEscapes) {
  EXPECT_EQ(replay("TRANSACTION REC VECTOR {\n"
                   "  ASCIIZ \"a\\\"b\"\n"       // backslash before the quote keeps it
                   "  ASCIIZ 'it''s'\n"          // the quote ends the word; s' is the next one
                   "  ASCIIZ \"open\n"           // a line end closes a quoted word
                   "  ASCIIZ x\\ y\n"            // an escaped blank stays in the word
                   "  ASCIIZ \"{\" ASCIIZ \\}\n"  // quoted or escaped brackets are words
                   "  ASCIIZ a#b\n"               // "#" inside a word is a character
                   "}\n"),
            0);
  // 'it''s' reads "it", then the word "'s'" begins with a quote: "s". Both are
  // entries; "s" is not a keyword.
  EXPECT_EQ(err, "Syntax error on 's' at line '3': Unknown keyword.\nError: [T011: Parse error].\n");

  EXPECT_EQ(replay("TRANSACTION REC VECTOR {\n"
                   "  ASCIIZ \"a\\\"b\"\n"
                   "  ASCIIZ \"open\n"
                   "  ASCIIZ x\\ y\n"
                   "  ASCIIZ \"{\" ASCIIZ \\}\n"
                   "  ASCIIZ a#b ASCIIZ \"\"\n"
                   "}\n"),
            -1);
  // One call, although two descriptions were replayed: the first failed inside its block, and a
  // vector goes to its handler once it is complete.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"a\"b", "open", "x y", "{", "}", "a#b", ""}));
}

TEST_F(Replay, CommentsCountTheirLines) {
  EXPECT_EQ(replay("# first\n"
                   "TRANSACTION REC # after an item\n"
                   "\n"
                   "VECTOR {\n"
                   "  ASCIIZ ok\n"
                   "  BOGUS\n"
                   "}\n"),
            0);
  EXPECT_EQ(err, "Syntax error on 'BOGUS' at line '6': Unknown keyword.\nError: [T011: Parse error].\n");
}

// One row per syntax error: the description and the whole standard error.
struct SyntaxCase {
  // Written without its final line end, which the loop adds.
  const char *description;
  const char *stderr_text;
};

TEST_F(Replay, SyntaxErrorsWithTheirLines) {
  const SyntaxCase cases[] = {
      {"VECTOR ASCIIZ", "Syntax error on 'ASCIIZ' at line '1': Expecting left bracket.\n"},
      {"{ }", "Syntax error on '{' at line '1': Badly placed bracket.\n"},
      {"FOO bar", "Syntax error on 'FOO' at line '1': Unknown keyword.\n"},
      {"\n\nLOGIN {", "Syntax error on '{' at line '3': Not expecting a bracket.\n"},
      {"PORT 5000 ", "Syntax error on 'PORT' at line '1': Unknown keyword.\n"},
      {"TRANSACTION REC\nVECTOR {\n{ }", "Syntax error on '{' at line '3': Badly placed bracket.\n"},
      {"TRANSACTION REC\nVECTOR { ASCIIZ\n}", "Syntax error on '}' at line '3': Not expecting a bracket.\n"},
      {"TRANSACTION REC VECTOR { XML x }", "Syntax error on 'XML' at line '1': Unknown keyword.\n"},
      {"TRANSACTION REC VECTOR { LIST ASCIIZ }", "Syntax error on 'ASCIIZ' at line '1': Expecting left bracket.\n"},
      {"TRANSACTION REC VECTOR { LIST { a { } }", "Syntax error on '{' at line '1': Not expecting a bracket.\n"},
      {"TRANSACTION REC VECTOR { LIST { { } }", "Syntax error on '{' at line '1': Badly placed bracket.\n"},
      {"TRANSACTION REC VECTOR { ELEM x }", "Syntax error on 'x' at line '1': Expecting left bracket.\n"},
      {"TRANSACTION REC VECTOR { ELEM { NB_PROP } }", "Syntax error on '}' at line '1': Not expecting a bracket.\n"},
      {"TRANSACTION REC VECTOR { LIST { ELEM { { } } }", "Syntax error on '{' at line '1': Badly placed bracket.\n"},
  };
  for (const SyntaxCase &c : cases) {
    SCOPED_TRACE(c.description);
    // The line end matters: a word that runs into the end of the file is not delivered, so "VECTOR
    // ASCIIZ" without it would not reach the syntax check.
    EXPECT_EQ(replay(std::string(c.description) + "\n"), 0);
    // Two lines are expected, the detail with word and line number and then the general parse
    // error.
    EXPECT_EQ(err, std::string(c.stderr_text) + "Error: [T011: Parse error].\n");
    EXPECT_EQ(acx_errno, ACX_PARSE);
  }
  // Several rows name a declared transaction, but none completes a vector, so the handler must not
  // have run.
  EXPECT_TRUE(calls.empty());
}

TEST_F(Replay, EndOfInputInsideAnItem) {
  const char *cases[] = {
      "TRANSACTION\n",                              // keyword at the very end
      "TRANSACTION REC",                            // last value word with nothing after it
      "TRANSACTION REC VECTOR { ASCIIZ \"x\"",      // quoted word closed by the end
      "TRANSACTION REC VECTOR { ASCIIZ x \n",       // block never closed
      "TRANSACTION REC VECTOR\n",                   // no block
      "TRANSACTION REC VECTOR { LIST { a b ",       // list never closed
  };
  // Nothing is added to these texts, because the place where the input stops is what is tested.
  // The report is T017 without a line number, not the T011 of a syntax error.
  for (const char *c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(replay(c), 0);
    EXPECT_EQ(err, "Error: [T017: Unexpected end of file].\n");
  }
  // A word that runs into the end of the file is not delivered: the input ends first.
  EXPECT_EQ(replay("TRANSACTION REC VECTOR"), -1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Replay, NulBetweenWordsEndsTheInput) {
  // The length is given because a string built from the literal alone would stop at the NUL: 27
  // characters before it, the NUL itself and 4 after it make 32.
  EXPECT_EQ(replay(std::string("TRANSACTION REC VECTOR { } \0 FOO", 32)), -1);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Replay, TransactionMissingOrUndeclared) {
  // A vector without a preceding TRANSACTION and one for an undeclared name get the same T006.
  // Both blocks are well formed, so no syntax error comes first.
  EXPECT_EQ(replay("VECTOR { }\n"), 0);
  EXPECT_EQ(err, "Error: [T006: Transaction doesn't exist on server].\n");
  EXPECT_EQ(replay("TRANSACTION NOPE VECTOR { ASCIIZ x }\n"), 0);
  EXPECT_EQ(err, "Error: [T006: Transaction doesn't exist on server].\n");
  EXPECT_TRUE(calls.empty());
}

TEST_F(Replay, FailureKeepsWhatWasReplayed) {
  // Vectors are run as they are read: the first has reached its handler when the second fails, and
  // its effects are not taken back. The second is dropped whole, including its valid entry "two".
  EXPECT_EQ(replay("TRANSACTION REC VECTOR { ASCIIZ one }\nVECTOR { ASCIIZ two BAD }\n"), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts[0], "one");
  EXPECT_EQ(err, "Syntax error on 'BAD' at line '2': Unknown keyword.\nError: [T011: Parse error].\n");
}

TEST_F(Replay, BadFileName) {
  // Calls acx_debug directly because the replay helper would create the file first.
  char arg0[] = "svc", arg1[] = "-acxfile", arg2[] = "/nonexistent/replay.desc";
  char *argv[] = {arg0, arg1, arg2, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(acx_debug(3, argv, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: [T001: Bad file name].\n");
}

TEST_F(Replay, LanguageHookOnly) {
  int passwd_calls = 0, role_calls = 0;
  static int *pc = &passwd_calls, *rc = &role_calls;
  // Both hooks count their calls and answer 0, a refusal, so a replay that consulted them could
  // not go unnoticed.
  pfacx_validate_passwd = [](const char *, const char *) { return ++*pc, 0; };
  pfacx_validate_role = [](const char *, const char *) { return ++*rc, 0; };
  pfacx_lang_dcl = lang_hook;
  EXPECT_EQ(replay("TRANSACTION REC VECTOR { }\nLANG DE VECTOR { }\n"), -1);
  // The hook is called twice for the two vectors, first with null because no LANG item has been
  // read yet. One TRANSACTION serves both vectors.
  EXPECT_EQ(lang_calls, (std::vector<std::string>{"<null>", "DE"}));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(passwd_calls, 0);
  EXPECT_EQ(role_calls, 0);

  // A refused language ends the replay without a layer error.
  EXPECT_EQ(replay("LANG XX TRANSACTION REC VECTOR { }\n"), 0);
  EXPECT_EQ(err, "An error occurred.\n");
  EXPECT_EQ(calls.size(), 2u);
  // The hooks are globals and the counters are locals of this test: a hook left in place would
  // write to variables that no longer exist.
  pfacx_lang_dcl = nullptr;
  pfacx_validate_passwd = nullptr;
  pfacx_validate_role = nullptr;
}

// A description in the dump form, its handler's echo printed back byte for byte.
TEST_F(Replay, EchoPrintsTheDumpItRead) {
  // The announced counts match the content, since the printer works them out itself: 6 entries
  // from ASCIIZ to ELEM, 2 list properties, 2 elements with 2 and 1 properties, and 2 in the last
  // ELEM.
  const std::string dump =
      "VECTOR {\n"
      "\tNB_ARGS\t\"6\"\n"
      "\n"
      "\tASCIIZ\t\"say \\\"hi\\\"\"\n"
      "\tINT4\t\"-12\"\n"
      "\tMESSAGE\t\"m\"\n"
      "\tNIL_ARG\n"
      "\tLIST {\n"
      "\t\tNB_LPROP\t\"2\"\n"
      "\t\t\"l1\"\t\"a\"\n"
      "\t\t\"l2\"\t\"b\"\n"
      "\t\tNB_ELEM\t\"2\"\n"
      "\t\tELEM {\n"
      "\t\t\tNB_PROP\t\"2\"\n"
      "\t\t\t\"x\"\t\"1\"\n"
      "\t\t\t\"y\"\t\"2\"\n"
      "\t\t}\n"
      "\t\tELEM {\n"
      "\t\t\tNB_PROP\t\"1\"\n"
      "\t\t\t\"z\"\t\"3\"\n"
      "\t\t}\n"
      "\t}\n"
      "\tELEM {\n"
      "\t\tNB_PROP\t\"2\"\n"
      "\t\t\"p\"\t\"q r\"\n"
      "\t\t\"s\"\t\"\"\n"
      "\t}\n"
      "\n"
      "\tNOT_LAST\n"
      "}\n";
  // A dump holds the vector alone, so the transaction has to be named in front of it before it can
  // be read back.
  EXPECT_EQ(replay("TRANSACTION ECHO\n" + dump), -1);
  EXPECT_EQ(err, "");
  // Equality covers tabs, blank lines and the escaped quotes, so a change to the reader or the
  // printer alone breaks the round trip.
  EXPECT_EQ(out, dump);
}

TEST_F(Replay, InitServerReplaysWithoutNetwork) {
  std::string path = tree.write("init.desc", "TRANSACTION REC VECTOR { INT4 5 }\n");
  char arg0[] = "svc", arg1[] = "-acxfile";
  char *argv[] = {arg0, arg1, path.data(), nullptr};
  // Null does not mean failure here: the replay has run, as the recorded call shows, and there is
  // no session to hand back.
  EXPECT_EQ(acx_init_server(3, argv, nullptr, 1), nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"5"}));
}

TEST_F(Replay, StandardInput) {
  std::string path = tree.write("stdin.desc", "TRANSACTION REC VECTOR { ASCIIZ in }\n");
  FILE *saved = stdin;
  // With no file name in argv the description is read from stdin. The stream variable itself is
  // replaced, so the replay has to read through stdio and not from descriptor 0.
  stdin = std::fopen(path.c_str(), "r");
  ASSERT_NE(stdin, nullptr);
  char arg0[] = "svc", arg1[] = "-acxfile";
  char *argv[] = {arg0, arg1, nullptr};
  EXPECT_EQ(acx_debug(2, argv, nullptr), -1);
  std::fclose(stdin);
  // Put back before the checks, so that a failing ASSERT cannot leave stdin pointing at the closed
  // file.
  stdin = saved;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts[0], "in");
}

TEST(ReplayReader, LookAheadRestoredAndDetailTexts) {
  // Plants a look-ahead character, a global of the word reader, to check that a replay puts back
  // what it found.
  cur_char = 'Q';
  testsupport::ProductTree tree;
  std::string path = tree.write("e.desc", "");
  char arg0[] = "svc", arg1[] = "-acxfile";
  char *argv[] = {arg0, arg1, path.data(), nullptr};
  EXPECT_EQ(acx_debug(3, argv, nullptr), -1);
  EXPECT_EQ(cur_char, 'Q');
  EXPECT_STREQ(acx_detail_str(0), "");
  EXPECT_STREQ(acx_detail_str(2), "Don't have node name");
  EXPECT_STREQ(acx_detail_str(6), "Expecting right bracket");
  // A code without a text of its own comes out as two hexadecimal digits.
  EXPECT_STREQ(acx_detail_str(9), "0x09");
}

TEST(ReplayReader, LongWordIsCut) {
  testsupport::ProductTree tree;
  std::string path = tree.write("w.desc", std::string(2000, 'w') + " next");
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Clears the look-ahead, which an earlier test may have left set: the one above ends with 'Q' in
  // it, and that must not become part of this word.
  cur_char = 0;
  EXPECT_EQ(getword(f), ACX_WORD);
  // An over-long word is still delivered as a word, cut to its first ACX_WORD_MAX characters
  // instead of running past cur_word or being refused.
  EXPECT_EQ(std::string(cur_word), std::string(ACX_WORD_MAX, 'w'));
  std::fclose(f);
}

}  // namespace
