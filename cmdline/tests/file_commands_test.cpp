// okuc's file commands end to end against the stand-in, whose record of the stored
// paths and their tapes answers the tape and file listings of the restore service:
// the queries sent, the backup range, the tapes at hand and what is printed.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Both lists are fetched before the parameters are judged, so they are expected in every case
// here, including the errors and -validate.
const char TAPES[] = "OKUTRANS TP_LIST_ALL v2 I:0 -> 0";
const char BACKUPS[] = "OKUTRANS BKP_LIST_ALL v2 -> 0";

// Each stored path is on its own tape and in its own backup, so the tapes printed show which paths
// were matched. The backup dates lie 100000000 seconds apart, which leaves room for times between
// them.
class FileCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"tapes", items({{{"TPID", "1"}, {"NAME", "MON01"}},
                         {{"TPID", "2"}, {"NAME", "TUE01"}},
                         {{"TPID", "3"}, {"NAME", "WED01"}}})},
        // Newest first.
        {"backups", items({{{"BKSID", "30"}, {"DATE", "1100000000"}},
                           {{"BKSID", "20"}, {"DATE", "1000000000"}},
                           {{"BKSID", "10"}, {"DATE", "900000000"}}})},
        {"stored", items({{{"FULLNAME", "host!file:/home/a"}, {"TPID", "1"}, {"BKSID", "10"}},
                          {{"FULLNAME", "host!file:/home/b"}, {"TPID", "2"}, {"BKSID", "20"}},
                          {{"FULLNAME", "host!file:/etc/x"}, {"TPID", "3"}, {"BKSID", "30"}}})},
    };
  }
};

// The list is passed with its braces: the property and the bounds stand before the bar, the paths
// behind it.
std::string list_tape(const std::string &list) { return "OKURST OKURST_LIST_TAPE v1 L:" + list + " -> 0"; }

// A bound given as a time becomes the oldest backup that is not older than it. The time 1099999999
// is just before backup 30, so 30 is sent; 2004-02-03 also falls between 20 and 30 and gives 30,
// and 1998 lies before all backups and gives 10.
TEST_F(FileCommands, Where) {
  const std::string bad = "Error: Bad value for <";
  // Without a range no bound is sent at all, and the server decides. Several paths go out in the
  // reverse of their order on the command line. A start newer than the end, 30 and 10, is sent as
  // it stands.
  const FamilyCase cases[] = {
      {"no range: neither bound sent", {"@PREF", "-file", "-where", "-D", "file=host!file:/home"}, nullptr, 0,
       "tpname=MON01\ntpname=TUE01\n", "",
       {TAPES, BACKUPS, list_tape("{MAINPROP=\"FULLNAME\"|[FULLNAME=\"host!file:/home\"]}")}},
      {"two paths in reverse order, both fields, an end by time",
       {"@PREF", "-file", "-where", "-Ftpid", "-Ftpname", "-D", "file=host!file:/etc", "file=host!file:/home/b",
        "start_bksid=20", "end_date=1099999999"},
       nullptr, 0, "tpname=TUE01\ntpid=2\ntpname=WED01\ntpid=3\n", "",
       {TAPES, BACKUPS,
        list_tape("{MAINPROP=\"FULLNAME\" START_BKID=\"20\" END_BKID=\"30\"|[FULLNAME=\"host!file:/home/b\"] "
                  "[FULLNAME=\"host!file:/etc\"]}")}},
      {"the start as a date text with dashes, the end from its own text",
       {"@PREF", "-file", "-where", "-Ftpid", "-D", "file=host!file:/home", "start_sdate=2004-02-03",
        "end_sdate=1998/01/01"},
       nullptr, 0, "tpid=1\ntpid=2\n", "",
       {TAPES, BACKUPS,
        list_tape("{MAINPROP=\"FULLNAME\" START_BKID=\"30\" END_BKID=\"10\"|[FULLNAME=\"host!file:/home\"]}")}},
      {"no file", {"@PREF", "-file", "-where", "-D", "start_bksid=20"}, nullptr, 22, "",
       "Error: Parameter needed <file>\n" + std::string(HINT), {TAPES, BACKUPS}},
      {"an unlisted end", {"@PREF", "-file", "-where", "-D", "file=/a", "end_bksid=2"}, nullptr, 22, "",
       bad + "end_bksid>\n" + HINT, {TAPES, BACKUPS}},
      {"an unlisted end with a listed start", {"@PREF", "-file", "-where", "-D", "file=/a", "start_bksid=20", "end_bksid=2"},
       nullptr, 22, "", bad + "end_bksid>\n" + HINT, {TAPES, BACKUPS}},
      {"a date text that is no date", {"@PREF", "-file", "-where", "-D", "file=/a", "start_sdate=monday"}, nullptr, 22,
       "", bad + "start_sdate>\n" + HINT, {TAPES, BACKUPS}},
      {"a time without digits", {"@PREF", "-file", "-where", "-D", "file=/a", "end_date=x"}, nullptr, 22, "",
       bad + "end_date>\n" + HINT, {TAPES, BACKUPS}},
      {"validate", {"@PREF", "-file", "-where", "-validate", "-D", "file=/a"}, nullptr, 0, "", "", {TAPES, BACKUPS}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The command asks which tapes hold the paths and goes on to the files only if one of them is at
// hand. The path /etc is on tape 3 alone, so with MON01 at hand there is no second request, no
// output and status 0.
TEST_F(FileCommands, List) {
  // What is sent when neither a path nor a range is given: the path is a single colon, and the
  // bounds are the oldest and the newest backup, unlike -where, which sends none.
  const std::string every = "{MAINPROP=\"FULLNAME\" START_BKID=\"10\" END_BKID=\"30\"|[FULLNAME=\":\"]}";
  // With only MON01 at hand, the other two tapes go in front of the path as the ones to leave out,
  // in the reverse of their listed order.
  const std::string files = "OKURST OKURST_LIST_FILES v1 L:{MAINPROP=\"FULLNAME\" START_BKID=\"10\" END_BKID=\"30\"|"
                            "[LABEL=\"WED01\" TPID=\"3\"] [LABEL=\"TUE01\" TPID=\"2\"] [FULLNAME=\":\"]} I:1 -> 0";
  // A tpid must match a listed one as text, so 01 does not stand for 1.
  const FamilyCase cases[] = {
      // The server leaves out the tapes sent in front (those not at hand) and what they hold.
      {"every path, the oldest to the newest backup, files by default", {"@PREF", "-file", "-list", "-D", "tpname=MON01"},
       nullptr, 0, "file=host!file:/home/a\n", "",
       {TAPES, BACKUPS, list_tape(every), files}},
      {"tape names first, then files", {"@PREF", "-file", "-list", "-Ftpname", "-Ffile", "-D", "tpid=1"}, nullptr, 0,
       "tpname=MON01\nfile=host!file:/home/a\n",
       "", {TAPES, BACKUPS, list_tape(every), files}},
      {"no tape at hand holds the paths", {"@PREF", "-file", "-list", "-D", "tpname=MON01", "file=host!file:/etc"},
       nullptr, 0, "", "",
       {TAPES, BACKUPS,
        list_tape("{MAINPROP=\"FULLNAME\" START_BKID=\"10\" END_BKID=\"30\"|[FULLNAME=\"host!file:/etc\"]}")}},
      {"no tape at hand", {"@PREF", "-file", "-list", "-D", "file=/a"}, nullptr, 22, "",
       "Error: Parameter needed <tpname>\n" + std::string(HINT), {TAPES, BACKUPS}},
      {"an unknown tape", {"@PREF", "-file", "-list", "-D", "tpname=FRI01"}, nullptr, 22, "",
       "Error: Bad value for <tpname>\n" + std::string(HINT), {TAPES, BACKUPS}},
      {"an unlisted tpid", {"@PREF", "-file", "-list", "-D", "tpid=01"}, nullptr, 22, "",
       "Error: Bad value for <tpid>\n" + std::string(HINT), {TAPES, BACKUPS}},
      {"validate", {"@PREF", "-file", "-list", "-validate", "-D", "tpid=1"}, nullptr, 0, "", "", {TAPES, BACKUPS}},
  };
  for (const FamilyCase &c : cases) check(c);

  // Without backups there is no default range.
  inventory.push_back({"backups", ""});
  // The tape is at hand, so the missing backups are the only cause of the error; it comes before a
  // listing is requested.
  check({"no backup", {"@PREF", "-file", "-list", "-D", "tpid=1"}, nullptr, 22, "", HINT, {TAPES, BACKUPS}});
}

}  // namespace
