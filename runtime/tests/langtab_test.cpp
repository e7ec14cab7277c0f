#include "runtime/langtab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/lexer.h"
#include "runtime/memstream.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {

// 2007-03-05 14:07:09, a Monday, day 63 of the year.
struct tm mar5() {
  struct tm t = {};
  t.tm_year = 107;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_wday = 1;
  t.tm_yday = 63;
  return t;
}

TEST(NlsTime, Directives) {
  struct Case {
    const char *format;
    const char *expected;
  } cases[] = {
      {"%y/%m/%d", "2007/03/05"},
      {"%Y", "07"},
      {"%D", "03/05/07"},
      {"%y/%m/%d %H:%M:%S", "2007/03/05 14:07:09"},
      {"%T|%r", "14:07:09|14:07:09"},
      {"%j %w", "063 1"},
      {"%A %a %O %h", "Monday Mon March Mar"},
      {"%O %d, %A %y", "March 05, Monday 2007"},
      {"a%nb%tc", "a\nb\tc"},
      {"100%% %q %Z %!", "100% q Z !"},
      {"end%", "end"},
      {"", ""},
      {"%Hh%M", "14h07"},
  };
  struct tm t = mar5();
  for (const auto &c : cases) EXPECT_STREQ(nlstime(&t, c.format), c.expected) << c.format;
}

TEST(NlsTime, FirstDayOfYearAndCenturies) {
  struct tm t = {};
  t.tm_year = 99;
  t.tm_mday = 1;
  t.tm_wday = 5;
  EXPECT_STREQ(nlstime(&t, "%j %y %Y %D"), "000 1999 99 01/01/99");
  t.tm_year = 100;
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2000 00");
  t.tm_year = 199;
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2099 99");
  t.tm_year = 200;  // past the two centuries the real year stays
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2100 00");
}

// Fields out of their usual range keep their sign, zeros after it up to the width.
TEST(NlsTime, NegativeFieldsAndWideNumbers) {
  struct tm t = {};
  t.tm_year = -1901;
  t.tm_mon = -2;
  t.tm_mday = -5;
  t.tm_hour = 123;
  t.tm_min = -10;
  t.tm_sec = 2147483647;
  t.tm_yday = -7;
  EXPECT_STREQ(nlstime(&t, "%y|%Y|%m|%d|%H|%M|%S|%j"), "-001|99|-1|-5|123|-10|2147483647|-07");
  t.tm_mday = -2147483647 - 1;
  EXPECT_STREQ(nlstime(&t, "%d"), "-2147483648");
}

TEST(NlsTime, StaticBufferIsReusedAndBounded) {
  struct tm t = mar5();
  char *first = nlstime(&t, "%y");
  char *second = nlstime(&t, "%m");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "03");
  std::string longfmt(300, 'x');
  longfmt += "%y";
  const char *r = nlstime(&t, longfmt.c_str());
  EXPECT_EQ(std::strlen(r), 255u);
  EXPECT_EQ(std::string(r), std::string(255, 'x'));
}

TEST(NlsTime, NamesFollowTheTables) {
  struct tm t = mar5();
  const char *saved = nlsmois[2];
  nlsmois[2] = "mars";
  EXPECT_STREQ(nlstime(&t, "%O"), "mars");
  nlsmois[2] = saved;
  t.tm_wday = 9;  // out of range: no name, no read past the table
  t.tm_mon = -1;
  EXPECT_STREQ(nlstime(&t, "[%A][%a][%O][%h]"), "[][][][]");
}

}  // namespace

// ---------------------------------------------------------------------------
// Language files
// ---------------------------------------------------------------------------

namespace {

using testsupport::ProductTree;

// A product tree, an empty private environment in place (look-ups go on to the
// process environment) and the product directory found.
struct LangFiles : ::testing::Test {
  ProductTree tree;
  char *private_env[1] = {nullptr};
  void SetUp() override {
    myenviron = private_env;
    ASSERT_EQ(set_dirvusk(), -1);
  }
  std::string langdir() const { return tree.path("lang"); }
};

TEST(HexToI, Table) {
  struct Case {
    const char *text;
    int value;
  } cases[] = {{"1aF", 0x1af}, {" \t10", 16}, {"ff\n", 255}, {"3g1", 3}, {"", 0}, {"zz", 0}, {"\n1", 0}, {"0x10", 0}};
  for (const auto &c : cases) EXPECT_EQ(hextoi(c.text), c.value) << c.text;
  EXPECT_EQ(hextoi(nullptr), 0);
}

TEST_F(LangFiles, CodeSetTable) {
  tree.write("lang/nis.demo",
             "0\t41\t1\n"
             "1\tc9\t0\n"
             "2\n"
             "3\tE9\t1\textra\n"
             "4\t7a\t1");  // last line without line end
  unsigned char tab[1024];
  int has[1024];
  ASSERT_EQ(nlsegetset("demo", langdir().c_str(), tab, has), -1);
  EXPECT_EQ(tab[0], 0x41);
  EXPECT_EQ(has[0], 1);
  EXPECT_EQ(tab[1], 0xc9);
  EXPECT_EQ(has[1], 0);
  EXPECT_EQ(tab[2], '?');  // no byte field: stays "?"
  EXPECT_EQ(has[2], 0);
  EXPECT_EQ(tab[3], 0xe9);
  EXPECT_EQ(has[3], 1);
  EXPECT_EQ(tab[4], 0x7a);
  EXPECT_EQ(has[4], 1);
  EXPECT_EQ(tab[5], '?');
  EXPECT_EQ(has[1023], 0);
  // Without a flag table, and a missing file: the byte table is reset all the same.
  ASSERT_EQ(nlsegetset("demo", langdir().c_str(), tab, nullptr), -1);
  EXPECT_EQ(tab[3], 0xe9);
  EXPECT_EQ(nlsegetset("absent", langdir().c_str(), tab, has), 0);
  EXPECT_EQ(tab[0], '?');
  EXPECT_EQ(has[0], 0);
}

TEST_F(LangFiles, CodeSetTableStopsAt1024Identities) {
  std::string text;
  for (int i = 0; i < 1030; ++i) text += "x\t" + std::to_string(i % 10 + 0x30) + "\t1\n";
  tree.write("lang/nis.big", text);
  unsigned char tab[1024 + 8];
  int has[1024 + 8];
  std::memset(tab, 0xee, sizeof tab);
  std::memset(has, 0x55, sizeof has);
  ASSERT_EQ(nlsegetset("big", langdir().c_str(), tab, has), -1);
  EXPECT_EQ(tab[1023], 0x51);  // the text "51" of line 1023
  EXPECT_EQ(tab[1024], 0xee);  // nothing written past the table
  EXPECT_EQ(has[1024], 0x55555555);
}

TEST_F(LangFiles, TranslationBetweenCodeSets) {
  // Identities 0..3: "one" has 0, 1 and 3; "two" has 0, 2 and 3.
  tree.write("lang/nis.one", "0\t41\t1\n1\tc9\t1\n2\t20\t0\n3\te9\t1\n");
  tree.write("lang/nis.two", "0\t61\t1\n1\t3f\t0\n2\t90\t1\n3\t82\t1\n");
  unsigned char table[256];
  ASSERT_EQ(nlsxcode("one", "two", table), -1);
  EXPECT_EQ(table[0x41], 0x61);
  EXPECT_EQ(table[0xc9], 0x3f);  // "two" lacks it: its byte there is taken as it stands
  EXPECT_EQ(table[0xe9], 0x82);
  EXPECT_EQ(table[0x20], 0x20);  // "one" lacks identity 2
  EXPECT_EQ(table[0x90], 0x90);
  EXPECT_EQ(table[0x00], 0x00);
  EXPECT_EQ(table[0xff], 0xff);

  // The current code set comes from the loaded tables, not from its file.
  nlscodeset = const_cast<char *>("one");
  std::memset(nistab, 0, sizeof nistab);
  std::memset(nismain, 0, sizeof nismain);
  nistab[3] = 0xb0;
  nismain[3] = 1;
  ASSERT_EQ(nlsxcode("one", "two", table), -1);
  EXPECT_EQ(table[0xb0], 0x82);
  EXPECT_EQ(table[0x41], 0x41);

  table[7] = 0;
  EXPECT_EQ(nlsxcode("two", "two", table), -1);
  EXPECT_EQ(table[7], 7);
  EXPECT_EQ(nlsxcode("one", "absent", table), 0);
  EXPECT_EQ(nlsxcode(nullptr, "two", table), 0);
  EXPECT_EQ(table[0x41], 0x41);
  EXPECT_EQ(nlsxcode("one", "two", nullptr), 0);
}

TEST_F(LangFiles, AccentedLetters) {
  for (int i = 0; i < 1024; ++i) nistab[i] = static_cast<unsigned char>(i & 0xff);
  tree.write("lang/codeset.nis",
             "e'   109\n"
             "  a` \t10A\n"
             "\n"
             "x\n"
             "oo\n"      // no identity
             "u:zz\n"    // no blank before the identity
             "c, 400\n"  // past the last identity
             "i^ 1ee");
  ASSERT_EQ(rddiac(langdir().c_str()), -1);
  EXPECT_EQ(tabdiac[0].key, 'e' * 256 + '\'');
  EXPECT_EQ(tabdiac[0].code, 0x09);
  EXPECT_EQ(tabdiac[0].ident, 0x109);
  EXPECT_EQ(tabdiac[1].key, 'a' * 256 + '`');
  EXPECT_EQ(tabdiac[1].ident, 0x10a);
  EXPECT_EQ(tabdiac[2].key, 'i' * 256 + '^');
  EXPECT_EQ(tabdiac[2].ident, 0x1ee);
  EXPECT_EQ(tabdiac[2].code, 0xee);
  EXPECT_EQ(tabdiac[3].key, 0);

  // Signed bytes in the key; at most 300 entries, the end mark always kept.
  std::string many = "\xe9\x27 101\n";
  for (int i = 0; i < 310; ++i) many += "ab 102\n";
  tree.write("lang/codeset.nis", many);
  ASSERT_EQ(rddiac(langdir().c_str()), -1);
  EXPECT_EQ(tabdiac[0].key, -23 * 256 + 0x27);
  EXPECT_EQ(tabdiac[299].key, 'a' * 256 + 'b');
  EXPECT_EQ(tabdiac[300].key, 0);
  // A missing file keeps the table.
  EXPECT_EQ(rddiac(tree.path("nowhere").c_str()), 0);
  EXPECT_EQ(tabdiac[299].key, 'a' * 256 + 'b');
}

// ---------------------------------------------------------------------------
// Time words
// ---------------------------------------------------------------------------

TEST(TimeWords, DefaultTable) {
  struct Row {
    const char *name;
    short tok;
    const char *val;
  } rows[] = {{"ABB_DATE", 1, "%m-%d-%y"}, {"FULL_DATE", 2, "%O %d, %A %y"}, {"ABB_MONTH", 3, nullptr},
              {"FULL_MONTH", 4, nullptr},  {"ABB_WEEK", 5, nullptr},        {"FULL_WEEK", 6, nullptr},
              {"TIME", 7, "%H:%M:%S"},     {"HM_TIME", 12, "%Hh%M"},        {"STR_OK", 8, "Yy"},
              {"STR_NOT_OK", 9, "Nn"},     {"SEPMIL", 13, "."},             {"SEPDEC", 14, ","},
              {"{", 10, nullptr},          {"}", 11, nullptr},              {"MDY_DATE", 15, "%O %d, %y"}};
  size_t i = 0;
  for (const auto &r : rows) {
    ASSERT_NE(tdtok[i].name, nullptr);
    EXPECT_STREQ(tdtok[i].name, r.name);
    EXPECT_EQ(tdtok[i].tok, r.tok) << r.name;
    if (r.val)
      EXPECT_STREQ(tdtok[i].val, r.val);
    else
      EXPECT_EQ(tdtok[i].val, nullptr) << r.name;
    ++i;
  }
  EXPECT_EQ(tdtok[i].name, nullptr);
}

TEST_F(LangFiles, TimeWordsReplaceTheDefaults) {
  tree.write("lang/timeinfo.FR",
             "# comment line\n"
             "FULL_MONTH 12 \"janvier\" \"f\\\\evrier\" \"mars\" \"avril\" \"mai\" \"juin\"\n"
             "  \"juillet\" \"ao\\\\^ut\" \"septembre\" \"octobre\" \"novembre\" \"d\\\\ecembre\"\n"
             "OTHER 2 \"skipped\" 17\n"
             "ABB_WEEK 9 \"dim\" \"lun\" \"mar\" \"mer\" \"jeu\" \"ven\" \"sam\" \"x\" \"y\"\n"
             "ABB_DATE 1 \"%d/%m/%y\"\n"
             "SEPMIL 1 ' '\n");
  EXPECT_EQ(nlstinit("FR"), 0);
  struct tm t = mar5();
  EXPECT_STREQ(nlstime(&t, "%O|%a|%A|%h"), "mars|lun|Monday|Mar");
  EXPECT_STREQ(nlsmois[0], "janvier");
  EXPECT_STREQ(nlsmois[11], "d\\ecembre");
  EXPECT_STREQ(nlsasem[6], "sam");
  EXPECT_STREQ(nlsgetval("ABB_DATE"), "%d/%m/%y");
  EXPECT_STREQ(nlsgetval("SEPMIL"), " ");
  EXPECT_STREQ(nlsgetval("TIME"), "%H:%M:%S");
}

TEST_F(LangFiles, TimeWordFaults) {
  struct Case {
    const char *text;
    int result;
    const char *abb_date;  // value afterwards
  } cases[] = {
      {"ABB_DATE 1 \"a\" TIME x \"b\"\n", 2, "a"},        // a count that is not a number
      {"ABB_DATE 1 \"a\" TIME 1 b\n", 1, "a"},            // a value that is not quoted
      {"FULL_MONTH 2 \"m1\" m2\n", 1, "%m-%d-%y"},        // a name that is not quoted
      {"UNKNOWN nope ABB_DATE 1 \"a\"\n", 2, "%m-%d-%y"}, // an unknown word without count
      {"ABB_DATE 1 \"a\" { ABB_DATE 1 \"b\"\n", 0, "a"},  // a brace ends the reading
      {"ABB_DATE 1 \"a\" } ABB_DATE 1 \"b\"\n", 0, "a"},
      {"UNKNOWN 5 \"a\" \"b\"\n", 0, "%m-%d-%y"},         // the file ends while skipping
      {"\n\n\n\n\n\n\n\n\n\n", 0, "%m-%d-%y"},
  };
  for (const auto &c : cases) {
    tdtok[0].val = "%m-%d-%y";
    tree.write("lang/timeinfo.XX", c.text);
    EXPECT_EQ(nlstinit("XX"), c.result) << c.text;
    EXPECT_STREQ(nlsgetval("ABB_DATE"), c.abb_date) << c.text;
  }
  EXPECT_EQ(nlstinit("absent"), 1);
  EXPECT_EQ(nlstinit(nullptr), 1);
}

TEST_F(LangFiles, TimeWordsKeepTheLookAheadOfTheCaller) {
  tree.write("lang/timeinfo.FR", "TIME 1 \"%Hh%M\"\n");
  nlscarlu = 'q';
  EXPECT_EQ(nlstinit("FR"), 0);
  EXPECT_EQ(nlscarlu, 'q');
  EXPECT_EQ(nlstinit("absent"), 1);
  EXPECT_EQ(nlscarlu, 'q');
  EXPECT_EQ(thenlspc, nullptr);  // the memory stream is free again
}

}  // namespace

// ---------------------------------------------------------------------------
// Selecting a language
// ---------------------------------------------------------------------------

namespace {

TEST_F(LangFiles, AliasGivesLanguageAndCodeSet) {
  tree.write("lang/alias.lang", "english EN\nfrench FR.ISO8859-1\n");
  tree.write("lang/alias.codeset", "latin1 ISO8859-1\n");
  tree.write("lang/nis.ISO8859-1", "0\tc9\t1\n1\te9\t1\n");
  tree.write("lang/codeset.nis", "e' 1\n");
  EXPECT_EQ(nlsset("french"), -1);  // no "timeinfo.FR"
  EXPECT_STREQ(nlslangue, "FR");
  EXPECT_STREQ(nlscodeset, "ISO8859-1");
  EXPECT_EQ(nistab[0], 0xc9);
  EXPECT_EQ(nismain[1], 1);
  EXPECT_EQ(nistab[2], '?');
  EXPECT_EQ(tabdiac[0].key, 'e' * 256 + '\'');
  EXPECT_EQ(tabdiac[0].code, 0xe9);

  // A code-set alias; a language without code set keeps the current one.
  tree.write("lang/nis.ISO8859-1", "0\tc0\t1\n");
  EXPECT_EQ(nlsset("DE.latin1"), -1);
  EXPECT_STREQ(nlslangue, "DE");
  EXPECT_STREQ(nlscodeset, "ISO8859-1");
  EXPECT_EQ(nistab[0], 0xc0);
  EXPECT_EQ(nlsset("english"), -1);
  EXPECT_STREQ(nlslangue, "EN");
  EXPECT_STREQ(nlscodeset, "ISO8859-1");
}

TEST_F(LangFiles, AliasReadingRules) {
  struct Case {
    const char *aliases;
    const char *text;
    const char *lang;
    const char *codeset;
  } cases[] = {
      // With a code set given, later lines may map the new name again.
      {"fr francais.x\nfrancais FR.y\n", "fr.cs", "FR", "cs"},
      // Without one, the first match decides, code set and all.
      {"fr francais.x\nfrancais FR.y\n", "fr", "francais", "x"},
      // A match without "." gives no code set.
      {"fr FR\n", "fr", "FR", ""},
      // A line without two words ends the reading.
      {"lonely\nfr FR.z\n", "fr", "fr", ""},
      {"fr\tFR.t\r\n", "fr", "FR", "t"},
  };
  for (const auto &c : cases) {
    nlscodeset = const_cast<char *>("");
    tree.write("lang/alias.lang", c.aliases);
    nlsset(c.text);
    EXPECT_STREQ(nlslangue, c.lang) << c.aliases << c.text;
    EXPECT_STREQ(nlscodeset, c.codeset) << c.aliases << c.text;
  }
}

TEST_F(LangFiles, LanguageLoadsItsTimeWords) {
  tree.write("lang/timeinfo.FR", "FULL_MONTH 3 \"janvier\" \"fevrier\" \"mars\"\n");
  EXPECT_EQ(nlsset("FR"), 0);
  EXPECT_STREQ(nlslangue, "FR");
  EXPECT_STREQ(nlscodeset, "");
  struct tm t = mar5();
  EXPECT_STREQ(nlstime(&t, "%O %d, %y"), "mars 05, 2007");
  tree.write("lang/timeinfo.DE", "FULL_MONTH x\n");
  EXPECT_EQ(nlsset("DE"), -1);
  EXPECT_EQ(nlsset(""), 0);
  EXPECT_EQ(nlsset(nullptr), 0);
  EXPECT_STREQ(nlslangue, "DE");
}

TEST_F(LangFiles, AliasLoadsTheTimeWordsOfTheLanguageItNames) {
  tree.write("lang/alias.lang", "french FR\n");
  tree.write("lang/timeinfo.french", "FULL_MONTH 3 \"wrong\" \"wrong\" \"wrong\"\n");
  tree.write("lang/timeinfo.FR", "FULL_MONTH 3 \"janvier\" \"fevrier\" \"mars\"\n");
  EXPECT_EQ(nlsset("french"), 0);
  EXPECT_STREQ(nlslangue, "FR");
  struct tm t = mar5();
  EXPECT_STREQ(nlstime(&t, "%O"), "mars");
  // A code set given with the alias stays part of the file's name, as without one.
  tree.write("lang/timeinfo.FR.iso", "TIME 1 \"%Hh%M\"\n");
  EXPECT_EQ(nlsset("french.iso"), 0);
  EXPECT_STREQ(nlsgetval("TIME"), "%Hh%M");
}

TEST_F(LangFiles, SelectingTheCurrentLanguageAgain) {
  tree.write("lang/timeinfo.FR", "TIME 1 \"%Hh%M\"\n");
  ASSERT_EQ(nlsset("FR.iso"), -1);  // the time words are looked up under the whole text
  EXPECT_STREQ(nlslangue, "FR");
  char *before = nlslangue;
  EXPECT_EQ(nlsset(nlslangue), 0);  // the text handed in is the current language
  EXPECT_EQ(nlslangue, before);
  EXPECT_STREQ(nlscodeset, "iso");
}

// The message loader selects the session's language on every session: the files are
// read again only when something may have changed what the last selection built.
TEST_F(LangFiles, SelectingTheSameLanguageOnceMore) {
  struct Case {
    const char *between;
    std::function<void(const std::string &langdir)> change;
    int result;        // of nlsset_once("french") once the files are gone
    const char *lang;  // nlslangue afterwards
  } cases[] = {
      {"nothing", [](const std::string &) {}, 0, "FR"},
      {"another language", [](const std::string &) { nlsset("DE"); }, -1, "french"},
      {"the language set directly", [](const std::string &) { nlslangue = const_cast<char *>("FR"); }, -1, "french"},
      {"time words loaded", [](const std::string &) { nlstinit("XX"); }, -1, "french"},
      {"accented letters read", [](const std::string &dir) { rddiac(dir.c_str()); }, -1, "french"},
      {"code-set table read", [](const std::string &dir) { nlsegetset("iso", dir.c_str(), nistab, nismain); }, -1,
       "french"},
      {"user default read", [](const std::string &) { permset(); }, -1, "french"},
  };
  for (const auto &c : cases) {
    tree.write("lang/alias.lang", "french FR.iso\n");
    tree.write("lang/nis.iso", "0\tc9\t1\n");
    tree.write("lang/timeinfo.FR", "TIME 1 \"%Hh%M\"\n");
    ASSERT_EQ(nlsset("french"), 0) << c.between;
    ASSERT_STREQ(nlslangue, "FR");
    for (const char *f : {"alias.lang", "nis.iso", "timeinfo.FR"}) std::filesystem::remove(langdir() + "/" + f);
    c.change(langdir());
    EXPECT_EQ(nlsset_once("french"), c.result) << c.between;
    EXPECT_STREQ(nlslangue, c.lang) << c.between;
  }
  EXPECT_EQ(nlsset_once(nullptr), 0);  // no language: the built-in time words, as nlsset
}

TEST_F(LangFiles, SelectingOnceMoreFromAnotherProductDirectory) {
  tree.write("lang/timeinfo.FR", "TIME 1 \"%Hh%M\"\n");
  ASSERT_EQ(nlsset("FR"), 0);
  ProductTree other;  // another OKUMEN_DIR, without language files
  ASSERT_EQ(set_dirvusk(), -1);
  EXPECT_EQ(nlsset_once("FR"), -1);
}

// ---------------------------------------------------------------------------
// Login name and user permissions
// ---------------------------------------------------------------------------

TEST_F(LangFiles, LoginNameFromLogname) {
  setenv("LOGNAME", "alice", 1);
  EXPECT_STREQ(mygetlogin(), "alice");
  setenv("LOGNAME", "bob", 1);
  EXPECT_STREQ(mygetlogin(), "alice");  // found once
  EXPECT_EQ(mygetlogin(), thelogname);
}

TEST_F(LangFiles, LoginNameGoesIntoThePrivateEnvironment) {
  unsetenv("LOGNAME");
  const char *name = mygetlogin();
  ASSERT_NE(name, nullptr);
  ASSERT_STRNE(name, "");
  const char *env = mygetenv("LOGNAME");
  ASSERT_NE(env, nullptr);
  EXPECT_STREQ(env, name);
  EXPECT_EQ(std::getenv("LOGNAME"), nullptr);  // the process environment is untouched
}

const char *kUsers =
    "ITEM\t{\n"
    "\t\"NOM\"\t\"bob\"\n"
    "\t\"LANG\"\t\"DE\"\n"
    "\t\"SHELL\"\t\"Oui\"\n"
    "}\n\n"
    "ITEM\t{\n"
    "\t\"NOM\"\t\"alice\"\n"
    "\t\"SHELL\"\t\"Oui\"\n"
    "\t\"APPLIC\"\t\"Oui\"\n"
    "\t\"OTHER\"\t\"NOM\"\n"
    "\t\"LANG\"\t\"EN\"\n"
    "\t\"CHARSET\"\t\"\"\n"
    "}\n\n"
    "ITEM\t{\n"
    "\t\"NOM\"\t\"carol\"\n"
    "\t\"SHELL\"\t\"Non\"\n"
    "\t\"LANG\"\t\"IT\"\n"
    "\t\"CHARSET\"\t\"latin9\"\n"
    "}\n";

struct Perms {
  const char *answer;
  int shell, applic, super;
};

// Runs permset as login and answers what it found. As the super-user every flag is
// forced on, so the permission flags are also checked from an ordinary user.
void expect_permset(const char *login, const Perms &want) {
  setenv("LOGNAME", login, 1);
  thelogname = nullptr;
  const char *got = permset();
  if (!want.answer) {
    EXPECT_EQ(got, nullptr) << login;
    return;
  }
  ASSERT_NE(got, nullptr) << login;
  EXPECT_STREQ(got, want.answer) << login;
  if (geteuid() == 0) {
    EXPECT_EQ(prushellok, -1);
    EXPECT_EQ(pruappliok, -1);
    EXPECT_EQ(fsuissu, -1);
  } else {
    EXPECT_EQ(prushellok, want.shell) << login;
    EXPECT_EQ(pruappliok, want.applic) << login;
    EXPECT_EQ(fsuissu, want.super) << login;
  }
}

TEST_F(LangFiles, PermsetWithoutFiles) { expect_permset("alice", {"EN", -1, 0, 0}); }

TEST_F(LangFiles, PermsetSiteDefaultOnly) {
  tree.write("lang/lang.default", "FR.ISO8859-1\n");
  expect_permset("alice", {"FR.ISO8859-1", -1, 0, 0});
  EXPECT_STREQ(nlslangue, "FR");
  EXPECT_STREQ(nlscodeset, "ISO8859-1");
}

TEST_F(LangFiles, PermsetUserItems) {
  struct Case {
    const char *login;
    Perms want;
  } cases[] = {
      {"alice", {"FR", -1, -1, 0}},           // LANG "EN" leaves the site default
      {"bob", {"DE", -1, 0, 0}},              // a user's own language
      {"carol", {"IT.latin9", 0, 0, 0}},      // language and code set
      {"dave", {"FR", 0, 0, 0}},              // no item: the file still clears the shell flag
  };
  for (const auto &c : cases) {
    tree.write("lang/lang.default", "FR");
    tree.write("okumen/usrperm", kUsers);
    nlslangue = const_cast<char *>("EN");
    nlscodeset = const_cast<char *>("");
    prushellok = -1;
    pruappliok = 0;
    fsuissu = 0;
    expect_permset(c.login, c.want);
  }
}

TEST_F(LangFiles, PermsetFromFsudirAndLimits) {
  tree.write("perm/usrperm", "ITEM { NOM alice LANG " + std::string(30, 'L') + " }\n");
  setenv("FSUDIR", tree.path("perm").c_str(), 1);
  std::string lang30(30, 'L');
  expect_permset("alice", {lang30.c_str(), 0, 0, 0});
  tree.write("perm/usrperm", "ITEM { NOM alice CHARSET " + std::string(31, 'C') + " }\n");
  expect_permset("alice", {nullptr, 0, 0, 0});
  // 30 + 1 + 30 characters fit the answer.
  tree.write("perm/usrperm",
             "ITEM { NOM alice LANG " + std::string(30, 'L') + " CHARSET " + std::string(30, 'C') + " }\n");
  std::string both = std::string(30, 'L') + "." + std::string(30, 'C');
  expect_permset("alice", {both.c_str(), 0, 0, 0});
  tree.write("lang/lang.default", std::string(31, 'D'));
  expect_permset("alice", {nullptr, 0, 0, 0});
}

// As the super-user, checks the flags from an ordinary user's process too.
TEST_F(LangFiles, PermsetFlagsOfAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "covered by PermsetUserItems";
  tree.write("okumen/usrperm", kUsers);
  ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(tree.path("okumen").c_str(), 0755), 0);
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        setenv("LOGNAME", "alice", 1);
        const char *got = permset();
        bool ok = got && std::strcmp(got, "EN") == 0 && prushellok == -1 && pruappliok == -1 && fsuissu == 0;
        setenv("LOGNAME", "carol", 1);
        thelogname = nullptr;
        pruappliok = 0;
        got = permset();
        ok = ok && got && std::strcmp(got, "IT.latin9") == 0 && prushellok == 0 && pruappliok == 0;
        _exit(ok ? 0 : 91);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
