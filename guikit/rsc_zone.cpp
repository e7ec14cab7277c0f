/*
 * Reads one ZONE block and declares one object from it, a zone or a label as the TYPE line
 * decides. NAME starts a fresh ZoneRecord, the lines after it fill the record, and only the
 * closing bracket allocates the object, so a block that fails earlier declares nothing. Words
 * arrive in the shared buffer nlsmotlu, which the next read overwrites. The inner readers return
 * false on failure, which read_zone turns into 0.
 */
#include "guikit/rsc_zone.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gfunc.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "guikit/gzone.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"

static constexpr int MODULE = 867;
static constexpr const char *KEY = "ZONE_SYNTAXE";

namespace {
enum : int {
  T_SPIN = 1, T_INT4 = 2, T_ALFA = 3, T_ATTRIB = 4, T_CENTER = 6, T_DATE = 8, T_DEFAULT = 9, T_FAMILY = 12,
  T_FIELD = 13, T_FILLING = 14, T_FILE = 15, T_INVIS = 22, T_LABEL = 24, T_LEFT = 25, T_NAME = 28, T_NOTRENS = 30,
  T_OBLIG = 31, T_OFF = 32, T_ON = 33, T_PARAM = 34, T_CLOSE = 35, T_OPEN = 36, T_POSITION = 39, T_RENS = 42,
  T_RIGHT = 43, T_SHIFT = 46, T_SLABEL = 47, T_TYPE = 54, T_WINPROC = 57, T_XZINLIST = 59, T_ZLABEL = 60,
};

// The values of one block, as they start at NAME.
struct ZoneRecord {
  std::string name;
  // Copied from the global when the record is made, so a NAME line picks up the value of that
  // moment.
  int32_t family = next_family_num;
  uint32_t anchor = ANCHOR_C1;
  uint32_t flags = ZONE_RENS;
  // -1 means not given; the declaring functions then look up the MAIN attribute and its shadows.
  int attribute = -1, shadow_in = -1, shadow_out = -1;
  const char *section = "ZONE";
  bool label = false;
  bool zone_section_label = false;  // ZLABEL
  int16_t grid_x = 0, grid_y = 0, grid_width = 0;
  std::optional<std::string> default_text, param, field;
  int32_t shift = -1;
  char filling = '.';
  int32_t subkind = ZONE_PLAIN;
  uint16_t alignment = LABEL_LEFT;
  gui_proc user_proc = nullptr;
};

// The TYPE words: a zone sub-kind, or a label with the section of its attributes.
struct TypeWord {
  int token;
  int32_t subkind;
  const char *label_section;  // null for a zone
};
// INT4 gives the same sub-kind as SPIN, and SLABEL the same label as LABEL; ZLABEL differs from
// these two in the section its attributes come from.
constexpr TypeWord type_words[] = {
    {T_ALFA, ZONE_ALFA, nullptr},     {T_DATE, ZONE_DATE, nullptr},   {T_FILE, ZONE_FILE, nullptr},
    {T_SPIN, ZONE_SPIN, nullptr},     {T_INT4, ZONE_SPIN, nullptr},   {T_XZINLIST, ZONE_XZINLIST, nullptr},
    {T_LABEL, ZONE_PLAIN, "TEXT"},    {T_SLABEL, ZONE_PLAIN, "TEXT"}, {T_ZLABEL, ZONE_PLAIN, "ZONE"},
};

// The ATTRIB words other than numbers.
struct AttribWord {
  const char *word;
  uint32_t anchor;  // 0: a flag
  uint32_t flag;
};
constexpr AttribWord attrib_words[] = {
    {"C1", ANCHOR_C1, 0},    {"C2", ANCHOR_C2, 0}, {"C3", ANCHOR_C3, 0},
    {"C4", ANCHOR_C4, 0},    {"NUM", 0, ZONE_NUM}, {"POSNUM", 0, ZONE_POSNUM},
};

// Every failure of a block: false, so that the reader can return it.
bool end_of_file() {
  xspace("Unexpected end of file (read_zone)", KEY);
  return false;
}

// Reports before skipping, since callers pass nlsmotlu itself and further reading would overwrite
// the word.
bool failure(FILE *fp, int number, const char *what, const char *word) {
  xspacef(KEY, "Zone syntaxe error (%d):\n%s '%s' inconnu dans fichier '%s'", number, what, word, rsc_filename);
  skip_to_next_bracket(fp);
  return false;
}

bool unknown_token(FILE *fp) {
  xspacef(KEY, "Zone syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 322, rsc_filename, nlsmotlu);
  skip_to_next_bracket(fp);
  return false;
}

// The next word into nlsmotlu; false at the end of the file (reported).
bool next_word(FILE *fp) { return nlsgetmot(fp) != MOT_END || end_of_file(); }

// The next value read as a keyword or a word: its token (55 for a plain word).
bool next_keyword(FILE *fp, int *tok) {
  *tok = rsc_read_keyword(fp);
  return *tok != RSC_EOF || end_of_file();
}

// Accepts one optional sign and then at least one digit: -12 and +3 pass, while a lone sign, 4a
// and an empty word do not.
bool is_number(const char *word) {
  const char *p = word;
  if (*p == '-' || *p == '+') ++p;
  if (!*p) return false;
  for (; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool next_number(FILE *fp, int *value) {
  if (!next_word(fp)) return false;
  // Tested first because strtol would turn a word such as abc into 0 without any sign of failure.
  if (!is_number(nlsmotlu)) return unknown_token(fp);
  *value = static_cast<int>(std::strtol(nlsmotlu, nullptr, 10));
  return true;
}

bool next_quoted(FILE *fp, std::optional<std::string> &out) {
  if (nlsgetmot(fp) != MOT_QUOTED) return end_of_file();
  out = nlsmotlu;
  return true;
}

// The n-th attribute of the section in force when the line is read.
void set_attribute(ZoneRecord &r, int n) {
  r.attribute = rel_get_attr_num(r.section, n);
  r.shadow_in = rel_get_shad_num(r.section, n, "IN");
  r.shadow_out = rel_get_shad_num(r.section, n, "OUT");
}

// Takes a number, OFF with a number, ON with a word, or a word of attrib_words. ATTRIB 2 and
// ATTRIB OFF 2 have the same effect, while the word after ON is read and ignored.
bool read_attrib(FILE *fp, ZoneRecord &r) {
  int tok;
  if (!next_keyword(fp, &tok)) return false;
  if (tok == T_OFF) {
    if (!next_word(fp)) return false;
    if (!is_number(nlsmotlu)) return failure(fp, 247, "Attribut", nlsmotlu);
  }
  // After OFF, nlsmotlu holds the number that followed; otherwise it still holds the word
  // next_keyword read. Both cases can therefore convert the same buffer.
  if (tok == T_OFF || is_number(nlsmotlu)) {
    set_attribute(r, static_cast<int>(std::strtol(nlsmotlu, nullptr, 10)));
    return true;
  }
  if (tok == T_ON) return next_word(fp);
  for (const AttribWord &a : attrib_words) {
    if (std::strcmp(nlsmotlu, a.word) != 0) continue;
    // Anchors replace one another, so C2 then C3 leaves C3, whereas flags add up, so NUM then
    // POSNUM sets both.
    if (a.anchor)
      r.anchor = a.anchor;
    else
      r.flags |= a.flag;
    return true;
  }
  return failure(fp, 247, "Attribut", nlsmotlu);
}

bool read_type(FILE *fp, ZoneRecord &r) {
  int tok;
  if (!next_keyword(fp, &tok)) return false;
  for (const TypeWord &t : type_words) {
    if (t.token != tok) continue;
    r.subkind = t.subkind;
    r.label = t.label_section != nullptr;
    r.zone_section_label = tok == T_ZLABEL;
    // ATTRIB numbers are looked up as they are read, so order matters: ATTRIB 2 after TYPE LABEL
    // is taken from the TEXT section, but before it from the ZONE section.
    if (t.label_section) r.section = t.label_section;
    return true;
  }
  return failure(fp, 166, "Type de zone", nlsmotlu);
}

// Null stands for a line that was not given; a line with an empty text yields an empty string
// instead.
char *copy_of(const std::optional<std::string> &text) { return text ? strdup(text->c_str()) : nullptr; }

void finish_object(gui_object *obj, const ZoneRecord &r) {
  obj->family = r.family;
  obj->user_proc = r.user_proc;
  if (!obj->user_proc) set_defuserproc(obj);
  obj->anchor = r.anchor;
}

// A label uses only part of the record: sub-kind, flags, filling, shift, parameter and outer
// shadow are dropped.
bool declare_label_of(const ZoneRecord &r) {
  gui_object *obj = alloc_xobject(GUI_LABEL, r.name.c_str(), sizeof(gui_label));
  if (!obj) return false;
  gui_label *l = as_label(obj);
  int attribute = r.attribute, shadow = r.shadow_in;
  if (attribute == -1) {
    attribute = get_attr_num(r.zone_section_label ? "ZONE" : "TEXT", "MAIN");
    shadow = get_shad_num(attribute, "IN");
  }
  // Covers an attribute that was given but for which set_attribute found no inner shadow.
  if (shadow == -1) shadow = get_shad_num(attribute, "IN");
  l->attribute = static_cast<int16_t>(attribute);
  l->shadow = static_cast<int16_t>(shadow);
  l->screen_attribute = -1;
  l->grid_x = r.grid_x;
  l->grid_y = r.grid_y;
  l->grid_width = r.grid_width;
  l->baseline = -1;
  l->text = copy_of(r.default_text);
  l->field = copy_of(r.field);
  l->alignment = r.alignment;
  finish_object(obj, r);
  return true;
}

bool declare_zone_of(const ZoneRecord &r) {
  gui_object *obj = alloc_xobject(GUI_ZONE, r.name.c_str(), sizeof(gui_zone));
  if (!obj) return false;
  gui_zone *z = as_zone(obj);
  // The attribute is settled first, since a missing shadow is derived from it. The two shadows are
  // tested separately, so one may come from the ATTRIB line and the other from this default.
  const int attribute = r.attribute == -1 ? get_attr_num("ZONE", "MAIN") : r.attribute;
  z->attribute = static_cast<int16_t>(attribute);
  z->shadow_in = static_cast<int16_t>(r.shadow_in == -1 ? get_shad_num(attribute, "IN") : r.shadow_in);
  z->shadow_out = static_cast<int16_t>(r.shadow_out == -1 ? get_shad_num(attribute, "OUT") : r.shadow_out);
  z->grid_x = r.grid_x;
  z->grid_y = r.grid_y;
  z->grid_width = r.grid_width;
  z->cursor_pos = -1;
  z->scroll_ref = 0;
  z->part_width = 0;
  z->baseline = 0;
  // Three separate copies, so that no two fields share a buffer and each can be replaced or freed
  // alone.
  z->text = copy_of(r.default_text);
  z->default_text = copy_of(r.default_text);
  z->previous_text = copy_of(r.default_text);
  z->shift = r.shift;
  z->filling = r.filling;
  z->subkind = r.subkind;
  z->flags = r.flags;
  z->param = copy_of(r.param);
  z->field = copy_of(r.field);
  finish_object(obj, r);
  return true;
}

// One keyword line of a block that has its NAME; false on failure.
bool read_line(FILE *fp, int tok, ZoneRecord &r) {
  switch (tok) {
    case T_TYPE:
      return read_type(fp, r);
    case T_ATTRIB:
      return read_attrib(fp, r);
    case T_POSITION: {
      int x, y, w;
      if (!next_number(fp, &x) || !next_number(fp, &y) || !next_number(fp, &w)) return false;
      r.grid_x = static_cast<int16_t>(x);
      r.grid_y = static_cast<int16_t>(y);
      r.grid_width = static_cast<int16_t>(w);
      return true;
    }
    case T_DEFAULT:
      return next_quoted(fp, r.default_text);
    case T_PARAM:
      return next_quoted(fp, r.param);
    case T_FIELD:
      if (!next_word(fp)) return false;
      r.field = nlsmotlu;
      return true;
    case T_FILLING:
      if (!next_word(fp)) return false;
      // Only the first character of the word is kept.
      r.filling = nlsmotlu[0];
      return true;
    case T_SHIFT: {
      int value;
      if (!next_keyword(fp, &value)) return false;
      if (value != T_ON && value != T_OFF) return failure(fp, 117, "Shift", nlsmotlu);
      r.shift = value == T_ON ? -1 : 0;
      return true;
    }
    case T_RENS: r.flags |= ZONE_RENS; return true;
    case T_NOTRENS: r.flags &= ~ZONE_RENS; return true;
    // OBLIG and INVIS switch RENS on as well, so order counts: NOTRENS after OBLIG clears RENS but
    // keeps OBLIG, while NOTRENS before it is undone.
    case T_OBLIG: r.flags |= ZONE_OBLIG | ZONE_RENS; return true;
    case T_INVIS: r.flags |= ZONE_INVIS | ZONE_RENS; return true;
    // The alignment matters to labels only; declare_zone_of does not read it.
    case T_CENTER: r.alignment = LABEL_CENTER; return true;
    case T_LEFT: r.alignment = LABEL_LEFT; return true;
    case T_RIGHT: r.alignment = LABEL_RIGHT; return true;
    case T_FAMILY:
      if (!next_word(fp)) return false;
      if (!add_prefix()) return unknown_token(fp);
      r.family = family_num(nlsmotlu);
      return true;
    case T_WINPROC:
      if (!next_word(fp)) return false;
      r.user_proc = reinterpret_cast<gui_proc>(get_func_ptr(nlsmotlu, 1));
      return true;
    default:
      return unknown_token(fp);
  }
}

// The block after its keyword; the name of the record, if any, in r.
bool read_block(FILE *fp, ZoneRecord &r) {
  int tok = rsc_open_bracket(fp);
  if (tok != T_OPEN) {
    xspace("Syntax error", KEY);
    if (tok != RSC_EOF) skip_to_next_bracket(fp);
    return false;
  }
  bool named = false;
  for (bool first = true;; first = false) {
    tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF) return end_of_file();
    if (tok == T_CLOSE) {
      // A block closed without a NAME fails, as there is no record to declare.
      if (!named) return false;
      // The choice waits until here because TYPE may come anywhere after NAME, and the last one
      // wins.
      return r.label ? declare_label_of(r) : declare_zone_of(r);
    }
    if (tok == T_OPEN) {
      // The opening bracket may be repeated once, directly after the first.
      if (first) continue;
      xspace("{ expected", KEY);
      skip_to_next_bracket(fp);
      return false;
    }
    if (tok == T_NAME) {
      // A second NAME discards all that was read before it, so one block declares at most one
      // object, under its last name.
      r = ZoneRecord{};
      if (!next_word(fp)) return false;
      if (!add_prefix()) return unknown_token(fp);
      r.name = nlsmotlu;
      named = true;
      OKU_LOG(80, MODULE, 0, "Creating Zone %s\n", r.name.c_str());
      continue;
    }
    // A line before NAME has no record to fill.
    if (!named) return unknown_token(fp);
    if (!read_line(fp, tok, r)) return false;
  }
}
}  // namespace

int read_zone(FILE *fp) {
  ZoneRecord r;
  if (read_block(fp, r)) {
    OKU_LOG(40, MODULE, 0, "Normal end. name: %s.\n", r.name.c_str());
    return -1;
  }
  // The name is empty when the block failed before a NAME word was stored.
  OKU_LOG(10, MODULE, 0, "Bad end: Error during read of a zone. name: %s.\n", r.name.empty() ? "??" : r.name.c_str());
  return 0;
}
