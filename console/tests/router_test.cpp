// The transaction router against the stand-in under a real daemon: slot choice,
// session reuse and reopening, failures with their made-up answers, aborts, the
// close of everything and the trace, with one GM_TSA_FREE per request throughout
// (checked by the fixture at the end of every case).
#include "console/tests/router_fixture.h"

#include <fcntl.h>

#include <algorithm>
#include <signal.h>
#include <unistd.h>

#include "acx/argvec.h"
#include "acx/client.h"
#include "nlp/connection.h"

namespace {
using routertest::Router;
using routertest::events;

const std::string ADMIN_SESSION = "SESSION OKUTRANS login=\"admin\" password=yes";

TEST_F(Router, OneSlotQueuesTheSecondRequestOnTheSameSession) {
  start_router("1");
  ASSERT_EQ(max_conn_num, 1);
  tsa *a = post("screen_a", "USR_LIST_ALL", 2);
  tsa *b = post("screen_b", "USR_LIST_ALL", 2);
  const unsigned na = a->trans_num, nb = b->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(na) && ended(nb); }));
  EXPECT_EQ(request_lines(), (std::vector<std::string>{ADMIN_SESSION, "OKUTRANS USR_LIST_ALL v2 -> 0",
                                                       "OKUTRANS USR_LIST_ALL v2 -> 0"}));
  // Each screen gets its answer, then its record back.
  ASSERT_EQ(events().size(), 4u);
  EXPECT_EQ(events()[0].screen, "screen_a");
  EXPECT_EQ(events()[0].msg, GM_TSA_INFO);
  EXPECT_EQ(events()[0].status, 0);
  EXPECT_EQ(events()[0].list_size, 2);
  EXPECT_EQ(events()[0].last, -1);
  EXPECT_TRUE(events()[0].named);
  EXPECT_EQ(events()[1].msg, GM_TSA_FREE);
  EXPECT_EQ(events()[2].screen, "screen_b");
  EXPECT_EQ(events()[3].msg, GM_TSA_FREE);
  EXPECT_NE(Gsession_num, 0);
  EXPECT_EQ(server_version, 722945);
}

TEST_F(Router, ConnectionCountPreference) {
  for (const char *bad : {"0", "abc", "-3"}) {
    setpref(std::string("WPR_MAX_CONN=") + bad);
    xmfree(pwpr_conns);
    pwpr_conns = nullptr;
    ASSERT_EQ(wpr_init(), -1);
    EXPECT_EQ(max_conn_num, 1) << bad;
  }
  setpref("WPR_MAX_CONN=3");
  xmfree(pwpr_conns);
  pwpr_conns = nullptr;
  ASSERT_EQ(wpr_init(), -1);
  EXPECT_EQ(max_conn_num, 3);
  EXPECT_EQ(pwpr_conns[2].index, 2);
  EXPECT_EQ(wpr_strcmp(nullptr, "x"), 0);
  EXPECT_EQ(wpr_strcmp("x", "x"), 0);
  EXPECT_NE(wpr_strcmp("x", "y"), 0);
}

TEST_F(Router, LowerEmptySlotIsPreferredToHigherIdleSession) {
  start_router("4");
  std::vector<unsigned> nums;
  for (int i = 0; i < 4; ++i) nums.push_back(post("screen_a", "USR_LIST_ALL", 2)->trans_num);
  ASSERT_TRUE(run_until([&] { return count(GM_TSA_FREE) == 4; }));
  for (int i = 0; i < 4; ++i) ASSERT_NE(pwpr_conns[i].conn, nullptr);
  EXPECT_EQ(lines_with("SESSION"), 4u);
  // Slot 1 loses its session; slot 3 keeps an idle one to the same service.
  acx_close(pwpr_conns[1].conn);
  pwpr_conns[1].conn = nullptr;
  acx_close(pwpr_conns[0].conn);
  pwpr_conns[0].conn = nullptr;
  pacx *idle3 = pwpr_conns[3].conn;
  unsigned n = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(n); }));
  EXPECT_EQ(lines_with("SESSION"), 5u) << "a new session in slot 0";
  EXPECT_NE(pwpr_conns[0].conn, nullptr);
  EXPECT_EQ(pwpr_conns[1].conn, nullptr);
  EXPECT_EQ(pwpr_conns[3].conn, idle3);
}

TEST_F(Router, IdleSessionsToAnotherHostGiveWayInTheLowestSlot) {
  start_router("2");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  unsigned b = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(a) && ended(b); }));
  pacx *idle1 = pwpr_conns[1].conn;
  session_set_text(global_curhost, "localhost");
  unsigned c = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(c); }));
  EXPECT_EQ(info_of(c)->status, 0);
  EXPECT_STREQ(acx_remotehost(pwpr_conns[0].conn), "localhost");
  EXPECT_EQ(pwpr_conns[1].conn, idle1);
  EXPECT_EQ(lines_with("SESSION"), 3u);
}

TEST_F(Router, ChangedCredentialsReopenTheIdleSession) {
  start_router("2");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  unsigned b = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(b); }));
  EXPECT_EQ(lines_with("SESSION"), 1u) << "same login and hash: the idle session serves";
  session_set_text(Gsession_login, "oper");
  session_set_text(Gsession_passwd, "");
  unsigned c = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(c); }));
  EXPECT_EQ(lines_with("SESSION OKUTRANS login=\"oper\" password=no"), 1u);
  EXPECT_EQ(pwpr_conns[1].conn, nullptr) << "the session was reopened in its own slot";
}

TEST_F(Router, SessionClosedByTheServerIsReopenedOnce) {
  faults({pair("FAULT", "CLOSE") + pair("NAME", "USR_LIST_ALL")});
  start_router("1");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  EXPECT_EQ(info_of(a)->status, 0);
  // The server's end of the idle session goes away.
  ASSERT_TRUE(run_until([&] { return standins_running() == 0; }));
  unsigned b = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(b); }));
  EXPECT_EQ(info_of(b)->status, 0);
  EXPECT_EQ(lines_with("SESSION"), 2u);
  EXPECT_EQ(lines_with("USR_LIST_ALL"), 2u);
}

TEST_F(Router, UnknownTransactionIsTriedTwiceThenAnsweredAsFailed) {
  start_router();
  tsa *t = post("screen_a", "NO_SUCH_TRANS", 1);
  const unsigned n = t->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(n); }));
  ASSERT_EQ(count(GM_TSA_INFO, n), 1);
  const routertest::Event *e = info_of(n);
  EXPECT_EQ(e->argc, 2);
  EXPECT_EQ(e->status, 200);
  EXPECT_EQ(e->last, -1);
  EXPECT_FALSE(e->named);
  EXPECT_NE(e->message.find(" E14360010 01NO_SUCH_TRANS: [T006: Transaction doesn't exist on server]"),
            std::string::npos)
      << e->message;
  EXPECT_EQ(lines_with("SESSION"), 2u) << "the second try is on a fresh session";
}

TEST_F(Router, AbortOfQueuedAndOfRunningRequests) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "USR_LIST_ALL") + pair("MS", "3000")});
  start_router("1");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  unsigned b = post("screen_b", "USR_LIST_ONE", 2, {"admin"})->trans_num;
  ASSERT_TRUE(run_until([&] { return lines_with("USR_LIST_ALL") == 1; }));
  upost_msg(GM_TSA_ABORT, "screen_b", "router_win", static_cast<int>(b), 0);
  ASSERT_TRUE(run_until([&] { return ended(b); }));
  EXPECT_EQ(count(GM_TSA_INFO, b), 0);
  EXPECT_FALSE(ended(a));
  upost_msg(GM_TSA_ABORT, "screen_a", "router_win", static_cast<int>(a), 0);
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  EXPECT_EQ(count(GM_TSA_INFO, a), 0);
  EXPECT_EQ(pwpr_conns[0].conn, nullptr);
  // The slot serves again; an abort of nothing posts nothing.
  unsigned c = post("screen_a", "USR_LIST_ONE", 2, {"admin"})->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(c); }));
  EXPECT_EQ(info_of(c)->status, 0);
  const size_t before = events().size();
  upost_msg(GM_TSA_ABORT, "screen_a", "router_win", 9999, 0);
  settle();
  EXPECT_EQ(events().size(), before);
  EXPECT_EQ(acx_errno, ACX_NOTRANS);
}

// The running request's end when its connection breaks in three ways.
TEST_F(Router, RunningRequestEndsOnceWhenTheServerDies) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "USR_LIST_ALL") + pair("MS", "5000")});
  start_router("1");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return lines_with("USR_LIST_ALL") == 1; }));
  {
    standintest::AsRoot root_rights;
    for (pid_t p : standin_pids()) kill(p, SIGKILL);
  }
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  ASSERT_EQ(count(GM_TSA_INFO, a), 1);
  EXPECT_EQ(info_of(a)->status, 200);
  EXPECT_EQ(pwpr_conns[0].conn, nullptr);
}

TEST_F(Router, RunningRequestEndsOnceOnAFailedSocket) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "USR_LIST_ALL") + pair("MS", "1000")});
  start_router("1");
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return pwpr_conns[0].request != nullptr; }));
  // What the toolkit does after a failed select: the watch goes, then the notice.
  remove_input(acx_fd(pwpr_conns[0].conn));
  post_msg(GM_INPUT_ERR, router, router, EBADF, reinterpret_cast<intptr_t>(&pwpr_conns[0]));
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  ASSERT_EQ(count(GM_TSA_INFO, a), 1);
  EXPECT_NE(info_of(a)->message.find("01USR_LIST_ALL: [T010: Connexion error]"), std::string::npos)
      << info_of(a)->message;
  settle(std::chrono::milliseconds(1300));
  EXPECT_EQ(count(GM_TSA_INFO, a), 1) << "the held answer is never read";
}

// A server that stops in the middle of an answer holds no request for ever: once the
// answer stood still for the bound, the request ends as failed with the time-out as
// its message, and the router serves the next request.
TEST_F(Router, AnAnswerThatStopsEndsTheRequestAfterTheBound) {
  const struct {
    const char *name;
    std::vector<std::string> switches;
  } cases[] = {
      {"every vector but the last",
       {pair("FAULT", "MESSAGES") + pair("NAME", "USR_LIST_ALL") + pair("VECTORS", "2"),
        pair("FAULT", "STALL") + pair("NAME", "USR_LIST_ALL") + pair("AT", "MIDDLE")}},
      {"a header, then nothing", {pair("FAULT", "STALL") + pair("NAME", "USR_LIST_ALL") + pair("AT", "HEADER")}},
  };
  setpref("WPR_ANSWER_TIMEOUT=2");
  start_router("1");
  // The bound of the requests that start from now on: the router's answer timer and the
  // transport's read bound, of the connections it opens and of those it holds.
  const auto bound = [](int seconds) {
    wpr_answer_timeout = nlp_read_bound = seconds;
    for (int i = 0; i < max_conn_num; ++i)
      if (pwpr_conns[i].conn && pwpr_conns[i].conn->pconn) pwpr_conns[i].conn->pconn->read_bound = seconds;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The session is opened first, with the default bound, which a busy machine may
    // need: the stall is then met by the request itself, never by a slow opening.
    bound(WPR_ANSWER_TIMEOUT);
    unsigned opening = post("screen_b", "USR_LIST_ONE", 2, {"admin"})->trans_num;
    ASSERT_TRUE(run_until([&] { return ended(opening); }, std::chrono::seconds(60)));
    ASSERT_NE(info_of(opening), nullptr);
    ASSERT_EQ(info_of(opening)->status, 0) << info_of(opening)->message;
    faults(c.switches);
    bound(2);
    const auto t0 = std::chrono::steady_clock::now();
    unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
    ASSERT_TRUE(run_until([&] { return ended(a); }, std::chrono::seconds(60)));
    // The toolkit's timers run on the time of day, which the system may adjust a few
    // milliseconds meanwhile; the steady clock measures the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1900)) << "ended before the bound";
    const routertest::Event *last = nullptr;  // the final answer, after the intermediate ones
    for (auto &e : events())
      if (e.msg == GM_TSA_INFO && e.trans_num == a) last = &e;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->status, 200);
    EXPECT_NE(last->message.find("01USR_LIST_ALL: [T"), std::string::npos) << last->message;
    // The console goes on: the next request, on a connection of its own, is answered.
    bound(WPR_ANSWER_TIMEOUT);
    unsigned b = post("screen_b", "USR_LIST_ALL", 2)->trans_num;
    ASSERT_TRUE(run_until([&] { return ended(b); }, std::chrono::seconds(60)));
    ASSERT_NE(info_of(b), nullptr);
    EXPECT_EQ(info_of(b)->status, 0) << info_of(b)->message;
  }
}

TEST_F(Router, CloseAllEndsTheRunningRequestAsFailed) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "USR_LIST_ALL") + pair("MS", "1000")});
  start_router("2");
  unsigned idle = post("screen_b", "USR_LIST_ONE", 2, {"admin"})->trans_num;
  ASSERT_TRUE(run_until([&] { return ended(idle); }));
  unsigned a = post("screen_a", "USR_LIST_ALL", 2)->trans_num;
  ASSERT_TRUE(run_until([&] { return lines_with("USR_LIST_ALL") == 1; }));
  wpr_close_all();
  for (int i = 0; i < max_conn_num; ++i) {
    EXPECT_EQ(pwpr_conns[i].conn, nullptr);
    EXPECT_EQ(pwpr_conns[i].request, nullptr);
  }
  ASSERT_TRUE(run_until([&] { return ended(a); }));
  ASSERT_EQ(count(GM_TSA_INFO, a), 1);
  EXPECT_NE(info_of(a)->message.find("01USR_LIST_ALL: [T013: Not connected]"), std::string::npos)
      << info_of(a)->message;
  settle(std::chrono::milliseconds(1300));
  EXPECT_EQ(count(GM_TSA_INFO, a), 1);
  EXPECT_EQ(input_queue, nullptr);
}

TEST_F(Router, BurstStartsInPostingOrder) {
  start_router("2");
  std::vector<unsigned> nums;
  for (int i = 0; i < 12; ++i) nums.push_back(post("screen_a", "USR_LIST_ONE", 2, {"u" + std::to_string(i)})->trans_num);
  // At every pass the requests that have started (running or ended) are the first
  // ones posted, and the queue holds the rest in posting order.
  bool in_order = true;
  ASSERT_TRUE(run_until([&] {
    unsigned started_max = 0;
    for (unsigned n : nums)
      if (ended(n)) started_max = std::max(started_max, n);
    for (int i = 0; i < max_conn_num; ++i)
      if (pwpr_conns[i].request) started_max = std::max(started_max, pwpr_conns[i].request->trans_num);
    unsigned expect = started_max + 1;
    for (wpr_trans *q = pfirst_trans; q; q = q->next) in_order = in_order && q->request->trans_num == expect++;
    for (unsigned n : nums)
      if (n < started_max && !ended(n)) {
        bool running = false;
        for (int i = 0; i < max_conn_num; ++i)
          running = running || (pwpr_conns[i].request && pwpr_conns[i].request->trans_num == n);
        in_order = in_order && running;
      }
    return count(GM_TSA_FREE) == 12;
  }));
  EXPECT_TRUE(in_order);
  EXPECT_EQ(lines_with("SESSION"), 2u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lines_with("T:\"u" + std::to_string(i) + "\""), 1u) << i;
}

TEST_F(Router, TraceMasksPasswordValues) {
  setpref("OKUX_TSA_DEBUG=0");
  start_router();
  const std::string hash = standintest::password_value("secret");
  tsa *t = acx_new_trans(global_curhost, "OKUTRANS", "USR_UPDATE", 2, 1);
  plist *l = newlist();
  xlmodprop(l, "PASSWORD", hash.c_str());
  plist_elem *e = xaddelem(l);
  xmodprop(e, "NAME", "admin");
  xmodprop(e, "PASSWORD", hash.c_str());
  t->argv[0] = l;
  t->types[0] = DTS_LIST;
  const std::string out = tree.path("tmp/trace.out");
  std::fflush(stdout);
  const int saved = dup(1);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 1);
  close(fd);
  post_record("screen_a", t);
  const unsigned n = t->trans_num;
  bool done = run_until([&] { return ended(n); });
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  ASSERT_TRUE(done);
  const std::string trace = tree.read("tmp/trace.out");
  EXPECT_NE(trace.find("\nStarting transaction USR_UPDATE(V2) (node=127.0.0.1, server=OKUTRANS, from=screen_a):\n"
                       "VECTOR {\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find(hash), std::string::npos) << trace;
  EXPECT_NE(trace.find("\"NAME\"\t\"admin\""), std::string::npos) << trace;
  size_t masked = 0;
  for (size_t p = 0; (p = trace.find("\"PASSWORD\"\t\"****\"", p)) != std::string::npos; ++p) ++masked;
  EXPECT_EQ(masked, 2u) << trace;
  EXPECT_EQ(display_tsa, -1);
}

// The transaction layer as the router uses it: one argument per resumable read,
// and the first transaction number.
TEST_F(Router, ResumableReadTakesOneArgumentPerCall) {
  pacx *c = acx_connect("admin", Gsession_passwd, 1, "127.0.0.1", "OKUTRANS", "EN");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(acx_rexec(c, "USR_LIST_ALL", acx_newid(), 2), -1);
  ASSERT_EQ(acx_snd(c, 0, nullptr, nullptr, -1, 1), -1);
  int argc = 0, last = 0, breaks = 0;
  void **values = nullptr;
  int *types = nullptr;
  int r;
  while ((r = acx_rcv(c, &argc, &values, &types, &last, ACX_BREAK)) == -2) ++breaks;
  ASSERT_EQ(r, -1);
  EXPECT_EQ(argc, 3);
  EXPECT_EQ(breaks, argc - 1);
  dts_free(argc, values, types, 1);
  acx_close(c);
}

}  // namespace
