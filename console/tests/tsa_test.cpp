// The request record: numbering, slots typed 8, and who frees what by the magic.
#include <gtest/gtest.h>

#include <cstring>

#include "acx/session.h"
#include "console/framework/tsa.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

// Follows a tsa record from acx_new_trans or tsa_alloc to tsa_free. The magic settles ownership at
// release: with TSA_MAGIC_CONSOLE the values in argv stay with the caller, with TSA_MAGIC_ANSWER
// they go with the record, and the freed mark or an unknown number makes tsa_free refuse and log.
// The tests see this from outside, through the logged text, the result of xmfree and the counter
// stxmemused.
class RequestRecord : public guitest::LoggedTest {
 protected:
  RequestRecord() : LoggedTest(60) {}
};

TEST_F(RequestRecord, NewTransactionCopiesTextsAndNumbersConsecutively) {
  // A stale error is planted so that the later check for 0 proves acx_new_trans resets it.
  acx_errno = 5;
  tsa *a = acx_new_trans("srv1", "OKUTRANS", "LIB_LIST_ALL", 2, 0);
  tsa *b = acx_new_trans("srv1", "OKUTRANS", "USR_LIST_ALL", 2, 3);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(acx_errno, 0);
  EXPECT_EQ(a->magic, TSA_MAGIC_CONSOLE);
  EXPECT_EQ(a->last, -1);
  EXPECT_EQ(a->argc, 0);
  // With argc 0 no slot arrays exist at all, so argv and types must not be indexed without
  // checking argc first.
  EXPECT_EQ(a->argv, nullptr);
  EXPECT_EQ(a->types, nullptr);
  EXPECT_STREQ(a->trans_name, "LIB_LIST_ALL");
  EXPECT_STREQ(a->host, "srv1");
  EXPECT_STREQ(a->server, "OKUTRANS");
  EXPECT_EQ(a->version, 2);
  // Only the distance between the two numbers is checked, because the starting value depends on
  // what ran before in the process.
  EXPECT_EQ(b->trans_num, a->trans_num + 1);
  ASSERT_EQ(b->argc, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b->types[i], DTS_NOT_AN_ARG);
  std::string log = logged();
  EXPECT_NE(log.find("Entering (host=srv1, server=OKUTRANS, tsname=LIB_LIST_ALL, tsvers=2, argc=0"),
            std::string::npos);
  EXPECT_NE(log.find("Normal end (trans_num=" + std::to_string(b->trans_num) + ")"), std::string::npos);
  tsa_free(a);
  tsa_free(b);
}

TEST_F(RequestRecord, AllocWithConnectionTakesItsTransaction) {
  pacx conn;
  // Zeroing the whole connection leaves every field not set below null or 0, so tsa_alloc sees no
  // leftover stack data.
  std::memset(&conn, 0, sizeof conn);
  conn.transnum = 77;
  char name[] = "TP_LIST_ALL", host[] = "srv2", svc[] = "OKUTRANS";
  conn.transname = name;
  conn.remotehost = host;
  conn.process = svc;
  tsa *t = tsa_alloc(&conn, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->magic, TSA_MAGIC_CONSOLE);
  EXPECT_EQ(t->trans_num, 77u);
  EXPECT_STREQ(t->trans_name, "TP_LIST_ALL");
  // The record holds its own copy of the name, so it can outlive the connection's buffers.
  EXPECT_NE(t->trans_name, name);
  EXPECT_STREQ(t->host, "srv2");
  EXPECT_STREQ(t->server, "OKUTRANS");
  // A record from tsa_alloc starts with last at 0, while acx_new_trans leaves it at -1.
  EXPECT_EQ(t->last, 0);
  EXPECT_EQ(t->types[0], DTS_NOT_AN_ARG);
  EXPECT_EQ(t->types[1], DTS_NOT_AN_ARG);
  tsa_free(t);
  // A connection without a transaction gives null texts.
  conn.transname = conn.remotehost = conn.process = nullptr;
  t = tsa_alloc(&conn, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->trans_name, nullptr);
  EXPECT_EQ(t->host, nullptr);
  tsa_free(t);
}

TEST_F(RequestRecord, ConsoleRecordKeepsItsValues) {
  tsa *t = acx_new_trans("srv1", "OKUTRANS", "USR_LIST_ONE", 2, 1);
  ASSERT_NE(t, nullptr);
  // An allocated text is needed here, since the test later hands it to xmfree.
  char *text = merge_str("admin", nullptr);
  t->argv[0] = text;
  t->types[0] = DTS_ASCIIZ;
  tsa_free(t);
  // Still the screen's: it gives it back itself.
  EXPECT_STREQ(text, "admin");
  // The -1 shows that the block was still allocated after tsa_free, which had released the record
  // but not its value.
  EXPECT_EQ(xmfree(text), -1);
}

TEST_F(RequestRecord, AnswerRecordFreesItsValuesUnlessTakenOver) {
  // Builds a three-slot answer: a status integer in slot 0, nothing in slot 1 and a list in slot
  // 2. The list is also passed out, so that the caller can keep it after the record is gone.
  auto answer_with_list = [](plist **list) {
    tsa *t = tsa_alloc(nullptr, 3);
    t->magic = TSA_MAGIC_ANSWER;
    *list = newlist();
    xmodprop(xaddelem(*list), "NAME", "lib1");
    // The integer comes from oku_malloc because tsa_free will release it along with the answer.
    auto *status = static_cast<int *>(oku_malloc(sizeof(int)));
    *status = 0;
    t->argv[0] = status;
    t->types[0] = DTS_INT4;
    t->argv[2] = *list;
    t->types[2] = DTS_LIST;
    return t;
  };
  // The counter is read before anything is built, so returning to this value means that record,
  // integer and list are all gone.
  const int before = stxmemused;
  plist *list = nullptr;
  tsa_free(answer_with_list(&list));
  EXPECT_EQ(stxmemused, before) << "the answer's list and integer are released with it";

  tsa *t = answer_with_list(&list);
  // Taking a value over means clearing its slot before the release: tsa_free then finds nothing in
  // slot 2 but still frees the integer in slot 0.
  t->argv[2] = nullptr;
  t->types[2] = DTS_NOT_AN_ARG;
  tsa_free(t);
  EXPECT_STREQ(*xgetprop(list->elems, "NAME"), "lib1");
  freelist(list);
  EXPECT_EQ(stxmemused, before);
}

TEST_F(RequestRecord, RefusesRecordsWithoutLiveMagic) {
  tsa *t = acx_new_trans("srv1", "OKUTRANS", "LIB_LIST_ALL", 2, 1);
  ASSERT_NE(t, nullptr);
  char *text = merge_str("kept", nullptr);
  t->argv[0] = text;
  t->types[0] = DTS_ASCIIZ;
  // The freed mark on a record that was never released: nothing is freed.
  t->magic = TSA_MAGIC_FREED;
  tsa_free(t);
  EXPECT_NE(logged().find("Got an already freed ptsa pointer."), std::string::npos);
  // The name is still readable, so the refused call left the record whole.
  EXPECT_STREQ(t->trans_name, "LIB_LIST_ALL");
  t->magic = 0x12345678;
  tsa_free(t);
  EXPECT_NE(logged().find("Got an invalid ptsa pointer."), std::string::npos);
  EXPECT_NE(logged().find("Bad end: "), std::string::npos);
  // Putting the live magic back lets the record be released properly after the two refusals; the
  // text again stays with the test.
  t->magic = TSA_MAGIC_CONSOLE;
  tsa_free(t);
  EXPECT_EQ(xmfree(text), -1);
}

TEST_F(RequestRecord, FreeingNullDoesNothing) {
  std::string before = logged();
  tsa_free(nullptr);
  EXPECT_EQ(logged(), before);
}

}  // namespace
