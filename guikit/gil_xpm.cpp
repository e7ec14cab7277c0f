#include "guikit/gil_xpm.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "guikit/gimage.h"
#include "guikit/greport.h"

static constexpr int MODULE = 835;

const char *const visual_keys[5] = {"s", "m", "g4", "g", "c"};

static inline int next_char(gil_file *f) { return getc_unlocked(f->stream); }
static inline void push_back(gil_file *f, int c) {
  if (c != EOF) ungetc(c, f->stream);
}
static inline bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
static inline bool ends_word(int c) { return c == EOF || c == '"' || is_space(c); }

int get_goodkey(Display *dpy) {
  int scr = DefaultScreen(dpy);
  if (DefaultDepth(dpy, scr) == 1 || one_depth_mode) return XPM_KEY_M;
  Visual *v = DefaultVisual(dpy, scr);
  if (v->c_class > GrayScale) return XPM_KEY_C;
  if (v->map_entries == 4) return XPM_KEY_G4;
  if (v->map_entries == 2) return XPM_KEY_M;
  return XPM_KEY_G;
}

int xpm_next_word(gil_file *f, std::string &word) {
  word.clear();
  int c;
  do c = next_char(f);
  while (c == '"' || is_space(c));
  while (!ends_word(c)) {
    if (c == ',') {
      int d = next_char(f);
      push_back(f, d);
      if (!ends_word(d)) word.push_back(',');
    } else {
      word.push_back(static_cast<char>(c));
    }
    c = next_char(f);
  }
  push_back(f, c);
  return c == '\n' || c == EOF ? 0 : -1;
}

void xpm_parse_comment(gil_file *f) {
  int c = next_char(f);
  if (c != '*') {
    push_back(f, c);
    return;
  }
  do c = next_char(f);
  while (c != '*' && c != EOF);
  if (c == EOF) return;
  c = next_char(f);
  if (c != '/') push_back(f, c);
}

int xpm_next_string(gil_file *f, int flag) {
  int c;
  if (flag) {
    do c = next_char(f);
    while (c != '"' && c != EOF);
    if (c == EOF) return 0;
  }
  for (;;) {
    c = next_char(f);
    if (c == '"') return -1;
    if (c == EOF) return 0;
    if (c == '/') xpm_parse_comment(f);
  }
}

int atoui(const char *text, size_t length, unsigned *result) {
  uint64_t v = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      *result = 0;
      return -1;
    }
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    if (v > 0xffffffffu) v = 0xffffffffu;
  }
  *result = static_cast<unsigned>(v);
  return -1;
}

int xpm_next_uint(gil_file *f, unsigned *result) {
  std::string w;
  if (!xpm_next_word(f, w)) return 0;
  return atoui(w.data(), w.size(), result);
}

// The next word of the current string; 0 at its closing double quote (consumed) or
// when there is no word.
static int line_word(gil_file *f, std::string &word) {
  int c;
  do c = next_char(f);
  while (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r');
  if (c == '"') return 0;
  push_back(f, c);
  return xpm_next_word(f, word);
}

// The key index a word names: it equals the beginning of a key over its length.
static int key_index(const std::string &w) {
  if (w.empty()) return -1;
  for (int k = 0; k < 5; ++k)
    if (std::strncmp(visual_keys[k], w.c_str(), w.size()) == 0) return k;
  return -1;
}

static char *copy_text(const std::string &s) {
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.data(), s.size() + 1);
  return p;
}

// One colour line, after its opening quote: the key characters, then key words and
// colour words to the end of the line.
static bool read_color_line(gil_file *f, gil_color *entry, int cpp, int goodkey) {
  char key[GIL_MAX_CPP + 1] = {};
  for (int i = 0; i < cpp; ++i) {
    int c = next_char(f);
    if (c == EOF) {
      errstr = "Colour line cut short";
      return false;
    }
    key[i] = static_cast<char>(c);
  }
  entry->key = static_cast<char *>(std::malloc(GIL_MAX_CPP + 1));
  if (!entry->key) {
    errstr = "Ran out of memory";
    return false;
  }
  std::memcpy(entry->key, key, sizeof key);
  std::string name, w;
  bool final_color = false, had_key = false, named = false;
  while (line_word(f, w)) {
    int k = key_index(w);
    if (k < 0) {
      if (named) name += ' ';
      name += w;
      named = true;
      continue;
    }
    had_key = true;
    std::string color;
    if (!line_word(f, color)) break;
    if (!final_color) {
      name = color;
      named = true;
      if (k >= goodkey) final_color = true;
    }
  }
  if (!had_key) {
    errstr = "Colour line without key";
    return false;
  }
  entry->name = copy_text(name);
  if (!entry->name) {
    errstr = "Ran out of memory";
    return false;
  }
  return true;
}

// Reads n raw characters of a row; false when the file ends first.
static bool read_row(gil_file *f, char *row, size_t n) {
  return std::fread(row, 1, n, f->stream) == n;
}

int simple_fill_impixels(gil_file *f, gil_data *data) {
  int32_t table[256];
  for (int32_t &t : table) t = -1;  // no colour
  for (int32_t i = 0; i < data->ncolors; ++i)
    table[static_cast<unsigned char>(data->colors[i].key[0])] = i;
  if (!xpm_next_string(f, 0)) {
    errstr = "No pixel row";
    return 0;
  }
  size_t w = static_cast<size_t>(data->width);
  std::vector<char> row(w);
  uint32_t *out = data->pixels;
  for (int32_t y = 0; y < data->height; ++y) {
    if (!read_row(f, row.data(), w)) {
      errstr = "Pixel row cut short";
      return 0;
    }
    for (size_t x = 0; x < w; ++x) {
      int32_t idx = table[static_cast<unsigned char>(row[x])];
      if (idx < 0) {
        errstr = "Pixel names no colour";
        return 0;
      }
      *out++ = static_cast<uint32_t>(idx);
    }
    if (y + 1 < data->height && !xpm_next_string(f, 1)) break;
  }
  return -1;
}

// Keys of several characters looked up through an open-addressed table built once
// per image; the first entry of an equal key wins, as a search from the first
// entry would give.
namespace {
class KeyTable {
 public:
  KeyTable(const gil_data *data, int cpp) : cpp_(cpp) {
    size_t cap = 16;
    while (cap < static_cast<size_t>(data->ncolors) * 2) cap *= 2;
    slots_.assign(cap, Slot{0, -1});
    mask_ = cap - 1;
    for (int32_t i = 0; i < data->ncolors; ++i) {
      uint64_t k = pack(data->colors[i].key);
      size_t h = hash(k);
      while (slots_[h].index >= 0 && slots_[h].key != k) h = (h + 1) & mask_;
      if (slots_[h].index < 0) slots_[h] = Slot{k, i};
    }
  }
  int32_t find(const char *chars) const {
    uint64_t k = pack(chars);
    size_t h = hash(k);
    while (slots_[h].index >= 0) {
      if (slots_[h].key == k) return slots_[h].index;
      h = (h + 1) & mask_;
    }
    return -1;
  }

 private:
  struct Slot {
    uint64_t key;
    int32_t index;
  };
  uint64_t pack(const char *chars) const {
    uint64_t k = 0;
    std::memcpy(&k, chars, static_cast<size_t>(cpp_));
    return k;
  }
  size_t hash(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
  int cpp_;
  size_t mask_ = 0;
  std::vector<Slot> slots_;
};
}  // namespace

int fill_impixels(gil_file *f, gil_data *data, int cpp) {
  if (!xpm_next_string(f, 0)) {
    errstr = "No pixel row";
    return 0;
  }
  KeyTable keys(data, cpp);
  size_t n = static_cast<size_t>(data->width) * static_cast<size_t>(cpp);
  std::vector<char> row(n);
  uint32_t *out = data->pixels;
  for (int32_t y = 0; y < data->height; ++y) {
    if (!read_row(f, row.data(), n)) {
      errstr = "Pixel row cut short";
      return 0;
    }
    const char *p = row.data();
    int32_t prev = -1;
    for (int32_t x = 0; x < data->width; ++x, p += cpp) {
      if (prev < 0 || std::memcmp(p, data->colors[prev].key, static_cast<size_t>(cpp)) != 0) {
        prev = keys.find(p);
        if (prev < 0) {
          errstr = "Pixel names no colour";
          return 0;
        }
      }
      *out++ = static_cast<uint32_t>(prev);
    }
    if (y + 1 < data->height && !xpm_next_string(f, 1)) break;
  }
  return -1;
}

int xpm_parse(gil_file *f, gil_data *data, int goodkey) {
  unsigned w = 0, h = 0, ncolors = 0, cpp = 0;
  if (!xpm_next_uint(f, &w) || !xpm_next_uint(f, &h) || !xpm_next_uint(f, &ncolors) || !xpm_next_uint(f, &cpp)) {
    errstr = "Values line incomplete";
    return 0;
  }
  if (!gil_size_ok(w, h) || ncolors < 1 || ncolors > GIL_MAX_COLORS || cpp < 1 || cpp > GIL_MAX_CPP) {
    errstr = "Image size out of bounds";
    return 0;
  }
  // The rest of the values line: the hot spot, maybe after or before "XPMEXT".
  std::vector<std::string> extra;
  std::string word;
  while (extra.size() < 4 && line_word(f, word)) extra.push_back(word);
  if (!extra.empty()) {
    size_t first = extra[0] == "XPMEXT" ? 1 : 0;
    unsigned hx = 0, hy = 0;
    if (extra.size() > first) atoui(extra[first].data(), extra[first].size(), &hx);
    if (extra.size() > first + 1) atoui(extra[first + 1].data(), extra[first + 1].size(), &hy);
    data->hot_x = static_cast<int32_t>(hx);
    data->hot_y = static_cast<int32_t>(hy);
  }
  data->width = static_cast<int32_t>(w);
  data->height = static_cast<int32_t>(h);
  if (!gil_new_colors(data, ncolors)) return 0;
  data->color_kind = GIL_COLOR_NAMES;
  for (unsigned i = 0; i < ncolors; ++i) {
    if (!xpm_next_string(f, 0)) break;
    if (!read_color_line(f, &data->colors[i], static_cast<int>(cpp), goodkey)) return 0;
  }
  for (unsigned i = 0; i < ncolors; ++i)
    if (!data->colors[i].key) {
      errstr = "Colour lines missing";
      return 0;
    }
  if (!gil_new_pixels(data)) return 0;
  return cpp == 1 ? simple_fill_impixels(f, data) : fill_impixels(f, data, static_cast<int>(cpp));
}

int xpm_read(gil_file *f, gil_data *data, int goodkey) {
  std::string word;
  if (!xpm_next_word(f, word) || !xpm_next_word(f, word)) {
    errstr = "Missing XPM header";
    return 0;
  }
  if (word == "XPM2") {
    if (!xpm_next_word(f, word)) {
      errstr = "Missing XPM header";
      return 0;
    }
  } else if (word != "XPM") {
    errstr = "Not an XPM file";
    return 0;
  }
  if (!xpm_next_string(f, 0)) {
    errstr = "No values line";
    return 0;
  }
  return xpm_parse(f, data, goodkey);
}

int gilread_xpm_data(gui_object *obj, const char *file, gil_data *data) {
  GUI_ASSERT(obj, 0);
  gil_file f{};
  if (!gil_open(file, &f)) {
    GUI_BAD_END(MODULE, errstr);
    return 0;
  }
  int r = xpm_read(&f, data, get_goodkey(image_display(obj)));
  gil_close(&f);
  if (!r) GUI_BAD_END(MODULE, errstr);
  return r;
}
