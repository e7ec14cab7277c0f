// The savepack contents against a plain program's handling of the same savepack in
// the same run (bench/plain_list.h: one strdup per value into plain arrays, the
// visible rows drawn with XDrawString into a bare window of the list window's size,
// XSync): a savepack of 10,000 elements loaded from the stand-in backup server under
// a real okumend (SK_LIST_ONE), its answer turned into the contents list "spk2_list"
// with the current element chosen again and drawn (goal: at most 2 times the plain
// copy and drawing), and 5,000 of its elements removed by name (goal: at most 2
// times the plain copy); both also at 1,000 elements, to show that they grow
// linearly.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/list_copy.h"
#include "bench/plain_list.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "console/config/savepacks.h"
#include "console/framework/o3ui_lists.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"

namespace {
using benchsupport::must;
using benchsupport::Clock;
using benchsupport::copy_of;
using benchsupport::seconds_since;

constexpr int BIG = 10000, SMALL = 1000, ROUNDS = 5;

std::string fullname(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "127.0.0.1:/data/dir%05d", i);
  return name;
}

// Trees with a comment and a family, every hundredth a reference.
std::string savepack_items(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "ITEM\t{\n\t\"FULLNAME\"\t\"" + fullname(i) + "\"\n";
    if (i % 100 == 99)
      text += "\t\"SKID\"\t\"3\"\n";
    else
      text += "\t\"COMMENT\"\t\"tree " + std::to_string(i) + "\"\n\t\"FAMILY\"\t\"" + std::to_string(i % 7) + "\"\n";
    text += "}\n\n";
  }
  return text;
}

std::string savepack_entry(const char *skid, const char *name) {
  return std::string("ITEM\t{\n\t\"SKID\"\t\"") + skid + "\"\n\t\"NAME\"\t\"" + name +
         "\"\n\t\"s_cpres\"\t\"LZ1_COMPRESS\"\n}\n\n";
}

// The savepack of that SKID as the stand-in answers SK_LIST_ONE.
plist *fetch(const char *skid, int count) {
  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUTRANS", "EN");
  must(c != nullptr, "a session with the stand-in");
  std::string id = skid;
  void *values[] = {id.data()};
  int types[] = {DTS_ASCIIZ};
  must(acx_rexec(c, "SK_LIST_ONE", acx_newid(), 2) == -1 && acx_snd(c, 1, values, types, -1, 1) == -1,
       "SK_LIST_ONE sent");
  int argc = 0, last = 0;
  void **got = nullptr;
  int *got_types = nullptr;
  must(acx_rcv(c, &argc, &got, &got_types, &last, 1) == -1 && last && argc == 3 && got_types[2] == DTS_LIST,
       "the savepack");
  auto *spk = static_cast<plist *>(got[2]);
  got[2] = nullptr;
  dts_free(argc, got, got_types, 1);
  acx_close(c);
  must(xnbrnodes(spk) == count, "the savepack's elements");
  return spk;
}

struct Figures {
  double plain = 0, plain_copy = 0, shown = 0, removed = 0;
};

// Medians of the rounds for one savepack: the copy, the answer shown, half removed;
// the copy and the screen take turns at going first.
Figures measure(benchsupport::WidgetWorld &world, benchsupport::PlainProcess &plain, int window, plist *answer,
                int count) {
  std::vector<double> plain_r, plain_copy_r, shown_r, removed_r;
  plain.load(0, answer);
  // Every second element, as an operator's selection of half of them.
  std::vector<std::string> half;
  for (int i = 0; i < count; i += 2) half.push_back(fullname(i));
  const std::string current = fullname(count / 2 + 1);
  for (int r = 0; r < ROUNDS; ++r) {
    benchsupport::alternate(
        r,
        [&] {
          // The screen takes its own copy of the answer; the previous savepack and its
          // display go first, outside the figure.
          plist *copy = copy_of(answer);
          freelist(spk::pcurrentinfo);
          spk::pcurrentinfo = nullptr;
          gui_razlist("spk2_list");
          std::snprintf(spk::curtreename, 1024, "%s", current.c_str());
          std::snprintf(spk::calling_prefix, sizeof spk::calling_prefix, "spk_");
          auto t0 = Clock::now();
          spk_refresh_sel2(copy);
          world.drain();
          XSync(world.dpy, False);
          shown_r.push_back(seconds_since(t0));
          plist_elem *cur = sellist_getcurelem("spk2_sel");
          must(list_numelems("spk2_list") == count && cur && current == *xgetprop(cur, "FULLNAME"),
               "the contents shown with the current element");

          t0 = Clock::now();
          spk_remove_elements(spk::pcurrentinfo, half);
          removed_r.push_back(seconds_since(t0));
          must(xnbrnodes(spk::pcurrentinfo) == count - static_cast<int>(half.size()), "half of the elements removed");
        },
        [&] {
          plain_r.push_back(plain.copy_draw_seconds(0, window, "FULLNAME"));
          plain_copy_r.push_back(plain.copy_draw_seconds(0, -1, nullptr));
        });
  }
  return {benchsupport::median(plain_r), benchsupport::median(plain_copy_r), benchsupport::median(shown_r),
          benchsupport::median(removed_r)};
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_side;
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(
      tree, {"OKUTRANS"},
      {{"savepacks", savepack_entry("1", "big") + savepack_entry("2", "small") + savepack_entry("3", "other")},
       {"savepacks.1", savepack_items(BIG)},
       {"savepacks.2", savepack_items(SMALL)}},
      daemon_pid);
  must(!pref.empty(), "starting the daemon");
  plist *big = fetch("1", BIG);
  plist *small = fetch("2", SMALL);

  benchsupport::WidgetWorld world("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"});
  plist *shown = create_list("spk2_list");
  must(shown && xlmodprop(shown, "NOSORT", "1") && xlmodprop(shown, "MAINPROP", "NAME"), "the contents list");
  benchsupport::WidgetWorld::dot("spk2_d1", 0, 0);
  benchsupport::WidgetWorld::dot("spk2_d2", 31, 42);
  must(open_sellist("spk2_sel", "bench", "spk2_list", "spk2_d1", "spk2_d2", 1) == -1, "open_sellist");

  const gui_sellist *lw = reinterpret_cast<gui_sellistmain *>(name_to_object("spk2_sel", 0))->list_window;
  const int window =
      plain_side.window(DisplayString(world.bare), 1000, 0, lw->header.width, lw->header.height, lw->line_height);
  const Figures s = measure(world, plain_side, window, small, SMALL);
  const Figures b = measure(world, plain_side, window, big, BIG);
  std::printf("1,000 elements: shown %.5f s, 500 removed %.5f s, plain copy and drawing %.5f s, plain copy %.5f s\n",
              s.shown, s.removed, s.plain, s.plain_copy);
  std::printf("10,000 elements: shown %.5f s, 5,000 removed %.5f s, plain copy and drawing %.5f s, plain copy %.5f s\n",
              b.shown, b.removed, b.plain, b.plain_copy);
  std::printf("growth from 1,000 to 10,000 elements: shown x%.1f, removal x%.1f, plain copy x%.1f (linear: about "
              "x10)\n",
              b.shown / s.shown, b.removed / s.removed, b.plain_copy / s.plain_copy);
  std::printf("10,000 elements shown: ratio %.2f to the plain copy and drawing, 5,000 removed: ratio %.2f to the plain "
              "copy (goal at most 2)\n",
              b.shown / b.plain, b.removed / b.plain_copy);
  benchsupport::table_row("SK_LIST_ONE of 10,000 elements into spk2_list, vs plain strdup copy + XDrawString",
                          b.shown * 1000, b.plain * 1000, "ms", b.shown / b.plain, "<= 2");
  benchsupport::table_row("5,000 of 10,000 elements removed, vs plain strdup copy", b.removed * 1000,
                          b.plain_copy * 1000, "ms", b.removed / b.plain_copy, "<= 2");
  freelist(big);
  freelist(small);
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return 0;
}
