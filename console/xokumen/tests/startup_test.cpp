// The console's start-up pieces without X: the session hand-over of clone mode
// (its bytes and its reader), the clone's arguments, external programs with their
// parameter file, the console's preferences and network defaults, the names of its
// messages and its catalogue.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gprf.h"
#include "nlp/nlpsettings.h"
#include "runtime/msgtab.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

// Checks start-up pieces by their exact bytes, texts and status values, where -1 mostly stands for
// success and 0 for failure. The hand-over tests build packets with clone_handover or by hand and
// pass them through parse, which swaps standard input for a pipe and picks the port up from the
// global Gis_clone. The CallProg tests start a real shell script and judge call_prog by the
// records that script leaves. Session fields, environment, message tables and the observer
// declared here are process-wide, so each test sets the values it depends on before it calls the
// code.
extern void (*xspace_observer)(const char *text, const char *key);

namespace {

using namespace std::string_literals;

// ---- the hand-over ----

TEST(Handover, BytesOfASession) {
  // The literal is split before 617 because \0617 would be read as the octal escape \061 followed
  // by 7. The s suffix keeps the embedded zeros, at which a plain C string would end. Each field
  // ends with a zero, so the empty password shows as two zeros in a row.
  EXPECT_EQ(clone_handover("srv", "admin", "", 617), "<?\0srv\0admin\0\0" "617\0?>"s);
  // Null texts are written as empty fields and port 0 as an empty field too, not as the digit 0:
  // one zero after the opening mark, then four for the fields.
  EXPECT_EQ(clone_handover(nullptr, nullptr, nullptr, 0), "<?\0\0\0\0\0?>"s);
}

// Feeds the bytes to parse_stdin on standard input.
struct Parsed {
  // -1 when a whole packet was read, 0 when none was.
  int result;
  std::string host, login, passwd;
  // Copied from Gis_clone, since parse_stdin has no parameter for the port.
  int port;
};
Parsed parse(const std::string &bytes) {
  int fds[2];
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this function
  // has to return a Parsed.
  EXPECT_EQ(pipe(fds), 0);
  // Larger than a pipe's buffer would block: the tests stay small.
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The write end is closed before reading, so that a packet without its end meets end of input
  // instead of blocking the test.
  close(fds[1]);
  // Keeps the real standard input, which is put back once the packet is read.
  const int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  char host[1024] = {}, login[1024] = {}, passwd[1024] = {};
  // Cleared so that a port left by an earlier parse can't pass for this one's.
  Gis_clone = 0;
  // Braced initialisers are evaluated from left to right, so parse_stdin has filled the buffers
  // before they are copied into the strings.
  Parsed p{parse_stdin(host, login, passwd), host, login, passwd, 0};
  p.port = Gis_clone;
  dup2(saved, 0);
  close(saved);
  return p;
}

TEST(Handover, ReaderTakesFieldsAndSkipsBytesBefore) {
  // The "<x" in the noise checks that a < without a ? after it does not open a packet.
  Parsed p = parse("noise<x" + clone_handover("srv", "admin", "oKhash", 617));
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.host, "srv");
  EXPECT_EQ(p.login, "admin");
  EXPECT_EQ(p.passwd, "oKhash");
  EXPECT_EQ(p.port, 617);
}

TEST(Handover, ReaderFailures) {
  const struct {
    const char *what;
    // A std::string, not a char pointer, because the bytes contain zeros.
    std::string bytes;
  } cases[] = {
      {"a byte other than 0 after <?", "<?xsrv\0admin\0\0" "617\0?>"s},
      {"input ending before ?>", "<?\0srv\0admin\0\0" "617\0"s},
      {"input ending inside a field", "<?\0srv\0adm"s},
      {"a 1024-byte field", "<?\0"s + std::string(1024, 'h') + "\0admin\0\0" "617\0?>"s},
      {"no packet", "nothing here"s},
  };
  // The fields go into 1024-byte buffers, which hold 1023 bytes and the final zero; hence the
  // failure at 1024 bytes and the success at 1023.
  for (const auto &c : cases) EXPECT_EQ(parse(c.bytes).result, 0) << c.what;
  // 1023 bytes still fit.
  EXPECT_EQ(parse("<?\0"s + std::string(1023, 'h') + "\0admin\0\0" "617\0?>"s).result, -1);
}

TEST(Handover, LaterPacketWinsAfterAnUnclosedOne) {
  // The first packet has all four fields, but "<?" stands where "?>" should be, so reading starts
  // again there. The second password is empty and has to replace the first one's h1.
  Parsed p = parse("<?\0one\0first\0h1\0" "100\0<?"s + "\0"s + "two\0second\0\0" "200\0?>"s);
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.host, "two");
  EXPECT_EQ(p.login, "second");
  EXPECT_EQ(p.passwd, "");
  EXPECT_EQ(p.port, 200);
}

TEST(Handover, EmptyLoginOrPortGivesAnOrdinaryConsole) {
  // A packet without a port is still well formed: the result is -1 and only the port stays 0.
  Parsed p = parse(clone_handover("srv", "admin", "h", 0));
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.port, 0);
  Parsed q = parse(clone_handover("srv", "", "h", 617));
  ASSERT_EQ(q.result, -1);
  EXPECT_EQ(q.port, 617);
  Gis_clone = q.port;
  // The reader accepts an empty login as well; it is install_handover that then resets Gis_clone
  // from 617 to 0.
  install_handover(q.host.c_str(), q.login.c_str(), q.passwd.c_str());
  EXPECT_EQ(Gis_clone, 0);
}

TEST(Clone, ArgumentsGetEachWordOnce) {
  char a0[] = "xokumen", a1[] = "-display", a2[] = ":3", a3[] = "-clone", a4[] = "-noinitsheet", a5[] = "-clonex";
  char *plain[] = {a0, a1, a2, nullptr};
  // Words already given keep their place, and the missing ones are added at the end.
  EXPECT_EQ(clone_arguments(3, plain), (std::vector<std::string>{"xokumen", "-display", ":3", "-clone", "-noinitsheet"}));
  char *cloned[] = {a0, a3, a4, nullptr};
  EXPECT_EQ(clone_arguments(3, cloned), (std::vector<std::string>{"xokumen", "-clone", "-noinitsheet"}));
  // Only the whole word counts.
  char *prefix[] = {a0, a5, nullptr};
  EXPECT_EQ(clone_arguments(2, prefix), (std::vector<std::string>{"xokumen", "-clonex", "-clone", "-noinitsheet"}));
}

// ---- external programs ----

class CallProg : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.install_lang();
    myenviron = environ;
    ASSERT_EQ(set_dirvusk(), -1);
    ASSERT_EQ(err_load("EN", "okuml:okux_dsp_msg", &okux_dsp_msg, nullptr), -1);
    ASSERT_EQ(add_error_table(&okux_dsp_msg), -1);
    // A harmless program: it records its arguments, its file's mode and lines.
    script = tree.path("tmp/record.sh");
    // Called with "first -p file", the script finds the parameter file in $3. It writes under a
    // .tmp name and renames at the end, so a record is complete as soon as its final name appears.
    // The temporary stream closes the script before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\nout=\"$(dirname \"$0\")/called.$$\"\n"
                             "{ echo \"args:$*\"; stat -c '%a' \"$3\"; cat \"$3\"; } > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    chmod(script.c_str(), 0755);
    session_set_text(global_curhost, "srv");
    session_set_text(Gsession_login, "admin");
    session_set_text(Gsession_passwd, "oKhash");
    nlpportnum = 4711;
    // The lambda captures nothing, as a plain function pointer requires, so it reaches the list
    // through the static reports(). Entries read "key:text".
    xspace_observer = [](const char *text, const char *key) { reports().push_back(std::string(key) + ":" + text); };
  }
  void TearDown() override { xspace_observer = nullptr; }
  // The list outlives each fixture, so a test that counts reports has to clear it first.
  static std::vector<std::string> &reports() {
    static std::vector<std::string> r;
    return r;
  }

  // The records the program left, waited for a bounded time.
  std::vector<std::string> records(size_t want) {
    std::vector<std::string> out;
    // At most 400 rounds of 25 ms, about 10 seconds. On a timeout the records found so far are
    // returned, so callers check the number.
    for (int i = 0; i < 400 && out.size() < want; ++i) {
      // Each round reads the whole directory again; without this, earlier records would be counted
      // twice.
      out.clear();
      std::string list = tree.path("tmp");
      for (const auto &e : std::filesystem::directory_iterator(list)) {
        const std::string name = e.path().filename();
        if (name.rfind("called.", 0) == 0 && name.find(".tmp") == std::string::npos) {
          std::ifstream f(e.path());
          std::stringstream ss;
          ss << f.rdbuf();
          out.push_back(ss.str());
        }
      }
      if (out.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return out;
  }

  testsupport::ProductTree tree;
  std::string script;
};

TEST_F(CallProg, StartsTheCommandWithAPrivateParameterFile) {
  char w0[] = "call_prog", w2[] = "first";
  std::string sc = script;
  char *words[] = {w0, sc.data(), w2, nullptr};
  // The result is 0 here and also when call_prog refuses, so only the records show that a program
  // ran.
  EXPECT_EQ(call_prog(nullptr, "item", 3, words), 0);
  auto got = records(1);
  ASSERT_EQ(got.size(), 1u);
  // The number 1 holds only if no earlier test in this process has made a parameter file.
  const std::string prefix = tree.path("tmp") + "/okux" + std::to_string(getpid()) + "_1";
  EXPECT_EQ(got[0].rfind("args:first -p " + prefix, 0), 0u) << got[0];
  // After the argument line comes the file's mode, 600 (read and write for the owner only), then
  // the file's own lines.
  const std::string body = got[0].substr(got[0].find('\n') + 1);
  EXPECT_EQ(body, "600\nNODE\t\"srv\"\nPORT\t\"4711\"\nLOGIN\t\"admin\"\nPASSWORD\t\"oKhash\"\n");
  // The counter goes on.
  EXPECT_EQ(call_prog(nullptr, "item", 3, words), 0);
  got = records(2);
  ASSERT_EQ(got.size(), 2u);
  bool second = false;
  // Directory order is not defined, so the second file's number is looked for in every record.
  for (const auto &g : got) second = second || g.find(std::to_string(getpid()) + "_2") != std::string::npos;
  EXPECT_TRUE(second);
  // Collects finished children without waiting: waitpid gives 0 while one still runs and -1 when
  // none is left, and both end the loop.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST_F(CallProg, NoCommandOrTooLongStartsNothing) {
  reports().clear();
  char w0[] = "call_prog";
  char *none[] = {w0, nullptr};
  EXPECT_EQ(call_prog(nullptr, "item", 1, none), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], "MISSING_PARAM:The function needs a command to start");
  std::string huge(1100, 'x');
  std::string sc = script;
  char *words[] = {w0, sc.data(), huge.data(), nullptr};
  EXPECT_EQ(call_prog(nullptr, "item", 3, words), 0);
  // Refused before any file or process is made.
  for (const auto &e : std::filesystem::directory_iterator(tree.path("tmp"))) {
    const std::string name = e.path().filename();
    EXPECT_EQ(name.rfind("okux", 0), std::string::npos) << name;
    EXPECT_EQ(name.rfind("called.", 0), std::string::npos) << name;
  }
}

// ---- preferences and names ----

TEST(Preferences, NetworkDefaultsOnlyWhenUnset) {
  // Static, so that the text is still there if the environment refers to it after the test.
  static char kept[] = "NLP_CONNECT_TIMEOUT=30";
  myputenv(kept);
  okux_init_pref();
  EXPECT_STREQ(getpref("NLP_CONNECT_TIMEOUT"), "30");
  // These two defaults show only if the environment the tests run in doesn't set the names itself.
  EXPECT_STREQ(getpref("NLP_REOPEN_TIMEOUT"), "5");
  EXPECT_STREQ(getpref("NLP_REOPEN_NBTRY"), "1");
}

TEST(Preferences, UsePortnumAndItsLine) {
  const struct {
    const char *value;
    int use;
    const char *line;
  } cases[] = {{"0", 0, "# OKUX_USE_PORTNUM \"1\"\n"}, {"1", -1, "OKUX_USE_PORTNUM \"1\"\n"}};
  for (const auto &c : cases) {
    // A deque leaves its earlier strings in place when one is added, so pointers already handed
    // out stay valid.
    static std::deque<std::string> kept;  // the environment keeps the texts
    kept.push_back(std::string("OKUX_USE_PORTNUM=") + c.value);
    myputenv(kept.back().data());
    okux_init_pref();
    EXPECT_EQ(use_portnum, c.use) << c.value;
    char buf[128] = {};
    FILE *f = fmemopen(buf, sizeof buf, "w");
    EXPECT_EQ(prf_use_portnum(nullptr, 0, f, "w"), -1);
    // Closing flushes the stream into buf, so it has to come before the comparison.
    std::fclose(f);
    EXPECT_STREQ(buf, c.line);
  }
  EXPECT_EQ(prf_use_portnum(nullptr, 1, nullptr, "r"), -1);
  EXPECT_EQ(prf_use_portnum(nullptr, 2, nullptr, "r"), 0);
}

TEST(MessageNames, ConsoleMessages) {
  EXPECT_STREQ(okux_msg_str(GM_TSA_FREE, 0, 0), "GM_TSA_FREE");
  EXPECT_STREQ(okux_msg_str(GM_UPDATE_PER, 0, 0), "GM_UPDATE_PER");
  EXPECT_STREQ(okux_msg_str(GM_INIT_DONE, 0, 0), "GM_INIT_DONE");
  // This message has no name of its own here and gets GM_USER, like the bare numbers 1024 and
  // 2000.
  EXPECT_STREQ(okux_msg_str(GM_TSA_ABORT, 0, 0), "GM_USER");
  EXPECT_STREQ(okux_msg_str(1024, 0, 0), "GM_USER");
  EXPECT_STREQ(okux_msg_str(2000, 0, 0), "GM_USER");
}

// Every message the console formats exists, with the conversions its callers pass.
TEST(Catalogue, MessagesOfTheConsole) {
  testsupport::ProductTree tree;
  tree.install_lang();
  myenviron = environ;
  ASSERT_EQ(set_dirvusk(), -1);
  for (const char *lang : {"EN", "FR", "DE"}) {
    dsp_msg_table t{OKUX_MSG_TABLE, OKUX_MSG_COUNT, nullptr};
    ASSERT_EQ(err_load(lang, "okuml:okux_dsp_msg", &t, nullptr), -1) << lang;
    ASSERT_EQ(add_error_table(&t), -1);
    const struct {
      int n;
      const char *conversions;
    } used[] = {{21, ""},  {64, ""},   {67, ""}, {75, ""},   {76, ""}, {77, ""},  {84, "s"}, {85, "s"},
                {86, ""},  {96, "ss"}, {97, "ss"}, {123, ""}, {124, ""}, {229, ""}};
    for (const auto &u : used) {
      const char *text = get_err_msg(nullptr, u.n, OKUX_MSG_TABLE);
      ASSERT_NE(text, nullptr) << u.n;
      std::string conv;
      // Collects the character after each %, and stepping by two passes over %% as a pair: "%s at
      // 5%% of %s" gives "ss". A width or flag would be collected in place of the conversion and
      // fail the comparison.
      for (const char *p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%'))
        if (p[1] != '%') conv += p[1];
      EXPECT_EQ(conv, u.conversions) << lang << " message " << u.n << ": " << text;
    }
  }
}

}  // namespace
