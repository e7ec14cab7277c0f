/*
 * Shows a start-up sheet from a separate process, so that it stays up while the main program
 * starts. The parent forks and executes the sheet program, then waits until a signal tells it that
 * the sheet is visible or has ended. The sheet process connects to the display, builds its window,
 * signals its parent after the first drawing and runs the event loop. To end it, the parent sends
 * SIGUSR1, which the sheet turns into a byte on a pipe and so into an ordinary input message. The
 * same signal thus has a different meaning in each direction.
 */
#include "guikit/ginit_sheet.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gicon.h"
#include "guikit/gimage.h"
#include "guikit/gkey.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guikit/gstartup.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

extern char **environ;

static constexpr int MODULE = 842;
static constexpr const char *SHEET_FONT = "-*-helvetica-bold-r-normal--18-*-*-*-*-*-iso8859-1";
// The total for two opposite sides, so 24 pixels on each; the picture is drawn at y = 24 to match.
static constexpr int MARGIN = 48;  // around the picture and the text

// Zero means there is no sheet to end; launch sets it and hide_init_sheet clears it.
pid_t Ginit_pid = 0;
volatile sig_atomic_t sig_usr_received = 0;

static bool first_exposure = true;
// The child's SIGUSR1 only writes here; the sheet's loop ends the process.
static int go_away_pipe[2] = {-1, -1};

// ---- the parent ------------------------------------------------------------------

static void handle(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void catch_sig_usr(int) {
  sig_usr_received = 1;
  handle(SIGUSR1, catch_sig_usr);
}

// A sheet that dies before it is visible must release the wait in launch as well, so this sets the
// same flag before passing the signal on. launch installs only the SIGUSR1 handler, not this one.
void catch_sig_cld(int sig) {
  sig_usr_received = 1;
  sig_cld(sig);
}

// Forks the sheet process on the path with the arguments, then waits in steps of
// one second until SIGUSR1 or SIGCHLD releases this process.
static int launch(char *path, const std::vector<const char *> &args) {
  // Cleared before the fork, so that a signal from an earlier sheet cannot end this wait.
  sig_usr_received = 0;
  handle(SIGUSR1, catch_sig_usr);
  // Both signals stay blocked between the check of the flag and the wait.
  sigset_t wake, old;
  sigemptyset(&wake);
  sigaddset(&wake, SIGUSR1);
  sigaddset(&wake, SIGCHLD);
  sigprocmask(SIG_BLOCK, &wake, &old);
  const pid_t pid = path ? fork() : -1;
  if (pid == 0) {
    // A signal mask survives execve: without this the sheet would start with SIGUSR1 blocked and
    // could not be told to go.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execve(path, const_cast<char *const *>(args.data()), myenviron ? myenviron : environ);
    // Leaves without running the parent's exit handlers or flushing its copied stdio buffers. The
    // parent sees the end as SIGCHLD.
    _exit(127);
  }
  if (path) xmfree(path);
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    OKU_LOG(10, MODULE, 0, "Bad end: Can't start the init sheet (%s).", std::strerror(errno));
    return -1;
  }
  Ginit_pid = pid;
  // ppoll opens the two signals only while it waits. One that arrives just after the flag was
  // tested stays pending and ends the ppoll at once, instead of being handled too early and
  // costing a full step.
  sigset_t waiting = old;
  sigdelset(&waiting, SIGUSR1);
  sigdelset(&waiting, SIGCHLD);
  while (!sig_usr_received) {
    const timespec step{1, 0};
    ppoll(nullptr, 0, &step, &waiting);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  OKU_LOG(40, MODULE, 0, "Init sheet %d reported", static_cast<int>(pid));
  return 0;
}

// The sheet's arguments: the program, the display, "-bw", the option and its text.
static std::vector<const char *> sheet_args(const char *program, const char *display_name, const char *text) {
  std::vector<const char *> args{program};
  if (display_name && *display_name) {
    args.push_back("-display");
    args.push_back(display_name);
  }
  if (one_depth_mode) args.push_back("-bw");
  args.push_back("-start_initsheet");
  args.push_back(text ? text : "");
  return args;
}

int start_init_sheet2(const char *program, int argc, char **argv, const char *display_name, const char *text) {
  GUI_ASSERT(program, -1);
  std::vector<const char *> args = sheet_args(program, display_name, text);
  // Starts at 1 because the program's own name already stands first.
  for (int i = 1; i < argc && argv; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  return launch(bin_pathname(program), args);
}

int start_init_sheet(const char *program, const char *display_name, const char *text) {
  GUI_ASSERT(program, -1);
  std::vector<const char *> args = sheet_args(program, display_name, text);
  args.push_back(nullptr);
  const size_t len = std::strlen(program) + 1;
  // launch frees its path, so it gets a copy of the caller's string. If the allocation fails, the
  // null path makes launch answer -1.
  char *path = static_cast<char *>(oku_malloc(static_cast<unsigned>(len)));
  if (path) std::memcpy(path, program, len);
  return launch(path, args);
}

// Returns only once the sheet has ended; a second call finds no process and does nothing.
void hide_init_sheet() {
  if (!Ginit_pid) return;
  kill(Ginit_pid, SIGUSR1);
  // The sheet alone: another child of this process may well run on. The toolkit's
  // SIGCHLD handler may have collected it already (ECHILD).
  while (waitpid(Ginit_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  OKU_LOG(40, MODULE, 0, "Init sheet %d ended", static_cast<int>(Ginit_pid));
  Ginit_pid = 0;
}

// ---- the sheet process --------------------------------------------------------------

void child_catch_sig_usr(int) {
  // Without a pipe the event loop has nothing to wake it, so the process ends here. Both _exit and
  // write may be called from a signal handler, unlike the toolkit's closing calls.
  if (go_away_pipe[1] < 0) _exit(0);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(go_away_pipe[1], &byte, 1);
}

static gui_init_sheet *as_sheet(gui_object *obj) {
  return obj && obj->type == GUI_INIT_SHEET ? reinterpret_cast<gui_init_sheet *>(obj) : nullptr;
}

// The text's lines: a last line without line feed counts, an empty last one does not.
static std::vector<std::string_view> lines_of(const char *text) {
  std::vector<std::string_view> out;
  std::string_view rest = text ? text : "";
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    out.push_back(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  return out;
}

// Centres the line in the sheet. An empty line draws nothing, but the caller still moves down by
// one line for it.
void draw_init_string(gui_object *sheet, GC gc, const char *line, int len, int baseline) {
  gui_init_sheet *s = as_sheet(sheet);
  if (!s || !s->font || !line || len <= 0) return;
  const int x = (sheet->width - text_width(s->font, line, len)) / 2;
  draw_string(sheet->display, sheet->window, s->font, gc, x, baseline, line, len);
}

void draw_init_sheet(gui_object *sheet) {
  gui_init_sheet *s = as_sheet(sheet);
  GUI_ASSERT(s && s->font && s->font->font);
  const int W = sheet->width, H = sheet->height;
  const int iw = s->image ? s->image->width : 0, ih = s->image ? s->image->height : 0;
  const int A = s->font->font->ascent, D = s->font->font->descent;
  Display *dpy = sheet->display;
  GC text = get_gc(sheet, s->attribute, 1);
  if (!text) return;
  // The two outlines enclose the picture without touching its pixels. For W = 200 and a picture
  // 100 wide, the picture covers columns 49 to 148, the inner rectangle runs along 48 and 149, and
  // the outer one along 47 and 150.
  XDrawRectangle(dpy, sheet->window, text, W / 2 - (iw + 1) / 2 - 2, 23, static_cast<unsigned>(iw + 1),
                 static_cast<unsigned>(ih + 1));
  XDrawRectangle(dpy, sheet->window, text, W / 2 - (iw + 1) / 2 - 3, 22, static_cast<unsigned>(iw + 3),
                 static_cast<unsigned>(ih + 3));
  if (s->image) draw_image(sheet, s->image, text, W / 2 - (iw + 3) / 2, 24);
  // With a picture 100 high, an ascent of 14 and a descent of 4, the first baseline is 132 + 9 +
  // 14 = 155, so the text starts at 141, clear of the frame.
  int baseline = ih + 32 + (A + D) / 2 + A;
  for (std::string_view line : lines_of(s->text)) {
    draw_init_string(sheet, text, line.data(), static_cast<int>(line.size()), baseline);
    baseline += A + D;
  }
  // The border is built inwards: a raised shadow of 2, a plain band of 4, then a sunken shadow of
  // 2, which together take 8 of the 24 pixels of margin.
  draw_shadow(sheet, 0, 0, W, H, s->border_attribute, SHADOW_OUT, 2, nullptr);
  if (GC band = get_gc(sheet, s->border_attribute, 2)) draw_simpleshadow(sheet, 2, 2, W - 4, H - 4, 4, band, band, nullptr, 0);
  draw_shadow(sheet, 6, 6, W - 12, H - 12, s->border_attribute, SHADOW_IN, 2, nullptr);
}

int init_sheet_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  switch (msg) {
    case GM_EXPOSE:
      draw_init_sheet(obj);
      if (first_exposure) {
        first_exposure = false;
        // Waits until the server has processed the drawing, so that the parent goes on only once
        // the sheet has really been drawn.
        XSync(obj->display, False);
        OKU_LOG(40, MODULE, 0, "Init sheet shown");
        kill(getppid(), SIGUSR1);
      }
      return -1;
    case GM_INPUT:  // the parent's SIGUSR1
      // This runs from the event loop and not in the signal handler, so the display can be closed
      // and the files flushed normally.
      close_appl();
      std::fflush(nullptr);
      std::exit(0);
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      return ev && (ev->event.type == EnterNotify || ev->event.type == LeaveNotify) ? -1 : 0;
    }
    default:
      return 0;
  }
}

// The section "INIT_SHEET" of the sheet's own colours and font.
static bool make_section() {
  add_section("INIT_SHEET");
  return add_attr_entry(0, "MAIN", "Black", "#cecece", SHEET_FONT, 0, 0) == 0 &&
         add_attr_entry(1, "BORDER", "Black", "#4e4e4e", SHEET_FONT, 0, 0) == 0;
}

// Steps 2 to 8 up to the loop; a failure text, or null.
static const char *build_sheet(const char *display_name, const char *text) {
  Window root = 0;
  Display *dpy = connect_to_server(display_name, &root);
  if (!dpy) return "Can't connect to the display.";
  Gdisplay = dpy;
  set_xerror_handlers();
  if (!(global_rootid = declare_root_window(dpy, root))) return "Can't make the root window object.";
  if (!intern_wm_atoms(dpy)) return "Can't intern the window-manager atoms.";
  if (!init_layers() || !alloc_def_colors() || !init_icons() || !init_key() || !init_pointers())
    return "Can't start the toolkit's modules.";
  auto *s = as_sheet(alloc_xobject(GUI_INIT_SHEET, "init_sheet", sizeof(gui_init_sheet)));
  if (!s) return "Can't allocate the sheet.";
  const std::string local = std::string("startup") + (nlslangue ? nlslangue : "");
  // The picture for the language is tried first: if nlslangue were "fr", "startupfr" would come
  // before the plain "startup".
  s->image = find_image(global_rootid, local.c_str(), -1, -1);
  if (!s->image) s->image = find_image(global_rootid, "startup", -1, -1);
  if (!s->image) return "No startup picture.";
  if (!make_section()) return "Can't make the section INIT_SHEET.";
  s->attribute = static_cast<int16_t>(get_attr_num("INIT_SHEET", "MAIN"));
  s->border_attribute = static_cast<int16_t>(get_attr_num("INIT_SHEET", "BORDER"));
  gui_object *obj = &s->header;
  // The size is provisional: the final one depends on the font, which is looked up through the
  // object and its attribute further down.
  if (!create_window(obj, global_rootid, 0, 0, 10, 10, s->attribute,
                     ExposureMask | EnterWindowMask | LeaveWindowMask, nullptr))
    return "Can't create the sheet's window.";
  override_redirect_window(obj, 1);
  XSetWindowBorderWidth(dpy, obj->window, 2);
  set_pointer(obj, WAIT_POINTER);
  obj->class_proc = init_sheet_proc;
  s->font = get_attr_font(obj, s->attribute);
  // The sheet keeps its own copy because every exposure draws the text again.
  s->text = strdup(text ? text : "");
  if (!s->font || !s->font->font || !s->text) return "No font or text for the sheet.";

  const std::vector<std::string_view> lines = lines_of(s->text);
  int widest = 0;
  for (std::string_view l : lines) widest = std::max(widest, text_width(s->font, l.data(), static_cast<int>(l.size())));
  const int L = s->font->font->ascent + s->font->font->descent;
  const int W = std::max(widest, s->image->width) + MARGIN;
  // One line more than the text has is reserved as spacing. With a picture 100 high and two lines
  // of 18, H = 100 + 48 + 54 = 202; the last line ends at 177, leaving 25 below it.
  const int H = s->image->height + MARGIN + (static_cast<int>(lines.size()) + 1) * L;
  i_move_resize(obj, (global_rootid->width - W) / 2, (global_rootid->height - H) / 2, W, H);
  // The read end of the pipe is watched before the window is shown, so that the request to go
  // arrives as GM_INPUT.
  if (!add_input(obj, go_away_pipe[0], 0)) return "Can't watch the sheet's pipe.";
  i_show(obj);
  XFlush(dpy);
  XSync(dpy, False);
  XSynchronize(dpy, True);
  return nullptr;
}

// The pipe is made before the handler is installed, so a SIGUSR1 caught by it already finds the
// write end. On success the call does not come back through the event loop on the parent's
// request, since that message exits the process.
void show_init_sheet(const char *display_name, const char *text) {
  if (pipe2(go_away_pipe, O_CLOEXEC) != 0) go_away_pipe[0] = go_away_pipe[1] = -1;
  handle(SIGUSR1, child_catch_sig_usr);
  gui_warn_ifnotexist = 0;
  const char *failure = go_away_pipe[0] < 0 ? "Can't make the sheet's pipe." : build_sheet(display_name, text);
  if (failure) {
    GUI_BAD_END(MODULE, failure);
    // The parent is waiting in launch, so it is released after a failure too, without having to
    // wait for this process to end.
    kill(getppid(), SIGUSR1);
    return;
  }
  i_guimainloop(global_rootid);
}
