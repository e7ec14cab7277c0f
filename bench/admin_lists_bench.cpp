// The client administration's lists against a plain program's handling of the same
// records in the same run (bench/plain_list.h: one strdup per value into plain
// arrays, the visible rows drawn with XDrawString into a bare window of the list
// window's size, XSync; where the screen shows a fresh list in place of the last,
// the plain side's copy replaces its last too, freed under its clock): a host list of
// 5,000 hosts fetched from the stand-in backup server under a real okumend
// (ADMIN_GET_HOSTLIST), marked by generation and shown in its selection list
// (admin_refresh_sel, drawn; each round a fresh copy of the answer, laid out as the
// receiver lays it out and not marked yet, as each refresh brings one), and its
// detailed list built (build_detailed_list); a value list of 2,000 values filled from
// an answer and its first value's description and editor shown
// (examine_client_config). Goal: each at most 2 times the plain side. A no-backup
// answer of 20,000 paths shown (listall_refresh_sel: the copy and set_listcont; a
// fresh answer each round too): goal at most 2 times. A kept
// WMI answer of 20 result lists of 1,000 pairs, paged through once (wmi_next): each
// page at most 2 times the plain side of one 1,000-pair page. The copy the screens
// make (o3ui_copy_list of the host list) is measured against the plain copy too. Both
// answers come from the stand-in. The plain side runs in a process of its own
// (benchsupport::PlainProcess), both sides keeping the memory they free. Each figure
// is the median of the rounds, the two sides of a pair taking turns at going first.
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

constexpr int HOSTS = 5000, VALUES = 2000, ROUNDS = 21;
constexpr int DIRS = 20000, PAGES = 20, PAIRS = 1000;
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

// The last answer of one request to the stand-in, its values owned by the caller.
struct Answer {
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  ~Answer() { dts_free(argc, values, types, 1); }
  // The list at position i, taken out of the answer.
  plist *take(int i) {
    must(i < argc && types[i] == DTS_LIST, "a list in the answer");
    auto *l = static_cast<plist *>(values[i]);
    values[i] = nullptr;
    types[i] = DTS_NOT_AN_ARG;
    return l;
  }
};

void ask(const char *trans, int version, std::initializer_list<const char *> texts, Answer &answer) {
  pacx *c = acx_connect("admin", standintest::password_value("secret").c_str(), 1, "127.0.0.1", "OKUTRANS", "EN");
  must(c != nullptr, "a session with the stand-in");
  std::vector<std::string> copies(texts.begin(), texts.end());
  std::vector<void *> values;
  std::vector<int> types;
  for (std::string &t : copies) {
    values.push_back(t.data());
    types.push_back(DTS_ASCIIZ);
  }
  must(acx_rexec(c, trans, acx_newid(), version) == -1 &&
           acx_snd(c, static_cast<int>(values.size()), values.data(), types.data(), -1, 1) == -1,
       trans);
  int last = 0;
  must(acx_rcv(c, &answer.argc, &answer.values, &answer.types, &last, 1) == -1 && last, trans);
  acx_close(c);
}

// The host list as the stand-in answers it.
plist *fetch_hosts() {
  Answer a;
  ask("ADMIN_GET_HOSTLIST", 2, {"1"}, a);
  must(a.argc == 3, "the host list");
  plist *hosts = a.take(2);
  must(xnbrnodes(hosts) == HOSTS, "5,000 hosts");
  return hosts;
}

std::string items(int count, const std::string &prefix, bool with_value) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "ITEM\t{\n\t\"NAME\"\t\"" + prefix + std::to_string(i) + "\"\n";
    if (with_value) text += "\t\"VALUE\"\t\"" + std::to_string(i * 7) + "\"\n";
    text += "}\n\n";
  }
  return text;
}

// The stand-in's state for the two scripted answers: the no-backup list of 20,000
// directories and the WMI values of 20 result lists.
std::vector<std::pair<std::string, std::string>> scripted_state() {
  std::vector<std::pair<std::string, std::string>> state;
  state.emplace_back("dirs.lst", items(DIRS, "/export/home/user/projects/", false));
  std::string wmi = "last\nint 0\nmsg values\n";
  for (int p = 0; p < PAGES; ++p) {
    const std::string file = "page" + std::to_string(p) + ".lst";
    state.emplace_back(file, items(PAIRS, "Property" + std::to_string(p) + "_", true));
    wmi += "list " + file + "\n";
  }
  state.emplace_back("ADMIN_WMI_GET.ans", wmi);
  state.emplace_back("ADMIN_GET_NOBACKUP_INFO.ans", "last\nint 0\nmsg found\nlist dirs.lst\n");
  std::string faults;
  for (const char *t : {"ADMIN_GET_NOBACKUP_INFO", "ADMIN_WMI_GET"})
    faults += std::string("ITEM\t{\n\t\"FAULT\"\t\"SCRIPT\"\n\t\"NAME\"\t\"") + t + "\"\n\t\"FILE\"\t\"" + t +
              ".ans\"\n}\n\n";
  state.emplace_back("faults", faults);
  return state;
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

// A successful last answer as the router hands it over: status 0, a display message
// and copies of the lists as received, owned by the answer (tsa_free releases them).
tsa *answer_of(const std::vector<plist *> &lists) {
  tsa *answer = tsa_alloc(nullptr, static_cast<int>(lists.size()) + 2);
  auto *status = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  must(answer && status, "an answer");
  *status = 0;
  answer->argv[0] = status;
  answer->types[0] = DTS_INT4;
  answer->argv[1] = merge_str("dsp", nullptr);
  answer->types[1] = DTS_DSP_MESSAGE;
  for (size_t i = 0; i < lists.size(); ++i) {
    answer->argv[i + 2] = benchsupport::received_copy(lists[i]);
    answer->types[i + 2] = DTS_LIST;
  }
  answer->last = 1;
  answer->magic = TSA_MAGIC_ANSWER;
  return answer;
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
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_side;
  testsupport::ProductTree tree;
  auto state = scripted_state();
  state.emplace_back("hosts", host_items());
  const std::string pref = benchsupport::start_backup_server(tree, {"OKUTRANS"}, state, daemon_pid);
  must(!pref.empty(), "starting the daemon");
  plist *hosts = fetch_hosts();
  Answer nobackup, wmi;
  ask("ADMIN_GET_NOBACKUP_INFO", 1, {"host0", "1"}, nobackup);
  must(nobackup.argc == 3, "the no-backup answer");
  plist *dirs = nobackup.take(2);
  must(xnbrnodes(dirs) == DIRS, "20,000 directories");
  ask("ADMIN_WMI_GET", 1, {"host0", "w-class"}, wmi);
  must(wmi.argc == PAGES + 2, "the WMI answer of 20 result lists");
  std::vector<plist *> pages;
  for (int p = 0; p < PAGES; ++p) pages.push_back(wmi.take(p + 2));

  benchsupport::WidgetWorld world("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"});
  // The generation icons of the host list, found where the console finds them.
  world.use_product_images();
  alloc_xobject(GUI_SLEEP, "adminmain_selmenu", sizeof(gui_object));
  sellist("adminmain_sel1", "adminmain_sel1_lst");
  sellist("admin_client_config_client_conf_sel", "admin_client_config_conf_lst");
  must(create_list("admin_client_config_desc_ed_lst") != nullptr, "the description list");
  // The value editor's zones and toggles: the editor finds its widgets as in the
  // console instead of logging a line per missing one.
  world.declare_labels({"admin_client_config_value", "admin_client_config_value_spin", "admin_client_config_string",
                        "admin_client_config_bool_true", "admin_client_config_bool_false"});
  sellist("admin_nobackup_listall_listall_sel", "adminmain_listall_lst");
  sellist("admin_wmi_get_wmi_info_sel", "admin_wmi_get_info_lst");

  // The plain program's window: the size and the line height of the lists' windows.
  const gui_sellist *lw = reinterpret_cast<gui_sellistmain *>(name_to_object("adminmain_sel1", 0))->list_window;
  const int plain_window =
      plain_side.window(DisplayString(world.bare), 1000, 0, lw->header.width, lw->header.height, lw->line_height);
  enum { HOST_SLOT, VALUE_SLOT, DIR_SLOT, PAGE_SLOT };
  // The screens show each fresh list in place of the last: the plain side's copy
  // replaces its last too. The detailed lines and the bare copy are new lists.
  auto plain = [&](int slot) { return plain_side.replace_draw_seconds(slot, plain_window, "NAME"); };
  auto plain_new = [&](int slot) { return plain_side.copy_draw_seconds(slot, plain_window, "NAME"); };
  // The screens' drawing done: the posted messages handled and the server caught up.
  auto drawn = [&] {
    world.drain();
    XSync(world.dpy, False);
  };

  using benchsupport::alternate;
  auto since = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
  std::vector<double> shown_r, detailed_r, filled_r, copy_hosts_r, plain_hosts_r, plain_new_hosts_r, plain_values_r;
  plist *values = value_answer_list();
  plain_side.load(HOST_SLOT, hosts);
  plain_side.load(VALUE_SLOT, values);
  plain_side.load(DIR_SLOT, dirs);
  plain_side.load(PAGE_SLOT, pages[0]);
  // Each list shown once before the rounds, as the screens' lists are.
  for (int slot : {HOST_SLOT, VALUE_SLOT, DIR_SLOT, PAGE_SLOT}) (void)plain(slot);
  for (int r = 0; r < ROUNDS; ++r) {
    alternate(
        r,
        [&] {
          // Each refresh brings a fresh answer, whose hosts are not marked yet.
          plist *answer = benchsupport::received_copy(hosts);
          auto t0 = Clock::now();
          admin_refresh_sel(answer);
          drawn();
          shown_r.push_back(since(t0));
          freelist(answer);
          must(list_numelems("adminmain_sel1_lst") == HOSTS, "the shown host list");
          t0 = Clock::now();
          plist *lines = build_detailed_list(get_list_struct("adminmain_sel1_lst", 0));
          detailed_r.push_back(since(t0));
          must(lines && xnbrnodes(lines) == HOSTS, "the detailed list");
          freelist(lines);
        },
        [&] {
          plain_hosts_r.push_back(plain(HOST_SLOT));
          plain_new_hosts_r.push_back(plain_new(HOST_SLOT));
          copy_hosts_r.push_back(copy_seconds(hosts));
        });
    alternate(
        r,
        [&] {
          tsa *answer = answer_of({values});
          auto t0 = Clock::now();
          examine_client_config(answer);
          drawn();
          filled_r.push_back(since(t0));
          must(list_numelems("admin_client_config_conf_lst") == VALUES, "the value list");
          tsa_free(answer);
        },
        [&] { plain_values_r.push_back(plain(VALUE_SLOT)); });
  }
  std::vector<double> dirs_shown_r, plain_dirs_r, plain_page_r;
  std::vector<std::vector<double>> page_r(PAGES);
  for (int r = 0; r < ROUNDS; ++r) {
    alternate(
        r,
        [&] {
          plist *answer = benchsupport::received_copy(dirs);
          auto t0 = Clock::now();
          listall_refresh_sel(answer);
          drawn();
          dirs_shown_r.push_back(since(t0));
          freelist(answer);
          must(list_numelems("adminmain_listall_lst") == DIRS, "the shown no-backup list");
        },
        [&] { plain_dirs_r.push_back(plain(DIR_SLOT)); });
    alternate(
        r,
        [&] {
          tsa *answer = answer_of(pages);
          examine_wmi_info(answer);
          tsa_free(answer);
          must(list_numelems("admin_wmi_get_info_lst") == PAIRS, "the first page");
          // Once round: pages 3 to 21, then 2 again.
          for (int p = 1; p <= PAGES; ++p) {
            auto t0 = Clock::now();
            must(wmi_next() == -1, "wmi_next");
            drawn();
            page_r[p % PAGES].push_back(since(t0));
            must(list_numelems("admin_wmi_get_info_lst") == PAIRS, "a page");
          }
        },
        [&] { plain_page_r.push_back(plain(PAGE_SLOT)); });
  }
  using benchsupport::median;
  const double shown = median(shown_r), detailed = median(detailed_r), filled = median(filled_r),
               copy_hosts = median(copy_hosts_r), plain_hosts = median(plain_hosts_r),
               plain_new_hosts = median(plain_new_hosts_r), plain_values = median(plain_values_r);
  const double dirs_shown = median(dirs_shown_r), plain_dirs = median(plain_dirs_r), plain_page = median(plain_page_r);
  std::vector<double> page;
  for (const std::vector<double> &p : page_r) page.push_back(median(p));
  const double slowest = *std::max_element(page.begin(), page.end());
  std::printf("5,000 hosts marked and shown %.4f s, plain copy and drawing in place of the last %.4f s: ratio %.2f "
              "(goal at most 2); detailed list %.4f s, plain copy and drawing %.4f s: ratio %.2f (goal at most 2); "
              "o3ui_copy_list alone %.4f s (ratio %.2f to the plain copy)\n",
              shown, plain_hosts, shown / plain_hosts, detailed, plain_new_hosts, detailed / plain_new_hosts, copy_hosts,
              copy_hosts / plain_new_hosts);
  std::printf("2,000 values filled, first editor shown %.4f s, plain copy and drawing %.4f s: ratio %.2f (goal at most "
              "2)\n",
              filled, plain_values, filled / plain_values);
  std::printf("20,000 no-backup paths shown %.4f s, plain copy and drawing %.4f s: ratio %.2f (goal at most 2)\n",
              dirs_shown, plain_dirs, dirs_shown / plain_dirs);
  std::printf("WMI pages of 1,000 pairs: slowest %.5f s, plain copy and drawing of one page %.5f s: ratio %.2f "
              "(goal at most 2)\n",
              slowest, plain_page, slowest / plain_page);
  const char *vs = ", vs plain strdup copy + XDrawString";
  auto row = [&](const std::string &what, double project, double baseline, const char *unit, double scale,
                 const char *goal) {
    benchsupport::table_row((what + vs).c_str(), project * scale, baseline * scale, unit, project / baseline, goal);
  };
  row("5,000 hosts marked and shown", shown, plain_hosts, "ms", 1000, "<= 2");
  row("5,000 detailed host lines", detailed, plain_new_hosts, "ms", 1000, "<= 2");
  row("2,000 values filled with the first editor", filled, plain_values, "ms", 1000, "<= 2");
  row("20,000 no-backup paths shown", dirs_shown, plain_dirs, "ms", 1000, "<= 2");
  row("slowest WMI page of 1,000 pairs", slowest, plain_page, "us", 1e6, "<= 2");
  benchsupport::table_row("o3ui_copy_list of 5,000 hosts, vs plain strdup copy + XDrawString", copy_hosts * 1000,
                          plain_new_hosts * 1000, "ms", copy_hosts / plain_new_hosts, "(the screens' copy)");
  for (plist *p : pages) freelist(p);
  freelist(dirs);
  freelist(values);
  freelist(hosts);
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return 0;
}
