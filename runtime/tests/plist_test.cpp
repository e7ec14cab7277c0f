#include "runtime/plist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "runtime/tests/plist_testutil.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using plisttest::chain;
using plisttest::V;

std::string props(const plist_elem *e) { return chain(e->props); }

// The value of `name` of each element, in list order ("-" when absent).
std::string column(plist *l, const char *name = "NOM") {
  std::string out;
  for (plist_elem *e = l->elems; e; e = e->next) {
    if (!out.empty()) out += " ";
    char **v = xgetprop(e, name);
    out += v ? *v : "-";
  }
  return out;
}

// Checks that the prev links mirror the next links.
void expect_links(plist *l) {
  plist_elem *prev = nullptr;
  for (plist_elem *e = l->elems; e; e = e->next) {
    EXPECT_EQ(e->prev, prev);
    prev = e;
  }
}

// Appends one element per entry; nullptr leaves the element without the property.
plist *make(const std::vector<const char *> &values, const char *name = "NOM") {
  plist *l = newlist();
  plist_elem *last = nullptr;
  for (const char *v : values) {
    last = xpielem(last, l);
    if (v) xputprop(last, name, V(v));
  }
  return l;
}

struct PlistTest : ::testing::Test {
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    testhooks::clear();
  }
};

TEST_F(PlistTest, NewListIsEmptyWithEmptyName) {
  plist *l = newlist();
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->name, nullptr);
  EXPECT_STREQ(l->name, "");
  EXPECT_EQ(l->kind, 10);
  EXPECT_EQ(l->elems, nullptr);
  EXPECT_EQ(l->props, nullptr);
  EXPECT_EQ(xnbrnodes(l), 0);
  EXPECT_EQ(xlastelm(l), nullptr);
  EXPECT_EQ(freelist(l), -1);
  EXPECT_EQ(freelist(nullptr), 0);
  EXPECT_EQ(rfreelist(nullptr), 0);
}

TEST_F(PlistTest, InsertionOrder) {
  plist *l = newlist();
  // Head insertion: the second element goes before the first.
  xputprop(xaddelem(l), "NOM", V("first"));
  xputprop(xaddelem(l), "NOM", V("second"));
  EXPECT_EQ(column(l), "second first");
  razlist(l);

  // Inserting after the element made last keeps insertion order.
  plist_elem *a = xpielem(nullptr, l);
  xputprop(a, "NOM", V("a"));
  plist_elem *c = xpielem(a, l);
  xputprop(c, "NOM", V("c"));
  xputprop(xpielem(a, l), "NOM", V("b"));
  EXPECT_EQ(column(l), "a b c");

  // Before a cursor: the cursor moves to the new element.
  plist_elem *cur = c;
  xinselem(&cur, l);
  ASSERT_NE(cur, c);
  xputprop(cur, "NOM", V("b2"));
  EXPECT_EQ(column(l), "a b b2 c");
  cur = a;
  xinselem(&cur, l);
  xputprop(cur, "NOM", V("0"));
  EXPECT_EQ(column(l), "0 a b b2 c");
  cur = nullptr;  // a null cursor: at the head
  xinselem(&cur, l);
  xputprop(cur, "NOM", V("h"));
  EXPECT_EQ(column(l), "h 0 a b b2 c");

  xputprop(xistelem(a, l), "NOM", V("i"));
  xputprop(xistelem(nullptr, l), "NOM", V("j"));
  EXPECT_EQ(column(l), "j h 0 i a b b2 c");
  EXPECT_EQ(xistelem(a, nullptr), nullptr);
  EXPECT_EQ(xnbrnodes(l), 8);
  EXPECT_EQ(xlastelm(l), c);
  expect_links(l);
  freelist(l);
}

TEST_F(PlistTest, RemovalMovesTheCursor) {
  plist *l = make({"a", "b", "c"});
  plist_elem *b = l->elems->next;
  plist_elem *cur = b;
  EXPECT_EQ(xremelem(&cur, l), -1);
  EXPECT_EQ(column(l), "a c");
  EXPECT_EQ(cur, l->elems->next);  // the next one
  EXPECT_EQ(xremelem(&cur, l), -1);  // removing the last: back to the previous
  EXPECT_EQ(cur, l->elems);
  EXPECT_EQ(column(l), "a");
  EXPECT_EQ(xremelem(&cur, l), -1);  // the only one: null, list empty
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(l->elems, nullptr);
  EXPECT_EQ(xremelem(&cur, l), 0);
  freelist(l);

  l = make({"a", "b", "c"});
  plist_elem *moved = xrmvelem(l->elems, l);
  EXPECT_EQ(moved, l->elems);  // the head: moves to the new head
  EXPECT_EQ(column(l), "b c");
  plist_elem *b2 = l->elems;
  EXPECT_EQ(xrmvelem(l->elems->next, l), b2);
  EXPECT_EQ(xrmvelem(nullptr, l), nullptr);
  EXPECT_EQ(xrmvelem(b2, nullptr), nullptr);
  expect_links(l);
  freelist(l);
}

TEST_F(PlistTest, SwapWithNextOrNamedSuccessor) {
  plist *l = make({"a", "b", "c", "d"});
  xputprop(l->elems->next->next->next, "K", V("1"));  // d has K
  plist_elem *a = l->elems;
  plist_elem *b = xswapelem(a, l, nullptr);  // with the next element
  EXPECT_EQ(b, a->prev);
  EXPECT_EQ(column(l), "b a c d");
  plist_elem *d = xswapelem(a, l, "K");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(*xgetprop(d, "NOM"), "d");
  EXPECT_EQ(column(l), "b d c a");
  expect_links(l);
  EXPECT_EQ(xswapelem(a, l, nullptr), nullptr);  // the last has no successor
  EXPECT_EQ(xswapelem(l->elems, l, "NONE"), nullptr);
  freelist(l);
}

TEST_F(PlistTest, DuplicateNamesAreFoundNewestFirst) {
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  ASSERT_NE(xputprop(e, "K", V("old")), nullptr);
  ASSERT_NE(xputprop(e, "K", V("new")), nullptr);
  EXPECT_EQ(props(e), "K=new,K=old");
  EXPECT_STREQ(*xgetprop(e, "K"), "new");
  plist_prop *p = xgetpnode(e, "K");
  EXPECT_STREQ(xnextpnode(p, "K")->value, "old");
  EXPECT_EQ(xnextpnode(p->next, "K"), nullptr);
  EXPECT_STREQ(xegetpnode(e, "old", "K")->value, "old");
  EXPECT_STREQ(xegetpnode(e, nullptr, "K")->value, "new");
  EXPECT_EQ(xengetpnode(e, "oldest", "K"), p->next);  // "old" is a prefix
  EXPECT_EQ(xengetpnode(e, "ol", "K"), nullptr);

  // Appending goes to the end, and the head stays what is found first.
  ASSERT_NE(xaddprop(e, "K", V("last"), 7), nullptr);
  EXPECT_EQ(props(e), "K=new,K=old,K=last");
  EXPECT_EQ(xgetpnode(e, "K")->next->next->word, 7);

  // Empty and null names are refused without a report.
  EXPECT_EQ(xputprop(e, "", V("x")), nullptr);  // the value stays the caller's
  EXPECT_EQ(xaddprop(e, nullptr, nullptr), nullptr);
  EXPECT_EQ(xlputprop(l, "", nullptr), nullptr);
  EXPECT_EQ(props(e), "K=new,K=old,K=last");
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_EQ(xgetprop(nullptr, "K"), nullptr);
  EXPECT_EQ(xgetprop(e, nullptr), nullptr);
  freelist(l);
}

TEST_F(PlistTest, UpdpropRemovesOnEmptyTextXmodpropStoresIt) {
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  xputprop(e, "A", V("1"));
  xputprop(e, "B", V("2"));

  EXPECT_EQ(xmodprop(e, "A", ""), -1);
  EXPECT_EQ(props(e), "B=2,A=");
  EXPECT_EQ(updprop(e, "A", ""), -1);
  EXPECT_EQ(props(e), "B=2");
  EXPECT_EQ(updprop(e, "B", nullptr), -1);
  EXPECT_EQ(props(e), "");

  // Replacing keeps the place; a missing one is pushed (or appended).
  EXPECT_EQ(updprop(e, "A", "1"), -1);
  EXPECT_EQ(updprop(e, "B", "2"), -1);
  EXPECT_EQ(updprop(e, "A", "3"), -1);
  EXPECT_EQ(props(e), "B=2,A=3");
  EXPECT_EQ(xmodaddprop(e, "C", "4"), -1);
  EXPECT_EQ(xmodaddprop(e, "B", "5"), -1);
  EXPECT_EQ(props(e), "B=5,A=3,C=4");
  EXPECT_EQ(xmodprop(e, "C", nullptr), -1);
  EXPECT_EQ(props(e), "B=5,A=3");

  EXPECT_EQ(xremprop(e, "A"), -1);
  EXPECT_EQ(xremprop(e, "A"), 0);
  EXPECT_EQ(updprop(e, "", "x"), 0);
  EXPECT_EQ(xmodprop(nullptr, "A", "x"), 0);

  plist_prop *b = xgetpnode(e, "B");
  plist_elem *other = xaddelem(l);
  EXPECT_EQ(xrmpprop(other, b), 0);  // not in that chain
  EXPECT_EQ(xrmpprop(e, b), -1);
  EXPECT_EQ(e->props, nullptr);
  freelist(l);
}

TEST_F(PlistTest, ListLevelProperties) {
  plist *l = newlist();
  xlputprop(l, "A", V("1"));
  xlputprop(l, "A", V("2"));
  xlputprop(l, "B", nullptr);
  EXPECT_EQ(chain(l->props), "B=(null),A=2,A=1");
  EXPECT_STREQ(*xlgetprop(l, "A"), "2");
  EXPECT_STREQ(*xlgetpropval(l, "A", "1"), "1");
  EXPECT_EQ(xlgetpropval(l, "A", "3"), nullptr);
  EXPECT_STREQ(xlegetpnode(l, "1", "A")->value, "1");
  EXPECT_EQ(xlegetpnode(l, nullptr, "A"), xlgetpnode(l, "A"));

  EXPECT_EQ(xlmodprop(l, "A", "3"), -1);
  EXPECT_EQ(xlmodprop(l, "C", ""), -1);
  EXPECT_EQ(xlmodprop(l, "C", nullptr), 0);
  EXPECT_EQ(chain(l->props), "C=,B=(null),A=3,A=1");

  // xlmodiprop stores the pointer itself; xlrmviprop hands the value back.
  char *mine = V("mine");
  char *old = *xlgetprop(l, "A");
  EXPECT_EQ(xlmodiprop(l, "A", mine), -1);
  EXPECT_EQ(*xlgetprop(l, "A"), mine);
  EXPECT_EQ(xmfree(old), -1);  // not freed by the list
  EXPECT_EQ(xlrmviprop(l, "A"), -1);
  EXPECT_EQ(xmfree(mine), -1);  // still the caller's
  EXPECT_EQ(chain(l->props), "C=,B=(null),A=1");

  EXPECT_EQ(xlrmvprop(l, "B"), -1);
  EXPECT_EQ(xlrmvprop(l, "B"), 0);
  EXPECT_EQ(xlrmvprop(l, ""), 0);
  EXPECT_EQ(xlrmpprop(l, xlgetpnode(l, "A")), -1);
  EXPECT_EQ(chain(l->props), "C=");
  EXPECT_EQ(razlprops(l), -1);
  EXPECT_EQ(l->props, nullptr);
  freelist(l);
}

TEST_F(PlistTest, WalkingAndFinding) {
  plist *l = make({"a", nullptr, "b", "c"});
  plist_elem *e0 = l->elems, *e1 = e0->next, *e2 = e1->next, *e3 = e2->next;
  xputprop(e1, "K", V("x"));
  xputprop(e1, "K", V("yes"));
  xputprop(e3, "K", V("x"));
  xputprop(e2, "ALT", V("b"));

  EXPECT_EQ(xfirstelm(l), e0);
  EXPECT_EQ(xnextelm(e0), e2);
  EXPECT_EQ(xprevelm(e2), e0);
  EXPECT_EQ(xnextelm(e3), nullptr);
  EXPECT_EQ(xefirstelm(l, "K"), e1);
  EXPECT_EQ(xenextelm(e1, "K"), e3);
  EXPECT_EQ(xeprevelm(e3, "K"), e1);
  EXPECT_EQ(xenextelm(e0, ""), e2);  // "" means "NOM"
  EXPECT_EQ(xelastelm(l, nullptr, "K"), e3);
  EXPECT_EQ(xelastelm(l, e2, "ALT"), e2);
  EXPECT_EQ(xelastelm(l, e3, "ALT"), nullptr);

  EXPECT_EQ(xlfind(l, "b"), e2);
  EXPECT_EQ(xlefind(l, "x", "K"), e3);   // only the first K of each element counts
  EXPECT_EQ(xlzfind(l, "x", "K"), e1);   // any K
  EXPECT_EQ(xnlefind(l, "cz", "NOM", 1), e3);
  EXPECT_EQ(xnlefind(l, "b", "NOM", 5), e2);
  EXPECT_EQ(xnlefind(l, "bb", "NOM", 5), nullptr);
  EXPECT_EQ(xlfind(l, "zz"), nullptr);

  auto has_k = [](plist_elem *e, void *) { return xgetprop(e, "K") ? 0 : 1; };
  EXPECT_EQ(xlapply(l, has_k, nullptr), e1);
  EXPECT_EQ(xeapply(e1, has_k, nullptr), e3);
  EXPECT_EQ(xeapply(e3, has_k, nullptr), nullptr);
  freelist(l);
}

TEST_F(PlistTest, TranslationThroughATable) {
  plist *t = newlist();
  plist_elem *e = xaddelem(t);
  xputprop(e, "FROM", V("one"));
  xputprop(e, "TO", V("1"));
  e = xpielem(e, t);
  xputprop(e, "FROM", V("two"));  // no TO
  e = xpielem(e, t);
  xputprop(e, "TO", V("3"));
  char one[] = "one", two[] = "two", three[] = "3", four[] = "four";
  EXPECT_STREQ(xtradprop(t, one, "FROM", "TO"), "1");
  EXPECT_EQ(xtradprop(t, two, "FROM", "TO"), two);  // the text itself
  EXPECT_STREQ(xtradprop(t, three, "FROM", "TO"), "3");  // matched on TO
  EXPECT_EQ(xtradprop(t, four, "FROM", "TO"), nullptr);
  freelist(t);
}

TEST_F(PlistTest, EndMarkerStopsWalkers) {
  plist *l = make({"a", "b"});
  plist_elem *m = xpielem(l->elems, l);  // a M b
  xputprop(m, "NOM", V("m"));
  m->prev = reinterpret_cast<plist_elem *>(PLIST_END_MARK);
  EXPECT_TRUE(plist_is_end_marker(m));
  EXPECT_EQ(xnbrnodes(l), 1);
  EXPECT_EQ(xlastelm(l), l->elems);
  EXPECT_EQ(xgetprop(m, "NOM"), nullptr);
  EXPECT_EQ(xlfind(l, "b"), nullptr);
  xputprop(m->next, "Z", V("z"));
  EXPECT_EQ(xefirstelm(l, "Z"), m->next);  // looks past the marker
  EXPECT_STREQ(*xgetprop(xelastelm(l, nullptr, "NOM"), "NOM"), "b");
  EXPECT_EQ(xswapelem(m, l, nullptr), nullptr);
  // An element appended after the last one goes before the marker, which stays.
  xputprop(xpielem(xlastelm(l), l), "NOM", V("a2"));
  EXPECT_EQ(l->elems->next->next, m);
  EXPECT_TRUE(plist_is_end_marker(m));
  EXPECT_EQ(xnbrnodes(l), 2);
  plist_elem *cur = m;
  EXPECT_EQ(xremelem(&cur, l), -1);
  EXPECT_EQ(column(l), "a a2 b");
  expect_links(l);
  freelist(l);
}

// ---- sorting ----

struct SortCase {
  const char *what;
  int (*cmp)(const void *, const void *);
  int order;
  int col;
  std::vector<const char *> in;
  const char *out;  // values in sorted order, "-" for missing
  const char *positions;  // the marker property P after the sort ("" to skip)
};

void PrintTo(const SortCase &c, std::ostream *os) { *os << c.what; }

class PlistSort : public PlistTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(PlistSort, Orders) {
  const SortCase &c = GetParam();
  plist *l = make(c.in, "V");
  int i = 0;
  for (plist_elem *e = l->elems; e; e = e->next) xaddprop(e, "P", V(std::to_string(i++).c_str()));
  psortname = "V";
  xsort_order = c.order;
  column_sort = c.col;
  EXPECT_EQ(xlpsnsort(l, c.cmp), -1);
  EXPECT_EQ(column(l, "V"), c.out);
  if (*c.positions) {
    EXPECT_EQ(column(l, "P"), c.positions);
  }
  expect_links(l);
  freelist(l);
}

INSTANTIATE_TEST_SUITE_P(
    Comparators, PlistSort,
    ::testing::Values(
        SortCase{"numeric", pnumzurp, 1, 0, {"10", "9", "-3", "x", "-2147483648"}, "-2147483648 -3 x 9 10", ""},
        SortCase{"numeric ties keep order", pnumzurp, 1, 0, {"5", nullptr, "05", "+5", nullptr, "1"},
                 "1 5 05 +5 - -", "5 0 2 3 1 4"},
        SortCase{"string", psnzurp, 1, 0, {"9", nullptr, "10", nullptr, "a"}, "10 9 a - -", "2 0 4 1 3"},
        SortCase{"case-blind string", psncasezurp, 1, 0, {"b", "a", "B", "A"}, "A a B b", ""},
        SortCase{"file names", psnfilecmp, 1, 0, {"b", "..", nullptr, "/", ".a", nullptr}, "- - / .. .a b",
                 "2 5 3 1 4 0"},
        SortCase{"case-blind file names", psncasefilecmp, 1, 0, {"b", "B", "..", "a", "/"}, "/ .. a B b", ""},
        SortCase{"column 1", psntabzurp, 1, 1, {"z\tb", "y\ta", "x", "w\ta\tz"}, "x y\ta w\ta\tz z\tb", ""},
        SortCase{"column descending with missing", psntabzurp, -1, 0, {"a", nullptr, "c", nullptr, "b"},
                 "- - c b a", "3 1 2 4 0"},
        SortCase{"case-blind column", psntabcasezurp, 1, 0, {"ab", "A", "Ab", "b", "aB", "a"}, "A a Ab aB ab b",
                 ""},
        SortCase{"case-blind column descending", psntabcasezurp, -1, 0, {"a", nullptr, "B"}, "- B a", ""},
        SortCase{"already in order, ties kept", psncasezurp, 1, 0, {"A", "a", "b", "b", "c"}, "A a b b c",
                 "0 1 2 3 4"},
        SortCase{"in order but its last", psnzurp, 1, 0, {"b", "c", "d", "e", "a"}, "a b c d e", "4 0 1 2 3"},
        // Equal keys keep their relative order, and elements without the key theirs.
        SortCase{"string ties keep order", psnzurp, 1, 0, {"b", "a", nullptr, "b", "a", nullptr, "b"},
                 "a a b b b - -", "1 4 0 3 6 2 5"},
        SortCase{"bytes as unsigned", psnzurp, 1, 0, {"\xe9t\xe9", "z", "Z", "\x01", "zz"},
                 "\x01 Z z zz \xe9t\xe9", "3 2 1 4 0"},
        // Keys that agree on their first eight bytes (and more), or end within them.
        SortCase{"long keys", psnzurp, 1, 0,
                 {"abcdefghZ", "abcdefghA", "abcdefgh", "abcdefghA", "abcdefg", "abcdefghijklmnop", "abcdefghA"},
                 "abcdefg abcdefgh abcdefghA abcdefghA abcdefghA abcdefghZ abcdefghijklmnop", "4 2 1 3 6 0 5"},
        // Case-blind: folded first, then the bytes ("A" before "a"); same bytes keep order.
        SortCase{"case-blind ties", psncasezurp, 1, 0, {"b", "B", "a", "A", "b", "a", nullptr, "B"},
                 "A a a B B b b -", "3 2 5 1 7 0 4 6"},
        SortCase{"case-blind long keys", psncasezurp, 1, 0, {"ABCDEFGHx", "abcdefghX", "abcdefgh", "ABCDEFGH", "abcdefgi"},
                 "ABCDEFGH abcdefgh ABCDEFGHx abcdefghX abcdefgi", "3 2 0 1 4"},
        SortCase{"case-blind punctuation between the cases", psncasezurp, 1, 0, {"a", "_", "B", "Z", "z", "["},
                 "a B Z z [ _", "0 2 3 4 5 1"},
        // File names: those without the name first, then "/", then "..", each in their
        // order, then the others; "." and "..x" are names like the others.
        SortCase{"file names with ties", psnfilecmp, 1, 0, {"b", "/", "..", nullptr, "..", "/", "a", nullptr, "b"},
                 "- - / / .. .. a b b", "3 7 1 5 2 4 6 0 8"},
        SortCase{"file names like the special ones", psnfilecmp, 1, 0, {"..x", ".", "/a", "..", "//"},
                 ".. . ..x // /a", "3 1 0 4 2"},
        SortCase{"case-blind file names with ties", psncasefilecmp, 1, 0, {"B", "b", "..", "A", "/", "a", "B", nullptr},
                 "- / .. A a B B b", "7 4 2 3 5 0 6 1"},
        // A field ends at a tab: fields equal up to it are equal, whatever follows.
        SortCase{"column ties keep order", psntabzurp, 1, 0, {"b\tx", "a", "b\ty", nullptr, "b", "c"},
                 "a b b\tx b\ty c -", "1 4 0 2 5 3"},
        SortCase{"column descending ties keep order", psntabzurp, -1, 0, {"b\tx", "a", "b\ty", nullptr, "c", nullptr},
                 "- - c b\tx b\ty a", "5 3 4 0 2 1"},
        SortCase{"long columns", psntabzurp, 1, 1, {"x\tabcdefgh\tz", "y\tabcdefghi", "z\tabcdefgh", "w\tabcdefg\t"},
                 "w\tabcdefg\t z\tabcdefgh x\tabcdefgh\tz y\tabcdefghi", "3 2 0 1"},
        SortCase{"numeric with blanks and signs", pnumzurp, 1, 0, {" 7", "-7", "+7", "7x", nullptr, "x"},
                 "-7 x  7 +7 7x -", "1 5 0 2 3 4"}),
    [](const auto &info) {
      std::string n = info.param.what;
      for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// An order xlpsnsort knows nothing of: it goes through qsort.
int generic_psnzurp(const void *a, const void *b) { return psnzurp(a, b); }

void collect(plist_elem *e, void *arg) { static_cast<std::vector<plist_elem *> *>(arg)->push_back(e); }

std::vector<plist_elem *> elements(plist *l) {
  std::vector<plist_elem *> out;
  for (plist_elem *e = l->elems; e; e = e->next) out.push_back(e);
  return out;
}

TEST_F(PlistTest, SortStopsAtTheEndMarker) {
  for (auto cmp : {psnzurp, generic_psnzurp}) {
    plist *l = make({"c", "a", "b", "m", "z", "y"}, "V");
    plist_elem *m = l->elems->next->next->next;
    m->prev = reinterpret_cast<plist_elem *>(PLIST_END_MARK);
    psortname = "V";
    std::vector<plist_elem *> visited;
    EXPECT_EQ(xlpsnsort_each(l, cmp, collect, &visited), -1);
    EXPECT_EQ(column(l, "V"), "a b c - z y");  // the marker reads as without the key
    EXPECT_TRUE(plist_is_end_marker(m));
    EXPECT_EQ(l->elems->next->next->next, m);
    EXPECT_EQ(m->next->prev, m);
    std::vector<plist_elem *> sorted = elements(l);
    sorted.resize(3);
    EXPECT_EQ(visited, sorted);  // only the sorted ones, in their new order
    EXPECT_EQ(l->elems->prev, nullptr);
    EXPECT_EQ(l->elems->next->prev, l->elems);
    EXPECT_EQ(l->elems->next->next->prev, l->elems->next);
    // A list that starts with its marker has nothing to sort.
    visited.clear();
    plist_elem *first = l->elems;
    l->elems = m;
    EXPECT_EQ(xlpsnsort_each(l, cmp, collect, &visited), -1);
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(l->elems, m);
    l->elems = first;
    m->prev = l->elems->next->next;
    freelist(l);
  }
}

TEST_F(PlistTest, EachHandsOverTheElementsEvenWithoutASort) {
  plist *l = make({"b", "a"}, "V");
  psortname = "V";
  std::vector<plist_elem *> visited;
  EXPECT_EQ(xlpsnsort_each(l, nullptr, collect, &visited), 0);
  EXPECT_EQ(visited, elements(l));  // no comparator: the list's order
  EXPECT_EQ(column(l, "V"), "b a");
  visited.clear();
  EXPECT_EQ(xlpsnsort_each(nullptr, psnzurp, collect, &visited), 0);
  EXPECT_TRUE(visited.empty());
  plist *empty = newlist();
  EXPECT_EQ(xlpsnsort_each(empty, psnzurp, collect, &visited), -1);
  EXPECT_TRUE(visited.empty());
  freelist(empty);
  freelist(l);
}

// Random lists whose keys come from a small set full of ties, case variants, the
// special file names, tabs, numbers, bytes above 127 and keys that agree past
// their eighth byte, with elements lacking the key: every comparator that
// xlpsnsort orders without calling it gives the order of a stable sort by that
// comparator (equal keys keep their relative order), xlpsnsort_each hands the
// elements over in that order, the same again on the sorted list. Through qsort (the C
// library's merge sort) an order it does not know comes out the same way: the
// order of the comparators is the one they always gave.
TEST_F(PlistTest, KnownComparatorsOrderAsAStableSortByThem) {
  const char *pool[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "", "/", "..", ".", "..x", "/a", "a\tb", "a\tB",
                        "A\ta", "b\t", "\t", "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefghI", "abcdefgh\tz",
                        "abcdefgi", "abcdefghijklmnopq", "abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPQ", "10", "9", "-3",
                        " 7", "+7", "007", "\xe9", "\xc9t\xe9", "\xe9t\xe9", "_", "[", nullptr, nullptr};
  struct Rule {
    const char *what;
    int (*cmp)(const void *, const void *);
    int order, col;
  };
  const Rule rules[] = {{"bytes", psnzurp, 1, 0},          {"case-blind", psncasezurp, 1, 0},
                        {"file names", psnfilecmp, 1, 0},  {"case-blind file names", psncasefilecmp, 1, 0},
                        {"field 0", psntabzurp, 1, 0},     {"field 0 descending", psntabzurp, -1, 0},
                        {"field 1", psntabzurp, 1, 1},     {"field 1 descending", psntabzurp, -1, 1},
                        {"numbers", pnumzurp, 1, 0},       {"through qsort", generic_psnzurp, 1, 0}};
  std::mt19937 rng(20261214);
  for (const Rule &r : rules)
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(std::string(r.what) + ", round " + std::to_string(round));
      const size_t n = round < 55 ? rng() % 40 : 3000;
      std::vector<const char *> values;
      for (size_t i = 0; i < n; ++i) values.push_back(pool[rng() % std::size(pool)]);
      plist *l = make(values, "V");
      psortname = "V";
      xsort_order = r.order;
      column_sort = r.col;
      // Twice: the second time on a list in order (but where a descending order
      // puts the elements without the key in the reverse of their order).
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<plist_psn> ref;
        int pos = 0;
        for (plist_elem *e = l->elems; e; e = e->next) ref.push_back({e, pos++});
        std::stable_sort(ref.begin(), ref.end(),
                         [&](const plist_psn &a, const plist_psn &b) { return r.cmp(&a, &b) < 0; });
        std::vector<plist_elem *> expected;
        for (const plist_psn &p : ref) expected.push_back(p.elem);
        std::vector<plist_elem *> visited;
        EXPECT_EQ(xlpsnsort_each(l, r.cmp, collect, &visited), -1);
        EXPECT_EQ(elements(l), expected);
        EXPECT_EQ(visited, expected);
        expect_links(l);
      }
      xsort_order = 1;
      column_sort = 0;
      freelist(l);
    }
}

TEST_F(PlistTest, CaseBlindColumnEndings) {
  plist *l = make({"AB\tx", "ab", "AB", "a", "a\tq", "A\tr"}, "V");
  std::vector<plist_psn> p;
  int i = 0;
  for (plist_elem *e = l->elems; e; e = e->next) p.push_back({e, i++});
  psortname = "V";
  EXPECT_EQ(psntabcasezurp(&p[0], &p[1]), 0);  // equal ignoring case, tab against end
  EXPECT_GT(psntabcasezurp(&p[1], &p[2]), 0);  // both end the text: bytes decide
  EXPECT_LT(psntabcasezurp(&p[3], &p[1]), 0);  // a field that ends first sorts first
  EXPECT_GT(psntabcasezurp(&p[4], &p[5]), 0);  // both end at a tab: bytes decide
  EXPECT_LT(psntabzurp(&p[2], &p[0]), 0);      // ending at the end before ending at a tab
  xsort_order = -1;
  EXPECT_LT(psntabcasezurp(&p[1], &p[2]), 0);
  EXPECT_GT(psntabcasezurp(&p[3], &p[1]), 0);
  freelist(l);
}

TEST_F(PlistTest, NomSortsWithoutNomFirst) {
  plist *l = make({"b", nullptr, "..", "a", "/"});
  EXPECT_EQ(xlsort(l, zurp), -1);
  EXPECT_EQ(column(l), "- .. / a b");
  expect_links(l);
  EXPECT_EQ(xlsort(l, filecmp), -1);
  EXPECT_EQ(column(l), "- / .. a b");
  freelist(l);
  plist *empty = newlist();
  EXPECT_EQ(xlsort(empty, zurp), -1);
  EXPECT_EQ(xlsort(nullptr, zurp), 0);
  freelist(empty);
}

// ---- copying ----

TEST_F(PlistTest, CopyReversesPropertiesKeepsElements) {
  plist *src = newlist();
  xlputprop(src, "L1", V("x"));
  xlputprop(src, "L2", V("y"));  // chain: L2, L1
  plist_elem *e = xaddelem(src);
  xaddprop(e, "A", V("1"));
  xaddprop(e, "B", nullptr);
  xputprop(xpielem(e, src), "NOM", V("second"));

  plist *dst = newlist();
  xlputprop(dst, "OLD", V("o"));
  xputprop(xaddelem(dst), "NOM", V("old"));
  EXPECT_EQ(copy_list(src, dst), -1);
  EXPECT_EQ(chain(dst->props), "L1=x,L2=y");
  EXPECT_EQ(props(dst->elems), "B=(null),A=1");
  EXPECT_EQ(column(dst), "- second");
  EXPECT_NE(*xgetprop(dst->elems, "A"), *xgetprop(src->elems, "A"));  // copied texts

  EXPECT_EQ(x_copy_list(src, dst), -1);
  EXPECT_EQ(chain(dst->props), "L1=x,L2=y,L1=x,L2=y");
  EXPECT_EQ(column(dst), "- second - second");

  plist *third = newlist();
  xlputprop(third, "KEEP", V("k"));
  xaddelem(third);
  EXPECT_EQ(copy_elem_of_list(src, third), -1);
  EXPECT_EQ(chain(third->props), "KEEP=k");
  EXPECT_EQ(column(third), "- second");
  expect_links(third);

  plist_elem *d = xaddelem(third);
  xputprop(d, "OWN", V("o"));
  EXPECT_EQ(xelmcpy(d, src->elems), -1);
  EXPECT_EQ(props(d), "B=(null),A=1,OWN=o");
  plist_elem *bare = xpielem(xlastelm(third), third);
  EXPECT_EQ(xelmcpy(d, bare), -1);  // no properties: nothing to do
  EXPECT_EQ(props(d), "B=(null),A=1,OWN=o");
  EXPECT_EQ(xelmcpy(nullptr, d), 0);

  EXPECT_EQ(copy_list(nullptr, dst), 0);
  EXPECT_EQ(copy_list(src, src), 0);
  EXPECT_EQ(xnbrnodes(src), 2);
  freelist(src);
  freelist(dst);
  freelist(third);
}

// ---- records, hooks and memory failures ----

int hook_calls = 0;  // records obtained and not yet released
bool hook_fails = false;
void *hook_get(unsigned int size) {
  if (hook_fails) return nullptr;
  ++hook_calls;
  return oku_malloc(size);
}
int hook_free(void *p) {
  --hook_calls;
  return xmfree(p);
}

TEST_F(PlistTest, RecordHooksAndExhaustion) {
  pgetnfn = hook_get;
  pfrenfn = hook_free;
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  xputprop(e, "A", V("1"));
  xlputprop(l, "B", V("2"));
  EXPECT_EQ(hook_calls, 3);  // element and two property records; not the list

  hook_fails = true;
  char *v = V("kept");
  EXPECT_EQ(xputprop(e, "C", v), nullptr);
  EXPECT_EQ(xaddelem(l), nullptr);
  EXPECT_EQ(xmodprop(e, "D", "x"), 0);
  EXPECT_EQ(xmodprop(e, "A", "x"), -1);  // replacing needs no record
  ASSERT_EQ(testhooks::reports().size(), 3u);
  for (auto &r : testhooks::reports()) {
    EXPECT_EQ(r.text, "Memory allocation problem");
    EXPECT_EQ(r.key, "XMALLOC");
  }
  EXPECT_EQ(props(e), "A=x");
  EXPECT_EQ(xmfree(v), -1);  // the refused value stayed the caller's

  // A copy stops at the first record it cannot make and answers 0.
  plist *dst = newlist();
  EXPECT_EQ(copy_list(l, dst), 0);
  EXPECT_EQ(dst->props, nullptr);
  hook_fails = false;
  freelist(dst);
  freelist(l);
  EXPECT_EQ(hook_calls, 0);
  pgetnfn = nullptr;
  pfrenfn = nullptr;
}

// A carved copy reads as the pooled one (reversed, null values and words kept,
// ahead of the element's own), with its records from the hooks when they are set;
// each of its blocks is released on its own once the arena and the source are gone.
TEST_F(PlistTest, CarvedElementCopyIsMadeOfBlocksOfItsOwn) {
  for (bool hooks : {false, true}) {
    SCOPED_TRACE(hooks ? "record hooks" : "carved records");
    if (hooks) {
      pgetnfn = hook_get;
      pfrenfn = hook_free;
    }
    plist *src = newlist();
    plist_elem *s = xaddelem(src);
    xputprop(s, "A", V("1"));
    xputprop(s, "B", nullptr);
    xputprop(s, "C", V("3"), 7);
    plist *dst = newlist();
    xmem_arena a;
    plist_elem *d = xpielem_carved(nullptr, dst, &a);
    xputprop(d, "OWN", V("o"));
    ASSERT_EQ(xelmcpy_carved(d, s, &a), -1);
    xmem_arena_close(&a);
    EXPECT_EQ(props(d), "A=1,B=(null),C=3,OWN=o");
    EXPECT_EQ(xgetpnode(d, "C")->word, 7);
    EXPECT_NE(*xgetprop(d, "A"), *xgetprop(s, "A"));
    freelist(src);
    EXPECT_EQ(xmodprop(d, "A", "replaced"), -1);
    EXPECT_EQ(xremprop(d, "C"), -1);
    EXPECT_EQ(props(d), "A=replaced,B=(null),OWN=o");
    EXPECT_EQ(freelist(dst), -1);
    EXPECT_TRUE(testhooks::reports().empty());
    EXPECT_EQ(hook_calls, 0);
    pgetnfn = nullptr;
    pfrenfn = nullptr;
  }
  xmem_arena a;
  plist *l = make({"a"});
  EXPECT_EQ(xelmcpy_carved(nullptr, l->elems, &a), 0);
  EXPECT_EQ(xelmcpy_carved(l->elems, nullptr, &a), 0);
  xmem_arena_close(&a);
  freelist(l);
}

// The records and values of a carved copy lie forward in memory from the element
// on, each record followed by its value, up to the property named `stop`.
void expect_forward(const plist_elem *d, const char *stop = nullptr) {
  const char *at = reinterpret_cast<const char *>(d);
  for (const plist_prop *q = d->props; q && !(stop && std::strcmp(q->name, stop) == 0); q = q->next) {
    EXPECT_GT(reinterpret_cast<const char *>(q), at) << q->name;
    at = reinterpret_cast<const char *>(q);
    if (!q->value) continue;
    EXPECT_GT(q->value, at) << q->name;
    at = q->value;
  }
}

// A value replaced and a property removed on their own, as a screen does; the rest
// goes with the list.
void change_one_by_one(plist_elem *d) {
  if (d->props) {
    EXPECT_EQ(xmodprop(d, d->props->name, "replaced"), -1);
  }
  if (d->props && d->props->next) {
    EXPECT_EQ(xrmpprop(d, d->props->next), -1);
  }
}

// Carved copies of chains of every shape read as pooled copies do (reversed, names,
// values, null values and words kept, ahead of the element's own): those carved
// together lie in the arena in the order their chain reads, each record followed
// by its value; the long chains, large values and long names that are not are
// copied one block at a time. Every block is released on its own.
TEST_F(PlistTest, CarvedCopiesOfEveryShapeReadAsPooledCopies) {
  auto words = [](const plist_elem *e) {
    std::string out;
    for (const plist_prop *p = e->props; p; p = p->next) out += std::to_string(p->word) + " ";
    return out;
  };
  const std::string large(2000, 'v'), kilo(1000, 'k'), long_name(1100, 'N');
  struct shape {
    const char *what;
    std::vector<std::pair<std::string, const char *>> props;  // pushed in this order
    bool in_order;
  };
  std::vector<shape> shapes = {
      {"tape", {{"TPID", "00000001"}, {"NAME", "tp00000"}, {"PLID", nullptr}, {"ST_CONTENT", "TPSTC_FULL"}, {"NUM", ""}},
       true},
      {"empty", {}, true},
      {"large value", {{"A", "a"}, {"BIG", large.c_str()}}, false},
      {"long name", {{long_name, "x"}, {"B", "b"}}, false},
      {"more than an arena block", {}, false},
      {"long chain", {}, false},
  };
  for (int i = 0; i < 40; ++i) shapes[4].props.emplace_back("K" + std::to_string(i), kilo.c_str());
  for (int i = 0; i < 70; ++i) shapes[5].props.emplace_back("P" + std::to_string(i), "p");
  for (const shape &sh : shapes) {
    SCOPED_TRACE(sh.what);
    plist *src = newlist();
    plist_elem *s = xaddelem(src);
    long word = 0;
    for (const auto &[name, value] : sh.props) xputprop(s, name.c_str(), value ? V(value) : nullptr, ++word);
    plist *pooled = newlist(), *carved = newlist();
    plist_elem *p = xaddelem(pooled);
    xputprop(p, "OWN", V("o"));
    ASSERT_EQ(xelmcpy(p, s), -1);
    xmem_arena a;
    plist_elem *d = xpielem_carved(nullptr, carved, &a);
    xputprop(d, "OWN", V("o"));
    ASSERT_EQ(xelmcpy_carved(d, s, &a), -1);
    xmem_arena_close(&a);
    EXPECT_EQ(props(d), props(p));
    EXPECT_EQ(words(d), words(p));
    if (sh.in_order) expect_forward(d, "OWN");
    freelist(src);
    change_one_by_one(d);
    EXPECT_EQ(freelist(carved), -1);
    EXPECT_EQ(freelist(pooled), -1);
  }
  EXPECT_TRUE(testhooks::reports().empty());
}

// A copy in order keeps the source's order, lies forward in the arena and is
// released block by block; a source that repeats a name, holds a null value or a
// property's word, a receiver with properties of its own, a chain too long for one
// run, no arena or the record hooks leave the receiver as it was, for the caller's
// one-by-one copy.
TEST_F(PlistTest, InOrderCarvedCopyKeepsTheOrderOrMakesNothing) {
  struct shape {
    const char *what;
    std::vector<std::pair<std::string, const char *>> props;  // in chain order
    bool copied;
  };
  std::vector<shape> shapes = {
      {"found element", {{"FULLNAME", "h:/a"}, {"BKDATE", "86400"}, {"TYPE", "f"}, {"NUM", ""}}, true},
      {"empty", {}, true},
      {"a name twice", {{"FULLNAME", "h:/a"}, {"TYPE", "f"}, {"FULLNAME", "h:/b"}}, false},
      {"a null value", {{"FULLNAME", "h:/a"}, {"NOTE", nullptr}}, false},
      {"long chain", {}, false},
  };
  for (int i = 0; i < 70; ++i) shapes[4].props.emplace_back("P" + std::to_string(i), "p");
  for (const shape &sh : shapes) {
    SCOPED_TRACE(sh.what);
    plist *src = newlist();
    plist_elem *s = xaddelem(src);
    for (auto it = sh.props.rbegin(); it != sh.props.rend(); ++it)
      xputprop(s, it->first.c_str(), it->second ? V(it->second) : nullptr);
    plist *dst = newlist();
    xmem_arena a;
    plist_elem *d = xpielem_carved(nullptr, dst, &a);
    EXPECT_EQ(xelmcpy_inorder_carved(d, s, &a), sh.copied);
    xmem_arena_close(&a);
    EXPECT_EQ(props(d), sh.copied ? props(s) : "");
    expect_forward(d);
    freelist(src);
    change_one_by_one(d);
    EXPECT_EQ(freelist(dst), -1);
  }
  plist *l = make({"a", "b"});
  xmem_arena a;
  plist_elem *named_a = l->elems;
  EXPECT_FALSE(xelmcpy_inorder_carved(named_a, named_a->next, &a));  // a receiver with properties
  EXPECT_EQ(props(named_a), "NOM=a");
  plist_elem *fresh = xaddelem(l);
  plist_elem *worded = xaddelem(l);
  xputprop(worded, "IMAGE_ID", V("1"), 7);
  EXPECT_FALSE(xelmcpy_inorder_carved(fresh, worded, &a));
  EXPECT_FALSE(xelmcpy_inorder_carved(fresh, named_a, nullptr));
  pgetnfn = hook_get;
  pfrenfn = hook_free;
  EXPECT_FALSE(xelmcpy_inorder_carved(fresh, named_a, &a));
  pgetnfn = nullptr;
  pfrenfn = nullptr;
  EXPECT_EQ(fresh->props, nullptr);
  xmem_arena_close(&a);
  freelist(l);
  EXPECT_TRUE(testhooks::reports().empty());
}

// The values of several names in one walk: the first property of each name, null
// for a name absent or without value, and nothing of an end marker's.
TEST_F(PlistTest, ValuesOfSeveralNamesAreTheFirstOfEach) {
  plist *l = make({"a"});
  plist_elem *e = l->elems;
  xaddprop(e, "TYPE", V("f"));
  xaddprop(e, "EMPTY", nullptr);
  xaddprop(e, "TYPE", V("d"));
  constexpr const char *names[4] = {"TYPE", "NOM", "EMPTY", "ABSENT"};
  const char *v[4];
  xgetvalues(e, names, 4, v);
  EXPECT_STREQ(v[0], "f");
  EXPECT_STREQ(v[1], "a");
  EXPECT_EQ(v[2], nullptr);
  EXPECT_EQ(v[3], nullptr);
  xgetvalues(nullptr, names, 4, v);
  EXPECT_EQ(v[0], nullptr);
  freelist(l);
}

TEST_F(PlistTest, DetachedElementIsFreedWhole) {
  plist *l = make({"a"});
  plist_elem *e = l->elems;
  l->elems = nullptr;  // detached, as the transaction layer receives lone elements
  char *value = *xgetprop(e, "NOM");
  char *name = xgetpnode(e, "NOM")->name;
  EXPECT_EQ(freeelem(e), -1);
  testhooks::clear();
  EXPECT_EQ(xmfree(value), 0);  // already released with the element
  EXPECT_EQ(xmfree(name), 0);
  EXPECT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(freeelem(nullptr), 0);
  EXPECT_EQ(rfreeelem(nullptr), -1);
  freelist(l);
}

// Records the list layer makes keep their names with them; a record made outside it
// (as the resource reader makes its own) brings a name block of its own. Both kinds
// in one chain are released whole, with nothing reported and nothing left over.
TEST_F(PlistTest, RecordsWithTheirOwnNameBlocksAndListMadeOnesAreFreedAlike) {
  xmem_arena a;
  plist *l = newlist();
  plist_elem *e = xpielem_carved(nullptr, l, &a);
  xputprop_carved(e, "CARVED", 6, carve_copy(&a, "c", 1), &a);
  xputprop(e, "POOLED", V("p"));
  auto *own = static_cast<plist_prop *>(oku_malloc(sizeof(plist_prop)));
  own->name = pool_copy("OWN", 3);
  own->value = V("o");
  own->word = 0;
  own->next = e->props;
  e->props = own;
  xmem_arena_close(&a);
  EXPECT_EQ(props(e), "OWN=o,POOLED=p,CARVED=c");
  EXPECT_EQ(xremprop(e, "POOLED"), -1);
  EXPECT_EQ(freelist(l), -1);
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(PlistTest, PrintElement) {
  plist *l = make({"a"});
  xaddprop(l->elems, "X", nullptr);
  testing::internal::CaptureStderr();
  xprtelm(l->elems);
  xprtelm(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ITEM {\n\tPROPRIETE 'NOM'\tALFA 'a'\n\tPROPRIETE 'X'\tALFA ''\n}\n");
  freelist(l);
}

TEST_F(PlistTest, DisplayLogsTheList) {
  testsupport::ProductTree tree;
  ASSERT_EQ(log_init(0, "plisttest", "PLT", "plisttest", 1), 0);  // debug: the error stream
  xlog_setlevel(30);
  plist *l = make({"a"});
  xlputprop(l, "K", V("v"));
  xlputprop(l, "UNSET", nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(display_list(l, "T"), -1);
  EXPECT_EQ(display_elem(nullptr), -1);
  EXPECT_EQ(display_list(nullptr, "T"), 0);
  std::string err = testing::internal::GetCapturedStderr();
  const char *lines[] = {
      "I23010190 display_list: --------------- Content of list '' : T --------------\n",
      "I23010130 display_local_props: PROPERTY 'K' ALFA 'v'\n",
      "X23010150 display_elem: ITEM {\n",
      "X23010160 display_elem: \tPROPERTY 'NOM' ALFA 'a'\n",
      "X23010170 display_elem: }\n",
      "X23010150 display_elem [L62]: ITEM NULL\n",
  };
  size_t at = 0;
  for (const char *line : lines) {
    size_t found = err.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in\n" << err;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(err.find("UNSET"), std::string::npos);
  EXPECT_EQ(err.find("Entering"), std::string::npos);  // level 60 is off
  freelist(l);
}

}  // namespace

// A list built from carved records, names and values is used and released as any
// other: values replaced and freed through their slots, properties and elements
// removed one by one, a value taken out and kept after the list is gone.
TEST_F(PlistTest, CarvedRecordsAreReleasedOneByOne) {
  xmem_arena a;
  plist *l = newlist();
  plist_elem *prev = nullptr;
  for (int i = 0; i < 300; ++i) {
    prev = xpielem_carved(prev, l, &a);
    ASSERT_NE(prev, nullptr);
    for (const char *name : {"NOMxx", "Bxx"}) {  // only the first nlen bytes are the name
      std::string v = std::string(name, 1) + std::to_string(i);
      ASSERT_NE(xputprop_carved(prev, name, name[0] == 'N' ? 3 : 1, carve_copy(&a, v.data(), v.size()), &a),
                nullptr);
    }
  }
  xmem_arena_close(&a);
  EXPECT_EQ(xnbrnodes(l), 300);
  EXPECT_EQ(props(l->elems), "B=B0,NOM=N0");
  expect_links(l);

  char **slot = xgetprop(l->elems, "NOM");
  EXPECT_EQ(xmfree(*slot), -1);
  *slot = V("replaced");
  EXPECT_EQ(updprop(l->elems->next, "B", "updated"), -1);
  EXPECT_EQ(xremprop(l->elems->next->next, "B"), -1);
  char **kept_slot = xgetprop(l->elems->next->next->next, "B");
  char *kept = *kept_slot;
  *kept_slot = nullptr;
  plist_elem *cursor = l->elems->next->next->next->next;
  EXPECT_EQ(xremelem(&cursor, l), -1);
  EXPECT_EQ(props(l->elems), "B=B0,NOM=replaced");
  EXPECT_EQ(props(l->elems->next), "B=updated,NOM=N1");
  EXPECT_EQ(props(l->elems->next->next), "NOM=N2");
  EXPECT_EQ(*xgetprop(l->elems->next->next->next, "B"), nullptr);
  EXPECT_EQ(props(l->elems->next->next->next->next), "B=B5,NOM=N5");
  EXPECT_EQ(xnbrnodes(l), 299);
  EXPECT_EQ(freelist(l), -1);
  EXPECT_STREQ(kept, "B3");
  EXPECT_EQ(xmfree(kept), -1);
  EXPECT_TRUE(testhooks::texts().empty());
}

// A carved copy of the first len bytes of a text goes in front as its own property;
// no element or no name makes nothing.
TEST_F(PlistTest, ACarvedCopyOfATextGoesInFront) {
  xmem_arena a;
  plist *l = newlist();
  plist_elem *e = xpielem_carved(nullptr, l, &a);
  xputprop(e, "OLD", V("o"));
  ASSERT_NE(xputcopy_carved(e, "NEW", 3, "abcdef", 3, &a), nullptr);
  EXPECT_EQ(xputcopy_carved(nullptr, "X", 1, "x", 1, &a), nullptr);
  EXPECT_EQ(xputcopy_carved(e, "", 0, "x", 1, &a), nullptr);
  xmem_arena_close(&a);
  EXPECT_EQ(props(e), "NEW=abc,OLD=o");
  freelist(l);
}

// With the record hooks set, records still come from them; texts are carved.
TEST_F(PlistTest, CarvedPropertiesTakeRecordsFromTheHooks) {
  pgetnfn = hook_get;
  pfrenfn = hook_free;
  xmem_arena a;
  plist *l = newlist();
  plist_elem *e = xpielem_carved(nullptr, l, &a);
  xputprop_carved(e, "A", 1, carve_copy(&a, "1", 1), &a);
  EXPECT_EQ(hook_calls, 2);
  EXPECT_EQ(xputprop_carved(e, "", 0, nullptr, &a), nullptr);
  xmem_arena_close(&a);
  EXPECT_EQ(props(e), "A=1");
  freelist(l);
  EXPECT_EQ(hook_calls, 0);
  pgetnfn = nullptr;
  pfrenfn = nullptr;
}
