// The tape library windows' rules without X: the lamp and the re-ping rule over
// sequences of ping answers, the slot, port, drive and bay lines, the slot filter,
// the label bar, the hexadecimal library id, the pairing of tapes with slots and
// the detected devices' entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/media/autodetect.h"
#include "console/media/xuilibrary.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

using Props = std::vector<std::pair<const char *, const char *>>;

// Appends an element at the tail and gives it the properties in the order written; the chain
// strings expected further down rest on that order. The element is returned so that a test can
// keep it or alter its links.
plist_elem *add(plist *l, const Props &props) {
  // On an empty list last stays null, and the new element becomes the first. The walk follows next
  // only, so an element whose prev holds the end marker doesn't disturb it.
  plist_elem *last = l->elems;
  while (last && last->next) last = last->next;
  plist_elem *e = xpielem(last, l);
  for (const auto &[k, v] : props) xaddprop(e, k, merge_str(v, nullptr));
  return e;
}

// Owns one list for the length of a scope. The destructor frees it, so elements returned by add()
// die with it, and copying a List would free the same list twice; pass the l pointer on instead.
struct List {
  plist *l = newlist();
  ~List() { freelist(l); }
};

std::string text(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v && *v ? *v : "<none>";
}

// What the list window does with the last answer of each ping: the lamp takes the
// state, then the rule says whether timer 1 is armed.
struct PingRun {
  int pings = 0;   // pings sent, the first included
  int armed = 0;   // timer arms
  int lamp = 0;
};
// Replays the timer without a clock: each pass of the loop is one ping and its answer. count is
// this function's own copy, and lib_reping works on it from pass to pass, which is how a run of
// equal answers comes to an end. states must hold at least one answer.
PingRun run(signed char count, int lamp, bool first_ping_at_once, const std::vector<int> &states, int limit = 40) {
  PingRun r;
  r.lamp = lamp;
  bool pending = first_ping_at_once;
  // A delayed first ping costs a timer arm of its own, so such a run counts one arm more than a
  // run with the same answers that pings at once.
  if (!first_ping_at_once) {
    ++r.armed;
    pending = true;  // the timer's ping
  }
  size_t next = 0;
  // The limit is needed because state 2 asks for another ping each time, and such a run would
  // otherwise not end.
  while (pending && r.pings < limit) {
    ++r.pings;
    // Once the answers run out the last one repeats, so {2} stands for a library that stays in
    // state 2.
    const int state = states[next < states.size() ? next++ : states.size() - 1];
    r.lamp = lib_lamp_of(state).state;
    // The rule gets the lamp's state, not the raw answer. An answer of 7 has already become 0 here
    // and is judged as 0.
    pending = lib_reping(count, r.lamp);
    if (pending) ++r.armed;
  }
  return r;
}

TEST(LibraryLamp, StatesImagesAndTips) {
  struct Case {
    int state, tip;
    const char *image;
    int kept;
  };
  // States 1 and 2 keep their value; the others tried, 7 and -1 included, fall back to 0 with its
  // tip and image.
  const Case cases[] = {{1, 173, "led-on.rgb", 1}, {2, 174, "led-expl.rgb", 2}, {0, 175, "led-off.rgb", 0},
                        {7, 175, "led-off.rgb", 0}, {-1, 175, "led-off.rgb", 0}};
  for (const Case &c : cases) {
    const lib_lamp l = lib_lamp_of(c.state);
    EXPECT_EQ(l.tip, c.tip) << c.state;
    EXPECT_STREQ(l.image, c.image) << c.state;
    EXPECT_EQ(l.state, c.kept) << c.state;
  }
}

TEST(LibraryLamp, RepingAfterStartAndStop) {
  // After a start: ping at once, counter 5.
  PingRun r = run(5, 0, true, {0, 0, 1});
  EXPECT_EQ(r.pings, 3);
  EXPECT_EQ(r.armed, 2);
  EXPECT_EQ(r.lamp, 1);
  // Eight answers are supplied and only six used, so it is the counter that stops the run and not
  // the end of the data.
  r = run(5, 0, true, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.pings, 6) << "one ping and five re-pings, then none";
  EXPECT_EQ(r.lamp, 0);
  // After a stop: the first ping after a second, counter -5.
  r = run(-5, 1, false, {1, 1, 0});
  // Arms: one before the first ping, then one after each of the two answers of 1. The 0 is the
  // state waited for after a stop, so it arms nothing.
  EXPECT_EQ(r.pings, 3);
  EXPECT_EQ(r.armed, 3);
  EXPECT_EQ(r.lamp, 0);
  r = run(-5, 1, false, {2}, 30);
  EXPECT_EQ(r.pings, 30) << "state 2 keeps pinging past the counter";
  // State 7 after a start shows the lamp off and is pinged again like 0.
  r = run(5, 0, true, {7, 1});
  EXPECT_EQ(r.pings, 2);
  EXPECT_EQ(r.lamp, 1);
  // A successful examination sets the counter to 0: a ping of state 0 re-arms nothing.
  signed char zero = 0;
  EXPECT_FALSE(lib_reping(zero, 0));
  EXPECT_FALSE(lib_reping(zero, 1));
  EXPECT_TRUE(lib_reping(zero, 2));
  EXPECT_EQ(zero, 0);
}

TEST(LibraryLines, SlotLines) {
  // Maps a status key to the name shown for it. STANDARD has no entry here, so the lines below
  // show the key itself.
  List names;
  add(names.l, {{"NAME", "RESERVED"}, {"UNAME", "Reserved"}});
  add(names.l, {{"NAME", "CLEANING"}, {"UNAME", "Cleaning"}});
  List slots;
  plist_elem *full = add(slots.l, {{"SLOT", "3"}, {"CONTENT", "FULL"}, {"LABEL", "demo-002"}, {"VOLTAG", "V1"}});
  // CONTENT "F" counts as full just as "FULL" does. With no LABEL the line says "Unknown tape",
  // which differs from the "Unknown" argument used when CONTENT is missing.
  plist_elem *nolabel = add(slots.l, {{"SLOT", "12"}, {"CONTENT", "F"}, {"STATUS", "RESERVED"}, {"VOLTAG", "V2"}});
  plist_elem *empty = add(slots.l, {{"SLOT", "4"}, {"CONTENT", "EMPTY"}, {"STATUS", "CLEAN"}, {"VOLTAG", "V3"}});
  plist_elem *third = add(slots.l, {{"SLOT", "5"}, {"STATUS", "STANDARD"}});
  // The slot number is right-aligned in five columns, and a slot with no STATUS is treated as
  // STANDARD.
  EXPECT_EQ(lib_slot_line(full, names.l, "Empty", "Unknown"), "    3\tSTANDARD\tdemo-002");
  EXPECT_EQ(lib_slot_line(nolabel, names.l, "Empty", "Unknown"), "   12\tReserved\tUnknown tape");
  EXPECT_EQ(lib_slot_line(empty, names.l, "Empty", "Unknown"), "    4\tCleaning\tEmpty");
  EXPECT_EQ(lib_slot_line(third, names.l, "Empty", "Unknown"), "    5\tSTANDARD\tUnknown");
  EXPECT_EQ(lib_slot_list_line(full, names.l, "Empty", "Unknown"), "    3\tSTANDARD\tdemo-002\tV1");
  EXPECT_EQ(lib_slot_list_line(empty, names.l, "Empty", "Unknown"), "    4\tCleaning\tEmpty\t")
      << "an empty slot's barcode is dropped";
  EXPECT_EQ(lib_slot_list_line(third, names.l, "Empty", "Unknown"), "    5\tSTANDARD\tUnknown\t");
  EXPECT_STREQ(lib_slot_key("STANDARD"), "STANDARD");
  EXPECT_STREQ(lib_slot_key(nullptr), "STANDARD");
  EXPECT_STREQ(lib_slot_key("CLEAN"), "CLEANING");
  EXPECT_STREQ(lib_slot_key("RESERVED"), "RESERVED");
}

TEST(LibraryLines, FilterMask) {
  List slots;
  plist_elem *standard = add(slots.l, {{"SLOT", "1"}, {"CONTENT", "FULL"}});
  plist_elem *reserved = add(slots.l, {{"SLOT", "2"}, {"CONTENT", "FULL"}, {"STATUS", "R"}});
  plist_elem *cleaning = add(slots.l, {{"SLOT", "3"}, {"CONTENT", "FULL"}, {"STATUS", "CLEAN"}});
  plist_elem *empty = add(slots.l, {{"SLOT", "4"}, {"CONTENT", "EMPTY"}, {"STATUS", "R"}});
  // Mask bits 1, 2 and 4 hide standard, reserved and cleaning slots, and 8 hides empty ones. The
  // empty slot here is also reserved, so mask 7 hides it through bit 2 although bit 8 is clear.
  for (plist_elem *e : {standard, reserved, cleaning, empty}) {
    EXPECT_TRUE(lib_slot_hidden(1 | 2 | 4, e)) << text(e, "SLOT");
    EXPECT_FALSE(lib_slot_hidden(0, e));
  }
  EXPECT_TRUE(lib_slot_hidden(8, empty));
  EXPECT_FALSE(lib_slot_hidden(8, standard));
  EXPECT_TRUE(lib_slot_hidden(2, reserved));
  EXPECT_FALSE(lib_slot_hidden(2, cleaning));
  EXPECT_TRUE(lib_slot_hidden(4, cleaning));
}

TEST(LibraryLines, BarTransferAndBayLines) {
  EXPECT_EQ(lib_bar_text(lib_bar_fraction(3, 4)), "75%");
  EXPECT_FLOAT_EQ(lib_bar_fraction(3, 4), 0.75F);
  // A count above the total is held at 100%, and a total of zero gives 0% rather than a division
  // by zero.
  EXPECT_EQ(lib_bar_text(lib_bar_fraction(5, 4)), "100%");
  EXPECT_FLOAT_EQ(lib_bar_fraction(5, 4), 1.0F);
  EXPECT_EQ(lib_bar_text(lib_bar_fraction(2, 0)), "0%");
  EXPECT_EQ(lib_bar_text(lib_bar_fraction(1, 3)), "33%");

  List l;
  plist_elem *port = add(l.l, {{"IOE_NUM", "2"}, {"CONTENT", "FULL"}, {"VOLTAG", "B7"}});
  plist_elem *drive = add(l.l, {{"NAME", "d1"}, {"DRV_NUM", "1"}});
  plist_elem *loaded = add(l.l, {{"NAME", "d2"}, {"TPNAME", "tape7"}, {"VOLTAG", "V7"}});
  // The transfer line has number, tape and barcode but no status column.
  EXPECT_EQ(lib_transfer_line(port, "IOE_NUM", "Empty", "Unknown"), "    2\tUnknown tape\tB7");
  EXPECT_EQ(lib_drive_line(drive, "Empty"), "d1\tEmpty\t") << "a drive without a tape shows message 154";
  EXPECT_EQ(lib_drive_line(loaded, "Empty"), "d2\ttape7\tV7");

  plist_elem *bay = add(l.l, {{"DRV_NUM", "1"}});
  plist_elem *mounted = add(l.l, {{"DRV_NUM", "12"}, {"DRVID", "3"}, {"NAME", "dlt1"}});
  // The drive number is right-aligned in three columns, and the second argument is the count of
  // spaces between it and the name.
  EXPECT_EQ(lib_bay_line(bay, 20), "  1" + std::string(20, ' ') + "No drive attached");
  EXPECT_EQ(lib_bay_line(mounted, 31), " 12" + std::string(31, ' ') + "dlt1");

  std::int32_t id = 0;
  EXPECT_TRUE(lib_read_id("1f", id));
  // Read as hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(id, 31);
  EXPECT_FALSE(lib_read_id("zz", id));
  EXPECT_FALSE(lib_read_id(nullptr, id));
}

// An element's whole chain, in its order: "NAME=v;SLOT=v;...".
std::string chain(plist_elem *e) {
  std::string out;
  // Repeated names are printed as often as they occur, and a null value prints as "-", so the
  // comparison covers order and duplicates as well as values.
  for (plist_prop *p = e->props; p; p = p->next) out += std::string(p->name) + "=" + (p->value ? p->value : "-") + ";";
  return out;
}

std::vector<std::string> chains(plist *l) {
  std::vector<std::string> out;
  for (plist_elem *e = l->elems; e; e = e->next) out.push_back(chain(e));
  return out;
}

// The windows' lists made from the library: from the first element with the number
// property (past an end marker) to the next end marker, each at the head, its
// properties copied in reverse with the line as NAME at the head (or as the value
// of the copy's first NAME when it has its own), the hidden slots left out; the
// list emptied first.
TEST(LibraryLines, ListsFilledFromTheLibrary) {
  List names;
  add(names.l, {{"NAME", "RESERVED"}, {"UNAME", "Reserved"}});
  List library;
  add(library.l, {{"NOM", "head"}});
  // The end marker sits in prev, and next stays intact. This first marker comes before any slot
  // and must be passed over; the second one ends the block, which keeps slot 9 out of every
  // result.
  add(library.l, {{"NOM", "marker"}})->prev = reinterpret_cast<plist_elem *>(PLIST_END_MARK);
  add(library.l, {{"SLOT", "7"}, {"CONTENT", "FULL"}, {"STATUS", "RESERVED"}, {"LABEL", "t7"}, {"VOLTAG", "V7"}});
  add(library.l, {{"IOE_NUM", "1"}, {"CONTENT", "EMPTY"}, {"VOLTAG", "P1"}});
  add(library.l, {{"SLOT", "-3"}, {"CONTENT", "EMPTY"}, {"VOLTAG", "V3"}});
  // Two NAME properties: the reversed copy meets "older" first, so that one takes the line while
  // "old" survives further along. The six-digit number overflows its five columns without being
  // cut.
  add(library.l, {{"SLOT", "123456"}, {"NAME", "old"}, {"CONTENT", "F"}, {"NAME", "older"}, {"STATUS", "C"}});
  // The number is parsed, not copied: " +42" shows as 42 and "abc" as 0. The unrecognised CONTENT
  // gives "Other" even though a LABEL is present.
  add(library.l, {{"SLOT", " +42"}, {"CONTENT", "?"}, {"LABEL", "x"}});
  add(library.l, {{"SLOT", "abc"}});
  add(library.l, {{"NOM", "marker"}})->prev = reinterpret_cast<plist_elem *>(PLIST_END_MARK);
  add(library.l, {{"SLOT", "9"}, {"IOE_NUM", "9"}});

  struct Case {
    const char *label, *prop;
    lib_line_kind kind;
    int mask;
    std::vector<std::string> chains;
  };
  // Rows come out last slot first because each is put at the head. Mask 2 | 8 drops slot 7 as
  // reserved and slot -3 as empty, whereas the transfer lines keep slot 7 under mask 2, so the
  // mask has no effect on that kind.
  const Case cases[] = {
      {"slot window", "SLOT", LL_SLOT, 0,
       {"NAME=    0\tSTANDARD\tOther;SLOT=abc;",
        "NAME=   42\tSTANDARD\tOther;LABEL=x;CONTENT=?;SLOT= +42;",
        "STATUS=C;NAME=123456\tCLEANING\tUnknown tape;CONTENT=F;NAME=old;SLOT=123456;",
        "NAME=   -3\tSTANDARD\tEmpty;VOLTAG=V3;CONTENT=EMPTY;SLOT=-3;",
        "NAME=    7\tReserved\tt7;VOLTAG=V7;LABEL=t7;STATUS=RESERVED;CONTENT=FULL;SLOT=7;"}},
      {"slot list, reserved and empty hidden", "SLOT", LL_SLOT_LIST, 2 | 8,
       {"NAME=    0\tSTANDARD\tOther\t;SLOT=abc;",
        "NAME=   42\tSTANDARD\tOther\t;LABEL=x;CONTENT=?;SLOT= +42;",
        "STATUS=C;NAME=123456\tCLEANING\tUnknown tape\t;CONTENT=F;NAME=old;SLOT=123456;"}},
      {"transfer window's slots", "SLOT", LL_TRANSFER, 2,
       {"NAME=    0\tOther\t;SLOT=abc;", "NAME=   42\tOther\t;LABEL=x;CONTENT=?;SLOT= +42;",
        "STATUS=C;NAME=123456\tUnknown tape\t;CONTENT=F;NAME=old;SLOT=123456;",
        "NAME=   -3\tEmpty\t;VOLTAG=V3;CONTENT=EMPTY;SLOT=-3;",
        "NAME=    7\tt7\tV7;VOLTAG=V7;LABEL=t7;STATUS=RESERVED;CONTENT=FULL;SLOT=7;"}},
      {"transfer window's ports", "IOE_NUM", LL_TRANSFER, 0,
       {"NAME=    1\tEmpty\t;VOLTAG=P1;CONTENT=EMPTY;IOE_NUM=1;"}},
  };
  List shown;
  for (const Case &c : cases) {
    // The list is shared by all cases, and this extra row must be gone after the fill.
    add(shown.l, {{"NAME", "left from before"}});
    ASSERT_TRUE(lib_fill_list(shown.l, library.l, c.prop, c.kind, names.l, "Empty", "Other", c.mask)) << c.label;
    EXPECT_EQ(chains(shown.l), c.chains) << c.label;
    // Each block is the list's own: values replaced and properties removed one by
    // one before the next fill empties the list.
    for (plist_elem *e = shown.l->elems; e; e = e->next) {
      ASSERT_EQ(xmodprop(e, "NAME", "replaced"), -1);
      xremprop(e, c.prop);
    }
  }
}

TEST(LibraryLines, TapesPairedWithSlotsUpToTheShorter) {
  List slots, tapes;
  for (const char *n : {"1", "2", "3"}) add(slots.l, {{"SLOT", n}, {"NAME", "line"}, {"SELECT", "1"}});
  add(slots.l, {{"SLOT", "4"}});
  add(tapes.l, {{"TPID", "a"}, {"SELECT", "1"}});
  add(tapes.l, {{"TPID", "b"}});
  add(tapes.l, {{"TPID", "c"}, {"SELECT", "1"}});
  // Only selected elements take part, matched in list order: a goes with slot 1 and c with slot 2,
  // b is skipped, and selected slot 3 is left over for want of a tape. The caller frees the
  // result.
  plist *pairs = lib_pair_tapes(slots.l, tapes.l, "1f");
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(xnbrnodes(pairs), 2);
  EXPECT_EQ(text(pairs->elems, "TPID"), "a");
  EXPECT_EQ(text(pairs->elems, "SLOT"), "1");
  EXPECT_EQ(text(pairs->elems->next, "TPID"), "c");
  EXPECT_EQ(text(pairs->elems->next, "SLOT"), "2");
  // The library id belongs to the list as a whole, not to its elements.
  EXPECT_STREQ(*xlgetprop(pairs, "LIBID"), "1f");
  freelist(pairs);

  plist *copy = lib_selected_copy(slots.l, "1f");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(xnbrnodes(copy), 3);
  EXPECT_EQ(text(copy->elems, "NAME"), "<none>") << "the shown line is not sent";
  EXPECT_EQ(text(copy->elems, "SLOT"), "1");
  freelist(copy);
}

TEST(DeviceDetection, ConfiguredAndDetectedEntries) {
  List devices;
  // Type, name and rewind device of each configured drive, and its line ("" for none).
  const struct {
    Props props;
    const char *line;
  } cases[] = {
      {{{"NAME", "f"}, {"DRV_TYPE", "FILE"}, {"REWIND_DEV", "/d"}}, ""},
      {{{"NAME", "f2"}, {"DRV_TYPE", "FILE"}}, ""},
      {{{"NAME", "n"}, {"DRV_TYPE", "NULL"}, {"REWIND_DEV", "/n"}}, ""},
      {{{"NAME", "g"}, {"DRV_TYPE", "FILES"}, {"REWIND_DEV", "/e"}}, "/e\tFILES\tg\tDrive"},
      {{{"NAME", "b"}, {"DRV_TYPE", "DLT"}}, "\tDLT\tb\tDrive"},
      {{{"NAME", "t"}, {"REWIND_DEV", "/t"}}, "/t\t\tt\tDrive"},
  };
  for (const auto &c : cases) {
    // The preset text makes a listed drive fail the comparison if its line was never written.
    std::string line = "unset";
    // The line is rewind device, type, name and the given word, with a missing device or type left
    // as an empty column. FILE and NULL drives are not listed, but FILES is, so the type is
    // matched whole and not by prefix.
    const bool listed = oto_configured_line(add(devices.l, c.props), "DRV_TYPE", "Drive", line);
    EXPECT_EQ(listed, *c.line != '\0') << c.line;
    if (listed) {
      EXPECT_EQ(line, c.line);
    }
  }
  // Has neither VENDOR nor MODEL, and the detected entry for it is refused at the end of the test.
  plist_elem *bad = add(devices.l, {{"NAME", "b"}, {"DRV_TYPE", "DLT"}});

  plist_elem *unknown = add(devices.l, {{"NAME", "/dev/sg1"}, {"VENDOR", "ACME"}, {"MODEL", "X1"}});
  plist_elem *known = add(devices.l, {{"NAME", "/dev/sg2"}, {"VENDOR", "ACME"}, {"MODEL", "X2"}, {"OKU_MODEL", "DLT"},
                                      {"COMMENT", "c"}});
  List out;
  plist_elem *e = xaddelem(out.l);
  ASSERT_TRUE(oto_detected_entry(unknown, "Library", "Library", e));
  EXPECT_EQ(text(e, "OKU_MODEL"), "Unknown model");
  // NAME now holds the whole shown line, so the device path is kept apart under DEVICE.
  EXPECT_EQ(text(e, "NAME"), "/dev/sg1\tUnknown model\tACME\tX1\tLibrary");
  EXPECT_EQ(text(e, "DEVICE"), "/dev/sg1");
  EXPECT_EQ(text(e, "TYPE"), "Library");
  e = xaddelem(out.l);
  ASSERT_TRUE(oto_detected_entry(known, "Drive", "Drive", e));
  EXPECT_EQ(text(e, "OKU_MODEL"), "DLT");
  EXPECT_EQ(text(e, "COMMENT"), "c");
  EXPECT_EQ(oto_model_text(known), "DLT");
  EXPECT_FALSE(oto_detected_entry(bad, "Drive", "Drive", xaddelem(out.l)));
}

}  // namespace
