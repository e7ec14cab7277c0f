/*
 * Keeps tables of named display attributes and turns them into X pixels, fonts and graphics
 * contexts on demand. Preference keywords fill the tables: add_section chooses the current section
 * and add_attr_entry places an attribute in it, sharing one colour-and-font entry between
 * attributes that ask for the same names. The look-ups turn a section and a name into an attribute
 * number, which get_pixel, get_attr_font, get_image and get_gc take. Results are computed at first
 * use with the asking object's display and colormap, then kept in the shared entry for later
 * callers. init_attr empties the tables and registers the keywords, so it has to run before
 * preferences are read.
 */
#include "guikit/gattr.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "guikit/gcolor.h"
#include "guikit/gil_xbm.h"
#include "guikit/gimage.h"
#include "guikit/gscreen_look.h"
#include "guikit/gfont.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

static constexpr int MODULE = 804;

// Three levels: a section owns the numbers from first to first + count - 1 in attr_entry, and each
// declared attribute there points through i_attr to an entry of i_attr_entry.
attr_section_rec attr_section[MAX_ATTR_SECTIONS];
int section_index = 0, cur_section = -1;
attr_entry_rec attr_entry[MAX_ATTR_ENTRIES];
// The number at which the next new section starts.
int attr_index = 0;
i_attr_rec i_attr_entry[MAX_I_ATTR_ENTRIES];
int i_attr_index = 0;
shadow_rec shadow_entry[MAX_SHADOWS];
font_def *attr_font_stack = nullptr;
char *new_screen_back = nullptr;

// One context each for the whole process, made by shared_gc and used by the attributes in common.
static GC black_gc = nullptr, white_gc = nullptr;
static int gc_count = 0;
// Numbers the names color0, color1 and so on given to alloc_color, so that two requests do not
// share a name.
static long color_counter = 0;

static const char *or_empty(const char *s) { return s ? s : ""; }
// Null and empty texts are both stored as null, which the readers turn back with or_empty or
// replace by a default of their own.
static char *copy_or_null(const char *s) { return s && *s ? strdup(s) : nullptr; }
// Takes ownership of value, which must come from malloc or be null. It must not be the pointer
// already in the field, because that one is freed first.
static void replace(char *&field, char *value) {
  std::free(field);
  field = value;
}

// ---- declaration ---------------------------------------------------------------

void add_section(const char *name) {
  // A known name reopens its section, so entries that follow land in the old range of numbers.
  for (int i = 0; i < section_index; ++i) {
    if (std::strcmp(attr_section[i].name, or_empty(name)) == 0) {
      cur_section = i;
      return;
    }
  }
  if (section_index >= MAX_ATTR_SECTIONS) {
    xspacef("ATTR_SYNTAXE", "No more object references for '%s'", or_empty(name));
    // Without a current section, add_attr_entry refuses the entries that follow instead of putting
    // them into the previous section.
    cur_section = -1;
    return;
  }
  // The range starts at the first number not yet handed out and grows as entries are declared.
  attr_section[section_index] = {strdup(or_empty(name)), attr_index, 0};
  cur_section = section_index++;
}

void set_i_attr_entry(const char *fg, const char *bg, const char *font, int index) {
  GUI_ASSERT(index >= 0 && index < MAX_I_ATTR_ENTRIES);
  i_attr_rec &e = i_attr_entry[index];
  replace(e.fg_name, copy_or_null(fg));
  replace(e.bg_name, copy_or_null(bg));
  replace(e.font_name, copy_or_null(font));
  // The other flags are dropped, so the next use through coloured computes the colours again.
  e.flags = IATTR_DECLARED;
  e.image = nullptr;
  e.pattern = nullptr;
  std::memset(e.gcs, 0, sizeof e.gcs);
}

int add_i_attr_entry(const char *fg, const char *bg, const char *font) {
  if (i_attr_index >= MAX_I_ATTR_ENTRIES) return -1;
  set_i_attr_entry(fg, bg, font, i_attr_index);
  return i_attr_index++;
}

static bool same_name(const char *a, const char *b) { return std::strcmp(or_empty(a), or_empty(b)) == 0; }

// The entry of these colours (and of this font when one is given), or -1.
static int find_i_attr(const char *fg, const char *bg, const char *font) {
  // The first match wins. After an entry black, white, fixed has been declared, a request for
  // black and white without a font gets that entry, and with it the font fixed.
  for (int i = 0; i < i_attr_index; ++i) {
    const i_attr_rec &e = i_attr_entry[i];
    if (same_name(e.fg_name, fg) && same_name(e.bg_name, bg) && (!font || !*font || same_name(e.font_name, font)))
      return i;
  }
  return -1;
}

// The first attribute number of the sections declared after this one, or 300.
static int next_section_first(int section) {
  // With sections starting at 0, 10 and 25, the answer for the first is 10 and for the last
  // MAX_ATTR_ENTRIES.
  int limit = MAX_ATTR_ENTRIES;
  for (int i = 0; i < section_index; ++i) {
    if (attr_section[i].first > attr_section[section].first && attr_section[i].first < limit)
      limit = attr_section[i].first;
  }
  return limit;
}

int add_attr_entry(int index, const char *name, const char *fg, const char *bg, const char *font, int shadow_in,
                   int shadow_out) {
  if (cur_section < 0) {
    xspace("No ATTR_SECTION declared.", "ATTR_SYNTAXE");
    return -1;
  }
  attr_section_rec &s = attr_section[cur_section];
  // The index counts from the start of the section: index 3 in a section starting at 10 is
  // attribute 13.
  long num = static_cast<long>(s.first) + index;
  // An entry of a reopened section must not reach into the next section's numbers.
  if (attr_index >= MAX_ATTR_ENTRIES || index < 0 || num >= MAX_ATTR_ENTRIES || num >= next_section_first(cur_section)) {
    xspacef("ATTR_SYNTAXE", "No more attr for '%d' '%s' '%s' '%s' '%s'", index, or_empty(name), or_empty(fg),
            or_empty(bg), or_empty(font));
    return -1;
  }
  // The shared entry is found or made before the section is touched, so a full table leaves count
  // and attr_index as they were.
  int i_attr = find_i_attr(fg, bg, font);
  if (i_attr < 0 && (i_attr = add_i_attr_entry(fg, bg, font)) < 0) {
    xspacef("ATTR_SYNTAXE", "No more intern attr for '%s' '%s' '%s'", or_empty(fg), or_empty(bg), or_empty(font));
    return -1;
  }
  if (attr_index < num + 1) attr_index = static_cast<int>(num + 1);
  // Growth of the section moves attr_index once more and leaves a spare number behind it. In empty
  // tables, index 0 takes attr_index to 1 and then 2, and index 1 takes it to 3, so the next
  // section starts at 3 and number 2 stays unused.
  if (index + 1 > s.count) {
    s.count = index + 1;
    ++attr_index;
  }
  attr_entry_rec &a = attr_entry[num];
  // A name that is not null marks the attribute as declared, which is what entry_of and shadow_of
  // test; an empty name is therefore stored as an empty string. Declaring the same index again
  // replaces the entry in place.
  replace(a.name, strdup(or_empty(name)));
  a.i_attr = i_attr;
  a.shadow_in = shadow_in;
  a.shadow_out = shadow_out;
  return 0;
}

// ---- look-ups --------------------------------------------------------------------

int get_object_index(const char *section) {
  for (int i = 0; i < section_index; ++i) {
    if (std::strcmp(attr_section[i].name, or_empty(section)) == 0) return i;
  }
  return -1;
}

// The position of the name in the section, or -1.
static int position_of(int section, const char *name) {
  // Accepts the -1 of get_object_index, so callers can chain the two look-ups and test only the
  // final position.
  if (section < 0) return -1;
  const attr_section_rec &s = attr_section[section];
  for (int i = 0; i < s.count; ++i) {
    // Indexes that were skipped in the declarations have a null name and are passed over.
    const char *n = attr_entry[s.first + i].name;
    if (n && std::strcmp(n, or_empty(name)) == 0) return i;
  }
  return -1;
}

// Gives the number within the whole table, where get_rel_num gives the position within the
// section: position 3 of a section starting at 10 is 13 here and 3 there.
int get_attr_num(const char *section, const char *name) {
  int s = get_object_index(section);
  int pos = position_of(s, name);
  if (pos < 0) {
    xspacef("ATTR_ERROR", "No attribut '%s' defined for '%s'", or_empty(name), or_empty(section));
    return -1;
  }
  return attr_section[s].first + pos;
}

int get_rel_num(const char *section, const char *name) {
  int pos = position_of(get_object_index(section), name);
  if (pos < 0) xspacef("ATTR_ERROR", "No attribut defined for '%s' of type '%s'", or_empty(section), or_empty(name));
  return pos;
}

int rel_get_attr_num(const char *section, int position) {
  int s = get_object_index(section);
  // A position inside the count passes even when that index was skipped in the declarations;
  // entry_of refuses such a number later.
  if (s < 0 || position < 0 || position >= attr_section[s].count) {
    xspacef("ATTR_ERROR", "No attribut defined for '%s'", or_empty(section));
    return -1;
  }
  return attr_section[s].first + position;
}

// These are numbers of SHADOW_ENTRY declarations, not styles; the callers fall back on them after
// reporting the missing shadow.
static int default_shadow(const char *what) {
  if (std::strcmp(or_empty(what), "IN") == 0) return 1;
  if (std::strcmp(or_empty(what), "OUT") == 0) return 2;
  return 0;
}

// The shadow number of a declared attribute, or -1 when it has none for the word.
static int shadow_of(int attr, const char *what) {
  if (attr < 0 || attr >= MAX_ATTR_ENTRIES || !attr_entry[attr].name) return -1;
  if (std::strcmp(or_empty(what), "IN") == 0) return attr_entry[attr].shadow_in;
  if (std::strcmp(or_empty(what), "OUT") == 0) return attr_entry[attr].shadow_out;
  return -1;
}

int get_shad_num(int attr, const char *what) {
  int n = shadow_of(attr, what);
  // Shadow number 0 is valid; a negative one, stored or returned, counts as missing.
  if (n >= 0) return n;
  xspacef("ATTR_ERROR", "No shadow '%s' defined for attribut '%d'", or_empty(what), attr);
  return default_shadow(what);
}

int rel_get_shad_num(const char *section, int position, const char *what) {
  int s = get_object_index(section);
  int n = s >= 0 && position >= 0 && position < attr_section[s].count
              ? shadow_of(attr_section[s].first + position, what)
              : -1;
  if (n >= 0) return n;
  xspacef("ATTR_ERROR", "No shadow '%s' defined for '%s'", or_empty(what), or_empty(section));
  return default_shadow(what);
}

// A bad number still gives something that can be drawn: thickness 2 and SHADOW_OUT. An undeclared
// shadow is reported once, thanks to its reported mark, but a number out of range is reported at
// each call. Bit 8 of the flags is what prf_shadow_entry sets on declaration.
int get_shad_attr(gui_object *obj, int shadow, int what) {
  GUI_ASSERT(obj && is_windowed(obj), 0);
  int thickness = 2, style = SHADOW_OUT;
  if (shadow < 0 || shadow >= MAX_SHADOWS) {
    xspacef("SHADOW_SYNTAXE", "Numero d'ombre '%d' illegal", shadow);
  } else if (!(shadow_entry[shadow].flags & 8)) {
    if (!shadow_entry[shadow].reported) {
      shadow_entry[shadow].reported = 1;
      xspacef("SHADOW_SYNTAXE", "Ombre '%d' non declare", shadow);
    }
  } else {
    thickness = shadow_entry[shadow].thickness;
    style = shadow_entry[shadow].style;
  }
  return what == 1 ? thickness : what == 2 ? style : 0;
}

// The declared colour-and-font entry of the attribute, or null (reported when
// `report`).
static i_attr_rec *entry_of(int attr, bool report) {
  // An out-of-range number, a skipped index and an undeclared shared entry all end in the same
  // report and null result.
  int i = attr >= 0 && attr < MAX_ATTR_ENTRIES && attr_entry[attr].name ? attr_entry[attr].i_attr : -1;
  if (i < 0 || i >= MAX_I_ATTR_ENTRIES || !(i_attr_entry[i].flags & IATTR_DECLARED)) {
    if (report) xspacef("ATTR_SYNTAXE", "Attribut '%d' non declare", attr);
    return nullptr;
  }
  return &i_attr_entry[i];
}

static bool monochrome(Display *dpy) { return DefaultDepth(dpy, DefaultScreen(dpy)) == 1 || one_depth_mode; }

// Pixel -1 stands for no colour, while -2 means that the RGB values are ready but no cell has been
// allocated; cell_pixel tells the two apart.
static void no_colour(XColor &c) { c.pixel = static_cast<unsigned long>(-1); }

static void calc_pixel_color(gui_object *obj, i_attr_rec &e) {
  // Set before any work, so that the early returns below also count as computed and coloured does
  // not repeat a failed attempt.
  e.flags |= IATTR_COLOURS;
  Display *dpy = obj->display;
  Colormap cmap = obj->colormap;
  unsigned long black = BlackPixel(dpy, DefaultScreen(dpy)), white = WhitePixel(dpy, DefaultScreen(dpy));
  long fg = e.fg_name ? find_color_pixel(dpy, cmap, e.fg_name) : -1;
  // A missing or unknown text colour becomes black, whereas a missing back colour stays missing
  // and makes the attribute transparent.
  e.fg.pixel = fg == -1 ? black : static_cast<unsigned long>(fg);
  long bg = e.bg_name ? find_color_pixel(dpy, cmap, e.bg_name) : -1;
  if (bg == -1 && e.bg_name && *e.bg_name) {
    // A back name that names an image: the image's base colour is the back colour.
    use_base_color = 1;
    // use_base_color brackets this one call; the image's base colour is then taken from
    // Ggil_base_color for the allocation below.
    gui_image *img = find_image(obj, e.bg_name, -1, -1);
    use_base_color = 0;
    if (img) {
      // Without use_back_image the picture only lends its base colour: e.image stays null and
      // is_opaque can still answer yes.
      if (use_back_image) e.image = img;
      char name[32];
      std::snprintf(name, sizeof name, "color%ld", color_counter++);
      XColor base = Ggil_base_color;
      base.flags = DoRed | DoGreen | DoBlue;
      bg = alloc_color(dpy, cmap, name, &base);
      if (bg == -1) {
        GUI_BAD_END(MODULE, "All colorcells allocated and read/write");
        no_colour(e.bg);
        no_colour(e.shadow_in);
        no_colour(e.shadow_out);
        no_colour(e.selected);
        return;
      }
    }
  }
  // The shadow and selection colours are derived from the back colour, so without it they are
  // missing too.
  if (bg == -1) {
    no_colour(e.bg);
    no_colour(e.shadow_in);
    no_colour(e.shadow_out);
    no_colour(e.selected);
    return;
  }
  e.bg.pixel = static_cast<unsigned long>(bg);
  if (!monochrome(dpy)) {
    XColor pair[2] = {e.bg, e.fg};  // asked together: one round trip
    query_colors(dpy, cmap, pair, 2);
    e.bg = pair[0];
    e.fg = pair[1];
    // Works on a copy, so that e.bg keeps the queried colour whatever calc_contrast does to its
    // argument.
    XColor base = e.bg;
    int contrast = calc_contrast(&base, e.bg_name);
    e.shadow_in = e.shadow_out = e.selected = base;
    calcshadowin(dpy, cmap, contrast, &e.shadow_in);
    calcshadowout(dpy, cmap, contrast, &e.shadow_out);
    calcselected(dpy, cmap, contrast, &e.selected);
    // Has to come last, because the assignment from base copied the back colour's pixel into all
    // three. With -2, cell_pixel allocates each one at first use, and a colour nobody draws with
    // takes no cell.
    e.shadow_in.pixel = e.shadow_out.pixel = e.selected.pixel = static_cast<unsigned long>(-2);
    return;
  }
  // Text in the back's own colour would be invisible, so black on black becomes white on black.
  // The outer shadow and the selection take the opposite of the back: black on a white back, white
  // otherwise.
  if (e.bg.pixel == e.fg.pixel) e.fg.pixel = e.fg.pixel == black ? white : black;
  e.shadow_out.pixel = e.selected.pixel = e.bg.pixel == black ? white : black;
  e.shadow_in.pixel = 0;
}

// The entry with its colours computed, for a windowed object and an attribute
// number in range; null otherwise.
static i_attr_rec *coloured(gui_object *obj, int attr, bool report) {
  // The first object that asks supplies the display and colormap; later objects get the stored
  // result without a new computation.
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, nullptr);
  GUI_ASSERT(attr >= 0 && attr < MAX_ATTR_ENTRIES, nullptr);
  i_attr_rec *e = entry_of(attr, report);
  if (e && !(e->flags & IATTR_COLOURS)) calc_pixel_color(obj, *e);
  return e;
}

static long cell_pixel(gui_object *obj, XColor &c) {
  long p = static_cast<long>(c.pixel);
  if (p == -2) {
    char name[32];
    std::snprintf(name, sizeof name, "color%ld", color_counter++);
    p = alloc_color(obj->display, obj->colormap, name, &c);
    // The failure is reported but -1 is not stored, so it does not turn into a lasting missing
    // colour.
    if (p == -1) {
      GUI_BAD_END(MODULE, "All colorcells allocated and read/write");
      return -1;
    }
    c.pixel = static_cast<unsigned long>(p);
  }
  return p;
}

// The answer -1 covers an undeclared attribute, an unknown colour number, a missing colour and a
// failed allocation alike.
long get_pixel(gui_object *obj, int attr, int colour) {
  i_attr_rec *e = coloured(obj, attr, true);
  if (!e) return -1;
  switch (colour) {
    case 1:
      return cell_pixel(obj, e->bg);
    case 2:
      return cell_pixel(obj, e->fg);
    case 3:
      return cell_pixel(obj, e->shadow_in);
    case 4:
      return cell_pixel(obj, e->shadow_out);
    case 5:
      return cell_pixel(obj, e->selected);
    default:
      return -1;
  }
}

// An attribute with a background image counts as not opaque although it may have a back colour. An
// undeclared one answers 0 without a report.
int is_opaque(gui_object *obj, int attr) {
  i_attr_rec *e = coloured(obj, attr, false);
  return e && static_cast<long>(e->bg.pixel) != -1 && !e->image ? -1 : 0;
}

gui_image *get_image(gui_object *obj, int attr) {
  if (attr == -1) return nullptr;
  i_attr_rec *e = coloured(obj, attr, true);
  return e ? e->image : nullptr;
}

static gui_font *entry_font(gui_object *obj, i_attr_rec &e) {
  // Loaded once per shared entry, with fixed as the replacement; a load that gave null is tried
  // again at the next call.
  if (!e.font) {
    e.font = loadfont(obj->display, e.font_name ? e.font_name : "fixed", "fixed");
    e.flags |= IATTR_FONT;
  }
  return e.font;
}

gui_font *get_attr_font(gui_object *obj, int attr) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, nullptr);
  GUI_ASSERT(attr >= 0 && attr < MAX_ATTR_ENTRIES, nullptr);
  i_attr_rec *e = entry_of(attr, false);
  return e ? entry_font(obj, *e) : nullptr;
}

static GC shared_gc(gui_object *obj, bool white) {
  GC &gc = white ? white_gc : black_gc;
  if (!gc) {
    Display *dpy = obj->display;
    gc = creategc(dpy, RootWindow(dpy, DefaultScreen(dpy)),
                  white ? WhitePixel(dpy, DefaultScreen(dpy)) : BlackPixel(dpy, DefaultScreen(dpy)), -1, nullptr);
    if (gc) ++gc_count;
  }
  return gc;
}

// The half-tone image "Compiled: for_50_bits" in the attribute's colours.
static gui_image *half_tone(gui_object *obj, int attr, i_attr_rec &e) {
  // Kept in the shared entry, so the attributes that use this entry share one image, made for
  // whichever of them asked first.
  if (!e.pattern)
    e.pattern = make_image_from_bitmap(obj, attr, for_50_bits.bits, for_50_bits.name, for_50_bits.width,
                                       for_50_bits.height);
  return e.pattern;
}

static GC make_gc(gui_object *obj, int attr, i_attr_rec &e, int kind) {
  Display *dpy = obj->display;
  // X ties a context to the root and depth of the drawable it is made for. Using the root window
  // lets one context serve the windows of that depth on the default screen.
  Drawable d = RootWindow(dpy, DefaultScreen(dpy));
  XFontStruct *font = entry_font(obj, e) ? e.font->font : nullptr;
  long text = cell_pixel(obj, e.fg), back = cell_pixel(obj, e.bg);
  bool mono = monochrome(dpy);
  // The back stays signed so that -1, no background, reaches creategc unchanged; shared_gc passes
  // the same value.
  auto plain = [&](long fg, long bg) {
    return creategc(dpy, d, static_cast<unsigned long>(fg), bg, font);
  };
  // For the kinds that set tiles or stipples directly: XCreateGC reads only the fields whose bit
  // is in the mask, so each field set below needs its bit as well.
  XGCValues v{};
  unsigned long mask = 0;
  if (font) {
    v.font = font->fid;
    mask |= GCFont;
  }
  switch (kind) {
    case 1:
      return plain(text, back);
    case 2:
      if (e.image && e.image->pixmap) {
        // Tiled with the background image, no foreground.
        v.background = static_cast<unsigned long>(text);
        v.tile = e.image->pixmap;
        v.fill_style = FillTiled;
        return XCreateGC(dpy, d, mask | GCBackground | GCTile | GCFillStyle, &v);
      }
      // X fills areas with the foreground, so the back colour goes there and this context can
      // clear an area.
      v.foreground = static_cast<unsigned long>(back);
      v.background = static_cast<unsigned long>(text);
      return XCreateGC(dpy, d, mask | GCForeground | GCBackground, &v);
    case 3:
      // In monochrome the selection is the opposite of the back. With black text on white it is
      // black, so the text has to be drawn in the back's white to stay readable. Kind 4 is the
      // same pair exchanged.
      return plain(mono ? back : text, cell_pixel(obj, e.selected));
    case 4:
      return plain(cell_pixel(obj, e.selected), mono ? back : text);
    case 5:
      if (!mono) return plain(cell_pixel(obj, e.shadow_in), text);
      // Monochrome: the half-tone in the attribute's colours stands for the light edge.
      v.foreground = static_cast<unsigned long>(text);
      v.background = static_cast<unsigned long>(back);
      mask |= GCForeground | GCBackground;
      // If the half-tone cannot be made, the context stays valid and draws solid in the text
      // colour.
      if (gui_image *ht = half_tone(obj, attr, e)) {
        v.tile = ht->pixmap;
        v.fill_style = FillTiled;
        mask |= GCTile | GCFillStyle;
      }
      return XCreateGC(dpy, d, mask, &v);
    case 6:
      return plain(cell_pixel(obj, e.shadow_out), text);
    case 7:
    case 9: {
      // Kind 9 is kind 7 with text and back exchanged, used for drawing the half-tone in the back
      // colour.
      long fg = kind == 7 ? text : back, bg = kind == 7 ? back : text;
      v.foreground = static_cast<unsigned long>(fg);
      mask |= GCForeground | GCStipple | GCFillStyle;
      if (bg != -1) {
        v.background = static_cast<unsigned long>(bg);
        mask |= GCBackground;
      }
      if (gui_image *ht = half_tone(obj, attr, e)) {
        // X requires a stipple of depth 1, hence the mask and not the pixmap. FillStippled paints
        // only where its bits are set and leaves the other pixels alone.
        v.stipple = ht->mask;
        v.fill_style = FillStippled;
      } else {
        // With no stipple to give, both bits must go, or X would read a stipple field that was not
        // filled in; the context then draws solid.
        mask &= ~static_cast<unsigned long>(GCStipple | GCFillStyle);
      }
      return XCreateGC(dpy, d, mask, &v);
    }
    default:
      return nullptr;
  }
}

GC get_gc(gui_object *obj, int attr, int kind) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, nullptr);
  // Black and white do not depend on the attribute, so attr is not even looked at for these two
  // kinds.
  if (kind == 0 || kind == 8) return shared_gc(obj, kind == 8);
  if (kind < 1 || kind > 9) return nullptr;
  i_attr_rec *e = coloured(obj, attr, true);
  if (!e) return nullptr;
  // Kinds 1 to 7 use slots 0 to 6. Kind 8 is shared and needs no slot, so kind 9 takes slot 7.
  GC &slot = e->gcs[kind == 9 ? 7 : kind - 1];
  // A context that could not be made leaves the slot null and is tried again at the next call.
  if (!slot) {
    slot = make_gc(obj, attr, *e, kind);
    if (slot) ++gc_count;
  }
  return slot;
}

GC get_focus_gc(gui_object *obj, int attr) {
  GUI_ASSERT(obj && is_windowed(obj) && obj->display, nullptr);
  long back = get_pixel(obj, attr, 1);
  // Only a black back gets the white context. A missing back, reported as -1, gets the black one.
  bool black_back = back != -1 && static_cast<unsigned long>(back) == BlackPixel(obj->display, DefaultScreen(obj->display));
  return shared_gc(obj, black_back);
}

const char *get_font(int num) {
  for (font_def *f = attr_font_stack; f; f = f->next) {
    if (f->num == num) return f->name;
  }
  return nullptr;
}

int get_font_num(const char *name) {
  for (font_def *f = attr_font_stack; f; f = f->next) {
    if (name && std::strcmp(f->name, name) == 0) return f->num;
  }
  return 0;
}

void get_attr_str(int attr, char *buf) {
  GUI_ASSERT(buf);
  if (attr == -1) {
    std::strcpy(buf, "No attribut");
    return;
  }
  const char *section = "??";
  for (int i = 0; i < section_index; ++i) {
    if (attr >= attr_section[i].first && attr < attr_section[i].first + attr_section[i].count)
      section = attr_section[i].name;
  }
  const char *name = attr >= 0 && attr < MAX_ATTR_ENTRIES && attr_entry[attr].name ? attr_entry[attr].name : "??";
  std::snprintf(buf, ATTR_STR_SIZE, "sec=%s typ=%s [%d]", section, name, attr);
}

void display_attr_stat() {
  std::fprintf(stderr, "Statistical Attributs:\n");
  std::fprintf(stderr, "----------------------\n");
  // attr_index includes the spare and skipped numbers, so this figure can be higher than the
  // number of declared attributes.
  std::fprintf(stderr, "            %d attr sections, %d attr entries\n", section_index, attr_index);
  std::fprintf(stderr, "            %d intern attr entries, %d GC allocated\n", i_attr_index, gc_count);
}

// ---- preference keywords -----------------------------------------------------------

static constexpr char RULE[] = "#-----------------------------------------------------------------------------\n";

// The font number written for an attribute: its FONT_DEF, or -1 for none.
static int written_font(const i_attr_rec &e) {
  // prf_attr_entry reads -1 back as no font. While no FONT_DEF exists 0 is written instead, and
  // get_font finds nothing for it in an empty list, which again means no font.
  if (!e.font_name) return attr_font_stack ? -1 : 0;
  return get_font_num(e.font_name);
}

// The back colour is a parameter of its own so that save_new_screen_back can write a different one
// from that in the table.
static void write_entry(FILE *fp, int index, const attr_entry_rec &a, const char *bg) {
  const i_attr_rec &e = i_attr_entry[a.i_attr];
  std::fprintf(fp, "ATTR_ENTRY %d %s\t\"%s\"\t\"%s\"\t%d\t%d\t%d\n", index, a.name, or_empty(e.fg_name), or_empty(bg),
               written_font(e), a.shadow_in, a.shadow_out);
}

// Like the other keyword handlers, serves both directions: in mode r it takes one declaration from
// args, otherwise it writes out everything of its kind. The answer is -1 for success and 0 for a
// refused declaration.
static int prf_attr_section(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'r') {
    if (count != 1) return 0;
    add_section(args[0].text);
    return -1;
  }
  std::fprintf(fp, "\n%s#\t   <attr>\t<text color>    <back color> <font> <shadin> <shadout>\n%s\n", RULE, RULE);
  for (int s = 0; s < section_index; ++s) {
    std::fprintf(fp, "#------------\nATTR_SECTION %s\n", attr_section[s].name);
    for (int i = 0; i < attr_section[s].count; ++i) {
      const attr_entry_rec &a = attr_entry[attr_section[s].first + i];
      if (a.name) write_entry(fp, i, a, i_attr_entry[a.i_attr].bg_name);
    }
    std::fputc('\n', fp);
  }
  return -1;
}

static int prf_attr_entry(prf_arg *args, int count, FILE *, const char *mode) {
  // Writing is left to prf_attr_section, which puts the entries under their section's heading.
  if (*mode != 'r') return -1;
  if (count < 4) return 0;
  // The number is turned into a name at once, so a FONT_DEF must be read before the entries that
  // use it. A missing, negative or unknown number means no font.
  const char *font = count > 4 && args[4].num >= 0 ? get_font(args[4].num) : nullptr;
  // Turns the 0 for success of add_attr_entry into the -1 that handlers answer; shadows left out
  // become 0.
  return add_attr_entry(args[0].num, args[1].text, args[2].text, args[3].text, font, count > 5 ? args[5].num : 0,
                        count > 6 ? args[6].num : 0) == 0
             ? -1
             : 0;
}

namespace {
struct StyleWord {
  const char *word;
  int style;
};
constexpr StyleWord style_words[] = {
    {"ETCHED_IN", ETCHED_IN}, {"ETCHED_OUT", ETCHED_OUT}, {"NO_SHADOW", NO_SHADOW},
    {"SHADOW_IN", SHADOW_IN}, {"SHADOW_OUT", SHADOW_OUT},
};
}  // namespace

static int prf_shadow_entry(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'r') {
    if (count != 3) return 0;
    int n = args[0].num;
    GUI_ASSERT(n >= 0 && n < MAX_SHADOWS, 0);
    int style = NO_SHADOW;
    for (const StyleWord &w : style_words) {
      // An unknown word keeps NO_SHADOW from the line above, so that row needs no comparison.
      if (w.style != NO_SHADOW && std::strcmp(w.word, args[1].text) == 0) style = w.style;
    }
    // Bit 8 marks the shadow as declared for get_shad_attr and for the writing below; the reported
    // mark is carried over.
    shadow_entry[n] = {8, style, args[2].num, shadow_entry[n].reported};
    return -1;
  }
  std::fprintf(fp, "\n%s\n", RULE);
  for (int n = 0; n < MAX_SHADOWS; ++n) {
    const shadow_rec &s = shadow_entry[n];
    if (!(s.flags & 8)) continue;
    const char *word = "NO_SHADOW";
    for (const StyleWord &w : style_words) {
      if (w.style == s.style) word = w.word;
    }
    std::fprintf(fp, "SHADOW_ENTRY %d\t%s\t%d\n", n, word, s.thickness);
  }
  return -1;
}

static int prf_font_def(prf_arg *args, int count, FILE *fp, const char *mode) {
  if (*mode == 'r') {
    if (count != 2) return 0;
    // Walking with a pointer to the link lets a new font be appended without a special case for
    // the empty list, and keeps the order of declaration for writing. A number already defined
    // gets the new name in place; attributes declared earlier hold copies of the old name and do
    // not change.
    font_def **tail = &attr_font_stack;
    for (; *tail; tail = &(*tail)->next) {
      if ((*tail)->num == args[0].num) {
        replace((*tail)->name, strdup(args[1].text));
        return -1;
      }
    }
    auto *f = static_cast<font_def *>(std::malloc(sizeof(font_def)));
    if (!f) return 0;
    *f = {nullptr, args[0].num, strdup(args[1].text)};
    *tail = f;
    return -1;
  }
  std::fprintf(fp, "\n%s\n", RULE);
  for (font_def *f = attr_font_stack; f; f = f->next) std::fprintf(fp, "FONT_DEF %d \"%s\"\n", f->num, f->name);
  return -1;
}

int save_new_screen_back(FILE *fp) {
  int s = get_object_index("SCREEN");
  // Having nothing to write is also a success.
  if (!new_screen_back || s < 0) return -1;
  std::fprintf(fp, "%s\nATTR_SECTION SCREEN\n", RULE);
  const attr_entry_rec &a = attr_entry[attr_section[s].first];
  if (attr_section[s].count > 0 && a.name) write_entry(fp, 0, a, new_screen_back);
  return -1;
}

// Empties the four tables, their names freed; contexts and patterns made are
// forgotten, not freed.
static void clear_tables() {
  // The names must be freed before the memset calls below, which wipe the only pointers to them.
  for (int i = 0; i < section_index; ++i) replace(attr_section[i].name, nullptr);
  for (attr_entry_rec &a : attr_entry) replace(a.name, nullptr);
  for (i_attr_rec &e : i_attr_entry) {
    replace(e.fg_name, nullptr);
    replace(e.bg_name, nullptr);
    replace(e.font_name, nullptr);
  }
  std::memset(attr_section, 0, sizeof attr_section);
  std::memset(attr_entry, 0, sizeof attr_entry);
  std::memset(i_attr_entry, 0, sizeof i_attr_entry);
  std::memset(shadow_entry, 0, sizeof shadow_entry);
  section_index = attr_index = i_attr_index = 0;
  cur_section = -1;
  replace(new_screen_back, nullptr);
}

void reset_attr_tables() {
  // clear_tables leaves the font list alone; only this function empties it too.
  clear_tables();
  while (font_def *f = attr_font_stack) {
    attr_font_stack = f->next;
    std::free(f->name);
    std::free(f);
  }
}

int init_attr() {
  clear_tables();
  // The letters describe the arguments in order, and the handlers depend on them: where N stands
  // they read num, where M stands they read text. Changing a string means changing the handler
  // with it.
  if (!xaddmc("ATTR_ENTRY", "NMMMNNN", prf_attr_entry)) return 0;
  if (!xaddmc("ATTR_SECTION", "M", prf_attr_section)) return 0;
  if (!xaddmc("SHADOW_ENTRY", "NMN", prf_shadow_entry)) return 0;
  if (!xaddmc("FONT_DEF", "NM", prf_font_def)) return 0;
  return -1;
}
