/*
 * Takes the program from its command line to an open first screen. guistart reads the options,
 * keeps copies of the titles and runs start, which connects to the server, starts the modules,
 * reads preferences and resources, and then makes the root window object and the top-level shell.
 * The steps share their results through globals, so their order matters, and a step that fails
 * hands back a text for the log. Signals are handled beside this path: handlers raise flags and
 * write to a pipe, and signal_proc does the logging from the message loop.
 */
#include "guikit/gstartup.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "guikit/chback.h"
#include "guikit/gask_val.h"
#include "guikit/gassist.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/g_geom.h"
#include "guikit/gcolor.h"
#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/ghelp.h"
#include "guikit/gicon.h"
#include "guikit/gimage.h"
#include "guikit/ginit_sheet.h"
#include "guikit/gio.h"
#include "guikit/gkey.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gproc.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/gspin.h"
#include "guikit/gtip.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "guikit/rsc_specobj.h"
#include "guikit/widget_hooks.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

static constexpr int MODULE = 875, MODULE_XERROR = 824, MODULE_SIGNALS = 55;

Atom wm_delete_window = 0;
Atom wm_protocols = 0;

bool intern_wm_atoms(Display *dpy) {
  // With them, the atoms that the first shell's decorations and hints ask for by name
  // (gshell.cpp, and the X library's own XSetWMProperties): the X library keeps every
  // atom it has interned, so that those later lookups need no exchange of their own.
  char *names[2 + SHELL_DECORATION_ATOMS + 1] = {const_cast<char *>("WM_DELETE_WINDOW"),
                                                 const_cast<char *>("WM_PROTOCOLS")};
  std::copy(shell_decoration_atoms, shell_decoration_atoms + SHELL_DECORATION_ATOMS, names + 2);
  names[2 + SHELL_DECORATION_ATOMS] = const_cast<char *>("WM_LOCALE_NAME");
  constexpr int count = static_cast<int>(std::size(names));
  Atom atoms[count] = {};
  // False has the server create the names it lacks, so a zero atom means a failure and not merely
  // an unknown name.
  XInternAtoms(dpy, names, count, False, atoms);
  // The atoms come back in the order of names, so these two must stay first. The others are
  // dropped here, as only their interning counts.
  wm_delete_window = atoms[0];
  wm_protocols = atoms[1];
  return wm_delete_window && wm_protocols;
}
const char *Gtitle = nullptr;
const char *Gicon_name = nullptr;
const char *Gicon_title = nullptr;
const char *Gapplic_name = nullptr;
const char *Gdisplay_name = nullptr;
Display *Gdisplay = nullptr;
Pixmap Gicon_pixmap = 0;
// On by default; -noinitsheet clears it and -initsheet sets it again, the later option winning.
int use_init_sheet = -1;
const char *other_rsc_file = nullptr;
char *Grivet_image = nullptr;
// When set, error_handler calls it after logging the error.
void (*xerror_observer)(const XErrorEvent *event) = nullptr;

// Copies before freeing, so value may be the field's own string. The field must hold heap memory
// or null, and a null value clears it.
static void keep_copy(const char *&field, const char *value) {
  char *copy = value ? strdup(value) : nullptr;
  std::free(const_cast<char *>(field));
  field = copy;
}

void gui_add_file_to_load(const char *file) { keep_copy(other_rsc_file, file); }

// ---- signals -----------------------------------------------------------------------
// The handlers only reap, raise flags and wake the wait loop through a pipe among
// its descriptors; the loop writes their log lines.

static volatile sig_atomic_t sig_cld_running = 0, sig_cld_recursed = 0, sig_hup_received = 0;
// -1 marks an end that is not open; wake_loop then writes nothing.
static int signal_pipe[2] = {-1, -1};

static void wake_loop() {
  if (signal_pipe[1] < 0) return;
  const char byte = 0;
  // The pipe does not block, so a full one cannot stall a handler. The byte lost then does no
  // harm, since those already in the pipe wake the loop.
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], &byte, 1);
}

void sig_hup(int) {
  // The write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  sig_hup_received = 1;
  wake_loop();
  errno = saved;
}

void sig_cld(int) {
  const int saved = errno;
  // A handler that interrupts another one leaves the reaping to the outer loop and only raises the
  // flag for the log.
  if (sig_cld_running) {
    sig_cld_recursed = 1;
    wake_loop();
    errno = saved;
    return;
  }
  sig_cld_running = 1;
  // One SIGCHLD can stand for several ended children, so this goes on until none is left; WNOHANG
  // keeps it from waiting for those still running. It takes any child and drops its exit status,
  // so a later waitpid for that child finds nothing.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  sig_cld_running = 0;
  // The loop hears of it too: whoever waits for a child's end checks again.
  wake_loop();
  errno = saved;
}

// A crash: the fixed line on the error stream and in the log, then the end with
// -1, without anything that could take a lock or allocate.
static void crash_line(const char *line) {
  const size_t n = std::strlen(line);
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, line, n);
  // fileno_unlocked avoids the stream's lock, which the interrupted code may hold, and write goes
  // past its buffer. A log that is stderr itself already has the line.
  if (FILE *log = log_fp; log && log != stderr) w = write(fileno_unlocked(log), line, n);
  // Unlike exit, this runs no exit handlers and flushes no streams, which could touch damaged
  // memory. The parent sees status 255.
  _exit(-1);
}

void sig_segv(int) { crash_line("INTERNAL ERROR: Got SEGV: segmentation fault\n"); }
void sig_bus(int) { crash_line("INTERNAL ERROR: Got sigbus : Bus error\n"); }

// The wait loop's side of the pipe: the lines the handlers could not write.
static int signal_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_INPUT && msg != GM_INPUT_ERR) return 0;
  char buf[64];
  // The pipe is emptied before the flags are read: a signal arriving after this leaves a new byte
  // and so wakes the loop again. On an empty pipe the read fails at once instead of blocking.
  while (read(signal_pipe[0], buf, sizeof buf) > 0) {
  }
  if (sig_hup_received) {
    // Cleared before logging, so that a signal arriving meanwhile is seen in the next round.
    sig_hup_received = 0;
    OKU_LOG(20, MODULE_SIGNALS, 0, "Got SIGHUP");
  }
  if (sig_cld_recursed) {
    sig_cld_recursed = 0;
    OKU_LOG(10, MODULE_SIGNALS, 0, "ERROR: Recursion in sig_cld? Perhaps you need `#define USE_WAITPID'?");
  }
  return -1;
}

// The pipe, and its watch once objects exist (the handlers may be installed before
// the object manager).
static void watch_signal_pipe() {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    signal_pipe[0] = signal_pipe[1] = -1;
    return;
  }
  // Without the object table the pipe stays unwatched until a later call; once gui_signals exists,
  // further calls add nothing.
  if (!obj_htable || name_to_object("gui_signals", 0)) return;
  gui_object *watcher = alloc_xobject(GUI_SLEEP, "gui_signals", sizeof(gui_object));
  if (!watcher) return;
  watcher->class_proc = signal_proc;
  add_input(watcher, signal_pipe[0], 0);
}

// A null argument selects the handler defined here. Calling it again is expected: start calls it
// directly and init_layers once more through its table.
int init_sighandlers(void (*segv)(int), void (*bus)(int), void (*hup)(int), void (*cld)(int)) {
  // Comes before the handlers are installed, so that the first signal already finds the pipe.
  watch_signal_pipe();
  // With this preference set, SIGSEGV and SIGBUS keep the action they had.
  if (!getpref("DONT_TRAP_CORE")) {
    pfn_signal(SIGSEGV, segv ? segv : sig_segv);
    pfn_signal(SIGBUS, bus ? bus : sig_bus);
  }
  pfn_signal(SIGHUP, hup ? hup : sig_hup);
  pfn_signal(SIGCHLD, cld ? cld : sig_cld);
  return -1;
}

// ---- X errors --------------------------------------------------------------------------

int error_handler(Display *dpy, XErrorEvent *event) {
  char text[121] = "";
  XGetErrorText(dpy, event->error_code, text, sizeof text);
  OKU_LOG(10, MODULE_XERROR, 0, "X Error: %s", text);
  OKU_LOG(10, MODULE_XERROR, 0, "Serial number of request: %ld", static_cast<long>(event->serial));
  // Core requests have codes below 128, and the database names them by number. Higher codes go to
  // extensions and are given out by the server, so they have no fixed name to look up.
  if (event->request_code < 128) {
    char code[16], name[121] = "";
    std::snprintf(code, sizeof code, "%d", event->request_code);
    XGetErrorDatabaseText(dpy, "XRequest", code, "", name, sizeof name);
    OKU_LOG(10, MODULE_XERROR, 0, "Op Code: %d.%d (%s), Error Code: %d", event->request_code, event->minor_code,
            name, event->error_code);
  }
  OKU_LOG(10, MODULE_XERROR, 0, "Resource ID of failed request: %ld, on display %s.",
          static_cast<long>(event->resourceid), DisplayString(dpy));
  // Xlib forbids requests on the display from within an error handler, and that binds the observer
  // too.
  if (xerror_observer) xerror_observer(event);
  return 0;
}

int fatal_error_handler(Display *dpy) {
  // A second loss while the exit path runs: end at once.
  if (gui_display_gone) _exit(-1);
  // Raised before anything else, so that code such as dosleep or spin_refresh_buttons, if run on
  // the way out, leaves the display alone.
  gui_display_gone = -1;
  const char *name = dpy ? DisplayString(dpy) : "";
  OKU_LOG(10, MODULE_XERROR, 0, "X Error: Fatal IO Error on display %s.", name);
  OKU_LOG(10, MODULE_XERROR, 0, "Exiting...");
  std::fprintf(stderr, "X Error: Fatal IO Error on display %s.\nExiting...\n", name);
  std::fflush(stderr);
  // Xlib ends the process itself if an I/O error handler returns, so the program's own exit path
  // has to run from here.
  myexit(-1);
}

void set_xerror_handlers() {
  XSetErrorHandler(error_handler);
  XSetIOErrorHandler(fatal_error_handler);
}

// ---- keywords --------------------------------------------------------------------------

int prf_bw_no_backimage(prf_arg *, int count, FILE *fp, const char *mode) {
  // The keyword procedures work both ways: in mode 'w' they write their line, and only if the
  // setting calls for one; otherwise they apply the arguments just read.
  if (*mode == 'w') {
    if (!use_back_image) std::fputs("BW_NO_BACKIMAGE 1\n", fp);
    return -1;
  }
  if (count != 1) return 0;
  // The keyword takes effect only on a one-bit display or after -bw; elsewhere it is accepted and
  // changes nothing.
  const bool mono = Gdisplay && DefaultDepth(Gdisplay, DefaultScreen(Gdisplay)) == 1;
  if (mono || one_depth_mode) use_back_image = 0;
  return -1;
}

int prf_gui_no_rivet(prf_arg *, int count, FILE *fp, const char *mode) {
  if (*mode == 'w') {
    if (!gui_use_rivet) std::fputs("GUI_NO_RIVET 1\n", fp);
    return -1;
  }
  if (count != 1) return 0;
  // The presence of the line is what counts; the argument's value is not looked at.
  gui_use_rivet = 0;
  return -1;
}

int prf_rivet_image(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'w') {
    if (Grivet_image) std::fprintf(fp, "RIVET_IMAGE %s\n", Grivet_image);
    return -1;
  }
  if (count != 1) return 0;
  // Copied before the old name is freed, so that a failed allocation leaves the setting as it was.
  char *copy = strdup(args[0].text);
  if (!copy) return 0;
  std::free(Grivet_image);
  Grivet_image = copy;
  return -1;
}

// ---- module start-ups ----------------------------------------------------------------

namespace {
// A start-up of a data widget: none in the program counts as done.
template <int (**hook)()>
int widget_start() {
  // The template takes the hook's address, not its value, so a widget may fill the hook at any
  // time before init_layers runs.
  return *hook ? (*hook)() : -1;
}

struct StartUp {
  const char *name;
  int (*start)();
};
// init_layers runs these from top to bottom and stops at the first that returns 0. The lambda is
// there because init_sighandlers takes arguments and the table's entries take none.
constexpr StartUp start_ups[] = {
    {"init_askpswd", init_askpswd},
    {"init_assist", init_assist},
    {"init_askval", init_askval},
    {"init_attr", init_attr},
    {"init_button", init_button},
    {"init_chprf", init_chprf},
    {"init_color", init_color},
    {"init_dnd", init_dnd},
    {"init_ed", widget_start<&pfn_init_ed>},
    {"init_ed_funcs", widget_start<&pfn_init_ed_funcs>},
    {"init_events", init_events},
    {"init_geom", init_geom},
    {"init_gio", init_gio},
    {"init_help", init_help},
    {"init_image", init_image},
    {"init_menus", init_menus},
    {"init_msg", init_msg},
    {"init_nav", widget_start<&pfn_init_nav>},
    {"init_prf", init_prf},
    {"init_proc", init_proc},
    {"init_rsc", init_rsc},
    {"init_screen", init_screen},
    {"init_shell", init_shell},
    {"init_sighandlers", [] { return init_sighandlers(nullptr, nullptr, nullptr, nullptr); }},
    {"init_specobj", init_specobj},
    {"init_stree", widget_start<&pfn_init_stree>},
    {"init_tip", init_tip},
    {"init_zone", init_zone},
    {"init_metrix", widget_start<&pfn_init_metrix>},
};
}  // namespace

int init_layers() {
  // A heap copy and not the literal, since prf_rivet_image frees the old name when a preference
  // replaces it.
  char *rivet = strdup("rivet");
  if (!rivet) return 0;
  std::free(Grivet_image);
  Grivet_image = rivet;
  // The keywords are added here because start reads the preference files only after init_layers.
  if (!xaddmc("BW_NO_BACKIMAGE", "N", prf_bw_no_backimage) || !xaddmc("GUI_NO_RIVET", "N", prf_gui_no_rivet) ||
      !xaddmc("RIVET_IMAGE", "M", prf_rivet_image))
    return 0;
  for (const StartUp &s : start_ups) {
    if (!s.start()) {
      OKU_LOG(10, MODULE, 0, "Bad end: %s failed.", s.name);
      return 0;
    }
  }
  return -1;
}

// ---- the display -------------------------------------------------------------------------

void gui_synchronize() {
  // When called for -sync no display is open yet; only the flag is set, and connect_to_server acts
  // on it.
  if (global_rootid && global_rootid->display && !gui_display_gone) XSynchronize(global_rootid->display, True);
  gui_sync = -1;
}

Display *connect_to_server(const char *display_name, Window *root) {
  Display *dpy = XOpenDisplay(display_name);
  if (!dpy) {
    // Gives the name XOpenDisplay really tried, which for a null argument comes from the DISPLAY
    // variable.
    const char *shown = XDisplayName(display_name);
    xspacef("ERR_OPENING_DPY", "Cannot open display [%s]\n", shown ? shown : "");
    std::fprintf(stderr, "Cannot open display [%s]\n", shown ? shown : "");
    return nullptr;
  }
  if (root) *root = RootWindow(dpy, DefaultScreen(dpy));
  if (gui_sync) XSynchronize(dpy, True);
  return dpy;
}

void obj_final_init() {
  for (gui_object *o = object_stack; o; o = o->next) {
    if (o->type != GUI_ZONE) continue;
    // No test of the sub-kind is needed, since setup_spin returns at once for zones that are not
    // spins.
    setup_spin(o);
    setup_xzinlist(o);
  }
}

int create_global_topshell(gui_object *screen) {
  GUI_ASSERT(as_screen(screen) && global_rootid, 0);
  int x = screen->x, y = screen->y;
  // A negative coordinate asks for centring: a screen 800 wide on a root window of 1920 gets x
  // 560.
  if (x < 0) x = (global_rootid->width - screen->width) / 2;
  if (y < 0) y = (global_rootid->height - screen->height) / 2;
  const std::string name = std::string(screen->name) + "_shell";
  // The screen's window holds its bevelled border on each side (its thickness is
  // known only once the window is made), as for a screen opened on the root
  // window: a shell of the bare size would cut off its bottom and right edges.
  const gui_screen *s = as_screen(screen);
  // With a border of 2, a screen of 800 by 600 gets a shell of 804 by 604; a resizable screen gets
  // no extra room.
  const int t = s->resizable ? 0 : get_shad_attr(screen, get_shad_num(s->attribute, "IN"), 1);
  gui_object *shell = create_shell(name.c_str(), global_rootid, global_rootid->display, i_get_screen_title(screen),
                                   Gicon_title, Gapplic_name, screen, x, y, screen->width + 2 * t,
                                   screen->height + 2 * t, -1, -1);
  if (!shell) return 0;
  global_topshell = shell;
  send_msg(GM_INIT, shell, shell, 0, 0);
  // The position now belongs to the shell and the screen sits at its corner; keeping the old
  // values would count the offset twice. x and y were read from here earlier, so this cannot move
  // up.
  screen->x = screen->y = 0;
  global_topscreen = screen;
  return i_open_screen(screen, shell, 1) ? -1 : 0;
}

// ---- the start-up ----------------------------------------------------------------------------

gui_object *declare_root_window(Display *dpy, Window root) {
  gui_object *r = alloc_xobject(GUI_ROOT_WINDOW, "rootwindow", sizeof(gui_object));
  if (!r) return nullptr;
  const int scr = DefaultScreen(dpy);
  r->display = dpy;
  r->colormap = DefaultColormap(dpy, scr);
  r->window = root;
  r->x = r->y = 0;
  r->width = DisplayWidth(dpy, scr);
  r->height = DisplayHeight(dpy, scr);
  // The server's root window exists already and is never created or mapped here, so the flag is
  // set by hand.
  r->flags |= OBJ_SHOWN;
  OKU_LOG(40, MODULE, 0, "Window %s declared (%dx%d)", r->name, r->width, r->height);
  return r;
}

namespace {
// What the command line asked of the toolkit, and the arguments kept for the sheet.
struct Options {
  // The entries point into argv and are not copies, so argv must outlive them.
  std::vector<char *> kept;  // argv[0], the other arguments, null
  bool start_sheet = false;
  const char *sheet_text = nullptr;
};

Options scan_options(int argc, char **argv) {
  Options o;
  if (argc > 0) o.kept.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-display") {
      if (i + 1 < argc) {
        // The increment skips the value, so that neither it nor the option reaches the kept
        // arguments.
        keep_copy(Gdisplay_name, argv[++i]);
      } else {
        std::fputs("No display name specified, ignoring.\n", stderr);
      }
    } else if (a == "-bw") {
      one_depth_mode = -1;
      // Obeyed and kept as well, unlike the other options recognised here.
      o.kept.push_back(argv[i]);
    } else if (a == "-sync") {
      gui_synchronize();
    } else if (a == "-grid") {
      gui_draw_grid = -1;
    } else if (a == "-noinitsheet") {
      use_init_sheet = 0;
    } else if (a == "-initsheet") {
      use_init_sheet = -1;
    } else if (a == "-start_initsheet") {
      o.start_sheet = true;
      // Whatever argument follows is taken as the text, even one that looks like an option.
      o.sheet_text = i + 1 < argc ? argv[++i] : "GUI init screen";
    } else if (a != "-clone") {
      o.kept.push_back(argv[i]);
    }
  }
  // Closes the list as argv is closed. With an argc of 0 it is the only entry, so kept[0] can
  // still be read and is null.
  o.kept.push_back(nullptr);
  return o;
}

// The application path and image path, with the program's directory for the skin
// in front.
bool set_paths(const char *program) {
  const char *slash = program ? std::strrchr(program, '/') : nullptr;
  // For program "/usr/bin/edit", dirapplic "/opt/a" and skin "_8bits", base becomes
  // "/opt/a/editctx_8bits", and the old paths follow it after a colon. Without a program name
  // argv0 is used as it stands.
  const std::string prog = slash ? slash + 1 : program ? program : argv0 ? argv0 : "";
  const std::string base = std::string(dirapplic ? dirapplic : "") + "/" + prog + "ctx" + gui_prf_skin;
  const std::string applic = base + ":" + (pathapplic ? pathapplic : "");
  const std::string image = base + "/images:" + (pathimage ? pathimage : "");
  char *a = merge_str(applic.c_str(), nullptr), *m = merge_str(image.c_str(), nullptr);
  // Both copies are checked before either path is replaced, so a failure leaves the two unchanged.
  if (!a || !m) return false;
  pathapplic = a;
  pathimage = m;
  return true;
}

// Both the error stream and the log.
void tell(const std::string &line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  OKU_LOG(10, MODULE, 0, "%s", line.c_str());
}

gui_object *first_screen_of(char *first) {
  if (first && *first) {
    gui_object *s = name_to_object(first, 1);
    // A name that was asked for must be a screen; there is no falling back to another one.
    return s && s->type == GUI_SCREEN ? s : nullptr;
  }
  for (gui_object *o = object_stack; o; o = o->next) {
    if (o->type != GUI_SCREEN) continue;
    // The caller's empty buffer receives the name of the screen chosen, so it must have room for
    // NLSMOTLU_SIZE bytes.
    if (first) std::snprintf(first, NLSMOTLU_SIZE, "%s", o->name);
    return o;
  }
  return nullptr;
}

// Steps 3 to 17; a failure text for the log, or null.
const char *start(const Options &o, const char *sheet_text, char *first) {
  Window root = 0;
  if (!(Gdisplay = connect_to_server(Gdisplay_name, &root))) return "Can't connect to the display.";
  if (!init_sighandlers(nullptr, nullptr, nullptr, catch_sig_cld)) return "Can't install the signal handlers.";
  // The count passed is one less than the size, leaving out the closing null: for "prog", "-bw"
  // and null it is 2.
  if (use_init_sheet)
    start_init_sheet2(o.kept[0], static_cast<int>(o.kept.size()) - 1, const_cast<char **>(o.kept.data()),
                      Gdisplay_name, sheet_text);
  if (!init_layers()) return "Can't start the toolkit's modules.";
  // Needs the open connection: DisplayString gives a name even when none was on the command line.
  if (!read_prf(Gapplic_name, DisplayString(Gdisplay))) {
    std::fputs("Can't find preference files.\n", stderr);
    OKU_LOG(10, MODULE, 0, "Can't find preference files.");
    return "No preference files.";
  }
  // Has to come before set_paths, which builds the skin into the directory names.
  if (DefaultDepth(Gdisplay, DefaultScreen(Gdisplay)) < 15) {
    std::snprintf(gui_prf_skin, sizeof gui_prf_skin, "%s", "_8bits");
    gui_rgb_bmp = -1;
  }
  if (!set_paths(o.kept[0])) return "Can't set the application paths.";
  if (!read_rsc(Gapplic_name)) {
    std::fprintf(stderr, "Can't find resource files of application %s.\n", Gapplic_name ? Gapplic_name : "");
    OKU_LOG(10, MODULE, 0, "Can't find resource files.");
    return "No resource files.";
  }
  if (other_rsc_file && !read_rsc_file(other_rsc_file, 1)) {
    tell(std::string("Can't load file `") + other_rsc_file + "'.");
    return "Can't load the extra resource file.";
  }
  obj_final_init();
  set_xerror_handlers();
  // Until this is set, dosleep returns at once.
  if (!(global_rootid = declare_root_window(Gdisplay, root))) return "Can't make the root window object.";
  if (!intern_wm_atoms(Gdisplay)) return "Can't intern the window-manager atoms.";
  if (!alloc_def_colors() || !init_icons() || !init_key() || !init_pointers()) return "Can't start the display's modules.";
  gui_object *screen = first_screen_of(first);
  if (!screen) return "No first screen.";
  create_global_topshell(screen);
  GUI_ASSERT(global_topshell, "No top-level shell.");
  can_display_errors = -1;
  send_msg(GM_CREATE, global_topshell, screen, 0, 0);
  return nullptr;
}
}  // namespace

int guistart(const char *title, const char *icon_name, int, const char *icon_title, const char *appl_name, int argc,
             char **argv, char *first_screen, const char *sheet_text) {
  OKU_LOG(40, MODULE, 0, "Entering(%s)", appl_name ? appl_name : "");
  Options o = scan_options(argc, argv);
  // This run only shows the sheet and ends; no copies are made and the toolkit is not started.
  if (o.start_sheet) {
    show_init_sheet(Gdisplay_name, o.sheet_text);
    myexit(0);
  }
  // Copies, so the caller may release or reuse its own strings afterwards.
  keep_copy(Gtitle, title);
  keep_copy(Gicon_title, icon_title);
  keep_copy(Gapplic_name, appl_name);
  keep_copy(Gicon_name, icon_name);
  const char *failure = start(o, sheet_text, first_screen);
  // Done on failure too and before the result is looked at, so the sheet does not stay up over an
  // error.
  hide_init_sheet();
  if (failure) {
    GUI_BAD_END(MODULE, failure);
    return 0;
  }
  OKU_LOG(40, MODULE, 0, "Normal end");
  return -1;
}
