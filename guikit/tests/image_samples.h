// Sample pictures for the image reader tests: random pictures made by the test,
// the plain formats the reference tools read and write (PPM, PGM, PAM), a run of a
// reference tool, and the decoding of a file's bytes by one of the project's readers
// into the same RGBA form for a pixel-by-pixel comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guikit/gil.h"
#include "runtime/log.h"

namespace imgtest {
// The failure text of the last reader, never null.
inline const char *err() { return errstr ? errstr : ""; }

// An XPM of one colour, w x h.
inline std::string plain_xpm(int w, int h, const char *colour) {
  std::string s = "/* XPM */\nstatic char *p[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) + " 1 1\",\n" +
                  "\"x c " + colour + "\",\n";
  for (int y = 0; y < h; ++y) s += "\"" + std::string(static_cast<size_t>(w), 'x') + (y + 1 < h ? "\",\n" : "\"\n};\n");
  return s;
}

// Little-endian fields appended to a file's bytes.
inline void le16(std::string &s, uint32_t v) {
  s += static_cast<char>(v);
  s += static_cast<char>(v >> 8);
}
inline void le32(std::string &s, uint32_t v) {
  le16(s, v);
  le16(s, v >> 16);
}

// A picture: 0xRRGGBB per pixel and whether it is opaque.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> opaque;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  bool shown(int x, int y) const { return opaque[static_cast<size_t>(y) * width + x] != 0; }
};

// A random picture using a palette of n random colours (every colour used when the
// picture is big enough); with holes, some pixels are transparent.
inline Picture random_picture(std::mt19937 &rng, int w, int h, int n, bool holes) {
  std::vector<uint32_t> palette;
  std::uniform_int_distribution<uint32_t> any(0, 0xffffff);
  while (static_cast<int>(palette.size()) < n) {
    uint32_t c = any(rng);
    bool dup = false;
    for (uint32_t p : palette) dup = dup || p == c;
    if (!dup) palette.push_back(c);
  }
  Picture p;
  p.width = w;
  p.height = h;
  std::uniform_int_distribution<int> pick(0, n - 1), hole(0, 7);
  for (int i = 0; i < w * h; ++i) {
    p.rgb.push_back(palette[i < n ? i : pick(rng)]);
    p.opaque.push_back(holes && hole(rng) == 0 ? 0 : 1);
  }
  return p;
}

inline std::string ppm_bytes(const Picture &p) {
  std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  for (uint32_t c : p.rgb) {
    s += static_cast<char>(c >> 16);
    s += static_cast<char>(c >> 8);
    s += static_cast<char>(c);
  }
  return s;
}
inline std::string alpha_pgm_bytes(const Picture &p) {
  std::string s = "P5\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  for (uint8_t o : p.opaque) s += static_cast<char>(o ? 255 : 0);
  return s;
}

// The standard output of a shell command, and whether it exited 0.
inline bool run(const std::string &cmd, std::string &out) {
  out.clear();
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0;
}

// Reads a PPM, PGM or PAM of 8-bit samples (grey, grey-alpha, RGB, RGB-alpha).
inline bool parse_pnm(const std::string &bytes, Picture &p) {
  size_t pos = 0;
  auto token = [&]() {
    while (pos < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
      if (bytes[pos] == '#')
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      else
        ++pos;
    }
    size_t s = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(s, pos - s);
  };
  std::string magic = token();
  int depth = 0, maxval = 0;
  if (magic == "P6" || magic == "P5") {
    p.width = std::stoi(token());
    p.height = std::stoi(token());
    maxval = std::stoi(token());
    depth = magic == "P6" ? 3 : 1;
  } else if (magic == "P7") {
    for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
      if (t == "WIDTH") p.width = std::stoi(token());
      else if (t == "HEIGHT") p.height = std::stoi(token());
      else if (t == "DEPTH") depth = std::stoi(token());
      else if (t == "MAXVAL") maxval = std::stoi(token());
      else if (t == "TUPLTYPE") token();
    }
  } else {
    return false;
  }
  ++pos;
  if (maxval != 255 || depth < 1 || depth > 4 || bytes.size() < pos + size_t(p.width) * p.height * depth) return false;
  p.rgb.clear();
  p.opaque.clear();
  for (int i = 0; i < p.width * p.height; ++i) {
    const auto *s = reinterpret_cast<const uint8_t *>(bytes.data() + pos + size_t(i) * depth);
    uint32_t c = depth >= 3 ? (uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2]) : s[0] * 0x010101u;
    bool alpha = depth == 2 || depth == 4;
    p.rgb.push_back(c);
    p.opaque.push_back(alpha ? (s[depth - 1] >= 128) : 1);
  }
  return true;
}

// The reference decoding of a file into RGBA.
inline bool reference_decode(const std::string &path, Picture &p) {
  std::string out;
  if (!run("convert '" + path + "' -depth 8 pam:- 2>/dev/null", out)) return false;
  return parse_pnm(out, p);
}

// A reader over an open file record.
using Reader = int (*)(gil_file *, gil_data *);

// The reader's decoded image of bytes; its result in result.
inline gil_data decode(Reader reader, const std::string &bytes, int *result) {
  gil_data d{};
  gil_file f{};
  FILE *fp = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
  gil_attach(fp, "sample", &f);
  *result = f.stream ? reader(&f, &d) : -99;
  gil_close(&f);
  return d;
}

// A decoded image as RGBA: names "#rrggbb" and "None", 8-bit table entries, or
// direct pixels; the index equal to the colour count is transparent.
inline Picture as_picture(const gil_data &d) {
  Picture p;
  p.width = d.width;
  p.height = d.height;
  for (size_t i = 0; i < size_t(d.width) * d.height; ++i) {
    uint32_t v = d.pixels[i];
    uint32_t c = 0;
    bool shown = true;
    if (d.ncolors == 0) {
      c = v;
    } else if (v >= uint32_t(d.ncolors)) {
      shown = false;
    } else if (d.color_kind == GIL_COLOR_NAMES) {
      const char *n = d.colors[v].name;
      if (std::strcmp(n, "None") == 0) shown = false;
      else c = static_cast<uint32_t>(std::strtoul(n + 1, nullptr, 16));
    } else {
      const gil_color &e = d.colors[v];
      c = uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | uint32_t(e.blue);
    }
    p.rgb.push_back(c);
    p.opaque.push_back(shown);
  }
  return p;
}

// Compares where both show a pixel (a transparent pixel's colour does not count).
inline ::testing::AssertionResult same_pixels(const Picture &got, const Picture &want) {
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << " want " << want.width << "x"
                                         << want.height;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      if (got.shown(x, y) != want.shown(x, y) || (got.shown(x, y) && got.at(x, y) != want.at(x, y))) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "pixel (%d, %d): got %06x%s want %06x%s", x, y, got.at(x, y),
                      got.shown(x, y) ? "" : " transparent", want.at(x, y), want.shown(x, y) ? "" : " transparent");
        return ::testing::AssertionFailure() << buf;
      }
    }
  return ::testing::AssertionSuccess();
}
}  // namespace imgtest
