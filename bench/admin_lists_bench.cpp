// The client administration's lists against o3ui_copy_list of the same list in the
// same run: a host list of 5,000 hosts fetched from the stand-in backup server under
// a real okumend (ADMIN_GET_HOSTLIST), marked by generation and shown in its
// selection list (admin_refresh_sel), and its detailed list built
// (build_detailed_list); a value list of 2,000 values filled from an answer and its
// first value's description and editor shown (examine_client_config). Goal: each at
// most 2 times the copy.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "console/config/admin.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/tsa.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
using benchsupport::must;
using Clock = std::chrono::steady_clock;

constexpr int HOSTS = 5000, VALUES = 2000, ROUNDS = 5;
const char *const GENERATIONS[] = {"AFTER_V5_0", "BEFORE_V5", "V5_0", "other"};

std::string host_items() {
  std::string text;
  for (int i = 0; i < HOSTS; ++i) {
    const std::string n = "host" + std::to_string(i);
    text += "ITEM\t{\n\t\"NAME\"\t\"" + n + "\"\n\t\"NOM\"\t\"" + n + "\"\n\t\"INETADDR\"\t\"10.0." +
            std::to_string(i / 250) + "." + std::to_string(i % 250) + "\"\n\t\"PORT\"\t\"617\"\n\t\"VERSION\"\t\"6.1\"\n"
            "\t\"ADMIN_VERSION\"\t\"" + GENERATIONS[i % 4] + "\"\n}\n\n";
  }
  return text;
}

// The host list as the stand-in answers it.
plist *fetch_hosts() {
  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUTRANS", "EN");
  must(c != nullptr, "a session with the stand-in");
  char one[] = "1";
  void *values[] = {one};
  int types[] = {DTS_ASCIIZ};
  must(acx_rexec(c, "ADMIN_GET_HOSTLIST", acx_newid(), 2) == -1 && acx_snd(c, 1, values, types, -1, 1) == -1,
       "ADMIN_GET_HOSTLIST sent");
  int argc = 0, last = 0;
  void **got = nullptr;
  int *got_types = nullptr;
  must(acx_rcv(c, &argc, &got, &got_types, &last, 1) == -1 && last && argc == 3 && got_types[2] == DTS_LIST,
       "the host list");
  auto *hosts = static_cast<plist *>(got[2]);
  got[2] = nullptr;
  dts_free(argc, got, got_types, 1);
  acx_close(c);
  must(xnbrnodes(hosts) == HOSTS, "5,000 hosts");
  return hosts;
}

plist *value_answer_list() {
  plist *l = newlist();
  for (int i = 0; i < VALUES; ++i) {
    plist_elem *e = xaddelem(l);
    const std::string n = "VALUE" + std::to_string(i);
    xmodprop(e, "NAME", n.c_str());
    xmodprop(e, "CURVAL", "1");
    xmodprop(e, "DEFAULT", "0");
    xmodprop(e, "DESCRIPTION", "The value\\nin two lines");
    xmodprop(e, "TYPE_DESC", i % 2 ? "BOOL" : "1..10");
    xmodprop(e, "CONF_FILE", "okumend/okufs/okufs.cfg");
  }
  return l;
}

double copy_seconds(plist *src) {
  auto t0 = Clock::now();
  plist *copy = newlist();
  must(o3ui_copy_list(src, copy) == -1, "o3ui_copy_list");
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  freelist(copy);
  return s;
}

void dot(const char *name, int x, int y) {
  auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
  must(d != nullptr, "dot");
  d->x1 = d->x2 = static_cast<int16_t>(x);
  d->y1 = d->y2 = static_cast<int16_t>(y);
}

// The selection list over a GUI list kept in the order given, as the resource
// file declares the module's lists.
void sellist(const char *name, const char *list) {
  plist *l = get_list_struct(list, 0);
  if (!l) l = create_list(list);
  must(l && xlmodprop(l, "NOSORT", "1"), "a GUI list");
  const std::string d1 = std::string(name) + "_d1", d2 = std::string(name) + "_d2";
  dot(d1.c_str(), 0, 0);
  dot(d2.c_str(), 31, 42);
  must(open_sellist(name, "bench", list, d1.c_str(), d2.c_str(), 1) == -1, "open_sellist");
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(tree, {"OKUTRANS"}, {{"hosts", host_items()}}, daemon_pid);
  must(!pref.empty(), "starting the daemon");
  plist *hosts = fetch_hosts();

  benchsupport::WidgetWorld world("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"});
  alloc_xobject(GUI_SLEEP, "adminmain_selmenu", sizeof(gui_object));
  sellist("adminmain_sel1", "adminmain_sel1_lst");
  sellist("admin_client_config_client_conf_sel", "admin_client_config_conf_lst");
  must(create_list("admin_client_config_desc_ed_lst") != nullptr, "the description list");

  double shown = 1e9, detailed = 1e9, filled = 1e9, copy_hosts = 1e9, copy_values = 1e9;
  plist *values = value_answer_list();
  for (int r = 0; r < ROUNDS; ++r) {
    copy_hosts = std::min(copy_hosts, copy_seconds(hosts));
    auto t0 = Clock::now();
    admin_refresh_sel(hosts);
    shown = std::min(shown, std::chrono::duration<double>(Clock::now() - t0).count());
    must(list_numelems("adminmain_sel1_lst") == HOSTS, "the shown host list");
    t0 = Clock::now();
    plist *lines = build_detailed_list(get_list_struct("adminmain_sel1_lst", 0));
    detailed = std::min(detailed, std::chrono::duration<double>(Clock::now() - t0).count());
    must(lines && xnbrnodes(lines) == HOSTS, "the detailed list");
    freelist(lines);

    copy_values = std::min(copy_values, copy_seconds(values));
    tsa *answer = tsa_alloc(nullptr, 3);
    auto *status = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *status = 0;
    plist *list = newlist();
    o3ui_copy_list(values, list);
    answer->argv[0] = status;
    answer->types[0] = DTS_INT4;
    answer->argv[1] = merge_str("dsp", nullptr);
    answer->types[1] = DTS_DSP_MESSAGE;
    answer->argv[2] = list;
    answer->types[2] = DTS_LIST;
    answer->last = 1;
    t0 = Clock::now();
    examine_client_config(answer);
    filled = std::min(filled, std::chrono::duration<double>(Clock::now() - t0).count());
    must(list_numelems("admin_client_config_conf_lst") == VALUES, "the value list");
    tsa_free(answer);
  }
  std::printf("5,000 hosts marked and shown %.4f s, detailed list %.4f s, o3ui_copy_list %.4f s: ratios %.2f and %.2f "
              "(goal at most 2)\n",
              shown, detailed, copy_hosts, shown / copy_hosts, detailed / copy_hosts);
  std::printf("2,000 values filled, first editor shown %.4f s, o3ui_copy_list %.4f s: ratio %.2f (goal at most 2)\n",
              filled, copy_values, filled / copy_values);
  benchsupport::table_row("5,000 hosts marked and shown, vs o3ui_copy_list", shown * 1000, copy_hosts * 1000, "ms",
                          shown / copy_hosts, "<= 2");
  benchsupport::table_row("5,000 detailed host lines, vs o3ui_copy_list", detailed * 1000, copy_hosts * 1000, "ms",
                          detailed / copy_hosts, "<= 2");
  benchsupport::table_row("2,000 values filled with the first editor, vs o3ui_copy_list", filled * 1000,
                          copy_values * 1000, "ms", filled / copy_values, "<= 2");
  freelist(values);
  freelist(hosts);
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return 0;
}
