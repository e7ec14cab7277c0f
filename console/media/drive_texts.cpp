// The texts that the drive screens compute from a drive's description.
#include <cstdio>
#include <cstring>

#include "console/media/drive.h"
#include "runtime/plist.h"

// Only state 1 leaves its bit clear, so 0 or an unforeseen value denies as well. For example,
// states 1, 0, 1, 0 set bits 2 and 8 and give 10.
int drv_deny_mask(int read, int write, int clean, int del) {
  int mask = 0;
  static constexpr int BITS[] = {1, 2, 4, 8};
  const int states[] = {read, write, clean, del};
  for (int i = 0; i < 4; ++i)
    if (states[i] != 1) mask |= BITS[i];
  return mask;
}

// Hours are not wrapped into days and minutes are reduced modulo 60: 3725 seconds gives 1h02'05''.
std::string drv_usage_text(long seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%ldh%02ld'%02ld''", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return text;
}

bool drv_is_file_type(const char *type) { return type && std::strncmp(type, "FILE", 4) == 0; }

std::string drv_content_text(const char *status, const char *tpid, plist *tapes, bool &found) {
  found = true;
  if (status && std::strcmp(status, "E") == 0) return "(Empty)";
  // A full drive whose tape identifier is absent or "0" has nothing to look up, so it falls
  // through to "(Unknown)" with found still true.
  if (status && std::strcmp(status, "F") == 0 && tpid && std::strcmp(tpid, "0") != 0) {
    if (!tapes) {
      found = false;
      return {};
    }
    plist_elem *tape = xlefind(tapes, tpid, "TPID");
    char **name = tape ? xgetprop(tape, "NAME") : nullptr;
    return name && *name ? *name : "(Unknown tpid)";
  }
  return "(Unknown)";
}

std::string drv_deny_of(plist *drive) {
  char **deny = drive ? xlgetprop(drive, "DRV_DENY") : nullptr;
  return deny && *deny ? *deny : "0";
}
