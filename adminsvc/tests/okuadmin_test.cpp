// okuadmin end to end: a real daemon on 127.0.0.1 forks the service for each
// connection; the caller tool and sessions of this process talk to it, and the
// files it leaves in the product tree are read byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "adminsvc/tests/answer_text.h"
#include "nlp/connection.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/version.h"
#include "testsupport/daemon_fixture.h"

namespace {
using daemontest::Arg;
using daemontest::Reply;

using admintest::answer;
using admintest::undated;

// Two service names lead to the same program: OKUADMIN runs it directly, OKUADMINW runs it through
// a script that leaves the exit status in tmp/status. A test that asks for exit_status() must
// therefore have connected to OKUADMINW, or it waits for a file that nobody writes.
class AdminService : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    // A connection to a daemon that is not there fails within seconds.
    write_settings("NLP_CONNECT_TIMEOUT \"2\"\n" + daemontest::listen_band(port));
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    // The service once more, behind a script that records its exit status.
    tree.write("bin/okuadmin-status",
               "#!/bin/sh\n\"" + tree.path("bin/okuadmin") + "\" \"$@\"\necho $? > \"" + tree.path("tmp/status") +
                   "\"\n",
               0755);
    // The line is added to the table already in the tree, so the plain service stays callable
    // beside the wrapped one.
    tree.write("etc/services", tree.read("etc/services") + "OKUADMINW okuadmin-status okuadmin-status\n");
    // The daemon starts last, when the settings, the services table and the script are all in
    // place.
    start();
  }

  // The exit status the wrapped service left, once it is there.
  std::string exit_status() {
    // The script writes the number only after the service has ended, which can be later than the
    // client's close. The shell may also create the file before anything is in it, so the wait is
    // for content, not for existence. The text keeps the line end of echo: callers compare with
    // "0\n", not "0".
    std::string s;
    daemontest::wait_until([&] { return !(s = tree.read("tmp/status")).empty(); });
    return s;
  }

  // Runs the caller tool as a process of its own. The words follow the host option, so a test
  // passes further options first (-S service, -V version, -L language), then the transaction name
  // and its arguments.
  daemontest::Outcome okucall(std::vector<std::string> words) {
    std::vector<std::string> args = {OKUCALL_BIN, "-H", "127.0.0.1"};
    args.insert(args.end(), words.begin(), words.end());
    return daemontest::run(args);
  }

  // Every call overwrites the same file, so a list has to be sent before the next one is written.
  std::string list_file(const std::string &text) { return tree.write("tmp/request.lst", text); }

  // A session with the service, several transactions on it.
  pacx *session(const char *service = "OKUADMIN") { return acx_connect("", "", 1, "127.0.0.1", service, nullptr); }
};

// ---- The program frame ----

TEST_F(AdminService, ASessionWithoutTransactionEndsWithZero) {
  pacx *acx = session("OKUADMINW");
  ASSERT_NE(acx, nullptr) << acx_errno;
  EXPECT_EQ(acx_server_version(acx), 191);
  // The close comes before the status is read: the script cannot record a status while the service
  // is still serving an open session.
  acx_close(acx);
  EXPECT_EQ(exit_status(), "0\n");
}

// Two processes are judged here: r.status is the exit status of the caller tool, exit_status()
// that of the service behind the script.
TEST_F(AdminService, AnUnknownNameIsRefusedAndEndsTheProcess) {
  auto r = okucall({"-S", "OKUADMINW", "OKUADMIN_NOTHING"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "okucall: transaction refused: [T006: Transaction doesn't exist on server]\n");
  EXPECT_EQ(exit_status(), "255\n");
}

TEST_F(AdminService, AnotherVersionIsServedByTheSameHandler) {
  auto v1 = okucall({"-S", "OKUADMIN", "-V", "1", "OKUADMIN_GET_CLIENT_INFO"});
  // Only this call goes through the script, so the status read at the end belongs to the process
  // that served version 2. The two answers are made at different moments and are therefore
  // compared through undated().
  auto v2 = okucall({"-S", "OKUADMINW", "-V", "2", "OKUADMIN_GET_CLIENT_INFO"});
  EXPECT_EQ(v1.status, 0) << v1.err;
  EXPECT_EQ(undated(v2.out), undated(v1.out));
  EXPECT_NE(v1.out.find("I00270002 01OKUADMIN_GET_CLIENT_INFO: Daemon settings read"), std::string::npos) << v1.out;
  EXPECT_EQ(exit_status(), "0\n");
}

TEST_F(AdminService, ALanguageWithoutMessageFileRefusesTheSession) {
  // Removing the file works although the daemon is already running, because each session is served
  // by a newly forked process.
  std::filesystem::remove(tree.path("lang/oku_dsp_msg_FR.lang"));
  auto r = okucall({"-S", "OKUADMINW", "-L", "FR", "OKUADMIN_GET_CLIENT_INFO"});
  EXPECT_EQ(r.status, 1);
  // With start position 0, rfind can match only at the very beginning, so this is a prefix test;
  // the rest of the error text is left open.
  EXPECT_EQ(r.err.rfind("okucall: cannot open a session", 0), 0u) << r.err;
  EXPECT_EQ(exit_status(), "255\n");
  // German still has its file.
  EXPECT_EQ(okucall({"-S", "OKUADMIN", "-L", "DE", "OKUADMIN_GET_CLIENT_INFO"}).status, 0);
}

TEST_F(AdminService, TheCallerSendsAListFromAFile) {
  // The pair is stored with a tab while the request below separates key and value by a blank. The
  // last check expects the tab again: only the value goes from 20 to 40, the separator in the file
  // stays.
  tree.write("etc/okumend.cfg", tree.read("etc/okumend.cfg") + "OKUMENDLOGLEVEL\t\"20\"\n");
  auto r = okucall({"-S", "OKUADMIN", "OKUADMIN_SET_CLIENT_INFO", "list:" + list_file("OKUMENDLOGLEVEL \"40\"\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("I00270004 01OKUADMIN_SET_CLIENT_INFO: Settings saved"), std::string::npos) << r.out;
  EXPECT_NE(tree.read("etc/okumend.cfg").find("OKUMENDLOGLEVEL\t\"40\"\n"), std::string::npos);
}

// ---- Client information ----

TEST_F(AdminService, ClientInfoReportsTheServerAndTheDaemonSettings) {
  // Of the optional keys only MAX_LOGSIZE is added, so one answer shows both cases: a key that is
  // present comes with its value, an absent one such as NLP_HOSTNAME with an empty text.
  const std::string settings = tree.read("etc/okumend.cfg");
  tree.write("etc/okumend.cfg", settings + "MAX_LOGSIZE \"5000\"\n");
  // An admin-server port of 0 reports the daemon port.
  Reply r = daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_INFO", {"ignored"});
  const std::string p = std::to_string(port);
  EXPECT_EQ(answer(r), std::string("status 0 | I00270002 01OKUADMIN_GET_CLIENT_INFO: Daemon settings read | ") +
                       "VERSION\t\"" + std::string(oku_version) + "\"\nSERVNAME\t\"127.0.0.2\"\nSERVPORT\t\"" + p +
                       "\"\nPORT_NUMBER\t\"" + p + "\"\nOKUMENDLOGLEVEL\t\"\"\nMAX_LOGSIZE\t\"5000\"\n"
                       "NLP_HOSTNAME\t\"\"\nNLP_HOSTFILE\t\"\"\n");
  // Status, message and list are three values of one vector. Answers that carry no data have only
  // the first two, which other tests check by the size of types.
  EXPECT_EQ(r.types, (std::vector<int>{DTS_INT4, DTS_DSP_MESSAGE, DTS_LIST}));
  EXPECT_TRUE(r.earlier_types.empty());
}

// Each row starts from the same two files, sends one list and compares the answer and the full
// text of both files afterwards. A refused row therefore proves that nothing was written, not only
// that the answer was an error.
TEST_F(AdminService, SetClientInfoAsFixtureTable) {
  const std::string base = tree.read("etc/okumend.cfg");
  // The tree's own "okumend" directory is not where the daemon reads its files.
  tree.write("okumend/okumend.cfg", "NLP_HOSTNAME \"kept\"\n");
  tree.write("okumend/admin.cfg", "kept:1\n");
  struct Case {
    const char *what;
    // settings_extra is put behind the tree's own settings before the request;
    // settings_after_extra is what the service is expected to append after that. admin_after is
    // the complete admin file.
    std::string settings_extra, request, answer, settings_after_extra, admin_after;
    // What settings_extra becomes, when a case changes it in place.
    const char *extra_becomes = nullptr;
  };
  const std::string saved = "status 0 | I00270004 01OKUADMIN_SET_CLIENT_INFO: Settings saved";
  const Case cases[] = {
      {"an empty NLP_HOSTNAME removes it", "NLP_HOSTNAME \"host\"\n", "NLP_HOSTNAME \"\"\n", saved, "",
       "127.0.0.2:0\n"},
      {"removing an absent key is done", "", "NLP_HOSTNAME \"\"\n", saved, "", "127.0.0.2:0\n"},
      {"a refused value changes no file", "OKUMENDLOGLEVEL \"20\"\n",
       "SERVNAME \"127.0.0.3\" OKUMENDLOGLEVEL \"30\" MAX_LOGSIZE \"1\nNLP_ALLOW_REXEC \\\"1\\\"\"\n",
       "status 2 | E00270014 01OKUADMIN_SET_CLIENT_INFO: Cannot write the setting 'MAX_LOGSIZE'", "",
       "127.0.0.2:0\n"},
      {"only SERVPORT writes the current server", "", "SERVPORT \"1620\"\n", saved, "", "127.0.0.2:1620\n"},
      {"SERVPORT -1 alone counts as absent", "", "SERVPORT \"-1\"\n", saved, "", "127.0.0.2:0\n"},
      {"a SERVPORT that is no number writes 0", "", "SERVPORT \"many\"\n", saved, "", "127.0.0.2:0\n"},
      {"only SERVNAME keeps the daemon port", "", "SERVNAME \"backup-2.example\"\n", saved, "",
       "backup-2.example:" + std::to_string(port) + "\n"},
      {"a server name with a quote is refused", "", "SERVNAME \"bad\\\"name\" OKUMENDLOGLEVEL \"40\"\n",
       "status 2 | E00270089 01OKUADMIN_SET_CLIENT_INFO: Invalid server name 'bad\"name': only letters, digits, "
       "'.' and '-' are allowed",
       "", "127.0.0.2:0\n"},
      {"a server name with a colon is refused", "", "SERVNAME \"a:1\"\n",
       "status 2 | E00270089 01OKUADMIN_SET_CLIENT_INFO: Invalid server name 'a:1': only letters, digits, "
       "'.' and '-' are allowed",
       "", "127.0.0.2:0\n"},
      {"the five keys in their order, one changed", "OKUMENDLOGLEVEL \"20\"\n",
       "NLP_HOSTFILE \"/h\" PORT_NUMBER \"" + std::to_string(port) + "\" MAX_LOGSIZE \"9\" OKUMENDLOGLEVEL \"40\"\n",
       saved, "MAX_LOGSIZE\t\"9\"\nNLP_HOSTFILE\t\"/h\"\n", "127.0.0.2:0\n"},
      {"a value with a line end is refused", "", "MAX_LOGSIZE \"1\nNLP_ALLOW_REXEC \\\"1\\\"\"\n",
       "status 2 | E00270014 01OKUADMIN_SET_CLIENT_INFO: Cannot write the setting 'MAX_LOGSIZE'", "",
       "127.0.0.2:0\n"},
      {"quotes in a value stay in the value", "",
       "OKUMENDLOGLEVEL \"x\\\" NLP_ALLOW_INTERNAL_STACK \\\"1\"\n", saved,
       "OKUMENDLOGLEVEL\t'x\" NLP_ALLOW_INTERNAL_STACK \"1'\n", "127.0.0.2:0\n"},
      {"a value no quoting carries is refused", "", "MAX_LOGSIZE \"9\\\\\"\n",
       "status 2 | E00270014 01OKUADMIN_SET_CLIENT_INFO: Cannot write the setting 'MAX_LOGSIZE'", "",
       "127.0.0.2:0\n"},
      // The whole information list comes back from the client: keys the host lacks
      // come as empty texts beside the one changed (last: it moves the
      // server the process holds).
      {"the information list sent back whole", "OKUMENDLOGLEVEL \"20\"\n",
       "SERVNAME \"127.0.0.3\" OKUMENDLOGLEVEL \"30\" MAX_LOGSIZE \"\" NLP_HOSTNAME \"\" NLP_HOSTFILE \"\"\n", saved, "",
       "127.0.0.3:" + std::to_string(port) + "\n", "OKUMENDLOGLEVEL \"30\"\n"},
  };
  for (const auto &c : cases) {
    tree.write("etc/okumend.cfg", base + c.settings_extra);
    // Both files are reset for each row; otherwise the port 1620 written by one row would be the
    // starting port of the next.
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    Reply r = daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_INFO", {Arg::list(list_file(c.request))});
    EXPECT_EQ(answer(r), c.answer) << c.what;
    // A saved request answers with status and message only, just like a refused one; the new
    // settings are not sent back.
    EXPECT_EQ(r.types.size(), 2u) << c.what;
    // A change touches only the bytes of its own pairs.
    std::string expected = base + (c.extra_becomes ? c.extra_becomes : c.settings_extra);
    // This row starts with base plus the NLP_HOSTNAME line and must end with base alone: the pair
    // goes together with its line end and leaves no blank line.
    if (std::string(c.what) == "an empty NLP_HOSTNAME removes it") expected = base;
    // The level is changed where it stands, from 20 to 40, and keeps its blank. MAX_LOGSIZE and
    // NLP_HOSTFILE are new and are appended with a tab in that order, although the request names
    // NLP_HOSTFILE first. PORT_NUMBER repeats the value in force and leaves no additional line.
    if (std::string(c.what) == "the five keys in their order, one changed")
      expected = base + "OKUMENDLOGLEVEL \"40\"\n" + c.settings_after_extra;
    else if (!c.settings_after_extra.empty())
      expected += c.settings_after_extra;
    // Comparing the whole file also shows pairs that should not be there. The value x"
    // NLP_ALLOW_INTERNAL_STACK "1 contains double quotes and has to arrive in single quotes as one
    // value; if it were written in double quotes, it would read as a second setting.
    EXPECT_EQ(tree.read("etc/okumend.cfg"), expected) << c.what;
    EXPECT_EQ(tree.read("etc/admin.cfg"), c.admin_after) << c.what;
  }
  // Read once after the loop, since no row, saved or refused, may touch these two files.
  EXPECT_EQ(tree.read("okumend/okumend.cfg"), "NLP_HOSTNAME \"kept\"\n");
  EXPECT_EQ(tree.read("okumend/admin.cfg"), "kept:1\n");
}

// The session takes a vector of a few MiB; a larger one ends the session before
// anything of it is used (logged, the settings files as they were, status 255). The
// list is a change of OKUMENDLOGLEVEL padded with pairs the service does not know.
TEST_F(AdminService, AnOversizedSettingsListEndsTheSessionAndChangesNothing) {
  const std::string base = tree.read("etc/okumend.cfg");
  const std::string pad_value(50000, 'x');
  struct Case {
    int pads;  // of about 50 kB each
    bool saved;
  };
  // With values of 50000 bytes, 60 pads make about 3000000 bytes, below the limit of 4194304 (4 x
  // 1024 x 1024), and 100 pads make about 5000000, above it. Anyone who changes the limit has to
  // choose the two counts again so that they stay on either side of it.
  for (const Case &c : {Case{60, true}, Case{100, false}}) {
    tree.write("etc/okumend.cfg", base);
    tree.write("etc/admin.cfg", "127.0.0.2:0\n");
    // The status left by the first round would satisfy exit_status() at once, so it is removed and
    // the second round has to wait for its own.
    std::remove(tree.path("tmp/status").c_str());
    plist *list = newlist();
    xlputprop(list, "OKUMENDLOGLEVEL", merge_str("40", nullptr));
    for (int i = 0; i < c.pads; ++i)
      xlputprop(list, ("PAD" + std::to_string(i)).c_str(), merge_str(pad_value.c_str(), nullptr));
    // The request, then the answer vectors up to the last one.
    Reply r;
    pacx *acx = session("OKUADMINW");
    ASSERT_NE(acx, nullptr);
    // The refusal closes the connection: this client does not wait for the service to
    // come back on its recovery port.
    const_cast<pconn *>(acx_pconn(acx))->options &= ~NLP_OPT_RECOVERY;
    void *values[1] = {list};
    int types[1] = {DTS_LIST};
    // When the request or the sending fails, the receive loop is skipped and r keeps its initial
    // state. The refused round accepts this as well as a receive that breaks off, because either
    // can happen when the service closes the connection on a vector still being sent.
    if (acx_rexec(acx, "OKUADMIN_SET_CLIENT_INFO", acx_newid(), 1) == -1 && acx_snd(acx, 1, values, types, -1, 1)) {
      // The receive sets last on the final vector of the transaction, which ends the loop. A
      // receive that fails leaves it early, and r.ok is then not set to true, because only a final
      // vector does that.
      for (int last = 0; !last;) {
        int n = 0;
        void **v = nullptr;
        int *t = nullptr;
        if (!acx_rcv(acx, &n, &v, &t, &last, 1)) break;
        r.ok = last != 0;
        // Each vector replaces the one before, so after the loop r holds the final answer, the one
        // that answer(r) is compared on.
        r.types.assign(t, t + n);
        r.values.clear();
        // Integers become decimal text, everything else is read as a C string. That fits the
        // status and message this transaction answers with; a value of another binary type would
        // need a branch of its own.
        for (int i = 0; i < n; ++i)
          r.values.push_back(t[i] == DTS_INT4 ? std::to_string(*static_cast<std::int32_t *>(v[i]))
                                              : std::string(static_cast<char *>(v[i])));
        // Freed only now, when r holds copies of the types and texts.
        dts_free(n, v, t, 1);
      }
    }
    acx_close(acx);
    // The list was built by this test and is still needed by the send above, so it is freed after
    // the session is closed.
    freelist(list);
    const std::string log = tree.read("log/okuadmin.lg1");
    if (c.saved) {
      EXPECT_EQ(answer(r), "status 0 | I00270004 01OKUADMIN_SET_CLIENT_INFO: Settings saved") << c.pads;
      EXPECT_EQ(tree.read("etc/okumend.cfg"), base + "OKUMENDLOGLEVEL\t\"40\"\n");
      EXPECT_EQ(exit_status(), "0\n");
    } else {
      EXPECT_FALSE(r.ok) << r.dump();
      EXPECT_EQ(tree.read("etc/okumend.cfg"), base);
      EXPECT_EQ(exit_status(), "255\n");
      EXPECT_NE(log.find("passes the limit of 4194304 bytes: refused"), std::string::npos) << log;
    }
    // The list names no server, so the admin file keeps its port 0 even in the round that is
    // saved.
    EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:0\n");
  }
}

// The presence of an argument is checked before its type: no argument gives message 0005, a text
// instead of a list 0006.
TEST_F(AdminService, SetClientInfoChecksItsArguments) {
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_INFO")),
            "status 2 | E00270005 01OKUADMIN_SET_CLIENT_INFO: Missing argument: the client information to set is "
            "expected");
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_INFO", {"SERVNAME"})),
            "status 2 | E00270006 01OKUADMIN_SET_CLIENT_INFO: Bad argument: the client information must be a list");
}

// ---- Client configuration ----

class ClientConfig : public AdminService {
 protected:
  // Puts the given vars elements between a fixed head and end. An empty text gives a description
  // that is well formed but declares no setting, and a second call replaces the first description.
  void describe(const std::string &vars) {
    tree.write("okumend/okufs/okufs_admin.cfg",
               "<?xml version=\"1.0\"?>\n<okuml:pref_vars master=\"fs\">\n" + vars + "</okuml:pref_vars>\n");
  }
};

TEST_F(ClientConfig, AMissingKeyGetsItsDefault) {
  // LEVEL is declared before MODE, but the expected list has MODE first: the items come back in
  // the reverse order of the description.
  describe("<okuml:vars name=\"LEVEL\" default=\"20\" conf_file=\"okumend/okufs/okufs.cfg\"/>\n"
           "<okuml:vars name=\"MODE\" default=\"x\" conf_file=\"okumend/okufs/okufs.cfg\" type_desc=\"t\"/>\n");
  // Only MODE is present, so LEVEL has to take its default of 20 while MODE keeps "fast" and not
  // its default "x".
  tree.write("okumend/okufs/okufs.cfg", "# fs settings\nMODE \"fast\"\n");
  Reply r = daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_CONFIG");
  EXPECT_EQ(answer(r), "status 0 | I00270008 01OKUADMIN_GET_CLIENT_CONFIG: Client settings listed | "
                       "MASTER\t\"fs\"\n"
                       "ITEM\t{\n\t\"NAME\"\t\"MODE\"\n\t\"DEFAULT\"\t\"x\"\n\t\"CONF_FILE\"\t\"okumend/okufs/okufs.cfg\"\n"
                       "\t\"TYPE_DESC\"\t\"t\"\n\t\"CURVAL\"\t\"fast\"\n}\n\n"
                       "ITEM\t{\n\t\"NAME\"\t\"LEVEL\"\n\t\"DEFAULT\"\t\"20\"\n\t\"CONF_FILE\"\t\"okumend/okufs/okufs.cfg\"\n"
                       "\t\"CURVAL\"\t\"20\"\n}\n\n");
  // The request reads settings but also writes: the default reported as CURVAL is appended to the
  // file. The comment line and the MODE pair stay byte for byte.
  EXPECT_EQ(tree.read("okumend/okufs/okufs.cfg"), "# fs settings\nMODE \"fast\"\nLEVEL\t\"20\"\n");
}

TEST_F(ClientConfig, AMissingSettingsFileGivesOneIntermediateMessagePerSetting) {
  // The two settings fail for different reasons: the file of A does not exist, the path of B leads
  // out of the tree. Both get the same message, B first because of the reversed order.
  describe("<okuml:vars name=\"A\" default=\"1\" conf_file=\"okumend/okufs/none.cfg\"/>\n"
           "<okuml:vars name=\"B\" default=\"2\" conf_file=\"../outside.cfg\"/>\n");
  Reply r = daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_CONFIG");
  ASSERT_EQ(r.earlier_values.size(), 2u) << r.dump();
  EXPECT_EQ(undated(r.earlier_values[0][1]), "E00270014 01OKUADMIN: Cannot write the setting 'B'");
  EXPECT_EQ(undated(r.earlier_values[1][1]), "E00270014 01OKUADMIN: Cannot write the setting 'A'");
  for (const auto &v : r.earlier_values) EXPECT_EQ(v[0], "2");
  EXPECT_EQ(r.earlier_types[0], (std::vector<int>{DTS_INT4, DTS_DSP_MESSAGE}));
  // The failures have status 2 in their own vectors, yet the request as a whole ends with status
  // 0. The affected items are still listed but lack CURVAL, which is how a client can tell them
  // apart.
  EXPECT_EQ(answer(r), "status 0 | I00270008 01OKUADMIN_GET_CLIENT_CONFIG: Client settings listed | "
                       "MASTER\t\"fs\"\n"
                       "ITEM\t{\n\t\"NAME\"\t\"B\"\n\t\"DEFAULT\"\t\"2\"\n\t\"CONF_FILE\"\t\"../outside.cfg\"\n}\n\n"
                       "ITEM\t{\n\t\"NAME\"\t\"A\"\n\t\"DEFAULT\"\t\"1\"\n\t\"CONF_FILE\"\t\"okumend/okufs/none.cfg\"\n}\n\n");
  // A default is added to a settings file that exists; it does not create one.
  EXPECT_FALSE(std::filesystem::exists(tree.path("okumend/okufs/none.cfg")));
}

TEST_F(ClientConfig, DescriptionsWithoutSettingsOrUnreadable) {
  describe("");
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_CONFIG")),
            "status 0 | I00270008 01OKUADMIN_GET_CLIENT_CONFIG: Client settings listed | MASTER\t\"fs\"\n");
  describe("<okuml:vars name=\"A\" unit=\"s\"/>");
  Reply r = daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_CONFIG");
  EXPECT_EQ(answer(r),
            "status 2 | E00270009 01OKUADMIN_GET_CLIENT_CONFIG: The client settings description cannot be read");
  // The error answer is complete but carries no list, so it has two values instead of three.
  EXPECT_EQ(r.types.size(), 2u);
  // A setting without a value and without a default ends the service without answer.
  describe("<okuml:vars name=\"A\" conf_file=\"okumend/okufs/none.cfg\"/>");
  // Unlike the unreadable description above, which is answered with status 2, here no final answer
  // arrives at all.
  EXPECT_FALSE(daemontest::call("OKUADMIN", "OKUADMIN_GET_CLIENT_CONFIG").ok);
}

TEST_F(ClientConfig, SetClientConfigAsFixtureTable) {
  const std::string fs = "# fs\nA\t\"1\"\n";
  tree.write("okumend/okufs/fs.cfg", fs);
  // Only the settings the description declares, each in its own file, may change.
  describe("<okuml:vars name=\"A\" default=\"1\" conf_file=\"okumend/okufs/fs.cfg\"/>\n"
           "<okuml:vars name=\"A\" default=\"1\" conf_file=\"../x.cfg\"/>\n"
           "<okuml:vars name=\"NLP_ALLOW_REXEC\" default=\"0\" conf_file=\"etc/okumend.cfg\"/>\n");
  // Taken before the loop and compared after it: three rows name this file, and none of them may
  // change it.
  const std::string settings = tree.read("etc/okumend.cfg");
  // The link itself lies inside the tree, its target does not.
  std::filesystem::create_symlink("/etc/hostname", tree.path("okumend/okufs/out.cfg"));
  struct Case {
    const char *what;
    std::string request, answer;
  };
  const std::string refused = "status 2 | E00270014 01OKUADMIN_SET_CLIENT_CONFIG: Cannot write the setting ";
  // Some refused rows use settings that are declared, so the declaration cannot be the reason: A
  // is declared for ../x.cfg but the path leads out, and NLP_ALLOW_REXEC is declared for
  // etc/okumend.cfg but is refused for the key itself.
  const Case cases[] = {
      {"a value changed", "CONF_FILE \"okumend/okufs/fs.cfg\" PROPNAME \"A\" PROPVAL \"2\"",
       "status 0 | I00270011 01OKUADMIN_SET_CLIENT_CONFIG: Client setting changed"},
      {"a parent directory", "CONF_FILE \"../x.cfg\" PROPNAME \"A\" PROPVAL \"2\"", refused + "'A'"},
      {"an absolute path", "CONF_FILE \"/etc/x.cfg\" PROPNAME \"A\" PROPVAL \"2\"", refused + "'A'"},
      {"a link leading out", "CONF_FILE \"okumend/okufs/out.cfg\" PROPNAME \"A\" PROPVAL \"2\"", refused + "'A'"},
      {"a key with a line end", "CONF_FILE \"okumend/okufs/fs.cfg\" PROPNAME \"A\nB\" PROPVAL \"2\"",
       refused + "'A\nB'"},
      {"a root-only daemon setting", "CONF_FILE \"etc/okumend.cfg\" PROPNAME \"NLP_ALLOW_REXEC\" PROPVAL \"1\"",
       refused + "'NLP_ALLOW_REXEC'"},
      {"a setting the description does not declare",
       "CONF_FILE \"okumend/okufs/fs.cfg\" PROPNAME \"B\" PROPVAL \"2\"", refused + "'B'"},
      {"a declared setting in another file",
       "CONF_FILE \"etc/okumend.cfg\" PROPNAME \"A\" PROPVAL \"2\"", refused + "'A'"},
      {"the daemon's own settings", "CONF_FILE \"etc/okumend.cfg\" PROPNAME \"NLP_ALLOW_INTERNAL_STACK\" PROPVAL \"1\"",
       refused + "'NLP_ALLOW_INTERNAL_STACK'"},
  };
  for (const auto &c : cases) {
    // Put back for each row, because the first one changes A to 2 and the others expect the
    // original text.
    tree.write("okumend/okufs/fs.cfg", fs);
    Reply r = daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_CONFIG", {Arg::list(list_file(c.request))});
    EXPECT_EQ(answer(r), c.answer) << c.what;
    // This compares pointers, not texts. It holds for the first row alone, since c refers to the
    // array element itself and every row has a different text; that row is the only one expected
    // to write.
    EXPECT_EQ(tree.read("okumend/okufs/fs.cfg"), c.what == cases[0].what ? "# fs\nA\t\"2\"\n" : fs) << c.what;
  }
  EXPECT_EQ(tree.read("etc/okumend.cfg"), settings);
  EXPECT_FALSE(std::filesystem::exists(tree.path("x.cfg")));
  EXPECT_FALSE(std::filesystem::exists("/etc/x.cfg"));
  // Bad requests: the messages, and a list lacking a property ends without answer.
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_CONFIG")),
            "status 2 | E00270012 01OKUADMIN_SET_CLIENT_CONFIG: Missing argument: the client setting to change is "
            "expected");
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_CONFIG", {7})),
            "status 2 | E00270013 01OKUADMIN_SET_CLIENT_CONFIG: Bad argument: the client setting must be a list");
  EXPECT_FALSE(daemontest::call("OKUADMIN", "OKUADMIN_SET_CLIENT_CONFIG",
                                {Arg::list(list_file("CONF_FILE \"okumend/okufs/fs.cfg\" PROPNAME \"A\""))})
                   .ok);
}

TEST_F(ClientConfig, AddClientChecksItsArguments) {
  // The common part stops inside the message number, so head + "45" gives E00270045.
  const std::string head = "status 2 | E002700";
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_ADD_CLIENT", {"127.0.0.3"})),
            head + "45 01OKUADMIN_ADD_CLIENT: Missing arguments: the backup server name and port are expected");
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_ADD_CLIENT", {7, 617})),
            head + "46 01OKUADMIN_ADD_CLIENT: Bad argument: the backup server name must be text");
  EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_ADD_CLIENT", {"a", Arg::list(list_file("A \"1\""))})),
            head + "47 01OKUADMIN_ADD_CLIENT: Bad argument: the backup server port must be a number or text");
  // The admin file is a single line of the form name:port, so a colon or a line end inside the
  // name would change how that line is read.
  for (const char *bad : {"bad\"name", "a\nb", "a:1"}) {
    EXPECT_EQ(answer(daemontest::call("OKUADMIN", "OKUADMIN_ADD_CLIENT", {bad, 617})),
              head + "89 01OKUADMIN_ADD_CLIENT: Invalid server name '" + bad +
                  "': only letters, digits, '.' and '-' are allowed");
  }
  // None of the calls above gets as far as writing the new server.
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.2:0\n");
}

TEST_F(ClientConfig, AddClientWithTheDaemonGoneAnswers48) {
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  // The session has to be open before this, because the daemon accepts the connection and forks
  // the service. The service is a process of its own and goes on answering after the daemon has
  // ended.
  stop();
  // The port is sent as text here and as a number in the next test; both forms are accepted.
  Reply r = daemontest::run_trans(acx, "OKUADMIN_ADD_CLIENT", {"127.0.0.3", "1620"});
  acx_close(acx);
  EXPECT_EQ(answer(r),
            "status 2 | E00270048 01OKUADMIN_ADD_CLIENT: The daemon cannot be asked to restart: Connexion error");
  // The new server is stored before the daemon is asked to restart, so it stays in the file
  // although the answer is an error.
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.3:1620\n");
}

TEST_F(ClientConfig, AddClientRestartsTheDaemonOnTheNewServer) {
  pacx *acx = session();
  ASSERT_NE(acx, nullptr);
  Reply r = daemontest::run_trans(acx, "OKUADMIN_ADD_CLIENT", {"127.0.0.3", 1620});
  if (geteuid() != 0) {
    // Only the super-user's service calls from a reserved port, which the daemon
    // wants for a restart; its bare refusal reads as "Not granted".
    acx_close(acx);
    EXPECT_EQ(answer(r), "status 2 | E00270049 01OKUADMIN_ADD_CLIENT: The daemon refused to restart: Not granted");
    EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.3:1620\n");
    return;
  }
  EXPECT_EQ(answer(r), std::string("status 0 | I00270044 01OKUADMIN_ADD_CLIENT: The host '") + localhost +
                           "' is now a client of the backup server");
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.3:1620\n");
  // A restart gives the daemon a new process, and the old pid is passed in so that the successor
  // can be told from it.
  pid_t now = daemontest::new_daemon(tree, pid);
  EXPECT_NE(now, pid);
  // This asks the daemon itself and not the admin service, so it shows that the new name has
  // reached the restarted process.
  EXPECT_EQ(daemontest::call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.3");
  // The same session reports the new server.
  Reply info = daemontest::run_trans(acx, "OKUADMIN_GET_CLIENT_INFO");
  acx_close(acx);
  ASSERT_EQ(info.values.size(), 3u) << info.dump();
  // The port comes back as 1620, the value just stored; only a stored 0 is replaced by the
  // daemon's own port.
  EXPECT_NE(info.values[2].find("SERVNAME\t\"127.0.0.3\"\nSERVPORT\t\"1620\"\n"), std::string::npos) << info.values[2];
}

}  // namespace
