// Fonts and text: X fonts loaded for the attributes with neighbour sizes and a
// fallback, their character set and the shared translation from the program's
// character set, and text measured and drawn through that translation.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

// A loaded font; made by loadfont and kept for the life of the process.
struct gui_font {
  XFontStruct *font;
  const char *charset;   // "asc", "iso" or "ro8"
  unsigned char *xlat;   // 256 bytes from the program's character set, or null
  gui_font *next;        // the font loaded before
};

// The most translation tables kept; further ones are built and used, not kept.
constexpr int MAX_XLAT_TABLES = 100;
// The buffers gettextbox uses for callers that give their own.
constexpr int TEXTBOX_BUFSIZE = 512;
constexpr int TEXTBOX_MAXLINES = 6;

// The font of that name, else of a neighbour pixel size (s - 1 to s - 4, then s + 1
// to s + 4), else the fallback. Reports "FONT_ERR" and ends the program when none
// of them loads. The same request on the same connection gives the same record.
gui_font *loadfont(Display *dpy, const char *name, const char *fallback);
// Forgets which fonts were asked for (their connection is closed): the next
// loadfont asks the server again.
void forget_asked_fonts();
// "asc", "iso" or "ro8"; null when the server knows neither CHARSET_REGISTRY nor
// CHARSET_ENCODING.
const char *get_font_charset(Display *dpy, const char *name, XFontStruct *font);
// Width of len bytes of text, and the height of their ink, after translation.
int text_width(gui_font *font, const char *text, int len);
int text_height(gui_font *font, const char *text, int len);
// Draws len bytes of text, translated, at the baseline point (x, y).
void draw_string(Display *dpy, Drawable d, gui_font *font, GC gc, int x, int y, const char *text, int len);
// Splits the text at line feeds and measures it: the widest line, the line height
// times the lines, the lines (starts in line_tab, copies in line_buf). Callers that
// give buffers give TEXTBOX_BUFSIZE bytes and TEXTBOX_MAXLINES lines; without them
// the text is measured whole. Nothing is done when neither width nor height is asked.
void gettextbox(gui_object *obj, gui_font *font, const char *text, int *width, int *height, char *line_buf,
                char **line_tab, int *line_count);
