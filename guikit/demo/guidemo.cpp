// The toolkit's demo program: it starts the toolkit as the console does (signal
// handlers, object manager, its procedures by name, guistart, the main loop on its
// first screen) and shows the screens of guidemo.rsc. Its own options: "-screen"
// name (another first screen than "demo_win") and "-trace" (the trace on standard
// output, demo.h). The setting GUIDEMO_REFUSED names screens (separated by spaces
// or commas) that the rights check refuses.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "guikit/console_hooks.h"
#include "guikit/demo/demo.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gstartup.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gwidgets.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

extern char **environ;

static constexpr int MODULE_HOOKS = 53;
static constexpr const char *APPLIC = "guidemo";
static constexpr const char *TITLE = "Toolkit demo";

// ---- the console's hooks -------------------------------------------------------------

[[noreturn]] void usage() {
  std::fputs("usage: guidemo [-screen name] [-trace] [toolkit options]\n", stderr);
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

int gui_validate_screen(const char *window_name, int notify) {
  OKU_LOG_FUNCTION();
  const char *refused = getpref("GUIDEMO_REFUSED");
  if (!refused || !window_name) return -1;
  std::string_view rest = refused;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(" ,");
    if (rest.substr(0, end) == window_name) {
      if (notify) OKU_LOG(20, MODULE_HOOKS, 0, "Screen %s refused", window_name);
      demo_trace("refused %s", window_name);
      return 0;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return -1;
}

int o3ui_addhist(const char *, const char *sellist_name, const char *list_name, const char *text) {
  plist *list = list_name ? get_list_struct(list_name, 0) : nullptr;
  if (!list || !text) return 0;
  plist_elem *elem = xaddelem(list);
  char *value = elem ? pool_copy(text, std::strlen(text)) : nullptr;
  if (!value || !xputprop(elem, "NAME", value)) {
    if (value) xmfree(value);
    return 0;
  }
  if (sellist_name && name_to_object(sellist_name, 0)) sellist_update(sellist_name, elem);
  return -1;
}

// ---- the program ---------------------------------------------------------------------

int main(int argc, char **argv) {
  myenviron = environ;
  // The demo's own options go; the others are the toolkit's (or the sheet's).
  static char first[1024] = "demo_win";
  std::vector<char *> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-trace")) {
      demo_trace_on = -1;
    } else if (!std::strcmp(argv[i], "-screen")) {
      if (++i == argc) usage();
      std::snprintf(first, sizeof first, "%s", argv[i]);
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
  for (const demo_screen *s = demo_screens; s->proc_name; ++s) add_func(s->proc_name, s->proc);
  if (!guistart(TITLE, "icon-main.rgb", 1, TITLE, APPLIC, static_cast<int>(args.size()) - 1, args.data(), first,
                "Starting the toolkit demo"))
    myexit(-1);
  // The shell has no procedure of its own: the trace shows what reaches it too.
  if (demo_trace_on && global_topshell && !global_topshell->user_proc) global_topshell->user_proc = demo_trace_proc;
  guimainloop(first);
  myexit(-1);
}
