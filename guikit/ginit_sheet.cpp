#include "guikit/ginit_sheet.h"

#include "guikit/gstartup.h"

void hide_init_sheet() {}

int start_init_sheet2(const char *, int, char **, const char *, const char *) { return -1; }
void show_init_sheet(const char *, const char *) {}
void catch_sig_cld(int sig) { sig_cld(sig); }
