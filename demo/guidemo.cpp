// The toolkit's demo program: it starts the toolkit as the console does (signal
// handlers, object manager, its procedures by name, guistart, the main loop on its
// first screen) and shows the screens of guidemo.rsc. Its own options: "-screen"
// name (another first screen than "demo_win"), "-trace" (the trace on standard
// output, demo.h), "-command", "-dnd" and "-gioget" (demo_io.cpp). The setting
// GUIDEMO_REFUSED names screens (separated by spaces or commas) that the rights
// check refuses.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guikit/console_hooks.h"
#include "guikit/gassist.h"
#include "demo/demo.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gstartup.h"
#include "guikit/widget_hooks.h"
#include "guiwidgets/gwidgets.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

extern char **environ;

static constexpr int MODULE_HOOKS = 53;
static constexpr const char *APPLIC = "guidemo";
static constexpr const char *TITLE = "Toolkit demo";

// ---- the program hooks (the console's two others: demo_hooks.cpp) --------------------

[[noreturn]] void usage() {
  std::fputs("usage: guidemo [-screen name] [-trace] [-assist] [-command text] [-dnd text] [-gioget fd] [toolkit "
             "options]\n",
             stderr);
  std::fflush(nullptr);
  std::exit(1);
}

[[noreturn]] void myexit(int status) {
  OKU_LOG_FUNCTION();
  OKU_LOG(10, MODULE_HOOKS, 0, "Exiting (%d)", status);
  demo_trace("exit %d", status);
  close_appl();
  std::fflush(nullptr);
  std::exit(status);
}

// ---- the help in the trace --------------------------------------------------------------

// Each refresh of the help screen's editor traces its lines ("help begin", "help |"
// and the line, "help end"), so that the tests read what the help shows.
static int (*editor_sync)(gui_object *editor) = nullptr;
static int demo_edit_sync(gui_object *editor) {
  if (demo_trace_on && editor && editor->name && !std::strcmp(editor->name, "help_screen_edobj")) {
    demo_trace("help begin");
    if (plist *lines = get_list_struct("help_lst", 0))
      for (plist_elem *e = lines->elems; e && !plist_is_end_marker(e); e = e->next) {
        char **line = xgetprop(e, "NAME");
        demo_trace("help |%s", line && *line ? *line : "");
      }
    demo_trace("help end");
  }
  return editor_sync ? editor_sync(editor) : -1;
}

// ---- the program ---------------------------------------------------------------------

int main(int argc, char **argv) {
  myenviron = environ;
  // The demo's own options go; the others are the toolkit's (or the sheet's).
  static char first[1024] = "demo_win";
  std::vector<char *> args{argv[0]};
  bool assistant = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-trace")) {
      demo_trace_on = -1;
    } else if (!std::strcmp(argv[i], "-screen")) {
      if (++i == argc) usage();
      std::snprintf(first, sizeof first, "%s", argv[i]);
    } else if (!std::strcmp(argv[i], "-command")) {
      if (++i == argc) usage();
      demo_command = argv[i];
    } else if (!std::strcmp(argv[i], "-dnd")) {
      if (++i == argc) usage();
      demo_dnd_text = argv[i];
    } else if (!std::strcmp(argv[i], "-assist")) {
      assistant = true;
    } else if (!std::strcmp(argv[i], "-gioget")) {
      if (++i == argc) usage();
      demo_gio_fd = std::atoi(argv[i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  args.push_back(nullptr);

  if (!set_dirvusk() || !setup_global_vars("GUIDEMO_", APPLIC, argv[0])) {
    std::fprintf(stderr, "guidemo: the product directory or the settings are missing.\n");
    return 1;
  }
  log_init(1, APPLIC, "GUIDEMO_", APPLIC, 0);

  init_sighandlers(nullptr, nullptr, nullptr, nullptr);
  if (init_object_manager() != -1) myexit(-1);
  install_widget_hooks();
  editor_sync = pfn_i_edit_sync;
  pfn_i_edit_sync = demo_edit_sync;
  for (const demo_screen *s = demo_screens; s->proc_name; ++s) add_func(s->proc_name, s->proc);
  add_func("demo_params", demo_params);
  if (!demo_add_assist() || (assistant && !setup_assist("demo_assist"))) myexit(-1);
  if (!guistart(TITLE, "icon-main.rgb", 1, TITLE, APPLIC, static_cast<int>(args.size()) - 1, args.data(), first,
                "Starting the toolkit demo"))
    myexit(-1);
  // The shell has no procedure of its own: the trace shows what reaches it too, and
  // the keys that reach it drive the drag contents.
  if (global_topshell && !global_topshell->user_proc) global_topshell->user_proc = demo_shell_proc;
  demo_line_input();
  guimainloop(first);
  myexit(-1);
}
