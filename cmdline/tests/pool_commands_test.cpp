// okuc's pool commands end to end against the stand-in: output, status and the
// requests sent, from a seeded pool list.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Two seeded pools serve all the tests here. Identifier 2a holds a letter, so the rows can tell
// exact matching from matching that ignores case: plid=2A and name=Daily are both expected to be
// refused.
class PoolCommands : public okuctest::OkucFamily {
 protected:
  // The base set-up runs first and the inventory is assigned whole after it, so these two pools
  // replace whatever it held before.
  void SetUp() override {
    OkucFamily::SetUp();
    inventory = {{"pools", items({{{"PLID", "1"}, {"NAME", "SCRATCH_POOL"}, {"OWNER", "admin"}},
                                  {{"PLID", "2a"}, {"NAME", "daily"}, {"OWNER", "admin"}}})}};
  }
};

// The number after the arrow is the call's result; a failing call is expected with "-> 1" instead,
// which is why FailedCallsAreError200 spells its line out.
const char LIST_ALL[] = "OKUTRANS PL_LIST_ALL v2 -> 0";
// These three texts hold only without -moreinfo. With that word the hint gives way to an "Exiting
// with error value" line and, for a bad or absent parameter, a block of parameter help.
const std::string BAD_NAME = "Error: Bad value for <name>\n" + std::string(HINT);
const std::string BAD_PLID = "Error: Bad value for <plid>\n" + std::string(HINT);
const std::string NEED_NAME = "Error: Parameter needed <name>\n" + std::string(HINT);

// A plid goes straight into PL_LIST_ONE, while a name must first be looked up in the full list:
// daily gives 2a, so two requests are sent. A plid that is not hexadecimal is refused before any
// request. With -validate the name is still looked up, but PL_LIST_ONE is not sent.
TEST_F(PoolCommands, List) {
  // Each row ends with the expected status, standard output, standard error and requests; empty
  // braces at the end mean that no request may be sent.
  const FamilyCase cases[] = {
      {"all, names", {"@PREF", "-pool", "-list"}, nullptr, 0, "name=SCRATCH_POOL\nname=daily\n", "", {LIST_ALL}},
      {"all, identifiers", {"@PREF", "-pool", "-list", "-Fplid"}, nullptr, 0, "plid=1\nplid=2a\n", "", {LIST_ALL}},
      {"all, both fields in the handler's order", {"@PREF", "-pool", "-list", "-Fplid", "-Fname", "-Fother"}, nullptr, 0,
       "name=SCRATCH_POOL\nplid=1\nname=daily\nplid=2a\n", "", {LIST_ALL}},
      {"plid wins over name, no list fetched", {"@PREF", "-pool", "-list", "-Fplid", "-D", "name=SCRATCH_POOL", "plid=2a"},
       nullptr, 0, "plid=2a\n", "", {"OKUTRANS PL_LIST_ONE v2 T:\"2a\" -> 0"}},
      {"one by name, whole", {"@PREF", "-pool", "-list", "-D", "name=daily"}, nullptr, 0,
       "PLID=2a\nNAME=daily\nOWNER=admin\n", "", {LIST_ALL, "OKUTRANS PL_LIST_ONE v2 T:\"2a\" -> 0"}},
      {"unknown name", {"@PREF", "-pool", "-list", "-D", "name=Daily"}, nullptr, 22, "", BAD_NAME, {LIST_ALL}},
      {"unknown name, validate", {"@PREF", "-pool", "-list", "-validate", "-D", "name=Daily"}, nullptr, 22, "", BAD_NAME,
       {LIST_ALL}},
      {"identifier not hexadecimal", {"@PREF", "-pool", "-list", "-D", "plid=2g"}, nullptr, 22, "", BAD_PLID, {}},
      {"identifier not hexadecimal, moreinfo", {"@PREF", "-pool", "-list", "-moreinfo", "-D", "plid=-2"}, nullptr, 22, "",
       "Error: Bad value for <plid>\nExiting with error value: [203]\n\nParameter information:\n"
       "----------------------\nParameter : plid\nType      : identifier\n"
       "Value     : value must be an Okumen object identifier.\n"
       "Comment   : Need more help. Try #okuc -usage -pool -list\n----------------------\n",
       {}},
      {"validate, by name", {"@PREF", "-pool", "-list", "-validate", "-D", "name=daily"}, nullptr, 0, "", "", {LIST_ALL}},
      {"validate, all", {"@PREF", "-pool", "-list", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Here a name beats a plid, the reverse of -list. Delete also fetches the list when only a plid is
// given, since the plid must match a listed pool exactly: 2A is refused although 2a exists. In
// create, an owner left out is sent as admin, a comment left out as an empty text, and the words
// between square brackets are joined by single spaces.
TEST_F(PoolCommands, CreateDeleteModify) {
  const FamilyCase cases[] = {
      {"create, defaults", {"@PREF", "-pool", "-create", "-D", "name=weekly"}, nullptr, 0, "", "",
       {"OKUTRANS PL_CREATE v2 L:{NAME=\"weekly\" OWNER=\"admin\" COMMENT=\"\"|} -> 0"}},
      {"create, owner and comment", {"@PREF", "-pool", "-create", "-D", "name=weekly", "owner=bob", "comment=[of", "the",
       "week]"}, nullptr, 0, "", "",
       {"OKUTRANS PL_CREATE v2 L:{NAME=\"weekly\" OWNER=\"bob\" COMMENT=\"of the week\"|} -> 0"}},
      {"create without name", {"@PREF", "-pool", "-create", "-moreinfo", "-D", "owner=bob"}, nullptr, 22, "",
       "Error: Parameter needed <name>\nExiting with error value: [201]\n\nParameters list :\n----------------\n"
       "  name      owner     comment\n  \n----------------\n",
       {}},
      {"create, validate", {"@PREF", "-pool", "-create", "-validate", "-D", "name=weekly"}, nullptr, 0, "", "", {}},
      {"delete, name wins over plid", {"@PREF", "-pool", "-delete", "-D", "plid=1", "name=daily"}, nullptr, 0, "", "",
       {LIST_ALL, "OKUTRANS PL_REMOVE v2 T:\"2a\" -> 0"}},
      {"delete by plid, the scratch pool too", {"@PREF", "-pool", "-delete", "-D", "plid=1"}, nullptr, 0, "", "",
       {LIST_ALL, "OKUTRANS PL_REMOVE v2 T:\"1\" -> 0"}},
      {"delete without name and plid", {"@PREF", "-pool", "-delete"}, nullptr, 22, "", NEED_NAME, {LIST_ALL}},
      {"delete, unknown plid", {"@PREF", "-pool", "-delete", "-D", "plid=2A"}, nullptr, 22, "", BAD_PLID, {LIST_ALL}},
      {"delete, unknown name", {"@PREF", "-pool", "-delete", "-D", "name=weekly", "plid=2a"}, nullptr, 22, "", BAD_NAME,
       {LIST_ALL}},
      {"delete, validate", {"@PREF", "-pool", "-delete", "-validate", "-D", "name=daily"}, nullptr, 0, "", "", {LIST_ALL}},
      {"modify", {"@PREF", "-pool", "-modify", "-D", "name=daily", "comment=x"}, nullptr, 0, "", "", {}},
      {"modify, validate", {"@PREF", "-pool", "-modify", "-validate"}, nullptr, 0, "", "", {}},
  };
  // An earlier row removes 2a, yet the later validate row must still find daily, so every row
  // counts on both seeded pools being there whatever the rows before it deleted.
  for (const FamilyCase &c : cases) check(c);
}

// A failed server call concerns no single parameter, so no "Error:" line is expected: -moreinfo
// shows only code 200, and without it only the hint appears.
TEST_F(PoolCommands, FailedCallsAreError200) {
  locked("PL_LIST_ALL", 1);
  auto r = okuc({"@PREF", "-pool", "-delete", "-moreinfo", "-D", "name=daily"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Exiting with error value: [200]\n");
  // The list is the only request: once it fails, the name cannot be turned into a plid and
  // PL_REMOVE must not follow.
  EXPECT_EQ(sent(), std::vector<std::string>{"OKUTRANS PL_LIST_ALL v2 -> 1"});
  // Create needs no list beforehand, so this failure comes from the creating call itself.
  locked("PL_CREATE", 1);
  r = okuc({"@PREF", "-pool", "-create", "-D", "name=x"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, HINT);
}

TEST_F(PoolCommands, GetinfoPrintsTheTables) {
  auto r = okuc({"-getinfo", "-pool", "-list"});
  EXPECT_EQ(r.status, 0);
  // The columns are the longest word plus three wide: 4 + 3 = 7 here, against 7 + 3 = 10 in the
  // create table, where "comment" is the longest.
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n  name   plid   \n----------------\n");
  r = okuc({"-getinfo", "-pool", "-modify"});
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n\n----------------\n");
}

// The usage texts state the precedence that the rows above check: name before plid for delete,
// plid before name for list. The wrapped lines of the list text keep a space before the line
// break, and the comparison is exact.
TEST_F(PoolCommands, UsageOfACommand) {
  auto r = okuc({"-usage", "-pool", "-delete"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "okuc -pool -delete -D name=<pool> | plid=<id>\n\n        Deletes the pool named (name before plid).\n");
  r = okuc({"-usage", "-pool", "-list"});
  EXPECT_EQ(r.out,
            "okuc -pool -list [-D name=<pool> | plid=<id>] [-Fname] [-Fplid]\n\n"
            "        Lists one pool (plid, else name) with its whole description, or all \n"
            "        pools. Without -F the names are written; -Fname and -Fplid choose the \n"
            "        fields.\n");
}

}  // namespace
