// The console hooks of toolkit test programs: they record and answer as told, and
// what the toolkit reports goes to the tests' recording.
#include "guikit/console_hooks.h"
#include "guikit/gprf.h"
#include "testsupport/test_hooks.h"
#include "testsupport/console_hooks_rec.h"

static std::string text_or_null(const char *s) { return s ? s : "(null)"; }

int gui_validate_screen(const char *window_name, int notify) {
  consolehooks::calls().push_back("gui_validate_screen(" + text_or_null(window_name) + "," +
                                  std::to_string(notify) + ")");
  return consolehooks::validate_answer();
}

int o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text) {
  consolehooks::calls().push_back("o3ui_addhist(" + text_or_null(status_name) + "," + text_or_null(sellist_name) +
                                  "," + text_or_null(list_name) + "," + text_or_null(text) + ")");
  return -1;
}

// The toolkit's own xspace reports; its observer feeds the tests' recording.
[[maybe_unused]] static const bool recording_reports = [] {
  xspace_observer = testhooks::record;
  return true;
}();
