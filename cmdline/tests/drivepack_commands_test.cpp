// okuc's drive-pack commands end to end against the stand-in: the flat and the item
// forms of naming drives, as the stand-in's request log shows them.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// pack1 holds drive A with priority 2, which differs from the 1 that a create fills in, so a kept
// priority can be told from a default one. The drive noid has no DRVID and cannot be put into a
// pack.
class DrivePackCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // A pack's drives are seeded apart from its own fields, under drivepacks, a dot and the DKID,
    // so the key must follow the identifier in the list.
    inventory = {
        {"drives", items({{{"DRVID", "1"}, {"NAME", "A"}},
                          {{"DRVID", "2a"}, {"NAME", "B"}},
                          {{"DRVID", "3"}, {"NAME", "C"}},
                          {{"NAME", "noid"}}})},
        {"drivepacks", items({{{"DKID", "1"}, {"NAME", "pack1"}, {"OWNER", "admin"}, {"NB_DRIVES", "1"}}})},
        {"drivepacks.1", items({{{"DRVID", "1"}, {"PRIORITY", "2"}}})},
    };
  }
};

// Create needs only the drive list and delete only the pack list. Modify fetches drives, packs and
// then the one pack, in that order.
const char DRV_ALL[] = "OKUTRANS DRV_LIST_ALL v2 -> 0";
const char DK_ALL[] = "OKUTRANS DK_LIST_ALL v2 -> 0";
const char DK_ONE[] = "OKUTRANS DK_LIST_ONE v2 T:\"1\" -> 0";
// A drive that is listed without a DRVID gives this same error, since its name leads to no
// identifier that could be sent.
const std::string BAD_DRVNAME = "Error: Bad value for <drvname>\n" + std::string(HINT);
const std::string BAD_DRVID = "Error: Bad value for <drvid>\n" + std::string(HINT);
const std::string BAD_NAME = "Error: Bad value for <name>\n" + std::string(HINT);
const std::string BAD_DKID = "Error: Bad value for <dkid>\n" + std::string(HINT);
const std::string NEED_NAME = "Error: Parameter needed <name>\n" + std::string(HINT);

// Builds the expected create request: the pack's fields stand before the bar and its drives behind
// it. The name p, the owner admin and the empty comment are fixed, so a case using this must
// create such a pack. The text in more is joined directly to COMMENT and has to begin with a
// space.
std::string created(const std::string &drives, const std::string &more = "") {
  return "OKUTRANS DK_CREATE v2 L:{NAME=\"p\" OWNER=\"admin\" COMMENT=\"\"" + more + "|" + drives + "} -> 0";
}

// A dkid goes straight to DK_LIST_ONE, while a name first needs the pack list. Without -F, the
// pack's drives are printed after its fields, between ITEM marks.
TEST_F(DrivePackCommands, List) {
  const FamilyCase cases[] = {
      {"all", {"@PREF", "-drivepack", "-list"}, nullptr, 0, "name=pack1\n", "", {DK_ALL}},
      {"all, identifiers", {"@PREF", "-drivepack", "-list", "-Fdkid"}, nullptr, 0, "dkid=1\n", "", {DK_ALL}},
      {"one by name, whole with its drives", {"@PREF", "-drivepack", "-list", "-D", "name=pack1"}, nullptr, 0,
       "DKID=1\nNAME=pack1\nOWNER=admin\nNB_DRIVES=1\n<ITEM>\nDRVID=1\nPRIORITY=2\n</ITEM>\n", "", {DK_ALL, DK_ONE}},
      {"one by dkid", {"@PREF", "-drivepack", "-list", "-Fdkid", "-D", "dkid=1"}, nullptr, 0, "dkid=1\n", "", {DK_ONE}},
      {"unknown name", {"@PREF", "-drivepack", "-list", "-D", "name=pack2"}, nullptr, 22, "", BAD_NAME, {DK_ALL}},
      {"dkid not hexadecimal", {"@PREF", "-drivepack", "-list", "-D", "dkid=x1"}, nullptr, 22, "", BAD_DKID, {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Drives can be named by flat pairs or by ITEM groups. Once there is a group the flat drives are
// ignored: drvname=C outside the group does not reach the request. A priority is read only inside
// a group; flat drives get 1 even when priority=7 is given.
TEST_F(DrivePackCommands, Create) {
  // Flat drives keep their order, and a repeated one is sent once, even if named first by name and
  // then by drvid. Groups come out in reverse. Within a group the last priority wins, so 3 then 4
  // gives 4, but between groups for one drive the first wins: A with 3, A with 9 and B without one
  // become B with 1, then A with 3. nbdrive is passed on as text, so 07 stays 07.
  const FamilyCase cases[] = {
      {"flat A then B, priority pairs not read",
       {"@PREF", "-drivepack", "-create", "-D", "name=p", "drvname=A", "priority=7", "drvname=B"}, nullptr, 0, "", "",
       {DRV_ALL, created("[PRIORITY=\"1\" DRVID=\"1\"] [PRIORITY=\"1\" DRVID=\"2a\"]")}},
      {"flat, the same drive twice sent once, by name and by drvid",
       {"@PREF", "-drivepack", "-create", "-D", "name=p", "drvname=B", "drvid=2a", "drvid=3"}, nullptr, 0, "", "",
       {DRV_ALL, created("[PRIORITY=\"1\" DRVID=\"2a\"] [PRIORITY=\"1\" DRVID=\"3\"]")}},
      {"nbdrive as written, owner, comment",
       {"@PREF", "-drivepack", "-create", "-D", "name=p", "nbdrive=07", "owner=admin", "drvname=C"}, nullptr,
       0, "", "", {DRV_ALL, created("[PRIORITY=\"1\" DRVID=\"3\"]", " NB_DRIVES=\"07\"")}},
      {"a group with two priorities: the last; flat pairs ignored",
       {"@PREF", "-drivepack", "-create", "-"},
       "name=p\ndrvname=C\n<ITEM>\ndrvname=A\npriority=3\npriority=4\n</ITEM>\n", 0, "", "", {DRV_ALL, created("[PRIORITY=\"4\" DRVID=\"1\"]")}},
      {"two groups naming one drive: the first group's priorities",
       {"@PREF", "-drivepack", "-create", "-"},
       "name=p\n<ITEM>\ndrvname=A\npriority=3\n</ITEM>\n<ITEM>\ndrvname=A\npriority=9\n</ITEM>\n<ITEM>\ndrvname=B\n</ITEM>\n", 0, "", "", {DRV_ALL, created("[PRIORITY=\"1\" DRVID=\"2a\"] [PRIORITY=\"3\" DRVID=\"1\"]")}},
      {"a group by drvid",
       {"@PREF", "-drivepack", "-create", "-"},
       "name=p\n<ITEM>\ndrvid=3\npriority=5\n</ITEM>\n<ITEM>\ndrvid=3\n</ITEM>\n", 0, "", "", {DRV_ALL, created("[PRIORITY=\"5\" DRVID=\"3\"]")}},
      {"a group by an unknown drvid", {"@PREF", "-drivepack", "-create", "-"},
       "name=p\n<ITEM>\ndrvid=3A\n</ITEM>\n", 22, "", BAD_DRVID, {DRV_ALL}},
      {"unknown drive", {"@PREF", "-drivepack", "-create", "-D", "name=p", "drvname=A", "drvname=Z"}, nullptr, 22, "",
       BAD_DRVNAME, {DRV_ALL}},
      {"a drive without DRVID", {"@PREF", "-drivepack", "-create", "-D", "name=p", "drvname=noid"}, nullptr, 22, "",
       BAD_DRVNAME, {DRV_ALL}},
      {"without name", {"@PREF", "-drivepack", "-create", "-D", "drvname=A"}, nullptr, 22, "", NEED_NAME, {DRV_ALL}},
      {"validate", {"@PREF", "-drivepack", "-create", "-validate", "-D", "name=p", "drvname=A"}, nullptr, 0, "", "",
       {DRV_ALL}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Modify works on the fetched pack and sends DK_MODIFY only if something changes. Taking out an
// unknown drive counts as no change and succeeds, whereas adding an unknown drive is an error.
TEST_F(DrivePackCommands, DeleteModify) {
  // The common start of the requests; the fetched pack fields follow in the reverse of their
  // seeded order.
  const std::string modified = "OKUTRANS DK_MODIFY v2 L:{";
  // A drive already in the pack gets its priority replaced, here 2 by 5. New drives stand in front
  // of the old ones, and their form depends on how they were named: flat gives priority 1, a group
  // by name without a priority sends none, and a group by drvid adds the drive's NAME. NB_DRIVES
  // is not recounted: it stays 1 when C joins A.
  const FamilyCase cases[] = {
      {"delete by name", {"@PREF", "-drivepack", "-delete", "-D", "name=pack1"}, nullptr, 0, "", "",
       {DK_ALL, "OKUTRANS DK_REMOVE v2 T:\"1\" -> 0"}},
      {"delete, unknown dkid", {"@PREF", "-drivepack", "-delete", "-D", "dkid=2"}, nullptr, 22, "", BAD_DKID, {DK_ALL}},
      {"delete without name", {"@PREF", "-drivepack", "-delete"}, nullptr, 22, "", NEED_NAME, {DK_ALL}},
      {"modify without changes", {"@PREF", "-drivepack", "-modify", "-D", "name=pack1"}, nullptr, 0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE}},
      {"modify, only an unknown ddrvname", {"@PREF", "-drivepack", "-modify", "-D", "name=pack1", "ddrvname=Z"}, nullptr,
       0, "", "", {DRV_ALL, DK_ALL, DK_ONE}},
      {"modify, an unknown drvname", {"@PREF", "-drivepack", "-modify", "-D", "name=pack1", "drvname=Z"}, nullptr, 22,
       "", BAD_DRVNAME, {DRV_ALL, DK_ALL, DK_ONE}},
      {"modify, flat: add B, take A out, nbdrive",
       {"@PREF", "-drivepack", "-modify", "-D", "dkid=1", "drvname=B", "ddrvname=A", "nbdrive=1"}, nullptr, 0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE,
        modified + "NB_DRIVES=\"1\" OWNER=\"admin\" NAME=\"pack1\" DKID=\"1\"|[PRIORITY=\"1\" DRVID=\"2a\"]} -> 0"}},
      {"modify, a group for a drive of the pack changes its priority",
       {"@PREF", "-drivepack", "-modify", "-"},
       "name=pack1\n<ITEM>\ndrvname=A\npriority=5\n</ITEM>\n",
       0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE,
        modified + "NB_DRIVES=\"1\" OWNER=\"admin\" NAME=\"pack1\" DKID=\"1\"|[PRIORITY=\"5\" DRVID=\"1\"]} -> 0"}},
      {"modify, a group by name for a new drive: no priority",
       {"@PREF", "-drivepack", "-modify", "-"},
       "name=pack1\n<ITEM>\ndrvname=C\n</ITEM>\n", 0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE,
        modified + "NB_DRIVES=\"1\" OWNER=\"admin\" NAME=\"pack1\" DKID=\"1\"|[DRVID=\"3\"] [PRIORITY=\"2\" "
                   "DRVID=\"1\"]} -> 0"}},
      {"modify, a group by drvid for a new drive carries its name; a removal group",
       {"@PREF", "-drivepack", "-modify", "-"},
       "name=pack1\n<ITEM>\ndrvid=2a\npriority=6\n</ITEM>\n<ITEM>\nddrvid=1\n</ITEM>\n", 0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE,
        modified + "NB_DRIVES=\"1\" OWNER=\"admin\" NAME=\"pack1\" DKID=\"1\"|[NAME=\"B\" DRVID=\"2a\" "
                   "PRIORITY=\"6\"]} -> 0"}},
      {"modify, validate fetches but sends no change",
       {"@PREF", "-drivepack", "-modify", "-validate", "-D", "name=pack1", "comment=x"}, nullptr, 0, "", "",
       {DRV_ALL, DK_ALL, DK_ONE}},
  };
  for (const FamilyCase &c : cases) check(c);
}

}  // namespace
