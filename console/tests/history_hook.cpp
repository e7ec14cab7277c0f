// Until the console's own history helper exists, its tests answer the toolkit's
// history hook themselves, and what the toolkit reports goes to the tests'
// recording.
#include "guikit/console_hooks.h"
#include "guikit/gprf.h"
#include "testsupport/test_hooks.h"

int o3ui_addhist(const char *, const char *, const char *, const char *) { return -1; }

[[maybe_unused]] static const bool recording_reports = [] {
  xspace_observer = testhooks::record;
  return true;
}();
