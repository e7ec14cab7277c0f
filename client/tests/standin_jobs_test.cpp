// The stand-in backup server's state as the client library changes and reads it:
// concurrent changes of the tape list, running jobs following their script
// (questions, keep-alive, abort, a switch that ends the next job at once), and
// object jobs that run the savepack's commands without a shell, only from the
// product's "bin" directory, and restore the stored bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "client/handle.h"
#include "client/wrappers.h"
#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "client/tests/logged_in_fixture.h"

namespace {

using Pairs = std::initializer_list<std::pair<const char *, std::string>>;

// One element of a list file.
std::string item(Pairs pairs) {
  // The text form of one element; item({{"SKID", "1"}}) gives ITEM, a brace, the quoted pair on
  // its own line and the closing brace. Values are written unescaped, so they must not contain a
  // double quote. Joined items make a list of several elements.
  std::string text = "ITEM\t{\n";
  for (const auto &[name, value] : pairs) text += "\t\"" + std::string(name) + "\"\t\"" + value + "\"\n";
  return text + "}\n\n";
}

// Builds a request list from list-level properties and, optionally, elements with properties of
// their own. The caller frees it.
plist *description(Pairs list_level, std::initializer_list<Pairs> elements = {}) {
  plist *l = newlist();
  for (const auto &[name, value] : list_level) xlmodprop(l, name, value.c_str());
  for (const Pairs &e : elements) {
    plist_elem *elem = xpielem(xlastelm(l), l);
    for (const auto &[name, value] : e) xmodaddprop(elem, name, value.c_str());
  }
  return l;
}

// A null element, a missing property and an empty value all come back as "". The result is a copy,
// so it stays valid after the list is freed.
std::string prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : "";
}

// Jobs here advance by being asked: a state request moves a running job one step along its script,
// except while a question waits for its answer. Tests therefore count stat() calls instead of
// sleeping.
class StandinJobs : public standintest::LoggedIn {
 protected:
  // The ids tie the state together: the tape belongs to pool 2a, which start_backup() names,
  // savepack 1 has its contents in "savepacks.1", and stat() expects "drive1".
  void before_login() override {
    seed("tapes", item({{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}, {"ST_CONTENT", "TPSTC_NEW"}}));
    seed("pools", item({{"PLID", "2a"}, {"NAME", "daily"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}));
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
    seed("savepacks.1", item({{"FULLNAME", "alpha!file:/home"}}));
  }

  // Starts a backup of the savepack (on OKUBKP, back to OKUTRANS); its id.
  std::uint32_t start_backup(const std::string &skid, Pairs more = {}) {
    plist *desc = description({{"SKID", skid}, {"PLID", "2a"}, {"TYPE", "TOTAL"}, {"TAG", "nightly"}});
    for (const auto &[name, value] : more) xlmodprop(desc, name, value.c_str());
    std::uint32_t id = 0, port = 0;
    // The start is declared on OKUBKP while the state requests are declared on OKUTRANS, so the
    // service is switched for this one call and then back.
    EXPECT_EQ(okuc_set_server(h, "OKUBKP"), -1);
    EXPECT_EQ(okuc_bkp_start(h, desc, &id, &port), -1) << okuc_errmsg(okuc_last_error(h));
    EXPECT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
    EXPECT_EQ(port, 20000 + id);
    freelist(desc);
    job_port = port;
    return id;
  }
  // Port of the job started last. A later start replaces it, so a test working with two jobs at
  // once must keep the first port itself.
  std::uint32_t job_port = 0;

  // One state request: true while the job runs; its drive element and latest message.
  // All the messages, one a line, into all when asked for.
  bool stat(std::uint32_t id, std::string *ask = nullptr, std::string *message = nullptr, std::string *all = nullptr) {
    plist *drives = nullptr, *messages = nullptr;
    // A failed request is taken as the end of the job and is no test failure; callers assert the
    // result they expect.
    if (!okuc_get_stat(h, &drives, &messages, id, job_port, 0)) return false;
    // Empty while no question is pending, otherwise the number of the question.
    if (ask) *ask = prop(drives->elems, "DRV_ASK");
    if (message) *message = prop(xlastelm(messages), "DSP_MSG");
    // The test of "all" in the loop condition skips the loop when the texts are not wanted. Lines
    // are appended, so the caller passes an empty string.
    for (plist_elem *m = messages->elems; all && m; m = m->next) *all += prop(m, "DSP_MSG") + "\n";
    EXPECT_EQ(prop(drives->elems, "DRV_NAME"), "drive1");
    freelist(drives);
    freelist(messages);
    return true;
  }

  // When the job is gone, the call leaves its error on the handle, and callers read it with
  // okuc_last_error() right afterwards.
  bool active(std::uint32_t id) {
    plist *one = nullptr;
    const int ok = okuc_bkp_list_one_active(h, &one, id);
    freelist(one);
    return ok != 0;
  }

  bool in_backup_list(std::uint32_t id) {
    plist *all = nullptr;
    EXPECT_EQ(okuc_bkp_list_all(h, &all), -1);
    char text[16];
    // Backup ids are listed as lower-case hexadecimal without a prefix: id 26 is looked up as
    // "1a".
    std::snprintf(text, sizeof text, "%x", id);
    bool found = false;
    for (plist_elem *e = all ? all->elems : nullptr; e; e = e->next) found = found || prop(e, "BKSID") == text;
    freelist(all);
    return found;
  }
};

TEST_F(StandinJobs, TwoConnectionsChangingTheTapeListBothLand) {
  constexpr int PER_CHILD = 10;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      // The child makes a connection of its own; using the inherited handle would mix its requests
      // with the parent's on one socket.
      okuc_handle *mine = okuc_alloc("127.0.0.1", "oper", "", "EN", 0);
      // _exit ends the child without returning into the test framework, whose tear-down belongs to
      // the parent. The codes tell a failed connect (100) from a failed create (101).
      if (!mine || !okuc_connect(mine)) _exit(100);
      for (int i = 0; i < PER_CHILD; ++i) {
        plist *desc = description({{"NAME", "C" + std::to_string(c) + "T" + std::to_string(i)}, {"PLID", "2a"}});
        const int ok = okuc_tp_create(mine, desc, 0, 0);
        freelist(desc);
        if (!ok) _exit(101);
      }
      okuc_free(mine);
      _exit(0);
    }
  }
  for (pid_t child : children) EXPECT_EQ(daemontest::wait_exit(child, 60), 0);
  plist *tapes = nullptr;
  ASSERT_EQ(okuc_tp_list_all(h, &tapes, 0), -1);
  std::set<std::string> names, ids;
  for (plist_elem *e = tapes->elems; e; e = e->next) {
    names.insert(prop(e, "NAME"));
    ids.insert(prop(e, "TPID"));
  }
  // The seeded tape plus 10 from each child make 21. A lost update would lower the number of
  // nodes, and an id handed out twice would lower the number of distinct ids.
  EXPECT_EQ(xnbrnodes(tapes), 1 + 2 * PER_CHILD);
  EXPECT_EQ(names.size(), 1u + 2 * PER_CHILD);
  EXPECT_EQ(ids.size(), 1u + 2 * PER_CHILD);
  freelist(tapes);
}

TEST_F(StandinJobs, AQuestionIsSeenAnsweredAndTheJobEnds) {
  // Three steps: plain running, a question that holds the job, and a free message. The state
  // requests below meet them in this order.
  seed("jobscript", item({{"STEP", "running"}}) + item({{"STEP", "ask"}, {"QUESTION", "231"}, {"TAPE", "MONDAY01"}}) +
                        item({{"STEP", "message"}, {"TEXT", "any text at all"}}));
  const std::uint32_t id = start_backup("1");
  plist *running = nullptr;
  ASSERT_EQ(okuc_bkp_list_active(h, &running, 5), -1);
  ASSERT_EQ(xnbrnodes(running), 1);
  char text[16];
  std::snprintf(text, sizeof text, "%x", id);
  EXPECT_EQ(prop(running->elems, "BKSID"), text);
  EXPECT_EQ(prop(running->elems, "TCPPORT"), std::to_string(job_port));
  EXPECT_EQ(prop(running->elems, "TAG"), "nightly");
  freelist(running);

  std::string ask, message;
  ASSERT_TRUE(stat(id, &ask));
  EXPECT_EQ(ask, "");
  ASSERT_TRUE(stat(id, &ask, &message));
  EXPECT_EQ(ask, "231");
  // The tape name sits right after a prefix of 58 characters.
  EXPECT_TRUE(std::regex_match(message.substr(0, 58), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d I12010360 OKUBKP: Please insert tape ')")))
      << message;
  // The prefix is 19 characters of date and time, a blank, 9 of message code, a blank, 7 of
  // "OKUBKP:", a blank and 20 up to the opening quote: 58 in all.
  EXPECT_EQ(message.substr(58), "MONDAY01'");
  // Unanswered, the question stays.
  ASSERT_TRUE(stat(id, &ask));
  EXPECT_EQ(ask, "231");
  // An answer has to carry the number of the pending question: 200 is refused and leaves the
  // question open, 231 is accepted.
  EXPECT_EQ(okuc_get_answer(h, id, job_port, 200, 0), 0);
  EXPECT_EQ(okuc_get_answer(h, id, job_port, 231, 0), -1);
  ASSERT_TRUE(stat(id, &ask, &message));
  EXPECT_EQ(ask, "");
  EXPECT_EQ(message, "any text at all");
  // The script has run out: the job ends, and the backup enters the backup list.
  EXPECT_FALSE(stat(id));
  EXPECT_FALSE(active(id));
  // Reads the error left by the active() call just above, so no other request may come between
  // them.
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
  EXPECT_TRUE(in_backup_list(id));
}

TEST_F(StandinJobs, AKeepAliveJobOutlivesItsScriptUntilStopped) {
  const std::uint32_t id = start_backup("1", {{"KEEP_ALIVE", "1"}});
  // No job script is seeded here; six requests are meant to run past the end of the one the job
  // gets by default.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(stat(id)) << i;
  // Taking the mark away lets the job end at the next state request. That counts as a normal end,
  // so the backup is listed.
  EXPECT_EQ(okuc_bkp_alive(h, id, job_port, 0), -1);
  EXPECT_FALSE(stat(id));
  EXPECT_TRUE(in_backup_list(id));
  // A job without the mark gets it through OKUBKP_KEEP_ALIVE.
  const std::uint32_t second = start_backup("1");
  EXPECT_EQ(okuc_bkp_alive(h, second, job_port, 1), -1);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(stat(second)) << i;
}

TEST_F(StandinJobs, AnAbortedBackupDoesNotEnterTheBackupList) {
  const std::uint32_t id = start_backup("1");
  ASSERT_TRUE(stat(id));
  EXPECT_EQ(okuc_bkp_abort(h, id, job_port), -1);
  EXPECT_FALSE(active(id));
  EXPECT_FALSE(in_backup_list(id));
  // The first abort already removed the job, so a second one has nothing to act on and fails.
  EXPECT_EQ(okuc_bkp_abort(h, id, job_port), 0);
}

TEST_F(StandinJobs, ASwitchEndsTheNextJobAtOnce) {
  faults({pair("FAULT", "ENDJOB") + pair("NAME", "OKUBKP_EXEC")});
  // The start itself still succeeds and returns an id and a port; the switch affects the job,
  // which is over before the first look at it.
  const std::uint32_t id = start_backup("1");
  EXPECT_FALSE(active(id));
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
  EXPECT_FALSE(in_backup_list(id));
  // Consumed: the next job runs.
  EXPECT_TRUE(active(start_backup("1")));
}

TEST_F(StandinJobs, TheRunningJobListTellsWhoStartedWhatFromWhereAndWhen) {
  const long before = static_cast<long>(std::time(nullptr));
  const std::uint32_t id = start_backup("1", {{"COMMENT", "nightly run"}});
  plist *jobs = nullptr;
  ASSERT_EQ(okuc_bkp_list_active(h, &jobs, 5), -1);
  ASSERT_NE(jobs, nullptr);
  plist_elem *job = jobs->elems;
  ASSERT_NE(job, nullptr);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", id);
  EXPECT_EQ(prop(job, "BKSID"), hex);
  EXPECT_EQ(prop(job, "TCPPORT"), std::to_string(job_port));
  EXPECT_EQ(prop(job, "COMMENT"), "nightly run");
  EXPECT_EQ(prop(job, "OWNER"), "admin");
  EXPECT_FALSE(prop(job, "NODE").empty());
  // DATE is a decimal count of seconds. A missing property would give 0 here and fail the lower
  // bound, which was taken before the start.
  const long date = std::atol(prop(job, "DATE").c_str());
  EXPECT_GE(date, before);
  EXPECT_LE(date, static_cast<long>(std::time(nullptr)));
  freelist(jobs);
}

TEST_F(StandinJobs, FreeParametersOfAStartAreKeptWithTheJob) {
  // The two names beginning with "adv_param_" are expected in the job's record, the unrelated
  // OTHER is not.
  start_backup("1", {{"adv_param_speed", "20"}, {"adv_param_mode", "fast"}, {"OTHER", "x"}});
  const std::string jobs = tree.read("standin/jobs");
  EXPECT_NE(jobs.find("\"adv_param_speed\"\t\"20\""), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("\"adv_param_mode\"\t\"fast\""), std::string::npos) << jobs;
  EXPECT_EQ(jobs.find("OTHER"), std::string::npos) << jobs;
}

// Adds two small programs to the product's "bin" directory and savepacks whose single object names
// a backup and a restore command.
class ObjectJobs : public StandinJobs {
 protected:
  std::string fullname;
  void SetUp() override {
    StandinJobs::SetUp();
    if (HasFatalFailure()) return;
    fullname = std::string(localhost) + "mlc/data";
    standintest::AsRoot root;
    // Prints each argument in brackets on its own line, which makes visible where the command line
    // was split. Its output becomes the stored object.
    tree.write("bin/echoargs", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n", 0755);
    // Writes its standard input to the file named by its first argument, so a restore leaves the
    // stored bytes where the test can read them.
    tree.write("bin/copyin", "#!/bin/sh\ncat > \"$1\"\n", 0755);
  }
  // A savepack of one object with its two command lines.
  void object_savepack(const std::string &skid, const std::string &backup, const std::string &restore) {
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}) + item({{"SKID", skid}, {"NAME", "data"}}));
    seed("savepacks." + skid, item({{"FULLNAME", fullname}, {"TYPE", "OBJECT"}, {"s_objbk", backup}, {"s_objrst", restore}}));
  }
};

TEST_F(ObjectJobs, CommandTextReachesTheProgramAsLiteralArguments) {
  const std::string bin = tree.path("bin"), out = tree.path("tmp/restored"), pwned = tree.path("tmp/pwned");
  // The line holds a separator, a command substitution and backquotes, which a shell would act on.
  // Split at blanks alone, it gives five arguments: "a;b", "$(touch", the path with ")", "`id`"
  // and "x".
  object_savepack("5", bin + "/echoargs a;b $(touch " + pwned + ") `id` x", bin + "/copyin " + out);
  const std::uint32_t id = start_backup("5");
  // The job ends when its command has ended, whatever its script.
  ASSERT_TRUE(daemontest::wait_until([&] { return !active(id); }, 30));
  EXPECT_TRUE(in_backup_list(id));
  EXPECT_EQ(access(pwned.c_str(), F_OK), -1);

  // The object is listed under this host's tree, with the backup holding it.
  EXPECT_EQ(okuc_get_bksid_with_tag(h, "mlc", "data"), id);
  plist *versions = nullptr;
  ASSERT_EQ(okuc_set_server(h, "O3NAV"), -1);
  ASSERT_EQ(okuc_nav_list_dir(h, &versions, (std::string(localhost) + ":/okuc_obj/mlc/data").c_str(), 2), -1);
  ASSERT_EQ(xnbrnodes(versions), 1);
  EXPECT_EQ(prop(versions->elems, "NOM"), "data");
  // The id is listed in hexadecimal, hence base 16 before comparing it with the number from the
  // start.
  EXPECT_EQ(std::stoul(prop(versions->elems, "BKSID"), nullptr, 16), id);
  EXPECT_NE(prop(versions->elems, "BKDATE"), "");
  freelist(versions);

  // The restore runs the recorded command with the stored bytes on its input.
  plist *desc = description({{"MAINPROP", "FULLNAME"}, {"AUTO_UPDATE", "yes of course"}}, {{{"FULLNAME", fullname}}});
  std::uint32_t rst = 0, port = 0;
  ASSERT_EQ(okuc_set_server(h, "OKURST"), -1);
  ASSERT_EQ(okuc_rst_start(h, desc, &rst, &port), -1);
  // active() is asked on OKUTRANS, so the service goes back before the wait.
  ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
  freelist(desc);
  ASSERT_TRUE(daemontest::wait_until([&] { return !active(rst); }, 30));
  // The file is what the backup program printed, carried through storage into the restore program,
  // so this one comparison checks the argument splitting and the stored bytes together.
  EXPECT_EQ(tree.read("tmp/restored"), "[a;b]\n[$(touch]\n[" + pwned + ")]\n[`id`]\n[x]\n");
  EXPECT_EQ(access(pwned.c_str(), F_OK), -1);
}

TEST_F(ObjectJobs, AProgramOutsideBinIsRefused) {
  const std::string marker = tree.path("tmp/ran");
  object_savepack("5", "/usr/bin/touch " + marker, "/bin/cat");
  // The mark keeps the job running after its object was refused, so its messages can be read and a
  // second savepack added.
  const std::uint32_t id = start_backup("5", {{"KEEP_ALIVE", "1"}});
  std::string message;
  ASSERT_TRUE(stat(id, nullptr, &message));
  EXPECT_NE(message.find("OKUBKP: Object command refused: /usr/bin/touch is not a program of "), std::string::npos)
      << message;
  // A path that leads out of "bin" is refused too: up to the root from wherever the
  // tree lies, then down to the program.
  const std::filesystem::path bin = std::filesystem::canonical(tree.path("bin"));
  std::string up;
  // One "/.." for each directory below the root: /a/b/bin needs three. The iteration starts after
  // the root component, and the canonical path keeps symbolic links from upsetting the count.
  for (auto part = std::next(bin.begin()); part != bin.end(); ++part) up += "/..";
  // Confirms that the climbing path really reaches the program; otherwise the refusal could merely
  // mean that nothing exists there.
  ASSERT_TRUE(std::filesystem::equivalent(bin.string() + up + "/usr/bin/touch", "/usr/bin/touch"));
  object_savepack("6", bin.string() + up + "/usr/bin/touch " + marker, "/bin/cat");
  EXPECT_EQ(okuc_bkp_addspk(h, id, job_port, 6), -1);
  std::string all;
  // Reads every message, since the refusal and the "added" text are both wanted and the latest
  // message alone would show one of them.
  ASSERT_TRUE(stat(id, nullptr, nullptr, &all));
  EXPECT_NE(all.find(up + "/usr/bin/touch is not a program of "), std::string::npos) << all;
  EXPECT_NE(all.find("Savepack 6 added"), std::string::npos) << all;
  EXPECT_EQ(okuc_bkp_alive(h, id, job_port, 0), -1);
  EXPECT_FALSE(active(id));
  EXPECT_EQ(access(marker.c_str(), F_OK), -1);
  // 0 means that no backup holds the object: neither refused command stored anything.
  EXPECT_EQ(okuc_get_bksid_with_tag(h, "mlc", "data"), 0u);
}

}  // namespace
