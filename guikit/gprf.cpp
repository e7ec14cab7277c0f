/*
 * Keeps a linked registry of preference keywords and uses it both ways: the reader passes a
 * keyword's arguments to its handler in mode "r", and the writers call the handlers in mode "w" to
 * print their own lines. Keywords must be registered before a file is read, since reading acts on
 * the entry left in mypref. read_prf takes the toolkit's, application's and user's files in that
 * order, so a later file overrides values from an earlier one. It also settles display_host and
 * use_display_depend_prf, from which gui_save_prf later derives the file to write. init_prf sets
 * the defaults and registers this module's keywords.
 */
#include "guikit/gprf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "runtime/askyesno.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/memstream.h"
#include "runtime/progenv.h"
#include "runtime/safefile.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"

static constexpr int MODULE = 857;

prf_keyword *mypref = nullptr;
static prf_keyword *pstart = nullptr;

int32_t tip_timeout, anim_timeout, menubar_open_timeout, menuvbox_open_timeout, tamtam_timeout, sb_init_timeout,
    sb_repeat_timeout, cursor_timeout, spin_init_timeout, spin_repeat_timeout, sellist_timeout, stree_timeout,
    icon_timeout;
// icon_sizes below repeats these numbers as its defaults, and a size is written only when it
// differs from that table, so the two must be changed together.
int32_t btoolbar_icon_size = 32, stoolbar_icon_size = 25, menu_icon_size = 16, sc_button_icon_size = 25;
char gui_lang[PRF_TEXT_SIZE] = "EN";
char gui_prf_version[PRF_TEXT_SIZE], gui_prf3d_version[PRF_TEXT_SIZE], gui_prf_size[PRF_TEXT_SIZE],
    gui_prf_skin[PRF_TEXT_SIZE], rsc_version[PRF_TEXT_SIZE];
char last_screen_version[256];
int gui_prf_boxmove = 0;
int use_display_depend_prf = 0;
// While this is zero, xspace logs a failure without opening the error dialog.
int can_display_errors = 0;

// ---- registry ----------------------------------------------------------------

int xaddmc(const char *keyword, const char *format, prf_handler handler) {
  auto *entry = static_cast<prf_keyword *>(std::malloc(sizeof(prf_keyword)));
  if (!entry) return 0;
  *entry = {pstart, keyword, format, handler};
  // New entries go to the head, so a search meets the latest registration first and the writers
  // run the handlers in reverse order of registration.
  pstart = entry;
  return -1;
}

prf_keyword *prf_lookup(const char *keyword) {
  for (prf_keyword *p = pstart; p; p = p->next) {
    if (std::strcmp(p->keyword, keyword) == 0) return p;
  }
  return nullptr;
}

void skiplin(FILE *fp) {
  // The look-ahead character may already be the line end, in which case nothing is read and the
  // following line stays intact. Zero means that there is no look-ahead, so the first character
  // comes from the file.
  int c = static_cast<unsigned char>(nlscarlu);
  if (nlscarlu == 0) c = std::getc(fp);
  while (c != EOF && c != '\n') c = std::getc(fp);
  nlscarlu = '\n';
}

// ---- reading -----------------------------------------------------------------

// The texts read for one keyword, freed when the handler is done with them.
namespace {
struct ArgTexts {
  prf_arg args[PRF_MAXARGS] = {};
  // Needed because prf_arg is a union: only the slots marked here hold a text to free, the others
  // hold a number or a function. The destructor reads these marks on every way out of getspecial.
  bool owned[PRF_MAXARGS] = {};
  ~ArgTexts() {
    for (int i = 0; i < PRF_MAXARGS; ++i) {
      if (owned[i]) std::free(args[i].text);
    }
  }
  void keep(int i, const char *text, std::size_t n) {
    args[i].text = strndup(text, n);
    owned[i] = args[i].text != nullptr;
  }
};
}  // namespace

static int syntax_error(const char *text) {
  xspace(text, "PREFERENCE_SYNTAXE");
  return 0;
}

int getspecial(prf_keyword *entry, FILE *fp) {
  GUI_ASSERT(entry && fp, 0);
  ArgTexts a;
  int count = 0;
  const char *format = entry->format ? entry->format : "";
  // A longer format would write past the args and owned arrays; seven letters still fit.
  if (std::strlen(format) > PRF_MAXARGS) return syntax_error("Bad format (getspecial)");
  for (int i = 0; format[i]; ++i) {
    char letter = format[i];
    if (!std::strchr("FNMC", letter)) return syntax_error("Bad format (getspecial)");
    int code = nlsgetmot(fp);
    // The end of input is tested before the letter, so M takes a word, a number or any other token
    // but never the end. F and C insist on a word.
    bool fits = code == MOT_END                                     ? false
                : letter == 'N'                                     ? code == MOT_NUMBER
                : letter == 'M'                                     ? true
                                                                    : code == MOT_WORD;
    if (!fits) return syntax_error("Unexpected end of file (getspecial)");
    switch (letter) {
      case 'F':
        if (xfunc f = get_func_ptr(nlsmotlu, 0)) {
          a.args[i].func = f;
          ++count;
        } else {
          // An unknown function does not stop the reading: the slot gets a callable stub, but
          // count is not raised. With format "FN" and a bad name the handler therefore gets count
          // 1 and can tell that something was missing.
          a.args[i].func = reinterpret_cast<xfunc>(stubfn);
          xspacef("PREFERENCE_SYNTAXE", "Unknown function '%s'", nlsmotlu);
        }
        break;
      case 'N':
        a.args[i].num = static_cast<int32_t>(std::strtol(nlsmotlu, nullptr, 10));
        ++count;
        break;
      case 'M':
        a.keep(i, nlsmotlu, std::strlen(nlsmotlu));
        if (!a.owned[i]) return 0;
        ++count;
        break;
      default:  // 'C'
        // Keeps the first byte of the word only, still as a terminated text.
        a.keep(i, nlsmotlu, 1);
        if (!a.owned[i]) return 0;
        ++count;
        break;
    }
  }
  // The handler runs before the destructor of a frees the texts, so they are valid during the call
  // and not after it.
  return entry->handler ? entry->handler(a.args, count, fp, "r") : 0;
}

// The token number of the word just read: the compact form's byte, or the
// classifier's answer. A compact 49 names no keyword.
static int classify() {
  if (nlsmotlu[0] == '_' && nlsmotlu[1]) {
    int tok = static_cast<unsigned char>(nlsmotlu[1]);
    // Number 49 makes read_tokens use mypref, which belongs to the classifier's answer. The
    // compact form bypasses the classifier, so a compact 49 is changed to 55 and mypref is left
    // alone.
    return tok == 49 ? 55 : tok;
  }
  return mygetlex(nlsmotlu);
}

static int read_tokens(FILE *fp) {
  for (;;) {
    if (nlsgetmot(fp) == MOT_END) return -1;
    int tok = classify();
    if (tok == 49) {
      // The result is dropped on purpose of the loop: a keyword whose arguments are refused does
      // not end the file, and reading goes on with the next word.
      getspecial(mypref, fp);
      continue;
    }
    // Any other word needs a second one to be judged. If the file ends here, that counts as a
    // normal end.
    if (nlsgetmot(fp) == MOT_END) return -1;
    if (tok == 21) {
      xspace("INCLUDE command not suported", "INCLUDE_SYNTAXE");
      return 0;
    }
    if (classify() == 36) return 0;
    // The rest of an unrecognised line is ignored, so a file may hold lines that no registered
    // keyword claims.
    skiplin(fp);
  }
}

int read_prf_file(const char *name, int search) {
  if (!name) return 0;
  FILE *fp = search ? xpathfopen(name, "", "", "r", pathapplic) : std::fopen(name, "r");
  if (!fp) {
    if (search) {
      OKU_LOG(60, MODULE, 0, "Can't find preference file '%s' in '%s'.", name, pathapplic ? pathapplic : "");
    } else {
      OKU_LOG(60, MODULE, 0, "Can't find preference file '%s'.", name);
    }
    return 0;
  }
  rsc_lexer_scope scope;
  OKU_LOG(60, MODULE, 0, "Reading preference file '%s'.", search ? thepath : name);
  int r = read_tokens(fp);
  if (r == 0) OKU_LOG(10, MODULE, 0, "Bad end: Error during read of resource file. Found token: %s", nlsmotlu);
  std::fclose(fp);
  return r;
}

int gui_read_prf(const char *name) { return read_prf_file(name, 0); }

// The host part of the display name, up to its first ":".
static char display_host[1024];

// The user's file names: <home>/.<application>/<program>[_<host>].prf, and the
// reset's ".prg". False when they do not fit in 1024 bytes.
static bool user_file(char *buf, const char *host, const char *ext) {
  const char *home = myhome ? myhome : "";
  const char *appl = nomapplic ? nomapplic : "";
  const char *prog = argv0 ? argv0 : "";
  int n = host ? std::snprintf(buf, 1024, "%s/%c%s/%s_%s.%s", home, '.', appl, prog, host, ext)
               : std::snprintf(buf, 1024, "%s/%c%s/%s.%s", home, '.', appl, prog, ext);
  // snprintf returns the length the whole name needs, so 1024 or more means it was cut. For home
  // /home/u, application demo, program edit and host box the name is /home/u/.demo/edit_box.prf.
  return n >= 0 && n < 1024;
}


int user_prf_file(char *buf) {
  // The host comes from the last read_prf; before that call display_host is empty.
  return user_file(buf, use_display_depend_prf ? display_host : nullptr, "prf") ? -1 : 0;
}

static int read_pair(const char *specific, const char *general, int search) {
  // The general file is a fallback, read only when the specific one is missing or stopped on an
  // error. Values set before such a stop remain unless the general file sets them again.
  return read_prf_file(specific, search) || read_prf_file(general, search) ? -1 : 0;
}

int read_prf(const char *appl, const char *display) {
  std::string_view d = display ? display : "";
  // "box:0.0" gives "box". Without a colon find returns npos, and the minimum caps the host at
  // 1023 bytes, leaving room for the terminator.
  d = d.substr(0, std::min(d.find(':'), sizeof display_host - 1));
  std::snprintf(display_host, sizeof display_host, "%.*s", static_cast<int>(d.size()), d.data());
  std::string a = appl ? appl : "", host = display_host;
  int toolkit = read_pair(("gui_" + host + ".prf").c_str(), "gui.prf", 1);
  int application = read_pair((a + "_gui_" + host + ".prf").c_str(), (a + "_gui.prf").c_str(), 1);
  char specific[1024], general[1024];

  // The flag stays 1 only when the host's own file is read to its end, and gui_save_prf then
  // writes back to that file. Otherwise it drops to 0 and the general file is both read and
  // written.
  use_display_depend_prf = 1;
  // Opens a bracket around the user's files: exactly one of check_no_base_char and
  // restore_base_char follows, depending on whether one of them was read to its end.
  save_base_char();
  bool user = false;
  if (user_file(specific, display_host, "prf") && read_prf_file(specific, 0)) {
    user = true;
  } else {
    use_display_depend_prf = 0;
    user = user_file(general, nullptr, "prf") && read_prf_file(general, 0);
  }
  if (user) {
    check_no_base_char();
  } else {
    restore_base_char();
  }
  return toolkit || application ? -1 : 0;
}

// ---- writing -----------------------------------------------------------------

void check_user_path() {
  char dir[1024];
  int n = std::snprintf(dir, sizeof dir, "%s/%c%s", myhome ? myhome : "", '.', nomapplic ? nomapplic : "");
  if (n < 0 || n >= static_cast<int>(sizeof dir)) return;
  if (access(dir, F_OK) != 0) mymkpath(dir, 0700);
}

static constexpr char RULE[] = "#-----------------------------------------------------------------------------\n";

// Writes the user's file whole through a temporary file renamed over it, so that a
// write cut short (a full disk, a size limit) leaves the previous file as it was.
// The file gets mode 0644 whatever it had: nobody else may rewrite settings that the
// resource reader also trusts. False when it could not be written whole.
template <class Body>
static bool rewrite_user_file(const char *path, Body body) {
  file_rewrite w;
  FILE *fp = rewrite_begin(&w, path, 0644, 0644);
  if (!fp) return false;
  body(fp);
  return rewrite_commit(&w) != 0;
}

static void write_handlers(FILE *fp) {
  // Newest registration first: of this module's keywords ICON_SIZE writes first and PRFVERSION
  // last. A keyword registered twice has both its handlers called.
  for (prf_keyword *p = pstart; p; p = p->next) {
    if (p->handler) p->handler(nullptr, 0, fp, "w");
  }
}

int gui_save_prf() {
  check_user_path();
  char path[1024];
  // A name that does not fit skips the writing, and both failures share the report below.
  const bool written = user_prf_file(path) && rewrite_user_file(path, [](FILE *fp) {
    std::fputs(RULE, fp);
    std::fprintf(fp, "# Preference file of application '%s'.\n", nomapplic ? nomapplic : "");
    std::fputs(RULE, fp);
    write_handlers(fp);
    save_new_screen_back(fp);
    std::fputs("\n#-----------------------------------END---------------------------------------\n", fp);
  });
  if (!written) {
    xspace("Can't save preferences", "PREF");
    return 0;
  }
  return -1;
}

int savepref() {
  check_user_path();
  char path[1024];
  // The null host selects the general file whatever use_display_depend_prf says, unlike
  // gui_save_prf.
  if (!user_file(path, nullptr, "prf") || !rewrite_user_file(path, write_handlers))
    xspace("Can't save preferences", "PREF");
  return 0;
}

int razpref() {
  char prg[1024], prf[1024];
  if (!user_file(prg, nullptr, "prg") || !user_file(prf, nullptr, "prf")) return 0;
  if (!askok("Do you really want to reset preferences to default value? (Y/N) ", "RAZPREF")) return 0;
  unlink(prg);
  // A file that was not there counts as a successful reset. The values in memory are not touched.
  if (unlink(prf) != 0 && errno != ENOENT) {
    xspace("Can't reset preferences", "RAZPREF");
  } else {
    xspace("You have successfully reseted preferences", "RAZPREF");
  }
  return 0;
}

// ---- this module's keywords -------------------------------------------------------

namespace {
struct TimeoutRow {
  const char *name;
  int32_t *value;
  int32_t dflt;
};
constexpr TimeoutRow timeouts[] = {
    {"TIP", &tip_timeout, 700},
    {"ANIMATION", &anim_timeout, 150},
    {"MENU_BAR", &menubar_open_timeout, 50},
    {"MENU_VBOX", &menuvbox_open_timeout, 200},
    {"TAMTAM", &tamtam_timeout, 500},
    {"SB_INIT", &sb_init_timeout, 1000},
    {"SB_REPEAT", &sb_repeat_timeout, 70},
    {"CURSOR", &cursor_timeout, 500},
    {"SPIN_INIT", &spin_init_timeout, 1000},
    {"SPIN_REPEAT", &spin_repeat_timeout, 70},
    {"SELLIST", &sellist_timeout, 400},
    {"STREE", &stree_timeout, 400},
    {"ICON", &icon_timeout, 300},
};
constexpr TimeoutRow icon_sizes[] = {
    {"BIG_TOOLBAR", &btoolbar_icon_size, 32},
    {"SMALL_TOOLBAR", &stoolbar_icon_size, 25},
    {"MENU", &menu_icon_size, 16},
    {"SCREEN_BUTTON", &sc_button_icon_size, 25},
};

template <std::size_t N>
int named_values(const TimeoutRow (&rows)[N], const char *keyword, prf_arg *args, int count, FILE *fp,
                 const char *mode) {
  if (*mode == 'w') {
    for (const TimeoutRow &r : rows) {
      // Only values that differ from their default are written: a TIP of 900 gives "TIMEOUT TIP
      // 900", while 700 gives no line. Reading back thus relies on init_prf having set the
      // defaults.
      if (*r.value != r.dflt) std::fprintf(fp, "%s %s %d\n", keyword, r.name, *r.value);
    }
    return -1;
  }
  if (count != 2) return 0;
  for (const TimeoutRow &r : rows) {
    // A name that is in no row changes nothing, and the handler still reports success.
    if (std::strcmp(r.name, args[0].text) == 0) *r.value = args[1].num;
  }
  return -1;
}

int prf_timeout(prf_arg *args, int count, FILE *fp, const char *mode) {
  return named_values(timeouts, "TIMEOUT", args, count, fp, mode);
}
int prf_icon_size(prf_arg *args, int count, FILE *fp, const char *mode) {
  return named_values(icon_sizes, "ICON_SIZE", args, count, fp, mode);
}

// A text keyword: its buffer, and the name it is written under (null: never
// written).
struct TextRow {
  const char *keyword;
  char *buffer;
  std::size_t size;
  // False for RSCVERSION and ECXVERSION, which are read from files but left out when preferences
  // are saved.
  bool written;
};
const TextRow text_rows[] = {
    {"PRFVERSION", gui_prf_version, sizeof gui_prf_version, true},
    {"OKU_LANG", gui_lang, sizeof gui_lang, true},
    {"RSCVERSION", rsc_version, sizeof rsc_version, false},
    {"PRF3DVERSION", gui_prf3d_version, sizeof gui_prf3d_version, true},
    {"ECXVERSION", last_screen_version, sizeof last_screen_version, false},
    {"PRFSIZE", gui_prf_size, sizeof gui_prf_size, true},
    {"GUI_SKIN", gui_prf_skin, sizeof gui_prf_skin, true},
};

// A prf_handler gets no data of its own, so the row number is a template argument and each row has
// a separate function to register.
template <int Row>
int prf_text(prf_arg *args, int count, FILE *fp, const char *mode) {
  const TextRow &r = text_rows[Row];
  if (*mode == 'w') {
    if (r.written && r.buffer[0]) std::fprintf(fp, "%s \"%s\"\n", r.keyword, r.buffer);
    return -1;
  }
  if (count != 1) return 0;
  // Cuts the text to the buffer: at most 127 characters for those of PRF_TEXT_SIZE.
  std::snprintf(r.buffer, r.size, "%s", args[0].text);
  if (r.buffer == gui_lang) {
    // nlslangue gets a copy of its own, so a later change of the gui_lang buffer does not alter
    // the text it points to. If the copy fails, the former language stays.
    if (char *copy = pool_copy(gui_lang, std::strlen(gui_lang))) nlslangue = copy;
  }
  return -1;
}

int prf_boxmove(prf_arg *, int count, FILE *fp, const char *mode) {
  if (*mode == 'w') {
    if (gui_prf_boxmove) std::fputs("GUI_BOXMOVE \"YES\"\n", fp);
    return -1;
  }
  if (count != 1) return 0;
  // The argument's text is not looked at; the presence of the keyword is the setting, which is why
  // the writer prints no line when it is off.
  gui_prf_boxmove = 1;
  return -1;
}
}  // namespace

int init_prf() {
  check_user_path();
  // Defaults must be set before any file is read, since a saved file leaves out default values.
  for (const TimeoutRow &r : timeouts) *r.value = r.dflt;
  for (const TimeoutRow &r : icon_sizes) *r.value = r.dflt;
  for (const TextRow &r : text_rows) r.buffer[0] = '\0';
  std::strcpy(gui_lang, "EN");
  gui_prf_boxmove = 0;
  struct Registration {
    const char *keyword;
    const char *format;
    prf_handler handler;
  };
  // The number in prf_text is an index into text_rows, so reordering that table means renumbering
  // here. The strings are literals because xaddmc keeps the pointers without copying.
  static constexpr Registration regs[] = {
      {"PRFVERSION", "M", prf_text<0>}, {"OKU_LANG", "M", prf_text<1>},    {"RSCVERSION", "M", prf_text<2>},
      {"PRF3DVERSION", "M", prf_text<3>}, {"ECXVERSION", "M", prf_text<4>}, {"TIMEOUT", "MN", prf_timeout},
      {"PRFSIZE", "M", prf_text<5>},    {"GUI_SKIN", "M", prf_text<6>},    {"GUI_BOXMOVE", "M", prf_boxmove},
      {"ICON_SIZE", "MN", prf_icon_size},
  };
  for (const Registration &r : regs) {
    // Stops at the first failed allocation; the keywords registered before it stay in the
    // registry.
    if (!xaddmc(r.keyword, r.format, r.handler)) return 0;
  }
  return -1;
}

char *gui_get_lang() { return gui_lang; }
