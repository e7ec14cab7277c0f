// Replay of transactions from a description file: the word reader, the item,
// vector, list and element readers, and the replay itself.
#include "acx/replay.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "acx/owned_text.h"
#include "acx/server.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int REPLAY_MODULE = 4311;
static constexpr int READER_MODULE = 4309;
// Look-ahead meaning that the input has ended (a NUL byte met between words).
static constexpr int CUR_CHAR_END = EOF;

char cur_word[ACX_WORD_SIZE] = "";
int cur_char = 0;
int acx_line_num = 1;
int parse_detail = 0;
acx_arg *argv_stack = nullptr;

// The session of the last replay: kept (the handlers may hold it) until the next one.
static pacx *replay_session = nullptr;

const char *acx_detail_str(int detail) {
  static const char *const texts[] = {
      "",
      "Badly placed bracket",
      "Don't have node name",
      "Don't have server name",
      "Don't have transaction name",
      "Expecting left bracket",
      "Expecting right bracket",
      "Not expecting a bracket",
      "Unknown keyword",
  };
  static char other[16];
  if (detail >= 0 && detail < static_cast<int>(std::size(texts))) return texts[detail];
  std::snprintf(other, sizeof other, "0x%02x", detail);
  return other;
}

// ---- Word reader ----

// The next character, the look-ahead first; every line feed handed out counts a line.
static int next_char(FILE *f) {
  int c = cur_char ? cur_char : std::getc(f);
  cur_char = 0;
  if (c == '\n') ++acx_line_num;
  return c;
}

// Puts a character back as the look-ahead; a line feed already counted is uncounted
// so that a word's line is the line it stands on.
static void keep_char(int c) {
  if (c == '\n') --acx_line_num;
  cur_char = c == '\0' ? CUR_CHAR_END : c;
}

static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

namespace {
// Collects the characters of one word into cur_word, cutting at ACX_WORD_MAX.
struct WordBuilder {
  int len = 0;
  bool cut = false;
  void add(int c) {
    if (len < ACX_WORD_MAX)
      cur_word[len++] = static_cast<char>(c);
    else
      cut = true;
  }
  int done(int result) {
    cur_word[len] = '\0';
    if (cut) OKU_LOG(20, READER_MODULE, 10, "Word cut to %d characters at line %d", ACX_WORD_MAX, acx_line_num);
    return result;
  }
};
}  // namespace

int getword(FILE *f) {
  cur_word[0] = '\0';
  int c;
  for (;;) {
    c = next_char(f);
    if (c == EOF || c == '\0') return ACX_WORD_END;
    if (is_blank(c)) continue;
    if (c != '#') break;
    while (c != '\n' && c != EOF) c = next_char(f);
    if (c == EOF) return ACX_WORD_END;
  }
  WordBuilder w;
  if (c == '"' || c == '\'' || c == '`') {
    const int quote = c;
    for (;;) {
      c = next_char(f);
      if (c == EOF) return w.done(ACX_WORD_END);
      if (c == '\\') {
        c = next_char(f);
        if (c == EOF) return w.done(ACX_WORD_END);
        w.add(c);
        continue;
      }
      if (c == '\n') {  // a line end closes the word and is its following character
        keep_char(c);
        return w.done(ACX_WORD);
      }
      if (c == quote) {
        c = next_char(f);
        if (c == EOF) return w.done(ACX_WORD_END);
        keep_char(c);
        return w.done(ACX_WORD);
      }
      w.add(c);
    }
  }
  bool escaped = false;
  for (;;) {
    if (c == '\\') {
      c = next_char(f);
      if (c == EOF) return w.done(ACX_WORD_END);
      escaped = true;
    }
    w.add(c);
    c = next_char(f);
    if (c == EOF) return w.done(ACX_WORD_END);
    if (is_blank(c)) break;
  }
  keep_char(c);
  w.done(ACX_WORD);
  if (!escaped && w.len == 1 && cur_word[0] == '{') return ACX_WORD_LBRACKET;
  if (!escaped && w.len == 1 && cur_word[0] == '}') return ACX_WORD_RBRACKET;
  return ACX_WORD;
}

// ---- Errors of the readers ----

static int syntax_error(int detail) {
  parse_detail = detail;
  acx_errno = ACX_SYNTAX;
  return 0;
}

static int unexpected_end() {
  acx_errno = ACX_EOF;
  OKU_LOG(10, READER_MODULE, 20, "%s", acx_errstr(ACX_EOF));
  return 0;
}

// Reads the value word that follows a keyword. -1, or 0 (end of input: error 17; a
// bracket: detail 7).
static int value_word(FILE *f) {
  int w = getword(f);
  if (w == ACX_WORD_END) return unexpected_end();
  if (w != ACX_WORD) return syntax_error(ACX_DETAIL_NOBRACKET);
  return -1;
}

// Reads the "{" that opens a block. -1, or 0 (detail 5, or error 17).
static int open_block(FILE *f) {
  int w = getword(f);
  if (w == ACX_WORD_END) return unexpected_end();
  if (w != ACX_WORD_LBRACKET) return syntax_error(ACX_DETAIL_NOLEFT);
  return -1;
}

// Reads the next entry word of a block: 1 a word, 2 the closing "}", 0 failure
// ("{" is detail 1, the end of input error 17).
static int entry_word(FILE *f) {
  int w = getword(f);
  if (w == ACX_WORD_END) return unexpected_end();
  if (w == ACX_WORD_LBRACKET) return syntax_error(ACX_DETAIL_BRACKET);
  return w == ACX_WORD_RBRACKET ? 2 : 1;
}

static char *copy_word() {
  char *copy = merge_str(cur_word, nullptr);
  if (!copy) acx_errno = ACX_NOMEM;
  return copy;
}

// Turns a chain of properties pushed at its head back into file order.
static plist_prop *reverse_props(plist_prop *p) {
  plist_prop *done = nullptr;
  while (p) {
    plist_prop *next = p->next;
    p->next = done;
    done = p;
    p = next;
  }
  return done;
}

// Reads a name-value pair whose name is in cur_word and stores it through put
// (which takes the value over on success). -1, or 0 with the reader's error.
template <typename Put>
static int read_pair(FILE *f, Put put) {
  char name[ACX_WORD_SIZE];
  std::memcpy(name, cur_word, sizeof name);
  if (!value_word(f)) return 0;
  char *value = copy_word();
  if (!value) return 0;
  if (!put(name, value)) {
    xmfree(value);
    acx_errno = ACX_OLDLAYER;
    return 0;
  }
  return -1;
}

int get_elem(FILE *f, plist_elem *elem) {
  OKU_LOG(60, READER_MODULE, 30, "Entering");
  if (!open_block(f)) return 0;
  int ok = -1;
  for (int e; ok && (e = entry_word(f)) != 2;) {
    if (e == 0)
      ok = 0;
    else if (std::strcmp(cur_word, "NB_PROP") == 0)
      ok = value_word(f);
    else
      ok = read_pair(f, [&](const char *n, char *v) { return xputprop(elem, n, v) != nullptr; });
  }
  elem->props = reverse_props(elem->props);
  if (ok) OKU_LOG(60, READER_MODULE, 40, "Normal end");
  return ok;
}

int get_list(FILE *f, plist **out) {
  OKU_LOG(60, READER_MODULE, 50, "Entering");
  *out = nullptr;
  if (!open_block(f)) return 0;
  plist *list = newlist();
  if (!list) {
    acx_errno = ACX_NOMEM;
    return 0;
  }
  plist_elem *previous = nullptr;
  int ok = -1;
  for (int e; ok && (e = entry_word(f)) != 2;) {
    if (e == 0) {
      ok = 0;
    } else if (std::strcmp(cur_word, "NB_LPROP") == 0 || std::strcmp(cur_word, "NB_ELEM") == 0) {
      ok = value_word(f);
    } else if (std::strcmp(cur_word, "ELEM") == 0) {
      plist_elem *elem = previous ? xpielem(previous, list) : xaddelem(list);
      if (!elem) {
        acx_errno = ACX_NOMEM;
        ok = 0;
      } else {
        previous = elem;
        ok = get_elem(f, elem);
      }
    } else {
      ok = read_pair(f, [&](const char *n, char *v) { return xlputprop(list, n, v) != nullptr; });
    }
  }
  list->props = reverse_props(list->props);
  if (!ok) {
    freelist(list);
    return 0;
  }
  *out = list;
  OKU_LOG(60, READER_MODULE, 60, "Normal end");
  return -1;
}

// ---- Argument stack ----

// Releases one argument read from a description (values of the types it produces).
static void free_arg_value(int type, void *value) {
  if (!value) return;
  if (type == DTS_LIST)
    freelist(static_cast<plist *>(value));
  else if (type == DTS_ELEM)
    freeelem(static_cast<plist_elem *>(value));
  else
    xmfree(value);
}

int add_arg(int type, void *value) {
  auto *arg = static_cast<acx_arg *>(oku_malloc(sizeof(acx_arg)));
  if (!arg) {
    free_arg_value(type, value);
    acx_errno = ACX_NOMEM;
    return 0;
  }
  arg->type = type;
  arg->value = value;
  arg->next = nullptr;
  acx_arg **tail = &argv_stack;
  while (*tail) tail = &(*tail)->next;
  *tail = arg;
  return -1;
}

// Empties argv_stack; with free_values the values go too (else they were moved).
static void clear_argv_stack(bool free_values) {
  while (argv_stack) {
    acx_arg *next = argv_stack->next;
    if (free_values) free_arg_value(argv_stack->type, argv_stack->value);
    xmfree(argv_stack);
    argv_stack = next;
  }
}

// A new element standing alone, from the allocator the list layer uses for elements.
static plist_elem *new_elem() {
  auto *elem = static_cast<plist_elem *>(pgetnfn ? pgetnfn(sizeof(plist_elem)) : oku_malloc(sizeof(plist_elem)));
  if (elem) std::memset(elem, 0, sizeof *elem);
  return elem;
}

// Vector entries that take a value word and give a text or a number.
namespace {
struct WordEntry {
  const char *keyword;
  int type;  // DTS_INT4 reads the word as a decimal number; the others copy it
};
constexpr WordEntry WORD_ENTRIES[] = {
    {"ASCIIZ", DTS_ASCIIZ},
    {"DSP_MESSAGE", DTS_DSP_MESSAGE},
    {"MESSAGE", DTS_MESSAGE},
    {"INT4", DTS_INT4},
};
}  // namespace

// Reads the entry whose keyword is in cur_word and pushes its argument (or sets the
// last flag). -1, or 0 with the reader's error.
static int vector_entry(FILE *f, int *last) {
  std::string_view key = cur_word;
  if (key == "NB_ARGS") return value_word(f);
  if (key == "NIL_ARG") return add_arg(DTS_NOT_AN_ARG, nullptr);
  if (key == "LAST" || key == "NOT_LAST") {
    *last = key == "LAST" ? -1 : 0;
    return -1;
  }
  if (key == "LIST") {
    plist *list = nullptr;
    return get_list(f, &list) ? add_arg(DTS_LIST, list) : 0;
  }
  if (key == "ELEM") {
    plist_elem *elem = new_elem();
    if (!elem) {
      acx_errno = ACX_NOMEM;
      return 0;
    }
    if (!get_elem(f, elem)) {
      freeelem(elem);
      return 0;
    }
    return add_arg(DTS_ELEM, elem);
  }
  for (const WordEntry &entry : WORD_ENTRIES) {
    if (key != entry.keyword) continue;
    if (!value_word(f)) return 0;
    if (entry.type != DTS_INT4) {
      char *text = copy_word();
      return text ? add_arg(entry.type, text) : 0;
    }
    auto *number = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    if (!number) {
      acx_errno = ACX_NOMEM;
      return 0;
    }
    *number = static_cast<std::int32_t>(std::strtol(cur_word, nullptr, 10));
    return add_arg(DTS_INT4, number);
  }
  return syntax_error(ACX_DETAIL_KEYWORD);
}

// Moves argv_stack into new arrays (both null for no argument). -1, or 0 with error 12.
static int take_arguments(acx_replay_vector *vec) {
  int argc = 0;
  for (acx_arg *a = argv_stack; a; a = a->next) ++argc;
  vec->argc = argc;
  vec->values = nullptr;
  vec->types = nullptr;
  if (argc == 0) return -1;
  vec->values = static_cast<void **>(oku_malloc(argc * sizeof(void *)));
  vec->types = static_cast<int *>(oku_malloc(argc * sizeof(int)));
  if (!vec->values || !vec->types) {
    xmfree(vec->values);
    xmfree(vec->types);
    vec->values = nullptr;
    vec->types = nullptr;
    vec->argc = 0;
    acx_errno = ACX_NOMEM;
    return 0;
  }
  int i = 0;
  for (acx_arg *a = argv_stack; a; a = a->next, ++i) {
    vec->values[i] = a->value;
    vec->types[i] = a->type;
  }
  clear_argv_stack(false);
  return -1;
}

int get_vector(FILE *f, acx_replay_vector *vec) {
  OKU_LOG(60, READER_MODULE, 70, "Entering");
  *vec = {0, nullptr, nullptr, -1};
  clear_argv_stack(true);
  if (!open_block(f)) return 0;
  int last = -1;
  int ok = -1;
  for (int e; ok && (e = entry_word(f)) != 2;) ok = e ? vector_entry(f, &last) : 0;
  if (!ok || !take_arguments(vec)) {
    clear_argv_stack(true);
    return 0;
  }
  vec->last = last;
  OKU_LOG(60, READER_MODULE, 80, "Normal end (argc=%d)", vec->argc);
  return -1;
}

// ---- Items ----

namespace {
struct ItemKeyword {
  const char *keyword;
  int item;
};
constexpr ItemKeyword ITEM_KEYWORDS[] = {
    {"LOGIN", ACX_ITEM_LOGIN},   {"NODE", ACX_ITEM_NODE}, {"PASSWORD", ACX_ITEM_PASSWORD},
    {"SERVER", ACX_ITEM_SERVER}, {"TRANSACTION", ACX_ITEM_TRANSACTION}, {"PORT", ACX_ITEM_PORT},
    {"LANG", ACX_ITEM_LANG},     {"VECTOR", ACX_ITEM_VECTOR},
};
}  // namespace

static int item_failed() {
  if (acx_errno == ACX_SYNTAX) OKU_LOG(10, READER_MODULE, 90, "Bad end: %s", acx_errstr(acx_errno));
  return ACX_ITEM_ERROR;
}

int parse_one_item(FILE *f, char *value, acx_replay_vector *vec) {
  OKU_LOG(60, READER_MODULE, 100, "Entering");
  int w = getword(f);
  if (w == ACX_WORD_END) {
    OKU_LOG(60, READER_MODULE, 110, "Normal end");
    return ACX_ITEM_EOF;
  }
  if (w != ACX_WORD) {
    syntax_error(ACX_DETAIL_BRACKET);
    return item_failed();
  }
  for (const ItemKeyword &k : ITEM_KEYWORDS) {
    if (std::strcmp(cur_word, k.keyword) != 0) continue;
    if (k.item == ACX_ITEM_VECTOR) return get_vector(f, vec) ? ACX_ITEM_VECTOR : item_failed();
    if (!value_word(f)) return item_failed();
    std::memcpy(value, cur_word, ACX_WORD_SIZE);
    return k.item;
  }
  syntax_error(ACX_DETAIL_KEYWORD);
  return item_failed();
}

// ---- Replay ----

// The replay connection (replay flag set, nothing touches a socket) and its session,
// not connected (status 1). Null with acx_errno 12.
static pacx *make_replay_session() {
  pconn *conn = alloc_pconn();
  if (!conn) {
    acx_errno = ACX_NOMEM;
    return nullptr;
  }
  conn->replay = 1;
  conn->ruser = merge_str("nobody", nullptr);
  conn->service = merge_str("unknown", nullptr);
  conn->rhost = merge_str(localhost ? localhost : "localhost", nullptr);
  pacx *acx = acx_alloc(conn);
  if (!acx) {
    free_pconn(conn);
    acx_errno = ACX_NOMEM;
    return nullptr;
  }
  init_pacx(acx, conn);
  return acx;
}

// Runs the transaction's handler on one vector read from the description, then
// releases it. -1, or 0 (acx_errno 6 without or with an undeclared transaction; 0
// when the language hook refused).
static int replay_vector(pacx *acx, acx_replay_vector *vec) {
  if (!acx->transname) {
    acx_errno = ACX_NOTRANS;
    return 0;
  }
  acx_trans_fn handler = acx_trans_func(acx->transname);
  if (!handler) {
    acx_errno = ACX_NOTRANS;
    return 0;
  }
  int version = acx_trans_version(acx->transname);
  if (pfacx_lang_dcl && !pfacx_lang_dcl(acx->lang)) return 0;
  keep_pacx_active = 0;
  handler(acx, vec->argc, vec->values, vec->types, vec->last, acx->transname, version);
  // A handler that kept the vector owns it.
  if (!keep_pacx_active) dts_free(vec->argc, vec->values, vec->types, 1);
  *vec = {0, nullptr, nullptr, 0};
  return -1;
}

// Stores the word of a keyword item in the session and its connection. -1, or 0
// for an item the replay has no use for ("PORT": detail 8).
static int store_item(pacx *acx, int item, const char *word) {
  pconn *conn = acx->pconn;
  switch (item) {
    case ACX_ITEM_LOGIN:
      acx_set_text(conn->ruser, word);
      acx_set_text(acx->login, word);
      return -1;
    case ACX_ITEM_PASSWORD:
      acx_set_text(acx->passwd, word);
      return -1;
    case ACX_ITEM_LANG:
      acx_set_text(acx->lang, word);
      return -1;
    case ACX_ITEM_NODE:
      acx_set_text(conn->rhost, word);
      acx_set_text(acx->remotehost, word);
      return -1;
    case ACX_ITEM_SERVER:
      acx_set_text(conn->service, word);
      acx_set_text(acx->process, word);
      return -1;
    case ACX_ITEM_TRANSACTION:
      acx_set_text(acx->transname, word);
      acx->transnum = acx_newid();
      return -1;
    default:
      std::snprintf(cur_word, sizeof cur_word, "%s", "PORT");
      syntax_error(ACX_DETAIL_KEYWORD);
      return 0;
  }
}

// Reports a failed replay on the standard error and in the log.
static void report_failure() {
  if (acx_errno == ACX_SYNTAX) {
    acx_errno = ACX_PARSE;
    char msg[ACX_WORD_SIZE + 128];
    if (parse_detail)
      std::snprintf(msg, sizeof msg, "Syntax error on '%s' at line '%d': %s.", cur_word, acx_line_num,
                    acx_detail_str(parse_detail));
    else
      std::snprintf(msg, sizeof msg, "Syntax error on '%s' at line '%d'.", cur_word, acx_line_num);
    std::fprintf(stderr, "%s\n", msg);
    OKU_LOG(10, REPLAY_MODULE, 10, "Bad end: %s", msg);
  } else {
    OKU_LOG(10, REPLAY_MODULE, 20, "Bad end: %s", acx_errstr(acx_errno));
  }
  const char *text = acx_errmsg(acx_errno, nlp_errno);
  OKU_LOG(10, REPLAY_MODULE, 30, "Bad end: %s", text);
  if (acx_errno)
    std::fprintf(stderr, "Error: %s.\n", text);
  else
    std::fputs("An error occurred.\n", stderr);
  std::fflush(stderr);
}

int acx_debug(int argc, char **argv, char **) {
  acx_clear_errors();
  const char *path = argc >= 3 && argv && argv[2] ? argv[2] : "-";
  const bool from_stdin = std::strcmp(path, "-") == 0;
  FILE *f = from_stdin ? stdin : std::fopen(path, "r");
  if (!f) {
    acx_errno = ACX_BADFILENAME;
    report_failure();
    return 0;
  }
  const int saved_char = cur_char;
  cur_char = 0;
  acx_line_num = 1;
  parse_detail = 0;
  if (replay_session) acx_close(replay_session);
  replay_session = make_replay_session();

  int ok = replay_session ? -1 : 0;
  acx_replay_vector vec = {0, nullptr, nullptr, 0};
  char word[ACX_WORD_SIZE];
  for (bool more = ok; more;) {
    switch (int item = parse_one_item(f, word, &vec)) {
      case ACX_ITEM_EOF:
        more = false;
        break;
      case ACX_ITEM_ERROR:
        ok = 0;
        break;
      case ACX_ITEM_VECTOR:
        ok = replay_vector(replay_session, &vec);
        break;
      default:
        ok = store_item(replay_session, item, word);
        break;
    }
    if (!ok) more = false;
  }
  cur_char = saved_char;
  if (!from_stdin) std::fclose(f);
  if (ok) return -1;
  dts_free(vec.argc, vec.values, vec.types, 1);
  report_failure();
  return 0;
}
