// SCREEN blocks of resource files: one screen declared with its place on the
// layout grid, its decorations (title, texts, frames, background images), icons,
// menus and procedure, and the objects it holds, which earlier blocks declared.
#pragma once
#include <cstdio>

struct gui_object;

// A SCREEN block whose keyword has been read: -1 when the screen was declared and
// completed, 0 on failure (the screen stays declared with the fields read so far).
int read_screen(FILE *fp);

// Frees what the reading of a screen not yet created made: its texts and frames,
// title, named texts and the records of its background images.
void free_screen_parts(gui_object *screen);
