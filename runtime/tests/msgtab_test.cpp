/*
 * Checks message tables from the language file to the formatted text. A test writes an XML file
 * into a product tree, err_load fills a dsp_msg_table from it, add_error_table puts that table
 * into the global s_err_tab, and the look-up calls find and format messages there. The first
 * look-up also verifies and sorts the tables, so the tests that disturb their order do so before
 * it. Results are read from return values, the global slots and the log file. For err_load,
 * add_error_table and err_msg, -1 means success and 0 failure.
 */
#include "runtime/msgtab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/dspmsg.h"
#include "runtime/errobj.h"
#include "runtime/journal.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

// 2007/03/05 10:11:12 in UTC.
time_t fixed_clock(time_t *t) {
  // 1173089472 is 13577 days of 86400 seconds plus 36672 seconds, and 36672 seconds are 10 h 11
  // min 12 s. Like time(), it gives the value both ways.
  if (t) *t = 1173089472;
  return 1173089472;
}

// One "okuml:err_table" element.
std::string rec(int id, char type, int wait, const std::string &msg, const std::string &extra = "") {
  // msg and extra go in unescaped, so a test can pass entities or a stray attribute. The two
  // levels differ, so mixing them up would show.
  return "\t\t<okuml:err_table err_id=\"" + std::to_string(id) + "\" def_level=\"3\" cur_level=\"4\" err_type=\"" +
         std::string(1, type) + "\" wait_code=\"" + std::to_string(wait) + "\" msg=\"" + msg + "\"" + extra +
         "/>\n";
}

// A table element holding its records.
std::string table(const std::string &name, const std::vector<std::string> &records) {
  std::string out = "\t<okuml:" + name + ">\n";
  for (const auto &r : records) out += r;
  return out + "\t</okuml:" + name + ">\n";
}

std::string file(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<okuml:dsp_msg>\n" + body + "</okuml:dsp_msg>\n";
}

// The three messages of table 27 in their order.
const std::vector<std::string> kRecords = {
    rec(0, 'I', 0, "Ready"),
    rec(1, 'E', 2, "disk %s is %d%% full"),
    rec(2, 'W', 2, "%s then %s"),
};

// Programs declare their tables statically; so do the tests, so that loaded records
// stay reachable like a program's.
dsp_msg_table t27, t5, t0, ta, tb;

// Gives each test its own product tree and log, and resets the static tables. The tree is also the
// log directory, which lets logged() read back what the runtime wrote.
class MsgTab : public ::testing::Test {
 protected:
  ProductTree tree;
  char out[DSP_MSG_MAX];
  void SetUp() override {
    setlocale(LC_ALL, "C");
    setenv("TZ", "UTC", 1);
    tzset();
    // LanguageChoosesTheFile ends with OKU_LANG set to DE, and the environment outlives a test.
    unsetenv("OKU_LANG");
    // Static, because myenviron still points to the array after SetUp returns.
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
    setenv("MSGTLOGLEVEL", "60", 1);
    snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "MSGT", "t", 0), 0);
    // With the clock fixed and TZ at UTC, the stamps in messages and journal lines can be compared
    // as literal text.
    pfn_time = fixed_clock;
    // Drops records and counts left by an earlier test. The second value is the number of records
    // the loader expects: three for table 27, none for t0.
    t27 = {27, 3, nullptr};
    t5 = {5, 1, nullptr};
    t0 = {9, 0, nullptr};
    ta = {1, 1, nullptr};
    tb = {2, 1, nullptr};
  }
  void write_lang(const std::string &lang, const std::string &body) {
    tree.write("lang/oku_dsp_msg_" + lang + ".lang", file(body));
  }
  // Loads and installs table 27 from the English file.
  void install(const std::vector<std::string> &records = kRecords) {
    write_lang("EN", table("t27_dsp_msg", records));
    ASSERT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), -1);
    ASSERT_EQ(add_error_table(&t27), -1);
  }
  std::string log() {
    // The log goes through a buffered stream, so without the flush the newest lines could be
    // missing from the file.
    if (log_fp) fflush(log_fp);
    return tree.read("log/t.lg1");
  }
  // Searches the whole log of the test: it shows that a text was written, not when or how often.
  bool logged(const std::string &text) { return log().find(text) != std::string::npos; }
};

TEST_F(MsgTab, LoadsInstallsAndFormats) {
  install();
  const dsp_msg_entry &r = t27.records[1];
  EXPECT_EQ(r.err_id, 1);
  EXPECT_EQ(r.def_level, 3);
  EXPECT_EQ(r.cur_level, 4);
  EXPECT_EQ(r.err_type, 'E');
  EXPECT_EQ(r.wait_code, 2);
  EXPECT_STREQ(r.msg, "disk %s is %d%% full");
  // Table ids start at 1, so table 27 sits at index 26.
  EXPECT_EQ(s_err_tab[26].id, 27);
  EXPECT_EQ(s_err_tab[26].count, 3);
  // The slot shares the record array with t27, so a sort made through the slot is visible in
  // t27.records too.
  EXPECT_EQ(s_err_tab[26].records, t27.records);
  EXPECT_TRUE(logged("Loading file " + tree.root() + "/lang/oku_dsp_msg_EN.lang"));

  char type = 0;
  // The values after the table id fill the conversions in turn: /var for %s, 95 for %d, and %%
  // gives one percent sign. get_err_msg below returns the template unformatted.
  ASSERT_EQ(err_msg(out, &type, 1, 27, "/var", 95), -1);
  EXPECT_STREQ(out, "disk /var is 95% full");
  EXPECT_EQ(type, 'E');
  EXPECT_STREQ(get_err_msg(&type, 2, 27), "%s then %s");
  EXPECT_EQ(type, 'W');
  EXPECT_TRUE(logged("Tables OK... Normal end"));
}

TEST_F(MsgTab, RecordsOutOfOrderAreSortedAtFirstLookUp) {
  install({kRecords[2], kRecords[0], kRecords[1]});
  // Loading and installing keep the file's order 2, 0, 1. The look-up that follows sorts in place
  // until each index equals its err_id, and text and type move with the id.
  EXPECT_EQ(t27.records[0].err_id, 2);
  ASSERT_EQ(err_msg(out, nullptr, 0, 27), -1);
  EXPECT_STREQ(out, "Ready");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t27.records[i].err_id, i);
  EXPECT_STREQ(t27.records[1].msg, "disk %s is %d%% full");
  EXPECT_STREQ(t27.records[2].msg, "%s then %s");
  EXPECT_EQ(t27.records[2].err_type, 'W');
  EXPECT_TRUE(logged("swapping err msg..."));
}

TEST_F(MsgTab, DuplicatedIdsMakeEveryLookUpFail) {
  // The count is 3 but the ids are 0, 1, 1, so no order can put an id 2 at index 2. The whole
  // verification fails, and even message 0, which is present, can't be looked up.
  install({rec(0, 'I', 0, "a"), rec(1, 'I', 0, "b"), rec(1, 'I', 0, "c")});
  EXPECT_EQ(err_msg(out, nullptr, 0, 27), 0);
  EXPECT_TRUE(logged("K = 2 err_max = 3 Pb 4"));
  EXPECT_TRUE(logged("pind1 :"));
  EXPECT_TRUE(logged("\terr_id : 1"));
  EXPECT_TRUE(logged("Inconsistent message tables"));
  EXPECT_EQ(verify_tables(), 0);
  EXPECT_EQ(err_msg(out, nullptr, 1, 27), 0);
  EXPECT_EQ(get_err_msg(nullptr, 0, 27), nullptr);
  EXPECT_NE(nl_line, 0);
}

TEST_F(MsgTab, MisplacedSlotsAreSwapped) {
  write_lang("EN", table("a", {rec(0, 'I', 0, "from a")}) + table("b", {rec(0, 'I', 0, "from b")}));
  // The arguments after the language are pairs of element name and table, closed by a null
  // pointer.
  ASSERT_EQ(err_load("EN", "okuml:a", &ta, "okuml:b", &tb, nullptr), -1);
  ASSERT_EQ(add_error_table(&ta), -1);
  ASSERT_EQ(add_error_table(&tb), -1);
  // Table 1 now sits at index 1 and table 2 at index 0. Both are present, so the look-up can
  // exchange them and still find table 1.
  std::swap(s_err_tab[0], s_err_tab[1]);
  ASSERT_EQ(err_msg(out, nullptr, 0, 1), -1);
  EXPECT_STREQ(out, "from a");
  EXPECT_EQ(s_err_tab[1].id, 2);
  EXPECT_TRUE(logged("swapping index..."));
}

TEST_F(MsgTab, SlotWithoutItsTableIsInconsistent) {
  install();
  // Index 3 belongs to table 4. Unlike two swapped slots, this can't be repaired by an exchange.
  s_err_tab[3] = s_err_tab[26];  // table 27 in slot 4, and no table 4 anywhere
  EXPECT_EQ(verify_tables(), 0);
  EXPECT_TRUE(logged("Pb 2"));
  EXPECT_TRUE(logged("Inconsistent message tables"));
}

// Each body breaks one rule of the format. Table 27 wants three records, so two are too few,
// whether another table or the end of the file follows; t0 wants none, so its first record is
// already too many.
TEST_F(MsgTab, BadFilesFailTheLoad) {
  struct Case {
    const char *name;
    std::string body;
    const char *logged;
  } cases[] = {
      {"unknown attribute", table("t27_dsp_msg", {kRecords[0], rec(1, 'E', 0, "x", " colour=\"red\""), kRecords[2]}),
       "Unexpected property"},
      {"too few, then another table",
       table("t27_dsp_msg", {kRecords[0], kRecords[1]}) + table("t5_dsp_msg", {rec(0, 'I', 0, "x")}),
       "Not enough messages"},
      {"too few at the end of the file", table("t27_dsp_msg", {kRecords[0], kRecords[1]}), "Not enough messages"},
      {"syntax error", "<okuml:t27_dsp_msg><okuml:err_table err_id=1/>", "Error parsing lang XML file : syntax error"},
      {"no records wanted", table("t0_dsp_msg", {rec(0, 'I', 0, "x")}), "too many messages : '0', 'okuml:err_table', 'err_id', '0'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_lang("EN", c.body);
    // Only lines written after this point count, so a case can't pass on the text of an earlier
    // one.
    size_t mark = log().size();
    EXPECT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, "okuml:t5_dsp_msg", &t5, "okuml:t0_dsp_msg", &t0,
                       nullptr),
              0);
    std::string lines = log().substr(mark);
    EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    EXPECT_NE(lines.find("Bad end"), std::string::npos);
  }
}

TEST_F(MsgTab, RecordAfterACompleteTableAndUnknownTagsAreIgnored) {
  // The spare record stands after the closing tag of its table, so it isn't counted as a fourth
  // one and the load still succeeds.
  std::string body = table("t27_dsp_msg", kRecords) + rec(3, 'E', 0, "spare") + "<okuml:other a=\"1\"/>\n";
  write_lang("EN", body);
  ASSERT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), -1);
  EXPECT_STREQ(t27.records[2].msg, "%s then %s");
}

TEST_F(MsgTab, MissingFileFailsWithoutFallback) {
  EXPECT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), 0);
  EXPECT_TRUE(logged("Impossible to create sax object from file '" + tree.root() + "/lang/oku_dsp_msg_EN.lang'"));
  write_lang("EN", table("t27_dsp_msg", kRecords));
  // FR is a supported language, so its missing file is an error even though the English file now
  // exists. Only an unsupported language such as IT is replaced by EN.
  EXPECT_EQ(err_load("FR", "okuml:t27_dsp_msg", &t27, nullptr), 0);
  EXPECT_EQ(t27.records, nullptr);
}

// A supported language passed as argument wins over OKU_LANG: FR with DE set gives FR. A null
// argument takes the preference, and IT or lower-case fr ends at EN.
TEST_F(MsgTab, LanguageChoosesTheFile) {
  for (const char *lang : {"EN", "FR", "DE"})
    write_lang(lang, table("t27_dsp_msg", {rec(0, 'I', 0, std::string("text ") + lang), kRecords[1], kRecords[2]}));
  struct Case {
    const char *lang;
    const char *oku_lang;  // the preference, null for none
    const char *text;
  } cases[] = {
      {"EN", nullptr, "text EN"}, {"FR", nullptr, "text FR"}, {"DE", nullptr, "text DE"},
      {"IT", nullptr, "text EN"}, {"fr", nullptr, "text EN"}, {"", nullptr, "text EN"},
      {nullptr, "DE", "text DE"}, {nullptr, "IT", "text EN"}, {nullptr, nullptr, "text EN"},
      {"FR", "DE", "text FR"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.lang ? c.lang : "(none)") + " / " + (c.oku_lang ? c.oku_lang : "(none)"));
    if (c.oku_lang)
      setenv("OKU_LANG", c.oku_lang, 1);
    else
      unsetenv("OKU_LANG");
    ASSERT_EQ(err_load(c.lang, "okuml:t27_dsp_msg", &t27, nullptr), -1);
    EXPECT_STREQ(t27.records[0].msg, c.text);
  }
}

// A reload for another language gives new records; texts handed out from the
// installed ones stay readable after the slot moves to the new records.
TEST_F(MsgTab, ReloadKeepsTextsHandedOut) {
  for (const char *lang : {"EN", "FR", "DE"})
    write_lang(lang, table("t27_dsp_msg", {rec(0, 'I', 0, std::string("text ") + lang), kRecords[1], kRecords[2]}));
  ASSERT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), -1);
  ASSERT_EQ(add_error_table(&t27), -1);
  const char *english = get_err_msg(nullptr, 0, 27);
  ASSERT_STREQ(english, "text EN");
  ASSERT_EQ(err_load("FR", "okuml:t27_dsp_msg", &t27, nullptr), -1);
  EXPECT_STREQ(get_err_msg(nullptr, 0, 27), "text EN");  // until installed again
  // The French records were never installed, so the slot goes straight from the English ones to
  // the German ones. The English text must outlive both loads, because the pointer taken above
  // still refers to it.
  ASSERT_EQ(err_load("DE", "okuml:t27_dsp_msg", &t27, nullptr), -1);
  ASSERT_EQ(add_error_table(&t27), -1);
  EXPECT_STREQ(get_err_msg(nullptr, 0, 27), "text DE");
  EXPECT_STREQ(english, "text EN");
}

TEST_F(MsgTab, TextsAreDecodedOnceAndCut) {
  std::string big(2000, 'x');
  // One pass of decoding turns &amp;lt; into &lt; and stops there; a second pass would give a bare
  // less-than sign. The unknown &other; stays as written, and the 2000 characters are cut to 1023.
  install({rec(0, 'I', 0, "&lt;x&gt; &amp;lt; &quot;q&quot; &apos;s&apos; &other;"), rec(1, 'I', 0, big),
           kRecords[2]});
  EXPECT_STREQ(t27.records[0].msg, "<x> &lt; \"q\" 's' &other;");
  EXPECT_EQ(strlen(t27.records[1].msg), 1023u);
}

TEST_F(MsgTab, CheckParams) {
  install();
  struct Case {
    int code, id, result;
  } cases[] = {{0, 27, -1}, {2, 27, -1}, {3, 27, 0}, {-1, 27, 0}, {0, 47, 0}, {0, 0, 0}, {0, 26, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " in " << c.id);
    EXPECT_EQ(check_params(c.code, c.id), c.result);
  }
  EXPECT_TRUE(logged("Err_code exceed the max : 3"));
  EXPECT_TRUE(logged("No error tables for msg_id : 47"));
}

TEST_F(MsgTab, AddErrorTableRefusals) {
  dsp_msg_table bad_id{47, 1, nullptr}, unloaded{5, 1, nullptr};  // never loaded
  install();
  EXPECT_EQ(add_error_table(nullptr), 0);
  EXPECT_TRUE(logged("NULL argument"));
  // With real records in place, the id alone is the reason for the refusal.
  bad_id.records = t27.records;
  EXPECT_EQ(add_error_table(&bad_id), 0);
  EXPECT_TRUE(logged("Invalid index '47'"));
  // Id 0 would lead to index -1, as a slot is the id minus one.
  bad_id.id = 0;
  EXPECT_EQ(add_error_table(&bad_id), 0);
  EXPECT_EQ(add_error_table(&unloaded), 0);
  EXPECT_EQ(s_err_tab[4].records, nullptr);
}

TEST_F(MsgTab, PluginFile) {
  EXPECT_STREQ(err_set_plugin_name("plug"), "plug");
  tree.write("okumend/plugin/plug/oku_dsp_msg_EN.lang", file(table("t27_dsp_msg", kRecords)));
  ASSERT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), -1);
  // With 0 the name already set is returned and "other" is ignored; with 1 the null name replaces
  // it, and loading goes back to the product's own file.
  EXPECT_STREQ(err_plugname(0, "other"), "plug");
  EXPECT_EQ(err_plugname(1, nullptr), nullptr);
  EXPECT_EQ(err_load("EN", "okuml:t27_dsp_msg", &t27, nullptr), 0);  // no product file
}

// ---- Error objects ----

class MsgTabObj : public MsgTab {
 protected:
  err_obj obj;
  void SetUp() override {
    // The base set-up comes first, as it prepares the log and tables that the error object's
    // messages depend on.
    MsgTab::SetUp();
    memset(&obj, 0, sizeof obj);
    ASSERT_EQ(err_init(&obj), -1);
  }
  void TearDown() override { err_free(&obj); }
  // The last argument gives the kind of parameter: 1 for a text, 0 for an integer passed by
  // address.
  void text(const char *t) { ASSERT_EQ(err_addparam(&obj, t, 1), -1); }
  void number(int32_t n) { ASSERT_EQ(err_addparam(&obj, &n, 0), -1); }
};

TEST_F(MsgTabObj, ParametersFillTheConversionsInTheOrderAdded) {
  // Must come before install, because the loader compares the number of records with this count.
  t27.count = 8;
  // The third value, wait_code, is the number of parameters a message takes. Record 5 has a single
  // %s but asks for five, which is over the limit of four. %n would write through its argument and
  // %*d would consume an extra one, so both are refused.
  install({kRecords[0], kRecords[1], kRecords[2], rec(3, 'I', 2, "%2$s before %1$s"), rec(4, 'I', 2, "[%-4s|%3d]"),
           rec(5, 'I', 5, "%s"), rec(6, 'I', 1, "%n"), rec(7, 'I', 1, "%*d")});
  struct Case {
    const char *name;
    int code;
    std::vector<std::string> params;  // "#n" is the integer n
    const char *result;  // null: the formatting fails
  } cases[] = {
      {"two texts", 2, {"A", "B"}, "A then B"},
      {"text and number", 1, {"/var", "#95"}, "disk /var is 95% full"},
      {"numbered conversions", 3, {"A", "B"}, "B before A"},
      {"width and flags", 4, {"ab", "#-7"}, "[ab  | -7]"},
      {"more parameters: the newest ones", 2, {"A", "B", "C"}, "B then C"},
      {"no parameters taken", 0, {"A"}, "Ready"},
      {"too few parameters", 2, {"A"}, nullptr},
      {"number for a text", 2, {"#1", "B"}, nullptr},
      {"text for a number", 1, {"/var", "x"}, nullptr},
      {"more than four wanted", 5, {"a", "b", "c", "d", "e"}, nullptr},
      {"conversion that writes", 6, {"#1"}, nullptr},
      {"width from the arguments", 7, {"#1"}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the code also starts a new parameter list. Otherwise the A of the case before would
    // complete "too few parameters" and let it succeed.
    ASSERT_EQ(err_seterrcode(&obj, c.code, 27), -1);
    for (const auto &p : c.params)
      if (p[0] == '#')
        number(atoi(p.c_str() + 1));
      else
        text(p.c_str());
    char type = 0;
    int id = 0;
    int r = get_err_jrnl_msg(&type, out, &id, &obj);
    if (!c.result) {
      EXPECT_EQ(r, 0);
      continue;
    }
    ASSERT_EQ(r, -1);
    EXPECT_STREQ(out, c.result);
    EXPECT_EQ(id, 27);
  }
}

TEST_F(MsgTabObj, ErrorMessageIsADisplayMessage) {
  install();
  ASSERT_EQ(err_seterrcode(&obj, 2, 27), -1);
  text("A");
  text("B");
  ASSERT_EQ(get_error_msg(out, "okuadmin", &obj), -1);
  // The code is the type letter, four digits of table and four of message: W, 0027, 0002.
  EXPECT_STREQ(out, "2007/03/05 10:11:12 W00270002 01okuadmin: A then B");
  err_obj none{};
  EXPECT_EQ(get_error_msg(out, "okuadmin", &none), 0);
}

TEST_F(MsgTab, MessageWithStatus) {
  install();
  int status = -1;
  ASSERT_EQ(err_get_message(&status, out, 1, 27, "okuadmin", "/var", 95), -1);
  EXPECT_STREQ(out, "2007/03/05 10:11:12 E00270001 01okuadmin: disk /var is 95% full");
  // The status follows the type, not wait_code: both messages have wait_code 2, yet E gives 2 and
  // W gives 0.
  EXPECT_EQ(status, 2);
  ASSERT_EQ(err_get_message(&status, out, 2, 27, "okuadmin", "x", "y"), -1);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(out, "2007/03/05 10:11:12 W00270002 01okuadmin: x then y");
  ASSERT_EQ(err_get_message(nullptr, out, 0, 27, "s"), -1);
  EXPECT_EQ(err_get_message(&status, out, 3, 27, "s"), 0);
}

TEST_F(MsgTab, JournalLine) {
  install();
  std::string dir = tree.path("app");
  mkdir(dir.c_str(), 0755);
  // The globals get copies of their own, since dir is destroyed when the test ends.
  dirapplic = strdup(dir.c_str());
  nomapplic = strdup("app");
  ASSERT_EQ(jrnl_init(""), -1);
  ASSERT_EQ(err_jrnl('N', 1, 27, "/var", 95), -1);
  // The journal splits its eight digits differently from the display message: three for the table
  // and five for the message, so 027 and 00001.
  EXPECT_EQ(tree.read("app/app.jl2"), "A 2007/03/05 10:11:12 E02700001 N0 disk /var is 95% full\n");
  EXPECT_EQ(err_jrnl('N', 9, 27), 0);
}
}  // namespace
