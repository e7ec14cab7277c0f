// The demo's first screen with the toolkit's processes, line input and drag and
// drop: the command of "-command" run for the screen with its lines traced, the
// line input of "-gioget" on a descriptor it is given, and the drag content of
// "-dnd" published on the key "p" and the content under the pointer read on "r".
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "demo/demo.h"
#include "guikit/gdnd.h"
#include "guikit/gevent.h"
#include "guikit/gio.h"
#include "guikit/gmsg.h"
#include "guikit/gproc.h"

const char *demo_command = nullptr;
const char *demo_dnd_text = "";
int demo_gio_fd = -1;

static proc_record demo_proc;

static void take_lines() {
  char line[1024];
  while (proc_get_line(&demo_proc, line, sizeof line)) demo_trace("proc line %s", line);
}

static void on_key(gui_object *obj, const gui_xevent *ev) {
  if (ev->event.type != KeyPress) return;
  if (!std::strcmp(ev->key_text, "p")) {
    // The trace line tells a watcher the content can be read: send it out first.
    const int result = dnd_set_content(demo_dnd_text);
    if (obj->display) XSync(obj->display, False);
    demo_trace("dnd published %d", result);
  } else if (!std::strcmp(ev->key_text, "r")) {
    char *content = nullptr;
    const int r = dnd_get_content(obj, &content);
    demo_trace("dnd read %d len=%zu %.64s", r, content ? std::strlen(content) : 0, content ? content : "");
    if (content) XFree(content);
  }
}

int demo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_AFTER_INIT:
      if (dest == obj && demo_command && !demo_proc.pid)
        demo_trace("proc start %d", i_start_process(demo_command, obj, &demo_proc));
      return 0;
    case GM_INPUT:
      if (lparam != reinterpret_cast<intptr_t>(&demo_proc)) return 0;
      proc_read_desc(&demo_proc);
      take_lines();
      return -1;
    case GM_PROC_DONE:
      if (lparam != reinterpret_cast<intptr_t>(&demo_proc)) return 0;
      take_lines();
      demo_trace("proc done");
      return -1;
    default:
      return 0;
  }
}

int demo_shell_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg == GM_XEVENT && lparam) on_key(obj, reinterpret_cast<const gui_xevent *>(lparam));
  return 0;
}

static int plain_line(gio_data *rec, int mode) { return giogetline(rec, mode); }

void demo_line_input() {
  if (demo_gio_fd < 0) return;
  char line[256];
  for (;;) {
    const int r = gioget(plain_line, demo_gio_fd, line, sizeof line, 500, 0);
    demo_trace("gioget %d %s", r, line);
    if (r != 0 && r != 1) break;
  }
}
