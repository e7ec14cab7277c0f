#include "runtime/progenv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

char **myenviron = nullptr;
char *dirvusk = nullptr;
char *myhome = nullptr;
char *nomapplic = nullptr;
char *argv0 = nullptr;
char *dirapplic = nullptr;
char *pathapplic = nullptr;
char *pathimage = nullptr;

// The array that myputenv made last; only that one may be freed (never the array
// main received).
static char **own_environ = nullptr;

// Every text the set-up composes must fit this buffer, terminator included.
static constexpr int COMPOSE_MAX = 1024;

// Failure points of the set-up, left in nl_line.
enum {
  L_DIRFILE_TOOLONG = 101,
  L_DIR_NOMEM = 102,
  L_DIR_EXPORT = 103,
  L_PERMSET = 111,
  L_VARNAME = 112,
  L_COMPOSE = 113,
  L_NOMEM = 114,
};

char *mygetenv(const char *name) {
  if (!myenviron || !name) return nullptr;
  size_t n = strlen(name);
  for (char **e = myenviron; *e; ++e)
    if (strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return getenv(name);
}

int myputenv(char *text) {
  if (!text) return 1;
  const char *eq = strchr(text, '=');
  size_t count = 0;
  if (myenviron) {
    for (char **e = myenviron; *e; ++e, ++count) {
      // Same characters up to and including the first "=" of both texts.
      if (eq && strncmp(*e, text, eq - text + 1) == 0) {
        *e = text;
        return 1;
      }
    }
  }
  char **grown = static_cast<char **>(malloc((count + 2) * sizeof(char *)));
  if (!grown) return 0;
  if (count) memcpy(grown, myenviron, count * sizeof(char *));
  grown[count] = text;
  grown[count + 1] = nullptr;
  free(own_environ);
  own_environ = grown;
  myenviron = grown;
  return 1;
}

// printf into the composing buffer; false when the text would not fit.
__attribute__((format(printf, 2, 3))) static bool compose(char (&buf)[COMPOSE_MAX], const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return n >= 0 && n < COMPOSE_MAX;
}

// The setting looked up for the product directory: the private environment once it
// exists, the process environment before that.
static const char *startenv(const char *name) { return myenviron ? mygetenv(name) : getenv(name); }

int set_dirvusk() {
  const char *dir = startenv("OKUMEN_DIR");
  char line[COMPOSE_MAX + 1];
  if (!dir || !*dir) {
    dir = OKU_SYSPREFIX "/opt/okumen";
    int fd = open(OKU_SYSPREFIX "/etc/opt/okumen/OKUMEN_DIR", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ssize_t n = read(fd, line, COMPOSE_MAX);
      close(fd);
      line[n > 0 ? n : 0] = '\0';
      line[strcspn(line, "\n")] = '\0';
      // An empty first line names no directory: the default stands.
      if (*line) dir = line;
    }
    if (strlen(dir) > 1017) {
      nl_line = L_DIRFILE_TOOLONG;
      return 0;
    }
    char *exported = merge_str("OKUMEN_DIR=", dir);
    if (!exported) {
      nl_line = L_DIR_NOMEM;
      return 0;
    }
    if (!myputenv(exported)) {
      nl_line = L_DIR_EXPORT;
      return 0;
    }
  }
  char *copy = merge_str(dir, nullptr);
  if (!copy) {
    nl_line = L_DIR_NOMEM;
    return 0;
  }
  dirvusk = copy;
  return -1;
}

// The value of <prefix><suffix>, or null; false when the name does not fit.
static bool prefixed(const char *prefix, const char *suffix, const char **value) {
  char name[COMPOSE_MAX];
  if (!compose(name, "%s%s", prefix, suffix)) {
    nl_line = L_VARNAME;
    return false;
  }
  *value = mygetenv(name);
  return true;
}

// Sets *global to a pool copy of the prefixed variable when it is set, else of the
// composed default. -1 done, 0 failure (nl_line set).
__attribute__((format(printf, 4, 5))) static int setglobal(char **global, const char *prefix, const char *suffix,
                                                           const char *fmt, ...) {
  const char *value;
  if (!prefixed(prefix, suffix, &value)) return 0;
  char buf[COMPOSE_MAX];
  if (!value) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= COMPOSE_MAX) {
      nl_line = L_COMPOSE;
      return 0;
    }
    value = buf;
  }
  char *copy = merge_str(value, nullptr);
  if (!copy) {
    nl_line = L_NOMEM;
    return 0;
  }
  *global = copy;
  return -1;
}

// The user's language: OKU_LANG, LANG, the default from the permission file, "EN";
// only the three known languages are kept, anything else is English.
static const char *choose_language(const char *userdefault) {
  const char *lang = mygetenv("OKU_LANG");
  if (!lang) lang = mygetenv("LANG");
  if (!lang) lang = userdefault;
  if (!lang) return "EN";
  for (const char *known : {"EN", "FR", "DE"})
    if (strcmp(lang, known) == 0) return known;
  return "EN";
}

int setup_global_vars(const char *prefix, const char *applic, const char *progname) {
  if (!prefix) prefix = "";
  if (!applic) applic = "";
  if (!progname) progname = "";
  if (mygetenv("MCHK")) mchk(1);

  const char *userlang = permset();
  if (!userlang) {
    nl_line = L_PERMSET;
    return 0;
  }
  nlsset(choose_language(userlang));

  const char *home = mygetenv("NLHOME");
  if (!home) home = mygetenv("HOME");
  if (!home) home = "/";
  char *copy = merge_str(home, nullptr);
  if (!copy) {
    nl_line = L_NOMEM;
    return 0;
  }
  myhome = copy;

  if (!setglobal(&nomapplic, prefix, "APPLIC", "%s", applic)) return 0;
  const char *slash = strrchr(progname, '/');
  if (!setglobal(&argv0, prefix, "ARGV0", "%s", slash ? slash + 1 : progname)) return 0;
  if (!setglobal(&dirapplic, prefix, "DIR", "%s/%s", dirvusk ? dirvusk : "", nomapplic)) return 0;

  // The GUIDIR element is there only when GUIDIR is set.
  const char *guidir = mygetenv("GUIDIR");
  char gui[COMPOSE_MAX] = "", guiimages[COMPOSE_MAX] = "";
  if (guidir && (!compose(gui, "%s:", guidir) || !compose(guiimages, "%s/images:", guidir))) {
    nl_line = L_COMPOSE;
    return 0;
  }
  const char *dv = dirvusk ? dirvusk : "";
  if (!setglobal(&pathapplic, prefix, "PATH", "%s/.%s:%s/%sctx:%s:%s%s/gui", myhome, nomapplic, dirapplic,
                 nomapplic, dirapplic, gui, dv))
    return 0;
  if (!setglobal(&pathimage, prefix, "IMAGE", "%s/.%s/images:%s/%sctx/images:%s/images:%s%s/gui/images:.", myhome,
                 nomapplic, dirapplic, nomapplic, dirapplic, guiimages, dv))
    return 0;
  return -1;
}

int inienv(const char *prefix, const char *applic, const char *logname) {
  if (!prefix) prefix = "";
  if (!set_dirvusk()) return 0;
  if (!setup_global_vars(prefix, applic, logname)) return 0;
  setup_prefs(applic);
  // The same file read twice would report every keyword as defined twice.
  if (!applic || !logname || strcmp(applic, logname) != 0) setup_prefs(logname);
  const char *debug;
  if (!prefixed(prefix, "DEBUG", &debug)) return 0;
  log_init(1, logname, prefix, applic, debug != nullptr);
  return -1;
}

void nlargs(int argc, char **argv, const char *version, const char *info) {
  if (argc != 2 || !argv || !argv[1]) return;
  const char *arg = argv[1];
  if (strcmp(arg, "--version") == 0) {
    printf("%s\n", version ? version : "");
    fflush(stdout);
    myexit(0);
  }
  if (strcmp(arg, "--help") == 0) {
    usage();
    myexit(0);  // for a program whose usage returns after all
  }
  if (strcmp(arg, "--info") == 0) {
    printf("%s\n", info ? info : "");
    fflush(stdout);
    myexit(0);
  }
}
