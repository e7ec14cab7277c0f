// The start-ups of the data widgets: the names they register in the function table,
// and the editor's FILE_EDIT preference read and written byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gprf.h"
#include "guikit/gstartup.h"
#include "guikit/widget_hooks.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gmetrix.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"
#include "guiwidgets/gwidgets.h"

namespace {
TEST(Registrations, ItemFunctionsByName) {
  ASSERT_EQ(init_ed_funcs(), -1);
  ASSERT_EQ(init_stree(), -1);
  ASSERT_EQ(init_metrix(), -1);
  EXPECT_EQ(init_nav(), -1);
  for (const char *name : {"edpage_down", "edpage_up", "edfirst_char", "edfirst_col", "edlast_col", "eddelete_char",
                           "edlast_char", "eddel_line", "ed_save", "ed_save_quit", "stree_gotop", "stree_selectall",
                           "stree_unselectall", "stree_viewselect", "stree_refresh"}) {
    SCOPED_TRACE(name);
    xfunc f = get_func_ptr(name, 0);
    ASSERT_NE(f, nullptr);
    // Without an object they do nothing.
    EXPECT_EQ(reinterpret_cast<int (*)(gui_object *, const char *, int, char **)>(f)(nullptr, name, 0, nullptr), 0);
  }
  // The gauge's menu functions ask nothing for an owner that is no gauge.
  for (const char *name : {"metrix_set_damp", "metrix_set_freq", "metrix_set_timer"}) {
    SCOPED_TRACE(name);
    xfunc f = get_func_ptr(name, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)(gui_object *, const char *, int, char **)>(f)(nullptr, name, 0, nullptr), -1);
  }
  // A second start-up keeps the first registrations.
  EXPECT_EQ(init_stree(), -1);
}

std::string written() {
  char *buf = nullptr;
  size_t len = 0;
  FILE *fp = open_memstream(&buf, &len);
  EXPECT_EQ(prf_file_edit(nullptr, 0, fp, "w"), -1);
  std::fclose(fp);
  std::string out(buf, len);
  std::free(buf);
  return out;
}

TEST(Registrations, FileEditPreference) {
  ASSERT_EQ(init_ed(), -1);
  prf_keyword *k = prf_lookup("FILE_EDIT");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->format, "MN");
  // The defaults write nothing.
  EXPECT_EQ(written(), "");
  char lines[] = "LINES", column[] = "COLUMN", other[] = "WIDTH";
  prf_arg a[2];
  a[0].text = lines;
  a[1].num = 60;
  EXPECT_EQ(prf_file_edit(a, 2, nullptr, "r"), -1);
  a[0].text = column;
  a[1].num = 20;
  EXPECT_EQ(prf_file_edit(a, 2, nullptr, "r"), -1);
  a[0].text = other;
  a[1].num = 99;
  EXPECT_EQ(prf_file_edit(a, 2, nullptr, "r"), -1);
  EXPECT_EQ(prf_file_edit(a, 1, nullptr, "r"), 0);
  EXPECT_EQ(file_edit_lines, 60);
  EXPECT_EQ(file_edit_columns, 20);
  EXPECT_EQ(written(), "FILE_EDIT LINES 60\nFILE_EDIT COLUMN 20\n");
}

TEST(Registrations, TheToolkitsHooksReachTheWidgets) {
  install_widget_hooks();
  EXPECT_EQ(pfn_ip_update_list, &ip_update_list);
  EXPECT_EQ(pfn_ip_resize, &ip_resize);
  EXPECT_EQ(pfn_sellist_resize, &sellist_resize);
}

// The toolkit's start-up runs the widgets' start-ups in its order.
TEST(Registrations, TheToolkitsStartUpStartsTheWidgets) {
  ASSERT_EQ(init_object_manager(), -1);
  install_widget_hooks();
  ASSERT_EQ(init_layers(), -1);
  EXPECT_NE(prf_lookup("FILE_EDIT"), nullptr);
  for (const char *name : {"edpage_down", "stree_gotop", "metrix_set_damp"}) EXPECT_NE(get_func_ptr(name, 0), nullptr) << name;
}
}  // namespace
