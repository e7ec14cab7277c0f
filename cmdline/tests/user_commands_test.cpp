// okuc's user and role commands end to end against the stand-in: output, status, the
// requests sent, and the password values kept on the server and out of the logs.
#include <filesystem>

#include "cmdline/tests/okuc_fixture.h"

namespace {

using okuctest::FamilyCase;
using okuctest::items;

class UserCommands : public okuctest::OkucFamily {
 protected:
  void SetUp() override {
    OkucFamily::SetUp();
    // The users entry has to stay first, since ModifyPasswords appends to inventory[0]. The user
    // bare has only NAME and ROLE, which gives the tests a user without EMAIL, NODE and PASSWORD.
    inventory = {{"users", standintest::seed_users() + items({{{"NAME", "bare"}, {"ROLE", "operator"}}})},
                 {"roles", items({{{"NAME", "administrator"}}, {{"NAME", "operator"}}})},
                 {"servers", items({{{"NAME", "localhost"}}, {{"NAME", "backup2"}}})}};
  }

  // The stored value of a user's property, "<none>" when absent.
  std::string stored(const std::string &user, const std::string &prop) {
    // Reads the file text itself, so what is compared is the value the server side kept and not
    // what a command printed.
    const std::string text = tree.read("standin/users");
    const std::string head = "\t\"NAME\"\t\"" + user + "\"\n";
    size_t at = text.find(head);
    // A missing user gives a different marker from a missing property, so a failed comparison
    // shows which of the two was absent.
    if (at == std::string::npos) return "<no user>";
    const size_t end = text.find("}\n", at);
    const std::string key = "\t\"" + prop + "\"\t\"";
    // Steps back from the NAME line to the start of its ITEM, so that a property written before
    // NAME is found as well.
    size_t p = text.rfind("ITEM", at);
    p = text.find(key, p);
    if (p == std::string::npos || p > end) return "<none>";
    p += key.size();
    return text.substr(p, text.find('"', p) - p);
  }
};

// Expected request records, compared as whole text. The number after the arrow is the answer's
// result: 0 here, and 1 in the test that locks a request.
const char USERS[] = "OKUTRANS USR_LIST_ALL v2 -> 0";
const char ROLES[] = "OKUTRANS ROLE_LIST_ALL v2 -> 0";
const char SERVERS[] = "OKUTRANS SERVER_LIST_ALL v2 L:{|} -> 0";
const char ONE_ADMIN[] = "OKUTRANS USR_LIST_ONE v2 T:\"admin\" -> 0";
// The complete error text for a rejected value: the message line followed by the usage hint. The
// name in brackets is the option blamed, which is not always the one typed: a wrong nopasswd is
// reported as passwd.
std::string bad(const char *param) {
  return "Error: Bad value for <" + std::string(param) + ">\n" + okuctest::HINT;
}
std::string need(const char *param) { return "Error: Parameter needed <" + std::string(param) + ">\n" + okuctest::HINT; }

TEST_F(UserCommands, ListAndRole) {
  // The request lists fix where each path stops. Listing all users under -validate sends nothing,
  // while naming a user or asking for roles still fetches the list to check against. The name
  // Admin fails because names match by exact letter case, and it fails before USR_LIST_ONE is
  // sent.
  const FamilyCase cases[] = {
      {"all users", {"@PREF", "-user", "-list"}, nullptr, 0, "name=admin\nname=oper\nname=bare\n", "", {USERS}},
      {"one user, four results", {"@PREF", "-user", "-list", "-D", "name=admin"}, nullptr, 0,
       "name=admin\nemail=admin@localhost\nrole=administrator\nnode=localhost\n", "", {USERS, ONE_ADMIN}},
      {"missing properties empty", {"@PREF", "-user", "-list", "-D", "name=bare"}, nullptr, 0,
       "name=bare\nemail=\nrole=operator\nnode=\n", "", {USERS, "OKUTRANS USR_LIST_ONE v2 T:\"bare\" -> 0"}},
      {"unknown user", {"@PREF", "-user", "-list", "-D", "name=Admin"}, nullptr, 22, "", bad("name"), {USERS}},
      {"validate, one", {"@PREF", "-user", "-list", "-validate", "-D", "name=admin"}, nullptr, 0, "", "", {USERS}},
      {"validate, all", {"@PREF", "-user", "-list", "-validate"}, nullptr, 0, "", "", {}},
      {"roles", {"@PREF", "-user", "-role"}, nullptr, 0, "name=administrator\nname=operator\n", "", {ROLES}},
      {"roles, validate", {"@PREF", "-user", "-role", "-validate"}, nullptr, 0, "", "", {ROLES}},
  };
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(UserCommands, ListWhenTheUserListFails) {
  // Both halves lock the first list request of a command but expect different reports. A failed
  // user list is reported as a bad name, because user_list tests the fetch and the lookup in one
  // condition. A failed role list gives no error line, because role_list just returns -1.
  reseed();
  locked("USR_LIST_ALL", 1);
  auto r = okuc({"@PREF", "-user", "-list", "-moreinfo", "-D", "name=admin"});
  EXPECT_EQ(r.status, 22);
  // Sixty characters cover exactly the two lines compared, 28 for the error line and 32 for the
  // exit value line, both counted with their line ends. The hint that follows is left out of the
  // comparison.
  EXPECT_EQ(r.err.substr(0, 60), "Error: Bad value for <name>\nExiting with error value: [203]\n");
  // The single record shows that USR_LIST_ONE is not tried once the list has failed.
  EXPECT_EQ(sent(), std::vector<std::string>{"OKUTRANS USR_LIST_ALL v2 -> 1"});
  reseed();
  locked("ROLE_LIST_ALL", 1);
  r = okuc({"@PREF", "-user", "-role", "-moreinfo"});
  EXPECT_EQ(r.status, 22);
  EXPECT_EQ(r.err, "Exiting with error value: [200]\nokuc : Perhaps you should try , okuc -usage -user -role\n");
}

TEST_F(UserCommands, CreateAndDelete) {
  // The request lists follow the order of the checks in user_create: roles, name, role, node, then
  // passwords. A missing name or node therefore shows only ROLES, while a password error shows
  // ROLES and SERVERS. A validated create makes both fetches and stops short of USR_CREATE. Delete
  // fetches the users before it looks for a name, so even the run without one shows USERS.
  const FamilyCase cases[] = {
      {"create without passwd: empty PASSWORD whatever vpasswd holds",
       {"@PREF", "-user", "-create", "-D", "name=bob", "role=operator", "node=backup2", "vpasswd=x"}, nullptr, 0, "", "",
       {ROLES, SERVERS, "OKUTRANS USR_CREATE v2 L:{NAME=\"bob\" ROLE=\"operator\" NODE=\"backup2\" EMAIL=\"\" PASSWORD=***|} -> 0"}},
      {"create with passwords that differ",
       {"@PREF", "-user", "-create", "-D", "name=bob", "role=operator", "node=backup2", "passwd=a", "vpasswd=b"}, nullptr,
       22, "", bad("vpasswd"), {ROLES, SERVERS}},
      {"create without vpasswd", {"@PREF", "-user", "-create", "-D", "name=bob", "role=operator", "node=backup2", "passwd=a"},
       nullptr, 22, "", need("vpasswd"), {ROLES, SERVERS}},
      {"create, role in other letter case", {"@PREF", "-user", "-create", "-D", "name=bob", "role=Operator", "node=backup2"},
       nullptr, 22, "", bad("role"), {ROLES}},
      {"create, node in other letter case", {"@PREF", "-user", "-create", "-D", "name=bob", "role=operator", "node=Backup2"},
       nullptr, 22, "", bad("node"), {ROLES, SERVERS}},
      {"create without name", {"@PREF", "-user", "-create", "-D", "role=operator"}, nullptr, 22, "", need("name"), {ROLES}},
      {"create without role", {"@PREF", "-user", "-create", "-D", "name=bob"}, nullptr, 22, "", need("role"), {ROLES}},
      {"create without node", {"@PREF", "-user", "-create", "-D", "name=bob", "role=operator"}, nullptr, 22, "",
       need("node"), {ROLES}},
      {"create, validate", {"@PREF", "-user", "-create", "-validate", "-D", "name=bob", "role=operator", "node=backup2",
       "passwd=a", "vpasswd=a"}, nullptr, 0, "", "", {ROLES, SERVERS}},
      {"delete", {"@PREF", "-user", "-delete", "-D", "name=oper"}, nullptr, 0, "", "",
       {USERS, "OKUTRANS USR_REMOVE v2 T:\"oper\" -> 0"}},
      {"delete, unknown", {"@PREF", "-user", "-delete", "-D", "name=Oper"}, nullptr, 22, "", bad("name"), {USERS}},
      {"delete without name", {"@PREF", "-user", "-delete"}, nullptr, 22, "", need("name"), {USERS}},
      {"delete, validate", {"@PREF", "-user", "-delete", "-validate", "-D", "name=oper"}, nullptr, 0, "", "", {USERS}},
  };
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(UserCommands, CreateStoresTheCryptValue) {
  reseed();
  auto r = okuc({"@PREF", "-user", "-create", "-D", "name=bob", "role=operator", "node=localhost", "email=b@x",
                 "passwd=pa55", "vpasswd=pa55"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The request records show the password only as ***, so the value is checked where the server
  // keeps it. It must equal the crypt value of pa55, not the text itself.
  EXPECT_EQ(stored("bob", "PASSWORD"), standintest::password_value("pa55"));
  EXPECT_EQ(stored("bob", "EMAIL"), "b@x");
}

TEST_F(UserCommands, Modify) {
  // The common start of the update records. Each one lists all five properties, because a
  // modification sends the whole description and not just the changed part.
  const std::string head = "OKUTRANS USR_UPDATE v2 L:{";
  // Every case that gets past the name check shows ONE_ADMIN or its equivalent for bare, since the
  // stored description is the base of the change. SERVERS appears only when node is given. In the
  // vnewpasswd mismatch case passwd is right, so only the mismatch can cause the failure. The user
  // bare has no NODE, which ends the command with the hint alone and no error line.
  const FamilyCase cases[] = {
      {"only name: nothing sent", {"@PREF", "-user", "-modify", "-D", "name=admin"}, nullptr, 0, "", "",
       {USERS, ROLES, ONE_ADMIN}},
      {"email", {"@PREF", "-user", "-modify", "-D", "name=admin", "email=a@b"}, nullptr, 0, "", "",
       {USERS, ROLES, ONE_ADMIN,
        head + "NAME=\"admin\" ROLE=\"administrator\" NODE=\"localhost\" EMAIL=\"a@b\" PASSWORD=***|} -> 0"}},
      {"newpasswd without passwd", {"@PREF", "-user", "-modify", "-D", "name=admin", "newpasswd=n", "vnewpasswd=n"},
       nullptr, 22, "", need("passwd"), {USERS, ROLES, ONE_ADMIN}},
      {"newpasswd without vnewpasswd", {"@PREF", "-user", "-modify", "-D", "name=admin", "newpasswd=n", "passwd=secret"},
       nullptr, 22, "", need("vnewpasswd"), {USERS, ROLES, ONE_ADMIN}},
      {"vnewpasswd differs", {"@PREF", "-user", "-modify", "-D", "name=admin", "newpasswd=n", "vnewpasswd=m",
       "passwd=secret"}, nullptr, 22, "", bad("vnewpasswd"), {USERS, ROLES, ONE_ADMIN}},
      {"wrong current password", {"@PREF", "-user", "-modify", "-D", "name=admin", "newpasswd=n", "vnewpasswd=n",
       "passwd=Secret"}, nullptr, 22, "", bad("passwd"), {USERS, ROLES, ONE_ADMIN}},
      {"nopasswd wrong", {"@PREF", "-user", "-modify", "-D", "name=admin", "nopasswd=guess"}, nullptr, 22, "",
       bad("passwd"), {USERS, ROLES, ONE_ADMIN}},
      {"role in other letter case", {"@PREF", "-user", "-modify", "-D", "name=admin", "role=Operator"}, nullptr, 22, "",
       bad("role"), {USERS, ROLES, ONE_ADMIN}},
      {"node checked against a fresh server list", {"@PREF", "-user", "-modify", "-D", "name=admin", "node=backup2"},
       nullptr, 0, "", "",
       {USERS, ROLES, ONE_ADMIN, SERVERS,
        head + "NAME=\"admin\" ROLE=\"administrator\" NODE=\"backup2\" EMAIL=\"admin@localhost\" PASSWORD=***|} -> 0"}},
      {"unknown node", {"@PREF", "-user", "-modify", "-D", "name=admin", "node=other"}, nullptr, 22, "",
       bad("node"), {USERS, ROLES, ONE_ADMIN, SERVERS}},
      {"unknown user", {"@PREF", "-user", "-modify", "-D", "name=nobody"}, nullptr, 22, "", bad("name"),
       {USERS, ROLES}},
      {"user lacking properties: fails without a code of its own", {"@PREF", "-user", "-modify", "-D", "name=bare",
       "email=x"}, nullptr, 22, "", okuctest::HINT, {USERS, ROLES, "OKUTRANS USR_LIST_ONE v2 T:\"bare\" -> 0"}},
      {"validate still fetches the user", {"@PREF", "-user", "-modify", "-validate", "-D", "name=admin", "email=a@b"},
       nullptr, 0, "", "", {USERS, ROLES, ONE_ADMIN}},
  };
  for (const FamilyCase &c : cases) check(c);
}

TEST_F(UserCommands, ModifyPasswords) {
  // carol needs all four properties that user_modify copies, or the command would fail as it does
  // for bare. Her EMAIL is empty but present, which is enough. Her password is known, so the
  // checks of the current password can succeed.
  inventory[0].second += items({{{"NAME", "carol"}, {"ROLE", "operator"}, {"NODE", "localhost"}, {"EMAIL", ""},
                                  {"PASSWORD", standintest::password_value("secret")}}});
  reseed();
  auto r = okuc({"@PREF", "-user", "-modify", "-D", "name=carol", "passwd=secret", "newpasswd=n3w", "vnewpasswd=n3w"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stored("carol", "PASSWORD"), standintest::password_value("n3w"));
  // newpasswd and nopasswd together, each checked against the current password.
  r = okuc({"@PREF", "-user", "-modify", "-D", "name=carol", "passwd=secret", "newpasswd=x", "vnewpasswd=x",
            "nopasswd=secret"});
  // The first run already changed the password to n3w and there was no reseed, so secret no longer
  // matches and the command is refused.
  EXPECT_EQ(r.status, 22);
  reseed();
  r = okuc({"@PREF", "-user", "-modify", "-D", "name=carol", "passwd=secret", "newpasswd=x", "vnewpasswd=x",
            "nopasswd=secret"});
  EXPECT_EQ(r.status, 0) << r.err;
  // After the reseed both checks pass against secret. The crypt value of x is put in the list
  // first and nopasswd then replaces it with an empty one, so the empty value is what gets stored.
  EXPECT_EQ(stored("carol", "PASSWORD"), "");
  // No log of either side holds a password or its crypt value.
  reseed();
  r = okuc({"@PREF", "-user", "-modify", "-D", "name=carol", "passwd=secret", "newpasswd=n3w", "vnewpasswd=n3w"});
  EXPECT_EQ(r.status, 0) << r.err;
  standintest::AsRoot root;
  // The new password in clear and the crypt values from after and before the change. The crypt
  // values count too, since the modification list carries them.
  const std::string secrets[] = {"n3w", standintest::password_value("n3w"), standintest::password_value("secret")};
  // Counts the log files that contain the modification list. Without it the search for secrets
  // would also pass if nothing had been logged at all.
  size_t logs = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(tree.root())) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find("/standin/users") != std::string::npos) continue;
    // The test is on the whole path, so a file in a directory with .log in its name is searched
    // too.
    if (path.find(".lg") == std::string::npos && path.find(".log") == std::string::npos) continue;
    const std::string text = testsupport::read_file(path);
    // The comparison adds 1 for a file that holds the heading, however often it occurs there.
    logs += text.find("NEWLIST :") != std::string::npos;
    for (const auto &s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << path << " holds " << s;
  }
  EXPECT_EQ(logs, 1u);  // the modification list was logged, masked
}

TEST_F(UserCommands, GetinfoPrintsTheTables) {
  auto r = okuc({"-getinfo", "-user", "-create"});
  EXPECT_EQ(r.status, 0);
  // The names come in the order of usrcreate_proptab, three to a row. Its six names fill two rows,
  // and the expected text then has a line of just two spaces before the closing rule. Reordering
  // or extending the table changes this text.
  EXPECT_EQ(r.out, "\nParameters list :\n----------------\n  name      role      node\n  email     passwd    vpasswd\n  \n"
                   "----------------\n");
}

}  // namespace
