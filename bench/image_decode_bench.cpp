// Image decoding against a reference library on the same bytes in the same run: the
// XPM reader (1024 x 1024, 2 characters per pixel, 4,000 colours) against libXpm's
// XpmCreateXpmImageFromBuffer, the X library of that format; the BMP reader (2048 x
// 2048, 8 bits), the SGI RGB reader (1024 x 1024, 3 channels) and the ICO reader
// (1,000 icons of 32 x 32, 16 colours) against MagickCore; each also at a quarter (or
// four times) of the pixels, to show the cost per pixel stays flat. Then building the
// pixmaps of a decoded 1024 x 1024 picture at depth 24 on a private Xvfb against a
// plain XPutImage of the same pixels. MagickCore decodes on one thread, as the toolkit
// does. Each pair's two sides take turns at going first; the medians of the runs and
// the throughput ratios (ours / reference) are printed at the end.
// The harness header first: it brings gtest before Xlib, whose X.h defines None.
#include "testsupport/x_server.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <X11/Xutil.h>
#include <X11/xpm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/table_row.h"
#include "guikit/gcolor.h"
#include "guikit/gil.h"
#include "guikit/gil_bmp.h"
#include "guikit/gil_ico.h"
#include "guikit/gil_image.h"
#include "guikit/gil_sgirgb.h"
#include "guikit/gil_xpm.h"
#include "guikit/gimage.h"
#include "guikit/tests/image_samples.h"

namespace {
using Clock = std::chrono::steady_clock;

// ---- sample files, made once

std::string xpm_file(int side, int colours) {
  std::mt19937 rng(1);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+";
  std::string s = "/* XPM */\nstatic char *b[] = {\n\"" + std::to_string(side) + " " + std::to_string(side) + " " +
                  std::to_string(colours) + " 2\",\n";
  std::vector<std::string> keys;
  char line[64];
  for (int i = 0; i < colours; ++i) {
    std::string k{kChars[i % 64], kChars[i / 64]};
    keys.push_back(k);
    std::snprintf(line, sizeof line, "\"%s c #%06x\",\n", k.c_str(), static_cast<unsigned>(rng() & 0xffffff));
    s += line;
  }
  std::uniform_int_distribution<int> pick(0, colours - 1);
  for (int y = 0; y < side; ++y) {
    s += '"';
    for (int x = 0; x < side; ++x) s += keys[static_cast<size_t>(pick(rng))];
    s += y + 1 < side ? "\",\n" : "\"\n};\n";
  }
  return s;
}

using imgtest::le16;
using imgtest::le32;

std::string bmp_file(int side) {
  std::mt19937 rng(2);
  std::string s = "BM";
  uint32_t off = 14 + 40 + 1024;
  le32(s, off + static_cast<uint32_t>(side * side));
  le32(s, 0);
  le32(s, off);
  le32(s, 40);
  le32(s, static_cast<uint32_t>(side));
  le32(s, static_cast<uint32_t>(side));
  le16(s, 1);
  le16(s, 8);
  s.append(24, '\0');
  for (int i = 0; i < 256; ++i) le32(s, rng() & 0xffffff);
  for (int i = 0; i < side * side; ++i) s += static_cast<char>(rng());
  return s;
}

std::string sgi_file(int side) {
  std::mt19937 rng(3);
  std::string s;
  for (uint32_t v : {474u << 16 | 0x0001, 0x0003u << 16 | static_cast<uint32_t>(side)}) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  }
  s += static_cast<char>(side >> 8);
  s += static_cast<char>(side);
  s += '\0';
  s += '\3';
  s.resize(512, '\0');
  for (int i = 0; i < 3 * side * side; ++i) s += static_cast<char>(rng());
  return s;
}

std::string ico_file(int side, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string body;
  le32(body, 40);
  le32(body, static_cast<uint32_t>(side));
  le32(body, static_cast<uint32_t>(2 * side));
  le16(body, 1);
  le16(body, 4);
  body.append(24, '\0');
  for (int i = 0; i < 16; ++i) le32(body, rng() & 0xffffff);
  for (int i = 0; i < side * side / 2; ++i) body += static_cast<char>(rng());
  for (int i = 0; i < side * ((side + 31) / 32 * 4); ++i) body += static_cast<char>(rng() & 0x11);
  std::string s;
  le16(s, 0);
  le16(s, 1);
  le16(s, 1);
  s += static_cast<char>(side);
  s += static_cast<char>(side);
  s += '\x10';
  s += '\0';
  le16(s, 1);
  le16(s, 4);
  le32(s, static_cast<uint32_t>(body.size()));
  le32(s, 22);
  return s + body;
}

int read_xpm(gil_file *f, gil_data *d) { return xpm_read(f, d, XPM_KEY_C); }
int read_bmp(gil_file *f, gil_data *d) { return bmp_read(f, d) == BMP_OK ? -1 : 0; }
int read_ico(gil_file *f, gil_data *d) { return ico_read(f, d) == BMP_OK ? -1 : 0; }

struct Sample;
long magick_decode(const Sample &s);
long libxpm_decode(const Sample &s);

struct Sample {
  const char *name;
  const char *magick;  // MagickCore's name of the format
  int (*reader)(gil_file *, gil_data *);
  std::vector<std::string> files;  // decoded one after the other
  double pixels = 0;               // in all the files
  long (*reference)(const Sample &) = magick_decode;
  const char *reference_name = "MagickCore";
};

enum { kXpm, kXpmQuarter, kBmp, kBmpQuarter, kRgb, kRgbQuarter, kIco32, kIco64, kSamples };

const Sample &sample(int k) {
  static std::vector<Sample> all;
  if (all.empty()) {
    auto one = [](const char *n, const char *m, int (*r)(gil_file *, gil_data *), std::string f, int side) {
      return Sample{n, m, r, {std::move(f)}, double(side) * side};
    };
    all.push_back(one("XPM 1024 x 1024, 2 chars, 4,000 colours", "XPM", read_xpm, xpm_file(1024, 4000), 1024));
    all.push_back(one("XPM 512 x 512, 2 chars, 4,000 colours", "XPM", read_xpm, xpm_file(512, 4000), 512));
    for (Sample &x : all) {
      x.reference = libxpm_decode;
      x.reference_name = "libXpm";
    }
    all.push_back(one("BMP 2048 x 2048, 8 bits", "BMP", read_bmp, bmp_file(2048), 2048));
    all.push_back(one("BMP 1024 x 1024, 8 bits", "BMP", read_bmp, bmp_file(1024), 1024));
    all.push_back(one("SGI RGB 1024 x 1024, 3 channels", "SGI", sgirgb_read, sgi_file(1024), 1024));
    all.push_back(one("SGI RGB 512 x 512, 3 channels", "SGI", sgirgb_read, sgi_file(512), 512));
    for (int side : {32, 64}) {
      Sample s{side == 32 ? "1,000 icons of 32 x 32, 16 colours" : "1,000 icons of 64 x 64, 16 colours", "ICO",
               read_ico, {}, 1000.0 * side * side};
      for (uint32_t i = 0; i < 1000; ++i) s.files.push_back(ico_file(side, i));
      all.push_back(std::move(s));
    }
  }
  return all[static_cast<size_t>(k)];
}

long ours(const Sample &s) {
  long n = 0;
  for (const std::string &f : s.files) {
    gil_data d{};
    gil_file file{};
    gil_attach(fmemopen(const_cast<char *>(f.data()), f.size(), "r"), "bench", &file);
    if (s.reader(&file, &d) != -1) std::abort();
    n += d.width;
    gil_close(&file);
    gil_free(&d);
  }
  return n;
}

long magick_decode(const Sample &s) {
  long n = 0;
  ExceptionInfo *ex = AcquireExceptionInfo();
  ImageInfo *info = AcquireImageInfo();
  for (const std::string &f : s.files) {
    std::snprintf(info->magick, sizeof info->magick, "%s", s.magick);
    Image *img = BlobToImage(info, f.data(), f.size(), ex);
    if (!img) std::abort();
    n += static_cast<long>(img->columns);
    DestroyImage(img);
  }
  DestroyImageInfo(info);
  DestroyExceptionInfo(ex);
  return n;
}

// The X library's own parse of the text into its image record (pixels as colour
// indexes, the colour table as text), then freed, as our side frees its image.
long libxpm_decode(const Sample &s) {
  long n = 0;
  for (const std::string &f : s.files) {
    XpmImage img;
    if (XpmCreateXpmImageFromBuffer(const_cast<char *>(f.c_str()), &img, nullptr) != XpmSuccess) std::abort();
    n += static_cast<long>(img.width);
    XpmFreeXpmImage(&img);
  }
  return n;
}

// Every run's figure by key: pixels per second, or runs per second for the pixmaps.
std::map<std::string, std::vector<double>> runs;

// Times one side of a pair, notes its rate and returns its time.
template <typename Work>
double timed(const std::string &key, double amount, Work work) {
  auto start = Clock::now();
  work();
  double t = std::chrono::duration<double>(Clock::now() - start).count();
  runs[key].push_back(amount / t);
  return t;
}

// Our decoder and the sample's reference on one sample, taking turns at going first.
void BM_DecodePair(benchmark::State &state) {
  const Sample &s = sample(static_cast<int>(state.range(0)));
  long round = 0;
  for (auto _ : state) {
    double t = 0;
    benchsupport::alternate(
        round++, [&] { t += timed(std::string("ours|") + s.name, s.pixels, [&] { benchmark::DoNotOptimize(ours(s)); }); },
        [&] { t += timed(std::string("reference|") + s.name, s.pixels, [&] { benchmark::DoNotOptimize(s.reference(s)); }); });
    state.SetIterationTime(t);
  }
  state.SetItemsProcessed(static_cast<int64_t>(s.pixels) * 2 * state.iterations());
  state.SetLabel(s.name);
}
BENCHMARK(BM_DecodePair)->DenseRange(0, kSamples - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- building the pixmaps of a decoded picture, against a plain XPutImage

struct XWorld {
  xtest::XServer server{1280, 1100, 24};
  Display *dpy = nullptr;
  gui_object *root = nullptr;
  gil_data data{};
  XImage *plain = nullptr;
  XWorld() {
    if (!server.started()) std::abort();
    dpy = server.connect();
    if (!dpy || init_object_manager() != -1 || init_color() != -1) std::abort();
    int scr = DefaultScreen(dpy);
    root = alloc_xobject(GUI_ROOT_WINDOW, "rootwindow", sizeof(gui_object));
    root->display = dpy;
    root->colormap = DefaultColormap(dpy, scr);
    root->window = RootWindow(dpy, scr);
    root->flags |= OBJ_SHOWN;
    global_rootid = root;
    const std::string &f = sample(kXpm).files[0];
    gil_file file{};
    gil_attach(fmemopen(const_cast<char *>(f.data()), f.size(), "r"), "bench", &file);
    if (xpm_read(&file, &data, XPM_KEY_C) != -1) std::abort();
    gil_close(&file);
    gil_alloc_pixels(root, &data);
    // The same pixels as a ready X image for the plain side.
    plain = XCreateImage(dpy, DefaultVisual(dpy, scr), 24, ZPixmap, 0, nullptr, 1024, 1024, 32, 0);
    plain->data = static_cast<char *>(std::calloc(static_cast<size_t>(plain->bytes_per_line), 1024));
    SetImagePixels32(plain, 1024, 1024, data.pixels, data.pixel_table);
  }
};

XWorld &xworld() {
  static XWorld w;
  return w;
}

// The toolkit's pixmaps of the picture and a plain XPutImage of the same pixels,
// taking turns at going first.
void BM_PixmapsPair(benchmark::State &state) {
  XWorld &w = xworld();
  int scr = DefaultScreen(w.dpy);
  long round = 0;
  for (auto _ : state) {
    double t = 0;
    benchsupport::alternate(
        round++,
        [&] {
          gui_image img{};
          t += timed("pixmap|ours", 1, [&] {
            gil_create_image(w.root, &w.data, &img, "bench");
            XSync(w.dpy, False);
          });
          XFreePixmap(w.dpy, img.pixmap);
          XFreePixmap(w.dpy, img.mask);
        },
        [&] {
          Pixmap pm = 0;
          t += timed("pixmap|plain", 1, [&] {
            pm = XCreatePixmap(w.dpy, w.root->window, 1024, 1024, 24);
            XPutImage(w.dpy, pm, DefaultGC(w.dpy, scr), w.plain, 0, 0, 0, 0, 1024, 1024);
            XSync(w.dpy, False);
          });
          XFreePixmap(w.dpy, pm);
        });
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_PixmapsPair)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}  // namespace

int main(int argc, char **argv) {
  MagickCoreGenesis(*argv, MagickFalse);
  SetMagickResourceLimit(ThreadResource, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto rate = [](const std::string &key) { return runs.count(key) ? benchsupport::median(runs[key]) : 0.0; };
  std::printf("\nDecoding throughput, ours / reference (medians of the runs; goal >= 1)\n");
  for (int k = 0; k < kSamples; ++k) {
    const Sample &s = sample(k);
    double o = rate(std::string("ours|") + s.name), r = rate(std::string("reference|") + s.name);
    std::printf("  %-42s %8.1f Mpx/s vs %-10s %8.1f Mpx/s  ratio %.2f\n", s.name, o / 1e6, s.reference_name, r / 1e6,
                r > 0 ? o / r : 0.0);
    benchsupport::table_row((std::string("image decode, ") + s.name + ", vs " + s.reference_name).c_str(), o / 1e6,
                            r / 1e6, "Mpx/s", r > 0 ? o / r : 0.0, ">= 1");
  }
  std::printf("Cost per pixel, four times the pixels against one (goal: about 1)\n");
  for (auto [big, small] : {std::pair{kXpm, kXpmQuarter}, {kBmp, kBmpQuarter}, {kRgb, kRgbQuarter}, {kIco64, kIco32}}) {
    double rb = rate(std::string("ours|") + sample(big).name), rs = rate(std::string("ours|") + sample(small).name);
    std::printf("  %-42s %.2f\n", sample(big).name, rb > 0 ? rs / rb : 0.0);
  }
  double o = rate("pixmap|ours"), p = rate("pixmap|plain");
  std::printf("Pixmaps of a decoded 1024 x 1024 picture at depth 24: %.1f ms against a plain XPutImage %.1f ms: "
              "ratio %.2f (goal at most 1.5)\n",
              o > 0 ? 1e3 / o : 0.0, p > 0 ? 1e3 / p : 0.0, o > 0 ? p / o : 0.0);
  benchsupport::table_row("image pixmap 1024 x 1024 depth 24, vs XPutImage", o > 0 ? 1e3 / o : 0.0,
                          p > 0 ? 1e3 / p : 0.0, "ms", o > 0 ? p / o : 0.0, "<= 1.5");
  MagickCoreTerminus();
  return 0;
}
