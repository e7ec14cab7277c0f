/*
 * Pins the texts and numbers handed out for request codes, parameters and error codes. Most cases
 * walk a table of literal rows, compare the text exactly and add the code to the message of a
 * failing row. Because the expected strings are written out instead of computed, a changed
 * spelling, hex width or number shows up here. The last case also sets the process-wide hook
 * pfnapplimsg, which rerrmsg consults for codes it has no text for.
 */
#include "nlp/reqcodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct CodeName {
  int code;
  const char *name;
};

TEST(RequestCodes, NamesOfTheTable) {
  const CodeName rows[] = {
      {0, "NULL_CODE"},       {1, "HAVE_SERVICE"},     {2, "NR_ACK"},          {5, "NR_CLOSE"},
      {12, "NR_LASTPKTRCV"},  {13, "NR_WRITEDONE"},    {15, "NR_REQ_CLOSE"},   {16, "NR_SERV_OPTIONS"},
      {62, "NR_REACCEPT"},    {63, "NR_KEEPALIVE"},    {64, "NR_EXECUTE"},     {65, "NR_FORK"},
      {66, "NR_NOTOK"},       {67, "NR_OK"},           {69, "NR_V4NOTGRANTED"}, {81, "NR_PINGHOST"},
      {84, "NR_LAUNCH"},      {85, "NR_NOTGRANTED"},   {96, "NR_SSTARTED"},    {97, "NR_SESSION"},
      {98, "NR_START_TRANS"}, {99, "NR_DCX_ARGV"},     {105, "NR_LIST"},       {112, "NR_LIST_NEXT"},
      {114, "NR_NOT_AN_ARG"}, {119, "NR_SHM"},         {120, "NR_XML"},
  };
  // EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
  for (const auto &r : rows) EXPECT_STREQ(nr_code_str(r.code), r.name) << r.code;
}

// A constant does not imply a printable name: 115, 116 and 117 have constants here but come out in
// hex in the next case.
TEST(RequestCodes, WireValuesOfTheNames) {
  EXPECT_EQ(NR_CLOSE, 5);
  EXPECT_EQ(NR_KEEPALIVE, 63);
  EXPECT_EQ(NR_OK, 67);
  EXPECT_EQ(NR_SESSION, 97);
  EXPECT_EQ(NR_SETOPTIONS, 115);
  EXPECT_EQ(NR_BINARY, 116);
  EXPECT_EQ(NR_BINARY_NEXT, 117);
  EXPECT_EQ(NR_XML, 120);
}

// The hex is lower case, padded to two digits and widened when needed: 14 gives 0x0e, 300 gives
// 0x12c.
TEST(RequestCodes, CodesWithoutNameAreWrittenInHex) {
  const CodeName rows[] = {
      {14, "(0x0e)"}, {17, "(0x11)"}, {70, "(0x46)"},   {115, "(0x73)"},
      {116, "(0x74)"}, {117, "(0x75)"}, {121, "(0x79)"}, {300, "(0x12c)"},
  };
  for (const auto &r : rows) EXPECT_STREQ(nr_code_str(r.code), r.name) << r.code;
}

TEST(RequestCodes, ParameterFormAndDistinctBuffers) {
  EXPECT_STREQ(nr_param_str(4), "(0x04:)");
  EXPECT_STREQ(nr_param_str(0), "(0x00:)");
  EXPECT_STREQ(nr_param_str(0xABCD), "(0xabcd:)");
  // A code name and a parameter form live side by side in one trace line.
  const char *code = nr_code_str(115);
  // Both pointers are held before either is read, so with one buffer shared by the two functions
  // this call would overwrite the "(0x73)" behind code.
  const char *param = nr_param_str(7);
  EXPECT_EQ(std::string(code) + std::string(param), "(0x73)(0x07:)");
}

TEST(ErrorTexts, EveryCodeOfTheTable) {
  const struct {
    int code;
    const char *text;
  } rows[] = {
      {4, "Authorization failure"},
      {5, "Server does not exist"},
      {6, "Fork error"},
      {7, "Cannot execute program"},
      {8, "Specified user does not exist"},
      {9, "Password incorrect"},
      {10, "Unexpected code found in packet header"},
      {11, "Host not in remote hosts file for specified user"},
      {15, "Connection open failed"},
      {16, "Socket communication error"},
      {18, "Trouble looking up host address"},
      {19, "Memory error"},
      {20, "Server execution failed"},
      {21, "Protocol error"},
      {22, "Cannot open file"},
      {23, "Access denied"},
      {24, "Trouble reading file - file truncated or missing"},
      {25, "Cannot stat file"},
      {28, "cannot attach shared memory pointer"},
      {29, "cannot read data in communication"},
      {30, "cannot write data in communication"},
      {31, "Trouble forking child process"},
      {32, "Maximum size for tcp blocks exceeded"},
      {33, "Connection timed out"},
      {34, "Connection closed by peer"},
  };
  for (const auto &r : rows) EXPECT_STREQ(rerrmsg(r.code), r.text) << r.code;
}

// Covers zero, a gap inside the table (12) and the number just past its last row (35). Code 200
// falls back only while no hook supplies a text for it.
TEST(ErrorTexts, UnknownCodesFallBack) {
  const struct {
    int code;
    const char *text;
  } rows[] = {
      {200, "unknown error code `0xc8'"},
      {0, "unknown error code `0x00'"},
      {12, "unknown error code `0x0c'"},
      {35, "unknown error code `0x23'"},
  };
  for (const auto &r : rows) EXPECT_STREQ(rerrmsg(r.code), r.text) << r.code;
}

// Null means the hook has no text either, which sends rerrmsg on to its fallback, as 201 shows.
const char *program_texts(int code) { return code == 200 ? "program's own text" : nullptr; }

TEST(ErrorTexts, ProgramHookForCodesOutsideTheTable) {
  pfnapplimsg = program_texts;
  EXPECT_STREQ(rerrmsg(200), "program's own text");
  EXPECT_STREQ(rerrmsg(201), "unknown error code `0xc9'");
  // The table wins over the hook.
  EXPECT_STREQ(rerrmsg(34), "Connection closed by peer");
  // The hook outlives the case; left in place, it would give 200 its own text in
  // UnknownCodesFallBack if that ran later, as in a repeated run.
  pfnapplimsg = nullptr;
}
}  // namespace
