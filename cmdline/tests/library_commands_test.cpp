// okuc's tape library commands end to end against the stand-in: output, status and
// the requests sent, from a seeded library list.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Seeds two libraries: a, with two drives of which one bay is filled, and 1b, with no bay entry.
// Slot 2 of a has neither status nor content, which exercises the default texts.
// LongLinesAreNotCut replaces entries by their position in this list, so a new entry belongs at
// the end, or the indexes there must change too.
class LibraryCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {
        {"libraries", items({{{"LIBID", "a"}, {"NAME", "lib1"}, {"NB_SLOTS", "3"}, {"NB_DRV", "2"}, {"NB_IOE", "1"}},
                             {{"LIBID", "1b"}, {"NAME", "lib2"}, {"NB_SLOTS", "1"}, {"NB_DRV", "1"}, {"NB_IOE", "1"}}})},
        {"libraries.a", items({{{"SLOT", "1"}, {"STATUS", "FULL"}, {"CONTENT", "T1"}, {"VOLTAG", "V0001"}},
                               {{"SLOT", "2"}},
                               {{"SLOT", "3"}, {"STATUS", "EMPTY"}, {"CONTENT", "EMPTY"}}})},
        {"libraries.1b", items({{{"SLOT", "1"}, {"STATUS", "EMPTY"}, {"CONTENT", "EMPTY"}}})},
        {"libtypes", items({{{"NAME", "FILE"}}, {{"NAME", "SCSI"}}})},
        {"drives", items({{{"DRVID", "5"}, {"NAME", "d1"}}})},
        {"bays", items({{{"LIBID", "a"}, {"DRV_NUM", "1"}, {"DRVID", "5"}}})},
        {"tapes", ""},
    };
  }
};

// Expected request lines, each with its result after the arrow. Nearly every command reads the
// library list first, to turn a name into an identifier or to check the one given.
const char LIBS[] = "OKUTRANS LIB_LIST_ALL v2 -> 0";
const char TYPES[] = "OKUTRANS LIB_LIST_TYPE v2 -> 0";
const char ONE_A[] = "OKUTRANS LIB_LIST_ONE v2 T:\"a\" -> 0";
// The whole error output for a refused value; need does the same for an absent one. Both end with
// the hint, and the commands then exit with 22.
std::string bad(const char *p) { return "Error: Bad value for <" + std::string(p) + ">\n" + HINT; }
std::string need(const char *p) { return "Error: Parameter needed <" + std::string(p) + ">\n" + HINT; }
// The description as okuc prints it when no field is chosen: the library's own fields first, then
// one ITEM block for each slot. Slot 2 shows that fields absent from the seed are left out here,
// while -slotlist fills them in.
const char DESC_A[] =
    "LIBID=a\nNAME=lib1\nNB_SLOTS=3\nNB_DRV=2\nNB_IOE=1\n<ITEM>\nSLOT=1\nSTATUS=FULL\nCONTENT=T1\nVOLTAG=V0001\n"
    "</ITEM>\n<ITEM>\nSLOT=2\n</ITEM>\n<ITEM>\nSLOT=3\nSTATUS=EMPTY\nCONTENT=EMPTY\n</ITEM>\n";

// -list with a libid skips the library list and sends the identifier as a normalised number, so 0a
// is asked for as a. -slotlist does read the list, yet still takes 1B and sends 1b. Given a name,
// -slotlist reads the list twice before the description. The order of -F options does not matter:
// the name is printed before the libid. A slot without status and content is shown as STANDARD and
// unknown.
TEST_F(LibraryCommands, ListSlotsTypes) {
  const FamilyCase cases[] = {
      {"all", {"@PREF", "-library", "-list"}, nullptr, 0, "name=lib1\nname=lib2\n", "", {LIBS}},
      {"all, both fields", {"@PREF", "-library", "-list", "-Flibid", "-Fname"}, nullptr, 0,
       "name=lib1\nlibid=a\nname=lib2\nlibid=1b\n", "", {LIBS}},
      {"other fields print names", {"@PREF", "-library", "-list", "-Fother"}, nullptr, 0, "name=lib1\nname=lib2\n", "",
       {LIBS}},
      {"libid wins, name not looked up", {"@PREF", "-library", "-list", "-Flibid", "-D", "name=lib1", "libid=1b"},
       nullptr, 0, "libid=1b\n", "", {"OKUTRANS LIB_LIST_ONE v2 T:\"1b\" -> 0"}},
      {"by name, whole description", {"@PREF", "-library", "-list", "-D", "name=lib1"}, nullptr, 0, DESC_A, "",
       {LIBS, ONE_A}},
      {"by name, libid alone", {"@PREF", "-library", "-list", "-Flibid", "-D", "name=lib1"}, nullptr, 0, "libid=a\n", "",
       {LIBS, ONE_A}},
      {"libid not checked against the list", {"@PREF", "-library", "-list", "-Flibid", "-D", "libid=0a"}, nullptr, 0,
       "libid=a\n", "", {"OKUTRANS LIB_LIST_ONE v2 T:\"a\" -> 0"}},
      {"unknown name", {"@PREF", "-library", "-list", "-D", "name=Lib1"}, nullptr, 22, "", bad("name"), {LIBS}},
      {"validate", {"@PREF", "-library", "-list", "-validate", "-D", "name=lib1"}, nullptr, 0, "", "", {LIBS}},
      {"slots", {"@PREF", "-library", "-slotlist", "-D", "name=lib1"}, nullptr, 0,
       "slot=1 status=FULL content=T1 voltag=V0001\nslot=2 status=STANDARD content=unknown\n"
       "slot=3 status=EMPTY content=EMPTY\n",
       "", {LIBS, LIBS, ONE_A}},
      {"slots by libid in other letter case reach the server", {"@PREF", "-library", "-slotlist", "-D", "libid=1B"},
       nullptr, 0, "slot=1 status=EMPTY content=EMPTY\n", "", {LIBS, "OKUTRANS LIB_LIST_ONE v2 T:\"1b\" -> 0"}},
      {"slots without a library", {"@PREF", "-library", "-slotlist"}, nullptr, 22, "", need("name"), {LIBS}},
      {"slots, validate", {"@PREF", "-library", "-slotlist", "-validate", "-D", "libid=a"}, nullptr, 0, "", "", {LIBS}},
      {"types", {"@PREF", "-library", "-type"}, nullptr, 0, "type=FILE\ntype=SCSI\n", "", {TYPES}},
      {"types, validate", {"@PREF", "-library", "-type", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Unlike -list, the commands here that take a libid compare it as text with the listed ones: 1B,
// 0a and 00a are refused after the list was read. Where both are given, the name wins, so the
// unknown libid zz does no harm. Start and stop send the identifier as a decimal number, a as 10.
// Create reads the types before it checks its parameters, and asks for the name before the type;
// only SCSI needs libdev. Modify reads the description and sends it back with the changes, slots
// included.
TEST_F(LibraryCommands, CreateDeleteModifyStartStop) {
  const FamilyCase cases[] = {
      {"create FILE without libdev", {"@PREF", "-library", "-create", "-D", "name=new", "type=FILE"}, nullptr, 0, "", "",
       {TYPES, "OKUTRANS LIB_CREATE v2 L:{NAME=\"new\" OWNER=\"admin\" NODE=\"127.0.0.1\" "
               "OKULIB_NODE=\"127.0.0.1\" LIB_TYPE=\"FILE\" COMMENT=\"\"|} -> 0"}},
      {"create SCSI without libdev", {"@PREF", "-library", "-create", "-D", "name=new", "type=SCSI"}, nullptr, 22, "",
       need("libdev"), {TYPES}},
      {"create SCSI", {"@PREF", "-library", "-create", "-D", "name=new", "type=SCSI", "libdev=/dev/ch0", "node=n2",
       "owner=bob", "comment=c"}, nullptr, 0, "", "",
       {TYPES, "OKUTRANS LIB_CREATE v2 L:{NAME=\"new\" OWNER=\"bob\" NODE=\"n2\" OKULIB_NODE=\"n2\" "
               "LIB_TYPE=\"SCSI\" ARM_DEV=\"/dev/ch0\" COMMENT=\"c\"|} -> 0"}},
      {"create, unknown type", {"@PREF", "-library", "-create", "-D", "name=new", "type=file"}, nullptr, 22, "",
       bad("type"), {TYPES}},
      {"create without type", {"@PREF", "-library", "-create", "-D", "name=new"}, nullptr, 22, "", need("type"), {TYPES}},
      {"create without name", {"@PREF", "-library", "-create"}, nullptr, 22, "", need("name"), {TYPES}},
      {"create, validate reads the types", {"@PREF", "-library", "-create", "-validate", "-D", "name=new", "type=FILE"},
       nullptr, 0, "", "", {TYPES}},
      {"delete by name", {"@PREF", "-library", "-delete", "-D", "name=lib2"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_REMOVE v2 T:\"1b\" -> 0"}},
      {"delete, name wins", {"@PREF", "-library", "-delete", "-D", "libid=zz", "name=lib2"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_REMOVE v2 T:\"1b\" -> 0"}},
      {"delete by libid", {"@PREF", "-library", "-delete", "-D", "libid=1b"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_REMOVE v2 T:\"1b\" -> 0"}},
      {"delete, libid in other case", {"@PREF", "-library", "-delete", "-D", "libid=1B"}, nullptr, 22, "", bad("libid"),
       {LIBS}},
      {"delete, libid with a leading zero", {"@PREF", "-library", "-delete", "-D", "libid=0a"}, nullptr, 22, "",
       bad("libid"), {LIBS}},
      {"delete without a library", {"@PREF", "-library", "-delete"}, nullptr, 22, "", need("name"), {LIBS}},
      {"delete, validate", {"@PREF", "-library", "-delete", "-validate", "-D", "libid=a"}, nullptr, 0, "", "", {LIBS}},
      {"modify", {"@PREF", "-library", "-modify", "-D", "name=lib2", "libdev=/dev/ch1", "comment=x"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_LIST_ONE v2 T:\"1b\" -> 0",
        "OKUTRANS LIB_MODIFY v2 L:{NB_IOE=\"1\" NB_DRV=\"1\" NB_SLOTS=\"1\" NAME=\"lib2\" LIBID=\"1b\" "
        "ARM_DEV=\"/dev/ch1\" COMMENT=\"x\"|[CONTENT=\"EMPTY\" STATUS=\"EMPTY\" SLOT=\"1\"]} -> 0"}},
      {"modify, libid in other case", {"@PREF", "-library", "-modify", "-D", "libid=A"}, nullptr, 22, "", bad("libid"),
       {LIBS}},
      {"modify, validate reads the description", {"@PREF", "-library", "-modify", "-validate", "-D", "libid=a"}, nullptr,
       0, "", "", {LIBS, ONE_A}},
      {"start", {"@PREF", "-library", "-start", "-D", "name=lib1"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_START v2 I:10 -> 0"}},
      {"start, libid in other case", {"@PREF", "-library", "-start", "-D", "libid=A"}, nullptr, 22, "", bad("libid"),
       {LIBS}},
      {"stop", {"@PREF", "-library", "-stop", "-D", "libid=a"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_STOP v2 I:10 -> 0"}},
      {"stop, libid with a leading zero", {"@PREF", "-library", "-stop", "-D", "libid=00a"}, nullptr, 22, "",
       bad("libid"), {LIBS}},
      {"stop, validate", {"@PREF", "-library", "-stop", "-validate", "-D", "libid=a"}, nullptr, 0, "", "", {LIBS}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Result 9 from LIB_STOP counts as success for okuc, although the request itself was refused. Any
// change to that mapping has to keep other results apart, as the second half shows with result 3.
TEST_F(LibraryCommands, StopRefusedIsSuccess) {
  reseed();
  locked("LIB_STOP", 1, 9);
  auto r = okuc({"@PREF", "-library", "-stop", "-D", "name=lib1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The refused request must really have been sent: status 0 alone would also fit a run that never
  // asked for the stop.
  EXPECT_EQ(sent(), (std::vector<std::string>{LIBS, "OKUTRANS LIB_STOP v2 I:10 -> 9"}));
  reseed();
  locked("LIB_STOP", 1, 3);
  r = okuc({"@PREF", "-library", "-stop", "-D", "name=lib1"});
  EXPECT_EQ(r.status, 22);
  // Only the hint is printed for result 3, with no error line before it.
  EXPECT_EQ(r.err, HINT);
}

// Library a has two drives but only bay 1 holds one, drive 5, so a single bay is printed. Every
// chosen field gets a line of its own, each with the content, in the order name, identifier,
// number whatever the order of the -F options. A library without bays gives no output and still
// succeeds. The libid is compared as text here too, so A is refused.
TEST_F(LibraryCommands, DriveBays) {
  const FamilyCase cases[] = {
      {"names; no line for a bay without a drive", {"@PREF", "-library", "-drvlist", "-D", "name=lib1"}, nullptr, 0,
       "drvname=d1 content=EMPTY\n", "", {LIBS, "OKUTRANS LIB_LIST_DRIVE v2 T:\"a\" -> 0"}},
      {"every field", {"@PREF", "-library", "-drvlist", "-Fdrvnum", "-Fdrvid", "-Fdrvname", "-D", "libid=a"}, nullptr, 0,
       "drvname=d1 content=EMPTY\ndrvid=5 content=EMPTY\ndrvnum=1 content=EMPTY\n", "",
       {LIBS, "OKUTRANS LIB_LIST_DRIVE v2 T:\"a\" -> 0"}},
      {"no drive at all", {"@PREF", "-library", "-drvlist", "-D", "name=lib2"}, nullptr, 0, "", "",
       {LIBS, "OKUTRANS LIB_LIST_DRIVE v2 T:\"1b\" -> 0"}},
      {"libid in other case", {"@PREF", "-library", "-drvlist", "-D", "libid=A"}, nullptr, 22, "", bad("libid"), {LIBS}},
      {"validate", {"@PREF", "-library", "-drvlist", "-validate", "-D", "libid=a"}, nullptr, 0, "", "", {LIBS}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Guards against a fixed line buffer in the two list commands. The slot line comes to 14 + 1000 +
// 9 + 1000 + 8 + 1000 = 3031 characters, the drive line to 8 + 1020 + 14 = 1042, both without the
// newline.
TEST_F(LibraryCommands, LongLinesAreNotCut) {
  // Each value fits the state file's bound; the lines built from them are longer than
  // 1024 bytes.
  const std::string status(1000, 's'), content(1000, 'c'), tag(1000, 'v'), drive(1020, 'd');
  inventory[1].second = items({{{"SLOT", "1"}, {"STATUS", status}, {"CONTENT", content}, {"VOLTAG", tag}}});
  // The identifier stays 5, because the bay of library a refers to the drive by it; with another
  // one the long name would not be found.
  inventory[4].second = items({{{"DRVID", "5"}, {"NAME", drive}}});
  reseed();
  auto r = okuc({"@PREF", "-library", "-slotlist", "-D", "libid=a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "slot=1 status=" + status + " content=" + content + " voltag=" + tag + "\n");
  // No new seed is needed in between: listing the slots changes nothing in the inventory.
  r = okuc({"@PREF", "-library", "-drvlist", "-D", "libid=a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "drvname=" + drive + " content=EMPTY\n");
}

}  // namespace
