// The stand-in's alert and customer rows on a state directory of their own: the
// categories as alert types, the raised-only listing, the check raising the seeded
// messages, and customers whose password values are kept but never listed.
#include "standins/backup_server/alerts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "standins/backup_server/statedir.h"
#include "testsupport/product_tree.h"

namespace {

// Calls the alert and customer handlers directly and checks both their answers and what they leave
// in the state directory. SetUp points the global state_dir into the fixture's own tree and seeds
// three alerts, two of them of type POOL, plus a message file for alert 1. The run helper packs
// the arguments into a Request and can hand back the reply's final list, which the test then owns.
// Later calls in a test see the changes of earlier ones, so their order matters.
class StandinAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    state_dir = tree_.path("standin");
    tree_.write("standin/alerts",
                "ITEM\t{\n\t\"ALID\"\t\"1\"\n\t\"NAME\"\t\"pool low\"\n\t\"ENABLE\"\t\"YES\"\n\t\"TYPE\"\t\"POOL\"\n"
                "\t\"RATE\"\t\"20\"\n}\n\n"
                "ITEM\t{\n\t\"ALID\"\t\"2\"\n\t\"NAME\"\t\"drive\"\n\t\"ENABLE\"\t\"NO\"\n\t\"TYPE\"\t\"DRV\"\n}\n\n"
                "ITEM\t{\n\t\"ALID\"\t\"3\"\n\t\"NAME\"\t\"pool quiet\"\n\t\"ENABLE\"\t\"YES\"\n\t\"TYPE\"\t\"POOL\"\n}\n\n");
    tree_.write("standin/alerts.1", "ITEM\t{\n\t\"MSG\"\t\"Pool short of tapes\"\n\t\"RAISED\"\t\"NO\"\n}\n\n");
  }

  static plist *categories(std::initializer_list<const char *> names) {
    plist *l = newlist();
    for (const char *n : names) xmodprop(xpielem(xlastelm(l), l), "NAME", n);
    return l;
  }

  // Runs a handler on the values and gives back its final list (null when none) and status.
  static int run(Reply (*handler)(const Request &), int argc, void **values, int *types, plist **out = nullptr) {
    Request req{nullptr, "OKUTRANS", nullptr, argc, values, types};
    Reply reply = handler(req);
    if (out) {
      *out = nullptr;
      // The result list is the last value of the reply's last vector, so a handler run with out
      // set must answer at least one vector holding at least one value. release() takes the list
      // out of the reply, which would otherwise free it on return; the caller then has to call
      // freelist.
      Value &last = reply.vectors.back().values.back();
      if (last.type == DTS_LIST) *out = last.list.release();
    }
    return reply.status();
  }

  static std::string names(plist *l) {
    std::string s;
    for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
      char **n = xgetprop(e, "NAME");
      s += std::string(n && *n ? *n : "?") + ";";
    }
    return s;
  }

  testsupport::ProductTree tree_;
};

TEST_F(StandinAlerts, ListByCategoryRaisedOnlyAndCheck) {
  plist *pools = categories({"POOL"});
  std::int32_t one = 1;
  // Both arguments are laid out once and argc decides what the handler sees: 1 sends the
  // categories alone, 2 adds the raised-only flag.
  void *values[] = {pools, &one};
  int types[] = {DTS_LIST, DTS_INT4};
  plist *out = nullptr;
  ASSERT_EQ(run(alert_list_all, 1, values, types, &out), 0);
  EXPECT_EQ(names(out), "pool low;pool quiet;");
  // Only the four properties of a listed alert.
  EXPECT_EQ(xgetprop(out->elems, "RATE"), nullptr);
  ASSERT_NE(xgetprop(out->elems, "ALID"), nullptr);
  freelist(out);
  ASSERT_EQ(run(alert_list_all, 2, values, types, &out), 0);
  EXPECT_EQ(names(out), "");
  freelist(out);

  // The check raises alert 1, whose message is seeded in alerts.1. Alert 3 is also of type POOL
  // but has no message file, so the raised-only listing below leaves it out.
  ASSERT_EQ(run(alert_check, 1, values, types), 0);
  ASSERT_EQ(run(alert_list_all, 2, values, types, &out), 0);
  EXPECT_EQ(names(out), "pool low;");
  freelist(out);
  char id[] = "1";
  void *one_id[] = {id};
  int text[] = {DTS_ASCIIZ};
  ASSERT_EQ(run(alert_list_one, 1, one_id, text, &out), 0);
  // The answer for one alert holds its own properties at list level and its messages as elements,
  // so RATE is read from the list and RAISED from the first element.
  char **rate = xlgetprop(out, "RATE");
  ASSERT_TRUE(rate && *rate);
  EXPECT_STREQ(*rate, "20");
  ASSERT_NE(out->elems, nullptr);
  char **raised = xgetprop(out->elems, "RAISED");
  ASSERT_TRUE(raised && *raised);
  EXPECT_STREQ(*raised, "YES");
  EXPECT_NE(xgetprop(out->elems, "RAISED_DATE"), nullptr);
  freelist(out);
  freelist(pools);

  // A category of no alert lists nothing.
  plist *none = categories({"PER"});
  void *per[] = {none};
  ASSERT_EQ(run(alert_list_all, 1, per, types, &out), 0);
  EXPECT_EQ(names(out), "");
  freelist(out);
  freelist(none);
}

TEST_F(StandinAlerts, CustomersKeepTheirPasswordValuesUnlisted) {
  plist *c = newlist();
  xlmodprop(c, "NAME", "acme");
  xlmodprop(c, "PORTNUM", "7000");
  xlmodprop(c, "USER_PASSWORD", "oKabcdefghijk");
  xlmodprop(c, "ROOT_PASSWORD", "");
  void *values[] = {c};
  int types[] = {DTS_LIST};
  ASSERT_EQ(run(customer_create, 1, values, types), 0);
  EXPECT_NE(run(customer_create, 1, values, types), 0);  // the name exists
  // Reads the stored file itself, since the listing below must not show the value.
  EXPECT_NE(tree_.read("standin/customers").find("oKabcdefghijk"), std::string::npos);
  plist *out = nullptr;
  ASSERT_EQ(run(customer_list_all, 0, nullptr, nullptr, &out), 0);
  EXPECT_EQ(names(out), "acme;");
  EXPECT_EQ(xgetprop(out->elems, "USER_PASSWORD"), nullptr);
  EXPECT_EQ(xgetprop(out->elems, "ROOT_PASSWORD"), nullptr);
  freelist(out);
  char name[] = "acme";
  void *remove[] = {name};
  int text[] = {DTS_ASCIIZ};
  ASSERT_EQ(run(customer_remove, 1, remove, text), 0);
  ASSERT_EQ(run(customer_list_all, 0, nullptr, nullptr, &out), 0);
  EXPECT_EQ(names(out), "");
  freelist(out);
  freelist(c);
}

}  // namespace
