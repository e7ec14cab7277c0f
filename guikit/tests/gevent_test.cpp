// The wait loop: timers, input watches, the merging of X event bursts, the sleep
// and the nesting bound of flush_all_guimsg.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <string>
#include <vector>

#include "guikit/gfocus.h"
#include "guikit/gsleep.h"
#include "guikit/tests/gui_world.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "testsupport/x_input.h"

namespace {
using guitest::calls;
using V = std::vector<std::string>;

// Every test here starts from the same scene: a zone a inside a screen, the pointer in a, and an
// empty call record. A test then feeds the loop through timers, pipes or X events sent over the
// input connection, and lets it run with run_until, settle or dispatch_pending_msg. What arrived
// is read back from the recorded calls, or gathered by an on_call handler when the data behind
// lparam has to be looked at.
class Loop : public guitest::World {
 protected:
  gui_object *screen = nullptr, *a = nullptr;
  std::vector<int> to_close;
  void SetUp() override {
    World::SetUp();
    screen = win(GUI_SCREEN, "screen", root, 10, 10, 200, 150);
    a = win(GUI_ZONE, "a", screen, 10, 10, 60, 40);
    xtest::move_into(input, a->window, 5, 5);
    // Settling before the record is cleared keeps the crossings and exposures caused by building
    // the scene out of the tests' counts.
    ASSERT_TRUE(settle());
    calls().clear();
  }
  void TearDown() override {
    // A test that closes one of these descriptors itself must take it out of to_close first; its
    // number may since belong to another open file.
    for (int fd : to_close) close(fd);
    World::TearDown();
  }
  std::pair<int, int> pipe_pair() {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    to_close.push_back(p[1]);
    to_close.push_back(p[0]);
    return {p[0], p[1]};
  }
  // The calls of a number to user procedures, with wparam and lparam.
  std::vector<std::tuple<std::string, int, intptr_t>> user_calls(int number) {
    std::vector<std::tuple<std::string, int, intptr_t>> out;
    // One message shows up as several calls, such as a.user, a.class, screen.user and
    // screen.class. Keeping the user procedures leaves one entry for each object on the way, so a
    // message to a gives two entries here.
    for (const auto &c : calls())
      if (c.number == number && c.who.find(".user") != std::string::npos) out.emplace_back(c.who, c.wparam, c.lparam);
    return out;
  }
  void send_event(XEvent ev, long mask) {
    // The request is merely buffered on this connection. Tests that need the events to be at the
    // server before the loop runs call XSync(input, False) afterwards.
    XSendEvent(input, ev.xany.window, False, mask, &ev);
  }
};

TEST_F(Loop, TimersOfTheSameDueTimeFireNewestFirst) {
  gui_object *b = win(GUI_ZONE, "b", screen, 100, 10, 20, 20);
  struct timeval now;
  gettimeofday(&now, nullptr);
  for (gui_object *o : {a, b}) {
    // Filling in the records by hand gives both timers the identical second and microsecond, so
    // their order of firing depends on the order of queueing alone.
    auto *t = static_cast<gui_timer *>(oku_malloc(sizeof(gui_timer)));
    *t = gui_timer{nullptr, o, 7, now.tv_sec, static_cast<int32_t>(now.tv_usec), 0};
    queue_timer(t);
  }
  // The time passed in equals the due time, so a timer counts as pending from its exact due moment
  // on.
  EXPECT_EQ(get_pending_timers(&now), 2);
  dispatch_pending_msg();
  auto fired = user_calls(GM_TIMER);
  ASSERT_EQ(fired.size(), 4u);  // each object, then its screen
  EXPECT_EQ(std::get<0>(fired[0]), "b.user");
  // b was queued last and fires first. Index 1 is the screen's call for b's timer, which puts a at
  // index 2.
  EXPECT_EQ(std::get<0>(fired[2]), "a.user");
  EXPECT_EQ(std::get<1>(fired[0]), 7);
  EXPECT_EQ(timer_queue, nullptr) << "a timer fires once";
}

TEST_F(Loop, RearmingATimerReplacesItAndItsQueuedMessage) {
  ASSERT_NE(add_timer(a, 1, 0, 11), nullptr);
  struct timeval now;
  gettimeofday(&now, nullptr);
  // With a delay of 0 the timer is due at once: this call takes it off the armed timers and leaves
  // its GM_TIMER in msg_queue. The test needs that state, fired but not yet delivered, before it
  // arms the timer again.
  ASSERT_EQ(get_pending_timers(&now), 1);
  ASSERT_NE(msg_queue, nullptr);
  EXPECT_EQ(timer_armed(a, 1), 0);
  add_timer(a, 1, 30, 22);
  add_timer(a, 1, 40, 33);
  EXPECT_EQ(msg_queue, nullptr) << "the queued GM_TIMER of the first went with it";
  EXPECT_EQ(timer_armed(a, 1), -1);
  ASSERT_NE(timer_queue, nullptr);
  EXPECT_EQ(timer_queue->next, nullptr) << "one timer";
  ASSERT_TRUE(run_until([&] { return !user_calls(GM_TIMER).empty(); }));
  auto fired = user_calls(GM_TIMER);
  ASSERT_EQ(fired.size(), 2u);
  // The two calls are a and its screen for a single firing, and 33 is the value of the last
  // add_timer; 11 and 22 never arrive.
  EXPECT_EQ(std::get<2>(fired[0]), 33);
  remove_timer(a, 1);
  EXPECT_EQ(add_timer(nullptr, 1, 10, 0), nullptr);
}

TEST_F(Loop, AReadablePipeAndItsEndGiveInput) {
  auto [rd, wr] = pipe_pair();
  ASSERT_NE(add_input(a, rd, 5), nullptr);
  // The refusal leaves the first watch as it was: the message below still carries 5, not 6.
  EXPECT_EQ(add_input(a, rd, 6), nullptr) << "twice for the same object";
  ASSERT_EQ(write(wr, "x", 1), 1);
  ASSERT_TRUE(run_until([&] { return !user_calls(GM_INPUT).empty(); }));
  EXPECT_EQ(user_calls(GM_INPUT).front(), std::make_tuple(std::string("a.user"), 0, intptr_t{5}));
  char c;
  // The byte must be read here. Left in the pipe it would keep the descriptor readable, and the
  // second GM_INPUT would prove nothing about the end of the pipe.
  ASSERT_EQ(read(rd, &c, 1), 1);
  calls().clear();
  close(wr);
  to_close.erase(std::find(to_close.begin(), to_close.end(), wr));
  ASSERT_TRUE(run_until([&] { return !user_calls(GM_INPUT).empty(); })) << "the end of the pipe is readable";
  remove_input(rd);
  EXPECT_EQ(input_queue, nullptr);
  EXPECT_NE(logged().find("Input " + std::to_string(rd) + " already added for obj 'a'"), std::string::npos);
}

TEST_F(Loop, DescriptorsBeyondTheSetsAreRefused) {
  // An fd_set has room for descriptors 0 to FD_SETSIZE - 1, and FD_SET outside that range is
  // undefined behaviour. The two values tried are the nearest ones on either side.
  EXPECT_EQ(add_input(a, FD_SETSIZE, 0), nullptr);
  EXPECT_EQ(add_input(a, -1, 0), nullptr);
  EXPECT_EQ(input_queue, nullptr);
}

// A closed descriptor makes select fail as a whole with EBADF, without telling which one is bad.
// The loop must therefore single out a's watch, report it to a and go on serving b.
TEST_F(Loop, AClosedDescriptorFailsOnlyItsOwnWatch) {
  gui_object *b = win(GUI_ZONE, "b", screen, 100, 10, 20, 20);
  auto [rd1, wr1] = pipe_pair();
  auto [rd2, wr2] = pipe_pair();
  (void)wr1;
  add_input(a, rd1, 1);
  add_input(b, rd2, 2);
  // The descriptor is closed while its watch is still registered, which is what provokes the
  // error.
  close(rd1);
  to_close.erase(std::find(to_close.begin(), to_close.end(), rd1));
  ASSERT_EQ(write(wr2, "y", 1), 1);
  ASSERT_TRUE(run_until([&] { return !user_calls(GM_INPUT_ERR).empty() && !user_calls(GM_INPUT).empty(); }));
  // The error message carries errno in wparam and, like GM_INPUT, the value given to add_input in
  // lparam.
  EXPECT_EQ(user_calls(GM_INPUT_ERR).front(), std::make_tuple(std::string("a.user"), EBADF, intptr_t{1}));
  for (const auto &c : calls()) EXPECT_FALSE(c.number == GM_INPUT_ERR && c.dest == "b");
  EXPECT_EQ(std::get<0>(user_calls(GM_INPUT).front()), "b.user");
  ASSERT_NE(input_queue, nullptr);
  EXPECT_EQ(input_queue->obj, b) << "the failed watch is gone";
  EXPECT_EQ(input_queue->next, nullptr);
}

// A signal handler may portably write a volatile sig_atomic_t; volatile also makes the run_until
// condition read it afresh each time.
volatile sig_atomic_t child_ended = 0;

// SIGCHLD can interrupt the wait with EINTR. That says nothing about the descriptors, so no watch
// may be reported or dropped for it.
TEST_F(Loop, AChildEndingDuringTheWaitIsNoInputError) {
  oku_sighandler old = pfn_signal(SIGCHLD, [](int) { child_ended = 1; });
  auto [rd, wr] = pipe_pair();
  add_input(a, rd, 3);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    usleep(50 * 1000);  // lets the parent reach its wait: the test holds either way
    // _exit skips the atexit handlers and stdio buffers inherited from the parent, which exit
    // would run and flush a second time in the child.
    _exit(0);
  }
  add_timer(a, 4, 300, 0);
  // Both conditions are needed: the signal must have arrived, and the later timer shows that the
  // loop went on waiting after it.
  ASSERT_TRUE(run_until([&] { return child_ended && !user_calls(GM_TIMER).empty(); }));
  EXPECT_TRUE(user_calls(GM_INPUT_ERR).empty());
  ASSERT_EQ(write(wr, "z", 1), 1);
  ASSERT_TRUE(run_until([&] { return !user_calls(GM_INPUT).empty(); })) << "the watch still works";
  waitpid(pid, nullptr, 0);
  pfn_signal(SIGCHLD, old);
}

// Fields not set here stay zero, count among them, so each event announces itself as the last of
// its series.
XEvent expose_of(Window w, int x, int y, int width, int height) {
  XEvent ev{};
  ev.xexpose.type = Expose;
  ev.xexpose.window = w;
  ev.xexpose.x = x;
  ev.xexpose.y = y;
  ev.xexpose.width = width;
  ev.xexpose.height = height;
  return ev;
}

TEST_F(Loop, PendingExposuresOfAWindowMergeIntoOneMessage) {
  std::vector<std::pair<bool, XRectangle>> seen;  // region holds the three, and the box
  int exposes = 0;
  guitest::on_call() = [&](const guitest::Call &c) {
    if (c.number != GM_EXPOSE || c.who != "a.user") return;
    ++exposes;
    const auto *ev = reinterpret_cast<const gui_xevent *>(c.lparam);
    // The first three rectangles are the ones sent. The fourth, at 12,12, lies inside their
    // bounding box but touches none of them, so a region made from the box alone would fail the
    // test.
    bool all = XRectInRegion(ev->region, 0, 0, 10, 10) == RectangleIn &&
               XRectInRegion(ev->region, 20, 0, 10, 10) == RectangleIn &&
               XRectInRegion(ev->region, 0, 30, 5, 5) == RectangleIn &&
               XRectInRegion(ev->region, 12, 12, 5, 5) == RectangleOut;
    seen.push_back({all, XRectangle{ev->box_x, ev->box_y, static_cast<unsigned short>(ev->box_width),
                                    static_cast<unsigned short>(ev->box_height)}});
  };
  send_event(expose_of(a->window, 0, 0, 10, 10), ExposureMask);
  send_event(expose_of(a->window, 20, 0, 10, 10), ExposureMask);
  send_event(expose_of(a->window, 0, 30, 5, 5), ExposureMask);
  XSync(input, False);
  ASSERT_TRUE(run_until([&] { return exposes > 0; }));
  EXPECT_EQ(exposes, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].first) << "the region is the union";
  EXPECT_EQ(seen[0].second.x, 0);
  EXPECT_EQ(seen[0].second.y, 0);
  // The box runs from 0 to the furthest edges: 20 + 10 = 30 across and 30 + 5 = 35 down.
  EXPECT_EQ(seen[0].second.width, 30);
  EXPECT_EQ(seen[0].second.height, 35);
}

TEST_F(Loop, AMotionBurstKeepsTheLastPosition) {
  std::vector<std::pair<int, int>> moves;
  guitest::on_call() = [&](const guitest::Call &c) {
    // Setting on_call replaces the handler in place, so handlers here call note themselves when
    // saw_key or settle is used with them.
    note(c);
    if (c.number != GM_XEVENT || c.who != "a.user") return;
    const auto &ev = reinterpret_cast<const gui_xevent *>(c.lparam)->event;
    if (ev.type == MotionNotify) moves.emplace_back(ev.xmotion.x, ev.xmotion.y);
  };
  // The burst is 1,10 then 2,20 then 3,30; a single move to 3,30 may arrive.
  for (int i = 1; i <= 3; ++i) {
    XEvent m{};
    m.xmotion.type = MotionNotify;
    m.xmotion.window = a->window;
    m.xmotion.x = i;
    m.xmotion.y = 10 * i;
    send_event(m, PointerMotionMask);
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 30}}));
}

XEvent crossing(int type, Window w, int detail) {
  XEvent ev{};
  ev.xcrossing.type = type;
  ev.xcrossing.window = w;
  ev.xcrossing.detail = detail;
  return ev;
}

// An enter and a leave pending together with the same detail cancel out, so the object hears of
// neither.
TEST_F(Loop, AnEnterCancelledByItsLeaveGivesNothing) {
  send_event(crossing(EnterNotify, a->window, NotifyAncestor), EnterWindowMask);
  send_event(crossing(LeaveNotify, a->window, NotifyAncestor), LeaveWindowMask);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(saw_key(0, EnterNotify));
  EXPECT_FALSE(saw_key(0, LeaveNotify));
  // Kinds of detail that differ: both reach the object, the leave first.
  std::vector<int> types;
  guitest::on_call() = [&](const guitest::Call &c) {
    note(c);
    if (c.number == GM_XEVENT && c.who == "a.user")
      types.push_back(reinterpret_cast<const gui_xevent *>(c.lparam)->event.type);
  };
  send_event(crossing(EnterNotify, a->window, NotifyAncestor), EnterWindowMask);
  send_event(crossing(LeaveNotify, a->window, NotifyInferior), LeaveWindowMask);
  ASSERT_TRUE(settle());
  ASSERT_GE(types.size(), 2u);
  // The enter was sent first, yet the leave is delivered first. More events may follow these two,
  // hence the check for at least two.
  EXPECT_EQ(types[0], LeaveNotify);
  EXPECT_EQ(types[1], EnterNotify);
}

TEST_F(Loop, AConfigureBurstKeepsTheLastValuesAndDropsTheMapNotify) {
  std::vector<XEvent> got;
  guitest::on_call() = [&](const guitest::Call &c) {
    note(c);
    if (c.number == GM_XEVENT && c.who == "a.user") {
      const auto *ev = reinterpret_cast<const gui_xevent *>(c.lparam);
      // Key events are left out because a holds the focus and would also receive those that pass
      // during settle.
      if (ev->event.type != KeyPress && ev->event.type != KeyRelease) got.push_back(ev->event);
    }
  };
  setfocus(a, 1);  // an unrouted MapNotify would reach the focus
  XEvent conf{};
  conf.xconfigure.type = ConfigureNotify;
  conf.xconfigure.event = conf.xconfigure.window = a->window;
  conf.xconfigure.width = 60;
  conf.xconfigure.height = 40;
  send_event(conf, StructureNotifyMask);
  XEvent map{};
  map.xmap.type = MapNotify;
  map.xmap.event = map.xmap.window = a->window;
  send_event(map, StructureNotifyMask);
  // The second ConfigureNotify differs in x and width. Of the three events one is delivered, with
  // 7 and 77 in place of 0 and 60.
  conf.xconfigure.x = 7;
  conf.xconfigure.width = 77;
  send_event(conf, StructureNotifyMask);
  ASSERT_TRUE(settle());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, ConfigureNotify);
  EXPECT_EQ(got[0].xconfigure.x, 7);
  EXPECT_EQ(got[0].xconfigure.width, 77);
}

TEST_F(Loop, ARestrictedSleepPaintsAndKeepsKeysForLater) {
  setfocus(a, 1);
  calls().clear();
  events.clear();
  xtest::tap(input, XK_k);
  send_event(expose_of(a->window, 0, 0, 5, 5), ExposureMask);
  XSync(input, False);
  int exposed_during = 0;
  bool key_during = false;
  guitest::on_call() = [&](const guitest::Call &c) {
    note(c);
    if (c.who == "a.user" && c.number == GM_EXPOSE) ++exposed_during;
    if (c.who == "a.user" && c.number == GM_XEVENT) key_during = true;
  };
  // With -1 the sleep delivers exposures but holds back the key events; with 0, further down, keys
  // are delivered during the sleep as well.
  dosleep(100, -1);
  EXPECT_EQ(exposed_during, 1);
  EXPECT_FALSE(key_during) << "keys wait until the sleep ends";
  guitest::on_call() = [&](const guitest::Call &c) { note(c); };
  dispatch_pending_msg();
  EXPECT_TRUE(saw_key(XK_k, KeyPress));
  EXPECT_TRUE(saw_key(XK_k, KeyRelease));
  // Unrestricted, everything keeps running.
  xtest::tap(input, XK_j);
  dosleep(100, 0);
  EXPECT_TRUE(saw_key(XK_j, KeyRelease));
}

TEST_F(Loop, FlushAllGuimsgNestsElevenDeepAtMost) {
  int deepest = 0, calls_made = 0;
  guitest::on_call() = [&](const guitest::Call &c) {
    if (c.who != "a.user" || c.number != GM_INIT) return;
    deepest = std::max(deepest, flush_recurs);
    // Calls 1 to 29 each post one more message and call 30 posts none, which ends the recursion
    // with exactly 30 calls.
    if (++calls_made < 30) {
      post_msg(GM_INIT, nullptr, a, 0, 0);
      flush_all_guimsg();
    }
  };
  post_msg(GM_INIT, nullptr, a, 0, 0);
  flush_all_guimsg();
  // flush_recurs is read inside the handler, so it counts the flushes running at that moment. At
  // 11 a further flush returns without delivering, and the message just posted is picked up by a
  // flush already running.
  EXPECT_EQ(deepest, 11);
  EXPECT_EQ(calls_made, 30) << "the refused flushes leave the messages to the outer ones";
  EXPECT_EQ(flush_recurs, 0);
}

TEST_F(Loop, PerformExposureDeliversOnlyTheObjectsExposures) {
  gui_object *b = win(GUI_ZONE, "b", screen, 100, 10, 20, 20);
  // Creating b causes exposures of its own; they must be gone before the events below are sent, or
  // they would be counted too.
  ASSERT_TRUE(settle());
  post_msg(GM_INIT, nullptr, a, 0, 0);
  send_event(expose_of(a->window, 0, 0, 5, 5), ExposureMask);
  send_event(expose_of(b->window, 0, 0, 5, 5), ExposureMask);
  XSync(input, False);
  calls().clear();
  perform_exposure(a);
  EXPECT_EQ(of(GM_EXPOSE), (V{"a.user:0", "a.class:0", "screen.user:0", "screen.class:0"}));
  EXPECT_TRUE(of(GM_INIT).empty()) << "other messages stay queued";
  calls().clear();
  // Although a is passed, b's exposure is delivered as well. The GM_INIT posted at the start stays
  // queued through both calls until dispatch_pending_msg.
  perform_all_exposure(a);
  EXPECT_EQ(of(GM_EXPOSE).front(), "b.user:0");
  EXPECT_TRUE(of(GM_INIT).empty());
  dispatch_pending_msg();
  EXPECT_EQ(of(GM_INIT).front(), "a.user:0");
}

TEST_F(Loop, RedrawSendsTheWholeWindowAsOneExposure) {
  XRectangle box{};
  guitest::on_call() = [&](const guitest::Call &c) {
    if (c.who != "a.user" || c.number != GM_EXPOSE) return;
    const auto *ev = reinterpret_cast<const gui_xevent *>(c.lparam);
    box = XRectangle{ev->box_x, ev->box_y, static_cast<unsigned short>(ev->box_width),
                     static_cast<unsigned short>(ev->box_height)};
  };
  // Four times -1 stands for the whole window, here 60 by 40. The exposure is delivered before
  // redraw returns, so box can be checked at once.
  EXPECT_EQ(redraw(a, -1, -1, -1, -1), -1);
  EXPECT_EQ(box.width, 60);
  EXPECT_EQ(box.height, 40);
  // Hiding the screen is enough: a itself is not hidden, but it cannot be seen without its parent.
  i_hide(screen);
  EXPECT_EQ(redraw(a, -1, -1, -1, -1), 0) << "not visible";
}
}  // namespace
