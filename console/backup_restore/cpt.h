// The element history cpt_cptwin: every stored version of one backed-up element,
// the details of the version under the cursor, and the chosen version written back
// into the start-restore screen's or the database navigator's entry; and the four
// display functions that turn raw element properties into display texts.
#pragma once
#include <cstdint>

struct gui_object;
struct plist_elem;

// Each reads the source property of the element and stores a copy of its text
// under the target name; 0 when the source is missing, else -1.
// Decimal seconds as local time "%h %d %y  %H:%M" (nothing stored when the time
// cannot be converted, still -1).
int cpt_trans_date(plist_elem *elem, const char *source, const char *target);
// The type letter's text ("Host", "Directory", ..., "Unknown").
int cpt_trans_type(plist_elem *elem, const char *source, const char *target);
// Hexadecimal (32-bit unsigned) as decimal.
int cpt_trans_hexa(plist_elem *elem, const char *source, const char *target);
// The listing line from TYPE, MODE, UID, GID, FSIZE and MDATE; 0 when the required
// property is named and missing.
int cpt_trans_ls(plist_elem *elem, const char *required, const char *target);

int cpt_cptwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
int cpt_init();
