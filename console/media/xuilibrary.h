// The tape library screens of the console: the library list with its status lamp,
// the options, slot, transfer and drive bay windows, which all work on one current
// library, and the texts and rules they compute without the display.
#pragma once
#include <cstdint>
#include <string>

struct plist;
struct plist_elem;

int library_init();

// Examines the library current in "<prefix>sel1" for the window of that prefix.
void lib_start_examine(const char *prefix);
// Examines the library current in "libmain_sel1"; the answers go to the window.
void lib_start_examine_for(const char *window);
// Makes the current library of the list window current in the selection list.
void lib_sellist_update(const char *list);
// Remembers the current library's name and has the library list fetched again.
void lib_refresh();
// LIB_LIST_DRIVE for the library id, posted from the window; 0 when it cannot be made.
int lib_list_drive(const char *libid, const char *window);
// What an examination asked by a window does once it succeeded.
void libshow_init();
void libsltlst_init();
void drvlst_init();

// ---- what the windows compute ----

// The lamp of a library state: the tip's console message, the image and the state
// kept (1 on, 2 the third state, 0 for any other).
struct lib_lamp {
  int tip;
  const char *image;
  int state;
};
lib_lamp lib_lamp_of(int state);
// The re-ping rule after a successful ping has set the lamp: true when timer 1 is
// to be armed; the counter moves towards 0.
bool lib_reping(signed char &ping_count, int lib_is_on);

// A slot's status key: "RESERVED", "CLEANING" or "STANDARD".
const char *lib_slot_key(const char *status);
enum lib_content { LC_FULL, LC_EMPTY, LC_OTHER };
lib_content lib_content_of(const char *content);
// The content text of a slot or port: its LABEL ("Unknown tape" without one), the
// empty text or the third case's.
std::string lib_content_text(plist_elem *slot, const std::string &empty, const std::string &other);
// The status's shown name through the GUI list of status names (the key itself
// when the list has none for it).
std::string lib_status_name(plist *names, const char *key);
// The slot window's line: "%5d", status, content.
std::string lib_slot_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other);
// The slot list window's line: the same and the barcode (none for an empty slot).
std::string lib_slot_list_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other);
// The transfer window's slot or port line: number, content, barcode.
std::string lib_transfer_line(plist_elem *elem, const char *number_prop, const std::string &empty,
                              const std::string &other);
// The transfer window's drive line: NAME, TPNAME (else the empty text), VOLTAG.
std::string lib_drive_line(plist_elem *drive, const std::string &empty);
// True when the filter mask hides the slot (1 standard, 2 reserved, 4 cleaning,
// 8 empty).
bool lib_slot_hidden(int mask, plist_elem *slot);
// The bar after k labels of nb: the fraction (at most 1, 0 without labels) and its
// text "%d%%".
float lib_bar_fraction(int k, int nb);
std::string lib_bar_text(float fraction);
// A bay line: "%3s", the spaces, the drive's NAME or "No drive attached".
std::string lib_bay_line(plist_elem *bay, int spaces);
// A library id read as hexadecimal ("1f" is 31); false when it is none.
bool lib_read_id(const char *text, std::int32_t &id);
// LIB_SET_TAPE's list: one element per selected tape with its TPID, the i-th given
// the SLOT of the i-th selected slot, as far as the shorter selection goes; LIBID at
// list level. Null when a list cannot be made.
plist *lib_pair_tapes(plist *slots, plist *tapes, const char *libid);
// Fills the list (emptied first) from the library's elements carrying the number
// property (SLOT or IOE_NUM), each added at the head with a copy of its properties
// and its line as NAME: the slot window's line, the slot list's (with_barcode, the
// slots the filter mask hides left out) or, for the transfer window, its line.
enum lib_line_kind { LL_SLOT, LL_SLOT_LIST, LL_TRANSFER };
bool lib_fill_list(plist *dst, plist *library, const char *number_prop, lib_line_kind kind, plist *names,
                   const std::string &empty, const std::string &other, int mask);
// The transfer window's drive list: a new list, each drive with a NAME at the head
// with its line and DRV_NUM. Null when a list cannot be made.
plist *lib_drive_list(plist *drives, const std::string &empty);
// A list of copies of the selected elements (SELECT) without NAME, with LIBID.
plist *lib_selected_copy(plist *shown, const char *libid);
