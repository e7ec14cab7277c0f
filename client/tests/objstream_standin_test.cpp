// Object backup against the stand-in backup server where the job's own pipe end
// never comes: the temporary savepack and the backup description as sent, a locked
// savepack file asked again, a job that ends during the wait, an object added to a
// running backup, and names unfit for the job's command lines refused before
// anything is sent. In every case nothing is left in /tmp or in the savepack list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "testsupport/objstream_fixture.h"

namespace {

using standintest::item;
using standintest::path_exists;

class ObjBackup : public standintest::ObjectStandin {
 protected:
  void SetUp() override {
    ObjectStandin::SetUp();
    if (HasFatalFailure()) return;
    connect();
  }

  // The savepack list holds only the seeded one.
  void only_seeded_savepack() { EXPECT_EQ(savepacks(), 1); }
  int count(const std::string &text) {
    int n = 0;
    for (const std::string &l : request_lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  // A backup job of one step that its keep-alive mark keeps running.
  void start_kept_job(std::uint32_t &id, std::uint32_t &port) {
    seed("jobscript", item({{"STEP", "running"}}));
    plist *desc = newlist();
    xlmodprop(desc, "SKID", "1");
    xlmodprop(desc, "KEEP_ALIVE", "1");
    ASSERT_EQ(okuc_set_server(h, "OKUBKP"), -1);
    ASSERT_EQ(okuc_bkp_start(h, desc, &id, &port), -1);
    ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
    freelist(desc);
    plist *drives = nullptr, *messages = nullptr;
    ASSERT_EQ(okuc_get_stat(h, &drives, &messages, id, port, 0), -1);
    freelist(drives);
    freelist(messages);
  }
  std::string line_of(const std::string &name) {
    for (const std::string &l : request_lines())
      if (l.rfind("OKUTRANS " + name + " ", 0) == 0 || l.rfind("OKUBKP " + name + " ", 0) == 0) return l;
    return "";
  }
};

TEST_F(ObjBackup, AJobThatEndsBeforeItsPipeEndComesEndsTheWaitWith27) {
  faults({pair("FAULT", "ENDJOB") + pair("NAME", "OKUBKP_EXEC")});
  param.pref_file = "/home/admin/.okuc/okuc.param";
  std::uint32_t id = 0, port = 0, skid = 0;
  EXPECT_EQ(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u);
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(okuc_get_objbksid(h), id);
  EXPECT_EQ(okuc_get_objport(h), port);
  EXPECT_FALSE(path_exists(fifo()));
  EXPECT_FALSE(path_exists(fifo() + ".rdy"));
  only_seeded_savepack();

  // The temporary savepack and the backup as the server logged them (a list's
  // properties travel last first).
  const std::string bin = std::string(dirvusk) + "/bin/okuc";
  const std::string uid = std::to_string(getuid());
  EXPECT_EQ(line_of("SK_CREATE_TMP"),
            "OKUTRANS SK_CREATE_TMP v2 L:{NAME=\"" + base + "\"|[s_objrst=\"" + bin +
                " -pref /home/admin/.okuc/okuc.param -userid " + uid + " -w " + fifo() + "\" s_objbk=\"" + bin +
                " -pref /home/admin/.okuc/okuc.param -userid " + uid + " -r " + fifo() +
                "\" s_cpres=\"NO_COMPRESS\" TYPE=\"OBJECT\" FULLNAME=\"" + localhost + "mlc" + path + "\"]} -> 0");
  EXPECT_EQ(line_of("OKUBKP_EXEC"), "OKUBKP OKUBKP_EXEC v2 L:{TYPE=\"TOTAL\" NEW_TAPE=\"0\" RET_TIME_UNIT=\"DAY\" "
                                    "RET_TIME=\"7\" TAG=\"" + path + "\" PLNAME=\"daily\" DKNAME=\"pack1\" SKNAME=\"" +
                                        base + "\"|} -> 0");
  EXPECT_EQ(count("SK_REMOVE_TMP"), 1);
}

TEST_F(ObjBackup, ALockedSavepackFileIsAskedAgainUntilTheSavepackIsMade) {
  faults({pair("FAULT", "STATUS") + pair("NAME", "SK_CREATE_TMP") + pair("STATUS", "1") + pair("COUNT", "3"),
          pair("FAULT", "ENDJOB") + pair("NAME", "OKUBKP_EXEC")});
  param.compress = 1;
  param.comment = "nightly dump";
  param.keep_alive = 1;
  param.do_email = 1;
  std::uint32_t id = 0, port = 0, skid = 0;
  EXPECT_EQ(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u);
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
  EXPECT_EQ(count("SK_CREATE_TMP v2"), 4);
  EXPECT_EQ(count("SK_CREATE_TMP v2 L:") - count("-> 1"), 1);
  EXPECT_EQ(count("s_cpres"), 0);
  EXPECT_NE(line_of("OKUBKP_EXEC").find("L:{DO_EMAIL=\"1\" KEEP_ALIVE=\"1\" COMMENT=\"nightly dump\" TYPE=\"TOTAL\" "),
            std::string::npos)
      << line_of("OKUBKP_EXEC");
  EXPECT_NE(line_of("SK_CREATE_TMP").find("-userid " + std::to_string(getuid()) + " -r "), std::string::npos);
  EXPECT_FALSE(path_exists(fifo()));
  only_seeded_savepack();
}

TEST_F(ObjBackup, AnObjectAddedToARunningBackupSendsNoNewBackup) {
  // The handle already follows the running backup, so its wait checks the job, which
  // ends once the object's command has been refused (no okuc in "bin").
  plist *desc = newlist();
  xlmodprop(desc, "SKID", "1");
  std::uint32_t id = 0, port = 0, skid = 0;
  ASSERT_EQ(okuc_set_server(h, "OKUBKP"), -1);
  ASSERT_EQ(okuc_bkp_start(h, desc, &id, &port), -1);
  ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
  freelist(desc);
  h->job_id = id;
  h->job_port = port;
  std::uint32_t running = id, running_port = port;
  EXPECT_EQ(okuc_start_bkp_obj(h, &param, &running, &running_port, &skid), 0u);
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
  EXPECT_EQ(running, id);
  EXPECT_EQ(okuc_get_objbksid(h), id);
  EXPECT_EQ(count("OKUBKP_EXEC"), 1);
  EXPECT_EQ(count("OKUTRANS OKUBKP_ADD_SAVEPACK"), 1);
  EXPECT_FALSE(path_exists(fifo()));
  only_seeded_savepack();
}

TEST_F(ObjBackup, NamesUnfitForTheCommandLinesAreRefusedBeforeAnythingIsSent) {
  const std::vector<std::string> before = request_lines();
  struct Row {
    const char *path;
    const char *pref;
  };
  const Row rows[] = {
      {"/data/a;b", nullptr},          {"/data/..", nullptr},   {"/data/.", nullptr},
      {"/data/a b", nullptr},          {"$(id)", nullptr},      {"/data/x`id`", nullptr},
      {"/data/ok", "/home/a b/okuc"},  {"/data/ok", "/p;rm"},   {"/data/ok", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.path + std::string(" ") + (r.pref ? r.pref : "-"));
    param.obj_path = r.path;
    param.pref_file = r.pref;
    std::uint32_t id = 0, port = 0, skid = 0;
    EXPECT_EQ(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u);
    EXPECT_EQ(okuc_get_fifoname(h), nullptr);
  }
  // Missing parameters of a new backup.
  param.obj_path = path.c_str();
  param.pref_file = nullptr;
  param.ret_time = 0;
  std::uint32_t id = 0, port = 0, skid = 0;
  EXPECT_EQ(okuc_start_bkp_obj(h, &param, &id, &port, &skid), 0u);
  EXPECT_EQ(request_lines(), before);
  EXPECT_FALSE(path_exists("/tmp/.okumen.a;b"));
  EXPECT_FALSE(path_exists(fifo()));
}

TEST_F(ObjBackup, KillingABackupThatIsNotActiveOnlyChecks) {
  EXPECT_EQ(okuc_kill_bkp_obj(h, 0x7777, 27777), -1);
  EXPECT_EQ(count("BKP_ONE_ACTIVE"), 1);
  EXPECT_EQ(count("OKUBKP_STOP_ALIVE"), 0);
  // A running one: its keep-alive is stopped and the wait lasts until it has gone
  // (here once its one step has run).
  std::uint32_t id = 0, port = 0;
  start_kept_job(id, port);
  EXPECT_EQ(okuc_kill_bkp_obj(h, id, port), -1);
  EXPECT_EQ(count("OKUBKP_STOP_ALIVE"), 1);
  plist *one = nullptr;
  EXPECT_EQ(okuc_bkp_list_one_active(h, &one, id), 0);
  EXPECT_EQ(okuc_last_error(h), OKUC_BKP_NOTACTIVE);
}

// A session that the server closes while the end of the backup is awaited ends the
// wait (a failure other than "locked") instead of keeping it going.
TEST_F(ObjBackup, ASessionClosedWhileTheEndIsAwaitedEndsTheWait) {
  std::uint32_t id = 0, port = 0;
  start_kept_job(id, port);
  faults({pair("FAULT", "CLOSE") + pair("NAME", "OKUBKP_STOP_ALIVE")});
  EXPECT_EQ(okuc_kill_bkp_obj(h, id, port), -1);
  EXPECT_EQ(count("OKUBKP_STOP_ALIVE"), 1) << requests();
  // Only the check before the stop reached the server.
  EXPECT_EQ(count("BKP_ONE_ACTIVE"), 1) << requests();
  EXPECT_NE(okuc_last_error(h), OKUC_BKP_LOCKED);
}

TEST_F(ObjBackup, TheTapeLookUpKeepsThePathAsGiven) {
  plist *tapes = nullptr;
  EXPECT_EQ(okuc_rst_obj_tplist(h, "mlc", "/data/x", &tapes), -1) << okuc_errmsg(okuc_last_error(h));
  freelist(tapes);
  EXPECT_STREQ(h->service, "OKUTRANS");
  std::string line;
  for (const std::string &l : request_lines())
    if (l.rfind("OKURST OKURST_LIST_TAPE ", 0) == 0) line = l;
  EXPECT_NE(line.find("L:{AUTO_UPDATE=\"yes of course\" MAINPROP=\"FULLNAME\"|[FULLNAME=\"" + std::string(localhost) +
                      "mlc//data/x\"]}"),
            std::string::npos)
      << line;
}

}  // namespace
