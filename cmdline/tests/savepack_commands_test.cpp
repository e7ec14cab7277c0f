// okuc's savepack commands end to end against the stand-in: output, status and the
// requests sent, from a seeded list of savepacks with their entries.
#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::HINT;
using okuctest::items;

// Three savepacks chosen for their differences: home has both commands, a filter and two entries;
// etc has nothing but its name; big has an identifier with a letter in it, for the tests of
// spelling. Identifiers are hexadecimal, so after 1f a newly created savepack is expected as 20.
class SavepackCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // The order of properties and entries counts: listings print them as seeded, and the request
    // lines below are derived from it. A property added to home here must also go into HOME_PROPS,
    // at the mirrored place.
    inventory = {
        {"savepacks", items({{{"SKID", "1"}, {"NAME", "home"}, {"CMD_BEFORE", "b"}, {"DO_CMD_BEFORE", "OUI"},
                              {"CMD_AFTER", "a"}, {"s_fltr", "old"}},
                             {{"SKID", "2"}, {"NAME", "etc"}},
                             {{"SKID", "1f"}, {"NAME", "big"}}})},
        {"counters", ""},
        {"savepacks.1", items({{{"FULLNAME", "alpha!file:/home"}}, {{"FULLNAME", "alpha!file:/var"}, {"s_fltr", "x"}}})},
    };
  }
};

// Names are resolved through this list; a description with its entries takes a further
// SK_LIST_ONE.
const char SK_ALL[] = "OKUTRANS SK_LIST_ALL v2 -> 0";
const char ONE_HOME[] = "OKUTRANS SK_LIST_ONE v2 T:\"1\" -> 0";
const char ONE_ETC[] = "OKUTRANS SK_LIST_ONE v2 T:\"2\" -> 0";
// The description of "home" sent back as it was read, between the braces of a
// request line: list-level pairs, "|", then each entry. A list read and sent again
// goes out with the properties of each level in the other order.
const char HOME_PROPS[] = "s_fltr=\"old\" CMD_AFTER=\"a\" DO_CMD_BEFORE=\"OUI\" CMD_BEFORE=\"b\" NAME=\"home\" SKID=\"1\"";
// The entries keep their order and only the properties inside each one turn round: /var is seeded
// as FULLNAME, s_fltr and goes out as s_fltr, FULLNAME.
const char HOME_ENTRIES[] = "[FULLNAME=\"alpha!file:/home\"] [s_fltr=\"x\" FULLNAME=\"alpha!file:/var\"]";

// Ends with the hint, as a run without -moreinfo prints it. The parameter appears in the letters
// passed here, which must be those of the message.
std::string bad(const char *param) { return "Error: Bad value for <" + std::string(param) + ">\n" + HINT; }
std::string needed(const char *param) { return "Error: Parameter needed <" + std::string(param) + ">\n" + HINT; }
// Both parts may be empty but the bar stays: no entries gives L:{...|}, as for etc or a new
// savepack.
std::string modify(const std::string &props, const std::string &entries) {
  return "OKUTRANS SK_MODIFY v2 L:{" + props + "|" + entries + "} -> 0";
}

// skid and name take different ways. A skid is only checked for hexadecimal digits, put in small
// letters and sent, so 1F asks for 1f without SK_LIST_ALL; a name has to be found in that list
// first, letter for letter, so Home is refused.
TEST_F(SavepackCommands, List) {
  // When both are given skid wins, and the name is not even looked up. -F fields print with small
  // names, and name comes before skid whatever the order of the options; one savepack without -F
  // prints the stored names, SKID and NAME, then an item group per entry. -validate sends no more
  // than the check needs: the list for a name, nothing for a full listing.
  const FamilyCase cases[] = {
      {"all, names", {"@PREF", "-savepack", "-list"}, nullptr, 0, "name=home\nname=etc\nname=big\n", "", {SK_ALL}},
      {"all, both fields, name first", {"@PREF", "-savepack", "-list", "-Fskid", "-Fname"}, nullptr, 0,
       "name=home\nskid=1\nname=etc\nskid=2\nname=big\nskid=1f\n", "", {SK_ALL}},
      {"skid over name", {"@PREF", "-savepack", "-list", "-D", "name=home", "skid=2"}, nullptr, 0, "SKID=2\nNAME=etc\n",
       "", {ONE_ETC}},
      {"skid not checked against the list", {"@PREF", "-savepack", "-list", "-Fskid", "-D", "skid=1F"}, nullptr, 0,
       "skid=1f\n", "", {"OKUTRANS SK_LIST_ONE v2 T:\"1f\" -> 0"}},
      {"by name, whole with its entries", {"@PREF", "-savepack", "-list", "-D", "name=home"}, nullptr, 0,
       "SKID=1\nNAME=home\nCMD_BEFORE=b\nDO_CMD_BEFORE=OUI\nCMD_AFTER=a\ns_fltr=old\n<ITEM>\nFULLNAME=alpha!file:/home\n"
       "</ITEM>\n<ITEM>\nFULLNAME=alpha!file:/var\ns_fltr=x\n</ITEM>\n",
       "", {SK_ALL, ONE_HOME}},
      {"by name, identifier alone", {"@PREF", "-savepack", "-list", "-Fskid", "-D", "name=home"}, nullptr, 0, "skid=1\n", "",
       {SK_ALL, ONE_HOME}},
      {"unknown name", {"@PREF", "-savepack", "-list", "-D", "name=Home"}, nullptr, 22, "", bad("name"), {SK_ALL}},
      {"skid not hexadecimal", {"@PREF", "-savepack", "-list", "-D", "skid=1g"}, nullptr, 22, "", bad("skid"), {}},
      {"validate by name", {"@PREF", "-savepack", "-list", "-validate", "-D", "name=home"}, nullptr, 0, "", "", {SK_ALL}},
      {"validate, all", {"@PREF", "-savepack", "-list", "-validate"}, nullptr, 0, "", "", {}},
  };
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(SavepackCommands, Create) {
  // Creation carries the name alone. Settings need the new identifier, so they follow in a second
  // step: list the savepacks, find the new one, here 20, and modify it.
  const std::string created = "OKUTRANS SK_CREATE v2 L:{NAME=\"new\"|} -> 0";
  // Words are translated to stored values: LZ1 becomes LZ1_COMPRESS, YES for a command switch
  // becomes OUI, and NO for one stores nothing, so do_cmd_after=NO is absent from the expected
  // line. Bracketed words are joined, [echo b] giving "echo b". Stored settings come out in the
  // command's own order: compress, crypt and allowed_fs keep the given order in one case, while
  // crypt and allowed_fs are turned round in the other.
  const FamilyCase cases[] = {
      {"name only: one request", {"@PREF", "-savepack", "-create", "-D", "name=new"}, nullptr, 0, "", "", {created}},
      {"a setting: then its modification", {"@PREF", "-savepack", "-create", "-D", "name=new", "compress=LZ1"}, nullptr, 0,
       "", "", {created, SK_ALL, modify("s_cpres=\"LZ1_COMPRESS\" SKID=\"20\" NAME=\"new\"", "")}},
      {"every setting",
       {"@PREF", "-savepack", "-create", "-D", "name=new", "comment=c", "do_cmd_after=NO", "cmd_after=a",
        "do_cmd_before=YES", "cmd_before=[echo", "b]", "exc_filter=e", "inc_filter=i", "filter=f", "allowed_fs=ALL",
        "follow_fs=NO", "symb_link=YES", "crypt=DES", "retry=10"},
       nullptr, 0, "", "",
       {created, SK_ALL,
        modify("MAX_RETRY=\"10\" s_cryp=\"DES_CRYPT\" s_folln=\"1\" FOLLOWFS=\"0\" s_allowedfs=\"ALL_FS\" s_fltr=\"f\" "
               "s_rexi=\"i\" s_rexe=\"e\" CMD_BEFORE=\"echo b\" DO_CMD_BEFORE=\"OUI\" CMD_AFTER=\"a\" COMMENT=\"c\" "
               "SKID=\"20\" NAME=\"new\"",
               "")}},
      {"the other words", {"@PREF", "-savepack", "-create", "-D", "name=new", "compress=LZ1_LZ3", "crypt=BLOWFISH",
       "allowed_fs=ALL_EXCEPT_NFS"}, nullptr, 0, "", "",
       {created, SK_ALL,
        modify("s_cpres=\"ANY_COMPRESS\" s_cryp=\"FISH_CRYPT\" s_allowedfs=\"ALL_EXCEPT_NFS\" SKID=\"20\" NAME=\"new\"",
               "")}},
      {"a switch without its command is ignored", {"@PREF", "-savepack", "-create", "-D", "name=new", "do_cmd_before=MAYBE"},
       nullptr, 0, "", "", {created}},
      {"a switch with its command is checked", {"@PREF", "-savepack", "-create", "-D", "name=new", "cmd_after=a",
       "do_cmd_after=MAYBE"}, nullptr, 22, "", bad("do_cmd_after"), {}},
      {"words are case-sensitive", {"@PREF", "-savepack", "-create", "-D", "name=new", "compress=lz1"}, nullptr, 22, "",
       bad("compress"), {}},
      {"retry above 10", {"@PREF", "-savepack", "-create", "-D", "name=new", "retry=11"}, nullptr, 22, "", bad("retry"), {}},
      {"no name", {"@PREF", "-savepack", "-create", "-D", "comment=c"}, nullptr, 22, "", needed("name"), {}},
      {"validate", {"@PREF", "-savepack", "-create", "-validate", "-D", "name=new", "compress=LZ3"}, nullptr, 0, "", "", {}},
  };
  // Every refusal here expects an empty request list: settings are checked before SK_CREATE, so a
  // bad word leaves no half-made savepack behind. A switch is looked at only together with its
  // command, which is why do_cmd_before=MAYBE alone passes and does not cause the second step
  // either.
  for (const FamilyCase &c : cases) check(c);
}

// Deleting is all or nothing: each name and identifier is resolved against the list first, and one
// unknown name among known ones means that no SK_REMOVE goes out.
TEST_F(SavepackCommands, Delete) {
  // Identifiers go first and then the names, whatever the order given: home, 2, home becomes 2, 1,
  // 1, the repetition kept. Unlike -list, an identifier must match the listed text exactly, so 1F
  // and 02 are refused although 1f and 2 exist.
  const FamilyCase cases[] = {
      {"identifiers first, a name twice twice", {"@PREF", "-savepack", "-delete", "-D", "name=home", "skid=2", "name=home"},
       nullptr, 0, "", "", {SK_ALL, "OKUTRANS SK_REMOVE v3 L:{|[SKID=\"2\"] [SKID=\"1\"] [SKID=\"1\"]} -> 0"}},
      {"nothing named", {"@PREF", "-savepack", "-delete"}, nullptr, 22, "", needed("NAME"), {SK_ALL}},
      {"one unknown name among known ones", {"@PREF", "-savepack", "-delete", "-D", "name=home", "name=nope", "name=etc"},
       nullptr, 22, "", bad("name"), {SK_ALL}},
      {"identifier in other letters", {"@PREF", "-savepack", "-delete", "-D", "skid=1F"}, nullptr, 22, "", bad("skid"),
       {SK_ALL}},
      {"identifier with a leading zero", {"@PREF", "-savepack", "-delete", "-D", "skid=02"}, nullptr, 22, "", bad("skid"),
       {SK_ALL}},
      {"validate", {"@PREF", "-savepack", "-delete", "-validate", "-D", "name=home"}, nullptr, 0, "", "", {SK_ALL}},
  };
  for (const FamilyCase &c : cases) check(c);
}

// A modification reads the whole description, changes it and sends all of it back, entries
// included. That is why the untouched parts appear in each expected request.
TEST_F(SavepackCommands, ModifySettings) {
  // The requests before any change: resolve the name, then read the description. A case expecting
  // just these two sends nothing back.
  const std::vector<std::string> home = {SK_ALL, ONE_HOME};
  // Expected requests for a changed home; the entries default to the unchanged ones, as settings
  // leave them alone.
  auto sent_home = [&](const std::string &props, const std::string &entries = HOME_ENTRIES) {
    // A copy, so that the line added for one case does not pile up in home for the next.
    auto v = home;
    v.push_back(modify(props, entries));
    return v;
  };
  // Whether anything is sent depends on the savepack too: with no setting given, home stays
  // unsent, while etc, which has no command before, is sent back as it was. A value beats its
  // removal form: dfilter=1 with filter=new leaves "new". dcmd_before=1 takes the command and its
  // switch away, while do_cmd_before=NO drops only the switch. OUI is the stored form, not an
  // accepted word. Settings that home lacked follow the old ones here.
  const FamilyCase cases[] = {
      {"nothing asked, both commands there: nothing sent", {"@PREF", "-savepack", "-modify", "-D", "name=home"}, nullptr, 0,
       "", "", home},
      {"no command before: the description goes back unchanged", {"@PREF", "-savepack", "-modify", "-D", "skid=2"},
       nullptr, 0, "", "", {SK_ALL, ONE_ETC, modify("NAME=\"etc\" SKID=\"2\"", "")}},
      {"a setting given with its removal form", {"@PREF", "-savepack", "-modify", "-D", "name=home", "dfilter=1",
       "filter=new"}, nullptr, 0, "", "",
       sent_home("s_fltr=\"new\" CMD_AFTER=\"a\" DO_CMD_BEFORE=\"OUI\" CMD_BEFORE=\"b\" NAME=\"home\" SKID=\"1\"")},
      {"removal forms", {"@PREF", "-savepack", "-modify", "-D", "name=home", "dfilter=1", "dcmd_before=1"}, nullptr, 0, "",
       "", sent_home("CMD_AFTER=\"a\" NAME=\"home\" SKID=\"1\"")},
      {"switches", {"@PREF", "-savepack", "-modify", "-D", "name=home", "do_cmd_before=NO", "do_cmd_after=YES",
       "retry=0", "symb_link=NO"}, nullptr, 0, "", "",
       sent_home("s_fltr=\"old\" CMD_AFTER=\"a\" CMD_BEFORE=\"b\" NAME=\"home\" SKID=\"1\" MAX_RETRY=\"0\" "
                 "s_folln=\"0\" DO_CMD_AFTER=\"OUI\"")},
      {"a refused switch", {"@PREF", "-savepack", "-modify", "-D", "name=home", "do_cmd_before=OUI"}, nullptr, 22, "",
       bad("do_cmd_before"), home},
      {"by identifier, spelled otherwise", {"@PREF", "-savepack", "-modify", "-D", "skid=02"}, nullptr, 22, "", bad("skid"),
       {SK_ALL}},
      {"unknown name", {"@PREF", "-savepack", "-modify", "-D", "name=nope", "skid=2"}, nullptr, 22, "", bad("name"),
       {SK_ALL}},
      {"nothing named", {"@PREF", "-savepack", "-modify", "-D", "comment=c"}, nullptr, 22, "", needed("name"), {SK_ALL}},
      {"validate: the description is still read", {"@PREF", "-savepack", "-modify", "-validate", "-D", "name=home",
       "comment=c"}, nullptr, 0, "", "", home},
  };
  for (const FamilyCase &c : cases) check(c);
}

// Entry parameters mean different things outside and inside an <ITEM> group. Outside, tree_name
// and dtree_name add and remove entries and other tree_ parameters have no effect; inside, a group
// describes one entry, found or added by its tree_name.
TEST_F(SavepackCommands, ModifyEntries) {
  const std::vector<std::string> home = {SK_ALL, ONE_HOME};
  // The counterpart of the helper in ModifySettings: here the properties stay as read and the
  // entries vary.
  auto sent_home = [&](const std::string &entries) {
    auto v = home;
    v.push_back(modify(HOME_PROPS, entries));
    return v;
  };
  // Outside a group srv:/home//user becomes srv!file:/home/user, and alpha:/var is brought to the
  // same form, so it matches the seeded alpha!file:/var. The name big is a savepack's, so its
  // entry also carries SKID 1f. Inside a group the name is taken as it stands, so an existing
  // entry is met only in its full stored form. New entries go before the old ones when given
  // outside, after them when given in a group.
  const FamilyCase cases[] = {
      {"outside groups: names normalised, in the order given",
       {"@PREF", "-savepack", "-modify", "-D", "name=home", "tree_name=srv:/home//user", "tree_name=big",
        "dtree_name=alpha:/var", "tree_family=1000"},
       nullptr, 0, "", "",
       sent_home("[FULLNAME=\"srv!file:/home/user\"] [SKID=\"1f\" FULLNAME=\"big\"] [FULLNAME=\"alpha!file:/home\"]")},
      {"outside groups, an entry parameter alone changes nothing",
       {"@PREF", "-savepack", "-modify", "-D", "name=home", "tree_family=1000"}, nullptr, 0, "", "", home},
      {"inside a group: the name as given, its settings stored",
       {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ntree_name=srv:/home//user\ntree_family=1000\ntree_symb_link=DEFAULT\ntree_retry=DEFAULT\n"
       "tree_do_cmd_before=YES\ntree_cmd_before=b\ntree_cmf_after=a\ntree_type=RAW\ntree_recovery=NO\n"
       "tree_compress=LZ3\n</ITEM>\n<ITEM>\ntree_name=alpha!file:/var\ndtree_filter=1\ntree_comment=c\n</ITEM>\n",
       0, "", "",
       sent_home("[FULLNAME=\"alpha!file:/home\"] [COMMENT=\"c\" FULLNAME=\"alpha!file:/var\"] "
                 "[s_cpres=\"LZ3_3_COMPRESS\" RECOVERY=\"0\" TYPE=\"RAW\" CMD_AFTER=\"a\" TREE_CMD_BEFORE=\"b\" "
                 "DO_CMD_BEFORE=\"OUI\" MAX_RETRY=\"DEFAULT\" s_folln=\"DEFAULT\" FAMILY=\"1000\" "
                 "FULLNAME=\"srv:/home//user\"]")},
      {"a group's dtree_name ends it, the entry removed",
       {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ntree_name=alpha!file:/var\ntree_comment=c\ndtree_name=alpha!file:/var\ntree_family=5\n"
       "</ITEM>\n",
       0, "", "", sent_home("[FULLNAME=\"alpha!file:/home\"]")},
      {"a group that only removes", {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ndtree_name=alpha!file:/home\n</ITEM>\n<ITEM>\ndtree_name=none\n</ITEM>\n", 0, "", "",
       sent_home("[s_fltr=\"x\" FULLNAME=\"alpha!file:/var\"]")},
      {"a group without tree_name is skipped", {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ntree_comment=c\n</ITEM>\ntree_name=alpha!file:/var\n", 0, "", "", home},
      {"a refused entry word", {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ntree_name=alpha!file:/var\ntree_symb_link=MAYBE\n</ITEM>\n", 22, "", bad("tree_symb_link"),
       home},
      {"tree_retry above 10", {"@PREF", "-savepack", "-modify", "-"},
       "name=home\n<ITEM>\ntree_name=alpha!file:/var\ntree_retry=11\n</ITEM>\n", 22, "", bad("tree_retry"), home},
  };
  // In a group dtree_name has the last word: the comment before it and the family after it are
  // dropped with the entry. Removing an unknown entry is no error, but the description is still
  // sent. Adding alpha!file:/var again outside a group changes nothing, so only the two reading
  // requests are expected. A refused entry word stops the command after reading, with nothing sent
  // back.
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(SavepackCommands, GetinfoPrintsTheTablesInOrder) {
  auto r = okuc({"-getinfo", "-savepack", "-modify"});
  EXPECT_EQ(r.status, 0);
  // Three names a row, padded to the longest name plus 3: tree_do_cmd_before has 18 letters, so
  // columns are 21 wide. The 30 names fill ten rows exactly, and a row of just the two-blank
  // indent follows. A longer parameter name would shift the whole table.
  EXPECT_EQ(r.out,
            "\nParameters list :\n----------------\n"
            "  name                 skid                 retry\n"
            "  compress             crypt                symb_link\n"
            "  allowed_fs           follow_fs            filter\n"
            "  inc_filter           exc_filter           cmd_before\n"
            "  do_cmd_before        cmd_after            do_cmd_after\n"
            "  comment              tree_name            tree_family\n"
            "  tree_priority        tree_chain           tree_cmd_before\n"
            "  tree_do_cmd_before   tree_cmf_after       tree_do_cmd_after\n"
            "  tree_comment         tree_retry           tree_compress\n"
            "  tree_crypt           tree_type            tree_allowed_fs\n"
            "  tree_follow_fs       tree_symb_link       tree_filter\n"
            "  tree_inc_filter      tree_exc_filter      tree_recovery\n"
            "  \n----------------\n");
  r = okuc({"-getinfo", "-savepack", "-modify", "-property", "tree_symb_link"});
  // A switch shows its two words in Value; the extra word DEFAULT is told only in the comment.
  EXPECT_EQ(r.out,
            "\nParameter information:\n----------------------\nParameter : tree_symb_link\nType      : boolean\n"
            "Value     : YES or NO\nComment   : DEFAULT value is also allowed\n----------------------\n");
  r = okuc({"-getinfo", "-savepack", "-modify", "-property", "tree_compress"});
  // Accepted words use the same layout: three a row, NO_COMPRESS with 11 letters making columns of
  // 14, and continuation rows indented by 12 to stand under the first value.
  EXPECT_EQ(r.out,
            "\nParameter information:\n----------------------\nParameter : tree_compress\nType      : string\n"
            "Value     : DEFAULT       LZ1_LZ3       LZ1\n            LZ3           NO_COMPRESS\n"
            "Comment   : Need more help. Try #okuc -usage -savepack -modify\n----------------------\n");
  r = okuc({"-getinfo", "-savepack", "-create"});
  // The longest name here is do_cmd_before, 13 letters, so columns are 16 wide. Fourteen names
  // leave the last row short, but do_cmd_after keeps its padding of four blanks.
  EXPECT_EQ(r.out,
            "\nParameters list :\n----------------\n"
            "  name            retry           compress\n"
            "  crypt           symb_link       follow_fs\n"
            "  allowed_fs      filter          inc_filter\n"
            "  exc_filter      cmd_before      do_cmd_before\n"
            "  cmd_after       do_cmd_after    \n----------------\n");
}

}  // namespace
