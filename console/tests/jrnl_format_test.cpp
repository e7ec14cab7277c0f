// The journal line formatters: columns, icons, cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/jrnl_format.h"
#include "guikit/gfunc.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"

namespace {
using V = std::vector<std::string>;

// Each line under test is an element whose NAME holds the text, the form both formatters take. All
// elements hang in one list, so TearDown frees them together, even after a failed assertion.
class JournalFormat : public guitest::LoggedTest {
 protected:
  void TearDown() override { freelist(list); }
  plist_elem *line(const std::string &text) {
    plist_elem *e = xaddelem(list);
    xmodprop(e, "NAME", text.c_str());
    return e;
  }
  // Columns up to the first empty one, with their widths.
  static V shown(jrnl_column *t) {
    V out;
    for (int i = 0; t[i].text && t[i].text[0]; ++i) out.push_back(std::string(t[i].text) + "|" + std::to_string(t[i].width));
    return out;
  }
  plist *list = newlist();
};

TEST_F(JournalFormat, DisplayMessageLine) {
  jrnl_column *t = nullptr;
  ASSERT_EQ(jrnl_format_fn(line("2003/05/17 14:22:09 I00300012 01OKUTRANS: Backup started"), list, &t), -1);
  // The icon has width -1, each text column its length. The time loses its seconds, and I00300012
  // picks the icon without being shown, as does the 01OKUTRANS: word without leaving a trace.
  EXPECT_EQ(shown(t), (V{"info-ok11.rgb|-1", "2003/05/17|10", "14:22|5", "Backup started|14"}));
  EXPECT_EQ(t[JRNL_COLUMNS].text, nullptr);
  // Three words: the kind goes, the warning icon shows with the date and time.
  jrnl_column *again = nullptr;
  ASSERT_EQ(jrnl_format_fn(line("2003/05/17 14:22:09 E00300012"), list, &again), -1);
  // The second call overwrites the first one's columns, so the next check reads the new line
  // through the old pointer. A caller must use the columns before formatting again.
  EXPECT_EQ(again, t) << "one table, reused";
  EXPECT_EQ(shown(t), (V{"info-warning11.rgb|-1", "2003/05/17|10", "14:22|5"}));
  EXPECT_EQ(jrnl_format_fn(xaddelem(list), list, &t), 0);
}

TEST_F(JournalFormat, JournalFileLine) {
  jrnl_column *t = nullptr;
  // The leading A and the S42 word are skipped.
  ASSERT_EQ(journal_format_fn(line("A 2003/05/17 14:22:09 E03000012 S42 Drive not ready"), list, &t), -1);
  EXPECT_EQ(shown(t), (V{"info-error11.rgb|-1", "2003/05/17|10", "14:22|5", "Drive not ready|15"}));
}

TEST_F(JournalFormat, LongWordsAndTextsAreCutInTheirColumns) {
  const std::string word(3000, 'w'), text(5000, 't');
  jrnl_column *t = nullptr;
  ASSERT_EQ(jrnl_format_fn(line("2003/05/17 14:22:09 I00300012 " + word + " " + text), list, &t), -1);
  EXPECT_EQ(std::string(t[3].text), std::string(1023, 't'));
  // The width follows the cut text, 1023, not the 5000 characters of the source.
  EXPECT_EQ(t[3].width, 1023);
  // The long word also stands where the time belongs, and only 5 characters of it are kept.
  ASSERT_EQ(journal_format_fn(line(word + " 2003/05/17 " + word + " I1 S1 " + text), list, &t), -1);
  EXPECT_EQ(std::string(t[2].text), std::string(5, 'w'));
  EXPECT_EQ(std::string(t[3].text), std::string(1023, 't'));
}

TEST_F(JournalFormat, RegisteredByName) {
  EXPECT_EQ(misc_init(), -1);
  EXPECT_EQ(get_func_ptr("jrnl_format_fn", 0), reinterpret_cast<xfunc>(jrnl_format_fn));
  EXPECT_EQ(get_func_ptr("journal_format_fn", 0), reinterpret_cast<xfunc>(journal_format_fn));
}

}  // namespace
