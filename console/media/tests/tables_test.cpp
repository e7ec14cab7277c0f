// The tables of the media screens without X: the zone-table walk, the drive's deny
// mask, usage, file-type and content texts, and the answers' argument check.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "acx/session.h"
#include "console/framework/tsa.h"
#include "console/media/drive.h"
#include "console/media/media_screen.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

// Exercises the table-driven helpers directly, with no window or server. The zone-table tests feed
// zt_changed and zt_build through read_zone, which looks texts up in the shared map, so each of
// them assigns that map before its first call. Drive property lists are built from literal name
// and value pairs, and built lists are read back as strings for comparison. The drive-text and
// answer tests pass their inputs as arguments and do not touch the map.
std::map<std::string, std::string> zones;
// A missing zone and an empty one both come back as null. The returned pointer belongs to the map
// entry, so it holds only until that entry is changed.
const char *read_zone(const char *zone) {
  auto it = zones.find(zone);
  return it == zones.end() || it->second.empty() ? nullptr : it->second.c_str();
}

// A row's position is its bit in the zone_rows mask: z_rewind is at index 3, hence zone_rows{1} <<
// 3 in the tests. The null row ends the table.
constexpr zone_row TABLE[] = {
    {"z_name", "NAME", {1}},
    {"z_type", "DRV_TYPE", {1}},
    {"z_usage", "", {0}},
    {"z_rewind", "REWIND_DEV", {0}},
    {"z_comment", "COMMENT", {1}},
    {nullptr, nullptr, {0}},
};

// The caller releases the list with freelist.
plist *object(std::map<std::string, std::string> props) {
  plist *l = newlist();
  for (auto &[k, v] : props) xlputprop(l, k.c_str(), merge_str(v.c_str(), nullptr), 0);
  return l;
}

// The marker keeps a missing property distinct from one that holds an empty text.
std::string prop(plist *l, const char *name) {
  char **v = xlgetprop(l, name);
  return v && *v ? *v : "<absent>";
}

TEST(ZoneTable, AbsentEqualsEmptyAndTheFirstDifferenceCounts) {
  EXPECT_FALSE(zone_texts_differ(nullptr, ""));
  EXPECT_FALSE(zone_texts_differ("", nullptr));
  EXPECT_FALSE(zone_texts_differ("a", "a"));
  EXPECT_TRUE(zone_texts_differ("", "a"));
  EXPECT_TRUE(zone_texts_differ("a", nullptr));
  EXPECT_TRUE(zone_texts_differ("a", "b"));

  plist *drive = object({{"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"COMMENT", ""}, {"REWIND_DEV", "/dev/nst0"}});
  zones = {{"z_name", "d1"}, {"z_type", "DLT"}, {"z_comment", ""}, {"z_rewind", "/dev/other"}};
  // The rewind row is not flagged: its difference does not count unless asked for.
  EXPECT_FALSE(zt_changed(TABLE, 0, 0, drive, read_zone));
  // Bit 3 brings in the rewind row, where "/dev/other" differs from "/dev/nst0".
  EXPECT_TRUE(zt_changed(TABLE, 0, zone_rows{1} << 3, drive, read_zone));
  // Empty against a present property, present against an absent one.
  zones["z_type"] = "";
  EXPECT_TRUE(zt_changed(TABLE, 0, 0, drive, read_zone));
  // Put back so that only the comment row can cause the next difference.
  zones["z_type"] = "DLT";
  zones["z_comment"] = "new";
  EXPECT_TRUE(zt_changed(TABLE, 0, 0, drive, read_zone));
  freelist(drive);
}

TEST(ZoneTable, BuildTakesFlaggedRowsWithEmptyTexts) {
  // z_type and z_comment are left out on purpose: their flagged rows must still yield empty
  // properties. The 2000 characters show that a long text is not cut.
  zones = {{"z_name", std::string(2000, 'n')}, {"z_rewind", "/dev/nst0"}};
  plist *l = zt_build(TABLE, 0, 0, read_zone);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(prop(l, "NAME"), std::string(2000, 'n'));
  EXPECT_EQ(prop(l, "DRV_TYPE"), "");
  EXPECT_EQ(prop(l, "COMMENT"), "");
  EXPECT_EQ(prop(l, "REWIND_DEV"), "<absent>");
  freelist(l);
  l = zt_build(TABLE, 0, zone_rows{1} << 3, read_zone);
  EXPECT_EQ(prop(l, "REWIND_DEV"), "/dev/nst0");
  freelist(l);
}

TEST(DriveTexts, DenyMask) {
  struct {
    // A 2 sets the field's bit and a 1 leaves it clear, with r, w, c and d worth 1, 2, 4 and 8;
    // all four give 15.
    int r, w, c, d, mask;
  } cases[] = {{1, 1, 1, 1, 0}, {2, 1, 1, 1, 1}, {1, 2, 1, 1, 2}, {1, 1, 2, 1, 4}, {1, 1, 1, 2, 8}, {2, 2, 2, 2, 15}};
  for (auto &c : cases) EXPECT_EQ(drv_deny_mask(c.r, c.w, c.c, c.d), c.mask);
  plist *none = newlist();
  EXPECT_EQ(drv_deny_of(none), "0");
  plist *five = object({{"DRV_DENY", "5"}});
  EXPECT_EQ(drv_deny_of(five), "5");
  freelist(none);
  freelist(five);
}

TEST(DriveTexts, UsageAndFileType) {
  EXPECT_EQ(drv_usage_text(0), "0h00'00''");
  EXPECT_EQ(drv_usage_text(59), "0h00'59''");
  EXPECT_EQ(drv_usage_text(3600), "1h00'00''");
  // 3725 is 1 * 3600 + 2 * 60 + 5. Minutes and seconds take two digits, while hours grow freely.
  EXPECT_EQ(drv_usage_text(3725), "1h02'05''");
  EXPECT_EQ(drv_usage_text(360000), "100h00'00''");
  EXPECT_TRUE(drv_is_file_type("FILE"));
  EXPECT_TRUE(drv_is_file_type("FILES"));
  EXPECT_FALSE(drv_is_file_type("FIL"));
  EXPECT_FALSE(drv_is_file_type(""));
  EXPECT_FALSE(drv_is_file_type(nullptr));
}

TEST(DriveTexts, Content) {
  plist *tapes = newlist();
  plist_elem *t = xaddelem(tapes);
  xmodprop(t, "TPID", "7");
  xmodprop(t, "NAME", "tape-7");
  bool found = false;
  // State "E" decides alone, even though id 7 is in the list.
  EXPECT_EQ(drv_content_text("E", "7", tapes, found), "(Empty)");
  EXPECT_EQ(drv_content_text("F", "7", tapes, found), "tape-7");
  EXPECT_TRUE(found);
  EXPECT_EQ(drv_content_text("F", "8", tapes, found), "(Unknown tpid)");
  EXPECT_EQ(drv_content_text("F", "0", tapes, found), "(Unknown)");
  EXPECT_EQ(drv_content_text("F", nullptr, tapes, found), "(Unknown)");
  EXPECT_EQ(drv_content_text("X", "7", tapes, found), "(Unknown)");
  EXPECT_EQ(drv_content_text(nullptr, nullptr, tapes, found), "(Unknown)");
  // Without a tape list the same id cannot be found, so the flag must end up false.
  drv_content_text("F", "7", nullptr, found);
  EXPECT_FALSE(found);
  freelist(tapes);
}

TEST(Answers, ArgumentsReadOnlyWithTheirType) {
  tsa *a = tsa_alloc(nullptr, 2);
  a->magic = TSA_MAGIC_ANSWER;
  auto *status = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  *status = 0;
  a->argv[0] = status;
  a->types[0] = DTS_INT4;
  a->argv[1] = merge_str("x x I x ok", nullptr);
  a->types[1] = DTS_DSP_MESSAGE;
  EXPECT_EQ(media_answer_arg(a, 0, DTS_INT4), status);
  // Slot 1 holds a message, so asking for an integer there gives null.
  EXPECT_EQ(media_answer_arg(a, 1, DTS_INT4), nullptr);
  // Two values: no list to take, no read past the count.
  EXPECT_EQ(media_answer_arg(a, 2, DTS_LIST), nullptr);
  EXPECT_EQ(media_take_list(a, 2), nullptr);
  EXPECT_EQ(media_answer_arg(a, -1, DTS_INT4), nullptr);
  tsa_free(a);
}

}  // namespace
