// The client administration's lines and forms without a display: the editor each
// TYPE_DESC asks for with its choices and range, the BOOL reading, the description
// lines, the value lines, the detailed host lines and the hosts' generations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/config/admin.h"
#include "runtime/plist.h"

namespace {

using Lines = std::vector<std::string>;

// The text is compared whole and by case, so "BOOL " with its trailing blank gets no editor. A
// comma outranks the other readings: "STRING," is a choice list even with the plug-in flag set,
// and "0.5, 1.5" is one despite its dots.
TEST(AdminTypeDesc, EditorKindsInTheirOrder) {
  struct Case {
    const char *type_desc;
    bool plugin;
    value_kind kind;
  } cases[] = {
      {"BOOL", false, VK_BOOL},       {"bool", false, VK_NONE},         {"BOOL ", false, VK_NONE},
      {"Bool, yes", false, VK_CHOICE}, {"STRING", false, VK_STRING},    {"PASSWD", true, VK_PASSWD},
      // Outside the plug-in window a password fits no form.
      {"PASSWD", false, VK_NONE},     {"a, b,c", false, VK_CHOICE},     {"0.5, 1.5", false, VK_CHOICE},
      {"1..10", false, VK_RANGE},     {"1.10", false, VK_RANGE},        {"..5", false, VK_RANGE},
      {"", false, VK_NONE},           {"STRING,", true, VK_CHOICE},
  };
  for (const Case &c : cases) EXPECT_EQ(type_desc_kind(c.type_desc, c.plugin), c.kind) << c.type_desc;
  EXPECT_EQ(type_desc_kind(nullptr, true), VK_NONE);
}

// Blanks and tabs are dropped only right after a comma; those at the head of the text or before a
// comma belong to the choice, so " a ,b" gives " a " and "b". Empty pieces count as choices,
// including the one after a final comma.
TEST(AdminTypeDesc, ChoicesAsWritten) {
  struct Case {
    const char *type_desc;
    Lines choices;
  } cases[] = {
      {"a, b,c", {"a", "b", "c"}},
      {" a ,b", {" a ", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"Bool, yes", {"Bool", "yes"}},
      {"x,\t \ty  ,z", {"x", "y  ", "z"}},
  };
  for (const Case &c : cases) EXPECT_EQ(type_desc_choices(c.type_desc), c.choices) << c.type_desc;
}

// Any run of dots parts the two bounds, and a missing side reads as 0. The bounds are not put in
// order: "5.." gives 5 and 0, and "10..1" stays 10 and 1.
TEST(AdminTypeDesc, Ranges) {
  struct Case {
    const char *type_desc;
    long minimum, maximum;
  } cases[] = {
      {"1..10", 1, 10}, {"1...10", 1, 10}, {"1.10", 1, 10}, {"..5", 0, 5},
      {"5..", 5, 0},    {"10..1", 10, 1},  {" -3..+4", -3, 4},
  };
  for (const Case &c : cases) {
    // Neither bound is ever -99 in the table, so one that the call left unwritten fails the check,
    // whereas a start at 0 would hide it for "..5" and "5..".
    long lo = -99, hi = -99;
    type_desc_range(c.type_desc, lo, hi);
    EXPECT_EQ(lo, c.minimum) << c.type_desc;
    EXPECT_EQ(hi, c.maximum) << c.type_desc;
  }
}

TEST(AdminTypeDesc, BoolReadsALeadingNumber) {
  // What the true toggle is set from, and so what an apply sends.
  EXPECT_EQ(leading_number("yes"), 0);
  EXPECT_EQ(leading_number(""), 0);
  EXPECT_EQ(leading_number("2"), 2);
  // Leading blanks are skipped, the sign is taken and reading stops at the first character that is
  // no digit, which leaves -1.
  EXPECT_EQ(leading_number("  -1x"), -1);
  EXPECT_EQ(leading_number("0"), 0);
}

// The separator is the two characters backslash and n as they stand in the text; a real line feed
// stays inside its line.
TEST(AdminDescription, CutAtBackslashN) {
  EXPECT_EQ(description_lines("first\\nsecond"), (Lines{"first", "second"}));
  EXPECT_EQ(description_lines("ends\\n"), (Lines{"ends", ""}));
  EXPECT_EQ(description_lines("real\nfeed"), (Lines{"real\nfeed"}));
  EXPECT_EQ(description_lines(""), (Lines{""}));
  // The text here is a, two backslashes and n. Only the second backslash pairs with the n, so the
  // first stays at the end of the line and an empty line follows.
  EXPECT_EQ(description_lines("a\\\\n"), (Lines{"a\\", ""}));
  const std::string long_text(3000, 'd');
  EXPECT_EQ(description_lines(long_text + "\\n" + long_text), (Lines{long_text, long_text}));
}

// The second field is right-aligned on 5 characters and the third on 10. These are minimum widths:
// "123456" keeps its six characters and pushes the rest along.
TEST(AdminLines, ValueLine) {
  EXPECT_EQ(value_line("Mode", "1", "0"), "Mode\t    1\t         0");
  EXPECT_EQ(value_line("Long", "123456", "12345678901"), "Long\t123456\t12345678901");
  EXPECT_EQ(value_line("Empty", "", ""), "Empty\t     \t          ");
  const std::string name(2000, 'n');
  EXPECT_EQ(value_line(name.c_str(), "x", "y").size(), 2000u + 1 + 5 + 1 + 10);
}

// Owns the list and frees it with its elements at the end of the scope, so the pointers that add
// returns are good only until then.
struct OwnedList {
  plist *list = newlist();
  ~OwnedList() { freelist(list); }
  plist_elem *add(std::initializer_list<std::pair<const char *, const char *>> props) {
    plist_elem *e = xaddelem(list);
    for (const auto &p : props) xmodprop(e, p.first, p.second);
    return e;
  }
};

// VNAME is shown in preference to NOM, which stands in when there is no VNAME. Each of the other
// three fields falls back to "unknown" on its own.
TEST(AdminLines, DetailedLinesAndUnknownFields) {
  OwnedList hosts;
  plist_elem *full = hosts.add({{"NOM", "n1"}, {"VNAME", "v1"}, {"INETADDR", "10.0.0.1"}, {"PORT", "617"},
                                {"VERSION", "5.3"}});
  plist_elem *bare = hosts.add({{"NOM", "n2"}});
  EXPECT_EQ(detailed_line(full), "v1\t10.0.0.1\t617\t5.3");
  EXPECT_EQ(detailed_line(bare), "n2\tunknown\tunknown\tunknown");
  const std::string longname(1500, 'h');
  plist_elem *big = hosts.add({{"NOM", longname.c_str()}, {"INETADDR", longname.c_str()}});
  EXPECT_EQ(detailed_line(big), longname + "\t" + longname + "\tunknown\tunknown");

  // The detailed list: hosts with a NOM, in reverse order, NOM the first field.
  OwnedList simple;
  // Since add puts elements at the head, the source reads first, no-nom, last. The result turns
  // that round and skips the host without NOM; the NOM it carries is the displayed name, hence
  // "virtual" and not "first".
  simple.add({{"NOM", "last"}});
  simple.add({{"NAME", "no-nom"}});
  simple.add({{"NOM", "first"}, {"VNAME", "virtual"}});
  plist *detailed = build_detailed_list(simple.list);
  ASSERT_NE(detailed, nullptr);
  std::string shown;
  for (plist_elem *e = detailed->elems; e; e = e->next)
    shown += std::string(*xgetprop(e, "NOM")) + "=" + *xgetprop(e, "NAME") + ";";
  EXPECT_EQ(shown, "last=last\tunknown\tunknown\tunknown;virtual=virtual\tunknown\tunknown\tunknown;");
  freelist(detailed);
  EXPECT_EQ(build_detailed_list(nullptr), nullptr);
}

TEST(AdminLines, GenerationsByTheWholeText) {
  struct Case {
    const char *version;
    const char *icon;
    bool unselectable;
  } cases[] = {
      {"BEFORE_V5", "admin_v4.rgb", true}, {"V5_0", "admin_v50.rgb", true}, {"AFTER_V5_0", "info-ok11.rgb", false},
      {"V5_0 ", nullptr, false},           {"v5_0", nullptr, false},        {"", nullptr, false},
  };
  for (const Case &c : cases) {
    const host_generation g = generation_of(c.version);
    // The string comparison accepts a null icon on both sides, which is what an unrecognised
    // version must give.
    EXPECT_STREQ(g.icon, c.icon) << c.version;
    EXPECT_EQ(g.unselectable, c.unselectable) << c.version;
  }

  OwnedList hosts;
  plist_elem *old = hosts.add({{"NAME", "old"}, {"ADMIN_VERSION", "BEFORE_V5"}});
  plist_elem *now = hosts.add({{"NAME", "now"}, {"ADMIN_VERSION", "AFTER_V5_0"}});
  plist_elem *odd = hosts.add({{"NAME", "odd"}, {"ADMIN_VERSION", "v5_0"}});
  plist_elem *nameless = hosts.add({{"ADMIN_VERSION", "V5_0"}});
  ASSERT_TRUE(mark_generations(hosts.list));
  // A missing property reads as "-", so "admin_v4.rgb11" below means the icon followed by INSENS
  // and DONT_GREY, both "1", and "--" means that neither of the two properties asked for is there.
  auto text = [](plist_elem *e, const char *name) {
    char **v = xgetprop(e, name);
    return std::string(v ? *v : "-");
  };
  EXPECT_EQ(text(old, "GUI_ICON") + text(old, "INSENS") + text(old, "DONT_GREY"), "admin_v4.rgb11");
  EXPECT_EQ(text(now, "GUI_ICON") + text(now, "INSENS") + text(now, "DONT_GREY"), "info-ok11.rgb--");
  EXPECT_EQ(text(odd, "GUI_ICON") + text(odd, "INSENS"), "--");
  // Its version would earn the V5_0 icon, but a host without NAME is left unmarked.
  EXPECT_EQ(text(nameless, "GUI_ICON"), "-");

  // Marked again (the list shown again): the marks stay as they are, the same texts;
  // a host whose version changed meanwhile gets the marks of its new generation.
  const char *icon = *xgetprop(old, "GUI_ICON");
  ASSERT_TRUE(xmodprop(now, "ADMIN_VERSION", "V5_0"));
  ASSERT_TRUE(mark_generations(hosts.list));
  // This compares addresses, not characters: marking again must leave an unchanged value in place
  // rather than store an equal copy.
  EXPECT_EQ(*xgetprop(old, "GUI_ICON"), icon);
  EXPECT_EQ(text(old, "GUI_ICON") + text(old, "INSENS") + text(old, "DONT_GREY"), "admin_v4.rgb11");
  EXPECT_EQ(text(now, "GUI_ICON") + text(now, "INSENS") + text(now, "DONT_GREY"), "admin_v50.rgb11");
  EXPECT_EQ(text(odd, "GUI_ICON"), "-");
}

// The value is right-aligned on at least 5 characters, and a null value gives five blanks.
// Elements without NAME produce no row.
TEST(AdminMachineInfo, RowsInReverseOrderValueRightAligned) {
  EXPECT_EQ(machine_row("Archi", "x86"), "Archi\t  x86");
  EXPECT_EQ(machine_row("System", "Linux 6.1"), "System\tLinux 6.1");
  EXPECT_EQ(machine_row("Empty", nullptr), "Empty\t     ");
  OwnedList items;
  items.add({{"NAME", "third"}, {"VALUE", "3"}});
  items.add({{"VALUE", "no name"}});
  items.add({{"NAME", "second"}, {"VALUE", "22"}});
  items.add({{"NAME", "first"}, {"VALUE", "111111"}});
  plist *rows = machine_rows(items.list);
  ASSERT_NE(rows, nullptr);
  std::string shown;
  for (plist_elem *e = rows->elems; e; e = e->next) shown += std::string(*xgetprop(e, "NAME")) + ";";
  freelist(rows);
  // OwnedList::add puts each element at the head: the source is first, second, third.
  EXPECT_EQ(shown, "third\t    3;second\t   22;first\t111111;");
}

// Pages run from index 2 to argc - 1. With argc 5, starting at 2, the calls give 3, 4, then 2
// again; with argc 3 page 2 is the only one and follows itself.
TEST(AdminMachineInfo, WmiPagesRunTwoToLastThenTwoAgain) {
  struct run {
    int argc;
    std::vector<int> pages;
  };
  for (const run &r : {run{3, {2, 2, 2}}, run{4, {3, 2, 3}}, run{5, {3, 4, 2, 3}}}) {
    int index = 2;
    std::vector<int> seen;
    // Each result is fed back as the next index, so the sequence is walked as successive calls
    // would walk it.
    for (size_t i = 0; i < r.pages.size(); ++i) seen.push_back(index = wmi_page_after(index, r.argc));
    EXPECT_EQ(seen, r.pages) << r.argc;
  }
  // Before any answer (index 0) and from a position past the end: page 2.
  EXPECT_EQ(wmi_page_after(0, 5), 2);
  EXPECT_EQ(wmi_page_after(9, 5), 2);
  EXPECT_EQ(wmi_page_after(1, 5), 2);
}

// Only the first colon cuts, so a later one stays in the path. A colon with nothing after it gives
// an empty path, which callers can tell from no colon at all, where there is no value.
TEST(AdminNobackup, PathAfterTheFirstColon) {
  EXPECT_EQ(nobackup_path("srv!file:/usr/local/data"), "/usr/local/data");
  EXPECT_EQ(nobackup_path("srv!file:"), "");
  EXPECT_EQ(nobackup_path("srv!file:/a:b"), "/a:b");
  EXPECT_EQ(nobackup_path("srv"), std::nullopt);
}

}  // namespace
