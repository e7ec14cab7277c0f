// okuc's library contents commands end to end against the stand-in: tapes in slots,
// drives in bays and tape moves, with their output, exit status and requests sent.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Runs okuc's -library commands as real processes against a small seeded inventory of two
// libraries, and compares each run as a whole. Every test is a table of FamilyCase rows handed to
// check() of the base class, which writes the inventory afresh, empties the request log, runs the
// command, and then compares status, both outputs and the exact list of requests. Because that
// list is compared in order, a row also fixes how far a command gets before it is refused. Rows
// can be added or reordered freely, as none sees the state left by another.
class LibraryContents : public okuctest::OkucFamily {
 protected:
  // The base class must run first: it sets up the preference file that "@PREF" stands for. The
  // inventory is only assigned here; check() writes it to the state files before each row.
  void SetUp() override {
    OkucFamily::SetUp();
    // The rows depend on these gaps. Slots 1, 2 and 7 are the only ones listed for lib1 although
    // it has 8, so slot 3 is within range yet unknown. Both bays of lib1 are taken, by drives 5
    // and 7, while lib2 has two bays with only the first taken. Drive 8 (d4) sits in no bay, and
    // drive 5 alone is loaded.
    inventory = {
        {"libraries", items({{{"LIBID", "a"}, {"NAME", "lib1"}, {"NB_SLOTS", "8"}, {"NB_DRV", "2"}, {"NB_IOE", "2"}},
                             {{"LIBID", "1b"}, {"NAME", "lib2"}, {"NB_SLOTS", "1"}, {"NB_DRV", "2"}, {"NB_IOE", "1"}}})},
        {"libraries.a", items({{{"SLOT", "1"}, {"STATUS", "FULL"}, {"CONTENT", "tape1"}},
                               {{"SLOT", "2"}, {"STATUS", "EMPTY"}, {"CONTENT", "EMPTY"}},
                               {{"SLOT", "7"}, {"STATUS", "EMPTY"}, {"CONTENT", "EMPTY"}}})},
        {"libraries.1b", items({{{"SLOT", "1"}, {"STATUS", "EMPTY"}, {"CONTENT", "EMPTY"}}})},
        {"tapes", items({{{"TPID", "11"}, {"NAME", "tape1"}},
                         {{"TPID", "12"}, {"NAME", "tape2"}},
                         {{"TPID", "13"}, {"NAME", "tape3"}}})},
        {"drives", items({{{"DRVID", "5"}, {"NAME", "d1"}, {"LOADED", "12"}},
                          {{"DRVID", "6"}, {"NAME", "d2"}},
                          {{"DRVID", "7"}, {"NAME", "d3"}},
                          {{"DRVID", "8"}, {"NAME", "d4"}}})},
        {"bays", items({{{"LIBID", "a"}, {"DRV_NUM", "1"}, {"DRVID", "5"}},
                        {{"LIBID", "a"}, {"DRV_NUM", "2"}, {"DRVID", "7"}},
                        {{"LIBID", "1b"}, {"DRV_NUM", "1"}, {"DRVID", "6"}}})},
    };
  }
};

// The number after the arrow is the request's result, so a row expecting one of these lines also
// expects that request to succeed.
const char LIBS[] = "OKUTRANS LIB_LIST_ALL v2 -> 0";
const char TAPES[] = "OKUTRANS TP_LIST_ALL v2 I:0 -> 0";
const char DRIVES[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";
// Library ids are hexadecimal text. These listing requests carry them as they stand, while the
// move requests below carry the number: "a" becomes I:10 and "1b" becomes I:27.
const char ONE_A[] = "OKUTRANS LIB_LIST_ONE v2 T:\"a\" -> 0";
const char ONE_B[] = "OKUTRANS LIB_LIST_ONE v2 T:\"1b\" -> 0";
const char BAYS_A[] = "OKUTRANS LIB_LIST_DRIVE v2 T:\"a\" -> 0";
const char BAYS_B[] = "OKUTRANS LIB_LIST_DRIVE v2 T:\"1b\" -> 0";
// Gives the whole of standard error, as check() compares for equality. Rows that expect HINT alone
// are failures reported without naming a parameter.
std::string bad(const char *p) { return "Error: Bad value for <" + std::string(p) + ">\n" + HINT; }
std::string need(const char *p) { return "Error: Parameter needed <" + std::string(p) + ">\n" + HINT; }

// Tapes are looked up before the library is read, so an unknown tape stops after LIBS, whereas a
// slot problem shows up only after ONE_A. With -validate the same lookups are made, but
// LIB_SET_TAPE is not sent.
TEST_F(LibraryContents, SetAndUnsetTapes) {
  const std::string set = "OKUTRANS LIB_SET_TAPE v2 L:{LIBID=\"a\"|";
  // Tapes and slots are paired from the end of both lists. With tapes 11, 12, 13 and slots 2, 7,
  // tape 13 goes to slot 7, tape 12 to slot 2, and tape 11 is left out. For -unsettape the slots
  // are sent in reverse: slot=1 slot=2 gives slot 2 first.
  const FamilyCase cases[] = {
      {"three tapes, two slots: the second and third", {"@PREF", "-library", "-settape", "-D", "name=lib1", "tpid=11",
       "tpid=12", "tpname=tape3", "slot=2", "slot=7"}, nullptr, 0, "", "",
       {TAPES, LIBS, ONE_A, set + "[TPID=\"12\" SLOT=\"2\"] [TPID=\"13\" SLOT=\"7\"]} -> 0"}},
      {"one tape named both ways: the last slot", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpid=12", "tpname=tape2",
       "slot=2", "slot=7"}, nullptr, 0, "", "", {TAPES, LIBS, ONE_A, set + "[TPID=\"12\" SLOT=\"7\"]} -> 0"}},
      {"the same tpid twice counts twice", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpid=12", "tpid=12",
       "slot=2", "slot=7"}, nullptr, 0, "", "",
       {TAPES, LIBS, ONE_A, set + "[TPID=\"12\" SLOT=\"2\"] [TPID=\"12\" SLOT=\"7\"]} -> 0"}},
      {"unknown slot", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpid=12", "slot=3"}, nullptr, 22, "", HINT,
       {TAPES, LIBS, ONE_A}},
      {"no slot", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpid=12"}, nullptr, 22, "", need("tpname"),
       {TAPES, LIBS, ONE_A}},
      {"unknown tape", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpname=Tape2", "slot=2"}, nullptr, 22, "",
       bad("tpname"), {TAPES, LIBS}},
      {"unknown tpid", {"@PREF", "-library", "-settape", "-D", "libid=a", "tpid=0c", "slot=2"}, nullptr, 22, "",
       bad("tpid"), {TAPES, LIBS}},
      {"settape, validate", {"@PREF", "-library", "-settape", "-validate", "-D", "libid=a", "tpid=12", "slot=2"}, nullptr,
       0, "", "", {TAPES, LIBS, ONE_A}},
      {"unsettape", {"@PREF", "-library", "-unsettape", "-D", "name=lib1", "slot=1", "slot=2"}, nullptr, 0, "", "",
       {LIBS, ONE_A,
        "OKUTRANS LIB_UNSET_TAPE v2 L:{LIBID=\"a\"|[SLOT=\"2\" STATUS=\"EMPTY\" CONTENT=\"EMPTY\"] "
        "[SLOT=\"1\" STATUS=\"FULL\" CONTENT=\"tape1\"]} -> 0"}},
      {"unsettape without slot sends nothing", {"@PREF", "-library", "-unsettape", "-D", "libid=a"}, nullptr, 0, "", "",
       {LIBS, ONE_A}},
      {"unsettape, unknown slot", {"@PREF", "-library", "-unsettape", "-D", "libid=a", "slot=3"}, nullptr, 22, "",
       bad("slot"), {LIBS, ONE_A}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The drive is resolved before the bays are listed, so a missing or unknown drive ends without
// BAYS_B. That a drive belongs to another library is noticed on attach only after LIB_COMP_DRV,
// but on detach straight from the bay list.
TEST_F(LibraryContents, AttachAndDetach) {
  // In the first row bay 1 of lib2 holds drive 6, so bay 2 is chosen: I:8 I:2 I:27 is drive 8, bay
  // 2, library 1b. Ids are matched as text, hence drvid=08 does not find drive 8.
  const FamilyCase cases[] = {
      {"attach to the first free bay", {"@PREF", "-library", "-attach", "-D", "name=lib2", "drvname=d4"}, nullptr, 0, "",
       "", {LIBS, DRIVES, LIBS, BAYS_B, "OKUTRANS LIB_COMP_DRV v2 T:\"1b\" -> 0",
            "OKUTRANS LIB_MOUNT_DRIVE v2 I:8 I:2 I:27 -> 0"}},
      {"attach, every bay occupied", {"@PREF", "-library", "-attach", "-D", "name=lib1", "drvname=d4"}, nullptr, 22, "",
       need("drvnum"), {LIBS, DRIVES, LIBS, BAYS_A}},
      {"attach, an occupied bay", {"@PREF", "-library", "-attach", "-D", "name=lib2", "drvname=d4", "drvnum=1"}, nullptr,
       22, "", bad("drvnum"), {LIBS, DRIVES, LIBS, BAYS_B}},
      {"attach a drive of another library", {"@PREF", "-library", "-attach", "-D", "name=lib2", "drvname=d1",
       "drvnum=2"}, nullptr, 22, "", bad("drvid"),
       {LIBS, DRIVES, LIBS, BAYS_B, "OKUTRANS LIB_COMP_DRV v2 T:\"1b\" -> 0"}},
      {"attach, unknown drive", {"@PREF", "-library", "-attach", "-D", "name=lib2", "drvid=08"}, nullptr, 22, "",
       bad("drvid"), {LIBS, DRIVES, LIBS}},
      {"attach without a drive", {"@PREF", "-library", "-attach", "-D", "name=lib2"}, nullptr, 22, "", need("drvname"),
       {LIBS, DRIVES, LIBS}},
      {"attach, validate", {"@PREF", "-library", "-attach", "-validate", "-D", "name=lib2", "drvid=8"}, nullptr, 0, "", "",
       {LIBS, DRIVES, LIBS, BAYS_B, "OKUTRANS LIB_COMP_DRV v2 T:\"1b\" -> 0"}},
      {"detach", {"@PREF", "-library", "-detach", "-D", "libid=1b", "drvname=d2"}, nullptr, 0, "", "",
       {LIBS, DRIVES, LIBS, BAYS_B, "OKUTRANS LIB_UNMOUNT_DRIVE v2 I:6 I:27 -> 0"}},
      {"detach a drive of another library", {"@PREF", "-library", "-detach", "-D", "libid=1b", "drvname=d1"}, nullptr,
       22, "", bad("drvid"), {LIBS, DRIVES, LIBS, BAYS_B}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The slot is checked before the drive: loading from empty slot 2 ends with status 1 even with
// drvnum=9, and no bay is listed. DRV_HASCART answers 0 for a loaded drive and 3 for an empty one,
// and is asked under -validate too, so a validation can fail with status 1 or 2.
TEST_F(LibraryContents, LoadUnloadImportExport) {
  // Numbers in the moves are library, then drive or port, then slot: I:10 I:2 I:1 loads slot 1 of
  // library a into drive 2. DRV_HASCART instead names the drive by its id, so drvnum=2 is asked as
  // "7". With force=YES the unload is sent despite the answer 3, and the refusal then comes from
  // LIB_UNLOAD itself, as status 22.
  const FamilyCase cases[] = {
      {"load from an empty slot, drvnum out of range", {"@PREF", "-library", "-load", "-D", "name=lib1", "slot=2",
       "drvnum=9"}, nullptr, 1, "", "", {LIBS, ONE_A}},
      {"load into a full drive (drive 1 by default)", {"@PREF", "-library", "-load", "-D", "name=lib1", "slot=1"},
       nullptr, 2, "", "", {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 0"}},
      {"load", {"@PREF", "-library", "-load", "-D", "name=lib1", "slot=1", "drvnum=2"}, nullptr, 0, "", "",
       {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"7\" I:1 -> 3", "OKUTRANS LIB_LOAD v1 I:10 I:2 I:1 -> 0"}},
      {"load, validate still asks the drive", {"@PREF", "-library", "-load", "-validate", "-D", "name=lib1", "slot=1"},
       nullptr, 2, "", "", {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 0"}},
      {"load, slot 07 against 7", {"@PREF", "-library", "-load", "-D", "name=lib1", "slot=07"}, nullptr, 22, "",
       bad("slot"), {LIBS, ONE_A}},
      {"load, slot out of range", {"@PREF", "-library", "-load", "-D", "name=lib1", "slot=9"}, nullptr, 22, "",
       bad("slot"), {LIBS, ONE_A}},
      {"load without slot", {"@PREF", "-library", "-load", "-D", "name=lib1"}, nullptr, 22, "", need("slot"),
       {LIBS, ONE_A}},
      {"unload into a full slot", {"@PREF", "-library", "-unload", "-D", "name=lib1", "slot=1"}, nullptr, 2, "", "",
       {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 0"}},
      {"unload", {"@PREF", "-library", "-unload", "-D", "name=lib1", "slot=2"}, nullptr, 0, "", "",
       {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 0", "OKUTRANS LIB_UNLOAD v1 I:10 I:1 I:2 -> 0"}},
      {"unload from an empty drive", {"@PREF", "-library", "-unload", "-D", "name=lib1", "slot=2", "drvnum=2"}, nullptr,
       1, "", "", {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"7\" I:1 -> 3"}},
      {"unload from an empty drive, validate", {"@PREF", "-library", "-unload", "-validate", "-D", "name=lib1", "slot=2",
       "drvnum=2"}, nullptr, 1, "", "", {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"7\" I:1 -> 3"}},
      {"unload forced from an empty drive", {"@PREF", "-library", "-unload", "-D", "name=lib1", "slot=2", "drvnum=2",
       "force=YES"}, nullptr, 22, "", HINT,
       {LIBS, ONE_A, BAYS_A, "OKUTRANS DRV_HASCART v2 T:\"7\" I:1 -> 3", "OKUTRANS LIB_UNLOAD v1 I:10 I:2 I:2 -> 3"}},
      {"unload, force in lower case", {"@PREF", "-library", "-unload", "-D", "name=lib1", "slot=2", "force=yes"},
       nullptr, 22, "", bad("force"), {LIBS, ONE_A, BAYS_A}},
      {"import to port 1", {"@PREF", "-library", "-import", "-D", "name=lib1", "slot=2"}, nullptr, 0, "", "",
       {LIBS, ONE_A, "OKUTRANS LIB_IMPORT v1 I:10 I:1 I:2 -> 0"}},
      {"export from port 2", {"@PREF", "-library", "-export", "-D", "name=lib1", "slot=1", "iee=2"}, nullptr, 0, "", "",
       {LIBS, ONE_A, "OKUTRANS LIB_EXPORT v1 I:10 I:2 I:1 -> 0"}},
      {"import, port out of range", {"@PREF", "-library", "-import", "-D", "name=lib1", "slot=2", "iee=3"}, nullptr, 22,
       "", bad("iee"), {LIBS, ONE_A}},
      {"export, validate", {"@PREF", "-library", "-export", "-validate", "-D", "name=lib1", "slot=1"}, nullptr, 0, "", "",
       {LIBS, ONE_A}},
  };
  for (const FamilyCase &c : cases) check(c);
}

}  // namespace
