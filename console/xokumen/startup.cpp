// The console's entry: the start-up steps from the command line to the toolkit's
// main loop, the registration of every screen module in its fixed order, the
// console's preferences and network defaults, the names of its messages in traces,
// the usage text and the exit hook.
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "acx/client.h"
#include "console/framework/bufcache.h"
#include "console/framework/console_msgs.h"
#include "console/framework/jrnl_format.h"
#include "console/framework/session_state.h"
#include "console/framework/xdnd.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/dialogs.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/gsleep.h"
#include "guikit/gstartup.h"
#include "guiwidgets/gwidgets.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1410;

int myargc = 0;
char **myargv = nullptr;
// load_catalogue passes this one table to err_load and add_error_table, and does so a second time
// when the toolkit's language differs from the one loaded first.
dsp_msg_table okux_dsp_msg = {OKUX_MSG_TABLE, OKUX_MSG_COUNT, nullptr};
const char *const okux_version = "Okumen console 5.2.0";

static constexpr const char *TITLE = "Okumen";
static constexpr const char *APPLIC = "xokumen";
// Used twice: xokumen_start gives guistart a copy of it, and xokumen_main names it again to
// guimainloop.
static constexpr const char *FIRST_WINDOW = "login3_win";
static constexpr const char *SPLASH_LINES = "\nThe backup network's graphical console\nStarting the session";

// ---- registration ----

using registrar = int (*)();
// main_init calls the entries from top to bottom, so the order here is the order of registration.
// The name serves only the log line written when an entry fails.
static constexpr struct {
  const char *name;
  registrar fn;
} REGISTRARS[] = {
    {"about_init", about_init},         {"admin_init", admin_init},
    {"alert_init", alert_init},         {"bkp_init", bkp_init},
    {"bkpdone_init", bkpdone_init},     {"bufdevice_init", bufdevice_init},
    {"bufdrive_init", bufdrive_init},   {"bufdrvpk_init", bufdrvpk_init},
    {"bufsch_init", bufsch_init},       {"bufpool_init", bufpool_init},
    {"bufsavepack_init", bufsavepack_init}, {"buftape_init", buftape_init},
    {"bufusr_init", bufusr_init},       {"clone_init", clone_init},
    {"cpt_init", cpt_init},             {"dbnavsc_init", dbnavsc_init},
    {"dnd_init", dnd_init},             {"drive_init", drive_init},
    {"drvpk_init", drvpk_init},         {"duplication_init", duplication_init},
    {"filter_init", filter_init},       {"flow_init", flow_init},
    {"jobs_init", jobs_init},           {"xjrnl_init", xjrnl_init},
    {"library_init", library_init},     {"login_init", login_init},
    {"o3nav_init", o3nav_init},         {"per_init", per_init},
    {"pool_init", pool_init},           {"restore_init", restore_init},
    {"rstape_init", rstape_init},       {"rstdrv_init", rstdrv_init},
    {"rstfile_init", rstfile_init},     {"rstfilt_init", rstfilt_init},
    {"security_init", security_init},
    {"servadmin_init", servadmin_init}, {"server_init", server_init},
    {"spk_init", spk_init},             {"stbkp_init", stbkp_init},
    {"strst_init", strst_init},         {"tape_init", tape_init},
    {"tptyp_init", tptyp_init},         {"wpr_init", wpr_init},
    {"misc_init", misc_init},           {"customer_init", customer_init},
    {"oto_init", oto_init},
};
// Adding or removing a module means changing this count too; an entry dropped by accident stops
// the build instead of leaving a screen unregistered.
static_assert(sizeof REGISTRARS / sizeof REGISTRARS[0] == 46);

// Returns -1 when everything is registered and 0 at the first failure. Modules registered before
// the failure are not undone: the caller ends the program.
int main_init() {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  add_func("call_prog", call_prog);
  server_version = 0;
  pfn_usr_msgstr = okux_msg_str;
  for (const auto &r : REGISTRARS) {
    if (!r.fn()) {
      OKU_LOG(10, LOG_MODULE, 2, "bad end: %s failed", r.name);
      return 0;
    }
  }
  if (!xaddmc("OKUX_USE_PORTNUM", "M", prf_use_portnum)) {
    OKU_LOG(10, LOG_MODULE, 3, "bad end");
    return 0;
  }
  OKU_LOG(40, LOG_MODULE, 4, "Normal end");
  return -1;
}

// ---- preferences ----

void okux_init_pref() {
  const char *v = getpref("OKUX_USE_PORTNUM");
  // Only a non-zero number turns the option on: "1" gives -1, while "0", a word such as "yes" or
  // an unset preference gives 0.
  use_portnum = v && std::atoi(v) != 0 ? -1 : 0;
  // The console waits 5 seconds for a connection and reopens once, unless a
  // preference says otherwise. The texts live on in the private environment.
  static char defaults[][32] = {"NLP_REOPEN_TIMEOUT=5", "NLP_CONNECT_TIMEOUT=5", "NLP_REOPEN_NBTRY=1"};
  for (char *d : defaults) {
    // The name is what stands before the '=', so each default must contain one:
    // "NLP_REOPEN_TIMEOUT=5" is looked up as "NLP_REOPEN_TIMEOUT".
    const std::string name(d, std::strchr(d, '=') - d);
    // Each default is decided by itself: a preference already set keeps its value while the others
    // are still filled in.
    if (!getpref(name.c_str())) myputenv(d);
  }
}

// In mode "w" it writes the preference line; in any other mode, or with none, it only accepts
// exactly one value. It does not set use_portnum, which okux_init_pref does from the preference.
int prf_use_portnum(prf_arg *, int count, FILE *stream, const char *mode) {
  if (mode && *mode == 'w') {
    // The value written is "1" in both states. When the option is off, the leading "# " turns the
    // line into a comment.
    std::fprintf(stream, "%sOKUX_USE_PORTNUM \"1\"\n", use_portnum ? "" : "# ");
    return -1;
  }
  return count == 1 ? -1 : 0;
}

// ---- message names ----

const char *okux_msg_str(int number, unsigned short, intptr_t) {
  static constexpr struct {
    int number;
    const char *name;
  } NAMES[] = {
      {GM_GET_MASTER, "GM_GET_MASTER"},
      {GM_INFO_MASTER, "GM_INFO_MASTER"},
      {GM_INIT_DONE, "GM_INIT_DONE"},
      {GM_INVALIDATE_CACHE, "GM_INVALIDATE_CACHE"},
      {GM_MASTER_HAS_CHANGED, "GM_MASTER_HAS_CHANGED"},
      {GM_OLDLIST_FREE, "GM_OLDLIST_FREE"},
      {GM_REFRESH_CACHE, "GM_REFRESH_CACHE"},
      {GM_TSA_FREE, "GM_TSA_FREE"},
      {GM_TSA_INFO, "GM_TSA_INFO"},
      {GM_TSA_INIT, "GM_TSA_INIT"},
      {GM_TSA_SEND, "GM_TSA_SEND"},
      {GM_UPDATE_PER, "GM_UPDATE_PER"},
  };
  for (const auto &n : NAMES)
    if (n.number == number) return n.name;
  // A number outside the table still gets a name, so a caller never receives null, but such
  // messages cannot be told apart by it.
  return "GM_USER";
}

// The caller's buffer must hold DSP_MSG_TEXT_MAX bytes. Returns -1 with the text written, or 0
// with an empty string when the number is refused or has no text.
int okux_message(char *out, int n, ...) {
  out[0] = '\0';
  if (!check_params(n, OKUX_MSG_TABLE)) return 0;
  const char *text = get_err_msg(nullptr, n, OKUX_MSG_TABLE);
  if (!text) return 0;
  va_list ap;
  va_start(ap, n);
  // The catalogue text is itself the printf format, so in every language its conversions must
  // match the arguments callers pass for n. A longer result is cut to the buffer.
  std::vsnprintf(out, DSP_MSG_TEXT_MAX, text, ap);
  va_end(ap);
  return -1;
}

// ---- start-up ----

static bool load_catalogue(const char *lang) {
  // The table is added only after it has been loaded; a failure of either step makes the result
  // false.
  return err_load(lang, "okuml:okux_dsp_msg", &okux_dsp_msg, nullptr) && add_error_table(&okux_dsp_msg);
}

// The common end of a failed start-up step. Callers carry on with the next statement after it, so
// they count on myexit not returning.
static void bad_end() {
  OKU_LOG(10, LOG_MODULE, 6, "Bad End: %s", errstr && *errstr ? errstr : "<No Message>");
  errstr = nullptr;
  myexit(-1);
}

// Runs the start-up in a fixed order: arguments, standard streams, network settings, object
// manager, modules, current host, preferences, catalogue, toolkit. It returns -1, and a failed
// step leaves through bad_end instead. The argument and environment pointers are kept, not copied.
int xokumen_start(int argc, char **argv, char **envp) {
  myargc = argc;
  myargv = argv;
  myenviron = envp;
  static char default_name[] = "xokumen";
  argv0 = argc > 0 && argv[0] ? argv[0] : default_name;
  errstr = nullptr;

  // This looks for the option ahead of nlargs, because the handling of standard input just below
  // already depends on it.
  for (int i = 1; i < argc; ++i)
    if (argv[i] && !std::strcmp(argv[i], "-clone")) Gis_clone = 1;

  if (Gis_clone) {
    static char host[1024], login[1024], passwd[1024];
    // The handover is read from standard input, so this must come before dup2 replaces descriptor
    // 0.
    if (!parse_stdin(host, login, passwd)) bad_end();
    install_handover(host, login, passwd);
    // install_handover must have finished with the password when it returns, since its buffer is
    // zeroed here.
    std::memset(passwd, 0, sizeof passwd);
    // Descriptors 3 and 4 become standard input and output again. The other branch is the reverse:
    // it keeps a copy of 0 and 1 there, where a child process that inherits them can find them.
    dup2(3, 0);
    dup2(4, 1);
  } else {
    dup2(0, 3);
    dup2(1, 4);
  }

  nlargs(argc, argv, okux_version, "xokumen: the backup network's graphical console");
  if (!nlp_inienv2("OKUX", APPLIC, APPLIC, okux_version)) bad_end();
  acx_unset_recovery_mode();
  if (Gis_clone) nlpportnum = Gis_clone;
  // The two report success differently: any non-zero value for init_sighandlers, exactly -1 for
  // init_object_manager.
  if (!init_sighandlers(nullptr, nullptr, nullptr, nullptr) || init_object_manager() != -1) bad_end();
  install_widget_hooks();
  if (!main_init()) bad_end();

  // A current host that is already set is kept. Otherwise it is servliname, or this machine's own
  // name when servliname is local; if that name cannot be had, servliname stays.
  if (!global_curhost) {
    char local[1024] = "";
    const char *host = servliname;
    if (is_local_host(servliname) && mygethostname(local, sizeof local)) host = local;
    session_set_text(global_curhost, host);
  }
  okux_init_pref();

  static char first[1024];
  std::snprintf(first, sizeof first, "%s", FIRST_WINDOW);
  static char splash[512];
  std::snprintf(splash, sizeof splash, "%s%s", okux_version, SPLASH_LINES);
  // The catalogue is there before the first window opens (the toolkit's start-up may
  // already deliver its messages), in the language of OKU_LANG; the toolkit's own
  // choice of language, known once it has started, is loaded over it when it differs.
  if (!load_catalogue(nullptr)) bad_end();
  if (!guistart(TITLE, "icon-main.rgb", 1, TITLE, APPLIC, argc, argv, first, splash)) bad_end();
  const char *lang = gui_get_lang();
  const char *loaded = getpref("OKU_LANG");
  // An unset OKU_LANG counts as "EN": a toolkit language of "FR" then loads the catalogue again,
  // while "EN" or none keeps the first. The comparison is case-sensitive.
  if (lang && std::strcmp(lang, loaded ? loaded : "EN") != 0 && !load_catalogue(lang)) bad_end();
  return -1;
}

// The result of xokumen_start needs no test, as failures end the program inside it. Once the main
// loop returns, the program exits with status 0.
void xokumen_main(int argc, char **argv, char **envp) {
  xokumen_start(argc, argv, envp);
  guimainloop(FIRST_WINDOW);
  myexit(0);
}
