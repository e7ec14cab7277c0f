// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/gfunc.h"

#include <string>
#include <vector>

#include "guikit/glib.h"
#include "testsupport/test_hooks.h"
#include "runtime/memory.h"

namespace {
// Checks a table that maps names to procedures and back, and make_params, which cuts a text into
// words. The FunctionTable tests register the small procedures under names, look them up by name
// and by address, and read the reports the fixture empties beforehand. The procedures are compared
// by address and not called; their different return values keep them distinct even where a linker
// folds identical functions. The MakeParams tests go through split, which checks the vector's
// shape, copies the words out and releases the memory.
int proc_a() { return 1; }
int proc_b() { return 2; }
int proc_c() { return 3; }

class FunctionTable : public ::testing::Test {
 protected:
  void SetUp() override { testhooks::clear(); }
};

TEST_F(FunctionTable, RegisteredNamesAreFound) {
  // add_func answers -1 when it has entered the name and 0 when it refuses. The second argument of
  // get_func_ptr picks the answer for an unknown name: 0 gives null, 1 gives stubfn.
  EXPECT_EQ(add_func("ft_a", &proc_a), -1);
  EXPECT_EQ(get_func_ptr("ft_a", 0), reinterpret_cast<xfunc>(&proc_a));
  EXPECT_EQ(xgetmfunc("ft_a"), reinterpret_cast<xfunc>(&proc_a));
  EXPECT_EQ(xgetmfunc("ft_none"), nullptr);
  EXPECT_EQ(get_func_ptr("ft_none", 0), nullptr);
  EXPECT_EQ(pxdfirst()->name, std::string("ft_a"));
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(FunctionTable, SecondRegistrationIsReportedAndTheFirstStays) {
  ASSERT_EQ(add_func("ft_twice", &proc_a), -1);
  EXPECT_EQ(add_func("ft_twice", &proc_b), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Error, Fonction: `ft_twice' twice!");
  EXPECT_EQ(testhooks::reports()[0].key, "HINSX");
  EXPECT_EQ(get_func_ptr("ft_twice", 0), reinterpret_cast<xfunc>(&proc_a));
  // The refused call must leave no entry behind: proc_b has no name in the reverse lookup either.
  EXPECT_EQ(xgetnamfunc(reinterpret_cast<xfunc>(&proc_b)), nullptr);
}

TEST_F(FunctionTable, NullNameRegistersNothing) {
  EXPECT_EQ(add_func(nullptr, &proc_a), 0);
  EXPECT_EQ(xgetnamfunc(reinterpret_cast<xfunc>(&proc_a)), nullptr);
  // A null name looked up gives the same fall-back as an unknown one.
  EXPECT_EQ(get_func_ptr(nullptr, 0), nullptr);
  EXPECT_EQ(get_func_ptr(nullptr, 1), reinterpret_cast<xfunc>(&stubfn));
}

TEST_F(FunctionTable, StubStandsForAnUnknownNameAndIsSafeToCall) {
  xfunc f = get_func_ptr("ft_misspelt", 1);
  ASSERT_EQ(f, reinterpret_cast<xfunc>(&stubfn));
  // Called the way an object procedure would be.
  auto as_proc = reinterpret_cast<gui_proc>(f);
  EXPECT_EQ(as_proc(nullptr, 6, nullptr, nullptr, 0, 0), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Unknown function");
  EXPECT_EQ(testhooks::reports()[0].key, "MENU_SYNTAXE");
}

TEST_F(FunctionTable, ReverseLookupGivesTheNewestName) {
  ASSERT_EQ(add_func("ft_old_name", &proc_c), -1);
  // The entry between the two names of proc_c shows that the search compares addresses and does
  // not simply return the latest registration.
  ASSERT_EQ(add_func("ft_other", &proc_a), -1);
  ASSERT_EQ(add_func("ft_new_name", &proc_c), -1);
  EXPECT_EQ(xgetnamfunc(reinterpret_cast<xfunc>(&proc_c)), std::string("ft_new_name"));
  EXPECT_EQ(xgetnamfunc(reinterpret_cast<xfunc>(&proc_b)), nullptr);
}

// The words of make_params, or {"<no vector>"} when it gave none; the count must
// match the words and the vector must end with null after them.
std::vector<std::string> split(const char *text) {
  // Both outputs start with values that make_params must replace, even for a null text: a count of
  // -1 and a non-null pointer that is not to be followed.
  int count = -1;
  char **v = reinterpret_cast<char **>(1);
  char **r = make_params(text, &count, &v);
  EXPECT_EQ(r, v);
  if (!v) {
    EXPECT_EQ(count, 0);
    return {"<no vector>"};
  }
  std::vector<std::string> words;
  // Words occupy slots 1 to count, because slot 0 holds the copied text. For "a,,b" the vector is
  // copy, "a", "b", null.
  for (int i = 1; i <= count; ++i) words.push_back(v[i]);
  EXPECT_EQ(v[count + 1], nullptr);
  EXPECT_NE(v[0], nullptr);  // the copy that holds the words
  if (count > 0) {
    // The words lie inside the copy at the offsets they had in the text: for " a, b c" the first
    // one is at v[0] + 1.
    EXPECT_EQ(static_cast<size_t>(v[1] - v[0]), std::string(text).find(words[0]));
  }
  // The words are not freed one by one, as they are parts of the copy. The copy goes before the
  // vector, since its address is read from there.
  xmfree(v[0]);
  xmfree(v);
  return words;
}

TEST(MakeParams, SplitsAtSpacesAndCommasOnly) {
  using W = std::vector<std::string>;
  struct Case {
    const char *text;
    // Text made of separators alone gives a vector with no words, while empty or null text gives
    // no vector at all.
    W words;
  } cases[] = {
      {"a", {"a"}},
      {" a, b c", {"a", "b", "c"}},
      {"a,,b", {"a", "b"}},
      {"a,b,,c", {"a", "b", "c"}},
      {", ,", {}},
      {"  ", {}},
      {"a\tb c", {"a\tb", "c"}},
      {"open_screen, login3_win ", {"open_screen", "login3_win"}},
      {"", {"<no vector>"}},
      {nullptr, {"<no vector>"}},
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.text), c.words) << (c.text ? c.text : "(null)");
}

TEST(MakeParams, KeepsEveryWordOfALongText) {
  std::string text;
  // Even numbers are followed by a space and odd ones by a comma, so the text ends with a comma
  // after w249, which must not add an empty word.
  for (int i = 0; i < 250; ++i) text += "w" + std::to_string(i) + (i % 2 ? "," : " ");
  std::vector<std::string> words = split(text.c_str());
  ASSERT_EQ(words.size(), 250u);
  EXPECT_EQ(words.front(), "w0");
  EXPECT_EQ(words.back(), "w249");
}
}  // namespace
