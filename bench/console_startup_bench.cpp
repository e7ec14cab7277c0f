// The console's start-up against a plain X client: the time from starting xokumen as
// a clone fed a session hand-over to its first window ("Okumen", the server choice)
// and to its logged-in server window ("Backup server", its login to the stand-in
// under a real okumend included), against the time from starting plain_xclient (an
// Xlib program built beside this one: the display opened, the font "fixed" loaded, a
// window of the console's first window's size made under a title, mapped, its text
// drawn on its exposure) to its window, on the same private Xvfb in the same run,
// both seen the same way: a top-level window with the title mapped. Goal: at most
// twice the plain client's time. When xlogo is installed it is measured as a second
// plain client (its window of the same size); the toolkit's demo program to its
// first screen is measured as before. Also shown: the part of the road that is the
// toolkit's fixed wait of 100 ms after each screen's showing (the console's road
// opens two screens before its server window). A second row of the plain client has
// its window show the pointer the console puts on its shells (the X cursor font's left
// arrow): the X library then loads its cursor library and the system's cursor theme,
// as it does for the console's first font cursor. CONSOLE_BENCH_WRAP runs the
// console's first start alone under a command (scripts/startup_order: callgrind).
// The test support (Google Test) comes before Xlib, whose None macro it would meet.
#include "bench/standin_server.h"
#include "testsupport/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/table_row.h"

namespace {

constexpr int kRounds = 15;  // single starts spread by a third on a virtual machine
constexpr auto kLimit = std::chrono::seconds(60);

// Copies a directory of the build's product tree into the bench's tree.
void copy_product(const testsupport::ProductTree &tree, const char *dir) {
  std::filesystem::copy(std::string(OKU_PRODUCT_DIR) + "/" + dir, tree.path(dir),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Watches the screen's top-level windows: the first one shown under a title.
class Watcher {
 public:
  explicit Watcher(Display *dpy) : dpy_(dpy) {
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });  // windows may go at any time
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, True);
  }
  // Waits until a top-level window with the title is mapped: the window, or 0 after
  // the limit.
  Window wait_shown(const std::string &title) {
    mapped_.clear();
    const auto end = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        Window w = 0;
        if (ev.type == CreateNotify) {
          // Its name may come after its mapping: its property changes are watched too.
          XSelectInput(dpy_, ev.xcreatewindow.window, PropertyChangeMask);
        } else if (ev.type == MapNotify && ev.xmap.event == DefaultRootWindow(dpy_)) {
          w = ev.xmap.window;
          mapped_.insert(w);
        } else if (ev.type == PropertyNotify && ev.xproperty.atom == XA_WM_NAME) {
          w = ev.xproperty.window;
        }
        if (w && mapped_.count(w) && named(w, title)) return w;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
    }
  }

 private:
  bool named(Window w, const std::string &title) {
    char *name = nullptr;
    if (!XFetchName(dpy_, w, &name) || !name) return false;
    const bool same = title == name;
    XFree(name);
    return same;
  }
  Display *dpy_;
  std::set<Window> mapped_;
};

// Starts the program with its standard input fed the bytes (then closed).
pid_t start(const std::vector<std::string> &args, const std::string &input) {
  int in[2];
  benchsupport::must(pipe(in) == 0, "a pipe");
  const int null = open("/dev/null", O_WRONLY);
  const pid_t pid = benchsupport::spawn(args, in[0], null);
  close(in[0]);
  close(null);
  if (!input.empty()) benchsupport::must(write(in[1], input.data(), input.size()) == ssize_t(input.size()), "the hand-over");
  close(in[1]);
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The seconds from the start of the program to its window titled so on the screen;
// with size, the window's width and height there.
double time_to_window(Watcher &watch, const std::vector<std::string> &args, const std::string &input,
                      const std::string &title, Display *dpy = nullptr, XWindowAttributes *size = nullptr) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = start(args, input);
  const Window shown = watch.wait_shown(title);
  const auto t1 = std::chrono::steady_clock::now();
  if (shown && size) benchsupport::must(XGetWindowAttributes(dpy, shown, size) != 0, "the window's size");
  stop(pid);
  benchsupport::must(shown, ("the window \"" + title + "\"").c_str());
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
  xtest::XServer xserver(1024, 768, 24);
  benchsupport::must(xserver.started(), "Xvfb");
  setenv("DISPLAY", xserver.display_name().c_str(), 1);
  setenv("DONT_TRAP_CORE", "1", 1);
  testsupport::ProductTree tree;
  pid_t daemon = 0;
  benchsupport::must(!benchsupport::start_backup_server(tree, {"OKUTRANS"}, {{"roles", standintest::seed_roles()}},
                                                        daemon)
                          .empty(),
                     "the daemon with the stand-in");
  tree.install_lang();
  for (const char *dir : {"gui", "xokumen", "guidemo"}) copy_product(tree, dir);
  const int port = std::stoi(tree.read("etc/okumend.cfg").substr(std::string("PORT_NUMBER \"").size()));

  // The session as a console hands it to its clone: host, login, hash and port.
  std::string handover("<?\0" "127.0.0.1\0admin\0", 19);
  handover += standintest::password_value("secret");
  handover += '\0';
  handover += std::to_string(port);
  handover += std::string("\0?>", 3);

  Display *dpy = xserver.connect();
  benchsupport::must(dpy != nullptr, "the connection to Xvfb");
  Watcher watch(dpy);
  const std::vector<std::string> console_args = {XOKUMEN_BIN, "-clone", "-noinitsheet"};
  // CONSOLE_BENCH_WRAP puts a command (words split at blanks) in front of the console's
  // first start, and that start is then the only one: scripts/startup_order runs it so
  // under callgrind.
  std::vector<std::string> first_args = console_args;
  const char *wrap = std::getenv("CONSOLE_BENCH_WRAP");
  if (wrap) {
    std::vector<std::string> words;
    std::istringstream in(wrap);
    for (std::string w; in >> w;) words.push_back(w);
    first_args.insert(first_args.begin(), words.begin(), words.end());
  }
  // The console's first window, once before the rounds: its size for the plain clients.
  XWindowAttributes first_window{};
  time_to_window(watch, first_args, handover, "Okumen", dpy, &first_window);
  const auto stop = [&] {
    XCloseDisplay(dpy);
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
  };
  if (wrap) {
    stop();
    return 0;
  }
  const std::string width = std::to_string(first_window.width), height = std::to_string(first_window.height);
  const std::vector<std::string> plain_args = {PLAIN_XCLIENT_BIN, width, height, "Plain client",
                                               "Backup servers (Return: log in)", "Okumen console"};
  std::vector<std::string> pointer_args = plain_args;
  pointer_args.insert(pointer_args.begin() + 1, "-pointer");
#ifdef XLOGO_BIN
  const std::vector<std::string> xlogo_args = {XLOGO_BIN, "-geometry", width + "x" + height};
#endif
  std::vector<double> console_s, first_s, demo_s, plain_s, pointer_s, xlogo_s;
  for (int r = 0; r < kRounds; ++r)
    benchsupport::alternate(
        r,
        [&] {
          console_s.push_back(time_to_window(watch, console_args, handover, "Backup server"));
          first_s.push_back(time_to_window(watch, console_args, handover, "Okumen"));
        },
        [&] {
          plain_s.push_back(time_to_window(watch, plain_args, "", "Plain client"));
          pointer_s.push_back(time_to_window(watch, pointer_args, "", "Plain client"));
#ifdef XLOGO_BIN
          xlogo_s.push_back(time_to_window(watch, xlogo_args, "", "xlogo"));
#endif
          demo_s.push_back(time_to_window(watch, {GUIDEMO_BIN, "-noinitsheet"}, "", "Toolkit demo"));
        });
  stop();

  using benchsupport::median;
  const double console = median(console_s), demo = median(demo_s), first = median(first_s), plain = median(plain_s);
  // The toolkit waits 100 ms after showing each screen, before its GM_AFTER_INIT: the
  // console's first window and its server choice come before the server window.
  constexpr double kToolkitWaits = 0.2;
  std::printf("console start-up to its server window (login included): %.1f ms, to its first window %.1f ms, "
              "against the plain X client's window (%dx%d) %.1f ms: ratios %.2f and %.2f (goal at most 2)\n",
              console * 1e3, first * 1e3, first_window.width, first_window.height, plain * 1e3, console / plain,
              first / plain);
  std::printf("  the demo's first screen %.1f ms (ratios %.2f and %.2f); of the road to the server window %.0f ms are "
              "the toolkit's two waits after a screen's showing, %.1f ms the rest (ratio %.2f to the plain client)\n",
              demo * 1e3, console / demo, first / demo, kToolkitWaits * 1e3, (console - kToolkitWaits) * 1e3,
              (console - kToolkitWaits) / plain);
  benchsupport::table_row("console start-up to server window, vs plain Xlib client", console * 1e3, plain * 1e3, "ms",
                          console / plain, "at most 2");
  benchsupport::table_row("console start-up to first window (server choice), vs plain Xlib client", first * 1e3,
                          plain * 1e3, "ms", first / plain, "at most 2");
  const double pointer = median(pointer_s);
  std::printf("  the plain client with the shell's pointer %.1f ms (ratio %.2f to the first window)\n", pointer * 1e3,
              first / pointer);
  benchsupport::table_row("console start-up to first window (server choice), vs plain Xlib client with the shell's "
                          "pointer",
                          first * 1e3, pointer * 1e3, "ms", first / pointer, "at most 2");
  if (!xlogo_s.empty()) {
    const double xlogo = median(xlogo_s);
    std::printf("  xlogo's window %.1f ms (ratios %.2f and %.2f)\n", xlogo * 1e3, console / xlogo, first / xlogo);
    benchsupport::table_row("console start-up to server window, vs xlogo", console * 1e3, xlogo * 1e3, "ms",
                            console / xlogo, "at most 2");
    benchsupport::table_row("console start-up to first window (server choice), vs xlogo", first * 1e3, xlogo * 1e3,
                            "ms", first / xlogo, "at most 2");
  }
  benchsupport::table_row("console start-up to server window, vs the toolkit's demo", console * 1e3, demo * 1e3, "ms",
                          console / demo, "at most 2");
  return 0;
}
