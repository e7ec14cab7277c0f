/*
 * Collects SPEC_OBJ blocks as rows of one pending table and later opens a widget for each row a
 * screen named. The order of calls matters: NB_SPECIAL_OBJECTS allocates the table, read_specobj
 * adds rows, validate_specobj_in_screen marks them, add_specobj_to_screen moves the whole table to
 * the screen, and create_specobj_in_screen opens the marked rows and frees it. The pending table
 * is shared state, so its rows go to whichever screen closes next. Status results are -1 for
 * success and 0 for failure.
 */
#include "guikit/rsc_specobj.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "guikit/gnameops.h"
#include "guikit/gprogressbar.h"
#include "guikit/greport.h"
#include "guikit/gscroll.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/widget_hooks.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"

static constexpr int MODULE = 866;
static constexpr const char *KEY = "SPECOBJ_SYNTAXE";

specobj_entry *specobj_tab = nullptr;
int specobj_index = 0, specobj_maxindex = 0;
// Rows allocated: the table grows towards its capacity as rows come, so that a
// large NB_SPECIAL_OBJECTS costs nothing until the rows are read.
static int specobj_room = 0;

namespace {
enum : int {
  T_DOT1 = 10, T_DOT2 = 11, T_FAMILY = 12, T_LIST = 26, T_NAME = 28, T_CLOSE = 35, T_OPEN = 36, T_TYPE = 54,
  T_WINPROC = 57, T_CLIST = 68,
};

// The openers, each with the widget's own arguments.
using specobj_opener = int (*)(const specobj_entry &row, const char *screen);

// A kind whose widget this program lacks cannot be opened.
int missing(const char *what) {
  OKU_LOG(10, MODULE, 0, "Bad end: No %s in this program.", what);
  return 0;
}

// The hook is tested before the call, because it is null in a program without this widget; the
// other hooked openers do the same.
int open_edit_row(const specobj_entry &r, const char *screen) {
  if (!pfn_open_edit) return missing("editor");
  return pfn_open_edit(r.name, screen, r.list_name, r.dot1, r.dot2, nullptr, nullptr, -1);
}

// The gauge starts on its range 0 to 1000, graduated every 200, at 0, with its
// green zone from 200 and its red zone from 800.
int open_metrix_row(const specobj_entry &r, const char *screen) {
  // All four hooks are tested before anything opens, so a program with only some of them is not
  // left with a gauge lacking its range or zones.
  if (!pfn_open_metrix || !pfn_metrix_setrange || !pfn_metrix_setval || !pfn_metrix_setzones)
    return missing("gauge");
  if (!pfn_open_metrix(r.name, screen, r.list_name, r.dot1, r.dot2)) return 0;
  pfn_metrix_setrange(r.name, 0, 1000, 200);
  pfn_metrix_setval(r.name, 0);
  pfn_metrix_setzones(r.name, 200, 800);
  return -1;
}

// A scroll bar is shown at once.
int open_scroll_row(const specobj_entry &r, const char *screen) {
  if (!open_scroll(r.name, screen, r.list_name, r.dot1, r.dot2)) return 0;
  show(r.name);
  return -1;
}

int open_sellist_row(const specobj_entry &r, const char *screen) {
  if (!pfn_open_sellist) return missing("selection list");
  return pfn_open_sellist(r.name, screen, r.list_name, r.dot1, r.dot2, -1);
}

int open_stree_row(const specobj_entry &r, const char *screen) {
  if (!pfn_open_stree) return missing("navigator");
  return pfn_open_stree(r.name, screen, r.list_name, nullptr, r.dot1, r.dot2, -1, -1);
}

int open_cal_row(const specobj_entry &r, const char *screen) {
  if (!pfn_open_cal) return missing("calendar");
  return pfn_open_cal(r.name, screen, r.list_name, r.dot1, r.dot2);
}

int open_ip_row(const specobj_entry &r, const char *screen) {
  if (!pfn_open_ip) return missing("information panel");
  return pfn_open_ip(r.name, screen, r.list_name, r.dot1, r.dot2);
}

int open_progressbar_row(const specobj_entry &r, const char *screen) {
  return open_progressbar(r.name, screen, r.list_name, r.dot1, r.dot2);
}

struct SpecobjKind {
  const char *word;
  uint32_t kind;
  specobj_opener opener;
};
// Searched by word when a block is read and by number when the screen is created. Both searches
// stop at the first match, so words and numbers must each stay unique.
constexpr SpecobjKind specobj_kinds[] = {
    {"METRIX", GUI_METRIX, open_metrix_row},         {"EDITOR", GUI_EDIT, open_edit_row},
    {"SCROLLBAR", GUI_SCROLLBAR, open_scroll_row},   {"SELLIST", GUI_SELLIST, open_sellist_row},
    {"NAVIGATOR", GUI_STREE, open_stree_row},        {"CALENDAR", GUI_CALENDAR, open_cal_row},
    {"INFOPANEL", GUI_INFOPANEL, open_ip_row},       {"PROGRESSBAR", GUI_PROGRESSBAR, open_progressbar_row},
};

const SpecobjKind *kind_of_word(const char *word) {
  for (const SpecobjKind &k : specobj_kinds)
    if (std::strcmp(word, k.word) == 0) return &k;
  return nullptr;
}

const SpecobjKind *kind_of(uint32_t kind) {
  for (const SpecobjKind &k : specobj_kinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

void free_row_texts(specobj_entry &r) {
  for (char **text : {&r.name, &r.list_name, &r.dot1, &r.dot2, &r.proc_name}) {
    std::free(*text);
    *text = nullptr;
  }
}

// The count must be that of the rows filled, not allocated: rows added by realloc are unset, and
// their pointers must not be freed. A null table is accepted with any count.
void free_table(specobj_entry *tab, int count) {
  for (int i = 0; tab && i < count; ++i) free_row_texts(tab[i]);
  std::free(tab);
}

// Copies before freeing, so the text may be the field's own value, and a repeated line replaces
// the earlier string without a leak.
void replace(char *&field, const char *text) {
  char *copy = strdup(text);
  std::free(field);
  field = copy;
}

// ---- the block -----------------------------------------------------------------

int end_of_file() {
  xspace("Unexpected end of file (read_specobj)", KEY);
  return 0;
}

int unknown_token(FILE *fp) {
  xspacef(KEY, "Special object syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 168, rsc_filename,
          nlsmotlu);
  skip_to_next_bracket(fp);
  return 0;
}

int next_word(FILE *fp) { return nlsgetmot(fp) == MOT_END ? end_of_file() : -1; }

// The next word made a name with the prefix.
int next_name(FILE *fp) {
  if (!next_word(fp)) return 0;
  // add_prefix changes nlsmotlu in place, so the caller finds the finished name there.
  return add_prefix() ? -1 : unknown_token(fp);
}

// NAME: the next row of the pending table, or 0 when the table is full (or was
// taken by a screen since the last NB_SPECIAL_OBJECTS line).
int add_row(FILE *fp, specobj_entry *&row) {
  if (!next_name(fp)) return 0;
  // The table is null after a screen took it and after a declared count of 0; specobj_maxindex
  // alone would not show the first case, because it keeps its value.
  if (!specobj_tab || specobj_index >= specobj_maxindex) {
    xspacef(KEY, "Error in file '%s':\nBad number of special objects: actual num is '%d'.", rsc_filename,
            specobj_maxindex);
    return 0;
  }
  if (specobj_index == specobj_room) {
    // Doubles until that would pass the maximum: with 20 rows declared the room goes 8, 16, 20.
    // Comparing with half the maximum also keeps the doubling from overflowing.
    const int room = specobj_room > specobj_maxindex / 2 ? specobj_maxindex : 2 * specobj_room;
    auto *grown = static_cast<specobj_entry *>(std::realloc(specobj_tab, static_cast<size_t>(room) * sizeof(specobj_entry)));
    // When realloc fails the old block stays valid and specobj_tab still owns it, so the result is
    // assigned only after this test.
    if (!grown) {
      OKU_LOG(10, MODULE, 0, "Bad end: No memory for %d special objects.", room);
      return 0;
    }
    specobj_tab = grown;
    specobj_room = room;
  }
  // Taken after the growth, because realloc may move the table. The whole row is assigned since
  // added memory is unset; kind 0, family -1 and used 0 mean no TYPE, no FAMILY and not yet named
  // by a screen.
  row = &specobj_tab[specobj_index];
  *row = specobj_entry{0, strdup(nlsmotlu), nullptr, nullptr, nullptr, nullptr, -1, 0};
  ++specobj_index;
  OKU_LOG(80, MODULE, 0, "Creating Specobj %s\n", row->name);
  return -1;
}

int read_row_line(FILE *fp, int tok, specobj_entry &row) {
  switch (tok) {
    case T_TYPE: {
      if (!next_word(fp)) return 0;
      const SpecobjKind *k = kind_of_word(nlsmotlu);
      if (!k) {
        OKU_LOG(10, MODULE, 0, "Bad end: Unknown special object type '%s'.", nlsmotlu);
        return 0;
      }
      row.kind = k->kind;
      return -1;
    }
    case T_LIST:
    case T_DOT1:
    case T_DOT2:
    case T_FAMILY:
      if (!next_name(fp)) return 0;
      if (tok == T_FAMILY)
        row.family = family_num(nlsmotlu);
      else
        replace(tok == T_LIST ? row.list_name : tok == T_DOT1 ? row.dot1 : row.dot2, nlsmotlu);
      return -1;
    // CLIST fills the same field as LIST but stores the word without the prefix; whichever of the
    // two comes last in the block decides list_name.
    case T_CLIST:
    case T_WINPROC:
      if (!next_word(fp)) return 0;
      replace(tok == T_CLIST ? row.list_name : row.proc_name, nlsmotlu);
      return -1;
    default:
      return unknown_token(fp);
  }
}

// The row is handed back even on failure, so that read_specobj can log its name. A second NAME
// starts a further row, and the first stays in the table.
int read_block(FILE *fp, specobj_entry *&row) {
  if (rsc_open_bracket(fp) != T_OPEN) {
    xspace("Syntax error", KEY);
    return 0;
  }
  for (bool first = true;; first = false) {
    const int tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF) return end_of_file();
    if (tok == T_CLOSE) return -1;
    if (tok == T_OPEN) {
      // One extra opening bracket is tolerated directly after the block's own; later it is an
      // error.
      if (first) continue;
      xspace("{ expected", KEY);
      return 0;
    }
    if (tok == T_NAME) {
      if (!add_row(fp, row)) return 0;
      continue;
    }
    // Lines before NAME have no row to fill.
    if (!row) return unknown_token(fp);
    if (!read_row_line(fp, tok, *row)) return 0;
  }
}
}  // namespace

int read_specobj(FILE *fp) {
  specobj_entry *row = nullptr;
  if (read_block(fp, row)) return -1;
  OKU_LOG(10, MODULE, 0, "Bad end: Error during read of a specobj. name: %s.\n", row ? row->name : "??");
  return 0;
}

// The rows hold prefixed names, so the caller must pass a prefixed one. If two rows share a name,
// only the first is marked. A null name is reported as unknown.
int validate_specobj_in_screen(const char *name) {
  for (int i = 0; name && i < specobj_index; ++i) {
    if (std::strcmp(specobj_tab[i].name, name) == 0) {
      specobj_tab[i].used = -1;
      return -1;
    }
  }
  xspacef("BAD_OBJ", "Unknown special object named: %s.", name ? name : "");
  return 0;
}

static void drop_pending() {
  free_table(specobj_tab, specobj_index);
  specobj_tab = nullptr;
  specobj_index = specobj_maxindex = specobj_room = 0;
}

// Ownership moves with the pointer and nothing is copied. Rows the screen did not name go along
// and are reported at its creation.
void add_specobj_to_screen(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s);
  // A screen read again (a patch file) drops the rows it took before.
  free_table(static_cast<specobj_entry *>(s->special_objects), s->special_count);
  s->special_objects = specobj_tab;
  s->special_count = specobj_index;
  // From here the rows belong to the screen; without this reset the next block would write into
  // its table.
  specobj_tab = nullptr;
  specobj_index = specobj_room = 0;
}

int create_specobj_in_screen(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(s, 0);
  auto *tab = static_cast<specobj_entry *>(s->special_objects);
  const int count = s->special_count;
  // Taken off the screen first: a failing row leaves nothing for a later creation.
  s->special_objects = nullptr;
  s->special_count = 0;
  int result = -1;
  // The first failure ends the loop, so later rows are neither opened nor reported as unused.
  for (int i = 0; tab && i < count && result; ++i) {
    specobj_entry &row = tab[i];
    if (!row.used) {
      xspacef("UNUSED_OBJ", "Unused special object named: %s.", row.name);
      continue;
    }
    const SpecobjKind *k = kind_of(row.kind);
    if (!k) {
      OKU_LOG(10, MODULE, 0, "Bad end: The special object %s has no type.", row.name);
      result = 0;
      break;
    }
    // The openers take no family argument, so it travels in this global for one call. It goes back
    // to -1 at once, or objects declared later, such as zones, would inherit this row's family.
    next_family_num = row.family;
    const int opened = k->opener(row, screen->name);
    next_family_num = -1;
    if (!opened) {
      OKU_LOG(10, MODULE, 0, "Bad end: Can't open the special object %s.", row.name);
      result = 0;
    }
  }
  free_table(tab, count);
  return result;
}

// A wrong argument count or a negative number is refused before drop_pending, so the earlier
// pending table survives it.
int prf_special_obj(prf_arg *args, int count, FILE *, const char *mode) {
  if (*mode == 'w') return -1;
  if (count != 1 || args[0].num < 0) return 0;
  drop_pending();
  // Starts with at most 8 rows and leaves the rest to add_row: 3 gives room for 3, 500 gives room
  // for 8. A count of 0 allocates nothing, and the null table then refuses any row.
  const int first = args[0].num < 8 ? args[0].num : 8;
  if (first > 0) {
    specobj_tab = static_cast<specobj_entry *>(std::calloc(static_cast<size_t>(first), sizeof(specobj_entry)));
    if (!specobj_tab) {
      OKU_LOG(10, MODULE, 0, "Bad end: No memory for %d special objects.", first);
      return 0;
    }
    specobj_room = first;
  }
  specobj_maxindex = args[0].num;
  return -1;
}

int init_specobj() {
  drop_pending();
  return xaddmc("NB_SPECIAL_OBJECTS", "N", prf_special_obj) ? -1 : 0;
}

void specobj_reset_for_tests() {
  drop_pending();
  for (gui_object *o = object_stack; o; o = o->next) {
    if (gui_screen *s = as_screen(o)) {
      free_table(static_cast<specobj_entry *>(s->special_objects), s->special_count);
      s->special_objects = nullptr;
      s->special_count = 0;
    }
  }
}
