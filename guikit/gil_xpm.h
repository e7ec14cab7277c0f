// The XPM reader: the X pixmap text format parsed into a decoded image whose colour
// table holds colour names (they become pixels when the image is built). The parse
// itself needs no display: the preferred colour key comes in as a value.
#pragma once
#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "guikit/gil.h"
#include "guikit/glib.h"

// Colour keys of a colour line by index: symbolic, monochrome, four greys, grey, colour.
extern const char *const visual_keys[5];
constexpr int XPM_KEY_S = 0, XPM_KEY_M = 1, XPM_KEY_G4 = 2, XPM_KEY_G = 3, XPM_KEY_C = 4;

// The colour key this display prefers.
int get_goodkey(Display *dpy);

// The reader of load_image: -1, or 0 (logged) when the file is no readable XPM.
int gilread_xpm_data(gui_object *obj, const char *file, gil_data *data);
// The same on an open file record with the preferred key given: the header words,
// then xpm_parse. -1 or 0 (errstr set); the file stays open, read ahead past the image.
int xpm_read(gil_file *f, gil_data *data, int goodkey);

// The text of an XPM file read in blocks, with room to step back one character and to
// hand out a run of characters in one piece.
class XpmInput {
 public:
  explicit XpmInput(FILE *stream) : stream_(stream) {}
  // The next character, EOF at the end of the file.
  int get() { return p_ < end_ || fill() ? static_cast<unsigned char>(*p_++) : EOF; }
  // Gives back c, the character get just returned (nothing for EOF).
  void unget(int c) {
    if (c != EOF) --p_;
  }
  // The next n characters in one piece, followed by at least 8 readable bytes; valid
  // until the input is read again. Null when the file ends first.
  const unsigned char *take(size_t n);

 private:
  bool fill();
  void read_to(size_t have);
  FILE *stream_;
  std::unique_ptr<unsigned char[]> buf_;
  size_t size_ = 0;
  unsigned char *p_ = nullptr, *end_ = nullptr;
};

// From the values line to the last pixel row; -1 or 0 (errstr set).
int xpm_parse(XpmInput &in, gil_data *data, int goodkey);

// The next word into word; 0 when there is none (a word ended by a newline or by the
// end of the file is none).
int xpm_next_word(XpmInput &in, std::string &word);
// Moves past the opening double quote of the next string (past the end of the current
// one first when flag is set); -1 there, 0 at the end of the file.
int xpm_next_string(XpmInput &in, int flag);
// Skips a comment after its "/".
void xpm_parse_comment(XpmInput &in);
// The next word as a number; 0 when there is no word.
int xpm_next_uint(XpmInput &in, unsigned *result);
// The value of a word of decimal digits (saturated), 0 for any other word; -1.
int atoui(const char *text, size_t length, unsigned *result);
// The pixel rows of one and of several characters per pixel; -1 or 0.
int simple_fill_impixels(XpmInput &in, gil_data *data);
int fill_impixels(XpmInput &in, gil_data *data, int cpp);
