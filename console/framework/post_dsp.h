// Display messages that the console makes itself and hands to a window as
// GM_DSP_MESSAGE: the receiver owns (and frees) the posted copy.
#pragma once

// Makes the display message (type letter, table, code, prefix) whose text is the
// given text taken whole (never as a format) and posts a copy of it from src to
// dest with wparam 0. -1 when posted, 0 when the copy cannot be made or dest is
// unknown (nothing is then left behind).
int post_dsp_text(const char *src, const char *dest, char type, int table, int code, const char *prefix,
                  const char *text);
// Posts a copy of a made display message line (same ownership and result).
int post_dsp_line(const char *src, const char *dest, const char *line);
