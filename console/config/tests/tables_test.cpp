// The alert and customer modules' pure parts, without a display: the alert list's
// rows, the raised messages' texts (in a time zone set here), the editor's apply
// rules as one table, and the customer creation list with its hashed passwords.
#include <gtest/gtest.h>
#include <crypt.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "client/passwd_salt.h"
#include "console/config/alerts.h"
#include "console/config/customers.h"
#include "runtime/plist.h"

namespace {

// Name and value pairs in the order they are to be set. The pointers are borrowed and must outlive
// the object, which the string literals used here do.
struct Props {
  std::vector<std::pair<const char *, const char *>> pairs;
};

// Appends after the list's current last element, so elements stand in call order. The element
// belongs to the list and goes with its freelist.
plist_elem *add(plist *l, const Props &p) {
  plist_elem *e = xpielem(xlastelm(l), l);
  for (const auto &[name, value] : p.pairs) xmodprop(e, name, value);
  return e;
}

std::string text(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v && *v ? *v : "<none>";
}
// The same reading for a property held by the list itself rather than by one of its elements.
std::string ltext(plist *l, const char *name) {
  char **v = xlgetprop(l, name);
  return v && *v ? *v : "<none>";
}

TEST(AlertRows, ThreeColumnsInReverseOrderAndAMissingTypeStops) {
  plist *alerts = newlist();
  add(alerts, {{{"NAME", "pool low"}, {"ALID", "1"}, {"ENABLE", "YES"}, {"TYPE", "POOL"}}});
  add(alerts, {{{"NAME", "drive"}, {"ALID", "2"}, {"ENABLE", "NO"}, {"TYPE", "DRV"}}});
  add(alerts, {{{"ALID", "9"}}});  // no NAME: no row
  plist *rows = alert_rows(alerts, "Enabled", "Disabled");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(xnbrnodes(rows), 2);
  // A row's text is name, state label and type joined by tabs. The alert added second comes first.
  EXPECT_EQ(text(rows->elems, "NAME"), "drive\tDisabled\tDRV");
  EXPECT_EQ(text(rows->elems->next, "NAME"), "pool low\tEnabled\tPOOL");
  // The row also carries its alert's ALID as a property, outside the displayed text.
  EXPECT_EQ(text(rows->elems->next, "ALID"), "1");
  freelist(rows);
  // A missing NAME cost only its own row above; this element gives a null result for the whole
  // list, although two complete alerts precede it.
  add(alerts, {{{"NAME", "no type"}, {"ENABLE", "YES"}}});
  EXPECT_EQ(alert_rows(alerts, "Enabled", "Disabled"), nullptr);
  freelist(alerts);
}

TEST(AlertRaised, MessageTexts) {
  // The date is written in local time, so the zone is fixed first; tzset makes the C library take
  // up the changed TZ. In UTC, 1700000000 is 22:13:20, shown without its seconds.
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    Props message;
    bool raised;
    const char *name;
  } cases[] = {
      {{{{"MSG", "Pool short"}, {"RAISED", "YES"}, {"RAISED_DATE", "1700000000"}}}, true, "Pool short (2023/11/14 22:13)"},
      {{{{"MSG", "Epoch"}, {"RAISED", "YES"}, {"RAISED_DATE", "0"}}}, true, "Epoch (1970/01/01 00:00)"},
      {{{{"MSG", "No date"}, {"RAISED", "YES"}}}, true, "No date"},
      {{{{"MSG", "Quiet"}, {"RAISED", "NO"}, {"RAISED_DATE", "5"}}}, false, ""},
      {{{{"MSG", "Quiet"}}}, false, ""},
  };
  for (const auto &c : cases) {
    plist *l = newlist();
    std::string name;
    EXPECT_EQ(alert_raised_name(add(l, c.message), name), c.raised) << c.name;
    // For a message that is not raised only the return value counts; the name is not looked at.
    if (c.raised) {
      EXPECT_EQ(name, c.name);
    }
    freelist(l);
  }
  // The same instant 0 now reads 01:00, as Paris was one hour ahead of UTC in January 1970.
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  plist *l = newlist();
  std::string name;
  ASSERT_TRUE(alert_raised_name(add(l, {{{"MSG", "E"}, {"RAISED", "YES"}, {"RAISED_DATE", "0"}}}), name));
  EXPECT_EQ(name, "E (1970/01/01 01:00)");
  freelist(l);
  // TZ belongs to the whole process, so it must not stay on Paris time for tests that run later.
  unsetenv("TZ");
  tzset();
}

// Builds an alert in the form alert_apply takes, with its properties on the list itself and no
// elements. The caller frees it.
plist *alert_of(const Props &p) {
  plist *l = newlist();
  for (const auto &[name, value] : p.pairs) xlmodprop(l, name, value);
  return l;
}

TEST(AlertApply, RulesAsOneTable) {
  const Props pool{{{"NAME", "p"}, {"TYPE", "POOL"}, {"ENABLE", "YES"}, {"DO_EMAIL", "YES"},
                    {"EMAIL", "ops@site"}, {"USER", "admin"}, {"RATE", "20"}, {"NB_TAPES", "3"}}};
  const Props pool_no_rate{{{"NAME", "p"}, {"TYPE", "POOL"}, {"ENABLE", "YES"}, {"DO_EMAIL", "YES"},
                            {"NB_TAPES", "3"}}};
  const Props per{{{"NAME", "q"}, {"TYPE", "PER"}, {"ENABLE", "NO"}, {"DO_EMAIL", "NO"}}};
  const Props other{{{"NAME", "r"}, {"TYPE", "LIB"}, {"ENABLE", "YES"}, {"DO_EMAIL", "NO"}}};
  const Props no_mail{{{"NAME", "s"}, {"TYPE", "DRV"}, {"ENABLE", "YES"}}};
  // The view that matches the pool alert exactly. The first two fields are the enable and mail
  // choices, 1 for YES and 2 for NO; then come address, user, rate and tape count, null standing
  // for an empty zone.
  const alert_editor_view same{1, 1, "ops@site", "admin", "20", "3"};
  const struct {
    const char *what;
    const Props &alert;
    alert_editor_view view;
    alert_apply_result result;
    const char *prop;   // a property to look at afterwards
    const char *value;  // its value in the changed copy
  } cases[] = {
      {"no change", pool, same, ALERT_APPLY_UNCHANGED, "EMAIL", "ops@site"},
      {"enable flipped", pool, {2, 1, "ops@site", "admin", "20", "3"}, ALERT_APPLY_CHANGED, "ENABLE", "NO"},
      {"address cleared", pool, {1, 1, nullptr, "admin", "20", "3"}, ALERT_APPLY_CHANGED, "EMAIL", ""},
      {"one character", pool, {1, 1, "x", "admin", "20", "3"}, ALERT_APPLY_CHANGED, "EMAIL", ""},
      {"new address", pool, {1, 1, "boss@site", "admin", "20", "3"}, ALERT_APPLY_CHANGED, "EMAIL", "boss@site"},
      {"empty user", pool, {1, 1, "ops@site", nullptr, "20", "3"}, ALERT_APPLY_UNCHANGED, "USER", "admin"},
      {"new user", pool, {1, 1, "ops@site", "oper", "20", "3"}, ALERT_APPLY_CHANGED, "USER", "oper"},
      {"threshold", pool, {1, 1, "ops@site", "admin", "25", "7"}, ALERT_APPLY_CHANGED, "NB_TAPES", "7"},
      {"pool without rate", pool_no_rate, {1, 1, nullptr, nullptr, "20", "3"}, ALERT_APPLY_STOP, nullptr, nullptr},
      {"pool zone empty", pool, {1, 1, "ops@site", "admin", nullptr, "3"}, ALERT_APPLY_STOP, nullptr, nullptr},
      {"per enabled", per, {1, 2, nullptr, nullptr, nullptr, nullptr}, ALERT_APPLY_CHANGED, "ENABLE", "YES"},
      {"another type", other, {1, 2, nullptr, nullptr, nullptr, nullptr}, ALERT_APPLY_STOP, nullptr, nullptr},
      {"no DO_EMAIL", no_mail, {1, 2, nullptr, nullptr, nullptr, nullptr}, ALERT_APPLY_STOP, nullptr, nullptr},
  };
  // An empty or one-character address is stored as "", while an empty user keeps the old one. A
  // POOL alert needs its rate both as a property and in the zone; a PER alert passes without
  // either.
  for (const auto &c : cases) {
    plist *alert = alert_of(c.alert);
    plist *changed = newlist();
    // The copy is filled first because alert_apply writes only what differs; untouched properties
    // are then still readable in it, such as EMAIL in the first case.
    copy_list(alert, changed);
    EXPECT_EQ(alert_apply(c.view, alert, changed), c.result) << c.what;
    // The cases that stop name no property, so nothing is expected of the copy's content.
    if (c.prop) {
      EXPECT_EQ(ltext(changed, c.prop), c.value) << c.what;
    }
    // The edited alert itself is never written.
    plist *again = alert_of(c.alert);
    for (const auto &[name, value] : c.alert.pairs) EXPECT_EQ(ltext(alert, name), value) << c.what;
    freelist(again);
    freelist(alert);
    freelist(changed);
  }
  EXPECT_EQ(alert_apply(same, nullptr, nullptr), ALERT_APPLY_STOP);
  plist *empty = newlist();
  // One list serves as both arguments here, hence the single freelist.
  EXPECT_EQ(alert_apply(same, empty, empty), ALERT_APPLY_STOP);
  freelist(empty);
}

// The properties as the server reads them: the list's chain from its end.
std::string props_in_order(plist *l) {
  std::string s;
  // Each property is put in front of the text so far, which undoes the chain's order: PORTNUM then
  // NAME in the chain reads "NAME=...;PORTNUM=...;". A null value prints as empty.
  for (plist_prop *p = l->props; p; p = p->next)
    s = std::string(p->name) + "=" + (p->value ? p->value : "") + ";" + s;
  return s;
}

TEST(CustomerList, PropertiesHashesAndTheDirectory) {
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  // crypt returns a static buffer that its next call overwrites, so each hash is copied into a
  // string before the next is made.
  const std::string user = crypt("u-secret", salt);
  const std::string root = crypt("r-secret", salt);
  plist *l = customer_create_list("acme", "7000", "/opt/acme", "u-secret", "r-secret");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(props_in_order(l), "NAME=acme;PORTNUM=7000;DIRVUSK=/opt/acme;USER_PASSWORD=" + user +
                                   ";ROOT_PASSWORD=" + root + ";");
  freelist(l);
  // A null and an empty directory both leave DIRVUSK out altogether, whereas an empty or null
  // password keeps its property with an empty value, not a hash. The cast gives both items of the
  // braced list one type.
  for (const char *dir : {static_cast<const char *>(nullptr), ""}) {
    l = customer_create_list("b", "7001", dir, "", nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(props_in_order(l), "NAME=b;PORTNUM=7001;USER_PASSWORD=;ROOT_PASSWORD=;");
    freelist(l);
  }
  // The same password gives the same value for every customer.
  plist *a = customer_create_list("a", "1", nullptr, "same", "same");
  plist *b = customer_create_list("b", "2", nullptr, "same", "x");
  EXPECT_EQ(ltext(a, "USER_PASSWORD"), ltext(b, "USER_PASSWORD"));
  EXPECT_EQ(ltext(a, "ROOT_PASSWORD"), ltext(a, "USER_PASSWORD"));
  EXPECT_EQ(ltext(a, "USER_PASSWORD"), std::string(crypt("same", salt)));
  freelist(a);
  freelist(b);
}

}  // namespace
