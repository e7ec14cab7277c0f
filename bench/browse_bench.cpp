// The restore browser against plain baselines in the same run: (a) a remote tree on
// navigator slot 10 reading a directory of 100,000 entries that the stand-in backup
// server under a real okumend generates (OKUNAV_LIST through router_win and the
// remote navigator's nested loop, the copy into the tree's list, the sort, the
// layout and the first draw), against a plain program reading the same directory:
// the same OKUNAV_LIST run with the blocking transaction calls on an open session,
// the answer copied into plain arrays (one strdup per value), the names sorted with
// qsort(strcmp) and the first rows drawn with XDrawString into a bare window
// of the tree's size, XSync, the copy of the last reading freed as the tree frees
// its last list (bench/plain_list.h; each side reads once before the rounds, as the
// tree shows a directory before the next); the blocking calls followed by
// copy_list of the answer are measured as a second row; (b)
// 10,000 found elements merged into a restore list of 10,000 other paths (each copy
// with its version date and listing line), against building a hash set of the
// 20,000 names, both in this thread bound to one processor. The sides take turns at
// going first; the median of the rounds is kept. Goals: each at most 2 times its baseline.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/plain_list.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "console/backup_restore/o3nav.h"
#include "console/backup_restore/rstfilt.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "guikit/glist.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
using benchsupport::must;
using Clock = std::chrono::steady_clock;

const long kEntries = benchsupport::env_number("BROWSE_BENCH_ENTRIES", 100000);
const long kPaths = benchsupport::env_number("BROWSE_BENCH_PATHS", 10000);
constexpr int kRounds = 5;
constexpr const char *kBig = "127.0.0.1!file:/big";

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The remote tree: slot 10, read, laid out and drawn.
double tree_read(benchsupport::WidgetWorld &w, gui_stree *t) {
  std::snprintf(t->cur_dir, sizeof t->cur_dir, "%s", kBig);
  auto t0 = Clock::now();
  must(stree_fill_list(t) == -1, "the remote tree's read");
  stree_restack_elems(t);
  stree_set_range(t);
  stree_draw(t, nullptr);
  XSync(w.dpy, False);
  const double s = seconds_since(t0);
  must(xnbrnodes(t->list) == kEntries, "the tree's entries");
  w.drain();
  return s;
}

// The plain side, a process of its own made first thing.
benchsupport::PlainProcess *plain_side = nullptr;

// The same listing with the blocking calls, then copy_list of its entries or, with a
// plain window (a window of the plain process, not -1), the plain program's copy,
// sort and drawing in place of its last copy, timed in that process (the answer
// handed to it is not timed).
double blocking_read(pacx *c, plist *options, int plain) {
  auto t0 = Clock::now();
  std::int32_t nav = 0;
  char path[64];
  std::snprintf(path, sizeof path, "%s", kBig);
  void *values[] = {&nav, path, options};
  int types[] = {DTS_INT4, DTS_ASCIIZ, DTS_LIST};
  must(acx_rexec(c, "OKUNAV_LIST", acx_newid(), 1) == -1 && acx_snd(c, 3, values, types, -1, 1) == -1,
       "OKUNAV_LIST sent");
  int argc = 0, last = 0;
  void **got = nullptr;
  int *got_types = nullptr;
  must(acx_rcv(c, &argc, &got, &got_types, &last, 1) == -1 && last && argc == 3 && got_types[2] == DTS_LIST,
       "the listing");
  auto *answer = static_cast<plist *>(got[2]);
  if (plain >= 0) {
    const double read = seconds_since(t0);
    const double s = read + plain_side->replace_draw_seconds(answer, plain, "NOM", true);
    dts_free(argc, got, got_types, 1);
    return s;
  }
  plist *copy = newlist();
  must(copy && copy_list(answer, copy) == -1, "copy_list");
  const double s = seconds_since(t0);
  must(xnbrnodes(copy) == kEntries, "the copied entries");
  freelist(copy);
  dts_free(argc, got, got_types, 1);
  return s;
}

std::string path_of(const char *dir, long i) {
  char name[96];
  std::snprintf(name, sizeof name, "127.0.0.1!file:/%s/dir%03ld/file%06ld.dat", dir, i % 997, i);
  return name;
}

// A restore list of paths, and found elements as the search answers them.
plist *restore_list() {
  plist *l = newlist();
  plist_elem *at = nullptr;
  for (long i = 0; i < kPaths; ++i) {
    at = xpielem(at, l);
    xmodprop(at, "FULLNAME", path_of("restore", i).c_str());
  }
  return l;
}
plist *found_list() {
  plist *l = newlist();
  plist_elem *at = nullptr;
  for (long i = 0; i < kPaths; ++i) {
    at = xpielem(at, l);
    xmodprop(at, "FULLNAME", path_of("found", i).c_str());
    xmodprop(at, "BKDATE", std::to_string(1700000000 + i).c_str());
    xmodprop(at, "BKSID", "2a");
    xmodprop(at, "NOM", "file.dat");
    xmodprop(at, "TYPE", "f");
    xmodprop(at, "MODE", "33188");
    xmodprop(at, "UID", "0");
    xmodprop(at, "GID", "0");
    xmodprop(at, "FSIZE", "1f40");
    xmodprop(at, "MDATE", "1700000000");
  }
  return l;
}

double merge(plist *found) {
  plist *target = restore_list();
  auto t0 = Clock::now();
  const int added = rstfilt_merge(target, found);
  const double s = seconds_since(t0);
  must(added == kPaths && xnbrnodes(target) == 2 * kPaths, "the merge");
  freelist(target);
  return s;
}

double hash_set(plist *found) {
  plist *target = restore_list();
  auto t0 = Clock::now();
  std::unordered_set<std::string> names;
  for (plist *l : {target, found})
    for (plist_elem *e = l->elems; e; e = e->next) names.insert(*xgetprop(e, "FULLNAME"));
  const double s = seconds_since(t0);
  must(static_cast<long>(names.size()) == 2 * kPaths, "the hash set");
  freelist(target);
  return s;
}

int sink_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_DSP_MESSAGE) return 0;
  xmfree(reinterpret_cast<char *>(lparam));
  return -1;
}

pid_t daemon_pid = -1;

// A failed step ends the run through exit: the daemon goes with it.
void stop_daemon() {
  if (daemon_pid > 0) {
    kill(daemon_pid, SIGTERM);
    daemontest::wait_exit(daemon_pid, 10);
    daemon_pid = -1;
  }
}
}  // namespace

int main() {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_process;
  plain_side = &plain_process;
  testsupport::ProductTree tree;
  const std::string generated =
      "ITEM\t{\n\t\"PATH\"\t\"" + std::string(kBig) + "\"\n\t\"ENTRIES\"\t\"" + std::to_string(kEntries) + "\"\n}\n\n";
  const std::string pref =
      benchsupport::start_backup_server(tree, {"OKUTRANS", "OKUNAV"}, {{"navgen", generated}}, daemon_pid);
  must(!pref.empty(), "starting the daemon");
  std::atexit(stop_daemon);

  benchsupport::WidgetWorld w("STREE", {"MAIN", "BORDER", "SCROLL", "TITLE", "ACTIVE"});
  for (const char *section : {"ZONE", "SCROLLBAR"}) {
    add_section(section);
    int i = 0;
    for (const char *e : {"MAIN", "CURSOR", "XZ_BORDER", "XZ_ITEM", "XZ_SCROLL"})
      must(add_attr_entry(i++, e, "black", "white", "fixed", 0, 0) == 0, "attribute entry");
  }
  w.use_product_images();
  session_set_text(global_curhost, "127.0.0.1");
  session_set_text(Gsession_login, "admin");
  session_set_text(Gsession_passwd, standintest::password_value("secret").c_str());
  alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object))->user_proc = router_win_proc;
  must(wpr_init() == -1, "the router");
  // The remote navigator's screen object receives the answers; its display messages
  // go to a sink.
  must(o3nav_init() == -1, "the remote navigator");
  alloc_xobject(GUI_SLEEP, "o3nav_win", sizeof(gui_object))->user_proc = o3nav_win_proc;
  alloc_xobject(GUI_SLEEP, "bench_sink", sizeof(gui_object))->user_proc = sink_proc;
  o3nav_redirect_msg("bench_sink");

  w.dot("remote_d1", 0, 0);
  w.dot("remote_d2", 100, 80);
  plist *options = create_list("remote_list");
  xlmodprop(options, "COMM_NUM", "10");
  xlmodprop(options, "STARTDIR", ":");
  must(open_stree("remote", "bench", "remote_list", nullptr, "remote_d1", "remote_d2", 10, 1) == -1, "open_stree");
  gui_stree *t = stree_by_name("remote");
  must(t != nullptr, "the remote tree");
  w.drain();

  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUNAV", "EN");
  must(c != nullptr, "a session on OKUNAV");
  plist *sent_options = newlist();
  for (plist_prop *p = options->props; p; p = p->next) xlmodprop(sent_options, p->name, p->value ? p->value : "");

  const int plain_window =
      plain_side->window(DisplayString(w.bare), 1000, 0, t->header.width, t->header.height, t->row_height);
  std::vector<double> tree_r, blocking_r, plain_r;
  (void)tree_read(w, t);
  (void)blocking_read(c, sent_options, plain_window);
  for (int r = 0; r < kRounds; ++r)
    benchsupport::alternate(
        r, [&] { tree_r.push_back(tree_read(w, t)); },
        [&] {
          plain_r.push_back(blocking_read(c, sent_options, plain_window));
          blocking_r.push_back(blocking_read(c, sent_options, -1));
        });
  const double tree_s = benchsupport::median(tree_r), blocking_s = benchsupport::median(blocking_r),
               plain_s = benchsupport::median(plain_r);
  acx_close(c);
  freelist(sent_options);

  // Both sides of the merge's pair run in this thread: on the processor it is on now.
  if (const int cpu = sched_getcpu(); cpu >= 0) (void)benchsupport::bind_to_cpu(cpu);
  plist *found = found_list();
  std::vector<double> merge_r, set_r;
  for (int r = 0; r < kRounds; ++r)
    benchsupport::alternate(
        r, [&] { merge_r.push_back(merge(found)); }, [&] { set_r.push_back(hash_set(found)); });
  const double merge_s = benchsupport::median(merge_r), set_s = benchsupport::median(set_r);
  freelist(found);

  std::printf("remote tree reading %ld entries (OKUNAV_LIST through the router and the nested loop, copy, sort, "
              "layout, first draw): %.1f ms against the blocking calls with the plain copy, qsort and drawing %.1f ms, "
              "ratio %.2f (goal at most 2); against the blocking calls and copy_list %.1f ms, ratio %.2f\n",
              kEntries, tree_s * 1e3, plain_s * 1e3, tree_s / plain_s, blocking_s * 1e3, tree_s / blocking_s);
  std::printf("%ld found elements merged into a restore list of %ld paths: %.2f ms against a hash set of the %ld names "
              "%.2f ms, ratio %.2f (goal at most 2)\n",
              kPaths, kPaths, merge_s * 1e3, 2 * kPaths, set_s * 1e3, merge_s / set_s);
  benchsupport::table_row("remote tree, 100,000 entries, vs blocking OKUNAV_LIST + strdup copy + qsort + XDrawString",
                          tree_s * 1e3, plain_s * 1e3, "ms", tree_s / plain_s, "<= 2");
  benchsupport::table_row("remote tree, 100,000 entries, vs blocking OKUNAV_LIST + copy_list", tree_s * 1e3,
                          blocking_s * 1e3, "ms", tree_s / blocking_s, "(the copy)");
  benchsupport::table_row("10,000 found merged into 10,000 paths, vs hash set of 20,000", merge_s * 1e3, set_s * 1e3,
                          "ms", merge_s / set_s, "<= 2");
  stop_daemon();
  return 0;
}
