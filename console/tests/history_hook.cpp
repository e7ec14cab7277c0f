// What the toolkit reports goes to the console tests' recording.
#include "guikit/gprf.h"
#include "testsupport/test_hooks.h"

[[maybe_unused]] static const bool recording_reports = [] {
  xspace_observer = testhooks::record;
  return true;
}();
