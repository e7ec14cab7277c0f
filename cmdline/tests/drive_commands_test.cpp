// okuc's drive commands end to end against the stand-in: output, status and the
// requests sent, from a seeded drive and drive-type list.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// The three drives differ on purpose. drive1 carries three devices and a loaded cartridge, so a
// modify can show what is kept, replaced or removed. drive2 has no LOADED field and counts as
// empty, and its identifier holds a letter, so 2a and 2A can be told apart. The last one has no
// DRVID, so it can be listed but not addressed by its name.
class DriveCommands : public okuctest::OkucFamily {
 protected:
  // The base class sets itself up first, then its inventory is replaced as a whole, so the tests
  // see just these drives and types.
  void SetUp() override {
    OkucFamily::SetUp();
    // FILEX stands beside FILE so that a comparison of only the first letters would show up in
    // Create. The types are not in alphabetical order, which lets the type listing prove that okuc
    // keeps the order it received.
    inventory = {
        {"drives", items({{{"DRVID", "1"},
                           {"NAME", "drive1"},
                           {"OWNER", "admin"},
                           {"DRV_TYPE", "DLT"},
                           {"REWIND_DEV", "/dev/st0"},
                           {"NONREWIND_DEV", "/dev/nst0"},
                           {"CONTROL_DEV", "/dev/sg0"},
                           {"DRV_DENY", "0"},
                           {"LOADED", "3"}},
                          {{"DRVID", "2a"}, {"NAME", "drive2"}, {"DRV_TYPE", "DLT"}},
                          {{"NAME", "nameless"}}})},
        {"drivetypes", items({{{"NAME", "DLT"}}, {{"NAME", "FILE"}}, {{"NAME", "AIT"}}, {{"NAME", "FILEX"}}})},
    };
  }
};

// An expected log line holds the service, the request with its version, the arguments if there are
// some, and the server's answer after the arrow. The answer is part of the comparison, so a
// request that was sent but answered otherwise does not match.
const char LIST_ALL[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";
const char LIST_TYPE[] = "OKUTRANS DRV_LIST_TYPE v2 -> 0";
// The BAD_ texts are for a parameter that was given but has an unusable value, such as an unknown
// name. std::string(HINT) gives the plus sign a string operand, which the literal on its left is
// not.
const std::string BAD_NAME = "Error: Bad value for <name>\n" + std::string(HINT);
const std::string BAD_DRVID = "Error: Bad value for <drvid>\n" + std::string(HINT);
const std::string BAD_TYPE = "Error: Bad value for <type>\n" + std::string(HINT);
// The NEED_ texts are for a parameter that is missing altogether. They name the parameter okuc
// missed first, so they also fix the order of its checks.
const std::string NEED_NAME = "Error: Parameter needed <name>\n" + std::string(HINT);
const std::string NEED_TYPE = "Error: Parameter needed <type>\n" + std::string(HINT);
const std::string NEED_REWIND = "Error: Parameter needed <rewind_dev>\n" + std::string(HINT);

// A name has to be turned into an identifier, so it costs a DRV_LIST_ALL before the DRV_LIST_ONE:
// drive2 becomes 2a. A drvid goes straight into DRV_LIST_ONE, and when both are given the name is
// not even looked up. A drvid that is not hexadecimal, like 2x, is refused before a request goes
// out.
TEST_F(DriveCommands, ListAndTypes) {
  // The columns are a label, the arguments, the standard input or nullptr, then the expected exit
  // status, output, error text and requests in order. With -F fields the keys are printed in lower
  // case and name comes before drvid whatever the order of the options; a drive without the field
  // gets no line for it. Without -F, a single drive is printed as its whole record with the
  // server's own upper-case keys.
  const FamilyCase cases[] = {
      {"all, names", {"@PREF", "-drive", "-list"}, nullptr, 0, "name=drive1\nname=drive2\nname=nameless\n", "",
       {LIST_ALL}},
      {"all, identifiers", {"@PREF", "-drive", "-list", "-Fdrvid"}, nullptr, 0, "drvid=1\ndrvid=2a\n", "", {LIST_ALL}},
      {"all, both fields", {"@PREF", "-drive", "-list", "-Fdrvid", "-Fname"}, nullptr, 0,
       "name=drive1\ndrvid=1\nname=drive2\ndrvid=2a\nname=nameless\n", "", {LIST_ALL}},
      {"one by name, whole", {"@PREF", "-drive", "-list", "-D", "name=drive2"}, nullptr, 0,
       "DRVID=2a\nNAME=drive2\nDRV_TYPE=DLT\n", "", {LIST_ALL, "OKUTRANS DRV_LIST_ONE v2 T:\"2a\" -> 0"}},
      {"one by name, drvid only", {"@PREF", "-drive", "-list", "-Fdrvid", "-D", "name=drive2"}, nullptr, 0, "drvid=2a\n",
       "", {LIST_ALL, "OKUTRANS DRV_LIST_ONE v2 T:\"2a\" -> 0"}},
      {"drvid wins over name, not checked against the list",
       {"@PREF", "-drive", "-list", "-Fdrvid", "-D", "name=drive1", "drvid=2a"}, nullptr, 0, "drvid=2a\n", "",
       {"OKUTRANS DRV_LIST_ONE v2 T:\"2a\" -> 0"}},
      {"unknown name", {"@PREF", "-drive", "-list", "-D", "name=Drive1"}, nullptr, 22, "", BAD_NAME, {LIST_ALL}},
      {"name without DRVID", {"@PREF", "-drive", "-list", "-D", "name=nameless"}, nullptr, 22, "", BAD_NAME, {LIST_ALL}},
      {"drvid not hexadecimal", {"@PREF", "-drive", "-list", "-D", "drvid=2x"}, nullptr, 22, "", BAD_DRVID, {}},
      {"validate, all", {"@PREF", "-drive", "-list", "-validate"}, nullptr, 0, "", "", {}},
      {"types in the server's order", {"@PREF", "-drive", "-type"}, nullptr, 0,
       "name=DLT\nname=FILE\nname=AIT\nname=FILEX\n", "", {LIST_TYPE}},
      {"types, validate", {"@PREF", "-drive", "-type", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The type list is fetched before the parameters are judged, so LIST_TYPE is expected even where
// the name is missing and under -validate. The checks then run name, type, rewind_dev: the case
// without a type also lacks a rewind_dev, yet only the type is reported.
TEST_F(DriveCommands, Create) {
  // DRV_DENY adds up what access forbids: ~WRITE gives 2 and ~RECYCLE gives 4, while READ without
  // the tilde adds nothing, so [READ ~WRITE] is 2. For the exact type FILE the rewind_dev is left
  // out of the request although it was given; FILEX is an ordinary type and fails without one.
  // Types are compared with their case, so dlt does not match DLT.
  const FamilyCase cases[] = {
      {"defaults; the other two devices never sent",
       {"@PREF", "-drive", "-create", "-D", "name=d3", "type=DLT", "rewind_dev=/dev/st2", "nonrewind_dev=/dev/nst2",
        "control_dev=/dev/sg2"},
       nullptr, 0, "", "",
       {LIST_TYPE, "OKUTRANS DRV_CREATE v2 L:{NAME=\"d3\" OWNER=\"admin\" NODE=\"127.0.0.1\" DRV_TYPE=\"DLT\" "
                   "REWIND_DEV=\"/dev/st2\" DRV_DENY=\"0\" DRV_NUM=\"0\" COMMENT=\"\"|} -> 0"}},
      {"owner, node, drvnum, comment, READ ~WRITE",
       {"@PREF", "-drive", "-create", "-D", "name=d3", "type=AIT", "rewind_dev=/dev/st2", "owner=bob", "node=srv",
        "drvnum=4", "comment=c", "access=[READ ~WRITE]"},
       nullptr, 0, "", "",
       {LIST_TYPE, "OKUTRANS DRV_CREATE v2 L:{NAME=\"d3\" OWNER=\"bob\" NODE=\"srv\" DRV_TYPE=\"AIT\" "
                   "REWIND_DEV=\"/dev/st2\" DRV_DENY=\"2\" DRV_NUM=\"4\" COMMENT=\"c\"|} -> 0"}},
      {"a file drive reads no device, ~RECYCLE",
       {"@PREF", "-drive", "-create", "-D", "name=f", "type=FILE", "rewind_dev=/dev/st2", "access=~RECYCLE"}, nullptr, 0,
       "", "",
       {LIST_TYPE, "OKUTRANS DRV_CREATE v2 L:{NAME=\"f\" OWNER=\"admin\" NODE=\"127.0.0.1\" DRV_TYPE=\"FILE\" "
                   "DRV_DENY=\"4\" DRV_NUM=\"0\" COMMENT=\"\"|} -> 0"}},
      {"FILEX is not FILE", {"@PREF", "-drive", "-create", "-D", "name=f", "type=FILEX"}, nullptr, 22, "", NEED_REWIND,
       {LIST_TYPE}},
      {"CLEAN is no drive word",
       {"@PREF", "-drive", "-create", "-moreinfo", "-D", "name=d3", "type=DLT", "rewind_dev=x", "access=CLEAN"}, nullptr,
       22, "", "Exiting with error value: [200]\n", {LIST_TYPE}},
      {"without name", {"@PREF", "-drive", "-create", "-D", "type=DLT"}, nullptr, 22, "", NEED_NAME, {LIST_TYPE}},
      {"without type", {"@PREF", "-drive", "-create", "-D", "name=d3"}, nullptr, 22, "", NEED_TYPE, {LIST_TYPE}},
      {"unknown type (case-sensitive)", {"@PREF", "-drive", "-create", "-D", "name=d3", "type=dlt"}, nullptr, 22, "",
       BAD_TYPE, {LIST_TYPE}},
      {"validate", {"@PREF", "-drive", "-create", "-validate", "-D", "name=d3", "type=FILE"}, nullptr, 0, "", "",
       {LIST_TYPE}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// When both are given, delete goes by the name and not by the drvid, the reverse of -list. A drvid
// is looked up here as text in the fetched list, so 2A is refused although 2a is there. Modify
// collects the drive list, the types and the drive's record before it judges the new values, which
// is why a bad type or access word still shows three requests.
TEST_F(DriveCommands, DeleteModifyEject) {
  // Modify starts from the record this request returns, so a field the user did not name goes back
  // unchanged, like LOADED="3".
  const char ONE[] = "OKUTRANS DRV_LIST_ONE v2 T:\"1\" -> 0";
  // In the DRV_MODIFY lines the fetched fields stand in the reverse of their seeded order. A
  // changed field keeps its place, as DRV_DENY does when ~DELETE makes it 8, and a new one such as
  // COMMENT goes to the end. Eject first asks whether a cartridge is there: the answer 3 ends in
  // status 1 with no message, even with -moreinfo, and no DRV_UNLOAD follows.
  const FamilyCase cases[] = {
      {"delete by name over drvid", {"@PREF", "-drive", "-delete", "-D", "drvid=1", "name=drive2"}, nullptr, 0, "", "",
       {LIST_ALL, "OKUTRANS DRV_REMOVE v2 T:\"2a\" -> 0"}},
      {"delete by drvid", {"@PREF", "-drive", "-delete", "-D", "drvid=1"}, nullptr, 0, "", "",
       {LIST_ALL, "OKUTRANS DRV_REMOVE v2 T:\"1\" -> 0"}},
      {"delete, drvid spelled otherwise", {"@PREF", "-drive", "-delete", "-D", "drvid=2A"}, nullptr, 22, "", BAD_DRVID,
       {LIST_ALL}},
      {"delete without name and drvid", {"@PREF", "-drive", "-delete"}, nullptr, 22, "", NEED_NAME, {LIST_ALL}},
      {"delete, validate", {"@PREF", "-drive", "-delete", "-validate", "-D", "name=drive1"}, nullptr, 0, "", "",
       {LIST_ALL}},
      {"modify sets the other two devices",
       {"@PREF", "-drive", "-modify", "-D", "name=drive1", "nonrewind_dev=/dev/nst9", "control_dev=/dev/sg9",
        "access=~DELETE", "comment=c"},
       nullptr, 0, "", "",
       {LIST_ALL, LIST_TYPE, ONE,
        "OKUTRANS DRV_MODIFY v2 L:{LOADED=\"3\" DRV_DENY=\"8\" CONTROL_DEV=\"/dev/sg9\" NONREWIND_DEV=\"/dev/nst9\" "
        "REWIND_DEV=\"/dev/st0\" DRV_TYPE=\"DLT\" OWNER=\"admin\" NAME=\"drive1\" DRVID=\"1\" COMMENT=\"c\"|} -> 0"}},
      {"modify to FILE removes the three devices",
       {"@PREF", "-drive", "-modify", "-D", "drvid=1", "type=FILE", "rewind_dev=/dev/x"}, nullptr, 0, "", "",
       {LIST_ALL, LIST_TYPE, ONE,
        "OKUTRANS DRV_MODIFY v2 L:{LOADED=\"3\" DRV_DENY=\"0\" DRV_TYPE=\"FILE\" OWNER=\"admin\" NAME=\"drive1\" "
        "DRVID=\"1\"|} -> 0"}},
      {"modify, unknown type", {"@PREF", "-drive", "-modify", "-D", "name=drive1", "type=DAT"}, nullptr, 22, "", BAD_TYPE,
       {LIST_ALL, LIST_TYPE, ONE}},
      {"modify, CLEAN", {"@PREF", "-drive", "-modify", "-D", "name=drive1", "access=CLEAN"}, nullptr, 22, "", HINT,
       {LIST_ALL, LIST_TYPE, ONE}},
      {"modify, validate still fetches", {"@PREF", "-drive", "-modify", "-validate", "-D", "name=drive1", "comment=c"},
       nullptr, 0, "", "", {LIST_ALL, LIST_TYPE, ONE}},
      {"eject", {"@PREF", "-drive", "-eject", "-D", "name=drive1"}, nullptr, 0, "", "",
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"1\" I:1 -> 0", "OKUTRANS DRV_UNLOAD v2 T:\"1\" I:1 -> 0"}},
      {"eject an empty drive", {"@PREF", "-drive", "-eject", "-moreinfo", "-D", "name=drive2"}, nullptr, 1, "", "",
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"2a\" I:1 -> 3"}},
      {"eject, validate", {"@PREF", "-drive", "-eject", "-validate", "-D", "name=drive1"}, nullptr, 0, "", "",
       {LIST_ALL}},
  };
  // Later cases look up drive1 again although the second one deletes it, so the table relies on
  // each case finding the seeded drives.
  for (const FamilyCase &c : cases) check(c);
}

// A refused request must not be mistaken for a wrong parameter or an empty drive. It gives status
// 22 with no line that blames a parameter, whichever step of the command it hits.
TEST_F(DriveCommands, FailedCallsAreError200) {
  // This test runs okuc directly instead of through check(), so it seeds the server itself before
  // setting up the refusal.
  reseed();
  locked("DRV_LIST_ALL", 1);
  auto r = okuc({"@PREF", "-drive", "-delete", "-moreinfo", "-D", "name=drive1"});
  EXPECT_EQ(r.status, 22);
  // With -moreinfo the error value takes the place of the hint; the eject below runs without it
  // and expects the hint alone.
  EXPECT_EQ(r.err, "Exiting with error value: [200]\n");
  locked("DRV_HASCART", 1, 2);
  r = okuc({"@PREF", "-drive", "-eject", "-D", "name=drive1"});
  // A refused DRV_HASCART gives 22, while its answer 3 for an empty drive gives 1. Scripts that
  // read the exit status depend on the difference.
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, HINT);
}

// -getinfo is used without the @PREF argument and prints the parameters an action accepts. -type
// takes none, so only an empty line stands between the two rules.
TEST_F(DriveCommands, GetinfoPrintsTheTables) {
  auto r = okuc({"-getinfo", "-drive", "-type"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n\n----------------\n");
  r = okuc({"-getinfo", "-drive", "-eject"});
  // After an indent of two spaces each name is padded to eight columns: four spaces follow name
  // and three follow drvid.
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n  name    drvid   \n----------------\n");
}

// LOADED ties a drive to the TPID of the tape in it: 3 is a recycled tape and 4 a full one. The
// value 0 is a cartridge without a label, 9 is a tape missing from the tape list, and a drive
// without LOADED is empty. T5 is in no drive and serves as the label to write.
class DriveLabels : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"drives", items({{{"DRVID", "1"}, {"NAME", "recycled"}, {"LOADED", "3"}},
                          {{"DRVID", "2"}, {"NAME", "full"}, {"LOADED", "4"}},
                          {{"DRVID", "3"}, {"NAME", "blank"}, {"LOADED", "0"}},
                          {{"DRVID", "4"}, {"NAME", "stranger"}, {"LOADED", "9"}},
                          {{"DRVID", "5"}, {"NAME", "empty"}}})},
        {"tapes", items({{{"TPID", "3"}, {"NAME", "T3"}, {"ST_CONTENT", "TPSTC_RECYCLED"}},
                         {{"TPID", "4"}, {"NAME", "T4"}, {"ST_CONTENT", "TPSTC_FULL"}},
                         {{"TPID", "5"}, {"NAME", "T5"}, {"ST_CONTENT", "TPSTC_NEW"}}})},
    };
  }
};

// Read asks for the tape list only after the label has been read; Write asks for it before the
// drive is touched, because it must first resolve the tape it is to write.
const char TP_ALL[] = "OKUTRANS TP_LIST_ALL v2 I:0 -> 0";

// The label yields only a tape identifier, which is then matched against the tape list: drive 1
// gives 3, and 3 is T3. The identifier 9 matches no tape, so the command fails and prints nothing
// rather than a bare number. Under -validate the drive is looked up but not asked for its
// cartridge.
TEST_F(DriveLabels, Read) {
  const FamilyCase cases[] = {
      {"the tape's name", {"@PREF", "-drive", "-read", "-D", "name=recycled"}, nullptr, 0, "tpname=T3\n", "",
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"1\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:1 I:1 -> 0", TP_ALL}},
      {"-Ftpid only", {"@PREF", "-drive", "-read", "-Ftpid", "-D", "drvid=1"}, nullptr, 0, "tpid=3\n", "",
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"1\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:1 I:1 -> 0", TP_ALL}},
      {"an empty drive: status 1, nothing printed", {"@PREF", "-drive", "-read", "-D", "name=empty"}, nullptr, 1, "", "",
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 3"}},
      {"a tape not in the tape list", {"@PREF", "-drive", "-read", "-D", "name=stranger"}, nullptr, 22, "", HINT,
       {LIST_ALL, "OKUTRANS DRV_HASCART v2 T:\"4\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:4 I:1 -> 0", TP_ALL}},
      {"validate", {"@PREF", "-drive", "-read", "-validate", "-D", "name=recycled"}, nullptr, 0, "", "", {LIST_ALL}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The tape already in the drive decides whether writing goes ahead. Its label is read and, if
// there is one, the tape's record is fetched for its content state: a recycled tape needs
// overwrite=YES, a full one is refused even with it, and an unlabelled cartridge needs no
// permission.
TEST_F(DriveLabels, Write) {
  // These are the steps for drive 1, shared by the two cases that differ only in overwrite. The
  // second number of DRV_READ is 0 here but 1 in the Read test, so the two uses of the request
  // stay apart in the log.
  const std::string probe1[] = {"OKUTRANS DRV_HASCART v2 T:\"1\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:1 I:0 -> 0",
                                "OKUTRANS TP_LIST_ONE v2 T:\"3\" -> 0"};
  // Parameters are settled before the drive is asked anything: overwrite=yes is refused even for
  // the blank cartridge, which would need no overwrite, and no DRV_HASCART is logged. DRV_WRITE
  // names the drive first and the tape second; tpname=T5 and tpid=5 both end up as 5.
  const FamilyCase cases[] = {
      {"a recycled labelled tape needs overwrite", {"@PREF", "-drive", "-write", "-D", "name=recycled", "tpname=T5"},
       nullptr, 22, "", HINT, {LIST_ALL, TP_ALL, probe1[0], probe1[1], probe1[2]}},
      {"a recycled labelled tape with YES",
       {"@PREF", "-drive", "-write", "-D", "name=recycled", "tpid=5", "overwrite=YES"}, nullptr, 0, "", "",
       {LIST_ALL, TP_ALL, probe1[0], probe1[1], probe1[2], "OKUTRANS DRV_WRITE v2 T:\"1\" T:\"5\" I:1 -> 0"}},
      {"a full tape is never written over",
       {"@PREF", "-drive", "-write", "-moreinfo", "-D", "name=full", "tpname=T5", "overwrite=YES"}, nullptr, 22, "",
       "Exiting with error value: [200]\nokuc : The tape 'T4' read in the drive is not recycled. Cannot ovewrite the "
       "label.\n",
       {LIST_ALL, TP_ALL, "OKUTRANS DRV_HASCART v2 T:\"2\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:2 I:0 -> 0",
        "OKUTRANS TP_LIST_ONE v2 T:\"4\" -> 0"}},
      {"an unlabelled tape is written without overwrite", {"@PREF", "-drive", "-write", "-D", "name=blank", "tpname=T5"},
       nullptr, 0, "", "",
       {LIST_ALL, TP_ALL, "OKUTRANS DRV_HASCART v2 T:\"3\" I:1 -> 0", "OKUTRANS DRV_READ v2 I:3 I:0 -> 0",
        "OKUTRANS DRV_WRITE v2 T:\"3\" T:\"5\" I:1 -> 0"}},
      {"overwrite in lower case", {"@PREF", "-drive", "-write", "-D", "name=blank", "tpname=T5", "overwrite=yes"},
       nullptr, 22, "", "Error: Bad value for <overwrite>\n" + std::string(HINT), {LIST_ALL, TP_ALL}},
      {"without a tape", {"@PREF", "-drive", "-write", "-D", "name=blank"}, nullptr, 22, "",
       "Error: Parameter needed <tpname>\n" + std::string(HINT), {LIST_ALL, TP_ALL}},
      {"an unknown tape", {"@PREF", "-drive", "-write", "-D", "name=blank", "tpname=T9"}, nullptr, 22, "",
       "Error: Bad value for <tpname>\n" + std::string(HINT), {LIST_ALL, TP_ALL}},
      {"an empty drive", {"@PREF", "-drive", "-write", "-D", "name=empty", "tpname=T5"}, nullptr, 1, "", "",
       {LIST_ALL, TP_ALL, "OKUTRANS DRV_HASCART v2 T:\"5\" I:1 -> 3"}},
      {"validate", {"@PREF", "-drive", "-write", "-validate", "-D", "name=blank", "tpname=T5"}, nullptr, 0, "", "",
       {LIST_ALL, TP_ALL}},
  };
  for (const FamilyCase &c : cases) check(c);
}

}  // namespace
