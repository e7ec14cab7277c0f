// Parameter descriptions: lists, one parameter of each type, parameters that are
// not allowed, and the exception printers' streams.
#include <gtest/gtest.h>

#include <string>

#include "cmdline/cmdobj.h"
#include "cmdline/comtab.h"
#include "cmdline/describe.h"
#include "cmdline/session.h"

namespace {

// Lower bound first, then upper: the count row prints them as Min.Value 1 and Max.Value 999.
const int RANGE[] = {1, 999};
// The null pointer ends the list. The expected text puts three words on a line and pads to 14
// columns, the 11 letters of LONGESTWORD plus 3, so changing the longest word shifts the expected
// spacing.
const char *const WORDS[] = {"SCRATCH", "CURRENT", "NONE", "LONGESTWORD", nullptr};
// The third field depends on the type: a pair of bounds for an integer, a word list for a string,
// null for no limit. The row with a null name ends the table.
const mlcprop TABLE[] = {
    {"name", MLCPROP_NAME, nullptr, "the tape's name"},
    {"tpid", MLCPROP_IDENT, nullptr, nullptr},
    {"plid", MLCPROP_IDENT, nullptr, nullptr},
    {"plname", MLCPROP_NAME, nullptr, nullptr},
    {"count", MLCPROP_INTEGER, RANGE, "how many"},
    {"size", MLCPROP_INTEGER, nullptr, "free"},
    {"kind", MLCPROP_STRING, WORDS, "the kind"},
    {"date", MLCPROP_DATE, nullptr, "a day"},
    {"full", MLCPROP_BOOLEAN, nullptr, "100% full"},
    {nullptr, 0, nullptr, nullptr},
};

// psess and pmlc are globals, not members. The printers read the session state without being
// handed it, so both must exist before a test prints.
class Describe : public ::testing::Test {
 protected:
  void SetUp() override {
    psess = mlcsess_alloc();
    pmlc = mlcobj_alloc();
    // These two words come back in the identifier help, as "-usage -tape -list".
    mlcobj_set_object(pmlc, "tape");
    mlcobj_set_type(pmlc, "list");
  }
  void TearDown() override {
    mlcobj_free(pmlc);
    mlcsess_free(psess);
    pmlc = nullptr;
    psess = nullptr;
  }
  // With a string to fill, the text is returned there instead of printed. The expected 0 holds for
  // unknown names too.
  std::string disp(const char *name) {
    std::string text;
    EXPECT_EQ(mlcprop_disp(pmlc, TABLE, name, &text), 0);
    return text;
  }
};

// Three names to a row, padded to 9 columns: plname's 6 letters plus 3. The ninth name closes a
// row, so the two-space indent of the next one is left with nothing after it.
const char LIST[] =
    "\nParameters list :\n----------------\n"
    "  name     tpid     plid\n  plname   count    size\n  kind     date     full\n  "
    "\n----------------\n";

TEST_F(Describe, Texts) {
  EXPECT_EQ(disp(nullptr), LIST);
  EXPECT_EQ(disp(""), LIST);
  const std::string head = "\nParameter information:\n----------------------\nParameter : ";
  const std::string tail = "\n----------------------\n";
  EXPECT_EQ(disp("count"), head + "count\nType      : integer\nMin.Value : 1\nMax.Value : 999\nComment   : how many" + tail);
  EXPECT_EQ(disp("size"), head + "size\nType      : integer\nValue     : \nComment   : free" + tail);
  EXPECT_EQ(disp("tpid"), head + "tpid\nType      : identifier\nValue     : value must be an Okumen object identifier.\n"
                                 "Comment   : Need more help. Try #okuc -usage -tape -list" + tail);
  EXPECT_EQ(disp("kind"), head + "kind\nType      : string\nValue     : SCRATCH       CURRENT       NONE\n"
                                 "            LONGESTWORD\nComment   : the kind" + tail);
  EXPECT_EQ(disp("date"), head + "date\nType      : date\nValue     : value must be a date YYYY/MM/DD.\nComment   : a day" + tail);
  // The percent sign must come out as written; used as a printf format, "% f" would be taken as a
  // conversion.
  EXPECT_EQ(disp("full"), head + "full\nType      : boolean\nValue     : YES or NO\nComment   : 100% full" + tail);
  EXPECT_EQ(disp("name"), head + "name\nType      : string\nValue     : value will or must be an Okumen object name.\n"
                                 "Comment   : the tape's name" + tail);
  EXPECT_EQ(disp("bogus"), "\nParameter <bogus> is not allowed !\n" + std::string(LIST));
}

TEST_F(Describe, PrintedWithoutABufferTheListComesFirst) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(mlcprop_disp(pmlc, TABLE, "bogus", nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(LIST) + "\nParameter <bogus> is not allowed !\n");
}

TEST_F(Describe, PrintersHonourNoinfo) {
  mlcobj_set_comerror(pmlc, "a 100% comment");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mlcexcept_exception(pmlc), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "okuc : a 100% comment\n");
  // The printers still return 0 under this state but write nothing.
  mlcsess_set_state(psess, 2 | MLC_ST_NOINFO);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mlcexcept_exception(pmlc), 0);
  EXPECT_EQ(mlcexcept_connection_error(pmlc), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Without a row the value and parameter printers cannot print.
  EXPECT_EQ(mlcexcept_disp_values(pmlc), -1);
  EXPECT_EQ(mlcexcept_disp_parameters(pmlc), -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mlc_tape_exception(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Describe, ValueAndParameterPrinters) {
  const mlc_command row = {"tape", "list", 0, 0, nullptr, nullptr, TABLE, "TAPE_LIST"};
  pmlc->block = &row;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mlcexcept_disp_parameters(pmlc), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), LIST);
  // The parameter name recorded with the failure selects which description mlcexcept_disp_values
  // prints.
  mlcobj_fail(pmlc, 203, "full");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mlcexcept_disp_values(pmlc), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), disp("full"));
  // row lives on this test's stack, so the pointer is dropped before TearDown frees pmlc.
  pmlc->block = nullptr;
}

}  // namespace
