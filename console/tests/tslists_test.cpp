// The blocking list transactions against the stand-in under a real daemon, on a
// session the test holds.
#include "console/tests/router_fixture.h"

#include "acx/client.h"
#include "console/framework/tslists.h"

namespace {
using routertest::Router;

// Runs the ts_ list calls over one open connection and compares three things: the returned value,
// the list handed out and the messages given to the callback. The callback is a plain function
// without a context argument, so it collects into this file-level vector, which SetUp empties
// before each test. In these calls -1 means success and 0 failure. A list that is handed out
// belongs to the test, which frees it with freelist.
std::vector<std::string> shown;
// The text is copied into a string at once, so the collected messages don't depend on how long the
// caller keeps its buffer.
void record(const char *text, int flags) {
  EXPECT_EQ(flags, 0);
  shown.emplace_back(text);
}

class BlockingLists : public Router {
 protected:
  void SetUp() override {
    Router::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the
    // connection would be tried on a fixture that is not ready.
    if (HasFatalFailure()) return;
    shown.clear();
    conn = acx_connect("admin", Gsession_passwd, 1, "127.0.0.1", "OKUTRANS", "EN");
    ASSERT_NE(conn, nullptr);
  }
  void TearDown() override {
    // SetUp may stop before connecting, in which case conn is still null and there is nothing to
    // close.
    if (conn) acx_close(conn);
    Router::TearDown();
  }
  pacx *conn = nullptr;
};

TEST_F(BlockingLists, ListCopiedWithItsMessages) {
  seed("pools", "ITEM\t{\n\t\"NAME\"\t\"pool1\"\n\t\"PLID\"\t\"1\"\n}\n\n");
  // VECTORS 2 asks for two intermediate messages; with the final one the callback is called 3
  // times.
  faults({pair("FAULT", "MESSAGES") + pair("NAME", "PL_LIST_ALL") + pair("VECTORS", "2")});
  plist *result = nullptr;
  ASSERT_EQ(ts_load_pl_all(conn, record, &result), -1);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(xnbrnodes(result), 1);
  EXPECT_STREQ(*xgetprop(result->elems, "NAME"), "pool1");
  freelist(result);
  ASSERT_EQ(shown.size(), 3u) << "two intermediate messages and the final one";
  EXPECT_NE(shown[0].find("PL_LIST_ALL step 1"), std::string::npos) << shown[0];
  EXPECT_EQ(lines_with("OKUTRANS PL_LIST_ALL v2 -> 0"), 1u);
}

TEST_F(BlockingLists, StatusZeroWithoutListFails) {
  // The scripted answer ends with status 0 and a message but carries no list, so the call must
  // report 0 and leave result null while still passing the message on.
  seed("short.ans", "last\nint 0\nmsg short answer\n");
  faults({pair("FAULT", "SCRIPT") + pair("NAME", "SK_LIST_ALL") + pair("FILE", "short.ans")});
  plist *result = nullptr;
  EXPECT_EQ(ts_load_sk_all(conn, record, &result), 0);
  EXPECT_EQ(result, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "short answer");
}

TEST_F(BlockingLists, RefusalReachesTheCallbackFirst) {
  locked("DK_LIST_ALL", 1, 3);
  plist *result = nullptr;
  EXPECT_EQ(ts_load_dk_all(conn, record, &result), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("DK_LIST_ALL: refused"), std::string::npos) << shown[0];
  // A null callback drops the messages.
  locked("DK_LIST_ALL", 1, 3);
  EXPECT_EQ(ts_load_dk_all(conn, nullptr, &result), 0);
  // The count is still 1 from the first refusal, so the second call added nothing.
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BlockingLists, PeriodicBackupsCreatedChangedAndListed) {
  plist *per = newlist();
  // xlmodprop sets the property on the list itself, not on an element; the created record is
  // described by these list properties.
  xlmodprop(per, "NAME", "nightly");
  ASSERT_EQ(ts_create_per(conn, record, per), -1);
  plist *all = nullptr;
  ASSERT_EQ(ts_load_per_all(conn, nullptr, &all), -1);
  ASSERT_EQ(xnbrnodes(all), 1);
  // The identifier is copied into a string because freelist on the next line releases the list it
  // was read from.
  const std::string id = *xgetprop(all->elems, "PERID");
  freelist(all);
  // The list used for the creation is reused, and the added PERID tells the change which record is
  // meant.
  xlmodprop(per, "PERID", id.c_str());
  xlmodprop(per, "COMMENT", "changed");
  EXPECT_EQ(ts_modify_per(conn, nullptr, per), -1);
  freelist(per);
  plist *one = nullptr;
  // PERID is hexadecimal text while the call wants a number: "1f", for example, becomes 31.
  ASSERT_EQ(ts_load_per_one(conn, nullptr, &one, static_cast<std::int32_t>(std::stoul(id, nullptr, 16)), 0), -1);
  ASSERT_NE(xlgetprop(one, "COMMENT"), nullptr);
  EXPECT_STREQ(*xlgetprop(one, "COMMENT"), "changed");
  freelist(one);
  EXPECT_EQ(lines_with("PER_LIST_ONE v2 I:"), 1u);
  // The console's tape list goes without a value, okuc's with an INT4 0.
  plist *tapes = nullptr;
  EXPECT_EQ(get_serverlist(conn, "TP_LIST_ALL", 2, &tapes, nullptr, 0, nullptr), -1);
  freelist(tapes);
  std::int32_t zero = 0;
  EXPECT_EQ(get_serverlist2(conn, "TP_LIST_ALL", 2, &tapes, &zero, nullptr, nullptr), -1);
  freelist(tapes);
  EXPECT_EQ(lines_with("TP_LIST_ALL v2  -> 0"), 0u);
  EXPECT_EQ(lines_with("! "), 0u) << "no request refused";
}

}  // namespace
