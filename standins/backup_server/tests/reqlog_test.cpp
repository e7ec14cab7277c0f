// The stand-in's request log lines and the row checks, with literal texts: the
// canonical form of every kind of value, escapes, masked passwords, refusals.
#include "standins/backup_server/reqlog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/xmldoc.h"
#include "standins/backup_server/rows.h"

namespace {

// Builds requests by hand and compares the log text with literal lines, then checks the row table
// that decides which service and which argument shapes a request may have. describe_values turns
// the values into text, and request_line puts the service, name and version before such text and
// the status after it. find_row supplies the rows that shape_mismatch judges, where an empty
// answer means the request is accepted. No state directory is needed.
TEST(StandinLog, ValuesInOneCanonicalLine) {
  plist *list = newlist();
  xlmodprop(list, "KIND", "users");
  plist_elem *first = xaddelem(list);
  xmodprop(first, "NAME", "bob");
  plist_elem *second = xpielem(first, list);
  xaddprop(second, "NAME", merge_str("a\"b\\c\nd\te\x01", nullptr));
  // The three password properties are masked by their names: the expected text shows *** for each
  // of them, while NAME beside them is written out with its escapes.
  xaddprop(second, "PASSWORD", merge_str("oKabcdefghijk", nullptr));
  xaddprop(second, "USER_PASSWORD", merge_str("oKuserhash000", nullptr));
  xaddprop(second, "ROOT_PASSWORD", merge_str("oKroothash000", nullptr));
  std::int32_t n = -42;
  char text[] = "2a", message[] = "line one\nline two";
  okuml_doc *doc = new_okuml();
  okuml_add_elem(doc, "okuml:plugin");
  void *values[] = {&n, text, message, list, doc, nullptr, nullptr};
  // Each type selects the letter of its value. The last two values are null: DTS_NOT_AN_ARG gives
  // a bare "N:", and the negative type -16 gives "B:16", its number without the sign.
  int types[] = {DTS_INT4, DTS_ASCIIZ, DTS_DSP_MESSAGE, DTS_LIST, DTS_XML, DTS_NOT_AN_ARG, -16};
  const std::string described = describe_values(7, values, types);
  // The comparison stops before the XML value, whose text is only checked by its beginning further
  // down. Within L:{...} the list-level properties come before the bar and each element follows in
  // square brackets.
  EXPECT_EQ(described.substr(0, described.find(" X:")),
            "I:-42 T:\"2a\" M:\"line one\\nline two\" "
            "L:{KIND=\"users\"|[NAME=\"bob\"] [NAME=\"a\\\"b\\\\c\\nd\\te\\x01\" PASSWORD=*** USER_PASSWORD=*** ROOT_PASSWORD=***]}");
  // Two of the values contain line breaks; they must come out escaped, because a request takes
  // exactly one line of the log.
  EXPECT_EQ(described.find('\n'), std::string::npos);
  EXPECT_NE(described.find(" X:\"<?xml"), std::string::npos);
  EXPECT_EQ(described.substr(described.size() - 8), " N: B:16");
  freelist(list);
  delete_okuml(doc);
}

TEST(StandinLog, SessionAndRequestLines) {
  // The last argument only says whether a password was given, so the line can never carry the
  // password itself.
  EXPECT_EQ(session_line("OKUBKP", "admin", true), "SESSION OKUBKP login=\"admin\" password=yes");
  EXPECT_EQ(session_line("OKUTRANS", "", false), "SESSION OKUTRANS login=\"\" password=no");
  char text[] = "ff";
  void *values[] = {text};
  int types[] = {DTS_ASCIIZ};
  EXPECT_EQ(request_line("OKUTRANS", "SK_LIST_ONE", 2, 1, values, types, 0), "OKUTRANS SK_LIST_ONE v2 T:\"ff\" -> 0");
  // A status of -1 is written as "-" instead of a number.
  EXPECT_EQ(request_line("OKUTRANS", "ADMIN_GET_PLUGINLIST", 1, 1, values, types, -1),
            "OKUTRANS ADMIN_GET_PLUGINLIST v1 T:\"ff\" -> -");
  // A reason as the last argument marks a refusal: the line then starts with "!" and ends with the
  // reason in parentheses. A nonzero status alone does not do this, as the SK_LIST_ALL line with
  // status 1 shows.
  EXPECT_EQ(request_line("OKUTRANS", "SK_REMOVE", 2, 1, values, types, 90, "version 2, not 3"),
            "! OKUTRANS SK_REMOVE v2 T:\"ff\" -> 90 (version 2, not 3)");
  EXPECT_EQ(request_line("OKUTRANS", "SK_LIST_ALL", 2, 0, nullptr, nullptr, 1), "OKUTRANS SK_LIST_ALL v2 -> 1");
}

// A plug-in setting may be the plug-in's password: its value is masked in the
// console's request and in the one relayed to the host, and only there.
TEST(StandinLog, PluginSettingValuesMasked) {
  plist *list = newlist();
  xlmodprop(list, "PROPVAL", "s3cret");
  xlmodprop(list, "PROPNAME", "DBPASS");
  char host[] = "h", plugin[] = "pg";
  void *three[] = {host, plugin, list};
  int three_types[] = {DTS_ASCIIZ, DTS_ASCIIZ, DTS_LIST};
  EXPECT_EQ(request_line("OKUTRANS", "ADMIN_SET_PLUGIN_CONFIG", 1, 3, three, three_types, 0),
            "OKUTRANS ADMIN_SET_PLUGIN_CONFIG v1 T:\"h\" T:\"pg\" L:{PROPNAME=\"DBPASS\" PROPVAL=***|} -> 0");
  // Starting one entry further on drops the host, which leaves the plug-in and the list as the
  // relayed request carries them.
  EXPECT_EQ(request_line("OKUADMIN", "OKUADMIN_SET_PLUGIN_CONFIG", 1, 2, three + 1, three_types + 1, 0),
            "OKUADMIN OKUADMIN_SET_PLUGIN_CONFIG v1 T:\"pg\" L:{PROPNAME=\"DBPASS\" PROPVAL=***|} -> 0");
  void *two[] = {host, list};
  int two_types[] = {DTS_ASCIIZ, DTS_LIST};
  // The same list under another request name keeps PROPVAL readable, so the masking depends on the
  // request and not on the property alone.
  EXPECT_EQ(request_line("OKUTRANS", "ADMIN_SET_CLIENT_CONFIG", 1, 2, two, two_types, 0),
            "OKUTRANS ADMIN_SET_CLIENT_CONFIG v1 T:\"h\" L:{PROPNAME=\"DBPASS\" PROPVAL=\"s3cret\"|} -> 0");
  freelist(list);
}

TEST(StandinRows, ServicesOfTheRows) {
  const struct {
    const char *name;
    unsigned services;
  } rows[] = {
      {"OKUBKP_EXEC", SVC_OKUBKP},       {"OKURST_EXEC", SVC_OKURST},
      {"OKURST_EXEC_VERIFY", SVC_OKURST}, {"OKURST_LIST_FILES", SVC_OKURST},
      {"OKURST_LIST_TAPE", SVC_OKURST},  {"DUP_DUPLICATE", SVC_OKUDUP},
      {"OKUNAV_LIST", SVC_OKUNAV | SVC_O3NAV}, {"OKUBKP_STAT", SVC_OKUTRANS},
      {"OKUNAV_STOP", SVC_OKUNAV | SVC_O3NAV}, {"NAV_LIST_REGEXP", SVC_OKUTRANS},
      {"USR_VALIDATE", SVC_OKUTRANS},    {"CPT_LIST_ONE", SVC_OKUTRANS},
      {"OKUBKP_CRUISE", SVC_OKUTRANS},
  };
  for (const auto &r : rows) {
    const Row *row = find_row(r.name);
    ASSERT_NE(row, nullptr) << r.name;
    // services is a bit mask: the two OKUNAV rows carry both SVC_OKUNAV and SVC_O3NAV, so either
    // service may declare them.
    EXPECT_EQ(row->services, r.services) << r.name;
  }
  // Every other row goes to OKUTRANS; the table holds each name and version once.
  int count = 0, on_trans = 0;
  for (const Row *row = rows_begin(); row != rows_end(); ++row) {
    ++count;
    on_trans += row->services == SVC_OKUTRANS;
    // Comparing addresses finds duplicates: a second row with the same name and version could not
    // also be the one find_row returns.
    EXPECT_EQ(find_row(row->name, row->version), row) << row->name;
  }
  // The eight are the rows listed above whose mask is not exactly SVC_OKUTRANS: one for OKUBKP,
  // four for OKURST, one for OKUDUP and two for OKUNAV.
  EXPECT_EQ(count - on_trans, 8);
  EXPECT_EQ(service_bit("O3NAV"), static_cast<unsigned>(SVC_O3NAV));
  // An unknown service has no bit, so masking it with any row's services gives 0.
  EXPECT_EQ(service_bit("OKUMEND"), 0u);
}

TEST(StandinRows, ShapeMismatches) {
  char buffer[128];
  const Row &remove = *find_row("SK_REMOVE");
  const int text[] = {DTS_ASCIIZ}, list[] = {DTS_LIST}, number[] = {DTS_INT4};
  EXPECT_EQ(shape_mismatch(remove, 3, 1, text, buffer, sizeof buffer), "");
  // SK_REMOVE takes a list in place of its text, yet the refusal of a number below names only type
  // 1, the text.
  EXPECT_EQ(shape_mismatch(remove, 3, 1, list, buffer, sizeof buffer), "");
  EXPECT_EQ(shape_mismatch(remove, 3, 1, number, buffer, sizeof buffer), "value 1 of type 5, not 1");
  EXPECT_EQ(shape_mismatch(remove, 2, 1, text, buffer, sizeof buffer), "version 2, not 3");
  EXPECT_EQ(shape_mismatch(remove, 3, 0, nullptr, buffer, sizeof buffer), "0 values");

  // The console's versions of the client-host requests, beside okuc's.
  const Row &info = *find_row("ADMIN_GET_CLIENT_INFO");
  EXPECT_EQ(shape_mismatch(info, 1, 1, text, buffer, sizeof buffer), "");
  EXPECT_EQ(shape_mismatch(info, 2, 1, text, buffer, sizeof buffer), "");
  // Versions 1 and 2 both pass for this row, but the refusal names only 2.
  EXPECT_EQ(shape_mismatch(info, 3, 1, text, buffer, sizeof buffer), "version 3, not 2");
  const Row &host_remove = *find_row("ADMIN_REMOVE_HOST_FROM_HOSTLIST");
  const int two_texts[] = {DTS_ASCIIZ, DTS_ASCIIZ};
  EXPECT_EQ(shape_mismatch(host_remove, 1, 2, two_texts, buffer, sizeof buffer), "");
  // Only the first type counts when argc is 1, so this shows that the second text may be left out.
  EXPECT_EQ(shape_mismatch(host_remove, 1, 1, two_texts, buffer, sizeof buffer), "");
  EXPECT_EQ(shape_mismatch(*find_row("SK_LIST_ALL"), 1, 0, nullptr, buffer, sizeof buffer), "version 1, not 2");
}

}  // namespace
