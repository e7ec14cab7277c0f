// The drive screens against a plain program's handling of the same list in the same
// run (bench/plain_list.h: one strdup per value into plain arrays, the names sorted
// with qsort(strcmp) as the drive lists are sorted, the first rows drawn with
// XDrawString into a bare window of the list window's size, XSync; for the drive
// list, the copy shown in place of the last, which is freed under the clock, as the
// drive list window frees the list a fresh one replaces): the
// server's 5,000 drives fetched from the stand-in backup server under a real okumend
// (DRV_LIST_ALL, as the drive cache asks for them), then
//  - the drive list shown and drawn from that list with the remembered drive chosen
//    again by its name, as the drive list window shows every cache list (goal: at
//    most 2 times the plain side);
//  - a pack of 128 of those drives (DK_LIST_ONE) shown and drawn over the 5,000
//    drives of the pack window, plus one change test (goal: at most 2 times the
//    plain side);
// both also at 500 drives, to show that they grow linearly.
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
#include "console/framework/o3ui_lists.h"
#include "console/framework/session_state.h"
#include "console/media/drive_pack.h"
#include "console/media/media_screen.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"

namespace {
using benchsupport::must;
using benchsupport::Clock;
using benchsupport::copy_of;
using benchsupport::seconds_since;

constexpr int BIG = 5000, SMALL = 500, PACK = 128, ROUNDS = 9;

std::string drive_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "drive%05d", i);
  return name;
}

std::string item(std::initializer_list<std::pair<std::string, std::string>> props) {
  std::string text = "ITEM\t{\n";
  for (const auto &[k, v] : props) text += "\t\"" + k + "\"\t\"" + v + "\"\n";
  return text + "}\n\n";
}

// The drives of a server, as its state file holds them, identifiers from base on.
std::string drives(int count, int base) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += item({{"DRVID", std::to_string(base + i)},
                  {"NAME", drive_name(base + i)},
                  {"DRV_TYPE", i % 3 ? "DLT" : "FILE"},
                  {"OWNER", "admin"},
                  {"NODE", "127.0.0.1"},
                  {"USAGE_TIME", std::to_string(i * 61)},
                  {"COMMENT", "drive " + std::to_string(i)}});
  return text;
}

// A pack's drives spread over the whole list, each with its priority.
std::string pack_drives(int count, int base, int step) {
  std::string text;
  for (int i = 0; i < PACK; ++i)
    text += item({{"DRVID", std::to_string(base + (i * step) % count)}, {"PRIORITY", std::to_string(i % 128 + 1)}});
  return text;
}

pacx *session() {
  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUTRANS", "EN");
  must(c != nullptr, "a session with the stand-in");
  return c;
}

// The list argument of a one-answer transaction.
plist *answer_list(pacx *c) {
  int argc = 0, last = 0;
  void **got = nullptr;
  int *types = nullptr;
  must(acx_rcv(c, &argc, &got, &types, &last, 1) == -1 && last && argc == 3 && types[2] == DTS_LIST, "the answer");
  auto *list = static_cast<plist *>(got[2]);
  got[2] = nullptr;
  dts_free(argc, got, types, 1);
  acx_close(c);
  return list;
}

// Every drive of the server.
plist *fetch_drives() {
  pacx *c = session();
  std::int32_t all = 0;
  void *values[] = {&all};
  int types[] = {DTS_INT4};
  must(acx_rexec(c, "DRV_LIST_ALL", acx_newid(), 2) == -1 && acx_snd(c, 1, values, types, -1, 1) == -1,
       "DRV_LIST_ALL sent");
  return answer_list(c);
}

plist *fetch_pack(const char *dkid) {
  pacx *c = session();
  std::string id = dkid;
  void *values[] = {id.data()};
  int types[] = {DTS_ASCIIZ};
  must(acx_rexec(c, "DK_LIST_ONE", acx_newid(), 2) == -1 && acx_snd(c, 1, values, types, -1, 1) == -1,
       "DK_LIST_ONE sent");
  plist *pack = answer_list(c);
  must(xnbrnodes(pack) == PACK, "the pack's drives");
  return pack;
}

struct Figures {
  double plain = 0, plain_replacing = 0, shown = 0, pack = 0;
};

// Medians of the rounds for one drive list: the copy, the list shown with the
// remembered drive chosen again, the pack shown over it with a change test; the copy
// and the screens take turns at going first.
Figures measure(benchsupport::WidgetWorld &world, benchsupport::PlainProcess &plain, int window, plist *all,
                plist *pack, int count, int base) {
  std::vector<double> plain_r, replacing_r, shown_r, pack_r;
  plain.load(0, all);
  (void)plain.replace_draw_seconds(0, window, "NAME", true);
  const std::string remembered = drive_name(base + count / 2 + 1);
  for (int r = 0; r < ROUNDS; ++r) {
    benchsupport::alternate(
        r,
        [&] {
          auto t0 = Clock::now();
          plist_elem *current = media_show_list("drvmain_sel1_lst", "drvmain_sel1", all, remembered);
          world.drain();
          XSync(world.dpy, False);
          shown_r.push_back(seconds_since(t0));
          must(list_numelems("drvmain_sel1_lst") == count && current &&
                   current == sellist_getcurelem("drvmain_sel1") && remembered == *xgetprop(current, "NAME"),
               "the drive list shown with the remembered drive current");

          // The pack window's list of every drive, as the window takes it from its
          // cache (each drive's FULLNAME its NAME); the pack it shows is its own copy
          // of the answer.
          plist *every = copy_of(all);
          for (plist_elem *d = every->elems; d; d = d->next) xmodprop(d, "FULLNAME", *xgetprop(d, "NAME"));
          set_listcont("drvpkmain_sel2_lst", every);
          plist *shown_pack = copy_of(pack);
          t0 = Clock::now();
          drvpk_show(shown_pack);
          const bool changed = drvpk_has_changed();
          world.drain();
          XSync(world.dpy, False);
          pack_r.push_back(seconds_since(t0));
          int selected = 0;
          for (plist_elem *d = get_list_struct("drvpkmain_sel2_lst", 0)->elems; d; d = d->next)
            selected += xgetprop(d, "SELECT") != nullptr;
          must(!changed && selected == PACK, "the pack's drives marked and nothing changed");
        },
        [&] {
          plain_r.push_back(plain.copy_draw_seconds(0, window, "NAME", true));
          replacing_r.push_back(plain.replace_draw_seconds(0, window, "NAME", true));
        });
  }
  return {benchsupport::median(plain_r), benchsupport::median(replacing_r), benchsupport::median(shown_r),
          benchsupport::median(pack_r)};
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_side;
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(
      tree, {"OKUTRANS"},
      {{"drives", drives(BIG, 1)},
       {"drivepacks", item({{"DKID", "1"}, {"NAME", "big"}, {"OWNER", "admin"}, {"NB_DRIVES", "0"}})},
       {"drivepacks.1", pack_drives(BIG, 1, 39)}},
      daemon_pid);
  must(!pref.empty(), "starting the daemon");
  plist *big = fetch_drives();
  plist *pack = fetch_pack("1");
  must(xnbrnodes(big) == BIG, "the server's drives");
  // The first 500 of those drives, with a pack of 128 of them.
  plist *small = newlist();
  must(small != nullptr, "the small list");
  plist_elem *last = nullptr;
  int n = 0;
  for (plist_elem *e = big->elems; e && n < SMALL; e = e->next, ++n) {
    last = xpielem(last, small);
    for (plist_prop *p = e->props; p; p = p->next) xmodprop(last, p->name, p->value ? p->value : "");
  }
  plist *small_pack = copy_of(pack);
  n = 0;
  for (plist_elem *e = small_pack->elems; e; e = e->next, ++n)
    xmodprop(e, "DRVID", std::to_string(1 + (n * 3) % SMALL).c_str());

  benchsupport::WidgetWorld world("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"});
  // The pack window's zones: they keep what the pack shows.
  world.declare_labels({"drvpkmain_name", "drvpkmain_user", "drvpkmain_comment", "drvpkmain_nbdrives"});
  // A role that may modify packs: the change test runs.
  session_set_text(Gsession_role, "admin");
  plist_elem *role = xaddelem(create_list("global_role_list"));
  must(role && xmodprop(role, "NAME", "admin") && xmodprop(role, "ANY_TRANSACTION", "1") &&
           xmodprop(role, "DK_MODIFY", "1"),
       "the role");
  // The lists as the windows' resources make them.
  for (auto [l, main] : {std::pair{"drvmain_sel1_lst", "NAME"}, std::pair{"drvpkmain_sel2_lst", "FULLNAME"}}) {
    plist *shown = create_list(l);
    must(shown && xlmodprop(shown, "MAINPROP", main), l);
  }
  // Several drives chosen at once in the pack window, as for a role that may modify
  // packs.
  must(xlmodprop(get_list_struct("drvpkmain_sel2_lst", 0), "MODE", "3") != 0, "the pack window's mode");
  benchsupport::WidgetWorld::dot("drv_d1", 0, 0);
  benchsupport::WidgetWorld::dot("drv_d2", 31, 42);
  benchsupport::WidgetWorld::dot("drv_d3", 40, 0);
  benchsupport::WidgetWorld::dot("drv_d4", 71, 42);
  must(open_sellist("drvmain_sel1", "bench", "drvmain_sel1_lst", "drv_d1", "drv_d2", 1) == -1, "open_sellist");
  must(open_sellist("drvpkmain_sel2", "bench", "drvpkmain_sel2_lst", "drv_d3", "drv_d4", 1) == -1, "open_sellist");

  const gui_sellist *lw = reinterpret_cast<gui_sellistmain *>(name_to_object("drvmain_sel1", 0))->list_window;
  const int window =
      plain_side.window(DisplayString(world.bare), 1000, 0, lw->header.width, lw->header.height, lw->line_height);
  const Figures s = measure(world, plain_side, window, small, small_pack, SMALL, 1);
  const Figures b = measure(world, plain_side, window, big, pack, BIG, 1);
  std::printf("500 drives: list shown %.5f s, pack of 128 shown and tested %.5f s, plain copy and drawing %.5f s\n",
              s.shown, s.pack, s.plain);
  std::printf("5,000 drives: list shown %.5f s, pack of 128 shown and tested %.5f s, plain copy and drawing %.5f s\n",
              b.shown, b.pack, b.plain);
  std::printf("growth from 500 to 5,000 drives: list x%.1f, pack x%.1f, plain x%.1f (linear: about x10)\n",
              b.shown / s.shown, b.pack / s.pack, b.plain / s.plain);
  std::printf("5,000 drives shown: ratio %.2f to the plain copy shown in place of the last (%.5f s; goal at most "
              "2), pack of 128: ratio %.2f (goal at most 2)\n",
              b.shown / b.plain_replacing, b.plain_replacing, b.pack / b.plain);
  const std::string vs = ", vs plain strdup copy + qsort + XDrawString";
  benchsupport::table_row(("DRV_LIST_ALL of 5,000 drives shown, reselected by name" + vs).c_str(), b.shown * 1000,
                          b.plain_replacing * 1000, "ms", b.shown / b.plain_replacing, "<= 2");
  benchsupport::table_row(("DK_LIST_ONE pack of 128 over 5,000 drives + change test" + vs).c_str(), b.pack * 1000,
                          b.plain * 1000, "ms", b.pack / b.plain, "<= 2");
  freelist(big);
  freelist(small);
  freelist(small_pack);
  freelist(pack);
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return 0;
}
