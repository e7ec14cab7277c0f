/*
 * Builds the process-wide state of a transport program: directories, defaults, settings files,
 * preferences, then the local and backup server addresses. nlp_inienv2 drives the steps in an
 * order they depend on: set_dirnlp supplies the directory that setup_nlpvars and the settings
 * files use, setup_nlpvars makes the empty pnlplist, loadnlplist fills it and loadnlpvars turns
 * its pairs into globals. init_inaddr needs both localhost and servliname, so it runs near the
 * end. The steps answer -1 for success and 0 for failure; where one fails through bad_end, nl_line
 * holds the point.
 */
#include "nlp/nlpsettings.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/hostnames.h"
#include "nlp/pkttrace.h"
#include "nlp/ports.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

char *dirnlp = nullptr;
int nlpportnum = 617;
char servliname[256] = "";
int servliport = 0;
char *virtual_hostname = nullptr;
int nlpnodaemon = 0;
int nlptimeout = 0;
int maxtcpwrite = 65535;
char nlpconffile[1024] = "";
char *nlpprefenv = nullptr;
char *localhost = nullptr;
uint32_t hmyinaddr = 0, nmyinaddr = 0;
uint32_t hslinaddr = 0, nslinaddr = 0;
int nlp_is_server = 0;

const nlp_pref_default nlp_pref_defaults[] = {
    {"PORT_NUMBER", 617},
    {"NLP_NODAEMON", 0},
    {"NLP_TIMEOUT", 0},
    {"NLP_MAXTCPWRITE", 65535},
    {"NLP_ONLYHOSTFILE", 0},
    {"STRIP_DOMAIN", 0},
    {"NLP_RESV_MIN_PORT", 512},
    {"NLP_RESV_MAX_PORT", 1023},
    {"NLP_NORMAL_MIN_PORT", 1024},
    {"NLP_NORMAL_MAX_PORT", 32000},
    {"NLP_LISTEN_MIN_PORT", 1024},
    {"NLP_LISTEN_MAX_PORT", 32000},
    {"NLP_NB_BIND_TRY", 1024},
    {"BIND_TIMEOUT", 5},
    {"SO_REUSEADDR", 1},
    {"SO_KEEPALIVE", 1},
    {"NLP_CONNECT_TIMEOUT", 45},
    {"NLP_FIRST_CONNECT_TIMEOUT", 10},
    {"NLP_REOPEN_NBTRY", 3},
    {"NLP_PING_TIMEOUT", 10},
    {"NLP_SNDBUFSIZE", 65552},
    {"NLP_RCVBUFSIZE", 65552},
    {"RESTART_TIMEOUT", 120},
    {"RECOVER_TIMEOUT", 900},
    {"NLP_FIRST_RECOVER_PORT", 0},
    {"NLP_SUPPORT_MULTIHOMED", 1},
    {"NLP_ALLOW_INTERNAL_STACK", 0},
};
const int nlp_pref_count = sizeof nlp_pref_defaults / sizeof nlp_pref_defaults[0];

namespace {
constexpr int kModule = 2011;
constexpr size_t kPathMax = 1024;

// Sets the failure point, logs "Bad end" and answers 0.
int bad_end(int point) {
  nl_line = point;
  OKU_LOG(10, kModule, 990, "Bad end");
  return 0;
}

// A decimal number as atoi reads it, without overflowing.
int decimal(const char *text) {
  // strtol stops at the limits of long, and the two tests then narrow the result to int:
  // "99999999999" gives 2147483647, and a text without digits gives 0.
  long v = std::strtol(text, nullptr, 10);
  if (v > 0x7fffffffL) return 0x7fffffff;
  if (v < -0x7fffffffL - 1) return -0x7fffffff - 1;
  return static_cast<int>(v);
}

// First word of a small file (blanks and line ends end it), bounded to `max`
// characters: a longer word is answered with one character more, for the caller's
// length check. False when the file does not open or holds no word.
bool first_word(const std::string &path, size_t max, std::string &word) {
  FILE *f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  word.clear();
  int c;
  while ((c = std::getc(f)) != EOF && std::isspace(c)) {
  }
  while (c != EOF && !std::isspace(c)) {
    // The test lets one character past the limit in and drops the rest while still reading to the
    // word's end: with max 1024 a longer word comes back as 1025 characters.
    if (word.size() <= max) word.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  std::fclose(f);
  return !word.empty();
}

// The value of a key among the daemon settings list's pairs, or null.
const char *setting(const char *key) {
  if (!pnlplist) return nullptr;
  char **v = xlgetprop(pnlplist, key);
  return v ? *v : nullptr;
}
}  // namespace

int nlp_intpref(const char *key) {
  // A setting that is present wins even when it is not a number: "abc" gives 0, not the table's
  // default.
  if (const char *v = nlppref(key)) return std::atoi(v);
  for (int i = 0; i < nlp_pref_count; i++)
    if (std::strcmp(nlp_pref_defaults[i].key, key) == 0) return nlp_pref_defaults[i].value;
  return 0;
}

int okumend_peer_timeout() {
  constexpr int kDefault = 10;
  const char *v = nlppref("OKUMEND_PEER_TIMEOUT");
  // An absent setting, "0", "-5" and "abc" all end at 10 seconds, while "30" gives 30.
  int seconds = v ? std::atoi(v) : 0;
  return seconds > 0 ? seconds : kDefault;
}

int set_dirnlp() {
  std::string dir;
  const char *env = mygetenv("OKUMEND_DIR");
  if (env && *env) {
    dir = env;
  } else {
    const char *product = dirvusk ? dirvusk : "";
    if (std::strlen(product) + 8 > kPathMax - 1) return bad_end(285);
    dir = std::string(product) + "/okumend";
    std::string named;
    if (first_word(OKU_SYSPREFIX "/etc/default/okumend", kPathMax, named)) dir = named;
  }
  std::string assignment = "OKUMEND_DIR=" + dir;
  // "OKUMEND_DIR=" takes 12 characters and the NUL one, so the directory may have at most 1011. An
  // overlong word from the defaults file, cut to 1025 characters by first_word, is caught here.
  if (assignment.size() + 1 > kPathMax) return bad_end(290);
  char *exported = merge_str(assignment.c_str(), nullptr);
  if (!exported || !myputenv(exported)) return bad_end(297);
  // The new copy is made before the old one is freed, so running out of memory leaves dirnlp
  // pointing at a valid text.
  char *copy = merge_str(dir.c_str(), nullptr);
  if (!copy) return bad_end(301);
  if (dirnlp) xmfree(dirnlp);
  dirnlp = copy;
  return -1;
}

int setup_nlpvars() {
  maxtcpwrite = 65535;
  nlpportnum = 617;
  servliname[0] = '\0';
  nlpnodaemon = 0;
  nlptimeout = 0;
  if (pnlplist) freelist(pnlplist);
  pnlplist = newlist();
  if (!pnlplist) return bad_end(320);
  const char *dir = dirnlp ? dirnlp : "";
  const char *app = nomapplic ? nomapplic : "";
  if (std::strlen(dir) + 1 + std::strlen(app) + 1 > kPathMax) return bad_end(327);
  // Programs other than the daemon also find their preference files in the
  // daemon directory.
  if (std::strcmp(app, "okumend") != 0) {
    const char *path = pathapplic ? pathapplic : "";
    if (std::strlen(path) + 1 >= kPathMax - 1) return bad_end(343);
    // The daemon directory goes after what pathapplic already holds. A path of 1000 characters and
    // a directory of 22 give 1023 and pass; 23 fails.
    std::string longer = std::string(path) + ":" + dir;
    if (longer.size() >= kPathMax) return bad_end(348);
    char *copy = merge_str(longer.c_str(), nullptr);
    if (!copy) return bad_end(348);
    if (pathapplic) xmfree(pathapplic);
    pathapplic = copy;
  }
  return -1;
}

int loadnlplist(FILE *f) {
  // A caller may be lexing another text: keep its look-ahead.
  char saved = nlscarlu;
  nlscarlu = 0;
  if (!pnlplist) pnlplist = newlist();
  plist_prop *tail = nullptr;
  if (pnlplist)
    for (tail = pnlplist->props; tail && tail->next; tail = tail->next) {
    }
  OKU_LOG(60, kModule, 100, "Entering");
  // Every end of the loop is a break, not a return, because nlscarlu has to be put back below.
  int result = -1;
  for (;;) {
    int kind = getmot(f);
    if (kind != MOT_WORD && kind != MOT_QUOTED) {
      OKU_LOG(60, kModule, 110, "Normal end");
      break;
    }
    // Copied at once, since reading the value overwrites nlsmotlu.
    std::string keyword = nlsmotlu;
    if (getmot(f) != MOT_QUOTED) {
      OKU_LOG(10, kModule, 120, "Warning ! Error in configuration file");
      result = 0;
      break;
    }
    char *value = merge_str(nlsmotlu, nullptr);
    plist_prop *p = (pnlplist && value) ? xlputprop(pnlplist, keyword.c_str(), value) : nullptr;
    if (!p) {
      if (value) xmfree(value);
      OKU_LOG(10, kModule, 130, "Warning ! Memory error loading configuration file");
      result = 0;
      break;
    }
    // xlputprop puts the record at the head; the pairs are kept in file order so
    // that the first of two equal keywords is the one every look-up finds.
    pnlplist->props = p->next;
    // With A and B in the list, a new C arrives as C, A, B; the head goes back to A, C is cut
    // loose and then hung after B. In an empty list C simply becomes the head again.
    p->next = nullptr;
    if (tail)
      tail->next = p;
    else
      pnlplist->props = p;
    tail = p;
    OKU_LOG(50, kModule, 140, "Loadnlplist: Propriete: %s, Valeur: %s", p->name, p->value);
  }
  nlscarlu = saved;
  return result;
}

int nlp_adminserver(plist *settings, const char *dir, char *name, int *port) {
  name[0] = '\0';
  char **v = settings ? xlgetprop(settings, "ADMINSERVER") : nullptr;
  if (v && *v) {
    if (std::strlen(*v) > 255) return bad_end(113);
    std::strcpy(name, *v);
  }
  if (!dir) dir = "";
  if (std::strlen(dir) + 14 > kPathMax - 1) return bad_end(129);
  std::string word;
  if (first_word(std::string(dir) + "/admin.cfg", kPathMax, word)) {
    // "backup:700" gives the name "backup" and port 700, and "backup" alone gives port 0. For
    // ":700" the name becomes empty, which discards ADMINSERVER too and ends as "localhost".
    size_t colon = word.find(':');
    std::string admin = word.substr(0, colon);
    if (port) *port = colon == std::string::npos ? 0 : decimal(word.c_str() + colon + 1);
    if (admin.size() > 254) return bad_end(139);
    std::strcpy(name, admin.c_str());
  }
  if (!name[0]) std::strcpy(name, "localhost");
  return -1;
}

int loadnlpvars(const char * /*prefix*/) {
  if (const char *v = setting("PORT_NUMBER")) nlpportnum = decimal(v);
  if (!nlp_adminserver(pnlplist, dirnlp, servliname, &servliport)) return 0;
  const char *dir = dirnlp ? dirnlp : "";
  std::string word;
  if (std::strlen(dir) + 15 > kPathMax - 1) return bad_end(150);
  // Read after PORT_NUMBER, so this file wins: PORT_NUMBER "700" with 800 in the file gives 800.
  if (first_word(std::string(dir) + "/portnum.cfg", kPathMax, word)) nlpportnum = decimal(word.c_str());
  if (const char *v = setting("NLP_NODAEMON")) nlpnodaemon = decimal(v);
  if (const char *v = mygetenv("NLP_NODAEMON")) nlpnodaemon = decimal(v);
  const char *vh = setting("VIRTUAL_HOSTNAME");
  // Borrowed from the list and not copied, so the pointer is good only as long as that pair stays
  // in pnlplist.
  virtual_hostname = (vh && *vh) ? const_cast<char *>(vh) : nullptr;
  return -1;
}

int init_inaddr() {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, kModule, 300, "Entering...");
  // Cleared first so that a failure below leaves 0 and not an address from an earlier call.
  hmyinaddr = nmyinaddr = hslinaddr = nslinaddr = 0;
  nlp_is_server = 0;
  auto fail = [] {
    OKU_LOG(10, kModule, 390, "retnon");
    return 0;
  };
  hmyinaddr = localhost ? gethinaddr(localhost, nullptr) : 0;
  if (hmyinaddr == 0) {
    OKU_LOG(10, kModule, 310, "hmyinaddr=0x%lx", static_cast<unsigned long>(hmyinaddr));
    return fail();
  }
  nmyinaddr = htonl(hmyinaddr);
  // The files and look-ups before this one (a missing admin.cfg or preference file,
  // the resolver's probes) leave errno set; the start-up line below reports no
  // failure and must not carry their error text.
  errno = 0;
  if (!servliname[0]) {
    OKU_LOG(10, kModule, 320, "servliname='%s'", servliname);
    return fail();
  }
  // A match by name settles the question without a look-up; any other spelling goes to the branch
  // below.
  if (std::strcmp(servliname, localhost) == 0 || strcasecmp(servliname, "localhost") == 0) {
    nlp_is_server = -1;
    hslinaddr = hmyinaddr;
    nslinaddr = nmyinaddr;
    OKU_LOG(20, kModule, 330, "Local host `%s' is server", localhost);
  } else {
    OKU_LOG(20, kModule, 340, "Remote host, or alias `%s' is server", servliname);
    hslinaddr = gethinaddr(servliname, nullptr);
    if (hslinaddr == 0) {
      OKU_LOG(10, kModule, 350, "pb gethinaddr");
      return fail();
    }
    nslinaddr = htonl(hslinaddr);
    // An alias of this host has another name but the same address, so the server role is decided
    // by address here.
    if (hslinaddr == hmyinaddr) nlp_is_server = -1;
  }
  OKU_LOG(40, kModule, 360, "Server number (host order) is %lu, (network order) is %lu",
          static_cast<unsigned long>(hslinaddr), static_cast<unsigned long>(nslinaddr));
  OKU_LOG(40, kModule, 370, "retoui");
  return -1;
}

const char *sys_err_str() {
  static char text[256];
  // Saved first because the calls below may change errno. strerrorname_np (glibc) gives null for a
  // number it does not know, so 9999 is shown as "(errno = 9999)".
  int e = errno;
  if (e == 0)
    text[0] = '\0';
  else if (e > 0 && strerrorname_np(e))
    std::snprintf(text, sizeof text, "(%s)", std::strerror(e));
  else
    std::snprintf(text, sizeof text, "(errno = %d)", e);
  return text;
}

int nlp_inienv2(const char *prefix, const char *applic, const char *progname, const char *version) {
  if (!prefix) prefix = "";
  if (!set_dirvusk()) return bad_end(450);
  if (!set_dirnlp()) return bad_end(451);
  if (std::strlen(prefix) + 6 > kPathMax - 1) return bad_end(455);
  std::string debugvar = std::string(prefix) + "DEBUG";
  // Only the presence of the variable counts, not its value; for the prefix "OKUMEND" it is
  // OKUMENDDEBUG.
  int debug = mygetenv(debugvar.c_str()) != nullptr;
  if (nlpprefenv) xmfree(nlpprefenv);
  nlpprefenv = merge_str(prefix, nullptr);
  pfngetpref = getpref;
  if (!setup_global_vars(prefix, applic, progname)) return bad_end(459);
  if (!setup_nlpvars()) return bad_end(460);
  if (log_init2(1, progname, prefix, progname, debug, version) != 0) {
    // The point is set without bad_end, which would write to the log that has just failed to
    // start.
    nl_line = 464;
    return 0;
  }
  if (std::strlen(dirnlp) + 12 > kPathMax - 1) return bad_end(468);
  std::snprintf(nlpconffile, sizeof nlpconffile, "%s%cokumend.cfg", dirnlp, '/');
  // Without this file the start-up goes on with the values of setup_nlpvars, and since loadnlpvars
  // is skipped, "admin.cfg" and "portnum.cfg" are not read either.
  if (FILE *f = std::fopen(nlpconffile, "re")) {
    // The other daemon settings are applied only from a settings file read whole.
    int loaded = loadnlplist(f);
    std::fclose(f);
    if (loaded && !loadnlpvars(prefix)) return bad_end(471);
  }
  // The local host's name, NLP_HOSTNAME and the backup server are often one name.
  StartupLookups lookups;
  // Reads STRIP_DOMAIN before mygethostname, whose answer depends on it.
  rhostby_init();
  char name[255];
  if (!mygethostname(name, sizeof name)) {
    OKU_LOG(10, kModule, 20, "Could not get name of local host - aborting.");
    return bad_end(491);
  }
  if (localhost) xmfree(localhost);
  localhost = merge_str(name, nullptr);
  if (!localhost) return bad_end(491);
  if (applic) setup_prefs(applic);
  if (progname && applic && std::strcmp(progname, applic) != 0) setup_prefs(progname);
  if (!init_pkt_trace(applic)) return bad_end(497);
  log_reset_defaults(progname, prefix);
  if (const char *v = nlppref("NLP_TIMEOUT")) nlptimeout = decimal(v);
  if (const char *v = nlppref("NLP_MAXTCPWRITE")) maxtcpwrite = decimal(v);
  // The answer is not used: a program starts even when an address is unknown, and a reader of
  // hslinaddr has to expect 0.
  init_inaddr();
  init_rangeport();
  OKU_LOG(60, kModule, 30, "Normal end");
  return -1;
}

int nlp_inienv(const char *prefix, const char *applic, const char *progname) {
  return nlp_inienv2(prefix, applic, progname, nullptr);
}

int valid_server_name(const char *name) {
  if (!name || !*name || std::strlen(name) > ADMIN_NAME_MAX) return 0;
  for (const char *p = name; *p; ++p) {
    // Ranges are spelled out instead of using isalnum, so the locale cannot add letters:
    // "srv-1.lan" passes, "srv_1" and any accented letter fail.
    char c = *p;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return 0;
  }
  return -1;
}
