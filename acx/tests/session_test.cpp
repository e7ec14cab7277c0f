/*
 * Checks the session layer's error texts, its session objects, and the freeing and display of
 * argument vectors. The tests call the functions directly, on objects built by hand or on a test
 * wire that records the bytes sent. Ownership is checked through stxmemused: a test notes the
 * count first, lets the code release its blocks, and expects the same count again. Display tests
 * catch what is written to a FILE and compare it as text. Error numbers, the id counter and the
 * close hook's counters are process-wide, so tests that use them depend on their starting values.
 */
#include "acx/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acx/tests/acx_testutil.h"
#include "nlp/connection.h"
#include "nlp/reqcodes.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"
#include "testsupport/stream_text.h"

namespace {
using testsupport::written_by;
using acxtest::pool_text;
using nlptest::B;

// ---- Error codes and texts ----

TEST(AcxErrors, TextsOfTheTable) {
  struct Row {
    int code;
    const char *text;
  } rows[] = {
      {0, "No error"},
      {2, "Bad identifier"},
      {3, "Login incorrect"},
      {6, "Transaction doesn't exist on server"},
      {9, "A fatal error has occured"},
      {10, "Connexion error"},
      {15, "Protocol error"},
      {19, "Error occured in the old x layer"},
      // Codes without a text.
      {20, "(0x14)"},
      {22, "(0x16)"},
      {-1, "(0xffffffff)"},
  };
  // The code is streamed into the failure message, as the loop would otherwise not tell which row
  // failed.
  for (const auto &r : rows) EXPECT_STREQ(acx_errstr(r.code), r.text) << r.code;
}

// Codes are printed in decimal with three digits, and the N part is left out when the transport
// code is 0. In the third case 0x10010 keeps only 0x0010, which is 16 and gives N016.
TEST(AcxErrors, MessageWithAndWithoutTransportCode) {
  EXPECT_STREQ(acx_errmsg(10, 0), "[T010: Connexion error]");
  EXPECT_STREQ(acx_errmsg(16, 34), "[T016: Read error] [N034: Connection closed by peer]");
  // Only the low 16 bits of the transport code count.
  EXPECT_STREQ(acx_errmsg(18, 0x10010), "[T018: Write error] [N016: Socket communication error]");
  // A code without a text still gets its T part, with the hex form in place of the text: 22
  // becomes (0x16).
  EXPECT_STREQ(acx_errmsg(22, 9), "[T022: (0x16)] [N009: Password incorrect]");
}

// Holds only while nothing earlier in the same process has drawn an id. A test that calls
// acx_newid must not run before this one.
TEST(AcxIds, CounterStartsAtOne) {
  EXPECT_EQ(acx_newid(), 1u);
  EXPECT_EQ(acx_newid(), 2u);
  EXPECT_EQ(acx_newid(), 3u);
}

// ---- Objects ----

TEST(AcxObject, AllocAndInitCopyTheConnection) {
  // Nonzero starting values make the zero checks below prove that acx_alloc resets all three error
  // numbers.
  acx_errno = 5;
  nlp_errno = 6;
  acx_serv_errno = 7;
  pconn *conn = alloc_pconn();
  conn->rhost = pool_text("hostA");
  conn->service = pool_text("SVC");
  conn->servversion = 12;
  pacx *acx = acx_alloc(conn);
  ASSERT_NE(acx, nullptr);
  EXPECT_EQ(acx_errno, 0);
  EXPECT_EQ(nlp_errno, 0);
  EXPECT_EQ(acx_serv_errno, 0);
  // Allocation alone leaves magic and status at 0. Only init_pacx marks the object valid and
  // copies host and service out of the connection.
  EXPECT_EQ(acx->magic, 0u);
  EXPECT_EQ(acx->status, 0);
  EXPECT_EQ(acx->pconn, conn);
  EXPECT_EQ(acx->free_fn, acx_free);
  init_pacx(acx, conn);
  EXPECT_EQ(acx->magic, 0x24F6AEA8u);
  EXPECT_EQ(acx_status(acx), 1);
  EXPECT_STREQ(acx_remotehost(acx), "hostA");
  EXPECT_NE(acx_remotehost(acx), conn->rhost);  // its own copy
  EXPECT_STREQ(acx_process(acx), "SVC");
  EXPECT_EQ(acx_server_version(acx), 12);
  EXPECT_EQ(acx_pconn(acx), conn);
  EXPECT_EQ(acx_fd(acx), -1);
  EXPECT_EQ(acx_is_open(acx), 0);
  acx_close(acx);  // a connection without socket closes quietly
}

TEST(AcxObject, FdAndOpenState) {
  EXPECT_EQ(acx_fd(nullptr), -1);
  EXPECT_EQ(acx_is_open(nullptr), 0);
  acxtest::WireSession s;
  EXPECT_EQ(acx_fd(s.acx), s.wire.conn->sockfd);
  EXPECT_EQ(acx_is_open(s.acx), 1);
  // The descriptor is still there, so this shows that the open state also depends on the
  // connection's magic. The value is put back before the session goes out of scope.
  s.wire.conn->magic = 0;
  EXPECT_EQ(acx_is_open(s.acx), 0);
  s.wire.conn->magic = PCONN_MAGIC;
}

// The magic has to be checked before a member is released. The fake object lives on the stack and
// its login pointer is no heap block, so a close that went further would crash.
TEST(AcxObject, CloseOfNullOrForeignObject) {
  acx_close(nullptr);
  EXPECT_EQ(acx_errno, 2);
  pacx fake{};
  fake.magic = 0x1234;
  fake.login = reinterpret_cast<char *>(0x1);  // would crash if it were freed
  acx_close(&fake);
  EXPECT_EQ(acx_errno, 2);
  EXPECT_EQ(fake.login, reinterpret_cast<char *>(0x1));
}

int hook_calls = 0;
pacx *hook_seen = nullptr;
// Does not release the object, so the test can still read its members after acx_close and hand it
// to acx_free itself.
void counting_free(pacx *acx) {
  ++hook_calls;
  hook_seen = acx;
}

TEST(AcxObject, CloseFreesTextsTellsThePeerAndCallsTheHook) {
  // Taken before the wire and the session exist, so the final comparison also covers their blocks.
  const int used = stxmemused;
  nlptest::Wire wire;
  pacx *acx = acxtest::open_session(wire.conn);
  acx->login = pool_text("user");
  acx->passwd = pool_text("hash");
  acx->lang = pool_text("EN");
  acx->transname = pool_text("T");
  // A vector under way is released too.
  acx->argc = 1;
  // Values and types come from oku_malloc because closing the session releases both arrays along
  // with the text in them.
  acx->values = static_cast<void **>(oku_malloc(sizeof(void *)));
  acx->types = static_cast<int *>(oku_malloc(sizeof(int)));
  acx->values[0] = pool_text("partial");
  acx->types[0] = DTS_ASCIIZ;
  acx->free_fn = counting_free;
  acx_close(acx);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(hook_seen, acx);
  EXPECT_EQ(acx->login, nullptr);
  EXPECT_EQ(acx->lang, nullptr);
  EXPECT_EQ(acx->remotehost, nullptr);
  EXPECT_EQ(acx->values, nullptr);
  // The peer got NR_CLOSE; the connection is gone.
  EXPECT_EQ(wire.sent(), B({0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // acx_close has already released the connection, so the fixture must not keep a pointer to it.
  wire.conn = nullptr;
  acx_free(acx);
  EXPECT_EQ(stxmemused, used);  // texts, vector, connection and object all went back
}

// ---- Vectors ----

TEST(DtsFree, WithoutContentOnlyTheArraysGo) {
  const int used = stxmemused;
  auto **values = static_cast<void **>(oku_malloc(2 * sizeof(void *)));
  auto *types = static_cast<int *>(oku_malloc(2 * sizeof(int)));
  char *text = pool_text("kept");
  plist *list = newlist();
  values[0] = text;
  types[0] = DTS_ASCIIZ;
  values[1] = list;
  types[1] = DTS_LIST;
  // With a last argument of 0 the two arrays are freed but not what the values point to. The text
  // and the list stay with the caller, and the -1 from xmfree and freelist shows they were still
  // live blocks.
  EXPECT_EQ(dts_free(2, values, types, 0), -1);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(xmfree(text), -1);  // still the caller's live blocks
  EXPECT_EQ(freelist(list), -1);
  EXPECT_EQ(stxmemused, used);
}

TEST(DtsFree, WithContentEveryTypeIsReleased) {
  const int n = 8;
  const int used = stxmemused;
  auto **values = static_cast<void **>(oku_malloc(n * sizeof(void *)));
  auto *types = static_cast<int *>(oku_malloc(n * sizeof(int)));
  auto *i4 = static_cast<int *>(oku_malloc(4));
  *i4 = 5;
  plist *list = newlist();
  xlputprop(list, "a", pool_text("1"));
  xputprop(xaddelem(list), "p", pool_text("v"));
  plist_elem *elem = static_cast<plist_elem *>(oku_malloc(sizeof(plist_elem)));
  // oku_malloc is not relied on to clear the block, and xputprop needs an element whose links
  // start out null.
  std::memset(elem, 0, sizeof *elem);
  xputprop(elem, "q", pool_text("w"));
  okuml_doc *doc = new_okuml();
  okuml_read_memory(doc, "<a/>");
  void *v[n] = {pool_text("t"), i4, list, elem, doc, nullptr, oku_malloc(12), oku_malloc(30)};
  // A negative type marks a binary value and carries its length, so -30 belongs to the 30-byte
  // block at the same index. The entry DTS_NOT_AN_ARG has a null value, which dts_free must
  // accept.
  int t[n] = {DTS_ASCIIZ, DTS_INT4, DTS_LIST, DTS_ELEM, DTS_XML, DTS_NOT_AN_ARG, DTS_SHM, -30};
  // Copied to heap arrays because dts_free releases the arrays themselves, which it could not do
  // with v and t.
  std::memcpy(values, v, sizeof v);
  std::memcpy(types, t, sizeof t);
  EXPECT_EQ(dts_free(n, values, types, 1), -1);
  EXPECT_EQ(stxmemused, used);
}

// Properties go in as b, a and y, x but are expected as a, b and x, y. A property without value is
// neither printed nor counted, so NB_LPROP is 2. NB_ELEM is 1 although two ELEM blocks follow,
// since the element without properties is not counted.
TEST(DtsDisplay, WholeVectorText) {
  plist *list = newlist();
  xlputprop(list, "b", pool_text("2"));
  xlputprop(list, "a", pool_text("say \"hi\""));
  xlputprop(list, "novalue", nullptr);
  plist_elem *e1 = xaddelem(list);
  xputprop(e1, "y", pool_text("2"));
  xputprop(e1, "x", pool_text("1"));
  xpielem(e1, list);  // an element without properties
  plist_elem *elem = static_cast<plist_elem *>(oku_malloc(sizeof(plist_elem)));
  std::memset(elem, 0, sizeof *elem);
  xputprop(elem, "k", pool_text("back\\slash"));
  int num = -42;
  void *values[] = {pool_text("a \"q\""), &num, nullptr, list, elem, pool_text("msg"), pool_text("d"),
                    oku_malloc(10)};
  // Type -10 prints as BINARY_ARG (10): the length is shown, not the bytes.
  int types[] = {DTS_ASCIIZ, DTS_INT4, DTS_NOT_AN_ARG, DTS_LIST, DTS_ELEM, DTS_MESSAGE, DTS_DSP_MESSAGE,
                 -10};
  std::string out = written_by([&](FILE *f) { EXPECT_EQ(dts_display(f, 8, values, types, 1), 0); });
  EXPECT_EQ(out,
            "VECTOR {\n"
            "\tNB_ARGS\t\"8\"\n"
            "\n"
            "\tASCIIZ\t\"a \\\"q\\\"\"\n"
            "\tINT4\t\"-42\"\n"
            "\tNIL_ARG\n"
            "\tLIST {\n"
            "\t\tNB_LPROP\t\"2\"\n"
            "\t\t\"a\"\t\"say \\\"hi\\\"\"\n"
            "\t\t\"b\"\t\"2\"\n"
            "\t\tNB_ELEM\t\"1\"\n"
            "\t\tELEM {\n"
            "\t\t\tNB_PROP\t\"2\"\n"
            "\t\t\t\"x\"\t\"1\"\n"
            "\t\t\t\"y\"\t\"2\"\n"
            "\t\t}\n"
            "\t\tELEM {\n"
            "\t\t}\n"
            "\t}\n"
            "\tELEM {\n"
            "\t\tNB_PROP\t\"1\"\n"
            "\t\t\"k\"\t\"back\\\\slash\"\n"
            "\t}\n"
            "\tMESSAGE\t\"msg\"\n"
            "\tDSP_MESSAGE\t\"d\"\n"
            "\tBINARY_ARG (10)\n"
            "\n"
            "\tLAST\n"
            "}\n");
  // Display releases nothing, so the test frees the heap values itself. Index 1 points to a local
  // and index 2 is null; both are left out.
  xmfree(values[0]);
  xmfree(values[5]);
  xmfree(values[6]);
  xmfree(values[7]);
  freelist(list);
  freeelem(elem);
}

// When no element has a property the list prints as an empty block. The shared memory value and
// type 4 print nothing, yet NB_ARGS still counts them and stays 4. A last flag of 0 ends the text
// with NOT_LAST.
TEST(DtsDisplay, ListWithoutElementPropertiesAndOtherCodes) {
  plist *list = newlist();
  xaddelem(list);
  xaddelem(list);
  okuml_doc *doc = new_okuml();
  okuml_read_memory(doc, "<r><c/></r>");
  int shm[3] = {1, 2, 3};
  void *values[] = {list, shm, nullptr, doc};
  int types[] = {DTS_LIST, DTS_SHM, 4, DTS_XML};
  // The tree's expected text comes from okuml_write itself, so this test does not fix the writer's
  // layout. The later search for <r> makes sure that text is not empty.
  std::string xml = written_by([&](FILE *f) { okuml_write(doc, f); });
  std::string out = written_by([&](FILE *f) { dts_display(f, 4, values, types, 0); });
  EXPECT_EQ(out, "VECTOR {\n\tNB_ARGS\t\"4\"\n\n\tLIST {\n\t}\n\tXML tree:\n" + xml +
                     "\n\tNOT_LAST\n}\n");
  EXPECT_NE(xml.find("<r>"), std::string::npos);
  freelist(list);
  delete_okuml(doc);
}

TEST(DtsDisplay, LongTextsAreWrittenWhole) {
  // Each quote doubles when escaped, so 3000 characters become 6000 and a fixed line buffer would
  // show up as a cut text.
  std::string text(3000, '"');
  void *values[] = {text.data()};
  int types[] = {DTS_ASCIIZ};
  std::string out = written_by([&](FILE *f) { dts_display(f, 1, values, types, 1); });
  std::string escaped;
  for (int i = 0; i < 3000; ++i) escaped += "\\\"";
  EXPECT_NE(out.find("\tASCIIZ\t\"" + escaped + "\"\n"), std::string::npos);
}

// The result is written to the caller's buffer, which needs room for twice the text plus the
// terminator. Here 5 characters become 7.
TEST(QString, EscapesQuotesAndBackslashes) {
  char buf[64];
  EXPECT_STREQ(qstring("a\"b\\c", buf), "a\\\"b\\\\c");
  EXPECT_STREQ(qstring("", buf), "");
}

}  // namespace
