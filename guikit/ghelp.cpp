#include "guikit/ghelp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gfunc.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/greport.h"
#include "guikit/groute.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/widget_hooks.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memstream.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 836;
static constexpr int HELP_DEFAULT = 35;
static constexpr size_t PARAGRAPH_MAX = 8192;  // bytes of a paragraph taken
static constexpr size_t LINE_MAX = 1023;       // characters of a shown line
static constexpr int TOKEN_MAX = 127;

int help_lines = HELP_DEFAULT, help_columns = HELP_DEFAULT;

// ---- the help files --------------------------------------------------------------

// Opens the application's help index, the language's first; the path found is kept
// so that the help text is read beside it.
static FILE *open_index(std::string &path) {
  const std::string lang = std::string(nlslangue ? nlslangue : "") + ".ihl";
  FILE *fp = xpathfopen(nomapplic, nullptr, lang.c_str(), "r", pathapplic);
  if (!fp) fp = xpathfopen(nomapplic, nullptr, ".ihl", "r", pathapplic);
  if (fp) {
    path = thepath;
    errno = 0;  // a language without an index of its own is no failure
  }
  return fp;
}

// The help text of the index found last: its name with ".hlp" for ".ihl".
static std::string text_path(const std::string &index) {
  return index.size() >= 4 ? index.substr(0, index.size() - 4) + ".hlp" : index;
}

long find_token_in_index(const char *token) {
  std::string path;
  FILE *fp = token ? open_index(path) : nullptr;
  if (!fp) return -1;
  char word[TOKEN_MAX + 1];
  long offset = -1, at = 0;
  while (std::fscanf(fp, "%127s %ld", word, &at) == 2) {
    if (std::strcmp(word, token) == 0) {
      offset = at;
      break;
    }
  }
  std::fclose(fp);
  return offset;
}

int my_getmot2(FILE *fp) {
  if (nlscarlu == '\n') {
    nlsmotlu[0] = '\n';
    nlsmotlu[1] = 0;
    const int c = std::fgetc(fp);
    nlscarlu = c == EOF ? 0 : static_cast<char>(c);
    return -1;
  }
  return nls1getmot(fp);
}

// ---- wrapping ------------------------------------------------------------------

static gui_font *area_font(gui_object *area) { return pfn_edit_font && area ? pfn_edit_font(area) : nullptr; }

// A character's width in the area's font after its translation: the glyph's, the
// default character's, or nothing.
static int char_width(gui_font *font, char c) { return font && font->font ? text_width(font, &c, 1) : 0; }

int next_word_is_ok(gui_object *text_area, const char *text, int used, int width) {
  if (!text || !*text) return -1;
  gui_font *font = area_font(text_area);
  int room = width - used;
  const char *p = text;
  for (; *p == ' '; ++p)
    if ((room -= char_width(font, *p)) < 1) return 0;
  for (; *p != ' ' && *p != '.' && *p != '\n'; ++p) {
    if (!*p) return 0;  // the text ends inside the word
    if ((room -= char_width(font, *p)) < 1) return 0;
  }
  return -1;
}

// Reads the paragraph at the offset into buf (at most PARAGRAPH_MAX bytes): from
// the token's line to a line whose first character is ".".
static size_t read_paragraph(FILE *fp, char *buf) {
  nlscarlu = 0;
  if (!my_getmot2(fp)) return 0;  // the token
  size_t held = 0;
  bool line_start = false;
  while (held < PARAGRAPH_MAX && my_getmot2(fp)) {
    const size_t n = std::strlen(nlsmotlu);
    if (n == 0) continue;
    if (line_start && nlsmotlu[0] == '.') break;
    line_start = nlsmotlu[0] == '\n';
    const size_t take = std::min(n, PARAGRAPH_MAX - held);
    std::memcpy(buf + held, nlsmotlu, take);
    held += take;
  }
  buf[held] = 0;
  nlscarlu = 0;
  return held;
}

namespace {
// The list being filled, element after element.
struct Lines {
  plist *list;
  plist_elem *last = nullptr;
  bool add(const std::string &line) {
    plist_elem *e = xpielem(last, list);
    if (!e || !xmodaddprop(e, "NAME", line.c_str())) return false;
    last = e;
    return true;
  }
};
}  // namespace

int load_help_file(gui_object *text_area, long offset, plist *list, int width) {
  GUI_ASSERT(list, 0);
  std::string index;
  FILE *ifp = open_index(index);
  if (!ifp) return 0;
  std::fclose(ifp);
  FILE *fp = std::fopen(text_path(index).c_str(), "r");
  if (!fp) {
    GUI_BAD_END(MODULE, "Can't open the help text.");
    return 0;
  }
  char *buf = static_cast<char *>(std::malloc(PARAGRAPH_MAX + 1));
  if (!buf || std::fseek(fp, offset, SEEK_SET) != 0) {
    std::free(buf);
    std::fclose(fp);
    GUI_BAD_END(MODULE, buf ? "Can't reach the paragraph." : "No memory for the paragraph.");
    return 0;
  }
  const size_t len = read_paragraph(fp, buf);
  std::fclose(fp);

  razlist(list);
  gui_font *font = area_font(text_area);
  Lines out{list};
  std::string line;
  int used = 0;
  bool ok = true;
  for (size_t i = 0; i < len && ok; ++i) {
    const char c = buf[i];
    if (c == '\n') {
      ok = out.add(line);
      line.clear();
      used = 0;
      continue;
    }
    if (c == ' ' && !next_word_is_ok(text_area, buf + i, used, width)) {
      // The blank goes with the break; a word wider than the line makes no empty line.
      if (!line.empty()) ok = out.add(line);
      line.clear();
      used = 0;
      continue;
    }
    if (line.size() == LINE_MAX) {
      ok = out.add(line);
      line.clear();
      used = 0;
    }
    line += c;
    used += char_width(font, c);
  }
  if (ok && !line.empty()) ok = out.add(line);
  std::free(buf);
  if (!ok) GUI_BAD_END(MODULE, "No memory for the help lines.");
  return ok ? -1 : 0;
}

// ---- showing -------------------------------------------------------------------

static plist_elem *last_elem(plist *list) {
  plist_elem *e = list->elems;
  while (e && e->next && !plist_is_end_marker(e->next)) e = e->next;
  return e && !plist_is_end_marker(e) ? e : nullptr;
}

static void append_line(plist *list, const std::string &line) {
  Lines out{list, last_elem(list)};
  if (!out.add(line)) GUI_BAD_END(MODULE, "No memory for the help lines.");
}

// No line of the paragraph holds text (the token's own line is always there).
static bool blank(plist *list) {
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
    if (char **v = xgetprop(e, "NAME"); v && *v && **v) return false;
  return true;
}

static bool need_raz(plist *list) {
  char **v = xlgetprop(list, "NEED_RAZ");
  return v && *v && std::atoi(*v) != 0;
}

static void sync_editor(gui_object *editor) {
  if (editor && pfn_i_edit_sync) pfn_i_edit_sync(editor);
}

// The width lines wrap to: the text area's less twice an "A" (10 pixels without one).
static int wrap_width(gui_object *area) {
  gui_font *font = area_font(area);
  const int a = char_width(font, 'A');
  return (area ? area->width : 0) - (a > 0 ? 2 * a : 10);
}

// The debugging lines of one object: its token (found or not), kind, attribute and image.
static void add_debug_lines(plist *list, gui_object *obj, int attr, const char *token) {
  char kind[64] = "";
  get_object_type(obj, kind, nullptr);
  const bool found = token && find_token_in_index(token) >= 0;
  append_line(list, std::string(1, found ? '+' : ' ') + " " + (token ? token : "No used image.") + " (" + kind + ")");
  char attr_text[256] = "";
  get_attr_str(attr, attr_text);
  std::string image;
  if (is_windowed(obj) && attr >= 0)
    if (gui_image *im = get_image(obj, attr); im && im->file) {
      const char *slash = std::strrchr(im->file, '/');
      image = std::string(", image=") + (slash ? slash + 1 : im->file);
    }
  append_line(list, std::string("       Attr: ") + attr_text + image);
}

// A help screen opened first during a modal phase (a question's HELP, F1 in a
// dialog) takes input like the dialog: its shell joins the phase's windows.
static void keep_usable_in_modal_phase(gui_object *screen) {
  gui_object *shell = modal_stack ? find_top_shell(screen) : nullptr;
  if (shell && shell != global_topshell && !is_modal_id(shell)) add_modal_id(shell);
}

// The nearest screen that holds the object (the object itself when it is one), or
// for an object of a shell outside its screen (its menu bar) the shell's screen.
static gui_object *screen_holding(gui_object *obj) {
  for (gui_object *o = obj; o; o = o->parent) {
    if (o->type == GUI_SCREEN) return o;
    if (gui_shell *sh = as_shell(o); sh && sh->screen) return sh->screen;
  }
  return nullptr;
}

// The help window, open already when a new request changes its text, comes back on
// top: else the text would change behind the window the operator asked from.
static int shown_on_top(gui_object *screen, bool was_open) {
  if (gui_object *shell = was_open ? find_top_shell(screen) : nullptr; shell && shell != global_topshell) i_show(shell);
  return -1;
}

int show_help(gui_object *obj, int attr, const char *token, int always) {
  plist *list = get_list_struct("help_lst", 0);
  if (!list) return 0;
  // The screen the request came from: the current one, or the one under the help
  // screen when that is open already.
  gui_object *screen = name_to_object("help_screen", 0);
  gui_object *current = get_current_screen();
  if (current && current == screen) current = get_parent_screen(current);
  std::free(Gitem_tip_str);
  Gitem_tip_str = strdup("Help screen");
  const bool was_open = screen && (screen->flags & OBJ_SHOWN);
  if (!screen || !i_open_screen(screen, global_rootid, 1)) return 0;
  keep_usable_in_modal_phase(screen);
  gui_object *editor = name_to_object("help_screen_edobj", 0);
  // Emptied after the opening, which may give the editor's list a starting line.
  if (need_raz(list)) {
    razlist(list);
    xlmodprop(list, "NEED_RAZ", "0");
  }

  if (mygetenv("GUI_HELP_STACK")) Ghelp_debug = -1;
  if (!Ghelp_debug) {
    const char *found = token;
    long offset = find_token_in_index(token);
    // An object without help of its own shows the help of the screen that holds it,
    // the one the operator is looking at, before the current screen's: a top-level
    // screen is not on the screen stack, whose top may be another window.
    if (gui_object *own = screen_holding(obj); offset < 0 && own && own != screen && own->name && token &&
                                               std::strcmp(own->name, token))
      offset = find_token_in_index(found = own->name);
    if (offset < 0 && current && current != screen && current->name && (!token || std::strcmp(current->name, token)))
      offset = find_token_in_index(found = current->name);
    if (offset < 0) offset = find_token_in_index(found = "GUI_INTERFACE");
    if (offset >= 0) {
      gui_object *area = pfn_edit_text_area ? pfn_edit_text_area(editor) : nullptr;
      if (!load_help_file(area, offset, list, wrap_width(area))) return 0;
      OKU_LOG(20, MODULE, 0, "Help of '%s' shown for '%s'", found, token ? token : "");
      if (blank(list)) {
        razlist(list);
        append_line(list, "No help available");
      }
      // A help-debug request after it starts with an empty list too.
      xlmodprop(list, "NEED_RAZ", "1");
      sync_editor(editor);
      return shown_on_top(screen, was_open);
    }
  }
  if (!obj || !Ghelp_debug) {
    if (!always) return 0;
    append_line(list, "No help available.");
  } else {
    add_debug_lines(list, obj, attr, token);
    if (!always) return 0;
  }
  xlmodprop(list, "NEED_RAZ", "1");
  sync_editor(editor);
  return shown_on_top(screen, was_open);
}

int ghelp() {
  gui_object *screen = get_current_screen();
  gui_screen *s = as_screen(screen);
  if (!s) return 0;
  gui_object *shell = find_top_shell(screen);
  gui_object *focus = shell && shell->type == GUI_SHELL ? shell_last_focus(shell) : nullptr;
  return show_help(screen, s->attribute, focus && focus->name ? focus->name : screen->name, 0);
}

int show_help2() {
  if (gui_object *screen = name_to_object("help_screen", 0); screen && i_open_screen(screen, global_rootid, 1))
    keep_usable_in_modal_phase(screen);
  return -1;
}

int set_help_menu(const char *menu) {
  plist *list = get_list_struct("help_lst", 0);
  if (!list) return 0;
  xlmodprop(list, "LEDMENU", menu);
  return -1;
}

// ---- the help screen and the registered functions ------------------------------

int help_screen_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  switch (msg) {
    case GM_ABORT: case GM_OK:
      i_close_screen(obj);
      return -1;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      return -1;
    case GM_CLOSE: case GM_CREATE: case GM_INIT:
      return -1;
    default:
      return 0;
  }
}

int myshow_help(gui_object *, const char *, int count, char **words) {
  if (count < 2 || !words) return 0;
  return show_help(nullptr, -1, words[1], -1);
}

int myclose_help(gui_object *, const char *, int, char **) {
  close_screen("help_screen");
  return -1;
}

int prf_help(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (mode && *mode == 'w') {
    if (help_lines != HELP_DEFAULT) std::fprintf(fp, "HELP LINES %d\n", help_lines);
    if (help_columns != HELP_DEFAULT) std::fprintf(fp, "HELP COLUMN %d\n", help_columns);
    return -1;
  }
  if (count != 2 || !args[0].text) return 0;
  if (std::strcmp(args[0].text, "LINES") == 0) help_lines = args[1].num;
  else if (std::strcmp(args[0].text, "COLUMN") == 0) help_columns = args[1].num;
  return -1;
}

int init_help() {
  if (!xaddmc("HELP", "MN", prf_help)) return 0;
  // A second start-up (the sheet's, a test's) finds the names registered already.
  add_func("help_screen_proc", help_screen_proc);
  add_func("show_help", myshow_help);
  add_func("close_help", myclose_help);
  return -1;
}
