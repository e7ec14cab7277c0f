// Preference files: the keyword registry that every module fills with its own
// keywords and one read-and-write handler each, the reader that hands each keyword
// of a ".prf" file to its handler, the search order of the toolkit's, application's
// and user's files, the writers of the user's file, and the program's report hooks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/gfunc.h"

// One argument read for a handler, by the letter of the keyword's format: F a
// function, N a number, M and C a text (the reader frees it after the handler
// returns, so a handler copies what it keeps).
union prf_arg {
  xfunc func;
  int32_t num;
  char *text;
};

// The handler of a keyword: mode "r" with the arguments read and their count,
// mode "w" with null, 0 and the file to write its lines to. -1 or 0.
using prf_handler = int (*)(prf_arg *args, int count, FILE *fp, const char *mode);

struct prf_keyword {
  prf_keyword *next;    // registered before this one
  const char *keyword;  // not copied
  const char *format;   // letters F, N, M, C; not copied
  prf_handler handler;
};

// Most arguments a format may hold.
constexpr int PRF_MAXARGS = 7;

// The entry that the keyword classifier found for the word just read.
extern prf_keyword *mypref;

// The thirteen time-outs, in milliseconds.
extern int32_t tip_timeout, anim_timeout, menubar_open_timeout, menuvbox_open_timeout, tamtam_timeout,
    sb_init_timeout, sb_repeat_timeout, cursor_timeout, spin_init_timeout, spin_repeat_timeout,
    sellist_timeout, stree_timeout, icon_timeout;
extern int32_t btoolbar_icon_size, stoolbar_icon_size, menu_icon_size, sc_button_icon_size;
constexpr int PRF_TEXT_SIZE = 128;
extern char gui_lang[PRF_TEXT_SIZE];
extern char gui_prf_version[PRF_TEXT_SIZE], gui_prf3d_version[PRF_TEXT_SIZE], gui_prf_size[PRF_TEXT_SIZE],
    gui_prf_skin[PRF_TEXT_SIZE], rsc_version[PRF_TEXT_SIZE];
extern char last_screen_version[256];
extern int gui_prf_boxmove;
extern int use_display_depend_prf;
extern int can_display_errors;

// Registers a keyword at the head of the registry (no duplicate check). -1, or 0
// when the entry cannot be allocated.
int xaddmc(const char *keyword, const char *format, prf_handler handler);
// The newest registration of the keyword, or null.
prf_keyword *prf_lookup(const char *keyword);
// Reads the entry's arguments from the file and calls its handler in read mode:
// the handler's result, or 0 when the arguments could not be read.
int getspecial(prf_keyword *entry, FILE *fp);
// One preference file, along the application path when search is non-zero. -1
// read to its end; 0 not found or stopped on an error.
int read_prf_file(const char *name, int search);
int gui_read_prf(const char *name);
// The toolkit's, the application's and the user's files in turn. -1 when the
// toolkit's or the application's file was read, else 0.
int read_prf(const char *appl, const char *display);
// The user's file with header and trailer: -1, or 0 (reported) when it cannot be
// written whole, the previous file then left as it was.
int gui_save_prf();
// The user's file that the preferences were read from, into a buffer of 1024 bytes:
// <home>/.<application>/<program>_<host>.prf when use_display_depend_prf is set,
// else <home>/.<application>/<program>.prf. -1, or 0 when the name does not fit.
int user_prf_file(char *buf);
// Every handler's lines into the user's general file, without header. 0; a file
// that cannot be written whole is reported and the previous one left as it was.
int savepref();
// Removes the user's files after a question on the terminal. 0.
int razpref();
// Makes <home>/.<application> (0700) when it is missing.
void check_user_path();
// Registers this module's keywords and sets the defaults. -1, or 0.
int init_prf();
char *gui_get_lang();
// Consumes the input up to and including the next line end, from the lexer's
// look-ahead character on.
void skiplin(FILE *fp);

// Seen by xspace before it logs or shows anything; tests record through it.
extern void (*xspace_observer)(const char *text, const char *key);
