// Reading the language files of the product's "lang" directory, the user's
// permission item and the login name (declared in langtab.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

namespace {
// Points var at a copy of value; an equal text is kept as it is. The previous text
// is not freed: callers may still hold it (nlsset(nlslangue) is a normal call).
int set_text(char *&var, std::string_view value) {
  if (var && std::string_view(var) == value) return -1;
  char *p = pool_copy(value.data(), value.size());
  if (!p) return 0;
  var = p;
  return -1;
}

// Reads one whole line (without its line end) into line; false at the end.
bool read_line(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = getc(f)) != EOF && c != '\n') line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

// The next blank-separated word of rest, consumed from it; empty when none is left.
std::string_view next_word(std::string_view &rest) {
  size_t start = rest.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  size_t end = rest.find_first_of(" \t\r", start);
  std::string_view w = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  return w;
}

// The "lang" directory of the product directory.
std::string product_langdir() { return std::string(dirvusk ? dirvusk : "") + "/lang"; }

// Counts the changes of the language state (language and code-set texts, code-set
// table, accented letters, time words), so that a selection can tell whether the
// state it built is still the one in place.
unsigned long lang_changes = 0;

// The last language selection of the process: the text it was given, the
// directories it read from, the state it left and its result.
struct Selection {
  bool made = false;
  std::string text, langdir, timedir;
  unsigned long changes = 0;
  const char *langue = nullptr, *codeset = nullptr;
  int result = 0;
};
Selection last_selection;

// The "lang" directory in which nlstinit looks for the time words.
std::string time_langdir() {
  const char *top = mygetenv("OKUMEN_DIR");
  if (!top) top = std::getenv("OKUMEN_DIR");
  return std::string(top ? top : OKU_SYSPREFIX "/opt/okumen") + "/lang";
}

// The lexer's look-ahead belongs to the file being read: cleared on entry,
// given back to the previous reader on exit.
struct LookAhead {
  char saved = nlscarlu;
  LookAhead() { nlscarlu = 0; }
  ~LookAhead() { nlscarlu = saved; }
};

// A file found by xpathfopen, closed (memory stream or stdio) on scope exit.
struct Source {
  FILE *f;
  explicit Source(FILE *f) : f(f) {}
  ~Source() {
    if (f) memclose(f);
  }
  Source(const Source &) = delete;
  Source &operator=(const Source &) = delete;
};
}  // namespace

int hextoi(const char *text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  unsigned int v = 0;
  for (int d; (d = hexval(*text)) >= 0; ++text) v = v * 16 + static_cast<unsigned int>(d);
  return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// Code-set tables and accented letters
// ---------------------------------------------------------------------------

int nlsegetset(const char *codeset, const char *path, unsigned char *tab, int *main) {
  if (tab == nistab || main == nismain) ++lang_changes;
  if (tab) std::memset(tab, '?', 1024);
  if (main) std::memset(main, 0, 1024 * sizeof *main);
  Source src(xpathfopen(codeset, "nis.", "", "r", path));
  if (!src.f) return 0;
  std::string line;
  for (int ident = 0; ident < 1024 && read_line(src.f, line); ++ident) {
    std::string_view rest = line;
    for (int field = 0; field < 3; ++field) {
      size_t tabpos = rest.find('\t');
      std::string field_text(rest.substr(0, tabpos));
      if (field == 1 && tab) tab[ident] = static_cast<unsigned char>(hextoi(field_text.c_str()));
      if (field == 2 && main) main[ident] = hextoi(field_text.c_str());
      if (tabpos == std::string_view::npos) break;
      rest.remove_prefix(tabpos + 1);
    }
  }
  return -1;
}

int nlsxcode(const char *from, const char *to, unsigned char *table) {
  if (!table) return 0;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  if (!from || !to) return 0;
  if (std::strcmp(from, to) == 0) return -1;
  std::string dir = product_langdir();
  if (dir.size() >= 1024) return 0;
  struct Set {
    const unsigned char *tab;
    const int *main;
    unsigned char owntab[1024];
    int ownmain[1024];
  };
  auto load = [&](const char *name, Set &set) {
    if (nlscodeset && std::strcmp(name, nlscodeset) == 0) {
      set.tab = nistab;
      set.main = nismain;
      return true;
    }
    set.tab = set.owntab;
    set.main = set.ownmain;
    return nlsegetset(name, dir.c_str(), set.owntab, set.ownmain) != 0;
  };
  Set src, dst;
  if (!load(from, src) || !load(to, dst)) return 0;
  for (int ident = 0; ident < 1024; ++ident)
    if (src.main[ident]) table[src.tab[ident]] = dst.tab[ident];
  return -1;
}

int rddiac(const char *path) {
  ++lang_changes;
  Source src(xpathfopen("codeset.nis", "", "", "r", path));
  if (!src.f) return 0;
  std::memset(tabdiac, 0, sizeof tabdiac);
  constexpr int kMaxDiac = sizeof tabdiac / sizeof tabdiac[0] - 1;
  int n = 0;
  std::string line;
  while (n < kMaxDiac && read_line(src.f, line)) {
    std::string_view rest = line;
    size_t p1 = rest.find_first_not_of(" \t\r");
    if (p1 == std::string_view::npos) continue;
    size_t p2 = rest.find_first_not_of(" \t\r", p1 + 1);
    if (p2 == std::string_view::npos) continue;
    size_t p3 = rest.find_first_not_of(" \t\r", p2 + 1);
    if (p3 == p2 + 1 || p3 == std::string_view::npos || hexval(rest[p3]) < 0) continue;
    int ident = hextoi(line.c_str() + p3);
    if (ident < 0 || ident >= 1024) continue;  // no such identity in the tables
    tabdiac[n].key = static_cast<signed char>(rest[p1]) * 256 + static_cast<signed char>(rest[p2]);
    tabdiac[n].code = nistab[ident];
    tabdiac[n].ident = ident;
    ++n;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Time words
// ---------------------------------------------------------------------------

namespace {
nlstok *time_word(int tok) {
  for (nlstok *t = tdtok; t->name; ++t)
    if (t->tok == tok) return t;
  return nullptr;
}

// The time words whose value is one quoted text.
bool is_text_word(int tok) {
  switch (tok) {
    case 1: case 2: case 7: case 8: case 9: case 12: case 13: case 14: case 15: return true;
    default: return false;
  }
}

// The name lists that ABB_MONTH, FULL_MONTH, ABB_WEEK and FULL_WEEK replace.
struct NameList {
  const char **names;
  int size;
};
NameList names_of(int tok) {
  switch (tok) {
    case 3: return {nlsamois, 12};
    case 4: return {nlsmois, 12};
    case 5: return {nlsasem, 7};
    case 6: return {nlssem, 7};
    default: return {nullptr, 0};
  }
}
}  // namespace

int nlstinit(const char *language) {
  ++lang_changes;
  std::string dir = time_langdir();
  LookAhead lookahead;
  Source src(xpathfopen(language, "timeinfo.", "", "m", dir.c_str()));
  if (!src.f) {
    getlex("");  // the lexer's keyword index must exist even without the file
    return 1;
  }
  for (;;) {
    if (nlsgetmot(src.f) == 0) return 0;
    int tok = getlex(nlsmotlu);
    NameList list = names_of(tok);
    if (tok != 0 && !list.names && !is_text_word(tok)) return 0;  // braces
    if (nlsgetmot(src.f) != 1) return 2;
    int count = std::atoi(nlsmotlu);
    if (tok == 0) {  // not a time word: its values are skipped
      for (int i = 0; i < count; ++i)
        if (nlsgetmot(src.f) == 0) return 0;
    } else if (list.names) {
      for (int i = 0; i < count; ++i) {
        if (nlsgetmot(src.f) != 2) return 1;
        if (i >= list.size) continue;
        if (char *name = pool_copy(nlsmotlu, std::strlen(nlsmotlu))) list.names[i] = name;
      }
    } else {
      if (nlsgetmot(src.f) != 2) return 1;
      nlstok *word = time_word(tok);
      char *val = pool_copy(nlsmotlu, std::strlen(nlsmotlu));
      if (word && val) word->val = val;
    }
  }
}

// ---------------------------------------------------------------------------
// Selecting a language
// ---------------------------------------------------------------------------

namespace {
// Calls take(first, second) for each line of two words of file in the product's
// "lang" directory, until it answers false, the file ends, or a line does not hold
// two words.
template <class Fn>
void read_aliases(const char *file, Fn take) {
  std::string dir = product_langdir();
  Source src(xpathfopen(file, "", "", "r", dir.c_str()));
  if (!src.f) return;
  std::string line;
  while (read_line(src.f, line)) {
    std::string_view rest = line;
    std::string_view first = next_word(rest);
    std::string_view second = next_word(rest);
    if (second.empty() || !take(first, second)) break;
  }
}
}  // namespace

namespace {
int select_language(const char *text) {
  if (!text || !*text) {
    nlstinit(text);
    return 0;
  }
  std::string_view whole = text;
  size_t dot = whole.find('.');
  std::string lang(whole.substr(0, dot));
  std::string codeset(dot == std::string_view::npos ? std::string_view() : whole.substr(dot + 1));

  read_aliases("alias.lang", [&](std::string_view name, std::string_view target) {
    if (name != lang) return true;
    size_t tdot = target.find('.');
    lang = target.substr(0, tdot);
    if (!codeset.empty()) return true;  // a later line may map the new name again
    if (tdot != std::string_view::npos) codeset = target.substr(tdot + 1);
    return false;
  });
  if (!codeset.empty()) {
    read_aliases("alias.codeset", [&](std::string_view name, std::string_view target) {
      if (name != codeset) return true;
      codeset = target;
      return false;
    });
  }

  set_text(nlslangue, lang);
  std::string dir = product_langdir();
  if (!codeset.empty()) {
    set_text(nlscodeset, codeset);
    nlsegetset(codeset.c_str(), dir.c_str(), nistab, nismain);
  }
  rddiac(dir.c_str());
  // The time words are those of the language an alias names, not of the alias;
  // the rest of the text (its code set) is kept as it was given.
  std::string timefile = lang;
  if (dot != std::string_view::npos) timefile.append(whole.substr(dot));
  return nlstinit(timefile.c_str()) != 0 ? -1 : 0;
}
}  // namespace

int nlsset(const char *text) {
  // The text is copied first: it may be nlslangue itself, which the selection replaces.
  std::string given = text ? text : "";
  int result = select_language(text);
  last_selection.made = text && *text;
  last_selection.text = std::move(given);
  last_selection.langdir = product_langdir();
  last_selection.timedir = time_langdir();
  last_selection.changes = lang_changes;
  last_selection.langue = nlslangue;
  last_selection.codeset = nlscodeset;
  last_selection.result = result;
  return result;
}

int nlsset_once(const char *text) {
  const Selection &last = last_selection;
  if (last.made && text && last.text == text && last.changes == lang_changes && last.langue == nlslangue &&
      last.codeset == nlscodeset && last.langdir == product_langdir() && last.timedir == time_langdir())
    return last.result;
  return nlsset(text);
}

// ---------------------------------------------------------------------------
// Login name and user permissions
// ---------------------------------------------------------------------------

char *mygetlogin() {
  if (thelogname) return thelogname;
  const char *name = mygetenv("LOGNAME");
  bool from_env = name && *name;
  if (!from_env) {
    name = getlogin();
    if (!name || !*name) name = cuserid(nullptr);
  }
  static char none[] = "xxxxxxx";
  if (!name || !*name) return none;
  char *copy = pool_copy(name, std::strlen(name));
  if (!copy) return none;
  thelogname = copy;
  if (!from_env) {
    std::string entry = std::string("LOGNAME=") + copy;
    if (char *text = pool_copy(entry.data(), entry.size())) myputenv(text);
  }
  return thelogname;
}

namespace {
// Longest language or code-set name, and longest "language.codeset" answer.
constexpr size_t kMaxName = 30;
constexpr size_t kMaxAnswer = 62;

// Reads the site default from "lang.default": -1, or 0 when a name is too long or
// cannot be copied. A missing or empty file changes nothing.
int read_site_default() {
  std::string dir = product_langdir();
  LookAhead lookahead;
  Source src(xpathfopen("lang.default", "", "", "m", dir.c_str()));
  if (!src.f) return -1;
  int kind;
  while ((kind = getmot(src.f)) == 4) {
  }
  if (kind == 0) return -1;
  std::string_view word = nlsmotlu;
  size_t dot = word.find('.');
  std::string_view lang = word.substr(0, dot);
  if (lang.size() > kMaxName || !set_text(nlslangue, lang)) return 0;
  if (dot != std::string_view::npos) {
    std::string_view codeset = word.substr(dot + 1);
    if (codeset.size() > kMaxName || !set_text(nlscodeset, codeset)) return 0;
  }
  return -1;
}

// Reads the user's item of "usrperm": -1, or 0 when a value is too long or cannot
// be copied. A missing file changes nothing.
int read_user_item(const char *login) {
  const char *fsudir = mygetenv("FSUDIR");
  std::string dir = fsudir && *fsudir ? std::string(fsudir) : std::string(dirvusk ? dirvusk : "") + "/okumen";
  LookAhead lookahead;
  Source src(memopen((dir + "/usrperm").c_str()));
  if (!src.f) return -1;
  prushellok = 0;
  for (;;) {  // find NOM followed by the login name
    if (getmot(src.f) == 0) return -1;
    if (std::strcmp(nlsmotlu, "NOM") != 0) continue;
    if (getmot(src.f) == 0) return -1;
    if (std::strcmp(nlsmotlu, login) == 0) break;
  }
  for (;;) {
    if (getmot(src.f) == 0 || std::strcmp(nlsmotlu, "}") == 0) return -1;
    std::string name = nlsmotlu;
    if (getmot(src.f) == 0) return -1;
    std::string_view value = nlsmotlu;
    if (name == "SHELL") {
      prushellok = value == "Oui" ? -1 : 0;
    } else if (name == "APPLIC") {
      pruappliok = value == "Oui" ? -1 : 0;
    } else if (name == "LANG") {
      if (value != "EN" && (value.size() > kMaxName || !set_text(nlslangue, value))) return 0;
    } else if (name == "CHARSET") {
      if (!value.empty() && (value.size() > kMaxName || !set_text(nlscodeset, value))) return 0;
    }
  }
}
}  // namespace

char *permset() {
  static char answer[kMaxAnswer + 1];
  ++lang_changes;
  const char *login = mygetlogin();
  if (!set_dirvusk()) return nullptr;
  if (!read_site_default() || !read_user_item(login)) return nullptr;
  std::string text = nlslangue;
  if (nlscodeset && *nlscodeset) text += std::string(".") + nlscodeset;
  if (text.size() > kMaxAnswer) return nullptr;
  std::memcpy(answer, text.c_str(), text.size() + 1);
  if (geteuid() == 0) fsuissu = pruappliok = prushellok = -1;
  return answer;
}
