// The pool screens' tables without X: the tapes' DISP_NAME columns and the
// statistics zones filled from the families an answer has.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/media/pool.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {

plist *tapes(const std::vector<std::map<std::string, std::string>> &rows) {
  plist *l = newlist();
  plist_elem *last = nullptr;
  for (const auto &row : rows) {
    last = xpielem(last, l);
    for (const auto &[k, v] : row) xmodprop(last, k.c_str(), v.c_str());
  }
  return l;
}

std::vector<std::string> disp_names(plist *l) {
  std::vector<std::string> out;
  for (plist_elem *e = l->elems; e; e = e->next) {
    char **v = xgetprop(e, "DISP_NAME");
    out.emplace_back(v && *v ? *v : "<none>");
  }
  return out;
}

TEST(PoolTapes, DispNameColumnsWithTheScratchThreadAndMissingFields) {
  plist *l = tapes({{{"NAME", "t1"}, {"THREAD", "000"}, {"NUM", "1"}},
                    {{"NAME", "t2"}, {"THREAD", "00"}, {"NUM", "2"}},
                    {{"NAME", "t3"}, {"THREAD", "0000"}, {"NUM", "3"}},
                    {{"THREAD", "007"}},
                    {}});
  ASSERT_TRUE(pl_set_disp_names(l, "(none)"));
  EXPECT_EQ(disp_names(l), (std::vector<std::string>{"t1\t(none)\t1", "t2\t00\t2", "t3\t0000\t3",
                                                     "?????\t007\t?????", "?????\t?????\t?????"}));
  freelist(l);
}

TEST(PoolTapes, NoScratchTextStopsAtTheFirstTapeWithAThread) {
  plist *l = tapes({{{"NAME", "a"}}, {{"NAME", "b"}, {"THREAD", "001"}}});
  EXPECT_FALSE(pl_set_disp_names(l, nullptr));
  // A tape without a thread needs no text.
  plist *none = tapes({{{"NAME", "a"}, {"NUM", "4"}}});
  EXPECT_TRUE(pl_set_disp_names(none, nullptr));
  EXPECT_EQ(disp_names(none), std::vector<std::string>{"a\t?????\t4"});
  freelist(l);
  freelist(none);
}

// The first of each field counts, an empty one keeps its place between the tabs,
// one without value reads "?????"; a DISP_NAME the tape has is replaced in its
// place (the first one only), else the new one goes ahead of the tape's own. Every
// value stays a block of its own, replaced or freed with the list.
TEST(PoolTapes, DispNameFromTheFirstFieldsInThePlaceOfTheFirstOne) {
  struct row {
    std::vector<std::pair<const char *, const char *>> props;  // pushed in this order: read in reverse
    const char *chain;  // the tape's chain afterwards, "name=value" joined by ","
  } const rows[] = {
      {{{"NUM", "9"}, {"NAME", "second"}, {"NAME", "first"}}, "DISP_NAME=first\t?????\t9,NAME=first,NAME=second,NUM=9"},
      {{{"THREAD", "000"}, {"NUM", ""}, {"NAME", ""}}, "DISP_NAME=\t(none)\t,NAME=,NUM=,THREAD=000"},
      {{{"NAME", nullptr}, {"THREAD", "t"}}, "DISP_NAME=?????\tt\t?????,THREAD=t,NAME=(null)"},
      {{{"DISP_NAME", "old2"}, {"NAME", "n"}, {"DISP_NAME", "old1"}, {"TPID", "1"}},
       "TPID=1,DISP_NAME=n\t?????\t?????,NAME=n,DISP_NAME=old2"},
      {{{"DISP_NAME", nullptr}}, "DISP_NAME=?????\t?????\t?????"},
  };
  plist *l = newlist();
  plist_elem *last = nullptr;
  for (const row &r : rows) {
    last = xpielem(last, l);
    for (const auto &[k, v] : r.props) {
      char *value = nullptr;
      if (v) {
        value = static_cast<char *>(oku_malloc(static_cast<unsigned>(std::strlen(v) + 1)));
        std::strcpy(value, v);
      }
      xputprop(last, k, value);
    }
  }
  ASSERT_TRUE(pl_set_disp_names(l, "(none)"));
  plist_elem *e = l->elems;
  for (const row &r : rows) {
    std::string chain;
    for (plist_prop *p = e->props; p; p = p->next)
      chain += std::string(chain.empty() ? "" : ",") + p->name + "=" + (p->value ? p->value : "(null)");
    EXPECT_EQ(chain, r.chain);
    EXPECT_EQ(xmodprop(e, "DISP_NAME", "replaced"), -1);
    e = e->next;
  }
  // Set again over the replaced ones.
  ASSERT_TRUE(pl_set_disp_names(l, "(none)"));
  EXPECT_EQ(disp_names(l)[0], "first\t?????\t9");
  freelist(l);
}

std::map<std::string, std::string> shown;
void put(const char *zone, const char *text) { shown[zone] = text; }

TEST(PoolStatistics, EveryCounterOfTheFamiliesPresentAndNothingElse) {
  shown = {{"plstat_ms_total", "kept"}};
  plist *stats = tapes({{{"NAME", "BACKUP_TAPE"}, {"TOTAL", "12"}, {"FREE", "3"}, {"USED", "7"}, {"FULL", "1"}},
                        {{"NAME", "CLEANING_TAPE"}, {"TOTAL", "99"}}});
  pl_stat_values(stats, put);
  // WORN_OUT is missing and SPACE is absent: those zones are not touched.
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"plstat_bt_total", "12"},
                                                       {"plstat_bt_free", "3"},
                                                       {"plstat_bt_inuse", "7"},
                                                       {"plstat_bt_full", "1"},
                                                       {"plstat_ms_total", "kept"}}));
  freelist(stats);
  plist *space = tapes({{{"NAME", "SPACE"}, {"TOTAL", "100"}, {"AVAILABLE", "40"}, {"USED", "60"}}});
  shown.clear();
  pl_stat_values(space, put);
  EXPECT_EQ(shown, (std::map<std::string, std::string>{
                       {"plstat_ms_total", "100"}, {"plstat_ms_available", "40"}, {"plstat_ms_used", "60"}}));
  freelist(space);
  shown.clear();
  pl_stat_values(nullptr, put);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
