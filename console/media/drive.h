// The drive screens of the console: the drive list, the drive window (one drive
// examined, modified or created) and their history, with the texts they compute
// from a drive's description.
#pragma once
#include <string>

struct plist;

// Set by the device auto-detection: the list window opens unseen and creates.
extern unsigned char oto_to_creation;

int drive_init();

// The deny mask of the four toggles' states (read, write, clean, delete; state 1
// allows, anything else denies): bits 1, 2, 4, 8.
int drv_deny_mask(int read, int write, int clean, int del);
// A usage time in seconds as "%dh%02d'%02d''".
std::string drv_usage_text(long seconds);
// A drive type beginning with "FILE" (absent: not one).
bool drv_is_file_type(const char *type);
// The content of a drive: "(Empty)", the tape's NAME in the tape list, "(Unknown
// tpid)" or "(Unknown)". found is false when a tape must be looked up and there is
// no tape list.
std::string drv_content_text(const char *status, const char *tpid, plist *tapes, bool &found);
// The DRV_DENY text of a drive, "0" when it has none.
std::string drv_deny_of(plist *drive);
