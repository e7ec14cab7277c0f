#include "guikit/grsc.h"

#include <cstring>

#include "guikit/gprf.h"
#include "runtime/hashtab.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"

int is_reading_patch = 0;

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

// The keyword hash: 93 chains, built at the first look-up and kept.
static htab *hctok = nullptr;

static int build_hctok() {
  hctok = hini2(2 * 92, -1, gettoknam);
  if (!hctok) return 55;
  for (nlstok &row : rsc::tdtok) {
    if (hinsx(hctok, &row, "Token") != 0) return 0;
  }
  return -1;
}

int mygetlex(const char *word) {
  if (!hctok) {
    if (int r = build_hctok(); r != -1) return r;
  }
  if (!word) return 55;
  if (word[0] == '{') return 36;
  if (word[0] == '}') return 35;
  if (std::strcmp(word, "NOM") == 0) return 28;
  if (auto *row = static_cast<nlstok *>(hlec(hctok, word))) return row->tok;
  mypref = prf_lookup(word);
  return mypref ? 49 : 55;
}
