#include "guikit/rsc_screen.h"

#include <cstdlib>
#include <cstring>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gfunc.h"
#include "guikit/gimage.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/rsc_specobj.h"
#include "runtime/hooks.h"
#include "runtime/lexer.h"
#include "runtime/log.h"

static constexpr int MODULE = 865;

// Token numbers of the block's keywords (the classifier's).
enum : int {
  T_ATTRIB = 4, T_BUTTON = 5, T_COLOR = 7, T_FAMILY = 12, T_FRAME = 16, T_ICON = 19, T_MENU = 27, T_NAME = 28,
  T_CLOSE = 35, T_OPEN = 36, T_PIXFACTOR = 37, T_POINT = 38, T_POSITION = 39, T_SPEC_OBJ = 48, T_TEXT = 50,
  T_TITLE = 52, T_TOOLBAR = 53, T_WINPROC = 57, T_XFACTOR = 58, T_MAINZONE = 61, T_ZONE = 62, T_BACKG = 63,
  T_MAINSCREEN = 67,
};

namespace {
// The state of one block: the screen NAME declared, null before.
struct ScreenBlock {
  FILE *fp;
  gui_object *obj = nullptr;
  gui_screen *screen() const { return reinterpret_cast<gui_screen *>(obj); }
};
}  // namespace

static int end_of_file() {
  xspace("Unexpected end of file (read_screen)", "ECRAN_SYNTAXE");
  return 0;
}

static int syntax_error() {
  xspacef("SCREEN_SYNTAXE", "Screen syntaxe error (%d):\nIn file '%s': Unknown token '%s'", 412, rsc_filename,
          nlsmotlu);
  return 0;
}

// The next word into nlsmotlu; 0 at the end of the file (reported).
static int next_word(FILE *fp) { return nlsgetmot(fp) == MOT_END ? end_of_file() : -1; }

// The next word, which must be quoted text; 0 otherwise (reported as the end).
static int next_quoted(FILE *fp) { return nlsgetmot(fp) == MOT_QUOTED ? -1 : end_of_file(); }

// The next word made a name with the prefix; 0 when missing or too long.
static int next_name(FILE *fp) {
  if (!next_word(fp)) return 0;
  return add_prefix() ? -1 : syntax_error();
}

// Numbers as the usual decimal conversion of a word: a word that is no number is 0.
template <class T>
static int next_numbers(FILE *fp, T *out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!next_word(fp)) return 0;
    out[i] = static_cast<T>(std::strtol(nlsmotlu, nullptr, 10));
  }
  return -1;
}

static void replace_text(char *&field, const char *value) {
  char *copy = strdup(value);
  std::free(field);
  field = copy;
}

static screen_item *new_item(int16_t kind, int attribute, int shadow) {
  auto *item = static_cast<screen_item *>(std::calloc(1, sizeof(screen_item)));
  if (!item) return nullptr;
  item->kind = kind;
  item->attribute = static_cast<int16_t>(attribute);
  item->shadow = static_cast<int16_t>(shadow);
  return item;
}

// Frees an item of new_item and its text.
static void drop_item(screen_item *item) {
  if (!item) return;
  std::free(item->text);
  std::free(item);
}

static void append_item(gui_screen *s, screen_item *item) {
  screen_item **link = &s->items;
  while (*link) link = &(*link)->next;
  *link = item;
}

static int out_of_memory() {
  GUI_BAD_END(MODULE, "Can't allocate a screen item.");
  return 0;
}

// TITLE "text": a second one replaces the first.
static int read_title(ScreenBlock &b) {
  if (!next_quoted(b.fp)) return 0;
  const int attr = get_attr_num("TITLE", "MAIN");
  screen_item *item = new_item(ITEM_TITLE, attr, get_shad_num(attr, "OUT"));
  if (!item) return out_of_memory();
  item->text = strdup(nlsmotlu);
  item->left = item->top = item->right = item->bottom = -1;
  gui_screen *s = b.screen();
  drop_item(s->title);
  s->title = item;
  return -1;
}

// TEXT n x y "text": placed on the base line of its grid line.
static int read_text(ScreenBlock &b) {
  int32_t v[3];
  if (!next_numbers(b.fp, v, 3) || !next_quoted(b.fp)) return 0;
  gui_screen *s = b.screen();
  screen_item *item =
      new_item(ITEM_TEXT, rel_get_attr_num("TEXT", v[0]), rel_get_shad_num("TEXT", v[0], "IN"));
  if (!item) return out_of_memory();
  item->text = strdup(nlsmotlu);
  item->grid_left = static_cast<int16_t>(v[1]);
  item->grid_top = static_cast<int16_t>(v[2]);
  item->grid_right = item->grid_bottom = -1;
  int x = 0, y = 0;
  calc_geom(item->grid_left, item->grid_top + 1, s->factors, &x, &y);
  item->left = item->rel_x = x;
  item->top = item->rel_y = y;
  append_item(s, item);
  return -1;
}

// FRAME n x1 y1 x2 y2: its grid rectangle and the pixels of its corners.
static int read_frame(ScreenBlock &b) {
  int32_t v[5];
  if (!next_numbers(b.fp, v, 5)) return 0;
  gui_screen *s = b.screen();
  screen_item *item =
      new_item(ITEM_FRAME, rel_get_attr_num("FRAME", v[0]), rel_get_shad_num("FRAME", v[0], "OUT"));
  if (!item) return out_of_memory();
  item->grid_left = static_cast<int16_t>(v[1]);
  item->grid_top = static_cast<int16_t>(v[2]);
  item->grid_right = static_cast<int16_t>(v[3]);
  item->grid_bottom = static_cast<int16_t>(v[4]);
  int x = 0, y = 0;
  calc_geom(item->grid_left, item->grid_top, s->factors, &x, &y);
  item->left = item->rel_x = x;
  item->top = item->rel_y = y;
  calc_geom(item->grid_right + 1, item->grid_bottom + 1, s->factors, &x, &y);
  item->right = item->rel_right = x;
  item->bottom = item->rel_bottom = y;
  append_item(s, item);
  return -1;
}

// A record that only names an image file; the screen's creation loads it.
static gui_image *named_image(const char *file) {
  auto *image = static_cast<gui_image *>(std::calloc(1, sizeof(gui_image)));
  if (!image) return nullptr;
  image->type = GUI_IMAGE;
  image->family = -1;
  image->file = strdup(file);
  return image;
}

// Frees a record of named_image and clears its pointer.
static void drop_named_image(gui_image *&image) {
  if (!image) return;
  std::free(image->file);
  std::free(image);
  image = nullptr;
}

// Frees the records of a screen's background images (the centre and the nine parts).
static void drop_background(gui_screen *s) {
  drop_named_image(s->back_image);
  for (gui_image *&part : s->nine_part) drop_named_image(part);
}

// BACKG: the centre, then the corners and edges in the order of the nine-part
// composition (top-left, top-right, bottom-right, bottom-left, top, right, bottom,
// left); the centre is also the ninth part. A second BACKG replaces the first.
static int read_backg(ScreenBlock &b) {
  gui_screen *s = b.screen();
  drop_background(s);
  for (int i = 0; i < 9; ++i) {
    if (!next_word(b.fp)) return 0;
    if (i == 0) {
      if (!(s->back_image = named_image(nlsmotlu)) || !(s->nine_part[8] = named_image(nlsmotlu)))
        return out_of_memory();
    } else if (!(s->nine_part[i - 1] = named_image(nlsmotlu))) {
      return out_of_memory();
    }
  }
  return -1;
}

// ZONE, MAINZONE, BUTTON and POINT lines: the named object, of one of the kinds
// the line accepts; null when unknown (reported by the look-up) or of another kind.
struct ObjectLine {
  int token;
  uint32_t kinds[2];
  const char *text;
  const char *key;
};
static constexpr ObjectLine object_lines[] = {
    {T_ZONE, {GUI_ZONE, GUI_LABEL}, "L'objet '%s' n'est pas une zone", "ZONE"},
    {T_MAINZONE, {GUI_ZONE, GUI_ZONE}, "L'objet '%s' n'est pas une zone", "ZONE"},
    {T_BUTTON, {GUI_BUTTON, GUI_BUTTON}, "L'objet '%s' n'est pas un bouton", "BOUTON"},
    {T_POINT, {GUI_DOT, GUI_DOT}, "L'objet '%s' n'est pas un point", "POINT"},
};

static gui_object *named_object(ScreenBlock &b, const ObjectLine &line) {
  if (!next_name(b.fp)) return nullptr;
  gui_object *obj = name_to_object(nlsmotlu, 1);
  if (!obj) return nullptr;
  if (obj->type != line.kinds[0] && obj->type != line.kinds[1]) {
    xspacef(line.key, line.text, obj->name);
    return nullptr;
  }
  return obj;
}

// The point lies in this screen at the pixels of its first position.
static void place_point(gui_screen *s, gui_dot *dot) {
  dot->screen = &s->header;
  int x = 0, y = 0;
  calc_geom(dot->x1, dot->y1, s->factors, &x, &y);
  dot->px1 = dot->px2 = x;
  dot->py1 = dot->py2 = y;
  dot->x2 = dot->x1;
  dot->y2 = dot->y1;
}

static int read_object_line(ScreenBlock &b, const ObjectLine &line) {
  gui_object *obj = named_object(b, line);
  if (!obj) return 0;
  gui_screen *s = b.screen();
  switch (line.token) {
    case T_MAINZONE:
      s->main_zone = obj;
      break;
    case T_POINT:
      place_point(s, reinterpret_cast<gui_dot *>(obj));
      break;
    default:
      add_child_to_screen(b.obj, obj, -1);
  }
  return -1;
}

static int declare(ScreenBlock &b) {
  if (!next_name(b.fp)) return 0;
  gui_object *obj = alloc_xobject(GUI_SCREEN, nlsmotlu, sizeof(gui_screen));
  if (!obj) return 0;
  b.obj = obj;
  gui_screen *s = b.screen();
  for (int32_t &f : s->factors) f = 1;
  s->attribute = -1;
  s->shadow = -1;
  OKU_LOG(80, MODULE, 0, "Declaring Screen %s\n", obj->name);
  return -1;
}

// One keyword line of the block, the keyword read; -1, or 0 to fail the block.
static int read_line(ScreenBlock &b, int tok) {
  if (tok == T_NAME) return declare(b);
  // FAMILY and BACKG have no screen to change before NAME.
  if (!b.obj && (tok == T_FAMILY || tok == T_BACKG)) return syntax_error();
  for (const ObjectLine &line : object_lines) {
    if (line.token == tok) {
      GUI_ASSERT(b.obj, 0);
      return read_object_line(b, line);
    }
  }
  switch (tok) {
    case T_FAMILY:
      if (!next_name(b.fp)) return 0;
      b.obj->family = family_num(nlsmotlu);
      return -1;
    case T_BACKG:
      return read_backg(b);
    case T_ATTRIB: case T_POSITION: case T_XFACTOR: case T_PIXFACTOR: case T_MAINSCREEN: case T_COLOR:
    case T_ICON: case T_TITLE: case T_TEXT: case T_FRAME: case T_MENU: case T_TOOLBAR: case T_WINPROC:
    case T_SPEC_OBJ:
      break;
    default:
      return syntax_error();
  }
  GUI_ASSERT(b.obj, 0);
  gui_screen *s = b.screen();
  switch (tok) {
    case T_ATTRIB: {
      int32_t n = 0;
      if (!next_numbers(b.fp, &n, 1)) return 0;
      s->attribute = static_cast<int16_t>(rel_get_attr_num("SCREEN", n));
      return -1;
    }
    case T_POSITION: {
      int16_t v[4];
      if (!next_numbers(b.fp, v, 4)) return 0;
      s->grid_left = v[0];
      s->grid_top = v[1];
      s->grid_right = v[2];
      s->grid_bottom = v[3];
      return -1;
    }
    case T_XFACTOR:
      return next_numbers(b.fp, s->factors, 2);
    case T_PIXFACTOR:
      return next_numbers(b.fp, s->factors + 2, 2);
    case T_MAINSCREEN: {
      int32_t v[2];
      if (!next_numbers(b.fp, v, 2)) return 0;
      s->resizable = -1;
      s->min_width = v[0];
      s->min_height = v[1];
      return -1;
    }
    case T_COLOR:
      if (!next_word(b.fp)) return 0;
      replace_text(s->colour, nlsmotlu);
      return -1;
    case T_ICON:
      if (!next_word(b.fp)) return 0;
      replace_text(s->icon_name, nlsmotlu);
      if (!next_word(b.fp)) return 0;
      replace_text(s->path_icon, nlsmotlu);
      if (!next_quoted(b.fp)) return 0;
      replace_text(s->info, nlsmotlu);
      return -1;
    case T_TITLE:
      return read_title(b);
    case T_TEXT:
      return read_text(b);
    case T_FRAME:
      return read_frame(b);
    case T_MENU:
      if (!next_name(b.fp)) return 0;
      replace_text(s->first_open_menu, nlsmotlu);
      return -1;
    case T_TOOLBAR:
      if (!next_name(b.fp)) return 0;
      replace_text(s->local_menu_list, nlsmotlu);
      return -1;
    case T_WINPROC:
      if (!next_word(b.fp)) return 0;
      b.obj->user_proc = reinterpret_cast<gui_proc>(get_func_ptr(nlsmotlu, 1));
      return -1;
    default:  // T_SPEC_OBJ
      if (!next_name(b.fp)) return 0;
      return validate_specobj_in_screen(nlsmotlu);
  }
}

// The closing bracket: the special objects, the procedure, the geometry and the
// attribute.
static int complete(ScreenBlock &b) {
  GUI_ASSERT(b.obj, 0);
  gui_screen *s = b.screen();
  add_specobj_to_screen(b.obj);
  if (!b.obj->user_proc) set_defuserproc(b.obj);
  int x = 0, y = 0, x2 = 0, y2 = 0;
  calc_geom(s->grid_left, s->grid_top, s->factors, &x, &y);
  calc_geom(s->grid_right + 1, s->grid_bottom + 1, s->factors, &x2, &y2);
  b.obj->x = x;
  b.obj->y = y;
  b.obj->width = x2 - x + 1;
  b.obj->height = y2 - y + 1;
  if (s->attribute == -1) s->attribute = static_cast<int16_t>(get_attr_num("SCREEN", "MAIN"));
  return -1;
}

static int read_block(ScreenBlock &b) {
  if (rsc_open_bracket(b.fp) != T_OPEN) {
    xspace("Syntax error", "ECRAN_SYNTAXE");
    return 0;
  }
  for (;;) {
    const int tok = rsc_read_keyword(b.fp);
    if (tok == RSC_EOF) return end_of_file();
    if (tok == T_CLOSE) return complete(b);
    if (!read_line(b, tok)) return 0;
  }
}

int read_screen(FILE *fp) {
  ScreenBlock b{fp};
  if (read_block(b)) return -1;
  OKU_LOG(10, MODULE, 0, "Bad end: Error during read of a screen. name: %s.\n", b.obj ? b.obj->name : "??");
  return 0;
}

void free_screen_parts(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  if (!s) return;
  for (screen_item *it = s->items, *next; it; it = next) {
    next = it->next;
    drop_item(it);
  }
  s->items = nullptr;
  drop_item(s->title);
  s->title = nullptr;
  for (char **text : {&s->colour, &s->icon_name, &s->path_icon, &s->info, &s->first_open_menu, &s->local_menu_list}) {
    std::free(*text);
    *text = nullptr;
  }
  drop_background(s);
}
