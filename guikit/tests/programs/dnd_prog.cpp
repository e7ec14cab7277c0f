// A small application of the toolkit for the drag-and-drop tests, run twice on one
// display: it starts the toolkit, moves its shell to DND_X (pixels from the left),
// prints "window=<id>" and then obeys lines on its standard input:
//   publish <text>     publishes the text           -> "published=<result>"
//   publish_size <n>   publishes n letters a..z...   -> "published=<result>"
//   read               reads the content under the pointer
//                      -> "read=<result> len=<length> text=<first 64 bytes>"
//   ping               takes every event the server sent so far -> "pong"
// and prints "notify" for each GM_DND_NOTIFY its screen receives.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gsleep.h"
#include "guikit/gstartup.h"
#include "guikit/tests/programs/test_app_hooks.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

void myexit(int status) {
  std::fflush(nullptr);
  _exit(status & 0xff);
}

static void say(const std::string &text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// The answer is the test's sign that the content can be read: the property must
// have reached the server by then, not wait in this connection's buffer.
static void publish(const std::string &text) {
  const int result = dnd_set_content(text.c_str());
  XSync(Gdisplay, False);
  say("published=" + std::to_string(result));
}

static void obey(const std::string &cmd) {
  if (cmd.rfind("publish ", 0) == 0) {
    publish(cmd.substr(8));
  } else if (cmd.rfind("publish_size ", 0) == 0) {
    std::string text(static_cast<size_t>(std::atol(cmd.c_str() + 13)), 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    publish(text);
  } else if (cmd == "read") {
    char *content = nullptr;
    const int r = dnd_get_content(global_topscreen, &content);
    const std::string text = content ? content : "";
    if (content) XFree(content);
    say("read=" + std::to_string(r) + " len=" + std::to_string(text.size()) + " text=" + text.substr(0, 64));
  } else if (cmd == "ping") {
    XSync(Gdisplay, False);
    flush_all_guimsg();
    say("pong");
  }
}

// The commands arrive on standard input, watched by the wait loop.
static int command_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  static std::string pending;
  if (msg == GM_INPUT_ERR) _exit(0);
  if (msg != GM_INPUT) return 0;
  char buf[256];
  const ssize_t n = read(0, buf, sizeof buf);
  if (n <= 0) _exit(0);
  pending.append(buf, static_cast<size_t>(n));
  for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
    const std::string cmd = pending.substr(0, eol);
    pending.erase(0, eol + 1);
    obey(cmd);
  }
  return -1;
}

static int screen_proc_of_test(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg == GM_DND_NOTIFY) say("notify");
  return 0;
}

int main(int argc, char **argv) {
  if (!start_test_app(argv[0])) return 2;
  add_func("last_win_proc", screen_proc_of_test);
  static char first[] = "last_win";
  if (!guistart("Drag test", "icon-main.rgb", 1, "Drag test", "gstest", argc, argv, first, "Starting")) return 3;
  const char *x = std::getenv("DND_X");
  XMoveWindow(Gdisplay, global_topshell->window, x ? std::atoi(x) : 0, 0);
  XSync(Gdisplay, False);
  gui_object *commands = alloc_xobject(GUI_SLEEP, "dnd_commands", sizeof(gui_object));
  if (!commands) return 4;
  commands->class_proc = command_proc;
  add_input(commands, 0, 0);
  char line[64];
  std::snprintf(line, sizeof line, "window=%lu", static_cast<unsigned long>(global_topshell->window));
  say(line);
  i_guimainloop(global_rootid);
}
