// The restore as a person starts it: the real xokumen program on Xvfb, a clone
// logged in to the stand-in behind a real daemon. The start-restore screen comes
// from the server window's Backup menu; a path is added by its Add button, a
// redirection typed into its zones (its question answered yes), the options chosen
// and confirmed in their window, then the tapes and the start by their buttons; the
// restore monitor follows the job to its end, as the backup monitor follows a
// backup started from its screen. The requests are checked in the stand-in's log,
// the options and the monitors' last lines on the screen. Every case runs without a
// window manager and under twm.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
#include "testsupport/screen_shots.h"
#include "testsupport/x_pixels.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using journaltest::item;

const char *const PATH = "127.0.0.1:/data/a.txt";

class RestoreByHand : public consoletest::DrivenConsoleBothWays {
 protected:
  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      standintest::AsRoot root;
      seed("tapes", item({{"TPID", "1"}, {"NAME", "TAPE1"}}));
      seed("stored", item({{"FULLNAME", PATH}, {"TPID", "1"}, {"BKSID", "5"}, {"BKDATE", "1700000000"}}));
      // The restore runs for one state request; the next one is refused.
      seed("jobscript", item({{"STEP", "running"}}));
    }
    start_logged_in();
  }

  std::string log_path() { return tree.path("standin/requests.log"); }

  // The start-restore screen by the server window's Backup menu: it opens inside the
  // console's first window.
  Window open_start_restore() {
    main_ = tour::wait_window("Okumen");
    EXPECT_NE(main_, 0u) << console_output();
    const std::vector<Window> before = viewable();
    press_in_corner(server_, 1);
    tour::menu_item(XK_b, XK_t);
    Window restore = 0;
    EXPECT_TRUE(tour::wait_for([&] { return (restore = new_screen(main_, before)) != 0; })) << console_output();
    if (restore) tour::wait_drawn(restore);
    return restore;
  }

  // A button of the screen's lowest row once the screen is drawn (its zone with the
  // keys blinks: the whole display never holds still).
  static void press_button(Window screen, size_t index, size_t count) {
    tour::wait_drawn(screen);
    click_button(screen, index, count, false);
  }

  // The path added by the screen's Add button and typed into the value prompt (a
  // screen of the first window; its zone has the keys).
  void add_path(Window restore, const std::string &path) {
    const std::vector<Window> before = viewable();
    press_button(restore, 0, 5);
    Window prompt = 0;
    ASSERT_TRUE(tour::wait_for([&] { return (prompt = new_screen(main_, before)) != 0; })) << console_output();
    tour::wait_drawn(prompt);
    tour::point_into(prompt, 20, 20);
    type_text(path);
    tour::tap(XK_Return);
    ASSERT_TRUE(tour::wait_for([&] { return !viewable_now(prompt); })) << "the prompt stays";
  }
  static bool viewable_now(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(tour::dpy, w, &a) && a.map_state == IsViewable;
  }

  // The screen's zones of a text line, top to bottom (the source, the destination).
  static std::vector<Window> zones(Window screen) {
    std::vector<tour::Placed> found;
    for (const tour::Placed &p : tour::viewable_inside(screen))
      if (p.height >= 10 && p.height <= 40 && p.width >= 200) found.push_back(p);
    std::sort(found.begin(), found.end(), [](const tour::Placed &a, const tour::Placed &b) { return a.y < b.y; });
    std::vector<Window> out;
    for (const tour::Placed &p : found) out.push_back(p.window);
    return out;
  }
  static void type_into(Window zone, const std::string &text) {
    tour::click_in_place(zone);
    type_text(text);
  }

  // The Tapes button (the screen's OK); the tapes screen that replaces it.
  Window tapes_screen(Window restore, bool question) {
    const std::vector<Window> before = viewable();
    const size_t asked = lines_of("OKURST_LIST_TAPE");
    press_button(restore, 4, 5);
    if (question) {
      const Window q = tour::wait_window("Question");
      EXPECT_NE(q, 0u) << "no redirection question\n" << console_output();
      if (!q) {
        // What the screen showed instead, for the one who looks into it.
        const std::string shot = std::string(OKU_BINARY_DIR) + "/restore_no_question.ppm";
        standintest::AsRoot root;
        if (xtest::write_top_level(tour::dpy, restore, shot)) ADD_FAILURE() << "the screen as it was: " << shot;
        return 0;
      }
      tour::wait_drawn(q);
      tour::point_into(q, 10, 10);
      tour::tap(XK_y);
    }
    Window tapes = 0;
    EXPECT_TRUE(tour::wait_for([&] { return (tapes = new_screen(main_, before)) != 0; })) << console_output();
    EXPECT_NE(tour::wait_request(log_path(), "OKURST_LIST_TAPE", asked), "") << requests();
    if (tapes) tour::wait_drawn(tapes);
    return tapes;
  }

  // The Start button of the tapes screen; the launch request's line.
  std::string start(Window tapes, const char *trans) {
    const size_t sent = lines_of(trans);
    press_button(tapes, 2, 3);
    return tour::wait_request(log_path(), trans, sent);
  }

  // A restore of the seeded path started from its screens: the start-restore screen,
  // its tapes screen and the monitor that opens on the job.
  struct Started {
    Window restore = 0, tapes = 0, monitor = 0;
  };
  void start_restore_of_path(Started &job) {
    job.restore = open_start_restore();
    ASSERT_NE(job.restore, 0u);
    ASSERT_NO_FATAL_FAILURE(add_path(job.restore, PATH));
    job.tapes = tapes_screen(job.restore, false);
    ASSERT_NE(job.tapes, 0u);
    const std::vector<Window> before = viewable();
    ASSERT_NE(start(job.tapes, "OKURST_EXEC"), "");
    job.monitor = opened("Restore", before);
    ASSERT_NE(job.monitor, 0u);
  }

  // The window of that title when it opens on its own, else the screen that opened
  // inside the first window since `before`.
  Window opened(const char *title, const std::vector<Window> &before) {
    Window w = 0;
    EXPECT_TRUE(tour::wait_for([&] {
      return (w = tour::find_window(DefaultRootWindow(tour::dpy), title)) != 0 || (w = new_screen(main_, before)) != 0;
    })) << title << "\n" << console_output();
    if (w) tour::wait_drawn(w);
    return w;
  }

  static void click_control(Window screen, size_t index) {
    const std::vector<tour::Placed> c = controls(screen);
    ASSERT_LT(index, c.size());
    tour::click_in_place(c[index].window, 7, c[index].height / 2);
    tour::wait_drawn(screen);
  }
  // The check once it holds, or its last failure after the waiting limit (the
  // console draws what it was given in its own time).
  template <class Check>
  static ::testing::AssertionResult eventually(Check check) {
    ::testing::AssertionResult result = check();
    tour::wait_for([&] { return static_cast<bool>(result = check()); });
    return result;
  }
  // The reference image of the test's folder.
  static std::string reference(const char *name) {
    return std::string(OKU_SOURCE_DIR "/console/xokumen/tests/refs/") + name;
  }
  static ::testing::AssertionResult looks_like(Window w, const char *name) {
    return xtest::window_matches(tour::dpy, w, reference(name));
  }
  // The screen's controls as they are drawn, one under the other, each without its
  // edge (where the keyboard focus is framed).
  static ::testing::AssertionResult controls_look_like(Window screen, const char *name) {
    std::vector<xtest::Image> parts;
    int width = 0, height = 0;
    for (const tour::Placed &c : controls(screen)) {
      parts.push_back(xtest::grab(tour::dpy, c.window, 2, 2, c.width - 4, c.height - 4));
      width = std::max(width, parts.back().width);
      height += parts.back().height;
    }
    xtest::Image all;
    all.width = width;
    all.height = height;
    all.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    int top = 0;
    for (const xtest::Image &part : parts) {
      for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) all.set(x, top + y, part.at(x, y));
      top += part.height;
    }
    return xtest::matches_reference(all, reference(name));
  }

  // Once the server refused a state request, the monitor's status line says why (as
  // its reference shows) and the polling stops: two periods go by without a request.
  void expect_ended(Window monitor, const char *reference_name) {
    ASSERT_TRUE(tour::wait_for([&] {
      for (const std::string &l : tour::log_lines(log_path(), "OKUBKP_STAT"))
        if (l.find("-> 2") != std::string::npos) return true;
      return false;
    })) << requests();
    const Window status = status_line(monitor);
    EXPECT_TRUE(eventually([&] { return looks_like(status, reference_name); }));
    const size_t polls = lines_of("OKUBKP_STAT");
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    tour::wait_for([&] { return std::chrono::steady_clock::now() >= quiet; });
    EXPECT_EQ(lines_of("OKUBKP_STAT"), polls) << "polling goes on\n" << requests();
  }

  // The monitor's status line: its lowest control as wide as half the window.
  static Window status_line(Window monitor) {
    XWindowAttributes top;
    if (!XGetWindowAttributes(tour::dpy, monitor, &top)) return 0;
    Window line = 0;
    int lowest = -1;
    for (const tour::Placed &p : tour::viewable_inside(monitor))
      if (p.height >= 10 && p.height <= 40 && p.width >= top.width / 2 && p.y > lowest) {
        lowest = p.y;
        line = p.window;
      }
    return line;
  }

  Window main_ = 0;
};

TEST_P(RestoreByHand, ARedirectionTypedOnTheScreenAndConfirmedTravelsWithTheRestore) {
  const Window restore = open_start_restore();
  ASSERT_NE(restore, 0u);
  ASSERT_NO_FATAL_FAILURE(add_path(restore, PATH));
  const std::vector<Window> z = zones(restore);
  ASSERT_GE(z.size(), 2u);
  type_into(z[0], "127.0.0.1:/srv");
  type_into(z[1], "127.0.0.1:/srv/restored");
  // No path begins with the source: the question, answered yes.
  const Window tapes = tapes_screen(restore, true);
  ASSERT_NE(tapes, 0u);
  const std::string listed = tour::log_lines(log_path(), "OKURST_LIST_TAPE").back();
  for (const std::string &line : {listed, start(tapes, "OKURST_EXEC")}) {
    EXPECT_NE(line.find("s_trcsrc=\"127.0.0.1:/srv\""), std::string::npos) << line;
    EXPECT_NE(line.find("s_trcdest=\"127.0.0.1:/srv/restored\""), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("FULLNAME=\"") + PATH + "\""), std::string::npos) << line;
  }
  // The question was asked once, at the screen's OK.
  EXPECT_EQ(tour::find_window(DefaultRootWindow(tour::dpy), "Question"), 0u);
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}


// The options window: the owners and the job's type are choices of one, drawn as
// radio buttons; OK stores the choice and the restore sends it, Escape discards
// what was changed since.
TEST_P(RestoreByHand, TheOptionsAreChosenAsRadioButtonsConfirmedByOkAndSent) {
  const Window restore = open_start_restore();
  ASSERT_NE(restore, 0u);
  ASSERT_NO_FATAL_FAILURE(add_path(restore, PATH));
  std::vector<Window> before = viewable();
  press_button(restore, 3, 5);
  Window options = opened("Restore options", before);
  ASSERT_NE(options, 0u);
  // Times, permissions, owners by name, newer files, ACL, restore; no level.
  EXPECT_TRUE(eventually([&] { return controls_look_like(options, "restore_options_default.ppm"); }));
  // Owners by number, then the verification and its second level.
  click_control(options, 3);
  click_control(options, 8);
  click_control(options, 10);
  EXPECT_TRUE(eventually([&] { return controls_look_like(options, "restore_options_verify.ppm"); }));
  press_button(options, 0, 2);
  ASSERT_TRUE(tour::wait_for([&] { return !viewable_now(options); })) << "OK leaves the window open";

  // Opened again: it shows what OK stored; a change discarded by Escape.
  before = viewable();
  press_button(restore, 3, 5);
  options = opened("Restore options", before);
  ASSERT_NE(options, 0u);
  EXPECT_TRUE(eventually([&] { return controls_look_like(options, "restore_options_verify.ppm"); }));
  click_control(options, 5);
  tour::point_into(options, 10, 10);
  tour::tap(XK_Escape);
  ASSERT_TRUE(tour::wait_for([&] { return !viewable_now(options); })) << "Escape leaves the window open";

  // 4379 with the owners by number (0x0004 for 0x0008), the verification (0x0200
  // for 0x0100) at its second level (0x0800): the first level of checking.
  const Window tapes = tapes_screen(restore, false);
  ASSERT_NE(tapes, 0u);
  const std::string exec = start(tapes, "OKURST_EXEC_VERIFY");
  EXPECT_NE(exec.find("s_rstcr=\"6679\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("} I:1 -> 0"), std::string::npos) << exec;
  EXPECT_EQ(lines_of("OKURST_EXEC "), 0u) << requests();
}

// The restore monitor once the job has ended: the refused state request stops the
// polling and the status line says why, over the last values.
TEST_P(RestoreByHand, TheMonitorShowsTheEndOfTheJob) {
  Started job;
  ASSERT_NO_FATAL_FAILURE(start_restore_of_path(job));
  expect_ended(job.monitor, "restore_monitor_ended_status.ppm");
}

// The start-restore screen closes once the restore is started: the tapes screen,
// left afterwards by Escape on the first window, leaves the first window empty; the
// start-restore screen used to come back with the paths already sent.
TEST_P(RestoreByHand, TheStartedRestoreLeavesNoScreenBehindTheTapes) {
  Started job;
  ASSERT_NO_FATAL_FAILURE(start_restore_of_path(job));
  const Window restore = job.restore, tapes = job.tapes;
  EXPECT_FALSE(viewable_now(restore));
  // The monitor's opening done (it asks the job's state once open): the keys it takes
  // then are given back by the click below.
  ASSERT_TRUE(tour::wait_for([&] { return lines_of("OKUBKP_STAT") > 0; })) << requests();
  const auto opened = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  tour::wait_for([&] { return std::chrono::steady_clock::now() >= opened; });
  // The first window's lower left corner: empty, and beside the monitor.
  XWindowAttributes first;
  ASSERT_TRUE(XGetWindowAttributes(tour::dpy, main_, &first));
  press_at(main_, 10, first.height - 10);
  tour::tap(XK_Escape);
  ASSERT_TRUE(tour::wait_for([&] { return !viewable_now(tapes); })) << "Escape leaves the tapes screen open";
  const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  tour::wait_for([&] { return std::chrono::steady_clock::now() >= later; });
  EXPECT_FALSE(viewable_now(restore)) << "the start-restore screen came back";
  EXPECT_EQ(lines_of("OKURST_EXEC"), 1u) << requests();
}

// The same end seen on the backup monitor: a backup started from its screen by
// keys (Return from zone to zone), the monitor opened on the job.
class BackupByHand : public RestoreByHand {
 protected:
  void SetUp() override {
    RestoreByHand::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    seed("pools", item({{"PLID", "1"}, {"NAME", "default"}}) + item({{"PLID", "3"}, {"NAME", "daily"}}));
    seed("backups", item({{"BKSID", "2a"}, {"SKID", "5"}, {"SK_NAME", "home"}, {"DATE", "1700000000"}}));
    seed("drivepacks", item({{"DKID", "4"}, {"NAME", "pack4"}, {"DRVID", "1"}}));
    seed("savepacks", item({{"SKID", "5"}, {"NAME", "home"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "drive1"}}));
  }
};

TEST_P(BackupByHand, TheMonitorShowsTheEndOfTheJob) {
  press_in_corner(server_, 1);
  tour::menu_item(XK_b, XK_s);
  const Window start = tour::wait_window("Start a backup");
  ASSERT_NE(start, 0u) << console_output();
  ASSERT_TRUE(wait_requests({"BKP_LIST_SOME"})) << requests();
  ASSERT_TRUE(wait_requests({"DK_LIST_ALL"})) << requests();
  // Until the backup is asked for, or a while has gone by (a bounded wait).
  const auto sent_within = [&](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    tour::wait_for([&] { return lines_of("OKUBKP_EXEC") > 0 || std::chrono::steady_clock::now() >= end; });
  };
  // The caches' answers drawn into the screen's zones.
  sent_within(std::chrono::seconds(1));
  tour::wait_drawn(start);
  // The retention: the zone under the savepack's, as far left and half as wide.
  const std::vector<Window> rows = tour::children_by_row(start);
  ASSERT_FALSE(rows.empty());
  const auto place = [](Window w) {
    tour::Placed p{w, 0, 0, 0, 0};
    XWindowAttributes a;
    Window child;
    if (XGetWindowAttributes(tour::dpy, w, &a)) p.width = a.width;
    XTranslateCoordinates(tour::dpy, w, DefaultRootWindow(tour::dpy), 0, 0, &p.x, &p.y, &child);
    return p;
  };
  const tour::Placed first = place(rows.front());
  Window retention = 0;
  for (Window w : rows) {
    const tour::Placed p = place(w);
    if (!retention && std::abs(p.x - first.x) <= 2 && p.width < first.width / 2) retention = w;
  }
  ASSERT_NE(retention, 0u);
  tour::click_in_place(retention);
  tour::type("7");
  // Return goes from zone to zone; on the last one it confirms the screen. Each key is
  // given time to move the focus before the next one (a loaded machine takes longer).
  for (int i = 0; i < 30 && !lines_of("OKUBKP_EXEC"); ++i) {
    tour::tap(XK_Return);
    sent_within(std::chrono::milliseconds(800));
  }
  ASSERT_TRUE(wait_requests({"OKUBKP_EXEC"})) << requests();
  const Window monitor = tour::wait_window("Backup monitor");
  ASSERT_NE(monitor, 0u) << console_output();
  expect_ended(monitor, "backup_monitor_ended_status.ppm");
}

INSTANTIATE_TEST_SUITE_P(Console, RestoreByHand, ::testing::Values(false, true), consoletest::window_manager);
INSTANTIATE_TEST_SUITE_P(Console, BackupByHand, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
