/*
 * Checks the error object, which carries a code, a table number and a list of typed parameters,
 * and trs_err, which turns a code and table into a status class. err_init must come before the
 * other operations, which recognise a usable object by its magic number and otherwise log a
 * refusal. err_seterrcode empties the parameter list, so parameters are added after it. Results
 * are -1 for success and 0 for failure throughout, and the refusals are read back from a log in a
 * temporary tree.
 */
#include "runtime/errobj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

// A private log at level 60 in the product tree, so that refusals can be read.
class ErrObj : public ::testing::Test {
 protected:
  ProductTree tree;
  err_obj obj;
  // Gives the runtime an empty environment and its own log directory and level before the log is
  // opened. The object is zeroed so that TearDown finds no magic in it when a test never
  // initialises it.
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    setenv("ERRTLOGLEVEL", "60", 1);
    snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "ERRT", "t", 0), 0);
    memset(&obj, 0, sizeof obj);
  }
  void TearDown() override {
    // err_free clears the magic, so an object the test has already freed is not freed a second
    // time.
    if (obj.magic == ERR_OBJ_MAGIC) err_free(&obj);
  }
  std::string log() {
    // Lines may still sit in the stream's buffer, and reading the file without this flush could
    // miss the newest refusal.
    if (log_fp) fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

TEST_F(ErrObj, IntegersComeBackNewestFirstBitForBit) {
  ASSERT_EQ(err_init(&obj), -1);
  int32_t five = 5, minus_one = -1;
  ASSERT_EQ(err_addparam(&obj, &five, 0), -1);
  ASSERT_EQ(err_addparam(&obj, &minus_one, 0), -1);
  uintptr_t values[2];
  // The types start at 9, a value no parameter has, so the zeros below must have been written by
  // the call.
  int types[2] = {9, 9};
  ASSERT_EQ(err_getparam(&obj, values, types), -1);
  EXPECT_EQ(types[0], 0);
  EXPECT_EQ(types[1], 0);
  // A 32-bit -1 comes back without sign extension, so on a 64-bit machine the upper half of the
  // word is zero. The caller has to cast it to int32_t to get -1 again.
  EXPECT_EQ(values[0], 0xFFFFFFFFu);
  EXPECT_EQ(values[1], 5u);
  EXPECT_EQ(static_cast<int32_t>(values[0]), -1);
}

TEST_F(ErrObj, ParametersAreStoredAsTypedPropertiesOfTheirText) {
  ASSERT_EQ(err_init(&obj), -1);
  char text[] = "disk";
  int32_t n = -42;
  ASSERT_EQ(err_addparam(&obj, text, 1), -1);
  ASSERT_EQ(err_addparam(&obj, &n, 0), -1);
  text[0] = 'X';  // the object keeps its own copy
  // Head element: the newest parameter, property named after its type.
  plist_elem *e = obj.params->elems;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->props->name, "0");
  EXPECT_STREQ(e->props->value, "-42");
  ASSERT_NE(e->next, nullptr);
  EXPECT_STREQ(e->next->props->name, "1");
  EXPECT_STREQ(e->next->props->value, "disk");

  uintptr_t values[2];
  int types[2];
  ASSERT_EQ(err_getparam(&obj, values, types), -1);
  EXPECT_EQ(types[1], 1);
  // For a text the value is the address of the string stored in the list, not a copy. It belongs
  // to the object and must not be used once the parameters are emptied.
  EXPECT_EQ(reinterpret_cast<char *>(values[1]), e->next->props->value);
}

// Texts are cut without an error: of 3000 characters the first 1023 are kept and the call still
// succeeds.
TEST_F(ErrObj, LongTextParameterIsCutAt1023) {
  ASSERT_EQ(err_init(&obj), -1);
  std::string big(3000, 'a');
  ASSERT_EQ(err_addparam(&obj, big.c_str(), 1), -1);
  EXPECT_EQ(strlen(obj.params->elems->props->value), 1023u);
}

// A second err_init on a live object keeps its list and only empties it, so the pointer taken
// before stays the same.
TEST_F(ErrObj, InitTwiceEmptiesTheSameList) {
  ASSERT_EQ(err_init(&obj), -1);
  plist *list = obj.params;
  int32_t n = 1;
  err_addparam(&obj, &n, 0);
  ASSERT_EQ(err_init(&obj), -1);
  EXPECT_EQ(obj.magic, ERR_OBJ_MAGIC);
  EXPECT_EQ(obj.params, list);
  int count = -1;
  ASSERT_EQ(err_getnbparams(&obj, &count), -1);
  EXPECT_EQ(count, 0);
}

TEST_F(ErrObj, SetErrCodeEmptiesParametersAndSetsCodeAndTable) {
  ASSERT_EQ(err_init(&obj), -1);
  int32_t n = 1;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(err_addparam(&obj, &n, 0), -1);
  int count = 0;
  ASSERT_EQ(err_getnbparams(&obj, &count), -1);
  EXPECT_EQ(count, 3);
  // The code comes first and the table second. The three parameters added before belong to the
  // previous error and are dropped.
  ASSERT_EQ(err_seterrcode(&obj, 12, 27), -1);
  ASSERT_EQ(err_getnbparams(&obj, &count), -1);
  EXPECT_EQ(count, 0);
  int code = 0, id = 0;
  ASSERT_EQ(err_geterrcode(&obj, &code), -1);
  ASSERT_EQ(err_getmsgid(&obj, &id), -1);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(id, 27);
  // An empty list reads back as nothing, successfully.
  uintptr_t v[1] = {7};
  int t[1] = {7};
  EXPECT_EQ(err_getparam(&obj, v, t), -1);
  EXPECT_EQ(t[0], 7);
}

TEST_F(ErrObj, FreeZeroesTheObject) {
  ASSERT_EQ(err_init(&obj), -1);
  err_seterrcode(&obj, 3, 4);
  ASSERT_EQ(err_free(&obj), -1);
  EXPECT_EQ(obj.magic, 0u);
  EXPECT_EQ(obj.code, 0);
  EXPECT_EQ(obj.msg_id, 0);
  EXPECT_EQ(obj.params, nullptr);
  int code;
  // Freeing cleared the magic, so the object is refused from now on until err_init is called
  // again.
  EXPECT_EQ(err_geterrcode(&obj, &code), 0);
}

// Every operation but err_zero and err_init refuses an object without the magic,
// leaves it as it was and logs the refusal under its own name.
TEST_F(ErrObj, ObjectWithoutMagicIsRefused) {
  int32_t n = 1;
  int out = 0;
  uintptr_t v[1];
  int t[1];
  // One common signature lets a plain function pointer stand for each operation; every lambda
  // picks out the arguments its operation needs.
  struct Case {
    const char *name;
    int (*call)(err_obj *, int32_t *, int *, uintptr_t *, int *);
  } cases[] = {
      {"err_free", [](err_obj *o, int32_t *, int *, uintptr_t *, int *) { return err_free(o); }},
      {"err_seterrcode",
       [](err_obj *o, int32_t *, int *, uintptr_t *, int *) { return err_seterrcode(o, 1, 2); }},
      {"err_addparam",
       [](err_obj *o, int32_t *n, int *, uintptr_t *, int *) { return err_addparam(o, n, 0); }},
      {"err_getparam",
       [](err_obj *o, int32_t *, int *, uintptr_t *v, int *t) { return err_getparam(o, v, t); }},
      {"err_getnbparams",
       [](err_obj *o, int32_t *, int *c, uintptr_t *, int *) { return err_getnbparams(o, c); }},
      {"err_geterrcode",
       [](err_obj *o, int32_t *, int *c, uintptr_t *, int *) { return err_geterrcode(o, c); }},
      {"err_getmsgid",
       [](err_obj *o, int32_t *, int *c, uintptr_t *, int *) { return err_getmsgid(o, c); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The magic is 0 while code and table are 5 and 6, so any change made by a refused call would
    // show.
    err_obj zeroed{0, 5, 6, nullptr};
    EXPECT_EQ(c.call(&zeroed, &n, &out, v, t), 0);
    EXPECT_EQ(c.call(nullptr, &n, &out, v, t), 0);
    EXPECT_EQ(zeroed.code, 5);
    EXPECT_EQ(zeroed.msg_id, 6);
    EXPECT_EQ(zeroed.magic, 0u);
    // The log grows with each round, and the operation's name in the searched text ties the line
    // to the current case.
    EXPECT_NE(log().find(std::string("E49000002 ") + c.name + ": Bad end : Bad parameter"),
              std::string::npos);
  }
  EXPECT_NE(log().find("err_geterrcode: Bad parameter"), std::string::npos);
}

// Types 0 and 1 are the ones accepted, so 2 and -1 lie just outside. A refused parameter must
// leave the list empty.
TEST_F(ErrObj, AddParamRefusesBadValueAndType) {
  ASSERT_EQ(err_init(&obj), -1);
  int32_t n = 1;
  EXPECT_EQ(err_addparam(&obj, nullptr, 0), 0);
  EXPECT_EQ(err_addparam(&obj, &n, 2), 0);
  EXPECT_EQ(err_addparam(&obj, &n, -1), 0);
  int count = -1;
  ASSERT_EQ(err_getnbparams(&obj, &count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_NE(log().find("err_addparam: Bad parameter"), std::string::npos);
}

TEST_F(ErrObj, ZeroAndInitTakeAnyObject) {
  err_obj junk;
  // The fill makes params a wild pointer. err_zero must overwrite it without following it, and
  // err_init then starts from a clean object.
  memset(&junk, 0x5A, sizeof junk);
  ASSERT_EQ(err_zero(&junk), -1);
  EXPECT_EQ(junk.magic, 0u);
  EXPECT_EQ(junk.params, nullptr);
  ASSERT_EQ(err_init(&junk), -1);
  EXPECT_EQ(junk.magic, 0xCAFEDECAu);
  ASSERT_NE(junk.params, nullptr);
  EXPECT_EQ(junk.params->elems, nullptr);
  // TearDown looks after obj only, so this local object is freed here.
  err_free(&junk);
}

// ---- Status classes ----

struct StatusCase {
  // One row of the status table. The same code can mean different things by table: code 0 has
  // status 0 in table 1 but 2 in table 7.
  int table;
  int code;
  int status;  // -1: trs_err fails
};

const StatusCase kStatus[] = {
    {1, 0, 0},    {1, 29, 0},   {1, 35, 1},  {1, 1, 2},     {1, 36, 2},
    {3, 8, 6},    {3, 151, 7},  {3, 242, 0}, {3, 207, 1},   {3, 9, 2},
    {7, 0, 2},    {7, 62, 4},   {7, 67, 5},  {7, 83, 5},    {7, 113, 0},
    {7, 97, 1},   {9, 0, 0},    {9, 1, 2},   {13, 0, 2},    {14, 104, 9},
    {14, 183, 0}, {14, 172, 1}, {19, 1, 9},  {19, 119, 10}, {19, 114, 1},
    {19, 0, 2},   {20, 32, 8},  {20, 35, 8}, {20, 36, 0},   {23, 1, 1},
    {23, 0, 2},   {27, 88, 0},  {27, 12, 2}, {41, 48, 0},   {44, 35, 0},
    {44, 0, 2},   {46, 0, -1},  {12, 0, -1}, {33, 1, -1},   {36, 0, -1},
    {45, 0, -1},  {0, 0, -1},   {47, 0, -1}, {-1, 0, -1},
};

TEST(TrsErr, StatusClassesOfTheTable) {
  for (const auto &c : kStatus) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " code " << c.code);
    // No status class is -7, so finding it afterwards proves that a failed call left the output
    // alone.
    int status = -7;
    int r = trs_err(c.code, c.table, &status);
    if (c.status < 0) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(status, -7);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(status, c.status);
    }
  }
}

// With the switch on, a table that has no status classes gives status 2 and success. Table 12,
// which fails in kStatus above, is one of them.
TEST(TrsErr, IgnoreSwitchGivesTwoForUnknownTablesOnly) {
  int status = -7;
  EXPECT_EQ(trs_err(0, 12, nullptr), 0);
  trs_ignore_bad_msg_id();
  for (int table : {12, 33, 34, 35, 36, 45, 46}) {
    SCOPED_TRACE(table);
    status = -7;
    EXPECT_EQ(trs_err(0, table, &status), -1);
    EXPECT_EQ(status, 2);
  }
  status = -7;
  // Numbers outside the range of tables, such as 0 and 47, still fail with the switch on and leave
  // the status alone.
  EXPECT_EQ(trs_err(1, 47, &status), 0);
  EXPECT_EQ(trs_err(1, 0, &status), 0);
  EXPECT_EQ(status, -7);
  // A null output is refused even for a known code, and known codes keep their own class: code 8
  // of table 3 is still 6.
  EXPECT_EQ(trs_err(8, 3, nullptr), 0);
  EXPECT_EQ(trs_err(8, 3, &status), -1);
  EXPECT_EQ(status, 6);
}
}  // namespace
