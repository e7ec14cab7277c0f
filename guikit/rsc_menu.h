// MENU, ITEM and LIST blocks of the resource files: menu descriptions with their
// items, and named property lists. Unlike other blocks, the patch files change
// existing menus and items in place and extend existing lists.
#pragma once
#include <cstdio>

#include "guikit/gmenu.h"

struct plist;
struct plist_prop;

// A MENU block whose keyword has been read: -1, or 0.
int read_menu(FILE *fp);
// An ITEM block of the menu being read: -1, or 0.
int read_item(FILE *fp, gui_menu_pane *menu);
// A LIST block whose keyword has been read: -1, or 0.
int read_list(FILE *fp);
// The type and value of a property whose name is the word just read, into the
// node; -1, or 0.
int readprop(FILE *fp, plist_prop *prop);

// The fourth word of a property whose value is a number or a function, not a
// block of memory.
constexpr long WORD_VALUE = 1;
// Clears such values, so that emptying or freeing the list frees only blocks.
void drop_word_values(plist *list);
