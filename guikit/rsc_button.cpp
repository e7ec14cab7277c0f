/*
 * Reads one BUTTON block and builds a gui_button from it. read_button hands an empty ButtonRecord
 * to read_block, which loops over the keywords: NAME starts the record afresh, read_line stores
 * the further values in it, and the closing bracket passes it to declare, where the object is
 * allocated. The lexer's current word travels through the shared buffer nlsmotlu, so a word must
 * be copied before the next one is read. A helper that fails returns false, which ends the loop
 * and becomes 0 in read_button.
 */
#include "guikit/rsc_button.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"

static constexpr int MODULE = 860;
static constexpr const char *KEY = "BUTTON_SYNTAXE";

namespace {
// Keyword numbers, compared with the results of rsc_open_bracket and rsc_read_keyword, so they
// must agree with the numbering used there. The menu reader gives the words it shares with this
// one the same values, such as 28 for NAME.
enum : int {
  T_ATTRIB = 4, T_CENTER = 6, T_DEFAULT = 9, T_FAMILY = 12, T_FIELD = 13, T_IMAGE = 20, T_LABEL = 24, T_LEFT = 25,
  T_MENU = 27, T_NAME = 28, T_PARAM = 34, T_CLOSE = 35, T_OPEN = 36, T_POSITION = 39, T_RIGHT = 43, T_TIP = 51,
  T_TYPE = 54, T_WINPROC = 57, T_SPEED = 64,
};

// The values of one block, as they start at NAME.
struct ButtonRecord {
  std::string name;
  // Read from the global when the record is constructed, so a block without FAMILY gets the number
  // that is next at its NAME line.
  int32_t family = next_family_num;
  uint32_t anchor = ANCHOR_C1;
  int32_t focus_refusal = 0;
  int16_t grid_x = 0, grid_y = 0, grid_width = 0;
  // An empty optional means that the line was absent and becomes a null pointer in the object; an
  // empty quoted text becomes an allocated empty string.
  std::optional<std::string> label, tip, param, image, insensitive;
  char mnemonic = 0;
  uint16_t state = 0;
  int32_t alignment = 0;
  int32_t image_width = -1, image_height = -1;
  std::vector<std::string> glow_names;
  int32_t glow_period = 30;
  int16_t continue_flag = 0;
  std::optional<std::string> type;
  // Optional because declare treats a missing ATTRIB differently from ATTRIB 0.
  std::optional<int> attrib;
  gui_proc user_proc = nullptr;
};

// The corner anchors by their ATTRIB words.
struct AnchorWord {
  const char *word;
  uint32_t anchor;
};
constexpr AnchorWord anchor_words[] = {
    {"C1", ANCHOR_C1}, {"C2", ANCHOR_C2}, {"C3", ANCHOR_C3}, {"C4", ANCHOR_C4}, {"C4L", ANCHOR_C4L}, {"C1L", ANCHOR_C1L},
};

// The kinds by TYPE word, with the section of their default attributes.
struct KindWord {
  const char *word;
  uint16_t kind;
  const char *section;
};
constexpr KindWord kind_words[] = {
    {"CHECK_BUTTON", BUTTON_CHECK, "CHECK_BUTTON"},
    {"RADIO_BUTTON", BUTTON_RADIO, "RADIO_BUTTON"},
    {"RESIZE_BUTTON", BUTTON_RESIZE, "RESIZE_BUTTON"},
    {"IMG_BUTTON", BUTTON_PUSH | BUTTON_FLAT, "BUTTON"},
};

// Every failure of a block: false, so that the reader can return it.
bool end_of_file() {
  xspace("Unexpected end of file (read_button)", KEY);
  return false;
}

bool unknown_token(FILE *fp) {
  // The message is made first, while nlsmotlu still holds the offending word.
  xspacef(KEY, "Button syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 297, rsc_filename, nlsmotlu);
  skip_to_next_bracket(fp);
  return false;
}

bool unknown_attrib(FILE *fp, const char *word) {
  xspacef(KEY, "Button syntaxe error (%d):\nAttribut '%s' inconnu dans fichier '%s'", 189, word, rsc_filename);
  skip_to_next_bracket(fp);
  return false;
}

// The next word into nlsmotlu; false at the end of the file (reported).
bool next_word(FILE *fp, int *code = nullptr) {
  int c = nlsgetmot(fp);
  if (code) *code = c;
  return c != MOT_END || end_of_file();
}

bool next_number(FILE *fp, int *value) {
  int code;
  if (!next_word(fp, &code)) return false;
  if (code != MOT_NUMBER) return unknown_token(fp);
  *value = static_cast<int>(std::strtol(nlsmotlu, nullptr, 10));
  return true;
}

// A name of the block, with the prefix in force.
bool next_name(FILE *fp, std::string &out) {
  if (!next_word(fp)) return false;
  // The prefix is applied to nlsmotlu itself, so the copy has to be taken afterwards.
  if (!add_prefix()) return unknown_token(fp);
  out = nlsmotlu;
  return true;
}

bool next_quoted(FILE *fp, std::optional<std::string> &out) {
  if (nlsgetmot(fp) != MOT_QUOTED) return end_of_file();
  out = nlsmotlu;
  return true;
}

bool read_attrib(FILE *fp, ButtonRecord &r) {
  int code;
  if (!next_word(fp, &code)) return false;
  if (code == MOT_NUMBER) {
    r.attrib = static_cast<int>(std::strtol(nlsmotlu, nullptr, 10));
    return true;
  }
  const std::string word = nlsmotlu;
  // "OFF 3" gives the same result as a plain "3". The word after ON is read and dropped, so that
  // the next keyword is read from the right place.
  if (word == "OFF") {
    if (!next_word(fp, &code)) return false;
    if (code != MOT_NUMBER) return unknown_attrib(fp, nlsmotlu);
    r.attrib = static_cast<int>(std::strtol(nlsmotlu, nullptr, 10));
    return true;
  }
  if (word == "ON") return next_word(fp);
  if (word == "CONTINUE") {
    r.continue_flag = -1;
    return true;
  }
  if (word == "NOFOCUS") {
    r.focus_refusal = -1;
    return true;
  }
  for (const AnchorWord &a : anchor_words) {
    if (word == a.word) {
      r.anchor = a.anchor;
      return true;
    }
  }
  return unknown_attrib(fp, word.c_str());
}

// The values come in a fixed order: "IMAGE a b 32 24 2 g1 g2" gives image a, insensitive image b,
// a size of 32 by 24 and the two glow names g1 and g2.
bool read_image(FILE *fp, ButtonRecord &r) {
  int code;
  if (!next_word(fp)) return false;
  r.image = nlsmotlu;
  if (!next_word(fp)) return false;
  r.insensitive = nlsmotlu;
  int w, h;
  if (!next_number(fp, &w) || !next_number(fp, &h)) return false;
  r.image_width = w;
  r.image_height = h;
  if (!next_word(fp, &code)) return false;
  // A word that is not a number counts as 0 and so meets the same rejection as a zero or negative
  // count: at least one glow name is required.
  const int count = code == MOT_NUMBER ? static_cast<int>(std::strtol(nlsmotlu, nullptr, 10)) : 0;
  if (count < 1) {
    xspacef(KEY, "Button syntaxe error (%d):\n invalid glow_maxnuber (%s)", 212, nlsmotlu);
    skip_to_next_bracket(fp);
    return false;
  }
  // A second IMAGE line replaces the glow names of the first instead of adding to them.
  r.glow_names.clear();
  for (int i = 0; i < count; ++i) {
    if (!next_word(fp)) return false;
    r.glow_names.emplace_back(nlsmotlu);
  }
  return true;
}

// The object gets its own heap copies because the record's strings end with the record.
char *copy_of(const std::optional<std::string> &text) { return text ? strdup(text->c_str()) : nullptr; }

// The button of the record, at the closing bracket.
bool declare(const ButtonRecord &r) {
  gui_object *obj = alloc_xobject(GUI_BUTTON, r.name.c_str(), sizeof(gui_button));
  if (!obj) return false;
  gui_button *b = as_button(obj);
  b->grid_x = r.grid_x;
  b->grid_y = r.grid_y;
  b->grid_width = r.grid_width;
  b->label = copy_of(r.label);
  b->mnemonic = r.mnemonic;
  b->state = r.state;
  b->alignment = r.alignment;
  b->tip = copy_of(r.tip);
  b->param = copy_of(r.param);
  b->image_name = copy_of(r.image);
  b->insensitive_name = copy_of(r.insensitive);
  b->image_width = r.image_width;
  b->image_height = r.image_height;
  // The array and its count are set together, and only when an IMAGE line supplied names.
  if (!r.glow_names.empty()) {
    b->glow_names = static_cast<char **>(std::calloc(r.glow_names.size(), sizeof(char *)));
    if (!b->glow_names) return false;
    for (std::size_t i = 0; i < r.glow_names.size(); ++i) b->glow_names[i] = strdup(r.glow_names[i].c_str());
    b->glow_count = static_cast<int32_t>(r.glow_names.size());
  }
  b->glow_period = r.glow_period;
  b->continue_flag = r.continue_flag;
  obj->family = r.family;
  obj->anchor = r.anchor;
  obj->focus_refusal = r.focus_refusal;
  obj->user_proc = r.user_proc;
  b->baseline = -1;
  // Reached when there was no WINPROC line and also when its function lookup gave null.
  if (!obj->user_proc) set_defuserproc(obj);
  const char *section = "BUTTON";
  b->kind = BUTTON_PUSH;
  // TYPE is resolved here and not at its own line, because the attribute lookup below needs the
  // section; TYPE and ATTRIB may therefore come in either order. A missing or unlisted word leaves
  // a push button with the BUTTON section.
  for (const KindWord &k : kind_words) {
    if (r.type && *r.type == k.word) {
      b->kind = k.kind;
      section = k.section;
    }
  }
  // Without ATTRIB the lookup uses number 0 to find the shadows, but the button's attribute is
  // stored as -1. With "ATTRIB 3" the attribute and both shadows come from number 3 of the
  // section.
  const int a = rel_get_attr_num(section, r.attrib.value_or(0));
  b->attribute = static_cast<int16_t>(r.attrib ? a : -1);
  b->shadow_in = static_cast<int16_t>(get_shad_num(a, "IN"));
  b->shadow_out = static_cast<int16_t>(get_shad_num(a, "OUT"));
  return true;
}

// One keyword line of a block that has its NAME; false on failure.
bool read_line(FILE *fp, int tok, ButtonRecord &r) {
  int n;
  switch (tok) {
    case T_TYPE:
      if (!next_word(fp)) return false;
      r.type = nlsmotlu;
      return true;
    case T_ATTRIB:
      return read_attrib(fp, r);
    case T_POSITION: {
      int x, y, w;
      // All three numbers are read before the record changes.
      if (!next_number(fp, &x) || !next_number(fp, &y) || !next_number(fp, &w)) return false;
      r.grid_x = static_cast<int16_t>(x);
      r.grid_y = static_cast<int16_t>(y);
      r.grid_width = static_cast<int16_t>(w);
      return true;
    }
    case T_LABEL: {
      if (!next_quoted(fp, r.label)) return false;
      // get_mnemonic works on a writable, zero-terminated copy, and the label is then taken back
      // from that buffer, so whatever it changed in place is kept.
      std::vector<char> text(r.label->begin(), r.label->end());
      text.push_back('\0');
      r.mnemonic = get_mnemonic(text.data());
      r.label = text.data();
      return true;
    }
    case T_TIP:
      return next_quoted(fp, r.tip);
    case T_PARAM:
      if (!next_word(fp)) return false;
      r.param = nlsmotlu;  // not prefixed: it names the item as declared
      return true;
    case T_IMAGE:
      return read_image(fp, r);
    case T_SPEED:
      if (!next_number(fp, &n)) return false;
      r.glow_period = n;
      return true;
    case T_DEFAULT:
      r.state |= 2;
      return true;
    case T_CENTER: r.alignment = 1; return true;
    case T_LEFT: r.alignment = 2; return true;
    case T_RIGHT: r.alignment = 3; return true;
    case T_FAMILY: {
      std::string family;
      if (!next_name(fp, family)) return false;
      r.family = family_num(family.c_str());
      return true;
    }
    case T_WINPROC:
      if (!next_word(fp)) return false;
      r.user_proc = reinterpret_cast<gui_proc>(get_func_ptr(nlsmotlu, 1));
      return true;
    case T_MENU: {
      std::string menu;
      // The menu name must be readable and take the prefix, but it is not stored in the record.
      return next_name(fp, menu);
    }
    case T_FIELD:
      return next_word(fp);
    default:
      return unknown_token(fp);
  }
}

// The block after its keyword; the name of the record, if any, in r.
bool read_block(FILE *fp, ButtonRecord &r) {
  int tok = rsc_open_bracket(fp);
  if (tok != T_OPEN) {
    xspace("Syntax error", KEY);
    if (tok != RSC_EOF) skip_to_next_bracket(fp);
    return false;
  }
  bool first = true, named = false;
  for (;; first = false) {
    tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF) return end_of_file();
    if (tok == T_CLOSE) {
      GUI_ASSERT(named, false);
      return declare(r);
    }
    if (tok == T_OPEN) {
      // first holds only for the keyword right after the opening bracket, so one doubled bracket
      // is accepted there and a later one is an error.
      if (first) continue;
      xspace("{ expected", KEY);
      skip_to_next_bracket(fp);
      return false;
    }
    if (tok == T_NAME) {
      // Resetting the whole record means that a second NAME in the block discards the values read
      // before it.
      r = ButtonRecord{};
      if (!next_name(fp, r.name)) return false;
      named = true;
      OKU_LOG(80, MODULE, 0, "Declaring Button %s\n", r.name.c_str());
      continue;
    }
    // Every other line changes the record that NAME starts.
    switch (tok) {
      // FIELD is not listed because its word is dropped without touching the record. Unknown
      // keywords also pass, so that read_line reports them as unknown tokens.
      case T_ATTRIB: case T_FAMILY: case T_IMAGE: case T_LABEL: case T_MENU: case T_PARAM: case T_POSITION:
      case T_TIP: case T_TYPE: case T_WINPROC: case T_SPEED: case T_CENTER: case T_LEFT: case T_RIGHT:
      case T_DEFAULT:
        GUI_ASSERT(named, false);
        break;
      default:
        break;
    }
    if (!read_line(fp, tok, r)) return false;
  }
}
}  // namespace

int read_button(FILE *fp) {
  // The record lives here so that the name can still be logged when read_block stops halfway.
  ButtonRecord r;
  if (read_block(fp, r)) {
    OKU_LOG(40, MODULE, 0, "Normal end. name: %s.\n", r.name.c_str());
    return -1;
  }
  OKU_LOG(10, MODULE, 0, "Bad end: Error during read of a button. name: %s.\n", r.name.empty() ? "??" : r.name.c_str());
  return 0;
}
