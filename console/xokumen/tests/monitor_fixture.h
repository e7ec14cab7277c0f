// The console of this process logged in to the stand-in, with the rows a backup
// needs (pools, a drive pack, a savepack, a drive, an earlier backup so that the
// new job's id is 2b) and a job script of the steps given: a backup started from
// the start-backup screen then opens the backup monitor on that job.
#pragma once
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/xokumen/tests/login_fixture.h"

namespace consoletest {

// A state file's element of those pairs.
inline std::string item(std::initializer_list<std::pair<const char *, std::string>> pairs) {
  std::string text = "ITEM\t{\n";
  for (const auto &[name, value] : pairs) text += "\t\"" + std::string(name) + "\"\t\"" + value + "\"\n";
  return text + "}\n\n";
}

class MonitorInConsole : public Login {
 protected:
  void SetUp() override {
    Login::SetUp();
    if (HasFatalFailure()) return;
    seed("pools", item({{"PLID", "1"}, {"NAME", "default"}}) + item({{"PLID", "3"}, {"NAME", "daily"}}));
    seed("drivepacks", item({{"DKID", "4"}, {"NAME", "pack4"}, {"DRVID", "1"}}));
    seed("savepacks", item({{"SKID", "5"}, {"NAME", "home"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "drive1"}}));
    seed("backups", item({{"BKSID", "2a"}, {"SKID", "5"}, {"SK_NAME", "home"}, {"DATE", "1700000000"}}));
  }

  // The job's script: one element per state request.
  void seed_script(const std::string &steps) { seed("jobscript", steps); }

  size_t polls() { return lines_with(" OKUBKP_STAT "); }

  // The start-backup screen filled from the caches, then OK: the monitor comes up on
  // the accepted job.
  void start_backup() {
    ASSERT_TRUE(open_screen("stbkp_win", global_rootid->name, 1));
    ASSERT_TRUE(run_until(
        [] { return zone("stbkp_bkpz1") == "5" && zone("stbkp_bkpz2") == "3" && zone("stbkp_bkpz3") == "4"; }))
        << requests();
    set_zonecont("stbkp_bkpz9", "2");
    upost_msg(GM_OK, "stbkp_win", "stbkp_win", 0, 0);
    ASSERT_TRUE(run_until([] { return shown("bkp_bkpwin"); })) << requests();
  }
};

}  // namespace consoletest
