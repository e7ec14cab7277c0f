// What the journal screens compute without a display: line expressions, levels and
// their names, the shown template, the month argument and sort, the message code of
// a journal line, and the rows made from answers.
#include "console/backup_restore/jrnl_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup_restore/bkpdone.h"
#include "console/backup_restore/verbosity.h"
#include "runtime/plist.h"

namespace {

// Missing properties come back as "-", so a gap keeps its place and the result lines up with the
// elements; a null list gives an empty vector.
std::vector<std::string> values(plist *list, const char *name) {
  std::vector<std::string> out;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    char **v = xgetprop(e, name);
    out.push_back(v && *v ? *v : "-");
  }
  return out;
}

// Each test that builds a list here owns it and hands it to freelist at its end.
plist *elements(const std::vector<std::vector<std::pair<const char *, const char *>>> &elems) {
  plist *list = newlist();
  plist_elem *last = nullptr;
  for (const auto &props : elems) {
    // The previous element is passed as the position, null for the first, so the list keeps the
    // order written in the test. The sorting and row-order tests depend on that.
    last = xpielem(last, list);
    for (const auto &[name, value] : props) xmodaddprop(last, name, value);
  }
  return list;
}

// K stands in the excluded set whatever the flags say, so keep-alive lines never match. The three
// flags put I, W and E ahead of it, in that order: {false, true, true} gives [^WEK].
TEST(JournalExpression, KindBracketAtTheKindsPlace) {
  const struct {
    jrnl_kinds_off off;
    const char *expression;
  } cases[] = {
      {{false, false, false}, "A .......... ..:..:.. [^K]...*"},
      {{false, true, true}, "A .......... ..:..:.. [^WEK]...*"},
      {{true, true, true}, "A .......... ..:..:.. [^IWEK]...*"},
      {{true, false, false}, "A .......... ..:..:.. [^IK]...*"},
      {{false, true, false}, "A .......... ..:..:.. [^WK]...*"},
  };
  for (const auto &c : cases) EXPECT_EQ(jrnl_expression(JRNL_TEMPLATE, JRNL_KIND_POS, c.off), c.expression);
}

TEST(JournalExpression, ShortTemplatesArePaddedUpToTheKindsPlace) {
  // 22 characters: the kind's place is just past the end.
  EXPECT_EQ(jrnl_expression("A 2026/12/.. ..:..:.. ", JRNL_KIND_POS, {false, false, false}),
            "A 2026/12/.. ..:..:.. [^K]");
  // One character plus 21 dots makes 22, which puts the bracket at index 22, where a journal line
  // has its kind letter.
  EXPECT_EQ(jrnl_expression("A", JRNL_KIND_POS, {true, false, true}), "A.....................[^IEK]");
  EXPECT_EQ(jrnl_expression("", JRNL_KIND_POS, {false, false, false}), std::string(22, '.') + "[^K]");
}

// The backup id is hexadecimal while journal lines carry the session in decimal: 1f becomes 31 and
// 499602d2 becomes 1234567890. The dot before the number takes the letter in front of it, as in
// M1234567890. A null id gives an empty expression.
TEST(JournalExpression, OneBackupsLinesBySessionNumber) {
  EXPECT_EQ(bkp_jrnl_expression("1f", {false, false, false}), "A .* .* [^K]....* .31.*");
  EXPECT_EQ(bkp_jrnl_expression("1f", {true, true, true}), "A .* .* [^IWEK]....* .31.*");
  EXPECT_EQ(bkp_jrnl_expression("499602d2", {false, true, false}), "A .* .* [^WK]....* .1234567890.*");
  EXPECT_EQ(bkp_jrnl_expression(nullptr, {false, false, false}), "");
}

// The first flag asks for 128 and the second for 8; with both set the second decides, and with
// neither the level is 255.
TEST(JournalLevels, LoadLevelLastMatchWins) {
  EXPECT_EQ(jrnl_load_level(false, false), 255);
  EXPECT_EQ(jrnl_load_level(true, false), 128);
  EXPECT_EQ(jrnl_load_level(false, true), 8);
  EXPECT_EQ(jrnl_load_level(true, true), 8);
}

// Each toggle has its own bit, so several can be combined in one mask. The object's name must
// start with the name of the screen asked about: bkpjrnl_info gives 0 for jrnl, as do objects that
// are not toggles.
TEST(JournalLevels, ToggleBitsOfEachScreen) {
  EXPECT_EQ(jrnl_modif_bit("jrnl", "jrnl_info"), 1u);
  EXPECT_EQ(jrnl_modif_bit("jrnl", "jrnl_warning"), 2u);
  EXPECT_EQ(jrnl_modif_bit("bkpjrnl", "bkpjrnl_error"), 4u);
  EXPECT_EQ(jrnl_modif_bit("bkpjrnl", "bkpjrnl_med_level"), 8u);
  EXPECT_EQ(jrnl_modif_bit("jrnl", "bkpjrnl_info"), 0u);
  EXPECT_EQ(jrnl_modif_bit("jrnl", "jrnl_bu1"), 0u);
  EXPECT_EQ(jrnl_modif_bit("jrnl", "jrnl_sel1"), 0u);
}

// Only 255, 128 and 8 have names. Other levels show as their own digits with the high icon, so
// converting a shown name back returns the same level.
TEST(JournalLevels, NamesShownAndSentBack) {
  const struct {
    const char *level, *name, *icon;
  } cases[] = {
      {"255", "HIGH", "high-level.rgb"}, {"128", "MED", "med-level.rgb"}, {"8", "LOW", "low-level.rgb"},
      {"42", "42", "high-level.rgb"},    {"0", "0", "high-level.rgb"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(level_name(c.level), c.name) << c.level;
    EXPECT_STREQ(level_icon(c.level), c.icon) << c.level;
    EXPECT_EQ(level_value(c.name), c.level) << c.name;
  }
  EXPECT_EQ(level_value("17"), "17");
  // Names are matched with their case, and unknown text passes through unchanged.
  EXPECT_EQ(level_value("high"), "high");
}

// A percent sign and the character after it become three dots together, and a percent sign at the
// very end does too. In "%%d" the two signs form the pair, so the d stays.
TEST(JournalLevels, TemplateDisplay) {
  EXPECT_EQ(template_display("%s and %d"), "... and ...");
  EXPECT_EQ(template_display("100%"), "100...");
  EXPECT_EQ(template_display("%%d %n"), "...d ...");
  EXPECT_EQ(template_display("plain"), "plain");
  EXPECT_EQ(template_display(""), "");
}

// The kind letter is at index 22 and the eight code digits at 23 to 30, hence the need for 31
// characters.
TEST(JournalLines, MessageCodeAndText) {
  const std::string line = "A 2026/12/13 03:10:00 I00100001 M1234567890 Backup started";
  EXPECT_EQ(jrnl_line_code(line), "00100001");
  EXPECT_EQ(jrnl_line_text(line), "Backup started");
  // 31 characters hold the code; 30 do not.
  EXPECT_EQ(jrnl_line_code(line.substr(0, 31)), "00100001");
  EXPECT_EQ(jrnl_line_code(line.substr(0, 30)), JRNL_NO_CODE);
  EXPECT_EQ(jrnl_line_code(""), JRNL_NO_CODE);
  // The first 44 characters end with the space after the session number, so no text is left.
  EXPECT_EQ(jrnl_line_text(line.substr(0, 44)), "");
  // A code of all zeros in the line gives the same result as a line too short to hold one.
  EXPECT_EQ(jrnl_line_code("A 2026/12/13 03:10:00 E00000000 H1234567890 x"), JRNL_NO_CODE);
}

// Zero stands for the current month, so month 12 asked for in month 12 is sent as 0, while 3 goes
// out unchanged.
TEST(JournalMonths, CurrentMonthSendsZero) {
  EXPECT_EQ(jrnl_month_arg(12, 12), 0);
  EXPECT_EQ(jrnl_month_arg(3, 12), 3);
  EXPECT_EQ(jrnl_month_arg(0, 12), 0);
}

// Months compare as strings, so "10" and "12" come before "2".
TEST(JournalMonths, SortedAsTextWithoutMonthLast) {
  plist *months =
      elements({{{"MONTH", "2"}}, {{"NAME", "none"}}, {{"MONTH", "10"}}, {{"MONTH", "1"}}, {{"MONTH", "12"}}});
  jrnl_sort_months(months);
  EXPECT_EQ(values(months, "MONTH"), (std::vector<std::string>{"1", "10", "12", "2", "-"}));
  freelist(months);
}

TEST(VerbosityRows, ReverseAnswerOrderWithNamesAndIcons) {
  plist *answer = elements({
      {{"MSG", "Tape %s full"}, {"CUR_LEVEL", "255"}, {"DEF_LEVEL", "255"}, {"ERR_CODE", "00200002"}},
      {{"NAME", "no template"}},
      {{"MSG", "Backup %s ended: %d files"}, {"CUR_LEVEL", "8"}, {"DEF_LEVEL", "128"}, {"ERR_CODE", "00100002"}},
      {{"MSG", "Odd"}, {"CUR_LEVEL", "42"}, {"DEF_LEVEL", "8"}, {"ERR_CODE", "00100009"}},
  });
  plist *rows = newlist();
  ASSERT_TRUE(fill_message_rows(rows, answer));
  // The current level is right-aligned in 5 characters and the default level in 10. The element
  // without a template or levels gives no row.
  EXPECT_EQ(values(rows, "NAME"),
            (std::vector<std::string>{"Odd\t   42\t       LOW", "Backup ... ended: ... files\t  LOW\t       MED",
                                      "Tape ... full\t HIGH\t      HIGH"}));
  // The icon follows the current level, not the default: the row with 8 and 128 gets the low icon.
  EXPECT_EQ(values(rows, "GUI_ICON"), (std::vector<std::string>{"high-level.rgb", "low-level.rgb", "high-level.rgb"}));
  EXPECT_EQ(values(rows, "ERR_CODE"), (std::vector<std::string>{"00100009", "00100002", "00200002"}));
  // An element without a level ends the filling; the row begun for it stays.
  plist *broken = elements({{{"MSG", "a"}, {"CUR_LEVEL", "8"}, {"DEF_LEVEL", "8"}, {"ERR_CODE", "1"}},
                            {{"MSG", "b"}, {"CUR_LEVEL", "8"}},
                            {{"MSG", "c"}, {"CUR_LEVEL", "8"}, {"DEF_LEVEL", "8"}, {"ERR_CODE", "3"}}});
  EXPECT_FALSE(fill_message_rows(rows, broken));
  // The list still held three rows from the first filling, so a count of 2 also shows that a
  // refill empties it first.
  EXPECT_EQ(xnbrnodes(rows), 2);
  plist *choices = elements({{{"NAME", "old"}}});
  fill_level_choices(choices);
  // The old choice is gone: filling replaces what the list held.
  EXPECT_EQ(values(choices, "NAME"), (std::vector<std::string>{"LOW", "MED", "HIGH"}));
  for (plist *l : {answer, rows, broken, choices}) freelist(l);
}

TEST(CompletedBackups, RowsInAnswerOrder) {
  // Rows show local time, so the zone is fixed before any are made; otherwise the expected hours
  // would depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-11-05 08:30:00 and 09:45:00 UTC.
  plist *answer = elements({
      {{"DATE", "1793867400"},
       {"END_DATE", "1793871900"},
       {"SK_NAME", "home"},
       {"PL_NAME", "daily"},
       {"DK_NAME", "dk1"},
       {"BKSID", "1f"},
       {"BKID", "7"}},
      {{"PL_NAME", "weekly"}},
  });
  plist *rows = newlist();
  fill_backup_rows(rows, answer);
  // A missing date counts as 0 and shows as the start of 1970, and missing names show as Unknown.
  // The end appears as a time only.
  EXPECT_EQ(values(rows, "NAME"), (std::vector<std::string>{"2026/11/05 08:30\t09:45\thome\tdaily\tdk1",
                                                            "1970/01/01 00:00\t00:00\tUnknown\tweekly\tUnknown"}));
  EXPECT_EQ(values(rows, "MONTH"), (std::vector<std::string>{"11", "1"}));
  EXPECT_EQ(values(rows, "DATE"), (std::vector<std::string>{"2026/11/05 08:30", "1970/01/01 00:00"}));
  // UDATE keeps the raw seconds, because DATE is rewritten as text in the row. Without a date in
  // the answer it stays absent instead of becoming 0.
  EXPECT_EQ(values(rows, "UDATE"), (std::vector<std::string>{"1793867400", "-"}));
  EXPECT_EQ(values(rows, "BKSID"), (std::vector<std::string>{"1f", "-"}));
  // The first answer element has BKID 7, but the rows do not carry it.
  EXPECT_EQ(values(rows, "BKID"), (std::vector<std::string>{"-", "-"}));
  freelist(answer);
  freelist(rows);
}

}  // namespace
