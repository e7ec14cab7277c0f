// Identifiers typed on okuc's command line are read as "%x" reads them: an optional
// "0x" or "0X" before the hexadecimal digits. A command that reads the identifier as
// a number and sends it behaves with the prefix as without; a command that looks the
// identifier up among the running jobs compares its text whole, so the prefixed
// spelling is a job that does not run (its own exit status), not a bad value.
#include <string>

#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::items;

class HexIdentifiers : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"pools", items({{{"PLID", "1"}, {"NAME", "SCRATCH_POOL"}}, {{"PLID", "2a"}, {"NAME", "weekly"}}})},
        {"tapes", items({{{"TPID", "1f"}, {"NAME", "MON01"}, {"PLID", "2a"}}})},
        {"savepacks", items({{{"SKID", "b"}, {"NAME", "home"}}})},
        {"drivepacks", items({{{"DKID", "d"}, {"NAME", "pack1"}}})},
        {"drives", items({{{"DRVID", "3c"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}})},
        {"libraries", items({{{"LIBID", "a"}, {"NAME", "lib1"}, {"NB_SLOTS", "3"}, {"NB_DRV", "1"}, {"NB_IOE", "1"}}})},
        {"jobs", items({{{"JOBID", "2"}, {"KIND", "BKP"}, {"TCPPORT", "20010"}, {"STEPS", "2"}, {"STEP", "0"}},
                        {{"JOBID", "1a"}, {"KIND", "DUP"}, {"TCPPORT", "20026"}, {"STEPS", "2"}, {"STEP", "0"}}})},
        {"job.2.msgs", ""},
        {"job.1a.msgs", ""},
    };
  }

  // The outcome and the requests of one run, for comparison.
  struct Run {
    int status;
    std::string out, err;
    std::vector<std::string> sent;
  };
  Run run(std::vector<std::string> words) {
    reseed();
    auto r = okuc(words);
    return {r.status, r.out, r.err, sent()};
  }
};

TEST_F(HexIdentifiers, EveryFamilyTakesThePrefix) {
  struct Case {
    const char *family;
    std::vector<std::string> words;  // "{}" stands for the identifier
    std::string id;
    int status;           // of the run with the identifier as listed
    int prefixed_status;  // of the runs with the prefix
  };
  const Case cases[] = {
      {"tape", {"-tape", "-list", "-D", "tpid={}"}, "1f", 0, 0},
      {"pool", {"-pool", "-list", "-D", "plid={}"}, "2a", 0, 0},
      {"savepack", {"-savepack", "-list", "-D", "skid={}"}, "b", 0, 0},
      {"drive", {"-drive", "-list", "-D", "drvid={}"}, "3c", 0, 0},
      {"drive pack", {"-drivepack", "-list", "-D", "dkid={}"}, "d", 0, 0},
      {"library", {"-library", "-list", "-D", "libid={}"}, "a", 0, 0},
      {"running backup", {"-backup", "-status", "-D", "bksid={}"}, "2", 0, 2},
      {"duplication", {"-tapeduplication", "-status", "-D", "dupid={}"}, "1a", 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.family);
    auto words_with = [&](const std::string &id) {
      std::vector<std::string> words = {"@PREF"};
      for (std::string w : c.words) {
        if (auto at = w.find("{}"); at != std::string::npos) w.replace(at, 2, id);
        words.push_back(w);
      }
      return words;
    };
    const Run plain = run(words_with(c.id));
    EXPECT_EQ(plain.status, c.status) << plain.err;
    ASSERT_FALSE(plain.sent.empty());
    for (const char *prefix : {"0x", "0X"}) {
      const Run prefixed = run(words_with(prefix + c.id));
      EXPECT_EQ(prefixed.status, c.prefixed_status) << prefix << " " << prefixed.err;
      if (c.prefixed_status == c.status) {
        EXPECT_EQ(prefixed.out, plain.out) << prefix;
        EXPECT_EQ(prefixed.err, plain.err) << prefix;
        EXPECT_EQ(prefixed.sent, plain.sent) << prefix;
      } else {
        // Not among the running jobs: only the list of them was asked for.
        EXPECT_EQ(prefixed.out, "") << prefix;
        EXPECT_EQ(prefixed.err, "") << prefix;
        EXPECT_EQ(prefixed.sent, std::vector<std::string>{plain.sent.front()}) << prefix;
      }
    }
  }
}

TEST_F(HexIdentifiers, APrefixAloneOrTooLongIsRefused) {
  const std::string bad = "Error: Bad value for <tpid>\n" + std::string(okuctest::HINT);
  for (const char *id : {"0x", "x1f", "0x1f0000000", "-1f", " 1f", "0x-1"}) {
    SCOPED_TRACE(id);
    const Run r = run({"@PREF", "-tape", "-list", "-D", std::string("tpid=") + id});
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad);
    EXPECT_TRUE(r.sent.empty());
  }
}

}  // namespace
