// okuc's tape commands end to end against the stand-in: output, status and the
// requests sent, from a seeded inventory of pools, tapes and tape types.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Pool 2a holds two tapes, pool 1 one and pool 3 none, so the pool parameters can be tried with
// several tapes and with nothing. Only tape 2 has items of its own.
class TapeCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // USED is 100 and 20 for the first two tapes, which the statistics case adds up to 120. The
    // tape types are out of order on purpose of the sorting case, with one entry lacking a NAME
    // and abc twice.
    inventory = {
        {"pools", items({{{"PLID", "1"}, {"NAME", "SCRATCH_POOL"}},
                         {{"PLID", "2a"}, {"NAME", "daily"}},
                         {{"PLID", "3"}, {"NAME", "empty"}}})},
        {"tapes", items({{{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}, {"USED", "100"}},
                         {{"TPID", "2"}, {"NAME", "MON02"}, {"PLID", "2a"}, {"USED", "20"}},
                         {{"TPID", "3"}, {"NAME", "SCR01"}, {"PLID", "1"}, {"USED", "5"}}})},
        {"tapes.2", items({{{"FILE", "f1"}}, {{"FILE", "f2"}, {"SIZE", "9"}}})},
        {"tapetypes", items({{{"NAME", "b"}},
                             {{"KIND", "none"}},
                             {{"NAME", "abc"}, {"N", "first"}},
                             {{"NAME", "FILE_DISK"}},
                             {{"NAME", "ABD"}},
                             {{"NAME", "ABC"}},
                             {{"NAME", "abc"}, {"N", "second"}},
                             {{"NAME", "DLT"}}})},
    };
  }
};

// Tape names and, outside -list, identifiers are matched against this list; pools are matched
// against PL_LIST_ALL in the same way.
const char TP_ALL[] = "OKUTRANS TP_LIST_ALL v2 I:0 -> 0";
const char PL_ALL[] = "OKUTRANS PL_LIST_ALL v2 -> 0";
const char TYPES[] = "OKUTRANS TP_LIST_TYPE v2 -> 0";
const char BY_POOL_2A[] = "OKUTRANS TP_LIST_BY_POOL v2 I:0 T:\"2a\" -> 0";

// Takes the first list by value, so the shared prefix of a test can be extended again for the next
// case.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string> &then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

std::string bad(const char *param) { return "Error: Bad value for <" + std::string(param) + ">\n" + HINT; }
std::string needed(const char *param) { return "Error: Parameter needed <" + std::string(param) + ">\n" + HINT; }

// The parameters of -list have a rank: plid beats tpid, and tpid beats name. A tpid is only
// checked to be hexadecimal and then asked for directly, while a plid must be in the pool list
// letter for letter, so 2A is refused.
TEST_F(TapeCommands, ListAndTypes) {
  // -validate still looks names up, so an unknown one fails with 22 there too, but the tape itself
  // is not read. Of the eight seeded types seven are printed, as the one without a NAME is passed
  // over. ABC and abc are equal without regard to case, so the bytes decide and the capital comes
  // first; the two abc entries both stay.
  const FamilyCase cases[] = {
      {"all, names", {"@PREF", "-tape", "-list"}, nullptr, 0, "name=MON01\nname=MON02\nname=SCR01\n", "", {TP_ALL}},
      {"all, identifiers", {"@PREF", "-tape", "-list", "-Ftpid"}, nullptr, 0, "tpid=1\ntpid=2\ntpid=3\n", "", {TP_ALL}},
      {"all, both", {"@PREF", "-tape", "-list", "-Ftpid", "-Fname"}, nullptr, 0,
       "name=MON01\ntpid=1\nname=MON02\ntpid=2\nname=SCR01\ntpid=3\n", "", {TP_ALL}},
      {"tpid over name, one tape whole with its items", {"@PREF", "-tape", "-list", "-D", "name=MON01", "tpid=2"}, nullptr,
       0, "TPID=2\nNAME=MON02\nPLID=2a\nUSED=20\n<ITEM>\nFILE=f1\n</ITEM>\n<ITEM>\nFILE=f2\nSIZE=9\n</ITEM>\n", "",
       {"OKUTRANS TP_LIST_ONE v2 T:\"2\" -> 0"}},
      {"one tape, identifier alone", {"@PREF", "-tape", "-list", "-Ftpid", "-D", "name=MON02"}, nullptr, 0, "tpid=2\n", "",
       {TP_ALL, "OKUTRANS TP_LIST_ONE v2 T:\"2\" -> 0"}},
      {"plid over tpid", {"@PREF", "-tape", "-list", "-D", "tpid=3", "plid=2a"}, nullptr, 0, "name=MON01\nname=MON02\n", "",
       {PL_ALL, BY_POOL_2A}},
      {"pool by name", {"@PREF", "-tape", "-list", "-D", "plname=daily"}, nullptr, 0, "name=MON01\nname=MON02\n", "",
       {PL_ALL, BY_POOL_2A}},
      {"unknown name", {"@PREF", "-tape", "-list", "-D", "name=mon01"}, nullptr, 22, "", bad("name"), {TP_ALL}},
      {"unknown name, validate", {"@PREF", "-tape", "-list", "-validate", "-D", "name=mon01"}, nullptr, 22, "",
       bad("name"), {TP_ALL}},
      {"unknown plid", {"@PREF", "-tape", "-list", "-D", "plid=2A"}, nullptr, 22, "", bad("plid"), {PL_ALL}},
      {"unknown plname", {"@PREF", "-tape", "-list", "-D", "plname=Daily"}, nullptr, 22, "", bad("plname"), {PL_ALL}},
      {"tpid not hexadecimal", {"@PREF", "-tape", "-list", "-D", "tpid=0x"}, nullptr, 22, "", bad("tpid"), {}},
      {"validate by name", {"@PREF", "-tape", "-list", "-validate", "-D", "name=MON01"}, nullptr, 0, "", "", {TP_ALL}},
      {"validate, all", {"@PREF", "-tape", "-list", "-validate"}, nullptr, 0, "", "", {}},
      {"types sorted case-blind, ties by bytes", {"@PREF", "-tape", "-type"}, nullptr, 0,
       "name=ABC\nname=abc\nname=abc\nname=ABD\nname=b\nname=DLT\nname=FILE_DISK\n", "", {TYPES}},
      {"types, validate", {"@PREF", "-tape", "-type", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// The TP_CREATE line of a description.
std::string create(const std::string &props, const std::string &numbers = "") {
  // The numbers of a series are separate arguments behind the list, not properties in it, and
  // bring their own leading blank, as in " I:1 I:5".
  return "OKUTRANS TP_CREATE v2 L:{" + props + "|}" + numbers + " -> 0";
}
// What a creation sends when nothing is said about recycling, owner or comment. ST_DENY follows it
// in each expected line but is left out here, because it varies with access.
const std::string DEFAULTS = "RECYCLE_IN=\"0\" RECYCLE_MODE=\"0\" OWNER=\"admin\" COMMENT=\"\"";

TEST_F(TapeCommands, Create) {
  // Types and pools are fetched before the parameters are checked, so even a missing name is
  // reported after these two requests.
  const std::vector<std::string> fetch = {TYPES, PL_ALL};
  auto with = [&](const std::string &line) { return joined(fetch, {line}); };
  const std::string t = "NAME=\"T\" TP_TYPE=\"DLT\"";
  // Without a pool the tape goes into SCRATCH_POOL, PLID 1, and plid beats plname as in -list. A
  // firstnum equal to lastnum sends no numbers, just like a single tape. ST_DENY is 16 by default,
  // 18 for [READ ~WRITE] and 0 for CLEAN. FILE_DISK shows that a FILE type must have a voltag,
  // which DLT does without.
  const FamilyCase cases[] = {
      {"defaults", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT"}, nullptr, 0, "", "",
       with(create(t + " PLID=\"1\" " + DEFAULTS + " ST_DENY=\"16\""))},
      {"equal numbers make one tape", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "firstnum=3", "lastnum=3"},
       nullptr, 0, "", "", with(create(t + " PLID=\"1\" " + DEFAULTS + " ST_DENY=\"16\""))},
      {"a series", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "firstnum=1", "lastnum=5"}, nullptr, 0, "", "",
       with(create(t + " PLID=\"1\" " + DEFAULTS + " ST_DENY=\"16\"", " I:1 I:5"))},
      {"scratch pool by name, words and owner",
       {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "plname=SCRATCH_POOL", "recycle_in=SCRATCH_POOL",
        "recycle_mode=LIFO", "owner=bob", "comment=[a", "b]", "access=[READ", "~WRITE]"},
       nullptr, 0, "", "",
       with(create(t +
                   " PLID=\"1\" RECYCLE_IN=\"1\" RECYCLE_MODE=\"1\" OWNER=\"bob\" COMMENT=\"a b\" ST_DENY=\"18\""))},
      {"pool by name, access CLEAN", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "plname=daily", "access=CLEAN"},
       nullptr, 0, "", "", with(create(t + " PLID=\"2a\" " + DEFAULTS + " ST_DENY=\"0\""))},
      {"plid over plname", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "plname=daily", "plid=3"}, nullptr, 0,
       "", "", with(create(t + " PLID=\"3\" " + DEFAULTS + " ST_DENY=\"16\""))},
      {"a FILE type with its volume tag", {"@PREF", "-tape", "-create", "-D", "name=T", "type=FILE_DISK", "voltag=V1"},
       nullptr, 0, "", "",
       with(create("NAME=\"T\" TP_TYPE=\"FILE_DISK\" VOLTAG=\"V1\" PLID=\"1\" " + DEFAULTS + " ST_DENY=\"16\""))},
      {"a FILE type without volume tag", {"@PREF", "-tape", "-create", "-D", "name=T", "type=FILE_DISK"}, nullptr, 22, "",
       needed("voltag"), fetch},
      {"no name", {"@PREF", "-tape", "-create", "-D", "type=DLT"}, nullptr, 22, "", needed("name"), fetch},
      {"no type", {"@PREF", "-tape", "-create", "-D", "name=T"}, nullptr, 22, "", needed("type"), fetch},
      {"unknown type", {"@PREF", "-tape", "-create", "-D", "name=T", "type=dlt"}, nullptr, 22, "", bad("type"), fetch},
      {"unknown plid", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "plid=02a"}, nullptr, 22, "", bad("plid"),
       fetch},
      {"unknown plname", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "plname=weekly"}, nullptr, 22, "",
       bad("plname"), fetch},
      {"recycle words are case-sensitive", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "recycle_mode=lifo"},
       nullptr, 22, "", bad("recycle_mode"), fetch},
      {"unknown recycle_in", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "recycle_in=NEXT_POOL"}, nullptr, 22,
       "", bad("recycle_in"), fetch},
      {"unknown access word", {"@PREF", "-tape", "-create", "-D", "name=T", "type=DLT", "access=[READ", "EJECT]"}, nullptr,
       22, "", bad("access"), fetch},
      {"validate", {"@PREF", "-tape", "-create", "-validate", "-D", "name=T", "type=DLT"}, nullptr, 0, "", "", fetch},
  };
  // The refusals turn on exact text: type=dlt, plid=02a and recycle_mode=lifo all fail although
  // DLT, 2a and LIFO are accepted. They end after the two fetches, with no TP_CREATE.
  for (const FamilyCase &c : cases) check(c);
}

// The three commands share one way of collecting tapes: single ones from the fetched list, a
// pool's through a tape listing of that pool, which explains the second PL_LIST_ALL in those
// cases.
TEST_F(TapeCommands, DeleteRecycleStatistics) {
  const std::vector<std::string> fetch = {TP_ALL, PL_ALL};
  auto with = [&](const std::vector<std::string> &more) { return joined(fetch, more); };
  // Tapes stay in the order given and repetitions are kept: MON01, SCR01, MON01 sends three
  // entries. Asking for names with -Fname makes each tape of a pool come twice, since its listing
  // then has two lines per tape. A pool missing from the fetched list is passed over without a
  // word, but if no tape is left at the end, as with the empty pool 3, the command asks for a
  // name.
  const FamilyCase cases[] = {
      {"delete without parameters", {"@PREF", "-tape", "-delete"}, nullptr, 22, "", needed("name"), fetch},
      {"the same tape twice", {"@PREF", "-tape", "-delete", "-D", "name=MON01", "tpid=3", "name=MON01"}, nullptr, 0, "",
       "",
       with({"OKUTRANS TP_REMOVE v2 L:{|[TPID=\"1\" NAME=\"MON01\"] [TPID=\"3\" NAME=\"SCR01\"] [TPID=\"1\" "
             "NAME=\"MON01\"]} -> 0"})},
      {"a pool's tapes, names asked too", {"@PREF", "-tape", "-delete", "-Fname", "-D", "plid=2a"}, nullptr, 0, "", "",
       with({PL_ALL, BY_POOL_2A,
             "OKUTRANS TP_REMOVE v2 L:{|[TPID=\"1\" NAME=\"MON01\"] [TPID=\"1\" NAME=\"MON01\"] [TPID=\"2\" "
             "NAME=\"MON02\"] [TPID=\"2\" NAME=\"MON02\"]} -> 0"})},
      {"a pool by name", {"@PREF", "-tape", "-recycle", "-D", "plname=daily"}, nullptr, 0, "", "",
       with({PL_ALL, BY_POOL_2A,
             "OKUTRANS TP_RECYCLE v2 L:{|[TPID=\"1\" NAME=\"MON01\"] [TPID=\"2\" NAME=\"MON02\"]} -> 0"})},
      {"a pool without tapes and nothing else", {"@PREF", "-tape", "-delete", "-D", "plid=3"}, nullptr, 22, "",
       needed("name"), with({PL_ALL, "OKUTRANS TP_LIST_BY_POOL v2 I:0 T:\"3\" -> 0"})},
      {"an unknown pool is passed over", {"@PREF", "-tape", "-recycle", "-D", "plid=9", "name=SCR01"}, nullptr, 0, "", "",
       with({"OKUTRANS TP_RECYCLE v2 L:{|[TPID=\"3\" NAME=\"SCR01\"]} -> 0"})},
      {"unknown name", {"@PREF", "-tape", "-delete", "-D", "name=MON01", "name=MON09"}, nullptr, 22, "", bad("name"), fetch},
      {"identifier spelled otherwise", {"@PREF", "-tape", "-delete", "-D", "tpid=01"}, nullptr, 22, "", bad("tpid"), fetch},
      {"statistics: the SPACE element without its name", {"@PREF", "-tape", "-statistics", "-D", "name=MON01", "tpid=2"},
       nullptr, 0, "NB_TAPES=2\nUSED=120\n", "",
       with({"OKUTRANS TP_STATISTICS v2 L:{|[TPID=\"1\" NAME=\"MON01\"] [TPID=\"2\" NAME=\"MON02\"]} -> 0"})},
      {"validate", {"@PREF", "-tape", "-statistics", "-validate", "-D", "name=MON01"}, nullptr, 0, "", "", fetch},
      {"validate, a pool's tapes", {"@PREF", "-tape", "-delete", "-validate", "-D", "plid=2a"}, nullptr, 0, "", "",
       with({PL_ALL, BY_POOL_2A})},
  };
  // For a pool, -validate goes as far as listing its tapes and stops before the request that would
  // act on them.
  for (const FamilyCase &c : cases) check(c);
}

// Sends two lists, first the changes and then the tapes by identifier alone. Only settings that
// were given are in the first; the defaults of -create are not filled in.
TEST_F(TapeCommands, Modify) {
  const std::vector<std::string> fetch = {TP_ALL, PL_ALL};
  auto with = [&](const std::vector<std::string> &more) { return joined(fetch, more); };
  // A pool plays two parts: it is the destination and its present tapes join the selection. So
  // SCR01 with plid=2a sends 3, then the pool's tapes last to first, 2 and 1. The word
  // SCRATCH_POOL names just the destination, and no tapes of that pool are listed. FIFO is sent as
  // 0, LIFO in -create as 1.
  const FamilyCase cases[] = {
      {"a tape and a pool: the pool's tapes too, all into the pool",
       {"@PREF", "-tape", "-modify", "-D", "name=SCR01", "plid=2a"}, nullptr, 0, "", "",
       with({PL_ALL, BY_POOL_2A,
             "OKUTRANS TP_MODIFY v2 L:{PLID=\"2a\"|} L:{|[TPID=\"3\"] [TPID=\"2\"] [TPID=\"1\"]} -> 0"})},
      {"a pool by name", {"@PREF", "-tape", "-modify", "-D", "name=SCR01", "plname=daily"}, nullptr, 0, "", "",
       with({PL_ALL, BY_POOL_2A,
             "OKUTRANS TP_MODIFY v2 L:{PLID=\"2a\"|} L:{|[TPID=\"3\"] [TPID=\"2\"] [TPID=\"1\"]} -> 0"})},
      {"into the scratch pool", {"@PREF", "-tape", "-modify", "-D", "plid=SCRATCH_POOL", "name=MON01"}, nullptr, 0, "", "",
       with({"OKUTRANS TP_MODIFY v2 L:{PLID=\"1\"|} L:{|[TPID=\"1\"]} -> 0"})},
      {"every change",
       {"@PREF", "-tape", "-modify", "-D", "tpid=2", "access=[READ", "~WRITE]", "access_type=SECURED",
        "recycle_in=SCRATCH_POOL", "recycle_mode=FIFO", "comment=c"},
       nullptr, 0, "", "",
       with({"OKUTRANS TP_MODIFY v2 L:{ST_DENY=\"18\" ST_ACCESS=\"TPSTA_SECURED\" RECYCLE_IN=\"1\" RECYCLE_MODE=\"0\" "
             "COMMENT=\"c\"|} L:{|[TPID=\"2\"]} -> 0"})},
      {"unknown access type", {"@PREF", "-tape", "-modify", "-D", "tpid=2", "access_type=secured"}, nullptr, 22, "",
       bad("access_type"), fetch},
      {"unknown access word", {"@PREF", "-tape", "-modify", "-D", "tpid=2", "access=read"}, nullptr, 22, "", bad("access"),
       fetch},
      {"unknown tpid", {"@PREF", "-tape", "-modify", "-D", "tpid=9", "comment=c"}, nullptr, 22, "", bad("tpid"), fetch},
      {"unknown plid", {"@PREF", "-tape", "-modify", "-D", "name=MON01", "plid=9"}, nullptr, 22, "", bad("plid"), fetch},
      {"no tape", {"@PREF", "-tape", "-modify", "-D", "comment=c"}, nullptr, 22, "", needed("name"), fetch},
      {"validate", {"@PREF", "-tape", "-modify", "-validate", "-D", "name=MON01", "comment=c"}, nullptr, 0, "", "", fetch},
  };
  // An unknown plid is an error here, as the tapes would have no pool to go to, while -delete and
  // -recycle pass over it.
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(TapeCommands, FailuresCarryTheirHint) {
  reseed();
  // A failed call has no report text of its own: the hint comes with -moreinfo.
  locked("TP_LIST_ALL", 1);
  // The exit status stays 22 in this test, and the finer value, here 200, shows only in the error
  // text. No "Error:" line precedes it.
  auto r = okuc({"@PREF", "-tape", "-delete", "-moreinfo", "-D", "name=MON01"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Exiting with error value: [200]\nokuc : Perhaps you should try , okuc -usage -tape -delete\n");
  // A pool's tapes listed by the second command: its error stays its own.
  reseed();
  // Pool 9 is unknown, and giving plname=daily besides does not make up for it. The value printed
  // is 1, not the 200 of a failed call above.
  r = okuc({"@PREF", "-tape", "-statistics", "-moreinfo", "-D", "plid=9", "plname=daily"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Exiting with error value: [1]\nokuc : Perhaps you should try , okuc -usage -tape -statistics\n");
  // A bad value shows the parameter's description instead.
  r = okuc({"@PREF", "-tape", "-create", "-moreinfo", "-D", "name=T", "type=DLT", "recycle_in=x"});
  EXPECT_EQ(r.status, 22);
  // The description printed is the one -getinfo gives for the same parameter, here with its two
  // accepted words, and it takes the place of the usage hint. The value is 203.
  EXPECT_EQ(r.err,
            "Error: Bad value for <recycle_in>\nExiting with error value: [203]\n\nParameter information:\n"
            "----------------------\nParameter : recycle_in\nType      : string\n"
            "Value     : CURRENT_POOL   SCRATCH_POOL\n"
            "Comment   : Need more help. Try #okuc -usage -tape -create\n----------------------\n");
}

TEST_F(TapeCommands, GetinfoPrintsTheTablesInOrder) {
  auto r = okuc({"-getinfo", "-tape", "-list"});
  EXPECT_EQ(r.status, 0);
  // Columns are the longest name plus 3: plname has 6 letters, so 9 wide, and the last name is
  // padded as well.
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n  name     tpid     plid\n  plname   \n----------------\n");
  r = okuc({"-getinfo", "-tape", "-modify"});
  // recycle_mode has 12 letters and widens the columns to 15. Eight names make two full rows and
  // one of two.
  EXPECT_EQ(r.out,
            "\nParameters list :\n----------------\n  name           tpid           plid\n"
            "  access         access_type    recycle_in\n  recycle_mode   comment        \n----------------\n");
  r = okuc({"-getinfo", "-tape", "-create", "-property", "type"});
  // A type is checked against the server's list and has no fixed words, so Value stays empty and
  // the comment points to the command that lists them. The blank after the colon is part of the
  // text.
  EXPECT_EQ(r.out,
            "\nParameter information:\n----------------------\nParameter : type\nType      : string\nValue     : \n"
            "Comment   : value is a tape type. Try #okuc -tape -type\n----------------------\n");
  r = okuc({"-getinfo", "-tape", "-create", "-property", "firstnum"});
  // A number shows its limits, 1 and 999, in place of the Value line.
  EXPECT_EQ(r.out,
            "\nParameter information:\n----------------------\nParameter : firstnum\nType      : integer\n"
            "Min.Value : 1\nMax.Value : 999\nComment   : Need more help. Try #okuc -usage -tape -create\n"
            "----------------------\n");
}

}  // namespace
