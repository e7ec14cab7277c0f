/*
 * Reads the MENU, ITEM and LIST blocks of the resource files. In menus and items, NAME creates the
 * object, or finds the existing one while a patch is read, and the later lines write straight into
 * it; an ITEM line inside a menu hands the same stream to read_item, which consumes the nested
 * block. In lists, NAME selects a plist, and append_prop and readprop chain properties onto it or
 * onto its elements. The readers share nlsmotlu, the current word, and rsc_word_code, its class,
 * both valid only until the next read. NAME must come before the lines that change something.
 */
#include "guikit/rsc_menu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmisc.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int MODULE = 863;
static constexpr int LIST_MODULE = 861;
static constexpr const char *MENU_KEY = "MENU_SYNTAXE";
static constexpr const char *ITEM_KEY = "ITEM_SYNTAXE";
static constexpr const char *LIST_KEY = "LIST_SYNTAXE";

namespace {
enum : int {
  T_INT4 = 2, T_ALFA = 3, T_ATTRIB = 4, T_FUNCTION = 17, T_HORIZONTAL = 18, T_ICON = 19, T_ITEM = 23,
  T_LABEL = 24, T_NAME = 28, T_NBITEM = 29, T_OFF = 32, T_ON = 33, T_PARAM = 34, T_CLOSE = 35, T_OPEN = 36,
  T_POSITION = 39, T_PROPERTY = 41, T_SEPARATOR = 45, T_TIP = 51, T_TYPE = 54, T_VERTICAL = 56,
};

// Every failure: false, so that a reader can return it.
bool fail(const char *text, const char *key) {
  xspace(text, key);
  return false;
}

char *copy_text(const char *s) { return s ? strdup(s) : nullptr; }
// Frees the old text first, so a repeated line or a patch does not leak it. For the same reason s
// must not point into the field's own text.
void replace_text(char *&field, const char *s) {
  std::free(field);
  field = copy_text(s);
}

int number_of_word() { return static_cast<int>(std::strtol(nlsmotlu, nullptr, 10)); }

// The object of a patched block: the existing one of that name and kind.
gui_object *patched(const char *name, uint32_t type) {
  gui_object *obj = name_to_object(name, 0);
  // An object of another kind under the same name also gives null, which the callers report as a
  // redefinition.
  return obj && obj->type == type ? obj : nullptr;
}

// A name read for a block, prefixed; false on failure (reported with the key).
bool next_name(FILE *fp, std::string &out, const char *eof_text, const char *key) {
  if (nlsgetmot(fp) == MOT_END) return fail(eof_text, key);
  if (!add_prefix()) return fail("Syntax error", key);
  out = nlsmotlu;
  return true;
}

// ---- ATTRIB, for menus and items ----

enum class AttribWord { number, on, unknown, eof };

// Reads ATTRIB's value: a number, OFF and a number, or ON and a word.
AttribWord read_attrib_value(FILE *fp, int *n) {
  int tok = rsc_read_keyword(fp);
  if (tok == RSC_EOF) return AttribWord::eof;
  if (rsc_word_code == MOT_NUMBER) {
    *n = number_of_word();
    return AttribWord::number;
  }
  // A quoted word is not a keyword here, so "ON" in quotes is unknown even if its text matches.
  // The same test guards the keyword comparisons of the block loops.
  if (rsc_word_code == MOT_QUOTED) return AttribWord::unknown;
  // The word after ON is consumed but not returned: the callers accept the line and change
  // nothing.
  if (tok == T_ON) return nlsgetmot(fp) == MOT_END ? AttribWord::eof : AttribWord::on;
  if (tok == T_OFF) {
    const int code = nlsgetmot(fp);
    if (code == MOT_END) return AttribWord::eof;
    if (code != MOT_NUMBER) return AttribWord::unknown;
    *n = number_of_word();
    return AttribWord::number;
  }
  return AttribWord::unknown;
}

// ---- MENU ----

struct MenuBlock {
  FILE *fp;
  gui_menu_pane *pane = nullptr;
};

bool menu_eof() { return fail("Unexpected end of file (readmenu)", MENU_KEY); }

bool menu_unknown_token() {
  xspacef(MENU_KEY, "Menu syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 439, rsc_filename, nlsmotlu);
  return false;
}

bool declare_menu(MenuBlock &b) {
  std::string name;
  if (!next_name(b.fp, name, "Unexpected end of file (readmenu)", MENU_KEY)) return false;
  // While a patch is read, a name that already exists is reopened with its present values; a name
  // that does not exist yet falls through and is created as usual.
  if (is_reading_patch && name_to_object(name.c_str(), 0)) {
    b.pane = as_menu_pane(patched(name.c_str(), GUI_MENU_PANE));
    if (!b.pane) {
      xspacef("OBJECT_REDEFINED", "Object %s already exist.", name.c_str());
      return false;
    }
    OKU_LOG(80, MODULE, 0, "Patching Menu %s\n", name.c_str());
    return true;
  }
  b.pane = as_menu_pane(alloc_object(GUI_MENU_PANE, name.c_str(), sizeof(gui_menu_pane)));
  if (!b.pane) return false;
  // -1 marks both values as not given; menu_block replaces them with defaults at the closing
  // bracket.
  b.pane->attribute = b.pane->shadow = -1;
  OKU_LOG(80, MODULE, 0, "Creating Menu %s\n", name.c_str());
  return true;
}

bool menu_line(MenuBlock &b, int tok) {
  FILE *fp = b.fp;
  switch (tok) {
    case T_TYPE: {
      const int t = rsc_read_keyword(fp);
      if (t == RSC_EOF) return menu_eof();
      if (rsc_word_code != MOT_QUOTED && (t == T_HORIZONTAL || t == T_VERTICAL)) {
        b.pane->pane_type = t == T_HORIZONTAL ? PANE_BAR : PANE_VBOX;
        return true;
      }
      xspacef(MENU_KEY, "Menu syntax error (%d):\nUnknown menu type '%s' found in file '%s'", 372, nlsmotlu,
              rsc_filename);
      return false;
    }
    case T_POSITION: {
      int16_t v[4];
      // The four numbers go into a local array first, so a line that breaks off leaves the pane's
      // position as it was.
      for (int16_t &x : v) {
        const int code = nlsgetmot(fp);
        if (code == MOT_END) return menu_eof();
        if (code != MOT_NUMBER) return menu_unknown_token();
        x = static_cast<int16_t>(number_of_word());
      }
      b.pane->pos_x = v[0];
      b.pane->pos_y = v[1];
      b.pane->pos_w = v[2];
      b.pane->pos_h = v[3];
      return true;
    }
    case T_ATTRIB: {
      int n = 0;
      switch (read_attrib_value(fp, &n)) {
        case AttribWord::eof: return menu_eof();
        case AttribWord::on: return true;
        case AttribWord::unknown:
          xspacef(MENU_KEY, "Menu syntax error (%d):\nUnknown attribut '%s' found in file '%s'", 418, nlsmotlu,
                  rsc_filename);
          return false;
        case AttribWord::number:
          // The attribute and the shadow are both looked up from the same number n in the MENU
          // section, so a later ATTRIB line replaces the pair together.
          b.pane->attribute = static_cast<int16_t>(rel_get_attr_num("MENU", n));
          b.pane->shadow = static_cast<int16_t>(rel_get_shad_num("MENU", n, "OUT"));
          return true;
      }
      return false;
    }
    case T_NBITEM:
      // The number of items is read and dropped. This case must not use the pane, because
      // menu_block lets NBITEM through before NAME, when the pane is still null.
      return nlsgetmot(fp) != MOT_END || menu_eof();
    case T_ITEM:
      // Reads the item's whole block up to its own closing bracket, after which this menu's loop
      // goes on with the next keyword. A failing item fails the menu.
      return read_item(fp, b.pane) != 0;
    default:
      return menu_unknown_token();
  }
}

bool menu_block(MenuBlock &b) {
  if (rsc_open_bracket(b.fp) != T_OPEN) return fail("Syntax error", MENU_KEY);
  for (bool first = true;; first = false) {
    const int tok = rsc_read_keyword(b.fp);
    if (tok == RSC_EOF) return menu_eof();
    if (rsc_word_code == MOT_QUOTED || rsc_word_code == MOT_NUMBER) return menu_unknown_token();
    if (tok == T_OPEN) {
      // One doubled bracket right after the opening one is accepted; first is false from the
      // second keyword on.
      if (first) continue;
      return fail("Syntax error", MENU_KEY);
    }
    if (tok == T_NAME) {
      if (!declare_menu(b)) return false;
      continue;
    }
    if (tok == T_CLOSE) break;
    // The other lines change the menu that NAME declared.
    if (!b.pane) {
      // A known keyword that comes before NAME is a syntax error, while any other word is reported
      // as an unknown token.
      if (tok == T_TYPE || tok == T_POSITION || tok == T_ATTRIB || tok == T_ITEM) return fail("Syntax error", MENU_KEY);
      if (tok != T_NBITEM) return menu_unknown_token();
    }
    if (!menu_line(b, tok)) return false;
  }
  gui_menu_pane *p = b.pane;
  // A block closed without a NAME has no menu to finish and fails.
  if (!p) return false;
  // The attribute must be settled before the shadow, because the default shadow is derived from
  // it. These defaults come after the items were read, so an item cannot inherit them from the
  // pane.
  if (p->attribute == -1) p->attribute = static_cast<int16_t>(get_attr_num("MENU", "MAIN"));
  if (p->shadow == -1) p->shadow = static_cast<int16_t>(get_shad_num(p->attribute, "OUT"));
  // Checks the pane's chain and not the items of this block, so a patch without ITEM lines passes
  // when the menu already has items.
  if (!p->first || !p->last) {
    xspacef(MENU_KEY, "Pas d'items declares pour le menu '%s'", p->name);
    return false;
  }
  p->current = p->first;
  p->state = ITEM_RAISED;
  return true;
}

// ---- ITEM ----

struct ItemBlock {
  FILE *fp;
  gui_menu_pane *menu;
  gui_item *item = nullptr;
};

bool item_eof() { return fail("Unexpected end of file (readitem)", MENU_KEY); }

bool item_unknown_token() {
  xspacef(MENU_KEY, "Menu syntax error (%d):\nIn file '%s': Unknown token '%s'", 243, rsc_filename, nlsmotlu);
  return false;
}

bool declare_item(ItemBlock &b) {
  std::string name;
  if (!next_name(b.fp, name, "Unexpected end of file (readitem)", MENU_KEY)) return false;
  if (is_reading_patch && name_to_object(name.c_str(), 0)) {
    b.item = as_item(patched(name.c_str(), GUI_ITEM));
    if (!b.item) {
      xspacef("OBJECT_REDEFINED", "Object %s already exist.", name.c_str());
      return false;
    }
    OKU_LOG(80, MODULE, 0, "Patching Item %s\n", name.c_str());
    return true;
  }
  b.item = as_item(alloc_object(GUI_ITEM, name.c_str(), sizeof(gui_item)));
  if (!b.item) return false;
  // -1 means not given; item_block fills it in at the closing bracket.
  b.item->attribute = -1;
  // Only a new item is linked into the menu. A patched one returned above, so it is not appended a
  // second time and keeps its place.
  if (!append_item_node(b.menu, b.item)) return false;
  OKU_LOG(80, MODULE, 0, "Creating Item %s\n", name.c_str());
  return true;
}

// The quoted text that LABEL, TIP and PARAM need, in nlsmotlu.
bool next_quoted(FILE *fp) { return nlsgetmot(fp) == MOT_QUOTED || item_eof(); }

bool item_line(ItemBlock &b, int tok) {
  FILE *fp = b.fp;
  gui_item *it = b.item;
  switch (tok) {
    case T_LABEL:
      if (!next_quoted(fp)) return false;
      replace_text(it->label, nlsmotlu);
      // Runs on the item's own copy of the label and not on nlsmotlu, so whatever it changes in
      // the text stays with the item.
      it->mnemonic = it->label ? get_mnemonic(it->label) : 0;
      return true;
    case T_TIP:
      if (!next_quoted(fp)) return false;
      replace_text(it->tip, nlsmotlu);
      return true;
    case T_ICON:
      if (nlsgetmot(fp) == MOT_END) return item_eof();
      replace_text(it->icon_name, nlsmotlu);
      return true;
    case T_FUNCTION: {
      if (nlsgetmot(fp) == MOT_END) return item_eof();
      xfunc f = get_func_ptr(nlsmotlu, 0);
      // An undefined function is reported but does not fail the block: the item keeps the function
      // it had.
      if (!f) {
        xspacef(MENU_KEY, "Function `%s' undefined", nlsmotlu);
        return true;
      }
      it->function = f;
      // A submenu item is recognized by its function pointer, compared with the one registered as
      // "submenu". The flags are assigned and not combined, so of this line and TYPE SEPARATOR the
      // later one decides.
      if (f == get_func_ptr("submenu", 0)) it->flags = ITEM_SUBMENU;
      return true;
    }
    case T_PARAM:
      if (!next_quoted(fp)) return false;
      // params[0] is released before the array because its address is read from the array. Both
      // fields are then cleared, so no pointer to freed memory is left when make_params fills them
      // again.
      if (it->params) {
        xmfree(it->params[0]);
        xmfree(it->params);
      }
      it->params = nullptr;
      it->param_count = 0;
      make_params(nlsmotlu, &it->param_count, &it->params);
      return true;
    case T_TYPE: {
      const int t = rsc_read_keyword(fp);
      if (t == RSC_EOF) return item_eof();
      if (t == T_SEPARATOR && rsc_word_code != MOT_QUOTED) {
        it->flags = ITEM_SEPARATOR;
        return true;
      }
      xspacef(MENU_KEY, "Menu syntax error (%d) :\nunknown menu type '%s' found in file '%s'", 187, nlsmotlu,
              rsc_filename);
      return false;
    }
    case T_ATTRIB: {
      int n = 0;
      switch (read_attrib_value(fp, &n)) {
        case AttribWord::eof: return item_eof();
        case AttribWord::on: return true;
        case AttribWord::unknown:
          xspacef(MENU_KEY, "Menu syntax error (%d):\nUnknown attribut '%s' found in file '%s'", 169, nlsmotlu,
                  rsc_filename);
          return false;
        case AttribWord::number:
          it->attribute = rel_get_attr_num("MENU", n);
          return true;
      }
      return false;
    }
    default:
      return item_unknown_token();
  }
}

bool item_block(ItemBlock &b) {
  if (rsc_open_bracket(b.fp) != T_OPEN) return fail("Syntax error", MENU_KEY);
  for (bool first = true;; first = false) {
    const int tok = rsc_read_keyword(b.fp);
    if (tok == RSC_EOF) return item_eof();
    if (rsc_word_code == MOT_QUOTED || rsc_word_code == MOT_NUMBER) return item_unknown_token();
    if (tok == T_OPEN) {
      if (first) continue;
      return fail("{ unexpected", MENU_KEY);
    }
    if (tok == T_NAME) {
      if (!declare_item(b)) return false;
      continue;
    }
    if (tok == T_CLOSE) break;
    // As in a menu, the item must exist before item_line writes through it.
    if (!b.item) {
      switch (tok) {
        case T_LABEL: case T_TIP: case T_ICON: case T_FUNCTION: case T_PARAM: case T_TYPE: case T_ATTRIB:
          return fail("Syntax error", MENU_KEY);
        default:
          return item_unknown_token();
      }
    }
    if (!item_line(b, tok)) return false;
  }
  gui_item *it = b.item;
  if (!it) return false;
  // The menu's ATTRIB counts only if it came before this item. With ATTRIB 3 above the ITEM line
  // the item takes the menu's looked-up attribute; with ATTRIB below it, the pane still holds -1
  // here and the item gets MAIN.
  if (it->attribute == -1)
    it->attribute = b.menu->attribute != -1 ? b.menu->attribute : get_attr_num("MENU", "MAIN");
  // A separator is the only item accepted without a label. In a patch, the label from the earlier
  // declaration satisfies the test.
  if (!it->label && !(it->flags & ITEM_SEPARATOR)) {
    xspacef(ITEM_KEY, "No label for item '%s'", it->name);
    return false;
  }
  return true;
}

// ---- LIST ----

bool list_eof() { return fail("Unexpected end of file (read_list)", LIST_KEY); }

bool list_unknown_token(int number) {
  xspacef(LIST_KEY, "List syntaxe error (%d):\nIn file '%s': Unknown token '%s'", number, rsc_filename, nlsmotlu);
  return false;
}

// A property record after the last of a chain; null when memory is short.
plist_prop *append_prop(plist_prop *&head) {
  // The pgetnfn hook, when set, supplies the memory in place of oku_malloc. Neither result is
  // relied on to be cleared: the record is initialized below before it is linked.
  void *rec = pgetnfn ? pgetnfn(sizeof(plist_prop)) : oku_malloc(sizeof(plist_prop));
  if (!rec) return nullptr;
  auto *p = static_cast<plist_prop *>(rec);
  *p = plist_prop{};
  // at points to the link to be filled: head itself for an empty chain, otherwise the next field
  // of the last record. No separate case for the first property is needed.
  plist_prop **at = &head;
  while (*at) at = &(*at)->next;
  *at = p;
  return p;
}

// The list of a NAME line: made, emptied for a refill, or kept for a patch.
plist *select_list(const char *name) {
  plist *list = get_list_struct(name, 0);
  if (!list) {
    list = newlist();
    if (!list) return nullptr;
    // The name that newlist may have given is released before the pool copy takes its place.
    xmfree(list->name);
    list->name = pool_copy(name, std::strlen(name));
    list->kind = 0;
    if (!list->name || !add_list(list)) {
      freelist(list);
      return nullptr;
    }
    return list;
  }
  // A patch keeps the old properties and elements, and new ones are appended behind them.
  if (is_reading_patch) return list;
  // Values that are numbers or function addresses must be nulled before the list is emptied, since
  // they are not memory blocks that could be released.
  drop_word_values(list);
  razlist(list);
  razlprops(list);
  // The copy is made before the old name is released, so a memory shortage leaves the list with
  // its old name instead of none.
  char *fresh = pool_copy(name, std::strlen(name));
  if (fresh) {
    xmfree(list->name);
    list->name = fresh;
  }
  return list;
}

// A property line whose name is the word just read, at list level or in an element.
bool property(FILE *fp, plist_prop *&head) {
  // Nothing may be read between the property's name and this call: readprop takes the name from
  // nlsmotlu.
  plist_prop *p = append_prop(head);
  return p && readprop(fp, p) != 0;
}

// The name after PROPERTY, then the property.
bool named_property(FILE *fp, plist_prop *&head) {
  const int code = nlsgetmot(fp);
  if (code == MOT_END || code == MOT_NUMBER) return list_eof();
  return property(fp, head);
}

bool list_element(FILE *fp, plist *list) {
  if (rsc_open_bracket(fp) != T_OPEN) return fail("Syntax error", LIST_KEY);
  // The properties that follow go to the element returned here, not to the list's own chain.
  plist_elem *e = xpielem(xlastelm(list), list);
  if (!e) return false;
  for (;;) {
    const int tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF || rsc_word_code == MOT_NUMBER) return list_eof();
    if (rsc_word_code == MOT_QUOTED) {
      if (!property(fp, e->props)) return false;
      continue;
    }
    if (tok == T_CLOSE) return true;
    if (tok == T_OPEN) {
      // Extra opening brackets are tolerated until the element has its first property.
      if (!e->props) continue;
      return list_unknown_token(225);
    }
    if (tok != T_PROPERTY) return list_unknown_token(255);
    if (!named_property(fp, e->props)) return false;
  }
}

bool list_block(FILE *fp, std::string &name) {
  if (rsc_open_bracket(fp) != T_OPEN) return fail("Syntax error", LIST_KEY);
  plist *list = nullptr;
  for (bool first = true;; first = false) {
    const int tok = rsc_read_keyword(fp);
    if (tok == RSC_EOF || rsc_word_code == MOT_NUMBER) return list_eof();
    // A quoted word is a property name even when it spells a keyword, so keywords are compared
    // only for unquoted words.
    if (rsc_word_code != MOT_QUOTED) {
      // A list block may close without a NAME, and then selects nothing and still succeeds, unlike
      // a menu or an item.
      if (tok == T_CLOSE) return true;
      if (tok == T_OPEN) {
        if (first) continue;
        return fail("{ expected", LIST_KEY);
      }
      if (tok == T_NAME) {
        if (!next_name(fp, name, "Unexpected end of file (read_list)", LIST_KEY)) return false;
        // A second NAME switches the target: the lines after it go to the other list.
        list = select_list(name.c_str());
        if (!list) return false;
        continue;
      }
      if (tok != T_PROPERTY && tok != T_ITEM) return list_unknown_token(269);
    }
    // Properties and elements belong to the list that NAME selected.
    if (!list) return fail("Syntax error", LIST_KEY);
    if (rsc_word_code == MOT_QUOTED) {
      if (!property(fp, list->props)) return false;
    } else if (tok == T_PROPERTY) {
      if (!named_property(fp, list->props)) return false;
    } else if (!list_element(fp, list)) {
      return false;
    }
  }
}
}  // namespace

// Clears the values that hold a number or a function address, in the list's own properties and in
// those of its elements. It has to run before anything releases the property values. The element
// walk stops at null or at the end marker, whose properties are not visited.
void drop_word_values(plist *list) {
  if (!list) return;
  auto drop = [](plist_prop *p) {
    for (; p; p = p->next)
      if (p->word == WORD_VALUE) p->value = nullptr;
  };
  drop(list->props);
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) drop(e->props);
}

int read_menu(FILE *fp) {
  MenuBlock b{fp};
  if (menu_block(b)) {
    // The pane is not null here, because menu_block succeeds only with a declared menu.
    OKU_LOG(40, MODULE, 0, "Normal end. name: %s.\n", b.pane->name);
    return -1;
  }
  OKU_LOG(10, MODULE, 0, "Bad end: Eof during read of a menu. name: %s.", b.pane ? b.pane->name : "??");
  return 0;
}

int read_item(FILE *fp, gui_menu_pane *menu) {
  // The menu is required: a new item is appended to it, and an item without ATTRIB looks to it for
  // one.
  GUI_ASSERT(menu, 0);
  ItemBlock b{fp, menu};
  if (item_block(b)) return -1;
  OKU_LOG(10, MODULE, 0, "Bad end: Eof during read of an item. name: %s.", b.item ? b.item->name : "??");
  return 0;
}

int read_list(FILE *fp) {
  // Kept outside list_block so that the failure message can still give the last name read.
  std::string name;
  if (list_block(fp, name)) return -1;
  OKU_LOG(10, LIST_MODULE, 0, "Bad end: Error during read of a list. name: %s.\n", name.empty() ? "??" : name.c_str());
  return 0;
}

// Expects the property's name in nlsmotlu and reads its type and value: the words "WIDTH" INT4 12
// give a property named WIDTH holding 12. Returns -1 when the property is complete and 0 on
// failure.
int readprop(FILE *fp, plist_prop *prop) {
  GUI_ASSERT(prop, 0);
  // Copied before the type is read, because that read replaces nlsmotlu.
  prop->name = pool_copy(nlsmotlu, std::strlen(nlsmotlu));
  if (!prop->name) return 0;
  const int type = rsc_read_keyword(fp);
  if (type == RSC_EOF) {
    xspace("Unexpected end of file (readprop)", LIST_KEY);
    return 0;
  }
  if (rsc_word_code == MOT_QUOTED || (type != T_ALFA && type != T_INT4 && type != T_FUNCTION)) {
    xspacef(LIST_KEY, "List syntaxe error (%d):\nType propriete '%s' inconnu dans fichier '%s'", 58, nlsmotlu,
            rsc_filename);
    return 0;
  }
  const int code = nlsgetmot(fp);
  // ALFA insists on a quoted text; INT4 and FUNCTION take whatever word comes next, quoted or not.
  const bool ok = type == T_ALFA ? code == MOT_QUOTED : code != MOT_END;
  if (!ok) {
    xspace("Unexpected end of file (readprop)", LIST_KEY);
    return 0;
  }
  switch (type) {
    case T_ALFA:
      prop->value = pool_copy(nlsmotlu, std::strlen(nlsmotlu));
      return prop->value ? -1 : 0;
    // Going through intptr_t keeps the sign when the number is widened to pointer size, so -1
    // converts back to -1.
    case T_INT4:
      // The number itself: the readers of the list know the property by its name.
      prop->value = reinterpret_cast<char *>(static_cast<intptr_t>(number_of_word()));
      // Marks value as something other than owned text, which is how drop_word_values finds it.
      prop->word = WORD_VALUE;
      return -1;
    default:
      // The function's address is stored in the value and marked like a number, since it must not
      // be released either.
      prop->value = reinterpret_cast<char *>(get_func_ptr(nlsmotlu, 1));
      prop->word = WORD_VALUE;
      return -1;
  }
}
