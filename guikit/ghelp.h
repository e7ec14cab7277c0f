// Help: the paragraph of a token, found through the application's help index and
// read from its help text, wrapped into the list "help_lst" that the editor of the
// screen "help_screen" shows; and the help-debug listing of the objects a request met.
#pragma once
#include <cstdio>

#include "guikit/glib.h"
#include "guikit/gprf.h"

struct plist;

// The HELP preference values, 35 each by default; nothing else in the toolkit reads them.
extern int help_lines, help_columns;

// Shows the help of the token in the help screen: the token's paragraph, else the
// current screen's, else "GUI_INTERFACE"'s. -1 when something was shown, 0 when not
// (the request goes on to the parent). With always set (-1) the screen opens also
// without help, showing "No help available.".
int show_help(gui_object *obj, int attr, const char *token, int always);
// The help of the current screen: its shell's last focus object when there is one,
// else the screen's name, with the screen's attribute.
int ghelp();
// Opens "help_screen" over the root object; -1.
int show_help2();
// Names the help editor's context menu ("LEDMENU" of "help_lst"); 0 without the list.
int set_help_menu(const char *menu);
// The offset of the token's paragraph in the help index, or -1.
long find_token_in_index(const char *token);
// Fills the list with the paragraph at the offset wrapped to the width in the text
// area's font; -1, or 0 when the help text cannot be opened or memory runs out.
int load_help_file(gui_object *text_area, long offset, plist *list, int width);
// Whether the word at the text position (its leading blanks included) still ends
// inside the line of that width, of which used pixels are taken; -1 yes, 0 no.
int next_word_is_ok(gui_object *text_area, const char *text, int used, int width);
// The help text's word reader: nls1getmot's words, a line end as a word of its own
// ("\n" in nlsmotlu); -1 for a word, 0 at the end.
int my_getmot2(FILE *fp);

// The help screen's procedure, registered as "help_screen_proc".
int help_screen_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
// Item functions "show_help" (the help of the second word, always shown) and
// "close_help" (closes the help screen).
int myshow_help(gui_object *obj, const char *item, int count, char **words);
int myclose_help(gui_object *obj, const char *item, int count, char **words);
// The HELP keyword: "LINES" or "COLUMN" and a number; written only when not 35.
int prf_help(prf_arg *args, int count, FILE *fp, const char *mode);
// The module's start-up: the keyword and the functions registered; -1, or 0.
int init_help();
