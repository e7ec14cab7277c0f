// Every okuc command family taken to success, one command after the other, against
// the stand-in backup server under a real daemon, on the small inventory the example
// run seeds: what a user does with a fresh server, each command relying on what the
// ones before it made (a backup then its journal, a library made then filled, loaded,
// unloaded and emptied).
#include <unistd.h>

#include <regex>
#include <string>

#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::items;

class CommandRoads : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    if (HasFatalFailure()) return;
    seed("pools", items({{{"PLID", "1"}, {"NAME", "SCRATCH_POOL"}, {"OWNER", "admin"}},
                         {{"PLID", "2a"}, {"NAME", "daily"}, {"OWNER", "admin"}}}));
    seed("tapes", items({{{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}, {"TP_TYPE", "DLT"},
                          {"ST_CONTENT", "TPSTC_NEW"}},
                         {{"TPID", "2"}, {"NAME", "MON02"}, {"PLID", "2a"}, {"TP_TYPE", "DLT"},
                          {"ST_CONTENT", "TPSTC_RECYCLED"}}}));
    seed("tapetypes", items({{{"NAME", "DLT"}}}));
    seed("drives", items({{{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_TYPE", "DLT"}, {"DRV_NUM", "0"}},
                          {{"DRVID", "2"}, {"NAME", "drive2"}, {"DRV_TYPE", "DLT"}, {"DRV_NUM", "1"}}}));
    seed("drivetypes", items({{{"NAME", "DLT"}}}));
    seed("drivepacks", items({{{"DKID", "1"}, {"NAME", "pack1"}, {"NB_DRIVES", "1"}}}));
    seed("drivepacks.1", items({{{"DRVID", "1"}, {"PRIORITY", "1"}}}));
    seed("savepacks", items({{{"SKID", "1"}, {"NAME", "home"}}}));
    seed("savepacks.1", items({{{"FULLNAME", "localhost!file:/home"}}}));
    seed("hosts", items({{{"NAME", "localhost"}, {"NOM", "localhost"}, {"PORT_NUMBER", std::to_string(port)}}}));
    // The object jobs run okuc as a program of the product's "bin"; their pipe is
    // named by the tag, this process's own.
    tag = "okucroad" + std::to_string(getpid());
    standintest::AsRoot root;
    tree.write("bin/okuc", std::string("#!/bin/sh\nexec ") + OKUC_BIN + " \"$@\"\n", 0755);
  }
  void TearDown() override {
    for (const std::string &pipe : {"/tmp/.okumen." + tag, "/tmp/.okumen." + tag + ".b"}) {
      unlink(pipe.c_str());
      unlink((pipe + ".rdy").c_str());
    }
    OkucFamily::TearDown();
  }

  std::string tag;

  // Runs okuc; the exit status must be the one given and the output must match the
  // expression (a search). The output, for the steps that read from it.
  std::string step(const std::string &family, std::vector<std::string> words, const std::string &out_re,
                   int status = 0, const char *input = nullptr) {
    SCOPED_TRACE(family);
    words.insert(words.begin(), "@PREF");
    auto r = okuc(words, {}, input);
    std::string line;
    for (const auto &w : words) line += w + " ";
    EXPECT_EQ(r.status, status) << line << "\n" << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(out_re))) << line << "\n" << r.out << r.err;
    return r.out;
  }
};

TEST_F(CommandRoads, EveryFamilyToSuccess) {
  step("user", {"-user", "-list", "-D", "name=admin"}, "name=admin");
  step("client host", {"-client", "-list"}, "^name=localhost\n$");
  step("pool", {"-pool", "-create", "-D", "name=weekly"}, "^$");
  step("pool", {"-pool", "-list", "-Fname"}, "name=weekly\n");
  step("tape", {"-tape", "-list", "-Fname", "-D", "plid=2a"}, "^name=MON01\nname=MON02\n$");
  step("drive", {"-drive", "-list", "-Fname"}, "^name=drive1\nname=drive2\n$");
  step("drive pack", {"-drivepack", "-list", "-Fname"}, "^name=pack1\n$");
  step("savepack", {"-savepack", "-create", "-D", "name=docs"}, "^$");
  step("savepack", {"-savepack", "-list", "-Fname"}, "name=docs\n");

  // A backup followed to its end, then listed, in the journal, and restored.
  step("backup", {"-backup", "-start", "-D", "skname=home", "plname=daily", "dkname=pack1", "tag=road", "wait=YES"},
       "^bksid=1\n");
  const std::string done = step("backup", {"-backup", "-done", "-Fbksid"}, "^bksid=[0-9a-f]+\n$");
  const std::string bksid = done.substr(6, done.size() - 7);
  step("running job", {"-backup", "-running"}, "^$");
  step("running job", {"-backup", "-status", "-D", "bksid=" + bksid}, "^$", 2);
  step("journal", {"-journal", "-all"}, "Backup " + bksid + " started");
  step("journal", {"-journal", "-jbackup", "-D", "bksid=" + bksid}, "Backup " + bksid + " ended");
  step("restore", {"-restore", "-start", "-D", "file=localhost:/home", "wait=YES"}, "^$");
  step("file", {"-file", "-where", "-D", "file=localhost:/home"}, "^tpname=MON01\n");
  step("object", {"-bkpobj", "-start", "-Fbksid", "-", "-D", "pool=daily", "drivepack=pack1", "tag=" + tag},
       "^bksid=[0-9a-f]+\n$", 0, "an object of the road\n");
  step("object", {"-rstobj", "-start", "-D", "tag=" + tag}, "^an object of the road\n$");
  step("duplication", {"-tapeduplication", "-running"}, "^$");

  // A library made on a fresh server, a drive attached to its bay, a tape put into a
  // slot, loaded into the drive and back, then imported and exported.
  step("library", {"-library", "-type"}, "^type=FILE\ntype=SCSI\n$");
  step("library", {"-library", "-create", "-D", "name=lib1", "type=FILE"}, "^$");
  step("library", {"-library", "-attach", "-D", "name=lib1", "drvname=drive2", "drvnum=1"}, "^$");
  step("library", {"-library", "-settape", "-D", "name=lib1", "tpname=MON02", "slot=1"}, "^$");
  // The four slots a library made without sizes has.
  step("library", {"-library", "-slotlist", "-D", "name=lib1"},
       "^slot=1 status=FULL content=FULL\nslot=2 status=EMPTY content=EMPTY\n"
       "slot=3 status=EMPTY content=EMPTY\nslot=4 status=EMPTY content=EMPTY\n$");
  step("library", {"-library", "-load", "-D", "name=lib1", "slot=1"}, "^$");
  step("library", {"-library", "-unload", "-D", "name=lib1", "slot=1"}, "^$");
  step("library", {"-library", "-import", "-D", "name=lib1", "slot=2"}, "^$");
  step("library", {"-library", "-export", "-D", "name=lib1", "slot=1"}, "^$");
}

}  // namespace
