// The six primitives against the stand-in's scripted answers: request vectors as the
// stand-in logged them, accepted and refused final shapes, the display callback, the
// refused argument combinations and the mapping of the transaction layer's codes.
#include "client/primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"
#include "testsupport/standin_fixture.h"

namespace {

// Texts in the order they were displayed. SetUp clears this before and after the connect, so a
// test compares its own messages alone.
std::vector<std::string> shown;

// Copies the text, so the collected entries do not depend on the answer they came from, which may
// be freed before the check.
int collect(FILE *, const char *text) {
  shown.push_back(text);
  return 0;
}

// Properties of a list's elements, one "NAME=value ..." text per element.
std::vector<std::string> elements(plist *list) {
  std::vector<std::string> out;
  // A null list and a list without elements both give an empty vector.
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    std::string s;
    // Properties are joined by one blank in list order, so an expected text such as "NAME=daily
    // SKID=2a" also checks the order in which they were read.
    for (plist_prop *p = e->props; p; p = p->next) s += std::string(s.empty() ? "" : " ") + p->name + "=" + p->value;
    out.push_back(s);
  }
  return out;
}

constexpr const char SAVEPACKS[] =
    "ITEM\t{\n\t\"NAME\"\t\"daily\"\n\t\"SKID\"\t\"2a\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"weekly\"\n\t\"SKID\"\t\"ff\"\n}\n\n";

class Primitives : public standintest::Standin {
 protected:
  okuc_handle *h = nullptr;

  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    shown.clear();
    h = okuc_alloc("127.0.0.1", "admin", "secret", "EN", 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(okuc_set_disp_func(h, collect, nullptr), -1);
    // The client calls in these tests report success as -1 and failure as 0, hence the comparison
    // with -1 throughout.
    ASSERT_EQ(okuc_connect(h), -1) << okuc_errmsg(okuc_last_error(h)) << "\n" << requests();
    shown.clear();
  }
  void TearDown() override {
    // The handle is still null when SetUp stopped early.
    if (h) okuc_free(h);
    Standin::TearDown();
  }
  std::string last_request() {
    auto lines = request_lines();
    return lines.empty() ? "" : lines.back();
  }
};

TEST_F(Primitives, ProgressMessagesAndAFinalListReachTheCallerInOrder) {
  seed("sk.lst", SAVEPACKS);
  // Three "more" vectors carry progress and the "last" vector carries status, message and list, so
  // four texts are shown by a single call.
  script("SK_LIST_ALL",
         "more\nmsg progress 1\nmore\nmsg progress 2\nmore\nmsg progress 3\n"
         "last\nint 0\nmsg all listed\nlist sk.lst\n");
  plist *list = nullptr;
  int status = -1;
  ASSERT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, &list, nullptr, 0, nullptr, 0, &status), -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"progress 1", "progress 2", "progress 3", "all listed"}));
  EXPECT_EQ(elements(list), (std::vector<std::string>{"NAME=daily SKID=2a", "NAME=weekly SKID=ff"}));
  // Both value slots were passed as null with type 0, and the logged request accordingly has
  // nothing between the version and the answer.
  EXPECT_EQ(last_request(), "OKUTRANS SK_LIST_ALL v2 -> 0");
  freelist(list);
}

TEST_F(Primitives, SecondValueOfAVectorIsShownToo) {
  script("SK_LIST_ALL", "more\ntext not shown\nmsg second\nlast\nmsg first\nmsg also\n");
  int status = -1;
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, nullptr, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);  // the final answer does not begin with a status
  // The leading text of the first vector is skipped while its message is shown. Both messages of
  // the final vector are shown as well, although that vector is then refused for its missing
  // status.
  EXPECT_EQ(shown, (std::vector<std::string>{"second", "first", "also"}));
}

// A wrong shape with status 0 (or without a status) is an answer that cannot be
// read; a status other than 0 is the server's refusal (okuc_last_fault).
TEST_F(Primitives, FinalShapesThatAreRefused) {
  seed("sk.lst", SAVEPACKS);
  // (0, message) where a list is wanted: error 14, the message still shown.
  script("SK_LIST_ALL", "last\nint 0\nmsg nothing listed\n");
  plist *list = nullptr;
  int status = -1;
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, &list, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_UNREADABLE);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"nothing listed"}));

  // (0, message, list) to the set primitive: error 14 although the status is 0.
  script("SK_CREATE", "last\nint 0\nmsg created\nlist sk.lst\n");
  plist *desc = newlist();
  xmodprop(xaddelem(desc), "NAME", "daily");
  // The set primitive accepts status and message; the additional list makes the shape wrong, so
  // the call fails even though the server reported 0.
  EXPECT_EQ(okuc_setlist(h, "SK_CREATE", 2, desc, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_UNREADABLE);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(last_request(), "OKUTRANS SK_CREATE v2 L:{|[NAME=\"daily\"]} -> 0");
  freelist(desc);

  // A status that is not 0: error 14, and the caller gets the status.
  locked("SK_LIST_ALL", 1);
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, &list, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  // Error 14 is the same as for an unreadable answer. The fault value tells the two apart:
  // OKUC_FAULT_NONE together with status 1 means the server itself refused.
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_NONE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(last_request(), "OKUTRANS SK_LIST_ALL v2 -> 1");

  // The XML primitive wants one document and no status.
  script("ADMIN_GET_PLUGINLIST", "last\nint 0\nmsg no document\n");
  okuml_doc *doc = nullptr;
  char host[] = "client1";
  EXPECT_EQ(okuc_getxmllist(h, "ADMIN_GET_PLUGINLIST", 1, &doc, host, DTS_ASCIIZ, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_UNREADABLE);
  // The variable still held 1 from the locked call above, so this 0 was written by the failed call
  // itself.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(doc, nullptr);
  // Its refusal is a status in place of the document; the caller's status stays 0.
  locked("ADMIN_GET_PLUGINLIST", 1);
  EXPECT_EQ(okuc_getxmllist(h, "ADMIN_GET_PLUGINLIST", 1, &doc, host, DTS_ASCIIZ, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_NONE);
  EXPECT_EQ(status, 0);

  // A longer answer to the set-by-values primitive.
  script("USR_REMOVE", "last\nint 0\nmsg removed\ntext extra\n");
  char name[] = "oper";
  EXPECT_EQ(okuc_setarg(h, "USR_REMOVE", 2, name, DTS_ASCIIZ, nullptr, 0, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_UNREADABLE);
  // After a refused shape the session is at rest and serves the next transaction.
  EXPECT_EQ(okuc_setarg(h, "USR_REMOVE", 2, name, DTS_ASCIIZ, nullptr, 0, nullptr, 0, nullptr, 0, &status), -1);
  // The scripted answer was used up by the first call; had it still applied, its extra text would
  // have been refused again. The success also clears the error and fault that the refusal left
  // behind.
  EXPECT_EQ(okuc_last_error(h), 0);
  EXPECT_EQ(okuc_last_fault(h), OKUC_FAULT_NONE);
}

TEST_F(Primitives, AcceptedShapesHandTheirResultsBack) {
  seed("sk.lst", SAVEPACKS);
  seed("tapes.lst", "ITEM\t{\n\t\"LABEL\"\t\"T001\"\n}\n\n");
  seed("plugins.xml", "<?xml version=\"1.0\"?>\n<okuml:pluginlist><okuml:plugin NAME=\"fs\"/></okuml:pluginlist>\n");

  script("OKUBKP_EXEC", "last\nint 0\nmsg started\ntext 1f\nint 4711\n");
  // OKUBKP_EXEC is declared on OKUBKP and gives error 8 on OKUTRANS, so the service has to be
  // switched before the call.
  ASSERT_EQ(okuc_set_server(h, "OKUBKP"), -1);
  plist *desc = newlist();
  xmodprop(xaddelem(desc), "NAME", "daily");
  // Values and types are parallel arrays with one entry per value sent. The description stays the
  // caller's: it is sent again to OKURST below and freed at the end of the test.
  void *values[1] = {desc};
  int types[1] = {DTS_LIST};
  int n = 0, status = -1;
  void **got = nullptr;
  int *got_types = nullptr;
  ASSERT_EQ(okuc_getarg(h, "OKUBKP_EXEC", 2, 1, values, types, &n, &got, &got_types, &status), -1);
  // The count includes the status and the message at indexes 0 and 1, so the transaction's own
  // results start at index 2: "1f", then 4711.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(got_types[2], DTS_ASCIIZ);
  EXPECT_STREQ(static_cast<char *>(got[2]), "1f");
  EXPECT_EQ(got_types[3], DTS_INT4);
  EXPECT_EQ(*static_cast<std::int32_t *>(got[3]), 4711);
  // Releases the received values, so the text and the integer have to be checked before this call.
  dts_free(n, got, got_types, -1);
  EXPECT_EQ(last_request(), "OKUBKP OKUBKP_EXEC v2 L:{|[NAME=\"daily\"]} -> 0");

  ASSERT_EQ(okuc_set_server(h, "OKURST"), -1);
  script("OKURST_LIST_FILES", "last\nint 0\nmsg files\nlist tapes.lst\nlist sk.lst\n");
  std::int32_t one = 1;
  plist *tapes = nullptr, *files = nullptr;
  // The two output lists are filled in the order of the answer: tapes.lst with its one element
  // first, then sk.lst with two.
  ASSERT_EQ(okuc_get2list(h, "OKURST_LIST_FILES", 1, &tapes, &files, desc, DTS_LIST, &one, DTS_INT4, &status), -1);
  EXPECT_EQ(elements(tapes), (std::vector<std::string>{"LABEL=T001"}));
  EXPECT_EQ(elements(files).size(), 2u);
  freelist(tapes);
  freelist(files);
  EXPECT_EQ(last_request(), "OKURST OKURST_LIST_FILES v1 L:{|[NAME=\"daily\"]} I:1 -> 0");

  ASSERT_EQ(okuc_set_server(h, "OKUTRANS"), -1);
  script("ADMIN_GET_PLUGINLIST", "last\nxml plugins.xml\n");
  okuml_doc *doc = nullptr;
  char host[] = "client1";
  ASSERT_EQ(okuc_getxmllist(h, "ADMIN_GET_PLUGINLIST", 1, &doc, host, DTS_ASCIIZ, nullptr, 0, &status), -1);
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(daemontest::xml_text(doc).find("NAME=\"fs\""), std::string::npos);
  delete_okuml(doc);
  // The answer is a document without a status, which the log writes as "-" where other requests
  // show a number.
  EXPECT_EQ(last_request(), "OKUTRANS ADMIN_GET_PLUGINLIST v1 T:\"client1\" -> -");

  char one_text[] = "x", two_text[] = "y\"z";
  std::int32_t four = 4;
  EXPECT_EQ(okuc_setarg(h, "ADMIN_ADD_CLIENT", 2, one_text, DTS_ASCIIZ, two_text, DTS_ASCIIZ, one_text, DTS_ASCIIZ,
                        &four, DTS_INT4, &status),
            0);  // the last value has the wrong type: the stand-in refuses it
  EXPECT_EQ(status, 90);
  // The leading "!" marks a refused request. Value 4 was sent as an integer, type 5, where the row
  // wants a text, type 1. The quote inside y"z is logged with a backslash.
  EXPECT_EQ(last_request(),
            "! OKUTRANS ADMIN_ADD_CLIENT v2 T:\"x\" T:\"y\\\"z\" T:\"x\" I:4 -> 90 (value 4 of type 5, not 1)");
  freelist(desc);
}

TEST_F(Primitives, RefusedArgumentCombinationsSendNothing) {
  // The whole log is kept for comparison, so a request sent by one of the refused calls below
  // would show up as a difference.
  const std::string before = requests();
  char text[] = "a";
  int status = -1;
  // Set by hand to a value no call here produces, so the 0 read after the refused call shows that
  // the call reset it.
  h->last_error = 99;
  // The second value is given while the first is missing. Values are sent by position, so such a
  // gap is refused before anything goes out.
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ONE", 2, nullptr, nullptr, 0, text, DTS_ASCIIZ, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 0);
  EXPECT_EQ(okuc_getxmllist(h, "ADMIN_GET_PLUGINLIST", 1, nullptr, nullptr, 0, text, DTS_ASCIIZ, &status), 0);
  // A set call without its list is refused as well, even though no other value is given.
  EXPECT_EQ(okuc_setlist(h, "SK_CREATE", 2, nullptr, nullptr, 0, nullptr, 0, &status), 0);
  plist *list = newlist();
  EXPECT_EQ(okuc_setlist(h, "SK_CREATE", 2, list, nullptr, 0, text, DTS_ASCIIZ, &status), 0);
  // The gap may also lie in the middle: the first and third values are present, the second is not.
  EXPECT_EQ(okuc_setarg(h, "USR_REMOVE", 2, text, DTS_ASCIIZ, nullptr, 0, text, DTS_ASCIIZ, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_get2list(h, "OKURST_LIST_FILES", 1, nullptr, nullptr, nullptr, 0, text, DTS_ASCIIZ, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 0);
  freelist(list);
  EXPECT_EQ(requests(), before);
  // The session is untouched: the next transaction runs.
  plist *answer = nullptr;
  EXPECT_EQ(okuc_getlist(h, "USR_LIST_ONE", 2, &answer, const_cast<char *>("admin"), DTS_ASCIIZ, nullptr, 0, &status),
            -1);
  freelist(answer);
  EXPECT_EQ(last_request(), "OKUTRANS USR_LIST_ONE v2 T:\"admin\" -> 0");
}

TEST_F(Primitives, UnknownTransactionIsBadTransactionAndTheSessionGoesOn) {
  int status = -1;
  EXPECT_EQ(okuc_getlist(h, "NO_SUCH_TRANSACTION", 2, nullptr, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 8);
  // A transaction of another service is not declared on this one.
  plist *desc = newlist();
  // The handle is still on OKUTRANS, so this name, known on OKUBKP, gets the same error 8 as a
  // name that does not exist.
  EXPECT_EQ(okuc_setlist(h, "OKUBKP_EXEC", 2, desc, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 8);
  freelist(desc);
  plist *users = nullptr;
  // Runs on the same connection after two bad names; a correct user list shows that the session
  // was not dropped.
  ASSERT_EQ(okuc_usr_validate(h, &users), -1);
  EXPECT_EQ(elements(users), (std::vector<std::string>{"NAME=admin ROLE=administrator", "NAME=oper ROLE=operator"}));
  freelist(users);
}

TEST_F(Primitives, WithoutCallbackMessagesAreDropped) {
  ASSERT_EQ(okuc_set_disp_func(h, nullptr, nullptr), -1);
  script("SK_LIST_ALL", "more\nmsg progress\nlast\nint 0\nmsg done\n");
  int status = -1;
  // Passing no list pointer makes status and message an accepted final shape. The same shape gives
  // error 14 when a list is asked for.
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, nullptr, nullptr, 0, nullptr, 0, &status), -1);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Primitives, APeerThatClosesIsAReadError) {
  // The stand-in's end of the session goes away: its process is killed.
  ASSERT_TRUE(daemontest::wait_until([&] { return standins_running() == 1; }));
  // SIGKILL leaves the process no chance to end the session in an orderly way. The wait that
  // follows makes sure it is gone before the next request is sent.
  for (pid_t pid : standin_pids()) kill(pid, SIGKILL);
  ASSERT_TRUE(daemontest::wait_until([&] { return standins_running() == 0; }));
  int status = -1;
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, nullptr, nullptr, 0, nullptr, 0, &status), 0);
  const int code = okuc_last_error(h);
  // The lost connection can be noticed at different points of the exchange, so several codes are
  // accepted.
  EXPECT_TRUE(code == 3 || code == 9 || code == 10 || code == 11) << code;
}

}  // namespace
