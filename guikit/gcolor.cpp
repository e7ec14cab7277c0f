#include "guikit/gcolor.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "guikit/glib.h"
#include "guikit/gmisc.h"
#include "guikit/greport.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

// Xlib's request and reply layouts, last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

static constexpr int MODULE = 808;
static constexpr int MATCH_MODULE = 897;
static constexpr int TABLE_SIZE = 400;  // hini(400): 201 chains
static constexpr unsigned short RGB_FLAGS = DoRed | DoGreen | DoBlue;

gui_color *color_stack = nullptr;
htab *color_htable = nullptr;
int pixel_usage[256];
long color_count = 0;
XColor last_color;
int Ggil_change_image = PUT_IMAGE;
XColor Ggil_old_color, Ggil_new_color;

// The basic icon colours, by number.
static constexpr unsigned short basic_colors[16][3] = {
    {0, 0, 0},          {0xBF00, 0, 0},      {0, 0xBF00, 0},      {0xBF00, 0xBF00, 0},
    {0, 0, 0xBF00},     {0xBF00, 0, 0xBF00}, {0, 0xBF00, 0xBF00}, {0xC000, 0xC000, 0xC000},
    {0x8000, 0x8000, 0x8000}, {0xFF00, 0, 0},      {0, 0xFF00, 0},      {0xFF00, 0xFF00, 0},
    {0, 0, 0xFF00},     {0xFF00, 0, 0xFF00}, {0, 0xFF00, 0xFF00}, {0xFF00, 0xFF00, 0xFF00},
};

void *get_color_def_str(void *record) { return static_cast<gui_color *>(record)->key; }

int init_color() {
  forget_fixed_colors();
  color_count = 0;
  std::memset(pixel_usage, 0, sizeof pixel_usage);
  color_htable = hini(TABLE_SIZE, -1, get_color_def_str);
  if (!color_htable) {
    GUI_BAD_END(MODULE, "Can't allocate space for colors data.");
    return 0;
  }
  return -1;
}

static bool monochrome(Display *dpy) { return one_depth_mode || DefaultDepth(dpy, DefaultScreen(dpy)) == 1; }

static void count_use(unsigned long pixel) {
  if (pixel <= 255) ++pixel_usage[pixel];
}

static void set_rgb(XColor *c, unsigned short r, unsigned short g, unsigned short b) {
  c->red = r;
  c->green = g;
  c->blue = b;
}

static void scale_8bit(XColor *c) {
  if (c->red < 256) c->red = static_cast<unsigned short>(c->red * 256);
  if (c->green < 256) c->green = static_cast<unsigned short>(c->green * 256);
  if (c->blue < 256) c->blue = static_cast<unsigned short>(c->blue * 256);
}

// The nearest record to the colour, the newest of equal ones; null when none.
static gui_color *nearest_record(unsigned short r, unsigned short g, unsigned short b) {
  gui_color *best = nullptr;
  int best_distance = 65535;
  for (gui_color *c = color_stack; c; c = c->next) {
    int d = (std::abs(c->red - r) + std::abs(c->green - g) + std::abs(c->blue - b)) / 3;
    if (d < best_distance) {
      best_distance = d;
      best = c;
    }
  }
  return best;
}

// The answers kept for cells that cannot change: in the default colormap of a static
// visual (true colour, static colour, static grey) the colour of every pixel made of
// the visual's masks is fixed for the connection's life, and a colour name always
// parses to the same value. Screens opened later then ask the server nothing for the
// colours and names it has already answered.
namespace {
struct fixed_answers {
  Display *dpy = nullptr;
  Colormap cmap = 0;
  std::unordered_map<unsigned long, XColor> cells;
  std::unordered_map<std::string, XColor> names;
};
fixed_answers answers;
}  // namespace

void forget_fixed_colors() { answers = fixed_answers{}; }

// The kept answers of that colormap, or null when its cells may change.
static fixed_answers *answers_of(Display *dpy, Colormap cmap) {
  if (!dpy || gui_display_gone) return nullptr;
  const int scr = DefaultScreen(dpy);
  if (cmap != DefaultColormap(dpy, scr)) return nullptr;
  const int visual_class = DefaultVisual(dpy, scr)->c_class;
  if (visual_class != TrueColor && visual_class != StaticColor && visual_class != StaticGray) return nullptr;
  if (answers.dpy != dpy || answers.cmap != cmap) answers = fixed_answers{dpy, cmap, {}, {}};
  return &answers;
}

// A pixel the visual can show: every bit within its masks (a static grey or static
// colour visual, without masks, takes the pixels of its colormap's size).
static bool valid_pixel(Display *dpy, unsigned long pixel) {
  const Visual *v = DefaultVisual(dpy, DefaultScreen(dpy));
  const unsigned long masks = v->red_mask | v->green_mask | v->blue_mask;
  if (masks) return (pixel & ~masks) == 0;
  return pixel < static_cast<unsigned long>(v->map_entries);
}

void query_colors(Display *dpy, Colormap cmap, XColor *colors, int count) {
  fixed_answers *kept = answers_of(dpy, cmap);
  if (kept) {
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = kept->cells.count(colors[i].pixel) != 0;
    if (all) {
      for (int i = 0; i < count; ++i) {
        const XColor &known = kept->cells[colors[i].pixel];
        colors[i].red = known.red;
        colors[i].green = known.green;
        colors[i].blue = known.blue;
        colors[i].flags = known.flags;
      }
      return;
    }
  }
  XQueryColors(dpy, cmap, colors, count);
  if (!kept || gui_display_gone) return;
  for (int i = 0; i < count; ++i)
    if (valid_pixel(dpy, colors[i].pixel)) kept->cells[colors[i].pixel] = colors[i];
}

// Black and white, whose values every colour database gives alike, are known here:
// the X library's first parse of any other name sets up its colour management
// (three exchanges with the server and some half a millisecond of a start-up).
static bool basic_color(const char *name, XColor *color) {
  static constexpr struct {
    const char *name;
    unsigned short value;
  } basic[] = {{"black", 0}, {"white", 0xFFFF}};
  for (const auto &b : basic)
    if (strcasecmp(name, b.name) == 0) {
      color->red = color->green = color->blue = b.value;
      color->flags = DoRed | DoGreen | DoBlue;
      return true;
    }
  return false;
}

int parse_color(Display *dpy, Colormap cmap, const char *name, XColor *color) {
  if (name && basic_color(name, color)) return 1;
  fixed_answers *kept = answers_of(dpy, cmap);
  if (kept) {
    if (auto known = kept->names.find(name); known != kept->names.end()) {
      *color = known->second;
      return 1;
    }
  }
  if (!XParseColor(dpy, cmap, name, color)) return 0;
  if (kept && !gui_display_gone) kept->names.emplace(name, *color);
  return 1;
}

// A new record at the head of the list and in the table; null on failure.
static gui_color *add_record(const char *name, unsigned short r, unsigned short g, unsigned short b,
                             unsigned long pixel, const char *key) {
  auto *rec = static_cast<gui_color *>(oku_malloc(sizeof(gui_color)));
  char *name_copy = merge_str(name, nullptr);
  char *key_copy = merge_str(key, nullptr);
  bool made = rec && name_copy && key_copy;
  if (made) {
    *rec = gui_color{color_stack, name_copy, static_cast<uint32_t>(pixel), r, g, b, key_copy};
    made = hinsx(color_htable, rec, "color") == 0;
  }
  if (!made) {
    if (rec) xmfree(rec);
    if (name_copy) xmfree(name_copy);
    if (key_copy) xmfree(key_copy);
    GUI_BAD_END(MODULE, "Can't add color entry.");
    return nullptr;
  }
  color_stack = rec;
  return rec;
}

// The key of a colour's record: its channels as asked for.
static void color_key(char (&key)[32], unsigned short r, unsigned short g, unsigned short b) {
  std::snprintf(key, sizeof key, "%X:%X:%X", r, g, b);
}

// What follows the server's answer to a colour that no record holds (r, g and b as
// the caller gave them, color as asked for and as answered): the cell given, or
// when none, the nearest colour held; recorded under the key.
static long take_answer(Display *dpy, Colormap cmap, const char *name, XColor *color, unsigned short r,
                        unsigned short g, unsigned short b, const char *key, bool given) {
  unsigned long pixel;
  if (given) {
    pixel = color->pixel;
    // The cell's colour as the server gave it, which is what it answers when asked
    // about the pixel: in a colormap whose cells cannot change, that later question
    // (the shades of a back colour, the white pixel) needs no exchange.
    if (fixed_answers *kept = answers_of(dpy, cmap)) kept->cells[pixel] = *color;
    if (Ggil_change_image != PUT_IMAGE) {
      count_use(pixel);
      return static_cast<long>(pixel);
    }
  } else {
    errno = 0;  // left by the X connection's reads; no system call failed here
    gui_color *nearest = nearest_record(r, g, b);
    if (!nearest) {
      GUI_BAD_END(MODULE, "Can't alloc a color\n");
      return -1;
    }
    pixel = nearest->pixel;
    OKU_LOG(80, MODULE, 0, "Bound color %s (%X, %X, %X) on %s (%X, %X, %X) (pixel=%d)\n", name ? name : "", r, g,
            b, nearest->name, nearest->red, nearest->green, nearest->blue, static_cast<int>(pixel));
  }
  gui_color *rec = add_record(name ? name : "", r, g, b, pixel, key);
  if (!rec) return -1;
  set_rgb(color, r, g, b);
  color->pixel = pixel;
  count_use(pixel);
  return static_cast<long>(pixel);
}

long alloc_color(Display *dpy, Colormap cmap, const char *name, XColor *color) {
  GUI_ASSERT(dpy && color, -1);
  const unsigned short r = color->red, g = color->green, b = color->blue;
  if (Ggil_change_image != PUT_IMAGE) change_color(color);
  char key[32];
  color_key(key, r, g, b);
  if (auto *rec = static_cast<gui_color *>(hlec(color_htable, key))) {
    set_rgb(color, rec->red, rec->green, rec->blue);
    color->pixel = rec->pixel;
    count_use(rec->pixel);
    return rec->pixel;
  }
  color->flags = RGB_FLAGS;
  return take_answer(dpy, cmap, name, color, r, g, b, key, XAllocColor(dpy, cmap, color) != 0);
}

// ---- colours asked for at once ----

namespace {

// The answers being awaited: those of the requests numbered first to first + count - 1.
struct AwaitedColors {
  unsigned long first;
  int count;
  XColor *colors;
  bool *given;
};

// Takes an answer to one of the awaited requests. No cell to be had is an answer
// (XAllocColor reports no error for it either); any other error goes on to the
// connection's error handler.
Bool take_color_reply(Display *dpy, xReply *rep, char *buf, int len, XPointer data) {
  auto *awaited = reinterpret_cast<AwaitedColors *>(data);
  const unsigned long seq = dpy->last_request_read;
  if (seq < awaited->first || seq - awaited->first >= static_cast<unsigned long>(awaited->count)) return False;
  const auto i = static_cast<int>(seq - awaited->first);
  if (rep->generic.type == X_Error) {
    awaited->given[i] = false;
    return reinterpret_cast<xError *>(rep)->errorCode == BadAlloc ? True : False;
  }
  xAllocColorReply reply;
  const auto *got = reinterpret_cast<const xAllocColorReply *>(
      _XGetAsyncReply(dpy, reinterpret_cast<char *>(&reply), rep, buf, len, 0, True));
  XColor &c = awaited->colors[i];
  c.pixel = got->pixel;
  set_rgb(&c, got->red, got->green, got->blue);
  awaited->given[i] = true;
  return True;
}

}  // namespace

// XAllocColor for each colour, its requests sent together and their answers awaited
// once: given[i] tells whether colors[i] got a cell (its pixel and values are then
// the server's, as XAllocColor leaves them).
static void alloc_colors_at_once(Display *dpy, Colormap cmap, XColor *colors, bool *given, int count) {
  if (count <= 0) return;
  LockDisplay(dpy);
  // The number the next request gets: an answer to an earlier one is not taken.
  AwaitedColors awaited{dpy->request + 1, count, colors, given};
  _XAsyncHandler async;
  async.next = dpy->async_handlers;
  async.handler = take_color_reply;
  async.data = reinterpret_cast<XPointer>(&awaited);
  dpy->async_handlers = &async;
  for (int i = 0; i < count; ++i) {
    given[i] = false;
    xAllocColorReq *req;
    GetReq(AllocColor, req);
    req->cmap = static_cast<CARD32>(cmap);
    req->red = colors[i].red;
    req->green = colors[i].green;
    req->blue = colors[i].blue;
  }
  // One request whose answer is waited for: the answers before it have come by then.
  xReq *last;
  GetEmptyReq(GetInputFocus, last);
  (void)last;
  xGetInputFocusReply focus;
  _XReply(dpy, reinterpret_cast<xReply *>(&focus), 0, xTrue);
  DeqAsyncHandler(dpy, &async);
  UnlockDisplay(dpy);
  SyncHandle();
}

int alloc_def_colors() {
  GUI_ASSERT(global_rootid && global_rootid->display, -1);
  Display *const dpy = global_rootid->display;
  const Colormap cmap = global_rootid->colormap;
  constexpr int kCount = static_cast<int>(std::size(basic_colors));
  // The colours that no record holds are asked for at once: one wait for all the
  // answers instead of one per colour. They are then taken in order, as one by one.
  XColor asked[kCount];
  bool given[kCount] = {};
  char keys[kCount][32];
  int asked_at[kCount];  // each colour's place among those asked for, -1 when held
  int count = 0;
  for (int i = 0; i < kCount; ++i) {
    color_key(keys[i], basic_colors[i][0], basic_colors[i][1], basic_colors[i][2]);
    asked_at[i] = -1;
    if (hlec(color_htable, keys[i])) continue;
    XColor &c = asked[count];
    c = XColor{};
    set_rgb(&c, basic_colors[i][0], basic_colors[i][1], basic_colors[i][2]);
    if (Ggil_change_image != PUT_IMAGE) change_color(&c);
    c.flags = RGB_FLAGS;
    asked_at[i] = count++;
  }
  alloc_colors_at_once(dpy, cmap, asked, given, count);
  for (int i = 0; i < kCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "basic_ico_color%d", i);
    const unsigned short r = basic_colors[i][0], g = basic_colors[i][1], b = basic_colors[i][2];
    long pixel;
    if (const int k = asked_at[i]; k >= 0) {
      pixel = take_answer(dpy, cmap, name, &asked[k], r, g, b, keys[i], given[k]);
    } else {
      XColor c{};
      set_rgb(&c, r, g, b);
      c.flags = RGB_FLAGS;
      pixel = alloc_color(dpy, cmap, name, &c);
    }
    if (pixel == -1) OKU_LOG(20, MODULE, 0, "Can't allocate %s", name);
  }
  return -1;
}

long find_color_pixel(Display *dpy, Colormap cmap, const char *name) {
  GUI_ASSERT(dpy, -1);
  if (!name || !*name) return -1;  // a transparent colour
  if (Ggil_change_image == PUT_IMAGE)
    for (gui_color *rec = color_stack; rec; rec = rec->next)
      if (std::strcmp(rec->name, name) == 0) {
        last_color.pixel = rec->pixel;
        set_rgb(&last_color, rec->red, rec->green, rec->blue);
        return rec->pixel;
      }
  XColor parsed{};
  if (!parse_color(dpy, cmap, name, &parsed)) {
    errno = 0;  // left by the X connection's reads
    OKU_LOG(80, MODULE, 0, "Can't parse color : %s\n", name);
    return -1;
  }
  set_rgb(&last_color, parsed.red, parsed.green, parsed.blue);
  if (monochrome(dpy)) {
    last_color.pixel = calc_bw_pixel(dpy, &parsed, name);
    return static_cast<long>(last_color.pixel);
  }
  XColor wanted = parsed;
  long pixel = alloc_color(dpy, cmap, name, &wanted);
  if (pixel == -1) {
    OKU_LOG(20, MODULE, 0, "No cell for color %s: black or white taken", name);
    return static_cast<long>(calc_bw_pixel(dpy, &parsed, name));
  }
  last_color.pixel = static_cast<unsigned long>(pixel);
  return pixel;
}

long find_rgb_pixel(Display *dpy, Colormap cmap, XColor *color) {
  GUI_ASSERT(dpy && color, -1);
  scale_8bit(color);
  color->flags = RGB_FLAGS;
  if (monochrome(dpy)) return static_cast<long>(calc_bw_pixel(dpy, color, nullptr));
  char name[32];
  std::snprintf(name, sizeof name, "color%ld", color_count++);
  XColor wanted = *color;
  long pixel = alloc_color(dpy, cmap, name, &wanted);
  return pixel != -1 ? pixel : static_cast<long>(calc_bw_pixel(dpy, color, name));
}

unsigned long calc_bw_pixel(Display *dpy, XColor *color, const char *name) {
  int screen = DefaultScreen(dpy);
  return calc_contrast(color, name) < DARK_CONTRAST ? BlackPixel(dpy, screen) : WhitePixel(dpy, screen);
}

// The contrast of 16-bit channels.
static int contrast_of(const XColor *c, int *luminance, int *intensity) {
  *luminance = static_cast<int>(0.299 * c->red + 0.587 * c->green + 0.114 * c->blue);
  *intensity = (c->red + c->green + c->blue) / 3;
  return (25 * *intensity + 75 * *luminance) / 100;
}

static const char *contrast_class(int contrast) {
  return contrast < DARK_CONTRAST ? "dark" : contrast > LIGHT_CONTRAST ? "light" : "medium";
}

int calc_contrast(XColor *color, const char *name) {
  GUI_ASSERT(color, 0);
  scale_8bit(color);
  int luminance, intensity;
  int contrast = contrast_of(color, &luminance, &intensity);
  OKU_LOG(80, MODULE, 0, "Color %s (%d, %d, %d) is %s (luminance=%d, intensity=%d, contrast = %d)",
          name ? name : "", color->red, color->green, color->blue, contrast_class(contrast), luminance, intensity,
          contrast);
  return contrast;
}

// A derived channel from the back colour's channel c and the white pixel's w.
using derive_fn = long (*)(long c, long w);
struct derived_colour {
  derive_fn dark, medium, light;
};
static constexpr derived_colour shadow_in = {
    [](long c, long) { return c + (65535 - c) * 70 / 100; },
    [](long c, long w) { return std::min(std::max(c, w / 5) * 140 / 100, w); },
    [](long c, long) { return c - c / 5; },
};
static constexpr derived_colour shadow_out = {
    [](long c, long) { return c + (65535 - c) * 40 / 100; },
    [](long c, long) { return (c % 65535) / 2; },  // a full channel gives 0
    [](long c, long) { return c - c * 55 / 100; },
};
static constexpr derived_colour selected = {
    [](long c, long) { return c + (65535 - c) / 4; },
    [](long c, long) { return c * 85 / 100; },
    [](long c, long) { return c - c / 10; },
};

static void derive(Display *dpy, Colormap cmap, derive_fn fn, XColor *color) {
  XColor white{};
  white.red = white.green = white.blue = 65535;
  if (dpy) {
    white.pixel = WhitePixel(dpy, DefaultScreen(dpy));
    query_colors(dpy, cmap, &white, 1);
  }
  color->red = static_cast<unsigned short>(fn(color->red, white.red));
  color->green = static_cast<unsigned short>(fn(color->green, white.green));
  color->blue = static_cast<unsigned short>(fn(color->blue, white.blue));
}

static derive_fn by_class(const derived_colour &d, int contrast) {
  return contrast < DARK_CONTRAST ? d.dark : contrast > LIGHT_CONTRAST ? d.light : d.medium;
}

void calcshadowin(Display *dpy, Colormap cmap, int contrast, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, by_class(shadow_in, contrast), color);
}
void calcshadowout(Display *dpy, Colormap cmap, int contrast, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, by_class(shadow_out, contrast), color);
}
void calcselected(Display *dpy, Colormap cmap, int contrast, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, by_class(selected, contrast), color);
}
void medium_calcshadowin(Display *dpy, Colormap cmap, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, shadow_in.medium, color);
}
void medium_calcshadowout(Display *dpy, Colormap cmap, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, shadow_out.medium, color);
}
void medium_calcselected(Display *dpy, Colormap cmap, XColor *color) {
  GUI_ASSERT(color);
  derive(dpy, cmap, selected.medium, color);
}

void interpolate_color(const XColor *source, const XColor *target, XColor *result) {
  GUI_ASSERT(source && target && result);
  int lum, inten;
  const long k_source = contrast_of(source, &lum, &inten);
  const long k_target = contrast_of(target, &lum, &inten);
  auto channel = [&](unsigned short t) {
    return static_cast<unsigned short>(std::clamp(k_source + std::max(0L, t - k_target), 0L, 65535L));
  };
  set_rgb(result, channel(target->red), channel(target->green), channel(target->blue));
}

void change_color(XColor *color) {
  GUI_ASSERT(color);
  if (Ggil_change_image == CHANGE_ONE_COLOR) {
    if (color->red == Ggil_old_color.red && color->green == Ggil_old_color.green &&
        color->blue == Ggil_old_color.blue)
      set_rgb(color, Ggil_new_color.red, Ggil_new_color.green, Ggil_new_color.blue);
  } else if (Ggil_change_image == REPAINT_IMAGE) {
    XColor source = *color;
    interpolate_color(&source, &Ggil_new_color, color);
  }
}

void get_last_color_struct(XColor *color) {
  GUI_ASSERT(color);
  *color = last_color;
}

int free_pixel_in_stack(unsigned long pixel) {
  for (gui_color **at = &color_stack; *at; at = &(*at)->next) {
    gui_color *rec = *at;
    if (rec->pixel != pixel) continue;
    *at = rec->next;
    hsup(color_htable, rec->key);
    xmfree(rec->name);
    xmfree(rec->key);
    xmfree(rec);
    return -1;
  }
  return 0;
}

int load_colormap(Display *dpy, Colormap cmap) {
  GUI_ASSERT(dpy, 0);
  char path[EXPAND_BUFSIZE];
  if (expand_filename("rgbcolormap", path, pathimage, nullptr) != 0) return 0;
  FILE *fp = std::fopen(path, "r");
  if (!fp) return 0;
  char line[1024];
  while (std::fgets(line, sizeof line, fp)) {
    unsigned r, g, b;
    if (line[0] == '#' || std::sscanf(line, "%u %u %u", &r, &g, &b) != 3) continue;
    XColor c{};
    c.red = static_cast<unsigned short>(r * 256);
    c.green = static_cast<unsigned short>(g * 256);
    c.blue = static_cast<unsigned short>(b * 256);
    c.flags = RGB_FLAGS;
    XAllocColor(dpy, cmap, &c);  // a cell that cannot be had is left out
  }
  std::fclose(fp);
  return -1;
}

// The palette of the best-pixel search, set up at its first use.
static int number_colors = 0;
static Colormap palette_map;
static XColor *colors = nullptr;
static unsigned char *not_used = nullptr;
static int last_index = 0;
static unsigned short last_red, last_green, last_blue;

static bool setup_palette(Display *dpy) {
  int screen = DefaultScreen(dpy);
  int depth = DefaultDepth(dpy, screen);
  number_colors = depth >= 8 ? 256 : 1 << depth;
  palette_map = DefaultColormap(dpy, screen);
  colors = static_cast<XColor *>(oku_malloc(static_cast<unsigned>(number_colors * sizeof(XColor))));
  not_used = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(number_colors)));
  if (!colors || !not_used) {
    if (colors) xmfree(colors);
    if (not_used) xmfree(not_used);
    colors = nullptr;
    not_used = nullptr;
    GUI_BAD_END(MATCH_MODULE, "Memory allocation failed");
    return false;
  }
  load_colormap(dpy, palette_map);
  for (int i = 0; i < number_colors; ++i) {
    colors[i].pixel = static_cast<unsigned long>(i);
    colors[i].flags = RGB_FLAGS;
  }
  XQueryColors(dpy, palette_map, colors, number_colors);
  std::memset(not_used, 255, static_cast<std::size_t>(number_colors));
  last_index = 0;
  last_red = colors[0].red;
  last_green = colors[0].green;
  last_blue = colors[0].blue;
  return true;
}

void xbestpixel(Display *dpy, XColor *color) {
  GUI_ASSERT(dpy && color);
  if (!colors && !setup_palette(dpy)) return;
  if (color->red != last_red || color->green != last_green || color->blue != last_blue) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < number_colors; ++i) {
      long d = std::labs(static_cast<long>(colors[i].red) - color->red) +
               std::labs(static_cast<long>(colors[i].green) - color->green) +
               std::labs(static_cast<long>(colors[i].blue) - color->blue);
      if (best_distance < 0 || d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    if (not_used[best]) {
      XColor held = colors[best];
      held.flags = RGB_FLAGS;
      XAllocColor(dpy, palette_map, &held);
      not_used[best] = 0;
    }
    last_index = best;
    last_red = colors[best].red;
    last_green = colors[best].green;
    last_blue = colors[best].blue;
  }
  color->pixel = colors[last_index].pixel;
}
