// okuc end to end: the program run as a process against a daemon on 127.0.0.1 that
// forks the stand-in backup server; standard output, standard error and the exit
// status of each command line.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::Case;
using okuctest::HINT;
using okuctest::Okuc;

// Standard output of okuc run without words, compared to the last character. The blanks before
// some line ends belong to the text, so an editor that trims them breaks the first case of
// StartWithoutServerStages.
const char MAIN_TEXT[] =
    "okuc, the Okumen command line mode\n"
    "\n"
    "        okuc -<object> -<action> [options] [-D name=value ...] [-I<file>] \n"
    "        [-O<file>] [-F<field>] [-]\n"
    "\n"
    "One command names one object and one action. Parameters come from the words \n"
    "after -D, from the file named with -I, or from the standard input with a lone \n"
    "-. Results are written as name=value lines on the standard output, or into the \n"
    "file named with -O.\n"
    "\n"
    "Try okuc -usage for the list of objects, and okuc -usage -<object> for the \n"
    "actions of one object.\n";

// The objects three to a row in padded columns, as error 30 prints them under its sentence. The
// names are the same 17 that EveryObjectHasItsUsage walks through, so a new object has to be
// entered in both places.
const char OBJECT_LIST[] =
    "  -backup           -bkpobj           -debug\n"
    "  -duplication      -drive            -drivepack\n"
    "  -file             -journal          -library\n"
    "  -pool             -restore          -rstobj\n"
    "  -savepack         -tape             -tapeduplication\n"
    "  -user             -client           \n";

// The actions of -tape, two to a row with two blanks in front, as error 33 prints them. Error 31
// in ServerStages puts a tab in front of the same rows, so that case can't use this constant.
const char TAPE_ACTIONS[] =
    "  -list        -type\n"
    "  -create      -delete\n"
    "  -modify      -recycle\n"
    "  -statistics  \n";

// None of these command lines names a preference file. Status 13 stands for words that can't be
// used, 14 for a missing action or object, and 0 for help and information.
TEST_F(Okuc, StartWithoutServerStages) {
  // What -moreinfo puts in place of HINT: the inner error value and its sentence. The word may
  // stand before or after the option that fails, and OKUC_USE_MOREINFO=1 has the same effect.
  const std::string unknown_more = "Exiting with error value: [56]\nokuc : [-bogus] option is unknown !\n";
  // A row holds its label, the words, extra environment settings, the exit status, the standard
  // output and the standard error. -noinfo or OKUC_USE_NOINFO=1 empties standard error but leaves
  // the status at 13. A line starting with Error: comes before HINT or the details: -tape alone
  // with -moreinfo gives that line, then value 33 and the actions. The file name must be joined to
  // -I, so the two words -I and file fail as a missing name.
  const Case cases[] = {
      {"no words", {}, {}, 0, MAIN_TEXT, ""},
      {"--help", {"--help"}, {}, 0, "okuc -help\n", ""},
      {"--info", {"--info"}, {}, 0, "Okumen Command Line Mode\n", ""},
      {"unknown option", {"-bogus"}, {}, 13, "", HINT},
      {"unknown, moreinfo after", {"-bogus", "-moreinfo"}, {}, 13, "", unknown_more},
      {"unknown, moreinfo before", {"-moreinfo", "-bogus"}, {}, 13, "", unknown_more},
      {"unknown, noinfo", {"-bogus", "-noinfo"}, {}, 13, "", ""},
      {"unknown, OKUC_USE_NOINFO", {"-bogus"}, {"OKUC_USE_NOINFO=1"}, 13, "", ""},
      {"unknown, OKUC_USE_MOREINFO", {"-bogus"}, {"OKUC_USE_MOREINFO=1"}, 13, "", unknown_more},
      {"only the value 1 counts", {"-bogus"}, {"OKUC_USE_MOREINFO=yes", "OKUC_USE_NOINFO=true"}, 13, "", HINT},
      {"curses word", {"-curses", "-moreinfo"}, {}, 13, "",
       "Exiting with error value: [22]\n\n"
       "The curses printing mode is no more available. Please, \n"
       "remove the '-curses' option from the command line or \n"
       "unset the OKUC_USE_CURSES environment variable. A new \n"
       "Okuc manual is downloadable from the Okumen web site.\n\n"
       "   https://www.example.com/okumen/manuals\n\n"},
      {"OKUC_USE_CURSES", {"-debug", "-who"}, {"OKUC_USE_CURSES=1"}, 13, "", HINT},
      {"two objects", {"-tape", "-pool", "-moreinfo"}, {}, 13, "",
       "Exiting with error value: [30]\nokuc : You have set 2 objects in the same command\n\n" +
           std::string(OBJECT_LIST) + "\n"},
      {"two objects, short", {"-tape", "-pool"}, {}, 13, "", HINT},
      {"tape alone", {"-tape", "-moreinfo"}, {}, 14, "",
       "Error: okuc needs an action to execute\nExiting with error value: [33]\n"
       "okuc : You must add an action to the okuc command\n\n" +
           std::string(TAPE_ACTIONS) + "\n"},
      {"action alone", {"-who"}, {}, 14, "", "Error: okuc needs an okumen object\n" + std::string(HINT)},
      {"word not used", {"-debug", "-who", "stray"}, {}, 13, "", HINT},
      {"-I without name", {"-debug", "-input", "-I", "file"}, {}, 13, "",
       "Error: okuc couldn't find input file name expected with '-I' option\n" + std::string(HINT)},
      {"-O without name", {"-debug", "-input", "-O"}, {}, 13, "",
       "Error: okuc couldn't find output file name expected with '-O' option\n" + std::string(HINT)},
      {"pref last", {"-debug", "-who", "-pref"}, {}, 13, "",
       "Error: Verify the content of the okuc preference file\n" + std::string(HINT)},
      {"userid not a number", {"-userid", "12ab", "-debug", "-who", "-moreinfo"}, {}, 13, "",
       "Exiting with error value: [1]\nokuc : Can't set to user id '12ab'\n"},
      {"getinfo debug who", {"-getinfo", "-debug", "-who"}, {}, 0,
       "\nParameters list :\n----------------\n\n----------------\n", ""},
      {"getinfo, property not allowed", {"-getinfo", "-debug", "-who", "-property", "x"}, {}, 0,
       "\nParameters list :\n----------------\n\n----------------\n\nParameter <x> is not allowed !\n", ""},
      {"getinfo without action", {"-getinfo", "-tape"}, {}, 14, "", HINT},
      {"usage of debug errors", {"-usage", "-debug", "-errors"}, {}, 0,
       "okuc -debug -errors [parameters]\n\n"
       "        Runs the action -errors on the object -debug. \n"
       "        okuc -getinfo -debug -errors lists its parameters.\n",
       ""},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Okuc, EveryObjectHasItsUsage) {
  for (const char *object : {"tape", "pool", "savepack", "drivepack", "tapeduplication", "duplication", "drive",
                             "library", "backup", "restore", "bkpobj", "rstobj", "file", "journal", "user",
                             "client", "debug"}) {
    SCOPED_TRACE(object);
    auto r = okuc({"-usage", std::string("-") + object});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // -duplication is a second name for -tapeduplication, and its usage opens with the longer
    // name, so the expected name is mapped before the comparison.
    const std::string shown = std::string(object) == "duplication" ? "tapeduplication" : object;
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test; the wording after it is left open.
    EXPECT_EQ(r.out.rfind("The object -" + shown + " works on ", 0), 0u) << r.out;
  }
  auto r = okuc({"-usage"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: okuc -<object> -<action> [options]\n", 0), 0u);
  // -start is not among the actions in TAPE_ACTIONS. Asking for help on it ends with 22, whereas
  // running it ends with 20 in ServerStages.
  r = okuc({"-help", "-tape", "-start"});
  EXPECT_EQ(r.status, 22);
}

TEST_F(Okuc, FailedEnvironmentSetUpEndsWith255) {
  // The four variables name a path under /proc, where even the super-user can't create a
  // directory, so the set-up fails whoever runs the test. It fails before -debug -who prints,
  // hence the empty standard output.
  auto r = okuc({"-debug", "-who"}, {"OKUMEN_DIR=/proc/none", "OKUMEND_DIR=/proc/none", "HOME=/proc/none",
                                     "NLHOME=/proc/none"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
}

TEST_F(Okuc, MoreThan1024WordsEndTheScan) {
  // With the program's name in front, 1024 words make 1025, one above the limit. The details are
  // asked for through the environment because a -moreinfo word would itself add to the count.
  std::vector<std::string> words(1024, "-debug");
  auto r = okuc(words, {"OKUC_USE_MOREINFO=1"});
  EXPECT_EQ(r.status, 13);
  EXPECT_EQ(r.err, "Exiting with error value: [1]\nokuc : The command line has more than 1024 words\n");
}

TEST_F(Okuc, UseridWithoutPasswordEntryEndsTheScan) {
  // Only the super-user can change to another user id; for an ordinary user the run would fail for
  // a different reason.
  if (getuid() != 0) GTEST_SKIP() << "needs the super-user";
  // The id is a proper number without an account, and it ends with the same report as the
  // malformed 12ab; a machine that has a user 54321 breaks this test. The third argument is the
  // standard input, none here, and the last one keeps okuc running as the super-user.
  auto r = okuc({"-userid", "54321", "-debug", "-who", "-moreinfo"}, {}, nullptr, true);
  EXPECT_EQ(r.status, 13);
  EXPECT_EQ(r.err, "Exiting with error value: [1]\nokuc : Can't set to user id '54321'\n");
}

// The status tells how far okuc got: 15 for the preference file, 20 for an action the object does
// not have, 21 for the parameters, 22 for a handler that fails, 23 for the output file. The word
// @PREF leads okuc to the fixture's working preference file, good.
TEST_F(Okuc, ServerStages) {
  // LOGIN and the daemon's own port are given, so the missing NODE is what fails.
  const std::string no_node = pref_file("nonode.param", "LOGIN=\"admin\"\nPORTNUM=\"" + std::to_string(port) + "\"\n");
  const std::string empty_login = pref_file("nologin.param", "LOGIN=\"\"\nNODE=\"127.0.0.1\"\n");
  // 61x begins like a number and must be refused as a whole, not read as 61.
  const std::string bad_port = pref_file("badport.param", "LOGIN=\"admin\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"61x\"\n");
  const std::string bad_bound =
      pref_file("badbound.param", "LOGIN=\"admin\"\nNODE=\"127.0.0.1\"\nANSWER_TIMEOUT=\"2s\"\n");
  // One report covers the five preference failures, the missing file included. It is also the text
  // for -pref without a name, which ends with 13 instead of 15.
  const std::string pref_error = "Error: Verify the content of the okuc preference file\n" + std::string(HINT);
  // Pairs after -D may be spread over words: b, =, [x, y, z] becomes b=x y z, and a=-1 stays in
  // the group because the word itself doesn't begin with a minus. An option ends the group, so
  // -bogus fails there as an unknown option. A pair joined to the option, as in -Dn=v, yields no
  // result line. The object data of -bkpobj needs exactly one source: neither -I nor - gives value
  // 75, both together fail too, and -I alone gets as far as the missing <pool>.
  const Case cases[] = {
      {"no NODE", {"-debug", "-who", "-pref", no_node}, {}, 15, "", pref_error},
      {"empty LOGIN", {"-debug", "-who", "-pref", empty_login}, {}, 15, "", pref_error},
      {"PORTNUM not a number", {"-debug", "-who", "-pref", bad_port}, {}, 15, "", pref_error},
      {"ANSWER_TIMEOUT not a number", {"-debug", "-who", "-pref", bad_bound}, {}, 15, "", pref_error},
      {"missing file", {"-debug", "-who", "-pref", tree.path("okuc/none")}, {}, 15, "", pref_error},
      {"debug input", {"@PREF", "-debug", "-input", "-D", "a=-1", "b", "=", "[x", "y", "z]", "-moreinfo"}, {}, 0,
       "a=-1\nb=x y z\n", ""},
      {"either order, any first character", {"@PREF", "+input", "+debug", "-Dn=v"}, {}, 0, "", ""},
      {"-D group ended by an option", {"@PREF", "-debug", "-input", "-D", "a=1", "-bogus"}, {}, 13, "", HINT},
      {"-D last", {"@PREF", "-debug", "-input", "-D"}, {}, 0, "", ""},
      {"-D bad group", {"@PREF", "-debug", "-input", "-D", "a==1"}, {}, 21, "",
       "Error: Too much caracters '=' found in the command line\n" + std::string(HINT)},
      {"-D empty group", {"@PREF", "-debug", "-input", "-D", "a=[]"}, {}, 21, "", HINT},
      {"no row", {"@PREF", "-tape", "-start", "-moreinfo"}, {}, 20, "",
       "Error: you have set an invalid action\nExiting with error value: [31]\n"
       "okuc : <start> action is invalid with object <tape>\n\n"
       "\t-list        -type\n\t-create      -delete\n\t-modify      -recycle\n\t-statistics  \n\n"},
      {"a failing handler", {"@PREF", "-restore", "-start", "-D", "file=a", "rstopt=BAD"}, {}, 22, "", HINT},
      {"a failing handler, OKUC_USE_NOINFO", {"@PREF", "-restore", "-start", "-D", "file=a", "rstopt=BAD"},
       {"OKUC_USE_NOINFO=1"}, 22, "", ""},
      {"no row, noinfo", {"@PREF", "-tape", "-start", "-noinfo"}, {}, 20, "", ""},
      {"a failing handler, moreinfo", {"@PREF", "-restore", "-start", "-moreinfo", "-D", "file=a", "rstopt=BAD"}, {},
       22, "", "Exiting with error value: [200]\n"},
      {"output file not opened", {"@PREF", "-debug", "-input", "-O" + tree.path("none/out"), "-D", "a=1"}, {}, 23, "",
       "Error: okuc couldn't open the output file <" + tree.path("none/out") + ">\n" + HINT},
      {"object data without -I or -", {"@PREF", "-bkpobj", "-start", "-D", "a=1", "-moreinfo"}, {}, 21, "",
       "Exiting with error value: [75]\n"},
      {"object data from -I and -", {"@PREF", "-bkpobj", "-start", "-I" + good, "-"}, {}, 21, "", HINT},
      {"object data from -I", {"@PREF", "-bkpobj", "-start", "-I" + good, "-D", "a=1"}, {}, 22, "",
       "Error: Parameter needed <pool>\n" + std::string(HINT)},
      {"debug errors", {"@PREF", "-debug", "-errors"}, {}, 0,
       "okuc -debug -errors [parameters]\n\n        Runs the action -errors on the object -debug. \n"
       "        okuc -getinfo -debug -errors lists its parameters.\n",
       ""},
  };
  for (const Case &c : cases) check(c);
}

TEST_F(Okuc, DebugWhoPrintsItsFourLines) {
  auto r = okuc({"@PREF", "-debug", "-who"});
  EXPECT_EQ(r.status, 0);
  // The text is compared whole, so an additional line, for instance one showing the password,
  // would fail the test. The first line also shows which file @PREF stands for.
  EXPECT_EQ(r.out, "\n\nPreference file\t: " + good + "\nBackup server\t: 127.0.0.1\nLanguage\t: \nLogin\t\t: admin\n\n\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Okuc, NoDaemonAnswering) {
  // The object stays in scope to the end of the test, so the three runs are given the same port.
  daemontest::DeadPort held;
  const int dead = held.port();
  const std::string pref = pref_file("dead.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                                       std::to_string(dead) + "\"\n");
  auto r = okuc({"-tape", "-list", "-pref", pref});
  EXPECT_EQ(r.status, 18);
  EXPECT_EQ(r.err, "Error: okuc connection fails, please verify login information\n" + std::string(HINT));
  r = okuc({"-tape", "-list", "-pref", pref, "-moreinfo"});
  EXPECT_EQ(r.status, 18);
  EXPECT_EQ(r.err,
            "Error: okuc connection fails, please verify login information\nExiting with error value: [130]\n\n"
            "An error occured during the connection to the backup \n"
            "server. Please, verify that the backup server name,\n"
            "login and password information exist and are correctly\n"
            "set. Try the following command,\n\n\t#okuc -debug -who\n\n"
            "It helps you by printing the preference file used, and its\n"
            "content with all the login information.\n\n");
  // This follows the advice printed above, with the same dead port. -debug -who shows what the
  // preference file says and needs no server, so it succeeds where -tape -list ended with 18.
  r = okuc({"-debug", "-who", "-pref", pref});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n\nPreference file\t: " + pref + "\nBackup server\t: 127.0.0.1\nLanguage\t: \nLogin\t\t: admin\n\n\n");
}

TEST_F(Okuc, ServerVersionRule) {
  // 2816 and 2817 lie on the two sides of the limit, so a comparison that is off by one fails one
  // half of the test.
  set_server_version(2816);
  auto r = okuc({"@PREF", "-debug", "-input", "-D", "a=1"});
  EXPECT_EQ(r.status, 25);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: okuc can connect to backup server version >= 4.1.8\n" + std::string(HINT));
  // -debug -who is exempt from the version rule and ends with 0 against the version that was just
  // refused.
  r = okuc({"@PREF", "-debug", "-who"});
  EXPECT_EQ(r.status, 0);
  set_server_version(2817);
  r = okuc({"@PREF", "-debug", "-input", "-D", "a=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a=1\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Okuc, ParameterFilesAndStandardInput) {
  // The first item has blanks around its = and the second has none; both come out as NAME=value,
  // so the blanks are not part of the name or the value.
  const std::string items = pref_file("items.txt", "<ITEM>\nNAME = t1\n</ITEM>\n<ITEM>\nNAME=t2\n</ITEM>\n");
  const char *expected = "<ITEM>\nNAME=t1\n</ITEM>\n<ITEM>\nNAME=t2\n</ITEM>\n";
  // With both -I and -D given, the result holds the file's entries only; x=1 does not appear.
  auto r = okuc({"@PREF", "-debug", "-input", "-I" + items, "-D", "x=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  // The comment line is skipped, the backslash makes the first = part of the name, and the
  // brackets keep the blanks and the last = in the value: name a=b, value x = y. Results are
  // written without escapes, hence a=b=x = y.
  r = okuc({"@PREF", "-debug", "-input", "-"}, {}, "# c\na\\=b = [x = y]\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a=b=x = y\n");
  // The failing line's number counts the comment line and the pieces of a long line.
  const std::string bad = pref_file("bad.txt", "# comment\na = 1" + std::string(130, ' ') + "\nx y\n");
  r = okuc({"@PREF", "-debug", "-input", "-I" + bad});
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(r.err, "Error: while parsing the input file <" + bad + "> at the line 4\n" + HINT);
  const std::string three = pref_file("three.txt", "# comment\na = b\nx = y z\n");
  // No line is long here, so the count is the plain line number. The value y z has two words
  // without brackets and is refused.
  r = okuc({"@PREF", "-debug", "-input", "-I" + three});
  EXPECT_EQ(r.err, "Error: while parsing the input file <" + three + "> at the line 3\n" + HINT);
  r = okuc({"@PREF", "-debug", "-input", "-I" + tree.path("okuc/none.txt")});
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(r.err, "Error: okuc couldn't find the input file <" + tree.path("okuc/none.txt") + ">\n" + HINT);
  // A lone = has no name in front of it. The report for the standard input gives no line number,
  // unlike the one for a file.
  r = okuc({"@PREF", "-debug", "-input", "-"}, {}, "=\n");
  EXPECT_EQ(r.status, 21);
  EXPECT_EQ(r.err, "Error: okuc couldn't parse the standart input\n" + std::string(HINT));
}

TEST_F(Okuc, ResultsIntoALongerExistingFileKeepItsMode) {
  const std::string out = tree.path("tmp/results.txt");
  {
    standintest::AsRoot root;
    // The 200 characters are far more than the 8 bytes of the result: if okuc did not cut the file
    // first, 192 of them would remain after b=2.
    tree.write("tmp/results.txt", std::string(200, 'x'), 0644);
    // The umask does not apply to chmod, so the file gets exactly 0666. That also lets a user
    // other than the file's owner write to it.
    chmod(out.c_str(), 0666);
  }
  auto r = okuc({"@PREF", "-debug", "-input", "-O" + out, "-D", "a=1", "b=2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::read_file(out), "a=1\nb=2\n");
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A symbolic link planted where the "-O" file goes is refused, not followed, also
// when the super-user runs okuc: the link's target, a file only its owner may
// write, keeps its content. The directory has no sticky bit, so the kernel's own
// protection of links in shared directories plays no part.
TEST_F(Okuc, OutputFileThroughASymbolicLinkIsRefused) {
  const std::string dir = tree.path("tmp/shared"), victim = tree.path("tmp/victim");
  {
    standintest::AsRoot root;
    tree.write("tmp/victim", "root only\n", 0600);
    mkdir(dir.c_str(), 0777);
    // mkdir's mode is reduced by the umask, for example from 0777 to 0755 under 022; chmod sets
    // the full mode and no sticky bit.
    chmod(dir.c_str(), 0777);
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/out").c_str()), 0);
  }
  // The super-user could write to the victim in spite of its mode 0600, so only the refusal of the
  // link protects the content.
  auto r = okuc({"@PREF", "-debug", "-input", "-O" + dir + "/out", "-D", "a=1"}, {}, nullptr, true);
  EXPECT_EQ(r.status, 23);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: okuc couldn't open the output file <" + dir + "/out>\n" + HINT);
  {
    // Mode 0600 lets only the owner read the file, so the check needs the same privilege that
    // created it.
    standintest::AsRoot root;
    EXPECT_EQ(testsupport::read_file(victim), "root only\n");
  }
  // The counterpart: a plain name in the same directory is created and written, so the refusal
  // above comes from the link and not from the directory.
  r = okuc({"@PREF", "-debug", "-input", "-O" + dir + "/plain", "-D", "a=1"}, {}, nullptr, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  standintest::AsRoot root;
  EXPECT_EQ(testsupport::read_file(dir + "/plain"), "a=1\n");
}

// A session that fails once open is reported as what happened to it: the server
// gone (the connection lost) or an answer that is not one (unreadable); only a
// refused login asks to verify the login information, and a command the server
// refuses keeps its plain report.
TEST_F(Okuc, SessionFailuresAreNamed) {
  // The right port with a wrong password: the server is reached and refuses, unlike the dead port
  // of NoDaemonAnswering, though both end with the same message and status 18.
  const std::string wrong = pref_file("wrong.param", "LOGIN=\"admin\"\nPASSWORD=\"guess\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                                         std::to_string(port) + "\"\n");
  const std::string lost = "Error: okuc lost the connection to the backup server\n" + std::string(HINT);
  const std::string unreadable = "Error: okuc couldn't read the answer of the backup server\n";
  // This switch serves two rows. After a complete login answer, the next command finds the
  // connection gone and okuc ends with 22. When the scripted answer announces more, okuc is still
  // waiting inside the login check and ends with 18.
  const std::string close_login = pair("FAULT", "CLOSE") + pair("NAME", "USR_VALIDATE");
  // One failure, given by what the daemon is told to do and what okuc must report. The status
  // names the phase, 18 until the login is accepted and 22 once a command runs; the text names the
  // kind of failure, so lost and unreadable occur with both.
  struct SessionCase {
    const char *name;
    const char *scripted;      // the transaction that answers the script, or null
    std::string script;        // its answer vectors
    std::vector<std::string> switches;  // further fault switches
    std::vector<std::string> words;
    int status;
    std::string err;
  };
  const SessionCase cases[] = {
      {"closed after the login", nullptr, "", {close_login}, {"@PREF", "-tape", "-list"}, 22, lost},
      {"closed during the login check", "USR_VALIDATE", "more\nmsg checking\n", {close_login},
       {"@PREF", "-tape", "-list"}, 18, lost},
      {"garbage to the login check", "USR_VALIDATE", "last\ntext garbage\n", {}, {"@PREF", "-tape", "-list"}, 18,
       unreadable + HINT},
      {"garbage to the login check, moreinfo", "USR_VALIDATE", "last\nint 0\n", {},
       {"@PREF", "-tape", "-list", "-moreinfo"}, 18,
       unreadable + "Exiting with error value: [132]\nokuc : Transaction error\n"},
      {"garbage to a command", "TP_LIST_ALL", "last\nint 0\nmsg listed\ntext no list\n", {},
       {"@PREF", "-tape", "-list"}, 22, unreadable + HINT},
      {"a command refused", nullptr, "", {pair("FAULT", "STATUS") + pair("NAME", "TP_LIST_ALL") + pair("STATUS", "3")},
       {"@PREF", "-tape", "-list"}, 22, HINT},
      {"login refused", nullptr, "", {}, {"-tape", "-list", "-pref", wrong}, 18,
       "Error: okuc connection fails, please verify login information\n" + std::string(HINT)},
  };
  for (const SessionCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the rows are const and a scripted row needs one more switch.
    std::vector<std::string> switches = c.switches;
    if (c.scripted) {
      // The script is stored under the same name that the FILE switch carries, and that switch
      // goes in front of the row's own ones.
      seed(std::string(c.scripted) + ".ans", c.script);
      switches.insert(switches.begin(),
                      pair("FAULT", "SCRIPT") + pair("NAME", c.scripted) + pair("FILE", std::string(c.scripted) + ".ans"));
    }
    // Called for each row, with an empty list too, so that a row states its switches in full.
    faults(switches);
    auto r = okuc(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A server that stops answering holds okuc no longer than the answer bound of its
// preference file: okuc ends as for a lost connection and names the request it was
// waiting for. An answer larger than the answer limit is refused as unreadable.
TEST_F(Okuc, EveryWaitForTheServerIsBounded) {
  // A listener that takes connections and never says a word.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t at_len = sizeof at;
  // The port is still 0 from the initialisation, so the kernel picks a free one; getsockname below
  // writes the chosen number back into the address.
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  // The kernel completes connections into this queue without an accept, so okuc gets connected and
  // then waits for an opening that never comes.
  ASSERT_EQ(listen(silent, 8), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&at), &at_len), 0);
  const auto prefs = [&](int to_port, const std::string &more) {
    return pref_file("bounded" + std::to_string(to_port) + std::to_string(more.size()) + ".param",
                     "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                         std::to_string(to_port) + "\"\n" + more);
  };
  // The bound must leave a busy machine time for every answer that does come.
  const std::string bounded = prefs(port, "ANSWER_TIMEOUT=\"8\"\n");
  const std::string lost = "Error: okuc lost the connection to the backup server\n";
  // The 8 seconds are written out here and in the ANSWER_TIMEOUT lines, and must be changed in
  // both.
  const auto no_answer = [](const char *request) {
    return "okuc: no answer to " + std::string(request) + " from the backup server within 8 seconds\n";
  };
  // One way of falling silent. The preference file is part of the row because the first case talks
  // to the mute listener and the others to the daemon.
  struct Silence {
    const char *name;
    std::string pref;
    std::vector<std::string> switches;
    int status;
    std::string err;
  };
  // HOLD lasts 30 seconds, well beyond the bound of 8, so the bound ends the wait and not a late
  // answer. MESSAGES gives the list answer two vectors, so that it has a middle to stall in. The
  // last two rows end with 22 because the login is already over when the silence begins.
  const Silence cases[] = {
      {"silent once connected", prefs(ntohs(at.sin_port), "ANSWER_TIMEOUT=\"8\"\n"), {}, 18,
       no_answer("the opening of the session") + lost + HINT},
      {"silent once the service started", bounded, {pair("FAULT", "HOLD") + pair("NAME", "USR_VALIDATE") + pair("MS", "30000")},
       18, no_answer("USR_VALIDATE") + lost + HINT},
      {"a header announcing a full packet, then nothing", bounded,
       {pair("FAULT", "STALL") + pair("NAME", "TP_LIST_ALL") + pair("AT", "HEADER")}, 22,
       no_answer("TP_LIST_ALL") + lost + HINT},
      {"silent in the middle of the answer", bounded,
       {pair("FAULT", "MESSAGES") + pair("NAME", "TP_LIST_ALL") + pair("VECTORS", "2"),
        pair("FAULT", "STALL") + pair("NAME", "TP_LIST_ALL") + pair("AT", "MIDDLE")},
       22, no_answer("TP_LIST_ALL") + lost + HINT},
  };
  // Each of the four rows waits out its bound, so the loop takes about half a minute.
  for (const Silence &c : cases) {
    SCOPED_TRACE(c.name);
    faults(c.switches);
    auto r = okuc({"-tape", "-list", "-pref", c.pref});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  close(silent);

  // An answer above the limit is refused; one within it is taken.
  faults({pair("FAULT", "GENERATE") + pair("NAME", "TP_LIST_ALL") + pair("ELEMENTS", "2000")});
  // A limit of 20000 for 2000 elements leaves ten for each, too little for this answer. The
  // refusal must come without partial results, hence the empty standard output.
  auto r = okuc({"-tape", "-list", "-Fname", "-pref", prefs(port, "ANSWER_LIMIT=\"20000\"\n")});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: okuc couldn't read the answer of the backup server\n" + std::string(HINT));
  faults({pair("FAULT", "GENERATE") + pair("NAME", "TP_LIST_ALL") + pair("ELEMENTS", "2000")});
  // The same answer under the working preference file is accepted. Elements are numbered from 0,
  // so item1999 is the last one and shows that the list arrived to its end.
  r = okuc({"-tape", "-list", "-Fname", "@PREF"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("name=item1999\n"), std::string::npos);
}

TEST_F(Okuc, VerboseShowsTheServersMessages) {
  // The run without -verbose is the baseline: the same command leaves standard error empty. With
  // -verbose the messages go there and the results on standard output stay unchanged.
  auto r = okuc({"@PREF", "-debug", "-input", "-D", "a=1"});
  EXPECT_EQ(r.err, "");
  r = okuc({"@PREF", "-verbose", "-debug", "-input", "-D", "a=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a=1\n");
  EXPECT_NE(r.err, "");
}

// Runs okuc (wholly as "nobody" under the super-user) with its standard output and
// error on the given descriptors; the child's process id.
static pid_t start_okuc(const std::vector<std::string> &words, int out, int err) {
  // The parent gets the process id at once and must wait for the child itself. It must also close
  // its own copies of the pipe ends it passed in, or drain would never see the end of the text.
  const pid_t pid = fork();
  if (pid == 0) {
    // If the descriptor already is 1, dup2 does nothing and okuc shares the test's own standard
    // output.
    dup2(out, 1);
    dup2(err, 2);
    // The effective id may have been lowered by the fixture, so it is raised to 0 again before the
    // change to nobody. Ending with 126 keeps a failed change apart from the statuses the tests
    // expect.
    if (getuid() == 0 && (seteuid(0) != 0 || !daemontest::become_nobody())) _exit(126);
    // The strings must be complete before their pointers are taken, since growing the vector could
    // move them, and must live until execv.
    std::vector<std::string> args = {OKUC_BIN};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(OKUC_BIN, argv.data());
    // Reached only if execv fails. _exit leaves out the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  return pid;
}

// Reads to the end of the pipe, or to an error, and closes the descriptor, so the caller must not
// use it again.
static std::string drain(int fd) {
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

TEST_F(Okuc, ClosedStandardOutputFailsTheResults) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  // The reading end is closed before the fork. Otherwise okuc would inherit a copy, the pipe would
  // still have a reader, and the write would succeed.
  close(out[0]);
  const pid_t pid = start_okuc({"-pref", good, "-debug", "-input", "-D", "a=1"}, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  // Reading before waiting means okuc can't block on a full pipe while the test waits for its end.
  const std::string text = drain(err[0]);
  // A status of 23 shows that okuc noticed the failed write and ended by itself instead of being
  // killed by SIGPIPE.
  EXPECT_EQ(daemontest::wait_exit(pid, 60), 23);
  EXPECT_EQ(text, "Error: okuc couldn't write to the output\n" + std::string(HINT));
}

TEST_F(Okuc, SignalDuringAWaitEndsWith24) {
  int silent = 0;
  const int fd = daemontest::listen_loopback(&silent);
  ASSERT_GE(fd, 0);
  const std::string pref = pref_file("silent.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                                         std::to_string(silent) + "\"\n");
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = start_okuc({"-tape", "-list", "-pref", pref}, 1, err[1]);
  close(err[1]);
  // The client waits for the daemon's answer on the accepted connection.
  pollfd ready = {fd, POLLIN, 0};
  // The time limit turns an okuc that never connects into a failure instead of a test that hangs
  // in accept.
  ASSERT_EQ(poll(&ready, 1, 30000), 1) << "okuc never connected";
  const int conn = accept(fd, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  // The signal goes out only once the connection exists, so it can't arrive while okuc is still
  // starting up.
  kill(pid, SIGTERM);
  const int status = daemontest::wait_exit(pid, 20);
  const std::string text = drain(err[0]);
  // The connection stays open until okuc has ended; closing it sooner could end the wait as a lost
  // connection instead of by the signal.
  close(conn);
  close(fd);
  EXPECT_EQ(status, 24);
  // HINT alone, without an Error line: a signal is not reported as a lost connection.
  EXPECT_EQ(text, HINT);
}

}  // namespace
