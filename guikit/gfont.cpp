#include "guikit/gfont.h"

#include <X11/Xatom.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "guikit/greport.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/memory.h"

// Logged with the attributes, which load the fonts.
static constexpr int MODULE = 804;

static gui_font *loaded_fonts = nullptr;  // every font made, newest first

// The fonts made, by what they were asked for: attributes that name the same font
// share its record instead of asking the server again (fonts are never freed).
struct font_request {
  Display *dpy;
  std::string name, fallback, codeset;
  gui_font *font;
};
static std::vector<font_request> font_requests;

void forget_asked_fonts() { font_requests.clear(); }

// The translation tables kept, by the font's character set.
struct xlat_entry {
  const char *charset;
  unsigned char *table;
};
static xlat_entry xlat_tables[MAX_XLAT_TABLES];
static int xlat_count = 0;

[[noreturn]] static void font_error(const char *name, const char *fallback) {
  xspacef("FONT_ERR", "Error loading fonts [%s]\n[%s]\n", name && *name ? name : "<null>",
          fallback && *fallback ? fallback : "<null>");
  myexit(-1);
}

// The neighbour sizes of an X logical font description: s - 1 to s - 4, then
// s + 1 to s + 4, with s the field after the seventh '-'. Nothing for another name.
static XFontStruct *load_neighbour(Display *dpy, std::string_view name) {
  std::size_t at = std::string_view::npos;
  for (int dashes = 0, i = 0; i < static_cast<int>(name.size()); ++i)
    if (name[static_cast<std::size_t>(i)] == '-' && ++dashes == 7) {
      at = static_cast<std::size_t>(i);
      break;
    }
  if (at == std::string_view::npos) return nullptr;
  std::size_t end = name.find('-', at + 1);
  if (end == std::string_view::npos || end == at + 1) return nullptr;
  std::string_view digits = name.substr(at + 1, end - at - 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
      digits.size() > 6)
    return nullptr;
  const int size = std::stoi(std::string(digits));
  const std::string prefix(name.substr(0, at)), rest(name.substr(end + 1));
  for (int step : {-1, -2, -3, -4, 1, 2, 3, 4}) {
    if (size + step <= 0) continue;
    std::string candidate = prefix + "-" + std::to_string(size + step) + "-" + rest;
    if (XFontStruct *f = XLoadQueryFont(dpy, candidate.c_str())) return f;
  }
  return nullptr;
}

// The table from the program's character set to charset: a kept one, else a new
// one (kept while there is room); null when the sets cannot be read.
static unsigned char *xlat_table(const char *charset) {
  for (int i = 0; i < xlat_count; ++i)
    if (std::strcmp(xlat_tables[i].charset, charset) == 0) return xlat_tables[i].table;
  auto *table = static_cast<unsigned char *>(oku_malloc(256));
  if (!table) return nullptr;
  if (!nlsxcode(nlscodeset, charset, table)) {
    xmfree(table);
    GUI_BAD_END(MODULE, "No translation table for the font's character set.");
    return nullptr;
  }
  if (xlat_count < MAX_XLAT_TABLES) xlat_tables[xlat_count++] = {charset, table};
  return table;
}

gui_font *loadfont(Display *dpy, const char *name, const char *fallback) {
  GUI_ASSERT(dpy, nullptr);
  const std::string_view asked = name ? name : "", backup = fallback ? fallback : "",
                         codeset = nlscodeset ? nlscodeset : "";
  for (const font_request &r : font_requests)
    if (r.dpy == dpy && r.name == asked && r.fallback == backup && r.codeset == codeset) return r.font;
  XFontStruct *xf = nullptr;
  if (name && *name) {
    xf = XLoadQueryFont(dpy, name);
    if (!xf && name[0] == '-') xf = load_neighbour(dpy, name);
  }
  if (!xf && fallback && *fallback) xf = XLoadQueryFont(dpy, fallback);
  if (!xf) font_error(name, fallback);
  auto *font = static_cast<gui_font *>(oku_malloc(sizeof(gui_font)));
  if (!font) {
    XFreeFont(dpy, xf);
    font_error(name, fallback);
  }
  const char *charset = get_font_charset(dpy, name, xf);
  if (!charset) font_error(name, fallback);
  *font = gui_font{xf, charset, nullptr, loaded_fonts};
  loaded_fonts = font;
  // A program without a code set of its own (none chosen by the site or the user)
  // hands its bytes to every font as they are: there is nothing to translate from.
  if (nlscodeset && *nlscodeset && std::strcmp(charset, nlscodeset) != 0) font->xlat = xlat_table(charset);
  font_requests.push_back({dpy, std::string(asked), std::string(backup), std::string(codeset), font});
  return font;
}

const char *get_font_charset(Display *dpy, const char *, XFontStruct *font) {
  GUI_ASSERT(dpy && font, nullptr);
  if (font->max_char_or_byte2 < 255) return "asc";
  // Looked up once per server: only atoms that exist.
  static Display *atoms_of = nullptr;
  static Atom registry = None, encoding = None;
  if (atoms_of != dpy) {
    atoms_of = dpy;
    char charset_names[][17] = {"CHARSET_REGISTRY", "CHARSET_ENCODING"};
    char *names[] = {charset_names[0], charset_names[1]};
    Atom found[2] = {None, None};
    XInternAtoms(dpy, names, 2, True, found);  // one round trip; None for one that does not exist
    registry = found[0];
    encoding = found[1];
  }
  if (registry == None && encoding == None) return nullptr;
  const char *charset = "iso";
  for (int i = 0; i < font->n_properties; ++i) {
    const XFontProp &p = font->properties[i];
    if (p.name != registry && p.name != encoding) continue;
    char *value = XGetAtomName(dpy, static_cast<Atom>(p.card32));
    if (!value) continue;
    bool iso = p.name == registry && strcasecmp(value, "ISO8859") == 0;
    bool roman8 = p.name == encoding && strcasecmp(value, "ROMAN8") == 0;
    XFree(value);
    if (iso) return "iso";
    if (roman8) charset = "ro8";
  }
  return charset;
}

// The text as the font shows it: the caller's text itself, or a translated copy.
static const char *shown(const gui_font *font, const char *text, int len, std::string &copy) {
  if (!font->xlat) return text;
  copy.resize(static_cast<std::size_t>(len));
  for (int i = 0; i < len; ++i) copy[static_cast<std::size_t>(i)] = static_cast<char>(font->xlat[static_cast<unsigned char>(text[i])]);
  return copy.data();
}

int text_width(gui_font *font, const char *text, int len) {
  GUI_ASSERT(font && font->font, 0);
  if (!text || len <= 0) return 0;
  std::string copy;
  return XTextWidth(font->font, shown(font, text, len, copy), len);
}

int text_height(gui_font *font, const char *text, int len) {
  GUI_ASSERT(font && font->font, 0);
  if (!text || len <= 0) return 0;
  std::string copy;
  int direction, ascent, descent;
  XCharStruct overall;
  XTextExtents(font->font, shown(font, text, len, copy), len, &direction, &ascent, &descent, &overall);
  return overall.ascent + overall.descent;
}

void draw_string(Display *dpy, Drawable d, gui_font *font, GC gc, int x, int y, const char *text, int len) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(dpy && font && font->font && gc);
  if (!text || len <= 0) return;
  std::string copy;
  XDrawString(dpy, d, gc, x, y, shown(font, text, len, copy), len);
}

void gettextbox(gui_object *obj, gui_font *font, const char *text, int *width, int *height, char *line_buf,
                char **line_tab, int *line_count) {
  GUI_ASSERT(obj && font && font->font);
  if (!width && !height) return;
  const int line_height = font->font->ascent + font->font->descent;
  if (!text) {
    if (width) *width = 0;
    if (height) *height = line_height;
    if (line_count) *line_count = 0;
    return;
  }
  // Without the caller's buffers: buffers as large as the text, so that no line is lost.
  static std::vector<char> own_buf;
  static std::vector<char *> own_tab;
  const bool own = !line_buf || !line_tab;
  std::size_t buf_size = TEXTBOX_BUFSIZE, max_lines = TEXTBOX_MAXLINES;
  if (own) {
    const std::size_t len = std::strlen(text);
    buf_size = len + 1;
    max_lines = static_cast<std::size_t>(std::count(text, text + len, '\n')) + 1;
    if (own_buf.size() < buf_size) own_buf.resize(std::max(buf_size, own_buf.size() * 2));
    if (own_tab.size() < max_lines) own_tab.resize(std::max(max_lines, own_tab.size() * 2));
    line_buf = own_buf.data();
    line_tab = own_tab.data();
  }
  std::size_t used = 0, lines = 0;
  int widest = 0;
  for (const char *p = text; *p && lines < max_lines && used < buf_size;) {
    const char *end = std::strchr(p, '\n');
    std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    n = std::min(n, buf_size - used - 1);  // the caller's buffer bounds the copy
    std::memcpy(line_buf + used, p, n);
    line_buf[used + n] = '\0';
    line_tab[lines++] = line_buf + used;
    widest = std::max(widest, text_width(font, line_buf + used, static_cast<int>(n)));
    used += n + 1;
    if (!end) break;
    p = end + 1;
  }
  if (width) *width = widest;
  if (height) *height = line_height * static_cast<int>(lines);
  if (line_count) *line_count = static_cast<int>(lines);
}
