#include "guikit/grsc.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/greport.h"
#include "guikit/gzone.h"
#include "guikit/rsc_button.h"
#include "guikit/rsc_menu.h"
#include "guikit/rsc_screen.h"
#include "guikit/rsc_specobj.h"
#include "guikit/rsc_zone.h"
#include "runtime/hashtab.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memstream.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 864;

const char *rsc_filename = "??";
char *rsc_prefix = nullptr;
int is_reading_patch = 0;
int rsc_word_code = MOT_WORD;

// The reserved words of the resource files. The runtime's time-word table has the
// same name and row layout; this one stays inside this file.
namespace rsc {
static nlstok tdtok[] = {
    {"SPIN", 1, nullptr},       {"INT4", 2, nullptr},      {"ALFA", 3, nullptr},       {"ATTRIB", 4, nullptr},
    {"BUTTON", 5, nullptr},     {"CENTER", 6, nullptr},    {"COLOR", 7, nullptr},      {"DATE", 8, nullptr},
    {"DEFAULT", 9, nullptr},    {"DOT1", 10, nullptr},     {"DOT2", 11, nullptr},      {"FAMILY", 12, nullptr},
    {"FIELD", 13, nullptr},     {"FILLING", 14, nullptr},  {"FILE", 15, nullptr},      {"FRAME", 16, nullptr},
    {"FUNCTION", 17, nullptr},  {"HORIZONTAL", 18, nullptr}, {"ICON", 19, nullptr},    {"IMAGE", 20, nullptr},
    {"INCLUDE", 21, nullptr},   {"INVIS", 22, nullptr},    {"ITEM", 23, nullptr},      {"LABEL", 24, nullptr},
    {"LEFT", 25, nullptr},      {"LIST", 26, nullptr},     {"MENU", 27, nullptr},      {"NAME", 28, nullptr},
    {"NBITEM", 29, nullptr},    {"NOTRENS", 30, nullptr},  {"OBLIG", 31, nullptr},     {"OFF", 32, nullptr},
    {"ON", 33, nullptr},        {"PARAM", 34, nullptr},    {"GPARAM", 34, nullptr},    {"}", 35, nullptr},
    {"{", 36, nullptr},         {"PIXFACTOR", 37, nullptr}, {"POINT", 38, nullptr},    {"POSITION", 39, nullptr},
    {"PROMPT", 40, nullptr},    {"PROPERTY", 41, nullptr}, {"RENS", 42, nullptr},      {"RIGHT", 43, nullptr},
    {"SCREEN", 44, nullptr},    {"SEPARATOR", 45, nullptr}, {"SHIFT", 46, nullptr},    {"SLABEL", 47, nullptr},
    {"SPEC_OBJ", 48, nullptr},  {"TEXT", 50, nullptr},     {"TIP", 51, nullptr},       {"TITLE", 52, nullptr},
    {"TOOLBAR", 53, nullptr},   {"TYPE", 54, nullptr},     {"VERTICAL", 56, nullptr},  {"WINPROC", 57, nullptr},
    {"XFACTOR", 58, nullptr},   {"XZINLIST", 59, nullptr}, {"ZLABEL", 60, nullptr},    {"MAINZONE", 61, nullptr},
    {"ZONE", 62, nullptr},      {"BACKG", 63, nullptr},    {"SPEED", 64, nullptr},     {"CONTINUE", 65, nullptr},
    {"NOFOCUS", 66, nullptr},   {"MAINSCREEN", 67, nullptr}, {"CLIST", 68, nullptr},
};
static_assert(sizeof tdtok / sizeof tdtok[0] == 67);
}  // namespace rsc

// The keyword hash: 93 chains, built at the first look-up and kept. The look-up answers
// its building's failures (55 without memory, 0 for a keyword it refuses); the words
// themselves are found through the index below, which holds the same tokens.
static htab *hctok = nullptr;

// The keywords in a small table of their own, built with the hash: a word's length,
// first and last bytes choose a bucket of at most three keywords to compare. A word of
// a resource file is classified this way some fifteen thousand times at each start.
namespace {
class KeywordIndex {
 public:
  void build() {
    add("NOM", 28);  // another spelling of NAME
    for (const nlstok &row : rsc::tdtok) add(row.name, row.tok);
  }
  // The keyword's token, or 0 for a word that is none.
  int find(const char *word) const {
    std::size_t n = 0;
    while (word[n] && n <= kLongest) ++n;
    if (n == 0 || n > kLongest) return 0;
    for (const Row *row = buckets_[bucket(word, n)]; row; row = row->next) {
      if (row->length != n) continue;
      std::size_t i = 0;
      while (i < n && row->word[i] == word[i]) ++i;
      if (i == n) return row->tok;
    }
    return 0;
  }

 private:
  static constexpr std::size_t kLongest = 15;
  static constexpr std::size_t kBuckets = 256;
  struct Row {
    const char *word;
    std::size_t length;
    int tok;
    const Row *next;
  };
  static std::size_t bucket(const char *word, std::size_t n) {
    return (n * 37 + static_cast<unsigned char>(word[0]) * 5 + static_cast<unsigned char>(word[n - 1])) % kBuckets;
  }
  void add(const char *word, int tok) {
    const std::size_t n = std::strlen(word);
    if (n == 0 || n > kLongest || count_ == std::size(rows_)) return;
    Row &row = rows_[count_++];
    const std::size_t b = bucket(word, n);
    row = {word, n, tok, buckets_[b]};
    buckets_[b] = &row;
  }
  Row rows_[std::size(rsc::tdtok) + 1] = {};
  std::size_t count_ = 0;
  const Row *buckets_[kBuckets] = {};
};
KeywordIndex keyword_index;
}  // namespace

static int build_hctok() {
  hctok = hini2(2 * 92, -1, gettoknam);
  if (!hctok) return 55;
  for (nlstok &row : rsc::tdtok) {
    if (hinsx(hctok, &row, "Token") != 0) return 0;
  }
  keyword_index.build();
  return -1;
}

int mygetlex(const char *word) {
  if (!hctok) {
    if (int r = build_hctok(); r != -1) return r;
  }
  if (!word) return 55;
  if (word[0] == '{') return 36;
  if (word[0] == '}') return 35;
  // Every keyword is in the index, with the token the hash holds for it: a word the
  // index does not know is no keyword.
  if (int tok = keyword_index.find(word)) return tok;
  mypref = prf_lookup(word);
  return mypref ? 49 : 55;
}

// ---- keywords in either form ---------------------------------------------------

// Blanks between compact keywords: bytes up to 32 and from 128.
static bool rsc_blank(int c) { return c <= 32 || c >= 128; }

// Skips blanks and keeps the first other byte as the lexer's look-ahead.
static void take_lookahead(FILE *fp) {
  int c;
  do {
    c = getc_unlocked(fp);
  } while (c != EOF && rsc_blank(c));
  nlscarlu = c == EOF ? 0 : static_cast<char>(c);
}

// A compact keyword byte; those that name no keyword (a preference keyword is
// never written compact) read as an unknown word.
static int compact_token(int byte) { return byte == 0 || byte == 49 || byte == 55 || byte > 68 ? 55 : byte; }

int rsc_read_keyword(FILE *fp) {
  if (nlscarlu == '_') {
    int byte = getc_unlocked(fp);
    if (byte == EOF) {
      nlscarlu = 0;
      return RSC_EOF;
    }
    take_lookahead(fp);
    return compact_token(byte);
  }
  rsc_word_code = MOT_WORD;
  const int code = nlsgetmot(fp);
  if (code == MOT_END) return RSC_EOF;
  rsc_word_code = code;
  if (nlsmotlu[0] == '_') return compact_token(static_cast<unsigned char>(nlsmotlu[1]));
  return mygetlex(nlsmotlu);
}

int rsc_open_bracket(FILE *fp) {
  if (nlscarlu != '{') return rsc_read_keyword(fp);
  take_lookahead(fp);
  return 36;
}

void skip_to_next_bracket(FILE *fp) {
  while (nlsgetmot(fp) != MOT_END) {
    if (std::strcmp(nlsmotlu, "}") == 0) return;
  }
}

// ---- the prefix ------------------------------------------------------------------

int add_prefix() {
  if (nlsmotlucut) return 0;
  if (!rsc_prefix || nlsmotlu[0] == '$') return -1;
  std::size_t p = std::strlen(rsc_prefix), n = std::strlen(nlsmotlu);
  if (p + n > NLSMOTLU_SIZE - 1) return 0;
  std::memmove(nlsmotlu + p, nlsmotlu, n + 1);
  std::memcpy(nlsmotlu, rsc_prefix, p);
  return -1;
}

static void set_prefix(const char *value) {
  std::free(rsc_prefix);
  rsc_prefix = value && *value ? strdup(value) : nullptr;
}

int prf_prefix(prf_arg *args, int count, FILE *, const char *mode) {
  if (*mode == 'w') return -1;
  if (count != 1) return 0;
  set_prefix(args[0].text);
  return args[0].text[0] && !rsc_prefix ? 0 : -1;
}

int init_rsc() {
  set_prefix(nullptr);
  return xaddmc("PREFIX", "M", prf_prefix) ? -1 : 0;
}

// ---- POINT blocks ------------------------------------------------------------------

static int point_syntax_error(FILE *fp) {
  xspacef("POINT_SYNTAXE", "Point syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 109, rsc_filename,
          nlsmotlu);
  skip_to_next_bracket(fp);
  return 0;
}

static int point_end_of_file() {
  xspace("Unexpected end of file (readpoint)", "POINT_SYNTAXE");
  return 0;
}

// The block after its keyword; the point made, if any, in dot.
static int read_point_lines(FILE *fp, gui_dot *&dot) {
  int tok = rsc_open_bracket(fp);
  if (tok == RSC_EOF) return point_end_of_file();
  if (tok != 36) {
    xspace("{ expected", "POINT_SYNTAXE");
    skip_to_next_bracket(fp);
    return 0;
  }
  for (;;) {
    tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF) return point_end_of_file();
    if (tok == 35) {
      GUI_ASSERT(dot, 0);
      return -1;
    }
    // FAMILY and POSITION change the point that NAME made.
    if (tok != 28 && !dot) return point_syntax_error(fp);
    switch (tok) {
      case 28:  // NAME
      case 12:  // FAMILY
        if (nlsgetmot(fp) == MOT_END) return point_end_of_file();
        if (!add_prefix()) return point_syntax_error(fp);
        if (tok == 12) {
          dot->family = family_num(nlsmotlu);
          break;
        }
        dot = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, nlsmotlu, sizeof(gui_dot)));
        if (!dot) return 0;
        dot->x2 = dot->y2 = -1;
        dot->px2 = dot->py2 = -1;
        OKU_LOG(80, MODULE, 0, "Creating Dot %s\n", dot->name);
        break;
      case 39: {  // POSITION
        int16_t v[2];
        for (int16_t &x : v) {
          int code = nlsgetmot(fp);
          if (code == MOT_END) return point_end_of_file();
          if (code != MOT_NUMBER) return point_syntax_error(fp);
          x = static_cast<int16_t>(std::strtol(nlsmotlu, nullptr, 10));
        }
        dot->x1 = dot->x2 = v[0];
        dot->y1 = dot->y2 = v[1];
        break;
      }
      default:
        return point_syntax_error(fp);
    }
  }
}

int read_point(FILE *fp) {
  gui_dot *dot = nullptr;
  if (read_point_lines(fp, dot)) return -1;
  OKU_LOG(10, MODULE, 0, "Bad end: Error during read of a dot. name: %s.\n", dot ? dot->name : "??");
  return 0;
}

// ---- one file ----------------------------------------------------------------------

// The readers of the top-level blocks by keyword.
using rsc_block_reader = int (*)(FILE *fp);
namespace {
struct BlockRow {
  int token;
  const char *keyword;
  rsc_block_reader reader;
};
constexpr BlockRow block_readers[] = {
    {5, "BUTTON", read_button}, {26, "LIST", read_list},   {27, "MENU", read_menu}, {38, "POINT", read_point},
    {44, "SCREEN", read_screen}, {48, "SPEC_OBJ", read_specobj}, {62, "ZONE", read_zone},
};

// The files being read, each inside the one before: an INCLUDE of one of them
// would never end.
struct OpenFile {
  dev_t dev;
  ino_t ino;
};
OpenFile open_files[RSC_MAX_INCLUDE_DEPTH + 1];
int open_count = 0;

// Keeps a file on the chain while it is read, and closes it.
class ChainedFile {
 public:
  explicit ChainedFile(FILE *fp) : fp_(fp) {
    struct stat st {};
    if (fstat(fileno(fp), &st) != 0) {
      refusal_ = "can't be examined";
      return;
    }
    for (int i = 0; i < open_count; ++i) {
      if (open_files[i].dev == st.st_dev && open_files[i].ino == st.st_ino) {
        refusal_ = "is already being read";
        return;
      }
    }
    if (open_count > RSC_MAX_INCLUDE_DEPTH) {
      refusal_ = "is included too deep";
      return;
    }
    open_files[open_count++] = {st.st_dev, st.st_ino};
    chained_ = true;
  }
  ~ChainedFile() {
    if (chained_) --open_count;
    std::fclose(fp_);
  }
  ChainedFile(const ChainedFile &) = delete;
  ChainedFile &operator=(const ChainedFile &) = delete;
  // Why the file is refused, or null.
  const char *refusal() const { return refusal_; }

 private:
  FILE *fp_;
  bool chained_ = false;
  const char *refusal_ = nullptr;
};
}  // namespace

static int unknown_token() {
  xspacef("RSC_SYNTAXE", "Ressource syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 243, rsc_filename,
          nlsmotlu);
  return 0;
}

// INCLUDE and its file name: that file read along the application path.
static int read_include(FILE *fp, const char *self) {
  if (nlsgetmot(fp) == MOT_END || nlsmotlucut) return unknown_token();
  char name[NLSMOTLU_SIZE];
  std::memcpy(name, nlsmotlu, sizeof name);
  char lookahead = nlscarlu;
  if (!read_rsc_file(name, 1)) {
    OKU_LOG(10, MODULE, 0, "Can't find resource file %s with path %s\n", name, pathapplic ? pathapplic : "");
    return 0;
  }
  nlscarlu = lookahead;
  rsc_filename = self;
  return -1;
}

// The blocks and lines of a file up to its end (-1) or its first failure (0).
static int read_top_level(FILE *fp, const char *self) {
  for (;;) {
    int tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF) return -1;
    if (tok == 49) {  // a preference line: a bad one does not stop the file
      getspecial(mypref, fp);
      continue;
    }
    if (tok == 21) {
      if (!read_include(fp, self)) return 0;
      continue;
    }
    const BlockRow *row = nullptr;
    for (const BlockRow &r : block_readers) {
      if (r.token == tok) row = &r;
    }
    if (!row) return unknown_token();
    if (!row->reader(fp)) return 0;
  }
}

int read_rsc_file(const char *path, int search) {
  rsc_lexer_scope scope;
  if (!path) return 0;
  if (std::strlen(path) >= NLSMOTLU_SIZE) {
    OKU_LOG(10, MODULE, 0, "Bad end: Resource file name too long: %.40s...", path);
    return 0;
  }
  FILE *fp = search ? xpathfopen(path, "", "", "r", pathapplic) : std::fopen(path, "r");
  if (!fp) {
    OKU_LOG(60, MODULE, 0, "Can't find resource file '%s'.", path);
    return 0;
  }
  // Read in pieces of 64 KiB, not the stream's default 4 KiB: a console's resource
  // file runs to some hundreds of KiB.
  std::setvbuf(fp, nullptr, _IOFBF, 64 * 1024);
  char name[NLSMOTLU_SIZE];
  std::snprintf(name, sizeof name, "%s", search ? thepath : path);
  ChainedFile file(fp);
  if (file.refusal()) {
    OKU_LOG(10, MODULE, 0, "Bad end: Resource file '%s' %s.", name, file.refusal());
    return 0;
  }
  rsc_filename = name;
  int r = read_top_level(fp, name);
  if (!r) OKU_LOG(10, MODULE, 0, "Bad end: Error during read of resource file '%s'. Found token: %s.", name, nlsmotlu);
  rsc_filename = "??";
  return r;
}

// ---- the order of the files --------------------------------------------------------

char *get_newer(const char *text_name, const char *compact_name) {
  static char found[1024];
  char text_path[sizeof found];
  time_t text_time = 0, compact_time = 0;
  bool text = false, compact = false;
  if (struct stat *st = xpathstat(text_name, "", "", 0, pathapplic)) {
    std::memcpy(text_path, thepath, sizeof text_path);
    text_time = st->st_mtime;
    text = true;
  }
  if (struct stat *st = xpathstat(compact_name, "", "", 0, pathapplic)) {
    std::memcpy(found, thepath, sizeof found);
    compact_time = st->st_mtime;
    compact = true;
  }
  // Only what lies along the application path is read: never a name relative to
  // whatever directory the program was started from.
  if (!text && !compact) return nullptr;
  if (text && (!compact || text_time > compact_time + 10)) std::memcpy(found, text_path, sizeof found);
  return found;
}

// One step of the order: <base>.rsc or <base>.rsd, as get_newer picks.
static int read_step(const std::string &base) {
  std::string text = base + ".rsc", compact = base + ".rsd";
  char *path = get_newer(text.c_str(), compact.c_str());
  if (!path) {
    OKU_LOG(60, MODULE, 0, "Can't find resource file '%s'.", compact.c_str());
    return 0;
  }
  return read_rsc_file(path, 0);
}

int read_rsc(const char *appl) {
  is_reading_patch = 0;
  bool intl = !mygetenv("NO_INTL_RSC");
  std::string lang = nlslangue ? nlslangue : "", a = appl ? appl : "";
  if (!intl || !read_step("gui" + lang)) read_step("gui");
  if ((!intl || !read_step(a + lang)) && !read_step(a)) return 0;
  is_reading_patch = 1;
  set_prefix("global_");
  if (!intl || !read_step("patch/patch" + lang)) read_step("patch/patch");
  is_reading_patch = 0;
  return -1;
}

void rsc_reset_for_tests() {
  specobj_reset_for_tests();
  for (gui_object *o = object_stack; o; o = o->next)
    if (o->type == GUI_BUTTON) free_button_parts(o);
    else if (o->type == GUI_ITEM || o->type == GUI_MENU_PANE) free_menu_parts(o);
    else if (o->type == GUI_LIST) {
      drop_word_values(reinterpret_cast<gui_list *>(o)->list);
      freelist(reinterpret_cast<gui_list *>(o)->list);
    }
    else if (o->type == GUI_ZONE) free_zone_parts(o);
    else if (o->type == GUI_LABEL) free_label_parts(o);
    else if (o->type == GUI_SCREEN) free_screen_parts(o);
  reset_object_tables();
  reset_attr_tables();
  set_prefix(nullptr);
  is_reading_patch = 0;
  rsc_filename = "??";
}
