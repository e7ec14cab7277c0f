// The client handle without a server: creation and its fields, password hashing,
// the error texts, and the refusals of a null or released handle.
#include "client/handle.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "client/passwd_salt.h"
#include "client/primitives.h"
#include "runtime/memory.h"
#include "testsupport/product_tree.h"

namespace {

// Each row pairs a code with its exact text. Code 6 sits inside the range and shares its text with
// the codes from 28 up. A negative code must give that text too: taken as unsigned, -1 is a huge
// value past the end of the range, not an index before its start.
TEST(ClientHandle, ErrorTextsComparedAsUnsignedCodes) {
  const struct {
    int code;
    const char *text;
  } rows[] = {
      {0, "No error"},
      {1, "Invalid descriptor"},
      {2, "TCP connection error"},
      {3, "Connection error"},
      {4, "Bad login"},
      {5, "No connection"},
      {6, "Unknown error"},
      {7, "Not granted"},
      {8, "Bad transaction"},
      {9, "Connection closed"},
      {10, "TCP write error"},
      {11, "TCP read error"},
      {12, "USR_VALIDATE error"},
      {13, "USR file is locked"},
      {14, "Transaction error"},
      {15, "Tape file is locked"},
      {16, "Can't create FIFO"},
      {17, "Can't open FIFO"},
      {18, "Unknown Fifo"},
      {19, "Can't remove FIFO"},
      {20, "Savepack file is locked"},
      {21, "No server define (OKUTRANS or OKUBKP)"},
      {22, "Backup file is locked"},
      {23, "Drivepack file is locked"},
      {24, "Pool file is locked"},
      {25, "Drive file is locked"},
      {26, "Drive type file is locked"},
      {27, "Backup is not active"},
      {28, "Unknown error"},
      {29, "Unknown error"},
      {38, "Unknown error"},
      {-1, "Unknown error"},
  };
  // The code is streamed into the message because a failed EXPECT lets the loop go on, so a bad
  // row has to name itself.
  for (const auto &r : rows) EXPECT_STREQ(okuc_errmsg(r.code), r.text) << r.code;
}

TEST(ClientHandle, PasswordIsTheCryptValueWithTheFixedSalt) {
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  // crypt returns a pointer to storage that a later call may overwrite, so the result is copied
  // into a string before set_passwd runs.
  const std::string expected = crypt("secret", salt);
  char *value = set_passwd("secret");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value), expected);
  // A traditional crypt value is the two salt characters followed by 11 characters of hash, 13 in
  // all.
  EXPECT_EQ(std::strlen(value), 13u);
  EXPECT_EQ(std::string(value, 2), std::string(salt));
  xmfree(value);
  // An empty password stays an empty string and is not hashed, yet the result is still allocated
  // and has to be released.
  char *empty = set_passwd("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  xmfree(empty);
}

TEST(ClientHandle, CreationFillsTheFieldsAsGiven) {
  testsupport::ProductTree tree;
  okuc_handle *h = okuc_alloc("server", "admin", nullptr, nullptr, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->magic, 0x7217);
  EXPECT_STREQ(h->login, "admin");
  EXPECT_STREQ(h->host, "server");
  EXPECT_STREQ(h->service, "OKUTRANS");
  EXPECT_STREQ(h->language, "EN");
  // A missing password stays null, while the empty one given to the second handle below is kept as
  // "". A missing language, in contrast, falls back to "EN".
  EXPECT_EQ(h->password, nullptr);
  EXPECT_EQ(h->session, nullptr);
  EXPECT_EQ(h->fifo_fd, -1);
  EXPECT_EQ(h->port, 0);
  EXPECT_EQ(okuc_get_version(h), 0);
  EXPECT_EQ(okuc_last_error(h), 0);

  okuc_handle *other = okuc_alloc("server", "oper", "", "FR", 4711);
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(other->password, "");
  EXPECT_STREQ(other->language, "FR");
  EXPECT_EQ(other->port, 4711);
  // Made within the same second (or the next, when the clock turned in between).
  EXPECT_LE(other->sessnumber - h->sessnumber, 1u);
  EXPECT_EQ(okuc_get_sessnumber(h), h->sessnumber);
  // These calls report success as -1 and refusal as 0, so releasing a live handle gives -1 and
  // releasing null gives 0.
  EXPECT_EQ(okuc_free(h), -1);
  EXPECT_EQ(okuc_free(other), -1);
}

TEST(ClientHandle, TwoHandlesOfOneSecondShareTheSessionNumber) {
  okuc_handle *a = nullptr, *b = nullptr;
  // Retried when the clock turns between the two creations.
  for (int i = 0; i < 5; ++i) {
    // Taken before both creations and compared after them: equal readings mean both handles fell
    // in one second. If it reads 100 and the clock shows 101 afterwards, the pair may straddle the
    // turn and is thrown away.
    const time_t before = std::time(nullptr);
    a = okuc_alloc("h", "u", nullptr, "EN", 0);
    b = okuc_alloc("h", "u", nullptr, "EN", 0);
    if (std::time(nullptr) == before) break;
    okuc_free(a);
    okuc_free(b);
    // Cleared so that five failed tries end at the assertion below instead of comparing released
    // handles.
    a = b = nullptr;
  }
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->sessnumber, b->sessnumber);
  okuc_free(a);
  okuc_free(b);
}

TEST(ClientHandle, RequiredFieldsAndInvalidHandles) {
  EXPECT_EQ(okuc_alloc(nullptr, "admin", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(okuc_alloc("server", nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(okuc_last_error(nullptr), 1);
  EXPECT_EQ(okuc_get_sessnumber(nullptr), 0u);
  EXPECT_EQ(okuc_get_version(nullptr), 0);
  EXPECT_EQ(okuc_free(nullptr), 0);
  EXPECT_EQ(okuc_connect(nullptr), 0);
  EXPECT_EQ(okuc_set_server(nullptr, "OKUBKP"), 0);
  EXPECT_EQ(okuc_set_disp_func(nullptr, nullptr, nullptr), 0);
  // A value no call here would be expected to produce, so that any write to it shows.
  int status = 7;
  EXPECT_EQ(okuc_setarg(nullptr, "X", 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(status, 7);  // a bad handle fails before anything is touched
}

TEST(ClientHandle, WithoutServiceNameTheCallsNeedingOneFailWith14) {
  okuc_handle *h = okuc_alloc("server", "admin", nullptr, nullptr, 0);
  ASSERT_NE(h, nullptr);
  xmfree(h->service);
  // Nulled after the release so that nothing later, okuc_free included, meets the stale pointer.
  h->service = nullptr;
  EXPECT_EQ(okuc_set_disp_func(h, nullptr, nullptr), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  // Reset before the next call, so that the 14 checked afterwards must come from that call and not
  // from the one before.
  h->last_error = 0;
  EXPECT_EQ(okuc_connect(h), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  int status = 0;
  h->last_error = 0;
  EXPECT_EQ(okuc_setarg(h, "X", 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &status), 0);
  EXPECT_EQ(okuc_last_error(h), 14);
  okuc_free(h);
}

TEST(ClientHandle, TransactionsOnAnUnconnectedHandleFailWithNoConnection) {
  okuc_handle *h = okuc_alloc("server", "admin", nullptr, nullptr, 0);
  ASSERT_NE(h, nullptr);
  int status = 0;
  EXPECT_EQ(okuc_getlist(h, "SK_LIST_ALL", 2, nullptr, nullptr, 0, nullptr, 0, &status), 0);
  // Code 5 is "No connection": the handle has its service name, so this differs from the 14 of a
  // handle without one.
  EXPECT_EQ(okuc_last_error(h), 5);
  // Switching the service of an unconnected handle only renames it.
  EXPECT_EQ(okuc_set_server(h, "OKUBKP"), -1);
  EXPECT_STREQ(h->service, "OKUBKP");
  EXPECT_EQ(h->session, nullptr);
  okuc_free(h);
}

}  // namespace
