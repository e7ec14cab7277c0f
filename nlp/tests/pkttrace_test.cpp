/*
 * Checks the packet trace end to end: whether the environment switches it on, how the file is
 * created, and the exact text written to it. Each test gets its own product tree and a cleared
 * switch from the fixture, then sets NLP_PKT_DEBUG before calling init_pkt_trace, because the
 * outcome is decided in that call. The trace state lives in globals (wr_pkt_debug, pkt_trace_fp).
 * A return of -1 covers a trace that is on, off or could not be created, so the tests read
 * wr_pkt_debug to tell these apart.
 */
#include "nlp/pkttrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "nlp/reqcodes.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

class PktTrace : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    // Static, because myenviron keeps pointing at this array after SetUp returns.
    static char *none[] = {nullptr};
    myenviron = none;
    unsetenv("NLP_PKT_DEBUG");
    ASSERT_EQ(set_dirvusk(), -1);
  }
  std::string trace() {
    // Lines may still sit in the stdio buffer, and the file is read back separately, so without
    // the flush the text could come back short.
    if (pkt_trace_fp) std::fflush(pkt_trace_fp);
    return tree.read("log/app.pkt");
  }
  static int mode_of(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    // The mask drops the file type bits, so a regular file with mode 0600 compares equal to 0600;
    // a failed stat gives -1, which no mode can equal.
    return st.st_mode & 07777;
  }
};

TEST_F(PktTrace, OffWithoutThePreference) {
  EXPECT_EQ(init_pkt_trace("app"), -1);
  EXPECT_EQ(wr_pkt_debug, 0);
  pkt_trace_hdr(PKT_SENDING, 1, NR_OK, 0, 0);
  EXPECT_EQ(access(tree.path("log/app.pkt").c_str(), F_OK), -1);
}

TEST_F(PktTrace, ZeroSwitchesItOnAndTheFileIsPrivate) {
  // The variable being set is what counts, not its value: "0" enables the trace just as "1" and
  // "yes" do in the other tests.
  setenv("NLP_PKT_DEBUG", "0", 1);
  // An older, world-readable trace is replaced and narrowed.
  tree.write("log/app.pkt", "old contents of an earlier run\n", 0644);
  EXPECT_EQ(init_pkt_trace("app"), -1);
  EXPECT_NE(wr_pkt_debug, 0);
  EXPECT_EQ(mode_of(tree.path("log/app.pkt")), 0600);
  EXPECT_EQ(trace(), "");
}

TEST_F(PktTrace, HeaderLinesOfEveryKind) {
  setenv("NLP_PKT_DEBUG", "1", 1);
  ASSERT_EQ(init_pkt_trace("app"), -1);
  pkt_trace_hdr(PKT_SENDING, 3, NR_OK, 4, 12);
  // A code printed without a name appears in hexadecimal, here (0x73).
  pkt_trace_hdr(PKT_RECEIVING, 0, NR_SETOPTIONS, 0x1f, 0);
  pkt_trace_hdr(PKT_UNREAD, 7, NR_ASCIIZ, 1, 300);
  pkt_trace_hdr(PKT_RESENDING, 8, NR_ACK, 0, 0);
  pkt_trace_hdr(PKT_RCV_RETRY, 9, NR_ELEM, 2, 65535);
  // No newline is added to a free-form message, so the next one continues on the same line in the
  // expected text.
  pkt_trace_printf("**** Connection error on sockfd (%d) with %s ****", 5, "hostA");
  pkt_trace_printf("**** Connection with %s recovered ****\n", "hostA");
  EXPECT_EQ(trace(),
            "Sending pkt 3 with code NR_OK, parameter (0x04:), length 12\n"
            "Receiving pkt 0 with code (0x73), parameter (0x1f:), length 0\n"
            "Got unread pkt 7 with code NR_ASCIIZ, parameter (0x01:), length 300\n"
            "Resending pkt 8 with code NR_ACK, parameter (0x00:), length 0\n"
            "Rcv retry pkt 9 with code NR_ELEM, parameter (0x02:), length 65535\n"
            "**** Connection error on sockfd (5) with hostA ****"
            "**** Connection with hostA recovered ****\n");
}

TEST_F(PktTrace, SessionPasswordHashIsMasked) {
  setenv("NLP_PKT_DEBUG", "yes", 1);
  ASSERT_EQ(init_pkt_trace("app"), -1);
  const char *session[] = {"alice", "5f4dcc3b5aa765d61d8327deb882cf99", "42", "EN"};
  for (int i = 0; i < 4; i++) pkt_trace_param(NR_SESSION, i + 1, session[i]);
  // The same position in another packet is an ordinary argument.
  pkt_trace_param(NR_ASCIIZ, 2, "visible");
  std::string t = trace();
  EXPECT_EQ(t,
            "Got parameter 1: alice\n"
            "Got parameter 2: ********\n"
            "Got parameter 3: 42\n"
            "Got parameter 4: EN\n"
            "Got parameter 2: visible\n");
  EXPECT_EQ(t.find("5f4dcc3b"), std::string::npos);
  EXPECT_STREQ(pkt_param_shown(NR_SESSION, 2, "secret"), "********");
  EXPECT_STREQ(pkt_param_shown(NR_SESSION, 1, "alice"), "alice");
}

TEST_F(PktTrace, FileThatCannotBeCreatedLeavesTheTraceOff) {
  setenv("NLP_PKT_DEBUG", "1", 1);
  EXPECT_EQ(init_pkt_trace("no/such/dir/app"), -1);
  EXPECT_EQ(wr_pkt_debug, 0);
  pkt_trace_hdr(PKT_SENDING, 1, NR_OK, 0, 0);  // nothing written, no crash
}

TEST_F(PktTrace, SymlinkInPlaceOfTheFileIsNotFollowed) {
  setenv("NLP_PKT_DEBUG", "1", 1);
  std::string target = tree.write("elsewhere", "keep me\n");
  // The link must exist before init_pkt_trace runs, since that call opens the file.
  ASSERT_EQ(symlink(target.c_str(), tree.path("log/app.pkt").c_str()), 0);
  EXPECT_EQ(init_pkt_trace("app"), -1);
  EXPECT_EQ(wr_pkt_debug, 0);
  EXPECT_EQ(tree.read("elsewhere"), "keep me\n");
}

TEST_F(PktTrace, TooLongPathFails) {
  setenv("NLP_PKT_DEBUG", "1", 1);
  // directory length + name length + 10 must stay within 1023.
  std::string name(1023 - 10 - std::string(dirvusk).size(), 'a');
  EXPECT_EQ(init_pkt_trace(name.c_str()), -1);  // fits: only the file cannot be made
  // With a 30-character directory the name was 983 long, 30 + 983 + 10 = 1023; one more character
  // makes 1024 and the result turns to 0.
  name += "a";
  EXPECT_EQ(init_pkt_trace(name.c_str()), 0);
}
}  // namespace
