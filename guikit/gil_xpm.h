// The XPM reader: the X pixmap text format parsed into a decoded image whose colour
// table holds colour names (they become pixels when the image is built). The parse
// itself needs no display: the preferred colour key comes in as a value.
#pragma once
#include <X11/Xlib.h>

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
// then xpm_parse. -1 or 0 (errstr set); the file stays open.
int xpm_read(gil_file *f, gil_data *data, int goodkey);
// From the values line to the last pixel row; -1 or 0 (errstr set).
int xpm_parse(gil_file *f, gil_data *data, int goodkey);

// The next word into word; 0 when there is none (a word ended by a newline or by the
// end of the file is none).
int xpm_next_word(gil_file *f, std::string &word);
// Moves past the opening double quote of the next string (past the end of the current
// one first when flag is set); -1 there, 0 at the end of the file.
int xpm_next_string(gil_file *f, int flag);
// Skips a comment after its "/".
void xpm_parse_comment(gil_file *f);
// The next word as a number; 0 when there is no word.
int xpm_next_uint(gil_file *f, unsigned *result);
// The value of a word of decimal digits (saturated), 0 for any other word; -1.
int atoui(const char *text, size_t length, unsigned *result);
// The pixel rows of one and of several characters per pixel; -1 or 0.
int simple_fill_impixels(gil_file *f, gil_data *data);
int fill_impixels(gil_file *f, gil_data *data, int cpp);
