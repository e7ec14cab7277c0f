#include "guikit/gil_xpm.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guikit/gimage.h"
#include "guikit/greport.h"

static constexpr int MODULE = 835;

const char *const visual_keys[5] = {"s", "m", "g4", "g", "c"};

// Blocks of the text read at once, and the readable bytes kept past the end of the
// buffer so that a key of up to 8 characters loads as one word.
static constexpr size_t kBlock = 64 * 1024, kSlack = 8;

// Reads what the buffer holds after its first have bytes; the bytes past the text
// are zeroed so that a word loaded over the end of the text is defined.
void XpmInput::read_to(size_t have) {
  p_ = buf_.get();
  end_ = p_ + have;
  end_ += std::fread(end_, 1, size_ - kSlack - have, stream_);
  std::memset(end_, 0, kSlack);
}

bool XpmInput::fill() {
  if (!buf_) {
    size_ = kBlock + kSlack;
    buf_ = std::make_unique_for_overwrite<unsigned char[]>(size_);
  }
  read_to(0);
  return p_ < end_;
}

const unsigned char *XpmInput::take(size_t n) {
  size_t have = static_cast<size_t>(end_ - p_);
  if (have < n) {
    // The rest moves to the front of a buffer that holds n, and the file fills it up.
    if (size_ < std::max(n, kBlock) + kSlack) {
      size_ = std::max(n, kBlock) + kSlack;
      auto bigger = std::make_unique_for_overwrite<unsigned char[]>(size_);
      if (have) std::memcpy(bigger.get(), p_, have);
      buf_ = std::move(bigger);
    } else if (have) {
      std::memmove(buf_.get(), p_, have);
    }
    read_to(have);
    if (static_cast<size_t>(end_ - p_) < n) {
      p_ = end_;
      return nullptr;
    }
  }
  const unsigned char *run = p_;
  p_ += n;
  return run;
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

int xpm_next_word(XpmInput &in, std::string &word) {
  word.clear();
  int c;
  do c = in.get();
  while (c == '"' || is_space(c));
  while (!ends_word(c)) {
    if (c == ',') {
      int d = in.get();
      in.unget(d);
      if (!ends_word(d)) word.push_back(',');
    } else {
      word.push_back(static_cast<char>(c));
    }
    c = in.get();
  }
  in.unget(c);
  return c == '\n' || c == EOF ? 0 : -1;
}

void xpm_parse_comment(XpmInput &in) {
  int c = in.get();
  if (c != '*') {
    in.unget(c);
    return;
  }
  do c = in.get();
  while (c != '*' && c != EOF);
  if (c == EOF) return;
  c = in.get();
  if (c != '/') in.unget(c);
}

int xpm_next_string(XpmInput &in, int flag) {
  int c;
  if (flag) {
    do c = in.get();
    while (c != '"' && c != EOF);
    if (c == EOF) return 0;
  }
  for (;;) {
    c = in.get();
    if (c == '"') return -1;
    if (c == EOF) return 0;
    if (c == '/') xpm_parse_comment(in);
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

int xpm_next_uint(XpmInput &in, unsigned *result) {
  std::string w;
  if (!xpm_next_word(in, w)) return 0;
  return atoui(w.data(), w.size(), result);
}

// The next word of the current string; 0 at its closing double quote (consumed) or
// when there is no word.
static int line_word(XpmInput &in, std::string &word) {
  int c;
  do c = in.get();
  while (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r');
  if (c == '"') return 0;
  in.unget(c);
  return xpm_next_word(in, word);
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
static bool read_color_line(XpmInput &in, gil_color *entry, int cpp, int goodkey) {
  char key[GIL_MAX_CPP + 1] = {};
  for (int i = 0; i < cpp; ++i) {
    int c = in.get();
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
  while (line_word(in, w)) {
    int k = key_index(w);
    if (k < 0) {
      if (named) name += ' ';
      name += w;
      named = true;
      continue;
    }
    had_key = true;
    std::string color;
    if (!line_word(in, color)) break;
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

// Colour keys of one or two characters: a table indexed by the characters. The last
// colour line of a one-character key counts, the first of a longer key. The table of
// two characters (64 Ki entries) pays off from a few hundred colours on.
namespace {
template <int Cpp>
class DirectKeys {
 public:
  explicit DirectKeys(const gil_data *data) : index_(size_t{1} << (8 * Cpp), -1) {
    for (int32_t i = 0; i < data->ncolors; ++i) {
      int32_t &slot = index_[code(reinterpret_cast<const unsigned char *>(data->colors[i].key))];
      if (Cpp == 1 || slot < 0) slot = i;
    }
  }
  static constexpr size_t cpp() { return Cpp; }
  int32_t find(const unsigned char *chars) const { return index_[code(chars)]; }

 private:
  static size_t code(const unsigned char *chars) {
    return Cpp == 1 ? chars[0] : static_cast<size_t>(chars[0]) | static_cast<size_t>(chars[1]) << 8;
  }
  std::vector<int32_t> index_;
};

// Keys of two to eight characters, packed into one word, through an open-addressed
// table; the first colour line of a key counts. Both the colour keys and the pixel
// rows have a word's worth of readable bytes from each key on.
class HashKeys {
 public:
  HashKeys(const gil_data *data, int cpp) : cpp_(static_cast<size_t>(cpp)) {
    if (cpp_ < sizeof(uint64_t)) {
      if constexpr (std::endian::native == std::endian::little)
        keep_ = (uint64_t{1} << (8 * cpp_)) - 1;
      else
        keep_ = ~((uint64_t{1} << (8 * (sizeof(uint64_t) - cpp_))) - 1);
    }
    int bits = 4;
    while ((size_t{1} << bits) < static_cast<size_t>(data->ncolors) * 2) ++bits;
    shift_ = 64 - bits;
    mask_ = (size_t{1} << bits) - 1;
    slots_.assign(size_t{1} << bits, Slot{0, -1});
    for (int32_t i = 0; i < data->ncolors; ++i) {
      uint64_t k = pack(reinterpret_cast<const unsigned char *>(data->colors[i].key));
      size_t h = hash(k);
      while (slots_[h].index >= 0 && slots_[h].key != k) h = (h + 1) & mask_;
      if (slots_[h].index < 0) slots_[h] = Slot{k, i};
    }
  }
  size_t cpp() const { return cpp_; }
  int32_t find(const unsigned char *chars) const {
    uint64_t k = pack(chars);
    for (size_t h = hash(k);; h = (h + 1) & mask_) {
      const Slot &s = slots_[h];
      if (s.index < 0 || s.key == k) return s.index;
    }
  }

 private:
  struct Slot {
    uint64_t key;
    int32_t index;
  };
  uint64_t pack(const unsigned char *chars) const {
    uint64_t k;
    std::memcpy(&k, chars, sizeof k);
    return k & keep_;
  }
  size_t hash(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  size_t cpp_;
  uint64_t keep_ = ~uint64_t{0};
  int shift_ = 0;
  size_t mask_ = 0;
  std::vector<Slot> slots_;
};
}  // namespace

// Up to this many colours, keys of two characters go through the hash table.
static constexpr int32_t kHashedPairs = 256;

// The pixel rows, each read whole and its keys looked up in keys; -1 or 0.
template <typename Keys>
static int fill_rows(XpmInput &in, gil_data *data, const Keys &keys) {
  if (!xpm_next_string(in, 0)) {
    errstr = "No pixel row";
    return 0;
  }
  const size_t cpp = keys.cpp(), w = static_cast<size_t>(data->width);
  uint32_t *out = data->pixels;
  for (int32_t y = 0; y < data->height; ++y) {
    const unsigned char *p = in.take(w * cpp);
    if (!p) {
      errstr = "Pixel row cut short";
      return 0;
    }
    for (size_t x = 0; x < w; ++x, p += cpp) {
      int32_t idx = keys.find(p);
      if (idx < 0) {
        errstr = "Pixel names no colour";
        return 0;
      }
      *out++ = static_cast<uint32_t>(idx);
    }
    if (y + 1 < data->height && !xpm_next_string(in, 1)) break;
  }
  return -1;
}

int simple_fill_impixels(XpmInput &in, gil_data *data) { return fill_rows(in, data, DirectKeys<1>(data)); }

int fill_impixels(XpmInput &in, gil_data *data, int cpp) {
  if (cpp == 1) return simple_fill_impixels(in, data);
  if (cpp == 2 && data->ncolors > kHashedPairs) return fill_rows(in, data, DirectKeys<2>(data));
  return fill_rows(in, data, HashKeys(data, cpp));
}

int xpm_parse(XpmInput &in, gil_data *data, int goodkey) {
  unsigned w = 0, h = 0, ncolors = 0, cpp = 0;
  if (!xpm_next_uint(in, &w) || !xpm_next_uint(in, &h) || !xpm_next_uint(in, &ncolors) || !xpm_next_uint(in, &cpp)) {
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
  while (extra.size() < 4 && line_word(in, word)) extra.push_back(word);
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
    if (!xpm_next_string(in, 0)) break;
    if (!read_color_line(in, &data->colors[i], static_cast<int>(cpp), goodkey)) return 0;
  }
  for (unsigned i = 0; i < ncolors; ++i)
    if (!data->colors[i].key) {
      errstr = "Colour lines missing";
      return 0;
    }
  if (!gil_new_pixels(data)) return 0;
  return fill_impixels(in, data, static_cast<int>(cpp));
}

int xpm_read(gil_file *f, gil_data *data, int goodkey) {
  XpmInput in(f->stream);
  std::string word;
  if (!xpm_next_word(in, word) || !xpm_next_word(in, word)) {
    errstr = "Missing XPM header";
    return 0;
  }
  if (word == "XPM2") {
    if (!xpm_next_word(in, word)) {
      errstr = "Missing XPM header";
      return 0;
    }
  } else if (word != "XPM") {
    errstr = "Not an XPM file";
    return 0;
  }
  if (!xpm_next_string(in, 0)) {
    errstr = "No values line";
    return 0;
  }
  return xpm_parse(in, data, goodkey);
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
