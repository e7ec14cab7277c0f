// The client's preference store: files of lines pairing a key with a value (the
// command-line client's "okuc.param") pushed onto one process-wide stack, so that the
// last line of the last file loaded wins a look-up.
#pragma once

struct okuc_pref {
  okuc_pref *next;
  char *key;    // owned
  char *value;  // owned
};

// Top of the stack; entries are never removed during the run.
extern okuc_pref *pref_stack;

// Pushes one entry per usable line of the file (read in pieces of up to 1023
// characters, each counting as a line). -1, also for a file that cannot be opened;
// 0 only when memory runs out (entries pushed before stay).
int okuc_load_pref(const char *path);
// Copies into buffer, strncpy-style with at most length bytes, the value of the
// topmost entry whose key equals key exactly; "" when there is none. Returns buffer.
char *okuc_getpref(const char *key, char *buffer, int length);
