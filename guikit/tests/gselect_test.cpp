// The PRIMARY selection under Xvfb, with a second client of the test's own that
// converts it into a window of its own: the text as STRING, the list of targets,
// another target refused, an old client naming no property, a range given backwards
// and one longer than the selection holds; and the text read back from a
// SelectionNotify, STRING or not.
#include <gtest/gtest.h>
#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/gselect.h"
#include "guikit/tests/gui_world.h"
#include "runtime/memory.h"

namespace {
using guitest::calls;

// The owner lives on the toolkit's connection dpy and the requestor on the separate connection
// input, so a conversion goes through the X server as it would between two programs. Both ends run
// in this one process, which is why a wait has to keep the toolkit's side running.
class SelectTest : public guitest::World {
 protected:
  gui_object *owner = nullptr;
  Window requestor = 0;

  void SetUp() override {
    World::SetUp();
    owner = alloc_xobject(GUI_ZONE, "owner", sizeof(gui_zone));
    ASSERT_NE(owner, nullptr);
    guitest::make_editable(owner);
    // In these calls -1 is the result for success, here as in the selection functions tested
    // below.
    ASSERT_EQ(create_window(owner, root, 10, 10, 50, 20, -1, ExposureMask, nullptr), -1);
    // The zones answer requests; here the owner's procedure does.
    owner->class_proc = [](gui_object *o, int n, gui_object *, gui_object *, unsigned short, intptr_t l) {
      auto *ev = reinterpret_cast<gui_xevent *>(l);
      // The message number is tested first: l is read as an event pointer only for GM_XEVENT,
      // since another message may carry a plain number there.
      if (n != GM_XEVENT || !ev || ev->event.type != SelectionRequest) return 0;
      return i_fill_select(o, &ev->event);
    };
    io_object(owner);
    i_show(owner);
    // Never mapped: the window only holds properties and receives SelectionNotify, which the
    // server delivers without any event mask. The XSync makes it exist on the server before
    // another connection uses its id.
    requestor = XCreateSimpleWindow(input, DefaultRootWindow(input), 0, 0, 10, 10, 0, 0, 0);
    XSync(input, False);
  }
  void TearDown() override {
    // Done while the owner still exists, ahead of the base class's own tear-down.
    i_clear_select(owner);
    World::TearDown();
  }

  // With notified false no answer came in time; with notified true and property None the owner
  // refused. In both cases the remaining fields keep their defaults. Data of format 8 lands in
  // bytes, of format 32 in atoms.
  struct Answer {
    bool notified = false;
    Atom property = None, type = None;
    int format = 0;
    std::string bytes;
    std::vector<Atom> atoms;
  };
  // Atoms are numbered by the server, so one interned on input equals the same name interned on
  // dpy.
  Atom atom(const char *name) { return XInternAtom(input, name, False); }
  // The second client converts PRIMARY to the target into the property (None:
  // none named) and reads what the owner answered.
  Answer convert(Atom target, Atom property) {
    Answer a;
    XConvertSelection(input, XA_PRIMARY, target, property, requestor, CurrentTime);
    XSync(input, False);
    XEvent ev;
    // The wait polls with a call that does not block: the owner answers from this same process, so
    // sleeping in XNextEvent would wait for an answer that could not be produced.
    bool got = run_until([&] {
      sync_all();
      return XCheckTypedWindowEvent(input, requestor, SelectionNotify, &ev) == True;
    });
    if (!got) return a;
    a.notified = true;
    a.property = ev.xselection.property;
    EXPECT_EQ(ev.xselection.target, target);
    // A refusal names no property, and asking the server for property None would be a protocol
    // error.
    if (a.property == None) return a;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    // True deletes the property once it has been read to its end, so the next conversion into the
    // same name cannot pick up old data. The length counts 32-bit units: 4096 of them are 16384
    // bytes, well over the longest text used here.
    XGetWindowProperty(input, requestor, a.property, 0, 4096, True, AnyPropertyType, &a.type, &a.format, &n,
                       &after, &data);
    if (data && a.format == 8) a.bytes.assign(reinterpret_cast<char *>(data), n);
    if (data && a.format == 32)
      for (unsigned long i = 0; i < n; ++i) a.atoms.push_back(static_cast<Atom>(reinterpret_cast<long *>(data)[i]));
    if (data) XFree(data);
    return a;
  }
};

TEST_F(SelectTest, TheOwnerAnswersByTarget) {
  // The ends are given backwards and the higher one is exclusive: 5 and 2 select the indices 2, 3
  // and 4.
  ASSERT_EQ(i_set_select(owner, "Hello world", 5, 2), -1);
  EXPECT_EQ(XGetSelectionOwner(input, XA_PRIMARY), owner->window);

  Answer text = convert(XA_STRING, atom("P"));
  ASSERT_TRUE(text.notified);
  EXPECT_EQ(text.property, atom("P"));
  EXPECT_EQ(text.type, XA_STRING);
  EXPECT_EQ(text.format, 8);
  EXPECT_EQ(text.bytes, "llo") << "characters 2 to 4";

  Answer targets = convert(atom("TARGETS"), atom("P"));
  ASSERT_TRUE(targets.notified);
  EXPECT_EQ(targets.type, XA_ATOM);
  EXPECT_EQ(targets.atoms, (std::vector<Atom>{atom("TARGETS"), XA_STRING}));

  // The refusal must still be notified, or the asking client would wait for nothing.
  Answer utf8 = convert(atom("UTF8_STRING"), atom("P"));
  ASSERT_TRUE(utf8.notified);
  EXPECT_EQ(utf8.property, static_cast<Atom>(None)) << "refused";

  // An old client names no property: the answer goes into the target's name.
  Answer old = convert(XA_STRING, None);
  ASSERT_TRUE(old.notified);
  EXPECT_EQ(old.property, XA_STRING);
  EXPECT_EQ(old.bytes, "llo");
}

TEST_F(SelectTest, RangesAndTheEmptySelection) {
  const std::string long_text(1500, 'x');
  // The fields a and b are passed as they stand, result is what i_set_select returns, and offered
  // is what the second client then reads.
  struct Case {
    const char *what;
    const char *text;
    int a, b;
    int result;
    std::string offered;
  };
  // An end past the text is cut to its length: 1 to 10 in "abc" becomes 1 to 3, "bc". A negative
  // start is not raised to 0, which would give "ab", but empties the selection. An emptied or
  // shortened selection still returns -1.
  const Case cases[] = {
      {"forwards", "abcdef", 1, 4, -1, "bcd"},
      {"equal ends", "abcdef", 3, 3, -1, ""},
      {"past the end", "abc", 1, 10, -1, "bc"},
      {"negative: emptied", "abc", -1, 2, -1, ""},
      {"longer than the selection holds", long_text.c_str(), 0, 1500, -1, std::string(SELECT_MAX, 'x')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A known text goes in first, so a call that left the selection untouched would show up as
    // "zz", even where the expected text is empty.
    i_set_select(owner, "zz", 0, 2);
    EXPECT_EQ(i_set_select(owner, c.text, c.a, c.b), c.result);
    Answer got = convert(XA_STRING, atom("P"));
    // An empty selection is answered too, with no bytes, rather than left without a notification.
    ASSERT_TRUE(got.notified);
    EXPECT_EQ(got.bytes, c.offered);
  }
  i_set_select(owner, "abc", 0, 3);
  EXPECT_EQ(i_clear_select(owner), -1);
  // Only the bytes are compared, so this holds whether the conversion is refused or answered with
  // an empty text.
  EXPECT_EQ(convert(XA_STRING, atom("P")).bytes, "");
}

TEST_F(SelectTest, ReadingTheConvertedText) {
  Atom buffer = XInternAtom(dpy, "XM_BUFFER", False);
  // No second client takes part here: the test writes the property on the owner's window itself
  // and makes up the event that would announce it.
  auto notify = [&](Atom property) {
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.requestor = owner->window;
    ev.xselection.selection = XA_PRIMARY;
    ev.xselection.target = XA_STRING;
    ev.xselection.property = property;
    return ev;
  };
  auto put = [&](Atom type, const std::string &bytes) {
    XChangeProperty(dpy, owner->window, buffer, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    XSync(dpy, False);
  };
  put(XA_STRING, "pasted");
  XEvent ev = notify(buffer);
  char *text = i_get_select(owner, &ev);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "pasted");
  // The returned text belongs to the caller and goes back through the toolkit's own xmfree.
  xmfree(text);
  int n = 0;
  Atom *props = XListProperties(dpy, owner->window, &n);
  for (int i = 0; i < n; ++i) EXPECT_NE(props[i], buffer) << "deleted after the read";
  if (props) XFree(props);

  // At most 256 32-bit units are read.
  put(XA_STRING, std::string(2000, 'q'));
  text = i_get_select(owner, &ev);
  ASSERT_NE(text, nullptr);
  // 256 units of 4 bytes are 1024 characters, so the last 976 of the 2000 are not returned.
  EXPECT_EQ(std::string(text), std::string(1024, 'q'));
  xmfree(text);

  // PropModeReplace in put drops whatever the previous case may have left in the property.
  put(XInternAtom(dpy, "UTF8_STRING", False), "utf");
  EXPECT_EQ(i_get_select(owner, &ev), nullptr);
  // The type is logged as its atom number, and nitems=3 counts the bytes of "utf".
  EXPECT_NE(logged().find("Bad type: " + std::to_string(XInternAtom(dpy, "UTF8_STRING", False)) + ", nitems=3"),
            std::string::npos);

  XEvent refused = notify(None);
  EXPECT_EQ(i_get_select(owner, &refused), nullptr);
}

TEST_F(SelectTest, PasteFromAnotherClient) {
  // The second client owns PRIMARY and answers the toolkit's request itself.
  XSetSelectionOwner(input, XA_PRIMARY, requestor, CurrentTime);
  // The ownership must have reached the server before the toolkit asks on its own connection, as
  // nothing orders requests between two connections.
  XSync(input, False);
  // The procedure below captures nothing, so it passes the event out through statics. They outlive
  // the test, hence the reset of have.
  static XEvent kept;
  static bool have = false;
  have = false;
  owner->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t l) {
    auto *ev = reinterpret_cast<gui_xevent *>(l);
    if (n != GM_XEVENT || !ev || ev->event.type != SelectionNotify) return 0;
    // The whole event is copied because i_get_select reads it only later, after the dispatch that
    // delivered it has ended.
    kept = ev->event;
    have = true;
    return -1;
  };
  i_request_select(owner);
  XFlush(dpy);
  XEvent req;
  ASSERT_TRUE(run_until([&] {
    sync_all();
    return XCheckTypedWindowEvent(input, requestor, SelectionRequest, &req) == True;
  }));
  ASSERT_EQ(req.xselectionrequest.property, XInternAtom(input, "XM_BUFFER", False));
  guitest::answer_selection(input, req, XA_STRING, "from b");
  ASSERT_TRUE(run_until([&] { return have; }));
  char *text = i_get_select(owner, &kept);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "from b");
  xmfree(text);
}
}  // namespace
