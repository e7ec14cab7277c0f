// The list copies and selection helpers that screens share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/o3ui_lists.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
using V = std::vector<std::string>;

// The helpers build small lists and read them back as vectors, so that one comparison checks both
// content and order. The tests free their lists themselves, as the fixture keeps none.
class ListHelpers : public guitest::LoggedTest {
 protected:
  static plist *make(std::initializer_list<const char *> names, std::initializer_list<const char *> lprops) {
    plist *l = newlist();
    plist_elem *last = nullptr;
    // Passing the previous element puts each new one behind it, so the names keep the order given;
    // the first goes in with a null predecessor.
    for (const char *n : names) xmodprop(last = xpielem(last, l), "NAME", n);
    // List properties read back in the opposite order: S2 then S1 gives S1, S2.
    for (const char *p : lprops) xlmodprop(l, p, p);
    return l;
  }
  static V names(plist *l) {
    V out;
    for (plist_elem *e = l->elems; e; e = e->next) out.push_back(*xgetprop(e, "NAME"));
    return out;
  }
  static V lprops(plist *l) {
    V out;
    for (plist_prop *p = l->props; p; p = p->next) out.push_back(p->name);
    return out;
  }
};

TEST_F(ListHelpers, CopyReplacesAndCopyNcKeepsOwnListProperties) {
  plist *src = make({"a", "b", "c"}, {"S2", "S1"});
  ASSERT_EQ(lprops(src), (V{"S1", "S2"}));
  plist *dst = make({"x"}, {"OWN"});
  ASSERT_EQ(o3ui_copy_list(src, dst), -1);
  EXPECT_EQ(names(dst), (V{"a", "b", "c"}));
  EXPECT_EQ(lprops(dst), (V{"S1", "S2"}));
  // Equal content is not enough: the element and its NAME string must have addresses of their own.
  EXPECT_NE(dst->elems, src->elems);
  EXPECT_NE(*xgetprop(dst->elems, "NAME"), *xgetprop(src->elems, "NAME"));
  plist *nc = make({"x", "y"}, {"OWN"});
  ASSERT_EQ(o3ui_copy_list_nc(src, nc), -1);
  EXPECT_EQ(names(nc), (V{"a", "b", "c"}));
  // The copied properties come before OWN, while the old elements x and y are gone.
  EXPECT_EQ(lprops(nc), (V{"S1", "S2", "OWN"}));
  EXPECT_EQ(o3ui_copy_list(nullptr, dst), 0);
  EXPECT_EQ(o3ui_copy_list_nc(src, nullptr), 0);
  EXPECT_FALSE(o3ui_list_in_copy(src));
  for (plist *l : {src, dst, nc}) freelist(l);
}

TEST_F(ListHelpers, LongCopyKeepsEveryElementInOrder) {
  plist *src = newlist();
  plist_elem *last = nullptr;
  for (int i = 0; i < 1000; ++i) xmodprop(last = xpielem(last, src), "NAME", std::to_string(i).c_str());
  plist *dst = newlist();
  ASSERT_EQ(o3ui_copy_list(src, dst), -1);
  ASSERT_EQ(xnbrnodes(dst), 1000);
  // The count alone would miss a wrong order, so the last name is checked too.
  EXPECT_STREQ(*xgetprop(xlastelm(dst), "NAME"), "999");
  freelist(src);
  freelist(dst);
}

// Each property of the copy is a block of its own, as screens replace or drop them
// one by one; the copy outlives its source. Chains come reversed, null values stay.
TEST_F(ListHelpers, CopyIsMadeOfBlocksOfItsOwn) {
  plist *src = make({"a", "b"}, {"S1"});
  xlputprop(src, "UNSET", nullptr);
  xputprop(src->elems, "EMPTY", nullptr);
  xmodprop(src->elems, "TYPE", "T");
  plist *dst = newlist();
  ASSERT_EQ(o3ui_copy_list(src, dst), -1);
  // The source goes before the copy is read, so a block still shared between them would be used
  // after its release.
  freelist(src);
  auto chain = [](plist_elem *e) {
    std::string out;
    for (plist_prop *p = e->props; p; p = p->next) out += std::string(p->name) + "=" + (p->value ? p->value : "-") + ";";
    return out;
  };
  EXPECT_EQ(chain(dst->elems), "NAME=a;EMPTY=-;TYPE=T;");
  EXPECT_EQ(lprops(dst), (V{"UNSET", "S1"}));
  // The lookup returns the address of the value, so a property set to null still differs from an
  // absent one, for which the lookup itself returns null.
  EXPECT_EQ(*xlgetprop(dst, "UNSET"), nullptr);
  EXPECT_EQ(xmodprop(dst->elems, "NAME", "renamed"), -1);
  EXPECT_EQ(xremprop(dst->elems, "TYPE"), -1);
  // The value is replaced by hand through its slot: the old string is freed alone, which works
  // only if it is not part of a larger block.
  char **v = xgetprop(xlastelm(dst), "NAME");
  xmfree(*v);
  *v = pool_copy("own", 3);
  xrmvelem(dst->elems, dst);
  EXPECT_EQ(names(dst), (V{"own"}));
  freelist(dst);
  // Checked after the last freelist, so that the releases above are covered as well.
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(ListHelpers, SelectionCountsAndSelectList) {
  EXPECT_EQ(count_select(nullptr), 0);
  EXPECT_EQ(count_elem(nullptr), 0);
  plist *l = make({"a", "b", "c"}, {});
  plist *none = mk_select_list(l, "NAME", "TYPE", nullptr);
  ASSERT_NE(none, nullptr) << "nothing selected gives an empty list";
  EXPECT_EQ(xnbrnodes(none), 0);
  freelist(none);
  xmodprop(l->elems, "SELECT", "1");
  xmodprop(l->elems, "TYPE", "LTO");
  xmodprop(l->elems, "OTHER", "x");
  xmodprop(xlastelm(l), "SELECT", "1");
  EXPECT_EQ(count_select(l), 2);
  EXPECT_EQ(count_elem(l), 3);
  // Only the named properties are carried over, so OTHER and even SELECT stay behind. A name that
  // no element has, such as MISSING, does no harm.
  plist *sel = mk_select_list(l, "NAME", "TYPE", "MISSING");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(names(sel), (V{"a", "c"}));
  EXPECT_STREQ(*xgetprop(sel->elems, "TYPE"), "LTO");
  EXPECT_EQ(xgetprop(sel->elems, "OTHER"), nullptr);
  EXPECT_EQ(xgetprop(sel->elems, "SELECT"), nullptr);
  freelist(sel);
  freelist(l);
}

}  // namespace
