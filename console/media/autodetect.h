// The device auto-detection screens of the console: the devices the server knows,
// those it detects on request, and the creation of a drive or a library from one
// detected device through the drive and library windows.
#pragma once
#include <string>

struct plist;
struct plist_elem;

int oto_init();

// The line of a configured device in "oto_sel1_lst" (a missing field leaves its
// column empty); false for the types "FILE" and "NULL", which get no line.
bool oto_configured_line(plist_elem *device, const char *type_prop, const std::string &what, std::string &line);
// The model text of a detected device: its OKU_MODEL, "Unknown model" without a
// suggestion, else message 217 with the number of suggestions.
std::string oto_model_text(plist_elem *device);
// Fills the entry of a detected device ("Drive" or "Library") into e; false when the
// device lacks NAME, MODEL or VENDOR.
bool oto_detected_entry(plist_elem *device, const char *type, const std::string &what, plist_elem *e);
