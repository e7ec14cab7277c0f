// Image boxes under Xvfb: the image centred and its shadow read as pixels, the
// animation's size, delay and timer, a missing frame image, and the failures.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <string>

#include "guikit/g_geom.h"
#include "guikit/gevent.h"
#include "guikit/gimage.h"
#include "guikit/gimbox.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_screens.h"
#include "guikit/tests/image_samples.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/x_pixels.h"

namespace {

constexpr std::uint32_t RED = 0xff0000, BLUE = 0x0000ff;

// Each test gets a fresh tree of sample images and an open main screen. The functions under test
// report success as -1 and failure as 0, while add_attr_entry returns 0 on success.
class ImboxTest : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    add_section("IMAGE_BOX");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
              0);
    images = tree.path("images");
    // The path borrows the buffer of the member string, so images must not be changed while a test
    // can still load an image.
    pathimage = images.data();
    dirvusk = const_cast<char *>(tree.root().c_str());
    nomapplic = const_cast<char *>("t");
    // This delay applies to lists without a TIMEOUT of their own; the tests expect 150 for them
    // and 80 for a list that says "80".
    anim_timeout = 150;
    // The sizes differ so that the largest frame can be told from the first, yet both images cover
    // pixel (50, 30) when centred in a 100 x 60 box.
    tree.write("images/red.xpm", imgtest::plain_xpm(32, 32, "#ff0000"));
    tree.write("images/blue.xpm", imgtest::plain_xpm(48, 40, "#0000ff"));
    make_main();
  }
  // An opened box of 100 x 60 at (10, 10) of the main screen.
  gui_imbox *box(int shadow_flag) {
    // The name is fixed, so a second call in one test reopens the same box. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(i_open_imbox("box", main_screen, 10, 10, 100, 60, -1, shadow_flag), -1);
    return as_imbox(name_to_object("box", 0));
  }
  // A list of frames showing those images.
  static plist *frames(const char *name, std::initializer_list<const char *> images) {
    plist *list = create_list(name);
    plist_elem *last = nullptr;
    // The element just made is passed back to xpielem, which keeps the frames in the order given;
    // the first call passes null.
    for (const char *i : images) xmodaddprop(last = xpielem(last, list), "IMAGE", i);
    return list;
  }
  xtest::Image shot(gui_object *o) {
    // Drawing requests may still wait in the client's buffer; XSync sends them and waits until the
    // server has handled them, so the grab sees the finished picture.
    XSync(dpy, False);
    return xtest::grab(input, o->window);
  }
  // Milliseconds until timer 1 of the object is due; -1 when not armed.
  static long due_in(gui_object *o) {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Seconds and microseconds are subtracted apart, and a negative microsecond part corrects the
    // sum: from 10.950 to 11.030 gives 1000 - 920 = 80.
    for (gui_timer *t = timer_queue; t; t = t->next)
      if (t->obj == o && t->number == IMBOX_ANIM_TIMER)
        return static_cast<long>((t->sec - now.tv_sec) * 1000 + (t->usec - now.tv_usec) / 1000);
    return -1;
  }
  std::string images;
};

// Centring a 32 x 32 image in 100 x 60 leaves (100 - 32) / 2 = 34 on the left and (60 - 32) / 2 =
// 14 above, so its last pixel is (65, 45).
TEST_F(ImboxTest, ImageIsCentredAndFramedByItsShadow) {
  for (int shadow : {0, 1}) {
    SCOPED_TRACE(shadow);
    gui_imbox *b = box(shadow);
    ASSERT_NE(b, nullptr);
    gui_object *o = &b->header;
    EXPECT_EQ(o->width, 100);
    EXPECT_EQ(o->height, 60);
    ASSERT_EQ(set_image("box", "red"), -1);
    xtest::Image got = shot(o);
    // The image covers (34, 14) to (65, 45).
    EXPECT_EQ(got.at(34, 14), RED);
    EXPECT_EQ(got.at(65, 45), RED);
    EXPECT_NE(got.at(33, 14), RED);
    EXPECT_NE(got.at(66, 45), RED);
    // The shadow rectangle (32, 12, 36, 36): two pixels around the image.
    for (auto [x, y] : {std::pair{32, 12}, {33, 13}, {67, 47}, {66, 46}, {32, 47}, {67, 12}})
      EXPECT_EQ(got.at(x, y) != guitest::SCREEN_BACK, shadow == 1) << x << "," << y;
    // The shadow ends at 32 + 36 - 1 = 67 and 12 + 36 - 1 = 47, so these points lie just outside
    // it and keep the screen's colour in both rounds.
    for (auto [x, y] : {std::pair{31, 11}, {68, 48}, {31, 30}, {68, 30}})
      EXPECT_EQ(got.at(x, y), guitest::SCREEN_BACK) << x << "," << y;
  }
}

TEST_F(ImboxTest, SetImageFailures) {
  gui_imbox *b = box(0);
  ASSERT_EQ(set_image("box", "red"), -1);
  gui_image *red = b->image;
  // A missing image leaves the box its image; other kinds and unknown names fail.
  EXPECT_EQ(set_image("box", "nothing"), 0);
  // Comparing pointers shows that the failed call left the very same image in place.
  EXPECT_EQ(b->image, red);
  EXPECT_NE(logged().find("Bad end: Can't find nothing."), std::string::npos);
  EXPECT_EQ(set_image("main", "red"), 0);
  EXPECT_EQ(i_set_image(main_screen, "red"), 0);
  EXPECT_EQ(set_image("no_such_box", "red"), 0);
  // Reopening forgets the image.
  box(0);
  EXPECT_EQ(b->image, nullptr);
}

TEST_F(ImboxTest, OpeningAnotherKindIsReported) {
  // Earlier reports are dropped so that the count of two below covers these two calls alone.
  testhooks::clear();
  EXPECT_EQ(i_open_imbox("main", main_screen, 0, 0, 10, 10, -1, 0), 0);
  EXPECT_EQ(i_open_imbox("orphan", nullptr, 0, 0, 10, 10, -1, 0), 0);
  // ASSERT stops the test here, as indexing a shorter list of reports would be undefined.
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[0].key, "OPEN_IMBOX");
  EXPECT_EQ(testhooks::reports()[0].text, "Can't open image box `main'");
  EXPECT_EQ(testhooks::reports()[1].text, "Can't open image box `orphan'");
}

TEST_F(ImboxTest, BoxIsTheLastChildOfTheTopScreen) {
  gui_object *b = &box(0)->header;
  EXPECT_EQ(b->class_proc, imbox_proc);
  // The siblings are walked to the end; with no children last stays null and the comparison fails
  // instead of crashing.
  gui_object *last = screen_first_child(main_screen);
  while (last && last->next_sibling) last = last->next_sibling;
  EXPECT_EQ(last, b);
}

// The shadow adds two pixels on each side to the largest frame: 48 + 4 = 52 wide and 40 + 4 = 44
// high.
TEST_F(ImboxTest, AnimationSizeIsTheLargestFrame) {
  frames("anim", {"red", "blue"});
  struct Case {
    int shadow, width, height;
  } cases[] = {{0, 48, 40}, {1, 52, 44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shadow);
    gui_imbox *b = box(c.shadow);
    ASSERT_EQ(init_anim("box", "anim", 1), -1);
    EXPECT_EQ(b->anim_width, c.width);
    EXPECT_EQ(b->anim_height, c.height);
    EXPECT_EQ(b->delay, 150u);  // the ANIMATION time-out
    EXPECT_NE(b->pixmap, 0u);
    EXPECT_EQ(due_in(&b->header), -1);  // loaded, not started
  }
}

// With a single frame there is nothing to step to, so start_anim succeeds but leaves the timer
// unarmed.
TEST_F(ImboxTest, OneFrameArmsNoTimer) {
  frames("still", {"red"});
  gui_imbox *b = box(0);
  ASSERT_EQ(init_anim("box", "still", 1), -1);
  EXPECT_EQ(start_anim("box"), -1);
  EXPECT_EQ(timer_armed(&b->header, IMBOX_ANIM_TIMER), 0);
}

TEST_F(ImboxTest, LoadFailures) {
  frames("ghosts", {"nothing", "none"});
  create_list("empty");
  gui_imbox *b = box(0);
  EXPECT_EQ(init_anim("box", "", 1), 0);
  EXPECT_EQ(re_init_anim("box", "", 1), 0);
  EXPECT_EQ(init_anim("box", "no_such_list", 0), 0);
  EXPECT_EQ(init_anim("box", "ghosts", 1), 0);  // no image for the first frame
  EXPECT_EQ(init_anim("box", "empty", 1), 0);
  // After the failed loads the box must hold neither a list nor a current frame, which is what
  // makes the calls below fail.
  EXPECT_EQ(b->frames, nullptr);
  EXPECT_EQ(b->current, nullptr);
  EXPECT_EQ(init_anim("no_such_box", "ghosts", 0), 0);
  // Without frames the animation operations fail.
  EXPECT_EQ(stop_anim("box"), 0);
  EXPECT_EQ(set_anim_timeout("box", 40), 0);
}

TEST_F(ImboxTest, ListTimeoutStepsAndSetAnimTimeoutChangesItAtOnce) {
  xlmodprop(frames("anim", {"red", "blue"}), "TIMEOUT", "80");
  gui_imbox *b = box(0);
  b->header.user_proc = guitest::user_proc;
  // Unlike init_anim, re_init_anim also starts the animation: the first frame is drawn and the
  // timer armed before it returns.
  ASSERT_EQ(re_init_anim("box", "anim", 1), -1);
  EXPECT_EQ(b->delay, 80u);
  long due = due_in(&b->header);
  // Some time passes between arming and reading the timer, so the test accepts a range of 20 ms
  // below the delay.
  EXPECT_GT(due, 60);
  EXPECT_LE(due, 80);
  // The first frame is drawn, the second comes next.
  EXPECT_EQ(shot(&b->header).at(50, 30), RED);
  // The current element is the frame to be drawn next, not the one on screen.
  EXPECT_EQ(b->current, b->frames->elems->next);
  // The pending timer is armed anew with the new delay; otherwise up to 80 ms could still remain.
  ASSERT_EQ(set_anim_timeout("box", 40), -1);
  due = due_in(&b->header);
  EXPECT_GT(due, 20);
  EXPECT_LE(due, 40);
  // The loop brings the next step: the blue frame, and the timer armed again.
  ASSERT_TRUE(run_until([&] { return b->current == b->frames->elems; }));
  EXPECT_TRUE(saw("box.user", GM_TIMER));
  EXPECT_EQ(shot(&b->header).at(50, 30), BLUE);
  EXPECT_GT(due_in(&b->header), 0);
  EXPECT_EQ(stop_anim("box"), -1);
  EXPECT_EQ(due_in(&b->header), -1);
}

// The first round, without a stop, proves that the queued message would advance the animation; the
// second shows that stop_anim removes it.
TEST_F(ImboxTest, StopAnimDropsTheQueuedTimer) {
  frames("anim", {"red", "blue"});
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    gui_imbox *b = box(0);
    b->header.user_proc = guitest::user_proc;
    ASSERT_EQ(init_anim("box", "anim", 1), -1);
    ASSERT_EQ(start_anim("box"), -1);
    // The timer falls due and its GM_TIMER waits in the queue.
    timeval later{};
    gettimeofday(&later, nullptr);
    // Passing a time one second ahead makes the 150 ms timer due without any waiting.
    later.tv_sec += 1;
    ASSERT_EQ(get_pending_timers(&later), 1);
    if (stop) {
      EXPECT_EQ(stop_anim("box"), -1);
    }
    // Clearing the recorded calls makes saw() answer only for the dispatch that follows.
    guitest::calls().clear();
    dispatch_pending_msg();
    EXPECT_EQ(saw("box.user", GM_TIMER), !stop);
    EXPECT_EQ(b->current == b->frames->elems->next, !stop);
    // The step handled in the first round may have armed the timer again, so it is stopped before
    // the box is reopened.
    stop_anim("box");
  }
}

TEST_F(ImboxTest, MissingFrameImageShowsThePreviousOne) {
  frames("anim", {"red", "nothing", "blue"});
  gui_imbox *b = box(0);
  ASSERT_EQ(init_anim("box", "anim", 1), -1);
  plist_elem *first = b->frames->elems, *second = first->next;
  // Loading stores each frame's image pointer in the word of its IMAGE_ID property; a frame whose
  // image is missing gets the pointer of the frame before it.
  gui_image *red = reinterpret_cast<gui_image *>(xgetpnode(first, "IMAGE_ID")->word);
  EXPECT_EQ(reinterpret_cast<gui_image *>(xgetpnode(second, "IMAGE_ID")->word), red);
  // Each refresh_anim call draws one frame, so red shows twice: once for itself and once for the
  // missing second frame.
  for (std::uint32_t colour : {RED, RED, BLUE}) {
    refresh_anim(&b->header);
    EXPECT_EQ(shot(&b->header).at(50, 30), colour);
  }
  stop_anim("box");
  // Unlinking the frames' images leaves them in the cache.
  const int uses = red->use_count;
  free_anim("box");
  // The list and its elements outlive free_anim, which takes away only the IMAGE_ID link, so first
  // can still be read here.
  EXPECT_EQ(xgetpnode(first, "IMAGE_ID"), nullptr);
  EXPECT_EQ(red->use_count, uses);
}

}  // namespace

namespace {

TEST_F(ImboxTest, OpenImboxPlacesTheBoxByTwoDots) {
  guitest::make_dot("d1", 1, 2);
  guitest::make_dot("d2", 3, 4);
  ASSERT_EQ(add_attr_entry(1, "BIG", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
  int x = 0, y = 0, w = 0, h = 0;
  // The expected rectangle comes from get_box with the same dots, so the test does not depend on
  // the font's cell size.
  ASSERT_EQ(get_box("main", "d1", "d2", &x, &y, &w, &h), -1);
  create_list("plain");
  // ATTRIB picks entry 1 of the IMAGE_BOX section; a list without it gives the box its parent
  // screen's attribute.
  xlmodprop(create_list("chosen"), "ATTRIB", "1");
  struct Case {
    const char *name, *list;
    int attr;
  } cases[] = {{"plain_box", "plain", as_screen(main_screen)->attribute},
               {"chosen_box", "chosen", rel_get_attr_num("IMAGE_BOX", 1)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_imbox(c.name, "main", c.list, "d1", "d2", 0), -1);
    gui_imbox *b = as_imbox(name_to_object(c.name, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((std::vector<int>{b->header.x, b->header.y, b->header.width, b->header.height}),
              (std::vector<int>{x, y, w, h}));
    EXPECT_EQ(b->attribute, c.attr);
    EXPECT_NE(b->header.flags & OBJ_SHOWN, 0u);
  }
  // The two expected attributes must differ, or the cases above could not tell which rule had been
  // applied.
  EXPECT_NE(rel_get_attr_num("IMAGE_BOX", 1), as_screen(main_screen)->attribute);
  // An unknown parent, an unknown dot or list fail without a box.
  EXPECT_EQ(open_imbox("lost", "no_such_parent", "plain", "d1", "d2", 0), 0);
  EXPECT_EQ(open_imbox("lost", "main", "plain", "no_dot", "d2", 0), 0);
  EXPECT_EQ(open_imbox("lost", "main", "no_such_list", "d1", "d2", 0), 0);
  // The three failed calls share one name, so a single lookup shows that none of them left a box
  // behind.
  EXPECT_EQ(name_to_object("lost", 0), nullptr);
}

}  // namespace
