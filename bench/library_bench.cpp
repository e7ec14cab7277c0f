// The tape library windows' lists against a plain program's copy of the same library
// in the same run (bench/plain_list.h: one strdup per value into plain arrays; the
// windows are not drawn here, so neither is the plain side; each list made frees a
// list, the one it replaces or, for the drive list and LIB_SET_TAPE's, itself after
// use, and each plain copy frees the one before it under its clock): a library of
// 500 slots, 10 I/O ports and 20 drive bays examined at the stand-in backup server
// under a real okumend (LIB_LIST_ONE, LIB_LIST_DRIVE), then turned into the slot
// window's list, the filtered slot list and the transfer window's three lists (goal:
// each at most 2 times the copy), and LIB_SET_TAPE's list built from 500 selected
// slots and 500 selected tapes (goal: at most 1.5 times). Medians of the rounds,
// each list and the copy taking turns at going first.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "console/framework/o3ui_lists.h"
#include "console/media/xuilibrary.h"
#include "runtime/plist.h"
// After the test support (Google Test): Xlib's X.h defines None.
#include "bench/plain_list.h"

namespace {
using benchsupport::must;
using Clock = std::chrono::steady_clock;

constexpr int SLOTS = 500, PORTS = 10, BAYS = 20, ROUNDS = 7;

std::string entry(const std::vector<std::pair<std::string, std::string>> &props) {
  std::string text = "ITEM\t{\n";
  for (const auto &[k, v] : props) text += "\t\"" + k + "\"\t\"" + v + "\"\n";
  return text + "}\n\n";
}

// The library's description: slots of every status and content, ports, bays.
std::string library_entries() {
  static const char *const STATUS[] = {"STANDARD", "RESERVED", "CLEAN", "EMPTY"};
  std::string text;
  for (int i = 1; i <= SLOTS; ++i) {
    const std::string n = std::to_string(i);
    if (i % 3 == 0)
      text += entry({{"SLOT", n}, {"CONTENT", "EMPTY"}, {"STATUS", STATUS[i % 4]}});
    else
      text += entry({{"SLOT", n}, {"CONTENT", "FULL"}, {"STATUS", STATUS[i % 4]}, {"LABEL", "tape" + n},
                     {"VOLTAG", "V" + n}, {"TPID", std::to_string(1000 + i)}});
  }
  for (int i = 1; i <= PORTS; ++i) text += entry({{"IOE_NUM", std::to_string(i)}, {"CONTENT", "EMPTY"}});
  for (int i = 1; i <= BAYS; ++i) text += entry({{"DRV_NUM", std::to_string(i)}});
  return text;
}

std::string drives_and_bays(bool bays) {
  std::string text;
  for (int i = 1; i <= BAYS; ++i) {
    const std::string n = std::to_string(i);
    text += bays ? entry({{"LIBID", "1"}, {"DRV_NUM", n}, {"DRVID", n}})
                 : entry({{"DRVID", n}, {"NAME", "drive" + n}, {"DRV_TYPE", "DLT"}});
  }
  return text;
}

// The list of argument 2 of the answer to the transaction with the library's id.
plist *fetch(const char *trans) {
  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUTRANS", "EN");
  must(c != nullptr, "a session with the stand-in");
  char id[] = "1";
  void *values[] = {id};
  int types[] = {DTS_ASCIIZ};
  must(acx_rexec(c, trans, acx_newid(), 2) == -1 && acx_snd(c, 1, values, types, -1, 1) == -1, trans);
  int argc = 0, last = 0;
  void **got = nullptr;
  int *got_types = nullptr;
  must(acx_rcv(c, &argc, &got, &got_types, &last, 1) == -1 && last && argc == 3 && got_types[2] == DTS_LIST, trans);
  auto *list = static_cast<plist *>(got[2]);
  got[2] = nullptr;
  dts_free(argc, got, got_types, 1);
  acx_close(c);
  return list;
}

// The medians of the rounds of a build and of the copy it is held against, the two
// taking turns at going first.
struct Pair {
  double build, copy;
};
template <class Build, class Copy>
Pair against_copy(Build build, Copy copy) {
  std::vector<double> build_s, copy_s;
  auto timed = [](auto &&f, std::vector<double> &into) {
    const auto t0 = Clock::now();
    f();
    into.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  };
  for (int r = 0; r < ROUNDS; ++r)
    benchsupport::alternate(
        r, [&] { timed(build, build_s); }, [&] { copy_s.push_back(copy()); });
  return {benchsupport::median(build_s), benchsupport::median(copy_s)};
}

// Every element marked selected, as select_all leaves a list.
plist *all_selected(plist *src, const char *prop) {
  plist *out = newlist();
  for (plist_elem *e = xefirstelm(src, prop); e; e = xenextelm(e, prop)) {
    plist_elem *n = xaddelem(out);
    must(n && xelmcpy(n, e) && xmodprop(n, "SELECT", "1"), "a selected element");
  }
  return out;
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_side;
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(
      tree, {"OKUTRANS"},
      {{"libraries", entry({{"LIBID", "1"}, {"NAME", "big"}, {"NB_DRV", std::to_string(BAYS)}})},
       {"libraries.1", library_entries()},
       {"drives", drives_and_bays(false)},
       {"bays", drives_and_bays(true)}},
      daemon_pid);
  must(!pref.empty(), "starting the daemon");
  plist *library = fetch("LIB_LIST_ONE");
  plist *drives = fetch("LIB_LIST_DRIVE");
  must(xnbrnodes(library) == SLOTS + PORTS + BAYS && xnbrnodes(drives) == BAYS, "the library and its bays");

  plist *names = newlist();
  for (const char *key : {"STANDARD", "RESERVED", "CLEANING"}) {
    plist_elem *e = xaddelem(names);
    must(e && xmodprop(e, "NAME", key) && xmodprop(e, "UNAME", key), "a status name");
  }
  const std::string empty = "Empty", other = "Unknown";
  plist *shown = newlist();
  plain_side.load(0, library);
  auto copy_library = [&] { return plain_side.replace_draw_seconds(0, -1, nullptr); };
  (void)copy_library();
  struct Case {
    const char *label;
    const char *prop;
    lib_line_kind kind;
    int mask;
    int count;
  };
  const Case cases[] = {
      {"500 slots into the slot window's list", "SLOT", LL_SLOT, 0, SLOTS},
      {"500 slots into the filtered slot list (reserved hidden)", "SLOT", LL_SLOT_LIST, 2, -1},
      {"500 slots into the transfer window's slot list", "SLOT", LL_TRANSFER, 0, SLOTS},
      {"10 ports into the transfer window's port list", "IOE_NUM", LL_TRANSFER, 0, PORTS},
  };
  for (const Case &c : cases) {
    const auto [t, copy] = against_copy(
        [&] { must(lib_fill_list(shown, library, c.prop, c.kind, names, empty, other, c.mask), c.label); },
        copy_library);
    must(c.count < 0 || xnbrnodes(shown) == c.count, c.label);
    std::printf("%s %.5f s, plain copy of the library %.5f s: ratio %.2f (goal at most 2)\n", c.label, t, copy,
                t / copy);
    benchsupport::table_row((std::string(c.label) + ", vs plain strdup copy").c_str(), t * 1000, copy * 1000, "ms",
                            t / copy, "<= 2");
  }
  const auto [drive_lines, copy] = against_copy(
      [&] {
        plist *l = lib_drive_list(drives, empty);
        must(l && xnbrnodes(l) == BAYS, "the drive list");
        freelist(l);
      },
      copy_library);
  std::printf("20 drives into the transfer window's drive list %.5f s: ratio %.2f (goal at most 2)\n", drive_lines,
              drive_lines / copy);
  benchsupport::table_row("20 drives into the transfer window's drive list, vs plain strdup copy", drive_lines * 1000,
                          copy * 1000, "ms", drive_lines / copy, "<= 2");

  plist *slots = all_selected(library, "SLOT");
  plist *tapes = newlist();
  for (int i = 0; i < SLOTS; ++i) {
    plist_elem *e = xaddelem(tapes);
    must(e && xmodprop(e, "TPID", std::to_string(5000 + i).c_str()) && xmodprop(e, "SELECT", "1"), "a tape");
  }
  const auto [pairs, pairs_copy] = against_copy(
      [&] {
        plist *l = lib_pair_tapes(slots, tapes, "1");
        must(l && xnbrnodes(l) == SLOTS, "LIB_SET_TAPE's list");
        freelist(l);
      },
      copy_library);
  std::printf("LIB_SET_TAPE over 500 slots and 500 tapes %.5f s: ratio %.2f (goal at most 1.5)\n", pairs,
              pairs / pairs_copy);
  benchsupport::table_row("LIB_SET_TAPE's list of 500 slots and tapes, vs plain strdup copy", pairs * 1000,
                          pairs_copy * 1000, "ms", pairs / pairs_copy, "<= 1.5");
  for (plist *l : {shown, names, slots, tapes, library, drives}) freelist(l);
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return 0;
}
