// label: guikit
// links: guikit
// Reads the input as a resource file with the toolkit's preference keywords
// registered, from a fresh object table each time, twice: the same input must
// give the same result and the same objects (points, buttons, menus with their
// items and lists, zones, labels and screens with their children) and the same
// pending special objects, leave the
// lexer's state as it was, and declare only names that fit in a word. INCLUDE
// finds nothing: the path searched is empty.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/grsc.h"
#include "guikit/gzone.h"
#include "guikit/rsc_specobj.h"
#include "runtime/lexer.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/test_hooks.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "rsc_fuzz", what); }

// Built once, as a function-level static, so the toolkit's init calls run a single time per
// process and each reading relies on the reset instead. The destructor clears the directory at
// exit.
struct Scratch {
  std::string dir, input, empty;
  Scratch() {
    char tmpl[] = "/tmp/rsc_fuzz.XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    input = dir + "/in.rsc";
    empty = dir + "/nothing";
    // pathapplic points into this string's own buffer, so `empty` must stay alive and unmodified
    // as long as readings go on. The path it holds is never created in the fresh directory.
    pathapplic = empty.data();
    init_object_manager();
    init_attr();
    init_geom();
    init_prf();
    init_rsc();
    init_menus();
    init_specobj();
  }
  ~Scratch() {
    // rmdir removes only an empty directory, so the input file has to go first.
    std::remove(input.c_str());
    rmdir(dir.c_str());
  }
};

// What one reading left: its result and a summary of the objects declared.
std::string read_once(const char *path, int patch) {
  // The reset comes before the reading, so both readings of an input start alike whatever the
  // previous one declared.
  rsc_reset_for_tests();
  testhooks::clear();
  is_reading_patch = patch;
  // A nonzero marker: a reader that clears the variable instead of restoring it is caught by the
  // check after the call.
  nlscarlu = 'x';
  int r = read_rsc_file(path, 0);
  check(r == -1 || r == 0, "result");
  check(nlscarlu == 'x' && nlsgetmotbackquote == 0, "lexer state left changed");
  check(std::strcmp(rsc_filename, "??") == 0, "file name left set");
  std::string summary = std::to_string(r);
  size_t objects = 0;
  // Counted ahead of the main walk because the total bounds the walk over a screen's children
  // further down.
  for (gui_object *o = object_stack; o; o = o->next) ++objects;
  for (gui_object *o = object_stack; o; o = o->next) {
    // Eight kinds pass here. The branches below take seven of them and end in `continue`, which
    // leaves GUI_DOT for the unguarded cast at the end of the loop. A new kind needs its own
    // branch before that cast.
    check(o->type == GUI_DOT || o->type == GUI_BUTTON || o->type == GUI_MENU_PANE || o->type == GUI_ITEM ||
              o->type == GUI_LIST || o->type == GUI_ZONE || o->type == GUI_LABEL || o->type == GUI_SCREEN,
          "an object of a kind no block declares");
    check(std::strlen(o->name) < NLSMOTLU_SIZE, "a name longer than a word");
    summary += ' ' + std::string(o->name) + ':' + std::to_string(o->family);
    if (const gui_button *b = as_button(o)) {
      // The array exists exactly when the count is above zero: a count of 0 with an array fails,
      // and so does a count of 2 without one.
      check(b->glow_count >= 0 && (b->glow_count == 0) == (b->glow_names == nullptr), "glow names and count");
      for (int i = 0; i < b->glow_count; ++i) check(b->glow_names[i] != nullptr, "a glow name missing");
      check(b->header.anchor <= ANCHOR_C1L, "an anchor out of range");
      // A null text is written as "-" here and in the branches below, since a null pointer cannot
      // be appended to a std::string.
      summary += ",b" + std::to_string(b->kind) + ',' + std::to_string(b->attribute) + ',' +
                 std::to_string(b->header.anchor) + ',' + (b->label ? b->label : "-") + ',' +
                 std::to_string(b->mnemonic) + ',' + std::to_string(b->glow_count) + ',' + (b->param ? b->param : "-");
      continue;
    }
    if (gui_zone *z = as_zone(o)) {
      // The three texts are copies of one DEFAULT.
      check((z->text == nullptr) == (z->default_text == nullptr), "text and default");
      check((z->text == nullptr) == (z->previous_text == nullptr), "text and previous text");
      // strcmp needs all three texts present, which the two null comparisons above establish. The
      // pointer comparison requires `text` to have storage separate from `default_text`.
      check(!z->text || (z->text != z->default_text && std::strcmp(z->text, z->default_text) == 0 &&
                         std::strcmp(z->text, z->previous_text) == 0),
            "texts of the DEFAULT");
      check((z->flags & ~(ZONE_INVIS | ZONE_OBLIG | ZONE_RENS | ZONE_NUM | ZONE_POSNUM)) == 0, "zone flags");
      summary += ",z" + std::to_string(z->subkind) + ',' + std::to_string(z->flags) + ',' +
                 std::to_string(z->attribute) + ',' + std::to_string(z->header.anchor) + ',' +
                 (z->text ? z->text : "-") + ',' + (z->param ? z->param : "-") + ',' + std::to_string(z->filling);
      continue;
    }
    if (gui_label *l = as_label(o)) {
      summary += ",t" + std::to_string(l->attribute) + ',' + std::to_string(l->alignment) + ',' +
                 (l->text ? l->text : "-");
      continue;
    }
    if (gui_menu_pane *m = as_menu_pane(o)) {
      int n = 0;
      for (gui_item_node *node = m->first; node; node = node->next, ++n) {
        check(node->item && node->item->type == GUI_ITEM, "a node without item");
        // Every node with a successor must be that successor's `prev`, and the final one must be
        // the pane's `last`. For A then B: B's `prev` is A, and `last` is B. An empty pane skips
        // the loop, so its `last` is not examined.
        check(node->next ? node->next->prev == node : m->last == node, "the node chain");
      }
      summary += ",m" + std::to_string(m->pane_type) + ',' + std::to_string(m->attribute) + ',' + std::to_string(n);
      continue;
    }
    if (gui_item *it = as_item(o)) {
      check(it->param_count >= 0 && (it->param_count == 0 || it->params), "parameters and count");
      // The words sit at 1 to param_count inclusive; slot 0 is not examined.
      for (int i = 1; i <= it->param_count; ++i) check(it->params[i] != nullptr, "a parameter word missing");
      summary += ",i" + std::to_string(it->flags) + ',' + std::to_string(it->attribute) + ',' +
                 (it->label ? it->label : "-") + ',' + std::to_string(it->param_count);
      continue;
    }
    if (gui_screen *sc = as_screen(o)) {
      // Its children are objects of the table, each once.
      size_t n = 0;
      for (gui_object *c = sc->first_child; c; c = c->next_sibling) {
        // With 3 objects in the table, a fourth step fails, so a circular sibling chain cannot
        // keep the loop running.
        check(++n <= objects, "a screen's children in a loop");
        check(c->type != GUI_SCREEN, "a screen as a screen's child");
        // Children a and b give ",sa/b"; a screen without children adds nothing here.
        summary += (n == 1 ? ",s" : "/") + std::string(c->name);
      }
      summary += ',' + std::to_string(sc->attribute) + ',' + (sc->main_zone ? sc->main_zone->name : "-");
      continue;
    }
    if (o->type == GUI_LIST) {
      plist *l = reinterpret_cast<gui_list *>(o)->list;
      check(l && std::strcmp(l->name, o->name) == 0, "a list named after its object");
      // Only the node count enters the summary, so lists of equal length with different contents
      // compare equal.
      summary += ",l" + std::to_string(xnbrnodes(l));
      continue;
    }
    const auto *d = reinterpret_cast<const gui_dot *>(o);
    summary += ',' + std::to_string(d->x1) + ',' + std::to_string(d->y1) + ',' + std::to_string(d->x2) + ',' +
               std::to_string(d->y2);
  }
  // The index is the number of entries in use, so it may equal the capacity when the table is
  // full.
  check(specobj_index >= 0 && specobj_index <= specobj_maxindex, "more special objects than the capacity");
  check(specobj_index == 0 || specobj_tab, "special objects without table");
  // Including the capacity means the reset must bring the table back to the same starting size, or
  // the second summary differs.
  summary += " |" + std::to_string(specobj_maxindex);
  for (int i = 0; i < specobj_index; ++i) {
    const specobj_entry &e = specobj_tab[i];
    check(e.name && std::strlen(e.name) < NLSMOTLU_SIZE, "a special object's name");
    // These four may be null, unlike the name. proc_name is checked for length but left out of the
    // summary.
    for (const char *t : {e.list_name, e.dot1, e.dot2, e.proc_name})
      check(!t || std::strlen(t) < NLSMOTLU_SIZE, "a special object's text longer than a word");
    summary += ' ' + std::string(e.name) + ':' + std::to_string(e.kind) + ',' + std::to_string(e.family) + ',' +
               (e.list_name ? e.list_name : "-") + ',' + (e.dot1 ? e.dot1 : "-") + ',' + (e.dot2 ? e.dot2 : "-");
  }
  is_reading_patch = 0;
  nlscarlu = 0;
  return summary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Scratch scratch;
  if (!fuzzsupport::write_input(scratch.input.c_str(), data, size)) return 0;
  // The low bit of the first byte selects patch mode, and that byte still belongs to the file
  // read: 'a' (0x61) turns it on, 'b' (0x62) off. Empty input gives 0 without touching data[0].
  int patch = size > 0 && (data[0] & 1);
  // The summary is a string of its own, so it outlives the objects that the second reading's reset
  // discards.
  std::string first = read_once(scratch.input.c_str(), patch);
  check(read_once(scratch.input.c_str(), patch) == first, "a second reading after the reset differs");
  rsc_reset_for_tests();
  return 0;
}
