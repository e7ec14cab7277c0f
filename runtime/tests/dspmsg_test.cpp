/*
 * Checks how one-line display messages are made, taken apart and shortened. make_dsp_msg builds a
 * line from the time, a type letter, table and code numbers, a source and a formatted text;
 * split_dsp_msg, acx_extract_message and truncate_message work on such a line. The clock and the
 * time zone are fixed for each test, so whole lines can be compared. Making and splitting answer
 * -1 for success, and splitting answers 0 for a line it refuses.
 */
#include "runtime/dspmsg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// 2007/03/05 10:11:12 in UTC.
time_t fixed_clock(time_t *t) {
  if (t) *t = 1173089472;
  return 1173089472;
}

class DspMsg : public ::testing::Test {
 protected:
  // Exactly the room the callers give, on the heap so that a write past it is seen.
  std::unique_ptr<char[]> out{new char[DSP_MSG_MAX]};
  // tzset makes the C library take up the new zone, without which the expected hour would depend
  // on the machine. Setting the clock hook for each test also undoes the replacement made in the
  // last one.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    pfn_time = fixed_clock;
  }
};

// The reference line for making and splitting: type E, table 27 and code 12 as four digits each,
// then the source with 01 in front of it.
const char kExample[] = "2007/03/05 10:11:12 E00270012 01okuadmin: disk /var is full";

TEST_F(DspMsg, MakeWritesHeadAndText) {
  // Numbers are padded to four digits but not cut to them: table 12345 keeps its five digits and
  // makes the head one character longer. An empty source leaves just 01 before the colon.
  struct Case {
    char type;
    int table;
    int code;
    const char *source;
    const char *expected;
  } cases[] = {
      {'E', 27, 12, "okuadmin", kExample},
      {'I', 1, 0, "OKUMEND", "2007/03/05 10:11:12 I00010000 01OKUMEND: disk /var is full"},
      {'W', 46, 9999, "", "2007/03/05 10:11:12 W00469999 01: disk /var is full"},
      {'E', 12345, 7, "x", "2007/03/05 10:11:12 E123450007 01x: disk /var is full"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(make_dsp_msg(out.get(), c.type, c.table, c.code, c.source, "disk %s is %s", "/var",
                           "full"),
              -1);
    EXPECT_STREQ(out.get(), c.expected);
  }
}

TEST_F(DspMsg, LongTextIsCutNeverTheHead) {
  std::string big(3000, 'x');
  ASSERT_EQ(make_dsp_msg(out.get(), 'E', 27, 12, "okuadmin", "%s", big.c_str()), -1);
  std::string line(out.get());
  // The buffer's last byte is for the terminator. The head takes 20 characters for date and time,
  // 10 for the code and 12 for the source, 42 in all, so 981 of the 3000 x's fit.
  EXPECT_EQ(line.size(), 1023u);
  EXPECT_EQ(line.substr(0, 42), "2007/03/05 10:11:12 E00270012 01okuadmin: ");
  EXPECT_EQ(line.find_first_not_of('x', 42), std::string::npos);
}

TEST_F(DspMsg, SourceLongerThanTheLineStaysInTheBuffer) {
  std::string source(1500, 's');
  ASSERT_EQ(make_dsp_msg(out.get(), 'E', 27, 12, source.c_str(), "%s", "text"), -1);
  std::string line(out.get());
  EXPECT_EQ(line.size(), 1023u);
  // Only the 32 characters in front of the source are compared: 20 for date and time, 10 for the
  // code with its blank, and the 2 digits. The source itself is what gets cut.
  EXPECT_EQ(line.substr(0, 32), "2007/03/05 10:11:12 E00270012 01");
}

TEST_F(DspMsg, SplitTakesTheExampleApart) {
  // Source and text may each be nearly as long as a whole line, so they get the room of a full
  // message.
  char date[DSP_DATE_MAX], source[DSP_MSG_MAX], text[DSP_MSG_MAX];
  char type = 0;
  int table = 0, code = 0;
  ASSERT_EQ(split_dsp_msg(kExample, date, &type, &table, &code, source, text), -1);
  EXPECT_STREQ(date, "2007/03/05 10:11:12");
  EXPECT_EQ(type, 'E');
  EXPECT_EQ(table, 27);
  EXPECT_EQ(code, 12);
  // The two digits in front of the source are not removed when splitting.
  EXPECT_STREQ(source, "01okuadmin");
  EXPECT_STREQ(text, "disk /var is full");
  // Every output may be left out.
  EXPECT_EQ(split_dsp_msg(kExample, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

// The text contains ": " itself, so the source must end at the first such pair and the rest must
// stay together. Extracting by counting fields has to find the same text.
TEST_F(DspMsg, MadeMessageSplitsBackToItsParts) {
  ASSERT_EQ(make_dsp_msg(out.get(), 'W', 3, 151, "okusched", "%d: %s", 42, "a: b"), -1);
  char date[DSP_DATE_MAX], source[DSP_MSG_MAX], text[DSP_MSG_MAX];
  char type = 0;
  int table = 0, code = 0;
  ASSERT_EQ(split_dsp_msg(out.get(), date, &type, &table, &code, source, text), -1);
  EXPECT_STREQ(date, "2007/03/05 10:11:12");
  EXPECT_EQ(type, 'W');
  EXPECT_EQ(table, 3);
  EXPECT_EQ(code, 151);
  EXPECT_STREQ(source, "01okusched");
  EXPECT_STREQ(text, "42: a: b");
  EXPECT_STREQ(acx_extract_message(out.get()), "42: a: b");
}

TEST_F(DspMsg, SplitRefusesMessagesThatEndEarly) {
  // Each line stops a little later than the one before. Even the last, complete up to the blank
  // after the colon, is refused because its text is empty.
  const char *cases[] = {
      "",
      "2007/03/05",
      "2007/03/05 10:11:12",
      "2007/03/05 10:11:12 ",
      "2007/03/05 10:11:12 E002",
      "2007/03/05 10:11:12 E0027001",
      "2007/03/05 10:11:12 E00270012",
      "2007/03/05 10:11:12 E00270012 01okuadmin",
      "2007/03/05 10:11:12 E00270012 01okuadmin:",
      "2007/03/05 10:11:12 E00270012 01okuadmin: ",
  };
  for (const char *c : cases) {
    SCOPED_TRACE(c);
    char source[DSP_MSG_MAX], text[DSP_MSG_MAX];
    EXPECT_EQ(split_dsp_msg(c, nullptr, nullptr, nullptr, nullptr, source, text), 0);
  }
  EXPECT_EQ(split_dsp_msg(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// Each field is cut to its own buffer, but the search for the next one goes on in the full
// message. The date and time run to 81 characters and the source to 2002, and the text behind them
// is still found.
TEST_F(DspMsg, SplitCutsOverlongFields) {
  std::string msg = std::string(40, 'd') + " " + std::string(40, 't') + " E00270012 01" +
                    std::string(2000, 's') + ": " + std::string(2000, 'x');
  char date[DSP_DATE_MAX], source[DSP_MSG_MAX], text[DSP_MSG_MAX];
  ASSERT_EQ(split_dsp_msg(msg.c_str(), date, nullptr, nullptr, nullptr, source, text), -1);
  EXPECT_EQ(strlen(date), DSP_DATE_MAX - 1u);
  EXPECT_EQ(strlen(source), DSP_MSG_MAX - 1u);
  EXPECT_EQ(strlen(text), DSP_MSG_MAX - 1u);
}

// Fields are counted by blanks, without checking their form. Just one blank is skipped after the
// fourth field, so a second one belongs to the text, and a line with fewer fields gives an empty
// text.
TEST_F(DspMsg, ExtractSkipsFourFields) {
  struct Case {
    const char *msg;
    const char *text;
  } cases[] = {
      {kExample, "disk /var is full"},
      {"a b c d", ""},
      {"a b", ""},
      {"", ""},
      {"a b c d  two blanks", " two blanks"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.msg);
    EXPECT_STREQ(acx_extract_message(c.msg), c.text);
  }
}

// The date and the source are dropped; time, code and text remain.
TEST_F(DspMsg, TruncateKeepsTimeStampAndText) {
  truncate_message(out.get(), kExample);
  EXPECT_STREQ(out.get(), "10:11:12 E00270012: disk /var is full");
  // A text that is not a display message is given back as it is.
  truncate_message(out.get(), "not a message");
  EXPECT_STREQ(out.get(), "not a message");
}

TEST_F(DspMsg, DateFollowsTheClockHook) {
  char date[DSP_DATE_MAX];
  EXPECT_STREQ(dsp_msg_date(date), "2007/03/05 10:11:12");
  // The second result must differ from the first, which shows that the clock is asked on each
  // call.
  pfn_time = [](time_t *) -> time_t { return 0; };
  EXPECT_STREQ(dsp_msg_date(date), "1970/01/01 00:00:00");
}
}  // namespace
