// The savepack element windows: the path, command and digits rules and the element
// option mappings without X; then against the stand-in, an element's options saved
// with the whole savepack and loaded again (and refused zones, and no right), a tree
// typed and a savepack reference added through the new-element window, the advanced
// options of a tree and of a reference, and the trees view of another savepack.
#include "console/config/savepack_elements.h"

#include <map>

#include "console/config/savepack_nav.h"

#include "console/config/savepacks.h"
#include "console/config/tests/savepack_fixture.h"
#include "guikit/gbutton.h"
#include "guikit/gmenu.h"
#include "guikit/gzone.h"

namespace {
using namespace spk;
using configtest::item;

// The table runs three rules through one function pointer type. The path rows accept a bare word,
// or a slash only after a colon with something before it: "srv:a/b" passes while "a/b:c" and ":x"
// do not. The command rows want both a colon and a slash, so "srv:x" and "/bin/x" fail, but
// "/bin/x:" passes because the order is not part of the rule. Digits means no sign and no space.
// Empty text passes all three, so a zone that must be filled needs a check of its own.
TEST(SavepackRules, PathCommandAndDigits) {
  struct Case {
    bool (*rule)(std::string_view);
    const char *text;
    bool ok;
  };
  const Case cases[] = {
      {spk_path_ok, "srv:/home", true},    {spk_path_ok, "word", true},       {spk_path_ok, "", true},
      {spk_path_ok, "srv:a/b", true},      {spk_path_ok, "/home", false},     {spk_path_ok, "a/b", false},
      {spk_path_ok, "a/b:c", false},       {spk_path_ok, ":x", false},        {spk_path_ok, ":", false},
      {spk_command_ok, "srv:/bin/x", true}, {spk_command_ok, "/bin/x:", true}, {spk_command_ok, "", true},
      {spk_command_ok, "x", false},        {spk_command_ok, "srv:x", false},  {spk_command_ok, "/bin/x", false},
      {spk_digits_ok, "007", true},        {spk_digits_ok, "", true},         {spk_digits_ok, "-1", false},
      {spk_digits_ok, "1 2", false},       {spk_digits_ok, "a", false},       {spk_digits_ok, "+3", false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.rule(c.text), c.ok) << c.text;
  // The path rule as the windows call it: -1 for a valid path.
  EXPECT_EQ(check_spktree(""), -1);
  EXPECT_EQ(check_spktree("srv:/home"), -1);
  // The result is not a bool: a refused path gives 0 and a valid one gives -1, which counts as
  // true in a condition, so callers have to compare it with -1.
  EXPECT_EQ(check_spktree("/home"), 0);
}

// What the zones of a window hold in these tests, and the check boxes that are on.
std::map<std::string, std::string> zones;
// The store functions take plain function pointers, which can capture nothing, so the window's
// content sits in these two variables. Every case has to assign both, or it would see what the
// previous case left. A box is 1 when on and 2 when off.
std::map<std::string, int> boxes;
// A zone that is absent and one that is empty both come back as nullptr, so a case can leave a
// zone out to mean empty. The pointer returned belongs to the map and is good only until zones is
// next assigned.
const char *zone_of(const char *z) {
  auto found = zones.find(z);
  return found == zones.end() || found->second.empty() ? nullptr : found->second.c_str();
}
// A box no case mentions reads as 2, off. The count comes first because operator[] alone would
// insert the name with the value 0, which is neither state.
int box_of(const char *b) { return boxes.count(b) ? boxes[b] : 2; }

// The element's properties, "NAME=value;" in name order.
std::string props(plist_elem *e) {
  // Going through a sorted map makes the expected strings independent of the order in which
  // properties were added or modified. A property without a value prints as an empty one.
  std::map<std::string, std::string> all;
  for (plist_prop *p = e->props; p; p = p->next) all[p->name] = p->value ? p->value : "";
  std::string s;
  for (const auto &[n, v] : all) s += n + "=" + v + ";";
  return s;
}

// The element is added to the list given, so the tests release it by freeing that list and never
// by itself.
plist_elem *element(plist *l, std::initializer_list<std::pair<const char *, const char *>> pairs) {
  plist_elem *e = xaddelem(l);
  for (const auto &[n, v] : pairs) xmodprop(e, n, v);
  return e;
}

// Each case builds a one-element list, stores the window into it and compares the complete set of
// properties. A property wrongly kept therefore fails a case just as a missing one does.
TEST(SavepackElementOptions, OptionsWindowMapping) {
  struct Case {
    const char *what;
    // The list refers to an array that lives as long as the cases table, because Case is an
    // aggregate initialized in place from braces. Giving Case a constructor that takes the list
    // would end that array's life early and leave this member dangling.
    std::initializer_list<std::pair<const char *, const char *>> before;
    std::map<std::string, std::string> zones;
    std::map<std::string, int> boxes;
    const char *after;
  };
  // The zones as the window fills them for a tree without options.
  const std::map<std::string, std::string> plain = {
      {"spktreeopt_zl5", "0"},          {"spktreeopt_zlpriority", "50"}, {"spktreeopt_zlchain", "0"},
      {"spktreeopt_zname", "srv:/a"},   {"spktreeopt_xzcomp", "DEFAULT"}, {"spktreeopt_xzcryp", "DEFAULT"},
      {"spktreeopt_xztype", "TREE"}};
  // Works on a copy of the plain zones, so a case names only what differs. A name not in plain,
  // such as spktreeopt_zl2, is added; the zones still unnamed read as empty.
  auto with = [&](std::map<std::string, std::string> changed) {
    std::map<std::string, std::string> z = plain;
    for (auto &[k, v] : changed) z[k] = v;
    return z;
  };
  // Defaults are recognized by their text, not their number: "0" removes FAMILY and "50" removes
  // PRIORITY, while "00" and "050" are stored as typed. The type TREE is likewise expressed by
  // having no TYPE, and it drops both object commands even when the zone still holds one. RAW
  // leaves those commands alone. For a reference the path, kind and compression zones are ignored,
  // but the comment is stored and a FAMILY shown as "0" is still removed.
  const Case cases[] = {
      {"shown defaults remove", {{"FULLNAME", "srv:/a"}, {"FAMILY", "2"}, {"PRIORITY", "10"}, {"CHAIN", "4"}},
       plain, {}, "FULLNAME=srv:/a;"},
      {"empty zones remove", {{"FULLNAME", "srv:/a"}, {"FAMILY", "2"}, {"COMMENT", "c"}, {"s_cpres", "NO_COMPRESS"}},
       with({{"spktreeopt_zl5", ""}, {"spktreeopt_xzcomp", ""}}), {}, "FULLNAME=srv:/a;"},
      {"a zero with a leading zero is stored", {{"FULLNAME", "srv:/a"}},
       with({{"spktreeopt_zl5", "00"}, {"spktreeopt_zlpriority", "050"}, {"spktreeopt_xzcryp", "DES_CRYPT"}}), {},
       "FAMILY=00;FULLNAME=srv:/a;PRIORITY=050;s_cryp=DES_CRYPT;"},
      {"the path made a unix path", {{"FULLNAME", "srv:/a"}}, with({{"spktreeopt_zname", "srv:\\b\\\\c//d"}}), {},
       "FULLNAME=srv:/b/c/d;"},
      {"a command run or not, an empty one removed with its box",
       {{"FULLNAME", "srv:/a"}, {"CMD_AFTER", "h:/x"}, {"DO_CMD_AFTER", "OUI"}},
       with({{"spktreeopt_zl2", "h:/pre"}}), {{"spktreeopt_cb1", 1}, {"spktreeopt_cb2", 1}},
       "CMD_BEFORE=h:/pre;DO_CMD_BEFORE=OUI;FULLNAME=srv:/a;"},
      {"a command whose box is off", {{"FULLNAME", "srv:/a"}, {"DO_CMD_BEFORE", "OUI"}},
       with({{"spktreeopt_zl2", "h:/pre"}}), {}, "CMD_BEFORE=h:/pre;FULLNAME=srv:/a;"},
      {"an object turned into a tree",
       {{"FULLNAME", "db"}, {"TYPE", "OBJECT"}, {"s_objbk", "h:/dump"}, {"s_objrst", "h:/load"}},
       with({{"spktreeopt_zname", "db"}, {"spktreeopt_zl_bobj", "h:/dump"}}), {}, "FULLNAME=db;"},
      {"an object turned into another kind",
       {{"FULLNAME", "db"}, {"TYPE", "OBJECT"}, {"s_objbk", "h:/dump"}, {"s_objrst", "h:/load"}},
       with({{"spktreeopt_zname", "db"}, {"spktreeopt_xztype", "RAW"}}), {},
       "FULLNAME=db;TYPE=RAW;s_objbk=h:/dump;s_objrst=h:/load;"},
      {"an object loses the tree expressions",
       {{"FULLNAME", "db"}, {"s_fltr", "f"}, {"s_rexi", "i"}, {"s_rexe", "e"}, {"s_objrst", "h:/old"}},
       with({{"spktreeopt_zname", "db"}, {"spktreeopt_xztype", "OBJECT"}, {"spktreeopt_zl_bobj", "h:/dump"}}), {},
       "FULLNAME=db;TYPE=OBJECT;s_objbk=h:/dump;"},
      {"a reference keeps its name and kind", {{"FULLNAME", "other"}, {"SKID", "2"}, {"FAMILY", "1"}},
       with({{"spktreeopt_zname", "srv:/x"}, {"spktreeopt_xztype", "OBJECT"}, {"spktreeopt_xzcomp", "NO_COMPRESS"},
             {"spktreeopt_zl1", "ref"}}),
       {}, "COMMENT=ref;FULLNAME=other;SKID=2;"},
  };
  for (const Case &c : cases) {
    plist *l = newlist();
    plist_elem *e = element(l, c.before);
    zones = c.zones;
    boxes = c.boxes;
    // The function reaches the window only through the two lookups, which is what lets the mapping
    // be tested without opening a display.
    spk_store_treeopt(e, zone_of, box_of);
    EXPECT_EQ(props(e), c.after) << c.what;
    freelist(l);
  }
  // A path written is the current tree's name; a reference's is not.
  zones = with({{"spktreeopt_zname", "srv:/new"}});
  plist *l = newlist();
  // Besides changing the element, the store sets the global curtreename, which the windows use to
  // find the tree again after a save and reload.
  spk_store_treeopt(element(l, {{"FULLNAME", "srv:/a"}}), zone_of, box_of);
  EXPECT_STREQ(curtreename, "srv:/new");
  // The reference's own FULLNAME is "other", so curtreename would show it here if storing a
  // reference touched the current name.
  spk_store_treeopt(element(l, {{"FULLNAME", "other"}, {"SKID", "2"}}), zone_of, box_of);
  EXPECT_STREQ(curtreename, "srv:/new");
  freelist(l);
}

// Same method as the options test, but the marker for "no property" differs: here it is the word
// DEFAULT, so a "0" chosen for FOLLOWFS is a real value and is stored. In the options window a "0"
// in the FAMILY zone removes the property.
TEST(SavepackElementOptions, AdvancedWindowMapping) {
  struct Case {
    const char *what;
    std::initializer_list<std::pair<const char *, const char *>> before;
    std::map<std::string, std::string> zones;
    // 1 must give RECOVERY=1 and 2 must give RECOVERY=0 for a tree. For an object the box is
    // ignored, and the RECOVERY it already had stays.
    int recovery_box;
    const char *after;
  };
  // The six choices stand at DEFAULT and two of the three expressions are filled. The empty third
  // one is what removes the old s_rexe in the first case, and the filled ones show that an object
  // does not pick up s_fltr or s_rexi.
  const std::map<std::string, std::string> shown = {
      {"spktreeadvopt_xzretry", "DEFAULT"}, {"spktreeadvopt_xzsymb", "DEFAULT"}, {"spktreeadvopt_xzfolfs", "DEFAULT"},
      {"spktreeadvopt_xzfs", "DEFAULT"},    {"spktreeadvopt_xzatime", "DEFAULT"}, {"spktreeadvopt_xzposixacl", "DEFAULT"},
      {"spktreeadvopt_zl_find", "f"},       {"spktreeadvopt_zl_irex", "i"},      {"spktreeadvopt_zl_erex", ""}};
  auto with = [&](std::map<std::string, std::string> changed) {
    std::map<std::string, std::string> z = shown;
    for (auto &[k, v] : changed) z[k] = v;
    return z;
  };
  const Case cases[] = {
      {"a tree: DEFAULT removes, RECOVERY always written",
       {{"FULLNAME", "srv:/a"}, {"MAX_RETRY", "4"}, {"s_folln", "1"}, {"s_rexe", "old"}}, shown, 2,
       "FULLNAME=srv:/a;RECOVERY=0;s_fltr=f;s_rexi=i;"},
      {"a tree with values", {{"FULLNAME", "srv:/a"}, {"TYPE", "TREE"}},
       with({{"spktreeadvopt_xzretry", "3"}, {"spktreeadvopt_xzfs", "ALL_FS"}, {"spktreeadvopt_xzfolfs", "0"}}), 1,
       "FOLLOWFS=0;FULLNAME=srv:/a;MAX_RETRY=3;RECOVERY=1;TYPE=TREE;s_allowedfs=ALL_FS;s_fltr=f;s_rexi=i;"},
      {"an object: the retries only", {{"FULLNAME", "db"}, {"TYPE", "OBJECT"}, {"RECOVERY", "1"}},
       with({{"spktreeadvopt_xzretry", "5"}, {"spktreeadvopt_xzfs", "ALL_FS"}}), 2,
       "FULLNAME=db;MAX_RETRY=5;RECOVERY=1;TYPE=OBJECT;"},
      {"a reference: nothing", {{"FULLNAME", "other"}, {"SKID", "2"}}, with({{"spktreeadvopt_xzretry", "5"}}), 1,
       "FULLNAME=other;SKID=2;"},
  };
  for (const Case &c : cases) {
    plist *l = newlist();
    plist_elem *e = element(l, c.before);
    zones = c.zones;
    // The whole map is replaced, so the recovery box is the only one known and a lookup of another
    // name would read as off.
    boxes = {{"spktreeadvopt_okudr_check", c.recovery_box}};
    spk_store_treeadvopt(e, zone_of, box_of);
    EXPECT_EQ(props(e), c.after) << c.what;
    freelist(l);
  }
}

class SavepackElements : public configtest::SavepackScreens {
 protected:
  void SetUp() override {
    SavepackScreens::SetUp();
    // A fatal failure inside the base SetUp only returns from that function, so it has to be
    // looked for here before anything more is seeded.
    if (HasFatalFailure()) return;
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "demo-spk"}, {"s_cpres", "LZ1_COMPRESS"}, {"X_SERVER_ONLY", "kept"}}) +
                          item({{"SKID", "2"}, {"NAME", "other-spk"}}) + item({{"SKID", "3"}, {"NAME", "third-spk"}}));
    // The file's suffix is the savepack's SKID: this is the content of other-spk, loaded by the
    // trees view test. The trees of demo-spk come from the base fixture's savepacks.1.
    seed("savepacks.2", item({{"FULLNAME", "127.0.0.1:/home"}}));
    // LAST equals the highest SKID seeded above, 3, and has to follow if another savepack is
    // added.
    seed("counters", item({{"NAME", "savepacks"}, {"LAST", "3"}}));
  }

  // demo-spk loaded and its contents window open.
  void contents() {
    // The order matters: the list needs a logged-in session, choose() needs the list filled, and
    // the contents window shows whatever savepack choose() has finished loading.
    login();
    open_list();
    choose("demo-spk");
    open("spk2_win");
  }
  // The element of that name made current in the contents and its window opened.
  void open_on(const char *fullname, const char *window) {
    // The search is on FULLNAME, so a reference is found as "other-spk", although the list
    // displays it as "Savepack: other-spk".
    plist_elem *e = xlefind(get_list_struct("spk2_list", 0), fullname, "FULLNAME");
    ASSERT_NE(e, nullptr) << fullname;
    sellist_setcurelem("spk2_sel", e);
    // The selection reaches cur_elem2 through the event loop. Opening the window before that would
    // fill it from the element that was current earlier.
    ASSERT_TRUE(run_until([&] { return cur_elem2 && !std::strcmp(elem_text(cur_elem2, "FULLNAME"), fullname); }));
    open(window);
    settle(200);
  }
  // OK as the button gives it: every shown zone checked first.
  void ok(const char *window) { upost_msg(GM_VALIDATE, window, window, 0, 0); }
  // What a button of a screen does when it is released: its item's function. (The
  // screens open inside the server window, which is smaller than they are under
  // test, so a pointer cannot reach every button.)
  void press(const char *button) {
    gui_button *b = as_button(name_to_object(button, 0));
    // Stops here when the name is not a button or the button has no item, since the next line
    // dereferences both. Buttons without an item go through push().
    ASSERT_TRUE(b && b->param) << button;
    ASSERT_EQ(execute_item(&b->header, b->param), -1) << button;
  }
  // A button without item pressed and released: its window hears of it.
  void push(const char *button) {
    gui_object *b = name_to_object(button, 0);
    ASSERT_NE(b, nullptr) << button;
    button_press(b);
    button_release(b, 1);
  }
  // The first element of the last savepack sent.
  std::string sent_element(size_t k = 0) {
    // In a request the savepack's own properties come first and each element follows in brackets,
    // as in L:{SKID="1"|[FULLNAME="a"] [FULLNAME="b"]}. With k = 0 the result is [FULLNAME="a"]
    // and with k = 1 [FULLNAME="b"], brackets included. When there are fewer elements the result
    // is empty.
    const std::string line = last_line("SK_MODIFY");
    size_t at = line.find('[');
    for (size_t i = 0; i < k && at != std::string::npos; ++i) at = line.find('[', at + 1);
    if (at == std::string::npos) return "";
    return line.substr(at, line.find(']', at) - at + 1);
  }
  // How many times the console logged the text (the information panel's lines).
  size_t logged(const std::string &text) {
    // The log grows through the whole test, so the count includes earlier messages. A caller
    // expecting one new message compares with a count taken beforehand, or uses a text that occurs
    // nowhere else in the test.
    const std::string log = console_log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::string current_shown() {
    // Reads NAME, the displayed text, and not FULLNAME: a tree gives its path, a reference gives
    // "Savepack: " and the name. Polling this tells when a reload has restored the current line.
    plist_elem *cur = sellist_getcurelem("spk2_sel");
    const char *n = elem_text(cur, "NAME");
    return n ? n : "";
  }
};

// The three parts share one session, and the request counts run on from one to the next: no
// SK_MODIFY after the refusals, one after the save, and still one after the attempt without the
// right.
TEST_F(SavepackElements, OptionsSavedWholeWithRefusedZonesAndWithoutRight) {
  contents();
  open_on("127.0.0.1:/etc", "spktreeopt_win");
  // Filled from the element, shown defaults where it has nothing; a tree hides the
  // object zones.
  EXPECT_EQ(zone("spktreeopt_zl5"), "3");
  // The seeded element has FAMILY 3 but no PRIORITY, so the 3 above is its own value and this 50
  // is the window's default.
  EXPECT_EQ(zone("spktreeopt_zlpriority"), "50");
  EXPECT_EQ(zone("spktreeopt_zname"), "127.0.0.1:/etc");
  EXPECT_EQ(zone("spktreeopt_xzcomp"), "DEFAULT");
  EXPECT_EQ(zone("spktreeopt_xztype"), "TREE");
  EXPECT_FALSE(shown("spktreeopt_zl_bobj"));
  EXPECT_EQ(get_state("spktreeopt_cb1"), 2);

  // Refused zones: the message, the window kept open, nothing sent.
  struct Refusal {
    const char *zone, *text, *message;
  };
  const Refusal refusals[] = {
      {"spktreeopt_zl2", "pre.sh", "The command is not valid"},
      {"spktreeopt_zl4", "srv:post", "The command is not valid"},
      {"spktreeopt_zl5", "-1", "The value is not valid"},
      {"spktreeopt_zlpriority", "1 2", "The value is not valid"},
      {"spktreeopt_zname", "/etc", "The path /etc is not valid"},
  };
  for (const Refusal &r : refusals) {
    // The good value is put back at the end of each round. OK checks every shown zone, so a bad
    // one left behind could be reported in place of the zone under test.
    const std::string before = zone(r.zone);
    const size_t shown_before = logged(r.message);
    set_zonecont(r.zone, r.text);
    ok("spktreeopt_win");
    ASSERT_TRUE(run_until([&] { return logged(r.message) == shown_before + 1; })) << r.zone;
    // The wait above ends at the first new message. Letting the loop run a little longer and
    // counting again catches a message given twice for one refusal.
    settle(100);
    EXPECT_EQ(logged(r.message), shown_before + 1) << r.zone;
    // A refusal moves the keyboard focus to the offending zone, which tells the two command zones
    // apart although their message is the same.
    EXPECT_TRUE(focus && !std::strcmp(focus->name, r.zone)) << r.zone;
    EXPECT_TRUE(shown("spktreeopt_win"));
    set_zonecont(r.zone, before.c_str());
  }
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);

  // Changed and OK: the whole savepack, with what no window shows, then loaded again.
  set_zonecont("spktreeopt_zl5", "0");
  set_zonecont("spktreeopt_zl1", "configs");
  set_zonecont("spktreeopt_xzcomp", "LZ3_3_COMPRESS");
  set_zonecont("spktreeopt_zl2", "127.0.0.1:/bin/pre");
  set_state("spktreeopt_cb1", 1);
  ok("spktreeopt_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  // The first SK_LIST_ONE came from choosing the savepack, the second is the reload that follows a
  // successful save.
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2)) << requests();
  EXPECT_FALSE(shown("spktreeopt_win"));
  const std::string sent = last_line("SK_MODIFY");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(sent.rfind("OKUTRANS SK_MODIFY v2 L:{", 0), 0u) << sent;
  EXPECT_NE(sent.find("X_SERVER_ONLY=\"kept\""), std::string::npos) << sent;
  EXPECT_NE(sent.find("[FULLNAME=\"127.0.0.1:/data\"]"), std::string::npos) << sent;
  EXPECT_NE(sent.find("SKID=\"2\""), std::string::npos) << sent;
  // The edited element is the last of the three seeded and keeps its place, so the last bracket
  // opens it. Cutting there keeps the checks below from matching another element's properties.
  const std::string etc = sent.substr(sent.rfind('['));
  for (const char *part : {"FULLNAME=\"127.0.0.1:/etc\"", "COMMENT=\"configs\"", "s_cpres=\"LZ3_3_COMPRESS\"",
                           "CMD_BEFORE=\"127.0.0.1:/bin/pre\"", "DO_CMD_BEFORE=\"OUI\""})
    EXPECT_NE(etc.find(part), std::string::npos) << part << " in " << etc;
  EXPECT_EQ(etc.find("FAMILY"), std::string::npos) << etc;
  EXPECT_EQ(etc.find("PRIORITY"), std::string::npos) << etc;
  ASSERT_TRUE(run_until([this] { return current_shown() == "127.0.0.1:/etc"; })) << names("spk2_list");

  // Without the right: the zones cannot be edited and OK sends nothing.
  sk_modify = false;
  open_on("127.0.0.1:/data", "spktreeopt_win");
  EXPECT_FALSE(zone_is_editable(name_to_object("spktreeopt_zl1", 0)));
  // Setting the content from code works on a zone the user cannot edit. It gives OK a real
  // difference to save, so that sending nothing is due to the right alone.
  set_zonecont("spktreeopt_zl1", "local only");
  upost_msg(GM_OK, "spktreeopt_win", "spktreeopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spktreeopt_win"); }));
  // Nothing can be waited for when no request is expected, so the loop is given time in which a
  // wrong one would show up.
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 1u);
  EXPECT_EQ(spkname_modified[0], '\0');
}

TEST_F(SavepackElements, NewTreeAndReference) {
  contents();
  // The savepack being edited, demo-spk, is not offered, so it cannot be chosen as a reference to
  // itself.
  EXPECT_EQ(names("spkspklist"), "other-spk;third-spk;");

  // A tree typed: a path without its host refused, then one with backslashes and a
  // doubled separator added at the head and current after the reload.
  open("createtree_win");
  EXPECT_EQ(zone("createtree_xztype"), "TREE");
  EXPECT_FALSE(shown("createtree_xzspk"));
  EXPECT_FALSE(shown("createtree_zl_bobj"));
  point_at("createtree_win");
  set_keyboardfocus("createtree_zname");
  ASSERT_TRUE(run_until([] { return focus && !std::strcmp(focus->name, "createtree_zname"); }));
  // The pointer and focus changes are X requests. XSync returns once the server has processed
  // them, so the keys typed next go to the right zone.
  XSync(global_rootid->display, False);
  type("/srv");
  ASSERT_TRUE(run_until([] { return zone("createtree_zname") == "/srv"; }));
  ok("createtree_win");
  ASSERT_TRUE(run_until([this] { return logged("The path /srv is not valid") == 1; })) << console_log();
  EXPECT_TRUE(shown("createtree_win"));
  // No path at all: message 80, nothing added.
  set_zonecont("createtree_zname", "");
  // GM_OK goes straight to the window without the zone checks of GM_VALIDATE. An empty path passes
  // the path rule anyway, so the refusal must come from the window's own OK, and unlike a refused
  // zone it lets the window close.
  upost_msg(GM_OK, "createtree_win", "createtree_win", 0, 0);
  ASSERT_TRUE(run_until([this] { return logged("The path is not valid") == 1; })) << console_log();
  ASSERT_TRUE(run_until([] { return !shown("createtree_win"); }));
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
  open("createtree_win");
  set_zonecont("createtree_zname", "127.0.0.1:\\srv//new");
  press("createtree_ok");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  EXPECT_FALSE(shown("createtree_win"));
  // A plain tree is sent with its FULLNAME alone; being a tree is not written as a TYPE.
  EXPECT_EQ(sent_element(), "[FULLNAME=\"127.0.0.1:/srv/new\"]");
  ASSERT_TRUE(run_until([this] { return current_shown() == "127.0.0.1:/srv/new"; })) << names("spk2_list");
  // The window lists the elements in the reverse of their stored order, so the tree added at the
  // head of the savepack appears on the last line.
  EXPECT_EQ(names("spk2_list"), "127.0.0.1:/etc;Savepack: other-spk;127.0.0.1:/data;127.0.0.1:/srv/new;");
  EXPECT_STREQ(elem_text(cur_elem2, "FULLNAME"), "127.0.0.1:/srv/new");

  // The browse button opens the file chooser on the path's parent, for that zone.
  open("createtree_win");
  set_zonecont("createtree_zname", "127.0.0.1!file:/srv/data");
  push("createtree_bfile");
  ASSERT_TRUE(run_until([] { return shown("spkfile_win"); }));
  EXPECT_EQ(recipient, "createtree_zname");
  EXPECT_STREQ(list_text(get_list_struct("spkfile_list", 0), "STARTDIR"), "127.0.0.1!file:/srv");
  EXPECT_STREQ(list_text(get_list_struct("spkfile_list", 0), "STARTFILE"), "data");
  // Closing the chooser without a selection must leave the zone as it was, which the check after
  // it confirms.
  upost_msg(GM_OK, "spkfile_win", "spkfile_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkfile_win"); }));
  EXPECT_EQ(zone("createtree_zname"), "127.0.0.1!file:/srv/data");
  upost_msg(GM_ABORT, "createtree_win", "createtree_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("createtree_win"); }));

  // A reference: the kind shows the savepack choice in place of the path; the
  // chosen savepack's SKID is carried.
  open("createtree_win");
  set_zonecont("createtree_xztype", "SAVEPACK");
  // Setting the zone from code is followed by the message a choice in its list would send, because
  // the window swaps its zones in answer to that message.
  upost_msg(GM_XZINLIST_MODIFIED, "createtree_xztype", "createtree_win", 2, 0);
  ASSERT_TRUE(run_until([] { return shown("createtree_xzspk") && !shown("createtree_zname"); }));
  EXPECT_FALSE(shown("createtree_zl_bobj"));
  set_zonecont("createtree_xzspk", "third-spk");
  ok("createtree_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 2)) << requests();
  // The user picks a name, but the link is the SKID, 3 for third-spk; an element with a SKID is
  // treated as a reference everywhere in these windows.
  EXPECT_EQ(sent_element(), "[FULLNAME=\"third-spk\" SKID=\"3\"]");
  ASSERT_TRUE(run_until([this] { return current_shown() == "Savepack: third-spk"; })) << names("spk2_list");
  EXPECT_NE(tree.read("standin/savepacks.1").find("third-spk"), std::string::npos);

  // An object with its two commands.
  open("createtree_win");
  set_zonecont("createtree_xztype", "OBJECT");
  upost_msg(GM_XZINLIST_MODIFIED, "createtree_xztype", "createtree_win", 2, 0);
  ASSERT_TRUE(run_until([] { return shown("createtree_zl_bobj") && shown("createtree_zl_robj"); }));
  set_zonecont("createtree_zname", "db");
  set_zonecont("createtree_zl_bobj", "127.0.0.1:/bin/dump");
  ok("createtree_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 3)) << requests();
  // The restore command was left empty, so no s_objrst is sent at all rather than one with an
  // empty value.
  EXPECT_EQ(sent_element(), "[FULLNAME=\"db\" TYPE=\"OBJECT\" s_objbk=\"127.0.0.1:/bin/dump\"]");
}

TEST_F(SavepackElements, AdvancedOptionsOfATreeAndOfAReference) {
  contents();
  open_on("127.0.0.1:/data", "spktreeadvopt_win");
  EXPECT_EQ(zone("spktreeadvopt_xzretry"), "DEFAULT");
  EXPECT_EQ(zone("spktreeadvopt_xzsymb"), "DEFAULT");
  EXPECT_EQ(get_state("spktreeadvopt_okudr_check"), 2);
  EXPECT_FALSE(shown("spktreeadvopt_spkwarn"));
  EXPECT_TRUE(shown("spktreeadvopt_bincl"));
  set_zonecont("spktreeadvopt_xzretry", "3");
  set_zonecont("spktreeadvopt_xzfs", "ALL_FS");
  ok("spktreeadvopt_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  const std::string sent = last_line("SK_MODIFY");
  // FULLNAME need not be the first property of its element, so the opening bracket is searched
  // backwards from it and the closing one forwards from there.
  const size_t data = sent.rfind("[", sent.find("FULLNAME=\"127.0.0.1:/data\""));
  const std::string elem = sent.substr(data, sent.find(']', data) - data + 1);
  for (const char *part : {"MAX_RETRY=\"3\"", "s_allowedfs=\"ALL_FS\"", "RECOVERY=\"0\""})
    EXPECT_NE(elem.find(part), std::string::npos) << part << " in " << elem;
  EXPECT_EQ(elem.find("s_folln"), std::string::npos) << elem;
  // The reload replaces the elements, so both the second load and the cleared spkname_modified are
  // awaited before open_on() looks up another one.
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2)) << requests();
  ASSERT_TRUE(run_until([] { return !spkname_modified[0]; }));

  // A reference: the warning, no retries, and OK changes nothing.
  open_on("other-spk", "spktreeadvopt_win");
  EXPECT_TRUE(shown("spktreeadvopt_spkwarn"));
  EXPECT_FALSE(shown("spktreeadvopt_xzretry"));
  EXPECT_FALSE(shown("spktreeadvopt_okudr_check"));
  // The count of SK_MODIFY stays at the one sent for the tree, so confirming a reference's
  // advanced options must not save the savepack.
  upost_msg(GM_OK, "spktreeadvopt_win", "spktreeadvopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spktreeadvopt_win"); }));
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 1u);

  // The options of a reference: its kind fixed, no path.
  open_on("other-spk", "spktreeopt_win");
  // Shown, though the kinds an element may be changed into do not offer it.
  EXPECT_STREQ(as_zone(name_to_object("spktreeopt_xztype", 0))->text, "SAVEPACK");
  EXPECT_FALSE(zone_is_editable(name_to_object("spktreeopt_xztype", 0)));
  EXPECT_FALSE(shown("spktreeopt_zname"));
  EXPECT_FALSE(shown("spktreeopt_xzcomp"));
  upost_msg(GM_ABORT, "spktreeopt_win", "spktreeopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spktreeopt_win"); }));
}

TEST_F(SavepackElements, TreesViewOfAnotherSavepack) {
  contents();
  press("spk2_trees");
  ASSERT_TRUE(run_until([] { return shown("spktree_win"); }));
  // Opening the view loads its savepack again.
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2)) << requests();
  // Both lists show the same savepack, so equal content means the view has caught up with the
  // contents window.
  ASSERT_TRUE(run_until([] { return names("spktree_list") == names("spk2_list"); }));
  settle(300);
  EXPECT_EQ(names("spktree_list"), "127.0.0.1:/etc;Savepack: other-spk;127.0.0.1:/data;");
  EXPECT_EQ(sellist_getcurelem("spktree_sel2"), nullptr);
  // Another savepack chosen in the view: loaded by its SKID, current everywhere.
  const size_t loads = lines_with("SK_LIST_ONE");
  sellist_setcurelem("spktree_sel1", xlefind(get_list_struct("spklist", 0), "other-spk", "NAME"));
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", loads + 1)) << requests();
  EXPECT_EQ(last_line("SK_LIST_ONE"), "OKUTRANS SK_LIST_ONE v2 T:\"2\" -> 0");
  ASSERT_TRUE(run_until([] { return names("spktree_list") == "127.0.0.1:/home;"; })) << names("spktree_list");
  EXPECT_STREQ(curspkname, "other-spk");
  // The choice made in the view must also move the selection of the savepack list window, or the
  // two windows would act on different savepacks.
  EXPECT_STREQ(elem_text(sellist_getcurelem("spk_sel1"), "NAME"), "other-spk");
  upost_msg(GM_OK, "spktree_win", "spktree_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spktree_win"); }));
}

}  // namespace

namespace {
// cut_off() gives an empty string when a window holds all its objects; otherwise its text appears
// in the failure. The first two windows are already open from contents(), and the others are
// closed with GM_ABORT so that nothing is saved between checks.
TEST_F(SavepackElements, WindowsHoldTheirObjects) {
  contents();
  for (const char *w : {"spk_win", "spk2_win"}) EXPECT_EQ(cut_off(w), "") << w;
  open("createspk_win");
  EXPECT_EQ(cut_off("createspk_win"), "");
  upost_msg(GM_ABORT, "createspk_win", "createspk_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("createspk_win"); }));
  open("createtree_win");
  EXPECT_EQ(cut_off("createtree_win"), "");
  upost_msg(GM_ABORT, "createtree_win", "createtree_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("createtree_win"); }));
  for (const char *w : {"spktreeopt_win", "spktreeadvopt_win"}) {
    open_on("127.0.0.1:/data", w);
    EXPECT_EQ(cut_off(w), "") << w;
    upost_msg(GM_ABORT, w, w, 0, 0);
    // The wait keeps one window's closing from overlapping the next one's opening, since both
    // option windows work on the same current element.
    ASSERT_TRUE(run_until([w] { return !shown(w); }));
  }
  open("spktree_win");
  EXPECT_EQ(cut_off("spktree_win"), "");
}
}  // namespace
