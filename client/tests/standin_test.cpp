// The stand-in backup server's frame, as the client library sees it: each request
// checked against its row (version, number of values, their types) and a refusal
// marked in the request log; names with two shapes accepted in both; names declared
// only on their services; a locked switch consumed exactly as often as it says,
// also by concurrent connections.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "client/handle.h"
#include "client/primitives.h"
#include "runtime/plist.h"
#include "client/tests/logged_in_fixture.h"

namespace {

class StandinFrame : public standintest::LoggedIn {
 protected:

  // Runs the transaction with the values described by the letters of shape (T a
  // text, I an integer, L a list) on the service; the answer's status (-1: no
  // final answer) and the request log's line for it.
  std::pair<int, std::string> send(const char *service, const char *name, int version, const std::string &shape) {
    EXPECT_EQ(okuc_set_server(h, service), -1) << okuc_errmsg(okuc_last_error(h)) << " " << acx_errmsg(acx_errno, nlp_errno) << "\n" << err();
    std::vector<void *> values;
    std::vector<int> types;
    char text[] = "2a";
    std::int32_t number = 7;
    plist *list = newlist();
    xmodprop(xaddelem(list), "SKID", "2a");
    for (char c : shape) {
      values.push_back(c == 'T' ? static_cast<void *>(text) : c == 'I' ? static_cast<void *>(&number) : list);
      types.push_back(c == 'T' ? DTS_ASCIIZ : c == 'I' ? DTS_INT4 : DTS_LIST);
    }
    int n = 0, status = -1;
    void **got = nullptr;
    int *got_types = nullptr;
    if (okuc_getarg(h, name, version, static_cast<int>(values.size()), values.data(), types.data(), &n, &got,
                    &got_types, &status))
      dts_free(n, got, got_types, -1);
    freelist(list);
    auto lines = request_lines();
    return {status, lines.empty() ? "" : lines.back()};
  }
};

TEST_F(StandinFrame, RequestsThatDoNotFitTheirRowAreRefusedAndMarked) {
  const struct {
    const char *service, *name;
    int version;
    const char *shape, *line;
  } rows[] = {
      {"OKUTRANS", "SK_REMOVE", 2, "T", "! OKUTRANS SK_REMOVE v2 T:\"2a\" -> 90 (version 2, not 3)"},
      {"OKUTRANS", "USR_REMOVE", 2, "", "! OKUTRANS USR_REMOVE v2 -> 90 (0 values)"},
      {"OKUTRANS", "USR_REMOVE", 2, "TT", "! OKUTRANS USR_REMOVE v2 T:\"2a\" T:\"2a\" -> 90 (2 values)"},
      {"OKUTRANS", "TP_LIST_BY_POOL", 2, "TT",
       "! OKUTRANS TP_LIST_BY_POOL v2 T:\"2a\" T:\"2a\" -> 90 (value 1 of type 1, not 5)"},
      {"OKUTRANS", "TP_CREATE", 2, "LIT",
       "! OKUTRANS TP_CREATE v2 L:{|[SKID=\"2a\"]} I:7 T:\"2a\" -> 90 (value 3 of type 1, not 5)"},
      {"OKUNAV", "OKUNAV_LIST", 2, "IT", "! OKUNAV OKUNAV_LIST v2 I:7 T:\"2a\" -> 90 (version 2, not 1)"},
  };
  for (const auto &r : rows) {
    auto [status, line] = send(r.service, r.name, r.version, r.shape);
    EXPECT_EQ(status, 90) << r.name;
    EXPECT_EQ(line, r.line);
  }
}

TEST_F(StandinFrame, NamesWithTwoShapesAcceptBoth) {
  const struct {
    const char *service, *name;
    int version;
    const char *shape, *line;
  } rows[] = {
      {"OKUTRANS", "SK_REMOVE", 3, "T", "OKUTRANS SK_REMOVE v3 T:\"2a\" -> "},
      {"OKUTRANS", "SK_REMOVE", 3, "L", "OKUTRANS SK_REMOVE v3 L:{|[SKID=\"2a\"]} -> "},
      {"OKUTRANS", "SK_REMOVE_TMP", 3, "T", "OKUTRANS SK_REMOVE_TMP v3 T:\"2a\" -> "},
      {"OKUNAV", "OKUNAV_LIST", 1, "IT", "OKUNAV OKUNAV_LIST v1 I:7 T:\"2a\" -> "},
      {"O3NAV", "OKUNAV_LIST", 1, "ITL", "O3NAV OKUNAV_LIST v1 I:7 T:\"2a\" L:{|[SKID=\"2a\"]} -> "},
      // The console's tree: its options and "1" for directories only; its stop; the search.
      {"OKUNAV", "OKUNAV_LIST", 1, "ITLT", "OKUNAV OKUNAV_LIST v1 I:7 T:\"2a\" L:{|[SKID=\"2a\"]} T:\"2a\" -> 0"},
      {"OKUNAV", "OKUNAV_STOP", 1, "I", "OKUNAV OKUNAV_STOP v1 I:7 -> 0"},
      {"OKUTRANS", "NAV_LIST_REGEXP", 2, "TTL", "OKUTRANS NAV_LIST_REGEXP v2 T:\"2a\" T:\"2a\" L:{|[SKID=\"2a\"]} -> 0"},
      {"OKUTRANS", "ADMIN_GET_NOBACKUP_INFO", 1, "T", "OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"2a\" -> "},
      {"OKUTRANS", "ADMIN_GET_NOBACKUP_INFO", 1, "TT",
       "OKUTRANS ADMIN_GET_NOBACKUP_INFO v1 T:\"2a\" T:\"2a\" -> "},
      {"OKUTRANS", "TP_CREATE", 2, "L", "OKUTRANS TP_CREATE v2 L:{|[SKID=\"2a\"]} -> "},
      {"OKUTRANS", "TP_CREATE", 2, "LII", "OKUTRANS TP_CREATE v2 L:{|[SKID=\"2a\"]} I:7 I:7 -> "},
      {"OKUTRANS", "OKUBKP_ANSWER", 2, "TII", "OKUTRANS OKUBKP_ANSWER v2 T:\"2a\" I:7 I:7 -> "},
      {"OKUTRANS", "OKUBKP_ANSWER", 2, "TIIT", "OKUTRANS OKUBKP_ANSWER v2 T:\"2a\" I:7 I:7 T:\"2a\" -> "},
  };
  // Accepted shapes reach the row's behaviour, whose answer depends on the state:
  // what matters is that no request is refused as ill-formed.
  for (const auto &r : rows) {
    auto [status, line] = send(r.service, r.name, r.version, r.shape);
    EXPECT_GE(status, 0) << r.name << " " << r.shape;
    EXPECT_NE(status, 90) << r.name << " " << r.shape;
    EXPECT_EQ(line.rfind(r.line, 0), 0u) << line;
  }
}

TEST_F(StandinFrame, EachNameIsDeclaredOnlyOnItsServices) {
  const struct {
    const char *service, *name;
    int version;
    const char *shape;
    int error;  // 0: served
  } rows[] = {
      {"OKUTRANS", "OKUBKP_EXEC", 2, "L", 8},  {"OKUBKP", "OKUBKP_EXEC", 2, "L", 0},
      {"OKUBKP", "USR_VALIDATE", 2, "", 8},    {"OKURST", "OKURST_EXEC", 1, "L", 0},
      {"OKUTRANS", "OKURST_EXEC", 1, "L", 8},  {"OKURST", "OKURST_LIST_TAPE", 1, "L", 0},
      {"OKUDUP", "DUP_DUPLICATE", 3, "L", 0},  {"OKUTRANS", "DUP_DUPLICATE", 3, "L", 8},
      {"OKUNAV", "OKUNAV_LIST", 1, "IT", 0},   {"OKUTRANS", "OKUNAV_LIST", 1, "IT", 8},
      {"OKUTRANS", "OKUBKP_STAT", 2, "TII", 0}, {"OKUBKP", "OKUBKP_STAT", 2, "TII", 8},
  };
  // A declared name is served: whatever its answer, it is no "Bad transaction".
  for (const auto &r : rows) {
    send(r.service, r.name, r.version, r.shape);
    if (r.error)
      EXPECT_EQ(okuc_last_error(h), r.error) << r.service << " " << r.name;
    else
      EXPECT_NE(okuc_last_error(h), OKUC_BADTRANS) << r.service << " " << r.name;
  }
}

TEST_F(StandinFrame, ALockedSwitchIsConsumedExactlyNTimesByConcurrentConnections) {
  constexpr int N = 3, PER_CHILD = 4;
  locked("SK_LIST_ALL", N);
  pid_t children[2];
  for (pid_t &child : children) {
    child = fork();
    if (child == 0) {
      okuc_handle *mine = okuc_alloc("127.0.0.1", "oper", "", "EN", 0);
      int locked_answers = 0;
      if (!mine || !okuc_connect(mine)) _exit(100);
      for (int i = 0; i < PER_CHILD; ++i) {
        int status = -1;
        plist *savepacks = nullptr;
        if (okuc_getlist(mine, "SK_LIST_ALL", 2, &savepacks, nullptr, 0, nullptr, 0, &status)) {
          freelist(savepacks);
          continue;
        }
        if (status != 1) _exit(101);
        ++locked_answers;
      }
      okuc_free(mine);
      _exit(locked_answers);
    }
  }
  int locked_total = 0;
  for (pid_t child : children) {
    const int status = daemontest::wait_exit(child, 60);
    ASSERT_GE(status, 0);
    ASSERT_LE(status, PER_CHILD);
    locked_total += status;
  }
  EXPECT_EQ(locked_total, N);
  size_t answered = 0, refused = 0;
  for (const auto &line : request_lines()) {
    answered += line == "OKUTRANS SK_LIST_ALL v2 -> 0";
    refused += line == "OKUTRANS SK_LIST_ALL v2 -> 1";
  }
  EXPECT_EQ(refused, static_cast<size_t>(N));
  EXPECT_EQ(answered, static_cast<size_t>(2 * PER_CHILD - N));
  EXPECT_EQ(tree.read("standin/faults").find("SK_LIST_ALL"), std::string::npos);
}

TEST_F(StandinFrame, AnUnreadableScriptIsRefusedAndMarked) {
  faults({pair("FAULT", "SCRIPT") + pair("NAME", "SK_LIST_ALL") + pair("FILE", "missing.ans")});
  auto [status, line] = send("OKUTRANS", "SK_LIST_ALL", 2, "");
  EXPECT_EQ(status, 91);
  EXPECT_EQ(line.rfind("! OKUTRANS SK_LIST_ALL v2 -> 91 (script ", 0), 0u) << line;
}

}  // namespace
